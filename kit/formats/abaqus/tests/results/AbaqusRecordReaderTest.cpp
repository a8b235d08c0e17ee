// The record reader of Abaqus result files: the three forms, records that cross blocks and
// lines, marks, the block in memory, and files that lie about their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/tests/KitTestSupport.h"

namespace abaqus_record_reader_test {

namespace {

using namespace abqtest;

// One read's outcome: the status, the length word and key as the reader returns them, and the
// record's data bytes. The data is cut to exactly the words the length announces, and it stays
// empty unless the status is 0.
struct Got
{
    int status = -1;
    int length = 0;
    int key = 0;
    std::vector<unsigned char> data;
};

// Each test gets its own directory and at most one reader. open() creates the reader on first use
// and reuses it across close and reopen within the test; TearDown closes it once more and frees
// it.
class AbaqusRecordReaderTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The directory is named after the running test, so files written by different tests never
        // share a path.
        m_dir = KitTestDirectory(
            ("abaqus_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .c_str());
    }
    void TearDown() override
    {
        if (m_reader) {
            vdm_ABALibioClose(m_reader);
            vsy_Free(m_reader);
        }
        KitTest::TearDown();
    }

    std::string write(const std::string& bytes, const char* name = "r.fil")
    {
        const std::string path = m_dir + "/" + name;
        // Binary mode keeps the exact bytes, so "\r\n" and "\r" line ends and raw block framing
        // reach the file unchanged. The temporary stream closes at the end of the statement,
        // before any open reads the path.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Opens the file; the reader's error code.
    int open(const std::string& path)
    {
        // Created once per test; later opens reuse the same reader after a close.
        if (!m_reader)
            m_reader = vdm_ABALibioBegin();
        // Preset to -1 so an open that never reports an error still fails the usual check against
        // 0.
        int error = -1;
        vdm_ABALibioOpen(m_reader, path.c_str(), &error);
        return error;
    }
    // Returns -7 when the reader leaves the value untouched, which is what an unknown query such
    // as 99 is expected to do.
    int inq(int what)
    {
        int value = -7;
        vdm_ABALibioInq(m_reader, what, &value);
        return value;
    }
    // Allots the buffer size the reader announces for query 1, plus 64 guard bytes of 0xEE. It
    // then reads one record and checks that the guard bytes are untouched.
    Got read()
    {
        int size = 0;
        vdm_ABALibioInq(m_reader, 1, &size);
        Got g;
        g.data.assign(static_cast<std::size_t>(size) + 64, 0xEE);
        vdm_ABALibioRead(m_reader, &g.length, &g.key, g.data.data(), &g.status);
        // Bytes past the record's data must not be written.
        const std::size_t used = g.status == 0 ? static_cast<std::size_t>(g.length - 2) * 8 : 0;
        // Checking starts at the larger of the data end and the announced size. The reader may use
        // the whole announced buffer but must not touch a guard byte beyond it.
        for (std::size_t i = std::max<std::size_t>(used, static_cast<std::size_t>(size)); i < g.data.size(); ++i)
            EXPECT_EQ(g.data[i], 0xEE) << "written past the caller's buffer at " << i;
        // Trims the guard and leftover bytes so comparisons see only the record's data.
        g.data.resize(used);
        return g;
    }
    // Data words are 8 bytes each; an integer occupies the first 4 bytes of its word, in host
    // order.
    int intAt(const Got& g, int word) const
    {
        int v;
        std::memcpy(&v, g.data.data() + 8 * word, 4);
        return v;
    }
    double realAt(const Got& g, int word) const
    {
        double v;
        std::memcpy(&v, g.data.data() + 8 * word, 8);
        return v;
    }
    // All 8 characters are returned, trailing blanks included.
    std::string textAt(const Got& g, int word) const
    {
        return std::string(reinterpret_cast<const char*>(g.data.data()) + 8 * word, 8);
    }

    std::string m_dir;
    // Null until the first open(); TearDown releases it.
    vdm_ABALibio* m_reader = nullptr;
};

// Records chosen for blocks of 8 words (64 bytes): they start, cross and end at every place
// a block boundary can fall (word numbers of the stream in the comments).
std::vector<Record> CrossingRecords(bool swap)
{
    // Each record takes its data words plus 2 for length and key: 8, 7, 10, 9, 4, 4, 4 and 4
    // words, 50 in all. The last block (words 48-55) is therefore left partly zero.
    std::vector<Record> rs;
    rs.push_back({1921, {TextW("6.23-1"), TextW("07-Nov-2"), TextW("024"), TextW("16:49:36"),
                         IntW(3, swap), IntW(5, swap)}}); // 0-7: ends with block 0
    rs.push_back({1900, {IntW(1, swap), TextW("C3D8R"), IntW(11, swap), IntW(12, swap),
                         IntW(13, swap)}}); // 8-14
    // 15-24: length word last of block 1, key first of block 2, data into block 3
    rs.push_back({1990, {IntW(14, swap), IntW(15, swap), IntW(16, swap), IntW(17, swap),
                         IntW(18, swap), IntW(19, swap), IntW(20, swap), IntW(21, swap)}});
    rs.push_back({1901, {IntW(7, swap), RealW(0.5, swap), RealW(-2.25, swap), RealW(1e-300, swap),
                         RealW(4.0, swap), RealW(5.0, swap), RealW(6.0, swap)}}); // 25-33
    rs.push_back({1922, {TextW("title"), TextW("text")}});                       // 34-37
    rs.push_back({2000, {RealW(1.5, swap), IntW(2, swap)}});                     // 38-41
    rs.push_back({1, {IntW(-4, swap), IntW(8, swap)}});                          // 42-45
    rs.push_back({2001, {IntW(42, swap), IntW(43, swap)}});                      // 46-49
    return rs;
}

TEST_F(AbaqusRecordReaderTest, BinaryFormsDeliverRecordsAcrossBlocks)
{
    // Both byte orders run the same checks. swap changes both the word encoding and BinaryFile's
    // framing.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "byte-swapped" : "native");
        std::vector<Record> rs = CrossingRecords(swap);
        // Six words more so that the last record ends exactly with the last block (56 words).
        for (int i = 0; i < 6; ++i)
            rs.back().data.push_back(IntW(44 + i, swap));
        // Separate file names per pass; the reader closed at the end of the first pass is reopened
        // here.
        ASSERT_EQ(open(write(BinaryFile(rs, 64, swap), swap ? "s.fil" : "n.fil")), 0);
        // Query 1 gives the block size in bytes the file was written with; query 2 reports the
        // byte-swapped form as 1.
        EXPECT_EQ(inq(1), 64);
        EXPECT_EQ(inq(2), swap ? 1 : 0);
        EXPECT_EQ(inq(3), 0);
        EXPECT_EQ(inq(99), -7);
        for (const Record& r : rs) {
            const Got g = read();
            ASSERT_EQ(g.status, 0) << r.key;
            EXPECT_EQ(g.key, r.key);
            // The length word and key come back decoded to host order in both passes.
            EXPECT_EQ(g.length, static_cast<int>(r.data.size()) + 2);
            std::vector<unsigned char> want;
            for (const Word& w : r.data)
                want.insert(want.end(), w.begin(), w.end());
            // In the swapped pass, want holds the swapped bytes. So only length and key are
            // converted, and the data words reach the caller in file order.
            EXPECT_EQ(g.data, want) << "data words are delivered as stored, key " << r.key;
        }
        // The last record ended with the file: it was complete, and the next read finds the end.
        EXPECT_EQ(read().status, 1);
        // Reading again at the end keeps returning 1.
        EXPECT_EQ(read().status, 1);
        // Closed but not freed, so the next pass reopens the same reader.
        vdm_ABALibioClose(m_reader);
    }
}

TEST_F(AbaqusRecordReaderTest, MarksReturnToARecordInAnyBlock)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "byte-swapped" : "native");
        const std::vector<Record> rs = CrossingRecords(swap);
        // Without the six extra words, the last block ends in zero words, which the read after the
        // last record meets.
        ASSERT_EQ(open(write(BinaryFile(rs, 64, swap))), 0);
        std::vector<int> positions;
        std::vector<int64_t> offsets;
        for (std::size_t i = 0; i < rs.size(); ++i) {
            int p = -1;
            int64_t o = -1;
            // The mark is taken before each read, so it names the start of the record about to be
            // read. It is a byte position inside a block's data plus the file offset of that
            // block's frame.
            vdm_ABALibioGetPos(m_reader, &p, &o);
            positions.push_back(p);
            offsets.push_back(o);
            ASSERT_EQ(read().status, 0);
        }
        // The words after the last record are zero: not a record.
        EXPECT_EQ(read().status, 2);
        // Record 1 starts at word 8, the first word of block 1, hence position 0.
        EXPECT_EQ(positions[1], 0);
        EXPECT_EQ(offsets[1], 72); // record 2 starts block 1 (64 bytes and 8 of framing on)
        // The order jumps backward and forward between blocks and repeats mark 2. Record 2 starts
        // in the last word of block 1, and its data reaches block 3.
        for (std::size_t i : {3u, 0u, 7u, 2u, 2u, 5u}) {
            vdm_ABALibioSetPos(m_reader, positions[i], offsets[i]);
            const Got g = read();
            ASSERT_EQ(g.status, 0);
            EXPECT_EQ(g.key, rs[i].key);
            EXPECT_EQ(g.length, static_cast<int>(rs[i].data.size()) + 2);
            // After a jump, reading on must leave the reader exactly at the next record's saved
            // mark, as the first pass did.
            if (i + 1 < rs.size()) {
                int p = -1;
                int64_t o = -1;
                vdm_ABALibioGetPos(m_reader, &p, &o);
                EXPECT_EQ(p, positions[i + 1]);
                EXPECT_EQ(o, offsets[i + 1]);
            }
        }
        vdm_ABALibioClose(m_reader);
    }
}

