#include "kit/maths/vsy_Tensor.h"

#include <cmath>
#include <cstdint>

#include "kit/maths/vsy_Frame.h"
#include "kit/system/vsy_System.h"

namespace {

const double kPi = 3.141592653589793;

// Ascending by value, or by absolute value.
void SortThree(double* v, int bymag)
{
    auto key = [bymag](double x) { return bymag ? std::fabs(x) : x; };
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && key(v[j - 1]) > key(v[j]); --j) {
            const double t = v[j - 1];
            v[j - 1] = v[j];
            v[j] = t;
        }
    }
}

// Completes the frame from its row k: the unit axis of k's smallest component goes to the
// next row, the row after it becomes k x next, and next becomes (after) x k.
void RebuildFrom(double* dirs, int k)
{
    double* rk = dirs + 3 * k;
    double* r1 = dirs + 3 * ((k + 1) % 3);
    double* r2 = dirs + 3 * ((k + 2) % 3);
    int axis = 0;
    if (std::fabs(rk[1]) < std::fabs(rk[axis]))
        axis = 1;
    if (std::fabs(rk[2]) < std::fabs(rk[axis]))
        axis = 2;
    r1[0] = r1[1] = r1[2] = 0.0;
    r1[axis] = 1.0;
    vsy_VecCross(rk, r1, r2);
    vsy_VecNormalize(r2);
    vsy_VecCross(r2, rk, r1);
}

// The unit direction of principal value lam from the cofactors of T - lam I; false when
// the value is repeated (all 2x2 minors vanish against tol).
bool Direction(const double* t, double lam, double tol, double* d)
{
    const double xx = t[0] - lam, yy = t[1] - lam, zz = t[2] - lam;
    const double xy = t[3], yz = t[4], zx = t[5];
    const double mx = yy * zz - yz * yz;
    const double my = xx * zz - zx * zx;
    const double mz = xx * yy - xy * xy;
    const double ax = std::fabs(mx), ay = std::fabs(my), az = std::fabs(mz);
    const double big = std::fmax(ax, std::fmax(ay, az));
    // A largest minor of exactly 0 (the zero tensor) forms no direction either: its
    // cofactor row is zero.
    if (big == 0.0 || std::sqrt(big) < tol)
        return false;
    if (az > ax && az > ay) {
        d[0] = (xy * yz - yy * zx) / mz;
        d[1] = (xy * zx - xx * yz) / mz;
        d[2] = 1.0;
    } else if (ay > ax) {
        d[0] = (yz * zx - zz * xy) / my;
        d[1] = 1.0;
        d[2] = (xy * zx - xx * yz) / my;
    } else {
        d[0] = 1.0;
        d[1] = (yz * zx - zz * xy) / mx;
        d[2] = (yz * xy - yy * zx) / mx;
    }
    vsy_VecNormalize(d);
    return true;
}

double Det3(const double* m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Keeps row k, replaces the next row by its normalised part at right angles to row k
// (by the frame completion when it has none) and the row after by their cross product.
void OrthonormaliseFrom(double* dirs, int k)
{
    double* rk = dirs + 3 * k;
    double* r1 = dirs + 3 * ((k + 1) % 3);
    double* r2 = dirs + 3 * ((k + 2) % 3);
    vsy_VecNormalize(rk);
    const double along = rk[0] * r1[0] + rk[1] * r1[1] + rk[2] * r1[2];
    for (int c = 0; c < 3; ++c)
        r1[c] -= along * rk[c];
    if (std::sqrt(r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2]) < 1e-6) {
        RebuildFrom(dirs, k);
        return;
    }
    vsy_VecNormalize(r1);
    vsy_VecCross(rk, r1, r2);
}

// The rows are unit vectors at right angles to each other (to 1e-12).
bool Orthonormal(const double* d)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const double dot = d[3 * i] * d[3 * j] + d[3 * i + 1] * d[3 * j + 1] + d[3 * i + 2] * d[3 * j + 2];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-12)
                return false;
        }
    }
    return true;
}

// Packed upper triangle column by column, 1-based (i <= j).
inline std::int64_t P(std::int64_t i, std::int64_t j)
{
    return j * (j - 1) / 2 + i - 1;
}

} // namespace

