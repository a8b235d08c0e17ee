// The section reader of Fluent files: tokens and nesting levels, decimal and hexadecimal
// integers, binary bodies of either precision and byte order, skipping of text and binary
// sections, long lines, positions, gzip files and the position record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/system/vsy_Error.h"

namespace fluent_libio_test {

namespace {

class FluentLibio : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("fluentio_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_io = vdm_FLUENTLibioBegin();
        ASSERT_NE(m_io, nullptr);
    }
    void TearDown() override
    {
        vdm_FLUENTLibioEnd(m_io);
        KitTest::TearDown();
    }
    // Writes the bytes and opens them; the open's status.
    int open(const std::string& bytes, const std::string& name = "f.cas")
    {
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(KitTestWriteFile(path, bytes));
        int status = -1;
        vdm_FLUENTLibioOpen(m_io, path.c_str(), &status);
        return status;
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // One read of a kind: "i" integer, "d" real, "s" string, "(" start, "k" skip; the status,
    // the value as text and the level after it.
    struct Step
    {
        int status;
        std::string value;
        int level;
    };
    Step read(char kind)
    {
        Step s{0, "", 0};
        if (kind == 'i') {
            int v = -1;
            vdm_FLUENTLibioDatai(m_io, &v, &s.status);
            s.value = std::to_string(v);
        } else if (kind == 'd') {
            double v = -1;
            vdm_FLUENTLibioDatad(m_io, &v, &s.status);
            char text[40];
            std::snprintf(text, sizeof text, "%g", v);
            s.value = text;
        } else if (kind == 's') {
            char text[VDM_FLUENTLIBIO_TOKEN];
            vdm_FLUENTLibioDatac(m_io, text, &s.status);
            s.value = text;
        } else if (kind == '(') {
            vdm_FLUENTLibioStart(m_io, &s.status);
        } else {
            vdm_FLUENTLibioSkip(m_io, &s.status);
        }
        s.level = m_io->level;
        return s;
    }

    std::string m_dir;
    vdm_FLUENTLibio* m_io = nullptr;
};

std::string Words(const std::vector<std::int32_t>& words, bool big)
{
    fluenttest::Case c;
    c.bigEndian = big;
    for (std::int32_t w : words)
        c.word(w);
    return c.bytes;
}

std::string Reals(const std::vector<double>& values, fluenttest::Encoding e, bool big)
{
    fluenttest::Case c;
    c.bigEndian = big;
    for (double v : values)
        c.real(v, e);
    return c.bytes;
}

// The text edge cases: each line of reads, its statuses, values and levels.
TEST_F(FluentLibio, TokensNumbersAndLevelsAsTabled)
{
    const struct
    {
        const char* what;
        std::string text;
        int mode;
        std::string kinds; // one read per character
        std::vector<Step> expected;
    } cases[] = {
        {"a quoted text keeps its blanks and parentheses",
         "(0 \"a (b) c\")\n",
         1,
         "ssss",
         {{4, "", 1}, {1, "0", 1}, {1, "a (b) c", 1}, {5, "", 0}}},
        {"hexadecimal integers of a section header",
         "(10 (0 1 3ab 0))\n",
         2,
         "iiiiiiiii",
         {{4, "-1", 1}, {1, "16", 1}, {4, "-1", 2}, {1, "0", 2}, {1, "1", 2}, {1, "939", 2}, {1, "0", 2},
          {5, "-1", 1}, {5, "-1", 0}}},
        {"blank lines, lines of blanks, lines of semicolons and carriage returns between tokens",
         "(1\r\n\n    \n;;; a remark (\n  2 )\r\n",
         1,
         "(iii",
         {{1, "", 1}, {1, "1", 1}, {1, "2", 1}, {5, "-1", 0}}},
        {"an empty quoted text reads as integer 0 with status 1",
         "\"\" 7\n",
         1,
         "ii",
         {{1, "0", 0}, {1, "7", 0}}},
        {"a quoted number converts; a quoted word does not",
         "\"12\" \"ab\"\n",
         1,
         "ii",
         {{1, "12", 0}, {3, "0", 0}}},
        {"reals in the C locale, a sign, exponents",
         "(1.5e3 -2.25 +.5 1e400 1e-400 #t)\n",
         1,
         "(dddddd",
         {{1, "", 1}, {1, "1500", 1}, {1, "-2.25", 1}, {1, "0.5", 1}, {1, "inf", 1}, {1, "0", 1}, {3, "0", 1}}},
        {"a quote before a bar and a blank stays in the token",
         "(a\"| b\")\n",
         1,
         "(ss",
         {{1, "", 1}, {1, "a\"|", 1}, {1, "b)", 1}}},
        {"a word where a list should start ends the call",
         "word (x)\n",
         1,
         "((s",
         {{1, "", 0}, {1, "", 1}, {1, "x", 1}}},
        {"skip after a section's index passes any nesting inside",
         "(12 (a (b \")\" (c)) d) e) (13)\n",
         1,
         "(ik(i",
         {{1, "", 1}, {1, "12", 1}, {1, "", 0}, {1, "", 1}, {1, "13", 1}}},
        {"the end of the file",
         "(5",
         1,
         "(iii",
         {{1, "", 1}, {1, "5", 1}, {2, "-1", 1}, {2, "-1", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.text), 0);
        vdm_FLUENTLibioSetMode(m_io, c.mode);
        ASSERT_EQ(c.kinds.size(), c.expected.size());
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            const Step got = read(c.kinds[i]);
            EXPECT_EQ(got.status, c.expected[i].status) << "read " << i;
            if (!c.expected[i].value.empty()) {
                EXPECT_EQ(got.value, c.expected[i].value) << "read " << i;
            }
            EXPECT_EQ(got.level, c.expected[i].level) << "read " << i;
        }
    }
    expectNoReport();
}

TEST_F(FluentLibio, LongTokensAreCutWithStatusSix)
{
    const std::string word254(254, 'w'), word255(255, 'x'), word300(300, 'y'), digits(300, '1');
    ASSERT_EQ(open(word254 + " " + word255 + " " + word300 + " " + digits + " 5\n"), 0);
    EXPECT_EQ(read('s').status, 1);
    const Step cut255 = read('s');
    EXPECT_EQ(cut255.status, 6);
    EXPECT_EQ(cut255.value, word255);
    const Step cut300 = read('s');
    EXPECT_EQ(cut300.status, 6);
    EXPECT_EQ(cut300.value, std::string(255, 'y'));
    EXPECT_EQ(read('i').status, 6); // a number longer than a token
    EXPECT_EQ(read('i').value, "5");
}

// Lines longer than the buffer's first capacity are read whole; beyond the largest
// capacity they come in pieces whose tokens join.
TEST_F(FluentLibio, LinesOfAnyLength)
{
    std::string line = "(";
    for (int i = 0; i < 600000; ++i)
        line += std::to_string(i % 10) + " ";
    line += "tail)\n(9)\n";
    ASSERT_EQ(open(line), 0);
    EXPECT_EQ(read('(').status, 1);
    for (int i = 0; i < 600000; ++i) {
        const Step s = read('i');
        ASSERT_EQ(s.status, 1);
        ASSERT_EQ(s.value, std::to_string(i % 10)) << i;
    }
    EXPECT_EQ(read('s').value, "tail");
    EXPECT_EQ(m_io->capacity, 2 * VDM_FLUENTLIBIO_LINE);

    // A token across the end of the largest buffer.
    std::string huge(VDM_FLUENTLIBIO_MAXLINE - 3, ' ');
    huge += "abcdef ghi\n";
    ASSERT_EQ(open(huge, "huge.cas"), 0);
    EXPECT_EQ(read('s').value, "abcdef");
    EXPECT_EQ(read('s').value, "ghi");
    EXPECT_EQ(read('s').status, 2);
    EXPECT_LE(m_io->capacity, VDM_FLUENTLIBIO_MAXLINE);
}

TEST_F(FluentLibio, BinaryValuesInEitherByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // A leading 0 leaves the order undecided; the next value decides it.
        const std::string bytes = "(\n(" + Words({0, 5, 300, 7, -2}, big) + Reals({1.5, -2.0}, fluenttest::Double, big) +
                                  Reals({0.25f}, fluenttest::Single, big) + ")\n";
        ASSERT_EQ(open(bytes), 0);
        vdm_FLUENTLibioSetMode(m_io, 1);
        vdm_FLUENTLibioSetParami(m_io, 1, -1);
        EXPECT_EQ(read('(').status, 1);
        vdm_FLUENTLibioSetMode(m_io, 4);
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('i').value, "0");
        EXPECT_EQ(m_io->swap, -1);
        EXPECT_EQ(read('i').value, "5");
        EXPECT_EQ(m_io->swap, big ? 1 : 0);
        int v[3] = {};
        int st = 0;
        vdm_FLUENTLibioDataiv(m_io, 3, v, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{300, 7, -2}));
        EXPECT_EQ(read('d').value, "1.5");
        EXPECT_EQ(read('d').value, "-2");
        vdm_FLUENTLibioSetMode(m_io, 3);
        EXPECT_EQ(read('d').value, "0.25");
        EXPECT_EQ(read('d').status, 3); // the ")" and the line feed are 2 bytes: no 4-byte value
        // Dataiv: the first integer decides for all of them.
        ASSERT_EQ(open("x\n(" + Words({258, 0}, big)), 0);
        vdm_FLUENTLibioSetMode(m_io, 1);
        EXPECT_EQ(read('s').value, "x");
        vdm_FLUENTLibioSetParami(m_io, 1, -1);
        vdm_FLUENTLibioSetMode(m_io, 3);
        EXPECT_EQ(read('(').status, 1);
        vdm_FLUENTLibioDataiv(m_io, 2, v, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(v[0], 258);
        EXPECT_EQ(v[1], 0);
    }
    // No "(" where a binary body starts.
    ASSERT_EQ(open("x"), 0);
    vdm_FLUENTLibioSetMode(m_io, 4);
    EXPECT_EQ(read('(').status, 6);
    EXPECT_EQ(read('(').status, 2);
}

