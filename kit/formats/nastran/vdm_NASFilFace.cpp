// Element faces and edges of the Nastran libraries (vdm_NASFilFace.h).
#include "kit/formats/nastran/vdm_NASFilFace.h"

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

// The Nastran face of kit faces 1, 2, ... of the solid shapes (tetrahedron .. hexahedron).
const int kFaceMap[4][6] = {
    {1, 2, 4, 3, 0, 0},
    {1, 2, 3, 4, 5, 0},
    {1, 5, 2, 4, 3, 0},
    {1, 6, 2, 4, 5, 3},
};

// Nastran's node order of each kit face of the solid shapes: 1-based positions into the
// kit's node list of the face, corners first, then mid-side nodes; 0 for no face.
const int kFaceOrder[4][6][8] = {
    {{2, 3, 1, 5, 6, 4}, {1, 2, 3, 4, 5, 6}, {3, 1, 2, 6, 4, 5}, {1, 2, 3, 4, 5, 6}, {0}, {0}},
    {{2, 3, 4, 1, 6, 7, 8, 5}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {0}},
    {{2, 3, 1, 5, 6, 4}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 1, 2, 3, 8, 5, 6, 7},
     {1, 2, 3, 4, 5, 6, 7, 8}, {0}},
    {{2, 3, 4, 1, 6, 7, 8, 5}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 1, 2, 3, 8, 5, 6, 7},
     {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
};

// True for the solid shape codes; kFaceMap, kFaceOrder and NumFaces index by shape -
// VIS_SHAPE_TET, so the four solid codes must be consecutive, with VIS_SHAPE_HEX last.
bool Solid(int shape)
{
    return shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX;
}

// Counts the faces that can carry a side number: each face of a solid, one face for a triangle or
// quadrilateral (the shell surface itself), and none for any other shape.
int NumFaces(int shape)
{
    static const int faces[4] = {4, 5, 5, 6};
    return Solid(shape) ? faces[shape - VIS_SHAPE_TET] : (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD ? 1 : 0);
}

// Looks up the edge count by the shape code itself, so codes below 0 or above VIS_SHAPE_HEX give 0
// and any edge number on them is rejected.
int NumEdges(int shape)
{
    static const int edges[8] = {0, 1, 3, 4, 6, 8, 9, 12};
    return shape >= 0 && shape <= VIS_SHAPE_HEX ? edges[shape] : 0;
}

// A three-node line given as (end, mid, end) in two layers, reordered to the kit's
// quadrilateral (ends of both layers first, then the mid nodes).
const int kLineMap[6] = {0, 2, 1, 3, 5, 4};

// Copies the first n nodes into entries n .. 2n-1, making a second layer on the same nodes, which
// gives a zero-thickness extrusion; nodes must hold 2n entries.
void Band(int n, int* nodes)
{
    for (int k = 0; k < n; ++k)
        nodes[n + k] = nodes[k];
}

// Bands a line of n nodes into a quadrilateral. For n = 3 the layers (e1, m, e2, e1, m, e2) become
// (e1, e2, m, e1, e2, m) through kLineMap, and maxi becomes 3.
void LineBand(int n, int* nodes, int* maxi)
{
    Band(n, nodes);
    *maxi = 2;
    if (n == 3) {
        int old[6];
        for (int k = 0; k < 6; ++k)
            old[k] = nodes[k];
        for (int k = 0; k < 6; ++k)
            nodes[k] = old[kLineMap[k]];
        *maxi = 3;
    }
}

} // namespace

// Turns a Nastran side number into a kit side number and kind. For a solid whose map lacks the
// number, and for shapes not handled here, *kitnum is left as it came in.
void vdm_NASFilFaceMap(int category, int shape, int number, int* kitnum, int* kind)
{
    if (shape == VIS_SHAPE_LINE) {
        *kitnum = 1;
        *kind = VDM_NASFIL_SIDE_EDGE;
    } else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
        // Plane and axisymmetric elements have no face side, so their numbers are edges. A shell's
        // side 1 is its surface and sides 2 .. are edges 1 .., so side 3 is kit edge 2.
        if (category == VDM_NASFIL_KIND_SOLID) {
            *kitnum = number;
            *kind = VDM_NASFIL_SIDE_EDGE;
        } else if (number == 1) {
            *kitnum = 1;
            *kind = VDM_NASFIL_SIDE_FACE;
        } else {
            *kitnum = number - 1;
            *kind = VDM_NASFIL_SIDE_EDGE;
        }
    } else if (Solid(shape)) {
        *kind = VDM_NASFIL_SIDE_FACE;
        // The position + 1 of the number in the row is the kit face. For a hexahedron, Nastran
        // face 6 sits at position 1 of {1, 6, 2, 4, 5, 3}, giving kit face 2. The zero test keeps
        // unused slots from matching.
        for (int k = 0; k < 6; ++k)
            if (kFaceMap[shape - VIS_SHAPE_TET][k] == number && number != 0)
                *kitnum = k + 1;
    }
}

