#include "kit/model/objects/vis_LCase.h"

#include <cstddef>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_GridFun.h"

namespace {

using i64 = std::int64_t;

const int kConcValues[6] = {3, 3, 1, 1, 1, 3};
const int kDistValues[10] = {3, 1, 1, 1, 1, 2, 3, 1, 3, 2};
const int kElemValues[2] = {3, 1};

// ---------------------------------------------------------------- reports

void Fail(vis_LCase* lc, const char* name, int code, const char* detail)
{
    lc->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vis_LCase* lc, const char* name, int code, const char* format, int value)
{
    lc->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// ---------------------------------------------------------------- complex parts

bool SelectsReal(const vis_LCase* lc) { return vis_ComplexReal(lc->complexmode); }
bool SelectsImag(const vis_LCase* lc) { return vis_ComplexImag(lc->complexmode); }
// Position of value i's imaginary part in a caller's array.
i64 ImagAt(const vis_LCase* lc, i64 i) { return lc->complexmode == 5 ? 2 * i + 1 : i; }

// Scratch numbers: a few on the stack, more from the kit's allocator.
class Work
{
public:
    ~Work()
    {
        if (data != local)
            vsy_Free(data);
    }
    // n zeroed doubles; false when memory fails.
    bool zeros(i64 n)
    {
        if (n > kLocal) {
            data = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
            if (!data)
                return false;
        }
        vsy_DoubleZero(data, n);
        return true;
    }
    double* data = local;

private:
    static constexpr i64 kLocal = 192;
    double local[kLocal];
};

// ---------------------------------------------------------------- concentrated records

// One block per node and type of nv values: nv real, nv imaginary, nv real table ids and
// nv imaginary table ids (the ids in the room of nv doubles).
void* NewConc(int nv)
{
    const std::size_t size = static_cast<std::size_t>(nv) * 3 * sizeof(double);
    void* rec = vsy_Malloc(size);
    if (rec)
        std::memset(rec, 0, size);
    return rec;
}
double* ConcRe(void* rec) { return static_cast<double*>(rec); }
double* ConcIm(void* rec, int nv) { return static_cast<double*>(rec) + nv; }
int* ConcTIds(void* rec, int nv, int part)
{
    return reinterpret_cast<int*>(static_cast<double*>(rec) + 2 * nv) + part * nv;
}

void* FindConc(const vis_LCase* lc, int node, int type)
{
    void* rec = nullptr;
    if (lc->conc[type - 1])
        vsy_HashTableLookup(lc->conc[type - 1], node, &rec);
    return rec;
}

// Inserts value under key into *table (made on first use); false when the table or its
// entry could not be made.
bool Insert(vsy_HashTable** table, int key, void* value)
{
    if (!*table) {
        *table = vsy_HashTableBegin();
        if (!*table)
            return false;
    }
    return vis_ObjectTableAdd(*table, key, value) != 0;
}

bool CheckConc(vis_LCase* lc, const char* name, int node, int type, int last)
{
    if (node < 1) {
        Failf(lc, name, SYS_ERROR_VALUE, "index= %d", node);
        return false;
    }
    if (type < 1 || type > last) {
        Failf(lc, name, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    return true;
}

// Stores the concentrated values of a node (checked) by the complex mode.
void SetConc(vis_LCase* lc, const char* name, int node, int type, const double* values)
{
    const int nv = kConcValues[type - 1];
    void* rec = FindConc(lc, node, type);
    if (!rec) {
        rec = NewConc(nv);
        if (!rec || !Insert(&lc->conc[type - 1], node, rec)) {
            vsy_Free(rec);
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return;
        }
    }
    if (node > lc->concmax[type - 1])
        lc->concmax[type - 1] = node;
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lc))
            ConcRe(rec)[i] = values[i * lc->mult];
        if (SelectsImag(lc))
            ConcIm(rec, nv)[i] = values[ImagAt(lc, i)];
    }
    if (type <= 2) {
        if (!lc->fmset) {
            lc->fmset = vsy_IntHashBegin();
            if (!lc->fmset) {
                Fail(lc, name, SYS_ERROR_MEMORY, "");
                return;
            }
        }
        vsy_IntHashInsert(lc->fmset, node, 1);
        int held = 0;
        vsy_IntHashLookup(lc->fmset, node, &held);
        if (!held)
            Fail(lc, name, SYS_ERROR_MEMORY, "");
    }
}

// The values of a record (null: none) as lc's complex mode selects them.
template <class T> void ReadConc(const vis_LCase* lc, void* rec, int type, T* values)
{
    const int nv = kConcValues[type - 1];
    for (int i = 0; i < nv * lc->mult; ++i)
        values[i] = T(0);
    if (!rec)
        return;
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lc))
            values[i * lc->mult] = static_cast<T>(ConcRe(rec)[i]);
        if (SelectsImag(lc))
            values[ImagAt(lc, i)] = static_cast<T>(ConcIm(rec, nv)[i]);
    }
}

template <class T> void AddConc(vis_LCase* lc, const char* name, int node, int type, const T* values)
{
    if (!CheckConc(lc, name, node, type, 6))
        return;
    double sum[6];
    ReadConc(lc, FindConc(lc, node, type), type, sum);
    for (int i = 0; i < kConcValues[type - 1] * lc->mult; ++i)
        sum[i] += lc->factor * static_cast<double>(values[i]);
    SetConc(lc, name, node, type, sum);
}

// The force-moment node set made again from what types 1 and 2 hold.
void RebuildForceMoment(vis_LCase* lc)
{
    if (!lc->fmset)
        return;
    vsy_IntHashClear(lc->fmset);
    for (int t = 0; t < 2; ++t) {
        if (!lc->conc[t])
            continue;
        vsy_HashTableInitIter(lc->conc[t]);
        int node = 0;
        void* rec = nullptr;
        for (vsy_HashTableNextIter(lc->conc[t], &node, &rec); rec; vsy_HashTableNextIter(lc->conc[t], &node, &rec))
            vsy_IntHashInsert(lc->fmset, node, 1);
    }
}

