/*
 * Implements the arithmetic of the vectors, the plane and the row-major 4 x 4 matrix. Rotate turns
 * an axis and angle into a quaternion and the quaternion into a matrix, then appends it through
 * Multiply, which copies its operands so it can write over this matrix. Degenerate input ends in a
 * zero vector, the identity or DBL_MAX instead of a division by zero: a zero axis or zero
 * quaternion gives the identity, and a zero plane normal gives DBL_MAX or the zero vector.
 */
#include "LibUnstructGrid/base/WqVector.h"

#include "LibUnstructGrid/base/WqNumeric.h"

#include <cmath>
#include <cstring>

const WqVector WqUndefinedVector(DBL_MAX, DBL_MAX, DBL_MAX);

double WqVector::GetLength() const
{
    return std::sqrt(x * x + y * y + z * z);
}

bool WqVector::Normalize()
{
    const double s = x * x + y * y + z * z;
    if (!(s > 1e-60)) {
        x = y = z = 0.0;
        return false;
    }
    const double f = 1.0 / std::sqrt(s);
    x *= f;
    y *= f;
    z *= f;
    return true;
}

WqVector WqVector::GetNormalized() const
{
    WqVector v(*this);
    v.Normalize();
    return v;
}

void WqVector::SetUndefined()
{
    *this = WqUndefinedVector;
}

bool WqVector::IsUndefined() const
{
    return x > WQ_UNDEFINED_LIMIT || y > WQ_UNDEFINED_LIMIT || z > WQ_UNDEFINED_LIMIT;
}

bool WqVector::IsEqual(const WqVector& o) const
{
    return WqIsEqual(x, o.x) && WqIsEqual(y, o.y) && WqIsEqual(z, o.z);
}

float WqVectorFloat::GetLength() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void WqQuaternionFromAxisAngle(double axisX, double axisY, double axisZ, double angle, WqQuaternion* q)
{
    if (!q)
        return;
    WqVector axis(axisX, axisY, axisZ);
    // A zero axis stays zero after Normalize, so q becomes (0, 0, 0, cos(angle/2)) and
    // SetFromQuaternion makes it the identity. Example: angle pi/2 about (0, 0, 2) gives (0, 0,
    // 0.7071, 0.7071).
    axis.Normalize();
    const double s = std::sin(angle / 2.0);
    q->x = s * axis.x;
    q->y = s * axis.y;
    q->z = s * axis.z;
    q->w = std::cos(angle / 2.0);
}

WqMatrix4::WqMatrix4(double fill)
{
    for (double& v : m)
        v = fill;
}

void WqMatrix4::SetIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

bool WqMatrix4::IsIdentity() const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0 : 0.0))
            return false;
    return true;
}

double* WqMatrix4::GetRowPtr(int row)
{
    return (row >= 1 && row <= 3) ? m + 4 * row : m;
}

const double* WqMatrix4::GetRowPtr(int row) const
{
    return (row >= 1 && row <= 3) ? m + 4 * row : m;
}

void WqMatrix4::Translate(double x, double y, double z)
{
    for (int r = 0; r < 4; ++r) {
        // Each row's fourth entry weights the translation added to its first three entries, which
        // is M times the matrix with (x, y, z) in its fourth row. On the identity this adds x, y
        // and z to m[12], m[13] and m[14].
        const double w = m[4 * r + 3];
        m[4 * r] += w * x;
        m[4 * r + 1] += w * y;
        m[4 * r + 2] += w * z;
    }
}

void WqMatrix4::Rotate(const WqVector& axis, double angle)
{
    Rotate(axis.x, axis.y, axis.z, angle);
}

void WqMatrix4::Rotate(double axisX, double axisY, double axisZ, double angle)
{
    WqQuaternion q;
    WqQuaternionFromAxisAngle(axisX, axisY, axisZ, angle, &q);
    WqMatrix4 r;
    r.SetFromQuaternion(q);
    // M = M * R: this matrix is the left factor.
    r.Multiply(*this, this);
}

void WqMatrix4::SetFromQuaternion(const WqQuaternion& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double d = x * x + y * y + z * z + w * w;
    // Dividing by the squared norm lets a non-unit quaternion still give a rotation; a zero
    // quaternion gives s = 0 and the identity.
    const double s = d > 0.0 ? 2.0 / d : 0.0;
    m[3] = m[7] = m[11] = 0.0;
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
    m[0] = 1.0 - s * (y * y + z * z);
    m[1] = s * (x * y - w * z);
    m[2] = s * (x * z + w * y);
    m[4] = s * (x * y + w * z);
    m[5] = 1.0 - s * (x * x + z * z);
    m[6] = s * (y * z - w * x);
    m[8] = s * (x * z - w * y);
    m[9] = s * (y * z + w * x);
    m[10] = 1.0 - s * (x * x + y * y);
}

void WqMatrix4::Multiply(const WqMatrix4& left, WqMatrix4* result) const
{
    if (!result)
        return;
    // Copies first, so that result may be either operand.
    const WqMatrix4 a = left;
    const WqMatrix4 b = *this;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * i + k] * b.m[4 * k + j];
            result->m[4 * i + j] = sum;
        }
    }
}

bool WqMatrix4::operator==(const WqMatrix4& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

double WqPlane::DistanceToPoint(const WqVector& p) const
{
    // Dividing by the normal's length gives the true distance: plane (0, 0, 2, -4) and point (0,
    // 0, 5) give (10 - 4) / 2 = 3.
    const double len = std::sqrt(a * a + b * b + c * c);
    if (!(len > 0.0))
        return DBL_MAX;
    return (a * p.x + b * p.y + c * p.z + d) / len;
}

void WqPlane::GetNormal(WqVector* normal) const
{
    if (!normal)
        return;
    *normal = WqVector(a, b, c);
    normal->Normalize();
}
