/*
 * Provides 3-vector and 3x3 matrix helpers, conversions between rotation matrices, rotation
 * vectors, Euler angles and axis rotations, and builders of orthonormal frames from directions,
 * point sets and element corners. Frames are stored as rows x, y, z in m[0..2], m[3..5] and
 * m[6..8]. The small V3 helpers in the anonymous namespace do the arithmetic in double, and
 * several float entry points convert to double, call the double routine and cast back. Components
 * of magnitude up to 1e-12 are snapped to zero before or after normalising, so near-axis input
 * yields exact zeros and the IsZero tests catch degenerate cases. Euler and polar angles are in
 * degrees; axis rotations and rotation vectors use radians.
 */
#include "kit/maths/vsy_Frame.h"

#include "kit/maths/vsy_Tensor.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

const double kPi = 3.141592653589793;
const double kDegToRad = kPi / 180.0;
// The cosine of 0.1 degree: directions closer than that to a reference axis switch axis.
const double kNearAxis = 0.99999847691;

// Plain 3-vector used only inside this file; the public routines load it from and store it to
// arrays of three doubles.
struct V3
{
    double x, y, z;
};

V3 Load(const double* p)
{
    return {p[0], p[1], p[2]};
}

void Store(const V3& v, double* p)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

V3 Sub(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const V3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool IsZero(const V3& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// A zero, NaN or underflowed length returns the input unchanged, so a zero vector stays zero
// instead of becoming 0/0.
V3 Normalised(const V3& v)
{
    const double length = Length(v);
    if (!(length > 0.0))
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// Values left by rounding, such as the cosine of 90 degrees (about 6e-17), become exactly 0.0.
double SnapValue(double value)
{
    return std::fabs(value) <= 1e-12 ? 0.0 : value;
}

V3 Snapped(const V3& v)
{
    return {SnapValue(v.x), SnapValue(v.y), SnapValue(v.z)};
}

// The unit axis of the component of smallest magnitude (ties: the lower axis).
V3 SmallestAxis(const V3& v)
{
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ay < ax && ay <= az)
        return {0.0, 1.0, 0.0};
    if (az < ax && az < ay)
        return {0.0, 0.0, 1.0};
    return {1.0, 0.0, 0.0};
}

void StoreFrame(const V3& x, const V3& y, const V3& z, double* m)
{
    Store(x, m);
    Store(y, m + 3);
    Store(z, m + 6);
}

// Sine and cosine of an Euler angle in degrees; exactly 0 and 1 for a zero angle.
void EulerSinCos(double angle, bool exactAxes, double* s, double* c)
{
    if (angle == 0.0) {
        *s = 0.0;
        *c = 1.0;
        return;
    }
    const double r = angle * kDegToRad;
    *s = std::sin(r);
    *c = std::cos(r);
    // With exact axes, a near-zero sine forces the cosine to exactly 1 or -1 and the reverse, so
    // 90 degrees gives s = 1, c = 0; otherwise each value is only snapped on its own.
    if (exactAxes) {
        if (std::fabs(*s) < 1e-12) {
            *s = 0.0;
            *c = *c < 0.0 ? -1.0 : 1.0;
        } else if (std::fabs(*c) < 1e-12) {
            *c = 0.0;
            *s = *s < 0.0 ? -1.0 : 1.0;
        }
    } else {
        *s = SnapValue(*s);
        *c = SnapValue(*c);
    }
}

// Uses three angles when n is 3, and otherwise only angles[0] as an in-plane rotation; flag is 1
// when any angle used is nonzero. With the second and third angles zero, the three-angle form
// reduces to the one-angle form, and m[5] is the sine of the second angle, which vsy_MatToEuler
// reads back.
void EulerMatrix(double* m, int n, const double* angles, bool exactAxes, int* flag)
{
    const int count = n == 3 ? 3 : 1;
    double s[3] = {0.0, 0.0, 0.0}, c[3] = {1.0, 1.0, 1.0};
    *flag = 0;
    for (int i = 0; i < count; ++i) {
        if (angles[i] != 0.0)
            *flag = 1;
        EulerSinCos(angles[i], exactAxes, &s[i], &c[i]);
    }
    if (count == 3) {
        m[0] = c[0] * c[2] - s[0] * s[1] * s[2];
        m[1] = c[0] * s[1] * s[2] + s[0] * c[2];
        m[2] = -c[1] * s[2];
        m[3] = -s[0] * c[1];
        m[4] = c[0] * c[1];
        m[5] = s[1];
        m[6] = s[0] * s[1] * c[2] + c[0] * s[2];
        m[7] = s[0] * s[2] - c[0] * s[1] * c[2];
        m[8] = c[1] * c[2];
    } else {
        // Row-major one-angle form: 90 degrees with exact axes gives {0, 1, 0, -1, 0, 0, 0, 0, 1}.
        const double r[9] = {c[0], s[0], 0.0, -s[0], c[0], 0.0, 0.0, 0.0, 1.0};
        std::memcpy(m, r, sizeof r);
    }
}

// Rotation in radians about axis 1, 2 or 3, with the same sign layout as the one-angle Euler
// matrix (axis 3 at pi/2 sets r[1] = 1, r[3] = -1); any other axis yields the identity.
void AxisRotation(double* m, int axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    double r[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    switch (axis) {
    case 1:
        r[4] = c;
        r[5] = s;
        r[7] = -s;
        r[8] = c;
        break;
    case 2:
        r[0] = c;
        r[2] = -s;
        r[6] = s;
        r[8] = c;
        break;
    case 3:
        r[0] = c;
        r[1] = s;
        r[3] = -s;
        r[4] = c;
        break;
    default:
        break;
    }
    std::memcpy(m, r, sizeof r);
}

// out = sum of weights[i] * points[i] over n 3-vectors, accumulated in T.
template <typename T>
void WeightedSum(int n, const T* points, const T* weights, T* out)
{
    // The sums are kept in T, so the float version accumulates in float; n of zero or less writes
    // a zero vector.
    T sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c)
            sum[c] += weights[i] * points[3 * static_cast<std::int64_t>(i) + c];
    }
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

} // namespace

// ---- vectors and small arrays ----

void vsy_VecCross(const double* a, const double* b, double* c)
{
    Store(Cross(Load(a), Load(b)), c);
}

void vsy_VecNormalize(double* v)
{
    // A zero vector is left as it is.
    Store(Normalised(Load(v)), v);
}

double vsy_AngleDeg(double y, double x)
{
    // Both components are compared relative to the larger magnitude, so a component within 1e-11
    // of zero gives exactly 0, 90, -90 or 180 instead of a rounded atan2 value: (y, x) = (1e-15,
    // -1) gives 180. The result lies in (-180, 180], and two zero components return 0.
    const double m = std::fmax(std::fabs(x), std::fabs(y));
    if (!(m > 0.0))
        return 0.0;
    if (std::fabs(x / m) <= 1e-11) {
        if (y / m > 1e-11)
            return 90.0;
        if (y / m >= -1e-11)
            return 0.0;
        return -90.0;
    }
    if (std::fabs(y / m) <= 1e-11) {
        if (x > 0.0)
            return 0.0;
        if (x < 0.0)
            return 180.0;
    }
    return std::atan2(y, x) / kDegToRad;
}

void vsy_CartToPolarf(float a, float b, float* r, float* angle)
{
    // a is the horizontal and b the vertical component, handled in double. The angle comes from
    // atan(b / a) and gets 180 added for negative a, so (-1, -1) gives 45 + 180 = 225. For a = 0
    // the angle is 90, 270, or 0 at the origin.
    const double da = a, db = b;
    double degrees;
    if (da == 0.0) {
        degrees = db > 0.0 ? 90.0 : (db < 0.0 ? 270.0 : 0.0);
    } else {
        degrees = std::atan(db / da) / kDegToRad;
        if (da < 0.0)
            degrees += 180.0;
    }
    *r = static_cast<float>(std::sqrt(da * da + db * db));
    *angle = static_cast<float>(degrees);
}

void vsy_PolarToCartf(float r, float angle, float* x, float* y)
{
    // Inverse of vsy_CartToPolarf; the angle is in degrees.
    const double radians = static_cast<double>(angle) * kDegToRad;
    const double dr = r;
    *x = static_cast<float>(dr * std::cos(radians));
    *y = static_cast<float>(dr * std::sin(radians));
}

void vsy_VecMeanDir(const double* a, const double* b, double* out)
{
    // The direction is the sum of the two unit vectors and the length is the mean of the lengths.
    // For example, (2, 0, 0) and (0, 4, 0) give 3 * (1, 1, 0) / sqrt 2. Opposite directions cancel
    // to a zero result.
    const V3 va = Load(a), vb = Load(b);
    const double scale = (Length(va) + Length(vb)) / 2.0;
    const V3 na = Normalised(va), nb = Normalised(vb);
    const V3 dir = Normalised({na.x + nb.x, na.y + nb.y, na.z + nb.z});
    Store({dir.x * scale, dir.y * scale, dir.z * scale}, out);
}

void vsy_PointMean(const double* points, int n, double* out)
{
    // Indices are widened to 64 bits so that 3 * i cannot overflow int; n of zero or less yields
    // the origin.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c)
            sum[c] += points[3 * static_cast<std::int64_t>(i) + c];
    }
    for (int c = 0; c < 3; ++c)
        out[c] = n > 0 ? sum[c] / n : 0.0;
}

