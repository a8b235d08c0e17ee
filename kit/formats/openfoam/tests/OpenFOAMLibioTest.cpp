// The OpenFOAM file reader: headers, tokens, includes and references, binary lists, the
// width probe and list skipping, positions, gzip files, and the field-group record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/formats/openfoam/tests/OpenFOAMTestFiles.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/tests/KitTestSupport.h"

namespace open_foam_libio_test {

namespace {

using foamtest::Header;
using foamtest::WriteFile;

// A token as the tests spell it: the code, and the word for code 1 (the message for 12).
using Token = std::pair<int, std::string>;

// Builds the pair that next() returns for a word: the word code together with the word's own text.
Token W(const char* word)
{
    return {VDM_OPENFOAM_TOKEN_WORD, word};
}
// A code with empty text. next() pairs every code other than a word with the reader's message, so
// C(code) matches only tokens whose message is empty. The expected lists rely on that for
// punctuation and for the end code.
Token C(int code)
{
    return {code, ""};
}

// Short names for the token codes, so that each case's expected list fits on one line.
const int kLP = VDM_OPENFOAM_TOKEN_LPAREN;
const int kRP = VDM_OPENFOAM_TOKEN_RPAREN;
const int kLB = VDM_OPENFOAM_TOKEN_LBRACE;
const int kRB = VDM_OPENFOAM_TOKEN_RBRACE;
const int kSC = VDM_OPENFOAM_TOKEN_SEMICOLON;
const int kLA = VDM_OPENFOAM_TOKEN_LANGLE;
const int kRA = VDM_OPENFOAM_TOKEN_RANGLE;
// tokens() stops at kEnd and never stores it. kErr is the code whose message the tests search for
// the reader's error text.
const int kEnd = VDM_OPENFOAM_TOKEN_END;
const int kErr = VDM_OPENFOAM_TOKEN_ERROR;

// Status starts at 99. That value matches none of the statuses the cases expect (0, 1 and -1), so
// a status the reader never writes fails every check.
struct HeaderResult
{
    int status = 99;
    int format = 0;
    // The header cases expect -1 for a header with no version entry, or with one such as
    // "Ennova-1" that is not a plain number.
    float version = 0;
    std::string cls, object, note;
    // offset minus unread is where the next unread byte sits. For example, it equals the index
    // just after the header's "}", and 3 for "  2(4 5)".
    std::int64_t offset = 0, unread = 0;
};

// Gives each test a folder of its own, named "foamio_" plus the test's name, and a fresh reader.
// TearDown ends that reader.
class LibioTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("foamio_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_io = vdm_OpenFOAMLibioBegin();
        // Begin gives null when it fails. The assertion stops the test before any call uses the
        // reader.
        ASSERT_NE(m_io, nullptr);
    }
    void TearDown() override
    {
        vdm_OpenFOAMLibioEnd(m_io);
        KitTest::TearDown();
    }

    // The full path of a file in the test's folder.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // The default case folder "/the/case" is the text that $FOAM_CASE becomes in the token cases.
    // For example, "$FOAM_CASE/constant" is read as "/the/case/constant".
    HeaderResult openHeader(const std::string& file, const char* casedir = "/the/case")
    {
        HeaderResult r;
        // Header words up to 254 characters come back whole. The case with 255 characters is
        // refused with status 1.
        char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
        // Reads the header and leaves the reader at the first data token, so next() and tokens()
        // go on from there.
        vdm_OpenFOAMLibioOpenHeader(m_io, nullptr, file.c_str(), &r.format, &r.version, cls, object, note, &r.offset,
                                    &r.unread, &r.status, casedir);
        r.cls = cls;
        r.object = object;
        r.note = note;
        return r;
    }
    // Writes the text as a file and reads its header.
    HeaderResult open(const std::string& text, const char* name = "file")
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that
        // return void. A failed write still goes on to the read, whose status then shows the
        // failure.
        EXPECT_TRUE(WriteFile(path(name), text));
        return openHeader(path(name));
    }

    // Reads one token. A word's text comes from GetWord. Every other code keeps the message, which
    // for kErr holds texts such as "File= <path>" or "refers to itself".
    Token next()
    {
        int code = 0;
        char message[VDM_OPENFOAMLIBIO_MESSAGE];
        vdm_OpenFOAMLibioGetToken(m_io, &code, message);
        if (code == VDM_OPENFOAM_TOKEN_WORD) {
            char word[VDM_OPENFOAMLIBIO_WORD];
            vdm_OpenFOAMLibioGetWord(m_io, word);
            return {code, word};
        }
        return {code, message};
    }
    // Every token up to the end of the data (at most `most`).
    std::vector<Token> tokens(int most = 200)
    {
        std::vector<Token> out;
        for (int i = 0; i < most; ++i) {
            Token t = next();
            if (t.first == kEnd)
                break;
            out.push_back(t);
        }
        return out;
    }
    // The tokens of a text after a header.
    std::vector<Token> tokensOf(const std::string& data)
    {
        // Every case gets the same dictionary header, so its expected list holds only the tokens
        // that follow the header's "}".
        const HeaderResult h = open(Header("dictionary", "d") + data);
        // EXPECT again, since this function returns a value.
        EXPECT_EQ(h.status, 0);
        return tokens();
    }

