/*
 * Manages the storage of a vsy_HeapInd record. Begin allocates the record and constructs it, Def
 * replaces its three integer arrays, and Destruct and End release them. FreeArrays is the common
 * release step: it leaves the pointers null and the capacity 0, so Def may be called again, and
 * Destruct may follow a failed Def.
 */
#include "kit/containers/vsy_HeapInd.h"

#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

void FreeArrays(vsy_HeapInd* heap)
{
    vsy_Free(heap->heap);
    vsy_Free(heap->index);
    vsy_Free(heap->slots);
    heap->heap = nullptr;
    heap->index = nullptr;
    heap->slots = nullptr;
    heap->capacity = 0;
}

} // namespace

vsy_HeapInd* vsy_HeapIndBegin()
{
    vsy_HeapInd* heap = static_cast<vsy_HeapInd*>(vsy_Malloc(sizeof(vsy_HeapInd)));
    // When vsy_Malloc gives null, Construct reports the failure, and Begin still returns that
    // null.
    vsy_HeapInd_Construct(heap);
    return heap;
}

void vsy_HeapInd_Construct(vsy_HeapInd* heap)
{
    if (!heap) {
        vsy_ErrorReport("HeapInd", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    heap->ierr = 0;
    heap->capacity = 0;
    heap->mode = 0;
    heap->nument = 0;
    heap->count = 0;
    heap->heap = nullptr;
    heap->index = nullptr;
    heap->slots = nullptr;
}

void vsy_HeapInd_Destruct(vsy_HeapInd* heap)
{
    FreeArrays(heap);
}

void vsy_HeapIndEnd(vsy_HeapInd* heap)
{
    if (!heap)
        return;
    vsy_HeapInd_Destruct(heap);
    vsy_Free(heap);
}

void vsy_HeapIndDef(vsy_HeapInd* heap, int nument, int mode)
{
    FreeArrays(heap);
    if (nument < 5)
        nument = 5;
    // The capacity is set only after all three allocations succeed, so a failed Def leaves it at
    // 0.
    heap->nument = 0;
    heap->count = 0;
    heap->mode = mode;
    heap->heap = static_cast<int*>(vsy_MallocArray(nument, sizeof(int)));
    heap->index = static_cast<int*>(vsy_MallocArray(nument, sizeof(int)));
    heap->slots = static_cast<int*>(vsy_MallocArray(nument, sizeof(int)));
    // If any one of the three allocations fails, the others are released too, so the record never
    // holds a partial set.
    if (!heap->heap || !heap->index || !heap->slots) {
        FreeArrays(heap);
        heap->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_HeapIndDef", SYS_ERROR_MEMORY, "nument= %d", nument);
        return;
    }
    std::memset(heap->slots, 0, static_cast<std::size_t>(nument) * sizeof(int));
    heap->capacity = nument;
}
