// Transformation of result states between the global and local coordinate systems.
#include <cmath>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateInternal.h"
#include "kit/model/state/vis_StateMap.h"
#include "kit/model/state/vis_StateMesh.h"

namespace {

const char* const kName = "vis_StateTransform";

enum { kCsysId = 4, kCmatId = 13, kCmatFlag = 14 };
// Keys of the element data that hold the system data of element systems: 28 for the
// local systems (1), 29 for the element systems (3).
enum { kSystemData = 28, kMaterialData = 29 };

void Fail(vis_State* s, int code, const char* detail)
{
    s->ierr = code;
    vsy_ErrorReport(kName, code, detail);
}

void Identity(double* m)
{
    for (int k = 0; k < 9; ++k)
        m[k] = k % 4 == 0 ? 1.0 : 0.0;
}

// ---- one value set ----

// v' = R^T v towards the global system, v' = R v towards the local one.
void RotateVector(const double* r, bool toGlobal, double* v)
{
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = toGlobal ? r[i] * v[0] + r[3 + i] * v[1] + r[6 + i] * v[2]
                          : r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = out[i];
}

// T' = R^T T R towards the global system, T' = R T R^T towards the local one (3x3 by rows).
void RotateMatrix(const double* r, bool toGlobal, double* t)
{
    double a[9], b[9];
    if (toGlobal) {
        vsy_MatTransMult(r, t, a); // R^T T
        vsy_MatMult(a, r, b);      // (R^T T) R
    } else {
        vsy_MatMult(r, t, a);      // R T
        vsy_MatMultTrans(a, r, b); // (R T) R^T
    }
    for (int k = 0; k < 9; ++k)
        t[k] = b[k];
}

void Transform(int datatype, int engflag, const double* r, bool toGlobal, double* v)
{
    switch (datatype) {
    case VIS_VECTOR:
        RotateVector(r, toGlobal, v);
        return;
    case VIS_SIXDOF:
        RotateVector(r, toGlobal, v);
        RotateVector(r, toGlobal, v + 3);
        return;
    case VIS_GENERALTENSOR:
        RotateMatrix(r, toGlobal, v);
        return;
    case VIS_TENSOR: { // xx, yy, zz, xy, yz, zx
        const double f = engflag ? 0.5 : 1.0;
        double t[9] = {v[0], f * v[3], f * v[5], f * v[3], v[1], f * v[4], f * v[5], f * v[4], v[2]};
        RotateMatrix(r, toGlobal, t);
        v[0] = t[0];
        v[1] = t[4];
        v[2] = t[8];
        v[3] = t[1] / f;
        v[4] = t[5] / f;
        v[5] = t[2] / f;
        return;
    }
    default:
        return;
    }
}

// ---- the call ----

struct Call
{
    vis_State* s = nullptr;
    int e = 0;          // effective system
    bool toGlobal = true;
    int room = 0;       // node list room
    int* nodes = nullptr;
    double* coords = nullptr;
    double* values = nullptr;
    std::int64_t valueRoom = 0;
    double* mats = nullptr; // nine per point, section after section
    std::int64_t matRoom = 0;
    double* aux = nullptr;  // values of the direction-cosine or rotation-angle state
    std::int64_t auxRoom = 0;
    double* data = nullptr; // system data of an element system, and its element data
    std::int64_t dataRoom = 0;
    double* natural = nullptr; // natural coordinates of an element's nodes