TEST_F(FluentLibio, TinyDoublesReadAsZeroWhenAsked)
{
    for (const int flag : {0, 1}) {
        ASSERT_EQ(open("x\n(" + Reals({1e-40, -1e-38, 2e-37}, fluenttest::Double, false)), 0);
        EXPECT_EQ(read('s').value, "x");
        vdm_FLUENTLibioSetMode(m_io, 4);
        vdm_FLUENTLibioSetParami(m_io, 1, 0);
        vdm_FLUENTLibioSetParami(m_io, 2, flag);
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('d').value, flag ? "0" : "1e-40");
        EXPECT_EQ(read('d').value, flag ? "0" : "-1e-38");
        EXPECT_EQ(read('d').value, "2e-37");
    }
}

// A binary section is skipped over its body, whatever bytes it holds, to its end marker;
// a header line right after a marker counts its parentheses.
TEST_F(FluentLibio, BinarySectionsSkipToTheirEndMarker)
{
    // Parentheses, line feeds and the marker's words inside the body do not count.
    const std::string body = "(" + Words({0x0a29, 0x0a28, 0x28}, false) + "xEnd of Binar" + Words({1}, false) + ")";
    const std::string text = "(3010 (1 1 3 1 3)\n" + body + "\nEnd of Binary Section   3010)\n(12 (0 1 2 0))\n" +
                             "(2012 (1 1 2 1 4)\nEnd of Binary Section   2012)\n(0 \"next\")\n";
    ASSERT_EQ(open(text), 0);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "3010");
    vdm_FLUENTLibioSetMode(m_io, 4);
    EXPECT_EQ(read('k').status, 1);
    EXPECT_EQ(m_io->level, 0);
    vdm_FLUENTLibioSetMode(m_io, 1);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "12");
    EXPECT_EQ(read('k').level, 0);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "2012");
    vdm_FLUENTLibioSetMode(m_io, 3);
    EXPECT_EQ(read('k').level, 0);
    vdm_FLUENTLibioSetMode(m_io, 1);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "0");
    EXPECT_EQ(read('s').value, "next");

    // Values read before the skip; the marker after the body. In a binary mode a line of
    // semicolons is a line like any other.
    ASSERT_EQ(open("(2013 (1 1 2 3 4)\n(" + Words({7, 8, 9, 10}, false) + ")\nEnd of Binary Section 2013)\n;;; x\n",
                   "values.cas"),
              0);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "2013");
    EXPECT_EQ(read('(').level, 2);
    EXPECT_EQ(read('k').level, 1); // the header group
    vdm_FLUENTLibioSetMode(m_io, 3);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "7");
    EXPECT_EQ(read('k').level, 0);
    EXPECT_EQ(read('s').value, ";;;");

    // A file that ends inside the binary body.
    ASSERT_EQ(open("(3010 (1 1 3 1 3)\n(" + Words({1, 2}, false), "cut.cas"), 0);
    vdm_FLUENTLibioSetMode(m_io, 1);
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "3010");
    vdm_FLUENTLibioSetMode(m_io, 4);
    EXPECT_EQ(read('k').status, 2);
    EXPECT_EQ(m_io->level, 0);
}

