// The EnSight file stream: format detection, texts, integers, floats and particle lines in
// every encoding and byte order, the byte order decided from C binary data, Fortran records
// that requests span, ASCII fixed fields, positions, and the first records of the samples'
// geometry files read against the bytes and lines the test reads itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/system/vsy_File.h"

namespace en_sight_stream_test {

namespace {

using enstest::DataFile;
using enstest::Encoding;

class EnSightStreamTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ensight_stream_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    }
    void TearDown() override
    {
        close();
        KitTest::TearDown();
    }

    // Writes the bytes and opens a stream over them with the format, byte order and width.
    vdm_EnSightStream* open(const std::string& bytes, int format, int swap, int wide = 1)
    {
        close();
        const std::string p = m_dir + "/data" + std::to_string(m_files++);
        EXPECT_TRUE(KitTestWriteFile(p, bytes));
        return openPath(p, format, swap, wide);
    }
    vdm_EnSightStream* openPath(const std::string& p, int format, int swap, int wide = 1)
    {
        close();
        m_file = vsy_FileOpen(p.c_str(), "rb");
        EXPECT_NE(m_file, nullptr) << p;
        m_stream = vdm_EnSightStreamBegin();
        vdm_EnSightStreamSetFile(m_stream, m_file);
        vdm_EnSightStreamSetFormat(m_stream, format);
        vdm_EnSightStreamSetSwap(m_stream, swap);
        vdm_EnSightStreamSetWideInt(m_stream, wide);
        return m_stream;
    }
    vdm_EnSightStream* open(const DataFile& f)
    {
        return open(f.bytes, enstest::FormatOf(f.e), enstest::SwapOf(f.e), f.e == Encoding::Ascii6 ? 0 : 1);
    }
    void close()
    {
        vdm_EnSightStreamEnd(m_stream);
        m_stream = nullptr;
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }
    std::string text()
    {
        char buffer[81];
        EXPECT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
        return buffer;
    }
    std::vector<int> ints(int n, int expect = 0)
    {
        std::vector<int> v(n, -12345);
        EXPECT_EQ(vdm_EnSightStreamReadInt(m_stream, n, v.data()), expect);
        return v;
    }
    std::vector<float> floats(int n, int expect = 0)
    {
        std::vector<float> v(n, -12345.f);
        EXPECT_EQ(vdm_EnSightStreamReadFloat(m_stream, n, v.data()), expect);
        return v;
    }
    int swap()
    {
        int s = -2;
        vdm_EnSightStreamGetSwap(m_stream, &s);
        return s;
    }
    int detect(const std::string& bytes, int* swapOut)
    {
        const std::string p = m_dir + "/detect" + std::to_string(m_files++);
        EXPECT_TRUE(KitTestWriteFile(p, bytes));
        int format = -1;
        EXPECT_EQ(vdm_EnSightStreamDetect(p.c_str(), &format, swapOut), 0);
        return format;
    }

    std::string m_dir;
    int m_files = 0;
    std::FILE* m_file = nullptr;
    vdm_EnSightStream* m_stream = nullptr;
};

std::string Padded(const std::string& t)
{
    std::string s = t;
    s.resize(80, ' ');
    return s;
}

const Encoding kAll[] = {Encoding::CBinary, Encoding::CBinarySwapped, Encoding::Fortran,
                         Encoding::FortranSwapped, Encoding::AsciiGold, Encoding::Ascii6};

