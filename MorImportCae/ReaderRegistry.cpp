#include "MorImportCae/ReaderRegistry.h"

#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"
#include "MorImportCae/Readers/Pvox/PvoxReader.h"
#include "MorImportCae/Readers/Stl/StlReader.h"
#include "MorImportCae/Readers/Vtk/VtuReader.h"
#include "LibUnstructGrid/database/WqODataManager.h"

#include <new>

namespace mor {
namespace imp {
namespace cae {

namespace {

// When a format's reader lands, its row becomes {id, createReader<ReaderClass>}.
const ReaderTableRow g_readers[] = {
    {1001, createPlaceholder, L"NASTRAN", L"NAS", L"NASTRAN OUTPUT2", L"*.op2;*.bin"},
    {1002, createPlaceholder, L"ABAQUS FIL", L"aba", L"ABAQUS Binary Result File", L"*.fil"},
    {1013, createPlaceholder, L"CGNS File", L"CGNS", L"CGNS File", L"*.cgns"},
    {1003, createPlaceholder, L"ANSYS", L"ans", L"ANSYS Binary Result File", L"*.rst;*.rth;*.rfl"},
    {1019, createPlaceholder, L"FEMAP Neutral File", L"fem", L"Femap File", L"*.neu"},
    {1004, createPlaceholder, L"IDEAS Universal File", L"unv", L"IDEAS Universal File", L"*.unv;*.univ"},
    {1006, createPlaceholder, L"NASTRAN Bulk", L"dat", L"NASTRAN Bulk Data File", L"*.dat;*.bdf"},
    {1011, createPlaceholder, L"FLUENT Mesh File", L"MSH", L"FLUENT Mesh File", L"*.cas;*.dat"},
    {1014, createPlaceholder, L"ABAQUS Input File", L"ABAINP", L"ABAQUS Input File", L"*.inp"},
    {1015, createPlaceholder, L"ANSYS CDB File", L"CDB", L"ANSYS CDB File", L"*.cdb"},
    {1012, createPlaceholder, L"ABAQUS ODB", L"odb", L"ABAQUS ODB File", L"*.odb"},
    {1020, createReader<StlReader>},
    {1024, createReader<PvoxReader>},
    {1021, createPlaceholder, L"LS-DYNA Keyword File", L"LSDYNA-K", L"LS-DYNA Keyword File", L"*.k;*.key"},
    {1007, createPlaceholder, L"LS-DYNA", L"dyn", L"LS-DYNA state database", L"d3plot; *.d3plot; *.ptf"},
    {1023, createPlaceholder, L"OpenFoam", L"foam", L"OpenFoam Case File", L"*.foam"},
    {1022, createReader<VtuReader>},
    {1026, createReader<VtmReader>},
    {1016, createPlaceholder, L"MSC/Marc Post File", L"marc", L"MSC/Marc Post File", L"*.t16;*.t19"},
    {1025, createPlaceholder, L"PTC Neutral File", L"fem", L"PTC Analysis", L"*.neu"},
    {1027, createPlaceholder, L"Ensight CASE File", L"ensight", L"Ensight CASE File", L"*.case"},
    {1028, createPlaceholder, L"Hyperworks H3D File", L"hyperworks", L"Hyperworks H3D File", L"*.h3d"},
    {1029, createPlaceholder, L"Tecplot", L"tecplot", L"Tecplot File", L"*.plt"},
    {1009, createReader<JdForgeReader>},
};

} // namespace

PlaceholderReader::PlaceholderReader(const wchar_t* name, const wchar_t* tag, const wchar_t* description,
                                     const wchar_t* fileFilter)
    : m_name(name), m_tag(tag), m_description(description), m_fileFilter(fileFilter)
{
}

WqFEMReader* PlaceholderReader::CreateInstance()
{
    return new (std::nothrow) PlaceholderReader(m_name, m_tag, m_description, m_fileFilter);
}

bool PlaceholderReader::CanOpen(const WqStringArray&)
{
    return false;
}

bool PlaceholderReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.name = WqString(m_name ? m_name : L"");
    info.tag = WqString(m_tag ? m_tag : L"");
    info.description = WqString(m_description ? m_description : L"");
    info.fileFilter = WqString(m_fileFilter ? m_fileFilter : L"");
    return true;
}

WqFEMReader* createPlaceholder(const ReaderTableRow& row)
{
    return new (std::nothrow) PlaceholderReader(row.name, row.tag, row.description, row.fileFilter);
}

const ReaderTableRow* readerTable(int* count)
{
    if (count)
        *count = static_cast<int>(sizeof(g_readers) / sizeof(g_readers[0]));
    return g_readers;
}

int registerReaders(WqDataInterfaceDirectory& directory, const ReaderTableRow* rows, int count)
{
    int registered = 0;
    for (int i = 0; rows && i < count; ++i)
    {
        WqFEMReader* reader = rows[i].create ? rows[i].create(rows[i]) : nullptr;
        if (!reader)
            continue;
        WqDataInterfaceCae* prototype = new (std::nothrow) WqDataInterfaceCae(reader, rows[i].typeId);
        if (!prototype)
        {
            delete reader;
            continue;
        }
        if (directory.RegisterInterface(prototype))
            ++registered;
        else
            delete prototype;
    }
    return registered;
}

} // namespace cae
} // namespace imp
} // namespace mor
