// The bulk-data library's object and operations: the card table, the interface slots, open
// and close with their failures, the queries, the record of uninterpreted cards, a deck that
// completes both passes (with the tests' own card handlers) and the datasets of its model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/connect/vis_Connect.h"

namespace nastran_library_test {

namespace {

using nastest::Fixed;

// Only trailing blanks are removed, so a text field padded to its width compares with its plain
// text; a string of blanks becomes empty.
std::string RTrimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST(NastranCardTable, EveryCardOnceInOrderWithItsPassAndCode)
{
    // The counts hold together: 92 first-pass rows plus 85 second-pass rows make the 177, so every
    // row has pass 1 or 2.
    ASSERT_EQ(vdm_NASFil_NumCards, 177);
    int first = 0, second = 0, again = 0;
    for (int k = 0; k < vdm_NASFil_NumCards; ++k) {
        const vdm_NASFilCard& row = vdm_NASFil_Cards[k];
        // Each name must sort strictly after the one before it, which also rules out a name
        // appearing twice in the table.
        if (k > 0)
            EXPECT_LT(std::strcmp(vdm_NASFil_Cards[k - 1].name, row.name), 0) << row.name;
        first += row.pass == 1;
        second += row.pass == 2;
        again += row.code2 != 0;
        // The lookup must return the row's own address, not a copy or another row with an equal
        // name.
        EXPECT_EQ(vdm_NASFil_FindCard(vdm_NASFil_Cards, vdm_NASFil_NumCards, row.name), &row);
    }
    EXPECT_EQ(first, 92);
    EXPECT_EQ(second, 85);
    // Exactly two rows have a second-pass code, and the rows below show both of them: CWELD and
    // CHBDYE, each with code2 2.
    EXPECT_EQ(again, 2);
    // Name, pass, code, second-pass code.
    const struct
    {
        const char* name;
        int pass, code, code2;
    } rows[] = {
        {"GRID", 1, 0, 0},     {"CORD2S", 1, 4, 0},  {"CQUAD4", 1, 3, 0},   {"CHEXCZ", 1, 0, 0},
        {"CPYRAM", 1, 83, 0},  {"CWELD", 1, 1, 2},   {"CHBDYE", 1, 1, 2},   {"CELAS3", 1, 10, 0},
        {"CDAMP4", 1, 19, 0},  {"RJOINT", 1, 82, 0}, {"PLOTPYR", 1, 140, 0}, {"VUGSPE", 1, 0, 0},
        {"VHMNAME", 2, 0, 0},  {"PCOMPG1", 2, 2, 0}, {"SPC1", 2, 2, 0},     {"SLOAD", 2, 19, 0},
        {"MATT9", 2, 9, 0},    {"MATT8", 2, 8, 0},   {"RADBC", 2, 0, 0},    {"TABLES1", 2, 4, 0}, {"CYSYM", 2, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const vdm_NASFilCard* row = vdm_NASFil_FindCard(vdm_NASFil_Cards, vdm_NASFil_NumCards, r.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->pass, r.pass);
        EXPECT_EQ(row->code, r.code);
        EXPECT_EQ(row->code2, r.code2);
    }
    // The lookup matches whole names and is case-sensitive. Of these names only CQUAD is in the
    // table; GRID*, CQUAD40, grid and the empty name are not.
    for (const char* absent : {"", "ABCD", "GRID*", "CQUAD", "CQUAD40", "grid"})
        EXPECT_EQ(vdm_NASFil_FindCard(vdm_NASFil_Cards, vdm_NASFil_NumCards, absent) != nullptr,
                  std::strcmp(absent, "CQUAD") == 0)
            << absent;
}

TEST_F(NastranLibTest, SlotsSettingsAndTheirFailures)
{
    // The two lists together cover slots 1 to 33: 22 are set and 11 are not.
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 15, 16, 17, 19, 20, 23, 24, 25, 26, 28, 29, 30})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 1) << slot;
    for (int slot : {5, 8, 10, 12, 18, 21, 22, 27, 31, 32, 33})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;

