#pragma once
// Growable arrays indexed by integers, for per-node and per-element tables whose highest
// index only emerges while a file is read: vsy_IntVec (32-bit integers), vsy_FltVec
// (floats), vsy_DblVec (doubles) and vsy_BitVec (bits). Elements never set read as 0.
//
// A number vector addresses its elements directly by index, from its first index (1, or 0
// after SetParami(1, 1)); element 0 of a vector indexed from 1 exists but is unused. Set
// beyond the length grows the array by doubling (length 101 -> 202 at index 101, 404 at
// index 300); a vector without an array first gets one of index + 1 elements. Lengths stay
// at most INT_MAX elements: a larger index fails with SYS_ERROR_MEMORY. Pointers from
// GetPtr, Ptr, GetArray and Array are valid until the next growth, Def or End.
//
// A bit vector packs eight bits a byte (bit i in byte i / 8, least significant first). Def
// (n) makes n / 8 + 1 bytes and bits 0 to n readable; Set beyond the capacity doubles it.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vsy_IntVec
{
    int ierr;
    int first;    // first valid index: 1 or 0
    int maxindex; // highest index stored by Set since Def or Clear, -1 when none
    int length;   // elements allocated, -1 without an array
    int* elements;
};

struct vsy_FltVec
{
    int ierr;
    int first;
    int maxindex;
    int length;
    float* elements;
};

struct vsy_DblVec
{
    int ierr;
    int first;
    int maxindex;
    int length;
    double* elements;
};

vsy_IntVec* vsy_IntVecBegin();
void vsy_IntVec_Construct(vsy_IntVec* vec);
void vsy_IntVecEnd(vsy_IntVec* vec);
// A fresh array of n + 1 zeros (indices 0 to n); nothing set.
void vsy_IntVecDef(vsy_IntVec* vec, int n);
// Type 1: the first index, 0 when value is 1, else 1.
void vsy_IntVecSetParami(vsy_IntVec* vec, int type, int value);
// Every element 0, nothing set; the length stays.
void vsy_IntVecClear(vsy_IntVec* vec);
void vsy_IntVecSet(vsy_IntVec* vec, int index, int value);
// 0 below the first index and beyond the length.
void vsy_IntVecGet(vsy_IntVec* vec, int index, int* value);
// Set at the highest set index + 1, or at the first index when nothing is set.
void vsy_IntVecAppend(vsy_IntVec* vec, int value);
void vsy_IntVecInc(vsy_IntVec* vec, int index, int amount);
void vsy_IntVecMaxIndex(vsy_IntVec* vec, int* index);
// Non-zero elements from the first index to the highest set index.
void vsy_IntVecCount(vsy_IntVec* vec, int* count);
// Makes index n addressable.
void vsy_IntVecExpand(vsy_IntVec* vec, int n);
// The address of the element at the first index (null without an array).
void vsy_IntVecGetPtr(vsy_IntVec* vec, int** pointer);
int* vsy_IntVecPtr(vsy_IntVec* vec);
void vsy_IntVecCopy(vsy_IntVec* vec, vsy_IntVec* source);
// 1 when both have the same first and highest set indices and equal elements between.
void vsy_IntVecIsEqual(vsy_IntVec* vec, vsy_IntVec* other, int* flag);
void vsy_IntVec_Expand(vsy_IntVec* vec, int index);

vsy_FltVec* vsy_FltVecBegin();
void vsy_FltVec_Construct(vsy_FltVec* vec);
void vsy_FltVecEnd(vsy_FltVec* vec);
void vsy_FltVecDef(vsy_FltVec* vec, int n);
void vsy_FltVecSetParami(vsy_FltVec* vec, int type, int value);
void vsy_FltVecClear(vsy_FltVec* vec);
void vsy_FltVecSet(vsy_FltVec* vec, int index, float value);
void vsy_FltVecGet(vsy_FltVec* vec, int index, float* value);
void vsy_FltVecAppend(vsy_FltVec* vec, float value);
void vsy_FltVecMaxIndex(vsy_FltVec* vec, int* index);
void vsy_FltVecGetPtr(vsy_FltVec* vec, float** pointer);
float* vsy_FltVecPtr(vsy_FltVec* vec);
void vsy_FltVec_Expand(vsy_FltVec* vec, int index);

vsy_DblVec* vsy_DblVecBegin();
void vsy_DblVec_Construct(vsy_DblVec* vec);
void vsy_DblVecEnd(vsy_DblVec* vec);
void vsy_DblVecDef(vsy_DblVec* vec, int n);
void vsy_DblVecSetParami(vsy_DblVec* vec, int type, int value);
void vsy_DblVecClear(vsy_DblVec* vec);
void vsy_DblVecSet(vsy_DblVec* vec, int index, double value);
void vsy_DblVecGet(vsy_DblVec* vec, int index, double* value);
void vsy_DblVecAppend(vsy_DblVec* vec, double value);
void vsy_DblVecMaxIndex(vsy_DblVec* vec, int* index);
void vsy_DblVecGetArray(vsy_DblVec* vec, double** pointer);
double* vsy_DblVecArray(vsy_DblVec* vec);
void vsy_DblVecCopy(vsy_DblVec* vec, vsy_DblVec* source);
// 1 when the first indices agree and every index up to the larger highest set index holds
// equal values, a side's value beyond its own highest set index counting as 0.0 (a NaN
// equals nothing).
void vsy_DblVecEqual(vsy_DblVec* vec, vsy_DblVec* other, int* flag);
void vsy_DblVec_Expand(vsy_DblVec* vec, int index);

struct vsy_BitVec
{
    int ierr;
    int first;  // always 0
    int defend; // highest readable bit, -1 after construction
    int capend; // highest bit the bytes hold (nbytes * 8 - 1), -1 without bytes
    int nbytes;
    unsigned char* bytes;
};

vsy_BitVec* vsy_BitVecBegin();
void vsy_BitVec_Construct(vsy_BitVec* vec);
void vsy_BitVecEnd(vsy_BitVec* vec);
// n / 8 + 1 zero bytes; bits 0 to n readable.
void vsy_BitVecDef(vsy_BitVec* vec, int n);
// Every bit 0; the readable range stays.
void vsy_BitVecClear(vsy_BitVec* vec);
// Sets (flag non-zero) or clears the bit, growing as needed; the bit becomes readable.
void vsy_BitVecSet(vsy_BitVec* vec, int index, int flag);
// 0 or 1; 0 for a negative index or one beyond the readable range.
void vsy_BitVecGet(vsy_BitVec* vec, int index, int* bit);
void vsy_BitVec_Expand(vsy_BitVec* vec, int reqlen);
