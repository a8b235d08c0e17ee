// Selections, components from them, restraints and nodal loads, output requests and the
// solution properties of SOLVE in ANSYS input files.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSNumbers.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Passed as the error source to every vdm_ANSFil_Error call in this file, so all reports from
// these commands name the same routine.
const char* const kOpen = "vdm_ANSFilOpen";

// The selection of nodes or elements, as many entities as there are now; null without
// memory (reported).
vis_Group* Selection(vdm_ANSFil* fil, bool nodes)
{
    // A reference to the field in fil, so a group created here is stored there and reused by later
    // calls.
    vis_Group*& group = nodes ? fil->nodesel : fil->elemsel;
    const int count = nodes ? fil->numnodes : fil->numelems;
    if (!group) {
        group = vis_GroupBegin();
        if (!group) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Selection");
            return nullptr;
        }
        // The group is sized to the entities the model holds now, with entity type 1 for nodes and
        // 4 for elements; CM uses the same two codes for components.
        vis_GroupDef(group, count, nodes ? 1 : 4, 0);
    }
    int n = 0, parent = 0, child = 0;
    // The model can gain nodes or elements after the group was defined, so the group's size is
    // checked on every call.
    vis_GroupInq(group, &n, &parent, &child);
    if (n < count) {
        // Setting an entity raises the group's size to it.
        int v = 0;
        // The flag at `count` is read and written back unchanged, so the write only grows the
        // group and alters no entity's selection.
        vis_GroupGetIndex(group, count, &v);
        vis_GroupSetIndex(group, count, v);
    }
    // Errors from defining or growing the group are reported here, and null is returned so the
    // caller drops the command.
    if (const int code = vsy_ObjectError(group)) {
        vdm_ANSFil_Error(fil, kOpen, code, "Selection");
        return nullptr;
    }
    return group;
}

// Whether a selection command chose the nodes or elements. Before the first one, a command
// that takes the selection takes every entity (a deck that never selects, as HyperMesh writes
// CM right after its elements, names them all); after one, it takes what was chosen, which
// may be nothing.
bool SelectionMade(const vdm_ANSFil* fil, bool nodes)
{
    // The flag is set by the first accepted SEL-type command and cleared again by
    // vdm_ANSFil_ClearSelections.
    return (nodes ? fil->nodeselmade : fil->elemselmade) != 0;
}

// Calls take(index) for the entities of an id range first .. last in steps of step, walking
// the ids the model holds (never the numbers between the ends).
template <typename Take> bool Range(vdm_ANSFil* fil, bool nodes, long long first, long long last, long long step,
                                    Take take)
{
    // The node or element numbering for the entity kind; when there is none, nothing is taken and
    // false is returned.
    vdm_ANSNumbers* numbers = vdm_ANSFil_Numbers(fil, nodes);
    if (!numbers)
        return false;
    // A blank or zero increment reads as 0, so it is raised to 1 and every held id in the range is
    // taken.
    if (step < 1)
        step = 1;
    numbers->range(first, last, [&](int id, int index) {
        // The step counts from `first`, not from the position among held ids. For example, first
        // 10 and step 5 with held ids 10, 12, 15 and 20 takes 10, 15 and 20.
        if ((id - first) % step == 0)
            take(index);
    });
    numbers->reset();
    return true;
}

// The name is looked up exactly as given, without the upper-casing that Value applies to parameter
// names; no match gives null.
vis_IdTran* NamedComponent(vdm_ANSFil* fil, const char* name, bool nodes)
{
    void* value = nullptr;
    vsy_DictionaryLookup(nodes ? fil->nodecompnames : fil->elemcompnames, name, &value);
    return static_cast<vis_IdTran*>(value);
}

// The entities a command names in field 1: "ALL" the selection (every entity when none is
// selected; also an id of 0 with zeroIsAll), a component of that entity, or ids: for nodes
// the range to NEND and by NINC of fields end and end + 1, for elements the single id.
template <typename Take> void EntitySet(vdm_ANSFil* fil, bool nodes, int end, bool zeroIsAll, Take take)
{
    const int count = nodes ? fil->numnodes : fil->numelems;
    // Field 1 is either text (ALL or a component name) or a number; with zeroIsAll, a 0 is treated
    // like the text ALL.
    const bool text = vdm_ANSFil_Kind(fil, 1) == VDM_ANSFILIO_TEXT;
    if (text || (zeroIsAll && vdm_ANSFil_Int(fil, 1) == 0)) {
        // The buffer is preset to "ALL" so the zero case takes the selection branch without
        // reading field 1 as text.
        char name[VDM_ANSFILIO_FIELD] = "ALL";
        if (text)
            vdm_ANSFilioFieldText(fil->io, 1, name);
        if (std::strcmp(name, "ALL") == 0) {
            vis_Group* group = Selection(fil, nodes);
            if (!group)
                return;
            const bool made = SelectionMade(fil, nodes);
            // k runs over model indices 1..count, not ids, and `take` receives indices.
            for (int k = 1; k <= count; ++k) {
                // Starting at 1 means every entity passes before any selection command; afterwards
                // only the flagged ones pass.
                int v = 1;
                if (made)
                    vis_GroupGetIndex(group, k, &v);
                if (v)
                    take(k);
            }
            return;
        }
        // Text that is neither ALL nor a known component falls through and is read below as an
        // integer id.
        if (vis_IdTran* comp = NamedComponent(fil, name, nodes)) {
            int n = 0;
            vis_IdTranCount(comp, 0, &n);
            for (int k = 1; k <= n; ++k) {
                int index = 0;
                vis_IdTranGetId(comp, k, &index);
                // Stored indices outside the current 1..count range are skipped rather than passed
                // on.
                if (index >= 1 && index <= count)
                    take(index);
            }
            return;
        }
    }
    const int first = vdm_ANSFil_Int(fil, 1);
    // An id of 0 (without zeroIsAll) takes nothing.
    if (first == 0)
        return;
    // Elements take one id only: the end and step fields are not read, and a negative or unknown
    // id gives index 0 and nothing is taken.
    if (!nodes) {
        int index = 0;
        if (first > 0)
            vis_IdTranIndex(fil->elemids, first, &index);
        if (index > 0)
            take(index);
        return;
    }
    // An empty end field gives a single node. For example, D,20,UX with NEND blank takes node 20
    // alone.
    const int last = vdm_ANSFil_Kind(fil, end) == VDM_ANSFILIO_EMPTY ? first : vdm_ANSFil_Int(fil, end);
    const int step = vdm_ANSFil_Int(fil, end + 1);
    // An end below the first id is raised to it, so a node range 20..10 takes only node 20.
    Range(fil, true, first, last < first ? first : last, step, take);
}

