#include "MorImportCae/Readers/Vdm/VdmFileTests.h"

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "platform/odbapi/odbDatabase.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <zlib.h>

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

    // A gzip-compressed file is read, from here on and from its start, as its first `maxOut`
    // uncompressed bytes. False, the file untouched, when it does not begin with the gzip
    // magic; false too when its start does not inflate. A stream cut short gives what it holds.
    bool inflateStart(std::size_t maxOut)
    {
        unsigned char magic[2];
        if (!readAt(0, magic, sizeof magic) || magic[0] != 0x1f || magic[1] != 0x8b || !seek(0))
        {
            seek(0);
            return false;
        }
        std::string out(maxOut, '\0');
        z_stream stream{};
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
            return false;
        unsigned char in[16384];
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(maxOut);
        bool ok = true;
        while (stream.avail_out > 0)
        {
            if (stream.avail_in == 0)
            {
                const std::size_t got = readSome(in, sizeof in);
                if (got == 0)
                    break;
                stream.next_in = in;
                stream.avail_in = static_cast<uInt>(got);
            }
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && stream.avail_in > 0))
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
            {
                ok = false;
                break;
            }
        }
        out.resize(maxOut - stream.avail_out);
        inflateEnd(&stream);
        if (!ok)
            return false;
        m_memory = std::move(out);
        m_memoryAt = 0;
        m_inMemory = true;
        m_pending = -1;
        return true;
    }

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

    // One line as the LS-DYNA keyword reader takes it: the line feed and the carriage returns
    // right before it (or before the file's end) removed, the first `keep` bytes kept and the
    // rest read and dropped. False when nothing was read.
    bool readDeckLine(std::string& line, std::size_t keep)
    {
        line.clear();
        std::size_t pendingCR = 0;
        bool any = false;
        const auto put = [&](char c) {
            if (line.size() < keep)
                line.push_back(c);
        };
        for (int c; (c = next()) >= 0;)
        {
            any = true;
            if (c == '\n')
                break;
            if (c == '\r')
            {
                ++pendingCR;
                continue;
            }
            for (; pendingCR > 0; --pendingCR)
                put('\r');
            put(static_cast<char>(c));
        }
        return any;
    }

    bool seek(long offset)
    {
        m_pending = -1;
        return m_file && !m_inMemory && std::fseek(m_file, offset, SEEK_SET) == 0;
    }

    // Exactly n bytes from the offset; false when fewer can be read.
    bool readAt(long offset, void* buffer, std::size_t n) { return seek(offset) && readSome(buffer, n) == n; }

    // Up to n bytes from where the file stands.
    std::size_t readSome(void* buffer, std::size_t n)
    {
        if (!m_file || m_inMemory || m_budget <= 0)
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
        if (m_inMemory)
            return m_memoryAt < m_memory.size() ? static_cast<unsigned char>(m_memory[m_memoryAt++]) : -1;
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
    bool m_inMemory = false; // reading the inflated start of a gzip-compressed file
    std::string m_memory;
    std::size_t m_memoryAt = 0;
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

// One data word of an OUTPUT2 file: 4 or 8 bytes in the file's byte order.
int64_t op2Word(const unsigned char* p, int wordSize, bool bigEndian)
{
    uint64_t u = 0;
    for (int i = 0; i < wordSize; ++i)
        u |= uint64_t(p[bigEndian ? i : wordSize - 1 - i]) << (8 * (wordSize - 1 - i));
    return wordSize == 4 ? int64_t(int32_t(uint32_t(u))) : int64_t(u);
}

// The records that open a labelled OUTPUT2 file: the key 3, the date in three words, the key 7
// and the length of the seven-word label, each record framed by 4-byte length words. Files
// written with 8-byte words keep 4-byte length words (the 64-bit sample d173.op2). At most 68
// bytes are looked at.
bool op2LabelledStart(const unsigned char* header, int wordSize, bool bigEndian)
{
    const int w = wordSize;
    std::size_t at = 0;
    const auto record = [&](int64_t key) {
        const bool ok = word32(header + at, bigEndian) == w && op2Word(header + at + 4, w, bigEndian) == key &&
                        word32(header + at + 4 + w, bigEndian) == w;
        at += 8 + static_cast<std::size_t>(w);
        return ok;
    };
    if (!record(3) || word32(header + at, bigEndian) != 3 * w || word32(header + at + 4 + 3 * w, bigEndian) != 3 * w)
        return false;
    at += 8 + 3 * static_cast<std::size_t>(w);
    return record(7) && word32(header + at, bigEndian) == 7 * w;
}

} // namespace

bool nastranXdb(const std::wstring& path)
{
    return vdm_NASxdbioProbe(ReaderUtils::fileNameBytes(WqString(path.c_str())).c_str()) != 0;
}

