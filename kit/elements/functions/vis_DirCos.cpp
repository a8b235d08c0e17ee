// Element local systems: direction cosines of points, lines, surfaces and solids.
#include "kit/elements/functions/vis_DirCos.h"

#include <cmath>
#include <cstring>

#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeGeom.h"
#include "kit/elements/functions/vis_ShapeJac.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/maths/vsy_Frame.h"

namespace {

const double kDegToRad = 3.141592653589793 / 180.0;
// The cosine of 0.1 degree: a direction closer than that to a helper axis switches helper.
const double kNearAxis = 0.99999847691;

void Identity(double* m)
{
    for (int k = 0; k < 9; ++k)
        m[k] = k % 4 == 0 ? 1.0 : 0.0;
}

void Sub(const double* a, const double* b, double* d)
{
    d[0] = a[0] - b[0], d[1] = a[1] - b[1], d[2] = a[2] - b[2];
}

void Add(const double* a, const double* b, double* d)
{
    d[0] = a[0] + b[0], d[1] = a[1] + b[1], d[2] = a[2] + b[2];
}

void Mid(const double* a, const double* b, double* d)
{
    d[0] = (a[0] + b[0]) / 2, d[1] = (a[1] + b[1]) / 2, d[2] = (a[2] + b[2]) / 2;
}

void Copy(const double* a, double* d)
{
    d[0] = a[0], d[1] = a[1], d[2] = a[2];
}

void Rows(const double* x, const double* y, const double* z, double* m)
{
    Copy(x, m);
    Copy(y, m + 3);
    Copy(z, m + 6);
}

// The frame routines whose degeneracy flag the local systems ignore.
void FromXY(const double* a, const double* b, double* m)
{
    int flag = 0;
    vsy_FrameFromXY(m, a, b, &flag);
}

void FromZX(const double* c, const double* b, double* m)
{
    int flag = 0;
    vsy_FrameFromZX(m, c, b, &flag);
}

void FromPoints(int kind, const double* data, const double* p, double* m)
{
    int flag = 0;
    vsy_FrameFromPoints(m, kind, data, data + 3, p, &flag);
}

void FromRotVec(const double* degrees, double* m)
{
    const double v[3] = {degrees[0] * kDegToRad, degrees[1] * kDegToRad, degrees[2] * kDegToRad};
    vsy_RotVecToMat(v, m);
}

// The x axis of the frame whose z axis is c (global x projected on the plane normal to c).
void ZFrameX(const double* c, double* x)
{
    double f[9];
    vsy_FrameFromZDir(f, c);
    Copy(f, x);
}

// The constructions that need only the position at the point and the system data:
// frames from the two data points and the position (-15, -16) and rotation vectors, given
// (-18) or one per node (-19). interp(values, out) interpolates per-node values (3 each) at
// the point. Returns 1 when built, 0 when the interpolation failed, -1 for other codes.
template <class Interp>
int DataFrame(int code, const double* data, const double* x, Interp interp, double* m)
{
    double v[3];
    switch (code) {
    case -15:
    case -16:
        if (!interp(x, v))
            return 0;
        FromPoints(code == -15 ? 3 : 4, data, v, m);
        return 1;
    case -18:
        FromRotVec(data, m);
        return 1;
    case -19:
        if (!interp(data, v))
            return 0;
        FromRotVec(v, m);
        return 1;
    default:
        return -1;
    }
}

// x = (u + w) and y = (u - w) normalized, u and w the normalized sum and difference of the
// unit tangents a and b: axes symmetric about the bisector of a and b, at 45 degrees to it.
void Bisected(const double* ta, const double* tb, double* x, double* y)
{
    double a[3], b[3], u[3], w[3];
    Copy(ta, a);
    Copy(tb, b);
    vsy_VecNormalize(a);
    vsy_VecNormalize(b);
    Add(a, b, u);
    Sub(a, b, w);
    vsy_VecNormalize(u);
    vsy_VecNormalize(w);
    Add(u, w, x);
    Sub(u, w, y);
    vsy_VecNormalize(x);
    vsy_VecNormalize(y);
}

// Turns m by degrees about its own axis (1 x, 3 z): the axis rotation times m.
void Turn(double* m, int axis, double degrees)
{
    if (degrees == 0)
        return;
    double r[9];
    vsy_AxisRotMat(r, axis, degrees * kDegToRad);
    vsy_MatMult(r, m, m);
}

// Whether a code reads the element's geometry (and so needs a supported form).
bool ReadsGeometry(int code)
{
    return code < 0 && code != -6 && code != -7 && code != -18;
}

// z along the cross product of the diagonals of the corners c0..c3, y normal to z and the
// first edge, x = y x z.
void CrossDiagonals(const double* c0, const double* c1, const double* c2, const double* c3, double* m)
{
    double v[3], w[3], x[3], y[3], z[3];
    Sub(c2, c0, v);
    Sub(c3, c1, w);
    vsy_VecCross(v, w, z);
    vsy_VecNormalize(z);
    Sub(c1, c0, v);
    vsy_VecCross(z, v, y);
    vsy_VecNormalize(y);
    vsy_VecCross(y, z, x);
    Rows(x, y, z, m);
}

// ---- lines ----

bool LineFrame(int maxi, int code, const double* data, const double* x, double r, double* m)
{
    double t[3], p[3], v[3], h[3];
    const int built = DataFrame(code, data, x, [&](const double* values, double* out) {
        return vis_ShapePointLinedv(maxi, values, r, out) != 0;
    }, m);
    if (built >= 0)
        return built == 1;
    if (!ReadsGeometry(code))
        return true;
    if (!vis_ShapeTangentdv(maxi, x, r, t))
        return false;
    switch (code) {
    case -1:
    case -5:
    case -27:
        vsy_FrameFromXDir(m, t);
        return true;
    case -2:
        vis_ShapePointLinedv(maxi, x, r, p);
        Sub(data, p, v);
        FromXY(t, v, m);
        return true;
    case -3:
    case -9: {
        // y is the helper crossed with the tangent: the helper (0,0,-1) for -3, (0,0,1) for
        // -9, switched to an x axis when the tangent runs along z.
        const bool alongZ = code == -3 ? std::fabs(t[2]) >= kNearAxis : std::fabs(t[2]) > 0.9999;
        const double sign = code == -3 ? -1 : 1;
        h[0] = alongZ ? -sign : 0, h[1] = 0, h[2] = alongZ ? 0 : sign;
        double y[3], z[3];
        vsy_VecCross(h, t, y);
        vsy_VecNormalize(y);
        vsy_VecCross(t, y, z);
        vsy_VecNormalize(z);
        Rows(t, y, z, m);
        return true;
    }
    case -4:
        FromXY(t, data, m);
        return true;
    case -8:
        vis_ShapePointLinedv(maxi, data, r, v);
        FromXY(t, v, m);
        return true;
    case -12:
        ZFrameX(data, v);
        FromXY(t, v, m);
        return true;
    case -13:
        vis_ShapePointLinedv(maxi, data, r, p);
        ZFrameX(p, v);
        FromXY(t, v, m);
        return true;
    case -14:
        vsy_FrameFromXMin(m, t);
        return true;
    case -17:
        vis_ShapeTangentdv(maxi, x, 0.0, t);
        vsy_FrameFromXDir(m, t);
        return true;
    default:
        return true;
    }
}

// ---- surfaces ----

struct Surface
{
    int shape, maxi, maxj;
    const double* x;
    int corners[4];
    int ncorners; // distinct corners (all distinct entries of a polygon)
};

const double* Corner(const Surface& s, int k)
{
    return s.x + 3 * (s.shape == VIS_SHAPE_POLYGON ? k : s.corners[k]);
}

// Points of corner list order taken into a frame routine's point array.
void CornerPoints(const Surface& s, int n, double* points)
{
    for (int k = 0; k < n; ++k)
        Copy(Corner(s, k), points + 3 * k);
}

// The unit directions between the midpoints of opposite edges of the corner
// quadrilateral: a from edge (0, 3) to edge (1, 2), b from edge (0, 1) to edge (2, 3).
void MidLines(const Surface& s, double* a, double* b)
{
    double p[3], q[3];
    Mid(Corner(s, 1), Corner(s, 2), p);
    Mid(Corner(s, 0), Corner(s, 3), q);
    Sub(p, q, a);
    vsy_VecNormalize(a);
    Mid(Corner(s, 2), Corner(s, 3), p);
    Mid(Corner(s, 0), Corner(s, 1), q);
    Sub(p, q, b);
    vsy_VecNormalize(b);
}

bool SurfaceFrame(const Surface& s, int code, const double* data, const double* point, double* m)
{
    const int shape = s.shape, maxi = s.maxi;
    const bool quad = shape == VIS_SHAPE_QUAD;
    double tr[3], ts[3], n[3], p[3], v[3], x[3], y[3], z[3];
    double centre[3] = {0, 0, 0};
    vis_ShapeCenterdv(shape, centre);
    auto tangents = [&](const double* at) { return vis_ShapeSurfTangentsdv(shape, maxi, s.maxj, s.x, at, tr, ts) != 0; };
    auto normal = [&](const double* at) { return vis_ShapeNormaldv(shape, maxi, s.maxj, s.x, at, n) != 0; };
    auto position = [&](const double* values, double* out) {
        return vis_ShapePointSurfdv(shape, maxi, s.maxj, values, point, out) != 0;
    };
    const int built = DataFrame(code, data, s.x, position, m);
    if (built >= 0)
        return built == 1;
    switch (code) {
    case -1:
    case -17:
        if (!tangents(code == -1 ? point : centre))
            return false;
        FromXY(tr, ts, m);
        return true;
    case -2:
        if (!normal(point) || !position(s.x, p))
            return false;
        Sub(data, p, v);
        FromZX(n, v, m);
        return true;
    case -3:
        if (!normal(point))
            return false;
        vsy_FrameFromZDir(m, n);
        return true;
    case -4:
        if (!normal(point))
            return false;
        FromZX(n, data, m);
        return true;
    case -5:
        if (maxi > 2) {
            if (shape == VIS_SHAPE_TRI) {
                if (!tangents(point))
                    return false;
                FromXY(tr, ts, m);
            } else if (quad) {
                if (!tangents(point))
                    return false;
                vsy_VecCross(tr, ts, z);
                vsy_VecNormalize(z);
                Bisected(tr, ts, x, y);
                Rows(x, y, z, m);
            }
            return true;
        }
        if (shape == VIS_SHAPE_POLYGON)
            return true;
        {
            double points[12];
            CornerPoints(s, s.ncorners, points);
            vsy_FrameFromElem(m, s.ncorners, points);
        }
        return true;
    case -8:
        if (!normal(point) || !position(data, v))
            return false;
        FromZX(n, v, m);
        return true;
    case -9:
        if (!normal(maxi <= 2 ? centre : point))
            return false;
        Sub(Corner(s, 1), Corner(s, 0), v);
        FromZX(n, v, m);
        return true;
    case -12:
    case -13:
        if (!normal(point))
            return false;
        if (code == -12) {
            ZFrameX(data, v);
        } else {
            if (!position(data, p))
                return false;
            ZFrameX(p, v);
        }
        FromZX(n, v, m);
        return true;
    case -14:
        if (!normal(point))
            return false;
        vsy_FrameFromZMin(m, n);
        return true;
    case -21:
    case -22: {
        const int low = s.maxj & 0xFFFF;
        if (!quad || (low != 0 && low != 2))
            return false;
        double m1[3], m2[3];
        // -22 from the edge of corners 0 and 1 to the opposite edge, -21 from the edge of
        // corners 0 and 3 to the opposite edge.
        if (code == -22) {
            Mid(Corner(s, 0), Corner(s, 1), m1);
            Mid(Corner(s, 2), Corner(s, 3), m2);
        } else {
            Mid(Corner(s, 0), Corner(s, 3), m1);
            Mid(Corner(s, 1), Corner(s, 2), m2);
        }
        Sub(m2, m1, y);
        vsy_VecNormalize(y);
        const double zz[3] = {0, 0, 1}, xx[3] = {y[1], -y[0], 0};
        Rows(xx, y, zz, m);
        return true;
    }
    case -24:
        if (!tangents(point))
            return false;
        Bisected(tr, ts, x, y);
        vsy_VecCross(x, y, z);
        Rows(x, y, z, m);
        return true;
    case -25: {
        if (s.ncorners < 4)
            return false;
        MidLines(s, x, v);
        FromXY(x, v, m);
        return true;
    }
    case -26:
        if (maxi > 2) {
            if (!tangents(point))
                return false;
            FromXY(tr, ts, m);
        } else {
            double points[9];
            for (int k = 0; k < 3; ++k)
                Copy(s.x + 3 * k, points + 3 * k);
            vsy_FrameFromElem(m, 3, points);
        }
        Turn(m, 3, data[0]);
        return true;
    case -27:
        if (s.ncorners < 4)
            return false;
        CrossDiagonals(Corner(s, 0), Corner(s, 1), Corner(s, 2), Corner(s, 3), m);
        return true;
    case -28:
        if (shape == VIS_SHAPE_TRI) {
            Sub(Corner(s, 1), Corner(s, 0), x);
            Sub(Corner(s, 2), Corner(s, 0), v);
            FromXY(x, v, m);
        } else if (quad) {
            // z normal to the mid-lines, x at 45 degrees from their bisector u towards -y.
            double a[3], b[3], u[3], uz[3];
            MidLines(s, a, b);
            vsy_VecCross(a, b, z);
            vsy_VecNormalize(z);
            Add(a, b, u);
            vsy_VecNormalize(u);
            vsy_VecCross(u, z, uz);
            Add(u, uz, x);
            vsy_VecNormalize(x);
            vsy_VecCross(z, x, y);
            Rows(x, y, z, m);
        }
        return true;
    default:
        return true;
    }
}

// ---- solids ----

// Natural signs of the hexahedron's corners.
const signed char kHexSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// Axis vectors of the element's corner geometry (one row per natural direction), for the
// orthonormalized system -10; false for pyramids, whose system is the global one.
bool CornerAxes(int shape, const double* const* c, double* axes)
{
    double a[3], b[3];
    switch (shape) {
    case VIS_SHAPE_HEX:
        // The mean of the + face minus the mean of the - face, per direction.
        for (int d = 0; d < 3; ++d)
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int i = 0; i < 8; ++i)
                    sum += kHexSigns[i][d] * c[i][k];
                axes[3 * d + k] = sum / 4;
            }
        return true;
    case VIS_SHAPE_TET:
        // Axis d joins the midpoint of the edge (0, d + 2 cyclic) to that of its opposite
        // edge (d + 1, d + 2): mid(1,2) - mid(0,3), mid(2,3) - mid(0,1), mid(3,1) - mid(0,2).
        for (int d = 0; d < 3; ++d) {
            const int i = 1 + d, j = 1 + (d + 1) % 3, k = 1 + (d + 2) % 3;
            Mid(c[i], c[j], a);
            Mid(c[0], c[k], b);
            Sub(a, b, axes + 3 * d);
        }
        return true;
    case VIS_SHAPE_WED: {
        // In the triangle: from the middle of the vertical edge of corner 0 to those of
        // corners 1 and 2; through the thickness: between the triangles' centroids.
        double m0[3];
        Mid(c[0], c[3], m0);
        Mid(c[1], c[4], a);
        Sub(a, m0, axes);
        Mid(c[2], c[5], a);
        Sub(a, m0, axes + 3);
        for (int k = 0; k < 3; ++k)
            axes[6 + k] = (c[3][k] + c[4][k] + c[5][k] - c[0][k] - c[1][k] - c[2][k]) / 3;
        return true;
    }
    default:
        return false;
    }
}

