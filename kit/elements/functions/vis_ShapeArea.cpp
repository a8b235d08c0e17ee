// Element integration (measures, areas, consistent nodal values), surface tangents and
// surface curvature.
#include "kit/elements/functions/vis_ShapeArea.h"

#include <cmath>

#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/functions/vis_ShapeGeom.h"
#include "kit/elements/functions/vis_ShapeJac.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/maths/vsy_Tensor.h"

namespace {

// Working arrays: the largest supported solid, and polygons of up to this many entries.
enum { kMaxNodes = 64 };

// Writes c = a x b one component at a time; c must not overlap a or b, because c[0] is stored
// before a[0] and b[0] are read again.
template <typename T>
void Cross(const T* a, const T* b, T* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// Shape functions and natural derivatives of the element at a point, n nodes.
int Functions(int dims, int shape, int maxi, int maxj, int maxk, const double* p, double* N, double* D)
{
    // Returns the node count reported by the shape functions, or 0 for an unsupported dimension.
    // Larger polygons are refused because the callers' N and D arrays hold only kMaxNodes entries.
    switch (dims) {
    case 1:
        return vis_ShapeFun1Ddv(0, maxi, p[0], N, D);
    case 2:
        if (shape == VIS_SHAPE_POLYGON && maxi > kMaxNodes)
            return 0;
        return vis_ShapeFun2Ddv(0, shape, maxi, maxj, p, N, D);
    case 3:
        return vis_ShapeFun3Ddv(0, shape, maxi, maxj, maxk, p, N, D);
    default:
        return 0;
    }
}

// The rule point j and the product of its weight factors.
bool RulePoint(int dims, int shape, int rule, int j, int npoints, double* p, double* w)
{
    // Factors default to 1, so a rule that fills fewer of them (a line fills only f[0], a surface
    // two) still gives the right product: a triangle table point yields w x 0.5 x 1.
    double f[3] = {1, 1, 1};
    bool ok = false;
    switch (dims) {
    case 1: ok = vis_Gauss1D(rule, j, npoints, p, f) != 0; break;
    case 2: ok = vis_Gauss2D(rule, shape, j, npoints, p, f) != 0; break;
    case 3: ok = vis_Gauss3D(shape, j, npoints, p, f) != 0; break;
    default: break;
    }
    *w = f[0] * f[1] * f[2];
    return ok;
}

// The Jacobian determinant of n nodes: a line's tangent length, a surface's normal length,
// a solid's signed determinant.
double Determinant(int dims, int n, const double* D, const double* x)
{
    // Each Jacobian routine fills rows, and the inverse routine is asked only for the determinant.
    // The default branch serves solids; no other dimension reaches it, because RulePoint fails
    // first.
    double rows[9], det = 0;
    switch (dims) {
    case 1:
        vis_ShapeJacLinedv(n, D, x, rows);
        vis_JacInvLinedv(1, rows, nullptr, &det);
        break;
    case 2:
        vis_ShapeJacSurfdv(n, D, x, rows);
        vis_JacInvSurfdv(1, rows, nullptr, &det);
        break;
    default:
        vis_ShapeJacSoliddv(n, D, x, rows);
        vis_JacInvSoliddv(1, rows, nullptr, &det);
        break;
    }
    return det;
}

// The surface rule of the area and the consistent values: Gauss rule 1 of order 2 up to
// linear forms, else 3; a polygon one point per side.
int SurfacePoints(int shape, int maxi)
{
    // A polygon of maxi entries has maxi - 1 sides. Other shapes use order 2 when maxi <= 2 (3
    // triangle or 4 quadrilateral points) and order 3 otherwise (6 or 9).
    if (shape == VIS_SHAPE_POLYGON)
        return maxi - 1;
    int npoints = 0;
    vis_GaussNum2D(1, maxi <= 2 ? 2 : 3, shape, &npoints);
    return npoints;
}

struct Consistent
{
    // c components per node; values and out are node-major n x c arrays, and out accumulates over
    // every rule point.
    int c;
    const double* values;
    double* out;
};

// out(k, m) += f_m w N_k with f_m the field's component m at the point.
void AddConsistent(void* user, int n, const double* N, double w)
{
    // Interpolates component m at the point, f = sum_j N_j v(j, m), then adds its weighted product
    // with each shape function, so the sum over points integrates N_k f. Indices are widened to
    // long long so that n x c cannot overflow int; with c = 2, node 3 component 1 is entry 7.
    const Consistent& a = *static_cast<const Consistent*>(user);
    for (int m = 0; m < a.c; ++m) {
        double f = 0;
        for (int j = 0; j < n; ++j)
            f += N[j] * a.values[static_cast<long long>(j) * a.c + m];
        for (int k = 0; k < n; ++k)
            a.out[static_cast<long long>(k) * a.c + m] += f * w * N[k];
    }
}

void Clear(double* a, long long n)
{
    for (long long i = 0; i < n; ++i)
        a[i] = 0;
}

template <typename T>
int Tangents(int shape, int maxi, int maxj, const T* x, const T* point, T* tr, T* ts)
{
    // A polygon returns maxi rather than a shape-function count; fewer than 2 entries, or a side
    // that PolygonSide rejects, gives 0.
    if (shape == VIS_SHAPE_POLYGON) {
        // The side's triangle (centre, entry c, entry c + 1) over the mean of the distinct
        // entries: dX/dxi = X_c - centre, dX/deta = X_c+1 - centre.
        int c = 0;
        T tau = 0;
        if (maxi < 2 || !vis_fun::PolygonSide<T>(maxi, point[1], &c, &tau))
            return 0;
        double centre[3] = {0, 0, 0};
        for (int i = 0; i < maxi - 1; ++i)
            for (int k = 0; k < 3; ++k)
                centre[k] += x[3 * i + k];
        for (int k = 0; k < 3; ++k) {
            tr[k] = static_cast<T>(x[3 * c + k] - centre[k] / (maxi - 1));
            ts[k] = static_cast<T>(x[3 * (c + 1) + k] - centre[k] / (maxi - 1));
        }
        return maxi;
    }
    // D holds two derivatives for each of 16 nodes; the size of T picks the double or float
    // routine at compile time.
    T D[2 * 16];
    int n = 0;
    if constexpr (sizeof(T) == sizeof(double))
        n = vis_ShapeFun2Ddv(2, shape, maxi, maxj, point, nullptr, D);
    else
        n = vis_ShapeFun2Dfv(2, shape, maxi, maxj, point, nullptr, D);
    if (n == 0)
        return 0;
    // rows carries dX/dr in its first three entries and dX/ds in its last three.
    T rows[6];
    if constexpr (sizeof(T) == sizeof(double))
        vis_ShapeJacSurfdv(n, D, x, rows);
    else
        vis_ShapeJacSurffv(n, D, x, rows);
    for (int k = 0; k < 3; ++k) {
        tr[k] = rows[k];
        ts[k] = rows[3 + k];
    }
    return n;
}

} // namespace

int vis_ShapeIntegrate(int dims, int shape, int maxi, int maxj, int maxk, const double* x, int rule, int npoints,
                       vis_IntegPointFunc f, void* user, double* measure)
{
    // n keeps the node count of the last point, so a rule of zero points leaves it 0 and the
    // function fails without touching measure.
    double N[kMaxNodes], D[3 * kMaxNodes];
    const int count = npoints < 0 ? -npoints : npoints;
    double sum = 0;
    int n = 0;
    // Each point weighs its rule weight times the Jacobian determinant, so the sum is the length,
    // area or signed volume. A failure part-way returns 0 after f may already have run for earlier
    // points, which is why callers clear their sums again.
    for (int j = 0; j < count; ++j) {
        double p[3] = {0, 0, 0}, w = 0;
        if (!RulePoint(dims, shape, rule, j, npoints, p, &w))
            return 0;
        n = Functions(dims, shape, maxi, maxj, maxk, p, N, D);
        if (n == 0)
            return 0;
        const double weight = Determinant(dims, n, D, x) * w;
        sum += weight;
        if (f)
            f(user, n, N, weight);
    }
    if (n == 0)
        return 0;
    *measure = sum;
    return n;
}

int vis_ShapeSurfTangentsdv(int shape, int maxi, int maxj, const double* x, const double point[2], double tr[3],
                            double ts[3])
{
    return Tangents(shape, maxi, maxj, x, point, tr, ts);
}

int vis_ShapeSurfTangentsfv(int shape, int maxi, int maxj, const float* x, const float point[2], float tr[3],
                            float ts[3])
{
    return Tangents(shape, maxi, maxj, x, point, tr, ts);
}

void vis_ShapeAreadv(int shape, int maxi, int maxj, const double* x, double* area)
{
    *area = 0;
    // The area was zeroed first, so an unsupported shape or a failed integration reports 0.
    if (shape == VIS_SHAPE_POLYGON) {
        // The fan from the first entry over the maxi - 1 distinct entries.
        for (int i = 1; i + 1 < maxi - 1; ++i) {
            // Fan triangles (0, i, i + 1) for i from 1 while i + 1 < maxi - 1: with maxi 5 (four
            // distinct entries), i = 1 and 2 give two triangles, each adding half the length of a
            // x b.
            double a[3], b[3], n[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = x[3 * i + k] - x[k];
                b[k] = x[3 * (i + 1) + k] - x[k];
            }
            Cross(a, b, n);
            *area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
        return;
    }
    if (shape != VIS_SHAPE_TRI && shape != VIS_SHAPE_QUAD)
        return;
    double measure = 0;
    // Gauss rule 1 at the count SurfacePoints gives; measure is copied only when the integration
    // succeeded.
    if (vis_ShapeIntegrate(2, shape, maxi, maxj, 0, x, 1, SurfacePoints(shape, maxi), nullptr, nullptr, &measure))
        *area = measure;
}

void vis_ShapeSurfIntegdv(int shape, int maxi, int maxj, const double* x, int c, const double* values,
                          double* integrals)
{
    int n = 0;
    // n sizes the result array from the shape model; a non-positive c or n leaves integrals
    // untouched.
    vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
    if (c <= 0 || n <= 0)
        return;
    // Cleared before the shape check so an unsupported form returns zeros, and cleared again on
    // failure because earlier points may already have added into it.
    Clear(integrals, static_cast<long long>(n) * c);
    if (shape != VIS_SHAPE_TRI && shape != VIS_SHAPE_QUAD && shape != VIS_SHAPE_POLYGON)
        return;
    Consistent a = {c, values, integrals};
    double measure = 0;
    if (!vis_ShapeIntegrate(2, shape, maxi, maxj, 0, x, 1, SurfacePoints(shape, maxi), AddConsistent, &a, &measure))
        Clear(integrals, static_cast<long long>(n) * c);
}

void vis_ShapeLineIntegdv(int maxi, const double* x, int c, const double* values, double* integrals)
{
    // maxi 0 counts as two nodes; maxi 1 clears and stops, and a negative maxi returns with
    // nothing written.
    const int n = maxi == 0 ? 2 : maxi;
    if (c <= 0 || n <= 0)
        return;
    Clear(integrals, static_cast<long long>(n) * c);
    if (n < 2)
        return;
    Consistent a = {c, values, integrals};
    double measure = 0;
    // Gauss-Legendre with n - 1 points: one point for two nodes, two for three.
    if (!vis_ShapeIntegrate(1, VIS_SHAPE_LINE, maxi, 0, 0, x, 1, n - 1, AddConsistent, &a, &measure))
        Clear(integrals, static_cast<long long>(n) * c);
}

int vis_ShapeCurvaturefv(int shape, int maxi, int maxj, const float* x, const float* normals, const float point[2],
                         float normal[3], float curvatures[2], float directions[6])
{
    float N[kMaxNodes], D[2 * kMaxNodes];
    // N and D hold kMaxNodes entries, so larger polygons are refused.
    if (shape == VIS_SHAPE_POLYGON && maxi > kMaxNodes)
        return 0;
    const int n = vis_ShapeFun2Dfv(0, shape, maxi, maxj, point, N, D);
    if (n == 0)
        return 0;
    // Natural derivatives to physical ones through the pseudo-inverse of the Jacobian rows:
    // dN/dx_c = dN/dr inv(c, r) + dN/ds inv(c, s). A degenerate point has no gradient.
    float rows[6], inv[6] = {0, 0, 0, 0, 0, 0}, det = 0;
    vis_ShapeJacSurffv(n, D, x, rows);
    // inv keeps, for each physical direction c, the r and s derivatives at entries 2c and 2c + 1,
    // as the loop below reads them.
    vis_JacInvSurffv(0, rows, inv, &det);

    float nv[3] = {0, 0, 0}, g[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Accumulates the interpolated normal nv and its gradient g: row a is normal component a,
    // column b the physical direction, g(a, b) = sum_i dN_i/dx_b n_i(a).
    for (int i = 0; i < n; ++i) {
        const float* ni = normals + 3 * i;
        float dx[3];
        for (int c = 0; c < 3; ++c) {
            nv[c] += N[i] * ni[c];
            dx[c] = D[2 * i] * inv[2 * c] + D[2 * i + 1] * inv[2 * c + 1];
        }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                g[3 * a + b] += dx[b] * ni[a];
    }
    const float len = static_cast<float>(std::sqrt(static_cast<double>(nv[0]) * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]));
    // A zero interpolated normal is left as it is rather than divided.
    if (len != 0)
        for (float& v : nv)
            v /= len;
    // Averages each off-diagonal pair so that g is symmetric before it is reduced.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            g[3 * a + b] = g[3 * b + a] = (g[3 * a + b] + g[3 * b + a]) / 2;

    // The gradient in a frame whose third axis is the normal: F G F^T; its tangent-plane
    // part reduced to principal values and directions.
    float frame[9], fg[9], local[9];
    vsy_FrameFromNormalf(frame, nv);
    // fg = F g with the frame rows as axes; the next loop forms fg F^T.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            fg[3 * a + b] = 0;
            for (int k = 0; k < 3; ++k)
                fg[3 * a + b] += frame[3 * a + k] * g[3 * k + b];
        }
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            local[3 * a + b] = 0;
            for (int k = 0; k < 3; ++k)
                local[3 * a + b] += fg[3 * a + k] * frame[3 * b + k];
        }
    // The tangent-plane block packed as (xx, yy, xy) from the first two frame axes; the normal row
    // and column are dropped.
    const float plane[3] = {local[0], local[4], local[1]};
    float values[2], dir[4];
    vsy_Principal2Df(plane, 0, values, 1, dir);

    for (int c = 0; c < 3; ++c) {
        normal[c] = nv[c];
        // The first principal direction maps back to 3D through the first two frame rows.
        directions[c] = dir[0] * frame[c] + dir[1] * frame[3 + c];
    }
    // The second direction is normal x first, perpendicular to both and so lying in the tangent
    // plane.
    Cross(nv, directions, directions + 3);
    // Negated because the shape operator is minus the derivative of the unit normal along the
    // surface.
    curvatures[0] = -values[0];
    curvatures[1] = -values[1];
    return 1;
}