    // Each entry gives the call that must fail, the function named in its report, the error code
    // and the report's text; the library's own error field is passed along with them.
    const std::vector<KitFailure> failures = {
        {"vdm_NASFilSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_NASFilSetMode(m_fil, 3, 1); }},
        {"vdm_NASFilGetInteger", SYS_ERROR_ENUM, "type= 2",
         [&] {
             int v = 0;
             vdm_NASFilGetInteger(m_fil, 2, &v);
         }},
        {"vdm_NASFilGetString", SYS_ERROR_ENUM, "type= 1",
         [&] {
             char text[VDM_NASFIL_PROGRESS];
             vdm_NASFilGetString(m_fil, 1, text);
         }},
        {"vdm_NASFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
         [&] {
             int v = 0;
             vdm_NASFilGetNumEntities(m_fil, 2, &v);
         }},
        {"vdm_NASFilClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_NASFilClose(m_fil); }},
        {"vdm_NASFilAppend", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_NASFilAppend(m_fil, "a.op2", 10); }},
        {"vdm_NASFilReadDataset", SYS_ERROR_VALUE, "idst= -1",
         [&] {
             int v = 0;
             vdm_NASFilReadDataset(m_fil, -1, &v);
         }},
        {"vdm_NASFilReadDataset", SYS_ERROR_VALUE, "idst= 0",
         [&] {
             int v = 0;
             vdm_NASFilReadDataset(m_fil, 0, &v);
         }},
        {"vdm_NASFilOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
         [&] { vdm_NASFilOpen(m_fil, 1, "deck.bdf", VDM_NASFIL_TYPE); }},
        {"vdm_NASFilOpen", SYS_ERROR_ENUM, "type= 10", [&] { vdm_NASFilOpen(m_fil, 0, "deck.bdf", 10); }},
    };
    expectFailures(failures, &m_fil->ierr);
    // None of the failing calls, including the two Opens, left the library open.
    EXPECT_EQ(m_fil->opentype, 0);

    // Settings before an open.
    vdm_DataFunSetMode(m_df, 1, 7);
    vdm_DataFunSetMode(m_df, 2, 1);
    vdm_DataFunSetMode(m_df, 4, 0);
    // Mode 1 goes to mode1, mode 2 to keepconnect and mode 4 to includemustexist. Mode 4 is the
    // must-exist flag of INCLUDE files.
    EXPECT_EQ(m_fil->mode1, 7);
    EXPECT_EQ(m_fil->keepconnect, 1);
    EXPECT_EQ(m_fil->includemustexist, 0);
    vdm_DataFunSetMode(m_df, 2, 0);
    vdm_DataFunSetOptions(m_df, 0x50);
    // The option word 0x50 sets both doubleprec and option64.
    EXPECT_EQ(m_fil->doubleprec, 1);
    EXPECT_EQ(m_fil->option64, 1);
    vdm_DataFunSetOptions(m_df, 0);
    vdm_DataFunSetParams(m_df, 1, 2, 3, 4);
    // The fourth parameter lands in params[3].
    EXPECT_EQ(m_fil->params[3], 4);
    int value = -1;
    vdm_DataFunGetInteger(m_df, 1, &value);
    // Integer 1 is the open state: NEVER before any open, OPENING after an open that failed while
    // reading, OPENED after a full read.
    EXPECT_EQ(value, VDM_NASFIL_NEVER);
    vdm_DataFunGetInteger(m_df, -1, &value);
    // Integer -1 is the number of uninterpreted cards, which is 0 before any deck is read.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
}

TEST_F(NastranLibTest, DecksThatCannotBeOpenedLeaveTheLibraryClosed)
{
    const std::string missing = m_dir + "/missing.bdf";
    // A missing file and a file whose first bytes are binary both fail in Open and name the file.
    // The library stays closed (opentype 0), so no Close is needed.
    EXPECT_EQ(openPath(missing), SYS_ERROR_FILE);
    expectReport("vdm_NASFilOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
    const std::string binary = nastest::Write(m_dir, "binary.bdf", std::string("\x01\x02\x03 GRID", 8));
    EXPECT_EQ(openPath(binary), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFilOpen", SYS_ERROR_FORMAT, ("filename= " + binary).c_str());
    EXPECT_EQ(m_fil->opentype, 0);

    // Grids without elements: the reading stops after the first pass (no grid handler in the
    // library's own table yet: no node either); the library stays open for Close.
    EXPECT_EQ(open("BEGIN BULK\n" + Fixed("GRID", {"1"}) + "\nENDDATA\n"), SYS_ERROR_OPERATION);
    // This failure comes from the bulk-data reader after the file was opened. The state stays
    // OPENING and opentype stays set, so a second Open is refused and so is a status change, until
    // Close is called.
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION, "No nodes or elements defined");
    int value = 0;
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_NASFIL_OPENING);
    EXPECT_EQ(m_fil->opentype, VDM_NASFIL_TYPE);
    EXPECT_EQ(open(Fixed("GRID", {"1"}) + "\n"), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFilOpen", SYS_ERROR_OPERATION, "Library already open");
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFilSetStatus", SYS_ERROR_OPERATION, "status= 2");
    close();
    expectNoReport();
    EXPECT_EQ(m_fil->opentype, 0);

    // With the tests' handlers, grids alone still end the reading; so do elements alone.
    useTestCards();
    // A lone GRID card, with no element card, still fails with the test handlers in place.
    EXPECT_EQ(open(Fixed("GRID", {"1"}) + "\n"), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION, "No nodes or elements defined");
    close();
}

TEST_F(NastranLibTest, StatusTwoOnlyNamesTheFileToWrite)
{
    vdm_DataFunSetStatus(m_df, 2);
    // With status 2 set before Open, the path is only recorded in writename and nothing is read,
    // so there are 0 nodes.
    EXPECT_EQ(openPath(m_dir + "/new.bdf"), 0);
    EXPECT_EQ(m_fil->opentype, VDM_NASFIL_TYPE);
    EXPECT_EQ(std::string(m_fil->writename), m_dir + "/new.bdf");
    EXPECT_EQ(m_fil->numnodes, 0);
    // The writer's failure, then the library's report of it under its own name.
    vdm_DataFunWriteModel(m_df, nullptr);
    // A null object given to the writer gives two reports in order: first the writer's, then the
    // library's under its own name.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_NASFwtWriteModel|5|GridFun\nvdm_NASFilWriteModel|5|\n");
    vdm_DataFunWriteState(m_df, nullptr, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_NASFwtWriteState|5|GridFun\nvdm_NASFilWriteState|5|\n");
    close();
}

// A deck that reads through both passes with the tests' grid and element handlers: the open
// completes, the cards that nothing interprets are recorded with their lines, and the
// model's datasets are defined and read.
TEST_F(NastranLibTest, ADeckReadThroughBothPasses)
{
    useTestCards();
    const std::string deck = "ID X\nSOL 101\nCEND\nTITLE = Small plate\nECHO = NONE\nBEGIN BULK\n" +
                             Fixed("GRID", {"10", "", "0.", "0.", "0."}) + "\n" +
                             Fixed("GRID", {"20", "", "1.", "0.", "0."}) + "\n" +
                             Fixed("GRID", {"30", "", "1.", "1.", "0."}) + "\n" +
                             Fixed("GRID", {"40", "", "0.", "1.", "0."}) + "\n" +
                             Fixed("CQUAD4", {"7", "1", "10", "20", "30", "40"}) + "\n" + "$ remark\n" +
                             Fixed("ABCD", {"1"}) + "\n" + "SECOND,1\nTWICE,2\nENDDATA\n";
    read(deck);
    EXPECT_EQ(m_fil->numnodes, 4);
    EXPECT_EQ(m_fil->numelems, 1);
    int value = 0;
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_NASFIL_OPENED);
    char progress[VDM_NASFIL_PROGRESS];
    vdm_DataFunGetString(m_df, 2, progress);
    EXPECT_STREQ(progress, "pass 2 line number 1");
    // Entity type 1 counts the nodes (4) and type 4 the elements (1).
    vdm_DataFunGetNumEntities(m_df, 1, &value);
    EXPECT_EQ(value, 4);
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    EXPECT_EQ(value, 1);
    // The element's nodes became node indices after the passes.
    int n = 0, nodes[4];
    vis_ConnectElemNode(m_fil->connect, 1, &n, nodes);
    // Grid ids 10, 20, 30 and 40 map to indices 1 to 4, in the order their GRID cards appear.
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{1, 2, 3, 4}));
    // The second-pass card ran once with its code, the first-pass one again with its second.
    EXPECT_EQ(NastranTestSecondPassCodes(), (std::vector<int>{1, 7, 2}));
    // Uninterpreted: the executive and case-control statements nothing takes, the unknown
    // card; with their lines.
    EXPECT_EQ(uninterpreted(), "-5 1 ID|ID X\n-5 5 ECHO|ECHO = NONE\n-5 13 ABCD|ABCD    1\n");
    vdm_DataFunGetInteger(m_df, -1, &value);
    // Integer -1 gives the count (3). That count sizes the arrays that integers -2 (lines) and -3
    // (codes) fill.
    ASSERT_EQ(value, 3);
    std::vector<int> lines(3), codes(3);
    vdm_DataFunGetInteger(m_df, -2, lines.data());
    vdm_DataFunGetInteger(m_df, -3, codes.data());
    EXPECT_EQ(lines, (std::vector<int>{1, 5, 13}));
    EXPECT_EQ(codes, (std::vector<int>{-5, -5, -5}));

