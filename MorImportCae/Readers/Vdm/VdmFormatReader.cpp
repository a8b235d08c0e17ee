/*
 * Adapts the kit's format libraries to the reader framework through one table-driven reader class.
 * Each format has one row in g_formats with its codes, dialog texts, file test, reader factory and
 * library hooks, and VdmFormatReader looks its row up by format and takes all its choices from it.
 * Init begins the kit library, installs it into the access object's data function, opens the first
 * file with the row's format code and then runs the base init; endLibrary undoes these steps in
 * reverse, from Close or the destructor. The multiplexer libraries register once, when the first
 * reader is constructed. Subclasses change single steps: the OUTPUT2 reader picks the XDB code for
 * XDB files, and the Abaqus FIL reader tests every file of the list.
 */
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

#include "MorImportCae/Readers/ReaderUtils.h"

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/MarcReader.h"
#include "MorImportCae/Readers/Vdm/VdmFileTests.h"
#include "MorImportCae/Readers/Vdm/VdmFormatReaders.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/deck/vdm_ABAFil.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/cgns/vdm_CGNSVLib.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/femap/vdm_FEMAPLib.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/formats/h3d/vdm_H3DLib.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/mechanica/vdm_RASLib.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/formats/starccm/vdm_STARCCMLib.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"

#include <new>

