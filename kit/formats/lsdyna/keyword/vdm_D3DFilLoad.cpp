// Boundary conditions and loads of a deck (pass 3): *BOUNDARY_SPC, *LOAD_NODE and
// *CONSTRAINED_LINEAR, with the restraint and load cases they fill and the solution
// property's count and keys of the load cases.
#include <climits>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kRead = "vdm_D3DFil_ReadInput";
const int I = VDM_D3DFILCARD_INT;
const int R = VDM_D3DFILCARD_REAL;

// Solution-property values: load cases (count, keys twice), restraint cases.
enum { kLoadCount = 2, kLoadKeys = 3, kLoadKeysToo = 23, kRestraintCount = 8, kRestraintFactor = 9 };

// The node index of a card's node id (plus the node offset); 0 when no node has it, and the
// card is then recorded (-1 when the reading stops).
int CardNode(vdm_D3DFil* fil, int value)
{
    int id = 0;
    if (!vdm_D3DFil_Offset(fil, value, VDM_D3DFIL_OFF_NODE, &id))
        return -1;
    const int index = vdm_D3DFil_NodeIndex(fil, id);
    if (index == 0)
        vdm_D3DFil_UnhandledCard(fil);
    return index;
}

// The node set of a card's set id (plus the set offset); null when there is none, which
// stops the reading with the set key.
vis_IdTran* CardNodeSet(vdm_D3DFil* fil, int value)
{
    int key = 0;
    if (!vdm_D3DFil_Offset(fil, value, VDM_D3DFIL_OFF_SET, &key))
        return nullptr;
    void* found = nullptr;
    vsy_HashTableLookup(fil->nodesets, key, &found);
    if (!found)
        vdm_D3DFil_CardErrorInt(fil, key);
    return static_cast<vis_IdTran*>(found);
}

// visit(index) for the nodes of a card: its node (node form) or the members of its node set;
// false when the reading stops.
template <typename Visit> bool CardNodes(vdm_D3DFil* fil, bool nodeform, int value, Visit visit)
{
    if (nodeform) {
        const int index = CardNode(fil, value);
        if (index > 0)
            visit(index);
        return index >= 0;
    }
    vis_IdTran* set = CardNodeSet(fil, value);
    if (!set)
        return false;
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    for (int k = 1; k <= n; ++k) {
        int index = 0;
        vis_IdTranGetId(set, k, &index);
        visit(index);
    }
    return true;
}

// The node's degree-of-freedom coordinate system ("DOF.CID.N"); a 0 is only written over a
// system given before, so that a deck without systems defines no such dataset.
void DofSystem(vdm_D3DFil* fil, int index, int cid)
{
    if (cid == 0) {
        int any = 0;
        vis_ConnectAnyNodeAssoc(fil->connect, VIS_ASSOC_CSYS, &any);
        if (!any)
            return;
        vis_ConnectNodeAssoc(fil->connect, VIS_ASSOC_CSYS, 1, &index, &cid);
        if (cid == 0)
            return;
        cid = 0;
    }
    vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_CSYS, index, cid);
}

} // namespace

// ------------------------------------------------------------------ cases

vis_RCase* vdm_D3DFil_RestraintCase(vdm_D3DFil* fil)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->rcases, 1, &found);
    vis_RCase* rcase = static_cast<vis_RCase*>(found);
    if (!rcase) {
        vdm_HashGetRCase(fil->rcases, 1, &rcase);
        if (!rcase) {
            fil->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Restraint case");
            return nullptr;
        }
        vis_RCaseSetId(rcase, 1);
        ++fil->numrcases;
    }
    if (vis_SProp* sprop = vdm_D3DFil_SolutionProperty(fil)) {
        vis_SPropSetValuei(sprop, kRestraintCount, fil->numrcases);
        vis_SPropSetValued(sprop, kRestraintFactor, 1.0);
    }
    return rcase;
}