    ~Call()
    {
        vsy_Free(nodes);
        vsy_Free(coords);
        vsy_Free(values);
        vsy_Free(mats);
        vsy_Free(aux);
        vsy_Free(data);
        vsy_Free(natural);
    }
};

int Assoc(vis_State* s, int slot, int type, int index)
{
    int value = 0;
    vis_State_Assoc(s->gridfun, slot, type, 1, &index, &value);
    return value;
}

// The coordinate system id of one node (system type 1) or element.
int EntityCode(vis_State* s, int index)
{
    if (s->csysidtran) {
        int id = 0;
        vis_IdTranGetId(s->csysidtran, index, &id);
        return id;
    }
    return Assoc(s, s->systemtype == 1 ? VIS_GRIDFUN_NODEASSOC : VIS_GRIDFUN_ELEMASSOC, kCsysId, index);
}

// The system code c of entity id (its element's nodes in c.nodes[0..n-1]).
int Code(Call& c, int id, int n)
{
    vis_State* s = c.s;
    switch (c.e) {
    case 1:
        if (s->parenttype == s->systemtype)
            return EntityCode(s, id);
        for (int k = 0; k < n; ++k)
            if (const int code = EntityCode(s, c.nodes[k]))
                return code;
        return 0;
    case 2:
        return -18;
    case 3:
        return Assoc(s, VIS_GRIDFUN_ELEMASSOC, kCmatFlag, id) ? Assoc(s, VIS_GRIDFUN_ELEMASSOC, kCmatId, id)
                                                               : Assoc(s, VIS_GRIDFUN_ELEMASSOC, kCsysId, id);
    default:
        return 0;
    }
}

vis_CoordSys* FindSystem(Call& c, int id, int code)
{
    void* cs = nullptr;
    if (!c.s->csyshash) {
        Fail(c.s, SYS_ERROR_NULLOBJECT, "HashTable of CoordSys object");
        return nullptr;
    }
    vsy_HashTableLookup(c.s->csyshash, code, &cs);
    if (!cs) {
        c.s->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReportf(kName, SYS_ERROR_NULLOBJECT, "CoordSys object, index= %d, csysid= %d", id, code);
    }
    return static_cast<vis_CoordSys*>(cs);
}

// Matrices of coordinate system `code` for npoints points of entity id.
bool SystemMatrices(Call& c, int id, int code, int n, int npoints)
{
    vis_State* s = c.s;
    vis_CoordSys* cs = FindSystem(c, id, code);
    if (!cs)
        return false;
    if (s->parenttype == 1) {
        vis_State_Coordsdv(s->gridfun, 1, &id, c.coords);
        vis_CoordSysGlobalToLocal(cs, c.coords, c.mats);
        return true;
    }
    vis_State_Coordsdv(s->gridfun, n, c.nodes, c.coords);
    if (s->parenttype == 4 && s->childtype == 1) {
        // Per element node, at the node; with node systems each node's own.
        for (int p = 0; p < npoints; ++p) {
            const int k = p < n ? p : n - 1;
            vis_CoordSys* own = cs;
            if (s->systemtype == 1) {
                const int nodeCode = EntityCode(s, c.nodes[k]);
                if (nodeCode == 0) {
                    Identity(c.mats + 9 * p);
                    continue;
                }
                if (!(own = FindSystem(c, id, nodeCode)))
                    return false;
            }
            vis_CoordSysGlobalToLocal(own, c.coords + 3 * k, c.mats + 9 * p);
        }
        return true;
    }
    // Element values (and integration points, faces and edges): at the mean of the nodes.
    double centre[3] = {0, 0, 0};
    vsy_PointMean(c.coords, n, centre);
    vis_CoordSysGlobalToLocal(cs, centre, c.mats);
    return true;
}

// Reads the point value sets of `aux` (want values each) that belong to entity id of the
// state: its own values when the types agree, the values at the element's nodes for an
// element-node state, the element's one set for integration points, faces and edges.
// Gives the points and sections read; false when the state cannot serve the entity.
bool AuxSets(Call& c, vis_State* aux, int id, int n, int want, int* npoints, int* nsect)
{
    vis_State* s = c.s;
    const int per = (aux->derive == aux->datatype || aux->complexflag ? aux->nvals : aux->dnvals) * aux->multiplicity;
    if (per != want)
        return false;
    const bool same = aux->parenttype == s->parenttype && aux->childtype == s->childtype;
    const bool elementAux = aux->parenttype == 4 && aux->childtype == 0;
    const bool elementNode = s->parenttype == 4 && s->childtype == 1;
    if (elementNode && !same && (aux->parenttype == 1 || elementAux)) {
        int p = 0;
        return vis_State_ElemValues(aux, kName, id, n, c.nodes, c.aux, c.auxRoom, npoints, nsect, &p);
    }
    // Integration points, faces and edges may take one set of their element.
    const bool oneSet = elementAux && (s->childtype == 12 || s->parenttype == 2 || s->parenttype == 3);
    if (!same && !oneSet)
        return false;
    if (id > aux->nument)
        return false;
    int ndata = 0;
    vis_StateDataNum(aux, id, &ndata, npoints, nsect);
    if (ndata > c.auxRoom)
        return false;
    vis_StateDatadv(aux, 1, &id, c.aux);
    return true;
}

// Matrices from the direction-cosine state: the first section's for every point.
bool CosineMatrices(Call& c, int id, int n, int npoints)
{
    vis_State* s = c.s;
    vis_State* dc = s->dircos;
    if (!dc) {
        Fail(s, SYS_ERROR_NULLOBJECT, "State of direction cosines");
        return false;
    }
    int points = 0, sects = 0;
    if (!AuxSets(c, dc, id, n, 9, &points, &sects) || sects < 1 || (points != npoints && points != 1)) {
        Fail(s, SYS_ERROR_OPERATION, "Improper State of direction cosines");
        return false;
    }
    for (int p = 0; p < npoints; ++p)
        for (int k = 0; k < 9; ++k)
            c.mats[9 * p + k] = c.aux[9 * (points == 1 ? 0 : p) + k];
    return true;
}

// Matrices from the rotation-angle state: per point and, when its section count is the
// entity's, per section.
bool AngleMatrices(Call& c, int id, int n, int npoints, int nsect, bool* perSection)
{
    vis_State* s = c.s;
    vis_State* ra = s->rotang;
    int points = 0, sects = 0;
    if (!AuxSets(c, ra, id, n, 3, &points, &sects) || (points != npoints && points != 1)) {
        Fail(s, SYS_ERROR_OPERATION, "Improper State of rotation angles");
        return false;
    }
    if (sects != 1 && sects != nsect) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kName, SYS_ERROR_OPERATION, "Invalid number of sections in element %d", id);
        return false;
    }
    *perSection = sects > 1;
    for (int k = 0; k < sects; ++k)
        for (int p = 0; p < npoints; ++p) {
            const double* a = c.aux + 3 * (static_cast<std::int64_t>(k) * points + (points == 1 ? 0 : p));
            double v[3], m[9];
            for (int j = 0; j < 3; ++j)
                v[j] = a[j] * 3.141592653589793 / 180.0;
            vsy_RotVecToMat(v, m);
            double* out = c.mats + 9 * (static_cast<std::int64_t>(k) * npoints + p);
            for (int j = 0; j < 9; ++j)
                out[j] = std::fabs(m[j]) <= 1e-37 ? 0.0 : m[j];
        }
    return true;
}

