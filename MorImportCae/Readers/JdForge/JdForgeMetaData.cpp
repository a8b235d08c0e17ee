// The meta data of an analysis: one geometry description per object, one state per increment
// (named and timed by the increment's comment), and one result description per result section
// of the first increment's files and of the first die result file.
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <charconv>
#include <map>
#include <new>
#include <string>

namespace {

// Releases the unique_ptr only after Add reports success. A negative Add result throws bad_alloc
// while the unique_ptr still owns the item, so the item is destroyed during unwinding.
template <class T>
T* AddOwned(QelROwnedList<T>& list, std::unique_ptr<T> item)
{
    if (list.Add(item.get()) < 0)
        throw std::bad_alloc();
    return item.release();
}

// The number at the start of the text (after white space), in the C locale; 0 when none.
double LeadingDouble(const WqString& text)
{
    // Each non-ASCII wide character becomes '\x01', which from_chars does not accept, so parsing
    // stops there. For example "1.5µs" gives 1.5.
    std::string ascii;
    for (const wchar_t* p = text.GetPtr(); *p; ++p)
        ascii.push_back(*p > 0 && *p < 0x80 ? static_cast<char>(*p) : '\x01');
    const char* p = ascii.data();
    const char* end = p + ascii.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // from_chars refuses a leading '+', so it is skipped by hand. A leading '-' is left for
    // from_chars to read.
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    // from_chars ignores the process locale, so "0.25" always parses the same way. It stops at a
    // comma, so "1,250.5" would give 1. For that reason CommentTime removes commas first. A value
    // out of range or no number at all gives 0.
    const std::from_chars_result r = std::from_chars(p, end, value);
    return r.ec == std::errc() ? value : 0.0;
}

// The time of an increment from its comment: "t = 0.25 / s", or the second word of the text
// ("Time 1,250.5 s").
double CommentTime(const WqString& comment)
{
    WqString text;
    // There are two forms. In "t = 0.25 / s" the text left of '=' trims and lowers to "t", and the
    // text between '=' and '/' gives 0.25. Any other comment takes its second blank-separated
    // word, so "Time 1,250.5 s" gives "1250.5" once the comma is removed. A comment with fewer
    // than two words leaves the text empty, which gives 0.
    const int equals = comment.Find(L'=');
    if (equals >= 0 && comment.Left(equals).GetTrimmed().GetLower() == WqString(L"t"))
    {
        text = comment.Mid(equals + 1);
        const int slash = text.Find(L'/');
        if (slash >= 0)
            text = text.Left(slash);
    }
    else
    {
        const wchar_t* p = comment.GetPtr();
        const int n = comment.GetLengthConst();
        int word = 0;
        for (int i = 0; i < n;)
        {
            while (i < n && (p[i] == L' ' || p[i] == L'\t'))
                ++i;
            const int start = i;
            while (i < n && p[i] != L' ' && p[i] != L'\t')
                ++i;
            // Only non-empty runs are counted, so trailing blanks never make a word. word++ == 1
            // selects the second word.
            if (i > start && word++ == 1)
            {
                text = comment.Mid(start, i - start);
                text.RemoveChar(L',');
                break;
            }
        }
    }
    text.Trim();
    return LeadingDouble(text);
}

// A dimension of 1 gives a scalar and 3 gives a vector. Any other value gives a stress tensor;
// AcceptResultSection lets only 6 through besides 1 and 3.
int ResultKindOf(int dimension)
{
    return dimension == 1 ? QELR_RESTYPE_SCALAR : dimension == 3 ? QELR_RESTYPE_VECTOR : QELR_RESTYPE_STRESS_TENSOR;
}

// These file types are the ones whose geometry BuildStateInfos indexes by state when their object
// remeshes.
bool RemeshedKind(int kind)
{
    return kind == FT_FG3 || kind == FT_FR3 || kind == FT_DR3 || kind == FT_MRK || kind == FT_IN3 || kind == FT_TH3 ||
           kind == FT_FG2;
}

} // namespace

// The three tables run in parallel: entry j of each describes the object's j-th result.
// GetResultMetaData empties them and then refills them together.
void YxForgeGeometry::ClearResults()
{
    m_aiResultComponents.Free();
    m_aiResultLocations.Free();
    m_asResultUnits.Free();
}

