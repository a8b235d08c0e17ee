#pragma once
// The reader kit's format library for Fluent case, mesh and data files, text or binary,
// plain or gzip-compressed (kit format code 21). Like every format library it is driven
// through an interface object:
//
//   vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_FLUENTLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.cas", VDM_FLUENTLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_FLUENTLibEnd(lib);
//
// Opening scans the file twice through the section reader (vdm_FLUENTLibio): the first
// pass takes the declarations (zone 0 of the node, cell and face sections), checks every
// face (node count, node and cell numbers) and adds up the face nodes of every cell; the
// second pass reads the nodes, cells, faces, face trees and face pairs, the settings, units,
// materials and domains of the variables section and the zones' names and conditions. The
// cells then become elements assembled from their faces (vis_ShapeAddFace), the zones parts
// and element and face sets, and the model's standard datasets are defined; a dataset read
// serves them from the model objects.
//
// Data files appended to an open library are opened by the kit's multiplexer (vdm_Plex) as
// members of this format: a member gets the case's connectivity and the case's library
// (vdm_FLUENTLibSetObject) before it is opened, builds no model, and keeps its file closed
// between reads (vdm_FLUENTLibReleaseFile, vdm_FLUENTLibReopenFile).
//
// Every operation reports its failures under its own public name, the scan and its section
// handlers under "vdm_FLUENTLib_Open", through the kit's error reporter, and leaves the code
// in the record's flag, which the interface's error slot reads and clears. The flag follows
// the leading library pointer (vsy_ObjectErrorB).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_FLUENTLibio;
struct vdm_FLUENTLibPos;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_FLUENTLwt;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_GProp;
struct vis_IdTran;
struct vis_UProp;
struct vis_Units;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntHash;
struct vsy_IntVec;

enum { VDM_FLUENTLIB_TYPE = 21 };

// Option bits (slot 2).
enum {
    VDM_FLUENTLIB_OPT_DOUBLERESULTS = 0x2, // results in double precision
    VDM_FLUENTLIB_OPT_DOUBLE = 0x10,       // coordinates in double precision
    VDM_FLUENTLIB_OPT_BOUNDARY = 0x10000   // boundary faces as elements of their own
};

// Open states (vdm_FLUENTLibGetInteger type 1).
enum { VDM_FLUENTLIB_STATE_OPENING = 1, VDM_FLUENTLIB_STATE_COMPLETE = 3 };

enum {
    VDM_FLUENTLIB_FILENAME = 1024,
    VDM_FLUENTLIB_VERSION = 13,   // 12 characters and the terminator
    VDM_FLUENTLIB_TITLE = 81,
    VDM_FLUENTLIB_TEXT = 256,     // comment text
    VDM_FLUENTLIB_PROGRESS = 1024,
    VDM_FLUENTLIB_MAXFACENODES = 1024,
    VDM_FLUENTLIB_NAME = 256,     // a dataset name with its terminator
    VDM_FLUENTLIB_MAXVALUES = 256 // values per entity of a listed data field at most
};

// The faces of one face section in a row: from face index `first` to the next run's first (the
// last run's to the last face) they have the section's zone id and boundary-condition type
// (kept in 16 bits).
struct vdm_FLUENTFaceRun
{
    int first;
    int zone;
    short bctype;
};

// A zone of the file: a face zone (entity type 3) or a cell zone (4).
struct vdm_FLUENTZone
{
    int enttype;
    int first;
    int last;
    int type;        // the Fluent zone type (boundary-condition type of a face zone)
    char* name;      // owned; null until a zone section names the zone
    vis_UProp* uprop; // owned; the boundary values of the zone's conditions
    int nuser;
};

