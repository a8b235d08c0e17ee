// Opening an analysis: the file test, the reader description, and Init, which works out the
// objects, dies and increments of the analysis from the one file the user named.
#include "MorImportCae/Readers/JdForge/ForgeTextFile.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

// The largest first record a block file may start with.
constexpr uint32_t MAX_FIRST_RECORD = 512;

// ClampStateIds looks for this file through FindCompanionFile, in the folder of the increment
// files.
const wchar_t* const CONFIGURATION_FILE = L"viewer_reader_configuration.txt";

// A decimal integer after optional white space at the start of the text; false when the text
// does not begin with one. Values beyond the int range are clamped.
bool LeadingInt(const WqString& text, int& value)
{
    const wchar_t* p = text.GetPtr();
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9')
        return false;
    long long v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
        if (v <= static_cast<long long>(INT_MAX) + 1)
            v = v * 10 + (*p - L'0');
    if (negative)
        v = -v;
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
    return true;
}

// A line of a data file that only data files hold.
bool IsDataFileLine(WqString line)
{
    // Text after '!' is dropped. A marker counts anywhere in the upper-cased line, so ".fichier =
    // a" matches.
    line.TruncateAtChar(L'!');
    line.Trim();
    line.MakeUpper();
    static const wchar_t* const markers[] = {L".FICHIER", L".INCREMENT", L".FILE", L".OBJETS"};
    for (const wchar_t* marker : markers)
        if (line.Find(WqString(marker)) >= 0)
            return true;
    return false;
}

} // namespace

// Always returns false, so callers can write return Fail(...). The code goes to error through
// WqError::Set.
bool JdForgeReader::Fail(const gzn::String& message, int code, WqError* error, const gzn::CodeLocation& location) const
{
    LogError(message, location);
    WqError::Set(error, code);
    return false;
}

// Hands the file to AddOpenFile before it reports.
bool JdForgeReader::Fail(std::FILE* file, const gzn::String& message, int code, WqError* error,
                         const gzn::CodeLocation& location)
{
    AddOpenFile(file);
    return Fail(message, code, error, location);
}

bool JdForgeReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.name = WqString(L"Transvalor File Reader");
    info.tag = WqString(L"forge");
    info.description = WqString(L"Transvalor File");
    info.fileFilter = WqString(L"*.fg3;*.fg2;*.fr3;*.may;*.in3;*.th3;*.don");
    info.value1 = 1;
    info.value2 = 1;
    return true;
}