void vsy_Principal3D(const double* tensor, int bymag, double* values, int wantdirs, double* dirs)
{
    const double xx = tensor[0], yy = tensor[1], zz = tensor[2];
    const double xy = tensor[3], yz = tensor[4], zx = tensor[5];
    const double s = xy * xy + yz * yz + zx * zx;
    const double m = (xx + yy + zz) / 3.0;
    double v[3];
    if (s == 0.0 || s < 1e-18 * std::fabs(m)) {
        v[0] = xx;
        v[1] = yy;
        v[2] = zz;
    } else if (zz == 0.0 && yz == 0.0 && zx == 0.0) {
        double plane[3] = {xx, yy, xy};
        vsy_Principal2D(plane, 0, v, 0, nullptr);
        v[2] = 0.0;
    } else {
        const double a = xx - m, b = yy - m, e = zz - m;
        const double j = s - a * b - e * b - e * a;
        const double d = a * b * e + 2.0 * xy * yz * zx - yz * yz * a - zx * zx * b - xy * xy * e;
        const double q = 3.0 / j;
        const double x = std::sqrt(q * q * q) * d / 2.0;
        const double phi = x > 1.0 ? 0.0 : (x < -1.0 ? kPi : std::acos(x));
        const double rho = 2.0 * std::sqrt(j / 3.0);
        v[0] = m + rho * std::cos(phi / 3.0);
        v[1] = m + rho * std::cos(phi / 3.0 + 2.0 * kPi / 3.0);
        v[2] = m + rho * std::cos(phi / 3.0 - 2.0 * kPi / 3.0);
    }
    SortThree(v, bymag);
    values[0] = v[0];
    values[1] = v[1];
    values[2] = v[2];
    if (!wantdirs)
        return;

    const double tol = 1e-8 * std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
    bool formed[3];
    int last = -1;
    for (int i = 0; i < 3; ++i) {
        formed[i] = Direction(tensor, v[i], tol, dirs + 3 * i);
        if (formed[i])
            last = i;
    }
    if (last < 0) {
        for (int i = 0; i < 9; ++i)
            dirs[i] = (i % 4 == 0) ? 1.0 : 0.0;
    } else if (!(formed[0] && formed[1] && formed[2])) {
        RebuildFrom(dirs, last);
    } else if (std::fabs(v[0] - v[1]) < tol) {
        RebuildFrom(dirs, 2);
    } else if (std::fabs(v[1] - v[2]) < tol) {
        RebuildFrom(dirs, 0);
    }
    // Directions of two values that are close (or equal in truth but split by rounding
    // beyond the tolerance) come out of the cofactors not quite at right angles, up to
    // nearly parallel when they are formed from noise. Such a frame keeps the direction of
    // the value farthest from the other two, takes the next row's part at right angles to
    // it and completes the frame; the close pair's directions are only defined as such.
    if (!Orthonormal(dirs)) {
        int k = 0;
        double bestGap = -1.0;
        for (int i = 0; i < 3; ++i) {
            const double gap = std::fmin(std::fabs(v[i] - v[(i + 1) % 3]), std::fabs(v[i] - v[(i + 2) % 3]));
            if (gap > bestGap) {
                bestGap = gap;
                k = i;
            }
        }
        OrthonormaliseFrom(dirs, k);
    }
    if (Det3(dirs) < 0.0) {
        dirs[6] = -dirs[6];
        dirs[7] = -dirs[7];
        dirs[8] = -dirs[8];
    }
}

void vsy_Principal3Df(const float* tensor, int bymag, float* values, int wantdirs, float* dirs)
{
    double t[6];
    for (int i = 0; i < 6; ++i)
        t[i] = tensor[i];
    double v[3], d[9];
    vsy_Principal3D(t, bymag, v, wantdirs, d);
    vsy_DoubleToFloat(v, values, 3);
    if (wantdirs)
        vsy_DoubleToFloat(d, dirs, 9);
}

void vsy_Principal2D(const double* tensor, int bymag, double* values, int wantdir, double* dir)
{
    const double xx = tensor[0], yy = tensor[1], xy = tensor[2];
    const double r = std::sqrt(4.0 * xy * xy + (xx - yy) * (xx - yy));
    double v0 = (xx + yy - r) / 2.0;
    double v1 = (xx + yy + r) / 2.0;
    if (bymag && std::fabs(v0) > std::fabs(v1)) {
        const double t = v0;
        v0 = v1;
        v1 = t;
    }
    values[0] = v0;
    values[1] = v1;
    if (!wantdir)
        return;
    // The direction of value 0 is (1, -(xx - v0)/xy) normalised, or an axis when xy is 0.
    // The quotient is formed from the rotation angle instead: xx - v0 cancels and loses
    // the direction when xy is small against the diagonal (a diagonal tensor whose value
    // rounds off the diagonal entry would get the other axis).
    double c, s;
    if (xy == 0.0) {
        const bool alongX = std::fabs(xx - v0) <= std::fabs(yy - v0);
        c = alongX ? 1.0 : 0.0;
        s = alongX ? 0.0 : 1.0;
    } else {
        // theta: the direction of the larger value.
        const double theta = 0.5 * std::atan2(2.0 * xy, xx - yy);
        const bool larger = v0 > v1;
        c = larger ? std::cos(theta) : -std::sin(theta);
        s = larger ? std::sin(theta) : std::cos(theta);
        if (c < 0.0 || (c == 0.0 && s < 0.0)) {
            c = -c;
            s = -s;
        }
    }
    dir[0] = c;
    dir[1] = s;
    dir[2] = -s;
    dir[3] = c;
}