struct vdm_FLUENTLib
{
    vdm_Library* library; // the dataset directory, owned
    int ierr;
    int opencode; // 21 while open, 0 when closed
    char filename[VDM_FLUENTLIB_FILENAME];
    char basename[VDM_FLUENTLIB_FILENAME]; // write mode: the file name before its last "."
    int options;
    int doublecoords;   // option 0x10
    int doubleresults;  // option 0x2
    int boundaryfaces;  // option 0x10000
    int fillmode;       // SetMode 1
    int keepconnect;    // SetMode 2: Close leaves the connectivity to the caller
    int status;         // SetStatus: 1 read, 2 write
    int renumber[4];    // slot 17
    int firststep;      // -1 until renumber mode 1 fills them
    int firstsubstep;

    int numnodes;
    int numelems;
    int dimension; // 3 until a dimensions section says 2
    int params[4]; // words 8 .. 11 of "PARAMETER.INT.T"

    // Declarations (zone 0 of the node, cell and face sections); 0 while none was read.
    int declnodes;
    int declcells;
    int declfaces;
    std::int64_t budget; // bytes of the (uncompressed) file: a bound for the declarations

    // Per face, by face index 1 .. numfaces (slot 0 unused), room for facecap.
    int numfaces;
    int facecap;
    int* c0;
    int* c1;
    int* parent;  // face tree: the parent face's id; null without a tree section
    int* partner; // face pairs: the partner face's index; null without a pairs section
    // The zone and boundary-condition type of the faces: a run per face section (a few, not
    // a value per face).
    vdm_FLUENTFaceRun* faceruns;
    int numfaceruns;
    int faceruncap;

    int timestep;
    float flowtime;
    char version[VDM_FLUENTLIB_VERSION];
    char title[VDM_FLUENTLIB_TITLE];

    int numdatasets;
    vdm_FLUENTLibio* io;
    int openstate;
    char progress[VDM_FLUENTLIB_PROGRESS];

    vis_Connect* givenconnect; // SetConnect: a data-file member
    vis_Connect* connect;      // in use
    vis_GProp* gprop;
    vis_Units* units;
    vis_IdTran* elemids;  // element index -> face id of the boundary-face elements
    int* cellelem;        // cell number -> element index (0: none), 0 .. numcells
    vsy_IntHash* membercells; // a member's cell number -> element index
    int numcells;         // cells the per-cell arrays hold (0 .. numcells)
    // Face index -> the face's nodes (a line, triangle, quadrilateral or polygon closed by its
    // first node again): the faces' lists one after another in facenodes (room for
    // facenodecap entries, facenodeused used). facelen holds each face's list length (per
    // face with the arrays above, its slot 0 is 0) and faceblock the start of the list of
    // every 64th face index (0, 64, 128 ...): a list starts after the lists of its block
    // before it, or right after the list of the face read last (facecursor, its start
    // facecursorstart), as the faces are mostly read in order.
    unsigned short* facelen;
    std::int64_t* faceblock;
    int* facenodes;
    std::int64_t facenodecap;
    std::int64_t facenodeused;
    int facecursor;
    std::int64_t facecursorstart;
    vis_IdTran* faceids;  // face index -> face id
    unsigned char* dead;  // per cell: 1 for a cell of a dead zone
    int* cellcount;       // per cell: the sum of (node count + 1) over its faces
    int cellcap;          // entries cellcount holds
    int maxcellref;       // the highest cell number a face names in the first pass ...
    int maxcellface;      // ... and that face's id
    int maxcellseen;      // the highest cell of a cell zone in the first pass
    int passfaces;        // faces the first pass read: the per-face tables are sized for them
    std::int64_t passfacenodes; // and the entries of their node lists

    vsy_IntHash* zonetypes; // zone id -> 3 face zone, 4 cell zone
    vsy_HashTable* zones;   // zone id -> vdm_FLUENTZone
    int numelemsets;
    vsy_HashTable* elemsets; // zone id -> vis_IdTran of element indices
    int numfacesets;
    vsy_HashTable* facesets; // zone id -> vis_IdTran of (element, face) pairs

    int section;   // index of the section being read
    int binary;    // its binary mode: 0 text, 3 single, 4 double precision
    char comment[VDM_FLUENTLIB_TEXT]; // text of the last comment before its first comma
    std::int64_t sectionpos; // the position of the section's "(" (second pass)

