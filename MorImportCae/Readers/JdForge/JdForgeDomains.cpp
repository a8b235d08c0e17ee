// The objects of an analysis: the domains of the work piece from its data files (one data file
// per processor in a parallel run), and the dies from die result files, an ".out" file or
// ".die" files.
#include "MorImportCae/Readers/JdForge/ForgeTextFile.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"

#include <algorithm>

namespace {

// The five parts are concatenated in order; callers use this to build
// "project::simulation::object" names.
WqString Join(const WqString& a, const wchar_t* b, const WqString& c, const wchar_t* d, const WqString& e)
{
    WqString out(a);
    out += b;
    out += c;
    out += d;
    out += e;
    return out;
}

// "name - number", for dies that have no name of their own.
WqString NumberedName(const WqString& path, int number)
{
    // The base comes from WqGetFileName(path, false), and a null base prints as an empty string.
    // For example, number 3 gives "base - 3".
    const WqString base = WqGetFileName(path, false);
    return WqString::Format("%ls - %d", base.IsNull() ? L"" : base.GetPtr(), number);
}

} // namespace

// A serial run (one process or fewer) returns false with no error set, as does a data file that
// cannot be read. For a parallel run, files named root + n + ".don" for n = 1..N are looked up
// without regard to case in the data file's folder. Missing ones are skipped, but at least two
// must be found.
bool JdForgeReader::ReadParallelInfoFromDataFile(const WqString& path, WqError* error)
{
    YxForgeDataFileData data;
    if (!ReadDataFile(path, data, error) || data.iParallelProcesses <= 1)
        return false;
    if (data.iParallelProcesses > MAX_PROCESSORS)
    {
        LogError(gzn::String("Number of processors is not correct"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_INVALID);
        return false;
    }
    const WqString folder = WqGetDirectory(path, true);
    WqStringArray names;
    for (int n = 1; n <= data.iParallelProcesses; ++n)
    {
        const WqString name = WqString::Format("%ls%d.don", data.sParallelRootName.GetPtr(), n);
        const WqString found = WqFindFileNoCase(folder + name);
        if (!found.IsNull())
            names.Add(WqGetFileName(found, true));
    }
    if (names.GetCount() < 2 || !AddParallelFiles(names, error))
        return false;
    if (m_pLogger->level() >= gzn::Logger::LEVEL_INFO)
        m_pLogger->info(gzn::String("Parallel info read from .PARALLEL section of .don file. Num Procs:%1 - Root "
                                    "filename: '%2'")
                            .arg(data.iParallelProcesses)
                            .arg(data.sParallelRootName.ToGznString()),
                        GZN_CODE_LOCATION);
    return true;
}

// The companion file lists the processor count N, N - 1 machine names and N data file names. For
// example, "3" is followed by 2 machine lines and 3 name lines. On every failure, fail also hands
// the stream to AddOpenFile.
bool JdForgeReader::ReadParallelInfoFrom_LANCE_DAT(const WqString& path, WqError* error)
{
    std::FILE* stream = ReaderUtils::openFile(FindCompanionFile(path), WqString(L"rb"));
    if (!stream)
        return false;
    const auto fail = [&](const char* message, int code) {
        LogError(gzn::String(message), GZN_CODE_LOCATION);
        WqError::Set(error, code);
        AddOpenFile(stream);
        return false;
    };
    // Lines: the processor count N, N - 1 machine names, N data file names. The names are
    // gathered line by line, so the count sizes nothing before the file holds its lines.
    ForgeTextFile file(stream, ForgeTextFile::BY_BYTE_ORDER_MARK);
    WqString line;
    if (!file.ReadLine(line))
        return fail("Error reading number of processors", WQ_ERR_READ);
    const int processors = line.ToInt(0);
    if (processors < 1 || processors > MAX_PROCESSORS)
        return fail("Number of processors is not correct", WQ_ERR_INVALID);
    for (int i = 0; i < processors - 1; ++i)
        if (!file.ReadLine(line))
            return fail("Error skipping machine names", WQ_ERR_READ);
    WqStringArray names;
    for (int i = 0; i < processors; ++i)
    {
        if (!file.ReadLine(line))
            return fail("Error reading analysis file", WQ_ERR_READ);
        names.Add(line);
    }
    AddOpenFile(stream);
    return AddParallelFiles(names, error);
}

// A serial run returns true with found false. For a parallel run, each .don file in the directory
// that has the same project and simulation names fills the slot of its processor index, and a
// later file with the same index replaces an earlier one. Any unreadable .don file, or any slot
// left empty, fails.
bool JdForgeReader::FindParallelInfoFromDataFiles(const WqString& path, bool& found, WqError* error)
{
    found = false;
    YxForgeDataFileData data;
    if (!ReadDataFile(path, data, error))
        return false;
    if (data.iNumProcessors <= 1)
        return true;  // a serial run
    if (data.iNumProcessors > MAX_PROCESSORS)
    {
        LogError(gzn::String("Number of processors is not correct"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_INVALID);
        return false;
    }
    WqStringArray names;
    for (int i = 0; i < data.iNumProcessors; ++i)
        names.Add(WqString(L""));
    for (const WqString& name : FindFiles(m_sDirectory + WqString(L"*.don")))
    {
        YxForgeDataFileData other;
        if (!ReadDataFile(m_sDirectory + name, other, error))
            return false;
        if (other.sProjectName == data.sProjectName && other.sSimulationName == data.sSimulationName &&
            other.iProcessorIndex >= 0 && other.iProcessorIndex < data.iNumProcessors)
            names.SetAt(other.iProcessorIndex, name);
    }
    for (int i = 0; i < names.GetCount(); ++i)
    {
        if (names.GetAt(i).IsEmpty())
        {
            LogError(gzn::String("Could not find all parallel files as specified in the %1 file.").arg(path.ToGznString()),
                     GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_INVALID);
            return false;
        }
    }
    if (!AddParallelFiles(names, error))
        return false;
    found = true;
    return true;
}

bool JdForgeReader::AddParallelFiles(const WqStringArray& names, WqError* error)
{
    if (names.GetCount() < 1)
        return true;
    // Names are trimmed and taken relative to m_sDirectory before their companion file is looked
    // up.
    const auto pathOf = [&](int i) { return FindCompanionFile(m_sDirectory + names.GetAt(i).GetTrimmed()); };
    const WqString first = pathOf(0);
    YxForgeGeometry* geometry = nullptr;
    if (!OpenDataFile(first, &geometry, error))
    {
        LogError(gzn::String("Error opening file: '%1'").arg(first.ToGznString()), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_OPEN);
        return false;
    }
    // The first file made one group per domain. Result prefix j of each further file is appended
    // to group j, so group j ends with one prefix per processor in name order, and prefixes beyond
    // the group count are dropped.
    for (int i = 1; i < names.GetCount(); ++i)
    {
        YxForgeDataFileData data;
        if (!ReadDataFile(pathOf(i), data, error))
            return false;
        const int groups = static_cast<int>(geometry->m_aGroups.size());
        for (int j = 0; j < groups && j < data.asResultPrefixes.GetCount(); ++j)
            geometry->m_aGroups[static_cast<std::size_t>(j)]->m_asPrefixes.Add(data.asResultPrefixes.GetAt(j));
    }
    return true;
}

bool JdForgeReader::OpenDataFile(const WqString& path, YxForgeGeometry** geometryOut, WqError* error)
{
    if (geometryOut)
        *geometryOut = nullptr;
    YxForgeDataFileData data;
    if (!ReadDataFile(path, data, error))
    {
        LogError(gzn::String("Error reading data file: %1").arg(path.ToGznString()), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_READ);
        return false;
    }
    if (data.asResultPrefixes.GetCount() < 1)
    {
        LogError(gzn::String("Error reading data file: No domains found"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_INVALID);
        return false;
    }

    // The kind of the analysis is that of the result files found for the first domain.
    const WqString& first = data.asResultPrefixes.GetAt(0);
    const auto exists = [&](const wchar_t* ending) {
        // A blank prefix would search the process's current folder instead of the run's.
        return !first.IsBlank() && !FindFiles(first + WqString(L"*") + WqString(ending)).empty();
    };
    // A .fg3 match sets the type outright. The table entries are then tried in order, and only
    // while the type is still FT_DON, so the first ending found wins: with both .fg2 and .fr3
    // files present the type is FT_FG2.
    if (exists(L".fg3"))
        m_iFileType = FT_FG3;
    static const struct
    {
        const wchar_t* ending;
        JdForgeFileType kind;
    } searches[] = {{L".fg3.lnk", FT_FG3}, {L".fg2.lnk", FT_FG2}, {L".fg2", FT_FG2},
                    {L".fr3", FT_FR3},     {L".in3", FT_IN3},     {L".th3", FT_TH3}};
    for (const auto& s : searches)
        if (m_iFileType == FT_DON && exists(s.ending))
            m_iFileType = s.kind;
    if (m_iFileType == FT_DON)
    {
        LogError(gzn::String("No analysis files found. \nPrefix: %1").arg(first.ToGznString()), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_INVALID);
        return false;
    }

    // There is one group per result prefix. A group gets a name only when the data file lists an
    // object name at its index.
    auto geometry = std::make_unique<YxForgeGeometry>();
    for (int i = 0; i < data.asResultPrefixes.GetCount(); ++i)
    {
        auto group = std::make_unique<YxForgeGeometryGroup>(this);
        group->m_iFileType = m_iFileType;
        group->m_asPrefixes.Add(data.asResultPrefixes.GetAt(i));
        if (i < data.asObjectNames.GetCount())
            group->m_sName = Join(data.sProjectName, L"::", data.sSimulationName, L"::", data.asObjectNames.GetAt(i));
        geometry->AddGroup(std::move(group));
    }
    // The domain geometry is stored before the dies are added, so a failed .out file returns false
    // with the domains already kept.
    m_aGeometries.push_back(std::move(geometry));
    if (geometryOut)
        *geometryOut = m_aGeometries.back().get();

    if (!data.sOutDieFile.IsBlank() &&
        !Add_OUT_DieGeometry(data.sOutDieFile, data.sProjectName, data.sSimulationName, &data.asToolNames, error))
    {
        LogError(gzn::String("Error adding .out die file"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_READ);
        return false;
    }
    for (int i = 0; i < data.asToolFiles.GetCount(); ++i)
        AddGeometry(FT_DIE, FindCompanionFile(data.asToolFiles.GetAt(i)), WqString(L""));
    // The project and simulation names are taken only once every step before them has succeeded.
    m_sProjectName = data.sProjectName;
    m_sSimulationName = data.sSimulationName;
    return true;
}

bool JdForgeReader::Find_DR3_Die(WqError* error)
{
    if (m_aiIncrements.GetCount() < 1)
        return false;
    const WqString prefix = GetAnalysisPrefix();
    const WqString first = GetIncrementFileName(prefix, m_aiIncrements.GetAt(0), GetFileExtension(FT_DR3));
    // No die result file for the first increment, under either spelling, means there are no such
    // dies; this returns false with no error set.
    if (!WqFileAccess(first, 0) && !WqFileAccess(first + WqString(L".lnk"), 0))
        return false;

    // Die result files replace the dies of an ".out" file and take over their names.
    WqStringArray names;
    RemoveGeometries(FT_OUT, &names);
    AddGeometry(FT_DR3, prefix, WqString(L""));
    YxForgeGeometry* geometry = nullptr;
    for (const auto& g : m_aGeometries)
        if (g->GetFileType() == FT_DR3)
        {
            geometry = g.get();
            break;
        }

    std::FILE* file = OpenDieResultFile(0);
    if (!file)
    {
        LogError(gzn::String("Error opening file"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_OPEN);
        return false;
    }
    // One die is assumed when the .UTIL_OUTIL block is absent. NBVAL separators bound NBVAL - 1
    // dies, so NBVAL 4 gives 3 groups, and NBVAL of 1 or less adds no groups beyond the first.
    int dies = 1;
    if (FindKeywordBlock(file, WqString(L".UTIL_OUTIL"), nullptr))
    {
        WqString header;
        ReadBlockToChar(file, header);
        const int separators = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
        // One group per die: the count must fit the block of separators that follows.
        if (separators > 1 && !CheckBlockLength(file, separators, 4))
        {
            AddOpenFile(file);
            LogError(gzn::String("Number of dies (NBVAL) not matching number of bytes"), GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_INVALID);
            return false;
        }
        dies = separators - 1;
    }
    AddOpenFile(file);

    YxForgeGeometryGroup* firstGroup = geometry->m_aGroups.front().get();
    if (names.GetCount() > 0)
        firstGroup->m_sName = names.GetAt(0);
    // Extra groups share the first group's prefixes. They take the .out names in order, falling
    // back to "prefix - n" with n = i + 1, for example "prefix - 2" for the second die.
    for (int i = 1; i < dies; ++i)
    {
        auto group = std::make_unique<YxForgeGeometryGroup>(this);
        group->m_iFileType = FT_DR3;
        group->m_asPrefixes = firstGroup->m_asPrefixes;
        group->m_sName = i < names.GetCount()
                             ? names.GetAt(i)
                             : NumberedName(firstGroup->m_asPrefixes.GetCount() > 0 ? firstGroup->m_asPrefixes.GetAt(0)
                                                                                   : WqString(L""),
                                            i + 1);
        geometry->AddGroup(std::move(group));
    }
    return true;
}

// Only the die count, the fourth header word, is read here, to make one group per die with the
// .out path as its prefix. The geometry itself is read later by Get_OUT_DieGeometry. A read error
// gives zero dies, so an empty geometry is still added and true returned.
bool JdForgeReader::Add_OUT_DieGeometry(const WqString& outPath, const WqString& projectName,
                                        const WqString& simulationName, const WqStringArray* dieNames, WqError* error)
{
    const WqString path = FindCompanionFile(outPath);
    std::FILE* file = OpenBlockFile(path);
    if (!file)
    {
        LogError(gzn::String("*.die file exists, but not readable."), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_FILE_ACCESS);
        return false;
    }
    ReadInt4(file);
    ReadInt4(file);
    ReadInt4(file);
    int dies = ReadInt4(file);
    if (m_bReadError)
        dies = 0;
    // The header holds two words per die (its last triangle and its first node) besides seven
    // fixed words: a count the file cannot hold is refused before it makes groups.
    const int64_t length = WqGetFileLength(file);
    // The file is handed to AddOpenFile before the size check, so both outcomes have already
    // released it.
    AddOpenFile(file);
    if (dies > 0 && 4 * (7 + 2 * static_cast<int64_t>(dies)) > length)
    {
        LogError(gzn::String("Error in .out file: Number of dies does not fit the file size"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_INVALID);
        return false;
    }

    auto geometry = std::make_unique<YxForgeGeometry>();
    for (int i = 0; i < dies; ++i)
    {
        auto group = std::make_unique<YxForgeGeometryGroup>(this);
        group->m_iFileType = FT_OUT;
        group->m_asPrefixes.Add(path);
        const bool named = dieNames && i < dieNames->GetCount();
        group->m_sName = Join(projectName, L"::", simulationName, L"::",
                              named ? dieNames->GetAt(i) : NumberedName(path, i + 1));
        geometry->AddGroup(std::move(group));
    }
    m_aGeometries.push_back(std::move(geometry));
    return true;
}

bool JdForgeReader::FindDieFiles()
{
    WqStringArray files;
    for (const WqString& name : FindFiles(m_sDirectory + WqString(L"*.die")))
        files.Add(m_sDirectory + name);
    if (files.GetCount() < 1)
        return false;
    // A single die file needs no ordering; two or more are ordered by SortDieFilesByDataFile.
    if (files.GetCount() > 1)
        files = SortDieFilesByDataFile(files);
    for (int i = 0; i < files.GetCount(); ++i)
        AddGeometry(FT_DIE, files.GetAt(i), WqString(L""));
    return true;
}

WqStringArray JdForgeReader::SortDieFilesByDataFile(const WqStringArray& files)
{
    // The search ignores case, so "*.don" also finds the upper-case spelling.
    const std::vector<WqString> dataFiles = FindFiles(m_sDirectory + WqString(L"*.don"));
    if (dataFiles.empty())
    {
        WqStringArray sorted(files);
        sorted.Sort();
        return sorted;
    }
    std::FILE* stream = ReaderUtils::openFile(m_sDirectory + dataFiles.front(), WqString(L"rb"));
    if (!stream)
        return files;  // the dies keep the search order rather than being lost

    // Each line of the data file takes the first die file, not yet taken, whose path it holds.
    WqStringArray remaining(files);
    std::vector<bool> taken(static_cast<std::size_t>(files.GetCount()), false);
    WqStringArray result;
    ForgeTextFile file(stream, ForgeTextFile::EIGHT_BIT);
    WqString line;
    while (file.ReadLine(line))
    {
        for (int i = 0; i < remaining.GetCount(); ++i)
        {
            if (!taken[static_cast<std::size_t>(i)] && line.Find(remaining.GetAt(i)) >= 0)
            {
                result.Add(remaining.GetAt(i));
                taken[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
    }
    AddOpenFile(stream);
    for (int i = 0; i < remaining.GetCount(); ++i)
        if (!taken[static_cast<std::size_t>(i)])
            result.Add(remaining.GetAt(i));
    return result;
}

// Only the first .out file found is used, with no project, simulation or die names, and no error
// object, so failures are not reported to a caller.
bool JdForgeReader::FindOutDieFile()
{
    const std::vector<WqString> names = FindFiles(m_sDirectory + WqString(L"*.out"));
    if (names.empty())
        return false;
    return Add_OUT_DieGeometry(m_sDirectory + names.front(), WqString(L""), WqString(L""), nullptr, nullptr);
}

bool JdForgeReader::RemoveGeometries(int kind, WqStringArray* names)
{
    bool removed = false;
    // The list is walked backwards so an erase shifts only entries already visited. Names are
    // gathered from the last matching geometry first: with matches A then B, B's group names come
    // before A's.
    for (std::size_t i = m_aGeometries.size(); i-- > 0;)
    {
        if (m_aGeometries[i]->GetFileType() != kind)
            continue;
        if (names)
            for (const auto& group : m_aGeometries[i]->m_aGroups)
                names->Add(group->m_sName);
        m_aGeometries.erase(m_aGeometries.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    return removed;
}