TEST_F(AbaqusRecordReaderTest, ReturningInsideTheBlockInMemoryDoesNotReadTheFile)
{
    std::vector<Record> rs;
    // Each record is 3 words in blocks of eight. 1921 fills words 0-2 and 101 fills words 3-5,
    // both in block 0, while 102 crosses into block 1.
    for (int i = 0; i < 12; ++i)
        rs.push_back({i == 0 ? 1921 : 100 + i, {IntW(i)}}); // 3 words each, blocks of 8
    std::string ascii;
    for (int i = 0; i < 30; ++i)
        ascii += ARec(i == 0 ? 1921 : 100 + i, {AI(i)}); // 12 characters each, 80 a line
    // The same sequence runs on the binary form and on the ASCII form. The ASCII first line holds
    // the first six records and part of the seventh.
    for (const std::string& bytes : {BinaryFile(rs, 64, false), AsciiFile(ascii, "\n")}) {
        ASSERT_EQ(open(write(bytes)), 0);
        // loads counts the block or line reads the reader makes from the file.
        EXPECT_EQ(m_reader->loads, 1) << "the open reads the first block or line";
        int p0 = 0;
        int64_t o0 = 0;
        vdm_ABALibioGetPos(m_reader, &p0, &o0);
        ASSERT_EQ(read().key, 1921);
        ASSERT_EQ(read().key, 101);
        vdm_ABALibioSetPos(m_reader, p0, o0);
        EXPECT_EQ(read().key, 1921);
        // A mark inside the block in memory reuses that block without a reload.
        EXPECT_EQ(m_reader->loads, 1);
        // Leaving the block and coming back reads it again.
        for (int i = 1; i < 10; ++i)
            ASSERT_EQ(read().key, 100 + i);
        const int64_t loads = m_reader->loads;
        // Nine more reads bring the total to 11 records: 33 binary words or 132 ASCII characters,
        // beyond the first block or line.
        EXPECT_GE(loads, 2);
        vdm_ABALibioSetPos(m_reader, p0, o0);
        // SetPos only stores the mark; the block is loaded by the next read, exactly once.
        EXPECT_EQ(m_reader->loads, loads) << "read when the next record needs it";
        EXPECT_EQ(read().key, 1921);
        EXPECT_EQ(m_reader->loads, loads + 1);
        vdm_ABALibioClose(m_reader);
    }
}