// The shell system of a solid (-21, -22, -23): the mid-surface through the midpoints of
// node pairs across the element, given the surface system -3 at two natural coordinates.
// False for the forms without one (the identity).
bool ShellFrame(int shape, int maxi, int maxj, int maxk, int code, const double* const* c, const double* point,
                double* m)
{
    const int low = maxj & 0xFFFF;
    double mid[12];
    double at[2];
    int surface = VIS_SHAPE_QUAD;
    if (shape == VIS_SHAPE_HEX && ((low == 0 && maxk == 0) || (low == 2 && maxk == 2))) {
        // Corner pairs across the faces normal to r, s or t, in the order of a
        // quadrilateral whose natural coordinates are (s, t), (t, r) or (r, s).
        static const int kPairs[3][4][2] = {{{0, 1}, {3, 2}, {7, 6}, {4, 5}},
                                            {{0, 3}, {4, 7}, {5, 6}, {1, 2}},
                                            {{0, 4}, {1, 5}, {2, 6}, {3, 7}}};
        const int d = -21 - code; // 0 r, 1 s, 2 t
        for (int k = 0; k < 4; ++k)
            Mid(c[kPairs[d][k][0]], c[kPairs[d][k][1]], mid + 3 * k);
        at[0] = point[(d + 1) % 3];
        at[1] = point[(d + 2) % 3];
    } else if (shape == VIS_SHAPE_HEX && low == 0 && maxk == 3) {
        // Three layers: the middle layer's corners, for the system through the thickness.
        if (code != -23)
            return false;
        for (int k = 0; k < 4; ++k)
            Copy(c[8 + k], mid + 3 * k);
        at[0] = point[0];
        at[1] = point[1];
    } else if (shape == VIS_SHAPE_WED && (maxk == 0 || maxk == 2 || maxk == 3)) {
        surface = VIS_SHAPE_TRI;
        for (int k = 0; k < 3; ++k) {
            if (maxk == 3)
                Copy(c[8 + k], mid + 3 * k);
            else
                Mid(c[k], c[k + 3], mid + 3 * k);
        }
        at[0] = point[0];
        at[1] = point[1];
    } else {
        return false;
    }
    vis_DirCosElem(surface, 0, 0, -3, nullptr, 0.0, mid, at, m);
    return true;
}

