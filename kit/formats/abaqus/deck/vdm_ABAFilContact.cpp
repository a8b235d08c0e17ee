// Constraints, couplings and contact (third scan), and the completion of the model after it:
// equations and distributing coupling elements enter the model at once; couplings,
// contact-pair definitions and co-simulation regions name surfaces and are kept until the
// deck has been read, when they become coupling elements and kit contact pairs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ElemChk.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kRigidClass = 10, kNodeEnt = 1, kEdgeEnt = 2, kFaceEnt = 3, kElemEnt = 4 };

int Number(void* value)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
}

} // namespace

// ------------------------------------------------------------------ shared services

bool vdm_ABAFil_RefNode(vdm_ABAFil* fil, int i, int* node)
{
    *node = 0;
    // An integer parameter is read as a node number and mapped to its index. Any other value names
    // a node set, and the set's first member becomes the node.
    const char* pname = nullptr;
    int type = 0;
    vdm_ABAInpParam(fil->inp, i, &pname, &type);
    if (type == VDM_ABAINP_INTEGER) {
        *node = vdm_ABAFil_NodeIndex(fil, vdm_ABAFil_ParamInt(fil, i));
        return true;
    }
    const char* name = vdm_ABAFil_ParamText(fil, i);
    // An unknown set name is reported and gives false, which stops the calling keyword. In every
    // other case the call returns true, even when the node index it leaves is 0.
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->nodesetnames, name));
    if (!set) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
        return false;
    }
    vis_IdTranGetId(set, 1, node);
    // A member outside 1..numnodes leaves 0, which vdm_ABAFil_kwCOUPLING treats as a missing
    // reference node.
    if (*node < 0 || *node > fil->numnodes)
        *node = 0;
    return true;
}

// Returns the one MPC case kept under key 1 in fil->mcases, and creates and keeps it on first use,
// so every *EQUATION adds to the same case. It returns null after a reported failure; a case that
// could not be kept is ended here.
vis_MCase* vdm_ABAFil_MCase(vdm_ABAFil* fil)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->mcases, 1, &found);
    if (found)
        return static_cast<vis_MCase*>(found);
    vis_MCase* mcase = vis_MCaseBegin();
    if (!mcase) {
        vdm_ABAFil_OutOfMemory(fil, "MPC");
        return nullptr;
    }
    if (!vdm_ABAFil_Keep(fil, fil->mcases, 1, mcase)) {
        vis_MCaseEnd(mcase);
        return nullptr;
    }
    return mcase;
}

// Hands out equation numbers 1, 2, 3… in reading order. At INT_MAX it reports a bad value and
// returns 0, which callers take as a stop, so the counter never wraps.
int vdm_ABAFil_NextMpc(vdm_ABAFil* fil)
{
    if (fil->mpccount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    return ++fil->mpccount;
}

// Appends one element at numelems + 1 holding the n coupling nodes, reference node first, with the
// given property, weighting flag and coordinate system. Returns its index, or 0 after a reported
// failure. numelems moves only once the connectivity has been accepted.
int vdm_ABAFil_PointElement(vdm_ABAFil* fil, int n, const int* nodes, int property, int weighted, int system)
{
    if (fil->numelems == INT_MAX || n < 1) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    // The node budget is charged for n before any connectivity is written; a refusal returns 0
    // with nothing changed.
    if (!vdm_ABAFil_Charge(fil, n))
        return 0;
    vis_Connect* c = fil->connect;
    const int index = fil->numelems + 1;
    // A point of as many nodes as the coupling has.
    vis_ConnectSetParami(c, 22, 1);
    vis_ConnectSetTopology(c, index, 0, n, 0, 0);
    // The parameter goes back to 0 straight after the topology call, so the setting brackets only
    // this element.
    vis_ConnectSetParami(c, 22, 0);
    vis_ConnectSetElemNode(c, index, nodes);
    if (vdm_ABAFil_Failed(fil, c))
        return 0;
    fil->numelems = index;
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, index, kRigidClass);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, index, property);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, index, system);
    vis_ConnectSetElemAssoc(c, 8, index, 0);
    vis_ConnectSetElemAssoc(c, 12, index, weighted);
    int coup = 0, ling = 0;
    // The four bytes of each literal are copied into an int, so the element carries the text in
    // two integer associations; the resulting int values depend on the machine's byte order.
    std::memcpy(&coup, "COUP", 4);
    std::memcpy(&ling, "LING", 4);
    vis_ConnectSetElemAssoc(c, 31, index, coup);
    vis_ConnectSetElemAssoc(c, 32, index, ling);
    // Part ids are written only by the top reader (no parent) outside a part definition. Inside an
    // instance the part is the instance's, otherwise the assembly's.
    if (fil->partids && !fil->parent && !fil->inpart) {
        const int part = fil->ininstance && fil->instance ? vdm_ABAFil_PartId(fil, fil->instance->name)
                                                          : vdm_ABAFil_PartId(fil, fil->assemblyname);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, index, part);
    }
    // This second check catches failures from the association calls; numelems has already been
    // advanced by then.
    return vdm_ABAFil_Failed(fil, c) ? 0 : index;
}

// Opens the file named by an INPUT parameter as the data source and notes every other parameter as
// unhandled. Returns false when the data file cannot be opened, and the keyword then stops.
bool vdm_ABAFil_InputParams(vdm_ABAFil* fil)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "INPUT", 2)) {
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return false;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    return true;
}

// ------------------------------------------------------------------ *EQUATION

