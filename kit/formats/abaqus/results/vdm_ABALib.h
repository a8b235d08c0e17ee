#pragma once
// The reader kit's format library for Abaqus results. One record reads either an Abaqus
// result file (.fil, library type 9) itself or an output database (.odb, library type 8)
// through the output-database bridge (vdm_ABALibOdb.h). Like every format library it is
// driven through an interface object:
//
//   vdm_ABALib* lib = vdm_ABALibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_ABALibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "job.fil", VDM_ABALIB_FIL);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_ABALibEnd(lib);
//
// Opening a result file scans it once from the start (vdm_ABALib_OpenFIL); the datasets
// it finds go into the library's vdm_Library, each with an output-variable record
// (vdm_ABAVar) that says where its values lie, and a dataset read goes back to that place
// (vdm_ABALib_ReadFIL). Files appended to an open library are opened by the kit's
// multiplexer (vdm_Plex) with the format library of their type; dataset indices from the
// append boundary on are read through it.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot
// reads and clears. The flag follows the leading library pointer (vsy_ObjectErrorB).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_ABALibio;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_ConnMap;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_Group;
struct vis_IdTran;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntVec;

// Reading kinds of the result file's datasets (the kind of a dataset's vdm_ABAVar, or the
// identifier of a dataset without one) that the model section gives.
enum {
    VDM_ABALIB_READ_MODELINT = 1012,  // "PARAMETER.INT.T": counts, dimension, analysis fields
    VDM_ABALIB_READ_MODELTEXT = 1013, // "PARAMETER.HOL.T": title, program, release, time, date
    VDM_ABALIB_READ_ROTATION = -2     // rotation angles from the node records' direction words
};

// Library type codes of the two branches.
enum { VDM_ABALIB_ODB = 8, VDM_ABALIB_FIL = 9 };

// Option bits (vdm_ABALibSetOptions). Only the double-precision bit changes the result-file
// branch; the bridge reads the others from the flag word, and the whole word goes to the
// members of appended files.
enum {
    VDM_ABALIB_OPT_DOUBLE = 0x10,       // node coordinates in double precision
    VDM_ABALIB_OPT_ODBWORKING = 0x80000 // copied into the bridge's working flag at open
};

// Open phases (vdm_ABALibGetInteger query 1).
enum {
    VDM_ABALIB_PHASE_NONE = 0,    // never opened
    VDM_ABALIB_PHASE_OPENING = 1, // open entered
    VDM_ABALIB_PHASE_MODEL = 2,   // model records read
    VDM_ABALIB_PHASE_RESULTS = 3  // scanning results
};

enum {
    VDM_ABALIB_FILENAME = VSY_PATH_BYTES, // bytes of the stored file name, with its terminator
    VDM_ABALIB_PROGRESS = 260,  // bytes of the progress text, with its terminator
    VDM_ABALIB_NUMDOF = 30      // active degree-of-freedom flags
};

struct vdm_ABALib;

// The progress function of a library: called with the library and the user data at each
// stage of an output-database open; it may set the library's interrupt flag to stop it.
typedef void (*vdm_ABALibProgressFunc)(vdm_ABALib* lib, void* data);

struct vdm_ABALib
{
    // Identity and error.
    vdm_Library* library; // the dataset directory, owned
    int ierr;             // code of the last failing operation
    int opentype;         // 0 closed, VDM_ABALIB_ODB or VDM_ABALIB_FIL
    char filename[VDM_ABALIB_FILENAME];

    // Settings.
    unsigned int options; // the flag word as given
    int doubleprec;       // option bit 0x10
    int mode1;            // pre-fill result buffers with the undefined marker
    int mode2;            // the connectivity outlives the library (not ended here)
    int mode3;            // output databases: closing leaves the database open
    int status;           // 1 read (initial), 2 write
    int stepmode;         // step renumbering: mode, step offset, increment offset, fourth value
    int stepoffset;
    int incroffset;
    int stepfourth;
    int firststep; // first step and increment seen, -1 until seen
    int firstincr;

    // Model summary.
    int numnodes;
    int numelems;
    int numdof;       // active degree-of-freedom count
    int dimension;    // 2 or 3
    int analysistype;
    int solutiontype;
    int multiincr;    // more than one increment
    int twodform;     // last non-zero 2D formulation code
    int numsolid;
    int numshell;
    int numbeam;
    int complexflag; // the model's degrees of freedom are complex (stays set for the file)
    int localsys;    // some element type has its own local system
    int nodedir;     // node records carry direction words beyond the coordinates

