// The services of the deck's keyword handlers: keyword lines and data items, element
// types, the definition of nodes and elements, references, sets with their scoped names,
// part names and instance records.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Used as the reporting name for the out-of-memory reports and for the report of an instance that
// is not found.
const char* const kOpen = "vdm_ABAFilOpen";
// A property name's scope equal to this word is dropped by vdm_ABAFil_PropName, so assembly-level
// names carry no scope.
const char* const kAssembly = "Assembly";

// The work a deck may ask for: this much plus kEntitiesPerByte for each byte of input read
// (vdm_ABAFil_Charge).
const std::int64_t kEntitiesBase = std::int64_t(1) << 18;
// With 1000 bytes read the limit is 262144 + 4 * 1000 = 266144 units of work. The limit grows as
// more of the deck is read.
const std::int64_t kEntitiesPerByte = 4;
// What instances may copy of their parts (vdm_ABAFil_ChargeCopy): instances multiply a
// part, so this budget is the larger.
const std::int64_t kCopiesBase = std::int64_t(1) << 20;
// With 1000 bytes read instances may copy 1048576 + 64 * 1000 = 1112576 entities. This is counted
// in copywork, apart from the work counter.
const std::int64_t kCopiesPerByte = 64;

// The pieces joined with periods into scratch buffer k; null without memory. No piece may
// lie in that buffer: qualified names are composed in buffer 0, scoped lookups and
// instance references in buffer 1, the reduced names of instances in buffer 0.
const char* Compose(vdm_ABAFil* fil, int k, const char* a, const char* b, const char* c)
{
    // Null pieces are skipped, so Compose(fil, 0, name, nullptr, nullptr) copies one name and a
    // null assembly name drops out of a qualified name.
    const char* pieces[3] = {a, b, c};
    // Each piece counts its length plus one, for the period that follows it or for the terminator.
    // For "A", "I1" and "S" that is 2 + 3 + 2 = 7, and the result "A.I1.S" needs exactly 7 bytes.
    std::size_t n = 0;
    for (const char* p : pieces)
        if (p)
            n += std::strlen(p) + 1;
    // The size must fit the int capacity kept in scratchcap; a larger total gives null, as if
    // memory had run out.
    if (n + 1 > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    if (static_cast<int>(n + 1) > fil->scratchcap[k]) {
        // The buffer at least doubles, so repeated slightly longer names do not reallocate each
        // time.
        const int cap = std::max(static_cast<int>(n + 1), 2 * fil->scratchcap[k]);
        char* grown = static_cast<char*>(vsy_Realloc(fil->scratch[k], static_cast<std::size_t>(cap)));
        if (!grown)
            return nullptr;
        fil->scratch[k] = grown;
        fil->scratchcap[k] = cap;
    }
    char* out = fil->scratch[k];
    // The buffer starts empty so that the first piece written gets no period before it.
    out[0] = '\0';
    for (const char* p : pieces) {
        if (!p)
            continue;
        // A period goes in only once something has been written, which places periods between
        // pieces and never at the front.
        if (out[0] != '\0')
            std::strcat(out, ".");
        std::strcat(out, p);
    }
    return out;
}

// Null and empty text both count as absent.
bool HasText(const char* text)
{
    return text && *text;
}

// Remembers whether a node index was defined by a node line (1) or is a placeholder (0).
bool MarkNode(vdm_ABAFil* fil, int index, unsigned char defined)
{
    // The flag array grows to at least index + 1 entries and at least doubles. The first growth
    // makes 1024 entries.
    if (index >= fil->nodedefinedcap) {
        const std::int64_t cap = std::max<std::int64_t>(std::int64_t(index) + 1, 2 * std::int64_t(fil->nodedefinedcap));
        auto* grown = static_cast<unsigned char*>(vsy_ReallocArray(fil->nodedefined, std::max<std::int64_t>(cap, 1024), 1));
        if (!grown) {
            vdm_ABAFil_OutOfMemory(fil, "Node flags");
            return false;
        }
        const int old = fil->nodedefinedcap;
        // The capacity is clamped to INT_MAX because it is kept as an int.
        fil->nodedefinedcap = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(cap, 1024), INT_MAX));
        // Only the new tail is zeroed, so every index never marked reads as a placeholder (0) and
        // older flags are kept.
        std::memset(grown + old, 0, static_cast<std::size_t>(fil->nodedefinedcap - old));
        fil->nodedefined = grown;
    }
    fil->nodedefined[index] = defined;
    return true;
}

// The part id of entities defined at assembly level (option 0x8).
int ScopePartId(vdm_ABAFil* fil)
{
    // Within an instance the instance's name is the part name, so its nodes and elements share a
    // part id.
    if (fil->ininstance && fil->instance)
        return vdm_ABAFil_PartId(fil, fil->instance->name);
    // The assembly's id is looked up once and cached; 0 means it is not yet known, so a failed
    // lookup is tried again on the next call.
    if (fil->currentpartid == 0)
        fil->currentpartid = vdm_ABAFil_PartId(fil, fil->assemblyname);
    return fil->currentpartid;
}

// A placeholder node: the next index at the origin, until a node line defines it.
int Placeholder(vdm_ABAFil* fil, vsy_IntHash* hash, int userid)
{
    // A placeholder counts as one unit of work, like a defined node.
    if (!vdm_ABAFil_Charge(fil, 1))
        return 0;
    // Passing false leaves the new index's flag at 0, so vdm_ABAFil_Placeholders can count it
    // until vdm_ABAFil_DefNode marks it defined.
    const int index = vdm_ABAFil_NodeSlot(fil, hash, userid, false);
    if (index == 0)
        return 0;
    const double origin[3] = {0.0, 0.0, 0.0};
    vis_ConnectSetCoordsdv(fil->connect, index, origin);
    vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_USERID, index, userid);
    // The part association is only set by the top reader while in the assembly but outside an
    // instance; vdm_ABAFil_DefNode sets it again once the node is defined.
    if (fil->partids && !fil->parent && fil->inassembly && !fil->ininstance)
        vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_PART, index, ScopePartId(fil));
    // Any failure of the connect object lands in ierr and gives 0, as if no node were made.
    if (vdm_ABAFil_Failed(fil, fil->connect))
        return 0;
    return index;
}

