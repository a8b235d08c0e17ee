// Shape-function entry points: family selection, the edge-mask fold and compaction.
#include "kit/elements/functions/vis_ShapeFun.h"

#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/elements/shapes/vis_ShapeForm.h"

using namespace vis_fun;

namespace {

// Working arrays of the masked path: the unmasked element must fit.
enum { kSurfNodes = 16, kSolidNodes = 64 };

// What shape, maxi, maxj and maxk choose: the family, the orders handed to its evaluator, and the
// node count it writes, which is checked against the element's count before use.
struct Selection
{
    Family family = NONE;
    int a = 0, b = 0, c = 0; // the orders the family takes
    long long count = 0;     // the nodes it writes
};

// Lagrange and complete forms take 2..4 nodes per direction.
bool InOrder(int n) { return n >= 2 && n <= 4; }

// The family of a surface by shape, maxi and the low word of maxj.
Selection Select2D(int shape, int maxi, int j)
{
    // Stays NONE (count 0) for any combination no branch names. maxi 0 is the linear form, a
    // nonzero low word of maxj picks the complete or Lagrange form, and otherwise maxi is the
    // serendipity order.
    Selection s;
    switch (shape) {
    case VIS_SHAPE_TRI:
        if (maxi == 0)
            s = {TRI_LIN, 0, 0, 0, 3};
        else if (j != 0)
            s = InOrder(maxi) ? Selection{TRI_COMPLETE, maxi, 0, 0, maxi * (maxi + 1) / 2} : s;
        else if (maxi == 2)
            s = {TRI_LIN, 0, 0, 0, 3};
        else if (maxi == 3)
            s = {TRI_SER6, 0, 0, 0, 6};
        else if (maxi == 4)
            s = {TRI_SER9, 0, 0, 0, 9};
        break;
    // A polygon's order and node count are both its closed entry count.
    case VIS_SHAPE_POLYGON:
        if (maxi >= 2)
            s = {POLYGON, maxi, 0, 0, maxi};
        break;
    case VIS_SHAPE_QUAD:
        if (maxi == 0)
            s = {QUAD_LIN, 0, 0, 0, 4};
        else if (j != 0)
            s = InOrder(maxi) && InOrder(j) ? Selection{QUAD_LAG, maxi, j, 0, maxi * j} : s;
        else if (maxi == 2)
            s = {QUAD_LIN, 0, 0, 0, 4};
        else if (maxi == 3)
            s = {QUAD_SER8, 0, 0, 0, 8};
        else if (maxi == 4)
            s = {QUAD_SER12, 0, 0, 0, 12};
        break;
    default:
        break;
    }
    return s;
}

// The family of a solid by shape, maxi, the low word of maxj and maxk.
Selection Select3D(int shape, int maxi, int j, int k)
{
    // Nodes of a serendipity triangle or quadrilateral indexed by maxi, the per-layer count of the
    // layered forms; InOrder(maxi) keeps the index at 2..4.
    static const int kTriSer[5] = {0, 0, 3, 6, 9}, kQuadSer[5] = {0, 0, 4, 8, 12};
    // Layered forms accept 1..4 layers, while the Lagrange directions need at least 2.
    const bool layers = k >= 1 && k <= 4;
    Selection s;
    switch (shape) {
    case VIS_SHAPE_HEX:
        if (maxi == 0)
            s = {HEX_LIN, 0, 0, 0, 8};
        else if (j != 0)
            s = InOrder(maxi) && InOrder(j) && InOrder(k) ? Selection{HEX_LAG, maxi, j, k, maxi * j * k} : s;
        else if (k != 0)
            s = InOrder(maxi) && layers ? Selection{HEX_LAYERED, maxi, k, 0, kQuadSer[maxi] * k} : s;
        else if (maxi == 2)
            s = {HEX_LIN, 0, 0, 0, 8};
        else if (maxi == 3)
            s = {HEX_SER20, 0, 0, 0, 20};
        else if (maxi == 4)
            s = {HEX_SER32, 0, 0, 0, 32};
        break;
    case VIS_SHAPE_WED:
        if (maxi == 0)
            s = {WED_LIN, 0, 0, 0, 6};
        else if (j != 0)
            s = InOrder(maxi) && InOrder(k) ? Selection{WED_LAG, maxi, k, 0, maxi * (maxi + 1) / 2 * k} : s;
        else if (k != 0)
            s = InOrder(maxi) && layers ? Selection{WED_LAYERED, maxi, k, 0, kTriSer[maxi] * k} : s;
        else if (maxi == 2)
            s = {WED_LIN, 0, 0, 0, 6};
        else if (maxi == 3)
            s = {WED_SER15, 0, 0, 0, 15};
        else if (maxi == 4)
            s = {WED_SER24, 0, 0, 0, 24};
        break;
    case VIS_SHAPE_PYR:
        // maxi 2 without a Lagrange word gives the same 5-node pyramid as maxi 0, and the Lagrange
        // pyramids are chosen by maxi alone; the tetrahedron below follows the same pattern.
        if (maxi == 0 || (j == 0 && maxi == 2))
            s = {PYR_LIN, 0, 0, 0, 5};
        else if (j != 0)
            s = maxi == 2 ? Selection{PYR_LAG5, 0, 0, 0, 5}
                : maxi == 3 ? Selection{PYR_LAG14, 0, 0, 0, 14}
                : maxi == 4 ? Selection{PYR_LAG30, 0, 0, 0, 30}
                            : s;
        else if (maxi == 3)
            s = {PYR_SER13, 0, 0, 0, 13};
        else if (maxi == 4)
            s = {PYR_SER21, 0, 0, 0, 21};
        break;
    case VIS_SHAPE_TET:
        if (maxi == 0 || (j == 0 && maxi == 2))
            s = {TET_LIN, 0, 0, 0, 4};
        else if (j != 0)
            s = InOrder(maxi) ? Selection{TET_LAG, maxi, 0, 0, maxi * (maxi + 1) * (maxi + 2) / 6} : s;
        else if (maxi == 3)
            s = {TET_SER10, 0, 0, 0, 10};
        else if (maxi == 4)
            s = {TET_SER16, 0, 0, 0, 16};
        break;
    default:
        break;
    }
    return s;
}

// A family defined for the order parameters is still refused when the element has another
// node count (a collapsed tetrahedron or pyramid, a triangle with a base edge and an apex,
// maxi 0 where the form needs a count): its functions would not be the element's, and the
// caller's arrays hold the element's nodes.
template <class Select, class... Orders>
Selection Supported(Select select, int shape, int maxi, int j, int k, Orders... orders)
{
    // orders carries the low word of maxj for surfaces and that word plus maxk for solids; j and k
    // are passed separately only for the count check.
    Selection s = select(shape, maxi, orders...);
    // Example: maxi 3 with a Lagrange word selects the complete tetrahedron of 3 * 4 * 5 / 6 = 10
    // nodes; an element whose unmasked count is not 10 gets NONE.
    if (s.family != NONE && s.count != vis_form::UnmaskedCount(shape, maxi, j, k))
        s.family = NONE;
    return s;
}

// Only the polygon can fail here, for a point on a side it does not have; every other family
// always writes.
template <typename T>
bool Evaluate(const Selection& s, const T* p, T* N, T* D)
{
    switch (s.family) {
    case TRI_LIN: TriLinear<T>(p, N, D); break;
    case TRI_SER6: Tri6<T>(p, N, D); break;
    case TRI_SER9: Tri9<T>(p, N, D); break;
    case TRI_COMPLETE: TriComplete<T>(s.a, p, N, D); break;
    case QUAD_LIN: QuadLinear<T>(p, N, D); break;
    case QUAD_SER8: Quad8<T>(p, N, D); break;
    case QUAD_SER12: Quad12<T>(p, N, D); break;
    case QUAD_LAG: QuadLagrange<T>(s.a, s.b, p, N, D); break;
    case POLYGON: return Polygon<T>(s.a, p, N, D);
    case TET_LIN: TetLinear<T>(p, N, D); break;
    case TET_SER10: Tet10<T>(p, N, D); break;
    case TET_SER16: Tet16<T>(p, N, D); break;
    case TET_LAG: TetLagrange<T>(s.a, p, N, D); break;
    case PYR_LIN: PyrLinear<T>(p, N, D); break;
    case PYR_SER13: Pyr13<T>(p, N, D); break;
    case PYR_SER21: Pyr21<T>(p, N, D); break;
    case PYR_LAG5: PyrLagrange5<T>(p, N, D); break;
    case PYR_LAG14: PyrLagrange14<T>(p, N, D); break;
    case PYR_LAG30: PyrLagrange30<T>(p, N, D); break;
    case WED_LIN: WedLinear<T>(p, N, D); break;
    case WED_SER15: Wed15<T>(p, N, D); break;
    case WED_SER24: Wed24<T>(p, N, D); break;
    case WED_LAYERED: WedLayered<T>(s.a, s.b, p, N, D); break;
    case WED_LAG: WedLagrange<T>(s.a, s.b, p, N, D); break;
    case HEX_LIN: HexLinear<T>(p, N, D); break;
    case HEX_SER20: Hex20<T>(p, N, D); break;
    case HEX_SER32: Hex32<T>(p, N, D); break;
    case HEX_LAYERED: HexLayered<T>(s.a, s.b, p, N, D); break;
    case HEX_LAG: HexLagrange<T>(s.a, s.b, s.c, p, N, D); break;
    default: return false;
    }
    return true;
}

// The request's arrays: null where not asked; false for a bad request or a missing array.
template <typename T>
bool Arrays(int request, T*& N, T*& D)
{
    // A request outside 0..2 fails before either array is looked at.
    if (request < 0 || request > 2)
        return false;
    // For derivatives only, N is nulled so no evaluator writes it even when the caller passed one;
    // D is nulled the same way for values only.
    if (request == 2)
        N = nullptr;
    else if (!N)
        return false;
    if (request == 1)
        D = nullptr;
    else if (!D)
        return false;
    return true;
}

// Any bit in the high word is an edge mask; the unsigned cast also makes a negative maxj count as
// masked.
bool Masked(int maxj) { return static_cast<unsigned>(maxj) > 0xFFFFu; }

// Fold and compact an unmasked element of `count` nodes (within the working sizes, orders
// at most 4) in place; returns the masked count.
template <typename T>
int Fold(int shape, int maxi, int maxj, int maxk, int count, T* N, int ncomp, T* D)
{
    // The low word is the ordinary maxj; bit e of the high word masks edge e.
    const int low = maxj & 0xFFFF;
    const unsigned mask = static_cast<unsigned>(maxj) >> 16;
    int edges = 0;
    // Edges at or above this count are never tested against the mask.
    vis_ShapeNumEdge(shape, 0, &edges);
    // A middle node is folded once, also where two masked edges hold it (the top and
    // bottom edges of a single layer).
    unsigned char folded[kSolidNodes] = {};
    for (int e = 0; e < edges; ++e) {
        if (!(mask & (1u << e)))
            continue;
        int num = 0, nodes[8];
        vis_ShapeEdgeNode(shape, maxi, low, maxk, e, &num, nodes);
        // nodes[1] is range-checked before it indexes folded, N or D.
        if (num != 3 || nodes[1] < 0 || nodes[1] >= count || folded[nodes[1]])
            continue; // two nodes: nothing to fold; four: the inner two are just dropped
        const int a = nodes[0], m = nodes[1], b = nodes[2];
        folded[m] = 1;
        if (N) {
            // Half of the middle node goes to each end, so the ends together gain what the middle
            // held; example, N = 0.4 at the middle adds 0.2 to each end.
            const T half = N[m] / 2;
            N[a] += half;
            N[b] += half;
        }
        if (D)
            for (int c = 0; c < ncomp; ++c) {
                const T half = D[ncomp * m + c] / 2;
                D[ncomp * a + c] += half;
                D[ncomp * b + c] += half;
            }
    }
    // map[i] is node i's masked position plus one, and a value below 1 drops the node; the moves
    // run in index order within the same arrays.
    int map[kSolidNodes], total = 0;
    const int kept = vis_ShapeMaskMap(shape, maxi, maxj, maxk, &total, map);
    for (int i = 0; i < count; ++i) {
        const int to = map[i] - 1;
        if (to < 0 || to == i)
            continue;
        if (N)
            N[to] = N[i];
        if (D)
            for (int c = 0; c < ncomp; ++c)
                D[ncomp * to + c] = D[ncomp * i + c];
    }
    // The result is the masked count from vis_ShapeMaskMap, not the number of moves.
    return kept;
}

template <typename T>
int Fun(int dims, int request, int shape, int maxi, int maxj, int maxk, const T* p, T* N, T* D)
{
    // A null point or an unusable request fails before any work is done.
    if (!p || !Arrays(request, N, D))
        return 0;
    const int j = maxj & 0xFFFF;
    // Surfaces pass the low word as both maxj and the order, with 0 as maxk.
    const Selection s = dims == 2 ? Supported(Select2D, shape, maxi, j, 0, j)
                                  : Supported(Select3D, shape, maxi, j, maxk, j, maxk);
    if (s.family == NONE)
        return 0;
    // A polygon's edges carry no midside nodes: a mask changes nothing.
    if (!Masked(maxj) || s.family == POLYGON)
        return Evaluate(s, p, N, D) ? static_cast<int>(s.count) : 0;

    // The masked path builds the unmasked element in local arrays first, because the caller's
    // arrays need only hold the masked node count; an element too large for those arrays is
    // refused.
    const int capacity = dims == 2 ? kSurfNodes : kSolidNodes;
    if (s.count > capacity)
        return 0;
    const int count = static_cast<int>(s.count);
    // On solids, D needs up to 3 entries per node.
    T wn[kSolidNodes], wd[3 * kSolidNodes];
    // Arrays the request does not ask for stay null, so neither Evaluate nor Fold writes them.
    T* n = N ? wn : nullptr;
    T* d = D ? wd : nullptr;
    // The return value is not needed here: a polygon never reaches the masked path, and every
    // other family writes.
    Evaluate(s, p, n, d);
    // Surfaces have no third direction, so their node count and fold use maxk 0.
    const int k = dims == 2 ? 0 : maxk;
    int expected = 0;
    // expected is the node count the caller sized its arrays for.
    vis_ShapeNumNode(shape, maxi, maxj, k, &expected);
    const int kept = Fold(shape, maxi, maxj, k, count, n, dims, d);
    // If the fold and that count disagree, the caller's arrays are left untouched.
    if (kept != expected)
        return 0; // a mask the node count reads otherwise (edges of one node)
    // Only now are the caller's arrays written: the kept entries, each with dims derivatives.
    for (int i = 0; i < kept; ++i) {
        if (N)
            N[i] = wn[i];
        if (D)
            for (int c = 0; c < dims; ++c)
                D[dims * i + c] = wd[dims * i + c];
    }
    return kept;
}

template <typename T>
int Mask(int request, int shape, int maxi, int maxj, int maxk, T* N, int ncomp, T* D)
{
    // Shapes must run from Line to Hexahedron, and ncomp 1..3 sets the derivative width of D.
    if (!Arrays(request, N, D) || shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX || ncomp < 1 || ncomp > 3)
        return 0;
    const int j = maxj & 0xFFFF;
    // Orders above 4 are refused here; Fun gets the same limit from the selection.
    if (maxi < 0 || maxi > 4 || j > 4 || maxk < 0 || maxk > 4)
        return 0;
    const long long count = vis_form::UnmaskedCount(shape, maxi, j, maxk);
    // 64 nodes is the size of the folded and map arrays in Fold.
    if (count < 1 || count > kSolidNodes)
        return 0;
    return Fold(shape, maxi, maxj, maxk, static_cast<int>(count), N, ncomp, D);
}

template <typename T>
int Lagrange(int request, int n, T x, T* N, T* D)
{
    // Only 1..4 nodes are accepted, and n is checked before the arrays are.
    if (n < 1 || n > 4 || !Arrays(request, N, D))
        return 0;
    Lagrange1D<T>(n, x, N, D);
    return n;
}

} // namespace

