// Shape functions of wedges (pentahedra) and hexahedra.
#include "kit/elements/functions/vis_ShapeFunFamily.h"
#include "kit/elements/functions/vis_ShapeFunTable.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

namespace vis_fun {

namespace {

// Area coordinates of the wedge's triangle, and their gradients in (r, s).
template <typename T>
void Area(const T* p, T L[3])
{
    L[0] = 1 - p[0] - p[1];
    L[1] = p[0];
    L[2] = p[1];
}
// The rows of kAreaGrad are the constant (r, s) gradients of L1..L3, which every wedge function
// uses.
const int kAreaGrad[3][2] = {{-1, -1}, {1, 0}, {0, 1}};

// A flat element (nf nodes, values f, derivatives df in r and s) repeated in the layers of
// the one-dimensional functions B (nb nodes) through t, layer after layer.
template <typename T>
void Layers(int nf, const T* f, const T* df, int nb, const T* B, const T* dB, T* N, T* D)
{
    // Node l·nf + m is the flat value f[m] times B[l]. Its r and s derivatives scale df by B[l],
    // and its t derivative is f[m]·dB[l]. For example, with nf = 6, node 2 of layer 1 is index 8.
    int node = 0;
    for (int l = 0; l < nb; ++l)
        for (int m = 0; m < nf; ++m)
            Put3<T>(N, D, node++, f[m] * B[l], df[2 * m] * B[l], df[2 * m + 1] * B[l], f[m] * dB[l]);
}

// The cubic hexahedron's 1/3. Single precision keeps 0.333333 rounded to float (not the
// float nearest 1/3), so that its values match the established single-precision ones.
template <typename T>
T Hex32Third();
template <>
float Hex32Third<float>()
{
    return 0.333333f;
}
template <>
double Hex32Third<double>()
{
    return 1.0 / 3.0;
}

// A flat serendipity element of maxi 2..4 (its three functions and node counts by maxi)
// in k = 1..4 layers.
template <typename T, int Max>
void LayeredFlat(void (*const flat[3])(const T*, T*, T*), const int counts[3], int maxi, int k, const T* p, T* N,
                 T* D)
{
    // maxi selects flat[maxi - 2] and counts[maxi - 2], and Max must cover the largest flat node
    // count. The k layers are Lagrange1D nodes, equally spaced in t from -1 to 1 (a single layer
    // for k = 1).
    T f[Max], df[2 * Max], B[4], dB[4];
    flat[maxi - 2](p, f, df);
    Lagrange1D<T>(k, p[2], B, dB);
    Layers<T>(counts[maxi - 2], f, df, k, B, dB, N, D);
}

} // namespace

// -------------------------------------------------------------------------------- wedge

template <typename T>
void WedLinear(const T* p, T* N, T* D)
{
    T L[3];
    Area<T>(p, L);
    const T h = T(0.5);
    for (int face = 0; face < 2; ++face) {
        // Face 0 is the bottom (t = -1, nodes 0..2) and face 1 the top (nodes 3..5). f = (1 + z
        // t)/2 is 1 on its own face and 0 on the other.
        const T z = face == 0 ? T(-1) : T(1), f = (1 + z * p[2]) * h;
        for (int i = 0; i < 3; ++i)
            Put3<T>(N, D, 3 * face + i, L[i] * f, kAreaGrad[i][0] * f, kAreaGrad[i][1] * f, L[i] * z * h);
    }
}

template <typename T>
void Wed15(const T* p, T* N, T* D)
{
    T L[3];
    Area<T>(p, L);
    const T t = p[2], h = T(0.5);
    for (int face = 0; face < 2; ++face) {
        const T z = face == 0 ? T(-1) : T(1), f = 1 + z * t;
        // Corners (1/2) Li (1 + z t)(2 Li + z t - 2).
        for (int i = 0; i < 3; ++i) {
            // At a corner (Li = 1, t = z) the value is (1/2) · 2 · (2 + 1 - 2) = 1. g is the
            // factor of ∇Li in the r and s derivatives.
            const T g = h * f * (4 * L[i] + z * t - 2);
            Put3<T>(N, D, 3 * face + i, h * L[i] * f * (2 * L[i] + z * t - 2), g * kAreaGrad[i][0],
                    g * kAreaGrad[i][1], h * L[i] * z * (2 * L[i] + 2 * z * t - 1));
        }
        // Triangle-edge midpoints 2 La Lb (1 + z t).
        for (int e = 0; e < 3; ++e) {
            const int a = vis_TriEdgeCorns[e][0], b = vis_TriEdgeCorns[e][1];
            // The triangle-edge nodes are 6..8 on the bottom and 9..11 on the top.
            Put3<T>(N, D, 6 + 3 * face + e, 2 * L[a] * L[b] * f,
                    2 * f * (L[b] * kAreaGrad[a][0] + L[a] * kAreaGrad[b][0]),
                    2 * f * (L[b] * kAreaGrad[a][1] + L[a] * kAreaGrad[b][1]), 2 * L[a] * L[b] * z);
        }
    }
    // Vertical midpoints Li (1 - t^2).
    for (int i = 0; i < 3; ++i)
        Put3<T>(N, D, 12 + i, L[i] * (1 - t * t), (1 - t * t) * kAreaGrad[i][0], (1 - t * t) * kAreaGrad[i][1],
                -2 * t * L[i]);
}

template <typename T>
void Wed24(const T* p, T* N, T* D)
{
    // On each end face the 9-node triangle times (1 + z t)/2; the two inner nodes of every
    // vertical edge Li A1(t) and Li A2(t); each corner gives up two thirds of the vertical
    // node next to it and one third of the other.
    T L[3], n9[9], d9[18], A[4], dA[4];
    Area<T>(p, L);
    // n9 holds the three triangle corners followed by the six cubic edge nodes in slots 3..8.
    Tri9<T>(p, n9, d9);
    Lagrange1D<T>(4, p[2], A, dA);
    const T h = T(0.5), twoThirds = T(2) / T(3), third = T(1) / T(3);
    for (int face = 0; face < 2; ++face) {
        // An belongs to the vertical node nearer this face (t = -1/3 for face 0) and Af to the
        // farther one.
        const T z = face == 0 ? T(-1) : T(1), f = (1 + z * p[2]) * h, df = z * h;
        const T An = A[1 + face], dAn = dA[1 + face], Af = A[2 - face], dAf = dA[2 - face];
        for (int i = 0; i < 3; ++i) {
            // For example, along the vertical edge at a bottom corner (Li = n9[i] = 1): at t =
            // -1/3, f = 2/3 and v = 2/3, and at t = 1/3, f = v = 1/3. The corner is therefore 0 at
            // both inner nodes.
            const T v = twoThirds * An + third * Af, dv = twoThirds * dAn + third * dAf;
            Put3<T>(N, D, 3 * face + i, n9[i] * f - L[i] * v, d9[2 * i] * f - kAreaGrad[i][0] * v,
                    d9[2 * i + 1] * f - kAreaGrad[i][1] * v, n9[i] * df - L[i] * dv);
        }
        // The triangle-edge nodes go to 6..11 for face 0 and 12..17 for face 1.
        for (int m = 3; m < 9; ++m)
            Put3<T>(N, D, 6 * face + 3 + m, n9[m] * f, d9[2 * m] * f, d9[2 * m + 1] * f, n9[m] * df);
    }
    // The vertical node for corner i is 18 + 2i + level, where level 0 sits at t = -1/3 (A[1]) and
    // level 1 at t = 1/3 (A[2]).
    for (int i = 0; i < 3; ++i)
        for (int level = 0; level < 2; ++level)
            Put3<T>(N, D, 18 + 2 * i + level, L[i] * A[1 + level], kAreaGrad[i][0] * A[1 + level],
                    kAreaGrad[i][1] * A[1 + level], L[i] * dA[1 + level]);
}

template <typename T>
void WedLayered(int maxi, int k, const T* p, T* N, T* D)
{
    // The linear, 6-node or 9-node triangle is repeated in k layers, giving 3, 6 or 9 nodes per
    // layer.
    static void (*const flat[3])(const T*, T*, T*) = {TriLinear<T>, Tri6<T>, Tri9<T>};
    static const int counts[3] = {3, 6, 9};
    LayeredFlat<T, 9>(flat, counts, maxi, k, p, N, D);
}

template <typename T>
void WedLagrange(int n, int k, const T* p, T* N, T* D)
{
    T f[10], df[20], B[4], dB[4];
    // f has room for 10 nodes, the largest n(n + 1)/2 with n ≤ 4, and the layer size is n(n +
    // 1)/2.
    TriComplete<T>(n, p, f, df);
    Lagrange1D<T>(k, p[2], B, dB);
    Layers<T>(n * (n + 1) / 2, f, df, k, B, dB, N, D);
}

// ---------------------------------------------------------------------------- hexahedron

template <typename T>
void HexLinear(const T* p, T* N, T* D)
{
    const T r = p[0], s = p[1], t = p[2], e = T(0.125);
    for (int c = 0; c < 8; ++c) {
        const T ri = static_cast<T>(vis_HexCornCoords[c][0]), si = static_cast<T>(vis_HexCornCoords[c][1]),
                ti = static_cast<T>(vis_HexCornCoords[c][2]);
        const T a = 1 + r * ri, b = 1 + s * si, g = 1 + t * ti;
        // Each corner function is the trilinear (1 + r ri)(1 + s si)(1 + t ti)/8, with the signs
        // from vis_HexCornCoords.
        Put3<T>(N, D, c, a * b * g * e, ri * b * g * e, si * a * g * e, ti * a * b * e);
    }
}

template <typename T>
void Hex20(const T* p, T* N, T* D)
{
    const T r = p[0], s = p[1], t = p[2], e = T(0.125), q = T(0.25), third = T(1) / T(3);
    for (int i = 0; i < 20; ++i) {
        const signed char* node = vis_Hex20Nodes[i];
        const T ri = vis_TableCoord<T>(node[0], third), si = vis_TableCoord<T>(node[1], third),
                ti = vis_TableCoord<T>(node[2], third);
        const T rr = r * ri, ss = s * si, tt = t * ti;
        const T a = 1 + rr, b = 1 + ss, c = 1 + tt;
        switch (node[3]) {
        case 0:
            // The corner function is (1/8)abc(rr + ss + tt - 2), which at its own corner is 8 ·
            // 1/8 = 1.
            Put3<T>(N, D, i, a * b * c * (rr + ss + tt - 2) * e, ri * b * c * (2 * rr + ss + tt - 1) * e,
                    si * a * c * (rr + 2 * ss + tt - 1) * e, ti * a * b * (rr + ss + 2 * tt - 1) * e);
            break;
        // Kind 1 is an edge along r, so ri is 0 and the function is (1 - r²)(1 + s si)(1 + t
        // ti)/4. Kinds 2 and 3 exchange the roles of r, s and t.
        case 1:
            Put3<T>(N, D, i, (1 - r * r) * b * c * q, -2 * r * b * c * q, (1 - r * r) * si * c * q,
                    (1 - r * r) * b * ti * q);
            break;
        case 2:
            Put3<T>(N, D, i, (1 - s * s) * a * c * q, (1 - s * s) * ri * c * q, -2 * s * a * c * q,
                    (1 - s * s) * a * ti * q);
            break;
        default:
            Put3<T>(N, D, i, (1 - t * t) * a * b * q, (1 - t * t) * ri * b * q, (1 - t * t) * a * si * q,
                    -2 * t * a * b * q);
            break;
        }
    }
}

template <typename T>
void Hex32(const T* p, T* N, T* D)
{
    const T r = p[0], s = p[1], t = p[2], c64 = T(1) / T(64), e64 = T(9) / T(64), third = Hex32Third<T>();
    // g does not depend on the node, so it is computed once. A corner function is (1/64)abc·g,
    // which at its own corner is 8 · (27 - 19)/64 = 1.
    const T g = 9 * (r * r + s * s + t * t) - 19;
    for (int i = 0; i < 32; ++i) {
        const signed char* node = vis_Hex32Nodes[i];
        const T ri = vis_TableCoord<T>(node[0], third), si = vis_TableCoord<T>(node[1], third),
                ti = vis_TableCoord<T>(node[2], third);
        const T a = 1 + r * ri, b = 1 + s * si, c = 1 + t * ti;
        switch (node[3]) {
        case 0:
            Put3<T>(N, D, i, a * b * c * g * c64, (ri * b * c * g + a * b * c * 18 * r) * c64,
                    (si * a * c * g + a * b * c * 18 * s) * c64, (ti * a * b * g + a * b * c * 18 * t) * c64);
            break;
        case 1: { // on an edge along r, at r = ri
            // At its own node (r = ri = 1/3, s = si, t = ti) the edge function is (9/64)(8/9) · 2
            // · 2 · 2 = 1. The factor w is zero at the edge's other inner node, r = -ri.
            const T u = 1 - r * r, w = 1 + 9 * r * ri;
            Put3<T>(N, D, i, e64 * u * w * b * c, e64 * b * c * (-2 * r * w + 9 * ri * u), e64 * u * w * si * c,
                    e64 * u * w * b * ti);
            break;
        }
        case 2: {
            const T u = 1 - s * s, w = 1 + 9 * s * si;
            Put3<T>(N, D, i, e64 * u * w * a * c, e64 * u * w * ri * c, e64 * a * c * (-2 * s * w + 9 * si * u),
                    e64 * u * w * a * ti);
            break;
        }
        default: {
            const T u = 1 - t * t, w = 1 + 9 * t * ti;
            Put3<T>(N, D, i, e64 * u * w * a * b, e64 * u * w * ri * b, e64 * u * w * a * si,
                    e64 * a * b * (-2 * t * w + 9 * ti * u));
            break;
        }
        }
    }
}

template <typename T>
void HexLayered(int maxi, int k, const T* p, T* N, T* D)
{
    // The linear, 8-node or 12-node quadrilateral is repeated in k layers through t, giving 4, 8
    // or 12 nodes per layer.
    static void (*const flat[3])(const T*, T*, T*) = {QuadLinear<T>, Quad8<T>, Quad12<T>};
    static const int counts[3] = {4, 8, 12};
    LayeredFlat<T, 12>(flat, counts, maxi, k, p, N, D);
}

template <typename T>
void HexLagrange(int ni, int nj, int nk, const T* p, T* N, T* D)
{
    // ni·nj must be at most 16 to fit f. Node numbers are i + ni·j + ni·nj·l, with r fastest and t
    // slowest.
    T f[16], df[32], C[4], dC[4];
    QuadLagrange<T>(ni, nj, p, f, df);
    Lagrange1D<T>(nk, p[2], C, dC);
    Layers<T>(ni * nj, f, df, nk, C, dC, N, D);
}

// These lines explicitly instantiate the wedge and hexahedron templates for float and double.
#define VIS_FUN_INSTANTIATE(T)                                   \
    template void WedLinear<T>(const T*, T*, T*);                \
    template void Wed15<T>(const T*, T*, T*);                    \
    template void Wed24<T>(const T*, T*, T*);                    \
    template void WedLayered<T>(int, int, const T*, T*, T*);     \
    template void WedLagrange<T>(int, int, const T*, T*, T*);    \
    template void HexLinear<T>(const T*, T*, T*);                \
    template void Hex20<T>(const T*, T*, T*);                    \
    template void Hex32<T>(const T*, T*, T*);                    \
    template void HexLayered<T>(int, int, const T*, T*, T*);     \
    template void HexLagrange<T>(int, int, int, const T*, T*, T*);
VIS_FUN_INSTANTIATE(float)
VIS_FUN_INSTANTIATE(double)
#undef VIS_FUN_INSTANTIATE

} // namespace vis_fun
