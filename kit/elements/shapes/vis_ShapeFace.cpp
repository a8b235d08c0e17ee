// Cells assembled from their faces, and the polyhedron face streams of elements.
#include "kit/elements/shapes/vis_Shape.h"

#include <algorithm>

#include "kit/elements/shapes/vis_ShapeTable.h"

namespace {

// Slots a standard cell's node list must hold; 0 for shapes no face builds.
int NeededSlots(int shape)
{
    switch (shape) {
    case VIS_SHAPE_TRI: return 3;
    case VIS_SHAPE_QUAD: return 4;
    case VIS_SHAPE_TET: return 4;
    case VIS_SHAPE_PYR: return 5;
    case VIS_SHAPE_WED: return 6;
    case VIS_SHAPE_HEX: return 8;
    case VIS_SHAPE_POLYGON: return 3;
    default: return 0;
    }
}

bool Holds(const int* list, int n, int id)
{
    for (int i = 0; i < n; ++i)
        if (list[i] == id)
            return true;
    return false;
}

// The first position in [from, to) holding id, -1 when none.
int Find(const int* list, int from, int to, int id)
{
    for (int i = from; i < to; ++i)
        if (list[i] == id)
            return i;
    return -1;
}

// The first of the face's nodes that the list does not hold, 0 when none.
int NewNode(const int* face, int n, const int* list, int slots)
{
    for (int i = 0; i < n; ++i)
        if (!Holds(list, slots, face[i]))
            return face[i];
    return 0;
}

// The position l (0..3) at which the quadrilateral holds a, then b (cyclically); -1 when
// it does not traverse the edge a -> b.
int EdgeAt(const int* quad, int a, int b)
{
    for (int l = 0; l < 4; ++l)
        if (quad[l] == a && quad[(l + 1) % 4] == b)
            return l;
    return -1;
}

// A face written into a polyhedron's stream at the position its last entry holds:
// reversed, closed by its first written node unless it is a polygon face. A face that
// does not fit between that position and the end of the list is not written.
void AddStreamFace(int kind, int n, const int* ids, int end, int* list)
{
    const int pos = list[end - 1];
    const long long written = static_cast<long long>(n) + (kind != VIS_SHAPE_POLYGON ? 1 : 0);
    if (pos < 0 || pos + written > end)
        return;
    for (int i = 0; i < n; ++i)
        list[pos + i] = ids[n - 1 - i];
    if (kind != VIS_SHAPE_POLYGON)
        list[pos + n] = ids[n - 1];
    // The next face starts where this one ended; once a face reaches the last entry the
    // stream is complete. A next position on the last entry itself is kept too, so that a
    // surplus face cannot fall back on the faces written before it.
    if (pos + written < end)
        list[end - 1] = static_cast<int>(pos + written);
}

// Moves list[from .. to-1] one place towards the end into the free slot at `to`.
void ShiftUp(int* list, int from, int to)
{
    for (int i = to; i > from; --i)
        list[i] = list[i - 1];
}

// The first free (0) slot in [from, end), -1 when none.
int FreeSlot(const int* list, int from, int end) { return Find(list, from, end, 0); }

// One directed edge g -> h of a polygon cell. The list holds the cycle as chains: the main
// chain from slot 0, further chains led by the negated id of their first node, free slots
// 0, and the closing mark -g0 of the first edge's first node in the last slot. Nothing is
// changed where an edge finds no room.
void AddPolygonEdge(int g, int h, int end, int* list)
{
    if (g == h)
        return;
    if (list[0] < 1) {
        list[0] = g;
        list[1] = h;
        list[end - 1] = -g;
        return;
    }
    const int p = Find(list, 1, end, g);
    const int q = Find(list, 1, end, -h);
    if (p >= 1 && q == p + 1) {
        list[q] = h; // the two chains join
    } else if (p >= 1 && q >= 1) {
        // The chain led by -h moves behind g.
        int len = 1;
        while (q + len < end && list[q + len] > 0)
            ++len;
        if (q > p) {
            std::rotate(list + p + 1, list + q, list + q + len);
            list[p + 1] = h;
        } else if (q + len <= p) {
            std::rotate(list + q, list + q + len, list + p + 1);
            list[p + 1 - len] = h;
        }
        // g inside the chain of -h would close a loop apart from the main chain: ignored.
    } else if (p >= 1) {
        const int f = FreeSlot(list, p + 1, end);
        if (f < 0)
            return;
        ShiftUp(list, p + 1, f);
        list[p + 1] = h;
    } else if (q >= 1) {
        if (list[q - 1] == 0) {
            list[q - 1] = -g;
            list[q] = h;
            return;
        }
        const int f = FreeSlot(list, q + 1, end);
        if (f < 0)
            return;
        ShiftUp(list, q, f);
        list[q] = -g;
        list[q + 1] = h;
    } else {
        const int f = FreeSlot(list, 1, end);
        const int f2 = f < 0 ? -1 : FreeSlot(list, f + 1, end);
        if (f2 < 0)
            return;
        list[f] = -g;
        ShiftUp(list, f + 1, f2);
        list[f + 1] = h;
    }
}

void AddPyramidFace(int kind, const int* face, int* list)
{
    if (kind == VIS_SHAPE_QUAD) {
        if (list[0] >= 1)
            return;
        int parked[3] = {list[1], list[2], list[3]};
        for (int i = 0; i < 4; ++i)
            list[i] = face[i];
        if (parked[0] >= 1)
            if (const int apex = NewNode(parked, 3, list, 4))
                list[4] = apex;
    } else if (kind == VIS_SHAPE_TRI) {
        if (list[0] >= 1) {
            if (const int apex = NewNode(face, 3, list, 4))
                list[4] = apex;
        } else if (list[1] < 1) {
            // Parked until the base arrives.
            list[1] = face[0];
            list[2] = face[1];
            list[3] = face[2];
        }
    }
}

void AddWedgeFace(const int* face, int* list)
{
    if (list[0] < 1) {
        for (int i = 0; i < 4; ++i)
            list[i] = face[i];
        return;
    }
    const int q0 = list[0], q1 = list[1], q2 = list[2], q3 = list[3];
    int l = EdgeAt(face, q1, q0);
    if (l >= 0) {
        const int cell[6] = {q0, q3, face[(l + 2) % 4], q1, q2, face[(l + 3) % 4]};
        std::copy(cell, cell + 6, list);
        return;
    }
    l = EdgeAt(face, q2, q1);
    if (l >= 0) {
        const int cell[6] = {q1, q0, face[(l + 2) % 4], q2, q3, face[(l + 3) % 4]};
        std::copy(cell, cell + 6, list);
    }
}

void AddHexFace(const int* face, int* list)
{
    if (list[0] < 1) {
        for (int i = 0; i < 4; ++i)
            list[i] = face[i];
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const int l = EdgeAt(face, list[(k + 1) % 4], list[k]);
        if (l >= 0) {
            list[k + 4] = face[(l + 2) % 4];
            return;
        }
    }
}

} // namespace

