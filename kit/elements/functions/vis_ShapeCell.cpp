// Linear sub-cells of Lagrange node grids.
#include "kit/elements/functions/vis_ShapeCell.h"

#include <climits>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/elements/shapes/vis_ShapeForm.h"

namespace {

// A cell index: v truncated toward zero as a single-precision value, limited to lo..hi
// (a value that is not a number gives lo).
long long Cell(double v, long long lo, long long hi)
{
    // The value is rounded to float before the limits are checked and before it is truncated, so a
    // value just under an integer but within float rounding of it lands in that integer's cell.
    const float f = static_cast<float>(v);
    // The negated test sends NaN, as well as every value at or below lo, to lo.
    if (!(f > static_cast<float>(lo)))
        return lo;
    // Values at or above hi return before the conversion, so a huge input never reaches the cast
    // to long long.
    if (f >= static_cast<float>(hi))
        return hi;
    const long long t = static_cast<long long>(f);
    return t < lo ? lo : t > hi ? hi : t;
}

// The grid sizes of a form, false for forms that are no Lagrange grid.
struct Grid
{
    int shape = 0;
    long long n = 0, m = 0, l = 0; // nodes per direction
    long long count = 0;           // nodes of the element
};

// Fills g for the grid forms only: m stays 0 for the line, triangle, pentahedron and tetrahedron,
// and l stays 0 for lines and surfaces.
bool MakeGrid(int shape, int maxi, int maxj, int maxk, Grid& g)
{
    // Only the low word of maxj sets the grid; an edge mask in the high word is ignored here.
    const int j = maxj & 0xFFFF;
    g.shape = shape;
    g.n = maxi;
    switch (shape) {
    case VIS_SHAPE_LINE: break;
    case VIS_SHAPE_QUAD:
        if (j == 0)
            return false;
        g.m = j;
        break;
    case VIS_SHAPE_HEX:
        if (j == 0 || maxk == 0)
            return false;
        g.m = j, g.l = maxk;
        break;
    case VIS_SHAPE_TRI:
        // A triangle is a grid only in its complete form, where maxj repeats maxi.
        if (j != maxi)
            return false;
        break;
    case VIS_SHAPE_WED:
        if (j == 0 || maxk == 0)
            return false;
        g.l = maxk;
        break;
    case VIS_SHAPE_TET:
        if (j != maxi || maxk != maxi)
            return false;
        break;
    default: return false;
    }
    // Every direction needs two nodes to span a cell, but a pentahedron may have a single layer (l
    // = 1), which its case below turns into a flat cell.
    if (g.n < 2 || (g.m != 0 && g.m < 2) || (g.l != 0 && g.l < 2 && shape == VIS_SHAPE_HEX) || g.l < 0)
        return false;
    // The node count bounds every corner in the final check, and it must fit in int because
    // corners are returned as int.
    g.count = vis_form::UnmaskedCount(shape, maxi, j, maxk);
    return g.count > 0 && g.count <= INT_MAX;
}

// Triangle part of the triangle and pentahedron rules: the cell of (x, y) in a complete
// triangle of n nodes per edge, its base position b and the position t of the row above,
// whether it is an upper (inverted) cell and the local coordinates. False for no cell.
bool TriCell(long long n, double x, double y, long long* b, long long* t, bool* upper, double* xi, double* eta)
{
    // Example, n = 3 and (x, y) = (0.3, 0.2): u = 0.6 and v = 0.4, so i = j = 0; fu + fv = 1 is
    // not above 1, so the cell is a lower one with b = 0 and t = 3, and TriCorners gives nodes 0,
    // 1 and 3.
    const double u = static_cast<double>(n - 1) * x, v = static_cast<double>(n - 1) * y;
    const long long i = Cell(u, 0, n - 2);
    // The limit of j shrinks as i grows, so the index pair stays within the triangle of cells.
    const long long j = Cell(v, 0, n - i - 2);
    const double fu = u - static_cast<double>(i), fv = v - static_cast<double>(j);
    *upper = i + j < n - 2 && fu + fv > 1;
    if (i + j > n - 2 || (*upper && i + j == n - 2))
        return false;
    *b = i + j * (2 * n - j + 1) / 2;
    *t = n + *b - j;
    *xi = *upper ? 1 - fu : fu;
    *eta = *upper ? 1 - fv : fv;
    return true;
}

// Lower cells run from the base node along the row and then up to the node above; upper cells
// start at node t + 1, one step along both directions, which is why TriCell measures xi and eta
// back from it.
void TriCorners(long long b, long long t, bool upper, long long* c)
{
    if (upper)
        c[0] = t + 1, c[1] = t, c[2] = b + 1;
    else
        c[0] = b, c[1] = b + 1, c[2] = t;
}

// The tetrahedron rule: corners and local coordinates of the sub-tetrahedron; false for
// no cell.
bool TetCell(long long n, const double* p, long long* c, double* local)
{
    const double u = static_cast<double>(n - 1) * p[0], v = static_cast<double>(n - 1) * p[1],
                 w = static_cast<double>(n - 1) * p[2];
    const long long i = Cell(u, 0, n - 2);
    const long long j = Cell(v, 0, n - i - 2);
    const long long k = Cell(w, 0, n - i - j - 2);
    const double U = u - static_cast<double>(i), V = v - static_cast<double>(j), W = w - static_cast<double>(k);
    const double S = U + V + W;
    // S and the partial sums pick which of six sub-tetrahedra of the cube cell (i, j, k) holds the
    // point; cells on the slanted outer face of the grid take only type 0, the corner tetrahedron
    // at the base node.
    int type;
    if (S <= 1 || i >= n - k - j - 2)
        type = 0;
    else if (S > 2 && i < n - k - j - 3)
        type = 1;
    else if (0 < 2 - U - V && 2 - U - V <= 1)
        type = 2;
    else if (0 < 2 - S && 2 - S <= 1)
        type = 3;
    else if (0 < S - 1 && S - 1 <= 1)
        type = 4;
    else
        type = 5;
    // Rejects the types whose corners would lie outside the tetrahedron's node grid in the
    // outermost cells.
    if (i + j + k > n - 2 || (type == 1 && n == i + j + k + 3) || (type != 0 && n == i + j + k + 2))
        return false;
    // M is the position of node (i, j, k); O, R, E, W1, E + 1 and P are the nodes one step along
    // i, j, k, i and j, i and k, and j and k. Example, n = 3 and i = j = k = 0: M = 0, O = 1, R =
    // 3, E = 6 (the first node after the 6 of the bottom layer), W1 = 4, E + 1 = 7, P = 8.
    const long long D = n - k;
    const long long G = (k * (k - 1) * (2 * k - 1) / 6 - k * (k - 1) / 2) / 2;
    const long long H = n * (D + 2) * k / 2;
    const long long L = j * (j - 1) / 2;
    const long long M = j * D + i + G + H - L;
    const long long O = M + 1;
    const long long R = M + n - j - k;
    const long long T = j * (2 * D - j - 1) / 2;
    const long long Q = (D - j) * (n - j - k + 1) / 2;
    const long long E = M + T + Q;
    const long long P = n + E - j - k - 1;
    const long long W1 = R + 1;
    switch (type) {
    case 0: c[0] = M, c[1] = O, c[2] = R, c[3] = E, local[0] = U, local[1] = V, local[2] = W; break;
    case 1:
        c[0] = n + i + G + H + T + Q + j * (D - 1) - k - L, c[1] = E + 1, c[2] = P, c[3] = W1;
        local[0] = 1 - V, local[1] = 1 - U, local[2] = 1 - W;
        break;
    case 2: c[0] = W1, c[1] = R, c[2] = O, c[3] = P, local[0] = 1 - U - W, local[1] = 1 - V, local[2] = W; break;
    case 3: c[0] = P, c[1] = E, c[2] = R, c[3] = O, local[0] = 1 - U - V, local[1] = 1 - U - W, local[2] = U; break;
    case 4: c[0] = O, c[1] = E + 1, c[2] = W1, c[3] = P, local[0] = W + U - 1, local[1] = V + U - 1, local[2] = 1 - U; break;
    default: c[0] = E, c[1] = E + 1, c[2] = O, c[3] = P, local[0] = W + U - 1, local[1] = 1 - W, local[2] = V; break;
    }
    return true;
}

// Box rules (line, quadrilateral, hexahedron): the cell index and local coordinate of one
// direction of nodes.
long long BoxCell(long long nodes, double x, double* local)
{
    // Maps -1..1 onto 0..nodes - 1 steps, and the local coordinate back onto -1..1 inside the
    // cell. Example, nodes = 3 and x = 0.5: the scaled value 1.5 gives i = 1 and local 0, the
    // middle of the second cell.
    const long long i = Cell((x + 1) * static_cast<double>(nodes - 1) * 0.5, 0, nodes - 2);
    *local = (x + 1) * static_cast<double>(nodes - 1) - 2.0 * static_cast<double>(i) - 1;
    return i;
}

} // namespace

