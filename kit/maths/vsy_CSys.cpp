/*
 * Converts points between global coordinates and the six local coordinate types of a vsy_CSys, and
 * gives the local unit directions at a point. The setters fill the type, the origin and a row-wise
 * orientation. vsy_CSysToGlobal first builds frame-cartesian components from the local triple
 * according to the type, then maps them through the orientation rows and adds the origin.
 * vsy_CSysFromGlobal and vsy_CSysLocalBasis go the other way through FrameCoordinates. The float
 * variants widen their inputs to double, call the double routine and narrow the result with
 * vsy_DoubleToFloat.
 */
#include "kit/maths/vsy_CSys.h"

#include <cmath>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/system/vsy_System.h"

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 2.0 * kPi;
const double kDegToRad = kPi / 180.0;
const double kIdentity[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

void SetIdentity(vsy_CSys* csys)
{
    std::memcpy(csys->orientation, kIdentity, sizeof kIdentity);
}

void SetOrigin(vsy_CSys* csys, const double* origin)
{
    for (int i = 0; i < 3; ++i)
        csys->origin[i] = origin ? origin[i] : 0.0;
}

// The frame-cartesian components of a global point: (p - origin) against the three axes.
void FrameCoordinates(const vsy_CSys* csys, const double* point, double* xyz)
{
    // Example: origin (1, 0, 0), identity orientation, point (3, 2, 0) gives (2, 2, 0). For an
    // orthonormal orientation this undoes the row sum in vsy_CSysToGlobal.
    const double d[3] = {point[0] - csys->origin[0], point[1] - csys->origin[1], point[2] - csys->origin[2]};
    for (int r = 0; r < 3; ++r) {
        const double* row = csys->orientation + 3 * r;
        xyz[r] = d[0] * row[0] + d[1] * row[1] + d[2] * row[2];
    }
}

// An azimuth in [0, 2 pi), 0 for the undetermined angle at x = y = 0.
double Azimuth(double y, double x)
{
    // atan2 of signed zeros can return pi, for example at (+0, -0). This test gives 0 for every
    // zero combination.
    if (x == 0.0 && y == 0.0)
        return 0.0;
    double t = std::atan2(y, x);
    if (t < 0.0)
        t += kTwoPi;
    // Example: atan2 returns -1e-20, and adding 2 pi rounds to exactly 2 pi, which must fold back
    // to 0.
    if (t >= kTwoPi) // a tiny negative angle rounds up to a whole turn
        t -= kTwoPi;
    return t;
}

double Atan2OrZero(double y, double x)
{
    return (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
}

} // namespace

void vsy_CSys_Construct(vsy_CSys* csys)
{
    // vsy_CSysBegin passes a null pointer here when vsy_Malloc fails; the failure is only
    // reported.
    if (!csys) {
        vsy_ErrorReport("CSys", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    csys->ierr = 0;
    csys->type = 1;
    SetOrigin(csys, nullptr);
    SetIdentity(csys);
    csys->radius = 1.0;
}

vsy_CSys* vsy_CSysBegin()
{
    vsy_CSys* csys = static_cast<vsy_CSys*>(vsy_Malloc(sizeof(vsy_CSys)));
    vsy_CSys_Construct(csys);
    return csys;
}

void vsy_CSysEnd(vsy_CSys* csys)
{
    vsy_Free(csys);
}

void vsy_CSysSetType(vsy_CSys* csys, int type)
{
    // ierr and radius are left unchanged.
    vsy_CSysSetTypeOrigin(csys, type, nullptr);
}

void vsy_CSysSetTypeOrigin(vsy_CSys* csys, int type, const double* origin)
{
    csys->type = type;
    SetOrigin(csys, origin);
    SetIdentity(csys);
}

void vsy_CSysSetMatrix(vsy_CSys* csys, int type, const double* origin, const double* orientation)
{
    csys->type = type;
    SetOrigin(csys, origin);
    // The nine values are copied as given. Nothing here normalizes them or checks that the axes
    // are orthogonal.
    std::memcpy(csys->orientation, orientation, sizeof csys->orientation);
}

void vsy_CSysSetRecord(vsy_CSys* csys, int type, const float* origin, const float* orientation)
{
    csys->type = type;
    for (int i = 0; i < 3; ++i)
        csys->origin[i] = origin[i];
    for (int i = 0; i < 9; ++i)
        csys->orientation[i] = orientation[i];
}

void vsy_CSysSetPoints(vsy_CSys* csys, int kind, int type, const double* origin, const double* p1,
                       const double* p2)
{
    // The kind is checked before any field changes, so a bad kind leaves the whole system
    // untouched.
    if (kind < 0 || kind > 4) {
        csys->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vsy_CSysSetPoints", SYS_ERROR_ENUM, "kind= %d", kind);
        return;
    }
    csys->type = type;
    // The origin is already set when the frame fails, so the failure path keeps the new type and
    // origin with an identity orientation.
    SetOrigin(csys, origin);
    int flag = 0;
    double m[9];
    vsy_FrameFromPoints(m, kind, origin, p1, p2, &flag);
    if (flag) {
        SetIdentity(csys);
        csys->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReport("vsy_CSysSetPoints", SYS_ERROR_COMPUTE, "Points define no frame");
        return;
    }
    std::memcpy(csys->orientation, m, sizeof m);
}

void vsy_CSysSetAxis(vsy_CSys* csys, int type, const double* p1, const double* p2)
{
    csys->type = type;
    double m[9];
    int flag = 0;
    // For type 1 the origin stays global, and the frame of kind 0 is built from the zero point and
    // the two points.
    if (type == 1) {
        const double zero[3] = {0.0, 0.0, 0.0};
        SetOrigin(csys, nullptr);
        vsy_FrameFromPoints(m, 0, zero, p1, p2, &flag);
    } else {
        SetOrigin(csys, p1);
        const double dir[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        // Coincident points give a zero direction, which has no normal frame.
        flag = dir[0] == 0.0 && dir[1] == 0.0 && dir[2] == 0.0;
        if (!flag)
            vsy_FrameFromNormal(m, dir);
    }
    if (flag) {
        SetIdentity(csys);
        csys->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReport("vsy_CSysSetAxis", SYS_ERROR_COMPUTE, "Points define no axis");
        return;
    }
    std::memcpy(csys->orientation, m, sizeof m);
}

void vsy_CSysSetRadius(vsy_CSys* csys, double radius)
{
    csys->radius = radius;
}

void vsy_CSysRotate(vsy_CSys* csys, double angle, int axis)
{
    // The direction cosines of the turn times the axes: a right-handed turn of the other
    // two axes about the chosen one.
    double r[9];
    // r is the turn of the chosen axis; multiplying it by the orientation recombines the old axis
    // rows into the new ones.
    vsy_AxisRotMat(r, axis, angle);
    vsy_MatMult(r, csys->orientation, csys->orientation);
}

void vsy_CSysGet(const vsy_CSys* csys, int* type, double* origin, double* orientation)
{
    *type = csys->type;
    std::memcpy(origin, csys->origin, sizeof csys->origin);
    std::memcpy(orientation, csys->orientation, sizeof csys->orientation);
}

void vsy_CSysGetf(const vsy_CSys* csys, int* type, float* origin, float* orientation)
{
    *type = csys->type;
    vsy_DoubleToFloat(csys->origin, origin, 3);
    vsy_DoubleToFloat(csys->orientation, orientation, 9);
}

void vsy_CSysToGlobal(const vsy_CSys* csys, int degrees, const double* local, double* global)
{
    const double u = local[0];
    // Only v and w are angles; u is always a length and is never scaled.
    const double scale = degrees ? kDegToRad : 1.0;
    const double v = local[1] * scale;
    const double w = local[2] * scale;
    double xyz[3] = {0.0, 0.0, 0.0};
    switch (csys->type) {
    case 1:
        xyz[0] = local[0];
        xyz[1] = local[1];
        xyz[2] = local[2];
        break;
    case 2:
        xyz[0] = u * std::cos(v);
        xyz[1] = u * std::sin(v);
        xyz[2] = local[2];
        break;
    case 3:
        xyz[0] = u * std::cos(v) * std::cos(w);
        xyz[1] = u * std::sin(v) * std::cos(w);
        xyz[2] = u * std::sin(w);
        break;
    case 4: {
        // The local v of type 4 is a polar angle, and elevation is its complement. Example: polar
        // angle 0 gives elevation pi/2, so the point is (0, 0, u).
        const double elevation = degrees ? (90.0 - local[1]) * kDegToRad : kPi / 2.0 - local[1];
        xyz[0] = u * std::cos(w) * std::cos(elevation);
        xyz[1] = u * std::sin(w) * std::cos(elevation);
        xyz[2] = u * std::sin(elevation);
        break;
    }
    case 5: {
        // Example: radius 1, u = 0.5, v = w = 0 gives ring = 1.5 and the point (1.5, 0, 0).
        const double ring = u * std::cos(w) + csys->radius;
        xyz[0] = ring * std::cos(v);
        xyz[1] = ring * std::sin(v);
        xyz[2] = u * std::sin(w);
        break;
    }
    case 6:
        // The angle runs from y towards x. Example: v = 90 degrees and radius r gives (r, 0, u).
        xyz[0] = local[2] * std::sin(v);
        xyz[1] = local[2] * std::cos(v);
        xyz[2] = u;
        break;
    // An unknown type leaves xyz at zero, so the global point is the origin.
    default:
        break;
    }
    const double* m = csys->orientation;
    // The point is the origin plus xyz[0] times row 0, plus xyz[1] times row 1, plus xyz[2] times
    // row 2.
    for (int c = 0; c < 3; ++c)
        global[c] = csys->origin[c] + xyz[0] * m[c] + xyz[1] * m[3 + c] + xyz[2] * m[6 + c];
}

void vsy_CSysToGlobalf(const vsy_CSys* csys, int degrees, const float* local, float* global)
{
    const double in[3] = {local[0], local[1], local[2]};
    double out[3];
    vsy_CSysToGlobal(csys, degrees, in, out);
    vsy_DoubleToFloat(out, global, 3);
}

void vsy_CSysFromGlobal(const vsy_CSys* csys, int degrees, const double* global, double* local)
{
    double p[3];
    FrameCoordinates(csys, global, p);
    const double x = p[0], y = p[1], z = p[2];
    const double rho = std::sqrt(x * x + y * y);
    const double k = degrees ? 1.0 / kDegToRad : 1.0; // radians to the caller's angles
    double r[3] = {0.0, 0.0, 0.0};
    switch (csys->type) {
    case 1:
        r[0] = x;
        r[1] = y;
        r[2] = z;
        break;
    case 2:
        r[0] = rho;
        r[1] = Azimuth(y, x) * k;
        r[2] = z;
        break;
    case 3:
        r[0] = std::sqrt(rho * rho + z * z);
        r[1] = Azimuth(y, x) * k;
        r[2] = Atan2OrZero(z, rho) * k;
        break;
    case 4:
        r[0] = std::sqrt(rho * rho + z * z);
        // The polar angle lies in [0, pi]. Example: rho = 0 with z > 0 gives 0; the origin itself
        // also gives 0.
        r[1] = ((z == 0.0 && rho == 0.0) ? 0.0 : kPi / 2.0 - std::atan2(z, rho)) * k;
        r[2] = Atan2OrZero(y, x) * k;
        break;
    case 5: {
        // q is the signed distance from the ring's radius in the point's meridional plane.
        const double q = rho - csys->radius;
        r[0] = std::sqrt(q * q + z * z);
        // Types 4 and 5 use Atan2OrZero, so their angles lie in (-pi, pi] rather than [0, 2 pi).
        r[1] = Atan2OrZero(y, x) * k;
        r[2] = Atan2OrZero(z, q) * k;
        break;
    }
    case 6:
        r[0] = z;
        // The arguments are swapped to measure the angle from y towards x, which matches the type
        // 6 branch of vsy_CSysToGlobal.
        r[1] = Azimuth(x, y) * k;
        r[2] = rho;
        break;
    default:
        break;
    }
    local[0] = r[0];
    local[1] = r[1];
    local[2] = r[2];
}

void vsy_CSysLocalBasis(const vsy_CSys* csys, const double* point, double* matrix)
{
    double p[3];
    FrameCoordinates(csys, point, p);
    const double x = p[0], y = p[1], z = p[2];
    const double rho = std::sqrt(x * x + y * y);
    const int type = csys->type;
    // Where the curvilinear directions are undefined the orientation stands for them;
    // the axis of the toroidal type too, where the direction from the ring is undefined.
    bool undefined = type < 2 || type > 6;
    if ((type == 2 || type == 6) && x == 0.0 && y == 0.0)
        undefined = true;
    if ((type == 3 || type == 4) && x == 0.0 && y == 0.0 && z == 0.0)
        undefined = true;
    // rho == 0 is excluded here because the type 5 branch below divides by rho.
    if (type == 5 && ((rho == csys->radius && z == 0.0) || rho == 0.0))
        undefined = true;
    if (undefined) {
        std::memcpy(matrix, csys->orientation, sizeof csys->orientation);
        return;
    }
    // The azimuthal direction; on the z axis that of azimuth 0, where the local
    // coordinates put such a point.
    double around[3] = {-y, x, 0.0};
    // After the checks above, this branch is reached only by types 3 and 4 off the origin. There
    // (0, 1, 0) is the azimuth 0 direction.
    if (x == 0.0 && y == 0.0) {
        around[1] = 1.0;
    }
    vsy_VecNormalize(around);
    double e[9];
    double* e1 = e;
    double* e2 = e + 3;
    double* e3 = e + 6;
    switch (type) {
    case 2:
    case 3:
        e1[0] = x;
        e1[1] = y;
        e1[2] = type == 2 ? 0.0 : z;
        vsy_VecNormalize(e1);
        std::memcpy(e2, around, sizeof around);
        vsy_VecCross(e1, e2, e3);
        break;
    case 4:
        e1[0] = x;
        e1[1] = y;
        e1[2] = z;
        vsy_VecNormalize(e1);
        std::memcpy(e3, around, sizeof around);
        // Example at (1, 0, 0): e1 = (1, 0, 0) and e3 = (0, 1, 0), so e2 = (0, 0, -1), the
        // direction in which the polar angle grows at the equator.
        vsy_VecCross(e3, e1, e2);
        break;
    case 5:
        // This is the vector from the nearest ring point to the point: its in-plane part is scaled
        // by 1 - radius / rho.
        e1[0] = x - csys->radius * x / rho;
        e1[1] = y - csys->radius * y / rho;
        e1[2] = z;
        vsy_VecNormalize(e1);
        std::memcpy(e2, around, sizeof around);
        vsy_VecCross(e1, e2, e3);
        break;
    default: // 6: the axial coordinate grows along local z everywhere
        e1[0] = 0.0;
        e1[1] = 0.0;
        e1[2] = 1.0;
        e3[0] = x;
        e3[1] = y;
        e3[2] = 0.0;
        vsy_VecNormalize(e3);
        // Example at (1, 0, 0): e2 = e3 x e1 = (0, -1, 0), because y shrinks as the angle grows
        // from y towards x.
        vsy_VecCross(e3, e1, e2);
        break;
    }
    // The rows of e are in frame coordinates; multiplying by the orientation expresses them
    // globally.
    vsy_MatMult(e, csys->orientation, matrix);
}

void vsy_CSysLocalBasisf(const vsy_CSys* csys, const float* point, float* matrix)
{
    const double in[3] = {point[0], point[1], point[2]};
    double m[9];
    vsy_CSysLocalBasis(csys, in, m);
    vsy_DoubleToFloat(m, matrix, 9);
}
