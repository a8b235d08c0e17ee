#pragma once
// The reader kit's format library for Nastran results: OUTPUT2 files (format code 10) and
// XDB databases (format code 33, vdm_NASLibXdb.h). Like every format library it is driven through an
// interface object:
//
//   vdm_NASLib* lib = vdm_NASLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_NASLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.op2", VDM_NASLIB_OUTPUT2);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_NASLibEnd(lib);
//
// Opening an OUTPUT2 file reads its label and walks its data blocks by name
// (vdm_NASLib_OpenOUTPUT2): model blocks are read into the library's kit model objects,
// result tables are scanned for the datasets they hold, the model is built once nodes and
// elements are known and result tables met before that are read in a second pass. A file
// that holds several superelement parts gives one member library per further part, reached
// through a library dataset "SEMESH.L:<id>"; LibDataset moves among them.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears (and, when clear, the first code of the member libraries).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_NASCases;
struct vdm_NASControl;
struct vdm_NASLibio;
struct vdm_NASLibXdb;
struct vdm_NASScan;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Units;
struct vsy_HashTable;
struct vsy_Dictionary;
struct vsy_Concat;
struct vdm_NASLibSuper;
struct vdm_NASLibWriter;

enum { VDM_NASLIB_OUTPUT2 = 10, VDM_NASLIB_XDB = 33, VDM_NASLIB_XDBHDF5 = 34 };

// Option bits (slot 2); the library stores them, the readers of each kind of data test them.
enum {
    VDM_NASLIB_OPT_INTERLAMINAR = 0x1,    // interlaminar shear inside the ply dataset
    VDM_NASLIB_OPT_NODECOVER = 0x4,       // grid-point tables: find the nodes each part covers
    VDM_NASLIB_OPT_DOUBLE = 0x10,         // node coordinates in double precision
    VDM_NASLIB_OPT_CORNERVM = 0x20,       // corner von Mises of quadrilateral shells
    VDM_NASLIB_OPT_PROPTHICK = 0x40,      // shell thickness from the property
    VDM_NASLIB_OPT_COMPLEXONE = 0x100000  // complex results as one dataset
};

// Open stage (GetInteger type 1).
enum { VDM_NASLIB_STAGE_READING = 1, VDM_NASLIB_STAGE_BUILT = 2, VDM_NASLIB_STAGE_DONE = 3 };

enum { VDM_NASLIB_FILENAME = VSY_PATH_BYTES };

struct vdm_NASLib;
typedef void (*vdm_NASLibFunction)(vdm_NASLib* lib, void* value);

struct vdm_NASLib
{
    int ierr;
    int opentype;          // 0 closed, 10 OUTPUT2, 33 XDB
    char filename[VDM_NASLIB_FILENAME];
    int status;            // 1 read, 2 write

    // Settings.
    int options;
    int interlaminar;      // options & 0x1 (and so on: each switch holds its masked bit)
    int nodecover;         // 0x4
    int doubleprec;        // 0x10
    int cornervm;          // 0x20
    int propthick;         // 0x40
    int complexone;        // 0x100000
    int mode1;             // undefined values to zero
    int mode2;             // the caller keeps the connectivity
    int params[4];         // size-accumulation mode and its three values
    int accum[3];          // accumulation words (-1)
    int domain;            // -d - 1 for a negative domain argument d, else 0
    int openstage;         // GetInteger 1
    char blockname[9];     // GetString 2: the data block being read
    vdm_NASLibFunction function; // the monitor, called after each data-block name
    void* functionvalue;
    int interrupt;         // set by the monitor: the open stops

    // Readers.
    vdm_NASLibio* io;      // OUTPUT2 reader (members share their parent's)
    vdm_NASLibXdb* xdb;    // XDB page file and open state (vdm_NASLibXdb.h)
    vdm_NASLibWriter* writer; // write mode: the output and the result store (vdm_NASLibWrite.h)

