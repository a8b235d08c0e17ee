// The sets of a deck (pass 2): *SET_NODE, *SET_PART and the element sets, gathered as
// member tables; their lookups; the sorted views of the mesh that generated and general
// sets walk; and the step after pass 2 that turns the member tables into index lists.
#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// An element by class and user id: solids and shells may carry the same ids.
struct ElemKey
{
    int elemclass;
    int id;
    int index;
};

bool operator<(const ElemKey& a, const ElemKey& b)
{
    if (a.elemclass != b.elemclass)
        return a.elemclass < b.elemclass;
    if (a.id != b.id)
        return a.id < b.id;
    return a.index < b.index;
}

} // namespace

// Sorted views of the mesh, each built when a set first needs it: a range or an option
// then costs what it enters, never the span of its numbers.
struct vdm_D3DFilSetIndex
{
    int numnodes;
    int* nodes; // node user ids, ascending
    int numelems;
    ElemKey* elems; // by class, id and index
    int numparts;
    int* pids;   // part id ("PID.E") of each position, ascending ...
    int* pelems; // ... and the element there (in element order within a part)
    int nodebufsize;
    int* nodebuf; // the node ids of one element
};

namespace {

const char* const kRead = "vdm_D3DFil_ReadInput";
const int I = VDM_D3DFILCARD_INT;

// What a set's members are.
enum { kNodes, kParts, kElems };
// How its cards give them.
enum { kList, kRanges, kGeneral };
// The options of general sets.
enum { kOther, kAll, kNode, kDNode, kElem, kDElem, kPart, kDPart, kBox, kDBox };

bool Memory(vdm_D3DFil* fil)
{
    fil->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Sets");
    return false;
}

vdm_D3DFilSetIndex* NoMemory(vdm_D3DFil* fil)
{
    Memory(fil);
    return nullptr;
}

bool Begins(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

vdm_D3DFilSetIndex* Index(vdm_D3DFil* fil)
{
    if (!fil->setindex) {
        fil->setindex = static_cast<vdm_D3DFilSetIndex*>(vsy_Malloc(sizeof(vdm_D3DFilSetIndex)));
        if (!fil->setindex)
            return NoMemory(fil);
        *fil->setindex = vdm_D3DFilSetIndex{};
    }
    return fil->setindex;
}

// The node user ids, ascending.
vdm_D3DFilSetIndex* Nodes(vdm_D3DFil* fil)
{
    vdm_D3DFilSetIndex* x = Index(fil);
    if (!x || x->nodes || fil->numnodes == 0)
        return x;
    x->nodes = static_cast<int*>(vsy_MallocArray(fil->numnodes, sizeof(int)));
    if (!x->nodes)
        return NoMemory(fil);
    for (int i = 1; i <= fil->numnodes; ++i)
        vis_IdTranGetId(fil->nodeids, i, &x->nodes[i - 1]);
    std::sort(x->nodes, x->nodes + fil->numnodes);
    x->numnodes = fil->numnodes;
    return x;
}

// The elements by class and id.
vdm_D3DFilSetIndex* Elements(vdm_D3DFil* fil)
{
    vdm_D3DFilSetIndex* x = Index(fil);
    if (!x || x->elems || fil->numelems == 0)
        return x;
    const int n = fil->numelems;
    int* classes = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    int* ids = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    x->elems = static_cast<ElemKey*>(vsy_MallocArray(n, sizeof(ElemKey)));
    const bool ok = classes && ids && x->elems;
    if (ok) {
        vis_ConnectElemAssocArray(fil->connect, VDM_D3DFIL_ASSOC_CLASS, classes);
        vis_ConnectElemAssocArray(fil->connect, VIS_ASSOC_USERID, ids);
        for (int e = 0; e < n; ++e)
            x->elems[e] = ElemKey{classes[e], ids[e], e + 1};
        std::sort(x->elems, x->elems + n);
        x->numelems = n;
    }
    vsy_Free(classes);
    vsy_Free(ids);
    if (!ok) {
        vsy_Free(x->elems);
        x->elems = nullptr;
        return NoMemory(fil);
    }
    return x;
}

// The elements by part id.
vdm_D3DFilSetIndex* Parts(vdm_D3DFil* fil)
{
    vdm_D3DFilSetIndex* x = Index(fil);
    if (!x || x->pids || fil->numelems == 0)
        return x;
    const int n = fil->numelems;
    int* values = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    x->pids = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    x->pelems = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!values || !x->pids || !x->pelems) {
        vsy_Free(values);
        vsy_Free(x->pids);
        vsy_Free(x->pelems);
        x->pids = x->pelems = nullptr;
        return NoMemory(fil);
    }
    vis_ConnectElemAssocArray(fil->connect, VIS_ASSOC_PROPERTY, values);
    for (int e = 0; e < n; ++e)
        x->pelems[e] = e + 1;
    std::stable_sort(x->pelems, x->pelems + n, [values](int a, int b) { return values[a - 1] < values[b - 1]; });
    for (int k = 0; k < n; ++k)
        x->pids[k] = values[x->pelems[k] - 1];
    x->numparts = n;
    vsy_Free(values);
    return x;
}

// visit(id) for every node whose user id lies in first .. last, ascending; false when the
// reading stops.
template <typename Visit> bool NodesIn(vdm_D3DFil* fil, int first, int last, Visit visit)
{
    const vdm_D3DFilSetIndex* x = Nodes(fil);
    if (!x)
        return false;
    for (const int* at = std::lower_bound(x->nodes, x->nodes + x->numnodes, first);
         at != x->nodes + x->numnodes && *at <= last; ++at)
        visit(*at);
    return true;
}

// visit(index) for every element of the class whose user id lies in first .. last.
template <typename Visit> bool ElementsIn(vdm_D3DFil* fil, int elemclass, int first, int last, Visit visit)
{
    const vdm_D3DFilSetIndex* x = Elements(fil);
    if (!x)
        return false;
    const ElemKey* end = x->elems + x->numelems;
    for (const ElemKey* at = std::lower_bound<const ElemKey*>(x->elems, end, ElemKey{elemclass, first, INT_MIN});
         at != end && at->elemclass == elemclass && at->id <= last; ++at)
        visit(at->index);
    return true;
}

// visit(index) for every element of the part.
template <typename Visit> bool ElementsOfPart(vdm_D3DFil* fil, int part, Visit visit)
{
    const vdm_D3DFilSetIndex* x = Parts(fil);
    if (!x)
        return false;
    const int* end = x->pids + x->numparts;
    for (const int* at = std::lower_bound<const int*>(x->pids, end, part); at != end && *at == part; ++at)
        visit(x->pelems[at - x->pids]);
    return true;
}

// visit(part) for every part id of the elements that lies in first .. last, each once.
template <typename Visit> bool PartsIn(vdm_D3DFil* fil, int first, int last, Visit visit)
{
    const vdm_D3DFilSetIndex* x = Parts(fil);
    if (!x)
        return false;
    const int* end = x->pids + x->numparts;
    for (const int* at = std::lower_bound<const int*>(x->pids, end, first); at != end && *at <= last;
         at = std::upper_bound(at, end, *at))
        visit(*at);
    return true;
}

// visit(id) for the node ids of every element of the part (pass 2: the connectivity still
// holds node user ids).
template <typename Visit> bool NodesOfPart(vdm_D3DFil* fil, int part, Visit visit)
{
    vdm_D3DFilSetIndex* x = Index(fil);
    if (!x)
        return false;
    if (!x->nodebuf) {
        vis_ConnectMaxElemNode(fil->connect, &x->nodebufsize);
        x->nodebuf = static_cast<int*>(vsy_MallocArray(std::max(x->nodebufsize, 1), sizeof(int)));
        if (!x->nodebuf)
            return Memory(fil);
    }
    return ElementsOfPart(fil, part, [&](int e) {
        int n = 0;
        vis_ConnectElemNode(fil->connect, e, &n, x->nodebuf);
        for (int k = 0; k < n && k < x->nodebufsize; ++k)
            visit(x->nodebuf[k]);
    });
}

void Enter(vsy_IntHash* members, int member)
{
    vsy_IntHashInsert(members, member, 1);
}

// Takes a member out again; what is no member stays out.
void TakeOut(vsy_IntHash* members, int member)
{
    int value = 0;
    vsy_IntHashLookup(members, member, &value);
    if (value > 0)
        vsy_IntHashInsert(members, member, -1);
}

// The set being read.
struct SetRead
{
    vdm_D3DFil* fil;
    vsy_IntHash* members;
    int kind;      // kNodes, kParts, kElems
    int elemclass; // of an element set
    int offset;    // the include offset of its members' ids

