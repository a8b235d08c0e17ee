// Integration rules: one point of a line, surface or solid rule, and point counts by order.
#include "kit/elements/functions/vis_Gauss.h"

#include "kit/elements/functions/vis_GaussTable.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace {

// The first row of a table rule of npoints points, -1 when the table has no such rule.
int TriStart(int npoints)
{
    // Rules sit back to back in the triangle table, so each start is the previous start plus the
    // previous rule's count: 1 for the 3-point rule, 1 + 3 = 4 for -3, 4 + 3 = 7, 7 + 4 = 11, 11 +
    // 6 = 17, and the 7-point rule ends at row 23 of 24.
    switch (npoints) {
    case 1: return 0;
    case 3: return 1;
    case -3: return 4;
    case 4: return 7;
    case 6: return 11;
    case 7: return 17;
    default: return -1;
    }
}

// Tetrahedron starts, back to back as for triangles: 1 + 4 = 5, 5 + 5 = 10, and the 11-point rule
// fills rows 10 to 20.
int TetStart(int npoints)
{
    switch (npoints) {
    case 1: return 0;
    case 4: return 1;
    case 5: return 5;
    case 11: return 10;
    default: return -1;
    }
}

// Pyramid starts: the 5-point rule follows the single row of the 1-point rule, and 1 + 5 = 6
// starts the 13-point rule, which ends at row 18; the 8- and 27-point rules are products and have
// no start.
int PyrStart(int npoints)
{
    switch (npoints) {
    case 1: return 0;
    case 5: return 1;
    case 13: return 6;
    default: return -1;
    }
}

// A negative count names a second rule with the same number of points, so the point count is its
// magnitude: -3 has three points.
int Count(int npoints) { return npoints < 0 ? -npoints : npoints; }

bool InRule(int index, int npoints) { return index >= 0 && index < Count(npoints); }

// Nodal surface rules: points at the nodes with weight factors (w, 1).
struct Nodal
{
    double r, s, w;
};
// These factors are (w, 1), so w alone carries the area: 3 x 1/6 = 0.5.
const Nodal kTri3Nodes[3] = {{0, 0, 1.0 / 6.0}, {1, 0, 1.0 / 6.0}, {0, 1, 1.0 / 6.0}};
// Corners weigh 0 and the three midpoints 1/6 each, again 0.5 in all; nodes run row by row from s
// = 0 upward.
const Nodal kTri6Nodes[6] = {{0, 0, 0},           {0.5, 0, 1.0 / 6.0}, {1, 0, 0},
                             {0, 0.5, 1.0 / 6.0}, {0.5, 0.5, 1.0 / 6.0}, {0, 1, 0}};
// Weights sum to the square's area 4: four 1s here, and 4 x 1/9 + 4 x 4/9 + 16/9 = 4 below, with
// the centre listed last.
const Nodal kQuad4Nodes[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
const Nodal kQuad9Nodes[9] = {{-1, -1, 1.0 / 9.0}, {0, -1, 4.0 / 9.0}, {1, -1, 1.0 / 9.0},
                              {-1, 0, 4.0 / 9.0},  {1, 0, 4.0 / 9.0},  {-1, 1, 1.0 / 9.0},
                              {0, 1, 4.0 / 9.0},   {1, 1, 1.0 / 9.0},  {0, 0, 16.0 / 9.0}};

// Points per direction of a Gauss product of `npoints` points in `dims` directions (1..4
// per direction), 0 when npoints is no such power.
int PerDirection(int npoints, int dims)
{
    // Tries 1 to 4 points per direction: 9 points in 2 directions gives 3, 64 in 3 gives 4, and 8
    // in 2 matches none, so 0.
    for (int n = 1; n <= 4; ++n) {
        int p = 1;
        for (int d = 0; d < dims; ++d)
            p *= n;
        if (p == npoints)
            return n;
    }
    return 0;
}

// A point of a Gauss-Legendre product of n points per direction, first coordinate fastest.
int Product(int dims, int n, int index, double* coords, double* factors)
{
    // Coordinates and factors are gathered in locals and copied out only after every direction
    // succeeded, so a failure writes nothing. The index splits by mixed radix: with n = 3, index 5
    // gives 5 % 3 = 2 first, then 1 % 3 = 1. The index range is not checked here; callers check
    // it.
    double c[3], f[3];
    for (int d = 0; d < dims; ++d) {
        if (!vis_Gauss1D(1, index % n, n, &c[d], &f[d]))
            return 0;
        index /= n;
    }
    for (int d = 0; d < dims; ++d) {
        coords[d] = c[d];
        factors[d] = f[d];
    }
    return 1;
}

// Wedge counts: (triangle rule, Gauss points through the thickness).
bool WedgeRules(int npoints, int* tri, int* line)
{
    switch (npoints) {
    case 1: *tri = 1, *line = 1; return true;
    case 2: *tri = 1, *line = 2; return true;
    case 6: *tri = 3, *line = 2; return true;
    case -6: *tri = -3, *line = 2; return true;
    case 9: *tri = 3, *line = 3; return true;
    case -9: *tri = -3, *line = 3; return true;
    case 18: *tri = 6, *line = 3; return true;
    case 21: *tri = 7, *line = 3; return true;
    default: return false;
    }
}

} // namespace

