// Connectivity: the node-to-element kernel, neighbour queries, element entities (nodes,
// edges, faces of every element) and the structure of polygons and polyhedra.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/elements/shapes/vis_ShapeTable.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ConnectInternal.h"

using namespace vis_connect;

namespace {

// WalkPoly keeps its edge steps in a stack array for lists of up to this many positions and
// allocates them on the heap for longer ones.
constexpr int kLocalSteps = 128;
// vis_ConnectNodeNode checks each candidate against its own output by a linear search while the
// node lists of the elements total at most this many entries; above that it switches to a hash
// set.
constexpr int kLinearDedupe = 64;

// ------------------------------------------------------------------ element views

// A buffer released at the end of a query.
struct Buffer
{
    // Owned by the buffer and released with vsy_Free when the buffer goes out of scope.
    int* data = nullptr;
    Buffer() = default;
    // Copying is disabled so two buffers never free the same block.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { vsy_Free(data); }
    // Allocates only while no block is held: a later call with a larger n keeps the first block.
    // It always asks for at least one int, so a count of zero still gets a block.
    bool reserve(std::int64_t n)
    {
        if (!data)
            data = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
        return data != nullptr;
    }
};

// One element's topology and node list as seen by the queries below; shape -1 marks a view that
// was never filled.
struct Elem
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    // Points either into the element's node-list page or into the caller's Buffer, so it is valid
    // only while both are unchanged.
    const int* list = nullptr;
    int n = 0;
};

// Element e's topology and node list: stored here, or read through an attached table.
bool View(vis_Connect* c, int e, Elem& el, Buffer& buf)
{
    // An attached topology function takes precedence. Otherwise the stored per-element arrays are
    // read, and a missing array reads 0.
    if (auto* f = Slot<vis_GridFunTopology>(c, VIS_GRIDFUN_TOPOLOGY)) {
        f(SlotObject(c), e, &el.shape, &el.maxi, &el.maxj, &el.maxk);
    } else {
        el.shape = ShapeAt(c, e);
        el.maxi = MaxiAt(c, e);
        el.maxj = MaxjAt(c, e);
        el.maxk = MaxkAt(c, e);
    }
    // The attached node function writes into buf, sized once to the largest element's node count.
    // The stored path instead points straight into the page and copies nothing.
    if (auto* f = Slot<vis_GridFunElemNode>(c, VIS_GRIDFUN_ELEMNODE)) {
        int m = 0;
        vis_ConnectMaxElemNode(c, &m);
        // Allocation failure is the only way View fails.
        if (!buf.reserve(m))
            return false;
        f(SlotObject(c), e, &el.n, buf.data);
        el.list = buf.data;
    } else {
        el.n = CountAt(c, e);
        el.list = NodesAt(c, e);
    }
    return true;
}

bool IsPoly(int shape)
{
    return shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON;
}

// Entity counts by type: 1 nodes, 2 edges, 3 faces. A shape outside 0..9 has none. For polygons
// and polyhedra the edge and face counts are the maxj and maxk values that vis_Connect_Poly
// stores.
int NumEntities(const Elem& el, int type)
{
    if (el.shape < 0 || el.shape > 9)
        return 0;
    switch (type) {
    case 1: return el.n;
    case 2: {
        if (IsPoly(el.shape))
            return el.maxj;
        int n = 0;
        vis_ShapeNumEdge(el.shape, 0, &n);
        return n;
    }
    // The face table is indexed by shape + 1.
    case 3: return IsPoly(el.shape) ? el.maxk : vis_ShapeFaces[el.shape + 1];
    default: return 0;
    }
}

// ------------------------------------------------------------------ polygon structure

// Loop starts of a closed-loop list (written to starts when given); the number of loops.
int LoopStarts(const int* list, int n, int* starts, bool* closed)
{
    // A loop opens at the first free position and closes at the next position repeating its
    // opening node. For example, 1 2 3 1 4 5 6 4 gives starts 0 and 4, two loops, closed true,
    // while 1 2 3 gives one loop and closed false. Callers call once with null starts to count and
    // then again to fill.
    int loops = 0;
    int open = -1;
    for (int i = 0; i < n; ++i) {
        if (open < 0) {
            if (starts)
                starts[loops] = i;
            ++loops;
            open = i;
        } else if (list[i] == list[open]) {
            open = -1;
        }
    }
    *closed = open < 0;
    return loops;
}

// Bits of the per-position flags written by WalkPoly.
enum { kLoopStart = 1, kEdgeEnd = 2 };
// Results of a walk: the last loop closed, the last loop left open, or no memory for the scratch
// arrays.
enum { kWalkClosed = 0, kWalkUnclosed = 1, kWalkMemory = 2 };

struct Step
{
    // Packs both node ids into one 64-bit value, so the sort puts every traversal of the same edge
    // together.
    std::uint64_t key; // the edge's two nodes, smaller first
    int pos;           // list position the step arrives at
    int dir;           // 0 ascending, 1 descending, 2 a node to itself
};

