// The element keywords of the first scan: *ELEMENT defines elements from their node lists,
// *ELCOPY and *ELGEN derive elements from existing ones, *ELSET collects them into sets.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// Reads the element keywords of a deck into the model's connection. *ELEMENT reads its parameters,
// then gathers node ids from data lines that may continue, and defines each element once the
// type's node slots are full or its lines end. *ELCOPY and *ELGEN read an existing element into a
// Source and define shifted copies of it through DefineDerived, which moves the node ids and the
// element id by the given amounts. *ELSET adds ids, generated ranges or other sets to a set while
// an instance's element hash temporarily replaces fil->elemhash, then sorts the set. Every step
// records failure in fil->ierr, and each caller stops as soon as it is set.
enum { kSlots = 64 }; // node slots of an element being read

// The type name padded with blanks to 8 characters (longer names cut).
void PadName(const char* name, char padded[VDM_ABAELEMTYPE_NAMELEN + 1])
{
    // Example: "S4R" becomes "S4R" followed by blanks up to the name length, then a terminator.
    int n = 0;
    for (; n < VDM_ABAELEMTYPE_NAMELEN && name[n]; ++n)
        padded[n] = name[n];
    for (; n < VDM_ABAELEMTYPE_NAMELEN; ++n)
        padded[n] = ' ';
    padded[VDM_ABAELEMTYPE_NAMELEN] = '\0';
}

// The node count of a type as the deck gives its elements.
int TypeNodes(vdm_ABAFil* fil, int type)
{
    // An unknown type gives 0 nodes. The count is also clamped to the kSlots slots.
    const vdm_ABAElemTypeRow* row = vdm_ABAFil_ElemTypeRow(fil, type);
    int n = 0;
    if (row)
        vis_ShapeNumNode(row->shape, row->maxi, row->maxj, row->maxk, &n);
    return std::min(std::max(n, 0), static_cast<int>(kSlots));
}

// What a copy or a generation needs of an existing element: its user id, type index and
// name, and the user ids of its nodes in the kit's order (slots past them 0).
struct Source
{
    int userid = 0;
    int type = 0;
    char name[VDM_ABAELEMTYPE_NAMELEN + 1] = {};
    int count = 0;
    int nodes[kSlots] = {};
};

void ReadSource(vdm_ABAFil* fil, int index, Source* s)
{
    vis_Connect* c = fil->connect;
    *s = Source{};
    vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, &index, &s->userid);
    vis_ConnectElemAssoc(c, VDM_ABA_ASSOC_EXTTYPE, 1, &index, &s->type);
    // The type name is held as two integer associations. Their bytes are joined back into the
    // name.
    int halves[2] = {0, 0};
    vis_ConnectElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEA, 1, &index, &halves[0]);
    vis_ConnectElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEB, 1, &index, &halves[1]);
    std::memcpy(s->name, halves, VDM_ABAELEMTYPE_NAMELEN);
    s->name[VDM_ABAELEMTYPE_NAMELEN] = '\0';
    int n = 0;
    int* nodes = nullptr;
    vis_ConnectElemNodePtr(c, index, &n, &nodes);
    // Nodes past kSlots are dropped. A node index of 0 or less becomes id 0.
    s->count = std::min(n, static_cast<int>(kSlots));
    for (int k = 0; k < s->count; ++k)
        s->nodes[k] = nodes[k] > 0 ? vdm_ABAFil_NodeUserId(fil, nodes[k]) : 0;
}

// The node user ids shifted and resolved (unknown ids become placeholder nodes); false on
// failure (reported).
bool ShiftedNodes(vdm_ABAFil* fil, const Source& s, std::int64_t shift, int* nodes)
{
    for (int k = 0; k < kSlots; ++k)
        nodes[k] = 0;
    for (int k = 0; k < s.count; ++k) {
        // An empty slot stays 0 and is not shifted. Example: shift 100 turns node 5 into node 105.
        if (s.nodes[k] == 0)
            continue;
        int id = 0;
        if (!vdm_ABAFil_GeneratedId(fil, s.nodes[k] + shift, &id))
            return false;
        nodes[k] = vdm_ABAFil_ResolveNode(fil, id, -1);
        if (fil->ierr != 0)
            return false;
    }
    return true;
}

