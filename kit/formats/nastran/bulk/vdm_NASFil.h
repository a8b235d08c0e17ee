#pragma once
// The reader kit's format library for Nastran bulk-data decks (.dat, .bdf), kit format code
// 18. Like every format library it is driven through an interface object:
//
//   vdm_NASFil* fil = vdm_NASFilBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_NASFilDataFun(fil, df);
//   vdm_DataFunOpen(df, 0, "model.bdf", VDM_NASFIL_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_NASFilEnd(fil);
//
// The open reads the whole deck, with its INCLUDE files, through the line and field reader
// (vdm_NASFilio.h) in two passes (vdm_NASFil_ReadBULKDATA, vdm_NASFilRead.cpp): the first
// follows the sections (executive, case control, bulk data) and builds what other cards
// refer to (grid points, coordinate systems, elements, the include groups); the second
// interprets the case-control statements (vdm_NASFilCase.cpp) and the cards that refer to
// grids and elements. Each card is handed to the handler of its row in the card table
// (vdm_NASFilCards.h); cards without a handler are passed over in the first pass and
// recorded as uninterpreted (code -5, with their line) in the second. Property cards enter
// the property dictionary; once both passes are read every property goes to the element
// property table under its final id and the elements to theirs (vdm_NASFilProp.h). Load,
// constraint and combination cards are kept as they are read and become the load,
// restraint and multipoint-constraint cases once the model is complete
// (vdm_NASFilAssemble.cpp). The model is published as the kit's standard model datasets,
// which a dataset read fills from the model objects.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag (after the leading directory pointer,
// vsy_ObjectErrorB), which the interface's error slot reads and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_NASFil;
struct vdm_NASFilCard;
struct vdm_NASFilio;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_RCase;
struct vis_Units;
struct vsy_Concat;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_List;

enum { VDM_NASFIL_TYPE = 18 }; // the kit format code of bulk-data decks

// Option bits (interface slot 2).
enum {
    VDM_NASFIL_OPT_DOUBLE = 0x10, // node coordinates in double precision
    VDM_NASFIL_OPT_64 = 0x40
};

// Open status (vdm_NASFilGetInteger type 1).
enum {
    VDM_NASFIL_NEVER = 0,   // never opened
    VDM_NASFIL_OPENING = 1, // the deck is being read
    VDM_NASFIL_BUILT = 2,   // the model is built, the progress hook asked to stop
    VDM_NASFIL_OPENED = 3   // the open completed
};

enum {
    VDM_NASFIL_PATH = VSY_PATH_BYTES,
    VDM_NASFIL_PROGRESS = 256, // bytes of the progress text (vdm_NASFilGetString type 2)
    VDM_NASFIL_TITLE = 81,
    VDM_NASFIL_REQUESTS = 17,   // output requests of the case control
    VDM_NASFIL_UNINTERPRETED = -5 // code of a card or statement that nothing interprets
};

// A function the library calls every 1000 lines with the library and its user value; the
// interrupt flag of the library, when set at its return, stops the reading. Nothing in the
// converter installs one.
typedef void (*vdm_NASFilProgress)(vdm_NASFil* fil, std::int64_t user);

// The selections a subcase makes of load and temperature sets.
struct vdm_NASFilSelect
{
    int loadset;     // LOAD
    int tempset;     // TEMP, TEMP(LOAD)
    int tempinitset; // TEMP(INIT) of a nonlinear static solution
};

// A SPCADD, MPCADD or LOAD card as read, for the assembly of the cases at the end of the open:
// each field's kind (1 integer: only digits, blanks and signs; 3 text: blank or without a
// digit; 4 real: any other) and its value of that kind (0 and "" for the others). One block.
enum { VDM_NASFIL_SPCADD = 1, VDM_NASFIL_MPCADD = 2, VDM_NASFIL_LOAD = 3, VDM_NASFIL_COMBTEXT = 17 };
struct vdm_NASFilCombination
{
    int kind;
    int count;
    int* kinds;
    int* ints;
    double* reals;
    char (*texts)[VDM_NASFIL_COMBTEXT];
};

