// The node keywords of the first scan: *NODE defines nodes, *NCOPY, *NFILL and *NGEN
// generate them from others, *NMAP maps coordinates, *NSET collects nodes into sets and
// *SYSTEM sets the local frame of the node lines that follow.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/maths/vsy_CSys.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// Coordinate system types of vsy_CSys.
enum { kRectangular = 1, kCylindrical = 2, kSpherical = 3, kToroidal = 5 };

// The system of a "SYSTEM" value by its first letter; 0 for an unknown one.
int SystemType(const char* value)
{
    // Only the first letter counts: "CYLINDRICAL", "CYL" and "C" all give kCylindrical; an empty
    // value gives 0.
    switch (value[0]) {
    case 'R':
        return kRectangular;
    case 'C':
        return kCylindrical;
    case 'S':
        return kSpherical;
    default:
        return 0;
    }
}

double Length(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void Minus(const double a[3], const double b[3], double out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] - b[k];
}

bool IsZero(const double v[3])
{
    // Exact comparison: a vector with tiny nonzero components counts as nonzero.
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// Sets a system of the type from an origin and two points (vsy_CSysSetPoints); points that
// define no frame make the keyword's value improper.
bool SetPoints(vdm_ABAFil* fil, vsy_CSys* csys, int kind, int type, const double* a, const double* b, const double* c)
{
    double m[9];
    int flag = 0;
    // The frame is built first only to test the points; on a nonzero flag the system is left as it
    // was and the error is reported.
    vsy_FrameFromPoints(m, kind, a, b, c, &flag);
    if (flag != 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    vsy_CSysSetPoints(csys, kind, type, a, b, c);
    return true;
}

// A system of the type about the axis from a to b (vsy_CSysSetAxis).
bool SetAxis(vdm_ABAFil* fil, vsy_CSys* csys, int type, const double* a, const double* b)
{
    double d[3];
    // Equal points give no axis direction and are refused before the system is touched.
    Minus(b, a, d);
    if (IsZero(d)) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    vsy_CSysSetAxis(csys, type, a, b);
    return true;
}

void Coords(vdm_ABAFil* fil, int index, double x[3])
{
    // index is the model's internal node index, not the deck's node number.
    vis_ConnectCoordsdv(fil->connect, 1, &index, x);
}

// The set named by a keyword's parameter (the "NSET" of the new nodes): made when absent.
bool NamedSet(vdm_ABAFil* fil, int i, vis_IdTran** set)
{
    *set = vdm_ABAFil_NodeSet(fil, vdm_ABAFil_ParamText(fil, i), 1);
    return *set != nullptr;
}

// A node set a keyword reads from: the scoped lookup; absent: the location lines (code 4).
vis_IdTran* ExistingSet(vdm_ABAFil* fil, const char* name)
{
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->nodesetnames, name));
    if (!set)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
    return set;
}

// A null set counts as empty, so the loops over it do nothing.
int SetCount(vis_IdTran* set)
{
    int n = 0;
    if (set)
        vis_IdTranCount(set, 0, &n);
    return n;
}

int SetEntry(vis_IdTran* set, int k)
{
    int index = 0;
    vis_IdTranGetId(set, k, &index);
    return index;
}

// A generated node: its id base + step (checked), defined at the point.
bool Generate(vdm_ABAFil* fil, std::int64_t id, const double point[3], vis_IdTran* set)
{
    // The generated id is checked by vdm_ABAFil_GeneratedId before any node is defined; the
    // definition itself reports through fil->ierr.
    int userid = 0;
    if (!vdm_ABAFil_GeneratedId(fil, id, &userid))
        return false;
    vdm_ABAFil_DefNode(fil, userid, point, set);
    return fil->ierr == 0;
}

void Sort(vdm_ABAFil* fil, vis_IdTran* set)
{
    // Nothing is sorted without a set or after an error.
    if (set && fil->ierr == 0)
        vdm_ABAFil_SortNodeSet(fil, set);
}