    // Model.
    vdm_Library* library;  // the dataset directory, owned
    int numdatasets;
    int numnodes;
    int numelems;
    int numdof;            // model information: degrees of freedom per node (6)
    int dimension;         // 3
    int analysisclass;     // 1 structural, 2 thermal
    int soltype;
    int thermal;
    int twodkind;
    vis_Connect* givenconnect; // supplied by SetConnect (not owned)
    vis_Connect* connect;  // in use: the supplied one or the library's own
    int outsidemodel;      // the model came with the supplied connectivity
    vis_GridFun* gridfun;
    vis_GridFun* writegridfun;
    vis_GProp* gprop;
    vis_Units* units;      // null until a unit system is read
    vdm_ConnMap* connmap;
    vis_IdTran* nodeids;
    vis_IdTran* elemids;
    vis_IdTran* elemids2;
    vis_IdTran* elemids3;  // heat boundary elements (subclass 6) alone: their results (element types 107 to 109)
    vsy_HashTable* coordsys;  // vis_CoordSys by id
    vsy_HashTable* eprops;    // vis_EProp by property id
    vsy_HashTable* materials; // vis_MProp by material id
    vsy_Dictionary* propdict;   // property cards until the model build resolves them
    vsy_Dictionary* scalarprops; // element-defined properties of scalar elements
    int eptread;           // the first EPT block was read
    vis_IdTran* eqexin;    // external grid id by internal grid number (EQEXIN), null before one
    int mptread;           // the first MPT block was read
    int dynamicsread;      // a DYNAMICS block was read to its end
    int normalisation[2];  // eigenvalue methods (EIGR, EIGRL): 0 unknown, 7 mass, 8 other
    int numseids;          // superelement ids from the case control (entry k-1: part k)
    int* seids;
    int elemflags;         // element dataset flags the model readers ask for
    int nodeassoc4;        // presence flags of a supplied model
    int elemassoc4;
    // Element classes present, by class: 1 continuum, 2 shells, 4 lines, 5 rod-like
    // elements, 7 gaps; entry 0 heat boundary elements. Set from a supplied model or by GEOM2.
    int elemkinds[8];
    // What else GEOM2 met (the result scanners read the acoustic and structural counts).
    int hasdefaultsys;     // elements with a default element system
    int hasbush1d;         // one-dimensional bushes
    int hasquadratic;      // quadratic continuum or shell elements
    int hasorientgrid;     // orientation grids
    int hasconnector;      // connector patches
    int numacoustic;       // fluid elements (CHEXPR, CPENPR, CTETPR)
    int numstructural;     // every other element
    int thermalmats;       // a thermal material (MAT4) was read
    // Element data of the model blocks (the lists of kit/formats/nastran/vdm_NASFilGeom.h):
    // resolved at the model build and served as the element datasets they make.
    vsy_Concat* beamoffsets;
    vsy_Concat* beamorients;
    vsy_Concat* shellthick;
    vsy_Concat* matorients;
    int shelloffset;       // a shell record has an offset
    int hasdefaultmcid;    // an EPT assignment for all elements came before any element:
    int defaultmcid;       // the material system of every element made later
    vdm_NASLibSuper* supers; // superelement groups and placements of GEOM1 (vdm_NASLibSuper.h)

    // Member libraries (superelement parts).
    int superelem;         // a superelement data block has been met
    char firstsename[9];   // the first one's name
    std::int64_t start;    // where this part of the file begins
    vdm_NASLib* parent;
    vdm_NASLib* current;
    int nummembers;
    int* memberidx;        // dataset index of each member's library dataset
    int seid;              // this part's superelement id
    int runningid;         // the id is only a running number: result tables are passed over

    // Appending.
    vdm_Plex* plex;
    int plexboundary;      // own datasets at the first append

    // Label values.
    int date[3];
    char tapeid[29];
    char label[9];
    char versiontext[16];
    float version;
    int wide;              // 8-byte words
    int swapped;
    int variant;           // producer variant: 2, 6 or 7
    // Element result rotation: the material angle of each element (degrees, index element - 1;
    // null when the file gives none).
    float* matangle;

    // The open.
    int modelbuilt;
    int gridsource;
    int pass;              // 1, then 2 while rescanning
    int rescan;            // result blocks wait for the second pass
    std::int64_t rescanpos; // the first of them
    int needseen;          // a block of this open needed the model
    int numtables;         // result-bearing blocks handed to the scanners
    int blockwhat;         // the current block's classification: VDM_NASBLOCK_ (0 none),
    int blockkind;         // its kind (element table kind, contribution kind, ...)
    int blockfamily;       // and its result family
    char errtext[128];     // a block reader's error text
    vdm_NASScan* scan;     // what the result-table scanners keep across tables (owned)
    vdm_NASCases* cases;   // loads, constraints and their flags (GEOM3, GEOM4; owned)
    vdm_NASControl* control; // subcases, parameters, design cycle (CASECC, PVT, ...; owned)
};