TEST_F(EnSightStreamTest, EveryEncodingDeliversTextsIntegersFloatsAndParticleLines)
{
    for (Encoding e : kAll) {
        SCOPED_TRACE(enstest::NameOf(e));
        DataFile f(e);
        f.text("part");
        f.ints({1});
        f.text("coordinates");
        f.ints({3, -2, 1000});
        f.floats({1.5f, -2.25f, 1e-3f, 12345.f});
        f.mixed(7, 1.0f, -2.0f, 0.5f);
        f.text("END");
        open(f);
        EXPECT_EQ(text(), Padded("part"));
        EXPECT_EQ(ints(1), std::vector<int>({1}));
        EXPECT_EQ(text(), Padded("coordinates"));
        EXPECT_EQ(ints(3), std::vector<int>({3, -2, 1000}));
        const std::vector<float> v = floats(4);
        EXPECT_FLOAT_EQ(v[0], 1.5f);
        EXPECT_FLOAT_EQ(v[1], -2.25f);
        EXPECT_FLOAT_EQ(v[2], 1e-3f);
        EXPECT_FLOAT_EQ(v[3], 12345.f);
        const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                              VDM_ENSIGHTSTREAM_FLOAT};
        unsigned char words[16];
        ASSERT_EQ(vdm_EnSightStreamReadMixed(m_stream, 4, kinds, words), 0);
        int id = 0;
        float xyz[3];
        std::memcpy(&id, words, 4);
        std::memcpy(xyz, words + 4, 12);
        EXPECT_EQ(id, 7);
        EXPECT_FLOAT_EQ(xyz[0], 1.0f);
        EXPECT_FLOAT_EQ(xyz[1], -2.0f);
        EXPECT_FLOAT_EQ(xyz[2], 0.5f);
        EXPECT_EQ(text(), Padded("END"));
        // The end of the file fails every read.
        char buffer[81];
        EXPECT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 1);
        EXPECT_EQ(ints(1, 1).size(), 1u);
        // The byte order of C binary data is decided by the first integer read.
        if (e == Encoding::CBinary || e == Encoding::CBinarySwapped) {
            EXPECT_EQ(swap(), e == Encoding::CBinarySwapped ? 1 : 0);
        }
    }
}

TEST_F(EnSightStreamTest, DetectionTellsTheEncodingFromTheFirstEightyBytes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int format;
        int swap;
    };
    DataFile fortran(Encoding::Fortran), swapped(Encoding::FortranSwapped), cbin(Encoding::CBinary);
    fortran.text("Fortran Binary");
    swapped.text("FORTRAN BINARY");
    cbin.text("c binary");
    DataFile notFortran(Encoding::Fortran);
    notFortran.text("Binary Fortran");
    const std::vector<Case> cases = {
        {"C binary, any case", cbin.bytes, VDM_ENSIGHTSTREAM_CBINARY, -1},
        {"Fortran native", fortran.bytes + std::string(20, '\0'), VDM_ENSIGHTSTREAM_FORTRAN, 0},
        {"Fortran swapped", swapped.bytes, VDM_ENSIGHTSTREAM_FORTRAN, 1},
        {"record of 80 without the text", notFortran.bytes, VDM_ENSIGHTSTREAM_ASCII, 0},
        {"ASCII", Padded("EnSight Gold geometry") + "\n", VDM_ENSIGHTSTREAM_ASCII, 0},
        {"shorter than 80 bytes", "C Binary\n", VDM_ENSIGHTSTREAM_ASCII, 0},
        {"empty", "", VDM_ENSIGHTSTREAM_ASCII, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int s = -2;
        EXPECT_EQ(detect(c.bytes, &s), c.format);
        EXPECT_EQ(s, c.swap);
    }
    int format = -1, s = -2;
    EXPECT_EQ(vdm_EnSightStreamDetect((m_dir + "/missing").c_str(), &format, &s), 1);
    EXPECT_EQ(format, VDM_ENSIGHTSTREAM_ASCII);
    EXPECT_EQ(s, 0);
}

