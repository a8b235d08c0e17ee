/*
 * Puts one element's node list or its corner values into the kit's node order, and works out where
 * each element's values start in sectioned element data. Both reorder routines take everything
 * from the shape queries (corner positions, edge nodes, midside interpolation), so they need no
 * per-shape tables. The offset routine walks the elements in list order and keeps a 64-bit running
 * sum, so that an int overflow is caught before it is stored.
 */
#include "kit/formatutil/vdm_ElemData.h"

#include <climits>
#include <cmath>

#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"

void vdm_ElemNodeReorder(int shape, const int* source, int* destination)
{
    int n = 0;
    // Shapes outside this range have no corner and midside split here, so their order-3 node count
    // is copied unchanged.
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
    // For an 8-node quadrilateral, source 0..3 go to the kit's corner positions and source 4..7 go
    // to the middle node of edges 0..3.
    vis_ShapeCorn(shape, 3, 0, 0, corners);
    for (int c = 0; c < ncorn; ++c)
        destination[corners[c]] = source[c];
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
    std::int64_t total = static_cast<std::int64_t>(n) * c;
    double* all = static_cast<double*>(vsy_MallocArray(total, sizeof(double)));
    if (!all) {
        vsy_ErrorReport("vdm_ElemDataReorder", SYS_ERROR_MEMORY, "Malloc values");
        return;
    }
    // The zero fill gives every entry a value before the corners are placed and the other nodes
    // are interpolated.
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

void vdm_ElemDataOffsets(vis_IdTran* sections, vis_IdTran* list, int count, int kind, vis_Connect* connect,
                         int nvals, vis_IdTran* offsets)
{
    vis_IdTranDef(offsets, 0);
    std::int64_t sum = 0;
    for (int i = 1; i <= count; ++i) {
        // This check runs before entry i is stored, so every offset that is kept fits in an int.
        if (sum > INT_MAX) {
            offsets->ierr = SYS_ERROR_OVERFLOW;
            vsy_ErrorReportf("vdm_ElemDataOffsets", SYS_ERROR_OVERFLOW, "offset= %lld", static_cast<long long>(sum));
            return;
        }
        vis_IdTranSetId(offsets, i, static_cast<int>(sum));
        int e = i;
        if (list)
            vis_IdTranGetId(list, i, &e);
        int s = 1;
        if (sections) {
            int packed = 0, code = 0;
            vis_IdTranGetId(sections, e, &packed);
            vis_LayPosUnpack(packed, &code, &s);
        }
        int m = 1;
        if (kind == 2)
            vis_ConnectNumElemNode(connect, e, &m);
        else if (kind == 3)
            vis_ConnectNumEIP(connect, e, &m);
        // For example, with kind 2, four-node elements, one section and nvals 6, the offsets are
        // 0, 24 and 48.
        sum += static_cast<std::int64_t>(s) * m * nvals;
    }
}