    bool id(int value, int* out) const { return vdm_D3DFil_Offset(fil, value, offset, out); }
};

// A list card: ids up to the first 0. Ids that name no node, or no element of the set's
// class, are passed over, and the card is recorded. False when the reading stops.
bool ListCard(const SetRead& s)
{
    bool unknown = false;
    for (int k = 0; k < 8; ++k) {
        const int value = vdm_D3DFil_Int(s.fil, k);
        int id = 0;
        if (value == 0)
            break;
        if (!s.id(value, &id))
            return false;
        if (s.kind == kNodes) {
            if (vdm_D3DFil_NodeIndex(s.fil, id) == 0)
                unknown = true;
            else
                Enter(s.members, id);
        } else if (s.kind == kParts) {
            Enter(s.members, id);
        } else {
            bool found = false;
            if (!ElementsIn(s.fil, s.elemclass, id, id, [&](int e) {
                    Enter(s.members, e);
                    found = true;
                }))
                return false;
            unknown = unknown || !found;
        }
    }
    if (unknown)
        vdm_D3DFil_UnhandledCard(s.fil);
    return true;
}

// A card of ranges: pairs up to the first whose first id is 0; the nodes, elements of the
// set's class or parts that exist in each range.
bool RangeCard(const SetRead& s)
{
    for (int p = 0; p < 4; ++p) {
        const int a = vdm_D3DFil_Int(s.fil, 2 * p), b = vdm_D3DFil_Int(s.fil, 2 * p + 1);
        int first = 0, last = 0;
        if (a == 0)
            break;
        if (!s.id(a, &first) || !s.id(b, &last))
            return false;
        const auto enter = [&](int member) { Enter(s.members, member); };
        const bool ok = s.kind == kNodes   ? NodesIn(s.fil, first, last, enter)
                        : s.kind == kElems ? ElementsIn(s.fil, s.elemclass, first, last, enter)
                                           : PartsIn(s.fil, first, last, enter);
        if (!ok)
            return false;
    }
    return true;
}

int OptionOf(const char* word)
{
    static const char* const kWords[] = {"ALL", "NODE", "DNODE", "ELEM", "DELEM", "PART", "DPART", "BOX", "DBOX"};
    for (int k = 0; k < 9; ++k)
        if (std::strcmp(word, kWords[k]) == 0)
            return k + 1;
    return kOther;
}

// A card of a general set: its option word and up to seven ids (up to the first 0). A
// box ends the keyword, an option the set's kind does not take passes the card over.
bool GeneralCard(const SetRead& s)
{
    char word[VDM_D3DFILCARD_LINE];
    // A left-aligned word in its fixed field keeps its trailing blanks: they do not count.
    vdm_D3DFilCardGetText(s.fil->card, 0, word);
    vsy_StringTrimRight(word);
    const int option = OptionOf(word);
    if (option == kBox || option == kDBox) {
        vdm_D3DFil_UnhandledCard(s.fil);
        return false;
    }
    const bool nodes = s.kind == kNodes;
    if (option == kAll)
        return nodes ? NodesIn(s.fil, INT_MIN, INT_MAX, [&](int id) { Enter(s.members, id); })
                     : ElementsIn(s.fil, s.elemclass, INT_MIN, INT_MAX, [&](int e) { Enter(s.members, e); });
    const bool remove = option == kDNode || option == kDElem || option == kDPart;
    const auto apply = [&](int member) { remove ? TakeOut(s.members, member) : Enter(s.members, member); };
    const bool listed = option == kPart || option == kDPart || (nodes && (option == kNode || option == kDNode)) ||
                        (!nodes && (option == kElem || option == kDElem));
    for (int k = 1; listed && k < 8; ++k) {
        const int value = vdm_D3DFil_Int(s.fil, k);
        int id = 0;
        if (value == 0)
            break;
        bool ok = true;
        if (option == kPart || option == kDPart) {
            ok = vdm_D3DFil_Offset(s.fil, value, VDM_D3DFIL_OFF_PART, &id) &&
                 (nodes ? NodesOfPart(s.fil, id, apply) : ElementsOfPart(s.fil, id, apply));
        } else if (nodes) {
            ok = s.id(value, &id);
            if (ok && vdm_D3DFil_NodeIndex(s.fil, id) != 0)
                apply(id);
        } else {
            ok = s.id(value, &id) && ElementsIn(s.fil, s.elemclass, id, id, apply);
        }
        if (!ok)
            return false;
    }
    return true;
}

// Reads the member cards of a set until a card that is no data card.
void ReadMembers(const SetRead& s, int form)
{
    const int widths[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    const int general[8] = {VDM_D3DFILCARD_TEXTFIELD, I, I, I, I, I, I, I};
    const int ints[8] = {I, I, I, I, I, I, I, I};
    for (;;) {
        vdm_D3DFil_Format(s.fil, 8, widths, form == kGeneral ? general : ints);
        if (vdm_D3DFil_Read(s.fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            return;
        const bool go = form == kList ? ListCard(s) : form == kRanges ? RangeCard(s) : GeneralCard(s);
        if (const int code = vsy_ObjectError(s.members)) {
            s.fil->ierr = code;
            return;
        }
        if (!go || s.fil->ierr != 0)
            return;
    }
}

// The title line (with "TITLE": trailing blanks removed, at most 80 characters) and the
// set card; false when the keyword ends.
bool SetCard(vdm_D3DFil* fil, bool titled, char* title, int* key)
{
    title[0] = '\0';
    if (titled) {
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
            return false;
        char line[VDM_D3DFILCARD_LINE];
        vdm_D3DFilCardGetLine(fil->card, 0, line);
        vsy_StringTrimRight(line);
        vsy_StringCopyN(line, title, VDM_D3DFILCARD_TEXT);
        vsy_StringTrimRight(title);
    }
    vdm_D3DFil_FormatEven(fil, 1, 10, I);
    if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
        return false;
    return vdm_D3DFil_Offset(fil, vdm_D3DFil_Int(fil, 0), VDM_D3DFIL_OFF_SET, key);
}

bool IsPartSet(vdm_D3DFil* fil, int key)
{
    int partset = 0;
    vsy_IntHashLookup(fil->partsets, key, &partset);
    return partset != 0;
}

// Part sets and element sets share their keys: a key that already holds a set of the other
// kind keeps it (its members are of another kind), and the set card is recorded.
bool OtherKind(vdm_D3DFil* fil, int key, bool partset)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->elemmembers, key, &found);
    if (!found || IsPartSet(fil, key) == partset)
        return false;
    vdm_D3DFil_UnhandledCard(fil);
    return true;
}

vsy_IntHash* MemberTable(vdm_D3DFil* fil, vsy_HashTable* table, int key, const char* name, int* count)
{
    bool made = false;
    vsy_IntHash* members = vdm_D3DFil_Lookup(fil, table, key, vsy_IntHashBegin, vsy_IntHashEnd, &made, "Sets");
    if (members && made) {
        vsy_IntHashSetName(members, name);
        ++*count;
    }
    return members;
}

// ------------------------------------------------------------------ after pass 2

// A new vis_IdTran of the kind's entities named as the member table; null without memory.
vis_IdTran* NamedSet(vsy_IntHash* members, int enttype)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    char name[VDM_D3DFILCARD_TEXT];
    vsy_IntHashGetName(members, name);
    vis_IdTranSetName(set, name);
    vis_IdTranSetEntType(set, enttype, 0);
    return set;
}

// Calls visit(member) for the members of a member table (value 1; -1 marks one taken out
// again) in ascending order.
template <typename Visit> void EachMember(vsy_IntHash* members, Visit visit)
{
    vsy_IntHashInitIterOrder(members);
    for (;;) {
        int key = 0, value = 0;
        vsy_IntHashNextIter(members, &key, &value);
        if (value == 0 && key == 0)
            return;
        if (value > 0)
            visit(key);
    }
}

// Stores a set under its key (it is ended when that fails); 0 or the code.
int KeepSet(vsy_HashTable* sets, int key, vis_IdTran* set)
{
    vsy_HashTableInsert(sets, key, set);
    if (const int code = vsy_ObjectError(sets)) {
        vis_IdTranEnd(set);
        return code;
    }
    return vsy_ObjectError(set);
}

// The member tables of one kind become sets in the set table (part sets left out): node
// sets of user ids, element sets of indices; 0 or the code.
int TablesToSets(vdm_D3DFil* fil, vsy_HashTable* membertable, vsy_HashTable* sets, bool elements)
{
    int code = 0;
    vsy_HashTableVisit(membertable, true, [&](int key, void* value) {
        if (elements && IsPartSet(fil, key))
            return true;
        auto* members = static_cast<vsy_IntHash*>(value);
        vis_IdTran* set = NamedSet(members, elements ? 4 : 1);
        if (!set)
            code = SYS_ERROR_MEMORY;
        else {
            EachMember(members, [set](int member) { vis_IdTranAddId(set, member); });
            code = KeepSet(sets, key, set);
        }
        return code == 0;
    });
    return code;
}

// The part sets: the elements of every part they list.
int PartSets(vdm_D3DFil* fil)
{
    int partsets = 0;
    if (vsy_IntHashCount(fil->partsets, &partsets) == 0)
        return 0;
    int code = 0;
    vsy_HashTableVisit(fil->elemmembers, true, [&](int key, void* value) {
        if (!IsPartSet(fil, key))
            return true;
        auto* members = static_cast<vsy_IntHash*>(value);
        vis_IdTran* set = NamedSet(members, 4);
        if (!set) {
            code = SYS_ERROR_MEMORY;
            return false;
        }
        bool ok = true;
        EachMember(members, [&](int part) {
            ok = ok && ElementsOfPart(fil, part, [set](int e) { vis_IdTranAddId(set, e); });
        });
        if (!ok) {
            vis_IdTranEnd(set);
            code = SYS_ERROR_MEMORY;
            return false;
        }
        code = KeepSet(fil->elemsets, key, set);
        return code == 0;
    });
    return code;
}

int OrderSets(vsy_HashTable* sets)
{
    int code = 0;
    vsy_HashTableVisit(sets, false, [&](int, void* value) {
        vis_IdTranOrder(static_cast<vis_IdTran*>(value));
        code = vsy_ObjectError(value);
        return code == 0;
    });
    return code;
}

} // namespace