// The system data of element system `code` for element id: the element data under key 28
// (local systems) or 29 (element systems), one vector per node for the codes that take
// one (a single vector serves every node), zeros where the data has no values. Fills
// c.data with at least 9 values, 3 per node.
bool SystemData(Call& c, int id, int n, int code)
{
    vis_State* s = c.s;
    const std::int64_t want = 3LL * n > 9 ? 3LL * n : 9;
    for (std::int64_t k = 0; k < want; ++k)
        c.data[k] = 0;
    if (vis_DirCosNumData(code) == 0)
        return true;
    if (!s->elemdathash) {
        Fail(s, SYS_ERROR_NULLOBJECT, "HashTable of ElemDat object");
        return false;
    }
    void* found = nullptr;
    vsy_HashTableLookup(s->elemdathash, c.e == 3 ? kMaterialData : kSystemData, &found);
    vis_ElemDat* ed = static_cast<vis_ElemDat*>(found);
    if (!ed) {
        Fail(s, SYS_ERROR_NULLOBJECT, "ElemDat object");
        return false;
    }
    // Read behind the room the system data takes; a complex entry gives two numbers each.
    const std::int64_t length = vis_ElemDat_Length(ed, id, 1);
    if (length <= 0)
        return true;
    double* read = c.data + want;
    if (want + 2 * length > c.dataRoom) {
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "ElemDat object, elem= %d, length= %d", id,
                         static_cast<int>(length));
        return false;
    }
    vis_ElemDatDatadv(ed, id, 1, read);
    if (vis_DirCosPerNode(code) && length < 3LL * n) {
        for (int k = 0; k < n && length >= 3; ++k)
            for (int j = 0; j < 3; ++j)
                c.data[3 * k + j] = read[j];
        return true;
    }
    for (std::int64_t k = 0; k < want && k < length; ++k)
        c.data[k] = read[k];
    return true;
}

