#pragma once
// The reader kit's format library for Abaqus input decks (.inp), kit format code 13. Like
// every format library it is driven through an interface object:
//
//   vdm_ABAFil* fil = vdm_ABAFilBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_ABAFilDataFun(fil, df);
//   vdm_DataFunOpen(df, 0, "job.inp", VDM_ABAFIL_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunGetObject ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_ABAFilEnd(fil);
//
// The open reads the whole deck, with its include and data files, through the deck line
// reader (vdm_ABAInp.h), three times from the start (vdm_ABAFil_ReadInput,
// vdm_ABAFilRead.cpp): the first scan builds what later keywords refer to (nodes,
// elements, sets, coordinate frames, the names of orientations, user element types), the
// second the surfaces, the third everything else (materials, sections and the other
// properties, the frames of orientations, ...).
// Each keyword line is dispatched by exact comparison of its keyword ("SOLIDSECTION" for
// '*Solid Section') to the handler of its scan (vdm_ABAFilKeyword.h); the model is built in
// kit objects (connectivity, sets, global property) and published as the kit's standard
// model datasets (vdm_ABAFilDatasets.cpp), which a dataset read fills from those objects.
// Materials, element properties (one per section keyword line, which also names the kit
// part of its elements), tabulated curves and coordinate systems are published as the kit's
// property datasets; element directions, material orientations and nodal thicknesses as
// element data. The history becomes the analysis description: a solution property per step
// (vdm_ABAFilStep.cpp), restraint cases chained from step to step (vdm_ABAFilBoundary.cpp),
// load cases carried over and initial conditions (vdm_ABAFilLoad.cpp), published as the
// kit's case datasets.
//
// Problems that do not stop the reading are kept in the library's log of unrecognised
// entries (codes below; vdm_ABAFilGetInteger -1, -2, -3). Errors are reported through the
// kit's reporter under "vdm_ABAFilOpen" (keyword errors) or "vdm_ABAFil_ReadInput" (scans)
// and followed by two location reports with no name and code 0: "filename:%s, line:%d"
// and "card image:%s". The error code stays in the record's flag (after the leading
// directory pointer, vsy_ObjectErrorB), which the interface's error slot reads and clears.
//
// A deck of parts, an assembly and instances is read into one flat model: each part into a
// library object of its own (a child of the main object that reads through the main
// object's line reader), each instance as a placed copy of its part, with the names of the
// copied sets qualified by the assembly and the instance ("ASSEMBLY.I1.SET"); see
// vdm_ABAFilPart.cpp. *PARAMETER definitions are evaluated by the kit's calculator and
// their values put in place of '<name>' references by the line reader.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_ABAInp;
struct vdm_ABAFil;
struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_EProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Model;
struct vis_MProp;
struct vis_State;
struct vsy_Calc;
struct vsy_CSys;
struct vsy_DblVec;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntHash;
struct vsy_List;

enum { VDM_ABAFIL_TYPE = 13 }; // the kit format code of input decks

// Option bits (interface slot 2).
enum {
    VDM_ABAFIL_OPT_PARTIDS = 0x8,         // kit parts from instances (else from element properties)
    VDM_ABAFIL_OPT_DOUBLE = 0x10,         // node coordinates in double precision
    VDM_ABAFIL_OPT_INTERNALSETS = 0x4000  // keep the sets marked INTERNAL
};

// Read status (vdm_ABAFilGetInteger type 1).
enum {
    VDM_ABAFIL_NEVER = 0,       // never opened
    VDM_ABAFIL_READING = 1,     // the deck is being read
    VDM_ABAFIL_INTERRUPTED = 2, // the progress hook asked to stop
    VDM_ABAFIL_READ = 3         // the deck was read
};

// Codes of the log of unrecognised entries.
enum {
    VDM_ABAFIL_LOG_KEYWORD = -5, // a keyword of no handler (third scan)
    VDM_ABAFIL_LOG_PARAM = -6,   // a parameter the handler does not know
    VDM_ABAFIL_LOG_VALUE = -7,   // a parameter value the handler does not support
    VDM_ABAFIL_LOG_DATA = -8     // a node, element or set that does not exist; a data line not used
};

enum {
    VDM_ABAFIL_POSITION = 260, // bytes of the position text (vdm_ABAFilGetString type 2)
    VDM_ABAFIL_KEYWORDTEXT = 87 // characters of a keyword that messages show
};

// A function the library calls before each keyword with the library and its user value;
// the interrupt flag of the library, when set at its return, stops the reading.
typedef void (*vdm_ABAFilProgress)(vdm_ABAFil* fil, std::int64_t user);

