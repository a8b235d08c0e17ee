#pragma once
// The reader kit's format library for EnSight cases, EnSight Gold and EnSight 6 (kit format
// code 28). It is opened with the path of the ".case" file:
//
//   vdm_EnSightLib* lib = vdm_EnSightLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_EnSightLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "flow.case", VDM_ENSIGHTLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_EnSightLibEnd(lib);
//
// Open reads the case file (vdm_EnSightLibCase.cpp): the geometry, measured-particle and
// rigid-body files, the variables with their files, the time sets and the file sets. The
// data files are read through the EnSight file stream (vdm_EnSightStream.h), whose format
// and byte order the library keeps for all its files once the first one decided them. The
// open then makes one state per distinct time value of the time sets, reads the geometry of
// every geometry step (vdm_EnSightLibGeo.cpp) and the measured-particle counts, and lists
// the datasets (vdm_EnSightLibDir.cpp): the model's, and per state every variable's values
// at nodes, on elements or at measured particles, named by the kit's result naming
// ("PRES.N:3", "UNKNOWN.[text].E:2", "X.PCL:1"), with its "Time"; a later geometry step whose
// coordinates alone change gives an "X.N:<state>" dataset. Datasets are read from their
// files when asked for (vdm_EnSightLibRead.cpp).
//
// A time-dependent geometry gives one child library per later geometry step; the root owns
// its children and lists each as a dataset "REMESH.L:<step>" without values. The interface's
// LibDataset slot makes a child current (1), its parent (2) or the root (3), and the slots
// that answer for a model (entities, directory, connectivity, dataset reads) answer for the
// current library. Files of other formats appended to an open case are opened by the kit's
// multiplexer (vdm_Plex); their datasets follow the case's own.
//
// File names taken from the case file are joined to the case file's folder with '/' (names
// that are absolute stay as they are); texts of any length are kept whole. Every failure is
// reported under the operation's own public name through the kit's error reporter and left
// in the record's flag (errorCode, its first member), which the interface's error slot
// reads and clears together with the children's.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

struct vdm_DataFun;
struct vdm_EnSightStream;
struct vdm_EnSightWriter;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntHash;
struct vsy_VHashTable;

// The kit format code of EnSight cases, the type Open takes.
enum { VDM_ENSIGHTLIB_TYPE = 28 };

// Option bits (slot 2).
enum {
    VDM_ENSIGHTLIB_OPT_DOUBLE = 0x10,       // node coordinates kept in double precision
    VDM_ENSIGHTLIB_OPT_DESCTABLE = 0x400,   // variable types from the description table
    VDM_ENSIGHTLIB_OPT_COMPLEX = 0x100000   // a complex variable becomes one dataset
};

// Status (slot 11).
enum { VDM_ENSIGHTLIB_READ = 1, VDM_ENSIGHTLIB_WRITE = 2 };

// Data-file formats (vdm_EnSightStream.h has the same codes).
enum { VDM_ENSIGHTLIB_CBINARY = 1, VDM_ENSIGHTLIB_FORTRAN = 2, VDM_ENSIGHTLIB_ASCII = 3 };

// Variable kinds and locations.
enum {
    VDM_ENSIGHTLIB_SCALAR = 0,
    VDM_ENSIGHTLIB_VECTOR = 1,
    VDM_ENSIGHTLIB_TENSOR = 2,     // symmetric
    VDM_ENSIGHTLIB_TENSORASYM = 3  // asymmetric
};
enum { VDM_ENSIGHTLIB_NODE = 1, VDM_ENSIGHTLIB_ELEMENT = 4, VDM_ENSIGHTLIB_MEASURED = 13 };

enum {
    VDM_ENSIGHTLIB_STRING = 1028,    // bytes of the text GetString (type 2) hands out
    VDM_ENSIGHTLIB_MAXSTEPS = 1000000 // steps a case may declare, over all its sets
};