// The record of the cards and statements that nothing interprets.
struct vdm_NASFilSkipped;

// A load card as read (twenty 4-byte slots, all zero before the card fills them), kept in the
// list of its load set until the load cases are assembled at the end of the open
// (vdm_NASFil_AssembleCases). Which slots a type fills:
//   FORCE, MOMENT: grid, cid, the force (moment) vector F times N in v
//   GRAV: cid, the acceleration A times N in v
//   FORCE1/2, MOMENT1/2: grid, v[0] the magnitude, g the two (four) grids of the direction
//   RFORCE: grid, cid, v the direction, p[0] A, p[1] RACC, g3 METHOD
//   PLOAD: p[0] the pressure, g the three or four grids
//   PLOAD1: grid the scale code, cid the load-type code, eid, p[0..3] X1, P1, X2, P2
//   PLOAD2: eid, p[0] minus the pressure
//   PLOAD4: grid G1, cid, v the direction, eid, p[0..3] the corner pressures, g3 G3
//   PLOADX1: grid GA, eid, p[0] PA, p[1] PB, g3 GB
//   TEMPD: p[0]; TEMP: grid, p[0]
//   QBDY1, QBDY3: grid the control node (QBDY3), eid the boundary element, p[0] the flux
//   QBDY2: eid, p[0..7] the fluxes at the nodes
//   QVOL: grid the control node, eid, p[0] the heat generation
//   SLOAD: grid the scalar point, v[0] the load
enum {
    VDM_NASFIL_FORCE = 0,
    VDM_NASFIL_FORCE1 = 1,
    VDM_NASFIL_FORCE2 = 2,
    VDM_NASFIL_MOMENT = 3,
    VDM_NASFIL_MOMENT1 = 4,
    VDM_NASFIL_MOMENT2 = 5,
    VDM_NASFIL_GRAV = 6,
    VDM_NASFIL_RFORCE = 7,
    VDM_NASFIL_PLOAD = 8,
    VDM_NASFIL_PLOAD1 = 9,
    VDM_NASFIL_PLOAD2 = 10,
    VDM_NASFIL_PLOAD4 = 11,
    VDM_NASFIL_PLOADX1 = 12,
    VDM_NASFIL_TEMPD = 13,
    VDM_NASFIL_TEMP = 14,
    VDM_NASFIL_QBDY1 = 15,
    VDM_NASFIL_QBDY2 = 16,
    VDM_NASFIL_QBDY3 = 17,
    VDM_NASFIL_QVOL = 18,
    VDM_NASFIL_SLOAD = 19
};
struct vdm_NASFilLoad
{
    int type;    // slot 0
    int grid;    // 1
    int cid;     // 2
    float v[3];  // 3-5
    int eid;     // 6
    float p[8];  // 7-14
    int g3;      // 15
    int g[4];    // 16-19
};
static_assert(sizeof(vdm_NASFilLoad) == 80, "a load record is twenty 4-byte slots");

// The defaults of bar (BAROR) or beam (BEAMOR) cards, the last such card's values.
struct vdm_NASFilOrientDefault
{
    int given;   // a card was read
    int pid;     // for a blank property field, when not 0
    int g0;      // orientation node, 0 when a vector is given
    double v[3]; // orientation vector
};

// A CONV or RADBC record: element id, convection property id, film node, control node and
// eight ambient nodes.
struct vdm_NASFilBoundary
{
    int eid;
    int pid;
    int film;
    int control;
    int ambient[8];
};

struct vdm_NASFil
{
    // The directory comes first, the flag after it: the interface object's directory slots
    // and vsy_ObjectErrorB read them there.
    vdm_Library* library;
    int ierr;
    int opentype; // 0 closed, VDM_NASFIL_TYPE open

