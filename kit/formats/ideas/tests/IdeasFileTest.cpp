// The universal-file record: detection of both forms, lines, fixed fields, real lines,
// binary texts and numbers, and the seek, tell and close that other records share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/tests/KitTestSupport.h"

namespace ideas_file_test {

namespace {

class IdeasFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Each test writes its files into a directory named after the test, so files of different
        // tests never share a path.
        m_dir = KitTestDirectory(
            (std::string("ideas_file_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        // The record is constructed before any open, so the close in TearDown runs on a
        // constructed record even when a test never opens a file.
        vdm_File_Construct(&m_file);
    }
    void TearDown() override
    {
        vdm_FileClose(&m_file);
        KitTest::TearDown();
    }
    // Opens a file of the bytes; 0 on success.
    int open(const std::string& bytes, const std::string& name = "f.unv")
    {
        const std::string path = m_dir + "/" + name;
        // A failed write is only an EXPECT, so the open still runs and its nonzero result reaches
        // the caller's ASSERT.
        EXPECT_TRUE(KitTestWriteFile(path, bytes));
        return vdm_FileOpen(&m_file, path.c_str());
    }

    std::string m_dir;
    vdm_File m_file;
};

// Gives the four host-order bytes of v, or those bytes reversed when swap is set. On a
// little-endian host, 1 gives 01 00 00 00, and swapped gives 00 00 00 01.
std::string Int4(int v, bool swap)
{
    std::string out(4, '\0');
    std::memcpy(&out[0], &v, 4);
    if (swap)
        std::swap(out[0], out[3]), std::swap(out[1], out[2]);
    return out;
}

TEST_F(IdeasFileTest, DetectionOfBothForms)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int result; // 0 accepted, 1 refused
        int binary, swap;
    };
    // A text file is accepted when the first line that is not blank and does not begin with '$' or
    // '*' starts with four blanks and -1. A binary file is "BUN " and three integers, 16 bytes in
    // all. A first line holding only a carriage return is refused, while an empty line is skipped.
    // A first integer of 7 is still accepted with swap 0, so only the byte-reversed 1 sets swap.
    const Case cases[] = {
        {"dataset line", "    -1\n  2411\n", 0, 0, 0},
        {"comment lines first", "$ comment\n* star\n\n    -1\n   151\n", 0, 0, 0},
        {"carriage return before the line feed", "    -1\r\n  2411\r\n", 0, 0, 0},
        {"first line other text", "hello\n    -1\n", 1, 0, 0},
        {"first line holds only a carriage return", "\r\n    -1\n", 1, 0, 0},
        {"three blanks (a FEMAP file)", "   -1\n   100\n", 1, 0, 0},
        {"comments only", "$ a\n* b\n", 1, 0, 0},
        {"empty file", "", 1, 0, 0},
        {"binary", "BUN " + Int4(1, false) + Int4(0, false) + Int4(0, false), 0, 1, 0},
        {"binary of the other byte order", "BUN " + Int4(1, true) + Int4(0, true) + Int4(0, true), 0, 1, 1},
        {"binary whose first integer is neither", "BUN " + Int4(7, false) + Int4(0, false) + Int4(0, false), 0, 1,
         0},
        {"binary shorter than 16 bytes", "BUN " + Int4(1, false) + Int4(0, false), 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open(c.bytes), 0);
        // binary is set to 9 first, so the later check proves Detect writes it rather than keeping
        // the value from construction or from the previous case.
        m_file.binary = 9;
        EXPECT_EQ(vdm_FileDetect(&m_file), c.result);
        if (c.result == 0) {
            EXPECT_EQ(m_file.binary, c.binary);
            EXPECT_EQ(m_file.swap, c.swap);
            EXPECT_EQ(m_file.possize, 8);
            // A text file is rewound, a binary one left after its head.
            EXPECT_EQ(vdm_FileTell(&m_file, nullptr), c.binary ? 16 : 0);
        }
    }
    // The byte-order integer reads 16777216 when the file is of the other order.
    EXPECT_EQ(Int4(1, true), Int4(16777216, false));
    expectNoReport();
}

TEST_F(IdeasFileTest, OpenSetsTheBudFlagByTheNamesEnd)
{
    // The flag follows only a lowercase ".bud" at the very end of the name. size is the file's
    // byte count, 7 for "    -1\n".
    ASSERT_EQ(open("    -1\n", "a.bud"), 0);
    EXPECT_EQ(m_file.bud, 1);
    EXPECT_EQ(m_file.size, 7);
    ASSERT_EQ(open("    -1\n", "a.BUD"), 0);
    EXPECT_EQ(m_file.bud, 0);
    ASSERT_EQ(open("    -1\n", "budget.unv"), 0);
    EXPECT_EQ(m_file.bud, 0);
    // A file that cannot be opened, or a null path, gives 1, and the missing file leaves stream
    // null.
    EXPECT_EQ(vdm_FileOpen(&m_file, (m_dir + "/missing.bud").c_str()), 1);
    EXPECT_EQ(m_file.stream, nullptr);
    EXPECT_EQ(vdm_FileOpen(&m_file, nullptr), 1);
}

TEST_F(IdeasFileTest, LinesKeepTheirEndsAndLongLinesAreCut)
{
    const std::string longLine(200, 'x');
    ASSERT_EQ(open("one\r\n" + longLine + "\nthree\nlast"), 0);
    char line[VDM_FILE_LINE];
    ASSERT_EQ(vdm_FileReadLine(&m_file, line), 0);
    EXPECT_STREQ(line, "one\r\n");
    ASSERT_EQ(vdm_FileReadLine(&m_file, line), 0);
    // The 200-character line is cut to VDM_FILE_LINECHARS characters. The rest of it, line feed
    // included, is dropped, since the next read gives "three\n".
    EXPECT_EQ(std::string(line), std::string(VDM_FILE_LINECHARS, 'x'));
    ASSERT_EQ(vdm_FileReadLine(&m_file, line), 0);
    EXPECT_STREQ(line, "three\n");
    ASSERT_EQ(vdm_FileReadLine(&m_file, line), 0);
    EXPECT_STREQ(line, "last");
    // At the end of the file the read gives 1 and leaves an empty string. The unterminated "last"
    // before it came back as it stands.
    EXPECT_EQ(vdm_FileReadLine(&m_file, line), 1);
    EXPECT_STREQ(line, "");

    ASSERT_EQ(open("a\nb\n    -1 and more\nc\n"), 0);
    // Reads through the first line that begins with the delimiter, even if more text follows on
    // it. A second call finds none and gives 1.
    EXPECT_EQ(vdm_FileSkipDataset(&m_file), 0);
    ASSERT_EQ(vdm_FileReadLine(&m_file, line), 0);
    EXPECT_STREQ(line, "c\n");
    EXPECT_EQ(vdm_FileSkipDataset(&m_file), 1);
    ASSERT_EQ(open("a\nb\n"), 0);
    EXPECT_EQ(vdm_FileSkipLines(&m_file, 2), 0);
    EXPECT_EQ(vdm_FileSkipLines(&m_file, 1), 1);
    // Only exactly four blanks and -1 count; three blanks or -2 do not.
    EXPECT_EQ(vdm_FileIsDelimiter("    -1"), 1);
    EXPECT_EQ(vdm_FileIsDelimiter("   -1"), 0);
    EXPECT_EQ(vdm_FileIsDelimiter("    -2"), 0);
}

TEST_F(IdeasFileTest, FixedFields)
{
    const std::string thirty(30, ' ');
    struct Case
    {
        const char* name;
        std::string line;
        int column, width;
        // value starts at 77 each time, so 77 means the field left it untouched. A field past the
        // line's end, all blanks or not a number leaves it. A field that begins at the end, at the
        // line feed or at a carriage return writes 0.
        int expected; // from 77
    } const cases[] = {
        {"seven blanks and 123", "       123", 0, 10, 123},
        {"a field of blanks keeps the value", "          5", 0, 10, 77},
        {"line shorter than the column", std::string(25, '1'), 30, 10, 77},
        {"line that ends at the column", thirty, 30, 10, 0},
        {"field that begins with the line feed", thirty + "\n", 30, 10, 0},
        {"field that begins with a carriage return", thirty + "\r\n", 30, 10, 0},
        {"field cut at the line's end", thirty + "  42", 30, 10, 42},
        {"neighbouring field not read", "         1        22", 0, 10, 1},
        {"second field", "         1        22", 10, 10, 22},
        {"negative", "        -7", 0, 10, -7},
        {"not a number keeps the value", "    abc   ", 0, 10, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = 77;
        vdm_FileFixedField(c.line.c_str(), c.column, c.width, &value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(IdeasFileTest, ScansReadFieldsAsTheFormatsDo)
{
    int v[4] = {9, 9, 9, 9};
    const char* end = nullptr;
    // Blanks before a field do not count to its width; digits beyond it start the next.
    EXPECT_EQ(vdm_FileScanInts("         1    12345678901", 10, 3, v, &end), 3);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 1234567890);
    EXPECT_EQ(v[2], 1);
    EXPECT_STREQ(end, "");
    v[3] = 9;
    // Only two numbers are found, so v[2] keeps 1 from the previous scan and v[3] keeps 9.
    EXPECT_EQ(vdm_FileScanInts("  3  4\n", 10, 4, v), 2);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], 9);
    EXPECT_EQ(vdm_FileScanInts("99999999999", 11, 1, v), 0); // beyond an int
    double x[3] = {0, 0, 0};
    // Width 13 splits the line into "  1.00000E+00", " -2.50000E-01" and "+3.0".
    EXPECT_EQ(vdm_FileScanReals("  1.00000E+00 -2.50000E-01+3.0", 13, 3, x), 3);
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], -0.25);
    EXPECT_DOUBLE_EQ(x[2], 3.0);
    EXPECT_EQ(vdm_FileScanReals("1.5D+03", 25, 2, x), 1); // a bare scan stops at the 'D'
    EXPECT_DOUBLE_EQ(x[0], 1.5);

