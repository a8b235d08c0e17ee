// Boundary conditions (third scan): *BOUNDARY, *BASE MOTION and *RETAINED NODAL DOFS as
// restraint cases (vis_RCase) kept by number. The model data and the steps share one chain:
// the signed key of the object names the newest case, -k while the keywords being read may
// still extend case k, +k once *END STEP closed it; the next change then derives case k + 1
// from it, so that every step names the case in force during it.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_ABAFilOpen";
enum { kFixed = 1, kPrescribed = 2 };

// The deck freedoms of the boundary types (compared by three characters).
const struct
{
    const char* name;
    int dofs[7]; // ends with 0
} kTypes[] = {
    {"XSYMM", {1, 5, 6, 0}},           {"YSYMM", {2, 4, 6, 0}},  {"ZSYMM", {3, 4, 5, 0}},
    {"ENCASTRE", {1, 2, 3, 4, 5, 6, 0}}, {"PINNED", {1, 2, 3, 0}}, {"XASYMM", {2, 3, 4, 0}},
    {"YASYMM", {1, 3, 5, 0}},          {"ZASYMM", {1, 2, 6, 0}}, {"NOWARP", {7, 0}},
    {"NOOVAL", {0}},                   {"NODEFORM", {0}},
};

vis_RCase* CaseAt(vdm_ABAFil* fil, int number)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->rcases, number, &found);
    return static_cast<vis_RCase*>(found);
}

// Copying a case is work of its size: a deck of many steps that each derive a case from a
// large one is charged for every copy.
bool ChargeCopy(vdm_ABAFil* fil, vis_RCase* rcase)
{
    int nodes = 0, values = 0, masters = 0, elements = 0;
    vis_RCaseSPCNum(rcase, &nodes, &values, &masters);
    vis_RCaseElemCNum(rcase, &elements, &values);
    return vdm_ABAFil_Charge(fil, VDM_ABAFIL_COPYCOST * (static_cast<std::int64_t>(nodes) + elements));
}

vis_RCase* NewCase(vdm_ABAFil* fil)
{
    vis_RCase* rcase = vis_RCaseBegin();
    if (!rcase)
        vdm_ABAFil_OutOfMemory(fil, "Restraint case");
    return rcase;
}

// Keeps a case under its number (replacing none: numbers are new); false when the table
// cannot take it (the case is ended).
bool Keep(vdm_ABAFil* fil, int number, vis_RCase* rcase)
{
    vis_RCaseSetId(rcase, number);
    if (vdm_ABAFil_Failed(fil, rcase) || !vdm_ABAFil_Keep(fil, fil->rcases, number, rcase)) {
        vis_RCaseEnd(rcase);
        return false;
    }
    return true;
}

// The constraints a keyword collected enter the chain. *BOUNDARY (derive true) never
// extends case 1 of the model data with a second keyword, it derives case 2 from it;
// *RETAINED NODAL DOFS (derive false) extends any open case. OP=NEW starts a case of its
// own. The collected case is used up.
bool Chain(vdm_ABAFil* fil, vis_RCase* collected, bool replace, bool derive)
{
    const int k = fil->rcasekey;
    int number = 0;
    vis_RCase* rcase = collected;
    if (k == 0) {
        number = 1;
    } else if (replace) {
        number = (k < 0 ? -k : k) + 1;
    } else if (k < -1 || (k == -1 && !derive)) {
        vis_RCase* open = CaseAt(fil, -k);
        if (open)
            vis_RCaseAdd(open, collected);
        const bool ok = !open || !vdm_ABAFil_Failed(fil, open);
        vis_RCaseEnd(collected);
        return ok;
    } else {
        const int from = k < 0 ? -k : k;
        number = from + 1;
        vis_RCase* base = CaseAt(fil, from);
        if ((base && !ChargeCopy(fil, base)) || !(rcase = NewCase(fil))) {
            vis_RCaseEnd(collected);
            return false;
        }
        if (base)
            vis_RCaseCopy(rcase, base);
        vis_RCaseAdd(rcase, collected);
        vis_RCaseEnd(collected);
    }
    if (number == INT_MAX || !Keep(fil, number, rcase))
        return false;
    fil->rcasekey = -number;
    return true;
}

// What the lines of *BOUNDARY set on each node.
struct Constraint
{
    vis_RCase* rcase;
    int tags[16];
    int ntags;
    int type;
    double value;
    vis_IdTran* base; // the base node set (null without "BASE NAME")
    vsy_IntHash* seen;
};

bool Constrain(vdm_ABAFil* fil, int node, void* user)
{
    auto* c = static_cast<Constraint*>(user);
    for (int k = 0; k < c->ntags; ++k)
        vis_RCaseSetSPCdv(c->rcase, node, c->tags[k], c->type, &c->value, 0);
    if (vdm_ABAFil_Failed(fil, c->rcase))
        return false;
    if (c->base) {
        int known = 0;
        vsy_IntHashLookup(c->seen, node, &known);
        if (!known) {
            vsy_IntHashInsert(c->seen, node, 1);
            if (vdm_ABAFil_Failed(fil, c->seen) || !vdm_ABAFil_AddToSet(fil, c->base, node))
                return false;
        }
    }
    return true;
}

