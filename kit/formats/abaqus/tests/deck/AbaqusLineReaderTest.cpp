// The deck line reader on single lines: keyword lines and their continuations, data fields
// in every mode, expression tokens, parameter references, line lengths and line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckFixture.h"

namespace abaqus_line_reader_test {

namespace {

class AbaqusLineReaderTest : public AbaqusDeckTest
{
protected:
    // Opens a deck of the text and reads one keyword line.
    int keywordOf(const std::string& text, int index)
    {
        EXPECT_EQ(openText(text, "k" + std::to_string(index) + ".inp"), 0);
        return readKeyword();
    }
    // Opens a deck of "*DATA" and the text, reads the keyword and one data line.
    int dataOf(const std::string& text, int mode, int index)
    {
        // The remark keeps the line past the bytes that must look like text.
        EXPECT_EQ(openText("*DATA\n**" + std::string(90, '-') + "\n" + text, "d" + std::to_string(index) + ".inp"), 0);
        EXPECT_EQ(readKeyword(), VDM_ABAINP_KEYWORD);
        return data(mode);
    }
};

TEST_F(AbaqusLineReaderTest, KeywordLines)
{
    vdm_ABAInpDefParam(m_inp, "SET", 12, 0, 0.0, "ALLN");
    struct Case
    {
        const char* text;
        int status;
        const char* line; // keyword and parameters (status 1)
    };
    const std::vector<Case> cases = {
        {"*Shell Section, elset=Plate , material = Steel\n", 1, "SHELLSECTION ELSET=PLATE:t MATERIAL=STEEL:t"},
        {"*Heading\n", 1, "HEADING"},
        {"  *Nset, nset=A, generate\n", 1, "NSET NSET=A:t GENERATE"},
        {"*NO DE\n", 1, "NODE"},
        {"*Node,\tnset\t=\tall\n", 1, "NODE NSET=ALL:t"},
        // Continuations: after ",", after "=", after a bare "*"; a comment between.
        {"*NODE,\nNSET=ALL\n", 1, "NODE NSET=ALL:t"},
        {"*NODE, NSET=\nALL\n", 1, "NODE NSET=ALL:t"},
        {"*\nNODE, NSET=ALL\n", 1, "NODE NSET=ALL:t"},
        {"*NODE,\n** between\n  NSET=ALL\n", 1, "NODE NSET=ALL:t"},
        {"*Element, type=C3D8, elset=E1,\n  input=Mesh File.inp\n", 1,
         "ELEMENT TYPE=C3D8:t ELSET=E1:t INPUT=MeshFile.inp:t"},
        // Quoted values keep case and blanks; values of "INP..." parameters keep case.
        {"*Elset, elset=\"My Set\"\n", 1, "ELSET ELSET=My Set:t"},
        {"*Include, Input=sub/Mesh.inp\n", 1, "INCLUDE INPUT=sub/Mesh.inp:t"},
        {"*Surface, name=a-b, type=element\n", 1, "SURFACE NAME=A-B:t TYPE=ELEMENT:t"},
        // Numbers and references.
        {"*Step, inc=100, amp=1.5, nlgeom\n", 1, "STEP INC=100:i AMP=1.5:r NLGEOM"},
        {"*Node, nset=<SET>\n", 1, "NODE NSET=ALLN:t"},
        {"*Node, nset=<set>\n", 1, "NODE NSET=ALLN:t"}, // values are upper-cased first
        {"*Node, nset=\"<set>\"\n", 1, "NODE NSET=<set>:t"},
        // Errors.
        {"NODE\n", 3, nullptr},
        {"1, 2, 3\n", 3, nullptr},
        {"*NODE 1\n", 3, nullptr},
        {"*NODE, N1=2\n", 3, nullptr},
        {"*NODE, , NSET=A\n", 3, nullptr},
        {"*NODE, =A\n", 3, nullptr},
        {"*NODE, NSET=A B\n", 1, "NODE NSET=AB:t"},
        // Blank line, end of the deck, comments only.
        {"\n*NODE\n", 6, nullptr},
        {"   \r\n*NODE\n", 6, nullptr},
        {"** only a comment\n", 4, nullptr},
        {"*NODE,\n", 4, nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int status = keywordOf(c.text, static_cast<int>(i));
        EXPECT_EQ(status, c.status) << c.text;
        if (c.line) {
            EXPECT_EQ(keywordLine(), c.line) << c.text;
        } else {
            EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0) << c.text;
        }
    }
    // A reference to a parameter nobody defined is flagged.
    keywordOf("*Node, nset=<NONE>\n", 99);
    EXPECT_EQ(vdm_ABAInpFieldUnresolved(m_inp, 0), 1);
    EXPECT_STREQ(vdm_ABAInpParamText(m_inp, 0), "<NONE>");
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, DataLines)
{
    vdm_ABAInpDefParam(m_inp, "T", 10, 3, 0.0, nullptr);
    vdm_ABAInpDefParam(m_inp, "R", 11, 0, 0.25, nullptr);
    vdm_ABAInpDefParam(m_inp, "S", 12, 0, 0.0, "Steel");
    struct Case
    {
        const char* line;
        int mode;
        int status;
        const char* fields;
    };
    const std::vector<Case> cases = {
        {"1, 2.5, ABC,, <T>", 1, 2, "i1 r2.5 tABC e i3"},
        {"1 2, 3", 1, 3, ""},
        {"SET A, 3", 1, 2, "tSETA i3"},
        {"1 ,", 1, 2, "i1"},
        {"1, 2, 3,", 2, 5, "i1 i2 i3"},
        {"1, 2, 3,", 1, 2, "i1 i2 i3"},
        {"1, 2, 3, ", 0, 2, "i1 i2 i3"},
        {",1", 1, 2, "e i1"},
        {",", 2, 2, ""},
        {",,", 2, 5, ""},
        {"   ", 1, 2, ""},
        {"", 2, 2, ""},
        {"1.0e3, -2, +3, 1.5D0, .5", 1, 2, "r1000 i-2 i3 r1.5 r0.5"},
        {"\"a b\", c d", 1, 2, "ta b tCD"},
        {"<R>, <S>, <s>", 1, 2, "r0.25 tSteel t<s>?"},
        {"< T >, 2", 1, 2, "t< T >? i2"},
        {"<T, 2", 1, 2, "t<T, 2?"},
        {"x<T>", 1, 3, ""},
        {"1, 2\x01", 1, 3, ""},
        {"NAME\xE9", 1, 3, ""},
        {"1,\t2,\t3", 1, 2, "i1 i2 i3"},
        {"abc, 12345678901", 1, 2, "tABC r1.23457e+10"},
        {"1-2", 1, 2, "t1-2"},
        // Raw mode: the line from its first non-blank character, nothing else changed.
        {"  Title, with  Blanks  ", 3, 2, "tTitle, with  Blanks  "},
        {"", 3, 2, "t"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(dataOf(std::string(c.line) + "\n*END\n", c.mode, static_cast<int>(i)), c.status) << c.line;
        EXPECT_EQ(fields(), c.fields) << c.line;
    }
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, FieldAccessorsAndLimits)
{
    // At most 128 fields (a line of 255 characters holds 128 one-digit ones); a trailing
    // comma after the 128th adds none, a 129th is refused.
    std::string full;
    for (int i = 1; i < 128; ++i)
        full += "1,";
    full += "8";
    ASSERT_EQ(full.size(), 255u);
    ASSERT_EQ(dataOf(full + "\n", 1, 0), VDM_ABAINP_DATA);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 128);
    EXPECT_EQ(vdm_ABAInpFieldInt(m_inp, 127), 8);
    ASSERT_EQ(dataOf("1" + std::string(128, ',') + "\n", 1, 1), VDM_ABAINP_DATA);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 128);
    EXPECT_EQ(dataOf("1" + std::string(129, ',') + "\n", 1, 2), VDM_ABAINP_ERROR);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    EXPECT_EQ(dataOf(std::string(128, ',') + "1\n", 1, 6), VDM_ABAINP_ERROR);
    EXPECT_EQ(dataOf(std::string(200, ',') + "1\n", 1, 7), VDM_ABAINP_ERROR);
    // The same for the parameters of a keyword line and the tokens of an expression.
    std::string params = "*K";
    for (int i = 0; i < 128; ++i)
        params += ",\nA";
    EXPECT_EQ(keywordOf(params + "\n", 8), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 128);
    EXPECT_EQ(keywordOf(params + ",B\n", 9), VDM_ABAINP_ERROR);
    std::string expr = "x=-";
    for (int i = 0; i < 62; ++i)
        expr += "1+";
    EXPECT_EQ(dataOf(expr + "1\n", VDM_ABAINP_EXPR, 10), VDM_ABAINP_DATA);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 128);
    EXPECT_EQ(dataOf(expr + "1+1\n", VDM_ABAINP_EXPR, 11), VDM_ABAINP_ERROR);