    // Datasets: the model's parameters and texts, the solution property of SOL 101.
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    // At least 14 integer parameters are expected; only some positions are checked.
    ASSERT_GE(parameters.size(), 14u);
    EXPECT_EQ(parameters[0], 4);
    EXPECT_EQ(parameters[1], 1);
    EXPECT_EQ(parameters[2], 3);
    EXPECT_EQ(parameters[3], 6);
    EXPECT_EQ(parameters[8], 1);
    EXPECT_EQ(parameters[9], 1);
    EXPECT_EQ(parameters[13], 18);
    const std::vector<int> texts = values<int>("PARAMETER.HOL.T");
    // The texts are packed into ints. Read as bytes, the title starts at byte 0, is ended by a NUL
    // at byte 11, and "NASTRAN" starts at byte 80. With 4-byte ints, 24 ints make 96 bytes, which
    // covers bytes 80 to 87.
    ASSERT_GE(texts.size(), 24u);
    const char* bytes = reinterpret_cast<const char*>(texts.data());
    EXPECT_EQ(std::string(bytes, 11), "Small plate");
    EXPECT_EQ(bytes[11], '\0');
    EXPECT_EQ(std::string(bytes + 80), "NASTRAN");
    EXPECT_GE(datasetIndex("X.N"), 0);
    EXPECT_GE(datasetIndex("SOLN.T"), 0);
    EXPECT_GE(datasetIndex("GLOB.HOL.T"), 0);
    // There is no INCLUDE in this deck, so no include set is defined.
    EXPECT_EQ(datasetIndex("SET.NODE.T:1"), -1);
    int count = 0;
    vdm_DataFunGetNumDatasets(m_df, &count);
    EXPECT_EQ(m_fil->numdatasets, count);
    // Dataset indices run from 0 to count-1, so count itself is out of range and fails with
    // SYS_ERROR_VALUE.
    vdm_DataFunReadDataset(m_df, count, nodes);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_NASFilReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(count)).c_str());

    // Closed and opened again: the model of the second deck only.
    close();
    // After Close and a new read, counts and the uninterpreted record come from the second deck
    // only. The CBND card counts as the one element here.
    read("BEGIN BULK\n" + Fixed("GRID", {"1"}) + "\n" + Fixed("GRID", {"2"}) + "\n" +
         Fixed("CBND", {"5", "", "1", "2"}) + "\n");
    EXPECT_EQ(m_fil->numnodes, 2);
    EXPECT_EQ(m_fil->numelems, 1);
    EXPECT_EQ(uninterpreted(), "");
}