// Node commands never treat an id of 0 as ALL; only BFE passes zeroIsAll.
template <typename Take> void NodeSet(vdm_ANSFil* fil, int end, Take take)
{
    EntitySet(fil, true, end, false, take);
}

// Degree-of-freedom labels; 0 for an empty label, -1 for an unknown one, 99 for "ALL",
// 32 and 33 for "UXYZ" and "RXYZ" (no single degree of freedom).
int DofCode(const char* label)
{
    // Matching is exact, so any spelling not in this table, lower case included, gives -1.
    static const struct
    {
        const char* name;
        int code;
    } kLabels[] = {{"UX", 1},   {"UY", 2},   {"UZ", 3},    {"ROTX", 4},  {"ROTY", 5},  {"ROTZ", 6}, {"TEMP", 7},
                   {"VOLT", 8}, {"PRES", 10}, {"ALL", 99}, {"UXYZ", 32}, {"RXYZ", 33}, {"", 0}};
    for (const auto& l : kLabels)
        if (std::strcmp(label, l.name) == 0)
            return l.code;
    return -1;
}

// The current restraint or load case, made with the next number when there is none; a case
// above 1 starts with what the case before it holds.
vis_RCase* RestraintCase(vdm_ANSFil* fil)
{
    // One case is reused until SOLVE clears currcase, so every D, M and CP command between two
    // SOLVEs fills the same case.
    if (fil->currcase)
        return fil->currcase;
    vis_RCase* r = vis_RCaseBegin();
    // Cases are numbered 1, 2, 3 and so on in order of creation; the counter advances only once
    // the new case is stored.
    const int number = fil->numrcases + 1;
    if (r) {
        vis_RCaseSetId(r, number);
        void* before = nullptr;
        // Copying case number - 1 makes restraints accumulate over solves. After case 1 is solved,
        // the next D creates case 2, which holds case 1's restraints plus the new ones.
        vsy_HashTableLookup(fil->rcases, number - 1, &before);
        if (before)
            vis_RCaseAdd(r, static_cast<vis_RCase*>(before));
        vsy_HashTableInsert(fil->rcases, number, r);
        // On an error the case is taken out of the table and ended, so the table never keeps a
        // failed case and the next attempt reuses the same number.
        if (vsy_ObjectError(r) || vsy_ObjectError(fil->rcases)) {
            vsy_HashTableRemove(fil->rcases, number);
            vis_RCaseEnd(r);
            r = nullptr;
        }
    }
    if (!r) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Restraint case");
        return nullptr;
    }
    fil->numrcases = number;
    fil->currcase = r;
    return r;
}

// Follows the same pattern as RestraintCase: reused until SOLVE, numbered in sequence, and started
// from the previous load case.
vis_LCase* LoadCase(vdm_ANSFil* fil)
{
    if (fil->curlcase)
        return fil->curlcase;
    vis_LCase* l = vis_LCaseBegin();
    const int number = fil->numlcases + 1;
    if (l) {
        vis_LCaseSetId(l, number);
        // Each new load case receives fil->gridfun under object key 2070 before the previous
        // case's loads are added.
        vis_LCaseSetObject(l, 2070, fil->gridfun);
        void* before = nullptr;
        vsy_HashTableLookup(fil->lcases, number - 1, &before);
        if (before)
            vis_LCaseAdd(l, static_cast<vis_LCase*>(before));
        vsy_HashTableInsert(fil->lcases, number, l);
        if (vsy_ObjectError(l) || vsy_ObjectError(fil->lcases)) {
            vsy_HashTableRemove(fil->lcases, number);
            vis_LCaseEnd(l);
            l = nullptr;
        }
    }
    if (!l) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Load case");
        return nullptr;
    }
    fil->numlcases = number;
    fil->curlcase = l;
    return l;
}

// A value field: a %NAME% table reference gives 1 with the table's function; false when it
// names no parameter (the command is then ignored).
bool Value(vdm_ANSFil* fil, int i, double* value, int* function)
{
    int table = 0;
    char name[VDM_ANSFILIO_FIELD];
    // The field is tested for a %NAME% table reference; `table` stays 0 for a plain number.
    vdm_ANSFilioFieldTable(fil->io, i, &table, name);
    *function = 0;
    if (!table) {
        *value = vdm_ANSFil_Real(fil, i);
        return true;
    }
    // Names are upper-cased before the lookup, so %tab% and %TAB% find the same parameter.
    vsy_StringUpper(name);
    void* found = nullptr;
    vsy_DictionaryLookup(fil->parameters, name, &found);
    // An unknown name returns false without a report here, and the caller drops the whole command.
    if (!found)
        return false;
    *value = 1.0;
    *function = static_cast<vdm_ANSFilParam*>(found)->function;
    return true;
}

} // namespace

// ---------------------------------------------------------------- selections

