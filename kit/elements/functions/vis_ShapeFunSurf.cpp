// Shape functions of lines, triangles, quadrilaterals and polygons.
#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/functions/vis_ShapeFunTable.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

namespace vis_fun {

namespace {

// 27/16 of the cubic line's inner functions. Single precision carries the value one unit in
// the last place below it, so that its values match the established single-precision ones.
template <typename T>
T Factor27();
template <>
float Factor27<float>()
{
    return 1.6874998807907104f;
}
template <>
double Factor27<double>()
{
    return 27.0 / 16.0;
}

} // namespace

template <typename T>
void Lagrange1D(int n, T x, T* N, T* D)
{
    // A single node (n = 1) gives the constant 1 with zero slope. Either pointer may be null to
    // skip that output. Any n outside 1..4 writes nothing, so callers must keep n in that range
    // and size N and D for n entries.
    const T half = T(0.5);
    switch (n) {
    case 1:
        if (N)
            N[0] = 1;
        if (D)
            D[0] = 0;
        break;
    case 2:
        if (N) {
            N[0] = (1 - x) * half;
            N[1] = (1 + x) * half;
        }
        if (D) {
            D[0] = -half;
            D[1] = half;
        }
        break;
    // The quadratic nodes are -1, 0 and 1, for example x = 0 gives N = {0, 1, 0}.
    case 3:
        if (N) {
            N[0] = x * (x - 1) * half;
            N[1] = 1 - x * x;
            N[2] = x * (x + 1) * half;
        }
        if (D) {
            D[0] = x - half;
            D[1] = -2 * x;
            D[2] = x + half;
        }
        break;
    // The cubic nodes are -1, -1/3, 1/3 and 1. For example, at x = 1/3 the factor x - 1/3 makes
    // N[1] zero, and N[2] = -27/16 · (4/3)(2/3)(-2/3), which is 1 in double.
    case 4: {
        const T third = T(1) / T(3), twoThirds = T(2) / T(3), ninth = T(1) / T(9);
        const T c9 = T(9) / T(16), c27 = Factor27<T>();
        if (N) {
            N[0] = -c9 * (x + third) * (x - third) * (x - 1);
            N[1] = c27 * (x + 1) * (x - third) * (x - 1);
            N[2] = -c27 * (x + 1) * (x + third) * (x - 1);
            N[3] = c9 * (x + 1) * (x + third) * (x - third);
        }
        if (D) {
            // x2 is the 3x² leading term of every cubic's derivative. For example, N[0] = -9/16
            // (x³ - x² - x/9 + 1/9) gives D[0] = -9/16 (3x² - 2x - 1/9).
            const T x2 = 3 * x * x;
            D[0] = -c9 * (x2 - 2 * x - ninth);
            D[1] = c27 * (x2 - twoThirds * x - 1);
            D[2] = -c27 * (x2 + twoThirds * x - 1);
            D[3] = c9 * (x2 + 2 * x - ninth);
        }
        break;
    }
    default:
        break;
    }
}

// R[i] for i = 0..m is the product over j < i of (mL - j)/(j + 1). It is 0 at L = j/m for j < i
// and 1 at L = i/m, and dR is its derivative in L. Any m other than 1 or 2 takes the cubic branch
// and writes four entries, so R and dR always need room for 4. For example, m = 2 at L = 1/2 gives
// R = {1, 1, 0}.
template <typename T>
void Silvester(int m, T L, T* R, T* dR)
{
    R[0] = 1;
    dR[0] = 0;
    switch (m) {
    case 1:
        R[1] = L;
        dR[1] = 1;
        break;
    case 2:
        R[1] = 2 * L;
        R[2] = L * (2 * L - 1);
        dR[1] = 2;
        dR[2] = 4 * L - 1;
        break;
    default:
        R[1] = 3 * L;
        R[2] = T(1.5) * L * (3 * L - 1);
        R[3] = T(0.5) * L * (3 * L - 1) * (3 * L - 2);
        dR[1] = 3;
        dR[2] = T(1.5) * (6 * L - 1);
        dR[3] = T(0.5) * (27 * L * L - 18 * L + 2);
        break;
    }
}

// The corners come first, then two nodes per edge. Edge e's node nearer ends[e][0] sits at corners
// + 2e and the node nearer ends[e][1] follows it. L and dL give each corner's coordinate and its
// gradient of dims entries, and D is row-major with dims entries per node. N and D are written
// without null checks and must hold corners + 2·edges nodes. The corners are seeded in the first
// loop so that each edge pass can subtract from them after filling its own node.
template <typename T>
void CubicSimplexEdges(int dims, int corners, int edges, const int (*ends)[2], const T* L, const T* dL, T* N, T* D)
{
    // Corners start from their linear function and give up two thirds of each edge node
    // next to them and one third of each edge node one further along their edges.
    const T twoThirds = T(2) / T(3), third = T(1) / T(3), k = T(4.5);
    for (int c = 0; c < corners; ++c) {
        N[c] = L[c];
        for (int d = 0; d < dims; ++d)
            D[dims * c + d] = dL[dims * c + d];
    }
    for (int e = 0; e < edges; ++e) {
        const int a = ends[e][0], b = ends[e][1];
        const T La = L[a], Lb = L[b];
        for (int side = 0; side < 2; ++side) {
            // The node nearer corner nearC: 4.5 La Lb (2 - 3 Lf), Lf the far corner's
            // coordinate, which vanishes at the edge's other node (Lf = 2/3).
            const int nearC = side == 0 ? a : b, farC = side == 0 ? b : a;
            const T Lf = side == 0 ? Lb : La;
            const int node = corners + 2 * e + side;
            // For example, at the node near a, La = 2/3 and Lb = 1/3, so 4.5 · 2/3 · 1/3 · (2 - 1)
            // = 1.
            N[node] = k * La * Lb * (2 - 3 * Lf);
            // d(La Lb (2 - 3 Lf)) = Lb (2 - 3 Lf) dLa + La (2 - 3 Lf) dLb - 3 La Lb dLf
            const T ga = k * Lb * (2 - 3 * Lf), gb = k * La * (2 - 3 * Lf), gf = -3 * k * La * Lb;
            for (int d = 0; d < dims; ++d)
                D[dims * node + d] = ga * dL[dims * a + d] + gb * dL[dims * b + d] + gf * dL[dims * farC + d];
            // At this node the near corner's L is 2/3 and the node's value is 1, so subtracting
            // 2/3 of it leaves the corner at 0. At the edge's other node the corner's L is 1/3,
            // which the other side's pass removes as its far third.
            N[nearC] -= twoThirds * N[node];
            N[farC] -= third * N[node];
            for (int d = 0; d < dims; ++d) {
                D[dims * nearC + d] -= twoThirds * D[dims * node + d];
                D[dims * farC + d] -= third * D[dims * node + d];
            }
        }
    }
}

// ----------------------------------------------------------------------------- triangle

template <typename T>
void TriLinear(const T* p, T* N, T* D)
{
    // The linear triangle uses the area coordinates 1 - r - s, r and s, whose gradients are
    // constant.
    Put2<T>(N, D, 0, 1 - p[0] - p[1], -1, -1);
    Put2<T>(N, D, 1, p[0], 1, 0);
    Put2<T>(N, D, 2, p[1], 0, 1);
}

template <typename T>
void Tri6(const T* p, T* N, T* D)
{
    const T L[3] = {1 - p[0] - p[1], p[0], p[1]};
    const T dL[3][2] = {{-1, -1}, {1, 0}, {0, 1}};
    for (int c = 0; c < 3; ++c) {
        const T g = 4 * L[c] - 1;
        // The corner function Lc(2Lc - 1) is 1 at its corner and 0 at the edge midpoints (Lc = 1/2
        // or 0) and at the other corners. Its gradient is (4Lc - 1)∇Lc.
        Put2<T>(N, D, c, L[c] * (2 * L[c] - 1), g * dL[c][0], g * dL[c][1]);
    }
    for (int e = 0; e < 3; ++e) {
        const int a = vis_TriEdgeCorns[e][0], b = vis_TriEdgeCorns[e][1];
        // 4 La Lb is 1 at the midpoint La = Lb = 1/2 of edge e, whose ends come from
        // vis_TriEdgeCorns, and it occupies slot 3 + e.
        Put2<T>(N, D, 3 + e, 4 * L[a] * L[b], 4 * (L[b] * dL[a][0] + L[a] * dL[b][0]),
                4 * (L[b] * dL[a][1] + L[a] * dL[b][1]));
    }
}

template <typename T>
void Tri9(const T* p, T* N, T* D)
{
    const T L[3] = {1 - p[0] - p[1], p[0], p[1]};
    const T dL[6] = {-1, -1, 1, 0, 0, 1};
    T n[9], d[18];
    // CubicSimplexEdges always fills n and d in full, so the result is staged locally and then
    // passed through Put2 node by node.
    CubicSimplexEdges<T>(2, 3, 3, vis_TriEdgeCorns, L, dL, n, d);
    for (int i = 0; i < 9; ++i)
        Put2<T>(N, D, i, n[i], d[2 * i], d[2 * i + 1]);
}

// This is the complete Lagrange triangle with n nodes per side (n = 1..4, giving n(n+1)/2 nodes).
// Node (i, j, k), with k = n - 1 - i - j, is R_i(r) R_j(s) R_k(1 - r - s). Nodes are numbered in
// rows of constant j with i fastest, so n = 2 gives the order 1 - r - s, r, s.
template <typename T>
void TriComplete(int n, const T* p, T* N, T* D)
{
    const int m = n - 1;
    T Rr[4], dRr[4], Rs[4], dRs[4], Rl[4], dRl[4];
    Silvester<T>(m, p[0], Rr, dRr);
    Silvester<T>(m, p[1], Rs, dRs);
    Silvester<T>(m, 1 - p[0] - p[1], Rl, dRl);
    int node = 0;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= m - j; ++i) {
            const int k = m - i - j;
            // The third coordinate falls by 1 per unit of r and of s, so the chain rule subtracts
            // this dRl term from both derivatives.
            const T lk = Rr[i] * Rs[j] * dRl[k];
            Put2<T>(N, D, node++, Rr[i] * Rs[j] * Rl[k], dRr[i] * Rs[j] * Rl[k] - lk, Rr[i] * dRs[j] * Rl[k] - lk);
        }
}