// A data item "name.id" (the name possibly qualified by the assembly): the instance and
// the id; false when the text is of another form.
bool InstanceReference(vdm_ABAFil* fil, int item, vdm_ABAFilInstance** instance, int* id)
{
    // Readers with a parent never resolve instance references.
    if (item < 0 || fil->parent)
        return false;
    const char* text = vdm_ABAFil_ItemText(fil, item);
    // The id is what follows the last period. A period at the very start leaves no name and the
    // text is refused.
    const char* period = std::strrchr(text, '.');
    if (!period || period == text)
        return false;
    long long value = 0;
    const char* p = period + 1;
    if (*p == '\0')
        return false;
    // Only decimal digits are accepted, and the value is checked after each digit so that it stays
    // an int. For example "I1.12" gives 12, while "I1.1x" or an id past INT_MAX is refused.
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return false;
    }
    // Id 0 is refused, since 0 stands for "no user id" throughout.
    if (value == 0)
        return false;
    // The instance's name: what stands before the last period, after a first period when
    // it still holds one (an assembly-qualified name).
    const char* begin = text;
    // For "A.I1.12" the first period follows "A", so begin points at "I1.12". For "I1.12" the
    // first period is the last one and begin stays at the start.
    const char* first = std::strchr(text, '.');
    if (first && first < period)
        begin = first + 1;
    if (begin == period)
        return false;
    // The name is copied into buffer 1 so that it can be cut without touching the item text.
    // vdm_ABAFil_Instance then works in buffer 0, which leaves this copy intact.
    if (!Compose(fil, 1, begin, nullptr, nullptr))
        return false;
    char* buffer = fil->scratch[1];
    // The copy starts at begin, so period - begin is the offset of the period inside it. Cutting
    // there leaves "I1".
    buffer[period - begin] = '\0';
    *instance = vdm_ABAFil_Instance(fil, buffer);
    *id = static_cast<int>(value);
    return *instance != nullptr;
}

// A node (element) reference: a user id, or for 0 the instance reference of data item
// `item`; its index in the hash it names (0 when absent), the hash and the id (null and 0
// when the reference names none).
int Lookup(vdm_ABAFil* fil, int* id, int item, bool elements, vsy_IntHash** hash)
{
    *hash = nullptr;
    // A negative id finds nothing and names no hash, so vdm_ABAFil_ResolveNode makes no
    // placeholder for it.
    if (*id < 0)
        return 0;
    vsy_IntHash* in = elements ? fil->elemhash : fil->nodehash;
    // An id of 0 means the data item holds "instance.id". The id is replaced by the parsed one and
    // looked up in that instance's numbering.
    if (*id == 0) {
        vdm_ABAFilInstance* instance = nullptr;
        if (!InstanceReference(fil, item, &instance, id))
            return 0;
        in = elements ? instance->elemhash : instance->nodehash;
    }
    if (!in)
        return 0; // no numbers are in force (after the assembly): nothing is found or made
    int index = 0;
    // The index stays 0 when the id is absent. The hash is still returned so that the caller can
    // add the id to it.
    vsy_IntHashLookup(in, *id, &index);
    *hash = in;
    return index;
}

// Sorts the entries of a set by the user ids of association 10 and keeps each entry once.
void SortSet(vdm_ABAFil* fil, vis_IdTran* set, bool elements)
{
    // Entry k of a set is read for k = 1..n.
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    // A set of 0 or 1 entries is already in order. The work check also stops here when the limit
    // is reached.
    if (n < 2 || !vdm_ABAFil_Charge(fil, n))
        return;
    auto* pairs = static_cast<std::uint64_t*>(vsy_MallocArray(n, sizeof(std::uint64_t)));
    if (!pairs) {
        vdm_ABAFil_OutOfMemory(fil, "Set");
        return;
    }
    int kept = 0;
    for (int k = 1; k <= n; ++k) {
        int index = 0, userid = 0;
        vis_IdTranGetId(set, k, &index);
        // Non-positive entries are dropped from the sorted set.
        if (index <= 0)
            continue;
        userid = elements ? vdm_ABAFil_ElemUserId(fil, index) : vdm_ABAFil_NodeUserId(fil, index);
        // User ids are positive: the pair orders by user id, then by index.
        pairs[kept++] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(userid)) << 32) |
                        static_cast<std::uint32_t>(index);
    }
    // Sorting the packed pairs orders by user id first. For indices 5, 3, 5 with user ids 50, 30,
    // 50 the sorted pairs are (30,3), (50,5), (50,5).
    std::sort(pairs, pairs + kept);
    // Equal pairs are the same index listed twice, so removing them keeps each entry once. In the
    // example, 2 pairs remain.
    const int unique = static_cast<int>(std::unique(pairs, pairs + kept) - pairs);
    vis_IdTranDef(set, unique);
    for (int k = 0; k < unique; ++k)
        vis_IdTranSetId(set, k + 1, static_cast<int>(pairs[k] & 0xffffffffu));
    vsy_Free(pairs);
    vdm_ABAFil_Failed(fil, set);
}

// An association value on every element (node) of a set.
void SetAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value, bool elements)
{
    // A null set is a no-op.
    if (!set)
        return;
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    // The whole set is charged before any association is written, so a refused charge writes
    // nothing.
    if (!vdm_ABAFil_Charge(fil, n))
        return;
    const int count = elements ? fil->numelems : fil->numnodes;
    for (int k = 1; k <= n; ++k) {
        int index = 0;
        vis_IdTranGetId(set, k, &index);
        // Entries outside 1..count are skipped silently rather than reported.
        if (index < 1 || index > count)
            continue;
        if (elements)
            vis_ConnectSetElemAssoc(fil->connect, type, index, value);
        else
            vis_ConnectSetNodeAssoc(fil->connect, type, index, value);
    }
    // Errors of the connect object are checked once, after the whole loop.
    vdm_ABAFil_Failed(fil, fil->connect);
}