void vdm_ANSFil_SEL(vdm_ANSFil* fil, bool nodes)
{
    // Selections are accepted only once both nodes and elements exist; otherwise the command is
    // reported as out of place, with its keyword.
    if (fil->numnodes == 0 || fil->numelems == 0) {
        char text[VDM_ANSFIL_KEYWORD + 32];
        vsy_StringFormat(text, sizeof text, "Command out of place, keyword= %s", fil->keyword);
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_OPERATION, text);
        return;
    }
    vis_Group* group = Selection(fil, nodes);
    if (!group)
        return;
    const int count = nodes ? fil->numnodes : fil->numelems;
    char type[VDM_ANSFILIO_FIELD], item[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, type);
    vdm_ANSFilioFieldText(fil->io, 2, item);
    // An empty Item field defaults to the entity's own kind: NODE for NSEL, ELEM for ESEL.
    if (item[0] == '\0')
        std::strcpy(item, nodes ? "NODE" : "ELEM");
    // Before the first selection command every entity counts as selected: the first one
    // starts from all of them.
    int& made = nodes ? fil->nodeselmade : fil->elemselmade;
    // On the first accepted command, start() fills the group first, so that command acts on
    // "everything selected" rather than on an empty group.
    auto start = [&]() {
        if (!made)
            vis_GroupAll(group);
        made = 1;
    };
    if (std::strcmp(type, "ALL") == 0) {
        start();
        // Also needed once `made` is already set, when start() does not fill the group.
        vis_GroupAll(group);
        return;
    }
    if (std::strcmp(type, "NONE") == 0) {
        start();
        vis_GroupClear(group);
        return;
    }
    // Each flag is flipped after start(). An INVE as the very first command therefore turns "all"
    // into an empty selection.
    if (std::strcmp(type, "INVE") == 0) {
        start();
        for (int k = 1; k <= count; ++k) {
            int v = 0;
            vis_GroupGetIndex(group, k, &v);
            vis_GroupSetIndex(group, k, v ? 0 : 1);
        }
        return;
    }
    // STAT changes nothing and does not mark a selection as made.
    if (std::strcmp(type, "STAT") == 0)
        return;
    // S, R and A set the chosen entities' flags to 1, and U sets them to 0.
    const bool add = std::strcmp(type, "S") == 0 || std::strcmp(type, "R") == 0 || std::strcmp(type, "A") == 0;
    // Any other type is reported with its value as an improper value.
    if (!add && std::strcmp(type, "U") != 0) {
        vdm_ANSFil_ErrorValue(fil, type);
        return;
    }
    const bool own = std::strcmp(item, nodes ? "NODE" : "ELEM") == 0;
    const bool byAssoc = !nodes && (std::strcmp(item, "MAT") == 0 || std::strcmp(item, "TYPE") == 0);
    // Nodes accept only NODE. Elements accept ELEM, or MAT and TYPE, which select through each
    // element's association.
    if (!own && !byAssoc) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
        return;
    }
    vis_IdTran* comp = nullptr;
    // A component name in field 4 (the VMIN position) replaces the numeric range.
    if (vdm_ANSFil_Kind(fil, 4) == VDM_ANSFILIO_TEXT) {
        char name[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 4, name);
        comp = NamedComponent(fil, name, nodes);
        // An unknown component gives a warning and leaves the selection and `made` untouched.
        if (!comp) {
            vdm_ANSFil_Warning(fil, VDM_ANSFIL_MISSING);
            return;
        }
    }
    // start() runs only after every check has passed, so a rejected command never fills the group
    // or sets `made`.
    start();
    // S and R both clear the group, leaving only the entities chosen by this command; A and U edit
    // the flags already present.
    if (type[0] == 'S' || type[0] == 'R')
        vis_GroupClear(group);
    const int flag = add ? 1 : 0;
    const int first = vdm_ANSFil_Int(fil, 4);
    // An empty VMAX makes the range a single value.
    const int last = vdm_ANSFil_Kind(fil, 5) == VDM_ANSFILIO_EMPTY ? first : vdm_ANSFil_Int(fil, 5);
    int step = vdm_ANSFil_Int(fil, 6);
    if (step < 1)
        step = 1;
    // Component entries are model indices, so they are set directly without id lookup.
    if (comp) {
        int n = 0;
        vis_IdTranCount(comp, 0, &n);
        for (int k = 1; k <= n; ++k) {
            int index = 0;
            vis_IdTranGetId(comp, k, &index);
            if (index >= 1 && index <= count)
                vis_GroupSetIndex(group, index, flag);
        }
    } else if (own) {
        Range(fil, nodes, first, last, step, [&](int index) { vis_GroupSetIndex(group, index, flag); });
    } else {
        // MAT reads element association 1 and TYPE reads association 8; each element's value is
        // tested against the range.
        const int assoc = std::strcmp(item, "MAT") == 0 ? 1 : 8;
        for (int e = 1; e <= count; ++e) {
            int v = 0;
            vis_ConnectElemAssoc(fil->connect, assoc, 1, &e, &v);
            // For example, VMIN 2, VMAX 6 and VINC 2 choose elements whose value is 2, 4 or 6. The
            // subtraction is done in long long.
            if (v >= first && v <= last && (static_cast<long long>(v) - first) % step == 0)
                vis_GroupSetIndex(group, e, flag);
        }
    }
    if (const int code = vsy_ObjectError(group))
        vdm_ANSFil_Error(fil, kOpen, code, "Selection");
}

void vdm_ANSFil_CM(vdm_ANSFil* fil)
{
    char name[VDM_ANSFILIO_FIELD], entity[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, name);
    vdm_ANSFilioFieldText(fil->io, 2, entity);
    // A type that starts with NODE makes a node component; any other type makes an element
    // component.
    const bool nodes = std::strncmp(entity, "NODE", 4) == 0;
    vis_Group* group = Selection(fil, nodes);
    if (!group)
        return;
    // Gets the component of this name for the entity kind, or returns when none is given back.
    vis_IdTran* comp = vdm_ANSFil_Component(fil, name, nodes);
    if (!comp)
        return;
    // Before any selection command the selection is every entity; a selection that chose
    // nothing gives an empty component.
    const int count = nodes ? fil->numnodes : fil->numelems;
    if (!SelectionMade(fil, nodes)) {
        // With no selection made, the component lists every index 1..count, so entry k holds index
        // k.
        vis_IdTranDef(comp, count);
        for (int k = 1; k <= count; ++k)
            vis_IdTranSetId(comp, k, k);
    } else {
        vis_IdTranGroup(comp, group);
    }
    // The name and entity type are written on every CM, for new and existing components alike.
    vis_IdTranSetName(comp, name);
    vis_IdTranSetEntType(comp, nodes ? 1 : 4, 0);
    if (const int code = vsy_ObjectError(comp))
        vdm_ANSFil_Error(fil, kOpen, code, "Component");
}

void vdm_ANSFil_ClearSelections(vdm_ANSFil* fil)
{
    // Resetting the flags makes the next ALL or CM take every entity again; the groups themselves
    // are emptied but kept.
    fil->nodeselmade = fil->elemselmade = 0;
    if (fil->nodesel)
        vis_GroupClear(fil->nodesel);
    if (fil->elemsel)
        vis_GroupClear(fil->elemsel);
}

// ---------------------------------------------------------------- restraints and loads

