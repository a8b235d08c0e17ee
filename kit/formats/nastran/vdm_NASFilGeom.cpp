// Element geometry records of the Nastran libraries (vdm_NASFilGeom.h): their builders,
// the post-passes that resolve them and the fillers of their datasets.
#include "kit/formats/nastran/vdm_NASFilGeom.h"

#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"

namespace {

const double kPi = 3.14159265358979323846;
// Association values written by the builders and post-passes. kOrientByNode goes into the system
// association of an element whose orientation comes from a node. The other two go into the
// material-system association, one for shells and one for other elements.
enum { kOrientByNode = -2, kShellMatSys = -26, kVectorMatSys = -4 };
// Dataset identifiers that vdm_NASFil_GetShellThick answers; any other identifier returns before a
// record is read.
enum { kThickness = 1050, kFiberBottom = 1053, kFiberTop = 1054, kOffset = 1055 };
// vis_EProp value types that vdm_NASFil_GetShellThick reads: the shell thickness and the bottom
// and top fibre distances.
enum { kThicknessValue = 7, kZ1Value = 12, kZ2Value = 13 };

// Appends a record to the list, which is made by the first one.
template <typename Record> int Append(vsy_Concat** list, const Record& record)
{
    // The first record makes the list, so a caller may start from a null list; when it cannot be
    // made, the record is dropped and SYS_ERROR_MEMORY returned.
    if (!*list) {
        *list = vsy_ConcatBegin();
        if (!*list)
            return SYS_ERROR_MEMORY;
    }
    // A list that once ran out of memory takes nothing more: every later record fails too.
    if ((*list)->failed)
        return SYS_ERROR_MEMORY;
    // The record is stored with its byte size, which vdm_NASFil_ForEachRecord compares to pick out
    // records of one type.
    vsy_ConcatAdd(*list, static_cast<int>(sizeof record), &record);
    // Any error the list has recorded, from this add or an earlier one, is reported as
    // SYS_ERROR_MEMORY.
    return vsy_ObjectError(*list) != 0 ? SYS_ERROR_MEMORY : 0;
}

bool NonZero(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (v[k] != 0.0 || std::isnan(v[k]))
            return true;
    return false;
}

// value starts at 0, and that is what is returned if the call leaves it unwritten.
int ElemAssoc(vis_Connect* c, int type, int index)
{
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &index, &value);
    return value;
}

int NodeAssoc(vis_Connect* c, int type, int node)
{
    int value = 0;
    vis_ConnectNodeAssoc(c, type, 1, &node, &value);
    return value;
}

// Element indices run from 1 to the model's element count; 0 and negative indices fail.
bool ValidElement(vis_Connect* c, int index)
{
    int nodes = 0, elems = 0;
    vis_ConnectInq(c, &nodes, &elems);
    return index >= 1 && index <= elems;
}

// The element's node list; n = 0 for an index outside the model.
const int* ElemNodes(vis_Connect* c, int index, int* n)
{
    *n = 0;
    int* nodes = nullptr;
    if (ValidElement(c, index))
        vis_ConnectElemNodePtr(c, index, n, &nodes);
    return nodes;
}

// Accepts node indices from 1 to the node count. Otherwise it returns false and leaves x as it
// was, which lets vdm_NASFil_ResolveBeamOrient keep the given vector when the orientation node is
// out of range.
bool NodeCoords(vis_Connect* c, int node, double x[3])
{
    int nodes = 0, elems = 0;
    vis_ConnectInq(c, &nodes, &elems);
    if (node < 1 || node > nodes)
        return false;
    vis_ConnectCoordsdv(c, 1, &node, x);
    return true;
}

// A null table, or an id the table lacks, gives null.
vis_CoordSys* System(vsy_HashTable* systems, int id)
{
    void* found = nullptr;
    if (systems)
        vsy_HashTableLookup(systems, id, &found);
    return static_cast<vis_CoordSys*>(found);
}