// *NCOPY with SHIFT: copies i = 1 .. multiple, moved by i translations and, about the axis
// from a to b, turned by i angles.
bool CopyShifted(vdm_ABAFil* fil, vis_IdTran* oldSet, vis_IdTran* newSet, int multiple, int change)
{
    double t[3] = {0, 0, 0}, a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, angle = 0.0;
    // First data line: the translation; optional second line: axis points a (fields 1 to 3) and b
    // (4 to 6) and the angle (field 7). Missing lines leave zeros.
    int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
    if (status == VDM_ABAINP_DATA) {
        vdm_ABAFil_ItemPoint(fil, 0, t);
        status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAINP_DATA) {
            vdm_ABAFil_ItemPoint(fil, 0, a);
            vdm_ABAFil_ItemPoint(fil, 3, b);
            angle = vdm_ABAFil_ItemReal(fil, 6);
        }
    }
    // An all-zero axis line means no rotation, so copies are only translated.
    const bool axis = !IsZero(a) || !IsZero(b);
    if (axis && !SetAxis(fil, fil->csyscopy, kCylindrical, a, b))
        return false;
    const int n = SetCount(oldSet);
    // The axis is still checked when no copy is asked for.
    if (multiple <= 0)
        return true;
    // The product is taken in 64 bits: 100000 copies of 50000 nodes would overflow an int.
    if (!vdm_ABAFil_Reserve(fil, std::int64_t(multiple) * n))
        return false;
    for (int i = 1; i <= multiple; ++i)
        for (int k = 1; k <= n; ++k) {
            const int index = SetEntry(oldSet, k);
            if (index < 1 || index > fil->numnodes)
                continue;
            double x[3];
            Coords(fil, index, x);
            // Copy i moves by i times the translation: with t = (1, 0, 0), copy 3 lies 3 units
            // along x.
            for (int d = 0; d < 3; ++d)
                x[d] += i * t[d];
            if (axis) {
                double local[3];
                vsy_CSysFromGlobal(fil->csyscopy, 1, x, local);
                // In the cylindrical system the second local coordinate is the angle, so copy i
                // turns by i times the angle about the axis.
                local[1] += i * angle;
                vsy_CSysToGlobal(fil->csyscopy, 1, local, x);
            }
            // New ids are the source id plus i times CHANGENUMBER: node 10 with change 1000 gives
            // 1010 and 2010 for two copies.
            if (!Generate(fil, vdm_ABAFil_NodeUserId(fil, index) + std::int64_t(i) * change, x, newSet))
                return false;
        }
    return true;
}

// *NCOPY with REFLECT: one copy reflected through a point, a line or a plane.
bool CopyReflected(vdm_ABAFil* fil, vis_IdTran* oldSet, vis_IdTran* newSet, int how, int change)
{
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA) {
        vdm_ABAFil_ItemPoint(fil, 0, a);
        vdm_ABAFil_ItemPoint(fil, 3, b);
        // The third point is read only for MIRROR.
        if (how == 3 && vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA)
            vdm_ABAFil_ItemPoint(fil, 0, c);
    }
    // For POINT and LINE it stays 0, so the first local coordinate changes sign; for MIRROR it is
    // the third.
    int negated = 0; // the local coordinate that changes sign
    if (how == 1) {
        vsy_CSysSetTypeOrigin(fil->csyscopy, kSpherical, a);
    } else if (how == 2) {
        if (!SetAxis(fil, fil->csyscopy, kCylindrical, a, b))
            return false;
    } else {
        if (!SetPoints(fil, fil->csyscopy, 0, kRectangular, a, b, c))
            return false;
        negated = 2;
    }
    const int n = SetCount(oldSet);
    if (!vdm_ABAFil_Reserve(fil, n))
        return false;
    for (int k = 1; k <= n; ++k) {
        const int index = SetEntry(oldSet, k);
        if (index < 1 || index > fil->numnodes)
            continue;
        double x[3], local[3];
        Coords(fil, index, x);
        vsy_CSysFromGlobal(fil->csyscopy, 1, x, local);
        local[negated] = -local[negated];
        vsy_CSysToGlobal(fil->csyscopy, 1, local, x);
        // Exactly one copy, numbered source id plus CHANGENUMBER.
        if (!Generate(fil, vdm_ABAFil_NodeUserId(fil, index) + std::int64_t(change), x, newSet))
            return false;
    }
    return true;
}

