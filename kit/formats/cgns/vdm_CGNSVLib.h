#pragma once
// The reader kit's format library for CGNS files (library type 26), ADF or HDF5, read through
// the CGNS mid-level library. Like every format library it is driven through an interface
// object:
//
//   vdm_CGNSVLib* lib = vdm_CGNSVLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_CGNSVLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "mesh.cgns", VDM_CGNSVLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_CGNSVLibEnd(lib);
//
// Opening reads one base of the file (the first that has zones) into one kit model
// (vdm_CGNSVLibBase.cpp): every zone's vertices are numbered one after the other, zone
// interfaces merge them into model nodes (vdm_CGNSVLibConn.cpp), and every zone becomes
// elements and parts (vdm_CGNSVLibZone.cpp): structured zones generated hexahedra,
// quadrilaterals or lines, unstructured zones the elements of their sections, polygon
// faces and polyhedra joined back to the part they came from. Every field of every vertex or
// cell-centred flow solution becomes a component of a node or element result dataset, one per
// name and state across zones and solutions (vdm_CGNSVLibSolution.cpp); its values are read
// when the dataset is read (vdm_CGNSVLibRead.cpp). Every further base of the
// file is listed as a library dataset "MESH.L:<base>", whose model is read when it is
// entered (vdm_CGNSVLibLibDataset). Files appended to an open library are opened by the
// kit's multiplexer (vdm_Plex).
//
// The CGNS library is process-wide and not reentrant, like the kit: one thread at a time.
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag (its first field), which the
// interface's error slot reads and clears; texts with a CGNS cause end in "\nCGNS Error: "
// and the CGNS library's own text.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_Units;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntHash;
struct vsy_IntVec;
struct vsy_IntVHash;
struct vsy_List;

enum { VDM_CGNSVLIB_TYPE = 26 };

// Option bits (slot 2).
enum {
    VDM_CGNSVLIB_OPT_DOUBLERESULTS = 0x2,
    VDM_CGNSVLIB_OPT_DOUBLE = 0x10,          // coordinates kept in double precision
    VDM_CGNSVLIB_OPT_BCNODES = 0x8000,       // writer: boundary conditions as node lists
    VDM_CGNSVLIB_OPT_KEEPINTERFACES = 0x40000 // interface nodes kept apart, joined by elements
};

// Open phases (vdm_CGNSVLibGetInteger type 1).
enum { VDM_CGNSVLIB_OPENING = 1, VDM_CGNSVLIB_MODEL = 2, VDM_CGNSVLIB_RESULTS = 3 };

enum {
    VDM_CGNSVLIB_NAME = 33,      // CGNS names: 32 characters and the terminator
    VDM_CGNSVLIB_PROGRESS = 256, // the progress text (vdm_CGNSVLibGetString type 2)
    VDM_CGNSVLIB_FILENAME = 4096, // any path the system takes, and its terminator
    VDM_CGNSVLIB_MAXCOUNT = 2000000000 // zone sizes, running node counts and element numbers
};

// Element kinds (element association 0).
enum { VDM_CGNSVLIB_SOLID = 1, VDM_CGNSVLIB_SHELL = 2, VDM_CGNSVLIB_INTERFACE = 14 };

// Reading kinds of the library's own datasets (their identifier).
enum { VDM_CGNSVLIB_READ_MODELINT = 1012, VDM_CGNSVLIB_READ_MODELTEXT = 1013 };

// Element-type table: one row per CGNS element type the library reads.
struct vdm_CGNSVLibElemRow
{
    int type;    // CGNS ElementType_t
    int shape;   // kit shape; -2 for MIXED
    int maxi;
    int maxj;
    int maxk;
    int variant; // node-order variant of format 26
    int nodes;   // 0 for MIXED, NGON_n and NFACE_n
};
enum { VDM_CGNSVLIB_NUMELEMROWS = 22 };
// The row of a CGNS element type, null for a type without one.
const vdm_CGNSVLibElemRow* vdm_CGNSVLibElemRowOf(int type);
const vdm_CGNSVLibElemRow* vdm_CGNSVLibElemRowAt(int index); // 0 .. 21

// Boundary-condition table: one row per BCType 0 .. 24 with its CGNS name and the kit zone
// types that correspond to it (the reader takes the first); any other BCType the default
// row "BCTypeUnknown" with zone type 0.
struct vdm_CGNSVLibBCRow
{
    int bctype;
    const char* name;
    int numzonetypes;
    int zonetypes[14];
};
enum { VDM_CGNSVLIB_NUMBCROWS = 25 };
const vdm_CGNSVLibBCRow* vdm_CGNSVLibBCRowOf(int bctype);