// ------------------------------------------------------------------------ quadrilateral

template <typename T>
void QuadLinear(const T* p, T* N, T* D)
{
    // Each corner function is (1 + r ri)(1 + s si)/4, with the signs taken from vis_QuaCornCoords.
    // It is 1 at its own corner and 0 at the other three.
    const T r = p[0], s = p[1], q = T(0.25);
    for (int c = 0; c < 4; ++c) {
        const T ri = static_cast<T>(vis_QuaCornCoords[c][0]), si = static_cast<T>(vis_QuaCornCoords[c][1]);
        const T a = 1 + r * ri, b = 1 + s * si;
        Put2<T>(N, D, c, a * b * q, ri * b * q, si * a * q);
    }
}

template <typename T>
void Quad8(const T* p, T* N, T* D)
{
    const T r = p[0], s = p[1], h = T(0.5), q = T(0.25), third = T(1) / T(3);
    for (int i = 0; i < 8; ++i) {
        const signed char* node = vis_Quad8Nodes[i];
        // Table entries are in thirds, and vis_TableCoord turns them into ±1, ±third or 0. A
        // midside node's coordinate along its own edge is 0.
        const T ri = vis_TableCoord<T>(node[0], third), si = vis_TableCoord<T>(node[1], third);
        const T a = 1 + r * ri, b = 1 + s * si;
        switch (node[2]) {
        case 0:
            // The corner function is (1/4)ab(r ri + s si - 1). At its own corner this is 4 · 1/4 ·
            // 1 = 1. At an adjacent midside node, such as (0, 1) for corner (1, 1), the last
            // factor is 0.
            Put2<T>(N, D, i, a * b * (r * ri + s * si - 1) * q, ri * b * (2 * r * ri + s * si) * q,
                    si * a * (r * ri + 2 * s * si) * q);
            break;
        case 1: // on an edge along r
            // Here ri is 0, so a is 1 and the function reduces to (1 - r²)(1 + s si)/2. Its r
            // derivative is -r(1 + s si).
            Put2<T>(N, D, i, (1 - r * r) * b * h, -r * b, (1 - r * r) * si * h);
            break;
        default: // on an edge along s
            Put2<T>(N, D, i, (1 - s * s) * a * h, (1 - s * s) * ri * h, -s * a);
            break;
        }
    }
}