    char writename[VDM_NASFIL_PATH];   // the file an open with status 2 names for writing
    char deckdir[VDM_NASFIL_PATH];     // the deck's folder with its last separator ("" for none)
    char includename[VDM_NASFIL_PATH]; // the file-name text of the last INCLUDE

    // Settings.
    int options;     // slot 2, as given
    int doubleprec;  // option 0x10
    int option64;    // option 0x40
    int mode1;       // SetMode 1, passed on to appended libraries
    int keepconnect; // SetMode 2: the caller keeps the connectivity
    int includemustexist; // SetMode 4 (default 1): an INCLUDE that cannot be opened is an error
    int status;      // SetStatus (default 1 read; 2 the open only names a file to write)
    int params[4];   // slot 17, passed on to appended libraries

    // The model's integer parameters ("PARAMETER.INT.T").
    int numnodes;
    int numelems;
    int numdof;        // 6
    int dimension;     // 3; 2 for a plane or axisymmetric model
    int analysisclass; // 1 structural, 2 heat transfer
    int soltype;       // 1 static, 2 normal modes, 4 transient, 6 frequency response
    int soloption;     // 1 nonlinear
    int twodtype;      // 1 plane strain, 2 plane stress, 3 axisymmetric
    int matorient;     // bit 4 element material systems, bit 8 their vectors
    int scalarpoints;  // scalar points were defined
    int numrods, numshells, numscalars, nummasses; // element families met in the first pass
    int numwelds;      // CWELD elements
    int numconm2offset; // CONM2 cards with both a coordinate system and an offset
    int numbndsurf;    // CHBDYE boundary surfaces
    int shelloffset;   // a shell has an offset (ZOFFS)
    int orientnode;    // a line element is oriented by a node (G0)
    int pinflags;      // a bar or beam has pin flags
    int weldtopo;      // a weld has end topologies
    int weldconn;      // a weld has end connections

    // Line elements (vdm_NASFilLine.cpp).
    vdm_NASFilOrientDefault baror, beamor;

    // Grid points (vdm_NASFilGrid.cpp).
    int grdset;               // a GRDSET was read: its location and displacement systems and
    int grdcp, grdcd, grdps;  // permanent constraints are the defaults of blank GRID fields
    vis_RCase* pscase;        // the GRID cards' permanent constraints, once one has any (owned)
    std::int64_t rangepoints; // scalar points that SPOINT ranges made in this reading

    int openstatus;
    char progress[VDM_NASFIL_PROGRESS]; // "pass 1 line number %d", "pass 2 line number %d"
    vdm_NASFilProgress hook;
    std::int64_t hookuser;
    int interrupt;

    // The case control (vdm_NASFilCase.cpp).
    int solnumber; // 101 until a SOL statement
    char title[VDM_NASFIL_TITLE];
    char subtitle[VDM_NASFIL_TITLE];
    char label[VDM_NASFIL_TITLE];
    int printflags[VDM_NASFIL_REQUESTS]; // output requests of all subcases read so far
    int plotflags[VDM_NASFIL_REQUESTS];
    int numprint, printcodes[VDM_NASFIL_REQUESTS]; // their result codes
    int numplot, plotcodes[VDM_NASFIL_REQUESTS];
    vsy_List* sprops;     // vis_SProp at positions 1, 2, ... (owned)
    vsy_List* selections; // vdm_NASFilSelect at the same positions (owned)
    int cursprop;         // the current position, 0 before any
    int numsubcases;
    int subcaseid;
    int spcset, mpcset, loadset, tempset, tempinitset; // selected above the first SUBCASE

    // Reading.
    vdm_NASFilio* io;
    const vdm_NASFilCard* cards; // the card table (sorted by name) and its rows
    int numcards;
    int section;      // 0 executive, 1 case control, 2 bulk data
    int startsbulk;   // the deck begins with its bulk data
    int nodemark;     // node and element counts at the last INCLUDE (-1 unset)
    int elemmark;
    int* walkids;     // the node and element ids ascending, for long SET ranges (vsy_Malloc)
    int numwalkids;
    int* walknodes;   // the node ids ascending, for THRU ranges of grids (vsy_Malloc)
    int numwalknodes;
    int* walkelems;   // the element ids ascending, for THRU ranges of elements (vsy_Malloc)
    int numwalkelems;

