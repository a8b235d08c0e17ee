#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_Extrap.h"
#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace extrap_test {

namespace {

enum { Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7 };

const double kS3 = std::sqrt(3.0);

struct Form
{
    int shape, maxi, maxj, maxk;
    int rule, npoints;
};

std::string Name(const Form& f)
{
    return "(" + std::to_string(f.shape) + ", " + std::to_string(f.maxi) + ", " + std::to_string(f.maxj) + ", " +
           std::to_string(f.maxk) + ") rule " + std::to_string(f.rule) + " points " + std::to_string(f.npoints);
}

int Dims(const Form& f) { return f.shape == Ln ? 1 : f.shape <= Quad ? 2 : 3; }
int Stride(const Form& f) { return Dims(f) == 1 ? 3 : Dims(f) == 2 ? 16 : 64; }

int NumNode(const Form& f)
{
    if (f.shape == Ln)
        return f.maxi == 0 ? 2 : f.maxi;
    int n = 0;
    vis_ShapeNumNode(f.shape, f.maxi, f.maxj, Dims(f) == 3 ? f.maxk : 0, &n);
    return n;
}

std::vector<double> Build(const Form& f, int* flag)
{
    std::vector<double> m(static_cast<std::size_t>(NumNode(f)) * Stride(f), -9);
    *flag = -1;
    switch (Dims(f)) {
    case 1: vis_ExtrapLinedv(f.rule, f.npoints, f.maxi, m.data(), flag); break;
    case 2: vis_Extrap2Ddv(f.rule, f.npoints, f.shape, f.maxi, f.maxj, m.data(), flag); break;
    default: vis_Extrap3Ddv(f.npoints, f.shape, f.maxi, f.maxj, f.maxk, m.data(), flag); break;
    }
    return m;
}

// The element's linear (corner) field at a natural point, from corner values phi.
double Linear(const Form& f, const double* p, const std::vector<double>& phi)
{
    double N[8];
    int n = 0;
    switch (Dims(f)) {
    case 1: n = vis_ShapeFun1Ddv(1, 2, p[0], N, nullptr); break;
    case 2: n = vis_ShapeFun2Ddv(1, f.shape, 2, 0, p, N, nullptr); break;
    default: n = vis_ShapeFun3Ddv(1, f.shape, 2, 0, 0, p, N, nullptr); break;
    }
    double v = 0;
    for (int a = 0; a < n; ++a)
        v += N[a] * phi[a];
    return v;
}

} // namespace

TEST(KitExtrapTest, ClassicalMatrices)
{
    int flag = -1;
    // The 4-node quadrilateral from the 2 x 2 Gauss points (first coordinate fastest): the
    // point nearest a node weighs 1 + sqrt(3)/2, its two neighbours -1/2, the opposite one
    // 1 - sqrt(3)/2.
    const std::vector<double> q4 = Build({Quad, 0, 0, 0, 1, 4}, &flag);
    ASSERT_EQ(flag, 0);
    const int nearest[4] = {0, 1, 3, 2}; // node -> point
    for (int k = 0; k < 4; ++k) {
        const int a = nearest[k];
        for (int j = 0; j < 4; ++j) {
            const double want = j == a ? 1 + kS3 / 2 : j == 3 - a ? 1 - kS3 / 2 : -0.5;
            EXPECT_NEAR(q4[16 * k + j], want, 1e-14) << k << " " << j;
        }
        for (int j = 4; j < 16; ++j)
            EXPECT_EQ(q4[16 * k + j], 0) << k << " " << j;
    }
    // The 8-node quadrilateral: the same corner rows, midside rows the mean of their
    // edge's corner rows.
    const std::vector<double> q8 = Build({Quad, 3, 0, 0, 1, 4}, &flag);
    ASSERT_EQ(flag, 0);
    for (int j = 0; j < 16; ++j) {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q8[16 * k + j], q4[16 * k + j], 1e-14);
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(q8[16 * (4 + e) + j], (q4[16 * e + j] + q4[16 * ((e + 1) % 4) + j]) / 2, 1e-14);
    }
    // The 2-node line from 2 Gauss points.
    const std::vector<double> l2 = Build({Ln, 0, 0, 0, 1, 2}, &flag);
    ASSERT_EQ(flag, 0);
    const std::vector<double> want = {(1 + kS3) / 2, (1 - kS3) / 2, 0, (1 - kS3) / 2, (1 + kS3) / 2, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(l2[i], want[i], 1e-14) << i;
}

