#pragma once
// The reader kit's format library for FEMAP neutral files (library type 37). Like every
// format library it is driven through an interface object:
//
//   vdm_FEMAPLib* lib = vdm_FEMAPLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_FEMAPLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.neu", VDM_FEMAPLIB_TYPE);
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_FEMAPLibEnd(lib);
//
// Opening reads the file once from start to end (vdm_FEMAPLibRead.cpp): nodes, elements of
// every topology, coordinate systems, groups, constraint sets and node-to-geometry links
// become kit model objects, and output sets and output vectors are recorded with the file
// position of their data lines. The model's standard datasets are then defined and the
// output vectors become result datasets, one state per output set (vdm_FEMAPLibResult.cpp);
// a read of a result goes back to the data lines of its vectors, so no result value is held
// in memory between reads.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears. Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/formats/femap/vdm_FEMAPTables.h"

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_NeuFile;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntVHash;

enum { VDM_FEMAPLIB_TYPE = 37 };

// Option bits (slot 2).
enum {
    VDM_FEMAPLIB_OPT_DOUBLE = 0x10,      // coordinates kept in double precision
    VDM_FEMAPLIB_OPT_COMPLEX = 0x100000  // a complex pair of output vectors becomes one dataset
};

// Open phases (GetInteger type 1).
enum { VDM_FEMAPLIB_PHASE_READ = 1, VDM_FEMAPLIB_PHASE_MODEL = 2, VDM_FEMAPLIB_PHASE_RESULTS = 3 };

// Dataset identifiers the library answers itself.
enum {
    VDM_FEMAPLIB_READ_MODELINT = 1012,  // "PARAMETER.INT.T"
    VDM_FEMAPLIB_READ_MODELTEXT = 1013, // "PARAMETER.HOL.T"
    VDM_FEMAPLIB_READ_SECTIONS = 5105   // "ELEM.SECT.E:%d"
};

enum { VDM_FEMAPLIB_PROGRESS = 96, VDM_FEMAPLIB_TITLE = 81 };

// Where a result dataset's values lie: kinds of vdm_FEMAPResult.
enum { VDM_FEMAPLIB_NODE = 1, VDM_FEMAPLIB_ELEM = 2, VDM_FEMAPLIB_ELEMNODE = 3 };

// An output vector (block 451): where its data lines start and how it joins a dataset.
struct vdm_FEMAPVector
{
    std::int64_t position; // of the first data line
    int linecount;         // the reader's line counter there
    char title[VDM_FEMAPLIB_TITLE];
    int setid;
    int id;
    int comps[VDM_FEMAP_SLOTS]; // ids of the vectors holding its components (0: none)
    int header[2];              // read, not consulted
    int enttype;                // 7 node values, 8 element values
    int direction;
    int handled;
    int complexmode; // 0 real; 1 real part, 2 magnitude, 3 imaginary part, 4 phase
    int complexlink; // 1 for the real and magnitude parts
    int layer;       // layer code of its title row
    int widelength;  // 0 for a plain title, else its byte length plus 2
    int quantity;    // number of a two-byte title ("Quantity-%d")
};

// An output set (block 450) and its vectors by id.
struct vdm_FEMAPOutSet
{
    int id;
    const vdm_FEMAPAnalysisRow* analysis; // null when the type has no row
    char title[84];
    float value;                // time, frequency or load factor
    vsy_HashTable* vectors;     // vector id -> vdm_FEMAPVector
    vsy_Dictionary* datasets;   // key "%d %s %d" -> vdm_Dataset, while results are defined
};

// The user pointer of every result dataset: its contributing vectors with their component
// slots, the highest bar stress point and the plate layers met.
struct vdm_FEMAPResult
{
    int kind;       // VDM_FEMAPLIB_NODE, _ELEM or _ELEMNODE
    int rows;       // values per entity position
    int count;      // contributing vectors
    int capacity;
    vdm_FEMAPVector** vectors;
    int* slots;
    int maxlayer;   // highest positive layer code
    int layerflags; // 1 bottom, 2 middle, 4 top
    char section[256]; // the section dataset's name, when sectioned
};

// A node-to-geometry range of block 514.
struct vdm_FEMAPGeoRange
{
    int table; // 0 vertex, 1 edge, 2 face, 3 body
    int first;
    int last;
    int geometry;
};

struct vdm_FEMAPPos
{
    std::int64_t position;
    int linecount;
};

