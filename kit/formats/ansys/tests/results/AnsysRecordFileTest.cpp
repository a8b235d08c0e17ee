// The record file of ANSYS result files: framing and byte order from the first word, the
// release and its text, positions (relative and absolute, 64-bit), plain, single-precision,
// compressed and sparse records, destinations that are too small, families of numbered
// pieces, large records and large files, and the real result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"

namespace ansys_record_file_test {

namespace {

using namespace anstest;

const int kNoExtra[2] = {0, 0};

class AnsysRecordFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_io = vdm_ANSLibioBegin();
        ASSERT_NE(m_io, nullptr);
    }
    void TearDown() override
    {
        vdm_ANSLibioClose(m_io);
        vdm_ANSLibioEnd(m_io);
        KitTest::TearDown();
    }

    std::string write(const std::string& bytes, const char* name = "case.rst")
    {
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Writes the family's pieces under the name; the first piece's path.
    std::string writeFamily(const std::string& bytes, std::int64_t pieceWords, const char* name = "case.rst")
    {
        const std::vector<std::string> pieces = Split(bytes, pieceWords);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            EXPECT_TRUE(WriteFile(PieceName(m_dir + "/" + name, static_cast<int>(k)), pieces[k]));
        return m_dir + "/" + name;
    }
    int open(const std::string& path)
    {
        int error = -1;
        vdm_ANSLibioOpen(m_io, path.c_str(), &error);
        return error;
    }
    int seek(std::int64_t position, const int* extra = kNoExtra)
    {
        const int words[2] = {static_cast<int>(position & 0xFFFFFFFF), static_cast<int>(position >> 32)};
        int error = -1;
        vdm_ANSLibioSeekPtr(m_io, words, extra, &error);
        return error;
    }
    // The next record as integers or doubles; empty with the flag set when it fails.
    std::vector<int> ints(std::int64_t capacity = 100000)
    {
        std::vector<int> v(static_cast<std::size_t>(capacity));
        int count = -1;
        m_error = -1;
        vdm_ANSLibioReadInts(m_io, &count, v.data(), capacity, &m_error);
        v.resize(m_error == 0 ? static_cast<std::size_t>(count) : 0);
        return v;
    }
    std::vector<double> doubles(std::int64_t capacity = 100000)
    {
        std::vector<double> v(static_cast<std::size_t>(capacity));
        int count = -1;
        m_error = -1;
        vdm_ANSLibioReadDoubles(m_io, &count, v.data(), capacity, &m_error);
        v.resize(m_error == 0 ? static_cast<std::size_t>(count) : 0);
        return v;
    }
    int param(int code)
    {
        int v = -7;
        vdm_ANSLibioGetParami(m_io, code, &v);
        return v;
    }

    std::string m_dir;
    vdm_ANSLibio* m_io = nullptr;
    int m_error = -1;
};

TEST_F(AnsysRecordFileTest, BothFramingsInBothByteOrders)
{
    for (const bool wordCount : {true, false}) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(std::string(wordCount ? "word count" : "byte count") + (swap ? ", swapped" : ""));
            RecordFile f(wordCount, swap);
            // In the other byte order the text lies as written; in the machine's it is reversed.
            f.headers(swap ? "19.2" : "2.91", 77);
            const std::int64_t a = f.ints({1, -2, 300000});
            const std::int64_t b = f.doubles({1.5, -2.25e10});
            const std::int64_t c = f.floats({0.5f, -3.0f});
            ASSERT_EQ(open(write(f.bytes())), 0);
            EXPECT_EQ(m_io->swap, swap ? 1 : 0);
            EXPECT_EQ(m_io->wordcount, wordCount ? 1 : 0);
            EXPECT_FLOAT_EQ(m_io->release, 19.2f);
            EXPECT_STREQ(m_io->releasetext, "19.2");
            EXPECT_EQ(param(1), 77);
            EXPECT_EQ(param(2), 1);
            EXPECT_EQ(param(3), 1);
            EXPECT_EQ(param(4), 1); // this machine is little-endian
            EXPECT_EQ(param(5), -7);

            // The first record is the next to be read.
            std::vector<int> header = ints();
            ASSERT_EQ(header.size(), 100u);
            EXPECT_EQ(header[0], 12);
            EXPECT_EQ(header[25], 77);
            EXPECT_EQ(ints().size(), 40u);
            EXPECT_EQ(ints(), (std::vector<int>{1, -2, 300000}));
            EXPECT_EQ(doubles(), (std::vector<double>{1.5, -2.25e10}));
            EXPECT_EQ(doubles(), (std::vector<double>{0.5, -3.0}));
            // Seeks, backwards and forwards.
            ASSERT_EQ(seek(c), 0);
            EXPECT_EQ(doubles(), (std::vector<double>{0.5, -3.0}));
            ASSERT_EQ(seek(a), 0);
            EXPECT_EQ(ints(), (std::vector<int>{1, -2, 300000}));
            int error = -1;
            vdm_ANSLibioSeek(m_io, static_cast<int>(b), kNoExtra, &error);
            ASSERT_EQ(error, 0);
            EXPECT_EQ(doubles(), (std::vector<double>{1.5, -2.25e10}));
            EXPECT_EQ(doubles(), (std::vector<double>{0.5, -3.0}));
            // The end of the file.
            EXPECT_TRUE(ints().empty());
            EXPECT_EQ(m_error, 1);
            vdm_ANSLibioClose(m_io);
            EXPECT_EQ(m_io->file, nullptr);
        }
    }
}

