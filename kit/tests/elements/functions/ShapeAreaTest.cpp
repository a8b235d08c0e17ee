#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_ShapeArea.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/tests/elements/ElementTestNodes.h"

namespace shape_area_test {

namespace {

enum { Tri = 2, Quad = 3, Pgon = 8 };

const double kPi = 3.141592653589793;

// The 2 x 1 rectangle as a 4-node and an 8-node quadrilateral (local node order).
const std::vector<double> kRect4 = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
const std::vector<double> kRect8 = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 1, 0, 0, 2, 0.5, 0, 1, 1, 0, 0, 0.5, 0};

double Area(int shape, int maxi, int maxj, const std::vector<double>& x)
{
    double a = -1;
    vis_ShapeAreadv(shape, maxi, maxj, x.data(), &a);
    return a;
}

} // namespace

TEST(KitShapeAreaTest, Areas)
{
    EXPECT_DOUBLE_EQ(Area(Quad, 0, 0, kRect4), 2);
    EXPECT_DOUBLE_EQ(Area(Quad, 3, 0, kRect8), 2);
    EXPECT_DOUBLE_EQ(Area(Tri, 0, 0, {0, 0, 0, 2, 0, 0, 0, 1, 0}), 1);
    // A 9-node Lagrange quadrilateral on a cylinder of radius 2 (axis x) spanning 30
    // degrees and 3 along the axis: the quadratic surface is close to the true pi.
    const std::vector<double> cyl = MappedNodes(Quad, 3, 3, 0, [](const double* n) {
        const double r = n[0], s = n[1];
        const double a = s * kPi / 12;
        return std::vector<double>{1.5 * (r + 1), 2 * std::sin(a), 2 * std::cos(a)};
    });
    EXPECT_NEAR(Area(Quad, 3, 3, cyl), kPi, 1e-3);
    EXPECT_GT(Area(Quad, 3, 3, cyl), 3 * 2 * 2 * std::sin(kPi / 12)); // more than its chord plane
    // Flat forms of every order and a masked edge keep the plane's area.
    const std::vector<double> flat16 = MappedNodes(Quad, 4, 4, 0, [](const double* n) {
        const double r = n[0], s = n[1];
        return std::vector<double>{r + 1, (s + 1) / 2, 0};
    });
    EXPECT_NEAR(Area(Quad, 4, 4, flat16), 2, 1e-14);
    const std::vector<double> tri10 = MappedNodes(Tri, 4, 4, 0, [](const double* n) {
        const double r = n[0], s = n[1];
        return std::vector<double>{2 * r, s, 0};
    });
    EXPECT_NEAR(Area(Tri, 4, 4, tri10), 1, 1e-14);
    const std::vector<double> masked = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 2, 0.5, 0, 1, 1, 0, 0, 0.5, 0};
    EXPECT_NEAR(Area(Quad, 3, 1 << 16, masked), 2, 1e-14);

    // Polygons: closed lists.
    EXPECT_DOUBLE_EQ(Area(Pgon, 5, 0, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}), 1);
    EXPECT_DOUBLE_EQ(Area(Pgon, 4, 0, {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}), 1);
    std::vector<double> hex;
    for (int k = 0; k <= 6; ++k)
        hex.insert(hex.end(), {std::cos(k % 6 * kPi / 3), std::sin(k % 6 * kPi / 3), 0});
    EXPECT_NEAR(Area(Pgon, 7, 0, hex), 3 * std::sqrt(3.0) / 2, 1e-14);
    EXPECT_EQ(Area(Pgon, 3, 0, {0, 0, 0, 1, 0, 0, 0, 0, 0}), 0);

    // Forms without shape functions, and other shapes, have no area.
    EXPECT_EQ(Area(Quad, 5, 0, kRect8), 0);
    EXPECT_EQ(Area(Tri, 3, 2, kRect4), 0);
    EXPECT_EQ(Area(VIS_SHAPE_LINE, 0, 0, kRect4), 0);
}

