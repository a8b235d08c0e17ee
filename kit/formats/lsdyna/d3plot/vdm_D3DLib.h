#pragma once
// The reader kit's format library for LS-DYNA state databases: a "d3plot" family of files
// (kit format 7) with its remeshed families ("d3plotaa", "d3plotab", ...) and the force text
// files beside it ("swforc", "ncforc"), and LS-DYNA time-history databases (kit format 32).
// Like every format library it is driven through an interface object:
//
//   vdm_D3DLib* lib = vdm_D3DLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_D3DLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "run/d3plot", VDM_D3DLIB_D3PLOT);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_D3DLibEnd(lib);
//
// Open decides word size and byte order from the control words, reads the geometry into
// the library's connectivity (nodes, solids, thick shells, beams, shells, SPH and airbag
// particles, user ids, part names) and defines the model datasets; then it walks every
// state of every family member, reading only each state's time word and global variables,
// and defines one dataset per result and state ("X.N:3", "S.E:3", "DELETED.E:3" ...), each
// with a vdm_D3DVar that records where the state's words lie. A dataset read seeks there
// and reads the block once. A remeshed family beside the database becomes a child library
// reached through its "REMESH.L:<n>" dataset and LibDataset.
//
// Spot-weld forces ("swforc") give history datasets over the welds ("HIST.SF.[AXIAL,WELD].E:1"
// ...) and one dataset per output step ("SF.[AXIAL,WELD].E:3"); nodal contact forces
// ("ncforc") give "FORCE.[CONTACT].N:<state>" and "PRES.[CONTACT].N:<state>", with a second
// number for output times between two states. Both cover some entities only: their
// "Link.Index" names the index dataset of those ("INDX.ELEM.T:1", "INDX.NODE.T:1").
//
// A time-history database holds, per state, values of chosen node and element subsets only.
// Open with format 32 reads the subset ranges into index datasets and defines one history
// dataset per result over all states ("HIST.X.N:1", "HIST.S.[Section=TOP].E:1" ...; the
// values of entity j at state i from (j x states + i) x rows), linked to "HIST.STEP.T:1" and
// "HIST.TIME.T:1"; element coordinates and velocities come per element node ("HIST.X.EL:1").
//
// Databases in the compressed layout are refused (SYS_ERROR_FILE, "ZPH_LIBAPI_FEMZIP support
// not compiled"). Every count, size and offset read from the file is checked against the
// bytes of the member that holds it before anything is allocated: a database that does not
// hold what its control words announce is refused with SYS_ERROR_FORMAT.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot
// reads and clears (with the first code of the child libraries when the library's own is
// 0). The flag follows the leading library pointer (vsy_ObjectErrorB).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/formats/lsdyna/d3plot/vdm_D3DLibFile.h"

struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vsy_DblVec;
struct vsy_Dictionary;
struct vsy_IntVec;

// Kit format codes: the state database; the time-history database; the compressed layout,
// which it refuses.
enum { VDM_D3DLIB_D3PLOT = 7, VDM_D3DLIB_TIMEHISTORY = 32, VDM_D3DLIB_COMPRESSED = 45 };

// Option bits (vdm_D3DLibSetOptions).
enum { VDM_D3DLIB_OPT_DOUBLE = 0x10 }; // node coordinates in double precision

// Open phases (vdm_D3DLibGetInteger type 1).
enum {
    VDM_D3DLIB_PHASE_HEADER = 1, // header being read
    VDM_D3DLIB_PHASE_MODEL = 2,  // model datasets defined
    VDM_D3DLIB_PHASE_STATES = 3  // state scan begun
};

// Reading kinds of datasets without a vdm_D3DVar (their identifiers).
enum {
    VDM_D3DLIB_MODELINT = 1012,  // "PARAMETER.INT.T"
    VDM_D3DLIB_MODELTEXT = 1013, // "PARAMETER.HOL.T"
    VDM_D3DLIB_SECTIONS = 5105,  // "ELEM.SECT.E" and "ELEM.SECT.E:1"
    VDM_D3DLIB_INDXNODE = 3101,  // "INDX.NODE.T:%d"
    VDM_D3DLIB_INDXELEM = 2101,  // "INDX.ELEM.T:%d"
    VDM_D3DLIB_HISTSTEP = 5102,  // "HIST.STEP.T:%d"
    VDM_D3DLIB_HISTTIME = 5101   // "HIST.TIME.T:%d"
};

enum {
    VDM_D3DLIB_PROGRESS = 257,  // bytes of the progress text, with its terminator
    VDM_D3DLIB_MAXSPHFLAGS = 11,
    VDM_D3DLIB_MAXAIRBAGS = 10, // records of the newer airbag layout
    VDM_D3DLIB_AIRBAGHEADER = 16,
    VDM_D3DLIB_MAXSOLVERVARS = 100,
    VDM_D3DLIB_CONTROLWORDS = 64,
    VDM_D3DLIB_NAME = 256       // bytes of a dataset name, with its terminator
};