void ClearConcType(vis_LCase* lc, int t)
{
    if (lc->conc[t]) {
        vsy_HashTableForEach(lc->conc[t], vsy_Free);
        vsy_HashTableClear(lc->conc[t]);
    }
    lc->concmax[t] = 0;
}

// ---------------------------------------------------------------- load records

// The load of one face, edge or element. One node with one value per node is held in the
// record itself; otherwise each part is an array of nnode * nvpn numbers, node-major.
struct Load
{
    int nnode; // 0 until numbers are stored
    int nvpn;
    int tid[2]; // real and imaginary table id
    union {
        double* part[2];
        double value[2];
    } u;
};

bool InPlace(const Load* r) { return r->nnode == 1 && r->nvpn == 1; }

void FreeParts(Load* r)
{
    if (!InPlace(r)) {
        vsy_Free(r->u.part[0]);
        vsy_Free(r->u.part[1]);
    }
    r->u.part[0] = r->u.part[1] = nullptr;
}

void FreeLoad(void* record)
{
    FreeParts(static_cast<Load*>(record));
    vsy_Free(record);
}

double PartValue(const Load* r, int part, i64 i)
{
    if (InPlace(r))
        return r->u.value[part];
    return r->u.part[part] ? r->u.part[part][i] : 0.0;
}

// Element entry of a face or edge table: the element's face or edge count and its loads
// (the one load in place for an element of one face or edge, else count references, null
// for an unloaded one). Allocated as one block of the size its count needs.
struct Entry
{
    int count;
    Load one; // count 1; otherwise the room of the first references
};

// The count references that follow the count of an element of several faces or edges.
Load** Many(Entry* e)
{
    return reinterpret_cast<Load**>(reinterpret_cast<char*>(e) + offsetof(Entry, one));
}

Entry* NewEntry(int count)
{
    const i64 tail = count == 1 ? static_cast<i64>(sizeof(Load)) : static_cast<i64>(count) * sizeof(Load*);
    i64 size = static_cast<i64>(offsetof(Entry, one)) + tail;
    if (size < static_cast<i64>(sizeof(Entry)))
        size = sizeof(Entry);
    auto* e = static_cast<Entry*>(vsy_MallocArray(size, 1));
    if (e) {
        std::memset(static_cast<void*>(e), 0, static_cast<std::size_t>(size));
        e->count = count;
    }
    return e;
}

void FreeEntry(void* entry)
{
    auto* e = static_cast<Entry*>(entry);
    if (e->count == 1) {
        FreeParts(&e->one);
    } else {
        for (int i = 0; i < e->count; ++i)
            if (Many(e)[i])
                FreeLoad(Many(e)[i]);
    }
    vsy_Free(e);
}

Load* EntryLoad(Entry* e, int no)
{
    if (!e || no < 1 || no > e->count)
        return nullptr;
    return e->count == 1 ? &e->one : Many(e)[no - 1];
}

bool DistTypes(int enttype, int type) { return (enttype == 2 || enttype == 3) && type >= 1 && type <= 10; }

vsy_HashTable* DistTable(const vis_LCase* lc, int enttype, int type)
{
    return DistTypes(enttype, type) ? lc->dist[enttype - 2][type - 1] : nullptr;
}

Entry* FindEntry(const vis_LCase* lc, int enttype, int element, int type)
{
    void* e = nullptr;
    if (vsy_HashTable* t = DistTable(lc, enttype, type))
        vsy_HashTableLookup(t, element, &e);
    return static_cast<Entry*>(e);
}

Load* FindDist(const vis_LCase* lc, int enttype, int element, int no, int type)
{
    return EntryLoad(FindEntry(lc, enttype, element, type), no);
}

Load* FindElem(const vis_LCase* lc, int element, int type)
{
    void* r = nullptr;
    if (type >= 1 && type <= 2 && lc->elem[type - 1])
        vsy_HashTableLookup(lc->elem[type - 1], element, &r);
    return static_cast<Load*>(r);
}

// Stores the numbers of a load of n nodes and nvpn values per node by the complex mode;
// a change of the load's size drops both parts first. Returns the change of the load's
// value count (nodes times values per node).
i64 Store(vis_LCase* lc, const char* name, Load* r, int n, int nvpn, const double* values)
{
    if (!SelectsReal(lc) && !SelectsImag(lc))
        return 0;
    const i64 before = static_cast<i64>(r->nnode) * r->nvpn;
    if (r->nnode != n || r->nvpn != nvpn) {
        FreeParts(r);
        r->nnode = n;
        r->nvpn = nvpn;
    }
    const i64 count = static_cast<i64>(n) * nvpn;
    if (InPlace(r)) {
        if (SelectsReal(lc))
            r->u.value[0] = values[0];
        if (SelectsImag(lc))
            r->u.value[1] = values[ImagAt(lc, 0)];
        return count - before;
    }
    for (int part = 0; part < 2 && count > 0; ++part) {
        if (part == 0 ? !SelectsReal(lc) : !SelectsImag(lc))
            continue;
        if (!r->u.part[part]) {
            r->u.part[part] = static_cast<double*>(vsy_MallocArray(count, sizeof(double)));
            if (!r->u.part[part]) {
                Fail(lc, name, SYS_ERROR_MEMORY, "");
                continue;
            }
        }
        double* to = r->u.part[part];
        for (i64 i = 0; i < count; ++i)
            to[i] = values[part == 0 ? i * lc->mult : ImagAt(lc, i)];
    }
    return count - before;
}

// Copies the selected parts of a load into a caller's array of `room` nodes of nvpn
// values (zeroed before): load node k to array node k, or to map[k] - 1 with a map of
// nmap element-local numbers (from 1). Nodes that fall outside the array are passed over.
template <class T>
void Read(const vis_LCase* lc, const Load* r, int nvpn, int room, const int* map, int nmap, T* out)
{
    if (!r || r->nvpn != nvpn || (!SelectsReal(lc) && !SelectsImag(lc)))
        return;
    const int nodes = map ? (nmap < r->nnode ? nmap : r->nnode) : r->nnode;
    for (int k = 0; k < nodes; ++k) {
        const i64 at = map ? map[k] - 1 : k;
        if (at < 0 || at >= room)
            continue;
        for (int c = 0; c < nvpn; ++c) {
            const i64 i = static_cast<i64>(k) * nvpn + c;
            const i64 o = at * nvpn + c;
            if (SelectsReal(lc))
                out[o * lc->mult] = static_cast<T>(PartValue(r, 0, i));
            if (SelectsImag(lc))
                out[ImagAt(lc, o)] = static_cast<T>(PartValue(r, 1, i));
        }
    }
}

