#include "kit/model/objects/vis_LCase.h"

#include <algorithm>
#include <climits>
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

// ---------------------------------------------------------------- stores

} // namespace

namespace {

// What a store holds a slot: nv concentrated values, or a record of recsize bytes (a face
// or edge entry, an element load) that owns what it points to.
struct Kind
{
    int nv;
    int recsize;
    void (*freerec)(void* record);                // frees what the record owns
    bool (*copyrec)(const void* from, void* to); // copies into an empty record; false without memory
};

} // namespace

// The loads of one kind keyed by node or element (from 1), one slot each in the order the
// keys came. The keys are found through a dense index (key -> slot + 1) while they are
// dense enough for it, else through a hash table. A concentrated store keeps nv values a
// slot (real parts; imaginary parts and table ids from their first store on); a record
// store one record a slot (face, edge and element loads), in one array. A store held by
// several cases is copied by the first of them that changes it. Slots beyond the count
// are not initialised (growth leaves the pages of unused room untouched).
struct vis_LCaseStore
{
    int refs;  // cases holding it
    const Kind* kind;
    int nv;    // concentrated: values per node; 0 for a record store
    int count; // keys held
    int room;  // slots allocated
    int cap;   // dense index: entries of `at` (keys below cap)
    int* at;
    vsy_IntHash* hash; // the index once keys came too sparse for `at`
    int* sorted;       // a hashed store's keys ascending, made for walks; null when stale
    int extra;         // an imaginary part or a table id was stored
    double* re;        // concentrated: nv real parts a slot
    double* im;        // nv imaginary parts a slot, null until one is stored
    int* tid;          // 2 nv table ids a slot (real, then imaginary), null until one is stored
    char* recs;        // record stores: a record a slot
};

