/*
 * Unit tests that pin down WqString's observable behaviour: the null versus empty distinction,
 * byte widening and narrowing, locale-independent parsing and formatting, searching, editing,
 * tokenising, counting, hashing and UTF-8 output, plus conversion to and from gzn::String. Each
 * TEST builds its strings locally and checks them against literal expectations, often through case
 * tables looped with a failure message that prints the input's 8-bit form. The helper W copies a
 * WqString into std::wstring so gtest can compare and print it. The only shared state touched is
 * the process locale, which one test changes and restores before it ends.
 */
#include "LibUnstructGrid/base/WqString.h"

#include "LibCore/gznString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace wq_string_test {

namespace {

// A null WqString yields L"" from GetPtr (see NullAndEmptyDiffer), so W gives an empty
// std::wstring for both null and empty strings; tests that care about the difference check IsNull
// separately.
std::wstring W(const WqString& s)
{
    return std::wstring(s.GetPtr());
}

}  // namespace

TEST(WqString, NullAndEmptyDiffer)
{
    WqString null;
    WqString empty(L"");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(null != empty);
    EXPECT_TRUE(null.IsEmpty() && empty.IsEmpty());
    EXPECT_TRUE(null.IsBlank() && empty.IsBlank());
    EXPECT_EQ(null.GetLength(), 0);
    EXPECT_EQ(empty.GetLength(), 0);
    // operator< treats null and empty as equivalent in both directions, yet == tells them apart
    // and Compare orders null first (-1 and +1).
    EXPECT_FALSE(null < empty);
    EXPECT_FALSE(empty < null);
    EXPECT_EQ(null.Compare(empty), -1);
    EXPECT_EQ(empty.Compare(null), 1);
    EXPECT_EQ(null.Compare(WqString()), 0);
    EXPECT_STREQ(null.GetPtr(), L"");
    // A null wchar_t pointer compares equal to a null WqString, and constructing from a null char
    // pointer yields a null string rather than an empty one.
    EXPECT_TRUE(null == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(WqString(static_cast<const char*>(nullptr)).IsNull());
}

TEST(WqString, BytesWidenUnsigned)
{
    // Each byte is widened as unsigned char, so 0xE9 becomes unit 0x00E9 rather than a
    // sign-extended negative value.
    WqString s("A\xE9\xFF");
    ASSERT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetPtr()[0], 0x41);
    EXPECT_EQ(s.GetPtr()[1], 0xE9);
    EXPECT_EQ(s.GetPtr()[2], 0xFF);
    // And back: bytes 0..255 round-trip, units above 255 have no 8-bit form.
    const char* a = s.GetAscii();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "A\xE9\xFF");
    // GetAscii returns nullptr once any unit exceeds 255 (here 0x4E2D) and also for a null string,
    // so its result must be checked before use.
    WqString wide(L"a\x4E2D");
    EXPECT_EQ(wide.GetAscii(), nullptr);
    EXPECT_EQ(WqString().GetAscii(), nullptr);
}

TEST(WqString, ConversionsIgnoreTheProcessLocale)
{
    // setlocale's returned name may be overwritten by the next call, so it is copied into a
    // std::string before switching; a null result falls back to "C".
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    // A locale with ',' as decimal point when the system has one, else a UTF-8 locale
    // (in which the C library would refuse the byte 0xE9 as text).
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set)
        set = std::setlocale(LC_ALL, "C.UTF-8");
    // The expectations require '.' as the decimal point for both parsing and output, and narrow %s
    // bytes mapped one byte to one unit, whatever locale is active.
    EXPECT_DOUBLE_EQ(WqString(L"1.5").ToDouble(0.0), 1.5);
    EXPECT_EQ(W(WqString::Format("%.2f|%s", 2.25, "\xE9")), std::wstring(L"2.25|\xE9"));
    EXPECT_EQ(W(WqString::Format(L"%g %s %ls", 0.5, "\xFC", L"x")), std::wstring(L"0.5 \xFC x"));
    // The locale is restored before any skip so later tests run under the original one; when
    // neither locale could be set the checks above still ran, and the test is then reported as
    // skipped.
    std::setlocale(LC_ALL, saved.c_str());
    if (!set)
        GTEST_SKIP() << "no other locale installed; checked under the current locale only";
}

