// The data file (".don") of an analysis: four dialects name the result-file prefixes of the
// domains, their names, the dies, the project and simulation and the processes of a parallel
// run. Lines are cut at '!' (a comment) and trimmed; keys are compared without case, values
// keep theirs.
#include "MorImportCae/Readers/JdForge/ForgeTextFile.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "MorImportCae/Readers/ReaderUtils.h"

#include <functional>

namespace {

// The highest object or die number a data file may use.
constexpr int MAX_OBJECT_NUMBER = 100000;

// One KEY = VALUE line: the key (trimmed, upper-cased unless asked otherwise), the rest after
// the first '=' (trimmed) and its first word.
struct KeyLine
{
    WqString key;
    WqString rest;
    WqString token;
};

// The text up to the first blank or tab (the text is trimmed).
WqString FirstWord(const WqString& text)
{
    const wchar_t* p = text.GetPtr();
    int n = 0;
    while (p[n] && p[n] != L' ' && p[n] != L'\t')
        ++n;
    return text.Left(n);
}

bool SplitKeyLine(const WqString& line, KeyLine& out, bool upperKey = true)
{
    const int equals = line.Find(L'=');
    if (equals < 0)
        return false;
    out.key = line.Left(equals);
    out.key.Trim();
    if (upperKey)
        out.key.MakeUpper();
    out.rest = line.Mid(equals + 1);
    out.rest.Trim();
    out.token = FirstWord(out.rest);
    return true;
}

// A file named by the data file, in the run's folder. Names written on Windows separate their
// folders with backslashes; paths here use '/'.
WqString InFolder(const WqString& folder, const WqString& name)
{
    WqString path(name);
    path.ReplaceChar(L'\\', L'/');
    return folder + path;
}

bool IsOneOf(const WqString& text, const wchar_t* a, const wchar_t* b)
{
    return text == WqString(a) || text == WqString(b);
}

// The message for a number of the data file outside the range its key allows.
gzn::String ValueError(const char* key, const WqString& line)
{
    return gzn::String("Error parsing \"%1\" info. \nLine: %2").arg(gzn::String(key)).arg(line.ToGznString());
}

// The number right after a word's first five letters ("OBJET3", "OUTIL12"); 0 when none.
int NumberAfterWord(const WqString& item)
{
    return item.Mid(5).ToInt(0);
}

} // namespace

bool JdForgeReader::ReadDataLine(ForgeTextFile* file, WqString& line)
{
    if (!file || !file->ReadLine(line))
        return false;
    line.TruncateAtChar(L'!');
    line.Trim();
    return true;
}