// A copy or generated element of the source: its node ids shifted (and reversed), its id
// the given one; false when the keyword ends.
bool DefineDerived(vdm_ABAFil* fil, const Source& s, std::int64_t nodeShift, bool reverse, std::int64_t id,
                   vis_IdTran* set)
{
    int nodes[kSlots];
    if (!ShiftedNodes(fil, s, nodeShift, nodes))
        return false;
    // Only the used slots are reversed, so the empty slots stay at the end.
    if (reverse)
        std::reverse(nodes, nodes + s.count);
    int userid = 0;
    if (!vdm_ABAFil_GeneratedId(fil, id, &userid))
        return false;
    vdm_ABAFil_DefElem(fil, userid, 0, s.type, s.name, nodes, set);
    return fil->ierr == 0;
}

// Appends every element with an id first, first + increment, ... last that the element
// hash holds. A range longer than the model has elements is served from the hash itself,
// in ascending id order, so that its cost follows the model, not the numbers of the line.
void GenerateElements(vdm_ABAFil* fil, vis_IdTran* set, int first, int last, int increment)
{
    if (last < first)
        return;
    // Example: first 1, last 10, increment 3 gives span (10-1)/3+1 = 4, for ids 1, 4, 7 and 10.
    const std::int64_t span = (std::int64_t(last) - first) / increment + 1;
    int held = 0;
    vsy_IntHashCount(fil->elemhash, &held);
    // The cost charged is the smaller of the span and the number of held elements.
    if (!vdm_ABAFil_Charge(fil, std::min<std::int64_t>(span, held)))
        return;
    if (span <= held) {
        for (std::int64_t id = first; id <= last; id += increment)
            if (const int index = vdm_ABAFil_ElemIndex(fil, static_cast<int>(id)))
                vis_IdTranAddId(set, index);
        return;
    }
    // Each match is packed with its id in the high 32 bits and its index in the low 32 bits.
    // Sorting the packed values therefore orders the elements by id. Example: id 7, index 2 gives
    // 0x0000000700000002.
    auto* pairs = static_cast<std::uint64_t*>(vsy_MallocArray(std::max(held, 1), sizeof(std::uint64_t)));
    if (!pairs) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_ABAFilOpen", SYS_ERROR_MEMORY, "Set");
        return;
    }
    int n = 0;
    vsy_IntHashInitIter(fil->elemhash);
    for (;;) {
        int id = 0, index = 0;
        vsy_IntHashNextIter(fil->elemhash, &id, &index);
        // An id of 0 ends the iteration.
        if (id == 0)
            break;
        if (id >= first && id <= last && (std::int64_t(id) - first) % increment == 0 && n < held)
            pairs[n++] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32) |
                         static_cast<std::uint32_t>(index);
    }
    std::sort(pairs, pairs + n);
    for (int k = 0; k < n; ++k)
        vis_IdTranAddId(set, static_cast<int>(pairs[k] & 0xffffffffu));
    vsy_Free(pairs);
}

bool SetFailed(vdm_ABAFil* fil, vis_IdTran* set)
{
    if (const int code = vsy_ObjectError(set)) {
        fil->ierr = code;
        return true;
    }
    return false;
}

// The *ELSET data lines, with the element hash of the instance they name in force.
void ReadElset(vdm_ABAFil* fil, vis_IdTran* set, bool generate)
{
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA)
            return;
        // With GENERATE, each line holds first, last and increment. An increment of 0 is taken as
        // 1, and a negative increment is reported.
        if (generate) {
            const int first = vdm_ABAFil_ItemInt(fil, 0);
            const int last = vdm_ABAFil_ItemInt(fil, 1);
            int increment = vdm_ABAFil_ItemInt(fil, 2);
            if (increment == 0)
                increment = 1;
            if (increment < 0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                return;
            }
            GenerateElements(fil, set, first, last, increment);
            if (fil->ierr != 0 || SetFailed(fil, set))
                return;
            continue;
        }
        const int items = vdm_ABAFil_NumItems(fil);
        // An integer item is an element id. Any other item is first looked up as a set name, then
        // resolved as an element. An item that resolves to index 0 is reported as unresolved.
        for (int i = 0; i < items; ++i) {
            const int kind = vdm_ABAFil_ItemType(fil, i);
            if (kind == VDM_ABAINP_EMPTY)
                continue;
            if (kind == VDM_ABAINP_INTEGER) {
                if (!vdm_ABAFil_AddToSet(fil, set, vdm_ABAFil_ElemIndex(fil, vdm_ABAFil_ItemInt(fil, i))))
                    return;
                continue;
            }
            const char* name = vdm_ABAFil_ItemText(fil, i);
            if (void* other = vdm_ABAFil_FindSet(fil, fil->elemsetnames, name)) {
                if (!vdm_ABAFil_AppendSet(fil, set, static_cast<vis_IdTran*>(other)))
                    return;
                continue;
            }
            const int index = vdm_ABAFil_ResolveElem(fil, 0, i);
            if (fil->ierr != 0)
                return;
            if (index == 0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
                return;
            }
            if (!vdm_ABAFil_AddToSet(fil, set, index))
                return;
        }
    }
}

} // namespace

