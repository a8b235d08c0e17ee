// Time-history databases (kit format 32): the subset ranges as index datasets, the states'
// steps and times, and every history dataset's values gathered over the states from the
// words of each subset entity (nodes, solids, thick shells, beams, shells, and the nodes of the
// subset elements), also across end markers; headers that name more than the file holds are
// refused.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

namespace d3plot_history_test {

namespace {

using namespace d3test;
using Ranges = std::vector<std::pair<int, int>>;

// The values the generated states hold: word w of subset node n's record at state i; the
// coordinates (velocities negated) of model node n at state i; word j of subset element k of
// a class (1 solid, 2 thick shell, 3 beam, 4 shell) at state i.
double NodeWord(int i, int n, int w)
{
    return 1000.0 * i + 10.0 * n + w;
}
double Coordinate(int i, int n, int d)
{
    return 1000.0 * i + 10.0 * n + d;
}
double ElemWord(int i, int cls, int k, int j)
{
    return 10000.0 * i + 1000.0 * cls + 100.0 * k + j;
}

// A time-history database: a model of nodes along x and the given elements, the subset
// ranges (the element ranges stored in the order solid, beam, shell, thick shell) and one
// state per time.
struct History
{
    Control c;
    int numnp = 8;
    std::vector<std::array<int, 9>> solids, tshells;
    std::vector<std::array<int, 6>> beams;
    std::vector<std::array<int, 5>> shells;
    Ranges nodes, solidRanges, beamRanges, shellRanges, tshellRanges;
    std::vector<double> times;
    int split = -1; // the states after this one lie in the next member, after an end marker
    int cut = 0;    // words cut from the end of the last state
    bool classify = true; // word 27 and the range counts from the ranges given

    History()
    {
        c[NGLBV] = 1;
        c[IU] = 1;
        c[IV] = 1;
        c[NV3D] = 7;
        c[NV1D] = 6;
    }

    // The entries of ranges, in order.
    static std::vector<int> Entries(const Ranges& ranges)
    {
        std::vector<int> out;
        for (const auto& r : ranges)
            for (int e = r.first; e <= r.second; ++e)
                out.push_back(e);
        return out;
    }