TEST_F(AnsysRecordFileTest, FirstBytesTellTheByteOrder)
{
    // 00 00 01 94 and 00 00 00 64: 404 and 100 in the other byte order.
    RecordFile bytes(false, true), words(true, true);
    bytes.headers("15.0");
    words.headers("15.0");
    EXPECT_EQ(bytes.bytes().substr(0, 4), std::string("\0\0\x01\x94", 4));
    EXPECT_EQ(words.bytes().substr(0, 4), std::string("\0\0\0\x64", 4));
    ASSERT_EQ(open(write(bytes.bytes())), 0);
    EXPECT_EQ(m_io->swap, 1);
    EXPECT_EQ(m_io->wordcount, 0);
    EXPECT_FLOAT_EQ(m_io->release, 15.0f);
    ASSERT_EQ(open(write(words.bytes(), "w.rst")), 0);
    EXPECT_EQ(m_io->swap, 1);
    EXPECT_EQ(m_io->wordcount, 1);
}

TEST_F(AnsysRecordFileTest, ReleaseTextsAndTheirThresholds)
{
    const struct {
        const char* stored;
        float release;
        int reversed;
        int relative;
        bool inflater;
    } cases[] = {
        {"2.91", 19.2f, 1, 1, true},   // reversed, as files of this byte order hold it
        {"19.2", 19.2f, 0, 1, true},   // as text
        {"4.5 ", 5.4f, 1, 0, false},   // reversed: " 5.4"
        {"0.71", 17.0f, 1, 1, true},
        {"2.61", 16.2f, 1, 1, false},
        {"5.5 ", 5.5f, 1, 1, false},   // reversed: " 5.5", above 5.45
        {"\0\0\0\0", 0.0f, 0, 0, false},
        {"abcd", 0.0f, 0, 0, false},   // no number
        {"9e99", HUGE_VALF, 0, 1, true}, // beyond a float: an infinity, as "%f" reads it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RecordFile f;
        f.headers(c.stored);
        ASSERT_EQ(open(write(f.bytes())), 0);
        if (std::isinf(c.release))
            EXPECT_EQ(m_io->release, c.release);
        else
            EXPECT_FLOAT_EQ(m_io->release, c.release);
        EXPECT_EQ(param(2), c.reversed);
        EXPECT_EQ(param(3), c.relative);
        EXPECT_EQ(m_io->zmem != nullptr, c.inflater);
    }
}

TEST_F(AnsysRecordFileTest, RelativePositionsAddTheBasesAndTheExtra)
{
    for (const char* stored : {"2.91", "4.5 "}) {
        SCOPED_TRACE(stored);
        RecordFile f;
        f.headers(stored);
        const std::int64_t base = f.position();
        f.ints({1});
        f.ints({2});
        const std::int64_t third = f.ints({3});
        ASSERT_EQ(open(write(f.bytes())), 0);
        const bool relative = param(3) == 1;
        const int b1[2] = {static_cast<int>(base), 0}, b2[2] = {2, 0}, extra[2] = {1, 0};
        vdm_ANSLibioSetBases(m_io, b1, b2);
        if (relative) {
            // base + 2 + 1 + (third - base - 3) = third
            ASSERT_EQ(seek(third - base - 3, extra), 0);
            EXPECT_EQ(ints(), std::vector<int>{3});
            const int zero[2] = {0, 0};
            vdm_ANSLibioSetBase(m_io, zero);
            EXPECT_EQ(m_io->base2[0], 2); // kept
            ASSERT_EQ(seek(third - 2 - 1, extra), 0);
            EXPECT_EQ(ints(), std::vector<int>{3});
        } else {
            // The position alone: bases and extra have no effect.
            ASSERT_EQ(seek(third, extra), 0);
            EXPECT_EQ(ints(), std::vector<int>{3});
        }
    }
}