    std::string m_dir;
    vdm_OpenFOAMLibio* m_io = nullptr;
};

// Each case writes a whole file and checks the header's status and fields. Format 1 is ascii and 2
// is binary.
TEST_F(LibioTest, HeadersGiveFormatClassObjectNoteAndVersion)
{
    struct Case
    {
        const char* what;
        std::string text;
        int status;
        int format;
        float version;
        std::string cls;
        const char* object;
        const char* note;
    };
    // Format is 1 both for "ascii" and when there is no format entry. Any other format word, such
    // as "text", gives status 1. In the note, the quotes stay but the blank inside them goes ("a
    // b" becomes "ab"). A 254-character class name is read; a 255-character one is refused.
    const std::vector<Case> cases = {
        {"binary", Header("vectorField", "points", "binary"), 0, 2, 2.0f, "vectorField", "points", ""},
        {"ascii", Header("faceList", "faces"), 0, 1, 2.0f, "faceList", "faces", ""},
        {"no format entry", "FoamFile\n{\n version 2.0;\n class labelList;\n object owner;\n}\n", 0, 1, 2.0f,
         "labelList", "owner", ""},
        {"note and Note", "FoamFile { version 1.5; format ascii; class c; object o; Note \"nPoints:8\"; }\n", 0, 1,
         1.5f, "c", "o", "\"nPoints:8\""},
        {"quoted blanks dropped", "FoamFile{note \"a b\";object x;}", 0, 1, -1.0f, "", "x", "\"ab\""},
        {"comments and carriage returns", "/* banner\r\n */FoamFile // the header\r\n{\r\n  format binary; // b\r\n"
                                          "  class volScalarField;\r\n}\r\n",
         0, 2, -1.0f, "volScalarField", "", ""},
        {"other format", "FoamFile { format text; }", 1, 0, 0, "", "", ""},
        {"version not a number", "FoamFile { version abc; }", 1, 0, 0, "", "", ""},
        {"version of Ennova", "FoamFile { version Ennova-1; class c; }", 0, 1, -1.0f, "c", "", ""},
        {"brace after another F word", "FoamFile Fake { class c; }", 1, 0, 0, "", "", ""},
        {"end of file in the header", "FoamFile { class c; object o;", 1, 0, 0, "", "", ""},
        {"empty file", "", 1, 0, 0, "", "", ""},
        {"only a comment", "// nothing\n", 1, 0, 0, "", "", ""},
        {"word of 255 characters", "FoamFile { class " + std::string(255, 'c') + "; }", 1, 0, 0, "", "", ""},
        {"word of 254 characters", "FoamFile { class " + std::string(254, 'c') + "; }", 0, 1, -1.0f,
         std::string(254, 'c'), "", ""},
    };
    // SCOPED_TRACE prints the case's name on any failure inside this pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HeaderResult h = open(c.text);
        EXPECT_EQ(h.status, c.status);
        // After a refused header the other fields carry no promised value, so they are not
        // compared.
        if (c.status != 0)
            continue;
        EXPECT_EQ(h.format, c.format);
        // The version is a float, so it is compared as one.
        EXPECT_FLOAT_EQ(h.version, c.version);
        EXPECT_EQ(h.cls, c.cls);
        EXPECT_EQ(h.object, c.object);
        EXPECT_EQ(h.note, c.note);
    }
}

TEST_F(LibioTest, DataBeginAfterTheHeaderOrAfterTheFirstWordWithoutOne)
{
    // With a header the data begin right after its "}".
    const std::string text = Header("labelList", "owner") + "3\n(1 2 3)\n";
    // The first "}" in the text closes the header written by Header(). The expected index is the
    // one just after that brace.
    HeaderResult h = open(text);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.offset - h.unread, static_cast<std::int64_t>(text.find('}') + 1));
    EXPECT_EQ(tokens(), (std::vector<Token>{W("3"), C(kLP), W("1"), W("2"), W("3"), C(kRP)}));

    // "FoamFile", a line feed and the brace on the next line is a header too.
    h = open("FoamFile\n{\n class c;\n}\nx;");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.cls, "c");

    // A count first: no header, the position after the count.
    h = open("3\n(7 8 9)\n");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.cls, "");
    EXPECT_EQ(h.format, 1);
    EXPECT_EQ(h.offset - h.unread, 1);
    EXPECT_EQ(tokens(), (std::vector<Token>{C(kLP), W("7"), W("8"), W("9"), C(kRP)}));

    // A parenthesis first: the "(" is the first token and nothing after it is lost.
    h = open("(1 2)");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.offset - h.unread, 0);
    EXPECT_EQ(tokens(), (std::vector<Token>{C(kLP), W("1"), W("2"), C(kRP)}));

    // The count and the parenthesis together.
    h = open("  2(4 5)");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.offset - h.unread, 3);
    EXPECT_EQ(tokens(), (std::vector<Token>{C(kLP), W("4"), W("5"), C(kRP)}));
    // Opening again at the header's offset and unread starts a new read at the same byte, so the
    // same four tokens follow. The empty case folder is not used here.
    vdm_OpenFOAMLibioOpenAt(m_io, path("file").c_str(), h.offset, h.unread, "", &h.status);
    EXPECT_EQ(tokens(), (std::vector<Token>{C(kLP), W("4"), W("5"), C(kRP)}));
}

