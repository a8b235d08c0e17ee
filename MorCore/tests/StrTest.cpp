/*
 * Tests mor::Str's wildcard matching, signed widening and narrowing of bytes, foundation
 * conversion, unsigned ordering, and the split, replace, trim, lowercase, parsing and placeholder
 * helpers.
 */
#include "MorCore/Str.h"

#include "LibCore/gznString.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace str_test {

namespace {

struct WildcardCase
{
    const char* text;
    const char* pattern;
    bool matches;
};

TEST(MorStr, MatchesWildcard)
{
    // Cases cover empty texts and patterns, a star matching nothing, backtracking after a partial
    // match such as *aab against aaab, and case sensitivity.
    const WildcardCase cases[] = {
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "**", true},
        {"anything at all", "*", true},
        {"anything at all", "**", true},
        {"x", "?", true},
        {"", "?", false},
        {"xy", "?", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"model.rst", "*.rst", true},
        {".rst", "*.rst", true},
        {"model.RST", "*.rst", false},
        {"model.rst2", "*.rst", false},
        {"x", "*x", true},
        {"abcx", "*x", true},
        {"xxa", "*x", false},
        {"", "*x", false},
        {"a", "*?", true},
        {"abc", "*?", true},
        {"", "*?", false},
        {"abc", "a*b*c", true},
        {"aXbYc", "a*b*c", true},
        {"abbbc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"Stress S11", "Stress*", true},
        {"Stress S11", "*S1?", true},
        {"Displacement", "Disp*ment", true},
        {"Displacement", "disp*", false},
        {"aaab", "*aab", true},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*x*", false},
        {"abc", "abc*", true},
        {"ab", "abc", false},
        {"abcd", "abc", false},
    };
    for (const WildcardCase& c : cases)
    {
        EXPECT_EQ(mor::Str(c.text).matchesWildcard(mor::Str(c.pattern)), c.matches)
            << "text '" << c.text << "' pattern '" << c.pattern << "'";
    }
}

TEST(MorStr, WildcardWorksOnUnitsAboveAscii)
{
    // '?' must match 0x263A and 0xFFFF each as a single unit.
    const wchar_t text[] = {0x263A, L'a', 0xFFFF, 0};
    EXPECT_TRUE(mor::Str(text).matchesWildcard(mor::Str(L"?a?")));
    const wchar_t pattern[] = {0x263A, L'*', 0};
    EXPECT_TRUE(mor::Str(text).matchesWildcard(mor::Str(pattern)));
}

TEST(MorStr, NarrowingKeepsUnitsBelow255)
{
    const wchar_t units[] = {0x41, 0xFE, 0xFF, 0x263A, 0};
    // 0x41 and 0xFE stay bytes; 0xFF is not below 255 and becomes '?', as does 0x263A.
    EXPECT_EQ(mor::Str(units).toStdString(), std::string("A\xFE??"));
    // Narrowing ends at the first NUL unit.
    const std::wstring withNul(L"ab\0cd", 5);
    EXPECT_EQ(mor::Str(withNul).size(), 5u);
    // size counts all five units, but narrowing stops at the NUL after ab.
    EXPECT_EQ(mor::Str(withNul).toStdString(), "ab");
}

TEST(MorStr, WideningIsSigned)
{
    // 0xE9 read as a signed byte is -23, which widens to 0xFFE9, and narrowing then turns that
    // unit into '?'.
    const mor::Str s("\xE9x");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(static_cast<unsigned>(s.c_str()[0]), 0xFFE9u);
    EXPECT_EQ(s.toStdString(), "?x");
    // A standard string keeps its embedded NULs.
    EXPECT_EQ(mor::Str(std::string("a\0b", 3)).size(), 3u);
    EXPECT_TRUE(mor::Str(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(mor::Str(static_cast<const wchar_t*>(nullptr)).isEmpty());
}

TEST(MorStr, GznConversionsKeepUnits)
{
    const wchar_t units[] = {0x41, 0xFE, 0xFF, 0x263A, 0};
    const mor::Str s(units);
    const gzn::String g = mor::toGznString(s);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g.toStdWString(), std::wstring(units));
    EXPECT_EQ(mor::fromGznString(g), s);
    EXPECT_EQ(g.toAscii().ptr(), std::string("A\xFE??"));
}

TEST(MorStr, ComparisonAndOrdering)
{
    EXPECT_EQ(mor::Str("abc"), mor::Str(L"abc"));
    EXPECT_NE(mor::Str("abc"), mor::Str("abd"));
    EXPECT_TRUE(mor::Str("ab") < mor::Str("abc"));
    EXPECT_FALSE(mor::Str("abc") < mor::Str("ab"));
    // Unsigned unit order: 0xFFE9 after 'z'.
    EXPECT_TRUE(mor::Str("z") < mor::Str("\xE9"));
    // The empty key orders first because it is a prefix of every other key.
    std::map<mor::Str, int> m{{mor::Str("b"), 2}, {mor::Str("a"), 1}, {mor::Str(""), 0}};
    EXPECT_EQ(m.begin()->second, 0);
    EXPECT_TRUE(mor::Str("abc").startsWith(mor::Str("ab")));
    EXPECT_TRUE(mor::Str("abc").startsWith(mor::Str()));
    EXPECT_FALSE(mor::Str("ab").startsWith(mor::Str("abc")));
}

TEST(MorStr, SplitReplaceTrimLower)
{
    // Runs of commas at the start, middle and end yield no empty parts, leaving a and b.
    const std::vector<mor::Str> parts = mor::Str(",,a,,b,").split(mor::Str(","));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], mor::Str("a"));
    EXPECT_EQ(parts[1], mor::Str("b"));
    EXPECT_TRUE(mor::Str().split(mor::Str(",")).empty());
    // Each character of the delimiter text is a delimiter on its own: space and comma give three
    // parts.
    EXPECT_EQ(mor::Str("a b,c").split(mor::Str(" ,")).size(), 3u);