    // Result definition (second pass): the data-field sections of one field and location
    // that follow one another are one group; a group names its dataset, and a face dataset
    // collects the (element, face) pairs of its faces until its index is completed.
    int lastrtype;
    int lastfield;
    int lastlocation; // 4 elements, 3 element faces, 2 element edges
    char lastname[VDM_FLUENTLIB_NAME]; // the name the face index was last completed for
    char curname[VDM_FLUENTLIB_NAME];  // the current group's dataset name
    vdm_Dataset* facedataset;    // the face dataset the pending pairs belong to (not owned)
    vdm_FLUENTLibPos* record;    // the current group's read record (owned by its dataset)
    int numindex;                // index datasets defined
    vsy_Dictionary* indexdict;   // index dataset name -> vis_IdTran of (element, face) pairs
    vis_IdTran* pending;         // the pairs of the current face dataset

    vdm_Plex* plex;
    int plexbase; // datasets of the library's own file at the first append

    int nummprops;
    vsy_HashTable* mprops;     // material id -> vis_MProp
    vsy_IntDict* mpropnames;   // material name -> id
    int numeprops;
    vsy_HashTable* eprops;     // property id -> vis_EProp
    vsy_Dictionary* zonematerial; // zone name -> material name (owned copy)
    vsy_IntHash* zonemid;      // zone id -> material id
    vsy_IntHash* zonepid;      // zone id -> element property id
    vsy_IntVec* phases;        // domain id -> phase number
    int ownphases;

    vdm_FLUENTLib* master; // a member's case library (not owned)

    // Writing (status 2): the mesh writer made by the first WriteModel and kept with the
    // model data; the data-file suffixes written so far.
    vis_FLUENTLwt* writer;
    vsy_IntDict* written;
};

vdm_FLUENTLib* vdm_FLUENTLibBegin();
void vdm_FLUENTLibEnd(vdm_FLUENTLib* lib);

// Slots 15 and 16 of a library opened with status 2 (vdm_FLUENTLibWrite.cpp). WriteModel
// writes the model as a Fluent mesh file under the library's file name through the kit's
// mesh writer (kit/writers/fluent/vis_FLUENTLwt.h), which the library keeps for the states.
// WriteState appends a state's cell values to the data file "<base><suffix>.dat" of its
// three identifiers (suffix "", "%04d", "%04d_%04d" or "%04d_%04d_%04d"): a new file starts
// with the grid-size lines, then per field of the data-field table row of its result type
// (one value, the dimension's values, or one field per component) and per cell zone a
// "(300 ...)" section of the cells' values. History and sectioned results write nothing.
// Failures under the operation's name: SYS_ERROR_MEMORY "" (no writer), the writer's own
// code with an empty detail, SYS_ERROR_OPERATION "Model not open" (a state before a
// model), SYS_ERROR_FILE "filename= %s" (a data file that does not open, or a write or
// close that fails).
void vdm_FLUENTLibWriteModel(vdm_FLUENTLib* lib, vis_Model* model);
void vdm_FLUENTLibWriteState(vdm_FLUENTLib* lib, vis_RProp* rprop, vis_State* state);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11
// SetStatus, 13 Append, 14 the flag (read and cleared), 17 the four renumbering integers,
// 18 SetConnect, 19 the connectivity in use, 20 a no-op, 23 to 26 the dataset directory's
// queries, 28 GetInteger, 29 GetString, 30 number of domains (0). Slots 5, 8, 21 and 22 stay
// empty, as do the writers' 15 and 16.
void vdm_FLUENTLibDataFun(vdm_FLUENTLib* lib, vdm_DataFun* datafun);
// Registers the library with the multiplexer as the member of format 21 (it takes the
// connectivity and the appending case library, and its file is released between reads).
void vdm_FLUENTLibPlexRegister();

