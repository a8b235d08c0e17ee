// The card reader of keyword decks: opening the main deck, keyword lines, fixed and free
// fields and their numbers, whole-line cards, long lines, and included files found from the
// main deck's folder.
#include <string>
#include <utility>
#include <vector>

#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"

namespace keyword_card_test {

namespace {

const int I = VDM_D3DFILCARD_INT;
const int R = VDM_D3DFILCARD_REAL;
const int T = VDM_D3DFILCARD_TEXTFIELD;

// Empty lines and lines of blanks before the first line are read past, as LS-DYNA reads
// them; the first other line must be a keyword or a comment line. A refusal says why.
TEST_F(KeywordCardTest, TheMainDeckMustBeginWithAKeywordOrACommentLine)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int code;
        const char* problem;
    } const cases[] = {
        {"keyword first", "*KEYWORD\n*END\n", 0, ""},
        {"comment first", "$ made by hand\n*KEYWORD\n", 0, ""},
        {"first lines empty", "\n\r\n*KEYWORD\n", 0, ""},
        {"first line blank", "   \n\t\n*KEYWORD\n", 0, ""},
        {"an encrypted block first", "-----BEGIN PGP MESSAGE-----\nx\n-----END PGP MESSAGE-----\n*KEYWORD\n", 0, ""},
        {"data first", "1, 2, 3\n*KEYWORD\n", SYS_ERROR_FORMAT,
         "The first line that is not empty is neither a keyword nor a comment line"},
        {"data after empty lines", "\n\n1, 2, 3\n*KEYWORD\n", SYS_ERROR_FORMAT,
         "The first line that is not empty is neither a keyword nor a comment line"},
        {"empty lines only", "\n  \n\n", SYS_ERROR_FORMAT, "The file holds no keyword line"},
        {"empty file", "", SYS_ERROR_FORMAT, "Not a text file (or an empty one)"},
        {"not text", std::string("*KEYWORD\n\x01\x02\x03 binary", 19), SYS_ERROR_FORMAT,
         "Not a text file (or an empty one)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openText(c.bytes, "deck.k"), c.code) << c.name;
        EXPECT_STREQ(vdm_D3DFilCardProblem(m_card), c.problem) << c.name;
    }
    EXPECT_EQ(open(m_dir + "/missing.k"), SYS_ERROR_FILE);
    EXPECT_STREQ(vdm_D3DFilCardProblem(m_card), "Cannot read the file: no such file or directory");
    EXPECT_EQ(open(m_dir), SYS_ERROR_FILE);
    EXPECT_STREQ(vdm_D3DFilCardProblem(m_card), "Cannot read the file: is a directory");
    EXPECT_EQ(vdm_D3DFilCardDepth(m_card), 0);
}

// The lines before the first keyword line (empty, blank, comments) are passed over by the
// keyword read and counted as lines; after that a line of blanks is a data line again. An
// encrypted block is never a line: it is passed over wherever it stands, and the notice names
// its file and its first line.
TEST_F(KeywordCardTest, LinesBeforeTheFirstKeywordAndEncryptedBlocksArePassedOver)
{
    std::vector<std::pair<std::string, int>> notices;
    const auto notice = [](void* owner, const char* path, int line) {
        static_cast<std::vector<std::pair<std::string, int>>*>(owner)->emplace_back(path, line);
    };
    vdm_D3DFilCardSetNotice(m_card, notice, &notices);
    const std::string inc = write("inc.k", "*NODE\n-----BEGIN PGP MESSAGE-----\n\x85\x01\xff" "binary\n"
                                           "-----END PGP MESSAGE-----\n1\n-----BEGIN PGP MESSAGE-----\nno end\n");
    ASSERT_EQ(openText("\n   \n$ c\n\n*KEYWORD\n   \n"), 0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(lineNumber(), 5);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_ERROR) << "blanks after the first keyword line are a data line";
    EXPECT_EQ(vdm_D3DFilCardRewind(m_card), 0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD) << "a rewind starts before the first keyword again";
    EXPECT_EQ(lineNumber(), 5);

    ASSERT_EQ(openText("*KEYWORD\n*INCLUDE\n"), 0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(include("inc.k"), VDM_D3DFILCARD_OPENED);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "NODE");
    EXPECT_EQ(read(VDM_D3DFILCARD_WHOLE), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(line(), "1");
    EXPECT_EQ(lineNumber(), 5);
    EXPECT_EQ(read(VDM_D3DFILCARD_WHOLE), VDM_D3DFILCARD_KEYWORD) << "the including deck's next keyword line";
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "INCLUDE");
    EXPECT_EQ(notices, (std::vector<std::pair<std::string, int>>{{inc, 2}, {inc, 6}}));
}

TEST_F(KeywordCardTest, KeywordLinesAreUpperCasedToTheFirstBlank)
{
    ASSERT_EQ(openText("$ comment\n\n*node, comment\n*Element_Shell (with a note)\n*x" + std::string(100, 'a') +
                       "\n$ after\n   \n"),
              0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "NODE,");
    EXPECT_EQ(lineNumber(), 3);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "ELEMENT_SHELL");
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "X" + std::string(82, 'A')); // cut to 83 characters
    // A line of blanks is not empty: it is a data line where a keyword line is expected.
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_ERROR);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_END);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_END);
}