// Gives the component count, the mapping and the name suffix of a section that is shown as a
// result. A missing DIM counts as 1. A DIM that does not parse gives 0, which .VALNOE and
// .VALELTVOL refuse. Die files accept only .VALNOE with DIM 1, 3 or 6.
bool JdForgeReader::AcceptResultSection(const WqString& keyword, const WqString& header, bool dieFile, int& dimension,
                                        int& location, const wchar_t*& suffix)
{
    // A hidden result, written for the solver only.
    if (header.Find(WqString(L"CACHE")) >= 0)
        return false;
    const WqString dim = GetHeaderValue(header, WqString(L"DIM"));
    const int d = dim.IsBlank() ? 1 : dim.ToInt(0);
    if (dieFile)
    {
        if (keyword != WqString(L".VALNOE") || (d != 1 && d != 3 && d != 6))
            return false;
        dimension = d;
        location = QELR_MAPTYPE_NODES;
        suffix = L" [die node]";
        return true;
    }
    if (keyword == WqString(L".VALNOE") || keyword == WqString(L".VALELTVOL"))
    {
        const bool nodes = keyword == WqString(L".VALNOE");
        if (d != 1 && d != 3 && d != 6)
            return false;
        // Scalar node values are accepted only with TYPE RE4 or RE8. Other scalar node sections
        // are refused.
        if (d == 1 && nodes)
        {
            const WqString type = GetHeaderValue(header, WqString(L"TYPE"));
            if (type != WqString(L"RE4") && type != WqString(L"RE8"))
                return false;
        }
        dimension = d;
        location = nodes ? QELR_MAPTYPE_NODES : QELR_MAPTYPE_ELEMENTS;
        suffix = nodes ? L" [node]" : L" [3D element]";
        return true;
    }
    if (keyword == WqString(L".VALELTSURF"))
    {
        // Surface sections are accepted whatever their DIM. DIM 3 gives a three-component value;
        // any other value, including 6, is read as one component.
        dimension = d == 3 ? 3 : 1;
        location = QELR_MAPTYPE_ELEMENT_FACES;
        suffix = d == 3 ? L" [3D element]" : L" [surface]";
        return true;
    }
    return false;
}

// Counts only accepted sections, in file order, with the same filter that GetResultMetaData's walk
// applies. Local index j therefore finds the j-th accepted section. For example, with sections
// accepted, refused, accepted, accepted, index 2 returns at the fourth. On success the block has
// not been skipped, so the file stays just after its header.
bool JdForgeReader::FindResultSection(std::FILE* file, bool dieFile, int localIndex, WqString& keyword,
                                      WqString& header)
{
    const WqString keywords(dieFile ? L".VALNOE" : L".VALNOE|.VALELTVOL|.VALELTSURF");
    int counted = 0;
    while (FindKeywordBlock(file, keywords, &keyword))
    {
        ReadBlockToChar(file, header);
        int dimension = 0;
        int location = 0;
        const wchar_t* suffix = nullptr;
        if (AcceptResultSection(keyword, header, dieFile, dimension, location, suffix))
        {
            if (counted == localIndex)
                return true;
            ++counted;
        }
        SkipBlock(file);
    }
    return false;
}

// The NOM_F3 value wins. NOM is used only when NOM_F3 is blank.
WqString JdForgeReader::GetResultName(const WqString& header)
{
    const WqString name = GetHeaderValue(header, WqString(L"NOM_F3"));
    return name.IsBlank() ? GetHeaderValue(header, WqString(L"NOM")) : name;
}

// Reports no remeshing only when the .INFO header reads "remeshing = 0". The key is compared
// without case and with blanks trimmed. A missing file or a missing .INFO block counts as
// remeshing.
bool JdForgeReader::HasRemeshing(bool die)
{
    std::FILE* file = die ? OpenDieResultFile(0) : OpenStateResultFile(0, 0, 0);
    if (!file)
        return true;
    bool remeshing = true;
    if (FindKeywordBlock(file, WqString(L".INFO"), nullptr))
    {
        WqString header;
        ReadBlockToChar(file, header);
        const int equals = header.Find(L'=');
        if (equals >= 0 && header.Left(equals).GetTrimmed().GetLower() == WqString(L"remeshing") &&
            header.Mid(equals + 1).GetTrimmed() == WqString(L"0"))
            remeshing = false;
    }
    AddOpenFile(file);
    return remeshing;
}