void vdm_ANSFil_D(vdm_ANSFil* fil)
{
    // Labels: field 2 and fields 7 to 11.
    int codes[12] = {};
    // Holds at most 12 distinct codes; further ones are dropped by `add`.
    int ncodes = 0;
    // Field 2 is the first label, and fields 7 to 11 hold the further labels.
    for (int f : {2, 7, 8, 9, 10, 11}) {
        char label[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, f, label);
        const int code = DofCode(label);
        // One unknown label rejects the whole command before any restraint is set.
        if (code < 0) {
            vdm_ANSFil_ErrorValue(fil, label);
            return;
        }
        // Each degree of freedom once, in the order the labels give them.
        auto add = [&](int d) {
            for (int k = 0; k < ncodes; ++k)
                if (codes[k] == d)
                    return;
            if (ncodes < 12)
                codes[ncodes++] = d;
        };
        // ALL expands to those degrees 1 to 8 that fil->dofs marks, so PRES (code 10) is never
        // included by ALL.
        if (code == 99) {
            for (int d = 1; d <= 8; ++d)
                if (fil->dofs[d])
                    add(d);
        } else if (code != 0) {
            add(code);
        }
    }
    double real = 0.0, imag = 0.0;
    int rfun = 0, ifun = 0;
    // Field 3 is the value and field 4 the second (imaginary) value; an unknown table parameter in
    // either drops the command silently.
    if (!Value(fil, 3, &real, &rfun) || !Value(fil, 4, &imag, &ifun))
        return;
    // The case is fetched only after labels and values have passed, so a rejected command creates
    // no case.
    vis_RCase* r = RestraintCase(fil);
    if (!r)
        return;
    // A zero value without a table is set as type 1; any other value is set as type 2 with that
    // value.
    const int type = real == 0.0 && rfun == 0 ? 1 : 2;
    // Fields 5 and 6 give the end node and the increment of the node range.
    NodeSet(fil, 5, [&](int index) {
        for (int k = 0; k < ncodes; ++k) {
            vis_RCaseSetSPCdv(r, index, codes[k], type, &real, 0);
            if (rfun != 0)
                vis_RCaseSetSPCTId(r, index, codes[k], &rfun);
            // The imaginary part is written in complex mode 3, and the mode is put back to 1 so
            // each real part is set in mode 1.
            if (imag != 0.0 || ifun != 0) {
                vis_RCaseSetComplexMode(r, 3);
                vis_RCaseSetSPCdv(r, index, codes[k], 2, &imag, 0);
                if (ifun != 0)
                    vis_RCaseSetSPCTId(r, index, codes[k], &ifun);
                vis_RCaseSetComplexMode(r, 1);
            }
        }
    });
    // A code no single degree of freedom has is refused by the case with its own report;
    // the reading goes on.
    const int code = vsy_ObjectError(r);
    // Only memory errors are reported; other errors of the case do not stop the reading.
    if (code == SYS_ERROR_MEMORY)
        vdm_ANSFil_Error(fil, kOpen, code, "Restraint case");
}

void vdm_ANSFil_F(vdm_ANSFil* fil)
{
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 2, label);
    static const struct
    {
        const char* name;
        // `type` 1 is force, 2 is moment and 3 is HEAT; `component` is the slot 0..2 within the
        // vector.
        int type, component;
    } kLabels[] = {{"FX", 1, 0}, {"FY", 1, 1}, {"FZ", 1, 2},  {"MX", 2, 0},  {"MY", 2, 1},
                   {"MZ", 2, 2}, {"HEAT", 3, 0}, {"FLOW", 0, 0}};
    int type = -1, component = 0;
    for (const auto& l : kLabels)
        if (std::strcmp(label, l.name) == 0) {
            type = l.type;
            component = l.component;
        }
    // Unknown labels give a warning, not the error that D gives.
    if (type < 0) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
        return;
    }
    // FLOW is recognised but adds nothing.
    if (type == 0)
        return;
    double value[2] = {};
    int function[2] = {};
    // Field 3 is the real part and field 4 the imaginary part; an unknown table parameter drops
    // the command.
    if (!Value(fil, 3, &value[0], &function[0]) || !Value(fil, 4, &value[1], &function[1]))
        return;
    vis_LCase* l = LoadCase(fil);
    if (!l)
        return;
    const int width = type == 3 ? 1 : 3;
    NodeSet(fil, 5, [&](int index) {
        for (int part = 0; part < 2; ++part) {
            // A zero part without a table is skipped, so it neither sets nor clears anything
            // already there.
            if (value[part] == 0.0 && function[part] == 0)
                continue;
            // The real part is written in mode 1 and the imaginary part in mode 3.
            vis_LCaseSetComplexMode(l, part == 0 ? 1 : 3);
            double values[3] = {};
            int tids[3] = {};
            int flag = 0;
            // The node's existing vector of this type is read first, so components set by separate
            // commands combine. F,5,FX,10 followed by F,5,FY,3 gives (10, 3, 0).
            vis_LCaseConcFlag(l, index, type, &flag);
            if (flag) {
                vis_LCaseConcdv(l, index, type, values);
                vis_LCaseConcTId(l, index, type, tids);
            }
            values[component] = value[part];
            vis_LCaseSetConcdv(l, index, type, values);
            if (function[part] != 0) {
                tids[component] = function[part];
                vis_LCaseSetConcTId(l, index, type, tids);
            }
            (void)width;
        }
        vis_LCaseSetComplexMode(l, 1);
    });
    if (const int code = vsy_ObjectError(l))
        vdm_ANSFil_Error(fil, kOpen, code, "Load case");
}

// ---------------------------------------------------------------- output and solution

void vdm_ANSFil_OUT(vdm_ANSFil* fil, int* flags)
{
    // A numeric or empty Item is ignored.
    if (vdm_ANSFil_Kind(fil, 1) != VDM_ANSFILIO_TEXT)
        return;
    char item[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, item);
    static const struct
    {
        const char* name;
        int first, second;
    } kItems[] = {{"NSOL", 0, 4}, {"RSOL", 1, 5},  {"V", 2, -1},     {"A", 3, -1},   {"STRS", 6, -1},
                  {"EPEL", 7, -1}, {"FFLUX", 8, -1}, {"FGRAD", 9, -1}, {"VENG", 10, 11}};
    // ALL sets all 12 flags. The 12 flags index kResults in vdm_ANSFil_SOLVE.
    if (std::strcmp(item, "ALL") == 0) {
        for (int k = 0; k < 12; ++k)
            flags[k] = 1;
        return;
    }
    // Each item sets one flag, or two when `second` is not -1 (NSOL sets flags 0 and 4); unknown
    // items are ignored silently.
    for (const auto& i : kItems)
        if (std::strcmp(item, i.name) == 0) {
            flags[i.first] = 1;
            if (i.second >= 0)
                flags[i.second] = 1;
        }
}

