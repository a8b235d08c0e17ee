/*
 * Pointer containers built on one growth rule: GrowPointers sizes and nulls the entry array of a
 * vsy_List and the item array of a vsy_Stack, and each container's _Expand wraps it with the error
 * report. A list keeps maxindex at its highest non-null entry. Insert raises it, while Insert of
 * null and Remove recompute it by scanning down in vsy_List_ResetMax, so Get, Clear, Count and
 * iteration never look past it. Iteration advances a cursor stored in the list; ForEach resets the
 * cursor and calls NextIter until it gives a null object. A stack grows on Push and holds its
 * items in slots 0 to top.
 */
#include "kit/containers/vsy_List.h"

#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"

namespace {

// Grows a pointer array so that it holds reqlen entries: from the current length (at least
// 10), doubling, in 64 bits and at most INT_MAX entries. The new tail is null. On failure
// (a length beyond INT_MAX or no memory) the array stays as it was and false is returned.
bool GrowPointers(void*** array, int* length, long long reqlen)
{
    // A request beyond INT_MAX fails before any doubling, and array and length stay as they were.
    if (reqlen > INT_MAX)
        return false;
    // Example: length 0 and reqlen 25 give n = 10, then 20, then 40, so entries 0 to 39 exist.
    // Keeping n in 64 bits lets the doubling pass INT_MAX before it is clamped.
    std::int64_t n = *length < 10 ? 10 : *length;
    while (n < reqlen)
        n *= 2;
    if (n > INT_MAX)
        n = INT_MAX;
    // An existing array that already holds reqlen entries is kept. An array not yet made is always
    // allocated, with at least 10 entries even when reqlen is 0 or below.
    if (n <= *length && *array)
        return true;
    void** grown = static_cast<void**>(vsy_ReallocArray(*array, n, sizeof(void*)));
    if (!grown)
        return false;
    // Nulls the entries the old array lacked (all of them on a first allocation), which keeps the
    // rule that unused entries are empty.
    for (std::int64_t i = *array ? *length : 0; i < n; ++i)
        grown[i] = nullptr;
    *array = grown;
    *length = static_cast<int>(n);
    return true;
}

} // namespace

vsy_List* vsy_ListBegin()
{
    vsy_List* list = static_cast<vsy_List*>(vsy_Malloc(sizeof(vsy_List)));
    vsy_List_Construct(list);
    return list;
}