    // Kit objects, all owned.
    vis_Connect* connect; // left to the caller at End with keepconnect
    vis_GridFun* gridfun;
    vdm_ConnMap* connmap;
    vis_GProp* gprop;
    vis_Units* units; // null until a unit system is given
    vis_IdTran* nodeids; // index -> Nastran id
    vis_IdTran* elemids; // 0 for boundary elements
    vis_IdTran* bndids;  // boundary element k (in element order) -> its id
    int numbnd;
    vsy_HashTable* sets; // SET and SET1 number -> vis_IdTran of ids
    int numsets;
    vsy_HashTable* nodegroups; // include groups: number -> vis_IdTran of node indices
    int numnodegroups;
    vsy_HashTable* elemgroups;
    int numelemgroups;
    vsy_HashTable* coordsys; // vis_CoordSys by id
    vsy_HashTable* spcsets;  // vis_RCase
    vsy_HashTable* mpcsets;  // vis_MCase
    vsy_HashTable* loadsets; // vis_LCase, made from the load records at the end of the open
    vsy_HashTable* loadrecords; // load set id -> vsy_Concat of vdm_NASFilLoad, while reading
    vsy_HashTable* materials;     // vis_MProp
    vsy_HashTable* tempmaterials; // vis_MProp
    vsy_HashTable* eprops;        // vis_EProp by final id, once the properties are resolved
    vsy_HashTable* tables;        // vis_TCurve
    vsy_HashTable* convprops;     // vis_EProp of the PCONV cards (held by the dictionary)
    vsy_Dictionary* propdict;       // property objects by "%s %d %d" until they are resolved
    vsy_Dictionary* scalarpropdict; // element-defined properties by the text of their values
    // Ply work lists of the composite cards (vsy_Malloc, plycap entries each).
    int plycap;
    int* plyids;
    int* plymids;
    double* plythick;
    double* plyangles;
    // Work lists of the rigid elements (vsy_Malloc, rigidcap entries each): nodes,
    // independent and dependent degree-of-freedom masks, weights.
    int rigidcap;
    int* rigidnodes;
    int* rigidind;
    int* rigiddep;
    double* rigidweights;
    // Element geometry records (kit/formats/nastran/vdm_NASFilGeom.h), each made by its first
    // record.
    vsy_Concat* shellthick;
    vsy_Concat* matorients;
    vsy_Concat* beamoffsets;
    vsy_Concat* beamorients;
    // Heat-transfer boundaries: records of CONV and RADBC cards (vdm_NASFilBoundary, made by
    // the first record).
    vsy_Concat* boundaries;
    // The user element a "$UGSPE" line opened, whose nodes come from the CGAP cards after it.
    int ugspepending;  // its node count, 0 when none is open
    int ugspeid, ugspepid; // the element and property id of its first CGAP
    int ugspetopo[4];  // shape, maxi, maxj, maxk
    int ugspeexpect;   // the node count of that topology
    int ugspegot;      // CGAP cards collected
    int ugspenodes[9];
    int numugspe;      // "$UGSPE" lines read
    // Work lists of the table cards (vsy_Malloc, tabcap entries each).
    int tabcap;
    double* tabx;
    double* taby;

    // Work lists of the MPC cards (vsy_Malloc, mpccap entries each): grid ids (then node
    // indices), components, coefficients.
    int mpccap;
    int* mpcnodes;
    int* mpctags;
    double* mpccoefs;

    // Contact: BCBODY and BCPROP cards by id (vsy_PropSet, owned) and the BCPARA error
    // distance.
    vsy_HashTable* contactbodies;
    int numcontactbodies;
    vsy_HashTable* contactprops;
    int numcontactprops;
    double bcpara;

