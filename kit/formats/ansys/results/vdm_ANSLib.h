#pragma once
// The reader kit's format library for ANSYS binary result files: structural ("rst"),
// thermal ("rth"), magnetic ("rmg") and fluid ("rfl") result files, also split into
// numbered pieces (format code 16). Like every format library it is driven through an
// interface object:
//
//   vdm_ANSLib* lib = vdm_ANSLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_ANSLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "case.rst", VDM_ANSLIB_RST);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_ANSLibEnd(lib);
//
// Opening makes a record file (vdm_ANSLibio.h) of the file, checks the name's suffix and
// the format code, and reads the file (vdm_ANSLib_OpenRST): the model and the directory of
// result datasets, one group per result set; values are read one dataset at a time later.
// Files of other formats appended to an open library are opened by the kit's multiplexer
// (vdm_Plex); dataset indices from the append boundary on are read through it.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears. The flag follows the leading library pointer (vsy_ObjectErrorB).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_ANSLibio;
struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_ElemDat;
struct vis_GProp;
struct vis_GridFun;
struct vis_Group;
struct vis_IdTran;
struct vis_State;
struct vis_Units;
struct vsy_Dictionary;
struct vsy_HashTable;

// The kit format code of ANSYS result files.
enum { VDM_ANSLIB_RST = 16 };

// File kinds, from the name's suffix.
enum {
    VDM_ANSLIB_KIND_RST = 1, // structural
    VDM_ANSLIB_KIND_RTH = 2, // thermal
    VDM_ANSLIB_KIND_RMG = 3, // magnetic
    VDM_ANSLIB_KIND_RFL = 4  // fluid
};

// Option bits (vdm_ANSLibSetOptions); the whole word goes to appended members too.
enum {
    VDM_ANSLIB_OPT_DOUBLE = 0x10,       // node coordinates in double precision
    VDM_ANSLIB_OPT_ANGLEDOUBLE = 0x2,   // rotation-angle datasets in double precision
    VDM_ANSLIB_OPT_COMPLEX = 0x100000   // complex filter of harmonic result sets
};

// Open stages (vdm_ANSLibGetInteger type 1).
enum {
    VDM_ANSLIB_STAGE_NONE = 0,    // never opened
    VDM_ANSLIB_STAGE_OPENING = 1, // an open has started
    VDM_ANSLIB_STAGE_MODEL = 2,   // the model datasets are defined
    VDM_ANSLIB_STAGE_RESULTS = 3  // the result directory is being built
};

enum {
    VDM_ANSLIB_PROGRESS = 260, // bytes of the progress text, with its terminator
    VDM_ANSLIB_BUFFER = 200000, // values of each read buffer at first
    VDM_ANSLIB_ROUTINES = 300,  // element routines 1 .. 300
    VDM_ANSLIB_HEADER = 80      // words kept of the results and geometry headers
};

// Keys of the element-data table.
enum {
    VDM_ANSLIB_ELEMDAT_THICKNESS = 2, // shell thickness at the element nodes
    VDM_ANSLIB_ELEMDAT_SYSTEMS = 28   // shell orientation, a rotation vector (degrees) per node
};

// Kinds of result datasets (vdm_ANSLibDataRef rdKind).
enum {
    VDM_ANSLIB_NODAL = -1,    // nodal solution
    VDM_ANSLIB_REACTION = -2, // reaction forces
    VDM_ANSLIB_APPLIED = -3,  // applied nodal forces
    VDM_ANSLIB_ELEMENT = -4,  // element records
    VDM_ANSLIB_VELOCITY = -5  // velocities and accelerations
};

enum {
    VDM_ANSLIB_SLOTS = 24,   // element record slots 0 .. 23 (EMS .. ESV)
    VDM_ANSLIB_DOFNAME = 8   // bytes of a DOF name with its terminator
};

// The read descriptor of a result dataset: where and how its values lie. Owned by the
// dataset as its user pointer, freed by Close.
struct vdm_ANSLibDataRef
{
    int rdPtr[2];      // (low, high) position of the set-level record the dataset reads
    int rdIndexPtr[2]; // element datasets: 64-bit position of the element solution index (after 8.5)
    int rdSection;     // element datasets: -4 when the dataset holds every section of its elements
    int rdCount;       // reactions: the set's number of reaction values; applied forces: the
                       // DOF reference number of the group (a one-component dataset takes its
                       // entries only)
    int rdSet;         // set index, from 0, in set-table order
    int rdSlot;        // element datasets: the element record slot
    int rdFirst;       // nodal: first DOF (from 0); element: first value in a location (from 1)
    int rdNum;         // nodal: consecutive DOFs; element: values per location
    int rdKind;        // VDM_ANSLIB_NODAL ...
    int rdComp;        // element datasets: the first component code, -1 for none
    int rdPrincipal;   // stress datasets: solution header word 125
    int rdComplex;     // 5 for the complex (real and imaginary) variant, else 0
};

