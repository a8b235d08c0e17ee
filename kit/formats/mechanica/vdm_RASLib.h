#pragma once
// The reader kit's format library for the results of one analysis of a Mechanica design
// study (library type 17). The caller names the analysis's ".neu" file, in the analysis's
// folder inside the study's folder:
//
//   <study>/<study>.rpt          the study report (English, French or Japanese)
//   <study>/<study>.pnu          p-element records (text "p-nodes" / "p-neutral", or binary)
//   <study>/<analysis>/<study>.neu  h-nodes and the linear sub-cells of every p-element
//   <study>/<analysis>/<study>.ter  model data (systems, materials, shells, constraints), optional
//   <study>/<analysis>/[stepNNNN/ | rms/]<study>.<ext>NN  result files of state NN
//
//   vdm_RASLib* lib = vdm_RASLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_RASLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "/runs/bracket/static1/bracket.neu", VDM_RASLIB_TYPE);
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset ...
//   vdm_DataFunClose(df); vdm_DataFunEnd(df); vdm_RASLibEnd(lib);
//
// Opening reads the report and the model files into kit model objects and defines the
// model datasets; then every result file that exists is probed (its first bytes and
// header) and listed as datasets with a result record (vdm_RASResult) naming the file. A
// read of a result opens the file again (vdm_RASLibResult.cpp).
//
// Companion files are found by their exact name first, then with the case of their name
// ignored in their folder. Paths are composed with '/'; the given name may use '/' or '\'.
// Every count read from a file is checked against the file's size before anything is
// sized from it. Every operation reports its failures under its own name through the
// kit's error reporter and leaves the code in the record, which slot 14 reads and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/formats/ideas/vdm_File.h"
#include "kit/system/vsy_File.h"

struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;
struct vis_GProp;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_HashTable;

enum { VDM_RASLIB_TYPE = 17 };

// Option bits (slot 2).
enum { VDM_RASLIB_OPT_DOUBLE = 0x10 };

// Open phases (vdm_RASLibGetInteger type 1).
enum { VDM_RASLIB_PHASE_READING = 1, VDM_RASLIB_PHASE_MODEL = 2, VDM_RASLIB_PHASE_RESULTS = 3 };

enum {
    VDM_RASLIB_PATH = VSY_PATH_BYTES, // bytes of a folder, name or result path
    VDM_RASLIB_PROGRESS = 1024, // bytes of the progress text
    VDM_RASLIB_TITLE = 80
};

// Reading kinds of the library's own datasets (their identifiers).
enum {
    VDM_RASLIB_READ_MODELINT = 1012,  // "PARAMETER.INT.T"
    VDM_RASLIB_READ_MODELTEXT = 1013, // "PARAMETER.HOL.T"
    VDM_RASLIB_READ_SECTIONS = 5105   // "ELEM.SECT.E:%d"
};

// Result kinds (a result record's kind).
enum {
    VDM_RASKIND_DISP = -1,
    VDM_RASKIND_VEL = -2,
    VDM_RASKIND_ACCEL = -3,
    VDM_RASKIND_TEMP = -4,
    VDM_RASKIND_REACTION = -5,
    VDM_RASKIND_STRAIN = -12,
    VDM_RASKIND_STRESS = -13,
    VDM_RASKIND_SEDENSITY = -14,
    VDM_RASKIND_TEMPGRAD = -15,
    VDM_RASKIND_FLUX = -16,
    VDM_RASKIND_CONTACT = -17
};

// What a result dataset reads (its user pointer): the file, the rotation companion of a
// vector result ("" without one), their forms (1 text, 0 binary), the kind and -4 for a
// dataset over element sections (else 0).
struct vdm_RASResult
{
    char path[VDM_RASLIB_PATH];
    char path2[VDM_RASLIB_PATH];
    int format;
    int format2;
    int kind;
    int section;
};

// Called at the open's poll points with the library and the data; a call that sets the
// library's interrupt flag ends the open there, without a report.
typedef void (*vdm_RASLibPollFunc)(void* library, void* data);