TEST_F(AnsysRecordFileTest, PositionsOfTwoWords)
{
    std::int64_t d = 0;
    const int a[2] = {-1, 0}, b[2] = {1, 1}, c[2] = {0, -1};
    vdm_ANSLibioPtrDiff(m_io, a, b, &d);
    EXPECT_EQ(d, 4294967295LL - 4294967297LL);
    vdm_ANSLibioPtrDiff(m_io, b, c, &d);
    EXPECT_EQ(d, 4294967297LL + 4294967296LL);

    RecordFile f;
    f.headers("2.91");
    const std::int64_t at = f.ints({5});
    ASSERT_EQ(open(write(f.bytes())), 0);
    // A 32-bit position is taken unsigned: -1 is 4294967295, beyond the file.
    int error = -1;
    vdm_ANSLibioSeek(m_io, -1, kNoExtra, &error);
    EXPECT_EQ(error, 1);
    // A negative effective position or one that overflows is refused.
    const int minus[2] = {-static_cast<int>(at) - 1, -1};
    EXPECT_EQ(seek(at, minus), 1);
    const int huge[2] = {-1, INT_MAX};
    EXPECT_EQ(seek(INT64_MAX, huge), 1);
    // A position at the end of the file.
    EXPECT_EQ(seek(f.position()), 1);
    EXPECT_EQ(seek(at), 0);
    EXPECT_EQ(ints(), std::vector<int>{5});
}

TEST_F(AnsysRecordFileTest, FilesThatAreNotResultFiles)
{
    EXPECT_EQ(open(m_dir + "/missing.rst"), SYS_ERROR_FILE);
    EXPECT_EQ(m_io->ierr, SYS_ERROR_FILE);
    EXPECT_EQ(m_io->file, nullptr);
    EXPECT_EQ(open(write("")), SYS_ERROR_FORMAT);
    EXPECT_EQ(m_io->file, nullptr); // no file kept after a failed open

    RecordFile good;
    good.headers("2.91");
    std::string wrongFirst = good.bytes();
    wrongFirst[0] = 101;
    EXPECT_EQ(open(write(wrongFirst)), SYS_ERROR_FORMAT);
    // The file header or the second record cut short.
    EXPECT_EQ(open(write(good.bytes().substr(0, 300))), SYS_ERROR_FORMAT);
    EXPECT_EQ(open(write(good.bytes().substr(0, 4 * (2 + 100 + 1 + 2 + 39)))), SYS_ERROR_FORMAT);
    EXPECT_EQ(open(write(good.bytes().substr(0, 4 * (2 + 100 + 1 + 2 + 40)))), 0);
    // The second record's first data word must be 12.
    std::string wrongMark = good.bytes();
    wrongMark[4 * (2 + 100 + 1 + 2)] = 13;
    EXPECT_EQ(open(write(wrongMark)), SYS_ERROR_FORMAT);
    // A name that names nothing.
    int error = -1;
    vdm_ANSLibioOpen(m_io, nullptr, &error);
    EXPECT_EQ(error, SYS_ERROR_FILE);
    expectNoReport();
}

TEST_F(AnsysRecordFileTest, CreateModeMakesAnEmptyFile)
{
    const std::string path = write("old contents");
    vdm_ANSLibioSetMode(m_io, 2);
    EXPECT_EQ(open(path), 0);
    EXPECT_FLOAT_EQ(m_io->release, 8.1f);
    EXPECT_EQ(param(1), 16384);
    EXPECT_EQ(m_io->wordcount, 0);
    // The mode cannot change while the file is open.
    vdm_ANSLibioSetMode(m_io, 1);
    EXPECT_EQ(m_io->mode, 2);
    vdm_ANSLibioClose(m_io);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(seek(0), 1); // nothing to seek once closed
}

