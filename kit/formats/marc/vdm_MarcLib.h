#pragma once
// The reader kit's format library for Marc post files (format code 27): binary (".t16")
// and formatted (".t19") post files, jobs split over several numbered post files and jobs
// whose mesh was remeshed during the analysis. Like every format library it is driven
// through an interface object:
//
//   vdm_MarcLib* lib = vdm_MarcLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_MarcLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "job.t16", VDM_MARCLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_MarcLibEnd(lib);
//
// Opening reads every block of the post file once through the post-file reader
// (vdm_PostFile.h): the model blocks fill kit model objects (nodes, elements of every Marc
// type, sets, coordinate systems, contact bodies), the increment headers number the
// increments. A job of several files (the job block names their count) reads "<dir><i><rest>"
// for i = 1 .. n; the nodes that several files list exist once. Every remesh section after
// the first becomes a library of its own, held by a dataset "REMESH.L:<k>" of the top
// library; LibDataset moves among them.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears (and, when clear, the first code of the sub-libraries).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_Library;
struct vdm_PostFile;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_FltVec;
struct vsy_HashTable;
struct vsy_IntHash;

enum { VDM_MARCLIB_TYPE = 27 };

// Option bits (slot 2).
enum {
    VDM_MARCLIB_OPT_DOUBLE = 0x10,       // node coordinates in double precision
    VDM_MARCLIB_OPT_POINTS = 0x800,      // integration-point datasets
    VDM_MARCLIB_OPT_COMPLEX = 0x100000,  // complex results as one dataset
    VDM_MARCLIB_OPT_NODALSTRESS = 0x200000 // fixed extrapolation factors (nodal stresses)
};

// Open progress (GetInteger type 1).
enum { VDM_MARCLIB_OPEN_NONE = 0, VDM_MARCLIB_OPEN_FINISHING = 2, VDM_MARCLIB_OPEN_DONE = 3 };

enum {
    VDM_MARCLIB_FILENAME = 1024,
    VDM_MARCLIB_PROGRESS = 256,
    VDM_MARCLIB_TITLE = 80,
    VDM_MARCLIB_MAXELEMNODES = 2197 // nodes per element a model header may give
};

// The post-file version whose element values follow the element-type records.
enum { VDM_MARC_TYPERECORD_VERSION = 13 };

// An element-type record of a version-13 file (block 53800).
struct vdm_MarcTypeRecord
{
    int type;      // the Marc element type (the key)
    int ints[8];   // the type, a kept integer, the integration points, five kept integers
    int points;    // integration points
    int ncodes;    // element post codes stored per point
    int rows;      // point rows stored per element
    int* codes;    // the ncodes raw codes (vsy_Malloc)
    int* order;    // the indices of the codes in ascending code order (vsy_Malloc)
};

struct vdm_MarcLib
{
    vdm_Library* library; // the dataset directory, owned
    int ierr;
    int openformat;       // 0 closed, 27 open
    char filename[VDM_MARCLIB_FILENAME];

    // Settings.
    int options;
    int doubleprec;       // 0x10
    int points;           // 0x800
    int complexasone;     // 0x100000
    int nodalstress;      // 0x200000
    int mode1;            // SetMode 1 (undefined fill)
    int mode2;            // SetMode 2 (the caller keeps the connectivity)
    int status;           // SetStatus (1)
    int params[4];        // slot 17: numbering mode, increment offset, sub-increment offset, spare
    int firstinc;         // -1 until numbering mode 1 sees the first increment
    int firstsubinc;

    // Model summary.
    int numnodes;
    int numelems;
    int dimension;        // 3, or 2 once a two-dimensional formulation occurs
    int modelints[3];
    int twod;             // the two-dimensional formulation code (0 none)

    // Per-file tables (filesallocated entries, numfiles once the job is known).
    int filesallocated;
    int* filecodes;       // element post codes
    int* fileelems;       // elements of the model header
    int* filepoints;      // integration points per element
    int* filetrans;       // coordinate transformations
    int* filesprings;     // spring links
    std::int64_t* filestart; // start position of the file's scan
    int* filenodes;       // nodes of the file
    int* fileaccum;       // elements of the file plus those of earlier files
    int* filepositions;   // element positions of the file and the earlier files, deleted ones included
    int numcodes;         // capacity of the element post-code list
    int* codes;           // the element post codes of the file last scanned