TEST_F(AbaqusRecordReaderTest, AsciiFormWithEitherLineEnd)
{
    // Words run on across line ends; a 'D' word holds a Fortran real whose exponent letter
    // stands at position 18, and three-digit exponents have no letter at all.
    const std::string stream =
        ARec(1921, {AA("6.23-1"), AA("07-Nov-2"), AA("024"), AA("16:49:36"), AI(1), AI(4),
                    AD(" 1.155000000000000D+01")}) +
        ARec(1900, {AI(1), AA("CPS4R"), AI(1), AI(-2), AI(1234567890)}) +
        ARec(1901, {AI(1), AD(" 0.123456789012345D+03"), AD("-2.500000000000000D-01"),
                    AD(" 1.000000000000000-100"), AD(" 9.999999999999999+300"),
                    AD("-4.000000000000000E+00")}) +
        ARec(2001, {});
    // Words run across line ends, so each line-end form must give the same words.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(std::strlen(lineEnd));
        ASSERT_EQ(open(write(AsciiFile(stream, lineEnd))), 0);
        // The ASCII form announces a 4096-byte buffer and never a swapped form.
        EXPECT_EQ(inq(1), 4096);
        EXPECT_EQ(inq(2), 0);
        Got g = read();
        ASSERT_EQ(g.status, 0);
        // Seven data words plus length and key.
        EXPECT_EQ(g.length, 9);
        EXPECT_EQ(g.key, 1921);
        // Texts come back padded with blanks to 8 characters.
        EXPECT_EQ(textAt(g, 0), "6.23-1  ");
        EXPECT_EQ(textAt(g, 2), "024     ");
        EXPECT_EQ(intAt(g, 4), 1);
        EXPECT_EQ(intAt(g, 5), 4);
        // The 'D' exponent is read as a decimal exponent: 1.155 × 10^1 = 11.55.
        EXPECT_EQ(realAt(g, 6), 11.55);
        g = read();
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.key, 1900);
        EXPECT_EQ(textAt(g, 1), "CPS4R   ");
        EXPECT_EQ(intAt(g, 3), -2);
        EXPECT_EQ(intAt(g, 4), 1234567890);
        g = read();
        ASSERT_EQ(g.status, 0);
        // Six data words: the integer and five reals.
        EXPECT_EQ(g.length, 8);
        EXPECT_EQ(realAt(g, 1), 123.456789012345);
        EXPECT_EQ(realAt(g, 2), -0.25);
        // With no exponent letter, "-100" is the exponent itself: 1.0 × 10^-100.
        EXPECT_EQ(realAt(g, 3), 1e-100);
        EXPECT_EQ(realAt(g, 4), 9.999999999999999e300);
        EXPECT_EQ(realAt(g, 5), -4.0);
        g = read();
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.key, 2001);
        // A record with no data has length 2.
        EXPECT_EQ(g.length, 2);
        EXPECT_EQ(read().status, 1);
        vdm_ABALibioClose(m_reader);
    }
}