void vdm_ABAFil_kwEQUATION(vdm_ABAFil* fil, int)
{
    // Each equation is a count line followed by that many node, freedom, coefficient triples,
    // spread over as many data lines as needed. A node-set name in the node slot expands to one
    // term per member, all with the same freedom and coefficient.
    if (!vdm_ABAFil_InputParams(fil))
        return;
    vis_MCase* mcase = vdm_ABAFil_MCase(fil);
    if (!mcase)
        return;
    vdm_ABAFilArray<int> nodes, dofs;
    vdm_ABAFilArray<double> coefs;
    while (vdm_ABAFil_DataLine(fil)) {
        const int n = vdm_ABAFil_ItemInt(fil, 0);
        // A count below 1 is noted and the line skipped, so the next line is read as a new count.
        if (n < 1) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        // The arrays are reused across equations; resetting n keeps their storage.
        nodes.n = dofs.n = coefs.n = 0;
        int triples = 0;
        while (triples < n) {
            if (!vdm_ABAFil_DataLine(fil)) {
                // The equation ends before its terms: what was read of it is dropped.
                if (fil->ierr == 0)
                    vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
                return;
            }
            const int items = vdm_ABAFil_NumItems(fil);
            for (int i = 0; i + 2 < items + 2 && triples < n; i += 3) {
                if (i >= items)
                    break;
                // Every triple counts toward n even when it is dropped below, so a bad term never
                // makes the reader take the next equation's count line as a term. For example,
                // with n = 3 and one bad freedom, three triples are read and two terms kept.
                ++triples;
                const int dof = vdm_ABAFil_ItemInt(fil, i + 1);
                const double coef = vdm_ABAFil_ItemReal(fil, i + 2);
                // Freedoms outside 1..31 are noted and left out of the equation.
                if (dof < 1 || dof > 31) {
                    vdm_ABAFil_NoteData(fil);
                    continue;
                }
                if (vdm_ABAFil_ItemType(fil, i) == VDM_ABAINP_INTEGER) {
                    const int node = vdm_ABAFil_NodeIndex(fil, vdm_ABAFil_ItemInt(fil, i));
                    if (node == 0) {
                        vdm_ABAFil_NoteData(fil);
                        continue;
                    }
                    if (!nodes.push(node) || !dofs.push(dof) || !coefs.push(coef)) {
                        vdm_ABAFil_OutOfMemory(fil, "Equation");
                        return;
                    }
                    continue;
                }
                auto* set = static_cast<vis_IdTran*>(
                    vdm_ABAFil_FindSet(fil, fil->nodesetnames, vdm_ABAFil_ItemText(fil, i)));
                if (!set) {
                    vdm_ABAFil_NoteData(fil);
                    continue;
                }
                // A set adds one term per member, and the budget is charged for all of them before
                // any is pushed.
                int count = 0;
                vis_IdTranCount(set, 0, &count);
                if (!vdm_ABAFil_Charge(fil, count))
                    return;
                for (int k = 1; k <= count; ++k) {
                    int node = 0;
                    vis_IdTranGetId(set, k, &node);
                    if (!nodes.push(node) || !dofs.push(dof) || !coefs.push(coef)) {
                        vdm_ABAFil_OutOfMemory(fil, "Equation");
                        return;
                    }
                }
            }
        }
        // An equation whose terms were all dropped gets no number, so stored equations are
        // numbered without gaps.
        if (nodes.n == 0)
            continue;
        const int number = vdm_ABAFil_NextMpc(fil);
        if (number == 0)
            return;
        // The equation's constant term is always 0.
        vis_MCaseSetMPCdv(mcase, number, nodes.n, nodes.v, dofs.v, coefs.v, 0.0);
        if (vdm_ABAFil_Failed(fil, mcase))
            return;
    }
}

// ------------------------------------------------------------------ *COUPLING

struct vdm_ABAFilCoupling
{
    // Node index from vdm_ABAFil_RefNode; never 0 in a kept record.
    int refnode;
    int weighting; // 0 kinematic, 1 uniform, 2 linear, 3 quadratic, 4 cubic
    // Stays 0 until vdm_ABAFil_kwDISTRIBUTING fills it.
    int mask;      // constrained freedoms, bit i - 1 for freedom i
    int coupled;   // 7 continuum, 63 structural
    // Coordinate system number from ORIENTATION, or 0. CompleteCoupling uses it only for kinematic
    // couplings.
    int system;
    // A radius of 0 or less takes every node of the surface.
    double radius;
    char* surface; // in the same block as the record
};

// Reads a coupling header and keeps it in fil->couplings under its qualified constraint name.
// CompleteCoupling builds the element once the deck is read, and the freedom keyword that follows
// reaches the record through fil->curcoupling.
void vdm_ABAFil_kwCOUPLING(vdm_ABAFil* fil, int)
{
    int refnode = 0, system = 0;
    bool hasref = false;
    const char* constraint = nullptr;
    const char* surface = nullptr;
    double radius = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    int surfaceparam = -1;
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "REFNODE", 2)) {
            if (!vdm_ABAFil_RefNode(fil, i, &refnode))
                return;
            hasref = refnode != 0;
            if (!hasref)
                vdm_ABAFil_NoteData(fil); // an unknown node leaves the reference node missing
        } else if (vdm_ABAFil_Match(p, "ORIENTATION", 2)) {
            // A coordinate system with a property-set object attached is reported as a bad value,
            // and the keyword stops.
            vis_CoordSys* cs = vdm_ABAFil_CoordSys(fil, vdm_ABAFil_ParamText(fil, i), &system);
            if (!cs)
                return;
            void* nodes = nullptr;
            vis_CoordSysGetObject(cs, VIS_OBJ_PROPSET, &nodes);
            if (nodes) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "CONSTRAINTNAME", 2)) {
            constraint = vdm_ABAFil_ParamText(fil, i);
        } else if (vdm_ABAFil_Match(p, "SURFACE", 2)) {
            surface = vdm_ABAFil_ParamText(fil, i);
            surfaceparam = i;
        } else if (vdm_ABAFil_Match(p, "INFLUENCERADIUS", 2)) {
            radius = vdm_ABAFil_ParamReal(fil, i);
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // The reference node, constraint name and surface are all required. The first one missing is
    // reported, and nothing is kept.
    if (!hasref) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "REF NODE");
        return;
    }
    if (!constraint) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "CONSTRAINT NAME");
        return;
    }
    if (!surface) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "SURFACE");
        return;
    }
    // An unknown surface is only noted here. The name is still kept and looked up again at
    // completion, where a surface that is still missing skips the coupling.
    if (!vdm_ABAFil_FindSet(fil, fil->surfaces, surface))
        vdm_ABAFil_NoteValue(fil, surfaceparam);
    // The record and its surface name in one block: names of any length are kept whole.
    const std::size_t length = std::strlen(surface) + 1;
    auto* record = static_cast<vdm_ABAFilCoupling*>(vsy_Malloc(sizeof(vdm_ABAFilCoupling) + length));
    if (!record) {
        vdm_ABAFil_OutOfMemory(fil, "Coupling");
        return;
    }
    record->refnode = refnode;
    record->weighting = 0;
    record->mask = 0;
    record->coupled = 0;
    record->system = system;
    record->radius = radius;
    // surface points just past the record inside the same allocation, so freeing the record frees
    // the name with it.
    record->surface = reinterpret_cast<char*>(record + 1);
    std::memcpy(record->surface, surface, length);
    // The constraint name is qualified by the current scope and duplicated. A failed qualification
    // or copy frees the record and is reported as out of memory.
    const char* qualified = vdm_ABAFil_Qualify(fil, constraint);
    char* name = qualified ? vsy_StringDup(qualified) : nullptr;
    if (!name) {
        vsy_Free(record);
        vdm_ABAFil_OutOfMemory(fil, "Coupling");
        return;
    }
    // Any record already under this name is fetched first and freed only after the new one has
    // been kept, so a repeated constraint name replaces the earlier coupling.
    void* old = nullptr;
    vsy_DictionaryLookup(fil->couplings, name, &old);
    if (!vdm_ABAFil_KeepNamed(fil, fil->couplings, name, record)) {
        vsy_Free(record);
        vsy_Free(name);
        return;
    }
    vsy_Free(old);
    // The name becomes the current coupling that the next vdm_ABAFil_kwDISTRIBUTING call fills;
    // the previous name is released.
    vsy_Free(fil->curcoupling);
    fil->curcoupling = name;
}

