// Surfaces, ties, couplings, constraints, releases and contact pairs of a deck, read back as
// the kit objects the library keeps, and the contact pairs as the datasets the library
// manager serves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_MCase.h"

namespace abaqus_deck_contact_test {

namespace {

class AbaqusDeckContact : public AbaqusDeckLibTest
{
protected:
    vis_IdTran* surface(const std::string& name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->surfaces, name.c_str(), &found);
        return static_cast<vis_IdTran*>(found);
    }
    // The (element user id, side) pairs of an element surface.
    std::vector<std::pair<int, int>> sides(const std::string& name)
    {
        std::vector<std::pair<int, int>> out;
        vis_IdTran* s = surface(name);
        if (!s)
            return out;
        int n = 0;
        vis_IdTranCount(s, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int e = 0, no = 0, id = 0;
            vis_IdTranGetId(s, i, &e);
            vis_IdTranGetEnt(s, i, &no);
            vis_ConnectElemAssoc(connect(), VIS_ASSOC_USERID, 1, &e, &id);
            out.emplace_back(id, no);
        }
        return out;
    }
    // The (node user id, weight) pairs of a node surface.
    std::vector<std::pair<int, double>> weights(const std::string& name)
    {
        std::vector<std::pair<int, double>> out;
        vis_IdTran* s = surface(name);
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->surfweights, name.c_str(), &found);
        if (!s || !found)
            return out;
        int n = 0;
        vis_IdTranCount(s, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int node = 0, id = 0;
            double w = 0;
            vis_IdTranGetId(s, i, &node);
            vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &node, &id);
            vsy_DblVecGet(static_cast<vsy_DblVec*>(found), i, &w);
            out.emplace_back(id, w);
        }
        return out;
    }
    template <typename T> static T get(vsy_PropSet* set, const char* name, T fallback)
    {
        int type = 0, count = 0, length = 0;
        vsy_PropSetInq(set, name, &type, &count, &length);
        if (count == 0)
            return fallback;
        T value{};
        vsy_PropSetGetValue(set, name, &value);
        return value;
    }
    static std::string text(vsy_PropSet* set, const char* name)
    {
        int type = 0, count = 0, length = 0;
        vsy_PropSetInq(set, name, &type, &count, &length);
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
        if (count > 0)
            vsy_PropSetGetValue(set, name, buffer.data());
        return buffer.data();
    }
    vsy_PropSet* table(vsy_HashTable* t, int key)
    {
        void* found = nullptr;
        vsy_HashTableLookup(t, key, &found);
        return static_cast<vsy_PropSet*>(found);
    }
    vis_CPair* pair(int number)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->cpairs, number, &found);
        return static_cast<vis_CPair*>(found);
    }
    // The node user ids of an element by model index.
    std::vector<int> nodesOf(int index)
    {
        int n = 0;
        std::vector<int> nodes(256);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        for (int& v : nodes) {
            int id = 0;
            vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &v, &id);
            v = id;
        }
        return nodes;
    }
    int assocOf(int index, int type)
    {
        int value = 0;
        vis_ConnectElemAssoc(connect(), type, 1, &index, &value);
        return value;
    }
};

// A hexahedron (element 1, nodes 1-8), a wedge (element 2, nodes 11-16), a beam (element 3
// on nodes 1, 2) and a reference node 100 above them.
const std::string kMesh =
    "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0., 0., 1.\n6, 1., 0., 1.\n"
    "7, 1., 1., 1.\n8, 0., 1., 1.\n11, 2., 0., 0.\n12, 3., 0., 0.\n13, 2., 1., 0.\n14, 2., 0., 1.\n"
    "15, 3., 0., 1.\n16, 2., 1., 1.\n100, 0.5, 0.5, 2.\n"
    "*ELEMENT, TYPE=C3D8, ELSET=HEX\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "*ELEMENT, TYPE=C3D6, ELSET=WEDGE\n2, 11, 12, 13, 14, 15, 16\n"
    "*ELEMENT, TYPE=B31, ELSET=B1\n3, 1, 2\n"
    "*NSET, NSET=NS1\n1, 2\n*NSET, NSET=TOPN\n5, 6, 7, 8\n";