// The nodes of one *NFILL line between the pairs of two sets.
bool FillLine(vdm_ABAFil* fil, vis_IdTran* set, bool biased, double bias, bool twoStep)
{
    vis_IdTran* first = ExistingSet(fil, vdm_ABAFil_ItemText(fil, 0));
    if (!first)
        return false;
    vis_IdTran* second = ExistingSet(fil, vdm_ABAFil_ItemText(fil, 1));
    if (!second)
        return false;
    const int intervals = vdm_ABAFil_ItemInt(fil, 2);
    int increment = vdm_ABAFil_ItemInt(fil, 3);
    // An increment of 0 or blank counts as 1; a negative one is refused.
    if (increment == 0)
        increment = 1;
    if (increment < 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    // Entries are paired by position; the extra entries of the longer set are unused.
    const int pairs = std::min(SetCount(first), SetCount(second));
    // Each pair gets intervals - 1 new nodes: 3 pairs with 4 intervals make 9.
    const std::int64_t made = intervals > 1 ? std::int64_t(pairs) * (intervals - 1) : 0;
    if (!vdm_ABAFil_Reserve(fil, made))
        return false;
    // Spacing: step j is f d / r^e(j), the exponents 0, 1, 2, ... (two-step: 0, 0, 1, 1, ...).
    double sum = 0.0;
    // The sum of all step factors: bias 2 with 3 intervals gives 1 + 1/2 + 1/4 = 1.75.
    if (biased) {
        int e = 0;
        for (int j = 1; j <= intervals; ++j) {
            sum += 1.0 / std::pow(bias, e);
            // In two-step spacing the exponent rises only after even steps, so step 1 and step 2
            // both use exponent 0.
            if (!(twoStep && j % 2 == 1))
                ++e;
        }
    }
    for (int p = 1; p <= pairs; ++p) {
        const int na = SetEntry(first, p), nb = SetEntry(second, p);
        if (na < 1 || na > fil->numnodes || nb < 1 || nb > fil->numnodes)
            continue;
        // The end nodes of each pair enter the set along with the generated nodes.
        if (!vdm_ABAFil_AddToSet(fil, set, na) || !vdm_ABAFil_AddToSet(fil, set, nb))
            return false;
        if (intervals <= 1)
            continue;
        double A[3], B[3], d[3];
        Coords(fil, na, A);
        Coords(fil, nb, B);
        Minus(B, A, d);
        // With bias 2 and 3 intervals f = 1/1.75, so the new nodes lie at 0.571 and 0.857 of the
        // way from A to B; a zero-length pair with bias uses f = 1, which puts every node at A.
        const double f = biased ? (Length(d) != 0.0 ? 1.0 / sum : 1.0) : 1.0 / intervals;
        // New ids count from the first node's id: base 100 with increment 1 and 4 intervals gives
        // 101, 102, 103.
        const int base = vdm_ABAFil_NodeUserId(fil, na);
        double x[3] = {A[0], A[1], A[2]};
        int e = 0;
        for (int j = 1; j < intervals; ++j) {
            const double scale = biased ? f / std::pow(bias, e) : f;
            if (biased && !(twoStep && j % 2 == 1))
                ++e;
            for (int k = 0; k < 3; ++k)
                x[k] += scale * d[k];
            if (!Generate(fil, base + std::int64_t(j) * increment, x, set))
                return false;
        }
    }
    return true;
}

// The point of an *NGEN line's extra node: node field 3, else fields 4 to 6 in the system.
bool ExtraPoint(vdm_ABAFil* fil, int system, double m[3])
{
    // A nonzero field 4 names an existing node as the extra point; a blank or 0 takes the
    // coordinates in fields 5 to 7 instead.
    const int id = vdm_ABAFil_ItemInt(fil, 3);
    if (id != 0) {
        const int index = vdm_ABAFil_NodeIndex(fil, id);
        // An unknown node is noted and the line skipped; GenerateLine then returns true, so the
        // keyword reads on.
        if (index == 0) {
            vdm_ABAFil_NoteData(fil);
            return false;
        }
        Coords(fil, index, m);
        return true;
    }
    double p[3];
    vdm_ABAFil_ItemPoint(fil, 4, p);
    vsy_CSysSetType(fil->csysinput, system);
    vsy_CSysToGlobal(fil->csysinput, 1, p, m);
    return true;
}

// The nodes of one *NGEN line; false when the keyword ends.
bool GenerateLine(vdm_ABAFil* fil, int line, int system, vis_IdTran* set)
{
    const int i1 = vdm_ABAFil_ItemInt(fil, 0);
    const int i2 = vdm_ABAFil_ItemInt(fil, 1);
    int increment = vdm_ABAFil_ItemInt(fil, 2);
    if (increment == 0)
        increment = 1;
    if (increment < 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    const int na = vdm_ABAFil_ResolveNode(fil, i1, -1);
    // The second end is resolved only when the first was found.
    const int nb = na ? vdm_ABAFil_ResolveNode(fil, i2, -1) : 0;
    if (fil->ierr != 0)
        return false;
    // A line whose end nodes are unknown is noted and skipped without ending the keyword.
    if (na == 0 || nb == 0) {
        vdm_ABAFil_NoteData(fil);
        return true;
    }
    if (!vdm_ABAFil_AddToSet(fil, set, na) || !vdm_ABAFil_AddToSet(fil, set, nb))
        return false;
    // The number of intervals, truncated: ids 1 to 11 by 2 give 5 intervals and interior ids 3, 5,
    // 7, 9 at t = 0.2 to 0.8. A last id below the first gives n of 0 or less, so only the ends
    // enter the set.
    const std::int64_t n = (std::int64_t(i2) - i1) / increment;
    if (n <= 1)
        return true;
    if (!vdm_ABAFil_Reserve(fil, n - 1))
        return false;
    double A[3], B[3], M[3] = {0, 0, 0};
    Coords(fil, na, A);
    Coords(fil, nb, B);
    // PARABOLA and CIRCLE both need the extra point; a missing one skips the line.
    if (line != 0 && !ExtraPoint(fil, system, M))
        return true;
    double localA[3], localB[3];
    // For a circle the extra point is the centre: u points from it to A, the normal comes from
    // fields 8 to 10 or else from u x (B - M), and v = normal x u completes the frame of a
    // cylindrical system at M.
    if (line == 'C') {
        double u[3], bm[3], normal[3];
        Minus(A, M, u);
        Minus(B, M, bm);
        vdm_ABAFil_ItemPoint(fil, 7, normal);
        if (IsZero(normal))
            vsy_VecCross(u, bm, normal);
        // A start at the centre or a zero normal (A, M and B in a line) gives no circle.
        if (Length(u) == 0.0 || Length(normal) == 0.0) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return false;
        }
        vsy_VecNormalize(u);
        vsy_VecNormalize(normal);
        double rows[9];
        double v[3];
        vsy_VecCross(normal, u, v);
        for (int k = 0; k < 3; ++k) {
            rows[k] = u[k];
            rows[3 + k] = v[k];
            rows[6 + k] = normal[k];
        }
        vsy_CSysSetMatrix(fil->csyscopy, kCylindrical, M, rows);
        vsy_CSysFromGlobal(fil->csyscopy, 1, A, localA);
        vsy_CSysFromGlobal(fil->csyscopy, 1, B, localB);
        if (localB[1] == localA[1])
            localB[1] += 360.0; // the same angle: a full circle
    }
    for (std::int64_t j = 1; j < n; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(n);
        double x[3];
        if (line == 'P') {
            double N[3];
            // A three-node Lagrange curve through A, M and B, evaluated at the parameter 2t - 1,
            // which maps t from 0..1 onto -1..1.
            vis_ShapeFunLagrange1Ddv(1, 3, 2.0 * t - 1.0, N, nullptr);
            for (int k = 0; k < 3; ++k)
                x[k] = N[0] * A[k] + N[1] * M[k] + N[2] * B[k];
        } else if (line == 'C') {
            double local[3];
            for (int k = 0; k < 3; ++k)
                local[k] = localA[k] + t * (localB[k] - localA[k]);
            vsy_CSysToGlobal(fil->csyscopy, 1, local, x);
        } else {
            for (int k = 0; k < 3; ++k)
                x[k] = A[k] + t * (B[k] - A[k]);
        }
        // Interior ids are the first id plus j times the increment.
        if (!Generate(fil, i1 + j * increment, x, set))
            return false;
    }
    return true;
}

// The map of *NMAP, applied to every node of the set.
bool MapNodes(vdm_ABAFil* fil, int type, vis_IdTran* set)
{
    // Up to three data lines: a and b on the first, c and d on the second, the three scale factors
    // on the third.
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0}, d[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    int first = 0, second = 0;
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA) {
        first = vdm_ABAFil_NumItems(fil);
        vdm_ABAFil_ItemPoint(fil, 0, a);
        vdm_ABAFil_ItemPoint(fil, 3, b);
        if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA) {
            second = vdm_ABAFil_NumItems(fil);
            vdm_ABAFil_ItemPoint(fil, 0, c);
            vdm_ABAFil_ItemPoint(fil, 3, d);
            if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA)
                vdm_ABAFil_ItemPoint(fil, 0, scale);
        }
    }
    // Zero or missing factors count as 1, so without a third line coordinates are not scaled.
    for (double& s : scale)
        if (s == 0.0)
            s = 1.0;
    vsy_CSys* csys = fil->csyscopy;
    bool translate = false;
    double e[3][3];
    switch (type) {
    case 1:
        // Only a first line of exactly three items and no second line makes a pure translation by
        // a.
        if (first == 3 && second == 0) {
            translate = true;
        } else {
            const double x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0};
            // A zero b or c is replaced by the point (1, 0, 0) or (0, 1, 0).
            if (!SetPoints(fil, csys, 0, kRectangular, a, IsZero(b) ? x1 : b, IsZero(c) ? y1 : c))
                return false;
        }
        break;
    case 2:
    case 3:
        if (!SetPoints(fil, csys, 2, type == 2 ? kCylindrical : kSpherical, a, b, c))
            return false;
        break;
    case 4: {
        if (!SetPoints(fil, csys, 0, kToroidal, a, b, c))
            return false;
        double ab[3];
        Minus(b, a, ab);
        // The toroidal radius is the distance from a to b.
        vsy_CSysSetRadius(csys, Length(ab));
        break;
    }
    // DIAMOND: the unit vectors from a to b, c and d are the axes as they stand, with no
    // orthogonalisation.
    default: {
        const double* ends[3] = {b, c, d};
        for (int k = 0; k < 3; ++k) {
            Minus(ends[k], a, e[k]);
            if (Length(e[k]) == 0.0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                return false;
            }
            vsy_VecNormalize(e[k]);
        }
    }
    }
    const int n = SetCount(set);
    if (!vdm_ABAFil_Charge(fil, n))
        return false;
    for (int k = 1; k <= n; ++k) {
        const int index = SetEntry(set, k);
        if (index < 1 || index > fil->numnodes)
            continue;
        double x[3], p[3];
        Coords(fil, index, x);
        // Scaling applies to the node's current coordinates before they are mapped.
        for (int j = 0; j < 3; ++j)
            x[j] *= scale[j];
        if (translate) {
            for (int j = 0; j < 3; ++j)
                p[j] = x[j] + a[j];
        } else if (type == 4) {
            // The node's coordinates are reordered, with the second turned into 180 minus itself,
            // before going through the toroidal system.
            const double torus[3] = {x[0], x[2], 180.0 - x[1]};
            vsy_CSysToGlobal(csys, 1, torus, p);
        } else if (type == 5) {
            for (int j = 0; j < 3; ++j)
                p[j] = a[j] + x[0] * e[0][j] + x[1] * e[1][j] + x[2] * e[2][j];
        } else {
            vsy_CSysToGlobal(csys, 1, x, p);
        }
        // Within an instance the mapped point also goes through the instance transform.
        if (fil->ininstance && fil->instance) {
            const double q[3] = {p[0], p[1], p[2]};
            vdm_ABAFil_InstanceTransform(fil->instance, q, p);
        }
        // Coordinates are replaced in place; node ids and set membership are unchanged.
        vis_ConnectSetCoordsdv(fil->connect, index, p);
    }
    // The model's error is checked once, after all nodes are moved.
    if (const int code = vsy_ObjectError(fil->connect)) {
        fil->ierr = code;
        return false;
    }
    return true;
}