// An instance of a part placed in the assembly; the record named "Assembly" stands for
// the assembly level and for the whole model of a flat deck. Its hashes map user ids to
// indices of the main model.
struct vdm_ABAFilInstance
{
    char* name;     // owned
    char* partname; // owned, null until given
    double translation[3];
    double pointa[3]; // rotation axis through a and b, angle in degrees
    double pointb[3];
    double angle;
    double offset[3];   // a part point x is placed at rotation x + offset
    double rotation[9]; // by rows
    vsy_IntHash* nodehash; // owned
    vsy_IntHash* elemhash; // owned
    vsy_IntHash* systems;  // part coordinate system -> its main copy, owned, made on first use
    int partelems;         // the part's elements when the first scan copied them
};

struct vdm_ABAFilLog;
struct vdm_ABAFilUserType;

struct vdm_ABAFil
{
    // The directory comes first, the flag after it, as in the result library: the interface
    // object's directory slots and vsy_ObjectErrorB read them there.
    vdm_Library* library;
    int ierr;
    int opentype;   // 0 closed, VDM_ABAFIL_TYPE open
    char* filename; // owned copy of the deck's path while open

    // Settings.
    int options;      // slot 2, as given
    int doubleprec;   // option 0x10
    int keepinternal; // option 0x4000
    int partids;      // option 0x8
    int mode1;        // passed on to appended libraries
    int keepconnect;  // mode 2: the caller keeps the connectivity
    int includefatal; // mode 4 (default 1): an include that cannot be opened is an error
    int status;       // slot 11 (default 1 read; 2 a new file to be written)
    int statusints[4]; // slot 17, passed on to appended libraries
    int readstatus;

    // Position and keyword.
    char position[VDM_ABAFIL_POSITION]; // "pass 1 line number %d keyword %s"
    char* keyword; // the keyword being handled, whole (owned)

    // Progress hook (nothing in the converter installs one).
    vdm_ABAFilProgress progress;
    std::int64_t progressuser;
    int interrupt;

    // Reading.
    vdm_ABAFil* parent; // the main object of a part's own object; null for the main object
    vdm_ABAInp* inp;    // owned by the main object
    int scan;           // 1, 2 or 3 while reading

    // Kit objects.
    vis_Connect* connect; // owned unless keepconnect
    vis_GridFun* gridfun;
    vdm_ConnMap* connmap;
    vis_GProp* gprop;
    vdm_Plex* plex; // created by the first append
    int numdatasets;
    int appendboundary;

    // Model counters and flags ("PARAMETER.INT.T").
    int numnodes;
    int numelems;
    int numdof;    // 6
    int dimension; // 3; 2 once a two-dimensional element type is defined
    int twodform;  // the code of the first two-dimensional element type
    int analysis[3]; // entries 8, 9 and 11 of "PARAMETER.INT.T", kept by the step handlers
    int csyscount;
    int hasthickness, haslocalsys, hassection, hasorient, hasquadratic, hasrelease;
    int hastempdep; // a material value follows a temperature table
    std::int64_t work; // items defined, added, sorted and mapped while reading (vdm_ABAFil_Charge)
    std::int64_t copywork; // items copied from parts into instances (vdm_ABAFil_ChargeCopy)

    // Sets: the sets are owned through their numbers, the dictionaries (case-insensitive)
    // name them.
    vsy_HashTable* nodesets;
    vsy_Dictionary* nodesetnames;
    int nodesetcount;
    vsy_HashTable* elemsets;
    vsy_Dictionary* elemsetnames;
    int elemsetcount;

    // Element-entity sets (faces or edges of elements, vis_IdTran) by number; surfaces by
    // name (node sets or entity sets, owned by their tables); node-surface weights by name
    // (vsy_DblVec, owned).
    vsy_HashTable* entsets;
    int entsetcount;
    vsy_Dictionary* surfaces;
    vsy_Dictionary* surfweights;
    // Analytic rigid surfaces (vis_ASurf) by number and their qualified names to numbers
    // (held as pointer-sized integers, so that names compare without case).
    vsy_HashTable* asurfs;
    vsy_Dictionary* asurfnames;
    int asurfcount;
    // Interaction properties by name (vis_EProp of class 14, owned by eprops).
    vsy_Dictionary* interactions;
    // Ties (vsy_PropSet) by tie number; the multipoint-constraint cases (vis_MCase, case 1)
    // and the number of constraints stored.
    vsy_HashTable* ties;
    int tiecount;
    vsy_HashTable* mcases;
    int mpccount;
    // What the completion after the third scan turns into contact pairs and elements:
    // couplings (vdm_ABAFilCoupling, owned) by qualified constraint name with the name of
    // the last one, contact-pair definitions (vsy_PropSet) by number, co-simulation regions
    // (surface name -> region number, in order of first sight). The contact pairs made (vis_CPair) by number.
    vsy_Dictionary* couplings;
    char* curcoupling;
    vsy_HashTable* cpairdefs;
    int cpairdefcount;
    vsy_Dictionary* cosim; // values: region numbers as pointer-sized integers
    int cosimcount;
    vsy_HashTable* cpairs;
    int cpaircount;
    int instep; // between *STEP and *END STEP of the third scan