namespace {

// Factory used as the create hook of every row; the nothrow new makes an allocation failure come
// back as a null reader instead of an exception.
template <class Reader>
WqFEMReader* make()
{
    return new (std::nothrow) Reader;
}

// The format libraries that are part of the build.
const VdmKitLibrary g_abaqusLibrary = {
    []() -> void* { return vdm_ABALibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_ABALibDataFun(static_cast<vdm_ABALib*>(library), dataFun); },
    [](void* library) { vdm_ABALibEnd(static_cast<vdm_ABALib*>(library)); },
};
// Each library row holds three stateless hooks: begin makes the kit's library object and returns
// it as void*, install hands it the data function, end frees it; the casts restore the type that
// begin returned. g_abaqusLibrary above serves both the FIL and the ODB row, which is fine because
// each reader begins its own object.
const VdmKitLibrary g_abaqusDeckLibrary = {
    []() -> void* { return vdm_ABAFilBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_ABAFilDataFun(static_cast<vdm_ABAFil*>(library), dataFun); },
    [](void* library) { vdm_ABAFilEnd(static_cast<vdm_ABAFil*>(library)); },
};

const VdmKitLibrary g_nastranOp2Library = {
    []() -> void* { return vdm_NASLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_NASLibDataFun(static_cast<vdm_NASLib*>(library), dataFun); },
    [](void* library) { vdm_NASLibEnd(static_cast<vdm_NASLib*>(library)); },
};

const VdmKitLibrary g_ansysResultLibrary = {
    []() -> void* { return vdm_ANSLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_ANSLibDataFun(static_cast<vdm_ANSLib*>(library), dataFun); },
    [](void* library) { vdm_ANSLibEnd(static_cast<vdm_ANSLib*>(library)); },
};

const VdmKitLibrary g_ansysInputLibrary = {
    []() -> void* { return vdm_ANSFilBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_ANSFilDataFun(static_cast<vdm_ANSFil*>(library), dataFun); },
    [](void* library) { vdm_ANSFilEnd(static_cast<vdm_ANSFil*>(library)); },
};

const VdmKitLibrary g_cgnsLibrary = {
    []() -> void* { return vdm_CGNSVLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_CGNSVLibDataFun(static_cast<vdm_CGNSVLib*>(library), dataFun); },
    [](void* library) { vdm_CGNSVLibEnd(static_cast<vdm_CGNSVLib*>(library)); },
};

const VdmKitLibrary g_d3plotLibrary = {
    []() -> void* { return vdm_D3DLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_D3DLibDataFun(static_cast<vdm_D3DLib*>(library), dataFun); },
    [](void* library) { vdm_D3DLibEnd(static_cast<vdm_D3DLib*>(library)); },
};

const VdmKitLibrary g_ensightLibrary = {
    []() -> void* { return vdm_EnSightLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_EnSightLibDataFun(static_cast<vdm_EnSightLib*>(library), dataFun); },
    [](void* library) { vdm_EnSightLibEnd(static_cast<vdm_EnSightLib*>(library)); },
};

const VdmKitLibrary g_femapLibrary = {
    []() -> void* { return vdm_FEMAPLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_FEMAPLibDataFun(static_cast<vdm_FEMAPLib*>(library), dataFun); },
    [](void* library) { vdm_FEMAPLibEnd(static_cast<vdm_FEMAPLib*>(library)); },
};

const VdmKitLibrary g_fluentLibrary = {
    []() -> void* { return vdm_FLUENTLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_FLUENTLibDataFun(static_cast<vdm_FLUENTLib*>(library), dataFun); },
    [](void* library) { vdm_FLUENTLibEnd(static_cast<vdm_FLUENTLib*>(library)); },
};

const VdmKitLibrary g_h3dLibrary = {
    []() -> void* { return vdm_H3DLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_H3DLibDataFun(static_cast<vdm_H3DLib*>(library), dataFun); },
    [](void* library) { vdm_H3DLibEnd(static_cast<vdm_H3DLib*>(library)); },
};

const VdmKitLibrary g_lsdynaKeywordLibrary = {
    []() -> void* { return vdm_D3DFilBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_D3DFilDataFun(static_cast<vdm_D3DFil*>(library), dataFun); },
    [](void* library) { vdm_D3DFilEnd(static_cast<vdm_D3DFil*>(library)); },
};

const VdmKitLibrary g_ideasLibrary = {
    []() -> void* { return vdm_SDRCLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_SDRCLibDataFun(static_cast<vdm_SDRCLib*>(library), dataFun); },
    [](void* library) { vdm_SDRCLibEnd(static_cast<vdm_SDRCLib*>(library)); },
};

const VdmKitLibrary g_openFoamLibrary = {
    []() -> void* { return vdm_OpenFOAMLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) {
        vdm_OpenFOAMLibDataFun(static_cast<vdm_OpenFOAMLib*>(library), dataFun);
    },
    [](void* library) { vdm_OpenFOAMLibEnd(static_cast<vdm_OpenFOAMLib*>(library)); },
};

const VdmKitLibrary g_marcLibrary = {
    []() -> void* { return vdm_MarcLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_MarcLibDataFun(static_cast<vdm_MarcLib*>(library), dataFun); },
    [](void* library) { vdm_MarcLibEnd(static_cast<vdm_MarcLib*>(library)); },
};

const VdmKitLibrary g_mechanicaLibrary = {
    []() -> void* { return vdm_RASLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_RASLibDataFun(static_cast<vdm_RASLib*>(library), dataFun); },
    [](void* library) { vdm_RASLibEnd(static_cast<vdm_RASLib*>(library)); },
};

const VdmKitLibrary g_nastranBulkLibrary = {
    []() -> void* { return vdm_NASFilBegin(); },
    [](void* library, vdm_DataFun* dataFun) { vdm_NASFilDataFun(static_cast<vdm_NASFil*>(library), dataFun); },
    [](void* library) { vdm_NASFilEnd(static_cast<vdm_NASFil*>(library)); },
};

const VdmKitLibrary g_tecplotLibrary = {
    []() -> void* { return vdm_TecplotLibBegin(); },
    [](void* library, vdm_DataFun* dataFun) {
        vdm_TecplotLibDataFun(static_cast<vdm_TecplotLib*>(library), dataFun);
    },
    [](void* library) { vdm_TecplotLibEnd(static_cast<vdm_TecplotLib*>(library)); },
};

// The format libraries whose files the kit's multiplexer opens as members of an open
// library (appended result files) register once, before the first reader is made. PERMAS
// files, PLOT3D solutions, Patran result files and STAR-CCM+ data bases have no reader of
// their own: the multiplexer is their only way in (no reader asks it for their codes yet).
void registerAppendableLibraries()
{
    // A function-local static is initialised once, even when readers are constructed on several
    // threads at the same time, so every library registers with the multiplexer exactly once per
    // process.
    static const bool registered = [] {
        vdm_SDRCLibPlexRegister();
        vdm_NASLibPlexRegister();
        vdm_CGNSVLibPlexRegister();
        vdm_FLUENTLibPlexRegister();
        vdm_PERMASLibPlexRegister();
        vdm_PatLibPlexRegister();
        vdm_PLOT3DLibPlexRegister();
        vdm_STARCCMLibPlexRegister();
        vdm_TecplotLibPlexRegister();
        return true;
    }();
    (void)registered;
}

using F = VdmFormat;
using I = VdmInitFailure;
namespace T = VdmFileTests;

// In the order in which the registry asks the formats (the native readers stand between them).
const VdmFormatInfo g_formats[] = {
    {F::NastranOp2, 1001, 10, L"NASTRAN OUTPUT2", L"*.op2;*.bin", L"NAS", L"NASTRAN", 0, 9, I::LogAndCode, true,
     T::nastranOp2, make<NastranOp2Reader>, &g_nastranOp2Library},
    {F::AbaqusFil, 1002, 9, L"ABAQUS Binary Result File", L"*.fil", L"aba", L"ABAQUS FIL", 0, 9, I::LogAndCode, true,
     T::abaqusFil, make<AbaqusFilReader>, &g_abaqusLibrary},
    {F::Cgns, 1013, 26, L"CGNS File", L"*.cgns", L"CGNS", L"CGNS File", 0, 9, I::LogAndCode, true, T::cgns,
     make<CgnsReader>, &g_cgnsLibrary},
    {F::AnsysRst, 1003, 16, L"ANSYS Binary Result File", L"*.rst;*.rth;*.rfl", L"ans", L"ANSYS", 0, 9,
     I::LogAndCode, true, T::ansysRst, make<AnsysRstReader>, &g_ansysResultLibrary},
    {F::Femap, 1019, 37, L"Femap File", L"*.neu", L"fem", L"FEMAP Neutral File", 0, 9, I::LogAndCode, true,
     T::femap, make<FemapReader>, &g_femapLibrary},
    {F::Ideas, 1004, 14, L"IDEAS Universal File", L"*.unv;*.univ", L"unv", L"IDEAS Universal File", 0, 9,
     I::LogAndCode, true, T::ideas, make<IdeasReader>, &g_ideasLibrary},
    {F::NastranDat, 1006, 18, L"NASTRAN Bulk Data File", L"*.dat;*.bdf", L"dat", L"NASTRAN Bulk", 0, 9,
     I::LogOnly, true, T::nastranDat, make<NastranDatReader>, &g_nastranBulkLibrary},
    {F::Fluent, 1011, 21, L"FLUENT Mesh File", L"*.cas;*.dat", L"MSH", L"FLUENT Mesh File", 0, 9, I::LogAndCode,
     true, T::fluent, make<FluentReader>, &g_fluentLibrary},
    {F::AbaqusInp, 1014, 13, L"ABAQUS Input File", L"*.inp", L"ABAINP", L"ABAQUS Input File", 0, 9, I::LogOnly,
     true, T::abaqusInp, make<AbaqusInpReader>, &g_abaqusDeckLibrary},
    {F::AnsysCdb, 1015, 22, L"ANSYS CDB File", L"*.cdb", L"CDB", L"ANSYS CDB File", 0, 9, I::LogAndCode, true,
     T::ansysCdb, make<AnsysCdbReader>, &g_ansysInputLibrary},
    {F::AbaqusOdb, 1012, 8, L"ABAQUS ODB File", L"*.odb", L"odb", L"ABAQUS ODB", 0, 9, I::LogAndCode, true,
     T::abaqusOdb, make<AbaqusOdbReader>, &g_abaqusLibrary},
    {F::LsDynaK, 1021, 25, L"LS-DYNA Keyword File", L"*.k;*.key", L"LSDYNA-K", L"LS-DYNA Keyword File", 0, 9,
     I::LogAndCode, true, T::lsDynaK, make<LsDynaKReader>, &g_lsdynaKeywordLibrary},
    {F::LsDynaD3plot, 1007, 7, L"LS-DYNA state database", L"d3plot; *.d3plot; *.ptf", L"dyn", L"LS-DYNA", 0, 9,
     I::Silent, false, T::lsDynaD3plot, make<LsDynaD3plotReader>, &g_d3plotLibrary},
    {F::OpenFoam, 1023, 40, L"OpenFoam Case File", L"*.foam", L"foam", L"OpenFoam", 0, 9, I::Silent, false,
     T::openFoam, make<OpenFoamReader>, &g_openFoamLibrary},
    {F::Marc, 1016, 27, L"MSC/Marc Post File", L"*.t16;*.t19", L"marc", L"MSC/Marc Post File", 0, 9, I::Silent,
     false, T::marc, make<MarcReader>, &g_marcLibrary},
    {F::Ptc, 1025, 17, L"PTC Analysis", L"*.neu", L"fem", L"PTC Neutral File", 0, 0, I::LogAndCode, true, T::ptc,
     make<PtcReader>, &g_mechanicaLibrary},
    {F::Ensight, 1027, 28, L"Ensight CASE File", L"*.case", L"ensight", L"Ensight CASE File", 0, 0, I::Silent, false,
     T::ensight, make<EnsightReader>, &g_ensightLibrary},
    {F::HyperWorks, 1028, 44, L"Hyperworks H3D File", L"*.h3d", L"hyperworks", L"Hyperworks H3D File", 0, 0,
     I::Silent, false, T::hyperWorks, make<HyperWorksReader>, &g_h3dLibrary},
    {F::TecplotPlt, 1029, 23, L"Tecplot File", L"*.plt", L"tecplot", L"Tecplot", 1, 0, I::LogAndCode, true,
     T::tecplotPlt, make<TecplotPltReader>, &g_tecplotLibrary},
};

// vdmFormatInfo indexes this table by the enum value, so row i must describe format i; the assert
// checks only that the count matches, not the order.
static_assert(sizeof(g_formats) / sizeof(g_formats[0]) == static_cast<std::size_t>(VdmFormat::Count),
              "one row per format");

// Converts a kit string for logging; a null buffer becomes an empty string.
gzn::String text(const WqString& s)
{
    return gzn::String(s.GetPtr() ? s.GetPtr() : L"");
}

} // namespace