namespace {

using Store = vis_LCaseStore;

// A node below this (or below four times the nodes held plus it) goes into the dense index;
// elements always do (their loads are checked against the mesh first).
constexpr i64 kDenseSlack = 65536;

Store* NewStore(const Kind* kind)
{
    auto* s = static_cast<Store*>(vsy_Malloc(sizeof(Store)));
    if (!s)
        return nullptr;
    std::memset(static_cast<void*>(s), 0, sizeof(Store));
    s->refs = 1;
    s->kind = kind;
    s->nv = kind->nv;
    return s;
}

void* Rec(const Store* s, int slot)
{
    return s->recs + static_cast<i64>(slot) * s->kind->recsize;
}

void FreeStore(Store* s)
{
    for (int i = 0; s->recs && i < s->count; ++i)
        s->kind->freerec(Rec(s, i));
    vsy_Free(s->at);
    vsy_IntHashEnd(s->hash);
    vsy_Free(s->sorted);
    vsy_Free(s->re);
    vsy_Free(s->im);
    vsy_Free(s->tid);
    vsy_Free(s->recs);
    vsy_Free(s);
}

// Lets go of a case's hold on *s.
void Release(Store** s)
{
    if (*s && --(*s)->refs == 0)
        FreeStore(*s);
    *s = nullptr;
}

int Count(const Store* s) { return s ? s->count : 0; }

// The slot of a key, -1 when the store does not hold it.
int Slot(const Store* s, int key)
{
    if (!s || key < 1)
        return -1;
    if (!s->hash)
        return key < s->cap ? s->at[key] - 1 : -1;
    int v = 0;
    vsy_IntHashLookup(s->hash, key, &v);
    return v - 1;
}

// Grows an array of `room` slots of `per` items of `size` bytes to `grown` slots, the new
// ones zero when asked. False (array unchanged) without memory.
bool GrowSlots(void** array, int room, int grown, int per, std::size_t size, bool zero)
{
    void* a = vsy_ReallocArray(*array, static_cast<i64>(grown) * per, size);
    if (!a)
        return false;
    if (zero)
        std::memset(static_cast<char*>(a) + static_cast<i64>(room) * per * size, 0,
                    static_cast<std::size_t>(static_cast<i64>(grown - room) * per * size));
    *array = a;
    return true;
}

// Room for n slots in every array the store keeps.
bool Reserve(Store* s, int n)
{
    if (n <= s->room)
        return true;
    i64 grown = static_cast<i64>(s->room) + s->room / 2 + 16;
    if (grown < n)
        grown = n;
    if (grown > INT_MAX)
        grown = INT_MAX;
    const int g = static_cast<int>(grown);
    if (s->nv > 0) {
        if (!GrowSlots(reinterpret_cast<void**>(&s->re), s->room, g, s->nv, sizeof(double), false))
            return false;
        if (s->im && !GrowSlots(reinterpret_cast<void**>(&s->im), s->room, g, s->nv, sizeof(double), false))
            return false;
        if (s->tid && !GrowSlots(reinterpret_cast<void**>(&s->tid), s->room, g, 2 * s->nv, sizeof(int), false))
            return false;
    } else if (!GrowSlots(reinterpret_cast<void**>(&s->recs), s->room, g, s->kind->recsize, 1, false)) {
        return false;
    }
    s->room = g;
    return true;
}

// Moves the dense index into a hash table.
bool ToHash(Store* s)
{
    vsy_IntHash* h = vsy_IntHashBegin();
    if (!h)
        return false;
    vsy_IntHashDef(h, s->count + 1);
    for (int k = 1; k < s->cap && h->ierr == 0; ++k)
        if (s->at[k])
            vsy_IntHashInsert(h, k, s->at[k]);
    if (h->ierr != 0) {
        vsy_IntHashEnd(h);
        return false;
    }
    vsy_Free(s->at);
    s->at = nullptr;
    s->cap = 0;
    s->hash = h;
    return true;
}

// Makes the dense index reach key when the keys stay dense enough (or are bounded by the
// mesh); false when the store is (or has to become) hashed, or memory fails for the growth.
bool Cover(Store* s, int key, bool bounded, bool* failed)
{
    *failed = false;
    if (s->hash)
        return false;
    if (key < s->cap)
        return true;
    const i64 bound = bounded ? static_cast<i64>(INT_MAX) - 1 : 4 * static_cast<i64>(s->count) + kDenseSlack;
    if (key > bound)
        return false;
    i64 cap = static_cast<i64>(s->cap) + s->cap / 2;
    if (cap > bound + 1)
        cap = bound + 1;
    if (cap < static_cast<i64>(key) + 1)
        cap = static_cast<i64>(key) + 1;
    if (cap > INT_MAX)
        return false;
    if (!GrowSlots(reinterpret_cast<void**>(&s->at), s->cap, static_cast<int>(cap), 1, sizeof(int), true)) {
        *failed = true;
        return false;
    }
    s->cap = static_cast<int>(cap);
    return true;
}

// Enters a key the store does not hold (an element of the mesh when bounded); its slot
// (zero numbers, no record), or -1 when memory fails (store unchanged).
int AddKey(Store* s, int key, bool bounded)
{
    if (s->count == INT_MAX || !Reserve(s, s->count + 1))
        return -1;
    bool failed = false;
    if (Cover(s, key, bounded, &failed)) {
        s->at[key] = s->count + 1;
    } else {
        if (failed || (!s->hash && !ToHash(s)))
            return -1;
        vsy_IntHashInsert(s->hash, key, s->count + 1);
        int v = 0;
        vsy_IntHashLookup(s->hash, key, &v);
        if (v != s->count + 1)
            return -1;
    }
    vsy_Free(s->sorted);
    s->sorted = nullptr;
    const int slot = s->count++;
    const i64 nv = s->nv;
    if (nv > 0) {
        vsy_DoubleZero(s->re + slot * nv, nv);
        if (s->im)
            vsy_DoubleZero(s->im + slot * nv, nv);
        if (s->tid)
            std::memset(s->tid + slot * 2 * nv, 0, static_cast<std::size_t>(2 * nv) * sizeof(int));
    } else {
        std::memset(Rec(s, slot), 0, static_cast<std::size_t>(s->kind->recsize));
    }
    return slot;
}

// The smallest key above `after` (0 when none), keys ascending through the dense index or
// the sorted keys of a hashed store.
int NextKey(Store* s, int after)
{
    if (!s || s->count == 0)
        return 0;
    if (!s->hash) {
        for (int k = after < 0 ? 1 : after + 1; k < s->cap; ++k)
            if (s->at[k])
                return k;
        return 0;
    }
    if (!s->sorted) {
        s->sorted = static_cast<int*>(vsy_MallocArray(s->count, sizeof(int)));
        if (!s->sorted)
            return 0;
        vsy_IntHashInitIter(s->hash);
        int n = 0, key = 0, v = 0;
        for (vsy_IntHashNextIter(s->hash, &key, &v); v != 0 && n < s->count; vsy_IntHashNextIter(s->hash, &key, &v))
            s->sorted[n++] = key;
        std::sort(s->sorted, s->sorted + n);
    }
    const int* end = s->sorted + s->count;
    const int* it = std::upper_bound(static_cast<const int*>(s->sorted), end, after);
    return it == end ? 0 : *it;
}

// A copy of a store held by one case; null without memory.
Store* Copy(const Store* s)
{
    Store* c = NewStore(s->kind);
    if (!c)
        return nullptr;
    bool ok = Reserve(c, s->count);
    if (ok && s->hash) {
        c->hash = vsy_IntHashBegin();
        ok = c->hash != nullptr;
        if (ok) {
            vsy_IntHashDef(c->hash, s->count + 1);
            vsy_IntHashInitIter(s->hash);
            int key = 0, v = 0;
            for (vsy_IntHashNextIter(s->hash, &key, &v); v != 0 && c->hash->ierr == 0;
                 vsy_IntHashNextIter(s->hash, &key, &v))
                vsy_IntHashInsert(c->hash, key, v);
            ok = c->hash->ierr == 0;
        }
    } else if (ok && s->cap > 0) {
        c->at = static_cast<int*>(vsy_MallocArray(s->cap, sizeof(int)));
        ok = c->at != nullptr;
        if (ok) {
            std::memcpy(c->at, s->at, static_cast<std::size_t>(s->cap) * sizeof(int));
            c->cap = s->cap;
        }
    }
    const i64 n = s->count;
    if (ok && s->nv > 0 && n > 0) {
        std::memcpy(c->re, s->re, static_cast<std::size_t>(n * s->nv) * sizeof(double));
        if (s->im) {
            c->im = static_cast<double*>(vsy_MallocArray(static_cast<i64>(c->room) * s->nv, sizeof(double)));
            ok = c->im != nullptr;
            if (ok) {
                vsy_DoubleZero(c->im, static_cast<i64>(c->room) * s->nv);
                std::memcpy(c->im, s->im, static_cast<std::size_t>(n * s->nv) * sizeof(double));
            }
        }
        if (ok && s->tid) {
            c->tid = static_cast<int*>(vsy_MallocArray(static_cast<i64>(c->room) * 2 * s->nv, sizeof(int)));
            ok = c->tid != nullptr;
            if (ok) {
                std::memset(c->tid, 0, static_cast<std::size_t>(c->room) * 2 * s->nv * sizeof(int));
                std::memcpy(c->tid, s->tid, static_cast<std::size_t>(n * 2 * s->nv) * sizeof(int));
            }
        }
    }
    // The count grows record by record, so that a failure frees only the records made.
    for (int i = 0; ok && i < s->count; ++i) {
        if (s->nv == 0)
            ok = s->kind->copyrec(Rec(s, i), Rec(c, i));
        if (ok)
            c->count = i + 1;
    }
    if (!ok) {
        FreeStore(c);
        return nullptr;
    }
    c->count = s->count;
    c->extra = s->extra;
    return c;
}

// Makes *s the case's own store before a change: a new one when absent, a copy when
// shared. False (reported) without memory.
bool Own(vis_LCase* lc, const char* name, Store** s, const Kind* kind)
{
    Store* mine = *s;
    if (mine && mine->refs == 1)
        return true;
    Store* made = mine ? Copy(mine) : NewStore(kind);
    if (!made) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return false;
    }
    Release(s);
    *s = made;
    return true;
}