// Matrices of an element-geometry system: for element-node states at each node's natural
// coordinates, for every other state (element values, integration points, faces and
// edges) at the element's centre.
bool ElementMatrices(Call& c, int id, int n, int code, int npoints)
{
    vis_State* s = c.s;
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    vis_GridFun_Topology(s->gridfun, id, &shape, &maxi, &maxj, &maxk);
    if (!SystemData(c, id, n, code))
        return false;
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    if (count != n) {
        // The geometry routines read the form's nodes: a node list of another length
        // cannot serve them.
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Element nodes, elem= %d", id);
        return false;
    }
    vis_State_Coordsdv(s->gridfun, n, c.nodes, c.coords);
    // Natural coordinates of the nodes: a polygon's entry i at the start of side i, the
    // closing entry at the first; points and polyhedra have none (the centre serves).
    const bool perNode = s->parenttype == 4 && s->childtype == 1 && shape != VIS_SHAPE_POINT &&
                         shape != VIS_SHAPE_POLYHEDRON;
    double centre[3] = {0, 0, 0};
    vis_ShapeCenterdv(shape, centre);
    if (perNode && shape == VIS_SHAPE_POLYGON) {
        for (int i = 0; i < n; ++i) {
            c.natural[3 * i] = 1;
            c.natural[3 * i + 1] = i < n - 1 ? 10.0 * i : 0.0;
            c.natural[3 * i + 2] = 0;
        }
    } else if (perNode) {
        vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, c.natural);
    }
    const int dimension = vis_ShapeDimension(shape);
    for (int p = 0; p < npoints; ++p) {
        if (p > 0 && !perNode) {
            for (int k = 0; k < 9; ++k)
                c.mats[9 * p + k] = c.mats[k];
            continue;
        }
        const double* at = perNode ? c.natural + 3 * (p < n ? p : n - 1) : centre;
        double* m = c.mats + 9 * p;
        switch (dimension) {
        case 1:
            vis_DirCosLine(maxi, code, c.data, 0.0, c.coords, at[0], m);
            break;
        case 2:
            vis_DirCosElem(shape, maxi, maxj, code, c.data, 0.0, c.coords, at, m);
            break;
        case 3:
            vis_DirCosElemCode(shape, maxi, maxj, maxk, code, c.data, 0.0, c.coords, at, m);
            break;
        default:
            vis_DirCosSpecial(code, c.data, 0.0, c.coords, m);
            break;
        }
    }
    return true;
}

