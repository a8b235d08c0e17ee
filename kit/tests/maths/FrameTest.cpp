/*
 * Tests the 3D vector, rotation and frame routines against direct reference computations. Local
 * helpers build rotations by the axis-angle formula, multiply and transpose 3x3 matrices, and
 * compare rows with directions. Double matrices are nine values in row order. A frame matrix holds
 * its unit x', y' and z' axes as rows, read at offsets 0, 3 and 6. Random trials use fixed-seed
 * std::mt19937 generators, so every run draws the same cases. Routines that take a flag are
 * checked on both the flag and whether the output was written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "kit/maths/vsy_Frame.h"
#include "kit/tests/KitTestSupport.h"

namespace frame_test {

namespace {

const double kPi = 3.141592653589793;

// Exact comparison, for results that must come without rounding, such as snapped axes and the
// identity.
void ExpectRows(const double* m, const double* expected, const std::string& what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], expected[i]) << what << " entry " << i;
}

// A direction parallel to v with the same sense.
void ExpectAlong(const double* row, const double* v, double tol, const std::string& what)
{
    // v need not be unit because each component is divided by its length, but v must be nonzero.
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(row[c], v[c] / n, tol) << what;
}

// Dot product of a frame row with v; zero means v lies in the plane normal to that row.
double DotRow(const double* row, const double* v)
{
    return row[0] * v[0] + row[1] * v[1] + row[2] * v[2];
}

// The right-handed rotation about the unit axis a by angle t acting on column vectors.
void Rotation(const double* a, double t, double* r)
{
    // Rodrigues' formula cI + s[a]x + (1-c)aa^T written entry by entry. a must already be unit,
    // since nothing is normalised here. For a = z and t = pi/2 the rows are (0,-1,0), (1,0,0),
    // (0,0,1).
    const double c = std::cos(t), s = std::sin(t), k = 1 - c;
    const double m[9] = {c + k * a[0] * a[0],        k * a[0] * a[1] - s * a[2], k * a[0] * a[2] + s * a[1],
                         k * a[0] * a[1] + s * a[2], c + k * a[1] * a[1],        k * a[1] * a[2] - s * a[0],
                         k * a[0] * a[2] - s * a[1], k * a[1] * a[2] + s * a[0], c + k * a[2] * a[2]};
    for (int i = 0; i < 9; ++i)
        r[i] = m[i];
}

void Product(const double* a, const double* b, double* c)
{
    // Row-major product: entry (i, j) is row i of a times column j of b. c must not alias a or b,
    // since its entries are written while a and b are still being read.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

void Transposed(const double* a, double* t)
{
    // t must be a separate array; transposing into a itself would overwrite entries not yet read.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[3 * j + i] = a[3 * i + j];
}

// vsy_AngleDeg takes y before x and returns degrees, with 0 at the origin. A point just below the
// negative x axis, (-1e-12, -1), still gives 180 rather than -180.
TEST(KitFrame, PolarAngles)
{
    struct Case
    {
        double y, x, degrees;
    };
    const Case cases[] = {{1, 0, 90},      {-1, 0, -90}, {0, -1, 180},  {0, 0, 0},   {1e-12, 1, 0},
                          {1, 1e-12, 90},  {0, 1, 0},    {1, 1, 45},    {-1, -1, -135}, {1, -1, 135},
                          {-1e-12, -1, 180}, {1e-300, 0, 90}};
    for (const Case& c : cases)
        EXPECT_NEAR(vsy_AngleDeg(c.y, c.x), c.degrees, 1e-12) << c.y << ", " << c.x;
    // The axis angles must come out exactly, with no rounding.
    EXPECT_EQ(vsy_AngleDeg(1, 0), 90.0);
    EXPECT_EQ(vsy_AngleDeg(0, -1), 180.0);

    struct PolarCase
    {
        float a, b, r, angle;
    };
    const PolarCase polar[] = {{-1, -1, std::sqrt(2.0f), 225}, {0, -2, 2, 270}, {0, 2, 2, 90}, {0, 0, 0, 0},
                               {1, 1, std::sqrt(2.0f), 45},    {-1, 1, std::sqrt(2.0f), 135}, {1, -1, std::sqrt(2.0f), -45},
                               {-3, 0, 3, 180}};
    // Expected polar angles run from -45 for (1,-1) up to 270 for (0,-2), and (-1,-1) gives 225.
    // Converting back through vsy_PolarToCartf must recover the point within 1e-5.
    for (const PolarCase& p : polar) {
        float r = -1, angle = -1;
        vsy_CartToPolarf(p.a, p.b, &r, &angle);
        EXPECT_FLOAT_EQ(r, p.r) << p.a << ", " << p.b;
        EXPECT_NEAR(angle, p.angle, 1e-4) << p.a << ", " << p.b;
        float x, y;
        vsy_PolarToCartf(r, angle, &x, &y);
        EXPECT_NEAR(x, p.a, 1e-5);
        EXPECT_NEAR(y, p.b, 1e-5);
    }
}

// Small vector helpers, each checked against hand-worked numbers.
TEST(KitFrame, MeansSumsAndGathers)
{
    const double a[3] = {2, 0, 0}, b[3] = {0, 4, 0};
    double out[3];
    // Cross product into one of its inputs; normalising leaves a zero vector alone.
    double c[3] = {1, 2, 3};
    const double d[3] = {-2, 0, 5};
    // (1,2,3) x (-2,0,5) = (2*5-3*0, 3*(-2)-1*5, 1*0-2*(-2)) = (10, -11, 4). Using c as both input
    // and output checks that overwriting c does not spoil the result.
    vsy_VecCross(c, d, c);
    EXPECT_EQ(c[0], 10.0);
    EXPECT_EQ(c[1], -11.0);
    EXPECT_EQ(c[2], 4.0);
    double n[3] = {0, 3, -4}, zero[3] = {0, 0, 0};
    // (0,3,-4) has length 5, so the result is (0, 0.6, -0.8), compared exactly.
    vsy_VecNormalize(n);
    EXPECT_EQ(n[1], 0.6);
    EXPECT_EQ(n[2], -0.8);
    vsy_VecNormalize(zero);
    EXPECT_EQ(zero[0], 0.0);
    // The expected (3/√2, 3/√2, 0) is the unit bisector of x and y times 3, the mean of the
    // lengths 2 and 4.
    vsy_VecMeanDir(a, b, out);
    const double h = 3 / std::sqrt(2.0);
    EXPECT_NEAR(out[0], h, 1e-14);
    EXPECT_NEAR(out[1], h, 1e-14);
    EXPECT_EQ(out[2], 0.0);

    const double points[9] = {0, 0, 0, 3, 0, 6, 0, 3, 3};
    // The mean of (0,0,0), (3,0,6) and (0,3,3) is (1,1,3). A count of 0 is expected to give zeros.
    vsy_PointMean(points, 3, out);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 3.0);
    vsy_PointMean(points, 0, out);
    EXPECT_EQ(out[0], 0.0);

    const double w[3] = {1, 2, -1};
    // Weights 1, 2, -1 give x = 0+6-0 = 6, y = 0+0-3 = -3, z = 0+12-3 = 9. A count of 0 here, and
    // of -1 in the float form below, gives zeros.
    vsy_WeightSum(3, points, w, out);
    EXPECT_EQ(out[0], 6.0);
    EXPECT_EQ(out[1], -3.0);
    EXPECT_EQ(out[2], 9.0);
    vsy_WeightSum(0, points, w, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2], 0.0);
    const float pf[6] = {1, 2, 3, 4, 5, 6}, wf[2] = {0.5f, 2};
    float of[3];
    vsy_WeightSumf(2, pf, wf, of);
    EXPECT_EQ(of[0], 8.5f);
    EXPECT_EQ(of[1], 11.0f);
    EXPECT_EQ(of[2], 13.5f);
    vsy_WeightSumf(-1, pf, wf, of);
    EXPECT_EQ(of[1], 0.0f);

    // Two vectors of four values.
    const float data[8] = {1, 2, 3, 4, 3, 4, 5, 6};
    float mean[4];
    // Two 4-value vectors are averaged element by element: (1+3)/2 = 2 and (4+6)/2 = 5.
    vsy_VecMeanf(4, data, 2, mean);
    EXPECT_EQ(mean[0], 2.0f);
    EXPECT_EQ(mean[3], 5.0f);

    const float src[9] = {0, 1, 2, 10, 11, 12, 20, 21, 22};
    const int index[3] = {2, 0, 2};
    float dst[9];
    // Each index copies a whole triple: 2 copies src[6..8] and 0 copies src[0..2]. The same index
    // may appear more than once.
    vsy_GatherVec3f(src, 3, index, dst);
    const float gathered[9] = {20, 21, 22, 0, 1, 2, 20, 21, 22};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dst[i], gathered[i]);
    const std::int64_t lsrc[6] = {1, 2, 3, 4, 5, 6};
    std::int64_t ldst[4];
    const int lindex[2] = {2, 1};
    // With records of two values, index 2 copies (5,6) and index 1 copies (3,4).
    vsy_GatherLong(2, lsrc, 2, lindex, ldst);
    EXPECT_EQ(ldst[0], 5);
    EXPECT_EQ(ldst[1], 6);
    EXPECT_EQ(ldst[2], 3);
    EXPECT_EQ(ldst[3], 4);
}

// Random A and B from a fixed seed are multiplied both by the library and by Product on explicit
// transposes. The three variants compute A B, A B^T and A^T B.
TEST(KitFrame, MatrixProductsAgainstDirectComputation)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-2, 2);
    double a[9], b[9], at[9], bt[9], ref[9], c[9];
    for (int i = 0; i < 9; ++i) {
        a[i] = u(rng);
        b[i] = u(rng);
    }
    Transposed(a, at);
    Transposed(b, bt);
    auto expectEq = [](const double* x, const double* y, const char* what) {
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(x[i], y[i], 1e-14) << what << " " << i;
    };
    Product(a, b, ref);
    vsy_MatMult(a, b, c);
    expectEq(c, ref, "A B");
    Product(a, bt, ref);
    vsy_MatMultTrans(a, b, c);
    expectEq(c, ref, "A B^T");
    Product(at, b, ref);
    vsy_MatTransMult(a, b, c);
    expectEq(c, ref, "A^T B");
    // Output into an input.
    double inplace[9];
    for (int i = 0; i < 9; ++i)
        inplace[i] = a[i];
    // Writing the output over an input must still give A B.
    vsy_MatMult(inplace, b, inplace);
    Product(a, b, ref);
    expectEq(inplace, ref, "in place");
    for (int i = 0; i < 9; ++i)
        inplace[i] = a[i];
    vsy_MatTranspose(inplace);
    expectEq(inplace, at, "transpose");

    // Single precision reads by columns: stored column-major, the same products.
    float af[9], bf[9], cf[9];
    // af and bf hold A and B column-major, with entry (i,j) at i+3j. The float products are
    // compared with the same double references read by columns, using a float tolerance.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            af[i + 3 * j] = static_cast<float>(a[3 * i + j]);
            bf[i + 3 * j] = static_cast<float>(b[3 * i + j]);
        }
    auto expectCols = [&](const double* r, const char* what) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(cf[i + 3 * j], r[3 * i + j], 1e-5) << what;
    };
    Product(a, b, ref);
    vsy_MatMultf(af, bf, cf);
    expectCols(ref, "A B (f)");
    Product(a, bt, ref);
    vsy_MatMultTransf(af, bf, cf);
    expectCols(ref, "A B^T (f)");
    Product(at, b, ref);
    vsy_MatTransMultf(af, bf, cf);
    expectCols(ref, "A^T B (f)");
    // After the in-place transpose, entry i+3j holds a(j,i).
    vsy_MatTransposef(af);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(af[i + 3 * j], static_cast<float>(a[3 * j + i]));

    float m4a[16], m4b[16], m4c[16];
    for (int i = 0; i < 16; ++i) {
        m4a[i] = static_cast<float>(i + 1);
        m4b[i] = static_cast<float>(16 - i);
    }
    // The 4x4 product is checked exactly against the same row-major float sum. Integer-valued
    // entries keep every sum exact.
    vsy_MatMult4f(m4a, m4b, m4c);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m4a[4 * i + k] * m4b[4 * k + j];
            EXPECT_EQ(m4c[4 * i + j], s);
        }
}

// Both vsy_RotVecToMat and vsy_RodriguesMat turn an axis-times-angle vector into a matrix;
// vsy_RotMatToVec goes back.
TEST(KitFrame, RotationVectors)
{
    // A quarter turn about z: exact through the snapping, up to rounding by the direct form.
    const double quarter[3] = {0, 0, kPi / 2};
    const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    double m[9], v[3];
    vsy_RotVecToMat(quarter, m);
    ExpectRows(m, expected, "quarter turn");
    vsy_RodriguesMat(quarter, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-15);

    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The identity gives the zero vector, and a half turn about z gives (0, 0, pi).
    vsy_RotMatToVec(identity, v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    const double half[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    vsy_RotMatToVec(half, v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_NEAR(v[2], kPi, 1e-15);
    const double zero[3] = {0, 0, 0};
    vsy_RotVecToMat(zero, m);
    ExpectRows(m, identity, "zero vector");
    vsy_RodriguesMat(zero, m);
    ExpectRows(m, identity, "zero vector, direct");

    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    // Every tenth trial uses a tiny angle, 1e-6·(trial+1), and the next uses an angle just below
    // pi. Within 1e-4 of pi, the back conversion is allowed 1e-6 instead of 1e-10.
    for (int trial = 0; trial < 1000; ++trial) {
        double axis[3] = {u(rng), u(rng), u(rng)};
        const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& c : axis)
            c /= n;
        // Angles across 0..pi, including tiny ones and ones near a half turn.
        double angle = (u(rng) + 1) / 2 * kPi;
        if (trial % 10 == 0)
            angle = 1e-6 * (trial + 1);
        if (trial % 10 == 1)
            angle = kPi - 1e-7 * trial;
        const double rv[3] = {axis[0] * angle, axis[1] * angle, axis[2] * angle};
        double ref[9], mv[9], md[9];
        Rotation(axis, angle, ref);
        vsy_RotVecToMat(rv, mv);
        vsy_RodriguesMat(rv, md);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(mv[i], ref[i], 1e-12) << "trial " << trial;
            EXPECT_NEAR(md[i], ref[i], 1e-12) << "trial " << trial;
        }
        ExpectRightHandedFrame(mv, 1e-14, "rotation matrix");
        // For R = Rotation(a, t), R(2,1) - R(1,2) = (k a1 a2 + s a0) - (k a1 a2 - s a0) = 2 sin t
        // · a_x.
        EXPECT_NEAR(mv[7] - mv[5], 2 * std::sin(angle) * axis[0], 1e-12);
        // Back to the vector.
        vsy_RotMatToVec(ref, v);
        const double tol = angle > kPi - 1e-4 ? 1e-6 : 1e-10;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[c], rv[c], tol) << "trial " << trial << " angle " << angle;
        // Whole turns added to the vector leave the matrix alone.
        const double turns = angle + 2 * kPi * (1 + trial % 3);
        const double big[3] = {axis[0] * turns, axis[1] * turns, axis[2] * turns};
        vsy_RotVecToMat(big, mv);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(mv[i], ref[i], 1e-11) << "trial " << trial;
    }
}

// Angles are in degrees, with a count of how many are given. The flag is 0 for all-zero angles and
// 1 for every nonzero set tried.
TEST(KitFrame, EulerAngles)
{
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double m[9], angles[3];
    int flag = -1;
    const double none[3] = {0, 0, 0};
    vsy_EulerToMat(m, 3, none, &flag);
    EXPECT_EQ(flag, 0);
    ExpectRows(m, identity, "no angles");
    const double quarter[3] = {90, 0, 0};
    vsy_EulerToMat(m, 3, quarter, &flag);
    EXPECT_EQ(flag, 1);
    const double q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // These rows are the transpose of a 90 degree turn about z, consistent with (Rz Rx Ry)^T
    // below.
    ExpectRows(m, q, "90, 0, 0");
    // One angle: about z only (the others are not read).
    const double one[1] = {90};
    vsy_EulerToMat(m, 1, one, &flag);
    EXPECT_EQ(flag, 1);
    ExpectRows(m, q, "one angle");
    const double onezero[1] = {0};
    vsy_EulerToMat(m, 1, onezero, &flag);
    EXPECT_EQ(flag, 0);

    const double a[3] = {10, 20, 30};
    vsy_EulerToMat(m, 3, a, &flag);
    vsy_MatToEuler(angles, m);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(angles[i], a[i], 1e-12);
    // The first branch: a pitch of 90 degrees.
    const double pole[3] = {30, 90, 0};
    vsy_EulerToMat(m, 3, pole, &flag);
    vsy_MatToEuler(angles, m);
    EXPECT_NEAR(angles[0], 30, 1e-12);
    // At a pitch of 90 the first and last angles act about the same axis. The expected split puts
    // all of the turn, 30, into the first angle and returns 0 for the last.
    EXPECT_EQ(angles[1], 90.0);
    EXPECT_EQ(angles[2], 0.0);

    // Against the product (Rz(a0) Rx(a1) Ry(a2))^T, and back, for random angles.
    std::mt19937 rng(23);
    // Pitch stays within ±85 degrees, away from that pole, so the back conversion can be compared
    // to 1e-9.
    std::uniform_real_distribution<double> u(-179, 179), pitch(-85, 85);
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    for (int trial = 0; trial < 500; ++trial) {
        const double e[3] = {u(rng), pitch(rng), u(rng)};
        double rz[9], rx[9], ry[9], t[9], r[9], ref[9];
        Rotation(ez, e[0] * kPi / 180, rz);
        Rotation(ex, e[1] * kPi / 180, rx);
        Rotation(ey, e[2] * kPi / 180, ry);
        Product(rz, rx, t);
        Product(t, ry, r);
        Transposed(r, ref);
        vsy_EulerToMat(m, 3, e, &flag);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], ref[i], 1e-14);
        ExpectRightHandedFrame(m, 1e-14, "euler");
        vsy_MatToEuler(angles, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(angles[i], e[i], 1e-9) << "trial " << trial;
        float mf[9];
        const float ef[3] = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])};
        // The float form must agree with the double reference to float precision.
        vsy_EulerToMatf(mf, 3, ef, &flag);
        EXPECT_EQ(flag, 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(mf[i], ref[i], 1e-6);
    }
    float mf[9];
    const float quarterf[3] = {90, 0, 0};
    vsy_EulerToMatf(mf, 3, quarterf, &flag);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(mf[i], static_cast<float>(q[i]));
}

// Axis 1, 2 or 3 selects x, y or z, and the result is the transposed rotation. vsy_AxisAngleMat
// gives the same for any axis and normalises it first.
TEST(KitFrame, AxisRotations)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1, 1);
    const double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int trial = 0; trial < 100; ++trial) {
        const double angle = u(rng) * kPi;
        // The direction cosines of a turn about a global axis are the transposed rotation.
        for (int axis = 1; axis <= 3; ++axis) {
            double m[9], r[9], rt[9], g[9];
            int flag = -1;
            // Each axis is checked three ways: vsy_AxisRotMat, vsy_AxisAngleMat with a unit axis,
            // and the float form, all against Rotation transposed.
            vsy_AxisRotMat(m, axis, angle);
            Rotation(axes[axis - 1], angle, r);
            Transposed(r, rt);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(m[i], rt[i], 1e-15);
            vsy_AxisAngleMat(g, axes[axis - 1], angle, &flag);
            EXPECT_EQ(flag, 0);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(g[i], rt[i], 1e-15);
            float mf[9];
            vsy_AxisRotMatf(mf, axis, static_cast<float>(angle));
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(mf[i], rt[i], 1e-6);
        }
        // An arbitrary (not normalised) axis.
        const double axis[3] = {u(rng), u(rng), u(rng)};
        const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        const double unit[3] = {axis[0] / n, axis[1] / n, axis[2] / n};
        double m[9], r[9], rt[9];
        int flag = -1;
        vsy_AxisAngleMat(m, axis, angle, &flag);
        EXPECT_EQ(flag, 0);
        Rotation(unit, angle, r);
        Transposed(r, rt);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], rt[i], 1e-14);
        ExpectRightHandedFrame(m, 1e-14, "axis-angle");
    }
    // A zero axis sets flag 1 and leaves m unwritten, so the 5s stay. Axis number 4 gives the
    // identity.
    double m[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    int flag = -1;
    const double zero[3] = {0, 0, 0};
    vsy_AxisAngleMat(m, zero, 1.0, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(m[0], 5.0);
    vsy_AxisRotMat(m, 4, 1.0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectRows(m, identity, "axis 4");
}

TEST(KitFrame, FramesFromRandomDirectionsAreOrthonormalAndRightHanded)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(-1, 1);
    // Each builder must return a right-handed orthonormal frame with its named axis along the
    // input. Every 7th trial zeros one component, every 11th puts v almost in the y = 0 plane near
    // z, and every 13th stretches y to 5.
    for (int trial = 0; trial < 2000; ++trial) {
        double v[3] = {u(rng), u(rng), u(rng)}, w[3] = {u(rng), u(rng), u(rng)};
        // Some directions on or near the axes and some with tiny components.
        if (trial % 7 == 0)
            v[trial % 3] = 0;
        if (trial % 11 == 0) {
            v[0] = 1e-13;
            v[1] = 0;
            v[2] = 0.5 + std::fabs(v[2]);
        }
        if (trial % 13 == 0) {
            v[1] = 5;
        }
        const std::string what = "trial " + std::to_string(trial);
        double m[9];
        int flag = -1;
        vsy_FrameFromNormal(m, v);
        ExpectRightHandedFrame(m, 1e-14, "normal " + what);
        ExpectAlong(m + 6, v, 1e-12, "normal z " + what);
        vsy_FrameFromZMin(m, v);
        ExpectRightHandedFrame(m, 1e-14, "zmin " + what);
        ExpectAlong(m + 6, v, 1e-14, "zmin z " + what);
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double unit[3] = {v[0] / n, v[1] / n, v[2] / n};
        vsy_FrameFromZDir(m, unit);
        ExpectRightHandedFrame(m, 1e-14, "zdir " + what);
        // vsy_FrameFromZDir takes a unit direction, and its first component must come back exactly
        // in the z' row.
        EXPECT_EQ(m[6], unit[0]);
        vsy_FrameFromXMin(m, v);
        ExpectRightHandedFrame(m, 1e-14, "xmin " + what);
        ExpectAlong(m, v, 1e-14, "xmin x " + what);
        vsy_FrameFromXDir(m, v);
        ExpectRightHandedFrame(m, 1e-14, "xdir " + what);
        ExpectAlong(m, v, 1e-14, "xdir x " + what);
        EXPECT_GE(m[4], 0.0) << "xdir: y' towards the y axis " << what;
        // vsy_FrameFromXY puts x' along v and keeps w in the x'-y' plane on the positive y' side.
        // vsy_FrameFromZX does the same with z' along v and w on the positive x' side.
        vsy_FrameFromXY(m, v, w, &flag);
        EXPECT_EQ(flag, 0);
        ExpectRightHandedFrame(m, 1e-14, "xy " + what);
        ExpectAlong(m, v, 1e-12, "xy x " + what);
        EXPECT_NEAR(DotRow(m + 6, w), 0.0, 1e-12) << "xy: w in the x'-y' plane " << what;
        EXPECT_GT(DotRow(m + 3, w), 0.0) << what;
        vsy_FrameFromZX(m, v, w, &flag);
        EXPECT_EQ(flag, 0);
        ExpectRightHandedFrame(m, 1e-14, "zx " + what);
        ExpectAlong(m + 6, v, 1e-12, "zx z " + what);
        EXPECT_NEAR(DotRow(m + 3, w), 0.0, 1e-12) << "zx: w in the z'-x' plane " << what;
        EXPECT_GT(DotRow(m, w), 0.0) << what;

        // Frames from points: the kinds' axes and planes.
        const double o[3] = {u(rng), u(rng), u(rng)};
        const double p1[3] = {o[0] + v[0], o[1] + v[1], o[2] + v[2]};
        const double p2[3] = {o[0] + w[0], o[1] + w[1], o[2] + w[2]};
        for (int kind = 0; kind <= 4; ++kind) {
            vsy_FrameFromPoints(m, kind, o, p1, p2, &flag);
            const std::string k = "kind " + std::to_string(kind) + " " + what;
            EXPECT_EQ(flag, 0) << k;
            ExpectRightHandedFrame(m, 1e-14, k);
            // Kinds 0 and 1 put x' along o->p1, kinds 2 and 3 put z' there, and kind 4 puts x'
            // along o->p2. The other point lies in the plane normal to z' for kind 0 and normal to
            // y' otherwise.
            const double* along = kind == 4 ? w : v;
            const double* other = kind == 4 ? v : w;
            ExpectAlong(kind == 2 || kind == 3 ? m + 6 : m, along, 1e-12, k);
            // The normal of the plane that holds the other point.
            const double* normal = kind == 0 ? m + 6 : m + 3;
            EXPECT_NEAR(DotRow(normal, other), 0.0, 1e-12) << k;
        }
    }
}

TEST(KitFrame, FrameSpecialCases)
{
    double m[9];
    int flag = -1;
    // x' along y switches to the z reference axis.
    const double y[3] = {0, 1, 0};
    vsy_FrameFromXDir(m, y);
    // The rows are x' = y, y' = z and z' = x.
    const double xdirY[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    ExpectRows(m, xdirY, "xdir along y");
    // Tiny components are snapped: exact axes.
    const double nearZ[3] = {1e-13, -1e-13, 2};
    vsy_FrameFromNormal(m, nearZ);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectRows(m, identity, "normal near z");
    const double nearX[3] = {3, 1e-13, 0}, towardsY[3] = {1e-13, 1, 0};
    vsy_FrameFromXY(m, nearX, towardsY, &flag);
    EXPECT_EQ(flag, 0);
    ExpectRows(m, identity, "xy near the axes");
    vsy_FrameFromZX(m, nearZ, nearX, &flag);
    EXPECT_EQ(flag, 0);
    ExpectRows(m, identity, "zx near the axes");
    // Parallel directions set the flag; a zero x direction is the x axis.
    const double x2[3] = {2, 0, 0}, x5[3] = {-5, 0, 0}, zero[3] = {0, 0, 0};
    // For parallel directions the flag is set. x' is still the unit x axis, the y' row starts with
    // w's raw -5, and z' is zero.
    vsy_FrameFromXY(m, x2, x5, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[3], -5.0);
    EXPECT_EQ(m[6] * m[6] + m[7] * m[7] + m[8] * m[8], 0.0);
    vsy_FrameFromXY(m, zero, y, &flag);
    EXPECT_EQ(flag, 0);
    ExpectRows(m, identity, "xy with zero x direction");
    vsy_FrameFromZX(m, x2, x5, &flag);
    EXPECT_EQ(flag, 1);
    vsy_FrameFromZX(m, zero, y, &flag);
    EXPECT_EQ(flag, 1);
    vsy_FrameFromXMin(m, zero);
    ExpectRows(m, identity, "xmin of zero");

    // Points that define no frame: flag 1 and nothing written, for every kind.
    const double o[3] = {1, 2, 3}, p[3] = {2, 2, 3}, q[3] = {3, 2, 3};
    // In each pair, one point coincides with o, or both points lie on one line through o.
    const double* bad[][2] = {{o, p}, {p, o}, {p, q}};
    for (int kind = 0; kind <= 4; ++kind) {
        for (auto& pair : bad) {
            double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
            vsy_FrameFromPoints(untouched, kind, o, pair[0], pair[1], &flag);
            EXPECT_EQ(flag, 1) << "kind " << kind;
            EXPECT_EQ(untouched[0], 7.0);
        }
    }
    double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    const double r[3] = {1, 3, 3};
    // Kind 5 is outside 0..4: the flag stays 0, yet nothing is written.
    vsy_FrameFromPoints(untouched, 5, o, p, r, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(untouched[0], 7.0);
    // o->p is (1,0,0) and o->r is (0,1,0), so kind 0 gives the identity.
    vsy_FrameFromPoints(m, 0, o, p, r, &flag);
    EXPECT_EQ(flag, 0);
    ExpectRows(m, identity, "points along the axes");

    // Element frames: a triangle along its first edge; a quadrilateral from its diagonals.
    const double tri[9] = {1, 1, 0, 3, 1, 0, 1, 5, 0};
    vsy_FrameFromElem(m, 3, tri);
    ExpectRows(m, identity, "triangle");
    const double quad[12] = {0, 0, 1, 2, 0, 1, 2, 1, 1, 0, 1, 1};
    // The diagonals are (2,1,0) and (2,-1,0). Their unit sum is along +x, and the normal is +z, so
    // m[8] is 1.
    vsy_FrameFromElem(m, 4, quad);
    ExpectRightHandedFrame(m, 1e-15, "quadrilateral");
    EXPECT_NEAR(m[8], 1.0, 1e-15);
    // x' bisects the diagonals p0->p2 and p3->p1.
    const double d1[3] = {2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0}, d2[3] = {2 / std::sqrt(5.0), -1 / std::sqrt(5.0), 0};
    const double bis[3] = {d1[0] + d2[0], d1[1] + d2[1], 0};
    ExpectAlong(m, bis, 1e-15, "quadrilateral x");
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(-1, 1);
    // Random corners may make poorly shaped elements; only orthonormality and handedness are
    // checked, at 1e-13.
    for (int trial = 0; trial < 200; ++trial) {
        double pts[12];
        for (double& c : pts)
            c = u(rng);
        vsy_FrameFromElem(m, 3, pts);
        ExpectRightHandedFrame(m, 1e-13, "random triangle");
        vsy_FrameFromElem(m, 4, pts);
        ExpectRightHandedFrame(m, 1e-13, "random quadrilateral");
    }
    // The single-precision normal frame.
    float mf[9];
    const float nf[3] = {0, 0, 1};
    vsy_FrameFromNormalf(mf, nf);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(mf[i], static_cast<float>(identity[i]));
}

TEST(KitFrame, NearestOrthonormalMatrix)
{
    // Q is orthonormal and Q^T A is symmetric (the stretch of the polar decomposition),
    // to the precision a random (sometimes ill-conditioned) matrix allows; rows near a
    // rotation come back close to it.
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 100; ++trial) {
        double a[9], q[9], qt[9], s[9];
        for (double& v : a)
            v = u(rng);
        int flag = -1;
        vsy_MatOrthonormalize(a, q, &flag);
        ASSERT_EQ(flag, 0);
        // QᵀQ must be the identity; i % 4 == 0 picks the diagonal indices 0, 4 and 8.
        Transposed(q, qt);
        Product(qt, q, s);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(s[i], i % 4 == 0 ? 1 : 0, 1e-9) << trial;
        // QᵀA is symmetric when the entry pairs (0,1)/(1,0), (0,2)/(2,0) and (1,2)/(2,1) agree.
        Product(qt, a, s);
        EXPECT_NEAR(s[1], s[3], 1e-9) << trial;
        EXPECT_NEAR(s[2], s[6], 1e-9) << trial;
        EXPECT_NEAR(s[5], s[7], 1e-9) << trial;
    }
    const double axis[3] = {0, 0.6, 0.8};
    double r[9], noisy[9], q[9];
    Rotation(axis, 0.7, r);
    for (int i = 0; i < 9; ++i)
        noisy[i] = r[i] * (1 + 1e-3 * u(rng));
    int flag = -1;
    vsy_MatOrthonormalize(noisy, q, &flag);
    EXPECT_EQ(flag, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(q[i], r[i], 2e-3);
    // Rows in one plane: degenerate, nothing written.
    const double flat[9] = {1, 0, 0, 0, 1, 0, 1, 1, 0};
    for (double& v : q)
        v = -7;
    vsy_MatOrthonormalize(flat, q, &flag);
    EXPECT_EQ(flag, 1);
    // The -7 left in q shows that nothing was written.
    EXPECT_EQ(q[0], -7);
}

} // namespace

} // namespace frame_test