TEST_F(EnSightStreamTest, CBinaryByteOrderIsDecidedFromTheData)
{
    // A first integer of 80 is plausible: native, and the order stays for later reads.
    open(enstest::Word(80, false) + enstest::Word(0x01000000, false), VDM_ENSIGHTSTREAM_CBINARY, -1);
    EXPECT_EQ(ints(1)[0], 80);
    EXPECT_EQ(swap(), 0);
    EXPECT_EQ(ints(1)[0], 0x01000000);
    // 80 byte-reversed reads as 1,342,177,280 natively: swapped, and every later read swaps.
    open(enstest::Word(80, true) + enstest::Word(5, true) + enstest::FloatWord(2.5f, true), VDM_ENSIGHTSTREAM_CBINARY,
         -1);
    EXPECT_EQ(ints(1)[0], 80);
    EXPECT_EQ(swap(), 1);
    EXPECT_EQ(ints(1)[0], 5);
    EXPECT_FLOAT_EQ(floats(1)[0], 2.5f);
    // A float block with every magnitude at most 1e20 is delivered natively and decides nothing.
    open(enstest::FloatWord(1e20f, false) + enstest::FloatWord(-3.f, false) + enstest::Word(7, false),
         VDM_ENSIGHTSTREAM_CBINARY, -1);
    const std::vector<float> plain = floats(2);
    EXPECT_FLOAT_EQ(plain[0], 1e20f);
    EXPECT_FLOAT_EQ(plain[1], -3.f);
    EXPECT_EQ(swap(), -1);
    EXPECT_EQ(ints(1)[0], 7);
    EXPECT_EQ(swap(), 0);
    // A block holding 1e30 when read natively is swapped data: reversed, and the order kept.
    float big = 0;
    {
        const std::string w = enstest::FloatWord(1e30f, false);
        std::string r = w;
        std::swap(r[0], r[3]), std::swap(r[1], r[2]);
        std::memcpy(&big, r.data(), 4); // the value whose swapped bytes read as 1e30
    }
    open(enstest::FloatWord(1.0f, true) + enstest::FloatWord(big, true) + enstest::Word(9, true),
         VDM_ENSIGHTSTREAM_CBINARY, -1);
    const std::vector<float> reversed = floats(2);
    EXPECT_EQ(swap(), 1);
    EXPECT_FLOAT_EQ(reversed[0], 1.0f);
    EXPECT_EQ(std::memcmp(&reversed[1], &big, 4), 0);
    EXPECT_EQ(ints(1)[0], 9);
    // A particle line decides by its first value's kind.
    const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                          VDM_ENSIGHTSTREAM_FLOAT};
    open(enstest::Word(12, true) + enstest::FloatWord(1.f, true) + enstest::FloatWord(2.f, true) +
             enstest::FloatWord(3.f, true),
         VDM_ENSIGHTSTREAM_CBINARY, -1);
    int words[4];
    ASSERT_EQ(vdm_EnSightStreamReadMixed(m_stream, 4, kinds, words), 0);
    EXPECT_EQ(words[0], 12);
    EXPECT_EQ(swap(), 1);
    // A short read fails.
    open(enstest::Word(1, false) + "ab", VDM_ENSIGHTSTREAM_CBINARY, -1);
    ints(2, 1);
}

TEST_F(EnSightStreamTest, FortranRequestsSpanRecordsAndCheckTheirMarkers)
{
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        DataFile f(swapped ? Encoding::FortranSwapped : Encoding::Fortran);
        f.ints({1, 2, 3, 4, 5, 6});
        f.ints({7, 8, 9, 10, 11, 12, 13, 14});
        f.text("after");
        open(f);
        // 10 words over records of 6 and 8: 6 + 4, and 4 words of the second stay open.
        std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(ints(10), expected);
        EXPECT_EQ(m_stream->recordLength, 32);
        EXPECT_EQ(m_stream->recordUsed, 4);
        // A text cannot be read while a record is partly consumed.
        char buffer[81];
        EXPECT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 1);
        expected = {11, 12, 13, 14};
        EXPECT_EQ(ints(4), expected);
        EXPECT_EQ(m_stream->recordLength, 0);
        EXPECT_EQ(text(), Padded("after"));
    }
    struct Bad
    {
        const char* what;
        int leading;
        int trailing;
    };
    for (const Bad& b : {Bad{"trailing marker differs", 8, 12}, Bad{"leading marker 0", 0, 0},
                         Bad{"negative marker", -8, -8}}) {
        SCOPED_TRACE(b.what);
        DataFile f(Encoding::Fortran);
        f.record(enstest::Word(1, false) + enstest::Word(2, false), b.leading, b.trailing);
        open(f);
        ints(2, 1);
    }
    // A record that ends early fails the read.
    DataFile f(Encoding::Fortran);
    f.bytes = enstest::Word(16, false) + enstest::Word(1, false);
    open(f);
    ints(4, 1);
}

