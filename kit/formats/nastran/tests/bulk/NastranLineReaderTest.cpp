// The line and field reader of bulk-data decks: small-field, large-field and free-field cards
// with their continuations and replication, comments, tabs, case, ENDDATA, statements and
// their values, Nastran numbers, the file stack, and the limits that keep a hostile deck from
// running away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"

namespace nastran_line_reader_test {

namespace {

using nastest::Card;
using nastest::Fixed;

// Only trailing blanks are cut, so a fixed field such as "1       " compares as "1", while leading
// blanks stay.
std::string RTrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// "NAME|field|field|..." with the fields' trailing blanks cut.
std::string Show(const Card& card)
{
    // Each field adds one '|' even when blank. A small-field GRID with five fields given and three
    // blank therefore shows as "GRID|1||1.0|2.0|3.0|||", eight bars for its eight fields.
    std::string out = card.name;
    for (const std::string& f : card.fields)
        out += "|" + RTrim(f);
    return out;
}

std::vector<std::string> Show(const std::vector<Card>& cards)
{
    std::vector<std::string> out;
    for (const Card& c : cards)
        out.push_back(Show(c));
    return out;
}

// Large-field cards are Fixed cards with 16-column fields. The marker goes in the continuation
// column, and each line holds four fields, so a card and one continuation make eight.
std::string Large(const std::string& name, const std::vector<std::string>& fields, const std::string& marker = "")
{
    return Fixed(name, fields, marker, 16);
}

TEST_F(NastranReaderTest, CardsAndTheirFieldsAsTheFormatCutsThem)
{
    struct Case
    {
        const char* what;
        std::string deck;
        std::vector<std::string> cards;
    };
    // A blank continuation line adds a row of eight blank fields, and this is how that row shows.
    const std::string blank8 = "||||||||";
    // In small field each physical line gives eight fields and in large field four, so a PSHELL
    // with an implicit continuation shows sixteen. In the free-field "=(3)" case the previous line
    // is repeated three times with its increments applied: ids 2, 3, 4, 5 and x 1, 2, 3, 4.
    // Incremented reals come back written with six decimals.
    const Case cases[] = {
        {"small field", Fixed("GRID", {"1", "", "1.0", "2.0", "3.0"}) + "\n", {"GRID|1||1.0|2.0|3.0|||"}},
        {"large field with its continuation",
         Large("GRID*", {"1", "", "1.5-3", "2.0"}, "*G1") + "\n" + Large("*G1", {"3.0"}) + "\n",
         {"GRID|1||1.5-3|2.0|3.0|||"}},
        {"free field, = and increments, =(n)",
         "GRID,1,,0.,0.,0.\n=,*1,,*1.,=,=\n=(3)\n",
         {"GRID|1||0.|0.|0.|||", "GRID|2||1.000000|0.|0.|||", "GRID|3||2.000000|0.|0.|||",
          "GRID|4||3.000000|0.|0.|||", "GRID|5||4.000000|0.|0.|||"}},
        {"free field, == copies the rest", "GRID,1,,0.,1.,2.\nGRID,2,==\n",
         {"GRID|1||0.|1.|2.|||", "GRID|2||0.|1.|2.|||"}},
        {"increments in parentheses", "SPOINT,10,20\n=,*(5),*(-1)\n",
         {"SPOINT|10|20||||||", "SPOINT|15|19.000000||||||"}},
        {"free-field continuation by marker", "PBAR,1,2,3,4,5,6,7,8,+P1\n+P1,9,10\n",
         {"PBAR|1|2|3|4|5|6|7|8|9|10||||||"}},
        {"implicit continuation", Fixed("PSHELL", {"1", "2"}) + "\n" + Fixed("", {"3"}) + "\n",
         {"PSHELL|1|2||||||" + std::string("|3|||||||")}},
        {"a comment ends an implicit continuation",
         Fixed("PSHELL", {"1"}) + "\n$ remark\n" + Fixed("", {"3"}) + "\n" + Fixed("MAT1", {"4"}) + "\n",
         {"PSHELL|1|||||||", "MAT1|4|||||||"}},
        {"a comment between a card and its marked continuation",
         Fixed("PBAR", {"1", "2"}, "+A1") + "\n$ remark\n" + Fixed("+A1", {"3"}) + "\n",
         {"PBAR|1|2||||||" + std::string("|3|||||||")}},
        {"a marker compared from its second character", Fixed("PBAR", {"1"}, "+A1") + "\n" + Large("*A1", {"2"}) + "\n",
         {"PBAR|1|||||||" + std::string("|2|||")}},
        {"a blank line continues a card", Fixed("PSHELL", {"1"}) + "\n\n" + Fixed("MAT1", {"4"}) + "\n",
         {"PSHELL|1|||||||" + blank8, "MAT1|4|||||||"}},
        {"tabs to the next multiple of 8", "GRID\t1\t\t1.0\n", {"GRID|1||1.0|||||"}},
        {"upper case outside quotes", "param   post    'aBc'\n", {"PARAM|POST|'aBc'||||||"}},
        {"indented comment", "  $ GRID 9\n" + Fixed("GRID", {"1"}) + "\n", {"GRID|1|||||||"}},
        {"a '$' ends the line", "GRID    1       2       3    $       4\n", {"GRID|1|2|3|||||"}},
        {"ENDDATA in column 1", Fixed("GRID", {"1"}) + "\nENDDATA\n" + Fixed("GRID", {"2"}) + "\n", {"GRID|1|||||||"}},
        {"ENDDATA in column 2, lower case", Fixed("GRID", {"1"}) + "\n enddata 12\n" + Fixed("GRID", {"2"}) + "\n",
         {"GRID|1|||||||"}},
        {"ENDDAT is a card", "ENDDAT\n" + Fixed("GRID", {"2"}) + "\n", {"ENDDAT||||||||", "GRID|2|||||||"}},
        {"pre-processor comments read as cards",
         Fixed("$HMNAME", {"COMP", "", "7", "\"Wing", "Skin\""}) + "\n$UGSPE  12\n",
         {"VHMNAME|COMP||7|\"Wing|Skin\"|||", "VUGSPE|12|||||||"}},
        {"INCLUDE keeps its quoted name whole", "include 'my file.bdf'\n" + Fixed("GRID", {"1"}) + "\n",
         {"INCLUDE|'my file.bdf'", "GRID|1|||||||"}},
        {"INCLUDE name continued on the next line", "INCLUDE '/data/\n      part.bdf'\n", {"INCLUDE|'/data/part.bdf'"}},
    };
    // Each case opens its own deck and closes it, so no state of the reader carries from one case
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.deck), 0);
        EXPECT_EQ(Show(cards()), c.cards);
        // ierr stays 0 for every case here; a nonzero value is the reader's record of a failure,
        // as the runaway test shows.
        EXPECT_EQ(m_io->ierr, 0);
        vdm_NASFilioClose(m_io);
    }
}

