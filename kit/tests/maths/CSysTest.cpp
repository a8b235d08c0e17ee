#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "kit/maths/vsy_CSys.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/tests/KitTestSupport.h"

namespace c_sys_test {

namespace {

const double kPi = 3.141592653589793;

class KitCSysTest : public KitTest
{
};

void ExpectPoint(const double* p, double x, double y, double z, double tol, const std::string& what)
{
    EXPECT_NEAR(p[0], x, tol) << what;
    EXPECT_NEAR(p[1], y, tol) << what;
    EXPECT_NEAR(p[2], z, tol) << what;
}

TEST_F(KitCSysTest, NewSystemAndSetters)
{
    vsy_CSys* cs = vsy_CSysBegin();
    ASSERT_NE(cs, nullptr);
    int type = 0;
    double origin[3], m[9];
    vsy_CSysGet(cs, &type, origin, m);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(cs->radius, 1.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(origin[0], 0.0);

    const double o[3] = {1, 2, 3};
    const double rot[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vsy_CSysSetRadius(cs, 4.0);
    vsy_CSysSetMatrix(cs, 2, o, rot);
    vsy_CSysGet(cs, &type, origin, m);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(origin[2], 3.0);
    EXPECT_EQ(m[1], 1.0);
    // Type alone: global origin and identity, the radius kept.
    vsy_CSysSetType(cs, 5);
    vsy_CSysGet(cs, &type, origin, m);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(origin[2], 0.0);
    EXPECT_EQ(m[1], 0.0);
    EXPECT_EQ(cs->radius, 4.0);
    vsy_CSysSetTypeOrigin(cs, 3, o);
    vsy_CSysGet(cs, &type, origin, m);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(origin[1], 2.0);
    EXPECT_EQ(m[0], 1.0);

    // Single precision in and out; tiny values become 0 on the way out.
    const float of[3] = {0.5f, 1e-38f, 2.0f};
    const float rf[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vsy_CSysSetRecord(cs, 6, of, rf);
    vsy_CSysGet(cs, &type, origin, m);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(origin[0], 0.5);
    EXPECT_EQ(origin[1], static_cast<double>(1e-38f));
    EXPECT_EQ(m[3], -1.0);
    float ofo[3], mfo[9];
    vsy_CSysGetf(cs, &type, ofo, mfo);
    EXPECT_EQ(ofo[0], 0.5f);
    EXPECT_EQ(ofo[1], 0.0f);
    EXPECT_EQ(mfo[1], 1.0f);
    expectNoReport();
    vsy_CSysEnd(cs);
}

TEST_F(KitCSysTest, CreationFailure)
{
    failAllocation(1);
    EXPECT_EQ(vsy_CSysBegin(), nullptr);
    expectReport("CSys", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitCSysTest, PointConversions)
{
    vsy_CSys* cs = vsy_CSysBegin();
    double g[3], l[3];
    struct Case
    {
        int type;
        double radius;
        double local[3];
        double global[3];
        bool back; // the local point is the one FromGlobal gives
    };
    const Case cases[] = {
        {1, 1, {1, 2, 3}, {1, 2, 3}, true},
        {2, 1, {2, 90, 5}, {0, 2, 5}, true},
        {3, 1, {1, 0, 90}, {0, 0, 1}, true},
        {4, 1, {1, 0, 0}, {0, 0, 1}, true},
        {4, 1, {2, 90, 90}, {0, 2, 0}, true},
        {5, 10, {1, 0, 0}, {11, 0, 0}, true},
        {5, 10, {1, 90, 90}, {0, 10, 1}, true},
        {6, 1, {3, 0, 2}, {0, 2, 3}, true},
        {6, 1, {3, 90, 2}, {2, 0, 3}, true},
        {7, 1, {3, 4, 5}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        vsy_CSysSetType(cs, c.type);
        vsy_CSysSetRadius(cs, c.radius);
        const std::string what = "type " + std::to_string(c.type);
        vsy_CSysToGlobal(cs, 1, c.local, g);
        ExpectPoint(g, c.global[0], c.global[1], c.global[2], 1e-14, what);
        if (c.back) {
            vsy_CSysFromGlobal(cs, 1, c.global, l);
            ExpectPoint(l, c.local[0], c.local[1], c.local[2], 1e-12, what + " back");
        }
        // The same in radians.
        const bool thirdIsAngle = c.type >= 3 && c.type <= 5;
        const double rad[3] = {c.local[0], c.local[1] * kPi / 180, thirdIsAngle ? c.local[2] * kPi / 180 : c.local[2]};
        if (c.type >= 2 && c.type <= 5) {
            vsy_CSysToGlobal(cs, 0, rad, g);
            ExpectPoint(g, c.global[0], c.global[1], c.global[2], 1e-14, what + " radians");
        }
    }

    // Angles that a point does not determine are 0.
    vsy_CSysSetType(cs, 2);
    const double onAxis[3] = {0, 0, 7};
    vsy_CSysFromGlobal(cs, 1, onAxis, l);
    ExpectPoint(l, 0, 0, 7, 0, "type 2 on the axis");
    const double negZero[3] = {-0.0, -0.0, 1};
    vsy_CSysFromGlobal(cs, 0, negZero, l);
    EXPECT_EQ(l[1], 0.0);
    // Azimuths in [0, 360), also just below the x axis.
    const double below[3] = {1, -1e-30, 0};
    vsy_CSysFromGlobal(cs, 1, below, l);
    EXPECT_GE(l[1], 0.0);
    EXPECT_LT(l[1], 360.0);
    const double third[3] = {0, -2, 0};
    vsy_CSysFromGlobal(cs, 1, third, l);
    EXPECT_NEAR(l[1], 270, 1e-12);
    for (int type = 3; type <= 6; ++type) {
        vsy_CSysSetType(cs, type);
        const double origin[3] = {0, 0, 0};
        vsy_CSysFromGlobal(cs, 1, origin, l);
        EXPECT_EQ(l[1], 0.0) << type;
        if (type != 5) {
            EXPECT_EQ(l[2], 0.0) << type;
        }
    }
    // Type 4 keeps a negative azimuth.
    vsy_CSysSetType(cs, 4);
    const double neg[3] = {0, -1, 0};
    vsy_CSysFromGlobal(cs, 1, neg, l);
    ExpectPoint(l, 1, 90, -90, 1e-12, "type 4 azimuth");

    // Single precision: tiny results become 0.
    vsy_CSysSetType(cs, 1);
    const float lf[3] = {1e-38f, 2, 3};
    float gf[3];
    vsy_CSysToGlobalf(cs, 0, lf, gf);
    EXPECT_EQ(gf[0], 0.0f);
    EXPECT_EQ(gf[2], 3.0f);
    vsy_CSysEnd(cs);
}

// A random right-handed orientation.
void RandomOrientation(std::mt19937& rng, double* m)
{
    std::uniform_real_distribution<double> u(-1, 1);
    const double angles[3] = {u(rng) * 180, u(rng) * 90, u(rng) * 180};
    int flag;
    vsy_EulerToMat(m, 3, angles, &flag);
}

// The local coordinates of a random point that the system maps one to one.
void RandomLocal(std::mt19937& rng, int type, double radius, double* l)
{
    std::uniform_real_distribution<double> u(0, 1);
    switch (type) {
    case 1:
        l[0] = u(rng) * 4 - 2;
        l[1] = u(rng) * 4 - 2;
        l[2] = u(rng) * 4 - 2;
        break;
    case 2:
        l[0] = 0.1 + u(rng) * 3;
        l[1] = u(rng) * 2 * kPi;
        l[2] = u(rng) * 4 - 2;
        break;
    case 3:
        l[0] = 0.1 + u(rng) * 3;
        l[1] = u(rng) * 2 * kPi;
        l[2] = (u(rng) - 0.5) * 0.98 * kPi;
        break;
    case 4:
        l[0] = 0.1 + u(rng) * 3;
        l[1] = 0.01 + u(rng) * 0.99 * kPi;
        l[2] = (u(rng) * 2 - 1) * 0.99 * kPi;
        break;
    case 5:
        l[0] = 0.1 + u(rng) * (radius - 0.2);
        l[1] = (u(rng) * 2 - 1) * 0.99 * kPi;
        l[2] = (u(rng) * 2 - 1) * 0.99 * kPi;
        break;
    default: // 6
        l[0] = u(rng) * 4 - 2;
        l[1] = u(rng) * 2 * kPi;
        l[2] = 0.1 + u(rng) * 3;
        break;
    }
}

TEST_F(KitCSysTest, RandomSystemsRoundTripAndLocalBases)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(-5, 5);
    vsy_CSys* cs = vsy_CSysBegin();
    for (int trial = 0; trial < 600; ++trial) {
        const int type = 1 + trial % 6;
        double m[9];
        RandomOrientation(rng, m);
        const double origin[3] = {u(rng), u(rng), u(rng)};
        vsy_CSysSetMatrix(cs, type, origin, m);
        const double radius = 2 + std::fabs(u(rng));
        vsy_CSysSetRadius(cs, radius);
        double l[3], g[3], back[3];
        RandomLocal(rng, type, radius, l);
        if (type == 6 && trial % 4 == 0)
            l[0] = trial % 8 == 0 ? 0.0 : -1.5; // on and below the local x-y plane
        const std::string what = "type " + std::to_string(type) + " trial " + std::to_string(trial);
        vsy_CSysToGlobal(cs, 0, l, g);
        vsy_CSysFromGlobal(cs, 0, g, back);
        ExpectPoint(back, l[0], l[1], l[2], 1e-11, what);
        // Degrees give the same point.
        const bool thirdIsAngle = type >= 3 && type <= 5;
        const double ld[3] = {l[0], type == 1 ? l[1] : l[1] * 180 / kPi, thirdIsAngle ? l[2] * 180 / kPi : l[2]};
        double gd[3];
        vsy_CSysToGlobal(cs, 1, ld, gd);
        ExpectPoint(gd, g[0], g[1], g[2], 1e-12, what + " degrees");

        // The basis at the point: orthonormal, right-handed, row i along the growth of
        // local coordinate i (a central difference of the mapping).
        double basis[9];
        vsy_CSysLocalBasis(cs, g, basis);
        ExpectRightHandedFrame(basis, 1e-12, what);
        for (int i = 0; i < 3; ++i) {
            const double h = 1e-6;
            double lp[3] = {l[0], l[1], l[2]}, lm[3] = {l[0], l[1], l[2]}, gp[3], gm[3];
            lp[i] += h;
            lm[i] -= h;
            vsy_CSysToGlobal(cs, 0, lp, gp);
            vsy_CSysToGlobal(cs, 0, lm, gm);
            double d[3] = {gp[0] - gm[0], gp[1] - gm[1], gp[2] - gm[2]};
            const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(basis[3 * i + c], d[c] / n, 1e-7) << what << " direction " << i;
        }
        float gf[3] = {static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
        float basisf[9];
        vsy_CSysLocalBasisf(cs, gf, basisf);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(basisf[i], basis[i], 1e-5) << what;
    }
    vsy_CSysEnd(cs);
}

TEST_F(KitCSysTest, LocalBasisWhereDirectionsAreUndefined)
{
    vsy_CSys* cs = vsy_CSysBegin();
    double basis[9];
    // Any rectangular (or unknown) system gives its orientation.
    std::mt19937 rng(43);
    double m[9];
    RandomOrientation(rng, m);
    const double origin[3] = {1, -2, 3};
    const double somewhere[3] = {4, 5, 6};
    for (int type : {1, 9}) {
        vsy_CSysSetMatrix(cs, type, origin, m);
        vsy_CSysLocalBasis(cs, somewhere, basis);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(basis[i], m[i]) << "type " << type;
    }
    // An orientation that permutes the axes keeps frame positions exact.
    const double perm[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    auto at = [&](double x, double y, double z, double* g) {
        for (int c = 0; c < 3; ++c)
            g[c] = origin[c] + x * perm[c] + y * perm[3 + c] + z * perm[6 + c];
    };
    double g[3];
    // The orientation itself on the axis of types 2, 5 and 6, at the origin of types 3 and
    // 4 and on the ring of type 5.
    struct Case
    {
        int type;
        double x, y, z;
    };
    const Case same[] = {{2, 0, 0, 4}, {6, 0, 0, -4}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 1}, {5, 2, 0, 0}, {5, 0, -2, 0}};
    for (const Case& c : same) {
        vsy_CSysSetMatrix(cs, c.type, origin, perm);
        vsy_CSysSetRadius(cs, 2.0);
        at(c.x, c.y, c.z, g);
        vsy_CSysLocalBasis(cs, g, basis);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(basis[i], perm[i]) << "type " << c.type;
    }
    // On the z axis of the spherical types, away from the origin: the directions of
    // azimuth 0 (radial along z, azimuthal along y), a full frame.
    for (int type : {3, 4}) {
        for (double z : {2.0, -2.0}) {
            vsy_CSysSetMatrix(cs, type, origin, perm);
            at(0, 0, z, g);
            vsy_CSysLocalBasis(cs, g, basis);
            const std::string what = "pole of type " + std::to_string(type);
            ExpectRightHandedFrame(basis, 0.0, what);
            const double sign = z > 0 ? 1 : -1;
            const double* azimuthal = basis + (type == 3 ? 3 : 6);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(basis[c], sign * perm[6 + c]) << what;
                EXPECT_EQ(azimuthal[c], perm[3 + c]) << what;
            }
        }
    }
    // The axial-first cylinder: the axial direction is local z also on and below the x-y
    // plane.
    for (double z : {1.0, 0.0, -1.0}) {
        vsy_CSysSetMatrix(cs, 6, origin, perm);
        at(0, 3, z, g);
        vsy_CSysLocalBasis(cs, g, basis);
        const double expected[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0}; // z'; x', where the angle grows; y'
        double global[9];
        vsy_MatMult(expected, perm, global);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(basis[i], global[i]) << "z " << z;
    }
    vsy_CSysEnd(cs);
}

// The additional rotation of an Abaqus *ORIENTATION: its second data line names a local
// direction and an angle, and the other two local directions turn by that angle about the named
// one in the right-hand sense, so that 90 degrees about local direction 3 take local direction 1
// onto the former local direction 2 (and 2 onto the former -1). The orientation here has local 1
// along global y and local 2 along global -x (its first data line: a = (0, 1, 0), b = (-1, 0, 0)).
TEST_F(KitCSysTest, AdditionalRotationOfAnAbaqusOrientation)
{
    vsy_CSys* cs = vsy_CSysBegin();
    const double origin[3] = {0, 0, 0}, a[3] = {0, 1, 0}, b[3] = {-1, 0, 0};
    vsy_CSysSetPoints(cs, 0, 1, origin, a, b);
    int type;
    double o[3], m[9];
    vsy_CSysGet(cs, &type, o, m);
    const double defined[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], defined[i], 1e-15) << i;

    // "3, 90.": local 1 becomes global -x (the former local 2), local 2 global -y.
    vsy_CSysRotate(cs, 90.0 * kPi / 180.0, 3);
    vsy_CSysGet(cs, &type, o, m);
    const double about3[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], about3[i], 1e-15) << i;

    // Then "1, 30.": local 2 turns towards local 3 by 30 degrees.
    vsy_CSysRotate(cs, 30.0 * kPi / 180.0, 1);
    vsy_CSysGet(cs, &type, o, m);
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const double about1[9] = {-1, 0, 0, 0, -c, s, 0, s, c};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], about1[i], 1e-15) << i;
    ExpectRightHandedFrame(m, 1e-15, "after both rotations");
    expectNoReport();
    vsy_CSysEnd(cs);
}

TEST_F(KitCSysTest, OrientationFromPointsAxesAndRotation)
{
    vsy_CSys* cs = vsy_CSysBegin();
    int type;
    double o[3], m[9];
    // x' towards p1, p2 in the x'-y' plane.
    const double origin[3] = {1, 1, 1}, p1[3] = {1, 3, 1}, p2[3] = {0, 1, 1};
    vsy_CSysSetPoints(cs, 0, 2, origin, p1, p2);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(o[0], 1.0);
    const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    // z' towards p1 (kind 2).
    vsy_CSysSetPoints(cs, 2, 1, origin, p1, p2);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(m[7], 1.0);
    ExpectRightHandedFrame(m, 1e-15, "kind 2");
    expectNoReport();

    // Bad points and kinds are reported.
    vsy_CSysSetPoints(cs, 0, 3, origin, origin, p2);
    expectReport("vsy_CSysSetPoints", SYS_ERROR_COMPUTE, "Points define no frame");
    EXPECT_EQ(vsy_ObjectError(cs), SYS_ERROR_COMPUTE);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(type, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0 : 0.0);
    vsy_CSysSetPoints(cs, 5, 1, origin, p1, p2);
    expectReport("vsy_CSysSetPoints", SYS_ERROR_ENUM, "kind= 5");
    EXPECT_EQ(vsy_ObjectError(cs), SYS_ERROR_ENUM);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(type, 3);

    // Axis: rectangular at the global origin; others at p1 with z' towards p2.
    const double a[3] = {2, 0, 0}, b[3] = {2, 0, 5};
    vsy_CSysSetAxis(cs, 1, a, p1);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(o[0], 0.0);
    ExpectRightHandedFrame(m, 1e-15, "axis rectangular");
    EXPECT_EQ(m[0], 1.0);
    vsy_CSysSetAxis(cs, 2, a, b);
    vsy_CSysGet(cs, &type, o, m);
    EXPECT_EQ(o[0], 2.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0 : 0.0);
    const double c[3] = {2, 3, 0};
    vsy_CSysSetAxis(cs, 3, a, c);
    vsy_CSysGet(cs, &type, o, m);
    ExpectRightHandedFrame(m, 1e-15, "axis spherical");
    EXPECT_EQ(m[7], 1.0);
    expectNoReport();
    vsy_CSysSetAxis(cs, 2, a, a);
    expectReport("vsy_CSysSetAxis", SYS_ERROR_COMPUTE, "Points define no axis");
    vsy_CSysSetAxis(cs, 1, a, a);
    expectReport("vsy_CSysSetAxis", SYS_ERROR_COMPUTE, "Points define no axis");
    vsy_ObjectError(cs);

    // Rotation: a right-handed turn of the other two axes about the chosen one.
    vsy_CSysSetType(cs, 1);
    vsy_CSysRotate(cs, kPi / 2, 3);
    vsy_CSysGet(cs, &type, o, m);
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], turned[i], 1e-15) << i;
    // About the system's own axis: after the turn about z, a turn about (local) x.
    vsy_CSysRotate(cs, kPi / 2, 1);
    vsy_CSysGet(cs, &type, o, m);
    const double twice[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], twice[i], 1e-15) << i;
    vsy_CSysRotate(cs, 1.0, 0);
    vsy_CSysGet(cs, &type, o, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], twice[i], 1e-15) << i;
    expectNoReport();
    vsy_CSysEnd(cs);
}

} // namespace

} // namespace c_sys_test