// One variable of the case file. Key in `variables`: its line's number, from 1.
struct vdm_EnSightVar
{
    char* description; // owned; blanks became '_' for a complex variable
    char* file;        // data file (the real part of a complex variable), owned
    char* imagFile;    // imaginary-part file of a complex variable, owned; null otherwise
    int kind;          // VDM_ENSIGHTLIB_SCALAR ..
    int location;      // VDM_ENSIGHTLIB_NODE, _ELEMENT or _MEASURED
    int complex;       // 1 for a complex variable
    int timeSet;       // 0 when none
    int fileSet;       // 0 when none
    int hasFrequency;
    float frequency;
};

// One time set. Key in `timeSets`: its number.
struct vdm_EnSightTimeSet
{
    char* description; // owned; null when the line gives none
    int number;
    int numSteps;
    int* fileNumbers;  // numSteps, 0 until given; owned
    float* times;      // numSteps, 0 until given; owned
};

// One file set. Key in `fileSets`: its number.
struct vdm_EnSightFileSet
{
    int number;
    int numIndices;
    int numStepCounts;
    int* indices;      // file indices in order; owned
    int* stepCounts;   // steps held by each file, in order; owned
    int totalSteps;    // sum of stepCounts
    int indexCap;      // entries the two arrays hold
    int countCap;
};

struct vdm_EnSightLib
{
    int errorCode;
    int openType;      // 0 closed, 28 open
    int status;        // 1 read, 2 write
    int optionFlags;
    int doubleCoords;  // option 0x10
    int useDescTable;  // option 0x400
    int complexCombined; // option 0x100000
    int undefinedFill; // SetMode 1
    int keepConnect;   // SetMode 2
    int params[4];     // slot 17, handed to appended files and children
    int numDomains;    // 1 once opened
    char* lastFile;    // the data file last opened for reading; owned, null for none

    // Model and directory.
    vdm_Library* library;
    int numDatasets;
    vis_Connect* connect;
    vis_GProp* gprop;
    int numNodes;
    int numElems;
    int numParticles;
    int totalNodes;
    int intParams[6];  // positions 3, 2, 8, 9, 10 and 11 of the integer parameter dataset
    char versionText[16];    // "Gold" and eight blanks
    char description[2][81]; // the geometry file's description lines
    vsy_Dictionary* imagDatasets; // name -> imaginary-part vdm_Dataset kept apart

    // Case contents.
    int isGold;
    char* modelFile;    // owned; null until a line names it
    char* measuredFile;
    char* rigidFile;
    int modelTimeSet;
    int modelFileSet;
    int measuredTimeSet;
    int measuredFileSet;
    int changeCoordsOnly;
    int measuredChangeCoordsOnly;
    vsy_HashTable* variables; // number -> vdm_EnSightVar, owned
    int numVariables;
    vsy_HashTable* timeSets;  // number -> vdm_EnSightTimeSet, owned
    vsy_HashTable* fileSets;  // number -> vdm_EnSightFileSet, owned
    int nodeVectors;
    int elemVectors;
    int caseSteps;      // steps declared by the sets read so far (at most MAXSTEPS)

    // Word reader of value files.
    std::FILE* wordFile;
    vdm_EnSightStream* wordStream;
    const char* wordLine;    // the current line (the stream's), null when none
    std::int64_t wordLength; // its characters before a '#' or carriage return
    std::int64_t wordCursor; // next character of it
    char* word;              // the last word handed out, owned
    std::int64_t wordCap;

    // States and steps (made at open; vdm_EnSightLibDir.cpp).
    int numStates;
    float* stateTime;        // time of state s (from 1) at s - 1; owned
    vsy_IntHash* timeIndex;  // bits of a time value -> its state; owned
    int numSteps;            // steps of the model's time set
    int* stepState;          // state of each model step; owned, null for a static model
    int* particleCount;      // measured particles of each state (0 .. numStates); owned

    // The geometry reader's tables (vdm_EnSightLibGeo.cpp).
    vsy_HashTable* parts;    // part number -> vdm_EnSightPart: first node, nodes, element sections
    vsy_IntHash* nodeIndex;  // EnSight 6: node id -> node index

