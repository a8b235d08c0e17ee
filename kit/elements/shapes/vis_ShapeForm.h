#pragma once
// The element forms behind the shape operations (internal to the element library).
//
// Every node of an element form sits on an integer lattice: unit steps between the nodes of
// an edge, corners at the lattice's extremes. Lines, quadrilaterals and hexahedra use a box
// (a, b, c); triangles and tetrahedra the simplex a + b + c <= N; wedges a triangle times a
// layer index; pyramids layers q whose squares shrink (a, b <= N - q) towards the apex. A
// collapsed apex, and the apex of a triangle with a base edge and one apex node, sit one
// step above the base. The local order of the nodes is an enumeration of lattice points
// (Enumerate) and Locate is its inverse; corners, edges and faces are lattice points,
// lines and planes, so every list follows from the two.
#include <cstdint>

namespace vis_form {

using i64 = std::int64_t;

struct Lat
{
    i64 x = 0, y = 0, z = 0;
};

inline Lat operator+(Lat a, Lat b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Lat operator-(Lat a, Lat b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Lat operator*(i64 m, Lat a) { return {m * a.x, m * a.y, m * a.z}; }
inline bool operator==(Lat a, Lat b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

enum Kind {
    NONE,          // no nodes, or a form the lattice cannot hold
    FLAT,          // Point, Polygon, Polyhedron: nodes in the order given
    SER,           // serendipity: corners, then the interior nodes of every edge
    SER_COLLAPSED, // serendipity tetrahedron or pyramid: base face plus apex
    SER_LAYERED,   // serendipity triangle or quadrilateral in k layers
    LAG,           // Lagrange grids and complete triangles, tetrahedra, pyramids
    LAG_COLLAPSED, // Lagrange base face plus apex
    TRI_APEX       // triangle: a base edge of n nodes and one apex
};

struct Form
{
    int shape = -1;
    int maxi = 0, j = 0, k = 0; // j: low word of maxj
    int mask = 0;               // honoured edge mask, bit e for edge e
    Kind kind = NONE;
    i64 n = 0;                  // nodes along the first direction
    i64 sx = 0, sy = 0, sz = 0; // lattice extent per axis (corner to corner)
    i64 layer = 0;              // SER_LAYERED: nodes per layer
    i64 count = 0;              // unmasked node count (0 when none or beyond the int range)
    int corners = 0, edges = 0, faces = 0;
    Lat corner[8];
};

// The unmasked node count by the shape's formula; products saturate instead of
// overflowing, and the result may be 0 or negative for orders outside the model.
i64 UnmaskedCount(int shape, int maxi, int j, int maxk);
Form MakeForm(int shape, int maxi, int maxj, int maxk);

// Nodes on an edge of the unmasked form (0 for an edge beyond the shape's).
int EdgeNodes(const Form& f, int edge);
// The lattice corners (a, b) of an edge; false for an edge beyond the shape's.
bool EdgeEnds(const Form& f, int edge, Lat& a, Lat& b);
// The unmasked node at a lattice point, -1 when none stands there.
i64 Locate(const Form& f, Lat p);
// The lattice point of every unmasked node, in local order: visit(index, point).
template <class Visit>
void Enumerate(const Form& f, Visit&& visit);

// The nodes that the mask removes (interior nodes of masked edges), ascending.
struct Removed
{
    int count = 0;
    i64 node[32];
};
void MaskedNodes(const Form& f, Removed& removed);
// The position of an unmasked node in the masked list, -1 when the mask removes it.
i64 MaskedPosition(const Removed& removed, i64 node);

// ---------------------------------------------------------------------------------------

namespace detail {
// Serendipity corners and edges in the plane z of a triangle or quadrilateral, or of the
// whole SER / SER_COLLAPSED form: corners first, then the interior of each (base) edge.
template <class Visit>
void EnumerateEdges(const Form& f, int ncorners, int nedges, i64 z, i64 first, Visit& visit);
} // namespace detail

template <class Visit>
void Enumerate(const Form& f, Visit&& visit)
{
    const i64 n = f.n;
    switch (f.kind) {
    case NONE:
        return;
    case FLAT:
        for (i64 i = 0; i < f.count; ++i)
            visit(i, Lat{});
        return;
    case SER:
        detail::EnumerateEdges(f, f.corners, f.edges, 0, 0, visit);
        return;
    case SER_COLLAPSED:
        detail::EnumerateEdges(f, f.corners, f.corners - 1, 0, 0, visit);
        return;
    case SER_LAYERED:
        for (i64 c = 0; c < f.k; ++c)
            detail::EnumerateEdges(f, f.corners / 2, f.corners / 2, c, c * f.layer, visit);
        return;
    case TRI_APEX:
        for (i64 a = 0; a < n; ++a)
            visit(a, Lat{a, 0, 0});
        visit(n, Lat{0, 1, 0});
        return;
    case LAG:
    case LAG_COLLAPSED: {
        i64 i = 0;
        switch (f.shape) {
        case 1:
            for (i64 a = 0; a < n; ++a)
                visit(i++, Lat{a, 0, 0});
            break;
        case 2:
            for (i64 b = 0; b < n; ++b)
                for (i64 a = 0; a < n - b; ++a)
                    visit(i++, Lat{a, b, 0});
            break;
        case 3:
        case 7:
            for (i64 c = 0; c <= f.sz; ++c)
                for (i64 b = 0; b <= f.sy; ++b)
                    for (i64 a = 0; a < n; ++a)
                        visit(i++, Lat{a, b, c});
            break;
        case 4:
            if (f.kind == LAG_COLLAPSED) {
                for (i64 b = 0; b < n; ++b)
                    for (i64 a = 0; a < n - b; ++a)
                        visit(i++, Lat{a, b, 0});
                visit(i, Lat{0, 0, 1});
            } else {
                for (i64 c = 0; c < n; ++c)
                    for (i64 b = 0; b < n - c; ++b)
                        for (i64 a = 0; a < n - c - b; ++a)
                            visit(i++, Lat{a, b, c});
            }
            break;
        case 5:
            if (f.kind == LAG_COLLAPSED) {
                for (i64 b = 0; b <= f.sy; ++b)
                    for (i64 a = 0; a < n; ++a)
                        visit(i++, Lat{a, b, 0});
                visit(i, Lat{0, 0, 1});
            } else {
                for (i64 q = 0; q < n; ++q)
                    for (i64 b = 0; b < n - q; ++b)
                        for (i64 a = 0; a < n - q; ++a)
                            visit(i++, Lat{a, b, q});
            }
            break;
        case 6:
            for (i64 c = 0; c <= f.sz; ++c)
                for (i64 b = 0; b < n; ++b)
                    for (i64 a = 0; a < n - b; ++a)
                        visit(i++, Lat{a, b, c});
            break;
        default:
            break;
        }
        return;
    }
    }
}

template <class Visit>
void detail::EnumerateEdges(const Form& f, int ncorners, int nedges, i64 z, i64 first, Visit& visit)
{
    for (int c = 0; c < ncorners; ++c)
        visit(first + c, f.corner[c] + Lat{0, 0, z});
    i64 i = first + ncorners;
    for (int e = 0; e < nedges; ++e) {
        Lat a, b;
        EdgeEnds(f, e, a, b);
        const i64 steps = f.n - 1;
        const Lat step{(b.x - a.x) / steps, (b.y - a.y) / steps, (b.z - a.z) / steps};
        for (i64 m = 1; m < steps; ++m)
            visit(i++, a + m * step + Lat{0, 0, z});
    }
}

} // namespace vis_form
