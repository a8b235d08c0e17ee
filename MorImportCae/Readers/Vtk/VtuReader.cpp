/*
 * Reads VTK XML unstructured grids (VTU) and multiblock files (VTM), either alone, as a numbered
 * series found beside the given file, or listed in a PVD collection, and serves them as states,
 * parts and results. Init opens every grid and fills m_gridsByState (state id to owned grids) and
 * m_stateByReference (time or step number to state id). GetMetaData must run next: it publishes
 * parts and results and fills m_publishedArrays, which GetResults and GetDisplacements need to
 * turn a published result id back into a grid's own array. Result ids pack the grid id, component
 * and array id into one decimal number.
 */
#include "MorImportCae/Readers/Vtk/VtuReader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vtk/VtuReader_p.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"

namespace {

// Lowercases ASCII letters only, so ".VTU" becomes ".vtu" and any other character is kept as is.
std::wstring lowerW(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

// Returns the text from the last dot, dot included, so "run.tar.vtu" gives ".vtu"; a dot that lies
// before the last separator (as in "a.d/file") belongs to a directory, which gives an empty
// extension.
std::wstring extensionOf(const std::wstring& path)
{
    std::size_t slash = path.find_last_of(L"/\\");
    std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot);
}

// Keeps the trailing separator so a relative file name can be appended directly, as in
// "out/run.pvd" giving "out/"; a bare name gives an empty string and relative paths stay relative.
std::wstring directoryOf(const std::wstring& path)
{
    std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Our paths use '/'; a writer's backslashes are separators too.
std::wstring withSlashes(std::wstring s)
{
    for (wchar_t& c : s)
        if (c == L'\\')
            c = L'/';
    return s;
}

// Both overloads turn a wide string into the gzn::String that the logger's arg() takes.
gzn::String gs(const WqString& s)
{
    return gzn::String(s.GetPtr());
}

gzn::String gs(const std::wstring& s)
{
    return gzn::String(s.c_str());
}

// Formats with exactly six decimals, so 0.5 gives "0.500000"; the buffer holds any finite double
// in fixed notation (at most 309 integer digits plus sign, point and six decimals).
std::wstring fixed6(double value)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    // If to_chars fails the range is empty and the result is an empty string.
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    return std::wstring(s.begin(), s.end());
}

// A static empty list, so gridsOfState can return a reference for an unknown state.
const std::vector<UnstructuredGrid*> kNoGrids;

// The same array in another time step: name (with its mapping suffix), mapping and component
// count. Component names only label the components and may differ between steps.
bool sameArray(const ResultInfo& a, const ResultInfo& b)
{
    return a.name == b.name && a.mapping == b.mapping && a.componentCount == b.componentCount;
}

// Stricter than sameArray: the component names must also match one by one, so arrays that differ
// only in their labels stay separate results.
bool sameResult(const ResultInfo& a, const ResultInfo& b)
{
    if (!(a.name == b.name) || a.mapping != b.mapping || a.componentCount != b.componentCount ||
        a.componentNames.GetCount() != b.componentNames.GetCount())
        return false;
    for (int i = 0; i < a.componentNames.GetCount(); ++i)
        if (!(a.componentNames[i] == b.componentNames[i]))
            return false;
    return true;
}

// The name without a trailing " [point]" or " [cell]" (the first occurrence ending the name).
bool splitSuffix(const std::wstring& name, std::wstring& base, std::wstring& suffix)
{
    for (const wchar_t* s : {L" [point]", L" [cell]"}) {
        std::wstring sfx(s);
        std::size_t at = name.find(sfx);
        // The suffix counts only when its first occurrence ends the name: "T [cell]" splits into
        // "T" and " [cell]", while "T [cell] x" keeps its whole name and an empty suffix.
        if (at != std::wstring::npos && at + sfx.size() == name.size()) {
            base = name.substr(0, at);
            suffix = sfx;
            return true;
        }
    }
    base = name;
    suffix.clear();
    return false;
}

} // namespace

// Static, so it is shared by every reader; checkInitFile resets it to 0 on each Init.
int VtuReader::s_stateCounter = 0;

VtuReader::VtuReader() : m_logger(vtkxml::vtkLogger()) {}

// The reader owns every grid in m_gridsByState and the parsed PVD file, and frees them here.
VtuReader::~VtuReader()
{
    for (auto& state : m_gridsByState)
        for (UnstructuredGrid* grid : state.second)
            delete grid;
    delete m_pvdFile;
}

// Uses find rather than operator[], so asking for an unknown state adds no empty entry to
// m_gridsByState.
const std::vector<UnstructuredGrid*>& VtuReader::gridsOfState(int stateId) const
{
    auto it = m_gridsByState.find(stateId);
    return it == m_gridsByState.end() ? kNoGrids : it->second;
}