vis_IdTran* FindOrMakeSet(vdm_ABAFil* fil, const char* name, int create, bool elements)
{
    // The qualified name is composed in buffer 0, while vdm_ABAFil_FindSet's scoped lookup
    // composes in buffer 1, so this name survives the lookup below.
    const char* qualified = vdm_ABAFil_Qualify(fil, name);
    if (!qualified) {
        vdm_ABAFil_OutOfMemory(fil, "Set name");
        return nullptr;
    }
    vsy_Dictionary* names = elements ? fil->elemsetnames : fil->nodesetnames;
    // An existing set is found under this exact name or, through vdm_ABAFil_FindSet, under its
    // scoped form.
    if (void* found = vdm_ABAFil_FindSet(fil, names, qualified))
        return static_cast<vis_IdTran*>(found);
    if (!create)
        return nullptr;
    int& counter = elements ? fil->elemsetcount : fil->nodesetcount;
    // Set numbers are counter + 1, so at INT_MAX no new number is left.
    if (counter == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        vdm_ABAFil_OutOfMemory(fil, "Set");
        return nullptr;
    }
    vis_IdTranSetName(set, qualified);
    vis_IdTranSetEntType(set, elements ? 4 : 1, 0);
    // Sets are numbered from 1 in the order they are made, separately for node and element sets.
    // vdm_ABAFil_DefElem uses this number as the property group.
    vis_IdTranSetIdent(set, counter + 1);
    vsy_HashTable* numbers = elements ? fil->elemsets : fil->nodesets;
    // When the set cannot be kept in the number table it is ended here, so no table holds a freed
    // set.
    if (!vdm_ABAFil_Keep(fil, numbers, counter + 1, set)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    // The counter advances only once the set is held, so a failed attempt reuses the same number.
    ++counter;
    // The name dictionary is keyed by the qualified name, for example "A.I1.S" for set S of
    // instance I1 in assembly A.
    vsy_DictionaryInsert(names, qualified, set);
    if (vdm_ABAFil_Failed(fil, names))
        return nullptr;
    return set;
}

} // namespace

// ------------------------------------------------------------------ shared helpers

vdm_ABAFil* vdm_ABAFil_Root(vdm_ABAFil* fil)
{
    // Nested readers share the state held by the topmost one: work counters, part ids, instances
    // and user element types.
    while (fil->parent)
        fil = fil->parent;
    return fil;
}

void vdm_ABAFil_OutOfMemory(vdm_ABAFil* fil, const char* what)
{
    // The code stays in ierr, so callers can test for the failure after the call returns.
    fil->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(kOpen, SYS_ERROR_MEMORY, what);
}

bool vdm_ABAFil_Failed(vdm_ABAFil* fil, void* object)
{
    // A nonzero error code on the object is copied into ierr. True tells the caller to stop.
    if (const int code = vsy_ObjectError(object)) {
        fil->ierr = code;
        return true;
    }
    return false;
}

bool vdm_ABAFil_Keep(vdm_ABAFil* fil, vsy_HashTable* table, int key, void* object)
{
    // Keeping fails when the table reports an error after the insert.
    vsy_HashTableInsert(table, key, object);
    if (!vdm_ABAFil_Failed(fil, table))
        return true;
    void* held = nullptr;
    vsy_HashTableLookup(table, key, &held);
    // The key is removed only if it holds this object. The caller then still owns the object and
    // may free it without leaving a dangling entry.
    if (held == object)
        vsy_HashTableRemove(table, key);
    return false;
}

bool vdm_ABAFil_KeepNamed(vdm_ABAFil* fil, vsy_Dictionary* dict, const char* name, void* object)
{
    // This works like vdm_ABAFil_Keep, for a dictionary keyed by name.
    vsy_DictionaryInsert(dict, name, object);
    if (!vdm_ABAFil_Failed(fil, dict))
        return true;
    void* held = nullptr;
    vsy_DictionaryLookup(dict, name, &held);
    if (held == object)
        vsy_DictionaryRemove(dict, name);
    return false;
}

// ------------------------------------------------------------------ keyword lines and data

int vdm_ABAFil_NumParams(vdm_ABAFil* fil)
{
    return vdm_ABAInpNumFields(fil->inp);
}

const char* vdm_ABAFil_ParamName(vdm_ABAFil* fil, int i)
{
    const char* name = "";
    int type = 0;
    vdm_ABAInpParam(fil->inp, i, &name, &type);
    // A parameter without a name reads as "", so vdm_ABAFil_Match and strcmp callers never see
    // null.
    return name ? name : "";
}

const char* vdm_ABAFil_ParamText(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpParamText(fil->inp, i);
}

int vdm_ABAFil_ParamInt(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpParamInt(fil->inp, i);
}

double vdm_ABAFil_ParamReal(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpParamReal(fil->inp, i);
}

int vdm_ABAFil_Match(const char* text, const char* name, int n)
{
    // Only the first n characters are compared. With n = 3, "ELSET" matches both "ELS" and
    // "ELSET"; null text never matches.
    return text && std::strncmp(text, name, static_cast<std::size_t>(n)) == 0 ? 1 : 0;
}

int vdm_ABAFil_NextData(vdm_ABAFil* fil, int mode)
{
    int status = VDM_ABAINP_ERROR;
    vdm_ABAInpReadData(fil->inp, mode, &status);
    // A refused line was read and is behind the reader; without a file nothing was read.
    const vdm_ABAInp* inp = fil->inp;
    // The reader's own ierr must be clear, so true read failures are not mistaken for a refused
    // line.
    if (status == VDM_ABAINP_ERROR && inp->ierr == 0 && (inp->deck.file || inp->dataCurrent)) {
        // The refused line is only noted, and the caller goes on with the next line.
        vdm_ABAFil_NoteData(fil);
        return VDM_ABAFIL_SKIPPED;
    }
    // A reference to a parameter that no definition gave would read as 0 (a node at the
    // origin, an element of node 0): the line is refused.
    if ((status == VDM_ABAINP_DATA || status == VDM_ABAINP_MORE) && mode != VDM_ABAINP_RAW &&
        !vdm_ABAFil_Resolved(fil)) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return VDM_ABAINP_ERROR;
    }
    return status;
}

bool vdm_ABAFil_DataLine(vdm_ABAFil* fil)
{
    // Refused lines are passed over. Only a plain data line gives true; anything else, such as the
    // next keyword or the end of input, gives false.
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status != VDM_ABAFIL_SKIPPED)
            return status == VDM_ABAINP_DATA;
    }
}

bool vdm_ABAFil_EntryLine(vdm_ABAFil* fil)
{
    // Data lines without items, such as blank lines, are skipped.
    while (vdm_ABAFil_DataLine(fil))
        if (vdm_ABAFil_NumItems(fil) > 0)
            return true;
    return false;
}

bool vdm_ABAFil_RequiredLine(vdm_ABAFil* fil)
{
    if (vdm_ABAFil_DataLine(fil))
        return true;
    // The report is made only when no error is recorded yet, so the first error is kept.
    if (fil->ierr == 0)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
    return false;
}