TEST_F(AnsysRecordFileTest, LengthsOfZeroAndDestinationsThatAreTooSmall)
{
    RecordFile f;
    f.headers("2.91");
    const std::int64_t emptyDoubles = f.add(0, f.body());
    const std::int64_t emptyInts = f.add(VDM_ANSLIBIO_INTEGER, f.body());
    const std::int64_t ten = f.ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::int64_t three = f.doubles({1, 2, 3});
    const std::int64_t singles = f.floats({1, 2, 3});
    const std::int64_t negative = f.addLength(-4, 0, f.body().d(1));
    ASSERT_EQ(open(write(f.bytes())), 0);

    ASSERT_EQ(seek(emptyDoubles), 0);
    EXPECT_TRUE(doubles().empty());
    EXPECT_EQ(m_error, 0);
    ASSERT_EQ(seek(emptyInts), 0);
    EXPECT_TRUE(ints().empty());
    EXPECT_EQ(m_error, 1);
    ASSERT_EQ(seek(ten), 0);
    EXPECT_TRUE(ints(9).empty());
    EXPECT_EQ(m_error, 1);
    ASSERT_EQ(seek(ten), 0);
    EXPECT_EQ(ints(10).size(), 10u);
    ASSERT_EQ(seek(three), 0);
    EXPECT_TRUE(doubles(2).empty());
    EXPECT_EQ(m_error, 1);
    ASSERT_EQ(seek(three), 0);
    EXPECT_EQ(doubles(3).size(), 3u);
    ASSERT_EQ(seek(singles), 0);
    EXPECT_TRUE(doubles(2).empty());
    ASSERT_EQ(seek(singles), 0);
    EXPECT_EQ(doubles(3), (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(seek(negative), 0);
    EXPECT_TRUE(doubles().empty());
    EXPECT_EQ(m_error, 1);
}

TEST_F(AnsysRecordFileTest, DoublesOutsideTheWrittenRangeReadAsZero)
{
    for (const bool swap : {false, true}) {
        RecordFile f(true, swap);
        f.headers(swap ? "19.2" : "2.91");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const std::int64_t at = f.doubles({1.0e30, 1.0e-31, 1.0e-20, 6.0e29, 0.0, -1.0e30, -2.5, inf, nan});
        ASSERT_EQ(open(write(f.bytes())), 0);
        ASSERT_EQ(seek(at), 0);
        const std::vector<double> v = doubles();
        ASSERT_EQ(v.size(), 9u);
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[1], 0.0);
        EXPECT_EQ(v[2], 1.0e-20);
        EXPECT_EQ(v[3], 6.0e29);
        EXPECT_EQ(v[4], 0.0);
        EXPECT_EQ(v[5], 0.0);
        EXPECT_EQ(v[6], -2.5);
        EXPECT_EQ(v[7], 0.0);
        EXPECT_TRUE(std::isnan(v[8]));
    }
}

// Sparse records in both byte orders: the control words and the values are each read in the
// file's order.
TEST_F(AnsysRecordFileTest, SparseRecords)
{
    const std::uint32_t I = VDM_ANSLIBIO_INTEGER, R = VDM_ANSLIBIO_REDUCED, B = VDM_ANSLIBIO_BITMAP,
                        X = VDM_ANSLIBIO_INDEXRUN;
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "machine order");
        RecordFile f(true, swap);
        f.headers(swap ? "19.2" : "2.91");
        const std::int64_t bitmapDoubles = f.add(B, f.body().i(5).i(0x15).d(1.5).d(-2.5).d(3.5));
        // Bit 27 wins over bit 28.
        const std::int64_t bothBits = f.add(B | X, f.body().i(5).i(0x15).d(1.5).d(-2.5).d(3.5));
        // The mask is reused after 32 values: bit 1 stands for values 1, 33, 65.
        const std::int64_t cyclic = f.add(I | B, f.body().i(70).i(0x2).i(7).i(8).i(9));
        const std::int64_t bitmapSingles = f.add(R | B, f.body().i(4).i(0x9).f(0.25f).f(4.0f));
        // 16-bit values, two to a word, widened with their sign; an odd count fills its word.
        const std::int64_t bitmapShorts =
            f.add(I | R | B, f.body().i(6).i(0x3B).h(-3).h(300).h(7).h(-32768).h(5).pad());
        const std::int64_t runInts =
            f.add(I | X, f.body().i(8).i(3).i(3).i(7).i(0).i(2).i(10).i(11).i(-5).i(-3).i(9));
        const std::int64_t runAlone = f.add(I | X, f.body().i(8).i(1).i(-4).i(0).i(1));
        const std::int64_t runDoubles = f.add(X, f.body().i(4).i(2).i(-1).i(2).d(1.25).d(2.25).i(3).d(-4.0));
        const std::int64_t runSingles = f.add(R | X, f.body().i(3).i(1).i(0).i(-2).f(6.5f));
        // 16-bit: a single value takes a word, a run's values are packed and fill a word.
        const std::int64_t runShorts =
            f.add(I | R | X, f.body().i(7).i(2).i(2).h(-9).h(0).i(-3).i(3).h(4).h(5).h(-6).pad());
        ASSERT_EQ(open(write(f.bytes())), 0);

        ASSERT_EQ(seek(bitmapDoubles), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{1.5, 0, -2.5, 0, 3.5}));
        ASSERT_EQ(seek(bothBits), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{1.5, 0, -2.5, 0, 3.5}));
        ASSERT_EQ(seek(cyclic), 0);
        std::vector<int> expect(70, 0);
        expect[1] = 7;
        expect[33] = 8;
        expect[65] = 9;
        EXPECT_EQ(ints(), expect);
        ASSERT_EQ(seek(bitmapSingles), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{0.25, 0, 0, 4.0}));
        ASSERT_EQ(seek(bitmapShorts), 0);
        EXPECT_EQ(ints(), (std::vector<int>{-3, 300, 0, 7, -32768, 5}));
        ASSERT_EQ(seek(runInts), 0);
        EXPECT_EQ(ints(), (std::vector<int>{10, 11, 0, 7, 0, 9, 9, 9}));
        ASSERT_EQ(seek(runAlone), 0);
        EXPECT_EQ(ints(), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0}));
        ASSERT_EQ(seek(runDoubles), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{0, 1.25, 2.25, -4.0}));
        ASSERT_EQ(seek(runSingles), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{6.5, 6.5, 0}));
        ASSERT_EQ(seek(runShorts), 0);
        EXPECT_EQ(ints(), (std::vector<int>{0, 0, -9, 4, 5, -6, 0}));
        // Records follow one another: the next read takes the next record.
        ASSERT_EQ(seek(bitmapDoubles), 0);
        doubles();
        EXPECT_EQ(doubles(), (std::vector<double>{1.5, 0, -2.5, 0, 3.5}));
    }
}

