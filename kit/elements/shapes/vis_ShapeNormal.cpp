// Surface normals at a natural point and at the nodes of a face, line tangents, from node
// coordinates; double and single precision run the same steps.
#include <cmath>

#include "kit/elements/shapes/vis_Shape.h"

#include "kit/elements/functions/vis_ShapeCell.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeGeom.h"

namespace {

// Components whose magnitude is at most this are set to exactly zero by Snap. A normalized normal
// such as (1e-13, 0, 1) is therefore stored as (0, 0, 1).
constexpr double kSnap = 1.0e-12;

template <typename T>
void Sub(const T* a, const T* b, T* d)
{
    d[0] = a[0] - b[0], d[1] = a[1] - b[1], d[2] = a[2] - b[2];
}

// All three components are formed in locals before any is stored, so d may be the same array as a
// or b.
template <typename T>
void Cross(const T* a, const T* b, T* d)
{
    const T c0 = a[1] * b[2] - a[2] * b[1];
    const T c1 = a[2] * b[0] - a[0] * b[2];
    const T c2 = a[0] * b[1] - a[1] * b[0];
    d[0] = c0, d[1] = c1, d[2] = c2;
}

template <typename T>
T Length(const T* a)
{
    // The squares are summed in double for both precisions, so float input is never squared in
    // float; the root is cast back to T.
    return static_cast<T>(std::sqrt(static_cast<double>(a[0]) * a[0] + static_cast<double>(a[1]) * a[1] +
                                    static_cast<double>(a[2]) * a[2]));
}

template <typename T>
void Normalize(T* a)
{
    const T l = Length(a);
    // A zero vector is left as it is, so degenerate input yields a zero result rather than a
    // division by zero.
    if (l != 0)
        a[0] /= l, a[1] /= l, a[2] /= l;
}

template <typename T>
void Snap(T* a)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(static_cast<double>(a[k])) <= kSnap)
            a[k] = 0;
}

