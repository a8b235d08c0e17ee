#pragma once
// What the parts of the universal-file library share: the header of a result dataset,
// read at the scan and again when its values are read, the value records' lines, and the
// element node orders the scan chose.
#include <cstdint>

#include "kit/formats/ideas/vdm_File.h"

struct vdm_SDRCElemRow;
struct vsy_HashTable;
struct vdm_SDRCLib;

// The header of a result dataset (55, 56, 57 or 2414).
struct vdm_SDRCResultHeader
{
    int number;
    int location;         // 1 nodes, 2 elements, 3 element nodes, 7 element points (55, 56, 57: 1, 2, 3)
    int label;            // 2414: the analysis dataset label
    char labeltext[16];   // ... as text
    char name[VDM_FILE_TEXTCHARS + 1]; // 2414: the analysis dataset name, trimmed
    char id[5][VDM_FILE_LINE];         // identification lines, trimmed
    int modeltype;
    int analysistype;
    int characteristic;
    int resulttype;
    int datatype;
    int values;           // values per entity (2414: set by the data characteristic)
    int nint;             // 55, 56, 57: integer and real counts
    int nreal;
    int ints[10];         // integer values 1 .. 10
    double reals[12];     // real values 1 .. 12
};

// Reads the header at the stream's position (just after the dataset number): text lines
// for 55, 56 and 57 in both forms, text or binary for 2414. 0, or 1 when the file ends or a
// record does not read.
int vdm_SDRCLib_ReadResultHeader(vdm_SDRCLib* lib, int number, vdm_SDRCResultHeader* header);

// 1 for complex data (55, 56, 57: data type 5; 2414: 5 and 6).
int vdm_SDRCLib_IsComplex(const vdm_SDRCResultHeader* header);

// Text records: `count` values on the lines that follow, six of 13 columns to a line
// ("%13d" integers for data type 1), or for the double-precision data types 4 and 6 as
// many numbers to a line as it holds ('D' exponents read as 'E'). With `words` null the
// lines are only passed over; otherwise each value is stored as a float (the bits of an int
// for data type 1), a field that does not read as 0. 0, or 1 when the file ends first or a
// closing line comes.
int vdm_SDRCLib_ReadValueLines(vdm_File* file, int count, int datatype, float* values);

// The node-order map of an element of the descriptor's row read as the shape and order
// given (missing: some of its nodes are absent), as the scan chose it.
int vdm_SDRCLib_ElemMap(const vdm_SDRCLib* lib, const vdm_SDRCElemRow* row, int shape, int maxi, bool missing);
// The reordering that turns an inverted solid of n nodes right: new node k := old node
// perm[k] (from 1); null when the element keeps its nodes.
const int* vdm_SDRCLib_FlipOf(int shape, int maxk, int n);

// Enters the result datasets of the dataset at the stream's position (just after its
// number) in the directory during the scan; text datasets are read up to and
// including their closing line. 0, or the code reported under "vdm_SDRCLibOpen".
int vdm_SDRCLib_DefineResult(vdm_SDRCLib* lib, int number, std::int64_t position);

// Fills the buffer of a result dataset (kinds 2000, 3000, 4000) from the file; the buffer
// holds its fill. 0, or the code.
struct vdm_Dataset;
struct vdm_SDRCLoc;
int vdm_SDRCLib_ReadResult(vdm_SDRCLib* lib, vdm_Dataset* dataset, const vdm_SDRCLoc* loc, void* data,
                           std::int64_t length, int ncols, const int* cols, std::int64_t* count);

// Properties, materials, cases and groups (vdm_SDRCLibProp.cpp).
// 1 for the datasets read there: 2490, 2491, 731, 772, 788, 789, 2437, 2448, 2470, 776,
// 1710, 1714, 1716, 790, 791 and 4001 to 4004.
int vdm_SDRCLib_IsPropDataset(int number);
// Reads one of them at the stream's position (just after its number); `end` is the
// position where a binary dataset ends (-1 for text). Text datasets are read up to and
// including their closing line. 0, or the code reported under "vdm_SDRCLibOpen".
int vdm_SDRCLib_ReadProp(vdm_SDRCLib* lib, int number, std::int64_t end);
// At the end of the model, once element nodes are indices: material numbers into the
// element properties of solids and shells, beam sections into new properties of their
// (property, section) pairs, and the symmetry groups into the elements and the global
// property. 0, or the code reported.
int vdm_SDRCLib_FinishProps(vdm_SDRCLib* lib);
// The element flag of the symmetry-group dataset (0x800000) when groups were read.
int vdm_SDRCLib_PropElemFlags(const vdm_SDRCLib* lib);
// Defines the datasets of the materials, element properties, restraint cases and load
// cases.
void vdm_SDRCLib_DefineProps(vdm_SDRCLib* lib);
// Forgets what an earlier scan read of them (the tables stay, empty).
void vdm_SDRCLib_ClearProps(vdm_SDRCLib* lib);
// Ends the objects of the tables and the tables (destruction).
void vdm_SDRCLib_EndProps(vdm_SDRCLib* lib);
// Ends a group of the element or node group tables with its user property.
void vdm_SDRCLib_EndGroup(void* idtran);
// Shell thicknesses at the element nodes of shell elements (doubles, the element-node
// layout); other elements keep the buffer's zeros.
void vdm_SDRCLib_ReadThickness(vdm_SDRCLib* lib, double* data, std::int64_t length);
// Stores an object in a table; false (and the table without it) when the table could not
// take it (a table that fails to grow keeps what it stored: it is taken out again).
bool vdm_SDRCLib_TableInsert(vsy_HashTable* table, int key, void* object);
