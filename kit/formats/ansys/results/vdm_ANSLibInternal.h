#pragma once
// What the parts of the ANSYS result library share while a file is read: record reading at a
// position, the failure report of the open, and the steps of the model's properties, groups
// and shell data (vdm_ANSLibProp.cpp) that the model reading (vdm_ANSLibRST.cpp) calls.
#include <cstdint>

struct vdm_ANSLib;
struct vdm_ANSLibType;
struct vis_ElemDat;
struct vsy_HashTable;

// Ends the model objects and per-file tables of an earlier open (the tables stay, empty);
// false when memory runs out.
bool vdm_ANSLib_ResetModel(vdm_ANSLib* lib);

// The text of n header words (4 characters each, byte-reversed per word when textrev is
// set), zero bytes read as blanks, trailing blanks removed; text holds 4 n + 1 bytes.
void vdm_ANSLib_HeaderText(const int* words, int n, int textrev, char* text);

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
// True when the section layout of element e depends on the length of its stress record.
bool vdm_ANSLib_SectionUsesLength(vdm_ANSLib* lib, int e);
// The groups, the global property, the units, the materials and the element properties as
// datasets; 0 or the code reported.
int vdm_ANSLib_DefPropDatasets(vdm_ANSLib* lib);

// ---------------------------------------------------------------- the result directory

// The degrees of freedom by reference number 1 .. 48 (vdm_ANSLibDofTable.cpp).
enum { VDM_ANSLIB_DOFREFS = 48 };
struct vdm_ANSLibDofRow
{
    const char* name; // "UX"; " " for numbers not in use
    int rtype;        // kit result type of the nodal dataset, 0 for none
    int comp;         // its component code, -1 for none
    int ncomp;        // components of the dataset that starts here, 0: continues one
    int reaction;     // result type of its reactions, 0 for none
    int applied;      // result type of its applied forces, 0 for none
};
extern const vdm_ANSLibDofRow vdm_ANSLibDofTable[VDM_ANSLIB_DOFREFS];
// The row of a reference number; null outside 1 .. 48.
const vdm_ANSLibDofRow* vdm_ANSLib_DofByRef(int ref);
// The reference number of a DOF name of the table (" " and the empty name excepted), 0 for none.
int vdm_ANSLib_DofByName(const char* name);

// Walks the result sets of the set table and defines the datasets of each (the model is
// read); 0 or the code reported under "vdm_ANSLib_OpenRST".
int vdm_ANSLib_ReadSets(vdm_ANSLib* lib);
// The position of set s as two words (zeros outside the set table).
const int* vdm_ANSLib_SetPosition(vdm_ANSLib* lib, int s);
// The maps of solution nodes and elements (from 1) to the model's (0: none), built once per
// open; false when memory runs out.
bool vdm_ANSLib_BuildMaps(vdm_ANSLib* lib);
// Reads the element solution index of a set (its position relative to the set) into the
// library's index buffer as (low, high) per solution element; false when it cannot be read
// (zeros then).
bool vdm_ANSLib_ReadSolutionIndex(vdm_ANSLib* lib, const int* position, int set);
// The values per location of a stress record (6 or 11) by the release, the reduced-stress
// flag and the principal key of the set (solution header word 125).
int vdm_ANSLib_StressValues(vdm_ANSLib* lib, int principal);

// ---------------------------------------------------------------- element records

// One element of an element dataset as the result reader hands it to the decoder of the
// dataset's slot. Values go to `values` (floats) or `dvalues` (doubles, for rotation angles
// in double precision), `room` values from the element's start; nothing is written beyond.
struct vdm_ANSLibElem
{
    const int* ptrs; // the element's record-pointer table, nptrs slots
    int nptrs;
    int set;         // the dataset's set, the pass and the number of passes
    int pass;
    int passes;
    int elem;        // the kit element
    int shape, maxi, maxj, maxk;
    int order;       // 2, or 3 with middle nodes
    int nodes;
    int corners;
    int feature;     // element association 0
    int form;        // degenerate form
    int routine;
    int sectnum;     // the section number kept for the element
    const vdm_ANSLibType* type;
    int sectentry;   // packed section entry (code, count); (0, 1) without sections
    int slot;        // the dataset's slot, first value (from 1), values per location, components,
    int first;       // result type, first component code and principal key
    int num;
    int ncomp;
    int rtype;
    int comp;
    int principal;
    float* values;
    double* dvalues;
    std::int64_t room;
};
// The decoder of the element's slot; false when a record it needed could not be read (the
// element's values then keep what they held).
bool vdm_ANSLib_DecodeElement(vdm_ANSLib* lib, const vdm_ANSLibElem* el);
// "First values": a negative pointer sets the element's first n values to 0, a positive one
// copies the record's first n values there.
bool vdm_ANSLib_ReadElemValues(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot, int n);
// The general decoder of stress-like records into the element's nodes, sections and layers.
bool vdm_ANSLib_ReadElemRecord(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot);
