#pragma once
// The reader kit's format library for PERMAS input files (kit format code 49): files of
// '$'-statements (vdm_PERMASReader.h) that describe a model and may include further files.
// No reader class opens it: the kit's dataset multiplexer creates it for format code 49
// (vdm_PERMASLibPlexRegister registers it there), and it is driven like every format
// library through an interface object:
//
//   vdm_PERMASLib* lib = vdm_PERMASLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_PERMASLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.dat", VDM_PERMASLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunGetObject ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_PERMASLibEnd(lib);
//
// The open reads the file twice. The model pass takes the mesh statements ($COOR, $ELEMENT,
// $NSET, $ESET; vdm_PERMASLibMesh.cpp) and $INCLUDE; at its end node and element numbers
// become indices, set rules are resolved and the kit's standard model datasets, the set
// datasets and the global property are defined. The results pass starts again at the first
// line and follows the includes; the statements it reads come with the result blocks. A
// PERMAS file appended to an open PERMAS library (through the multiplexer, which hands the
// appending library over with vdm_PERMASLib_CopyModel) reads no model statements: it takes
// over the model of that library.
//
// Every failure is reported through the kit's reporter under the operation's name (the
// statement handlers under "vdm_PERMASLibOpen") and left in the record's flag, which the
// interface's error slot reads and clears (vsy_ObjectErrorB: the flag follows the leading
// directory pointer). Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_Library;
struct vdm_PERMASReader;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntVec;
struct vsy_IntVHash;
struct vis_CoordSys;

enum { VDM_PERMASLIB_TYPE = 49 };

// Option bits (slot 2).
enum {
    VDM_PERMASLIB_OPT_DOUBLE = 0x10,      // node coordinates in double precision
    VDM_PERMASLIB_OPT_COMPLEX = 0x100000  // a complex result block gives one dataset
};

// Open phases (vdm_PERMASLibGetInteger type 1).
enum {
    VDM_PERMASLIB_PHASE_NONE = 0,    // never opened
    VDM_PERMASLIB_PHASE_MODEL = 1,   // the model is read (or the last open failed there)
    VDM_PERMASLIB_PHASE_DEFINED = 2, // the model datasets are defined
    VDM_PERMASLIB_PHASE_RESULTS = 3  // the results are read, and after the open
};

enum {
    VDM_PERMASLIB_NAME = 81,  // component and set names: 80 characters and the terminator
    VDM_PERMASLIB_TEXT = 257, // the statement text (vdm_PERMASLibGetString type 2)
    VDM_PERMASLIB_PATH = VSY_PATH_BYTES
};

// A node or element set: members (vis_IdTran) by identifying number and by name, and the
// count of identifying numbers given out.
struct vdm_PERMASSetTable
{
    vsy_HashTable* sets;   // identifying number -> vis_IdTran
    vsy_Dictionary* names; // name -> the same vis_IdTran
    int count;
    vsy_IntVec* ranges;    // RANGE rules waiting for the end of the model pass: (set, first, last)
};

// A statement whose data lines are read at the end of the model pass: where they are and
// what its parameters gave.
enum { VDM_PERMASDEF_ELPROP = 1, VDM_PERMASDEF_ROTB, VDM_PERMASDEF_NTRSYS, VDM_PERMASDEF_ELSYS };
struct vdm_PERMASDeferred
{
    int kind;
    const char* file; // the statement reader's name of the file
    std::int64_t offset;
    int line;
    int value;        // ROTB: the RSYS number; NTRSYS: 1 for RULE = RANGE
    char name[81];    // NTRSYS: the table's name; ELSYS: the method
};

struct vdm_PERMASLib
{
    // The directory comes first, the flag after it, as in the other format libraries.
    vdm_Library* library;
    int ierr;
    int opentype; // 0 closed, 49 open

    // Settings.
    int options;
    int doubleprec; // option 0x10
    int complexone; // option 0x100000
    int undefmode;  // SetMode 1: buffers start undefined instead of zero
    int keepconnect; // SetMode 2: the caller keeps the connectivity
    int status;     // 1
    int statusints[4]; // slot 17, kept

    // The model's counts and what $PARAMETER and $ENTER COMPONENT give.
    int numnodes;
    int numelems;
    int numdatasets;
    int analysis;
    int physics;
    int nonlinear;
    char directory[VDM_PERMASLIB_PATH]; // of the opened path, up to its last separator
    char component[VDM_PERMASLIB_NAME];
    int phase;
    char text[VDM_PERMASLIB_TEXT]; // the keyword of the statement being handled

