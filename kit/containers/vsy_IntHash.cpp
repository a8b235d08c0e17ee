/*
 * Implements four open-addressing tables with linear probing. vsy_IntHash maps an int key to an
 * int value and marks free slots with its empty value. vsy_HashTable maps an int key to a pointer,
 * keeps key 0 outside the slots and leaves a deleted slot on removal. vsy_IntVHash keeps
 * int-vector keys in one flat int array of value-then-key records, and vsy_VHashTable keeps 2- or
 * 3-int keys with pointers. The first two share the Find, Store, Rebuild and ordered-iteration
 * templates, which select per-type behaviour through the overloaded slot-state helpers. Every
 * table grows when its count exceeds half its slots. The tables with deleted slots rebuild in
 * place once entries plus deleted slots pass three quarters of the slots.
 */
#include "kit/containers/vsy_IntHash.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// The value of a deleted slot of the pointer tables (all ones, so in its low 32 bits too).
void* const kDeleted = reinterpret_cast<void*>(~std::uintptr_t(0));

// ---- 32-bit keys: vsy_IntHash and vsy_HashTable share probing, growth and ordering ----

// |key * 2654435761| mod size; the 64-bit product cannot overflow.
int StartSlot(int key, int size)
{
    // Key 1 and key -1 with size 11 both give |2654435761| mod 11 = 10, since 11 * 241312341 =
    // 2654435751.
    std::int64_t p = static_cast<std::int64_t>(key) * 2654435761LL;
    if (p < 0)
        p = -p;
    return static_cast<int>(p % size);
}

// Slot states. vsy_IntHash: a slot is free when it holds the empty value (it has no deleted
// slots). vsy_HashTable: a slot with key 0 holds no entry; its value tells never used (null)
// from deleted.
bool Holds(const vsy_IntHash* t, const vsy_IntHashSlot& s) { return s.value != t->emptyvalue; }
bool Holds(const vsy_HashTable*, const vsy_HashTableSlot& s) { return s.key != 0; }
bool IsDeleted(const vsy_IntHash*, const vsy_IntHashSlot&) { return false; }
bool IsDeleted(const vsy_HashTable*, const vsy_HashTableSlot& s) { return s.key == 0 && s.value; }
vsy_IntHashSlot FreeSlot(const vsy_IntHash* t) { return {0, t->emptyvalue}; }
vsy_HashTableSlot FreeSlot(const vsy_HashTable*) { return {0, nullptr}; }
int SlotEntries(const vsy_IntHash* t) { return t->count; }
int SlotEntries(const vsy_HashTable* t) { return t->count - t->zeroflag; }
// Only vsy_HashTable counts deleted slots; for vsy_IntHash these helpers do nothing and report 0,
// so the shared templates serve both types.
void AddDeleted(vsy_IntHash*, int) {}
void AddDeleted(vsy_HashTable* t, int n) { t->deleted += n; }
void ResetDeleted(vsy_IntHash*) {}
void ResetDeleted(vsy_HashTable* t) { t->deleted = 0; }
int Deleted(const vsy_IntHash*) { return 0; }
int Deleted(const vsy_HashTable* t) { return t->deleted; }

// The element type of a table's slot array, so that the templates can allocate and fill it for
// either table.
template <class T>
using SlotOf = typename std::remove_pointer<decltype(T::slots)>::type;

template <class T>
int Find(const T* t, int key)
{
    // A table that was never defined has no slots, and every lookup on it misses.
    if (!t->slots)
        return -1;
    int s = StartSlot(key, t->size);
    // The walk is bounded by the size because a table may have no never-used slot left, with every
    // slot held or deleted.
    for (int probe = 0; probe < t->size; ++probe) {
        const auto& slot = t->slots[s];
        if (Holds(t, slot)) {
            if (slot.key == key)
                return s;
        } else if (!IsDeleted(t, slot)) {
            // A never-used slot ends the walk, because an insert of this key would have stopped
            // there. Deleted slots are walked past because the key may lie beyond them.
            return -1;
        }
        // Probing steps one slot at a time and wraps from the last slot to slot 0.
        if (++s == t->size)
            s = 0;
    }
    return -1;
}

// The slot holding the key (found true), or the first free or deleted slot of the walk,
// taken at the first never-used slot or after size probes; -1 when none.
template <class T>
int FindFree(const T* t, int key, bool* found)
{
    *found = false;
    int s = StartSlot(key, t->size);
    int free = -1;
    for (int probe = 0; probe < t->size; ++probe) {
        const auto& slot = t->slots[s];
        if (Holds(t, slot)) {
            if (slot.key == key) {
                *found = true;
                return s;
            }
        } else if (IsDeleted(t, slot)) {
            // The walk goes on past a deleted slot because the key may be held further along. The
            // first deleted slot is remembered so that an insert reuses it and keeps the key close
            // to its start slot.
            if (free < 0)
                free = s;
        } else {
            // Prefers the earlier deleted slot over the never-used slot that ends the walk.
            return free >= 0 ? free : s;
        }
        if (++s == t->size)
            s = 0;
    }
    return free;
}