// Only the first path is tested. A name containing .don or .DON is accepted when one of its lines
// is a data file line. Any other file must start as a block file: a four-byte length from 1 to
// 512, a record of that length starting with '.', and the same length repeated after it.
bool JdForgeReader::CanOpen(const WqStringArray& files)
{
    if (files.GetCount() < 1)
        return false;
    const WqString& path = files.GetAt(0);
    // The file test is asked about every file the other readers refused: it never throws and
    // keeps no file open.
    try
    {
        const WqString name = WqGetFileName(path, true);
        if (name.IsNull())
            return false;
        // The search starts at index 1, so a name that begins with ".don" is refused. A match
        // anywhere after that counts, for example "a.don.bak".
        if (name.Find(WqString(L".don"), 1) >= 1 || name.Find(WqString(L".DON"), 1) >= 1)
        {
            std::FILE* stream = ReaderUtils::openFile(path, WqString(L"rb"));
            if (!stream)
                return false;
            ForgeTextFile file(stream, ForgeTextFile::BY_BYTE_ORDER_MARK);
            bool accepted = false;
            WqString line;
            while (!accepted && file.ReadLine(line))
                accepted = IsDataFileLine(line);
            std::fclose(stream);
            return accepted;
        }

        std::FILE* file = OpenBlockFile(path);
        if (!file)
            return false;
        bool accepted = false;
        // The cast to unsigned makes a negative length huge, so the 512 bound refuses it and the
        // record buffer cannot overrun.
        const uint32_t length = static_cast<uint32_t>(ReadInt4(file));
        if (!m_bReadError && length >= 1 && length <= MAX_FIRST_RECORD)
        {
            char record[MAX_FIRST_RECORD];
            const bool whole = std::fread(record, 1, length, file) == length;
            accepted = whole && record[0] == '.' && ReadInt4(file) == static_cast<int32_t>(length) && !m_bReadError;
        }
        // The file is closed directly, not handed to AddOpenFile, so the test leaves no file open.
        std::fclose(file);
        return accepted;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Catches only bad_alloc. Any other exception passes through to the caller.
bool JdForgeReader::Guarded(const char* operation, WqError* error, const std::function<bool()>& run) const
{
    try
    {
        return run();
    }
    catch (const std::bad_alloc&)
    {
        return Fail(gzn::String("Out of memory while %1").arg(operation), WQ_ERR_READ, error, GZN_CODE_LOCATION);
    }
}

bool JdForgeReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    return Guarded("opening the analysis", error, [&] { return OpenAnalysis(files, error); });
}

bool JdForgeReader::OpenAnalysis(const WqStringArray& files, WqError* error)
{
    // Close comes first, so a second Init starts from empty objects and increments.
    Close();
    if (files.GetCount() < 1 || files.GetAt(0).IsBlank())
        return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
    const WqString input = files.GetAt(0);
    m_sDirectory = WqGetDirectory(input, true);
    if (m_sDirectory.IsNull() || m_sDirectory.IsEmpty())
        m_sDirectory = WqString(L"./");
    m_iFileType = GetFileType(input);
    const WqString lanceDat = m_sDirectory + WqString(L"LANCE.DAT");

    // A source of the run's domains that fails takes back the objects it added, so that the
    // next source does not add them a second time.
    const auto attempt = [this](const auto& source) {
        const std::size_t before = m_aGeometries.size();
        if (source())
            return true;
        m_aGeometries.resize(std::min(before, m_aGeometries.size()));
        return false;
    };

    // A .don file is tried in order against its own parallel info, then LANCE.DAT, then a search
    // of the data files. It is opened as a plain data file only when none of these finds domains.
    if (m_iFileType == FT_DON)
    {
        const bool parallel = attempt([&] { return ReadParallelInfoFromDataFile(input, error); }) ||
                              attempt([&] { return ReadParallelInfoFrom_LANCE_DAT(lanceDat, error); });
        if (!parallel)
        {
            bool found = false;
            if (!attempt([&] { return FindParallelInfoFromDataFiles(input, found, error); }))
                return Fail(gzn::String("Error reading parallel files"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
            if (!found && !OpenDataFile(input, nullptr, error))
                return Fail(gzn::String("Error opening datafile."), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
        }
    }
    else if (JdForgeIsAnalysisType(m_iFileType))
    {
        // Without LANCE.DAT domains, the analysis becomes one object named by the file's prefix.
        if (!attempt([&] { return ReadParallelInfoFrom_LANCE_DAT(lanceDat, error); }))
            AddGeometry(m_iFileType, GetFilePrefix(input), WqString(L""));
    }
    else if (m_iFileType == FT_MAY)
    {
        AddGeometry(FT_MAY, input, WqString(L""));
        FindOutDieFile();
    }
    else
        AddGeometry(m_iFileType, GetFilePrefix(input), WqString(L""));

    // Checked after the branches, so an unknown type has already added its object before failing
    // here.
    if (m_iFileType == FT_UNKNOWN)
        return Fail(gzn::String("Unknown Transvalor file format"), WQ_ERR_FILE_TYPE, error, GZN_CODE_LOCATION);

    if (JdForgeIsAnalysisType(m_iFileType))
    {
        if (!FindAnalysisFiles(error))
            return false;
        // Die files are searched only when no die groups exist yet. The .out file is the fallback
        // when FindDieFiles finds nothing.
        if (CountDieGroups() == 0 && !FindDieFiles())
            FindOutDieFile();
        if (!CheckElementType(error))
            return Fail(gzn::String("Wrong element types found in file. Only support for Tetrahedrons/trinagles or "
                                    "Hexahedrons/Quads"),
                        WQ_ERR_NOT_FOUND, error, GZN_CODE_LOCATION);
    }
    return true;
}

bool JdForgeReader::FindAnalysisFiles(WqError* error)
{
    m_bZeroPaddedIncrements = false;
    const WqString pattern = GetAnalysisPrefix() + WqString(L"*") + GetFileExtension(m_iFileType);
    // Each found name gives an increment number, and any number text longer than one character
    // with a leading zero marks zero padding. For example "0010" gives 10 and sets the flag.
    const auto collect = [this](const WqString& search) {
        for (const WqString& name : FindFiles(search))
        {
            const WqString text = GetIncrementText(name);
            m_aiIncrements.Add(text.ToInt(0));
            if (text.GetLengthConst() > 1 && text.GetPtr()[0] == L'0')
                m_bZeroPaddedIncrements = true;
        }
    };
    collect(pattern);
    // .lnk files are searched only when the plain pattern matched no file.
    if (m_aiIncrements.GetCount() < 1)
        collect(pattern + WqString(L".lnk"));
    ClampStateIds(WqGetDirectory(pattern, true), m_aiIncrements);
    if (m_aiIncrements.GetCount() > 0)
    {
        // Sorts ascending, and repeated numbers are kept.
        std::stable_sort(m_aiIncrements.GetData(), m_aiIncrements.GetData() + m_aiIncrements.GetCount());
        Find_DR3_Die(nullptr);
        return true;
    }
    return Fail(gzn::String("No analysis files found. \nSearching for:\n%1").arg(pattern.ToGznString()),
                WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
}

// Every matching line filters the list that the lines before it left, so several ranges intersect.
// For example "increment_range=10-30" keeps 10 and 20 of 5, 10, 20, 40. Without the file the list
// is unchanged.
void JdForgeReader::ClampStateIds(const WqString& folder, WqIntArray& increments)
{
    const WqString path = FindCompanionFile(folder + WqString(CONFIGURATION_FILE));
    const bool debug = m_pLogger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_pLogger->debug(gzn::String("JdForgeReader::ClampStateIds(): Viewer config file: '%1'").arg(path.ToGznString()),
                         GZN_CODE_LOCATION);
    if (!WqFileAccess(path, 3))
    {
        if (debug)
            m_pLogger->debug(gzn::String("JdForgeReader::ClampStateIds(): Viewer config file not found"),
                             GZN_CODE_LOCATION);
        return;
    }
    std::FILE* stream = ReaderUtils::openFile(path, WqString(L"rb"));
    if (!stream)
    {
        LogError(gzn::String("Failed to open viewer reader configuration file"), GZN_CODE_LOCATION);
        return;
    }
    ForgeTextFile file(stream, ForgeTextFile::EIGHT_BIT);
    WqString line;
    while (file.ReadLine(line))
    {
        // "increment_range=min-max", without case; blanks around the '=' make another key.
        const int equals = line.Find(L'=');
        if (equals < 0 || line.Left(equals).GetLower() != WqString(L"increment_range"))
            continue;
        const WqString value = line.Mid(equals + 1).GetLower();
        const int dash = value.Find(L'-');
        int low = INT_MAX;
        int high = INT_MAX;
        // A range needs both bounds, so "increment_range=10" is ignored. "-5-10" is ignored too,
        // because the first dash leaves an empty low text.
        const bool hasLow = LeadingInt(dash < 0 ? value : value.Left(dash), low);
        const bool hasHigh = dash >= 0 && LeadingInt(value.Mid(dash + 1), high);
        if (debug)
            m_pLogger->debug(gzn::String("JdForgeReader::ClampStateIds(): Data: '%1', min: %2, max: %3")
                                 .arg(value.ToGznString())
                                 .arg(hasLow ? low : INT_MAX)
                                 .arg(hasHigh ? high : INT_MAX),
                             GZN_CODE_LOCATION);
        if (!hasLow || !hasHigh)
            continue;
        WqIntArray kept;
        for (int i = 0; i < increments.GetCount(); ++i)
            if (increments.GetAt(i) >= low && increments.GetAt(i) <= high)
                kept.Add(increments.GetAt(i));
        increments = kept;
    }
    std::fclose(stream);
}

int JdForgeReader::GetNumStates() const
{
    // Matches BuildStateInfos, which gives a .may file a single state.
    return m_iFileType == FT_MAY ? 1 : m_aiIncrements.GetCount();
}
