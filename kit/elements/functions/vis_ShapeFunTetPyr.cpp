// Shape functions of tetrahedra and pyramids.
#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/functions/vis_ShapeFunTable.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

namespace vis_fun {

namespace {

// Volume coordinates L1 = 1 - r - s - t, L2 = r, L3 = s, L4 = t and their gradients.
template <typename T>
void Volume(const T* p, T L[4], T dL[12])
{
    // L1 is 1 - r - s - t, so it is the only coordinate with a non-constant form.
    L[0] = 1 - p[0] - p[1] - p[2];
    L[1] = p[0];
    L[2] = p[1];
    L[3] = p[2];
    // The rows of kGrad are the constant gradients (d/dr, d/ds, d/dt) of L1..L4. This gives the
    // layout 3·c + d that the tetrahedron code indexes.
    static const int kGrad[12] = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i)
        dL[i] = static_cast<T>(kGrad[i]);
}

} // namespace

// -------------------------------------------------------------------------- tetrahedron

template <typename T>
void TetLinear(const T* p, T* N, T* D)
{
    T L[4], dL[12];
    Volume<T>(p, L, dL);
    // The linear tetrahedron's functions are the four volume coordinates themselves.
    for (int c = 0; c < 4; ++c)
        Put3<T>(N, D, c, L[c], dL[3 * c], dL[3 * c + 1], dL[3 * c + 2]);
}

template <typename T>
void Tet10(const T* p, T* N, T* D)
{
    T L[4], dL[12];
    Volume<T>(p, L, dL);
    // The corners follow the quadratic triangle: L(2L - 1) with gradient (4L - 1)∇L, which is 1 at
    // the corner and 0 at every edge midpoint.
    for (int c = 0; c < 4; ++c) {
        const T g = 4 * L[c] - 1;
        Put3<T>(N, D, c, L[c] * (2 * L[c] - 1), g * dL[3 * c], g * dL[3 * c + 1], g * dL[3 * c + 2]);
    }
    for (int e = 0; e < 6; ++e) {
        const int a = vis_TetEdgeCorns[e][0], b = vis_TetEdgeCorns[e][1];
        T g[3];
        for (int d = 0; d < 3; ++d)
            g[d] = 4 * (L[b] * dL[3 * a + d] + L[a] * dL[3 * b + d]);
        // Edge e's midpoint node is 4 + e and takes 4 La Lb, with its ends read from
        // vis_TetEdgeCorns.
        Put3<T>(N, D, 4 + e, 4 * L[a] * L[b], g[0], g[1], g[2]);
    }
}

template <typename T>
void Tet16(const T* p, T* N, T* D)
{
    T L[4], dL[12], n[16], d[48];
    Volume<T>(p, L, dL);
    // Four corners plus two nodes on each of six edges give 16 nodes and 48 derivative entries.
    // They are staged locally because CubicSimplexEdges writes every entry without null checks.
    CubicSimplexEdges<T>(3, 4, 6, vis_TetEdgeCorns, L, dL, n, d);
    for (int i = 0; i < 16; ++i)
        Put3<T>(N, D, i, n[i], d[3 * i], d[3 * i + 1], d[3 * i + 2]);
}

// This is the complete Lagrange tetrahedron with n = 1..4 nodes per edge, giving n(n+1)(n+2)/6
// nodes (20 for n = 4). Node (i, j, k), with l = n - 1 - i - j - k, is R_i(r) R_j(s) R_k(t) R_l(1
// - r - s - t), ordered with k slowest and i fastest.
template <typename T>
void TetLagrange(int n, const T* p, T* N, T* D)
{
    const int m = n - 1;
    T Rr[4], dRr[4], Rs[4], dRs[4], Rt[4], dRt[4], Rl[4], dRl[4];
    Silvester<T>(m, p[0], Rr, dRr);
    Silvester<T>(m, p[1], Rs, dRs);
    Silvester<T>(m, p[2], Rt, dRt);
    Silvester<T>(m, 1 - p[0] - p[1] - p[2], Rl, dRl);
    int node = 0;
    for (int k = 0; k <= m; ++k)
        for (int j = 0; j <= m - k; ++j)
            for (int i = 0; i <= m - j - k; ++i) {
                const int l = m - i - j - k;
                const T rst = Rr[i] * Rs[j] * Rt[k];
                // L1 falls by 1 per unit of r, s and t, so lk is subtracted from all three
                // derivatives.
                const T lk = rst * dRl[l];
                Put3<T>(N, D, node++, rst * Rl[l], dRr[i] * Rs[j] * Rt[k] * Rl[l] - lk,
                        Rr[i] * dRs[j] * Rt[k] * Rl[l] - lk, Rr[i] * Rs[j] * dRt[k] * Rl[l] - lk);
            }
}

