/*
 * Checks the element shape Jacobian routines by building each element's nodes from a fixed affine
 * map X = A u + b and requiring the interpolated point, the Jacobian rows, the determinant and the
 * inverse to match that map. Reference turns natural coordinates into reference positions, Map
 * applies the affine map to them, and Det3 gives the expected solid determinant. The Examples test
 * uses hand-checkable lines, squares, cubes and degenerate rows. Further tests cover the
 * determinant-only flag, polygons whose point must equal their function-weighted nodes, and forms
 * the routines reject, which must return 0 and leave their output untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeJac.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace shape_jac_test {

namespace {

// Local codes for the shape argument of the vis_Shape routines; the tests rely on Tri and Quad
// lying below the solids, so that shape <= Quad selects the surface routines.
enum { Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8 };

// Compares want.size() leading entries of got, so got must hold at least that many values; each
// failure names the quantity and its index.
void ExpectNear(const double* got, std::vector<double> want, double tol, const std::string& what)
{
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// A fixed, well-conditioned map: X = A u + b.
const double kA[3][3] = {{2.0, 0.3, -0.4}, {0.1, 1.5, 0.2}, {-0.3, 0.25, 0.8}};
// Offset of the map; it makes node positions nonzero, so a Jacobian that wrongly used positions
// rather than differences would show up.
const double kB[3] = {5, -2, 1};

// The reference point of a natural point: pyramids fill their collapsed cube, so the point
// (r, s, t) lies at (r (1 - t)/2, s (1 - t)/2, t) of the real pyramid; other shapes are
// their natural coordinates.
void Reference(int shape, const double* nat, double* u, double du[3][3])
{
    // Only pyramids are rescaled: w = (1 - t)/2 shrinks the square cross-section toward the apex,
    // e.g. natural (0.5, 0.5, 0) gives u = (0.25, 0.25, 0) and at t = 1 every r, s collapses to
    // (0, 0, 1).
    const bool pyr = shape == Pyr;
    const double w = pyr ? (1 - nat[2]) / 2 : 1;
    u[0] = nat[0] * w;
    u[1] = nat[1] * w;
    u[2] = nat[2];
    // du[a] = d u / d(natural a)
    const double d[3][3] = {{w, 0, 0}, {0, w, 0}, {pyr ? -nat[0] / 2 : 0, pyr ? -nat[1] / 2 : 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c)
            du[a][c] = d[a][c];
}

// Uses only the first dims columns of kA, so a line (dims 1) varies along column 0 and a surface
// along columns 0 and 1, yet every output is a full 3D point starting from kB.
void Map(const double* u, int dims, double* x)
{
    for (int c = 0; c < 3; ++c) {
        x[c] = kB[c];
        for (int a = 0; a < dims; ++a)
            x[c] += kA[c][a] * u[a];
    }
}

double Det3(const double* m)
{
    // Cofactor expansion along the first row of a row-major 3 x 3 matrix.
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

} // namespace

TEST(KitShapeJacTest, Examples)
{
    // A 2-node line from (0,0,0) to (2,0,0).
    {
        // Linear line derivatives are -0.5 and 0.5 at every r, so the tangent is 0.5 (2 - 0) = 1
        // along x.
        const double d[2] = {-0.5, 0.5}, x[6] = {0, 0, 0, 2, 0, 0};
        double t[3], inv[3], det = 0;
        vis_ShapeJacLinedv(2, d, x, t);
        ExpectNear(t, {1, 0, 0}, 0, "tangent");
        // A return of 1 means the inverse was written; det is the tangent's length, here 1, and
        // the inverse is the tangent over its squared length.
        EXPECT_EQ(vis_JacInvLinedv(0, t, inv, &det), 1);
        EXPECT_EQ(det, 1);
        ExpectNear(inv, {1, 0, 0}, 0, "inverse");
    }
    // The 4-node square of side 2 at its centre, and a 4 x 2 rectangle.
    const double centre[2] = {0, 0};
    double dq[8];
    // Flag 2 with a null function array asks for derivatives only; the return is the node count, 4
    // here.
    ASSERT_EQ(vis_ShapeFun2Ddv(2, Quad, 0, 0, centre, nullptr, dq), 4);
    struct Surface
    {
        double x[12];
        std::vector<double> rows;
        double det;
        std::vector<double> inv;
    };
    // The 4 x 2 rectangle doubles the r row, giving det 2; the inverse is laid out three rows by
    // two columns (entry c, a at 2c + a), so its first entry is 1/2 and its fourth is 1.
    const Surface surfaces[] = {{{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {1, 0, 0, 0, 1, 0}, 1, {1, 0, 0, 1, 0, 0}},
                                {{0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0}, {2, 0, 0, 0, 1, 0}, 2, {0.5, 0, 0, 1, 0, 0}}};
    for (const Surface& s : surfaces) {
        double rows[6], inv[6], det = 0;
        float rowsf[6], invf[6], detf = 0;
        vis_ShapeJacSurfdv(4, dq, s.x, rows);
        ExpectNear(rows, s.rows, 0, "rows");
        EXPECT_EQ(vis_JacInvSurfdv(0, rows, inv, &det), 1);
        EXPECT_EQ(det, s.det);
        ExpectNear(inv, s.inv, 0, "inverse");
        // Every value here is exact in float (0.5, 1, 2), so the single-precision path is checked
        // for exact equality.
        for (int k = 0; k < 6; ++k)
            rowsf[k] = static_cast<float>(rows[k]);
        EXPECT_EQ(vis_JacInvSurffv(0, rowsf, invf, &detf), 1);
        EXPECT_EQ(detf, static_cast<float>(s.det));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(invf[k], static_cast<float>(s.inv[k]));
    }
    // The cube of side 2 centred at the origin; a flat one has determinant 0 and leaves the
    // inverse alone.
    {
        const double c[3] = {0.1, -0.3, 0.2};
        double dh[24], x[24];
        // Natural hex coordinates used as the node positions make the Jacobian the identity at any
        // point, so an off-centre point is used.
        ASSERT_EQ(vis_ShapeFun3Ddv(2, Hex, 0, 0, 0, c, nullptr, dh), 8);
        vis_ShapeNatCoordsdv(Hex, 0, 0, 0, x);
        double rows[9], inv[9], det = 0;
        vis_ShapeJacSoliddv(8, dh, x, rows);
        ExpectNear(rows, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-15, "rows");
        EXPECT_EQ(vis_JacInvSoliddv(0, rows, inv, &det), 1);
        EXPECT_NEAR(det, 1, 1e-15);
        ExpectNear(inv, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-15, "inverse");
        // Setting all z to 0 flattens the cube, leaving a zero t row and a zero determinant.
        for (int i = 0; i < 8; ++i)
            x[3 * i + 2] = 0;
        vis_ShapeJacSoliddv(8, dh, x, rows);
        std::vector<double> untouched(9, 7.0);
        // A zero determinant returns 0 and must leave every inverse entry at its fill value.
        EXPECT_EQ(vis_JacInvSoliddv(0, rows, untouched.data(), &det), 0);
        EXPECT_EQ(det, 0);
        EXPECT_EQ(untouched, std::vector<double>(9, 7.0));
        float rf[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0}, invf[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, detf = 1;
        EXPECT_EQ(vis_JacInvSolidfv(0, rf, invf, &detf), 0);
        EXPECT_EQ(detf, 0.0f);
        EXPECT_EQ(invf[0], 7.0f);
    }
    // Zero tangents and normals, the determinant-only flag, no nodes.
    {
        // With flag 1 only the determinant is formed, so the inverse may be null and the return is
        // 0: the tangent length of (0,0,3) is 3, the cross product of (0,0,3) and (4,0,0) is
        // (0,12,0) of length 12, and the 3 x 3 determinant is 3 (4*2 - 0) = 24.
        const double zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, rows[9] = {0, 0, 3, 4, 0, 0, 0, 2, 0};
        double inv[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, det = 1;
        EXPECT_EQ(vis_JacInvLinedv(0, zero, inv, &det), 0);
        EXPECT_EQ(det, 0);
        EXPECT_EQ(vis_JacInvSurfdv(0, zero, inv, &det), 0);
        EXPECT_EQ(det, 0);
        EXPECT_EQ(inv[0], 7);
        EXPECT_EQ(vis_JacInvLinedv(1, rows, nullptr, &det), 0);
        EXPECT_EQ(det, 3);
        EXPECT_EQ(vis_JacInvSurfdv(1, rows, nullptr, &det), 0);
        EXPECT_EQ(det, 12);
        EXPECT_EQ(vis_JacInvSoliddv(1, rows, nullptr, &det), 0);
        EXPECT_EQ(det, 24);
        double t[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        // With no nodes the rows are still overwritten, with zeros.
        vis_ShapeJacSoliddv(0, zero, zero, t);
        EXPECT_EQ(std::vector<double>(t, t + 9), std::vector<double>(9, 0.0));
    }
    // A line of maxi 0 at r = 0 is the midpoint of its nodes.
    {
        const double x[6] = {1, 2, 3, 3, 6, -1};
        double p[3];
        // The return is the node count; the point is ((1+3)/2, (2+6)/2, (3-1)/2) = (2, 4, 1).
        EXPECT_EQ(vis_ShapePointLinedv(0, x, 0, p), 2);
        ExpectNear(p, {2, 4, 1}, 0, "midpoint");
    }
}

TEST(KitShapeJacTest, LinesReproduceAffineMaps)
{
    for (int maxi = 0; maxi <= 4; ++maxi) {
        if (maxi == 1)
            continue;
        // Order 0 has two nodes and orders 2 to 4 have maxi nodes; order 1 is skipped.
        const int n = maxi == 0 ? 2 : maxi;
        std::vector<double> nat(3 * n), x(3 * n);
        vis_ShapeNatCoordsdv(Ln, maxi, 0, 0, nat.data());
        for (int i = 0; i < n; ++i)
            Map(&nat[3 * i], 1, &x[3 * i]);
        for (double r : {-0.8, 0.0, 0.45}) {
            double D[4], t[3], inv[3], det = 0, p[3], expect[3];
            ASSERT_EQ(vis_ShapeFun1Ddv(2, maxi, r, nullptr, D), n);
            vis_ShapeJacLinedv(n, D, x.data(), t);
            ExpectNear(t, {kA[0][0], kA[1][0], kA[2][0]}, 1e-14, "tangent");
            EXPECT_EQ(vis_JacInvLinedv(0, t, inv, &det), 1);
            // The tangent is column 0 of kA, (2, 0.1, -0.3), whose length is sqrt(4 + 0.01 +
            // 0.09).
            EXPECT_NEAR(det, std::sqrt(4 + 0.01 + 0.09), 1e-14);
            // The line inverse dotted with its tangent must give 1.
            EXPECT_NEAR(inv[0] * t[0] + inv[1] * t[1] + inv[2] * t[2], 1, 1e-14);
            const double u[1] = {r};
            Map(u, 1, expect);
            EXPECT_EQ(vis_ShapePointLinedv(maxi, x.data(), r, p), n);
            ExpectNear(p, {expect[0], expect[1], expect[2]}, 1e-14, "point");
        }
    }
    double p[3] = {7, 7, 7};
    const double x[15] = {};
    // Order 5 is rejected: the return is 0 and p keeps its fill value.
    EXPECT_EQ(vis_ShapePointLinedv(5, x, 0, p), 0);
    EXPECT_EQ(p[0], 7);
}

TEST(KitShapeJacTest, ElementsReproduceAffineMaps)
{
    // Isoparametric elements reproduce a linear map exactly: the position, the Jacobian (the
    // map's matrix), its determinant and an inverse that undoes it, in both precisions.
    struct Form
    {
        int shape, maxi, maxj, maxk;
    };
    // maxj values shifted left by 16 are passed through unchanged to every routine for that form.
    const Form forms[] = {
        {Tri, 0, 0, 0}, {Tri, 4, 0, 0}, {Tri, 4, 4, 0}, {Quad, 3, 0, 0}, {Quad, 4, 3, 0}, {Quad, 3, 5 << 16, 0},
        {Tet, 4, 0, 0}, {Tet, 4, 4, 4}, {Pyr, 0, 0, 0}, {Pyr, 3, 0, 0},  {Pyr, 4, 0, 0},  {Pyr, 3, 3, 3},
        {Pyr, 4, 4, 4}, {Wed, 4, 0, 0}, {Wed, 3, 0, 3}, {Wed, 4, 4, 4},  {Hex, 4, 0, 0},  {Hex, 3, 0, 2},
        {Hex, 2, 3, 4}, {Hex, 3, 0x901 << 16, 0},
    };
    // A fixed seed keeps the sample points the same on every run.
    std::mt19937 rng(3);
    // The first two coordinates fall in [0.05, 0.3) and the third, shifted by -0.2, in [-0.15,
    // 0.1).
    std::uniform_real_distribution<double> unit(0.05, 0.3);
    for (const Form& f : forms) {
        const int dims = f.shape <= Quad ? 2 : 3;
        SCOPED_TRACE(std::to_string(f.shape) + "," + std::to_string(f.maxi) + "," + std::to_string(f.maxj) + "," +
                     std::to_string(f.maxk));
        int n = 0;
        vis_ShapeNumNode(f.shape, f.maxi, f.maxj, f.maxk, &n);
        std::vector<double> nat(3 * n), x(3 * n);
        // Natural node coordinates go through Reference before Map, so pyramid nodes sit at their
        // real positions and stay affine images of the reference shape.
        vis_ShapeNatCoordsdv(f.shape, f.maxi, f.maxj, f.maxk, nat.data());
        for (int i = 0; i < n; ++i) {
            double u[3], du[3][3];
            Reference(f.shape, &nat[3 * i], u, du);
            Map(u, dims, &x[3 * i]);
        }
        // Single-precision copy of the nodes for the float routines.
        const std::vector<float> xf(x.begin(), x.end());
        for (int trial = 0; trial < 4; ++trial) {
            const double p[3] = {unit(rng), unit(rng), unit(rng) - 0.2};
            const float pf[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            double u[3], du[3][3], expect[3], got[3];
            Reference(f.shape, p, u, du);
            Map(u, dims, expect);
            // Expected Jacobian rows: A times the reference derivatives.
            double rowsWant[9];
            // Chain rule: row a of the Jacobian is A applied to the derivative of u by natural
            // coordinate a, summed over the dims used reference directions.
            for (int a = 0; a < dims; ++a)
                for (int c = 0; c < 3; ++c) {
                    rowsWant[3 * a + c] = 0;
                    for (int b = 0; b < dims; ++b)
                        rowsWant[3 * a + c] += kA[c][b] * du[a][b];
                }
            std::vector<double> D(3 * n);
            std::vector<float> Df(3 * n);
            double rows[9], inv[9], det = 0;
            float rowsf[9], invf[9], detf = 0;
            if (dims == 2) {
                ASSERT_EQ(vis_ShapePointSurfdv(f.shape, f.maxi, f.maxj, x.data(), p, got), n);
                ASSERT_EQ(vis_ShapeFun2Ddv(2, f.shape, f.maxi, f.maxj, p, nullptr, D.data()), n);
                ASSERT_EQ(vis_ShapeFun2Dfv(2, f.shape, f.maxi, f.maxj, pf, nullptr, Df.data()), n);
                vis_ShapeJacSurfdv(n, D.data(), x.data(), rows);
                vis_ShapeJacSurffv(n, Df.data(), xf.data(), rowsf);
                ASSERT_EQ(vis_JacInvSurfdv(0, rows, inv, &det), 1);
                ASSERT_EQ(vis_JacInvSurffv(0, rowsf, invf, &detf), 1);
                // The cross product of the two expected surface rows; the surface determinant is
                // its length.
                double normal[3] = {rowsWant[1] * rowsWant[5] - rowsWant[2] * rowsWant[4],
                                    rowsWant[2] * rowsWant[3] - rowsWant[0] * rowsWant[5],
                                    rowsWant[0] * rowsWant[4] - rowsWant[1] * rowsWant[3]};
                EXPECT_NEAR(det, std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]),
                            1e-12);
                // The pseudo-inverse sends the normal to 0.
                for (int a = 0; a < 2; ++a)
                    EXPECT_NEAR(inv[a] * normal[0] + inv[2 + a] * normal[1] + inv[4 + a] * normal[2], 0, 1e-12);
            } else {
                ASSERT_EQ(vis_ShapePointSoliddv(f.shape, f.maxi, f.maxj, f.maxk, x.data(), p, got), n);
                ASSERT_EQ(vis_ShapeFun3Ddv(2, f.shape, f.maxi, f.maxj, f.maxk, p, nullptr, D.data()), n);
                ASSERT_EQ(vis_ShapeFun3Dfv(2, f.shape, f.maxi, f.maxj, f.maxk, pf, nullptr, Df.data()), n);
                vis_ShapeJacSoliddv(n, D.data(), x.data(), rows);
                vis_ShapeJacSolidfv(n, Df.data(), xf.data(), rowsf);
                ASSERT_EQ(vis_JacInvSoliddv(0, rows, inv, &det), 1);
                ASSERT_EQ(vis_JacInvSolidfv(0, rowsf, invf, &detf), 1);
                EXPECT_NEAR(det, Det3(rowsWant), 1e-12);
            }
            ExpectNear(got, {expect[0], expect[1], expect[2]}, 1e-12, "point");
            ExpectNear(rows, std::vector<double>(rowsWant, rowsWant + 3 * dims), 1e-12, "rows");
            // The float determinant must agree to a relative 1e-4.
            EXPECT_NEAR(detf, det, 1e-4 * std::fabs(det));
            // Rows times inverse is the identity, in both precisions.
            for (int a = 0; a < dims; ++a)
                for (int b = 0; b < dims; ++b) {
                    double sum = 0, sumf = 0;
                    for (int c = 0; c < 3; ++c) {
                        // Row b of the Jacobian times column a of the inverse; the result must be
                        // the identity in both precisions.
                        sum += rows[3 * b + c] * inv[dims * c + a];
                        sumf += rowsf[3 * b + c] * invf[dims * c + a];
                    }
                    EXPECT_NEAR(sum, a == b ? 1 : 0, 1e-12);
                    EXPECT_NEAR(sumf, a == b ? 1 : 0, 1e-4);
                }
        }
    }
}

TEST(KitShapeJacTest, PointsOfPolygonsAndUnsupportedForms)
{
    // A hexagon (7 entries, closed): the point is the sum of its functions times its nodes.
    const double x[21] = {0, 0, 0, 2, 0, 1, 3, 1, 0, 2, 2, -1, 0, 2, 0, -1, 1, 2, 0, 0, 0};
    // Each sigma is used as the second natural coordinate of the polygon.
    for (double sigma : {0.5, 13.25, 50.9}) {
        const double nat[2] = {0.7, sigma};
        double N[7], p[3];
        // Flag 1 with a null derivative array gives the 7 function values at nat.
        ASSERT_EQ(vis_ShapeFun2Ddv(1, Pgon, 7, 0, nat, N, nullptr), 7);
        double want[3] = {0, 0, 0};
        for (int i = 0; i < 7; ++i)
            for (int c = 0; c < 3; ++c)
                want[c] += N[i] * x[3 * i + c];
        EXPECT_EQ(vis_ShapePointSurfdv(Pgon, 7, 0, x, nat, p), 7);
        ExpectNear(p, {want[0], want[1], want[2]}, 1e-14, "polygon point");
    }
    // Forms without functions leave the point alone.
    double p[3] = {7, 7, 7};
    // The coordinate array is zero-filled and large enough for any node count used below.
    const double nat[3] = {0.1, 60.5, 0.2}, coords[3 * 64] = {};
    // With this natural point the 7-entry polygon returns 0, and so does every form below.
    EXPECT_EQ(vis_ShapePointSurfdv(Pgon, 7, 0, coords, nat, p), 0);
    EXPECT_EQ(vis_ShapePointSurfdv(Pgon, 1, 0, coords, nat, p), 0);
    EXPECT_EQ(vis_ShapePointSurfdv(Tri, 3, 2, coords, nat, p), 0);
    EXPECT_EQ(vis_ShapePointSoliddv(Tet, 3, 0, 1, coords, nat, p), 0);
    EXPECT_EQ(vis_ShapePointSoliddv(Hex, 5, 5, 5, coords, nat, p), 0);
    // p was never written by any of the rejected calls.
    EXPECT_EQ(std::vector<double>(p, p + 3), std::vector<double>(3, 7.0));
}

} // namespace shape_jac_test
