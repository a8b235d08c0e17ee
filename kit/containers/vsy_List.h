#pragma once
// Lists and stacks of object pointers, the kit's most used containers. Neither owns the
// objects it holds: ending a container frees only its own array.
//
// vsy_List: a growable array indexed from 0 whose entries hold an object or are empty
// (null). Entries above the highest used index are empty. Iteration gives the non-empty
// entries in ascending index order through a cursor kept in the list (one iteration at a
// time per list).
// vsy_Stack: a growable last-in-first-out stack.
//
// Both grow by the same rule: the new length starts at the current one (at least 10) and
// doubles until the requested length fits; arrays never shrink. Lengths stay at most
// INT_MAX entries: a request beyond that fails with SYS_ERROR_MEMORY.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

// Called with each object by the ForEach operations of the kit's containers.
typedef void (*vsy_ObjectFunc)(void* object);

struct vsy_List
{
    int ierr;
    int maxindex;   // highest index holding an object, -1 when none
    int length;     // entries allocated, 0 until the first growth
    int cursor;     // next index vsy_ListNextIter examines
    void** entries; // null entries are empty
};

vsy_List* vsy_ListBegin();
void vsy_List_Construct(vsy_List* list);
void vsy_List_Destruct(vsy_List* list);
void vsy_ListEnd(vsy_List* list);
// Forgets every entry and grows a fresh array for numobj entries.
void vsy_ListDef(vsy_List* list, int numobj);
// Empties entries 0 to the highest used index; the array stays.
void vsy_ListClear(vsy_List* list);
// Stores the object at the index (growing the array); null empties the entry.
void vsy_ListInsert(vsy_List* list, int index, void* object);
void vsy_ListAppend(vsy_List* list, void* object);
// The entry at the index; null for an index below 0 or above the highest used index.
void vsy_ListGet(vsy_List* list, int index, void** object);
// Empties the entry when it holds an object; any other index does nothing.
void vsy_ListRemove(vsy_List* list, int index);
// Number of non-empty entries (also returned).
int vsy_ListCount(vsy_List* list, int* count);
// The highest used index, -1 when empty (also returned).
int vsy_ListMaxIndex(vsy_List* list, int* index);
void vsy_ListInitIter(vsy_List* list);
// The next non-empty entry at or after the cursor; (0, null) at the end. The iteration
// reads the live array: entries stored ahead of the cursor are visited.
void vsy_ListNextIter(vsy_List* list, int* index, void** object);
// Calls the function with every object in ascending index order (resets the cursor).
void vsy_ListForEach(vsy_List* list, vsy_ObjectFunc function);
// Internal: grows the array to hold reqlen entries; recomputes the highest used index.
void vsy_List_Expand(vsy_List* list, long long reqlen);
void vsy_List_ResetMax(vsy_List* list);

struct vsy_Stack
{
    int ierr;
    int top;      // index of the top item, -1 when empty
    int length;   // items allocated
    void** items; // items 0 to top, bottom first
};

vsy_Stack* vsy_StackBegin();
void vsy_Stack_Construct(vsy_Stack* stack);
void vsy_Stack_Destruct(vsy_Stack* stack);
void vsy_StackEnd(vsy_Stack* stack);
// Empties the stack and grows a fresh array for n items.
void vsy_StackDef(vsy_Stack* stack, int n);
void vsy_StackPush(vsy_Stack* stack, void* item);
// Removes the top item when there is one.
void vsy_StackPop(vsy_Stack* stack);
// The top item, null when the stack is empty.
void vsy_StackTop(vsy_Stack* stack, void** item);
// Calls the function with every item from the bottom to the top.
void vsy_StackForEach(vsy_Stack* stack, vsy_ObjectFunc function);
void vsy_Stack_Expand(vsy_Stack* stack, long long reqlen);