// Lists the kit node positions of one side in Nastran order, with the side's topology. *count
// stays 0 when the side is out of range or the shape functions report a count that does not fit
// VDM_NASFIL_SIDE_NODES. Bits 16 and up of maxj flag missing mid-side nodes, one bit per edge.
void vdm_NASFilFaceNodes(int shape, int maxi, int maxj, int maxk, int kind, int kitnum, int* count, int* positions,
                         int* faceshape, int* facemaxi, int* facemaxj)
{
    *count = 0;
    if (kind == VDM_NASFIL_SIDE_EDGE) {
        if (kitnum < 1 || kitnum > NumEdges(shape))
            return;
        int n = 0;
        vis_ShapeEdgeNum(shape, maxi, maxj, maxk, kitnum - 1, &n);
        if (n < 1 || n > VDM_NASFIL_SIDE_NODES)
            return;
        vis_ShapeEdgeNode(shape, maxi, maxj, maxk, kitnum - 1, &n, positions);
        *count = n;
        *faceshape = VIS_SHAPE_LINE;
        *facemaxi = n;
        *facemaxj = 0;
        return;
    }
    if (kind != VDM_NASFIL_SIDE_FACE || kitnum < 1 || kitnum > NumFaces(shape))
        return;
    int fshape = 0, fmaxi = 0, fmaxj = 0, full = 0;
    vis_ShapeFaceTopo(shape, maxi, maxj, maxk, kitnum - 1, &fshape, &fmaxi, &fmaxj);
    // full is the node count of the complete face, with the flags masked off; n from the next call
    // is the count actually present, which is smaller when mid-side nodes are missing.
    vis_ShapeNumNode(fshape, fmaxi, fmaxj & 0xffff, 0, &full);
    if (full < 1 || full > VDM_NASFIL_SIDE_NODES)
        return;
    int n = 0, nodes[VDM_NASFIL_SIDE_NODES];
    vis_ShapeFaceNode(shape, maxi, maxj, maxk, kitnum - 1, &n, nodes);
    if (n < 1 || n > full)
        return;
    *faceshape = fshape;
    *facemaxi = fmaxi;
    *facemaxj = fmaxj;
    *count = full;
    // A shell's face keeps kit order, and the missing tail is padded with -1.
    if (!Solid(shape)) {
        for (int k = 0; k < n; ++k)
            positions[k] = nodes[k];
        for (int k = n; k < full; ++k)
            positions[k] = -1;
        return;
    }
    const int* order = kFaceOrder[shape - VIS_SHAPE_TET][kitnum - 1];
    const int corners = fshape == VIS_SHAPE_TRI ? 3 : 4;
    // With no mid-side node missing, each position is the kit face node that order names. For
    // hexahedron kit face 1, order {2, 3, 4, 1, ...} puts kit face node 2 first; order entries of
    // 0 or beyond n keep position k.
    if ((fmaxj >> 16) == 0) {
        for (int k = 0; k < n; ++k)
            positions[k] = k < 8 && order[k] > 0 && order[k] <= n ? nodes[order[k] - 1] : nodes[k];
        *facemaxj = fmaxj;
        return;
    }
    // Some mid-side nodes are missing: those present follow the corners in edge order; each
    // corner in Nastran order brings the mid-side node after it, or its flag.
    int present[4] = {-1, -1, -1, -1};
    for (int t = 0, at = corners; t < corners; ++t)
        if (!(fmaxj & (1 << (16 + t))) && at < n)
            present[t] = nodes[at++];
    // Example: a 7-node quadrilateral face with bit 17 set (kit edge 2 missing) and order {2, 3,
    // 4, 1} gives present = {n4, -1, n5, n6}. The corners come out as n1, n2, n3, n0 and the
    // mid-side nodes as n5, n6, n4, with the last slot -1. Bit 16 is flagged because kit corner
    // 2's edge has no mid-side node.
    int flags = 0, at = corners;
    for (int k = 0; k < corners; ++k) {
        const int t = order[k] - 1;
        positions[k] = nodes[t];
        if (present[t] >= 0)
            positions[at++] = present[t];
        else
            flags |= 1 << (16 + k);
    }
    for (int k = at; k < full; ++k)
        positions[k] = -1;
    *facemaxj = (fmaxj & 0xffff) | flags;
}

