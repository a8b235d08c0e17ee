/*
 * Tests the base numeric helpers: vectors and 4x4 matrices, result ids, ranges and clamps,
 * tolerant comparisons and rounding, quadratic roots, planes and quaternions, nested progress
 * sub-ranges, tensor principal values, directions and von Mises, and conversions to gzn types.
 * Throughout, DBL_MAX is the undefined marker, and several checks confirm that an undefined input
 * gives an undefined output. The progress test drives a recording subclass that keeps every
 * reported percent and text for later checks.
 */
#include "LibUnstructGrid/base/WqGznConvert.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/base/WqTensor.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

namespace wq_numeric_test {

namespace {

const double kPi = 3.14159265358979323846;

struct RecordingProgress : WqProgress
{
    // Both output hooks just record what they receive, so the test can check the mapped percent
    // and the formatted text.
    void SetProgress(int percent) override { reported.push_back(percent); }
    void SetProgressText(const WqString& text) override { texts.push_back(text); }
    std::vector<int> reported;
    std::vector<WqString> texts;
};

// Checks each component against its own tolerance; passing tol 0 demands exact values.
void ExpectVector(const WqVector& v, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

}  // namespace

TEST(WqVector, NormalizeAndTolerance)
{
    // A length this small fails Normalize and leaves the vector zeroed. A NaN component also
    // fails.
    WqVector tiny(1e-31, 0, 0);
    EXPECT_FALSE(tiny.Normalize());
    ExpectVector(tiny, 0, 0, 0, 0);
    WqVector v(3, 0, 4);
    EXPECT_TRUE(v.Normalize());
    ExpectVector(v, 0.6, 0, 0.8, 1e-15);
    WqVector nan(NAN, 0, 0);
    EXPECT_FALSE(nan.Normalize());
    // IsEqual is relative for ordinary sizes, so a difference of 1e-13 passes and 1e-6 fails. Near
    // zero it is absolute, so 1e-61 counts as 0.
    EXPECT_TRUE(WqVector(1, 0, 0).IsEqual(WqVector(1 + 1e-13, 0, 0)));
    EXPECT_FALSE(WqVector(1, 0, 0).IsEqual(WqVector(1.000001, 0, 0)));
    EXPECT_TRUE(WqVector(0, 0, 0).IsEqual(WqVector(1e-61, 0, 0)));
    EXPECT_TRUE(WqVector(NAN, 0, 0) != WqVector(NAN, 0, 0));
    WqVector u;
    // SetUndefined fills the components with DBL_MAX, which IsUndefined then detects.
    u.SetUndefined();
    EXPECT_EQ(u.x, DBL_MAX);
    EXPECT_TRUE(u.IsUndefined());
    EXPECT_FLOAT_EQ(WqVectorFloat(3, 4, 0).GetLength(), 5.0f);
}

TEST(WqMatrix4, TransformsAsRowVectors)
{
    WqMatrix4 id;
    EXPECT_TRUE(id.IsIdentity());
    WqMatrix4 r;
    // A +90 degree turn about z puts -1 in m[1] and 1 in m[4], so the row vector (1, 0, 0) maps to
    // (0, -1, 0).
    r.Rotate(WqVector(0, 0, 1), kPi / 2);
    EXPECT_NEAR(r.m[0], 0, 1e-15);
    EXPECT_NEAR(r.m[1], -1, 1e-15);
    EXPECT_NEAR(r.m[4], 1, 1e-15);
    EXPECT_NEAR(r.m[5], 0, 1e-15);
    // The point (1, 0, 0) times the matrix is its first row.
    const double* row0 = r.GetRowPtr(0);
    ExpectVector(WqVector(row0[0], row0[1], row0[2]), 0, -1, 0, 1e-15);

    WqMatrix4 t;
    t.Translate(1, 2, 3);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    // A row index outside 0..3 gives row 0.
    EXPECT_EQ(t.GetRowPtr(7), t.m);
    EXPECT_EQ(t.GetRowPtr(3), t.m + 12);

    // Rotate after translate: the translation row is rotated too (M = M * R).
    t.Rotate(0, 0, 1, kPi / 2);
    // Worked example: the translation (1, 2, 3) times the rotation rows becomes (y, -x, z), which
    // is (2, -1, 3).
    EXPECT_NEAR(t.m[12], 2, 1e-12);
    EXPECT_NEAR(t.m[13], -1, 1e-12);
    EXPECT_NEAR(t.m[14], 3, 1e-12);

    // Multiply with aliasing: result may be either operand.
    WqMatrix4 a;
    a.Translate(5, 0, 0);
    WqMatrix4 b;
    b.Rotate(WqVector(0, 0, 1), kPi);
    WqMatrix4 expected;
    // The translation of 5 along x is turned by pi, so expected.m[12] is -5. The aliased call
    // below must give the same matrix.
    b.Multiply(a, &expected);
    WqMatrix4 alias = a;
    b.Multiply(alias, &alias);
    EXPECT_TRUE(alias == expected);
    EXPECT_NEAR(expected.m[12], -5, 1e-12);

    WqMatrix4 zeroAxis;
    // A zero axis leaves the identity instead of producing NaN.
    zeroAxis.Rotate(0, 0, 0, 1.0);
    EXPECT_TRUE(zeroAxis.IsIdentity());
    // The scalar constructor fills every entry, including m[9].
    WqMatrix4 undefined(DBL_MAX);
    EXPECT_EQ(undefined.m[9], DBL_MAX);
}

TEST(WqValueTypes, ResultIdRangeAndClamp)
{
    // Result ids order by id first and then by section, so they can key a std::map. The default id
    // equals (-1, -1), the undefined id.
    EXPECT_TRUE(WqResultID(2, 5) < WqResultID(3, 0));
    EXPECT_TRUE(WqResultID(2, 1) < WqResultID(2, 5));
    EXPECT_FALSE(WqResultID(2, 5) < WqResultID(2, 5));
    EXPECT_TRUE(WqResultID() == WqUndefinedResultID);
    EXPECT_TRUE(WqResultID(-1, -1) == WqUndefinedResultID);
    std::map<WqResultID, int> byId{{WqResultID(3, 0), 1}, {WqResultID(2, 5), 2}};
    EXPECT_EQ(byId.begin()->second, 2);

    WqRange range;
    EXPECT_TRUE(range.IsInvalid(false));
    // On the invalid range the first Update sets min, max and both indices to 5 and 7, and returns
    // true because the range changed.
    EXPECT_TRUE(range.Update(5.0, 7, true));
    EXPECT_EQ(range.min, 5.0);
    EXPECT_EQ(range.max, 5.0);
    EXPECT_EQ(range.minIndex, 7);
    EXPECT_EQ(range.maxIndex, 7);
    // With the last argument true, 1.7e308 leaves the range unchanged. With false, DBL_MAX is
    // taken as the max, and IsInvalid(true) then reports the range. ResetValues keeps the indices,
    // so minIndex stays 3.
    EXPECT_FALSE(range.Update(1.7e308, 8, true));
    EXPECT_FALSE(range.Update(5.0, 9, true));
    EXPECT_TRUE(range.Update(-1.0, 3, false));
    EXPECT_FALSE(range.IsInvalid(true));
    EXPECT_TRUE(range.Update(DBL_MAX, 4, false));
    EXPECT_TRUE(range.IsInvalid(true));
    range.ResetValues();
    EXPECT_EQ(range.minIndex, 3);

    struct Clamp
    {
        int value, low, high, result;
        bool changed;
    };
    // WqClamp returns whether it changed the value, and the bounds are inclusive.
    const Clamp clamps[] = {{0, 4, 1024, 4, true}, {500, 4, 1024, 500, false}, {2000, 4, 1024, 1024, true}};
    for (const Clamp& c : clamps) {
        int v = c.value;
        EXPECT_EQ(WqClamp(v, c.low, c.high), c.changed);
        EXPECT_EQ(v, c.result);
    }
    EXPECT_TRUE(WqIsInRange(4, 4, 5));
    EXPECT_FALSE(WqIsInRange(6, 4, 5));
    int a = 1, b = 2;
    WqSwap(a, b);
    EXPECT_EQ(a * 10 + b, 21);
    // GetSize is the second member minus the first: 10 - 3 = 7.
    EXPECT_EQ(WqIntPair(3, 10).GetSize(), 7);
    EXPECT_TRUE(WqIntPair().IsZero());

    const float rgb[3] = {1.0f, 0.5f, 0.0f};
    unsigned char out[3];
    // Channels scale by 255 and truncate, so 0.5 becomes 127 (127.5 truncated). Values above 1
    // clamp to 255, and negative values and NaN give 0.
    WqColor3fToUbyte(rgb, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 127);
    EXPECT_EQ(out[2], 0);
    const float outside[3] = {2.0f, -1.0f, NAN};
    WqColor3fToUbyte(outside, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
}

TEST(WqNumeric, ComparisonsAndRounding)
{
    struct Case
    {
        double a, b;
        bool equal;
    };
    // Each pair is checked in both orders so the comparison is shown to be symmetric. Relative
    // tolerance separates 1 from 1.00001, and the absolute floor near zero counts 1e-61 as 0 but
    // not 1e-59.
    const Case cases[] = {
        {1, 1.0000000000005, true}, {1, -1, false}, {0, 1e-61, true}, {0, 0, true},
        {0, 1e-59, false},          {1, 1.00001, false}, {-2, -2.000000000001, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WqIsEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(WqIsEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
    EXPECT_TRUE(WqIsEqualF(1.0f, 1.000001f));
    EXPECT_FALSE(WqIsEqualF(1.0f, 1.001f));
    EXPECT_TRUE(WqIsEqualF(0.0f, 1e-31f));
    EXPECT_TRUE(WqIsZero(-1e-61));
    EXPECT_FALSE(WqIsZero(1e-59));
    // Halves round away from zero: 0.25 gives 0.3, -0.25 gives -0.3, and 2.5 gives 3.
    EXPECT_FLOAT_EQ(WqRoundToDecimals(0.25f, 1), 0.3f);
    EXPECT_FLOAT_EQ(WqRoundToDecimals(-0.25f, 1), -0.3f);
    EXPECT_FLOAT_EQ(WqRoundToDecimals(127.5f, 1), 127.5f);
    EXPECT_FLOAT_EQ(WqRoundToDecimals(2.5f, 0), 3.0f);

    double hi = 0, lo = 0;
    // The larger root is returned and also written to hi, and the smaller to lo: x^2 - 3x + 2
    // gives 2 and 1. With no real roots, as for x^2 + 1, both the result and hi are 0. With a = 0
    // the equation is solved as linear, 2x - 4 = 0, giving 2.
    EXPECT_DOUBLE_EQ(WqQuadraticRoots(1, -3, 2, &hi, &lo), 2.0);
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(WqQuadraticRoots(-1, 3, -2, &hi, &lo), 2.0);
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_EQ(WqQuadraticRoots(1, 0, 1, &hi, &lo), 0.0);
    EXPECT_EQ(hi, 0.0);
    EXPECT_EQ(WqQuadraticRoots(7, 0, 1, nullptr, &lo), 7.0);
    EXPECT_DOUBLE_EQ(WqQuadraticRoots(0, 2, -4, &hi, &lo), 2.0);

    WqPlane plane(0, 0, 2, -2);
    // The distance is divided by the normal's length: (2 * 3 - 2) / 2 = 2. The default plane has a
    // zero normal and answers DBL_MAX.
    EXPECT_DOUBLE_EQ(plane.DistanceToPoint(WqVector(5, 5, 3)), 2.0);
    EXPECT_EQ(WqPlane().DistanceToPoint(WqVector(1, 1, 1)), DBL_MAX);
    WqVector n;
    plane.GetNormal(&n);
    ExpectVector(n, 0, 0, 1, 0);
    WqQuaternion q;
    // The axis is normalized first, so a turn of pi about z gives z = sin(pi/2) = 1 and w =
    // cos(pi/2) = 0.
    WqQuaternionFromAxisAngle(0, 0, 2, kPi, &q);
    EXPECT_NEAR(q.z, 1.0, 1e-15);
    EXPECT_NEAR(q.w, 0.0, 1e-15);
}

TEST(WqProgress, SubRangesMapIntoTheCallersShare)
{
    RecordingProgress p;
    // BeginSubRange maps 0..100 onto 10..80 and returns the previous range for restoring later. So
    // 50% is reported as 10 + 0.5 * 70 = 45.
    WqIntPair saved = WqProgress::BeginSubRange(&p, 10, 80);
    EXPECT_EQ(p.GetDepth(), 1);
    WqProgress::SetPercent(&p, 50);
    ASSERT_EQ(p.reported.size(), 1u);
    EXPECT_EQ(p.reported[0], 45);
    // The nested range 0..50 of 10..80 ends at 45, so 100% inside it still reports 45.
    WqIntPair inner = WqProgress::BeginSubRangePair(&p, WqIntPair(0, 50));
    EXPECT_EQ(p.MapPercent(100), 45);
    WqProgress::SetStep(&p, 3, 0);  // total 0: 100 %
    EXPECT_EQ(p.reported.back(), 45);
    WqProgress::EndSubRange(&p, inner);
    // After the inner range is restored, step 1 of 4 is 25% of 10..80: 10 + 17.5 = 27.5, reported
    // as 28.
    WqProgress::SetStep(&p, 1, 4);
    EXPECT_EQ(p.reported.back(), 28);  // 25 % of [10, 80]
    WqProgress::EndSubRange(&p, saved);
    EXPECT_EQ(p.GetDepth(), 0);
    WqProgress::SetStep(&p, 2000000000, 2000000000);  // no int overflow
    EXPECT_EQ(p.reported.back(), 100);
    WqProgress::SetTextFormat(&p, L"part %d of %ls", 2, L"model");
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_TRUE(p.texts[0] == L"part 2 of model");

    // With a null progress, BeginSubRange returns the full range 0..100 and the setters do
    // nothing.
    WqIntPair none = WqProgress::BeginSubRange(nullptr, 10, 20);
    EXPECT_EQ(none, WqIntPair(0, 100));
    WqProgress::SetPercent(nullptr, 5);
    WqProgress::SetText(nullptr, WqString(L"x"));
    WqProgress base;
    // The base class never requests cancellation.
    EXPECT_FALSE(base.IsCancelRequested());
}

TEST(WqTensor, PrincipalValues)
{
    struct Case
    {
        std::vector<double> c;
        double p0, p1, p2;  // p2 ignored for 2D
        double tol;
    };
    // Components are (xx, yy, xy) in 2D and (xx, yy, zz, xy, yz, zx) in 3D. For (3, 1, 1), 2 ±
    // sqrt(1 + 1) gives 3.4142136 and 0.5857864. The pure-shear 3D row gives 4, -4, 0, with the
    // zero out-of-plane value last.
    const Case cases[] = {
        {{1, 2, 3, 0, 0, 0}, 3.0, 2.0000001, 0.99999997, 2e-7},
        {{3, 1, 1}, 3.4142136, 0.5857864, 0, 1e-6},
        {{2, 1, 0}, 2, 1, 0, 1e-6},
        {{1, 2, 0}, 2, 1, 0, 1e-6},
        {{-3, -1, 0}, -1, -3, 0, 1e-6},
        {{0, 0, 0, 4, 0, 0}, 4, -4, 0, 1e-6},
        {{0, 0, 0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.c.size());
        EXPECT_NEAR(WqTensorPrincipals(c.c.data(), n, 0), c.p0, c.tol);
        EXPECT_NEAR(WqTensorPrincipals(c.c.data(), n, 1), c.p1, c.tol);
        if (n == 6)
            EXPECT_NEAR(WqTensorPrincipals(c.c.data(), n, 2), c.p2, c.tol);
        else
            EXPECT_EQ(WqTensorPrincipals(c.c.data(), n, 2), DBL_MAX);
    }
    // The in-plane path: (5, 0, 0, 0, 0, 0) gives 5, a tiny value and exactly 0.
    const double uni[6] = {5, 0, 0, 0, 0, 0};
    EXPECT_NEAR(WqTensorPrincipals(uni, 6, 0), 5.0, 1e-6);
    EXPECT_NEAR(WqTensorPrincipals(uni, 6, 1), 0.0, 1e-6);
    EXPECT_EQ(WqTensorPrincipals(uni, 6, 2), 0.0);
    // An index beyond the values, or a component count other than 3 or 6, returns DBL_MAX.
    EXPECT_EQ(WqTensorPrincipals(uni, 6, 3), DBL_MAX);
    EXPECT_EQ(WqTensorPrincipals(uni, 4, 0), DBL_MAX);
}

TEST(WqTensor, Directions)
{
    double v2[2];
    WqVector d[3];
    const double a[3] = {2, 1, 0};
    // For a 2D tensor the third direction is zero. Swapping xx and yy swaps the two axes.
    WqTensorPrincipals2D(a, v2, d);
    EXPECT_NEAR(v2[0], 2, 1e-6);
    EXPECT_NEAR(v2[1], 1, 1e-6);
    ExpectVector(d[0], 1, 0, 0);
    ExpectVector(d[1], 0, 1, 0);
    ExpectVector(d[2], 0, 0, 0);
    const double b[3] = {1, 2, 0};
    WqTensorPrincipals2D(b, v2, d);
    EXPECT_NEAR(v2[0], 2, 1e-6);
    ExpectVector(d[0], 0, 1, 0);
    ExpectVector(d[1], 1, 0, 0);
    // Shear: principal axes at 45 degrees.
    const double s[3] = {0, 0, 1};
    WqTensorPrincipals2D(s, v2, d);
    EXPECT_NEAR(v2[0], 1, 1e-6);
    EXPECT_NEAR(v2[1], -1, 1e-6);
    // The first direction of the shear tensor is the unit vector (sqrt(1/2), sqrt(1/2)), and the
    // second is orthogonal to it.
    ExpectVector(d[0], std::sqrt(0.5), std::sqrt(0.5), 0, 1e-9);
    EXPECT_NEAR(std::fabs(d[1].x), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(d[0].x * d[1].x + d[0].y * d[1].y, 0, 1e-9);

    // A general 3D tensor: each direction is a unit eigenvector of its value.
    const double t[6] = {4, 1, -2, 0.5, 0.3, -0.7};
    double v3[3];
    // Values come back in descending order. Each direction is checked against the full symmetric
    // matrix by requiring M d = lambda d in every component.
    WqTensorPrincipalsAndDirections(t, v3, d);
    EXPECT_GE(v3[0], v3[1]);
    EXPECT_GE(v3[1], v3[2]);
    const double M[3][3] = {{4, 0.5, -0.7}, {0.5, 1, 0.3}, {-0.7, 0.3, -2}};
    for (int k = 0; k < 3; ++k) {
        const double dv[3] = {d[k].x, d[k].y, d[k].z};
        EXPECT_NEAR(d[k].GetLength(), 1.0, 1e-9);
        for (int i = 0; i < 3; ++i) {
            const double mv = M[i][0] * dv[0] + M[i][1] * dv[1] + M[i][2] * dv[2];
            EXPECT_NEAR(mv, v3[k] * dv[i], 1e-5) << "direction " << k;
        }
    }
    // The trace is kept.
    EXPECT_NEAR(v3[0] + v3[1] + v3[2], 3.0, 1e-6);

    // Any undefined component makes every output undefined.
    const double u[6] = {1, 2, 3, DBL_MAX, 0, 0};
    WqTensorPrincipalsAndDirections(u, v3, d);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(v3[k], DBL_MAX);
        EXPECT_TRUE(d[k].IsUndefined());
    }
    EXPECT_EQ(WqTensorPrincipals(u, 6, 0), DBL_MAX);
}

TEST(WqTensor, VonMises)
{
    const double uni[6] = {-7, 0, 0, 0, 0, 0};
    // For uniaxial stress the result is |sigma| = 7, pure shear of 2 gives 2 * sqrt(3), and
    // hydrostatic stress gives 0. The 2D form with shear 2 matches the 3D one.
    EXPECT_NEAR(WqTensorVonMises(uni, 6), 7.0, 1e-12);
    const double shear[6] = {0, 0, 0, 2, 0, 0};
    EXPECT_NEAR(WqTensorVonMises(shear, 6), 2 * std::sqrt(3.0), 1e-12);
    const double plane[3] = {0, 0, 2};
    EXPECT_NEAR(WqTensorVonMises(plane, 3), 2 * std::sqrt(3.0), 1e-12);
    const double hydro[6] = {5, 5, 5, 0, 0, 0};
    EXPECT_NEAR(WqTensorVonMises(hydro, 6), 0.0, 1e-12);
    const double undef[3] = {1, 1.7e308, 0};
    // A component of 1.7e308 makes the result DBL_MAX.
    EXPECT_EQ(WqTensorVonMises(undef, 3), DBL_MAX);
}

TEST(WqGznConvert, ValueTypes)
{
    // The string round-trips through gzn::String, including the non-ASCII character.
    gzn::String g = WqStringToGznString(WqString(L"x\xE9"));
    EXPECT_TRUE(WqStringFromGznString(g) == L"x\xE9");
    // Bytes become 0..1 floats (51 / 255 = 0.2). On the way back, 0.5 truncates to 127.
    gzn::Color3f c = WqColorToGznColor(255, 0, 51);
    EXPECT_FLOAT_EQ(c.r(), 1.0f);
    EXPECT_FLOAT_EQ(c.b(), 0.2f);
    unsigned char out[3];
    WqColorFromGznColor(gzn::Color3f(1.0f, 0.5f, 0.2f), out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 127);
    EXPECT_EQ(out[2], 51);
    gzn::Vec3d v = WqVectorToGznVec3d(WqVector(1, 2, 3));
    EXPECT_EQ(v.y, 2.0);
    WqVector back = WqVectorFromGznVec3d(v);
    EXPECT_EQ(back.z, 3.0);
    // The six float components take 24 bytes, and operator[] writes into v.
    WqSymmetricTensor t;
    t[5] = 2.0f;
    EXPECT_EQ(t.v[5], 2.0f);
    EXPECT_EQ(sizeof(t), 24u);
}

} // namespace wq_numeric_test
