// The force text files beside a state database: spot-weld forces ("swforc") as history
// datasets over the welds and one dataset per step, nodal contact forces ("ncforc") as
// datasets of the states their output times belong to, each over the entities the file names
// (its index dataset), and the index, step and time datasets read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

namespace d3plot_force_test {

namespace {

using namespace d3test;

// Three beams in a row (nodes 11 to 14, beams 101 to 103 by their user ids) and one state of
// coordinates per time.
Family ForceModel(const std::vector<double>& times)
{
    Family fam;
    Control c;
    c[NUMNP] = 4;
    c[IU] = 1;
    c[NEL2] = 3;
    c[NUMMAT2] = 1;
    c[NV1D] = 6;
    c[NARBS] = 10 + 4 + 3;
    c.write(fam);
    for (int k = 0; k < 4; ++k)
        fam.reals({double(k), 0.0, 0.0});
    fam.ints({1, 2, 2, 0, 0, 1, 2, 3, 3, 0, 0, 1, 3, 4, 4, 0, 0, 1});
    fam.ints({4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    fam.ints({11, 12, 13, 14, 101, 102, 103});
    for (double t : times) {
        fam.r(t);
        for (int k = 0; k < 4; ++k)
            fam.reals({k + t, 0.0, 0.0});
        for (int k = 0; k < 3; ++k)
            fam.reals({1, 2, 3, 4, 5, 6});
    }
    fam.endMarker();
    return fam;
}

// Line feeds as written, or with a carriage return before each.
std::string Lines(const std::string& text, bool crlf)
{
    if (!crlf)
        return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Spot-weld blocks at the times 0.1, 0.2, 0.3 ..., each with the welds of the given element
// ids: weld w of block k has axial force 10 k + w, shear force 20 k + w and length 30 k + w.
// Every block ends with an empty line unless `lastEnds` is false for the last one.
std::string Swforc(const std::vector<int>& elements, int blocks, bool lastEnds = true)
{
    std::string text = SwforcHeader();
    for (int k = 1; k <= blocks; ++k) {
        text += SwforcBlockHeader(0.1 * k);
        for (std::size_t w = 1; w <= elements.size(); ++w)
            text += SwforcLine(static_cast<int>(w), 10.0 * k + w, 20.0 * k + w, 0.1 * k, elements[w - 1], 30.0 * k + w);
        if (k < blocks || lastEnds)
            text += "\n";
    }
    return text;
}

class D3plotForce : public D3plotLibFixture
{
protected:
    // Writes the database and its force files into a folder of the case and opens it.
    int openWith(const std::string& name, const Family& fam, const std::string* swforc, const std::string* ncforc,
                 const char* swname = "swforc", const char* ncname = "ncforc")
    {
        const std::string dir = folder(name);
        if (swforc)
            KitTestWriteFile(dir + "/" + swname, *swforc);
        if (ncforc)
            KitTestWriteFile(dir + "/" + ncname, *ncforc);
        return openPath(fam.write(dir).front());
    }
    // The names of the datasets that begin with the text.
    std::vector<std::string> namesWith(const std::string& start)
    {
        std::vector<std::string> out;
        for (const std::string& n : names())
            if (n.compare(0, start.size(), start) == 0)
                out.push_back(n);
        return out;
    }
};

TEST_F(D3plotForce, SpotWeldsGiveHistoriesOverTheirStepsAndOneDatasetPerStep)
{
    const struct
    {
        const char* name;
        bool crlf;
        bool lastEnds;
        int steps;
        const char* file;
    } cases[] = {
        // Three blocks and the empty line after the last: the pass that meets the end of the
        // file is a step too.
        {"lf", false, true, 4, "swforc"},
        {"crlf", true, true, 4, "swforc"},
        // The file's name in another case.
        {"case", false, true, 4, "SWFORC"},
        // Without the empty line the last block's pass is the last step, and its values still
        // get their dataset.
        {"open", false, false, 3, "swforc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeQuietly();
        const std::string swforc = Lines(Swforc({103, 101}, 3, c.lastEnds), c.crlf);
        ASSERT_EQ(openWith(c.name, ForceModel({0.5}), &swforc, nullptr, c.file), 0);
        expectNoReport();
        EXPECT_EQ(readInts("INDX.ELEM.T:1"), (std::vector<int>{3, 1}));
        EXPECT_EQ(readInts("HIST.STEP.T:1"), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(read("HIST.TIME.T:1"), (std::vector<float>{0.1f, 0.2f, 0.3f}));
        const struct
        {
            const char* history;
            const char* step;
            double base;
        } results[] = {{"HIST.SF.[AXIAL,WELD].E:1", "SF.[AXIAL,WELD].E:", 10.0},
                       {"HIST.SF.[SHEAR,WELD].E:1", "SF.[SHEAR,WELD].E:", 20.0},
                       {"HIST.LENGTH.[WELD].E:1", "LENGTH.[WELD].E:", 30.0}};
        for (const auto& r : results) {
            SCOPED_TRACE(r.history);
            // The values in file order, one step after the other; the last pass holds none.
            std::vector<float> history(2 * c.steps, 0.0f);
            for (int k = 1; k <= 3; ++k)
                for (int w = 1; w <= 2; ++w)
                    history[2 * (k - 1) + w - 1] = static_cast<float>(r.base * k + w);
            EXPECT_EQ(read(r.history), history);
            EXPECT_EQ(textAttribute(r.history, "Link.Index"), "INDX.ELEM.T:1");
            EXPECT_EQ(textAttribute(r.history, "Link.Step"), "HIST.STEP.T:1");
            EXPECT_EQ(textAttribute(r.history, "Link.Time"), "HIST.TIME.T:1");
            EXPECT_EQ(textAttribute(r.history, "DataSource"), "swforc");
            for (int k = 1; k <= 3; ++k) {
                const std::string step = r.step + std::to_string(k);
                EXPECT_EQ(read(step), (std::vector<float>{static_cast<float>(r.base * k + 1),
                                                          static_cast<float>(r.base * k + 2)}))
                    << step;
                EXPECT_FLOAT_EQ(attribute(step, "Time"), static_cast<float>(0.1 * k));
                EXPECT_EQ(textAttribute(step, "Link.Index"), "INDX.ELEM.T:1");
                EXPECT_EQ(textAttribute(step, "DataSource"), "swforc");
            }
            EXPECT_EQ(find(r.step + std::string("4")), -1);
        }
        EXPECT_GE(find("X.N:1"), 0) << "the state stays";
    }
}

TEST_F(D3plotForce, AWeldIdThatIsNoElementOfTheModelGivesNoSpotWeldDataset)
{
    const std::string swforc = Swforc({103, 104}, 2);
    ASSERT_EQ(openWith("unknown", ForceModel({0.5}), &swforc, nullptr), 0);
    expectNoReport();
    EXPECT_TRUE(namesWith("HIST.").empty());
    EXPECT_TRUE(namesWith("INDX.").empty());
    EXPECT_TRUE(namesWith("SF.").empty());
    EXPECT_TRUE(namesWith("LENGTH.").empty());
    EXPECT_GE(find("X.N:1"), 0);

    // A file that ends within its header lines, and one whose first block has no weld line.
    for (const std::string& text : {std::string(" only\n two lines\n"), SwforcHeader() + SwforcBlockHeader(0.1) + "\n"}) {
        closeQuietly();
        ASSERT_EQ(openWith("empty" + std::to_string(text.size()), ForceModel({0.5}), &text, nullptr), 0);
        EXPECT_TRUE(namesWith("HIST.").empty());
        EXPECT_TRUE(namesWith("SF.").empty());
    }
}

// A contact output group: the blocks of one time (the second interface's block when given),
// each node's values base + its position values (forces 1 to 3, pressure 4) per node id:
// node 12: 1 .. 4, node 99 (not in the model): 90 .., node 11: 5 .. 8, node 14: 10 .. 13.
std::string ContactGroup(double time, double base, bool second)
{
    std::string text = NcforcBlock(time, 1);
    text += NcforcNode(12, base + 1, base + 2, base + 3, base + 4);
    text += NcforcNode(99, base + 90, base + 91, base + 92, base + 93);
    text += NcforcNode(11, base + 5, base + 6, base + 7, base + 8);
    if (second) {
        text += "\n";
        text += NcforcBlock(time, 2);
        text += NcforcNode(14, base + 10, base + 11, base + 12, base + 13);
    }
    return text + "\n";
}

TEST_F(D3plotForce, ContactGroupsBelongToTheStateTheyFollowAndReadAcrossTheirBlocks)
{
    std::string ncforc = NcforcHeader();
    ncforc += ContactGroup(0.1, 100, true);  // state 1's time
    ncforc += ContactGroup(0.15, 150, true); // between states 1 and 2
    ncforc += ContactGroup(0.2, 200, true);  // state 2's time
    ncforc += ContactGroup(0.25, 250, true); // before state 3
    ncforc += ContactGroup(0.3, 300, false); // state 3's time, without the second interface
    ncforc += ContactGroup(0.4, 400, true);  // after the last state
    ASSERT_EQ(openWith("groups", ForceModel({0.1, 0.2, 0.3}), nullptr, &ncforc), 0);
    expectNoReport();
    // The nodes of the first group's blocks that the model holds, by their indices.
    EXPECT_EQ(readInts("INDX.NODE.T:1"), (std::vector<int>{2, 1, 4}));
    const struct
    {
        const char* suffix;
        double time, base;
        bool second;
    } groups[] = {{"1", 0.1, 100, true},  {"1:1", 0.15, 150, true}, {"2", 0.2, 200, true},
                  {"2:1", 0.25, 250, true}, {"3", 0.3, 300, false}, {"3:1", 0.4, 400, true}};
    EXPECT_EQ(namesWith("FORCE.").size(), 6u);
    for (const auto& g : groups) {
        const std::string force = std::string("FORCE.[CONTACT].N:") + g.suffix;
        const std::string pres = std::string("PRES.[CONTACT].N:") + g.suffix;
        SCOPED_TRACE(force);
        const float b = static_cast<float>(g.base);
        // A group that ends before its nodes are all read leaves the rest at the fill.
        const float f = g.second ? 1.0f : 0.0f;
        EXPECT_EQ(read(force), (std::vector<float>{b + 1, b + 2, b + 3, b + 5, b + 6, b + 7, f * (b + 10),
                                                   f * (b + 11), f * (b + 12)}));
        EXPECT_EQ(read(pres), (std::vector<float>{b + 4, b + 8, f * (b + 13)}));
        EXPECT_FLOAT_EQ(attribute(force, "Time"), static_cast<float>(g.time));
        EXPECT_EQ(textAttribute(force, "Link.Index"), "INDX.NODE.T:1");
        EXPECT_EQ(textAttribute(pres, "Link.Index"), "INDX.NODE.T:1");
        EXPECT_EQ(textAttribute(force, "DataSource"), "ncforc");
    }
    EXPECT_GE(find("X.N:3"), 0);
}

TEST_F(D3plotForce, AGroupAfterAStateItPassesBelongsToTheLatestStateItReached)
{
    const struct
    {
        const char* name;
        std::vector<double> states;
        std::vector<double> groups;
        std::vector<std::string> expected;
    } cases[] = {
        // A group at the time of state 3 after one of state 1 belongs to state 3.
        {"skip", {0.1, 0.2, 0.3}, {0.1, 0.3}, {"FORCE.[CONTACT].N:1", "FORCE.[CONTACT].N:3"}},
        // After the only state, groups follow it.
        {"one", {0.1}, {0.1, 1.5, 2.5}, {"FORCE.[CONTACT].N:1", "FORCE.[CONTACT].N:1:1", "FORCE.[CONTACT].N:1:2"}},
        // A first group before the first state is numbered after it.
        {"early", {0.1, 0.2}, {0.05, 0.2}, {"FORCE.[CONTACT].N:1:1", "FORCE.[CONTACT].N:2"}},
        // An infinite time reaches the last state and no further.
        {"infinite", {0.1, 0.2, 0.3}, {0.1, HUGE_VAL}, {"FORCE.[CONTACT].N:1", "FORCE.[CONTACT].N:3:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeQuietly();
        std::string ncforc = NcforcHeader();
        for (double t : c.groups)
            ncforc += ContactGroup(t, 10 * t, false);
        ASSERT_EQ(openWith(c.name, ForceModel(c.states), nullptr, &ncforc), 0);
        EXPECT_EQ(namesWith("FORCE."), c.expected);
    }
}

TEST_F(D3plotForce, ContactFilesWithoutKnownNodesOrTimesDefineNothing)
{
    const std::string cases[] = {
        // No " forces " line.
        NcforcHeader() + NcforcNode(12, 1, 2, 3, 4),
        // No node of the first group in the model.
        NcforcHeader() + NcforcBlock(0.1, 1) + NcforcNode(99, 1, 2, 3, 4),
        // A " forces " line without a time before its ')'.
        NcforcHeader() + " forces ) for interface 1 (t= 0.1\n\n\n\n" + NcforcNode(12, 1, 2, 3, 4),
    };
    int n = 0;
    for (const std::string& ncforc : cases) {
        SCOPED_TRACE(n);
        closeQuietly();
        ASSERT_EQ(openWith("none" + std::to_string(n++), ForceModel({0.1}), nullptr, &ncforc), 0);
        expectNoReport();
        EXPECT_TRUE(namesWith("FORCE.").empty());
        EXPECT_TRUE(namesWith("INDX.").empty());
    }
}

} // namespace

} // namespace d3plot_force_test