TEST(KitExtrapTest, LinearFieldsAreReproduced)
{
    // Point values of the element's linear field come back as its nodal values (corner
    // values at the corners, their linear interpolation elsewhere) whenever the source
    // rule integrates products of the linear functions exactly; so every row sums to 1.
    const Form forms[] = {
        {Ln, 0, 0, 0, 1, 2},    {Ln, 3, 0, 0, 1, 3},    {Ln, 4, 0, 0, 2, 3},    {Ln, 3, 0, 0, 3, 3},
        {Tri, 0, 0, 0, 1, 3},   {Tri, 3, 0, 0, 1, 6},   {Tri, 4, 4, 0, 1, 7},   {Quad, 0, 0, 0, 1, 4},
        {Quad, 3, 0, 0, 1, 9},  {Quad, 3, 3, 0, 1, 16}, {Quad, 3, 1 << 16, 0, 1, 4},
        {Tet, 0, 0, 0, 1, 4},   {Tet, 3, 0, 0, 1, 5},   {Pyr, 0, 0, 0, 1, 8},   {Pyr, 3, 0, 0, 1, 27},
        {Wed, 0, 0, 0, 1, 6},   {Wed, 3, 0, 0, 1, 18},  {Wed, 3, 0, 2, 1, 9},   {Hex, 0, 0, 0, 1, 8},
        {Hex, 3, 0, 0, 1, 27},  {Hex, 3, 3, 3, 1, 64},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-5, 5);
    for (const Form& f : forms) {
        int flag = -1;
        const std::vector<double> m = Build(f, &flag);
        ASSERT_EQ(flag, 0) << Name(f);
        const int n = NumNode(f), stride = Stride(f);
        int ncorn = 2;
        if (f.shape != Ln)
            vis_ShapeNumCorn(f.shape, 0, &ncorn);
        std::vector<double> phi(ncorn);
        for (double& v : phi)
            v = u(rng);
        std::vector<double> values(f.npoints);
        for (int j = 0; j < f.npoints; ++j) {
            double p[3] = {0, 0, 0}, w[3];
            const int ok = Dims(f) == 1 ? vis_Gauss1D(f.rule, j, f.npoints, p, w)
                           : Dims(f) == 2 ? vis_Gauss2D(f.rule, f.shape, j, f.npoints, p, w)
                                          : vis_Gauss3D(f.shape, j, f.npoints, p, w);
            ASSERT_EQ(ok, 1);
            values[j] = Linear(f, p, phi);
        }
        // Expected nodal values: the corners' own, the rest filled linearly.
        std::vector<double> want(n, 0.0);
        int corners[8];
        vis_ShapeCorn(f.shape, f.maxi, f.maxj, f.maxk, corners);
        for (int a = 0; a < ncorn; ++a)
            want[corners[a]] = phi[a];
        vis_ShapeMidsidedv(f.shape, f.maxi, f.maxj, Dims(f) == 3 ? f.maxk : 0, 1, want.data());
        std::vector<double> got(n, -9);
        if (Dims(f) == 1)
            vis_ExtrapApplyLinedv(f.npoints, n, 1, m.data(), values.data(), got.data());
        else if (Dims(f) == 2)
            vis_ExtrapApply2Ddv(f.npoints, n, 1, m.data(), values.data(), got.data());
        else
            vis_ExtrapApply3Ddv(f.npoints, n, 1, m.data(), values.data(), got.data());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(got[k], want[k], 1e-11) << Name(f) << " node " << k;
            double sum = 0;
            for (int j = 0; j < stride; ++j)
                sum += m[static_cast<std::size_t>(k) * stride + j];
            EXPECT_NEAR(sum, 1, 1e-12) << Name(f) << " row " << k;
        }
    }
}