// The slot of a key in the case's own store *s (made, or copied from a shared one, first),
// entered when absent (*added then true); -1 (reported) without memory.
int OwnSlot(vis_LCase* lc, const char* name, Store** s, const Kind* kind, int key, bool bounded, bool* added)
{
    *added = false;
    if (!Own(lc, name, s, kind))
        return -1;
    int slot = Slot(*s, key);
    if (slot >= 0)
        return slot;
    slot = AddKey(*s, key, bounded);
    if (slot < 0) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return -1;
    }
    *added = true;
    return slot;
}

// Takes over another case's store in place of an empty one of this case.
void Share(Store** mine, Store* theirs)
{
    Release(mine);
    ++theirs->refs;
    *mine = theirs;
}

// A case's iteration over a store: the next key after the cursor, the cursor moved on
// (-1 at the end, where it stays until the iteration starts again).
int Walk(Store* s, int* cursor)
{
    if (*cursor < 0)
        return 0;
    const int key = NextKey(s, *cursor);
    *cursor = key == 0 ? -1 : key;
    return key;
}

// ---------------------------------------------------------------- concentrated loads

const Kind kConcKinds[6] = {{3, 0, nullptr, nullptr}, {3, 0, nullptr, nullptr}, {1, 0, nullptr, nullptr},
                            {1, 0, nullptr, nullptr}, {1, 0, nullptr, nullptr}, {3, 0, nullptr, nullptr}};

int ConcSlot(const vis_LCase* lc, int node, int type)
{
    return Slot(lc->conc[type - 1], node);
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

// The array of imaginary parts or of table ids of a concentrated store, made (zero) on
// first use; null without memory.
template <class T> T* Extra(T** array, const Store* s, int per)
{
    if (!*array) {
        const i64 n = static_cast<i64>(s->room) * per;
        *array = static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T)));
        if (*array)
            std::memset(*array, 0, static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(T));
    }
    return *array;
}