// mode 1 the fill mode, 2 the keep-connect mode; other: SYS_ERROR_ENUM "mode= %d".
void vdm_FLUENTLibSetMode(vdm_FLUENTLib* lib, int mode, int value);
void vdm_FLUENTLibSetFlags(vdm_FLUENTLib* lib, int flags);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_FLUENTLibSetStatus(vdm_FLUENTLib* lib, int status);
void vdm_FLUENTLibSetStateIds(vdm_FLUENTLib* lib, int mode, int stepoffset, int substepoffset, int spare);
// The connectivity of a data-file member; while open SYS_ERROR_OPERATION "Connect previously
// set".
void vdm_FLUENTLibSetConnect(vdm_FLUENTLib* lib, vis_Connect* connect);
// The case library of a data-file member.
void vdm_FLUENTLibSetObject(vdm_FLUENTLib* lib, void* object);
// Closes the open file (the multiplexer, after a member's open); reopens it by its name
// before a read (nothing when it is open; a name that no longer opens leaves it closed).
void vdm_FLUENTLibReleaseFile(vdm_FLUENTLib* lib);
void vdm_FLUENTLibReopenFile(vdm_FLUENTLib* lib);

// Opens a file of type 21 (domain above 0 refused) and scans it; with status 2 the library
// is open for writing only.
void vdm_FLUENTLibOpen(vdm_FLUENTLib* lib, int domain, const char* fileName, int type);
void vdm_FLUENTLibClose(vdm_FLUENTLib* lib);
void vdm_FLUENTLibAppend(vdm_FLUENTLib* lib, const char* fileName, int type);
// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_FLUENTLibGetNumEntities(vdm_FLUENTLib* lib, int enttype, int* count);
// type 1 the open state; other: SYS_ERROR_ENUM "type= %d".
void vdm_FLUENTLibGetInteger(vdm_FLUENTLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_FLUENTLIB_PROGRESS bytes); other:
// SYS_ERROR_ENUM "type= %d".
void vdm_FLUENTLibGetString(vdm_FLUENTLib* lib, int type, char* text);
void vdm_FLUENTLibGetConnect(vdm_FLUENTLib* lib, vis_Connect** connect);
// Fills the buffer with the values of dataset `index`; an index outside the directory:
// SYS_ERROR_VALUE "idst= %d".
void vdm_FLUENTLibReadDataset(vdm_FLUENTLib* lib, int index, void* data);

// The two-pass scan of an open file (vdm_FLUENTLibScan.cpp); 0 or the code it reported
// under "vdm_FLUENTLib_Open" (also left in the flag).
int vdm_FLUENTLib_Open(vdm_FLUENTLib* lib);
// After the scan: the elements from the faces, parts and sets, boundary-face elements and
// the elements' material and property associations (vdm_FLUENTLibMesh.cpp); 0 or the code
// reported.
int vdm_FLUENTLib_Mesh(vdm_FLUENTLib* lib);
// The face number (from 1) of a face of n nodes on an element, 0 when the element has no
// such face.
int vdm_FLUENTLib_FaceNumber(vis_Connect* connect, int dimension, int element, int faceshape, int n,
                             const int* nodes);
// The shape of face index `index` (-1 for a face of fewer than two nodes or an index
// without a face), its order number (a polygon's list length, else 0) and its node list.
int vdm_FLUENTLib_Face(vdm_FLUENTLib* lib, int index, int* maxi, int* n, const int** nodes);
// The face run that holds face index `index` (at least 1, at most the faces), looked for from
// run `from` on: faces visited in their order find theirs at once.
const vdm_FLUENTFaceRun* vdm_FLUENTLib_FaceRun(const vdm_FLUENTLib* lib, int index, int from = 0);

