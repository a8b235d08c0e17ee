// What the third pass reads of keyword decks beside the properties: single-point
// constraints, nodal loads and their load cases, linear constraints, coordinate systems and
// curves; the ids that name nothing, the cards refused, and the datasets they become.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace keyword_load_test {

namespace {

using KeywordLoads = KeywordLibTest;

// Null when the key is not in the table, because found starts null.
template <typename T> T* At(vsy_HashTable* table, int key)
{
    void* found = nullptr;
    vsy_HashTableLookup(table, key, &found);
    return static_cast<T*>(found);
}

// Nodes 1 (0, 0, 0), 2 (1, 0, 0), 3 (2, 0, 0), 4 (0, 1, 0), 5 (1, 1, 0), 6 (0, 0, 1); a shell;
// node set 1 of nodes 1 and 2. Lines 1 to 13.
const std::string kMesh = "*KEYWORD\n*NODE\n" + NodeCard(1, 0, 0, 0) + NodeCard(2, 1, 0, 0) + NodeCard(3, 2, 0, 0) +
                          NodeCard(4, 0, 1, 0) + NodeCard(5, 1, 1, 0) + NodeCard(6, 0, 0, 1) + "*ELEMENT_SHELL\n" +
                          IntCard({1, 1, 1, 2, 5, 4}) + "*SET_NODE_LIST\n" + IntCard({1}, 10) + IntCard({1, 2}, 10);

// A *LOAD_NODE card: node or set id, degree of freedom, curve, scale factor, system.
std::string LoadCard(int id, int dof, int curve, double factor, int cid = 0)
{
    // Five fields of 10 columns each, with the factor in %g form, so 51 characters fit in the
    // buffer.
    char line[64];
    std::snprintf(line, sizeof line, "%10d%10d%10d%10g%10d\n", id, dof, curve, factor, cid);
    return line;
}

// A *CONSTRAINED_LINEAR term: node, six degree-of-freedom fields, coefficient.
std::string TermCard(int node, int dof, double coefficient)
{
    // dof 1 to 6 sets that field to 1, so TermCard(1, 2, 1.0) gives node 1, then 0 1 0 0 0 0, then
    // 1.0. dof 0 leaves every field 0.
    std::vector<long long> fields = {node, 0, 0, 0, 0, 0, 0};
    if (dof > 0)
        fields[static_cast<std::size_t>(dof)] = 1;
    std::string card = IntCard({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]}, 10);
    // Removes IntCard's newline so the coefficient follows on the same line.
    card.pop_back();
    return RealCard({coefficient}, 10, card);
}

std::vector<int> Tags(vis_RCase* rcase, int node)
{
    // At most VIS_RCASE_MAXTAG tags per node.
    int n = 0, tags[VIS_RCASE_MAXTAG];
    vis_RCaseSPCTag(rcase, node, &n, tags);
    return std::vector<int>(tags, tags + n);
}

std::vector<double> Conc(vis_LCase* lcase, int node, int type)
{
    // Starts at -99 so an unfilled value shows.
    std::vector<double> v(3, -99.0);
    vis_LCaseConcdv(lcase, node, type, v.data());
    return v;
}