// A vector given in the system, at the point, in global components.
void ToGlobal(vis_CoordSys* cs, const double point[3], double v[3])
{
    // m's rows are the local axes, so g is v[0] times row 1 plus v[1] times row 2 plus v[2] times
    // row 3; for example v = (1, 0, 0) becomes the system's local x axis at the point.
    double m[9];
    vis_CoordSysGlobalToLocal(cs, point, m);
    double g[3];
    for (int i = 0; i < 3; ++i)
        g[i] = v[0] * m[i] + v[1] * m[3 + i] + v[2] * m[6 + i];
    std::memcpy(v, g, sizeof g);
}

// The displacement system of the node, when the table holds it, turns the vector.
void FromNodeSystem(vis_Connect* c, vsy_HashTable* systems, int node, double v[3])
{
    // A node outside the model, a node without a displacement system (association 0) or a system
    // the table lacks each leave v unchanged.
    double x[3];
    if (!NodeCoords(c, node, x))
        return;
    const int cd = NodeAssoc(c, VIS_ASSOC_CSYS, node);
    if (cd == 0)
        return;
    if (vis_CoordSys* cs = System(systems, cd))
        ToGlobal(cs, x, v);
}

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(double v[3])
{
    // A zero vector stays zero instead of being divided by its length.
    const double length = std::sqrt(Dot(v, v));
    if (length > 0.0)
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
}

// The first three nodes' coordinates; false when the element has fewer.
bool FirstThree(vis_Connect* c, int index, double p[9])
{
    int n = 0;
    const int* nodes = ElemNodes(c, index, &n);
    if (n < 3)
        return false;
    for (int k = 0; k < 3; ++k)
        if (!NodeCoords(c, nodes[k], p + 3 * k))
            return false;
    return true;
}

// The unit normal of the first three points (left as it is when of length 0) and the
// direction from the first to the second.
void PlaneOf(const double p[9], double normal[3], double x[3])
{
    // Normal = (p2 - p1) x (p3 - p1); for p1 = (0,0,0), p2 = (1,0,0), p3 = (0,1,0) it is (0,0,1)
    // and x is (1,0,0), which is left unnormalised.
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = p[3 + k] - p[k];
        b[k] = p[6 + k] - p[k];
    }
    Cross(a, b, normal);
    Normalise(normal);
    std::memcpy(x, a, sizeof a);
}

// The material angle of a shell whose material system is mcid (0 the global one): the
// angle in degrees, about the shell's normal, from its first edge to the projection of
// the system's x axis. False when the system is needed and missing.
bool ShellAngle(vis_Connect* c, vsy_HashTable* systems, int index, int mcid, double* theta)
{
    double p[9];
    // Fewer than three nodes, or a node outside the model, gives false and leaves *theta as it
    // was.
    if (!FirstThree(c, index, p))
        return false;
    double normal[3], edge[3];
    PlaneOf(p, normal, edge);
    // frame starts as the identity (the global axes) for mcid 0; otherwise it takes the system's
    // axes at the first node.
    double e[9], m[9], frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int degenerate = 0;
    // e holds the element frame as three rows: e is its x axis, from the first edge, and e + 6 its
    // z axis, the normal.
    vsy_FrameFromZX(e, normal, edge, &degenerate);
    if (mcid > 0) {
        vis_CoordSys* cs = System(systems, mcid);
        if (!cs)
            return false;
        vis_CoordSysGlobalToLocal(cs, p, frame);
    }
    // m shares e's z axis and takes its x axis from frame's first row, the material x axis, so
    // Dot(e, m) is the cosine between the element x axis and the projected material x axis.
    vsy_FrameFromZX(m, e + 6, frame, &degenerate);
    double cosine = Dot(e, m);
    // Rounding can push the dot product just past ±1, where acos would give NaN.
    cosine = cosine < -1.0 ? -1.0 : cosine > 1.0 ? 1.0 : cosine;
    double angle = std::acos(cosine) * 180.0 / kPi;
    double turn[3];
    Cross(e, m, turn);
    // The sign of the turn about the normal keeps the result in [0, 360). A material x at +90°
    // gives a cross product along the normal and 90; at -90° the cross product points against the
    // normal, giving 360 - 90 = 270.
    if (Dot(e + 6, turn) < 0.0)
        angle = 360.0 - angle;
    *theta = angle;
    return true;
}

} // namespace