const VdmFormatInfo& vdmFormatInfo(VdmFormat format)
{
    const int index = static_cast<int>(format);
    // An out-of-range value, such as VdmFormat::Count itself or a negative cast, falls back to row
    // 0, the NASTRAN OUTPUT2 row, so the call always returns a valid row.
    return g_formats[index >= 0 && index < static_cast<int>(VdmFormat::Count) ? index : 0];
}

// m_info points into the static table, so it stays valid for the reader's whole life.
VdmFormatReader::VdmFormatReader(VdmFormat format) : m_info(&vdmFormatInfo(format))
{
    registerAppendableLibraries();
}

WqFEMReader* VdmFormatReader::CreateInstance()
{
    // Returns null when the allocation fails, since make uses the nothrow new.
    return m_info->create();
}

bool VdmFormatReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    // The base fills the common fields first; the row then overwrites the texts and the two
    // values, e.g. value1 = 1 and value2 = 0 for Tecplot, value1 = 0 and value2 = 0 for PTC and
    // value1 = 0 and value2 = 9 for most other rows.
    if (!VdmReader::GetReaderInfo(info))
        return false;
    info.description = WqString(m_info->description);
    info.fileFilter = WqString(m_info->fileFilter);
    info.tag = WqString(m_info->tag);
    info.name = WqString(m_info->name);
    info.value1 = m_info->value1;
    info.value2 = m_info->value2;
    return true;
}