    // Job.
    int localsystems;     // some node refers to a transformation
    int numfiles;         // post files of the job
    int curfile;          // number of the file being scanned (from 1)
    int numincs;          // distinct increments

    // Model objects.
    vis_Connect* connect;
    vis_GridFun* gridfun;
    vis_GProp* gprop;
    vis_IdTran* nodeids;  // node index -> user id
    vis_IdTran* elemids;  // element index -> user id
    vdm_ConnMap* connmap;
    int numelemsets;
    vsy_HashTable* elemsets;      // vis_IdTran by set number
    int numnodesets;
    vsy_HashTable* nodesets;
    vsy_Dictionary* elemsetnames; // set name -> vis_IdTran
    vsy_Dictionary* nodesetnames;
    vsy_HashTable* coordsys;      // vis_CoordSys by transformation number
    vsy_HashTable* asurfs;        // vis_ASurf by surface number
    vsy_HashTable* cpairs;        // vis_CPair by contact-body number
    int numasurfs;

    // Progress.
    void (*function)(vdm_MarcLib*, void*);
    void* functionvalue;
    int interrupt;

    // Element types and deleted elements.
    vsy_HashTable* typerecords;   // vdm_MarcTypeRecord by Marc element type
    vis_IdTran* elempos;          // element position in the job -> kit index (created at a type-0 element, or
                                  // at the first element of a job of several files)

    // Maxima and flags.
    int numbodies;                // contact bodies of the model header

    // Node numbering.
    // (user id -> kit index: the node id translation's own lookup)
    vis_IdTran** filenodeids;     // per file: position in the file -> user id

    // Files.
    vdm_PostFile* reader;         // the reader of a single-file job (and of file 0)
    vdm_PostFile** readers;       // per file of a multi-file job

    // Remeshing.
    int remeshpending;
    int numsubs;
    int subsadded;                // the REMESH.L datasets are in the directory
    vdm_Dataset** subdatasets;    // the REMESH.L datasets
    int* subindices;              // their indices in the directory
    vdm_MarcLib* parent;
    vdm_MarcLib* current;

    // Increment state.
    vsy_IntHash* increments;      // increment number -> ordinal 1, 2, ...
    int subinc;
    int inc;
    int content;
    int content100;
    int numnodalq;
    int inckind;
    int loadselect;
    int timekind;
    int continued;
    char inctitle[VDM_MARCLIB_TITLE + 1];

    // Model texts.
    char title[VDM_MARCLIB_TITLE + 1];
    char version[16];
    int versionnum;
    int coordspernode;            // of the model header, for the node and element blocks
    int nodesperelem;

    int numdatasets;
    int openprogress;
    char progress[VDM_MARCLIB_PROGRESS];
    int largestuser;              // largest element user id of the last element block
    int maxelemnode;              // answered by the finish
    std::int64_t elemnodes;
    int* nodelist;                // element node ids while reading (nodesperelem + extra)
    int nodelistcap;

    // Post codes and results (vdm_MarcResult.h).
    vsy_HashTable* groups;        // vdm_MarcGroup by base code, of the last post-code block
    int maxbase;
    int rotang;                   // element post code 691 or 694 listed
    vsy_HashTable* nodalq;        // vdm_MarcNodalQ by key, of the last nodal block
    int maxkey;
    float times[4];               // time, load factor, frequency, generalized mass
    vsy_Dictionary* names;        // result dataset name -> dataset
    vsy_HashTable* blocks;        // vdm_MarcBlock by key (element results of an increment)
    vsy_HashTable* nodalsets;     // nodal result datasets by key, until they join the directory
    int keycount;
    vsy_Dictionary* rigid;        // "%010d %010d" (increment ordinal from 0, body) -> 36 floats
    int numrigid;
    vsy_FltVec* rigidtime;        // the time of every increment with body positions
    vis_IdTran* sectcount;        // sections of every element (sectioned element results)
    vsy_Dictionary* sections;     // ELEM.SECT.E name -> vis_IdTran
    int sectcounter;
    vis_IdTran* offsets;          // per-element value offsets of the sectioned dataset read
    double* work[2];              // point and node values of one element
    std::int64_t worksize[2];
    float* row;                   // one point row of element values
    std::int64_t rowsize;
};

