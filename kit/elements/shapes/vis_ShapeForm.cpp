/*
 * Describes the node lattice of an element from its shape and orders, numbers the lattice points
 * and finds the nodes that edge masks remove. MakeForm comes first: it takes the order j from the
 * low 16 bits of maxj and the edge mask from the bits above, counts the unmasked nodes with
 * saturating products, picks a layout kind, and sets the lattice extents and corner points. Locate
 * turns a lattice point into a node number for that kind, and EdgeEnds and EdgeNodes give each
 * edge's end points and node count. MaskedNodes uses these three to collect the interior nodes of
 * masked edges, and MaskedPosition then renumbers the remaining nodes without gaps.
 */
#include "kit/elements/shapes/vis_ShapeForm.h"

#include <climits>

#include "kit/elements/shapes/vis_ShapeTable.h"

namespace vis_form {

namespace {

// The cap sits well below INT64_MAX, so a capped count can still take the small additions the
// count formulas make (such as Mul(j, n) + 1) without overflow; MakeForm then rejects anything
// above INT_MAX.
const i64 kSaturated = INT64_MAX / 4;

// Products saturate, so that no order read from a file overflows.
i64 Mul(i64 a, i64 b)
{
    i64 r = 0;
    // On overflow the true product is negative exactly when the signs differ, so the result
    // saturates to the matching sign.
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? -kSaturated : kSaturated;
    return r < -kSaturated ? -kSaturated : r > kSaturated ? kSaturated : r;
}

// Serendipity counts by maxi 2, 3, 4 (maxi 0 counts as 2); 0 for any other order.
i64 Ser(int maxi, int c2, int c3, int c4)
{
    // maxi is the number of nodes per edge: 2 is linear, 3 quadratic, 4 cubic.
    switch (maxi) {
    case 0:
    case 2: return c2;
    case 3: return c3;
    case 4: return c4;
    default: return 0;
    }
}

// True for a serendipity form (j == 0) with a k given, or a Lagrange form whose k differs from j;
// for example, j = 3 and k = 1 is collapsed.
bool IsCollapsed(int j, int k) { return (j == 0 && k != 0) || (j != 0 && k != j); }

// Node counts of a triangle, tetrahedron and pyramid with m nodes per edge: for m = 3 they give 6,
// 10 and 14 (the pyramid sums the squares 9 + 4 + 1).
i64 Tri(i64 m) { return Mul(m, m + 1) / 2; }
i64 Tet(i64 m) { return Mul(Mul(m, m + 1), m + 2) / 6; }
i64 Pyr(i64 m) { return Mul(Mul(m, m + 1), 2 * m + 1) / 6; }
// Position of row b in a complete triangle with m nodes on its first row.
i64 RowOffset(i64 m, i64 b) { return b * m - b * (b - 1) / 2; }

// Bounds are inclusive, since the extents are the last lattice index.
bool InBox(Lat p, i64 sx, i64 sy, i64 sz)
{
    return p.x >= 0 && p.x <= sx && p.y >= 0 && p.y <= sy && p.z >= 0 && p.z <= sz;
}

// Serendipity corners and edge interiors: the corner, or corners + e * (n - 2) + m - 1 for
// the m-th interior node of edge e, in the plane z = 0.
i64 LocateEdges(const Form& f, int ncorners, int nedges, Lat p)
{
    // Corners come first, so a corner point is never also counted as an edge node.
    for (int c = 0; c < ncorners; ++c)
        if (f.corner[c] == p)
            return c;
    // A serendipity edge spans n - 1 lattice steps, and each step vector is the edge divided by
    // that number.
    const i64 steps = f.n - 1;
    for (int e = 0; e < nedges; ++e) {
        Lat a, b;
        EdgeEnds(f, e, a, b);
        const Lat step{(b.x - a.x) / steps, (b.y - a.y) / steps, (b.z - a.z) / steps};
        const Lat d = p - a;
        // The step count is read from the first nonzero step component. Only a point that is
        // strictly inside the edge and exactly on it is accepted. Example: n = 3 on a
        // quadrilateral, with edge 0 from (0,0,0) to (2,0,0) and p = (1,0,0), gives m = 1 and node
        // 4 + 0 + 0 = 4.
        const i64 m = step.x != 0 ? d.x / step.x : step.y != 0 ? d.y / step.y : step.z != 0 ? d.z / step.z : 0;
        if (m >= 1 && m < steps && m * step == d)
            return ncorners + e * (steps - 1) + m - 1;
    }
    return -1;
}

} // namespace

// Node count before any edge mask; 0 marks an unsupported combination. For Lagrange triangles with
// j other than maxi, the count is a row of n nodes plus one apex. Collapsed serendipity tetrahedra
// and pyramids count one serendipity face plus an apex, and layered wedges and hexahedra count one
// serendipity face per layer.
i64 UnmaskedCount(int shape, int maxi, int j, int k)
{
    const i64 n = maxi;
    i64 count = 0;
    switch (shape) {
    case 0: count = n != 0 ? n : 1; break;
    case 1: count = n != 0 ? n : 2; break;
    case 2: count = j == 0 ? Ser(maxi, 3, 6, 9) : j == maxi ? Tri(n) : n + 1; break;
    case 3: count = j == 0 ? Ser(maxi, 4, 8, 12) : Mul(j, n); break;
    case 4:
        // An unsupported order makes Ser return 0, and this test keeps the count at 0 instead of
        // turning it into 1.
        if (j == 0)
            count = k != 0 ? (Ser(maxi, 3, 6, 9) ? Ser(maxi, 3, 6, 9) + 1 : 0) : Ser(maxi, 4, 10, 16);
        else
            count = k == j ? Tet(n) : Tri(n) + 1;
        break;
    case 5:
        if (j == 0)
            count = k != 0 ? (Ser(maxi, 4, 8, 12) ? Ser(maxi, 4, 8, 12) + 1 : 0) : Ser(maxi, 5, 13, 21);
        else
            count = k == j ? Pyr(n) : Mul(j, n) + 1;
        break;
    case 6:
        if (j == 0)
            count = k != 0 ? Mul(Ser(maxi, 3, 6, 9), k) : Ser(maxi, 6, 15, 24);
        else
            count = Mul(Mul(n, n + 1), k) / 2;
        break;
    case 7:
        if (j == 0)
            count = k != 0 ? Mul(Ser(maxi, 4, 8, 12), k) : Ser(maxi, 8, 20, 32);
        else
            count = Mul(Mul(j, n), k);
        break;
    case 8:
    case 9: count = n; break;
    default: count = 0; break;
    }
    return count;
}

Form MakeForm(int shape, int maxi, int maxj, int maxk)
{
    Form f;
    f.shape = shape;
    f.maxi = maxi;
    // Only the low 16 bits are the order j; the high bits carry the edge mask read at the end.
    f.j = static_cast<int>(static_cast<unsigned>(maxj) & 0xFFFFu);
    f.k = maxk;
    if (shape < 0 || shape > 9)
        return f;
    // The shape tables are indexed by shape + 1.
    f.corners = vis_ShapeCorns[shape + 1];
    f.edges = vis_ShapeEdges[shape + 1];
    f.faces = vis_ShapeFaces[shape + 1];
    const i64 count = UnmaskedCount(shape, maxi, f.j, maxk);
    // A count that is empty or too large for int returns before the kind is chosen.
    if (count <= 0 || count > INT_MAX)
        return f;
    f.count = count;
    // Shapes 0, 8 and 9 have no lattice, only a count.
    if (shape == 0 || shape >= 8) {
        f.kind = FLAT;
        return f;
    }

    const int j = f.j, k = maxk;
    // A serendipity order of 0 means 2 nodes per edge.
    const i64 ser = maxi == 0 ? 2 : maxi;
    if (shape == 1) {
        f.kind = LAG;
        f.n = ser;
    } else if (j == 0) {
        f.n = ser;
        if (shape == 6 || shape == 7)
            f.kind = k != 0 ? SER_LAYERED : SER;
        else if (shape == 4 || shape == 5)
            f.kind = k != 0 ? SER_COLLAPSED : SER;
        else
            f.kind = SER;
    } else {
        f.n = maxi;
        if (shape == 2)
            f.kind = j == maxi ? LAG : TRI_APEX;
        else if (shape == 4 || shape == 5)
            f.kind = k == j ? LAG : LAG_COLLAPSED;
        else
            f.kind = LAG;
    }
    // A Lagrange lattice needs at least one node per direction, and the other kinds need both ends
    // of an edge.
    if (f.n < 1 || (f.kind != LAG && f.n < 2)) {
        f.kind = NONE;
        return f;
    }

    // The lattice runs from 0 to n - 1 in each direction the shape has. Collapsed kinds put their
    // apex one step up (sz = 1). Layered kinds stack k layers, each holding `layer` nodes.
    // Lagrange quadrilaterals, hexahedra and collapsed pyramids take j rows, and Lagrange wedges
    // and hexahedra take k layers.
    const i64 last = f.n - 1;
    f.sx = last;
    f.sy = shape >= 2 ? last : 0;
    f.sz = shape >= 4 ? last : 0;
    switch (f.kind) {
    case SER_COLLAPSED: f.sz = 1; break;
    case SER_LAYERED:
        f.sz = k - 1;
        f.layer = Ser(maxi, shape == 6 ? 3 : 4, shape == 6 ? 6 : 8, shape == 6 ? 9 : 12);
        break;
    case TRI_APEX: f.sy = 1; break;
    case LAG_COLLAPSED:
        f.sz = 1;
        if (shape == 5)
            f.sy = j - 1;
        break;
    case LAG:
        if (shape == 3 || shape == 7)
            f.sy = j - 1;
        if (shape == 6 || shape == 7)
            f.sz = k - 1;
        break;
    default: break;
    }
    const int(*unit)[3] = vis_ShapeCornCoordTable[shape];
    // A 1 in the unit corner table becomes the full extent in that direction, and a 0 stays 0.
    for (int c = 0; c < f.corners; ++c)
        f.corner[c] = Lat{unit[c][0] == 1 ? f.sx : 0, unit[c][1] == 1 ? f.sy : 0, unit[c][2] == 1 ? f.sz : 0};

    // The mask is honoured where masks occur: small orders whose edges hold at most 4 nodes.
    if (maxi >= 0 && maxi <= 4 && j <= 4 && k >= 0 && k <= 4)
        f.mask = static_cast<int>((static_cast<unsigned>(maxj) >> 16) & ((1u << f.edges) - 1u));
    return f;
}

int EdgeNodes(const Form& f, int edge)
{
    if (edge < 0 || edge >= f.edges)
        return 0;
    const int maxi = f.maxi, j = f.j, k = f.k;
    const int n2 = maxi == 0 ? 2 : maxi;
    int num = 0;
    switch (f.shape) {
    case 1: num = maxi; break;
    case 2: num = edge == 0 || j == 0 || j == maxi ? n2 : 2; break;
    case 3: num = edge % 2 == 0 ? n2 : j != 0 ? j : n2; break;
    // In a collapsed tetrahedron, edges 3 and up hold only their two ends.
    case 4: num = IsCollapsed(j, k) && edge >= 3 ? 2 : n2; break;
    case 5:
        if (!IsCollapsed(j, k))
            num = n2;
        else if (edge >= 4)
            num = 2;
        else // the base of a collapsed Lagrange pyramid is a maxi x j grid
            num = edge % 2 == 1 && j != 0 ? j : n2;
        break;
    case 6: num = edge < 6 ? n2 : k != 0 ? k : n2; break;
    case 7: num = edge < 8 ? (edge % 2 == 0 ? maxi : j != 0 ? j : n2) : k != 0 ? k : n2; break;
    default: num = 0; break;
    }
    // A missing or zero count, such as a line of order 0, gives an edge of 2 nodes.
    return num <= 0 ? 2 : num;
}

bool EdgeEnds(const Form& f, int edge, Lat& a, Lat& b)
{
    if (f.shape < 1 || f.shape > 7 || edge < 0 || edge >= f.edges)
        return false;
    const int(*ends)[2] = vis_ShapeEdgeCornTable[f.shape];
    a = f.corner[ends[edge][0]];
    b = f.corner[ends[edge][1]];
    return true;
}

// Node number of a lattice point, or -1 when the point is not a node of this kind.
i64 Locate(const Form& f, Lat p)
{
    const i64 n = f.n;
    switch (f.kind) {
    case SER:
        return LocateEdges(f, f.corners, f.edges, p);
    case SER_COLLAPSED:
        return LocateEdges(f, f.corners, f.corners - 1, p);
    case SER_LAYERED: {
        if (p.z < 0 || p.z > f.sz)
            return -1;
        // The point is projected onto the first layer and located among that layer's corners and
        // edges, then offset by whole layers. For example, with 8 nodes per layer, p.z = 2 gives
        // 16 plus the in-layer number.
        const i64 in = LocateEdges(f, f.corners / 2, f.corners / 2, Lat{p.x, p.y, 0});
        return in < 0 ? -1 : p.z * f.layer + in;
    }
    case TRI_APEX:
        // The bottom row takes numbers 0..n-1, and the apex at (0,1,0) takes n.
        if (p.y == 0 && p.z == 0 && p.x >= 0 && p.x < n)
            return p.x;
        return p == Lat{0, 1, 0} ? n : -1;
    case LAG:
        switch (f.shape) {
        case 1:
            return InBox(p, f.sx, 0, 0) ? p.x : -1;
        case 2:
            // Row p.y of the triangle holds n - p.y nodes. Example: n = 3 and p = (1,1,0) give
            // RowOffset 3, plus 1, so node 4.
            return p.z == 0 && p.x >= 0 && p.y >= 0 && p.x + p.y < n ? RowOffset(n, p.y) + p.x : -1;
        case 3:
        case 7:
            // x varies fastest, then rows of n nodes, then layers of sy + 1 rows.
            return InBox(p, f.sx, f.sy, f.sz) ? p.x + n * (p.y + (f.sy + 1) * p.z) : -1;
        case 4:
            if (p.x < 0 || p.y < 0 || p.z < 0 || p.x + p.y + p.z >= n)
                return -1;
            // Layer z is a triangle with n - z nodes per edge, and the layers below it hold Tet(n)
            // - Tet(n - z) nodes. Example: n = 3 and p = (0,0,1) give 10 - 4 = 6.
            return Tet(n) - Tet(n - p.z) + RowOffset(n - p.z, p.y) + p.x;
        case 5:
            if (p.z < 0 || p.z >= n || !InBox(p, n - 1 - p.z, n - 1 - p.z, n))
                return -1;
            // Layer z is a square with n - z nodes per side, preceded by Pyr(n) - Pyr(n - z)
            // nodes. For n = 3 and z = 1 that offset is 14 - 5 = 9.
            return Pyr(n) - Pyr(n - p.z) + p.x + (n - p.z) * p.y;
        case 6:
            if (p.z < 0 || p.z > f.sz || p.x < 0 || p.y < 0 || p.x + p.y >= n)
                return -1;
            return p.z * Tri(n) + RowOffset(n, p.y) + p.x;
        default:
            return -1;
        }
    case LAG_COLLAPSED:
        if (f.shape == 4) {
            if (p.z == 0 && p.x >= 0 && p.y >= 0 && p.x + p.y < n)
                return RowOffset(n, p.y) + p.x;
            // The base triangle comes first and the apex follows it, numbered Tri(n).
            return p == Lat{0, 0, 1} ? Tri(n) : -1;
        }
        if (p.z == 0 && InBox(p, f.sx, f.sy, 0))
            return p.x + n * p.y;
        // The base grid has n by sy + 1 nodes, and the apex follows it.
        return p == Lat{0, 0, 1} ? n * (f.sy + 1) : -1;
    default:
        return -1;
    }
}

void MaskedNodes(const Form& f, Removed& removed)
{
    removed.count = 0;
    // A zero mask skips every edge and leaves nothing removed.
    for (int e = 0; e < f.edges && f.mask; ++e) {
        if (!(f.mask & (1 << e)))
            continue;
        Lat a, b;
        EdgeEnds(f, e, a, b);
        const i64 steps = EdgeNodes(f, e) - 1;
        // An edge of 2 nodes has no interior nodes to remove.
        if (steps < 2)
            continue;
        const Lat step{(b.x - a.x) / steps, (b.y - a.y) / steps, (b.z - a.z) / steps};
        // Collection stops once 32 nodes are held.
        for (i64 m = 1; m < steps && removed.count < 32; ++m) {
            const i64 node = Locate(f, a + m * step);
            if (node >= 0)
                removed.node[removed.count++] = node;
        }
    }
    // A handful of entries: insertion sort.
    for (int i = 1; i < removed.count; ++i)
        for (int j = i; j > 0 && removed.node[j - 1] > removed.node[j]; --j) {
            const i64 t = removed.node[j];
            removed.node[j] = removed.node[j - 1];
            removed.node[j - 1] = t;
        }
    // Edges that share their nodes (the top and bottom edges of a single layer) remove
    // those nodes once.
    int kept = 0;
    // The list is sorted, so duplicates sit next to each other and are dropped here.
    for (int i = 0; i < removed.count; ++i)
        if (kept == 0 || removed.node[kept - 1] != removed.node[i])
            removed.node[kept++] = removed.node[i];
    removed.count = kept;
}

i64 MaskedPosition(const Removed& removed, i64 node)
{
    // A removed node gives -1. Any other node moves down by the number of removed nodes below it:
    // with {4, 6} removed, node 7 becomes 5.
    i64 below = 0;
    for (int i = 0; i < removed.count; ++i) {
        if (removed.node[i] == node)
            return -1;
        if (removed.node[i] < node)
            ++below;
    }
    return node - below;
}

} // namespace vis_form