TEST_F(AnsysRecordFileTest, SparseRecordsThatDoNotFitAreRefused)
{
    const std::uint32_t I = VDM_ANSLIBIO_INTEGER, B = VDM_ANSLIBIO_BITMAP, X = VDM_ANSLIBIO_INDEXRUN;
    RecordFile f;
    f.headers("2.91");
    std::vector<std::int64_t> bad;
    bad.push_back(f.add(I | X, f.body().i(8).i(1).i(8).i(5)));            // index N
    bad.push_back(f.add(I | X, f.body().i(8).i(1).i(-6).i(3).i(1).i(2).i(3))); // run to position 8
    bad.push_back(f.add(I | X, f.body().i(8).i(1).i(-7).i(-2).i(4)));      // repeat to position 8
    bad.push_back(f.add(I | X, f.body().i(8).i(1).i(-7).i(INT_MIN).i(4))); // a count of INT_MIN
    bad.push_back(f.add(I | X, f.body().i(8).i(2).i(3).i(5)));             // entries past the words
    bad.push_back(f.add(I | X, f.body().i(8).i(1).i(-2).i(4).i(1)));       // run values past the words
    bad.push_back(f.add(I | X, f.body().i(8).i(-1)));                      // a negative M
    bad.push_back(f.add(I | B, f.body().i(4).i(0xF).i(1).i(2).i(3)));      // values past the words
    bad.push_back(f.add(I | B, f.body().i(-1).i(0)));                      // a negative N
    bad.push_back(f.add(I | B, f.body().i(5)));                            // no second word
    bad.push_back(f.add(I | B, f.body().i(INT_MAX).i(0)));                 // N beyond the room
    const std::int64_t good = f.add(I | X, f.body().i(8).i(1).i(7).i(5));  // index N - 1
    ASSERT_EQ(open(write(f.bytes())), 0);
    for (std::size_t k = 0; k < bad.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(seek(bad[k]), 0);
        EXPECT_TRUE(ints(1000).empty());
        EXPECT_EQ(m_error, 1);
    }
    ASSERT_EQ(seek(good), 0);
    EXPECT_EQ(ints(8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 5}));
    ASSERT_EQ(seek(good), 0);
    EXPECT_TRUE(ints(7).empty());
    expectNoReport();
}

TEST_F(AnsysRecordFileTest, CompressedRecords)
{
    const std::uint32_t I = VDM_ANSLIBIO_INTEGER, R = VDM_ANSLIBIO_REDUCED;
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "machine order");
        RecordFile f(true, swap);
        f.headers(swap ? "19.2" : "2.91");
        const std::int64_t ints3 = f.compressed(I, f.body().ints({4, -5, 6}));
        const std::int64_t doubles2 = f.compressed(0, f.body().doubles({0.5, -1.0e31}));
        const std::int64_t singles2 = f.compressed(R, f.body().floats({0.5f, 2.0f}));
        // More output than one call of the inflater gives: 300,000 doubles.
        std::vector<double> many(300000);
        for (std::size_t k = 0; k < many.size(); ++k)
            many[k] = static_cast<double>(k % 1000) + 0.5;
        const std::int64_t large = f.compressed(0, f.body().doubles(many));
        const std::int64_t after = f.ints({42});
        ASSERT_EQ(open(write(f.bytes())), 0);
        ASSERT_EQ(seek(ints3), 0);
        EXPECT_EQ(ints(), (std::vector<int>{4, -5, 6}));
        ASSERT_EQ(seek(doubles2), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{0.5, 0.0}));
        ASSERT_EQ(seek(singles2), 0);
        EXPECT_EQ(doubles(), (std::vector<double>{0.5, 2.0}));
        ASSERT_EQ(seek(large), 0);
        EXPECT_EQ(doubles(300000), many);
        EXPECT_EQ(ints(), std::vector<int>{42});
        // A destination one value short; exactly right; the inflater serves the next record.
        ASSERT_EQ(seek(large), 0);
        EXPECT_TRUE(doubles(299999).empty());
        EXPECT_EQ(m_error, 1);
        ASSERT_EQ(seek(ints3), 0);
        EXPECT_TRUE(ints(2).empty());
        ASSERT_EQ(seek(ints3), 0);
        EXPECT_EQ(ints(3), (std::vector<int>{4, -5, 6}));
        ASSERT_EQ(seek(after), 0);
        EXPECT_EQ(ints(), std::vector<int>{42});
        expectNoReport();
    }
}