// Point-set table: the six PointSetType codes and their names; null for another code.
const char* vdm_CGNSVLibPointSetName(int type);

// Field-name table: the kit result type, qualifiers and name text of CGNS field names that
// the kit's result types do not name themselves ("Density" 8, "PressureStagnation" 19 with
// qualifier 40); six of the names are written with underscores.
struct vdm_CGNSVLibFieldRow
{
    int rtype;
    int numqual;    // 0 or 1
    int qualifier;  // kit component code of the qualifier, -1 for none
    int qualifier2; // -1
    int zero[2];
    const char* text; // name text of the result (empty)
    const char* name; // the field name
    int underscores;
};
enum { VDM_CGNSVLIB_NUMFIELDROWS = 36 };
// The row of a field name, null for a name without one.
const vdm_CGNSVLibFieldRow* vdm_CGNSVLibFieldRowOf(const char* name);
const vdm_CGNSVLibFieldRow* vdm_CGNSVLibFieldRowAt(int index); // 0 .. 35

// The zone type a name stands for: the first of "wall" 3, "far-field" 9, "symmetry" 7,
// "pressure-outlet" 5, "outlet" 16, "pressure-inlet" 4, "inlet" 10, "velocity-inlet" 10 that
// occurs anywhere in it; 0 when none does.
int vdm_CGNSVLib_ZoneTypeFromName(const char* name);

// One zone of the current base.
struct vdm_CGNSVLibZone
{
    int firstelem;  // elements made before the zone
    int firstnode;  // zone vertices before the zone (its vertex v has zone node index firstnode + v)
    int numelems;   // cells of the zone
    int lastelem;   // elements made through the zone
    int numverts;   // vertices of the zone
    int indexdim;
    int zonetype;   // CGNS ZoneType_t
    int size[9];    // vertex, cell and boundary-vertex sizes as the zone holds them
    char name[VDM_CGNSVLIB_NAME];
    double* coords; // three doubles per vertex, freed once the zone's nodes are placed
    vsy_IntDict* solutionptrs;  // FlowSolutionPointers: name -> step (zones of bases with steps)
    vsy_HashTable* gridptrs;    // GridCoordinatesPointers: step -> name (char[33])
    vsy_HashTable* zoneptrs;    // ZonePointers: step -> name (char[33])
    vsy_IntHash* elemmap;       // zones with polyhedra: CGNS element number -> kit element index
};

// One family of the current base.
struct vdm_CGNSVLibFamily
{
    int numbc;
    int numgeo;
    char name[VDM_CGNSVLIB_NAME];
    char bcname[VDM_CGNSVLIB_NAME];
    int bctype;
};

struct vdm_CGNSVLib
{
    int ierr;
    int opentype; // 26 while open, 0 when closed

    // Settings.
    int options;
    int doublecoords;   // option 0x10
    int doubleresults;  // option 0x2
    int keepinterfaces; // option 0x40000
    int fillmode;       // SetMode 1
    int keepconnect;    // SetMode 2: Close leaves the built connectivity to the caller
    int status;         // SetStatus: 1 read, 2 write
    int params[4];      // slot 17: numbering method, state offset, two further integers
    int firststate[3];  // -1 until numbering method 1 fills them

    // Model summary.
    int numnodes;
    int numelems;
    int paramwords[6];
    int partid;    // the part made last
    int numparts;
    int axisym;    // 3 for a two-dimensional base with axisymmetry data
    int polygonal; // polygons or polyhedra occur
    float version; // of the file
    char versiontext[81];

    // Directory.
    int numdatasets;
    vdm_Library* library;

    // Model objects.
    vis_Connect* connect;      // in use: the library's own, or the given one
    vis_Connect* givenconnect; // SetConnect: the model is not read
    vis_GProp* gprop;
    vis_GridFun* gridfun;
    vdm_ConnMap* connmap;

    // Append.
    int plexbase;
    vdm_Plex* plex;

    // Progress.
    int interrupt;

    // File.
    int fileindex;  // of cg_open; 0 while none
    int ownfile;    // the file was opened by this library (and is closed by it)
    int numbases;
    char filename[VDM_CGNSVLIB_FILENAME]; // as the caller gave it
    char libname[64];  // the name the CGNS library was given for it (vdm_CGNSVLibFile.cpp)
    char anchored[64]; // a name of it that holds from any current folder
    int namefds[2];    // descriptors behind the names (the file's folder, the file), -1 when none
    int keptfile;      // the node layer's handle of an HDF5 file of CGNS 4 held open while it is
                       // read through links, 0 when none