void vsy_VecMeanf(int m, const float* data, int n, float* out)
{
    // data holds n vectors of m components each, one after another; component i of the mean
    // averages data[i + k m] over k in double.
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += data[i + static_cast<std::int64_t>(k) * m];
        out[i] = n > 0 ? static_cast<float>(sum / n) : 0.0f;
    }
}

void vsy_WeightSum(int n, const double* points, const double* weights, double* out)
{
    WeightedSum(n, points, weights, out);
}

void vsy_WeightSumf(int n, const float* points, const float* weights, float* out)
{
    WeightedSum(n, points, weights, out);
}

void vsy_GatherVec3f(const float* src, int n, const int* index, float* dst)
{
    // dst point i receives the three floats of src point index[i]; as with memcpy, dst must not
    // overlap src.
    for (int i = 0; i < n; ++i)
        std::memcpy(dst + 3 * static_cast<std::int64_t>(i), src + 3 * static_cast<std::int64_t>(index[i]), 3 * sizeof(float));
}

void vsy_GatherLong(int m, const std::int64_t* src, int n, const int* index, std::int64_t* dst)
{
    // Records are m 64-bit integers each; m of zero or less copies nothing.
    if (m <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        std::memcpy(dst + static_cast<std::int64_t>(m) * i, src + static_cast<std::int64_t>(m) * index[i],
                    static_cast<std::size_t>(m) * sizeof(std::int64_t));
    }
}