// ---------------------------------------------------------------- builders

int vdm_NASFil_AddBeamOffsets(vsy_Concat** list, int index, const double a[3], const double b[3])
{
    if (!NonZero(a, 3) && !NonZero(b, 3))
        return 0;
    // Zero-initialised, so ocid is 0 and s is 0.0 in a beam's record.
    vdm_NASFilBeamOffset r = {};
    r.index = index;
    std::memcpy(r.a, a, sizeof r.a);
    std::memcpy(r.b, b, sizeof r.b);
    return Append(list, r);
}

int vdm_NASFil_AddBushOffset(vsy_Concat** list, int index, int ocid, double s, const double v[3])
{
    vdm_NASFilBeamOffset r = {};
    r.index = index;
    r.ocid = ocid;
    // With ocid -1, vdm_NASFil_ResolveOffsets later turns s into both end offsets. Otherwise the
    // vector is stored as the offset at end A.
    if (ocid == -1)
        r.s = s;
    else
        std::memcpy(r.a, v, sizeof r.a);
    return Append(list, r);
}

int vdm_NASFil_SetBeamOrient(vsy_Concat** list, vis_Connect* connect, int index, int g0, const double v[3], int cid)
{
    // A system above 0, or neither node nor vector, is stored as the element's system association
    // only; with cid above 0, g0 and v are not kept.
    if (cid > 0 || (g0 == 0 && !NonZero(v, 3))) {
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CSYS, index, cid);
        return 0;
    }
    vdm_NASFilOrient r = {};
    r.index = index;
    r.g0 = g0;
    std::memcpy(r.v, v, sizeof r.v);
    // The -2 marker tells vdm_NASFil_ResolveBeamOrient to replace v by the orientation node's
    // coordinates. Without a node, the vector is instead turned from the first node's displacement
    // system.
    if (g0 != 0) {
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CSYS, index, kOrientByNode);
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_ORIENTNODE, index, g0);
    }
    return Append(list, r);
}

int vdm_NASFil_SetMatOrient(vsy_Concat** list, vis_Connect* connect, int index, int mcid, double theta)
{
    vdm_NASFilMatOrient r = {};
    r.mcid = mcid;
    // The system record keeps theta 0. vdm_NASFil_ResolveMatOrient derives a shell's angle from
    // the system, or gives another element the system as its association.
    if (index > 0 && mcid >= 0) {
        vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATFLAG, index, 1);
        r.index = index;
        return Append(list, r);
    }
    // Element named by id: resolved later through vis_ConnectElemIndex, with no association set
    // now.
    if (index < 0) {
        r.userid = -index;
        return Append(list, r);
    }
    // From here, a record is kept only for mcid -1 or a non-zero angle.
    if (mcid != -1 && theta == 0.0)
        return 0;
    const bool shell = ElemAssoc(connect, VIS_ASSOC_CLASS, index) == VDM_NASFIL_KIND_SHELL;
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATFLAG, index, 1);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATSYS, index, shell ? kShellMatSys : kVectorMatSys);
    // A shell with mcid -1 and angle 0 gets the associations but no record.
    if (shell && theta == 0.0)
        return 0;
    r.index = index;
    r.theta = theta;
    // v = (1, 0, 0) stays as the direction when vdm_NASFil_AngleToVector leaves v untouched, which
    // happens for an element neither shell nor solid.
    r.v[0] = 1.0;
    return Append(list, r);
}

int vdm_NASFil_AddShellThick(vsy_Concat** list, int index, int tflag, const double t[4], double zoffs)
{
    vdm_NASFilShellThick r = {};
    r.index = index;
    r.tflag = tflag;
    r.t[0] = t[0];
    // For example t = (0.1, 0, 0.2, -1) is stored as (0.1, 0.1, 0.2, 0.1).
    for (int k = 1; k < 4; ++k)
        r.t[k] = t[k] > 0.0 ? t[k] : t[0];
    r.zoffs = zoffs;
    return Append(list, r);
}