TEST_F(EnSightStreamTest, AsciiIntegersAreFixedFields)
{
    struct Case
    {
        const char* what;
        int wide;
        std::string text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"two 10-character columns", 1, "         1         2\n", {1, 2}},
        {"a partial last field of blanks and a digit", 0, "       1  3\n", {1, 3}},
        {"trailing blanks shorter than a field add nothing", 0, "       5   \n       6\n", {5, 6}},
        {"a whole field of blanks adds nothing", 0, "       5        \n       6\n", {5, 6}},
        {"empty lines are passed over", 1, "\n\n        42\n        43\n", {42, 43}},
        {"a comment ends the fields", 0, "       1# 2       3\n       4\n", {1, 4}},
        {"carriage returns end lines", 0, "       1\r\n      -2\r\n", {1, -2}},
        {"8-wide fields: a first field of blanks adds nothing", 0, "        12\n", {12}},
        {"a last line without a line feed", 1, "         9", {9}},
        {"numbers touch", 0, "      11      22      33", {11, 22, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.text, VDM_ENSIGHTSTREAM_ASCII, 0, c.wide);
        EXPECT_EQ(ints(static_cast<int>(c.expected.size())), c.expected);
    }
    // Of each line only the missing number of fields is taken: the rest of the line is dropped.
    open("       1       2       3\n       4\n", VDM_ENSIGHTSTREAM_ASCII, 0, 0);
    EXPECT_EQ(ints(2), std::vector<int>({1, 2}));
    EXPECT_EQ(ints(1), std::vector<int>({4}));
    // A field without a number, a value beyond the int range, the end of the file: failures.
    struct Bad
    {
        const char* text;
        int wide;
    };
    for (const Bad& b : {Bad{"       x\n", 0}, Bad{"9999999999\n", 1}, Bad{"       1\n", 0}}) {
        SCOPED_TRACE(b.text);
        open(b.text, VDM_ENSIGHTSTREAM_ASCII, 0, b.wide);
        ints(2, 1);
    }
}

TEST_F(EnSightStreamTest, AsciiFloatsAreTwelveCharacterFields)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"Fortran exponent letter", "1.00000D+00\n", {1.0f}},
        {"six fields of a line", " 1.00000e+00 2.00000e+00-3.00000e+00 4.00000e+00 5.00000e+00 6.00000e+00\n",
         {1, 2, -3, 4, 5, 6}},
        {"fields that touch", "0.00000e+0006.00000e+0000.00000e+000\n", {0, 6, 0}},
        {"partial last field", " 1.50000e+00 2.5\n", {1.5f, 2.5f}},
        {"one value per line", " 1.00000e-03\n-2.50000e+02\n", {1e-3f, -250.f}},
        {"a comment", " 7.00000e+00# 8.00000e+00\n 9.00000e+00\n", {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.text, VDM_ENSIGHTSTREAM_ASCII, 0);
        const std::vector<float> v = floats(static_cast<int>(c.expected.size()));
        for (std::size_t k = 0; k < v.size(); ++k)
            EXPECT_FLOAT_EQ(v[k], c.expected[k]) << k;
    }
    // Beyond the float range: infinity, or zero.
    open(" 1.00000e+50-1.00000e+50 1.00000e-50\n", VDM_ENSIGHTSTREAM_ASCII, 0);
    const std::vector<float> v = floats(3);
    EXPECT_TRUE(std::isinf(v[0]) && v[0] > 0);
    EXPECT_TRUE(std::isinf(v[1]) && v[1] < 0);
    EXPECT_EQ(v[2], 0.0f);
    open("         abc\n", VDM_ENSIGHTSTREAM_ASCII, 0);
    floats(1, 1);
}