void vsy_List_Construct(vsy_List* list)
{
    if (!list) {
        vsy_ErrorReport("List", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    list->ierr = 0;
    list->maxindex = -1;
    list->length = 0;
    list->cursor = 0;
    list->entries = nullptr;
}

void vsy_List_Destruct(vsy_List* list)
{
    vsy_Free(list->entries);
    list->entries = nullptr;
    list->length = 0;
    list->maxindex = -1;
}

void vsy_ListEnd(vsy_List* list)
{
    if (!list)
        return;
    vsy_List_Destruct(list);
    vsy_Free(list);
}

void vsy_List_Expand(vsy_List* list, long long reqlen)
{
    // On failure GrowPointers has changed nothing, so Insert and Push check the length again
    // instead of relying on ierr.
    if (!GrowPointers(&list->entries, &list->length, reqlen)) {
        list->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_List_Expand", SYS_ERROR_MEMORY, "reqlen= %lld", reqlen);
    }
}

void vsy_ListDef(vsy_List* list, int numobj)
{
    vsy_Free(list->entries);
    list->entries = nullptr;
    list->length = 0;
    list->maxindex = -1;
    // A numobj of 0 or below still gives the minimum 10 entries. If growth fails, entries stays
    // null and the failure is reported here a second time, with numobj.
    vsy_List_Expand(list, numobj);
    if (!list->entries) {
        list->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_ListDef", SYS_ERROR_MEMORY, "numobj= %d", numobj);
    }
}

void vsy_ListClear(vsy_List* list)
{
    // Stopping at maxindex is enough, because every entry above it is already empty.
    for (int i = 0; i <= list->maxindex; ++i)
        list->entries[i] = nullptr;
    list->maxindex = -1;
}

void vsy_List_ResetMax(vsy_List* list)
{
    // Entries above the highest used index are empty, so the scan starts there rather
    // than at the end of the array.
    int i = list->maxindex < list->length ? list->maxindex : list->length - 1;
    while (i >= 0 && !list->entries[i])
        --i;
    list->maxindex = i;
}

void vsy_ListInsert(vsy_List* list, int index, void* object)
{
    if (index < 0) {
        list->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_ListInsert", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    if (index >= list->length) {
        // Widened to long long so that index INT_MAX asks for INT_MAX + 1 entries and fails in
        // GrowPointers rather than overflowing int.
        vsy_List_Expand(list, static_cast<long long>(index) + 1);
        // A failed growth leaves the old array in place, so the index is checked again before the
        // store.
        if (index >= list->length) {
            list->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf("vsy_ListInsert", SYS_ERROR_MEMORY, "index= %d", index);
            return;
        }
    }
    // Storing the same object again, or null into an entry that is already empty, changes nothing
    // and skips the rescan.
    if (list->entries[index] == object)
        return;
    list->entries[index] = object;
    // Emptying the highest entry lowers maxindex by a downward scan. Example: with objects at 2
    // and 7, inserting null at 7 leaves maxindex 2.
    if (!object)
        vsy_List_ResetMax(list);
    else if (index > list->maxindex)
        list->maxindex = index;
}

void vsy_ListAppend(vsy_List* list, void* object)
{
    // The highest used index is below the length, so this cannot overflow.
    vsy_ListInsert(list, list->maxindex + 1, object);
}

void vsy_ListGet(vsy_List* list, int index, void** object)
{
    *object = index >= 0 && index <= list->maxindex ? list->entries[index] : nullptr;
}

void vsy_ListRemove(vsy_List* list, int index)
{
    if (index < 0 || index > list->maxindex || !list->entries[index])
        return;
    list->entries[index] = nullptr;
    vsy_List_ResetMax(list);
}

int vsy_ListCount(vsy_List* list, int* count)
{
    int n = 0;
    // Counting stops at maxindex, since every entry above it is empty.
    for (int i = 0; i <= list->maxindex; ++i)
        if (list->entries[i])
            ++n;
    *count = n;
    return n;
}

int vsy_ListMaxIndex(vsy_List* list, int* index)
{
    *index = list->maxindex;
    return list->maxindex;
}

void vsy_ListInitIter(vsy_List* list)
{
    list->cursor = 0;
}

void vsy_ListNextIter(vsy_List* list, int* index, void** object)
{
    *index = 0;
    *object = nullptr;
    // The cursor moves past each entry it examines, so once past maxindex later calls return (0,
    // null) until InitIter. An object stored later at a higher index is still found.
    while (list->cursor >= 0 && list->cursor <= list->maxindex) {
        const int i = list->cursor++;
        if (list->entries[i]) {
            *index = i;
            *object = list->entries[i];
            return;
        }
    }
}

void vsy_ListForEach(vsy_List* list, vsy_ObjectFunc function)
{
    vsy_ListInitIter(list);
    int index = 0;
    void* object = nullptr;
    // The loop stops on a null object, not on index 0, because an object at index 0 also comes
    // back with index 0.
    for (vsy_ListNextIter(list, &index, &object); object; vsy_ListNextIter(list, &index, &object))
        function(object);
}

vsy_Stack* vsy_StackBegin()
{
    vsy_Stack* stack = static_cast<vsy_Stack*>(vsy_Malloc(sizeof(vsy_Stack)));
    vsy_Stack_Construct(stack);
    return stack;
}

void vsy_Stack_Construct(vsy_Stack* stack)
{
    if (!stack) {
        vsy_ErrorReport("Stack", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    stack->ierr = 0;
    stack->top = -1;
    stack->length = 0;
    stack->items = nullptr;
}

void vsy_Stack_Destruct(vsy_Stack* stack)
{
    vsy_Free(stack->items);
    stack->items = nullptr;
    stack->length = 0;
    stack->top = -1;
}

void vsy_StackEnd(vsy_Stack* stack)
{
    if (!stack)
        return;
    vsy_Stack_Destruct(stack);
    vsy_Free(stack);
}

void vsy_Stack_Expand(vsy_Stack* stack, long long reqlen)
{
    if (!GrowPointers(&stack->items, &stack->length, reqlen)) {
        stack->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_Stack_Expand", SYS_ERROR_MEMORY, "reqlen= %lld", reqlen);
    }
}

void vsy_StackDef(vsy_Stack* stack, int n)
{
    // Drops all items and the array, then grows a fresh array for n items (at least 10).
    vsy_Stack_Destruct(stack);
    vsy_Stack_Expand(stack, n);
}

void vsy_StackPush(vsy_Stack* stack, void* item)
{
    // top + 1 is the slot the push writes, so growth asks for top + 2 entries. Example: a new
    // stack has top -1, asks for 1 entry and gets 10.
    if (stack->top + 1 >= stack->length) {
        vsy_Stack_Expand(stack, static_cast<long long>(stack->top) + 2);
        // Growth can fail without changing the array, hence this second check before the write.
        if (stack->top + 1 >= stack->length) {
            stack->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vsy_StackPush", SYS_ERROR_MEMORY, "");
            return;
        }
    }
    stack->items[++stack->top] = item;
}

void vsy_StackPop(vsy_Stack* stack)
{
    // Only top moves; the popped item stays in the array until the next Push overwrites it.
    if (stack->top >= 0)
        --stack->top;
}

void vsy_StackTop(vsy_Stack* stack, void** item)
{
    *item = stack->top >= 0 ? stack->items[stack->top] : nullptr;
}

void vsy_StackForEach(vsy_Stack* stack, vsy_ObjectFunc function)
{
    for (int i = 0; i <= stack->top; ++i)
        function(stack->items[i]);
}
