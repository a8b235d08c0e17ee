#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/tests/KitTestSupport.h"

namespace connect_group_test {

namespace {

using Entity = std::pair<int, int>; // element, edge or face number

class KitConnectGroupTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        c = vis_ConnectBegin();
        vis_ConnectPre(c, 4);
    }
    void TearDown() override
    {
        for (vis_Group* g : groups)
            vis_GroupEnd(g);
        vis_ConnectEnd(c);
        KitTest::TearDown();
    }
    void node(int id, double x, double y, double z)
    {
        const double p[3] = {x, y, z};
        vis_ConnectSetCoordsdv(c, id, p);
    }
    void element(int e, int shape, int maxi, const std::vector<int>& list)
    {
        vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, list.data());
    }
    // Two hexahedra side by side on a 3 x 2 x 2 node grid, node = 1 + i + 3j + 6k; the
    // shared face holds nodes 2, 5, 8 and 11.
    void twoHexes()
    {
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i)
                    node(1 + i + 3 * j + 6 * k, i, j, k);
        element(1, VIS_SHAPE_HEX, 0, {1, 2, 5, 4, 7, 8, 11, 10});
        element(2, VIS_SHAPE_HEX, 0, {2, 3, 6, 5, 8, 9, 12, 11});
    }
    vis_Group* group(int nument, int parent, int child)
    {
        vis_Group* g = vis_GroupBegin();
        vis_GroupDef(g, nument, parent, child);
        groups.push_back(g);
        return g;
    }
    int elements()
    {
        int nn = 0, ne = 0;
        vis_ConnectInq(c, &nn, &ne);
        return ne;
    }
    std::vector<Entity> run(int type, int oper, vis_Group* src = nullptr)
    {
        vis_Group* dst = group(elements(), 4, type);
        if (type == 2)
            vis_ConnectEdgeGroup(c, oper, src, dst);
        else
            vis_ConnectFaceGroup(c, oper, src, dst);
        return flagged(dst);
    }
    static std::vector<Entity> flagged(vis_Group* g)
    {
        std::vector<Entity> out;
        int nument = 0, parent = 0, child = 0;
        vis_GroupInq(g, &nument, &parent, &child);
        for (int e = 1; e <= nument; ++e)
            for (int no = 1; no <= 16; ++no)
                if (vis_GroupEntFlag(g, e, no))
                    out.emplace_back(e, no);
        return out;
    }
    std::set<int> entityNodes(int type, Entity ent)
    {
        int n = 0, list[32];
        vis_ConnectElemCon(c, type, ent.first, ent.second, &n, list);
        return std::set<int>(list, list + n);
    }
    // The entities as node sets, each once (unless twice is allowed).
    std::set<std::set<int>> nodeSets(int type, const std::vector<Entity>& ents, bool twice = false)
    {
        std::set<std::set<int>> out;
        for (const Entity& e : ents)
            EXPECT_TRUE(out.insert(entityNodes(type, e)).second || twice) << "twice: " << e.first << "," << e.second;
        return out;
    }
    vis_Connect* c = nullptr;
    std::vector<vis_Group*> groups;
};

TEST_F(KitConnectGroupTest, SkinOfTwoHexahedra)
{
    twoHexes();
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);
    vis_ConnectKernel(c);
    // Operation 1: every face but the shared pair; operation 0: every face once, the
    // shared one on element 1 only.
    const std::vector<Entity> skin = run(3, 1);
    EXPECT_EQ(skin.size(), 10u);
    EXPECT_FALSE(nodeSets(3, skin).count({2, 5, 8, 11}));
    const std::vector<Entity> all = run(3, 0);
    EXPECT_EQ(all.size(), 11u);
    const std::set<std::set<int>> sets = nodeSets(3, all);
    EXPECT_TRUE(sets.count({2, 5, 8, 11}));
    for (const Entity& e : all)
        if (entityNodes(3, e) == std::set<int>{2, 5, 8, 11})
            EXPECT_EQ(e.first, 1);
    // 13 (one element at the face) is the skin again; with element 2 left out of the
    // source set every face of element 1 is free.
    EXPECT_EQ(run(3, 13), skin);
    vis_Group* one = group(2, 4, 0);
    vis_GroupSetIndex(one, 1, 1);
    const std::vector<Entity> alone = run(3, 1, one);
    EXPECT_EQ(alone.size(), 6u);
    EXPECT_TRUE(std::all_of(alone.begin(), alone.end(), [](const Entity& e) { return e.first == 1; }));
    // Edges: every edge once (20 distinct), and the edges of no other element.
    EXPECT_EQ(nodeSets(2, run(2, 0)).size(), 20u);
    EXPECT_EQ(run(2, 1).size(), 16u);
    // Operation 2 flags surface elements, of which there are none.
    EXPECT_TRUE(run(3, 2).empty());
    expectNoReport();
}

