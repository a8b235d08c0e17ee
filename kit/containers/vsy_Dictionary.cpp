/*
 * Implements two open-addressing hash tables keyed by copied C strings: vsy_Dictionary maps names
 * to pointers and can compare names without regard to case, while vsy_IntDict maps names to ints
 * and reserves one empty value. Both run through the same templates (Find, FindFree, Insert,
 * Rebuild and the iterators), which tell the two record types apart through overloads. A name
 * hashes to a start slot and a step, and a lookup walks that sequence until it meets the name or a
 * never-used slot. Inserting rebuilds into a larger table once the count passes half the size.
 * Iteration runs in slot order or, after InitIterOrder, in the order vsy_SortStringWithInt gives
 * the names.
 */
#include "kit/containers/vsy_Dictionary.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

// Both dictionaries share one implementation over their records; what differs (the value
// type, deleted slots, the case flag, the names they report under) is told by the small
// overloads below.

namespace {

// The value of a pointer dictionary's deleted slot (a slot without a name).
void* const kDeleted = reinterpret_cast<void*>(~std::uintptr_t(0));

bool NoCase(const vsy_Dictionary* d) { return d->nocase != 0; }
bool NoCase(const vsy_IntDict*) { return false; }
// A pointer slot counts as deleted when its name is null but its value is not: removal stores
// kDeleted there, while a never-used slot holds null in both fields.
bool IsDeleted(const vsy_DictionarySlot& s) { return !s.name && s.value; }
// The int dictionary stores no deleted marker, so every nameless slot counts as never used.
bool IsDeleted(const vsy_IntDictSlot&) { return false; }
void* EmptyValue(const vsy_Dictionary*) { return nullptr; }
// Lookups of absent names return this value, which is why vsy_IntDictInsert refuses to store it.
int EmptyValue(const vsy_IntDict* d) { return d->emptyvalue; }

struct Names
{
    const char* def;
    const char* alloc;
    const char* expand;
    const char* insert;
};
const Names kDictionaryNames = {"vsy_DictionaryDef", "vsy_Dictionary_Alloc", "vsy_Dictionary_Expand",
                                "vsy_DictionaryInsert"};
const Names kIntDictNames = {"vsy_IntDictDef", "vsy_IntDict_Alloc", "vsy_IntDict_Expand", "vsy_IntDictInsert"};
const Names& NamesOf(const vsy_Dictionary*) { return kDictionaryNames; }
const Names& NamesOf(const vsy_IntDict*) { return kIntDictNames; }

// Folds only the letters a to z; every other byte hashes unchanged.
unsigned char UpperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Start slot and probe step of a name. The running value stays below the size in
// magnitude, so 64 bits never overflow (and give the 32-bit results for every table
// below 2^24 slots).
void Hash(const char* name, int size, bool nocase, int* start, int* step)
{
    std::int64_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        const unsigned char c = nocase ? UpperAscii(*p) : *p;
        // Each byte is read as a signed char, so bytes above 127 subtract, and % keeps the sign,
        // so h can end negative and is folded below. For "A" in a 257-slot table, h is 65, the
        // start slot is 65 and the step is 8 - 1 = 7.
        h = (h * 128 + static_cast<signed char>(c)) % size;
    }
    *start = static_cast<int>(h < 0 ? -h : h);
    *step = 8 - *start % 8;
}

int NextSlot(int slot, int step, int size)
{
    const std::int64_t next = static_cast<std::int64_t>(slot) + step;
    // Wraps the walk around the table; the 64-bit sum keeps slot + step from overflowing.
    return static_cast<int>(next >= size ? next % size : next);
}