// Sets the freedoms and weighting of the coupling named by fil->curcoupling. With no current
// coupling, or an unknown name, it returns without reading any data line.
void vdm_ABAFil_kwDISTRIBUTING(vdm_ABAFil* fil, int arg)
{
    void* found = nullptr;
    if (fil->curcoupling)
        vsy_DictionaryLookup(fil->couplings, fil->curcoupling, &found);
    auto* record = static_cast<vdm_ABAFilCoupling*>(found);
    if (!record)
        return;
    // With arg 1 the coupling is distributing: uniform weighting, and coupled 7 unless
    // COUPLING=STRUCTURAL gives 63. Any other arg gives a kinematic coupling with weighting 0 and
    // coupled 63.
    int weighting = 0, coupled = 63;
    if (arg == 1) {
        weighting = 1;
        coupled = 7;
        const int params = vdm_ABAFil_NumParams(fil);
        for (int i = 0; i < params; ++i) {
            const char* p = vdm_ABAFil_ParamName(fil, i);
            const char* v = vdm_ABAFil_ParamText(fil, i);
            if (vdm_ABAFil_Match(p, "WEIGHTINGMETHOD", 2)) {
                if (vdm_ABAFil_Match(v, "UNIFORM", 2))
                    weighting = 1;
                else if (vdm_ABAFil_Match(v, "LINEAR", 2))
                    weighting = 2;
                else if (vdm_ABAFil_Match(v, "QUADRATIC", 2))
                    weighting = 3;
                else if (vdm_ABAFil_Match(v, "CUBIC", 2))
                    weighting = 4;
                else {
                    // An unknown weighting method stops the keyword and leaves the record
                    // unchanged.
                    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                    return;
                }
            } else if (vdm_ABAFil_Match(p, "COUPLING", 2)) {
                if (vdm_ABAFil_Match(v, "STRUCTURAL", 2))
                    coupled = 63;
            }
        }
    }
    int mask = 0;
    // Each data line ORs in the mask that vdm_ABAFil_DofMask builds from its first two items. A
    // first item of 0 sets all six bits (63).
    while (vdm_ABAFil_DataLine(fil)) {
        const int first = vdm_ABAFil_ItemInt(fil, 0);
        if (first == 0)
            mask = 63;
        else
            mask |= vdm_ABAFil_DofMask(first, vdm_ABAFil_ItemInt(fil, 1), 32);
    }
    record->weighting = weighting;
    // No data lines, or lines that add no bits, leave all six freedoms constrained.
    record->mask = mask == 0 ? 63 : mask;
    record->coupled = coupled;
}

// ------------------------------------------------------------------ *DISTRIBUTING COUPLING

void vdm_ABAFil_kwDISTRIBUTINGCOUPLING(vdm_ABAFil* fil, int)
{
    // Rewrites each element of the ELSET, which must be a one-node point element, into a point
    // element over its own node followed by every node from the data lines. All the rewritten
    // elements share one new property holding the masks and weights.
    vis_IdTran* set = nullptr;
    bool named = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "ELSET", 2)) {
            named = true;
            set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->elemsetnames, vdm_ABAFil_ParamText(fil, i)));
            if (!set) {
                // Without its elements the coupling has nowhere to go: the reading stops.
                vdm_ABAFil_Report(fil, VDM_ABAFIL_SETNOTFOUND, vdm_ABAFil_ParamText(fil, i));
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!named) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "ELSET");
        return;
    }
    vdm_ABAFilArray<int> nodes;
    vdm_ABAFilArray<double> weights;
    // Slot 0 of both arrays is kept for the reference node. Its weight is 0, and its node is
    // filled per element from that element's own node.
    if (!nodes.push(0) || !weights.push(0.0)) {
        vdm_ABAFil_OutOfMemory(fil, "Coupling");
        return;
    }
    struct Add
    {
        vdm_ABAFilArray<int>* nodes;
        vdm_ABAFilArray<double>* weights;
        double weight;
    };
    bool any = false;
    while (vdm_ABAFil_DataLine(fil)) {
        any = true;
        // The weight in the second item applies to every node that vdm_ABAFil_EachOfItem resolves
        // from the first item; the lambda runs once per node.
        Add add{&nodes, &weights, vdm_ABAFil_ItemReal(fil, 1)};
        const bool ok = vdm_ABAFil_EachOfItem(
            fil, false,
            [](vdm_ABAFil* f, int node, void* user) {
                auto* a = static_cast<Add*>(user);
                if (!a->nodes->push(node) || !a->weights->push(a->weight)) {
                    vdm_ABAFil_OutOfMemory(f, "Coupling");
                    return false;
                }
                return true;
            },
            &add);
        // A failure in the callback, or one reported elsewhere, stops the keyword before any
        // element is changed.
        if (!ok || fil->ierr)
            return;
    }
    if (fil->ierr)
        return;
    const int count = nodes.n;
    vdm_ABAFilArray<int> first, second;
    // The reference node gets masks 0 and 63; every other node gets 7 and 0.
    for (int k = 0; k < count; ++k)
        if (!first.push(k == 0 ? 0 : 7) || !second.push(k == 0 ? 63 : 0)) {
            vdm_ABAFil_OutOfMemory(fil, "Coupling");
            return;
        }
    // Trailing equal weights are stored once.
    int m = count;
    if (count > 2) {
        m = count;
        // For example, weights 0, 2, 5, 5, 5 give m = 3. m never drops below 2, so the reference
        // slot and at least one weight remain.
        while (m > 2 && weights.v[m - 2] == weights.v[m - 1])
            --m;
    }
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kRigidClass, &number);
    if (!prop)
        return;
    vis_EPropSetValuei(prop, 83, m);
    vis_EPropSetValueiv(prop, 85, first.v);
    vis_EPropSetValueiv(prop, 86, second.v);
    vis_EPropSetValuedv(prop, 84, weights.v);
    if (vdm_ABAFil_Failed(fil, prop))
        return;
    if (!any) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
        return;
    }
    int size = 0;
    vis_IdTranCount(set, 0, &size);
    vis_Connect* c = fil->connect;
    for (int k = 1; k <= size; ++k) {
        int element = 0, n = 0;
        vis_IdTranGetId(set, k, &element);
        // Element ids outside 1..numelems are skipped.
        if (element < 1 || element > fil->numelems)
            continue;
        int own[VDM_CONNMAP_MAXNODES + 1];
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, element, &shape, &maxi, &maxj, &maxk);
        // Only elements with one node can be rewritten. Any other topology stops the keyword, and
        // elements already rewritten stay rewritten.
        if (shape != 0 || maxi != 1) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
        vis_ConnectElemNode(c, element, &n, own);
        // The budget is charged for count nodes for each element rewritten.
        if (!vdm_ABAFil_Charge(fil, count))
            return;
        // Each element's existing node goes into slot 0, so every element keeps its own reference
        // node while sharing the listed nodes.
        nodes.v[0] = own[0];
        vis_ConnectSetParami(c, 22, 1);
        vis_ConnectSetTopology(c, element, 0, count, 0, 0);
        // Here the part id is written whether or not there is a parent reader, unlike in
        // vdm_ABAFil_PointElement.
        if (fil->partids && !fil->inpart) {
            const int part = fil->ininstance && fil->instance ? vdm_ABAFil_PartId(fil, fil->instance->name)
                                                              : vdm_ABAFil_PartId(fil, fil->assemblyname);
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, element, part);
        }
        vis_ConnectSetParami(c, 22, 0);
        vis_ConnectSetElemNode(c, element, nodes.v);
        if (vdm_ABAFil_Failed(fil, c))
            return;
    }
    // The property is attached once, across the whole set, after the loop.
    vdm_ABAFil_SetElemAssoc(fil, set, VIS_ASSOC_PROPERTY, number);
}