// Appends the node of every id first, first + increment, ... last (unknown ids become
// placeholder nodes).
bool GenerateSet(vdm_ABAFil* fil, vis_IdTran* set)
{
    const int first = vdm_ABAFil_ItemInt(fil, 0);
    const int last = vdm_ABAFil_ItemInt(fil, 1);
    int increment = vdm_ABAFil_ItemInt(fil, 2);
    if (increment == 0)
        increment = 1;
    // Node ids start at 1, and a negative increment would never reach the last id.
    if (increment < 0 || first <= 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    // A range running backwards is an empty line, not an error.
    if (last < first)
        return true;
    // Each id is a node the model holds or one it makes: more ids than the model may
    // hold nodes cannot be meant.
    const std::int64_t span = (std::int64_t(last) - first) / increment + 1;
    if (!vdm_ABAFil_Reserve(fil, span))
        return false;
    // The id runs in 64 bits, so stepping past a last id near INT_MAX cannot overflow.
    for (std::int64_t id = first; id <= last; id += increment) {
        const int index = vdm_ABAFil_ResolveNode(fil, static_cast<int>(id), -1);
        if (fil->ierr != 0 || !vdm_ABAFil_AddToSet(fil, set, index))
            return false;
    }
    return true;
}

// One *NSET list line: node ids, node set names and instance references.
bool ListSet(vdm_ABAFil* fil, vis_IdTran* set)
{
    const int items = vdm_ABAFil_NumItems(fil);
    for (int i = 0; i < items; ++i) {
        const int kind = vdm_ABAFil_ItemType(fil, i);
        if (kind == VDM_ABAINP_EMPTY)
            continue;
        if (kind == VDM_ABAINP_INTEGER) {
            const int id = vdm_ABAFil_ItemInt(fil, i);
            // Zero and negative ids are skipped without a note.
            if (id <= 0)
                continue;
            if (!vdm_ABAFil_AddToSet(fil, set, vdm_ABAFil_ResolveNode(fil, id, i)) || fil->ierr != 0)
                return false;
            continue;
        }
        // A text item is first taken as a node set name, whose whole contents are appended.
        if (void* other = vdm_ABAFil_FindSet(fil, fil->nodesetnames, vdm_ABAFil_ItemText(fil, i))) {
            if (!vdm_ABAFil_AppendSet(fil, set, static_cast<vis_IdTran*>(other)))
                return false;
            continue;
        }
        // Failing that, the text is resolved as a node reference by its item.
        const int index = vdm_ABAFil_ResolveNode(fil, 0, i);
        if (fil->ierr != 0)
            return false;
        if (index == 0) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
            return false;
        }
        if (!vdm_ABAFil_AddToSet(fil, set, index))
            return false;
    }
    // The set's own error is checked once per line, after all its items.
    if (const int code = vsy_ObjectError(set)) {
        fil->ierr = code;
        return false;
    }
    return true;
}

} // namespace

