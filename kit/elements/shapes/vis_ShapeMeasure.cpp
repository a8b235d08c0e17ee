// Element measures: length, area or volume of an element from its node coordinates.
#include "kit/elements/shapes/vis_Shape.h"

#include "kit/elements/functions/vis_ShapeArea.h"
#include "kit/elements/functions/vis_ShapeGeom.h"

namespace {

void Cross(const double* a, const double* b, double* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// Points of the rule that is exact on a solid's corner geometry: the Jacobian determinant
// of the linear form is constant on a tetrahedron, quadratic in the triangle and in the
// thickness on a wedge, and of degree 2 per direction on a hexahedron or a pyramid (a
// hexahedron whose top face collapses to the apex).
int SolidPoints(int shape)
{
    switch (shape) {
    case VIS_SHAPE_TET: return 1;
    case VIS_SHAPE_WED: return 6;
    default: return 8;
    }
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
        vis_ShapeAreadv(shape, n, 0, coords, measure);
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
    switch (vis_ShapeDimension(shape)) {
    case 1:
        vis_ShapeIntegrate(1, shape, 2, 0, 0, x, 1, 2, nullptr, nullptr, measure);
        return;
    case 2:
        vis_ShapeAreadv(shape, 0, 0, x, measure);
        return;
    default:
        vis_ShapeIntegrate(3, shape, 0, 0, 0, x, 1, SolidPoints(shape), nullptr, nullptr, measure);
        return;
    }
}