TEST_F(LibioTest, TokensOfDictionaryText)
{
    struct Case
    {
        const char* text;
        std::vector<Token> expected;
    };
    const std::vector<Case> cases = {
        {"a 1;\nb {c 2;}", {W("a"), W("1"), C(kSC), W("b"), C(kLB), W("c"), W("2"), C(kSC), C(kRB)}},
        {"[0 1 -1 0 0 0 0]", {C(VDM_OPENFOAM_TOKEN_LBRACKET), W("0"), W("1"), W("-1"), W("0"), W("0"), W("0"),
                              W("0"), C(VDM_OPENFOAM_TOKEN_RBRACKET)}},
        {"List<scalar> 2(1 2)", {W("List"), C(kLA), W("scalar"), C(kRA), W("2"), C(kLP), W("1"), W("2"), C(kRP)}},
        {"List<label>", {W("List"), C(kLA), W("label>")}},
        {"List<vector>", {W("List"), C(kLA), W("vector"), C(kRA)}},
        {"a<b c>d", {W("a<b"), W("c>d")}},
        {"< x >", {C(kLA), W("x"), C(kRA)}},
        {"x \"quoted text\" y", {W("x"), W("quoted text"), W("y")}},
        {"\"a;b{c}\"", {W("a;b{c}")}},
        {"\"open\nnext", {W("open"), W("next")}},
        {"a // comment ; b\nc", {W("a"), W("c")}},
        {"a /* block\n ; */ c", {W("a"), W("c")}},
        {"ab// touches\ncd", {W("cd")}},
        {"ab/*x*/cd", {W("cd")}},
        {"1/2 /x", {W("1/2"), W("/x")}},
        {"x\r\ny\t z", {W("x"), W("y"), W("z")}},
        {"uniform (0 0 1);", {W("uniform"), C(kLP), W("0"), W("0"), W("1"), C(kRP), C(kSC)}},
        {"dir \"$FOAM_CASE/constant\";", {W("dir"), W("/the/case/constant"), C(kSC)}},
        {"$FOAM_CASEX", {W("/the/caseX")}},
        {"#inputMode merge", {W("#inputMode"), W("merge")}},
    };
    // Each text goes into a file of its own behind a header, so each case starts from a new read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokensOf(c.text), c.expected);
    }
}