    // Child libraries.
    vdm_EnSightLib* parent;  // null for the root
    vdm_EnSightLib* current; // the library the model slots answer for
    int numChildren;
    vsy_HashTable* children; // geometry step -> child library, owned
    int* remeshIndex;        // dataset index of each "REMESH.L:%d" dataset, in key order

    // Data files.
    char* baseName;     // reading: the case file's folder; writing: the output path without extension
    int fileFormat;     // 0 unknown, else VDM_ENSIGHTLIB_CBINARY ..
    int byteSwap;       // -1 unknown, 0 native, 1 swapped
    vsy_Dictionary* stepOffsets; // data file -> vdm_EnSightOffsets of its steps (the root's)
    std::FILE* caseFile;

    // Appended files.
    vdm_Plex* plex;
    int plexBase;

    // Element topology -> EnSight element name (vdm_EnSightLib_ElemName).
    vsy_VHashTable* elemNames;

    // Rigid bodies (vdm_EnSightLibRigid.cpp): the rigid-body file's version (1, or 2 for
    // 2.0) and part kind (0 none, 1 names, 2 numbers); its entries by part number and, until
    // the geometry is read, by part name (vdm_EnSightRigid records, owned); the Euler
    // transform sets by title (a vsy_HashTable from time-value bits to eight floats: time,
    // translation, e0 .. e3; owned); the time values of the transforms (bits -> 1); the
    // transforms computed, by "part state" (16 floats, owned).
    int rigidVersion;
    int rigidPartKind;
    vsy_HashTable* rigidByPart;
    vsy_Dictionary* rigidByName;
    vsy_Dictionary* eetSets;
    vsy_IntHash* rigidTimes;
    vsy_Dictionary* transformCache;

    // Writer (vdm_EnSightLibWrite.cpp): the geometry file was written, the last variable
    // file number given out, a complex variable was written; the connectivity WriteModel
    // wrote (the model's, not owned) and the writer's tables (owned, null until needed).
    int geometryWritten;
    int writerFileCount;
    int writerComplex;
    vis_Connect* writerConnect;
    vdm_EnSightWriter* writer;
};

// A new library, initialised; null after the report ("EnSightLib", SYS_ERROR_MEMORY,
// "Creation Failure") when it cannot be made.
vdm_EnSightLib* vdm_EnSightLibBegin();
// Closes an open library, frees the tables of the initialiser and the record.
void vdm_EnSightLibEnd(vdm_EnSightLib* lib);

// Makes the library the owner of the interface object and installs its slots: 1 SetMode,
// 2 SetFlags, 3 Open, 4 Close, 6 GetNumEntities, 7 GetLibrary, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 Error, 15 WriteModel, 16 WriteState, 17 SetParams, 19 GetConnect, 20
// LibDataset, 23 to 26 the current library's directory queries, 28 GetInteger, 29
// GetString, 30 the number of domains (0). Slots 5, 8, 21 and 22 are emptied; the others
// are not touched.
void vdm_EnSightLibDataFun(vdm_EnSightLib* lib, vdm_DataFun* datafun);

// mode 1 marks values a file does not give as undefined, mode 2 keeps the connectivity
// after Close; other modes: SYS_ERROR_ENUM "mode= %d". Passed on to every child (also after
// a failure).
void vdm_EnSightLibSetMode(vdm_EnSightLib* lib, int mode, int value);
void vdm_EnSightLibSetFlags(vdm_EnSightLib* lib, int flags);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_EnSightLibSetStatus(vdm_EnSightLib* lib, int status);
void vdm_EnSightLibSetParams(vdm_EnSightLib* lib, int a, int b, int c, int d);

// Domain above 0: SYS_ERROR_OPERATION "Multiple domains not supported"; open:
// SYS_ERROR_OPERATION "Library already open"; a type other than 28: SYS_ERROR_ENUM
// "type= %d". Reading: the case file is read; a failure leaves the library closed and
// ready for another open. Writing: only the output's base name is kept.
void vdm_EnSightLibOpen(vdm_EnSightLib* lib, int domain, const char* path, int type);
// SYS_ERROR_OPERATION "Library not open" when closed. Writing: the case file "<base>.case"
// is written (SYS_ERROR_FILE "Unable to open case file= %s"). Everything the open made is
// freed.
void vdm_EnSightLibClose(vdm_EnSightLib* lib);
// Files of another format, through the multiplexer: SYS_ERROR_OPERATION "Library not
// open"; a member's failure with "filename= %s".
void vdm_EnSightLibAppend(vdm_EnSightLib* lib, const char* fileName, int type);
// The flag, cleared, then those of the children (cleared): the first non-zero.
int vdm_EnSightLibError(vdm_EnSightLib* lib);

