#pragma once
// The reader kit's format library for LS-DYNA keyword decks (.k, .key), kit format code 25.
// Like every format library it is driven through an interface object:
//
//   vdm_D3DFil* fil = vdm_D3DFilBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_D3DFilDataFun(fil, df);
//   vdm_DataFunOpen(df, 0, "model.k", VDM_D3DFIL_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunGetObject ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_D3DFilEnd(fil);
//
// The open reads the whole deck, with its included files, through the card reader
// (vdm_D3DFilCard.h) three times from the top (vdm_D3DFil_ReadInput, vdm_D3DFilRead.cpp):
// pass 1 builds the nodes, elements, parts and transformations, pass 2 the node, part and
// element sets, pass 3 what refers to them (sections, materials, single-point constraints
// into restraint case 1, nodal loads into a load case per load curve, linear constraints
// into multipoint-constraint case 1, coordinate systems, curves, the title). After pass 2
// element connectivity and sets hold indices instead of user ids; after pass 3 parts,
// sections and materials are joined. The model lives in kit objects (connectivity, set,
// property, case and curve tables, global and solution properties) and is published as the
// kit's standard model datasets, which a dataset read fills from those objects. The library
// holds no results.
//
// Keywords that a pass does not read are passed over; those that no pass reads are recorded
// (vdm_D3DFilGetInteger -1 and -2: the line numbers of their keyword lines, or of the cards
// concerned). Errors are reported through the kit's reporter: a refused card value under
// "vdm_D3DFilOpen" ("keyword= %s, value= %s"), the deck's structure under
// "vdm_D3DFil_ReadInput"; both followed by two reports with no name and code 0:
// "filename:%s, line:%d" and "card image:%s". The code stays in the record's flag (after the
// leading directory pointer, vsy_ObjectErrorB), which the interface's error slot reads and
// clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_D3DFilCard;
struct vdm_D3DFilSetIndex;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_MCase;
struct vis_Model;
struct vsy_DblVec;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntHash;
struct vsy_IntVec;
struct vsy_List;

enum { VDM_D3DFIL_TYPE = 25 }; // the kit format code of keyword decks

// Option bits (interface slot 2).
enum { VDM_D3DFIL_OPT_DOUBLE = 0x10 }; // node coordinates in double precision

// Open progress (vdm_D3DFilGetInteger type 1).
enum {
    VDM_D3DFIL_NEVER = 0,   // never opened
    VDM_D3DFIL_READING = 1, // an open runs, or the last one failed
    VDM_D3DFIL_READ = 3     // the last open completed
};

enum {
    VDM_D3DFIL_PROGRESS = 256,  // bytes of the progress text (vdm_D3DFilGetString type 2)
    VDM_D3DFIL_TITLE = 81,      // the title: 80 characters and the terminator
    VDM_D3DFIL_KEYWORD = 84,    // the current keyword: 83 characters and the terminator
    VDM_D3DFIL_PATH = VSY_PATH_BYTES, // the file name of a write-mode open
    VDM_D3DFIL_MAXOPS = 10      // operations of one transformation
};

// The include state: identifier offsets of an *INCLUDE_TRANSFORM, the offset of every other
// identifier (sections) and the active transformation.
enum {
    VDM_D3DFIL_OFF_NODE,
    VDM_D3DFIL_OFF_ELEM,
    VDM_D3DFIL_OFF_PART,
    VDM_D3DFIL_OFF_MAT,
    VDM_D3DFIL_OFF_SET,
    VDM_D3DFIL_OFF_CURVE,
    VDM_D3DFIL_OFF_DEFINE,
    VDM_D3DFIL_OFF_OTHER,
    VDM_D3DFIL_TRANSFORM, // the active transformation identifier
    VDM_D3DFIL_NUMINCLUDE
};

