// Element measures: length, area or volume of an element from its node coordinates.
#include <cmath>

#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Two-point Gauss-Legendre abscissae (weights 1).
const double kGauss2[2] = {-0.5773502691896257, 0.5773502691896257};
// Three-point rule of the unit triangle, exact for quadratics (weights 1/6).
const double kTri3[3][2] = {{1.0 / 6.0, 1.0 / 6.0}, {2.0 / 3.0, 1.0 / 6.0}, {1.0 / 6.0, 2.0 / 3.0}};

void Cross(const double* a, const double* b, double* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double Det(const double* a, const double* b, const double* c)
{
    double ab[3];
    Cross(a, b, ab);
    return ab[0] * c[0] + ab[1] * c[1] + ab[2] * c[2];
}

// Derivatives of the linear corner shape functions of shapes 3..7 at a natural point:
// dn[3 * i + d] = dN_i / d(r, s, t)[d]. Pyramids are hexahedra whose top face collapses
// to the apex (the apex takes the four top functions).
int CornerDerivatives(int shape, double r, double s, double t, double* dn)
{
    static const int kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    switch (shape) {
    case VIS_SHAPE_QUAD:
        for (int i = 0; i < 4; ++i) {
            const double a = kSign[i][0], b = kSign[i][1];
            dn[3 * i + 0] = a * (1 + b * s) / 4;
            dn[3 * i + 1] = b * (1 + a * r) / 4;
            dn[3 * i + 2] = 0;
        }
        return 4;
    case VIS_SHAPE_HEX:
    case VIS_SHAPE_PYR: {
        double hex[24];
        for (int i = 0; i < 8; ++i) {
            const double a = kSign[i][0], b = kSign[i][1], c = kSign[i][2];
            hex[3 * i + 0] = a * (1 + b * s) * (1 + c * t) / 8;
            hex[3 * i + 1] = b * (1 + a * r) * (1 + c * t) / 8;
            hex[3 * i + 2] = c * (1 + a * r) * (1 + b * s) / 8;
        }
        const int ncorn = shape == VIS_SHAPE_PYR ? 5 : 8;
        for (int k = 0; k < 3 * ncorn; ++k)
            dn[k] = hex[k];
        if (shape == VIS_SHAPE_PYR)
            for (int i = 5; i < 8; ++i)
                for (int d = 0; d < 3; ++d)
                    dn[12 + d] += hex[3 * i + d];
        return ncorn;
    }
    case VIS_SHAPE_WED: {
        // Triangle functions 1 - r - s, r, s times the line functions (1 -+ t) / 2.
        const double tri[3] = {1 - r - s, r, s};
        const double dr[3] = {-1, 1, 0}, ds[3] = {-1, 0, 1};
        for (int layer = 0; layer < 2; ++layer) {
            const double c = layer == 0 ? -1 : 1;
            for (int k = 0; k < 3; ++k) {
                const int i = 3 * layer + k;
                dn[3 * i + 0] = dr[k] * (1 + c * t) / 2;
                dn[3 * i + 1] = ds[k] * (1 + c * t) / 2;
                dn[3 * i + 2] = tri[k] * c / 2;
            }
        }
        return 6;
    }
    default:
        return 0;
    }
}

// Sum over corners of dN_i/d(direction) x_i.
void Tangent(int ncorn, const double* dn, int direction, const double* x, double* out)
{
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < ncorn; ++i)
        for (int m = 0; m < 3; ++m)
            out[m] += dn[3 * i + direction] * x[3 * i + m];
}

double SolidJacobian(int shape, const double* x, double r, double s, double t)
{
    double dn[24];
    const int ncorn = CornerDerivatives(shape, r, s, t, dn);
    double a[3], b[3], c[3];
    Tangent(ncorn, dn, 0, x, a);
    Tangent(ncorn, dn, 1, x, b);
    Tangent(ncorn, dn, 2, x, c);
    return Det(a, b, c);
}

double QuadArea(const double* x)
{
    double area = 0;
    for (double r : kGauss2)
        for (double s : kGauss2) {
            double dn[12], a[3], b[3], n[3];
            CornerDerivatives(VIS_SHAPE_QUAD, r, s, 0, dn);
            Tangent(4, dn, 0, x, a);
            Tangent(4, dn, 1, x, b);
            Cross(a, b, n);
            area += Norm(n);
        }
    return area;
}