// The nodes carrying a force or a moment, counted again from types 1 and 2.
void CountForceMoment(vis_LCase* lc)
{
    int n = 0;
    for (int k = 0;;) {
        const int a = NextKey(lc->conc[0], k), b = NextKey(lc->conc[1], k);
        k = a == 0 ? b : (b == 0 || a < b ? a : b);
        if (k == 0)
            break;
        ++n;
    }
    lc->fmcount = n;
}

// Stores the concentrated values of a node (checked) by the complex mode.
void SetConc(vis_LCase* lc, const char* name, int node, int type, const double* values)
{
    const int nv = kConcValues[type - 1];
    bool added = false;
    const int slot = OwnSlot(lc, name, &lc->conc[type - 1], &kConcKinds[type - 1], node, false, &added);
    if (slot < 0)
        return;
    Store* s = lc->conc[type - 1];
    if (added && type <= 2 && Slot(lc->conc[2 - type], node) < 0)
        ++lc->fmcount;
    if (node > lc->concmax[type - 1])
        lc->concmax[type - 1] = node;
    double* im = nullptr;
    if (SelectsImag(lc)) {
        im = Extra(&s->im, s, nv);
        if (!im) {
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return;
        }
        s->extra = 1;
    }
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lc))
            s->re[static_cast<i64>(slot) * nv + i] = values[i * lc->mult];
        if (im)
            im[static_cast<i64>(slot) * nv + i] = values[ImagAt(lc, i)];
    }
}

// The values of a slot (-1: none) as lc's complex mode selects them.
template <class T> void ReadConc(const vis_LCase* lc, const Store* s, int slot, int type, T* values)
{
    const int nv = kConcValues[type - 1];
    for (int i = 0; i < nv * lc->mult; ++i)
        values[i] = T(0);
    if (slot < 0)
        return;
    for (int i = 0; i < nv; ++i) {
        const i64 at = static_cast<i64>(slot) * nv + i;
        if (SelectsReal(lc))
            values[i * lc->mult] = static_cast<T>(s->re[at]);
        if (SelectsImag(lc))
            values[ImagAt(lc, i)] = static_cast<T>(s->im ? s->im[at] : 0.0);
    }
}

template <class T> void AddConc(vis_LCase* lc, const char* name, int node, int type, const T* values)
{
    if (!CheckConc(lc, name, node, type, 6))
        return;
    double sum[6];
    ReadConc(lc, lc->conc[type - 1], ConcSlot(lc, node, type), type, sum);
    for (int i = 0; i < kConcValues[type - 1] * lc->mult; ++i)
        sum[i] += lc->factor * static_cast<double>(values[i]);
    SetConc(lc, name, node, type, sum);
}

void ClearConcType(vis_LCase* lc, int t)
{
    Release(&lc->conc[t]);
    lc->concmax[t] = 0;
}

// ---------------------------------------------------------------- load records

// The load of one face, edge or element. One value per node is held in the record itself
// when there is one node, or, on a face or edge, when every node has the same value (flat:
// a pressure given for the whole face); otherwise each part is an array of nnode * nvpn
// numbers, node-major.
struct Load
{
    int nnode; // 0 until numbers are stored
    short nvpn;
    short flat;
    int tid[2]; // real and imaginary table id
    union {
        double* part[2];
        double value[2];
    } u;
};

bool InPlace(const Load* r) { return r->nvpn == 1 && (r->nnode == 1 || r->flat); }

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

// Copies a load's numbers into `to` (a copy of its fields); false (to without arrays)
// without memory.
bool CopyParts(const Load* from, Load* to)
{
    *to = *from;
    if (InPlace(from))
        return true;
    to->u.part[0] = to->u.part[1] = nullptr;
    const i64 count = static_cast<i64>(from->nnode) * from->nvpn;
    for (int part = 0; part < 2; ++part) {
        if (!from->u.part[part] || count <= 0)
            continue;
        to->u.part[part] = static_cast<double*>(vsy_MallocArray(count, sizeof(double)));
        if (!to->u.part[part]) {
            vsy_Free(to->u.part[0]);
            to->u.part[0] = nullptr;
            return false;
        }
        std::memcpy(to->u.part[part], from->u.part[part], static_cast<std::size_t>(count) * sizeof(double));
    }
    return true;
}

Load* NewLoad()
{
    auto* r = static_cast<Load*>(vsy_Malloc(sizeof(Load)));
    if (r)
        std::memset(static_cast<void*>(r), 0, sizeof(Load));
    return r;
}

// The element loads' store records.
void FreeLoadParts(void* record) { FreeParts(static_cast<Load*>(record)); }
bool CopyLoadParts(const void* from, void* to) { return CopyParts(static_cast<const Load*>(from), static_cast<Load*>(to)); }
const Kind kLoadKind = {0, static_cast<int>(sizeof(Load)), FreeLoadParts, CopyLoadParts};