bool vdm_ABAFil_EachOf(vdm_ABAFil* fil, bool elements, int how, bool (*each)(vdm_ABAFil*, int, void*), void* user)
{
    // Indices beyond the defined count are never passed to the callback.
    const int count = elements ? fil->numelems : fil->numnodes;
    // An integer item names one node or element by user id. Any other item is taken as a set name.
    if (vdm_ABAFil_ItemType(fil, 0) == VDM_ABAINP_INTEGER) {
        const int id = vdm_ABAFil_ItemInt(fil, 0);
        const int index = elements ? vdm_ABAFil_ElemIndex(fil, id) : vdm_ABAFil_NodeIndex(fil, id);
        // An unknown id is noted and passed over; the walk goes on and true is returned.
        if (index < 1 || index > count) {
            vdm_ABAFil_NoteData(fil);
            return true;
        }
        return each(fil, index, user);
    }
    // The set is looked up by its name as given, then in its scoped form.
    auto* set = static_cast<vis_IdTran*>(
        vdm_ABAFil_FindSet(fil, elements ? fil->elemsetnames : fil->nodesetnames, vdm_ABAFil_ItemText(fil, 0)));
    if (!set) {
        if (how & VDM_ABAFIL_REFS) {
            // An instance's name, a period and an id; never a new node.
            int id = 0;
            vsy_IntHash* hash = nullptr;
            // With id 0 and item 0, Lookup parses item 0 as an instance reference. Because
            // vdm_ABAFil_ResolveNode is not called, no placeholder is made.
            const int index = Lookup(fil, &id, 0, elements, &hash);
            if (index >= 1 && index <= count)
                return each(fil, index, user);
        }
        // With VDM_ABAFIL_LOGUNKNOWN an unknown name is only noted. Without it the name is an
        // unresolved reference and an error.
        if (how & VDM_ABAFIL_LOGUNKNOWN) {
            vdm_ABAFil_NoteData(fil);
            return true;
        }
        vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
        return false;
    }
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    // The whole set is charged before the walk.
    if (!vdm_ABAFil_Charge(fil, n))
        return false;
    for (int k = 1; k <= n; ++k) {
        int index = 0;
        vis_IdTranGetId(set, k, &index);
        // The walk ends at the first callback that gives false, and that false is returned.
        if (index >= 1 && index <= count && !each(fil, index, user))
            return false;
    }
    return true;
}

bool vdm_ABAFil_EachOfItem(vdm_ABAFil* fil, bool elements, bool (*each)(vdm_ABAFil*, int, void*), void* user)
{
    // With no flags, an unknown name is an error and instance references are not tried.
    return vdm_ABAFil_EachOf(fil, elements, 0, each, user);
}

bool vdm_ABAFil_Resolved(vdm_ABAFil* fil)
{
    // The line counts as resolved when none of its fields refers to an undefined parameter.
    const int n = vdm_ABAInpNumFields(fil->inp);
    for (int i = 0; i < n; ++i)
        if (vdm_ABAInpFieldUnresolved(fil->inp, i))
            return false;
    return true;
}

int vdm_ABAFil_NumItems(vdm_ABAFil* fil)
{
    return vdm_ABAInpNumFields(fil->inp);
}

int vdm_ABAFil_ItemType(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpFieldType(fil->inp, i);
}

int vdm_ABAFil_ItemInt(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpFieldInt(fil->inp, i);
}

double vdm_ABAFil_ItemReal(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpFieldReal(fil->inp, i);
}

const char* vdm_ABAFil_ItemText(vdm_ABAFil* fil, int i)
{
    return vdm_ABAInpFieldText(fil->inp, i);
}

void vdm_ABAFil_ItemPoint(vdm_ABAFil* fil, int i, double point[3])
{
    vdm_ABAInpFieldPoint(fil->inp, i, point);
}

bool vdm_ABAFil_OpenData(vdm_ABAFil* fil, const char* name)
{
    int status = 1;
    vdm_ABAInpOpenData(fil->inp, name, &status);
    // A status of 0 means the data file was opened. Any other status is reported as a bad file
    // under the given name.
    if (status == 0)
        return true;
    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADFILE, name);
    return false;
}

// ------------------------------------------------------------------ element types

int vdm_ABAFil_ElemType(vdm_ABAFil* fil, const char* name)
{
    // Null and empty type names give -1, the same as an unknown type.
    if (!name || !*name)
        return -1;
    // Type names starting with 'U' are looked up only among the user types held by the top reader.
    // Types of 0 or less count as not found.
    if (name[0] == 'U') {
        // User element types are the deck's, wherever they are defined or used.
        const vdm_ABAFil* root = vdm_ABAFil_Root(fil);
        int type = 0;
        if (root->usertypes)
            vsy_IntDictLookup(root->usertypes, name, &type);
        return type > 0 ? type : -1;
    }
    // Every other name is looked up in the built-in element type table.
    return vdm_ABAElemTypeFind(name);
}

const vdm_ABAElemTypeRow* vdm_ABAFil_ElemTypeRow(vdm_ABAFil* fil, int index)
{
    const vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    // User types are numbered from VDM_ABAFIL_USERTYPE. For example, VDM_ABAFIL_USERTYPE + 2
    // selects userrows[2] when at least 3 user types exist; other indices go to the built-in
    // table.
    if (index >= VDM_ABAFIL_USERTYPE && index - VDM_ABAFIL_USERTYPE < root->numusertypes)
        return &root->userrows[index - VDM_ABAFIL_USERTYPE].row;
    return vdm_ABAElemTypeGetRow(index);
}

// ------------------------------------------------------------------ nodes and elements

bool vdm_ABAFil_Reserve(vdm_ABAFil* fil, std::int64_t count)
{
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    const std::int64_t bytes = root->inp ? vdm_ABAInpBytesRead(root->inp) : 0;
    const std::int64_t limit = kEntitiesBase + kEntitiesPerByte * bytes;
    // Comparing with limit - work avoids overflow in work + count, and negative counts are
    // refused. For example, with 1000 bytes read and work at 262000, at most 4144 more units fit.
    if (count >= 0 && count <= limit - root->work)
        return true;
    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
    return false;
}

bool vdm_ABAFil_Charge(vdm_ABAFil* fil, std::int64_t count)
{
    if (!vdm_ABAFil_Reserve(fil, count))
        return false;
    // Work is added only after the check passes, so a refused charge leaves the counter unchanged.
    vdm_ABAFil_Root(fil)->work += count;
    return true;
}

bool vdm_ABAFil_ChargeCopy(vdm_ABAFil* fil, std::int64_t count)
{
    // The copy budget is kept on the top reader in its own counter, copywork.
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    const std::int64_t bytes = root->inp ? vdm_ABAInpBytesRead(root->inp) : 0;
    const std::int64_t limit = kCopiesBase + kCopiesPerByte * bytes;
    // A negative count is refused, as in vdm_ABAFil_Reserve.
    if (count >= 0 && count <= limit - root->copywork) {
        root->copywork += count;
        return true;
    }
    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
    return false;
}

