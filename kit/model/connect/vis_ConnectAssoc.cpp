// Connectivity: associations, parts, stored normals and tangents, user-id lookups and
// node merging.
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ConnectInternal.h"

using namespace vis_connect;

// Values (three per node) stored per element face or edge, in the connectivity's precision.
struct vis_ConnectVecStore
{
    // Keys are two ints, the element index and the face or edge number. Each value is a VecEntry
    // block allocated here with vsy_Malloc. FreeVecStore frees every block before it ends the
    // table.
    vsy_VHashTable* table; // (element, number) -> entry
    // Fixed when the store is created: 4 keeps entries as doubles, any other connectivity
    // precision keeps them as floats (recorded as 2). Later changes to c->ipre do not convert
    // existing entries.
    int ipre;
    // The sum of n over all entries. When an entry is replaced, this changes by the difference in
    // size.
    int nvalues;   // values stored
    // Grows only when a key is inserted for the first time. Replacing an entry with a different
    // size leaves it unchanged.
    int nentities; // faces or edges that carry values
};

namespace {

// Size of a part-name buffer, both in the table and in the caller's buffer. SetPart also uses it
// to tell names from ijk triples: a triple is 3 * sizeof(int) bytes, so the two sizes never match.
constexpr int kNameSize = 81;

// An entry: its value count in an 8-byte header, then the values.
struct VecEntry
{
    // The number of values that follow, three per node of the face or edge.
    int n;
    // Makes the header 8 bytes, so the values after it begin on an 8-byte offset whether they are
    // floats or doubles.
    int pad;
};

float* FloatsOf(VecEntry* e)
{
    // The values begin just past the header. The same block is read as floats or doubles according
    // to the store's ipre.
    return reinterpret_cast<float*>(e + 1);
}
double* DoublesOf(VecEntry* e)
{
    return reinterpret_cast<double*>(e + 1);
}

// Accepts null. Frees every entry block, then the table, then the store itself.
void FreeVecStore(vis_ConnectVecStore* s)
{
    if (!s)
        return;
    if (s->table) {
        vsy_VHashTableForEach(s->table, vsy_Free);
        vsy_VHashTableEnd(s->table);
    }
    vsy_Free(s);
}

// Valid types are 0 to VIS_CONNECT_NUMASSOC - 1. Returns true, after reporting through Fail, when
// type is outside that range, so callers can bail out in one test.
bool BadType(vis_Connect* c, const char* name, int type)
{
    if (type >= 0 && type < VIS_CONNECT_NUMASSOC)
        return false;
    Fail(c, name, SYS_ERROR_ENUM, "type= %d", type);
    return true;
}

// Indices are 1-based and limit is inclusive. Readers pass INT_MAX so that any positive index is
// accepted.
bool BadIndex(vis_Connect* c, const char* name, int index, int limit)
{
    if (index >= 1 && index <= limit)
        return false;
    Fail(c, name, SYS_ERROR_VALUE, "index= %d", index);
    return true;
}

// The store of a type, created sized for n entities when asked; null when absent or when
// memory fails (flag set).
vis_Assoc* Store(vis_Connect* c, vis_Assoc** slot, bool create, int n)
{
    // An existing store is returned whatever create and n say. The size n matters only when the
    // store is first made.
    if (*slot || !create)
        return *slot;
    vis_Assoc* store = vis_AssocBegin();
    if (!store) {
        // A failed allocation only sets the connectivity error. Nothing is reported by name.
        c->ierr = SYS_ERROR_MEMORY;
        return nullptr;
    }
    vis_AssocDef(store, n);
    *slot = store;
    return store;
}

// Nulling the slot makes BuildLookup rebuild the lookup the next time an index is asked for.
void FreeLookup(vis_IdTran** lookup)
{
    vis_IdTranEnd(*lookup);
    *lookup = nullptr;
}

// Keeps a built lookup in step with a user id set on entity index.
void FollowId(vis_Connect* c, vis_IdTran* lookup, int built, int index, int id)
{
    // The lookup covers only entities 1..built, so an index past that is left alone. A later
    // BuildLookup sees the count mismatch and rebuilds. Negative ids become 0, the same rule
    // BuildLookup uses.
    if (!lookup || index > built)
        return;
    vis_IdTranSetId(lookup, index, id < 0 ? 0 : id);
    const int err = vsy_ObjectError(lookup);
    if (err)
        c->ierr = err;
}

// Reports with vsy_ErrorReportf only, so the connectivity error is not set. It rejects an empty or
// negative count and stops at the first index outside 1..limit, naming its position, for example
// "ix[2]= 0".
bool CheckList(const char* name, int nix, const int* ix, int limit)
{
    if (nix <= 0) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "nix= %d", nix);
        return false;
    }
    for (int i = 0; i < nix; ++i) {
        if (ix[i] < 1 || ix[i] > limit) {
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "ix[%d]= %d", i, ix[i]);
            return false;
        }
    }
    return true;
}

// The element-entity store of a type and entity kind.
vis_CHash** EntSlot(vis_Connect* c, int enttype, int type)
{
    // Kind 2 selects the edge stores and any other kind the face stores. Callers check enttype
    // through BadEnt or an explicit test first.
    return enttype == 2 ? &c->edgeassoc[type] : &c->faceassoc[type];
}

