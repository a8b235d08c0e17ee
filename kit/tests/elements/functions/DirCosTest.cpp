/*
 * Checks the direction-cosine routines of vis_DirCos, which turn a system code, its data and an
 * optional extra angle into a row-major 3 x 3 matrix whose rows are the system's axes. Examples
 * fix exact matrices on flat lines, rectangles and boxes; the turning test maps curved elements
 * through MappedNodes, moves them rigidly with Moved and compares the new system with Turned.
 * ExpectRotation asserts orthonormal, right-handed rows for every constructed system.
 * SystemDataCounts pins how many data values each code reads and whether it reads them at each
 * node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/tests/elements/ElementTestNodes.h"
#include "kit/maths/vsy_Frame.h"

namespace dir_cos_test {

namespace {

// Shape numbers passed as the shape argument of vis_DirCos and of MappedNodes; the polyhedron is
// named by its library constant below.
enum { Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8 };

const double kPi = 3.141592653589793;
// Row-major identity: rows are the x, y and z axes of the system, here the global axes.
const std::vector<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Absolute, entry-by-entry comparison of all nine values; a tol of 0 demands bit-exact results,
// used where a routine should leave the identity or a copied matrix untouched.
void ExpectMatrix(const double* got, const std::vector<double>& want, double tol, const std::string& what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Rows orthonormal and right-handed.
void ExpectRotation(const double* m, const std::string& what)
{
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot = m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2];
            EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-12) << what << " rows " << a << " " << b;
        }
    // Cofactor expansion along the first row; an orthonormal matrix has determinant +1 or -1, and
    // +1 rules out a mirrored (left-handed) system.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1, 1e-12) << what;
}

// p' = R p + t.
std::vector<double> Moved(const double* r, const std::vector<double>& x, bool translate = true)
{
    // x holds points or vectors as consecutive x, y, z triples, so the output has the same length.
    std::vector<double> out(x.size());
    // Component c is row c of r dotted with the triple, plus a shift of (0.5, 1, 1.5) when
    // translate is set; e.g. with r the identity, (1, 0, 0) becomes (1.5, 1, 1.5). Direction data
    // is passed with translate false so it only rotates.
    for (std::size_t i = 0; i < x.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            out[i + c] = r[3 * c] * x[i] + r[3 * c + 1] * x[i + 1] + r[3 * c + 2] * x[i + 2] +
                         (translate ? 0.5 * (c + 1) : 0.0);
    return out;
}

// M R^T: the system of a rotated element whose system turns with it.
std::vector<double> Turned(const double* m, const double* r)
{
    double out[9];
    // A row e of M becomes R e after the move, whose row form is e^T R^T; stacking the three rows
    // gives M R^T.
    vsy_MatMultTrans(m, r, out);
    return std::vector<double>(out, out + 9);
}

} // namespace

TEST(KitDirCosTest, Examples)
{
    double m[9];
    // The third value, 90, is read in degrees by the rotation-vector codes -18 and -19 below, i.e.
    // a quarter turn about z.
    const double data[6] = {0, 0, 90, 0, 0, 0};
    // Unlisted codes give the identity, then the extra angle.
    const double rect[12] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
    const double centre[3] = {0, 0, 0};
    // None of these codes build a system for any of the three entry points, so each gives the
    // identity and only the extra angle acts.
    for (int code : {0, 1, -6, -7, -11, -40}) {
        vis_DirCosElem(Quad, 0, 0, code, data, 0, rect, centre, m);
        ExpectMatrix(m, kIdentity, 0, "unlisted " + std::to_string(code));
        vis_DirCosElem(Quad, 0, 0, code, data, 90, rect, centre, m);
        // The 90-degree turn about z puts the new x along global y; the tolerance 1e-16 absorbs
        // cos 90 degrees, which is about 6e-17 in double precision rather than 0.
        ExpectMatrix(m, {0, 1, 0, -1, 0, 0, 0, 0, 1}, 1e-16, "unlisted, turned " + std::to_string(code));
        vis_DirCosSpecial(code, data, 0, centre, m);
        ExpectMatrix(m, kIdentity, 0, "point " + std::to_string(code));
        // The solid entry point takes one more form argument (maxk) before the code.
        vis_DirCosElemCode(Hex, 0, 0, 0, code, data, 0, rect, centre, m);
        ExpectMatrix(m, kIdentity, 0, "solid " + std::to_string(code));
    }
    // A line along global X.
    const double line[6] = {0, 0, 0, 3, 0, 0};
    // Arguments: form, code, data, extra angle, node coordinates, then the natural coordinate 0.2
    // along the line.
    vis_DirCosLine(0, -9, data, 0, line, 0.2, m);
    ExpectMatrix(m, kIdentity, 0, "line -9");
    vis_DirCosLine(0, -3, data, 0, line, 0.2, m);
    // -3 keeps x along the line and reverses y and z; the determinant is still +1.
    ExpectMatrix(m, {1, 0, 0, 0, -1, 0, 0, 0, -1}, 0, "line -3");
    // Its extra angle turns about x: the new y is the former z.
    vis_DirCosLine(0, -9, data, 90, line, 0.2, m);
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, -1, 0}, 1e-16, "line -9 turned");
    // The flat 2 x 1 rectangle.
    vis_DirCosElem(Quad, 0, 0, -3, data, 0, rect, centre, m);
    ExpectMatrix(m, kIdentity, 0, "surface -3");
    vis_DirCosElem(Quad, 0, 0, -27, data, 0, rect, centre, m);
    ExpectMatrix(m, kIdentity, 0, "surface -27");
    vis_DirCosElem(Quad, 0, 0, -21, data, 0, rect, centre, m);
    // -21 on the rectangle puts x along global -y and y along global +x.
    ExpectMatrix(m, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0, "surface -21");
    vis_DirCosElem(Quad, 0, 0, -22, data, 0, rect, centre, m);
    ExpectMatrix(m, kIdentity, 0, "surface -22");
    // Its extra angle turns about z: the new x is the former y, the new y the former -x.
    vis_DirCosElem(Quad, 0, 0, -27, data, 90, rect, centre, m);
    ExpectMatrix(m, {0, 1, 0, -1, 0, 0, 0, 0, 1}, 1e-16, "surface -27 turned");
    vis_DirCosElem(Quad, 0, 0, -21, data, 90, rect, centre, m);
    // Turning the -21 system above by 90 degrees: new x = former y = (1, 0, 0), new y = former -x
    // = (0, 1, 0), which is the identity.
    ExpectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-16, "surface -21 turned");
    // Rotation vectors in degrees.
    double want[9];
    const double v[3] = {0, 0, kPi / 2};
    // (0, 0, pi/2) in radians is the reference for the data's 90 degrees; every entry point must
    // reproduce it exactly.
    vsy_RotVecToMat(v, want);
    const std::vector<double> rot(want, want + 9);
    vis_DirCosSpecial(-18, data, 0, centre, m);
    ExpectMatrix(m, rot, 0, "point -18");
    vis_DirCosLine(0, -18, data, 0, line, 0, m);
    ExpectMatrix(m, rot, 0, "line -18");
    vis_DirCosElem(Quad, 0, 0, -18, data, 0, rect, centre, m);
    ExpectMatrix(m, rot, 0, "surface -18");
    vis_DirCosElemCode(Hex, 0, 0, 0, -18, data, 0, rect, centre, m);
    ExpectMatrix(m, rot, 0, "solid -18");
    // Per-node rotation vectors interpolated at the point.
    const double perNode[12] = {0, 0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90};
    vis_DirCosElem(Quad, 0, 0, -19, perNode, 0, rect, centre, m);
    ExpectMatrix(m, rot, 1e-15, "surface -19");
    vis_DirCosLine(0, -19, perNode, 0, line, 0.7, m);
    ExpectMatrix(m, rot, 1e-15, "line -19");
}

TEST(KitDirCosTest, SurfaceCodesOnARectangle)
{
    // The 2 x 1 rectangle as 4-node, 8-node and Lagrange 2 x 2 quadrilaterals: every
    // construction gives the global axes or a turn about z.
    const double rect4[12] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
    // Corners first, then the midside nodes of the bottom, right, top and left edges.
    const double rect8[24] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 1, 0, 0, 2, 0.5, 0, 1, 1, 0, 0, 0.5, 0};
    // Nodes row by row with the first coordinate fastest, so its corner order (0,0), (2,0), (0,1),
    // (2,1) differs from rect4's.
    const double lagrange[12] = {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0};
    // On rect4 this natural point maps to (1 + 0.3, 0.5 - 0.1) = (1.3, 0.4), the element point p
    // used with the -15 and -16 frames below.
    const double at[2] = {0.3, -0.2};
    struct Case
    {
        int code;
        std::vector<double> data;
        std::vector<double> want;
    };
    // Rows of a 30-degree turn about z, expected from -26 with 30 as its data.
    const std::vector<double> turned30 = {std::cos(kPi / 6), std::sin(kPi / 6), 0, -std::sin(kPi / 6),
                                          std::cos(kPi / 6), 0, 0, 0, 1};
    // For -2 the point (1.3, 5, 0) minus the element point (1.3, 0.4, 0) is (0, 4.6, 0), so x lies
    // along global y. For -8 all node vectors are (1, 1, 0), giving x at 45 degrees; eight triples
    // cover the 8-node form.
    const Case cases[] = {
        {-1, {}, kIdentity},
        {-17, {}, kIdentity},
        {-2, {1.3, 5, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {-3, {}, kIdentity},
        {-4, {0, 1, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {-5, {}, kIdentity},
        {-8, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0},
         {std::sqrt(0.5), std::sqrt(0.5), 0, -std::sqrt(0.5), std::sqrt(0.5), 0, 0, 0, 1}},
        {-9, {}, kIdentity},
        {-12, {0, 1, 0}, kIdentity},
        {-14, {}, kIdentity},
        {-22, {}, kIdentity},
        {-24, {}, kIdentity},
        {-25, {}, kIdentity},
        {-26, {30, 0, 0}, turned30},
        {-27, {}, kIdentity},
        {-28, {}, kIdentity},
    };
    for (const Case& c : cases) {
        struct Form
        {
            int maxi, maxj;
            const double* x;
        };
        // Each case runs on all three node layouts of the same rectangle and must give the same
        // matrix.
        for (const Form& f : {Form{0, 0, rect4}, Form{3, 0, rect8}, Form{2, 2, lagrange}}) {
            double m[9];
            vis_DirCosElem(Quad, f.maxi, f.maxj, c.code, c.data.data(), 0, f.x, at, m);
            ExpectMatrix(m, c.want, 1e-15, "code " + std::to_string(c.code) + " maxi " + std::to_string(f.maxi));
        }
    }
    // Points: kinds 3 and 4 of the frames from points, with the element point last.
    const double points[6] = {0, 0, 0, 0, 0, 1};
    double m[9];
    // -15 and -16 read two points (six values); the expected frames come from vsy_FrameFromPoints
    // with the same points and p, and its flag is not inspected.
    vis_DirCosElem(Quad, 0, 0, -15, points, 0, rect4, at, m);
    double want[9];
    int flag = 0;
    const double p[3] = {1.3, 0.4, 0};
    vsy_FrameFromPoints(want, 3, points, points + 3, p, &flag);
    ExpectMatrix(m, std::vector<double>(want, want + 9), 1e-15, "-15");
    vis_DirCosElem(Quad, 0, 0, -16, points, 0, rect4, at, m);
    vsy_FrameFromPoints(want, 4, points, points + 3, p, &flag);
    ExpectMatrix(m, std::vector<double>(want, want + 9), 1e-15, "-16");

    // Codes that read a fourth corner give the identity on triangles; -21 and -22 only
    // know the serendipity and the 2 x 2 Lagrange quadrilateral.
    const double tri[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    // Nine nodes, a 3 x 3 Lagrange quadrilateral, also reused as node data for forms whose
    // geometry is never read.
    const double tilted[27] = {0, 0, 0, 1, 0, 1, 2, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 0, 0, 2, 0, 1, 2, 1, 2, 2, 0};
    for (int code : {-21, -22, -25, -27}) {
        // nullptr data is passed here; these codes read no data values (count 0 in
        // SystemDataCounts).
        vis_DirCosElem(Tri, 0, 0, code, nullptr, 0, tri, at, m);
        ExpectMatrix(m, kIdentity, 0, "triangle " + std::to_string(code));
    }
    for (int code : {-21, -22}) {
        vis_DirCosElem(Quad, 3, 3, code, nullptr, 0, tilted, at, m);
        ExpectMatrix(m, kIdentity, 0, "Lagrange 3 x 3, " + std::to_string(code));
    }
    // Forms without shape functions give the identity for codes that read the geometry.
    vis_DirCosElem(Tri, 3, 2, -3, nullptr, 0, tilted, at, m);
    ExpectMatrix(m, kIdentity, 0, "base and apex");
    vis_DirCosElem(Tet, 0, 0, -3, nullptr, 0, tilted, at, m);
    ExpectMatrix(m, kIdentity, 0, "a solid as a surface");
}

TEST(KitDirCosTest, SystemsTurnWithTheElement)
{
    // Curved elements; for the constructions built from the element alone, moving the
    // element by a rotation R (and the system data with it) turns the system to M R^T.
    // Every system is orthonormal and right-handed.
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-1, 1);
    // Each call draws fresh a, b and c, so every form gets its own curvature; the mapping
    // stretches r by 1.5 and t by 0.8 and adds quadratic bends scaled by scale.
    auto bump = [&](double scale) {
        const double a = scale * u(rng), b = scale * u(rng), c = scale * u(rng);
        return [=](const double* n) {
            return std::vector<double>{1.5 * n[0] + a * n[1] * n[1], n[1] + b * n[0] * n[0],
                                       0.8 * n[2] + c * n[0] * n[1]};
        };
    };
    for (int trial = 0; trial < 10; ++trial) {
        // Rotation-vector components in [-2, 2] radians, turned into the rigid rotation r.
        const double rv[3] = {u(rng) * 2, u(rng) * 2, u(rng) * 2};
        double r[9];
        vsy_RotVecToMat(rv, r);
        // Two points, offset by about 3 along y and 4 along z from the origin where the elements
        // lie.
        const std::vector<double> pointData = {u(rng), u(rng) + 3, u(rng), u(rng), u(rng), u(rng) + 4};

        // Lines.
        const std::vector<double> l3 = MappedNodes(Ln, 3, 0, 0, bump(0.3));
        const std::vector<double> l3r = Moved(r, l3);
        // One direction vector at each of the three nodes, for the per-node code -8.
        std::vector<double> nodeVectors = {0, 0, 1, 0.2, 0, 1, 0, 0.3, 1};
        for (int code : {-2, -4, -8, -15, -16}) {
            const std::vector<double>& data = code == -8 ? nodeVectors : pointData;
            // Only -2, -15 and -16 read points, which must move with the element; the -4 and -8
            // data are directions and are only rotated.
            const std::vector<double> dr = Moved(r, data, code == -2 || code == -15 || code == -16);
            double m[9], mr[9];
            // Three-node line (maxi 3), evaluated at natural coordinate 0.4.
            vis_DirCosLine(3, code, data.data(), 0, l3.data(), 0.4, m);
            vis_DirCosLine(3, code, dr.data(), 0, l3r.data(), 0.4, mr);
            ExpectRotation(m, "line " + std::to_string(code));
            ExpectMatrix(mr, Turned(m, r), 1e-12, "line " + std::to_string(code));
        }
        // These codes, with an extra angle of 15, are only checked to give rotations, not to turn
        // with the element.
        for (int code : {-1, -3, -5, -9, -12, -13, -14, -17, -18, -19, -27}) {
            double m[9];
            vis_DirCosLine(3, code, nodeVectors.data(), 15, l3.data(), 0.4, m);
            ExpectRotation(m, "line " + std::to_string(code));
        }

        // Surfaces.
        struct Surface
        {
            int shape, maxi, maxj;
        };
        for (const Surface& s : {Surface{Quad, 3, 0}, Surface{Quad, 3, 3}, Surface{Tri, 3, 0}, Surface{Quad, 0, 0},
                                 Surface{Tri, 4, 4}}) {
            const std::vector<double> x = MappedNodes(s.shape, s.maxi, s.maxj, 0, bump(0.2));
            const std::vector<double> xr = Moved(r, x);
            const int n = static_cast<int>(x.size() / 3);
            std::vector<double> vectors;
            for (int i = 0; i < n; ++i)
                vectors.insert(vectors.end(), {1 + 0.1 * i, 0.3, 0.2});
            // Natural point inside the triangle, or inside the [-1, 1] square for quadrilaterals.
            const double at[2] = {s.shape == Tri ? 0.3 : 0.4, s.shape == Tri ? 0.2 : -0.3};
            const std::string name = "surface " + std::to_string(s.shape) + "/" + std::to_string(s.maxi) + " code ";
            for (int code : {-1, -17, -2, -4, -5, -8, -9, -15, -16, -24, -25, -26, -27, -28}) {
                // -25 and -27 give the identity on triangles, which would not turn with the
                // element.
                if (s.shape == Tri && (code == -25 || code == -27))
                    continue;
                const std::vector<double>& data = code == -8 ? vectors : pointData;
                // -26 reads an angle, which a rotation must not touch; -2 and codes below -14 are
                // translated, so the -15 and -16 points move like the element.
                const std::vector<double> dr = code == -26 ? data : Moved(r, data, code == -2 || code < -14);
                double m[9], mr[9];
                vis_DirCosElem(s.shape, s.maxi, s.maxj, code, data.data(), 0, x.data(), at, m);
                vis_DirCosElem(s.shape, s.maxi, s.maxj, code, dr.data(), 0, xr.data(), at, mr);
                ExpectRotation(m, name + std::to_string(code));
                ExpectMatrix(mr, Turned(m, r), 1e-12, name + std::to_string(code));
            }
            // With an extra angle of 25 only orthonormality is checked; -13 and -19 read per-node
            // vectors.
            for (int code : {-3, -12, -13, -14, -18, -19}) {
                const std::vector<double>& data = code == -13 || code == -19 ? vectors : pointData;
                double m[9];
                vis_DirCosElem(s.shape, s.maxi, s.maxj, code, data.data(), 25, x.data(), at, m);
                ExpectRotation(m, name + std::to_string(code));
            }
        }

        // Solids.
        struct Solid
        {
            int shape, maxi, maxj, maxk;
        };
        for (const Solid& s : {Solid{Hex, 0, 0, 0}, Solid{Hex, 3, 0, 0}, Solid{Tet, 3, 0, 0}, Solid{Wed, 0, 0, 0},
                               Solid{Pyr, 3, 0, 0}, Solid{Hex, 2, 2, 2}, Solid{Hex, 2, 0, 3}, Solid{Wed, 3, 0, 2}}) {
            const std::vector<double> x = MappedNodes(s.shape, s.maxi, s.maxj, s.maxk, bump(0.2));
            const std::vector<double> xr = Moved(r, x);
            const double at[3] = {0.2, 0.1, -0.3};
            const std::string name = "solid " + std::to_string(s.shape) + "/" + std::to_string(s.maxi) + " code ";
            for (int code : {-1, -17, -9, -10, -15, -16, -27}) {
                // The pyramid's -10 system is global, so it does not turn with the element.
                if (code == -10 && s.shape == Pyr)
                    continue;
                const std::vector<double> dr = Moved(r, pointData);
                double m[9], mr[9];
                vis_DirCosElemCode(s.shape, s.maxi, s.maxj, s.maxk, code, pointData.data(), 0, x.data(), at, m);
                vis_DirCosElemCode(s.shape, s.maxi, s.maxj, s.maxk, code, dr.data(), 0, xr.data(), at, mr);
                ExpectRotation(m, name + std::to_string(code));
                // Looser tolerance than for lines and surfaces.
                ExpectMatrix(mr, Turned(m, r), 1e-11, name + std::to_string(code));
            }
            // Shell, rotation-vector and -10 codes with an extra angle of 40, only checked to be
            // rotations.
            for (int code : {-21, -22, -23, -18, -10}) {
                double m[9];
                vis_DirCosElemCode(s.shape, s.maxi, s.maxj, s.maxk, code, pointData.data(), 40, x.data(), at, m);
                ExpectRotation(m, name + std::to_string(code));
            }
        }
    }
}

TEST(KitDirCosTest, SolidSystems)
{
    double m[9];
    const double at[3] = {0.1, 0.2, 0.3};
    // A box 4 x 2 x 1: the geometric systems are the global axes.
    const std::vector<double> box = MappedNodes(Hex, 3, 0, 0, [](const double* n) {
        // Natural [-1, 1] maps to x in [-1, 3], y in [-1, 1], z in [-0.5, 0.5]: a 4 x 2 x 1 box
        // aligned with the global axes.
        return std::vector<double>{2 * n[0] + 1, n[1], 0.5 * n[2]};
    });
    for (int code : {-1, -17, -9, -10, -23, -27}) {
        vis_DirCosElemCode(Hex, 3, 0, 0, code, nullptr, 0, box.data(), at, m);
        ExpectMatrix(m, kIdentity, 1e-15, "box " + std::to_string(code));
    }
    // The shell systems across r and s: the mid-surface normal along +x or +y as z.
    vis_DirCosElemCode(Hex, 3, 0, 0, -21, nullptr, 0, box.data(), at, m);
    // Rows (0, 0, 1), (0, -1, 0), (1, 0, 0): z is +x and the determinant is +1.
    ExpectMatrix(m, {0, 0, 1, 0, -1, 0, 1, 0, 0}, 1e-15, "box -21");
    vis_DirCosElemCode(Hex, 3, 0, 0, -22, nullptr, 0, box.data(), at, m);
    // Here z is +y, with x kept and y along -z.
    ExpectMatrix(m, {1, 0, 0, 0, 0, -1, 0, 1, 0}, 1e-15, "box -22");
    // A sheared box: -10 is the nearest orthonormal frame of its face-to-face axes, so a
    // shear symmetric in x and y keeps the frame's axes at the diagonal's symmetry.
    const std::vector<double> sheared = MappedNodes(Hex, 0, 0, 0, [](const double* n) {
        // The shear adds 0.2 t to x and 0.2 r to y, symmetric about the x = y diagonal.
        return std::vector<double>{n[0] + 0.2 * n[1], n[1] + 0.2 * n[0], n[2]};
    });
    vis_DirCosElemCode(Hex, 0, 0, 0, -10, nullptr, 0, sheared.data(), at, m);
    ExpectMatrix(m, kIdentity, 1e-15, "sheared -10");
    // Three layers: -23 takes the middle layer; -21 and -22 have no system.
    const std::vector<double> layers = MappedNodes(Hex, 2, 0, 3, [](const double* n) {
        // The bend 0.3 r t^2 and its t-derivative 0.6 r t both vanish at t = 0, so the middle
        // layer is the flat plane z = 0, giving the identity for -23.
        return std::vector<double>{n[0], n[1], n[2] + 0.3 * n[0] * n[2] * n[2]};
    });
    vis_DirCosElemCode(Hex, 2, 0, 3, -23, nullptr, 0, layers.data(), at, m);
    ExpectMatrix(m, kIdentity, 1e-15, "layers -23");
    for (int code : {-21, -22}) {
        vis_DirCosElemCode(Hex, 2, 0, 3, code, nullptr, 0, layers.data(), at, m);
        ExpectMatrix(m, kIdentity, 0, "layers " + std::to_string(code));
    }
    // Wedges have one shell system, through the thickness; a tilted top leaves the middle
    // triangle's normal between the two faces'.
    const std::vector<double> wedge = MappedNodes(Wed, 0, 0, 0, [](const double* n) {
        // z rises 0.2 (t + 1) per unit of r: 0 on the bottom face, 0.4 on the top, 0.2 on the
        // middle triangle, hence t = atan(0.2) below.
        return std::vector<double>{n[0], n[1], n[2] + 0.2 * n[0] * (n[2] + 1)};
    });
    for (int code : {-21, -22, -23}) {
        vis_DirCosElemCode(Wed, 0, 0, 0, code, nullptr, 0, wedge.data(), at, m);
        const double t = std::atan(0.2); // the middle triangle rises 0.2 per unit of x
        ExpectMatrix(m, {std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}, 1e-15,
                     "wedge " + std::to_string(code));
    }
    // Tetrahedra and pyramids have no shell systems; pyramids' -10 is global.
    const std::vector<double> tet = MappedNodes(Tet, 0, 0, 0, [](const double* n) {
        return std::vector<double>{n[0] + n[1], n[1] - n[2], n[2] + n[0]};
    });
    for (int code : {-21, -22, -23}) {
        vis_DirCosElemCode(Tet, 0, 0, 0, code, nullptr, 0, tet.data(), at, m);
        ExpectMatrix(m, kIdentity, 0, "tetrahedron " + std::to_string(code));
    }
    const std::vector<double> pyr = MappedNodes(Pyr, 0, 0, 0, [](const double* n) {
        // The pyramid's natural coordinates permuted onto the global axes.
        return std::vector<double>{n[1], n[2], n[0]};
    });
    vis_DirCosElemCode(Pyr, 0, 0, 0, -10, nullptr, 0, pyr.data(), at, m);
    ExpectMatrix(m, kIdentity, 0, "pyramid -10");
    // Forms without shape functions and polyhedra give the identity.
    vis_DirCosElemCode(Hex, 5, 5, 5, -1, nullptr, 0, box.data(), at, m);
    ExpectMatrix(m, kIdentity, 0, "maxi 5");
    // A polyhedron with 8 as its maxi argument, read through the box's nodes.
    vis_DirCosElemCode(VIS_SHAPE_POLYHEDRON, 8, 0, 0, -27, nullptr, 0, box.data(), at, m);
    ExpectMatrix(m, kIdentity, 0, "polyhedron");
}

TEST(KitDirCosTest, SystemDataCounts)
{
    for (int code = 0; code >= -31; --code) {
        // Two points take 6 values, -6 and -7 take 9, a single vector, point or angle set takes 3;
        // every other code in 0 to -31 reads none.
        const int want = code == -15 || code == -16                      ? 6
                         : code == -6 || code == -7                      ? 9
                         : code == -2 || code == -4 || code == -8 || code == -12 || code == -13 || code == -18 ||
                                 code == -19 || code == -26
                             ? 3
                             : 0;
        EXPECT_EQ(vis_DirCosNumData(code), want) << code;
        // -8, -13 and -19 read their values at each node, as the node vectors and perNode arrays
        // above do.
        EXPECT_EQ(vis_DirCosPerNode(code), code == -8 || code == -13 || code == -19 ? 1 : 0) << code;
    }
}

} // namespace dir_cos_test