    // Base.
    int base;          // current base index, 1 after creation
    int firstbase;     // first base with zones
    int numzones;
    int numsteps;      // of the base's iteration data
    int celldim;
    int physdim;
    vdm_CGNSVLibZone* zones; // 1 .. numzones (entry 0 unused)
    int numfamilies;
    vdm_CGNSVLibFamily* families; // 0 .. numfamilies - 1
    float* timevalues;   // one per step
    int* numberofzones;  // one per step
    char* zonepointers;  // the base's ZonePointers values as read

    // States and results.
    vsy_IntDict* solnames;    // solution name -> state number, in the order first met
    int numstates;
    int statemode;            // 2 when a zone has two vertex or two cell-centred solutions, else 1
    vsy_IntDict* resultnames; // result dataset name -> index + 1
    int firstresult;          // index of the first result dataset

    // Nodes.
    vis_IdTran* equivalence; // zone node index -> merged model node
    vsy_IntDict* zonenames;  // name -> zone index
    int runningnodes;        // zone vertices counted so far
    int givenlayout;         // the zones' elements follow the parts of the given connectivity
    int* multiplicity;       // per model node (1 .. numnodes): zone vertices merged into it
    double* nodecoords;      // per model node: the average of its zone vertices (3 doubles)

    // Properties and interfaces.
    vsy_List* sprops;        // solution properties: the base's descriptive data, or empty
    vsy_HashTable* eprops;   // id -> vis_EProp: zone properties, then periodic interfaces
    int numeprops;
    vsy_HashTable* periodic; // interface key -> vis_EProp (until they join eprops)
    int numperiodic;
    vsy_IntVHash* pairs;     // (lower node, higher node) -> 1 + position in pairlist
    vsy_IntVec* pairlist;    // three ints per recorded pair: the two zone node indices, the key
    int numpairs;
    vis_Units* units;
    vsy_HashTable* coordsys; // kind -> vis_CoordSys

    // Sets and load cases of the boundary conditions (vdm_CGNSVLibBC.cpp). The tables own
    // the sets; the set dictionary names the node sets.
    vsy_Dictionary* sets;      // node-set name -> vis_IdTran
    vsy_IntDict* setparts;     // node-set name -> part id when it was made
    vsy_IntDict* setzonetypes; // node-set name -> zone type + 1
    vsy_HashTable* nodesets;   // id -> vis_IdTran of nodes
    int numnodesets;
    vsy_HashTable* facesets;   // id -> vis_IdTran of (element, face) or (element, edge)
    int numfacesets;
    vsy_HashTable* elemsets;   // id -> vis_IdTran of elements
    int numelemsets;
    vsy_IntDict* bcnames;      // condition name -> id of its element-face or element set
    vsy_HashTable* lcases;     // id -> vis_LCase of the conditions' data sets
    int numlcases;

    // Writer (status 2, vdm_CGNSVLibWrite.cpp).
    int* elemnumbers;     // per model element its CGNS element number, 0 when not written
    int writtenelems;     // CGNS elements written
    int writtennodes;
    int numwrittenmodel;  // elements of the model written
    int wfiletype;        // file type written: 2 ADF (after creation), 1 HDF5
    vsy_IntDict* wsolnames; // solution name -> solution index, in the order written
    float* wtimes;        // time value per solution index
    int numwtimes;

    // Multiple bases.
    int closeguard;
    char basename[81];       // blank-padded to 80 characters
    vsy_IntVec* meshsets;    // dataset index of each further base's MESH.L dataset
    int nummeshsets;
    vdm_CGNSVLib* parent;    // in a library of a further base
    vdm_CGNSVLib* current;   // the record itself, or the library of the further base entered
    int meshindex;           // the MESH.L dataset a further base's library serves
    int loaded;              // a further base's model is read

    // Progress text.
    int openphase;
    char progress[VDM_CGNSVLIB_PROGRESS];
};