int vdm_NASFil_AngleToVector(vis_Connect* connect, int index, double angle, double v[3])
{
    const int kind = ElemAssoc(connect, VIS_ASSOC_CLASS, index);
    if (kind == VDM_NASFIL_KIND_SHELL) {
        // A shell keeps the angle itself, in degrees, in v[0], not a direction.
        v[0] = angle;
        v[1] = v[2] = 0.0;
        return 0;
    }
    if (kind != VDM_NASFIL_KIND_SOLID)
        return kind;
    // normal starts at zero, so an element without three usable nodes takes the xy-plane branch.
    double p[9], normal[3] = {0.0, 0.0, 0.0}, edge[3];
    if (FirstThree(connect, index, p))
        PlaneOf(p, normal, edge);
    double d[3];
    // A normal mostly along y puts the element near the xz plane, where the angle turns from x
    // towards -z. Otherwise it turns in the xy plane from x towards y.
    if (std::fabs(normal[1]) > 0.9) {
        const double a = -angle * kPi / 180.0;
        d[0] = std::cos(a), d[1] = 0.0, d[2] = std::sin(a);
    } else {
        const double a = angle * kPi / 180.0;
        d[0] = std::cos(a), d[1] = std::sin(a), d[2] = 0.0;
    }
    // Clears rounding noise: 90° gives cos ≈ 6e-17, zeroed here, so the direction is exactly (0,
    // 1, 0).
    for (double& x : d)
        if (std::fabs(x) <= 1e-12)
            x = 0.0;
    Normalise(d);
    std::memcpy(v, d, sizeof d);
    return 0;
}

// ---------------------------------------------------------------- post-passes

void vdm_NASFil_ResolveBeamOrient(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems)
{
    vdm_NASFil_ForEachRecord<vdm_NASFilOrient>(list, [&](vdm_NASFilOrient& r) {
        if (!ValidElement(connect, r.index))
            return;
        // For a node-oriented element, v becomes the orientation node's coordinates, a position
        // and not a direction.
        if (ElemAssoc(connect, VIS_ASSOC_CSYS, r.index) == kOrientByNode) {
            // The orientation node's index (its id turned into one with the element lists).
            const int node = ElemAssoc(connect, VIS_ASSOC_ORIENTNODE, r.index);
            NodeCoords(connect, node, r.v);
            return;
        }
        // A given vector is in the first node's displacement system and becomes global here.
        int n = 0;
        const int* nodes = ElemNodes(connect, r.index, &n);
        if (n > 0)
            FromNodeSystem(connect, systems, nodes[0], r.v);
    });
}

void vdm_NASFil_ResolveOffsets(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems)
{
    vdm_NASFil_ForEachRecord<vdm_NASFilBeamOffset>(list, [&](vdm_NASFilBeamOffset& r) {
        int n = 0;
        const int* nodes = ElemNodes(connect, r.index, &n);
        if (n == 0)
            return;
        // Bars and beams give each end offset in its own node's displacement system.
        if (ElemAssoc(connect, VIS_ASSOC_CLASS, r.index) == VDM_NASFIL_KIND_BEAM) {
            FromNodeSystem(connect, systems, nodes[0], r.a);
            if (n > 1)
                FromNodeSystem(connect, systems, nodes[1], r.b);
            return;
        }
        // d, from node 1 to node 2, stays zero for a one-node element or a node outside the model.
        double p[3] = {0.0, 0.0, 0.0}, q[3] = {0.0, 0.0, 0.0}, d[3] = {0.0, 0.0, 0.0};
        if (n > 1 && NodeCoords(connect, nodes[0], p) && NodeCoords(connect, nodes[1], q))
            for (int k = 0; k < 3; ++k)
                d[k] = q[k] - p[k];
        // Nodes (0,0,0), (2,0,0) and s = 0.5 give a = (1,0,0) and b = (-1,0,0): both ends reach
        // the same point (1,0,0).
        if (r.ocid == -1) {
            for (int k = 0; k < 3; ++k) {
                r.a[k] = r.s * d[k];
                r.b[k] = (r.s - 1.0) * d[k];
            }
            return;
        }
        // With ocid above 0, the vector is turned at node 1 from that system; with ocid 0, or a
        // system the table lacks, it stays as given.
        vis_CoordSys* cs = r.ocid > 0 ? System(systems, r.ocid) : nullptr;
        if (cs && NodeCoords(connect, nodes[0], p))
            ToGlobal(cs, p, r.a);
        // b = a - d makes node 2 plus b land on node 1 plus a.
        for (int k = 0; k < 3; ++k)
            r.b[k] = r.a[k] - d[k];
    });
}