vdm_MarcLib* vdm_MarcLibBegin();
// Initialises a record; a null record is reported ("MarcLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be created.
void vdm_MarcLib_Construct(vdm_MarcLib* lib);
void vdm_MarcLib_Destruct(vdm_MarcLib* lib);
void vdm_MarcLibEnd(vdm_MarcLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 the current library's directory, 9
// ReadDataset, 11 SetStatus, 13 Append, 14 the flag, 17 SetParams, 19 GetConnect, 20
// LibDataset, 23 to 26 the current directory's queries, 28 GetInteger, 29 GetString, 30
// number of domains (0). Slots 5, 8, 21 and 22 are emptied; the others keep what they held.
void vdm_MarcLibDataFun(vdm_MarcLib* lib, vdm_DataFun* datafun);

// mode 1 the undefined fill, 2 keep the connectivity; other: SYS_ERROR_ENUM "mode= %d".
// Whatever the outcome, repeated on every sub-library.
void vdm_MarcLibSetMode(vdm_MarcLib* lib, int mode, int value);
void vdm_MarcLibSetOptions(vdm_MarcLib* lib, int flags);
void vdm_MarcLibSetParams(vdm_MarcLib* lib, int mode, int incoffset, int subincoffset, int spare);
// Open, or a status other than 1: SYS_ERROR_OPERATION "status= %d".
void vdm_MarcLibSetStatus(vdm_MarcLib* lib, int status);

// Opens a post file of format 27 (domain above 0: "Multiple domains not supported"; other
// formats: SYS_ERROR_ENUM "type= %d"; open: "Library already open"), every further file of
// its job and its remesh sections, and finishes every section's model.
void vdm_MarcLibOpen(vdm_MarcLib* lib, int domain, const char* fileName, int type);
// Not open: "Library not open". Frees the datasets' records, the readers, the sub-libraries
// and the scan's tables; the model objects stay until End.
void vdm_MarcLibClose(vdm_MarcLib* lib);
// Always SYS_ERROR_OPERATION "Not supported".
void vdm_MarcLibAppend(vdm_MarcLib* lib, const char* fileName, int type);

// On the current library: entity type 1 nodes, 4 elements; other: "entitytype= %d".
void vdm_MarcLibGetNumEntities(vdm_MarcLib* lib, int enttype, int* count);
// type 1 the open progress; other: "type= %d".
void vdm_MarcLibGetInteger(vdm_MarcLib* lib, int type, int* value);
// type 2 the progress text (VDM_MARCLIB_PROGRESS bytes); other: "type= %d".
void vdm_MarcLibGetString(vdm_MarcLib* lib, int type, char* text);
void vdm_MarcLibGetLibrary(vdm_MarcLib* lib, vdm_Library** library);
void vdm_MarcLibGetConnect(vdm_MarcLib* lib, vis_Connect** connect);
// oper 1 the sub-library of dataset idst, 2 the parent, 3 the top library.
void vdm_MarcLibLibDataset(vdm_MarcLib* lib, int oper, int idst);
// On the current library: idst outside the directory SYS_ERROR_VALUE "idst= %d"; a library
// dataset SYS_ERROR_OPERATION "idst= %d is a library dataset".
void vdm_MarcLibReadDataset(vdm_MarcLib* lib, int idst, void* buffer);
// The flag (cleared); when 0 the first non-zero flag of the sub-libraries.
int vdm_MarcLibError(vdm_MarcLib* lib);

// ------------------------------------------------------------------ the scan and the model

// Scans one file (index f, from 0) of one section from the start position (0: where the
// reader stands after the first header). Errors are reported under "vdm_MarcLibOpen" and
// left in the flag.
void vdm_MarcLib_ScanPost(vdm_MarcLib* lib, int f, vdm_PostFile* reader, std::int64_t start);
// Checks and completes a section's model and defines its datasets: 0, or 1 after a report.
int vdm_MarcLib_FinishModel(vdm_MarcLib* lib, int* maxelemnode, std::int64_t* elemnodes);
// The contact pairs of element-defined contact bodies (element sets " - CONTACT").
void vdm_MarcLib_DefContact(vdm_MarcLib* lib);
// Fills the buffer of one of the library's datasets from its model objects.
int vdm_MarcLib_Read(vdm_MarcLib* lib, int idst, void* buffer);