bool vdm_ABAFil_AddToSet(vdm_ABAFil* fil, vis_IdTran* set, int index)
{
    // A null set or a non-positive index adds nothing and is not a failure.
    if (!set || index <= 0)
        return true;
    // Each entry added counts as one unit of work.
    if (!vdm_ABAFil_Charge(fil, 1))
        return false;
    vis_IdTranAddId(set, index);
    return !vdm_ABAFil_Failed(fil, set);
}

bool vdm_ABAFil_AppendSet(vdm_ABAFil* fil, vis_IdTran* set, vis_IdTran* source)
{
    int n = 0;
    vis_IdTranCount(source, 0, &n);
    if (!vdm_ABAFil_Charge(fil, n))
        return false;
    // When the two sets differ, the source is appended as a whole.
    if (source != set) {
        vis_IdTranAppend(set, source);
    } else {
        // When the set is appended to itself, its entries are added one by one. The loop runs over
        // the n taken before it, so it ends with each entry held twice.
        for (int k = 1; k <= n; ++k) {
            int index = 0;
            vis_IdTranGetId(source, k, &index);
            vis_IdTranAddId(set, index);
        }
    }
    return !vdm_ABAFil_Failed(fil, set);
}

bool vdm_ABAFil_GeneratedId(vdm_ABAFil* fil, std::int64_t id, int* out)
{
    // Generated ids must lie in 1..INT_MAX. For example, generating from 2147483640 in steps of 10
    // reaches 2147483650, which is reported as a bad value.
    if (id >= 1 && id <= INT_MAX) {
        *out = static_cast<int>(id);
        return true;
    }
    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
    return false;
}

int vdm_ABAFil_NodeIndex(vdm_ABAFil* fil, int userid)
{
    int index = 0;
    // User id 0 is never looked up, and without a node hash every id gives 0.
    if (userid != 0 && fil->nodehash)
        vsy_IntHashLookup(fil->nodehash, userid, &index);
    return index;
}

int vdm_ABAFil_ElemIndex(vdm_ABAFil* fil, int userid)
{
    int index = 0;
    if (userid != 0 && fil->elemhash)
        vsy_IntHashLookup(fil->elemhash, userid, &index);
    return index;
}

int vdm_ABAFil_NodeUserId(vdm_ABAFil* fil, int index)
{
    int userid = 0;
    // This is a one-entry query of the user id association. An index without one gives 0.
    vis_ConnectNodeAssoc(fil->connect, VIS_ASSOC_USERID, 1, &index, &userid);
    return userid;
}

int vdm_ABAFil_ElemUserId(vdm_ABAFil* fil, int index)
{
    int userid = 0;
    vis_ConnectElemAssoc(fil->connect, VIS_ASSOC_USERID, 1, &index, &userid);
    return userid;
}

int vdm_ABAFil_DefNode(vdm_ABAFil* fil, int userid, const double point[3], vis_IdTran* set)
{
    // Non-positive user ids give 0 without a report.
    if (userid <= 0 || !vdm_ABAFil_Charge(fil, 1))
        return 0;
    // Without a node hash, node numbers are not in force at this level, so a node line here is a
    // level error.
    if (!fil->nodehash) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADLEVEL, nullptr);
        return 0;
    }
    // Passing true marks the index as defined. A node first made as a placeholder becomes defined
    // here and keeps its index.
    const int index = vdm_ABAFil_NodeSlot(fil, fil->nodehash, userid, true);
    if (index == 0)
        return 0;
    if (set) {
        vis_IdTranAddId(set, index);
        if (vdm_ABAFil_Failed(fil, set))
            return 0;
    }
    double placed[3] = {point[0], point[1], point[2]};
    // Inside an instance the point is rotated and then offset by the instance, so nodes are stored
    // in assembly coordinates.
    if (fil->ininstance && fil->instance)
        vdm_ABAFil_InstanceTransform(fil->instance, point, placed);
    vis_Connect* c = fil->connect;
    vis_ConnectSetCoordsdv(c, index, placed);
    vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, index, userid);
    // The part association is set only by the top reader, inside the assembly or an instance.
    if (fil->partids && !fil->parent && (fil->ininstance || fil->inassembly))
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_PART, index, ScopePartId(fil));
    if (vdm_ABAFil_Failed(fil, c))
        return 0;
    return index;
}

