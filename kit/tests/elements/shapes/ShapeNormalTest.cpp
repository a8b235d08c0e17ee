#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/tests/elements/ElementTestNodes.h"

namespace shape_normal_test {

namespace {

enum { Ln = 1, Tri = 2, Quad = 3, Pgon = 8 };

std::vector<double> V3(const double* v) { return {v[0], v[1], v[2]}; }

// A patch of the cylinder of radius 2 about the x axis.
std::vector<double> OnCylinder(const double* n)
{
    const double a = n[1] * 0.3;
    return {n[0], 2 * std::sin(a), 2 * std::cos(a)};
}

} // namespace

TEST(KitShapeNormalTest, NormalAtANaturalPoint)
{
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    for (const double* p : {(const double[]){0, 0}, (const double[]){1, 1}, (const double[]){-1, 0.3}}) {
        double n[3] = {-9, -9, -9};
        EXPECT_EQ(vis_ShapeNormaldv(Quad, 0, 0, square.data(), p, n), 1);
        EXPECT_EQ(V3(n), (std::vector<double>{0, 0, 1}));
    }
    std::vector<double> nodes(12, -9);
    EXPECT_EQ(vis_ShapeNodeNormalsdv(Quad, 2, 0, square.data(), nodes.data()), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(V3(&nodes[3 * i]), (std::vector<double>{0, 0, 1})) << i;

    // Corner 2 on corner 1: the tangents at (1, 1) are parallel, so the normal there is the
    // one just inside, at (0.999, 0.999).
    const std::vector<double> folded = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0.5};
    double corner[3], inside[3];
    const double at[2] = {1, 1}, in[2] = {0.999, 0.999};
    EXPECT_EQ(vis_ShapeNormaldv(Quad, 0, 0, folded.data(), at, corner), 1);
    EXPECT_EQ(vis_ShapeNormaldv(Quad, 0, 0, folded.data(), in, inside), 1);
    EXPECT_EQ(V3(corner), V3(inside));
    EXPECT_NEAR(corner[0] * corner[0] + corner[1] * corner[1] + corner[2] * corner[2], 1, 1e-15);

    // Components not above 1e-12 are written as 0.
    const double centre[2] = {0.25, 0.25};
    double n[3];
    const std::vector<double> tilted = {0, 0, 0, 1, 0, 1e-13, 0, 1, 0};
    vis_ShapeNormaldv(Tri, 0, 0, tilted.data(), centre, n);
    EXPECT_EQ(V3(n), (std::vector<double>{0, 0, 1}));
    const std::vector<double> steeper = {0, 0, 0, 1, 0, 1e-11, 0, 1, 0};
    vis_ShapeNormaldv(Tri, 0, 0, steeper.data(), centre, n);
    EXPECT_NEAR(n[0], -1e-11, 1e-24);

    // A polygon (a pentagon, counter-clockwise) at a point of its third side.
    std::vector<double> pentagon;
    for (int k = 0; k <= 5; ++k)
        pentagon.insert(pentagon.end(), {std::cos(k % 5 * 1.2566370614359172), std::sin(k % 5 * 1.2566370614359172), 3});
    const double side[2] = {0.5, 20.3};
    EXPECT_EQ(vis_ShapeNormaldv(Pgon, 6, 0, pentagon.data(), side, n), 1);
    EXPECT_EQ(V3(n), (std::vector<double>{0, 0, 1}));
    const double noSide[2] = {0.5, 50.3};
    EXPECT_EQ(vis_ShapeNormaldv(Pgon, 6, 0, pentagon.data(), noSide, n), 0);

    // Forms without shape functions are not written.
    n[0] = -9;
    EXPECT_EQ(vis_ShapeNormaldv(Tri, 3, 2, square.data(), centre, n), 0);
    EXPECT_EQ(vis_ShapeNormaldv(Ln, 0, 0, square.data(), centre, n), 0);
    EXPECT_EQ(n[0], -9);
}

TEST(KitShapeNormalTest, NodeNormalsOfCurvedFacesAndTwins)
{
    // On a cylinder about x every node normal of the quadratic faces is nearly radial (the
    // patch's interpolation is not the cylinder itself), and exactly so on the patch's
    // middle line s = 0.
    struct Form
    {
        int shape, maxi, maxj;
    };
    for (const Form& f : {Form{Quad, 3, 0}, Form{Quad, 3, 3}, Form{Quad, 4, 0}, Form{Tri, 3, 0}, Form{Tri, 3, 3}}) {
        const std::vector<double> x = MappedNodes(f.shape, f.maxi, f.maxj, 0, OnCylinder);
        const int n = static_cast<int>(x.size() / 3);
        std::vector<double> normals(3 * n, -9);
        ASSERT_EQ(vis_ShapeNodeNormalsdv(f.shape, f.maxi, f.maxj, x.data(), normals.data()), 1);
        std::vector<float> xf(x.begin(), x.end()), nf(3 * n, -9);
        ASSERT_EQ(vis_ShapeNodeNormalsfv(f.shape, f.maxi, f.maxj, xf.data(), nf.data()), 1);
        for (int i = 0; i < n; ++i) {
            const double* p = &x[3 * i];
            const double* v = &normals[3 * i];
            const double len = std::hypot(p[1], p[2]);
            const double cosine = (v[1] * p[1] + v[2] * p[2]) / len;
            EXPECT_NEAR(cosine, 1, 1e-3) << f.shape << " " << f.maxi << " node " << i;
            if (f.shape == Quad && p[1] == 0) {
                EXPECT_EQ(v[1], 0) << i;
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(nf[3 * i + c], v[c], 1e-6) << i;
        }
    }
    // Edge 1 (r = 1) of the 8-node face without its midside node: a straight edge across
    // the cylinder, along which the face is flat, so its corners' normals are vertical.
    const std::vector<double> masked = MappedNodes(Quad, 3, 1 << 17, 0, OnCylinder);
    std::vector<double> mn(21, -9);
    ASSERT_EQ(vis_ShapeNodeNormalsdv(Quad, 3, 1 << 17, masked.data(), mn.data()), 1);
    EXPECT_EQ(V3(&mn[3]), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(V3(&mn[6]), (std::vector<double>{0, 0, 1}));
    EXPECT_NEAR(mn[1], -std::sin(0.3), 1e-2);

    // Grid normals of a 5 x 5 grid in both precisions.
    std::vector<double> x;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k)
            x.insert(x.end(), {static_cast<double>(k), 0.0, static_cast<double>(r)});
    std::vector<double> nd(75);
    std::vector<float> xf(x.begin(), x.end()), nf(75);
    vis_ShapeGridNormalsdv(Quad, 5, 5, x.data(), nd.data());
    vis_ShapeGridNormalsfv(Quad, 5, 5, xf.data(), nf.data());
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(V3(&nd[3 * i]), (std::vector<double>{0, -1, 0})) << i;
        EXPECT_EQ(nf[3 * i + 1], -1.0f) << i;
    }
    float pf[3];
    const float a[3] = {0, 0, 3}, b[3] = {0, 0, 0};
    vis_PerpVecfv(a, b, pf);
    EXPECT_EQ(std::vector<float>(pf, pf + 3), (std::vector<float>{0, -1, 0}));
    const float pt[2] = {0.2f, -0.4f};
    float n1[3];
    double n2[3];
    const double pd[2] = {0.2, -0.4};
    const std::vector<double> cyl = MappedNodes(Quad, 3, 0, 0, OnCylinder);
    const std::vector<float> cylf(cyl.begin(), cyl.end());
    ASSERT_EQ(vis_ShapeNormalfv(Quad, 3, 0, cylf.data(), pt, n1), 1);
    ASSERT_EQ(vis_ShapeNormaldv(Quad, 3, 0, cyl.data(), pd, n2), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(n1[c], n2[c], 1e-6);
}

TEST(KitShapeNormalTest, LineTangents)
{
    // A 3-node line on the parabola y = r^2 (nodes: ends, then the middle one).
    const double parabola[9] = {-1, 1, 0, 0, 0, 0, 1, 1, 0};
    double t[3];
    EXPECT_EQ(vis_ShapeTangentdv(3, parabola, 0.5, t), 3);
    EXPECT_NEAR(t[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(t[1], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(t[2], 0);
    const double line[6] = {1, 1, 1, 1, 1, 4};
    EXPECT_EQ(vis_ShapeTangentdv(0, line, 0.3, t), 2);
    EXPECT_EQ(V3(t), (std::vector<double>{0, 0, 1}));
    const double point[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(vis_ShapeTangentdv(2, point, 0.3, t), 2);
    EXPECT_EQ(V3(t), (std::vector<double>{0, 0, 0}));
    t[0] = -9;
    EXPECT_EQ(vis_ShapeTangentdv(5, parabola, 0, t), 0);
    EXPECT_EQ(t[0], -9);
}

} // namespace shape_normal_test