double TriangleArea(const double* p0, const double* p1, const double* p2)
{
    double a[3], b[3], n[3];
    for (int m = 0; m < 3; ++m) {
        a[m] = p1[m] - p0[m];
        b[m] = p2[m] - p0[m];
    }
    Cross(a, b, n);
    return 0.5 * Norm(n);
}

double PolygonArea(int n, const double* x)
{
    // A closed list: the last entry repeats the first.
    double area = 0;
    for (int i = 1; i + 1 < n - 1; ++i)
        area += TriangleArea(x, x + 3 * i, x + 3 * (i + 1));
    return area;
}

} // namespace

int vis_ShapeDimension(int shape)
{
    static const int kDimension[10] = {0, 1, 2, 2, 3, 3, 3, 3, 2, 3};
    return shape >= 0 && shape <= 9 ? kDimension[shape] : 0;
}

void vis_LoopVolumedv(int count, const int* ids, const double* points, double* volume)
{
    double v = 0;
    int first = 0;
    while (first < count) {
        // A face runs from its first entry to the next entry with the same id.
        int last = first + 1;
        while (last < count && ids[last] != ids[first])
            ++last;
        if (last >= count)
            break;
        const int n = last - first;
        double c[3] = {0, 0, 0};
        for (int j = first; j < last; ++j)
            for (int m = 0; m < 3; ++m)
                c[m] += points[3 * j + m] / n;
        for (int j = first; j < last; ++j) {
            const double* p = points + 3 * j;
            const double* q = points + 3 * (j + 1);
            double a[3], b[3], cross[3];
            for (int m = 0; m < 3; ++m) {
                a[m] = p[m] - c[m];
                b[m] = q[m] - c[m];
            }
            Cross(a, b, cross);
            // (unit normal . C) * area / 3 of the triangle (C, P, Q).
            v += (cross[0] * c[0] + cross[1] * c[1] + cross[2] * c[2]) / 6.0;
        }
        first = last + 1;
    }
    *volume = v;
}

void vis_ShapeMeasuredv(int shape, int maxi, int maxj, int maxk, int n, const int* nodes, const double* coords,
                        double* measure)
{
    *measure = 0;
    if (shape == VIS_SHAPE_POLYGON) {
        if (n >= 4)
            *measure = PolygonArea(n, coords);
        return;
    }
    if (shape == VIS_SHAPE_POLYHEDRON) {
        vis_LoopVolumedv(n, nodes, coords, measure);
        return;
    }
    if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX)
        return;
    int ncorn = 0, count = 0;
    vis_ShapeNumCorn(shape, maxi, &ncorn);
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    if (ncorn < 2 || ncorn > 8 || count < ncorn || count > n)
        return;
    int corners[8];
    vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
    double x[24];
    for (int i = 0; i < ncorn; ++i) {
        if (corners[i] < 0 || corners[i] >= n)
            return;
        for (int m = 0; m < 3; ++m)
            x[3 * i + m] = coords[3 * corners[i] + m];
    }
    switch (shape) {
    case VIS_SHAPE_LINE: {
        const double d[3] = {x[3] - x[0], x[4] - x[1], x[5] - x[2]};
        *measure = Norm(d);
        return;
    }
    case VIS_SHAPE_TRI:
        *measure = TriangleArea(x, x + 3, x + 6);
        return;
    case VIS_SHAPE_QUAD:
        *measure = QuadArea(x);
        return;
    case VIS_SHAPE_TET: {
        double a[3], b[3], c[3];
        for (int m = 0; m < 3; ++m) {
            a[m] = x[3 + m] - x[m];
            b[m] = x[6 + m] - x[m];
            c[m] = x[9 + m] - x[m];
        }
        *measure = Det(a, b, c) / 6.0;
        return;
    }
    case VIS_SHAPE_WED: {
        double v = 0;
        for (const double* p : kTri3)
            for (double t : kGauss2)
                v += SolidJacobian(shape, x, p[0], p[1], t) / 6.0;
        *measure = v;
        return;
    }
    default: {
        double v = 0;
        for (double r : kGauss2)
            for (double s : kGauss2)
                for (double t : kGauss2)
                    v += SolidJacobian(shape, x, r, s, t);
        *measure = v;
        return;
    }
    }
}