TEST_F(LibioTest, ReferencesReplayRecordedValues)
{
    struct Case
    {
        const char* text;
        std::vector<Token> expected;
    };
    // Each reference replays the tokens recorded for its entry, that entry's ";" included. Trace
    // for "c $b": $b replays "$a ;", $a replays "7 ;", and then come b's ";" and c's ";". That
    // gives "7 ; ; ;". In "b { c $a}" nothing follows $a, so only a's ";" appears before "}".
    const std::vector<Case> cases = {
        // The value of the reference, its ";" and the ";" of the referring entry.
        {"inlet 5;\nvalue $inlet;", {W("inlet"), W("5"), C(kSC), W("value"), W("5"), C(kSC), C(kSC)}},
        {"v (1 2 3);\nw $v;", {W("v"), C(kLP), W("1"), W("2"), W("3"), C(kRP), C(kSC), W("w"), C(kLP), W("1"),
                               W("2"), W("3"), C(kRP), C(kSC), C(kSC)}},
        // A reference that ends with a brace: the brace is read after the value.
        {"a 1;\nb { c $a}", {W("a"), W("1"), C(kSC), W("b"), C(kLB), W("c"), W("1"), C(kSC), C(kRB)}},
        // Nested: b refers to a.
        {"a 7;\nb $a;\nc $b;", {W("a"), W("7"), C(kSC), W("b"), W("7"), C(kSC), C(kSC), W("c"), W("7"), C(kSC),
                                C(kSC), C(kSC)}},
        // Unknown names stay words.
        {"x $nothing;", {W("x"), W("$nothing"), C(kSC)}},
        {"x $;", {W("x"), W("$"), C(kSC)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokensOf(c.text), c.expected);
    }
}

TEST_F(LibioTest, ReferencesThatExpandInsideThemselvesAreRefused)
{
    // Two loops: "a" refers straight to itself, and "a" and "b" refer to each other before "c"
    // asks for one of them.
    for (const char* text : {"a $a;\nb 1;", "a $b;\nb $a;\nc $a;"}) {
        SCOPED_TRACE(text);
        const std::vector<Token> t = tokensOf(text);
        bool refused = false;
        // The case passes once any error token has the self-reference text. The test does not
        // check where that token sits among the others.
        for (const Token& token : t)
            if (token.first == kErr && token.second.find("refers to itself") != std::string::npos)
                refused = true;
        EXPECT_TRUE(refused);
        // A bound on the token count. Expansion that goes on looping would fill the 200 tokens
        // that tokens() allows, so it fails here.
        EXPECT_LT(t.size(), 40u);
    }
}

TEST_F(LibioTest, IncludesAreReadInPlaceRelativeToTheFile)
{
    // "inc2" is named without a folder. It is found next to "sub/inc", the file that includes it.
    ASSERT_TRUE(WriteFile(path("sub/inc"), "b 2;\n#include \"inc2\"\n"));
    ASSERT_TRUE(WriteFile(path("sub/inc2"), "c 3;"));
    // Nested includes are found from the directory of the file opened first.
    ASSERT_TRUE(WriteFile(path("sub/inc3"), "#include \"../sub/inc2\"\n"));
    const std::string file = path("sub/dict");
    // Expected trace: a 1 ; from dict, then b 2 ; from inc, then c 3 ; from inc2. Next, "d $b"
    // replays "2 ;" and adds d's ";". Last, "#include inc3" has no quotes and still works, and
    // inc3's "../sub/inc2" brings c 3 ; again.
    ASSERT_TRUE(WriteFile(file, Header("dictionary", "d") + "a 1;\n#include \"inc\"\nd $b;\n#include inc3\n"));
    ASSERT_EQ(openHeader(file).status, 0);
    EXPECT_EQ(tokens(), (std::vector<Token>{W("a"), W("1"), C(kSC), W("b"), W("2"), C(kSC), W("c"), W("3"), C(kSC),
                                            W("d"), W("2"), C(kSC), C(kSC), W("c"), W("3"), C(kSC)}));
}

TEST_F(LibioTest, IncludeFailuresGiveCode12AndReadingGoesOn)
{
    // A missing file.
    std::vector<Token> t = tokensOf("a 1;\n#include \"missing\"\nb 2;");
    // The seven tokens are a 1 ; error b 2 ;. The failed include becomes one error token in its
    // place, and reading goes on with "b".
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[3].first, kErr);
    // The message names the missing file by its path from the including file's folder, which is
    // the test's folder.
    EXPECT_EQ(t[3].second, "File= " + path("missing"));
    EXPECT_EQ(t[4], W("b"));

    // A file that includes itself, directly or through another.
    ASSERT_TRUE(WriteFile(path("self"), "x 1;\n#include \"self\"\ny 2;\n"));
    ASSERT_TRUE(WriteFile(path("loopA"), "#include \"loopB\"\n"));
    ASSERT_TRUE(WriteFile(path("loopB"), "#include \"loopA\"\n"));
    // Whether the file includes itself directly or through a loop of two, the include is cut with
    // exactly one error.
    for (const char* name : {"self", "loopA"}) {
        SCOPED_TRACE(name);
        t = tokensOf(std::string("#include \"") + name + "\"\n");
        int errors = 0;
        for (const Token& token : t)
            if (token.first == kErr) {
                ++errors;
                EXPECT_NE(token.second.find("includes itself"), std::string::npos);
            }
        EXPECT_EQ(errors, 1);
    }

    // An include through "$FOAM_CASE" is taken as it stands.
    ASSERT_TRUE(WriteFile(path("case/constant/values"), "v 9;"));
    const std::string file = path("dict");
    ASSERT_TRUE(WriteFile(file, Header("dictionary", "d") + "#include \"$FOAM_CASE/constant/values\"\n"));
    // Passing the test's "case" folder as the case folder makes $FOAM_CASE point at the values
    // file written above.
    ASSERT_EQ(openHeader(file, path("case").c_str()).status, 0);
    EXPECT_EQ(tokens(), (std::vector<Token>{W("v"), W("9"), C(kSC)}));
}

TEST_F(LibioTest, WordsOfMoreThan255CharactersAreRefused)
{
    // 255 characters is still a word; the next case's 300 characters is not.
    std::vector<Token> t = tokensOf("a " + std::string(255, 'x') + " b");
    EXPECT_EQ(t, (std::vector<Token>{W("a"), W(std::string(255, 'x').c_str()), W("b")}));
    t = tokensOf("a " + std::string(300, 'x') + " b");
    // The long word turns into one error token, and reading goes on with "b".
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].first, kErr);
    EXPECT_EQ(t[2], W("b"));
    // A case directory that makes the word too long.
    const std::string file = path("longcase");
    ASSERT_TRUE(WriteFile(file, "x $FOAM_CASE/y;"));
    // The file has no header, so the header read uses up "x", as it does a count. The
    // 254-character folder plus "/y" makes 256 characters, which gives the error, and then the ";"
    // follows.
    ASSERT_EQ(openHeader(file, std::string(254, 'c').c_str()).status, 0);
    EXPECT_EQ(tokens(), (std::vector<Token>{{kErr, "Word of more than 255 characters"}, C(kSC)}));
}

// One binary label read. As the cases use them, width 0 means 32-bit, 1 means 64-bit and -1 means
// unknown, and order 0 means as stored, 1 means the cases' big-endian bytes and -1 means unknown.
// Status 0 is a full read, 1 a refusal or short read, and 2 a 64-bit label beyond INT_MAX. The
// After fields are what the call leaves in width and order.
struct LabelCase
{
    const char* what;
    std::string bytes;
    int n;
    int rule;
    int width;
    int order;
    int status;
    int widthAfter;
    int orderAfter;
    std::vector<int> values;
};