    // Progress.
    int phase;
    char progress[VDM_ABALIB_PROGRESS]; // "record %d", "step %d, incr %d record %d"; the
                                         // output-database open's status text
    int flagm1; // answered by vdm_ABALibGetInteger query -1: the bridge sets it to 1 when
                // an output database could not be opened because it needs an upgrade
    vdm_ABALibProgressFunc progressfunc; // called by the output-database open (SetFunction)
    void* progressdata;
    int interrupt; // set (by the progress function) to stop the open; cleared when seen

    // Result-file reader (per open).
    vdm_ABALibio* reader;
    void* record;   // record buffer: the reader's block size
    int recordsize; // bytes of the record buffer
    int swap;       // the file's words are byte-swapped

    // Header texts, NUL-terminated.
    char release[9];
    char date[17];
    char time[9];
    char title[81];
    char subheading[81]; // current step subheading

    // Model objects.
    vis_Connect* connect;      // owned unless mode 2 is set
    vis_GProp* gprop;
    vis_IdTran* nodeids;       // node index -> user number
    vis_IdTran* elemids;       // element index -> user number
    vdm_ConnMap* connmap;
    vsy_HashTable* elemsets;    // vis_IdTran by running set number (owns the sets)
    vsy_HashTable* elemsetnums; // the same sets by numeric set name
    vsy_HashTable* nodesets;
    vsy_HashTable* nodesetnums;
    vsy_IntVec* ibuf1; // connectivity buffers, indexed from 0
    vsy_IntVec* ibuf2;
    int elemsetcount;      // running numbers of the sets of the open file
    int nodesetcount;
    vis_IdTran* lastelemset; // the set that continuation records extend
    vis_IdTran* lastnodeset;
    int nodepos;             // reader mark of the first node record
    std::int64_t nodeoffset;

    // Result bookkeeping (per open).
    int dofflags[VDM_ABALIB_NUMDOF];
    vis_IdTran* sectcount;     // per element: section points
    vis_Group* sectflags;      // per element: flagged section points
    vsy_Dictionary* sectlinks; // section link datasets: vis_IdTran by name
    vsy_Dictionary* sectgroups; // their section-flag groups: vis_Group by name
    vsy_Dictionary* laylinks;  // layer link datasets: vsy_CVect by name
    int sectcounter;           // running numbers of the link datasets' names
    int laycounter;
    vis_IdTran* nodesectmin;   // per node of shell nodal output: smallest section point
    vis_IdTran* nodesectmax;   // ... and largest
    vis_IdTran* nodeshell;     // per node: belongs to a shell element
    int* elemcontrib;          // per element, for the dataset reader: contribution count,
    int* elemfirstsect;        // first section point,
    std::int64_t* elemoffset;  // value offset
    std::int64_t* elemcount;   // and value count

    // Directory.
    int numdatasets;    // datasets defined (own and appended)
    int appendboundary; // datasets of the library's own file when the first file was appended
    vdm_Plex* plex;     // appended files, created by the first append

    // State writing.
    int lastid1; // last pair of result identifiers written
    int lastid2;
    int frame;   // running frame counter
    int framestep;

    // Output-database bridge (owned by the bridge).
    int odbworking; // option bit 0x80000 at open
    void* odb;      // database handle; null when none is open
    void* odbdata;  // the bridge's instance and frame tables
};

