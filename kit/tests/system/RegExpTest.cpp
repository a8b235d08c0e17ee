/*
 * Tests the vsy_RegExp object through its two layers. The wildcard layer, vsy_RegExpCompile and
 * vsy_RegExpMatch, translates name patterns and matches whole names. The engine layer,
 * vsy_RegExp_Compile and vsy_RegExp_Exec, takes regular expressions directly and searches inside
 * the text. The fixture creates the object with vsy_RegExpBegin before any compile and releases it
 * with vsy_RegExpEnd afterwards. A pattern that fails to compile shows as the compiled field at 0,
 * with matches returning 0. Reports through the kit's error channel are checked with expectReport
 * or ruled out with expectNoReport.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/system/vsy_RegExp.h"
#include "kit/tests/KitTestSupport.h"

namespace reg_exp_test {

namespace {

// SetUp calls the base SetUp before creating the object, and TearDown releases the object before
// the base TearDown, so the object lives entirely inside the base fixture's setup.
class KitRegExpTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        re = vsy_RegExpBegin();
        // A fatal failure in SetUp skips the test body, so no test runs on a null object.
        ASSERT_NE(re, nullptr);
    }
    void TearDown() override
    {
        vsy_RegExpEnd(re);
        KitTest::TearDown();
    }
    int Match(const char* text)
    {
        // The -1 start shows up in the failure message if vsy_RegExpMatch leaves the flag
        // unwritten.
        int flag = -1;
        vsy_RegExpMatch(re, text, &flag);
        return flag;
    }
    // Owned by the fixture; tests read its compiled, program and group fields directly.
    vsy_RegExp* re = nullptr;
};

// One pattern, one text and the expected flag (1 for a match, 0 for none), shared by the wildcard
// and engine tables.
struct MatchCase
{
    const char* pattern;
    const char* text;
    int match;
};

TEST_F(KitRegExpTest, WildcardPatternsMatchWholeNames)
{
    // The last case pairs this run, which has no 'b', with a pattern of many stars, so the match
    // must end with 0 rather than finding a split.
    const std::string manyA(250, 'a');
    const MatchCase cases[] = {
        {"*", "", 1},
        {"*", "anything at all", 1},
        {"X.N", "X.N", 1},
        {"X.N", "XYN", 0}, // the dot is literal
        {"X.N", "X.N:1", 0},
        {"X?N", "X.N", 1},
        {"X?N", "XYN", 1},
        {"X?N", "XN", 0},
        {"D*.N", "D.N", 1},
        {"D*.N", "DISP.N", 1},
        {"D*.N", "D.N:3", 0},
        {"D.N:*", "D.N:12", 1},
        {"D.N:*", "V.N:1", 0},
        {"SET(AB)*", "SETA", 1},
        {"SET(AB)*", "SETB1", 1},
        {"SET(AB)*", "SETC", 0},
        {"SET(AB)*", "SET", 0},
        {"(^0)*", "1", 1},
        {"(^0)*", "0", 0},
        {"(^0)*", "", 0},
        {"S(1-3)", "S2", 1},
        {"S(1-3)", "S4", 0},
        {"S(12)?", "S1x", 1},
        {"S(12)?", "S3x", 0},
        {"A+", "A", 1},
        {"A+", "AAA", 1},
        {"A+", "", 0},
        {"A+", "AB", 0},
        {"abc", "ABC", 0}, // case-sensitive
        {"A{1}", "A{1}", 1},
        {"A[1]", "A[1]", 1},
        {"A[1]", "A1", 0},
        {"A^B$C", "A^B$C", 1}, // anchors only at the ends
        {"S.SEC.*.EL:*", "S.SEC.TOP.EL:2", 1},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", manyA.c_str(), 0},
    };
    // EXPECT keeps the loop going, so one run lists every failing pattern and text pair.
    for (const MatchCase& c : cases) {
        vsy_RegExpCompile(re, c.pattern);
        EXPECT_EQ(Match(c.text), c.match) << c.pattern << " / " << c.text;
    }
    // No pattern in the table, including those that do not match, may raise a report.
    expectNoReport();
}

TEST_F(KitRegExpTest, BracketOptionMakesSetBrackets)
{
    // Parameter type 1 set to 1 turns brackets into sets, so A[12] matches A1 and A2 but no longer
    // the literal text.
    vsy_RegExpSetParami(re, 1, 1);
    vsy_RegExpCompile(re, "A[12]");
    EXPECT_EQ(Match("A1"), 1);
    EXPECT_EQ(Match("A2"), 1);
    EXPECT_EQ(Match("A[12]"), 0);
    // Type 2 is not accepted; the call must report an enum error that names the type.
    vsy_RegExpSetParami(re, 2, 1);
    expectReport("vsy_RegExpSetParami", SYS_ERROR_ENUM, "type= 2");
}

TEST_F(KitRegExpTest, PatternsThatDoNotCompileMatchNothingAndKeepQuiet)
{
    vsy_RegExpCompile(re, "D.N");
    EXPECT_EQ(Match("D.N"), 1);
    // An empty pattern keeps the program.
    vsy_RegExpCompile(re, "");
    EXPECT_EQ(Match("D.N"), 1);
    // Each of these fails translation. Compiled drops to 0, and the object then matches neither
    // the empty text nor any text, including the bad pattern itself.
    for (const char* bad : {"*(", "S(1", "+A"}) {
        vsy_RegExpCompile(re, bad);
        EXPECT_EQ(re->compiled, 0) << bad;
        EXPECT_EQ(Match(""), 0) << bad;
        EXPECT_EQ(Match("D.N"), 0) << bad;
        EXPECT_EQ(Match("*("), 0) << bad;
    }
    // A translation beyond 1023 characters does not compile.
    vsy_RegExpCompile(re, std::string(600, '*').c_str());
    // The limit is on the translated text, not the pattern: 600 characters of pattern are refused
    // here, while 510 literal characters below still compile.
    EXPECT_EQ(re->compiled, 0);
    EXPECT_EQ(Match("x"), 0);
    // The program holds 1024 bytes: 510 characters fit, 511 do not.
    vsy_RegExpCompile(re, std::string(510, 'x').c_str());
    EXPECT_EQ(re->compiled, 1);
    EXPECT_EQ(Match(std::string(510, 'x').c_str()), 1);
    vsy_RegExpCompile(re, std::string(511, 'x').c_str());
    EXPECT_EQ(re->compiled, 0);
    expectNoReport();
}

TEST_F(KitRegExpTest, RegularExpressionsOfTheEngine)
{
    const MatchCase cases[] = {
        // Searches: a program not anchored at the start matches anywhere in the text.
        {"b", "abc", 1},
        {"bd", "abcbd", 1},
        {"x", "abc", 0},
        {"a.c", "xxabcxx", 1},
        {"[a-c]+d", "zzbcad", 1},
        {"[^a-c]", "abc", 0},
        {"[]x]", "]", 1},
        {"[-x]", "-", 1},
        {"[x-]", "-", 1},
        {"a$", "ba", 1},
        {"a$", "ab", 0},
        {"^a", "ba", 0},
        {"a*", "", 0}, // an empty text gives 0 when the program does not start with "^"
        {"^a*$", "", 1},
        {"\\(ab\\)\\1", "xxababyy", 1},
        {"\\(ab\\)\\1", "xxabayy", 0},
        {"\\<word\\>", "a word here", 1},
        {"\\<word\\>", "swordfish", 0},
        {"\\<ord", "word", 0},
        {"a\\.b", "a.b", 1},
        {"a\\.b", "axb", 0},
        {"a\\", "a\\", 1}, // a final backslash stands for itself
    };
    for (const MatchCase& c : cases) {
        vsy_RegExp_Compile(re, c.pattern);
        // ASSERT stops at the first pattern that does not compile, since running an uncompiled
        // program would only produce misleading mismatches.
        ASSERT_EQ(re->compiled, 1) << c.pattern;
        EXPECT_EQ(vsy_RegExp_Exec(re, c.text), c.match) << c.pattern << " / " << c.text;
    }
    // Group 0 spans the match, group 1 its first group.
    vsy_RegExp_Compile(re, "b\\(c*\\)d");
    const char* text = "abccde";
    ASSERT_EQ(vsy_RegExp_Exec(re, text), 1);
    // Group bounds are pointers into the text, with exclusive ends. In "abccde" the match "bccd"
    // runs from offset 1 to 5, and the run "cc" from 2 to 4.
    EXPECT_EQ(re->groupstart[0], text + 1);
    EXPECT_EQ(re->groupend[0], text + 5);
    EXPECT_EQ(re->groupstart[1], text + 2);
    EXPECT_EQ(re->groupend[1], text + 4);

    // Each is refused at compile time: a leading star, a star after the anchor, empty or
    // unbalanced groups, references to absent or still open groups, an empty word, an open
    // bracket, and ten groups.
    for (const char* bad : {"*a", "^*", "\\(*\\)", "\\(\\)", "\\)", "\\(a", "\\1", "\\(a\\1\\)", "\\<\\>", "[ab",
                            "\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)"}) {
        vsy_RegExp_Compile(re, bad);
        EXPECT_EQ(re->compiled, 0) << bad;
    }
    // A program longer than 1024 bytes does not compile.
    std::string classes;
    for (int i = 0; i < 61; ++i)
        classes += "[ab]";
    // 61 two-member classes make a program beyond 1024 bytes, although the pattern text is only
    // 244 characters.
    vsy_RegExp_Compile(re, classes.c_str());
    EXPECT_EQ(re->compiled, 0);
    expectNoReport();
}

TEST_F(KitRegExpTest, RepetitionOfGroupsReferredToGivesUpInsteadOfHanging)
{
    // References make the failure memo unsound, so such a match runs under a step budget.
    vsy_RegExp_Compile(re, "^\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\1\\2\\3\\4\\5\\6b");
    ASSERT_EQ(re->compiled, 1);
    // Two hundred letters with no final 'b' can never match; the test requires Exec to return 0
    // instead of running on.
    EXPECT_EQ(vsy_RegExp_Exec(re, std::string(200, 'a').c_str()), 0);
    expectNoReport();
}

TEST_F(KitRegExpTest, InconsistentProgramIsReported)
{
    vsy_RegExp_Compile(re, "^a");
    // Overwriting a byte of a compiled program drives the engine into its consistency check. Exec
    // must return 0, report an operation error and leave that error on the object.
    re->program[1] = 42;
    EXPECT_EQ(vsy_RegExp_Exec(re, "a"), 0);
    expectReport("vsy_RegExp_Fail", SYS_ERROR_OPERATION, "re_exec: bad dfa. [opcode 52]");
    EXPECT_EQ(vsy_ObjectError(re), SYS_ERROR_OPERATION);
    vsy_RegExp_Compile(re, "a*");
    // VSY_RE_BOL placed inside the star's program is caught by the closure routine, which makes
    // its own report.
    re->program[1] = VSY_RE_BOL;
    EXPECT_EQ(vsy_RegExp_Exec(re, "a"), 0);
    expectReport("vsy_RegExp_Fail", SYS_ERROR_OPERATION, "closure: bad dfa. [opcode 5]");
}

TEST_F(KitRegExpTest, StandardLibraryModeMatchesTheWholeText)
{
    // Parameter type 3 set to 1 makes the match cover the whole text: "D.*" must start at the
    // beginning, and "D" must be the entire text.
    vsy_RegExpSetParami(re, 3, 1);
    vsy_RegExpCompile(re, "D.*");
    EXPECT_EQ(Match("DX"), 1);
    EXPECT_EQ(Match("D"), 1);
    EXPECT_EQ(Match("XD"), 0);
    vsy_RegExpCompile(re, "D");
    EXPECT_EQ(Match("DX"), 0);
    EXPECT_EQ(Match("D"), 1);
    vsy_RegExpCompile(re, "s\\.(el|n):[0-9]+");
    EXPECT_EQ(Match("s.el:12"), 1);
    EXPECT_EQ(Match("S.EL:12"), 0); // case-sensitive
    // A pattern the grammar refuses matches nothing.
    vsy_RegExpCompile(re, "(unclosed");
    EXPECT_EQ(re->compiled, 0);
    EXPECT_EQ(Match("(unclosed"), 0);
    // 1024 characters are refused in this mode too, with compiled at 0.
    vsy_RegExpCompile(re, std::string(1024, 'a').c_str());
    EXPECT_EQ(re->compiled, 0);
    expectNoReport();
}

TEST_F(KitRegExpTest, CreationFailureIsReported)
{
    // Making the next allocation fail must make creation return null and report a memory error
    // under the name RegExp.
    failAllocation(1);
    EXPECT_EQ(vsy_RegExpBegin(), nullptr);
    expectReport("RegExp", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace reg_exp_test
