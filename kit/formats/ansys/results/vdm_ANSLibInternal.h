#pragma once
// What the parts of the ANSYS result library share while a file is read: record reading at a
// position, the failure report of the open, and the steps of the model's properties, groups
// and shell data (vdm_ANSLibProp.cpp) that the model reading (vdm_ANSLibRST.cpp) calls.
#include <cstdint>

struct vdm_ANSLib;
struct vis_ElemDat;
struct vsy_HashTable;

// Ends the model objects and per-file tables of an earlier open (the tables stay, empty);
// false when memory runs out.
bool vdm_ANSLib_ResetModel(vdm_ANSLib* lib);

// Reports (vdm_ANSLib_OpenRST, code, text), keeps the code in the flag and returns it.
int vdm_ANSLib_Stop(vdm_ANSLib* lib, int code, const char* text);

// The words the file can hold at most (a family counted at its largest): no count read from
// the file may exceed it.
std::int64_t vdm_ANSLib_FileWords(vdm_ANSLib* lib);

// Makes the record at a position (two words, low first; a 32-bit position has 0 as its high
// word) plus the extra base position the next to be read; false when it cannot be reached.
bool vdm_ANSLib_Seek(vdm_ANSLib* lib, const int* position, const int* extra);
// Reads the next record as integers (doubles) into values of the capacity; the values beyond
// the record, up to `least`, are 0. count: the record's values. False when it cannot be read
// (then `least` zeros are there).
bool vdm_ANSLib_ReadInts(vdm_ANSLib* lib, int* values, std::int64_t capacity, std::int64_t least, int* count);
bool vdm_ANSLib_ReadDoubles(vdm_ANSLib* lib, double* values, std::int64_t capacity, std::int64_t least,
                            int* count);
// The positions of a table of the numbers 1 .. n at the position plus the extra base
// position, one per number (0: not in use), from a record of n positions or (release 21.1
// on) a record of the numbers in use followed by one of their positions. A new array (null
// when memory runs out, reported); error: the record of positions cannot be read into n
// entries.
int* vdm_ANSLib_ReadIndex(vdm_ANSLib* lib, const int* position, const int* extra, std::int64_t n, bool* error);
// Both buffers hold at least n values (grown when smaller); false when memory runs out.
bool vdm_ANSLib_GrowBuffers(vdm_ANSLib* lib, std::int64_t n);

// Enters the object in the table under the key; false (the object not held) when the table
// could not take it: the caller then ends the object.
bool vdm_ANSLib_Keep(vsy_HashTable* table, int key, void* object);

// Components: count records from the position, each of at most size + 1 words.
void vdm_ANSLib_ReadComponents(vdm_ANSLib* lib, int count, int size, const int* position);
// Shell sections of the section index at the position; error 1 when the index is longer
// than the count.
void vdm_ANSLib_ReadSections(vdm_ANSLib* lib, int count, const int* position, int* error);
// Materials of the material index at the position, each of size entries at most.
void vdm_ANSLib_ReadMaterials(vdm_ANSLib* lib, int count, int size, const int* position);
// The master and duplicate groups of a cyclic model.
void vdm_ANSLib_CyclicGroups(vdm_ANSLib* lib);
// The orientation of the shells that name a coordinate system, a rotation vector in degrees
// per node; flag 1 when any was held (the object is then registered under key 28).
void vdm_ANSLib_ElemSystems(vdm_ANSLib* lib, vis_ElemDat* elemdat, int* flag);
// The shells' thickness at their nodes, registered under key 2.
void vdm_ANSLib_ElemThickness(vdm_ANSLib* lib);
// The layouts of element e (1-based) in a result set, from the records its pointer table
// names (read by the caller). The section layout, packed (vis_LayPosPack: code, count), from
// its ENS pointer word w (0 none; a negative -v gives the record length v) and the ENS
// record's length when w is positive, with V stress values per location; layers receives
// the layer count it asks of the set (at least 0). A divisor of 0 (word 93 of the routine's
// type, or that times V) gives the element count 0: no values. The temperature layout from
// the length of its EPT record (pointer positive), packed with code 0. The state variables
// per location from the length of its ESV record and its section count (0 when the divisor
// is 0).
int vdm_ANSLib_SectionLayout(vdm_ANSLib* lib, int e, int w, std::int64_t length, int values, int* layers);
int vdm_ANSLib_TempLayout(vdm_ANSLib* lib, int e, std::int64_t length);
int vdm_ANSLib_StateVarCount(vdm_ANSLib* lib, int e, std::int64_t length, int count);
// The groups, the global property, the units, the materials and the element properties as
// datasets; 0 or the code reported.
int vdm_ANSLib_DefPropDatasets(vdm_ANSLib* lib);