int vis_ShapeSubCelldv(int shape, int maxi, int maxj, int maxk, const double point[3], int* cellshape,
                       int corners[8], double local[3])
{
    Grid g;
    if (!MakeGrid(shape, maxi, maxj, maxk, g))
        return 0;
    long long c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Starts at zero, so the directions a shape does not use come out as 0 in local.
    double at[3] = {0, 0, 0};
    int count = 0;
    switch (shape) {
    case VIS_SHAPE_LINE: {
        const long long i = BoxCell(g.n, point[0], &at[0]);
        c[0] = i, c[1] = i + 1;
        count = 2;
        break;
    }
    case VIS_SHAPE_QUAD: {
        const long long i = BoxCell(g.n, point[0], &at[0]);
        const long long j = BoxCell(g.m, point[1], &at[1]);
        // The quadrilateral's corners run counterclockwise from the base node; the hexahedron
        // repeats them one layer of p = n * m nodes higher.
        const long long b = i + g.n * j;
        c[0] = b, c[1] = b + 1, c[2] = b + g.n + 1, c[3] = b + g.n;
        count = 4;
        break;
    }
    case VIS_SHAPE_HEX: {
        const long long i = BoxCell(g.n, point[0], &at[0]);
        const long long j = BoxCell(g.m, point[1], &at[1]);
        const long long k = BoxCell(g.l, point[2], &at[2]);
        const long long b = i + g.n * (j + g.m * k), p = g.n * g.m;
        c[0] = b, c[1] = b + 1, c[2] = b + g.n + 1, c[3] = b + g.n;
        for (int q = 0; q < 4; ++q)
            c[q + 4] = c[q] + p;
        count = 8;
        break;
    }
    case VIS_SHAPE_TRI: {
        long long b = 0, t = 0;
        bool upper = false;
        if (!TriCell(g.n, point[0], point[1], &b, &t, &upper, &at[0], &at[1]))
            return 0;
        TriCorners(b, t, upper, c);
        count = 3;
        break;
    }
    case VIS_SHAPE_WED: {
        long long b = 0, t = 0;
        bool upper = false;
        if (!TriCell(g.n, point[0], point[1], &b, &t, &upper, &at[0], &at[1]))
            return 0;
        const long long layers = g.l;
        // With a single layer, k and at[2] stay 0 and the top corners repeat the bottom ones.
        long long k = 0;
        if (layers >= 2)
            k = BoxCell(layers, point[2], &at[2]);
        // f nodes make one complete triangle layer.
        const long long f = g.n * (g.n + 1) / 2;
        TriCorners(b + k * f, t + k * f, upper, c);
        for (int q = 0; q < 3; ++q)
            c[q + 3] = c[q] + (layers >= 2 ? f : 0);
        count = 6;
        break;
    }
    case VIS_SHAPE_TET:
        if (!TetCell(g.n, point, c, at))
            return 0;
        count = 4;
        break;
    default: return 0;
    }
    // A last bound check against the node count, made before anything is written to the caller.
    for (int q = 0; q < count; ++q)
        if (c[q] < 0 || c[q] >= g.count)
            return 0;
    *cellshape = count == 2 ? VIS_SHAPE_LINE
               : shape == VIS_SHAPE_TRI ? VIS_SHAPE_TRI
               : shape == VIS_SHAPE_TET ? VIS_SHAPE_TET
               : shape;
    for (int q = 0; q < count; ++q)
        corners[q] = static_cast<int>(c[q]);
    local[0] = at[0], local[1] = at[1], local[2] = at[2];
    return count;
}