// ------------------------------------------------------------------ *CONTACT PAIR

namespace {

// The parent entity type of a surface: 1 nodes, 4 element sides; 0 for none.
int SurfaceParent(vis_IdTran* surface)
{
    // A null surface and a parent type of 0 both count as a node surface.
    int parent = 0, child = 0;
    if (surface)
        vis_IdTranGetEntType(surface, &parent, &child);
    return parent == 0 ? kNodeEnt : parent;
}

} // namespace

// Records one contact-pair definition per data line, slave surface first and then master, as a
// property set in fil->cpairdefs keyed 1, 2, 3…. CompletePair turns each definition into a
// vis_CPair after the deck is read. All the lines share the interaction property and the header
// options.
void vdm_ABAFil_kwCONTACTPAIR(vdm_ABAFil* fil, int)
{
    const char* interaction = nullptr;
    bool hasadjust = false, hasextend = false, hashcrit = false, hassmooth = false, small = false, tied = false;
    double adjust = 0, extend = 0, hcrit = 0, smooth = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "INTERACTION", 4)) {
            interaction = vdm_ABAFil_ParamText(fil, i);
        } else if (vdm_ABAFil_Match(p, "ADJUST", 4)) {
            hasadjust = true;
            adjust = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(p, "EXTENSIONZONE", 4)) {
            hasextend = true;
            extend = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(p, "HCRIT", 4)) {
            hashcrit = true;
            hcrit = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(p, "SMALLSLIDING", 4)) {
            small = true;
        } else if (vdm_ABAFil_Match(p, "SMOOTH", 4)) {
            hassmooth = true;
            smooth = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(p, "TIED", 4)) {
            tied = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    int pid = 0;
    vis_EProp* prop = nullptr;
    // A named interaction is looked up or made under a private copy of its name. Without a name,
    // one is built from the next property number; for example, epropcount 4 gives "ZPH5".
    if (interaction) {
        char* own = vsy_StringDup(interaction);
        if (!own) {
            vdm_ABAFil_OutOfMemory(fil, "Contact");
            return;
        }
        prop = vdm_ABAFil_Interaction(fil, own, &pid);
        vsy_Free(own);
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "ZPH%d", fil->epropcount + 1);
        prop = vdm_ABAFil_Interaction(fil, name, &pid);
    }
    if (!prop)
        return;
    if (tied) {
        vis_EPropSetValuei(prop, 136, 1);
        vsy_ObjectError(prop);
    }
    bool any = false;
    while (vdm_ABAFil_DataLine(fil)) {
        any = true;
        const char* slave = vdm_ABAFil_ItemText(fil, 0);
        // A missing or empty second item makes the pair self contact on the slave surface.
        const char* master = vdm_ABAFil_NumItems(fil) > 1 ? vdm_ABAFil_ItemText(fil, 1) : "";
        if (!*master)
            master = slave; // self contact
        auto* s = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, slave));
        auto* m = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, master));
        // An unknown slave surface skips the line without a note.
        if (!s)
            continue;
        int imaster = 0;
        // A master that is not a surface is looked up in fil->asurfnames, and its number goes to
        // imaster; an unknown name skips the line.
        if (!m) {
            imaster = Number(vdm_ABAFil_FindSet(fil, fil->asurfnames, master));
            if (imaster == 0)
                continue;
        }
        const bool slavenodes = SurfaceParent(s) == kNodeEnt;
        const bool masternodes = m && SurfaceParent(m) == kNodeEnt;
        // Two node surfaces make no pair. A node master with an element slave is swapped, so nodes
        // always end up on the slave side and imaster is cleared.
        if (slavenodes && masternodes)
            continue;
        if (masternodes) {
            std::swap(slave, master);
            imaster = 0;
        }
        // The count is checked before a set is made, so keys never wrap.
        if (fil->cpairdefcount == INT_MAX) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
        vsy_PropSet* def = vsy_PropSetBegin();
        if (!def) {
            vdm_ABAFil_OutOfMemory(fil, "Contact");
            return;
        }
        vsy_PropSetDef(def, 16);
        // ADJUST also sets project to 1. Options that were not given stay out of the set, and
        // CompletePair finds them missing with HasValue.
        if (hasadjust) {
            vsy_PropSetSetValued(def, "adjust", adjust);
            vsy_PropSetSetValuei(def, "project", 1);
        }
        if (hasextend)
            vsy_PropSetSetValued(def, "extend", extend);
        if (hashcrit)
            vsy_PropSetSetValued(def, "hcrit", hcrit);
        if (hassmooth)
            vsy_PropSetSetValued(def, "smooth", smooth);
        // small, type, pid (the interaction property number), imaster and both surface names are
        // written for every line.
        vsy_PropSetSetValuei(def, "small", small ? 1 : 0);
        vsy_PropSetSetValuei(def, "type", 1);
        vsy_PropSetSetValuei(def, "pid", pid);
        vsy_PropSetSetValuei(def, "imaster", imaster);
        vsy_PropSetSetValuec(def, "slave", slave);
        vsy_PropSetSetValuec(def, "master", master);
        // A set that fails or cannot be kept is ended here and not counted, and the keyword stops.
        if (vdm_ABAFil_Failed(fil, def) || !vdm_ABAFil_Keep(fil, fil->cpairdefs, fil->cpairdefcount + 1, def)) {
            vsy_PropSetEnd(def);
            return;
        }
        ++fil->cpairdefcount;
    }
    if (!any && fil->ierr == 0)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
}