double PartValue(const Load* r, int part, i64 i)
{
    if (InPlace(r))
        return r->u.value[part];
    return r->u.part[part] ? r->u.part[part][i] : 0.0;
}

// Element entry of a face or edge store: the element's face or edge count and its loads.
// While one face or edge is loaded its load is held in the entry; with more, the entry
// refers to `count` references (null for an unloaded face or edge).
struct Entry
{
    int count;
    int no; // the one loaded face or edge, 0 when `many` is in use
    union {
        Load one;
        Load** many;
    };
};

void FreeEntry(void* entry)
{
    auto* e = static_cast<Entry*>(entry);
    if (e->no > 0) {
        FreeParts(&e->one);
        return;
    }
    for (int i = 0; i < e->count; ++i)
        if (e->many[i])
            FreeLoad(e->many[i]);
    vsy_Free(e->many);
}

bool CopyEntry(const void* entry, void* into)
{
    const auto* from = static_cast<const Entry*>(entry);
    auto* e = static_cast<Entry*>(into);
    e->count = from->count;
    e->no = from->no;
    if (from->no > 0)
        return CopyParts(&from->one, &e->one);
    e->many = static_cast<Load**>(vsy_MallocArray(from->count, sizeof(Load*)));
    if (!e->many)
        return false;
    for (int i = 0; i < from->count; ++i)
        e->many[i] = nullptr;
    for (int i = 0; i < from->count; ++i) {
        if (!from->many[i])
            continue;
        e->many[i] = NewLoad();
        if (!e->many[i] || !CopyParts(from->many[i], e->many[i])) {
            vsy_Free(e->many[i]);
            e->many[i] = nullptr;
            FreeEntry(e);
            return false;
        }
    }
    return true;
}

const Kind kEntryKind = {0, static_cast<int>(sizeof(Entry)), FreeEntry, CopyEntry};

Load* EntryLoad(Entry* e, int no)
{
    if (!e || no < 1 || no > e->count)
        return nullptr;
    if (e->no > 0)
        return no == e->no ? &e->one : nullptr;
    return e->many[no - 1];
}

bool DistTypes(int enttype, int type) { return (enttype == 2 || enttype == 3) && type >= 1 && type <= 10; }

Store* DistStore(const vis_LCase* lc, int enttype, int type)
{
    return DistTypes(enttype, type) ? lc->dist[enttype - 2][type - 1] : nullptr;
}

Entry* FindEntry(const vis_LCase* lc, int enttype, int element, int type)
{
    Store* s = DistStore(lc, enttype, type);
    const int slot = Slot(s, element);
    return slot < 0 ? nullptr : static_cast<Entry*>(Rec(s, slot));
}

Load* FindDist(const vis_LCase* lc, int enttype, int element, int no, int type)
{
    return EntryLoad(FindEntry(lc, enttype, element, type), no);
}

Load* FindElem(const vis_LCase* lc, int element, int type)
{
    if (type < 1 || type > 2)
        return nullptr;
    Store* s = lc->elem[type - 1];
    const int slot = Slot(s, element);
    return slot < 0 ? nullptr : static_cast<Load*>(Rec(s, slot));
}

// Whether `values` (n nodes of one value, in lc's layout) hold one number per selected part.
bool Flat(const vis_LCase* lc, int n, const double* values)
{
    for (int part = 0; part < 2; ++part) {
        if (part == 0 ? !SelectsReal(lc) : !SelectsImag(lc))
            continue;
        const double first = values[part == 0 ? 0 : ImagAt(lc, 0)];
        for (i64 i = 1; i < n; ++i)
            if (std::memcmp(&values[part == 0 ? i * lc->mult : ImagAt(lc, i)], &first, sizeof(double)) != 0)
                return false;
    }
    return true;
}

// Gives a flat load arrays of numbers (every node the one value) for the parts that lc's
// mode selects or that hold a number; false without memory (the load unchanged).
bool Unflatten(const vis_LCase* lc, Load* r)
{
    double* part[2] = {nullptr, nullptr};
    for (int p = 0; p < 2; ++p) {
        const double zero = 0.0;
        if (!(p == 0 ? SelectsReal(lc) : SelectsImag(lc)) && std::memcmp(&r->u.value[p], &zero, sizeof zero) == 0)
            continue;
        part[p] = static_cast<double*>(vsy_MallocArray(r->nnode, sizeof(double)));
        if (!part[p]) {
            vsy_Free(part[0]);
            return false;
        }
        for (int i = 0; i < r->nnode; ++i)
            part[p][i] = r->u.value[p];
    }
    r->flat = 0;
    r->u.part[0] = part[0];
    r->u.part[1] = part[1];
    return true;
}