void vis_ShapeAddFace(int shape, int kind, int n, const int* ids, int end, int* list)
{
    if (n < 1 || end < 1)
        return;
    // Node ids are positive: the chains of polygons and the empty slots use the others.
    for (int i = 0; i < n; ++i)
        if (ids[i] < 1)
            return;
    if (shape == VIS_SHAPE_POLYHEDRON) {
        AddStreamFace(kind, n, ids, end, list);
        return;
    }
    if (shape == VIS_SHAPE_HEX) {
        // The usual case first: the quadrilaterals of a hexahedron, while a slot is empty.
        if (kind != VIS_SHAPE_QUAD || n < 4 || end < 8)
            return;
        for (int i = 0; i < end; ++i)
            if (list[i] < 1) {
                AddHexFace(ids, list);
                return;
            }
        return;
    }
    const int needed = NeededSlots(shape);
    if (needed == 0 || end < needed)
        return;
    bool empty = false;
    for (int i = 0; i < end && !empty; ++i)
        empty = list[i] < 1;
    if (!empty)
        return;

    // A face's corners come first; faces of more nodes (quadratic faces) add nothing more.
    const int corners = kind == VIS_SHAPE_LINE ? 2 : kind == VIS_SHAPE_TRI ? 3 : kind == VIS_SHAPE_QUAD ? 4 : 0;
    if (kind != VIS_SHAPE_POLYGON && (corners == 0 || n < corners))
        return;
    switch (shape) {
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
        // From edges: the first one gives slots 0 and 1; a triangle takes its third node
        // from any other, a quadrilateral slots 2 and 3 from the edge opposite the first.
        if (kind != VIS_SHAPE_LINE)
            return;
        if (list[0] < 1) {
            list[0] = ids[0];
            list[1] = ids[1];
        } else if (shape == VIS_SHAPE_TRI) {
            if (const int node = NewNode(ids, 2, list, 2))
                list[2] = node;
        } else if (!Holds(list, 2, ids[0]) && !Holds(list, 2, ids[1])) {
            list[2] = ids[0];
            list[3] = ids[1];
        }
        return;
    case VIS_SHAPE_TET:
        if (kind != VIS_SHAPE_TRI)
            return;
        if (list[0] < 1) {
            std::copy(ids, ids + 3, list);
        } else if (const int node = NewNode(ids, 3, list, 3)) {
            list[3] = node;
        }
        return;
    case VIS_SHAPE_PYR:
        AddPyramidFace(kind, ids, list);
        return;
    case VIS_SHAPE_WED:
        if (kind == VIS_SHAPE_QUAD)
            AddWedgeFace(ids, list);
        return;
    case VIS_SHAPE_HEX:
        if (kind == VIS_SHAPE_QUAD)
            AddHexFace(ids, list);
        return;
    case VIS_SHAPE_POLYGON:
        if (kind == VIS_SHAPE_LINE) {
            AddPolygonEdge(ids[0], ids[1], end, list);
        } else if (kind == VIS_SHAPE_POLYGON) {
            if (n <= end)
                std::copy(ids, ids + n, list);
        } else if (corners < end) {
            std::copy(ids, ids + corners, list);
            list[corners] = ids[0];
        }
        return;
    default:
        return;
    }
}