TEST_F(FluentLibio, PositionsBetweenSections)
{
    const std::string first = "(0 \"one\")\n", second = "(2012 (1 1 2 1 0)\n(" + Words({4, 7}, false) +
                                                     ")\nEnd of Binary Section 2012)\n";
    for (const bool gz : {false, true}) {
        SCOPED_TRACE(gz ? "gzip" : "plain");
        const std::string bytes = first + second + "(2 3)\n";
        ASSERT_EQ(open(gz ? KitTestGzip(bytes) : bytes, gz ? "p.cas.gz" : "p.cas"), 0);
        std::int64_t at = -1;
        vdm_FLUENTLibioGetPos(m_io, &at);
        EXPECT_EQ(at, 0);
        EXPECT_EQ(read('(').status, 1);
        vdm_FLUENTLibioGetPos(m_io, &at); // inside a section: refused
        expectReport("vdm_FLUENTLibioGetPos", SYS_ERROR_OPERATION, "Not in level=1");
        EXPECT_EQ(vsy_ObjectError(m_io), SYS_ERROR_OPERATION);
        EXPECT_EQ(at, 0);
        EXPECT_EQ(read('k').level, 0);
        vdm_FLUENTLibioGetPos(m_io, &at);
        EXPECT_EQ(at, static_cast<std::int64_t>(first.size()));
        // Read the binary section, then go back to it: the read-ahead starts again there.
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('i').value, "2012");
        EXPECT_EQ(read('(').level, 2);
        EXPECT_EQ(read('k').level, 1);
        vdm_FLUENTLibioSetMode(m_io, 3);
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('i').value, "4");
        vdm_FLUENTLibioSetPos(m_io, at);
        EXPECT_EQ(m_io->level, 0);
        vdm_FLUENTLibioSetMode(m_io, 1);
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('i').value, "2012");
        EXPECT_EQ(read('(').level, 2);
        EXPECT_EQ(read('k').level, 1);
        vdm_FLUENTLibioSetMode(m_io, 3);
        EXPECT_EQ(read('(').status, 1);
        EXPECT_EQ(read('i').value, "4");
        EXPECT_EQ(read('i').value, "7");
        EXPECT_EQ(read('k').level, 0);
        vdm_FLUENTLibioGetPos(m_io, &at);
        EXPECT_EQ(at, static_cast<std::int64_t>(first.size() + second.size()));
        std::int64_t size = 0;
        vdm_FLUENTLibioSize(m_io, &size);
        EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
        vdm_FLUENTLibioSetMode(m_io, 1);
        EXPECT_EQ(read('(').status, 1); // the size rewinds
        EXPECT_EQ(read('i').value, "0");
    }
}