// Each row: a format, a card, the status and what fields 0, 1, 2 hold ("i/r/text").
TEST_F(KeywordCardTest, FieldsOfFixedAndFreeCards)
{
    struct Case
    {
        const char* what;
        std::vector<int> widths, types;
        std::string card;
        int status;
        int count;
        std::vector<std::string> fields; // "integer real text"
    } const cases[] = {
        {"integers right and left aligned", {8, 8, 8}, {I, I, I}, "      12" "12      " "     1.5", 2, 3,
         {"12 12 ", "12 12 ", "1 1 "}},
        {"letters fail an integer field", {8}, {I}, "      ab", 3, 1, {}},
        {"an integer beyond the int range fails", {16}, {I}, "     99999999999", 3, 1, {}},
        {"capital D is an exponent, lower-case d ends the number", {16, 16}, {R, R}, "         1.0D+03" "         1.0d+03",
         2, 2, {"1000 1000 ", "1 1 "}},
        {"large reals have no integer value", {16, 16}, {R, R}, "             1e8" "      -9999999.9", 2, 2,
         {"0 1e+08 ", "-9999999 -1e+07 "}},
        {"text fields keep their trailing blanks", {10, 10}, {T, I}, "  SCALE         3", 2, 2,
         {"0 0 SCALE   ", "3 3 "}},
        {"fields the line does not reach read 0", {8, 8, 8}, {I, I, R}, "       7", 2, 3,
         {"7 7 ", "0 0 ", "0 0 "}},
        {"a line of blanks reads 0", {8, 8}, {I, R}, "                ", 2, 2, {"0 0 ", "0 0 "}},
        {"free fields with an empty one", {8}, {I}, "1,2,,4", 2, 4, {"1 1 1", "2 2 2", "0 0 "}},
        {"a trailing comma adds no field", {8}, {I}, "1,2,", 2, 2, {"1 1 1", "2 2 2", "0 0 "}},
        {"free integer, real and text", {8}, {I}, " 1 ,2.5e3,x", 2, 3, {"1 1 1", "0 2500 2.5e3", "0 0 x"}},
        {"free reals take D exponents either way", {8}, {I}, "1.0d+03,-2", 2, 2, {"0 1000 1.0d+03", "-2 -2 -2"}},
    };
    ASSERT_EQ(openText("*KEYWORD\n"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(openText("*CARDS\n" + c.card + "\n"), 0);
        ASSERT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
        format(c.widths, c.types);
        EXPECT_EQ(read(), c.status);
        EXPECT_EQ(count(), c.count);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%d %g ", integer(static_cast<int>(i)), real(static_cast<int>(i)));
            EXPECT_EQ(buffer + text(static_cast<int>(i)), c.fields[i]) << "field " << i;
        }
    }
}

// A short card reads its missing fields as 0, never as the numbers of the card before (the
// ten-node element cards of real decks hold two numbers on their first line).
TEST_F(KeywordCardTest, AShortCardDoesNotKeepTheNumbersOfTheCardBefore)
{
    ASSERT_EQ(openText("*ELEMENT_SOLID\n       1       1       5       6\n       2       1\n"), 0);
    ASSERT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    format(std::vector<int>(10, 8), std::vector<int>(10, I));
    ASSERT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(2), 5);
    ASSERT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(count(), 10);
    EXPECT_EQ(integer(0), 2);
    EXPECT_EQ(integer(2), 0);
    EXPECT_EQ(integer(3), 0);
    EXPECT_EQ(integer(10), 0); // beyond the field count
}