// The first analysis object decides the text, and any analysis type not listed falls to FORGE2.
// Without an analysis object, the first object's type decides. No objects at all gives an empty
// text.
WqString JdForgeReader::GetAnalysisDescription() const
{
    if (const YxForgeGeometry* analysis = FindFirstGeometry(JdForgeIsAnalysisType))
    {
        switch (analysis->GetFileType())
        {
        case FT_FG3:
            return WqString(L"FORGE3 simulation");
        case FT_FR3:
            return WqString(L"TFORM3 simulation");
        case FT_IN3:
            return WqString(L"REM3D simulation");
        case FT_TH3:
            return WqString(L"THERCAST simulation");
        default:
            return WqString(L"FORGE2 simulation");
        }
    }
    if (m_aGeometries.empty())
        return WqString(L"");
    switch (m_aGeometries.front()->GetFileType())
    {
    case FT_DIE:
        return WqString(L"Die file (.die)");
    case FT_OUT:
        return WqString(L"Die file (.out)");
    case FT_DR3:
        return WqString(L"Die result file (.dr3)");
    case FT_MRK:
        return WqString(L"Marking grid");
    case FT_MAY:
        return WqString(L"Initial mesh (.may)");
    default:
        return WqString(L"Unknown");
    }
}

bool JdForgeReader::GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError* error)
{
    // Guarded turns a bad_alloc thrown anywhere in reading, for example by AddOwned or
    // SetGeometryIds, into a false return with the error set.
    return Guarded("reading the meta data", error, [&] { return ReadMetaData(info, error); });
}

bool JdForgeReader::ReadMetaData(QelRDatabaseInfo& info, WqError* error)
{
    info.analysisType = 1;
    info.text3 = WqString(L"Time");
    BuildGeometryInfos(info);
    // BuildStateInfos must run before GetResultMetaData. It sets each object's m_bRemeshing, and
    // GetResultMetaData reads that flag for the part to decide on the Geometry Displacement
    // result.
    if (!BuildStateInfos(info.states) || !GetResultMetaData(info.results, error))
        return false;

    WqString model;
    // Takes the text that comes right after the .COMMENT keyword. BuildStateInfos, by contrast,
    // skips one block before reading the comment of a state.
    if (std::FILE* file = OpenStateResultFile(0, 0, 0))
    {
        if (FindKeywordBlock(file, WqString(L".COMMENT"), nullptr))
            ReadBlockToChar(file, model);
        AddOpenFile(file);
    }
    if (model.IsBlank())
        model = GetAnalysisDescription();
    model.Trim();
    info.modelName = model;

    // Both names give "Project: A - Simulation: B". One name alone has no separator, and neither
    // name gives an empty text.
    WqString text;
    if (!m_sProjectName.IsBlank())
        text = WqString::Format("%ls: %ls", L"Project", m_sProjectName.GetPtr());
    if (!m_sProjectName.IsBlank() && !m_sSimulationName.IsBlank())
        text += WqString(L" - ");
    if (!m_sSimulationName.IsBlank())
        text += WqString::Format("%ls: %ls", L"Simulation", m_sSimulationName.GetPtr());
    text.Trim();
    info.fileName = text;
    return true;
}

// Geometry and group ids are their positions in m_aGeometries and m_aGroups. Other methods rely on
// this when they look an object up by index.
void JdForgeReader::BuildGeometryInfos(QelRDatabaseInfo& info)
{
    for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
    {
        auto geometry = std::make_unique<QelRGeometryInfo>();
        geometry->id = static_cast<int>(g);
        geometry->text2 = WqString::Format("Geo ID %d", static_cast<int>(g));
        const auto& groups = m_aGeometries[g]->m_aGroups;
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            auto group = std::make_unique<QelRElementGroupInfo>();
            group->id = static_cast<int>(i);
            group->groupIndex = static_cast<int>(i);
            group->name = groups[i]->m_sName;
            if (group->name.IsBlank() && groups[i]->m_asPrefixes.GetCount() > 0)
            {
                const WqString name = WqGetFileName(groups[i]->m_asPrefixes.GetAt(0), false);
                group->name = name.IsNull() ? WqString(L"") : name;
            }
            AddOwned(geometry->elementGroups, std::move(group));
        }
        AddOwned(info.geometries, std::move(geometry));
    }
}