// Builds the topology and node ids of one side of element index (1-based), optionally extruded
// into a zero-thickness solid. It returns the number of nodes written; it returns 0, leaving the
// outputs unset, when the element, side or nodes are not found.
int vdm_NASFil_FaceTopo(vis_Connect* connect, int extrude, int index, int number, int* shape, int* maxi, int* maxj,
                        int* maxk, int* nodes)
{
    int nelems = 0;
    vis_ConnectNumber(connect, 4, &nelems);
    if (index < 1 || index > nelems)
        return 0;
    int topo[4] = {0, 0, 0, 0}, category = 0, nn = 0;
    vis_ConnectTopology(connect, index, &topo[0], &topo[1], &topo[2], &topo[3]);
    vis_ConnectElemAssoc(connect, VIS_ASSOC_CLASS, 1, &index, &category);
    vis_ConnectElemNum(connect, 1, index, &nn);
    int kitnum = 0, kind = 0;
    vdm_NASFilFaceMap(category, topo[0], number, &kitnum, &kind);
    int n = 0, positions[VDM_NASFIL_SIDE_NODES], fshape = 0, fmaxi = 0, fmaxj = 0;
    vdm_NASFilFaceNodes(topo[0], topo[1], topo[2], topo[3], kind, kitnum, &n, positions, &fshape, &fmaxi, &fmaxj);
    // The count is held to at most half of VDM_NASFIL_SIDE_NODES so that the doubled list of an
    // extrusion still fits; nodes must hold twice the count.
    if (n < 1 || n > VDM_NASFIL_SIDE_NODES / 2 || nn < 1)
        return 0;
    int* own = nullptr;
    vis_ConnectElemNodePtr(connect, index, &nn, &own);
    if (!own)
        return 0;
    for (int k = 0; k < n; ++k)
        nodes[k] = positions[k] >= 0 && positions[k] < nn ? own[positions[k]] : 0;
    // A face with flagged mid-side nodes is never extruded; it falls through to the plain face.
    if (extrude && fmaxj < (1 << 16)) {
        if (fshape == VIS_SHAPE_LINE) {
            *shape = VIS_SHAPE_QUAD;
            LineBand(n, nodes, maxi);
            *maxj = 2;
            *maxk = 0;
        } else {
            // Triangle faces extrude to wedges and quadrilateral faces to hexahedra, with maxk 2
            // for the two layers; the face's maxi and maxj carry over.
            Band(n, nodes);
            *shape = fshape == VIS_SHAPE_TRI ? VIS_SHAPE_WED : VIS_SHAPE_HEX;
            *maxi = fmaxi;
            *maxj = fmaxj;
            *maxk = 2;
        }
        return 2 * n;
    }
    *shape = fshape;
    *maxi = fmaxi;
    *maxj = fmaxj;
    *maxk = 0;
    return n;
}

// Gives the topology of a surface entry from its type and the nodes in `in`. Nodes beyond those
// the type uses are ignored, and an unknown type or too few nodes returns 0 without setting the
// outputs.
int vdm_NASFil_SurfTopo(int extrude, int type, int n, const int* in, int* shape, int* maxi, int* maxj, int* maxk,
                        int* nodes)
{
    struct Form
    {
        // For each type: the nodes taken, the extruded shape with its maxi and maxk, and the shape
        // and maxi without extrusion.
        int type, nodes, shape, maxi, maxk, plainshape, plainmaxi;
    };
    static const Form forms[] = {
        {VDM_NASFIL_SURF_POINT, 1, VIS_SHAPE_LINE, 2, 0, VIS_SHAPE_POINT, 1},
        {VDM_NASFIL_SURF_AREA3, 3, VIS_SHAPE_WED, 2, 2, VIS_SHAPE_TRI, 0},
        {VDM_NASFIL_SURF_AREA4, 4, VIS_SHAPE_HEX, 2, 2, VIS_SHAPE_QUAD, 0},
        {VDM_NASFIL_SURF_AREA6, 6, VIS_SHAPE_WED, 3, 2, VIS_SHAPE_TRI, 3},
        {VDM_NASFIL_SURF_AREA8, 8, VIS_SHAPE_HEX, 3, 2, VIS_SHAPE_QUAD, 3},
    };
    if (type == VDM_NASFIL_SURF_REV || type == VDM_NASFIL_SURF_LINE) {
        if (n < 2 || n > 3)
            return 0;
        for (int k = 0; k < n; ++k)
            nodes[k] = in[k];
        *maxj = *maxk = 0;
        if (extrude) {
            *shape = VIS_SHAPE_QUAD;
            LineBand(n, nodes, maxi);
            *maxj = 2;
            return 2 * n;
        }
        *shape = VIS_SHAPE_LINE;
        *maxi = n;
        // A plain three-node line goes from Nastran's (end, mid, end) to the kit's (end, end,
        // mid), the same order that LineBand gives each layer.
        if (n == 3) {
            nodes[1] = in[2];
            nodes[2] = in[1];
        }
        return n;
    }
    for (const Form& f : forms) {
        if (f.type != type)
            continue;
        if (n < f.nodes)
            return 0;
        for (int k = 0; k < f.nodes; ++k)
            nodes[k] = in[k];
        *maxj = 0;
        if (extrude) {
            Band(f.nodes, nodes);
            *shape = f.shape;
            *maxi = f.maxi;
            *maxk = f.maxk;
            return 2 * f.nodes;
        }
        *shape = f.plainshape;
        *maxi = f.plainmaxi;
        *maxk = 0;
        return f.nodes;
    }
    return 0;
}