// Walks a polygon or polyhedron list: flags[i] tells whether a loop starts at position i
// and whether the step arriving at i is a counted edge. An edge met again in the opposite
// direction while unmatched is the neighbour face's side of it and is not counted again.
int WalkPoly(const int* list, int n, unsigned char* flags, int* loops, int* edges)
{
    Step local[kLocalSteps];
    Step* steps = n <= kLocalSteps ? local : static_cast<Step*>(vsy_MallocArray(n, sizeof(Step)));
    if (!steps)
        return kWalkMemory;
    int ns = 0, open = -1;
    *loops = 0;
    *edges = 0;
    // A position that opens a loop has no arriving edge and only gets kLoopStart. Every other
    // position records the step from its predecessor, including the step back to the loop's first
    // node.
    for (int i = 0; i < n; ++i) {
        flags[i] = 0;
        if (open < 0) {
            flags[i] = kLoopStart;
            open = i;
            ++*loops;
            continue;
        }
        const int a = list[i - 1], b = list[i];
        const auto lo = static_cast<std::uint32_t>(a < b ? a : b), hi = static_cast<std::uint32_t>(a < b ? b : a);
        steps[ns++] = Step{(static_cast<std::uint64_t>(lo) << 32) | hi, i, a < b ? 0 : a > b ? 1 : 2};
        if (b == list[open])
            open = -1;
    }
    // Within one edge the steps are ordered by position, so the earliest traversal is the one that
    // gets counted.
    std::sort(steps, steps + ns, [](const Step& x, const Step& y) { return x.key != y.key ? x.key < y.key : x.pos < y.pos; });
    // A step in the opposite direction cancels one earlier unmatched step. For example, face A's
    // 3→5 is counted and face B's 5→3 cancels it, so the shared edge counts once. Two 3→5 steps
    // both count. A degenerate node-to-itself step (dir 2) cancels against another one.
    for (int g = 0; g < ns;) {
        int unmatched[3] = {0, 0, 0};
        int h = g;
        for (; h < ns && steps[h].key == steps[g].key; ++h) {
            const int d = steps[h].dir;
            const int reverse = d == 2 ? 2 : 1 - d;
            if (unmatched[reverse] > 0) {
                --unmatched[reverse];
            } else {
                ++unmatched[d];
                flags[steps[h].pos] |= kEdgeEnd;
                ++*edges;
            }
        }
        g = h;
    }
    if (steps != local)
        vsy_Free(steps);
    // Example: the triangle 1 2 3 1 gives loops 1, edges 3, flags[0] = kLoopStart and flags 1..3 =
    // kEdgeEnd, with status closed.
    return open < 0 ? kWalkClosed : kWalkUnclosed;
}

// Flags of a walk, on the stack for short lists.
struct Walk
{
    // Lists of up to 256 positions keep their flags here without allocating.
    unsigned char local[256];
    unsigned char* flags = local;
    // The status starts as kWalkMemory, so a failed flag allocation reads as a memory failure and
    // WalkPoly is never called.
    int loops = 0, edges = 0, status = kWalkMemory;
    Walk(const int* list, int n)
    {
        if (n > static_cast<int>(sizeof local))
            flags = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(n)));
        if (flags)
            status = WalkPoly(list, n, flags, &loops, &edges);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        if (flags != local)
            vsy_Free(flags);
    }
};

// Face no of a polyhedron: list position of its first node and its length with the closing
// node; through the kernel's face index when it is built.
bool PolyFace(vis_Connect* c, int e, const Elem& el, int no, int* start, int* length)
{
    // Face numbers are 1-based.
    if (no < 1)
        return false;
    // The kernel's face index is used only when a kernel exists, the element lies within the
    // stored elements and no grid-function table is attached.
    if (c->polyfacestart && c->kernnode > 0 && e <= c->numelem && !c->gridfun) {
        // Each element's entries are its loop starts followed by its list length, so there is one
        // fewer loop than entries. For starts 0 and 4 of an 8-node list the entries are 0 4 8, and
        // face 2 has start 4 and length 4, the closing node included. An element with no entries
        // counts -1 loops, so every face number is rejected.
        const std::int64_t first = c->polyfacestart[e];
        const std::int64_t loops = c->polyfacestart[e + 1] - first - 1;
        if (no > loops)
            return false;
        *start = c->polyface[first + no - 1];
        *length = c->polyface[first + no] - *start;
        return true;
    }
    // Without the index, the loops are counted and then listed, and each face runs to the next
    // loop's start or to the end of the list.
    bool closed = false;
    int loops = LoopStarts(el.list, el.n, nullptr, &closed);
    if (no > loops)
        return false;
    Buffer starts;
    if (!starts.reserve(loops))
        return false;
    loops = LoopStarts(el.list, el.n, starts.data, &closed);
    *start = starts.data[no - 1];
    *length = (no < loops ? starts.data[no] : el.n) - *start;
    return true;
}

// List position of the first node of edge no, -1 when there is none.
int PolyEdge(const Elem& el, int no)
{
    // The walk is redone on every call. The no-th position flagged kEdgeEnd is the edge's second
    // node, and the position before it is the first node.
    Walk walk(el.list, el.n);
    if (walk.status == kWalkMemory || no < 1 || no > walk.edges)
        return -1;
    int seen = 0;
    for (int i = 1; i < el.n; ++i)
        if ((walk.flags[i] & kEdgeEnd) && ++seen == no)
            return i - 1;
    return -1;
}

// ------------------------------------------------------------------ entity positions

// The corner, face and edge lists of the linear forms of shapes 1..7, asked of the shape
// library once: neighbour searches ask for them for every face of every element.
struct LinearLists
{
    // Each array is indexed by shape 1..7, so row 0 stays zero. It holds up to 8 corners, 6 faces
    // of up to 4 nodes and 12 edges of 2 corners per shape.
    int corn[8][8];
    int ncorn[8];
    int faceCorn[8][6][4];
    int nfaceCorn[8][6];
    int faceNode[8][6][4];
    int nfaceNode[8][6];
    int edgeCorn[8][12][2];
    int edgeNode[8][12][2];
    int nedgeNode[8][12];
};

LinearLists MakeLinearLists()
{
    // Zero-initialised, so slots for faces or edges a shape does not have read 0.
    LinearLists t{};
    for (int shape = 1; shape <= 7; ++shape) {
        vis_ShapeNumCorn(shape, 0, &t.ncorn[shape]);
        vis_ShapeCorn(shape, 0, 0, 0, t.corn[shape]);
        for (int f = 0; f < vis_ShapeFaces[shape + 1]; ++f) {
            vis_ShapeFaceCorn(shape, 0, 0, 0, f, &t.nfaceCorn[shape][f], t.faceCorn[shape][f]);
            vis_ShapeFaceNode(shape, 0, 0, 0, f, &t.nfaceNode[shape][f], t.faceNode[shape][f]);
        }
        for (int e = 0; e < vis_ShapeEdges[shape + 1]; ++e) {
            vis_ShapeEdgeCorn(shape, 0, 0, 0, e, t.edgeCorn[shape][e]);
            vis_ShapeEdgeNode(shape, 0, 0, 0, e, &t.nedgeNode[shape][e], t.edgeNode[shape][e]);
        }
    }
    return t;
}