TEST_F(KeywordLoads, SinglePointConstraintsOfNodesAndSets)
{
    read(kMesh +                                                     // 1-13
         "*BOUNDARY_SPC_NODE\n" + IntCard({3, 0, 1, 0, 1, 0, 0, 1}, 10) + // 14, 15
         IntCard({99, 0, 1}, 10) +                                    // 16: no node 99
         "*BOUNDARY_SPC_SET_ID\n         1fixed base\n" +             // 17, 18
         IntCard({1, 5, 1, 1, 1, 0, 0, 0}, 10) +                      // 19
         "*BOUNDARY_SPC\n" + IntCard({4}, 10) +                       // 20, 21: no flag
         "*DEFINE_COORDINATE_VECTOR\n" + RealCard({1, 0, 0, 0, 1, 0}, 10, "         5") + "*END\n");
    EXPECT_EQ(m_fil->numrcases, 1);
    vis_RCase* rcase = At<vis_RCase>(m_fil->rcases, 1);
    ASSERT_NE(rcase, nullptr);
    EXPECT_EQ(Tags(rcase, nodeIndex(3)), Ints({1, 3, 6}));
    EXPECT_EQ(Tags(rcase, nodeIndex(1)), Ints({1, 2, 3}));
    EXPECT_EQ(Tags(rcase, nodeIndex(2)), Ints({1, 2, 3}));
    EXPECT_TRUE(Tags(rcase, nodeIndex(4)).empty());
    // Only the constrained nodes, in index order. Node 4 has no tag and is left out.
    EXPECT_EQ(values<int>("REST.INDEX.T:1"), Ints({nodeIndex(1), nodeIndex(2), nodeIndex(3)}));
    EXPECT_EQ(values<int>("DOF.CID.N"), Ints({5, 5, 0, 0, 0, 0}));
    EXPECT_EQ(unhandled(), Ints({16}));
    void* found = nullptr;
    vsy_ListGet(m_fil->sprops, 1, &found);
    auto* sprop = static_cast<vis_SProp*>(found);
    ASSERT_NE(sprop, nullptr);
    int count = 0;
    double factor = 0.0;
    vis_SPropValueInteger(sprop, 8, &count);
    vis_SPropValueDouble(sprop, 9, &factor);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(factor, 1.0);
}