vis_LCase* vdm_D3DFil_LoadCase(vdm_D3DFil* fil, int key)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->lcases, key, &found);
    if (found)
        return static_cast<vis_LCase*>(found);
    if (fil->numlcases == INT_MAX) {
        vdm_D3DFil_CardErrorInt(fil, key);
        return nullptr;
    }
    vis_LCase* lcase = nullptr;
    vdm_HashGetLCase(fil->lcases, fil->gridfun, key, &lcase);
    if (!lcase) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Load case");
        return nullptr;
    }
    vis_LCaseSetId(lcase, ++fil->numlcases);
    return lcase;
}

void vdm_D3DFil_LoadCaseKeys(vdm_D3DFil* fil)
{
    // Written once, after the last case was made: rewriting the key list with every new case
    // would make a deck of many load curves quadratic.
    const int n = fil->numlcases;
    if (n == 0)
        return;
    int* keys = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!keys) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Load cases");
        return;
    }
    vsy_HashTableVisit(fil->lcases, false, [&](int key, void* value) {
        int id = 0;
        vis_LCaseGetId(static_cast<vis_LCase*>(value), &id);
        if (id >= 1 && id <= n)
            keys[id - 1] = key;
    });
    if (vis_SProp* sprop = vdm_D3DFil_SolutionProperty(fil)) {
        vis_SPropSetValuei(sprop, kLoadCount, n);
        vis_SPropSetValueiv(sprop, kLoadKeys, keys);
        vis_SPropSetValueiv(sprop, kLoadKeysToo, keys);
        vdm_D3DFil_Failed(fil, vsy_ObjectError(sprop));
    }
    vsy_Free(keys);
}

// ------------------------------------------------------------------ single-point constraints