// ------------------------------------------------------------------ lookups

vsy_IntHash* vdm_D3DFil_NodeSet(vdm_D3DFil* fil, int key)
{
    char name[VDM_D3DFILCARD_TEXT];
    vsy_StringFormat(name, sizeof name, "Sid %d", key);
    return MemberTable(fil, fil->nodemembers, key, name, &fil->nodesetcount);
}

vsy_IntHash* vdm_D3DFil_ElemSet(vdm_D3DFil* fil, int key, const char* classname)
{
    char name[VDM_D3DFILCARD_TEXT];
    vsy_StringFormat(name, sizeof name, "%s %d", classname, key);
    return MemberTable(fil, fil->elemmembers, key, name, &fil->elemsetcount);
}

// ------------------------------------------------------------------ the set keywords

void vdm_D3DFil_kwSET_NODE(vdm_D3DFil* fil, int)
{
    const char* keyword = fil->keyword;
    int form = kList;
    if (Begins(keyword, "SET_NODE_LIST_GENERATE")) {
        form = kRanges;
    } else if (Begins(keyword, "SET_NODE_GENERAL")) {
        form = kGeneral;
    } else if (Begins(keyword, "SET_NODE_COLUMN")) {
        vdm_D3DFil_UnhandledKeyword(fil);
        return;
    }
    const bool titled = vdm_D3DFil_Option(keyword, "TITLE") != 0;
    char title[VDM_D3DFILCARD_TEXT];
    int key = 0;
    if (!SetCard(fil, titled, title, &key))
        return;
    vsy_IntHash* members = vdm_D3DFil_NodeSet(fil, key);
    if (!members)
        return;
    if (titled)
        vsy_IntHashSetName(members, title);
    ReadMembers(SetRead{fil, members, kNodes, 0, VDM_D3DFIL_OFF_NODE}, form);
}

