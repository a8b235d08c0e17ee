// Rewrites of an element's topology with its node list: absent midside nodes dropped, the
// element reduced to its first face, edge or node, a pyramid written as a hexahedron.
#include "kit/elements/shapes/vis_Shape.h"

#include <algorithm>

#include "kit/elements/shapes/vis_ShapeTable.h"
#include "kit/system/vsy_Error.h"

void vis_ShapeDropMidside(int shape, int* num, int* maxi, int* maxj, int* nodes)
{
    // Serendipity elements with midside nodes and no edge mask only: corners, then maxi - 2
    // nodes on each edge in edge order.
    if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX || *maxj != 0 || (*maxi != 3 && *maxi != 4))
        return;
    const int corners = vis_ShapeCorns[shape + 1];
    const int edges = vis_ShapeEdges[shape + 1];
    const int perEdge = *maxi - 2;
    const int full = corners + edges * perEdge;
    const int count = *num;
    if (count <= corners)
        return;
    // Entries beyond the given count are absent; entries beyond the full list are not read.
    const int given = std::min(count, full);
    auto present = [&](int pos) { return pos < given && nodes[pos] > 0; };
    int absent = 0;
    for (int pos = corners; pos < full; ++pos)
        absent += present(pos) ? 0 : 1;
    if (absent == 0)
        return;
    if (absent == edges * perEdge) {
        *num = corners;
        *maxi = 2;
        return;
    }
    int write = corners;
    int mask = 0;
    for (int e = 0; e < edges; ++e) {
        const int first = corners + e * perEdge;
        if (!present(first)) {
            mask |= 1 << (16 + e);
            continue;
        }
        nodes[write++] = nodes[first];
        // An edge keeps all its nodes or none: the second node of a cubic edge goes with
        // the first, present or not.
        if (perEdge == 2)
            nodes[write++] = first + 1 < given ? nodes[first + 1] : 0;
    }
    *maxj |= mask;
    *num = write;
}

void vis_ShapeReduceDim(int* shape, int* maxi, int* maxj, int* maxk, int* num, int* nodes)
{
    const int s = *shape;
    if (s < VIS_SHAPE_LINE || s > VIS_SHAPE_POLYHEDRON)
        return;
    if (s == VIS_SHAPE_LINE) {
        *shape = VIS_SHAPE_POINT;
        *maxi = 1;
        *maxj = 0;
        *maxk = 0;
        *num = 1;
        return;
    }
    if (s == VIS_SHAPE_POLYHEDRON) {
        // The first face of the stream, up to the repetition of its first node, as a
        // polygon (closed node list) in the order the stream holds it.
        const int close = *maxi > 1 ? static_cast<int>(std::find(nodes + 1, nodes + *maxi, nodes[0]) - nodes) : *maxi;
        if (close >= *maxi)
            return;
        *shape = VIS_SHAPE_POLYGON;
        *maxi = close + 1;
        *maxj = 0;
        *maxk = 0;
        *num = close + 1;
        return;
    }

    const bool surface = vis_ShapeDimension(s) == 2;
    int newShape = VIS_SHAPE_LINE, newMaxi = 0, newMaxj = 0, cap = 0;
    if (surface) {
        vis_ShapeEdgeNum(s, *maxi, *maxj, *maxk, 0, &cap);
        newMaxi = cap;
    } else {
        vis_ShapeFaceTopo(s, *maxi, *maxj, *maxk, 0, &newShape, &newMaxi, &newMaxj);
        vis_ShapeNumNode(newShape, newMaxi, newMaxj, 0, &cap);
    }
    if (cap < 1)
        return;
    // The gathered local positions, then the ids at them, in a scratch list: the element's
    // own list is read until the last id is taken.
    int local[64];
    int* scratch = local;
    if (cap > 64) {
        scratch = static_cast<int*>(vsy_MallocArray(cap, sizeof(int)));
        if (!scratch) {
            vsy_ErrorReportf("vis_ShapeReduceDim", SYS_ERROR_MEMORY, "n= %d", cap);
            return;
        }
    }
    int m = 0;
    if (surface)
        vis_ShapeEdgeNode(s, *maxi, *maxj, *maxk, 0, &m, scratch);
    else
        vis_ShapeFaceNode(s, *maxi, *maxj, *maxk, 0, &m, scratch);
    if (m > 0) {
        for (int i = 0; i < m; ++i)
            scratch[i] = nodes[scratch[i]];
        std::copy(scratch, scratch + m, nodes);
        *shape = newShape;
        *maxi = newMaxi;
        *maxj = newMaxj;
        *maxk = 0;
        *num = m;
    }
    if (scratch != local)
        vsy_Free(scratch);
}

void vis_ShapePyramidToHex(int* shape, int maxi, int* num, int* nodes)
{
    if (maxi == 0 || maxi == 2) {
        *shape = VIS_SHAPE_HEX;
        std::fill(nodes + 5, nodes + 8, nodes[4]);
        *num = 8;
        return;
    }
    if (maxi != 3) {
        // No hexahedron holds the other pyramids: the element stays as it is.
        *shape = VIS_SHAPE_PYR;
        vis_ShapeNumNode(VIS_SHAPE_PYR, maxi, 0, 0, num);
        return;
    }
    // Filled from the end so that every id is read before its place is written: the
    // vertical edges' nodes, the collapsed top edges, the base edges, the collapsed top.
    const int apex = nodes[4];
    std::copy(nodes + 9, nodes + 13, nodes + 16);
    std::fill(nodes + 12, nodes + 16, apex);
    std::copy_backward(nodes + 5, nodes + 9, nodes + 12);
    std::fill(nodes + 4, nodes + 8, apex);
    *shape = VIS_SHAPE_HEX;
    *num = 20;
}