TEST_F(EnSightStreamTest, AsciiTextsAndParticleLines)
{
    // A '#' starts a comment, also inside a description line; the rest is blank padded.
    open("part 1 # comment\n" + std::string(200, 'x') + "\nnext\n", VDM_ENSIGHTSTREAM_ASCII, 0);
    EXPECT_EQ(text(), Padded("part 1 "));
    // A long line is cut at 80 characters and its rest passed over.
    EXPECT_EQ(text(), std::string(80, 'x'));
    EXPECT_EQ(text(), Padded("next"));
    // A shorter length copies that many characters.
    open("abcdefgh\n", VDM_ENSIGHTSTREAM_ASCII, 0);
    char four[5];
    ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 4, four), 0);
    EXPECT_STREQ(four, "abcd");

    // Particle lines: a line without fields is passed over; a line with fewer fields fails.
    const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                          VDM_ENSIGHTSTREAM_FLOAT};
    open("\n       3 1.00000e+00 2.00000e+00 3.0\n       4 1.00000e+00\n", VDM_ENSIGHTSTREAM_ASCII, 0, 0);
    unsigned char words[16];
    ASSERT_EQ(vdm_EnSightStreamReadMixed(m_stream, 4, kinds, words), 0);
    float z = 0;
    std::memcpy(&z, words + 12, 4);
    EXPECT_FLOAT_EQ(z, 3.0f);
    EXPECT_EQ(vdm_EnSightStreamReadMixed(m_stream, 4, kinds, words), 1);
}

TEST_F(EnSightStreamTest, PositionsLookAheadAndStepBack)
{
    for (Encoding e : {Encoding::AsciiGold, Encoding::Fortran, Encoding::CBinary}) {
        SCOPED_TRACE(enstest::NameOf(e));
        DataFile f(e);
        f.text("part");
        f.ints({4, 5});
        f.text("block");
        open(f);
        const std::int64_t size = static_cast<std::int64_t>(f.bytes.size());
        EXPECT_EQ(vdm_EnSightStreamRemaining(m_stream), size);
        EXPECT_EQ(text(), Padded("part"));
        vdm_EnSightStreamPos pos;
        vdm_EnSightStreamGetPos(m_stream, &pos);
        EXPECT_EQ(ints(1)[0], 4);
        ASSERT_EQ(vdm_EnSightStreamSetPos(m_stream, &pos), 0);
        EXPECT_EQ(ints(2), std::vector<int>({4, 5}));
        EXPECT_EQ(text(), Padded("block"));
        EXPECT_EQ(vdm_EnSightStreamRemaining(m_stream), 0);
        // A position outside the buffer is reached by seeking.
        vdm_EnSightStreamPos start = {0, 0, 0};
        ASSERT_EQ(vdm_EnSightStreamSetPos(m_stream, &start), 0);
        EXPECT_EQ(text(), Padded("part"));
    }
    // A stream attached to a file keeps its position; format 0 reads nothing.
    open(std::string("skip") + enstest::Word(3, false), VDM_ENSIGHTSTREAM_CBINARY, 0);
    vdm_EnSightStreamEnd(m_stream);
    std::fseek(m_file, 4, SEEK_SET);
    m_stream = vdm_EnSightStreamBegin();
    vdm_EnSightStreamSetFile(m_stream, m_file);
    vdm_EnSightStreamSetFormat(m_stream, VDM_ENSIGHTSTREAM_NONE);
    int v = -1;
    EXPECT_EQ(vdm_EnSightStreamReadInt(m_stream, 1, &v), 0);
    EXPECT_EQ(v, -1);
    vdm_EnSightStreamSetFormat(m_stream, VDM_ENSIGHTSTREAM_CBINARY);
    EXPECT_EQ(ints(1)[0], 3);
}

