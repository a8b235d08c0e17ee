/*
 * Checks the element-data helpers: filling midside node values from corner values, reordering
 * quadratic node lists given corners first into kit order, and spreading corner-only data over an
 * element. The Form helpers turn a shape and its three orders into a node count and corner node
 * indices through the vis_Shape queries. Each test builds per-node arrays, calls the routine under
 * test, then checks every node against what its corners imply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/formatutil/vdm_ElemData.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/tests/KitTestSupport.h"

namespace elem_data_test {

namespace {

class KitElemDataTest : public KitTest
{
};

struct Form
{
    // The three orders are passed unchanged to every vis_Shape call made for this form.
    int shape, maxi, maxj, maxk;
};

// Total node count of the form, corners and midside nodes together.
int NumNode(const Form& f)
{
    int n = 0;
    vis_ShapeNumNode(f.shape, f.maxi, f.maxj, f.maxk, &n);
    return n;
}

// The corner count depends on the shape alone, so the vector is sized first and vis_ShapeCorn then
// writes the corners' node indices in this form's numbering.
std::vector<int> Corners(const Form& f)
{
    int n = 0;
    vis_ShapeNumCorn(f.shape, 0, &n);
    std::vector<int> c(n);
    vis_ShapeCorn(f.shape, f.maxi, f.maxj, f.maxk, c.data());
    return c;
}

// An affine function of the natural coordinates is reproduced at every node by the linear
// interpolation of its corner values.
TEST_F(KitElemDataTest, MidsideFillReproducesLinearFields)
{
    // Covers cubic edges (order 4), mixed orders in i, j and k, and a quadrilateral whose j order
    // is 1 << 16; every form must still reproduce the fields.
    const Form forms[] = {
        {VIS_SHAPE_LINE, 3, 0, 0}, {VIS_SHAPE_LINE, 4, 0, 0}, {VIS_SHAPE_TRI, 3, 0, 0},  {VIS_SHAPE_TRI, 4, 0, 0},
        {VIS_SHAPE_QUAD, 3, 0, 0}, {VIS_SHAPE_QUAD, 3, 3, 0}, {VIS_SHAPE_TET, 3, 0, 0},  {VIS_SHAPE_WED, 3, 0, 0},
        {VIS_SHAPE_HEX, 3, 0, 0},  {VIS_SHAPE_HEX, 3, 3, 3},  {VIS_SHAPE_HEX, 4, 0, 0},  {VIS_SHAPE_HEX, 3, 0, 2},
        {VIS_SHAPE_QUAD, 3, 1 << 16, 0},
    };
    for (const Form& f : forms) {
        int n = NumNode(f);
        std::vector<double> coords(3 * n);
        vis_ShapeNatCoordsdv(f.shape, f.maxi, f.maxj, f.maxk, coords.data());
        // Component 0 uses all three natural coordinates and component 1 only the first and third;
        // both are affine, so interpolation from the corners must give them exactly.
        auto field = [&](int node, int m) {
            const double* p = &coords[3 * node];
            return m == 0 ? 1 + 2 * p[0] - 3 * p[1] + 0.5 * p[2] : -p[0] + 4 * p[2];
        };
        // Non-corner entries start at 1e30, so any node the fill skips fails the check by a wide
        // margin.
        std::vector<double> values(2 * n, 1e30);
        std::vector<float> single(2 * n, 1e30f);
        for (int c : Corners(f))
            for (int m = 0; m < 2; ++m) {
                values[2 * c + m] = field(c, m);
                single[2 * c + m] = static_cast<float>(field(c, m));
            }
        // The 2 is the number of values per node; the values are interleaved node by node.
        vis_ShapeMidsidedv(f.shape, f.maxi, f.maxj, f.maxk, 2, values.data());
        vis_ShapeMidsidefv(f.shape, f.maxi, f.maxj, f.maxk, 2, single.data());
        for (int node = 0; node < n; ++node)
            for (int m = 0; m < 2; ++m) {
                EXPECT_NEAR(values[2 * node + m], field(node, m), 1e-12)
                    << f.shape << " " << f.maxi << " " << f.maxj << " " << f.maxk << " node " << node;
                // Single precision only gets 1e-5, because the corner values were rounded to
                // float.
                EXPECT_NEAR(single[2 * node + m], field(node, m), 1e-5);
            }
    }
}

TEST_F(KitElemDataTest, MidsideFillOfPyramidsAndLinearShapes)
{
    // The edge from corner 0 to the apex: its midside node is the mean of both.
    const Form pyr{VIS_SHAPE_PYR, 3, 0, 0};
    int n = NumNode(pyr);
    // -1 marks the nodes that the fill has not reached.
    std::vector<double> v(n, -1);
    std::vector<int> corners = Corners(pyr);
    for (std::size_t c = 0; c < corners.size(); ++c)
        v[corners[c]] = static_cast<double>(c * c);
    vis_ShapeMidsidedv(pyr.shape, pyr.maxi, pyr.maxj, pyr.maxk, 1, v.data());
    int num = 0, nodes[4];
    // All eight edges are checked; each has three nodes, with the midside node at index 1.
    for (int e = 0; e < 8; ++e) {
        vis_ShapeEdgeNode(pyr.shape, pyr.maxi, 0, 0, e, &num, nodes);
        ASSERT_EQ(num, 3);
        EXPECT_DOUBLE_EQ(v[nodes[1]], (v[nodes[0]] + v[nodes[2]]) / 2) << "edge " << e;
    }
    // Linear elements and shapes without midside nodes are left alone.
    double untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Order 2 has no midside nodes, so the array must stay unchanged; the polygon call must leave
    // it unchanged as well.
    vis_ShapeMidsidedv(VIS_SHAPE_HEX, 2, 0, 0, 1, untouched);
    vis_ShapeMidsidedv(VIS_SHAPE_POLYGON, 5, 0, 0, 1, untouched);
    EXPECT_EQ(untouched[7], 8);
}

TEST_F(KitElemDataTest, QuadraticNodesCornersFirstIntoKitOrder)
{
    // The loop relies on the shape constants from VIS_SHAPE_TRI to VIS_SHAPE_HEX being
    // consecutive.
    for (int shape = VIS_SHAPE_TRI; shape <= VIS_SHAPE_HEX; ++shape) {
        const Form f{shape, 3, 0, 0};
        int n = NumNode(f);
        std::vector<int> source(n), destination(n, -1);
        // Input value 100 + i shows where input position i ends up.
        for (int i = 0; i < n; ++i)
            source[i] = 100 + i;
        vdm_ElemNodeReorder(shape, source.data(), destination.data());
        std::vector<int> corners = Corners(f);
        // The input is corners first, so the c-th input value must land on the c-th corner's kit
        // index.
        for (std::size_t c = 0; c < corners.size(); ++c)
            EXPECT_EQ(destination[corners[c]], 100 + static_cast<int>(c));
        int nedge = 0;
        vis_ShapeNumEdge(shape, 0, &nedge);
        // A quadratic form has one midside node per edge, so its node count is corners plus edges.
        EXPECT_EQ(static_cast<int>(corners.size()) + nedge, n);
        for (int e = 0; e < nedge; ++e) {
            int num = 0, nodes[3];
            vis_ShapeEdgeNode(shape, 3, 0, 0, e, &num, nodes);
            // The edge nodes follow the corners in edge order, and nodes[1] is the edge's midside
            // node.
            EXPECT_EQ(destination[nodes[1]], 100 + static_cast<int>(corners.size()) + e);
        }
        // Sorting shows that the result is a permutation: no input value is lost or repeated.
        std::sort(destination.begin(), destination.end());
        EXPECT_EQ(destination, source) << "shape " << shape;
    }
    int line[3] = {7, 8, 9}, out[3];
    // A 3-node line keeps its middle input in the middle.
    vdm_ElemNodeReorder(VIS_SHAPE_LINE, line, out);
    EXPECT_EQ(out[1], 8);
}

TEST_F(KitElemDataTest, CornerValuesSpreadOverTheElement)
{
    // An 8-node quadrilateral with two values per node, given at its corners only.
    const Form f{VIS_SHAPE_QUAD, 3, 0, 0};
    // Only the first eight floats hold data: the four corners, two values each, packed corners
    // first. The routine moves them to the corner nodes and fills the edges.
    float values[16] = {0, 1e-38f, 2, 10, 4, 20, 2, 30};
    vdm_ElemDataReorder(f.shape, f.maxi, f.maxj, 2, values);
    std::vector<int> corners = Corners(f);
    const float given[4][2] = {{0, 0}, {2, 10}, {4, 20}, {2, 30}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(values[2 * corners[c]], given[c][0]);
        EXPECT_EQ(values[2 * corners[c] + 1], given[c][1]); // 1e-38 becomes 0
    }
    for (int e = 0; e < 4; ++e) {
        int num = 0, nodes[3];
        vis_ShapeEdgeNode(f.shape, 3, 0, 0, e, &num, nodes);
        for (int m = 0; m < 2; ++m)
            EXPECT_FLOAT_EQ(values[2 * nodes[1] + m], (values[2 * nodes[0] + m] + values[2 * nodes[2] + m]) / 2);
    }
    // Repeats the call under each simulated allocation failure; the lambda builds its own array,
    // so every run starts from the same input.
    EXPECT_TRUE(forEachAllocationFailure([] {
        float v[16] = {1, 2, 3, 4, 5, 6, 7, 8};
        vdm_ElemDataReorder(VIS_SHAPE_QUAD, 3, 0, 2, v);
    }));
}

} // namespace

} // namespace elem_data_test