bool SameName(const char* a, const char* b, bool nocase)
{
    return nocase ? vsy_StringCaseCmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

// The slot holding the name, -1 when absent.
template <class D>
int Find(const D* d, const char* name)
{
    // A table that was never defined has no slots, so every name is absent.
    if (!d->slots)
        return -1;
    const bool nocase = NoCase(d);
    int s = 0;
    int step = 0;
    Hash(name, d->size, nocase, &s, &step);
    // At most size probes are needed: the step is coprime with the size (see vsy_Dictionary_Size),
    // so the walk visits each slot exactly once.
    for (int probe = 0; probe < d->size; ++probe) {
        const auto& slot = d->slots[s];
        if (slot.name) {
            if (SameName(slot.name, name, nocase))
                return s;
        } else if (!IsDeleted(slot)) {
            // A never-used slot ends the walk, because the name would have been placed there or
            // earlier. Deleted slots do not end it, since a name may sit beyond them.
            return -1;
        }
        s = NextSlot(s, step, d->size);
    }
    return -1;
}

// The slot holding the name (found true), or the slot to fill: the first nameless slot of
// the walk, taken once the walk has met a never-used slot or made size probes. -1: none.
template <class D>
int FindFree(const D* d, const char* name, bool* found)
{
    *found = false;
    const bool nocase = NoCase(d);
    int s = 0;
    int step = 0;
    Hash(name, d->size, nocase, &s, &step);
    int free = -1;
    for (int probe = 0; probe < d->size; ++probe) {
        const auto& slot = d->slots[s];
        if (slot.name) {
            if (SameName(slot.name, name, nocase)) {
                *found = true;
                return s;
            }
        } else if (IsDeleted(slot)) {
            // The first deleted slot is remembered for reuse, but the walk goes on because the
            // name may still sit further along.
            if (free < 0)
                free = s;
        } else {
            // The name is absent, so the earliest deleted slot of the walk is reused, or else this
            // never-used one.
            return free >= 0 ? free : s;
        }
        s = NextSlot(s, step, d->size);
    }
    // Every slot holds a name or is deleted. The result is the remembered deleted slot, or -1 only
    // when every slot holds a name.
    return free;
}

template <class D>
void FreeOrdered(D* d)
{
    vsy_Free(d->ordnames);
    vsy_Free(d->ordslots);
    d->ordnames = nullptr;
    d->ordslots = nullptr;
    d->ordcount = 0;
}

template <class D>
void FreeNames(D* d)
{
    // Insert copied each name with vsy_Malloc, so the table owns them and frees them here.
    for (int s = 0; s < d->size; ++s)
        vsy_Free(d->slots[s].name);
}

void ResetDeleted(vsy_Dictionary* d) { d->deleted = 0; }
void ResetDeleted(vsy_IntDict*) {}
void CountDeleted(vsy_Dictionary* d, int change) { d->deleted += change; }
void CountDeleted(vsy_IntDict*, int) {}
int Deleted(const vsy_Dictionary* d) { return d->deleted; }
int Deleted(const vsy_IntDict*) { return 0; }

template <class D>
using SlotOf = typename std::remove_pointer<decltype(D::slots)>::type;

// A slot array of the given size, every slot never used; false (table unchanged) when it
// cannot be allocated.
template <class D>
bool Alloc(D* d, int size)
{
    // A size of 0 (vsy_Dictionary_Size past INT_MAX) fails the same way as an allocation failure.
    auto* slots = static_cast<SlotOf<D>*>(size > 0 ? vsy_MallocArray(size, sizeof(SlotOf<D>)) : nullptr);
    if (!slots) {
        d->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(NamesOf(d).alloc, SYS_ERROR_MEMORY, "");
        return false;
    }
    for (int s = 0; s < size; ++s)
        slots[s] = SlotOf<D>{nullptr, EmptyValue(d)};
    d->slots = slots;
    d->size = size;
    // Insert grows the table once count passes this threshold, so 257 slots hold 128 names before
    // a rebuild.
    d->threshold = size / 2;
    return true;
}

// Moves every name into a new array of the given size, in old slot order; deleted slots
// vanish. The names move with their pointers, so nothing can fail half-way.
template <class D>
bool Rebuild(D* d, int size)
{
    auto* slots = static_cast<SlotOf<D>*>(size > 0 ? vsy_MallocArray(size, sizeof(SlotOf<D>)) : nullptr);
    if (!slots)
        return false;
    for (int s = 0; s < size; ++s)
        slots[s] = SlotOf<D>{nullptr, EmptyValue(d)};
    const bool nocase = NoCase(d);
    // Deleted slots have null names and are dropped; only live names are rehashed with the new
    // size.
    for (int old = 0; old < d->size; ++old) {
        if (!d->slots[old].name)
            continue;
        int s = 0;
        int step = 0;
        Hash(d->slots[old].name, size, nocase, &s, &step);
        // The new array holds no deleted slots and more slots than names, so this walk always
        // reaches a free slot.
        while (slots[s].name)
            s = NextSlot(s, step, size);
        // The whole slot is copied, so the name pointer changes owner without copying the string.
        slots[s] = d->slots[old];
    }
    vsy_Free(d->slots);
    d->slots = slots;
    d->size = size;
    d->threshold = size / 2;
    ResetDeleted(d);
    return true;
}

template <class D>
void Construct(D* d)
{
    d->ierr = 0;
    // Slot-order iteration reads -1 as slot 0.
    d->cursor = -1;
    d->ordnames = nullptr;
    d->ordslots = nullptr;
    d->ordcount = 0;
    d->count = 0;
    d->threshold = 0;
    d->size = 0;
    d->slots = nullptr;
}

template <class D>
void Destruct(D* d)
{
    FreeNames(d);
    vsy_Free(d->slots);
    d->slots = nullptr;
    d->size = 0;
    d->threshold = 0;
    d->count = 0;
    ResetDeleted(d);
    FreeOrdered(d);
}

template <class D>
void Def(D* d, int nument)
{
    Destruct(d);
    // At least 128 entries are provided for, so Def(d, 10) still makes vsy_Dictionary_Size(128) =
    // 257 slots.
    const int n = nument > 128 ? nument : 128;
    const int size = vsy_Dictionary_Size(n);
    // On failure the slots stay null (Destruct cleared them), so the next Insert tries Def again.
    if (!Alloc(d, size)) {
        d->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(NamesOf(d).def, SYS_ERROR_MEMORY, "nument= %d", n);
    }
}

template <class D>
void Clear(D* d)
{
    // The slot array and its size are kept; only the names are freed and the values reset to
    // empty.
    for (int s = 0; s < d->size; ++s) {
        vsy_Free(d->slots[s].name);
        d->slots[s].name = nullptr;
        d->slots[s].value = EmptyValue(d);
    }
    d->count = 0;
    ResetDeleted(d);
    FreeOrdered(d);
}

template <class D, class V>
void Insert(D* d, const char* name, V value)
{
    // Inserting into an undefined table first defines it with 257 slots. If that fails, nothing is
    // stored.
    if (!d->slots) {
        Def(d, 128);
        if (!d->slots)
            return;
    }
    bool found = false;
    const int s = FindFree(d, name, &found);
    // An existing name keeps its copy and its slot; only the value changes, and count stays the
    // same.
    if (found) {
        d->slots[s].value = value;
        return;
    }
    if (s < 0) {
        d->ierr = SYS_ERROR_SEVERE;
        vsy_ErrorReportf(NamesOf(d).insert, SYS_ERROR_SEVERE, "Slot search, name= %s", name);
        return;
    }
    const std::size_t length = std::strlen(name);
    char* copy = static_cast<char*>(vsy_Malloc(length + 1));
    if (!copy) {
        d->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(NamesOf(d).insert, SYS_ERROR_MEMORY, "name= %s", name);
        return;
    }
    std::memcpy(copy, name, length + 1);
    // Reusing a deleted slot lowers the deleted count, so count + deleted keeps counting every
    // nameless slot that is not never-used plus the names.
    if (IsDeleted(d->slots[s]))
        CountDeleted(d, -1);
    d->slots[s].name = copy;
    d->slots[s].value = value;
    ++d->count;
    // With 257 slots the threshold is 128. The 129th name rebuilds the table into
    // vsy_Dictionary_Size(257) = 559 slots, with threshold 279.
    if (d->count > d->threshold) {
        const int size = vsy_Dictionary_Size(d->size);
        if (!Rebuild(d, size)) {
            // The table keeps working over its threshold; the next insert tries again.
            d->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(NamesOf(d).expand, SYS_ERROR_MEMORY, "");
        }
    } else if (static_cast<std::int64_t>(d->count) + Deleted(d) > static_cast<std::int64_t>(d->size) * 3 / 4) {
        // Too few never-used slots left to end the walks of absent names early: purge the
        // deleted ones. Without memory for it the table still works, only slower.
        Rebuild(d, d->size);
    }
}

template <class D, class V>
void Lookup(const D* d, const char* name, V* value)
{
    // Absent names and undefined tables give the empty value: null for pointers, or the int
    // dictionary's emptyvalue.
    const int s = Find(d, name);
    *value = s >= 0 ? d->slots[s].value : EmptyValue(d);
}

template <class D>
void InitIterOrder(D* d)
{
    // With no names the call returns at once, leaving the cursor and any earlier order arrays as
    // they were.
    if (d->count == 0)
        return;
    FreeOrdered(d);
    d->cursor = 0;
    char** names = static_cast<char**>(vsy_MallocArray(d->count, sizeof(char*)));
    int* slots = static_cast<int*>(vsy_MallocArray(d->count, sizeof(int)));
    if (!names || !slots) {
        // Without memory for the order the iteration runs in slot order.
        vsy_Free(names);
        vsy_Free(slots);
        return;
    }
    int n = 0;
    // The n < count bound ends the scan once every name has been collected.
    for (int s = 0; s < d->size && n < d->count; ++s) {
        if (d->slots[s].name) {
            names[n] = d->slots[s].name;
            slots[n] = s;
            ++n;
        }
    }
    // Each slot index moves together with its name, so ordslots[i] stays the slot of ordnames[i].
    vsy_SortStringWithInt(n, names, slots);
    d->ordnames = names;
    d->ordslots = slots;
    d->ordcount = n;
}

template <class D, class V>
void NextIter(D* d, const char** name, V* value)
{
    *name = nullptr;
    *value = EmptyValue(d);
    if (d->count == 0)
        return;
    // Ordered mode walks the saved slot indexes; the check passes over an index beyond the size or
    // whose slot has lost its name.
    if (d->ordslots) {
        while (d->cursor >= 0 && d->cursor < d->ordcount) {
            const int s = d->ordslots[d->cursor++];
            // A slot that no longer holds a name (the dictionary changed) is passed over.
            if (s < d->size && d->slots[s].name) {
                *name = d->slots[s].name;
                *value = d->slots[s].value;
                return;
            }
        }
        FreeOrdered(d);
        ++d->cursor;
        return;
    }
    // Slot-order mode: the cursor is the next slot to examine.
    int s = d->cursor < 0 ? 0 : d->cursor;
    for (; s < d->size; ++s) {
        if (d->slots[s].name) {
            d->cursor = s + 1;
            *name = d->slots[s].name;
            *value = d->slots[s].value;
            return;
        }
    }
    // Past the last name the cursor rests at size, so further calls in slot order return nothing
    // until InitIter runs.
    d->cursor = s;
}

} // namespace