TEST_F(NastranReaderTest, FieldValuesKeepTheirBlanksAndReadAsNumbers)
{
    ASSERT_EQ(open(Fixed("GRID", {"1", "", "1.0", "2.0", "3.0"}) + "\n" +
                   Large("GRID*", {"1", "", "1.5-3", "2.0"}, "*G1") + "\n" + Large("*G1", {"3.0"}) + "\n"),
              0);
    // ReadLine reads the first line ahead. Each ReadCard then takes that line with its
    // continuations and leaves the next line read, as the INCLUDE test's loop relies on. Fields
    // are cleared before each card.
    vdm_NASFilioReadLine(m_io);
    vdm_NASFilioClearFields(m_io);
    vdm_NASFilioReadCard(m_io);
    ASSERT_EQ(vdm_NASFilioNumFields(m_io), 8);
    // Fieldc gives the field's raw text with its blanks, here eight columns wide.
    EXPECT_STREQ(vdm_NASFilioFieldc(m_io, 0), "1       ");
    EXPECT_EQ(vdm_NASFilioFieldBlank(m_io, 1), 1);
    EXPECT_EQ(vdm_NASFilioFieldd(m_io, 2), 1.0);
    EXPECT_EQ(vdm_NASFilioFieldi(m_io, 0), 1);
    double xyz[3];
    // Fielddv reads three reals from field 2 onwards: 1.0, 2.0 and 3.0.
    vdm_NASFilioFielddv(m_io, 2, xyz);
    EXPECT_EQ(xyz[2], 3.0);
    // Beyond the fields: empty, 0, blank, a digit, no integer.
    EXPECT_STREQ(vdm_NASFilioFieldc(m_io, 8), "");
    EXPECT_STREQ(vdm_NASFilioFieldc(m_io, -1), "");
    EXPECT_EQ(vdm_NASFilioFieldi(m_io, 8), 0);
    EXPECT_EQ(vdm_NASFilioFieldd(m_io, 8), 0.0);
    EXPECT_EQ(vdm_NASFilioFieldBlank(m_io, 8), 1);
    EXPECT_EQ(vdm_NASFilioFieldNoDigit(m_io, 8), 0);
    EXPECT_EQ(vdm_NASFilioFieldIsInteger(m_io, 8), 0);
    // A blank field is digit-free and still counts as an integer, while "1.0" does not.
    EXPECT_EQ(vdm_NASFilioFieldNoDigit(m_io, 1), 1);
    EXPECT_EQ(vdm_NASFilioFieldIsInteger(m_io, 1), 1);
    EXPECT_EQ(vdm_NASFilioFieldIsInteger(m_io, 2), 0);
    int line = 0;
    // With 2 as its selector the call gives the line the card began on: 1 here, and 2 for the
    // large-field card read next.
    vdm_NASFilioGetLineNumber(m_io, 2, &line);
    EXPECT_EQ(line, 1);

    vdm_NASFilioClearFields(m_io);
    vdm_NASFilioReadCard(m_io);
    ASSERT_EQ(vdm_NASFilioNumFields(m_io), 8);
    // "1.5-3" is a Nastran real with its exponent written without E, 1.5e-3 = 0.0015.
    EXPECT_DOUBLE_EQ(vdm_NASFilioFieldd(m_io, 2), 0.0015);
    // Field 4 is the first field of the continuation, because the large-field line before it holds
    // only fields 0 to 3.
    EXPECT_EQ(vdm_NASFilioFieldd(m_io, 4), 3.0);
    EXPECT_EQ(vdm_NASFilioFieldf(m_io, 3), 2.0f);
    int ints[2] = {0, 0};
    // Fieldiv reads the reals "2.0" and "3.0" as the integers 2 and 3.
    vdm_NASFilioFieldiv(m_io, 3, 2, ints);
    EXPECT_EQ(ints[0], 2);
    EXPECT_EQ(ints[1], 3);
    int a = 0, b = 0;
    vdm_NASFilioFieldi2(m_io, 0, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    vdm_NASFilioGetLineNumber(m_io, 2, &line);
    EXPECT_EQ(line, 2);
    vdm_NASFilioGetLineNumber(m_io, 3, &line);
    EXPECT_EQ(line, 8);
    // After the last card the reader reports the end.
    EXPECT_EQ(vdm_NASFilioIsEnd(m_io), 1);
}

// TextInt stops at the first character that does not continue an integer. So "1.5-3" gives 1, ".5"
// gives 0, "1 000." gives 1 and "+12x" gives 12. "99999999999", too large for an int, gives 0.
// TextReal skips inner blanks and accepts E, D, d or a bare sign as the exponent, and "3E" with no
// exponent digits reads as 3.
TEST(NastranNumbers, RealsAndIntegersInTheirNastranForms)
{
    const struct
    {
        const char* text;
        double real;
        int integer;
    } cases[] = {
        {"1.5-3", 0.0015, 1},    {"1.5+3", 1500.0, 1},  {"-2.D2", -200.0, -2},   {"7.", 7.0, 7},
        {".5", 0.5, 0},          {"1 000.", 1000.0, 1}, {"1.0E+3", 1000.0, 1},   {"1.e5", 1e5, 1},
        {"  -3  ", -3.0, -3},    {"+12x", 12.0, 12},    {"", 0.0, 0},            {"ABC", 0.0, 0},
        {"1.0", 1.0, 1},         {"-.25-1", -0.025, 0}, {"99999999999", 99999999999.0, 0},
        {"3E", 3.0, 3},          {"2.5d-2", 0.025, 2},  {"-", 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(vdm_NASFilioTextReal(c.text), c.real);
        EXPECT_EQ(vdm_NASFilioTextInt(c.text), c.integer);
    }
}

TEST_F(NastranReaderTest, StatementsGiveTheirKeywordWordsAndValues)
{
    ASSERT_EQ(open("DISPLACEMENT(SORT1,REAL) = ALL\n"
                   "SUBCASE 10\n"
                   "BEGIN BULK\n"
                   "TITLE = Wing\tBox\n"
                   "title = wing box\n"
                   "   SUBTITLE=Default\n"
                   "$ a remark\n"
                   "\n"
                   "STRESS(PLOT,SORT1) = ALL\n"
                   "SUBCASE = 5\n"
                   "include 'Sub.bdf'\n"
                   "SET 3 = 1, 5 THRU 7, 9\n"),
              0);
    struct Expect
    {
        const char* name;
        std::vector<std::string> fields;
        int value;
        const char* text;
        const char* paren;
    };
    // Per statement: its name, the words in its parentheses or after it, StatementInt, the text
    // after the name or '=', and the parenthesis text. A statement written in lower case reads
    // upper-cased, while "TITLE = Wing\tBox" keeps its case and tab. In "SET 3 = 1, ..." the '='
    // reads as a blank.
    const Expect expected[] = {
        {"DISPLACEMENT", {"SORT1", "REAL"}, 0, "ALL", "SORT1,REAL"},
        {"SUBCASE", {"10"}, 10, "10", ""},
        {"BEGIN", {"BULK"}, 0, "BULK", ""},
        {"TITLE", {}, 0, "Wing\tBox", ""},
        {"TITLE", {}, 0, "WING BOX", ""},
        {"SUBTITLE", {}, 0, "Default", ""},
        {"$", {"A", "REMARK"}, 0, "A REMARK", ""},
        {"", {}, 0, "", ""},
        {"STRESS", {"PLOT", "SORT1"}, 0, "ALL", "PLOT,SORT1"},
        {"SUBCASE", {}, 5, "5", ""},
        {"INCLUDE", {"'Sub.bdf'"}, 0, "'Sub.bdf'", ""},
        {"SET", {"3"}, 3, "3   1, 5 THRU 7, 9", ""},
    };
    int number = 0;
    for (const Expect& e : expected) {
        // The count is also the deck line of the statement, since each statement here is one line
        // long.
        SCOPED_TRACE(++number);
        vdm_NASFilioReadStatement(m_io);
        ASSERT_EQ(vdm_NASFilioIsEnd(m_io), 0);
        char text[VDM_NASFILIO_LINE];
        vdm_NASFilioGetName(m_io, text);
        EXPECT_STREQ(text, e.name);
        vdm_NASFilioGetCardName(m_io, text);
        EXPECT_STREQ(text, e.name);
        std::vector<std::string> fields;
        for (int i = 0; i < vdm_NASFilioNumFields(m_io); ++i)
            fields.emplace_back(vdm_NASFilioFieldc(m_io, i));
        EXPECT_EQ(fields, e.fields);
        int value = -1;
        vdm_NASFilioStatementInt(m_io, &value);
        EXPECT_EQ(value, e.value);
        vdm_NASFilioStatementValue(m_io, text);
        EXPECT_STREQ(text, e.text);
        vdm_NASFilioStatementParen(m_io, text);
        EXPECT_STREQ(text, e.paren);
        int line = 0;
        vdm_NASFilioGetLineNumber(m_io, 2, &line);
        EXPECT_EQ(line, number);
        // The '$' remark (7) and the blank line (8) are the only statements reported as comments.
        EXPECT_EQ(vdm_NASFilioIsComment(m_io), number == 7 || number == 8 ? 1 : 0);
    }
    // All twelve lines have been read, so one more read reaches the end.
    vdm_NASFilioReadStatement(m_io);
    EXPECT_EQ(vdm_NASFilioIsEnd(m_io), 1);
}

TEST_F(NastranReaderTest, OpeningChecksTheFileIsText)
{
    // An empty file, a NUL byte, control bytes and a byte above 127 are all refused as
    // SYS_ERROR_FORMAT.
    EXPECT_EQ(open(""), SYS_ERROR_FORMAT);
    EXPECT_EQ(open(std::string("\0GRID", 5), "zero.bdf"), SYS_ERROR_FORMAT);
    EXPECT_EQ(open("GRID\x01\x02\x03", "binary.bdf"), SYS_ERROR_FORMAT);
    EXPECT_EQ(open("$ mod\xe8le\nGRID\n", "latin.bdf"), SYS_ERROR_FORMAT);
    int status = -1;
    // A failed open pushes nothing on the file stack, so the depth stays 0.
    vdm_NASFilioOpen(m_io, (m_dir + "/missing.bdf").c_str(), &status);
    EXPECT_EQ(status, SYS_ERROR_FILE);
    int depth = -1;
    vdm_NASFilioGetDepth(m_io, &depth);
    EXPECT_EQ(depth, 0);
    // Found with the case of its name's letters ignored.
    nastest::Write(m_dir, "Upper.BDF", "GRID    1\n");
    vdm_NASFilioOpen(m_io, (m_dir + "/upper.bdf").c_str(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Show(cards()), std::vector<std::string>{"GRID|1|||||||"});
}

TEST_F(NastranReaderTest, IncludedFilesAreReadInPlaceAndCountTheirOwnLines)
{
    const std::string sub = nastest::Write(m_dir, "sub.bdf", "$ included\n" + Fixed("GRID", {"2"}) + "\n" +
                                                                 Fixed("GRID", {"3"}) + "\n");
    ASSERT_EQ(open(Fixed("GRID", {"1"}) + "\nINCLUDE 'sub.bdf'\n" + Fixed("GRID", {"4"}) + "\n"), 0);
    std::vector<Card> seen;
    std::vector<int> depths;
    // Comments are passed with ReadCard without being collected. On an INCLUDE card the named file
    // is opened on top of the stack and its first line read ahead. At its end the reader goes back
    // to the including file, so GRID 4 comes at depth 1.
    vdm_NASFilioReadLine(m_io);
    while (!vdm_NASFilioIsEnd(m_io)) {
        if (vdm_NASFilioIsComment(m_io)) {
            vdm_NASFilioReadCard(m_io);
            continue;
        }
        int depth = 0;
        vdm_NASFilioGetDepth(m_io, &depth);
        depths.push_back(depth);
        vdm_NASFilioClearFields(m_io);
        vdm_NASFilioReadCard(m_io);
        seen.push_back(collected());
        if (seen.back().name == "INCLUDE") {
            int status = -1;
            vdm_NASFilioOpen(m_io, sub.c_str(), &status);
            ASSERT_EQ(status, 0);
            vdm_NASFilioReadLine(m_io);
        }
    }
    EXPECT_EQ(Show(seen), (std::vector<std::string>{"GRID|1|||||||", "INCLUDE|'sub.bdf'", "GRID|2|||||||",
                                                    "GRID|3|||||||", "GRID|4|||||||"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 1, 2, 2, 1}));
    std::vector<int> lines;
    for (const Card& c : seen)
        lines.push_back(c.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 2, 3, 3}));

    // A rewind closes the INCLUDE files and starts the deck again.
    vdm_NASFilioRewind(m_io);
    int depth = 0;
    vdm_NASFilioGetDepth(m_io, &depth);
    EXPECT_EQ(depth, 1);
    // After the rewind the sub-file is not opened again, so reading gives only the deck's three
    // cards, the INCLUDE among them.
    EXPECT_EQ(cards().size(), 3u);
}

// A physical line longer than what is kept is cut where the format cuts it, never read as
// more lines; tabs never write past the line.
TEST_F(NastranReaderTest, LongLinesAndManyTabsStayOneLine)
{
    // The rest of the first line would read as a card if it were taken as a line of its own.
    const std::string tail = std::string(300, ' ') + "GRID    9";
    // The 80 tabs each move to the next multiple of 8, past the columns that are kept. So the "7"
    // is lost and the card reads with blank fields.
    const std::string tabs(80, '\t');
    ASSERT_EQ(open(Fixed("GRID", {"1"}) + tail + "\n" + "GRID" + tabs + "7\n" + Fixed("GRID", {"2"}) + "\n" +
                   "GRID\t" + std::string(600, '\t') + "\n"),
              0);
    EXPECT_EQ(Show(cards()), (std::vector<std::string>{"GRID|1|||||||", "GRID||||||||", "GRID|2|||||||",
                                                       "GRID||||||||"}));
    vdm_NASFilioClose(m_io);

    ASSERT_EQ(open("SUBCASE 1 " + std::string(400, 'y') + "\n" + std::string(300, '\t') + "LOAD = 2\nSPC = 3\n",
                   "statements.bdf"),
              0);
    std::vector<std::string> names;
    for (vdm_NASFilioReadStatement(m_io); !vdm_NASFilioIsEnd(m_io); vdm_NASFilioReadStatement(m_io)) {
        char name[VDM_NASFILIO_LINE];
        vdm_NASFilioGetName(m_io, name);
        names.emplace_back(name);
    }
    // The tabs of the second line fill the statement's 90 characters before its text.
    EXPECT_EQ(names, (std::vector<std::string>{"SUBCASE", "", "SPC"}));
}

TEST_F(NastranReaderTest, RunawayCardsEndTheReadingWithAFormatError)
{
    // "=(n)" lines: a few bytes may not make millions of cards.
    ASSERT_EQ(open("GRID,1,,0.,0.,0.\n=9999999\n"), 0);
    std::vector<Card> seen = cards();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(m_io->ierr, SYS_ERROR_FORMAT);
    EXPECT_STREQ(m_io->failure, "Too many repeated lines");
    EXPECT_EQ(vsy_ObjectError(m_io), SYS_ERROR_FORMAT);
    vdm_NASFilioClose(m_io);
    // Within the budget; repetitions of earlier lines of the reading count too.
    // The budget when "=(99)" is read (23 bytes read): all of it left; then 7 bytes more.
    ASSERT_EQ(open("GRID,1,,0.,0.,0.\n=(99)\n=(999)\n", "some.bdf"), 0);
    // The budget is VDM_NASFILIO_MAXREPEAT plus VDM_NASFILIO_REPEATPERBYTE for each byte read,
    // less what has been repeated. The first two lines are 17 + 6 = 23 bytes, so this leaves
    // exactly 99 for "=(99)". The 7 bytes of "=(999)\n" then add too little for 999 more, and 1 +
    // 99 = 100 cards are kept.
    m_io->repeated = VDM_NASFILIO_MAXREPEAT + VDM_NASFILIO_REPEATPERBYTE * 23 - 99;
    seen = cards();
    EXPECT_EQ(seen.size(), 100u);
    // Without increments the repeated line is written again unchanged, so its id stays "1".
    EXPECT_EQ(seen.back().fields.at(0), "1"); // the line repeated as written
    EXPECT_STREQ(m_io->failure, "Too many repeated lines");
    vsy_ObjectError(m_io);
    vdm_NASFilioClose(m_io);

    // A card that goes on and on (every blank line continues it).
    ASSERT_EQ(open(Fixed("SET1", {"1"}) + "\n" + std::string(VDM_NASFILIO_MAXFIELDS / 8 + 10, '\n'), "long.bdf"), 0);
    cards();
    EXPECT_EQ(m_io->ierr, SYS_ERROR_FORMAT);
    EXPECT_STREQ(m_io->failure, "Too many fields");
    vsy_ObjectError(m_io);
}

} // namespace

} // namespace nastran_line_reader_test