TEST_F(FluentLibio, OpenCloseReopen)
{
    int status = -1;
    vdm_FLUENTLibioOpen(m_io, path("missing.cas").c_str(), &status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(m_io->file, nullptr);
    EXPECT_EQ(read('i').status, 2);
    EXPECT_EQ(open(std::string("(0 \"a\x01\")\n")), 12);
    EXPECT_NE(m_io->file, nullptr); // left open for the caller to close
    EXPECT_EQ(open(""), 12); // nothing to read
    EXPECT_EQ(open("(0 \"a\")\n(2 3)\n"), 0);

    EXPECT_EQ(read('(').status, 1);
    vdm_FLUENTLibioClose(m_io);
    EXPECT_EQ(read('i').status, 2);
    vdm_FLUENTLibioReopen(m_io); // from the start again
    EXPECT_EQ(read('(').status, 1);
    EXPECT_EQ(read('i').value, "0");
    vdm_FLUENTLibioReopen(m_io); // open: nothing happens
    EXPECT_EQ(read('s').value, "a");
    // A file that went away leaves the reader closed.
    vdm_FLUENTLibioClose(m_io);
    ASSERT_EQ(std::remove(path("f.cas").c_str()), 0);
    vdm_FLUENTLibioReopen(m_io);
    EXPECT_EQ(m_io->file, nullptr);
    EXPECT_EQ(read('(').status, 2);
    expectNoReport();
}

TEST_F(FluentLibio, ErrorsAndTheTextModesOfBinaryOperations)
{
    ASSERT_EQ(open("(1 2)\n"), 0);
    int status = 0;
    vdm_FLUENTLibioSkip(m_io, &status);
    expectReport("vdm_FLUENTLibioSkip", SYS_ERROR_OPERATION, "Not inside a section");
    vdm_FLUENTLibioSetParami(m_io, 3, 1);
    expectReport("vdm_FLUENTLibioSetParami", SYS_ERROR_ENUM, "type= 3");
    EXPECT_EQ(vsy_ObjectError(m_io), SYS_ERROR_ENUM);
    // In text modes a binary skip does nothing; Dataiv stops at the first read that fails.
    vdm_FLUENTLibioSkipBinary(m_io, 1, 5);
    EXPECT_EQ(read('(').status, 1);
    int v[4] = {-1, -1, -1, -1};
    vdm_FLUENTLibioDataiv(m_io, 4, v, &status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1, 2, -1, -1}));
    EXPECT_EQ(m_io->level, 0);
    char line[64];
    vdm_FLUENTLibioGetLine(m_io, line, sizeof line);
    EXPECT_STREQ(line, "(1 2)");
}