template <class T> void Zero(T* out, i64 n)
{
    for (i64 i = 0; i < n; ++i)
        out[i] = T(0);
}

// ---------------------------------------------------------------- mesh queries

// A face or edge as the grid function gives it.
struct Ent
{
    int nument; // faces or edges of the element
    int shape, maxi, maxj;
    int nnode;
};

// Checks a face or edge in the documented order and gives its topology.
bool CheckDist(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, Ent* ent)
{
    if (enttype != 2 && enttype != 3) {
        Failf(lc, name, SYS_ERROR_ENUM, "enttype= %d", enttype);
        return false;
    }
    if (type < 1 || type > 10) {
        Failf(lc, name, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    ent->nument = vis_GridFun_CheckElemEnt(lc->gridfun, &lc->ierr, name, enttype, element, no, 0);
    if (ent->nument == 0)
        return false;
    ent->shape = -1;
    ent->maxi = ent->maxj = 0;
    if (auto* f = reinterpret_cast<vis_GridFunElemTopo*>(lc->gridfun->funcs[VIS_GRIDFUN_ELEMTOPO]))
        f(lc->gridfun->obj, enttype, element, no, &ent->shape, &ent->maxi, &ent->maxj);
    ent->nnode = 0;
    if (ent->shape >= 0)
        vis_ShapeNumNode(ent->shape, ent->maxi, ent->maxj, 0, &ent->nnode);
    if (ent->nnode < 0)
        ent->nnode = 0;
    return true;
}

// Nodes of an element that a load lies on.
int ElemNodes(vis_LCase* lc, int element)
{
    return vis_GridFun_ElemNum(lc->gridfun, 1, element);
}

// Checks an element load and gives the element's node count.
bool CheckElem(vis_LCase* lc, const char* name, int element, int type, int* nnode)
{
    if (type < 1 || type > 2) {
        Failf(lc, name, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    if (!vis_GridFun_CheckElem(lc->gridfun, &lc->ierr, name, element))
        return false;
    *nnode = ElemNodes(lc, element);
    if (vis_GridFun_NumElemNode(lc->gridfun, element) > VIS_LCASE_MAXELEMNODE || *nnode > VIS_LCASE_MAXELEMNODE) {
        Failf(lc, name, SYS_ERROR_OPERATION, "index= %d not volumetric", element);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- face and edge loads

// The load of a checked face or edge, made when absent; null (reported) when memory fails.
Load* MakeDist(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, const Ent& ent)
{
    const int s = enttype - 2, t = type - 1;
    Entry* e = FindEntry(lc, enttype, element, type);
    if (!e) {
        e = NewEntry(ent.nument);
        if (!e || !Insert(&lc->dist[s][t], element, e)) {
            vsy_Free(e);
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        if (e->count == 1)
            ++lc->distcount[s][t];
    }
    if (no > e->count) {
        // The element has more faces or edges now than when its first load was set.
        Failf(lc, name, SYS_ERROR_VALUE, "no= %d", no);
        return nullptr;
    }
    if (e->count == 1)
        return &e->one;
    Load** many = Many(e);
    if (!many[no - 1]) {
        auto* r = static_cast<Load*>(vsy_Malloc(sizeof(Load)));
        if (!r) {
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        std::memset(r, 0, sizeof(Load));
        many[no - 1] = r;
        ++lc->distcount[s][t];
    }
    return many[no - 1];
}

void SetDist(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, const Ent& ent,
             const double* values)
{
    Load* r = MakeDist(lc, name, enttype, element, no, type, ent);
    if (!r)
        return;
    const int s = enttype - 2, t = type - 1;
    if (element > lc->distmax[s][t])
        lc->distmax[s][t] = element;
    lc->distvalues[s][t] += Store(lc, name, r, ent.nnode, kDistValues[t], values);
}

// Adds factor times `add` (the face's nodes, values per node times the multiplicity each)
// to the load of a checked face or edge.
void AddDist(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, const Ent& ent,
             const double* add)
{
    const int nvpn = kDistValues[type - 1];
    const i64 count = static_cast<i64>(ent.nnode) * nvpn * lc->mult;
    Work sum;
    if (!sum.zeros(count)) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return;
    }
    Read(lc, FindDist(lc, enttype, element, no, type), nvpn, ent.nnode, nullptr, 0, sum.data);
    for (i64 i = 0; i < count; ++i)
        sum.data[i] += lc->factor * add[i];
    SetDist(lc, name, enttype, element, no, type, ent, sum.data);
}

template <class T>
void SetDistT(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, const T* values)
{
    Ent ent;
    if (!CheckDist(lc, name, enttype, element, no, type, &ent))
        return;
    const i64 count = static_cast<i64>(ent.nnode) * kDistValues[type - 1] * lc->mult;
    Work given;
    if (!given.zeros(count)) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return;
    }
    for (i64 i = 0; i < count; ++i)
        given.data[i] = static_cast<double>(values[i]);
    SetDist(lc, name, enttype, element, no, type, ent, given.data);
}

// Element-local numbers (from 1) of the nodes of a face or edge; -1 (reported) when the
// grid function cannot give them.
int LocalNumbers(vis_LCase* lc, const char* name, int enttype, int element, int no, int room, int* cnn)
{
    auto* f = reinterpret_cast<vis_GridFunElemCon*>(lc->gridfun->funcs[VIS_GRIDFUN_ELEMCNN]);
    if (!f) {
        Fail(lc, name, SYS_ERROR_NULLOBJECT, "ElemCnn function");
        return -1;
    }
    int n = 0;
    f(lc->gridfun->obj, enttype, element, no, &n, cnn);
    return n < 0 ? 0 : (n > room ? room : n);
}

template <class T>
void GetDistT(vis_LCase* lc, const char* name, int enttype, int element, int no, int type, int layout, T* values)
{
    Ent ent;
    if (!CheckDist(lc, name, enttype, element, no, type, &ent))
        return;
    const int nvpn = kDistValues[type - 1];
    const Load* r = FindDist(lc, enttype, element, no, type);
    if (layout == 0) {
        Zero(values, static_cast<i64>(ent.nnode) * nvpn * lc->mult);
        Read(lc, r, nvpn, ent.nnode, nullptr, 0, values);
        return;
    }
    const int nelem = ElemNodes(lc, element);
    Zero(values, static_cast<i64>(nelem) * nvpn * lc->mult);
    if (!r)
        return;
    // Room for the local numbers of any face of the element (a closed polygon face lists
    // its first node twice).
    const int room = (ent.nnode > nelem ? ent.nnode : nelem) + 1;
    int local[64];
    int* cnn = room <= 64 ? local : static_cast<int*>(vsy_MallocArray(room, sizeof(int)));
    if (!cnn) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return;
    }
    const int n = LocalNumbers(lc, name, enttype, element, no, room, cnn);
    if (n > 0)
        Read(lc, r, nvpn, nelem, cnn, n, values);
    if (cnn != local)
        vsy_Free(cnn);
}

// ---------------------------------------------------------------- element loads

void SetElem(vis_LCase* lc, const char* name, int element, int type, int nnode, const double* values)
{
    Load* r = FindElem(lc, element, type);
    if (!r) {
        r = static_cast<Load*>(vsy_Malloc(sizeof(Load)));
        if (r)
            std::memset(r, 0, sizeof(Load));
        if (!r || !Insert(&lc->elem[type - 1], element, r)) {
            vsy_Free(r);
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return;
        }
        ++lc->elemcount[type - 1];
    }
    if (element > lc->elemmax[type - 1])
        lc->elemmax[type - 1] = element;
    lc->elemvalues[type - 1] += Store(lc, name, r, nnode, kElemValues[type - 1], values);
}

void AddElem(vis_LCase* lc, const char* name, int element, int type, int nnode, const double* add)
{
    const int nvpn = kElemValues[type - 1];
    const i64 count = static_cast<i64>(nnode) * nvpn * lc->mult;
    Work sum;
    if (!sum.zeros(count)) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return;
    }
    Read(lc, FindElem(lc, element, type), nvpn, nnode, nullptr, 0, sum.data);
    for (i64 i = 0; i < count; ++i)
        sum.data[i] += lc->factor * add[i];
    SetElem(lc, name, element, type, nnode, sum.data);
}

// ---------------------------------------------------------------- table ids

bool SetTIds(vis_LCase* lc, const char* name, Load* r, const int* tids)
{
    if (!r) {
        Fail(lc, name, SYS_ERROR_OPERATION, "");
        return false;
    }
    if (SelectsReal(lc))
        r->tid[0] = tids[0];
    if (SelectsImag(lc))
        r->tid[1] = tids[ImagAt(lc, 0)];
    return true;
}

void GetTIds(vis_LCase* lc, const char* name, const Load* r, int* tids)
{
    if (!r) {
        Fail(lc, name, SYS_ERROR_OPERATION, "");
        return;
    }
    for (int i = 0; i < lc->mult; ++i)
        tids[i] = 0;
    if (SelectsReal(lc))
        tids[0] = r->tid[0];
    if (SelectsImag(lc))
        tids[ImagAt(lc, 0)] = r->tid[1];
}

// ---------------------------------------------------------------- clearing and iteration

void ClearTable(vsy_HashTable* table, vsy_ObjectFunc free)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, free);
    vsy_HashTableClear(table);
}

void ClearDistType(vis_LCase* lc, int t)
{
    for (int s = 0; s < 2; ++s) {
        ClearTable(lc->dist[s][t], FreeEntry);
        lc->distmax[s][t] = 0;
        lc->distcount[s][t] = 0;
        lc->distvalues[s][t] = 0;
    }
}

void ClearElemType(vis_LCase* lc, int t)
{
    ClearTable(lc->elem[t], FreeLoad);
    lc->elemmax[t] = 0;
    lc->elemcount[t] = 0;
    lc->elemvalues[t] = 0;
}

// Sizes an empty table of this case (made when absent) for the entries of another's table
// that are about to be added to it, so that it is not grown and rebuilt on the way. A table
// that cannot be made or sized is left to grow as usual.
void Presize(vsy_HashTable** table, vsy_HashTable* from)
{
    int count = 0;
    if (from)
        vsy_HashTableCount(from, &count);
    if (count <= 0)
        return;
    if (!*table && !(*table = vsy_HashTableBegin()))
        return;
    int held = 0;
    vsy_HashTableCount(*table, &held);
    if (held == 0)
        vsy_HashTableDef(*table, count);
}

void InitIter(vsy_HashTable* table)
{
    if (table)
        vsy_HashTableInitIterOrder(table);
}

void NextIter(vsy_HashTable* table, int* key)
{
    *key = 0;
    void* value = nullptr;
    if (table)
        vsy_HashTableNextIter(table, key, &value);
    if (!value)
        *key = 0;
}

} // namespace

// ==================================================================== object

vis_LCase* vis_LCaseBegin()
{
    auto* lc = static_cast<vis_LCase*>(vsy_Malloc(sizeof(vis_LCase)));
    vis_LCase_Construct(lc);
    return lc;
}

void vis_LCase_Construct(vis_LCase* lcase)
{
    if (!lcase) {
        vsy_ErrorReport("LCase", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    std::memset(lcase, 0, sizeof(vis_LCase));
    lcase->mult = 1;
    lcase->complexmode = 1;
    lcase->factor = 1.0;
}

void vis_LCase_Destruct(vis_LCase* lcase)
{
    for (int t = 0; t < 6; ++t) {
        ClearConcType(lcase, t);
        vsy_HashTableEnd(lcase->conc[t]);
        lcase->conc[t] = nullptr;
    }
    vsy_IntHashEnd(lcase->fmset);
    lcase->fmset = nullptr;
    for (int t = 0; t < 10; ++t) {
        ClearDistType(lcase, t);
        for (int s = 0; s < 2; ++s) {
            vsy_HashTableEnd(lcase->dist[s][t]);
            lcase->dist[s][t] = nullptr;
        }
    }
    for (int t = 0; t < 2; ++t) {
        ClearElemType(lcase, t);
        vsy_HashTableEnd(lcase->elem[t]);
        lcase->elem[t] = nullptr;
    }
    vsy_Free(lcase->name);
    lcase->name = nullptr;
}

void vis_LCaseEnd(vis_LCase* lcase)
{
    if (!lcase)
        return;
    vis_LCase_Destruct(lcase);
    vsy_Free(lcase);
}

void vis_LCaseSetObject(vis_LCase* lcase, int objecttype, void* object)
{
    if (objecttype != VIS_OBJ_GRIDFUN) {
        Failf(lcase, "vis_LCaseSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    lcase->gridfun = static_cast<vis_GridFun*>(object);
}

void vis_LCaseGetObject(vis_LCase* lcase, int objecttype, void** object)
{
    if (objecttype != VIS_OBJ_GRIDFUN) {
        Failf(lcase, "vis_LCaseGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    *object = lcase->gridfun;
}

void vis_LCaseSetParamd(vis_LCase* lcase, int type, double value)
{
    if (type != 1) {
        Failf(lcase, "vis_LCaseSetParamd", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    lcase->factor = value;
}

void vis_LCaseSetComplexMode(vis_LCase* lcase, int mode)
{
    lcase->complexmode = mode;
    lcase->mult = mode == 5 ? 2 : 1;
    if (vis_ComplexImag(mode))
        lcase->complexflag = 1;
}

void vis_LCaseGetComplex(vis_LCase* lcase, int* flag)
{
    *flag = lcase->complexflag;
}

void vis_LCaseSetId(vis_LCase* lcase, int id)
{
    lcase->id = id;
}

void vis_LCaseGetId(vis_LCase* lcase, int* id)
{
    *id = lcase->id;
}

void vis_LCaseSetName(vis_LCase* lcase, const char* name)
{
    if (vsy_StringKeepName(&lcase->name, name) != 0)
        Fail(lcase, "vis_LCaseSetName", SYS_ERROR_MEMORY, "");
}

void vis_LCaseGetName(vis_LCase* lcase, char* name)
{
    vsy_StringCopyN(lcase->name ? lcase->name : "", name, VIS_NAME_SIZE);
}

// ==================================================================== concentrated loads

void vis_LCaseSetConcdv(vis_LCase* lcase, int node, int type, const double* values)
{
    static const char* const name = "vis_LCaseSetConcdv";
    if (CheckConc(lcase, name, node, type, 6))
        SetConc(lcase, name, node, type, values);
}

void vis_LCaseSetConc(vis_LCase* lcase, int node, int type, const float* values)
{
    static const char* const name = "vis_LCaseSetConc";
    if (!CheckConc(lcase, name, node, type, 6))
        return;
    double given[6];
    for (int i = 0; i < kConcValues[type - 1] * lcase->mult; ++i)
        given[i] = values[i];
    SetConc(lcase, name, node, type, given);
}

void vis_LCaseConcdv(vis_LCase* lcase, int node, int type, double* values)
{
    if (CheckConc(lcase, "vis_LCaseConcdv", node, type, 6))
        ReadConc(lcase, FindConc(lcase, node, type), type, values);
}

void vis_LCaseConc(vis_LCase* lcase, int node, int type, float* values)
{
    if (CheckConc(lcase, "vis_LCaseConc", node, type, 6))
        ReadConc(lcase, FindConc(lcase, node, type), type, values);
}

void vis_LCaseAddConcdv(vis_LCase* lcase, int node, int type, const double* values)
{
    AddConc(lcase, "vis_LCaseAddConcdv", node, type, values);
}

void vis_LCaseAddConc(vis_LCase* lcase, int node, int type, const float* values)
{
    AddConc(lcase, "vis_LCaseAddConc", node, type, values);
}

void vis_LCaseSetConcTId(vis_LCase* lcase, int node, int type, const int* tids)
{
    static const char* const name = "vis_LCaseSetConcTId";
    if (!CheckConc(lcase, name, node, type, 6))
        return;
    void* rec = FindConc(lcase, node, type);
    if (!rec) {
        Fail(lcase, name, SYS_ERROR_OPERATION, "");
        return;
    }
    const int nv = kConcValues[type - 1];
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lcase))
            ConcTIds(rec, nv, 0)[i] = tids[i * lcase->mult];
        if (SelectsImag(lcase))
            ConcTIds(rec, nv, 1)[i] = tids[ImagAt(lcase, i)];
    }
    ++lcase->conctid[type - 1];
}

void vis_LCaseConcTId(vis_LCase* lcase, int node, int type, int* tids)
{
    if (!CheckConc(lcase, "vis_LCaseConcTId", node, type, 6))
        return;
    const int nv = kConcValues[type - 1];
    for (int i = 0; i < nv * lcase->mult; ++i)
        tids[i] = 0;
    void* rec = FindConc(lcase, node, type);
    if (!rec)
        return;
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lcase))
            tids[i * lcase->mult] = ConcTIds(rec, nv, 0)[i];
        if (SelectsImag(lcase))
            tids[ImagAt(lcase, i)] = ConcTIds(rec, nv, 1)[i];
    }
}

void vis_LCaseConcFlag(vis_LCase* lcase, int node, int type, int* flag)
{
    if (!CheckConc(lcase, "vis_LCaseConcFlag", node, type, 7))
        return;
    if (type == 7) {
        int value = 0;
        if (lcase->fmset)
            vsy_IntHashLookup(lcase->fmset, node, &value);
        *flag = value != 0;
        return;
    }
    *flag = FindConc(lcase, node, type) != nullptr;
}

void vis_LCaseConcType(vis_LCase* lcase, int node, int* count, int* types)
{
    if (node < 1) {
        Failf(lcase, "vis_LCaseConcType", SYS_ERROR_VALUE, "index= %d", node);
        return;
    }
    *count = 0;
    for (int t = 1; t <= 6; ++t)
        if (FindConc(lcase, node, t))
            types[(*count)++] = t;
}

namespace {

bool CheckConcType(vis_LCase* lc, const char* name, int type)
{
    if (type < 1 || type > 7) {
        Failf(lc, name, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    return true;
}

} // namespace

void vis_LCaseConcMax(vis_LCase* lcase, int type, int* max)
{
    if (!CheckConcType(lcase, "vis_LCaseConcMax", type))
        return;
    if (type == 7)
        *max = lcase->concmax[0] > lcase->concmax[1] ? lcase->concmax[0] : lcase->concmax[1];
    else
        *max = lcase->concmax[type - 1];
}

void vis_LCaseConcNum(vis_LCase* lcase, int type, int* count)
{
    if (!CheckConcType(lcase, "vis_LCaseConcNum", type))
        return;
    *count = 0;
    if (type == 7) {
        if (lcase->fmset)
            vsy_IntHashCount(lcase->fmset, count);
    } else if (lcase->conc[type - 1]) {
        vsy_HashTableCount(lcase->conc[type - 1], count);
    }
}

void vis_LCaseConcNumTId(vis_LCase* lcase, int type, int* count)
{
    if (!CheckConcType(lcase, "vis_LCaseConcNumTId", type))
        return;
    *count = type == 7 ? lcase->conctid[0] + lcase->conctid[1] : lcase->conctid[type - 1];
}

void vis_LCaseConcInitIter(vis_LCase* lcase, int type)
{
    if (!CheckConcType(lcase, "vis_LCaseConcInitIter", type))
        return;
    if (type != 7)
        InitIter(lcase->conc[type - 1]);
    else if (lcase->fmset)
        vsy_IntHashInitIterOrder(lcase->fmset);
}

void vis_LCaseConcNextIter(vis_LCase* lcase, int type, int* node)
{
    if (!CheckConcType(lcase, "vis_LCaseConcNextIter", type))
        return;
    if (type != 7) {
        NextIter(lcase->conc[type - 1], node);
        return;
    }
    *node = 0;
    int value = 0;
    if (lcase->fmset)
        vsy_IntHashNextIter(lcase->fmset, node, &value);
}

void vis_LCaseClearConc(vis_LCase* lcase, int type)
{
    if (type < 0 || type > 6) {
        Failf(lcase, "vis_LCaseClearConc", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (type != 0) {
        ClearConcType(lcase, type - 1);
        if (type <= 2)
            RebuildForceMoment(lcase);
        return;
    }
    for (int t = 0; t < 6; ++t)
        ClearConcType(lcase, t);
    if (lcase->fmset)
        vsy_IntHashClear(lcase->fmset);
}

// ==================================================================== accelerations

void vis_LCaseSetAcceldv(vis_LCase* lcase, const double translation[3], const double centre[3],
                         const double omega[3], const double alpha[3])
{
    const double* from[4] = {translation, centre, omega, alpha};
    for (int v = 0; v < 4; ++v)
        vsy_DoubleCopy(from[v], lcase->accel + 3 * v, 3);
    lcase->accelflag = 1;
}

void vis_LCaseSetAccel(vis_LCase* lcase, const float translation[3], const float centre[3], const float omega[3],
                       const float alpha[3])
{
    double v[4][3];
    const float* from[4] = {translation, centre, omega, alpha};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            v[i][k] = from[i][k];
    vis_LCaseSetAcceldv(lcase, v[0], v[1], v[2], v[3]);
}

void vis_LCaseAcceldv(vis_LCase* lcase, double translation[3], double centre[3], double omega[3], double alpha[3])
{
    double* to[4] = {translation, centre, omega, alpha};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            to[v][k] = lcase->accelflag ? lcase->accel[3 * v + k] : 0.0;
}

void vis_LCaseAccel(vis_LCase* lcase, float translation[3], float centre[3], float omega[3], float alpha[3])
{
    double v[4][3];
    vis_LCaseAcceldv(lcase, v[0], v[1], v[2], v[3]);
    float* to[4] = {translation, centre, omega, alpha};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            to[i][k] = static_cast<float>(v[i][k]);
}

void vis_LCaseAccelFlag(vis_LCase* lcase, int* flag)
{
    *flag = lcase->accelflag;
}

void vis_LCaseClearAccel(vis_LCase* lcase)
{
    lcase->accelflag = 0;
}

// ==================================================================== whole case

void vis_LCaseAdd(vis_LCase* lcase, vis_LCase* other)
{
    // The other case's loads are read in this case's complex mode, the parts that this
    // case writes: cases in different modes add part to part, never a pair read as two
    // values.
    for (int t = 1; t <= 6; ++t) {
        vsy_HashTable* table = other->conc[t - 1];
        if (!table)
            continue;
        Presize(&lcase->conc[t - 1], table);
        vsy_HashTableInitIter(table);
        int node = 0;
        void* rec = nullptr;
        for (vsy_HashTableNextIter(table, &node, &rec); rec; vsy_HashTableNextIter(table, &node, &rec)) {
            double values[6];
            ReadConc(lcase, rec, t, values);
            AddConc(lcase, "vis_LCaseAddConcdv", node, t, values);
        }
    }

    bool entities = false;
    for (int s = 0; s < 2 && !entities; ++s)
        for (int t = 0; t < 10 && !entities; ++t)
            entities = other->distcount[s][t] > 0;
    entities = entities || other->elemcount[0] > 0 || other->elemcount[1] > 0;
    if (entities && !vis_GridFun_Check(lcase->gridfun, &lcase->ierr, "vis_LCaseAdd"))
        entities = false;

    for (int type = 1; type <= 10 && entities; ++type) {
        for (int enttype = 3; enttype >= 2; --enttype) {
            vsy_HashTable* table = DistTable(other, enttype, type);
            if (!table)
                continue;
            Presize(&lcase->dist[enttype - 2][type - 1], table);
            const int nvpn = kDistValues[type - 1];
            vsy_HashTableInitIter(table);
            int element = 0;
            void* value = nullptr;
            for (vsy_HashTableNextIter(table, &element, &value); value;
                 vsy_HashTableNextIter(table, &element, &value)) {
                auto* e = static_cast<Entry*>(value);
                for (int no = 1; no <= e->count; ++no) {
                    const Load* r = EntryLoad(e, no);
                    Ent ent;
                    if (!r || !CheckDist(lcase, "vis_LCaseAddDistdv", enttype, element, no, type, &ent))
                        continue;
                    Work add;
                    if (!add.zeros(static_cast<i64>(ent.nnode) * nvpn * lcase->mult)) {
                        Fail(lcase, "vis_LCaseAddDistdv", SYS_ERROR_MEMORY, "");
                        continue;
                    }
                    Read(lcase, r, nvpn, ent.nnode, nullptr, 0, add.data);
                    AddDist(lcase, "vis_LCaseAddDistdv", enttype, element, no, type, ent, add.data);
                }
            }
        }
    }

    for (int type = 1; type <= 2 && entities; ++type) {
        vsy_HashTable* table = other->elem[type - 1];
        if (!table)
            continue;
        Presize(&lcase->elem[type - 1], table);
        const int nvpn = kElemValues[type - 1];
        vsy_HashTableInitIter(table);
        int element = 0;
        void* value = nullptr;
        for (vsy_HashTableNextIter(table, &element, &value); value; vsy_HashTableNextIter(table, &element, &value)) {
            int nnode = 0;
            if (!CheckElem(lcase, "vis_LCaseAddElemdv", element, type, &nnode))
                continue;
            Work add;
            if (!add.zeros(static_cast<i64>(nnode) * nvpn * lcase->mult)) {
                Fail(lcase, "vis_LCaseAddElemdv", SYS_ERROR_MEMORY, "");
                continue;
            }
            Read(lcase, static_cast<Load*>(value), nvpn, nnode, nullptr, 0, add.data);
            AddElem(lcase, "vis_LCaseAddElemdv", element, type, nnode, add.data);
        }
    }

    if (other->accelflag) {
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 3; ++k)
                lcase->accel[3 * v + k] = v == 1 ? other->accel[3 * v + k] : lcase->factor * other->accel[3 * v + k];
        lcase->accelflag = 1;
    }
}

void vis_LCaseLoadFlag(vis_LCase* lcase, int* flag)
{
    int any = lcase->accelflag;
    for (int t = 0; t < 6; ++t)
        any |= lcase->concmax[t];
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 10; ++t)
            any |= lcase->distmax[s][t];
    any |= lcase->elemmax[0] | lcase->elemmax[1];
    *flag = any != 0;
}

// ==================================================================== face and edge loads

void vis_LCaseSetDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values)
{
    SetDistT(lcase, "vis_LCaseSetDistdv", enttype, element, no, type, values);
}

void vis_LCaseSetDist(vis_LCase* lcase, int enttype, int element, int no, int type, const float* values)
{
    SetDistT(lcase, "vis_LCaseSetDist", enttype, element, no, type, values);
}

void vis_LCaseDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, int layout, double* values)
{
    GetDistT(lcase, "vis_LCaseDistdv", enttype, element, no, type, layout, values);
}

void vis_LCaseDist(vis_LCase* lcase, int enttype, int element, int no, int type, int layout, float* values)
{
    GetDistT(lcase, "vis_LCaseDist", enttype, element, no, type, layout, values);
}

void vis_LCaseAddDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values)
{
    static const char* const name = "vis_LCaseAddDistdv";
    Ent ent;
    if (CheckDist(lcase, name, enttype, element, no, type, &ent))
        AddDist(lcase, name, enttype, element, no, type, ent, values);
}

void vis_LCaseAddDistCentdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values)
{
    static const char* const name = "vis_LCaseAddDistCentdv";
    Ent ent;
    if (!CheckDist(lcase, name, enttype, element, no, type, &ent))
        return;
    const i64 per = static_cast<i64>(kDistValues[type - 1]) * lcase->mult;
    const i64 count = ent.nnode * per;
    Work full;
    if (!full.zeros(count)) {
        Fail(lcase, name, SYS_ERROR_MEMORY, "");
        return;
    }
    for (i64 i = 0; i < count; ++i)
        full.data[i] = values[i % per];
    AddDist(lcase, name, enttype, element, no, type, ent, full.data);
}

void vis_LCaseAddDistCorndv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values)
{
    static const char* const name = "vis_LCaseAddDistCorndv";
    Ent ent;
    if (!CheckDist(lcase, name, enttype, element, no, type, &ent))
        return;
    const int per = kDistValues[type - 1] * lcase->mult;
    Work full;
    if (!full.zeros(static_cast<i64>(ent.nnode) * per)) {
        Fail(lcase, name, SYS_ERROR_MEMORY, "");
        return;
    }
    if (ent.nnode > 0) {
        if (ent.shape == VIS_SHAPE_LINE) {
            vsy_DoubleCopy(values, full.data, per);
            vsy_DoubleCopy(values + per, full.data + static_cast<i64>(ent.nnode - 1) * per, per);
        } else {
            int corners = 0;
            vis_ShapeNumCorn(ent.shape, ent.nnode, &corners);
            if (corners > ent.nnode)
                corners = ent.nnode;
            vsy_DoubleCopy(values, full.data, static_cast<i64>(corners) * per);
        }
        if (ent.maxi > 2)
            vis_ShapeMidsidedv(ent.shape, ent.maxi, ent.maxj, 0, per, full.data);
    }
    AddDist(lcase, name, enttype, element, no, type, ent, full.data);
}