// The direction cosines of every point of entity id, section after section.
bool Matrices(Call& c, int id, int n, int code, int npoints, int nsect)
{
    vis_State* s = c.s;
    bool perSection = false;
    bool ok;
    if (code == 0) {
        for (int p = 0; p < npoints; ++p)
            Identity(c.mats + 9 * p);
        ok = true;
    } else if (code > 0) {
        ok = SystemMatrices(c, id, code, n, npoints);
        if (ok && !(s->parenttype == 4 && s->childtype == 1))
            for (int p = 1; p < npoints; ++p)
                for (int k = 0; k < 9; ++k)
                    c.mats[9 * p + k] = c.mats[k];
    } else if (code == -6 || code == -7) {
        ok = CosineMatrices(c, id, n, npoints);
    } else if ((code == -18 || code == -19) && s->rotang) {
        ok = AngleMatrices(c, id, n, npoints, nsect, &perSection);
    } else {
        ok = ElementMatrices(c, id, n, code, npoints);
    }
    if (ok && !perSection)
        for (int k = 1; k < nsect; ++k)
            for (std::int64_t j = 0; j < 9LL * npoints; ++j)
                c.mats[9LL * k * npoints + j] = c.mats[j];
    return ok;
}

// Reads, transforms and stores the values of entity id in the current complex mode.
void Convert(Call& c, int id, int npoints, int nsect)
{
    vis_State* s = c.s;
    int ndata = 0, np = 0, ns = 0;
    vis_StateDataNum(s, id, &ndata, &np, &ns);
    if (ndata > c.valueRoom)
        return;
    vis_StateDatadv(s, 1, &id, c.values);
    const std::int64_t sets = static_cast<std::int64_t>(npoints) * nsect;
    for (std::int64_t k = 0; k < sets && (k + 1) * s->nvals <= ndata; ++k)
        Transform(s->datatype, s->strainflag, c.mats + 9 * k, c.toGlobal, c.values + k * s->nvals);
    vis_StateSetDatadv(s, id, c.values);
}

bool Allocate(Call& c)
{
    vis_State* s = c.s;
    int maxvalues = 0, maxpoints = 0, maxsects = 0;
    vis_StateDataMax(s, &maxvalues, &maxpoints, &maxsects);
    const int nelem = s->parenttype == 1 ? vis_GridFun_Number(s->gridfun, 4) : s->nument;
    c.room = vis_State_MaxElemNode(s->gridfun, nelem);
    c.valueRoom = maxvalues > 9 ? maxvalues : 9;
    const std::int64_t points = maxpoints > c.room ? maxpoints : c.room;
    c.matRoom = 9 * points * (maxsects > 1 ? maxsects : 1);
    c.nodes = static_cast<int*>(vsy_MallocArray(c.room, sizeof(int)));
    c.coords = static_cast<double*>(vsy_MallocArray(3LL * c.room, sizeof(double)));
    c.values = static_cast<double*>(vsy_MallocArray(c.valueRoom, sizeof(double)));
    c.mats = static_cast<double*>(vsy_MallocArray(c.matRoom, sizeof(double)));
    // System data (3 per node, at least 9) and behind it an element-data entry of up to a
    // general tensor per node, complex.
    c.dataRoom = 3LL * c.room + 9 + 2LL * 9 * c.room + 18;
    c.data = static_cast<double*>(vsy_MallocArray(c.dataRoom, sizeof(double)));
    c.natural = static_cast<double*>(vsy_MallocArray(3LL * c.room + 3, sizeof(double)));
    bool ok = c.nodes && c.coords && c.values && c.mats && c.data && c.natural;
    vis_State* aux = c.e == 2 ? s->rotang : s->dircos;
    if (ok && aux) {
        int av = 0, ap = 0, as = 0;
        vis_StateDataMax(aux, &av, &ap, &as);
        c.auxRoom = static_cast<std::int64_t>(c.room) * (av > 9 ? av : 9);
        c.aux = static_cast<double*>(vsy_MallocArray(c.auxRoom, sizeof(double)));
        ok = c.aux != nullptr;
    }
    return ok;
}

} // namespace