// Of the current library: entity type 1 nodes, 4 elements, 13 measured particles; other:
// SYS_ERROR_ENUM "entitytype= %d".
void vdm_EnSightLibGetNumEntities(vdm_EnSightLib* lib, int enttype, int* count);
void vdm_EnSightLibGetLibrary(vdm_EnSightLib* lib, vdm_Library** library);
void vdm_EnSightLibGetConnect(vdm_EnSightLib* lib, vis_Connect** connect);
// type 1 the number of domains; other: SYS_ERROR_ENUM "type= %d".
void vdm_EnSightLibGetInteger(vdm_EnSightLib* lib, int type, int* value);
// type 2 the data file last opened, into a buffer of VDM_ENSIGHTLIB_STRING bytes (cut to
// fit); other: SYS_ERROR_ENUM "type= %d".
void vdm_EnSightLibGetString(vdm_EnSightLib* lib, int type, char* text);
// Chooses the current library of the root: oper 1 the child of the library dataset idst
// (SYS_ERROR_VALUE "idst= %d" outside the directory, SYS_ERROR_OPERATION "Dataset is not
// library"), 2 the current library's parent, 3 the root; other: SYS_ERROR_ENUM "oper= %d".
// Every child then has the same current library.
void vdm_EnSightLibLibDataset(vdm_EnSightLib* lib, int oper, int idst);
// Dataset idst of the current library: SYS_ERROR_VALUE "idst= %d" outside its directory,
// SYS_ERROR_OPERATION "idst= %d is a library dataset"; appended datasets through the
// multiplexer.
void vdm_EnSightLibReadDataset(vdm_EnSightLib* lib, int idst, void* buffer);
// The EnSight Gold writer, in write status (vdm_EnSightLibWrite.cpp). WriteModel writes the
// geometry "<base>.geo": one part per part id (a model with part id 0 writes every part one
// higher), its nodes numbered within the part, its elements by EnSight element name (shapes
// the name table lacks are left out). A model whose geometry changes is written by one
// WriteModel per geometry step, each followed by the states of that step: the steps become
// "<base>.geo000001", "<base>.geo000002" ... with a time set of their own (each step at the
// time of its first state; SYS_ERROR_FILE "Unable to rename geometry file= %s" when the
// first file cannot take its number). WriteState writes one variable file
// "<base>.file<n>_<step>" of a node or element result; a history result, element-node
// data and results that are neither at nodes nor on elements write nothing. Close writes
// the case file naming the geometry, the variables and their time sets. Failures:
// SYS_ERROR_OPERATION "EnSightLib not open", "No geometry in model", "Invalid node in
// element= %d, ix[%d]= %d"; SYS_ERROR_NULLOBJECT "GridFun object"; SYS_ERROR_FILE "Unable to
// open geometry file= %s", "Unable to open file= %s", and "Unable to write file= %s" when a
// write or the close of a file fails (a full disk).
void vdm_EnSightLibWriteModel(vdm_EnSightLib* lib, vis_Model* model);
void vdm_EnSightLibWriteState(vdm_EnSightLib* lib, vis_RProp* rprop, vis_State* state);
// Writes exactly 80 bytes: the text cut to 80 characters or padded with blanks; 0, or 1
// when fewer were written.
int vdm_EnSightLib_WriteText80(const char* text, std::FILE* file);
// The GEOMETRY section of the case file: the geometry file, or the numbered files of the
// geometry steps with their time set; 0, or SYS_ERROR_MEMORY.
int vdm_EnSightLib_WriteGeometry(vdm_EnSightLib* lib, std::FILE* file);
// The VARIABLE and TIME sections of the case file from the writer's tables; 0, or
// SYS_ERROR_MEMORY.
int vdm_EnSightLib_WriteCase(vdm_EnSightLib* lib, std::FILE* file);
// Frees the writer's tables.
void vdm_EnSightLib_FreeWriter(vdm_EnSightLib* lib);