bool nastranOp2(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    unsigned char header[76];
    if (!file.isOpen())
        return false;
    // The results library reads XDB databases too.
    if (nastranXdb(path))
        return true;
    if (file.readSome(header, sizeof header) != sizeof header)
        return false;
    if (std::memcmp(header + 48, "NASTRAN FORT TAPE ID CODE - ", 28) == 0)
        return true;
    static const int firstOffsets[] = {0, 4, 8, 12};
    static const int32_t firstWords[] = {4, 2, 4, 8};
    static const int secondOffsets[] = {32, 36, 40, 44, 48, 52};
    static const int32_t secondWords[] = {-1, 4, 4, 7, 4, 28};
    for (const bool bigEndian : {true, false})
        if (wordsMatch(header, firstOffsets, firstWords, 4, bigEndian))
        {
            if (wordsMatch(header, secondOffsets, secondWords, 6, bigEndian))
                return true;
            break;
        }
    // A file written with 8-byte words, whose header words the groups above do not match.
    for (const bool bigEndian : {true, false})
        if (op2LabelledStart(header, 8, bigEndian))
            return true;
    return false;
}

namespace {

// The ASCII form of a result file writes its records as "*" followed by fields: "I" with a
// two-character digit count and that many digits, "A" with eight characters, "D" with a
// real. The first record (length, key 1921, release A8, date 2 x A8, time A8) is read from its
// 80-character lines; the texts are joined by blanks (an eight-character release fills its
// field).
bool asciiFilHeader(ProbeFile& file, std::string& header)
{
    std::string text;
    std::string line;
    for (int i = 0; i < 3 && file.readLine(line, 160); ++i)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        text += line;
    }
    std::size_t pos = 0;
    if (text.compare(0, 1, "*") != 0)
        return false;
    pos = 1;
    auto integer = [&](long long& value) {
        if (pos + 3 > text.size() || text[pos] != 'I')
            return false;
        const std::string width = text.substr(pos + 1, 2);
        int digits = 0;
        for (char c : width)
        {
            if (c == ' ')
                continue;
            if (c < '0' || c > '9')
                return false;
            digits = digits * 10 + (c - '0');
        }
        pos += 3;
        if (digits < 1 || digits > 18 || pos + static_cast<std::size_t>(digits) > text.size())
            return false;
        value = 0;
        for (int k = 0; k < digits; ++k)
        {
            const char c = text[pos + static_cast<std::size_t>(k)];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        pos += static_cast<std::size_t>(digits);
        return true;
    };
    long long length = 0, key = 0;
    if (!integer(length) || !integer(key) || key != 1921 || length < 6)
        return false;
    header.clear();
    for (int k = 0; k < 4; ++k)
    {
        if (pos + 9 > text.size() || text[pos] != 'A')
            return false;
        if (k != 2) // the date's two halves stay together
            header += ' ';
        header.append(text, pos + 1, 8);
        pos += 9;
    }
    return true;
}

} // namespace

// The binary form holds the header texts at byte 20; the ASCII form in its first record.
bool abaqusFil(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    if (!file.isOpen())
        return false;
    std::string text;
    char start[4];
    if (file.readAt(0, start, sizeof start) && std::memcmp(start, "*I ", 3) == 0)
    {
        if (!file.seek(0) || !asciiFilHeader(file, text))
            return false;
    }
    else
    {
        char bytes[32];
        if (!file.readAt(20, bytes, sizeof bytes))
            return false;
        text.assign(bytes, sizeof bytes);
    }
    WqString header = wide(text);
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
    // The file begins with the length and kind words of its first record, not with text (the
    // binary geometry file of an EnSight case, test_bin.geo, begins with its "C Binary" line).
    unsigned char head[8];
    if (!file.readAt(0, head, sizeof head))
        return false;
    bool headIsText = true;
    for (const unsigned char c : head)
        if (c < 0x20 || c > 0x7E)
            headIsText = false;
    return !headIsText;
}

