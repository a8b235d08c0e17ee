#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/maths/vsy_Tensor.h"
#include "kit/tests/KitTestSupport.h"

namespace tensor_test {

namespace {

double Det3(const double* m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// T as a full symmetric matrix by rows.
void Full(const double* t, double* m)
{
    const double r[9] = {t[0], t[3], t[5], t[3], t[1], t[4], t[5], t[4], t[2]};
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

// Builds Q diag(l) Q^T for a random rotation Q.
void TensorFromEigen(std::mt19937& rng, const double* l, double* t, double* q)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Random orthonormal rows by Gram-Schmidt.
    double a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
    auto norm = [](double* v) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
    };
    norm(a);
    const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    for (int i = 0; i < 3; ++i)
        b[i] -= ab * a[i];
    norm(b);
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (int i = 0; i < 3; ++i) {
        q[i] = a[i];
        q[3 + i] = b[i];
        q[6 + i] = c[i];
    }
    double m[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[3 * i + j] = l[0] * q[i] * q[j] + l[1] * q[3 + i] * q[3 + j] + l[2] * q[6 + i] * q[6 + j];
    t[0] = m[0];
    t[1] = m[4];
    t[2] = m[8];
    t[3] = m[1];
    t[4] = m[5];
    t[5] = m[2];
}

TEST(KitTensor, PrincipalValuesOfSpecialTensors)
{
    struct Case
    {
        double t[6];
        int bymag;
        double values[3];
    };
    const Case cases[] = {
        {{5, 1, 3, 0, 0, 0}, 0, {1, 3, 5}},
        {{-5, 1, 3, 0, 0, 0}, 1, {1, 3, -5}},
        {{-5, 1, 3, 0, 0, 0}, 0, {-5, 1, 3}},
        {{1, 1, 1, 0, 0, 0}, 0, {1, 1, 1}},
        {{0, 0, 2, 0, 0, 0}, 0, {0, 0, 2}},
        // A plane tensor: the two values of (xx, yy, xy) and 0.
        {{3, 1, 0, 1, 0, 0}, 0, {0, 2 - std::sqrt(2.0), 2 + std::sqrt(2.0)}},
        {{-3, -1, 0, 1, 0, 0}, 0, {-2 - std::sqrt(2.0), -2 + std::sqrt(2.0), 0}},
        // Pure shear in the y-z plane.
        {{0, 0, 0, 0, 4, 0}, 0, {-4, 0, 4}},
        {{0, 0, 0, 0, 4, 0}, 1, {0, -4, 4}},
    };
    for (const Case& c : cases) {
        double v[3], d[9];
        vsy_Principal3D(c.t, c.bymag, v, 1, d);
        for (int i = 0; i < 3; ++i) {
            if (c.bymag && std::fabs(c.values[i]) == 4) // equal magnitudes: no order between them
                EXPECT_NEAR(std::fabs(v[i]), 4.0, 1e-12);
            else
                EXPECT_NEAR(v[i], c.values[i], 1e-12) << c.t[0] << " " << c.t[3] << " value " << i;
        }
        ExpectRightHandedFrame(d, 1e-12, "special tensor");
    }

    // (1, 1, 1): the identity; uniaxial along z: row 2 is the z axis.
    double v[3], d[9];
    const double iso[6] = {1, 1, 1, 0, 0, 0};
    vsy_Principal3D(iso, 0, v, 1, d);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d[i], i % 4 == 0 ? 1.0 : 0.0);
    const double uni[6] = {0, 0, 2, 0, 0, 0};
    vsy_Principal3D(uni, 0, v, 1, d);
    EXPECT_EQ(d[6], 0.0);
    EXPECT_EQ(d[7], 0.0);
    EXPECT_EQ(d[8], 1.0);
    ExpectRightHandedFrame(d, 0.0, "uniaxial");
    // The diagonal (5, 1, 3) takes its directions from the axes.
    const double diag[6] = {5, 1, 3, 0, 0, 0};
    vsy_Principal3D(diag, 0, v, 1, d);
    const double expected[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d[i], expected[i]);
    // The zero tensor still gives a frame.
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    vsy_Principal3D(zero, 0, v, 1, d);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[2], 0.0);
    ExpectRightHandedFrame(d, 0.0, "zero tensor");
}

TEST(KitTensor, PrincipalValuesAndDirectionsOfRandomTensors)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    for (int trial = 0; trial < 2000; ++trial) {
        // Distinct values, two equal values, three equal values or two that are nearly
        // equal, in random frames.
        double l[3] = {u(rng), u(rng), u(rng)};
        const int kind = trial % 6;
        if (kind == 1)
            l[1] = l[0];
        if (kind == 2)
            l[2] = l[1];
        if (kind == 3)
            l[1] = l[2] = l[0];
        if (kind == 4)
            l[1] = l[0] * (1 + 1e-7);
        if (kind == 5)
            l[2] = l[1] * (1 + 1e-10);
        double t[6], q[9];
        TensorFromEigen(rng, l, t, q);
        const int bymag = (trial / 6) % 2;
        double v[3], d[9];
        vsy_Principal3D(t, bymag, v, 1, d);
        const double scale = std::fmax(std::fabs(l[0]), std::fmax(std::fabs(l[1]), std::fabs(l[2])));
        // Ascending by the mode's key.
        for (int i = 0; i < 2; ++i) {
            if (bymag)
                EXPECT_LE(std::fabs(v[i]), std::fabs(v[i + 1]) + 1e-9 * scale);
            else
                EXPECT_LE(v[i], v[i + 1] + 1e-9 * scale);
        }
        // The values are the eigenvalues: the invariants agree.
        double m[9];
        Full(t, m);
        EXPECT_NEAR(v[0] + v[1] + v[2], t[0] + t[1] + t[2], 1e-9 * scale);
        EXPECT_NEAR(v[0] * v[1] * v[2], Det3(m), 1e-8 * scale * scale * scale);
        const double i2 = t[0] * t[1] + t[1] * t[2] + t[2] * t[0] - t[3] * t[3] - t[4] * t[4] - t[5] * t[5];
        EXPECT_NEAR(v[0] * v[1] + v[1] * v[2] + v[2] * v[0], i2, 1e-8 * scale * scale);
        // Each row is the direction of its value: T d = lambda d; and the rows form a frame.
        ExpectRightHandedFrame(d, 1e-12, "random tensor, kind " + std::to_string(kind));
        for (int i = 0; i < 3; ++i) {
            for (int r = 0; r < 3; ++r) {
                const double td = m[3 * r] * d[3 * i] + m[3 * r + 1] * d[3 * i + 1] + m[3 * r + 2] * d[3 * i + 2];
                EXPECT_NEAR(td, v[i] * d[3 * i + r], 1e-6 * scale) << "trial " << trial << " value " << i;
            }
        }
        // Without directions the values are the same and dirs is not touched.
        double v2[3], untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        vsy_Principal3D(t, bymag, v2, 0, untouched);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v2[i], v[i]);
        EXPECT_EQ(untouched[0], 7.0);
    }
}

