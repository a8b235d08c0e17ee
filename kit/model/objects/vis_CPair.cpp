/*
 * Records which faces or edges of which elements make up the master and slave sides of a contact
 * or co-simulation pair (or which nodes, with an area each, make up a node slave side) and keeps a
 * set of per-pair values typed as int or double. Each side's records are fixed-size structs
 * appended to one shared pool and found through that side's hash table, keyed by element or node.
 * A face or edge record is a bit mask of the entity numbers set so far. vis_CPairDef fixes the
 * entity types and empties everything, and the grid function object from vis_CPairSetObject
 * validates entities and supplies element nodes. Recorded slave faces, slave edges and slave nodes
 * also feed a node set, listed by vis_CPairSlaveNodeIdTran, while vis_CPairFaceIdTran lists a
 * side's entities by ascending element.
 */
#include "kit/model/objects/vis_CPair.h"

#include <cstring>

#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// Records of the pool: a face or edge side of an element, and a slave node.
struct ElemRecord
{
    // The element id, also the record's key in its side's table.
    int element;
    // Bit no - 1 is set for each recorded face or edge no, so entity numbers 1 to 32 fit.
    unsigned mask;
};

// A slave node's record when the slave side is made of nodes.
struct NodeRecord
{
    int node;
    // The area from the latest vis_CPairSetSlaveNodedv call for this node; a repeat call
    // overwrites it.
    double area;
};

// Faces and edges per element that a mask records.
constexpr int kMaskBits = 32;

// 1 for the value types that hold a double, 0 for those that hold an int.
const int kDoubleValue[VIS_CPAIR_NUMVALUES] = {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0};

// Both failure helpers leave the code in ierr, so ierr holds the most recent failure.
void Fail(vis_CPair* cp, const char* name, int code, const char* detail)
{
    cp->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vis_CPair* cp, const char* name, int code, const char* format, int value)
{
    cp->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Gives the record pointer stored under the key, or null when the table holds none.
void* Find(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    vsy_HashTableLookup(table, key, &value);
    return value;
}

// Appends a record to the pool and enters it under the key; null when memory fails.
void* Append(vis_CPair* cp, vsy_HashTable* table, int key, const void* record, int nbytes)
{
    // Success is judged by the piece count: if the add did not raise it, nothing was stored.
    const std::int64_t pieces = cp->pool.numpieces;
    vsy_ConcatAdd(&cp->pool, nbytes, record);
    if (cp->pool.numpieces == pieces)
        return nullptr;
    void* data = nullptr;
    vsy_ConcatGetData(&cp->pool, &data);
    // The table holds only the pointer; the record itself belongs to the pool and goes when the
    // pool is destructed in Empty or vis_CPair_Destruct.
    return vis_ObjectTableAdd(table, key, data) ? data : nullptr;
}

// Enters a node into the slave node set; false when memory fails.
bool EnterNode(vis_CPair* cp, int node)
{
    // Looking up first means a node shared by several faces or edges is entered once; the insert's
    // success is then judged by the count growing.
    int present = 0;
    vsy_IntHashLookup(&cp->nodeset, node, &present);
    if (present)
        return true;
    int before = 0, after = 0;
    vsy_IntHashCount(&cp->nodeset, &before);
    vsy_IntHashInsert(&cp->nodeset, node, 1);
    vsy_IntHashCount(&cp->nodeset, &after);
    return after > before;
}

int Larger(int a, int b) { return a > b ? a : b; }

// Enters the nodes of face or edge no of the element (slot 9) into the slave node set;
// false when memory fails. The query writes into a buffer as long as the element's nodes
// (a face or edge has no node the element lacks).
bool EnterEntityNodes(vis_CPair* cp, int type, int element, int no)
{
    vis_GridFun* g = cp->gridfun;
    auto* query = reinterpret_cast<vis_GridFunElemCon*>(g->funcs[VIS_GRIDFUN_ELEMCON]);
    // Without a connectivity query there are no nodes to enter, and that counts as success.
    if (!query)
        return true;
    // Sizing by the larger of the two counts lets the buffer hold whatever the query writes; for
    // an 8-node element it grows to 8 ints.
    const int need = Larger(vis_GridFun_ElemNodeCount(g, element), vis_GridFun_NumElemNode(g, element));
    if (need == 0)
        return true;
    // The scratch buffer persists across calls and only grows; vis_CPair_Destruct frees it.
    if (need > cp->nscratch) {
        int* grown = static_cast<int*>(vsy_ReallocArray(cp->scratch, need, sizeof(int)));
        if (!grown)
            return false;
        cp->scratch = grown;
        cp->nscratch = need;
    }
    int n = 0;
    // The loop is bounded by need as well as n, and ids below 1 are skipped because the node set
    // cannot hold them.
    query(g->obj, type, element, no, &n, cp->scratch);
    for (int i = 0; i < n && i < need; ++i)
        if (cp->scratch[i] >= 1 && !EnterNode(cp, cp->scratch[i]))
            return false;
    return true;
}

// Records face or edge no of an element in a side's table (validated); false when memory
// fails.
bool Record(vis_CPair* cp, vsy_HashTable* table, int element, int no, int* max, int* entities)
{
    auto* r = static_cast<ElemRecord*>(Find(table, element));
    if (!r) {
        const ElemRecord fresh = {element, 0u};
        r = static_cast<ElemRecord*>(Append(cp, table, element, &fresh, sizeof fresh));
        if (!r)
            return false;
    }
    // no must already be within 1 to kMaskBits, the bound handed to the check in the callers; no 3
    // gives bit value 4.
    const unsigned bit = 1u << (no - 1);
    // Counting only a new bit keeps the entity count unchanged when the same face or edge is
    // recorded again.
    if (!(r->mask & bit))
        ++*entities;
    r->mask |= bit;
    if (element > *max)
        *max = element;
    return true;
}

unsigned Mask(vsy_HashTable* table, int element)
{
    auto* r = static_cast<ElemRecord*>(Find(table, element));
    return r ? r->mask : 0u;
}

// The masks of a side's elements by ascending element, each cut to the element's current
// faces or edges; gives the number of recorded entities. With an id translation, fills its
// entries 1, 2, ... (element as id, number as entity number).
int Walk(vis_CPair* cp, vsy_HashTable* table, int type, vis_IdTran* idtran)
{
    int count = 0;
    // Ordered iteration is what makes the entries follow ascending element ids.
    vsy_HashTableInitIterOrder(table);
    for (;;) {
        int element = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table, &element, &value);
        auto* r = static_cast<ElemRecord*>(value);
        if (!r)
            break;
        // Bits beyond the element's current face or edge count are dropped: with limit 4, mask
        // 0b110001 becomes 0b0001, one entity.
        const int limit = vis_GridFun_ElemNum(cp->gridfun, type, element);
        unsigned mask = r->mask;
        // A limit of 32 or more would make the shift undefined, so the mask is then kept whole.
        if (limit < kMaskBits)
            mask &= (1u << limit) - 1u;
        int numbers[kMaskBits];
        const int n = vis_MaskNumbers(mask, numbers);
        // Entry numbers continue across elements through count, so the entries run 1, 2, ... with
        // no gaps.
        for (int i = 0; idtran && i < n; ++i) {
            vis_IdTranSetId(idtran, count + i + 1, element);
            vis_IdTranSetEnt(idtran, count + i + 1, numbers[i]);
        }
        count += n;
    }
    return count;
}