TEST_F(AbaqusRecordReaderTest, AsciiBlankPaddingAfterAnIncrementIsSkipped)
{
    const std::string blankLine(80, ' ');
    std::string stream = ARec(1921, {AI(1)}) + ARec(2000, {AI(1)}) + ARec(2001, {});
    stream.resize(160, ' '); // the rest of the line and one more line of blanks
    stream += blankLine;
    const std::string second = ARec(2000, {AI(2)}) + ARec(2001, {});
    stream += second;
    // Pads the second increment to two full lines as well.
    stream.resize(stream.size() + 160 - second.size(), ' ');
    stream += ARec(2000, {AI(3)}) + ARec(2001, {}); // ends the file after its blank rest
    ASSERT_EQ(open(write(AsciiFile(stream, "\n"))), 0);
    std::vector<int> keys;
    std::vector<int> marks;
    for (Got g = read(); g.status == 0; g = read()) {
        keys.push_back(g.key);
        if (g.key == 2000)
            marks.push_back(intAt(g, 0));
        int p = -1;
        int64_t o = -1;
        vdm_ABALibioGetPos(m_reader, &p, &o);
        // marks.back() exists here because each 2001 follows a 2000.
        if (g.key == 2001 && marks.back() == 1) {
            EXPECT_EQ(p, 0);
            EXPECT_EQ(o, 3 * 81) << "the next record starts the first line that is not blank";
        }
    }
    // Blank padding yields no records, and the file's end after the last 2001 ends the loop.
    EXPECT_EQ(keys, (std::vector<int>{1921, 2000, 2001, 2000, 2001, 2000, 2001}));
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
}