int vdm_ABAFil_DefElem(vdm_ABAFil* fil, int userid, int order, int type, const char* typename8, const int* nodes,
                       vis_IdTran* set)
{
    const vdm_ABAElemTypeRow* row = vdm_ABAFil_ElemTypeRow(fil, type);
    // An unknown type row or a non-positive user id gives 0. typename8 must hold 8 readable bytes,
    // and nodes at least 2 entries.
    if (!row || userid <= 0 || !vdm_ABAFil_Charge(fil, 1))
        return 0;
    int shape = row->shape, maxi = row->maxi, maxj = row->maxj, maxk = row->maxk;
    int variant = row->variant;
    bool integration = false;
    // A connector whose second node is 0 is stored as a one-node point.
    if (std::strstr(typename8, "CONN") && nodes[1] == 0) {
        // A connector to ground: a point on its one node.
        shape = 0;
        maxi = 1;
        maxj = maxk = 0;
    } else if (std::strstr(typename8, "C3D20R")) {
        integration = true;
    }
    int n = 0;
    // The node count follows from the shape and its orders, and is counted again if the form
    // changes below.
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    // Any element type with a two-dimensional form switches the model to dimension 2 and records
    // that form.
    if (row->featwod != 0) {
        fil->dimension = 2;
        fil->twodform = row->featwod;
    }
    // For a 27-node brick given with node 27 as 0, the orders become 3, 0, 0 with variant 1, and
    // the node count is taken again for that form.
    if (maxi == 3 && maxj == 3 && maxk == 3 && (n == 18 || n == 27) && nodes[n - 1] == 0) {
        // A Lagrange element given without its centre node: its serendipity form.
        maxj = maxk = 0;
        variant = 1;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    }
    // The count must fit the kit buffer below.
    if (n < 0 || n > VDM_CONNMAP_MAXNODES)
        return 0;
    if (!fil->elemhash) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADLEVEL, nullptr);
        return 0;
    }
    const int index = vdm_ABAFil_ElemSlot(fil, fil->elemhash, userid);
    if (index == 0)
        return 0;
    if (set) {
        vis_IdTranAddId(set, index);
        if (vdm_ABAFil_Failed(fil, set))
            return 0;
    }
    // Any element with order 3 other than a point marks the model as quadratic.
    if (maxi == 3 && shape != 0)
        fil->hasquadratic = 1;
    vis_Connect* c = fil->connect;
    vis_ConnectSetTopology(c, index, shape, maxi, maxj, maxk);
    // Part ids are set only by the top reader. An instance's element goes to the instance's part,
    // and others go to the scope's part.
    if (fil->partids && !fil->parent) {
        const int part =
            fil->ininstance && fil->instance ? vdm_ABAFil_PartId(fil, fil->instance->name) : ScopePartId(fil);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, index, part);
    }
    int kit[VDM_CONNMAP_MAXNODES];
    // With order set, the deck's node order is mapped to the kit's order through connmap.
    // Otherwise the nodes are taken as they are.
    if (order)
        vdm_ConnMapApply(fil->connmap, n, shape, variant, nodes, kit);
    else
        std::memcpy(kit, nodes, sizeof(int) * static_cast<std::size_t>(n));
    vis_ConnectSetElemNode(c, index, kit);
    // The 8 bytes of the type name are split into two ints and stored as associations, so the name
    // travels with the element.
    int nameA = 0, nameB = 0;
    std::memcpy(&nameA, typename8, 4);
    std::memcpy(&nameB, typename8 + 4, 4);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTTYPE, index, type);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEA, index, nameA);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEB, index, nameB);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, index, row->featype);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEASPEC, index, row->feaspec);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, index, userid);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, index, row->csysid);
    if (integration)
        vis_ConnectSetElemAssoc(c, 11, index, 2);
    if ((shape == 2 || shape == 3) && row->featwod == 0) {
        vis_ConnectSetElemAssoc(c, 13, index, row->csysid);
        vis_ConnectSetElemAssoc(c, 14, index, 1);
    } else if (row->featwod != 0) {
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEATWOD, index, row->featwod);
    }
    if (set && !fil->partids) {
        // The element set acts as the property group of its elements. Sections number
        // their properties after the groups, so that an element without a section never
        // points at another set's section.
        int number = 0;
        vis_IdTranGetIdent(set, &number);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, index, number);
        // epropcount keeps the highest property number used by element sets.
        if (number > fil->epropcount)
            fil->epropcount = number;
        char name[81];
        vis_IdTranGetName(set, name);
        vdm_ABAFil_PropName(fil, "ELEMENT", name,
                            fil->ininstance && fil->instance ? fil->instance->name : nullptr, number);
    }
    // One check of the connect object covers all the writes above.
    if (vdm_ABAFil_Failed(fil, c))
        return 0;
    return index;
}

int vdm_ABAFil_ResolveNode(vdm_ABAFil* fil, int id, int item)
{
    vsy_IntHash* hash = nullptr;
    const int index = Lookup(fil, &id, item, false, &hash);
    // A known node gives its index. An unknown id whose numbering is in force gets a placeholder
    // at the origin; for example, an element naming node 7 before its node line makes node 7
    // there. Without numbering the result is 0.
    return index != 0 || !hash ? index : Placeholder(fil, hash, id);
}

int vdm_ABAFil_ResolveElem(vdm_ABAFil* fil, int id, int item)
{
    vsy_IntHash* hash = nullptr;
    // Elements get no placeholders: an unknown element gives 0.
    return Lookup(fil, &id, item, true, &hash);
}