void vdm_NASFil_ResolveMatOrient(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems, float* angles)
{
    vdm_NASFil_ForEachRecord<vdm_NASFilMatOrient>(list, [&](vdm_NASFilMatOrient& r) {
        int index = r.index;
        // Records from a negative index name the element by id and are looked up only now, after
        // the model is read.
        if (index == 0)
            vis_ConnectElemIndex(connect, r.userid, &index);
        if (!ValidElement(connect, index))
            return;
        if (r.mcid >= 0) {
            if (ElemAssoc(connect, VIS_ASSOC_CLASS, index) == VDM_NASFIL_KIND_SHELL) {
                vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATSYS, index, kShellMatSys);
                // When the system is missing or the shell has fewer than three nodes, the record
                // stays unresolved and its direction keeps its zeros.
                if (!ShellAngle(connect, systems, index, r.mcid, &r.theta))
                    return;
            } else if (r.mcid > 0) {
                // A non-shell element uses the system directly as its association; mcid 0 sets
                // nothing.
                vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATFLAG, index, 1);
                vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATSYS, index, r.mcid);
            }
        }
        // A system whose derived angle is exactly 0 leaves the direction zero, as a shell without
        // orientation would.
        if (r.mcid != -1 && r.theta == 0.0)
            return;
        // angles must hold one float per element, at index - 1.
        if (angles)
            angles[index - 1] = static_cast<float>(r.theta);
        vdm_NASFil_AngleToVector(connect, index, r.theta, r.v);
    });
}

bool vdm_NASFil_MassOffset(vis_Connect* connect, vsy_HashTable* systems, int index, int cid, double offset[3])
{
    int n = 0;
    const int* nodes = ElemNodes(connect, index, &n);
    double x[3];
    // cid 0 means the offset is already global, so there is nothing to turn.
    if (n < 1 || cid == 0 || !NodeCoords(connect, nodes[0], x))
        return false;
    // Centre of gravity (1,2,5) at node (1,2,3) becomes (0,0,2).
    if (cid == -1) {
        for (int k = 0; k < 3; ++k)
            offset[k] -= x[k];
        return true;
    }
    vis_CoordSys* cs = cid > 0 ? System(systems, cid) : nullptr;
    // A zero offset has nothing to turn and returns false.
    if (!cs || !NonZero(offset, 3))
        return false;
    ToGlobal(cs, x, offset);
    return true;
}

// ---------------------------------------------------------------- fillers

void vdm_NASFil_GetOrientVectors(vsy_Concat* list, vis_Connect* connect, float* values, std::int64_t length)
{
    (void)connect;
    auto put = [&](int index, const double* v) {
        // Element 4 writes values[9..11], so it needs length of at least 12.
        const std::int64_t at = 3 * (static_cast<std::int64_t>(index) - 1);
        if (index < 1 || at + 3 > length)
            return;
        for (int k = 0; k < 3; ++k)
            values[at + k] = static_cast<float>(v[k]);
    };
    // Both record kinds carry an element index and a vector; the list holds one kind.
    vdm_NASFil_ForEachRecord<vdm_NASFilOrient>(list, [&](vdm_NASFilOrient& r) { put(r.index, r.v); });
    // Both passes run over the same list; each visits only the records whose byte size matches its
    // type.
    vdm_NASFil_ForEachRecord<vdm_NASFilMatOrient>(list, [&](vdm_NASFilMatOrient& r) { put(r.index, r.v); });
}

