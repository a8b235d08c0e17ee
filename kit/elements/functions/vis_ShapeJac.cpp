// Jacobians, their inverses and natural-to-physical points.
#include "kit/elements/functions/vis_ShapeJac.h"

#include <cmath>

#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace {

// rows[3a + c] = sum over nodes of d[dims i + a] x[3i + c].
template <typename T>
void Jacobian(int dims, int n, const T* d, const T* x, T* rows)
{
    // Cleared first because the loop accumulates; only the first 3 * dims entries are used, so a
    // line touches rows[0..2] only.
    for (int k = 0; k < 3 * dims; ++k)
        rows[k] = 0;
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < dims; ++a)
            for (int c = 0; c < 3; ++c)
                rows[3 * a + c] += d[dims * i + a] * x[3 * i + c];
}

// c = a x b. c must not share storage with a or b, since c[0] is written before a[0] and b[0] are
// read for c[1].
template <typename T>
void Cross(const T* a, const T* b, T* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// The columns (b x n) / |n|^2 and (n x a) / |n|^2 dot with a and b to give the identity and are
// normal to n. For a = (1,0,0), b = (0,2,0): n = (0,0,2), det 2, columns (1,0,0) and (0,0.5,0).
template <typename T>
int InvSurf(int flag, const T* rows, T* inv, T* det)
{
    const T* a = rows;
    const T* b = rows + 3;
    T n[3];
    Cross(a, b, n);
    const T nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    *det = static_cast<T>(std::sqrt(static_cast<double>(nn)));
    if (flag != 0 || *det == 0)
        return 0;
    T bn[3], na[3];
    Cross(b, n, bn);
    Cross(n, a, na);
    for (int c = 0; c < 3; ++c) {
        inv[2 * c] = bn[c] / nn;
        inv[2 * c + 1] = na[c] / nn;
    }
    return 1;
}

// inv is the row-major inverse of J built from cofactors over the determinant, so inv[3c + a] =
// d(natural a)/dX_c. For J = diag(2,3,4), det 24 and inv[0] = 12/24 = 0.5.
template <typename T>
int InvSolid(int flag, const T* J, T* inv, T* det)
{
    // J[3a + c] = dX_c / d(natural a); the determinant expanded along the first column.
    const T c00 = J[4] * J[8] - J[5] * J[7];
    const T c10 = J[2] * J[7] - J[1] * J[8];
    const T c20 = J[1] * J[5] - J[2] * J[4];
    const T value = J[0] * c00 + J[3] * c10 + J[6] * c20;
    *det = value;
    if (flag != 0 || value == 0)
        return 0;
    // The first column's cofactors are reused from the determinant.
    inv[0] = c00 / value;
    inv[1] = c10 / value;
    inv[2] = c20 / value;
    inv[3] = (J[5] * J[6] - J[3] * J[8]) / value;
    inv[4] = (J[0] * J[8] - J[2] * J[6]) / value;
    inv[5] = (J[2] * J[3] - J[0] * J[5]) / value;
    inv[6] = (J[3] * J[7] - J[4] * J[6]) / value;
    inv[7] = (J[1] * J[6] - J[0] * J[7]) / value;
    inv[8] = (J[0] * J[4] - J[1] * J[3]) / value;
    return 1;
}

// The sum of N_i X_i over n nodes.
void Sum(int n, const double* N, const double* x, double* point)
{
    double p[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            p[c] += N[i] * x[3 * i + c];
    for (int c = 0; c < 3; ++c)
        point[c] = p[c];
}

} // namespace

void vis_ShapeJacLinedv(int n, const double* d, const double* x, double t[3])
{
    Jacobian(1, n, d, x, t);
}

void vis_ShapeJacSurfdv(int n, const double* d, const double* x, double rows[6])
{
    Jacobian(2, n, d, x, rows);
}

void vis_ShapeJacSurffv(int n, const float* d, const float* x, float rows[6])
{
    Jacobian(2, n, d, x, rows);
}

void vis_ShapeJacSoliddv(int n, const double* d, const double* x, double rows[9])
{
    Jacobian(3, n, d, x, rows);
}

void vis_ShapeJacSolidfv(int n, const float* d, const float* x, float rows[9])
{
    Jacobian(3, n, d, x, rows);
}

// The inverse is t / |t|^2. For t = (3,4,0): det 5, inv (0.12, 0.16, 0).
int vis_JacInvLinedv(int flag, const double t[3], double inv[3], double* det)
{
    const double ll = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
    *det = std::sqrt(ll);
    if (flag != 0 || *det == 0)
        return 0;
    for (int c = 0; c < 3; ++c)
        inv[c] = t[c] / ll;
    return 1;
}

int vis_JacInvSurfdv(int flag, const double rows[6], double inv[6], double* det)
{
    return InvSurf(flag, rows, inv, det);
}

int vis_JacInvSurffv(int flag, const float rows[6], float inv[6], float* det)
{
    return InvSurf(flag, rows, inv, det);
}

int vis_JacInvSoliddv(int flag, const double rows[9], double inv[9], double* det)
{
    return InvSolid(flag, rows, inv, det);
}

int vis_JacInvSolidfv(int flag, const float rows[9], float inv[9], float* det)
{
    return InvSolid(flag, rows, inv, det);
}

int vis_ShapePointLinedv(int maxi, const double* x, double r, double point[3])
{
    // Room for the four nodes a line may have.
    double N[4];
    const int n = vis_ShapeFun1Ddv(1, maxi, r, N, nullptr);
    if (n > 0)
        Sum(n, N, x, point);
    return n;
}

int vis_ShapePointSurfdv(int shape, int maxi, int maxj, const double* x, const double natural[2], double point[3])
{
    // natural[0] runs from the polygon's centre (0) to its boundary (1), and natural[1] picks the
    // side and a fraction tau along it. For natural[0] = 1 and tau = 0 the point is node side; for
    // natural[0] = 0 it is the mean.
    if (shape == VIS_SHAPE_POLYGON) {
        // Any number of entries: the side's triangle over the mean of the distinct entries,
        // without a value per entry.
        int side = 0;
        double tau = 0;
        // maxi must be at least 2, since the mean below divides by maxi - 1.
        if (maxi < 2 || !vis_fun::PolygonSide(maxi, natural[1], &side, &tau))
            return 0;
        const double xi = (1 - tau) * natural[0], eta = tau * natural[0];
        double mean[3] = {0, 0, 0};
        // The last entry is left out of the mean, which spans entries 0 to maxi - 2.
        for (int i = 0; i < maxi - 1; ++i)
            for (int c = 0; c < 3; ++c)
                mean[c] += x[3 * i + c];
        for (int c = 0; c < 3; ++c)
            point[c] = (1 - xi - eta) * mean[c] / (maxi - 1) + xi * x[3 * side + c] + eta * x[3 * (side + 1) + c];
        return maxi;
    }
    // Room for the largest node count the surface shape functions return.
    double N[16];
    const int n = vis_ShapeFun2Ddv(1, shape, maxi, maxj, natural, N, nullptr);
    if (n > 0)
        Sum(n, N, x, point);
    return n;
}

int vis_ShapePointSoliddv(int shape, int maxi, int maxj, int maxk, const double* x, const double natural[3],
                          double point[3])
{
    // Room for the largest node count the solid shape functions return.
    double N[64];
    const int n = vis_ShapeFun3Ddv(1, shape, maxi, maxj, maxk, natural, N, nullptr);
    if (n > 0)
        Sum(n, N, x, point);
    return n;
}
