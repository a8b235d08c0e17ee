#pragma once
// The reader kit's format library for ANSYS input files (".cdb" archives and command files
// in the same language), kit format code 22. Like every format library it is driven through
// an interface object:
//
//   vdm_ANSFil* fil = vdm_ANSFilBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_ANSFilDataFun(fil, df);
//   vdm_DataFunOpen(df, 0, "model.cdb", VDM_ANSFIL_TYPE);
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_ANSFilEnd(fil);
//
// The open reads the whole file in two passes (vdm_ANSFil_ReadInput, vdm_ANSFilRead.cpp)
// through the line reader (vdm_ANSFilio.h): each command is dispatched by its keyword (any
// case; some by a prefix) to the handler of its pass. The first pass builds nodes, elements,
// element types, real constant sets, components and parameters; the block commands NBLOCK,
// EBLOCK, CMBLOCK and RLBLOCK read their fixed-format data there (vdm_ANSFilBlock.cpp), and
// the second pass passes over the data of EBLOCK and RLBLOCK by the positions the first
// remembered. A keyword the second pass does not handle, and that is not one of the first
// pass's own, is recorded as a warning -5 with its line. The single-line commands are in
// vdm_ANSFilCmd.cpp (systems, real constants, sections, tables, units) and vdm_ANSFilCase.cpp
// (selections, restraints, loads, constraints, solutions); after the second pass the element
// properties and materials are built (vdm_ANSFilProp.cpp).
//
// Errors end the reading and are reported under "vdm_ANSFilOpen" (or the driver's name),
// followed by two lines "filename:%s, line:%d" and "card image:%s"; warnings (-5, -6, -8,
// -9) are recorded with their line numbers (vdm_ANSFilGetInteger -1, -2, -3).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_ANSFilio;
struct vdm_ANSNumbers;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_CoordSys;
struct vis_GProp;
struct vis_Group;
struct vis_LCase;
struct vis_MCase;
struct vis_RCase;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_Units;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntHash;
struct vsy_List;

enum { VDM_ANSFIL_TYPE = 22 }; // the kit format code of ANSYS input files

// Option bits (interface slot 2).
enum {
    VDM_ANSFIL_OPT_BODYPARTS = 0x8, // body parts from "/COM" comments
    VDM_ANSFIL_OPT_DOUBLE = 0x10    // node coordinates in double precision
};

// Reading status (vdm_ANSFilGetInteger type 1).
enum { VDM_ANSFIL_CREATED = 0, VDM_ANSFIL_READING = 1, VDM_ANSFIL_OPENED = 3 };

// Warning codes.
enum {
    VDM_ANSFIL_UNHANDLED = -5, // a keyword the second pass does not handle
    VDM_ANSFIL_NOFORMAT = -6,  // a block command without its format line
    VDM_ANSFIL_UNKNOWN = -8,   // an option or label the handler does not know
    VDM_ANSFIL_MISSING = -9    // a component or section that does not exist
};

enum {
    VDM_ANSFIL_PATH = VSY_PATH_BYTES, // file name kept for a deferred open
    VDM_ANSFIL_PROGRESS = 256, // bytes of the progress text (vdm_ANSFilGetString type 2)
    VDM_ANSFIL_TITLE = 81,
    VDM_ANSFIL_KEYWORD = 256,
    VDM_ANSFIL_TYPEWORDS = 13, // entries of an element type: routine - 1, KEYOPT(1) .. KEYOPT(12)
    VDM_ANSFIL_MAXNODES = 4096 // nodes of one element given in a file
};

// The warnings recorded so far.
struct vdm_ANSFilReal;
struct vdm_ANSFilWarnings
{
    int count;
    int capacity;
    int* codes;
    int* lines;
};

struct vdm_ANSFil
{
    // The directory comes first, the flag after it: the interface object's directory slots
    // and vsy_ObjectErrorB read them there.
    vdm_Library* library;
    int ierr;
    int opentype; // 0 closed, VDM_ANSFIL_TYPE open
    char filename[VDM_ANSFIL_PATH]; // the file a deferred open names

    // Settings.
    int options;
    int doubleprec;  // option 0x10
    int bodyparts;   // option 0x8
    int mode1;       // SetMode 1, passed on to appended libraries
    int keepconnect; // SetMode 2: the caller keeps the connectivity
    int status;      // SetStatus (default 1; 2 defers the reading)
    int params[4];   // slot 17
    int readstatus;  // 0 created, 1 reading, 3 open complete
    char progress[VDM_ANSFIL_PROGRESS];
    vdm_ANSFilWarnings warnings;