TEST_F(AbaqusDeckContact, FaceLabelsSkinsAndNodeWeights)
{
    read(kMesh + "*Surface, name=TOP\n1, S2\n*Surface, name=WSIDE\n2, S4\n*Surface, name=SKIN\nHEX\n"
                 "*Surface, type=NODE, name=N\nNS1\n5, 2.\n*Surface, name=EDGE\nHEX, E3\n");
    // Abaqus face 2 of a hexahedron is the kit's face 2; face 4 of a wedge the kit's face 5.
    EXPECT_EQ(sides("TOP"), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(sides("WSIDE"), (std::vector<std::pair<int, int>>{{2, 5}}));
    // Without a label: every exterior face of the lone hexahedron.
    EXPECT_EQ(sides("SKIN"), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}));
    EXPECT_EQ(sides("EDGE"), (std::vector<std::pair<int, int>>{{1, 3}}));
    int parent = 0, child = 0;
    vis_IdTranGetEntType(surface("EDGE"), &parent, &child);
    EXPECT_EQ(child, 2) << "an edge label makes a surface of edges";
    // Nodes of the set weigh 1 (no weight given), node 5 its own.
    EXPECT_EQ(weights("N"), (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 1.0}, {5, 2.0}}));
    int type = 0;
    vis_IdTranGetType(surface("N"), &type);
    EXPECT_EQ(type, 14);
    EXPECT_EQ(log(), "");
}

TEST_F(AbaqusDeckContact, BadLabelsAndUnknownElementsAreLogged)
{
    read(kMesh + "*Surface, name=S\n1, S9\n99, S1\n1, S1\n");
    EXPECT_EQ(log(), "-8 28 SURFACE\n-8 29 SURFACE\n");
    EXPECT_EQ(sides("S"), (std::vector<std::pair<int, int>>{{1, 1}}));
    close();
    EXPECT_EQ(open(kMesh + "*Surface\n1, S1\n"), 1);
    EXPECT_EQ(reports()[0].detail, "keyword= SURFACE, parameter= NAME");
}

TEST_F(AbaqusDeckContact, SegmentsMakeAnAnalyticSurface)
{
    read(kMesh + "*Surface, type=SEGMENTS, name=RIG\nSTART, 0., 0.\nLINE, 1., 0.\nCIRCL, 2., 1., 1., 1.\n"
                 "*Surface, type=REVOLUTION, name=REV\n0., 0., 0., 0., 0., 2.\nSTART, 1., 0.\nLINE, 1., 1.\n");
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->asurfs, 1, &found);
    auto* rig = static_cast<vis_ASurf*>(found);
    ASSERT_NE(rig, nullptr);
    int points = 0, segments = 0;
    vis_ASurfNumPoint(rig, &points);
    vis_ASurfNumSegment(rig, &segments);
    EXPECT_EQ(points, 4);
    EXPECT_EQ(segments, 2);
    int type = 0, ids[3] = {0, 0, 0};
    vis_ASurfGetSegment(rig, 1, &type, ids);
    EXPECT_EQ(type, 1);
    EXPECT_EQ((std::vector<int>{ids[0], ids[1]}), (std::vector<int>{1, 2}));
    vis_ASurfGetSegment(rig, 2, &type, ids);
    EXPECT_EQ(type, 2);
    EXPECT_EQ((std::vector<int>{ids[0], ids[1], ids[2]}), (std::vector<int>{2, 3, 4}));
    double p[3];
    vis_ASurfGetPointdv(rig, 3, p);
    EXPECT_EQ((std::vector<double>{p[0], p[1]}), (std::vector<double>{2.0, 1.0}));
    // A revolution about the axis from a to b: its second point is a moved by (b - a) x u, u
    // the axis along which b - a is shortest (here y): (0, 0, 2) x (0, 1, 0) = (-2, 0, 0).
    found = nullptr;
    vsy_HashTableLookup(m_fil->asurfs, 2, &found);
    ASSERT_NE(found, nullptr);
    double a[3], m[3], b[3];
    vis_ASurfGetSegmentRevdv(static_cast<vis_ASurf*>(found), a, m, b);
    EXPECT_EQ((std::vector<double>{m[0], m[1], m[2], b[2]}), (std::vector<double>{-2, 0, 0, 2}));
    // Offered as datasets: the type, the points (x, y, 0) and the segments' point ids.
    EXPECT_EQ(values<int>("ASURF.TYPE.T:1"), (std::vector<int>{1}));
    EXPECT_EQ(values<double>("ASURF.PNTS.T:1"), (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 1, 0, 1, 1, 0}));
    EXPECT_EQ(values<int>("ASURF.SEGTYPE.T:1"), (std::vector<int>{1, 2}));
}

