/*
 * Exercises the kernel that vis_ConnectKernel builds over a connectivity's element node lists, and
 * the adjacency queries that read it. The fixture opens one connectivity per test in SetUp and
 * ends it in TearDown. Its helpers place nodes on a small grid, give an element its shape and node
 * list, and wrap each count-plus-buffer query into a vector. The tests follow one order: topology,
 * then node list, then vis_ConnectKernel, then the node-to-element and neighbour queries; setting
 * a node list again drops the kernel until the next build. Entity type 1 is nodes, 2 edges, 3
 * faces, and 4 the whole element, read with entity number 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitTestSupport.h"

namespace connect_kernel_test {

namespace {

// Holds the connectivity c from SetUp to TearDown, so a test body uses c without creating or
// ending it.
class KitConnectKernelTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        c = vis_ConnectBegin();
    }
    void TearDown() override
    {
        vis_ConnectEnd(c);
        KitTest::TearDown();
    }
    // Places node i at (i mod 3, (i / 3) mod 2, i / 6) with integer division; node 7, for example,
    // lands at (1, 0, 1). The number of nodes set this way bounds the node numbers an element may
    // name, as BadNodesStopTheKernel shows.
    void nodes(int n)
    {
        for (int i = 1; i <= n; ++i) {
            const double x[3] = {static_cast<double>(i % 3), static_cast<double>(i / 3 % 2), static_cast<double>(i / 6)};
            vis_ConnectSetCoordsdv(c, i, x);
        }
    }
    // Gives element e its shape and order maxi, with maxj and maxk at 0, then passes its node
    // list; the list must hold at least as many entries as that shape and order have nodes, since
    // the setter takes only a pointer.
    void element(int e, int shape, int maxi, const std::vector<int>& list)
    {
        vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, list.data());
    }
    // Two hexahedra side by side on a 3 x 2 x 2 node grid, node = 1 + i + 3j + 6k.
    void twoHexes()
    {
        nodes(12);
        element(1, VIS_SHAPE_HEX, 0, {1, 2, 5, 4, 7, 8, 11, 10});
        element(2, VIS_SHAPE_HEX, 0, {2, 3, 6, 5, 8, 9, 12, 11});
    }
    // Nodes of entity no of kind type on element e; n starts at -1 and is clamped to 0, so a query
    // that leaves n negative yields an empty vector instead of a bad resize.
    std::vector<int> con(int type, int e, int no)
    {
        int n = -1;
        std::vector<int> v(64);
        vis_ConnectElemCon(c, type, e, no, &n, v.data());
        v.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
        return v;
    }
    // Same pattern for the elements sharing entity no of element e; e itself is not listed, as the
    // boundary faces below show.
    std::vector<int> adj(int type, int e, int no)
    {
        int n = -1;
        std::vector<int> v(64);
        vis_ConnectElemAdj(c, type, e, no, &n, v.data());
        v.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
        return v;
    }
    // Elements touching node, in ascending order as KernelMatchesBruteForce checks; the buffer
    // holds up to 256 of them.
    std::vector<int> nodeElems(int node)
    {
        int n = -1;
        std::vector<int> v(256);
        vis_ConnectNodeElem(c, node, &n, v.data());
        v.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
        return v;
    }
    // Number of entities of kind type on element e; -1 remains if the call writes nothing.
    int num(int type, int e)
    {
        int n = -1;
        vis_ConnectElemNum(c, type, e, &n);
        return n;
    }
    vis_Connect* c = nullptr;
};

// Order-free comparison that also collapses repeated entries.
std::set<int> AsSet(const std::vector<int>& v)
{
    return std::set<int>(v.begin(), v.end());
}

TEST_F(KitConnectKernelTest, TwoHexahedraShareAFace)
{
    twoHexes();
    // The kernel must exist before adjacency queries; without it they answer nothing (see
    // KernelLifecycle).
    vis_ConnectKernel(c);
    expectNoReport();
    int shared = 0, outer = 0;
    for (int j = 1; j <= 6; ++j) {
        const std::vector<int> face = con(3, 1, j);
        ASSERT_EQ(face.size(), 4u);
        // A face is matched as the set of its four corners, so the order the hexahedron lists them
        // in does not matter.
        if (AsSet(face) == std::set<int>({2, 5, 8, 11})) {
            shared = j;
            EXPECT_EQ(adj(3, 1, j), std::vector<int>({2}));
        } else {
            // The other five faces lie on the boundary; outer keeps the last of them for the
            // ElemAdjEnt check below.
            EXPECT_EQ(adj(3, 1, j), std::vector<int>()) << j;
            outer = j;
        }
    }
    ASSERT_NE(shared, 0);
    // The neighbour's own number of that face.
    int n = 0, elems[4], nos[4];
    // Returns each neighbour across the face with that face's own number inside the neighbour;
    // reading nos[0] back through con on element 2 proves it names the same four nodes.
    vis_ConnectElemAdjEnt(c, 3, 1, shared, &n, elems, nos);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(elems[0], 2);
    EXPECT_EQ(AsSet(con(3, 2, nos[0])), std::set<int>({2, 5, 8, 11}));
    // A boundary face yields no neighbour entries.
    vis_ConnectElemAdjEnt(c, 3, 1, outer, &n, elems, nos);
    EXPECT_EQ(n, 0);
    // Edges and nodes.
    for (int j = 1; j <= 12; ++j) {
        const std::vector<int> edge = con(2, 1, j);
        ASSERT_EQ(edge.size(), 2u);
        // Exactly the four edges bounding the shared face {2, 5, 8, 11} touch element 2: 2-5,
        // 8-11, 2-8 and 5-11; the other eight have no neighbour.
        const bool onShared = AsSet(edge) == std::set<int>({2, 5}) || AsSet(edge) == std::set<int>({8, 11}) ||
                              AsSet(edge) == std::set<int>({2, 8}) || AsSet(edge) == std::set<int>({5, 11});
        EXPECT_EQ(adj(2, 1, j), onShared ? std::vector<int>({2}) : std::vector<int>()) << j;
    }
    // For nodes the entity number is the local position: node 2 is second in element 1's list {1,
    // 2, 5, 4, ...}, node 1 first.
    EXPECT_EQ(adj(1, 1, 2), std::vector<int>({2})); // node 2
    EXPECT_EQ(adj(1, 1, 1), std::vector<int>());    // node 1
    // For a node entity, nos gives the position in the neighbour's list.
    vis_ConnectElemAdjEnt(c, 1, 1, 2, &n, elems, nos);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(nos[0], 1); // node 2 is the first node of element 2
    int most = 0;
    // No node lies in more than the two elements; nodes 2, 5, 8 and 11 reach that maximum.
    vis_ConnectMaxNodeElem(c, &most);
    EXPECT_EQ(most, 2);
    EXPECT_EQ(nodeElems(5), std::vector<int>({1, 2}));
    n = -1;
    // Node 3 appears only in element 2.
    vis_ConnectNumNodeElem(c, 3, &n);
    EXPECT_EQ(n, 1);
    // Nodes that share an element with node 2, in order of first appearance.
    std::vector<int> around(64);
    // Worked order: element 1's list gives 1, 5, 4, 7, 8, 11, 10, skipping node 2 itself, then
    // element 2's list adds only the unseen 3, 6, 9, 12.
    vis_ConnectNodeNode(c, 2, &n, around.data());
    around.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(around, std::vector<int>({1, 5, 4, 7, 8, 11, 10, 3, 6, 9, 12}));
    const int pair[2] = {2, 5}, lone[2] = {1, 5};
    std::vector<int> common(8);
    // Counts the elements holding every listed node: both hexahedra hold 2 and 5, only element 1
    // holds node 1, and a count of 0 gives no elements.
    vis_ConnectNodeAdj(c, 2, pair, &n, common.data());
    EXPECT_EQ(std::vector<int>(common.begin(), common.begin() + n), std::vector<int>({1, 2}));
    vis_ConnectNodeAdj(c, 2, lone, &n, common.data());
    EXPECT_EQ(std::vector<int>(common.begin(), common.begin() + n), std::vector<int>({1}));
    vis_ConnectNodeAdj(c, 0, lone, &n, common.data());
    EXPECT_EQ(n, 0);
    expectNoReport();
}

TEST_F(KitConnectKernelTest, KernelLifecycle)
{
    twoHexes();
    int n = -1;
    // Before vis_ConnectKernel these two queries report an operation error and set the flag
    // vis_ConnectError returns; nodeElems and adj instead answer nothing without a report.
    vis_ConnectMaxNodeElem(c, &n);
    expectReport("vis_ConnectMaxNodeElem", SYS_ERROR_OPERATION, "ConnectKernel not called");
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_OPERATION);
    vis_ConnectNumNodeElem(c, 2, &n);
    expectReport("vis_ConnectNumNodeElem", SYS_ERROR_OPERATION, "ConnectKernel not called");
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_OPERATION);
    EXPECT_EQ(nodeElems(2), std::vector<int>());
    EXPECT_EQ(adj(3, 1, 1), std::vector<int>());
    expectNoReport();
    // Node 13 is past the twelve nodes set; this range report, unlike the two above, leaves the
    // error flag at 0.
    vis_ConnectNodeElem(c, 13, &n, nullptr);
    expectReport("vis_ConnectNodeElem", SYS_ERROR_VALUE, "id= 13");
    EXPECT_EQ(vis_ConnectError(c), 0);

    vis_ConnectKernel(c);
    // A second build while the kernel exists makes no allocation.
    const std::size_t built = allocationCount();
    vis_ConnectKernel(c); // built once
    EXPECT_EQ(allocationCount(), built);
    EXPECT_EQ(nodeElems(2), std::vector<int>({1, 2}));
    // A changed list frees the kernel; the next call rebuilds it.
    const int moved[8] = {1, 2, 5, 4, 7, 8, 11, 12};
    // Setting a list again drops the kernel (kernnode back to 0), so nodeElems is empty until the
    // next build; afterwards node 12 reaches both elements and node 10, no longer named, none.
    vis_ConnectSetElemNode(c, 1, moved);
    EXPECT_EQ(c->kernnode, 0);
    EXPECT_EQ(nodeElems(12), std::vector<int>());
    vis_ConnectKernel(c);
    EXPECT_EQ(nodeElems(12), std::vector<int>({1, 2}));
    EXPECT_EQ(nodeElems(10), std::vector<int>());
    // Kernel building compacted the storage.
    EXPECT_EQ(c->elemcap, 2);
    // After the build, allocated node-list space equals the space in use.
    EXPECT_EQ(c->totalloc, c->totused);
    expectNoReport();
}

TEST_F(KitConnectKernelTest, BadNodesStopTheKernel)
{
    nodes(8);
    // Element 1 names node 5 twice yet appears once in node 5's list.
    element(1, VIS_SHAPE_TRI, 0, {5, 5, 7}); // degenerate: counted once at node 5
    element(2, VIS_SHAPE_TRI, 0, {1, 2, 3});
    vis_ConnectKernel(c);
    EXPECT_EQ(nodeElems(5), std::vector<int>({1}));
    // Node 0 at entry 1 stops the build with a report naming the element and the entry, and
    // kernnode stays 0.
    element(3, VIS_SHAPE_TRI, 0, {4, 0, 6});
    vis_ConnectKernel(c);
    expectReport("vis_ConnectKernel", SYS_ERROR_OPERATION, "elem= 3, p->elnoix[1]= 0");
    EXPECT_EQ(c->kernnode, 0);
    // Node 9 lies beyond the eight nodes set, so the build stops again and MaxNodeElem reports the
    // kernel as missing.
    const int beyond[3] = {4, 5, 9};
    vis_ConnectSetElemNode(c, 3, beyond);
    vis_ConnectKernel(c);
    expectReport("vis_ConnectKernel", SYS_ERROR_OPERATION, "elem= 3, p->elnoix[2]= 9");
    EXPECT_EQ(c->kernnode, 0);
    int n = 0;
    vis_ConnectMaxNodeElem(c, &n);
    expectReport("vis_ConnectMaxNodeElem", SYS_ERROR_OPERATION, "ConnectKernel not called");

    // Without coordinates the kernel covers the nodes the lists name.
    vis_ConnectDef(c, 0, 0);
    // After vis_ConnectDef(c, 0, 0) the largest named node, 9, sets kernnode, and node 9 lists
    // element 1 alone.
    element(1, VIS_SHAPE_LINE, 0, {3, 9});
    vis_ConnectKernel(c);
    EXPECT_EQ(c->kernnode, 9);
    EXPECT_EQ(nodeElems(9), std::vector<int>({1}));
    expectNoReport();
}

TEST_F(KitConnectKernelTest, EntitiesOfStandardShapes)
{
    nodes(30);
    element(1, VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    element(2, VIS_SHAPE_TET, 0, {1, 2, 3, 4});
    element(3, VIS_SHAPE_QUAD, 0, {1, 2, 3, 4});
    element(4, VIS_SHAPE_LINE, 0, {1, 2});
    element(5, VIS_SHAPE_POINT, 0, {1});
    std::vector<int> quadratic(20);
    for (int i = 0; i < 20; ++i)
        quadratic[static_cast<std::size_t>(i)] = i + 1;
    // Order 3 makes the hexahedron a 20-node element whose list is 1..20, so its local positions
    // equal its node numbers.
    element(6, VIS_SHAPE_HEX, 3, quadratic);
    struct Case
    {
        int e, nodes, edges, faces;
    };
    // A quadrilateral counts itself as one face and a line as one edge; type 4 counts 0 for every
    // shape.
    for (const Case& t : {Case{1, 8, 12, 6}, Case{2, 4, 6, 4}, Case{3, 4, 4, 1}, Case{4, 2, 1, 0},
                          Case{5, 1, 0, 0}, Case{6, 20, 12, 6}}) {
        EXPECT_EQ(num(1, t.e), t.nodes) << t.e;
        EXPECT_EQ(num(2, t.e), t.edges) << t.e;
        EXPECT_EQ(num(3, t.e), t.faces) << t.e;
        EXPECT_EQ(num(4, t.e), 0) << t.e;
    }
    int s = 0, i = 0, j = 0;
    // ElemTopo gives an entity's shape and maxi, maxj: a linear hexahedron's edge is a line with
    // maxi 2, its face a quadrilateral with maxi 0, and the quadratic hexahedron's edge a line
    // with maxi 3.
    vis_ConnectElemTopo(c, 2, 1, 1, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_LINE, 2, 0}));
    vis_ConnectElemTopo(c, 3, 1, 1, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_QUAD, 0, 0}));
    vis_ConnectElemTopo(c, 3, 2, 4, &s, &i, &j);
    EXPECT_EQ(s, VIS_SHAPE_TRI);
    vis_ConnectElemTopo(c, 2, 6, 1, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_LINE, 3, 0}));
    // A line has no faces, a point no edges, a hexahedron no seventh face; each gives shape -1.
    vis_ConnectElemTopo(c, 3, 4, 1, &s, &i, &j);
    EXPECT_EQ(s, -1);
    vis_ConnectElemTopo(c, 2, 5, 1, &s, &i, &j);
    EXPECT_EQ(s, -1);
    vis_ConnectElemTopo(c, 3, 1, 7, &s, &i, &j);
    EXPECT_EQ(s, -1);

    // Type 4 with number 0 returns the whole list; a ninth node of an eight-node hexahedron and a
    // point's edge are empty.
    EXPECT_EQ(con(4, 1, 0), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(con(3, 3, 1), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(con(2, 4, 1), std::vector<int>({1, 2}));
    EXPECT_EQ(con(2, 5, 1), std::vector<int>());
    EXPECT_EQ(con(1, 1, 3), std::vector<int>({3}));
    EXPECT_EQ(con(1, 1, 9), std::vector<int>());
    // Quadratic edges carry a middle node (3 entries) and quadratic faces their edge nodes (8).
    EXPECT_EQ(con(2, 6, 1).size(), 3u);
    EXPECT_EQ(con(3, 6, 1).size(), 8u);
    int n = -1;
    std::vector<int> v(32);
    // ElemCnn returns 1-based positions within the element's list instead of node numbers; node
    // entities give none.
    vis_ConnectElemCnn(c, 4, 1, 0, &n, v.data());
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + n), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    vis_ConnectElemCnn(c, 1, 1, 1, &n, v.data());
    EXPECT_EQ(n, 0);
    // ElemCorn gives corner positions only: eight for the quadratic hexahedron, two per edge, four
    // per face.
    vis_ConnectElemCorn(c, 4, 6, 0, &n, v.data());
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + n), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    vis_ConnectElemCorn(c, 2, 6, 1, &n, v.data());
    EXPECT_EQ(n, 2);
    vis_ConnectElemCorn(c, 3, 6, 1, &n, v.data());
    EXPECT_EQ(n, 4);
    // Edge positions of the quadratic hexahedron, mapped through its list, give its nodes.
    for (int edge = 1; edge <= 12; ++edge) {
        // Position p maps to node quadratic[p - 1], which must equal what ElemCon returns for that
        // edge.
        vis_ConnectElemCnn(c, 2, 6, edge, &n, v.data());
        std::vector<int> mapped(v.begin(), v.begin() + n);
        for (int& p : mapped)
            p = quadratic[static_cast<std::size_t>(p - 1)];
        EXPECT_EQ(mapped, con(2, 6, edge)) << edge;
    }
    // Element 7 is beyond the six defined; reported, flag left at 0.
    vis_ConnectElemNum(c, 1, 7, &n);
    expectReport("vis_ConnectElemNum", SYS_ERROR_VALUE, "id= 7");
    EXPECT_EQ(vis_ConnectError(c), 0);
}

TEST_F(KitConnectKernelTest, PolyhedronTetrahedron)
{
    nodes(5);
    // Four triangles run so that each edge is met in both directions.
    const std::vector<int> tet = {1, 3, 2, 1, 1, 2, 4, 1, 2, 3, 4, 2, 1, 4, 3, 1};
    // maxi is the full list length: four closed triangles of four entries give 16.
    element(1, VIS_SHAPE_POLYHEDRON, 16, tet);
    expectNoReport();
    int s = 0, i = 0, j = 0, k = 0;
    // The edge count 6 and face count 4 are derived from the face list.
    vis_ConnectTopology(c, 1, &s, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({s, i, j, k}), std::vector<int>({VIS_SHAPE_POLYHEDRON, 16, 6, 4}));
    EXPECT_EQ(num(2, 1), 6);
    EXPECT_EQ(num(3, 1), 4);
    // Face 2 is a polygon whose maxi 4 counts its closed list and whose maxj 3 counts its corners.
    vis_ConnectElemTopo(c, 3, 1, 2, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_POLYGON, 4, 3}));
    EXPECT_EQ(con(3, 1, 2), std::vector<int>({1, 2, 4, 1}));
    // Edges are numbered in order of first appearance while walking the faces, each kept in the
    // direction first met: face 1 gives 1-3, 3-2, 2-1; face 2 adds 2-4, 4-1, since 1-2 is 2-1
    // reversed; face 3 adds only 3-4.
    const std::vector<std::vector<int>> edges = {{1, 3}, {3, 2}, {2, 1}, {2, 4}, {4, 1}, {3, 4}};
    for (int e = 1; e <= 6; ++e)
        EXPECT_EQ(con(2, 1, e), edges[static_cast<std::size_t>(e - 1)]) << e;
    EXPECT_EQ(con(2, 1, 7), std::vector<int>());
    expectReport("vis_ConnectElemCon", SYS_ERROR_VALUE, "id= 1, no= 7");
    int n = 0;
    std::vector<int> v(32);
    // Corner positions count through the whole list: edge 4 (2-4) sits at positions 6 and 7, face
    // 3 fills positions 9 to 12.
    vis_ConnectElemCorn(c, 2, 1, 4, &n, v.data());
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + n), std::vector<int>({6, 7}));
    vis_ConnectElemCorn(c, 3, 1, 3, &n, v.data());
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + n), std::vector<int>({9, 10, 11, 12}));

    // A second polyhedron on the face 1 2 4: the kernel's face index answers as the walk does.
    element(2, VIS_SHAPE_POLYHEDRON, 16, {1, 4, 2, 1, 1, 2, 5, 1, 2, 4, 5, 2, 4, 1, 5, 4});
    // The second polyhedron lists face 1 2 4 reversed as 1 4 2 1; after the build polyface is set,
    // and element 1's face numbers, shapes and lists read as before.
    vis_ConnectKernel(c);
    ASSERT_NE(c->polyface, nullptr);
    EXPECT_EQ(con(3, 1, 4), std::vector<int>({1, 4, 3, 1}));
    vis_ConnectElemTopo(c, 3, 1, 2, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_POLYGON, 4, 3}));
    // Face 2 of element 1 meets element 2, whose own number for it is 1.
    EXPECT_EQ(adj(3, 1, 2), std::vector<int>({2}));
    EXPECT_EQ(adj(3, 1, 1), std::vector<int>());
    int elems[4], nos[4];
    vis_ConnectElemAdjEnt(c, 3, 1, 2, &n, elems, nos);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(nos[0], 1);
    EXPECT_EQ(adj(2, 1, 4), std::vector<int>({2})); // edge 2-4
    expectNoReport();
}

TEST_F(KitConnectKernelTest, Polygons)
{
    nodes(6);
    // A polygon list must repeat its first node; the open one is reported and sets the flag.
    element(1, VIS_SHAPE_POLYGON, 4, {1, 2, 3, 4});
    expectReport("vis_Connect_Poly", SYS_ERROR_VALUE, "unclosed face");
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_VALUE);
    element(2, VIS_SHAPE_POLYGON, 5, {1, 2, 3, 4, 1});
    int s = 0, i = 0, j = 0, k = 0;
    // The closed five-entry list gives maxi 5, four edges ending with 4-1, and one face holding
    // the whole list.
    vis_ConnectTopology(c, 2, &s, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({s, i, j, k}), std::vector<int>({VIS_SHAPE_POLYGON, 5, 4, 1}));
    EXPECT_EQ(con(2, 2, 4), std::vector<int>({4, 1}));
    EXPECT_EQ(con(3, 2, 1), std::vector<int>({1, 2, 3, 4, 1}));
    vis_ConnectElemTopo(c, 3, 2, 1, &s, &i, &j);
    EXPECT_EQ(std::vector<int>({s, i, j}), std::vector<int>({VIS_SHAPE_POLYGON, 5, 4}));
    // A list of zeros waits; the update derives it once the nodes are in.
    element(3, VIS_SHAPE_POLYGON, 4, {0, 0, 0, 0});
    // ElemNodePtr hands back the element's stored list so the zeros are overwritten in place;
    // vis_ConnectPolyUpdate then derives the counts from 4 5 6 4: length 4, three edges, one face.
    int n = 0;
    int* list = nullptr;
    vis_ConnectElemNodePtr(c, 3, &n, &list);
    ASSERT_EQ(n, 4);
    list[0] = 4, list[1] = 5, list[2] = 6, list[3] = 4;
    vis_ConnectPolyUpdate(c);
    vis_ConnectTopology(c, 3, &s, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({i, j, k}), std::vector<int>({4, 3, 1}));
    // Face neighbours of a polygon face: a quadrilateral over the same corners, another
    // polygon of that size, not a triangle.
    element(4, VIS_SHAPE_QUAD, 0, {1, 2, 3, 4});
    // Element 2's face is matched by quadrilateral 4 and by polygon 6 over the same corners
    // reversed, but not by the three-corner triangle 5 nor by element 1, which closes at its
    // second entry.
    element(5, VIS_SHAPE_TRI, 0, {1, 2, 3});
    element(6, VIS_SHAPE_POLYGON, 5, {4, 3, 2, 1, 4});
    element(1, VIS_SHAPE_POLYGON, 4, {1, 2, 1, 2}); // closes after two nodes: not a match
    // Drops reports from the settings above so the final check sees only what the build and query
    // report.
    clearReports();
    vis_ConnectKernel(c);
    EXPECT_EQ(adj(3, 2, 1), std::vector<int>({4, 6}));
    expectNoReport();
}

TEST_F(KitConnectKernelTest, FaceMatchingAsksForExactFaces)
{
    twoHexes();
    const double apex[3] = {2, 2, 2};
    vis_ConnectSetCoordsdv(c, 13, apex);
    // The tetrahedron's face 2 5 8 holds three of the four corners of the hexahedra's shared face.
    element(3, VIS_SHAPE_TET, 0, {2, 5, 8, 13});
    vis_ConnectKernel(c);
    int face = 0;
    for (int j = 1; j <= 4; ++j)
        if (AsSet(con(3, 3, j)) == std::set<int>({2, 5, 8}))
            face = j;
    ASSERT_NE(face, 0);
    // By default that partial face lists both hexahedra; with VIS_CONNECT_FACEMATCH at 1 it lists
    // none, with no rebuild in between.
    EXPECT_EQ(adj(3, 3, face), std::vector<int>({1, 2}));
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);
    EXPECT_EQ(adj(3, 3, face), std::vector<int>());
    // Exact faces still match.
    for (int j = 1; j <= 6; ++j) {
        if (AsSet(con(3, 1, j)) == std::set<int>({2, 5, 8, 11})) {
            EXPECT_EQ(adj(3, 1, j), std::vector<int>({2}));
        }
    }
    // Group restriction of the lower-level searches.
    vis_Group* g = vis_GroupBegin();
    vis_GroupDef(g, 3, 4, 0);
    vis_GroupSetIndex(g, 1, 1);
    const int corners[2] = {2, 5};
    int n = 0, elems[4];
    vis_Connect_EdgeElems(c, g, 3, corners, &n, elems);
    EXPECT_EQ(std::vector<int>(elems, elems + n), std::vector<int>({1}));
    vis_Connect_EdgeElems(c, nullptr, 3, corners, &n, elems);
    EXPECT_EQ(std::vector<int>(elems, elems + n), std::vector<int>({1, 2}));
    vis_GroupEnd(g);
    expectNoReport();
}

// The kernel's lists against a brute-force map on a random mesh.
TEST_F(KitConnectKernelTest, KernelMatchesBruteForce)
{
    // A fixed seed gives the same mesh on each run.
    std::mt19937 rng(11);
    const int numnode = 500;
    nodes(numnode);
    std::map<int, std::vector<int>> at;
    for (int e = 1; e <= 4000; ++e) {
        std::vector<int> list(4);
        for (int& v : list)
            v = 1 + static_cast<int>(rng() % numnode);
        element(e, VIS_SHAPE_TET, 0, list);
        // A random tetrahedron may repeat a node; AsSet records the element once per distinct
        // node, and ascending e keeps each list in the kernel's order.
        for (int v : AsSet(list))
            at[v].push_back(e);
    }
    vis_ConnectKernel(c);
    int most = 0;
    for (int v = 1; v <= numnode; ++v) {
        ASSERT_EQ(nodeElems(v), at[v]) << v;
        most = std::max(most, static_cast<int>(at[v].size()));
    }
    int n = 0;
    // The longest brute-force list is the maximum the kernel must report.
    vis_ConnectMaxNodeElem(c, &n);
    EXPECT_EQ(n, most);
    // Neighbour nodes against the brute-force set.
    for (int v = 1; v <= numnode; v += 37) {
        // For every 37th node the expected set is every other node of every element at v; equal
        // sizes besides equal sets show no node is listed twice.
        std::set<int> expected;
        for (int e : at[v])
            for (int u : con(4, e, 0))
                if (u != v)
                    expected.insert(u);
        std::vector<int> got(1024);
        vis_ConnectNodeNode(c, v, &n, got.data());
        got.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(AsSet(got), expected);
    }
    expectNoReport();
}

TEST_F(KitConnectKernelTest, AllocationFailuresInTheKernel)
{
    // Each run fails one allocation in turn; a failed vis_ConnectBegin ends the run, and the rest
    // builds a kernel with polyhedron faces and queries it.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        clearReports();
        vis_Connect* t = vis_ConnectBegin();
        if (!t)
            return;
        for (int e = 1; e <= 50; ++e) {
            vis_ConnectSetTopology(t, e, VIS_SHAPE_QUAD, 0, 0, 0);
            // Quadrilateral e spans e, e + 1 and e + 52, e + 51 on the next row, so neighbours
            // share an edge: quad 1 is {1, 2, 53, 52}, quad 2 {2, 3, 54, 53}, sharing 2-53.
            const int quad[4] = {e, e + 1, e + 52, e + 51};
            vis_ConnectSetElemNode(t, e, quad);
        }
        vis_ConnectSetTopology(t, 51, VIS_SHAPE_POLYHEDRON, 16, 0, 0);
        const int tet[16] = {1, 3, 2, 1, 1, 2, 4, 1, 2, 3, 4, 2, 1, 4, 3, 1};
        vis_ConnectSetElemNode(t, 51, tet);
        vis_ConnectKernel(t);
        int n = 0, elems[8];
        vis_ConnectElemAdj(t, 2, 10, 2, &n, elems);
        std::vector<int> around(64);
        vis_ConnectNodeNode(t, 2, &n, around.data());
        vis_ConnectEnd(t);
    }));
}

} // namespace

} // namespace connect_kernel_test