TEST_F(AnsysRecordFileTest, CompressedRecordsThatCannotBeInflated)
{
    const std::uint32_t I = VDM_ANSLIBIO_INTEGER;
    RecordFile f;
    f.headers("2.91");
    const std::int64_t garbage = f.add(I | VDM_ANSLIBIO_ZLIB, f.body().i(1).i(2).i(3));
    Body cut = f.body();
    cut.bytes = Deflate(f.body().ints({1, 2, 3, 4, 5, 6, 7, 8}).bytes).substr(0, 8);
    const std::int64_t truncated = f.add(I | VDM_ANSLIBIO_ZLIB, cut);
    const std::int64_t good = f.compressed(I, f.body().ints({9, 8}));
    const std::string bytes = f.bytes();
    ASSERT_EQ(open(write(bytes)), 0);
    ASSERT_EQ(seek(garbage), 0);
    EXPECT_TRUE(ints().empty());
    EXPECT_EQ(m_error, 1);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "inflate error, ret= -3");
    ASSERT_EQ(seek(truncated), 0);
    EXPECT_TRUE(ints().empty());
    expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "inflate error, ret= -5");
    ASSERT_EQ(seek(good), 0);
    EXPECT_EQ(ints(), (std::vector<int>{9, 8}));

    // Before release 17 there is no inflater: the record fails, nothing is reported.
    std::string older = bytes;
    std::memcpy(&older[8 + 4 * 9], "2.61", 4);
    ASSERT_EQ(open(write(older, "old.rst")), 0);
    EXPECT_FLOAT_EQ(m_io->release, 16.2f);
    ASSERT_EQ(seek(good), 0);
    EXPECT_TRUE(ints().empty());
    EXPECT_EQ(m_error, 1);
    expectNoReport();
}

TEST_F(AnsysRecordFileTest, CompressionAndSparseBitsOfByteCountFilesAreIgnored)
{
    RecordFile f(false, false);
    f.headers("2.91");
    const std::int64_t at = f.add(VDM_ANSLIBIO_INTEGER | VDM_ANSLIBIO_ZLIB | VDM_ANSLIBIO_BITMAP, f.body().ints({3, 4}));
    const std::int64_t d = f.add(VDM_ANSLIBIO_INDEXRUN, f.body().d(2.5));
    ASSERT_EQ(open(write(f.bytes())), 0);
    ASSERT_EQ(seek(at), 0);
    EXPECT_EQ(ints(), (std::vector<int>{3, 4}));
    ASSERT_EQ(seek(d), 0);
    EXPECT_EQ(doubles(), std::vector<double>{2.5});
}

TEST_F(AnsysRecordFileTest, LargeRecordsAreReadDirectly)
{
    RecordFile f;
    f.headers("2.91");
    std::vector<int> big(40000);
    for (std::size_t k = 0; k < big.size(); ++k)
        big[k] = static_cast<int>(k * 7);
    const std::int64_t at = f.ints(big);
    f.ints({-1, -2});
    ASSERT_EQ(open(write(f.bytes())), 0);
    ASSERT_EQ(seek(at), 0);
    EXPECT_EQ(ints(), big);
    // The read-ahead buffer starts at the word after the record's values (its trailing word).
    EXPECT_EQ(m_io->bufoffset, 4 * (at + 2 + 40000));
    EXPECT_EQ(ints(), (std::vector<int>{-1, -2}));
}