// Rows whose closeEndsLibrary is false keep the library after Close, so the destructor is where it
// is freed for them.
VdmFormatReader::~VdmFormatReader()
{
    endLibrary();
}

bool VdmFormatReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    // A row without library hooks is reported with its description and the open error code.
    if (!m_info->library)
        return failLibraryNotBuilt(files, error);
    // An empty list or a failed begin returns false without setting an error code.
    if (files.GetCount() < 1 || !beginLibrary())
        return false;
    // A failed open has been logged by the access object with the kit's error.
    if (!m_vdmAccess.open(openFormatCode(files), firstFileUtf8(files)))
        return false;
    return initBase(files, error);
}

int VdmFormatReader::openFormatCode(const WqStringArray&) const
{
    // The row's code by default; NastranOp2Reader overrides this to choose the XDB code.
    return m_info->formatCode;
}

bool VdmFormatReader::Close()
{
    // The base is closed first; the library is ended only for rows that ask for it (for example
    // d3plot, OpenFOAM, Marc, EnSight and H3D keep it until destruction or the next Init).
    VdmReader::Close();
    if (m_info->closeEndsLibrary)
        endLibrary();
    return true;
}

bool VdmFormatReader::beginLibrary()
{
    vdm_DataFun* dataFun = m_vdmAccess.dataFun();
    // The data function is where the library gets installed, so without one no library is begun.
    if (!dataFun || !m_info->library)
        return false;
    // Frees a library from an earlier Init, so calling Init again on the same reader leaks
    // nothing.
    endLibrary();
    m_library = m_info->library->begin();
    if (!m_library)
        return false;
    m_info->library->install(m_library, dataFun);
    return true;
}