vdm_ABALib* vdm_ABALibBegin();
// Initialises a record; a null record is reported ("ABALib", SYS_ERROR_MEMORY, "Creation
// Failure"). A sub-object that cannot be created is reported the same way and leaves the
// flag SYS_ERROR_MEMORY; vdm_ABALib_Destruct then frees what was made.
void vdm_ABALib_Construct(vdm_ABALib* lib);
void vdm_ABALib_Destruct(vdm_ABALib* lib);
// Closes what is open (without reports), frees everything the library owns (the
// connectivity only when mode 2 is 0) and the record.
void vdm_ABALibEnd(vdm_ABALib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 15 WriteModel, 16 WriteState,
// 17 SetParams, 19 GetConnect, 20 the shared no-op, 23 attribute value, 24 number of
// datasets, 25 number of attributes, 26 dataset inquiry, 28 GetInteger, 29 GetString,
// 30 number of domains (0), 33 ReadDatasetCols; the others stay empty.
void vdm_ABALibDataFun(vdm_ABALib* lib, vdm_DataFun* datafun);

// mode 1, 2 or 3 stores the value; any other mode: SYS_ERROR_ENUM "mode= %d".
void vdm_ABALibSetMode(vdm_ABALib* lib, int mode, int value);
// Function type 2 installs the progress function and its user data (null removes it); any
// other type: SYS_ERROR_ENUM "functype= %d". Not an interface slot.
void vdm_ABALibSetFunction(vdm_ABALib* lib, int functype, vdm_ABALibProgressFunc function, void* data);
// Calls the progress function (when one is installed) with the library and its user data;
// then, when the interrupt flag is set, clears it and returns 1, else 0.
int vdm_ABALib_Progress(vdm_ABALib* lib);
void vdm_ABALibSetOptions(vdm_ABALib* lib, unsigned int flags);
// The four step-renumbering integers (handed to appended files too).
void vdm_ABALibSetParams(vdm_ABALib* lib, int mode, int stepoffset, int incroffset, int fourth);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_ABALibSetStatus(vdm_ABALib* lib, int status);

// Opens a file of type 9 (result file) or 8 (output database); domain above 0 is refused.
// A result file is opened for reading only and scanned at once.
void vdm_ABALibOpen(vdm_ABALib* lib, int domain, const char* fileName, int type);
void vdm_ABALibClose(vdm_ABALib* lib);
// Appends a file of the given format type to the open library.
void vdm_ABALibAppend(vdm_ABALib* lib, const char* fileName, int type);

// entity type 1 nodes, 4 elements, 2 and 3 (edges, faces) 0; other: SYS_ERROR_ENUM.
void vdm_ABALibGetNumEntities(vdm_ABALib* lib, int enttype, int* count);
// type 1 the open phase; -1 the upgrade-required flag (flagm1); other: SYS_ERROR_ENUM
// "type= %d".
void vdm_ABALibGetInteger(vdm_ABALib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_ABALIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_ABALibGetString(vdm_ABALib* lib, int type, char* text);
void vdm_ABALibGetConnect(vdm_ABALib* lib, vis_Connect** connect);

// Fills the buffer with the values of dataset `index` (0 .. number of datasets - 1).
void vdm_ABALibReadDataset(vdm_ABALib* lib, int index, void* data);
// The same; `count` is set to -2 first; the columns reach only the section and layer link
// datasets.
void vdm_ABALibReadDatasetCols(vdm_ABALib* lib, int index, int ncols, const int* cols, void* data,
                               std::int64_t* count);

// Output databases only: hands the model to the bridge's model writer.
void vdm_ABALibWriteModel(vdm_ABALib* lib, vis_Model* model);
// Counts frames by the result property's first two identifiers; writes the state into an
// open output database. The state must carry a grid-function object.
void vdm_ABALibWriteState(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state);

// Converts an output database of an older release into newName through the bridge.
void vdm_ABALibUpgrade(vdm_ABALib* lib, const char* oldName, const char* newName);

// The result-file branch. The scan reads the model section: the heading record (the
// numbers of elements and nodes, refused with SYS_ERROR_FORMAT when negative or more than
// the file can hold; release, date and time), one record per element (its type classified
// by the element-type table, vdm_ABAElemType.h; its nodes reordered into the kit's order),
// one per node, then degrees of freedom, sets, set labels and the title. Element nodes
// become node indices, set members entity indices (members the model lacks are dropped),
// and the model, global-property and set datasets are defined. The file ends there, or at
// its first record 2001 the results begin; then node records with direction words add a
// rotation-angle dataset. It returns 0 or the code it reported, which it also leaves in
// the flag; the library stays open after a failure of the scan.
int vdm_ABALib_OpenFIL(vdm_ABALib* lib);
// Fills the buffer of one dataset below the append boundary (columns and count only for
// the link datasets; ncols 0 and null otherwise); 0 or the reported code. The buffer is
// first filled with zeros (with mode 1, result kinds with the undefined marker). The model
// datasets are served from the connectivity, the sets and the global property
// (kit/manager/vdm_DatasetReadModel.h), the model integers and texts by the library; any
// other dataset is refused with SYS_ERROR_OPERATION "No values in the file, idst= %d".
int vdm_ABALib_ReadFIL(vdm_ABALib* lib, int index, int ncols, const int* cols, void* data,
                       std::int64_t* count);