void vdm_ABAFil_kwELEMENT(vdm_ABAFil* fil, int)
{
    int type = -1;
    char name[VDM_ABAELEMTYPE_NAMELEN + 1] = "";
    vis_IdTran* set = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "TYPE", 4)) {
            const char* value = vdm_ABAFil_ParamText(fil, i);
            // A type value starting with 'Z' is treated like an unknown type: it is noted and the
            // keyword ends.
            type = value[0] == 'Z' ? -1 : vdm_ABAFil_ElemType(fil, value);
            if (type < 0) {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
            PadName(value, name);
        } else if (vdm_ABAFil_Match(param, "ELSET", 4)) {
            if (!(set = vdm_ABAFil_ElemSet(fil, vdm_ABAFil_ParamText(fil, i), 1)))
                return;
        } else if (vdm_ABAFil_Match(param, "INPUT", 4)) {
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (type < 0) {
        // Elements of no type cannot be defined: the deck cannot be read as it stands.
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "TYPE");
        return;
    }
    const int n = TypeNodes(fil, type);
    // Connector types are recognised by "CONN" anywhere in the padded name.
    const bool connector = std::strstr(name, "CONN") != nullptr;
    int nodes[kSlots] = {};
    int count = 0;
    int userid = 0;
    bool open = false;
    // Defines the element if it has a positive user id, and otherwise notes the data line. In
    // either case the slots are reset for the next element.
    auto define = [&]() {
        if (userid > 0)
            vdm_ABAFil_DefElem(fil, userid, 1, type, name, nodes, set);
        else
            vdm_ABAFil_NoteData(fil);
        open = false;
        count = 0;
        std::fill(nodes, nodes + kSlots, 0);
    };
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_CONTINUED);
        // A skipped line ends an element that is still open.
        if (status == VDM_ABAFIL_SKIPPED) {
            if (open)
                define();
            if (fil->ierr != 0)
                return;
            continue;
        }
        if (status != VDM_ABAINP_DATA && status != VDM_ABAINP_MORE)
            break;
        const int items = vdm_ABAFil_NumItems(fil);
        if (items == 0)
            continue; // a blank line, also between the lines of one element
        int first = 0;
        // On an element's first line, item 0 is its user id. A non-integer there gives id 0, so
        // the element is only noted.
        if (!open) {
            userid = vdm_ABAFil_ItemType(fil, 0) == VDM_ABAINP_INTEGER ? vdm_ABAFil_ItemInt(fil, 0) : 0;
            open = true;
            first = 1;
        }
        // Items past the type's node count are ignored. A non-integer item is resolved with id 0.
        for (int i = first; i < items && count < n; ++i) {
            const int kind = vdm_ABAFil_ItemType(fil, i);
            const int id = kind == VDM_ABAINP_INTEGER ? vdm_ABAFil_ItemInt(fil, i) : 0;
            if (connector && kind == VDM_ABAINP_INTEGER && id == 0)
                continue; // a connector to ground: the ground takes no slot
            nodes[count++] = vdm_ABAFil_ResolveNode(fil, id, i);
            if (fil->ierr != 0)
                return;
        }
        // Continues while slots remain. Example: an 8-node type with "1, 10, 11, 12, 13," followed
        // by "14, 15, 16, 17" is defined after the second line.
        if (status == VDM_ABAINP_MORE && count < n)
            continue;
        define();
        if (fil->ierr != 0)
            return;
    }
    // Defines the last element when the data ends while it is still open.
    if (open && fil->ierr == 0)
        define();
}