void vdm_ANSFil_SOLVE(vdm_ANSFil* fil)
{
    // Each SOLVE builds a new solution property and appends it to fil->sprops.
    vis_SProp* s = vis_SPropBegin();
    if (!s) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Solution property");
        return;
    }
    vis_SPropDef(s, fil->analysis);
    int count = 0;
    vsy_ListCount(fil->sprops, &count);
    // Key 22 gets the property's 1-based position in the list, so the third SOLVE writes 3.
    vis_SPropSetValuei(s, 22, count + 1);
    // Analyses 2 and 5 also get keys 34, 1 and 11 from the CMS settings; key 12 is written only
    // when cmsfreq[1] is nonzero.
    if (fil->analysis == 2 || fil->analysis == 5) {
        vis_SPropSetValuei(s, 34, 2);
        vis_SPropSetValuei(s, 1, fil->cmsmodes);
        vis_SPropSetValued(s, 11, fil->cmsfreq[0]);
        if (fil->cmsfreq[1] != 0.0)
            vis_SPropSetValued(s, 12, fil->cmsfreq[1]);
    }
    if (fil->title[0] != '\0')
        vis_SPropSetValuec(s, 19, fil->title);
    // Subtitles 0 and 1 go to keys 20 and 21, and only when they are not empty.
    for (int k = 0; k < 2; ++k)
        if (fil->subtitle[k][0] != '\0')
            vis_SPropSetValuec(s, 20 + k, fil->subtitle[k]);
    int kinds[5], nkinds = 0;
    // Set flags k become values k + 1. With kinds[1] and kinds[3] set, key 0 gets 2, key 28 gets 1
    // and key 29 gets {4}.
    for (int k = 0; k < 5; ++k)
        if (fil->kinds[k])
            kinds[nkinds++] = k + 1;
    if (nkinds > 0)
        vis_SPropSetValuei(s, 0, kinds[0]);
    if (nkinds > 1) {
        vis_SPropSetValuei(s, 28, nkinds - 1);
        vis_SPropSetValueiv(s, 29, kinds + 1);
    }
    // A restraint case is referenced only when one was created or used since the last SOLVE; the
    // key 9 factor is 1.
    if (fil->currcase) {
        vis_SPropSetValuei(s, 8, fil->numrcases);
        vis_SPropSetValued(s, 9, 1.0);
    }
    // The one constraint case (number 1) holds every equation given so far.
    if (fil->mcase)
        vis_SPropSetValuei(s, 18, 1);
    // Likewise, exactly one load case, the latest, is referenced, with factor 1.
    if (fil->curlcase) {
        const int number = fil->numlcases;
        const double factor = 1.0;
        vis_SPropSetValuei(s, 2, 1);
        vis_SPropSetValueiv(s, 3, &number);
        vis_SPropSetValuedv(s, 4, &factor);
    }
    static const int kResults[12] = {1, 3, 4, 5, 15, 81, 35, 30, 6, 70, 98, 51};
    for (int which = 0; which < 2; ++which) {
        const int* flags = which == 0 ? fil->outpr : fil->outres;
        int list[12], n = 0;
        // outpr fills keys 32 and 33 and outres fills keys 30 and 31, each as a count followed by
        // the kResults codes of the set flags.
        for (int k = 0; k < 12; ++k)
            if (flags[k])
                list[n++] = kResults[k];
        if (n > 0) {
            vis_SPropSetValuei(s, which == 0 ? 32 : 30, n);
            vis_SPropSetValueiv(s, which == 0 ? 33 : 31, list);
        }
    }
    vsy_ListAppend(fil->sprops, s);
    // On an error the property is ended, and the current cases stay as they are.
    if (vsy_ObjectError(s) || vsy_ObjectError(fil->sprops)) {
        vis_SPropEnd(s);
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Solution property");
        return;
    }
    // Clearing the current cases makes the next D, F or similar command start the next-numbered
    // case, which copies this one.
    fil->currcase = nullptr;
    fil->curlcase = nullptr;
}

// ---------------------------------------------------------------- master and coupled freedoms

namespace {

// The degrees of freedom of the labels in the fields (unknown ones an improper value: false).
bool Labels(vdm_ANSFil* fil, std::initializer_list<int> fields, int* codes, int* n)
{
    *n = 0;
    // Works like the label handling in D, but without removing duplicates; at most 12 codes are
    // kept.
    for (int f : fields) {
        char label[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, f, label);
        const int code = DofCode(label);
        if (code < 0) {
            vdm_ANSFil_ErrorValue(fil, label);
            return false;
        }
        if (code == 99) {
            for (int d = 1; d <= 8 && *n < 12; ++d)
                if (fil->dofs[d])
                    codes[(*n)++] = d;
        } else if (code != 0 && *n < 12) {
            codes[(*n)++] = code;
        }
    }
    return true;
}

// Maps a node id to its model index; a non-positive or unknown id gives 0.
int NodeIndex(vdm_ANSFil* fil, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(fil->nodeids, id, &index);
    return index;
}

int Undefined(vdm_ANSFil* fil, int value)
{
    // Sixteen characters hold any int in decimal, with its sign and terminator.
    char text[16];
    vsy_StringFormat(text, sizeof text, "%d", value);
    return vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
}

// A single constraint case, stored as number 1 in fil->mcases, holds every equation.
vis_MCase* ConstraintCase(vdm_ANSFil* fil)
{
    if (fil->mcase)
        return fil->mcase;
    fil->mcase = vis_MCaseBegin();
    if (!fil->mcase) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Constraint case");
        return nullptr;
    }
    vsy_HashTableInsert(fil->mcases, 1, fil->mcase);
    if (vsy_ObjectError(fil->mcases)) {
        // On a failed insert the case is ended and the field reset, so a later call tries again.
        vis_MCaseEnd(fil->mcase);
        fil->mcase = nullptr;
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Constraint case");
    }
    return fil->mcase;
}

// The terms of an equation, grown for `more` further terms; false without memory.
struct Terms
{
    // The term arrays are owned by this object and freed by the destructor.
    int n = 0;
    int* nodes = nullptr;
    int* tags = nullptr;
    double* coefficients = nullptr;
    double rhs = 0.0;
    ~Terms()
    {
        vsy_Free(nodes);
        vsy_Free(tags);
        vsy_Free(coefficients);
    }
    bool load(vis_MCase* m, int index, int more)
    {
        int have = 0;
        if (index >= 1)
            vis_MCaseNum(m, index, &have);
        // Room for the stored terms, plus `more`, plus one, counted in 64 bits so the sum cannot
        // overflow an int.
        const std::int64_t room = static_cast<std::int64_t>(have) + more + 1;
        nodes = static_cast<int*>(vsy_MallocArray(room, sizeof(int)));
        tags = static_cast<int*>(vsy_MallocArray(room, sizeof(int)));
        coefficients = static_cast<double*>(vsy_MallocArray(room, sizeof(double)));
        if (!nodes || !tags || !coefficients)
            return false;
        n = 0;
        // Copies the stored terms of equation `index` into the arrays, setting n and rhs; with
        // index 0 or no stored terms, n stays 0.
        if (have > 0)
            vis_MCaseMPCdv(m, index, &n, nodes, tags, coefficients, &rhs);
        return true;
    }
};

} // namespace

void vdm_ANSFil_M(vdm_ANSFil* fil)
{
    char first[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, first);
    // The R5 form gives the node in field 2 and the label in field 3. The plain form gives NODE in
    // field 1, labels in fields 2 and 5 to 9, and NEND and NINC in fields 3 and 4.
    const bool r5 = std::strncmp(first, "R5", 2) == 0;
    int codes[12], n = 0;
    if (!(r5 ? Labels(fil, {3}, codes, &n) : Labels(fil, {2, 5, 6, 7, 8, 9}, codes, &n)))
        return;
    vis_RCase* r = RestraintCase(fil);
    if (!r)
        return;
    const double zero = 0.0;
    // Each master degree of freedom is set as a zero value in the current restraint case.
    auto take = [&](int index) {
        for (int k = 0; k < n; ++k)
            vis_RCaseSetSPCdv(r, index, codes[k], VIS_RCASE_VALUE, &zero, 0);
    };
    if (r5) {
        if (const int index = NodeIndex(fil, vdm_ANSFil_Int(fil, 2)))
            take(index);
    } else {
        NodeSet(fil, 3, take);
    }
    if (vsy_ObjectError(r) == SYS_ERROR_MEMORY)
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Restraint case");
}