void vdm_ABAFil_kwNODE(vdm_ABAFil* fil, int)
{
    vis_IdTran* set = nullptr;
    int system = kRectangular;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "INPUT", 2)) {
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return;
        } else if (vdm_ABAFil_Match(param, "NSET", 2)) {
            if (!NamedSet(fil, i, &set))
                return;
        } else if (vdm_ABAFil_Match(param, "SYSTEM", 2)) {
            if (!(system = SystemType(vdm_ABAFil_ParamText(fil, i)))) {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // The input system's type is set once for all data lines; rectangular lines skip the
    // conversion.
    if (system != kRectangular)
        vsy_CSysSetType(fil->csysinput, system);
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA)
            return;
        if (vdm_ABAFil_NumItems(fil) == 0)
            continue;
        // The first field must be a positive integer id; other lines are noted and skipped.
        const int userid = vdm_ABAFil_ItemType(fil, 0) == VDM_ABAINP_INTEGER ? vdm_ABAFil_ItemInt(fil, 0) : 0;
        if (userid <= 0) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        double x[3];
        vdm_ABAFil_ItemPoint(fil, 1, x);
        // Coordinates go first from the keyword's SYSTEM, then through the frame of the last
        // *SYSTEM, when one is on.
        if (system != kRectangular) {
            const double local[3] = {x[0], x[1], x[2]};
            vsy_CSysToGlobal(fil->csysinput, 1, local, x);
        }
        if (fil->systemon) {
            const double local[3] = {x[0], x[1], x[2]};
            vsy_CSysToGlobal(fil->csystransform, 1, local, x);
        }
        vdm_ABAFil_DefNode(fil, userid, x, set);
        if (fil->ierr != 0)
            return;
    }
}