template <typename T>
void Quad12(const T* p, T* N, T* D)
{
    const T r = p[0], s = p[1], c32 = T(1) / T(32), e32 = T(9) / T(32), third = T(1) / T(3);
    for (int i = 0; i < 12; ++i) {
        const signed char* node = vis_Quad12Nodes[i];
        const T ri = vis_TableCoord<T>(node[0], third), si = vis_TableCoord<T>(node[1], third);
        const T a = 1 + r * ri, b = 1 + s * si;
        switch (node[2]) {
        case 0: {
            // The corner function is (1/32)ab(9(r² + s²) - 10). At its own corner this is 4 · 8/32
            // = 1.
            const T g = 9 * (r * r + s * s) - 10;
            Put2<T>(N, D, i, a * b * g * c32, (ri * b * g + a * b * 18 * r) * c32, (si * a * g + a * b * 18 * s) * c32);
            break;
        }
        case 1: { // on an edge along r, at r = ri
            // The edge function is (9/32)(1 - r²)(1 + 9 r ri)(1 + s si). At its own node (r = ri =
            // 1/3, s = si) this is (9/32)(8/9) · 2 · 2 = 1. The factor w vanishes at the edge's
            // other inner node, r = -ri.
            const T u = 1 - r * r, w = 1 + 9 * r * ri;
            Put2<T>(N, D, i, e32 * u * w * b, e32 * b * (-2 * r * w + 9 * ri * u), e32 * u * w * si);
            break;
        }
        default: { // on an edge along s, at s = si
            const T u = 1 - s * s, w = 1 + 9 * s * si;
            Put2<T>(N, D, i, e32 * u * w * a, e32 * u * w * ri, e32 * a * (-2 * s * w + 9 * si * u));
            break;
        }
        }
    }
}