// Each fv and dv pair instantiates the same template, with float or double.
int vis_ShapeFunLagrange1Dfv(int request, int n, float x, float* N, float* D)
{
    return Lagrange(request, n, x, N, D);
}

int vis_ShapeFunLagrange1Ddv(int request, int n, double x, double* N, double* D)
{
    return Lagrange(request, n, x, N, D);
}

int vis_ShapeFun1Dfv(int request, int maxi, float x, float* N, float* D)
{
    // maxi 0 stands for the 2-node line.
    return Lagrange(request, maxi == 0 ? 2 : maxi, x, N, D);
}

int vis_ShapeFun1Ddv(int request, int maxi, double x, double* N, double* D)
{
    return Lagrange(request, maxi == 0 ? 2 : maxi, x, N, D);
}

void vis_ShapeFunLine2fv(int request, float x, float* N, float* D)
{
    // The node count is discarded; a request outside 0..2 or a missing array leaves N and D
    // untouched.
    Lagrange(request, 2, x, N, D);
}

int vis_ShapeFun2Dfv(int request, int shape, int maxi, int maxj, const float point[2], float* N, float* D)
{
    return Fun(2, request, shape, maxi, maxj, 0, point, N, D);
}

int vis_ShapeFun2Ddv(int request, int shape, int maxi, int maxj, const double point[2], double* N, double* D)
{
    return Fun(2, request, shape, maxi, maxj, 0, point, N, D);
}

int vis_ShapeFun3Dfv(int request, int shape, int maxi, int maxj, int maxk, const float point[3], float* N, float* D)
{
    return Fun(3, request, shape, maxi, maxj, maxk, point, N, D);
}

int vis_ShapeFun3Ddv(int request, int shape, int maxi, int maxj, int maxk, const double point[3], double* N,
                     double* D)
{
    return Fun(3, request, shape, maxi, maxj, maxk, point, N, D);
}

int vis_ShapeFunMaskfv(int request, int shape, int maxi, int maxj, int maxk, float* N, int ncomp, float* D)
{
    return Mask(request, shape, maxi, maxj, maxk, N, ncomp, D);
}

int vis_ShapeFunMaskdv(int request, int shape, int maxi, int maxj, int maxk, double* N, int ncomp, double* D)
{
    return Mask(request, shape, maxi, maxj, maxk, N, ncomp, D);
}
