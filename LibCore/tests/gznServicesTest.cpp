/*
 * Tests small LibCore services that do not depend on each other: base64 decoding into strings and
 * reference-counted byte arrays, Timer lap and total times, named colours and range validity, Math
 * helpers, bounded sprintf and swprintf, and opening files by a wide String name. Tests that
 * expect a failed assertion set CONTINUE through ScopedAssertAction so execution goes on, then
 * look for the assertion text in captured stdout.
 */
#include "LibCore/gznBase64.h"
#include "LibCore/gznColor3.h"
#include "LibCore/gznMath.h"
#include "LibCore/gznSystem.h"
#include "LibCore/gznTimer.h"
#include "testSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace gzn_services_test {

namespace {

// Each pair is the encoded input and then the expected output. Decoding stops at the first
// character outside the alphabet, as the newline and space cases show. A trailing group of fewer
// than four characters yields only the whole bytes it holds: three characters give two bytes, one
// gives none.
TEST(GznBase64, Rfc4648Vectors)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},          {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
        {"TWFu", "Man"},  {"TWE=", "Ma"},        {"TQ==", "M"},
        {"TWFu\nTWFu", "Man"},                   // the line feed ends the decoding
        {"TWE", "Ma"},    {"T", ""},             // unfinished groups
        {"Zm9v YmFy", "foo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gzn::base64Decode(c.in), c.out) << c.in;
    // Every byte value survives: "+/" and binary output.
    EXPECT_EQ(gzn::base64Decode("AP8A/w=="), std::string("\x00\xFF\x00\xFF", 4));
    // '+' and '/' take the two highest 6-bit values, so "+/+/" yields bytes with nearly all bits
    // set.
    EXPECT_EQ(gzn::base64Decode("+/+/"), std::string("\xFB\xFF\xBF", 3));
}

TEST(GznBase64, DecodeToArray)
{
    // Input that decodes to no bytes gives a null ref rather than an empty array.
    EXPECT_TRUE(gzn::base64DecodeToArray("").isNull());
    EXPECT_TRUE(gzn::base64DecodeToArray("=").isNull());
    EXPECT_TRUE(gzn::base64DecodeToArray("T").isNull());
    gzn::ref<gzn::Array<unsigned char>> a = gzn::base64DecodeToArray("Zm9vYmFy");
    ASSERT_TRUE(a.notNull());
    // The ref a is the returned array's only owner, so the count is 1.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->ptr()), a->size()), "foobar");
}

TEST(GznTimer, LapTimeMeasuresFromTheLastLap)
{
    gzn::ref<gzn::Timer> t(new gzn::Timer);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // lapTime measures from the previous lap, or from the start, and begins a new lap. The second
    // call, made at once, is therefore shorter than the first, while time() still counts from the
    // start.
    const double first = t->lapTime();
    const double second = t->lapTime();
    const double total = t->time();
    EXPECT_GE(first, 0.025);
    EXPECT_LT(second, first);
    EXPECT_GE(total, first);
    // restart moves the start point, so time() afterwards is below the roughly 30 ms measured
    // before.
    t->restart();
    EXPECT_LT(t->time(), first);
}

TEST(GznColor, NamedColoursAndValidity)
{
    // A Color3f built from a ColorIdent scales the 0–255 components by 1/255.
    gzn::Color3f crimson(gzn::CRIMSON);
    EXPECT_FLOAT_EQ(crimson.r(), 220.0f / 255.0f);
    EXPECT_FLOAT_EQ(crimson.g(), 20.0f / 255.0f);
    EXPECT_FLOAT_EQ(crimson.b(), 60.0f / 255.0f);
    EXPECT_EQ(static_cast<int>(gzn::CRIMSON), 12);
    // Each row pairs an identifier with its numeric enum value and the byte components
    // fromColorIdent returns.
    struct Row {
        gzn::ColorIdent id;
        int code;
        unsigned char r, g, b;
    } rows[] = {
        {gzn::RED, 0, 255, 0, 0},          {gzn::LIGHT_GRAY, 8, 192, 192, 192},
        {gzn::DARK_ORANGE, 18, 255, 140, 0}, {gzn::DARK_RED, 19, 139, 0, 0},
        {gzn::ORCHID, 29, 218, 112, 214},  {gzn::GRAYISH_TEAL, 36, 81, 134, 148},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(static_cast<int>(row.id), row.code);
        EXPECT_EQ(gzn::Color3ub::fromColorIdent(row.id), gzn::Color3ub(row.r, row.g, row.b)) << row.code;
    }
    // isValid requires every component to lie in [0, 1]; slightly above 1 or below 0 fails.
    EXPECT_TRUE(gzn::Color3f(0, 1, 0.5f).isValid());
    EXPECT_FALSE(gzn::Color3f(1.0001f, 0, 0).isValid());
    EXPECT_FALSE(gzn::Color3f(0, 0, -0.1f).isValid());
    gzn::Color3f white(gzn::Color3ub(255, 255, 255));
    EXPECT_EQ(white, gzn::Color3f(1, 1, 1));

    // 37 is not a known identifier. Under CONTINUE, fromColorIdent reports 'Unknown ColorIdent'
    // and returns a default Color3ub.
    ScopedAssertAction action(gzn::CONTINUE);
    std::string out = captureStdout([] {
        EXPECT_EQ(gzn::Color3ub::fromColorIdent(static_cast<gzn::ColorIdent>(37)), gzn::Color3ub());
    });
    EXPECT_NE(out.find("ASSERT:  'Unknown ColorIdent'"), std::string::npos);
}

TEST(GznMath, RadiansAndRanges)
{
    EXPECT_FLOAT_EQ(gzn::Math::toRadians(180.0f), 3.1415927f);
    EXPECT_TRUE(gzn::Math::valueInRange(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(gzn::Math::valueInRange(2.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(gzn::Math::cos(0.0f), 1.0f);
    EXPECT_DOUBLE_EQ(gzn::Math::sin(0.0), 0.0);
    ScopedAssertAction action(gzn::CONTINUE);
    // Swapped bounds trip the minVal <= maxVal assertion, and its expression text appears in the
    // output.
    std::string out = captureStdout([] { gzn::Math::valueInRange(0.5f, 1.0f, 0.0f); });
    EXPECT_NE(out.find("(minVal <= maxVal)"), std::string::npos);
}

TEST(GznSystem, BoundedSprintf)
{
    char buf[4];
    std::memset(buf, 'x', sizeof buf);
    // On truncation the result is -1, yet the buffer holds as much as fits plus a terminator: 3
    // characters in a 4-byte buffer.
    EXPECT_EQ(gzn::System::sprintf(buf, sizeof buf, "%s", "0123456789"), -1);
    EXPECT_STREQ(buf, "012");
    char big[16];
    EXPECT_EQ(gzn::System::sprintf(big, sizeof big, "%d|%.2f", 42, 1.5), 7);
    EXPECT_STREQ(big, "42|1.50");
    // A null buffer, a zero size or a null format each return -1.
    EXPECT_EQ(gzn::System::sprintf(nullptr, 4, "x"), -1);
    EXPECT_EQ(gzn::System::sprintf(big, 0, "x"), -1);
    EXPECT_EQ(gzn::System::sprintf(big, sizeof big, nullptr), -1);
    wchar_t wbuf[8];
    EXPECT_EQ(gzn::System::swprintf(wbuf, 8, L"%d", 123), 3);
    EXPECT_EQ(std::wstring(wbuf), L"123");
    // swprintf counts in wide characters: 12345 needs 6 units including the terminator, more than
    // 3, so the result is -1 and wbuf[2] is the terminator.
    EXPECT_EQ(gzn::System::swprintf(wbuf, 3, L"%d", 12345), -1);
    EXPECT_EQ(wbuf[2], L'\0');
    EXPECT_TRUE(gzn::isParallelProcessingEnabled());
}

TEST(GznSystem, OpenFileByWideName)
{
    // A name with a non-ASCII unit is opened by its UTF-8 form.
    const std::string dir = QUENDOR_BINARY_DIR;
    gzn::String name = gzn::String::fromUtf8((dir + "/gzn_open_\xC3\xA9t\xC3\xA9.txt").c_str());
    std::FILE* f = gzn::openFile(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ok", f);
    std::fclose(f);
    // Reopening the file by the raw byte path confirms that openFile created it under exactly
    // those bytes.
    std::FILE* g = std::fopen((dir + "/gzn_open_\xC3\xA9t\xC3\xA9.txt").c_str(), "rb");
    ASSERT_NE(g, nullptr);
    char text[4] = {};
    // fread asks for 3 bytes but gets 2, so nothing beyond "ok" was written.
    EXPECT_EQ(std::fread(text, 1, 3, g), 2u);
    std::fclose(g);
    EXPECT_STREQ(text, "ok");
    std::remove((dir + "/gzn_open_\xC3\xA9t\xC3\xA9.txt").c_str());
    // A path in a missing directory and an empty name both give nullptr.
    EXPECT_EQ(gzn::openFile(gzn::String(dir + "/does/not/exist"), "rb"), nullptr);
    EXPECT_EQ(gzn::openFile(gzn::String(), "rb"), nullptr);
}

} // namespace

} // namespace gzn_services_test