    // The real-line reader turns every 'D' into 'E' first.
    ASSERT_EQ(open("   1.5D+03  -2.0000000000000000D-01   7.0\n   4.0\n"), 0);
    int converted = 0;
    // After D becomes E, "1.5D+03" reads as 1500.
    ASSERT_EQ(vdm_FileReadRealLine(&m_file, 3, x, &converted), 0);
    EXPECT_EQ(converted, 3);
    EXPECT_DOUBLE_EQ(x[0], 1500.0);
    EXPECT_DOUBLE_EQ(x[1], -0.2);
    EXPECT_DOUBLE_EQ(x[2], 7.0);
    // The line holds one number where two are asked. That still gives 0, with converted 1; only
    // the end of the file gives 1.
    ASSERT_EQ(vdm_FileReadRealLine(&m_file, 2, x, &converted), 0);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(vdm_FileReadRealLine(&m_file, 1, x, &converted), 1);
}

TEST_F(IdeasFileTest, BinaryNumbersAndTextsInBothByteOrders)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        unvtest::Binary b(swap);
        b.I({-5, 123456});
        b.D({2.5, -1e300});
        b.T("Packed text", 12);
        // Four words of four bytes, each holding two characters and two blanks.
        b.record += "Wi  de  Te  xt  "; // two characters in the first two bytes of each word
        b.I({7});
        ASSERT_EQ(open(b.bytes + b.record), 0);
        ASSERT_EQ(vdm_FileDetect(&m_file), 0);
        EXPECT_EQ(m_file.swap, swap ? 1 : 0);
        int ints[2] = {};
        ASSERT_EQ(vdm_FileReadInts(&m_file, 2, ints), 0);
        EXPECT_EQ(ints[0], -5);
        EXPECT_EQ(ints[1], 123456);
        double reals[2] = {};
        ASSERT_EQ(vdm_FileReadReals(&m_file, 2, reals), 0);
        EXPECT_EQ(reals[0], 2.5);
        EXPECT_EQ(reals[1], -1e300);
        char text[VDM_FILE_TEXTCHARS + 1];
        ASSERT_EQ(vdm_FileReadText(&m_file, 12, text), 0);
        // "Packed text" has 11 characters, so reading 12 brings the trailing blank.
        EXPECT_STREQ(text, "Packed text ");
        // A negative count reads that many characters from the wide form, here 8 characters from
        // the 16 bytes above.
        ASSERT_EQ(vdm_FileReadText(&m_file, -8, text), 0);
        EXPECT_STREQ(text, "WideText");
        // Only the final 4-byte integer 7 is left after the texts.
        EXPECT_EQ(vdm_FileTell(&m_file, nullptr), m_file.size - 4);
        // Short reads fail.
        EXPECT_EQ(vdm_FileReadInts(&m_file, 2, ints), 1);
        EXPECT_EQ(vdm_FileReadReals(&m_file, 1, reals), 1);
        EXPECT_EQ(vdm_FileReadText(&m_file, 80, text), 1);
        EXPECT_EQ(vdm_FileReadText(&m_file, 81, text), 1);
    }
}