// ------------------------------------------------------------------ *CO-SIMULATION REGION

void vdm_ABAFil_kwCOSIMULATION(vdm_ABAFil* fil, int)
{
    // Allowed only inside a step of the root reader; anywhere else a level error is reported.
    if (!vdm_ABAFil_Root(fil)->instep) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADLEVEL, nullptr);
        return;
    }
    bool given = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        // EXPORT or IMPORT must appear; every other parameter is only noted.
        if (vdm_ABAFil_Match(p, "EXPORT", 4) || vdm_ABAFil_Match(p, "IMPORT", 4))
            given = true;
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    if (!given) {
        // Reports the last parameter's name, or an empty name when there are no parameters.
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, params > 0 ? vdm_ABAFil_ParamName(fil, params - 1) : "");
        return;
    }
    // Each known surface name is kept once in fil->cosim with the number 1, 2, 3… of its first
    // appearance. Unknown names are noted, and repeated names are ignored.
    while (vdm_ABAFil_DataLine(fil)) {
        const char* name = vdm_ABAFil_ItemText(fil, 0);
        if (!vdm_ABAFil_FindSet(fil, fil->surfaces, name)) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        void* found = nullptr;
        vsy_DictionaryLookup(fil->cosim, name, &found);
        if (found)
            continue;
        if (fil->cosimcount == INT_MAX) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
        vsy_DictionaryInsert(fil->cosim, name, reinterpret_cast<void*>(static_cast<std::intptr_t>(fil->cosimcount + 1)));
        if (vdm_ABAFil_Failed(fil, fil->cosim))
            return;
        ++fil->cosimcount;
    }
}

// ------------------------------------------------------------------ completion

bool vdm_ABAFil_EntryText(vsy_PropSet* def, const char* name, vdm_ABAFilArray<char>* text)
{
    // Sizes *text to the entry's reported length plus a terminator before copying. An absent entry
    // gives an empty string, so callers always get a usable v; false means only that memory ran
    // out.
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(def, name, &type, &count, &length);
    text->n = 0;
    for (int k = 0; k <= length; ++k)
        if (!text->push('\0'))
            return false;
    if (count > 0 && length > 0)
        vsy_PropSetGetValue(def, name, text->v);
    // The terminator is written again in case the stored value fills all length bytes.
    text->v[length] = '\0';
    return true;
}