const LinearLists* Linear(const Elem& el)
{
    // Built on first use; C++ initialises a function-local static once, even under concurrent
    // first calls.
    static const LinearLists lists = MakeLinearLists();
    // The tables hold only the forms with maxi, maxj and maxk all zero. Every other form asks the
    // shape library on each call.
    return el.shape >= 1 && el.shape <= 7 && el.maxi == 0 && el.maxj == 0 && el.maxk == 0 ? &lists : nullptr;
}

int CopyList(const int* from, int n, int* to)
{
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
    return n;
}

// 1-based list positions of the nodes of entity no of a type (4 the element, 3 a face, 2
// an edge, 1 a node); -1 when it does not exist.
int EntityPositions(vis_Connect* c, int e, const Elem& el, int type, int no, int* pos)
{
    // Fills count consecutive 1-based positions starting at first.
    auto sequence = [pos](int first, int count) {
        for (int i = 0; i < count; ++i)
            pos[i] = first + i;
        return count;
    };
    // Type 4 covers every position of the element. Type 1 is just the position no itself.
    if (type == 4)
        return sequence(1, el.n);
    if (type == 1)
        return no >= 1 && no <= el.n ? (pos[0] = no, 1) : -1;
    // The range check uses the element's entity count for the type, and any type other than 1 to 4
    // is rejected.
    if ((type != 2 && type != 3) || no < 1 || no > NumEntities(el, type))
        return -1;
    int m = 0;
    if (type == 3) {
        // Shapes below 2 have no faces. A triangle or quadrilateral is its own single face.
        if (el.shape < 2)
            return -1;
        if (el.shape == VIS_SHAPE_TRI || el.shape == VIS_SHAPE_QUAD)
            return sequence(1, el.n);
        if (el.shape == VIS_SHAPE_POLYHEDRON) {
            int start = 0, length = 0;
            // A polyhedron face spans its loop, closing node included.
            return PolyFace(c, e, el, no, &start, &length) ? sequence(start + 1, length) : -1;
        }
        if (const LinearLists* t = Linear(el))
            m = CopyList(t->faceNode[el.shape][no - 1], t->nfaceNode[el.shape][no - 1], pos);
        else
            vis_ShapeFaceNode(el.shape, el.maxi, el.maxj, el.maxk, no - 1, &m, pos);
    } else {
        if (el.shape < 1)
            return -1;
        // A line element is its own single edge.
        if (el.shape == VIS_SHAPE_LINE)
            return sequence(1, el.n);
        if (IsPoly(el.shape)) {
            const int p = PolyEdge(el, no);
            // A polygon or polyhedron edge is two consecutive list positions.
            return p < 0 ? -1 : sequence(p + 1, 2);
        }
        if (const LinearLists* t = Linear(el))
            m = CopyList(t->edgeNode[el.shape][no - 1], t->nedgeNode[el.shape][no - 1], pos);
        else
            vis_ShapeEdgeNode(el.shape, el.maxi, el.maxj, el.maxk, no - 1, &m, pos);
    }
    // The shape library and the tables give 0-based positions, which are shifted to 1-based here.
    for (int i = 0; i < m; ++i)
        ++pos[i];
    return m;
}

// 1-based list positions of the corner nodes of an entity (4, 3 or 2); 0 when none.
int CornerPositions(vis_Connect* c, int e, const Elem& el, int type, int no, int* pos)
{
    int m = 0;
    if (type == 4) {
        if (el.shape < 0)
            return 0;
        vis_ShapeNumCorn(el.shape, el.maxi, &m);
        // A form claiming more corners than the element has nodes yields no corners.
        if (m > el.n)
            return 0;
        if (const LinearLists* t = Linear(el))
            CopyList(t->corn[el.shape], m, pos);
        else
            vis_ShapeCorn(el.shape, el.maxi, el.maxj, el.maxk, pos);
    } else if (type == 3) {
        if (el.shape < 2 || no < 1 || no > NumEntities(el, 3))
            return 0;
        if (el.shape == VIS_SHAPE_POLYHEDRON) {
            int start = 0, length = 0;
            if (!PolyFace(c, e, el, no, &start, &length))
                return 0;
            // Every position of a polyhedron face counts as a corner, the closing node included.
            for (int i = 0; i < length; ++i)
                pos[i] = start + 1 + i;
            return length;
        }
        if (const LinearLists* t = Linear(el))
            m = CopyList(t->faceCorn[el.shape][no - 1], t->nfaceCorn[el.shape][no - 1], pos);
        else
            vis_ShapeFaceCorn(el.shape, el.maxi, el.maxj, el.maxk, no - 1, &m, pos);
    } else if (type == 2) {
        if (el.shape < 1 || no < 1 || no > NumEntities(el, 2))
            return 0;
        if (IsPoly(el.shape)) {
            const int p = PolyEdge(el, no);
            if (p < 0)
                return 0;
            pos[0] = p + 1;
            pos[1] = p + 2;
            return 2;
        }
        int pair[2] = {0, 0};
        if (const LinearLists* t = Linear(el))
            CopyList(t->edgeCorn[el.shape][no - 1], 2, pair);
        else
            vis_ShapeEdgeCorn(el.shape, el.maxi, el.maxj, el.maxk, no - 1, pair);
        // The edge's 0-based corner pair is shifted to 1-based positions.
        pos[0] = pair[0] + 1;
        pos[1] = pair[1] + 1;
        return 2;
    } else {
        return 0;
    }
    for (int i = 0; i < m; ++i)
        ++pos[i];
    return m;
}