void vsy_Principal2Df(const float* tensor, int bymag, float* values, int wantdir, float* dir)
{
    const double t[3] = {tensor[0], tensor[1], tensor[2]};
    double v[2], d[4];
    vsy_Principal2D(t, bymag, v, wantdir, d);
    vsy_DoubleToFloat(v, values, 2);
    if (wantdir)
        vsy_DoubleToFloat(d, dir, 4);
}

void vsy_PolarDecomp(const double* f, double* r, double* u, int* flag)
{
    // C = F^T F as a symmetric tensor.
    double c[6];
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {2, 0}};
    for (int p = 0; p < 6; ++p) {
        const int i = pairs[p][0], j = pairs[p][1];
        c[p] = f[i] * f[j] + f[3 + i] * f[3 + j] + f[6 + i] * f[6 + j];
    }
    double values[3], n[9];
    vsy_Principal3D(c, 0, values, 1, n);
    // A singular F rarely gives a stretch of exactly 0: the eigenvalues of C carry
    // rounding of order 1e-16 of the largest, so a stretch within 1e-7 of the largest
    // (a squared ratio of 1e-14) counts as 0.
    const double largest = std::fmax(std::fabs(values[0]), std::fmax(std::fabs(values[1]), std::fabs(values[2])));
    double inv[3];
    for (int i = 0; i < 3; ++i) {
        const double lambda = std::sqrt(std::fabs(values[i]));
        if (lambda == 0.0 || std::fabs(values[i]) <= 1e-14 * largest) {
            *flag = 1;
            return;
        }
        inv[i] = 1.0 / lambda;
    }
    // S = sum (1/lambda_i) n_i n_i^T = U^-1; R = F S; U = R^T F.
    double sm[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            sm[3 * i + j] = inv[0] * n[i] * n[j] + inv[1] * n[3 + i] * n[3 + j] + inv[2] * n[6 + i] * n[6 + j];
        }
    }
    double rot[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rot[3 * i + j] = f[3 * i] * sm[j] + f[3 * i + 1] * sm[3 + j] + f[3 * i + 2] * sm[6 + j];
        }
    }
    double um[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            um[3 * i + j] = rot[i] * f[j] + rot[3 + i] * f[3 + j] + rot[6 + i] * f[6 + j];
        }
    }
    for (int i = 0; i < 9; ++i)
        r[i] = rot[i];
    u[0] = um[0];
    u[1] = um[4];
    u[2] = um[8];
    u[3] = um[1];
    u[4] = um[5];
    u[5] = um[2];
    *flag = 0;
}

void vsy_SymFactor(double* a, int n, int* flag)
{
    *flag = 0;
    for (int j = 1; j <= n; ++j) {
        const double d0 = a[P(j, j)];
        for (int i = 2; i < j; ++i) {
            double sum = 0.0;
            for (int k = 1; k < i; ++k)
                sum += a[P(k, i)] * a[P(k, j)];
            a[P(i, j)] -= sum;
        }
        double& ajj = a[P(j, j)];
        for (int i = 1; i < j; ++i) {
            const double di = a[P(i, i)];
            if (std::fabs(di) <= 1e-37) {
                *flag = 1;
                return;
            }
            const double t = a[P(i, j)];
            a[P(i, j)] = t / di;
            ajj -= t * t / di;
        }
        // A pivot that vanished outright is singular too, also when its diagonal entry was
        // 0 to begin with (the relative test alone lets a last zero pivot pass).
        if (std::fabs(ajj) < 1e-12 * std::fabs(d0) || std::fabs(ajj) <= 1e-37) {
            *flag = 1;
            return;
        }
    }
}

void vsy_SymSolve(const double* a, double* b, int n)
{
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int k = 1; k < i; ++k)
            sum += a[P(k, i)] * b[k - 1];
        b[i - 1] -= sum;
    }
    for (int i = 1; i <= n; ++i) {
        const double d = a[P(i, i)];
        if (std::fabs(d) > 1e-37)
            b[i - 1] /= d;
    }
    for (int j = n; j >= 2; --j) {
        const double bj = b[j - 1];
        for (int i = 1; i < j; ++i)
            b[i - 1] -= a[P(i, j)] * bj;
    }
}

double vsy_Dot(const double* a, const double* b, int n)
{
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}
