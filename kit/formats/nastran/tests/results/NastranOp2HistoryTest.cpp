// OUTPUT2 history and special tables: SORT2 element and grid tables, random response
// functions, modal and panel contributions, load-factor and acoustic power histories, each
// written here as a small file and read back through the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_history_test {

namespace {

using namespace op2test;

// Grids 1 to 5 and two quadrilaterals 7 (grids 1 2 3 4) and 8 (2 5 3 4).
void Mesh(Writer& w)
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}};
    for (int n = 0; n < 5; ++n)
        for (const Word& x : {I(n + 1), I(0), R(xyz[n][0]), R(xyz[n][1]), R(0), I(-1), I(0), I(0)})
            grids.push_back(x);
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> quads = {I(2958), I(51), I(177)};
    const int nodes[2][4] = {{1, 2, 3, 4}, {2, 5, 3, 4}};
    for (int e = 0; e < 2; ++e)
        for (const Word& x : {I(7 + e), I(7), I(nodes[e][0]), I(nodes[e][1]), I(nodes[e][2]), I(nodes[e][3]), R(0),
                              R(0), I(0), I(0), R(1), R(1), R(1), R(1), I(-1)})
            quads.push_back(x);
    w.block("GEOM2", {Writer::Record{{quads}, 0}});
}

// An IDENT record titled "HISTORY".
std::vector<Word> Ident(int approach, int tablecode, int type, int subcase, Word w5, int numwde,
                        const std::vector<std::pair<int, Word>>& more = {})
{
    return IdentRecord(approach, tablecode, type, subcase, w5, numwde, more, "HISTORY");
}

// Entries of `words` words: the first word given, then base + 1, base + 2, ...
std::vector<Word> Rows(const std::vector<Word>& firsts, int words, double base)
{
    std::vector<Word> out;
    for (std::size_t s = 0; s < firsts.size(); ++s) {
        out.push_back(firsts[s]);
        for (int k = 1; k < words; ++k)
            out.push_back(R(base + 10.0 * static_cast<double>(s) + k));
    }
    return out;
}

class NastranOp2HistoryTest : public Op2LibTest
{
protected:
    NastranOp2HistoryTest() : Op2LibTest("op2hist_", "h.op2") {}
    // Every dataset name after the model's.
    std::vector<std::string> names(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (int i = 0; i < numDatasets(); ++i) {
            char name[256] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
            if (std::string(name).rfind(prefix, 0) == 0)
                out.push_back(name);
        }
        return out;
    }
    // The values of a complex dataset: two floats a value.
    std::vector<float> pairs(const std::string& name)
    {
        const int index = datasetIndex(name);
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, dsname, &length, &rows, &columns, &type);
        EXPECT_EQ(type, 6) << name;
        std::vector<float> out(2 * static_cast<std::size_t>(length));
        vdm_DataFunReadDataset(m_df, index, out.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        return out;
    }
};