TEST_F(AbaqusDeckContact, TiesInteractionsAndBehaviour)
{
    read(kMesh + "*Surface, name=SLV\n1, S2\n*Surface, name=MST\n2, S1\n"
                 "*Tie, name=T1, adjust=no, position tolerance=0.5\nSLV, MST\n"
                 "*Surface Interaction, name=FRIC\n2.5\n*Surface Behavior, no separation, "
                 "pressure-overclosure=LINEAR\n1000.\n");
    vsy_PropSet* tie = table(m_fil->ties, 1);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(get<int>(tie, "surftosurf", -1), 1);
    EXPECT_EQ(get<int>(tie, "project", -1), -1) << "ADJUST=NO: no projection";
    EXPECT_EQ(get<double>(tie, "positiontol", 0), 0.5);
    EXPECT_EQ(get<int>(tie, "type", 0), 1);
    EXPECT_EQ(text(tie, "name"), "T1");
    EXPECT_EQ(text(tie, "slave"), "SLV");
    EXPECT_EQ(text(tie, "master"), "MST");
    vis_EProp* tieprop = property(get<int>(tie, "pid", 0));
    ASSERT_NE(tieprop, nullptr);
    EXPECT_EQ(ints(tieprop, 136), (std::vector<int>{1}));
    void* found = nullptr;
    vsy_DictionaryLookup(m_fil->interactions, "FRIC", &found);
    auto* fric = static_cast<vis_EProp*>(found);
    ASSERT_NE(fric, nullptr);
    EXPECT_EQ(reals(fric, 14)[0], 2.5);
    EXPECT_EQ(ints(fric, 45), (std::vector<int>{1}));
    EXPECT_EQ(reals(fric, 36), (std::vector<double>{1000.0}));
    // The tie becomes a contact pair: the sides of both surfaces, its settings as values.
    vis_CPair* p = pair(1);
    ASSERT_NE(p, nullptr);
    int mastent = 0, slavent = 0;
    vis_CPairInq(p, &mastent, &slavent);
    EXPECT_EQ(mastent, 3);
    EXPECT_EQ(slavent, 3);
    int mask = 0;
    vis_CPairMasterElemNo(p, elemIndex(2), &mask);
    EXPECT_EQ(mask, 1);
    vis_CPairSlaveNo(p, elemIndex(1), &mask);
    EXPECT_EQ(mask, 2);
    double tol = 0;
    vis_CPairValueDouble(p, 9, &tol);
    EXPECT_EQ(tol, 0.5);
}

TEST_F(AbaqusDeckContact, KinematicCouplingIsAPointElement)
{
    read(kMesh + "*Kinematic Coupling, ref node=100\n5, 1, 3\n6, 1, 3\n");
    ASSERT_EQ(numElems(), 4);
    EXPECT_EQ(nodesOf(4), (std::vector<int>{100, 5, 6}));
    EXPECT_EQ(assocOf(4, VIS_ASSOC_CLASS), 10);
    vis_EProp* prop = property(assocOf(4, VIS_ASSOC_PROPERTY));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(ints(prop, 83), (std::vector<int>{2}));
    EXPECT_EQ(ints(prop, 86), (std::vector<int>{0, 7}));
    EXPECT_EQ(ints(prop, 85), (std::vector<int>{63, 0}));
    // Without a data line nothing is coupled: logged, no element.
    close();
    read(kMesh + "*Kinematic Coupling, ref node=100\n");
    EXPECT_EQ(numElems(), 3);
    EXPECT_EQ(log(), "-8 27 KINEMATICCOUPLING\n");
}