// Empties every record, table, value and the node set (the entity types stay).
void Empty(vis_CPair* cp)
{
    // Destructing and reconstructing resets the containers; ctype, mastent, slavent, gridfun, name
    // and the scratch buffer are left as they were.
    vsy_HashTable_Destruct(&cp->master);
    vsy_HashTable_Destruct(&cp->slave);
    vsy_Concat_Destruct(&cp->pool);
    vsy_IntHash_Destruct(&cp->nodeset);
    vsy_HashTable_Construct(&cp->master);
    vsy_HashTable_Construct(&cp->slave);
    vsy_Concat_Construct(&cp->pool);
    vsy_IntHash_Construct(&cp->nodeset);
    for (int t = 0; t < VIS_CPAIR_NUMVALUES; ++t) {
        cp->vflag[t] = 0;
        cp->ivalue[t] = 0;
        cp->dvalue[t] = 0.0;
    }
    cp->maxmaster = cp->maxslave = 0;
    cp->nmasterent = cp->nslaveent = 0;
    cp->asurf = 0;
}

// Valid value types are 0 to VIS_CPAIR_NUMVALUES - 1.
bool BadValueType(vis_CPair* cp, const char* name, int type)
{
    if (type >= 0 && type < VIS_CPAIR_NUMVALUES)
        return false;
    Failf(cp, name, SYS_ERROR_ENUM, "type= %d", type);
    return true;
}

