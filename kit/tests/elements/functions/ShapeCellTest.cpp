#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_ShapeCell.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/state/vis_DataDerive.h"

namespace shape_cell_test {

namespace {

enum { Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8, Phed = 9 };

struct Form
{
    int shape, maxi, maxj, maxk;
};

std::string Name(const Form& f)
{
    return "(" + std::to_string(f.shape) + ", " + std::to_string(f.maxi) + ", " + std::to_string(f.maxj) + ", " +
           std::to_string(f.maxk) + ")";
}

int Count(const Form& f)
{
    int n = 0;
    vis_ShapeNumNode(f.shape, f.maxi, f.maxj, f.maxk, &n);
    return n;
}

// The grids of more than four nodes along a direction that the sub-cell rules cover.
const Form kGrids[] = {{Ln, 5, 0, 0},  {Ln, 9, 0, 0},  {Quad, 6, 6, 0}, {Quad, 5, 7, 0}, {Quad, 3, 8, 0},
                       {Hex, 5, 5, 5}, {Hex, 6, 5, 3}, {Hex, 2, 2, 7},  {Tri, 5, 5, 0},  {Tri, 8, 8, 0},
                       {Wed, 5, 5, 2}, {Wed, 6, 6, 5}, {Wed, 3, 3, 6},  {Tet, 5, 5, 5},  {Tet, 6, 6, 6},
                       {Tet, 9, 9, 9}};

// A random natural point inside the shape.
void Inside(int shape, std::mt19937& rng, double* p)
{
    std::uniform_real_distribution<double> box(-1, 1), unit(0, 1);
    p[0] = box(rng), p[1] = box(rng), p[2] = box(rng);
    if (shape == Tri || shape == Wed || shape == Tet) {
        do {
            p[0] = unit(rng), p[1] = unit(rng);
            if (shape == Tet)
                p[2] = unit(rng);
        } while (p[0] + p[1] + (shape == Tet ? p[2] : 0) > 1);
    }
    // Coordinates the shape does not have are 0.
    for (int d = vis_ShapeDimension(shape); d < 3; ++d)
        p[d] = 0;
}

double Field(const double* p) { return 1 + 2 * p[0] - 3 * p[1] + 0.5 * p[2]; }

// The sub-cell's interpolation of the field given at the grid nodes.
bool Interpolate(const Form& f, const std::vector<double>& nat, const double* p, double* value, int* corners)
{
    int cellshape = 0;
    double local[3], w[8];
    const int n = vis_ShapeSubCelldv(f.shape, f.maxi, f.maxj, f.maxk, p, &cellshape, corners, local);
    if (n == 0)
        return false;
    const int dims = vis_ShapeDimension(cellshape);
    const int got = dims == 1   ? vis_ShapeFun1Ddv(1, 0, local[0], w, nullptr)
                    : dims == 2 ? vis_ShapeFun2Ddv(1, cellshape, 0, 0, local, w, nullptr)
                                : vis_ShapeFun3Ddv(1, cellshape, 0, 0, 0, local, w, nullptr);
    EXPECT_EQ(got, n);
    *value = 0;
    for (int i = 0; i < n; ++i)
        *value += w[i] * Field(&nat[3 * static_cast<std::size_t>(corners[i])]);
    return true;
}

TEST(KitShapeCellTest, SubCellsReproduceLinearFields)
{
    // Each sub-cell's linear functions reproduce a linear field of the natural coordinates
    // exactly when its corners and local coordinates are right, whichever of the cells
    // (the inverted triangles, the six tetrahedron types) holds the point.
    std::mt19937 rng(21);
    for (const Form& f : kGrids) {
        SCOPED_TRACE(Name(f));
        const int count = Count(f);
        ASSERT_GT(count, 0);
        std::vector<double> nat(3 * static_cast<std::size_t>(count));
        vis_ShapeNatCoordsdv(f.shape, f.maxi, f.maxj, f.maxk, nat.data());
        std::set<std::set<int>> cells;
        for (int trial = 0; trial < 3000; ++trial) {
            double p[3], value = 0;
            int corners[8];
            Inside(f.shape, rng, p);
            ASSERT_TRUE(Interpolate(f, nat, p, &value, corners)) << p[0] << " " << p[1] << " " << p[2];
            ASSERT_NEAR(value, Field(p), 1e-12) << p[0] << " " << p[1] << " " << p[2];
            const int n = f.shape == Ln ? 2 : f.shape == Tri ? 3 : f.shape == Tet || f.shape == Quad ? 4 : f.shape == Wed ? 6 : 8;
            cells.insert(std::set<int>(corners, corners + n));
        }
        // The points met many cells, each with distinct corners.
        EXPECT_GT(cells.size(), 3u);
        for (const std::set<int>& c : cells)
            EXPECT_GE(c.size(), f.shape == Ln ? 2u : f.shape == Tri ? 3u : 4u);
    }
}

TEST(KitShapeCellTest, SubCellsStayWithinTheElement)
{
    // Points far outside, on the boundary and not numbers fall into a cell of the grid (or
    // none); no corner lies outside the element's nodes.
    const double specials[] = {-1e30, -5, -1, -0.5, 0, 0.25, 1.0 / 3, 0.5, 1, 1.0000001, 7, 1e30,
                               std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const Form& f : kGrids) {
        SCOPED_TRACE(Name(f));
        const int count = Count(f);
        for (double x : specials)
            for (double y : specials)
                for (double z : {-1.0, 0.0, 0.5, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
                    const double p[3] = {x, y, z};
                    int cellshape = -9, corners[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
                    double local[3];
                    const int n = vis_ShapeSubCelldv(f.shape, f.maxi, f.maxj, f.maxk, p, &cellshape, corners, local);
                    for (int i = 0; i < n; ++i) {
                        EXPECT_GE(corners[i], 0);
                        EXPECT_LT(corners[i], count);
                    }
                }
    }
    // Forms that are no grid have no cells.
    const double c[3] = {0, 0, 0};
    int cellshape = 0, corners[8];
    double local[3];
    for (const Form& f : {Form{Quad, 6, 0, 0}, Form{Hex, 5, 0, 6}, Form{Tri, 6, 2, 0}, Form{Tet, 5, 5, 1},
                          Form{Pyr, 5, 5, 5}, Form{Pgon, 7, 6, 1}, Form{Phed, 30, 12, 6}, Form{Wed, 5, 0, 5},
                          Form{Ln, 1, 0, 0}, Form{Hex, 5, 5, 1}})
        EXPECT_EQ(vis_ShapeSubCelldv(f.shape, f.maxi, f.maxj, f.maxk, c, &cellshape, corners, local), 0) << Name(f);
}

// The centre value of node values that are 0 everywhere but 1 at one node: that node's
// weight at the centre.
std::vector<double> CenterWeights(const Form& f, int rows)
{
    std::vector<double> weights(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<double> v(2 * static_cast<std::size_t>(rows), 5.0); // a second column, constant
        for (int q = 0; q < rows; ++q)
            v[2 * static_cast<std::size_t>(q)] = q == r ? 1 : 0;
        double out[2] = {-1, -1};
        vis_DataReduceCenterdv(f.shape, f.maxi, f.maxj, f.maxk, rows, 2, v.data(), out);
        weights[static_cast<std::size_t>(r)] = out[0];
        EXPECT_NEAR(out[1], 5, 1e-12);
    }
    return weights;
}

TEST(KitShapeCellTest, CentreValues)
{
    // The 27-node hexahedron uses its own functions: the centre node weighs 1.
    {
        const std::vector<double> w = CenterWeights({Hex, 3, 3, 3}, 27);
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(w[i], i == 13 ? 1 : 0, 1e-15) << i;
    }
    // The 125-node hexahedron: the centre is grid node (2, 2, 2), weight 1.
    {
        const std::vector<double> w = CenterWeights({Hex, 5, 5, 5}, 125);
        for (int i = 0; i < 125; ++i)
            EXPECT_EQ(w[i], i == 2 + 5 * (2 + 5 * 2) ? 1 : 0) << i;
    }
    // The 6 x 6 quadrilateral grid: cell (2, 2), local (0, 0), its four corners 1/4 each.
    {
        const std::vector<double> w = CenterWeights({Quad, 6, 6, 0}, 36);
        const std::set<int> corners = {14, 15, 20, 21};
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(w[i], corners.count(i) ? 0.25 : 0) << i;
    }
    // A 20-node hexahedron, a masked 8-node quadrilateral (7 nodes) and a 10-node
    // tetrahedron by their own functions: the weights sum to 1 and reproduce the centre of
    // their node coordinates' linear field.
    for (const Form& f : {Form{Hex, 3, 0, 0}, Form{Quad, 3, 1 << 16, 0}, Form{Tet, 3, 0, 0}, Form{Ln, 4, 0, 0},
                          Form{Tri, 5, 5, 0}, Form{Tet, 7, 7, 7}, Form{Wed, 6, 6, 3}, Form{Ln, 7, 0, 0}}) {
        SCOPED_TRACE(Name(f));
        const int count = Count(f);
        std::vector<double> nat(3 * static_cast<std::size_t>(count)), field(static_cast<std::size_t>(count));
        vis_ShapeNatCoordsdv(f.shape, f.maxi, f.maxj, f.maxk, nat.data());
        for (int i = 0; i < count; ++i)
            field[static_cast<std::size_t>(i)] = Field(&nat[3 * static_cast<std::size_t>(i)]);
        double centre[3] = {0, 0, 0}, out = 0;
        vis_ShapeCenterdv(f.shape, centre);
        vis_DataReduceCenterdv(f.shape, f.maxi, f.maxj, f.maxk, count, 1, field.data(), &out);
        EXPECT_NEAR(out, Field(centre), 1e-12);
        std::vector<float> fieldf(field.begin(), field.end());
        float outf = 0;
        vis_DataReduceCenter(f.shape, f.maxi, f.maxj, f.maxk, count, 1, fieldf.data(), &outf);
        EXPECT_NEAR(outf, Field(centre), 1e-5);
    }
    // Without a rule of their own: the mean of the nodes. A pyramid grid of five nodes per
    // edge (55), a polyhedron, a serendipity hexahedron of six layers, a node list shorter
    // than its element; a polygon takes its distinct nodes (not the closing repetition).
    struct MeanCase
    {
        Form f;
        int rows;
        double mean;
    };
    for (const MeanCase& c : {MeanCase{{Pyr, 5, 5, 5}, 55, 27}, MeanCase{{Phed, 16, 6, 4}, 16, 7.5},
                              MeanCase{{Hex, 2, 0, 6}, 24, 11.5}, MeanCase{{Hex, 0, 0, 0}, 6, 2.5},
                              MeanCase{{Pgon, 7, 6, 1}, 7, 2.5}, MeanCase{{Pgon, 4, 3, 1}, 4, 1},
                              MeanCase{{0, 3, 0, 0}, 3, 1}}) {
        std::vector<double> v;
        for (int i = 0; i < c.rows; ++i)
            v.push_back(i);
        double out = -1;
        vis_DataReduceCenterdv(c.f.shape, c.f.maxi, c.f.maxj, c.f.maxk, c.rows, 1, v.data(), &out);
        EXPECT_DOUBLE_EQ(out, c.mean) << Name(c.f);
    }
    double zero[2] = {7, 7};
    vis_DataReduceCenterdv(Hex, 0, 0, 0, 0, 2, nullptr, zero);
    EXPECT_EQ(zero[0], 0);
    EXPECT_EQ(zero[1], 0);
}

TEST(KitShapeCellTest, LineTangents)
{
    // A line of 6 nodes bent at every node: the inner nodes take the normalised mean of
    // their two segment directions, the ends their own segment's.
    const double x[18] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 2, 2, 0, 2, 2, 3, 2, 2, 3};
    double t[18];
    vis_ComputeEdgeTangents(6, x, t);
    auto unit = [](double a, double b, double c, double* u) {
        const double l = std::sqrt(a * a + b * b + c * c);
        u[0] = a / l, u[1] = b / l, u[2] = c / l;
    };
    double seg[5][3];
    for (int s = 0; s < 5; ++s)
        unit(x[3 * s + 3] - x[3 * s], x[3 * s + 4] - x[3 * s + 1], x[3 * s + 5] - x[3 * s + 2], seg[s]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(t[c], seg[0][c], 1e-15);
    for (int node = 1; node < 4; ++node) {
        double want[3];
        unit(seg[node - 1][0] + seg[node][0], seg[node - 1][1] + seg[node][1], seg[node - 1][2] + seg[node][2], want);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t[3 * node + c], want[c], 1e-15) << node;
    }
    // Node 4 sits where node 5 does: its outgoing segment has no direction and it keeps
    // the incoming one; the last node's incoming segment is zero and stays zero.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(t[12 + c], seg[3][c], 1e-15);
        EXPECT_EQ(t[15 + c], 0.0);
    }
    // Two nodes (maxi 0) and a quadratic line along a parabola.
    const double two[6] = {1, 1, 1, 1, 4, 5};
    vis_ComputeEdgeTangents(0, two, t);
    EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{0, 0.6, 0.8, 0, 0.6, 0.8}));
    const double arc[9] = {-1, 1, 0, 0, 0, 0, 1, 1, 0}; // y = x^2 at x = -1, 0, 1
    vis_ComputeEdgeTangents(3, arc, t);
    const double r = std::sqrt(0.2);
    const std::vector<double> want = {r, -2 * r, 0, 1, 0, 0, r, 2 * r, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(t[i], want[static_cast<std::size_t>(i)], 1e-15) << i;

    // At a natural coordinate in single precision, with the length before normalising.
    float tf[3];
    const float xf[18] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 2, 2, 0, 2, 2, 3, 2, 2, 3};
    // Six nodes: r = 0 lies in segment 2 (nodes 2 and 3), the derivative of its linear
    // functions is half the segment.
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(6, xf, 0.0f, tf), 0.5f);
    EXPECT_EQ(std::vector<float>(tf, tf + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(6, xf, -1.0f, tf), 0.5f);
    EXPECT_EQ(std::vector<float>(tf, tf + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(6, xf, 0.5f, tf), 1.5f);
    EXPECT_EQ(std::vector<float>(tf, tf + 3), (std::vector<float>{0, 0, 1}));
    const float twof[6] = {1, 1, 1, 1, 4, 5};
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(0, twof, 0.3f, tf), 5.0f);
    EXPECT_NEAR(tf[1], 0.6f, 1e-7);
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(2, twof, 0.3f, tf), 2.5f);
    EXPECT_NEAR(tf[2], 0.8f, 1e-7);
    const float arcf[9] = {-1, 1, 0, 0, 0, 0, 1, 1, 0};
    EXPECT_FLOAT_EQ(vis_ShapeLineTangentfv(3, arcf, 0.0f, tf), 1.0f);
    EXPECT_EQ(std::vector<float>(tf, tf + 3), (std::vector<float>{1, 0, 0}));
    const float still[6] = {3, 3, 3, 3, 3, 3};
    tf[0] = tf[1] = tf[2] = 9;
    EXPECT_EQ(vis_ShapeLineTangentfv(0, still, 0.0f, tf), 0.0f);
    EXPECT_EQ(std::vector<float>(tf, tf + 3), (std::vector<float>{0, 0, 0}));
}

} // namespace

} // namespace shape_cell_test