// Load cases are made by curve id in the order the deck names the curves; a set's load
// reaches every member, and loads at one node add up.
TEST_F(KeywordLoads, NodalLoadsFillACaseForEachCurve)
{
    read(kMesh +                                                              // 1-13
         "*LOAD_NODE_POINT\n" + LoadCard(4, 1, 7, 100.0) +                    // 14, 15
         LoadCard(5, 6, 3, 2.5) +                                             // 16
         LoadCard(6, 4, 7, 1.0) + LoadCard(6, 8, 7, 1.0) +                    // 17, 18: followers
         LoadCard(6, 9, 7, 1.0) + LoadCard(99, 1, 7, 1.0) +                   // 19, 20: recorded
         "*LOAD_NODE_SET\n" + LoadCard(1, 3, 7, -5.0) + LoadCard(1, 3, 7, -1.0) + // 21-23
         "*LOAD_NODE\n" + LoadCard(1, 7, 3, 0.5, 5) + "*END\n");             // 24, 25
    EXPECT_EQ(m_fil->numlcases, 2);
    vis_LCase* seven = At<vis_LCase>(m_fil->lcases, 7);
    vis_LCase* three = At<vis_LCase>(m_fil->lcases, 3);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(three, nullptr);
    int id = 0;
    vis_LCaseGetId(seven, &id);
    EXPECT_EQ(id, 1);
    vis_LCaseGetId(three, &id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(Conc(seven, nodeIndex(4), 1), (std::vector<double>{100, 0, 0}));
    EXPECT_EQ(Conc(seven, nodeIndex(1), 1), (std::vector<double>{0, 0, -6}));
    EXPECT_EQ(Conc(seven, nodeIndex(2), 1), (std::vector<double>{0, 0, -6}));
    EXPECT_EQ(Conc(seven, nodeIndex(6), 1), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Conc(three, nodeIndex(5), 2), (std::vector<double>{0, 2.5, 0}));
    EXPECT_EQ(Conc(three, nodeIndex(1), 2), (std::vector<double>{0, 0, 0.5}));
    EXPECT_EQ(unhandled(), Ints({19, 20}));
    // The datasets: forces and moments of the nodes that carry them.
    EXPECT_EQ(values<int>("LOAD.CONC.INDX.T:3"), Ints({nodeIndex(1), nodeIndex(2), nodeIndex(5)}));
    // Six values per node, in the order of the index list: 3 nodes give 18.
    EXPECT_EQ(values<double>("LOAD.CONC.N:3"),
              (std::vector<double>{0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 2.5, 0}));
    EXPECT_EQ(values<int>("DOF.CID.N"), Ints({5, 5, 0, 0, 0, 0}));
    // The solution property: two cases, keys 7 and 3.
    void* found = nullptr;
    vsy_ListGet(m_fil->sprops, 1, &found);
    auto* sprop = static_cast<vis_SProp*>(found);
    ASSERT_NE(sprop, nullptr);
    int count = 0;
    // Types 3 and 23 both list the curve keys in the order the deck names them.
    vis_SPropValueInteger(sprop, 2, &count);
    EXPECT_EQ(count, 2);
    for (int type : {3, 23}) {
        std::vector<int> keys(2, 0);
        vis_SPropValueInteger(sprop, type, keys.data());
        EXPECT_EQ(keys, Ints({7, 3})) << type;
    }
}

TEST_F(KeywordLoads, LinearConstraintsTakeTheirTerms)
{
    // Traces to the expectations: the first constraint loses the node 99 term and keeps 2 terms.
    // The second loses the term with no dof. The third has 0 terms. The fourth declares 5 terms
    // but has one card before the next keyword, so it keeps 1.
    read(kMesh +                                                          // 1-13
         "*CONSTRAINED_LINEAR\n" + IntCard({3}, 10) +                     // 14, 15
         TermCard(1, 2, 1.0) + TermCard(2, 2, -1.0) + TermCard(99, 1, 1.0) + // 16-18: no node 99
         "*CONSTRAINED_LINEAR\n" + IntCard({2}, 10) +                     // 19, 20
         TermCard(4, 0, 1.0) + TermCard(5, 4, 2.0) +                      // 21, 22: no degree of freedom
         "*CONSTRAINED_LINEAR\n" + IntCard({0}, 10) +                     // 23, 24
         "*CONSTRAINED_LINEAR\n" + IntCard({5}, 10) + TermCard(4, 6, 3.0) + // 25-27: fewer terms
         "*END\n");
    // All four are counted, the empty one too, in the one constraint case of key 1.
    EXPECT_EQ(m_fil->numconstraints, 4);
    EXPECT_EQ(m_fil->mcasekey, 1);
    vis_MCase* mcase = At<vis_MCase>(m_fil->mcases, 1);
    ASSERT_NE(mcase, nullptr);
    struct Expected
    {
        std::vector<int> nodes, tags;
        std::vector<double> coefficients;
    } const expected[4] = {
        {{nodeIndex(1), nodeIndex(2)}, {2, 2}, {1.0, -1.0}},
        {{nodeIndex(5)}, {4}, {2.0}},
        {{}, {}, {}},
        {{nodeIndex(4)}, {6}, {3.0}},
    };
    for (int c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        // Eight slots, above the two terms any constraint here keeps.
        int n = -1, nodes[8], tags[8];
        double coefficients[8], rhs = -1.0;
        vis_MCaseMPCdv(mcase, c, &n, nodes, tags, coefficients, &rhs);
        const Expected& e = expected[c - 1];
        ASSERT_EQ(n, static_cast<int>(e.nodes.size()));
        EXPECT_EQ(std::vector<int>(nodes, nodes + n), e.nodes);
        EXPECT_EQ(std::vector<int>(tags, tags + n), e.tags);
        EXPECT_EQ(std::vector<double>(coefficients, coefficients + n), e.coefficients);
        // The right-hand side is checked only for a constraint with terms.
        if (n > 0) {
            EXPECT_EQ(rhs, 0.0);
        }
    }
    EXPECT_EQ(unhandled(), Ints({18, 21}));
    // The sizes list only the three constraints with terms: 2 + 1 + 1 = 4 coefficients.
    EXPECT_EQ(values<int>("MPC.SIZE.T:1"), Ints({2, 1, 1}));
    EXPECT_EQ(values<double>("MPC.COEF.T:1"), (std::vector<double>{1.0, -1.0, 2.0, 3.0}));
}

// Every origin is expected at 0. The nine cosines are compared in order with the rows given, to
// 1e-15.
void ExpectCosines(vis_CoordSys* cs, const std::vector<double>& rows, const std::string& what)
{
    ASSERT_NE(cs, nullptr) << what;
    double origin[3], cosines[9];
    vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(origin[k], 0.0) << what;
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(cosines[k], rows[static_cast<std::size_t>(k)], 1e-15) << what << " " << k;
}

TEST_F(KeywordLoads, CoordinateSystemsAndCurves)
{
    // Nodes 1, 2 and 4 give the identity. System 11 runs from (1,1,0) to (1,2,0), so its x axis is
    // (0,1,0) and its y axis is (-1,0,0). Vector system 12 takes x = (0,0,2)/2 and y = (1,0,0), so
    // z = x × y = (0,1,0).
    read(kMesh +                                                                       // 1-13
         "*DEFINE_COORDINATE_NODES\n" + IntCard({10, 1, 2, 4}, 10) +                   // 14, 15
         IntCard({13, 1, 2, 99}, 10) +                                                 // 16: no node 99
         "*DEFINE_COORDINATE_SYSTEM\n" + RealCard({1, 1, 0, 1, 2, 0}, 10, "        11") + // 17, 18
         RealCard({0, 1, 0}) +                                                         // 19
         "*DEFINE_COORDINATE_VECTOR\n" + RealCard({0, 0, 2, 1, 0, 0}, 10, "        12") + // 20, 21
         "*DEFINE_COORDINATE_SYSTEM_TITLE\nnamed\n" + RealCard({1, 0, 0}, 10, "        14") + // 22-24
         "*DEFINE_CURVE\n" + RealCard({2.0, 0.0, 1.0, 0.5}, 10, "         7         0") + // 25, 26
         RealCard({1.0, 10.0}, 20) + RealCard({0.0, 0.0}, 20) +                         // 27, 28
         "*DEFINE_CURVE\n" + IntCard({8}, 10) +                                        // 29, 30: no point
         "*DEFINE_CURVE_TITLE\nnamed\n" + IntCard({9}, 10) + RealCard({0, 1}, 20) +     // 31-34
         "*END\n");
    // System 13 names node 99 and titled system 14 is recorded at its keyword line, so only three
    // are made.
    EXPECT_EQ(m_fil->numcsys, 3);
    ExpectCosines(At<vis_CoordSys>(m_fil->csys, 10), {1, 0, 0, 0, 1, 0, 0, 0, 1}, "nodes");
    ExpectCosines(At<vis_CoordSys>(m_fil->csys, 11), {0, 1, 0, -1, 0, 0, 0, 0, 1}, "points");
    ExpectCosines(At<vis_CoordSys>(m_fil->csys, 12), {0, 0, 1, 1, 0, 0, 0, 1, 0}, "vectors");
    EXPECT_EQ(At<vis_CoordSys>(m_fil->csys, 13), nullptr);
    EXPECT_EQ(values<int>("CSYS.ID.T"), Ints({10, 11, 12}));
    // Abscissae (a + 1) x 2, ordinates (o + 0.5) x 1 (a scale of 0 counts as 1), by abscissa.
    vis_TCurve* curve = At<vis_TCurve>(m_fil->curves, 7);
    // Sorting by abscissa puts (0,0) first: x = (0+1)×2 = 2 and y = 0+0.5 = 0.5. Then (1,10) gives
    // 4 and 10.5.
    ASSERT_NE(curve, nullptr);
    int n = 0;
    vis_TCurveNumPts(curve, &n);
    ASSERT_EQ(n, 2);
    const int points[2] = {1, 2};
    double x[2], y[2];
    vis_TCurveIndepdv(curve, 2, points, x);
    vis_TCurveDepdv(curve, 2, points, y);
    EXPECT_EQ(std::vector<double>(x, x + 2), (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(std::vector<double>(y, y + 2), (std::vector<double>{0.5, 10.5}));
    EXPECT_EQ(At<vis_TCurve>(m_fil->curves, 8), nullptr);
    EXPECT_EQ(m_fil->numcurves, 1);
    EXPECT_EQ(values<int>("FUNC.ID.T"), Ints({7}));
    EXPECT_EQ(unhandled(), Ints({16, 22, 31}));
}

// An *INCLUDE_TRANSFORM's set and definition offsets and its transformation reach what the
// third pass reads in its file.
TEST_F(KeywordLoads, IncludedDefinitionsTakeTheirOffsetsAndTransformation)
{
    // The included deck constrains z on its own set 1 of nodes 4 and 5, and defines system 5 with
    // x along (1,0,0).
    write("bc.k", "*SET_NODE_LIST\n" + IntCard({1}, 10) + IntCard({4, 5}, 10) + "*BOUNDARY_SPC_SET\n" +
                      IntCard({1, 0, 0, 0, 1}, 10) + "*DEFINE_COORDINATE_SYSTEM\n" +
                      RealCard({0, 0, 0, 1, 0, 0}, 10, "         5") + RealCard({0, 1, 0}) + "*END\n");
    // Transformation 7 rotates 90 degrees about z. The included system 5 becomes 25, with x turned
    // to (0,1,0) and y to (-1,0,0).
    read(kMesh + "*DEFINE_TRANSFORMATION\n" + IntCard({7}, 10) +
         "ROTATE           0.0       0.0       1.0       0.0       0.0       0.0      90.0\n"
         "*INCLUDE_TRANSFORM\nbc.k\n" +
         IntCard({0, 0, 0, 0, 100, 0, 20}, 10) + IntCard({0}, 10) + RealCard({1, 1, 1, 1}) + IntCard({7}, 10) +
         "*BOUNDARY_SPC_SET\n" + IntCard({1, 0, 1}, 10) + "*END\n");
    vis_RCase* rcase = At<vis_RCase>(m_fil->rcases, 1);
    ASSERT_NE(rcase, nullptr);
    // Nodes 4 and 5 carry only the included z tag, and node 1 only the deck's x tag. So the
    // included set 1 does not merge with the deck's set 1.
    EXPECT_EQ(Tags(rcase, nodeIndex(4)), Ints({3}));
    EXPECT_EQ(Tags(rcase, nodeIndex(5)), Ints({3}));
    EXPECT_EQ(Tags(rcase, nodeIndex(1)), Ints({1}));
    ExpectCosines(At<vis_CoordSys>(m_fil->csys, 25), {0, 1, 0, -1, 0, 0, 0, 0, 1}, "rotated");
}

TEST_F(KeywordLoads, FailuresStopTheReadWithTheirReports)
{
    struct Case
    {
        const char* what;
        std::string cards, keyword, value;
    };
    // Sets 7 and 8 are defined nowhere. Nodes 1, 2 and 3 lie on the x axis. An origin equal to its
    // x point gives no axis. Vectors (1,0,0) and (-2,0,0) are parallel. Each case ends in "Zero
    // vector" or the missing id.
    const std::vector<Case> cases = {
        {"a constraint on a set no deck line defines", "*BOUNDARY_SPC_SET\n" + IntCard({7, 0, 1}, 10),
         "BOUNDARY_SPC_SET", "7"},
        {"a load on such a set", "*LOAD_NODE_SET\n" + LoadCard(8, 1, 1, 1.0), "LOAD_NODE_SET", "8"},
        {"three nodes on a line", "*DEFINE_COORDINATE_NODES\n" + IntCard({1, 1, 2, 3}, 10),
         "DEFINE_COORDINATE_NODES", "Zero vector"},
        {"an x axis of no length", "*DEFINE_COORDINATE_SYSTEM\n" + RealCard({1, 1, 1, 1, 1, 1}, 10, "         1") +
                                       RealCard({0, 1, 0}),
         "DEFINE_COORDINATE_SYSTEM", "Zero vector"},
        {"vectors along one line", "*DEFINE_COORDINATE_VECTOR\n" + RealCard({1, 0, 0, -2, 0, 0}, 10, "         1"),
         "DEFINE_COORDINATE_VECTOR", "Zero vector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string deck = kMesh + c.cards + "*END\n";
        const std::string path = write("failing.k", deck);
        EXPECT_EQ(openPath(path), SYS_ERROR_VALUE);
        // The refused card is the last line before *END.
        std::string card = c.cards.substr(0, c.cards.size() - 1);
        card = card.substr(card.rfind('\n') + 1);
        int line = 0;
        // Counts the newlines of the deck without its "*END\n", which is the refused card's line.
        // For the first case, 13 lines of mesh plus 2 give 15.
        for (char ch : deck.substr(0, deck.size() - 5))
            line += ch == '\n';
        // Each report is name|code|text: the open's failure, then the file and line, then the
        // card.
        EXPECT_EQ(takeReports(), "vdm_D3DFilOpen|1|Improper value, keyword= " + c.keyword + ", value= " + c.value +
                                     "\n-|0|filename:" + path + ", line:" + std::to_string(line) +
                                     "\n-|0|card image:" + card + "\n");
        int n = -1;
        // A failed read leaves no nodes and no datasets. The close readies the library for the
        // next case's open.
        vdm_DataFunGetNumEntities(m_df, 1, &n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(numDatasets(), 0);
        close();
    }
}

} // namespace

} // namespace keyword_load_test
