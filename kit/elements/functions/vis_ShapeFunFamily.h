#pragma once
// The shape-function families behind the entry points (internal to the element library).
//
// Each family writes the values of its nodes into N and their natural derivatives into D
// (2 per node on surfaces, 3 on solids); either pointer may be null, and is then left
// alone. The orders passed are those the selection allows (every direction 1..4 nodes).

namespace vis_fun {

enum Family {
    NONE,
    TRI_LIN, TRI_SER6, TRI_SER9, TRI_COMPLETE,
    QUAD_LIN, QUAD_SER8, QUAD_SER12, QUAD_LAG,
    POLYGON,
    TET_LIN, TET_SER10, TET_SER16, TET_LAG,
    PYR_LIN, PYR_SER13, PYR_SER21, PYR_LAG5, PYR_LAG14, PYR_LAG30,
    WED_LIN, WED_SER15, WED_SER24, WED_LAYERED, WED_LAG,
    HEX_LIN, HEX_SER20, HEX_SER32, HEX_LAYERED, HEX_LAG
};

// The one-dimensional Lagrange functions of n = 1..4 equally spaced nodes on -1..1.
template <typename T>
void Lagrange1D(int n, T x, T* N, T* D);
// The Silvester polynomials R_0..R_m of order m = 1..3 (any other m: 3) at L and their
// derivatives; the complete triangle and tetrahedron are their products.
template <typename T>
void Silvester(int m, T L, T* R, T* dR);
// The cubic serendipity simplex (triangle: dims 2, tetrahedron: dims 3): corners with area
// or volume coordinates L and gradients dL (dims per corner), two nodes on every edge
// (ends[e], from its first corner to its second). N and D receive all nodes: the corners,
// then the two nodes of each edge.
template <typename T>
void CubicSimplexEdges(int dims, int corners, int edges, const int (*ends)[2], const T* L, const T* dL, T* N, T* D);

// Surfaces. The triangle's complete form takes its nodes per edge (2..4), the Lagrange
// quadrilateral its nodes in r and in s, the polygon its closed entry count (>= 2) and
// returns false for a point on a side it does not have.
template <typename T> void TriLinear(const T* p, T* N, T* D);
template <typename T> void Tri6(const T* p, T* N, T* D);
template <typename T> void Tri9(const T* p, T* N, T* D);
template <typename T> void TriComplete(int n, const T* p, T* N, T* D);
template <typename T> void QuadLinear(const T* p, T* N, T* D);
template <typename T> void Quad8(const T* p, T* N, T* D);
template <typename T> void Quad12(const T* p, T* N, T* D);
template <typename T> void QuadLagrange(int ni, int nj, const T* p, T* N, T* D);
template <typename T> bool Polygon(int maxi, const T* p, T* N, T* D);
// A polygon point's side (sigma = 10 * side + position) and its position along the side;
// false for a side that the closed list of maxi entries does not have.
template <typename T> bool PolygonSide(int maxi, T sigma, int* side, T* tau);

// Solids.
template <typename T> void TetLinear(const T* p, T* N, T* D);
template <typename T> void Tet10(const T* p, T* N, T* D);
template <typename T> void Tet16(const T* p, T* N, T* D);
template <typename T> void TetLagrange(int n, const T* p, T* N, T* D);
template <typename T> void PyrLinear(const T* p, T* N, T* D);
template <typename T> void Pyr13(const T* p, T* N, T* D);
template <typename T> void Pyr21(const T* p, T* N, T* D);
template <typename T> void PyrLagrange5(const T* p, T* N, T* D);
template <typename T> void PyrLagrange14(const T* p, T* N, T* D);
template <typename T> void PyrLagrange30(const T* p, T* N, T* D);
template <typename T> void WedLinear(const T* p, T* N, T* D);
template <typename T> void Wed15(const T* p, T* N, T* D);
template <typename T> void Wed24(const T* p, T* N, T* D);
// A serendipity triangle of maxi 2..4 in k = 1..4 layers; a complete triangle of n nodes
// per edge in k = 2..4 layers.
template <typename T> void WedLayered(int maxi, int k, const T* p, T* N, T* D);
template <typename T> void WedLagrange(int n, int k, const T* p, T* N, T* D);
template <typename T> void HexLinear(const T* p, T* N, T* D);
template <typename T> void Hex20(const T* p, T* N, T* D);
template <typename T> void Hex32(const T* p, T* N, T* D);
template <typename T> void HexLayered(int maxi, int k, const T* p, T* N, T* D);
template <typename T> void HexLagrange(int ni, int nj, int nk, const T* p, T* N, T* D);

// Writes node i's value and derivatives where asked.
template <typename T>
inline void Put2(T* N, T* D, int i, T v, T dr, T ds)
{
    if (N)
        N[i] = v;
    if (D) {
        D[2 * i] = dr;
        D[2 * i + 1] = ds;
    }
}

template <typename T>
inline void Put3(T* N, T* D, int i, T v, T dr, T ds, T dt)
{
    if (N)
        N[i] = v;
    if (D) {
        D[3 * i] = dr;
        D[3 * i + 1] = ds;
        D[3 * i + 2] = dt;
    }
}

} // namespace vis_fun