    // Element properties (vis_EProp) by number; materials (vis_MProp) by number and name;
    // tabulated curves (vis_TCurve) by number and, when named, by "name-kind". Each counter
    // is the last number given.
    vsy_HashTable* eprops;
    int epropcount;
    vsy_HashTable* mprops;
    vsy_Dictionary* mpropnames;
    int mpropcount;
    vsy_HashTable* tcurves;
    vsy_Dictionary* tcurvenames;
    int tcurvecount;
    vsy_Calc* calc;          // *PARAMETER expressions
    vsy_DblVec* dblwork[2];  // points being collected (curves), from index 1

    // Coordinate systems by number (vis_CoordSys) and by name, element data by kind
    // (vis_ElemDat: 28 element local systems, 29 material orientations), the nodal
    // thickness state.
    vsy_HashTable* csys;
    vsy_Dictionary* csysnames;
    vsy_HashTable* elemdat;
    vis_State* thickness;
    // The element-node definitions of orientations (vsy_PropSet "n1", "n2", "idir", "alpha")
    // by the number of the system they are attached to (object 1060), owned here.
    vsy_HashTable* csysprops;
    // What the material keywords fill and the section sub-keywords complete (not owned);
    // a new one replaces them, *STEP clears both.
    vis_MProp* curmaterial;
    vis_EProp* cursection;
    // Frames: node input, copies, the *SYSTEM transformation (in force while systemon).
    vsy_CSys* csysinput;
    vsy_CSys* csyscopy;
    vsy_CSys* csystransform;
    int systemon;

    char* title; // from *HEADING; owned, null without one

    // The history of the deck (third scan): steps, their cases and requests.
    // Steps: a solution property (vis_SProp) per step at its number from 1 (owned), the
    // current step's number, its name and description (owned; empty without), the flags
    // that the step keywords share and the accumulated step time.
    vsy_List* sprops;
    int stepcount;
    int stepbegun;  // a step was opened
    char* stepname; // owned
    char* stepdesc; // owned
    int nlgeom;     // geometric nonlinearity requested (kept from step to step)
    int nlstep;     // ... and in effect in the current step (not a perturbation)
    int tempfield;  // a *TEMPERATURE was read
    int radiation;  // a *RADIATE in the current step
    int bcremoved;  // *BOUNDARY, OP=NEW removed every constraint of the step
    int basemotion; // a *BOUNDARY, BASE NAME in the current step
    int discipline; // 1 structural, 2 heat transfer (the last procedure keyword's)
    int procclass;  // the class of the last procedure keyword
    double steptime;
    // Load cases (vis_LCase, owned) by number: the newest number, the newest when the
    // current step began, the case of the initial temperatures (0 for none).
    vsy_HashTable* lcases;
    int lcasecount;
    int prevlcase;
    int templcase;
    int noloads; // the last step that made a load case ended with none: nothing carries over
    // Restraint cases (vis_RCase, owned) by number; the newest number, negative while the
    // keywords being read may extend it.
    vsy_HashTable* rcases;
    int rcasekey;
    // Initial-condition cases (vis_ICase, owned; case 1 only).
    vsy_HashTable* icases;
    // Output requests of the current step: result-type codes for printed output and for the
    // results file, and the output frequency (0: none given).
    int printcodes[32];
    int nprint;
    int filecodes[96];
    int nfile;
    int outfreq;

    // Scope: names qualify sets inside an assembly and its instances.
    char* assemblyname; // owned, null for none
    char* scopename;    // owned: "Assembly" in a flat deck
    int inassembly, ininstance, inpart, firstscan;
    vdm_ABAFilInstance* instance; // the current instance, not owned
    vsy_Dictionary* instances;    // vdm_ABAFilInstance by name (main object only), owned
    vsy_Dictionary* parts;        // part objects by name (main object only), owned
    char* partname;               // a part's own object: the part's name (owned)
    vsy_IntHash* nodehash;        // current user id -> index maps (not owned by the main object)
    vsy_IntHash* elemhash;
    vsy_HashTable* partnames; // element-property number -> owned part-name text
    vsy_IntDict* partidnames; // part name -> part id (option 0x8)
    int partidcounter;
    int currentpartid;
    // User element types, kept by the main object for the whole deck: name -> type number
    // (216 up; null for none) and their rows by type number - 216.
    vsy_IntDict* usertypes;
    vdm_ABAFilUserType* userrows;
    int numusertypes;