// Checks the type, that the entity kind is 2 or 3, and that index and no are positive. index is
// not compared with the element count here.
bool BadEnt(vis_Connect* c, const char* name, int type, int enttype, int index, int no)
{
    if (BadType(c, name, type))
        return true;
    if (enttype != 2 && enttype != 3) {
        Fail(c, name, SYS_ERROR_ENUM, "enttype= %d", enttype);
        return true;
    }
    if (index <= 0 || no <= 0) {
        Fail(c, name, SYS_ERROR_VALUE, "index= %d, no= %d", index, no);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ normals and tangents

// Face (kind 3) or edge (kind 2) no of element index as stored vectors: its shape, orders
// and node count, or false (reported) when it cannot carry them.
bool VecEntity(vis_Connect* c, const char* name, int kind, int index, int no, bool report, int* shape,
               int* maxi, int* maxj, int* nodes)
{
    // With report set, an invalid element goes through Fail. Otherwise it is only logged with
    // vsy_ErrorReportf, and an unfit entity later returns false silently.
    if (index < 1 || index > c->numelem) {
        if (report)
            Fail(c, name, SYS_ERROR_VALUE, "id= %d", index);
        else
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", index);
        return false;
    }
    // Number of faces or edges of the element, used to bound no.
    int count = 0;
    vis_ConnectElemNum(c, kind, index, &count);
    *shape = -1;
    if (no >= 1 && no <= count)
        vis_ConnectElemTopo(c, kind, index, no, shape, maxi, maxj);
    // Faces carry vectors only for shapes 2, 3 and 8, and edges only for shape 1.
    const bool fits = kind == 3 ? (*shape == 2 || *shape == 3 || *shape == 8) : *shape == 1;
    if (!fits) {
        if (report)
            Fail(c, name, SYS_ERROR_OPERATION, kind == 3 ? "Improper element face id= %d, no= %d"
                                                        : "Improper element edge id= %d, no= %d",
                 index, no);
        return false;
    }
    // Node count from the shape and its orders. For edges the second order is passed as 0.
    vis_ShapeNumNode(*shape, *maxi, kind == 3 ? *maxj : 0, 0, nodes);
    return true;
}

// Stores one vector per node for face or edge no of element index. values must hold 3 * nodes
// doubles. The store is created on first use, and the values are copied in the store's precision.
void SetVecs(vis_Connect* c, vis_ConnectVecStore** slot, const char* name, int kind, int index, int no,
             const double* values)
{
    int shape = 0, maxi = 0, maxj = 0, nodes = 0;
    if (!VecEntity(c, name, kind, index, no, true, &shape, &maxi, &maxj, &nodes))
        return;
    vis_ConnectVecStore* s = *slot;
    if (!s) {
        s = static_cast<vis_ConnectVecStore*>(vsy_Malloc(sizeof(vis_ConnectVecStore)));
        // The table is begun only when the struct was allocated, and any failure below undoes
        // both, so the slot stays null.
        vsy_VHashTable* table = s ? vsy_VHashTableBegin() : nullptr;
        if (table)
            vsy_VHashTableDef(table, 2, 16);
        if (!table || table->ierr) {
            vsy_VHashTableEnd(table);
            vsy_Free(s);
            Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc data pointer");
            return;
        }
        s->table = table;
        // Precision is decided once, at creation, from the connectivity.
        s->ipre = c->ipre == 4 ? 4 : 2;
        s->nvalues = 0;
        s->nentities = 0;
        *slot = s;
    }
    // Example: a face with 4 nodes needs 3 * 4 = 12 values.
    const int n = 3 * nodes;
    const int key[2] = {index, no};
    void* found = nullptr;
    vsy_VHashTableLookup(s->table, key, &found);
    auto* entry = static_cast<VecEntry*>(found);
    // An entry of the right size is overwritten in place. A missing entry, or one of another size,
    // gets a new block.
    if (!entry || entry->n != n) {
        const std::size_t width = s->ipre == 4 ? sizeof(double) : sizeof(float);
        auto* fresh = static_cast<VecEntry*>(vsy_Malloc(sizeof(VecEntry) + static_cast<std::size_t>(n) * width));
        if (!fresh) {
            Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc data pointer");
            return;
        }
        fresh->n = n;
        // The old entry is freed only after the insert reports no error. On failure the table
        // keeps the old block and only the new one is freed.
        vsy_VHashTableInsert(s->table, key, fresh);
        if (const int err = vsy_ObjectError(s->table)) {
            vsy_Free(fresh);
            Fail(c, name, err, "%s", "Malloc data pointer");
            return;
        }
        // Example: replacing a 12-value entry with a 24-value one adds 24 - 12 = 12. A first
        // insert adds all 24 and counts one more entity.
        s->nvalues += n - (entry ? entry->n : 0);
        if (!entry)
            ++s->nentities;
        vsy_Free(entry);
        entry = fresh;
    }
    // The new values overwrite all n slots, so nothing from a replaced entry carries over.
    if (s->ipre == 4)
        vsy_DoubleCopy(values, DoublesOf(entry), n);
    else
        vsy_DoubleToFloat(values, FloatsOf(entry), n);
}

// A missing store reads as no entry.
VecEntry* FindVecs(vis_ConnectVecStore* s, int index, int no)
{
    if (!s)
        return nullptr;
    const int key[2] = {index, no};
    void* found = nullptr;
    vsy_VHashTableLookup(s->table, key, &found);
    return static_cast<VecEntry*>(found);
}

// Index 0 asks only whether any vector was ever stored. Otherwise it asks whether the pair (index,
// no) has an entry. Neither case validates its arguments.
void HasVecs(vis_ConnectVecStore* s, int index, int no, int* flag)
{
    *flag = index == 0 ? s != nullptr : FindVecs(s, index, no) != nullptr;
}

// A store that was never created reports zero values on zero entities.
void InqVecs(vis_ConnectVecStore* s, int* nvalues, int* nentities)
{
    *nvalues = s ? s->nvalues : 0;
    *nentities = s ? s->nentities : 0;
}

// Writes 3 * nodes doubles to values. Stored vectors are returned first, widened from floats when
// needed. Without a stored entry the vectors are computed from node coordinates. An unfit face or
// edge returns without touching values.
void GetVecs(vis_Connect* c, vis_ConnectVecStore* s, const char* name, int kind, int index, int no, double* values)
{
    int shape = 0, maxi = 0, maxj = 0, nodes = 0;
    if (!VecEntity(c, name, kind, index, no, false, &shape, &maxi, &maxj, &nodes))
        return;
    if (VecEntry* e = FindVecs(s, index, no)) {
        if (s->ipre == 4) {
            // The stored count is used. It equals 3 * nodes whenever the element's topology is
            // unchanged since the vectors were set.
            vsy_DoubleCopy(DoublesOf(e), values, e->n);
        } else {
            const float* f = FloatsOf(e);
            for (int i = 0; i < e->n; ++i)
                values[i] = f[i];
        }
        return;
    }
    // Computed from the node coordinates of the face or edge.
    int* list = static_cast<int*>(vsy_MallocArray(nodes, sizeof(int)));
    // The 3LL keeps the coordinate count from overflowing int before the allocation.
    double* x = static_cast<double*>(vsy_MallocArray(3LL * nodes, sizeof(double)));
    if (!list || !x) {
        vsy_Free(list);
        vsy_Free(x);
        Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc coordinates");
        return;
    }
    int n = 0;
    vis_ConnectElemCon(c, kind, index, no, &n, list);
    // The entity must give exactly the expected node count, each a valid node index, before any
    // coordinates are read.
    bool ok = n == nodes && nodes > 0;
    if (ok) {
        for (int i = 0; i < n && ok; ++i)
            ok = list[i] >= 1 && list[i] <= c->numnode;
    }
    if (ok)
        vis_ConnectCoordsdv(c, n, list, x);
    // Edges take tangents from vis_ComputeEdgeTangents using their order alone. Faces take normals
    // from vis_ShapeNodeNormalsdv, where a zero return means failure.
    if (ok && kind == 2)
        vis_ComputeEdgeTangents(maxi, x, values);
    else if (ok)
        ok = vis_ShapeNodeNormalsdv(shape, maxi, maxj, x, values) != 0;
    if (!ok)
        Fail(c, name, SYS_ERROR_OPERATION, "Cannot compute, id= %d, no= %d", index, no);
    vsy_Free(list);
    vsy_Free(x);
}

// ------------------------------------------------------------------ lookups

// A lookup with one entry per entity holding its user id (type 10).
vis_IdTran* BuildLookup(vis_Connect* c, bool nodes)
{
    // One cached lookup per kind, reused while the count it was built for equals the current node
    // or element count. Otherwise it is rebuilt from the whole user-id array, with each unset id
    // filled in by ArrayValues' defaults.
    const int count = nodes ? c->numnode : c->numelem;
    vis_IdTran** slot = nodes ? &c->nodeidtran : &c->elemidtran;
    int* built = nodes ? &c->nodeidcount : &c->elemidcount;
    if (*slot && *built == count)
        return *slot;
    FreeLookup(slot);
    // At least one int is allocated, so a connectivity with zero entities still gets a buffer.
    int* ids = static_cast<int*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(int)));
    vis_IdTran* t = ids ? vis_IdTranBegin() : nullptr;
    if (!t) {
        vsy_Free(ids);
        Fail(c, nodes ? "vis_ConnectNodeIndex" : "vis_ConnectElemIndex", SYS_ERROR_MEMORY, "%s", "Malloc idtran");
        return nullptr;
    }
    if (nodes)
        vis_ConnectNodeAssocArray(c, VIS_ASSOC_USERID, ids);
    else
        vis_ConnectElemAssocArray(c, VIS_ASSOC_USERID, ids);
    vis_IdTranDef(t, count);
    // Stops at the first error the lookup reports. The check after the loop then discards it.
    for (int i = 1; i <= count && t->ierr == 0; ++i)
        vis_IdTranSetId(t, i, ids[i - 1] < 0 ? 0 : ids[i - 1]);
    vsy_Free(ids);
    // The old lookup was already freed above, so on error the slot stays null and the next query
    // tries again.
    if (const int err = vsy_ObjectError(t)) {
        vis_IdTranEnd(t);
        c->ierr = err;
        return nullptr;
    }
    *slot = t;
    *built = count;
    return t;
}