// Up to 12 corner points of a solid: its corners (c[0..7]), then for three-layer forms the
// corners of the middle layer (c[8..11]).
void SolidCorners(int shape, int maxi, int maxj, int maxk, const double* x, const double** c)
{
    int ncorn = 0;
    vis_ShapeNumCorn(shape, 0, &ncorn);
    int corners[8];
    vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
    for (int k = 0; k < ncorn; ++k)
        c[k] = x + 3 * corners[k];
    for (int k = ncorn; k < 12; ++k)
        c[k] = c[0];
    const int low = maxj & 0xFFFF;
    if ((shape == VIS_SHAPE_HEX || shape == VIS_SHAPE_WED) && low == 0 && maxk == 3) {
        // Layered forms: layer l holds the base face's nodes (its corners first); the
        // middle layer's corners follow the base face's node count.
        const int face = shape == VIS_SHAPE_HEX ? VIS_SHAPE_QUAD : VIS_SHAPE_TRI;
        int layer = 0;
        vis_ShapeNumNode(face, maxi, 0, 0, &layer);
        const int n = shape == VIS_SHAPE_HEX ? 4 : 3;
        for (int k = 0; k < n; ++k)
            c[8 + k] = x + 3 * (layer + k);
    }
}

bool SolidFrame(int shape, int maxi, int maxj, int maxk, int code, const double* data, const double* x,
                const double* point, double* m)
{
    double D[3 * 64], rows[9], v[3], w[3];
    const double* c[12];
    SolidCorners(shape, maxi, maxj, maxk, x, c);
    auto tangents = [&](const double* at) {
        const int n = vis_ShapeFun3Ddv(2, shape, maxi, maxj, maxk, at, nullptr, D);
        if (n)
            vis_ShapeJacSoliddv(n, D, x, rows);
        return n != 0;
    };
    auto position = [&](const double* values, double* out) {
        return vis_ShapePointSoliddv(shape, maxi, maxj, maxk, values, point, out) != 0;
    };
    const int built = DataFrame(code, data, x, position, m);
    if (built >= 0)
        return built == 1;
    switch (code) {
    case -1:
    case -17: {
        double centre[3] = {0, 0, 0};
        vis_ShapeCenterdv(shape, centre);
        if (!tangents(code == -1 ? point : centre))
            return false;
        FromXY(rows, rows + 3, m);
        return true;
    }
    case -9:
        Sub(c[1], c[0], v);
        Sub(c[2], c[0], w);
        FromXY(v, w, m);
        return true;
    case -10: {
        double axes[9];
        if (CornerAxes(shape, c, axes)) {
            int flag = 0;
            vsy_MatOrthonormalize(axes, m, &flag);
        }
        return true;
    }
    case -21:
    case -22:
    case -23:
        return ShellFrame(shape, maxi, maxj, maxk, code, c, point, m);
    case -27:
        CrossDiagonals(c[0], c[1], c[2], c[3], m);
        return true;
    default:
        return true;
    }
}

} // namespace