struct vdm_D3DLib;
// The progress function: called at the open's checkpoints with the library and the user
// value; it may set the library's interrupt flag to end the open quietly.
typedef void (*vdm_D3DLibFunction)(vdm_D3DLib* lib, void* value);

// What a time-history database adds: its subsets and the layout of its states.
struct vdm_D3DLibHist
{
    int ranges[8];            // control words 26, 27, 59, 60, 61, 62, 63, 64
    int nodes;                // subset node entries
    int nodewords;            // words per subset node (V)
    int tempoff, coordoff, veloff, accoff; // words of a node's record, counted from 0
    int solids, beams, shells, tshells;   // subset entries per class
    std::int64_t nodeblock;   // words of one state's node block
    std::int64_t solidblock, beamblock, shellblock, tshellblock;
    std::int64_t elempart;    // words of one state's element part
    int states;
    vis_IdTran* nodetran;     // node numbers of the subset, in range order
    char nodeindex[VDM_D3DLIB_NAME];    // the name of the node index dataset
    char elemindex[5][VDM_D3DLIB_NAME]; // names of the element index sets 1 to 5
    vsy_IntVec* steps;        // state k holds k
    vsy_DblVec* times;        // state k holds its time
    int firstmember;          // the first state's time word
    std::int64_t firstoffset;
    vis_IdTran* elemtran;     // kit element indices: subset solids, shells, thick shells
    std::int64_t elemnodes;   // the model node counts of those elements summed
    std::int64_t* elemnodeoffsets; // entry k (from 0): the sum of the counts before it
};

// One solver of the multi-solver extension.
struct vdm_D3DLibSolver
{
    int kind;                  // 2, 15 or 16
    std::int64_t entitywords;  // kinds 15 and 16: words per entity and state
};

struct vdm_D3DLib
{
    // Directory and state.
    vdm_Library* library; // dataset directory, owned
    int ierr;
    int openformat; // 0 closed, 7 or 32 once open

    // Force text files: wanted and present; the spot-weld steps, their times and the values
    // of every weld line (three each, in file order) kept by the scan.
    int swwanted, swpresent;
    vsy_IntVec* swsteps;
    vsy_DblVec* swtimes;
    vsy_DblVec* swvalues;
    int numswsteps;
    int numwelds;
    int ncwanted, ncpresent;

    char filename[VDM_D3DLIBFILE_NAME];

    // Settings.
    unsigned int options;
    int doubleprec;   // option bit 0x10
    int mode1;        // fill result buffers with the undefined marker
    int mode2;        // the caller keeps the connectivity
    int status;       // 1 read
    int nummode, numoffset, numthird, numfourth; // numbering parameters (slot 17)
    std::int64_t first[3];                        // first numbers (-1 until used)

    // Model summary.
    int filetype;
    int complextype; // 0, or 6 for complex results
    int eigenflag;   // 2 for an eigenvalue database
    int numnodes;    // nodes (with the nodes of solver blocks)
    int numelems;    // elements of every class
    int dimension;
    int analysis;    // 1, or 2 for a thermal database whose velocities are gradients
    int nummat;

    // Element classes.
    int nel8, nelt, nel4, nel2; // solids (magnitude), thick shells, shells, beams
    int tet10;                  // 10-node tetrahedra present
    int nv3d, nv3dt, nv2d, nv1d;
    int neiph, neips;
    int maxint;       // points per shell
    int beamip;       // integration points per beam
    std::int64_t elemwords; // element words per state
    int ioshl[4];     // 1 present, 0 absent
    int shellstrains; // shell strain words present
    int numrbe;       // rigid shells
    int narbs;
    int nsort;
    int nmmat;          // materials of the user-id block
    int* usermat;       // user material ids by material number (nmmat), or null
    int* shellmat;      // material of each shell (nel4)
    int nummattypes;    // material types present (count), 0 when none
    int* mattypes;      // material types by material number

    // ALE and airbags.
    int numfluid;
    int npefg;
    int nairbags;          // older layout: airbags
    int airbagfactor;      // newer layout: header size factor
    int numairbagrec;      // newer layout: records
    int airbaghdr[VDM_D3DLIB_MAXAIRBAGS][VDM_D3DLIB_AIRBAGHEADER];
    int ngeom, nvar, npart, nstgeom; // older layout
    int extra;
    int nel20;

    // States.
    vsy_DblVec* times;
    int numstates;

    // The time-history database.
    vdm_D3DLibHist hist;

    // The translations and vectors behind the index, step and time datasets, by dataset
    // name, and the counters of their names.
    vsy_Dictionary* elemindx;
    int elemindxcount;
    vsy_Dictionary* nodeindx;
    int nodeindxcount;
    vsy_Dictionary* timedict;
    int timecount;
    vsy_Dictionary* stepdict;
    int stepcount;

    vdm_D3DLibFile file;

    // Header.
    char title[81];
    int control[VDM_D3DLIB_CONTROLWORDS];
    float version;
    char versiontext[17];
    int nglbv;
    float* statewords; // time word and global variables of the state last read

