// The deck driver and the case control: sections, decks that begin with their bulk data,
// INCLUDE files in every section with their include groups and failures, and the solution
// properties that SOL, SUBCASE, the selections, SET, titles, ANALYSIS and the output
// requests make. Grids and elements come from the tests' own card handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/model/objects/vis_SProp.h"

namespace nastran_deck_test {

namespace {

using nastest::Fixed;

// n grids (ids from firstid on).
std::string Grids(int n, int firstid = 1)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += Fixed("GRID", {std::to_string(firstid + i), "", std::to_string(i) + ".", "0.", "0."}) + "\n";
    return out;
}

// A mesh of n grids and one element (id 1) on the first four.
std::string Mesh(int n = 4, int firstid = 1)
{
    std::string out = Grids(n, firstid);
    out += Fixed("CQUAD4", {"1", "1", std::to_string(firstid), std::to_string(firstid + 1), std::to_string(firstid + 2),
                            std::to_string(firstid + 3)}) +
           "\n";
    return out;
}

class NastranDeckTest : public NastranLibTest
{
protected:
    void SetUp() override
    {
        NastranLibTest::SetUp();
        useTestCards();
    }
};

TEST_F(NastranDeckTest, ADeckThatBeginsWithItsBulkDataIsReadWhole)
{
    // The first card of the deck is not lost; cards before the first GRID are read too.
    read(Fixed("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + "\n" + Grids(4) + "SECOND\n");
    EXPECT_EQ(m_fil->numnodes, 4);
    EXPECT_EQ(m_fil->numelems, 1);
    EXPECT_EQ(m_fil->startsbulk, 1);
    EXPECT_EQ(NastranTestSecondPassCodes(), std::vector<int>{7});
}

TEST_F(NastranDeckTest, SectionsByCendAndBegin)
{
    // ECHO opens the case control in the first pass; the grids of the case control and
    // executive sections are no cards; a bare BEGIN opens the bulk data in both passes.
    read("SOL 101\nECHO = SORT\nSUBCASE 1\nCEND\nSUBCASE 2\nBEGIN\n" + Mesh() + "SECOND\n");
    EXPECT_EQ(m_fil->numnodes, 4);
    EXPECT_EQ(m_fil->numsubcases, 2);
    EXPECT_EQ(NastranTestSecondPassCodes(), std::vector<int>{7});
    // A second BEGIN in the bulk data is a card: the card after it is read.
    close();
    read("CEND\nBEGIN BULK\n" + Mesh() + "BEGIN SUPER=1\nSECOND\n");
    EXPECT_EQ(NastranTestSecondPassCodes(), (std::vector<int>{7, 7}));
    EXPECT_EQ(uninterpreted(), "-5 8 BEGIN|BEGIN SUPER=1\n");
}

// An INCLUDE file that defines grids and elements gets a node group and an element group
// of them, named by the INCLUDE's file-name text; its last card belongs to it, also when
// the deck ends with it.
TEST_F(NastranDeckTest, IncludedGridsAndElementsFormIncludeGroups)
{
    std::string sub;
    for (int i = 1; i <= 10; ++i)
        sub += Fixed("GRID", {std::to_string(100 + i), "", std::to_string(i) + ".", "0.", "0."}) + "\n";
    for (int e = 1; e <= 5; ++e)
        sub += Fixed("CQUAD4", {std::to_string(100 + e), "1", "101", "102", "103", std::to_string(103 + e)}) + "\n";
    nastest::Write(m_dir, "sub.bdf", sub);
    read("BEGIN BULK\n" + Mesh() + "INCLUDE 'sub.bdf'\n" + Fixed("GRID", {"50"}) + "\n");
    EXPECT_EQ(m_fil->numnodes, 15);
    EXPECT_EQ(m_fil->numelems, 6);
    EXPECT_EQ(group(false, 1), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(group(true, 1), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(groupName(false, 1), "'sub.bdf'");
    EXPECT_EQ(groupName(true, 1), "'sub.bdf'");
    EXPECT_GE(datasetIndex("SET.NODE.T:1"), 0);
    EXPECT_EQ(values<int>("SET.ELEM.T:1"), (std::vector<int>{2, 3, 4, 5, 6}));

    close();
    read("BEGIN BULK\n" + Mesh() + "INCLUDE 'sub.bdf'\nENDDATA\n");
    EXPECT_EQ(group(false, 1).size(), 10u);
    EXPECT_EQ(group(true, 1).size(), 5u);
}

TEST_F(NastranDeckTest, IncludeInEverySectionFromTheDecksFolder)
{
    nastest::Write(m_dir, "exec.dat", "SOL 103\n");
    nastest::Write(m_dir, "cases.dat", "SUBCASE 4\n  LOAD = 2\n");
    nastest::Write(m_dir, "sub/Mesh.BDF", Mesh());
    // The deck is read from elsewhere than the current folder; the name with '\' and
    // another case.
    read("INCLUDE 'exec.dat'\nCEND\nINCLUDE 'cases.dat'\nSPC = 1\nBEGIN BULK\nINCLUDE 'sub\\mesh.bdf'\nSECOND\n");
    EXPECT_EQ(m_fil->solnumber, 103);
    EXPECT_EQ(m_fil->numsubcases, 1);
    EXPECT_EQ(m_fil->subcaseid, 4);
    EXPECT_EQ(spropInt(1, 22), 4);
    EXPECT_EQ(spropInt(1, 8), 1);
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{2});
    EXPECT_EQ(m_fil->numnodes, 4);
    EXPECT_EQ(NastranTestSecondPassCodes(), std::vector<int>{7});
}

TEST_F(NastranDeckTest, IncludeFailures)
{
    // A file that includes itself (twice: read exponentially often otherwise) ends with a
    // format error, also where files that cannot be opened are passed over.
    for (int mustexist : {1, 0}) {
        SCOPED_TRACE(mustexist);
        vdm_DataFunSetMode(m_df, 4, mustexist);
        EXPECT_EQ(open("BEGIN BULK\n" + Mesh() + "INCLUDE 'self.bdf'\nINCLUDE 'self.bdf'\n", 0, "self.bdf"),
                  SYS_ERROR_FORMAT);
        expectReport("vdm_NASFil_ssINCLUDE", SYS_ERROR_FORMAT, "INCLUDE files nested too deep or too many");
        close();
    }
    // Files included more often than one reading allows.
    std::string many = "BEGIN BULK\n" + Mesh();
    for (int k = 0; k <= VDM_NASFILIO_MAXOPENS; ++k)
        many += "INCLUDE 'empty.bdf'\n";
    nastest::Write(m_dir, "empty.bdf", "$ nothing\n");
    EXPECT_EQ(open(many), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_ssINCLUDE", SYS_ERROR_FORMAT, "INCLUDE files nested too deep or too many");
    close();
    vdm_DataFunSetMode(m_df, 4, 1);

    // A missing file stops the reading, or with the must-exist flag off is skipped.
    const std::string deck = "BEGIN BULK\nINCLUDE 'none.bdf'\n" + Mesh();
    EXPECT_EQ(open(deck), SYS_ERROR_FILE);
    expectReport("vdm_NASFil_ssINCLUDE", SYS_ERROR_FILE, ("INCLUDE filename= " + m_dir + "/none.bdf").c_str());
    close();
    vdm_DataFunSetMode(m_df, 4, 0);
    read(deck);
    EXPECT_EQ(m_fil->numnodes, 4);
    close();
    vdm_DataFunSetMode(m_df, 4, 1);

    EXPECT_EQ(open("INCLUDE 'open.dat\nCEND\nBEGIN BULK\n" + Mesh()), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_ssINCLUDE", SYS_ERROR_FORMAT, "INCLUDE file name");
    close();
    nastest::Write(m_dir, "binary.bdf", std::string("\x7f\x01\x02", 3));
    EXPECT_EQ(open("BEGIN BULK\n" + Mesh() + "INCLUDE 'binary.bdf'\n"), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_ssINCLUDE", SYS_ERROR_FORMAT, ("INCLUDE filename= " + m_dir + "/binary.bdf").c_str());
}

TEST_F(NastranDeckTest, SolutionNumbersAndNames)
{
    const struct
    {
        const char* sol;
        int number, sclass, soltype;
    } cases[] = {
        {"SOL 101", 101, 1, 1},   {"SOL 600,101", 101, 1, 1}, {"SOL 600", 101, 1, 1},     {"SOL 700,106", 106, 1, 1},
        {"SOL SEMODES", 103, 2, 2}, {"SOL 103", 103, 2, 2},   {"SOL NLSTATIC", 106, 1, 1}, {"SOL 111", 111, 6, 6},
        {"SOL SEDTRAN", 109, 4, 4}, {"SOL 153", 153, 1, 1},   {"SOL 200", 200, 0, 0},     {"SOL XYZ", 101, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sol);
        read(std::string(c.sol) + "\nCEND\nBEGIN BULK\n" + Mesh());
        EXPECT_EQ(m_fil->solnumber, c.number);
        EXPECT_EQ(m_fil->soltype, c.soltype);
        ASSERT_NE(sprop(1), nullptr);
        EXPECT_EQ(sprop(1)->sclass, c.sclass);
        EXPECT_EQ(spropInt(1, 22), 0);
        close();
    }
    read("SOL SEMODES\nCEND\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(spropInt(1, 17), 1);
    EXPECT_EQ(spropInt(1, 26), 1);
    EXPECT_EQ(spropReal(1, 37), 1.0);
    close();
    read("SOL 106\nCEND\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(m_fil->soloption, 1);
    EXPECT_EQ(spropInt(1, 16), 1);
    EXPECT_EQ(spropReal(1, 6), 1.0);
}

TEST_F(NastranDeckTest, SubcasesTheirSelectionsAndTitles)
{
    read("SOL 101\nCEND\nTITLE = Wing box\nSPC = 1\nMPC = 3\nLOAD = 9\n"
         "SUBCASE 1\n  SUBTITLE = first\n  LOAD = 5\n"
         "SUBCASE 2\n  SPC = 2\n  LABEL = second\n  TEMP = 8\n"
         "BEGIN BULK\n" +
         Mesh());
    ASSERT_NE(sprop(2), nullptr);
    EXPECT_EQ(sprop(3), nullptr);
    EXPECT_EQ(m_fil->numsubcases, 2);
    EXPECT_EQ(spropInt(1, 22), 1);
    EXPECT_EQ(spropInt(2, 22), 2);
    // The above-subcase SPC reaches the subcase that selects none; MPC both.
    EXPECT_EQ(spropInt(1, 8), 1);
    EXPECT_EQ(spropReal(1, 9), 1.0);
    EXPECT_EQ(spropInt(2, 8), 2);
    EXPECT_EQ(spropInt(1, 18), 3);
    EXPECT_EQ(spropInt(2, 18), 3);
    EXPECT_EQ(spropText(1, 19), "Wing box");
    EXPECT_EQ(spropText(2, 19), "Wing box");
    EXPECT_EQ(spropText(1, 20), "first");
    EXPECT_EQ(spropText(2, 21), "second");
    EXPECT_EQ(std::string(m_fil->title), "Wing box");
    EXPECT_EQ(std::string(m_fil->subtitle), "");
    // Load selections after the passes: the subcase's own or the global one, then the
    // temperature set.
    EXPECT_EQ(spropInt(1, 2), 1);
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{5});
    EXPECT_EQ(spropInt(2, 2), 2);
    EXPECT_EQ(spropInts(2, 3, 2), (std::vector<int>{9, 8}));
    EXPECT_EQ(spropReal(2, 4), 1.0);
    EXPECT_EQ(spropInt(2, 14), 1);
    EXPECT_EQ(sprop(2)->sclass, 1);
    EXPECT_EQ(spropInt(2, 0), 1);
    close();

    // Selections before any SOL or SUBCASE are ignored; TEMP(INIT) is the initial
    // temperature of a nonlinear static solution only.
    read("LOAD = 4\nSOL 106\nCEND\nTEMP(INIT) = 5\nTEMP(LOAD) = 6\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(spropInt(1, 25), 5);
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{6});
    EXPECT_EQ(spropInt(1, 2), 1);
    close();
    read("SOL 101\nCEND\nTEMP(INIT) = 5\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(spropInt(1, 25), -999);
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{5});
    close();
    // A buckling subcase takes the loads of the subcase before it.
    read("SOL 105\nCEND\nSUBCASE 1\nLOAD = 3\nSUBCASE 2\nMETHOD = 1\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(sprop(2)->sclass, 3);
    EXPECT_EQ(spropInts(2, 3, 1), std::vector<int>{3});
    // ANALYSIS = HEAT makes the analysis heat transfer.
    close();
    read("SOL 153\nCEND\nANALYSIS = HEAT\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(m_fil->analysisclass, 2);
    EXPECT_EQ(spropInt(1, 0), 2);
}

TEST_F(NastranDeckTest, OutputRequestsTheirPrintAndPlotLists)
{
    read("SOL 101\nCEND\nSPCFORCES(PLOT) = ALL\nSUBCASE 1\nDISPLACEMENT = ALL\nSTRESS(PRINT,SORT1) = ALL\n"
         "ESE(PUNCH) = ALL\nSUBCASE 2\nFORCE(PLOT,PRINT) = ALL\nADAPTERR = ALL\nBEGIN BULK\n" +
         Mesh());
    // Request 4 SPC forces: plot only; 0 displacement: both; 1 stress: print only; 3 and 14
    // strain energy: plot only (punch).
    EXPECT_EQ(spropInt(1, 32), 2);
    EXPECT_EQ(spropInts(1, 33, 2), (std::vector<int>{1, 35}));
    EXPECT_EQ(spropInt(1, 30), 4);
    EXPECT_EQ(spropInts(1, 31, 4), (std::vector<int>{1, 98, 3, 51}));
    // Subcase 2 starts from every request read before it and adds its own.
    EXPECT_EQ(spropInts(2, 33, 3), (std::vector<int>{1, 35, 94}));
    EXPECT_EQ(spropInts(2, 31, 6), (std::vector<int>{1, 98, 3, 94, 51, 117}));
    close();
    // Heat transfer: SPC forces and loads as heat flows.
    read("SOL 153\nCEND\nANALYSIS = HEAT\nSPCF = ALL\nOLOAD = ALL\nBEGIN BULK\n" + Mesh());
    EXPECT_EQ(spropInts(1, 33, 2), (std::vector<int>{81, 119}));
}

TEST_F(NastranDeckTest, SetLists)
{
    read("SOL 101\nCEND\nSET 3 = 1, 5 THRU 7, 9\nSET 4 = ALL\nSET 5 = 2, 4,\n 6 THRU 8\nSET 6 = 1, X, 3\n"
         "SET 7 = 3 THRU 1\nSET 3 = 11\nSET 8 = 1 THRU 2000000000\nSET 9 = 5 THRU 7 BY 2, ALL, 12,\n 13\n"
         "BEGIN BULK\n" +
         Mesh(4, 5) + Fixed("GRID", {"100000"}) + "\n");
    EXPECT_EQ(set(3), std::vector<int>{11});
    EXPECT_TRUE(set(4).empty());
    EXPECT_EQ(m_fil->numsets, 7);
    EXPECT_EQ(set(5), (std::vector<int>{2, 4, 6, 7, 8}));
    EXPECT_EQ(set(6), std::vector<int>{1});
    EXPECT_TRUE(set(7).empty());
    // A range of more ids than a deck names walks the ids of the grids and elements.
    EXPECT_EQ(set(8), (std::vector<int>{1, 5, 6, 7, 8, 100000}));
    // BY is not read; the continuation line belongs to the SET, not to the deck.
    EXPECT_EQ(set(9), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(uninterpreted(), "");
}

} // namespace

} // namespace nastran_deck_test