TEST(WqString, SetStopsAtInnerTerminatorAndMasksUnits)
{
    WqString s;
    const wchar_t text[] = {L'a', L'b', 0, L'c', 0};
    // Set copies at most 4 units but stops at the embedded zero, so the length is 2 while the
    // buffer is sized for all 4 units plus a terminator, 5.
    s.Set(text, 4);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetBufferSize(), 5);
    s.Set(L"xyz", 2);
    EXPECT_EQ(W(s), L"xy");
    const wchar_t big[] = {static_cast<wchar_t>(0x1F600), 0};
    // Assignment keeps only the low 16 bits of each wchar_t: 0x1F600 & 0xFFFF = 0xF600.
    s = big;
    EXPECT_EQ(s.GetPtr()[0], 0xF600);
}

TEST(WqString, Comparisons)
{
    EXPECT_TRUE(WqString(L"a") < WqString(L"b"));
    EXPECT_TRUE(WqString(L"") < WqString(L"a"));
    // A null string orders before any non-empty string, just as an empty one does.
    EXPECT_TRUE(WqString() < WqString(L"a"));
    EXPECT_FALSE(WqString(L"a") < WqString(L"a"));
    EXPECT_FALSE(WqString(L"a") > WqString(L"a"));
    // Unsigned units: 0xE9 sorts after 'z'.
    EXPECT_TRUE(WqString(L"z") < WqString(L"\xE9"));
    EXPECT_EQ(WqString(L"abc").Compare(WqString(L"abd")), -1);
    // The count argument limits the comparison to the first 2 units, 'ab' against 'ab', hence 0.
    EXPECT_EQ(WqString(L"abc").Compare(WqString(L"abd"), 2), 0);
    EXPECT_EQ(WqString(L"abc").CompareNoCase(WqString(L"ABC")), 0);
    // CompareNoCase returns only -1, 0 or 1; when one text is a case-insensitive prefix of the
    // other, the longer one is greater.
    EXPECT_EQ(WqString(L"abcd").CompareNoCase(WqString(L"ABC")), 1);
    EXPECT_EQ(WqString(L"ab").CompareNoCase(WqString(L"ABC")), -1);
    EXPECT_EQ(WqString(L"abx").CompareNoCase(WqString(L"ABY"), 2), 0);
    EXPECT_TRUE(WqString(L"abc").BeginsWith(WqString(L"ab")));
    EXPECT_TRUE(WqString(L"abc").BeginsWith(WqString(L"")));
    EXPECT_FALSE(WqString(L"ab").BeginsWith(WqString(L"abc")));
    // An empty prefix matches any non-null string, but a null prefix matches only a null string.
    EXPECT_FALSE(WqString(L"ab").BeginsWith(WqString()));
    EXPECT_TRUE(WqString().BeginsWith(WqString()));
}

TEST(WqString, FindCases)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* sub;
        int start;
        bool forward;
        bool caseSensitive;
        int expected;
    };
    // Columns are text, substring, start, forward, case-sensitive, expected index. Start -1 going
    // backward searches from the end; an empty substring never matches; a start past the last
    // place the substring still fits returns -1.
    const Case cases[] = {
        {L"abab", L"ab", -1, false, true, 2},
        {L"abab", L"ab", 0, true, true, 0},
        {L"abab", L"ab", 1, true, true, 2},
        {L"xab", L"AB", 0, true, false, 1},
        {L"xab", L"AB", 0, true, true, -1},
        {L"abc", L"", 0, true, true, -1},
        {L"", L"a", 0, true, true, -1},
        {L"abc", L"c", 3, true, true, -1},
        {L"abc", L"bc", 2, true, true, -1},
        {L"abc", L"abcd", -1, false, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WqString(c.text).Find(WqString(c.sub), c.start, c.forward, c.caseSensitive), c.expected)
            << "text '" << WqString(c.text).GetAscii() << "' sub '" << WqString(c.sub).GetAscii() << "' start " << c.start;
    }
    // Indices in 'dir.a\name.txt' are d0 i1 r2 .3 a4 \5 n6 a7 m8 e9 .10, so the last '.' is at 10
    // and a case-insensitive 'N' hits the 'n' at 6; start 20 lies past the end.
    WqString path(L"dir.a\\name.txt");
    EXPECT_EQ(path.Find(L'.', -1, false, true), 10);
    EXPECT_EQ(path.Find(L'N', 0, true, false), 6);
    EXPECT_EQ(path.Find(L'.', 20, true, true), -1);
    EXPECT_EQ(path.CountChar(L'.', 0, true), 2);
    // Counting backward from index 5 sees only the '.' at 3, giving 1; a forward start of 99 sees
    // nothing and gives 0.
    EXPECT_EQ(path.CountChar(L'.', 5, false), 1);
    EXPECT_EQ(path.CountChar(L'.', 99, true), 0);
}