// The primary user id of a node (its index when no node has one).
int NodeUserId(vis_Connect* c, int node)
{
    // Goes through vis_ConnectNodeAssoc, so an installed node-association grid function answers
    // instead of the store.
    int id = 0;
    vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &node, &id);
    return id;
}

// ------------------------------------------------------------------ parts

void SetPart(vis_Connect* c, const char* name, vsy_HashTable* table, vsy_IntVec* ordinals, int* count,
             int partid, const void* data, std::size_t size)
{
    // Part id 0 is refused. FindPart and PartAt use 0 to mean "no part".
    if (partid == 0) {
        Fail(c, name, SYS_ERROR_VALUE, "partid= %d", partid);
        return;
    }
    void* found = nullptr;
    // A new part id is allocated, appended to ordinals at position count + 1 and inserted in the
    // table. Ordinals therefore follow the order in which part ids were first set.
    vsy_HashTableLookup(table, partid, &found);
    if (!found) {
        found = vsy_Malloc(size);
        if (!found) {
            Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc part");
            return;
        }
        // On any failure below, count is not advanced, so the next new part reuses this ordinal
        // slot.
        vsy_IntVecSet(ordinals, *count + 1, partid);
        int err = vsy_ObjectError(ordinals);
        if (err == 0) {
            vsy_HashTableInsert(table, partid, found);
            err = vsy_ObjectError(table);
            // A table whose growth failed holds the entry all the same: take it out again.
            if (err)
                vsy_HashTableRemove(table, partid);
        }
        if (err) {
            vsy_Free(found);
            Fail(c, name, err, "%s", "Malloc part");
            return;
        }
        ++*count;
    }
    // The size chooses the payload: a name copied into kNameSize bytes, with null stored as an
    // empty string, or three ints copied from data.
    if (size == kNameSize)
        vsy_StringCopyN(data ? static_cast<const char*>(data) : "", static_cast<char*>(found), kNameSize);
    else
        vsy_IntCopy(static_cast<const int*>(data), static_cast<int*>(found), 3);
}

// Part id 0 is never looked up and always reads as absent.
void* FindPart(vsy_HashTable* table, int partid)
{
    void* found = nullptr;
    if (partid != 0)
        vsy_HashTableLookup(table, partid, &found);
    return found;
}

// Ordinals run from 1 to count. Anything else yields part id 0.
int PartAt(vsy_IntVec* ordinals, int count, int ordinal)
{
    int id = 0;
    if (ordinal >= 1 && ordinal <= count)
        vsy_IntVecGet(ordinals, ordinal, &id);
    return id;
}

// ------------------------------------------------------------------ node merging

// Every value of node `from` in a store united into node `to` (user ids: the primary value
// replaces it). buffer grows as needed.
bool UniteValues(vis_Assoc* store, bool userid, int from, int to, int** buffer, int* cap)
{
    // Grows the shared buffer to n ints. It returns false only when that growth fails, and then
    // the buffer is left as it was. Values of from are read before any are written to to.
    int n = 0;
    vis_AssocNum(store, from, &n);
    if (n > *cap) {
        int* grown = static_cast<int*>(vsy_ReallocArray(*buffer, n, sizeof(int)));
        if (!grown)
            return false;
        *buffer = grown;
        *cap = n;
    }
    vis_AssocAll(store, from, &n, *buffer);
    // User ids keep a single value, so the primary of from simply replaces whatever to had.
    if (userid) {
        vis_AssocSet(store, to, (*buffer)[0]);
        return true;
    }
    // Zero values are skipped, and each nonzero one is given to vis_AssocUni.
    for (int k = 0; k < n; ++k)
        if ((*buffer)[k] != 0)
            vis_AssocUni(store, to, (*buffer)[k]);
    return true;
}

// Sets the primary to 0 and then deletes the node, so a destination left unused reads as empty.
void ClearValues(vis_Assoc* store, int node)
{
    vis_AssocSet(store, node, 0);
    vis_AssocDel(store, node);
}