// An element type of the file.
struct vdm_ANSLibType
{
    int ref;         // the reference number elements use (word 0)
    int routine;     // the element routine 1 .. 300 (word 1)
    int keyopts[13]; // entry k: KEYOPT(k), k = 1 .. 12 (entry 0 unused)
    int word33;      // words 33, 60 (node words of an element description), 62 and 93
    int word60;
    int word62;
    int word93;
};

struct vdm_ANSLib
{
    vdm_Library* library; // the dataset directory, owned
    int ierr;             // code of the last failed operation

    // Settings.
    unsigned int options; // the flag word as given
    int doubleprec;       // option 0x10
    int angledouble;      // option 0x2
    int complexfilter;    // option 0x100000
    int mode1;            // read by the result reader, handed to appended members
    int mode2;            // nonzero: the caller keeps the connectivity (not ended here)
    int status;           // access mode of the record file: 1 read (initial), 2 create
    int params[4];        // slot 17's integers, handed to appended members

    // File and format.
    int opentype;       // 0 closed, VDM_ANSLIB_RST open
    vdm_ANSLibio* io;   // the record file, owned
    int filekind;       // VDM_ANSLIB_KIND_*
    int textrev;        // header texts are stored reversed
    int relative;       // positions are relative
    int byteorder;      // the machine's byte-order code
    float release;      // the release number
    int release10;      // ten times the release, plus 0.0001, truncated ("19.2": 192)
    std::int64_t filewords; // words of the file's pieces that exist (bounds every count read)
    int stage;          // VDM_ANSLIB_STAGE_*
    char progress[VDM_ANSLIB_PROGRESS]; // "recid %s" or "recid %s set %d"

    // Directory.
    int physics;        // 1 structural, 2 thermal, 4 magnetic, 5 fluid (from the suffix)
    int analysis;       // the kit's analysis code (from results header word 7)
    int twod;           // the two-dimensional key of the model, 0 for a three-dimensional one
    char title[81];     // the file header's title, trailing blanks removed
    char timetext[16];  // the header's time and date words written as numbers
    char datetext[16];
    int rhead[VDM_ANSLIB_HEADER]; // the results header (words beyond the record's 0)
    int ghead[VDM_ANSLIB_HEADER]; // the geometry header
    int numdofs;        // degrees of freedom per node and their reference numbers
    int* dofrefs;
    int maxsets;        // entries of the set table (results header word 3)
    int numsets;        // result sets (results header word 8)
    int* settable;      // (low, high) position of every entry of the set table
    int* setdofs;       // per set its degrees of freedom (numsets entries)
    char (*dofnames)[VDM_ANSLIB_DOFNAME]; // the DOFs' current names (numdofs entries)
    int complexflag;    // results header word 32: sets come in real and imaginary pairs
    int reducedstress;  // results header word 39, bit 0x4000000: stress records of 6 values
    int firststep;      // the first set's step and substep for the renumbering of slot 17
    int firstsubstep;

    int numdatasets;    // datasets defined (own and appended)
    vdm_Plex* plex;     // appended files, created by the first append
    int appendboundary; // own datasets when the first file was appended