namespace {

// The sides of an element surface as a group over the elements: a set of faces or edges as
// it is; one of whole elements grows the exterior faces (edges for two-dimensional shapes)
// of its elements. Null for a node surface or on failure. kind: the side kind.
vis_Group* SideGroup(vdm_ABAFil* fil, vis_IdTran* surface, int* kind)
{
    // Any parent type other than an element means a node surface, which has no sides.
    int parent = 0, child = 0;
    vis_IdTranGetEntType(surface, &parent, &child);
    if (parent != kElemEnt)
        return nullptr;
    vis_Group* group = vis_GroupBegin();
    if (!group) {
        vdm_ABAFil_OutOfMemory(fil, "Contact");
        return nullptr;
    }
    if (child == kFaceEnt || child == kEdgeEnt) {
        vis_GroupDef(group, fil->numelems, kElemEnt, child);
        int n = 0;
        vis_IdTranCount(surface, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int element = 0, no = 0;
            vis_IdTranGetId(surface, i, &element);
            vis_IdTranGetEnt(surface, i, &no);
            // Out-of-range elements and side numbers below 1 are dropped.
            if (element >= 1 && element <= fil->numelems && no >= 1)
                vis_GroupSetEntFlag(group, element, no, 1);
        }
        *kind = child;
    } else {
        vis_Group* elements = vis_GroupBegin();
        int n = 0, firstshape = -1;
        vis_IdTranCount(surface, 0, &n);
        if (elements)
            vis_GroupDef(elements, fil->numelems, kElemEnt, 0);
        for (int i = 1; elements && i <= n; ++i) {
            int element = 0;
            vis_IdTranGetId(surface, i, &element);
            if (element < 1 || element > fil->numelems)
                continue;
            vis_GroupSetIndex(elements, element, 1);
            // The shape of the first valid element alone picks edges or faces for the whole
            // surface. With no valid element, firstshape stays -1 and faces are used.
            if (firstshape < 0) {
                int maxi = 0, maxj = 0, maxk = 0;
                vis_ConnectTopology(fil->connect, element, &firstshape, &maxi, &maxj, &maxk);
            }
        }
        *kind = firstshape == 2 || firstshape == 3 ? kEdgeEnt : kFaceEnt;
        // The side group can be defined only after the kind is known.
        vis_GroupDef(group, fil->numelems, kElemEnt, *kind);
        // The kernel is built just for the edge or face search and freed straight after it.
        vis_ConnectKernel(fil->connect);
        if (*kind == kEdgeEnt)
            vis_ConnectEdgeGroup(fil->connect, 1, elements, group);
        else
            vis_ConnectFaceGroup(fil->connect, 1, elements, group);
        vis_Connect_FreeKernel(fil->connect);
        vis_GroupEnd(elements);
        vsy_ObjectError(fil->connect);
    }
    vsy_ObjectError(group);
    return group;
}

// The distinct elements of an element surface, ascending; false without memory.
bool SurfaceElements(vdm_ABAFil* fil, vis_IdTran* surface, vdm_ABAFilArray<int>* elements)
{
    // Appends to *elements, which callers pass empty. A side surface lists an element once per
    // side, so duplicates are removed; for example, ids 5, 3, 5, 9 become 3, 5, 9.
    int n = 0;
    vis_IdTranCount(surface, 0, &n);
    for (int i = 1; i <= n; ++i) {
        int e = 0;
        vis_IdTranGetId(surface, i, &e);
        if (e >= 1 && e <= fil->numelems && !elements->push(e))
            return false;
    }
    std::sort(elements->v, elements->v + elements->n);
    elements->n = static_cast<int>(std::unique(elements->v, elements->v + elements->n) - elements->v);
    return true;
}

// The flagged sides of the elements of a surface, as master or slave sides of the pair.
void FlagSides(vdm_ABAFil* fil, vis_IdTran* surface, vis_Group* group, int kind, bool master, vis_CPair* pair)
{
    // For each distinct element, every side number from 1 to the element's side count that is
    // flagged in the group is added to the pair. Side numbers above 32 are never examined.
    vis_Connect* c = fil->connect;
    vdm_ABAFilArray<int> elements;
    if (!SurfaceElements(fil, surface, &elements)) {
        vdm_ABAFil_OutOfMemory(fil, "Contact");
        return;
    }
    for (int k = 0; k < elements.n; ++k) {
        const int e = elements.v[k];
        int count = 0;
        vis_ConnectElemNum(c, kind, e, &count);
        for (int no = 1; no <= count && no <= 32; ++no) {
            int flag = 0;
            vis_GroupGetEntFlag(group, e, no, &flag);
            if (!flag)
                continue;
            if (master)
                vis_CPairSetMaster(pair, e, no);
            else
                vis_CPairSetSlaveElem(pair, e, no);
        }
    }
}

// Makes a pair and keeps it in fil->cpairs under the next number. Returns null at INT_MAX without
// a report, or after a reported failure.
vis_CPair* NewPair(vdm_ABAFil* fil)
{
    if (fil->cpaircount == INT_MAX)
        return nullptr;
    vis_CPair* pair = vis_CPairBegin();
    if (!pair) {
        vdm_ABAFil_OutOfMemory(fil, "Contact");
        return nullptr;
    }
    if (!vdm_ABAFil_Keep(fil, fil->cpairs, fil->cpaircount + 1, pair)) {
        vis_CPairEnd(pair);
        return nullptr;
    }
    ++fil->cpaircount;
    return pair;
}

// True when the named entry holds at least one value.
bool HasValue(vsy_PropSet* def, const char* name)
{
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(def, name, &type, &count, &length);
    return count > 0;
}

// Builds one vis_CPair from a definition. The master becomes element sides, or, when it is not a
// surface, the number in imaster. The slave becomes element sides or weighted nodes, or for self
// contact it is flagged on the master's sides.
void CompletePair(vdm_ABAFil* fil, vsy_PropSet* def)
{
    vdm_ABAFilArray<char> mtext, stext, ntext;
    if (!vdm_ABAFil_EntryText(def, "master", &mtext) || !vdm_ABAFil_EntryText(def, "slave", &stext) ||
        !vdm_ABAFil_EntryText(def, "name", &ntext)) {
        vdm_ABAFil_OutOfMemory(fil, "Contact");
        return;
    }
    const char* master = mtext.v;
    const char* slave = stext.v;
    auto* m = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, master));
    auto* s = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, slave));
    // A slave surface that can no longer be found makes no pair.
    if (!s)
        return;
    // mkind stays VIS_CPAIR_ASURF when the master is not a surface.
    int mkind = VIS_CPAIR_ASURF, skind = 0;
    vis_Group* mgroup = nullptr;
    if (m) {
        mgroup = SideGroup(fil, m, &mkind);
        if (!mgroup)
            return; // a master of nodes makes no pair
    }
    // Self contact means master and slave resolve to the same surface. The slave then takes the
    // master's kind, and no slave group is built.
    const bool self = m && m == s;
    vis_Group* sgroup = nullptr;
    if (!self) {
        sgroup = SideGroup(fil, s, &skind);
        // A node slave gives no group and is stored node by node below.
        if (!sgroup)
            skind = kNodeEnt;
    } else {
        skind = mkind;
    }
    vis_CPair* pair = NewPair(fil);
    if (pair) {
        vis_CPairDef(pair, mkind, skind);
        vis_CPairSetObject(pair, VIS_OBJ_GRIDFUN, fil->gridfun);
        int ctype = 1;
        vsy_PropSetGetValue(def, "type", &ctype);
        vis_CPairSetType(pair, ctype);
        if (!mgroup) {
            int imaster = 0;
            vsy_PropSetGetValue(def, "imaster", &imaster);
            vis_CPairSetInt(pair, imaster);
        } else {
            FlagSides(fil, m, mgroup, mkind, true, pair);
        }
        if (self) {
            // Self contact sets integer value 7 of the pair to 1 instead of listing any slave
            // sides.
            vis_CPairSetValuei(pair, 7, 1);
        } else if (sgroup) {
            FlagSides(fil, s, sgroup, skind, false, pair);
        } else {
            // Node weights come from fil->surfweights, looked up first by the name as written and
            // then by its qualified form. Without a weight vector each node weighs 1.
            void* found = nullptr;
            vsy_DictionaryLookup(fil->surfweights, slave, &found);
            if (!found) {
                const char* qualified = vdm_ABAFil_Qualify(fil, slave);
                if (qualified)
                    vsy_DictionaryLookup(fil->surfweights, qualified, &found);
            }
            int n = 0;
            vis_IdTranCount(s, 0, &n);
            for (int i = 1; i <= n; ++i) {
                int node = 0;
                double w = 1.0;
                vis_IdTranGetId(s, i, &node);
                if (found)
                    vsy_DblVecGet(static_cast<vsy_DblVec*>(found), i, &w);
                // The vector is indexed by position in the surface, so the third surface member
                // takes entry 3. An id below 1 is skipped but still uses up its position.
                if (node >= 1)
                    vis_CPairSetSlaveNodedv(pair, node, w);
            }
        }
        // Each entry is copied as a real or integer pair value only when the definition holds it.
        // kwCONTACTPAIR never writes positiontol or surftosurf.
        static const struct
        {
            const char* name;
            int type;
            bool real;
        } kValues[] = {{"adjust", 1, true},  {"extend", 6, true}, {"hcrit", 5, true},       {"smooth", 4, true},
                       {"positiontol", 9, true}, {"pid", 0, false}, {"small", 2, false}, {"surftosurf", 8, false},
                       {"project", 10, false}};
        for (const auto& v : kValues) {
            if (!HasValue(def, v.name))
                continue;
            if (v.real) {
                double d = 0;
                vsy_PropSetGetValue(def, v.name, &d);
                vis_CPairSetValued(pair, v.type, d);
            } else {
                int k = 0;
                vsy_PropSetGetValue(def, v.name, &k);
                vis_CPairSetValuei(pair, v.type, k);
            }
        }
        // kwCONTACTPAIR never writes a name, so its pairs get none here.
        if (HasValue(def, "name"))
            vis_CPairSetName(pair, ntext.v);
        // A side the pair refuses costs only itself.
        vsy_ObjectError(pair);
    }
    // Both groups are ended whether or not a pair was made.
    vis_GroupEnd(mgroup);
    vis_GroupEnd(sgroup);
}