// Internal steps, shared by the library's sources.
// The record's initial values and fixed tables; 0, or SYS_ERROR_MEMORY (reported).
int vdm_EnSightLib_Init(vdm_EnSightLib* lib);
// The containers of one open: the directory, the case tables, the counts; 0, or
// SYS_ERROR_MEMORY (reported under `name`).
int vdm_EnSightLib_InitModel(vdm_EnSightLib* lib, const char* name);
// Frees everything an open made (children included); the connectivity stays when SetMode 2
// is set.
void vdm_EnSightLib_Free(vdm_EnSightLib* lib);
// The open proper of a case for reading: model objects, the case file and the open driver;
// 0, or 1 after the report.
int vdm_EnSightLib_Open(vdm_EnSightLib* lib, const char* path);
// The open driver: the case file, then what the case names; 0, or 1 after the report.
int vdm_EnSightLib_OpenCase(vdm_EnSightLib* lib, const char* path);

// A child library for a later geometry step, stored in `children` under the key: it takes
// over the parent's settings, format, byte order, open type, Gold flag and base name, and
// gets its own directory (named by the geometry file), connectivity and global properties.
// Null after the report (SYS_ERROR_MEMORY) when it cannot be made.
vdm_EnSightLib* vdm_EnSightLib_NewChild(vdm_EnSightLib* lib, const char* geometryFile, int key);
// Adds the dataset "REMESH.L:<key>" of every child, in ascending key order, to the root's
// directory, with the child as its library object; 0, or the code (reported).
int vdm_EnSightLib_DefRemesh(vdm_EnSightLib* lib);

// The case file (vdm_EnSightLibCase.cpp). Reads the open case file from its position to its
// end; 0, or 1 after the reports (SYS_ERROR_FILE under "vdm_EnSightLibOpen": the section's
// own text where it has one, then "Error reading file= %s" with the path).
int vdm_EnSightLib_ReadCase(vdm_EnSightLib* lib, const char* path);
// The name of a step's file: the first run of '*' in the pattern replaced by the number,
// zero-padded to as many digits as the run has '*' (a run of more than ten is replaced by
// nothing); the text after the run follows unless the pattern ends with '*'. A pattern
// without '*' is copied. *name is a new text (vsy_Free; null when it cannot be allocated).
// Returns the number of '*' replaced.
int vdm_EnSightLib_FileName(const char* pattern, int number, char** name);
// The word reader of value files: opens the file for reading (0, or 1 when it cannot be
// opened); each NextWord gives the next blank-separated word ('#' starts a comment, lines
// without words are passed over), or an empty word at the end of the file, where the file is
// closed. The word is valid until the next call.
int vdm_EnSightLib_OpenWords(vdm_EnSightLib* lib, const char* path);
const char* vdm_EnSightLib_NextWord(vdm_EnSightLib* lib);
void vdm_EnSightLib_CloseWords(vdm_EnSightLib* lib);
// A name from the case file joined to the case's folder ('/'; an absolute name stays as it
// is): a new text (vsy_Free), null when it cannot be allocated.
char* vdm_EnSightLib_JoinBase(const vdm_EnSightLib* lib, const char* name);

// The element-name table. The key of a kit topology (shape, maxi, maxj, maxk): maxk + maxj *
// 256 + maxi' * 65536 + shape * 2^28, maxi' 0 for a linear element given with maxi 2 (maxj
// and maxk 0); a polygon has the key -2, a polyhedron -1.
int vdm_EnSightLib_ElemKey(int shape, int maxi, int maxj, int maxk);
// The EnSight element name of a topology ("hexa8"; "g_hexa8" for ghost elements), null when
// the table has none.
const char* vdm_EnSightLib_ElemName(vdm_EnSightLib* lib, int shape, int maxi, int maxj, int maxk, int ghost);