vdm_NASLib* vdm_NASLibBegin();
void vdm_NASLib_Construct(vdm_NASLib* lib);
void vdm_NASLib_Destruct(vdm_NASLib* lib);
// Also closes and frees an OUTPUT2 reader still open (a library ended without Close); a
// library still open for writing closes its output and removes its result store.
void vdm_NASLibEnd(vdm_NASLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 GetLibrary, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 Error, 15 WriteModel, 16 WriteState, 17 SetParams, 18 SetConnect,
// 19 GetConnect, 20 LibDataset, 23 to 27 the current directory's queries, 28 GetInteger,
// 29 GetString, 30 no domains, 33 ReadDatasetCols. Slots 5, 8, 21 and 22 are emptied.
void vdm_NASLibDataFun(vdm_NASLib* lib, vdm_DataFun* datafun);
// The Nastran formats (10 and 33) as members of the kit's multiplexer.
void vdm_NASLibPlexRegister();

// mode 1 undefined values to zero, 2 keep the connectivity; other: "mode= %d". Whatever
// the outcome, repeated on every member library.
void vdm_NASLibSetMode(vdm_NASLib* lib, int mode, int value);
void vdm_NASLibSetOptions(vdm_NASLib* lib, int flags);
void vdm_NASLibSetParams(vdm_NASLib* lib, int a, int b, int c, int d);
// Open: "status= %d".
void vdm_NASLibSetStatus(vdm_NASLib* lib, int status);
// Open: "Connect previously set".
void vdm_NASLibSetConnect(vdm_NASLib* lib, vis_Connect* connect);
// functype 2: the monitor and its value; other: "functype= %d".
void vdm_NASLibSetFunction(vdm_NASLib* lib, int functype, vdm_NASLibFunction function, void* value);

void vdm_NASLibOpen(vdm_NASLib* lib, int domain, const char* filename, int type);
void vdm_NASLibClose(vdm_NASLib* lib);
void vdm_NASLibAppend(vdm_NASLib* lib, const char* filename, int type);
int vdm_NASLibError(vdm_NASLib* lib);

void vdm_NASLibGetInteger(vdm_NASLib* lib, int type, int* value);
// text: at least 9 bytes.
void vdm_NASLibGetString(vdm_NASLib* lib, int type, char* text);
void vdm_NASLibGetNumEntities(vdm_NASLib* lib, int enttype, int* number);
void vdm_NASLibGetLibrary(vdm_NASLib* lib, vdm_Library** library);
void vdm_NASLibGetConnect(vdm_NASLib* lib, vis_Connect** connect);
// oper 1 the member of library dataset idst, 2 the parent, 3 the top library.
void vdm_NASLibLibDataset(vdm_NASLib* lib, int oper, int idst);
void vdm_NASLibReadDataset(vdm_NASLib* lib, int idst, void* values);
void vdm_NASLibReadDatasetCols(vdm_NASLib* lib, int idst, int ncols, const int* cols, void* values,
                               std::int64_t* offsets);

// --------------------------------------------------------------- used by the reading code
// (Result datasets carry a locator record, kit/formats/nastran/results/vdm_NASLoc.h, as their
// user pointer; the library ends them with its model.)

// Sets up the model objects of a part (a supplied connectivity is taken over).
void vdm_NASLib_InitModel(vdm_NASLib* lib, int* numnp, int* numel, int* maxelemnode, int* lngelemnode);
void vdm_NASLib_CountDatasets(vdm_NASLib* lib);
// A member library for the next superelement part, starting at position.
vdm_NASLib* vdm_NASLib_AddMember(vdm_NASLib* lib, std::int64_t position, int id);
void vdm_NASLib_FreeModel(vdm_NASLib* lib);
// Reads the OUTPUT2 part of lib from its start position (Open calls it for each part).
// more: 0 when no further superelement part follows; else its id (or 1) and its position.
void vdm_NASLib_OpenOUTPUT2(vdm_NASLib* lib, std::int64_t* position, int* more);
// Serves dataset idst of an OUTPUT2 library (the index checked by the caller); failures are
// reported under name.
void vdm_NASLib_ReadOUTPUT2(vdm_NASLib* lib, const char* name, int idst, int ncols, const int* cols, void* values,
                            std::int64_t* offsets);
// Calls the monitor; true (the flag cleared) when it asked to stop.
bool vdm_NASLib_CheckInterrupt(vdm_NASLib* lib);

// The model blocks that make the mesh. Each reads its block to the end; eof 1 when a read
// failed inside it (or a reader refused the block: the library's error code and text are set).
// The three key words of a model record group: code, precision (0 end marker, 1 single,
// 2 double) and entry length (0 the reader's default).
void vdm_NASLib_RecordKey(const int words[3], int* code, int* prec, int* len);
// Each id that is not 0 and not yet a node becomes a scalar point at the next index.
void vdm_NASLib_AddScalarPoints(vdm_NASLib* lib, int n, const int* ids);
void vdm_NASLib_ReadGEOM1(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadGPL(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadGPDT(vdm_NASLib* lib, const int trailer[7], int* eof);
void vdm_NASLib_ReadBGPDT(vdm_NASLib* lib, const int trailer[7], int* eof);
void vdm_NASLib_ReadGEOM2(vdm_NASLib* lib, int* eof);
// The first EPT block (element properties) and the first MPT block (materials); later ones
// are passed over.
void vdm_NASLib_ReadEPT(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadMPT(vdm_NASLib* lib, int* eof);
// The grid equivalence (EQEXIN, EQEXINS): its first record's pairs (external id, internal
// number) name the grids that a grid table (GPDT, BGPDT) defines by internal number alone.
void vdm_NASLib_ReadEQEXIN(vdm_NASLib* lib, int* eof);
// DYNAMICS: the normalisation of the eigenvalue methods; the block's end sets dynamicsread.
void vdm_NASLib_ReadDYNAMICS(vdm_NASLib* lib, int* eof);
// The element data records at the model build (node ids resolved, coordinates global): the
// element dataset flags they add. The values of dataset `id` (1 when served). Frees them.
int vdm_NASLib_ResolveElemData(vdm_NASLib* lib);
int vdm_NASLib_ReadElemData(vdm_NASLib* lib, int id, void* values, std::int64_t length);
void vdm_NASLib_EndElemData(vdm_NASLib* lib);
// CSTM, CSTMS: coordinate systems as origins and rotation matrices, in the indexed layout
// (trailer words 4 or 5 set) or entries of 14 words.
void vdm_NASLib_ReadCSTM(vdm_NASLib* lib, const int trailer[7], int* eof);

// The data-block name rules: what a block of this name holds.
enum {
    VDM_NASBLOCK_SKIP = 0,
    VDM_NASBLOCK_MODEL = 1,   // read by a model-block reader (reader: the VDM_NASMODEL_ kind)
    VDM_NASBLOCK_NODAL1 = 2,  // nodal table, sort 1
    VDM_NASBLOCK_NODAL2 = 3,  // nodal table, sort 2
    VDM_NASBLOCK_ELEM = 4,    // element table (kind, family)
    VDM_NASBLOCK_OES2 = 5,    // element table whose kind the table code decides (3 or 2), family 1
    VDM_NASBLOCK_RANDOM = 6,  // random-response table
    VDM_NASBLOCK_MATRIX = 7,  // matrix (reader 1), modal matrix (2) or eigenvalue table (3)
    VDM_NASBLOCK_MODALC = 8,  // modal contribution, kind 1 or 2
    VDM_NASBLOCK_PANELC = 9,  // panel and grid contribution, kind 1 or 2
    VDM_NASBLOCK_ACPOWER = 10,
    VDM_NASBLOCK_BUCKLING = 11,
    VDM_NASBLOCK_FLUTTER = 12
};
enum {
    VDM_NASMODEL_CASECC = 1,
    VDM_NASMODEL_PVT,
    VDM_NASMODEL_CSTM,
    VDM_NASMODEL_GPL,
    VDM_NASMODEL_GPDT,
    VDM_NASMODEL_BGPDT,
    VDM_NASMODEL_GEOM1,
    VDM_NASMODEL_GEOM1EXA,
    VDM_NASMODEL_GEOM2,
    VDM_NASMODEL_GEOM3,
    VDM_NASMODEL_GEOM4,
    VDM_NASMODEL_DYNAMICS,
    VDM_NASMODEL_EPT,
    VDM_NASMODEL_MPT,
    VDM_NASMODEL_EDT,
    VDM_NASMODEL_DESCYC,
    VDM_NASMODEL_HISADD
};
struct vdm_NASBlockRule
{
    const char* name;  // without the blank padding
    int prefix;        // 0 the whole name; n: the first n characters
    int what;          // VDM_NASBLOCK_
    int kind;          // model reader, element table kind, matrix reader, contribution kind
    int family;        // element result family: 1 stress or strain, 2 force, 3 energy, 4 pressure
    int variant;       // 0 any producer; else the only producer variant the rule holds for
};
// The rules in the order they are tried, and their number.
extern const vdm_NASBlockRule vdm_NASBlockRules[];
extern const int vdm_NASBlockRuleCount;
// The first rule that matches the 8-character name for the producer variant; null: skip.
const vdm_NASBlockRule* vdm_NASLib_BlockRule(const char* name, int variant);