namespace {

// The index of a user id in a hash; a new one (count + 1, counted) when absent. 0 on failure
// (reported); *made tells whether the index is new.
int Slot(vdm_ABAFil* fil, vsy_IntHash* hash, int userid, int& count, bool* made)
{
    int index = 0;
    // An id already present keeps its index.
    vsy_IntHashLookup(hash, userid, &index);
    *made = index == 0;
    if (index != 0)
        return index;
    // New indices are count + 1, so at INT_MAX there is no room for another.
    if (count == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    // The counter is raised only after the insert succeeds. For example, with count 10 the user id
    // 42 gets index 11 and count becomes 11.
    vsy_IntHashInsert(hash, userid, count + 1);
    if (vdm_ABAFil_Failed(fil, hash))
        return 0;
    return ++count;
}

} // namespace

int vdm_ABAFil_NodeSlot(vdm_ABAFil* fil, vsy_IntHash* hash, int userid, bool defined)
{
    bool made = false;
    // All node hashes, the reader's own and those of instances, share numnodes, so indices are
    // unique across instances.
    const int index = Slot(fil, hash, userid, fil->numnodes, &made);
    // A placeholder never undoes a definition.
    if (index == 0 || (!made && !defined))
        return index;
    return MarkNode(fil, index, defined ? 1 : 0) ? index : 0;
}

int vdm_ABAFil_ElemSlot(vdm_ABAFil* fil, vsy_IntHash* hash, int userid)
{
    bool made = false;
    return Slot(fil, hash, userid, fil->numelems, &made);
}

int vdm_ABAFil_NodeDefined(vdm_ABAFil* fil, int index)
{
    // Indices outside the flag array read as placeholders.
    return index >= 1 && index < fil->nodedefinedcap ? fil->nodedefined[index] : 0;
}

int vdm_ABAFil_PartId(vdm_ABAFil* fil, const char* name)
{
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    // A null name is treated as "", which gets an id like any other name.
    if (!name)
        name = "";
    // The name table is made on the top reader at first use.
    if (!root->partidnames && !(root->partidnames = vsy_IntDictBegin())) {
        vdm_ABAFil_OutOfMemory(fil, "Part ids");
        return 0;
    }
    int id = 0;
    vsy_IntDictLookup(root->partidnames, name, &id);
    if (id != 0)
        return id;
    // Ids start at 1 and follow the order in which names are first seen.
    id = ++root->partidcounter;
    vsy_IntDictInsert(root->partidnames, name, id);
    if (vdm_ABAFil_Failed(fil, root->partidnames))
        return 0;
    // Only named parts receive a part name.
    if (*name)
        vis_ConnectSetPartName(root->connect, id, name);
    return id;
}

int vdm_ABAFil_Placeholders(vdm_ABAFil* fil, int* firstid)
{
    int count = 0;
    *firstid = 0;
    // Only indices with a flag entry are looked at.
    const int n = std::min(fil->numnodes, fil->nodedefinedcap - 1);
    for (int index = 1; index <= n; ++index) {
        if (fil->nodedefined[index])
            continue;
        // The first placeholder found gives the user id returned in *firstid.
        if (count++ == 0)
            *firstid = vdm_ABAFil_NodeUserId(fil, index);
    }
    return count;
}

// ------------------------------------------------------------------ sets and names

const char* vdm_ABAFil_Qualify(vdm_ABAFil* fil, const char* name)
{
    // Inside an instance the name is qualified as "assembly.scope.name", for example "A.I1.S".
    if (fil->ininstance)
        return Compose(fil, 0, fil->assemblyname, fil->scopename, name);
    // Inside the assembly the name is qualified as "assembly.name".
    if (fil->inassembly)
        return Compose(fil, 0, fil->assemblyname, name, nullptr);
    return Compose(fil, 0, name, nullptr, nullptr);
}

namespace {

// The second name of a scoped lookup: inside an instance the name qualified by the
// assembly and the instance, else by the assembly (outside the assembly only when the name
// does not hold the assembly's name); null when there is none.
const char* ScopedName(vdm_ABAFil* fil, const char* name)
{
    // This matches the form that vdm_ABAFil_Qualify gives inside an instance, but uses buffer 1.
    if (fil->ininstance)
        return Compose(fil, 1, fil->assemblyname, fil->scopename, name);
    // Outside the assembly, a name that already holds the assembly's name, or any name when there
    // is no assembly name, gets no second lookup.
    if (!fil->inassembly && (!HasText(fil->assemblyname) || std::strstr(name, fil->assemblyname)))
        return nullptr;
    return Compose(fil, 1, fil->assemblyname, name, nullptr);
}

} // namespace

void* vdm_ABAFil_FindSet(vdm_ABAFil* fil, vsy_Dictionary* dict, const char* name)
{
    if (!dict || !name)
        return nullptr;
    // The name as given is tried first. Inside instance I1 of assembly A, "S" is then tried as
    // "A.I1.S".
    void* found = nullptr;
    vsy_DictionaryLookup(dict, name, &found);
    if (found)
        return found;
    if (const char* qualified = ScopedName(fil, name))
        vsy_DictionaryLookup(dict, qualified, &found);
    return found;
}

int vdm_ABAFil_FindNumber(vdm_ABAFil* fil, vsy_IntDict* dict, const char* name)
{
    if (!dict || !name)
        return 0;
    // 0 means not found, as in the lookup below.
    int found = 0;
    vsy_IntDictLookup(dict, name, &found);
    if (found != 0)
        return found;
    if (const char* qualified = ScopedName(fil, name))
        vsy_IntDictLookup(dict, qualified, &found);
    return found;
}

vis_IdTran* vdm_ABAFil_NodeSet(vdm_ABAFil* fil, const char* name, int create)
{
    return FindOrMakeSet(fil, name, create, false);
}

vis_IdTran* vdm_ABAFil_ElemSet(vdm_ABAFil* fil, const char* name, int create)
{
    return FindOrMakeSet(fil, name, create, true);
}

void vdm_ABAFil_SortNodeSet(vdm_ABAFil* fil, vis_IdTran* set)
{
    SortSet(fil, set, false);
}

void vdm_ABAFil_SortElemSet(vdm_ABAFil* fil, vis_IdTran* set)
{
    SortSet(fil, set, true);
}

void vdm_ABAFil_ElsetNodes(vdm_ABAFil* fil, vis_IdTran* nodeset, vis_IdTran* elemset)
{
    int n = 0;
    vis_IdTranCount(elemset, 0, &n);
    for (int k = 1; k <= n; ++k) {
        int element = 0;
        vis_IdTranGetId(elemset, k, &element);
        // Element indices outside the defined range are noted and skipped.
        if (element < 1 || element > fil->numelems) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        int count = 0;
        int* nodes = nullptr;
        // The element's node list is read in place and charged by its length.
        vis_ConnectElemNodePtr(fil->connect, element, &count, &nodes);
        if (!vdm_ABAFil_Charge(fil, count))
            return;
        // Zero node entries, such as the missing second node of a grounded connector, are not
        // added.
        for (int j = 0; j < count; ++j)
            if (nodes[j] > 0)
                vis_IdTranAddId(nodeset, nodes[j]);
        if (vdm_ABAFil_Failed(fil, nodeset))
            return;
    }
}

void vdm_ABAFil_SetElemAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value)
{
    // A nonzero property assignment also names the property, after the current keyword and the
    // set.
    if (set && type == VIS_ASSOC_PROPERTY && value != 0) {
        char name[81];
        vis_IdTranGetName(set, name);
        vdm_ABAFil_PropName(fil, fil->keyword, name,
                            fil->ininstance && fil->instance ? fil->instance->name : nullptr, value);
    }
    SetAssoc(fil, set, type, value, true);
}

void vdm_ABAFil_SetNodeAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value)
{
    SetAssoc(fil, set, type, value, false);
}

void vdm_ABAFil_PropName(vdm_ABAFil* fil, const char* keyword, const char* setname, const char* scope, int number)
{
    // Property number 0 and a reader without a name table are ignored.
    if (number == 0 || !fil->partnames)
        return;
    void* known = nullptr;
    vsy_HashTableLookup(fil->partnames, number, &known);
    // The first name given to a number is kept.
    if (known)
        return;
    // Groups made by element definitions are named by the set alone.
    if (keyword && std::strcmp(keyword, "ELEMENT") == 0)
        keyword = nullptr;
    if (scope && std::strcmp(scope, kAssembly) == 0)
        scope = nullptr;
    // A set of an instance block is named "assembly.instance.set": the scope says the
    // instance once.
    const char* assembly = vdm_ABAFil_Root(fil)->assemblyname;
    // With assembly "A" and scope "I1", the set name "A.I1.S" is cut to "S". The prefix must match
    // up to each period.
    if (HasText(scope) && HasText(assembly) && setname) {
        const std::size_t a = std::strlen(assembly), b = std::strlen(scope);
        if (std::strncmp(setname, assembly, a) == 0 && setname[a] == '.' &&
            std::strncmp(setname + a + 1, scope, b) == 0 && setname[a + 1 + b] == '.')
            setname += a + b + 2;
    }
    // The name is cut at 79 characters.
    const int kKept = 79;
    char* text = static_cast<char*>(vsy_Malloc(kKept + 1));
    if (!text) {
        vdm_ABAFil_OutOfMemory(fil, "Part name");
        return;
    }
    int n = 0;
    auto put = [&](const char* piece) {
        for (; piece && *piece && n < kKept; ++piece)
            text[n++] = *piece;
    };
    put(keyword);
    // A space goes after the keyword only when something follows it. For example, "SOLID SECTION",
    // "I1" and "S" give "SOLID SECTION I1.S".
    if (HasText(keyword) && (HasText(scope) || HasText(setname)))
        put(" ");
    put(scope);
    if (HasText(scope) && HasText(setname))
        put(".");
    put(setname);
    text[n] = '\0';
    // On success the table holds the text; otherwise it is freed here.
    if (!vdm_ABAFil_Keep(fil, fil->partnames, number, text))
        vsy_Free(text);
}

