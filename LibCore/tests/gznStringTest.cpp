/*
 * Tests gzn::String, a sequence of 16-bit units, and the CharArray that its narrow conversions
 * return. Narrow char text widens each byte as a signed value, and toAscii narrows back with '?'
 * for units it cannot keep. toUtf8 and fromUtf8 convert between units and UTF-8, using surrogate
 * pairs above 16 bits. Further tests cover arg placeholders, number formatting and parsing that
 * ignore both the C++ and C locale, splitting, trimming, replacing, searching, comparison and
 * concatenation. The units and bytes helpers expose raw values so that expectations are exact.
 */
#include "LibCore/gznString.h"
#include "testSupport.h"

#include <clocale>
#include <cstring>
#include <locale>
#include <string>
#include <vector>

namespace gzn_string_test {

using gzn::String;

namespace {

// Each unit is copied as unsigned, so widened bytes such as 0xFFE9 compare as plain numbers.
std::vector<unsigned> units(const String& s)
{
    std::vector<unsigned> u;
    for (std::size_t i = 0; i < s.size(); ++i)
        u.push_back(static_cast<unsigned>(s[i]));
    return u;
}

// Uses ptr() together with size(), so embedded NULs are kept.
std::string bytes(const gzn::CharArray& a)
{
    return std::string(a.ptr(), a.size());
}

TEST(GznString, NarrowTextWidensAsSignedBytes)
{
    // 0xE9 and 0x80 are negative as signed char, so they widen to 0xFFE9 and 0xFF80; toAscii turns
    // those into '?', while 0x7F passes through.
    String s("a\xE9\x7F\x80");
    EXPECT_EQ(units(s), (std::vector<unsigned>{0x61, 0xFFE9, 0x7F, 0xFF80}));
    EXPECT_EQ(bytes(s.toAscii()), std::string("a?\x7F?"));
    // A null pointer of either width gives an empty string.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).size(), 0u);
    EXPECT_EQ(String(static_cast<const wchar_t*>(nullptr)).size(), 0u);
    // A length limits how many chars are read, and npos means read up to the terminator.
    EXPECT_EQ(String("abcdef", 3), String("abc"));
    EXPECT_EQ(String("abc", String::npos), String("abc"));
    // Construction from std::string keeps the embedded NUL, giving three units.
    EXPECT_EQ(String(std::string("a\0b", 3)).size(), 3u);
}

TEST(GznString, NarrowingAndUtf8Encoding)
{
    // 0xFF narrows to '?' but encodes in UTF-8 as two bytes, while 0xFE narrows to itself.
    String s(std::wstring{L'A', wchar_t(0xFF)});
    EXPECT_EQ(bytes(s.toAscii()), "A?");
    EXPECT_EQ(bytes(s.toUtf8()), "A\xC3\xBF");
    EXPECT_EQ(bytes(String(std::wstring{wchar_t(0xFE)}).toAscii()), "\xFE");
    // A lone high surrogate such as 0xD83D is encoded as its own three-byte sequence rather than
    // dropped.
    EXPECT_EQ(bytes(String(std::wstring{wchar_t(0x20AC), wchar_t(0xD83D)}).toUtf8()), "\xE2\x82\xAC\xED\xA0\xBD");
    // A surrogate pair is the one character it stands for; reversed, the units stay apart.
    EXPECT_EQ(bytes(String(std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}).toUtf8()), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(bytes(String(std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}).toUtf8()), "\xED\xB8\x80\xED\xA0\xBD");
    // toStdString stops at the first NUL unit, so a, NUL, b gives "a".
    EXPECT_EQ(String(std::wstring{L'a', 0, L'b'}).toStdString(), "a");
    // Units stay within 16 bits even from 32-bit wide text.
    EXPECT_EQ(units(String(L"\U0001F600")), (std::vector<unsigned>{0xF600}));
}

TEST(GznString, FromUtf8)
{
    // Two-byte and three-byte sequences give one unit each, and four-byte sequences give a
    // surrogate pair up to the highest code point, beyond which only the low 16 bits remain. A
    // truncated sequence yields a 0 unit.
    struct Case {
        const char* in;
        std::vector<unsigned> out;
    } cases[] = {
        {"\xC3\xA9", {0xE9}},
        {"x\xC3", {0x78, 0}},               // text ends inside a sequence
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // above 16 bits: the surrogate pair
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},  // the last character there is
        {"\xF4\x90\x80\x80", {0}},               // beyond it: the low 16 bits
        {"\xE2\x82\xAC", {0x20AC}},
        {"\x80z", {0xFF80, 0x7A}},          // stray continuation byte widens signed
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(String::fromUtf8(c.in)), c.out) << c.in;
    // A null pointer gives an empty string.
    EXPECT_TRUE(String::fromUtf8(nullptr).isEmpty());
    // Round trip of every 16-bit unit through UTF-8 (NUL excepted).
    std::wstring all;
    // Every unit from 1 to 0xFFFF, lone surrogates included, must survive toUtf8 and then
    // fromUtf8. NUL is left out because ptr() is read as a terminated string.
    for (unsigned u = 1; u <= 0xFFFF; ++u)
        all.push_back(static_cast<wchar_t>(u));
    String s(all);
    EXPECT_EQ(String::fromUtf8(s.toUtf8().ptr()), s);
}