template <typename T>
bool IsZero(const T* a)
{
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

// Gives a vector perpendicular to a, or to b when a has zero length, and (1, 0, 0) when both are
// zero. The result is not normalized: its length is the sine of the angle between the unit
// direction and the axis it is crossed with.
template <typename T>
void Perp(const T* a, const T* b, T* v)
{
    T u[3] = {a[0], a[1], a[2]};
    if (Length(u) == 0)
        u[0] = b[0], u[1] = b[1], u[2] = b[2];
    if (Length(u) == 0) {
        v[0] = 1, v[1] = 0, v[2] = 0;
        return;
    }
    Normalize(u);
    const T ex[3] = {1, 0, 0};
    const T ey[3] = {0, 1, 0};
    // The x axis is used unless |u[0]| is at least 0.9, so the chosen axis is never close to
    // parallel with u and the cross product stays well away from zero. For u = (0, 0, 1), ex x u
    // is (0, -1, 0).
    Cross(std::fabs(static_cast<double>(u[0])) < 0.9 ? ex : ey, u, v);
    Snap(v);
}

// One normal given to every node.
template <typename T>
void Spread(T* normal, int n, T* normals)
{
    // The normal is snapped once, then the same three values are copied into n consecutive
    // triples.
    Snap(normal);
    for (int i = 0; i < n; ++i)
        normals[3 * i] = normal[0], normals[3 * i + 1] = normal[1], normals[3 * i + 2] = normal[2];
}

// The normal of the first three nodes (the perpendicular of the two edge vectors when they
// are parallel), normalized.
template <typename T>
void FirstThree(const T* x, T* normal)
{
    T a[3], b[3];
    Sub(x + 3, x, a);
    Sub(x + 6, x, b);
    // a runs from node 0 to node 1 and b from node 0 to node 2, so the normal follows the
    // right-hand rule over the order 0, 1, 2. Collinear nodes give a zero cross product, which
    // falls back to a vector perpendicular to a.
    Cross(a, b, normal);
    if (IsZero(normal))
        Perp(a, b, normal);
    Normalize(normal);
}

// The overloads pick the double or float routine from the pointer type, so each template below
// serves both precisions.
int Tangents(int shape, int maxi, int maxj, const double* x, const double* p, double* tr, double* ts)
{
    return vis_ShapeSurfTangentsdv(shape, maxi, maxj, x, p, tr, ts);
}

int Tangents(int shape, int maxi, int maxj, const float* x, const float* p, float* tr, float* ts)
{
    return vis_ShapeSurfTangentsfv(shape, maxi, maxj, x, p, tr, ts);
}

void NatCoords(int shape, int maxi, int maxj, double* nat)
{
    // Fills three natural coordinates per node; callers read node i at nat + 3 * i.
    vis_ShapeNatCoordsdv(shape, maxi, maxj, 0, nat);
}

void NatCoords(int shape, int maxi, int maxj, float* nat)
{
    vis_ShapeNatCoordsfv(shape, maxi, maxj, 0, nat);
}

// Returns 0 with normal untouched when the surface tangents cannot be formed. Otherwise it returns
// 1 with the unit, snapped normal tr x ts.
template <typename T>
int Normal(int shape, int maxi, int maxj, const T* x, const T* point, T* normal)
{
    T tr[3], ts[3], n[3];
    if (!Tangents(shape, maxi, maxj, x, point, tr, ts))
        return 0;
    Cross(tr, ts, n);
    if (IsZero(n)) {
        // A quadrilateral degenerate at its boundary (a collapsed corner or edge): just
        // inside it the normal is defined.
        const T r = point[0], s = point[1];
        // Only a quadrilateral point with |r| or |s| exactly 1 is moved. Scaling by 0.999 takes
        // both coordinates off the boundary, so the recursion goes only one level deep: (1, -1)
        // becomes (0.999, -0.999).
        if (shape == VIS_SHAPE_QUAD && (std::fabs(static_cast<double>(r)) == 1 || std::fabs(static_cast<double>(s)) == 1)) {
            const T inside[2] = {static_cast<T>(0.999 * r), static_cast<T>(0.999 * s)};
            return Normal(shape, maxi, maxj, x, inside, normal);
        }
        // Any other zero cross product, including one found again at the inset point, is replaced
        // by a vector perpendicular to the tangents.
        Perp(tr, ts, n);
    }
    Normalize(n);
    Snap(n);
    normal[0] = n[0], normal[1] = n[1], normal[2] = n[2];
    return 1;
}

// Adds each cell's cross product into every node of that cell, then normalizes each sum, so larger
// cells weigh more. maxi is the node count per row. Nodes that belong to no cell keep a zero
// normal, as do all nodes of shapes other than the triangle and the quadrilateral.
template <typename T>
void GridNormals(int shape, int maxi, int maxj, const T* x, T* normals)
{
    const int n = maxi;
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &count);
    for (int i = 0; i < 3 * count; ++i)
        normals[i] = 0;
    auto add = [&](int node, const T* v) {
        normals[3 * node] += v[0], normals[3 * node + 1] += v[1], normals[3 * node + 2] += v[2];
    };
    if (shape == VIS_SHAPE_TRI) {
        // Row r holds n - r nodes; node (r, k) is at r * n - r (r - 1) / 2 + k.
        auto at = [n](int r, int k) { return r * n - r * (r - 1) / 2 + k; };
        // With n = 3 the rows start at nodes 0, 3 and 5, six nodes in all. Each cell is formed by
        // node k of row r, the next node in that row and node k of the next row.
        for (int r = 0; r <= n - 2; ++r) {
            for (int k = 0; k <= n - 2 - r; ++k) {
                const int a = at(r, k), b = at(r, k + 1), c = at(r + 1, k);
                T u[3], w[3], v[3];
                Sub(x + 3 * b, x + 3 * a, u);
                Sub(x + 3 * c, x + 3 * a, w);
                Cross(u, w, v);
                add(a, v), add(b, v), add(c, v);
            }
        }
    } else if (shape == VIS_SHAPE_QUAD) {
        // Only the low 16 bits give the row count; vis_ShapeDropMidside sets the bits from 16 up
        // as its mask of absent edges.
        const int rows = maxj & 0xFFFF;
        for (int r = 0; r <= rows - 2; ++r) {
            for (int k = 0; k <= n - 2; ++k) {
                // Nodes are numbered row by row with n per row, so a, b, c, d go round the cell.
                // The cross product of the diagonals a to c and b to d is twice the area of a
                // planar cell.
                const int a = r * n + k, b = a + 1, c = a + n + 1, d = a + n;
                T u[3], w[3], v[3];
                Sub(x + 3 * c, x + 3 * a, u);
                Sub(x + 3 * d, x + 3 * b, w);
                Cross(u, w, v);
                add(a, v), add(b, v), add(c, v), add(d, v);
            }
        }
    }
    // Normalize leaves zero sums at zero.
    for (int i = 0; i < count; ++i)
        Normalize(normals + 3 * i);
}