// Stores the numbers of a load of n nodes and nvpn values per node by the complex mode;
// a change of the load's size drops both parts first. A face or edge load (flat allowed)
// of one value per node keeps equal values in place. Returns the change of the load's
// value count (nodes times values per node).
i64 Keep(vis_LCase* lc, const char* name, Load* r, int n, int nvpn, bool flat, const double* values)
{
    if (!SelectsReal(lc) && !SelectsImag(lc))
        return 0;
    const i64 before = static_cast<i64>(r->nnode) * r->nvpn;
    const i64 count = static_cast<i64>(n) * nvpn;
    if (r->nnode != n || r->nvpn != nvpn) {
        FreeParts(r);
        r->nnode = n;
        r->nvpn = static_cast<short>(nvpn);
        r->flat = static_cast<short>(flat && nvpn == 1 && n > 1 && Flat(lc, n, values));
    } else if (r->flat && !Flat(lc, n, values) && !Unflatten(lc, r)) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return count - before;
    }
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
    bool added = false;
    const int slot = OwnSlot(lc, name, &lc->dist[s][t], &kEntryKind, element, true, &added);
    if (slot < 0)
        return nullptr;
    auto* e = static_cast<Entry*>(Rec(lc->dist[s][t], slot));
    if (added) {
        e->count = ent.nument;
        e->no = no;
        ++lc->distcount[s][t];
        return &e->one;
    }
    if (no > e->count) {
        // The element has more faces or edges now than when its first load was set.
        Failf(lc, name, SYS_ERROR_VALUE, "no= %d", no);
        return nullptr;
    }
    if (Load* r = EntryLoad(e, no))
        return r;
    Load* r = NewLoad();
    if (!r) {
        Fail(lc, name, SYS_ERROR_MEMORY, "");
        return nullptr;
    }
    if (e->no > 0) {
        // A second face or edge: the entry turns to references.
        auto** many = static_cast<Load**>(vsy_MallocArray(e->count, sizeof(Load*)));
        Load* held = many ? NewLoad() : nullptr;
        if (!held) {
            vsy_Free(many);
            vsy_Free(r);
            Fail(lc, name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        for (int i = 0; i < e->count; ++i)
            many[i] = nullptr;
        *held = e->one;
        many[e->no - 1] = held;
        e->no = 0;
        e->many = many;
    }
    e->many[no - 1] = r;
    ++lc->distcount[s][t];
    return r;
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
    if (SelectsImag(lc))
        lc->dist[s][t]->extra = 1;
    lc->distvalues[s][t] += Keep(lc, name, r, ent.nnode, kDistValues[t], true, values);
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
    bool added = false;
    const int slot = OwnSlot(lc, name, &lc->elem[type - 1], &kLoadKind, element, true, &added);
    if (slot < 0)
        return;
    Store* s = lc->elem[type - 1];
    if (added)
        ++lc->elemcount[type - 1];
    if (element > lc->elemmax[type - 1])
        lc->elemmax[type - 1] = element;
    if (SelectsImag(lc))
        s->extra = 1;
    lc->elemvalues[type - 1] +=
        Keep(lc, name, static_cast<Load*>(Rec(s, slot)), nnode, kElemValues[type - 1], false, values);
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

// ---------------------------------------------------------------- clearing

void ClearDistType(vis_LCase* lc, int t)
{
    for (int s = 0; s < 2; ++s) {
        Release(&lc->dist[s][t]);
        lc->distmax[s][t] = 0;
        lc->distcount[s][t] = 0;
        lc->distvalues[s][t] = 0;
    }
}

void ClearElemType(vis_LCase* lc, int t)
{
    Release(&lc->elem[t]);
    lc->elemmax[t] = 0;
    lc->elemcount[t] = 0;
    lc->elemvalues[t] = 0;
}

// Whether this case, empty of a kind of loads, can take over another case's store of them
// as they are: added with factor 1 in the real parts only, what vis_LCaseAdd would make.
bool Shareable(const vis_LCase* lc, const vis_LCase* other, const Store* mine, const Store* theirs)
{
    return lc != other && theirs && theirs->count > 0 && !theirs->extra && Count(mine) == 0 &&
           lc->complexmode == 1 && lc->factor == 1.0;
}

// Sizes an empty store of this case (made when absent) for the keys of another's that are
// about to be added to it. A store that cannot be made or sized is left to grow as usual.
void Presize(Store** s, const Store* from)
{
    if (Count(from) == 0 || Count(*s) != 0 || (*s && (*s)->refs > 1))
        return;
    if (!*s && !(*s = NewStore(from->kind)))
        return;
    Reserve(*s, from->count);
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
    for (int t = 0; t < 6; ++t)
        ClearConcType(lcase, t);
    lcase->fmcount = 0;
    for (int t = 0; t < 10; ++t)
        ClearDistType(lcase, t);
    for (int t = 0; t < 2; ++t)
        ClearElemType(lcase, t);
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
        ReadConc(lcase, lcase->conc[type - 1], ConcSlot(lcase, node, type), type, values);
}

void vis_LCaseConc(vis_LCase* lcase, int node, int type, float* values)
{
    if (CheckConc(lcase, "vis_LCaseConc", node, type, 6))
        ReadConc(lcase, lcase->conc[type - 1], ConcSlot(lcase, node, type), type, values);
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
    if (ConcSlot(lcase, node, type) < 0) {
        Fail(lcase, name, SYS_ERROR_OPERATION, "");
        return;
    }
    const int nv = kConcValues[type - 1];
    if (!Own(lcase, name, &lcase->conc[type - 1], &kConcKinds[type - 1]))
        return;
    Store* s = lcase->conc[type - 1];
    int* ids = Extra(&s->tid, s, 2 * nv);
    if (!ids) {
        Fail(lcase, name, SYS_ERROR_MEMORY, "");
        return;
    }
    s->extra = 1;
    int* at = ids + static_cast<i64>(ConcSlot(lcase, node, type)) * 2 * nv;
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lcase))
            at[i] = tids[i * lcase->mult];
        if (SelectsImag(lcase))
            at[nv + i] = tids[ImagAt(lcase, i)];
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
    const Store* s = lcase->conc[type - 1];
    const int slot = ConcSlot(lcase, node, type);
    if (slot < 0 || !s->tid)
        return;
    const int* at = s->tid + static_cast<i64>(slot) * 2 * nv;
    for (int i = 0; i < nv; ++i) {
        if (SelectsReal(lcase))
            tids[i * lcase->mult] = at[i];
        if (SelectsImag(lcase))
            tids[ImagAt(lcase, i)] = at[nv + i];
    }
}