TEST(GznString, ArgPlaceholders)
{
    // arg fills the lowest-numbered placeholder present and returns a new string, so chained calls
    // fill %1 and then %2.
    EXPECT_EQ(String("Value %1 of %2").arg(5).arg(7), String("Value 5 of 7"));
    EXPECT_EQ(String("%1%1").arg("ab"), String("abab"));
    // A '%' without a digit after it stays as text, including at the end of the string.
    EXPECT_EQ(String("100%").arg(1), String("100%"));
    // A positive width pads on the left and a negative one on the right, with the given fill; text
    // longer than the width is not cut.
    EXPECT_EQ(String("%1").arg("x", 3), String("  x"));
    EXPECT_EQ(String("%1").arg("x", -3, L'.'), String("x.."));
    EXPECT_EQ(String("%1").arg("long", 2), String("long"));
    EXPECT_EQ(String("%%1").arg("x"), String("%x"));
    // At most two digits after '%' form the number, so "%123" is placeholder 12 followed by "3".
    EXPECT_EQ(String("%123").arg("x"), String("x3"));
    EXPECT_EQ(String("%2 and %1").arg("x"), String("%2 and x"));
    // Only the lowest number present is replaced, here 1, leaving %9 and %10. In the next two
    // cases 10 is filled before 99, and 0 before 1.
    EXPECT_EQ(String("%10 %9 %1").arg("a"), String("%10 %9 a"));
    EXPECT_EQ(String("%10 %99").arg("a").arg("b"), String("a b"));
    EXPECT_EQ(String("%0 %1").arg("z"), String("z %1"));
    EXPECT_EQ(String("end %").arg("z"), String("end %"));
    EXPECT_EQ(String("%1").arg(-42), String("-42"));
    EXPECT_EQ(String("%1").arg(4000000000u), String("4000000000"));
    EXPECT_EQ(String("%1").arg(static_cast<long long>(-9000000000LL)), String("-9000000000"));
    EXPECT_EQ(String("%1").arg(18446744073709551615ULL), String("18446744073709551615"));
    EXPECT_EQ(String("%1").arg(0.5), String("0.5"));
    // The double overload takes width, format and precision as number() does: 'f' with 2 decimals
    // gives "0.33".
    EXPECT_EQ(String("%1").arg(1.0 / 3.0, 0, 'f', 2), String("0.33"));
    EXPECT_EQ(String("%1").arg(7, 4, L'0'), String("0007"));
    // arg leaves the string it is called on unchanged.
    String original("keep %1");
    String filled = original.arg("x");
    EXPECT_EQ(original, String("keep %1"));
    EXPECT_EQ(filled, String("keep x"));
}