TEST_F(IdeasFileTest, SeekTellAndCloseServeAnyRecordThatBeginsWithItsStream)
{
    ASSERT_EQ(open("0123456789"), 0);
    // Another library's record whose first member is its stream.
    struct OtherRecord
    {
        std::FILE* stream;
        int other;
    } other = {m_file.stream, 5};
    // stream is cleared so that the close in TearDown does not also act on the stream now owned by
    // other.
    m_file.stream = nullptr;
    EXPECT_EQ(vdm_FileSeek(&other, 6), 0);
    std::int64_t at = -1;
    // Tell both returns the position and stores it through a non-null pointer.
    EXPECT_EQ(vdm_FileTell(&other, &at), 6);
    EXPECT_EQ(at, 6);
    EXPECT_EQ(std::fgetc(other.stream), '6');
    EXPECT_EQ(vdm_FileSeek(&other, -1), 1);
    vdm_FileClose(&other);
    // Close clears only the stream member; other keeps 5.
    EXPECT_EQ(other.stream, nullptr);
    EXPECT_EQ(other.other, 5);
    vdm_FileClose(&other); // closing twice is harmless
    // With no stream, seek gives 1 and tell gives -1.
    EXPECT_EQ(vdm_FileSeek(&other, 0), 1);
    EXPECT_EQ(vdm_FileTell(&other, &at), -1);

    // A binary dataset is skipped by its byte count, which must lie in the file.
    ASSERT_EQ(open("0123456789"), 0);
    // The position after the skip is 2 plus the count, here 7.
    EXPECT_EQ(vdm_FileSkipDatasetBinary(&m_file, 2, 5), 0);
    EXPECT_EQ(vdm_FileTell(&m_file, nullptr), 7);
    // 2 plus 8 is 10, exactly the file's end, and is accepted. 2 plus 9 passes it and is refused,
    // as are a negative count and INT64_MAX.
    EXPECT_EQ(vdm_FileSkipDatasetBinary(&m_file, 2, 8), 0);
    EXPECT_EQ(vdm_FileSkipDatasetBinary(&m_file, 2, 9), 1);
    EXPECT_EQ(vdm_FileSkipDatasetBinary(&m_file, 2, -1), 1);
    EXPECT_EQ(vdm_FileSkipDatasetBinary(&m_file, 2, INT64_MAX), 1);
}

} // namespace

} // namespace ideas_file_test