// A SORT2 stress table of two subcases over the same elements and times: one group each,
// both linking to one element index, one step and one time history.
TEST_F(NastranOp2HistoryTest, SortTwoStressesByGroupWithSharedIndexAndSteps)
{
    Writer w;
    w.label();
    Mesh(w);
    std::vector<Writer::Record> parts;
    for (int subcase = 1; subcase <= 2; ++subcase)
        for (int elem = 7; elem <= 8; ++elem) {
            parts.push_back({{Ident(6, 2005, 33, subcase, I(elem * 10 + 1), 17, {{11, I(1)}})}, 0});
            parts.push_back({{Rows({R(0.5), R(1.0), R(1.5)}, 17, 100.0 * subcase + elem)}, 0});
        }
    w.block("OES2", parts);
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> hist = names("HIST.S.");
    ASSERT_EQ(hist.size(), 2u);
    for (const std::string& n : hist) {
        EXPECT_EQ(attribute(n, "Link.Index"), "INDX.ELEM.T:1") << n;
        EXPECT_EQ(attribute(n, "Link.Step"), "HIST.STEP.T:1") << n;
        EXPECT_EQ(attribute(n, "Link.Time"), "HIST.TIME.T:1") << n;
        EXPECT_EQ(locator(n)->kind, -10) << n;
        EXPECT_EQ(locator(n)->parts, 2) << n;
        EXPECT_EQ(locator(n)->steps, 3) << n;
    }
    EXPECT_NE(hist[0], hist[1]);
    EXPECT_EQ(names("HIST.STEP.T").size(), 1u);
    EXPECT_EQ(names("HIST.TIME.T").size(), 1u);
    EXPECT_EQ(values<int>("INDX.ELEM.T:1"), (std::vector<int>{1, 2}));
    EXPECT_EQ(values<int>("HIST.STEP.T:1"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(values<float>("HIST.TIME.T:1"), (std::vector<float>{0.5f, 1.0f, 1.5f}));
    // The values step by step: for the first element the fibre sections of its four corners
    // (the centre values of a QUAD4 entry at each corner), each step's entry words.
    const std::vector<float> s = values<float>(hist[0]);
    ASSERT_EQ(s.size(), 2u * 4 * 6 * 3 * 2);
    const float base = hist[0].find(":2") != std::string::npos ? 200.0f : 100.0f;
    EXPECT_FLOAT_EQ(s[0], base + 7 + 2);
    EXPECT_FLOAT_EQ(s[1], base + 7 + 3);
    // Step 2 of element 1 starts after its two sections of four corners of step 1.
    EXPECT_FLOAT_EQ(s[2 * 4 * 6], base + 7 + 10 + 2);
    close();
}

// A SORT2 grid table without a value kind: the entries' first words are the steps; no
// abscissa history. A grid the model lacks is passed over.
TEST_F(NastranOp2HistoryTest, SortTwoGridTableWithIntegerSteps)
{
    Writer w;
    w.label();
    Mesh(w);
    std::vector<Writer::Record> parts;
    for (int grid : {2, 99, 4}) {
        parts.push_back({{Ident(1, 2001, 0, 1, I(grid * 10 + 1), 8)}, 0});
        std::vector<Word> rows;
        for (int step : {3, 7}) {
            rows.push_back(I(step));
            rows.push_back(I(1));
            for (int k = 0; k < 6; ++k)
                rows.push_back(R(grid * 100 + step * 10 + k));
        }
        parts.push_back({{rows}, 0});
    }
    w.block("OUGV2", parts);
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> hist = names("HIST.D");
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(locator(hist[0])->kind, 3100);
    EXPECT_EQ(attribute(hist[0], "Link.Step"), "HIST.STEP.T:1");
    EXPECT_EQ(attribute(hist[0], "Link.Index"), "INDX.NODE.T:1");
    EXPECT_TRUE(names("HIST.TIME").empty());
    EXPECT_EQ(values<int>("HIST.STEP.T:1"), (std::vector<int>{3, 7}));
    EXPECT_EQ(values<int>("INDX.NODE.T:1"), (std::vector<int>{2, 4}));
    const std::vector<float> d = values<float>(hist[0]);
    ASSERT_EQ(d.size(), 2u * 6 * 2);
    EXPECT_FLOAT_EQ(d[0], 230.0f);
    EXPECT_FLOAT_EQ(d[6], 270.0f);
    EXPECT_FLOAT_EQ(d[12], 430.0f);
    EXPECT_FLOAT_EQ(d[23], 475.0f);
    close();
}

// The buckling arc-length history, the acoustic power (format code 3: magnitude and phase
// in one complex history) and a modal contribution whose eigenvalue word is 0.
TEST_F(NastranOp2HistoryTest, LoadFactorAcousticPowerAndModalContributions)
{
    Writer w;
    w.label();
    Mesh(w);
    w.block("OBCKL", {{{Ident(9, 1, 0, 4, I(0), 2)}, 0}, {{Rows({R(0.25), R(0.5)}, 2, 0.0)}, 0}});
    w.block("OACPWR2", {{{Ident(5, 1, 0, 3, I(12), 3, {{9, I(3)}, {11, T("PANE")}, {12, T("L A ")}})}, 0},
                        {{Rows({R(10.0), R(20.0)}, 3, 5.0)}, 0}});
    // Modal contributions of grid 3, component 2: eigenvalue 0 first (nothing), then modes 4
    // and 9 (and an entry of mode 0 that is not taken).
    std::vector<Word> contrib = {I(4), I(0), R(1), R(2), I(0), I(0), R(5), R(6), I(9), I(0), R(3), R(4)};
    w.block("OUGMC1", {{{Ident(2, 44, 0, 1, I(32), 4, {{6, I(0)}, {8, I(1)}, {11, I(5)}})}, 0},
                       {{contrib}, 0},
                       {{Ident(2, 44, 0, 1, I(32), 4, {{6, R(39.0)}, {7, R(1.0)}, {8, I(1)}, {11, I(5)}})}, 0},
                       {{contrib}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> lf = names("HIST.LOAD_FACT");
    ASSERT_EQ(lf.size(), 1u);
    EXPECT_EQ(attribute(lf[0], "Link.ArcLength"), "HIST.ARCLENGTH.T:1");
    EXPECT_EQ(values<float>("HIST.ARCLENGTH.T:1"), (std::vector<float>{1.0f, 11.0f}));
    EXPECT_EQ(values<float>(lf[0]), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(locator(lf[0])->kind, -67);
    EXPECT_EQ(attribute(lf[0], "DataType"), "Scalar");

    const std::vector<std::string> power = names("HIST.POWER");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(locator(power[0])->form, 6);
    EXPECT_EQ(attribute(power[0], "Link.Frequency"), "HIST.FREQUENCY.T:1");
    EXPECT_EQ(attribute(power[0], "Description").rfind("PANEL A", 0), 0u);
    EXPECT_EQ(pairs(power[0]), (std::vector<float>{6.0f, 7.0f, 16.0f, 17.0f}));

    const std::vector<std::string> modal = names("D");
    std::vector<std::string> rows;
    for (const std::string& n : modal)
        if (n.find(".MOD") != std::string::npos)
            rows.push_back(n);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(locator(rows[0])->kind, 5108);
    EXPECT_EQ(attribute(rows[0], "Link.Index"), "INDX.MODE.T:1");
    EXPECT_EQ(values<int>("INDX.MODE.T:1"), (std::vector<int>{4, 9}));
    EXPECT_EQ(values<float>(rows[0]), (std::vector<float>{1.0f, 3.0f}));
    close();
}

// Random response functions of grid points: a data part of a grid the model lacks is
// passed over; each component goes to its place in the grid's block.
TEST_F(NastranOp2HistoryTest, RandomResponseFunctionsOfGrids)
{
    Writer w;
    w.label();
    Mesh(w);
    std::vector<Writer::Record> parts;
    const int items[][2] = {{2, 3}, {99, 3}, {2, 5}, {5, 4}};
    for (const auto& it : items) {
        parts.push_back({{Ident(5, 1, 0, 1, I(it[0] * 10 + 1), 2, {{6, I(it[1])}})}, 0});
        parts.push_back({{Rows({R(10.0), R(20.0)}, 2, it[0] * 100.0 + it[1] * 10.0)}, 0});
    }
    w.block("PSDF", parts);
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> hist = names("HIST.D");
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(locator(hist[0])->kind, -16);
    EXPECT_EQ(values<int>("INDX.NODE.T:1"), (std::vector<int>{2, 5}));
    const std::string comp = attribute(hist[0], "Link.Component");
    ASSERT_FALSE(comp.empty());
    EXPECT_EQ(values<int>(comp), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(values<float>("HIST.FREQUENCY.T:1"), (std::vector<float>{10.0f, 20.0f}));
    const std::vector<float> d = values<float>(hist[0]);
    ASSERT_EQ(d.size(), 24u);
    // Grid 2: item 3 (component 1) and item 5 (component 3), two steps of six; then grid 5.
    EXPECT_FLOAT_EQ(d[0], 231.0f);
    EXPECT_FLOAT_EQ(d[6], 241.0f);
    EXPECT_FLOAT_EQ(d[2], 251.0f);
    EXPECT_FLOAT_EQ(d[12 + 1], 541.0f);
    EXPECT_FLOAT_EQ(d[12 + 7], 551.0f);
    close();
}

// The SORT2 grid point force balance: the element contributions become element-node
// histories; the balance rows, which have no values of their own here, define nothing.
TEST_F(NastranOp2HistoryTest, SortTwoBalanceKeepsElementContributionsOnly)
{
    Writer w;
    w.label();
    Mesh(w);
    auto entry = [](double step, const char* source, double base) {
        std::vector<Word> e = {R(step), I(0), T(std::string(source).substr(0, 4)), T(std::string(source).substr(4, 4))};
        for (int k = 0; k < 6; ++k)
            e.push_back(R(base + k));
        return e;
    };
    std::vector<Writer::Record> parts;
    // Grid 3 in elements 7 and 8, grid 5 in element 8, each over two times; one APP-LOAD row.
    const int pairs[][2] = {{3, 7}, {3, 8}, {5, 8}, {3, 0}};
    for (const auto& p : pairs) {
        // The first part's second step is an applied-load row: the table has balance rows too.
        const bool first = parts.empty();
        parts.push_back({{Ident(6, 2019, 0, 1, I(p[0] * 10 + 1), 10, {{6, I(p[1])}})}, 0});
        std::vector<Word> rows = entry(0.5, p[1] ? "QUAD4   " : "APP-LOAD", p[0] * 100 + p[1] * 10);
        const std::vector<Word> second =
            entry(1.0, p[1] && !first ? "QUAD4   " : "APP-LOAD", p[0] * 100 + p[1] * 10 + 1000);
        rows.insert(rows.end(), second.begin(), second.end());
        parts.push_back({{rows}, 0});
    }
    w.block("OGPFB2", parts);
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> hist = names("HIST.");
    std::vector<std::string> defined;
    for (const std::string& n : hist)
        if (locator(n))
            defined.push_back(n);
    ASSERT_EQ(defined.size(), 1u) << (hist.empty() ? "" : hist[0]);
    const std::string gpf = defined[0];
    EXPECT_EQ(locator(gpf)->kind, -12);
    EXPECT_EQ(values<int>(attribute(gpf, "Link.Index")), (std::vector<int>{1, 2}));
    const std::vector<float> v = values<float>(gpf);
    ASSERT_EQ(v.size(), 2u * 8 * 6);
    // Element 7 (grids 1 2 3 4): grid 3 is its third node; its step 2 is the applied-load row.
    EXPECT_FLOAT_EQ(v[2 * 6], 370.0f);
    EXPECT_FLOAT_EQ(v[24 + 2 * 6 + 5], 0.0f);
    EXPECT_FLOAT_EQ(v[24 + 3 * 6 + 5], 0.0f);
    // Element 8 (grids 2 5 3 4) after element 7's 48 values: grid 5 second, grid 3 third.
    EXPECT_FLOAT_EQ(v[48 + 6], 580.0f);
    EXPECT_FLOAT_EQ(v[48 + 12], 380.0f);
    close();
}

// Participation SORT1: grid participation skips grids the model lacks; panel
// participation passes over the panels named "0"; SORT2 modal contributions of a panel
// carry its name and link to their frequencies.
TEST_F(NastranOp2HistoryTest, ParticipationAndPanelContributions)
{
    Writer w;
    w.label();
    Mesh(w);
    const std::vector<std::pair<int, Word>> mode = {{6, R(39.0)}, {8, I(1)}};
    w.block("OUGGC1", {{{Ident(2, 50, 0, 1, I(31), 3, mode)}, 0},
                       {{std::vector<Word>{I(4), I(0), R(1.5), I(99), I(0), R(2.5), I(2), I(0), R(3.5)}}, 0}});
    w.block("OUGPC1", {{{Ident(2, 49, 0, 1, I(31), 3, mode)}, 0},
                       {{std::vector<Word>{T("SKIN"), T("A   "), R(4.5), T("0   "), T("    "), R(5.5), T("RIB "),
                                           T("B   "), R(6.5)}},
                        0}});
    w.block("OUGMC2", {{{Ident(5, 44, 0, 1, I(31), 3, {{6, T("SKIN")}, {7, T("A   ")}, {8, I(1)}, {13, I(1)}})}, 0},
                       {{std::vector<Word>{R(10.0), I(0), R(7.5), R(0.0), I(0), R(8.5), R(20.0), I(0), R(9.5)}}, 0}});
    w.endFile();
    read(w.bytes);
    std::string grid, panel, modal;
    for (const std::string& n : names("")) {
        vdm_NASLoc* loc = n.rfind("INDX", 0) == 0 || n.rfind("HIST.FREQ", 0) == 0 ? nullptr : locator(n);
        if (!loc)
            continue;
        (loc->kind == 5111 && n.find(".N:") != std::string::npos ? grid : loc->kind == 5111 ? panel : modal) = n;
    }
    ASSERT_FALSE(grid.empty());
    ASSERT_FALSE(panel.empty());
    ASSERT_FALSE(modal.empty());
    EXPECT_EQ(values<int>(attribute(grid, "Link.Index")), (std::vector<int>{4, 2}));
    EXPECT_EQ(values<float>(grid), (std::vector<float>{1.5f, 3.5f}));
    EXPECT_EQ(attribute(panel, "Link.Name"), "INDX.PANEL.T:1");
    const std::vector<int> words = values<int>("INDX.PANEL.T:1");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(words.data()), 16), "SKINA   RIB B   ");
    EXPECT_EQ(values<float>(panel), (std::vector<float>{4.5f, 6.5f}));
    EXPECT_EQ(modal.rfind("HIST.", 0), 0u) << modal;
    EXPECT_EQ(locator(modal)->kind, 5110);
    EXPECT_EQ(attribute(modal, "PanelName"), "SKINA   ");
    EXPECT_EQ(attribute(modal, "DataType"), "Scalar");
    EXPECT_EQ(attribute(panel, "DataType"), "Scalar");
    EXPECT_EQ(attribute(modal, "Link.Frequency"), "HIST.FREQUENCY.T:1");
    EXPECT_EQ(values<float>("HIST.FREQUENCY.T:1"), (std::vector<float>{10.0f, 20.0f}));
    EXPECT_EQ(values<float>(modal), (std::vector<float>{7.5f, 9.5f}));
    close();
}

// Random response functions of element stresses: the shell sides go to histories of their
// own, each element's block holding every node's values step after step.
TEST_F(NastranOp2HistoryTest, RandomResponseFunctionsOfShellSides)
{
    Writer w;
    w.label();
    Mesh(w);
    // The SORT2 stress table that says which element types the functions belong to.
    w.block("OES2", {{{Ident(6, 2005, 33, 1, I(71), 17, {{11, I(1)}})}, 0}, {{Rows({R(0.5)}, 17, 0.0)}, 0}});
    std::vector<Writer::Record> parts;
    for (int item : {3, 11}) {
        parts.push_back({{Ident(5, 5, 33, 1, I(71), 2, {{6, I(item)}})}, 0});
        parts.push_back({{Rows({R(10.0), R(20.0)}, 2, item * 100.0)}, 0});
    }
    w.block("PSDF", parts);
    w.endFile();
    read(w.bytes);
    std::vector<std::string> sides;
    for (const std::string& n : names("HIST.S."))
        if (locator(n) && locator(n)->kind == -17)
            sides.push_back(n);
    ASSERT_EQ(sides.size(), 2u);
    for (const std::string& n : sides) {
        const int part = locator(n)->section;
        ASSERT_TRUE(part == -1 || part == -2) << n;
        const float value = part == -1 ? 301.0f : 1101.0f;
        const std::vector<float> v = values<float>(n);
        ASSERT_EQ(v.size(), 4u * 6 * 2) << n;
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[6 * k], value) << n << " " << k;
            EXPECT_FLOAT_EQ(v[24 + 6 * k], value + 10.0f) << n << " " << k;
            EXPECT_FLOAT_EQ(v[6 * k + 1], 0.0f) << n << " " << k;
        }
        EXPECT_EQ(values<int>(attribute(n, "Link.Component")),
                  (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    }
    close();
}

// A SORT2 composite table: one data part per element and ply, each entry a step; the plies
// are the element's sections, step after step, its elements listed by id (element 8 is met
// first), their plies' ids in the layer dataset. The interlaminar shears of the CQUAD4 plies
// are a history of their own, unless the library keeps them in the ply stresses.
TEST_F(NastranOp2HistoryTest, SortTwoPlyStressesByStepAndPly)
{
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        Writer w;
        w.label();
        Mesh(w);
        std::vector<Writer::Record> parts;
        // Element 8 with plies 11 and 12, element 7 with plies 21 and 22; a value is
        // 100 x ply + 10 x step + its word.
        for (int elem : {8, 7})
            for (int k = 1; k <= 2; ++k) {
                const int ply = (elem == 7 ? 20 : 10) + k;
                parts.push_back({{Ident(6, 2005, 95, 1, I(elem * 10 + 1), 11)}, 0});
                std::vector<Word> rows;
                for (int step = 0; step < 2; ++step) {
                    rows.push_back(R(0.5 * (step + 1)));
                    rows.push_back(I(ply));
                    for (int word = 2; word < 11; ++word)
                        rows.push_back(R(100.0 * ply + 10.0 * step + word));
                }
                parts.push_back({{rows}, 0});
            }
        w.block("OES2C", parts);
        w.endFile();
        if (inside)
            vdm_NASLibSetOptions(m_lib, VDM_NASLIB_OPT_INTERLAMINAR);
        read(w.bytes);
        std::string plies, shears;
        for (const std::string& n : names("HIST."))
            if (locator(n) && locator(n)->kind == -15 && locator(n)->count == 6)
                (locator(n)->start == 4 ? shears : plies) = n;
        ASSERT_FALSE(plies.empty());
        EXPECT_EQ(shears.empty(), inside);
        EXPECT_EQ(values<int>(attribute(plies, "Link.Index")), (std::vector<int>{1, 2}));
        const std::string layers = attribute(plies, "Link.Layers");
        ASSERT_EQ(layers.rfind("ELEM.LAYS.T:", 0), 0u) << layers;
        EXPECT_EQ(values<int>(layers), (std::vector<int>{21, 22, 11, 12}));
        EXPECT_FALSE(attribute(plies, "Link.Section").empty());
        const std::vector<float> v = values<float>(plies);
        // Two elements of two plies at four nodes over two steps.
        ASSERT_EQ(v.size(), 2u * 2 * 2 * 4 * 6);
        // Element 7 first: step 1 ply 21 at every node, then ply 22; step 2 after both.
        EXPECT_FLOAT_EQ(v[0], 2102.0f);
        EXPECT_FLOAT_EQ(v[1], 2103.0f);
        EXPECT_FLOAT_EQ(v[3], 2104.0f);
        EXPECT_FLOAT_EQ(v[4], inside ? 2106.0f : 0.0f);
        EXPECT_FLOAT_EQ(v[18], 2102.0f);
        EXPECT_FLOAT_EQ(v[24], 2202.0f);
        EXPECT_FLOAT_EQ(v[48], 2112.0f);
        // Element 8's block follows element 7's.
        EXPECT_FLOAT_EQ(v[96], 1102.0f);
        EXPECT_FLOAT_EQ(v[96 + 48 + 24], 1212.0f);
        if (!inside) {
            EXPECT_EQ(attribute(shears, "Link.Layers"), layers);
            const std::vector<float> s = values<float>(shears);
            ASSERT_EQ(s.size(), v.size());
            // The shears are entry words 6 and 5 in the last two places.
            EXPECT_FLOAT_EQ(s[0], 0.0f);
            EXPECT_FLOAT_EQ(s[4], 2106.0f);
            EXPECT_FLOAT_EQ(s[5], 2105.0f);
        }
        close();
        vdm_NASLibEnd(m_lib);
        m_lib = vdm_NASLibBegin();
        ASSERT_NE(m_lib, nullptr);
        vdm_NASLibDataFun(m_lib, m_df);
    }
}

// A SORT2 grid table of complex modes: one word a step, recorded as an eigenvalue history.
TEST_F(NastranOp2HistoryTest, ComplexModeStepsAsEigenvalues)
{
    Writer w;
    w.label();
    Mesh(w);
    std::vector<Word> rows;
    for (double lambda : {2.5, 4.5}) {
        rows.push_back(R(lambda));
        rows.push_back(I(1));
        for (int k = 0; k < 12; ++k)
            rows.push_back(R(k));
    }
    w.block("OUGV2", {{{Ident(9, 3001, 0, 1, I(21), 14, {{9, I(2)}})}, 0}, {{rows}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> hist = names("HIST.D");
    ASSERT_FALSE(hist.empty());
    EXPECT_EQ(attribute(hist[0], "Link.Eigenvalue"), "HIST.EIGENVALUE.T:1");
    EXPECT_EQ(values<float>("HIST.EIGENVALUE.T:1"), (std::vector<float>{2.5f, 4.5f}));
    close();
}

// A SORT2 force table of a model with acoustic elements: the fluid elements' data parts give
// element histories of acoustic velocity, acceleration and, when their entries carry one,
// pressure; without structural data parts nothing structural is listed.
TEST_F(NastranOp2HistoryTest, SortTwoFluidElementsGiveAcousticHistories)
{
    struct Case
    {
        bool structural;
        bool pressure;
        std::vector<std::string> expected;
    } cases[] = {
        {false, true, {"HIST.A.[ACOUSTIC].E:1", "HIST.V.[ACOUSTIC].E:1", "HIST.PRES.[ACOUSTIC].E:1"}},
        {false, false, {"HIST.A.[ACOUSTIC].E:1", "HIST.V.[ACOUSTIC].E:1"}},
        {true, true, {"HIST.SFM.EL:1", "HIST.A.[ACOUSTIC].E:1", "HIST.V.[ACOUSTIC].E:1", "HIST.PRES.[ACOUSTIC].E:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressure);
        Writer w;
        w.label();
        AcousticModel(w, true);
        std::vector<Writer::Record> parts;
        std::vector<Word> rows;
        for (int step = 0; step < 2; ++step) {
            rows.push_back(R(0.5 * (step + 1)));
            for (int k = 1; k < 9; ++k)
                rows.push_back(R(10.0 * step + k));
            rows.push_back(c.pressure ? R(10.0 * step + 9) : I(-1));
        }
        parts.push_back({{Ident(6, 2004, 77, 1, I(3011), 10)}, 0});
        parts.push_back({{rows}, 0});
        if (c.structural) {
            parts.push_back({{Ident(6, 2004, 33, 1, I(1011), 9)}, 0});
            parts.push_back({{Rows({R(0.5), R(1.0)}, 9, 50.0)}, 0});
        }
        w.block("OEF2", parts);
        w.endFile();
        read(w.bytes);
        std::vector<std::string> got;
        for (const std::string& n : names("HIST."))
            if (n.rfind("HIST.STEP", 0) != 0 && n.rfind("HIST.TIME", 0) != 0)
                got.push_back(n);
        EXPECT_EQ(got, c.expected);
        // The fluid element (index 1) first: its words step by step (words 10 the pressures).
        if (c.pressure) {
            const std::vector<float> p = values<float>("HIST.PRES.[ACOUSTIC].E:1");
            ASSERT_EQ(p.size(), c.structural ? 4u : 2u);
            EXPECT_FLOAT_EQ(p[0], 9.0f);
            EXPECT_FLOAT_EQ(p[1], 19.0f);
        }
        EXPECT_EQ(values<float>("HIST.V.[ACOUSTIC].E:1")[3], 16.0f);
        close();
        vdm_NASLibEnd(m_lib);
        m_lib = vdm_NASLibBegin();
        ASSERT_NE(m_lib, nullptr);
        vdm_NASLibDataFun(m_lib, m_df);
    }
}

// The complex eigenvalue table (CLAMA: mode, order, eigenvalue real and imaginary part,
// frequency, damping, one more word) fills the complex-eigenvalue store: a SORT2 grid table
// of complex modes whose entries name modes 1 to 3 gets their eigenvalues as its complex
// eigenvalue history, and the solution's number of complex modes is the store's, whatever
// real eigenvalue table follows. A table naming a mode the store lacks keeps one value a step.
TEST_F(NastranOp2HistoryTest, ComplexEigenvalueTableGivesComplexModeSteps)
{
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        Writer w;
        w.label();
        Mesh(w);
        std::vector<Word> ident(146, I(0));
        ident[9] = I(7);
        std::vector<Word> modes;
        for (int m = 1; m <= 3; ++m)
            for (const Word& x : {I(m), I(m), R(-0.5 * m), R(10.0 * m), R(1.5 * m), R(0.1), R(0)})
                modes.push_back(x);
        w.block("CLAMA", {{{ident}, 0}, {{modes}, 0}});
        std::vector<Word> real(146, I(0));
        real[9] = I(7);
        w.block("LAMA", {{{real}, 0}, {{Rows({I(1), I(2), I(3), I(4), I(5)}, 7, 0.0)}, 0}});
        std::vector<Word> rows;
        for (int m : {2, known ? 3 : 4}) {
            rows.push_back(I(m));
            for (int k = 0; k < 13; ++k)
                rows.push_back(R(m + 0.5 * k));
        }
        w.block("OUGV2", {{{Ident(9, 3001, 0, 1, I(21), 14, {{9, I(2)}})}, 0}, {{rows}, 0}});
        w.endFile();
        read(w.bytes);
        const std::vector<std::string> hist = names("HIST.D");
        ASSERT_FALSE(hist.empty());
        EXPECT_EQ(attribute(hist[0], "Link.Eigenvalue"), "HIST.EIGENVALUE.T:1");
        if (known)
            EXPECT_EQ(pairs("HIST.EIGENVALUE.T:1"), (std::vector<float>{-1.0f, 20.0f, -1.5f, 30.0f}));
        else
            EXPECT_EQ(values<float>("HIST.EIGENVALUE.T:1").size(), 2u);
        ASSERT_NE(m_lib->control, nullptr);
        EXPECT_EQ(m_lib->control->nummodes, 5);
        void* p = nullptr;
        vsy_ListGet(m_lib->control->sprops, 1, &p);
        ASSERT_NE(p, nullptr);
        int complexmodes = 0;
        vis_SPropValueInteger(static_cast<vis_SProp*>(p), 39, &complexmodes);
        EXPECT_EQ(complexmodes, 3);
        close();
        vdm_NASLibEnd(m_lib);
        m_lib = vdm_NASLibBegin();
        ASSERT_NE(m_lib, nullptr);
        vdm_NASLibDataFun(m_lib, m_df);
    }
}

} // namespace

} // namespace nastran_op2_history_test