// ---- matrix products and transposes ----

void vsy_MatMult(const double* a, const double* b, double* c)
{
    // Row-major c = a b is built in r first, so c may be the same array as a or b.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatMultTrans(const double* a, const double* b, double* c)
{
    // c = a b^T: entry (i, j) is the dot product of row i of a with row j of b.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[3 * j] + a[3 * i + 1] * b[3 * j + 1] + a[3 * i + 2] * b[3 * j + 2];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatTransMult(const double* a, const double* b, double* c)
{
    // c = a^T b: entry (i, j) pairs column i of a with column j of b.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[i] * b[j] + a[3 + i] * b[3 + j] + a[6 + i] * b[6 + j];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatMultf(const float* a, const float* b, float* c)
{
    // The float products index r[i + 3 j], so they work on column-major storage: this is c = a b
    // column-major, which reads as b a when the arrays are taken row-major.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i + 3 * j] = a[i] * b[3 * j] + a[i + 3] * b[1 + 3 * j] + a[i + 6] * b[2 + 3 * j];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatMultTransf(const float* a, const float* b, float* c)
{
    // Column-major c = a b^T.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i + 3 * j] = a[i] * b[j] + a[i + 3] * b[j + 3] + a[i + 6] * b[j + 6];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatTransMultf(const float* a, const float* b, float* c)
{
    // Column-major c = a^T b.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i + 3 * j] = a[3 * i] * b[3 * j] + a[1 + 3 * i] * b[1 + 3 * j] + a[2 + 3 * i] * b[2 + 3 * j];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatMult4f(const float* a, const float* b, float* c)
{
    // Row-major 4x4 product, indexed like the 3x3 double version.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    std::memcpy(c, r, sizeof r);
}

void vsy_MatTranspose(double* m)
{
    // Swapping the three off-diagonal pairs transposes the matrix in place.
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

void vsy_MatTransposef(float* m)
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

// ---- rotations ----

void vsy_RotVecToMat(const double* v, double* m)
{
    // v is the axis scaled by the angle in radians. The rows follow the unit quaternion (cos h,
    // sin h * axis) with h half the angle: (0, 0, pi/2) gives rows (0, -1, 0), (1, 0, 0), (0, 0,
    // 1), which map x onto y.
    const V3 rv = Load(v);
    const double len = Length(rv);
    const double half = len / 2.0;
    double h = half;
    if (h > kPi / 2.0) {
        // A whole number of half turns of the half angle flips the signs of both the
        // scaled axis and the cosine below, which leaves the matrix unchanged.
        h -= std::floor((h + kPi / 2.0) / kPi) * kPi;
    }
    // w is sin(h) / half, so q = 2 sin(h) * axis. At a half angle up to 1e-12, h equals half and
    // the series of sin(h) / h replaces the division, which keeps a zero vector from giving 0/0.
    // Reducing h moves it into [-pi/2, pi/2]: half = 2 becomes 2 - pi.
    const double w = half <= 1e-12 ? 1.0 - h * h / 6.0 + h * h * h * h / 120.0 : std::sin(h) / half;
    const V3 q = {w * rv.x, w * rv.y, w * rv.z};
    const double c = std::cos(h);
    const double s2 = w * w * len * len;
    V3 r0 = {1.0 + (q.x * q.x - s2) / 2.0, q.x * q.y / 2.0 - q.z * c, q.x * q.z / 2.0 + q.y * c};
    V3 r1 = {q.x * q.y / 2.0 + q.z * c, 1.0 + (q.y * q.y - s2) / 2.0, q.y * q.z / 2.0 - q.x * c};
    // The first two rows are snapped, and the frame is rebuilt as r2 = r0 x r1 and r1 = r2 x r0,
    // so the stored rows are orthogonal unit vectors up to rounding even if the formulas drift.
    r0 = Normalised(Snapped(r0));
    r1 = Snapped(r1);
    const V3 r2 = Normalised(Cross(r0, r1));
    r1 = Cross(r2, r0);
    StoreFrame(r0, r1, r2, m);
}

// Gives the same rotation as vsy_RotVecToMat, as I + d [v]x + c [v]x^2 with d = sin t / t and c =
// (1 - cos t) / t^2, where t = |v|. c comes from the half-angle sine, which avoids the
// cancellation in 1 - cos t.
void vsy_RodriguesMat(const double* v, double* m)
{
    const double vx = v[0], vy = v[1], vz = v[2];
    const double theta = std::sqrt(vx * vx + vy * vy + vz * vz);
    double d, c;
    if (theta == 0.0) {
        d = 1.0;
        c = 0.0;
    } else if (theta < 1e-4) {
        d = 1.0 - theta * theta / 6.0;
        c = 0.5;
    } else {
        d = std::sin(theta) / theta;
        const double sh = std::sin(theta / 2.0) / (theta / 2.0);
        c = sh * sh / 2.0;
    }
    const double r[9] = {1.0 - c * (vy * vy + vz * vz), c * vx * vy - d * vz,          c * vx * vz + d * vy,
                         c * vx * vy + d * vz,          1.0 - c * (vx * vx + vz * vz), c * vy * vz - d * vx,
                         c * vx * vz - d * vy,          c * vy * vz + d * vx,          1.0 - c * (vx * vx + vy * vy)};
    std::memcpy(m, r, sizeof r);
}

// Inverse of vsy_RotVecToMat: both branches build w = 2 sin(t/2) * axis and scale it to length t.
void vsy_RotMatToVec(const double* m, double* v)
{
    const double t = m[0] + m[4] + m[8];
    int e = -1;
    double best = t;
    for (int k = 0; k < 3; ++k) {
        if (m[4 * k] > best) {
            best = m[4 * k];
            e = k;
        }
    }
    double w[3];
    // This branch runs when the trace is at least every diagonal element. Since the largest
    // diagonal element is at least t / 3, t is then at least 0, so the square root of t + 1 is at
    // least 1.
    if (e < 0) {
        const double f = std::sqrt(t + 1.0);
        w[0] = (m[7] - m[5]) / f;
        w[1] = (m[2] - m[6]) / f;
        w[2] = (m[3] - m[1]) / f;
        const double s = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) / 2.0;
        // asin(s) / s turns 2 sin(t/2) into t; near zero a short series stands in for the
        // division.
        const double scale = s <= 1e-12 ? 1.0 + s * s * (1.0 / 6.0 + 0.75 * s * s) : std::asin(std::fmin(s, 1.0)) / s;
        for (int k = 0; k < 3; ++k)
            v[k] = w[k] * scale;
        return;
    }
    // Otherwise axis e has the largest diagonal element and g, h follow it cyclically. The sign of
    // d = R(h, g) - R(g, h) fixes the sign of w[e]. For example, diag(1, -1, -1) gives e = 0, w =
    // (2, 0, 0) and v = (pi, 0, 0).
    const int g = (e + 1) % 3, h = (e + 2) % 3;
    const double d = m[3 * h + g] - m[3 * g + h];
    w[e] = std::sqrt(2.0 * m[4 * e] + 1.0 - t);
    if (d < 0.0)
        w[e] = -w[e];
    w[g] = (m[3 * e + g] + m[3 * g + e]) / w[e];
    w[h] = (m[3 * e + h] + m[3 * h + e]) / w[e];
    // c is |cos(t/2)|, clamped to 1 so that rounding cannot push acos out of its domain.
    const double c = std::fmin(std::fabs(d / (2.0 * w[e])), 1.0);
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double scale = 2.0 * std::acos(c) / length;
    for (int k = 0; k < 3; ++k)
        v[k] = w[k] * scale;
}

void vsy_EulerToMat(double* m, int n, const double* angles, int* flag)
{
    EulerMatrix(m, n, angles, true, flag);
}

void vsy_EulerToMatf(float* m, int n, const float* angles, int* flag)
{
    const double a[3] = {angles[0], n == 3 ? angles[1] : 0.0, n == 3 ? angles[2] : 0.0};
    double r[9];
    EulerMatrix(r, n, a, false, flag);
    for (int i = 0; i < 9; ++i)
        m[i] = static_cast<float>(r[i]);
}

// Recovers the three angles of EulerMatrix in degrees.
void vsy_MatToEuler(double* angles, const double* m)
{
    double x, y, z;
    // When the second angle is near plus or minus 90 degrees, m[2] and m[8] vanish and only the
    // sum of the other two angles is defined, so z is set to 0 and x takes the whole angle.
    if (std::fabs(m[5]) > 0.95 && std::fabs(m[2]) <= 1e-5 && std::fabs(m[8]) <= 1e-5) {
        const double sign = m[5] < 0.0 ? -1.0 : 1.0;
        x = vsy_AngleDeg(sign * m[6], m[0]);
        y = sign * 90.0;
        z = 0.0;
    } else {
        // theta is the negated third angle. k divides by whichever of cos or sin has the larger
        // magnitude, and it equals sqrt(m[2]^2 + m[8]^2), which is never negative. This keeps y
        // within [-90, 90].
        const double theta = vsy_AngleDeg(m[2], m[8]);
        z = -theta;
        const double c = std::cos(theta * kDegToRad), s = std::sin(theta * kDegToRad);
        const double k = std::fabs(c) > 0.5 ? m[8] / c : m[2] / s;
        y = vsy_AngleDeg(m[5], k);
        x = vsy_AngleDeg(-m[3] / k, m[4] / k);
        if (std::fabs(m[3] / k) <= 1e-5 && std::fabs(m[4] / k) <= 1e-5 && s > 0.95)
            x = 180.0;
    }
    angles[0] = x;
    angles[1] = y;
    angles[2] = z;
}

void vsy_AxisRotMat(double* m, int axis, double angle)
{
    AxisRotation(m, axis, angle);
}

void vsy_AxisRotMatf(float* m, int axis, float angle)
{
    double r[9];
    AxisRotation(r, axis, angle);
    for (int i = 0; i < 9; ++i)
        m[i] = static_cast<float>(r[i]);
}

void vsy_AxisAngleMat(double* m, const double* axis, double angle, int* flag)
{
    // A zero axis, or one whose squared components underflow, sets flag to 1 and leaves m
    // untouched; the angle is in radians.
    const V3 a0 = Load(axis);
    if (IsZero(a0) || !(Length(a0) > 0.0)) {
        *flag = 1;
        return;
    }
    const V3 a = Normalised(a0);
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // The transpose of c I + s [a]x + (1 - c) a a^T.
    const double r[9] = {c + t * a.x * a.x,       t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y,
                         t * a.x * a.y - s * a.z, c + t * a.y * a.y,       t * a.y * a.z + s * a.x,
                         t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, c + t * a.z * a.z};
    std::memcpy(m, r, sizeof r);
    *flag = 0;
}

// ---- frames ----

void vsy_MatOrthonormalize(const double* rows, double* m, int* flag)
{
    // Rows A = R U with U the symmetric stretch; R is the nearest orthonormal matrix.
    double r[9], u[6];
    // m is written only when the decomposition reports flag 0.
    vsy_PolarDecomp(rows, r, u, flag);
    if (*flag == 0)
        std::memcpy(m, r, sizeof r);
}

void vsy_FrameFromNormal(double* m, const double* n)
{
    const V3 nv = Load(n);
    const double ax = std::fabs(nv.x), ay = std::fabs(nv.y), az = std::fabs(nv.z);
    V3 e;
    // The reference axis e is never the dominant axis of n, so z x e vanishes only for a zero
    // normal; ties go to the y axis.
    if (az > ax && az > ay)
        e = {1.0, 0.0, 0.0};
    else if (ay > ax)
        e = {0.0, 0.0, 1.0};
    else
        e = {0.0, 1.0, 0.0};
    // n = (0, 0, 1) gives e = x, y = z x e = (0, 1, 0) and x = (1, 0, 0), the identity.
    const V3 z = Normalised(Snapped(nv));
    const V3 y = Normalised(Cross(z, e));
    const V3 x = Cross(y, z);
    StoreFrame(x, y, z, m);
}

void vsy_FrameFromNormalf(float* m, const float* n)
{
    const double nd[3] = {n[0], n[1], n[2]};
    double r[9];
    vsy_FrameFromNormal(r, nd);
    for (int i = 0; i < 9; ++i)
        m[i] = static_cast<float>(r[i]);
}

void vsy_FrameFromZMin(double* m, const double* v)
{
    const V3 vv = Load(v);
    const V3 z = Normalised(vv);
    // The reference axis is the one along the smallest component of v: v = (0, 0, 2) picks the x
    // axis and gives the identity.
    const V3 y = Normalised(Cross(z, SmallestAxis(vv)));
    const V3 x = Cross(y, z);
    StoreFrame(x, y, z, m);
}

void vsy_FrameFromZDir(double* m, const double* v)
{
    const V3 z = Load(v);
    // y is z x (1, 0, 0), or z x (0, 0, 1) once |z.x| reaches the cosine of 0.1 degree. z is
    // stored as given, so the x row takes the length of v, and the test measures an angle only for
    // unit v.
    const V3 y = std::fabs(z.x) < kNearAxis ? Normalised({0.0, z.z, -z.y}) : Normalised({z.y, -z.x, 0.0});
    const V3 x = Cross(y, z);
    StoreFrame(x, y, z, m);
}

void vsy_FrameFromXMin(double* m, const double* v)
{
    V3 x = Load(v);
    // A zero v falls back to the x axis. v = (1, 0, 0) picks the y axis as reference, so z = (0,
    // 0, 1) and the frame is the identity.
    x = IsZero(x) ? V3{1.0, 0.0, 0.0} : Normalised(x);
    const V3 z = Normalised(Cross(x, SmallestAxis(x)));
    const V3 y = Cross(z, x);
    StoreFrame(x, y, z, m);
}

void vsy_FrameFromXDir(double* m, const double* v)
{
    const V3 x = Normalised(Load(v));
    // The reference is the y axis, unless x lies within 0.1 degree of plus or minus y, in which
    // case z is used.
    const V3 e = std::fabs(x.y) >= kNearAxis ? V3{0.0, 0.0, 1.0} : V3{0.0, 1.0, 0.0};
    const V3 z = Normalised(Cross(x, e));
    const V3 y = Cross(z, x);
    StoreFrame(x, y, z, m);
}

void vsy_FrameFromXY(double* m, const double* xdir, const double* v, int* flag)
{
    V3 x = Load(xdir);
    if (IsZero(x))
        x = {1.0, 0.0, 0.0};
    x = Snapped(Normalised(Snapped(x)));
    const V3 towards = Snapped(Load(v));
    // y comes out as the part of v perpendicular to x, on the side of v.
    const V3 z = Cross(x, towards);
    // If v is zero or parallel to x, the rows x, v and a zero z are stored and flag is 1.
    if (IsZero(z)) {
        StoreFrame(x, towards, z, m);
        *flag = 1;
        return;
    }
    const V3 zn = Normalised(z);
    StoreFrame(x, Cross(zn, x), zn, m);
    *flag = 0;
}

void vsy_FrameFromZX(double* m, const double* zdir, const double* v, int* flag)
{
    const V3 z = Normalised(Snapped(Normalised(Load(zdir))));
    const V3 towards = Snapped(Load(v));
    // x comes out as the part of v perpendicular to z, on the side of v. If v is zero or parallel
    // to z, the rows v, zero and z are stored with flag 1.
    const V3 y = Cross(z, towards);
    if (IsZero(y)) {
        StoreFrame(towards, y, z, m);
        *flag = 1;
        return;
    }
    const V3 yn = Normalised(y);
    StoreFrame(Cross(yn, z), yn, z, m);
    *flag = 0;
}

void vsy_FrameFromElem(double* m, int n, const double* points)
{
    const V3 p0 = Load(points), p1 = Load(points + 3), p2 = Load(points + 6);
    // For a triangle, x runs along p0 to p1, z is the normal of the plane through the three
    // points, and y = z x x.
    if (n == 3) {
        const V3 x = Normalised(Snapped(Sub(p1, p0)));
        const V3 z = Normalised(Snapped(Cross(x, Sub(p2, p0))));
        StoreFrame(x, Cross(z, x), z, m);
        return;
    }
    // Any n other than 3 reads four corners. The diagonals p0 to p2 and p3 to p1 are unit vectors,
    // so their sum and difference are perpendicular; x and y bisect the angles between the
    // diagonals.
    const V3 p3 = Load(points + 9);
    const V3 d1 = Normalised(Snapped(Sub(p2, p0)));
    const V3 d2 = Normalised(Snapped(Sub(p1, p3)));
    const V3 x = Normalised({d1.x + d2.x, d1.y + d2.y, d1.z + d2.z});
    const V3 y = Normalised({d1.x - d2.x, d1.y - d2.y, d1.z - d2.z});
    StoreFrame(x, y, Cross(x, y), m);
}

void vsy_FrameFromPoints(double* m, int kind, const double* origin, const double* p1, const double* p2, int* flag)
{
    const V3 o = Load(origin);
    const V3 u = Sub(Load(p1), o);
    const V3 w = Sub(Load(p2), o);
    *flag = 0;
    if (kind < 0 || kind > 4)
        return;
    // Every kind refuses points that define no frame: a point on the origin or parallel
    // directions would give zero axes.
    *flag = 1;
    V3 x, y, z;
    switch (kind) {
    // u points from the origin to p1 and w to p2. Kind 0 makes y the part of p2 in the plane,
    // perpendicular to x. Kind 1 instead makes z the in-plane part toward p2 and y the plane
    // normal. On refusal, flag stays 1 and m is untouched.
    case 0:
    case 1: {
        if (IsZero(u) || IsZero(w))
            return;
        x = Snapped(Normalised(u));
        const V3 wn = Snapped(Normalised(w));
        if (kind == 0) {
            z = Cross(x, wn);
            if (IsZero(z))
                return;
            z = Normalised(z);
            y = Cross(z, x);
        } else {
            y = Cross(wn, x);
            if (IsZero(y))
                return;
            y = Normalised(y);
            z = Cross(x, y);
        }
        break;
    }
    // z runs along u and x is the part of w perpendicular to z; kind 3 uses w as given, without
    // normalising or snapping it.
    case 2:
    case 3: {
        if (IsZero(u) || (kind == 2 && IsZero(w)))
            return;
        z = Snapped(Normalised(u));
        const V3 wn = kind == 2 ? Snapped(Normalised(w)) : w;
        y = Cross(z, wn);
        if (IsZero(y))
            return;
        y = Normalised(y);
        x = Cross(y, z);
        break;
    }
    // x runs along w and z is the part of u perpendicular to x.
    default: { // 4
        if (IsZero(w))
            return;
        x = Normalised(w);
        y = Cross(u, x);
        if (IsZero(y))
            return;
        y = Normalised(y);
        z = Cross(x, y);
        break;
    }
    }
    StoreFrame(x, y, z, m);
    *flag = 0;
}