    // Node definition: 1 for each node index a node line defined, 0 for a placeholder made
    // by a reference (kept while reading).
    unsigned char* nodedefined;
    int nodedefinedcap;

    vdm_ABAFilLog* log;
    char* scratch[2]; // names being composed: qualified names, scoped lookups (grow)
    int scratchcap[2];
};

// Lifecycle. Begin: a new closed library (null without memory; "ABAFil", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: closes what is open, then frees everything.
vdm_ABAFil* vdm_ABAFilBegin();
void vdm_ABAFil_Construct(vdm_ABAFil* fil);
void vdm_ABAFil_Destruct(vdm_ABAFil* fil);
void vdm_ABAFilEnd(vdm_ABAFil* fil);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 15 WriteModel, 17 the four
// status integers, 19 the connectivity, 20 the shared no-op, 23 to 26 forwarded to the
// library, 28 GetInteger, 29 GetString, 30 number of domains (0).
void vdm_ABAFilDataFun(vdm_ABAFil* fil, vdm_DataFun* datafun);

// mode 1 the value for appended libraries, 2 keep the connectivity, 4 includes that cannot
// be opened are errors (1) or skipped (0); other: SYS_ERROR_ENUM "mode= %d".
void vdm_ABAFilSetMode(vdm_ABAFil* fil, int mode, int value);
void vdm_ABAFilSetOptions(vdm_ABAFil* fil, int flags);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_ABAFilSetStatus(vdm_ABAFil* fil, int status);
void vdm_ABAFilSetParams(vdm_ABAFil* fil, int a, int b, int c, int d);

// Opens and reads a deck of type 13 (domain 0 only). Refused, with nothing changed:
// domain above 0 ("Multiple domains not supported"), an open library ("Library already
// open"), another type ("type= %d"). A deck that cannot be opened: the reader's code (6,
// or 12 for an empty or binary file) with "filename= %s", and the library stays closed. A
// deck whose reading fails leaves the library open with what was built, for Close.
void vdm_ABAFilOpen(vdm_ABAFil* fil, int domain, const char* fileName, int type);
// While closed: SYS_ERROR_OPERATION "Library not open". Otherwise the files are closed
// and the model is freed (the connectivity only without mode 2).
void vdm_ABAFilClose(vdm_ABAFil* fil);
void vdm_ABAFilAppend(vdm_ABAFil* fil, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_ABAFilGetNumEntities(vdm_ABAFil* fil, int enttype, int* count);
// type 1 the read status; -1 the number of log entries; -2 their line numbers, -3 their
// codes (one int per entry, in entry order); other: SYS_ERROR_ENUM "type= %d".
void vdm_ABAFilGetInteger(vdm_ABAFil* fil, int type, int* values);
// type 2 the position text (VDM_ABAFIL_POSITION bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_ABAFilGetString(vdm_ABAFil* fil, int type, char* text);
void vdm_ABAFilGetConnect(vdm_ABAFil* fil, vis_Connect** connect);
// Fills the buffer of a dataset (0 .. number of datasets - 1; else SYS_ERROR_VALUE
// "idst= %d"): the deck's own from its model, appended ones through the multiplexer.
void vdm_ABAFilReadDataset(vdm_ABAFil* fil, int index, void* data);
// Writes the model as an Abaqus deck to the library's file name (kit/writers/abaqus): a
// library opened with status 2 names a new file without reading it. A writer that cannot be
// created: SYS_ERROR_MEMORY; a writer's failure: its code; both reported under
// "vdm_ABAFilWriteModel" with an empty detail.
void vdm_ABAFilWriteModel(vdm_ABAFil* fil, vis_Model* model);

// Entry n (1 .. count) of the log: its code, line number and texts (card image, file name,
// keyword; parameter name and value of codes -6 and -7, else empty). Texts stay valid
// until the next entry is recorded or the library closes. 0 for an n out of range, else 1.
int vdm_ABAFil_LogEntry(vdm_ABAFil* fil, int n, int* code, int* line, const char** card, const char** file,
                        const char** keyword, const char** pname, const char** pvalue);