void vdm_ANSFil_CP(vdm_ANSFil* fil)
{
    char first[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, first);
    // Only the R5 form is handled; other CP lines are ignored.
    if (std::strncmp(first, "R5", 2) != 0)
        return;
    const int set = vdm_ANSFil_Int(fil, 3);
    int codes[12], n = 0;
    if (!Labels(fil, {4}, codes, &n))
        return;
    int master = 0;
    // fil->cpsets maps a set number to its master node index; 0 means the set is new.
    vsy_IntHashLookup(fil->cpsets, set, &master);
    int from = 5;
    if (master == 0) {
        // In a new set the node in field 5 is the master and the coupled nodes start at field 6;
        // later lines of the same set list coupled nodes from field 5.
        master = NodeIndex(fil, vdm_ANSFil_Int(fil, 5));
        if (master == 0) {
            Undefined(fil, vdm_ANSFil_Int(fil, 5));
            return;
        }
        vsy_IntHashInsert(fil->cpsets, set, master);
        if (vsy_ObjectError(fil->cpsets)) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Coupled set");
            return;
        }
        from = 6;
    }
    vis_RCase* r = RestraintCase(fil);
    if (!r)
        return;
    int fields = 0;
    vdm_ANSFilioNumFields(fil->io, &fields);
    const double zero = 0.0;
    // Unknown node ids here are skipped silently, unlike the master node.
    for (int f = from; f < fields; ++f) {
        const int index = NodeIndex(fil, vdm_ANSFil_Int(fil, f));
        if (index == 0)
            continue;
        // A label that names no single degree of freedom is refused by the case.
        for (int k = 0; k < (n > 0 ? n : 0); ++k)
            vis_RCaseSetSPCdv(r, index, codes[k], VIS_RCASE_MASTER, &zero, master);
    }
    if (vsy_ObjectError(r) == SYS_ERROR_MEMORY)
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Restraint case");
}

void vdm_ANSFil_CE(vdm_ANSFil* fil)
{
    // The constraint case is fetched before any field is checked, so even a rejected CE leaves
    // case 1 in place.
    vis_MCase* m = ConstraintCase(fil);
    if (!m)
        return;
    char first[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, first);
    Terms t;
    // A term reads the node id at field `at`, the label at at + 1 and the coefficient at at + 2.
    // Any failure reports and aborts before the equation is written.
    auto term = [&](int at, int* node, int* tag, double* coefficient) {
        char label[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, at + 1, label);
        *tag = DofCode(label);
        if (*tag < 0) {
            vdm_ANSFil_ErrorValue(fil, label);
            return false;
        }
        *node = NodeIndex(fil, vdm_ANSFil_Int(fil, at));
        if (*node == 0) {
            Undefined(fil, vdm_ANSFil_Int(fil, at));
            return false;
        }
        *coefficient = vdm_ANSFil_Real(fil, at + 2);
        return true;
    };
    if (std::strncmp(first, "R5", 2) == 0) {
        char part[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 2, part);
        if (std::strcmp(part, "DEFI") == 0) {
            // The equation with its term count of placeholders, filled by the lines after: a
            // count the file cannot hold sizes nothing.
            const int count = vdm_ANSFil_Int(fil, 3);
            const int number = vdm_ANSFil_Int(fil, 4);
            if (count < 1 || count > vdm_ANSFil_FileBytes(fil)) {
                char text[16];
                vsy_StringFormat(text, sizeof text, "%d", count);
                vdm_ANSFil_ErrorValue(fil, text);
                return;
            }
            if (!t.load(m, 0, count)) {
                vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Constraint equation");
                return;
            }
            // Placeholder terms (node index 1, tag 1, coefficient 0) keep the equation at full
            // length until the following lines fill it.
            for (int k = 0; k < count; ++k) {
                t.nodes[k] = 1;
                t.tags[k] = 1;
                t.coefficients[k] = 0.0;
            }
            vis_MCaseSetMPCdv(m, number, count, t.nodes, t.tags, t.coefficients, vdm_ANSFil_Real(fil, 5));
            fil->cureqn = number;
            // cerunning counts the terms filled so far for equation cureqn.
            fil->cerunning = 0;
        } else {
            int count = 0;
            if (fil->cureqn >= 1)
                vis_MCaseNum(m, fil->cureqn, &count);
            // With no current equation, or one without terms, the line is dropped silently; only
            // an allocation failure is reported.
            if (count < 1 || !t.load(m, fil->cureqn, 0)) {
                if (count >= 1)
                    vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Constraint equation");
                return;
            }
            // Each line fills up to two terms, at fields 3 and 6. A count of 3 fills terms 0 and 1
            // from the first line, then term 2 from the next line.
            for (int at : {3, 6}) {
                if (fil->cerunning >= t.n)
                    break;
                const int k = fil->cerunning;
                if (!term(at, &t.nodes[k], &t.tags[k], &t.coefficients[k]))
                    return;
                ++fil->cerunning;
            }
            vis_MCaseSetMPCdv(m, fil->cureqn, t.n, t.nodes, t.tags, t.coefficients, t.rhs);
        }
    } else {
        int number = 0;
        // Field 1 chooses the equation: empty or HIGH means the current one, NEXT the one after
        // it, and anything else is read as a number.
        if (first[0] == '\0' || std::strcmp(first, "HIGH") == 0)
            number = fil->cureqn;
        else if (std::strcmp(first, "NEXT") == 0)
            number = fil->cureqn + 1;
        else
            number = vdm_ANSFil_Int(fil, 1);
        const bool current = number == fil->cureqn;
        // The same number appends to the stored terms. Another number starts afresh with the
        // constant from field 2, replacing what that number held.
        if (!t.load(m, current ? number : 0, 3)) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Constraint equation");
            return;
        }
        if (!current) {
            t.n = 0;
            t.rhs = vdm_ANSFil_Real(fil, 2);
        }
        for (int at : {3, 6, 9}) {
            // A zero node id ends the terms of the line; at most three terms are read.
            if (vdm_ANSFil_Int(fil, at) == 0)
                break;
            if (!term(at, &t.nodes[t.n], &t.tags[t.n], &t.coefficients[t.n]))
                return;
            ++t.n;
        }
        if (t.n > 0)
            vis_MCaseSetMPCdv(m, number, t.n, t.nodes, t.tags, t.coefficients, t.rhs);
        // The equation becomes current even when the line added no terms.
        fil->cureqn = number;
    }
    if (const int code = vsy_ObjectError(m))
        vdm_ANSFil_Error(fil, kOpen, code, "Constraint equation");
}