TEST_F(KitConnectGroupTest, ExactFaceMatching)
{
    // A pentahedron holding the four corner nodes of the hexahedron's face 2-5-8-11 (as
    // its base triangle and an apex of its top) without a face of exactly those corners.
    twoHexes();
    node(13, 2, 0, 0);
    node(14, 2, 1, 0);
    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 1);
    element(2, VIS_SHAPE_WED, 0, {2, 5, 8, 11, 13, 14});
    vis_ConnectKernel(c);
    auto hexFaces = [&] {
        const std::vector<Entity> skin = run(3, 1);
        return std::count_if(skin.begin(), skin.end(), [](const Entity& e) { return e.first == 1; });
    };
    EXPECT_EQ(hexFaces(), 5);
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);
    EXPECT_EQ(hexFaces(), 6);
    expectNoReport();
}

TEST_F(KitConnectGroupTest, PolyhedronNeighbours)
{
    // The second hexahedron as a polyhedron of six closed quadrilateral loops: the shared
    // face still pairs with the hexahedron's.
    twoHexes();
    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 1);
    const std::vector<int> loops = {2, 5, 6, 3, 2, 8, 9, 12, 11, 8, 2, 3, 9, 8, 2,
                                    5, 11, 12, 6, 5, 3, 6, 12, 9, 3, 2, 8, 11, 5, 2};
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_POLYHEDRON, static_cast<int>(loops.size()), 0, 0);
    vis_ConnectSetElemNode(c, 2, loops.data());
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);
    vis_ConnectKernel(c);
    expectNoReport();
    const std::vector<Entity> skin = run(3, 1);
    EXPECT_EQ(skin.size(), 10u);
    EXPECT_FALSE(nodeSets(3, skin).count({2, 5, 8, 11}));
    // Edges of the polyhedron count with the hexahedron's.
    EXPECT_EQ(nodeSets(2, run(2, 0)).size(), 20u);
    expectNoReport();
}

// A strip of two flat unit squares in z = 0 (nodes 1..6) and a flap standing up at its
// end, in the plane x = 2 (nodes 7, 8).
void Strip(KitConnectGroupTest* t, vis_Connect* c)
{
    (void)t;
    const double p[8][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}};
    for (int i = 0; i < 8; ++i)
        vis_ConnectSetCoordsdv(c, i + 1, p[i]);
    const int a[4] = {1, 2, 5, 4}, b[4] = {2, 3, 6, 5}, f[4] = {3, 6, 8, 7};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, a);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, b);
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 3, f);
}