TEST(KitExtrapTest, FailuresSetTheFlag)
{
    const Form failing[] = {
        {Ln, 0, 0, 0, 1, 4},     // more source points than the stride
        {Quad, 0, 0, 0, 1, 17},  // more than 16
        {Hex, 4, 4, 4, 1, 125},  // more than 64
        {Quad, 0, 0, 0, 2, 4},   // the nodal rule has no fitting rule of order 3
        {Tri, 0, 0, 0, 1, 5},    // no 5-point triangle rule
        {Quad, 5, 5, 0, 1, 4},   // no shape functions for the form
        {Tri, 3, 2, 0, 1, 3},    // a base edge and an apex
        {Pyr, 0, 0, 0, 1, 6},    // no 6-point pyramid rule
        {Ln, 1, 0, 0, 1, 2},     // a one-node line
    };
    for (const Form& f : failing) {
        int flag = -1;
        const std::vector<double> m = Build(f, &flag);
        EXPECT_EQ(flag, 1) << Name(f);
        if (f.npoints > Stride(f))
            for (double v : m)
                ASSERT_EQ(v, -9) << Name(f);
    }
    // A surface shape given to the solid builder, and a solid to the surface one.
    std::vector<double> m(64 * 8, -9);
    int flag = -1;
    vis_Extrap3Ddv(4, Quad, 0, 0, 0, m.data(), &flag);
    EXPECT_EQ(flag, 1);
    vis_Extrap2Ddv(1, 4, Hex, 0, 0, m.data(), &flag);
    EXPECT_EQ(flag, 1);
}

TEST(KitExtrapTest, Application)
{
    // A 3-node line, 2 points, 2 components.
    const double E[9] = {1, 2, -7, 3, 4, -7, 5, 6, -7};
    const double V[4] = {10, 100, 20, 200};
    for (int p : {2, -2}) {
        double R[6] = {};
        vis_ExtrapApplyLinedv(p, 3, 2, E, V, R);
        EXPECT_EQ(std::vector<double>(R, R + 6), (std::vector<double>{50, 500, 110, 1100, 170, 1700})) << p;
    }
    double R[6] = {-1, -1, -1, -1, -1, -1};
    vis_ExtrapApplyLinedv(0, 3, 2, E, V, R);
    EXPECT_EQ(std::vector<double>(R, R + 6), std::vector<double>(6, 0.0));
    for (double& r : R)
        r = -1;
    vis_ExtrapApplyLinedv(2, 0, 2, E, V, R);
    vis_ExtrapApplyLinedv(2, 3, 0, E, V, R);
    vis_ExtrapApplyLinedv(4, 3, 2, E, V, R); // more points than a row holds
    EXPECT_EQ(std::vector<double>(R, R + 6), std::vector<double>(6, -1.0));

    // Longer sums (unrolled by four) equal the plain sum in point order, bit for bit.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int p : {7, 16, 63, 64}) {
        const int n = 5, c = 3, stride = p <= 16 ? 16 : 64;
        std::vector<double> e(n * stride), v(p * c), got(n * c);
        for (double& x : e)
            x = u(rng);
        for (double& x : v)
            x = u(rng);
        if (stride == 16)
            vis_ExtrapApply2Ddv(p, n, c, e.data(), v.data(), got.data());
        else
            vis_ExtrapApply3Ddv(p, n, c, e.data(), v.data(), got.data());
        for (int k = 0; k < n; ++k)
            for (int m = 0; m < c; ++m) {
                double sum = 0;
                for (int j = 0; j < p; ++j)
                    sum += e[k * stride + j] * v[j * c + m];
                EXPECT_EQ(got[k * c + m], sum) << p;
            }
    }
}

} // namespace extrap_test
