/*
 * Replaces the values of every non-corner node with the linear interpolation of the corner values
 * at that node's natural coordinates. Midside gets the node count and the corner positions, sorts
 * the corners so they can be skipped, and fetches the natural coordinates of all nodes. It then
 * has LinearWeights give one weight per corner at each remaining node and writes the weighted sums
 * in place. The double and float entry points share this template.
 */
#include "kit/elements/shapes/vis_Shape.h"

#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

namespace {

// The linear shape function of each corner of the shape at a natural point.
void LinearWeights(int shape, const double* p, double* w)
{
    const int(*corners)[3] = vis_ShapeCornCoordTable[shape];
    const int n = vis_ShapeCorns[shape + 1];
    for (int c = 0; c < n; ++c) {
        const int* x = corners[c];
        switch (shape) {
        case VIS_SHAPE_LINE:
            w[c] = (1 + p[0] * x[0]) / 2;
            break;
        case VIS_SHAPE_TRI:
        case VIS_SHAPE_TET: {
            // Area and volume coordinates: the corner at the origin takes what the others
            // leave.
            int dims = shape == VIS_SHAPE_TRI ? 2 : 3;
            // rest collects what the other corners leave; own stays at -1 for the corner with no
            // unit coordinate, which then takes rest. At p = (0.25, 0.5) the origin corner of a
            // triangle gets 0.25.
            double rest = 1;
            double own = -1;
            for (int d = 0; d < dims; ++d) {
                rest -= p[d];
                if (x[d] == 1)
                    own = p[d];
            }
            w[c] = own < -0.5 ? rest : own;
            break;
        }
        case VIS_SHAPE_QUAD:
            w[c] = (1 + p[0] * x[0]) * (1 + p[1] * x[1]) / 4;
            break;
        case VIS_SHAPE_PYR:
            // The hexahedron with its top face collapsed into the apex.
            w[c] = c == 4 ? (1 + p[2]) / 2 : (1 + p[0] * x[0]) * (1 + p[1] * x[1]) * (1 - p[2]) / 8;
            break;
        case VIS_SHAPE_WED: {
            // The triangle factor is p0 for the corner with x0 = 1, p1 for x1 = 1, and the
            // remainder otherwise. It is then scaled linearly through the thickness.
            double tri = x[0] == 1 ? p[0] : x[1] == 1 ? p[1] : 1 - p[0] - p[1];
            w[c] = tri * (1 + p[2] * x[2]) / 2;
            break;
        }
        default:
            w[c] = (1 + p[0] * x[0]) * (1 + p[1] * x[1]) * (1 + p[2] * x[2]) / 8;
            break;
        }
    }
}

template <typename T>
void Midside(int shape, int maxi, int maxj, int maxk, int c, T* values)
{
    if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX || maxi == 0 || maxi == 2 || c <= 0)
        return;
    int n = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    int ncorn = 0;
    vis_ShapeNumCorn(shape, 0, &ncorn);
    if (n <= ncorn)
        return;
    int corners[8];
    vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
    // An insertion sort of the corner positions lets the node loop skip the corners with one
    // forward cursor, next.
    int sorted[8];
    for (int i = 0; i < ncorn; ++i) {
        int j = i;
        for (; j > 0 && sorted[j - 1] > corners[i]; --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = corners[i];
    }
    enum { LOCAL = 256 };
    double local[3 * LOCAL];
    double* coords = local;
    // Above 256 nodes the coordinates go on the heap. If that allocation fails, the values are
    // left unchanged.
    if (n > LOCAL) {
        coords = static_cast<double*>(vsy_MallocArray(3 * static_cast<std::int64_t>(n), sizeof(double)));
        if (!coords)
            return;
    }
    vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, coords);
    int next = 0;
    for (int node = 0; node < n; ++node) {
        if (next < ncorn && sorted[next] == node) {
            ++next;
            continue;
        }
        double w[8];
        LinearWeights(shape, coords + 3 * node, w);
        // values holds c entries per node, node by node, so with c = 3 node 8 writes
        // values[24..26]. Corner entries are only read, never written, so the order of the nodes
        // does not matter.
        for (int m = 0; m < c; ++m) {
            double sum = 0;
            for (int k = 0; k < ncorn; ++k)
                sum += w[k] * values[static_cast<std::int64_t>(corners[k]) * c + m];
            values[static_cast<std::int64_t>(node) * c + m] = static_cast<T>(sum);
        }
    }
    if (coords != local)
        vsy_Free(coords);
}

} // namespace

void vis_ShapeMidsidedv(int shape, int maxi, int maxj, int maxk, int c, double* values)
{
    Midside(shape, maxi, maxj, maxk, c, values);
}

void vis_ShapeMidsidefv(int shape, int maxi, int maxj, int maxk, int c, float* values)
{
    Midside(shape, maxi, maxj, maxk, c, values);
}