// The mapped tags of the deck freedoms first .. last (last 0: first alone), clamped to
// the freedoms the map knows, so that no line can ask for an endless range.
int Tags(int first, int last, int* tags)
{
    if (last == 0)
        last = first;
    if (first < 1)
        first = 1;
    if (last > 11)
        last = 11;
    int n = 0;
    for (int dof = first; dof <= last; ++dof)
        if (const int tag = vdm_ABAFil_MapDof(dof))
            tags[n++] = tag;
    return n;
}

bool Replaces(vdm_ABAFil* fil, int i)
{
    return vdm_ABAFil_ParamText(fil, i)[0] == 'N';
}

} // namespace

void vdm_ABAFil_kwBOUNDARY(vdm_ABAFil* fil, int)
{
    bool replace = false;
    const char* basename = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "OP", 1))
            replace = Replaces(fil, i);
        else if (std::strcmp(p, "BASENAME") == 0)
            basename = vdm_ABAFil_ParamText(fil, i);
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    Constraint c{};
    if (basename) {
        // The base node set "BASENAME=<b>" collects the constrained nodes, once each.
        char name[VDM_ABAINP_PARAMTEXT + 16];
        std::snprintf(name, sizeof name, "BASENAME=%s", basename);
        if (!(c.base = vdm_ABAFil_NodeSet(fil, name, 1)))
            return;
        if (fil->instep)
            fil->basemotion = 1;
        if (!(c.seen = vsy_IntHashBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Boundary");
            return;
        }
    }
    if (!(c.rcase = NewCase(fil))) {
        vsy_IntHashEnd(c.seen);
        return;
    }
    bool kept = true;
    while (kept && vdm_ABAFil_DataLine(fil)) {
        c.value = 0.0;
        const int kind = vdm_ABAFil_ItemType(fil, 1);
        if (kind == VDM_ABAINP_INTEGER) {
            c.ntags = Tags(vdm_ABAFil_ItemInt(fil, 1), vdm_ABAFil_ItemInt(fil, 2), c.tags);
            c.value = vdm_ABAFil_ItemReal(fil, 3);
        } else if (kind == VDM_ABAINP_EMPTY) {
            continue;
        } else {
            const char* type = vdm_ABAFil_ItemText(fil, 1);
            int row = -1;
            for (int t = 0; t < static_cast<int>(sizeof kTypes / sizeof kTypes[0]) && row < 0; ++t)
                if (vdm_ABAFil_Match(type, kTypes[t].name, 3))
                    row = t;
            if (row < 0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                break;
            }
            c.ntags = 0;
            for (const int* d = kTypes[row].dofs; *d; ++d)
                c.tags[c.ntags++] = vdm_ABAFil_MapDof(*d);
        }
        c.type = basename || c.value != 0.0 ? kPrescribed : kFixed;
        kept = vdm_ABAFil_EachOf(fil, false, VDM_ABAFIL_REFS, Constrain, &c);
    }
    vsy_IntHashEnd(c.seen);
    if (!kept || fil->ierr != 0) {
        // An unresolved name ends the keyword without its constraints.
        vis_RCaseEnd(c.rcase);
        return;
    }
    int any = 0;
    vis_RCaseRestFlag(c.rcase, &any);
    if (!any) {
        if (replace && fil->rcasekey != 0)
            fil->bcremoved = 1;
        vis_RCaseEnd(c.rcase);
        return;
    }
    fil->bcremoved = 0;
    Chain(fil, c.rcase, replace, true);
}