    // Model counters and parameters.
    int numnodes;
    int numelems;
    int dimension; // 3, or 2 with a two-dimensional element kind
    int numdof;    // 6
    int analysis;  // 1 static, 2 modal, 3 buckling, 4 transient, 5 substructure
    int twod;      // the last two-dimensional kind of an element type
    char title[VDM_ANSFIL_TITLE];
    char subtitle[2][VDM_ANSFIL_TITLE];

    // Current attribute settings.
    int curmat, curreal, cursec, curtype;
    int curshape;    // TSHAP or an EBLOCK line's shape flag (0 none)
    int curesys;     // element system id (0 none)
    int curcsys;     // nodal system id (0 none)
    int bodypart;
    char bodyname[VDM_ANSFIL_TITLE];

    // Flags gathered while reading.
    int offplane;  // some node has a nonzero Z
    int shells;    // some element has feature class 2
    int elemsys;   // some element has an element system
    int orient;    // some beam has an orientation node
    int targets;   // some TARGE169 or TARGE170 names its underlying element
    int kinds[5];  // element kinds present

    // Reading.
    vdm_ANSFilio* io;
    int pass;
    char keyword[VDM_ANSFIL_KEYWORD]; // the current keyword, for messages
    // Positions after the data of EBLOCK and RLBLOCK blocks, in file order, for the second
    // pass; and how many of them the second pass has used.
    std::int64_t* blockends;
    int* blocklines;
    int numblocks;
    int blockcapacity;
    int nextblock;
    int* elemnodes; // work list of an element's nodes (VDM_ANSFIL_MAXNODES + extra)

    // Kit objects, all owned (the connectivity left to the caller with keepconnect).
    vis_Connect* connect;
    vis_GridFun* gridfun;
    vis_GProp* gprop;
    vis_IdTran* nodeids; // index -> user id
    vis_IdTran* elemids;
    vsy_HashTable* coordsys;   // vis_CoordSys by id, after the first pass
    vsy_Dictionary* csysnames; // vis_CoordSys by name (owned through it)
    vsy_HashTable* types;      // element types: int[VDM_ANSFIL_TYPEWORDS]
    vsy_HashTable* reals;      // real constant sets: vdm_ANSFilReal
    vsy_HashTable* nodecomps;  // components (vis_IdTran) by number
    vsy_HashTable* elemcomps;
    vsy_Dictionary* nodecompnames; // the same by name
    vsy_Dictionary* elemcompnames;
    int numnodecomps, numelemcomps;
    // The node and element numbers sorted for components, and the counts they were made at.
    vdm_ANSNumbers* nodenumbers;
    vdm_ANSNumbers* elemnumbers;
    int nodenumbered, elemnumbered;
    vsy_Dictionary* parameters; // vdm_ANSFilParam by upper-case name (owned through it)
    // Property combinations: "%d %d %d %d" of material, real set, section and type to the
    // property id (held as the pointer's value), and the ids in use.
    vsy_Dictionary* combinations;
    vsy_IntHash* propids;

    // Real constants, sections, properties, materials and functions.
    int lastreal;              // the set RMORE continues (0 none)
    int cursection;            // the section SECDATA and SECBLOCK fill (0 none)
    vsy_HashTable* sections;   // vis_EProp by section number
    vsy_HashTable* eprops;     // vis_EProp by property id (built after the second pass)
    vsy_HashTable* mprops;     // vis_MProp by material number (built after the second pass)
    vsy_HashTable* tcurves;    // vis_TCurve by function number
    int numfunctions;
    vis_Units* units;          // /UNITS or EMUNIT (null without)
    // Material data entries "%s %d %d" (label, material, temperature table; 0 for a
    // constant) to their values (vdm_ANSFilReal).
    vsy_Dictionary* matdata;
    // Temperature tables 1 .. numtemptables (vdm_ANSFilReal by id), their texts to their ids
    // (held as the pointer's value), and the current table with its no-temperatures flag.
    vsy_HashTable* temptables;
    vsy_Dictionary* temptexts;
    int numtemptables;
    vdm_ANSFilReal* curtemps;
    int notemps;
    // Selections (flags per node and element index), restraint and load cases by number
    // with the current ones (null when SOLVE ended them or none was needed yet), solution
    // properties in SOLVE order, output request flags, and the degrees of freedom "ALL"
    // names (entries 1 .. 8) from the element kinds.
    vis_Group* nodesel;
    vis_Group* elemsel;
    // Set once a selection command chose nodes or elements (also when it chose none): until
    // then a command that takes the selection takes every entity.
    int nodeselmade, elemselmade;
    vsy_HashTable* rcases;
    vsy_HashTable* lcases;
    int numrcases, numlcases;
    vis_RCase* currcase;
    vis_LCase* curlcase;
    vsy_List* sprops;
    // The constraint case (number 1, null until CE needs it) in its table; the current
    // equation and, of a "R5" equation, the terms given so far; CP sets to master nodes.
    vis_MCase* mcase;
    vsy_HashTable* mcases;
    int cureqn;
    int cerunning;
    vsy_IntHash* cpsets;
    int outpr[12];
    int outres[12];
    int dofs[9];
    // CMSOPT: number of modes and the two frequencies.
    int cmsmodes;
    double cmsfreq[2];