TEST_F(AbaqusRecordReaderTest, AsciiMarksReturnAcrossLines)
{
    std::string stream;
    // Each record mixes an integer, a 23-character real and a text word. Records therefore start
    // at varying places in the 80-character lines, and many cross a line end.
    for (int i = 0; i < 20; ++i)
        stream += ARec(i == 0 ? 1921 : 1901, {AI(i), AD(" 1.000000000000000D+00"), AA("x")});
    ASSERT_EQ(open(write(AsciiFile(stream, "\r\n"))), 0);
    std::vector<std::pair<int, int64_t>> marks;
    for (int i = 0; i < 20; ++i) {
        int p = -1;
        int64_t o = -1;
        vdm_ABALibioGetPos(m_reader, &p, &o);
        marks.emplace_back(p, o);
        // Word 0 is the record's own index, so each mark is checked by what it reads back.
        ASSERT_EQ(intAt(read(), 0), i);
    }
    // Jumps land on records in other lines, both earlier and later than the current one.
    for (int i : {13, 2, 0, 19, 7}) {
        vdm_ABALibioSetPos(m_reader, marks[i].first, marks[i].second);
        const Got g = read();
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(intAt(g, 0), i);
    }
}

TEST_F(AbaqusRecordReaderTest, FormsThatAreNotResultFiles)
{
    // A valid binary file with a single 1921 record in 64-byte blocks, the base of the damaged
    // variants below.
    const std::string good = BinaryFile({{1921, {IntW(1)}}}, 64, false);
    std::string bigBlock = good;
    // Overwrites the leading block-length word with a size far beyond the file.
    const int huge = 0x7FFFFFF8;
    std::memcpy(&bigBlock[0], &huge, 4);
    // 68 bytes is not a whole number of 8-byte words.
    std::string oddBlock = BinaryFile({{1921, {IntW(1)}}}, 68, false);
    std::string tinyBlock = good;
    const int eight = 8;
    // A block of one word cannot hold even a record's length and key.
    std::memcpy(&tinyBlock[0], &eight, 4);
    // Starts like an ASCII record but runs 200 characters with no line end, so its line is not 80
    // characters.
    std::string asciiNoLineEnd(200, ' ');
    asciiNoLineEnd.replace(0, 4, "*I 1");
    // Each case pairs bytes with the error open must report. Only the intact binary file and a
    // single 80-character ASCII line without a line end are accepted.
    const struct {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"binary", good, 0},
        {"empty", "", SYS_ERROR_FORMAT},
        {"fewer than 16 bytes", good.substr(0, 15), SYS_ERROR_FORMAT},
        {"first key not 1921", BinaryFile({{1922, {IntW(1)}}}, 64, false), SYS_ERROR_FORMAT},
        {"block longer than the file", bigBlock, SYS_ERROR_FORMAT},
        {"first block cut short", good.substr(0, good.size() - 1), SYS_ERROR_FORMAT},
        {"block of broken words", oddBlock, SYS_ERROR_FORMAT},
        {"block shorter than a record", tinyBlock, SYS_ERROR_FORMAT},
        {"ASCII line of other length", asciiNoLineEnd, SYS_ERROR_FORMAT},
        {"ASCII file of one line", AsciiFile(ARec(1921, {}), "").substr(0, 80), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open(write(c.bytes)), c.error);
        // A refused file must leave the file pointer null.
        EXPECT_EQ(m_reader->file != nullptr, c.error == 0) << "a refused file is not kept open";
        vdm_ABALibioClose(m_reader);
    }
    // A file that cannot be opened reports SYS_ERROR_FILE, distinct from format errors.
    EXPECT_EQ(open(m_dir + "/missing.fil"), SYS_ERROR_FILE);
    EXPECT_EQ(m_reader->file, nullptr);
    // Reading from a reader with no open file gives the end status.
    Got g = read();
    EXPECT_EQ(g.status, 1) << "no file";
}