TEST(GznString, NumberFormats)
{
    // 'g' with precision -1 gives six significant digits, and an unknown format character gives an
    // empty string. 'f' with precision 0 turns 1.5 into "2", and 1e21 is printed in full under
    // 'f'.
    struct Case {
        double v;
        char f;
        int p;
        const char* out;
    } cases[] = {
        {0.1, 'g', -1, "0.1"},
        {1234567.0, 'g', -1, "1.23457e+06"},
        {1.0 / 3.0, 'g', 15, "0.333333333333333"},
        {2.5, 'x', -1, ""},
        {1234.5678, 'e', 2, "1.23e+03"},
        {1234.5678, 'E', 2, "1.23E+03"},
        {1234.5678, 'f', 1, "1234.6"},
        {1.5, 'f', 0, "2"},
        {1e-5, 'G', -1, "1E-05"},
        {-0.25, 'g', -1, "-0.25"},
        {100.0, 'g', -1, "100"},
        {1e21, 'f', 0, "1000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String::number(c.v, c.f, c.p).toStdString(), c.out) << c.v << " " << c.f;
    EXPECT_EQ(String::number(0.1f).toStdString(), "0.1");
    // The int minimum and the unsigned maximum print exactly.
    EXPECT_EQ(String::number(-2147483647 - 1).toStdString(), "-2147483648");
    EXPECT_EQ(String::number(4294967295u).toStdString(), "4294967295");
    EXPECT_EQ(String::number(static_cast<long long>(-1)).toStdString(), "-1");
}

// A locale with ',' as decimal point and digit grouping must not change anything.
TEST(GznString, NumbersIgnoreTheEnvironmentLocale)
{
    // Comma installs ',' as the decimal point and '.' as a separator for groups of three.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // std::locale::global returns the previous locale, kept for the end; the C LC_NUMERIC name is
    // saved separately because setlocale restores it.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const char* cPrevious = std::setlocale(LC_NUMERIC, nullptr);
    std::string savedC = cPrevious ? cPrevious : "C";
    // Tries C locales whose decimal point may differ and keeps the first that exists; if none
    // exists, only the C++ locale is altered.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    EXPECT_EQ(String::number(1234567.5, 'f', 1).toStdString(), "1234567.5");
    EXPECT_EQ(String::number(1234567).toStdString(), "1234567");
    EXPECT_EQ(String("%1").arg(2.5).toStdString(), "2.5");
    bool ok = false;
    EXPECT_DOUBLE_EQ(String("1.5").toDouble(&ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(String("12345").toInt(), 12345);
    // Restores both locales so that later tests see the original settings.
    std::setlocale(LC_NUMERIC, savedC.c_str());
    std::locale::global(previous);
}

TEST(GznString, TextToNumbers)
{
    // toInt skips leading whitespace, accepts one sign and stops at the first non-digit. It
    // reports failure with the value 0 when no digit follows the sign or the value overflows int.
    struct IntCase {
        const char* in;
        int value;
        bool ok;
    } ints[] = {
        {" 42", 42, true},   {"4x", 4, true},   {"x4", 0, false},  {"", 0, false},
        {"-17", -17, true},  {"+8", 8, true},   {"\t\n 3", 3, true}, {"2147483647", 2147483647, true},
        {"2147483648", 0, false}, {"-2147483648", -2147483647 - 1, true}, {"- 1", 0, false},
        {"99999999999999999999999", 0, false},
    };
    // ok starts as the opposite of the expectation, so the check proves that toInt writes it in
    // both outcomes.
    for (const IntCase& c : ints) {
        bool ok = !c.ok;
        EXPECT_EQ(String(c.in).toInt(&ok), c.value) << c.in;
        EXPECT_EQ(ok, c.ok) << c.in;
    }
    // Trailing text is ignored, and "3e" reads as 3 with the incomplete exponent dropped; the
    // overflowing "1e999" fails with 0.
    struct DoubleCase {
        const char* in;
        double value;
        bool ok;
    } doubles[] = {
        {"1.5", 1.5, true}, {" -2.5e3xyz", -2500.0, true}, {".5", 0.5, true}, {"abc", 0.0, false},
        {"1e999", 0.0, false}, {"12abc", 12.0, true}, {"", 0.0, false}, {"3e", 3.0, true},
    };
    for (const DoubleCase& c : doubles) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(String(c.in).toDouble(&ok), c.value) << c.in;
        EXPECT_EQ(ok, c.ok) << c.in;
    }
    EXPECT_FLOAT_EQ(String("0.25").toFloat(), 0.25f);
    // toFloat returns the given default when parsing fails or the value lies beyond float range,
    // as with 1e40; surrounding spaces are accepted.
    EXPECT_FLOAT_EQ(String("nope").toFloat(7.0f), 7.0f);
    EXPECT_FLOAT_EQ(String("1e40").toFloat(7.0f), 7.0f);
    EXPECT_FLOAT_EQ(String(" 3.5 ").toFloat(7.0f), 3.5f);
}

TEST(GznString, SplitTrimReplaceFind)
{
    auto toStd = [](const std::vector<String>& v) {
        std::vector<std::string> out;
        for (const String& s : v)
            out.push_back(s.toStdString());
        return out;
    };
    // Each character of the separator string acts as a delimiter and empty pieces are dropped; an
    // empty separator returns the whole string as one piece.
    EXPECT_EQ(toStd(String(",a,,b,").split(",")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(String().split(",").empty());
    EXPECT_EQ(toStd(String("a b").split("")), (std::vector<std::string>{"a b"}));
    EXPECT_EQ(toStd(String(" 1, 2 ,3").split(" ,")), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(String(",,,").split(",").empty());

    // trimmed removes space, tab, vertical tab, form feed, CR and LF at both ends.
    EXPECT_EQ(String(" \tx y\r\n").trimmed(), String("x y"));
    EXPECT_TRUE(String(" \t\v\f\r\n").trimmed().isEmpty());

    String r("aaa");
    // replace scans on past each inserted text, so "aaa" with "a" to "aa" becomes six characters
    // rather than looping. An empty search string changes nothing.
    r.replace("a", "aa");
    EXPECT_EQ(r, String("aaaaaa"));
    String r2("abcabc");
    r2.replace("", "x");
    EXPECT_EQ(r2, String("abcabc"));
    r2.replace("bc", "");
    EXPECT_EQ(r2, String("aa"));

    String f("hello world");
    // find returns the unit index, searching from the optional start position, or npos.
    EXPECT_EQ(f.find("o"), 4u);
    EXPECT_EQ(f.find("o", 5), 7u);
    EXPECT_EQ(f.find("z"), String::npos);
    EXPECT_TRUE(f.startsWith("hello"));
    EXPECT_TRUE(f.startsWith(""));
    EXPECT_FALSE(f.startsWith("world"));
    EXPECT_FALSE(String("he").startsWith("hello"));
    EXPECT_EQ(f.subString(6), String("world"));
    EXPECT_EQ(f.subString(0, 5), String("hello"));
    // subString clamps the length to the end and returns an empty string for a start at or past
    // the end.
    EXPECT_EQ(f.subString(8, 100), String("rld"));
    EXPECT_TRUE(f.subString(11).isEmpty());
    EXPECT_TRUE(f.subString(50).isEmpty());
    // toLower leaves the widened 0xC4 unit unchanged.
    EXPECT_EQ(String("MiXeD \xC4").toLower(), String("mixed \xC4"));
}

TEST(GznString, ComparisonAndConcatenation)
{
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_FALSE(String("abc") < String("ab"));
    // Comparison is by raw unit value, so uppercase 'Z' sorts before lowercase 'a'.
    EXPECT_TRUE(String("Z") < String("a"));
    // Units compare unsigned: 0xFFE9 (a widened high byte) sorts after ASCII.
    EXPECT_TRUE(String("z") < String("\xE9"));
    EXPECT_NE(String("a"), String("A"));
    // operator+ accepts a char pointer on either side.
    String s = "x" + String("y") + "z";
    s += String("!");
    EXPECT_EQ(s, String("xyz!"));
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1], L'y');
}

TEST(GznCharArray, PushBackResizeAndPtr)
{
    // An empty CharArray still gives a pointer to a terminating NUL.
    gzn::CharArray a;
    EXPECT_STREQ(a.ptr(), "");
    EXPECT_EQ(a.size(), 0u);
    a.push_back('a');
    EXPECT_STREQ(a.ptr(), "a");
    a.push_back('b');
    // resize fills new bytes with zero and keeps a terminator after size(), so five bytes are
    // checked for a size of 4.
    a.resize(4);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(std::memcmp(a.ptr(), "ab\0\0\0", 5), 0);
    a.resize(1);
    EXPECT_STREQ(a.ptr(), "a");
    // safeStrlen returns 0 for nullptr.
    EXPECT_EQ(gzn::safeStrlen(nullptr), 0u);
    EXPECT_EQ(gzn::safeStrlen("abc"), 3u);
}

} // namespace

} // namespace gzn_string_test