void vdm_D3DFil_kwSET_PART(vdm_D3DFil* fil, int)
{
    const char* keyword = fil->keyword;
    int form = kList;
    if (Begins(keyword, "SET_PART_LIST_GENERATE")) {
        form = kRanges;
    } else if (Begins(keyword, "SET_PART_COLUMN")) {
        vdm_D3DFil_UnhandledKeyword(fil);
        return;
    }
    const bool titled = vdm_D3DFil_Option(keyword, "TITLE") != 0;
    char title[VDM_D3DFILCARD_TEXT];
    int key = 0;
    if (!SetCard(fil, titled, title, &key) || OtherKind(fil, key, true))
        return;
    vsy_IntHash* members = vdm_D3DFil_ElemSet(fil, key, "part");
    if (!members)
        return;
    vsy_IntHashInsert(fil->partsets, key, 1);
    if (const int code = vsy_ObjectError(fil->partsets)) {
        fil->ierr = code;
        return;
    }
    ++fil->partsetcount;
    if (titled)
        vsy_IntHashSetName(members, title);
    ReadMembers(SetRead{fil, members, kParts, 0, VDM_D3DFIL_OFF_PART}, form);
}

void vdm_D3DFil_kwSET_ELEM(vdm_D3DFil* fil, int elemclass)
{
    const vdm_D3DFilClass* k = vdm_D3DFil_Class(elemclass);
    if (!k)
        return;
    char ranges[64], general[64];
    vsy_StringFormat(ranges, sizeof ranges, elemclass == VDM_D3DFIL_SHELL ? "SET_%s_LIST_GENERATE" : "SET_%s_GENERATE",
                     k->name);
    vsy_StringFormat(general, sizeof general, "SET_%s_GENERAL", k->name);
    const char* keyword = fil->keyword;
    int form = kList;
    if (std::strcmp(keyword, ranges) == 0) {
        form = kRanges;
    } else if (std::strcmp(keyword, general) == 0) {
        form = kGeneral;
    } else if (!(elemclass == VDM_D3DFIL_SHELL && std::strcmp(keyword, "SET_SHELL_LIST") == 0)) {
        vdm_D3DFil_UnhandledKeyword(fil);
        return;
    }
    char title[VDM_D3DFILCARD_TEXT];
    int key = 0;
    if (!SetCard(fil, false, title, &key) || OtherKind(fil, key, false))
        return;
    vsy_IntHash* members = vdm_D3DFil_ElemSet(fil, key, k->name);
    if (members)
        ReadMembers(SetRead{fil, members, kElems, elemclass, VDM_D3DFIL_OFF_ELEM}, form);
}