void vis_LCaseSetDistTId(vis_LCase* lcase, int enttype, int element, int no, int type, const int* tids)
{
    static const char* const name = "vis_LCaseSetDistTId";
    Ent ent;
    if (CheckDist(lcase, name, enttype, element, no, type, &ent) &&
        SetTIds(lcase, name, FindDist(lcase, enttype, element, no, type), tids))
        ++lcase->disttid[type - 1];
}

void vis_LCaseDistTId(vis_LCase* lcase, int enttype, int element, int no, int type, int* tids)
{
    static const char* const name = "vis_LCaseDistTId";
    Ent ent;
    if (CheckDist(lcase, name, enttype, element, no, type, &ent))
        GetTIds(lcase, name, FindDist(lcase, enttype, element, no, type), tids);
}

void vis_LCaseDistFlag(vis_LCase* lcase, int enttype, int element, int type, int* mask)
{
    *mask = 0;
    Entry* e = FindEntry(lcase, enttype, element, type);
    if (!e)
        return;
    unsigned bits = 0;
    int beyond = 0;
    for (int no = 1; no <= e->count; ++no) {
        if (!EntryLoad(e, no))
            continue;
        if (no <= 32)
            bits |= 1u << (no - 1);
        else if (!beyond)
            beyond = no;
    }
    *mask = static_cast<int>(bits);
    if (beyond)
        Failf(lcase, "vis_LCaseDistFlag", SYS_ERROR_VALUE, "no= %d", beyond);
}