void vdm_ANSFil_CECMOD(vdm_ANSFil* fil)
{
    // Without any constraint equation the command is ignored silently.
    if (!fil->mcase)
        return;
    const int number = vdm_ANSFil_Int(fil, 1);
    int count = 0;
    if (number > 0)
        vis_MCaseNum(fil->mcase, number, &count);
    // Only an equation that has terms can have its constant changed; any other number is reported.
    if (count < 1) {
        Undefined(fil, number);
        return;
    }
    vis_MCaseSetRHSdv(fil->mcase, number, vdm_ANSFil_Real(fil, 2));
}

void vdm_ANSFil_NROTAT(vdm_ANSFil* fil)
{
    // Coordinate system 0 gives no rotation and no node change.
    if (fil->curcsys == 0)
        return;
    char name[16];
    // The system is looked up by its number written as text.
    vsy_StringFormat(name, sizeof name, "%d", fil->curcsys);
    vis_CoordSys* cs = vdm_ANSFil_System(fil, name, false);
    int id = 0;
    if (cs)
        vis_CoordSysGetId(cs, &id);
    if (id == 0)
        return;
    const int first = vdm_ANSFil_Int(fil, 1);
    if (first < 0) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", first);
        vdm_ANSFil_ErrorValue(fil, text);
        return;
    }
    int last = vdm_ANSFil_Int(fil, 2);
    // A NODE2 of 0 rotates the single node NODE1.
    if (last == 0)
        last = first;
    // The first node must exist; the rest of the range walks the nodes the model holds.
    if (NodeIndex(fil, first) == 0) {
        Undefined(fil, first);
        return;
    }
    // Node association 4 of each node in the range is set to the system's id, with NINC taken from
    // field 3.
    Range(fil, true, first, last < first ? first : last, vdm_ANSFil_Int(fil, 3),
          [&](int index) { vis_ConnectSetNodeAssoc(fil->connect, 4, index, id); });
    if (const int code = vis_ConnectError(fil->connect))
        vdm_ANSFil_Error(fil, kOpen, code, "Node");
}

void vdm_ANSFil_COM(vdm_ANSFil* fil)
{
    // Comments are read only when body parts are being collected.
    if (!fil->bodyparts)
        return;
    char text[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldRaw(fil->io, 1, text);
    static const char kWords[] = "Elements for Body";
    const char* at = std::strstr(text, kWords);
    if (!at)
        return;
    int number = 0;
    char name[VDM_ANSFILIO_FIELD] = {};
    // Reads the number after "Elements for Body" and an optional name of up to 255 characters;
    // without a number the comment is ignored.
    if (std::sscanf(at + sizeof kWords - 1, "%d %255s", &number, name) < 1)
        return;
    // The part number and name are stored even when the number is not positive; the name is empty
    // when none follows.
    fil->bodypart = number;
    vsy_StringCopyN(name, fil->bodyname, VDM_ANSFIL_TITLE);
    if (number > 0)
        vis_ConnectSetPartName(fil->connect, number, fil->bodyname);
}

// ---------------------------------------------------------------- element loads

namespace {

// One association value of one element.
int ElemAssoc(vdm_ANSFil* fil, int type, int e)
{
    int v = 0;
    vis_ConnectElemAssoc(fil->connect, type, 1, &e, &v);
    return v;
}

// Load codes passed to the distributed-load calls of the load case.
enum { kTraction = 1, kPressure = 2, kHeatFlux = 5, kConvection = 6 };

// One element's face load of the label (pressure, heat flux or convection) on face lkey.
void FaceLoad(vdm_ANSFil* fil, vis_LCase* l, int e, int load, int lkey, int kval, const double* given, int function)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(fil->connect, e, &shape, &maxi, &maxj, &maxk);
    // Shapes up to points have no faces or edges to load.
    if (shape <= VIS_SHAPE_POINT)
        return;
    const int feature = ElemAssoc(fil, 0, e), form = ElemAssoc(fil, 15, e), routine = ElemAssoc(fil, 16, e);
    // Surface-effect elements take pressure on face 1 and a traction on face 4 (plane) or 5.
    const bool effect = feature == 14 && ElemAssoc(fil, 12, e) == 6;
    const int tractionKey = fil->dimension == 2 ? 4 : 5;
    // Surface-effect elements drop pressure on every face other than these two.
    if (effect && load == kPressure && lkey != 1 && lkey != tractionKey)
        return;
    int face = lkey, kind = 0, number = 0;
    // Converts the ANSYS face key into the kit's entity kind and number; a non-positive number
    // means the key names no face of this element.
    vis_ANSElemFaceNumber(0, routine, form, &face, &kind, &number);
    if (number <= 0)
        return;
    // The entity's topology: an edge, a face of a solid, or a surface element itself.
    int es = 0, emi = 0, emj = 0, n = 0;
    // Kind 2 is an edge, loaded as a line of 3 nodes when the edge has three or more nodes,
    // otherwise of 2.
    if (kind == 2) {
        int edgenodes = 0;
        vis_ShapeEdgeNum(shape, maxi, maxj, maxk, number - 1, &edgenodes);
        es = VIS_SHAPE_LINE;
        emi = edgenodes >= 3 ? 3 : 2;
    } else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
        es = shape;
        emi = maxi;
        emj = maxj;
    } else {
        vis_ShapeFaceTopo(shape, maxi, maxj, maxk, number - 1, &es, &emi, &emj);
    }
    vis_ShapeNumNode(es, emi, emj, 0, &n);
    // The per-node arrays below hold at most 32 nodes.
    if (n <= 0 || n > 32)
        return;
    if (effect && load == kPressure && lkey == tractionKey) {
        // Every node the vector VAL1 times the unit vector of (VAL2, VAL3, VAL4).
        const double length = std::sqrt(given[1] * given[1] + given[2] * given[2] + given[3] * given[3]);
        double vectors[96] = {};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c)
                vectors[3 * k + c] = given[0] * (length > 0.0 ? given[1 + c] / length : given[1 + c]);
        vis_LCaseSetComplexMode(l, kval == 1 ? 1 : 3);
        vis_LCaseSetDistdv(l, kind, e, number, kTraction, vectors);
        if (function != 0)
            vis_LCaseSetDistTId(l, kind, e, number, kTraction, &function);
        vis_LCaseSetComplexMode(l, 1);
        return;
    }
    double v[32] = {};
    int count = 0, order[32] = {};
    // Places the up to four given values on the face's nodes in the element's own order.
    vis_ANSElemFaceOrder(routine, form, kind, number, &count, order);
    for (int k = 0; k < count && k < 4; ++k)
        if (order[k] >= 0 && order[k] < n)
            v[order[k]] = given[k];
    // For a quadratic face, the midside values are filled in from the corners.
    if (emi == 3)
        vis_ShapeMidsidedv(es, emi, emj, 0, 1, v);
    vis_LCaseSetComplexMode(l, kval == 1 ? 1 : 3);
    if (load == kConvection) {
        double pairs[64] = {};
        // The stored pairs are read first, so repeated commands add up. KVAL 1 adds into the
        // second entry of each node's pair, and any other KVAL into the first.
        vis_LCaseDistdv(l, kind, e, number, kConvection, 0, pairs);
        for (int k = 0; k < n; ++k)
            pairs[2 * k + (kval == 1 ? 1 : 0)] += v[k];
        vis_LCaseSetDistdv(l, kind, e, number, kConvection, pairs);
    } else {
        // Pressure on elements with feature 2, on face 2 in two dimensions or face 1 otherwise, is
        // stored with its sign reversed.
        if (load == kPressure && feature == 2 && lkey == (fil->dimension == 2 ? 2 : 1))
            for (int k = 0; k < n; ++k)
                v[k] = -v[k];
        vis_LCaseSetDistdv(l, kind, e, number, load, v);
        if (function != 0)
            vis_LCaseSetDistTId(l, kind, e, number, load, &function);
    }
    vis_LCaseSetComplexMode(l, 1);
}

} // namespace

