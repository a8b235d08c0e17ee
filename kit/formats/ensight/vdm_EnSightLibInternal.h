#pragma once
// What the sources of the EnSight library share beyond its public header: the record each
// variable-like dataset carries, the per-part tables of the geometry reader, the step
// positions of single-file series, the data-file opener and the readers of geometry,
// variable and measured-particle files.
#include <cstdint>
#include <cstdio>

struct vdm_Dataset;
struct vdm_EnSightLib;
struct vdm_EnSightStream;

// The record of a variable-like dataset (its user pointer): which file, step and layout
// hold its values. Texts are owned and never null.
struct vdm_EnSightDsInfo
{
    char* description; // the variable's description ("" for datasets not made from a variable)
    char* baseName;    // bracket text: "RIGID", the description of a variable of unknown type, or ""
    char* file;        // the data file of the step
    int kind;          // VDM_ENSIGHTLIB_SCALAR ..
    int location;      // VDM_ENSIGHTLIB_NODE, _ELEMENT, _MEASURED
    int complexPart;   // 0 not complex, 1 real part, 2 imaginary part
    int step;          // position of the step in a single-file series (0 otherwise)
    int fileSet;       // the file set of the file, 0 when none
    int hasFrequency;
    float frequency;
    int typeCode;      // kit result type: 0 positions, 36 identifiers, or the variable's
    int state;         // state index, 0 for static data
    int nameIndex;     // the integer after a colon of the description, else 0
    int numComponents; // component codes in the name's bracket (0 to 4)
    int components[4]; // -1 when unused
    int particles;     // measured particles of the state
    int order;         // the entry's place among the entries made at open (ties keep the last)
};

// A new record: empty texts, zero numbers, components -1; null when it cannot be allocated.
vdm_EnSightDsInfo* vdm_EnSightDsInfoBegin();
void vdm_EnSightDsInfoEnd(vdm_EnSightDsInfo* info);

// One element section of a part: its keyword ("tria3", "g_hexa8", "nsided", "block"), its
// first element and its number of elements.
struct vdm_EnSightBlock
{
    char keyword[16];
    int first;
    int count;
};

// The tables of one part ("part" line of a geometry file), by part number in `parts`.
struct vdm_EnSightPart
{
    int firstNode;  // numNodes + 1 when the part line was read
    int numNodes;   // nodes of its coordinate section or structured block
    int numBlocks;
    int capBlocks;
    vdm_EnSightBlock* blocks;
};

// The part's table, made on first use (null when it cannot be); `make` 0 only looks up.
vdm_EnSightPart* vdm_EnSightLib_Part(vdm_EnSightLib* lib, int part, int make);
// The section of a keyword in a part; null when the part has none.
const vdm_EnSightBlock* vdm_EnSightLib_Block(const vdm_EnSightPart* part, const char* keyword);
// Frees the part tables and the node-id index of a library.
void vdm_EnSightLib_FreeGeometry(vdm_EnSightLib* lib);

// The byte offsets of the steps of a single-file series, found once per file.
struct vdm_EnSightOffsets
{
    int count;              // 0 when none were found
    std::int64_t* offsets;  // count positions
};
void vdm_EnSightLib_FreeOffsets(vdm_EnSightLib* lib);

// The offsets of the steps of a file (cached in the root's stepOffsets); the file's format
// must be known. `expected` bounds a binary FILE_INDEX count. Null when nothing is found.
const vdm_EnSightOffsets* vdm_EnSightLib_StepOffsets(vdm_EnSightLib* lib, const char* file, int expected);

// Opens a data file for reading (the name with ".dat" appended when the name does not
// open; *usedName then names the file opened, a new text): detects the root's format on its
// first data file, and with a file set positions the file at the step's offset (*atStep 1;
// a file of no step offsets is read from its start for step 0). Null after the report
// (SYS_ERROR_FILE "Cannot open file= %s" under `reporter`, or "Cannot find step= %d in
// file= %s" when the step has no offset).
std::FILE* vdm_EnSightLib_OpenData(vdm_EnSightLib* lib, int step, int fileSet, const char* name,
                                   const char* reporter, char** usedName, int* atStep);
// A stream over an opened data file with the root's format and byte order, integers of Gold
// width when the case is Gold (`wide` -1) or as given; null when it cannot be made.
vdm_EnSightStream* vdm_EnSightLib_Stream(vdm_EnSightLib* lib, std::FILE* file, int wide);
// The steps the file set holds over its files (1 for a set of no file indices without a step
// count); 0 when the set does not exist.
int vdm_EnSightLib_FileSetSteps(vdm_EnSightLib* lib, int fileSet);