// Every allocation of a library's life (creation, a deck with an INCLUDE file and a case
// control, its datasets) may fail: the failure is reported or the open fails, and nothing
// is left allocated.
TEST_F(NastranLibTest, EveryAllocationFailureLeavesNothing)
{
    nastest::Write(m_dir, "sub.bdf", Fixed("GRID", {"2"}) + "\n" + Fixed("CQUAD4", {"3", "", "1", "2", "2", "1"}) + "\n");
    const std::string deck = nastest::Write(m_dir, "deck.bdf",
                                            "SOL 101\nCEND\nSUBCASE 1\nSET 1 = 1 THRU 5\nDISP = ALL\nBEGIN BULK\n" +
                                                Fixed("GRID", {"1"}) + "\nINCLUDE 'sub.bdf'\n" + Fixed("ABCD", {"1"}) + "\n");
    // The test table is fetched through m_fil and then the original table is put back. So m_fil
    // keeps its own table, and only each library made inside the loop gets the test cards.
    const vdm_NASFilCard* cards = m_fil->cards;
    useTestCards();
    const vdm_NASFilCard* testcards = m_fil->cards;
    const int numtest = m_fil->numcards;
    m_fil->cards = cards;
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_NASFil* fil = vdm_NASFilBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        // Either Begin may fail and return null. Both End calls still run, so nothing made before
        // the failure stays allocated.
        if (fil && df) {
            fil->cards = testcards;
            fil->numcards = numtest;
            vdm_NASFilDataFun(fil, df);
            vdm_DataFunOpen(df, 0, deck.c_str(), VDM_NASFIL_TYPE);
            if (vdm_DataFunError(df) == 0) {
                int count = 0;
                vdm_DataFunGetNumDatasets(df, &count);
                EXPECT_GT(count, 0);
            }
            vdm_DataFunClose(df);
            vdm_DataFunError(df);
        }
        vdm_DataFunEnd(df);
        vdm_NASFilEnd(fil);
        // Reports are cleared on each run, so one run's reports do not carry into the next run's
        // checks.
        clearReports();
    }));
}