void vdm_ABAFil_kwBASEMOTION(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_Step(fil))
        return;
    // The case it extends: there must be one.
    const int k = fil->rcasekey;
    if (k == 0) {
        vdm_ABAFil_ReportAt(fil, kOpen, SYS_ERROR_FORMAT, "No BOUNDARY defined");
        return;
    }
    int dof = 0, kind = 2, mode = 1, amplitude = 0;
    float scale = 1.0f;
    vis_IdTran* base = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* v = vdm_ABAFil_ParamText(fil, i);
        const char* name = nullptr;
        int type = 0;
        vdm_ABAInpParam(fil->inp, i, &name, &type);
        if (std::strcmp(p, "DOF") == 0) {
            if (type != VDM_ABAINP_INTEGER) {
                vdm_ABAFil_ReportAt(fil, kOpen, SYS_ERROR_FORMAT, "Invalid BASEMOTION DOF");
                return;
            }
            dof = vdm_ABAFil_ParamInt(fil, i);
        } else if (std::strcmp(p, "SCALE") == 0) {
            if (type != VDM_ABAINP_INTEGER && type != VDM_ABAINP_REAL) {
                vdm_ABAFil_ReportAt(fil, kOpen, SYS_ERROR_FORMAT, "Invalid BASEMOTION SCALE");
                return;
            }
            scale = static_cast<float>(vdm_ABAFil_ParamReal(fil, i));
        } else if (std::strcmp(p, "BASENAME") == 0) {
            char set[VDM_ABAINP_PARAMTEXT + 16];
            std::snprintf(set, sizeof set, "BASENAME=%s", v);
            if (!(base = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->nodesetnames, set)))) {
                vdm_ABAFil_ReportAt(fil, kOpen, SYS_ERROR_FORMAT, "Invalid BASEMOTION BASENAME");
                return;
            }
        } else if (std::strcmp(p, "AMPLITUDE") == 0) {
            if (!vdm_ABAFil_Curve(fil, v, "AMPLITUDE", &amplitude))
                return;
        } else if (std::strcmp(p, "TYPE") == 0) {
            if (std::strcmp(v, "DISPLACEMENT") == 0)
                kind = 0;
            else if (std::strcmp(v, "VELOCITY") == 0)
                kind = 1;
            else if (std::strcmp(v, "ACCELERATION") == 0)
                kind = 2;
        } else if (std::strcmp(p, "REAL") == 0) {
            mode = 1;
        } else if (std::strcmp(p, "IMAGINARY") == 0) {
            mode = 3;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (dof == 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "DOF");
        return;
    }
    vis_RCase* rcase = nullptr;
    if (k < 0) {
        rcase = CaseAt(fil, -k);
    } else {
        vis_RCase* latest = CaseAt(fil, k);
        if (k == INT_MAX || (latest && !ChargeCopy(fil, latest)) || !(rcase = NewCase(fil)))
            return;
        if (latest)
            vis_RCaseAdd(rcase, latest);
        if (!Keep(fil, k + 1, rcase))
            return;
        fil->rcasekey = -(k + 1);
    }
    if (!rcase)
        return;
    // Without a base name: the nodes fixed in the freedom by the first frequency step.
    vis_IdTran* made = nullptr;
    if (!base) {
        vis_RCase* frequency = nullptr;
        for (int s = 1; s <= fil->stepcount && !frequency; ++s) {
            void* found = nullptr;
            vsy_ListGet(fil->sprops, s, &found);
            auto* sprop = static_cast<vis_SProp*>(found);
            if (sprop && (sprop->sclass == 2 || sprop->sclass == 5)) {
                int number = 0;
                vis_SPropValueInteger(sprop, 8, &number);
                frequency = CaseAt(fil, number);
                if (!frequency)
                    break;
            }
        }
        if (!frequency) {
            vdm_ABAFil_ReportAt(fil, kOpen, SYS_ERROR_FORMAT, "No FREQUENCY step found");
            return;
        }
        if (!vdm_ABAFil_Charge(fil, fil->numnodes))
            return;
        if (!(made = vis_IdTranBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Base motion");
            return;
        }
        for (int node = 1; node <= fil->numnodes; ++node) {
            int count = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(frequency, node, &count, tags);
            for (int t = 0; t < count; ++t)
                if (tags[t] == dof)
                    vis_IdTranAddId(made, node);
        }
        base = made;
    }
    vis_RCaseSetComplexMode(rcase, mode);
    int n = 0;
    vis_IdTranCount(base, 0, &n);
    for (int e = 1; e <= n; ++e) {
        int node = 0;
        vis_IdTranGetId(base, e, &node);
        if (node < 1 || node > fil->numnodes || dof < 1 || dof > VIS_RCASE_MAXTAG)
            continue;
        const float values[2] = {scale, scale};
        vis_RCaseSetSPC(rcase, node, dof, kPrescribed, values, 0);
        vis_RCaseSetSPCDot(rcase, node, dof, kind);
        if (amplitude != 0) {
            const int tids[2] = {amplitude, amplitude};
            vis_RCaseSetSPCTId(rcase, node, dof, tids);
        }
    }
    vis_RCaseSetComplexMode(rcase, 1);
    if (made)
        vis_IdTranEnd(made);
    vdm_ABAFil_Failed(fil, rcase);
}

void vdm_ABAFil_kwRETAINEDNODALDOFS(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        if (!vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "SORTED", 4))
            vdm_ABAFil_NoteParam(fil, i);
    Constraint c{};
    c.type = kPrescribed;
    if (!(c.rcase = NewCase(fil)))
        return;
    bool kept = true;
    while (kept && vdm_ABAFil_DataLine(fil)) {
        const int first = vdm_ABAFil_ItemInt(fil, 1);
        c.ntags = first == 0 ? Tags(1, 6, c.tags) : Tags(first, vdm_ABAFil_ItemInt(fil, 2), c.tags);
        kept = vdm_ABAFil_EachOf(fil, false, VDM_ABAFIL_REFS, Constrain, &c);
    }
    int any = 0;
    if (kept && fil->ierr == 0)
        vis_RCaseRestFlag(c.rcase, &any);
    if (!any) {
        vis_RCaseEnd(c.rcase);
        return;
    }
    fil->bcremoved = 0;
    Chain(fil, c.rcase, false, false);
}