vdm_ABAFilInstance* vdm_ABAFil_Instance(vdm_ABAFil* fil, const char* name)
{
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    // Without an instance table or a name there is no instance.
    if (!root->instances || !name)
        return nullptr;
    void* found = nullptr;
    // The first scan makes each named instance once; later scans only look instances up.
    if (root->firstscan) {
        vsy_DictionaryLookup(root->instances, name, &found);
        if (found)
            return static_cast<vdm_ABAFilInstance*>(found);
        auto* record = static_cast<vdm_ABAFilInstance*>(vsy_Malloc(sizeof(vdm_ABAFilInstance)));
        if (!record) {
            vdm_ABAFil_OutOfMemory(fil, "Instance");
            return nullptr;
        }
        *record = vdm_ABAFilInstance{};
        // A new instance has the identity rotation and, through value initialization, a zero
        // offset.
        record->rotation[0] = record->rotation[4] = record->rotation[8] = 1.0;
        record->name = vsy_StringDup(name);
        record->nodehash = vsy_IntHashBegin();
        record->elemhash = vsy_IntHashBegin();
        // Any failed step frees the partial record and is reported as out of memory.
        if (!record->name || !record->nodehash || !record->elemhash ||
            !vdm_ABAFil_KeepNamed(fil, root->instances, name, record)) {
            vsy_Free(record->name);
            vsy_IntHashEnd(record->nodehash);
            vsy_IntHashEnd(record->elemhash);
            vsy_Free(record);
            vdm_ABAFil_OutOfMemory(fil, "Instance");
            return nullptr;
        }
        return record;
    }
    // Later scans: "A.I1" and "I1.S" name the instance I1 of the assembly A.
    const char* reduced = name;
    // A name that holds the assembly's name loses everything up to its first period.
    if (HasText(root->assemblyname) && std::strstr(name, root->assemblyname)) {
        if (const char* period = std::strchr(name, '.'))
            reduced = period + 1;
    }
    // The instance's name ends at the next period. Both "A.I1.S" and "I1.S" give "I1".
    const char* cut = std::strchr(reduced, '.');
    const std::size_t n = cut ? static_cast<std::size_t>(cut - reduced) : std::strlen(reduced);
    // The name is copied into buffer 0 so that it can be cut. This copy must not come from buffer
    // 0 itself.
    if (!Compose(fil, 0, reduced, nullptr, nullptr)) {
        vdm_ABAFil_OutOfMemory(fil, "Instance");
        return nullptr;
    }
    fil->scratch[0][n] = '\0';
    vsy_DictionaryLookup(root->instances, fil->scratch[0], &found);
    // An unknown instance in a later scan is a format error, and null is returned.
    if (!found) {
        fil->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Instance %s not found", fil->scratch[0]);
    }
    return static_cast<vdm_ABAFilInstance*>(found);
}

bool vdm_ABAFil_SetKeyword(vdm_ABAFil* fil, bool elements, vdm_ABAFilSetKeyword* k)
{
    *k = vdm_ABAFilSetKeyword{};
    // The set's own parameter is NSET or ELSET. For element sets, "ELS" therefore matches the
    // set's own name first.
    const char* own = elements ? "ELSET" : "NSET";
    const char* name = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        // Parameters are matched by their first three letters. Unknown ones are noted, not
        // refused.
        if (vdm_ABAFil_Match(param, own, 3))
            name = vdm_ABAFil_ParamText(fil, i);
        else if (!elements && vdm_ABAFil_Match(param, "ELSET", 3))
            k->elset = vdm_ABAFil_ParamText(fil, i);
        else if (vdm_ABAFil_Match(param, "INTERNAL", 3))
            k->internal = true;
        else if (vdm_ABAFil_Match(param, "GENERATE", 3))
            k->generate = true;
        else if (vdm_ABAFil_Match(param, "UNSORTED", 3))
            k->unsorted = true;
        else if (vdm_ABAFil_Match(param, "INSTANCE", 3))
            k->instance = vdm_ABAFil_ParamText(fil, i);
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    // A set keyword without its name is refused.
    if (!name) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, own);
        return false;
    }
    // The set is found or created under its qualified name.
    if (!(k->set = elements ? vdm_ABAFil_ElemSet(fil, name, 1) : vdm_ABAFil_NodeSet(fil, name, 1)))
        return false;
    // With INSTANCE the entries are numbered in that instance's own hash. This is allowed only at
    // assembly level, outside parts and instances.
    if (k->instance) {
        if (fil->inpart || fil->ininstance) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADLEVEL, nullptr);
            return false;
        }
        vdm_ABAFilInstance* instance = vdm_ABAFil_Instance(fil, k->instance);
        if (!instance) {
            // vdm_ABAFil_Instance may already have reported; the missing instance is reported only
            // if it has not.
            if (fil->ierr == 0)
                vdm_ABAFil_Report(fil, VDM_ABAFIL_NOINSTANCE, k->instance);
            return false;
        }
        k->hash = elements ? instance->elemhash : instance->nodehash;
    }
    // The set's user integer records whether the set is internal.
    vis_IdTranSetUserInt(k->set, k->internal ? 1 : 0);
    return true;
}

void vdm_ABAFil_InstanceTransform(const vdm_ABAFilInstance* instance, const double in[3], double out[3])
{
    // The rotation is a row-major 3 by 3 matrix. For example, with the identity rotation and
    // offset (1,0,0), the point (2,3,4) becomes (3,3,4).
    const double* r = instance->rotation;
    const double x = in[0], y = in[1], z = in[2];
    // The input is copied into x, y and z first, so in and out may be the same array.
    out[0] = r[0] * x + r[1] * y + r[2] * z + instance->offset[0];
    out[1] = r[3] * x + r[4] * y + r[5] * z + instance->offset[1];
    out[2] = r[6] * x + r[7] * y + r[8] * z + instance->offset[2];
}