TEST_F(EnSightStreamTest, LargeBlocksAndLongLinesPassTheBuffer)
{
    // More values than the read buffer holds, in one request and in pieces.
    const int n = VDM_ENSIGHTSTREAM_BLOCK / 2 + 7;
    std::vector<int> values(n);
    for (int k = 0; k < n; ++k)
        values[k] = k * 3 - 100;
    DataFile f(Encoding::Fortran);
    f.text("x");
    f.ints(values);
    f.ints(values);
    open(f);
    text();
    EXPECT_EQ(ints(n), values);
    std::vector<int> second(n);
    ASSERT_EQ(vdm_EnSightStreamReadInt(m_stream, 5, second.data()), 0);
    ASSERT_EQ(vdm_EnSightStreamReadInt(m_stream, n - 5, second.data() + 5), 0);
    EXPECT_EQ(second, values);
    // A line longer than the buffer.
    std::string line(3 * VDM_ENSIGHTSTREAM_BLOCK, ' ');
    line += "        17\n        18\n";
    open(line, VDM_ENSIGHTSTREAM_ASCII, 0, 1);
    EXPECT_EQ(ints(2), std::vector<int>({17, 18}));
}

// ---------------------------------------------------------------- the samples

std::string Sample(const char* name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/ensight/" + name;
}

bool Present(const std::string& p)
{
    return access(p.c_str(), R_OK) == 0;
}

// The 4-byte word at the offset, in the file's byte order.
std::int32_t WordAt(const std::string& bytes, std::size_t offset, bool bigEndian)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    const std::uint32_t u = bigEndian ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                                         std::uint32_t(b[2]) << 8 | b[3])
                                      : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 |
                                         std::uint32_t(b[1]) << 8 | b[0]);
    std::int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