// The checks of a value setter of data type double (1) or int (0).
bool BadValueSet(vis_CPair* cp, const char* name, int type, int isdouble)
{
    // After the index check, kDoubleValue decides the data type: type 1 holds a double, so
    // vis_CPairSetValuei with type 1 fails with "Improper data type, type= 1".
    if (BadValueType(cp, name, type))
        return true;
    if (kDoubleValue[type] == isdouble)
        return false;
    Failf(cp, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", type);
    return true;
}

} // namespace

vis_CPair* vis_CPairBegin()
{
    // On allocation failure, Construct reports the error and Begin returns the null pointer.
    auto* cp = static_cast<vis_CPair*>(vsy_Malloc(sizeof(vis_CPair)));
    vis_CPair_Construct(cp);
    return cp;
}

void vis_CPair_Construct(vis_CPair* cpair)
{
    if (!cpair) {
        vsy_ErrorReport("CPair", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves name, scratch and gridfun null, every count and value zero and no value
    // flagged; only ctype gets a nonzero default.
    std::memset(cpair, 0, sizeof(vis_CPair));
    cpair->ctype = VIS_CPAIR_CONTACT;
    vsy_HashTable_Construct(&cpair->master);
    vsy_HashTable_Construct(&cpair->slave);
    vsy_Concat_Construct(&cpair->pool);
    vsy_IntHash_Construct(&cpair->nodeset);
}

void vis_CPair_Destruct(vis_CPair* cpair)
{
    vsy_HashTable_Destruct(&cpair->master);
    vsy_HashTable_Destruct(&cpair->slave);
    vsy_Concat_Destruct(&cpair->pool);
    vsy_IntHash_Destruct(&cpair->nodeset);
    vsy_Free(cpair->scratch);
    vsy_Free(cpair->name);
    cpair->scratch = nullptr;
    cpair->nscratch = 0;
    cpair->name = nullptr;
}

void vis_CPairEnd(vis_CPair* cpair)
{
    if (!cpair)
        return;
    vis_CPair_Destruct(cpair);
    vsy_Free(cpair);
}

void vis_CPairDef(vis_CPair* cpair, int mastent, int slavent)
{
    static const char* const name = "vis_CPairDef";
    // mastent must be EDGE, FACE or ASURF, and slavent must lie in the range from NONE to FACE.
    if (mastent != VIS_CPAIR_EDGE && mastent != VIS_CPAIR_FACE && mastent != VIS_CPAIR_ASURF) {
        Failf(cpair, name, SYS_ERROR_ENUM, "mastent= %d", mastent);
        return;
    }
    cpair->mastent = mastent;
    if (slavent < VIS_CPAIR_NONE || slavent > VIS_CPAIR_FACE) {
        Failf(cpair, name, SYS_ERROR_ENUM, "slavent= %d", slavent);
        return;
    }
    cpair->slavent = slavent;
    // Emptying matters because records made under the former entity types would not fit the new
    // ones.
    Empty(cpair);
}

void vis_CPairInq(vis_CPair* cpair, int* mastent, int* slavent)
{
    *mastent = cpair->mastent;
    *slavent = cpair->slavent;
}

void vis_CPairSetType(vis_CPair* cpair, int ctype)
{
    if (ctype != VIS_CPAIR_CONTACT && ctype != VIS_CPAIR_COSIM) {
        Failf(cpair, "vis_CPairSetType", SYS_ERROR_ENUM, "ctype= %d", ctype);
        return;
    }
    cpair->ctype = ctype;
}

void vis_CPairGetType(vis_CPair* cpair, int* ctype) { *ctype = cpair->ctype; }

void vis_CPairSetObject(vis_CPair* cpair, int objecttype, void* object)
{
    if (objecttype != VIS_OBJ_GRIDFUN) {
        Failf(cpair, "vis_CPairSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    // The grid function object is kept by pointer only; Destruct does not free it.
    cpair->gridfun = static_cast<vis_GridFun*>(object);
}

void vis_CPairSetName(vis_CPair* cpair, const char* name)
{
    if (vsy_StringKeepName(&cpair->name, name) != 0)
        Fail(cpair, "vis_CPairSetName", SYS_ERROR_MEMORY, "");
}

void vis_CPairGetName(vis_CPair* cpair, char* name)
{
    // Copies at most VIS_NAME_SIZE characters and gives the empty text when no name is set.
    vsy_StringCopyN(cpair->name ? cpair->name : "", name, VIS_NAME_SIZE);
}

// The identifier is cleared to 0 by vis_CPairDef.
void vis_CPairSetInt(vis_CPair* cpair, int identifier) { cpair->asurf = identifier; }
void vis_CPairGetInt(vis_CPair* cpair, int* identifier) { *identifier = cpair->asurf; }
// Reports the largest slave element or node id recorded so far, 0 when none.
void vis_CPairGetInt2(vis_CPair* cpair, int* number) { *number = cpair->maxslave; }

void vis_CPairSetMaster(vis_CPair* cpair, int element, int no)
{
    static const char* const name = "vis_CPairSetMaster";
    // Validation goes through the grid function object, which is handed the error field and the
    // name; on a false result nothing is recorded.
    if (!vis_GridFun_CheckElemEnt(cpair->gridfun, &cpair->ierr, name, cpair->mastent, element, no, kMaskBits))
        return;
    if (!Record(cpair, &cpair->master, element, no, &cpair->maxmaster, &cpair->nmasterent))
        Fail(cpair, name, SYS_ERROR_MEMORY, "");
}

void vis_CPairSetSlaveElem(vis_CPair* cpair, int element, int no)
{
    static const char* const name = "vis_CPairSetSlaveElem";
    // Slave elements apply only to slave sides made of edges or faces.
    if (cpair->slavent != VIS_CPAIR_EDGE && cpair->slavent != VIS_CPAIR_FACE) {
        Fail(cpair, name, SYS_ERROR_OPERATION, "");
        return;
    }
    if (!vis_GridFun_CheckElemEnt(cpair->gridfun, &cpair->ierr, name, cpair->slavent, element, no, kMaskBits))
        return;
    // Each recorded slave face or edge also puts its nodes in the node set that
    // vis_CPairSlaveNodeIdTran lists.
    if (!Record(cpair, &cpair->slave, element, no, &cpair->maxslave, &cpair->nslaveent) ||
        !EnterEntityNodes(cpair, cpair->slavent, element, no))
        Fail(cpair, name, SYS_ERROR_MEMORY, "");
}

void vis_CPairSetSlaveNodedv(vis_CPair* cpair, int node, double area)
{
    static const char* const name = "vis_CPairSetSlaveNodedv";
    if (cpair->slavent != VIS_CPAIR_NODE) {
        Fail(cpair, name, SYS_ERROR_OPERATION, "");
        return;
    }
    // Node indices count from 1; the node set cannot hold 0.
    if (node < 1) {
        Failf(cpair, name, SYS_ERROR_VALUE, "index= %d", node);
        return;
    }
    // A repeated node only gets its area replaced; nslaveent counts distinct nodes.
    auto* r = static_cast<NodeRecord*>(Find(&cpair->slave, node));
    if (!r) {
        const NodeRecord fresh = {node, 0.0};
        r = static_cast<NodeRecord*>(Append(cpair, &cpair->slave, node, &fresh, sizeof fresh));
        if (!r || !EnterNode(cpair, node)) {
            Fail(cpair, name, SYS_ERROR_MEMORY, "");
            return;
        }
        ++cpair->nslaveent;
    }
    r->area = area;
    if (node > cpair->maxslave)
        cpair->maxslave = node;
}

// Gives 0 for an unrecorded element; numbers needs room for up to 32 entries.
void vis_CPairMasterElem(vis_CPair* cpair, int element, int* count, int* numbers)
{
    *count = vis_MaskNumbers(Mask(&cpair->master, element), numbers);
}

// The raw mask, cast to int.
void vis_CPairMasterElemNo(vis_CPair* cpair, int element, int* mask)
{
    *mask = static_cast<int>(Mask(&cpair->master, element));
}

void vis_CPairMasterNum(vis_CPair* cpair, int* elements, int* entities)
{
    // Elements come from the table's entry count, while entities are the faces or edges counted in
    // Record.
    vsy_HashTableCount(&cpair->master, elements);
    *entities = cpair->nmasterent;
}

void vis_CPairSlave(vis_CPair* cpair, int number, int* count, int* numbers)
{
    *count = 0;
    // A recorded slave node counts as one entity, numbered 1; other slave types give 0.
    if (cpair->slavent == VIS_CPAIR_NODE && Find(&cpair->slave, number)) {
        *count = 1;
        numbers[0] = 1;
    } else if (cpair->slavent == VIS_CPAIR_EDGE || cpair->slavent == VIS_CPAIR_FACE) {
        *count = vis_MaskNumbers(Mask(&cpair->slave, number), numbers);
    }
}

void vis_CPairSlaveNo(vis_CPair* cpair, int number, int* value)
{
    *value = 0;
    if (cpair->slavent == VIS_CPAIR_NODE)
        *value = Find(&cpair->slave, number) ? 1 : 0;
    else if (cpair->slavent == VIS_CPAIR_EDGE || cpair->slavent == VIS_CPAIR_FACE)
        *value = static_cast<int>(Mask(&cpair->slave, number));
}

// The area is 0 for an unknown node or when the slave side is not made of nodes.
void vis_CPairSlaveArea(vis_CPair* cpair, int node, double* area)
{
    auto* r = cpair->slavent == VIS_CPAIR_NODE ? static_cast<NodeRecord*>(Find(&cpair->slave, node)) : nullptr;
    *area = r ? r->area : 0.0;
}

void vis_CPairSlaveNum(vis_CPair* cpair, int* entities, int* count)
{
    // entities is the number of table entries (nodes or elements), and count is nslaveent, the
    // number of nodes or of faces and edges.
    vsy_HashTableCount(&cpair->slave, entities);
    *count = cpair->nslaveent;
}

void vis_CPairSlaveNodeIdTran(vis_CPair* cpair, vis_IdTran* idtran)
{
    int n = 0;
    vsy_IntHashCount(&cpair->nodeset, &n);
    // At least one slot is allocated, so an empty node set still yields a pointer and a
    // translation of 0 entries.
    int* nodes = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
    if (!nodes) {
        Fail(cpair, "vis_CPairSlaveNodeIdTran", SYS_ERROR_MEMORY, "");
        return;
    }
    vsy_IntHashInitIter(&cpair->nodeset);
    for (int i = 0; i < n; ++i) {
        int value = 0;
        vsy_IntHashNextIter(&cpair->nodeset, &nodes[i], &value);
    }
    // After sorting, entry i + 1 holds the i-th smallest slave node.
    vsy_SortInt(n, nodes);
    vis_IdTranDef(idtran, n);
    vis_IdTranSetEntType(idtran, 1, 0);
    for (int i = 0; i < n; ++i)
        vis_IdTranSetId(idtran, i + 1, nodes[i]);
    vis_IdTranOrder(idtran);
    vsy_Free(nodes);
}

void vis_CPairFaceIdTran(vis_CPair* cpair, int side, vis_IdTran* idtran)
{
    static const char* const name = "vis_CPairFaceIdTran";
    // Side 1 is the master, side 2 the slave.
    if (side != 1 && side != 2) {
        Fail(cpair, name, SYS_ERROR_ENUM, "");
        return;
    }
    if (!cpair->gridfun) {
        Fail(cpair, name, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    const int type = side == 1 ? cpair->mastent : cpair->slavent;
    // A side of nodes or of an analytic surface has no faces or edges to list.
    if (type != VIS_CPAIR_EDGE && type != VIS_CPAIR_FACE)
        return;
    vsy_HashTable* table = side == 1 ? &cpair->master : &cpair->slave;
    // The first Walk only counts, to size the translation; the second fills it. Example: element 7
    // with faces 2 and 5 and element 3 with face 1 give 3 entries, element 3's face taking entry
    // 1.
    vis_IdTranDef(idtran, Walk(cpair, table, type, nullptr));
    vis_IdTranSetEntType(idtran, 4, type);
    Walk(cpair, table, type, idtran);
    vis_IdTranOrder(idtran);
}

void vis_CPairSetValued(vis_CPair* cpair, int type, double value)
{
    if (BadValueSet(cpair, "vis_CPairSetValued", type, 1))
        return;
    // The flag marks the value as set; the getters return nothing for types never set.
    cpair->dvalue[type] = value;
    cpair->vflag[type] = 1;
}

void vis_CPairSetValuei(vis_CPair* cpair, int type, int value)
{
    if (BadValueSet(cpair, "vis_CPairSetValuei", type, 0))
        return;
    cpair->ivalue[type] = value;
    cpair->vflag[type] = 1;
}

void vis_CPairValueDouble(vis_CPair* cpair, int type, double* value)
{
    // The output is left unchanged when the type is unset or holds an int; unlike the setters, a
    // data type mismatch reports no error.
    if (!BadValueType(cpair, "vis_CPairValueDouble", type) && cpair->vflag[type] && kDoubleValue[type])
        *value = cpair->dvalue[type];
}

void vis_CPairValueInteger(vis_CPair* cpair, int type, int* value)
{
    if (!BadValueType(cpair, "vis_CPairValueInteger", type) && cpair->vflag[type] && !kDoubleValue[type])
        *value = cpair->ivalue[type];
}

void vis_CPairValueFlag(vis_CPair* cpair, int type, int* flag)
{
    // The flag is 1 after a successful setter and 0 otherwise; vis_CPairDef clears it.
    if (!BadValueType(cpair, "vis_CPairValueFlag", type))
        *flag = cpair->vflag[type];
}
