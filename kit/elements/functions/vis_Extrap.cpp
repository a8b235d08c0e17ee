// Extrapolation matrices from integration points to nodes, and their application.
#include "kit/elements/functions/vis_Extrap.h"

#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/maths/vsy_Tensor.h"

namespace {

// kMaxCorners bounds the nodes of the linear form (8 for a hexahedron) and so M, N and v;
// kMaxStride is the widest row, the 64 source points of a solid.
enum { kMaxCorners = 8, kMaxStride = 64 };

// The form and rule of one extrapolation. stride is both the row length of the matrix and the most
// source points it takes: 3 for lines, 16 for surfaces and 64 for solids, as set by the public
// builders below.
struct Element
{
    int dims; // 1 line, 2 surface, 3 solid
    int shape, maxi, maxj, maxk;
    int rule;
    int stride;
};

// A point of the element's rules and the product of its weight factors.
bool RulePoint(const Element& e, int j, int npoints, double* p, double* w)
{
    // Factors that a rule does not set stay 1, so w is the point's full weight in any dimension.
    double f[3] = {1, 1, 1};
    int ok = 0;
    switch (e.dims) {
    case 1: ok = vis_Gauss1D(e.rule, j, npoints, p, f); break;
    case 2: ok = vis_Gauss2D(e.rule, e.shape, j, npoints, p, f); break;
    default: ok = vis_Gauss3D(e.shape, j, npoints, p, f); break;
    }
    *w = f[0] * f[1] * f[2];
    return ok != 0;
}

// The linear (corner) shape functions at a point.
int Linear(const Element& e, const double* p, double* N)
{
    // Order 2 with no further nodes gives the corner-only form. Build compares the count it
    // returns with its own node count.
    switch (e.dims) {
    case 1: return vis_ShapeFun1Ddv(1, 2, p[0], N, nullptr);
    case 2: return vis_ShapeFun2Ddv(1, e.shape, 2, 0, p, N, nullptr);
    default: return vis_ShapeFun3Ddv(1, e.shape, 2, 0, 0, p, N, nullptr);
    }
}

// Whether the shape functions support the element's own form.
bool Supported(const Element& e)
{
    double centre[3] = {0, 0, 0}, D[3 * 64];
    switch (e.dims) {
    case 1:
        // A line with maxi 1 is refused. Otherwise, as for surfaces and solids, a form counts as
        // supported when the evaluation at its centre returns non-zero.
        return e.maxi != 1 && vis_ShapeFun1Ddv(2, e.maxi, 0.0, nullptr, D) != 0;
    case 2:
        if (e.shape != VIS_SHAPE_TRI && e.shape != VIS_SHAPE_QUAD)
            return false;
        vis_ShapeCenterdv(e.shape, centre);
        return vis_ShapeFun2Ddv(2, e.shape, e.maxi, e.maxj, centre, nullptr, D) != 0;
    default:
        if (e.shape < VIS_SHAPE_TET || e.shape > VIS_SHAPE_HEX)
            return false;
        vis_ShapeCenterdv(e.shape, centre);
        return vis_ShapeFun3Ddv(2, e.shape, e.maxi, e.maxj, e.maxk, centre, nullptr, D) != 0;
    }
}

// The points of the fitting rule.
int FittingPoints(const Element& e)
{
    int npoints = 0;
    // The fitting rule is fixed per dimension: 3 line points, order 3 of the surface rule, order 4
    // of the solid rule. It does not depend on npoints, the number of source points.
    switch (e.dims) {
    case 1: return 3;
    case 2: vis_GaussNum2D(e.rule, 3, e.shape, &npoints); return npoints;
    default: vis_GaussNum3D(4, e.shape, &npoints); return npoints;
    }
}

// Fits linear corner values by least squares to values at the npoints rule points. Each node gets
// one row of e.stride entries at offset node times stride. On any early return (too many points,
// unsupported form, failed rule point, count mismatch, singular M) flag stays 1 and the matrix is
// left untouched.
void Build(const Element& e, int npoints, double* matrix, int* flag)
{
    *flag = 1;
    if (npoints > e.stride || !Supported(e))
        return;
    const int shape = e.dims == 1 ? VIS_SHAPE_LINE : e.shape;
    // n is the node count of the form's linear version (2 for a line). It must match what Linear
    // returns at every point.
    int n = 2;
    if (e.dims > 1)
        vis_ShapeNumNode(shape, 2, 0, 0, &n);
    int corners[kMaxCorners];
    vis_ShapeCorn(shape, e.maxi, e.maxj, e.dims == 3 ? e.maxk : 0, corners);

    // The fitting matrix: the integral of N_a N_b, packed lower triangle row by row.
    double M[kMaxCorners * (kMaxCorners + 1) / 2] = {};
    double N[kMaxCorners];
    const int fitting = FittingPoints(e);
    for (int j = 0; j < fitting; ++j) {
        double p[3] = {0, 0, 0}, w = 0;
        if (!RulePoint(e, j, fitting, p, &w) || Linear(e, p, N) != n)
            return;
        // Packed index: a = 2 and b = 1 land at 2·3/2 + 1 = 4.
        for (int a = 0; a < n; ++a)
            for (int b = 0; b <= a; ++b)
                M[a * (a + 1) / 2 + b] += N[a] * N[b] * w;
    }
    // M is factored once in place and reused by every solve below.
    int singular = 0;
    vsy_SymFactor(M, n, &singular);
    if (singular)
        return;

    // Column j: the fitted corner values of a unit value at source point j.
    double x[kMaxCorners][kMaxStride];
    // A negative npoints gives no columns, so every corner row becomes all zeros.
    const int count = npoints > 0 ? npoints : 0;
    for (int j = 0; j < count; ++j) {
        double p[3] = {0, 0, 0}, w = 0, v[kMaxCorners];
        if (!RulePoint(e, j, npoints, p, &w) || Linear(e, p, N) != n)
            return;
        // The weighted shape values at source point j. Solving with M turns them into the corner
        // weights of that point's value.
        for (int a = 0; a < n; ++a)
            v[a] = N[a] * w;
        vsy_SymSolve(M, v, n);
        for (int a = 0; a < n; ++a)
            x[a][j] = v[a];
    }
    for (int a = 0; a < n; ++a) {
        // The row of node corners[a]. The offset is computed in long long, so a large node number
        // times the stride does not overflow int.
        double* row = matrix + static_cast<long long>(corners[a]) * e.stride;
        for (int j = 0; j < e.stride; ++j)
            row[j] = j < count ? x[a][j] : 0.0;
    }
    // Runs once the corner rows are set, with the same stride, before the flag reports success.
    vis_ShapeMidsidedv(shape, e.maxi, e.maxj, e.dims == 3 ? e.maxk : 0, e.stride, matrix);
    *flag = 0;
}

// Computes R[k·c+m] = Σ E[k·stride+j]·V[j·c+m] over the first |p| points, for n node rows of c
// components each. Nothing is written when n or c is not positive or when |p| exceeds the stride.
// Example: stride 16, p 4, n 9, c 6 writes 54 results.
void Apply(int stride, int p, int n, int c, const double* E, const double* V, double* R)
{
    const int np = p < 0 ? -p : p;
    if (n <= 0 || c <= 0 || np > stride)
        return;
    for (int k = 0; k < n; ++k) {
        const double* e = E + static_cast<long long>(k) * stride;
        for (int m = 0; m < c; ++m) {
            const double* v = V + m;
            double sum = 0;
            int j = 0;
            // Four points at a time, added in point order.
            for (; j + 4 <= np; j += 4)
                sum = sum + e[j] * v[static_cast<long long>(j) * c] + e[j + 1] * v[static_cast<long long>(j + 1) * c] +
                      e[j + 2] * v[static_cast<long long>(j + 2) * c] + e[j + 3] * v[static_cast<long long>(j + 3) * c];
            for (; j < np; ++j)
                sum += e[j] * v[static_cast<long long>(j) * c];
            R[static_cast<long long>(k) * c + m] = sum;
        }
    }
}

} // namespace