// A family: every piece holds P words (the first file's size); a position lies in piece
// E / P at word E mod P; records run on into the next piece.
TEST_F(AnsysRecordFileTest, FamiliesOfNumberedPieces)
{
    const std::int64_t P = 300;
    RecordFile f;
    f.headers("2.91");
    f.padTo(3 * P + 5);
    const std::int64_t inFourth = f.ints({34, 35});
    // A record whose values cross from piece 4 (…05) into piece 5 (…06).
    f.padTo(5 * P - 6);
    std::vector<int> crossing(20);
    for (int k = 0; k < 20; ++k)
        crossing[k] = 100 + k;
    const std::int64_t across = f.ints(crossing);
    // A record whose length and flags words lie in two pieces.
    f.padTo(6 * P - 1);
    const std::int64_t split = f.doubles({-7.5});
    // A record starting at the first word of a piece, after one that ends a piece.
    f.padTo(7 * P - 4);
    const std::int64_t ending = f.ints({1});
    const std::int64_t starting = f.ints({2});
    EXPECT_EQ(starting, 7 * P);
    f.padTo(8 * P + 50);
    const std::string path = writeFamily(f.bytes(), P);
    EXPECT_TRUE(std::ifstream(path + "04").good());

    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(m_io->piecewords, P);
    ASSERT_EQ(seek(inFourth), 0);
    EXPECT_EQ(m_io->piece, 3);
    EXPECT_EQ(m_io->bufoffset + 4 * m_io->bufnext, 4 * 5);
    EXPECT_EQ(ints(), (std::vector<int>{34, 35}));
    ASSERT_EQ(seek(across), 0);
    EXPECT_EQ(ints(), crossing);
    EXPECT_EQ(m_io->piece, 5);
    ASSERT_EQ(seek(split), 0);
    EXPECT_EQ(doubles(), std::vector<double>{-7.5});
    ASSERT_EQ(seek(ending), 0);
    EXPECT_EQ(ints(), std::vector<int>{1});
    EXPECT_EQ(ints(), std::vector<int>{2});
    // Back to the opened file.
    ASSERT_EQ(seek(0), 0);
    EXPECT_EQ(m_io->piece, 0);
    EXPECT_EQ(ints().size(), 100u);
    // Beyond the last piece; in piece 99 or beyond.
    EXPECT_EQ(seek(9 * P + 1), 1);
    EXPECT_EQ(seek(99 * P), 1);
    EXPECT_EQ(seek(8 * P + 50), 1); // the end of the last piece
    EXPECT_EQ(seek(8 * P + 49), 0);

    // A missing piece ends a record that needs it.
    std::remove((path + "06").c_str());
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(seek(across), 0);
    EXPECT_TRUE(ints().empty());
    EXPECT_EQ(m_error, 1);
    EXPECT_EQ(seek(5 * P + 2), 1);
}

TEST_F(AnsysRecordFileTest, SparseAndCompressedRecordsRunOnIntoTheNextPiece)
{
    const std::int64_t P = 256;
    RecordFile f;
    f.headers("2.91");
    f.padTo(P - 4);
    const std::int64_t sparse =
        f.add(VDM_ANSLIBIO_INTEGER | VDM_ANSLIBIO_INDEXRUN, f.body().i(10).i(1).i(-2).i(5).ints({1, 2, 3, 4, 5}));
    f.padTo(2 * P - 3);
    const std::int64_t packed = f.compressed(VDM_ANSLIBIO_INTEGER, f.body().ints({6, 7, 8}));
    f.padTo(3 * P);
    ASSERT_EQ(open(writeFamily(f.bytes(), P)), 0);
    ASSERT_EQ(seek(sparse), 0);
    EXPECT_EQ(ints(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
    ASSERT_EQ(seek(packed), 0);
    EXPECT_EQ(ints(), (std::vector<int>{6, 7, 8}));
}

TEST_F(AnsysRecordFileTest, FirstFilesOfMoreThan2GBAreNotSplit)
{
    RecordFile f;
    f.headers("2.91");
    const std::string path = write(f.bytes());
    // A sparse file: only the record's words take room.
    const std::int64_t at = 600000000; // byte 2,400,000,000
    RecordFile tail;
    tail.ints({11, 12});
    {
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        if (fseeko(file, static_cast<off_t>(4 * at), SEEK_SET) != 0 ||
            std::fwrite(tail.bytes().data(), 1, tail.bytes().size(), file) != tail.bytes().size()) {
            std::fclose(file);
            GTEST_SKIP() << "no large sparse files here";
        }
        std::fclose(file);
    }
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(m_io->piecewords, 0);
    ASSERT_EQ(seek(at), 0);
    EXPECT_EQ(ints(), (std::vector<int>{11, 12}));
    EXPECT_EQ(m_io->piece, 0);
    vdm_ANSLibioClose(m_io);
    std::remove(path.c_str());
}

TEST_F(AnsysRecordFileTest, OutOfMemory)
{
    RecordFile f;
    f.headers("2.91");
    const std::int64_t sparse = f.add(VDM_ANSLIBIO_INTEGER | VDM_ANSLIBIO_BITMAP, f.body().i(3).i(0x5).i(1).i(2));
    const std::string path = write(f.bytes());
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ANSLibio* io = vdm_ANSLibioBegin();
        if (!io)
            return;
        int error = -1;
        vdm_ANSLibioOpen(io, path.c_str(), &error);
        if (error == 0) {
            const int words[2] = {static_cast<int>(sparse), 0};
            vdm_ANSLibioSeekPtr(io, words, kNoExtra, &error);
            int values[3] = {}, count = 0;
            vdm_ANSLibioReadInts(io, &count, values, 3, &error);
        }
        vdm_ANSLibioClose(io);
        vdm_ANSLibioEnd(io);
    }));
    clearReports();
}