    // Dataset bookkeeping.
    int numdatasets;
    int phase;
    char progress[VDM_D3DLIB_PROGRESS];

    // Model objects.
    vis_Connect* connect;
    vis_GridFun* gridfun;
    vis_GProp* gprop;

    // ALE materials and particles.
    int numalemat;
    int* alemats; // ALE material numbers, ascending
    int nmsph;
    int numsphflags;
    int sphflags[VDM_D3DLIB_MAXSPHFLAGS];
    int sphwords;                          // words of one particle's state record
    int sphoffsets[VDM_D3DLIB_MAXSPHFLAGS]; // word of each variable in the record
    int numairbagparticles; // point elements of the newer airbag layout

    // Counts.
    int numnp;       // NUMNP
    int numordinary; // solids, thick shells, beams, shells
    int deletion;    // 0, 1 nodes, 2 elements
    int ncfdv1, ncfdv2;
    int numsolvers;
    vdm_D3DLibSolver* solvers;
    std::int64_t solvernodewords; // extra node words per state

    // Section codes of every element (stress and strain tables) and their running sums,
    // built on the first read that needs them.
    int* sectcodes;
    int* straincodes;
    std::int64_t* sectsums;
    std::int64_t* strainsums;

    // Progress.
    vdm_D3DLibFunction function;
    void* functionvalue;
    int interrupt; // set by the progress function to stop the open
    int stopped;   // the open was stopped (no remeshed families are looked for then)

    // Remeshing.
    int numchildren;
    int* children;        // dataset index of each child's REMESH dataset
    vdm_D3DLib* parent;
    vdm_D3DLib* current;  // the library that the current-library operations act on
    int letter1, letter2; // suffix counters of the next remesh candidate
};

vdm_D3DLib* vdm_D3DLibBegin();
// Initialises a record; a null record is reported ("D3DLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be made (vdm_D3DLibBegin then frees it all).
void vdm_D3DLib_Construct(vdm_D3DLib* lib);
void vdm_D3DLib_Destruct(vdm_D3DLib* lib);
// Closes what is open, frees everything the library owns (the connectivity only when mode 2
// is 0) and the record.
void vdm_D3DLibEnd(vdm_D3DLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 the current library's directory,
// 9 ReadDataset, 11 SetStatus, 13 Append, 14 the flag, 17 SetParams, 19 the current
// library's connectivity, 20 LibDataset, 23 to 26 the current directory's attribute value,
// number of datasets, number of attributes and dataset inquiry, 28 GetInteger, 29
// GetString, 30 number of domains (0); 5, 8, 21 and 22 empty.
void vdm_D3DLibDataFun(vdm_D3DLib* lib, vdm_DataFun* datafun);

// mode 1 undefined fill, mode 2 keep connectivity; other: SYS_ERROR_ENUM "mode= %d". Passed on
// to every child library.
void vdm_D3DLibSetMode(vdm_D3DLib* lib, int mode, int value);
void vdm_D3DLibSetOptions(vdm_D3DLib* lib, unsigned int flags);
void vdm_D3DLibSetParams(vdm_D3DLib* lib, int mode, int offset, int third, int fourth);
// type 2 the progress function; other: SYS_ERROR_ENUM "functype= %d". Passed on to every child.
void vdm_D3DLibSetFunction(vdm_D3DLib* lib, int type, vdm_D3DLibFunction function, void* value);
// Only before Open (SYS_ERROR_OPERATION) and only status 1 (SYS_ERROR_VALUE), "status= %d".
void vdm_D3DLibSetStatus(vdm_D3DLib* lib, int status);

// Opens a state database (format 7) or a time-history database (format 32) with its
// family; domain above 0 is refused.
void vdm_D3DLibOpen(vdm_D3DLib* lib, int domain, const char* fileName, int format);
void vdm_D3DLibClose(vdm_D3DLib* lib);
// Appending is not offered: SYS_ERROR_OPERATION "filename= %s, type= %d".
void vdm_D3DLibAppend(vdm_D3DLib* lib, const char* fileName, int format);

// On the current library: entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM.
void vdm_D3DLibGetNumEntities(vdm_D3DLib* lib, int enttype, int* count);
// type 1 the open phase; other: SYS_ERROR_ENUM "type= %d".
void vdm_D3DLibGetInteger(vdm_D3DLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_D3DLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_D3DLibGetString(vdm_D3DLib* lib, int type, char* text);
void vdm_D3DLibGetLibrary(vdm_D3DLib* lib, vdm_Library** library);
void vdm_D3DLibGetConnect(vdm_D3DLib* lib, vis_Connect** connect);
// oper 1 enters the child library of dataset idst, 2 returns to the parent, 3 to the top.
void vdm_D3DLibLibDataset(vdm_D3DLib* lib, int oper, int idst);
// Fills the buffer with the values of dataset idst of the current library.
void vdm_D3DLibReadDataset(vdm_D3DLib* lib, int idst, void* buffer);
// The flag (cleared); when it is 0, the first non-zero flag of the child libraries (which
// are all cleared).
int vdm_D3DLibError(vdm_D3DLib* lib);