TEST_F(AbaqusRecordReaderTest, LengthsAndWordsThatLie)
{
    // Binary: lengths below 2 or beyond one block, and a file that ends inside a record.
    const std::vector<Record> base = {{1921, {IntW(1)}}, {1900, {IntW(1), IntW(2)}}};
    const struct {
        const char* what;
        int length; // written over the second record's length word
        int status;
    } binaryCases[] = {{"length 1", 1, 2},          {"length 0", 0, 2},
                       {"negative length", -5, 2},  {"one block of data", 2 + 8, 1},
                       {"more than a block", 2 + 9, 2}, {"huge length", 0x7FFFFFFF, 2}};
    // Length 10 announces 8 data words; with the first record's 3 words that needs 13, more than
    // the file's single block, so the read ends with 1. Length 11 asks for 9 data words, more than
    // any block holds, and is refused with 2, like lengths below 2.
    for (const auto& c : binaryCases) {
        SCOPED_TRACE(c.what);
        std::string bytes = BinaryFile(base, 64, false);
        // Byte 4 skips the block's leading frame. The next 3 words skip the first record (length,
        // key, one data word), landing on the second record's length word.
        std::memcpy(&bytes[4 + 3 * 8], &c.length, 4);
        ASSERT_EQ(open(write(bytes)), 0);
        ASSERT_EQ(read().status, 0);
        int p = -1;
        int64_t o = -1;
        vdm_ABALibioGetPos(m_reader, &p, &o);
        Got g;
        // Sentinels that show a refused record writes neither length nor key.
        g.length = 77;
        g.key = 77;
        int size = 0;
        vdm_ABALibioInq(m_reader, 1, &size);
        // Exactly the announced size, without guard bytes, so a length larger than a block must be
        // refused before any copy.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
        vdm_ABALibioRead(m_reader, &g.length, &g.key, buffer.data(), &g.status);
        EXPECT_EQ(g.status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(g.length, 77) << "nothing else is written";
            int p2 = -1;
            int64_t o2 = -1;
            vdm_ABALibioGetPos(m_reader, &p2, &o2);
            // A refused record leaves the mark where it was, at the bad record.
            EXPECT_EQ(p2, p);
            EXPECT_EQ(o2, o);
        }
        vdm_ABALibioClose(m_reader);
    }
    // A file cut inside the data of a record that crosses into the next block.
    std::vector<Record> crossing = {{1921, {IntW(1), IntW(2), IntW(3)}}, {1901, {IntW(1), IntW(2), IntW(3), IntW(4), IntW(5)}}};
    const std::string full = BinaryFile(crossing, 64, true);
    // The first 72 bytes hold block 0 with its frames. The next 20 are block 1's leading frame and
    // two data words, short of the four words record 1 needs there.
    ASSERT_EQ(open(write(full.substr(0, 72 + 20))), 0);
    EXPECT_EQ(read().status, 0);
    // A record cut off by the end of the file gives 1, not 2.
    EXPECT_EQ(read().status, 1);
    vdm_ABALibioClose(m_reader);

    // ASCII: words of an unknown type, numbers that do not read, lengths out of range.
    const struct {
        const char* what;
        std::string second;
        int status;
    } asciiCases[] = {
        {"no star", "I 13I 41900I 11", 1},
        {"unknown word type", "*I 13I 41900X 11", 1},
        {"length as a text", "*A       3I 41900I 11", 1},
        {"digit count not a number", "*I 13I 41900Ix11", 1},
        {"digit count 0", "*I 13I 41900I 0", 1},
        {"digits not a number", "*I 13I 41900I 3a1b", 1},
        {"integer beyond int", "*I 13I 41900I1199999999999", 1},
        {"real not a number", "*I 13I 41900D 1.0000000000x0000D+00", 1},
        {"blank real", "*I 13I 41900D                      ", 1},
        {"length 1", "*I 11I 41900", 2},
        {"more data than a block", "*I 3515I 41900", 2},
        {"record cut short", "*I 15I 41900I 11I 12", 1},
        // The line ends exactly after ten of the twelve data words, and the file with it.
        {"file ends in the record",
         "*I 214I 41900" + AI(1) + AI(1) + AI(1) + AI(1) + AI(1) + AI(1) + AI(1) + AA("x") + AA("y") + AA("z"), 1},
        {"512 data words", "*I 3514I 41900" + std::string(AI(1)).append(AI(1)), 1},
        {"two-digit count", "*I 13I 41900I1200000000007", 0},
    };
    // Each case follows a 1921 record that has no data. An 'I' word is a two-character digit count
    // followed by that many digits, so "I 3515" gives length 515.
    for (const auto& c : asciiCases) {
        SCOPED_TRACE(c.what);
        std::string text = AsciiFile(ARec(1921, {}) + c.second, "\n");
        // The file ends with the record (no padding line after it).
        ASSERT_EQ(open(write(text)), 0);
        ASSERT_EQ(read().status, 0);
        const Got g = read();
        // Malformed words and records cut short by the file end give 1. Lengths below 2 give 2,
        // and so does 515, whose 513 data words exceed the 512 a 4096-byte buffer holds. Length
        // 514 (512 words) is not refused; it ends with 1 when the data runs out.
        EXPECT_EQ(g.status, c.status);
        if (c.status == 0) {
            // The count 12 takes twelve digits, "000000000007", so the word reads as 7.
            EXPECT_EQ(intAt(g, 0), 7);
        }
        vdm_ABALibioClose(m_reader);
    }
}

