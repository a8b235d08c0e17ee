/*
 * Tests the kit's text helpers: number parsing and its result kinds, abbreviation of multi-word
 * names, integer checks and reads, trimming, padding and copying, case and extension handling,
 * UTF-8 to 16-bit conversion both ways, and path checks. Most tests are a table of inputs and
 * expected outputs. Several others make calls on buffers pre-filled with marker bytes and check
 * which bytes beyond the text were written or left alone.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace text_test {

namespace {

struct NumberCase
{
    const char* text;
    int quoted;
    int kind;    // -1: kind left unwritten
    int integer; // expected integer output (-77: left unwritten)
    double real; // expected real output (-77: left unwritten)
};

TEST(KitText, ParseNumberTable)
{
    // Kinds in the table: 1 is an integer, 4 a real, 3 not a number, and 0 an empty text. A real
    // leaves integer at 0, and an integer also fills real. Any quoted text gives 3. A blank ends
    // the number ("12 abc" is 12), while a tab does not ("12\t" is not a number).
    const NumberCase cases[] = {
        {"42", 0, 1, 42, 42.0},
        {"-7", 0, 1, -7, -7.0},
        {"+7", 0, 1, 7, 7.0},
        {"007", 0, 1, 7, 7.0},
        {".5", 0, 4, 0, 0.5},
        {"-.5", 0, 4, 0, -0.5},
        {"1.", 0, 4, 0, 1.0},
        {"1.5D3", 0, 4, 0, 1500.0},
        {"2e5", 0, 4, 0, 200000.0},
        {"2E-3", 0, 4, 0, 0.002},
        {"1.25d+2", 0, 4, 0, 125.0},
        {"1e+", 0, 4, 0, 1.0},
        {"1e", 0, 3, 0, 0.0},
        {"1.0-3", 0, 3, -77, -77},
        {"12 abc", 0, 1, 12, 12.0},
        {"3.5  x", 0, 4, 0, 3.5},
        {"abc", 0, 3, -77, -77},
        {"1.2.3", 0, 3, -77, -77},
        {"1e5e", 0, 3, -77, -77},
        {"e5", 0, 3, -77, -77},
        {"--1", 0, 3, -77, -77},
        {"1,5", 0, 3, -77, -77},
        {"12\t", 0, 3, -77, -77},
        {"", 0, 0, -77, -77},
        {"42", 1, 3, -77, -77},
        {"", 1, 3, -77, -77},
        // No digit before the end: nothing written.
        {"+", 0, -1, -77, -77},
        {"-", 0, -1, -77, -77},
        {" 5", 0, -1, -77, -77},
        // Beyond the int range: the real value, not a cut or wrapped integer.
        {"2147483647", 0, 1, 2147483647, 2147483647.0},
        {"-2147483648", 0, 1, -2147483647 - 1, -2147483648.0},
        {"2147483648", 0, 4, 0, 2147483648.0},
        {"-99999999999", 0, 4, 0, -99999999999.0},
        {"123456789012345678901234567890", 0, 4, 0, 1.2345678901234568e29},
        {"1e400", 0, 4, 0, HUGE_VAL},
    };
    for (const NumberCase& c : cases) {
        int kind = -1;
        int integer = -77;
        double real = -77;
        // The outputs start at -1 and -77, so a value left unwritten by the call is seen as such.
        vsy_StringParseNumber(c.text, c.quoted, &kind, &integer, &real);
        EXPECT_EQ(kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(integer, c.integer) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(real, c.real) << '"' << c.text << '"';
    }
    // A text longer than the working copy is not a number.
    const std::string longText(200, '1');
    int kind = -1;
    int integer = -77;
    double real = -77;
    vsy_StringParseNumber(longText.c_str(), 0, &kind, &integer, &real);
    // The 200-digit text gets kind 3, and integer is left unwritten.
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(integer, -77);
}

TEST(KitText, ParseNumberIgnoresTheUserLocale)
{
    // A locale with a decimal comma must not change how "1.5" reads.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied now, because a later setlocale call may overwrite the string previous
    // points to.
    const std::string saved = previous ? previous : "C";
    // Two common decimal-comma locales are tried; the test is skipped when neither is installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    int kind = 0, integer = 0;
    double real = 0;
    vsy_StringParseNumber("1.5", 0, &kind, &integer, &real);
    // The locale is restored right after the call, before the checks, so no later test runs under
    // it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(real, 1.5);
}

TEST(KitText, Abbreviation)
{
    struct Case
    {
        const char* text;
        int n;
        const char* expected;
    };
    // Words are joined without blanks, and the limit is shared among them: two words in 10 get 5
    // each, giving NODAL and DISPL. A limit of 0 or one at least the full length keeps every word
    // whole.
    const Case cases[] = {
        {"NODAL DISPLACEMENT", 10, "NODALDISPL"},
        {"NODAL DISPLACEMENT", 0, "NODALDISPLACEMENT"},
        {"NODAL DISPLACEMENT", 18, "NODALDISPLACEMENT"},
        // Spare room of a short word goes to later words.
        {"AB CDEFGHIJ", 8, "ABCDEFGH"},
        // Three words in 10: shares 4, 3, 3; a short first word leaves its room to the others.
        {"X LONGWORD OTHERWORD", 10, "XLONGWOTH"},
        // A word of exactly the share that was entitled to one more leaves that one.
        {"ABC DEFGH IJKLM", 10, "ABCDEFGIJK"},
        {"A B", 1, "A"},
    };
    for (const Case& c : cases) {
        char out[64];
        vsy_StringAbbrev(c.text, c.n, out);
        EXPECT_STREQ(out, c.expected) << c.text << " " << c.n;
    }
}

TEST(KitText, IntegersAndDigitRuns)
{
    struct Case
    {
        const char* text;
        int flag;
    };
    // An optional sign followed only by digits counts as an integer. A carriage return ends the
    // text even with more after it, while a blank, a letter or a point makes it not an integer.
    const Case cases[] = {{"123", 1}, {"-123", 1}, {"+5", 1}, {"123\r", 1}, {"123\rx", 1},
                          {"+", 0},   {"", 0},     {"12a", 0}, {"12 ", 0},  {"1.0", 0}};
    for (const Case& c : cases) {
        int flag = -1;
        vsy_StringIsInteger(c.text, &flag);
        EXPECT_EQ(flag, c.flag) << '"' << c.text << '"';
    }

    int pos = 0, value = -1;
    // ReadInt reads the digits from pos, moves pos past them and returns 1. At a non-digit it
    // returns 0, sets value to 0 and leaves pos where it is.
    EXPECT_EQ(vsy_StringReadInt("123x", &pos, &value), 1);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(vsy_StringReadInt("123x", &pos, &value), 0);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(value, 0);
    pos = 4;
    // Starting at pos 4 in "D.N:3:12", it reads 3 and stops at the colon at 5.
    EXPECT_EQ(vsy_StringReadInt("D.N:3:12", &pos, &value), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(pos, 5);
    // Beyond the int range: value 0 and a result that says so.
    pos = 0;
    // An 11-digit run is beyond the int range: the result is 2, the value 0, and pos ends past all
    // 11 digits.
    EXPECT_EQ(vsy_StringReadInt("99999999999", &pos, &value), 2);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(pos, 11);
    pos = 0;
    EXPECT_EQ(vsy_StringReadInt("1234567890123", &pos, &value), 2);
    EXPECT_EQ(pos, 12);
    pos = 0;
    EXPECT_EQ(vsy_StringReadInt("2147483647", &pos, &value), 1);
    EXPECT_EQ(value, 2147483647);
}

TEST(KitText, TrimsCopiesAndCase)
{
    char t1[] = "Abc d-é1 ";
    // Only ASCII letters are raised; the non-ASCII bytes and the other characters stay as they
    // are.
    vsy_StringUpper(t1);
    EXPECT_STREQ(t1, "ABC D-é1 ");
    char t2[] = "1.5D3 d";
    // DToE turns the uppercase D into E and leaves the later lowercase d.
    vsy_StringDToE(t2);
    EXPECT_STREQ(t2, "1.5E3 d");
    vsy_StringReplaceChar(t2, ' ', '_');
    EXPECT_STREQ(t2, "1.5E3_d");
    char t3[] = "ab \t \r\n \r";
    int len = -1;
    vsy_StringTrimLength(t3, &len);
    EXPECT_EQ(len, 4); // a tab is text
    vsy_StringTrimRight(t3);
    EXPECT_STREQ(t3, "ab \t");
    // LeadBlank counts leading blanks, carriage returns and line feeds: 4 before the x, 3 for an
    // all-blank text, and 0 when a tab comes first.
    vsy_StringLeadBlank(" \r\n x", &len);
    EXPECT_EQ(len, 4);
    vsy_StringLeadBlank("   ", &len);
    EXPECT_EQ(len, 3);
    vsy_StringLeadBlank("\tx", &len);
    EXPECT_EQ(len, 0);

    char buf[16];
    // Blank writes n blanks plus a terminator and returns n.
    EXPECT_EQ(vsy_StringBlank(buf, 4), 4);
    EXPECT_STREQ(buf, "    ");
    std::memset(buf, 'z', sizeof buf);
    // PadCopy writes exactly n bytes, cut or blank-padded, with no terminator, so the fifth byte
    // keeps its 'z'.
    vsy_StringPadCopy("abcdef", 4, buf);
    EXPECT_EQ(std::string(buf, 5), "abcdz");
    vsy_StringPadCopy("ab", 4, buf);
    EXPECT_EQ(std::string(buf, 5), "ab  z");
    // CopyTrim looks at no more than n bytes, drops trailing blanks and returns the kept length:
    // with 8 it keeps "AB  CD" (6), with 3 it keeps "AB".
    EXPECT_EQ(vsy_StringCopyTrim("AB  CD  ", 8, buf), 6);
    EXPECT_STREQ(buf, "AB  CD");
    EXPECT_EQ(vsy_StringCopyTrim("AB  CD  ", 3, buf), 2);
    EXPECT_STREQ(buf, "AB");
    char fixed[9] = {'N', 'A', 'M', 'E', ' ', '\0', ' ', '\0', 'x'};
    // Within the 8-byte field, trailing nulls and blanks are both trimmed, so "NAME" and length 4
    // remain.
    EXPECT_EQ(vsy_StringTrimBlankNull(fixed, 8), 4);
    EXPECT_STREQ(fixed, "NAME");

    // CopyStrip drops leading and trailing blanks within n. An all-blank text is copied unchanged,
    // and with n 5 only " A B " is seen, which gives "A B".
    vsy_StringCopyStrip("  AB  ", buf, 6);
    EXPECT_STREQ(buf, "AB");
    vsy_StringCopyStrip("    ", buf, 4);
    EXPECT_STREQ(buf, "    ");
    vsy_StringCopyStrip(" A B xyz", buf, 5);
    EXPECT_STREQ(buf, "A B");

    std::memset(buf, 'z', sizeof buf);
    // CopyLen copies up to n bytes and terminates at n. A shorter source also copies its own
    // terminator, so "ab" with 5 leaves the bytes between the two terminators untouched.
    vsy_StringCopyLen("abcdef", 3, buf);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'z', sizeof buf);
    vsy_StringCopyLen("ab", 5, buf);
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0zz\0", 6));
    // CopyN takes the buffer size, so 4 bytes hold three characters and the terminator.
    vsy_StringCopyN("abcdef", buf, 4);
    EXPECT_STREQ(buf, "abc");
    vsy_StringCopyN("ab", buf, 4);
    EXPECT_STREQ(buf, "ab");

    // CutExtension cuts at the last point of the last path part. A point in a folder name, before
    // a / or a backslash, is kept.
    const char* names[][2] = {{"model.op2", "model"}, {"a.b.c", "a.b"}, {"noext", "noext"},
                              {"./dir.d/model", "./dir.d/model"}, {"dir.d\\x.rst", "dir.d\\x"},
                              {"", ""}};
    for (const auto& n : names) {
        vsy_StringCutExtension(n[0], buf);
        EXPECT_STREQ(buf, n[1]) << n[0];
    }

    // CaseCmp gives 0 for texts equal apart from case, and 1 when the first is longer.
    EXPECT_EQ(vsy_StringCaseCmp("Hello", "hELLO"), 0);
    EXPECT_EQ(vsy_StringCaseCmp("Hello", "Hell"), 1);
    // NCaseEqual compares up to n characters without regard to case. A shorter text is equal only
    // if both end together, n 0 gives 1, and with n -1 texts of different length are unequal.
    EXPECT_EQ(vsy_StringNCaseEqual("abc", "ABD", 2), 1);
    EXPECT_EQ(vsy_StringNCaseEqual("abc", "ABD", 3), 0);
    EXPECT_EQ(vsy_StringNCaseEqual("ab", "AB", 5), 1);
    EXPECT_EQ(vsy_StringNCaseEqual("ab", "ABC", 5), 0);
    EXPECT_EQ(vsy_StringNCaseEqual("abc", "ABC", 0), 1);
    EXPECT_EQ(vsy_StringNCaseEqual("abc", "ABCD", -1), 0);
}

TEST(KitText, Utf8AndWideUnits)
{
    std::uint16_t w[8];
    // The result counts the units written, including the terminator: one character plus the 0
    // gives 2.
    EXPECT_EQ(vsy_Utf8ToWide("\xC3\xA9", w, 8), 2);
    EXPECT_EQ(w[0], 0x00E9);
    EXPECT_EQ(w[1], 0);
    // A leading continuation byte, an empty text, a null buffer and size 0 each give 0.
    EXPECT_EQ(vsy_Utf8ToWide("\x80" "abc", w, 8), 0);
    EXPECT_EQ(vsy_Utf8ToWide("", w, 8), 0);
    EXPECT_EQ(vsy_Utf8ToWide("a", nullptr, 8), 0);
    EXPECT_EQ(vsy_Utf8ToWide("a", w, 0), 0);
    // A character beyond 0xFFFF keeps its low 16 bits.
    EXPECT_EQ(vsy_Utf8ToWide("\xF0\x9F\x98\x80", w, 8), 2);
    EXPECT_EQ(w[0], 0xF600);
    // A sequence cut by the end of the text gives a 0 unit.
    EXPECT_EQ(vsy_Utf8ToWide("a\xE2\x82", w, 8), 2);
    EXPECT_EQ(w[0], 'a');
    EXPECT_EQ(w[1], 0);
    // A full buffer: n - 1 units and the terminator.
    EXPECT_EQ(vsy_Utf8ToWide("abcdefghij", w, 4), 4);
    EXPECT_EQ(w[2], 'c');
    EXPECT_EQ(w[3], 0);

    const std::uint16_t euro[] = {0x20AC, 0};
    char b[16];
    // WideToUtf8 counts bytes including the terminator, so a three-byte character gives 4.
    EXPECT_EQ(vsy_WideToUtf8(euro, b, 16), 4);
    EXPECT_STREQ(b, "\xE2\x82\xAC");
    const std::uint16_t mixed[] = {'a', 0xE9, 0x20AC, 'z', 0};
    EXPECT_EQ(vsy_WideToUtf8(mixed, b, 16), 8);
    EXPECT_STREQ(b, "a\xC3\xA9\xE2\x82\xAC" "z");
    // A full buffer is cut after the last whole character.
    EXPECT_EQ(vsy_WideToUtf8(mixed, b, 5), 5);
    EXPECT_STREQ(b, "a\xC3\xA9");
    const std::uint16_t empty[] = {0};
    EXPECT_EQ(vsy_WideToUtf8(empty, b, 16), 0);
    EXPECT_EQ(vsy_WideToUtf8(euro, b, 0), 0);

    // Round trip of every unit that is not a surrogate.
    std::vector<std::uint16_t> all;
    // Every unit except surrogates, in order, then the terminator. Three bytes is the most UTF-8
    // needs for a unit up to 0xFFFF, plus one byte for the terminator.
    for (unsigned u = 1; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            all.push_back(static_cast<std::uint16_t>(u));
    all.push_back(0);
    std::vector<char> bytes(all.size() * 3 + 1);
    const int nb = vsy_WideToUtf8(all.data(), bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_GT(nb, 0);
    std::vector<std::uint16_t> back(all.size());
    // Reading the bytes back must give the same count and the same units.
    EXPECT_EQ(vsy_Utf8ToWide(bytes.data(), back.data(), static_cast<int>(back.size())),
              static_cast<int>(all.size()));
    EXPECT_EQ(back, all);
}

TEST(KitText, Paths)
{
    struct RelCase
    {
        const char* path;
        int flag;
    };
    // A leading slash, or a drive letter followed by a backslash, is absolute. A drive letter with
    // a forward slash or with no separator counts as relative, and so does the empty text.
    const RelCase rel[] = {{"/data", 0}, {"C:\\data", 0}, {"C:\\", 0}, {"C:data", 1},
                           {"C:/data", 1}, {"data", 1},    {"", 1},    {"./x", 1}};
    for (const RelCase& c : rel) {
        int flag = -1;
        vsy_PathIsRelative(c.path, &flag);
        EXPECT_EQ(flag, c.flag) << c.path;
    }
    int index = 0;
    // Gives the index of the last separator of either kind, or -1 when there is none.
    vsy_PathSplitIndex("a/b\\c.txt", &index);
    EXPECT_EQ(index, 3);
    vsy_PathSplitIndex("file", &index);
    EXPECT_EQ(index, -1);

    char path[16];
    // Join adds a slash unless the folder already ends with one, and an empty folder gives the
    // name alone. When the result does not fit, it returns 1 and leaves an empty text.
    EXPECT_EQ(vsy_PathJoin("dir", "x.inc", path, sizeof path), 0);
    EXPECT_STREQ(path, "dir/x.inc");
    EXPECT_EQ(vsy_PathJoin("dir/", "x.inc", path, sizeof path), 0);
    EXPECT_STREQ(path, "dir/x.inc");
    EXPECT_EQ(vsy_PathJoin("", "x.inc", path, sizeof path), 0);
    EXPECT_STREQ(path, "x.inc");
    EXPECT_EQ(vsy_PathJoin("a/long/folder", "name.inc", path, sizeof path), 1);
    EXPECT_STREQ(path, "");
    // "dir/" plus 10 characters is 14, which fits in 15 with the terminator; 11 characters do not.
    EXPECT_EQ(vsy_PathJoin("dir", "0123456789", path, 15), 0);
    EXPECT_EQ(vsy_PathJoin("dir", "01234567890", path, 15), 1);
}

} // namespace

} // namespace text_test