struct vdm_FEMAPLib
{
    vdm_Library* library; // the dataset directory, owned (first, for the shared directory slots)
    int ierr;
    int opentype;   // 37 while open, 0 when closed
    int options;
    int doubleprec; // option 0x10
    int fillmode;   // SetMode 1
    int keepconnect;// SetMode 2
    int status;     // SetStatus, 1 after creation
    int numnodes;
    int numelems;
    int params[2];  // 6 and 3
    int numsections;
    double version;
    char versiontext[9];
    char title[VDM_FEMAPLIB_TITLE];
    int numdatasets;
    int sectionsneeded; // a shell or beam element was read
    int complexasone;   // option 0x100000
    int nodesystems;    // a node names an output coordinate system
    vis_Connect* connect;
    vis_GProp* gprop;
    vis_IdTran* nodeids;
    vis_IdTran* elemids;
    int numelemsets;
    vsy_HashTable* elemsets; // group id -> vis_IdTran of element indices
    int numnodesets;
    vsy_HashTable* nodesets;
    vsy_HashTable* coordsys; // system id -> vis_CoordSys
    vsy_HashTable* rcases;   // constraint set id -> vis_RCase
    vdm_NeuFile* neu;
    vdm_FEMAPPos* deferred;  // positions of the constraint blocks, read after the file
    int numdeferred;
    int capdeferred;
    vsy_HashTable* outsets;     // set id -> vdm_FEMAPOutSet
    vsy_Dictionary* titles;     // upper-case title -> vdm_FEMAPTitleRow (built once)
    vsy_Dictionary* companions; // dataset name -> the second half of a complex pair
    vdm_ConnMap* connmap;
    void (*poll)(vdm_FEMAPLib* lib, void* data);
    void* polldata;
    int interrupt;
    vdm_FEMAPGeoRange* georanges;
    int numgeoranges;
    int capgeoranges;
    int geotables; // bit t: table t was given
    int* lists[4]; // node lists of the element being read
    int listcount[4];
    int listcap[4];
    vsy_Dictionary* sections; // section dataset name -> vis_IdTran of section words
    vis_IdTran* elemsections; // per element while results are defined; offsets while read
    int phase;
    char progress[VDM_FEMAPLIB_PROGRESS];
    vsy_Dictionary* abbrevs;  // name text of an untabled title -> that title (owned copy)
    vsy_IntVHash* widetitles; // first 80 bytes of a two-byte title -> its number
    int numwidetitles;
    vdm_Plex* plex;
    int plexbase;
    int renumber[4];
    vdm_FEMAPResult** results; // every result record made, freed at close
    int numresults;
    int capresults;
};

vdm_FEMAPLib* vdm_FEMAPLibBegin();
// Initialises a record; a null record is reported ("FEMAPLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a table that cannot be built (the flag then stays SYS_ERROR_MEMORY).
void vdm_FEMAPLib_Construct(vdm_FEMAPLib* lib);
void vdm_FEMAPLib_Destruct(vdm_FEMAPLib* lib);
void vdm_FEMAPLibEnd(vdm_FEMAPLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 the flag (read and cleared), 17 the four integers of the multiplexer,
// 19 the connectivity, 23 to 26 the dataset directory's queries, 28 GetInteger,
// 29 GetString, 30 number of domains (0). The other slots stay empty.
void vdm_FEMAPLibDataFun(vdm_FEMAPLib* lib, vdm_DataFun* datafun);

// mode 1 the undefined mode, 2 the keep-connectivity mode; other: SYS_ERROR_ENUM "mode= %d".
void vdm_FEMAPLibSetMode(vdm_FEMAPLib* lib, int mode, int value);
void vdm_FEMAPLibSetOptions(vdm_FEMAPLib* lib, int flags);
// While open SYS_ERROR_OPERATION, a status other than 1 SYS_ERROR_VALUE ("status= %d").
void vdm_FEMAPLibSetStatus(vdm_FEMAPLib* lib, int status);
void vdm_FEMAPLibSetParams(vdm_FEMAPLib* lib, int a, int b, int c, int d);
// A function called between the steps of an open; it may set lib->interrupt to stop it.
void vdm_FEMAPLibSetPoll(vdm_FEMAPLib* lib, void (*poll)(vdm_FEMAPLib* lib, void* data), void* data);

void vdm_FEMAPLibOpen(vdm_FEMAPLib* lib, int domain, const char* fileName, int type);
void vdm_FEMAPLibClose(vdm_FEMAPLib* lib);
void vdm_FemapLibAppend(vdm_FEMAPLib* lib, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_FEMAPLibGetNumEntities(vdm_FEMAPLib* lib, int enttype, int* count);
// type 1 the open phase; other: SYS_ERROR_ENUM "type= %d".
void vdm_FEMAPLibGetInteger(vdm_FEMAPLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_FEMAPLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_FEMAPLibGetString(vdm_FEMAPLib* lib, int type, char* text);
// Fills the buffer with the values of dataset `index`; an index outside the directory:
// SYS_ERROR_VALUE "idst= %d".
void vdm_FEMAPLibReadDataset(vdm_FEMAPLib* lib, int index, void* data);

// The parts of an open (vdm_FEMAPLibRead.cpp, vdm_FEMAPLibResult.cpp).
// Reads the whole file: out code 0 when done (an error reported inside stops the read with
// the flag set), 6 when the file cannot be opened, -1 when interrupted.
void vdm_FEMAPLib_ReadNeutral(vdm_FEMAPLib* lib, const char* path, int* code);
// The poll step: 1 when the poll function asked to stop.
int vdm_FEMAPLib_Interrupt(vdm_FEMAPLib* lib);
// Block handlers of the output sets and vectors, called by the file read.
int vdm_FEMAPLib_ReadOutSets(vdm_FEMAPLib* lib);
int vdm_FEMAPLib_ReadOutVectors(vdm_FEMAPLib* lib);
// Defines and adds the result datasets (the third phase of an open): 0, -1 interrupted, or
// the code reported.
int vdm_FEMAPLib_DefineResults(vdm_FEMAPLib* lib);
// Fills one result dataset; part 1 is the second half of a complex pair read into the same
// buffer. 0 or the code reported.
int vdm_FEMAPLib_ReadResult(vdm_FEMAPLib* lib, struct vdm_Dataset* dataset, int part, void* data);
// Stores an object in a table (under a key it does not hold yet) or a dictionary: true when
// it holds the object afterwards (its owner then), false when it could not take it; the
// table's flag is cleared either way.
bool vdm_FEMAPLib_Keep(vsy_HashTable* table, int key, void* object);
bool vdm_FEMAPLib_KeepNamed(vsy_Dictionary* dict, const char* name, void* object);
// Frees the output sets, result records and companions of an open.
void vdm_FEMAPLib_FreeResults(vdm_FEMAPLib* lib);