bool VtuReader::CanOpen(const WqStringArray& files)
{
    // Any exception, including one from reading the PVD file, makes the answer false.
    try {
        if (files.GetCount() < 1)
            return false;
        for (int i = 0; i < files.GetCount(); ++i) {
            std::wstring ext = lowerW(extensionOf(files[i].GetPtr()));
            if (ext == L".vtu")
                continue;
            // A PVD file is accepted only as the sole input, and only when the content it lists
            // has the ".vtu" extension; several inputs must all be VTU files.
            if (ext != L".pvd" || files.GetCount() != 1)
                return false;
            WqString content = VtkXmlFile::pvdContentExtension(files[i]);
            if (!(content == WqString(L".vtu")))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Fills the fixed identity of the reader; VtmReader calls this and then replaces only the name,
// tag, description and filter.
bool VtuReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.name = L"VTU";
    info.tag = L"vtu";
    info.description = L"VTU/PVD File";
    info.fileFilter = L"*.vtu;*.pvd";
    info.capability1 = info.capability2 = info.capability3 = info.supportsQuery = info.capability5 =
        info.capability6 = 0;
    info.value1 = 1;
    info.value2 = 0;
    return true;
}

// Validates the single input shared by both readers' Init: exactly one file that exists and that
// CanOpen accepts; on success fileName holds the path with forward slashes.
bool VtuReader::checkInitFile(const WqStringArray& files, WqString& fileName)
{
    if (files.GetCount() != 1)
        return false;
    // Backslashes become '/' before the checks, so later comparisons and directory splits see one
    // separator.
    fileName = WqString(withSlashes(files[0].GetPtr()).c_str());
    if (!qplatform::fileExistsUtf8(vtkxml::utf8Name(fileName).c_str())) {
        m_logger->error(gzn::String("Failed to open file %1 : file does not exist.").arg(gs(fileName)), GZN_CODE_LOCATION);
        return false;
    }
    WqStringArray one;
    one.Add(fileName);
    if (!CanOpen(one)) {
        m_logger->error(gzn::String("Failed to open file %1 : unsupported file format.").arg(gs(fileName)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // Each successful Init restarts the shared state counter, so state ids of a new database do
    // not continue those of an earlier one.
    s_stateCounter = 0;
    return true;
}

// Dispatches on the extension: a VTU file becomes either one state per series member or a single
// state, and a PVD file becomes one grid per DataSet. Only bad_alloc is caught here; it is logged
// and returns false.
bool VtuReader::Init(const WqStringArray& files, WqProgress*, WqError*)
{
    try {
        WqString fileName;
        if (!checkInitFile(files, fileName))
            return false;
        const std::wstring name(fileName.GetPtr());
        // The extension names the kind of file whatever its case.
        if (lowerW(extensionOf(name)) == L".vtu") {
            std::map<std::int64_t, std::wstring> series;
            // findSeriesFiles fills series with step number to path for files numbered like the
            // given one.
            bool isSeries = VtkXmlFile::findSeriesFiles(fileName, series);
            // A series counts only when the given file is one of its members.
            bool member = false;
            for (const auto& entry : series)
                if (entry.second == name)
                    member = true;
            // Each series member is a grid with id 0 in the state of its step number, so steps
            // with equal numbers collapse into one state.
            if (isSeries && member) {
                for (const auto& entry : series) {
                    int stateId = -1;
                    if (!addGridForStep(static_cast<std::uint64_t>(entry.first), 0, WqString(entry.second.c_str()),
                                        &stateId)) {
                        m_logger->error(gzn::String("Error adding grid from VTU state file #%1").arg(gs(entry.second)),
                                        GZN_CODE_LOCATION);
                        return false;
                    }
                }
                return true;
            }
            // The unique_ptr frees the grid if open fails; release hands ownership to
            // m_gridsByState only on success.
            std::unique_ptr<UnstructuredGrid> grid(new UnstructuredGrid());
            if (!grid->open(fileName)) {
                m_logger->error(gzn::String("Failed to open file %1.").arg(gs(fileName)), GZN_CODE_LOCATION);
                return false;
            }
            grid->setId(0);
            // A lone VTU goes to state 1 with no entry in m_stateByReference; GetMetaData then
            // publishes a single "Unique state" with id 1.
            m_gridsByState[1].push_back(grid.release());
            return true;
        }
        // Reference type 1 makes GetMetaData label states "Time = ..." with the time value.
        m_referenceType = 1;
        const WqString directory(directoryOf(name).c_str());
        delete m_pvdFile;
        // Any PVD file from an earlier Init is freed first; the parsed document is kept in
        // m_pvdFile until the reader is destroyed.
        m_pvdFile = new VtkXmlFile(fileName);
        if (!m_pvdFile->parse() || !m_pvdFile->rootElement()) {
            m_logger->error(gzn::String("Error parsing file %1.").arg(gs(fileName)), GZN_CODE_LOCATION);
            return false;
        }
        // Returns null when the root element has no Collection or more than one, per the message
        // logged.
        VtkXmlElement* collection = m_pvdFile->rootElement()->uniqueChildElement("Collection");
        if (!collection) {
            m_logger->error("Pvd file read error : \"Collection\" must be unique.", GZN_CODE_LOCATION);
            return false;
        }
        std::vector<VtkXmlElement*> dataSets;
        for (VtkXmlElement* child : collection->childElements())
            if (child->name() == "DataSet")
                dataSets.push_back(child);
        if (dataSets.empty()) {
            m_logger->error(gzn::String("Pvd file %1 has no data sets").arg(gs(fileName)), GZN_CODE_LOCATION);
            return false;
        }
        // Stops at the first DataSet that cannot be added and reports its 1-based position.
        for (std::size_t i = 0; i < dataSets.size(); ++i) {
            if (!addGridFromPvdDataSet(dataSets[i], directory)) {
                m_logger->error(gzn::String("Error adding grid from data set element #%1")
                                    .arg(static_cast<unsigned long long>(i + 1)),
                                GZN_CODE_LOCATION);
                return false;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error("Failed to open the VTU input: out of memory.", GZN_CODE_LOCATION);
        return false;
    }
}

// Adds one PVD DataSet: DataSets with equal timestep values share a state, and "part" becomes the
// grid id within it. A relative "file" path is resolved against the PVD file's directory.
bool VtuReader::addGridFromPvdDataSet(VtkXmlElement* dataSet, const WqString& directory)
{
    if (!dataSet)
        return false;
    // The timestep is parsed as a double; values that are not finite (infinity, NaN) are rejected.
    double timeStep = dataSet->doubleAttribute("timestep", DBL_MAX);
    if (!std::isfinite(timeStep)) {
        m_logger->error(gzn::String("Pvd file read error : time step \"%1\" is not a finite number.")
                            .arg(dataSet->stringAttribute("timestep", "").c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    // Writers that store one part per time step often leave "part" out: it means part 0.
    int part = dataSet->intAttribute("part", 0);
    if (part < 0 || part > vtkxml::kMaxGridId) {
        m_logger->error(gzn::String("Pvd file read error : part number %1 is out of range (0 to %2).")
                            .arg(dataSet->stringAttribute("part", "").c_str())
                            .arg(vtkxml::kMaxGridId),
                        GZN_CODE_LOCATION);
        return false;
    }
    int stateId = -1;
    // The state is found or created before the file is checked, keyed by the exact double value,
    // so 0.1 and 0.10 share a state while 0.1 and 0.1000001 do not.
    auto it = m_stateByReference.find(timeStep);
    if (it != m_stateByReference.end())
        stateId = it->second;
    else {
        stateId = nextStateId();
        m_stateByReference[timeStep] = stateId;
    }
    if (!dataSet->fileAttributeFits())
        return false;
    std::wstring file(vtkxml::wide(dataSet->stringAttribute("file", "")).GetPtr());
    file = withSlashes(file);
    // A path starting with '/' is used as is; any other is appended to the directory, which ends
    // with a separator or is empty.
    std::wstring path = (!file.empty() && file[0] == L'/') ? file : std::wstring(directory.GetPtr()) + file;
    WqString fileName(path.c_str());
    // The returned text is empty when the file can be read; otherwise it is the reason logged.
    const std::string problem = qplatform::fileReadProblemUtf8(vtkxml::utf8Name(fileName).c_str());
    if (!problem.empty()) {
        m_logger->error(gzn::String("Failed to open file %1 : %2.").arg(gs(fileName)).arg(problem.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    return addGrid(stateId, part, fileName);
}

// Maps an integer step (a series number or a block file's position) to a state, creating the state
// on its first use, and adds the grid there; *stateId receives the state even when opening the
// grid fails.
bool VtuReader::addGridForStep(std::uint64_t step, int gridId, const WqString& fileName, int* stateId)
{
    if (!stateId)
        return false;
    *stateId = -1;
    // The step becomes a double key, so integer steps share m_stateByReference with PVD time
    // values.
    double key = static_cast<double>(step);
    auto it = m_stateByReference.find(key);
    if (it == m_stateByReference.end())
        it = m_stateByReference.emplace(key, nextStateId()).first;
    *stateId = it->second;
    return addGrid(*stateId, gridId, fileName);
}

// A grid id that already exists in the state is kept and the new file is not opened, so the first
// file listed for a (state, part) pair wins and the call still succeeds.
bool VtuReader::addGrid(int stateId, int gridId, const WqString& fileName)
{
    // operator[] creates the state's list even when the file fails to open.
    std::vector<UnstructuredGrid*>& grids = m_gridsByState[stateId];
    for (UnstructuredGrid* g : grids)
        if (g->id() == gridId)
            return true;
    std::unique_ptr<UnstructuredGrid> grid(new UnstructuredGrid());
    if (!grid->open(fileName))
        return false;
    grid->setId(gridId);
    grids.push_back(grid.release());
    return true;
}

// Turns one array into reader result entries: one scalar, one 3-dimensional vector or
// displacement, or a magnitude plus one scalar per component. Ids are gridId*1000000 +
// component*10000 + array id: grid 2, array 5 with 6 components gives 2060005 for the magnitude
// and 2030005 for component 3. GetResults decodes the component from the middle digits, which stay
// apart while the array id is below 10000 and the component count below 100.
bool VtuReader::addResultMetaDataFromVtuInfo(QelRResultInfoPtrArray& results, const ResultInfo& info, int gridId,
                                             const WqIntArray* gridIds, int*)
{
    const int c = info.componentCount;
    const std::wstring base(info.name.GetPtr());
    // Component labels are used only when there is exactly one per component; otherwise the index
    // is the label.
    const bool names = info.componentNames.GetCount() == c;
    // Cell arrays map to elements; every other mapping is published as node data.
    const int mapping = info.mapping == ResultMappingCells ? QELR_MAPTYPE_ELEMENTS : QELR_MAPTYPE_NODES;
    // The names shown keep to the length of a name: the array's own name is cut before the
    // component's label and the suffix (the array keeps its name for finding its values).
    bool cut = false;
    auto add = [&](const std::wstring& stem, const std::wstring& tail, int type, int dimension, int id) {
        const std::wstring name = vtkxml::fittedName(stem, tail);
        // fittedName may shorten the stem; a result shorter than stem plus tail means something
        // was cut.
        cut = cut || name.size() < stem.size() + tail.size();
        QelRResultInfo* r = new QelRResultInfo();
        r->id = id;
        r->name = WqString(name.c_str());
        r->resultType = type;
        r->componentCount = dimension;
        r->mappingType = mapping;
        if (gridIds)
            r->modelIds.Set(gridIds);
        results.Add(r);
    };
    const int idBase = gridId * 1000000 + info.id;
    if (c == 1) {
        add(base, L"", QELR_RESTYPE_SCALAR, 1, idBase);
    } else if (c == 2 || c == 3) {
        // Two- and three-component arrays are published with 3 components; a name starting with
        // "displacement" in any letter case (first 12 characters) becomes a displacement rather
        // than a plain vector.
        bool displacement = lowerW(base.substr(0, 12)).compare(0, 12, L"displacement") == 0;
        add(base, L"", displacement ? QELR_RESTYPE_DISPLACEMENT : QELR_RESTYPE_VECTOR, 3, idBase);
    } else if (c > 3) {
        std::wstring stem;
        std::wstring suffix;
        splitSuffix(base, stem, suffix);
        // The magnitude takes the component slot c, one past the last real component, which
        // GetResults recognises as magnitude.
        add(stem, L" magnitude" + suffix, QELR_RESTYPE_SCALAR, 1, idBase + c * 10000);
        for (int k = 0; k < c; ++k) {
            // Labels longer than QELR_MAX_NAME_LENGTH are cut to that length before the name is
            // fitted.
            std::wstring label = names ? std::wstring(info.componentNames[k].GetPtr()) : std::to_wstring(k);
            if (label.size() > static_cast<std::size_t>(QELR_MAX_NAME_LENGTH)) {
                label.resize(static_cast<std::size_t>(QELR_MAX_NAME_LENGTH));
                cut = true;
            }
            add(stem, L"[" + label + L"]" + suffix, QELR_RESTYPE_SCALAR, 1, idBase + k * 10000);
        }
    }
    // One warning per array, quoting at most its first 40 characters, whenever any of its result
    // names was shortened.
    if (cut)
        m_logger->warning(gzn::String("Warning while reading Vtu file: the names of data array \"%1 ...\" (%2 characters) "
                                      "are cut to %3 characters.")
                              .arg(gzn::String(base.substr(0, 40).c_str()))
                              .arg(static_cast<unsigned long long>(base.size()))
                              .arg(QELR_MAX_NAME_LENGTH),
                          GZN_CODE_LOCATION);
    return true;
}

// Publishes the database: every part seen in any state, every distinct array as results, and one
// state per reference value with only the parts and results that state holds. Fails when Init left
// no grid at all. It also rebuilds m_publishedArrays, which the later result reads depend on.
bool VtuReader::GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*)
{
    try {
        info.analysisType = 1;
        info.modelName = L"VTU Analysis";
        info.fileName = L"VTU Reader";
        info.text3 = L"Time";
        bool anyGrid = false;
        for (const auto& s : m_gridsByState)
            if (!s.second.empty())
                anyGrid = true;
        if (!anyGrid) {
            m_logger->error("Could not load meta data : no parts in the database", GZN_CODE_LOCATION);
            return false;
        }
        // States come out in ascending order of their reference value, since m_stateByReference is
        // an ordered map.
        std::vector<int> stateIds;
        std::vector<double> references;
        for (const auto& entry : m_stateByReference) {
            stateIds.push_back(entry.second);
            references.push_back(entry.first);
        }
        // Without reference values (a lone VTU file) the only state is 1, the one Init filled.
        const bool byReference = !stateIds.empty();
        if (!byReference)
            stateIds.push_back(1);
        // With states at times 0, 1 and 2 the meta state is the one at time 1; with one state it
        // is that state.
        m_metaStateId = stateIds.size() >= 2 ? stateIds[1] : stateIds[0];
        const std::vector<UnstructuredGrid*>& metaGrids = gridsOfState(m_metaStateId);

        // Parts: the meta state's grids, then every part that only other time steps hold, in
        // the order of the steps where they first appear, so that no step's part is lost.
        std::vector<UnstructuredGrid*> partGrids(metaGrids.begin(), metaGrids.end());
        std::set<int> partIds;
        for (const UnstructuredGrid* grid : metaGrids)
            partIds.insert(grid->id());
        for (int stateId : stateIds)
            for (UnstructuredGrid* grid : gridsOfState(stateId))
                if (partIds.insert(grid->id()).second)
                    partGrids.push_back(grid);
        WqIntArray partGridIds;
        for (std::size_t k = 0; k < partGrids.size(); ++k) {
            UnstructuredGrid* grid = partGrids[k];
            QelRGeometryInfo* geometry = new QelRGeometryInfo();
            geometry->id = grid->id();
            // Geometries are numbered from 1 in part order; each has one element group, id 1,
            // named after the last path component of its grid's name.
            geometry->name = WqString((L"Geometry " + std::to_wstring(k + 1)).c_str());
            QelRElementGroupInfo* group = new QelRElementGroupInfo();
            group->id = 1;
            std::wstring gridName = withSlashes(grid->name().GetPtr());
            std::size_t slash = gridName.rfind(L'/');
            group->name = WqString((slash == std::wstring::npos ? gridName : gridName.substr(slash + 1)).c_str());
            geometry->elementGroups.Add(group);
            info.geometries.Add(geometry);
            partGridIds.Add(grid->id());
        }

        // Results: over the meta state's grids, arrays equal in name, mapping, component count
        // and component names are one result, defined by the grid where it is met first. Then
        // the arrays that only other time steps hold (a field added after the meta state, or
        // dropped before it, or the fields of a part that the meta state lacks) become results
        // too, so that no step's field is lost: they take numbers in their grid above those of
        // the meta state's arrays. Every state lists the
        // results its own grids hold; a step without a field gets no values for it.
        struct Published {
            ResultInfo info;
            // The grid whose array defines the result; its id forms the published id and the key
            // in m_publishedArrays.
            int gridId;
            // Every grid id that holds this result, without duplicates.
            std::vector<int> gridIds;
        };
        std::vector<Published> published;
        // Candidate published indices per array name, to avoid comparing against every result.
        std::map<std::wstring, std::vector<std::size_t>> byName;
        // Published indices per state; a set, so each state lists results once and in publication
        // order.
        std::map<int, std::set<std::size_t>> resultsOfState;
        std::map<int, int> nextNumber;  // grid id -> the next free result number in that grid
        auto addGridId = [](Published& p, int gridId) {
            if (std::find(p.gridIds.begin(), p.gridIds.end(), gridId) == p.gridIds.end())
                p.gridIds.push_back(gridId);
        };
        // In the meta state, arrays match only when sameResult holds, and next ends one above the
        // highest array id met in each grid.
        for (UnstructuredGrid* grid : metaGrids) {
            int& next = nextNumber[grid->id()];
            for (std::size_t r = 0; r < grid->resultInfoCount(); ++r) {
                ResultInfo ri = grid->resultInfo(r);
                next = std::max(next, ri.id + 1);
                std::vector<std::size_t>& candidates = byName[ri.name.GetPtr()];
                std::size_t at = published.size();
                // The first published entry equal in everything, component names included, is
                // reused.
                for (std::size_t idx : candidates)
                    if (sameResult(published[idx].info, ri)) {
                        at = idx;
                        break;
                    }
                if (at == published.size()) {
                    candidates.push_back(at);
                    published.push_back({ri, grid->id(), {}});
                }
                addGridId(published[at], grid->id());
                resultsOfState[m_metaStateId].insert(at);
            }
        }
        // In other states, arrays match by sameArray, ignoring component labels. The array's own
        // id is not used; a result is later found in a grid by its name.
        for (int stateId : stateIds) {
            if (stateId == m_metaStateId)
                continue;
            for (UnstructuredGrid* grid : gridsOfState(stateId)) {
                for (std::size_t r = 0; r < grid->resultInfoCount(); ++r) {
                    const ResultInfo ri = grid->resultInfo(r);
                    std::vector<std::size_t>& candidates = byName[ri.name.GetPtr()];
                    // The result of this grid first, then one of another grid.
                    std::size_t at = published.size();
                    for (std::size_t idx : candidates) {
                        const Published& p = published[idx];
                        if (!sameArray(p.info, ri))
                            continue;
                        const bool ofThisGrid =
                            std::find(p.gridIds.begin(), p.gridIds.end(), grid->id()) != p.gridIds.end();
                        // A published result already held by this grid is preferred; otherwise the
                        // first matching one of another grid is taken.
                        if (ofThisGrid || at == published.size())
                            at = idx;
                        if (ofThisGrid)
                            break;
                    }
                    // An unmatched array is a new result defined by this grid, numbered after that
                    // grid's highest meta-state array id, or from 1 in a grid the meta state
                    // lacks.
                    if (at == published.size()) {
                        int& next = nextNumber[grid->id()];
                        next = std::max(next, 1); // result numbers start at 1 in a part of its own
                        // Array ids must stay below 10000 so they do not spill into the component
                        // digits of the published id.
                        if (next >= 10000) {
                            m_logger->error(gzn::String("Too many results in part %1 over the time steps")
                                                .arg(grid->id()),
                                            GZN_CODE_LOCATION);
                            return false;
                        }
                        ResultInfo defining = ri;
                        defining.id = next++;
                        candidates.push_back(at);
                        published.push_back({defining, grid->id(), {}});
                    }
                    addGridId(published[at], grid->id());
                    resultsOfState[stateId].insert(at);
                }
            }
        }

        // Suffixes are dropped where the shortened name is still unique.
        std::map<std::wstring, int> shortCount;
        // Counts each stem over all results, so "T [point]" and "T [cell]" both keep their suffix,
        // while a lone "p [point]" is shown as "p".
        for (const Published& p : published) {
            std::wstring stem, suffix;
            splitSuffix(p.info.name.GetPtr(), stem, suffix);
            ++shortCount[stem];
        }
        m_publishedArrays.clear();
        std::vector<std::vector<int>> readerIds(published.size());
        for (std::size_t i = 0; i < published.size(); ++i) {
            const Published& p = published[i];
            ResultInfo ri = p.info;
            std::wstring stem, suffix;
            if (splitSuffix(ri.name.GetPtr(), stem, suffix) && shortCount[stem] == 1) {
                // The array keeps its name; only the text shown changes.
                ri.name = WqString(stem.c_str());
            }
            std::unique_ptr<WqIntArray> ids;
            // A result held by every part gets no model id list; otherwise the list names the
            // parts that hold it.
            if (p.gridIds.size() != partGrids.size()) {
                ids.reset(new WqIntArray());
                for (int id : p.gridIds)
                    ids->Add(id);
            }
            const int first = info.results.GetCount();
            addResultMetaDataFromVtuInfo(info.results, ri, p.gridId, ids.get(), nullptr);
            for (int k = first; k < info.results.GetCount(); ++k)
                readerIds[i].push_back(info.results.GetAt(k)->id);
            // Keyed by the id the component digits are stripped from, and keeps the original name
            // with its suffix so localResultId can find the array in any grid.
            m_publishedArrays[p.gridId * 1000000 + p.info.id] = {p.info.name, p.info.mapping, p.info.componentCount};
        }

        for (std::size_t i = 0; i < stateIds.size(); ++i) {
            QelRStateInfo* state = new QelRStateInfo();
            state->id = stateIds[i];
            // The reference value becomes the state name: "Time = 1.500000" for reference type 1,
            // otherwise "Step no. n" with the value truncated to an integer.
            if (byReference) {
                state->referenceValue = references[i];
                state->referenceType = m_referenceType;
                if (m_referenceType == 1)
                    state->name = WqString((L"Time = " + fixed6(references[i])).c_str());
                else
                    state->name = WqString((L"Step no. " + std::to_wstring(static_cast<long long>(references[i]))).c_str());
            } else
                state->name = L"Unique state";
            // A state lists the parts that its own time step holds: a part that a time step
            // lacks is not asked of it.
            WqIntArray geometryIds, own;
            std::set<int> held;
            for (const UnstructuredGrid* grid : gridsOfState(stateIds[i]))
                held.insert(grid->id());
            // Parts keep their published order; each held part is paired with this state's id.
            for (int k = 0; k < partGridIds.GetCount(); ++k) {
                if (!held.count(partGridIds[k]))
                    continue;
                geometryIds.Add(partGridIds[k]);
                own.Add(stateIds[i]);
            }
            state->SetGeometryIds(&geometryIds, &own);
            WqIntArray results;
            // Lists every reader id of each published result this state holds, magnitude and
            // components included.
            for (std::size_t p : resultsOfState[stateIds[i]])
                for (int id : readerIds[p])
                    results.Add(id);
            state->SetResultIds(&results);
            info.states.Add(state);
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error("Could not load meta data : out of memory", GZN_CODE_LOCATION);
        return false;
    }
}

// Fills the geometry of one part in one state; both a missing state and a missing part are logged
// and return false.
bool VtuReader::GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress*, WqError*)
{
    auto it = m_gridsByState.find(spec.stateId);
    if (it == m_gridsByState.end()) {
        m_logger->error(gzn::String("No Vtu grids found at state id %1 for geometry %2").arg(spec.stateId).arg(spec.geometryId),
                        GZN_CODE_LOCATION);
        return false;
    }
    for (UnstructuredGrid* grid : it->second)
        if (grid->id() == spec.geometryId)
            return grid->fillGeometry(geometry);
    m_logger->error(gzn::String("Vtu grid with id %1 not found at state id %2").arg(spec.geometryId).arg(spec.stateId),
                    GZN_CODE_LOCATION);
    return false;
}

namespace {

// Linear search by grid id; null when no grid has that id.
UnstructuredGrid* findGrid(const std::vector<UnstructuredGrid*>& grids, int id)
{
    for (UnstructuredGrid* g : grids)
        if (g->id() == id)
            return g;
    return nullptr;
}

} // namespace

// Turns a published result id into the id of the matching array in the given grid, found by the
// published name. The grid-id digits only select the published array, so a result defined by grid
// 0 is read from whichever grid the caller passes. Returns -1 when the id was never published or
// the grid's array differs in mapping or component count; a negative id from the name lookup is
// returned as is.
int VtuReader::localResultId(const UnstructuredGrid* grid, int resultId) const
{
    // Removes the component digits only: 2030005 has component (30005 / 10000) = 3 and becomes
    // 2000005.
    const int base = resultId - ((resultId % 1000000) / 10000) * 10000;
    auto it = m_publishedArrays.find(base);
    if (it == m_publishedArrays.end())
        return -1;
    const int localId = grid->resultInfoIdFromName(it->second.name);
    const ResultInfo local = grid->resultInfoById(localId);
    // A step whose array of that name holds other values than the result was published for
    // cannot be read as that result.
    if (localId >= 0 && (local.mapping != it->second.mapping || local.componentCount != it->second.componentCount)) {
        m_logger->error(gzn::String("The array %1 of this time step has %2 components where the result has %3")
                            .arg(gs(it->second.name))
                            .arg(local.componentCount)
                            .arg(it->second.componentCount),
                        GZN_CODE_LOCATION);
        return -1;
    }
    return localId;
}

// The grid is picked by state and model id; the array's own component count decides how to read
// it, so 1 reads a scalar, 2 or 3 a vector, and more than 3 either the magnitude (component equal
// to the count) or one component.
bool VtuReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress*, WqError*)
{
    try {
        UnstructuredGrid* grid = findGrid(gridsOfState(spec.stateId), spec.modelId);
        if (!grid || spec.resultId < 0)
            return false;
        // The component slot written by addResultMetaDataFromVtuInfo, in the range 0 to 99.
        const int component = (spec.resultId % 1000000) / 10000;
        const int localId = localResultId(grid, spec.resultId);
        const int c = grid->resultInfoById(localId).componentCount;
        if (c == 1)
            return grid->readScalarResult(result, localId);
        if (c == 2 || c == 3)
            return grid->readVectorResult(result, localId);
        if (c > 3 && component == c)
            return grid->readVectorResultMagnitude(result, localId);
        return grid->readVectorResultComponent(result, localId, component);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads the displacement vector of the array that localResultId finds in the requested part of the
// requested state.
bool VtuReader::GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress*, WqError*)
{
    try {
        UnstructuredGrid* grid = findGrid(gridsOfState(spec.stateId), spec.modelId);
        if (!grid || spec.resultId < 0)
            return false;
        return grid->readDisplacementResult(displacement, localResultId(grid, spec.resultId));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// VtmReader

bool VtmReader::CanOpen(const WqStringArray& files)
{
    // Same rule as VtuReader::CanOpen for ".vtm": all inputs are VTM files, or the one input is a
    // PVD file listing ".vtm" content.
    try {
        if (files.GetCount() < 1)
            return false;
        for (int i = 0; i < files.GetCount(); ++i) {
            std::wstring ext = lowerW(extensionOf(files[i].GetPtr()));
            if (ext == L".vtm")
                continue;
            if (ext != L".pvd" || files.GetCount() != 1)
                return false;
            if (!(VtkXmlFile::pvdContentExtension(files[i]) == WqString(L".vtm")))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Keeps the VTU reader's capability values and changes only the identity and file filter.
bool VtmReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    VtuReader::GetReaderInfo(info);
    info.name = L"VTM";
    info.tag = L"vtm";
    info.description = L"VTM/PVD File";
    info.fileFilter = L"*.vtm;*.pvd";
    return true;
}

// Numbers every block file (PVD DataSets by position from 0, or series members by their number)
// and turns each into a state whose blocks are grids with ids 0, 1, ... Each grid is named after
// its block's part name. For a PVD, states are then keyed by the DataSet timesteps instead of
// their positions.
bool VtmReader::Init(const WqStringArray& files, WqProgress*, WqError*)
{
    try {
        WqString fileName;
        if (!checkInitFile(files, fileName))
            return false;
        const std::wstring name(fileName.GetPtr());
        std::map<std::int64_t, std::wstring> filesByNumber;
        std::vector<double> timeSteps;
        // In a PVD here, every DataSet must have both "file" and "timestep"; files and times are
        // kept in two lists in the same order.
        if (lowerW(extensionOf(name)) == L".pvd") {
            m_referenceType = 1;
            const std::wstring directory = directoryOf(name);
            delete m_pvdFile;
            m_pvdFile = new VtkXmlFile(fileName);
            if (!m_pvdFile->parse()) {
                m_logger->error(gzn::String("Error parsing file %1.").arg(gs(fileName)), GZN_CODE_LOCATION);
                return false;
            }
            if (!m_pvdFile->rootElement()) {
                m_logger->error(gzn::String("Error parsing file %1. No root element found").arg(gs(fileName)),
                                GZN_CODE_LOCATION);
                return false;
            }
            VtkXmlElement* collection = m_pvdFile->rootElement()->uniqueChildElement("Collection");
            if (!collection) {
                m_logger->error("Pvd file read error : \"Collection\" must be unique.", GZN_CODE_LOCATION);
                return false;
            }
            std::int64_t i = 0;
            for (VtkXmlElement* ds : collection->childElements()) {
                if (ds->name() != "DataSet")
                    continue;
                if (!ds->hasAttribute("file")) {
                    m_logger->error("PVD file DataSet elements must have a file attribute.", GZN_CODE_LOCATION);
                    return false;
                }
                if (!ds->fileAttributeFits())
                    return false;
                if (!ds->hasAttribute("timestep")) {
                    m_logger->error("PVD file DataSet elements must have a timestep attribute.", GZN_CODE_LOCATION);
                    return false;
                }
                const double timeStep = ds->doubleAttribute("timestep", DBL_MAX);
                if (!std::isfinite(timeStep)) {
                    m_logger->error(gzn::String("Pvd file read error : time step \"%1\" is not a finite number.")
                                        .arg(ds->stringAttribute("timestep", "").c_str()),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                std::wstring file = withSlashes(vtkxml::wide(ds->stringAttribute("file", "N/A")).GetPtr());
                // Relative paths are resolved against the PVD directory, as in
                // addGridFromPvdDataSet.
                filesByNumber[i++] = (!file.empty() && file[0] == L'/') ? file : directory + file;
                timeSteps.push_back(timeStep);
            }
            if (i == 0) {
                m_logger->error(gzn::String("Pvd file %1 has no data sets").arg(gs(fileName)), GZN_CODE_LOCATION);
                return false;
            }
        } else {
            // The return value is not used; whether the given file is among the files found
            // decides.
            VtkXmlFile::findSeriesFiles(fileName, filesByNumber);
            // A file that is not a member of the series found beside it is read on its own.
            bool member = false;
            for (const auto& entry : filesByNumber)
                if (entry.second == name)
                    member = true;
            if (!member) {
                filesByNumber.clear();
                filesByNumber[0] = name;
            }
        }
        if (filesByNumber.empty()) {
            m_logger->error("No states found in database.", GZN_CODE_LOCATION);
            return false;
        }
        // Block file number to the state that its grids went into.
        std::map<std::int64_t, int> stateOfNumber;
        for (const auto& entry : filesByNumber) {
            std::vector<std::wstring> vtuFiles;
            std::vector<std::wstring> partNames;
            // Gives the VTU paths of the VTM's data sets and their part names, which must be
            // equally many.
            if (!VtkXmlFile::findVtusInVtm(WqString(entry.second.c_str()), vtuFiles, partNames)) {
                m_logger->error(gzn::String("Error reading VTM file %1.").arg(gs(entry.second)), GZN_CODE_LOCATION);
                return false;
            }
            if (vtuFiles.size() != partNames.size()) {
                m_logger->error("Part name count does not match VTU file count", GZN_CODE_LOCATION);
                return false;
            }
            // Block index i becomes grid id i, so at most kMaxGridId + 1 blocks fit.
            if (vtuFiles.size() > static_cast<std::size_t>(vtkxml::kMaxGridId) + 1) {
                m_logger->error(gzn::String("VTM file %1 names %2 data sets, more than the %3 that can be converted.")
                                    .arg(gs(entry.second))
                                    .arg(static_cast<unsigned long long>(vtuFiles.size()))
                                    .arg(vtkxml::kMaxGridId + 1),
                                GZN_CODE_LOCATION);
                return false;
            }
            for (std::size_t i = 0; i < vtuFiles.size(); ++i) {
                int stateId = -1;
                if (!addGridForStep(static_cast<std::uint64_t>(entry.first), static_cast<int>(i),
                                    WqString(vtuFiles[i].c_str()), &stateId)) {
                    m_logger->error(gzn::String("Error adding grid from VTU state file #%1").arg(gs(vtuFiles[i])),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                // Names the grid just added after its part; a grid that was already present with
                // this id is renamed too.
                std::vector<UnstructuredGrid*>& grids = m_gridsByState[stateId];
                for (UnstructuredGrid* g : grids)
                    if (g->id() == static_cast<int>(i))
                        g->setName(WqString(partNames[i].c_str()));
                stateOfNumber[entry.first] = stateId;
            }
        }
        // Only a PVD fills timeSteps; its position keys are replaced by time values, and a
        // position whose VTM gave no grids fails here.
        if (!timeSteps.empty()) {
            m_stateByReference.clear();
            if (timeSteps.size() != filesByNumber.size()) {
                m_logger->error("Time step count does not matche state count", GZN_CODE_LOCATION);
                return false;
            }
            for (std::size_t i = 0; i < timeSteps.size(); ++i) {
                auto it = stateOfNumber.find(static_cast<std::int64_t>(i));
                if (it == stateOfNumber.end()) {
                    m_logger->error(gzn::String("State index %1 not found in state map").arg(static_cast<unsigned long long>(i)),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                m_stateByReference[timeSteps[i]] = it->second;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error("Failed to open the VTM input: out of memory.", GZN_CODE_LOCATION);
        return false;
    }
}

// Publishes exactly as the VTU reader, then relabels the model and reader names whatever the
// outcome.
bool VtmReader::GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error)
{
    bool ok = VtuReader::GetMetaData(info, progress, error);
    info.modelName = L"VTM Analysis";
    info.fileName = L"VTM Reader";
    return ok;
}