// A *DEFINE_TRANSFORMATION: its operations in order (kind 1 scale, 2 rotate, 3 translate, 4
// point, 0 none), each with its parameters A1 .. A7 and, for a rotation, the rotation
// matrix (rows; the identity when the rotation leaves points unchanged).
struct vdm_D3DFilTransform
{
    int id;
    int count;
    int kind[VDM_D3DFIL_MAXOPS];
    double a[VDM_D3DFIL_MAXOPS][7];
    double rotation[VDM_D3DFIL_MAXOPS][9];
};

struct vdm_D3DFil
{
    // The directory comes first, the flag after it, as in the other format libraries: the
    // interface object's directory slots and vsy_ObjectErrorB read them there.
    vdm_Library* library;
    int ierr;
    int openformat; // 0 closed, else the format code of the open (25 for a read)
    char filename[VDM_D3DFIL_PATH]; // of a write-mode open

    // Settings.
    int options;     // slot 2
    int mode1;       // SetMode 1, handed to the multiplexer
    int keepconnect; // SetMode 2: the caller keeps the connectivity
    int status;      // SetStatus: 2 write, otherwise read (1 initially)
    int statusints[4]; // slot 17, handed to appended libraries
    int doubleprec;  // option 0x10

    // Model counts ("PARAMETER.INT.T") and the open's progress.
    int numnodes;
    int numelems;
    int numdof;   // 6
    int dimension; // 3
    int numcsys;
    int params[4]; // 1, 0, 0, 0
    int progress;
    char progresstext[VDM_D3DFIL_PROGRESS]; // "pass %d line number %d keyword %s"

    vdm_D3DFilCard* card; // the card reader (owned)

    // The deck.
    char title[VDM_D3DFIL_TITLE];
    char keyword[VDM_D3DFIL_KEYWORD]; // the keyword being handled
    int pass;                         // 1, 2 or 3 while reading

    vsy_IntHash* nodehash; // node user id -> node index

    // Sets. While pass 2 runs, a set is a member table (vsy_IntHash: member -> 1, or -1 for
    // one taken out again) with the set's name, kept by key in the member tables; its
    // members are node user ids (node sets), part ids (part sets) or element indices
    // (element sets: solids and shells may share ids, so an element is found within its
    // class when it is entered). After pass 2 each becomes a vis_IdTran of indices with
    // that name, kept by the same key in the set tables. Part sets share the element sets'
    // keys.
    int elemsetcount;
    vsy_HashTable* elemmembers;
    vsy_HashTable* elemsets;
    int nodesetcount;
    vsy_HashTable* nodemembers;
    vsy_HashTable* nodesets;
    int partsetcount;
    vsy_IntHash* partsets; // keys of the element sets that are part sets -> 1
    vdm_D3DFilSetIndex* setindex; // sorted views of the mesh while pass 2 needs them

    vsy_HashTable* csys; // vis_CoordSys by key

    // Properties.
    int maxpartkey;      // the largest part key
    int numgenerated;    // generated mass, inertia and particle properties
    vsy_HashTable* sections;   // vis_EProp by section key
    vsy_HashTable* parts;      // vis_EProp by part key (generated ones by -n until the join)
    vsy_Dictionary* generated; // value text ("%d %25.16e" ...) -> generated vis_EProp
    int nummaterials;
    vsy_HashTable* materials;  // vis_MProp by material key
    vsy_List* sprops;          // vis_SProp by position

    // Cases and curves.
    int numrcases;
    vsy_HashTable* rcases; // vis_RCase by key
    int numlcases;
    vsy_HashTable* lcases; // vis_LCase by key
    int numconstraints;
    int mcasekey;          // the multipoint-constraint case's key, 0 while there is none
    vsy_HashTable* mcases; // vis_MCase by key
    int numcurves;
    vsy_HashTable* curves; // vis_TCurve by key

    // Element extras.
    int hasorient; // some beam has an orientation node
    int haspins;   // some beam has end releases

    // Model objects.
    vis_Connect* connect; // owned unless keepconnect
    vis_GridFun* gridfun;
    vis_IdTran* nodeids; // node index -> user id
    vis_IdTran* elemids; // element index -> user id

    // Appended files.
    int numdatasets; // datasets of the deck itself (before the first append)
    int appendboundary;
    vdm_Plex* plex;