// A combination card read into its record: each field's kind and value.
TEST_F(NastranLibTest, CombinationCardsKeepTheKindOfEachField)
{
    const std::string deck = nastest::Write(m_dir, "load.bdf",
                                            Fixed("LOAD", {"2", "1.", "1.", "1", "2.5", "ABC", "", "3"}, "+L") +
                                                "\n" + Fixed("+L", {"-4", "1.5-3"}) + "\n");
    int status = -1;
    // The card is read through the io object directly, line first and then card. The combination
    // is built from that current card.
    vdm_NASFilioOpen(m_fil->io, deck.c_str(), &status);
    ASSERT_EQ(status, 0);
    vdm_NASFilioReadLine(m_fil->io);
    vdm_NASFilioReadCard(m_fil->io);
    ASSERT_EQ(vdm_NASFil_AddCombination(m_fil, VDM_NASFIL_LOAD), 0);
    // The same card is added as both kinds. The counts are kept per kind, so each is 1, and the
    // LOAD record is at list index 0 because it was added first.
    ASSERT_EQ(vdm_NASFil_AddCombination(m_fil, VDM_NASFIL_SPCADD), 0);
    EXPECT_EQ(m_fil->numloadcomb, 1);
    EXPECT_EQ(m_fil->numspcadd, 1);
    void* object = nullptr;
    vsy_ListGet(m_fil->combinations, 0, &object);
    ASSERT_NE(object, nullptr);
    const auto* c = static_cast<const vdm_NASFilCombination*>(object);
    EXPECT_EQ(c->kind, VDM_NASFIL_LOAD);
    ASSERT_EQ(c->count, 16);
    // The kinds are 1 for an integer, 4 for a real and 3 for text. The blank seventh field is read
    // as text.
    const int kinds[] = {1, 4, 4, 1, 4, 3, 3, 1, 1, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c->kinds[i], kinds[i]) << i;
    EXPECT_EQ(c->ints[0], 2);
    EXPECT_EQ(c->reals[1], 1.0);
    EXPECT_EQ(c->ints[3], 1);
    EXPECT_EQ(c->reals[4], 2.5);
    EXPECT_EQ(RTrimmed(c->texts[5]), "ABC");
    EXPECT_EQ(c->ints[7], 3);
    EXPECT_EQ(c->ints[8], -4);
    EXPECT_DOUBLE_EQ(c->reals[9], 0.0015);
    // An integer field leaves its real and text slots empty: field 0 holds 2 in ints only.
    EXPECT_EQ(c->reals[0], 0.0);
    EXPECT_STREQ(c->texts[0], "");
    vdm_NASFilioClose(m_fil->io);
}