void vdm_ABAFil_kwSYSTEM(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    // Every *SYSTEM switches off the previous frame first, so one with no data line makes later
    // nodes untransformed.
    fil->systemon = 0;
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) != VDM_ABAINP_DATA)
        return;
    double a[3], b[3], c[3];
    vdm_ABAFil_ItemPoint(fil, 0, a);
    // With three items or fewer, b is one unit along x from a.
    if (vdm_ABAFil_NumItems(fil) > 3)
        vdm_ABAFil_ItemPoint(fil, 3, b);
    else
        b[0] = a[0] + 1.0, b[1] = a[1], b[2] = a[2];
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS) == VDM_ABAINP_DATA) {
        vdm_ABAFil_ItemPoint(fil, 0, c);
    } else {
        // Without a second line, c is a plus (b - a) turned 90 degrees about z: a = (0, 0, 0) and
        // b = (1, 0, 0) give c = (0, 1, 0).
        c[0] = a[0] - (b[1] - a[1]);
        c[1] = a[1] + (b[0] - a[0]);
        c[2] = a[2];
    }
    // The frame is switched on only when the three points define one.
    if (SetPoints(fil, fil->csystransform, 0, kRectangular, a, b, c))
        fil->systemon = 1;
}

void vdm_ABAFil_kwNCOPY(vdm_ABAFil* fil, int)
{
    int change = 0, multiple = 1, reflect = 0;
    bool shift = false, haveOld = false;
    vis_IdTran* newSet = nullptr;
    vis_IdTran* oldSet = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "CHANGENUMBER", 4)) {
            change = vdm_ABAFil_ParamInt(fil, i);
        } else if (vdm_ABAFil_Match(param, "MULTIPLE", 4)) {
            multiple = vdm_ABAFil_ParamInt(fil, i);
        } else if (vdm_ABAFil_Match(param, "SHIFT", 4)) {
            shift = true;
        } else if (vdm_ABAFil_Match(param, "REFLECT", 4)) {
            const char* value = vdm_ABAFil_ParamText(fil, i);
            reflect = vdm_ABAFil_Match(value, "POINT", 2) ? 1 : vdm_ABAFil_Match(value, "LINE", 2) ? 2
                      : vdm_ABAFil_Match(value, "MIRROR", 2)                               ? 3
                                                                                            : 0;
            if (reflect == 0) {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(param, "NEWSET", 3)) {
            if (!NamedSet(fil, i, &newSet))
                return;
        } else if (vdm_ABAFil_Match(param, "OLDSET", 3)) {
            haveOld = true;
            if (!(oldSet = ExistingSet(fil, vdm_ABAFil_ParamText(fil, i))))
                return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // OLDSET is required; without it nothing is copied.
    if (!haveOld) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "OLD SET");
        return;
    }
    // SHIFT wins when both SHIFT and REFLECT are given; with neither, nothing is copied but the
    // new set is still sorted.
    bool done = true;
    if (shift)
        done = CopyShifted(fil, oldSet, newSet, multiple, change);
    else if (reflect != 0)
        done = CopyReflected(fil, oldSet, newSet, reflect, change);
    if (done)
        Sort(fil, newSet);
}