// Type 1 is a point on in[0]. Type 2 is a line from in[0] to in[1], with gmid, when not 0, placed
// between them as (end, gmid, end). Any other type, or too few nodes, returns 0.
int vdm_NASFil_PointLineTopo(int extrude, int type, int n, const int* in, int gmid, int* shape, int* maxi, int* maxj,
                             int* nodes)
{
    if (type == 1 && n >= 1) {
        nodes[0] = in[0];
        *maxj = 0;
        // Extruding a point gives a two-node line whose two ends are the same node.
        if (extrude) {
            nodes[1] = in[0];
            *shape = VIS_SHAPE_LINE;
            *maxi = 2;
            return 2;
        }
        *shape = VIS_SHAPE_POINT;
        *maxi = 1;
        return 1;
    }
    if (type != 2 || n < 2)
        return 0;
    int count = 2;
    nodes[0] = in[0];
    nodes[1] = in[1];
    if (gmid != 0) {
        nodes[1] = gmid;
        nodes[2] = in[1];
        count = 3;
    }
    // The list is banded as it stands, so each layer keeps (end, gmid, end).
    if (extrude) {
        *shape = VIS_SHAPE_QUAD;
        *maxi = count;
        *maxj = 2;
        Band(count, nodes);
        return 2 * count;
    }
    *shape = VIS_SHAPE_LINE;
    *maxi = count;
    *maxj = 0;
    return count;
}

// Finds an element's side number from node ids a and b. *number is written only on a match, so the
// caller's value stands when nothing is found.
void vdm_NASFil_FindFaceEdge(int a, int b, int kind, int shape, int maxi, int maxj, int maxk, const int* nodes,
                             int* number)
{
    int local[VDM_NASFIL_SIDE_NODES];
    int n = 0;
    if (kind == VDM_NASFIL_SIDE_EDGE) {
        const int edges = NumEdges(shape);
        for (int i = 0; i < edges; ++i) {
            vis_ShapeEdgeNum(shape, maxi, maxj, maxk, i, &n);
            if (n < 2 || n > VDM_NASFIL_SIDE_NODES)
                continue;
            vis_ShapeEdgeNode(shape, maxi, maxj, maxk, i, &n, local);
            // An edge matches when its first and last nodes are a and b in either direction, so
            // mid-side nodes play no part; the first match wins.
            const int first = nodes[local[0]], last = nodes[local[n - 1]];
            if ((first == a && last == b) || (first == b && last == a)) {
                *number = i + 1;
                return;
            }
        }
        return;
    }
    if (kind != VDM_NASFIL_SIDE_FACE)
        return;
    const int faces = NumFaces(shape);
    for (int i = 0; i < faces; ++i) {
        int fshape = 0, fmaxi = 0, fmaxj = 0, full = 0;
        vis_ShapeFaceTopo(shape, maxi, maxj, maxk, i, &fshape, &fmaxi, &fmaxj);
        vis_ShapeNumNode(fshape, fmaxi, fmaxj & 0xffff, 0, &full);
        if (full < 1 || full > VDM_NASFIL_SIDE_NODES)
            continue;
        vis_ShapeFaceNode(shape, maxi, maxj, maxk, i, &n, local);
        // On a tetrahedron, b names the node opposite the face, so the first face without b is
        // taken.
        if (shape == VIS_SHAPE_TET) {
            bool hasB = false;
            for (int k = 0; k < n; ++k)
                hasB = hasB || nodes[local[k]] == b;
            if (!hasB) {
                *number = i + 1;
                return;
            }
            continue;
        }
        int k = -1;
        for (int p = 0; p < n && k < 0; ++p)
            if (nodes[local[p]] == a)
                k = p;
        if (k < 0)
            continue;
        *number = i + 1;
        // With no b, a triangle face holding a is enough. A quadrilateral face is then never
        // confirmed, so the search goes on.
        if (b == 0 && fshape == VIS_SHAPE_TRI)
            return;
        for (int l = 0; l < n; ++l) {
            if (nodes[local[l]] != b || b == 0)
                continue;
            // b confirms a triangle face from any position, but a quadrilateral face only from
            // position (k + 2) % 4, the corner diagonal to a: with a at position 1, that is
            // position 3.
            if (fshape != VIS_SHAPE_QUAD || l == (k + 2) % 4)
                return;
        }
    }
}