    // Indices outside the line give empty values.
    ASSERT_EQ(dataOf("1, 2.5, X\n", 1, 3), VDM_ABAINP_DATA);
    double point[3] = {7, 7, 7};
    vdm_ABAInpFieldPoint(m_inp, 1, point);
    EXPECT_EQ(point[0], 2.5);
    EXPECT_EQ(point[1], 0.0);
    EXPECT_EQ(point[2], 0.0);
    EXPECT_EQ(vdm_ABAInpFieldType(m_inp, 3), 0);
    EXPECT_EQ(vdm_ABAInpFieldInt(m_inp, -1), 0);
    EXPECT_STREQ(vdm_ABAInpFieldText(m_inp, 5), "");
    EXPECT_EQ(vdm_ABAInpFieldReal(m_inp, 0), 1.0);

    // A text parameter longer than a field does not fit into it: the line is refused.
    vdm_ABAInpDefParam(m_inp, "LONG", 12, 0, 0.0, std::string(259, 'x').c_str());
    EXPECT_EQ(vsy_ObjectError(m_inp), 0);
    EXPECT_EQ(dataOf("1, <LONG>\n", 1, 4), VDM_ABAINP_ERROR);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    vdm_ABAInpDefParam(m_inp, "FITS", 12, 0, 0.0, std::string(255, 'y').c_str());
    ASSERT_EQ(dataOf("<FITS>\n", 1, 5), VDM_ABAINP_DATA);
    EXPECT_EQ(std::string(vdm_ABAInpFieldText(m_inp, 0)), std::string(255, 'y'));
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, ExpressionLines)
{
    vdm_ABAInpDefParam(m_inp, "t", 10, 4, 0.0, nullptr);
    vdm_ABAInpDefParam(m_inp, "x", 10, 1, 0.0, nullptr);
    vdm_ABAInpDefParam(m_inp, "d", 11, 0, 0.5, nullptr);
    vdm_ABAInpDefParam(m_inp, "m", 12, 0, 0.0, "steel");
    struct Case
    {
        const char* lines;
        int status;
        const char* tokens;
    };
    const std::vector<Case> cases = {
        {"w = 2*t + 1.5e-3 # width", 2, "n:w = i2 *(8) i4 +(5) r0.0015"},
        {"x = x + 1", 2, "n:x = i1 +(5) i1"},
        {"y = -d", 2, "n:y = u- r0.5"},
        {"a = (b - 2) / 3", 2, "n:a = ((1) n:b -(6) i2 )(2) /(7) i3"},
        {"p = 2**3", 2, "n:p = i2 **(9) i3"},
        {"p = 2* *3", 2, "n:p = i2 *(8) *(8) i3"},
        {"n = 1 000", 2, "n:n = i1000"},
        {"e = 1e5 + 2.E-1 + 3e+2", 2, "n:e = r100000 +(5) r0.2 +(5) r300"},
        {"E = Ex", 2, "n:E = n:Ex"},
        {"s = 'x' + \"m\" + m", 2, "n:s = s:x +(5) s:m +(5) n:steel"},
        {"q = my_name.1,2", 2, "n:q = n:my_name.1,2"},
        {"f = sin(d)", 2, "n:f = n:sin ((1) r0.5 )(2)"},
        {"w = 1 + \\\n  2", 2, "n:w = i1 +(5) i2"},
        {"", 2, ""},
        {"# only a remark", 2, ""},
        // Numbers that do not end well.
        {"v = 1e", 3, ""},
        {"v = 1e+", 3, ""},
        {"v = 1.2.3", 3, ""},
        {"v = 1e5e2", 3, ""},
        {"v = 1e5.2", 3, ""},
        {"v = 2'a'", 3, ""},
        {"v = ab'c'", 3, ""},
        {"v = 99999999999", 3, ""},
        {"v = .", 3, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(dataOf(std::string(c.lines) + "\n*END\n", VDM_ABAINP_EXPR, static_cast<int>(i)), c.status)
            << c.lines;
        EXPECT_EQ(tokens(), c.tokens) << c.lines;
    }
    // Comments are skipped and a keyword line ends the block.
    ASSERT_EQ(dataOf("** remark\nk = 1\n*Node\n", VDM_ABAINP_EXPR, 100), VDM_ABAINP_DATA);
    EXPECT_EQ(tokens(), "n:k = i1");
    EXPECT_EQ(data(VDM_ABAINP_EXPR), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(readKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "NODE");
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, KeywordLineEndsTheData)
{
    ASSERT_EQ(openText("*Node, nset=N\n1, 0., 0.\n** remark\n\n2, 1., 0.\n*Element, type=T3D2\n1, 1, 2\n"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(lineNumber(), 1);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i1 r0 r0");
    EXPECT_EQ(data(), VDM_ABAINP_DATA); // the blank line
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i2 r1 r0");
    EXPECT_EQ(lineNumber(), 5);
    // The keyword line is given back, and again as often as asked, to the keyword read.
    EXPECT_EQ(data(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    EXPECT_EQ(lineNumber(), 5);
    EXPECT_EQ(data(VDM_ABAINP_RAW), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(keywordLine(), "ELEMENT TYPE=T3D2:t");
    EXPECT_EQ(lineNumber(), 6);
    EXPECT_STREQ(vdm_ABAInpLineText(m_inp), "*Element, type=T3D2");
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(data(), VDM_ABAINP_END);
    EXPECT_EQ(nextKeyword(), VDM_ABAINP_END);
    // A data line where a keyword line is expected.
    ASSERT_EQ(openText("*A\n1\n", "b.inp"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(nextKeyword(), VDM_ABAINP_ERROR);
    EXPECT_STREQ(vdm_ABAInpLineText(m_inp), "1");
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, LineLengths)
{
    const std::string l255 = "1," + std::string(251, ' ') + "7,";  // 255 characters
    const std::string l256 = "1," + std::string(252, ' ') + "7,";  // 256
    const std::string l300 = "1," + std::string(281, ' ') + "1234567890123456,"; // 300
    ASSERT_EQ(l255.size(), 255u);
    ASSERT_EQ(l256.size(), 256u);
    ASSERT_EQ(l300.size(), 300u);
    const std::string comment = "**" + std::string(998, 'c') + "\n"; // 1000 characters
    ASSERT_EQ(openText("*Node\n" + l255 + "\n" + l256 + "\n" + comment + l300 + "\n2, 3\n*" +
                       std::string(300, 'K') + "\n*" + std::string(254, 'K') + "\n" + comment + "*END\n"),
              0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i1 i7");
    // Longer lines are refused whole: neither a number cut in two nor the tail as a line.
    EXPECT_EQ(data(), VDM_ABAINP_ERROR);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    EXPECT_EQ(data(VDM_ABAINP_RAW), VDM_ABAINP_ERROR); // the long comment went whole before it
    EXPECT_EQ(lineNumber(), 5);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i2 i3");
    EXPECT_EQ(data(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(nextKeyword(), VDM_ABAINP_ERROR); // the keyword line of 301 characters
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(std::string(vdm_ABAInpKeyword(m_inp)), std::string(254, 'K'));
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "END");
    EXPECT_EQ(lineNumber(), 10);
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, LineEnds)
{
    // CRLF line ends, a lone CR inside a line, and a last line without a line end.
    ASSERT_EQ(openText("*Node, nset=A\r\n1, 2.\r\n3\r4\r\n*Elset, elset=B\r\n5, 6"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(keywordLine(), "NODE NSET=A:t");
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i1 r2");
    EXPECT_STREQ(vdm_ABAInpLineText(m_inp), "1, 2.");
    EXPECT_EQ(data(), VDM_ABAINP_ERROR);
    EXPECT_EQ(data(), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(keywordLine(), "ELSET ELSET=B:t");
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i5 i6");
    EXPECT_EQ(lineNumber(), 5);
    EXPECT_EQ(data(), VDM_ABAINP_END);
    // A zero byte would cut a line short: such a line is refused, in a comment it is passed.
    ASSERT_EQ(openText("*Node\n**" + std::string(90, '-') + "\n" + std::string("1, 2\0, 3\n** a\0 remark\n4\n", 23),
                       "zero.inp"),
              0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(data(VDM_ABAINP_RAW), VDM_ABAINP_ERROR);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i4");
    // A last line of blanks without a line end reads as a blank line.
    ASSERT_EQ(openText("*Node\n   ", "blank.inp"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), 0);
    EXPECT_EQ(data(), VDM_ABAINP_END);
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, Parameters)
{
    // Definitions and redefinitions; records never move while the table grows.
    vdm_ABAInpDefParam(m_inp, "p0", 10, 5, 0.0, nullptr);
    void* first = nullptr;
    vsy_DictionaryLookup(m_inp->names, "p0", &first);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 1000; ++i)
        vdm_ABAInpDefParam(m_inp, ("p" + std::to_string(i)).c_str(), 11, 0, i + 0.5, nullptr);
    EXPECT_EQ(vsy_ObjectError(m_inp), 0);
    EXPECT_EQ(m_inp->nparams, 1000);
    void* again = nullptr;
    vsy_DictionaryLookup(m_inp->names, "p0", &again);
    EXPECT_EQ(again, first);
    vdm_ABAInpDefParam(m_inp, "p0", 12, 0, 0.0, "now text");
    vdm_ABAInpDefParam(m_inp, "P0", 10, -4, 0.0, nullptr); // names keep their case
    EXPECT_EQ(m_inp->nparams, 1001);
    ASSERT_EQ(dataOf("<p0>, <p999>, <p100>, <P0>, <p1000>\n", 1, 0), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "tnow text r999.5 r100.5 i-4 t<p1000>?");
    EXPECT_EQ(m_inp->slots[0].type, VDM_ABAINP_TEXTFIELD);

    // Definitions the table cannot hold are refused with error 1.
    struct Bad
    {
        const char* name;
        int kind;
        std::string text;
    };
    const std::vector<Bad> bad = {{"", 10, ""},          {nullptr, 10, ""},
                                  {"k", 9, ""},          {"k", 12, std::string(260, 't')},
                                  {"k", 13, ""}};
    for (const Bad& b : bad) {
        vdm_ABAInpDefParam(m_inp, b.name, b.kind, 1, 1.0, b.text.c_str());
        EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_VALUE) << b.kind;
    }
    vdm_ABAInpDefParam(m_inp, std::string(256, 'n').c_str(), 10, 1, 0.0, nullptr);
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_VALUE);
    EXPECT_EQ(m_inp->nparams, 1001);
    expectNoReport();
}

TEST_F(AbaqusLineReaderTest, NoAllocationPerLine)
{
    std::string deck = "*Node, nset=all\n";
    for (int i = 1; i <= 20000; ++i)
        deck += std::to_string(i) + ", " + std::to_string(i) + ".5, 0., -1.e-3\n";
    deck += "*Parameter\nw = 2 * 3\n*Heading\n a title\n";
    ASSERT_EQ(openText(deck), 0);
    const std::size_t before = allocationCount();
    int lines = 0;
    for (int pass = 0; pass < 3; ++pass) {
        int status;
        while ((status = nextKeyword()) == VDM_ABAINP_KEYWORD || status == VDM_ABAINP_BLANK) {
            const int mode = std::string(vdm_ABAInpKeyword(m_inp)) == "PARAMETER" ? VDM_ABAINP_EXPR : 1;
            while (data(mode) == VDM_ABAINP_DATA)
                ++lines;
        }
        EXPECT_EQ(status, VDM_ABAINP_END);
        vdm_ABAInpRewind(m_inp);
    }
    EXPECT_EQ(lines, 3 * 20002);
    EXPECT_EQ(allocationCount(), before);
}

TEST_F(AbaqusLineReaderTest, BeginUnderAllocationFailures)
{
    EXPECT_TRUE(forEachAllocationFailure([] {
        vdm_ABAInp* inp = vdm_ABAInpBegin();
        if (inp)
            vdm_ABAInpEnd(inp);
    }));
    clearReports();
}

} // namespace

} // namespace abaqus_line_reader_test