void vdm_ABAFil_kwNFILL(vdm_ABAFil* fil, int)
{
    bool biased = false, twoStep = false;
    double bias = 1.0;
    vis_IdTran* set = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "BIAS", 3)) {
            biased = true;
            bias = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(param, "NSET", 3)) {
            if (!NamedSet(fil, i, &set))
                return;
        } else if (vdm_ABAFil_Match(param, "TWOSTEP", 3)) {
            twoStep = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // A ratio of 0 or below spaces no nodes (it would place them at infinity or nowhere).
    if (biased && !(bias > 0.0)) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return;
    }
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        // The first line that fails ends the keyword.
        if (status != VDM_ABAINP_DATA || !FillLine(fil, set, biased, bias, twoStep))
            break;
    }
    Sort(fil, set);
}

void vdm_ABAFil_kwNGEN(vdm_ABAFil* fil, int)
{
    int line = 0, system = kRectangular;
    vis_IdTran* set = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "LINE", 3)) {
            // S, the straight line, is also what no value gives.
            const char first = vdm_ABAFil_ParamText(fil, i)[0];
            if (first != 'P' && first != 'C' && first != 'S') {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
            // 'P' and 'C' are passed on as the letters themselves, which GenerateLine compares
            // against.
            line = first == 'S' ? 0 : first;
        } else if (vdm_ABAFil_Match(param, "NSET", 3)) {
            if (!NamedSet(fil, i, &set))
                return;
        } else if (vdm_ABAFil_Match(param, "SYSTEM", 3)) {
            if (!(system = SystemType(vdm_ABAFil_ParamText(fil, i)))) {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA || !GenerateLine(fil, line, system, set))
            break;
    }
    Sort(fil, set);
}