    vis_GProp* gprop;

    // Constraint terms being read.
    vsy_IntVec* termnodes;
    vsy_IntVec* termtags;
    vsy_DblVec* termcoefs;

    // Include state and transformations (vdm_D3DFilTransform by identifier).
    int include[VDM_D3DFIL_NUMINCLUDE];
    double scale[4];
    vsy_HashTable* transforms;

    // Keywords and cards no handler reads: their line numbers, in the order met.
    int numunhandled;
    vis_IdTran* unhandled;
};

// Lifecycle. Begin: a new closed library (null without memory; "D3DFil", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: what an open library holds is freed as Close frees
// it (without a report), then the record.
vdm_D3DFil* vdm_D3DFilBegin();
void vdm_D3DFilEnd(vdm_D3DFil* fil);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the directory, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 15 WriteModel, 17 the four
// integers handed to appended libraries, 19 the connectivity, 20 the shared no-op, 23 to
// 26 forwarded to the directory, 28 GetInteger, 29 GetString, 30 number of domains (0);
// 5, 8, 21 and 22 empty.
void vdm_D3DFilDataFun(vdm_D3DFil* fil, vdm_DataFun* datafun);

// mode 1 the value for appended libraries, 2 keep the connectivity; other: SYS_ERROR_ENUM
// "mode= %d".
void vdm_D3DFilSetMode(vdm_D3DFil* fil, int mode, int value);
void vdm_D3DFilSetOptions(vdm_D3DFil* fil, int flags);
// Only while closed (else SYS_ERROR_OPERATION "status= %d"): 2 write mode, any other read.
void vdm_D3DFilSetStatus(vdm_D3DFil* fil, int status);

// Opens a deck (domain 0 only). Refused with nothing changed: domain above 0 ("Multiple
// domains not supported"), an open library ("Library already open"). A deck that does not
// open: the card reader's code (6, or 12 for a file that is not text or does not begin
// with a keyword or comment line) with "filename= %s". A type other than 25:
// SYS_ERROR_ENUM "type= %d". In write mode (status 2) any type is accepted and nothing is
// read. A deck whose reading fails leaves the library open with 0 nodes, 0 elements and
// no datasets, for Close.
void vdm_D3DFilOpen(vdm_D3DFil* fil, int domain, const char* fileName, int type);
// While closed: SYS_ERROR_OPERATION "Library not open". Otherwise every file is closed and
// the model is freed (the connectivity only without mode 2).
void vdm_D3DFilClose(vdm_D3DFil* fil);
// Appends a file through the kit's multiplexer (its datasets after the deck's own); while
// closed SYS_ERROR_OPERATION "Library not open".
void vdm_D3DFilAppend(vdm_D3DFil* fil, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_D3DFilGetNumEntities(vdm_D3DFil* fil, int enttype, int* count);
// type 1 the open progress; -1 the number of unhandled entries; -2 their line numbers in
// the order met (the caller has room for the count of -1); other: SYS_ERROR_ENUM
// "type= %d".
void vdm_D3DFilGetInteger(vdm_D3DFil* fil, int type, int* values);
// type 2 the progress text (VDM_D3DFIL_PROGRESS bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_D3DFilGetString(vdm_D3DFil* fil, int type, char* text);
void vdm_D3DFilGetConnect(vdm_D3DFil* fil, vis_Connect** connect);
// Fills the buffer of a dataset (0 .. number of datasets - 1; else SYS_ERROR_VALUE
// "idst= %d"): the deck's own from its model, appended ones through the multiplexer.
void vdm_D3DFilReadDataset(vdm_D3DFil* fil, int index, void* data);
// Slot 15 of a library opened with status 2: the keyword writer
// (kit/writers/lsdyna/vis_D3DFwt.h) writes the model into the file the library was opened
// with; its code becomes the library's, reported under "vdm_D3DFilWriteModel" with an empty
// detail (SYS_ERROR_MEMORY when no writer can be made).
void vdm_D3DFilWriteModel(vdm_D3DFil* fil, vis_Model* model);