// This is the tensor product of Lagrange1D in r (ni nodes) and in s (nj nodes), each 1..4. Node i
// + ni·j has r fastest, so N holds ni·nj values.
template <typename T>
void QuadLagrange(int ni, int nj, const T* p, T* N, T* D)
{
    T A[4], dA[4], B[4], dB[4];
    Lagrange1D<T>(ni, p[0], A, dA);
    Lagrange1D<T>(nj, p[1], B, dB);
    int node = 0;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            Put2<T>(N, D, node++, A[i] * B[j], dA[i] * B[j], A[i] * dB[j]);
}

// ------------------------------------------------------------------------------ polygon

template <typename T>
bool PolygonSide(int maxi, T sigma, int* side, T* tau)
{
    // The side must address entries c and c + 1 of the closed list (NaN fails too).
    const double c = static_cast<double>(sigma) / 10;
    // The code splits sigma into side = sigma/10 truncated toward zero and tau = sigma - 10·side.
    // For example, with maxi = 5, sigma = 20.25 gives side 2 and tau 0.25, while sigma = 45 fails
    // because 4.5 is not below 4. A sigma in (-10, 0) truncates to side 0 with a negative tau.
    if (!(c > -1 && c < maxi - 1))
        return false;
    *side = static_cast<int>(c);
    *tau = sigma - T(10) * static_cast<T>(*side);
    return true;
}

// p[1] selects the side and tau, and p[0] moves from the centre (0) out to the side (1). The list
// has maxi entries, the last closing the loop, so that entry gets 0 unless it is c + 1. On an
// out-of-range side the function returns false and writes nothing.
template <typename T>
bool Polygon(int maxi, const T* p, T* N, T* D)
{
    int c = 0;
    T tau = 0;
    if (!PolygonSide<T>(maxi, p[1], &c, &tau))
        return false;
    // xi and eta are the triangle coordinates of entries c and c + 1, so at p[0] = 0 only the
    // centre's weight remains.
    const T xi = (1 - tau) * p[0], eta = tau * p[0];
    // The side's triangle (centre, entry c, entry c + 1); the centre is the mean of the
    // distinct entries.
    const T share = T(1) / static_cast<T>(maxi - 1);
    // For example, maxi = 5 gives share = 1/4, so at p[0] = 0 each of entries 0..3 gets 1/4. The
    // values always sum to (maxi - 1)·centre + xi + eta = 1.
    const T centre = (1 - xi - eta) * share;
    // The D columns are derivatives in (xi, eta), not in p. The centre term gives -share in each
    // column, and the block below adds 1 to entry c's xi column and to entry c + 1's eta column.
    for (int i = 0; i < maxi - 1; ++i)
        Put2<T>(N, D, i, centre, -share, -share);
    Put2<T>(N, D, maxi - 1, 0, 0, 0);
    if (N) {
        N[c] += xi;
        N[c + 1] += eta;
    }
    if (D) {
        D[2 * c] += 1;
        D[2 * (c + 1) + 1] += 1;
    }
    return true;
}

// These lines explicitly instantiate every template here for float and double, so callers in other
// files link against these two types.
#define VIS_FUN_INSTANTIATE(T)                                                                   \
    template void Lagrange1D<T>(int, T, T*, T*);                                                 \
    template void Silvester<T>(int, T, T*, T*);                                                  \
    template void CubicSimplexEdges<T>(int, int, int, const int (*)[2], const T*, const T*, T*, T*); \
    template void TriLinear<T>(const T*, T*, T*);                                                \
    template void Tri6<T>(const T*, T*, T*);                                                     \
    template void Tri9<T>(const T*, T*, T*);                                                     \
    template void TriComplete<T>(int, const T*, T*, T*);                                         \
    template void QuadLinear<T>(const T*, T*, T*);                                               \
    template void Quad8<T>(const T*, T*, T*);                                                    \
    template void Quad12<T>(const T*, T*, T*);                                                   \
    template void QuadLagrange<T>(int, int, const T*, T*, T*);                                   \
    template bool Polygon<T>(int, const T*, T*, T*);                                             \
    template bool PolygonSide<T>(int, T, int*, T*);
VIS_FUN_INSTANTIATE(float)
VIS_FUN_INSTANTIATE(double)
#undef VIS_FUN_INSTANTIATE

} // namespace vis_fun