// Makes one VIS_CPAIR_COSIM pair per element surface in fil->cosim, with its sides as master and
// no slave. Node surfaces and surfaces that cannot be found are skipped, and the visit stops at
// the first reported error.
void CompleteCosim(vdm_ABAFil* fil)
{
    vsy_DictionaryVisit(fil->cosim, [&](const char* name, void*) {
        auto* s = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, name));
        int kind = 0;
        vis_Group* group = s ? SideGroup(fil, s, &kind) : nullptr;
        if (!group)
            return true;
        vis_CPair* pair = NewPair(fil);
        if (pair) {
            vis_CPairDef(pair, kind, VIS_CPAIR_NONE);
            vis_CPairSetObject(pair, VIS_OBJ_GRIDFUN, fil->gridfun);
            vis_CPairSetType(pair, VIS_CPAIR_COSIM);
            vis_CPairSetName(pair, name);
            FlagSides(fil, s, group, kind, true, pair);
            vsy_ObjectError(pair);
        }
        vis_GroupEnd(group);
        return fil->ierr == 0;
    });
}

// Straight-line distance between two points.
double Distance(const double a[3], const double b[3])
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Turns one kept coupling into a point element: the reference node, then the surface nodes inside
// the radius. Its property holds the freedom masks and, for distributing couplings, weights.
// Nothing is made when the surface or reference node is invalid or no surface node qualifies.
void CompleteCoupling(vdm_ABAFil* fil, const char* name, vdm_ABAFilCoupling* cp)
{
    auto* surface = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, cp->surface));
    if (!surface || cp->refnode < 1 || cp->refnode > fil->numnodes)
        return;
    vis_Connect* c = fil->connect;
    double ref[3];
    vis_ConnectCoordsdv(c, 1, &cp->refnode, ref);
    const bool weighted = cp->weighting != 0;
    vdm_ABAFilArray<int> nodes, first, second;
    vdm_ABAFilArray<double> values, dist;
    // Slot 0 of every parallel array belongs to the reference node: masks 0 and cp->mask, value 0,
    // distance 0.
    bool ok = nodes.push(cp->refnode) && first.push(0) && second.push(cp->mask) && values.push(0.0) && dist.push(0.0);
    int parent = 0, child = 0;
    vis_IdTranGetEntType(surface, &parent, &child);
    void* weightvec = nullptr;
    vsy_DictionaryLookup(fil->surfweights, cp->surface, &weightvec);
    if (!weightvec) {
        if (const char* qualified = vdm_ABAFil_Qualify(fil, cp->surface))
            vsy_DictionaryLookup(fil->surfweights, qualified, &weightvec);
    }
    vdm_ABAFilArray<int> positions; // the surface position of each appended node (node surfaces)
    if (ok)
        ok = positions.push(0);
    // On a node surface each in-range node is kept only when strictly closer than a positive
    // radius. For example, with radius 2 a node at distance 2 is left out. Uniform weighting gives
    // the node 1; otherwise it gets its distance.
    if (ok && parent != kElemEnt) {
        int n = 0;
        vis_IdTranCount(surface, 0, &n);
        for (int i = 1; ok && i <= n; ++i) {
            int node = 0;
            vis_IdTranGetId(surface, i, &node);
            if (node < 1 || node > fil->numnodes)
                continue;
            double x[3];
            vis_ConnectCoordsdv(c, 1, &node, x);
            const double d = Distance(x, ref);
            if (cp->radius > 0 && !(d < cp->radius))
                continue;
            ok = nodes.push(node) && first.push(cp->coupled) && second.push(0) &&
                 values.push(cp->weighting == 1 ? 1.0 : d) && dist.push(d) && positions.push(i);
        }
    } else if (ok) {
        int kind = 0;
        vis_Group* sides = SideGroup(fil, surface, &kind);
        vis_Group* taken = vis_GroupBegin();
        vis_State* state = vis_StateBegin();
        vis_ElemChk* check = vis_ElemChkBegin();
        vdm_ABAFilArray<int> elements;
        // Any failed allocation sets ok false, and it is reported as out of memory below.
        ok = sides && taken && state && check;
        if (ok) {
            vis_GroupDef(taken, fil->numelems, kElemEnt, kind);
            ok = SurfaceElements(fil, surface, &elements);
            // The sides within the radius and their nodes.
            vdm_ABAFilArray<int> marked;
            for (int q = 0; ok && q < elements.n; ++q) {
                const int e = elements.v[q];
                int count = 0;
                vis_ConnectElemNum(c, kind, e, &count);
                for (int no = 1; no <= count && no <= 32; ++no) {
                    int flag = 0;
                    vis_GroupGetEntFlag(sides, e, no, &flag);
                    if (!flag)
                        continue;
                    int nn = 0, sn[64];
                    vis_ConnectElemCon(c, kind, e, no, &nn, sn);
                    bool inside = true;
                    // A side is taken only when none of its nodes lies farther than the radius, so
                    // on side surfaces a node exactly at the radius counts as inside.
                    for (int k = 0; k < nn && cp->radius > 0; ++k) {
                        double x[3];
                        vis_ConnectCoordsdv(c, 1, &sn[k], x);
                        if (Distance(x, ref) > cp->radius)
                            inside = false;
                    }
                    if (!inside)
                        continue;
                    vis_GroupSetEntFlag(taken, e, no, 1);
                    // Nodes shared by several taken sides are pushed more than once here; the
                    // repeats are removed after the weights are computed.
                    for (int k = 0; ok && k < nn; ++k)
                        if (sn[k] >= 1 && sn[k] <= fil->numnodes)
                            ok = marked.push(sn[k]);
                }
            }
            vis_StatePre(state, 4);
            vis_ElemChkSetObject(check, VIS_OBJ_GRIDFUN, fil->gridfun);
            // The weights of the taken sides are computed into state, one value per node. Uniform
            // weighting uses that value as the node's weight.
            vis_ElemChkFaceWeight(check, taken, state);
            vsy_ObjectError(check);
            vsy_ObjectError(state);
            // The nodes of the taken sides, once each, ascending.
            std::sort(marked.v, marked.v + marked.n);
            marked.n = static_cast<int>(std::unique(marked.v, marked.v + marked.n) - marked.v);
            for (int q = 0; ok && q < marked.n; ++q) {
                int node = marked.v[q];
                double x[3], w = 0;
                vis_ConnectCoordsdv(c, 1, &node, x);
                vis_StateDatadv(state, 1, &node, &w);
                const double d = Distance(x, ref);
                ok = nodes.push(node) && first.push(cp->coupled) && second.push(0) &&
                     values.push(cp->weighting == 1 ? w : d) && dist.push(d) && positions.push(0);
            }
            vsy_ObjectError(state);
        }
        vis_ElemChkEnd(check);
        vis_StateEnd(state);
        vis_GroupEnd(taken);
        vis_GroupEnd(sides);
    }
    // A failure with no error yet recorded is reported as out of memory.
    if (!ok) {
        if (fil->ierr == 0)
            vdm_ABAFil_OutOfMemory(fil, "Coupling");
        return;
    }
    // Fewer than two nodes means no surface node qualified, so no element is made.
    if (nodes.n < 2)
        return;
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kRigidClass, &number);
    if (!prop)
        return;
    vdm_ABAFil_PropName(fil, "COUPLING", name, fil->ininstance ? fil->scopename : "", number);
    // Distributing couplings pass weighted 1 and system 0; kinematic couplings pass 0 and the
    // orientation system.
    const int element = vdm_ABAFil_PointElement(fil, nodes.n, nodes.v, number, weighted ? 1 : 0,
                                                weighted ? 0 : cp->system);
    if (element == 0)
        return;
    if (weighted) {
        // r is the largest distance of any coupled node from the reference node.
        double r = 0;
        for (int k = 1; k < dist.n; ++k)
            r = std::max(r, dist.v[k]);
        for (int k = 1; k < values.n; ++k) {
            // With every coupled node at the reference node (r = 0) all weigh alike.
            const double q = r > 0 ? dist.v[k] / r : 0.0;
            double w = values.v[k];
            // For example, with r = 4 and a node at d = 2 (q = 0.5), linear gives 0.5, quadratic
            // 0.75 and cubic 1 − 0.75 + 0.25 = 0.5. Uniform keeps the 1 or the side weight it
            // already holds.
            switch (cp->weighting) {
            case 2: w = r > 0 ? 1 - q : 1.0; break;
            case 3: w = r > 0 ? 1 - q * q : 1.0; break;
            case 4: w = r > 0 ? 1 - 3 * q * q + 2 * q * q * q : 1.0; break;
            default: break;
            }
            // A surface weight is looked up at the node's surface position and multiplies the
            // computed weight.
            if (weightvec && positions.v[k] > 0) {
                double s = 1.0;
                vsy_DblVecGet(static_cast<vsy_DblVec*>(weightvec), positions.v[k], &s);
                w *= s;
            }
            values.v[k] = w;
        }
        // Trailing equal weights are stored once. For example, a uniform node surface with values
        // 0, 1, 1, 1 gives m = 2.
        int m = values.n;
        while (m > 2 && values.v[m - 1] == values.v[m - 2])
            --m;
        vis_EPropSetValuei(prop, 83, m);
        vis_EPropSetValueiv(prop, 85, first.v);
        vis_EPropSetValueiv(prop, 86, second.v);
        vis_EPropSetValuedv(prop, 84, values.v);
    } else {
        // A kinematic coupling stores just two mask pairs however many nodes it has: 63 and 0 for
        // the reference node, then 0 and cp->mask.
        const int a[2] = {63, 0}, b[2] = {0, cp->mask};
        vis_EPropSetValuei(prop, 83, 2);
        vis_EPropSetValueiv(prop, 85, a);
        vis_EPropSetValueiv(prop, 86, b);
    }
    // The result is not checked here; any failure is recorded in fil and ends the caller's visit.
    vdm_ABAFil_Failed(fil, prop);
}

} // namespace

// Runs once the deck has been read. It handles contact-pair definitions, then ties, then
// co-simulation regions, then couplings, and each stage runs only while no error is recorded.
// couplingsonly skips straight to the couplings.
void vdm_ABAFil_Complete(vdm_ABAFil* fil, bool couplingsonly)
{
    if (!couplingsonly) {
        // Pairs are numbered in fil->cpairs in visit order, so those from cpairdefs come before
        // those from ties.
        vsy_HashTableVisit(fil->cpairdefs, true, [&](int, void* value) {
            CompletePair(fil, static_cast<vsy_PropSet*>(value));
            return fil->ierr == 0;
        });
        vsy_HashTableVisit(fil->ties, true, [&](int, void* value) {
            CompletePair(fil, static_cast<vsy_PropSet*>(value));
            return fil->ierr == 0;
        });
        if (fil->ierr == 0)
            CompleteCosim(fil);
    }
    if (fil->ierr == 0)
        vsy_DictionaryVisit(fil->couplings, [&](const char* name, void* value) {
            CompleteCoupling(fil, name, static_cast<vdm_ABAFilCoupling*>(value));
            return fil->ierr == 0;
        });
}
