/*
 * Tests the kit's file, directory, clock and floating-point control functions. The KitFileTest
 * fixture gives each test its own directory, named after the test, and a writeFile helper that
 * creates files there through vsy_FileOpen. Listed wraps vsy_DirList and vsy_ArgvFree into a
 * vector of names. The clock test compares the kit's date text with strftime. The floating-point
 * test changes the control word through vsy_FPControlSet inside a scope object that restores the
 * word afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_File.h"
#include "kit/tests/KitTestSupport.h"
#include "platform/os/qpFileInfo.h"

namespace file_test {

namespace {

class KitFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to call it explicitly before adding the
        // directory.
        KitTest::SetUp();
        // Tests run side by side: each has a folder of its own.
        m_dir = KitTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void writeFile(const std::string& name, const char* text)
    {
        // Binary mode writes the bytes unchanged, so later reads can compare them exactly.
        std::FILE* f = vsy_FileOpen((m_dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs(text, f);
        std::fclose(f);
    }
    std::string m_dir;
};

std::vector<std::string> Listed(const char* dir, int which)
{
    // count and names start at values the call must overwrite, -1 and a pointer of 1, so a call
    // that leaves them untouched is caught.
    int count = -1;
    char** names = reinterpret_cast<char**>(1);
    vsy_DirList(dir, which, &count, &names);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(names[i]);
    vsy_ArgvFree(count, names);
    // An empty listing must come back as a null array, not as an empty allocation.
    if (count == 0) {
        EXPECT_EQ(names, nullptr);
    }
    return out;
}

TEST_F(KitFileTest, FilesOpenByUtf8Name)
{
    // Non-ASCII bytes in the name check that UTF-8 paths are written and reopened as given.
    const std::string name = "mod\xC3\xA8le \xE2\x82\xAC.dat";
    writeFile(name, "hello");
    std::FILE* f = vsy_FileOpen((m_dir + "/" + name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // Asking for 7 bytes of a 5-byte file reads 5; the zeroed buffer supplies the terminator for
    // STREQ.
    EXPECT_EQ(std::fread(buf, 1, 7, f), 5u);
    EXPECT_STREQ(buf, "hello");
    // 64-bit positions through the platform layer.
    EXPECT_TRUE(qplatform::streamSeek(f, 2, SEEK_SET));
    EXPECT_EQ(qplatform::streamTell(f), 2);
    std::fclose(f);

    // Each of these opens returns null: a missing file, an empty or null path, an empty mode, and
    // a name beginning with byte 0x80.
    EXPECT_EQ(vsy_FileOpen((m_dir + "/missing.dat").c_str(), "rb"), nullptr);
    EXPECT_EQ(vsy_FileOpen("", "rb"), nullptr);
    EXPECT_EQ(vsy_FileOpen(nullptr, "rb"), nullptr);
    EXPECT_EQ(vsy_FileOpen((m_dir + "/" + name).c_str(), ""), nullptr);
    EXPECT_EQ(vsy_FileOpen("\x80x.dat", "rb"), nullptr);
}

// Names a deck gives: as written, else the entry of the folder that differs only in the case
// of its letters; the name found comes back in the buffer.
TEST_F(KitFileTest, NamedFilesAreFoundWithTheCaseOfTheirLettersIgnored)
{
    writeFile("Part.BDF", "part");
    writeFile("exact.bdf", "exact");
    char path[1024];
    std::snprintf(path, sizeof path, "%s/exact.bdf", m_dir.c_str());
    // path is both input and output, and its size bounds the name that may be written back into
    // it.
    std::FILE* f = vsy_FileOpenAnyCase(path, sizeof path, "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(path), m_dir + "/exact.bdf");

    std::snprintf(path, sizeof path, "%s/part.bdf", m_dir.c_str());
    f = vsy_FileOpenAnyCase(path, sizeof path, "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, 7, f), 4u);
    EXPECT_STREQ(buf, "part");
    std::fclose(f);
    // The name written back is the entry on disk, with that entry's letter case.
    EXPECT_EQ(std::string(path), m_dir + "/Part.BDF");

    // Absent, or a buffer too small for the name found: nothing opens, the name stays.
    std::snprintf(path, sizeof path, "%s/other.bdf", m_dir.c_str());
    EXPECT_EQ(vsy_FileOpenAnyCase(path, sizeof path, "rb"), nullptr);
    EXPECT_EQ(std::string(path), m_dir + "/other.bdf");
    std::snprintf(path, sizeof path, "%s/PART.bdf", m_dir.c_str());
    // Passing strlen(path) as the size leaves no room for the terminator, so even the same-length
    // name found on disk does not fit.
    EXPECT_EQ(vsy_FileOpenAnyCase(path, std::strlen(path), "rb"), nullptr);
    EXPECT_EQ(std::string(path), m_dir + "/PART.bdf");
}

TEST_F(KitFileTest, DirectoriesAreCreatedCheckedAndListed)
{
    int flag = -1;
    // Flag 0 means the directory exists or was created. Flag 1 means it is absent or the creation
    // failed: it already existed, its parent is missing, or the name was empty.
    vsy_DirCheck(m_dir.c_str(), &flag);
    EXPECT_EQ(flag, 0);
    vsy_DirCheck((m_dir + "/sub").c_str(), &flag);
    EXPECT_EQ(flag, 1);
    vsy_DirCreate((m_dir + "/sub").c_str(), &flag);
    EXPECT_EQ(flag, 0);
    vsy_DirCreate((m_dir + "/sub").c_str(), &flag);
    EXPECT_EQ(flag, 1); // exists already
    vsy_DirCreate((m_dir + "/no/such").c_str(), &flag);
    EXPECT_EQ(flag, 1);
    vsy_DirCreate("", &flag);
    EXPECT_EQ(flag, 1);
    vsy_DirCreate((m_dir + "/d\xC3\xA9j\xC3\xA0").c_str(), &flag);
    EXPECT_EQ(flag, 0);
    writeFile("b.txt", "b");
    writeFile("a.txt", "a");
    writeFile("\xC3\xA9t\xC3\xA9.txt", "e");

    // Kind 0 lists files and kind 1 lists directories, each sorted by byte, so the names with
    // non-ASCII first bytes come after the ASCII ones.
    EXPECT_EQ(Listed(m_dir.c_str(), 0), (std::vector<std::string>{"a.txt", "b.txt", "\xC3\xA9t\xC3\xA9.txt"}));
    EXPECT_EQ(Listed(m_dir.c_str(), 1), (std::vector<std::string>{"d\xC3\xA9j\xC3\xA0", "sub"}));
    // A trailing separator of either kind names the same directory.
    EXPECT_EQ(Listed((m_dir + "/").c_str(), 1).size(), 2u);
    EXPECT_EQ(Listed((m_dir + "\\").c_str(), 0).size(), 3u);
    EXPECT_TRUE(Listed((m_dir + "/sub").c_str(), 0).empty());
    EXPECT_TRUE(Listed((m_dir + "/missing").c_str(), 0).empty());
    // Kind 2 lists nothing here.
    EXPECT_TRUE(Listed(m_dir.c_str(), 2).empty());

    // Entry by entry: every entry once, "." and ".." included.
    vsy_Dir* listing = vsy_DirOpen(m_dir.c_str());
    ASSERT_NE(listing, nullptr);
    std::multiset<std::string> seen;
    // vsy_DirNext promises no order, so a multiset compares the contents and still catches an
    // entry returned twice.
    while (const char* e = vsy_DirNext(listing))
        seen.insert(e);
    // Once the end is reached, further calls keep returning null.
    EXPECT_EQ(vsy_DirNext(listing), nullptr);
    EXPECT_EQ(vsy_DirClose(listing), 0);
    EXPECT_EQ(seen, (std::multiset<std::string>{".", "..", "a.txt", "b.txt", "sub",
                                                "d\xC3\xA9j\xC3\xA0", "\xC3\xA9t\xC3\xA9.txt"}));
    EXPECT_EQ(vsy_DirOpen(""), nullptr);
    EXPECT_EQ(vsy_DirOpen(nullptr), nullptr);
    EXPECT_EQ(vsy_DirOpen((m_dir + "/a.txt").c_str()), nullptr);
    // Closing null fails with -1, while closing a real listing returns 0.
    EXPECT_EQ(vsy_DirClose(nullptr), -1);
}

TEST_F(KitFileTest, ListingSurvivesEveryAllocationFailure)
{
    for (int i = 0; i < 130; ++i) // more than one block of 100 names
        writeFile("f" + std::to_string(1000 + i), "x");
    int count = 0;
    char** names = nullptr;
    // Each run fails one allocation in turn; after an injected failure, count and names must come
    // back as 0 and null.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            vsy_DirList(m_dir.c_str(), 0, &count, &names);
            if (injectedFailure()) {
                EXPECT_EQ(count, 0);
                EXPECT_EQ(names, nullptr);
            }
        },
        [&] {
            // Frees whatever the run produced; here vsy_ArgvFree may get a count of 0 and a null
            // array.
            vsy_ArgvFree(count, names);
            names = nullptr;
        }));
    vsy_DirList(m_dir.c_str(), 0, &count, &names);
    ASSERT_EQ(count, 130);
    // Sorted output across the block boundary: f1000 comes first and f1129 last.
    EXPECT_STREQ(names[0], "f1000");
    EXPECT_STREQ(names[129], "f1129");
    vsy_ArgvFree(count, names);
}

TEST(KitClock, DateTimeAndVersionTexts)
{
    int status = -1, day = 0, month = 0, year = 0;
    vsy_DateGet(&status, &day, &month, &year);
    // A status of 0 means the call succeeded.
    EXPECT_EQ(status, 0);
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(year, 2024);
    int second = -1, minute = -1, hour = -1;
    vsy_TimeGet(&status, &second, &minute, &hour);
    EXPECT_EQ(status, 0);
    EXPECT_LE(hour, 23);

    // The texts agree with the C library's formatting in the C locale.
    char date[16], time[16], version[40];
    vsy_DateText(&status, date);
    EXPECT_EQ(status, 0);
    vsy_TimeText(&status, time);
    vsy_VersionText(version);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%d-%b-%y", &local);
    EXPECT_STREQ(date, expected);
    // The dd-Mon-yy form has 9 characters; the time text has 8, with a colon at index 2.
    EXPECT_EQ(std::strlen(date), 9u);
    EXPECT_EQ(std::strlen(time), 8u);
    EXPECT_EQ(time[2], ':');
    // The version text is an 8-character prefix, then the 9-character date at offset 8, 26
    // characters in all.
    EXPECT_EQ(std::string(version).substr(0, 8), "ZPH 447 ");
    EXPECT_EQ(std::string(version).substr(8, 9), date);
    EXPECT_EQ(std::strlen(version), 26u);
}

// Restores the control word at the end of a test, whatever it sets.
class FPControlScope
{
public:
    // The word is saved at construction and restored in the destructor, so a failed check still
    // leaves later tests with the starting word.
    FPControlScope() { vsy_FPControlGet(&m_saved); }
    ~FPControlScope() { vsy_FPControlSet(m_saved); }

private:
    int m_saved = 0;
};

double Divide(double a, double b)
{
    // volatile forces the division to run at run time, under the rounding and flush settings in
    // force at that moment.
    volatile double x = a, y = b;
    return x / y;
}

TEST(KitFPControl, RoundingMasksAndDenormalsFollowTheWord)
{
    FPControlScope scope;
    int word = 0;
    vsy_FPControlGet(&word);
    // The process starts with every exception masked, nearest rounding, denormals kept.
    EXPECT_EQ(word & 0x0308031F, 0x0008001F);

    const double nearest = Divide(1.0, 3.0);
    vsy_FPControlSet(0x0008001F | 0x100); // round down
    const double down = Divide(1.0, 3.0);
    vsy_FPControlSet(0x0008001F | 0x200); // round up
    const double up = Divide(1.0, 3.0);
    vsy_FPControlGet(&word);
    EXPECT_EQ(word & 0x300, 0x200);
    vsy_FPControlSet(0x0008001F | 0x300); // toward zero
    const double chop = Divide(1.0, 3.0);
    // 1/3 is inexact, so rounding down and up give adjacent doubles; toward zero equals down for a
    // positive result, and nearest is one of the two.
    EXPECT_LT(down, up);
    EXPECT_EQ(chop, down);
    EXPECT_TRUE(nearest == down || nearest == up);

    // Flushing results turns a denormal result into 0.
    vsy_FPControlSet(0x0008001F);
    // 1e-300 / 1e10 = 1e-310, below the smallest normal double (about 2.2e-308), so the result is
    // denormal and stays nonzero only without flushing.
    EXPECT_GT(Divide(1e-300, 1e10), 0.0);
    vsy_FPControlSet(0x0008001F | 0x03000000);
    EXPECT_EQ(Divide(1e-300, 1e10), 0.0);
    vsy_FPControlGet(&word);
    EXPECT_EQ(word & 0x03000000, 0x03000000);
    // Each of the two flush bits can also be set alone and read back.
    vsy_FPControlSet(0x0008001F | 0x01000000);
    vsy_FPControlGet(&word);
    EXPECT_EQ(word & 0x03000000, 0x01000000);

    // Exception masks are read back as set (and masked again at once, before any
    // arithmetic could trap); the inexact mask is never changed.
    int unmaskedZeroDivide = 0, allUnmasked = 0;
    // Clearing bit 0x08 unmasks one exception; the word is reset before any further division.
    vsy_FPControlSet(0x0008001F & ~0x08);
    vsy_FPControlGet(&unmaskedZeroDivide);
    vsy_FPControlSet(0);
    vsy_FPControlGet(&allUnmasked);
    vsy_FPControlSet(0x0008001F);
    EXPECT_EQ(unmaskedZeroDivide & 0x0008001F, 0x0008001F & ~0x08);
    // Of all the masks, only bit 0x1 survives a request to clear them all.
    EXPECT_EQ(allUnmasked & 0x0008001F, 0x1);
    vsy_FPControlGet(&word);
    EXPECT_EQ(word & 0x0308031F, 0x0008001F);
}

} // namespace

} // namespace file_test