void vis_StateTransform(vis_State* state, int system, vis_Group* group)
{
    vis_State* s = state;
    const int dt = s->datatype;
    if (dt != VIS_VECTOR && dt != VIS_TENSOR && dt != VIS_GENERALTENSOR && dt != VIS_ELEMENTRESULT && dt != VIS_SIXDOF)
        return;
    if (dt == VIS_ELEMENTRESULT) {
        Fail(s, SYS_ERROR_OPERATION, "Can not transform element resultants");
        return;
    }
    if (system < 0 || system > 3) {
        s->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "system= %d", system);
        return;
    }
    if (!vis_State_HasStorage(s) || system == s->system)
        return;
    if (s->system != 0 && system != 0) {
        Fail(s, SYS_ERROR_OPERATION, "Transform requires a global system");
        return;
    }
    if (s->complexflag && (s->complexmode != 5 || s->magphaseflag)) {
        Fail(s, SYS_ERROR_OPERATION, "Transform requires real/imaginary data");
        return;
    }
    int err = 0;
    if (group && vis_GroupCheck(group, s->nument, s->parenttype, 0, &err)) {
        Fail(s, err, "Group object");
        return;
    }
    if (!s->gridfun) {
        Fail(s, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    Call c;
    c.s = s;
    c.e = s->system != 0 ? s->system : system;
    c.toGlobal = system == 0;
    if (c.e == 2 && !s->rotang) {
        Fail(s, SYS_ERROR_NULLOBJECT, "State RotAng object");
        return;
    }
    if (!Allocate(c)) {
        Fail(s, SYS_ERROR_MEMORY, "Malloc work array");
        return;
    }

    // Stored values of every section, one part at a time.
    const int mode = s->complexmode, derive = s->derive, dnvals = s->dnvals, dtype = s->dtype;
    const int section = s->section;
    vis_State* ra = c.e == 2 ? s->rotang : nullptr;
    const int raSection = ra ? ra->section : 0;
    s->derive = s->datatype;
    s->dnvals = s->nvals;
    s->dtype = s->datatype;
    s->section = 0;
    if (ra && ra->sectflag)
        ra->section = 0;
    s->system = c.e;
    const bool complex = s->complexflag != 0;

    const int meshNodes = vis_GridFun_Number(s->gridfun, 1) > 0 ? vis_GridFun_Number(s->gridfun, 1) : INT32_MAX;
    const bool nodeLists = s->gridfun->funcs[VIS_GRIDFUN_ELEMNODE] != nullptr;
    for (int id = 1; id <= s->nument && !s->ierr; ++id) {
        if (!vis_GroupIndexFlag(group, id) || !s->status[id])
            continue;
        int n = 0;
        if (s->parenttype != 1 && nodeLists && !vis_State_ElemNodes(s->gridfun, id, c.room, meshNodes, &n, c.nodes)) {
            s->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Element nodes, elem= %d", id);
            break;
        }
        const int code = Code(c, id, n);
        if (s->parenttype == 1 && (c.e == 3 || (c.e == 1 && code < 0))) {
            Fail(s, SYS_ERROR_OPERATION, "Element system applied to node");
            break;
        }
        if (code != 0 && s->parenttype != 1 && n == 0) {
            s->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Element nodes, elem= %d", id);
            break;
        }
        int ndata = 0, npoints = 0, nsect = 0;
        if (complex)
            vis_StateSetComplexMode(s, 1);
        vis_StateDataNum(s, id, &ndata, &npoints, &nsect);
        if (static_cast<std::int64_t>(npoints) * (nsect > 1 ? nsect : 1) * 9 > c.matRoom) {
            s->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Data size, ndat= %d", ndata);
            break;
        }
        if (!Matrices(c, id, n, code, npoints, nsect))
            break;
        Convert(c, id, npoints, nsect);
        if (complex) {
            vis_StateSetComplexMode(s, 3);
            Convert(c, id, npoints, nsect);
        }
    }

    if (complex)
        vis_StateSetComplexMode(s, mode);
    s->derive = derive;
    s->dnvals = dnvals;
    s->dtype = dtype;
    s->section = section;
    if (ra)
        ra->section = raSection;
    s->system = system;
}