// ------------------------------------------------------------------ association queries

// The primary value of entity index: a user id (type 10) that was never given reads as the
// index itself for elements, and for nodes while no node has one.
int Primary(vis_Assoc* store, int type, int index, bool elements)
{
    // Example: element 7 with no user id reads 7. Node 7 reads 7 only while no node user-id store
    // exists; once any node has an id, node 7 reads 0.
    int v = 0;
    if (store)
        vis_AssocGet(store, index, &v);
    return type == VIS_ASSOC_USERID && v == 0 && (elements || !store) ? index : v;
}

// n starts at 1, so an entity without a store reports one value. A store then supplies the count
// and all values, and values[0] is finally replaced by Primary so the user-id defaults apply.
void AllValues(vis_Connect* c, const char* name, vis_Assoc** stores, bool elements, int type, int index, int* n,
               int* values)
{
    if (BadType(c, name, type) || BadIndex(c, name, index, INT_MAX))
        return;
    vis_Assoc* store = stores[type];
    *n = 1;
    if (store)
        vis_AssocAll(store, index, n, values);
    values[0] = Primary(store, type, index, elements);
}

// Reports 1 when no store exists, and otherwise the count from vis_AssocNum.
void NumValues(vis_Connect* c, const char* name, vis_Assoc** stores, int type, int index, int* n)
{
    if (BadType(c, name, type) || BadIndex(c, name, index, INT_MAX))
        return;
    *n = 1;
    if (vis_Assoc* store = stores[type])
        vis_AssocNum(store, index, n);
}

// True when the type has a store or a grid function is installed in the slot. The grid function
// counts for every type.
void AnyValues(vis_Connect* c, const char* name, vis_Assoc** stores, int slot, int type, int* flag)
{
    if (BadType(c, name, type))
        return;
    *flag = stores[type] != nullptr || Slot<vis_GridFunAssoc>(c, slot) != nullptr;
}

// Indices are checked against the current element or node count. Each entry gets only its primary
// value, including the user-id default.
void ListValues(vis_Connect* c, const char* name, vis_Assoc** stores, bool elements, int type, int nix, const int* ix,
                int* values)
{
    if (BadType(c, name, type) || !CheckList(name, nix, ix, elements ? c->numelem : c->numnode))
        return;
    for (int i = 0; i < nix; ++i)
        values[i] = Primary(stores[type], type, ix[i], elements);
}

// values must hold one int per current entity. An installed grid function takes precedence and is
// called once per entity with a one-index list. In that case type is not validated.
void ArrayValues(vis_Connect* c, const char* name, vis_Assoc** stores, bool elements, int slot, int type,
                 int* values)
{
    const int count = elements ? c->numelem : c->numnode;
    if (auto* f = Slot<vis_GridFunAssoc>(c, slot)) {
        for (int i = 1; i <= count; ++i)
            f(SlotObject(c), type, 1, &i, &values[i - 1]);
        return;
    }
    if (BadType(c, name, type))
        return;
    vis_Assoc* store = stores[type];
    if (store)
        vis_AssocGetArray(store, count, values);
    else
        vsy_IntFill(values, count, 0);
    // Elements, and nodes while no node store exists, get their 1-based index wherever the user id
    // is 0. Example: {0, 12, 0} becomes {1, 12, 3}.
    if (type == VIS_ASSOC_USERID && (elements || !store))
        for (int i = 1; i <= count; ++i)
            if (values[i - 1] == 0)
                values[i - 1] = i;
}

// Replaces the primary values of entities 1..n; a user-id lookup is rebuilt when next asked.
void SetArrayValues(vis_Connect* c, const char* name, vis_Assoc** slot, int capacity, vis_IdTran** lookup, int type,
                    int n, const int* values)
{
    // n = 0 is accepted. capacity sizes the store only when it is first created here.
    if (BadType(c, name, type))
        return;
    if (n < 0) {
        Fail(c, name, SYS_ERROR_VALUE, "n= %d", n);
        return;
    }
    vis_Assoc* store = Store(c, slot, true, capacity);
    if (!store)
        return;
    // Only entities 1..n change, and each gets a single primary value.
    vis_AssocSetArray(store, n, values);
    TakeStoreError(c, store);
    // Any user-id change drops the cached lookup, so BuildLookup rebuilds it from the new array.
    if (type == VIS_ASSOC_USERID)
        FreeLookup(lookup);
}

} // namespace

// ====================================================================== shared

namespace vis_connect {

// Nulls both pointers so that later calls see no stored vectors.
void FreeVecStores(vis_Connect* c)
{
    FreeVecStore(c->normals);
    FreeVecStore(c->tangents);
    c->normals = nullptr;
    c->tangents = nullptr;
}

// Drops both user-id lookups and resets their counts, so the next index query rebuilds. Stored
// normals and tangents are dropped as well.
void FreeIndexed(vis_Connect* c)
{
    FreeLookup(&c->nodeidtran);
    FreeLookup(&c->elemidtran);
    c->nodeidcount = 0;
    c->elemidcount = 0;
    FreeVecStores(c);
}

} // namespace vis_connect

// ====================================================================== node associations

void vis_ConnectSetNodeAssoc(vis_Connect* c, int type, int index, int aid)
{
    // Validates before touching any store. The store is created on first use, sized for the
    // current node count.
    static const char* const kName = "vis_ConnectSetNodeAssoc";
    if (BadType(c, kName, type) || BadIndex(c, kName, index, IndexLimit(c->declnode, c->numnode)))
        return;
    // Node user ids must be zero or positive. Element user ids have no such check.
    if (type == VIS_ASSOC_USERID && aid < 0) {
        Fail(c, kName, SYS_ERROR_VALUE, "aid= %d", aid);
        return;
    }
    // Recorded before Store runs, because creating the first node user-id store ends the rule that
    // nodes without an id read as their index.
    const bool existed = c->nodeassoc[type] != nullptr;
    vis_Assoc* store = Store(c, &c->nodeassoc[type], true, c->numnode);
    if (!store)
        return;
    vis_AssocSet(store, index, aid);
    TakeStoreError(c, store);
    if (type != VIS_ASSOC_USERID)
        return;
    // With a store already in place only this node changed, so the cached lookup is patched rather
    // than rebuilt.
    if (!existed)
        FreeLookup(&c->nodeidtran); // nodes without ids no longer read as their index
    else
        FollowId(c, c->nodeidtran, c->nodeidcount, index, aid);
}