int vis_Gauss1D(int rule, int index, int npoints, double* x, double* w)
{
    // This check also forces npoints to at least 1, the lower end of the Gauss-Legendre range.
    if (index < 0 || index >= npoints)
        return 0;
    if (rule == 1 || rule == 2) {
        const int n = npoints;
        // The conditional binds last: rule 1 accepts up to 8 points, rule 2 accepts 2 to 10.
        if (rule == 1 ? n > 8 : n < 2 || n > 10)
            return 0;
        // The n-point Legendre rule starts after 1 + 2 + ... + (n - 1) = n(n-1)/2 rows. Lobatto
        // rules begin at 2 points, so they start one row earlier: n = 3 starts at row 2, after the
        // two rows of n = 2.
        const vis_GaussPoint1& p =
            rule == 1 ? vis_GaussLegendreTable[n * (n - 1) / 2 + index] : vis_GaussLobattoTable[n * (n - 1) / 2 - 1 + index];
        *x = p.x;
        *w = p.w;
        return 1;
    }
    // Composite Simpson on equally spaced closed points.
    if (npoints < 3 || npoints % 2 == 0)
        return 0;
    // h is the number of intervals; x steps by 2/h from -1 to 1, and the Simpson weights are
    // step/3 times 1, 4, 2, ..., 4, 1. For 5 points: h = 4, weights 1/6, 4/6, 2/6, 4/6, 1/6, which
    // sum to the length 2.
    const double h = npoints - 1;
    *x = 2.0 * index / h - 1.0;
    const double third = 2.0 / (3.0 * h);
    *w = index == 0 || index == npoints - 1 ? third : index % 2 == 1 ? 4 * third : 2 * third;
    return 1;
}

int vis_GaussTri(int index, int npoints, double rs[2], double factors[2])
{
    const int start = TriStart(npoints);
    if (start < 0 || !InRule(index, npoints))
        return 0;
    // InRule bounds index by |npoints|, so start + index stays inside the chosen rule's rows.
    const vis_GaussPoint3& p = vis_GaussTriTable[start + index];
    rs[0] = p.r;
    rs[1] = p.s;
    factors[0] = p.w;
    factors[1] = 0.5;
    return 1;
}

int vis_GaussTet(int index, int npoints, double rst[3], double factors[3])
{
    const int start = TetStart(npoints);
    if (start < 0 || !InRule(index, npoints))
        return 0;
    const vis_GaussPoint4& p = vis_GaussTetTable[start + index];
    rst[0] = p.r;
    rst[1] = p.s;
    rst[2] = p.t;
    factors[0] = p.w;
    factors[1] = 1.0;
    factors[2] = 1.0 / 6.0;
    return 1;
}

int vis_GaussPyr(int index, int npoints, double xyz[3], double factors[3])
{
    if (!InRule(index, npoints))
        return 0;
    // The product rules are tested before the table lookup, since PyrStart lists only 1, 5 and 13;
    // 8 points use 2 per direction and 27 use 3.
    if (npoints == 8 || npoints == 27)
        return Product(3, npoints == 8 ? 2 : 3, index, xyz, factors);
    const int start = PyrStart(npoints);
    if (start < 0)
        return 0;
    const vis_GaussPoint4& p = vis_GaussPyrTable[start + index];
    xyz[0] = p.r;
    xyz[1] = p.s;
    xyz[2] = p.t;
    factors[0] = p.w;
    factors[1] = 1.0;
    factors[2] = 1.0;
    return 1;
}