    mor::Str r("aaa");
    // Resuming behind each inserted aa keeps the new a's from being replaced again, so three a's
    // become six.
    r.replace(mor::Str("a"), mor::Str("aa"));
    EXPECT_EQ(r, mor::Str("aaaaaa"));
    r.replace(mor::Str(), mor::Str("x"));
    EXPECT_EQ(r, mor::Str("aaaaaa"));
    mor::Str self("xy");
    // Replacing the string with itself works even though before and after alias the target.
    self.replace(self, self);
    EXPECT_EQ(self, mor::Str("xy"));

    EXPECT_EQ(mor::Str(" \t x y\r\n").trimmed(), mor::Str("x y"));
    EXPECT_TRUE(mor::Str(" \t\v\f").trimmed().isEmpty());
    // 0xC9 widens to 0xFFC9, which toLower leaves unchanged.
    EXPECT_EQ(mor::Str("AbC-\xC9").toLower(), mor::Str("abc-\xC9"));
}

TEST(MorStr, ToDouble)
{
    bool ok = false;
    // Leading blanks are skipped and the xyz after 2.5e3 is ignored, so the value is 2500 with ok
    // true.
    EXPECT_DOUBLE_EQ(mor::Str("  2.5e3xyz").toDouble(&ok), 2500.0);
    EXPECT_TRUE(ok);
    // No number at the start gives 0.0 and ok false; the empty text below behaves the same.
    EXPECT_DOUBLE_EQ(mor::Str("abc").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(mor::Str("-0.125").toDouble(), -0.125);
    EXPECT_DOUBLE_EQ(mor::Str("").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(MorStr, ArgAndConcatenation)
{
    // Each arg fills the lowest remaining placeholder, %1 first and then %2.
    EXPECT_EQ(mor::Str("Value %1 of %2").arg(5).arg(7), mor::Str("Value 5 of 7"));
    // Width 3 with fill '0' pads 7 on the left to 007; width -3 pads on the right to 7..
    EXPECT_EQ(mor::Str("[%1]").arg(7, 3, '0'), mor::Str("[007]"));
    EXPECT_EQ(mor::Str("[%1]").arg(7, -3, '.'), mor::Str("[7..]"));
    EXPECT_EQ(mor::Str("%1 s").arg(0.5), mor::Str("0.5 s"));
    EXPECT_EQ(mor::Str("%1").arg(2.0, 0, 'f', 2), mor::Str("2.00"));
    EXPECT_EQ(mor::Str("no placeholder").arg(1), mor::Str("no placeholder"));

    mor::Str s("ab");
    // Self-concatenation and self-assignment keep the text intact.
    s = s + s;
    EXPECT_EQ(s, mor::Str("abab"));
    s = s;
    EXPECT_EQ(s, mor::Str("abab"));
    EXPECT_EQ("x" + mor::Str("y"), mor::Str("xy"));
    mor::Str copy(s);
    // Assigning to a copy leaves the source unchanged.
    copy = mor::Str("z");
    EXPECT_EQ(s, mor::Str("abab"));
}

} // namespace

} // namespace str_test
