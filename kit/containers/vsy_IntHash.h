#pragma once
// Open-addressing hash tables keyed by integers, for the id maps of the kit and its format
// libraries. None owns what its values point to.
//   vsy_IntHash      32-bit key -> 32-bit value, with a settable empty value (what lookups
//                    of absent keys give; it cannot be stored), a free-key search and a name.
//   vsy_HashTable    32-bit key -> object pointer, with removal; key 0 lives in a side slot.
//   vsy_IntVHash     key of a fixed number of 32-bit integers -> 32-bit value; the
//                    all-zero key lives in a side slot; absent keys give 0.
//   vsy_VHashTable   key of 2 or 3 32-bit integers -> non-null object pointer, with removal.
//
// Probing is linear. The 32-bit tables start at |key * 2654435761| mod size; the vector
// tables hash the key's bytes (least significant first, signed): the first integer's four
// bytes as one 32-bit word, then h = (h * 128 + b) mod size for each further byte; start
// |h|, slot 0 never being a start. A table holds at most half its slots (plus one); the
// next insert grows it: vsy_IntHash, vsy_HashTable and vsy_IntVHash to s + s/2 (made odd:
// 11, 17, 25, 37, 55, 83, 125, ...), vsy_VHashTable to vsy_Dictionary_Size of its size
// (11, 23, 47, ...). A removed key leaves a deleted slot that a later insert on the same
// probe path reuses; when deleted slots pile up (more than three quarters of the table
// used) the table is rebuilt at its size, so that probe walks stay short.
//
// Iteration (InitIter, NextIter) gives each entry once, the side-slot entry first; the
// unordered order is the slot order. InitIterOrder (vsy_IntHash, vsy_HashTable) orders
// the slot entries by key. The end gives key 0 (zeros) and the empty value. One iteration
// at a time per table; an ordered one expects the table unchanged while it runs.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <type_traits>

#include "kit/containers/vsy_List.h"

struct vsy_IntHashSlot
{
    int key;   // 0 in a free slot
    int value; // the empty value in a free slot
};

struct vsy_IntHash
{
    int ierr;
    int cursor;    // -1: not started
    int ordcount;  // ordered iteration: length of ...
    int* ordkeys;  // ... the keys ...
    int* ordslots; // ... and their slots, ascending by key
    int count;
    int threshold; // size / 2: the table grows when the count exceeds it
    int size;
    vsy_IntHashSlot* slots;
    int emptyvalue; // 0 unless set
    int keycounter; // where vsy_IntHashEmptyKey starts, 1 at first
    char* name;     // 81 characters once set, null before
};

vsy_IntHash* vsy_IntHashBegin();
void vsy_IntHash_Construct(vsy_IntHash* table);
void vsy_IntHash_Destruct(vsy_IntHash* table);
void vsy_IntHashEnd(vsy_IntHash* table);
// A table of 2 * max(nument, 5) + 1 free slots; the empty value, key counter and name stay.
void vsy_IntHashDef(vsy_IntHash* table, int nument);
// Type 1: the empty value. Set before Def and before the first insert.
void vsy_IntHashSetParami(vsy_IntHash* table, int type, int value);
void vsy_IntHashClear(vsy_IntHash* table);
void vsy_IntHashInsert(vsy_IntHash* table, int key, int value);
void vsy_IntHashLookup(vsy_IntHash* table, int key, int* value);
int vsy_IntHashCount(vsy_IntHash* table, int* count);
// The smallest key from the key counter up that the table does not hold; the counter
// moves to it.
void vsy_IntHashEmptyKey(vsy_IntHash* table, int* key);
// At most 80 characters are kept; GetName copies them (or an empty text) into a buffer of
// 81 characters.
void vsy_IntHashSetName(vsy_IntHash* table, const char* text);
void vsy_IntHashGetName(vsy_IntHash* table, char* text);
void vsy_IntHashInitIter(vsy_IntHash* table);
void vsy_IntHashInitIterOrder(vsy_IntHash* table);
// (0, the empty value) at the end.
void vsy_IntHashNextIter(vsy_IntHash* table, int* key, int* value);

struct vsy_HashTableSlot
{
    int key;     // 0: no entry (never used when the value is null, else deleted)
    void* value;
};

struct vsy_HashTable
{
    int ierr;
    int cursor;
    int ordcount;
    int* ordkeys;
    int* ordslots;
    int count; // the key-0 entry included
    int threshold;
    int size;
    int zeroflag;    // 1 when key 0 is held
    void* zerovalue; // its value
    vsy_HashTableSlot* slots;
    int deleted; // deleted slots
};