void vdm_ABAFil_kwNMAP(vdm_ABAFil* fil, int)
{
    int type = 0;
    vis_IdTran* set = nullptr;
    bool haveSet = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "TYPE", 4)) {
            static const char* const kTypes[] = {"RECTANGULAR", "CYLINDRICAL", "SPHERICAL", "TOROIDAL", "DIAMOND"};
            const char* value = vdm_ABAFil_ParamText(fil, i);
            type = 0;
            // The first of the five names that matches to two letters wins; its position plus one
            // is the case number of MapNodes.
            for (int t = 0; t < 5 && type == 0; ++t)
                if (vdm_ABAFil_Match(value, kTypes[t], 2))
                    type = t + 1;
            if (type == 0) {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(param, "NSET", 4)) {
            haveSet = true;
            if (!(set = ExistingSet(fil, vdm_ABAFil_ParamText(fil, i))))
                return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // Without TYPE or NSET nothing is mapped.
    if (type == 0 || !haveSet)
        return;
    MapNodes(fil, type, set);
}

void vdm_ABAFil_kwNSET(vdm_ABAFil* fil, int)
{
    vdm_ABAFilSetKeyword k;
    if (!vdm_ABAFil_SetKeyword(fil, false, &k))
        return;
    // The node hash is swapped for the keyword's own while its lines are read, and restored on
    // every exit.
    vsy_IntHash* saved = fil->nodehash;
    if (k.hash)
        fil->nodehash = k.hash;
    vis_IdTran* elements = nullptr;
    if (k.elset) {
        elements = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->elemsetnames, k.elset));
        if (!elements) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_SETNOTFOUND, k.elset);
            fil->nodehash = saved;
            return;
        }
        // With ELSET, the nodes of those elements enter the set before any data line is read.
        vdm_ABAFil_ElsetNodes(fil, k.set, elements);
    }
    while (fil->ierr == 0) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        // GENERATE reads ranges, otherwise lists; the first failing line ends the keyword.
        if (status != VDM_ABAINP_DATA || !(k.generate ? GenerateSet(fil, k.set) : ListSet(fil, k.set)))
            break;
    }
    fil->nodehash = saved;
    // UNSORTED keeps the order read, but a set that took nodes from elements is always sorted.
    if (!k.unsorted || elements)
        Sort(fil, k.set);
}