template <class T>
SlotOf<T>* NewSlots(const T* t, int size)
{
    // A size of 0 gives no array; callers treat that like an allocation failure.
    auto* slots = static_cast<SlotOf<T>*>(size > 0 ? vsy_MallocArray(size, sizeof(SlotOf<T>)) : nullptr);
    if (slots)
        for (int s = 0; s < size; ++s)
            slots[s] = FreeSlot(t);
    return slots;
}

template <class T>
void FreeOrdered(T* t)
{
    vsy_Free(t->ordkeys);
    vsy_Free(t->ordslots);
    t->ordkeys = nullptr;
    t->ordslots = nullptr;
    t->ordcount = 0;
}

// Moves every entry, in old slot order, into a new array of the given size; deleted slots
// vanish. False (table unchanged) without memory.
template <class T>
bool Rebuild(T* t, int size)
{
    SlotOf<T>* slots = NewSlots(t, size);
    if (!slots)
        return false;
    for (int old = 0; old < t->size; ++old) {
        if (!Holds(t, t->slots[old]))
            continue;
        int s = StartSlot(t->slots[old].key, size);
        // The new array has no deleted slots, and the rebuild size is never below the entry count,
        // so this walk always reaches a free slot.
        while (Holds(t, slots[s]))
            if (++s == size)
                s = 0;
        slots[s] = t->slots[old];
    }
    // The old array is released only after every entry has been copied out, so a failed allocation
    // above leaves the table intact.
    vsy_Free(t->slots);
    t->slots = slots;
    t->size = size;
    t->threshold = size / 2;
    ResetDeleted(t);
    return true;
}

// Frees the slot array and makes one of 2 * max(nument, 5) + 1 free slots.
template <class T>
void Def(T* t, int nument, const char* name)
{
    FreeOrdered(t);
    vsy_Free(t->slots);
    t->slots = nullptr;
    t->size = 0;
    t->threshold = 0;
    t->count = 0;
    ResetDeleted(t);
    // For nument 0 the table gets 2 * 5 + 1 = 11 slots and a threshold of 5, so the sixth insert
    // grows it.
    const int n = nument > 5 ? nument : 5;
    const std::int64_t size = 2 * static_cast<std::int64_t>(n) + 1;
    // A size beyond INT_MAX is treated like an allocation failure and reported with the raised
    // count.
    SlotOf<T>* slots = size <= INT_MAX ? NewSlots(t, static_cast<int>(size)) : nullptr;
    if (!slots) {
        t->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "nument= %d", n);
        return;
    }
    t->slots = slots;
    t->size = static_cast<int>(size);
    t->threshold = t->size / 2;
}

template <class T>
void ClearSlots(T* t)
{
    // Keeps the array and its size; every slot becomes free and the ordered arrays are dropped.
    FreeOrdered(t);
    for (int s = 0; s < t->size; ++s)
        t->slots[s] = FreeSlot(t);
    t->count = 0;
    ResetDeleted(t);
}

// Stores a key known not to be held into slot s (found by FindFree) and grows or purges
// the table as its fill asks.
template <class T, class V>
void Store(T* t, int s, int key, V value, const char* expandName)
{
    // Reusing a deleted slot turns it into a held one, so it leaves the deleted count.
    if (IsDeleted(t, t->slots[s]))
        AddDeleted(t, -1);
    t->slots[s].key = key;
    t->slots[s].value = value;
    ++t->count;
    // With 11 slots and threshold 5, a sixth entry triggers growth. Otherwise 5 entries plus 4
    // deleted slots give 9 > 33 / 4 = 8, which triggers a rebuild at the same size.
    if (t->count > t->threshold) {
        int size = 0;
        vsy_HashGrowSize(t->size, &size);
        // A grow size that is not larger than the current size is treated as a failure, so the
        // table is never rebuilt smaller.
        if (size <= t->size || !Rebuild(t, size)) {
            // The table keeps working over its threshold; the next insert tries again.
            t->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(expandName, SYS_ERROR_MEMORY, "");
        }
    } else if (static_cast<std::int64_t>(SlotEntries(t)) + Deleted(t) > static_cast<std::int64_t>(t->size) * 3 / 4) {
        // Deleted slots leave too few never-used ones to end the walks of absent keys early:
        // purge them. Without memory for it the table still works, only slower.
        Rebuild(t, t->size);
    }
}

template <class T>
void InitIterOrder(T* t)
{
    // A cursor of -1 lets NextIter start at 0 (and, for vsy_HashTable, give the key-0 entry
    // first).
    t->cursor = -1;
    FreeOrdered(t);
    // The key-0 entry of vsy_HashTable holds no slot and is left out of the ordered arrays.
    const int n = SlotEntries(t);
    if (n <= 0)
        return;
    int* keys = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    int* slots = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!keys || !slots) {
        // Without memory for the order the iteration runs in slot order.
        vsy_Free(keys);
        vsy_Free(slots);
        return;
    }
    int k = 0;
    // The walk stops as soon as all held entries are collected.
    for (int s = 0; s < t->size && k < n; ++s) {
        if (Holds(t, t->slots[s])) {
            keys[k] = t->slots[s].key;
            slots[k] = s;
            ++k;
        }
    }
    // The keys are passed to vsy_SortIntWithInt together with their slots; NextSlotEntry then
    // walks the slots in the order of ordslots.
    vsy_SortIntWithInt(k, keys, slots);
    t->ordkeys = keys;
    t->ordslots = slots;
    t->ordcount = k;
}