vsy_HashTable* vsy_HashTableBegin();
void vsy_HashTable_Construct(vsy_HashTable* table);
void vsy_HashTable_Destruct(vsy_HashTable* table);
void vsy_HashTableEnd(vsy_HashTable* table);
void vsy_HashTableDef(vsy_HashTable* table, int nument);
void vsy_HashTableClear(vsy_HashTable* table);
void vsy_HashTableInsert(vsy_HashTable* table, int key, void* value);
void vsy_HashTableLookup(vsy_HashTable* table, int key, void** value);
void vsy_HashTableRemove(vsy_HashTable* table, int key);
int vsy_HashTableCount(vsy_HashTable* table, int* count);
// The largest key held in the slots, 0 when none is positive.
void vsy_HashTableMaxKey(vsy_HashTable* table, int* key);
// The key-0 value when key 0 is held, then every non-null value in slot order.
void vsy_HashTableForEach(vsy_HashTable* table, vsy_ObjectFunc function);
void vsy_HashTableInitIter(vsy_HashTable* table);
void vsy_HashTableInitIterOrder(vsy_HashTable* table);
// (0, null) at the end.
void vsy_HashTableNextIter(vsy_HashTable* table, int* key, void** value);
// Calls visit(key, value) for every entry in iteration order (by key when ordered); a visit
// that returns false ends the walk, which then gives false. The table must not change
// while it runs.
template <typename Visit>
bool vsy_HashTableVisit(vsy_HashTable* table, bool ordered, Visit visit)
{
    if (ordered)
        vsy_HashTableInitIterOrder(table);
    else
        vsy_HashTableInitIter(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table, &key, &value);
        if (!value)
            return true;
        if constexpr (std::is_same_v<decltype(visit(key, value)), bool>) {
            if (!visit(key, value))
                return false;
        } else {
            visit(key, value);
        }
    }
}

struct vsy_IntVHash
{
    int ierr;
    int cursor;
    int count; // the zero-key entry included
    int threshold;
    int size;
    int keylen;    // integers per key, at least 1
    int zeroflag;  // 1 when the all-zero key is held
    int zerovalue;
    int* slots;    // size records of keylen + 1 integers: the value, then the key
};

vsy_IntVHash* vsy_IntVHashBegin();
void vsy_IntVHash_Construct(vsy_IntVHash* table);
void vsy_IntVHash_Destruct(vsy_IntVHash* table);
void vsy_IntVHashEnd(vsy_IntVHash* table);
// Empties the table; keys of keylen integers (1 for 0 or less), 2 * max(nument, 5) + 1 slots.
void vsy_IntVHashDef(vsy_IntVHash* table, int keylen, int nument);
void vsy_IntVHashClear(vsy_IntVHash* table);
void vsy_IntVHashInsert(vsy_IntVHash* table, const int* key, int value);
void vsy_IntVHashLookup(vsy_IntVHash* table, const int* key, int* value);
void vsy_IntVHashInitIter(vsy_IntVHash* table);
// The key is copied into key[0..keylen-1]; zeros and 0 at the end.
void vsy_IntVHashNextIter(vsy_IntVHash* table, int* key, int* value);

struct vsy_VHashTableSlot
{
    int key[3];
    void* value; // null: never used; the deleted marker: deleted
};

struct vsy_VHashTable
{
    int ierr;
    int cursor;
    int count;
    int keylen; // 2 or 3
    int threshold;
    int size;
    vsy_VHashTableSlot* slots;
    int deleted;
};

vsy_VHashTable* vsy_VHashTableBegin();
void vsy_VHashTable_Construct(vsy_VHashTable* table);
void vsy_VHashTable_Destruct(vsy_VHashTable* table);
void vsy_VHashTableEnd(vsy_VHashTable* table);
// Key length 2 or 3 only (SYS_ERROR_VALUE otherwise); vsy_Dictionary_Size(max(nument, 5)) slots.
void vsy_VHashTableDef(vsy_VHashTable* table, int keylen, int nument);
void vsy_VHashTableClear(vsy_VHashTable* table);
// The value must not be null (SYS_ERROR_VALUE).
void vsy_VHashTableInsert(vsy_VHashTable* table, const int* key, void* value);
void vsy_VHashTableLookup(vsy_VHashTable* table, const int* key, void** value);
void vsy_VHashTableRemove(vsy_VHashTable* table, const int* key);
void vsy_VHashTableForEach(vsy_VHashTable* table, vsy_ObjectFunc function);
void vsy_VHashTableInitIter(vsy_VHashTable* table);
// The key is copied into key[0..keylen-1]; zeros and null at the end.
void vsy_VHashTableNextIter(vsy_VHashTable* table, int* key, void** value);