    // Appended files.
    int numdatasets;
    int ownbase;
    vdm_Plex* plex;
};

// A real constant set: values 1 .. count (values[0] unused).
struct vdm_ANSFilReal
{
    int count;
    double* values;
};

// Lifecycle. Begin: a new closed library (null without memory; "ANSFil", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: closes what is open, then frees everything.
vdm_ANSFil* vdm_ANSFilBegin();
void vdm_ANSFilEnd(vdm_ANSFil* fil);
// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 the flag (read and cleared), 15 WriteModel, 17 the four append parameters,
// 19 the connectivity, 20 the shared no-op, 23 to 26 the dataset directory's queries,
// 28 GetInteger, 29 GetString, 30 number of domains (0).
void vdm_ANSFilDataFun(vdm_ANSFil* fil, vdm_DataFun* datafun);

// mode 1 the value for appended libraries, 2 keep the connectivity; other: SYS_ERROR_ENUM
// "mode= %d".
void vdm_ANSFilSetMode(vdm_ANSFil* fil, int mode, int value);
void vdm_ANSFilSetOptions(vdm_ANSFil* fil, int flags);
// Only before the open; after it SYS_ERROR_OPERATION "status= %d".
void vdm_ANSFilSetStatus(vdm_ANSFil* fil, int status);
void vdm_ANSFilSetParams(vdm_ANSFil* fil, int a, int b, int c, int d);