    // Model objects.
    int numnodes;
    int numelems;
    int numtypes;                // element types (geometry header word 1)
    vdm_ANSLibType* types;       // by reference number: entry ref - 1
    int routinemap[VDM_ANSLIB_ROUTINES]; // routine -> type reference number, 0 for none
    unsigned char* elemform;     // per element: degenerate form
    short* elemroutine;          // per element: routine number
    int* elemtype;               // per element: type reference number
    int numreals;                // real-constant sets (geometry word 2)
    int* realindex;              // their record positions, relative to realbase
    int realbase[2];
    int maxcsys;                 // the highest coordinate-system number made
    int maxelemnode;             // the largest element node count
    std::int64_t lenelemnode;    // the length of all element node lists
    int numsolid;                // elements by class: 1, 2 and 3 (shells), 4, 7, 14 and of
    int numshell;                // those the contact elements (second code 1)
    int numbeam;
    int numclass7;
    int numsurface;
    int numcontact;
    int forceresultant;          // a routine of the force-resultant, strain-curvature and
    int straincurvature;         // thickness routine sets is present
    int thicknessroutine;
    int orientnode;              // an element has an orientation node
    int elemsysdata;             // shell orientations are held (element-data key 28)
    vis_IdTran* elemsections;    // per element: packed section layout, at first 1 each
    vis_IdTran* elemtemps;       // per element: packed temperature layout, at first 1 each
    vis_IdTran* elemsectnums;    // per element: the section number kept
    vsy_HashTable* rcases;       // vis_RCase by load step, owned
    vsy_Dictionary* sectlinks;   // copies of the section tables by their dataset names, owned
    int sectcounter;             // the names given to section datasets so far
    int numlink;                 // elements of class 5 (links)
    int* solnodemap;             // solution node (from 1) -> model node; built by the first read
    int* solelemmap;             // solution element (from 1) -> model element
    int* solindex;               // an element solution index: (low, high) per element
    float* scratch;              // work areas of the element decoders: scratchsize floats,
    std::int64_t scratchsize;    // dscratchsize doubles
    double* dscratch;
    std::int64_t dscratchsize;
    vsy_HashTable* eprops;       // vis_EProp by section id, owned
    vsy_HashTable* mprops;       // vis_MProp by material id, owned
    int numnodegroups;           // the numbers given to groups so far
    int numelemgroups;
    vis_Connect* connect;        // created at open; owned unless mode 2 is set
    vis_GridFun* gridfun;        // pointed at the connectivity
    vis_GProp* gprop;            // created at open
    vis_Units* units;            // created at open when the file names a unit system
    vsy_HashTable* coordsys;     // vis_CoordSys by number, owned
    vsy_Dictionary* angles;      // rotation-angle text -> vis_CoordSys of coordsys
    vis_IdTran* nodeids;         // model node index -> node number (node locations)
    vis_IdTran* elemids;         // element index -> element number (element descriptions)
    vis_IdTran* solnodeids;      // the solution's node-number table
    vis_IdTran* solelemids;      // the solution's element-number table
    vsy_HashTable* elemdata;     // vis_ElemDat by key, owned
    vis_ElemDat* elemdat[2];     // element-data objects, the first created with the library
    vis_IdTran* nodeselect;      // node and element selections of the result reader
    vis_IdTran* elemselect;
    vis_State* rotstate;         // nodal rotation angles, created by the first rotated node
    vis_Group* rotgroup;         // the rotated nodes
    vsy_HashTable* nodegroups;   // vis_IdTran by number, owned (its user integer 1: it holds indices)
    vsy_Dictionary* nodegroupnames; // the same groups by name (case ignored)
    vsy_HashTable* elemgroups;
    vsy_Dictionary* elemgroupnames;
    int* ibuf;                   // read buffers of bufsize values each
    double* dbuf;
    std::int64_t bufsize;
};

