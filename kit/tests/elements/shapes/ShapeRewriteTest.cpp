#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/tests/KitTestSupport.h"

namespace shape_rewrite_test {

namespace {

using Ids = std::vector<int>;

Ids Sequence(int first, int n)
{
    Ids ids(n);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

struct Dropped
{
    int num, maxi, maxj;
    Ids nodes;
};

Dropped Drop(int shape, int maxi, int maxj, Ids nodes)
{
    Dropped d{static_cast<int>(nodes.size()), maxi, maxj, {}};
    vis_ShapeDropMidside(shape, &d.num, &d.maxi, &d.maxj, nodes.data());
    d.nodes = nodes;
    return d;
}

TEST(KitShapeRewrite, AbsentMidsideNodesAreDropped)
{
    // A 20-node hexahedron without the midside nodes of edges 0 and 5.
    Ids hex = Sequence(101, 20);
    hex[8] = 0;
    hex[13] = -1;
    Dropped d = Drop(7, 3, 0, hex);
    EXPECT_EQ(d.num, 18);
    EXPECT_EQ(d.maxi, 3);
    EXPECT_EQ(d.maxj, 0x210000);
    Ids expected = Sequence(101, 8);
    for (int pos : {9, 10, 11, 12, 14, 15, 16, 17, 18, 19})
        expected.push_back(101 + pos);
    EXPECT_EQ(Ids(d.nodes.begin(), d.nodes.begin() + 18), expected);
    // The mask describes the list: the shape model counts 18 nodes for it.
    int count = 0;
    vis_ShapeNumNode(7, d.maxi, d.maxj, 0, &count);
    EXPECT_EQ(count, 18);

    // Without any midside node the element is linear.
    Ids linear = Sequence(1, 20);
    std::fill(linear.begin() + 8, linear.end(), 0);
    d = Drop(7, 3, 0, linear);
    EXPECT_EQ(d.num, 8);
    EXPECT_EQ(d.maxi, 2);
    EXPECT_EQ(d.maxj, 0);
    EXPECT_EQ(d.nodes, linear);

    Ids tet = Sequence(1, 10);
    tet[4] = 0;
    d = Drop(4, 3, 0, tet);
    EXPECT_EQ(d.num, 9);
    EXPECT_EQ(d.maxj, 0x10000);
    EXPECT_EQ(Ids(d.nodes.begin(), d.nodes.begin() + 9), (Ids{1, 2, 3, 4, 6, 7, 8, 9, 10}));

    // A cubic tetrahedron without the first interior node of edges 0 and 1: the second
    // interior node of edge 1 goes too, present or not.
    Ids cubic = Sequence(1, 16);
    cubic[4] = 0;
    cubic[6] = 0;
    d = Drop(4, 4, 0, cubic);
    EXPECT_EQ(d.num, 12);
    EXPECT_EQ(d.maxj, 0x30000);
    EXPECT_EQ(Ids(d.nodes.begin(), d.nodes.begin() + 12), (Ids{1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16}));
    // A cubic edge whose first interior node is there keeps its second, even when absent.
    cubic = Sequence(1, 16);
    cubic[5] = 0;
    cubic[6] = 0;
    d = Drop(4, 4, 0, cubic);
    EXPECT_EQ(d.num, 14);
    EXPECT_EQ(d.maxj, 0x20000);
    EXPECT_EQ(Ids(d.nodes.begin(), d.nodes.begin() + 6), (Ids{1, 2, 3, 4, 5, 0}));

    // A list shorter than the full element: the missing entries are absent.
    d = Drop(3, 3, 0, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(d.num, 6);
    EXPECT_EQ(d.maxj, 0xC0000);
    EXPECT_EQ(d.nodes, (Ids{1, 2, 3, 4, 5, 6}));
    d = Drop(1, 3, 0, {7, 8, 0});
    EXPECT_EQ(d.num, 2);
    EXPECT_EQ(d.maxi, 2);
}

TEST(KitShapeRewrite, ElementsOutsideTheMidsideModelStayAsTheyAre)
{
    const Ids nodes = {1, 2, 3, 4, 0, 0, 0, 0, 9};
    const struct {
        int shape, maxi, maxj, num;
    } cases[] = {
        {3, 3, 0, 8},        // every midside node there
        {3, 3, 3, 9},        // Lagrange
        {3, 3, 0x10000, 7},  // already masked
        {3, 2, 0, 9},        // linear order
        {3, 3, 0, 4},        // corners only
        {8, 3, 0, 9},        // polygon
        {0, 3, 0, 9},        // point
    };
    for (const auto& c : cases) {
        Ids list = nodes;
        if (c.num == 8)
            list = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        int num = c.num, maxi = c.maxi, maxj = c.maxj;
        vis_ShapeDropMidside(c.shape, &num, &maxi, &maxj, list.data());
        EXPECT_EQ(num, c.num) << c.shape << " " << c.maxi << " " << c.maxj;
        EXPECT_EQ(maxi, c.maxi);
        EXPECT_EQ(maxj, c.maxj);
        EXPECT_EQ(list, c.num == 8 ? (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}) : nodes);
    }
}

struct Reduced
{
    int shape, maxi, maxj, maxk, num;
    Ids nodes;
};

Reduced Reduce(int shape, int maxi, int maxj, int maxk, Ids nodes)
{
    Reduced r{shape, maxi, maxj, maxk, -1, {}};
    vis_ShapeReduceDim(&r.shape, &r.maxi, &r.maxj, &r.maxk, &r.num, nodes.data());
    r.nodes = Ids(nodes.begin(), nodes.begin() + (r.num < 0 ? 0 : r.num));
    return r;
}

class KitShapeReduce : public KitTest
{
};

TEST_F(KitShapeReduce, ToTheFirstFaceEdgeOrNode)
{
    Reduced r = Reduce(7, 3, 0, 0, Sequence(101, 20));
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{3, 3, 0, 0, 8}));
    EXPECT_EQ(r.nodes, (Ids{101, 104, 103, 102, 112, 111, 110, 109}));