TEST_F(LibioTest, BinaryLabelsFollowTheWidthAndOrderRules)
{
    using foamtest::Labels32;
    using foamtest::Labels64;
    // With rules 1 and 2 an unknown width is found from the data. Rule 0 refuses it. Big-endian 1
    // and 5 taken as stored read 1<<24 = 16777216 and 5<<24 = 83886080, with the order left 0. A
    // label of 6 switches the order to 1. 3000000000 is above 2147483647, which gives status 2.
    // Asking for 3 labels from 2 gives status 1.
    const std::vector<LabelCase> cases = {
        {"rule 1, 32-bit", Labels32({3, 4, 5, 6}), 4, 1, -1, -1, 0, 0, 0, {3, 4, 5, 6}},
        {"rule 1, 64-bit keeps the labels", Labels64({3, 4, 5}), 3, 1, -1, -1, 0, 1, 0, {3, 4, 5}},
        {"rule 1, 64-bit of zeros only", Labels64({0, 0}), 2, 1, -1, -1, 0, 1, -1, {0, 0}},
        {"rule 2, 32-bit offsets", Labels32({0, 4, 8}), 3, 2, -1, -1, 0, 0, 0, {0, 4, 8}},
        {"rule 2, 64-bit offsets", Labels64({0, 4, 8}), 3, 2, -1, -1, 0, 1, 0, {0, 4, 8}},
        {"rule 0 refuses an unknown width", Labels32({1, 2}), 2, 0, -1, -1, 1, -1, -1, {}},
        {"known width", Labels32({1, 2}), 2, 0, 0, -1, 0, 0, 0, {1, 2}},
        {"big-endian known", Labels32({1, 2}, true), 2, 0, 0, 1, 0, 0, 1, {1, 2}},
        {"big-endian found by a label of 6", Labels32({1, 6}, true), 2, 0, 0, -1, 0, 0, 1, {1, 6}},
        {"big-endian 1 to 5 taken as stored", Labels32({1, 5}, true), 2, 0, 0, -1, 0, 0, 0, {16777216, 83886080}},
        {"zeros leave the order unknown", Labels32({0, 0, 0}), 3, 0, 0, -1, 0, 0, -1, {0, 0, 0}},
        {"64-bit big-endian", Labels64({7, 8}, true), 2, 0, 1, -1, 0, 1, 1, {7, 8}},
        {"64-bit beyond INT_MAX refused", Labels64({1, 3000000000LL}), 2, 0, 1, 0, 2, 1, 0, {}},
        {"short read", Labels32({1, 2}), 3, 0, 0, 0, 1, 0, 0, {}},
        {"single label, rule 1", Labels32({9}) + ")\n\n\n", 1, 1, -1, -1, 0, 0, 0, {9}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("labels");
        // The ")" added after the bytes closes the list. It is checked after each full read.
        ASSERT_TRUE(WriteFile(file, c.bytes + ")"));
        int status = 0;
        vdm_OpenFOAMLibioOpenAt(m_io, file.c_str(), 0, 0, "", &status);
        ASSERT_EQ(status, 0);
        // The -99 filler shows any slot the read leaves unwritten.
        std::vector<int> values(static_cast<std::size_t>(c.n), -99);
        int width = c.width, order = c.order;
        vdm_OpenFOAMLibioDatai(m_io, nullptr, c.n, values.data(), c.rule, &width, &order, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(width, c.widthAfter);
        EXPECT_EQ(order, c.orderAfter);
        // A case with no expected values is one that fails, and its buffer is not compared.
        if (!c.values.empty()) {
            values.resize(c.values.size());
            EXPECT_EQ(values, c.values);
            // The list's ")" follows.
            EXPECT_EQ(next(), C(kRP));
        }
    }
    // No file.
    vdm_OpenFOAMLibioClose(m_io);
    int width = 0, order = 0, status = 0, value = 0;
    vdm_OpenFOAMLibioDatai(m_io, nullptr, 1, &value, 0, &width, &order, &status);
    EXPECT_EQ(status, -1);
}

TEST_F(LibioTest, LongLabelListsAreReadInChunks)
{
    // 150000 labels of 8 bytes each make 1.2 million bytes. The largest value is 149999*7+1 =
    // 1049994, which fits in an int, so no label hits status 2.
    std::vector<std::int64_t> big(150000);
    std::vector<int> expected(big.size());
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::int64_t>(i * 7 + 1);
        expected[i] = static_cast<int>(big[i]);
    }
    const std::string file = path("big");
    ASSERT_TRUE(WriteFile(file, "150000\n(" + foamtest::Labels64(big) + ")\n"));
    int status = 0;
    vdm_OpenFOAMLibioOpenAt(m_io, file.c_str(), 0, 0, "", &status);
    ASSERT_EQ(next(), W("150000"));
    ASSERT_EQ(next(), C(kLP));
    std::vector<int> values(big.size());
    int width = -1, order = -1;
    // Rule 1 with an unknown width finds 64 bits (1) from the data itself.
    vdm_OpenFOAMLibioDatai(m_io, nullptr, static_cast<int>(values.size()), values.data(), 1, &width, &order, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(next(), C(kRP));
}

TEST_F(LibioTest, BinaryRealsDecideTheByteOrder)
{
    const std::vector<double> d = {0.0, 1.5, -2.25, 1e-3};
    const std::vector<float> f = {0.0f, 3.5f, -7.0f};
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "as stored");
        const std::string file = path("reals");
        // The doubles and floats lie end to end. Each read picks up where the last one stopped,
        // and the ")" after them is checked last.
        ASSERT_TRUE(WriteFile(file, foamtest::Doubles(d, swap) + foamtest::Floats(f, swap) + ")"));
        int status = 0;
        vdm_OpenFOAMLibioOpenAt(m_io, file.c_str(), 0, 0, "", &status);
        std::vector<double> dv(d.size());
        int order = -1;
        // With the order unknown, the read finds 1 for swapped bytes and still returns the values
        // as written.
        vdm_OpenFOAMLibioDatad(m_io, nullptr, static_cast<int>(dv.size()), dv.data(), &order, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(order, swap ? 1 : 0);
        EXPECT_EQ(dv, d);
        std::vector<float> fv(f.size());
        // A separate order variable, so the float read finds its order on its own rather than
        // taking the double read's.
        int forder = -1;
        vdm_OpenFOAMLibioDataf(m_io, nullptr, static_cast<int>(fv.size()), fv.data(), &forder, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(forder, swap ? 1 : 0);
        EXPECT_EQ(fv, f);
        EXPECT_EQ(next(), C(kRP));
    }
    // Zeros only: as stored. A short read keeps what it read.
    const std::string file = path("zeros");
    // Three doubles are read two at a time. The first read sees only zeros and leaves the order 0.
    // The second gets 4.0 into dv[0], runs out of data, and returns status 1.
    ASSERT_TRUE(WriteFile(file, foamtest::Doubles({0.0, 0.0, 4.0})));
    int status = 0;
    vdm_OpenFOAMLibioOpenAt(m_io, file.c_str(), 0, 0, "", &status);
    std::vector<double> dv(2, 9.0);
    int order = -1;
    vdm_OpenFOAMLibioDatad(m_io, nullptr, 2, dv.data(), &order, &status);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(dv, (std::vector<double>{0.0, 0.0}));
    vdm_OpenFOAMLibioDatad(m_io, nullptr, 2, dv.data(), &order, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(dv[0], 4.0);
}

TEST_F(LibioTest, WidthProbeFindsTheClosingParenthesis)
{
    struct Case
    {
        const char* what;
        std::string data;
        int n;
        int width;
    };
    // Width 1 means 4-byte floats and 2 means 8-byte doubles. It is -1 when neither size ends at a
    // ")". An empty list counts as floats.
    const std::vector<Case> cases = {
        {"floats", foamtest::Floats({1, 2, 3}) + ")\n", 3, 1},
        {"doubles", foamtest::Doubles({1, 2, 3}) + ")\n", 3, 2},
        {"neither", foamtest::Doubles({1, 2, 3}) + "x\n", 3, -1},
        {"empty list", ")\n", 0, 1},
        {"floats at the end of the file", foamtest::Floats({1, 2}) + ")", 2, 1},
        // A ")" inside 8-byte data with a high byte after it is not the end.
        {"parenthesis inside doubles", std::string("\x00\x00\x00\x00)\xf0\x3f\x00", 8) + ")\n", 1, 2},
        // Lists longer than the read buffer are probed in the file.
        {"long floats", foamtest::Floats(std::vector<float>(3000, 1.0f)) + ")\n", 3000, 1},
        {"long doubles", foamtest::Doubles(std::vector<double>(3000, 1.0)) + ")\n", 3000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("probe");
        // A leading "(" that next() uses up, so the probe starts at the first data byte.
        ASSERT_TRUE(WriteFile(file, "(" + c.data));
        int status = 0;
        vdm_OpenFOAMLibioOpenAt(m_io, file.c_str(), 0, 0, "", &status);
        ASSERT_EQ(next(), C(kLP));
        std::int64_t offset = 0, unread = 0;
        // The position is saved to check that probing does not move the reader.
        vdm_OpenFOAMLibioGetPos(m_io, &offset, &unread);
        int width = -1;
        vdm_OpenFOAMLibioProbeWidth(m_io, c.n, &width);
        EXPECT_EQ(width, c.width);
        // The position stays, and a known width is left alone.
        std::int64_t offset2 = 0, unread2 = 0;
        vdm_OpenFOAMLibioGetPos(m_io, &offset2, &unread2);
        EXPECT_EQ(offset2 - unread2, offset - unread);
        // The second probe starts from a known width of 2, which stays as it is even for the float
        // and unclosed cases.
        int known = 2;
        vdm_OpenFOAMLibioProbeWidth(m_io, c.n, &known);
        EXPECT_EQ(known, 2);
        // Only the float cases read the data afterwards. Doing so shows that the probe left the
        // reader at the list's start, with the ")" right after the values.
        if (c.width == 1) {
            std::vector<float> values(static_cast<std::size_t>(c.n));
            int order = -1;
            vdm_OpenFOAMLibioDataf(m_io, nullptr, c.n, values.data(), &order, &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(next(), C(kRP));
        }
    }
}

TEST_F(LibioTest, SkipListPassesOverBinaryScalarAndVectorLists)
{
    // Two lists that can be skipped, then a word, a label list that cannot be skipped, and a list
    // whose count of 5 is more than its single double.
    const std::string body = "List<scalar> 2(" + foamtest::Doubles({1, 2}) + ") List<vector> 1(" +
                             foamtest::Doubles({1, 2, 3}) + ") next List<label> 1(" + foamtest::Doubles({1}) +
                             ") List<scalar> 5(" + foamtest::Doubles({1}) + ")";
    // The binary header makes the reader take the list bodies as raw bytes.
    ASSERT_EQ(open(Header("dictionary", "d", "binary") + body).status, 0);
    EXPECT_EQ(next(), W("List"));
    // Status 0 leaves the reader after the list's ")", so the next token is the following word.
    EXPECT_EQ(vdm_OpenFOAMLibioSkipList(m_io), 0);
    EXPECT_EQ(next(), W("List"));
    EXPECT_EQ(vdm_OpenFOAMLibioSkipList(m_io), 0);
    EXPECT_EQ(next(), W("next"));
    EXPECT_EQ(next(), W("List"));
    EXPECT_EQ(vdm_OpenFOAMLibioSkipList(m_io), 1); // label lists are not skipped
    // A count beyond the data fails.
    ASSERT_EQ(open(Header("dictionary", "d", "binary") + "List<scalar> 5(" + foamtest::Doubles({1}) + ")").status, 0);
    EXPECT_EQ(next(), W("List"));
    EXPECT_EQ(vdm_OpenFOAMLibioSkipList(m_io), 1);
}

TEST_F(LibioTest, PositionsReturnToAListAndOpenAtStartsThere)
{
    std::string data = Header("labelList", "owner");
    data += "a 1;\n";
    // 2000 extra words, so that the 1500 tokens read between GetPos and SetPos take the reader far
    // past the saved point.
    for (int i = 0; i < 2000; ++i)
        data += "word" + std::to_string(i) + " ";
    data += "last;";
    const HeaderResult h = open(data);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(next(), W("a"));
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioGetPos(m_io, &offset, &unread);
    for (int i = 0; i < 1500; ++i)
        next();
    int status = 0;
    // Returns to just after "a", so "1" comes next.
    vdm_OpenFOAMLibioSetPos(m_io, offset, unread, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(next(), W("1"));
    // The header's position from a fresh reader.
    vdm_OpenFOAMLibioOpenAt(m_io, path("file").c_str(), h.offset, h.unread, "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(next(), W("a"));
    // A missing file leaves the reader as it was.
    vdm_OpenFOAMLibioOpenAt(m_io, path("none").c_str(), 0, 0, "", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(next(), W("1"));
    // A failed open of a header keeps no file.
    EXPECT_EQ(openHeader(path("none")).status, -1);
    EXPECT_EQ(next(), C(kEnd));
}

TEST_F(LibioTest, GzipFilesAreReadTransparently)
{
    // A compact face list: 3 offsets read with rule 2, then 8 node labels read with rule 0.
    const std::string text = Header("faceCompactList", "faces", "binary") + "3\n(" +
                             foamtest::Labels32({0, 4, 8}) + ")\n8\n(" + foamtest::Labels32({0, 1, 2, 3, 4, 5, 6, 7}) +
                             ")\n";
    ASSERT_TRUE(foamtest::WriteGzip(path("faces.gz"), text));
    const HeaderResult h = openHeader(path("faces.gz"));
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.format, 2);
    EXPECT_EQ(h.cls, "faceCompactList");
    // The same position from a new open, then the two lists.
    int status = 0;
    vdm_OpenFOAMLibioOpenAt(m_io, path("faces.gz").c_str(), h.offset, h.unread, "", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(next(), W("3"));
    EXPECT_EQ(next(), C(kLP));
    std::vector<int> offsets(3);
    int width = -1, order = -1;
    // The width and order found by this read stay in the same variables for the node read below.
    vdm_OpenFOAMLibioDatai(m_io, nullptr, 3, offsets.data(), 2, &width, &order, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(offsets, (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(next(), C(kRP));
    EXPECT_EQ(next(), W("8"));
    EXPECT_EQ(next(), C(kLP));
    std::vector<int> nodes(8);
    // Rule 0 refuses an unknown width. This read works because width still holds the 32-bit value
    // the offset read found.
    vdm_OpenFOAMLibioDatai(m_io, nullptr, 8, nodes.data(), 0, &width, &order, &status);
    EXPECT_EQ(nodes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(next(), C(kRP));
}

TEST_F(LibioTest, RealSamplesReadTheirHeadersAndLists)
{
    const std::string cavity = foamtest::SampleCase("cavity");
    const std::string floats = foamtest::SampleCase("64BitFloats");
    // The sample cases are test data that may not be present, so the test skips without them.
    if (cavity.empty() || floats.empty())
        GTEST_SKIP() << "test data absent";
    // The ascii faces: 1640 faces of four nodes, "4(1 22 463 442)" first.
    HeaderResult h = openHeader(cavity + "/constant/polyMesh/faces");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.format, 1);
    EXPECT_EQ(h.cls, "faceList");
    EXPECT_EQ(next(), W("1640"));
    EXPECT_EQ(next(), C(kLP));
    // Each face is 7 tokens: the "4", "(", four labels and ")". 1640*7 = 11480, and the list's own
    // ")" makes 11481. The bound of 20000 is above that.
    EXPECT_EQ(tokens(20000).size(), 1640u * 7 + 1);

    // The binary compact faces: 12 offsets, then 44 node labels, 32 bits wide.
    h = openHeader(floats + "/constant/polyMesh/faces");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.format, 2);
    EXPECT_EQ(h.cls, "faceCompactList");
    EXPECT_EQ(next(), W("12"));
    EXPECT_EQ(next(), C(kLP));
    std::vector<int> offsets(12);
    int width = -1, order = -1, status = 0;
    vdm_OpenFOAMLibioDatai(m_io, nullptr, 12, offsets.data(), 2, &width, &order, &status);
    EXPECT_EQ(status, 0);
    // Width 0 and order 0, as the checks expect: 32-bit labels, not swapped.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(offsets, (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44}));
    EXPECT_EQ(next(), C(kRP));
    EXPECT_EQ(next(), W("44"));
    EXPECT_EQ(next(), C(kLP));
    std::vector<int> nodes(44);
    // Rule 0 again relies on the width found by the offset read.
    vdm_OpenFOAMLibioDatai(m_io, nullptr, 44, nodes.data(), 0, &width, &order, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<int>(nodes.begin(), nodes.begin() + 4), (std::vector<int>{1, 4, 10, 7}));
    EXPECT_EQ(next(), C(kRP));

    // The binary points: 8-byte reals by the probe.
    h = openHeader(floats + "/constant/polyMesh/points");
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.cls, "vectorField");
    Token count = next();
    ASSERT_EQ(count.first, VDM_OPENFOAM_TOKEN_WORD);
    const int n = std::stoi(count.second);
    EXPECT_EQ(next(), C(kLP));
    int scalar = -1;
    // Three coordinates per point. The probe finds 8-byte reals, so the points are read as
    // doubles.
    vdm_OpenFOAMLibioProbeWidth(m_io, n * 3, &scalar);
    EXPECT_EQ(scalar, 2);
    std::vector<double> xyz(static_cast<std::size_t>(n) * 3);
    vdm_OpenFOAMLibioDatad(m_io, nullptr, n * 3, xyz.data(), &order, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(next(), C(kRP));
}

TEST_F(LibioTest, AllocationFailuresLeaveNoBlock)
{
    ASSERT_TRUE(WriteFile(path("inc"), "b 2;"));
    ASSERT_TRUE(WriteFile(path("dict"), Header("dictionary", "d") + "a 1;\n#include \"inc\"\nc $a;\n"));
    // Runs the lambda under forEachAllocationFailure. It opens a header, follows the include and
    // replays the reference, and it stops early when Begin gives null.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
        if (!io)
            return;
        int format = 0, status = 0;
        float version = 0;
        char cls[256], object[256], note[256];
        std::int64_t offset = 0, unread = 0;
        vdm_OpenFOAMLibioOpenHeader(io, nullptr, path("dict").c_str(), &format, &version, cls, object, note, &offset,
                                    &unread, &status, "");
        char message[VDM_OPENFOAMLIBIO_MESSAGE];
        // At most 50 tokens, so the loop ends even if the end code never comes.
        for (int code = 0, i = 0; code != kEnd && i < 50; ++i)
            vdm_OpenFOAMLibioGetToken(io, &code, message);
        vdm_OpenFOAMLibioEnd(io);
    }));
    clearReports();
}

TEST_F(LibioTest, GroupsIterateTheirMembersInOrder)
{
    vdm_OpenFOAMLibGroup* group = vdm_OpenFOAMLibGroupBegin();
    ASSERT_NE(group, nullptr);
    // Defines the group's name, number, kind, count, time and flag, which Inq later returns.
    vdm_OpenFOAMLibGroupDef(group, "U", 3, 1, 25, 0.5f, 1);
    // 30 members are added while the group is defined with a count of 25. Inq still returns 25, so
    // the count does not follow the appends.
    int members[30];
    for (int& m : members)
        vdm_OpenFOAMLibGroupAppend(group, &m);
    void* member = nullptr;
    vdm_OpenFOAMLibGroupNextIter(group, &member);
    // NextIter before InitIter gives null, not the first member.
    EXPECT_EQ(member, nullptr); // no iteration started
    vdm_OpenFOAMLibGroupInitIter(group);
    // Members come back in the order they were appended, and null after the last.
    for (int& m : members) {
        vdm_OpenFOAMLibGroupNextIter(group, &member);
        EXPECT_EQ(member, &m);
    }
    vdm_OpenFOAMLibGroupNextIter(group, &member);
    EXPECT_EQ(member, nullptr);
    char name[256];
    int number = 0, kind = 0, count = 0, flag = 0;
    float time = 0;
    vdm_OpenFOAMLibGroupInq(group, name, &number, &kind, &count, &time, &flag);
    EXPECT_STREQ(name, "U");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(count, 25);
    EXPECT_FLOAT_EQ(time, 0.5f);
    EXPECT_EQ(flag, 1);
    vdm_OpenFOAMLibGroupEnd(group);
}

} // namespace

} // namespace open_foam_libio_test