TEST_F(AbaqusRecordReaderTest, MarksThatAreNoPlaceOfTheFileFailTheRead)
{
    // The first record is 3 words, 24 bytes, so the second starts at position 24 of the block at
    // offset 0.
    ASSERT_EQ(open(write(BinaryFile({{1921, {IntW(1)}}, {1900, {IntW(2)}}}, 64, false))), 0);
    const struct {
        int position;
        int64_t offset;
    } marks[] = {{3, 0}, {-8, 0}, {72, 0}, {0, 1 << 20}, {0, -72}};
    for (const auto& m : marks) {
        vdm_ABALibioSetPos(m_reader, m.position, m.offset);
        // Each bad mark makes the next read report the end rather than a record.
        EXPECT_EQ(read().status, 1) << m.position << " " << m.offset;
    }
    // A valid mark after the failed ones still reads normally.
    vdm_ABALibioSetPos(m_reader, 24, 0);
    const Got g = read();
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.key, 1900);
}

TEST_F(AbaqusRecordReaderTest, WriteModeFramesZeroedBlocks)
{
    m_reader = vdm_ABALibioBegin();
    ASSERT_NE(m_reader, nullptr);
    // The mode is set before open; in mode 2, open creates the file instead of reading it.
    vdm_ABALibioSetMode(m_reader, 2);
    const std::string path = m_dir + "/w.fil";
    ASSERT_EQ(open(path), 0);
    vdm_ABALibioSetMode(m_reader, 1); // ignored while open
    EXPECT_EQ(m_reader->mode, 2);
    EXPECT_EQ(inq(3), 0);
    EXPECT_EQ(read().status, 1) << "nothing to read in write mode";
    EXPECT_EQ(vdm_ABALibioFlush(m_reader), 0);
    vdm_ABALibioClose(m_reader); // an empty write block is not written again
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The flush wrote one block: 4096 zero bytes framed by a 4-byte length word on each side, so 4
    // + 4096 + 4 = 4104.
    ASSERT_EQ(bytes.size(), 4104u);
    int head = 0;
    int tail = 0;
    std::memcpy(&head, bytes.data(), 4);
    std::memcpy(&tail, bytes.data() + 4100, 4);
    EXPECT_EQ(head, 4096);
    EXPECT_EQ(tail, 4096);
    EXPECT_EQ(bytes.substr(4, 4096), std::string(4096, '\0'));
    EXPECT_EQ(vdm_ABALibioFlush(m_reader), 1) << "no file";
    // In write mode, a path that cannot be created reports SYS_ERROR_FILE.
    EXPECT_EQ(open(m_dir + "/no/such/dir/w.fil"), SYS_ERROR_FILE);
}