void vdm_ANSFil_SFE(vdm_ANSFil* fil)
{
    // LKEY and KVAL default to 1 when blank or zero.
    int lkey = vdm_ANSFil_Int(fil, 2);
    if (lkey == 0)
        lkey = 1;
    int kval = vdm_ANSFil_Int(fil, 4);
    if (kval == 0)
        kval = 1;
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 3, label);
    const int load = std::strcmp(label, "PRES") == 0   ? kPressure
                     : std::strcmp(label, "HFLU") == 0 ? kHeatFlux
                     : std::strcmp(label, "CONV") == 0 ? kConvection
                                                       : 0;
    if (load == 0) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
        return;
    }
    double values[4] = {};
    int function = 0;
    int table = 0;
    char name[VDM_ANSFILIO_FIELD];
    // Field 5 is tested both as a table reference and as text, for the R5 form.
    vdm_ANSFilioFieldTable(fil->io, 5, &table, name);
    char fifth[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 5, fifth);
    // A table sets all four values to 1 with the table's function; an unknown table name drops the
    // command.
    if (table) {
        double one = 0.0;
        if (!Value(fil, 5, &one, &function))
            return;
        for (double& v : values)
            v = one;
    } else if (std::strncmp(fifth, "R5", 2) == 0) {
        // The four values on the next line, four reals of width 16.
        const int kinds[4] = {VDM_ANSFILIO_REAL, VDM_ANSFILIO_REAL, VDM_ANSFILIO_REAL, VDM_ANSFILIO_REAL};
        const int widths[4] = {16, 16, 16, 16};
        // Reads the next line in fixed format as four reals, 16 characters each; a failed read
        // drops the command.
        vdm_ANSFilioSetFormat(fil->io, 4, kinds, widths);
        if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FIXED) != VDM_ANSFILIO_DATA)
            return;
        for (int k = 0; k < 4; ++k)
            values[k] = vdm_ANSFil_Real(fil, k);
    } else {
        // Blank VAL2 to VAL4 repeat VAL1, so SFE,7,1,PRES,,5 gives 5 at all four positions.
        values[0] = vdm_ANSFil_Real(fil, 5);
        for (int k = 1; k < 4; ++k)
            values[k] = vdm_ANSFil_Kind(fil, 5 + k) == VDM_ANSFILIO_EMPTY ? values[0] : vdm_ANSFil_Real(fil, 5 + k);
    }
    // HFLU with KVAL 2 is dropped only after an R5 continuation line has been read, so that line
    // is still consumed.
    if (load == kHeatFlux && kval == 2)
        return;
    vis_LCase* l = LoadCase(fil);
    if (!l)
        return;
    // Field 1 chooses the elements: ALL, a component or a single id.
    EntitySet(fil, false, 0, false, [&](int e) { FaceLoad(fil, l, e, load, lkey, kval, values, function); });
    if (const int code = vsy_ObjectError(l))
        vdm_ANSFil_Error(fil, kOpen, code, "Load case");
}

void vdm_ANSFil_BFE(vdm_ANSFil* fil)
{
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 3, label);
    // Only HGEN is handled; other labels give a warning.
    if (std::strcmp(label, "HGEN") != 0) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
        return;
    }
    // STLOC in field 2 defaults to 1.
    int start = vdm_ANSFil_Int(fil, 2);
    if (start < 1)
        start = 1;
    int fields = 0;
    vdm_ANSFilioNumFields(fil->io, &fields);
    double given[VDM_ANSFILIO_MAXFIELDS];
    int count = 0;
    // The values are read from field 4 to the last field present.
    for (int f = 4; f < fields; ++f)
        given[count++] = vdm_ANSFil_Real(fil, f);
    vis_LCase* l = LoadCase(fil);
    if (!l)
        return;
    // Here ELEM 0 also means the selected elements.
    EntitySet(fil, false, 0, true, [&](int e) {
        // Only elements whose association 0 is 1 take the heat generation.
        if (ElemAssoc(fil, 0, e) != 1)
            return;
        int n = 0;
        vis_ConnectNumElemNode(fil->connect, e, &n);
        if (n <= 0 || n > 32)
            return;
        double kit[32] = {};
        // A single value at STLOC 1 is applied at every node.
        if (start == 1 && count == 1) {
            for (int k = 0; k < n; ++k)
                kit[k] = given[0];
        } else {
            // The element's values in its input node order, the given ones placed from
            // STLOC, back in the kit's order.
            const int form = ElemAssoc(fil, 15, e);
            double ansys[32] = {};
            // The stored values are read first, so positions not given keep their earlier values.
            vis_LCaseElemdv(l, e, 2, kit);
            int positions = n;
            if (form != 0) {
                int map[VIS_ANSELEM_IDENTITY];
                vis_ANSElemDegenMap(form, &positions, map);
            }
            // The values are converted to the input node order, patched from STLOC, and converted
            // back. STLOC 3 with two values sets input positions 3 and 4.
            vis_ANSElemNodeDatadv(1, form, positions, 1, ansys, kit);
            for (int k = 0; k < count && start - 1 + k < positions; ++k)
                ansys[start - 1 + k] = given[k];
            vis_ANSElemNodeDatadv(0, form, positions, 1, ansys, kit);
        }
        vis_LCaseSetElemdv(l, e, 2, kit);
    });
    if (const int code = vsy_ObjectError(l))
        vdm_ANSFil_Error(fil, kOpen, code, "Load case");
}