bool JdForgeReader::BuildStateInfos(QelROwnedList<QelRStateInfo>& states)
{
    // A .may file always gets exactly one state and no file is read. This matches GetNumStates.
    if (m_iFileType == FT_MAY)
    {
        auto state = std::make_unique<QelRStateInfo>();
        state->id = 0;
        state->name = WqString(L"Step No. 1");
        AddOwned(states, std::move(state));
        return true;
    }

    // Die result objects take the flag of the die result file. Marking grids keep the flag they
    // already have. Every other object takes the flag of the analysis.
    const bool remeshing = HasRemeshing(false);
    const bool dieRemeshing = HasRemeshing(true);
    WqIntArray geometryIds;
    for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
    {
        YxForgeGeometry& geometry = *m_aGeometries[g];
        const int kind = geometry.GetFileType();
        if (kind == FT_DR3)
            geometry.m_bRemeshing = dieRemeshing;
        else if (kind != FT_MRK)
            geometry.m_bRemeshing = remeshing;
        // Every object is listed, and the same list is used for every state.
        geometryIds.Add(static_cast<int>(g));
    }

    for (int i = 0; i < m_aiIncrements.GetCount(); ++i)
    {
        auto state = std::make_unique<QelRStateInfo>();
        state->id = i;
        state->name = WqString::Format("Step No. %d", m_aiIncrements.GetAt(i));
        // Only the file of the first group of each increment is read for the state's comment.
        if (std::FILE* file = OpenStateResultFile(i, 0, 0))
        {
            if (FindKeywordBlock(file, WqString(L".COMMENT"), nullptr))
            {
                SkipBlock(file);
                WqString comment;
                ReadBlockToChar(file, comment);
                // A blank comment would leave the state without a name.
                if (!comment.IsBlank())
                    state->name = comment;
                // The time is read even when the comment is blank, and in that case it is 0.
                state->referenceValue = CommentTime(comment);
                state->referenceType = 1;
            }
            AddOpenFile(file);
        }
        // An object that does not remesh shows the geometry of the first state in every state.
        WqIntArray geometryStates;
        for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
        {
            const YxForgeGeometry& geometry = *m_aGeometries[g];
            // Gives the state whose geometry the object shows. A remeshing object of a kind in
            // RemeshedKind shows its own state i, so an FG3 part in state 4 gets 4. Every other
            // object shows state 0.
            geometryStates.Add(geometry.m_bRemeshing && RemeshedKind(geometry.GetFileType()) ? i : 0);
        }
        // A failure here is treated as out of memory, and Guarded reports it.
        if (!state->SetGeometryIds(&geometryIds, &geometryStates))
            throw std::bad_alloc();
        AddOwned(states, std::move(state));
    }
    return true;
}

