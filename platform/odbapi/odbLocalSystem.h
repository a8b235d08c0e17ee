#pragma once
// The local coordinate system of a field value, as a bulk data block gives it (its
// orientations): a quaternion (x, y, z, w) of four values, or a turn about z given by (z, w)
// of two. The local axes are the global axes turned by the quaternion's rotation R: the
// columns of R are the local x, y and z axes in global coordinates. A value given in the local
// system therefore reads, in the global one,
//   vector v = R v',   symmetric tensor T = R T' R^T.
// Example: the quaternion (0, 0, sin 45, cos 45) turns the axes 90 degrees about z; local x
// is global y and local y is global -x, so a local vector (1, 2, 3) is (-2, 1, 3) globally.
// A quaternion need not have length 1 (it is normalised); one of length 0 is no turn.
//
// Both output-database routes use these, so that they give the same global values.

// R of the quaternion at q (width 4 or 2 values).
template <class Real> void odb_localSystemMatrix(const Real* q, int width, Real r[3][3])
{
    Real x = 0, y = 0, z = 0, w = 0;
    if (width == 4) {
        x = q[0];
        y = q[1];
        z = q[2];
        w = q[3];
    } else if (width == 2) {
        z = q[0];
        w = q[1];
    }
    const Real n = w * w + x * x + y * y + z * z;
    const Real s = n > Real(0) ? Real(2) / n : Real(0);
    r[0][0] = Real(1) - s * (y * y + z * z);
    r[0][1] = s * (x * y - z * w);
    r[0][2] = s * (x * z + y * w);
    r[1][0] = s * (x * y + z * w);
    r[1][1] = Real(1) - s * (x * x + z * z);
    r[1][2] = s * (y * z - x * w);
    r[2][0] = s * (x * z - y * w);
    r[2][1] = s * (y * z + x * w);
    r[2][2] = Real(1) - s * (x * x + y * y);
}

// v = R v'.
template <class Real> void odb_localVectorToGlobal(const Real r[3][3], Real v[3])
{
    const Real a[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; ++i)
        v[i] = r[i][0] * a[0] + r[i][1] * a[1] + r[i][2] * a[2];
}

// T = R (T' R^T), the symmetric tensor as the full 3 x 3 matrix.
template <class Real> void odb_localTensorToGlobal(const Real r[3][3], Real t[3][3])
{
    Real trt[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            trt[i][j] = t[i][0] * r[j][0] + t[i][1] * r[j][1] + t[i][2] * r[j][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = r[i][0] * trt[0][j] + r[i][1] * trt[1][j] + r[i][2] * trt[2][j];
}