// Opens and reads a file of type 22 (domain 0 only): "Multiple domains not supported",
// "Library already open", the line reader's code with "filename= %s", "type= %d". A file
// whose reading fails leaves the library open with zero counts and no datasets. With status
// 2 the file is only named for WriteModel.
void vdm_ANSFilOpen(vdm_ANSFil* fil, int domain, const char* fileName, int type);
// While closed: SYS_ERROR_OPERATION "Library not open".
void vdm_ANSFilClose(vdm_ANSFil* fil);
void vdm_ANSFilAppend(vdm_ANSFil* fil, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_ANSFilGetNumEntities(vdm_ANSFil* fil, int enttype, int* count);
// type 1 the reading status; -1 the number of warnings; -2 their line numbers, -3 their codes
// (one int each, in the order raised); other: SYS_ERROR_ENUM "type= %d".
void vdm_ANSFilGetInteger(vdm_ANSFil* fil, int type, int* values);
// type 2 the progress text (VDM_ANSFIL_PROGRESS bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_ANSFilGetString(vdm_ANSFil* fil, int type, char* text);
void vdm_ANSFilGetConnect(vdm_ANSFil* fil, vis_Connect** connect);
// Fills the buffer of a dataset (0 .. number of datasets - 1; else SYS_ERROR_VALUE
// "idst= %d").
void vdm_ANSFilReadDataset(vdm_ANSFil* fil, int index, void* data);
// Writes the model as an ANSYS input file (kit/writers/ansys/vis_ANSFwt.h, solution commands
// included) to the file name a deferred open (status 2) kept; the writer's error code
// becomes the library's, reported with an empty text.
void vdm_ANSFilWriteModel(vdm_ANSFil* fil, vis_Model* model);

// ---------------------------------------------------------------- the reading (internal)

// The fields of the command just read (vdm_ANSFilio.h): field i as an integer, as a real
// (a field naming a parameter gives its value) and its kind; the number of fields.
int vdm_ANSFil_Int(vdm_ANSFil* fil, int i);
double vdm_ANSFil_Real(vdm_ANSFil* fil, int i);
int vdm_ANSFil_Kind(vdm_ANSFil* fil, int i);
int vdm_ANSFil_NumFields(vdm_ANSFil* fil);

// The two passes; 0 or the error code (reported).
int vdm_ANSFil_ReadInput(vdm_ANSFil* fil);
// An error of the reading: the report under name with the code and the text, then the file
// name with the line and the card image. Returns the code.
int vdm_ANSFil_Error(vdm_ANSFil* fil, const char* name, int code, const char* text);
// "keyword= %s, parameter= %s" with the current keyword (code 1 or 8).
int vdm_ANSFil_ErrorParam(vdm_ANSFil* fil, int code, const char* parameter);
// "Improper value, keyword= %s, value= %s" (code 1).
int vdm_ANSFil_ErrorValue(vdm_ANSFil* fil, const char* value);
// A warning with the current line; 0, or SYS_ERROR_MEMORY (reported) when it cannot be kept.
int vdm_ANSFil_Warning(vdm_ANSFil* fil, int code);
// A record read in the given mode: the status (5 sets error 12, reported).
int vdm_ANSFil_Read(vdm_ANSFil* fil, int mode);
// The model's datasets, and a dataset's values from the model.
int vdm_ANSFil_DefineDatasets(vdm_ANSFil* fil);
int vdm_ANSFil_ReadModelInfo(vdm_ANSFil* fil, int index, void* data);

// Block and node commands (vdm_ANSFilBlock.cpp).
void vdm_ANSFil_N(vdm_ANSFil* fil);
void vdm_ANSFil_NBLOCK(vdm_ANSFil* fil);
void vdm_ANSFil_E(vdm_ANSFil* fil);
void vdm_ANSFil_EBLOCK(vdm_ANSFil* fil);
void vdm_ANSFil_CMBLOCK(vdm_ANSFil* fil);
void vdm_ANSFil_RLBLOCK(vdm_ANSFil* fil);
// The node (or element) numbers sorted for walks over ranges, made again when the count
// changed; null without memory (reported).
vdm_ANSNumbers* vdm_ANSFil_Numbers(vdm_ANSFil* fil, bool nodes);
// The component of the name and entity, emptied or new (the next number of its entity);
// null without memory (reported).
vis_IdTran* vdm_ANSFil_Component(vdm_ANSFil* fil, const char* name, bool nodes);
// Remembers the reader's position after a block's data for the second pass.
int vdm_ANSFil_MarkBlockEnd(vdm_ANSFil* fil);
// The second pass moves past the data of the next remembered block.
void vdm_ANSFil_SkipBlock(vdm_ANSFil* fil);

// Elements (vdm_ANSFilElem.cpp).
// The element type's entries, null when the type is not defined.
int* vdm_ANSFil_Type(vdm_ANSFil* fil, int type);
// The type's entries, created (zero) when new; null without memory (reported).
int* vdm_ANSFil_MakeType(vdm_ANSFil* fil, int type);
// The stored routine value (routine - 1) of the default type for an element of n nodes, or
// -1 when there is none.
int vdm_ANSFil_DefaultType(vdm_ANSFil* fil, int n);
// MESH200's topology from KEYOPT(1) (and plane stress for its plane shapes); nothing for
// another routine.
void vdm_ANSFil_Mesh200(vdm_ANSFil* fil, int routine, const int* keys, int* shape, int* maxi, int* maxj, int* maxk,
                        int* nodes, int* planar);
// Creates an element of the current type and attributes: 0 or the error code (reported).
int vdm_ANSFil_CreateElement(vdm_ANSFil* fil, int id, int n, const int* nodes, int csys);
// Handlers of ET, KEYOPT, the attribute commands (TYPE, MAT, REAL, SECNUM) and *SET.
void vdm_ANSFil_ET(vdm_ANSFil* fil);
void vdm_ANSFil_KEYOPT(vdm_ANSFil* fil);
void vdm_ANSFil_Attribute(vdm_ANSFil* fil, int* current);
void vdm_ANSFil_SET(vdm_ANSFil* fil);
// After the first pass: TARGE169 and TARGE170 elements whose shape flag names their
// underlying element take the topology of its first edge (169) or face (170) that holds all
// their nodes. 0 or the error code (reported).
int vdm_ANSFil_FixTargets(vdm_ANSFil* fil);
// CERIG: a two-node rigid element of the next number between the master and the slave, with
// the property of its freedoms.
void vdm_ANSFil_CERIG(vdm_ANSFil* fil);

// Single-line commands (vdm_ANSFilCmd.cpp): target shapes, coordinate systems, real
// constants, sections, *DIM and *PREAD tables, units and CMSOPT.
void vdm_ANSFil_TSHAP(vdm_ANSFil* fil);
void vdm_ANSFil_CSYS(vdm_ANSFil* fil, int* current);
void vdm_ANSFil_LOCAL(vdm_ANSFil* fil);
void vdm_ANSFil_R(vdm_ANSFil* fil);
void vdm_ANSFil_RMORE(vdm_ANSFil* fil);
void vdm_ANSFil_SECTYPE(vdm_ANSFil* fil);
void vdm_ANSFil_SECDATA(vdm_ANSFil* fil);
void vdm_ANSFil_SECBLOCK(vdm_ANSFil* fil);
void vdm_ANSFil_DIM(vdm_ANSFil* fil);
void vdm_ANSFil_PREAD(vdm_ANSFil* fil);
void vdm_ANSFil_UNITS(vdm_ANSFil* fil);
void vdm_ANSFil_EMUNIT(vdm_ANSFil* fil);
void vdm_ANSFil_CMSOPT(vdm_ANSFil* fil);
// The size of the file being read in bytes (0 when it cannot be told): a bound on counts
// that size memory before the lines that give the values are read.
std::int64_t vdm_ANSFil_FileBytes(vdm_ANSFil* fil);
// The coordinate system of a name (a system number as text, or the text of rotation
// angles); when absent and make is set, a new Cartesian system at the origin without an id
// entered under the name; null when absent or without memory (reported).
vis_CoordSys* vdm_ANSFil_System(vdm_ANSFil* fil, const char* name, bool make);
// Selections, components from them, restraints and nodal loads, output requests and
// solution properties (vdm_ANSFilCase.cpp).
void vdm_ANSFil_SEL(vdm_ANSFil* fil, bool nodes);
void vdm_ANSFil_CM(vdm_ANSFil* fil);
void vdm_ANSFil_ClearSelections(vdm_ANSFil* fil);
void vdm_ANSFil_D(vdm_ANSFil* fil);
void vdm_ANSFil_F(vdm_ANSFil* fil);
void vdm_ANSFil_OUT(vdm_ANSFil* fil, int* flags);
void vdm_ANSFil_SOLVE(vdm_ANSFil* fil);
void vdm_ANSFil_M(vdm_ANSFil* fil);
void vdm_ANSFil_CP(vdm_ANSFil* fil);
void vdm_ANSFil_CE(vdm_ANSFil* fil);
void vdm_ANSFil_CECMOD(vdm_ANSFil* fil);
void vdm_ANSFil_NROTAT(vdm_ANSFil* fil);
// Element face loads (pressure, heat flux, convection) and heat generation.
void vdm_ANSFil_SFE(vdm_ANSFil* fil);
void vdm_ANSFil_BFE(vdm_ANSFil* fil);
// "/COM" with the body-part option: "Elements for Body %d %s" sets the body part.
void vdm_ANSFil_COM(vdm_ANSFil* fil);
// Values from position `first` (1 or more) into a set of values indexed from 1, grown as
// needed: 0, or the error code (reported) when a position is beyond what a set holds or
// memory runs out.
int vdm_ANSFil_StoreValues(vdm_ANSFil* fil, vdm_ANSFilReal* set, int first, int n, const double* values);
// The set of a number in a table of vdm_ANSFilReal, created empty when new; null without
// memory (reported).
vdm_ANSFilReal* vdm_ANSFil_MakeSet(vdm_ANSFil* fil, vsy_HashTable* table, int number);

// Materials and properties (vdm_ANSFilProp.cpp): MPTEMP, MP and MPDATA in the second pass,
// then the element properties of the property combinations and the materials of the
// material data; the thickness of shell elements at their nodes (dataset 1050).
void vdm_ANSFil_MPTEMP(vdm_ANSFil* fil);
void vdm_ANSFil_MP(vdm_ANSFil* fil);
void vdm_ANSFil_MPDATA(vdm_ANSFil* fil);
// The id of the current temperature table; 0 without memory (reported).
int vdm_ANSFil_TempTable(vdm_ANSFil* fil);
int vdm_ANSFil_BuildProperties(vdm_ANSFil* fil);
int vdm_ANSFil_BuildMaterials(vdm_ANSFil* fil);
int vdm_ANSFil_ReadThickness(vdm_ANSFil* fil, double* values, std::int64_t length);