// Writes one unit normal per node in node order. Returns 1 on success; returns 0 when no case
// below fits the shape and size, and then nothing is written.
template <typename T>
int NodeNormals(int shape, int maxi, int maxj, const T* x, T* normals)
{
    T normal[3];
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &count);
    // A triangle with maxi up to 2 is treated as flat: the normal of nodes 0, 1, 2 is given to all
    // count nodes.
    if (shape == VIS_SHAPE_TRI && maxi <= 2) {
        FirstThree(x, normal);
        Spread(normal, count, normals);
        return 1;
    }
    if (shape == VIS_SHAPE_QUAD && maxi == 0) {
        T a[3], b[3];
        // The diagonals from node 0 to node 2 and from node 1 to node 3 give the normal. Unlike in
        // FirstThree, a zero cross product stays zero here.
        Sub(x + 6, x, a);
        Sub(x + 9, x + 3, b);
        Cross(a, b, normal);
        Normalize(normal);
        Spread(normal, count, normals);
        return 1;
    }
    if (shape == VIS_SHAPE_POLYGON) {
        if (maxi < 3)
            return 0;
        FirstThree(x, normal);
        // A polygon writes maxi triples, one per polygon node, rather than the count from
        // vis_ShapeNumNode.
        Spread(normal, maxi, normals);
        return 1;
    }
    if (shape != VIS_SHAPE_TRI && shape != VIS_SHAPE_QUAD)
        return 0;
    // With more than four nodes along either direction, the faceted grid normals are used instead
    // of interpolated ones.
    if (maxi > 4 || (maxj & 0xFFFF) > 4) {
        GridNormals(shape, maxi, maxj, x, normals);
        return 1;
    }
    // Curved faces: the normal at every node's natural point. Nothing is written unless
    // every node has one.
    enum { kMax = 16 };
    // The scratch arrays below hold at most kMax nodes; a larger count returns 0.
    if (count < 1 || count > kMax)
        return 0;
    T nat[3 * kMax], out[3 * kMax];
    NatCoords(shape, maxi, maxj, nat);
    for (int i = 0; i < count; ++i)
        if (!Normal(shape, maxi, maxj, x, nat + 3 * i, out + 3 * i))
            return 0;
    for (int i = 0; i < 3 * count; ++i)
        normals[i] = out[i];
    return 1;
}

} // namespace

void vis_PerpVecdv(const double a[3], const double b[3], double v[3])
{
    Perp(a, b, v);
}

void vis_PerpVecfv(const float a[3], const float b[3], float v[3])
{
    Perp(a, b, v);
}

int vis_ShapeNormaldv(int shape, int maxi, int maxj, const double* x, const double point[2], double normal[3])
{
    return Normal(shape, maxi, maxj, x, point, normal);
}

int vis_ShapeNormalfv(int shape, int maxi, int maxj, const float* x, const float point[2], float normal[3])
{
    return Normal(shape, maxi, maxj, x, point, normal);
}

void vis_ShapeGridNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals)
{
    GridNormals(shape, maxi, maxj, x, normals);
}

void vis_ShapeGridNormalsfv(int shape, int maxi, int maxj, const float* x, float* normals)
{
    GridNormals(shape, maxi, maxj, x, normals);
}

int vis_ShapeNodeNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals)
{
    return NodeNormals(shape, maxi, maxj, x, normals);
}

int vis_ShapeNodeNormalsfv(int shape, int maxi, int maxj, const float* x, float* normals)
{
    return NodeNormals(shape, maxi, maxj, x, normals);
}

