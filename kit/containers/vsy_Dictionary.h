#pragma once
// Hash tables keyed by text names: vsy_Dictionary maps a name to an object pointer,
// vsy_IntDict a name to a non-zero integer. Both copy the names they are given and own
// the copies; neither owns the values.
//
// Open addressing with double hashing: the table size follows vsy_Dictionary_Size (odd
// and prime to 3, 5 and 7, so every probe step from 1 to 8 reaches every slot); the hash
// of a name is h = (h * 128 + c) mod size over its bytes taken as signed 8-bit values
// (upper-cased a-z when the dictionary ignores case), the start slot |h| and the probe step
// 8 - start mod 8. A table holds at most half its slots (plus one); the next insert grows
// it to vsy_Dictionary_Size of its size. A removed name leaves a deleted slot that a later
// insert on the same probe path reuses; when deleted slots pile up (more than three
// quarters of the table used) the table is rebuilt at its size, so that probe walks stay
// short.
//
// Iteration: in slot order (InitIter), or in ascending byte order of the names
// (InitIterOrder; bytes compared unsigned, whatever the case flag); a null name ends it.
// One iteration at a time per dictionary; an ordered iteration expects the dictionary
// unchanged while it runs (a change makes it skip what it cannot find, never read wrong
// memory).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <type_traits>

#include "kit/containers/vsy_List.h"

struct vsy_DictionarySlot
{
    char* name;  // the dictionary's copy; null: never used (value null) or deleted
    void* value;
};

struct vsy_Dictionary
{
    int ierr;
    int cursor;      // -1 after construction, 0 after InitIter
    int nocase;      // names hashed and compared ignoring the case of a-z
    char** ordnames; // ordered iteration: names ...
    int* ordslots;   // ... and their slots, ascending by name
    int count;       // names held
    int threshold;   // size / 2: the table grows when the count exceeds it
    int size;        // slots
    vsy_DictionarySlot* slots;
    int ordcount;    // entries of the ordered arrays
    int deleted;     // deleted slots
};

// The table size for n names: the first of 2n+1, 2n+12, 2n+23, ... that is odd and not
// divisible by 3, 5 or 7 (128 -> 257, 257 -> 559, 1000 -> 2089). 0 when that exceeds
// INT_MAX.
int vsy_Dictionary_Size(int n);

vsy_Dictionary* vsy_DictionaryBegin();
void vsy_Dictionary_Construct(vsy_Dictionary* dict);
void vsy_Dictionary_Destruct(vsy_Dictionary* dict);
void vsy_DictionaryEnd(vsy_Dictionary* dict);
// Forgets every name and makes a table for nument names (at least 128).
void vsy_DictionaryDef(vsy_Dictionary* dict, int nument);
// Type 2: names ignore the case of a-z (value non-zero). Set before the first insert.
void vsy_DictionarySetParami(vsy_Dictionary* dict, int type, int value);
// Forgets every name; the table keeps its size.
void vsy_DictionaryClear(vsy_Dictionary* dict);
// Enters the name, or replaces the value of a name held (which keeps its first spelling).
void vsy_DictionaryInsert(vsy_Dictionary* dict, const char* name, void* value);
// The value held under the name; null when absent.
void vsy_DictionaryLookup(vsy_Dictionary* dict, const char* name, void** value);
void vsy_DictionaryRemove(vsy_Dictionary* dict, const char* name);
// Number of names held (also returned).
int vsy_DictionaryCount(vsy_Dictionary* dict, int* count);
// Calls the function with every non-null value, in slot order.
void vsy_DictionaryForEach(vsy_Dictionary* dict, vsy_ObjectFunc function);
void vsy_DictionaryInitIter(vsy_Dictionary* dict);
void vsy_DictionaryInitIterOrder(vsy_Dictionary* dict);
// The next name (the dictionary's copy) and its value; a null name at the end.
void vsy_DictionaryNextIter(vsy_Dictionary* dict, const char** name, void** value);
// Calls visit(name, value) for every name in slot order; a visit that returns false ends the
// walk, which then gives false. The dictionary must not change while it runs.
template <typename Visit>
bool vsy_DictionaryVisit(vsy_Dictionary* dict, Visit visit)
{
    vsy_DictionaryInitIter(dict);
    for (;;) {
        const char* name = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(dict, &name, &value);
        if (!name)
            return true;
        if constexpr (std::is_same_v<decltype(visit(name, value)), bool>) {
            if (!visit(name, value))
                return false;
        } else {
            visit(name, value);
        }
    }
}

struct vsy_IntDictSlot
{
    char* name; // null: free
    int value;
};

struct vsy_IntDict
{
    int ierr;
    int cursor;
    char** ordnames;
    int* ordslots;
    int count;
    int threshold;
    int size;
    vsy_IntDictSlot* slots;
    int emptyvalue; // 0: what a lookup of an absent name gives; cannot be stored
    int ordcount;
};

vsy_IntDict* vsy_IntDictBegin();
void vsy_IntDict_Construct(vsy_IntDict* dict);
void vsy_IntDict_Destruct(vsy_IntDict* dict);
void vsy_IntDictEnd(vsy_IntDict* dict);
void vsy_IntDictDef(vsy_IntDict* dict, int nument);
void vsy_IntDictClear(vsy_IntDict* dict);
// The value 0 is refused (SYS_ERROR_VALUE).
void vsy_IntDictInsert(vsy_IntDict* dict, const char* name, int value);
// The value held under the name; 0 when absent.
void vsy_IntDictLookup(vsy_IntDict* dict, const char* name, int* value);
int vsy_IntDictCount(vsy_IntDict* dict, int* count);
void vsy_IntDictInitIter(vsy_IntDict* dict);
void vsy_IntDictInitIterOrder(vsy_IntDict* dict);
// The next name and value; a null name and 0 at the end.
void vsy_IntDictNextIter(vsy_IntDict* dict, const char** name, int* value);