vdm_ANSLib* vdm_ANSLibBegin();
// Initialises a record; a null record is reported ("ANSLib", SYS_ERROR_MEMORY, "Creation
// Failure"). A sub-object that cannot be created is reported the same way and leaves the
// flag SYS_ERROR_MEMORY; vdm_ANSLib_Destruct then frees what was made.
void vdm_ANSLib_Construct(vdm_ANSLib* lib);
void vdm_ANSLib_Destruct(vdm_ANSLib* lib);
// Closes what is open (without reports), frees everything the library owns (the
// connectivity only when mode 2 is 0) and the record.
void vdm_ANSLibEnd(vdm_ANSLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 17 SetParams, 19 GetConnect,
// 20 nothing, 23 attribute value, 24 number of datasets, 25 number of attributes,
// 26 dataset inquiry, 28 GetInteger, 29 GetString, 30 number of domains (0),
// 33 ReadDatasetCols. Slots 5, 8, 21 and 22 are emptied; 10, 12, 15, 16, 18, 27, 31 and
// 32 keep what they held.
void vdm_ANSLibDataFun(vdm_ANSLib* lib, vdm_DataFun* datafun);

// mode 1 or 2 stores the value; any other mode: SYS_ERROR_ENUM "mode= %d".
void vdm_ANSLibSetMode(vdm_ANSLib* lib, int mode, int value);
void vdm_ANSLibSetOptions(vdm_ANSLib* lib, unsigned int flags);
void vdm_ANSLibSetParams(vdm_ANSLib* lib, int a, int b, int c, int d);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d" and nothing is stored.
void vdm_ANSLibSetStatus(vdm_ANSLib* lib, int status);

// Opens a result file with format code 16. In this order: a domain above 0 is refused
// (SYS_ERROR_OPERATION "Multiple domains not supported"); the stage becomes 1; an open
// library is refused ("Library already open"); the directory is defined with the name and
// the code; the record file is opened with the status as its access mode (its error code,
// "filename= %s"); the name must end in "rst", "rth", "rmg" or "rfl", in any case
// (SYS_ERROR_FILE "File suffix"); a code other than 16 is refused (SYS_ERROR_ENUM
// "type= %d"). Then the library is open and, with status 1, the file is read
// (vdm_ANSLib_OpenRST); a failure of that reading leaves the library open with the datasets
// defined so far. After a failure before it the library is closed and holds no record file.
void vdm_ANSLibOpen(vdm_ANSLib* lib, int domain, const char* fileName, int type);
// Not open: SYS_ERROR_OPERATION "Library not open". Frees the datasets' read descriptors,
// forgets the datasets, closes every piece and frees the record file, ends the
// multiplexer. The model objects stay until the library is ended.
void vdm_ANSLibClose(vdm_ANSLib* lib);
// Appends a file of the given format code to the open library through the multiplexer
// (created by the first append, its first index the dataset count then); a failure of the
// multiplexer is reported with "filename= %s".
void vdm_ANSLibAppend(vdm_ANSLib* lib, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_ANSLibGetNumEntities(vdm_ANSLib* lib, int enttype, int* count);
// type 1 the open stage; other: SYS_ERROR_ENUM "type= %d".
void vdm_ANSLibGetInteger(vdm_ANSLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_ANSLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_ANSLibGetString(vdm_ANSLib* lib, int type, char* text);
void vdm_ANSLibGetConnect(vdm_ANSLib* lib, vis_Connect** connect);
// Returns the flag and clears it.
int vdm_ANSLibError(vdm_ANSLib* lib);

// Fills the buffer with the values of dataset `index` (0 .. number of datasets - 1;
// otherwise SYS_ERROR_VALUE "idst= %d"). Appended datasets are read through the
// multiplexer (its failure reported with "idst= %d").
void vdm_ANSLibReadDataset(vdm_ANSLib* lib, int index, void* data);
// The same for n selected entities (their kit indices in cols). offsets (n + 1 entries)
// gets -2 first; a read that packs the selected entities' values sets entries 0 .. n - 1
// to their start offsets and entry n to the total length. Appended datasets are read whole.
void vdm_ANSLibReadDatasetCols(vdm_ANSLib* lib, int index, int ncols, const int* cols, void* data,
                               std::int64_t* offsets);

// The release as the integer that release tests compare: ten times the release plus 0.0001,
// truncated ("19.2": 192); 0 for a release that is not a finite number of that range.
int vdm_ANSLib_ReleaseInteger(float release);
// The progress text: "recid <id>", or "recid <id> set <set>" (set counted from 1).
void vdm_ANSLib_Progress(vdm_ANSLib* lib, const char* recid);
void vdm_ANSLib_ProgressSet(vdm_ANSLib* lib, const char* recid, int set);

// Reads the file of an opened library: the model and the result directory, one group of
// datasets per result set of the set table (vdm_ANSLibSets.cpp). Failures are reported under
// "vdm_ANSLib_OpenRST"; the result is 0 or the reported code, also left in the flag; the
// datasets defined before a failure stay.
int vdm_ANSLib_OpenRST(vdm_ANSLib* lib);
// Rotates the node's vector (3 or 6 components: two vectors; others are left alone) of pass
// `pass` of `passes` (values at that stride) from the node's rotated system into the global
// system; nothing for a node without rotation angles.
void vdm_ANSLib_RotateNodal(vdm_ANSLib* lib, int node, int ncomp, int pass, int passes, float* values);

// Reads the values of one of the library's own datasets (below the append boundary); ncols
// 0 and null selections read it whole. Datasets without a read descriptor are the model's:
// the standard ones are served from the model objects (restraint cases among them),
// "PARAMETER.INT.T" and "PARAMETER.HOL.T" from what the open read, "ERS.VEC.EL" and
// "THICKNESS.EL" from the element-data table, the section words "ELEM.SECT.E:n" from the
// section tables of the sets. Result datasets are read from the records their descriptors
// name (vdm_ANSLibRead.cpp, vdm_ANSLibElem.cpp): the buffer is filled first (zeros, or the
// undefined marker in mode 1), a selection is packed in the file's order with its offsets;
// a record that cannot be read leaves its values filled and the read logs one warning (code
// 0) for the dataset. 0 or the reported code (under "vdm_ANSLib_ReadResult").
int vdm_ANSLib_ReadResult(vdm_ANSLib* lib, int index, int ncols, const int* cols, void* data,
                          std::int64_t* offsets);