void vdm_D3DFil_kwBOUNDARY_SPC(vdm_D3DFil* fil, int)
{
    const char* keyword = fil->keyword;
    const bool nodeform = std::strncmp(keyword, "BOUNDARY_SPC_NODE", 17) == 0 || std::strcmp(keyword, "BOUNDARY_SPC") == 0;
    const bool idcard = vdm_D3DFil_Option(keyword, "ID") != 0;
    vis_RCase* rcase = vdm_D3DFil_RestraintCase(fil);
    if (!rcase)
        return;
    for (;;) {
        if (idcard && vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
            return;
        vdm_D3DFil_FormatEven(fil, 8, 10, I);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            return;
        const int cid = vdm_D3DFil_Int(fil, 1);
        int flags[6];
        bool any = false;
        for (int k = 0; k < 6; ++k) {
            flags[k] = vdm_D3DFil_Int(fil, 2 + k);
            any = any || flags[k] != 0;
        }
        const bool ok = CardNodes(fil, nodeform, vdm_D3DFil_Int(fil, 0), [&](int index) {
            if (!any)
                return;
            for (int dof = 1; dof <= 6; ++dof)
                if (flags[dof - 1] != 0)
                    vis_RCaseSetSPCdv(rcase, index, dof, VIS_RCASE_FIXED, nullptr, 0);
            DofSystem(fil, index, cid);
        });
        if (!ok || vdm_D3DFil_Failed(fil, vsy_ObjectError(rcase)) || vdm_D3DFil_Failed(fil, vis_ConnectError(fil->connect)))
            return;
    }
}

// ------------------------------------------------------------------ nodal loads

void vdm_D3DFil_kwLOAD_NODE(vdm_D3DFil* fil, int)
{
    const bool nodeform = std::strcmp(fil->keyword, "LOAD_NODE_POINT") == 0;
    const int widths[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    const int types[8] = {I, I, I, R, I, I, I, I};
    for (;;) {
        vdm_D3DFil_Format(fil, 8, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            return;
        const int dof = vdm_D3DFil_Int(fil, 1);
        // Follower forces and moments (4 and 8) have no place in a fixed direction; other
        // numbers name no degree of freedom.
        if (dof == 4 || dof == 8)
            continue;
        if (dof < 1 || dof > 8) {
            vdm_D3DFil_UnhandledCard(fil);
            continue;
        }
        const int kind = dof <= 3 ? 1 : 2; // force, moment
        double vector[3] = {0.0, 0.0, 0.0};
        vector[dof <= 3 ? dof - 1 : dof - 5] = vdm_D3DFil_Real(fil, 3);
        const int curve = vdm_D3DFil_Int(fil, 2), cid = vdm_D3DFil_Int(fil, 4);
        const int value = vdm_D3DFil_Int(fil, 0);
        vis_LCase* lcase = nullptr;
        if (nodeform) {
            const int index = CardNode(fil, value);
            if (index < 0)
                return;
            if (index == 0)
                continue;
            if (!(lcase = vdm_D3DFil_LoadCase(fil, curve)))
                return;
            vis_LCaseAddConcdv(lcase, index, kind, vector);
            DofSystem(fil, index, cid);
        } else {
            if (!(lcase = vdm_D3DFil_LoadCase(fil, curve)))
                return;
            if (!CardNodes(fil, false, value, [&](int index) {
                    vis_LCaseAddConcdv(lcase, index, kind, vector);
                    DofSystem(fil, index, cid);
                }))
                return;
        }
        if (vdm_D3DFil_Failed(fil, vsy_ObjectError(lcase)) || vdm_D3DFil_Failed(fil, vis_ConnectError(fil->connect)))
            return;
    }
}

// ------------------------------------------------------------------ linear constraints

void vdm_D3DFil_kwCONSTRAINED_LINEAR(vdm_D3DFil* fil, int)
{
    vdm_D3DFil_FormatEven(fil, 1, 10, I);
    vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
    const int count = vdm_D3DFil_Int(fil, 0);
    vsy_IntVecClear(fil->termnodes);
    vsy_IntVecClear(fil->termtags);
    vsy_DblVecClear(fil->termcoefs);
    const int widths[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    const int types[8] = {I, I, I, I, I, I, I, R};
    int n = 0;
    // Counted from 0 so that a count of INT_MAX cannot overflow the counter.
    for (int t = 0; t < count; ++t) {
        vdm_D3DFil_Format(fil, 8, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            break;
        int tag = 0;
        for (int k = 1; k <= 6 && tag == 0; ++k)
            if (vdm_D3DFil_Int(fil, k) != 0)
                tag = k;
        const int index = CardNode(fil, vdm_D3DFil_Int(fil, 0));
        if (index < 0)
            return;
        // A term without a node or a degree of freedom constrains nothing.
        if (index == 0)
            continue;
        if (tag == 0) {
            vdm_D3DFil_UnhandledCard(fil);
            continue;
        }
        ++n;
        vsy_IntVecSet(fil->termnodes, n, index);
        vsy_IntVecSet(fil->termtags, n, tag);
        vsy_DblVecSet(fil->termcoefs, n, vdm_D3DFil_Real(fil, 7));
    }
    if (vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->termnodes)) || vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->termtags)) ||
        vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->termcoefs)))
        return;
    bool made = false;
    vis_MCase* mcase = vdm_D3DFil_Lookup(fil, fil->mcases, 1, vis_MCaseBegin, vis_MCaseEnd, &made, "Constraint case");
    if (!mcase)
        return;
    fil->mcasekey = 1;
    if (fil->numconstraints == INT_MAX) {
        vdm_D3DFil_CardErrorInt(fil, count);
        return;
    }
    ++fil->numconstraints;
    // A constraint of no terms is counted and holds nothing.
    if (n > 0)
        vis_MCaseSetMPCdv(mcase, fil->numconstraints, n, vsy_IntVecPtr(fil->termnodes),
                          vsy_IntVecPtr(fil->termtags), vsy_DblVecArray(fil->termcoefs), 0.0);
    vdm_D3DFil_Failed(fil, vsy_ObjectError(mcase));
}