void vis_LCaseDistType(vis_LCase* lcase, int enttype, int element, int no, int* count, int* types)
{
    *count = 0;
    for (int t = 1; t <= 10; ++t)
        if (FindDist(lcase, enttype, element, no, t))
            types[(*count)++] = t;
}

void vis_LCaseDistMax(vis_LCase* lcase, int enttype, int type, int* max)
{
    if (DistTypes(enttype, type))
        *max = lcase->distmax[enttype - 2][type - 1];
}

void vis_LCaseDistInitIter(vis_LCase* lcase, int enttype, int type)
{
    InitIter(DistTable(lcase, enttype, type));
}

void vis_LCaseDistNextIter(vis_LCase* lcase, int enttype, int type, int* element)
{
    NextIter(DistTable(lcase, enttype, type), element);
}

void vis_LCaseDistNum(vis_LCase* lcase, int enttype, int type, int* count, std::int64_t* values)
{
    *count = 0;
    *values = 0;
    if (!DistTypes(enttype, type))
        return;
    *count = lcase->distcount[enttype - 2][type - 1];
    *values = lcase->distvalues[enttype - 2][type - 1];
}

void vis_LCaseDistNumTId(vis_LCase* lcase, int type, int* count)
{
    *count = type >= 1 && type <= 10 ? lcase->disttid[type - 1] : 0;
}

