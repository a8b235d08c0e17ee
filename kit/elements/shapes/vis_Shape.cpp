// Shapes, orders and node counts; edge and face relations; masks, midside fill, reversal,
// gather and scatter.
#include "kit/elements/shapes/vis_Shape.h"

#include <climits>

#include "kit/elements/shapes/vis_ShapeForm.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

using vis_form::Form;
using vis_form::i64;
using vis_form::MakeForm;

namespace {

// -1 (none) passes this check; per-shape tables are indexed by shape + 1, so -1 reads entry 0.
bool IsShape(int shape) { return shape >= -1 && shape <= 9; }

// The form's node count with the interior nodes of its masked edges removed, each node
// once: the count the mask map hands out positions for (in a single layer the top edges
// hold the bottom edges' nodes, and the edges through the layer have one node).
i64 MaskedCount(const Form& f)
{
    // Without a mask every node of the form stays.
    if (!f.mask)
        return f.count;
    vis_form::Removed removed;
    vis_form::MaskedNodes(f, removed);
    return f.count - removed.count;
}

void Swap(int* nodes, i64 a, i64 b)
{
    const int t = nodes[a];
    nodes[a] = nodes[b];
    nodes[b] = t;
}

void Reverse(int* nodes, i64 first, i64 n)
{
    // An n of 0 or 1 swaps nothing, since b starts at or below a.
    for (i64 a = first, b = first + n - 1; a < b; ++a, --b)
        Swap(nodes, a, b);
}

} // namespace

void vis_ShapeNumNode(int shape, int maxi, int maxj, int maxk, int* num)
{
    *num = static_cast<int>(MaskedCount(MakeForm(shape, maxi, maxj, maxk)));
}

void vis_ShapeNumCorn(int shape, int n, int* num)
{
    // Polygons and polyhedra (8, 9) take the caller's count instead of a table entry.
    if (!IsShape(shape))
        *num = 0;
    else
        *num = shape >= 8 ? n : vis_ShapeCorns[shape + 1];
}

void vis_ShapeNumEdge(int shape, int n, int* num)
{
    if (!IsShape(shape))
        *num = 0;
    else
        *num = shape >= 8 ? n : vis_ShapeEdges[shape + 1];
}

void vis_ShapeEdgeNum(int shape, int maxi, int maxj, int maxk, int edge, int* num)
{
    // Polygon and polyhedron edges always count two nodes, whatever the orders.
    if (shape == 8 || shape == 9) {
        *num = 2;
        return;
    }
    const Form f = MakeForm(shape, maxi, maxj, maxk);
    if (shape == 1) // a line answers every edge number with its one edge
        edge = 0;
    // A masked edge counts only its two corners; any other edge takes the form's own count.
    if (edge < 0 || edge >= f.edges) {
        *num = 0;
        return;
    }
    *num = f.mask & (1 << edge) ? 2 : vis_form::EdgeNodes(f, edge);
}

void vis_ShapeEdgeFaces(int shape, int edge, int* num, int faces[2])
{
    *num = 0;
    // Lines and surfaces have the single face 0 for each valid edge; solids read both faces from
    // the edge-face table.
    if (shape >= 1 && shape <= 3) {
        if (edge >= 0 && edge < vis_ShapeEdges[shape + 1]) {
            *num = 1;
            faces[0] = 0;
        }
    } else if (shape >= 4 && shape <= 7 && edge >= 0 && edge < vis_ShapeEdges[shape + 1]) {
        *num = 2;
        faces[0] = vis_ShapeEdgeFaceTable[shape][edge][0];
        faces[1] = vis_ShapeEdgeFaceTable[shape][edge][1];
    }
}

void vis_ShapeFaceEdges(int shape, int face, int* num, int edges[4])
{
    *num = 0;
    if (shape >= 1 && shape <= 3) {
        // The one face of a line or surface is bounded by all its edges in order; a Quad's face 0
        // gives edges 0..3.
        if (face == 0) {
            *num = vis_ShapeEdges[shape + 1];
            for (int e = 0; e < *num; ++e)
                edges[e] = e;
        }
    } else if (shape >= 4 && shape <= 7 && face >= 0 && face < vis_ShapeFaces[shape + 1]) {
        const int* row = vis_ShapeFaceEdgeTable[shape][face];
        // A row ends early at a negative entry, so a triangular face gives 3 edges and a
        // quadrilateral one 4.
        for (int e = 0; e < 4 && row[e] >= 0; ++e)
            edges[(*num)++] = row[e];
    }
}