// ------------------------------------------------------------------------------ pyramid

namespace {

// The linear pyramid with its base corners at the given (r, s) signs, apex last.
template <typename T>
void Pyramid5(const int (*base)[3], const T* p, T* N, T* D)
{
    // Here t runs from -1 on the base to 1 at the apex, and w = 1 - t. At t = -1, w = 2 and each
    // base function is ab/4, the bilinear quadrilateral. The four base functions sum to (1 - t)/2,
    // and the apex's (1 + t)/2 makes the total 1.
    const T r = p[0], s = p[1], w = 1 - p[2], e = T(0.125);
    for (int c = 0; c < 4; ++c) {
        const T ri = static_cast<T>(base[c][0]), si = static_cast<T>(base[c][1]);
        const T a = 1 + r * ri, b = 1 + s * si;
        Put3<T>(N, D, c, a * b * w * e, ri * b * w * e, si * a * w * e, -a * b * e);
    }
    Put3<T>(N, D, 4, (1 + p[2]) * T(0.5), 0, 0, T(0.5));
}

// The corners are listed with r fastest: (-1,-1), (1,-1), (-1,1), (1,1). Only the first two
// columns are read in this file.
const int kLagrangeBase[4][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};

} // namespace

template <typename T>
void PyrLinear(const T* p, T* N, T* D)
{
    Pyramid5<T>(vis_PyrCornCoords, p, N, D);
}

template <typename T>
void PyrLagrange5(const T* p, T* N, T* D)
{
    // These are the same functions as PyrLinear, with the base corners in the order of
    // kLagrangeBase.
    Pyramid5<T>(kLagrangeBase, p, N, D);
}

template <typename T>
void Pyr13(const T* p, T* N, T* D)
{
    // c = (1 - t) / 2 runs from 1 on the base to 0 at the apex; dc/dt = -1/2.
    const T r = p[0], s = p[1], c = (1 - p[2]) * T(0.5), h = T(0.5), q = T(0.25);
    for (int i = 0; i < 4; ++i) {
        const T ri = static_cast<T>(vis_PyrCornCoords[i][0]), si = static_cast<T>(vis_PyrCornCoords[i][1]);
        const T a = 1 + r * ri, b = 1 + s * si, rs = r * ri + s * si;
        // At its own corner (t = -1, c = 1, rs = 2) the base function gives 2 · 2 · 1 · (2 - 1)/4
        // = 1. Each t derivative is -1/2 times the derivative in c.
        const T g = c * rs - 1;
        // base corner: a b (c/4)(c (r ri + s si) - 1)
        Put3<T>(N, D, i, a * b * c * g * q, b * c * ri * (g + a * c) * q, a * c * si * (g + b * c) * q,
                -a * b * (2 * c * rs - 1) * q * h);
        // rising edge midpoint over the corner: a b c (1 - c)
        Put3<T>(N, D, 9 + i, a * b * c * (1 - c), ri * b * c * (1 - c), si * a * c * (1 - c),
                -a * b * (1 - 2 * c) * h);
    }
    // The apex function (1 - 2c)(1 - c) is 1 at the apex (c = 0), 0 at the rising midpoints (c =
    // 1/2) and 0 on the base (c = 1). Its derivative in c is 4c - 3, which times -1/2 gives the t
    // derivative.
    Put3<T>(N, D, 4, (1 - 2 * c) * (1 - c), 0, 0, (3 - 4 * c) * h);
    // Base edge midpoints (0,-1), (1,0), (0,1), (-1,0): (c^2/2)(1 + s si)(1 - r^2) on the
    // edges along r, (c^2/2)(1 + r ri)(1 - s^2) on those along s.
    const T c2 = c * c * h;
    static const int kMid[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int e = 0; e < 4; ++e) {
        const T ri = static_cast<T>(kMid[e][0]), si = static_cast<T>(kMid[e][1]);
        // Entries with r = 0 lie on edges along r. For example, node (0, -1) on the base (c = 1, s
        // = -1, r = 0) gives (1/2) · 2 · 1 = 1.
        if (kMid[e][0] == 0) {
            const T b = 1 + s * si, u = 1 - r * r;
            Put3<T>(N, D, 5 + e, c2 * b * u, c2 * b * (-2 * r), c2 * si * u, -c * h * b * u);
        } else {
            const T a = 1 + r * ri, u = 1 - s * s;
            Put3<T>(N, D, 5 + e, c2 * a * u, c2 * ri * u, c2 * a * (-2 * s), -c * h * a * u);
        }
    }
}