int vis_Gauss2D(int rule, int shape, int index, int npoints, double coords[2], double factors[2])
{
    if (!InRule(index, npoints))
        return 0;
    // The polygon branch ignores the rule; its point depends on the index alone.
    if (shape == VIS_SHAPE_POLYGON) {
        coords[0] = 2.0 / 3.0;
        coords[1] = 10.0 * index + 0.5;
        factors[0] = 0.5;
        factors[1] = 1.0;
        return 1;
    }
    if (rule == 1) {
        if (shape == VIS_SHAPE_TRI)
            return vis_GaussTri(index, npoints, coords, factors);
        // Rule 1 on any non-triangle shape is a square product; a count that is not the square of
        // 1 to 4 gives 0.
        const int n = PerDirection(npoints, 2);
        return n ? Product(2, n, index, coords, factors) : 0;
    }
    const Nodal* table = nullptr;
    // Every non-triangle shape takes the quadrilateral nodal tables; a count without a table
    // returns 0 before anything is written.
    if (shape == VIS_SHAPE_TRI)
        table = npoints == 3 ? kTri3Nodes : npoints == 6 ? kTri6Nodes : nullptr;
    else
        table = npoints == 4 ? kQuad4Nodes : npoints == 9 ? kQuad9Nodes : nullptr;
    if (!table)
        return 0;
    coords[0] = table[index].r;
    coords[1] = table[index].s;
    factors[0] = table[index].w;
    factors[1] = 1.0;
    return 1;
}

int vis_Gauss3D(int shape, int index, int npoints, double coords[3], double factors[3])
{
    switch (shape) {
    case VIS_SHAPE_TET:
        return vis_GaussTet(index, npoints, coords, factors);
    case VIS_SHAPE_PYR:
        return vis_GaussPyr(index, npoints, coords, factors);
    case VIS_SHAPE_WED: {
        int tri = 0, line = 0;
        // The count is validated first; its magnitude then bounds the index, so -6 allows indices
        // 0 to 5.
        if (!WedgeRules(npoints, &tri, &line) || !InRule(index, npoints))
            return 0;
        const int per = Count(tri);
        double rs[2], f[2], t = 0, w = 0;
        // The triangle index runs fastest and the line factor is always Gauss-Legendre: with 18
        // points (6 x 3), index 13 is triangle point 13 % 6 = 1 on line point 13 / 6 = 2.
        if (!vis_GaussTri(index % per, tri, rs, f) || !vis_Gauss1D(1, index / per, line, &t, &w))
            return 0;
        coords[0] = rs[0];
        coords[1] = rs[1];
        coords[2] = t;
        factors[0] = f[0];
        factors[1] = f[1];
        factors[2] = w;
        return 1;
    }
    case VIS_SHAPE_HEX: {
        const int n = PerDirection(npoints, 3);
        return n && InRule(index, npoints) ? Product(3, n, index, coords, factors) : 0;
    }
    default:
        return 0;
    }
}

void vis_GaussNum2D(int rule, int order, int shape, int* npoints)
{
    // Rows are the triangle (other = 0) and every other shape (1); columns are orders 1 to 4.
    static const int kGauss[2][4] = {{1, 3, 6, 7}, {1, 4, 9, 16}};
    static const int kNodal[2][2] = {{3, 6}, {4, 9}};
    const int other = shape == VIS_SHAPE_TRI ? 0 : 1;
    // A polygon's count ignores both the rule and the order range, so order 1 gives 0 points.
    if (shape == VIS_SHAPE_POLYGON)
        *npoints = order - 1;
    else if (rule == 1 && order >= 1 && order <= 4)
        *npoints = kGauss[other][order - 1];
    else if (rule == 2 && order >= 1 && order <= 2)
        *npoints = kNodal[other][order - 1];
    else
        *npoints = 0;
}

void vis_GaussNum3D(int order, int shape, int* npoints)
{
    // Rows are indexed by shape - VIS_SHAPE_TET, so the tetrahedron, pyramid, wedge and hexahedron
    // constants must be consecutive in that order.
    static const int kCounts[4][4] = {{1, 4, 11, 11}, {1, 5, 13, 27}, {1, 6, 9, 18}, {1, 8, 27, 64}};
    if (shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX && order >= 1 && order <= 4)
        *npoints = kCounts[shape - VIS_SHAPE_TET][order - 1];
    else
        *npoints = 0;
}