    Family write()
    {
        Family fam;
        c[NUMNP] = numnp;
        c[NEL8] = static_cast<int>(solids.size());
        c[NELT] = static_cast<int>(tshells.size());
        c[NEL2] = static_cast<int>(beams.size());
        c[NEL4] = static_cast<int>(shells.size());
        c[NUMMAT8] = 1;
        c[NODERANGES] = static_cast<int>(nodes.size());
        if (classify) {
            c[SOLIDRANGES] = static_cast<int>(solidRanges.size());
            c[BEAMRANGES] = static_cast<int>(beamRanges.size());
            c[SHELLRANGES] = static_cast<int>(shellRanges.size());
            c[RANGES64] = static_cast<int>(tshellRanges.size());
            c[ELEMRANGES] = c[SOLIDRANGES] + c[BEAMRANGES] + c[SHELLRANGES] + c[RANGES64];
        }
        c.write(fam);
        for (const Ranges* r : {&nodes, &solidRanges, &beamRanges, &shellRanges, &tshellRanges})
            for (const auto& p : *r)
                fam.ints({p.first, p.second});
        for (int n = 1; n <= numnp; ++n)
            fam.reals({double(n), 0.0, 0.0});
        for (const auto& e : solids)
            fam.ints(std::vector<std::int64_t>(e.begin(), e.end()));
        for (const auto& e : tshells)
            fam.ints(std::vector<std::int64_t>(e.begin(), e.end()));
        for (const auto& e : beams)
            fam.ints(std::vector<std::int64_t>(e.begin(), e.end()));
        for (const auto& e : shells)
            fam.ints(std::vector<std::int64_t>(e.begin(), e.end()));
        const int it = c[IT] % 10 <= 3 ? static_cast<int>(c[IT] % 10) : 0;
        const int temps[4] = {0, 1, 4, 6};
        const int V = static_cast<int>(3 * c[IU] + temps[it] + 3 * c[IV] + 3 * c[IA]);
        const std::vector<int> subsetNodes = Entries(nodes);
        const std::vector<int> s = Entries(solidRanges), b = Entries(beamRanges), sh = Entries(shellRanges),
                               t = Entries(tshellRanges);
        // The node record of an element: its node numbers, coordinates and velocities.
        const auto record = [&fam](int i, const std::vector<int>& n) {
            for (int node : n)
                fam.i(node);
            for (int sign : {1, -1})
                for (int node : n)
                    for (int d = 0; d < 3; ++d)
                        fam.r(sign * Coordinate(i, node, d));
        };
        for (std::size_t k = 0; k < times.size(); ++k) {
            const int i = static_cast<int>(k) + 1;
            if (static_cast<int>(k) == split + 0 && split > 0) {
                fam.endMarker();
                fam.nextMember();
            }
            fam.r(times[k]);
            for (int g = 0; g < c[NGLBV]; ++g)
                fam.r(g + 0.5);
            if (!nodes.empty()) {
                fam.r(0.0);
                for (int n : subsetNodes)
                    for (int w = 0; w < V; ++w)
                        fam.r(NodeWord(i, n, w));
            }
            if (c[ELEMRANGES] != 0) {
                fam.r(0.0);
                for (int e : s)
                    record(i, std::vector<int>(solids[e - 1].begin(), solids[e - 1].begin() + 8));
                for (std::size_t k2 = 0; k2 < s.size(); ++k2)
                    for (int j = 0; j < c[NV3D]; ++j)
                        fam.r(ElemWord(i, 1, static_cast<int>(k2), j));
                fam.r(0.0);
                for (int e : t)
                    record(i, std::vector<int>(tshells[e - 1].begin(), tshells[e - 1].begin() + 8));
                fam.r(0.0);
                for (int e : sh)
                    record(i, std::vector<int>(shells[e - 1].begin(), shells[e - 1].begin() + 4));
                for (std::size_t k2 = 0; k2 < t.size(); ++k2)
                    for (int j = 0; j < c[NV3DT]; ++j)
                        fam.r(ElemWord(i, 2, static_cast<int>(k2), j));
                fam.r(0.0);
                for (std::size_t k2 = 0; k2 < b.size(); ++k2)
                    for (int j = 0; j < c[NV1D]; ++j)
                        fam.r(ElemWord(i, 3, static_cast<int>(k2), j));
                for (std::size_t k2 = 0; k2 < sh.size(); ++k2)
                    for (int j = 0; j < c[NV2D]; ++j)
                        fam.r(ElemWord(i, 4, static_cast<int>(k2), j));
            }
        }
        if (cut > 0)
            fam.members.back().resize(fam.members.back().size() - 4 * static_cast<std::size_t>(cut));
        else
            fam.endMarker();
        return fam;
    }
};

class D3plotHistory : public D3plotLibFixture
{
protected:
    int openHistory(History& h, const std::string& name)
    {
        closeQuietly();
        return open(h.write(), name, VDM_D3DLIB_TIMEHISTORY);
    }
    bool hasPrefix(const std::string& prefix)
    {
        for (const std::string& n : names())
            if (n.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    void expectLinks(const std::string& name, const std::string& index)
    {
        EXPECT_EQ(textAttribute(name, "Link.Index"), index) << name;
        EXPECT_EQ(textAttribute(name, "Link.Step"), "HIST.STEP.T:1") << name;
        EXPECT_EQ(textAttribute(name, "Link.Time"), "HIST.TIME.T:1") << name;
    }
};

TEST_F(D3plotHistory, NodeRangesGiveNodeHistoriesAlsoOfStatesPastAnEndMarker)
{
    const struct
    {
        const char* name;
        int split, cut;
    } cases[] = {
        {"one", -1, 0},
        // States 4 and 5 in the next member.
        {"split", 3, 0},
        // The last state's node block cut short: its values stay at the fill.
        {"cut", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        h.c[IT] = 1; // one temperature per node
        h.beams = {{1, 2, 2, 0, 0, 1}};
        h.nodes = {{1, 3}, {7, 7}};
        h.times = {0.5, 1.0, 1.5, 2.0, 2.5};
        h.split = c.split;
        h.cut = c.cut;
        ASSERT_EQ(openHistory(h, c.name), 0);
        expectNoReport();
        EXPECT_EQ(readInts("INDX.NODE.T:1"), (std::vector<int>{1, 2, 3, 7}));
        EXPECT_EQ(readInts("HIST.STEP.T:1"), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(read("HIST.TIME.T:1"), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f}));
        EXPECT_FALSE(hasPrefix("INDX.ELEM.T"));
        EXPECT_FALSE(hasPrefix("HIST.A.N"));
        const int states = 5;
        const struct
        {
            const char* name;
            int rows, offset;
        } results[] = {{"HIST.X.N:1", 3, 0}, {"HIST.TEMP.N:1", 1, 3}, {"HIST.V.N:1", 3, 4}};
        for (const auto& r : results) {
            SCOPED_TRACE(r.name);
            expectLinks(r.name, "INDX.NODE.T:1");
            const std::vector<float> values = read(r.name);
            ASSERT_EQ(values.size(), static_cast<std::size_t>(r.rows * 4 * states));
            const int subset[4] = {1, 2, 3, 7};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < states; ++i)
                    for (int k = 0; k < r.rows; ++k) {
                        const bool gone = c.cut > 0 && i == states - 1;
                        EXPECT_EQ(values[(j * states + i) * r.rows + k],
                                  gone ? 0.0f : float(NodeWord(i + 1, subset[j], r.offset + k)))
                            << "node " << subset[j] << " state " << i + 1;
                    }
        }
        // Node 7 at state 5.
        if (c.cut == 0)
            EXPECT_EQ(read("HIST.X.N:1")[(3 * states + 4) * 3], float(NodeWord(5, 7, 0)));
    }
}

TEST_F(D3plotHistory, ASolidSubsetSharesItsIndexAndGivesTheCornersOfItsShapes)
{
    History h;
    h.numnp = 8;
    h.solids = {{1, 2, 4, 3, 5, 6, 8, 7, 1}, {1, 2, 3, 4, 5, 5, 6, 6, 1}};
    h.solidRanges = {{1, 2}};
    h.times = {0.5, 1.0, 1.5};
    ASSERT_EQ(openHistory(h, "solids"), 0);
    expectNoReport();
    // Sets 1 (solids) and 2 (solids, shells, thick shells) are equal: one dataset.
    EXPECT_EQ(readInts("INDX.ELEM.T:1"), (std::vector<int>{1, 2}));
    EXPECT_EQ(find("INDX.ELEM.T:2"), -1);
    EXPECT_FALSE(hasPrefix("INDX.NODE.T"));
    EXPECT_FALSE(hasPrefix("HIST.X.N"));
    EXPECT_FALSE(hasPrefix("HIST.SFM"));
    const int states = 3;
    for (const char* name : {"HIST.S.E:1", "HIST.E.[EQUIV,PLAST].E:1", "HIST.X.EL:1", "HIST.V.EL:1"})
        expectLinks(name, "INDX.ELEM.T:1");
    const std::vector<float> s = read("HIST.S.E:1"), eps = read("HIST.E.[EQUIV,PLAST].E:1");
    ASSERT_EQ(s.size(), 6u * 2 * states);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < states; ++i) {
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(s[(j * states + i) * 6 + k], float(ElemWord(i + 1, 1, j, k)));
            EXPECT_EQ(eps[j * states + i], float(ElemWord(i + 1, 1, j, 6)));
        }
    // The hexahedron's eight corners, then the wedge's six taken from the slots 4, 3, 7, 1,
    // 2, 5 of its record (nodes 4, 3, 6, 1, 2, 5), each element's states one after the other.
    const std::vector<float> x = read("HIST.X.EL:1"), v = read("HIST.V.EL:1");
    ASSERT_EQ(x.size(), 3u * (8 + 6) * states);
    const int hex[8] = {1, 2, 4, 3, 5, 6, 8, 7}, wedge[6] = {4, 3, 6, 1, 2, 5};
    for (int i = 0; i < states; ++i)
        for (int d = 0; d < 3; ++d) {
            for (int n = 0; n < 8; ++n) {
                EXPECT_EQ(x[3 * (8 * i + n) + d], float(Coordinate(i + 1, hex[n], d)));
                EXPECT_EQ(v[3 * (8 * i + n) + d], float(-Coordinate(i + 1, hex[n], d)));
            }
            for (int n = 0; n < 6; ++n)
                EXPECT_EQ(x[3 * (states * 8 + 6 * i + n) + d], float(Coordinate(i + 1, wedge[n], d)));
        }
}

TEST_F(D3plotHistory, FourRangeKindsGiveFiveSetsAndEveryClassItsWords)
{
    History h;
    h.numnp = 8;
    h.c[MAXINT] = 2;
    h.c[IOSHL1] = h.c[IOSHL2] = h.c[IOSHL4] = 1000; // no resultants
    const int P = 7, points = 2 * P;
    h.c[NEIPH] = 6;
    h.c[NV3D] = 7 + 6;                  // the strains in the last six history words
    h.c[NV2D] = points + 4 + 12;        // thickness, two variables, strains, energy
    h.c[NV3DT] = points + 12;
    h.solids = {{1, 2, 4, 3, 5, 6, 8, 7, 1}};
    h.tshells = {{1, 2, 4, 3, 5, 6, 8, 7, 1}};
    h.beams = {{1, 2, 2, 0, 0, 1}};
    h.shells = {{1, 2, 3, 3, 1}};
    h.solidRanges = h.beamRanges = h.shellRanges = h.tshellRanges = {{1, 1}};
    h.times = {0.5, 1.0};
    ASSERT_EQ(openHistory(h, "kinds"), 0);
    expectNoReport();
    // Kit indices: solid 1, thick shell 2, beam 3, shell 4.
    EXPECT_EQ(readInts("INDX.ELEM.T:1"), (std::vector<int>{1}));
    EXPECT_EQ(readInts("INDX.ELEM.T:2"), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(readInts("INDX.ELEM.T:3"), (std::vector<int>{3, 4}));
    EXPECT_EQ(readInts("INDX.ELEM.T:4"), (std::vector<int>{4}));
    EXPECT_EQ(readInts("INDX.ELEM.T:5"), (std::vector<int>{4, 2}));
    const int states = 2;
    // The value of entity j at state i of a dataset.
    const auto at = [&](const std::vector<float>& values, int rows, int j, int i, int k) {
        return values[(j * states + i) * rows + k];
    };
    expectLinks("HIST.S.E:1", "INDX.ELEM.T:1");
    expectLinks("HIST.E.E:1", "INDX.ELEM.T:1");
    expectLinks("HIST.X.EL:1", "INDX.ELEM.T:2");
    expectLinks("HIST.SFM.E:1", "INDX.ELEM.T:3");
    expectLinks("HIST.THICKNESS.E:1", "INDX.ELEM.T:4");
    expectLinks("HIST.S.[Section=TOP].E:1", "INDX.ELEM.T:5");
    const std::vector<float> solidStrain = read("HIST.E.E:1");
    const std::vector<float> bottom = read("HIST.S.[Section=BOT].E:1"), top = read("HIST.S.[Section=TOP].E:1");
    const std::vector<float> plastic = read("HIST.E.[EQUIV,PLAST,Section=TOP].E:1");
    const std::vector<float> strainBot = read("HIST.E.[Section=BOT].E:1"), strainTop = read("HIST.E.[Section=TOP].E:1");
    const std::vector<float> thickness = read("HIST.THICKNESS.E:1"), energy = read("HIST.SE.E:1");
    const std::vector<float> sfm = read("HIST.SFM.E:1");
    const std::vector<float> x = read("HIST.X.EL:1");
    ASSERT_EQ(x.size(), 3u * (8 + 3 + 8) * states) << "corners of the solid, the triangle and the thick shell";
    for (int i = 0; i < states; ++i) {
        const int n = i + 1;
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(at(solidStrain, 6, 0, i, k), float(ElemWord(n, 1, 0, 7 + k)));
            // Shell first, then the thick shell; the bottom is the first point, the top the
            // second.
            EXPECT_EQ(at(bottom, 6, 0, i, k), float(ElemWord(n, 4, 0, k)));
            EXPECT_EQ(at(bottom, 6, 1, i, k), float(ElemWord(n, 2, 0, k)));
            EXPECT_EQ(at(top, 6, 0, i, k), float(ElemWord(n, 4, 0, P + k)));
            EXPECT_EQ(at(top, 6, 1, i, k), float(ElemWord(n, 2, 0, P + k)));
            // Shell strains after the thickness and the two variables; a thick shell's right
            // after its points.
            EXPECT_EQ(at(strainBot, 6, 0, i, k), float(ElemWord(n, 4, 0, points + 3 + k)));
            EXPECT_EQ(at(strainTop, 6, 0, i, k), float(ElemWord(n, 4, 0, points + 9 + k)));
            EXPECT_EQ(at(strainBot, 6, 1, i, k), float(ElemWord(n, 2, 0, points + k)));
            EXPECT_EQ(at(strainTop, 6, 1, i, k), float(ElemWord(n, 2, 0, points + 6 + k)));
        }
        EXPECT_EQ(at(plastic, 1, 0, i, 0), float(ElemWord(n, 4, 0, P + 6)));
        EXPECT_EQ(at(plastic, 1, 1, i, 0), float(ElemWord(n, 2, 0, P + 6)));
        EXPECT_EQ(at(thickness, 1, 0, i, 0), float(ElemWord(n, 4, 0, points)));
        EXPECT_EQ(at(energy, 1, 0, i, 0), float(ElemWord(n, 4, 0, points + 15)));
        // The beam's resultants, then eight zeros for the shell without resultants.
        const int beam[6] = {0, 3, 4, 5, 1, 2};
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(at(sfm, 8, 0, i, k), k < 6 ? float(ElemWord(n, 3, 0, beam[k])) : 0.0f);
            EXPECT_EQ(at(sfm, 8, 1, i, k), 0.0f);
        }
        // The triangle's three corners as read, after the solid's share.
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(x[3 * (states * 8 + 3 * i + c) + d], float(Coordinate(n, c + 1, d)));
    }
}

TEST_F(D3plotHistory, ShellSurfacesTakeTheirPointGroupByTheNumberOfPoints)
{
    // MAXINT: the bottom and the top point group.
    const int cases[][3] = {{2, 0, 1}, {3, 1, 2}, {4, 0, 3}, {5, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        History h;
        h.c[MAXINT] = c[0];
        h.c[IOSHL1] = 1000;
        h.c[NV2D] = 6 * c[0];
        h.shells = {{1, 2, 3, 4, 1}};
        h.shellRanges = {{1, 1}};
        h.times = {0.5};
        ASSERT_EQ(openHistory(h, "maxint" + std::to_string(c[0])), 0);
        expectNoReport();
        std::vector<float> bottom, top;
        for (int k = 0; k < 6; ++k) {
            bottom.push_back(float(ElemWord(1, 4, 0, 6 * c[1] + k)));
            top.push_back(float(ElemWord(1, 4, 0, 6 * c[2] + k)));
        }
        EXPECT_EQ(read("HIST.S.[Section=BOT].E:1"), bottom);
        EXPECT_EQ(read("HIST.S.[Section=TOP].E:1"), top);
        EXPECT_EQ(find("HIST.E.[EQUIV,PLAST,Section=BOT].E:1"), -1);
    }
}

TEST_F(D3plotHistory, ADatabaseWithoutStatesHasItsIndexDatasetsOnly)
{
    History h;
    h.beams = {{1, 2, 2, 0, 0, 1}};
    h.nodes = {{2, 3}};
    h.beamRanges = {{1, 1}};
    ASSERT_EQ(openHistory(h, "empty"), 0);
    expectNoReport();
    EXPECT_EQ(readInts("INDX.NODE.T:1"), (std::vector<int>{2, 3}));
    EXPECT_EQ(readInts("INDX.ELEM.T:1"), (std::vector<int>{1}));
    EXPECT_FALSE(hasPrefix("HIST."));
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_D3DLIB_PHASE_STATES);
}

TEST_F(D3plotHistory, HeadersThatNameMoreThanTheFileHoldsAreRefused)
{
    const struct
    {
        const char* name;
        const char* detail;
        void (*change)(History&);
    } cases[] = {
        {"classified", "More element ranges classified than stored",
         [](History& h) {
             h.classify = false;
             h.c[SOLIDRANGES] = 1;
             h.c[ELEMRANGES] = 2;
         }},
        {"solid", "Element range outside the model", [](History& h) { h.solidRanges = {{1, 3}}; }},
        {"node", "Node range outside the model", [](History& h) { h.nodes = {{0, 2}}; }},
        {"beyond", "Node range outside the model", [](History& h) { h.nodes = {{1, 9}}; }},
        {"negative", "Negative range count",
         [](History& h) {
             h.classify = false;
             h.c[RANGES59] = -1;
         }},
        {"temperatures", "Temperature layout of the time-history database", [](History& h) { h.c[IT] = 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        h.solids = {{1, 2, 4, 3, 5, 6, 8, 7, 1}};
        h.solidRanges = {{1, 1}};
        h.times = {0.5};
        c.change(h);
        EXPECT_EQ(openHistory(h, c.name), SYS_ERROR_FORMAT);
        expectReport("vdm_D3DLib_OpenLSTC3D", SYS_ERROR_FORMAT, c.detail);
        EXPECT_FALSE(hasPrefix("HIST."));
    }
}

} // namespace

} // namespace d3plot_history_test