TEST_F(NastranLibTest, AHandlerThatFailsEndsTheReading)
{
    useTestCards();
    // The FAIL card's handler error ends the read during the first pass, so no second-pass card
    // runs.
    EXPECT_EQ(open("BEGIN BULK\n" + Fixed("GRID", {"1"}) + "\n" + Fixed("CQUAD4", {"1", "", "1", "1", "1", "1"}) +
                   "\nFAIL\nSECOND\n"),
              SYS_ERROR_VALUE);
    expectReport("TestFail", SYS_ERROR_VALUE, "card refused");
    EXPECT_TRUE(NastranTestSecondPassCodes().empty());
}

TEST_F(NastranLibTest, AnElementOnAnUndefinedGridIsReported)
{
    useTestCards();
    // Element 9 refers to grid 5, which no GRID card defines. This is found after the cards are
    // read and fails the open.
    EXPECT_EQ(open("BEGIN BULK\n" + Fixed("GRID", {"1"}) + "\n" + Fixed("CQUAD4", {"9", "", "1", "1", "1", "5"}) +
                   "\n"),
              SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION,
                 "Undefined element connection, element= 9, index= 1, node= 5");
}

// A boundary element whose id is also another element's gets a new id above the largest; one
// that clashes with none keeps its own.
TEST_F(NastranLibTest, BoundaryElementIdsJoinTheElementIds)
{
    useTestCards();
    const std::string grids = "BEGIN BULK\n" + Fixed("GRID", {"1"}) + "\n" + Fixed("GRID", {"2"}) + "\n";
    // The cards are CQUAD4 7, CBND 7, CQUAD4 30 and CBND 4. The resulting ids are 7, 31, 30 and
    // 32: both boundary elements get ids above the largest element id (30), in card order,
    // including CBND 4.
    read(grids + Fixed("CQUAD4", {"7", "", "1", "2", "2", "1"}) + "\n" + Fixed("CBND", {"7", "", "1", "2"}) + "\n" +
         Fixed("CQUAD4", {"30", "", "1", "2", "2", "1"}) + "\n" + Fixed("CBND", {"4", "", "1", "2"}) + "\n");
    std::vector<int> ids;
    for (int e = 1; e <= m_fil->numelems; ++e) {
        int id = 0;
        vis_ConnectElemAssoc(m_fil->connect, VIS_ASSOC_USERID, 1, &e, &id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int>{7, 31, 30, 32}));
    close();
    // With no clash (CQUAD4 7 and CBND 8), the boundary element, element 2, keeps its id 8.
    read(grids + Fixed("CQUAD4", {"7", "", "1", "2", "2", "1"}) + "\n" + Fixed("CBND", {"8", "", "1", "2"}) + "\n");
    int id = 0, e = 2;
    vis_ConnectElemAssoc(m_fil->connect, VIS_ASSOC_USERID, 1, &e, &id);
    EXPECT_EQ(id, 8);
}

} // namespace

} // namespace nastran_library_test