TEST(KitShapeAreaTest, ConsistentNodalValues)
{
    auto surf = [](int shape, int maxi, int maxj, const std::vector<double>& x, int c, const std::vector<double>& v) {
        std::vector<double> out(v.size(), -9);
        vis_ShapeSurfIntegdv(shape, maxi, maxj, x.data(), c, v.data(), out.data());
        return out;
    };
    auto near = [](const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-14) << what << " [" << i << "]";
    };
    near(surf(Quad, 0, 0, kRect4, 1, std::vector<double>(4, 1)), std::vector<double>(4, 0.5), "4 nodes");
    const double c = -1.0 / 6, m = 2.0 / 3;
    near(surf(Quad, 3, 0, kRect8, 1, std::vector<double>(8, 1)), {c, c, c, c, m, m, m, m}, "8 nodes");
    // Two components; a linear field x: the values sum to the integral of x (2 over the
    // rectangle), and the second component doubles.
    std::vector<double> v;
    for (int i = 0; i < 8; ++i)
        v.insert(v.end(), {kRect8[3 * i], 2 * kRect8[3 * i]});
    const std::vector<double> got = surf(Quad, 3, 0, kRect8, 2, v);
    double s0 = 0, s1 = 0;
    for (int i = 0; i < 8; ++i)
        s0 += got[2 * i], s1 += got[2 * i + 1];
    EXPECT_NEAR(s0, 2, 1e-14);
    EXPECT_NEAR(s1, 4, 1e-14);
    // A triangle of area 1 with values 1: a third each.
    near(surf(Tri, 0, 0, {0, 0, 0, 2, 0, 0, 0, 1, 0}, 1, {1, 1, 1}), std::vector<double>(3, 1.0 / 3), "triangle");
    // A polygon (the unit square) sums to its area.
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    const std::vector<double> p = surf(Pgon, 5, 0, square, 1, std::vector<double>(5, 1));
    EXPECT_NEAR(p[0] + p[1] + p[2] + p[3] + p[4], 1, 1e-14);
    // A form without shape functions (a base edge and an apex) gives zeros.
    near(surf(Tri, 3, 2, kRect4, 1, std::vector<double>(4, 1)), std::vector<double>(4, 0), "base and apex");

    auto line = [](int maxi, int n) {
        std::vector<double> x, v(n, 1), out(n, -9);
        for (int i = 0; i < n; ++i)
            x.insert(x.end(), {0, 0, 0});
        std::vector<double> nat(3 * n);
        vis_ShapeNatCoordsdv(VIS_SHAPE_LINE, maxi, 0, 0, nat.data());
        for (int i = 0; i < n; ++i)
            x[3 * i + 1] = nat[3 * i] + 1; // a line of length 2 along y
        vis_ShapeLineIntegdv(maxi, x.data(), 1, v.data(), out.data());
        return out;
    };
    near(line(0, 2), {1, 1}, "maxi 0");
    near(line(2, 2), {1, 1}, "2-node line");
    near(line(3, 3), {1.0 / 3, 4.0 / 3, 1.0 / 3}, "3-node line");
    near(line(4, 4), {0.25, 0.75, 0.75, 0.25}, "4-node line");
    near(line(5, 5), std::vector<double>(5, 0), "5-node line");
    near(line(1, 1), {0}, "1-node line");

    // A field growing along the line, f = y on the 3-node line of length 2 (nodes at y = 0,
    // 1, 2 from its first end): the integrals of N_k y over the line are 0, 4/3, 2/3.
    std::vector<double> x = {0, 0, 0, 0, 1, 0, 0, 2, 0}, f = {0, 1, 2}, out(3, -9);
    vis_ShapeLineIntegdv(3, x.data(), 1, f.data(), out.data());
    near(out, {0, 4.0 / 3, 2.0 / 3}, "3-node line, f = y");
}