// The result files written by the program: their record files open with the releases their
// headers hold, and every record of the chain that starts at the file header reads, plain or
// sparse, as the test reads the words itself.
TEST_F(AnsysRecordFileTest, RealResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";
    if (!std::ifstream(dir + "file.rst"))
        GTEST_SKIP() << "no test data";
    const struct {
        const char* name;
        float release;
        int sparse; // sparse records in the chain
    } files[] = {
        {"file.rst", 15.0f, 0},
        {"vm1.rst", 18.2f, 0},
        {"shell181_2021R1.rst", 21.1f, 76},
        {"beam44.rst", 13.0f, 0},
        {"file.rth", 20.2f, 3178},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string bytes = ReadFile(dir + file.name);
        ASSERT_EQ(open(dir + file.name), 0);
        EXPECT_FLOAT_EQ(m_io->release, file.release);
        EXPECT_EQ(m_io->swap, 0);
        EXPECT_EQ(m_io->wordcount, 1);
        EXPECT_EQ(param(2), 1);
        EXPECT_EQ(param(3), 1);
        EXPECT_EQ(m_io->zmem != nullptr, file.release >= 17.0f);
        EXPECT_EQ(param(1), WordAt(bytes, 8 + 4 * 25));
        EXPECT_EQ(m_io->piecewords, static_cast<std::int64_t>(bytes.size() / 4));

        // The file header and the second record, word by word.
        std::vector<int> header = ints();
        ASSERT_EQ(header.size(), 100u);
        for (int w = 0; w < 100; ++w)
            ASSERT_EQ(header[w], WordAt(bytes, 8 + 4 * w)) << w;
        const std::int64_t second = 4 * (2 + 100 + 1);
        std::vector<int> results = ints();
        ASSERT_EQ(static_cast<std::int64_t>(results.size()), WordAt(bytes, second));
        EXPECT_EQ(results[0], 12);
        for (std::size_t w = 0; w < results.size(); ++w)
            ASSERT_EQ(results[w], WordAt(bytes, second + 8 + 4 * static_cast<std::int64_t>(w))) << w;

        // The chain of records: each one's length and flags as the test reads them.
        std::int64_t at = 0;
        int records = 0, sparse = 0;
        bool checkedBitmap = false;
        while (at + 8 <= static_cast<std::int64_t>(bytes.size())) {
            const std::int64_t L = WordAt(bytes, at);
            const std::uint32_t flags = static_cast<std::uint32_t>(WordAt(bytes, at + 4));
            if (L < 0 || at + 12 + 4 * L > static_cast<std::int64_t>(bytes.size()))
                break;
            SCOPED_TRACE("record at byte " + std::to_string(at));
            ASSERT_EQ(seek(at / 4), 0);
            const bool isSparse = (flags & (VDM_ANSLIBIO_BITMAP | VDM_ANSLIBIO_INDEXRUN)) != 0;
            const std::int64_t expected =
                isSparse ? WordAt(bytes, at + 8)
                         : (flags & VDM_ANSLIBIO_INTEGER) || (flags & VDM_ANSLIBIO_REDUCED) ? L : L / 2;
            const std::int64_t room = std::max<std::int64_t>(expected, 1);
            if (flags & VDM_ANSLIBIO_INTEGER) {
                const std::vector<int> v = ints(room);
                ASSERT_EQ(m_error, 0);
                ASSERT_EQ(static_cast<std::int64_t>(v.size()), expected);
                if (!isSparse && L > 0)
                    EXPECT_EQ(v.back(), WordAt(bytes, at + 4 + 4 * L));
            } else {
                const std::vector<double> v = doubles(room);
                ASSERT_EQ(m_error, 0);
                ASSERT_EQ(static_cast<std::int64_t>(v.size()), expected);
                // The first present value of a bitmap record of doubles is its first stored one.
                if ((flags & VDM_ANSLIBIO_BITMAP) && !(flags & VDM_ANSLIBIO_REDUCED) && !checkedBitmap) {
                    const std::uint32_t mask = static_cast<std::uint32_t>(WordAt(bytes, at + 12));
                    for (std::int64_t i = 0; i < expected && !checkedBitmap; ++i) {
                        if ((mask >> (i % 32)) & 1u) {
                            const double stored = DoubleAt(bytes, at + 16);
                            const double a = std::fabs(stored);
                            EXPECT_EQ(v[i], a > 6.338253e29 || a < 1.577722e-30 ? 0.0 : stored);
                            checkedBitmap = true;
                        }
                    }
                }
            }
            sparse += isSparse ? 1 : 0;
            ++records;
            at += 12 + 4 * L;
        }
        EXPECT_GT(records, 60);
        EXPECT_EQ(sparse, file.sparse);
    }
}

} // namespace

} // namespace ansys_record_file_test