bool JdForgeReader::ReadDataFile(const WqString& path, YxForgeDataFileData& data, WqError* error)
{
    std::FILE* stream = ReaderUtils::openFile(path, WqString(L"rb"));
    if (!stream)
    {
        LogError(gzn::String("Error opening data file: %1").arg(path.ToGznString()), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_OPEN);
        return false;
    }
    ForgeTextFile file(stream, ForgeTextFile::BY_BYTE_ORDER_MARK);
    const auto readFileError = [&]() {
        LogError(gzn::String("Error reading file"), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_READ);
        return false;
    };
    // Reads the next line, cut, trimmed and upper-cased.
    const auto upperLine = [&](WqString& line) {
        if (!ReadDataLine(&file, line))
            return false;
        line.MakeUpper();
        return true;
    };

    // Reads the key lines of a block up to a line that, upper-cased, is one of its two end
    // lines; the end of the file first is an error. onKey sees each line that holds a '='.
    const auto readBlock = [&](const wchar_t* end, const wchar_t* otherEnd, bool upperKeys,
                               const std::function<void(const KeyLine&)>& onKey) {
        WqString line;
        for (;;)
        {
            if (!ReadDataLine(&file, line))
                return readFileError();
            if (IsOneOf(line.GetUpper(), end, otherEnd))
                return true;
            KeyLine kl;
            if (SplitKeyLine(line, kl, upperKeys))
                onKey(kl);
        }
    };

    const auto parse = [&]() -> bool {
        // First pass: which blocks the file has. NBSD counts only in upper case.
        bool objectBlock = false;
        int subDomains = 0;
        WqString subDomainLine;  // the NBSD line that set the count
        WqString line;
        while (upperLine(line))
        {
            if (line == WqString(L".INCREMENT"))
            {
                subDomains = 0;
                if (!readBlock(L".FIN INCREMENT", L".FININCREMENT", false, [&](const KeyLine& kl) {
                        if (kl.key == WqString(L"NBSD"))
                        {
                            subDomains = kl.token.ToInt(0);
                            subDomainLine = kl.key + WqString(L" = ") + kl.rest;
                        }
                    }))
                    return false;
            }
            else if (line == WqString(L".OBJETS"))
                objectBlock = true;
        }
        if (!file.Rewind())
            return readFileError();
        // The count sizes the sub-domain search unless the object block is read instead.
        if (!objectBlock && (subDomains < 0 || subDomains > MAX_OBJECT_NUMBER))
        {
            LogError(ValueError("NBSD", subDomainLine), GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_INVALID);
            return false;
        }

        if (objectBlock)
        {
            if (ReadObjectBlockDataFile(file, data, error))
                return true;
            LogError(gzn::String("Error reading .don file with .OBJETS block"), GZN_CODE_LOCATION);
            return false;
        }
        if (subDomains >= 1)
        {
            if (ReadIncrementDataFile(file, data, subDomains, error))
                return true;
            LogError(gzn::String("Error reading .don file with .INCREMENT block"), GZN_CODE_LOCATION);
            return false;
        }

        // A file block, in French or in English keywords.
        for (;;)
        {
            if (!upperLine(line))
            {
                LogError(gzn::String("Not forge and not tform"), GZN_CODE_LOCATION);
                WqError::Set(error, WQ_ERR_INVALID);
                return false;
            }
            if (line == WqString(L".FICHIER") || line == WqString(L".FILE"))
                break;
        }
        if (line == WqString(L".FICHIER"))
            return readBlock(L".FIN FICHIER", L".FINFICHIER", true, [&](const KeyLine& kl) {
                if (kl.key == WqString(L"NOMGEN"))
                    data.asResultPrefixes.SetAt(0, InFolder(m_sDirectory, kl.token));
                else if (kl.key == WqString(L"FOUT"))
                    data.sOutDieFile = InFolder(m_sDirectory, kl.token);
                else if (kl.key.Find(WqString(L"FMAY")) >= 0)
                    data.asObjectNames.SetAt(0, kl.rest);
            });
        if (!readBlock(L".END FILE", L".ENDFILE", true, [&](const KeyLine& kl) {
                if (kl.key == WqString(L"REFER"))
                    data.asResultPrefixes.SetAt(0, InFolder(m_sDirectory, kl.token));
            }))
            return false;
        // The dies follow in an optional tools block.
        for (;;)
        {
            if (!upperLine(line))
                return true;
            if (line == WqString(L".TOOLS"))
                break;
        }
        return readBlock(L".END TOOLS", L".ENDTOOLS", true, [&](const KeyLine& kl) {
            if (kl.key.Find(WqString(L"FILE")) >= 0)
                data.asToolFiles.Add(InFolder(m_sDirectory, kl.token));
        });
    };

    const bool ok = parse();
    AddOpenFile(stream);
    return ok;
}

bool JdForgeReader::ReadIncrementDataFile(ForgeTextFile& file, YxForgeDataFileData& data, int subDomains,
                                          WqError* error)
{
    const auto fail = [&](const char* message) {
        LogError(gzn::String(message), GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_READ);
        return false;
    };
    // Each sub-domain's section is searched from where the previous one ended, and every one
    // takes at least one line: the count cannot outrun the file.
    for (int d = 1; d <= subDomains; ++d)
    {
        data.asObjectNames.SetAt(d - 1, WqString::Format("Domain %d", d));
        const WqString marker = WqString::Format("..SOUS-DOMAINE%d", d);
        WqString line;
        do
        {
            if (!ReadDataLine(&file, line))
                return fail("Error reading Increment Data File");
        } while (line.Find(marker) < 0);
        while (line != WqString(L".FICHIER"))
        {
            if (!ReadDataLine(&file, line))
                return fail("Error reading file");
        }
        for (;;)
        {
            if (!ReadDataLine(&file, line))
                return fail("Error reading file");
            if (line == WqString(L".FIN FICHIER"))
                break;
            KeyLine kl;
            if (!SplitKeyLine(line, kl))
                continue;
            if (kl.key == WqString(L"NOMGEN"))
                data.asResultPrefixes.SetAt(d - 1, InFolder(m_sDirectory, kl.token));
            else if (kl.key.Find(WqString(L"FMAY")) >= 0)
                data.asObjectNames.SetAt(d - 1, kl.rest);
        }
    }
    return true;
}