void vis_DirCosSpecial(int code, const double* data, double angle, const double position[3], double cosines[9])
{
    Identity(cosines);
    switch (code) {
    case -15:
    case -16:
        FromPoints(code == -15 ? 3 : 4, data, position, cosines);
        break;
    case -18:
        FromRotVec(data, cosines);
        break;
    default:
        break;
    }
    Turn(cosines, 3, angle);
}

void vis_DirCosLine(int maxi, int code, const double* data, double angle, const double* x, double r,
                    double cosines[9])
{
    Identity(cosines);
    double m[9];
    Identity(m);
    if (LineFrame(maxi, code, data, x, r, m))
        std::memcpy(cosines, m, sizeof m);
    Turn(cosines, 1, angle);
}

void vis_DirCosElem(int shape, int maxi, int maxj, int code, const double* data, double angle, const double* x,
                    const double point[2], double cosines[9])
{
    Identity(cosines);
    Surface s = {shape, maxi, maxj, x, {0, 0, 0, 0}, 0};
    double centre[3] = {0, 0, 0}, tr[3], ts[3];
    vis_ShapeCenterdv(shape, centre);
    bool ok = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD || shape == VIS_SHAPE_POLYGON;
    if (ok && ReadsGeometry(code))
        ok = vis_ShapeSurfTangentsdv(shape, maxi, maxj, x, centre, tr, ts) != 0;
    if (ok) {
        if (shape == VIS_SHAPE_POLYGON) {
            s.ncorners = maxi - 1;
        } else {
            vis_ShapeNumCorn(shape, 0, &s.ncorners);
            vis_ShapeCorn(shape, maxi, maxj, 0, s.corners);
        }
        double m[9];
        Identity(m);
        if (SurfaceFrame(s, code, data, point, m))
            std::memcpy(cosines, m, sizeof m);
    }
    Turn(cosines, 3, angle);
}

void vis_DirCosElemCode(int shape, int maxi, int maxj, int maxk, int code, const double* data, double angle,
                        const double* x, const double point[3], double cosines[9])
{
    Identity(cosines);
    bool ok = shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX;
    if (ok && ReadsGeometry(code)) {
        double centre[3] = {0, 0, 0};
        vis_ShapeCenterdv(shape, centre);
        double D[3 * 64];
        ok = vis_ShapeFun3Ddv(2, shape, maxi, maxj, maxk, centre, nullptr, D) != 0;
    }
    if (ok) {
        double m[9];
        Identity(m);
        if (SolidFrame(shape, maxi, maxj, maxk, code, data, x, point, m))
            std::memcpy(cosines, m, sizeof m);
    }
    Turn(cosines, 3, angle);
}

int vis_DirCosNumData(int code)
{
    switch (code) {
    case -2:
    case -4:
    case -8:
    case -12:
    case -13:
    case -18:
    case -19:
    case -26:
        return 3;
    case -15:
    case -16:
        return 6;
    case -6:
    case -7:
        return 9;
    default:
        return 0;
    }
}

int vis_DirCosPerNode(int code)
{
    return code == -8 || code == -13 || code == -19;
}
