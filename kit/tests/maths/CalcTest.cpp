/*
 * Tests the expression calculator through its C interface. Each test builds a token list with Set,
 * which clears the calculator and feeds the tokens one by one, then runs vsy_CalcTerm and reads
 * the outcome with vsy_CalcGetEvalType and vsy_CalcGetResult. The fixture opens one calculator per
 * test and selects mode 1, in which tokens come in written order with parentheses; PostfixMode
 * switches to mode 2. Failures are checked two ways: through the reports recorded by the KitTest
 * support, and through the calculator's state and error fields. Token codes 10, 11 and 12 carry an
 * integer, a real and a text, and the named constants hold the operator and function codes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "kit/maths/vsy_Calc.h"
#include "kit/tests/KitTestSupport.h"

namespace calc_test {

namespace {

// Each test gets a fresh calculator from vsy_CalcBegin, set to mode 1 before any token is added.
// TearDown releases it before KitTest::TearDown runs.
class KitCalcTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        calc = vsy_CalcBegin();
        vsy_CalcDef(calc, 1);
    }
    void TearDown() override
    {
        vsy_CalcEnd(calc);
        KitTest::TearDown();
    }
    vsy_Calc* calc = nullptr;
};

// One token as handed to vsy_CalcSetToken. The code picks the kind, and only the matching field
// carries the value: i for 10, d for 11, text for 12. Operators leave all three at zero.
struct Tok
{
    int code;
    int i;
    double d;
    std::string text;
};

Tok I(int v)
{
    return {10, v, 0.0, ""};
}
Tok R(double v)
{
    return {11, 0, v, ""};
}
Tok T(const char* s)
{
    return {12, 0, 0.0, s};
}
// Operators, parentheses and functions carry only their code. BadArgumentsAreReported shows that
// codes 0, 28 and -1 are rejected.
const Tok LP{1, 0, 0.0, ""}, RP{2, 0, 0.0, ""}, Pos{3, 0, 0.0, ""}, Neg{4, 0, 0.0, ""},
    Add{5, 0, 0.0, ""}, Sub{6, 0, 0.0, ""}, Div{7, 0, 0.0, ""}, Mul{8, 0, 0.0, ""},
    Pow{9, 0, 0.0, ""}, Abs{13, 0, 0.0, ""}, Atan{16, 0, 0.0, ""}, Cos{17, 0, 0.0, ""},
    Log10{19, 0, 0.0, ""}, PowFun{20, 0, 0.0, ""}, Sqrt{22, 0, 0.0, ""}, Int{24, 0, 0.0, ""},
    Float{25, 0, 0.0, ""}, Str{26, 0, 0.0, ""}, Sep{27, 0, 0.0, ""};

// Clearing first keeps tokens from the previous case out of this one. A text pointer is passed
// only for code 12, so every other token goes in with a null text.
void Set(vsy_Calc* calc, const std::vector<Tok>& tokens)
{
    vsy_CalcClear(calc);
    for (const Tok& t : tokens)
        vsy_CalcSetToken(calc, t.code, t.i, t.d, t.code == 12 ? t.text.c_str() : nullptr);
}

// The expected outcome: a type and its value, or 0 for an illegal operation.
struct Case
{
    const char* what;
    std::vector<Tok> tokens;
    // Uses the result codes 10, 11 and 12, or 0 for an illegal operation. Only the value field of
    // that kind is compared.
    int type;
    int i;
    double d;
    const char* text;
};

// Each builder fills only the expected-value field of its kind, so the loop below has exactly one
// field to compare.
Case Integer(const char* what, std::vector<Tok> tokens, int v)
{
    return {what, std::move(tokens), 10, v, 0.0, ""};
}
Case Real(const char* what, std::vector<Tok> tokens, double v)
{
    return {what, std::move(tokens), 11, 0, v, ""};
}
Case Text(const char* what, std::vector<Tok> tokens, const char* v)
{
    return {what, std::move(tokens), 12, 0, 0.0, v};
}
Case Illegal(const char* what, std::vector<Tok> tokens)
{
    return {what, std::move(tokens), 0, 0, 0.0, ""};
}

// Every case goes through the same sequence: build, evaluate, then check the outcome. An illegal
// case must file the compute report and leave a nonzero state. Any other case must file no report,
// leave state 0, and give the expected type and value.
TEST_F(KitCalcTest, ExpressionTable)
{
    // Worked rules pinned by the table. 2**3**2 is (2**3)**2 = 64, not 2**9 = 512. -2**2 is
    // (-2)**2 = 4. (-2)**31 = INT_MIN fits, while 2**31 is illegal. 7.0/0 gives infinity, but
    // integer 7/0 is illegal. A real joined to a text is written as 2.500000e+00.
    const std::vector<Case> cases = {
        Integer("2+3*4", {I(2), Add, I(3), Mul, I(4)}, 14),
        Integer("(2+3)*4", {LP, I(2), Add, I(3), RP, Mul, I(4)}, 20),
        Integer("10-4-3 (left to right)", {I(10), Sub, I(4), Sub, I(3)}, 3),
        Integer("100/10/5", {I(100), Div, I(10), Div, I(5)}, 2),
        Integer("7/2 truncates", {I(7), Div, I(2)}, 3),
        Integer("-7/2 truncates towards zero", {Neg, I(7), Div, I(2)}, -3),
        Real("7/2.0 promotes", {I(7), Div, R(2.0)}, 3.5),
        Real("1+2.5", {I(1), Add, R(2.5)}, 3.5),
        Integer("2**3", {I(2), Pow, I(3)}, 8),
        Real("2.0**0.5", {R(2.0), Pow, R(0.5)}, std::sqrt(2.0)),
        Integer("2**-1 truncates", {I(2), Pow, Neg, I(1)}, 0),
        Integer("2**30", {I(2), Pow, I(30)}, 1 << 30),
        Integer("(-2)**31 fits", {LP, Neg, I(2), RP, Pow, I(31)}, INT_MIN),
        Integer("2**3**2 (left to right)", {I(2), Pow, I(3), Pow, I(2)}, 64),
        Integer("-2**2 (the sign binds tighter)", {Neg, I(2), Pow, I(2)}, 4),
        Integer("2*-3", {I(2), Mul, Neg, I(3)}, -6),
        Integer("- -3", {Neg, Neg, I(3)}, 3),
        Integer("+-3", {Pos, Neg, I(3)}, -3),
        Text("ab+cd", {T("ab"), Add, T("cd")}, "abcd"),
        Text("ab+5", {T("ab"), Add, I(5)}, "ab5"),
        Text("5+ab", {I(5), Add, T("ab")}, "5ab"),
        Text("x+2.5", {T("x"), Add, R(2.5)}, "x2.500000e+00"),
        Text("+ab", {Pos, T("ab")}, "ab"),
        Text("empty text+1", {T(""), Add, I(1)}, "1"),
        Real("sqrt(16)", {Sqrt, LP, I(16), RP}, 4.0),
        Integer("int(-2.7)", {Int, LP, R(-2.7), RP}, -2),
        Integer("int(7)", {Int, LP, I(7), RP}, 7),
        Real("float(3)", {Float, LP, I(3), RP}, 3.0),
        Text("str(2.5)", {Str, LP, R(2.5), RP}, "2.500000e+00"),
        Text("str(7)", {Str, LP, I(7), RP}, "7"),
        Text("str(ab)", {Str, LP, T("ab"), RP}, "ab"),
        Integer("abs(-3)", {Abs, LP, Neg, I(3), RP}, 3),
        Real("abs(-2.5)", {Abs, LP, R(-2.5), RP}, 2.5),
        Real("cos(0)", {Cos, LP, I(0), RP}, 1.0),
        Real("log10(1000)", {Log10, LP, I(1000), RP}, 3.0),
        Real("atan(1)*4", {Atan, LP, I(1), RP, Mul, I(4)}, std::atan(1.0) * 4),
        Real("pow(2 3)", {PowFun, LP, I(2), I(3), RP}, 8.0),
        Real("pow(2 27 3): code 27 is passed over", {PowFun, LP, I(2), Sep, I(3), RP}, 8.0),
        Real("pow((1+1) 3)", {PowFun, LP, LP, I(1), Add, I(1), RP, I(3), RP}, 8.0),
        // A function binds to its own argument wherever it stands.
        Real("2*sqrt(4)", {I(2), Mul, Sqrt, LP, I(4), RP}, 4.0),
        Real("sqrt(4)*2", {Sqrt, LP, I(4), RP, Mul, I(2)}, 4.0),
        Real("2*sqrt(4)+1", {I(2), Mul, Sqrt, LP, I(4), RP, Add, I(1)}, 5.0),
        Real("-sqrt(4)", {Neg, Sqrt, LP, I(4), RP}, -2.0),
        Real("sqrt(sqrt(16))", {Sqrt, LP, Sqrt, LP, I(16), RP, RP}, 2.0),
        Real("sqrt 4*2 (without parentheses)", {Sqrt, I(4), Mul, I(2)}, 4.0),
        Real("sqrt(2+2)**2", {Sqrt, LP, I(2), Add, I(2), RP, Pow, I(2)}, 4.0),
        Real("7.0/0 is IEEE", {R(7.0), Div, I(0)}, HUGE_VAL),
        Illegal("ab-1", {T("ab"), Sub, I(1)}),
        Illegal("-ab", {Neg, T("ab")}),
        Illegal("ab*2", {T("ab"), Mul, I(2)}),
        Illegal("sqrt(ab)", {Sqrt, LP, T("ab"), RP}),
        Illegal("int of a text", {Int, LP, T("5"), RP}),
        Illegal("float of a text", {Float, LP, T("5"), RP}),
        Illegal("abs(ab)", {Abs, LP, T("ab"), RP}),
        Illegal("lone *", {Mul}),
        Illegal("* 2", {Mul, I(2)}),
        Illegal("2 +", {I(2), Add}),
        Illegal("(2+3", {LP, I(2), Add, I(3)}),
        Illegal("2+3)", {I(2), Add, I(3), RP}),
        Illegal("7/0", {I(7), Div, I(0)}),
        Illegal("INT_MIN/-1", {I(INT_MIN), Div, Neg, I(1)}),
        Illegal("2**31", {I(2), Pow, I(31)}),
        Illegal("0**-1", {I(0), Pow, Neg, I(1)}),
        Illegal("INT_MAX+1", {I(INT_MAX), Add, I(1)}),
        Illegal("INT_MIN-1", {I(INT_MIN), Sub, I(1)}),
        Illegal("65536*65536", {I(65536), Mul, I(65536)}),
        Illegal("-INT_MIN", {Neg, I(INT_MIN)}),
        Illegal("abs(INT_MIN)", {Abs, LP, I(INT_MIN), RP}),
        Illegal("int(1e10)", {Int, LP, R(1e10), RP}),
        Illegal("int(nan)", {Int, LP, R(std::nan("")), RP}),
    };
    for (const Case& c : cases) {
        // All cases share one test, so the trace labels any failure with the case's description.
        SCOPED_TRACE(c.what);
        Set(calc, c.tokens);
        vsy_CalcTerm(calc);
        if (c.type == 0) {
            expectReport("vsy_CalcTerm", SYS_ERROR_COMPUTE, "Illegal operation");
            EXPECT_EQ(vsy_ObjectError(calc), SYS_ERROR_COMPUTE);
            // Only nonzero is required here; FailureStatesSayWhy checks which value each failure
            // leaves.
            EXPECT_NE(calc->state, 0);
            continue;
        }
        expectNoReport();
        EXPECT_EQ(calc->state, 0);
        int type = 0;
        vsy_CalcGetEvalType(calc, &type);
        // ASSERT ends the whole test on a type mismatch. Reading the value under the wrong type
        // would only add misleading failures.
        ASSERT_EQ(type, c.type);
        int i = 0;
        double d = 0.0;
        char text[64] = "";
        // The result is read in the type the evaluation produced, so no conversion happens;
        // ResultsConvertToTheTypeAsked covers conversions.
        vsy_CalcGetResult(calc, type, &i, &d, text, sizeof(text));
        expectNoReport();
        if (type == 10)
            EXPECT_EQ(i, c.i);
        else if (type == 11)
            EXPECT_DOUBLE_EQ(d, c.d);
        else
            EXPECT_STREQ(text, c.text);
    }
}

// Each failure leaves its own state. An unclosed parenthesis gives 1, an operator without its
// right operand gives 2, and dividing a text gives 3. Each failure also files one report, hence
// three.
TEST_F(KitCalcTest, FailureStatesSayWhy)
{
    Set(calc, {LP, I(2)});
    vsy_CalcTerm(calc);
    EXPECT_EQ(calc->state, 1);
    Set(calc, {I(2), Mul});
    vsy_CalcTerm(calc);
    EXPECT_EQ(calc->state, 2);
    Set(calc, {T("a"), Div, I(2)});
    vsy_CalcTerm(calc);
    EXPECT_EQ(calc->state, 3);
    EXPECT_EQ(reports().size(), 3u);
    clearReports();
    // The state stays until Clear.
    vsy_CalcClear(calc);
    // Clear resets both the state and the token count, ready for a new expression.
    EXPECT_EQ(calc->state, 0);
    EXPECT_EQ(calc->numtokens, 0);
}

// Reading under another type converts the result. Real 2.5 truncates to integer 2, and that read
// leaves d at 0.0. Asking a real for text also writes the real to d. Asking an integer for text
// leaves d alone, so -1.0 stays.
TEST_F(KitCalcTest, ResultsConvertToTheTypeAsked)
{
    int i = 0;
    double d = 0.0;
    char text[32] = "";
    Set(calc, {R(2.5)});
    vsy_CalcTerm(calc);
    vsy_CalcGetResult(calc, 10, &i, &d, text, sizeof(text));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(d, 0.0);
    // The return value is the text length: 2.500000e+00 has 12 characters.
    EXPECT_EQ(vsy_CalcGetResult(calc, 12, &i, &d, text, sizeof(text)), 12);
    EXPECT_STREQ(text, "2.500000e+00");
    EXPECT_EQ(d, 2.5); // also given as real

    Set(calc, {I(14)});
    vsy_CalcTerm(calc);
    d = 0.0;
    vsy_CalcGetResult(calc, 11, &i, &d, text, sizeof(text));
    EXPECT_EQ(d, 14.0);
    d = -1.0;
    vsy_CalcGetResult(calc, 12, &i, &d, text, sizeof(text));
    EXPECT_STREQ(text, "14");
    EXPECT_EQ(d, -1.0);

    // Converting a text reads its leading number after any spaces. "  -17abc" gives -17. "1.5e3"
    // gives integer 1 but real 1500. "99999999999" sets only the real. A text with no number
    // leaves both outputs at -99.
    struct TextCase
    {
        const char* text;
        int i;   // -99: unread
        double d; // -99: unread
    };
    const TextCase texts[] = {
        {"42", 42, 42.0},          {"  -17abc", -17, -17.0}, {"+5", 5, 5.0},
        {"1.5e3", 1, 1500.0},      {"abc", -99, -99.0},      {"", -99, -99.0},
        {"99999999999", -99, 99999999999.0}, {"+-3", -99, -99.0},      {"1e999", 1, HUGE_VAL},
    };
    // Both reads share i and d, each seeded with -99 first, so a conversion that writes nothing
    // still shows -99.
    for (const TextCase& t : texts) {
        SCOPED_TRACE(t.text);
        Set(calc, {T(t.text)});
        vsy_CalcTerm(calc);
        i = -99;
        d = -99.0;
        vsy_CalcGetResult(calc, 10, &i, &d, text, sizeof(text));
        vsy_CalcGetResult(calc, 11, &i, &d, text, sizeof(text));
        EXPECT_EQ(i, t.i);
        EXPECT_EQ(d, t.d);
    }
    // A real beyond the int range leaves the integer as it was.
    Set(calc, {R(1e12)});
    vsy_CalcTerm(calc);
    i = 5;
    vsy_CalcGetResult(calc, 10, &i, &d, text, sizeof(text));
    EXPECT_EQ(i, 5);
    expectNoReport();

    // A text longer than the buffer is cut, and its whole length returned.
    Set(calc, {T("abcdefghij"), Add, T("klmnop")});
    vsy_CalcTerm(calc);
    char small[5] = "????";
    // 16 is the full length of abcdefghijklmnop. The five-byte buffer holds only four characters
    // before its terminator.
    EXPECT_EQ(vsy_CalcGetResult(calc, 12, &i, &d, small, sizeof(small)), 16);
    EXPECT_STREQ(small, "abcd");

    // 9 is not a result type, so the call is rejected with an enum report naming it.
    vsy_CalcGetResult(calc, 9, &i, &d, text, sizeof(text));
    expectReport("vsy_CalcGetResult", SYS_ERROR_ENUM, "type= 9");
}

// An empty expression evaluates without a report. Asking for its type or result afterwards reports
// an illegal operation and leaves the outputs untouched: type stays -1 and i stays 3.
TEST_F(KitCalcTest, NoResultIsAnIllegalOperation)
{
    int type = -1;
    vsy_CalcClear(calc);
    vsy_CalcTerm(calc); // an empty expression evaluates to nothing
    expectNoReport();
    vsy_CalcGetEvalType(calc, &type);
    expectReport("vsy_CalcGetEvalType", SYS_ERROR_COMPUTE, "Illegal operation");
    EXPECT_EQ(type, -1);
    int i = 3;
    double d = 0;
    char text[8] = "";
    vsy_CalcGetResult(calc, 10, &i, &d, text, sizeof(text));
    expectReport("vsy_CalcGetResult", SYS_ERROR_COMPUTE, "Illegal operation");
    EXPECT_EQ(i, 3);
    // Unbalanced parentheses leave operators, not a value, on the stack.
    Set(calc, {LP, I(2), Add});
    vsy_CalcTerm(calc);
    // Drops whatever vsy_CalcTerm filed for the unbalanced input, so the next check sees only the
    // report from vsy_CalcGetEvalType.
    clearReports();
    vsy_CalcGetEvalType(calc, &type);
    expectReport("vsy_CalcGetEvalType", SYS_ERROR_COMPUTE, "Illegal operation");
}

// Invalid arguments are reported and otherwise ignored. Mode 3 leaves the mode at 1, and the
// rejected codes add no token.
TEST_F(KitCalcTest, BadArgumentsAreReported)
{
    vsy_CalcDef(calc, 3);
    expectReport("vsy_CalcDef", SYS_ERROR_ENUM, "type= 3");
    EXPECT_EQ(calc->mode, 1);
    vsy_CalcClear(calc);
    for (int code : {0, 28, -1}) {
        vsy_CalcSetToken(calc, code, 0, 0.0, nullptr);
        expectReport("vsy_CalcSetToken", SYS_ERROR_ENUM, ("type= " + std::to_string(code)).c_str());
    }
    EXPECT_EQ(calc->numtokens, 0);
    // A null text is an empty one.
    vsy_CalcSetToken(calc, 12, 0, 0.0, nullptr);
    vsy_CalcSetToken(calc, 5, 0, 0.0, nullptr);
    vsy_CalcSetToken(calc, 10, 1, 0.0, nullptr);
    vsy_CalcTerm(calc);
    char text[8] = "";
    // Null integer and real outputs are accepted when only the text is wanted.
    vsy_CalcGetResult(calc, 12, nullptr, nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "1");
    expectNoReport();
}

// Mode 2 reads postfix: 2 3 4 * + is 2+(3*4) = 14. An operator without enough operands is still
// illegal.
TEST_F(KitCalcTest, PostfixMode)
{
    vsy_CalcDef(calc, 2);
    Set(calc, {I(2), I(3), I(4), Mul, Add});
    vsy_CalcTerm(calc);
    int i = 0;
    vsy_CalcGetResult(calc, 10, &i, nullptr, nullptr, 0);
    EXPECT_EQ(i, 14);
    Set(calc, {I(2), Mul});
    vsy_CalcTerm(calc);
    expectReport("vsy_CalcTerm", SYS_ERROR_COMPUTE, "Illegal operation");
}

// Token count, parenthesis depth and text length have no fixed limit. 1000 ones summed inside 300
// parentheses give 1000. Texts of 500 and 300 characters plus "7" make 801 characters.
TEST_F(KitCalcTest, NoLimitOnTokensOrTexts)
{
    std::vector<Tok> tokens = {I(1)};
    for (int k = 0; k < 999; ++k) {
        tokens.push_back(Add);
        tokens.push_back(I(1));
    }
    // Nested parentheses, deeper than any fixed table: ((((1)))) ... + 0.
    for (int k = 0; k < 300; ++k)
        tokens.insert(tokens.begin(), LP);
    tokens.push_back(Add);
    tokens.push_back(I(0));
    for (int k = 0; k < 300; ++k)
        tokens.push_back(RP);
    Set(calc, tokens);
    vsy_CalcTerm(calc);
    int i = 0;
    vsy_CalcGetResult(calc, 10, &i, nullptr, nullptr, 0);
    EXPECT_EQ(i, 1000);

    const std::string a(500, 'a'), b(300, 'b');
    Set(calc, {T(a.c_str()), Add, T(b.c_str()), Add, I(7)});
    vsy_CalcTerm(calc);
    std::string text(1000, '\0');
    // The 1000-byte buffer holds all 801 characters and the terminator, so the whole text is
    // compared.
    EXPECT_EQ(vsy_CalcGetResult(calc, 12, nullptr, nullptr, &text[0], static_cast<int>(text.size())), 801);
    EXPECT_EQ(std::string(text.c_str()), a + b + "7");
    expectNoReport();

    // Later expressions reuse the token records: nothing more is allocated.
    const std::size_t before = allocationCount();
    Set(calc, {I(2), Add, I(3)});
    vsy_CalcTerm(calc);
    EXPECT_EQ(allocationCount(), before);
}

// The lambda returns early when vsy_CalcBegin yields null, so every later call has a calculator to
// work on.
TEST_F(KitCalcTest, AllocationFailuresAreReportedAndLeakNothing)
{
    EXPECT_TRUE(forEachAllocationFailure([] {
        vsy_Calc* c = vsy_CalcBegin();
        if (!c)
            return;
        // Texts grow through promotion and concatenation; 25 tokens outgrow the lists'
        // first arrays.
        Set(c, {T("x"), Add, Str, LP, R(2.5), RP, Add, T("abcdefghijklmnopqrstuvwxyz")});
        // Nine more "+ k" pairs follow the eight tokens from Set, so the list reaches 26 tokens.
        for (int k = 0; k < 9; ++k) {
            vsy_CalcSetToken(c, 5, 0, 0.0, nullptr);
            vsy_CalcSetToken(c, 10, k, 0.0, nullptr);
        }
        vsy_CalcTerm(c);
        vsy_CalcEnd(c);
    }));
    // The failing runs file reports on purpose, so they are cleared before the test ends.
    clearReports();
}

} // namespace

} // namespace calc_test