TEST_F(KitConnectGroupTest, ShellEdges)
{
    Strip(this, c);
    vis_ConnectKernel(c);
    // 10 distinct edges: 8 on the boundary, 2-5 between the flat squares, 3-6 at the fold.
    EXPECT_EQ(nodeSets(2, run(2, 0)).size(), 10u);
    const std::set<std::set<int>> boundary = nodeSets(2, run(2, 1));
    EXPECT_EQ(boundary.size(), 8u);
    EXPECT_FALSE(boundary.count({2, 5}));
    EXPECT_FALSE(boundary.count({3, 6}));
    EXPECT_EQ(nodeSets(2, run(2, 27)), boundary);
    // Feature edges (the shells are their own skin): the boundary and the fold.
    std::set<std::set<int>> features = boundary;
    features.insert({3, 6});
    EXPECT_EQ(nodeSets(2, run(2, 3)), features);
    // The plane test: the fold's flat square faces up, the flap sideways.
    EXPECT_EQ(nodeSets(2, run(2, 8)), (std::set<std::set<int>>{{3, 6}}));
    // Flat faces have no crease.
    EXPECT_TRUE(run(2, 18).empty());
    // Operation 2: every shell is its own face; lines are no edges of them.
    EXPECT_EQ(run(3, 2), (std::vector<Entity>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_TRUE(run(2, 2).empty());
    // A face set of the two flat squares: its boundary (m = 1) and all of its edges.
    vis_Group* flat = group(3, 4, 3);
    vis_GroupSetEntFlag(flat, 1, 1, 1);
    vis_GroupSetEntFlag(flat, 2, 1, 1);
    EXPECT_EQ(nodeSets(2, run(2, 1, flat)).size(), 6u);
    EXPECT_EQ(nodeSets(2, run(2, 0, flat)).size(), 7u);
    // Operation 13 on the face set: the boundary too.
    EXPECT_EQ(nodeSets(2, run(2, 13, flat)).size(), 6u);
    expectNoReport();
}

TEST_F(KitConnectGroupTest, FeatureEdgesOfASolidSkin)
{
    // The skin of two hexahedra as a face set: a closed surface has no boundary; its
    // feature edges are the 16 edges of the box outline, not the four seams at x = 1; the
    // same without a face set.
    twoHexes();
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);
    vis_ConnectKernel(c);
    vis_Group* skin = group(2, 4, 3);
    vis_ConnectFaceGroup(c, 1, nullptr, skin);
    EXPECT_TRUE(run(2, 1, skin).empty());
    EXPECT_EQ(nodeSets(2, run(2, 0, skin)).size(), 20u);
    const std::set<std::set<int>> features = nodeSets(2, run(2, 3, skin));
    EXPECT_EQ(features.size(), 16u);
    for (const std::set<int>& seam : {std::set<int>{2, 5}, {8, 11}, {2, 8}, {5, 11}})
        EXPECT_FALSE(features.count(seam));
    EXPECT_EQ(nodeSets(2, run(2, 3)), features);
    expectNoReport();
}

TEST_F(KitConnectGroupTest, CreaseBetweenAFlatAndACurvedFace)
{
    // A flat square (x 0..1, z = 0) and an 8-node quadrilateral on a cylinder of radius 1/2
    // about the line x = 1, z = 1/2, tangent to the square along their shared edge x = 1:
    // the curvature jumps from 0 to 2 across the edge.
    const double R = 0.5;
    auto arc = [R](double theta, double y, double* p) {
        p[0] = 1 + R * std::sin(theta), p[1] = y, p[2] = R * (1 - std::cos(theta));
    };
    node(1, 0, 0, 0), node(2, 1, 0, 0), node(3, 1, 1, 0), node(4, 0, 1, 0);
    double p[3];
    const double t1 = 1.0;
    const double at[6][2] = {{t1, 0}, {t1, 1}, {t1 / 2, 0}, {t1, 0.5}, {t1 / 2, 1}, {0, 0.5}};
    for (int i = 0; i < 6; ++i) {
        arc(at[i][0], at[i][1], p);
        node(5 + i, p[0], p[1], p[2]);
    }
    element(1, VIS_SHAPE_QUAD, 0, {1, 2, 3, 4});
    element(2, VIS_SHAPE_QUAD, 3, {2, 5, 6, 3, 7, 8, 9, 10});
    vis_ConnectKernel(c);
    EXPECT_EQ(nodeSets(2, run(2, 18)), (std::set<std::set<int>>{{2, 3}}));
    // The faces meet smoothly: no feature edge between them.
    EXPECT_FALSE(nodeSets(2, run(2, 3)).count({2, 3}));
    expectNoReport();
}

TEST_F(KitConnectGroupTest, NodeGroupsClassesAndAssociations)
{
    twoHexes();
    vis_ConnectKernel(c);
    // 12: faces with every node in the node group; 15: faces with exactly one there.
    vis_Group* nodes = group(12, 1, 0);
    for (int n : {2, 5, 8, 11, 3})
        vis_GroupSetIndex(nodes, n, 1);
    const std::vector<Entity> inside = run(3, 12, nodes);
    EXPECT_EQ(nodeSets(3, inside, true), (std::set<std::set<int>>{{2, 5, 8, 11}}));
    EXPECT_EQ(inside.size(), 2u); // on both elements
    // Faces with exactly one node among 2, 5, 8, 11, 3: element 2's end face at x = 2 (the
    // others hold none, two, three or four of them).
    const std::vector<Entity> one = run(3, 15, nodes);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, 2);
    EXPECT_EQ(entityNodes(3, one[0]), (std::set<int>{3, 6, 9, 12}));
    EXPECT_EQ(run(3, 12).size(), 12u); // no group: every face of every element
    // 30: faces shared with an element of another class.
    EXPECT_TRUE(run(3, 30).empty());
    vis_ConnectSetElemAssoc(c, 0, 2, 7);
    const std::vector<Entity> between = run(3, 30);
    EXPECT_EQ(nodeSets(3, between, true), (std::set<std::set<int>>{{2, 5, 8, 11}}));
    EXPECT_EQ(between.size(), 2u);
    // 4: faces whose class association is 0 (all without values), 29: the others.
    vis_ConnectSetElemEntAssoc(c, 0, 3, 1, 2, 5);
    EXPECT_EQ(run(3, 29), (std::vector<Entity>{{1, 2}}));
    EXPECT_EQ(run(3, 4).size(), 11u);
    vis_ConnectSetElemEntAssoc(c, 0, 2, 2, 12, 1);
    EXPECT_EQ(run(2, 29), (std::vector<Entity>{{2, 12}}));
    // Flags are only set: a destination keeps what it had.
    vis_Group* dst = group(2, 4, 3);
    vis_GroupSetEntFlag(dst, 2, 6, 1);
    vis_ConnectFaceGroup(c, 29, nullptr, dst);
    EXPECT_EQ(flagged(dst), (std::vector<Entity>{{1, 2}, {2, 6}}));
    expectNoReport();
}