// Corner nodes of face no without the closing node of polygon faces; 0 when none.
int FaceCorners(vis_Connect* c, int e, const Elem& el, int no, int* nodes)
{
    // For polygon and polyhedron shapes, the last corner repeats the first and is dropped. For
    // example, face positions holding 4 5 6 4 give k = 3 and nodes 4 5 6.
    int m = CornerPositions(c, e, el, 3, no, nodes);
    if (IsPoly(el.shape) && m > 0)
        --m;
    for (int i = 0; i < m; ++i) {
        const int p = nodes[i];
        // Positions are turned into node ids in place, and any position outside the list reads 0.
        nodes[i] = p >= 1 && p <= el.n ? el.list[p - 1] : 0;
    }
    return m;
}

// ------------------------------------------------------------------ kernel lists

bool InKernel(const vis_Connect* c, int node)
{
    // The kernel covers node ids 1..kernnode only. Nodes added after it was built are outside it.
    return c->kernnode > 0 && node >= 1 && node <= c->kernnode;
}

// Precondition: InKernel(c, node). The list holds the ascending ids of the elements using the
// node.
const int* KernelList(const vis_Connect* c, int node, int* n)
{
    *n = c->nodeelemcount[node];
    return c->nodeelem + c->nodeelemstart[node];
}

bool Holds(const vis_Connect* c, int node, int e)
{
    int n = 0;
    const int* list = KernelList(c, node, &n);
    // The lists ascend, so long lists are binary-searched and short ones are scanned until an id
    // passes e.
    if (n > 16)
        return std::binary_search(list, list + n, e);
    for (int i = 0; i < n && list[i] <= e; ++i)
        if (list[i] == e)
            return true;
    return false;
}

// Sorted copies of a and b (k each) are equal as multisets.
bool SameNodes(const int* a, const int* b, int k, int* ta, int* tb)
{
    // ta and tb are caller scratch of k ints each, so the inputs are left unsorted.
    vsy_IntCopy(a, ta, k);
    vsy_IntCopy(b, tb, k);
    std::sort(ta, ta + k);
    std::sort(tb, tb + k);
    return std::equal(ta, ta + k, tb);
}

// Whether element e has a face whose corners are exactly the k corners.
bool FaceMatch(vis_Connect* c, int e, int k, const int* corners, int* work)
{
    Buffer buf;
    Elem el;
    if (!View(c, e, el, buf))
        return false;
    // The work layout is the face's corners (n + 4 ints), then ta and tb of k ints each. This
    // matches the most + 4 + 2k ints that vis_Connect_FaceElems reserves.
    int* face = work;
    int* ta = work + el.n + 4;
    int* tb = ta + k;
    const int faces = NumEntities(el, 3);
    for (int j = 1; j <= faces; ++j)
        if (FaceCorners(c, e, el, j, face) == k && SameNodes(face, corners, k, ta, tb))
            return true;
    return false;
}

// Whether a candidate's shape can share a polygon face of k corners.
bool SharesPolygon(vis_Connect* c, int e, int k)
{
    Buffer buf;
    Elem el;
    if (!View(c, e, el, buf))
        return false;
    // A cheap prefilter for polygon faces. A polygon qualifies only if its list length, closing
    // node included, is k + 1. Any polyhedron passes because its faces vary.
    switch (el.shape) {
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_TET: return k == 3;
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED: return k == 3 || k == 4;
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_HEX: return k == 4;
    case VIS_SHAPE_POLYGON: return el.maxi == k + 1;
    case VIS_SHAPE_POLYHEDRON: return true;
    default: return false;
    }
}

// The face's corners as a node list of an element (closing node dropped), with its face shape.
int ElementFace(vis_Connect* c, int e, const Elem& el, int no, int* corners, int* faceshape)
{
    // The face shape is polygon for polygon and polyhedron elements, a triangle for 3 corners and
    // a quadrilateral otherwise.
    const int k = FaceCorners(c, e, el, no, corners);
    *faceshape = IsPoly(el.shape) ? VIS_SHAPE_POLYGON : k == 3 ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD;
    return k;
}

bool CheckEntityElement(vis_Connect* c, const char* name, int element)
{
    // Reports a value error naming the caller for an element outside 1..numelem.
    if (element >= 1 && element <= c->numelem)
        return true;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", element);
    return false;
}

} // namespace

// ====================================================================== kernel

void vis_Connect_FreeKernel(vis_Connect* c)
{
    vsy_Free(c->nodeelemcount);
    vsy_Free(c->nodeelemstart);
    vsy_Free(c->nodeelem);
    vsy_Free(c->polyface);
    vsy_Free(c->polyfacestart);
    // Nulling the pointers and zeroing kernnode make every test for a built kernel fail until
    // vis_ConnectKernel runs again.
    c->nodeelemcount = nullptr;
    c->nodeelemstart = nullptr;
    c->nodeelem = nullptr;
    c->polyface = nullptr;
    c->polyfacestart = nullptr;
    c->kernnode = 0;
    c->maxnodeelem = 0;
}