TEST_F(KeywordCardTest, EmptyLinesEndFixedCardsButAreWholeLineCards)
{
    ASSERT_EQ(openText("*A\r\n       1\r\n\r\n       2\r\n*B\r\n$ c\r\n\r\n  text here  \r\n*C\r\n"), 0);
    ASSERT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    format({8}, {I});
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 1);
    EXPECT_EQ(read(), VDM_D3DFILCARD_ERROR); // the empty line, consumed
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 2);
    // A keyword line ends the cards and is read again by the next keyword read.
    EXPECT_EQ(read(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "B");
    EXPECT_EQ(lineNumber(), 5);
    EXPECT_EQ(read(VDM_D3DFILCARD_WHOLE), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(read(VDM_D3DFILCARD_WHOLE), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(text(0), "  text here  ");
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(line(6), "  text");
    EXPECT_EQ(read(VDM_D3DFILCARD_WHOLE), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(read(), VDM_D3DFILCARD_END);
    EXPECT_EQ(count(), 0);
}

// A line longer than the buffer is one line: its tail is never a card of its own.
TEST_F(KeywordCardTest, LongLinesStayOneLine)
{
    const std::string tail = std::string(300, 'x');
    ASSERT_EQ(openText("*A\n$ " + tail + "\n       1" + std::string(300, ' ') + "9\n1," + std::string(300, '2') +
                       "\n       3\n"),
              0);
    ASSERT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    format({8}, {I});
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 1);
    EXPECT_EQ(vdm_D3DFilCardOverlong(m_card), 1);
    EXPECT_EQ(line().size(), 255u);
    // A free card cut by the buffer would lose its numbers: it is refused.
    EXPECT_EQ(read(), VDM_D3DFILCARD_ERROR);
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 3);
    EXPECT_EQ(lineNumber(), 5);
}

TEST_F(KeywordCardTest, IncludedFilesAreFoundFromTheMainDecksFolder)
{
    write("models/sub/part.k", "*PART_CARDS\n       5\n");
    write("models/other/Nested.K", "*NESTED\n       6\n");
    const std::string main = write("models/main.k", "*KEYWORD\n       1\n       2\n*AFTER\n");
    ASSERT_EQ(open(main), 0);
    ASSERT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    format({8}, {I});
    ASSERT_EQ(read(), VDM_D3DFILCARD_DATA);
    // Included in the middle of a block: its lines come first, then the block goes on.
    ASSERT_EQ(include("sub\\part.k"), VDM_D3DFILCARD_OPENED);
    EXPECT_EQ(fileName(), m_dir + "/models/sub/part.k");
    EXPECT_EQ(vdm_D3DFilCardDepth(m_card), 2);
    // An include of an included file is found from the main deck's folder too, the case of
    // its last part ignored when the exact name does not exist.
    ASSERT_EQ(include("other/nested.k"), VDM_D3DFILCARD_OPENED);
    EXPECT_EQ(fileName(), m_dir + "/models/other/Nested.K");
    EXPECT_EQ(include("missing.k"), VDM_D3DFILCARD_NOTFOUND);
    EXPECT_EQ(include(""), VDM_D3DFILCARD_NOTFOUND);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "NESTED");
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 6);
    EXPECT_EQ(read(), VDM_D3DFILCARD_KEYWORD); // part.k's keyword line, after nested ended
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "PART_CARDS");
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA);
    EXPECT_EQ(integer(0), 5);
    EXPECT_EQ(read(), VDM_D3DFILCARD_DATA); // back in the main deck
    EXPECT_EQ(integer(0), 2);
    EXPECT_EQ(fileName(), main);
    EXPECT_EQ(lineNumber(), 3);
    // A file already open is refused: an include of itself would never end.
    EXPECT_EQ(include("main.k"), VDM_D3DFILCARD_NESTED);
    EXPECT_EQ(include(m_dir + "/models/../models/main.k"), VDM_D3DFILCARD_NESTED);
    // A rewind closes the included files and starts over.
    ASSERT_EQ(include("sub/part.k"), VDM_D3DFILCARD_OPENED);
    EXPECT_EQ(vdm_D3DFilCardRewind(m_card), 0);
    EXPECT_EQ(vdm_D3DFilCardDepth(m_card), 1);
    EXPECT_EQ(lineNumber(), 0);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_KEYWORD);
    EXPECT_EQ(keywordText(), "KEYWORD");
    vdm_D3DFilCardCloseAll(m_card);
    EXPECT_EQ(keyword(), VDM_D3DFILCARD_ERROR);
    EXPECT_EQ(read(), VDM_D3DFILCARD_ERROR);
}

TEST_F(KeywordCardTest, IncludesNestDeeplyOnlyToALimit)
{
    for (int k = 0; k < VDM_D3DFILCARD_MAXDEPTH + 1; ++k)
        write("f" + std::to_string(k) + ".k", "*F\n");
    ASSERT_EQ(open(write("main.k", "*KEYWORD\n")), 0);
    for (int k = 1; k < VDM_D3DFILCARD_MAXDEPTH; ++k)
        ASSERT_EQ(include("f" + std::to_string(k) + ".k"), VDM_D3DFILCARD_OPENED) << k;
    EXPECT_EQ(include("f0.k"), VDM_D3DFILCARD_NESTED);
    EXPECT_EQ(vdm_D3DFilCardDepth(m_card), VDM_D3DFILCARD_MAXDEPTH);
}

} // namespace

} // namespace keyword_card_test