bool femap(const std::wstring& path)
{
    ProbeFile file(path, nullptr);
    // The first line that is not blank, a piece at a time: a binary file's first "line" can
    // be most of the file, and its first bytes decide. A line whose first piece is blank and
    // whose later piece is not does not begin with "   -1".
    std::string line;
    bool found = false;
    bool lineStart = true;
    while (file.readPiece(line, 256))
    {
        if (!isBlankLine(line))
        {
            found = lineStart;
            break;
        }
        lineStart = line.back() == '\n';
    }
    if (!found || !beginsWith(line, "   -1"))
        return false;
    for (std::string rest = line; rest.back() != '\n' && file.readPiece(rest, 256);)
    {
    }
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

namespace {

// Bulk data entries that open the files of a deck, in any field format.
const char* const BULK_ENTRIES[] = {
    "ASET",    "ASET1",   "CBAR",    "CBEAM",   "CBEND",   "CBUSH",   "CBUSH1D", "CDAMP1",  "CDAMP2",  "CELAS1",
    "CELAS2",  "CELAS3",  "CELAS4",  "CFAST",   "CGAP",    "CHEXA",   "CMASS1",  "CMASS2",  "CONM1",   "CONM2",
    "CONROD",  "CORD1C",  "CORD1R",  "CORD1S",  "CORD2C",  "CORD2R",  "CORD2S",  "CPENTA",  "CPYRAM",  "CQUAD",
    "CQUAD4",  "CQUAD8",  "CQUADR",  "CROD",    "CSHEAR",  "CTETRA",  "CTRIA3",  "CTRIA6",  "CTRIAR",  "CTUBE",
    "CVISC",   "CWELD",   "EIGR",    "EIGRL",   "ENDDATA", "FORCE",   "FORCE1",  "FORCE2",  "GRAV",    "GRID",
    "INCLUDE", "LOAD",    "MAT1",    "MAT2",    "MAT3",    "MAT4",    "MAT5",    "MAT8",    "MAT9",    "MAT10",
    "MOMENT",  "MOMENT1", "MOMENT2", "MPC",     "MPCADD",  "PARAM",   "PBAR",    "PBARL",   "PBEAM",   "PBEAML",
    "PBUSH",   "PCOMP",   "PCOMPG",  "PDAMP",   "PELAS",   "PFAST",   "PGAP",    "PLOAD",   "PLOAD1",  "PLOAD2",
    "PLOAD4",  "PMASS",   "PROD",    "PSHEAR",  "PSHELL",  "PSOLID",  "PTUBE",   "PVISC",   "PWELD",   "RBAR",
    "RBE1",    "RBE2",    "RBE3",    "RROD",    "SET1",    "SPC",     "SPC1",    "SPCADD",  "SPCD",    "SPOINT",
    "SUPORT",  "TABLED1", "TABLEM1", "TEMP",    "TEMPD",
};

// The entry name that a line of bulk data begins with, upper-cased: the characters before the
// first blank, comma or large-field star. Empty for a line that begins with none.
std::string bulkEntryName(const std::string& line)
{
    std::string name;
    for (char c : line)
    {
        if (c == ' ' || c == '\t' || c == ',' || c == '*' || c == '\r' || c == '\n')
            break;
        if (name.size() == 8)
            return std::string();
        name.push_back(c);
    }
    return upper(name);
}

bool isBulkEntry(const std::string& name)
{
    for (const char* entry : BULK_ENTRIES)
        if (name == entry)
            return true;
    return false;
}

} // namespace

// A deck file without any of the markers (an included file of bulk data, geom.inc) is accepted
// when its first three entries, comments and continuations aside, are known bulk data entries.
bool nastranDat(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    if (!file.isOpen())
        return false;
    static const char* const markers[] = {"$$ NASTRAN INPUT DECK", "MSC/NASTRAN", "BEGIN BULK",
                                          "PARAM, POST,",          "PARAM,POST,", "MSC.NASTRAN"};
    std::string piece;
    bool lineStart = true;
    bool entriesOnly = true; // every entry line so far is a known one
    int entries = 0;
    for (int i = 0; i < 1000; ++i)
    {
        if (!file.readPiece(piece, 1022))
            continue;
        const std::string line = upper(piece);
        for (const char* marker : markers)
            if (contains(line, marker))
                return true;
        const bool startsLine = lineStart;
        lineStart = piece.back() == '\n';
        if (!startsLine || !entriesOnly || isBlankLine(piece) || piece[0] == '$')
            continue;
        const char first = piece[0];
        const bool continuation = first == ' ' || first == '\t' || first == '+' || first == '*' || first == ',';
        if (continuation && entries > 0)
            continue;
        if (continuation || !isBulkEntry(bulkEntryName(piece)))
            entriesOnly = false;
        else if (++entries == 3)
            return true;
    }
    return false;
}

// Files written by other programs (a mesh generator's solid.msh, the solver interface's
// pro_species.cas) open with a comment section of their own: they are accepted when the first
// line that is not blank is such a section and a dimension section follows within the lines read.
// A file named ".gz" that holds gzip data (plate.cas.gz) is read through its inflated start, at
// most GZIP_INFLATE_LIMIT bytes of it, as the format's library reads it.
bool fluent(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    if (!file.isOpen())
        return false;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, L".gz") == 0)
        file.inflateStart(GZIP_INFLATE_LIMIT);
    std::string line;
    bool opensWithSection = false;
    bool seenLine = false;
    bool hasDimension = false;
    for (int i = 0; i < 40 && file.readLine(line, 20); ++i)
    {
        if (beginsWith(line, "(0 \"fluent"))
            return true;
        if (!seenLine && !isBlankLine(line))
        {
            seenLine = true;
            opensWithSection = beginsWith(line, "(0 \"");
        }
        if (beginsWith(line, "(2 2)") || beginsWith(line, "(2 3)"))
            hasDimension = true;
    }
    return opensWithSection && hasDimension;
}