// The tangent is the sum over the n nodes of D[i] times node i's coordinates, normalized. Returns
// n, or 0 with tangent untouched when vis_ShapeFun1Ddv yields no nodes. D holds four values, the
// most nodes used here.
int vis_ShapeTangentdv(int maxi, const double* x, double r, double tangent[3])
{
    double D[4];
    const int n = vis_ShapeFun1Ddv(2, maxi, r, nullptr, D);
    if (n == 0)
        return 0;
    double t[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            t[c] += D[i] * x[3 * i + c];
    Normalize(t);
    tangent[0] = t[0], tangent[1] = t[1], tangent[2] = t[2];
    return n;
}

// Writes one tangent per node. A negative maxi writes nothing; maxi 0 is a two-node line whose
// chord direction goes to both nodes.
void vis_ComputeEdgeTangents(int maxi, const double* x, double* tangents)
{
    if (maxi < 0)
        return;
    if (maxi == 0) {
        double t[3];
        Sub(x + 3, x, t);
        Normalize(t);
        for (int at = 0; at < 2; ++at)
            tangents[3 * at] = t[0], tangents[3 * at + 1] = t[1], tangents[3 * at + 2] = t[2];
        return;
    }
    if (maxi <= 4) {
        // The tangent of the line's own interpolation at each node's natural coordinate.
        double nat[3 * 4];
        vis_ShapeNatCoordsdv(VIS_SHAPE_LINE, maxi, 0, 0, nat);
        // A node whose tangent cannot be formed gets (0, 0, 0).
        for (int at = 0; at < maxi; ++at)
            if (!vis_ShapeTangentdv(maxi, x, nat[3 * at], tangents + 3 * at))
                tangents[3 * at] = tangents[3 * at + 1] = tangents[3 * at + 2] = 0;
        return;
    }
    // A polyline: the ends take their segment's direction, every inner node the mean
    // direction of its two segments.
    double in[3] = {0, 0, 0};
    // For nodes (0,0,0), (1,0,0), (1,1,0) the tangents are (1,0,0), then (1,1,0)/sqrt 2, then
    // (0,1,0).
    for (int at = 0; at < maxi; ++at) {
        double out[3] = {0, 0, 0};
        if (at + 1 < maxi) {
            Sub(x + 3 * (at + 1), x + 3 * at, out);
            Normalize(out);
        }
        double* t = tangents + 3 * at;
        t[0] = in[0] + out[0], t[1] = in[1] + out[1], t[2] = in[2] + out[2];
        Normalize(t);
        // in carries the unit direction of the segment just ended. out stays zero past the last
        // node, so the last node gets its incoming segment's direction.
        in[0] = out[0], in[1] = out[1], in[2] = out[2];
    }
}

// Writes the unit tangent and returns the tangent's length before normalization; a zero tangent is
// written as zero. Returns 0 with tangent untouched when the polyline cell holding r cannot be
// found.
float vis_ShapeLineTangentfv(int maxi, const float* x, float r, float tangent[3])
{
    double t[3] = {0, 0, 0};
    if (maxi == 0) {
        for (int c = 0; c < 3; ++c)
            t[c] = static_cast<double>(x[3 + c]) - x[c];
    } else if (maxi > 4) {
        // The linear cell of the polyline that holds r.
        const double p[3] = {r, 0, 0};
        int cellshape = 0, corners[8];
        double local[3];
        if (vis_ShapeSubCelldv(VIS_SHAPE_LINE, maxi, 0, 0, p, &cellshape, corners, local) != 2)
            return 0;
        // Half the corner difference is the derivative of a two-node line whose local coordinate
        // runs from -1 to 1, as in vis_LinCornCoords.
        for (int c = 0; c < 3; ++c)
            t[c] = 0.5 * (static_cast<double>(x[3 * corners[1] + c]) - x[3 * corners[0] + c]);
    } else {
        float D[4];
        const int n = vis_ShapeFun1Dfv(2, maxi, r, nullptr, D);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                t[c] += static_cast<double>(D[i]) * x[3 * i + c];
    }
    // The sum is formed in double and rounded to float before the length is taken, so the returned
    // length matches the stored components.
    float f[3] = {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])};
    const float length = Length(f);
    if (length != 0)
        for (int c = 0; c < 3; ++c)
            f[c] /= length;
    tangent[0] = f[0], tangent[1] = f[1], tangent[2] = f[2];
    return length;
}