// ------------------------------------------------------------------ after pass 2

int vdm_D3DFil_SetsToIndices(vdm_D3DFil* fil)
{
    // Element sets hold indices already; part sets receive the elements of their parts;
    // node sets hold user ids.
    int code = TablesToSets(fil, fil->elemmembers, fil->elemsets, true);
    if (code == 0)
        code = PartSets(fil);
    if (code == 0)
        code = TablesToSets(fil, fil->nodemembers, fil->nodesets, false);
    if (code == 0)
        code = vdm_SetTableToIndex(fil->nodesets, fil->nodeids);
    if (code == 0)
        code = OrderSets(fil->elemsets);
    if (code == 0)
        code = OrderSets(fil->nodesets);
    vdm_D3DFil_EndSetIndex(fil);
    // The member tables have served: the sets live on as index lists.
    for (vsy_HashTable* table : {fil->elemmembers, fil->nodemembers}) {
        vsy_HashTableVisit(table, false, [](int, void* value) { vsy_IntHashEnd(static_cast<vsy_IntHash*>(value)); });
        vsy_HashTableClear(table);
    }
    if (code != 0 && fil->ierr == 0) {
        fil->ierr = code;
        vsy_ErrorReport(kRead, code, "Sets");
    }
    return code;
}

void vdm_D3DFil_EndSetIndex(vdm_D3DFil* fil)
{
    vdm_D3DFilSetIndex* x = fil->setindex;
    if (!x)
        return;
    vsy_Free(x->nodes);
    vsy_Free(x->elems);
    vsy_Free(x->pids);
    vsy_Free(x->pelems);
    vsy_Free(x->nodebuf);
    vsy_Free(x);
    fil->setindex = nullptr;
}