template <typename T>
void Pyr21(const T* p, T* N, T* D)
{
    T q12[12], d12[24], q4[4], d4[8], A[4], dA[4];
    Quad12<T>(p, q12, d12);
    QuadLinear<T>(p, q4, d4);
    Lagrange1D<T>(4, p[2], A, dA);
    // The base layer (t = -1) multiplies the Quad12 functions by A[0], the cubic Lagrange function
    // for t = -1. vis_Pyr21Map turns each layer position into the element's node number.
    for (int i = 0; i < 12; ++i)
        Put3<T>(N, D, vis_Pyr21Map[i], q12[i] * A[0], d12[2 * i] * A[0], d12[2 * i + 1] * A[0], q12[i] * dA[0]);
    // Layer 1 (t = -1/3) and layer 2 (t = 1/3) multiply the linear quadrilateral by A[1] and A[2].
    // They fill positions 12..15 and 16..19, so for example position 12 lands on node 13.
    for (int layer = 1; layer <= 2; ++layer)
        for (int i = 0; i < 4; ++i)
            Put3<T>(N, D, vis_Pyr21Map[8 + 4 * layer + i], q4[i] * A[layer], d4[2 * i] * A[layer],
                    d4[2 * i + 1] * A[layer], q4[i] * dA[layer]);
    // Position 20 is the apex, where A[3] is 1 at t = 1 and 0 on the other layers, independent of
    // r and s.
    Put3<T>(N, D, vis_Pyr21Map[20], A[3], 0, 0, dA[3]);
}