    vdm_NASFilSkipped* skipped;
    vsy_List* combinations; // vdm_NASFilCombination, owned, in card order from 0
    int numspcadd, nummpcadd, numloadcomb;

    // Appended files.
    int numdatasets;
    int ownbase; // own datasets when the first file was appended
    vdm_Plex* plex;
};

// Lifecycle. Begin: a new closed library (null without memory; "NASFil", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: closes what is open, then frees everything (the
// connectivity only without SetMode 2).
vdm_NASFil* vdm_NASFilBegin();
void vdm_NASFil_Construct(vdm_NASFil* fil);
void vdm_NASFil_Destruct(vdm_NASFil* fil);
void vdm_NASFilEnd(vdm_NASFil* fil);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 the flag (read and cleared), 15 WriteModel, 16 WriteState, 17 the four
// append parameters, 19 the connectivity, 20 the shared no-op, 23 to 26 the dataset
// directory's queries, 28 GetInteger, 29 GetString, 30 number of domains (0).
void vdm_NASFilDataFun(vdm_NASFil* fil, vdm_DataFun* datafun);

// mode 1 the value for appended libraries, 2 keep the connectivity, 4 an INCLUDE that cannot
// be opened is an error (1, default) or skipped (0); other: SYS_ERROR_ENUM "mode= %d".
void vdm_NASFilSetMode(vdm_NASFil* fil, int mode, int value);
void vdm_NASFilSetOptions(vdm_NASFil* fil, int flags);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_NASFilSetStatus(vdm_NASFil* fil, int status);
void vdm_NASFilSetParams(vdm_NASFil* fil, int a, int b, int c, int d);

// Opens and reads a deck of type 18 (domain 0 only). Refused, with nothing changed:
// domain above 0 ("Multiple domains not supported"), an open library ("Library already
// open"), another type ("type= %d"). A deck that cannot be opened: the reader's code (6, or
// 12 for an empty or binary file) with "filename= %s", and the library stays closed. A
// deck whose reading fails leaves the library open with what was built, for Close. With
// status 2 the file is only named for the model writer.
void vdm_NASFilOpen(vdm_NASFil* fil, int domain, const char* fileName, int type);
// While closed: SYS_ERROR_OPERATION "Library not open". Otherwise the files and the appended
// libraries are closed; the model stays until End or the next open.
void vdm_NASFilClose(vdm_NASFil* fil);
void vdm_NASFilAppend(vdm_NASFil* fil, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_NASFilGetNumEntities(vdm_NASFil* fil, int enttype, int* count);
// type 1 the open status; -1 the number of uninterpreted cards and statements; -2 their
// line numbers, -3 their codes (one int each); other: SYS_ERROR_ENUM "type= %d".
void vdm_NASFilGetInteger(vdm_NASFil* fil, int type, int* values);
// type 2 the progress text (VDM_NASFIL_PROGRESS bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_NASFilGetString(vdm_NASFil* fil, int type, char* text);
void vdm_NASFilGetConnect(vdm_NASFil* fil, vis_Connect** connect);
// Fills the buffer of a dataset (0 .. number of datasets - 1; else SYS_ERROR_VALUE
// "idst= %d"): the deck's own from its model, appended ones through the multiplexer.
void vdm_NASFilReadDataset(vdm_NASFil* fil, int index, void* data);
// The Nastran model writer is not part of the kit yet: SYS_ERROR_OPERATION with a text that
// says so.
void vdm_NASFilWriteModel(vdm_NASFil* fil, vis_Model* model);
void vdm_NASFilWriteState(vdm_NASFil* fil, vis_RProp* rprop, vis_State* state);

// Entry n (1 .. count) of the uninterpreted cards and statements: its code, line number,
// card text and card name (statement keyword). Texts stay valid until the next open. 0 for
// an n out of range, else 1.
int vdm_NASFil_Uninterpreted(vdm_NASFil* fil, int n, int* code, int* line, const char** text, const char** name);