// The root library (the library itself when it has no parent).
vdm_EnSightLib* vdm_EnSightLib_Root(vdm_EnSightLib* lib);
// Replaces a library's last-file text.
void vdm_EnSightLib_SetLastFile(vdm_EnSightLib* lib, const char* name);

// What the readers of geometry and value files share. Whether a text begins with the prefix;
// with `upper` the text's letters are compared upper-cased (the prefix being upper case).
bool vdm_EnSightLib_Begins(const char* text, const char* prefix, bool upper = false);
// The next 80-character text of the stream into `text` (81 bytes), its zero bytes as blanks;
// false at the end of the file.
bool vdm_EnSightLib_Text(vdm_EnSightStream* s, char* text);
// The number of a part line: Gold the next integer of the stream, EnSight 6 the line's
// second word; false when it does not read.
bool vdm_EnSightLib_PartNumber(vdm_EnSightStream* s, const char* line, bool gold, int* part);
// Whether the stream's file holds at least `values` more values (4 bytes each in a binary
// file, at least 1 in a text file); true when its size is unknown.
bool vdm_EnSightLib_Holds(vdm_EnSightStream* s, bool binary, std::int64_t values);

// Reads one geometry file (or one step of a single-file series) into the library's model;
// with a coordinates array it only delivers the node coordinates (three floats a node, by
// the model's node order, `capacity` floats at most). 0, or 1 after the report under
// "vdm_EnSightLibOpen".
int vdm_EnSightLib_ReadGeoFile(vdm_EnSightLib* lib, int step, int fileSet, const char* file, float* coords,
                               std::int64_t capacity);

// The directory of an open case (vdm_EnSightLibDir.cpp): states from the time sets, the
// geometry of every geometry step, the measured-particle counts, the dataset directory. 0,
// or 1 after the report.
int vdm_EnSightLib_States(vdm_EnSightLib* lib);
int vdm_EnSightLib_ReadGeometries(vdm_EnSightLib* lib);
int vdm_EnSightLib_DefModel(vdm_EnSightLib* lib);
int vdm_EnSightLib_DefDatasets(vdm_EnSightLib* lib);
// The state of a time value (bit for bit); 0 when it is none.
int vdm_EnSightLib_StateOf(vdm_EnSightLib* lib, float time);

// Dataset reading (vdm_EnSightLibRead.cpp): fills the buffer of one dataset of the library;
// noFill leaves the buffer's contents (the imaginary half of a combined complex dataset).
// 0, or the code after the report.
int vdm_EnSightLib_ReadData(vdm_EnSightLib* lib, vdm_Dataset* dataset, int noFill, void* buffer);
// The particle count of a measured file's step at open; 0 (count set), or 1 (no report).
int vdm_EnSightLib_CountParticles(vdm_EnSightLib* lib, int step, int fileSet, const char* file, int* count);

// One entry of a rigid-body file (one copy per part of a part list): the Euler transform
// set that moves the part and the fixed offsets, angles (radians) or matrices (4 x 4, row
// by row) around it.
struct vdm_EnSightRigid
{
    int partNumber;
    char partName[81];
    char eetFile[1024];
    char eetTitle[83];
    float factor;
    float origin[3];
    float angles[3];
    char rotationOrder[4];
    float preMatrix[16];
    float postMatrix[16];
};

// Reads the rigid-body file named by the case (and the Euler transform files it names),
// collecting the transforms' time values in lib->rigidTimes; 0, or 1 after the report.
int vdm_EnSightLib_ReadRigid(vdm_EnSightLib* lib, const char* file);
// Reads an Euler transform file into lib->eetSets; 0, or 1 after the report.
int vdm_EnSightLib_ReadEet(vdm_EnSightLib* lib, const char* file);
// After the geometry: the entries given by part name go to the first part of that name.
int vdm_EnSightLib_AttachRigidNames(vdm_EnSightLib* lib);
// The transform of a part at a state (cached; the identity without motion); null when
// memory fails.
const float* vdm_EnSightLib_RigidTransform(vdm_EnSightLib* lib, int part, int state);
// The values of a rigid-body dataset: the moved node positions ("RIGID") or the rotation
// angle vectors in degrees (typeCode 157) at nodes or elements; 0, or the error code.
int vdm_EnSightLib_ReadRigidData(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, float* values,
                                 std::int64_t length);
// Frees the rigid-body tables.
void vdm_EnSightLib_FreeRigid(vdm_EnSightLib* lib);
