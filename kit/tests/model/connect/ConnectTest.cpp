/*
 * Tests the storage side of a connectivity record: node coordinates held in blocks at float or
 * double precision, element topologies and node lists held in pages, and the checks each setter
 * and query applies. make() stores a new record in c so TearDown ends it; tests that build several
 * records end each one and null c. A refused setter reports and sets the flag that
 * vis_ConnectError returns and then clears, while range reports from queries leave the flag at 0.
 * Further tests cover element classes and dimension, integration-point counts, a random
 * differential check, forwarding through a grid-function table and allocation failures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/tests/KitTestSupport.h"

namespace connect_test {

namespace {

// Holds the record make() opened, which TearDown ends.
class KitConnectTest : public KitTest
{
protected:
    void TearDown() override
    {
        vis_ConnectEnd(c);
        KitTest::TearDown();
    }
    vis_Connect* make()
    {
        c = vis_ConnectBegin();
        return c;
    }
    vis_Connect* c = nullptr;
};

// Node list of element e; a negative count gives an empty vector, and the -7 fill would show any
// entries left unwritten within n.
std::vector<int> ElemNodes(vis_Connect* c, int e)
{
    std::vector<int> nodes(64, -7);
    int n = -1;
    vis_ConnectElemNode(c, e, &n, nodes.data());
    nodes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return nodes;
}

// One node's coordinates read in double precision through the list query; the -9 fill shows
// entries left unwritten.
std::vector<double> Coords(vis_Connect* c, int node)
{
    std::vector<double> x(3, -9);
    vis_ConnectCoordsdv(c, 1, &node, x.data());
    return x;
}

// Reads association type 0 of element e, which these tests check as the element's class.
int ElemClass(vis_Connect* c, int e)
{
    int v = -1;
    vis_ConnectElemAssoc(c, 0, 1, &e, &v);
    return v;
}

TEST_F(KitConnectTest, PrecisionDiscardsAndChecks)
{
    make();
    const double x[3] = {1, 2, 3};
    vis_ConnectSetCoordsdv(c, 3, x);
    EXPECT_EQ(c->numnode, 3);
    // Precision 4 clears the nodes and coordinate blocks; 3 is refused and leaves precision 4 in
    // place.
    vis_ConnectPre(c, 4);
    EXPECT_EQ(c->numnode, 0);
    EXPECT_EQ(c->nblocks, 0);
    EXPECT_EQ(c->ipre, 4);
    vis_ConnectPre(c, 3);
    expectReport("vis_ConnectPre", SYS_ERROR_VALUE, "ipre= 3");
    // Reading the error returns the flag and clears it, so the second read is 0.
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_VALUE);
    EXPECT_EQ(vis_ConnectError(c), 0);
    EXPECT_EQ(c->ipre, 4);

    // Each setter checks its arguments, and the report's detail names the refused value.
    vis_ConnectDef(c, -1, 4);
    expectReport("vis_ConnectDef", SYS_ERROR_VALUE, "numnode= -1, numelem= 4");
    vis_ConnectSetDimension(c, 4);
    expectReport("vis_ConnectSetDimension", SYS_ERROR_VALUE, "ndim= 4");
    vis_ConnectSetParami(c, 23, 1);
    expectReport("vis_ConnectSetParami", SYS_ERROR_ENUM, "type= 23");
    vis_ConnectSetObject(c, 2090, nullptr);
    expectReport("vis_ConnectSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2090");
}

TEST_F(KitConnectTest, CoordinateBlocksGrowAsNodesArrive)
{
    make();
    const double zero[3] = {0, 0, 0};
    const double p40[3] = {1, 2, 3};
    // Zeros at node 1 raise numnode but allocate no block.
    vis_ConnectSetCoordsdv(c, 1, zero);
    // A node of zeros costs nothing.
    EXPECT_EQ(c->nblocks, 0);
    EXPECT_EQ(c->numnode, 1);
    // Node 40 needs a first block; blockshift 6 gives 64 nodes a block.
    vis_ConnectSetCoordsdv(c, 40, p40);
    EXPECT_EQ(c->numnode, 40);
    EXPECT_EQ(c->blockshift, 6);
    EXPECT_EQ(c->blocksize, 64);
    EXPECT_EQ(c->nblocks, 1);
    EXPECT_EQ(Coords(c, 1), std::vector<double>({0, 0, 0}));
    EXPECT_EQ(Coords(c, 40), std::vector<double>({1, 2, 3}));
    // Precision 2 stores floats.
    EXPECT_EQ(Coords(c, 40)[0], 1.0);
    // Worked growth: node 70000 does not fit 64-node blocks, so the shift rises to 16, a block
    // holds 65536 nodes, two are needed and coordcap is 2 × 65536 = 131072; node 40 keeps its
    // values through the change.
    const double p[3] = {0.1, -5, 7};
    vis_ConnectSetCoordsdv(c, 70000, p);
    EXPECT_EQ(c->blockshift, 16);
    EXPECT_EQ(c->nblocks, 2);
    EXPECT_EQ(c->coordcap, 131072);
    EXPECT_EQ(Coords(c, 40), std::vector<double>({1, 2, 3}));
    // At the default precision values are stored as float, so 0.1 reads back as the nearest float.
    EXPECT_EQ(Coords(c, 70000)[0], static_cast<double>(0.1f));
    // Nodes between the ones set read zeros.
    EXPECT_EQ(Coords(c, 69999), std::vector<double>({0, 0, 0}));
    float f[3] = {9, 9, 9};
    int node = 70000;
    vis_ConnectCoords(c, 1, &node, f);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], -5.0f);
    // Every node up to 70000 is defined and flagged as having coordinates.
    int has = 0;
    node = 12345;
    // Node association type 0 is 1 for node 40 and 0 for node 12345, which was never set.
    vis_ConnectNodeAssoc(c, 0, 1, &node, &has);
    EXPECT_EQ(has, 0);
    node = 40;
    vis_ConnectNodeAssoc(c, 0, 1, &node, &has);
    EXPECT_EQ(has, 1);
    expectNoReport();

    // A fresh connectivity in double precision keeps doubles exactly; a node beyond the
    // blocks reads zeros.
    vis_ConnectPre(c, 4);
    // After vis_ConnectPre(c, 4) doubles round-trip exactly, float input is widened, and reading
    // into floats narrows 1e-300 to 0.
    const double d[3] = {0.1, 1e-300, -3.25};
    vis_ConnectSetCoordsdv(c, 2, d);
    const float g[3] = {1.5f, 2.5f, 3.5f};
    vis_ConnectSetCoords(c, 1, g);
    EXPECT_EQ(Coords(c, 2), std::vector<double>({0.1, 1e-300, -3.25}));
    EXPECT_EQ(Coords(c, 1), std::vector<double>({1.5, 2.5, 3.5}));
    node = 2;
    vis_ConnectCoords(c, 1, &node, f);
    EXPECT_EQ(f[1], 0.0f); // narrowed tiny values become 0
    EXPECT_EQ(f[0], 0.1f);
}

TEST_F(KitConnectTest, CoordinateQueriesCheckTheirLists)
{
    make();
    const double x[3] = {1, 1, 1};
    for (int i = 1; i <= 3; ++i)
        vis_ConnectSetCoordsdv(c, i, x);
    float out[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    const int list[3] = {1, 2, 0};
    // A count of 0 is refused; then the 0 in entry 2 is refused by index, and out stays untouched
    // though entries 0 and 1 are valid.
    vis_ConnectCoords(c, 0, list, out);
    expectReport("vis_ConnectCoords", SYS_ERROR_VALUE, "nix= 0");
    vis_ConnectCoords(c, 3, list, out);
    expectReport("vis_ConnectCoords", SYS_ERROR_VALUE, "ix[2]= 0");
    double dout[3] = {-1, -1, -1};
    const int four = 4;
    vis_ConnectCoordsdv(c, 1, &four, dout);
    expectReport("vis_ConnectCoordsdv", SYS_ERROR_VALUE, "ix[0]= 4");
    // Nothing written, no flag set.
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(dout[0], -1.0);
    EXPECT_EQ(vis_ConnectError(c), 0);
    // A setter's refusal, unlike the queries above, sets the flag.
    vis_ConnectSetCoordsdv(c, 0, x);
    expectReport("vis_ConnectSetCoordsdv", SYS_ERROR_VALUE, "id= 0");
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_VALUE);
}

TEST_F(KitConnectTest, WholeCoordinateArrays)
{
    make();
    std::vector<float> xs(3 * 100000);
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<float>(i);
    // A double array on a float-precision record is refused.
    vis_ConnectSetCoordsArraydv(c, 1, std::vector<double>(3, 1.0).data());
    expectReport("vis_ConnectSetCoordsArray", SYS_ERROR_OPERATION, "Precision mismatch");
    // One call sizes the blocks for all 100000 nodes (shift 16, two blocks) and holds the
    // has-coordinates flag as a constant association instead of one value per node.
    vis_ConnectSetCoordsArray(c, 100000, xs.data());
    expectNoReport();
    EXPECT_EQ(c->numnode, 100000);
    EXPECT_EQ(c->blockshift, 16);
    EXPECT_EQ(c->nblocks, 2);
    EXPECT_EQ(c->coordcap, 131072);
    EXPECT_EQ(c->nodeassoc[0]->kind, VIS_ASSOC_CONST);
    std::vector<float> back(xs.size(), -1);
    // Reads every coordinate back in node order.
    vis_ConnectCoordsArray(c, back.data());
    EXPECT_EQ(back, xs);
    // A second array after coordinates exist is refused.
    vis_ConnectSetCoordsArray(c, 5, xs.data());
    expectReport("vis_ConnectSetCoordsArray", SYS_ERROR_OPERATION, "Coordinates already specified");

    // A small array keeps the starting block size.
    vis_ConnectPre(c, 4);
    // Two nodes after the reset keep blocksize 32; the extent with a null group lists minimum x,
    // y, z then maximum x, y, z: {1, 2, 3} and {4, 5, 6}.
    const double d[6] = {1, 2, 3, 4, 5, 6};
    vis_ConnectSetCoordsArraydv(c, 2, d);
    EXPECT_EQ(c->blocksize, 32);
    EXPECT_EQ(Coords(c, 2), std::vector<double>({4, 5, 6}));
    double box[6];
    vis_ConnectExtentdv(c, nullptr, box);
    EXPECT_EQ(std::vector<double>(box, box + 6), std::vector<double>({1, 2, 3, 4, 5, 6}));
}

TEST_F(KitConnectTest, ExtentCountsFlaggedNodesWithCoordinates)
{
    make();
    const double a[3] = {1, 5, -2}, b[3] = {-3, 0, 4}, far[3] = {100, 100, 100};
    vis_ConnectSetCoordsdv(c, 1, a);
    vis_ConnectSetCoordsdv(c, 2, b);
    vis_ConnectSetCoordsdv(c, 4, far);
    // Clearing node 4's flag drops its far point from the box; node 3, never set, is left out as
    // well.
    vis_ConnectSetNodeAssoc(c, 0, 4, 0); // node 4 counts as without coordinates
    float box[6] = {7, 7, 7, 7, 7, 7};
    vis_ConnectExtent(c, nullptr, box);
    // Over a and b the minimum is (-3, 0, -2) and the maximum (1, 5, 4).
    EXPECT_EQ(std::vector<float>(box, box + 6), std::vector<float>({-3, 0, -2, 1, 5, 4}));
    vis_Group* g = vis_GroupBegin();
    vis_GroupDef(g, 4, 1, 0);
    vis_GroupSetIndex(g, 2, 1);
    // A group with only node 2 set shrinks the box to that one point.
    vis_ConnectExtent(c, g, box);
    EXPECT_EQ(std::vector<float>(box, box + 6), std::vector<float>({-3, 0, 4, -3, 0, 4}));
    // Redefined with 3 where the record has 4 nodes, the group is refused.
    vis_GroupDef(g, 3, 1, 0);
    vis_ConnectExtent(c, g, box);
    expectReport("vis_ConnectExtent", SYS_ERROR_VALUE, "Group object");
    vis_GroupEnd(g);
}

TEST_F(KitConnectTest, GapsBecomeBlankElements)
{
    make();
    // Setting element 5 first creates elements 1 to 4 as blanks: shape -1, no nodes, class 1.
    vis_ConnectSetTopology(c, 5, VIS_SHAPE_HEX, 0, 0, 0);
    EXPECT_EQ(c->numelem, 5);
    for (int e = 1; e <= 4; ++e) {
        int s = 9, i = 9, j = 9, k = 9;
        vis_ConnectTopology(c, e, &s, &i, &j, &k);
        EXPECT_EQ(s, -1);
        EXPECT_EQ(ElemNodes(c, e).size(), 0u);
        EXPECT_EQ(ElemClass(c, e), 1);
    }
    const int nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetElemNode(c, 3, nodes); // a blank ignores its list
    // Blanks take no list space, so element 5's list starts at index 0.
    vis_ConnectSetElemNode(c, 5, nodes);
    expectNoReport();
    EXPECT_EQ(ElemNodes(c, 3).size(), 0u);
    EXPECT_EQ(ElemNodes(c, 5), std::vector<int>(nodes, nodes + 8));
    std::int64_t at = -1;
    vis_ConnectIndElemNodeLng(c, 5, &at);
    EXPECT_EQ(at, 0);
    // A blank takes a topology later; the lists after it move.
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_QUAD, 0, 0, 0);
    // Element 2 becoming a quadrilateral inserts four zero entries, moving element 5's start to 4,
    // and its class becomes 2.
    expectNoReport();
    EXPECT_EQ(ElemNodes(c, 2), std::vector<int>(4, 0));
    EXPECT_EQ(ElemNodes(c, 5), std::vector<int>(nodes, nodes + 8));
    vis_ConnectIndElemNodeLng(c, 5, &at);
    EXPECT_EQ(at, 4);
    EXPECT_EQ(ElemClass(c, 2), 2);

    int n = 0, unused[8];
    // Element 6 does not exist; reported, flag left at 0.
    vis_ConnectElemNode(c, 6, &n, unused);
    expectReport("vis_ConnectElemNode", SYS_ERROR_VALUE, "id= 6");
    EXPECT_EQ(vis_ConnectError(c), 0);
    // Element id 0, topology index 0 and shape 10 are each refused.
    vis_ConnectSetElemNode(c, 0, nodes);
    expectReport("vis_ConnectSetElemNode", SYS_ERROR_VALUE, "id= 0");
    EXPECT_EQ(vis_ConnectError(c), SYS_ERROR_VALUE);
    vis_ConnectSetTopology(c, 0, 7, 0, 0, 0);
    expectReport("vis_ConnectSetTopology", SYS_ERROR_VALUE, "index= 0");
    vis_ConnectSetTopology(c, 6, 10, 0, 0, 0);
    expectReport("vis_ConnectSetTopology", SYS_ERROR_ENUM, "shape= 10");
}

TEST_F(KitConnectTest, PagesHold65536Elements)
{
    make();
    const int total = 65537 + 10;
    int nodes[8];
    // 65547 hexahedra: the first 65536 fill page one, the rest start page two.
    for (int e = 1; e <= total; ++e) {
        vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
        for (int k = 0; k < 8; ++k)
            nodes[k] = e + k;
        vis_ConnectSetElemNode(c, e, nodes);
    }
    expectNoReport();
    EXPECT_EQ(c->npages, 2);
    // The first page was shrunk to its use when the second one started.
    EXPECT_EQ(c->pagecap[0], 65536 * 8);
    EXPECT_EQ(c->pageused[0], 65536 * 8);
    std::int64_t at = 0;
    // Indices are global across pages: element 65537 starts at 65536 × 8 = 524288, page two's
    // first entry; the int variant agrees for element 65538 at 65537 × 8.
    vis_ConnectIndElemNodeLng(c, 65537, &at);
    EXPECT_EQ(at, 65536LL * 8);
    vis_ConnectIndElemNodeLng(c, 65536, &at);
    EXPECT_EQ(at, 65535LL * 8);
    int small = 0;
    vis_ConnectIndElemNode(c, 65538, &small);
    EXPECT_EQ(small, 65537 * 8);
    EXPECT_EQ(ElemNodes(c, 65537)[0], 65537);
    EXPECT_EQ(ElemNodes(c, 65536)[7], 65536 + 7);
    std::int64_t length = 0;
    vis_ConnectLngElemNode(c, &length);
    EXPECT_EQ(length, 8LL * total);
    std::vector<int> all(static_cast<std::size_t>(length));
    // The whole array concatenates the pages in element order.
    vis_ConnectElemNodeArray(c, all.data());
    EXPECT_EQ(all[65536 * 8], 65537);
    EXPECT_EQ(all.back(), total + 7);
    int most = 0;
    vis_ConnectMaxElemNode(c, &most);
    EXPECT_EQ(most, 8);
}

TEST_F(KitConnectTest, ReservedElementsSizeTheirPageOnce)
{
    make();
    // Reserving 100 elements sizes the first page at the first element: 100 × 8 entries, from the
    // hexahedron's eight nodes.
    vis_ConnectReserveElems(c, 100);
    int nodes[8];
    // hexahedra 1..60, tetrahedra 61..99, a hexahedron 100 whose nodes are never set
    for (int e = 1; e <= 99; ++e) {
        const bool hex = e <= 60;
        vis_ConnectSetTopology(c, e, hex ? VIS_SHAPE_HEX : VIS_SHAPE_TET, 0, 0, 0);
        if (e == 1) {
            ASSERT_EQ(c->npages, 1);
            EXPECT_EQ(c->pagecap[0], 100 * 8); // made for the reserved elements at once
        }
        for (int k = 0; k < 8; ++k)
            nodes[k] = e + k;
        // Tetrahedra read only the first four of the eight entries passed.
        vis_ConnectSetElemNode(c, e, nodes);
    }
    vis_ConnectSetTopology(c, 100, VIS_SHAPE_HEX, 0, 0, 0);
    expectNoReport();
    // Later, smaller elements leave the reserved capacity as it was.
    EXPECT_EQ(c->pagecap[0], 100 * 8);
    EXPECT_EQ(ElemNodes(c, 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ElemNodes(c, 60), (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67}));
    EXPECT_EQ(ElemNodes(c, 61), (std::vector<int>{61, 62, 63, 64}));
    EXPECT_EQ(ElemNodes(c, 99), (std::vector<int>{99, 100, 101, 102}));
    // Element 100 has a topology but no list set, so it reads eight zeros.
    EXPECT_EQ(ElemNodes(c, 100), std::vector<int>(8, 0));
    std::int64_t length = 0;
    vis_ConnectLngElemNode(c, &length);
    // 60 × 8 + 39 × 4 + 8 = 644 entries in all.
    EXPECT_EQ(length, 60 * 8 + 39 * 4 + 8);

    // A polygon's page is not sized by its first element: polygons vary.
    vis_ConnectEnd(c);
    make();
    vis_ConnectReserveElems(c, 100);
    // For a polygon the page takes only that element's own 5 entries.
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_POLYGON, 5, 0, 0);
    expectNoReport();
    ASSERT_EQ(c->npages, 1);
    EXPECT_EQ(c->pagecap[0], 5);
}

TEST_F(KitConnectTest, RedefinitionNeedsTheParameter)
{
    make();
    for (int e = 1; e <= 9; ++e)
        vis_ConnectSetTopology(c, e, VIS_SHAPE_QUAD, 0, 0, 0);
    for (int e = 1; e <= 9; ++e) {
        const int nodes[4] = {10 * e, 10 * e + 1, 10 * e + 2, 10 * e + 3};
        vis_ConnectSetElemNode(c, e, nodes);
    }
    // The same topology again is accepted silently; a changed order without VIS_CONNECT_REDEFINE
    // is refused and the list stays at four nodes.
    vis_ConnectSetTopology(c, 7, VIS_SHAPE_QUAD, 0, 0, 0);
    expectNoReport();
    vis_ConnectSetTopology(c, 7, VIS_SHAPE_QUAD, 3, 0, 0);
    expectReport("vis_ConnectSetTopology", SYS_ERROR_OPERATION, "Topology redefined, id= 7");
    EXPECT_EQ(ElemNodes(c, 7).size(), 4u);

    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 1);
    // With the parameter, order 3 makes the quadrilateral an 8-node element: the first four nodes
    // kept, the rest zero.
    vis_ConnectSetTopology(c, 7, VIS_SHAPE_QUAD, 3, 0, 0);
    expectNoReport();
    // Element 7 keeps its first nodes and grows; the lists after it move with it.
    EXPECT_EQ(ElemNodes(c, 7), std::vector<int>({70, 71, 72, 73, 0, 0, 0, 0}));
    EXPECT_EQ(ElemNodes(c, 8), std::vector<int>({80, 81, 82, 83}));
    EXPECT_EQ(ElemNodes(c, 9), std::vector<int>({90, 91, 92, 93}));
    std::int64_t at = 0;
    vis_ConnectIndElemNodeLng(c, 9, &at);
    // Element 9 starts after six 4-node quadrilaterals, the 8-node element 7 and quadrilateral 8:
    // 24 + 8 + 4 = 36.
    EXPECT_EQ(at, 6 * 4 + 8 + 4);
    // Shrinking element 8 to a line keeps its first two nodes; the total becomes 24 + 8 + 2 + 4 =
    // 38.
    vis_ConnectSetTopology(c, 8, VIS_SHAPE_LINE, 0, 0, 0);
    EXPECT_EQ(ElemNodes(c, 8), std::vector<int>({80, 81}));
    EXPECT_EQ(ElemNodes(c, 9), std::vector<int>({90, 91, 92, 93}));
    std::int64_t length = 0;
    vis_ConnectLngElemNode(c, &length);
    EXPECT_EQ(length, 6 * 4 + 8 + 2 + 4);
    int s = 0, i = 0, j = 0, k = 0;
    vis_ConnectTopology(c, 7, &s, &i, &j, &k);
    EXPECT_EQ(s, VIS_SHAPE_QUAD);
    EXPECT_EQ(i, 3);
}

TEST_F(KitConnectTest, OrderValidity)
{
    struct Case
    {
        int shape, maxi, maxj, maxk;
        bool ok;
    };
    // Each row gives shape, maxi, maxj, maxk and whether that combination is accepted.
    const Case cases[] = {
        {VIS_SHAPE_HEX, 3, 0x10001, 0, true},  {VIS_SHAPE_HEX, 4, 0x10003, 3, true},
        {VIS_SHAPE_HEX, 2, 0x10001, 0, false}, {VIS_SHAPE_HEX, 3, 0x10004, 0, false},
        {VIS_SHAPE_HEX, 3, 0x10001, 4, false}, {VIS_SHAPE_QUAD, -1, 0, 0, false},
        {VIS_SHAPE_QUAD, 2, 65535, 0, true},     {VIS_SHAPE_WED, 0, 0, 32768, false},
        {VIS_SHAPE_POLYHEDRON, 32767, 0, 0, true}, {VIS_SHAPE_POLYHEDRON, 32768, 0, 0, false},
        {VIS_SHAPE_POLYGON, 40000, 0, 0, false},
    };
    for (const Case& t : cases) {
        make();
        vis_ConnectSetTopology(c, 1, t.shape, t.maxi, t.maxj, t.maxk);
        if (t.ok) {
            expectNoReport();
            EXPECT_EQ(c->numelem, 1);
        } else {
            // A refusal names all three order values in its detail and adds no element.
            char detail[80];
            std::snprintf(detail, sizeof detail, "maxi= %d, maxj= %d, maxk= %d", t.maxi, t.maxj, t.maxk);
            expectReport("vis_ConnectSetTopology", SYS_ERROR_VALUE, detail);
            EXPECT_EQ(c->numelem, 0);
        }
        vis_ConnectEnd(c);
        c = nullptr;
    }
}

TEST_F(KitConnectTest, ElementClassFollowsShapeAndDimension)
{
    // Class per shape number 0 to 9: the first table applies at dimension 0, the second at
    // dimension 2; shapes 8 and 9 are given maxi 4.
    const int expected3[] = {13, 4, 2, 2, 1, 1, 1, 1, 2, 1};
    const int expected2[] = {13, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int dim : {0, 2}) {
        make();
        vis_ConnectSetDimension(c, dim);
        for (int shape = 0; shape <= 9; ++shape)
            vis_ConnectSetTopology(c, shape + 1, shape, shape >= 8 ? 4 : 0, 0, 0);
        for (int shape = 0; shape <= 9; ++shape)
            EXPECT_EQ(ElemClass(c, shape + 1), dim == 2 ? expected2[shape] : expected3[shape]) << shape;
        vis_ConnectEnd(c);
        c = nullptr;
    }
}

TEST_F(KitConnectTest, DimensionFromTheFirstDecidingElement)
{
    struct Case
    {
        std::vector<int> shapes;
        int expected;
    };
    // With shapes alone, every case, including no elements, gives dimension 3.
    const Case cases[] = {
        {{}, 3},
        {{VIS_SHAPE_QUAD}, 3},            // class 2 on a surface: 3
        {{VIS_SHAPE_POINT, VIS_SHAPE_HEX}, 3},
        {{VIS_SHAPE_POINT, VIS_SHAPE_LINE}, 3}, // class 4 on a line
    };
    for (const Case& t : cases) {
        make();
        for (std::size_t e = 0; e < t.shapes.size(); ++e)
            vis_ConnectSetTopology(c, static_cast<int>(e) + 1, t.shapes[e], 0, 0, 0);
        int ndim = -1;
        vis_ConnectDimension(c, &ndim);
        EXPECT_EQ(ndim, t.expected);
        vis_ConnectEnd(c);
        c = nullptr;
    }
    // Classes set by the format decide.
    make();
    // With classes set: class 1 on a triangle gives dimension 2, a line of class 2 lifts it to 3,
    // class 7 on element 1 brings it back to 2, and vis_ConnectSetDimension overrides them all.
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_TRI, 0, 0, 0);
    vis_ConnectSetElemAssoc(c, 0, 1, 1);
    int ndim = 0;
    vis_ConnectDimension(c, &ndim);
    EXPECT_EQ(ndim, 2);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_LINE, 0, 0, 0);
    vis_ConnectSetElemAssoc(c, 0, 1, 2);
    vis_ConnectSetElemAssoc(c, 0, 2, 2);
    vis_ConnectDimension(c, &ndim);
    EXPECT_EQ(ndim, 3);
    vis_ConnectSetElemAssoc(c, 0, 1, 7);
    vis_ConnectDimension(c, &ndim);
    EXPECT_EQ(ndim, 2); // element 1 goes on, element 2 is a line of class 2
    vis_ConnectSetDimension(c, 1);
    vis_ConnectDimension(c, &ndim);
    EXPECT_EQ(ndim, 1);
}

TEST_F(KitConnectTest, HugeIndicesFromAFileAreRefused)
{
    make();
    const std::size_t before = allocationCount();
    // Each huge index is refused before any allocation, leaving both counts at 0.
    vis_ConnectSetTopology(c, 1000000000, VIS_SHAPE_HEX, 0, 0, 0);
    expectReport("vis_ConnectSetTopology", SYS_ERROR_VALUE, "index= 1000000000");
    const double x[3] = {1, 2, 3};
    vis_ConnectSetCoordsdv(c, 2000000000, x);
    expectReport("vis_ConnectSetCoordsdv", SYS_ERROR_VALUE, "id= 2000000000");
    vis_ConnectSetNodeAssoc(c, 3, 2000000000, 1);
    expectReport("vis_ConnectSetNodeAssoc", SYS_ERROR_VALUE, "index= 2000000000");
    vis_ConnectSetElemAssoc(c, 3, 2000000000, 1);
    expectReport("vis_ConnectSetElemAssoc", SYS_ERROR_VALUE, "index= 2000000000");
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(c->numelem, 0);
    EXPECT_EQ(c->numnode, 0);
    // Within reach of the declared or defined numbers indices are fine.
    vis_ConnectSetTopology(c, 1 << 20, VIS_SHAPE_POINT, 0, 0, 0);
    // Worked limit: 1 << 20 is accepted on a small record; after vis_ConnectDef(c, 3000000,
    // 3000000), node 3000000 + 2^20 is accepted while 3000001 + 2 × 2^20 = 5097153 is refused.
    vis_ConnectSetCoordsdv(c, 1 << 20, x);
    expectNoReport();
    vis_ConnectDef(c, 3000000, 3000000);
    vis_ConnectSetTopology(c, 3000000, VIS_SHAPE_POINT, 0, 0, 0);
    vis_ConnectSetCoordsdv(c, 3000000 + (1 << 20), x);
    expectNoReport();
    vis_ConnectSetCoordsdv(c, 3000001 + (2 << 20), x);
    expectReport("vis_ConnectSetCoordsdv", SYS_ERROR_VALUE, "id= 5097153");
}

TEST_F(KitConnectTest, IntegrationPoints)
{
    make();
    for (int e = 1; e <= 4; ++e)
        vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
    std::int64_t total = -1, at = -1;
    vis_ConnectLngEIP(c, &total);
    EXPECT_EQ(total, 0);
    int n = -1;
    vis_ConnectNumEIP(c, 2, &n);
    EXPECT_EQ(n, 0);
    // Starts are running sums of counts: element 4 begins after 8 + 0 + 27 = 35, and the total is
    // 36.
    vis_ConnectSetNumEIP(c, 1, 8);
    vis_ConnectSetNumEIP(c, 3, 27);
    vis_ConnectSetNumEIP(c, 4, 1);
    vis_ConnectNumEIP(c, 3, &n);
    EXPECT_EQ(n, 27);
    vis_ConnectIndEIPLng(c, 4, &at);
    EXPECT_EQ(at, 35);
    vis_ConnectLngEIP(c, &total);
    EXPECT_EQ(total, 36);
    // Kept once built: later counts are not reflected.
    vis_ConnectSetNumEIP(c, 2, 5);
    // Once the starts are built, a later count for element 2 leaves the total at 36.
    vis_ConnectLngEIP(c, &total);
    EXPECT_EQ(total, 36);
    expectNoReport();
    // Refusals: index 0, index 5 beyond the four elements, a negative count.
    vis_ConnectSetNumEIP(c, 0, 1);
    expectReport("vis_ConnectSetNumEIP", SYS_ERROR_VALUE, "index= 0");
    vis_ConnectSetNumEIP(c, 5, 1); // beyond the elements: no write past the array
    expectReport("vis_ConnectSetNumEIP", SYS_ERROR_VALUE, "index= 5");
    vis_ConnectSetNumEIP(c, 1, -1);
    expectReport("vis_ConnectSetNumEIP", SYS_ERROR_VALUE, "numeip= -1");
    vis_ConnectNumEIP(c, 9, &n);
    expectReport("vis_ConnectNumEIP", SYS_ERROR_VALUE, "id= 9");
    // A new element rebuilds the starts.
    vis_ConnectSetTopology(c, 5, VIS_SHAPE_HEX, 0, 0, 0);
    // Adding element 5 rebuilds the starts, now with element 2's 5: 8 + 5 + 27 + 1 = 41.
    vis_ConnectSetNumEIP(c, 5, 2);
    vis_ConnectIndEIPLng(c, 5, &at);
    EXPECT_EQ(at, 41);
}

// Differential check of the node-list storage against a plain model, with gaps, blanks,
// redefinitions and several pages.
TEST_F(KitConnectTest, StorageMatchesAPlainModel)
{
    make();
    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 1);
    std::mt19937 rng(7);
    struct Plain
    {
        int shape = -1, maxi = 0;
        std::vector<int> nodes;
    };
    std::vector<Plain> model(1);
    const int shapes[] = {VIS_SHAPE_POINT, VIS_SHAPE_LINE, VIS_SHAPE_TRI, VIS_SHAPE_QUAD, VIS_SHAPE_TET, VIS_SHAPE_HEX};
    // Gives e a shape and order, takes the node count from vis_ShapeNumNode, sets random nodes
    // 1..1000 and mirrors all three in the model; unset indices stay default Plain entries with
    // shape -1, matching the blanks.
    auto set = [&](int e, int shape, int maxi) {
        vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
        int count = 0;
        vis_ShapeNumNode(shape, maxi, 0, 0, &count);
        if (e >= static_cast<int>(model.size()))
            model.resize(static_cast<std::size_t>(e) + 1);
        Plain& p = model[static_cast<std::size_t>(e)];
        p.nodes.resize(static_cast<std::size_t>(count), 0);
        p.shape = shape;
        p.maxi = maxi;
        std::vector<int> nodes(static_cast<std::size_t>(count));
        for (int& v : nodes)
            v = static_cast<int>(rng() % 1000) + 1;
        vis_ConnectSetElemNode(c, e, nodes.data());
        p.nodes = nodes;
    };
    int next = 1;
    while (next < 150000) {
        // About one step in 50 jumps up to 3000 elements ahead, leaving blanks; about one in 20
        // redefines a random earlier element, possibly a blank.
        const int step = rng() % 50 == 0 ? 1 + static_cast<int>(rng() % 3000) : 1;
        next += step - 1;
        set(next, shapes[rng() % 6], rng() % 4 == 0 ? 3 : 0);
        if (rng() % 20 == 0) {
            const int e = 1 + static_cast<int>(rng() % static_cast<unsigned>(next));
            set(e, shapes[rng() % 6], rng() % 2 == 0 ? 3 : 0);
        }
        ++next;
    }
    expectNoReport();
    // numelem must equal the largest index set, the model's last entry.
    const int numelem = c->numelem;
    ASSERT_EQ(numelem + 1, static_cast<int>(model.size()));
    std::int64_t running = 0;
    std::vector<int> shapesOut(static_cast<std::size_t>(numelem)), mijk(3 * static_cast<std::size_t>(numelem)),
        counts(static_cast<std::size_t>(numelem));
    // Shapes, maxi (first of three order values per element) and node counts are compared entry by
    // entry, and each start must equal the running sum of earlier counts.
    vis_ConnectShapeArray(c, shapesOut.data());
    vis_ConnectMIJKArray(c, mijk.data());
    vis_ConnectNumElemNodeArray(c, counts.data());
    std::vector<int> all;
    for (int e = 1; e <= numelem; ++e) {
        const Plain& p = model[static_cast<std::size_t>(e)];
        ASSERT_EQ(shapesOut[static_cast<std::size_t>(e - 1)], p.shape) << e;
        ASSERT_EQ(mijk[3 * static_cast<std::size_t>(e - 1)], p.maxi) << e;
        ASSERT_EQ(counts[static_cast<std::size_t>(e - 1)], static_cast<int>(p.nodes.size()));
        ASSERT_EQ(ElemNodes(c, e), p.nodes) << e;
        std::int64_t at = -1;
        vis_ConnectIndElemNodeLng(c, e, &at);
        ASSERT_EQ(at, running) << e;
        running += static_cast<std::int64_t>(p.nodes.size());
        all.insert(all.end(), p.nodes.begin(), p.nodes.end());
    }
    std::vector<int> array(all.size());
    vis_ConnectElemNodeArray(c, array.data());
    EXPECT_EQ(array, all);
    std::int64_t length = 0;
    vis_ConnectLngElemNode(c, &length);
    EXPECT_EQ(length, running);
}

// A second connectivity that forwards every query to the first through a grid-function
// table answers as the first does.
TEST_F(KitConnectTest, GridFunctionTableForwardsQueries)
{
    make();
    const double x[3] = {1, 2, 3};
    for (int i = 1; i <= 8; ++i)
        vis_ConnectSetCoordsdv(c, i, x);
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    const int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetElemNode(c, 1, hex);
    vis_ConnectSetElemAssoc(c, 10, 1, 77);
    vis_ConnectSetPartName(c, 5, "Hull");
    vis_GridFun* g = vis_GridFunBegin();
    // Fills g's table with c as its object; slots 23, 29 and 30 stay null.
    vis_ConnectGridFun(c, g);
    EXPECT_EQ(g->obj, c);
    for (int slot : {23, 29, 30})
        EXPECT_EQ(g->funcs[slot], nullptr) << slot;

    vis_Connect* front = vis_ConnectBegin();
    // Object type 2070 makes front answer through g, and its node and element counts are filled at
    // once.
    vis_ConnectSetObject(front, 2070, g);
    EXPECT_EQ(front->numnode, 8);
    EXPECT_EQ(front->numelem, 1);
    int n = 0, s = 0, i = 0, j = 0, k = 0;
    vis_ConnectNumber(front, 4, &n);
    EXPECT_EQ(n, 1);
    vis_ConnectTopology(front, 1, &s, &i, &j, &k);
    EXPECT_EQ(s, VIS_SHAPE_HEX);
    EXPECT_EQ(ElemNodes(front, 1), std::vector<int>(hex, hex + 8));
    EXPECT_EQ(Coords(front, 8), std::vector<double>({1, 2, 3}));
    int id = 0, one = 1;
    vis_ConnectElemAssoc(front, 10, 1, &one, &id);
    EXPECT_EQ(id, 77);
    char name[81];
    vis_ConnectPartName(front, 5, name);
    EXPECT_STREQ(name, "Hull");
    vis_ConnectElemNum(front, 3, 1, &n);
    EXPECT_EQ(n, 6);
    int dummy = 0;
    int* ptr = &dummy;
    // Through the table no pointer into storage is given: n is 0 and ptr is set to null.
    vis_ConnectElemNodePtr(front, 1, &n, &ptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ptr, nullptr);
    // front is ended before the table it reads through.
    vis_ConnectEnd(front);
    vis_GridFunEnd(g);
    expectNoReport();
}

TEST_F(KitConnectTest, ScratchBuffersFollowTheLargestElement)
{
    make();
    // A quadratic hexahedron raises the largest node count to 20.
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 3, 0, 0);
    int most = 0;
    vis_ConnectMaxElemNode(c, &most);
    EXPECT_EQ(most, 20);
    EXPECT_GE(c->scratchcap, 120);
    void* buffer = nullptr;
    // The buffer takes a × largest count × b bytes: 2 × 20 × 4 = 160.
    vis_ConnectMallocElemNode(c, 2, 4, &buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(lastAllocationSize(), 2u * 20u * 4u);
    vis_ConnectFree(c, buffer);
    // A negative factor is refused, with the count and both factors in the detail, and buffer set
    // to null.
    vis_ConnectMallocElemNode(c, -1, 4, &buffer);
    expectReport("vis_ConnectMallocElemNode", SYS_ERROR_VALUE, "n= 20, a= -1, b= 4");
    EXPECT_EQ(buffer, nullptr);
}

// Every allocation of a small build failed in turn: nothing leaks, the record stays usable.
TEST_F(KitConnectTest, AllocationFailuresLeaveAUsableRecord)
{
    // Each run fails one allocation: nodes every 1000 force block growth, elements at every third
    // index leave blanks, some are quadratic, and each gets integration points; a failed
    // vis_ConnectBegin ends the run.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        clearReports();
        vis_Connect* t = vis_ConnectBegin();
        if (!t)
            return;
        const double x[3] = {1, 2, 3};
        for (int i = 1; i <= 70; ++i)
            vis_ConnectSetCoordsdv(t, i * 1000, x);
        for (int e = 1; e <= 40; ++e) {
            vis_ConnectSetTopology(t, e * 3, e % 2 ? VIS_SHAPE_HEX : VIS_SHAPE_QUAD, e % 3 == 0 ? 3 : 0, 0, 0);
            // Twenty entries cover the largest element, a quadratic hexahedron.
            std::vector<int> nodes(20, e);
            vis_ConnectSetElemNode(t, e * 3, nodes.data());
            vis_ConnectSetNumEIP(t, e * 3, 4);
        }
        std::int64_t total = 0;
        vis_ConnectLngEIP(t, &total);
        // Whatever was stored reads back consistently.
        std::int64_t length = 0, running = 0;
        vis_ConnectLngElemNode(t, &length);
        // Whatever was stored must read consistently: each start equals the running sum of node
        // counts, and the total equals the final sum.
        for (int e = 1; e <= t->numelem; ++e) {
            std::int64_t at = 0;
            vis_ConnectIndElemNodeLng(t, e, &at);
            ASSERT_EQ(at, running);
            int n = 0;
            vis_ConnectNumElemNode(t, e, &n);
            running += n;
        }
        ASSERT_EQ(length, running);
        vis_ConnectEnd(t);
    }));
}

} // namespace

} // namespace connect_test