TEST(WqString, NumberTests)
{
    // For 'ab-12' the result is 2, the minus sign, so a leading '-' counts as the start of the
    // number.
    EXPECT_EQ(WqString(L"ab-12").FindFirstNumber(), 2);
    EXPECT_EQ(WqString(L"x12").FindFirstNumber(), 1);
    EXPECT_EQ(WqString(L"abc").FindFirstNumber(), -1);
    struct Case
    {
        const wchar_t* text;
        bool fortran;
        bool expected;
    };
    // IsNumber allows surrounding spaces, tabs, CR and LF but no inner space; a 'D' exponent
    // passes only in Fortran mode; a lone '+' passes while an empty text and trailing letters
    // fail.
    const Case cases[] = {
        {L" -1.5e+3 ", false, true}, {L"1 2", false, false},     {L"1.0D0", false, false},
        {L"1.0D0", true, true},      {L"+", false, true},        {L"", false, false},
        {L"12a", false, false},      {L"\t7\r\n", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WqString(c.text).IsNumber(c.fortran), c.expected) << WqString(c.text).GetAscii();
    EXPECT_FALSE(WqString().IsNumber(false));
}

TEST(WqString, HashValue)
{
    EXPECT_EQ(WqString(L"").GetHashValue(), 0);
    EXPECT_EQ(WqString().GetHashValue(), 0);
    // h starts at 0, so a single unit hashes to itself: 0 * 63689 + 97 = 97; empty and null
    // strings both give 0.
    EXPECT_EQ(WqString(L"a").GetHashValue(), 97);
    // The multiplier moves on after each unit: the second unit's step uses 63689 * 378551.
    const uint32_t ab = 97u * (63689u * 378551u) + 98u;
    EXPECT_EQ(WqString(L"ab").GetHashValue(), static_cast<int>(ab));
    // Reference computation in uint32_t, wrapping modulo 2^32, compared after casting to int.
    uint32_t h = 0, b = 63689u;
    for (wchar_t c : std::wstring(L"abcdefgh")) {
        h = h * b + static_cast<uint32_t>(c);
        b *= 378551u;
    }
    EXPECT_EQ(WqString(L"abcdefgh").GetHashValue(), static_cast<int>(h));
}

TEST(WqString, NumericConversions)
{
    struct IntCase
    {
        const wchar_t* text;
        int expected;
    };
    // ToInt(7) returns the default when no digits start the text, when the value lies outside int
    // (2147483648 or longer), or when the sign is split from its digits; surrounding whitespace
    // and trailing non-digits are accepted, so '12abc' gives 12.
    const IntCase ints[] = {
        {L"", 7},        {L"   ", 7},        {L"x1", 7},           {L" 12 ", 12},           {L"12abc", 12},
        {L"-5", -5},     {L"+3", 3},         {L"12\r", 12},        {L"2147483647", INT_MAX}, {L"-2147483648", INT_MIN},
        {L"2147483648", 7}, {L"99999999999999999999", 7}, {L"- 3", 7},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(WqString(c.text).ToInt(7), c.expected) << WqString(c.text).GetAscii();
    EXPECT_EQ(WqString().ToInt(7), 7);

    struct DoubleCase
    {
        const wchar_t* text;
        double expected;
    };
    const DoubleCase doubles[] = {
        {L"", 7.0},       {L"1.5x", 7.0},    {L" 1.5  ", 1.5},  {L"   ", 0.0},    {L"-2e3", -2000.0},
        {L"1.0D0", 7.0},  {L"+.5", 0.5},     {L"1e999", HUGE_VAL}, {L"abc", 7.0}, {L"3\xE9", 7.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(WqString(c.text).ToDouble(7.0), c.expected) << WqString(c.text).GetAscii();
    EXPECT_FLOAT_EQ(WqString(L"0.1").ToFloat(7.0f), 0.1f);
    EXPECT_FLOAT_EQ(WqString(L"0.1 z").ToFloat(7.0f), 7.0f);

    struct BoolCase
    {
        const wchar_t* text;
        bool expected;
    };
    // With default true, only 'no', '0' and 'false' gave false here; a leading space (' no'),
    // empty or blank text and unknown words fall back to the default.
    const BoolCase bools[] = {
        {L"no", false}, {L"Yes", true}, {L" no", true}, {L"", true}, {L"0", false},
        {L"T", true},   {L"false", false}, {L"x", true}, {L" \t", true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(WqString(c.text).ToBool(true), c.expected) << WqString(c.text).GetAscii();
    // INT_MIN is written as -2147483647 - 1 because 2147483648 is not an int literal; FromInt
    // still prints all its digits.
    EXPECT_EQ(W(WqString::FromInt(-2147483647 - 1)), L"-2147483648");
    EXPECT_EQ(W(WqString(42)), L"42");
    EXPECT_EQ(W(WqString(L'x')), L"x");
    EXPECT_FALSE(WqString(L'\0').IsNull());
    EXPECT_TRUE(WqString(L'\0').IsEmpty());
}

TEST(WqString, Parts)
{
    struct Case
    {
        WqString result;
        const wchar_t* expected;
    };
    WqString abc(L"abc");
    // Mid clamps a long or -1 count to the end but yields empty for a start outside the text;
    // GetSubString takes an inclusive last index, -1 meaning the end, and yields empty when last
    // precedes first or lies past the end, as (0, 3) on 'abc' shows.
    const Case cases[] = {
        {abc.Mid(10, 2), L""},        {abc.Mid(1, -1), L"bc"},       {abc.Mid(1, 99), L"bc"},
        {abc.Mid(-1, 1), L""},        {abc.Right(5), L"abc"},        {abc.Right(2), L"bc"},
        {abc.Left(2), L"ab"},         {abc.Left(0), L""},            {abc.GetSubString(1, -1), L"bc"},
        {abc.GetSubString(2, 1), L""}, {abc.GetSubString(0, 3), L""}, {abc.GetSubString(1, 1), L"b"},
        {WqString().Mid(0, 1), L""},
    };
    // Every part, even one taken from a null string, is non-null.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result.IsNull());
        EXPECT_EQ(W(c.result), c.expected);
    }
    EXPECT_EQ(W(WqString(L" \tx y\r\n").GetTrimmed()), L"x y");
    EXPECT_EQ(W(WqString(L"aB1").GetUpper()), L"AB1");
    // Case mapping changes ASCII letters only; 0xC9 stays as it is.
    EXPECT_EQ(W(WqString(L"aB\xC9").GetLower()), L"ab\xC9");
}

TEST(WqString, Concatenation)
{
    EXPECT_EQ(W(WqString(L"ab") + WqString(L"cd")), L"abcd");
    // A sum is null only when both sides are null; an empty left side keeps the result non-null.
    EXPECT_TRUE((WqString() + WqString()).IsNull());
    EXPECT_EQ(W(WqString() + WqString(L"x")), L"x");
    EXPECT_FALSE((WqString(L"") + WqString()).IsNull());

    WqString s;
    // SetBufferSize turns a null string into an empty non-null one holding 1024 units.
    ASSERT_TRUE(s.SetBufferSize(1024));
    EXPECT_FALSE(s.IsNull());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetBufferSize(), 1024);
    wchar_t* buf = s.GetBufferForWrite();
    ASSERT_NE(buf, nullptr);
    std::wcscpy(buf, L"line");
    // The length follows the terminator written through the raw buffer: after wcscpy of 'line' it
    // is 4 with no further call.
    EXPECT_EQ(s.GetLength(), 4);
    s += WqString(L"+more");
    EXPECT_EQ(s.GetBufferSize(), 1024);  // appended in place
    EXPECT_EQ(W(s), L"line+more");
    s += L"!";
    EXPECT_EQ(W(s), L"line+more!");
    // Appending a string to itself gives the doubled text both when the buffer has room (s) and
    // when it must grow (t).
    s += s;
    EXPECT_EQ(W(s), L"line+more!line+more!");
    WqString t(L"ab");
    t += t;
    EXPECT_EQ(W(t), L"abab");
    EXPECT_FALSE(WqString().SetBufferSize(0));
}

TEST(WqString, ReplaceAndEdit)
{
    WqString s(L"aba");
    // Inserted text is not searched again: 'aba' with a to aa gives 'aabaa' and a count of 2.
    EXPECT_EQ(s.Replace(WqString(L"a"), WqString(L"aa"), 0, true), 2);
    EXPECT_EQ(W(s), L"aabaa");
    EXPECT_EQ(s.Replace(WqString(L"x"), WqString(L"y"), 0, true), 0);
    EXPECT_EQ(W(s), L"aabaa");
    EXPECT_EQ(s.Replace(WqString(L""), WqString(L"y"), 0, true), 0);
    WqString t(L"AxAxA");
    // The third argument caps the number of replacements: 2 removes the case-insensitive matches
    // at 0 and 2 and leaves the last 'A'; 0 in the other calls sets no cap.
    EXPECT_EQ(t.Replace(WqString(L"a"), WqString(L""), 2, false), 2);
    EXPECT_EQ(W(t), L"xxA");
    WqString u(L"aaa");
    // Matches do not overlap: 'aaa' holds 'aa' once from the left, giving 'ba'.
    EXPECT_EQ(u.Replace(WqString(L"aa"), WqString(L"b"), 0, true), 1);
    EXPECT_EQ(W(u), L"ba");
    WqString all(L"ab");
    EXPECT_EQ(all.Replace(WqString(L"ab"), WqString(L""), 0, true), 1);
    EXPECT_FALSE(all.IsNull());
    EXPECT_TRUE(all.IsEmpty());

    WqString r(L"aAba");
    // ReplaceChar takes the same cap: 0 replaces all three case-insensitive 'a's, 1 only the first
    // 'x'.
    EXPECT_EQ(r.ReplaceChar(L'a', L'x', 0, false), 3);
    EXPECT_EQ(W(r), L"xxbx");
    EXPECT_EQ(r.ReplaceChar(L'x', L'y', 1, true), 1);
    EXPECT_EQ(W(r), L"yxbx");
    EXPECT_EQ(r.RemoveChar(L'x'), 2);
    EXPECT_EQ(W(r), L"yb");
    // RemoveChar shrinks the buffer to fit: 'yb' plus terminator is 3 units.
    EXPECT_EQ(r.GetBufferSize(), 3);

    WqString tr(L"\x01 \tab\x02 ");
    // Trim(false) removes whitespace only, so the control units 0x01 and 0x02 stop it; Trim(true)
    // removes them as well.
    tr.Trim(false);
    EXPECT_EQ(W(tr), L"\x01 \tab\x02");
    tr.Trim(true);
    EXPECT_EQ(W(tr), L"ab");

    WqString cut(L"name.txt");
    // Searching backward from -1 finds the last '.' and cuts there; the next call finds no '.' and
    // returns false.
    EXPECT_TRUE(cut.TruncateAtChar('.', -1, false));
    EXPECT_EQ(W(cut), L"name");
    EXPECT_EQ(cut.GetLength(), 4);
    EXPECT_FALSE(cut.TruncateAtChar(L'.', 0, true));
    cut.Truncate(2);
    EXPECT_EQ(W(cut), L"na");
    cut.Truncate(1000);  // outside the buffer: ignored
    EXPECT_EQ(W(cut), L"na");
}

TEST(WqString, WhitespaceTokens)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<std::wstring> tokens;
    };
    // Spaces and tabs separate tokens, and so does one comma directly after a token; a comma after
    // whitespace, or a second comma, starts the next token. '  12\r\n' yields only '12', but '1
    // \r\n' yields '1' and '\r'.
    const Case cases[] = {
        {L"a b", {L"a", L"b"}},
        {L"a,b", {L"a", L"b"}},
        {L"a ,b", {L"a", L",b"}},
        {L"a,,b", {L"a", L",b"}},
        {L"  12\r\n", {L"12"}},
        {L"\t x\ty  ", {L"x", L"y"}},
        {L"1 \r\n", {L"1", L"\r"}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        WqString s(c.text);
        std::vector<std::wstring> got;
        // The loop stops at the first empty token, so an empty text yields none.
        for (WqString t = s.GetFirstToken(); !t.IsEmpty(); t = s.GetNextToken())
            got.push_back(W(t));
        EXPECT_EQ(got, c.tokens) << WqString(c.text).GetAscii();
        // Past the end, GetNextToken keeps returning an empty but non-null string.
        WqString end = s.GetNextToken();
        EXPECT_FALSE(end.IsNull());
        EXPECT_TRUE(end.IsEmpty());
    }
    WqString s(L"a b c");
    // GetToken counts from 0 and moves the position, so GetRemainder returns what follows that
    // token; an index past the last gives an empty string.
    EXPECT_EQ(W(s.GetToken(1)), L"b");
    EXPECT_EQ(W(s.GetRemainder()), L"c");
    EXPECT_EQ(W(s.GetToken(5)), L"");
    EXPECT_EQ(W(s.GetToken(0)), L"a");
}

TEST(WqString, DelimitedTokens)
{
    WqString s(L"a;;b");
    bool found = false;
    // found tells whether the token was ended by the delimiter rather than by the end of the text.
    WqString t = s.GetFirstToken(L';', &found);
    EXPECT_EQ(W(t), L"a");
    EXPECT_TRUE(found);
    // Two adjacent delimiters yield an empty, non-null token.
    t = s.GetNextToken(L';', &found);
    EXPECT_FALSE(t.IsNull());
    EXPECT_EQ(W(t), L"");
    EXPECT_TRUE(found);
    t = s.GetNextToken(L';', &found);
    EXPECT_EQ(W(t), L"b");
    EXPECT_FALSE(found);
    // Unlike the whitespace form, this form returns a null string once the text is used up.
    t = s.GetNextToken(L';', &found);
    EXPECT_TRUE(t.IsNull());
    EXPECT_FALSE(found);

    WqString k(L"key=>value=>x");
    // A multi-unit delimiter is matched as a whole and found may be null; an empty delimiter
    // returns the rest of the text with found false.
    t = k.GetFirstToken(WqString(L"=>"), &found);
    EXPECT_EQ(W(t), L"key");
    EXPECT_TRUE(found);
    EXPECT_EQ(W(k.GetRemainder()), L"value=>x");
    t = k.GetNextToken(WqString(L"=>"), nullptr);
    EXPECT_EQ(W(t), L"value");
    t = k.GetNextToken(WqString(L""), &found);
    EXPECT_EQ(W(t), L"x");
    EXPECT_FALSE(found);
}

TEST(WqString, Counts)
{
    struct Case
    {
        const wchar_t* text;
        int words;
        int tokens;
    };
    // Columns are text, GetNumWords, GetNumTokens; the two counts differ on commas: 'a ,b' is 3
    // words but 2 tokens, '1,2,3' is 3 words but 1 token.
    const Case cases[] = {
        {L"a, b", 2, 2}, {L"a ,b", 3, 2}, {L"", 0, 0}, {L"  x\ty z\r\n", 3, 3}, {L"1,2,3", 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WqString(c.text).GetNumWords(), c.words) << WqString(c.text).GetAscii();
        EXPECT_EQ(WqString(c.text).GetNumTokens(), c.tokens) << WqString(c.text).GetAscii();
    }
    EXPECT_EQ(WqString().GetNumWords(), 0);
    EXPECT_EQ(WqString(L"  12 -3 1.5 abc 1e5\r\n").GetNumIntegers(), 3);
    EXPECT_EQ(WqString(L"42").GetNumIntegers(), 1);
}

TEST(WqString, Utf8)
{
    struct Case
    {
        std::wstring text;
        std::vector<unsigned char> bytes;  // including the terminating zero
    };
    // count includes the terminating zero, as the byte lists do. A surrogate pair becomes one
    // 4-byte sequence; a lone high surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, and the
    // following 'x' is kept.
    const Case cases[] = {
        {L"abc", {'a', 'b', 'c', 0}},
        {L"\xE9", {0xC3, 0xA9, 0}},
        {L"", {0}},
        {L"a\n", {'a', '\n', 0}},
        {L"\x20AC", {0xE2, 0x82, 0xAC, 0}},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, {0xF0, 0x9F, 0x98, 0x80, 0}},
        {std::wstring{wchar_t(0xD800), L'x'}, {0xEF, 0xBF, 0xBD, 'x', 0}},
    };
    for (const Case& c : cases) {
        int count = 0;
        char* out = WqString(c.text.c_str()).ToUTF8(count);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(count, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::memcmp(out, c.bytes.data(), c.bytes.size()), 0);
        // The buffer comes from new[], so it is freed with delete[].
        delete[] out;
    }
    int count = 0;
    // A null string still yields a buffer holding just the terminator, count 1.
    char* out = WqString().ToUTF8(count);
    EXPECT_EQ(count, 1);
    delete[] out;
}

TEST(WqString, AsciiBuffer)
{
    char buf[6];
    std::memset(buf, 'z', sizeof(buf));
    // Five units are copied and a terminator follows at index 5, so the buffer needs n + 1 bytes.
    EXPECT_TRUE(WqString(L"abcdefgh").GetAsciiString(buf, 5));
    EXPECT_STREQ(buf, "abcde");
    std::memset(buf, 'z', sizeof(buf));
    // For a null string the call succeeds and leaves zeros at index 0 and at index 5.
    EXPECT_TRUE(WqString().GetAsciiString(buf, 5));
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[5], 0);
}

TEST(WqString, FormatIsBoundedAndLocaleFree)
{
    // 2.25 is exact, so '%5.1f' rounds the tie to the even digit and pads to '  2.2'; '%-3c' pads
    // on the right.
    EXPECT_EQ(W(WqString::Format("%d-%s-%5.1f|%-3c|", 12, "ab", 2.25, 'x')), L"12-ab-  2.2|x  |");
    // In the wide format %s still takes a narrow string and %ls a wide one.
    EXPECT_EQ(W(WqString::Format(L"%ls=%d %s %05.2f %x %lld %%", L"v", -3, "n", 1.5, 255u, 1LL << 40)),
              L"v=-3 n 01.50 ff 1099511627776 %");
    // Precision cuts a string ('abc' to 'ab'), and '*' takes the width from the arguments: 4
    // right-justifies 7, 3 left-justifies 1.
    EXPECT_EQ(W(WqString::Format("%.2s|%*d|%-*d|", "abc", 4, 7, 3, 1)), L"ab|   7|1  |");
    // A format that ends inside a conversion, or uses an unknown one, stops there.
    EXPECT_EQ(W(WqString::Format(L"abc%")), L"abc");
    EXPECT_EQ(W(WqString::Format(L"a%5")), L"a");
    // An unknown conversion ends conversion, and the rest of the format, '%y %d', is kept as
    // literal text.
    EXPECT_EQ(W(WqString::Format(L"%d %y %d", 1, 2)), L"1 %y %d");
    EXPECT_EQ(W(WqString::Format(L"[%lc|%c|%3ls]", static_cast<wint_t>(0x4E2D), 'q', L"ab")), L"[\x4E2D|q| ab]");
    // A null narrow string prints as '(null)'.
    EXPECT_EQ(W(WqString::Format(L"%s", static_cast<const char*>(nullptr))), L"(null)");
    // Output beyond the 4000-unit work buffer is cut, never written past it.
    std::string longText(10000, 'q');
    WqString big = WqString::Format("%s%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(big.GetLength(), 3999);
    std::wstring longWide(5000, L'w');
    WqString bigW = WqString::Format(L"x%ls", longWide.c_str());
    EXPECT_EQ(bigW.GetLength(), 3999);
    EXPECT_EQ(bigW.GetPtr()[0], L'x');
    // A width larger than the work buffer is clipped to the same 3999 units.
    WqString wideWidth = WqString::Format("%999999d", 1);
    EXPECT_EQ(wideWidth.GetLength(), 3999);
    // A stored-count conversion writes nothing.
    int n = 77;
    // The %n argument is consumed, so the 'c' after it still prints while n keeps 77.
    EXPECT_EQ(W(WqString::Format("ab%nc", &n)), L"abc");
    EXPECT_EQ(n, 77);
    // FormatV replaces the whole text and resets the token position that GetFirstToken advanced,
    // as GetTokenPosition 0 shows.
    WqString f(L"old");
    f.GetFirstToken();
    auto call = [&](const wchar_t* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        f.FormatV(fmt, args);
        va_end(args);
    };
    call(L"%d items", 3);
    EXPECT_EQ(W(f), L"3 items");
    EXPECT_EQ(f.GetTokenPosition(), 0);
}

TEST(WqString, FoundationStringRoundTrip)
{
    WqString s(L"a\xE9\x4E2D");
    // ToGznString keeps one unit per character, 0xE9 and 0x4E2D included, so converting back
    // compares equal.
    gzn::String g = s.ToGznString();
    EXPECT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1], L'\xE9');
    WqString back(g);
    EXPECT_TRUE(back == s);
    // An empty gzn::String converts to a non-null empty WqString, while a null WqString converts
    // to an empty gzn::String.
    WqString fromEmpty{gzn::String()};
    EXPECT_FALSE(fromEmpty.IsNull());
    EXPECT_TRUE(fromEmpty.IsEmpty());
    EXPECT_TRUE(WqString().ToGznString().isEmpty());
}

} // namespace wq_string_test
