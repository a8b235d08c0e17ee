/*
 * Tests the file layer: open-mode selection and the update-existing retry, raw and byte-swapped
 * binary reads, line reading from 8-bit and 16-bit text, access checks, and the path helpers that
 * split names, directories and extensions. A fixture creates a fresh temporary directory for each
 * test. Paths made with PathOf or Write are recorded so TearDown can delete them before removing
 * the directory. Tests that need no files use plain TEST and skip the fixture.
 */
#include "LibUnstructGrid/storage/WqOFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace wq_o_file_test {

namespace {

// Fixture giving each test its own directory and removing every file it registered.
class WqFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array,
        // not a literal pointer.
        char tmpl[] = "/tmp/wqfiletestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        // Files go first because rmdir only removes empty directories; a file made without PathOf
        // would leave the directory behind.
        for (const auto& f : m_files)
            std::remove(f.c_str());
        rmdir((m_dir + "/sub").c_str());
        rmdir(m_dir.c_str());
    }
    // Every path handed out is recorded, even if the test never creates the file, so cleanup
    // covers all of them.
    std::string PathOf(const char* name)
    {
        std::string p = m_dir + "/" + name;
        m_files.push_back(p);
        return p;
    }
    // Writes the bytes in binary mode so embedded NULs and CR bytes reach the disk unchanged, and
    // returns the registered path.
    std::string Write(const char* name, const std::string& bytes)
    {
        const std::string p = PathOf(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    // Bridges narrow test paths into WqString through its char pointer constructor; Str copies the
    // wide text into a std::wstring for comparison.
    static WqString W(const std::string& s) { return WqString(s.c_str()); }
    static std::wstring Str(const WqString& s) { return std::wstring(s.GetPtr()); }

    std::string m_dir;
    std::vector<std::string> m_files;
};

} // namespace

