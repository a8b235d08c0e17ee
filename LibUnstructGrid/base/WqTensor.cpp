/*
 * Computes principal values and directions, and the von Mises equivalent, of a symmetric tensor.
 * The tensor is given as 3 plane components (xx, yy, xy) or 6 (xx, yy, zz, xy, yz, zx). Principal
 * does all the principal work: it finds eigenvalues in closed form from the mean and the
 * deviator's invariants, orders them, and derives directions by a closed-form plane solution or
 * from Eigenvector's cofactors. The public entry points only choose which outputs Principal fills.
 * A component above WQ_UNDEFINED_LIMIT marks the input undefined and yields WQ_UNDEFINED_VALUE.
 */
#include "LibUnstructGrid/base/WqTensor.h"

#include "LibUnstructGrid/base/WqNumeric.h"

#include <cmath>
#include <utility>

namespace {

// Eigenvector of the symmetric matrix M for the value lambda, from the cofactors of
// M - lambda I. False (out untouched) when the matrix gives no unique direction.
bool Eigenvector(const double M[3][3], double lambda, WqVector* out)
{
    double A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[i][j] = M[i][j] - (i == j ? lambda : 0.0);
    // Signed cofactors are built here. For row i, r1 and r2 are the two other rows (i=0 gives 1,2;
    // i=1 gives 0,2; i=2 gives 0,1), and likewise c1 and c2 for columns. When lambda is an
    // eigenvalue, A is singular and each row of C is a multiple of the eigenvector.
    double C[3][3];
    for (int i = 0; i < 3; ++i) {
        const int r1 = i == 0 ? 1 : 0;
        const int r2 = i == 2 ? 1 : 2;
        for (int j = 0; j < 3; ++j) {
            const int c1 = j == 0 ? 1 : 0;
            const int c2 = j == 2 ? 1 : 2;
            const double minor = A[r1][c1] * A[r2][c2] - A[r1][c2] * A[r2][c1];
            C[i][j] = ((i + j) % 2 == 0) ? minor : -minor;
        }
    }
    // The largest cofactor, at (o,u), picks the row of C used for the ratios. The negated test
    // also rejects NaN. When all cofactors are below 1e-60, as for an exactly repeated value, the
    // result is false.
    int o = 0, u = 0;
    double best = std::fabs(C[0][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(C[i][j]) > best) {
                best = std::fabs(C[i][j]);
                o = i;
                u = j;
            }
    if (!(best >= 1e-60))
        return false;
    // The search covers rows other than o and columns other than u, and keeps the largest entry of
    // A as the divisor for the last component.
    int J = -1, I = -1;
    double bestA = -1.0;
    for (int j = 0; j < 3; ++j) {
        if (j == o)
            continue;
        for (int i = 0; i < 3; ++i) {
            if (i == u)
                continue;
            if (J < 0 || std::fabs(A[j][i]) > bestA) {
                bestA = std::fabs(A[j][i]);
                J = j;
                I = i;
            }
        }
    }
    if (!(bestA >= 1e-60))
        return false;
    // N is the column other than u and I. With v[u] = 1, v[N] comes from row o of C, and v[I]
    // solves row J of A·v = 0. The vector is not normalised here.
    const int N = 3 - u - I;
    double v[3];
    v[u] = 1.0;
    v[N] = C[o][N] / C[o][u];
    v[I] = (-A[J][u] - v[N] * A[J][N]) / A[J][I];
    *out = WqVector(v[0], v[1], v[2]);
    return true;
}

// Counts other than 3 and 6, a null c, or any undefined component fill the outputs with undefined
// markers. When which is out of range, values and directions are still filled but
// WQ_UNDEFINED_VALUE is returned.
double Principal(const double* c, int count, int which, double* values, WqVector* directions)
{
    const bool is2D = count == 3;
    const int nValues = is2D ? 2 : 3;
    const bool validWhich = which >= 0 && which < nValues;
    bool undefined = (count != 3 && count != 6) || !c;
    for (int i = 0; !undefined && i < count; ++i)
        undefined = c[i] > WQ_UNDEFINED_LIMIT;
    if (undefined) {
        if (values)
            for (int i = 0; i < nValues; ++i)
                values[i] = WQ_UNDEFINED_VALUE;
        if (directions)
            for (int i = 0; i < 3; ++i)
                directions[i] = WqUndefinedVector;
        return WQ_UNDEFINED_VALUE;
    }

    const double xx = c[0];
    const double yy = c[1];
    const double zz = is2D ? 0.0 : c[2];
    const double xy = is2D ? c[2] : c[3];
    const double yz = is2D ? 0.0 : c[4];
    const double zx = is2D ? 0.0 : c[5];
    if (values)
        for (int i = 0; i < nValues; ++i)
            values[i] = 0.0;
    if (directions)
        for (int i = 0; i < 3; ++i)
            directions[i] = WqVector(0.0, 0.0, 0.0);

    // For an all-zero tensor, values and directions stay zero.
    bool allZero = true;
    for (int i = 0; i < count; ++i)
        allZero = allZero && std::fabs(c[i]) < 1e-60;
    if (allZero)
        return validWhich ? 0.0 : WQ_UNDEFINED_VALUE;

    // J2 is the deviator's second invariant. The bracket below equals minus the deviator's
    // determinant, so r = (3√3/2)·det/J2^1.5, clamped against rounding before acos. Below the
    // threshold all roots stay zero and every value equals the mean m.
    const double m = (xx + yy + zz) / 3.0;
    const double dx = xx - m;
    const double dy = yy - m;
    const double dz = zz - m;
    const double J2 = yz * yz + xy * xy + zx * zx - dy * dx - dz * dy - dz * dx;
    double roots[3] = {0.0, 0.0, 0.0};
    // J2 is a sum of squares; a value below the threshold (rounding may even make it
    // negative) means the deviator vanishes.
    if (J2 >= 1e-60) {
        double r = std::sqrt(27.0 / J2) *
                   (zx * zx * dy + yz * yz * dx + xy * xy * dz - dy * dx * dz - 2.0 * xy * yz * zx) * (-0.5) / J2;
        if (r < -1.0)
            r = -1.0;
        if (r > 1.0)
            r = 1.0;
        const double phi = std::acos(r);
        const double s = 2.0 * std::sqrt(J2 / 3.0);
        roots[0] = s * std::cos(phi / 3.0);
        roots[1] = s * std::cos(phi / 3.0 + 4.188790321350098);
        roots[2] = s * std::cos(phi / 3.0 + 2.094395160675049);
    }
    double P[3] = {roots[0] + m, roots[1] + m, roots[2] + m};
    int first = 0, second = 1, third = 2;
    // In the plane case one root is out of plane. The swaps leave third at the smallest magnitude,
    // then put the larger signed value first. For example, xx=3, yy=1, xy=0 gives roots 3, 1 and
    // 0: third picks 0, and the values are 3 then 1. A general 3D tensor keeps the roots' order.
    if (is2D || (zz == 0.0 && yz == 0.0 && zx == 0.0)) {
        if (std::fabs(P[2]) > std::fabs(P[1]))
            std::swap(second, third);
        if (std::fabs(P[third]) > std::fabs(P[first]))
            std::swap(first, third);
        if (P[second] > P[first])
            std::swap(first, second);
        P[third] = 0.0;  // the out-of-plane value
    }

    if (directions) {
        if (is2D) {
            double l1 = 0.0, l2 = 0.0;
            // directions[0] solves (xx-l1)x + xy·y = 0 with x fixed, and directions[1] solves xy·x
            // + (yy-l2)y = 0 with y fixed; both are normalised, and directions[2] stays zero. When
            // xy counts as zero, the axis with the larger normal component comes first.
            WqQuadraticRoots(1.0, -(xx + yy), xx * yy - xy * xy, &l1, &l2);
            if (WqIsEqual(xy, 0.0)) {
                directions[0] = xx > yy ? WqVector(1.0, 0.0, 0.0) : WqVector(0.0, 1.0, 0.0);
                directions[1] = xx > yy ? WqVector(0.0, 1.0, 0.0) : WqVector(1.0, 0.0, 0.0);
            } else {
                const double t = (l1 - xx) / xy;
                const double n1 = std::sqrt(1.0 + t * t);
                directions[0] = WqVector(1.0 / n1, t / n1, 0.0);
                const double t2 = (l2 - yy) / xy;
                const double n2 = std::sqrt(1.0 + t2 * t2);
                directions[1] = WqVector(t2 / n2, 1.0 / n2, 0.0);
            }
        } else {
            const double M[3][3] = {{xx, xy, zx}, {xy, yy, yz}, {zx, yz, zz}};
            const int slots[3] = {first, second, third};
            // directions[k] pairs with values[k]. A direction that Eigenvector cannot determine
            // stays the zero vector.
            for (int k = 0; k < 3; ++k) {
                WqVector v;
                if (Eigenvector(M, P[slots[k]], &v)) {
                    v.Normalize();
                    directions[k] = v;
                }
            }
        }
    }
    if (values) {
        values[0] = P[first];
        values[1] = P[second];
        if (!is2D)
            values[2] = P[third];
    }
    if (!validWhich)
        return WQ_UNDEFINED_VALUE;
    return which == 0 ? P[first] : which == 1 ? P[second] : P[third];
}

}  // namespace

// This returns only the value selected by which; the other two entry points pass which 0 and
// ignore the return.
double WqTensorPrincipals(const double* components, int count, int which)
{
    return Principal(components, count, which, nullptr, nullptr);
}

void WqTensorPrincipals2D(const double components[3], double values[2], WqVector directions[3])
{
    Principal(components, 3, 0, values, directions);
}

void WqTensorPrincipalsAndDirections(const double components[6], double values[3], WqVector directions[3])
{
    Principal(components, 6, 0, values, directions);
}

// Null input, a count other than 3 or 6, or an undefined component gives WQ_UNDEFINED_VALUE. For
// example, uniaxial xx=100 gives 100, and pure shear xy=50 gives sqrt(3·2500) ≈ 86.6.
double WqTensorVonMises(const double* c, int count)
{
    if (!c || (count != 3 && count != 6))
        return WQ_UNDEFINED_VALUE;
    for (int i = 0; i < count; ++i)
        if (c[i] > WQ_UNDEFINED_LIMIT)
            return WQ_UNDEFINED_VALUE;
    if (count == 3) {
        const double xx = c[0], yy = c[1], xy = c[2];
        return std::sqrt(xx * xx + yy * yy - xx * yy + 3.0 * xy * xy);
    }
    const double xx = c[0], yy = c[1], zz = c[2], xy = c[3], yz = c[4], zx = c[5];
    return std::sqrt(xx * xx + yy * yy + zz * zz - (zz * yy + xx * yy + zz * xx) + 3.0 * (xy * xy + yz * yz + zx * zx));
}