TEST(KitTensor, PlanePrincipalValues)
{
    double v[2], d[4];
    const double t[3] = {3, 1, 0};
    vsy_Principal2D(t, 0, v, 1, d);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 3.0);
    const double expected[4] = {0, 1, -1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[i], expected[i]);

    // By magnitude the two swap when the smaller value has the larger magnitude.
    const double neg[3] = {-5, 1, 0};
    vsy_Principal2D(neg, 1, v, 1, d);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], -5.0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 1.0);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int trial = 0; trial < 500; ++trial) {
        const double p[3] = {u(rng), u(rng), trial % 5 == 0 ? 0.0 : u(rng)};
        vsy_Principal2D(p, trial % 2, v, 1, d);
        // (c, s) is the direction of value 0; row 1 is perpendicular.
        EXPECT_NEAR(p[0] * d[0] + p[2] * d[1], v[0] * d[0], 1e-9);
        EXPECT_NEAR(p[2] * d[0] + p[1] * d[1], v[0] * d[1], 1e-9);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1], 1.0, 1e-12);
        EXPECT_EQ(d[2], -d[1]);
        EXPECT_EQ(d[3], d[0]);
        EXPECT_NEAR(v[0] + v[1], p[0] + p[1], 1e-9);
        EXPECT_NEAR(v[0] * v[1], p[0] * p[1] - p[2] * p[2], 1e-8);
    }
}

TEST(KitTensor, SinglePrecisionFormsRoundTinyResultsToZero)
{
    float v[3], d[9];
    const float tiny[6] = {1e-38f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
    vsy_Principal3Df(tiny, 0, v, 1, d);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    const float shear[6] = {1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 0.125f};
    vsy_Principal3Df(shear, 0, v, 1, d);
    double dv[3], dd[9];
    const double shearD[6] = {1.0, 2.0, 3.0, 0.5, 0.25, 0.125};
    vsy_Principal3D(shearD, 0, dv, 1, dd);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i], static_cast<float>(dv[i]));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d[i], static_cast<float>(dd[i]));

    float v2[2], d2[4];
    const float plane[3] = {1e-38f, 4.0f, 0.0f};
    vsy_Principal2Df(plane, 0, v2, 1, d2);
    EXPECT_EQ(v2[0], 0.0f);
    EXPECT_EQ(v2[1], 4.0f);
    EXPECT_EQ(d2[0], 1.0f);
    EXPECT_EQ(d2[1], 0.0f);
}