TEST_F(WqFileTest, OpenModesTable)
{
    struct Case {
        int flags;
        const char* mode;
        bool retry;
    } cases[] = {
        {WQ_FILE_APPEND, "ab", false},
        {WQ_FILE_APPEND | WQ_FILE_READ, "a+b", false},
        {WQ_FILE_APPEND | WQ_FILE_WRITE, "ab", false},
        {WQ_FILE_READ | WQ_FILE_WRITE | WQ_FILE_CREATE | WQ_FILE_UPDATE_EXISTING, "r+b", true},
        {WQ_FILE_READ | WQ_FILE_WRITE | WQ_FILE_CREATE, "w+b", false},
        {WQ_FILE_READ | WQ_FILE_WRITE, "r+b", false},
        {WQ_FILE_WRITE | WQ_FILE_UPDATE_EXISTING, "r+b", true},
        {WQ_FILE_WRITE, "wb", false},
        {WQ_FILE_READ, "rb", false},
        {WQ_FILE_READ | WQ_FILE_TEXT, "rb", false},
        {WQ_FILE_TEXT, "", false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value proves GetOpenMode writes the retry
        // flag in every case, false ones included, rather than leaving it untouched.
        bool retry = !c.retry;
        EXPECT_STREQ(WqFile::GetOpenMode(c.flags, &retry), c.mode) << c.flags;
        EXPECT_EQ(retry, c.retry) << c.flags;
    }
}

TEST_F(WqFileTest, OpenEmptyNameAndMissingFile)
{
    WqFile empty(WqString(L""), WQ_FILE_READ);
    EXPECT_FALSE(empty.Open());
    WqFile null(WqString(), WQ_FILE_READ);
    EXPECT_FALSE(null.Open());
    WqFile missing(W(m_dir + "/missing.bin"), WQ_FILE_READ);
    EXPECT_FALSE(missing.Open());
    // The file exists, yet flags of 0 still make Open fail.
    WqFile noAccess(W(Write("x.bin", "x")), 0);
    EXPECT_FALSE(noAccess.Open());
}

TEST_F(WqFileTest, UpdateExistingCreatesOrKeeps)
{
    const std::string p = PathOf("upd.bin");
    {
        WqFile f(W(p), WQ_FILE_WRITE | WQ_FILE_UPDATE_EXISTING);
        ASSERT_TRUE(f.Open());  // r+b fails, the retry with w+b creates it
        EXPECT_EQ(f.Write("abcd", 1, 4), 4);
    }
    {
        WqFile f(W(p), WQ_FILE_WRITE | WQ_FILE_UPDATE_EXISTING);
        ASSERT_TRUE(f.Open());  // existing: not truncated
        EXPECT_EQ(f.Write("X", 1, 1), 1);
    }
    // Four bytes remain, because the second open wrote one byte over the start instead of
    // truncating: "abcd" becomes "Xbcd".
    WqFile r(W(p), WQ_FILE_READ);
    ASSERT_TRUE(r.Open());
    // Zeroed so the four bytes read stay NUL-terminated for EXPECT_STREQ.
    char buf[8] = {};
    // Asking for eight elements returns only the four actually read.
    EXPECT_EQ(r.Read(buf, 1, 8), 4);
    EXPECT_STREQ(buf, "Xbcd");
    EXPECT_EQ(WqGetFileLength(r.GetStream()), 4);
    EXPECT_EQ(WqGetFileLength(nullptr), 0);
}

TEST(WqSwapBytes, Table)
{
    struct Case {
        int size;
        std::vector<unsigned char> in, out;
    } cases[] = {
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {2, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {3, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {1, {1, 2, 3}, {1, 2, 3}},
    };
    for (auto c : cases) {
        // The element count is the byte count divided by the element size, for example 8 / 4 = 2
        // words, each reversed in place; size 1 changes nothing.
        WqSwapBytes(c.in.data(), c.size, static_cast<int>(c.in.size()) / c.size);
        EXPECT_EQ(c.in, c.out) << c.size;
    }
    std::vector<unsigned char> big(66);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> copy(big);
    WqSwapBytes(big.data(), 33, 2);  // above 32 bytes: untouched
    EXPECT_EQ(big, copy);
    // The little-endian files built below from native memory rely on this.
    EXPECT_FALSE(WqIsBigEndian());
}

TEST_F(WqFileTest, NeedsByteSwapDetectsBigEndianRecordLength)
{
    struct Case {
        std::string bytes;
        bool swap;
    } cases[] = {
        {std::string("\x00\x00\x00\x54rest", 8), true},
        {std::string("\x54\x00\x00\x00rest", 8), false},
        {std::string("\x00\x00", 2), false},
        {std::string("\x00\x01\x00\x00", 4), false},  // 65536 above the range
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string name = "swap" + std::to_string(i++) + ".bin";
        std::FILE* f = std::fopen(Write(name.c_str(), c.bytes).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Moves off the start so the ftell check shows the probe seeks back to offset 0, not to
        // where the stream was.
        std::fgetc(f);
        EXPECT_EQ(WqFileNeedsByteSwap(f, 1, 1000), c.swap) << i;
        EXPECT_EQ(std::ftell(f), 0);  // rewound
        std::fclose(f);
    }
    EXPECT_FALSE(WqFileNeedsByteSwap(nullptr, 1, 1000));
}

TEST_F(WqFileTest, BinaryReadsInBothByteOrders)
{
    // The same values written little-endian and big-endian: int16, int32, float, double, int64.
    const int16_t s = -2;
    const int32_t i = 0x01020304;
    const float f = 1.5f;
    const double d = -2.25;
    const int64_t l = 0x0102030405060708LL;
    // Layout: int16 at 0, int32 at 2, float at 6, double at 10, int64 at 18, 26 bytes in all.
    std::string le;
    le.append(reinterpret_cast<const char*>(&s), 2);
    le.append(reinterpret_cast<const char*>(&i), 4);
    le.append(reinterpret_cast<const char*>(&f), 4);
    le.append(reinterpret_cast<const char*>(&d), 8);
    le.append(reinterpret_cast<const char*>(&l), 8);
    std::string be = le;
    // Each swap call covers a run of same-sized values: the int32 and float as two 4-byte
    // elements, the double and int64 as two 8-byte elements.
    WqSwapBytes(&be[0], 2, 1);
    WqSwapBytes(&be[2], 4, 2);
    WqSwapBytes(&be[10], 8, 2);
    // The highest byte of 0x01020304 now comes first, confirming big-endian order.
    EXPECT_EQ(static_cast<unsigned char>(be[2]), 0x01);
    for (int order = 0; order < 2; ++order) {
        const std::string p = Write(order ? "be.bin" : "le.bin", order ? be : le);
        WqBinaryFile file(W(p), WQ_FILE_READ, order == 1);
        EXPECT_EQ(file.GetSwapBytes(), order == 1);
        ASSERT_TRUE(file.Open());
        int16_t s2 = 0;
        int32_t i2[2] = {};
        double d2[2] = {};
        ASSERT_EQ(file.Read(&s2, 2, 1), 1);
        // The float is read as the second int32 and recovered with memcpy, so the swap acts on
        // bytes whatever the element type.
        ASSERT_EQ(file.Read(i2, 4, 2), 2);
        ASSERT_EQ(file.Read(d2, 8, 2), 2);
        EXPECT_EQ(s2, s);
        EXPECT_EQ(i2[0], i);
        float f2;
        std::memcpy(&f2, &i2[1], 4);
        EXPECT_EQ(f2, f);
        EXPECT_EQ(d2[0], d);
        int64_t l2;
        std::memcpy(&l2, &d2[1], 8);
        EXPECT_EQ(l2, l);
        // Reading past the end: only whole elements count; the short read is swapped.
        EXPECT_EQ(file.Read(&s2, 2, 1), 0);
    }
    // A short read at end of file still swaps the elements that were read.
    const std::string p = Write("short.bin", std::string("\x00\x00\x00\x07\x00\x00", 6));
    WqBinaryFile file(W(p), WQ_FILE_READ, true);
    ASSERT_TRUE(file.Open());
    int32_t v[2] = {0, 0};
    // Only one whole 4-byte element is counted, and it still comes back swapped to 7.
    EXPECT_EQ(file.Read(v, 4, 2), 1);
    EXPECT_EQ(v[0], 7);
}

TEST_F(WqFileTest, ReadLineTable)
{
    std::string longLine(100000, 'x');
    struct Case {
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"abc\r\ndef\nlast", {L"abc\n", L"def\n", L"last"}},
        {"a\rb\n\n", {L"a\rb\n", L"\n"}},
        {"end\r", {L"end\r"}},
        {"\r\n\r\n", {L"\n", L"\n"}},
        {"", {}},
        {std::string("caf\xe9\n", 5), {std::wstring(L"caf\u00e9\n")}},
        {longLine + "\nz", {std::wstring(longLine.begin(), longLine.end()) + L"\n", L"z"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "lines" + std::to_string(n++) + ".txt";
        WqASCIIFile file(W(Write(name.c_str(), c.bytes)), WQ_FILE_READ);
        // A read-only WqASCIIFile reports the text flag as well, without being asked for it.
        EXPECT_EQ(file.GetFlags(), WQ_FILE_READ | WQ_FILE_TEXT);
        ASSERT_TRUE(file.Open());
        WqString line;
        for (const auto& expected : c.lines) {
            // n was already incremented, so the message shows the 1-based case number.
            ASSERT_TRUE(file.readLine(line, -1)) << n;
            EXPECT_EQ(Str(line), expected) << n;
        }
        EXPECT_FALSE(file.readLine(line, -1)) << n;
        EXPECT_TRUE(file.IsEOF());
    }
}

TEST_F(WqFileTest, ReadLineLimitSkipsRest)
{
    WqASCIIFile file(W(Write("limit.txt", "abcdefgh\nnext\nabcde\nxy")), WQ_FILE_READ);
    ASSERT_TRUE(file.Open());
    WqString line;
    // Only the first five characters are returned, without a line feed, and the rest of the line
    // ("fgh\n") is discarded.
    ASSERT_TRUE(file.readLine(line, 5));
    EXPECT_EQ(Str(line), L"abcde");
    ASSERT_TRUE(file.readLine(line, -1));
    EXPECT_EQ(Str(line), L"next\n");
    // The line feed right after the limit is consumed too, so the next call returns "xy" rather
    // than an empty line.
    ASSERT_TRUE(file.readLine(line, 5));  // exactly five before the line feed
    EXPECT_EQ(Str(line), L"abcde");
    ASSERT_TRUE(file.readLine(line, 5));
    EXPECT_EQ(Str(line), L"xy");
    EXPECT_FALSE(file.readLine(line, 5));
}

TEST_F(WqFileTest, SkipLineSeekAndUnicode)
{
    WqASCIIFile file(W(Write("skip.txt", "one\ntwo\nthree")), WQ_FILE_READ);
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.SkipLine());
    WqString line;
    ASSERT_TRUE(file.readLine(line));
    EXPECT_EQ(Str(line), L"two\n");
    // SkipLine succeeds on an unterminated last line and fails only once nothing is left.
    EXPECT_TRUE(file.SkipLine());  // the final line without line feed
    EXPECT_FALSE(file.SkipLine());
    EXPECT_TRUE(file.SeekToEnd());
    EXPECT_FALSE(file.readLine(line));

    // 16-bit text with a byte-order mark: "h\u0101\r\nz".
    const std::string utf16("\xff\xfeh\x00\x01\x01\r\x00\n\x00z\x00", 12);
    WqASCIIFile u(W(Write("u.txt", utf16)), WQ_FILE_READ | WQ_FILE_UNICODE);
    ASSERT_TRUE(u.Open());
    ASSERT_TRUE(u.readLine(line));
    EXPECT_EQ(Str(line), L"h\u0101\n");
    ASSERT_TRUE(u.readLine(line));
    EXPECT_EQ(Str(line), L"z");
    EXPECT_FALSE(u.readLine(line));
}

TEST_F(WqFileTest, AccessTests)
{
    const std::string existing = Write("here.txt", "x");
    // The existing file passes modes 0 and 3 but fails mode 4; a missing file or an empty name
    // fails.
    EXPECT_TRUE(WqFileAccess(W(existing), 0));
    EXPECT_TRUE(WqFileAccess(W(existing), 3));
    EXPECT_FALSE(WqFileAccess(W(existing), 4));
    EXPECT_FALSE(WqFileAccess(W(m_dir + "/none.txt"), 3));
    EXPECT_FALSE(WqFileAccess(WqString(L""), 3));
    EXPECT_TRUE(WqFileIsAccessible(W(existing), 3));
    EXPECT_TRUE(WqFileIsAccessible(W(existing), 2));
    // Missing: only writable into a writable directory, with either separator.
    EXPECT_TRUE(WqFileIsAccessible(W(m_dir + "/out.qelm"), 1));
    EXPECT_TRUE(WqFileIsAccessible(W(m_dir + "\\out.qelm"), 1));
    EXPECT_FALSE(WqFileIsAccessible(W(m_dir + "/out.qelm"), 0));
    EXPECT_FALSE(WqFileIsAccessible(W(m_dir + "/nodir/out.qelm"), 1));
    // Compared with the current directory's own check, so the result does not depend on where the
    // test runs.
    EXPECT_TRUE(WqFileIsAccessible(WqString(L"wq_missing_file_in_cwd.qelm"), 1) ==
                WqFileAccess(WqString(L"."), 1));
}

TEST(WqPath, FileNameTable)
{
    struct Case {
        const wchar_t* path;
        bool keep;
        const wchar_t* expected;  // null: a null string
    } cases[] = {
        {L"C:\\dir\\\"model.inp\"", false, L"model"},
        {L"C:\\dir\\\"model.inp\"", true, L"model.inp"},
        {L"/home/u/model.inp", false, L"model"},
        {L"dir/sub\\model.inp", true, L"model.inp"},
        {L"name.tar.gz", false, L"name.tar"},
        {L".hidden", false, L".hidden"},
        {L"dir/.hidden", false, L".hidden"},
        {L"\"q.inp\"", false, L"\"q"},  // no separator: quotes kept
        {L"\\\\name", true, nullptr},
        {L"//name", true, nullptr},
        {L"dir/", true, L""},
        {L"C:\\dir.v\\model", false, L"model"},
    };
    for (const auto& c : cases) {
        WqString r = WqGetFileName(WqString(c.path), c.keep);
        if (!c.expected) {
            EXPECT_TRUE(r.IsNull()) << c.path;
        } else {
            EXPECT_FALSE(r.IsNull()) << c.path;
            EXPECT_EQ(std::wstring(r.GetPtr()), c.expected) << c.path;
        }
    }
}

TEST(WqPath, DirectoryTable)
{
    struct Case {
        const wchar_t* path;
        bool keep;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\dir\\model.inp", true, L"C:/dir/"},
        {L"C:\\dir\\model.inp", false, L"C:/dir"},
        {L"/data/run/model.inp", true, L"/data/run/"},
        {L"/data/run/model.inp", false, L"/data/run"},
        {L"rel\\sub/model.inp", false, L"rel/sub"},
        {L"model.inp", true, L""},
        {L"/model.inp", false, L"/"},
        {L"\\model.inp", true, L"/"},
        {L"\"C:\\my dir\\\"x.inp", true, L"C:/my dir/"},
        {L"\\\\server\\share\\x.inp", true, L"//server/share/"},
        {L"\\\\name", true, nullptr},
    };
    for (const auto& c : cases) {
        WqString r = WqGetDirectory(WqString(c.path), c.keep);
        if (!c.expected) {
            EXPECT_TRUE(r.IsNull()) << c.path;
            continue;
        }
        EXPECT_EQ(std::wstring(r.GetPtr()), c.expected) << c.path;
        // No result may contain a backslash, whatever separators the input used.
        EXPECT_EQ(std::wstring(r.GetPtr()).find(L'\\'), std::wstring::npos);
    }
}

TEST(WqPath, ExtensionSeparatorAndBackslashes)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* ext;
    } cases[] = {
        {L"C:\\dir.v\\model", L""}, {L"a.b.RST", L".RST"},  {L"/x/dir.v/model.d3plot", L".d3plot"},
        {L"   ", L""},              {L"noext", L""},        {L"dir\\file.", L"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(WqGetFileExtension(WqString(c.path)).GetPtr()), c.ext) << c.path;
    EXPECT_EQ(std::wstring(WqGetPathSeparator().GetPtr()), L"/");
    // The expected output uses forward slashes only.
    EXPECT_EQ(std::wstring(WqToBackslashes(WqString(L"a\\b/c")).GetPtr()), L"a/b/c");
}

TEST_F(WqFileTest, FindFileNoCase)
{
    const std::string exact = Write("LANCE.DAT", "x");
    const std::string lower = Write("model.pnu", "y");
    // An exact match comes back as the same path.
    WqString found = WqFindFileNoCase(W(exact));
    EXPECT_EQ(std::string(WqString(found).GetAscii()), exact);
    // A different case resolves to the name on disk, and a backslash before the name still yields
    // the forward-slash path Write returned.
    found = WqFindFileNoCase(W(m_dir + "/MODEL.PNU"));
    EXPECT_EQ(std::string(found.GetAscii()), lower);
    found = WqFindFileNoCase(W(m_dir + "\\Model.Pnu"));  // either separator
    EXPECT_EQ(std::string(found.GetAscii()), lower);
    // A name with no match, a directory that does not exist, or an empty name gives a null string.
    EXPECT_TRUE(WqFindFileNoCase(W(m_dir + "/other.pnu")).IsNull());
    EXPECT_TRUE(WqFindFileNoCase(W(m_dir + "/nodir/model.pnu")).IsNull());
    EXPECT_TRUE(WqFindFileNoCase(WqString(L"")).IsNull());
}

} // namespace wq_o_file_test
