#pragma once
// vsy_HeapInd: the record of an indexed heap of integers. The connectivity keeps one
// beside its bit vector; only its storage is defined (no heap operation is used).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vsy_HeapInd
{
    int ierr;
    int capacity; // entries of each array
    int mode;     // the mode value given to Def
    int nument;   // entries held, 0 after Def
    int count;    // a second counter, 0 after Def
    int* heap;
    int* index;
    int* slots;   // zeroed by Def
};

vsy_HeapInd* vsy_HeapIndBegin();
void vsy_HeapInd_Construct(vsy_HeapInd* heap);
void vsy_HeapInd_Destruct(vsy_HeapInd* heap);
void vsy_HeapIndEnd(vsy_HeapInd* heap);
// Frees the arrays and allocates three arrays of max(nument, 5) integers (the third
// zeroed); the counters become 0 and the mode value is kept. When an array cannot be
// allocated: SYS_ERROR_MEMORY "nument= %d" (the raised count) and no arrays.
void vsy_HeapIndDef(vsy_HeapInd* heap, int nument, int mode);
