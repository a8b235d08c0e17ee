// Which reader the registry picks for a file of each kit format, the conflicts between formats
// that share an extension or a look, and what the kit format readers do while their libraries
// are not part of the build.
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/ReaderRegistry.h"
#include "MorImportCae/Readers/Vdm/VdmFileTests.h"
#include "MorImportCae/Readers/Vdm/VdmFormatReaders.h"
#include "MorImportCae/tests/ImportTestSupport.h"
#include "platform/os/qpDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace kit_reader_detection_test {

using mor::imp::cae::DataSourceCaePrivate;
using mor::imp::cae::ReaderTableRow;
using mor::imp::cae::readerTable;

namespace {

// Each byte becomes one wide character, so this suits only ASCII paths, such as the temporary
// directories and sample names used here.
std::wstring widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// A null string pointer reads as empty, so comparisons with expected texts never dereference null.
std::wstring text(const WqString& s)
{
    return std::wstring(s.GetPtr() ? s.GetPtr() : L"");
}

WqStringArray files(std::initializer_list<std::string> names)
{
    WqStringArray list;
    for (const std::string& name : names)
        list.Add(WqString(widen(name).c_str()));
    return list;
}

// Detection writes to the log, so its output is captured to keep the test output quiet. The result
// is the registry's type id, and 0 means that no reader took the file.
int detect(const std::string& path)
{
    int id = -1;
    importtest::captureStdout([&] { id = DataSourceCaePrivate::dataManager()->DetectInterfaceType(files({path})); });
    return id;
}

class KitReaders : public ::testing::Test
{
protected:
    // Each test writes into its own new temporary directory.
    void SetUp() override
    {
        char pattern[] = "/tmp/kitreaders_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // Only plain files directly inside the directory are removed, which is all that write()
    // creates; then the directory itself goes.
    void TearDown() override
    {
        if (DIR* d = opendir(m_dir.c_str()))
        {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    std::remove((m_dir + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(m_dir.c_str());
    }

    // write() returns the path even when the file could not be created. The failed EXPECT marks
    // the test, and detection on the missing file goes on.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::string m_dir;
};

// Grows the string with zero bytes as far as needed, then stores the 32-bit value. Example: value
// 3 big-endian gives bytes 00 00 00 03, and little-endian gives 03 00 00 00.
void putWord(std::string& out, std::size_t offset, uint32_t value, bool bigEndian)
{
    if (out.size() < offset + 4)
        out.resize(offset + 4, '\0');
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A 76-byte header: four words at offsets 0–15, six words at 32–55, and zeros elsewhere.
// secondGroupRight chooses between the two values of the last word; only the first is expected to
// be detected.
std::string op2Header(bool bigEndian, bool secondGroupRight)
{
    std::string h(76, '\0');
    const uint32_t first[] = {4, 2, 4, 8};
    const uint32_t second[] = {0xFFFFFFFFu, 4, 4, 7, 4, secondGroupRight ? 28u : 27u};
    for (int i = 0; i < 4; ++i)
        putWord(h, 4 * i, first[i], bigEndian);
    for (int i = 0; i < 6; ++i)
        putWord(h, 32 + 4 * i, second[i], bigEndian);
    return h;
}

// A binary result file's first record: 20 bytes, then version, date and time in 32 bytes.
std::string filHeader(const std::string& versionDateTime)
{
    // 20 bytes of 0x01, the text padded with blanks to 32 bytes, then 40 bytes of 0x02: 92 bytes
    // in all.
    std::string h(20, '\x01');
    std::string words = versionDateTime;
    words.resize(32, ' ');
    return h + words + std::string(40, '\x02');
}

// The same record in the ASCII form: "*", the record length and key as I fields (two-character
// digit count, digits), the texts as A fields of eight characters, the rest of the 80-character
// line and a second line.
std::string asciiFilHeader(const std::string& version, const std::string& date, const std::string& time,
                           const std::string& eol = "\n", int key = 1921)
{
    // An A field is "A" followed by the text cut or padded to eight characters.
    auto a = [](std::string t) {
        t.resize(8, ' ');
        return "A" + t;
    };
    // The date is padded to 16 characters and split into two A fields. For example, "07-Nov-2024"
    // gives "07-Nov-2" and "024" padded with blanks.
    std::string d = date;
    d.resize(16, ' ');
    // "I 4" announces four digits, so the key must have four digits. The default key 1921 and the
    // refused 1900 both do, and only the key value differs between them.
    std::string line = "*I 19I 4" + std::to_string(key) + a(version) + a(d.substr(0, 8)) + a(d.substr(8)) + a(time) +
                       "I 11I 18D 2.000000000000000D+01";
    // Both records are padded to 80 characters before the line ends are added, as fixed-length
    // lines.
    line.resize(80, ' ');
    std::string second = "*I 16I 41901I 11D 0.000000000000000D+00D 0.000000000000000D+00";
    second.resize(80, ' ');
    return line + eol + second + eol;
}

std::string lines(int count, const std::string& line)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}

// size bytes of fill with wordSize bytes copied in at offset. The caller keeps offset plus
// wordSize within size.
std::string d3plot(std::size_t size, std::size_t offset, const void* word, std::size_t wordSize, char fill = '\0')
{
    std::string out(size, fill);
    std::memcpy(&out[offset], word, wordSize);
    return out;
}

// Flips the byte order; used to build the byte-swapped form of a word.
std::string reversed(std::string bytes)
{
    return std::string(bytes.rbegin(), bytes.rend());
}

// The opening records of a labelled OUTPUT2 file (key 3, date, key 7, the label's length word)
// with 4- or 8-byte words; length words have 4 bytes either way.
std::string op2Labelled(int wordSize, bool bigEndian)
{
    // put writes the lowest bytes of a value in the chosen order. record wraps its words in a
    // 4-byte length word before and after.
    std::string out;
    const auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(value >> (bigEndian ? 8 * (bytes - 1 - i) : 8 * i)));
    };
    const auto record = [&](std::initializer_list<uint64_t> words) {
        put(words.size() * wordSize, 4);
        for (uint64_t w : words)
            put(w, wordSize);
        put(words.size() * wordSize, 4);
    };
    // With 8-byte words the three records take 16, 32 and 16 bytes. The label's length word
    // therefore sits at offset 64, which is the offset where the wrong-length case below splices
    // in its own word.
    record({3});
    record({9, 19, 123});
    record({7});
    // The length word equals seven words. The label text that follows is 56 bytes, which matches 7
    // × 8.
    put(7 * wordSize, 4);
    out += "HAJI    F FO    RT T    APE     ID C    ODE     -       ";
    return out;
}

// A gzip stream of the bytes.
std::string gzip(const std::string& bytes)
{
    // A windowBits of 16 + MAX_WBITS makes deflate write a gzip wrapper instead of a raw zlib
    // stream.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus some slack is enough for a single deflate call with Z_FINISH to reach
    // Z_STREAM_END.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer is cut to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST_F(KitReaders, EachSynthesizedFileSelectsItsReader)
{
    const uint32_t three = 3;
    const float threeF = 3.0f;
    const double threeD = 3.0;
    // The value 3 stored big-endian, for the state-database case whose word is byte-swapped.
    std::string beThree(4, '\0');
    putWord(beThree, 0, 3, true);
    // Printable header texts inside binary records.
    std::string printable(400, 'A');
    printable[0] = '\0';
    printable[350] = '\x01';
    struct Case
    {
        const char* what;
        std::string name;
        std::string bytes;
        int expected;
    };
    // Each case gives a file name, its bytes and the registry id that detection must return, with
    // 0 where no reader should take the file. Several cases differ from their passing neighbour in
    // a single field.
    const std::vector<Case> cases = {
        {"OUTPUT2 with the tape code", "a.op2",
         std::string(48, '\0') + "NASTRAN FORT TAPE ID CODE - " + std::string(10, '\0'), 1001},
        {"OUTPUT2 big-endian headers", "a.op2", op2Header(true, true), 1001},
        {"OUTPUT2 little-endian headers", "a.bin", op2Header(false, true), 1001},
        {"OUTPUT2 big-endian first group, wrong second", "a.op2", op2Header(true, false), 0},
        {"OUTPUT2 cut short", "a.op2", op2Header(true, true).substr(0, 75), 0},
        {"OUTPUT2 of 8-byte words", "a.op2", op2Labelled(8, false) + std::string(100, '\0'), 1001},
        {"OUTPUT2 of 8-byte words big-endian", "a.op2", op2Labelled(8, true) + std::string(100, '\0'), 1001},
        {"OUTPUT2 of 4-byte words with another label", "a.op2", op2Labelled(4, false) + std::string(100, '\0'),
         0},
        {"OUTPUT2 of 8-byte words cut short", "a.op2", op2Labelled(8, false).substr(0, 75), 0},
        {"OUTPUT2 of 8-byte words with a wrong label length", "a.op2",
         op2Labelled(8, false).substr(0, 64) + std::string("\x30\0\0\0", 4) + std::string(100, '\0'), 0},

        {"result file", "a.fil", filHeader("6.23-1 07-Nov-2024 16:50:01"), 1002},
        {"result file at 24:59:59", "a.fil", filHeader("2023.1-0  1-Jan-99  24:59:59"), 1002},
        {"result file of day 00", "a.fil", filHeader("6.23-1 00-Nov-2024 16:50:01"), 0},
        {"result file of month of four letters", "a.fil", filHeader("6.23-1 07-Novm-2024 16:50:01"), 0},
        {"result file at minute 60", "a.fil", filHeader("6.23-1 07-Nov-2024 16:60:01"), 0},
        {"result file of version without build", "a.fil", filHeader("6.23 07-Nov-2024 16:50:01"), 0},
        {"ASCII result file", "a.fil", asciiFilHeader("6.23-1", "07-Nov-2024", "16:50:01"), 1002},
        {"ASCII result file, CR LF", "a.fil", asciiFilHeader("2023.1-0", "1-Jan-99", "24:59:59", "\r\n"), 1002},
        {"ASCII result file of day 00", "a.fil", asciiFilHeader("6.23-1", "00-Nov-2024", "16:50:01"), 0},
        {"ASCII result file at minute 60", "a.fil", asciiFilHeader("6.23-1", "07-Nov-2024", "16:60:01"), 0},
        {"ASCII result file of another first record", "a.fil",
         asciiFilHeader("6.23-1", "07-Nov-2024", "16:50:01", "\n", 1900), 0},
        {"ASCII result file cut in its first record", "a.fil",
         asciiFilHeader("6.23-1", "07-Nov-2024", "16:50:01").substr(0, 40), 0},
        {"ASCII record start without fields", "a.fil", "*I xx" + std::string(100, ' '), 0},

        {"CGNS by extension, content aside", "a.CGNS", "anything", 1013},
        {"ADF database", "a.adf", "\n\n@(#)ADF Database Version A02011>\n", 1013},

        {"ANSYS result headers", "a.rst", printable, 1003},
        {"ANSYS result headers with a line end", "a.rst", printable.substr(0, 200) + "\n" + printable, 0},
        {"ANSYS input deck banner", "a.rst", "=   b   e   g   =" + printable, 0},
        {"ANSYS result stored as XML", "a.rst", "AAAAAAAAAA<?xml version=\"1.0\"?>" + printable, 0},
        {"ANSYS result cut short", "a.rst", printable.substr(0, 327), 0},
        {"ANSYS result headers in a text file", "a.rst", std::string(400, 'A'), 0},
        {"EnSight binary geometry", "a.geo", "C Binary" + std::string(392, ' ') + std::string(40, '\0'), 0},

        {"FEMAP after blank lines", "a.neu", "\n  \t\n   -1\n   100\n   <NULL>\n", 1019},
        {"FEMAP block number 0 goes to PTC", "a.neu", "   -1\n   0\n", 1025},
        {"FEMAP two items go to PTC", "a.neu", "   -1\n   100 2\n", 1025},
        {"FEMAP after a long blank line", "a.neu", std::string(300, ' ') + "\r\n   -1\n   100\n", 1019},
        {"FEMAP header line longer than its first bytes", "a.neu", "   -1" + std::string(600, ' ') + "\n   100\n",
         1019},
        {"FEMAP header after blanks on its own line goes to PTC", "a.neu", std::string(300, ' ') + "   -1\n   100\n",
         1025},
        {"PTC analysis", "a.neu", "h-nodes 8\n", 1025},
        {"PTC needs the exact extension", "a.NEU", "h-nodes 8\n", 0},

        {"universal file", "a.unv", "    -1\n  2411\n", 1004},
        {"universal file of two items", "a.unv", "    -1\n 1 2\n", 0},
        {"universal file of three blanks is a FEMAP file", "a.unv", "   -1\n  2411\n", 1019},

        {"bulk data marker in lower case at line 500", "a.dat", lines(499, "GRID,1\n") + "begin bulk\n", 1006},
        {"bulk data deck banner", "a.bdf", "$$ NASTRAN Input Deck\n", 1006},
        {"bulk data marker beyond line 1000", "a.dat", lines(1000, "$ c\n") + "BEGIN BULK\n", 0},
        {"fluent data file", "a.dat", "(0 \"fluent data\")\n(33 (1 2 3))\n", 1011},
        {"fluent line with a marker of bulk data", "a.dat", "(0 \"fluent\")\nPARAM,POST,-1\n", 1006},
        {"fluent marker beyond 40 lines", "a.cas", lines(40, "(1)\n") + "(0 \"fluent\")\n", 0},
        {"bulk data include", "geom.inc",
         "$ solids\nCHEXA    1       2       2       3       4       1       8       5\n         6       7\n"
         "CPENTA   2       2       6       8       5       10      11      9\nCTETRA,4,2,10,11,9,13\n",
         1006},
        {"bulk data include of three large-field entries", "a.bdf",
         "GRID*  1\n*  0.0\nGRID*  2\n*  1.0\nGRID*  3\n*  2.0\n", 1006},
        {"bulk data include of two entries", "a.bdf", "GRID*  1\n*  0.0\nGRID*  2\n*  1.0\n", 0},
        {"bulk data include of one entry", "a.inc", "GRID    1               0.      0.      0.\n", 0},
        {"bulk data include after another line", "a.inc", "HELLO 1\nGRID 1\nGRID 2\nGRID 3\n", 0},
        {"bulk data include starting with a continuation", "a.inc", "        1\nGRID 1\nGRID 2\nGRID 3\n", 0},
        {"fluent mesh of a mesh generator", "a.msh", "(0 \"GAMBIT to Rampant File\")\n(0 \"Dims:\")\n(2 3)\n", 1011},
        {"fluent case of an interface", "a.cas", "\n(0 \"Interface\")\n(2 2)\n(10 (0 1 8 0 3))\n", 1011},
        {"fluent header section without a comment", "a.cas", "\n(1 \"Interface\")\n(2 2)\n", 0},
        {"fluent comment with a node section only", "a.cas", "(0 \"Interface\")\n(10 (0 1 8 0 3))\n", 0},
        {"fluent comment without a grid section", "a.msh", "(0 \"notes\")\n(4 (60 0))\n", 0},
        {"fluent grid section without a leading comment", "a.msh", "(2 3)\n(10 (0 1 8 0 3))\n", 0},
        {"gzip-compressed fluent case", "a.cas.gz",
         gzip("(0 \"fluent19.4.0\")\n" + lines(2000, "(rp-var 1)\n")), 1011},
        {"gzip-compressed case of another writer", "a.cas.gz", gzip("(0 \"x\")\n(2 2)\n"), 1011},
        {"gzip-compressed fluent case cut short", "a.cas.gz", gzip("(0 \"fluent19.4.0\")\n").substr(0, 12), 0},
        {"gzip-compressed fluent case without the name", "a.cas", gzip("(0 \"fluent19.4.0\")\n"), 0},
        {"corrupt gzip data", "a.cas.gz", std::string("\x1f\x8b\x08\x00", 4) + std::string(200, '\xEE'), 0},
        {"plain fluent case named .gz", "a.cas.gz", "(0 \"fluent\")\n", 1011},

        {"Abaqus heading in mixed case", "a.inp", "*Heading\n", 1014},
        {"Abaqus node keyword with blanks", "a.inp", "** comment\n * N o d e\n", 1014},
        {"keyword deck refused as Abaqus deck", "a.inp", "*KEYWORD\n*NODE\n", 1021},
        {"foreign marker refuses the deck", "a.inp", "*Qel-Data\n*Heading\n", 0},
        {"heading beyond 40 lines", "a.inp", lines(40, "** c\n") + "*Heading\n", 0},

        {"ANSYS release comment", "a.cdb", "/COM,ANSYS RELEASE 2021 R1\n", 1015},
        {"ANSYS deck banner", "a.cdb", "\n!! ANSYS Input Deck\n", 1015},
        {"ANSYS archive without banner", "a.cdb", "/PREP7\nET, 4, 186\nNBLOCK,6,SOLID,  14371,   52\n", 1015},
        {"ANSYS archive of elements only", "a.cdb", "/PREP7\neblock,19,solid,,6\n", 0},
        {"ANSYS commands without blocks", "a.cdb", "/PREP7\nET, 4, 186\n", 0},

        {"output database", "a.odb", std::string("HKSRD0\0\0\0\0\0X", 12) + "rest", 1012},
        {"output database cut short", "a.odb", std::string("HKSRD0\0\0\0\0\0", 11), 0},
        {"fixture of the output-database API stand-in", "a.odb", "QUENDOR-ODB-FIXTURE 1\ninstance \"A\"\n", 1012},
        {"fixture signature without its blank", "a.odb", "QUENDOR-ODB-FIXTURES 1\n", 0},

        {"keyword deck after comments and blank lines", "a.k", "$ title\n\n$\n*KEYWORD\n", 1021},
        // Before the keyword line the lines are passed over that the keyword reader passes over.
        {"keyword deck with CRLF blank line", "a.k", "$ title\r\n\r\n*KEYWORD\r\n", 1021},
        {"keyword deck after a line of blanks and a tab", "a.k", "  \t \n*KEYWORD\n", 1021},
        {"keyword deck after blanks with CR LF", "a.k", " \t\r\r\n*KEYWORD\n", 1021},
        {"keyword deck after an encrypted block", "a.k",
         "-----BEGIN PGP MESSAGE-----\nVersion: 1\n\nhQEMA*KEYWORD\n*NODE\n-----END PGP MESSAGE-----\n*KEYWORD\n", 1021},
        {"keyword line inside an encrypted block that never ends", "a.k",
         "$ title\n-----BEGIN PGP MESSAGE-----\n*KEYWORD\n", 0},
        {"keyword line after a carriage return within a line", "a.k", " \r \n*KEYWORD\n", 0},
        {"indented keyword line", "a.k", "\n *KEYWORD\n", 0},
        {"keyword deck with a long comment", "a.k", "$" + std::string(270, 'c') + "\n*KEYWORD\n", 1021},
        {"Abaqus deck after lines of blanks", "a.inp", "\t\n \r\n*Heading\n", 1014},
        {"keyword deck with a comment of 254 characters", "a.k", "$" + std::string(253, 'c') + "\n*KEYWORD\n", 1021},
        {"keyword deck starting with a part", "a.k", "$ title\n*PART\n", 0},
        {"keyword include named .key", "a.key", "\n*ELEMENT_SHELL\n", 0},
        {"keyword line in another file", "a.txt", "$ title\n*PART\n", 0},
        {"keyword deck starting with nodes is an Abaqus deck", "a.k", "$ title\n*NODE\n", 1014},
        {"nodes with commas are an Abaqus deck", "a.key", "*NODE\n** c\n 1, 0., 0., 0.\n", 1014},
        {"nodes in fixed columns are a keyword deck", "a.key",
         "\n*NODE\n      11              7.              7.              7.       0       0\n", 1021},
        {"nodes with a keyword comment are a keyword deck", "a.k", "*NODE\n$  nid  x  y  z\n", 1021},
        {"nodes in fixed columns in another file", "a.inp", "*NODE\n  1  0.  0.  0.\n", 0},
        {"node keyword then another keyword", "a.inp", "*NODE\n*ELEMENT, TYPE=C3D8\n", 1014},

        {"state database of 4-byte integers", "d3plot", d3plot(64, 60, &three, 4), 1007},
        {"state database big-endian", "d3plot", d3plot(64, 60, beThree.data(), 4), 1007},
        {"state database of floats", "a.ptf", d3plot(64, 60, &threeF, 4), 1007},
        {"state database of doubles", "d3plot01", d3plot(128, 120, &threeD, 8, '\xFF'), 1007},
        {"state database cut before its word", "d3plot", d3plot(64, 60, &three, 4).substr(0, 63), 0},
        {"state database titled", "d3plot", "Projectile\t" + d3plot(64, 60, &three, 4).substr(11), 1007},
        {"binary header with the word of a state database", "a.q", "\x02" + d3plot(64, 60, &three, 4).substr(1),
         0},
        {"binary header with the double of a state database", "a.q",
         std::string(39, ' ') + "\x0b" + d3plot(256, 120, &threeD, 8).substr(40), 0},
        {"state database of doubles with control bytes after its first title words", "d3plot",
         std::string(44, ' ') + "\x0b" + d3plot(256, 120, &threeD, 8).substr(45), 1007},

        {"empty case marker", "case.foam", "", 1023},
        {"any empty file", "anything.txt", "", 1023},
        {"a case marker that is not empty", "case.foam", "0123456789", 0},

        {"Marc post file", "a.T16", "x", 1016},
        {"Marc post file .t19", "a.t19", "x", 1016},
        {"EnSight case", "a.Case", "FORMAT\n", 1027},
        {"H3D", "a.h3d", "x", 1028},
        {"Tecplot", "a.plt", "#!TDV112", 1029},

        {"STL keeps working", "a.stl", "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                       "vertex 0 1 0\nendloop\nendfacet\nendsolid a\n", 1020},
    };
    // Each file is removed after its check, so a later case with the same name meets no stale
    // file.
    for (const Case& c : cases)
    {
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(detect(path), c.expected) << c.what;
        std::remove(path.c_str());
    }

    // An LS-DYNA deck whose first line other than comments is a node keyword is no keyword deck
    // of its own; only node lines in the deck's layout after it make it one (an included file).
    EXPECT_FALSE(VdmFileTests::lsDynaK(widen(write("deck.k", "$ title\n*NODE\n"))));
    EXPECT_FALSE(VdmFileTests::lsDynaK(widen(write("commas.k", "$ title\n*NODE\n1, 0., 0., 0.\n"))));
    EXPECT_TRUE(VdmFileTests::lsDynaK(widen(write("columns.k", "$ title\n*NODE\n       1      0.      0.      0.\n"))));
}

// Result files written with ASCII records by the analysis program.
TEST_F(KitReaders, AsciiResultFileSamplesAreResultFiles)
{
    // Samples missing from the test-data folder are passed over. The test skips only when none of
    // the three files is there.
    int ran = 0;
    for (const char* name : {"hex_C3D8.fil", "quad_CPS4R.fil", "discontinuous_numbering_2D.fil"})
    {
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/" + name;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        EXPECT_EQ(detect(path), 1002) << name;
    }
    if (ran == 0)
        GTEST_SKIP() << "no Abaqus result files in " << QUENDOR_TESTDATA_DIR;
}

// Where a file test reads more or less than its format's first lines alone tell, a real sample
// needs it: each such rule with the sample it is kept for.
TEST_F(KitReaders, RulesBeyondTheFirstLinesServeRealSamples)
{
    using Test = bool (*)(const std::wstring&);
    // Each entry pairs a sample file with one file test and the answer it must give; rule is the
    // text printed when the check fails.
    const struct
    {
        const char* sample;
        Test test;
        bool accepted;
        const char* rule;
    } rules[] = {
        {"nastran/d173.op2", VdmFileTests::nastranOp2, true, "OUTPUT2 header of 8-byte words"},
        {"nastran/bar1.xdb", VdmFileTests::nastranOp2, true, "XDB database of 1024-word pages"},
        {"nastran/bar1.xdb", VdmFileTests::nastranXdb, true, "XDB database of 1024-word pages"},
        {"nastran/d173.op2", VdmFileTests::nastranXdb, false, "OUTPUT2 files are no page files"},
        {"nastran/plate.op2", VdmFileTests::nastranXdb, false, "OUTPUT2 files are no page files"},
        {"abaqus/hex_C3D8.fil", VdmFileTests::abaqusFil, true, "result file of ASCII records"},
        {"abaqus/quad_CPS4R.fil", VdmFileTests::abaqusFil, true, "result file of ASCII records"},
        {"ensight/test_bin/test_bin.geo", VdmFileTests::ansysRst, false, "a result file does not begin with text"},
        {"SOURCES.md", VdmFileTests::ansysRst, false, "a result file does not begin with text"},
        {"nastran/geom.inc", VdmFileTests::nastranDat, true, "bulk data include of known entries"},
        {"fluent/pro_species.cas", VdmFileTests::fluent, true, "comment and dimension sections of another writer"},
        {"fluent/solid.msh", VdmFileTests::fluent, true, "comment and dimension sections of another writer"},
        {"fluent/plate.cas.gz", VdmFileTests::fluent, true, "gzip-compressed case"},
        {"ansys/all_solid_cells.cdb", VdmFileTests::ansysCdb, true, "archive known by its node block"},
        {"lsdyna/keyfile_include2.key", VdmFileTests::abaqusInp, false, "node keyword with LS-DYNA node lines"},
        {"lsdyna/keyfile_include2.key", VdmFileTests::lsDynaK, true, "include beginning with LS-DYNA nodes"},
        {"nastran/bar1.xdb", VdmFileTests::lsDynaD3plot, false, "control bytes where a title stands"},
        {"plot3d/multi-bin-C.q", VdmFileTests::lsDynaD3plot, false, "control bytes where a title stands"},
    };
    int ran = 0;
    for (const auto& r : rules)
    {
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/" + r.sample;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        // Starts as the wrong answer, so a test that is never called cannot pass by accident.
        bool accepted = !r.accepted;
        importtest::captureStdout([&] { accepted = r.test(widen(path)); });
        EXPECT_EQ(accepted, r.accepted) << r.sample << ": " << r.rule;
    }
    if (ran == 0)
        GTEST_SKIP() << "no samples in " << QUENDOR_TESTDATA_DIR;
}

// The start of a gzip-compressed file is inflated to a bounded size: a dimension section beyond
// it is not seen, however well the rest compresses.
TEST_F(KitReaders, AGzipFileIsInflatedToABoundedStart)
{
    // The inflate limit of the gzip check; the test places the dimension section just inside it
    // and just beyond it.
    const std::size_t limit = static_cast<std::size_t>(VdmFileTests::GZIP_INFLATE_LIMIT);
    const std::string head = "(0 \"Created by another writer\")\n";
    // head + (limit − head size − 100) bytes, then a newline, puts "(2 3)" about 99 bytes before
    // the limit, so it is read.
    const std::string within = head + std::string(limit - head.size() - 100, 'x') + "\n(2 3)\n";
    EXPECT_TRUE(VdmFileTests::fluent(widen(write("within.cas.gz", gzip(within)))));
    // Here more than limit bytes come before "(2 3)", so the inflated start ends before the
    // section and the test refuses the file.
    const std::string beyond = head + std::string(limit, 'x') + "\n(2 3)\n";
    EXPECT_FALSE(VdmFileTests::fluent(widen(write("beyond.cas.gz", gzip(beyond)))));
    // Tens of megabytes packed into a small file are not inflated.
    const std::string bomb = gzip(head + std::string(32u << 20, ' ') + "\n(2 3)\n");
    EXPECT_LT(bomb.size(), 64u << 10);
    EXPECT_FALSE(VdmFileTests::fluent(widen(write("bomb.cas.gz", bomb))));
}

// The type name of the reader that the registry picks for a file; empty when none does.
std::string selectedFormat(const std::string& path)
{
    // Maps the detected id to its table row and returns that reader's description. It returns "?"
    // when the reader cannot be made or described, and an empty string when no row has the id (for
    // example 0).
    const int id = detect(path);
    int count = 0;
    const ReaderTableRow* rows = readerTable(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].typeId == id)
        {
            std::unique_ptr<WqFEMReader> reader(rows[i].create(rows[i]));
            WqFEMReaderInfo info;
            if (!reader || !reader->GetReaderInfo(info))
                return "?";
            const std::wstring name = text(info.description);
            return std::string(name.begin(), name.end());
        }
    return std::string();
}

// Every file below the folder, as paths relative to it, in a stable order.
void listFiles(const std::string& root, const std::string& relative, std::vector<std::string>& out)
{
    // When listing fails, nothing is added. Names are sorted so failures show up in the same order
    // on every run, and "." and ".." are skipped to avoid endless recursion.
    std::vector<std::string> names;
    if (!qplatform::listDirectoryUtf8((root + "/" + relative).c_str(), names))
        return;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (name == "." || name == "..")
            continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (qplatform::isDirectoryUtf8((root + "/" + path).c_str()))
            listFiles(root, path, out);
        else
            out.push_back(path);
    }
}

// A plain std::string version, separate from the WqString helper in the shared test header.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The format each real sample is read as. Files that are no input of their own (the geometry and
// variable files of an EnSight case, the dictionaries and fields of an OpenFOAM case, the later
// files of a state-database family, PLOT3D grids and solutions, whose library no conversion
// opens) are taken by no reader; a Nastran XDB database goes to the OUTPUT2 reader.
std::string expectedFormat(const std::string& file)
{
    // The first rule whose folder prefix and suffix both match decides the format; a file that
    // matches no rule should be taken by no reader. Suffixes starting with "/" match exact file
    // names, so "lsdyna/x/d3plot" matches while "d3plot01" does not.
    const struct
    {
        const char* folder;
        const char* suffix;
        const char* format;
    } rules[] = {
        {"abaqus/", ".inp", "ABAQUS Input File"},
        {"abaqus/", ".fil", "ABAQUS Binary Result File"},
        {"ansys/", ".cdb", "ANSYS CDB File"},
        {"ansys/", ".rst", "ANSYS Binary Result File"},
        {"ansys/", ".rth", "ANSYS Binary Result File"},
        {"cgns/", ".cgns", "CGNS File"},
        {"ensight/", ".case", "Ensight CASE File"},
        {"femap/", ".neu", "Femap File"},
        {"fluent/", ".cas", "FLUENT Mesh File"},
        {"fluent/", ".dat", "FLUENT Mesh File"},
        {"fluent/", ".msh", "FLUENT Mesh File"},
        {"fluent/", ".cas.gz", "FLUENT Mesh File"},
        {"ideas/", ".unv", "IDEAS Universal File"},
        {"lsdyna/", ".k", "LS-DYNA Keyword File"},
        {"lsdyna/", ".key", "LS-DYNA Keyword File"},
        {"lsdyna/", "/d3plot", "LS-DYNA state database"},
        {"nastran/", ".dat", "NASTRAN Bulk Data File"},
        {"nastran/", ".bdf", "NASTRAN Bulk Data File"},
        {"nastran/", ".inc", "NASTRAN Bulk Data File"},
        {"nastran/", ".op2", "NASTRAN OUTPUT2"},
        {"nastran/", ".xdb", "NASTRAN OUTPUT2"},
        {"openfoam/", "/case.foam", "OpenFoam Case File"},
        {"stl/", ".stl", "STL File"},
        {"tecplot/", ".plt", "Tecplot File"},
        {"vtk/", ".vtu", "VTU/PVD File"},
        {"vtk/", ".vtm", "VTM/PVD File"},
    };
    // "fluent/plate.cas.gz" does not end with ".cas", so it reaches the ".cas.gz" rule.
    for (const auto& rule : rules)
        if (file.compare(0, std::strlen(rule.folder), rule.folder) == 0 && endsWith(file, rule.suffix))
            return rule.format;
    return std::string();
}

TEST_F(KitReaders, EveryRealSampleSelectsItsFormatsReader)
{
    const std::string root = QUENDOR_TESTDATA_DIR;
    std::vector<std::string> samples;
    listFiles(root, "", samples);
    if (samples.empty())
        GTEST_SKIP() << "no samples in " << root;
    // Counts the samples that have an expected format, so a folder of only non-input files cannot
    // pass by matching empty strings.
    int inputs = 0;
    for (const std::string& file : samples)
    {
        const std::string expected = expectedFormat(file);
        inputs += expected.empty() ? 0 : 1;
        EXPECT_EQ(selectedFormat(root + "/" + file), expected) << file;
    }
    EXPECT_GT(inputs, 0);
}

TEST_F(KitReaders, FilesThatDoNotExistAreTakenOnlyByName)
{
    // With no file to read, these names are taken on the extension alone. ".neu" goes to 1025
    // (PTC) rather than 1019.
    EXPECT_EQ(detect(m_dir + "/none.cgns"), 1013);
    EXPECT_EQ(detect(m_dir + "/none.neu"), 1025);
    EXPECT_EQ(detect(m_dir + "/none.t16"), 1016);
    EXPECT_EQ(detect(m_dir + "/none.case"), 1027);
    EXPECT_EQ(detect(m_dir + "/none.h3d"), 1028);
    EXPECT_EQ(detect(m_dir + "/none.plt"), 1029);
    // ".foam" relies on the empty-file test and ".op2" on content tests, so neither name matches
    // when the file does not exist.
    EXPECT_EQ(detect(m_dir + "/none.foam"), 0);
    EXPECT_EQ(detect(m_dir + "/none.op2"), 0);

    // The tests that open the file say which file they could not open.
    const std::string out = importtest::captureStdout(
        [&] { DataSourceCaePrivate::dataManager()->DetectInterfaceType(files({m_dir + "/none.op2"})); });
    EXPECT_NE(out.find("Could not open file " + m_dir + "/none.op2"), std::string::npos) << out;
}

TEST_F(KitReaders, ResultFileReaderWantsEveryFileOfTheList)
{
    // The second header has day 00, which the detection table refuses.
    const std::string good = write("a.fil", filHeader("6.23-1 07-Nov-2024 16:50:01"));
    const std::string other = write("b.fil", filHeader("6.23-1 00-Nov-2024 16:50:01"));
    AbaqusFilReader fil;
    // The result-file reader checks every name in the list, and an empty list is refused.
    EXPECT_TRUE(fil.CanOpen(files({good, good})));
    EXPECT_FALSE(fil.CanOpen(files({good, other})));
    EXPECT_FALSE(fil.CanOpen(files({})));
    // Any other reader looks at the first file only.
    const std::string deck = write("a.inp", "*Heading\n");
    AbaqusInpReader inp;
    // The deck reader checks only the first name, so a bad second file is ignored while a bad
    // first file fails.
    EXPECT_TRUE(inp.CanOpen(files({deck, other})));
    EXPECT_FALSE(inp.CanOpen(files({other, deck})));
}

TEST_F(KitReaders, StateDatabaseClassification)
{
    const uint32_t three = 3;
    const float threeF = 3.0f;
    const double threeD = 3.0;
    // A NaN placed as the 4-byte word at offset 60 makes the 4-byte readings fail.
    const float nan = std::nanf("");
    const uint64_t threeL = 3;
    std::string nanWord(reinterpret_cast<const char*>(&nan), 4);
    struct Case
    {
        std::string bytes;
        int kind;
        int wordSize;
        bool swapped;
    };
    // A double 3.0 at offset 120, with the NaN written over offset 60, so only the 8-byte reading
    // can classify it.
    std::string doubleFile = d3plot(128, 120, &threeD, 8);
    std::memcpy(&doubleFile[60], nanWord.data(), 4);
    const std::string int8 = d3plot(128, 120, &threeL, 8);
    std::string int8Swapped = d3plot(128, 120, reversed(std::string(reinterpret_cast<const char*>(&threeL), 8)).data(), 8);
    // The cases pair kind 0 with a 4-byte integer 3, kind 1 with a float, kind 2 with an 8-byte
    // integer, kind 3 with a double, and kind 4 with no match. A no-match leaves the word size at
    // -1 and swapped false.
    const std::vector<Case> cases = {
        {d3plot(64, 60, &three, 4), 0, 4, false},
        {d3plot(64, 60, reversed(std::string(reinterpret_cast<const char*>(&three), 4)).data(), 4), 0, 4, true},
        {d3plot(64, 60, &threeF, 4), 1, 4, false},
        {d3plot(64, 60, reversed(std::string(reinterpret_cast<const char*>(&threeF), 4)).data(), 4), 1, 4, true},
        {int8, 2, 8, false},
        {int8Swapped, 2, 8, true},
        {doubleFile, 3, 8, false},
        {d3plot(128, 120, reversed(std::string(reinterpret_cast<const char*>(&threeD), 8)).data(), 8), 3, 8, true},
        {std::string(63, '\0'), 4, -1, false},
        {d3plot(100, 60, nanWord.data(), 4), 4, -1, false},
        {std::string(), 4, -1, false},
    };
    for (const Case& c : cases)
    {
        // Labels each failure with the case's index, since the cases have no names.
        SCOPED_TRACE(&c - cases.data());
        // Every case writes to the same name, "d3plot", which replaces the file from the case
        // before.
        const std::string path = write("d3plot", c.bytes);
        int wordSize = -1;
        bool swapped = false;
        EXPECT_EQ(VdmFileTests::lsDynaD3plotClassify(widen(path), &wordSize, &swapped), c.kind);
        EXPECT_EQ(wordSize, c.wordSize);
        EXPECT_EQ(swapped, c.swapped);
    }
}

// Every format row against its reader: description texts, the two integers, the registry id
// and the class that CreateInstance makes.
TEST_F(KitReaders, DescriptionsAndRegistryRowsFollowTheFormatTable)
{
    int count = 0;
    const ReaderTableRow* rows = readerTable(&count);
    int kitRows = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each row builds its reader through its own create function. Rows whose reader is not a
        // kit format reader are skipped.
        std::unique_ptr<WqFEMReader> reader(rows[i].create(rows[i]));
        ASSERT_NE(reader, nullptr);
        auto* kit = dynamic_cast<VdmFormatReader*>(reader.get());
        if (!kit)
            continue;
        ++kitRows;
        const VdmFormatInfo& row = kit->formatInfo();
        // The row's registry id must match the id in the kit format table, so the registry and the
        // table cannot drift apart.
        EXPECT_EQ(rows[i].typeId, row.registryId) << i;
        WqFEMReaderInfo info;
        ASSERT_TRUE(kit->GetReaderInfo(info));
        EXPECT_EQ(text(info.description), row.description);
        EXPECT_EQ(text(info.fileFilter), row.fileFilter);
        EXPECT_EQ(text(info.tag), row.tag);
        EXPECT_EQ(text(info.name), row.name);
        EXPECT_EQ(info.supportsQuery, 1);
        EXPECT_EQ(info.capability5, 1);
        EXPECT_EQ(info.elementNodeResults, 1);
        // The four flags are checked only as a sum.
        EXPECT_EQ(info.capability1 + info.capability2 + info.capability3 + info.capability6, 0);
        std::unique_ptr<WqFEMReader> clone(kit->CreateInstance());
        ASSERT_NE(clone, nullptr);
        // CreateInstance must make the same concrete class, since the registry works on clones of
        // the registered reader.
        EXPECT_EQ(typeid(*clone), typeid(*reader)) << i;
    }
    // The number of kit rows equals the number of formats.
    EXPECT_EQ(kitRows, static_cast<int>(VdmFormat::Count));

    // A few rows as they stand.
    const struct
    {
        VdmFormat format;
        int id;
        int code;
        const wchar_t* description;
        const wchar_t* filter;
        const wchar_t* tag;
        const wchar_t* name;
        int value1, value2;
    } expected[] = {
        {VdmFormat::NastranOp2, 1001, 10, L"NASTRAN OUTPUT2", L"*.op2;*.bin", L"NAS", L"NASTRAN", 0, 9},
        {VdmFormat::Fluent, 1011, 21, L"FLUENT Mesh File", L"*.cas;*.dat", L"MSH", L"FLUENT Mesh File", 0, 9},
        {VdmFormat::LsDynaD3plot, 1007, 7, L"LS-DYNA state database", L"d3plot; *.d3plot; *.ptf", L"dyn", L"LS-DYNA",
         0, 9},
        {VdmFormat::Ensight, 1027, 28, L"Ensight CASE File", L"*.case", L"ensight", L"Ensight CASE File", 0, 0},
        {VdmFormat::TecplotPlt, 1029, 23, L"Tecplot File", L"*.plt", L"tecplot", L"Tecplot", 1, 0},
        {VdmFormat::Ptc, 1025, 17, L"PTC Analysis", L"*.neu", L"fem", L"PTC Neutral File", 0, 0},
        {VdmFormat::OpenFoam, 1023, 40, L"OpenFoam Case File", L"*.foam", L"foam", L"OpenFoam", 0, 9},
    };
    for (const auto& e : expected)
    {
        // These checks read the format table directly, not the registry, and compare a few fixed
        // rows with literal values.
        const VdmFormatInfo& row = vdmFormatInfo(e.format);
        EXPECT_EQ(row.registryId, e.id);
        EXPECT_EQ(row.formatCode, e.code);
        std::unique_ptr<WqFEMReader> reader(row.create());
        WqFEMReaderInfo info;
        ASSERT_TRUE(reader->GetReaderInfo(info));
        EXPECT_EQ(text(info.description), e.description);
        EXPECT_EQ(text(info.fileFilter), e.filter);
        EXPECT_EQ(text(info.tag), e.tag);
        EXPECT_EQ(text(info.name), e.name);
        EXPECT_EQ(info.value1, e.value1) << e.id;
        EXPECT_EQ(info.value2, e.value2) << e.id;
    }
}

TEST_F(KitReaders, InitFailsClearlyWhileTheFormatLibraryIsNotBuilt)
{
    // A keyword deck with an include, to show that a failed Init leaves the current directory
    // unchanged.
    const std::string deck = write("a.k", "*KEYWORD\n*INCLUDE\nsub.k\n*END\n");
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    for (int f = 0; f < static_cast<int>(VdmFormat::Count); ++f)
    {
        const VdmFormatInfo& row = vdmFormatInfo(static_cast<VdmFormat>(f));
        // Only formats whose library is missing are tested; built formats are skipped.
        if (row.library)
            continue;
        std::unique_ptr<WqFEMReader> reader(row.create());
        WqError error;
        bool ok = true;
        // Init must fail with code 5 and print the file name together with the format's
        // description.
        const std::string out = importtest::captureStdout([&] { ok = reader->Init(files({deck}), nullptr, &error); });
        EXPECT_FALSE(ok) << f;
        EXPECT_EQ(error.GetCode(), 5) << f;
        const std::wstring description(row.description);
        EXPECT_NE(out.find("Cannot read " + deck + ": the library of the format \"" +
                           std::string(description.begin(), description.end()) + "\" is not built yet."),
                  std::string::npos)
            << out;
        // An empty file list also fails, even with no error object.
        EXPECT_FALSE(reader->Init(files({}), nullptr, nullptr)) << f;
    }
    // Opening a keyword deck leaves the process's current directory alone.
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
}

// Short, empty, binary and long files: every file test answers without crashing and reads a
// bounded amount (text beyond it does not count).
TEST_F(KitReaders, FileTestsStandHostileFiles)
{
    // The fixed seed makes the 1 MiB of noise the same on every run.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // The cases include empty, single-byte, NUL, byte-order-mark, truncated-header and 5 MiB
    // inputs. Each file test must return on each of them, and their answers are not checked.
    const std::vector<std::string> hostile = {
        "", "\n", "$", std::string(1, '\0'), std::string("\xFF\xFE", 2), "    -1", "   -1\n",
        std::string(75, '\0'), noise, std::string(5 << 20, 'x'), std::string(5 << 20, '\n'),
    };
    for (const std::string& bytes : hostile)
    {
        const std::string path = write("h.dat", bytes);
        for (int f = 0; f < static_cast<int>(VdmFormat::Count); ++f)
        {
            const VdmFormatInfo& row = vdmFormatInfo(static_cast<VdmFormat>(f));
            importtest::captureStdout([&] { row.fileTest(widen(path)); });
        }
    }

    // What lies beyond the budget is not read.
    const std::string longBlank = std::string(static_cast<std::size_t>(VdmFileTests::PROBE_BUDGET), '\n');
    EXPECT_FALSE(VdmFileTests::femap(widen(write("a.neu", longBlank + "   -1\n   100\n"))));
    EXPECT_TRUE(VdmFileTests::femap(widen(write("b.neu", longBlank.substr(0, 1000) + "   -1\n   100\n"))));
    // Each "$ note\n" is 7 bytes, so PROBE_BUDGET / 7 + 1 lines go past the budget. The 7000-byte
    // prefix (1000 lines) stays inside it.
    const std::string comments = lines(static_cast<int>(VdmFileTests::PROBE_BUDGET / 7 + 1), "$ note\n");
    EXPECT_FALSE(VdmFileTests::lsDynaK(widen(write("a.k", comments + "*KEYWORD\n"))));
    EXPECT_TRUE(VdmFileTests::lsDynaK(widen(write("b.k", comments.substr(0, 7000) + "*KEYWORD\n"))));
}

} // namespace

} // namespace kit_reader_detection_test