TEST_F(AbaqusRecordReaderTest, FailedAllocationsLeaveNothingBehind)
{
    const std::string path = write(BinaryFile({{1921, {IntW(1)}}}, 64, false));
    // Repeats the begin/open/close cycle under forEachAllocationFailure, whose result the test
    // expects to be true.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ABALibio* r = vdm_ABALibioBegin();
        // A failed Begin leaves nothing to release.
        if (!r)
            return;
        int error = -1;
        vdm_ABALibioOpen(r, path.c_str(), &error);
        // An allocation failure during open must show as SYS_ERROR_MEMORY, and the file pointer
        // must agree with the result.
        EXPECT_TRUE(error == 0 || error == SYS_ERROR_MEMORY) << error;
        EXPECT_EQ(r->file != nullptr, error == 0);
        // Closed and freed as TearDown does, so each attempt releases what it took.
        vdm_ABALibioClose(r);
        vsy_Free(r);
    }));
}

// The ASCII result files written by Abaqus: every record reads, and known records hold
// what the file holds (checked against the text).
TEST_F(AbaqusRecordReaderTest, RealAsciiResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    std::ifstream probe(dir + "quad_CPS4R.fil");
    // The test skips when the sample data is absent.
    if (!probe)
        GTEST_SKIP() << "no test data";
    const struct {
        const char* file;
        int records; // the '*' that start records
        int elements;
        int nodes;
        const char* firstType;
        std::vector<int> firstNodes;
    } files[] = {
        {"quad_CPS4R.fil", 38, 1, 4, "CPS4R   ", {1, 2, 4, 3}},
        {"hex_C3D8.fil", 80, 1, 8, "C3D8    ", {1, 2, 4, 3, 5, 6, 8, 7}},
        {"discontinuous_numbering_2D.fil", 73, 2, 6, "CPS4    ", {1, 2, 4, 3}},
    };
    // Each sample must open and begin with a 1921 record of 9 words, whose words 4 and 5 give the
    // element and node counts. A 1900 record for element 1 must follow.
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        ASSERT_EQ(open(dir + f.file), 0);
        Got g = read();
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.key, 1921);
        EXPECT_EQ(g.length, 9);
        EXPECT_EQ(textAt(g, 0), "6.23-1  ");
        EXPECT_EQ(intAt(g, 4), f.elements);
        EXPECT_EQ(intAt(g, 5), f.nodes);
        g = read();
        ASSERT_EQ(g.key, 1900);
        EXPECT_EQ(intAt(g, 0), 1);
        EXPECT_EQ(textAt(g, 1), f.firstType);
        std::vector<int> nodes;
        // Node numbers run from word 2 to length - 3, since the length counts the length and key
        // words. A CPS4R record of length 8 yields words 2-5, four nodes.
        for (int w = 2; w < g.length - 2; ++w)
            nodes.push_back(intAt(g, w));
        EXPECT_EQ(nodes, f.firstNodes);
        // The two records already read count toward the total.
        int count = 2;
        int last = 0;
        for (g = read(); g.status == 0; g = read()) {
            ++count;
            last = g.key;
        }
        // The loop must end at the file's end, not on a refused record.
        EXPECT_EQ(g.status, 1);
        EXPECT_EQ(count, f.records);
        EXPECT_EQ(last, 2001);
        vdm_ABALibioClose(m_reader);
    }
    // A node record whose second coordinate crosses a line end.
    ASSERT_EQ(open(dir + "quad_CPS4R.fil"), 0);
    Got g;
    do
        g = read();
    while (g.status == 0 && g.key != 1901);
    ASSERT_EQ(g.status, 0);
    EXPECT_EQ(intAt(g, 0), 1);
    EXPECT_EQ(realAt(g, 1), 0.1);
    EXPECT_EQ(realAt(g, 2), 0.2);
}

} // namespace

} // namespace abaqus_record_reader_test