TEST(KitShapeAreaTest, Curvature)
{
    struct Case
    {
        const char* what;
        float corners[4][3], normals[4][3];
        float curvatures[2];
        float axes[2][3]; // expected principal directions up to sign; zeros: any
    };
    const float h = 0.01f, a = 0.005f; // half side; half angle on the cylinder (radians)
    const float sz = 2 * std::cos(std::asin(h * std::sqrt(2.0f) / 2)); // sphere corner height
    const float ca = std::cos(a), sa = std::sin(a);
    // The saddle z = (x^2/2 - y^2/4)/2 with upward normals (-z_x, -z_y, 1) normalized.
    const float zs = (h * h / 2 - h * h / 4) / 2, ls = std::sqrt(1 + h * h / 4 + h * h / 16);
    const Case cases[] = {
        {"sphere",
         {{-h, -h, sz}, {h, -h, sz}, {h, h, sz}, {-h, h, sz}},
         {{-h / 2, -h / 2, sz / 2}, {h / 2, -h / 2, sz / 2}, {h / 2, h / 2, sz / 2}, {-h / 2, h / 2, sz / 2}},
         {-0.5f, -0.5f},
         {}},
        {"cylinder",
         {{-h, -2 * sa, 2 * ca}, {h, -2 * sa, 2 * ca}, {h, 2 * sa, 2 * ca}, {-h, 2 * sa, 2 * ca}},
         {{0, -sa, ca}, {0, -sa, ca}, {0, sa, ca}, {0, sa, ca}},
         {0, -0.5f},
         {{1, 0, 0}, {0, 1, 0}}},
        {"saddle",
         {{-h, -h, zs}, {h, -h, zs}, {h, h, zs}, {-h, h, zs}},
         {{h / 2 / ls, -h / 4 / ls, 1 / ls},
          {-h / 2 / ls, -h / 4 / ls, 1 / ls},
          {-h / 2 / ls, h / 4 / ls, 1 / ls},
          {h / 2 / ls, h / 4 / ls, 1 / ls}},
         {0.5f, -0.25f},
         {{1, 0, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        const float point[2] = {0, 0};
        float normal[3], k[2], dirs[6];
        ASSERT_EQ(vis_ShapeCurvaturefv(Quad, 0, 0, &c.corners[0][0], &c.normals[0][0], point, normal, k, dirs), 1);
        EXPECT_NEAR(normal[0], 0, 1e-6) << c.what;
        EXPECT_NEAR(normal[1], 0, 1e-6) << c.what;
        EXPECT_NEAR(normal[2], 1, 1e-6) << c.what;
        EXPECT_NEAR(k[0], c.curvatures[0], 2e-3) << c.what;
        EXPECT_NEAR(k[1], c.curvatures[1], 2e-3) << c.what;
        for (int d = 0; d < 2; ++d) {
            const float* got = dirs + 3 * d;
            EXPECT_NEAR(got[0] * got[0] + got[1] * got[1] + got[2] * got[2], 1, 1e-6) << c.what;
            const float* want = c.axes[d];
            if (want[0] == 0 && want[1] == 0 && want[2] == 0)
                continue;
            EXPECT_NEAR(std::fabs(got[0] * want[0] + got[1] * want[1] + got[2] * want[2]), 1, 1e-5)
                << c.what << " direction " << d;
        }
        // The second direction is the normal crossed with the first.
        EXPECT_NEAR(dirs[3], normal[1] * dirs[2] - normal[2] * dirs[1], 1e-6) << c.what;
    }
    // Unsupported forms write nothing.
    const float x[12] = {}, n[12] = {}, point[2] = {0, 0};
    float normal[3] = {-9, -9, -9}, k[2], dirs[6];
    EXPECT_EQ(vis_ShapeCurvaturefv(Quad, 5, 0, x, n, point, normal, k, dirs), 0);
    EXPECT_EQ(normal[0], -9);
}

} // namespace shape_area_test
