#include "MorImportCae/Readers/Vdm/VdmFileTests.h"

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VdmFileTests {

namespace {

// A file opened for a file test: every read counts against PROBE_BUDGET, and a spent budget
// reads like the end of the file, so no test reads more than that whatever the file holds.
class ProbeFile
{
public:
    ProbeFile(const std::wstring& path, const gzn::CodeLocation* logOnFailure)
        : m_file(ReaderUtils::openFile(WqString(path.c_str()), WqString(L"rb")))
    {
        if (!m_file && logOnFailure)
            gzn::LogManager::instance()
                ->logger("mor.comp.ImportCae")
                ->error(gzn::String("Could not open file %1").arg(gzn::String(path)), *logOnFailure);
    }
    ~ProbeFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    ProbeFile(const ProbeFile&) = delete;
    ProbeFile& operator=(const ProbeFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }

    // One C line read: at most max bytes, up to and with a line feed; false when nothing was read.
    bool readPiece(std::string& piece, std::size_t max)
    {
        piece.clear();
        while (piece.size() < max)
        {
            const int c = next();
            if (c < 0)
                break;
            piece.push_back(static_cast<char>(c));
            if (c == '\n')
                break;
        }
        return !piece.empty();
    }

    // One line of text: the first `keep` bytes are kept and the rest of the line is read and
    // dropped; a CR before the line feed is dropped, the line feed kept. False when nothing was
    // read.
    bool readLine(std::string& line, std::size_t keep)
    {
        line.clear();
        bool any = false;
        for (;;)
        {
            int c = next();
            if (c < 0)
                break;
            any = true;
            if (c == '\r')
            {
                const int after = next();
                if (after == '\n')
                    c = '\n';
                else if (after >= 0)
                    m_pending = after;
            }
            if (line.size() < keep)
                line.push_back(static_cast<char>(c));
            if (c == '\n')
                break;
        }
        return any;
    }

    bool seek(long offset)
    {
        m_pending = -1;
        return m_file && std::fseek(m_file, offset, SEEK_SET) == 0;
    }

    // Exactly n bytes from the offset; false when fewer can be read.
    bool readAt(long offset, void* buffer, std::size_t n) { return seek(offset) && readSome(buffer, n) == n; }

    // Up to n bytes from where the file stands.
    std::size_t readSome(void* buffer, std::size_t n)
    {
        if (!m_file || m_budget <= 0)
            return 0;
        if (static_cast<long long>(n) > m_budget)
            n = static_cast<std::size_t>(m_budget);
        const std::size_t got = std::fread(buffer, 1, n, m_file);
        m_budget -= static_cast<long long>(got);
        return got;
    }

private:
    int next()
    {
        if (m_pending >= 0)
        {
            const int c = m_pending;
            m_pending = -1;
            return c;
        }
        if (!m_file || m_budget <= 0)
            return -1;
        const int c = std::getc(m_file);
        if (c == EOF)
            return -1;
        --m_budget;
        return c;
    }

    std::FILE* m_file;
    long long m_budget = PROBE_BUDGET;
    int m_pending = -1;
};

// True when one of `reads` C line reads of at most max bytes passes the test; a read that
// fails counts as one of them.
template <class Test>
bool anyPiece(ProbeFile& file, int reads, std::size_t max, Test test)
{
    if (!file.isOpen())
        return false;
    std::string piece;
    for (int i = 0; i < reads; ++i)
        if (file.readPiece(piece, max) && test(piece))
            return true;
    return false;
}

bool contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

bool beginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Bytes widen to the code unit of the same value; a zero byte ends the text, as in a C string.
WqString wide(const std::string& bytes)
{
    std::wstring units;
    for (char c : bytes)
    {
        if (c == '\0')
            break;
        units.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return WqString(units.c_str());
}

bool isBlankLine(const std::string& line)
{
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// The items of a line, separated by spaces, tabs and line ends.
int itemCount(const std::string& line)
{
    return wide(line).GetNumTokens();
}

std::wstring lowerExtension(const std::wstring& path)
{
    WqString extension = WqGetFileExtension(WqString(path.c_str()));
    extension.MakeLower();
    return std::wstring(extension.GetPtr() ? extension.GetPtr() : L"");
}

int32_t word32(const unsigned char* p, bool bigEndian)
{
    const uint32_t u = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                                 : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    return static_cast<int32_t>(u);
}

bool wordsMatch(const unsigned char* header, const int* offsets, const int32_t* expected, int n, bool bigEndian)
{
    for (int i = 0; i < n; ++i)
        if (word32(header + offsets[i], bigEndian) != expected[i])
            return false;
    return true;
}

// The text before the first separator, and the text after it; false without separator.
bool splitAt(const WqString& text, wchar_t separator, WqString& head, WqString& rest)
{
    const int at = text.Find(separator);
    if (at < 0)
        return false;
    head = text.Left(at);
    rest = text.Mid(at + 1);
    return true;
}

} // namespace

bool nastranOp2(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    unsigned char header[76];
    if (!file.isOpen() || file.readSome(header, sizeof header) != sizeof header)
        return false;
    if (std::memcmp(header + 48, "NASTRAN FORT TAPE ID CODE - ", 28) == 0)
        return true;
    static const int firstOffsets[] = {0, 4, 8, 12};
    static const int32_t firstWords[] = {4, 2, 4, 8};
    static const int secondOffsets[] = {32, 36, 40, 44, 48, 52};
    static const int32_t secondWords[] = {-1, 4, 4, 7, 4, 28};
    for (const bool bigEndian : {true, false})
        if (wordsMatch(header, firstOffsets, firstWords, 4, bigEndian))
            return wordsMatch(header, secondOffsets, secondWords, 6, bigEndian);
    return false;
}

bool abaqusFil(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    char bytes[32];
    if (!file.isOpen() || !file.readAt(20, bytes, sizeof bytes))
        return false;
    WqString header = wide(std::string(bytes, sizeof bytes));
    header.Trim();
    WqString version = header.GetFirstToken();
    WqString date = header.GetNextToken();
    WqString time = header.GetNextToken();
    version.Trim();
    date.Trim();
    time.Trim();

    // A.B-C, each part a number.
    WqString major, rest, minor, build;
    if (!splitAt(version, L'.', major, rest) || !splitAt(rest, L'-', minor, build))
        return false;
    if (!major.IsNumber() || !minor.IsNumber() || !build.IsNumber())
        return false;

    // D-M-Y: a day of 1 to 31 (not an integer: refused), a month of three characters, a
    // numeric year.
    WqString day, monthYear, month, year;
    if (!splitAt(date, L'-', day, monthYear) || !splitAt(monthYear, L'-', month, year))
        return false;
    if (day.ToInt(0) < 1 || day.ToInt(0) > 31)
        return false;
    if (month.GetLength() != 3 || !year.IsNumber())
        return false;

    // h:m:s; an item that is not an integer counts as 0.
    WqString hours = time, minutes, seconds;
    WqString tail;
    if (splitAt(time, L':', hours, tail) && !splitAt(tail, L':', minutes, seconds))
        minutes = tail;
    const int h = hours.ToInt(0), m = minutes.ToInt(0), s = seconds.ToInt(0);
    return h >= 0 && h <= 24 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

bool cgns(const std::wstring& path)
{
    if (lowerExtension(path) == L".cgns")
        return true;
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    return anyPiece(file, 40, 1022, [](const std::string& piece) { return contains(piece, "ADF Database Version "); });
}

bool ansysRst(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    if (!file.isOpen())
        return false;
    char start[100];
    if (file.readSome(start, sizeof start) == sizeof start &&
        contains(std::string(start, sizeof start), "=   b   e   g   ="))
        return false;

    // An XML file: its declaration within the first 50 pieces of 10 bytes.
    if (!file.seek(0))
        return false;
    for (int i = 0; i < 50; ++i)
    {
        char piece[10];
        if (file.readSome(piece, sizeof piece) != sizeof piece)
            break;
        if (contains(std::string(piece, sizeof piece), "<?xml "))
            return false;
    }

    unsigned char texts[44 + 160];
    if (!file.readAt(52, texts, 44) || !file.readAt(168, texts + 44, 160))
        return false;
    for (const unsigned char c : texts)
        if (c < 0x20 || c > 0x7F)
            return false;
    // The texts stand in binary records: a text file whose first lines are long (a one-line XML
    // or data file of another format) is not a result file.
    bool cannotOpen = false;
    return ReaderUtils::isBinaryFile(WqString(path.c_str()), &cannotOpen);
}

bool femap(const std::wstring& path)
{
    ProbeFile file(path, nullptr);
    std::string line;
    bool found = false;
    while (file.readLine(line, std::string::npos))
    {
        if (!isBlankLine(line))
        {
            found = true;
            break;
        }
    }
    if (!found || !beginsWith(line, "   -1"))
        return false;
    if (!file.readLine(line, std::string::npos) || itemCount(line) != 1)
        return false;
    WqString item = wide(line);
    const int block = item.GetFirstToken().ToInt(0);
    return block >= 1 && block <= 99999999;
}

bool ideas(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    std::string line;
    if (!file.readPiece(line, 253) || !beginsWith(line, "    -1"))
        return false;
    return file.readPiece(line, 5) && itemCount(line) == 1;
}

bool nastranDat(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    static const char* const markers[] = {"$$ NASTRAN INPUT DECK", "MSC/NASTRAN", "BEGIN BULK",
                                          "PARAM, POST,",          "PARAM,POST,", "MSC.NASTRAN"};
    return anyPiece(file, 1000, 1022, [](const std::string& piece) {
        const std::string line = upper(piece);
        for (const char* marker : markers)
            if (contains(line, marker))
                return true;
        return false;
    });
}

bool fluent(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    std::string line;
    for (int i = 0; i < 40 && file.readLine(line, 20); ++i)
        if (beginsWith(line, "(0 \"fluent"))
            return true;
    return false;
}

bool abaqusInp(const std::wstring& path)
{
    ProbeFile file(path, nullptr);
    std::string line;
    for (int i = 0; i < 40 && file.readLine(line, 256); ++i)
    {
        if (contains(line, "*Qel-"))
            return false;
        std::string squeezed;
        for (char c : line)
            if (c != ' ' && c != '\t')
                squeezed.push_back(c);
        squeezed = lower(squeezed);
        if (contains(squeezed, "*keyword"))
            return false;
        if (beginsWith(squeezed, "*heading") || beginsWith(squeezed, "*node"))
            return true;
    }
    return false;
}

bool ansysCdb(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    return anyPiece(file, 40, 1022, [](const std::string& piece) {
        return beginsWith(piece, "/COM,ANSYS RELEASE") || beginsWith(piece, "!! ANSYS Input Deck");
    });
}

bool abaqusOdb(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    char head[12];
    if (!file.isOpen() || file.readSome(head, sizeof head) != sizeof head)
        return false;
    return std::memcmp(head, "HKSRD0\0\0\0\0\0", 11) == 0;
}

bool lsDynaK(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    std::string piece;
    bool inComment = false;  // the rest of a comment line longer than one read
    while (file.readPiece(piece, 255))
    {
        const bool continuesComment = inComment;
        inComment = (continuesComment || piece[0] == '$') && piece.back() != '\n';
        if (continuesComment || piece[0] == '$')
            continue;
        // A line of at most one character, its line end included ("\r\n" is a line end too).
        if (piece.size() <= 1 || piece == "\r\n")
            continue;
        return beginsWith(piece, "*KEYWORD");
    }
    return false;
}

int lsDynaD3plotClassify(const std::wstring& path, int* wordSize, bool* swapped)
{
    ProbeFile file(path, nullptr);
    unsigned char word[8];
    if (!file.isOpen() || !file.readAt(60, word, 4))
        return 4;
    const auto set = [&](int size, bool swap, int kind) {
        if (wordSize)
            *wordSize = size;
        if (swapped)
            *swapped = swap;
        return kind;
    };
    for (const bool swap : {false, true})
    {
        unsigned char w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = swap ? word[3 - i] : word[i];
        uint32_t asInt;
        float asFloat;
        std::memcpy(&asInt, w, 4);
        std::memcpy(&asFloat, w, 4);
        if (asInt >= 2 && asInt <= 5)
            return set(4, swap, 0);
        if (ReaderUtils::isFiniteInRangeF(asFloat, 2.0f, 5.0f))
            return set(4, swap, 1);
    }
    if (!file.readAt(120, word, 8))
        return 4;
    for (const bool swap : {false, true})
    {
        unsigned char w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = swap ? word[7 - i] : word[i];
        // In the file's order the first four bytes are the integer; reversed, all eight.
        uint64_t asInt;
        if (swap)
        {
            std::memcpy(&asInt, w, 8);
        }
        else
        {
            uint32_t low;
            std::memcpy(&low, w, 4);
            asInt = low;
        }
        double asDouble;
        std::memcpy(&asDouble, w, 8);
        if (asInt >= 2 && asInt <= 5)
            return set(8, swap, 2);
        if (ReaderUtils::isFiniteInRange(asDouble, 2.0, 5.0))
            return set(8, swap, 3);
    }
    return 4;
}

bool lsDynaD3plot(const std::wstring& path)
{
    return lsDynaD3plotClassify(path, nullptr, nullptr) != 4;
}

bool openFoam(const std::wstring& path)
{
    const WqString name(path.c_str());
    return WqFileAccess(name, 3) && ReaderUtils::fileSize(name.GetPtr()) == 0;
}

bool ptc(const std::wstring& path)
{
    const WqString extension = WqGetFileExtension(WqString(path.c_str()));
    return extension == L".neu";
}

bool marc(const std::wstring& path)
{
    const std::wstring extension = lowerExtension(path);
    return extension == L".t16" || extension == L".t19";
}

bool ensight(const std::wstring& path)
{
    return lowerExtension(path) == L".case";
}

bool hyperWorks(const std::wstring& path)
{
    return lowerExtension(path) == L".h3d";
}

bool tecplotPlt(const std::wstring& path)
{
    return lowerExtension(path) == L".plt";
}

} // namespace VdmFileTests