void vis_ConnectKernel(vis_Connect* c)
{
    static const char* const kName = "vis_ConnectKernel";
    const int numelem = c->numelem;
    Buffer buf;
    // When no node count is declared, the largest node id used by any element is taken instead.
    int nodes = c->numnode;
    if (nodes == 0) {
        for (int e = 1; e <= numelem; ++e) {
            Elem el;
            if (!View(c, e, el, buf))
                break;
            for (int k = 0; k < el.n; ++k)
                nodes = el.list[k] > nodes ? el.list[k] : nodes;
        }
    }
    if (nodes == 0)
        return;
    // Stored arrays are compacted before indexing. An attached table owns no stored arrays.
    if (!c->gridfun)
        CompactStorage(c);
    // A kernel already built over the same node count is kept as it is.
    if (c->kernnode == nodes && c->nodeelem)
        return;
    vis_Connect_FreeKernel(c);

    // Two extra slots let start[] hold the end offset at index nodes + 1.
    const std::int64_t slots = static_cast<std::int64_t>(nodes) + 2;
    // marker holds the last element that touched each node. The counting pass writes e and the
    // filling pass writes -e, so both passes skip repeats without clearing in between. For
    // example, element 5 with list 3 7 3 adds 1 to node 3 only once.
    Buffer marker;
    int* count = static_cast<int*>(vsy_MallocArray(slots, sizeof(int)));
    if (!count) {
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc nodeelemsize");
        return;
    }
    if (!marker.reserve(slots)) {
        vsy_Free(count);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc icount");
        return;
    }
    vsy_IntZero(count, slots);
    vsy_IntZero(marker.data, slots);
    // Counting pass: each element once per node, however often the node repeats.
    std::int64_t faceEntries = 0;
    for (int e = 1; e <= numelem; ++e) {
        Elem el;
        if (!View(c, e, el, buf)) {
            vsy_Free(count);
            Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc nodeelemsize");
            return;
        }
        for (int k = 0; k < el.n; ++k) {
            const int v = el.list[k];
            // A single node id outside 1..nodes aborts the whole build, and no kernel is stored.
            if (v < 1 || v > nodes) {
                vsy_Free(count);
                Fail(c, kName, SYS_ERROR_OPERATION, "elem= %d, p->elnoix[%d]= %d", e, k, v);
                return;
            }
            if (marker.data[v] != e) {
                marker.data[v] = e;
                ++count[v];
            }
        }
        if (el.shape == VIS_SHAPE_POLYHEDRON) {
            bool closed = false;
            // Each polyhedron needs one face-index entry per loop plus one for its list length.
            faceEntries += LoopStarts(el.list, el.n, nullptr, &closed) + 1;
        }
    }
    auto* start = static_cast<std::int64_t*>(vsy_MallocArray(slots, sizeof(std::int64_t)));
    if (!start) {
        vsy_Free(count);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc nodeelempntr");
        return;
    }
    // Prefix sums give each node's offset. For counts 2 and 1 on nodes 1 and 2, start[1] = 0,
    // start[2] = 2 and start[3] = 3.
    start[0] = 0;
    start[1] = 0;
    int most = 0;
    for (int v = 1; v <= nodes; ++v) {
        start[v + 1] = start[v] + count[v];
        most = count[v] > most ? count[v] : most;
    }
    int* list = static_cast<int*>(vsy_MallocArray(start[nodes + 1], sizeof(int)));
    if (!list) {
        vsy_Free(count);
        vsy_Free(start);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc nodeelem");
        return;
    }
    // Filling pass in element order: every node's list ascends.
    vsy_IntZero(count, slots);
    for (int e = 1; e <= numelem; ++e) {
        Elem el;
        // buf already holds its block from the counting pass, so this View cannot fail on
        // allocation.
        View(c, e, el, buf);
        for (int k = 0; k < el.n; ++k) {
            const int v = el.list[k];
            if (marker.data[v] != -e) {
                marker.data[v] = -e;
                list[start[v] + count[v]++] = e;
            }
        }
    }
    // The arrays now belong to the connectivity and are released by vis_Connect_FreeKernel.
    c->nodeelemcount = count;
    c->nodeelemstart = start;
    c->nodeelem = list;
    c->kernnode = nodes;
    c->maxnodeelem = most;
    // Without polyhedra no face index is built, and PolyFace walks the lists instead.
    if (faceEntries == 0)
        return;
    // Face index of polyhedra: loop starts, then the list length, element after element.
    c->polyfacestart = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(numelem) + 2, sizeof(std::int64_t)));
    if (!c->polyfacestart) {
        vis_Connect_FreeKernel(c);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc polyfacepntr");
        return;
    }
    // Entries are list positions stored as short. starts is scratch for the loop starts of a
    // single list of up to VIS_CONNECT_MAXPOLYNODES nodes.
    c->polyface = static_cast<short*>(vsy_MallocArray(faceEntries, sizeof(short)));
    Buffer starts;
    // A failure here frees the node-to-element lists as well, so the kernel is either complete or
    // absent.
    if (!c->polyface || !starts.reserve(VIS_CONNECT_MAXPOLYNODES + 1)) {
        vis_Connect_FreeKernel(c);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc polyface");
        return;
    }
    std::int64_t at = 0;
    c->polyfacestart[0] = 0;
    for (int e = 1; e <= numelem; ++e) {
        c->polyfacestart[e] = at;
        Elem el;
        View(c, e, el, buf);
        // Skipped elements record no entries, so their start equals the next element's start.
        if (el.shape != VIS_SHAPE_POLYHEDRON || el.n > VIS_CONNECT_MAXPOLYNODES)
            continue;
        bool closed = false;
        const int loops = LoopStarts(el.list, el.n, starts.data, &closed);
        for (int l = 0; l < loops; ++l)
            c->polyface[at++] = static_cast<short>(starts.data[l]);
        // The length entry closes the last loop, so every face length is a difference of
        // neighbouring entries.
        c->polyface[at++] = static_cast<short>(el.n);
    }
    // The sentinel lets the last element's entries be bounded by polyfacestart[e + 1].
    c->polyfacestart[numelem + 1] = at;
}

void vis_ConnectNodeElem(vis_Connect* c, int node, int* n, int* elems)
{
    if (auto* f = Slot<vis_GridFunNodeElem>(c, VIS_GRIDFUN_NODEELEM)) {
        f(SlotObject(c), node, n, elems);
        return;
    }
    // Nodes up to the larger of the declared count and the kernel's range are accepted. An id
    // outside that range reports an error and leaves *n untouched.
    const int limit = c->numnode > c->kernnode ? c->numnode : c->kernnode;
    if (node < 1 || node > limit) {
        vsy_ErrorReportf("vis_ConnectNodeElem", SYS_ERROR_VALUE, "id= %d", node);
        return;
    }
    *n = 0;
    // A node beyond the kernel has no elements.
    if (!InKernel(c, node))
        return;
    const int* list = KernelList(c, node, n);
    // Copies the ascending element list, so the caller's array must hold at least the node's
    // element count.
    vsy_IntCopy(list, elems, *n);
}