void vis_ShapeFaceStream(int shape, int /*unused*/, const int* nodes, int* length, int* stream)
{
    *length = 0;
    if (shape < VIS_SHAPE_TRI || shape > VIS_SHAPE_HEX)
        return;
    int faces[6][4];
    int counts[6];
    int nfaces = 0, total = 0;
    const int faceCount = vis_ShapeFaces[shape + 1];
    for (int f = 0; f < faceCount; ++f) {
        int local[4], num = 0;
        vis_ShapeFaceNode(shape, 0, 0, 0, f, &num, local);
        if (num != 3 && num != 4)
            continue;
        int ids[4];
        for (int i = 0; i < num; ++i)
            ids[i] = nodes[local[i]];
        // A collapsed face: a triangle with two equal ids is dropped; a quadrilateral
        // with one pair of equal ids becomes the triangle of its other ids.
        int pairs = 0, first = -1, second = -1;
        for (int a = 0; a < num; ++a)
            for (int b = a + 1; b < num; ++b)
                if (ids[a] == ids[b]) {
                    if (pairs++ == 0)
                        first = a, second = b;
                }
        int kept = num;
        if (pairs > 0) {
            if (num == 3 || pairs > 1)
                continue;
            kept = 3;
            if (first == 0 && second == 1)
                ids[1] = ids[2], ids[2] = ids[3];
            else if (first == 1 && second == 2)
                ids[2] = ids[3];
        }
        std::copy(ids, ids + kept, faces[nfaces]);
        counts[nfaces++] = kept;
        total += kept + 1;
    }
    std::fill(stream, stream + total, 0);
    for (int f = 0; f < nfaces; ++f)
        vis_ShapeAddFace(VIS_SHAPE_POLYHEDRON, counts[f] == 3 ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD, counts[f], faces[f],
                         total, stream);
    *length = total;
}