    // Model objects, shared with appended PERMAS libraries (owned when parent is null).
    vis_Connect* connect;
    vis_GProp* gprop;
    vis_GridFun* gridfun;
    vis_IdTran* nodeids; // node index -> node number, built at the end of the model pass
    vis_IdTran* elemids;
    vdm_PERMASSetTable elemsets;
    vdm_PERMASSetTable nodesets;
    vsy_HashTable* csys;   // coordinate systems (vis_CoordSys) by number
    vsy_HashTable* eprops; // element properties (vis_EProp) by number
    vsy_HashTable* elemdat; // element data (vis_ElemDat) by kind; 28 the element systems
    vsy_IntDict* typesused; // the element type names $ELEMENT statements used
    int rsysmax;           // the highest $RSYS number
    vdm_PERMASDeferred* deferred; // $ELPROP, $ROTB, $NTRSYS and $ELSYS, read at the end of the pass
    int numdeferred;
    int capdeferred;
    vis_CoordSys** rotbsys; // the coordinate systems $ROTB lines define, numbered after rsysmax
    int numrotb;
    int caprotb;
    vsy_Dictionary* ntrsys; // $NTRSYS name -> per-node system table (vis_IdTran)
    int ntrcount;
    vsy_IntDict* matnames; // $ELPROP material name -> number (from 1)
    vsy_IntDict* propkeys; // "geodat material" -> property number
    int propcount;
    int elsysflag;         // an $ELSYS other than RSYS, or a BEAM $GEODAT with PREF, was read
    vsy_HashTable* dofsys; // registered per-node result systems (vis_IdTran) by number
    int dofcount;
    vsy_Dictionary* sections; // "ELEM.SECT.E:%d" -> per element layers (vis_IdTran)
    int sectcount;
    vis_IdTran* sectlayers; // per element layers of the dataset being finished

    // Not shared.
    vdm_PERMASReader* reader;
    vsy_Dictionary* types; // element type name -> its row (vdm_PERMASElemTable.h)
    vdm_ConnMap* connmap;  // node orders of format 49
    int* nodes;            // scratch node list of an element
    int nodecap;
    vdm_Plex* plex;        // files appended to this library
    int firstappend;       // index of the first appended dataset
    vdm_PERMASLib* parent; // the library whose model this one uses, or null
    vsy_Dictionary* geodat; // $GEODAT name -> its property set (vsy_PropSet)
    vsy_IntVHash* statekeys; // (time, frequency, load factor) bit patterns -> state number
    int statecount;
    vsy_Dictionary* resnames; // result dataset name -> dataset, while the results pass runs
    vdm_Dataset* pending[2];  // the dataset (and its imaginary twin) whose systems are pending
    float* scratch;           // values of one element's layer in the file's node order
    std::int64_t scratchcap;
    int* select;              // selective reads: entity index -> requested position + 1
    std::int64_t selectcap;
};