void vis_ConnectAddNodeAssoc(vis_Connect* c, int type, int index, int aid)
{
    static const char* const kName = "vis_ConnectAddNodeAssoc";
    // User ids keep one value per node, so adding or uniting one is the same as setting it,
    // including the lookup update.
    if (type == VIS_ASSOC_USERID) {
        vis_ConnectSetNodeAssoc(c, type, index, aid);
        return;
    }
    if (BadType(c, kName, type) || BadIndex(c, kName, index, IndexLimit(c->declnode, c->numnode)))
        return;
    if (vis_Assoc* store = Store(c, &c->nodeassoc[type], true, c->numnode)) {
        vis_AssocAdd(store, index, aid);
        TakeStoreError(c, store);
    }
}

void vis_ConnectUniNodeAssoc(vis_Connect* c, int type, int index, int aid)
{
    static const char* const kName = "vis_ConnectUniNodeAssoc";
    if (type == VIS_ASSOC_USERID) {
        vis_ConnectSetNodeAssoc(c, type, index, aid);
        return;
    }
    if (BadType(c, kName, type) || BadIndex(c, kName, index, IndexLimit(c->declnode, c->numnode)))
        return;
    if (vis_Assoc* store = Store(c, &c->nodeassoc[type], true, c->numnode)) {
        vis_AssocUni(store, index, aid);
        TakeStoreError(c, store);
    }
}

void vis_ConnectDelNodeAssoc(vis_Connect* c, int type, int index)
{
    static const char* const kName = "vis_ConnectDelNodeAssoc";
    // Only a positive index is required. With no store for the type there is nothing to delete and
    // nothing is reported.
    if (BadType(c, kName, type) || BadIndex(c, kName, index, INT_MAX))
        return;
    if (vis_Assoc* store = c->nodeassoc[type]) {
        vis_AssocDel(store, index);
        TakeStoreError(c, store);
    }
}

void vis_ConnectAllNodeAssoc(vis_Connect* c, int type, int index, int* n, int* values)
{
    AllValues(c, "vis_ConnectAllNodeAssoc", c->nodeassoc, false, type, index, n, values);
}

void vis_ConnectNumNodeAssoc(vis_Connect* c, int type, int index, int* n)
{
    NumValues(c, "vis_ConnectNumNodeAssoc", c->nodeassoc, type, index, n);
}

void vis_ConnectAnyNodeAssoc(vis_Connect* c, int type, int* flag)
{
    AnyValues(c, "vis_ConnectAnyNodeAssoc", c->nodeassoc, VIS_GRIDFUN_NODEASSOC, type, flag);
}

void vis_ConnectNodeAssoc(vis_Connect* c, int type, int nix, const int* ix, int* values)
{
    // An installed grid function gets the request as given, without type or index checks.
    if (auto* f = Slot<vis_GridFunAssoc>(c, VIS_GRIDFUN_NODEASSOC))
        f(SlotObject(c), type, nix, ix, values);
    else
        ListValues(c, "vis_ConnectNodeAssoc", c->nodeassoc, false, type, nix, ix, values);
}

void vis_ConnectNodeAssocArray(vis_Connect* c, int type, int* values)
{
    ArrayValues(c, "vis_ConnectNodeAssocArray", c->nodeassoc, false, VIS_GRIDFUN_NODEASSOC, type, values);
}

void vis_ConnectSetNodeAssocArray(vis_Connect* c, int type, int n, const int* values)
{
    // The type is checked here because the store slot is addressed before SetArrayValues can check
    // it. A node store made here is sized by coordcap.
    if (type >= 0 && type < VIS_CONNECT_NUMASSOC)
        SetArrayValues(c, "vis_ConnectSetNodeAssocArray", &c->nodeassoc[type], c->coordcap, &c->nodeidtran, type, n,
                       values);
    else
        BadType(c, "vis_ConnectSetNodeAssocArray", type);
}

// ====================================================================== element associations

void vis_ConnectSetElemAssoc(vis_Connect* c, int type, int index, int aid)
{
    static const char* const kName = "vis_ConnectSetElemAssoc";
    // The store is created sized by elemcap.
    if (BadType(c, kName, type) || BadIndex(c, kName, index, IndexLimit(c->declelem, c->numelem)))
        return;
    vis_Assoc* store = Store(c, &c->elemassoc[type], true, c->elemcap);
    if (!store)
        return;
    vis_AssocSet(store, index, aid);
    TakeStoreError(c, store);
    // The lookup records an unset id (0) as the index itself, which matches how Primary reads it.
    // Negative ids become 0 inside FollowId.
    if (type == VIS_ASSOC_USERID)
        FollowId(c, c->elemidtran, c->elemidcount, index, aid == 0 ? index : aid);
}

void vis_ConnectAddElemAssoc(vis_Connect* c, int type, int index, int aid)
{
    static const char* const kName = "vis_ConnectAddElemAssoc";
    if (BadType(c, kName, type) || BadIndex(c, kName, index, IndexLimit(c->declelem, c->numelem)))
        return;
    // The store is created sized by the element count.
    if (vis_Assoc* store = Store(c, &c->elemassoc[type], true, c->numelem)) {
        vis_AssocAdd(store, index, aid);
        TakeStoreError(c, store);
    }
}

void vis_ConnectAllElemAssoc(vis_Connect* c, int type, int index, int* n, int* values)
{
    AllValues(c, "vis_ConnectAllElemAssoc", c->elemassoc, true, type, index, n, values);
}

void vis_ConnectNumElemAssoc(vis_Connect* c, int type, int index, int* n)
{
    NumValues(c, "vis_ConnectNumElemAssoc", c->elemassoc, type, index, n);
}

void vis_ConnectAnyElemAssoc(vis_Connect* c, int type, int* flag)
{
    AnyValues(c, "vis_ConnectAnyElemAssoc", c->elemassoc, VIS_GRIDFUN_ELEMASSOC, type, flag);
}

void vis_ConnectElemAssoc(vis_Connect* c, int type, int nix, const int* ix, int* values)
{
    if (auto* f = Slot<vis_GridFunAssoc>(c, VIS_GRIDFUN_ELEMASSOC))
        f(SlotObject(c), type, nix, ix, values);
    else
        ListValues(c, "vis_ConnectElemAssoc", c->elemassoc, true, type, nix, ix, values);
}

void vis_ConnectElemAssocArray(vis_Connect* c, int type, int* values)
{
    ArrayValues(c, "vis_ConnectElemAssocArray", c->elemassoc, true, VIS_GRIDFUN_ELEMASSOC, type, values);
}