// The next slot entry from the cursor (through the ordered slots when there are some),
// through key and value; false at the end (outputs untouched), where the ordered arrays
// are released.
template <class T, class V>
bool NextSlotEntry(T* t, int* key, V* value)
{
    // In slot order the cursor runs to the size; in ordered mode it runs to the number of ordered
    // entries.
    while (t->cursor < t->size && (!t->ordslots || t->cursor < t->ordcount)) {
        // The ordered arrays map the cursor to a slot; without them the cursor is itself the slot.
        const int s = t->ordslots ? t->ordslots[t->cursor] : t->cursor;
        ++t->cursor;
        // An ordered slot that no longer holds an entry (the table changed) is passed over.
        if (s >= 0 && s < t->size && Holds(t, t->slots[s])) {
            *key = t->slots[s].key;
            *value = t->slots[s].value;
            return true;
        }
    }
    // The end is reached only here, so the ordered arrays are released even by an iteration run to
    // completion.
    FreeOrdered(t);
    return false;
}

// ---- vector keys: vsy_IntVHash and vsy_VHashTable ----

// The bytes of the key integers, least significant first, as signed values: the first
// integer's four make one 32-bit word (wrapping), the rest enter as h = (h * 128 + b) mod
// size. The start is |h|, never 0.
int VectorStart(const int* key, int keylen, int size)
{
    // For key {1}, keylen 1 and size 11, the bytes 1, 0, 0, 0 build the word 16777216, and
    // 16777216 mod 11 = 5, so the start slot is 5.
    const auto first = static_cast<std::uint32_t>(key[0]);
    std::int64_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = word * 256 + static_cast<signed char>((first >> (8 * i)) & 0xFF);
    // The word is narrowed through 32 bits first, so a first integer with its lowest byte at 128
    // or above gives a negative h; that is why the absolute value is taken later.
    std::int64_t h = static_cast<std::int32_t>(static_cast<std::uint32_t>(word)) % size;
    for (int k = 1; k < keylen; ++k) {
        const auto w = static_cast<std::uint32_t>(key[k]);
        for (int i = 0; i < 4; ++i)
            h = (h * 128 + static_cast<signed char>((w >> (8 * i)) & 0xFF)) % size;
    }
    const int start = static_cast<int>(h < 0 ? -h : h);
    return start == 0 ? 1 : start;
}

bool AllZero(const int* key, int keylen)
{
    for (int i = 0; i < keylen; ++i)
        if (key[i] != 0)
            return false;
    return true;
}