void vdm_ABAFil_kwELCOPY(vdm_ABAFil* fil, int)
{
    int elementShift = 0, nodeShift = 0;
    bool reverse = false, haveOld = false;
    vis_IdTran* newSet = nullptr;
    vis_IdTran* oldSet = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "ELEM", 4)) {
            elementShift = vdm_ABAFil_ParamInt(fil, i);
        } else if (vdm_ABAFil_Match(param, "SHIF", 4)) {
            nodeShift = vdm_ABAFil_ParamInt(fil, i);
        } else if (vdm_ABAFil_Match(param, "NEW", 3)) {
            if (!(newSet = vdm_ABAFil_ElemSet(fil, vdm_ABAFil_ParamText(fil, i), 1)))
                return;
        } else if (vdm_ABAFil_Match(param, "OLD", 3)) {
            haveOld = true;
            oldSet = vdm_ABAFil_ElemSet(fil, vdm_ABAFil_ParamText(fil, i), 0);
            if (fil->ierr != 0)
                return;
            if (!oldSet) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
                return;
            }
        } else if (vdm_ABAFil_Match(param, "REV", 3)) {
            reverse = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!haveOld) {
        // Nothing to copy from: a copy that cannot be made is an error of the deck.
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "OLD SET");
        return;
    }
    int n = 0;
    vis_IdTranCount(oldSet, 0, &n);
    // Reserves room for one copy per member of the old set.
    if (!vdm_ABAFil_Reserve(fil, n))
        return;
    Source s;
    for (int k = 1; k <= n; ++k) {
        int index = 0;
        vis_IdTranGetId(oldSet, k, &index);
        // Members outside 1..numelems are skipped.
        if (index < 1 || index > fil->numelems)
            continue;
        ReadSource(fil, index, &s);
        // Example: source 10 with ELEM SHIFT 1000 becomes element 1010, its nodes moved by SHIFT
        // NODES.
        if (!DefineDerived(fil, s, nodeShift, reverse, std::int64_t(s.userid) + elementShift, newSet))
            return;
    }
}

void vdm_ABAFil_kwELGEN(vdm_ABAFil* fil, int)
{
    vis_IdTran* set = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "ELSET", 4)) {
            if (!(set = vdm_ABAFil_ElemSet(fil, vdm_ABAFil_ParamText(fil, i), 1)))
                return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    Source s;
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA)
            return;
        std::int64_t v[10];
        // Reads ten fields. From the third field on, a 0 becomes 1, but the count per row (field
        // 1) keeps 0, and then nothing is generated.
        for (int i = 0; i < 10; ++i) {
            v[i] = vdm_ABAFil_ItemInt(fil, i);
            if (i >= 2 && v[i] == 0)
                v[i] = 1;
        }
        // An unknown master element is noted, and its line is skipped.
        const int master = vdm_ABAFil_ElemIndex(fil, static_cast<int>(v[0]));
        if (master == 0) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        // The master joins the set only if it is not already in it.
        if (set) {
            int at = 0;
            vis_IdTranIndex(set, master, &at);
            if (at == 0 && !vdm_ABAFil_AddToSet(fil, set, master))
                return;
        }
        const std::int64_t perRow = std::max<std::int64_t>(v[1], 0);
        const std::int64_t rows = std::max<std::int64_t>(v[4], 0);
        const std::int64_t layers = std::max<std::int64_t>(v[7], 0);
        // Each count is below 2^31: the first product fits, the second is tested first.
        std::int64_t count = 0;
        if (perRow > 0 && rows > 0 && layers > 0)
            count = perRow * rows > INT64_MAX / layers ? -1 : perRow * rows * layers - 1;
        if (!vdm_ABAFil_Reserve(fil, count))
            return;
        ReadSource(fil, master, &s);
        for (std::int64_t i = 0; i < layers; ++i)
            for (std::int64_t j = 0; j < rows; ++j)
                for (std::int64_t k = 0; k < perRow; ++k) {
                    if (i == 0 && j == 0 && k == 0)
                        continue;
                    // Example: with node shift 1 and id increment 1 along a row, the element at
                    // k=2 has nodes +2 and id master+2.
                    if (!DefineDerived(fil, s, k * v[2] + j * v[5] + i * v[8], false,
                                       s.userid + k * v[3] + j * v[6] + i * v[9], set))
                        return;
                }
    }
}

void vdm_ABAFil_kwELSET(vdm_ABAFil* fil, int)
{
    vdm_ABAFilSetKeyword k;
    if (!vdm_ABAFil_SetKeyword(fil, true, &k))
        return;
    // The model's element hash is restored after the lines are read, so that later keywords
    // resolve ids against it.
    vsy_IntHash* saved = fil->elemhash;
    if (k.hash)
        fil->elemhash = k.hash;
    ReadElset(fil, k.set, k.generate);
    fil->elemhash = saved;
    // The set is sorted only after a read without error, and only when the keyword does not ask
    // for it to stay unsorted.
    if (fil->ierr == 0 && !k.unsorted)
        vdm_ABAFil_SortElemSet(fil, k.set);
}