// Returns the first of 2n+1, 2n+12, 2n+23, and so on, that has no factor 2, 3, 5 or 7. Because
// every probe step lies between 1 and 8, the step and the size share no factor and a walk reaches
// every slot. For n = 10 the candidates are 21, 32 and then 43, which is returned. The result is 0
// when it would pass INT_MAX.
int vsy_Dictionary_Size(int n)
{
    std::int64_t size = 2 * static_cast<std::int64_t>(n < 0 ? 0 : n) + 1;
    while (size % 2 == 0 || size % 3 == 0 || size % 5 == 0 || size % 7 == 0)
        size += 11;
    return size > INT_MAX ? 0 : static_cast<int>(size);
}

vsy_Dictionary* vsy_DictionaryBegin()
{
    vsy_Dictionary* d = static_cast<vsy_Dictionary*>(vsy_Malloc(sizeof(vsy_Dictionary)));
    vsy_Dictionary_Construct(d);
    return d;
}

void vsy_Dictionary_Construct(vsy_Dictionary* dict)
{
    if (!dict) {
        vsy_ErrorReport("Dictionary", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    Construct(dict);
    dict->nocase = 0;
    dict->deleted = 0;
}

void vsy_Dictionary_Destruct(vsy_Dictionary* dict)
{
    Destruct(dict);
}

void vsy_DictionaryEnd(vsy_Dictionary* dict)
{
    if (!dict)
        return;
    Destruct(dict);
    vsy_Free(dict);
}

void vsy_DictionaryDef(vsy_Dictionary* dict, int nument)
{
    Def(dict, nument);
}

void vsy_DictionarySetParami(vsy_Dictionary* dict, int type, int value)
{
    // Type 2 is the only parameter; its value makes name comparison and hashing case-free when
    // nonzero.
    if (type != 2) {
        dict->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vsy_DictionarySetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    dict->nocase = value;
}

void vsy_DictionaryClear(vsy_Dictionary* dict)
{
    Clear(dict);
}

void vsy_DictionaryInsert(vsy_Dictionary* dict, const char* name, void* value)
{
    Insert(dict, name, value);
}

void vsy_DictionaryLookup(vsy_Dictionary* dict, const char* name, void** value)
{
    Lookup(dict, name, value);
}

void vsy_DictionaryRemove(vsy_Dictionary* dict, const char* name)
{
    // Removing from an undefined table defines it with 257 slots and removes nothing.
    if (!dict->slots) {
        Def(dict, 128);
        return;
    }
    const int s = Find(dict, name);
    if (s < 0)
        return;
    vsy_Free(dict->slots[s].name);
    dict->slots[s].name = nullptr;
    // The slot is marked deleted rather than emptied, so walks for other names that pass through
    // it keep going.
    dict->slots[s].value = kDeleted;
    --dict->count;
    ++dict->deleted;
}

int vsy_DictionaryCount(vsy_Dictionary* dict, int* count)
{
    *count = dict->count;
    return dict->count;
}

void vsy_DictionaryForEach(vsy_Dictionary* dict, vsy_ObjectFunc function)
{
    // Slots without a name (deleted or never used) and names whose value is null are skipped.
    for (int s = 0; s < dict->size; ++s)
        if (dict->slots[s].name && dict->slots[s].value)
            function(dict->slots[s].value);
}

void vsy_DictionaryInitIter(vsy_Dictionary* dict)
{
    // Drops any saved order, so NextIter walks the slots from slot 0.
    FreeOrdered(dict);
    dict->cursor = 0;
}

void vsy_DictionaryInitIterOrder(vsy_Dictionary* dict)
{
    InitIterOrder(dict);
}

void vsy_DictionaryNextIter(vsy_Dictionary* dict, const char** name, void** value)
{
    NextIter(dict, name, value);
}

vsy_IntDict* vsy_IntDictBegin()
{
    vsy_IntDict* d = static_cast<vsy_IntDict*>(vsy_Malloc(sizeof(vsy_IntDict)));
    vsy_IntDict_Construct(d);
    return d;
}

void vsy_IntDict_Construct(vsy_IntDict* dict)
{
    if (!dict) {
        vsy_ErrorReport("IntDict", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    Construct(dict);
    dict->emptyvalue = 0;
}

void vsy_IntDict_Destruct(vsy_IntDict* dict)
{
    Destruct(dict);
}

void vsy_IntDictEnd(vsy_IntDict* dict)
{
    if (!dict)
        return;
    Destruct(dict);
    vsy_Free(dict);
}

void vsy_IntDictDef(vsy_IntDict* dict, int nument)
{
    Def(dict, nument);
}

void vsy_IntDictClear(vsy_IntDict* dict)
{
    Clear(dict);
}

void vsy_IntDictInsert(vsy_IntDict* dict, const char* name, int value)
{
    // Lookups use the empty value to mean absence, so storing it would make a present name look
    // missing.
    if (value == dict->emptyvalue) {
        dict->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_IntDictInsert", SYS_ERROR_VALUE, "name= %s, value= %d", name, value);
        return;
    }
    Insert(dict, name, value);
}

void vsy_IntDictLookup(vsy_IntDict* dict, const char* name, int* value)
{
    Lookup(dict, name, value);
}

int vsy_IntDictCount(vsy_IntDict* dict, int* count)
{
    *count = dict->count;
    return dict->count;
}

void vsy_IntDictInitIter(vsy_IntDict* dict)
{
    FreeOrdered(dict);
    dict->cursor = 0;
}

void vsy_IntDictInitIterOrder(vsy_IntDict* dict)
{
    InitIterOrder(dict);
}

void vsy_IntDictNextIter(vsy_IntDict* dict, const char** name, int* value)
{
    NextIter(dict, name, value);
}