void vis_ShapeFaceTopo(int shape, int maxi, int maxj, int maxk, int face, int* faceShape,
                       int* faceMaxi, int* faceMaxj)
{
    // Only maxj's low word is a second order here; the face's mask bits are rebuilt further down.
    const int n = maxi, j = maxj & 0xFFFF, k = maxk;
    // A grid through the layers of a serendipity solid (or a face to its collapsed apex)
    // counts maxi 0 as the 2 nodes it stands for.
    const int nk = j == 0 && k != 0 && maxi == 0 ? 2 : n;
    int fs = 0, fi = 0, fj = 0;
    switch (shape) {
    case 2:
    case 3:
        fs = shape, fi = n, fj = j;
        break;
    case 4:
        fs = 2;
        // All tetrahedron faces are triangles. With k equal to j every face keeps the element's
        // orders; with k 1 the side faces get a second order of 1.
        if (j != 0 && k == j)
            fi = n, fj = j;
        else if (j != 0 && k == 1)
            fi = n, fj = face == 0 ? j : 1;
        else if (j == 0)
            fi = face == 0 ? n : nk, fj = face == 0 ? 0 : k;
        break;
    case 5:
        // A pyramid's face 0 is its quadrilateral base; the other faces are triangles.
        if (face == 0)
            fs = 3, fi = n, fj = j;
        else
            fs = 2, fi = k == j ? n : nk, fj = k == j ? j : k;
        break;
    case 6:
        switch (face) {
        case 0:
        case 1: fs = 2, fi = n, fj = j; break;
        case 2:
        case 4: fs = 3, fi = nk, fj = k; break;
        case 3:
            fs = 3;
            if (k != 0)
                fi = k, fj = nk;
            else
                fi = n, fj = 0;
            break;
        default: break;
        }
        break;
    case 7:
        fs = 3;
        switch (face) {
        case 0:
            if (j != 0)
                fi = j, fj = n;
            else
                fi = n, fj = 0;
            break;
        case 1: fi = n, fj = j; break;
        case 2: fi = nk, fj = k; break;
        case 3:
            if (k != 0)
                fi = k, fj = nk;
            else
                fi = n, fj = 0;
            break;
        case 4:
            if (k == 0)
                fi = n, fj = j;
            else
                fi = k, fj = j != 0 ? j : (maxi == 0 ? 2 : maxi);
            break;
        case 5:
            if (j != 0)
                fi = j, fj = k;
            else
                fi = nk, fj = k;
            break;
        default: break;
        }
        break;
    case 8:
        *faceShape = 8, *faceMaxi = maxi, *faceMaxj = maxj;
        return;
    case 9:
        *faceShape = 8, *faceMaxi = 0, *faceMaxj = 0;
        return;
    default:
        break;
    }
    // A solid's face number beyond its face count gives shape 0 with zero orders.
    if (shape >= 4 && shape <= 7 && (face < 0 || face >= vis_ShapeFaces[shape + 1]))
        fs = 0, fi = 0, fj = 0;

    // A face edge that would carry midside nodes takes the mask where the element's edge
    // carries none.
    const Form f = MakeForm(shape, maxi, maxj, maxk);
    // Example: if element edge 2 carries no midside nodes but the matching face edge i would carry
    // 3, bit 16 + i is set in the face's maxj.
    if (f.mask && shape >= 2 && shape <= 7) {
        int num = 0;
        int edges[4];
        vis_ShapeFaceEdges(shape, shape <= 3 ? 0 : face, &num, edges);
        for (int i = 0; i < num; ++i) {
            int faceNodes = 0, elemNodes = 0;
            // Bits are set in edge order, so face edge i is still unmasked when it is counted.
            vis_ShapeEdgeNum(fs, fi, fj, 0, i, &faceNodes);
            vis_ShapeEdgeNum(shape, maxi, maxj, maxk, edges[i], &elemNodes);
            if (faceNodes > 2 && elemNodes == 2)
                fj = static_cast<int>(static_cast<unsigned>(fj) | (1u << (16 + i)));
        }
    }
    *faceShape = fs;
    *faceMaxi = fi;
    *faceMaxj = fj;
}

int vis_ShapeMaskMap(int shape, int maxi, int maxj, int maxk, int* num, int* map)
{
    // The unmasked form sets the map's length; the masked form supplies the removed nodes.
    const Form f = MakeForm(shape, maxi, maxj & 0xFFFF, maxk);
    *num = static_cast<int>(f.count);
    const Form masked = MakeForm(shape, maxi, maxj, maxk);
    vis_form::Removed removed;
    vis_form::MaskedNodes(masked, removed);
    int position = 0;
    for (i64 i = 0; i < f.count; ++i) {
        bool gone = false;
        for (int r = 0; r < removed.count; ++r)
            gone = gone || removed.node[r] == i;
        // Survivors are numbered 1, 2 ... in node order. With 10 nodes and nodes 5 and 7 removed,
        // nodes 0..4 map to 1..5, node 6 to 6, nodes 8 and 9 to 7 and 8, and 8 is returned.
        map[i] = gone ? 0 : ++position;
    }
    return position;
}