    // The 27-node hexahedron gives the 3 x 3 Lagrange quadrilateral of its face 0.
    r = Reduce(7, 3, 3, 3, Sequence(1, 27));
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{3, 3, 3, 0, 9}));
    int face[9], num = 0;
    vis_ShapeFaceNode(7, 3, 3, 3, 0, &num, face);
    ASSERT_EQ(num, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r.nodes[i], face[i] + 1);

    r = Reduce(3, 3, 0, 0, Sequence(11, 8));
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{1, 3, 0, 0, 3}));
    EXPECT_EQ(r.nodes, (Ids{11, 15, 12}));
    r = Reduce(1, 3, 0, 0, {7, 8, 9});
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{0, 1, 0, 0, 1}));
    EXPECT_EQ(r.nodes, (Ids{7}));
    r = Reduce(4, 0, 0, 0, {1, 2, 3, 4});
    EXPECT_EQ((Ids{r.shape, r.maxi, r.num}), (Ids{2, 0, 3}));
    EXPECT_EQ(r.nodes, (Ids{1, 3, 2}));
    // A masked edge 0 of a quadrilateral has no midside node.
    r = Reduce(3, 3, 0x10000, 0, {1, 2, 3, 4, 6, 7, 8});
    EXPECT_EQ((Ids{r.shape, r.maxi, r.num}), (Ids{1, 2, 2}));
    EXPECT_EQ(r.nodes, (Ids{1, 2}));
    r = Reduce(8, 5, 0, 0, {4, 5, 6, 7, 4});
    EXPECT_EQ((Ids{r.shape, r.maxi, r.num}), (Ids{1, 2, 2}));
    EXPECT_EQ(r.nodes, (Ids{4, 5}));
    // A polyhedron's first face, closed.
    r = Reduce(9, 9, 0, 0, {3, 2, 1, 3, 7, 6, 5, 4, 7});
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{8, 4, 0, 0, 4}));
    EXPECT_EQ(r.nodes, (Ids{3, 2, 1, 3}));

    // A Lagrange face of more nodes than the operation keeps at hand.
    r = Reduce(7, 9, 9, 9, Sequence(1, 729));
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.num}), (Ids{3, 9, 9, 81}));
    std::vector<int> big(81);
    vis_ShapeFaceNode(7, 9, 9, 9, 0, &num, big.data());
    ASSERT_EQ(num, 81);
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(r.nodes[i], big[i] + 1);
    failAllocation(1);
    r = Reduce(7, 9, 9, 9, Sequence(1, 729));
    expectReport("vis_ShapeReduceDim", SYS_ERROR_MEMORY, "n= 81");
    EXPECT_EQ((Ids{r.shape, r.maxi, r.maxj, r.maxk, r.num}), (Ids{7, 9, 9, 9, -1}));
    expectNoReport();

    // Points, unclosed polyhedra and forms without a face stay as they are.
    for (const Reduced& same : {Reduce(0, 1, 0, 0, {5}), Reduce(9, 4, 0, 0, {1, 2, 3, 4}), Reduce(7, 5, 0, 0, Ids(40, 1)),
                                Reduce(-1, 0, 0, 0, {1})})
        EXPECT_EQ(same.num, -1) << same.shape;
}

TEST(KitShapeRewrite, PyramidsAsCollapsedHexahedra)
{
    Ids nodes = Sequence(1, 20);
    int shape = -1, num = -1;
    vis_ShapePyramidToHex(&shape, 3, &num, nodes.data());
    EXPECT_EQ(shape, 7);
    EXPECT_EQ(num, 20);
    EXPECT_EQ(nodes, (Ids{1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 5, 5, 5, 5, 10, 11, 12, 13}));

    for (int maxi : {0, 2}) {
        nodes = Sequence(1, 20);
        vis_ShapePyramidToHex(&shape, maxi, &num, nodes.data());
        EXPECT_EQ(shape, 7);
        EXPECT_EQ(num, 8);
        EXPECT_EQ(Ids(nodes.begin(), nodes.begin() + 9), (Ids{1, 2, 3, 4, 5, 5, 5, 5, 9}));
    }
    // A cubic pyramid has no hexahedron form here.
    nodes = Sequence(1, 21);
    vis_ShapePyramidToHex(&shape, 4, &num, nodes.data());
    EXPECT_EQ(shape, 5);
    EXPECT_EQ(num, 21);
    EXPECT_EQ(nodes, Sequence(1, 21));
}

} // namespace

} // namespace shape_rewrite_test
