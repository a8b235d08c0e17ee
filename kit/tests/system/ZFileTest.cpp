/*
 * Exercises the vsy_ZFile reader and writer on plain and gzip files made in a per-test directory,
 * checking that both kinds give the same lines, bytes and positions. Each fixture test gets a
 * fresh object from vsy_ZFileBegin in SetUp and frees it with vsy_ZFileEnd in TearDown. The open
 * and lines helpers wrap vsy_ZFileOpen and vsy_ZFileGets with names relative to that directory.
 * Gzip files are built and inflated through the KitTest helpers, so expected content is checked
 * against a separate inflate rather than against the reader under test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/system/vsy_ZFile.h"
#include "kit/tests/KitTestSupport.h"

namespace z_file_test {

namespace {

// Reads in binary mode so no line-ending translation alters what is compared; a file that fails to
// open gives an empty vector.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The content of a gzip file, inflated here from the file's bytes.
std::vector<unsigned char> Gunzip(const std::vector<unsigned char>& packed)
{
    // Bytes pass through std::string because the helper works on strings; the range constructors
    // copy every byte, zero bytes included.
    const std::string out = KitTestGunzip(std::string(packed.begin(), packed.end()));
    return std::vector<unsigned char>(out.begin(), out.end());
}

// A gzip file of the bytes.
void WriteGzip(const std::string& path, const std::string& text)
{
    // An ASSERT in a void helper returns from the helper only, so the calling test records the
    // failure and goes on.
    ASSERT_TRUE(KitTestWriteFile(path, KitTestGzip(text)));
}

void WritePlain(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next open.
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

class KitZFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Each test writes into a directory named after the running test, so files from different
        // tests do not meet.
        dir = KitTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        zfile = vsy_ZFileBegin();
        ASSERT_NE(zfile, nullptr);
    }
    void TearDown() override
    {
        vsy_ZFileEnd(zfile);
        KitTest::TearDown();
    }
    // Returns the status the open reports; it starts at -1 so a call that never sets it cannot
    // pass for success. The default mode 1 is the one the reading tests use; the writing test
    // passes 2.
    int open(const std::string& name, int mode = 1)
    {
        int status = -1;
        vsy_ZFileOpen(zfile, (dir + "/" + name).c_str(), mode, &status);
        return status;
    }
    // Reads until Gets returns null. size is both the buffer length and the Gets limit, so each
    // piece holds at most size - 1 characters plus the terminator.
    std::vector<std::string> lines(int size = 256)
    {
        std::vector<std::string> out;
        std::vector<char> buffer(static_cast<std::size_t>(size));
        while (vsy_ZFileGets(zfile, size, buffer.data()))
            out.push_back(buffer.data());
        return out;
    }
    std::string dir;
    vsy_ZFile* zfile = nullptr;
};

// Mixes a CRLF ending, an LF ending, an empty line and a last line without a line feed: 12 + 12 +
// 1 + 29 = 54 bytes.
const std::string kText = "first line\r\nsecond line\n\nlast line without a line feed";

TEST_F(KitZFileTest, PlainAndGzipFilesReadAlike)
{
    WritePlain(dir + "/deck.dat", kText);
    WriteGzip(dir + "/deck.dat.gz", kText);
    for (const char* name : {"deck.dat", "deck.dat.gz"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(open(name), 0);
        // Only deck.dat.gz is longer than 8 characters, so the expected flag is 1 for it and 0 for
        // deck.dat.
        EXPECT_EQ(vsy_ZFileIsGzip(zfile), std::string(name).size() > 8 ? 1 : 0);
        EXPECT_EQ(std::string(vsy_ZFileName(zfile)), dir + "/" + name);
        // Line endings are kept as read: the first line keeps its CR, and the last line comes back
        // without any ending.
        EXPECT_EQ(lines(), (std::vector<std::string>{"first line\r\n", "second line\n", "\n",
                                                     "last line without a line feed"}));
        char buffer[64];
        EXPECT_EQ(vsy_ZFileGets(zfile, sizeof buffer, buffer), nullptr);
        // A line longer than the buffer comes in pieces of size - 1.
        vsy_ZFileRewind(zfile);
        // With size 5, "first line\r\n" splits as "firs", "t li", "ne\r\n"; a line feed ends a
        // piece early, as with "ine\n", and the empty line stays a piece of its own.
        EXPECT_EQ(lines(5), (std::vector<std::string>{"firs", "t li", "ne\r\n", "seco", "nd l", "ine\n", "\n",
                                                      "last", " lin", "e wi", "thou", "t a ", "line", " fee", "d"}));
        // Positions in uncompressed bytes.
        EXPECT_EQ(vsy_ZFileSeek(zfile, 12, SEEK_SET), 0);
        // Offset 12 is just past the 12 bytes of "first line\r\n", the start of "second", for both
        // the plain and the gzip file.
        EXPECT_EQ(vsy_ZFileTell(zfile), 12);
        char bytes[7] = {};
        EXPECT_EQ(vsy_ZFileRead(zfile, 6, bytes), 6);
        EXPECT_STREQ(bytes, "second");
        // After the 6-byte read the position is 18; skipping 2 lands on 20, so the next 4 bytes
        // are "ine\n".
        EXPECT_EQ(vsy_ZFileSeek(zfile, 2, SEEK_CUR), 0);
        EXPECT_EQ(vsy_ZFileRead(zfile, 4, bytes), 4);
        EXPECT_EQ(std::string(bytes, 4), "ine\n");
        // The position is now 24, so a request for 1000 returns only the 30 bytes left, and the
        // next read returns 0.
        EXPECT_EQ(vsy_ZFileRead(zfile, 1000, buffer), static_cast<std::int64_t>(kText.size()) - 24);
        EXPECT_EQ(vsy_ZFileRead(zfile, 10, buffer), 0);
        vsy_ZFileRewind(zfile);
        EXPECT_EQ(vsy_ZFileTell(zfile), 0);
        // Sizes that cannot hold a character are refused.
        EXPECT_EQ(vsy_ZFileGets(zfile, 1, buffer), nullptr);
        EXPECT_EQ(vsy_ZFileGets(zfile, 0, buffer), nullptr);
        // Sizes 0 and 1 give null, while size 3 gives two characters and the terminator.
        EXPECT_EQ(vsy_ZFileGets(zfile, 3, buffer), buffer);
        EXPECT_STREQ(buffer, "fi");
        vsy_ZFileClose(zfile);
        EXPECT_EQ(vsy_ZFileIsOpen(zfile), 0);
        EXPECT_STREQ(vsy_ZFileName(zfile), "");
        EXPECT_EQ(vsy_ZFileGets(zfile, 64, buffer), nullptr);
        EXPECT_EQ(vsy_ZFileRead(zfile, 4, buffer), 0);
        EXPECT_EQ(vsy_ZFileTell(zfile), 0);
        // Of the calls on a closed reader, only Seek returns -1; the others give null, 0 or an
        // empty name.
        EXPECT_EQ(vsy_ZFileSeek(zfile, 0, SEEK_SET), -1);
    }
    expectNoReport();
}

TEST_F(KitZFileTest, OpeningFallsBackOnTheGzipName)
{
    // Only the .gz file exists, so opening model.neu must find it under the name with the gzip
    // suffix, and that longer name is the one reported.
    WriteGzip(dir + "/model.neu.gz", "25       0       0       1\n");
    ASSERT_EQ(open("model.neu"), 0);
    EXPECT_EQ(vsy_ZFileIsGzip(zfile), 1);
    EXPECT_EQ(std::string(vsy_ZFileName(zfile)), dir + "/model.neu.gz");
    EXPECT_EQ(lines(), (std::vector<std::string>{"25       0       0       1\n"}));
    // Failed opens leave the reader closed.
    EXPECT_EQ(open("missing.neu"), 3);
    EXPECT_EQ(vsy_ZFileIsOpen(zfile), 0);
    EXPECT_EQ(open("missing.neu.gz"), 3);
    // Mode 3 on an existing file gives status 1, unlike the status 3 of a missing name.
    EXPECT_EQ(open("model.neu.gz", 3), 1);
    int status = -1;
    // Empty and null names give the same status as a missing file.
    vsy_ZFileOpen(zfile, "", 1, &status);
    EXPECT_EQ(status, 3);
    vsy_ZFileOpen(zfile, nullptr, 1, &status);
    EXPECT_EQ(status, 3);
    // A name beyond 7-bit characters is opened as it is.
    const std::string accented = "r\xc3\xa9sultat \xe2\x82\xac.dat";
    WritePlain(dir + "/" + accented, "x\n");
    EXPECT_EQ(open(accented), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"x\n"}));
}

TEST_F(KitZFileTest, WritingPlainAndGzip)
{
    // The name alone decides whether the output is compressed.
    for (const char* name : {"out.txt", "out.txt.gz"}) {
        SCOPED_TRACE(name);
        // Mode 2 opens for writing; reads on it give nothing.
        ASSERT_EQ(open(name, 2), 0);
        char buffer[16];
        EXPECT_EQ(vsy_ZFileGets(zfile, sizeof buffer, buffer), nullptr);
        EXPECT_EQ(vsy_ZFileRead(zfile, 4, buffer), 0);
        EXPECT_EQ(vsy_ZFileWrite(zfile, static_cast<std::int64_t>(kText.size()), kText.data()),
                  static_cast<std::int64_t>(kText.size()));
        // Closed before reading back, so buffered output is in the file.
        vsy_ZFileClose(zfile);
        const std::vector<unsigned char> bytes = FileBytes(dir + "/" + name);
        const std::vector<unsigned char> content =
            std::string(name).size() > 7 ? Gunzip(bytes) : bytes;
        EXPECT_EQ(std::string(content.begin(), content.end()), kText);
    }
}

TEST_F(KitZFileTest, TextCheck)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int size;
        int code;
    };
    // Printable 7-bit text, tabs and CR pass. Control bytes after the first line feed do not fail
    // the check, and neither does a line with no feed within size. A zero byte, bytes above 0x7E,
    // other control bytes, an empty file and size 1 give a format error; a size above 256 is an
    // operation error.
    const std::vector<Case> cases = {
        {"letters, digits and blanks", "Model 12 of 3\n\x01\x02", 256, 0},
        {"tabs and a carriage return", "\tA\r\n", 80, 0},
        {"a line longer than the size", std::string(300, 'a'), 256, 0},
        {"a zero byte first", std::string("\0abc\n", 5), 256, SYS_ERROR_FORMAT},
        {"a byte above 0x7E", "abc\xC3\xA9\n", 256, SYS_ERROR_FORMAT},
        {"a control byte", "ab\x1b", 256, SYS_ERROR_FORMAT},
        {"an empty file", "", 256, SYS_ERROR_FORMAT},
        {"a size of 1", "abc\n", 1, SYS_ERROR_FORMAT},
        {"a size above 256", "abc\n", 300, SYS_ERROR_OPERATION},
    };
    for (const Case& c : cases) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (gzip ? " (gzip)" : ""));
            const std::string name = gzip ? "check.gz" : "check.txt";
            if (gzip)
                WriteGzip(dir + "/" + name, c.bytes);
            else
                WritePlain(dir + "/" + name, c.bytes);
            // The plain and gzip runs use different names, and each case rewrites them.
            ASSERT_EQ(open(name), 0);
            if (c.bytes.size() > 1) // the check looks at the start, wherever the reader is
                vsy_ZFileSeek(zfile, 1, SEEK_SET);
            int code = -1;
            // code starts at -1 so a call that leaves it unset fails the comparison.
            vsy_ZFileCheckText(zfile, c.size, &code);
            EXPECT_EQ(code, c.code);
            if (c.code != SYS_ERROR_OPERATION) { // the position is back at the start
                EXPECT_EQ(vsy_ZFileTell(zfile), 0);
            }
        }
    }
}

// A gzip-compressed Fluent case read in place: its lines, bytes and positions against the
// file inflated here.
TEST_F(KitZFileTest, RealGzipSample)
{
    // Skips when the data directory lacks the sample, so the suite runs without it.
    const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/plate.cas.gz";
    if (!std::ifstream(path))
        GTEST_SKIP() << "no test data";
    const std::vector<unsigned char> content = Gunzip(FileBytes(path));
    ASSERT_GT(content.size(), 100000u);
    int status = -1;
    // Drops the 3-character ".gz", giving a name with no file, so the open must fall back to the
    // gzip name.
    const std::string plain = path.substr(0, path.size() - 3);
    vsy_ZFileOpen(zfile, plain.c_str(), 1, &status); // only the .gz exists
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(vsy_ZFileName(zfile)), path);
    int code = -1;
    vsy_ZFileCheckText(zfile, 256, &code);
    EXPECT_EQ(code, 0);
    char line[256];
    ASSERT_NE(vsy_ZFileGets(zfile, sizeof line, line), nullptr);
    const std::string text(content.begin(), content.end());
    // The expected first line includes its line feed, the same as what Gets returns.
    const std::string first = text.substr(0, text.find('\n') + 1);
    EXPECT_EQ(std::string(line), first);
    // After one Gets, the position equals the byte count of the first line.
    EXPECT_EQ(vsy_ZFileTell(zfile), static_cast<std::int64_t>(first.size()));

    // The 10 spare bytes ask for more than there is, so the count shows the read stops at end of
    // file.
    std::vector<unsigned char> all(content.size() + 10);
    vsy_ZFileRewind(zfile);
    EXPECT_EQ(vsy_ZFileRead(zfile, static_cast<std::int64_t>(all.size()), all.data()),
              static_cast<std::int64_t>(content.size()));
    all.resize(content.size());
    EXPECT_TRUE(all == content);
    const std::int64_t middle = static_cast<std::int64_t>(content.size() / 2);
    EXPECT_EQ(vsy_ZFileSeek(zfile, middle, SEEK_SET), 0);
    unsigned char piece[64];
    EXPECT_EQ(vsy_ZFileRead(zfile, 64, piece), 64);
    EXPECT_TRUE(std::equal(piece, piece + 64, content.begin() + middle));
}

TEST_F(KitZFileTest, CreationFailure)
{
    // With the first allocation failing, Begin returns null and reports a memory error under the
    // name ZFile.
    failAllocation(1);
    EXPECT_EQ(vsy_ZFileBegin(), nullptr);
    expectReport("ZFile", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace z_file_test
