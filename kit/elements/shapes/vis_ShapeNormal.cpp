// Surface normals at the nodes of a face and unit tangents at the nodes of a line edge,
// from node coordinates.
#include <cmath>

#include "kit/elements/shapes/vis_Shape.h"

namespace {

constexpr double kSnap = 1.0e-12;

void Sub(const double* a, const double* b, double* d)
{
    d[0] = a[0] - b[0], d[1] = a[1] - b[1], d[2] = a[2] - b[2];
}

void Cross(const double* a, const double* b, double* d)
{
    d[0] = a[1] * b[2] - a[2] * b[1];
    d[1] = a[2] * b[0] - a[0] * b[2];
    d[2] = a[0] * b[1] - a[1] * b[0];
}

double Length(const double* a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

void Normalize(double* a)
{
    const double l = Length(a);
    if (l != 0)
        a[0] /= l, a[1] /= l, a[2] /= l;
}

void Snap(double* a)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k]) <= kSnap)
            a[k] = 0;
}

bool IsZero(const double* a)
{
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

// One normal given to every node.
void Spread(double* normal, int n, double* normals)
{
    Snap(normal);
    for (int i = 0; i < n; ++i)
        normals[3 * i] = normal[0], normals[3 * i + 1] = normal[1], normals[3 * i + 2] = normal[2];
}

// The normal of the first three nodes (the perpendicular of the two edge vectors when they
// are parallel), normalized.
void FirstThree(const double* x, double* normal)
{
    double a[3], b[3];
    Sub(x + 3, x, a);
    Sub(x + 6, x, b);
    Cross(a, b, normal);
    if (IsZero(normal))
        vis_PerpVecdv(a, b, normal);
    Normalize(normal);
}

} // namespace

void vis_PerpVecdv(const double a[3], const double b[3], double v[3])
{
    double u[3] = {a[0], a[1], a[2]};
    if (Length(u) == 0)
        u[0] = b[0], u[1] = b[1], u[2] = b[2];
    if (Length(u) == 0) {
        v[0] = 1, v[1] = 0, v[2] = 0;
        return;
    }
    Normalize(u);
    const double ex[3] = {1, 0, 0};
    const double ey[3] = {0, 1, 0};
    Cross(std::fabs(u[0]) < 0.9 ? ex : ey, u, v);
    Snap(v);
}

void vis_ShapeGridNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals)
{
    const int n = maxi;
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &count);
    for (int i = 0; i < 3 * count; ++i)
        normals[i] = 0;
    auto add = [&](int node, const double* v) {
        normals[3 * node] += v[0], normals[3 * node + 1] += v[1], normals[3 * node + 2] += v[2];
    };
    if (shape == VIS_SHAPE_TRI) {
        // Row r holds n - r nodes; node (r, k) is at r * n - r (r - 1) / 2 + k.
        auto at = [n](int r, int k) { return r * n - r * (r - 1) / 2 + k; };
        for (int r = 0; r <= n - 2; ++r) {
            for (int k = 0; k <= n - 2 - r; ++k) {
                const int a = at(r, k), b = at(r, k + 1), c = at(r + 1, k);
                double u[3], w[3], v[3];
                Sub(x + 3 * b, x + 3 * a, u);
                Sub(x + 3 * c, x + 3 * a, w);
                Cross(u, w, v);
                add(a, v), add(b, v), add(c, v);
            }
        }
    } else if (shape == VIS_SHAPE_QUAD) {
        const int rows = maxj & 0xFFFF;
        for (int r = 0; r <= rows - 2; ++r) {
            for (int k = 0; k <= n - 2; ++k) {
                const int a = r * n + k, b = a + 1, c = a + n + 1, d = a + n;
                double u[3], w[3], v[3];
                Sub(x + 3 * c, x + 3 * a, u);
                Sub(x + 3 * d, x + 3 * b, w);
                Cross(u, w, v);
                add(a, v), add(b, v), add(c, v), add(d, v);
            }
        }
    }
    for (int i = 0; i < count; ++i)
        Normalize(normals + 3 * i);
}

int vis_ShapeNodeNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals)
{
    double normal[3];
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &count);
    if (shape == VIS_SHAPE_TRI && maxi <= 2) {
        FirstThree(x, normal);
        Spread(normal, count, normals);
        return 1;
    }
    if (shape == VIS_SHAPE_QUAD && maxi == 0) {
        double a[3], b[3];
        Sub(x + 6, x, a);
        Sub(x + 9, x + 3, b);
        Cross(a, b, normal);
        Normalize(normal);
        Spread(normal, count, normals);
        return 1;
    }
    if (shape == VIS_SHAPE_POLYGON) {
        if (maxi < 3)
            return 0;
        FirstThree(x, normal);
        Spread(normal, maxi, normals);
        return 1;
    }
    if ((shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) && (maxi > 4 || (maxj & 0xFFFF) > 4)) {
        vis_ShapeGridNormalsdv(shape, maxi, maxj, x, normals);
        return 1;
    }
    // Curved faces of up to four nodes per edge need the surface shape functions.
    return 0;
}

void vis_ComputeEdgeTangents(int maxi, const double* x, double* tangents)
{
    const int n = maxi == 0 ? 2 : maxi;
    if (n < 2 || n > 16)
        return;
    // The nodes' natural coordinates, in the line's node order.
    double nat[3 * 16];
    vis_ShapeNatCoordsdv(VIS_SHAPE_LINE, maxi, 0, 0, nat);
    for (int at = 0; at < n; ++at) {
        const double r = nat[3 * at];
        double t[3] = {0, 0, 0};
        // Derivative of each node's Lagrange function through the nodes' coordinates.
        for (int i = 0; i < n; ++i) {
            double d = 0;
            for (int m = 0; m < n; ++m) {
                if (m == i)
                    continue;
                double term = 1 / (nat[3 * i] - nat[3 * m]);
                for (int q = 0; q < n; ++q)
                    if (q != i && q != m)
                        term *= (r - nat[3 * q]) / (nat[3 * i] - nat[3 * q]);
                d += term;
            }
            t[0] += d * x[3 * i], t[1] += d * x[3 * i + 1], t[2] += d * x[3 * i + 2];
        }
        Normalize(t);
        tangents[3 * at] = t[0], tangents[3 * at + 1] = t[1], tangents[3 * at + 2] = t[2];
    }
}