float FloatAt(const std::string& bytes, std::size_t offset, bool bigEndian)
{
    const std::int32_t w = WordAt(bytes, offset, bigEndian);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

bool HostIsBigEndian()
{
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

std::string TextAt(const std::string& bytes, std::size_t offset)
{
    std::string t = bytes.substr(offset, 80);
    for (char& c : t)
        if (c == '\0')
            c = ' ';
    return t;
}

std::string Trimmed(const char* text)
{
    std::string t = text;
    const std::size_t end = t.find_last_not_of(" \0", std::string::npos, 2);
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}

// The C binary geometry files of the samples: the header texts, the optional extents, the
// first part's number, its description and its coordinate count, and its first x values, as
// the test finds them at their offsets. blow2_bin and naca_bin were written on big-endian
// machines, test_bin on a little-endian one: the stream finds each order from the data.
TEST_F(EnSightStreamTest, SampleBinaryGeometryFilesBeginAsTheirBytesSay)
{
    struct Case
    {
        const char* name;
        bool bigEndian;
    };
    for (const Case& c : {Case{"blow2_bin/blow2_bin.geo000", true}, Case{"naca_bin/naca.gold.bin.geo", true},
                          Case{"test_bin/test_bin.geo", false}}) {
        const char* name = c.name;
        const bool big = c.bigEndian;
        SCOPED_TRACE(name);
        const std::string p = Sample(name);
        if (!Present(p))
            GTEST_SKIP() << "test data absent: " << p;
        const std::string bytes = KitTestReadFile(p);
        int format = 0, s = -2;
        ASSERT_EQ(vdm_EnSightStreamDetect(p.c_str(), &format, &s), 0);
        EXPECT_EQ(format, VDM_ENSIGHTSTREAM_CBINARY);
        EXPECT_EQ(s, -1);
        openPath(p, format, s);
        std::size_t at = 0;
        for (int k = 0; k < 5; ++k, at += 80) {
            char buffer[81];
            ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
            EXPECT_EQ(Trimmed(buffer), Trimmed(TextAt(bytes, at).c_str())) << k;
        }
        EXPECT_EQ(bytes.compare(0, 8, "C Binary"), 0);
        char buffer[81];
        ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
        if (TextAt(bytes, at).compare(0, 7, "extents") == 0) {
            at += 80;
            const std::vector<float> box = floats(6);
            // Plausible either way, the extents leave the order open and come in the
            // machine's order (the geometry reader does not keep them).
            EXPECT_EQ(swap(), -1);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(box[k], FloatAt(bytes, at + 4 * k, HostIsBigEndian()));
            at += 24;
            ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
        }
        EXPECT_EQ(Trimmed(buffer), "part");
        at += 80;
        EXPECT_EQ(ints(1)[0], WordAt(bytes, at, big));
        EXPECT_EQ(swap(), big != HostIsBigEndian() ? 1 : 0);
        at += 4;
        ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
        EXPECT_EQ(Trimmed(buffer), Trimmed(TextAt(bytes, at).c_str()));
        at += 80;
        ASSERT_EQ(vdm_EnSightStreamReadString(m_stream, 80, buffer), 0);
        const std::string kind = Trimmed(buffer);
        at += 80;
        if (kind == "coordinates") {
            const int n = ints(1)[0];
            EXPECT_EQ(n, WordAt(bytes, at, big));
            at += 4;
            ASSERT_GT(n, 0);
            ASSERT_LE(static_cast<std::int64_t>(n) * 4, vdm_EnSightStreamRemaining(m_stream));
            const std::vector<float> x = floats(n);
            for (int k = 0; k < n; k += n / 7 + 1)
                EXPECT_FLOAT_EQ(x[k], FloatAt(bytes, at + 4 * k, big)) << k;
        } else {
            // A structured block: its three dimensions.
            EXPECT_EQ(kind.compare(0, 5, "block"), 0) << kind;
            const std::vector<int> ijk = ints(3);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(ijk[k], WordAt(bytes, at + 4 * k, big));
        }
    }
}

// The ASCII geometry files of the Gold and EnSight 6 element samples: the header lines, the
// node count and every coordinate against the columns the test cuts from the lines itself.
TEST_F(EnSightStreamTest, SampleAsciiGeometryFilesReadAsTheirLinesSay)
{
    struct Case
    {
        const char* name;
        int wide;
        int texts;     // lines before the count
        int perLine;   // coordinates per line
    };
    for (const Case& c : {Case{"elements/elements.geo", 1, 8, 1}, Case{"elements6/elements6.geo", 0, 5, 3}}) {
        SCOPED_TRACE(c.name);
        const std::string p = Sample(c.name);
        if (!Present(p))
            GTEST_SKIP() << "test data absent: " << p;
        std::vector<std::string> lines;
        {
            const std::string bytes = KitTestReadFile(p);
            std::size_t at = 0;
            while (at < bytes.size()) {
                const std::size_t lf = bytes.find('\n', at);
                lines.push_back(bytes.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
                at = lf == std::string::npos ? bytes.size() : lf + 1;
            }
        }
        int format = 0, s = -2;
        ASSERT_EQ(vdm_EnSightStreamDetect(p.c_str(), &format, &s), 0);
        EXPECT_EQ(format, VDM_ENSIGHTSTREAM_ASCII);
        openPath(p, format, s, c.wide);
        for (int k = 0; k < c.texts; ++k) {
            if (k == 5 && c.wide) {
                // The Gold part number, 10 wide.
                EXPECT_EQ(ints(1)[0], std::stoi(lines[k]));
                continue;
            }
            EXPECT_EQ(Trimmed(text().c_str()), lines[k]) << k;
        }
        const int n = ints(1)[0];
        EXPECT_EQ(n, std::stoi(lines[c.texts]));
        ASSERT_EQ(n, 108);
        const std::vector<float> x = floats(c.perLine == 1 ? n : 3 * n);
        for (std::size_t k = 0; k < x.size(); ++k) {
            const std::string& line = lines[c.texts + 1 + k / c.perLine];
            const float expected = std::stof(line.substr(12 * (k % c.perLine), 12));
            EXPECT_FLOAT_EQ(x[k], expected) << k;
        }
    }
}

} // namespace

} // namespace en_sight_stream_test