void VdmFormatReader::endLibrary()
{
    if (!m_library)
        return;
    // The access object is closed and the data function cleared and detached before the library is
    // freed, so the data function never points at a freed library object.
    m_vdmAccess.close();
    if (vdm_DataFun* dataFun = m_vdmAccess.dataFun())
    {
        vdm_DataFun_Clear(dataFun);
        vdm_DataFunSetObj(dataFun, nullptr);
    }
    m_info->library->end(m_library);
    // Reset so that a second call, from Close and then the destructor, does nothing.
    m_library = nullptr;
}

bool VdmFormatReader::initBase(const WqStringArray& files, WqError* error)
{
    // The base is given no progress and no error object; the row's onBaseInitFailure then decides
    // the report: Silent says nothing, LogOnly only logs, LogAndCode logs and sets WQ_ERR_OPEN.
    if (VdmReader::Init(files, nullptr, nullptr))
        return true;
    if (m_info->onBaseInitFailure != VdmInitFailure::Silent)
        gzn::LogManager::instance()->logger("mor.comp.ImportCae")->error("Error initializing reader", GZN_CODE_LOCATION);
    if (m_info->onBaseInitFailure == VdmInitFailure::LogAndCode)
        WqError::Set(error, WQ_ERR_OPEN);
    return false;
}

std::string VdmFormatReader::firstFileUtf8(const WqStringArray& files)
{
    // An empty list gives an empty string, which NastranOp2Reader::openFormatCode takes as a
    // reason to skip the XDB probe.
    if (files.GetCount() < 1)
        return std::string();
    return ReaderUtils::fileNameBytes(files.GetAt(0));
}

bool VdmFormatReader::isInterfaceFile(const std::wstring& path)
{
    try
    {
        // Any exception from a file test counts as a refusal, so one failing test cannot stop the
        // registry from asking the remaining formats.
        return m_info->fileTest(path);
    }
    catch (...)
    {
        return false;
    }
}

bool VdmFormatReader::failLibraryNotBuilt(const WqStringArray& files, WqError* error)
{
    // Names the first file in the message, or "(no file)" for an empty list.
    const gzn::String file = files.GetCount() > 0 ? text(files.GetAt(0)) : gzn::String("(no file)");
    gzn::LogManager::instance()
        ->logger("mor.comp.ImportCae")
        ->error(gzn::String("Cannot read %1: the library of the format \"%2\" is not built yet.")
                    .arg(file)
                    .arg(gzn::String(m_info->description)),
                GZN_CODE_LOCATION);
    WqError::Set(error, WQ_ERR_OPEN);
    return false;
}

// An empty list names no result file and is refused.
bool AbaqusFilReader::CanOpen(const WqStringArray& files)
{
    if (files.GetCount() < 1)
        return false;
    try
    {
        // Every file of the list must pass the FIL test; a single refusal rejects the whole list.
        for (int i = 0; i < files.GetCount(); ++i)
        {
            const wchar_t* path = files.GetAt(i).GetPtr();
            // A file without a string buffer is tested as an empty path.
            if (!isInterfaceFile(std::wstring(path ? path : L"")))
                return false;
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

int NastranOp2Reader::openFormatCode(const WqStringArray& files) const
{
    const std::string path = firstFileUtf8(files);
    // The OUTPUT2 file test also accepts XDB databases, so the first file is probed here: e.g. an
    // XDB file opens with VDM_NASLIB_XDB, anything else with the row's OUTPUT2 code. An empty path
    // skips the probe.
    return !path.empty() && vdm_NASxdbioProbe(path.c_str()) ? VDM_NASLIB_XDB : VdmFormatReader::openFormatCode(files);
}