void vis_ConnectSetElemAssocArray(vis_Connect* c, int type, int n, const int* values)
{
    if (type >= 0 && type < VIS_CONNECT_NUMASSOC)
        SetArrayValues(c, "vis_ConnectSetElemAssocArray", &c->elemassoc[type], c->elemcap, &c->elemidtran, type, n,
                       values);
    else
        BadType(c, "vis_ConnectSetElemAssocArray", type);
}

// ====================================================================== element entities

void vis_ConnectSetElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int aid)
{
    static const char* const kName = "vis_ConnectSetElemEntAssoc";
    if (BadEnt(c, kName, type, enttype, index, no))
        return;
    // One lazily created hash per type and per kind, edges or faces.
    vis_CHash** slot = EntSlot(c, enttype, type);
    // A failed creation sets only the connectivity error and leaves the slot null.
    if (!*slot && !(*slot = vis_CHashBegin())) {
        c->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vis_CHashSet(*slot, index, no, aid);
    TakeCHashError(c, *slot);
}

void vis_ConnectAddElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int aid)
{
    static const char* const kName = "vis_ConnectAddElemEntAssoc";
    if (BadEnt(c, kName, type, enttype, index, no))
        return;
    vis_CHash** slot = EntSlot(c, enttype, type);
    if (!*slot && !(*slot = vis_CHashBegin())) {
        c->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vis_CHashAdd(*slot, index, no, aid);
    TakeCHashError(c, *slot);
}

void vis_ConnectElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* value)
{
    // An installed grid function answers without validation and writes one value.
    if (auto* f = Slot<vis_GridFunElemEntAssoc>(c, VIS_GRIDFUN_ELEMENTASSOC)) {
        f(SlotObject(c), type, enttype, index, no, value);
        return;
    }
    if (BadEnt(c, "vis_ConnectElemEntAssoc", type, enttype, index, no))
        return;
    *value = 0;
    if (vis_CHash* store = *EntSlot(c, enttype, type))
        vis_CHashGet(store, index, no, value);
}

void vis_ConnectAllElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* n, int* values)
{
    if (auto* f = Slot<vis_GridFunElemEntAssoc>(c, VIS_GRIDFUN_ELEMENTASSOC)) {
        // The grid function supplies exactly one value.
        f(SlotObject(c), type, enttype, index, no, values);
        *n = 1;
        return;
    }
    if (BadEnt(c, "vis_ConnectAllElemEntAssoc", type, enttype, index, no))
        return;
    *n = 0;
    if (vis_CHash* store = *EntSlot(c, enttype, type))
        vis_CHashAll(store, index, no, n, values);
    // With nothing stored, one zero value is reported. Callers can therefore always read
    // values[0].
    if (*n == 0) {
        *n = 1;
        values[0] = 0;
    }
}

void vis_ConnectNumElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* n)
{
    if (BadEnt(c, "vis_ConnectNumElemEntAssoc", type, enttype, index, no))
        return;
    *n = 0;
    if (vis_CHash* store = *EntSlot(c, enttype, type))
        vis_CHashNum(store, index, no, n);
    // Never below 1, matching vis_ConnectAllElemEntAssoc, which always returns at least one value.
    if (*n < 1)
        *n = 1;
}

void vis_ConnectAnyElemEntAssoc(vis_Connect* c, int type, int enttype, int* flag)
{
    static const char* const kName = "vis_ConnectAnyElemEntAssoc";
    if (BadType(c, kName, type))
        return;
    if (enttype != 2 && enttype != 3) {
        Fail(c, kName, SYS_ERROR_ENUM, "enttype= %d", enttype);
        return;
    }
    *flag = Slot<vis_GridFunElemEntAssoc>(c, VIS_GRIDFUN_ELEMENTASSOC) != nullptr || *EntSlot(c, enttype, type) != nullptr;
}

// ====================================================================== parts

void vis_ConnectSetPartName(vis_Connect* c, int partid, const char* name)
{
    // The name is copied into a kNameSize-byte slot. Setting an existing part id again overwrites
    // its name and keeps its ordinal.
    SetPart(c, "vis_ConnectSetPartName", c->partnames, c->partids, &c->npart, partid, name, kNameSize);
}

// name must hold kNameSize chars. An unknown part id, or 0, yields an empty string.
void vis_ConnectPartName(vis_Connect* c, int partid, char* name)
{
    if (auto* f = Slot<vis_GridFunPartName>(c, VIS_GRIDFUN_PARTNAME)) {
        f(SlotObject(c), partid, name);
        return;
    }
    const char* found = static_cast<const char*>(FindPart(c->partnames, partid));
    vsy_StringCopyN(found ? found : "", name, kNameSize);
}

void vis_ConnectNumPart(vis_Connect* c, int* n)
{
    // A grid function, when installed, supplies the count instead of the parts stored here.
    if (auto* f = Slot<vis_GridFunNumPart>(c, VIS_GRIDFUN_NUMPART)) {
        f(SlotObject(c), n);
        return;
    }
    *n = c->npart;
}

void vis_ConnectPartIdName(vis_Connect* c, int ordinal, int* partid, char* name)
{
    if (auto* f = Slot<vis_GridFunPartIdName>(c, VIS_GRIDFUN_PARTIDNAME)) {
        f(SlotObject(c), ordinal, partid, name);
        return;
    }
    *partid = PartAt(c->partids, c->npart, ordinal);
    vis_ConnectPartName(c, *partid, name);
}

void vis_ConnectSetPartIJK(vis_Connect* c, int partid, const int ijk[3])
{
    // Triples are kept under their own table, ordinal list and count, separate from names.
    SetPart(c, "vis_ConnectSetPartIJK", c->partijk, c->partijkids, &c->npartijk, partid, ijk, 3 * sizeof(int));
}

void vis_ConnectPartIJK(vis_Connect* c, int partid, int ijk[3])
{
    const int* found = static_cast<const int*>(FindPart(c->partijk, partid));
    // An unknown part id yields {0, 0, 0}.
    for (int k = 0; k < 3; ++k)
        ijk[k] = found ? found[k] : 0;
}

void vis_ConnectNumPartIJK(vis_Connect* c, int* n)
{
    *n = c->npartijk;
}

void vis_ConnectPartIdIJK(vis_Connect* c, int ordinal, int* partid, int ijk[3])
{
    *partid = PartAt(c->partijkids, c->npartijk, ordinal);
    vis_ConnectPartIJK(c, *partid, ijk);
}

// ====================================================================== normals and tangents