void vis_LCaseConcFlag(vis_LCase* lcase, int node, int type, int* flag)
{
    if (!CheckConc(lcase, "vis_LCaseConcFlag", node, type, 7))
        return;
    if (type == 7) {
        *flag = ConcSlot(lcase, node, 1) >= 0 || ConcSlot(lcase, node, 2) >= 0;
        return;
    }
    *flag = ConcSlot(lcase, node, type) >= 0;
}

void vis_LCaseConcType(vis_LCase* lcase, int node, int* count, int* types)
{
    if (node < 1) {
        Failf(lcase, "vis_LCaseConcType", SYS_ERROR_VALUE, "index= %d", node);
        return;
    }
    *count = 0;
    for (int t = 1; t <= 6; ++t)
        if (ConcSlot(lcase, node, t) >= 0)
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
    *count = type == 7 ? lcase->fmcount : Count(lcase->conc[type - 1]);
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
    lcase->conciter[type - 1] = 0;
}

void vis_LCaseConcNextIter(vis_LCase* lcase, int type, int* node)
{
    if (!CheckConcType(lcase, "vis_LCaseConcNextIter", type))
        return;
    if (type != 7) {
        *node = Walk(lcase->conc[type - 1], &lcase->conciter[type - 1]);
        return;
    }
    // The union of the force and moment nodes, ascending.
    int& cursor = lcase->conciter[6];
    *node = 0;
    if (cursor < 0)
        return;
    const int a = NextKey(lcase->conc[0], cursor), b = NextKey(lcase->conc[1], cursor);
    *node = a == 0 ? b : (b == 0 || a < b ? a : b);
    cursor = *node == 0 ? -1 : *node;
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
            CountForceMoment(lcase);
        return;
    }
    for (int t = 0; t < 6; ++t)
        ClearConcType(lcase, t);
    lcase->fmcount = 0;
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
    // values. A kind of loads this case does not hold yet is taken over as it stands when
    // that is what the addition makes.
    bool forces = false;
    for (int t = 1; t <= 6; ++t) {
        Store* from = other->conc[t - 1];
        if (Count(from) == 0)
            continue;
        forces = forces || t <= 2;
        if (Shareable(lcase, other, lcase->conc[t - 1], from)) {
            Share(&lcase->conc[t - 1], from);
            if (other->concmax[t - 1] > lcase->concmax[t - 1])
                lcase->concmax[t - 1] = other->concmax[t - 1];
            continue;
        }
        Presize(&lcase->conc[t - 1], from);
        // Held for the walk: adding a case to itself may copy the store it walks.
        ++from->refs;
        for (int node = NextKey(from, 0); node != 0; node = NextKey(from, node)) {
            double values[6];
            ReadConc(lcase, from, Slot(from, node), t, values);
            AddConc(lcase, "vis_LCaseAddConcdv", node, t, values);
        }
        Release(&from);
    }
    if (forces)
        CountForceMoment(lcase);

    bool entities = false;
    for (int s = 0; s < 2 && !entities; ++s)
        for (int t = 0; t < 10 && !entities; ++t)
            entities = other->distcount[s][t] > 0;
    entities = entities || other->elemcount[0] > 0 || other->elemcount[1] > 0;
    if (entities && !vis_GridFun_Check(lcase->gridfun, &lcase->ierr, "vis_LCaseAdd"))
        entities = false;
    const bool mesh = lcase->gridfun == other->gridfun;

    for (int type = 1; type <= 10 && entities; ++type) {
        for (int enttype = 3; enttype >= 2; --enttype) {
            const int s = enttype - 2, t = type - 1;
            Store* from = other->dist[s][t];
            if (Count(from) == 0)
                continue;
            if (mesh && Shareable(lcase, other, lcase->dist[s][t], from)) {
                Share(&lcase->dist[s][t], from);
                lcase->distcount[s][t] = other->distcount[s][t];
                lcase->distvalues[s][t] = other->distvalues[s][t];
                if (other->distmax[s][t] > lcase->distmax[s][t])
                    lcase->distmax[s][t] = other->distmax[s][t];
                continue;
            }
            Presize(&lcase->dist[s][t], from);
            const int nvpn = kDistValues[t];
            ++from->refs;
            for (int element = NextKey(from, 0); element != 0; element = NextKey(from, element)) {
                auto* e = static_cast<Entry*>(Rec(from, Slot(from, element)));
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
            Release(&from);
        }
    }

    for (int type = 1; type <= 2 && entities; ++type) {
        Store* from = other->elem[type - 1];
        if (Count(from) == 0)
            continue;
        if (mesh && Shareable(lcase, other, lcase->elem[type - 1], from)) {
            Share(&lcase->elem[type - 1], from);
            lcase->elemcount[type - 1] = other->elemcount[type - 1];
            lcase->elemvalues[type - 1] = other->elemvalues[type - 1];
            if (other->elemmax[type - 1] > lcase->elemmax[type - 1])
                lcase->elemmax[type - 1] = other->elemmax[type - 1];
            continue;
        }
        Presize(&lcase->elem[type - 1], from);
        const int nvpn = kElemValues[type - 1];
        ++from->refs;
        for (int element = NextKey(from, 0); element != 0; element = NextKey(from, element)) {
            int nnode = 0;
            if (!CheckElem(lcase, "vis_LCaseAddElemdv", element, type, &nnode))
                continue;
            Work add;
            if (!add.zeros(static_cast<i64>(nnode) * nvpn * lcase->mult)) {
                Fail(lcase, "vis_LCaseAddElemdv", SYS_ERROR_MEMORY, "");
                continue;
            }
            Read(lcase, static_cast<const Load*>(Rec(from, Slot(from, element))), nvpn, nnode, nullptr, 0, add.data);
            AddElem(lcase, "vis_LCaseAddElemdv", element, type, nnode, add.data);
        }
        Release(&from);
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
    if (!CheckDist(lcase, name, enttype, element, no, type, &ent))
        return;
    Store** s = &lcase->dist[enttype - 2][type - 1];
    if (FindDist(lcase, enttype, element, no, type) && !Own(lcase, name, s, &kEntryKind))
        return;
    if (SetTIds(lcase, name, FindDist(lcase, enttype, element, no, type), tids)) {
        (*s)->extra = 1;
        ++lcase->disttid[type - 1];
    }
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
    if (DistTypes(enttype, type))
        lcase->distiter[enttype - 2][type - 1] = 0;
}

void vis_LCaseDistNextIter(vis_LCase* lcase, int enttype, int type, int* element)
{
    *element = DistTypes(enttype, type) ? Walk(DistStore(lcase, enttype, type), &lcase->distiter[enttype - 2][type - 1])
                                        : 0;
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
    if (!CheckElem(lcase, name, element, type, &nnode))
        return;
    Store** s = &lcase->elem[type - 1];
    if (FindElem(lcase, element, type) && !Own(lcase, name, s, &kLoadKind))
        return;
    if (SetTIds(lcase, name, FindElem(lcase, element, type), tids)) {
        (*s)->extra = 1;
        ++lcase->elemtid[type - 1];
    }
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
        lcase->elemiter[type - 1] = 0;
}

void vis_LCaseElemNextIter(vis_LCase* lcase, int type, int* element)
{
    *element = type >= 1 && type <= 2 ? Walk(lcase->elem[type - 1], &lcase->elemiter[type - 1]) : 0;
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