// What the scan and the model building share: a failure reported under "vdm_FLUENTLib_Open"
// (the detail formatted with one integer; the first failure's code stays in the flag), the
// error of an object the library called taken into the flag, and the ends of the objects of
// the zone and set tables. Fail returns the code.
int vdm_FLUENTLib_Fail(vdm_FLUENTLib* lib, int code, const char* format, int value = 0);
int vdm_FLUENTLib_Taken(vdm_FLUENTLib* lib, void* object);
void vdm_FLUENTLib_EndZone(void* zone);
void vdm_FLUENTLib_EndSet(void* set);
// Inserts an object into a table; false when the table did not keep it (the caller still owns
// it then). The table's error is left for the caller.
bool vdm_FLUENTLib_Keep(vsy_HashTable* table, int key, void* object);

// ------------------------------------------------------------ data fields and results
// (vdm_FLUENTLibData.cpp, the table in vdm_FLUENTLibFields.cpp)

// A row of the data-field table: the Fluent field id and name, the kit result type, a
// component code (-1 none), the qualifier text, the values per entity (0: the section's
// size), the component index (1 .. 6) the field fills, and the read kind: -1 one value per
// entity (a section of a larger size holds every entity's first value, then every second
// ...), -2 all values of an entity together, -3 one component of a vector or tensor whose
// components come from several fields; -4 (no row) node positions.
struct vdm_FLUENTField
{
    int id;
    const char* name;
    int rtype;
    int component;
    const char* qualifier;
    int values;
    int index;
    int kind;
};
enum { VDM_FLUENTLIB_NUMFIELDS = 89 };
// The row of a field id, null when the table has none; the row at 0 .. 88 in id order.
const vdm_FLUENTField* vdm_FLUENTLib_Field(int id);
const vdm_FLUENTField* vdm_FLUENTLib_FieldAt(int row);

// The second pass's handlers, called with the section's index read (level 1): a data-field
// section (kinds 300, 314) becomes or joins a result dataset; a data-file member's node
// section (its header read: zone, first and last node) becomes a node-position dataset. Only
// the headers are read; the bodies are passed over.
void vdm_FLUENTLib_DataField(vdm_FLUENTLib* lib, int kind);
void vdm_FLUENTLib_NodeField(vdm_FLUENTLib* lib, int zone, int first, int last);
// Completes the pending face index when the current name differs from the last completed
// one: an index dataset of the pairs (or an equal one reused), the face dataset resized to
// them and linked by "Link.Index".
void vdm_FLUENTLib_CompleteIndex(vdm_FLUENTLib* lib);
// Reads the values of a result dataset (its read record) into the pre-filled buffer of the
// dataset's type; stops quietly where the file ends or a read fails.
void vdm_FLUENTLib_ReadResult(vdm_FLUENTLib* lib, vdm_Dataset* dataset, vdm_FLUENTLibPos* record, void* data);
// The index dataset's (element, face) pairs; 0 or SYS_ERROR_VALUE for a name without pairs.
int vdm_FLUENTLib_ReadIndex(vdm_FLUENTLib* lib, vdm_Dataset* dataset, int* data, std::int64_t length);

// What the scan's handlers share (vdm_FLUENTLibScan.cpp): the skip to the end of the current
// section (back in decimal text mode), the header group (up to n integers in the mode; the
// number read, -1 without a header group) and the entry into the body (in the section's
// binary mode, or the text mode given; false when there is none).
void vdm_FLUENTLib_SkipSection(vdm_FLUENTLib* lib);
int vdm_FLUENTLib_Header(vdm_FLUENTLib* lib, int mode, int n, int* values);
bool vdm_FLUENTLib_Body(vdm_FLUENTLib* lib, int mode);

// Fluent zone types: the name of an unnamed zone's set ("wall", "zone" above 37, else ""),
// and the kit zone type (0 for the types the table does not name).
const char* vdm_FLUENTLib_ZoneTypeName(int type);
int vdm_FLUENTLib_KitZoneType(int type);
// Kit shapes: of a Fluent cell type (1 .. 7; 0 where none), of a face of n nodes (-1 for 0
// or 1 node).
int vdm_FLUENTLib_CellShape(int celltype);
int vdm_FLUENTLib_FaceShape(int n);