void vis_ConnectNumNodeElem(vis_Connect* c, int node, int* n)
{
    static const char* const kName = "vis_ConnectNumNodeElem";
    if (auto* f = Slot<vis_GridFunNumNodeElem>(c, VIS_GRIDFUN_NUMNODEELEM)) {
        f(SlotObject(c), node, n);
        return;
    }
    const int limit = c->numnode > c->kernnode ? c->numnode : c->kernnode;
    if (node < 1 || node > limit) {
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "id= %d", node);
        return;
    }
    // A kernel must exist, otherwise the operation error is raised and *n is left untouched.
    if (!c->nodeelem) {
        Fail(c, kName, SYS_ERROR_OPERATION, "%s", "ConnectKernel not called");
        return;
    }
    *n = InKernel(c, node) ? c->nodeelemcount[node] : 0;
}

void vis_ConnectMaxNodeElem(vis_Connect* c, int* n)
{
    if (auto* f = Slot<vis_GridFunMaxNodeElem>(c, VIS_GRIDFUN_MAXNODEELEM)) {
        f(SlotObject(c), n);
        return;
    }
    // An empty model gives 0 even without a kernel.
    if (c->numelem == 0) {
        *n = 0;
        return;
    }
    if (!c->nodeelem) {
        Fail(c, "vis_ConnectMaxNodeElem", SYS_ERROR_OPERATION, "%s", "ConnectKernel not called");
        return;
    }
    *n = c->maxnodeelem;
}

void vis_ConnectNodeNode(vis_Connect* c, int node, int* n, int* nodes)
{
    if (auto* f = Slot<vis_GridFunNodeNode>(c, VIS_GRIDFUN_NODENODE)) {
        f(SlotObject(c), node, n, nodes);
        return;
    }
    *n = 0;
    if (!InKernel(c, node))
        return;
    int ne = 0;
    const int* elems = KernelList(c, node, &ne);
    // The total counts repeated nodes too, so it is an upper bound on the distinct neighbours.
    std::int64_t total = 0;
    for (int i = 0; i < ne; ++i)
        total += CountAt(c, elems[i]);
    // Nodes seen so far: a short list searched directly, else an open-addressing set.
    int mask = 0;
    Buffer seen;
    if (total > kLinearDedupe) {
        // The table size is the smallest power of two at least twice the total, keeping it at most
        // half full. A total of 100 gives size 256 and mask 255.
        std::int64_t size = 1;
        while (size < 2 * total)
            size *= 2;
        if (!seen.reserve(size)) {
            Fail(c, "vis_ConnectNodeNode", SYS_ERROR_MEMORY, "%s", "Malloc nodes");
            return;
        }
        vsy_IntZero(seen.data, size);
        mask = static_cast<int>(size - 1);
    }
    auto fresh = [&](int v) {
        if (!seen.data) {
            for (int i = 0; i < *n; ++i)
                if (nodes[i] == v)
                    return false;
            return true;
        }
        // Multiplicative hashing with linear probing; a slot holding 0 is empty.
        for (unsigned h = static_cast<unsigned>(v) * 2654435761u;; ++h) {
            int& slot = seen.data[h & static_cast<unsigned>(mask)];
            if (slot == v)
                return false;
            if (slot == 0) {
                slot = v;
                return true;
            }
        }
    };
    for (int i = 0; i < ne; ++i) {
        // The stored node lists are read directly, not through View. Neighbours come out in the
        // order they first appear over the node's ascending elements, and the node itself is left
        // out.
        const int* list = NodesAt(c, elems[i]);
        const int m = CountAt(c, elems[i]);
        for (int k = 0; k < m; ++k)
            if (list[k] != node && fresh(list[k]))
                nodes[(*n)++] = list[k];
    }
}

void vis_ConnectNodeAdj(vis_Connect* c, int nix, const int* ix, int* n, int* elems)
{
    if (auto* f = Slot<vis_GridFunNodeAdj>(c, VIS_GRIDFUN_NODEADJ)) {
        f(SlotObject(c), nix, ix, n, elems);
        return;
    }
    *n = 0;
    if (nix <= 0)
        return;
    // If any of the given nodes lies outside the kernel, the result is empty.
    for (int i = 0; i < nix; ++i)
        if (!InKernel(c, ix[i]))
            return;
    int m = 0;
    // The candidates are the first node's elements, each checked against the other nodes, so the
    // result ascends.
    const int* first = KernelList(c, ix[0], &m);
    for (int k = 0; k < m; ++k) {
        bool all = true;
        for (int i = 1; i < nix && all; ++i)
            all = Holds(c, ix[i], first[k]);
        if (all)
            elems[(*n)++] = first[k];
    }
}

void vis_Connect_EdgeElems(vis_Connect* c, vis_Group* group, int element, const int corners[2], int* n, int* elems)
{
    *n = 0;
    if (!InKernel(c, corners[0]) || !InKernel(c, corners[1]))
        return;
    int na = 0, nb = 0;
    const int* a = KernelList(c, corners[0], &na);
    const int* b = KernelList(c, corners[1], &nb);
    // A merge of the two ascending lists. For example, {2, 5, 9} and {5, 9, 12} yield 5 and 9,
    // less the given element and any element whose group flag is zero.
    for (int i = 0, j = 0; i < na && j < nb;) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            if (a[i] != element && (!group || vis_GroupIndexFlag(group, a[i]) != 0))
                elems[(*n)++] = a[i];
            ++i, ++j;
        }
    }
}