void vis_ConnectSetElemNormdv(vis_Connect* c, int index, int no, const double* values)
{
    // Normals attach to element faces (kind 3), and tangents to element edges (kind 2).
    SetVecs(c, &c->normals, "vis_ConnectSetElemNormdv", 3, index, no, values);
}

void vis_ConnectSetElemTangdv(vis_Connect* c, int index, int no, const double* values)
{
    SetVecs(c, &c->tangents, "vis_ConnectSetElemTangdv", 2, index, no, values);
}

void vis_ConnectHasElemNorm(vis_Connect* c, int index, int no, int* flag)
{
    HasVecs(c->normals, index, no, flag);
}

void vis_ConnectHasElemTang(vis_Connect* c, int index, int no, int* flag)
{
    HasVecs(c->tangents, index, no, flag);
}

void vis_ConnectInqElemNorm(vis_Connect* c, int* nvalues, int* nentities)
{
    InqVecs(c->normals, nvalues, nentities);
}

void vis_ConnectInqElemTang(vis_Connect* c, int* nvalues, int* nentities)
{
    InqVecs(c->tangents, nvalues, nentities);
}

void vis_ConnectElemNormdv(vis_Connect* c, int index, int no, double* values)
{
    // Returns stored normals, or computes them from the face's node coordinates when none were
    // stored.
    GetVecs(c, c->normals, "vis_ConnectElemNormdv", 3, index, no, values);
}

void vis_ConnectElemTangdv(vis_Connect* c, int index, int no, double* values)
{
    GetVecs(c, c->tangents, "vis_ConnectElemTangdv", 2, index, no, values);
}

// ====================================================================== ids

void vis_ConnectNodeIndex(vis_Connect* c, int userid, int* index)
{
    *index = 0;
    if (vis_IdTran* t = BuildLookup(c, true))
        vis_IdTranIndex(t, userid, index);
}

void vis_ConnectElemIndex(vis_Connect* c, int userid, int* index)
{
    *index = 0;
    if (vis_IdTran* t = BuildLookup(c, false))
        vis_IdTranIndex(t, userid, index);
}

// Rewrites every element's node list in place from node user ids to node indices. An id with no
// matching node is left unchanged and reported through elem and nodeid; when several fail, the
// last one wins. The kernel is freed after the lists change.
void vis_ConnectResolveElemNode(vis_Connect* c, int* elem, int* nodeid)
{
    *elem = 0;
    *nodeid = 0;
    vis_IdTran* t = BuildLookup(c, true);
    if (!t)
        return;
    for (int e = 1; e <= c->numelem; ++e) {
        int* list = NodesAt(c, e);
        const int n = CountAt(c, e);
        for (int k = 0; k < n; ++k) {
            int index = 0;
            vis_IdTranIndex(t, list[k], &index);
            if (index != 0) {
                list[k] = index;
            } else {
                *elem = e;
                *nodeid = list[k];
            }
        }
        const int shape = ShapeAt(c, e);
        // Elements of shape 8 or 9 with a nonempty list are handed to vis_Connect_Poly once their
        // list is renumbered.
        if (n > 0 && (shape == 8 || shape == 9))
            vis_Connect_Poly(c, e, shape, n, list);
    }
    vis_Connect_FreeKernel(c);
    // These element associations hold node user ids, so they are converted as well. An unknown id
    // becomes 0, and 0 entries are left alone.
    for (int type : {VIS_ASSOC_ORIENTNODE, VIS_ASSOC_ENDACONN, VIS_ASSOC_ENDBCONN}) {
        vis_Assoc* store = c->elemassoc[type];
        if (!store)
            continue;
        for (int e = 1; e <= c->numelem; ++e) {
            int v = 0;
            vis_AssocGet(store, e, &v);
            if (v == 0)
                continue;
            int index = 0;
            vis_IdTranIndex(t, v, &index);
            vis_AssocSet(store, e, index);
            TakeStoreError(c, store);
        }
    }
}