vdm_CGNSVLib* vdm_CGNSVLibBegin();
// Initialises a record; a null record is reported ("CGNSVLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be created.
void vdm_CGNSVLib_Construct(vdm_CGNSVLib* lib);
void vdm_CGNSVLib_Destruct(vdm_CGNSVLib* lib);
void vdm_CGNSVLibEnd(vdm_CGNSVLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode, 2
// options, 3 Open, 4 Close, 6 GetNumEntities, 7 the current library's directory, 9
// ReadDataset, 11 SetStatus, 13 Append, 14 the flag (read and cleared), 17 the four
// state-numbering integers, 18 SetConnect, 19 the current library's connectivity, 20
// LibDataset, 23 to 26 the current library's directory queries, 28 GetInteger, 29 GetString,
// 30 number of domains (0), and the writer's 15 WriteModel and 16 WriteState. Slots 5, 8, 21
// and 22 stay empty.
void vdm_CGNSVLibDataFun(vdm_CGNSVLib* lib, vdm_DataFun* datafun);
// Registers the library with the multiplexer as the member of format 26 (it takes the
// connectivity). Call once at start-up.
void vdm_CGNSVLibPlexRegister();

// mode 1 the undefined marker, 2 keep the connectivity; other: SYS_ERROR_ENUM "mode= %d".
void vdm_CGNSVLibSetMode(vdm_CGNSVLib* lib, int mode, int value);
void vdm_CGNSVLibSetOptions(vdm_CGNSVLib* lib, int flags);
// While open SYS_ERROR_OPERATION "status= %d".
void vdm_CGNSVLibSetStatus(vdm_CGNSVLib* lib, int status);
void vdm_CGNSVLibSetStateNumbering(vdm_CGNSVLib* lib, int method, int offset, int a, int b);
// The connectivity to use instead of reading the file's model; while open
// SYS_ERROR_OPERATION "Connect previous set".
void vdm_CGNSVLibSetConnect(vdm_CGNSVLib* lib, vis_Connect* connect);

// Opens a file of type 26 (a domain above 0 refused) and reads its first base with zones.
// In status 2 the file is created for writing and nothing is read.
void vdm_CGNSVLibOpen(vdm_CGNSVLib* lib, int domain, const char* fileName, int type);
void vdm_CGNSVLibClose(vdm_CGNSVLib* lib);
// Appended files go to the multiplexer; a file of several bases refuses them.
void vdm_CGNSVLibAppend(vdm_CGNSVLib* lib, const char* fileName, int type);
// oper 1 enters the further base of library dataset idst (reading its model), 2 and 3 return
// to the first base; other: SYS_ERROR_ENUM "oper= %d".
void vdm_CGNSVLibLibDataset(vdm_CGNSVLib* lib, int oper, int idst);

// Of the current library: entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM
// "entitytype= %d".
void vdm_CGNSVLibGetNumEntities(vdm_CGNSVLib* lib, int enttype, int* count);
// type 1 the open phase; other: SYS_ERROR_ENUM "type= %d".
void vdm_CGNSVLibGetInteger(vdm_CGNSVLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_CGNSVLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_CGNSVLibGetString(vdm_CGNSVLib* lib, int type, char* text);
void vdm_CGNSVLibGetConnect(vdm_CGNSVLib* lib, vis_Connect** connect);
void vdm_CGNSVLibGetLibrary(vdm_CGNSVLib* lib, vdm_Library** library);
// Fills the buffer with the values of dataset idst of the current library; an index outside
// its directory: SYS_ERROR_VALUE "idst= %d".
void vdm_CGNSVLibReadDataset(vdm_CGNSVLib* lib, int idst, void* data);

// Writing (status 2): the model as base "Base" with the unstructured zone "Zone", coordinates,
// one section per part (MIXED, polygons NGON_n "-Pg", the faces of polyhedra that are no
// polygon element NGON_n "-IF", then the polyhedra NFACE_n "-Ph") with its boundary elements
// first, boundary conditions of the boundary elements by zone type and part (ElementList, or
// with option 0x8000 PointList at Vertex), units and the axisymmetry of planar models. Failures: "Dataset type not CGNS", "Model has no connect
// object", "No supported element" and the CGNS library's own with "\nCGNS Error: ".
void vdm_CGNSVLibWriteModel(vdm_CGNSVLib* lib, vis_Model* model);
// One state as fields of the solution "FlowSolution.N" or "FlowSolution.E" followed by the
// identifiers (":%d", ":%d:%d", ":%d:%d:%d"); scalars one field, vectors X, Y, Z, tensors XX,
// YY, ZZ, XY, YZ, XZ. A state without grid functions: SYS_ERROR_NULLOBJECT "GridFun object".
void vdm_CGNSVLibWriteState(vdm_CGNSVLib* lib, vis_RProp* rprop, vis_State* state);

// The kit element index of a zone's element by its CGNS element number (both keys of the
// element-number map of zones with polyhedra; in other zones the number counts from the zone's
// first element); 0 for a number the zone did not turn into an element.
int vdm_CGNSVLib_ZoneElement(vdm_CGNSVLib* lib, int zone, int number);