TEST_F(AbaqusDeckContact, FreedomMapAndClampedRanges)
{
    EXPECT_EQ(vdm_ABAFil_MapDof(7), 9);
    EXPECT_EQ(vdm_ABAFil_MapDof(8), 10);
    EXPECT_EQ(vdm_ABAFil_MapDof(9), 8);
    EXPECT_EQ(vdm_ABAFil_MapDof(10), 0);
    EXPECT_EQ(vdm_ABAFil_MapDof(11), 7);
    EXPECT_EQ(vdm_ABAFil_DofMask(1, 3, 6), 7);
    EXPECT_EQ(vdm_ABAFil_DofMask(4, 0, 6), 8);
    // A range past the known freedoms ends at 11; none shifts past the mask.
    EXPECT_EQ(vdm_ABAFil_DofMask(1, 1000000, 32), 0x3ff);
    EXPECT_EQ(vdm_ABAFil_DofMask(40, 60, 32), 0);
}

TEST_F(AbaqusDeckContact, MpcEquationsAndReleases)
{
    read(kMesh + "*MPC\nBEAM, 1, 2\nFOO, 1, 2\n*Equation\n2\n1, 1, 1., 2, 1, -1.\n2\nNS1, 2, 0.5\n3, 3, 1.\n"
                 "*Release\n3, S1, M1-T\n3, S2, M2\n");
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->mcases, 1, &found);
    auto* mcase = static_cast<vis_MCase*>(found);
    ASSERT_NE(mcase, nullptr);
    int type = 0, n = 0, nodes[8] = {};
    vis_MCaseCon(mcase, 1, &type, &n, nodes);
    EXPECT_EQ(type, 5);
    EXPECT_EQ((std::vector<int>{nodes[0], nodes[1]}), (std::vector<int>{nodeIndex(1), nodeIndex(2)}));
    int tags[8] = {};
    double coefs[8] = {}, rhs = 0;
    vis_MCaseMPCdv(mcase, 2, &n, nodes, tags, coefs, &rhs);
    EXPECT_EQ(n, 2);
    EXPECT_EQ((std::vector<double>{coefs[0], coefs[1]}), (std::vector<double>{1.0, -1.0}));
    // A set in a term gives one term per node.
    vis_MCaseMPCdv(mcase, 3, &n, nodes, tags, coefs, &rhs);
    EXPECT_EQ(n, 3);
    EXPECT_EQ((std::vector<int>{tags[0], tags[1], tags[2]}), (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(log(), "-8 29 MPC\n");
    // M1 and T at the first end: bits 3 and 5; M2 at the second: bit 10.
    EXPECT_EQ(elemAssoc(3, 41), (1 << 3) | (1 << 5) | (1 << 10));
    EXPECT_FALSE(values<int>("MPC.TYPE.T:1").empty());
}

TEST_F(AbaqusDeckContact, EquationCutShortStops)
{
    EXPECT_EQ(open(kMesh + "*Equation\n3\n1, 1, 1.\n*Elset, elset=X\n1\n"), 8);
    EXPECT_EQ(reports()[0].detail, "Data line missing, keyword= EQUATION");
}

TEST_F(AbaqusDeckContact, SurfaceCouplings)
{
    read(kMesh + "*Surface, type=NODE, name=NS\nTOPN\n"
                 "*Coupling, ref node=100, surface=NS, constraint name=C1\n*Distributing, weighting method=CUBIC\n1, 3\n"
                 "*Coupling, ref node=100, surface=NS, constraint name=C2\n*Kinematic\n"
                 "*Coupling, ref node=100, surface=NS, constraint name=C3\n*Distributing\n");
    // Three coupling elements after the deck's three, in the order of their names.
    ASSERT_EQ(numElems(), 6);
    // Cubic weights of four nodes all at the same distance: all 1, stored once.
    EXPECT_EQ(nodesOf(4), (std::vector<int>{100, 5, 6, 7, 8}));
    vis_EProp* cubic = property(assocOf(4, VIS_ASSOC_PROPERTY));
    EXPECT_EQ(ints(cubic, 83), (std::vector<int>{2}));
    EXPECT_EQ(ints(cubic, 86), (std::vector<int>{7, 0}));
    EXPECT_EQ(assocOf(4, 12), 1);
    vis_EProp* kin = property(assocOf(5, VIS_ASSOC_PROPERTY));
    EXPECT_EQ(ints(kin, 83), (std::vector<int>{2}));
    EXPECT_EQ(ints(kin, 85), (std::vector<int>{63, 0}));
    EXPECT_EQ(ints(kin, 86), (std::vector<int>{0, 63}));
    EXPECT_EQ(assocOf(5, 12), 0);
    vis_EProp* uniform = property(assocOf(6, VIS_ASSOC_PROPERTY));
    EXPECT_EQ(ints(uniform, 83), (std::vector<int>{2}));
    EXPECT_EQ(reals(uniform, 84), (std::vector<double>{0.0, 1.0}));
    close();
    EXPECT_EQ(open(kMesh + "*Coupling, ref node=100, constraint name=C, influence radius=1.\n"), 1);
    EXPECT_EQ(reports()[0].detail, "keyword= COUPLING, parameter= SURFACE");
}

TEST_F(AbaqusDeckContact, CouplingAtItsReferenceNodeWeighsOne)
{
    // Every coupled node at the reference node: r = 0, linear weights 1 instead of 0 / 0.
    read(kMesh + "*Surface, type=NODE, name=AT\n100\n"
                 "*Coupling, ref node=100, surface=AT, constraint name=C\n*Distributing, weighting method=LINEAR\n");
    vis_EProp* prop = property(assocOf(4, VIS_ASSOC_PROPERTY));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(reals(prop, 84), (std::vector<double>{0.0, 1.0}));
}

TEST_F(AbaqusDeckContact, DistributingCouplingElements)
{
    const std::string deck = kMesh + "*ELEMENT, TYPE=DCOUP3D, ELSET=DC\n9, 100\n";
    read(deck + "*Distributing Coupling, elset=DC\nTOPN, 1.\n");
    EXPECT_EQ(element(9), (std::vector<int>{100, 5, 6, 7, 8}));
    vis_EProp* prop = property(propertyOf(9));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(ints(prop, 83), (std::vector<int>{2}));
    EXPECT_EQ(reals(prop, 84), (std::vector<double>{0.0, 1.0}));
    close();
    read(deck + "*Distributing Coupling, elset=DC\n5, 1.\n6, 2.\n7, 2.\n");
    EXPECT_EQ(ints(property(propertyOf(9)), 83), (std::vector<int>{3}));
    close();
    EXPECT_EQ(open(deck + "*Distributing Coupling, elset=NONE\n5, 1.\n"), 1);
}

TEST_F(AbaqusDeckContact, ContactPairsSelfContactAndCoSimulation)
{
    read(kMesh + "*Surface, name=A\n1, S2\n*Surface, type=NODE, name=N\nTOPN\n*Surface, name=B\n2, S1\n"
                 "*Contact Pair\nA, N\nB,\n*Contact Pair, interaction=FRIC, small sliding\nA, B\n"
                 "*Step\n*Static\n*Co-simulation, export\nA\nA\nB\n*End Step\n");
    // Without INTERACTION a property named after its number.
    vsy_PropSet* swapped = table(m_fil->cpairdefs, 1);
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(text(swapped, "master"), "A") << "a node surface as master changes sides";
    EXPECT_EQ(text(swapped, "slave"), "N");
    vis_EProp* zph = property(get<int>(swapped, "pid", 0));
    ASSERT_NE(zph, nullptr);
    EXPECT_EQ(name(zph).substr(0, 3), "ZPH");
    EXPECT_EQ(get<int>(table(m_fil->cpairdefs, 3), "small", 0), 1);
    // Pair 1: faces of A against the nodes of N with their weights.
    int mastent = 0, slavent = 0, selfc = 0;
    vis_CPairInq(pair(1), &mastent, &slavent);
    EXPECT_EQ((std::vector<int>{mastent, slavent}), (std::vector<int>{3, 1}));
    int entities = 0, count = 0;
    vis_CPairSlaveNum(pair(1), &entities, &count);
    EXPECT_EQ(count, 4);
    // Pair 2: B with itself.
    vis_CPairValueInteger(pair(2), 7, &selfc);
    EXPECT_EQ(selfc, 1);
    // One region for A however often it is listed, one for B.
    EXPECT_EQ(m_fil->cosimcount, 2);
    int ctype = 0;
    vis_CPairGetType(pair(4), &ctype);
    EXPECT_EQ(ctype, 2);
    ASSERT_EQ(m_fil->cpaircount, 5);
    close();
    EXPECT_EQ(open(kMesh + "*Surface, name=A\n1, S2\n*Co-simulation, export\nA\n"), 8);
}

TEST_F(AbaqusDeckContact, NamesOfAnyLength)
{
    // Longer than the 80-, 82- and 83-character fields of earlier readers; within a line.
    const std::string a(90, 'A'), b(100, 'B');
    read(kMesh + "*Surface, name=" + a + "\n1, S2\n*Surface, name=" + b + "\n2, S1\n*Contact Pair\n" + a + ", " + b +
         "\n*Surface, type=NODE, name=" + b + "N\nTOPN\n*Coupling, ref node=100, surface=" + b +
         "N, constraint name=" + a + "\n*Kinematic\n");
    ASSERT_EQ(m_fil->cpaircount, 1);
    int mask = 0;
    vis_CPairMasterElemNo(pair(1), elemIndex(2), &mask);
    EXPECT_EQ(mask, 1);
    vis_CPairSlaveNo(pair(1), elemIndex(1), &mask);
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(numElems(), 4) << "the coupling of the long surface name";
}

// Two blocks of n x n x 1 hexahedra, one on top of the other, with a contact pair between the
// lower block's top and the upper block's bottom: the pair's datasets name those faces.
TEST_F(AbaqusDeckContact, GeneratedBlocksInContact)
{
    const int n = 3;
    std::string deck = "*NODE\n";
    auto id = [&](int block, int i, int j, int k) { return 1 + block * 1000 + i + (n + 1) * (j + (n + 1) * k); };
    for (int block = 0; block < 2; ++block)
        for (int k = 0; k <= 1; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    deck += std::to_string(id(block, i, j, k)) + ", " + std::to_string(i) + ", " + std::to_string(j) +
                            ", " + std::to_string(k + 1.0 * block) + "\n";
    for (int block = 0; block < 2; ++block) {
        deck += "*ELEMENT, TYPE=C3D8, ELSET=BLOCK" + std::to_string(block) + "\n";
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                deck += std::to_string(1 + block * 100 + i + n * j);
                for (int k = 0; k <= 1; ++k)
                    for (const auto& c : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                        deck += ", " + std::to_string(id(block, i + c.first, j + c.second, k));
                deck += "\n";
            }
    }
    deck += "*Surface, name=LOWTOP\nBLOCK0, S2\n*Surface, name=UPBOTTOM\nBLOCK1, S1\n"
            "*Contact Pair, interaction=I\nUPBOTTOM, LOWTOP\n";
    read(deck);
    // Master faces: (element, face) of every lower element's face 2; slave faces face 1.
    std::vector<int> expectmaster, expectslave;
    for (int e = 1; e <= n * n; ++e) {
        expectmaster.insert(expectmaster.end(), {elemIndex(e), 2});
        expectslave.insert(expectslave.end(), {elemIndex(100 + e), 1});
    }
    EXPECT_EQ(values<int>("CONT.MAST.ELEM.FACE.T:1"), expectmaster);
    EXPECT_EQ(values<int>("CONT.SLAV.ELEM.FACE.T:1"), expectslave);
    EXPECT_EQ(values<int>("CONT.TYPE.T:1"), (std::vector<int>{3, 3, 1}));
}

} // namespace

} // namespace abaqus_deck_contact_test