bool JdForgeReader::GetResultMetaData(QelRResultInfoPtrArray& results, WqError* error)
{
    std::vector<WqString> names;
    // emplace keeps the first id when a name repeats, so later groups always map onto the earliest
    // result of that name.
    std::map<WqString, int> idOfName;  // the first result of a name
    // Set when any walked file holds a .POS_OUTILS block. Only the part's files list that keyword.
    bool diePositions = false;

    // Walks the result sections of a file; onResult sees every accepted one. False when the
    // file ended inside a block.
    const auto walk = [&](std::FILE* file, const wchar_t* keywords, bool dieFile, const auto& onResult) {
        WqString keyword;
        while (FindKeywordBlock(file, WqString(keywords), &keyword))
        {
            WqString header;
            ReadBlockToChar(file, header);
            int dimension = 0;
            int location = 0;
            const wchar_t* suffix = nullptr;
            // .POS_OUTILS is not a result section. It only records that die positions exist, and
            // its block is still skipped.
            if (keyword == WqString(L".POS_OUTILS"))
                diePositions = true;
            else if (AcceptResultSection(keyword, header, dieFile, dimension, location, suffix))
                onResult(header, GetResultName(header) + WqString(suffix), dimension, location);
            SkipBlock(file);
        }
        AddOpenFile(file);
        return !FileDamaged();
    };
    // A new result: its id is its place among all names.
    const auto addResult = [&](YxForgeGeometry& geometry, YxForgeGeometryGroup& group, const WqString& header,
                               const WqString& name, int dimension, int location) {
        // The id is the count of names so far. Part results therefore get ids 0 to partResults-1,
        // and die results continue after them.
        const int id = static_cast<int>(names.size());
        group.m_aiResultIndices.Add(id);
        names.push_back(name);
        idOfName.emplace(name, id);
        geometry.m_aiResultComponents.Add(dimension);
        geometry.m_aiResultLocations.Add(location);
        geometry.m_asResultUnits.Add(GetHeaderValue(header, WqString(L"UNIT")));
    };

    YxForgeGeometry* part = FindFirstGeometry(JdForgeIsAnalysisType);
    if (part)
    {
        part->ClearResults();
        for (auto& group : part->m_aGroups)
            group->m_aiResultIndices.Free();
        // The first group's sections make the results; the other groups' sections find theirs
        // by name.
        for (std::size_t k = 0; k < part->m_aGroups.size(); ++k)
        {
            YxForgeGeometryGroup& group = *part->m_aGroups[k];
            // Each group k reads the first increment's file of its own group k.
            std::FILE* file = OpenStateResultFile(0, 0, static_cast<int>(k));
            if (!file)
                return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
            const bool whole = walk(file, L".VALNOE|.VALELTVOL|.VALELTSURF|.POS_OUTILS", false,
                                    [&](const WqString& header, const WqString& name, int dimension, int location) {
                                        if (k == 0)
                                            return addResult(*part, group, header, name, dimension, location);
                                        const auto it = idOfName.find(name);
                                        // A group's index list keeps one entry per accepted
                                        // section, in file order. A section whose name has no
                                        // result in group 0 gets -1.
                                        group.m_aiResultIndices.Add(it == idOfName.end() ? -1 : it->second);
                                    });
            if (!whole)
                return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        }
    }
    // The die results are numbered after this count.
    const int partResults = static_cast<int>(names.size());

    // Only the first die result object takes results, and all of them go to its first group. That
    // object is expected to have at least one group.
    YxForgeGeometry* dies = FindFirstGeometry([](int kind) { return kind == FT_DR3; });
    if (dies)
    {
        dies->ClearResults();
        YxForgeGeometryGroup& first = *dies->m_aGroups.front();
        first.m_aiResultIndices.Free();
        std::FILE* file = OpenDieResultFile(0);
        if (!file)
            return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
        if (!walk(file, L".VALNOE", true, [&](const WqString& header, const WqString& name, int dimension, int location) {
                addResult(*dies, first, header, name, dimension, location);
            }))
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
    }

    // The position in m_aGeometries is the geometry id that BuildGeometryInfos gave the object.
    const auto indexOf = [this](const YxForgeGeometry* geometry) {
        for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
            if (m_aGeometries[g].get() == geometry)
                return static_cast<int>(g);
        return -1;
    };
    // table indexes the object's parallel tables, and id indexes names.
    const auto describe = [&](const YxForgeGeometry* geometry, int table, int id) {
        auto info = std::make_unique<QelRResultInfo>();
        const int dimension = geometry->m_aiResultComponents.GetAt(table);
        info->id = id;
        info->name = names[static_cast<std::size_t>(id)];
        info->unitText = geometry->m_asResultUnits.GetAt(table);
        info->componentCount = dimension;
        info->resultType = ResultKindOf(dimension);
        info->mappingType = geometry->m_aiResultLocations.GetAt(table);
        info->displacementFlag = 0;
        const WqIntArray models(indexOf(geometry));
        if (!info->modelIds.Set(&models))
            throw std::bad_alloc();
        AddOwned(results, std::move(info));
    };
    // A part's table index equals its id. A die's table entry m gets id partResults+m. For
    // example, 5 part results and 2 die results give die ids 5 and 6.
    for (int j = 0; j < partResults; ++j)
        describe(part, j, j);
    if (dies)
        for (int m = 0; m < dies->m_aiResultComponents.GetCount(); ++m)
            describe(dies, m, partResults + m);

    // The transformation result takes the next id after all names. Its models are the objects with
    // at least one die-type group, and break lists each object only once.
    if (diePositions && CountDieGroups() > 0)
    {
        auto info = std::make_unique<QelRResultInfo>();
        info->id = static_cast<int>(names.size());
        info->name = WqString(L"Rigid body transformation result for dies");
        info->resultType = QELR_RESTYPE_TRANSFORMATION;
        info->componentCount = 16;
        info->displacementFlag = 1;
        WqIntArray models;
        for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
            for (const auto& group : m_aGeometries[g]->m_aGroups)
                if (JdForgeIsDieType(group->m_iFileType))
                {
                    models.Add(static_cast<int>(g));
                    break;
                }
        if (!info->modelIds.Set(&models))
            throw std::bad_alloc();
        AddOwned(results, std::move(info));
    }
    // Added only when the part does not remesh. It uses the fixed id GEOMETRY_DISPLACEMENT_ID, not
    // a place among the names.
    if (part && !part->m_bRemeshing)
    {
        // The mesh of the first increment shown at the nodes' positions of each state.
        auto info = std::make_unique<QelRResultInfo>();
        info->id = GEOMETRY_DISPLACEMENT_ID;
        info->name = WqString(L"Geometry Displacement");
        info->resultType = QELR_RESTYPE_DISPLACEMENT;
        info->componentCount = 3;
        info->mappingType = QELR_MAPTYPE_NODES;
        info->displacementFlag = 1;
        info->noDerivedResults = true;
        const WqIntArray models(indexOf(part));
        if (!info->modelIds.Set(&models))
            throw std::bad_alloc();
        AddOwned(results, std::move(info));
    }
    return true;
}
