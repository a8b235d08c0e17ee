/*
 * Keeps a coordinate system's definition and its built frame in csys. The definition is one of
 * three kinds: origin and cosines, three mesh nodes, or three points, which may be given in
 * another system. A vector definition is built at once. Node and point definitions only clear
 * resolved, and vis_CoordSysResolve builds them later. Resolution first builds every system that
 * the points are given in, looked up by id in the attached hash table, using an explicit path of
 * Pending records that grows as needed. Gather collects each system's points and references, and
 * Build makes the frame once they are global. The grid functions, id translation and table are
 * attached but not owned; a property set is owned only after Copy creates one.
 */
#include "kit/model/objects/vis_CoordSys.h"

#include <cmath>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Object.h"

namespace {

// Used as the initial cosines, so a new system has no rotation.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const char* const kResolve = "vis_CoordSysResolve";

// Stores the code in the system's error field and reports it under the operation's name with one
// integer in the format.
void Fail(vis_CoordSys* cs, const char* name, int code, const char* format, int value)
{
    cs->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Definition 3 from the stored origin and cosines.
void SetVectors(vis_CoordSys* cs)
{
    // Marks the system resolved immediately, because an origin and cosines need neither the mesh
    // nor another system.
    cs->definition = VIS_COORDSYS_VECTORS;
    cs->resolved = 1;
    vsy_CSysSetMatrix(cs->csys, cs->type, cs->origin, cs->cosines);
}

void ReleasePropSet(vis_CoordSys* cs)
{
    // Only a set created by Copy is owned and freed; an attached set is just dropped.
    if (cs->ownpropset)
        vsy_PropSetEnd(cs->propset);
    cs->propset = nullptr;
    cs->ownpropset = 0;
}

// One system on the path of a resolution, with the points it is built from and the
// systems those points are given in.
struct Pending
{
    vis_CoordSys* cs;
    double points[9];
    int nrefs;
    int refs[3];  // system ids
    int masks[3]; // the points (bits 0..2) given in each
    // The reference is not advanced while a referenced system is pushed, so after that system is
    // built the loop retries the same reference and now finds it resolved.
    int next;     // the first reference not yet applied
};

// The defining points of a system and the systems they are given in; false (reported)
// when the mesh cannot give them.
bool Gather(Pending& p)
{
    vis_CoordSys* cs = p.cs;
    p.nrefs = 0;
    p.next = 0;
    // All three points are given in refid, so mask 7 covers bits 0..2; a refid of 0 adds no
    // reference and the points are used as they are.
    if (cs->definition == VIS_COORDSYS_POINTS) {
        std::memcpy(p.points, cs->points, sizeof p.points);
        if (cs->refid != 0) {
            p.refs[0] = cs->refid;
            p.masks[0] = 7;
            p.nrefs = 1;
        }
        return true;
    }
    vis_GridFun* gf = cs->gridfun;
    // The report names the missing object: the id translation when it is absent, otherwise the
    // grid functions.
    if (!cs->idtran || !gf || !gf->funcs[VIS_GRIDFUN_NODEASSOC] || !gf->funcs[VIS_GRIDFUN_COORDSDV]) {
        Fail(cs, kResolve, SYS_ERROR_NULLOBJECT, "objecttype= %d", cs->idtran ? VIS_OBJ_GRIDFUN : VIS_OBJ_IDTRAN);
        return false;
    }
    // Stays -1 when there is no count function, so only the lower bound 1 is checked below.
    int numnodes = -1;
    if (gf->funcs[VIS_GRIDFUN_NUMBER])
        reinterpret_cast<vis_GridFunNumber*>(gf->funcs[VIS_GRIDFUN_NUMBER])(gf->obj, 1, &numnodes);
    int indices[3];
    for (int i = 0; i < 3; ++i) {
        indices[i] = 0;
        // The index is zeroed first so that a node the translation does not find fails the check.
        vis_IdTranIndex(cs->idtran, cs->nodes[i], &indices[i]);
        if (indices[i] < 1 || (numnodes >= 0 && indices[i] > numnodes)) {
            Fail(cs, kResolve, SYS_ERROR_VALUE, "node= %d", cs->nodes[i]);
            return false;
        }
    }
    int systems[3] = {0, 0, 0};
    // Each node's associated value is taken as the id of the system its coordinates are given in;
    // 0 means the coordinates are used as they are and the node is skipped below.
    reinterpret_cast<vis_GridFunAssoc*>(gf->funcs[VIS_GRIDFUN_NODEASSOC])(gf->obj, 9, 3, indices, systems);
    reinterpret_cast<vis_GridFunCoordsdv*>(gf->funcs[VIS_GRIDFUN_COORDSDV])(gf->obj, 3, indices, p.points);
    // Merges nodes with equal systems: nodes 1 and 3 in system 5 and node 2 in system 7 give refs
    // {5,7} and masks {5,2}.
    for (int i = 0; i < 3; ++i) {
        if (systems[i] == 0)
            continue;
        int r = 0;
        while (r < p.nrefs && p.refs[r] != systems[i])
            ++r;
        if (r == p.nrefs) {
            p.refs[r] = systems[i];
            p.masks[r] = 0;
            ++p.nrefs;
        }
        p.masks[r] |= 1 << i;
    }
    return true;
}

// Builds the frame of a system whose points are all global now.
void Build(const Pending& p)
{
    vis_CoordSys* cs = p.cs;
    vsy_CSysSetPoints(cs->csys, cs->framekind, cs->type, p.points, p.points + 3, p.points + 6);
    cs->resolved = 1;
}

// Resolves cs and, first, every system its points are given in, depth first on an explicit
// path (a chain of references may be as long as the model has systems).
void Resolve(vis_CoordSys* root)
{
    // Starts with room for 8 systems and doubles when full, so the path depth is limited only by
    // memory.
    int capacity = 8;
    Pending* path = static_cast<Pending*>(vsy_MallocArray(capacity, sizeof(Pending)));
    if (!path) {
        Fail(root, kResolve, SYS_ERROR_MEMORY, "depth= %d", capacity);
        return;
    }
    int n = 1;
    path[0].cs = root;
    // Flags the systems on the path, so a reference back to one of them is detected as a loop.
    root->resolving = 1;
    bool ok = Gather(path[0]);
    while (ok && n > 0) {
        Pending& top = path[n - 1];
        vis_CoordSys* cs = top.cs;
        vis_CoordSys* next = nullptr;
        while (top.next < top.nrefs) {
            const int id = top.refs[top.next];
            void* found = nullptr;
            if (cs->table)
                vsy_HashTableLookup(cs->table, id, &found);
            vis_CoordSys* ref = static_cast<vis_CoordSys*>(found);
            if (!ref) {
                cs->ierr = SYS_ERROR_OPERATION;
                vsy_ErrorReport(kResolve, SYS_ERROR_OPERATION, "");
                ok = false;
                break;
            }
            // A vector-defined reference is built here directly, without a push.
            if (!ref->resolved && ref->definition == VIS_COORDSYS_VECTORS)
                SetVectors(ref);
            if (!ref->resolved) {
                // An unresolved reference that is already on the path means the chain returns to
                // itself, for example A given in B and B given in A.
                if (ref->resolving) {
                    Fail(cs, kResolve, SYS_ERROR_OPERATION, "Reference loop, id= %d", id);
                    ok = false;
                } else {
                    next = ref;
                }
                break;
            }
            for (int i = 0; i < 3; ++i) {
                if (top.masks[top.next] & (1 << i)) {
                    double global[3];
                    // Rewrites the point in place; each point has its bit in only one mask, so it
                    // is converted once.
                    vsy_CSysToGlobal(ref->csys, 1, top.points + 3 * i, global);
                    std::memcpy(top.points + 3 * i, global, sizeof global);
                }
            }
            ++top.next;
        }
        if (!ok)
            break;
        // Every reference has been applied, so the system is built and popped, and its parent
        // resumes at its pending reference.
        if (!next) {
            Build(top);
            cs->resolving = 0;
            --n;
            continue;
        }
        if (n == capacity) {
            // The doubled capacity is computed in 64 bits so the product cannot overflow int.
            Pending* grown = static_cast<Pending*>(vsy_ReallocArray(path, 2 * static_cast<std::int64_t>(capacity), sizeof(Pending)));
            if (!grown) {
                Fail(cs, kResolve, SYS_ERROR_MEMORY, "depth= %d", n);
                ok = false;
                break;
            }
            path = grown;
            capacity *= 2;
        }
        path[n].cs = next;
        next->resolving = 1;
        ++n;
        // A failed Gather sets ok to false, which ends the loop.
        ok = Gather(path[n - 1]);
    }
    // A failure leaves every system on the path unresolved and free to be tried again.
    for (int i = 0; i < n; ++i)
        path[i].cs->resolving = 0;
    vsy_Free(path);
}

} // namespace

// Construct reports a failed allocation and returns; a failed vsy_CSysBegin frees the shell, so
// the caller gets null in both cases.
vis_CoordSys* vis_CoordSysBegin()
{
    vis_CoordSys* cs = static_cast<vis_CoordSys*>(vsy_Malloc(sizeof(vis_CoordSys)));
    vis_CoordSys_Construct(cs);
    if (cs && !cs->csys) {
        vsy_Free(cs);
        return nullptr;
    }
    return cs;
}

void vis_CoordSys_Construct(vis_CoordSys* cs)
{
    if (!cs) {
        vsy_ErrorReport("CoordSys", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    cs->ierr = SYS_ERROR_NONE;
    // A new system has type 1, a zero origin and identity cosines, and counts as resolved.
    cs->type = 1;
    cs->definition = VIS_COORDSYS_VECTORS;
    cs->framekind = 0;
    cs->resolved = 1;
    cs->table = nullptr;
    cs->idtran = nullptr;
    cs->gridfun = nullptr;
    vsy_IntZero(cs->nodes, 3);
    cs->refid = 0;
    vsy_DoubleZero(cs->points, 9);
    vsy_DoubleZero(cs->origin, 3);
    std::memcpy(cs->cosines, kIdentity, sizeof kIdentity);
    cs->radius = 0.0;
    cs->csys = vsy_CSysBegin();
    cs->propset = nullptr;
    cs->ownpropset = 0;
    cs->resolving = 0;
    cs->id = 0;
    cs->name = nullptr;
}

void vis_CoordSys_Destruct(vis_CoordSys* cs)
{
    ReleasePropSet(cs);
    vsy_CSysEnd(cs->csys);
    cs->csys = nullptr;
    vsy_Free(cs->name);
    cs->name = nullptr;
}

void vis_CoordSysEnd(vis_CoordSys* cs)
{
    if (!cs)
        return;
    vis_CoordSys_Destruct(cs);
    vsy_Free(cs);
}

void vis_CoordSysDef(vis_CoordSys* cs, int type)
{
    // Accepts types 1..6 only, then rebuilds the frame from the stored origin and cosines under
    // the new type.
    if (type < 1 || type > 6) {
        Fail(cs, "vis_CoordSysDef", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    cs->type = type;
    SetVectors(cs);
}

void vis_CoordSysSetNodes(vis_CoordSys* cs, int framekind, int node1, int node2, int node3)
{
    cs->definition = VIS_COORDSYS_NODES;
    cs->framekind = framekind;
    cs->nodes[0] = node1;
    cs->nodes[1] = node2;
    cs->nodes[2] = node3;
    // The nodes are only stored; Resolve later needs the id translation and the grid functions to
    // turn them into points.
    cs->resolved = 0;
}

void vis_CoordSysSetCoordsdv(vis_CoordSys* cs, int framekind, const double* points, int refid)
{
    cs->definition = VIS_COORDSYS_POINTS;
    cs->framekind = framekind;
    // Copies nine doubles: three points of three coordinates each.
    std::memcpy(cs->points, points, sizeof cs->points);
    cs->refid = refid;
    cs->resolved = 0;
}

void vis_CoordSysSetCoords(vis_CoordSys* cs, int framekind, const float* points, int refid)
{
    double p[9];
    for (int i = 0; i < 9; ++i)
        p[i] = points[i];
    vis_CoordSysSetCoordsdv(cs, framekind, p, refid);
}

void vis_CoordSysSetOriginVectorsdv(vis_CoordSys* cs, const double* origin, const double* cosines)
{
    std::memcpy(cs->origin, origin, sizeof cs->origin);
    std::memcpy(cs->cosines, cosines, sizeof cs->cosines);
    SetVectors(cs);
}

void vis_CoordSysSetOriginVectors(vis_CoordSys* cs, const float* origin, const float* cosines)
{
    double o[3], c[9];
    for (int i = 0; i < 3; ++i)
        o[i] = origin[i];
    for (int i = 0; i < 9; ++i)
        c[i] = cosines[i];
    vis_CoordSysSetOriginVectorsdv(cs, o, c);
}

void vis_CoordSysSetOriginRotation(vis_CoordSys* cs, const double* origin, const double* rotation)
{
    // Rotations are given in degrees and converted to a rotation vector in radians before
    // vsy_RotVecToMat builds the cosines.
    const double toRadians = 3.14159265358979323846 / 180.0;
    const double v[3] = {rotation[0] * toRadians, rotation[1] * toRadians, rotation[2] * toRadians};
    double cosines[9];
    vsy_RotVecToMat(v, cosines);
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
}

void vis_CoordSysSetRadius(vis_CoordSys* cs, double radius)
{
    cs->radius = radius;
    vsy_CSysSetRadius(cs->csys, radius);
}

void vis_CoordSysSetObject(vis_CoordSys* cs, int objecttype, void* object)
{
    switch (objecttype) {
    case VIS_OBJ_GRIDFUN: cs->gridfun = static_cast<vis_GridFun*>(object); break;
    case VIS_OBJ_IDTRAN: cs->idtran = static_cast<vis_IdTran*>(object); break;
    case VIS_OBJ_HASHTABLE: cs->table = static_cast<vsy_HashTable*>(object); break;
    case VIS_OBJ_PROPSET:
        // Attaching a different set frees an owned one, and the new set is not owned; attaching
        // the same set keeps its ownership.
        if (object != cs->propset)
            ReleasePropSet(cs);
        cs->propset = static_cast<vsy_PropSet*>(object);
        break;
    default: Fail(cs, "vis_CoordSysSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype); break;
    }
}

void vis_CoordSysGetObject(vis_CoordSys* cs, int objecttype, void** object)
{
    // Only the property set can be read back.
    if (objecttype != VIS_OBJ_PROPSET) {
        Fail(cs, "vis_CoordSysGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    *object = cs->propset;
}

void vis_CoordSysSetId(vis_CoordSys* cs, int id) { cs->id = id; }

void vis_CoordSysGetId(vis_CoordSys* cs, int* id) { *id = cs->id; }

void vis_CoordSysSetName(vis_CoordSys* cs, const char* name)
{
    // A nonzero result means the name could not be kept; 81 is the size of the buffer that GetName
    // fills.
    if (vsy_StringKeepName(&cs->name, name) != 0)
        Fail(cs, "vis_CoordSysSetName", SYS_ERROR_MEMORY, "size= %d", 81);
}

// Gives the empty text when no name was set.
void vis_CoordSysGetName(vis_CoordSys* cs, char* name) { vsy_StringCopyN(cs->name ? cs->name : "", name, 81); }

void vis_CoordSysResolve(vis_CoordSys* cs, int* resolved)
{
    // An already resolved system returns at once, and a vector definition needs only SetVectors.
    if (!cs->resolved) {
        if (cs->definition == VIS_COORDSYS_VECTORS)
            SetVectors(cs);
        else
            Resolve(cs);
    }
    *resolved = cs->resolved;
}

// Uses the frame as last built; an unresolved system converts with whatever frame csys still
// holds.
void vis_CoordSysConvert(vis_CoordSys* cs, const double* point, double* global) { vsy_CSysToGlobal(cs->csys, 1, point, global); }

void vis_CoordSysConvertf(vis_CoordSys* cs, const float* point, float* global) { vsy_CSysToGlobalf(cs->csys, 1, point, global); }

void vis_CoordSysGlobalToLocal(vis_CoordSys* cs, const double* point, double* matrix) { vsy_CSysLocalBasis(cs->csys, point, matrix); }

void vis_CoordSysGlobalToLocalf(vis_CoordSys* cs, const float* point, float* matrix) { vsy_CSysLocalBasisf(cs->csys, point, matrix); }

void vis_CoordSysGetOriginVectorsdv(vis_CoordSys* cs, double* origin, double* cosines)
{
    // The frame's type is read and discarded.
    int type = 0;
    vsy_CSysGet(cs->csys, &type, origin, cosines);
}

void vis_CoordSysGetOriginVectors(vis_CoordSys* cs, float* origin, float* cosines)
{
    int type = 0;
    vsy_CSysGetf(cs->csys, &type, origin, cosines);
}

vsy_CSys* vis_CoordSysGetCSys(vis_CoordSys* cs) { return cs->csys; }

void vis_CoordSysCopy(vis_CoordSys* cs, vis_CoordSys* other)
{
    // Self-copy is skipped; the grid functions, id translation and table become shared, not owned.
    if (cs == other)
        return;
    cs->ierr = other->ierr;
    cs->type = other->type;
    cs->definition = other->definition;
    cs->framekind = other->framekind;
    cs->resolved = other->resolved;
    cs->table = other->table;
    cs->idtran = other->idtran;
    cs->gridfun = other->gridfun;
    std::memcpy(cs->nodes, other->nodes, sizeof cs->nodes);
    cs->refid = other->refid;
    std::memcpy(cs->points, other->points, sizeof cs->points);
    std::memcpy(cs->origin, other->origin, sizeof cs->origin);
    std::memcpy(cs->cosines, other->cosines, sizeof cs->cosines);
    cs->radius = other->radius;
    // The resolved frame itself, whichever way it was defined, in full precision.
    *cs->csys = *other->csys;
    if (other->propset) {
        // The target gets its own set, created once and cleared when reused, then filled from the
        // source; if creation fails only the error is set and the old set stays.
        if (!cs->ownpropset) {
            vsy_PropSet* own = vsy_PropSetBegin();
            if (!own) {
                cs->ierr = SYS_ERROR_MEMORY;
            } else {
                cs->propset = own;
                cs->ownpropset = 1;
            }
        } else {
            vsy_PropSetClear(cs->propset);
        }
        if (cs->ownpropset)
            vsy_PropSetCopy(cs->propset, other->propset);
    }
    cs->id = other->id;
    // Goes through SetName so a memory failure is reported; an unset source name becomes the empty
    // text.
    vis_CoordSysSetName(cs, other->name ? other->name : "");
}

void vis_CoordSysTransform(vis_CoordSys* cs, const double* point, const double* matrix)
{
    int type = 0;
    double origin[3], cosines[9], rebased[9];
    // Only the built frame changes: the origin is shifted by -point and the cosines are combined
    // with matrix by vsy_MatMultTrans, while the stored origin, cosines and definition stay as
    // they were.
    vsy_CSysGet(cs->csys, &type, origin, cosines);
    for (int i = 0; i < 3; ++i)
        origin[i] -= point[i];
    vsy_MatMultTrans(cosines, matrix, rebased);
    vsy_CSysSetMatrix(cs->csys, type, origin, rebased);
}