struct vdm_RASLib
{
    vdm_Library* library; // datasets of the open analysis, owned
    int swap;             // binary files are in the other byte order
    int version;          // program version from the report
    vdm_File rpt;         // the study report (closed once read)
    vdm_File pnu;         // p-element records
    int pnuformat;        // 1 "p-nodes", 2 "p-neutral", 0 binary
    vdm_File neu;         // h-nodes and sub-cells
    int neuformat;        // 1 "h-nodes", 0 binary
    vdm_File ter;         // model data; closed when absent
    int layout;           // 0 result files in the analysis folder, 1 stepNNNN folders, 2 "rms"
    int ierr;
    int physics;          // 1 structural, 2 thermal
    int analysis;         // 1 static, 2 modal, 3 buckling, 4 transient, 6 random
    int planar;           // 0 none, 1 plane strain, 2 plane stress, 3 axisymmetric
    int nonlinear;
    int opentype;         // 0 closed, 17 open
    int options;
    int doubleprec;       // option 0x10
    int fillmode;         // SetMode 1
    int keepconnect;      // SetMode 2
    int status;           // SetStatus; 1 after creation
    int renumber[4];      // slot 17
    int firststate[2];    // -1 until the state numbering records the first state
    int numnodes;
    int numelems;
    int numdof;           // values per node: 6 structural, 1 thermal
    int dimension;        // 2 or 3
    int order;            // nodes along an element edge of every element
    int contact;
    vdm_File result;      // the result file being read
    char studydir[VDM_RASLIB_PATH];
    char studyname[VDM_RASLIB_PATH];
    char analysisdir[VDM_RASLIB_PATH];
    char analysisname[VDM_RASLIB_PATH];
    char title[VDM_RASLIB_TITLE];
    char versiontext[16]; // at most 15 characters
    char timetext[17];    // 8 characters
    char datetext[17];    // 16 characters
    int numdatasets;
    int phase;
    char progress[VDM_RASLIB_PROGRESS];
    vsy_HashTable* coordsys; // vis_CoordSys by id
    vsy_HashTable* eprops;   // vis_EProp by id
    vsy_HashTable* mprops;   // vis_MProp by id
    vsy_HashTable* rcases;   // vis_RCase by constraint set id
    vis_GProp* gprop;
    vis_Connect* connect;
    vis_IdTran* nodeids;
    vis_IdTran* elemids;
    int sectcounter;          // 0 until the element-section dataset is defined
    vsy_Dictionary* sections; // section dataset name -> vis_IdTran (copies, owned)
    vis_IdTran* elemsect;     // per element: packed section word
    char sectname[256];       // name of the element-section dataset
    // Model totals kept for the result datasets.
    int numtwosect;           // elements with two section positions
    int numcarrying;          // stress-carrying elements (shells of 2-D, solids of 3-D models)
    std::int64_t sectnodes;   // sum over elements of positions x nodes
    std::int64_t elemnodes;   // sum of element node counts
    int maxelemnode;
    // Report: a state value per result ("Frequency", "LoadFactor", "Time"; "" none), the
    // definer kind (0, 1 buckling, 2 vibration).
    char statevalue[16];
    int defkind;
    vdm_RASLibPollFunc poll;
    void* polldata;
    int interrupt;
};

vdm_RASLib* vdm_RASLibBegin();
// Initialises a record; a null record is reported ("RASLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be created (the flag stays SYS_ERROR_MEMORY and
// vdm_RASLib_Destruct frees what was made).
void vdm_RASLib_Construct(vdm_RASLib* lib);
void vdm_RASLib_Destruct(vdm_RASLib* lib);
void vdm_RASLibEnd(vdm_RASLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode, 2
// options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 the flag (read and cleared), 17 the four state-numbering integers, 19 the
// connectivity, 20 the shared no-op, 23 to 26 the dataset directory's queries, 28
// GetInteger, 29 GetString, 30 number of domains (0). Slots 5, 8, 21 and 22 stay empty.
void vdm_RASLibDataFun(vdm_RASLib* lib, vdm_DataFun* datafun);

// mode 1 the undefined-fill mode, 2 the keep-connectivity mode; other: SYS_ERROR_ENUM
// "mode= %d".
void vdm_RASLibSetMode(vdm_RASLib* lib, int mode, int value);
void vdm_RASLibSetOptions(vdm_RASLib* lib, int flags);
// While open SYS_ERROR_OPERATION, a status other than 1 SYS_ERROR_VALUE, both "status= %d".
void vdm_RASLibSetStatus(vdm_RASLib* lib, int status);
void vdm_RASLibSetParams(vdm_RASLib* lib, int mode, int stepoffset, int substepoffset, int spare);
// The function called at the open's poll points (null: none).
void vdm_RASLibSetPoll(vdm_RASLib* lib, vdm_RASLibPollFunc function, void* data);

void vdm_RASLibOpen(vdm_RASLib* lib, int domain, const char* fileName, int type);
void vdm_RASLibClose(vdm_RASLib* lib);
// Always fails: SYS_ERROR_OPERATION "filename= %s, type= %d".
void vdm_RASLibAppend(vdm_RASLib* lib, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_RASLibGetNumEntities(vdm_RASLib* lib, int enttype, int* count);
// type 1 the open phase; other: SYS_ERROR_ENUM "type= %d".
void vdm_RASLibGetInteger(vdm_RASLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_RASLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_RASLibGetString(vdm_RASLib* lib, int type, char* text);
void vdm_RASLibGetConnect(vdm_RASLib* lib, vis_Connect** connect);

// Fills the buffer with the values of dataset `index`; an index outside the directory:
// SYS_ERROR_VALUE "idst= %d".
void vdm_RASLibReadDataset(vdm_RASLib* lib, int index, void* data);