namespace {

// After a node keyword: false when the deck goes on as a keyword deck of LS-DYNA does, with a
// '$' comment or a node line of fixed columns (several items without a comma; Abaqus separates
// data items by commas). Blank lines and Abaqus comments are passed over; a few lines are read.
bool abaqusNodesFollow(ProbeFile& file)
{
    std::string line;
    for (int i = 0; i < 10 && file.readLine(line, 256); ++i)
    {
        if (isBlankLine(line) || beginsWith(line, "**"))
            continue;
        if (line[0] == '$')
            return false;
        if (line[0] == '*')
            return true;
        return contains(line, ",") || itemCount(line) < 2;
    }
    return true;
}

} // namespace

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
        if (beginsWith(squeezed, "*heading"))
            return true;
        if (beginsWith(squeezed, "*node"))
            return abaqusNodesFollow(file);
    }
    return false;
}

bool ansysCdb(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    // Archives written without the banner (all_solid_cells.cdb) are known by their blocked node
    // command.
    return anyPiece(file, 40, 1022, [](const std::string& piece) {
        return beginsWith(piece, "/COM,ANSYS RELEASE") || beginsWith(piece, "!! ANSYS Input Deck") ||
               beginsWith(upper(piece), "NBLOCK,");
    });
}

bool abaqusOdb(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    // Enough for the fixture signature of the output-database API stand-in and its blank.
    char head[24];
    const std::size_t got = file.isOpen() ? file.readSome(head, sizeof head) : 0;
    if (got < 12)
        return false;
    // The stand-in's own test: the API reads its fixtures as output databases.
    return std::memcmp(head, "HKSRD0\0\0\0\0\0", 11) == 0 || odbapi::looksLikeFixture(head, got);
}

namespace {

// The LS-DYNA keyword reader's line buffer, and the lines that open and close an encrypted block.
constexpr std::size_t kDeckLineBytes = 255;
const char kEncryptedBegin[] = "-----BEGIN PGP MESSAGE-----";
const char kEncryptedEnd[] = "-----END PGP MESSAGE-----";

bool blanksAndTabsOnly(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

bool lsDynaK(const std::wstring& path)
{
    const gzn::CodeLocation here = GZN_CODE_LOCATION;
    ProbeFile file(path, &here);
    std::string line;
    bool encrypted = false;
    // The deck's first line decides, past the lines that the keyword reader passes over before
    // the first keyword: comment lines, empty lines and lines of blanks and tabs (whatever their
    // line end), and encrypted blocks (up to the line that ends them, or to the file's end).
    while (file.readDeckLine(line, kDeckLineBytes))
    {
        if (encrypted)
        {
            encrypted = !beginsWith(line, kEncryptedEnd);
            continue;
        }
        if (beginsWith(line, kEncryptedBegin))
        {
            encrypted = true;
            continue;
        }
        if (blanksAndTabsOnly(line) || line[0] == '$')
            continue;
        if (beginsWith(line, "*KEYWORD"))
            return true;
        // A file that a deck includes begins with its first keyword: one that begins with nodes
        // in the deck's layout (keyfile_include2.key) is known by the deck's own extensions and
        // by those node lines.
        const std::wstring extension = lowerExtension(path);
        if ((extension != L".k" && extension != L".key") || !beginsWith(line, "*NODE"))
            return false;
        return isBlankLine(line.substr(5)) && !abaqusNodesFollow(file);
    }
    return false;
}

namespace {

// The title that opens a state database: its first words hold text, blanks or zero bytes, never
// the control bytes with which the binary headers of other formats begin (an XDB database such
// as bar1.xdb, a PLOT3D solution such as multi-bin-C.q).
bool isTitleText(const unsigned char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0 && bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r')
            return false;
    return true;
}

} // namespace

int lsDynaD3plotClassify(const std::wstring& path, int* wordSize, bool* swapped)
{
    ProbeFile file(path, nullptr);
    unsigned char word[8];
    unsigned char title[40];
    if (!file.isOpen() || !file.readAt(0, title, 40) || !isTitleText(title, 40) || !file.readAt(60, word, 4))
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
