/*
 * Moves element values from a corners-first order into a shape's own node positions.
 * vdm_ElemNodeReorder scatters a node list: first the corners, then one midside entry per edge.
 * vdm_ElemDataReorder handles c components per node. It puts the corner values into a zeroed
 * double array at the shape's corner positions, passes that array to vis_ShapeMidsidedv, and
 * writes it back as floats.
 */
#include "kit/core/vdm_ElemData.h"

#include <cmath>

#include "kit/core/vsy_Error.h"
#include "kit/elements/vis_Shape.h"

void vdm_ElemNodeReorder(int shape, const int* source, int* destination)
{
    int n = 0;
    // Shapes up to a line and beyond a hex are copied through unchanged, n entries.
    if (shape <= VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX) {
        vis_ShapeNumNode(shape, 3, 0, 0, &n);
        for (int k = 0; k < n; ++k)
            destination[k] = source[k];
        return;
    }
    vis_ShapeNumNode(shape, 3, 0, 0, &n);
    int ncorn = 0, nedge = 0;
    vis_ShapeNumCorn(shape, 0, &ncorn);
    vis_ShapeNumEdge(shape, 0, &nedge);
    int corners[8];
    vis_ShapeCorn(shape, 3, 0, 0, corners);
    for (int c = 0; c < ncorn; ++c)
        destination[corners[c]] = source[c];
    // Source entry ncorn + e belongs to edge e. It goes to the middle of the edge's three nodes,
    // and its slot is skipped when the edge has any other node count.
    for (int e = 0; e < nedge; ++e) {
        int num = 0, nodes[3];
        vis_ShapeEdgeNode(shape, 3, 0, 0, e, &num, nodes);
        if (num == 3)
            destination[nodes[1]] = source[ncorn + e];
    }
}

void vdm_ElemDataReorder(int shape, int maxi, int maxj, int c, float* values)
{
    int n = 0, ncorn = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
    if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX || c <= 0 || n <= 0)
        return;
    vis_ShapeNumCorn(shape, maxi, &ncorn);
    // The product n × c is taken in 64 bits so it cannot overflow before the allocation.
    std::int64_t total = static_cast<std::int64_t>(n) * c;
    double* all = static_cast<double*>(vsy_MallocArray(total, sizeof(double)));
    if (!all) {
        vsy_ErrorReport("vdm_ElemDataReorder", SYS_ERROR_MEMORY, "Malloc values");
        return;
    }
    for (std::int64_t i = 0; i < total; ++i)
        all[i] = 0.0;
    int corners[8];
    vis_ShapeCorn(shape, maxi, maxj, 0, corners);
    for (int k = 0; k < ncorn; ++k)
        for (int m = 0; m < c; ++m)
            all[static_cast<std::int64_t>(corners[k]) * c + m] = values[k * c + m];
    vis_ShapeMidsidedv(shape, maxi, maxj, 0, c, all);
    for (std::int64_t i = 0; i < total; ++i)
        values[i] = std::fabs(all[i]) <= 1e-37 ? 0.0f : static_cast<float>(all[i]);
    vsy_Free(all);
}
