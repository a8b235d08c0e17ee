/*
 * Checks the shared ReaderUtils helpers against files in a scratch directory. Covered are binary
 * detection from a file's start, file size and opening, finite range checks, WqASCIIFile line
 * reading with a length cap, and wildcard directory search. Each test writes its files, calls the
 * helper and compares against fixed expectations, including cases with missing files.
 */
#include "MorImportCae/Readers/ReaderUtils.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"

#include <cmath>
#include <set>

namespace reader_utils_test {

using ReaderUtilsTest = ScratchDir;

TEST_F(ReaderUtilsTest, BinaryTestLooksAtTheFirst1024Bytes)
{
    // CR, LF, tab and the high bytes E9, 80 and FE pass as text, while NUL, form feed and FF mark
    // binary. Only the first 1024 bytes count, so a NUL at byte 1025 is ignored but one at byte
    // 1024 is not. The form-feed literal is split because the f would otherwise extend the hex
    // escape.
    struct Case
    {
        std::string bytes;
        bool binary;
    } cases[] = {
        {"", false},
        {"plain text\r\n\twith tabs\n", false},
        {std::string("Latin-1 \xE9\x80\xFE and DEL \x7F", 20), false},
        {std::string("utf16\0t\0", 8), true},
        {"form\x0C" "feed", true},
        {"one \xFF byte", true},
        {std::string(1024, 'a') + std::string("\0\1\2", 3), false},
        {std::string(1023, 'a') + std::string("\0", 1), true},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        const std::string p = write("f" + std::to_string(i++), c.bytes);
        // Preset to true so that the check shows a successful open clears the flag.
        bool cannotOpen = true;
        // i has already been incremented, so the message shows a 1-based case number.
        EXPECT_EQ(ReaderUtils::isBinaryFile(WqString(p.c_str()), &cannotOpen), c.binary) << i;
        EXPECT_FALSE(cannotOpen);
    }
    bool cannotOpen = false;
    // A missing file is reported as not binary, with the flag set.
    EXPECT_FALSE(ReaderUtils::isBinaryFile(WqString(path("missing").c_str()), &cannotOpen));
    EXPECT_TRUE(cannotOpen);
}

TEST_F(ReaderUtilsTest, FileSizeAndOpen)
{
    const std::string p = write("a.bin", std::string(1234, 'x'));
    EXPECT_EQ(ReaderUtils::fileSize(WqString(p.c_str()).GetPtr()), 1234);
    // A missing file reports size 0.
    EXPECT_EQ(ReaderUtils::fileSize(WqString(path("none").c_str()).GetPtr()), 0);
    std::FILE* f = ReaderUtils::openFile(WqString(p.c_str()), WqString(L"rb"));
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ReaderUtils::openFile(WqString(path("none").c_str()), WqString(L"rb")), nullptr);
}

TEST(ReaderUtilsRange, NanIsNeverInRange)
{
    EXPECT_FALSE(ReaderUtils::isFiniteInRange(std::nan(""), 2, 5));
    // Both bounds are inclusive, so 5.0 lies in [2, 5].
    EXPECT_TRUE(ReaderUtils::isFiniteInRange(5.0, 2, 5));
    EXPECT_FALSE(ReaderUtils::isFiniteInRange(5.5, 2, 5));
    EXPECT_FALSE(ReaderUtils::isFiniteInRangeF(std::nanf(""), 2, 5));
    EXPECT_TRUE(ReaderUtils::isFiniteInRangeF(2.0f, 2, 5));
}

TEST_F(ReaderUtilsTest, LineReaderLimitsAndLastLine)
{
    const std::string p = write("t.txt", std::string(300, 'a') + "\nsecond\r\n" + std::string(5000, 'b') + "\nlast");
    WqASCIIFile file(WqString(p.c_str()), WQ_FILE_READ);
    ASSERT_TRUE(file.Open());
    WqString line;
    // Limit 255 truncates the 300-character line. The next call then starts at "second", so the
    // rest of the long line is dropped, and the CR of the CR LF is removed while the newline is
    // kept.
    ASSERT_TRUE(file.readLine(line, 255));
    EXPECT_EQ(line.GetLengthConst(), 255);
    ASSERT_TRUE(file.readLine(line, 255));
    EXPECT_TRUE(line == WqString(L"second\n"));
    // -1 lifts the limit: 5000 b's plus the newline give 5001 characters.
    ASSERT_TRUE(file.readLine(line, -1));
    EXPECT_EQ(line.GetLengthConst(), 5001);
    // A last line without a newline is still returned, and the call after it returns false.
    ASSERT_TRUE(file.readLine(line, -1));
    EXPECT_TRUE(line == WqString(L"last"));
    EXPECT_FALSE(file.readLine(line, -1));
}

TEST_F(ReaderUtilsTest, DirectorySearchEnumeratesMatches)
{
    write("a.vtu", "x");
    write("b.VTU", "x");
    write("c.vtm", "x");
    ReaderUtils::FileSearchHandle handle;
    std::set<std::string> found;
    const std::string pattern = path("*.vtu");
    // Names come back without the directory, and an empty name ends the enumeration. b.VTU shows
    // the match ignores case.
    for (WqString name = ReaderUtils::findFirstFile(handle, WqString(pattern.c_str()).GetPtr()); !name.IsEmpty();
         name = ReaderUtils::findNextFile(handle))
        found.insert(WqString(name).GetAscii());
    EXPECT_EQ(found, (std::set<std::string>{"a.vtu", "b.VTU"}));
    EXPECT_TRUE(ReaderUtils::closeFileSearch(handle));

    const std::string none = path("*.xyz");
    // With no match the first name is empty, and closing the search still succeeds.
    EXPECT_TRUE(ReaderUtils::findFirstFile(handle, WqString(none.c_str()).GetPtr()).IsEmpty());
    EXPECT_TRUE(ReaderUtils::closeFileSearch(handle));
    // Each ? matches exactly one character, so four characters are needed after case_.
    EXPECT_TRUE(ReaderUtils::matchesFilePattern(L"case_0001.vtu", L"case_????.vt?"));
    EXPECT_FALSE(ReaderUtils::matchesFilePattern(L"case_01.vtu", L"case_????.vtu"));
}

} // namespace reader_utils_test
