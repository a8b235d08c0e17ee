#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"

namespace shape_measure_test {

namespace {

double Measure(int shape, int maxi, const std::vector<double>& xyz, std::vector<int> ids = {}, int maxj = 0,
               int maxk = 0)
{
    const int n = static_cast<int>(xyz.size() / 3);
    if (ids.empty())
        for (int k = 1; k <= n; ++k)
            ids.push_back(k);
    double m = -99;
    vis_ShapeMeasuredv(shape, maxi, maxj, maxk, n, ids.data(), xyz.data(), &m);
    return m;
}

// Corner coordinates of the reference shapes (natural coordinates as points).
std::vector<double> Corners(int shape)
{
    int n = 0;
    vis_ShapeNumCorn(shape, 0, &n);
    std::vector<float> f(3 * n);
    vis_ShapeCornCoordsfv(shape, f.data());
    return std::vector<double>(f.begin(), f.end());
}

TEST(KitShapeMeasureTest, ReferenceShapes)
{
    struct Case
    {
        int shape;
        double measure;
    };
    // Lines, quadrilaterals and hexahedra span -1..1, triangles and tetrahedra 0..1,
    // wedges a unit triangle times -1..1, pyramids a 2 x 2 base and height 2.
    const Case cases[] = {{VIS_SHAPE_LINE, 2.0},   {VIS_SHAPE_TRI, 0.5}, {VIS_SHAPE_QUAD, 4.0},
                          {VIS_SHAPE_TET, 1.0 / 6}, {VIS_SHAPE_PYR, 8.0 / 3}, {VIS_SHAPE_WED, 1.0},
                          {VIS_SHAPE_HEX, 8.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Measure(c.shape, 0, Corners(c.shape)), c.measure, 1e-14) << c.shape;
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_POINT), 0);
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_LINE), 1);
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_POLYGON), 2);
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_PYR), 3);
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_POLYHEDRON), 3);
    EXPECT_EQ(vis_ShapeDimension(VIS_SHAPE_NONE), 0);
}

TEST(KitShapeMeasureTest, AffineImagesScaleByTheDeterminant)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 50; ++trial) {
        double a[9], b[3];
        for (double& x : a)
            x = u(rng);
        for (double& x : b)
            x = 10 * u(rng);
        const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                           a[2] * (a[3] * a[7] - a[4] * a[6]);
        const double reference[8] = {0, 0, 0, 0, 1.0 / 6, 8.0 / 3, 1.0, 8.0};
        for (int shape = VIS_SHAPE_TET; shape <= VIS_SHAPE_HEX; ++shape) {
            std::vector<double> x = Corners(shape);
            for (std::size_t p = 0; p < x.size(); p += 3) {
                const double r[3] = {x[p], x[p + 1], x[p + 2]};
                for (int i = 0; i < 3; ++i)
                    x[p + i] = a[3 * i] * r[0] + a[3 * i + 1] * r[1] + a[3 * i + 2] * r[2] + b[i];
            }
            // A mirrored element has a negative volume.
            EXPECT_NEAR(Measure(shape, 0, x), det * reference[shape], 1e-12) << shape;
        }
    }
}

TEST(KitShapeMeasureTest, HigherOrdersUseTheirCorners)
{
    // A 2 x 1 x 1 box as a 20-node hexahedron whose midside nodes are far away: only the
    // corners count.
    std::vector<double> x = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 1, 2, 0, 1, 2, 1, 1, 0, 1, 1};
    x.resize(60, 50.0);
    EXPECT_DOUBLE_EQ(Measure(VIS_SHAPE_HEX, 3, x), 2.0);
    // A node list shorter than the form measures nothing.
    x.resize(30);
    EXPECT_EQ(Measure(VIS_SHAPE_HEX, 3, x), 0.0);
    // A warped quadrilateral: the area of its bilinear surface.
    const double h = 0.5;
    const double warped = Measure(VIS_SHAPE_QUAD, 0, {0, 0, 0, 1, 0, h, 1, 1, 0, 0, 1, h});
    EXPECT_GT(warped, 1.0);
    EXPECT_LT(warped, std::sqrt(1 + h * h));
    EXPECT_DOUBLE_EQ(Measure(VIS_SHAPE_LINE, 0, {1, 1, 1, 4, 5, 1}), 5.0);
    EXPECT_EQ(Measure(VIS_SHAPE_POINT, 0, {1, 2, 3}), 0.0);
}

TEST(KitShapeMeasureTest, PolygonsAndPolyhedra)
{
    // Unit square as a closed loop of 5 entries; a triangle as 4 entries.
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(Measure(VIS_SHAPE_POLYGON, 5, square, {1, 2, 3, 4, 1}), 1.0);
    EXPECT_DOUBLE_EQ(Measure(VIS_SHAPE_POLYGON, 4, {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 2, 3, 1}), 1.0);
    // Regular hexagon of circumradius 1.
    std::vector<double> hex;
    std::vector<int> ids;
    for (int k = 0; k <= 6; ++k) {
        const double a = k % 6 * 3.141592653589793 / 3;
        hex.insert(hex.end(), {std::cos(a), std::sin(a), 0});
        ids.push_back(k % 6 + 1);
    }
    EXPECT_NEAR(Measure(VIS_SHAPE_POLYGON, 7, hex, ids), 3 * std::sqrt(3.0) / 2, 1e-14);

    // The unit cube as six faces, each counter-clockwise from outside and closed.
    const double p[9][3] = {{}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<int> loops = {1, 4, 3, 2, 1, 5, 6, 7, 8, 5, 1, 2, 6, 5, 1,
                                    2, 3, 7, 6, 2, 3, 4, 8, 7, 3, 4, 1, 5, 8, 4};
    std::vector<double> xyz;
    for (int id : loops)
        xyz.insert(xyz.end(), {p[id][0], p[id][1], p[id][2]});
    EXPECT_NEAR(Measure(VIS_SHAPE_POLYHEDRON, 30, xyz, loops), 1.0, 1e-15);
    double v = 0;
    vis_LoopVolumedv(30, loops.data(), xyz.data(), &v);
    EXPECT_NEAR(v, 1.0, 1e-15);
    // An unclosed last face is left out (faces z = 0, z = 1, y = 0, x = 1 remain, of which
    // those away from the origin give 1/3 each).
    vis_LoopVolumedv(23, loops.data(), xyz.data(), &v);
    EXPECT_NEAR(v, 2.0 / 3, 1e-15);
}

} // namespace

} // namespace shape_measure_test