void vis_ConnectNodeIdTran(vis_Connect* c, int oper, vis_Group* group, vis_IdTran* idtran)
{
    static const char* const kName = "vis_ConnectNodeIdTran";
    // Two operations share this entry: NODEIDS copies user ids, and SPANNODES picks three nodes
    // that span the model.
    if (oper != VIS_CONNECT_SPANNODES && oper != VIS_CONNECT_NODEIDS) {
        Fail(c, kName, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    if (group) {
        int nument = 0, parent = 0, child = 0;
        vis_GroupInq(group, &nument, &parent, &child);
        // A group must have one entry per node and parent 1.
        if (nument != c->numnode || parent != 1) {
            Fail(c, kName, SYS_ERROR_VALUE, "%s", "");
            return;
        }
    }
    // A node takes part only when it is in the group (every node when no group is given) and has a
    // nonzero value in node association 0. Without that store, no node qualifies.
    vis_Assoc* has = c->nodeassoc[0];
    auto takes = [&](int node) {
        int flag = 0;
        if (group)
            vis_GroupGetIndex(group, node, &flag);
        else
            flag = 1;
        int v = 0;
        if (flag && has)
            vis_AssocGet(has, node, &v);
        return flag != 0 && v != 0;
    };
    // The output has one entry per node. Selected nodes get their primary user id; the rest are
    // left as vis_IdTranDef leaves them.
    if (oper == VIS_CONNECT_NODEIDS) {
        vis_IdTranDef(idtran, c->numnode);
        for (int node = 1; node <= c->numnode; ++node)
            if (takes(node))
                vis_IdTranSetId(idtran, node, NodeUserId(c, node));
        if (const int err = vsy_ObjectError(idtran))
            c->ierr = err;
        return;
    }
    // Six extreme nodes, then the farthest pair of them and the node farthest off their line.
    int cand[6] = {0, 0, 0, 0, 0, 0};
    // Slots 0-2 hold the nodes with the largest x, y and z. Slots 3-5 hold those with the
    // smallest. The first selected node fills every slot, so after any selection cand[0] is
    // nonzero.
    double cx[6][3] = {};
    for (int node = 1; node <= c->numnode; ++node) {
        if (!takes(node))
            continue;
        double x[3];
        vis_ConnectCoordsdv(c, 1, &node, x);
        for (int k = 0; k < 3; ++k) {
            if (cand[k] == 0 || x[k] > cx[k][k]) {
                cand[k] = node;
                vsy_DoubleCopy(x, cx[k], 3);
            }
            if (cand[k + 3] == 0 || x[k] < cx[k + 3][k]) {
                cand[k + 3] = node;
                vsy_DoubleCopy(x, cx[k + 3], 3);
            }
        }
    }
    int a = 0, b = 0, pick = -1;
    double best = -1;
    // Squared distances between all 15 candidate pairs. best starts at -1, so even coinciding
    // candidates pick the pair (0, 1). The outputs stay 0 when no node was selected.
    for (int i = 0; i < 6 && cand[0] != 0; ++i) {
        for (int k = i + 1; k < 6; ++k) {
            double d = 0;
            for (int m = 0; m < 3; ++m)
                d += (cx[i][m] - cx[k][m]) * (cx[i][m] - cx[k][m]);
            if (d > best) {
                best = d;
                a = cand[i];
                b = cand[k];
                pick = i;
            }
        }
    }
    int third = 0;
    if (pick >= 0) {
        double pa[3], pb[3], u[3];
        vis_ConnectCoordsdv(c, 1, &a, pa);
        vis_ConnectCoordsdv(c, 1, &b, pb);
        const double len = std::sqrt(best);
        for (int m = 0; m < 3; ++m)
            u[m] = len > 0 ? (pa[m] - pb[m]) / len : 0; // coinciding candidates: distance from A
        double far = 0;
        for (int node = 1; node <= c->numnode; ++node) {
            if (!takes(node))
                continue;
            double x[3], v[3];
            vis_ConnectCoordsdv(c, 1, &node, x);
            for (int m = 0; m < 3; ++m)
                v[m] = pa[m] - x[m];
            const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
            // Squared distance from the node to the line through A along u, as |v|^2 - (u.v)^2.
            // Example: A=(0,0,0), B=(2,0,0), node (1,1,0) gives v=(-1,-1,0), u=(-1,0,0), u.v=1,
            // d=2-1=1.
            const double d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - uv * uv;
            // The test is strict, so if every node lies on the line, the third node stays 0.
            if (d > far) {
                far = d;
                third = node;
            }
        }
    }
    // The three outputs are node indices, not user ids.
    vis_IdTranDef(idtran, 3);
    vis_IdTranSetId(idtran, 1, a);
    vis_IdTranSetId(idtran, 2, b);
    vis_IdTranSetId(idtran, 3, third);
    if (const int err = vsy_ObjectError(idtran))
        c->ierr = err;
}

// idtran maps each node index to a node it merges into. Valid targets are removed and the
// remaining nodes are renumbered to 1..kept, moving coordinates and node associations with them.
// Element lists are then renumbered, idtran is rewritten to map old indices to new ones, and
// numnode shrinks.
void vis_ConnectMergeIdTran(vis_Connect* c, vis_IdTran* idtran)
{
    static const char* const kName = "vis_ConnectMergeIdTran";
    const int n = c->numnode;
    if (n == 0)
        return;
    int* map = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!map) {
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc map");
        return;
    }
    // Targets below the node only (anything else keeps the node), chains followed to their end.
    map[0] = 0;
    for (int i = 1; i <= n; ++i) {
        int t = 0;
        vis_IdTranGetId(idtran, i, &t);
        if (t < 1 || t >= i)
            t = 0;
        else if (map[t] != 0)
            t = map[t];
        map[i] = t;
    }
    // New indices: kept nodes close ranks, removed ones take their target's.
    int* target = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!target) {
        vsy_Free(map);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc map");
        return;
    }
    // shift is minus the number of nodes removed so far. Example with n=4, 2->1 and 4->3: node 1
    // stays 1; node 2 gets map[1]=1; node 3 becomes 2 and its coordinates move; node 4 gets
    // map[3]=2; kept = 2.
    int shift = 0;
    for (int i = 1; i <= n; ++i) {
        target[i] = map[i];
        if (map[i] != 0) {
            --shift;
            // The target is below i, so its new index was already written into map.
            map[i] = map[map[i]];
        } else {
            map[i] = i + shift;
            if (shift != 0 && i + shift <= c->coordcap && c->nblocks > 0) {
                double x[3];
                BlockCoords(c, i, x);
                PutBlockCoords(c, i + shift, x);
            }
        }
    }
    const int kept = n + shift;
    const double zero[3] = {0, 0, 0};
    // Coordinate slots freed by the merge are zeroed, within coordcap and only when coordinate
    // blocks exist.
    for (int i = kept + 1; i <= n && i <= c->coordcap && c->nblocks > 0; ++i)
        PutBlockCoords(c, i, zero);

    // Associations follow their nodes; the values of removed nodes unite into their targets.
    int* buffer = nullptr;
    int cap = 0;
    bool ok = true;
    for (int type = 0; type < VIS_CONNECT_NUMASSOC && ok; ++type) {
        vis_Assoc* store = c->nodeassoc[type];
        if (!store)
            continue;
        const bool userid = type == VIS_ASSOC_USERID;
        for (int i = 1; i <= n && ok; ++i) {
            const int to = map[i];
            // A kept node that moves clears its destination and then carries its values over. New
            // indices of kept nodes rise strictly, so values gathered earlier at a destination are
            // never cleared.
            if (target[i] == 0 && to != i) {
                ClearValues(store, to);
                ok = UniteValues(store, userid, i, to, &buffer, &cap);
            } else if (target[i] != 0 && !userid) {
                ok = UniteValues(store, false, i, to, &buffer, &cap);
            }
        }
        // Indices past the new node count are emptied in every store.
        for (int i = kept + 1; i <= n; ++i)
            ClearValues(store, i);
        TakeStoreError(c, store);
    }
    vsy_Free(buffer);
    vsy_Free(target);
    // On this failure the function returns before element lists, the idtran output and numnode are
    // updated.
    if (!ok) {
        vsy_Free(map);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc values");
        return;
    }
    // Element node lists renumbered.
    for (int e = 1; e <= c->numelem; ++e) {
        int* list = NodesAt(c, e);
        const int count = CountAt(c, e);
        for (int k = 0; k < count; ++k)
            if (list[k] >= 1 && list[k] <= n)
                list[k] = map[list[k]];
    }
    // The output maps every old index to its new one, removed nodes included.
    vis_IdTranDef(idtran, n);
    for (int i = 1; i <= n; ++i)
        vis_IdTranSetId(idtran, i, map[i]);
    if (const int err = vsy_ObjectError(idtran))
        c->ierr = err;
    vsy_Free(map);
    // The kernel and the cached node lookup are both freed, since both depend on the old
    // numbering.
    c->numnode = kept;
    vis_Connect_FreeKernel(c);
    FreeLookup(&c->nodeidtran);
}