void vis_Connect_FaceElems(vis_Connect* c, vis_Group* group, int element, int faceshape, int k, const int* corners,
                           int* n, int* elems)
{
    *n = 0;
    if (k < 1)
        return;
    for (int i = 0; i < k; ++i)
        if (!InKernel(c, corners[i]))
            return;
    Buffer work;
    // The work buffer is needed only for the strict face check, sized as FaceMatch lays it out.
    if (c->facematch) {
        int most = 0;
        vis_ConnectMaxElemNode(c, &most);
        if (!work.reserve(static_cast<std::int64_t>(most) + 4 + 2LL * k)) {
            Fail(c, "vis_Connect_FaceElems", SYS_ERROR_MEMORY, "%s", "Malloc face");
            return;
        }
    }
    int m = 0;
    const int* first = KernelList(c, corners[0], &m);
    // The candidates are the elements at the first corner. Each must hold every other corner.
    for (int i = 0; i < m; ++i) {
        const int e = first[i];
        if (e == element)
            continue;
        if (faceshape == VIS_SHAPE_POLYGON && !SharesPolygon(c, e, k))
            continue;
        bool all = true;
        for (int j = 1; j < k && all; ++j)
            all = Holds(c, corners[j], e);
        if (!all)
            continue;
        // With facematch set, a candidate must have a face whose corners are exactly these.
        // Otherwise, holding all the corners is enough.
        if (c->facematch && !FaceMatch(c, e, k, corners, work.data))
            continue;
        if (group && vis_GroupIndexFlag(group, e) == 0)
            continue;
        elems[(*n)++] = e;
    }
}

void vis_ConnectElemAdj(vis_Connect* c, int type, int element, int no, int* n, int* elems)
{
    if (auto* f = Slot<vis_GridFunElemAdj>(c, VIS_GRIDFUN_ELEMADJ)) {
        f(SlotObject(c), type, element, no, n, elems);
        return;
    }
    *n = 0;
    // Needs a built kernel and an element in 1..numelem. Types other than 1 to 3 leave *n at 0.
    if (!c->nodeelem || !CheckEntityElement(c, "vis_ConnectElemAdj", element))
        return;
    Buffer buf;
    Elem el;
    if (!View(c, element, el, buf))
        return;
    if (type == 1) {
        // Type 1 gives every other element at the element's no-th node.
        if (no < 1 || no > el.n || !InKernel(c, el.list[no - 1]))
            return;
        int m = 0;
        const int* list = KernelList(c, el.list[no - 1], &m);
        for (int i = 0; i < m; ++i)
            if (list[i] != element)
                elems[(*n)++] = list[i];
    } else if (type == 2) {
        int pos[2];
        // The edge's two corner positions are turned into node ids before the merge search.
        if (CornerPositions(c, element, el, 2, no, pos) != 2)
            return;
        const int corners[2] = {el.list[pos[0] - 1], el.list[pos[1] - 1]};
        vis_Connect_EdgeElems(c, nullptr, element, corners, n, elems);
    } else if (type == 3) {
        Buffer corners;
        // n + 4 ints covers the largest corner count FaceCorners can write for this element.
        if (!corners.reserve(static_cast<std::int64_t>(el.n) + 4))
            return;
        int faceshape = 0;
        const int k = ElementFace(c, element, el, no, corners.data, &faceshape);
        if (k > 0)
            vis_Connect_FaceElems(c, nullptr, element, faceshape, k, corners.data, n, elems);
    }
}

void vis_ConnectElemAdjEnt(vis_Connect* c, int type, int element, int no, int* n, int* elems, int* nos)
{
    *n = 0;
    if (type < 1 || type > 3)
        return;
    vis_ConnectElemAdj(c, type, element, no, n, elems);
    if (*n == 0)
        return;
    int most = 0;
    vis_ConnectMaxElemNode(c, &most);
    Buffer work;
    // The scratch holds three arrays of most + 2 ints each: the given entity's nodes, a neighbour
    // entity's nodes and a sorted copy.
    if (!work.reserve(3LL * most + 6)) {
        Fail(c, "vis_ConnectElemAdjEnt", SYS_ERROR_MEMORY, "%s", "Malloc entity");
        *n = 0;
        return;
    }
    int* given = work.data;
    int* other = given + most + 2;
    int* tb = other + most + 2;
    int k = 0;
    // Entities are compared by their full node lists, not only their corners.
    vis_ConnectElemCon(c, type, element, no, &k, given);
    for (int i = 0; i < *n; ++i) {
        nos[i] = 0;
        int count = 0;
        vis_ConnectElemNum(c, type, elems[i], &count);
        for (int j = 1; j <= count && nos[i] == 0; ++j) {
            int m = 0;
            vis_ConnectElemCon(c, type, elems[i], j, &m, other);
            // Only entities with the same node count can match, and an empty given entity matches
            // nothing.
            if (m != k || k == 0)
                continue;
            // Every node of the given entity is among the neighbour's.
            vsy_IntCopy(other, tb, m);
            std::sort(tb, tb + m);
            bool all = true;
            for (int q = 0; q < k && all; ++q)
                all = std::binary_search(tb, tb + m, given[q]);
            // The first matching entity number is kept and ends the search. 0 means the neighbour
            // has no entity with these nodes.
            if (all)
                nos[i] = j;
        }
    }
}

// ====================================================================== element entities

void vis_ConnectElemNum(vis_Connect* c, int type, int element, int* n)
{
    if (auto* f = Slot<vis_GridFunElemNum>(c, VIS_GRIDFUN_ELEMNUM)) {
        f(SlotObject(c), type, element, n);
        return;
    }
    // The element range is checked only when no table is attached.
    if (!c->gridfun && !CheckEntityElement(c, "vis_ConnectElemNum", element))
        return;
    Buffer buf;
    Elem el;
    if (!View(c, element, el, buf)) {
        *n = 0;
        return;
    }
    // With a table attached, the node count comes from the shape library for the element's form
    // rather than from the node list.
    if (type == 1 && c->gridfun)
        vis_ShapeNumNode(el.shape, el.maxi, el.maxj, el.maxk, &el.n);
    *n = NumEntities(el, type);
}