TEST(KitTensor, PolarDecomposition)
{
    // A pure rotation: R is the rotation, U the identity.
    const double c = std::cos(0.3), s = std::sin(0.3);
    const double rot[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    double r[9], u[6];
    int flag = -1;
    vsy_PolarDecomp(rot, r, u, &flag);
    EXPECT_EQ(flag, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r[i], rot[i], 1e-14);
    const double id[6] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(u[i], id[i], 1e-14);

    // Random deformation gradients: R orthonormal, U symmetric positive, R U = F.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> g(-0.5, 0.5);
    for (int trial = 0; trial < 200; ++trial) {
        double f[9];
        for (int i = 0; i < 9; ++i)
            f[i] = (i % 4 == 0 ? 1.0 : 0.0) + g(rng);
        if (Det3(f) <= 0.1)
            continue;
        vsy_PolarDecomp(f, r, u, &flag);
        ASSERT_EQ(flag, 0);
        ExpectRightHandedFrame(r, 1e-10, "rotation");
        double uv[3];
        vsy_Principal3D(u, 0, uv, 0, nullptr);
        EXPECT_GT(uv[0], 0.0);
        double um[9];
        Full(u, um);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(r[3 * i] * um[j] + r[3 * i + 1] * um[3 + j] + r[3 * i + 2] * um[6 + j], f[3 * i + j], 1e-10);
    }

    // A singular matrix: flag 1 and nothing written.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const double zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const double* f : {singular, zero}) {
        double rr[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9}, uu[6] = {9, 9, 9, 9, 9, 9};
        vsy_PolarDecomp(f, rr, uu, &flag);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(rr[0], 9.0);
        EXPECT_EQ(uu[0], 9.0);
    }
}

// Packed position of (i, j), 1-based, i <= j.
int Packed(int i, int j)
{
    return j * (j - 1) / 2 + i - 1;
}

TEST(KitTensor, PackedSymmetricFactorAndSolve)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 1; n <= 8; ++n) {
        for (int trial = 0; trial < 20; ++trial) {
            // Symmetric, indefinite in general but well conditioned: a random matrix plus a
            // diagonal of either sign.
            std::vector<double> full(n * n);
            for (int i = 0; i < n; ++i) {
                for (int j = i; j < n; ++j) {
                    const double x = u(rng) + (i == j ? (trial % 2 ? -4.0 : 4.0) * (1 + i % 2) : 0.0);
                    full[i * n + j] = full[j * n + i] = x;
                }
            }
            std::vector<double> a(n * (n + 1) / 2);
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= j; ++i)
                    a[Packed(i, j)] = full[(i - 1) * n + j - 1];
            std::vector<double> x(n), b(n);
            for (int i = 0; i < n; ++i)
                x[i] = u(rng);
            for (int i = 0; i < n; ++i) {
                b[i] = 0;
                for (int j = 0; j < n; ++j)
                    b[i] += full[i * n + j] * x[j];
            }
            int flag = -1;
            vsy_SymFactor(a.data(), n, &flag);
            ASSERT_EQ(flag, 0);
            vsy_SymSolve(a.data(), b.data(), n);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(b[i], x[i], 1e-10) << "n " << n;
        }
    }

    double one[1] = {4.0}, b1[1] = {2.0};
    int flag = -1;
    vsy_SymFactor(one, 1, &flag);
    EXPECT_EQ(flag, 0);
    vsy_SymSolve(one, b1, 1);
    EXPECT_EQ(b1[0], 0.5);

    // Singular matrices: a second pivot that becomes 0, a zero matrix of order 1 and a
    // last diagonal that is 0 from the start.
    double second[3] = {1.0, 1.0, 1.0}; // [[1, 1], [1, 1]]
    vsy_SymFactor(second, 2, &flag);
    EXPECT_EQ(flag, 1);
    double zero1[1] = {0.0};
    vsy_SymFactor(zero1, 1, &flag);
    EXPECT_EQ(flag, 1);
    double lastZero[3] = {1.0, 0.0, 0.0}; // [[1, 0], [0, 0]]
    vsy_SymFactor(lastZero, 2, &flag);
    EXPECT_EQ(flag, 1);
    double firstZero[3] = {0.0, 1.0, 1.0}; // [[0, 1], [1, 1]]: a zero pivot divided by
    vsy_SymFactor(firstZero, 2, &flag);
    EXPECT_EQ(flag, 1);

    const double p[4] = {1, 2, 3, 4}, q[4] = {5, 6, 7, 8};
    EXPECT_EQ(vsy_Dot(p, q, 4), 70.0);
    EXPECT_EQ(vsy_Dot(p, q, 0), 0.0);
}

} // namespace

} // namespace tensor_test