void vis_LCaseClearDist(vis_LCase* lcase, int type)
{
    if (type < 0 || type > 10) {
        Failf(lcase, "vis_LCaseClearDist", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    for (int t = type == 0 ? 0 : type - 1; t < (type == 0 ? 10 : type); ++t)
        ClearDistType(lcase, t);
}

// ==================================================================== element loads

void vis_LCaseSetElemdv(vis_LCase* lcase, int element, int type, const double* values)
{
    static const char* const name = "vis_LCaseSetElemdv";
    int nnode = 0;
    if (CheckElem(lcase, name, element, type, &nnode))
        SetElem(lcase, name, element, type, nnode, values);
}

void vis_LCaseElemdv(vis_LCase* lcase, int element, int type, double* values)
{
    int nnode = 0;
    if (!CheckElem(lcase, "vis_LCaseElemdv", element, type, &nnode))
        return;
    const int nvpn = kElemValues[type - 1];
    Zero(values, static_cast<i64>(nnode) * nvpn * lcase->mult);
    Read(lcase, FindElem(lcase, element, type), nvpn, nnode, nullptr, 0, values);
}

void vis_LCaseAddElemdv(vis_LCase* lcase, int element, int type, const double* values)
{
    static const char* const name = "vis_LCaseAddElemdv";
    int nnode = 0;
    if (CheckElem(lcase, name, element, type, &nnode))
        AddElem(lcase, name, element, type, nnode, values);
}

void vis_LCaseSetElemTId(vis_LCase* lcase, int element, int type, const int* tids)
{
    static const char* const name = "vis_LCaseSetElemTId";
    int nnode = 0;
    if (CheckElem(lcase, name, element, type, &nnode) && SetTIds(lcase, name, FindElem(lcase, element, type), tids))
        ++lcase->elemtid[type - 1];
}

void vis_LCaseElemTId(vis_LCase* lcase, int element, int type, int* tids)
{
    static const char* const name = "vis_LCaseElemTId";
    int nnode = 0;
    if (CheckElem(lcase, name, element, type, &nnode))
        GetTIds(lcase, name, FindElem(lcase, element, type), tids);
}

void vis_LCaseElemFlag(vis_LCase* lcase, int element, int type, int* flag)
{
    *flag = FindElem(lcase, element, type) != nullptr;
}

void vis_LCaseElemType(vis_LCase* lcase, int element, int* count, int* types)
{
    *count = 0;
    for (int t = 1; t <= 2; ++t)
        if (FindElem(lcase, element, t))
            types[(*count)++] = t;
}

void vis_LCaseElemMax(vis_LCase* lcase, int type, int* max)
{
    if (type >= 1 && type <= 2)
        *max = lcase->elemmax[type - 1];
}

void vis_LCaseElemInitIter(vis_LCase* lcase, int type)
{
    if (type >= 1 && type <= 2)
        InitIter(lcase->elem[type - 1]);
}

void vis_LCaseElemNextIter(vis_LCase* lcase, int type, int* element)
{
    NextIter(type >= 1 && type <= 2 ? lcase->elem[type - 1] : nullptr, element);
}

void vis_LCaseElemNum(vis_LCase* lcase, int type, int* count, std::int64_t* values)
{
    *count = 0;
    *values = 0;
    if (type < 1 || type > 2)
        return;
    *count = lcase->elemcount[type - 1];
    *values = lcase->elemvalues[type - 1];
}

void vis_LCaseElemNumTId(vis_LCase* lcase, int type, int* count)
{
    *count = type >= 1 && type <= 2 ? lcase->elemtid[type - 1] : 0;
}

void vis_LCaseClearElem(vis_LCase* lcase, int type)
{
    if (type < 0 || type > 2) {
        Failf(lcase, "vis_LCaseClearElem", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    for (int t = type == 0 ? 0 : type - 1; t < (type == 0 ? 2 : type); ++t)
        ClearElemType(lcase, t);
}