TEST_F(KitConnectGroupTest, Failures)
{
    twoHexes();
    vis_Group* faces = group(2, 4, 3);
    vis_Group* edges = group(2, 4, 2);
    vis_Group* small = group(1, 4, 3);
    vis_Group* nodes = group(12, 1, 0);
    vis_Group* elems = group(2, 4, 0);
    expectFailures(
        {
            {"vis_ConnectFaceGroup", SYS_ERROR_OPERATION, "ConnectKernel not called",
             [&] { vis_ConnectFaceGroup(c, 1, nullptr, faces); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_OPERATION, "ConnectKernel not called",
             [&] { vis_ConnectEdgeGroup(c, 1, nullptr, edges); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_ENUM, "oper= 5", [&] { vis_ConnectFaceGroup(c, 5, nullptr, faces); }},
        },
        c);
    vis_ConnectKernel(c);
    expectFailures(
        {
            {"vis_ConnectFaceGroup", SYS_ERROR_ENUM, "oper= 5", [&] { vis_ConnectFaceGroup(c, 5, nullptr, faces); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_ENUM, "oper= 3", [&] { vis_ConnectFaceGroup(c, 3, nullptr, faces); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_ENUM, "oper= 5", [&] { vis_ConnectEdgeGroup(c, 5, nullptr, edges); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_OPERATION, "Seed node and/or element not defined",
             [&] { vis_ConnectFaceGroup(c, 23, nullptr, faces); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_OPERATION, "Seed node and/or element not defined",
             [&] { vis_ConnectEdgeGroup(c, 23, faces, edges); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_VALUE, "", [&] { vis_ConnectFaceGroup(c, 1, nodes, faces); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_VALUE, "", [&] { vis_ConnectFaceGroup(c, 12, elems, faces); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_VALUE, "", [&] { vis_ConnectFaceGroup(c, 1, faces, faces); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_VALUE, "", [&] { vis_ConnectEdgeGroup(c, 30, faces, edges); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_VALUE, "", [&] { vis_ConnectEdgeGroup(c, 23, elems, edges); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_VALUE, "Destination Group", [&] { vis_ConnectFaceGroup(c, 1, nullptr, small); }},
            {"vis_ConnectFaceGroup", SYS_ERROR_VALUE, "Destination Group", [&] { vis_ConnectFaceGroup(c, 1, nullptr, edges); }},
            {"vis_ConnectEdgeGroup", SYS_ERROR_NULLOBJECT, "Destination Group",
             [&] { vis_ConnectEdgeGroup(c, 1, nullptr, nullptr); }},
        },
        c);
    EXPECT_TRUE(flagged(faces).empty());
    EXPECT_TRUE(flagged(edges).empty());
    EXPECT_TRUE(flagged(small).empty());
    // Memory for the neighbour lists is taken per call and given back.
    EXPECT_TRUE(forEachAllocationFailure([&] { vis_ConnectFaceGroup(c, 1, nullptr, faces); }));
    clearReports();
    vis_ConnectError(c);
}

} // namespace

} // namespace connect_group_test