bool SameKey(const int* a, const int* b, int keylen)
{
    for (int i = 0; i < keylen; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Each record is keylen + 1 ints wide: the value at [0], then the key. The index is computed in 64
// bits so that large tables do not overflow the offset.
int* Record(const vsy_IntVHash* t, int s)
{
    return t->slots + static_cast<std::int64_t>(s) * (t->keylen + 1);
}

// The slot holding the key (found true), else the first slot with an all-zero key on the
// walk, taken at a never-used slot or after size probes; -1 when none. Probing starts at 1
// and wraps to 1: slot 0 is never used.
int IntVHashFind(const vsy_IntVHash* t, const int* key, bool* found)
{
    *found = false;
    if (!t->slots)
        return -1;
    int s = VectorStart(key, t->keylen, t->size);
    int free = -1;
    for (int probe = 0; probe < t->size; ++probe) {
        const int* r = Record(t, s);
        // The key is compared before the all-zero test, so a held key is found even on a walk that
        // has passed free slots.
        if (SameKey(r + 1, key, t->keylen)) {
            *found = true;
            return s;
        }
        if (AllZero(r + 1, t->keylen)) {
            if (free < 0)
                free = s;
            // A zero value together with a zero key marks a slot that never held an entry, which
            // ends the walk.
            if (r[0] == 0)
                return free;
        }
        // Wrapping goes to 1, never 0, which keeps slot 0 out of every walk.
        if (++s >= t->size)
            s = 1;
    }
    return free;
}

int* IntVHashSlots(std::int64_t size, int keylen)
{
    // Rejects sizes that cannot be held in an int table size.
    if (size <= 0 || size > INT_MAX)
        return nullptr;
    const std::int64_t n = size * (static_cast<std::int64_t>(keylen) + 1);
    int* slots = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    // Zeroing makes every record a never-used slot, with key and value both 0.
    if (slots)
        std::memset(slots, 0, static_cast<std::size_t>(n) * sizeof(int));
    return slots;
}

bool IntVHashRebuild(vsy_IntVHash* t, int size)
{
    int* slots = IntVHashSlots(size, t->keylen);
    if (!slots)
        return false;
    const std::int64_t width = t->keylen + 1;
    // Slot 0 is never used, so the copy starts at 1.
    for (int old = 1; old < t->size; ++old) {
        const int* r = Record(t, old);
        if (AllZero(r + 1, t->keylen))
            continue;
        int s = VectorStart(r + 1, t->keylen, size);
        // The free-slot walk in the new array also wraps to 1, which keeps slot 0 empty after a
        // rebuild.
        while (!AllZero(slots + s * width + 1, t->keylen))
            if (++s >= size)
                s = 1;
        // The whole record, value and key, moves in one copy.
        std::memcpy(slots + s * width, r, static_cast<std::size_t>(width) * sizeof(int));
    }
    vsy_Free(t->slots);
    t->slots = slots;
    t->size = size;
    t->threshold = size / 2;
    return true;
}

// A null value marks a never-used slot and kDeleted a deleted one; any other value is an entry.
bool VHolds(const vsy_VHashTableSlot& s) { return s.value && s.value != kDeleted; }

int VHashFind(const vsy_VHashTable* t, const int* key)
{
    if (!t->slots)
        return -1;
    int s = VectorStart(key, t->keylen, t->size);
    for (int probe = 0; probe < t->size; ++probe) {
        const vsy_VHashTableSlot& slot = t->slots[s];
        if (!slot.value)
            return -1;
        // A deleted slot keeps its old key, so the value must be checked before the keys are
        // compared.
        if (slot.value != kDeleted && SameKey(slot.key, key, t->keylen))
            return s;
        // Unlike vsy_IntVHash, this walk wraps to slot 0, so every slot is usable.
        if (++s == t->size)
            s = 0;
    }
    return -1;
}

int VHashFindFree(const vsy_VHashTable* t, const int* key, bool* found)
{
    *found = false;
    int s = VectorStart(key, t->keylen, t->size);
    int free = -1;
    for (int probe = 0; probe < t->size; ++probe) {
        const vsy_VHashTableSlot& slot = t->slots[s];
        // A never-used slot ends the walk; an earlier deleted slot is preferred as the place to
        // insert.
        if (!slot.value)
            return free >= 0 ? free : s;
        if (slot.value == kDeleted) {
            if (free < 0)
                free = s;
        } else if (SameKey(slot.key, key, t->keylen)) {
            *found = true;
            return s;
        }
        if (++s == t->size)
            s = 0;
    }
    return free;
}

vsy_VHashTableSlot* VHashSlots(int size)
{
    // A size of 0, which is what vsy_Dictionary_Size gives on overflow, yields no array.
    auto* slots = static_cast<vsy_VHashTableSlot*>(size > 0 ? vsy_MallocArray(size, sizeof(vsy_VHashTableSlot)) : nullptr);
    if (slots)
        for (int s = 0; s < size; ++s)
            slots[s] = vsy_VHashTableSlot{{0, 0, 0}, nullptr};
    return slots;
}

bool VHashRebuild(vsy_VHashTable* t, int size)
{
    vsy_VHashTableSlot* slots = VHashSlots(size);
    if (!slots)
        return false;
    for (int old = 0; old < t->size; ++old) {
        if (!VHolds(t->slots[old]))
            continue;
        int s = VectorStart(t->slots[old].key, t->keylen, size);
        // The new array has only null or held values, so any non-null value means the slot is
        // taken.
        while (slots[s].value)
            if (++s == size)
                s = 0;
        slots[s] = t->slots[old];
    }
    vsy_Free(t->slots);
    t->slots = slots;
    t->size = size;
    t->threshold = size / 2;
    t->deleted = 0;
    return true;
}

} // namespace

// ---------------------------------------------------------------- vsy_IntHash

vsy_IntHash* vsy_IntHashBegin()
{
    vsy_IntHash* t = static_cast<vsy_IntHash*>(vsy_Malloc(sizeof(vsy_IntHash)));
    vsy_IntHash_Construct(t);
    return t;
}

void vsy_IntHash_Construct(vsy_IntHash* table)
{
    if (!table) {
        vsy_ErrorReport("IntHash", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    table->ierr = 0;
    table->cursor = -1;
    table->ordcount = 0;
    table->ordkeys = nullptr;
    table->ordslots = nullptr;
    table->count = 0;
    table->threshold = 0;
    table->size = 0;
    table->slots = nullptr;
    table->emptyvalue = 0;
    // The search of EmptyKey starts from key 1.
    table->keycounter = 1;
    table->name = nullptr;
}

void vsy_IntHash_Destruct(vsy_IntHash* table)
{
    // Also releases the ordered arrays of an iteration that was left unfinished.
    FreeOrdered(table);
    vsy_Free(table->slots);
    vsy_Free(table->name);
    table->slots = nullptr;
    table->name = nullptr;
    table->size = 0;
    table->threshold = 0;
    table->count = 0;
}

void vsy_IntHashEnd(vsy_IntHash* table)
{
    if (!table)
        return;
    vsy_IntHash_Destruct(table);
    vsy_Free(table);
}

void vsy_IntHashDef(vsy_IntHash* table, int nument)
{
    Def(table, nument, "vsy_IntHashDef");
}

void vsy_IntHashSetParami(vsy_IntHash* table, int type, int value)
{
    // Only type 1, the empty value, is accepted.
    if (type != 1) {
        table->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vsy_IntHashSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // Entries stored under the previous empty value are not converted.
    table->emptyvalue = value;
}

void vsy_IntHashClear(vsy_IntHash* table)
{
    ClearSlots(table);
}

void vsy_IntHashInsert(vsy_IntHash* table, int key, int value)
{
    // An entry with the empty value would read as a free slot, so it is refused.
    if (value == table->emptyvalue) {
        table->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_IntHashInsert", SYS_ERROR_VALUE, "key= %d, value= %d", key, value);
        return;
    }
    // The first insert into an undefined table defines it with the minimum size.
    if (!table->slots) {
        vsy_IntHashDef(table, 0);
        if (!table->slots)
            return;
    }
    bool found = false;
    const int s = FindFree(table, key, &found);
    // Replacing the value of a held key changes neither the count nor the fill.
    if (found) {
        table->slots[s].value = value;
        return;
    }
    // A negative result means the walk met no free slot within the size.
    if (s < 0) {
        table->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReportf("vsy_IntHashInsert", SYS_ERROR_COMPUTE, "key= %d", key);
        return;
    }
    Store(table, s, key, value, "vsy_IntHash_Expand");
}

void vsy_IntHashLookup(vsy_IntHash* table, int key, int* value)
{
    // An absent key gives the empty value; since that value is never stored, it tells absence
    // apart.
    const int s = Find(table, key);
    *value = s >= 0 ? table->slots[s].value : table->emptyvalue;
}

int vsy_IntHashCount(vsy_IntHash* table, int* count)
{
    *count = table->count;
    return table->count;
}

void vsy_IntHashEmptyKey(vsy_IntHash* table, int* key)
{
    // The table holds at most about half of INT_MAX keys, so a free positive key exists;
    // past INT_MAX the search goes on from 1.
    int k = table->keycounter;
    // The loop always ends because the table holds at most about half of its slots and never all
    // positive ints.
    for (;;) {
        int value = 0;
        vsy_IntHashLookup(table, k, &value);
        if (value == table->emptyvalue)
            break;
        // Wraps past INT_MAX to 1, so 0 and negative keys are never handed out.
        k = k == INT_MAX ? 1 : k + 1;
    }
    // The counter stays on the found key, so without an insert in between the same key is returned
    // again.
    table->keycounter = k;
    *key = k;
}

void vsy_IntHashSetName(vsy_IntHash* table, const char* text)
{
    // vsy_StringKeepName gives non-zero on failure; the error is recorded in ierr as well as
    // reported.
    if (vsy_StringKeepName(&table->name, text) != 0) {
        table->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vsy_IntHashSetName", SYS_ERROR_MEMORY, "");
    }
}

void vsy_IntHashGetName(vsy_IntHash* table, char* text)
{
    // The buffer must hold the whole name and its terminator; without a name it receives an empty
    // string.
    if (table->name)
        std::memcpy(text, table->name, std::strlen(table->name) + 1);
    else
        text[0] = '\0';
}

void vsy_IntHashInitIter(vsy_IntHash* table)
{
    // Drops any ordered arrays so that the walk runs in slot order.
    FreeOrdered(table);
    table->cursor = -1;
}

void vsy_IntHashInitIterOrder(vsy_IntHash* table)
{
    InitIterOrder(table);
}

void vsy_IntHashNextIter(vsy_IntHash* table, int* key, int* value)
{
    *key = 0;
    *value = table->emptyvalue;
    // A cursor of -1 from InitIter or InitIterOrder starts the walk at 0.
    if (table->cursor < 0)
        table->cursor = 0;
    NextSlotEntry(table, key, value);
}

// ---------------------------------------------------------------- vsy_HashTable

vsy_HashTable* vsy_HashTableBegin()
{
    vsy_HashTable* t = static_cast<vsy_HashTable*>(vsy_Malloc(sizeof(vsy_HashTable)));
    vsy_HashTable_Construct(t);
    return t;
}

void vsy_HashTable_Construct(vsy_HashTable* table)
{
    if (!table) {
        vsy_ErrorReport("HashTable", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    table->ierr = 0;
    table->cursor = -1;
    table->ordcount = 0;
    table->ordkeys = nullptr;
    table->ordslots = nullptr;
    table->count = 0;
    table->threshold = 0;
    table->size = 0;
    table->zeroflag = 0;
    table->zerovalue = nullptr;
    table->slots = nullptr;
    table->deleted = 0;
}

void vsy_HashTable_Destruct(vsy_HashTable* table)
{
    FreeOrdered(table);
    vsy_Free(table->slots);
    table->slots = nullptr;
    table->size = 0;
    table->threshold = 0;
    table->count = 0;
    table->zeroflag = 0;
    table->zerovalue = nullptr;
    table->deleted = 0;
}

void vsy_HashTableEnd(vsy_HashTable* table)
{
    if (!table)
        return;
    vsy_HashTable_Destruct(table);
    vsy_Free(table);
}

void vsy_HashTableDef(vsy_HashTable* table, int nument)
{
    // The key-0 entry is forgotten along with the slots; Def already resets the count.
    table->zeroflag = 0;
    table->zerovalue = nullptr;
    Def(table, nument, "vsy_HashTableDef");
}

void vsy_HashTableClear(vsy_HashTable* table)
{
    ClearSlots(table);
    table->zeroflag = 0;
    table->zerovalue = nullptr;
}

void vsy_HashTableInsert(vsy_HashTable* table, int key, void* value)
{
    if (!table->slots) {
        // An undefined table is defined on the first insert, even for key 0.
        vsy_HashTableDef(table, 0);
        if (!table->slots)
            return;
    }
    // Key 0 marks free slots, so its entry lives in zeroflag and zerovalue and still counts in
    // count.
    if (key == 0) {
        if (!table->zeroflag)
            ++table->count;
        table->zeroflag = 1;
        table->zerovalue = value;
        return;
    }
    bool found = false;
    const int s = FindFree(table, key, &found);
    if (found) {
        table->slots[s].value = value;
        return;
    }
    if (s < 0) {
        // The slot search found neither the key nor a free or deleted slot.
        table->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vsy_HashTableInsert", SYS_ERROR_OPERATION, "Slot search, key= %d", key);
        return;
    }
    // Store grows on count, which includes the key-0 entry, but purges on slot entries, which
    // exclude it.
    Store(table, s, key, value, "vsy_HashTable_Expand");
}

void vsy_HashTableLookup(vsy_HashTable* table, int key, void** value)
{
    if (key == 0) {
        *value = table->zerovalue;
        return;
    }
    // A held key that was stored with a null value also gives null.
    const int s = Find(table, key);
    *value = s >= 0 ? table->slots[s].value : nullptr;
}

void vsy_HashTableRemove(vsy_HashTable* table, int key)
{
    // Removing from an undefined table only defines it.
    if (!table->slots) {
        vsy_HashTableDef(table, 0);
        return;
    }
    if (key == 0) {
        if (table->zeroflag) {
            table->zeroflag = 0;
            table->zerovalue = nullptr;
            --table->count;
        }
        return;
    }
    const int s = Find(table, key);
    if (s < 0)
        return;
    // Key 0 with the kDeleted value marks the slot deleted, so later walks pass through it instead
    // of stopping.
    table->slots[s].key = 0;
    table->slots[s].value = kDeleted;
    --table->count;
    ++table->deleted;
}

int vsy_HashTableCount(vsy_HashTable* table, int* count)
{
    *count = table->count;
    return table->count;
}

void vsy_HashTableMaxKey(vsy_HashTable* table, int* key)
{
    // Deleted and free slots have key 0 and the key-0 entry is outside the slots, so the result is
    // 0 when no positive key is held.
    int maxKey = 0;
    for (int s = 0; s < table->size; ++s)
        if (table->slots[s].key > maxKey)
            maxKey = table->slots[s].key;
    *key = maxKey;
}

void vsy_HashTableForEach(vsy_HashTable* table, vsy_ObjectFunc function)
{
    // The key-0 entry, when held, is visited first, even with a null value.
    if (table->zeroflag)
        function(table->zerovalue);
    // Held slots whose value is null are skipped.
    for (int s = 0; s < table->size; ++s)
        if (table->slots[s].key != 0 && table->slots[s].value)
            function(table->slots[s].value);
}

void vsy_HashTableInitIter(vsy_HashTable* table)
{
    FreeOrdered(table);
    table->cursor = -1;
}

void vsy_HashTableInitIterOrder(vsy_HashTable* table)
{
    InitIterOrder(table);
}

void vsy_HashTableNextIter(vsy_HashTable* table, int* key, void** value)
{
    *key = 0;
    *value = nullptr;
    // The first call gives the key-0 entry, with key 0, before any slot.
    if (table->cursor < 0) {
        table->cursor = 0;
        if (table->zeroflag) {
            *value = table->zerovalue;
            return;
        }
    }
    NextSlotEntry(table, key, value);
}

// ---------------------------------------------------------------- vsy_IntVHash

vsy_IntVHash* vsy_IntVHashBegin()
{
    vsy_IntVHash* t = static_cast<vsy_IntVHash*>(vsy_Malloc(sizeof(vsy_IntVHash)));
    vsy_IntVHash_Construct(t);
    return t;
}

void vsy_IntVHash_Construct(vsy_IntVHash* table)
{
    if (!table) {
        vsy_ErrorReport("IntVHash", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    table->ierr = 0;
    table->cursor = -1;
    table->count = 0;
    table->threshold = 0;
    table->size = 0;
    table->keylen = 0;
    table->zeroflag = 0;
    table->zerovalue = 0;
    table->slots = nullptr;
}

void vsy_IntVHash_Destruct(vsy_IntVHash* table)
{
    vsy_Free(table->slots);
    table->slots = nullptr;
    table->size = 0;
    table->threshold = 0;
    table->count = 0;
    table->zeroflag = 0;
    table->zerovalue = 0;
}

void vsy_IntVHashEnd(vsy_IntVHash* table)
{
    if (!table)
        return;
    vsy_IntVHash_Destruct(table);
    vsy_Free(table);
}

void vsy_IntVHashDef(vsy_IntVHash* table, int keylen, int nument)
{
    // Releases the old records and resets the key-0 entry; the key length is then replaced.
    vsy_IntVHash_Destruct(table);
    // A key length of 0 or less becomes 1.
    table->keylen = keylen > 0 ? keylen : 1;
    // For nument 0 the table gets 11 records; slot 0 is unused, so 10 can hold keys and the sixth
    // entry grows the table.
    const int n = nument > 5 ? nument : 5;
    const std::int64_t size = 2 * static_cast<std::int64_t>(n) + 1;
    int* slots = IntVHashSlots(size, table->keylen);
    if (!slots) {
        table->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_IntVHashDef", SYS_ERROR_MEMORY, "nument= %d", n);
        return;
    }
    table->slots = slots;
    table->size = static_cast<int>(size);
    table->threshold = table->size / 2;
}

void vsy_IntVHashClear(vsy_IntVHash* table)
{
    // Zeroing makes every record never used again; the size and key length stay.
    if (table->slots)
        std::memset(table->slots, 0,
                    static_cast<std::size_t>(table->size) * (static_cast<std::size_t>(table->keylen) + 1) * sizeof(int));
    table->zeroflag = 0;
    table->zerovalue = 0;
    table->count = 0;
}

void vsy_IntVHashInsert(vsy_IntVHash* table, const int* key, int value)
{
    if (!table->slots) {
        // A table whose Def failed keeps the key length it was given.
        vsy_IntVHashDef(table, table->keylen, 0);
        if (!table->slots)
            return;
    }
    // An all-zero key cannot be stored in a record, because it marks free slots, so it is kept
    // apart like key 0 of vsy_HashTable.
    if (AllZero(key, table->keylen)) {
        if (!table->zeroflag)
            ++table->count;
        table->zeroflag = 1;
        table->zerovalue = value;
        return;
    }
    bool found = false;
    // An undefined table has a key length of 0, and the all-zero test on an empty key is true.
    const int s = IntVHashFind(table, key, &found);
    if (found) {
        Record(table, s)[0] = value;
        return;
    }
    if (s < 0) {
        table->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vsy_IntVHashInsert", SYS_ERROR_OPERATION, "No slot available");
        return;
    }
    int* r = Record(table, s);
    r[0] = value;
    std::memcpy(r + 1, key, static_cast<std::size_t>(table->keylen) * sizeof(int));
    ++table->count;
    // Unlike vsy_HashTable, this table never purges, since it has no deleted slots.
    if (table->count > table->threshold) {
        int size = 0;
        vsy_HashGrowSize(table->size, &size);
        // A failed growth leaves the entry stored and the table over its threshold; the next
        // insert tries again.
        if (size <= table->size || !IntVHashRebuild(table, size)) {
            table->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vsy_IntVHash_Expand", SYS_ERROR_MEMORY, "");
        }
    }
}

void vsy_IntVHashLookup(vsy_IntVHash* table, const int* key, int* value)
{
    // The key-length test keeps an undefined table, whose keylen is 0, on the normal search, which
    // finds nothing.
    if (table->keylen > 0 && AllZero(key, table->keylen)) {
        *value = table->zerovalue;
        return;
    }
    bool found = false;
    // An absent key gives 0.
    const int s = IntVHashFind(table, key, &found);
    *value = found ? Record(table, s)[0] : 0;
}

void vsy_IntVHashInitIter(vsy_IntVHash* table)
{
    table->cursor = -1;
}

void vsy_IntVHashNextIter(vsy_IntVHash* table, int* key, int* value)
{
    // The caller's key buffer must hold keylen ints; it is zeroed so that the end reads as an
    // all-zero key with value 0.
    for (int i = 0; i < table->keylen; ++i)
        key[i] = 0;
    *value = 0;
    // As in vsy_HashTable, the first call after InitIter gives the all-zero key's entry first.
    if (table->cursor < 0) {
        table->cursor = 0;
        if (table->zeroflag) {
            *value = table->zerovalue;
            return;
        }
    }
    while (table->cursor < table->size) {
        const int* r = Record(table, table->cursor++);
        // Records with all-zero keys are free slots; slot 0 is always one.
        if (!AllZero(r + 1, table->keylen)) {
            std::memcpy(key, r + 1, static_cast<std::size_t>(table->keylen) * sizeof(int));
            *value = r[0];
            return;
        }
    }
}

// ---------------------------------------------------------------- vsy_VHashTable

vsy_VHashTable* vsy_VHashTableBegin()
{
    vsy_VHashTable* t = static_cast<vsy_VHashTable*>(vsy_Malloc(sizeof(vsy_VHashTable)));
    vsy_VHashTable_Construct(t);
    return t;
}

void vsy_VHashTable_Construct(vsy_VHashTable* table)
{
    if (!table) {
        vsy_ErrorReport("VHashTable", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    table->ierr = 0;
    table->cursor = -1;
    table->count = 0;
    table->keylen = 0;
    table->threshold = 0;
    table->size = 0;
    table->slots = nullptr;
    table->deleted = 0;
}

void vsy_VHashTable_Destruct(vsy_VHashTable* table)
{
    // Clearing before the release also resets count and deleted.
    vsy_VHashTableClear(table);
    vsy_Free(table->slots);
    table->slots = nullptr;
    table->size = 0;
    table->threshold = 0;
}

void vsy_VHashTableEnd(vsy_VHashTable* table)
{
    if (!table)
        return;
    vsy_VHashTable_Destruct(table);
    vsy_Free(table);
}

void vsy_VHashTableDef(vsy_VHashTable* table, int keylen, int nument)
{
    // Slot keys have room for three ints, so only lengths 2 and 3 are accepted; the table is left
    // unchanged otherwise.
    if (keylen != 2 && keylen != 3) {
        table->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_VHashTableDef", SYS_ERROR_VALUE, "size= %d", keylen);
        return;
    }
    vsy_VHashTable_Destruct(table);
    table->keylen = keylen;
    const int n = nument > 5 ? nument : 5;
    // For nument 0 the size is vsy_Dictionary_Size(5) = 11, which is odd and prime to 3, 5 and 7,
    // so the threshold is 5.
    const int size = vsy_Dictionary_Size(n);
    vsy_VHashTableSlot* slots = VHashSlots(size);
    if (!slots) {
        table->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_VHashTableDef", SYS_ERROR_MEMORY, "nument= %d", n);
        return;
    }
    table->slots = slots;
    table->size = size;
    table->threshold = size / 2;
}

void vsy_VHashTableClear(vsy_VHashTable* table)
{
    for (int s = 0; s < table->size; ++s)
        table->slots[s] = vsy_VHashTableSlot{{0, 0, 0}, nullptr};
    table->count = 0;
    table->deleted = 0;
}

void vsy_VHashTableInsert(vsy_VHashTable* table, const int* key, void* value)
{
    // A null value would read as a never-used slot and cut the probe paths through it.
    if (!value || value == kDeleted) {
        table->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_VHashTableInsert", SYS_ERROR_VALUE, "Null value, key= [%d...]", key[0]);
        return;
    }
    // A table never given a valid key length gets no slots here, and the insert then ends with the
    // slot-search error.
    if (!table->slots)
        vsy_VHashTableDef(table, table->keylen, 0);
    bool found = false;
    const int s = table->slots ? VHashFindFree(table, key, &found) : -1;
    if (found) {
        table->slots[s].value = value;
        return;
    }
    if (s < 0) {
        table->ierr = SYS_ERROR_SEVERE;
        vsy_ErrorReportf("vsy_VHashTableInsert", SYS_ERROR_SEVERE, "Slot search, key= [%d...]", key[0]);
        return;
    }
    vsy_VHashTableSlot& slot = table->slots[s];
    // A reused deleted slot leaves the deleted count.
    if (slot.value == kDeleted)
        --table->deleted;
    slot.key[0] = key[0];
    slot.key[1] = key[1];
    // For 2-int keys the third key int is zeroed, so a slot never keeps a stale third int.
    slot.key[2] = table->keylen == 3 ? key[2] : 0;
    slot.value = value;
    ++table->count;
    // Growth goes through vsy_Dictionary_Size: 11 slots become 23.
    if (table->count > table->threshold) {
        const int size = vsy_Dictionary_Size(table->size);
        if (size <= table->size || !VHashRebuild(table, size)) {
            table->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vsy_VHashTable_Expand", SYS_ERROR_MEMORY, "");
        }
    } else if (static_cast<std::int64_t>(table->count) + table->deleted > static_cast<std::int64_t>(table->size) * 3 / 4) {
        // The count includes every entry, since this table has no key kept apart. A failed purge
        // is harmless: the table still works.
        VHashRebuild(table, table->size);
    }
}

void vsy_VHashTableLookup(vsy_VHashTable* table, const int* key, void** value)
{
    const int s = VHashFind(table, key);
    *value = s >= 0 ? table->slots[s].value : nullptr;
}

void vsy_VHashTableRemove(vsy_VHashTable* table, const int* key)
{
    // Removing from an undefined table only defines it, with the key length it has.
    if (!table->slots) {
        vsy_VHashTableDef(table, table->keylen, 0);
        return;
    }
    const int s = VHashFind(table, key);
    if (s < 0)
        return;
    // The key stays in the slot; only the kDeleted value marks it as removed, and VHashFind passes
    // such slots by.
    table->slots[s].value = kDeleted;
    --table->count;
    ++table->deleted;
}

void vsy_VHashTableForEach(vsy_VHashTable* table, vsy_ObjectFunc function)
{
    for (int s = 0; s < table->size; ++s)
        if (VHolds(table->slots[s]))
            function(table->slots[s].value);
}

void vsy_VHashTableInitIter(vsy_VHashTable* table)
{
    // Unlike the other tables, no key-0 entry exists here, so iteration starts straight at slot 0.
    table->cursor = 0;
}

void vsy_VHashTableNextIter(vsy_VHashTable* table, int* key, void** value)
{
    // Any key length other than 3 fills two ints, so the caller's buffer needs at least two.
    const int keylen = table->keylen == 3 ? 3 : 2;
    for (int i = 0; i < keylen; ++i)
        key[i] = 0;
    *value = nullptr;
    // An empty table gives the end at once, whatever the cursor.
    if (table->count == 0)
        return;
    if (table->cursor < 0)
        table->cursor = 0;
    // Slot 0 is usable in this table, so the walk includes it.
    while (table->cursor < table->size) {
        const vsy_VHashTableSlot& slot = table->slots[table->cursor++];
        if (VHolds(slot)) {
            for (int i = 0; i < keylen; ++i)
                key[i] = slot.key[i];
            *value = slot.value;
            return;
        }
    }
}