void vdm_NASFil_GetOffsetVectors(vsy_Concat* list, vis_Connect* connect, double* values, std::int64_t length)
{
    vdm_NASFil_ForEachRecord<vdm_NASFilBeamOffset>(list, [&](vdm_NASFilBeamOffset& r) {
        int n = 0;
        ElemNodes(connect, r.index, &n);
        if (n == 0)
            return;
        std::int64_t first = 0;
        // first is the position of the element's first node among all element nodes, as the call
        // gives it; each entry has three doubles.
        vis_ConnectIndElemNodeLng(connect, r.index, &first);
        if (3 * (first + n) > length)
            return;
        std::memcpy(values + 3 * first, r.a, sizeof r.a);
        // Only a two-node element gets offset B, at its second node.
        if (n == 2)
            std::memcpy(values + 3 * (first + 1), r.b, sizeof r.b);
    });
}

void vdm_NASFil_GetShellThick(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* eprops, int useproperty, int id,
                              double* values, std::int64_t length)
{
    // Returns before any record is read when the identifier is not one of the four.
    if (id != kThickness && id != kFiberBottom && id != kFiberTop && id != kOffset)
        return;
    // The element's shell property; null (skip) when it has one that is not a shell.
    auto property = [&](int index, bool* skip) -> vis_EProp* {
        void* found = nullptr;
        if (eprops)
            vsy_HashTableLookup(eprops, ElemAssoc(connect, VIS_ASSOC_PROPERTY, index), &found);
        auto* p = static_cast<vis_EProp*>(found);
        int eclass = 0;
        if (p)
            vis_EPropGetClass(p, &eclass);
        *skip = p && eclass != VDM_NASFIL_KIND_SHELL;
        return *skip ? nullptr : p;
    };
    auto stored = [](vis_EProp* p, int type) {
        int flag = 0;
        if (p)
            vis_EPropValueFlag(p, type, &flag);
        return flag == 1;
    };
    vdm_NASFil_ForEachRecord<vdm_NASFilShellThick>(list, [&](vdm_NASFilShellThick& r) {
        int count = 0;
        const int* nodes = ElemNodes(connect, r.index, &count);
        (void)nodes;
        if (count == 0)
            return;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(connect, r.index, &shape, &maxi, &maxj, &maxk);
        vis_ShapeNumCorn(shape, 0, &n);
        // Only shells with 1 to 4 corners, and at least as many nodes as corners, are written.
        if (n < 1 || n > 4 || n > count)
            return;
        double corner[4];
        bool skip = false;
        // The offset dataset writes the same value at every corner.
        if (id == kOffset) {
            for (double& v : corner)
                v = r.zoffs;
        } else {
            std::memcpy(corner, r.t, sizeof corner);
            if (useproperty)
                corner[0] = 0.0;
            // A first thickness not above 0 takes the shell property's thickness, written from
            // corner[0]. Without a property, or when the property does not hold the value, the
            // record's values stay.
            if (corner[0] <= 0.0) {
                vis_EProp* p = property(r.index, &skip);
                if (skip)
                    return;
                if (stored(p, kThicknessValue))
                    vis_EPropValueDouble(p, kThicknessValue, corner);
            }
            if (id != kThickness) {
                vis_EProp* p = property(r.index, &skip);
                if (skip)
                    return;
                // Without a property fibre value, a thickness of 0.2 gives -0.1 at the bottom and
                // 0.1 at the top.
                const int type = id == kFiberBottom ? kZ1Value : kZ2Value;
                if (stored(p, type))
                    vis_EPropValueDouble(p, type, corner);
                else
                    for (double& v : corner)
                        v *= id == kFiberBottom ? -0.5 : 0.5;
            }
        }
        std::int64_t first = 0;
        vis_ConnectIndElemNodeLng(connect, r.index, &first);
        // The whole node range of the element must fit in the caller's array, not only its
        // corners.
        if (first < 0 || first + count > length)
            return;
        double* at = values + first;
        std::memcpy(at, corner, static_cast<std::size_t>(n) * sizeof(double));
        // For a quadratic element (maxi 3), the midside values are filled from the corner values
        // written just above.
        if (maxi == 3)
            vis_ShapeMidsidedv(shape, maxi, maxj, maxk, 1, at);
    });
}