void vis_ExtrapLinedv(int rule, int npoints, int maxi, double* matrix, int* flag)
{
    Build({1, VIS_SHAPE_LINE, maxi, 0, 0, rule, 3}, npoints, matrix, flag);
}

void vis_Extrap2Ddv(int rule, int npoints, int shape, int maxi, int maxj, double* matrix, int* flag)
{
    Build({2, shape, maxi, maxj, 0, rule, 16}, npoints, matrix, flag);
}

void vis_Extrap3Ddv(int npoints, int shape, int maxi, int maxj, int maxk, double* matrix, int* flag)
{
    Build({3, shape, maxi, maxj, maxk, 1, 64}, npoints, matrix, flag);
}

void vis_ExtrapApplyLinedv(int p, int n, int c, const double* matrix, const double* values, double* result)
{
    Apply(3, p, n, c, matrix, values, result);
}

void vis_ExtrapApply2Ddv(int p, int n, int c, const double* matrix, const double* values, double* result)
{
    Apply(16, p, n, c, matrix, values, result);
}

void vis_ExtrapApply3Ddv(int p, int n, int c, const double* matrix, const double* values, double* result)
{
    Apply(64, p, n, c, matrix, values, result);
}

// Builds with rule 1 for the shape's dimension. It returns that dimension (1, 2 or 3) on success,
// and 0 on failure or for any other shape. vis_ExtrapApplydv takes this value to choose the
// stride.
int vis_ExtrapGaussdv(int shape, int maxi, int maxj, int maxk, int npoints, double* matrix)
{
    int flag = 1;
    int dims = 0;
    if (shape == VIS_SHAPE_LINE) {
        dims = 1;
        vis_ExtrapLinedv(1, npoints, maxi, matrix, &flag);
    } else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
        dims = 2;
        vis_Extrap2Ddv(1, npoints, shape, maxi, maxj, matrix, &flag);
    } else if (shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX) {
        dims = 3;
        vis_Extrap3Ddv(npoints, shape, maxi, maxj, maxk, matrix, &flag);
    }
    return flag == 0 ? dims : 0;
}

void vis_ExtrapApplydv(int dims, int p, int n, int c, const double* matrix, const double* values, double* result)
{
    // Any other dims value writes nothing.
    if (dims >= 1 && dims <= 3)
        Apply(dims == 1 ? 3 : dims == 2 ? 16 : 64, p, n, c, matrix, values, result);
}