TEST_F(FluentLibio, SkipBinaryMovesOverValues)
{
    ASSERT_EQ(open("x\n(" + Words({1, 2, 3, 4, 5}, false) + Reals({2.5, 3.5}, fluenttest::Double, false)), 0);
    EXPECT_EQ(read('s').value, "x");
    vdm_FLUENTLibioSetMode(m_io, 4);
    EXPECT_EQ(read('(').status, 1);
    vdm_FLUENTLibioSkipBinary(m_io, 1, 3); // three 4-byte values
    EXPECT_EQ(read('i').value, "4");
    vdm_FLUENTLibioSkipBinary(m_io, 1, 1);
    vdm_FLUENTLibioSkipBinary(m_io, 0, 1); // one 8-byte value
    EXPECT_EQ(read('d').value, "3.5");
}

TEST_F(FluentLibio, PositionRecord)
{
    vdm_FLUENTLibPos* pos = vdm_FLUENTLibPosBegin();
    ASSERT_NE(pos, nullptr);
    std::int64_t p[6];
    int highest = -1, count = -1, kind = -1, number = -1;
    vdm_FLUENTLibPosInq(pos, p, &highest, &count, &kind, &number);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(count + kind + number, 0);
    vdm_FLUENTLibPosSet(pos, 700, 3); // the first store fills every slot
    vdm_FLUENTLibPosSet(pos, 900, 5);
    vdm_FLUENTLibPosSet(pos, 1, 7);   // no such slot
    vdm_FLUENTLibPosDef(pos, 4, 2, 10);
    vdm_FLUENTLibPosInc(pos);
    vdm_FLUENTLibPosInq(pos, p, &highest, &count, &kind, &number);
    EXPECT_EQ(std::vector<std::int64_t>(p, p + 6), (std::vector<std::int64_t>{700, 700, 700, 700, 900, 700}));
    EXPECT_EQ(highest, 5);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(number, 11);
    vdm_FLUENTLibPosEnd(pos);
}

} // namespace

} // namespace fluent_libio_test