bool JdForgeReader::ReadObjectBlockDataFile(ForgeTextFile& file, YxForgeDataFileData& data, WqError* error)
{
    const auto fail = [&](const gzn::String& message, int code) {
        LogError(message, GZN_CODE_LOCATION);
        WqError::Set(error, code);
        return false;
    };
    const auto badValue = [&](const char* key, const WqString& text) {
        return fail(ValueError(key, text), WQ_ERR_INVALID);
    };
    WqString line;
    for (;;)
    {
        if (!ReadDataLine(&file, line))
            return fail(gzn::String("Error reading Object Block Data File"), WQ_ERR_READ);
        WqString upper(line);
        upper.MakeUpper();
        if (upper == WqString(L".OBJETS"))
            break;
    }
    if (!ReadDataLine(&file, line))
        return fail(gzn::String("Read error"), WQ_ERR_READ);

    int expectedObjects = 0;
    while (line != WqString(L".FIN OBJETS"))
    {
        KeyLine kl;
        const bool keyed = SplitKeyLine(line, kl);
        if (keyed && kl.key == WqString(L"FOUT"))
            data.sOutDieFile = InFolder(m_sDirectory, kl.rest);
        else if (keyed && kl.key == WqString(L"NBSD"))
        {
            expectedObjects = kl.rest.ToInt(0);
            if (expectedObjects < 0 || expectedObjects > MAX_OBJECT_NUMBER)
                return badValue("NBSD", line);
        }
        else if (keyed && kl.key == WqString(L"NBPROC"))
        {
            // "count, RANK = rank": the processors of the run and this file's place among them,
            // counted from 1.
            const int comma = kl.rest.Find(L',');
            data.iNumProcessors = (comma < 0 ? kl.rest : kl.rest.Left(comma)).ToInt(1);
            const int equals = comma < 0 ? -1 : kl.rest.Find(L'=', comma + 1);
            const int rank = (equals < 0 ? WqString(L"") : kl.rest.Mid(equals + 1)).ToInt(1);
            if (data.iNumProcessors < 1 || data.iNumProcessors > MAX_PROCESSORS || rank < 1 ||
                rank > data.iNumProcessors)
                return badValue("NBPROC", line);
            data.iProcessorIndex = rank - 1;
        }
        else if (keyed && kl.key == WqString(L"PROJECTNAME"))
            data.sProjectName = kl.rest;
        else if (keyed && kl.key == WqString(L"SIMULATIONNAME"))
            data.sSimulationName = kl.rest;
        else
        {
            // "OUTILn, NAME = ..." names die n; "OBJETn, NOMGEN = ..., NAME = ..." describes object n.
            WqString first = line.GetFirstToken(L',');
            first.Trim();
            first.MakeUpper();
            const bool tool = first.BeginsWith(WqString(L"OUTIL"));
            if (tool || first.BeginsWith(WqString(L"OBJET")))
            {
                const int n = NumberAfterWord(first);
                if (n - 1 < 0 || n - 1 >= MAX_OBJECT_NUMBER)
                    return fail(gzn::String(tool ? "Error parsing \"OUTILX, ..\" info. \nLine: %1"
                                                 : "Error parsing \"OBJET, ..\" info. \nLine: %1")
                                    .arg(line.ToGznString()),
                                WQ_ERR_INVALID);
                if (tool)
                {
                    const WqString items = line.GetRemainder();
                    const int equals = items.Find(L'=');
                    if (equals >= 0)
                    {
                        WqString key = items.Left(equals);
                        key.Trim();
                        key.MakeUpper();
                        if (key == WqString(L"NAME"))
                            data.asToolNames.SetAt(n - 1, items.Mid(equals + 1).GetTrimmed());
                    }
                }
                else
                {
                    for (WqString item = line.GetNextToken(L','); !item.IsBlank(); item = line.GetNextToken(L','))
                    {
                        KeyLine kv;
                        if (!SplitKeyLine(item.GetTrimmed(), kv))
                            continue;
                        if (kv.key == WqString(L"NOMGEN"))
                            data.asResultPrefixes.SetAt(n - 1, InFolder(m_sDirectory, kv.rest));
                        else if (kv.key == WqString(L"NAME"))
                            data.asObjectNames.SetAt(n - 1, kv.rest);
                    }
                }
            }
        }
        if (!ReadDataLine(&file, line))
            return fail(gzn::String("Read error"), WQ_ERR_READ);
    }

    // The processes of a parallel run, when the file describes them.
    for (;;)
    {
        WqString upper;
        if (!ReadDataLine(&file, upper))
            break;
        upper.MakeUpper();
        if (upper == WqString(L".PARALLEL"))
        {
            for (;;)
            {
                if (!ReadDataLine(&file, line))
                    return fail(gzn::String("Read error"), WQ_ERR_READ);
                if (line == WqString(L".FIN PARALLEL"))
                    break;
                KeyLine kl;
                if (!SplitKeyLine(line, kl))
                    continue;
                if (kl.key == WqString(L"NPROC"))
                {
                    data.iParallelProcesses = kl.rest.ToInt(-1);
                    if (data.iParallelProcesses != -1 &&
                        (data.iParallelProcesses < 1 || data.iParallelProcesses > MAX_PROCESSORS))
                        return badValue("NPROC", line);
                }
                else if (kl.key == WqString(L"ROOTNAME"))
                    data.sParallelRootName = kl.rest;
            }
            break;
        }
    }

    if (expectedObjects == data.asResultPrefixes.GetCount())
        return true;
    return fail(gzn::String("Error reading data file.\nThe number of domains specified with the NBSD does not match "
                            "the domains specified with the \"OBJETX, xxx\" lines."),
                WQ_ERR_INVALID);
}