void vis_ShapeExpandMidside(int shape, int* num, int* maxi, int* maxj, int* nodes)
{
    if (shape < 1 || shape > 7)
        return;
    const int corners = vis_ShapeCorns[shape + 1];
    const int edges = vis_ShapeEdges[shape + 1];
    // maxi 0 counts as order 2, so every slot becomes 0.
    const int order = *maxi == 0 ? 2 : *maxi;
    // filled holds 24 entries, two slots for each of at most 12 edges.
    const int slots = order == 2 || order == 3 ? 1 : 2;
    const int given = *num;
    const unsigned mask = static_cast<unsigned>(*maxj) >> 16;
    int filled[24];
    int next = corners;
    int used = 0;
    for (int e = 0; e < edges; ++e) {
        for (int s = 0; s < slots; ++s) {
            int node = 0;
            // Linear elements and masked edges take a 0 slot without consuming a given node; any
            // other slot takes the next given node, or 0 once the given count runs out.
            if (order != 2 && !(mask & (1u << e))) {
                node = next < given ? nodes[next] : 0;
                ++next;
            }
            filled[used++] = node;
        }
    }
    // The slots are gathered in filled first because writing in place would overwrite given nodes
    // not yet read.
    for (int i = 0; i < used; ++i)
        nodes[corners + i] = filled[i];
    *num = corners + used;
    *maxi = slots + 2;
    *maxj = 0;
}

void vis_ShapeReverseLine(int maxi, int* nodes)
{
    Reverse(nodes, 0, maxi == 0 ? 2 : maxi);
}

void vis_ShapeReverse(int shape, int maxi, int maxj, int* nodes)
{
    const i64 n = maxi == 0 ? 2 : maxi;
    const int j = maxj & 0xFFFF;
    if (shape == 1) {
        vis_ShapeReverseLine(maxi, nodes);
    } else if (shape == 8) {
        // The closing repetition of the first node stays at the end.
        Reverse(nodes, 1, maxi - 2);
    } else if ((shape == 2 || shape == 3) && j == 0) {
        // Serendipity triangle or quad with c corners. Swapping nodes 1 and c - 1 reverses the
        // corner cycle around node 0 (a Quad's 0 1 2 3 becomes 0 3 2 1), and the edge nodes after
        // the corners are reversed as one block.
        const int c = shape == 2 ? 3 : 4;
        int count = 0;
        vis_ShapeNumNode(shape, maxi, maxj, 0, &count);
        // A node count below the corner count, 0 for instance, leaves the list untouched.
        if (count < c)
            return;
        Swap(nodes, 1, c - 1);
        Reverse(nodes, c, count - c);
    } else if (shape == 2) {
        // Row r starts at r * n - r * (r - 1) / 2; with n = 3 the rows start at 0, 3 and 5.
        if (j == maxi) {
            // Rows along the second direction: row r holds n - r nodes; node (r, c) and
            // node (c, r) change places.
            for (i64 r = 0; r < n; ++r)
                for (i64 c = r + 1; c < n - r; ++c)
                    Swap(nodes, r * n - r * (r - 1) / 2 + c, c * n - c * (c - 1) / 2 + r);
        } else if (maxi > 0) {
            // A base edge and one apex: the base runs the other way.
            Reverse(nodes, 0, maxi);
        }
    } else if (shape == 3 && maxi > 0) {
        // Lagrange quadrilateral: each of the j rows of maxi nodes is reversed in place.
        for (i64 row = 0; row < j; ++row)
            Reverse(nodes, row * maxi, maxi);
    }
}

void vis_IndexCopyiv(int flag, int n, const int* index, int* a, int* b)
{
    for (int i = 0; i < n; ++i) {
        // Without an index list, position i maps to itself.
        const i64 k = index ? index[i] : i;
        if (flag == 1)
            a[i] = b[k];
        else
            b[k] = a[i];
    }
}

void vis_IndexCopydv(int flag, int n, int block, const int* index, double* a, double* b)
{
    for (int i = 0; i < n; ++i) {
        const i64 k = index ? index[i] : i;
        for (int m = 0; m < block; ++m) {
            // Offsets are formed in i64, so i * block is not computed in int.
            if (flag == 1)
                a[static_cast<i64>(i) * block + m] = b[k * block + m];
            else
                b[k * block + m] = a[static_cast<i64>(i) * block + m];
        }
    }
}