void vis_ConnectElemTopo(vis_Connect* c, int type, int element, int no, int* shape, int* maxi, int* maxj)
{
    if (auto* f = Slot<vis_GridFunElemTopo>(c, VIS_GRIDFUN_ELEMTOPO)) {
        f(SlotObject(c), type, element, no, shape, maxi, maxj);
        return;
    }
    // An element out of range leaves the outputs untouched. After this check, a bad entity number
    // leaves shape -1.
    if (!CheckEntityElement(c, "vis_ConnectElemTopo", element))
        return;
    *shape = -1;
    *maxi = 0;
    *maxj = 0;
    Buffer buf;
    Elem el;
    if (!View(c, element, el, buf) || no < 1 || no > NumEntities(el, type))
        return;
    if (type == 3 && el.shape == VIS_SHAPE_POLYHEDRON) {
        int start = 0, length = 0;
        if (PolyFace(c, element, el, no, &start, &length))
            *shape = VIS_SHAPE_POLYGON, *maxi = length, *maxj = length - 1;
    } else if (type == 3 && el.shape >= 2) {
        vis_ShapeFaceTopo(el.shape, el.maxi, el.maxj, el.maxk, no - 1, shape, maxi, maxj);
    } else if (type == 2 && el.shape >= 1) {
        *shape = VIS_SHAPE_LINE;
        // An edge is a line, with maxi from the shape library for that edge.
        vis_ShapeEdgeNum(el.shape, el.maxi, el.maxj, el.maxk, no - 1, maxi);
    }
}

void vis_ConnectElemCon(vis_Connect* c, int type, int element, int no, int* n, int* nodes)
{
    static const char* const kName = "vis_ConnectElemCon";
    if (auto* f = Slot<vis_GridFunElemCon>(c, VIS_GRIDFUN_ELEMCON)) {
        f(SlotObject(c), type, element, no, n, nodes);
        return;
    }
    if (!CheckEntityElement(c, kName, element))
        return;
    *n = 0;
    Buffer buf;
    Elem el;
    if (!View(c, element, el, buf))
        return;
    // Positions are computed first and then overwritten in place by node ids, and a position
    // outside the list reads 0.
    const int m = EntityPositions(c, element, el, type, no, nodes);
    if (m < 0) {
        // Only a bad polygon or polyhedron edge number is reported. Other failures just leave *n
        // at 0.
        if (type == 2 && IsPoly(el.shape) && no >= 1)
            vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "id= %d, no= %d", element, no);
        return;
    }
    for (int i = 0; i < m; ++i)
        nodes[i] = nodes[i] >= 1 && nodes[i] <= el.n ? el.list[nodes[i] - 1] : 0;
    *n = m;
}

void vis_ConnectElemCnn(vis_Connect* c, int type, int element, int no, int* n, int* cnn)
{
    if (!CheckEntityElement(c, "vis_ConnectElemCnn", element))
        return;
    *n = 0;
    Buffer buf;
    Elem el;
    // Returns 1-based list positions instead of node ids; type 1 gives nothing, and no table
    // function is consulted.
    if (type == 1 || !View(c, element, el, buf))
        return;
    const int m = EntityPositions(c, element, el, type, no, cnn);
    *n = m > 0 ? m : 0;
}

void vis_ConnectElemCorn(vis_Connect* c, int type, int element, int no, int* n, int* corners)
{
    // Without a table the result is 1-based corner positions in the element's list, not node ids.
    if (auto* f = Slot<vis_GridFunElemCon>(c, VIS_GRIDFUN_ELEMCORN)) {
        f(SlotObject(c), type, element, no, n, corners);
        return;
    }
    if (!CheckEntityElement(c, "vis_ConnectElemCorn", element))
        return;
    *n = 0;
    Buffer buf;
    Elem el;
    if (View(c, element, el, buf))
        *n = CornerPositions(c, element, el, type, no, corners);
}

// ====================================================================== polygons and polyhedra

void vis_Connect_Poly(vis_Connect* c, int element, int shape, int n, const int* nodes)
{
    static const char* const kName = "vis_Connect_Poly";
    // Runs only for a stored element whose maxj is still 0 and when all three per-element arrays
    // exist.
    if (MaxjAt(c, element) != 0 || !c->maxi || !c->maxj || !c->maxk)
        return;
    // nodes is only screened for ids below 1; the walk reads the element's stored list.
    for (int i = 0; i < n; ++i)
        if (nodes[i] < 1)
            return;
    Elem el;
    el.list = NodesAt(c, element);
    el.n = CountAt(c, element);
    Walk walk(el.list, el.n);
    if (walk.status == kWalkMemory) {
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc edges");
        return;
    }
    // A list whose last loop never closes is rejected with a value error, and nothing is stored.
    if (walk.status == kWalkUnclosed) {
        Fail(c, kName, SYS_ERROR_VALUE, "%s", "unclosed face");
        return;
    }
    // For example, the triangle 1 2 3 1 stores maxi 4, maxj 3 and maxk 1. These are the values
    // NumEntities and SharesPolygon read later.
    c->shape[element] = static_cast<signed char>(shape);
    c->maxi[element] = el.n;
    c->maxj[element] = walk.edges;
    c->maxk[element] = static_cast<short>(walk.loops);
}

void vis_ConnectPolyUpdate(vis_Connect* c)
{
    for (int e = 1; e <= c->numelem; ++e) {
        const int shape = ShapeAt(c, e);
        // A maxj of 0 marks a polygon or polyhedron whose structure has not been worked out yet.
        if (IsPoly(shape) && MaxjAt(c, e) == 0 && CountAt(c, e) > 0)
            vis_Connect_Poly(c, e, shape, CountAt(c, e), NodesAt(c, e));
    }
}