template <typename T>
void PyrLagrange14(const T* p, T* N, T* D)
{
    // The 14 nodes are a 3×3 base grid at t = -1 (positions 0..8, r fastest, centre 4), four nodes
    // at (±1, ±1, 0) in positions 9..12, and the apex at 13.
    const T r = p[0], s = p[1], t = p[2], w = 1 - t;
    const T ur = 1 - r * r, us = 1 - s * s, e = T(0.125), x = T(1) / T(16);
    // B = (1 - r^2)(1 - s^2)(1 - t)/8 and its derivatives; G = 2B.
    const T B = ur * us * w * e;
    // Bt is -ur·us/8 because d(1 - t)/dt = -1. At the base centre B is 1/4, so node 4's 4B is 1.
    const T Br = -2 * r * us * w * e, Bs = -2 * s * ur * w * e, Bt = -ur * us * e;
    // Base corners at positions 0, 2, 6, 8: B - P a b w / 16.
    static const int kCorner[4][3] = {{0, -1, -1}, {2, 1, -1}, {6, -1, 1}, {8, 1, 1}};
    // For example, at corner (1, 1, -1): B = 0, P = -2 and a = b = w = 2, so the value is -(-2) ·
    // 8/16 = 1.
    for (const auto& corner : kCorner) {
        const T ri = static_cast<T>(corner[1]), si = static_cast<T>(corner[2]);
        const T rr = r * ri, ss = s * si, a = 1 + rr, b = 1 + ss;
        const T P = 4 - 3 * rr - 3 * ss + 2 * rr * ss + 2 * t - t * rr - t * ss + 2 * rr * ss * t;
        const T Pr = ri * (-3 + 2 * ss - t + 2 * ss * t);
        const T Ps = si * (-3 + 2 * rr - t + 2 * rr * t);
        const T Pt = 2 - rr - ss + 2 * rr * ss;
        Put3<T>(N, D, corner[0], B - P * a * b * w * x, Br - (Pr * a * b * w + P * ri * b * w) * x,
                Bs - (Ps * a * b * w + P * a * si * w) * x, Bt - (Pt * a * b * w - P * a * b) * x);
    }
    // Base edge nodes at positions 1 (0,-1), 7 (0,1): (1 + s si)(1 - r^2)(1 - t)(2 - s si (1 + t))/8 - G;
    // 3 (-1,0), 5 (1,0): the same with r and s exchanged.
    static const int kEdge[4][3] = {{1, 0, -1}, {3, -1, 0}, {5, 1, 0}, {7, 0, 1}};
    for (const auto& edge : kEdge) {
        if (edge[1] == 0) {
            // For example, at node (0, -1, -1): b = 2, ur = 1, w = 2, hgt = 2 and B = 0, so the
            // value is 2 · 1 · 2 · 2/8 = 1.
            const T si = static_cast<T>(edge[2]), b = 1 + s * si, hgt = 2 - s * si * (1 + t);
            Put3<T>(N, D, edge[0], b * ur * w * hgt * e - 2 * B, -2 * r * b * w * hgt * e - 2 * Br,
                    (si * ur * w * hgt - b * ur * w * si * (1 + t)) * e - 2 * Bs,
                    (-b * ur * hgt - b * ur * w * s * si) * e - 2 * Bt);
        } else {
            const T ri = static_cast<T>(edge[1]), a = 1 + r * ri, hgt = 2 - r * ri * (1 + t);
            Put3<T>(N, D, edge[0], a * us * w * hgt * e - 2 * B,
                    (ri * us * w * hgt - a * us * w * ri * (1 + t)) * e - 2 * Br, -2 * s * a * w * hgt * e - 2 * Bs,
                    (-a * us * hgt - a * us * w * r * ri) * e - 2 * Bt);
        }
    }
    // Base centre: 4B.
    Put3<T>(N, D, 4, 4 * B, 4 * Br, 4 * Bs, 4 * Bt);
    // Middle nodes (+-1, +-1, 0), r fastest: a b (1 - t^2)/4.
    const T q = T(0.25), ut = 1 - t * t;
    // Each middle node takes a·b(1 - t²)/4, which is 1 at its own (ri, si, 0) and 0 on the base
    // and at the apex.
    for (int i = 0; i < 4; ++i) {
        const T ri = static_cast<T>(kLagrangeBase[i][0]), si = static_cast<T>(kLagrangeBase[i][1]);
        const T a = 1 + r * ri, b = 1 + s * si;
        Put3<T>(N, D, 9 + i, a * b * ut * q, ri * b * ut * q, si * a * ut * q, a * b * (-2 * t) * q);
    }
    // The apex takes t(1 + t)/2, which is 1 at t = 1 and 0 at t = 0 and at t = -1.
    Put3<T>(N, D, 13, t * (1 + t) * T(0.5), 0, 0, (1 + 2 * t) * T(0.5));
}

template <typename T>
void PyrLagrange30(const T* p, T* N, T* D)
{
    T A[4], dA[4], q[16], dq[32];
    Lagrange1D<T>(4, p[2], A, dA);
    // The layers sit at t = -1, -1/3 and 1/3 with 4×4, 3×3 and 2×2 Lagrange grids, then the apex
    // follows. That gives 16 + 9 + 4 + 1 = 30 nodes, numbered layer by layer with r fastest, so q
    // and dq are sized for the 4×4 grid.
    int node = 0;
    for (int layer = 0; layer < 3; ++layer) {
        const int n = 4 - layer;
        QuadLagrange<T>(n, n, p, q, dq);
        for (int i = 0; i < n * n; ++i, ++node)
            Put3<T>(N, D, node, q[i] * A[layer], dq[2 * i] * A[layer], dq[2 * i + 1] * A[layer], q[i] * dA[layer]);
    }
    Put3<T>(N, D, node, A[3], 0, 0, dA[3]);
}

// These lines explicitly instantiate the tetrahedron and pyramid templates for float and double.
#define VIS_FUN_INSTANTIATE(T)                                \
    template void TetLinear<T>(const T*, T*, T*);             \
    template void Tet10<T>(const T*, T*, T*);                 \
    template void Tet16<T>(const T*, T*, T*);                 \
    template void TetLagrange<T>(int, const T*, T*, T*);      \
    template void PyrLinear<T>(const T*, T*, T*);             \
    template void Pyr13<T>(const T*, T*, T*);                 \
    template void Pyr21<T>(const T*, T*, T*);                 \
    template void PyrLagrange5<T>(const T*, T*, T*);          \
    template void PyrLagrange14<T>(const T*, T*, T*);         \
    template void PyrLagrange30<T>(const T*, T*, T*);
VIS_FUN_INSTANTIATE(float)
VIS_FUN_INSTANTIATE(double)
#undef VIS_FUN_INSTANTIATE

} // namespace vis_fun