// Life cycle. Begin: a new closed library, null without memory ("PERMASLib",
// SYS_ERROR_MEMORY, "Creation Failure" reported). End: an open library is closed, then
// everything is freed.
vdm_PERMASLib* vdm_PERMASLibBegin();
void vdm_PERMASLibEnd(vdm_PERMASLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the directory, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 17 the four integers, 18 and 20
// the shared no-op, 19 the connectivity, 23 to 26 forwarded to the directory, 28
// GetInteger, 29 GetString, 30 number of domains (0), 33 ReadDatasetCols.
void vdm_PERMASLibDataFun(vdm_PERMASLib* lib, vdm_DataFun* datafun);
// Registers the library with the kit's dataset multiplexer under format code 49: a member
// of that code takes over the model of the multiplexer's object (an appending PERMAS
// library). Call once at start-up.
void vdm_PERMASLibPlexRegister();

// mode 1 undefined marking, 2 keep the connectivity; other: SYS_ERROR_ENUM "mode= %d".
void vdm_PERMASLibSetMode(vdm_PERMASLib* lib, int mode, int value);
void vdm_PERMASLibSetOptions(vdm_PERMASLib* lib, int flags);
// Only while closed (else SYS_ERROR_OPERATION), only status 1 (else SYS_ERROR_VALUE);
// both "status= %d".
void vdm_PERMASLibSetStatus(vdm_PERMASLib* lib, int status);

// Opens a file (domain 0, or the negative domain of a multiplexer member). Refused with
// nothing changed: domain above 0 ("Multiple domains not supported"), an open library
// ("Library already open"), a type other than 49 (SYS_ERROR_ENUM "type= %d"). A file that
// does not open: SYS_ERROR_FILE "File= %s not found". A failed read leaves the library
// closed with everything freed; it can be opened again.
void vdm_PERMASLibOpen(vdm_PERMASLib* lib, int domain, const char* path, int type);
// While closed: SYS_ERROR_OPERATION "Library not open".
void vdm_PERMASLibClose(vdm_PERMASLib* lib);
// Appends a file of any kit format through the multiplexer; a PERMAS file takes over this
// library's model. While closed: SYS_ERROR_OPERATION "Library not open".
void vdm_PERMASLibAppend(vdm_PERMASLib* lib, const char* path, int type);

// Records the parent and takes over its model objects (the same objects, not copies) and
// counts, before the open of an appended PERMAS file.
void vdm_PERMASLib_CopyModel(vdm_PERMASLib* lib, vdm_PERMASLib* parent);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_PERMASLibGetNumEntities(vdm_PERMASLib* lib, int entitytype, int* count);
// type 1 the phase; other SYS_ERROR_ENUM "type= %d".
void vdm_PERMASLibGetInteger(vdm_PERMASLib* lib, int type, int* value);
// type 2 the statement text (VDM_PERMASLIB_TEXT bytes); other SYS_ERROR_ENUM "type= %d".
void vdm_PERMASLibGetString(vdm_PERMASLib* lib, int type, char* text);
void vdm_PERMASLibGetObject(vdm_PERMASLib* lib, vis_Connect** connect);
// Fills a dataset (0 .. number of datasets - 1, else SYS_ERROR_VALUE "idst= %d"): the
// library's own from its model, appended ones through the multiplexer.
void vdm_PERMASLibReadDataset(vdm_PERMASLib* lib, int idst, void* data);
// The same for n entities; a model dataset is read whole and the first offset set to -2.
void vdm_PERMASLibReadDatasetCols(vdm_PERMASLib* lib, int idst, int n, const int* ids, void* data,
                                  std::int64_t* offsets);

// ---------------------------------------------------------------- statement handlers
// Called by the model pass with the number of parameter tokens (vdm_PERMASLibMesh.cpp).
void vdm_PERMASLib_COOR(vdm_PERMASLib* lib, int count);
void vdm_PERMASLib_ELEMENT(vdm_PERMASLib* lib, int count);
enum { VDM_PERMASLIB_NSET = 1, VDM_PERMASLIB_ESET = 2 };
void vdm_PERMASLib_SET(vdm_PERMASLib* lib, int count, int kind);
// $INCLUDE FILE = name, for both passes.
void vdm_PERMASLib_INCLUDE(vdm_PERMASLib* lib, int count);
// At the end of the model pass: RANGE rules expanded and members made indices (0, or the
// code), then the set rules of a table resolved over n entities (0, or the code).
int vdm_PERMASLib_SetsToIndex(vdm_PERMASLib* lib);
int vdm_PERMASLib_ResolveSets(vdm_PERMASLib* lib, vdm_PERMASSetTable* table, int n);
// ---------------------------------------------------------------- systems and properties
// Called by the model pass with the number of parameter tokens (vdm_PERMASLibModel.cpp).
void vdm_PERMASLib_ENTERCOMPONENT(vdm_PERMASLib* lib, int count);
void vdm_PERMASLib_SITUATION(vdm_PERMASLib* lib, int count);
void vdm_PERMASLib_PARAMETER(vdm_PERMASLib* lib, int count);
void vdm_PERMASLib_RSYS(vdm_PERMASLib* lib, int count);
void vdm_PERMASLib_GEODAT(vdm_PERMASLib* lib, int count);
// Recorded for the end of the model pass.
void vdm_PERMASLib_Defer(vdm_PERMASLib* lib, int kind, int count);
// At the end of the model pass, after the sets' members became indices: the recorded
// statements in the order $ELPROP, $ROTB (then their systems numbered), $NTRSYS. 0 or the
// code (reported).
int vdm_PERMASLib_DoDeferred(vdm_PERMASLib* lib);
// The element systems of the recorded $ELSYS statements (methods PREF, REFSYS, REFSYSX and
// POINTS), read once the node coordinates are global. 0 or the code (reported).
int vdm_PERMASLib_DoELSYS(vdm_PERMASLib* lib);
// Frees the records, the $ROTB systems not handed over, the $NTRSYS tables, the material and
// property-key dictionaries (of a library without parent) and the $GEODAT property sets.
void vdm_PERMASLib_ModelEnd(vdm_PERMASLib* lib);
// The value rule of NAME = value parameters: the value of the parameter at token k (its
// token k + 2), or null with SYS_ERROR_FORMAT reported ("Invalid syntax for %s %s", "%s %s
// not followed by =").
const char* vdm_PERMASLib_Value(vdm_PERMASLib* lib, const char* statement, int k, int count);
// The number of analysis types $PARAMETER knows.
int vdm_PERMASLib_NumAnalyses();

// ---------------------------------------------------------------- results
// The $DATA handler of the results pass (vdm_PERMASLibResult.cpp).
void vdm_PERMASLib_DATA(vdm_PERMASLib* lib, int count);
// The pending result-system dataset is completed.
void vdm_PERMASLib_FinishDOF(vdm_PERMASLib* lib);
// The end of the results pass: pending systems completed, element sections defined. 0 or
// the code.
int vdm_PERMASLib_FinishResults(vdm_PERMASLib* lib);
// What the results need at open (state keys, names) and frees at close.
int vdm_PERMASLib_ResultsBegin(vdm_PERMASLib* lib);
void vdm_PERMASLib_ResultsEnd(vdm_PERMASLib* lib);
// Fills a result dataset (identifier -1) whole (n 0) or for n entities of the ids, with n + 1
// offsets (vdm_PERMASLibValues.cpp). 0 or the code.
int vdm_PERMASLib_ReadData(vdm_PERMASLib* lib, vdm_Dataset* dataset, int n, const int* ids, void* data,
                           std::int64_t* offsets);

// The set tables' life cycle: 0, or SYS_ERROR_MEMORY.
int vdm_PERMASLib_SetTableBegin(vdm_PERMASSetTable* table);
void vdm_PERMASLib_SetTableEnd(vdm_PERMASSetTable* table);
