#pragma once
// The reader kit's format library for binary Tecplot data files of versions 71 to 112 (110
// excepted; kit format code 23). Like every format library it is driven through an
// interface object:
//
//   vdm_TecplotLib* lib = vdm_TecplotLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_TecplotLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "flow.plt", VDM_TECPLOTLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_TecplotLibEnd(lib);
//
// Opening reads the whole file once (vdm_TecplotLibRead.cpp): the head ("#!TD", the
// version, the byte order), the header section (title, variable names, one record per
// zone) and the data section zone by zone. Every zone keeps, per variable, its data format
// and the file position of its values; coordinates, user ids and connectivity are read at
// once and become nodes and elements of the connectivity (vdm_TecplotLibModel.cpp): ordered
// zones as lines, quadrilaterals or hexahedra, finite-element zones with their shape,
// polygon and polyhedron zones assembled from their faces, child zones on their parent
// zone's nodes. Zones with a connectivity of their own start a group; zones sharing it are
// further states of the group. The result variables become one result dataset per
// quantity and state (U, V, W one Velocity); their values are read from the file when a
// dataset is read, in bulk per zone and variable, each in the zone's own data format.
//
// Every count read from the file is checked against the file's size before anything is
// allocated for it; a file that ends inside a zone's data still opens with what was read
// before, and a warning (code 0) names the zone.
//
// Every operation reports its failures under its own public name, the reading under
// "vdm_TecplotLib_Open", through the kit's error reporter, and leaves the code in the
// record's flag, which the interface's error slot reads and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vdm_TecplotWriter;
struct vis_Connect;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_GProp;
struct vsy_IntDict;

enum { VDM_TECPLOTLIB_TYPE = 23 };

// Option bits (slot 2).
enum {
    VDM_TECPLOTLIB_OPT_DOUBLERESULTS = 0x2, // result datasets in double precision
    VDM_TECPLOTLIB_OPT_DOUBLE = 0x10,       // coordinates in double precision
    VDM_TECPLOTLIB_OPT_POLYSHAPES = 0x20000 // face-based zones as standard shapes where possible
};

// Open phases (GetInteger type 1).
enum {
    VDM_TECPLOTLIB_PHASE_READING = 1,
    VDM_TECPLOTLIB_PHASE_MODEL = 2,
    VDM_TECPLOTLIB_PHASE_RESULTS = 3
};

enum {
    VDM_TECPLOTLIB_FILENAME = 1024,
    VDM_TECPLOTLIB_TITLE = 2052,
    VDM_TECPLOTLIB_PROGRESS = 260,
    VDM_TECPLOTLIB_NAME = 260,      // a variable or zone name: 257 characters and more
    VDM_TECPLOTFILE_BUFFER = 4096,
    VDM_TECPLOT_LOCATION_ELEM = 2000,
    VDM_TECPLOT_LOCATION_NODE = 3000
};

// Variable roles (settled from the names in file order).
enum {
    VDM_TECPLOT_ROLE_RESULT = 0,
    VDM_TECPLOT_ROLE_X = 1,
    VDM_TECPLOT_ROLE_Y = 2,
    VDM_TECPLOT_ROLE_Z = 3,
    VDM_TECPLOT_ROLE_NODEID = 4,
    VDM_TECPLOT_ROLE_ELEMID = 5
};

// The open file: buffered reads of the file's byte order.
struct vdm_TecplotFile
{
    int ierr;
    std::FILE* file;
    std::int64_t size;   // bytes of the file
    int swap;            // 1: every 4- and 8-byte value is reversed
    char versionText[5]; // "V112"
    int version;
    int numNames;
    char** names; // the variable names in file order, owned
    unsigned char buffer[VDM_TECPLOTFILE_BUFFER];
    int bufferPos;  // next unread byte
    int bufferFill; // bytes in the buffer
    std::int64_t bufferStart; // file position of buffer[0]
};

vdm_TecplotFile* vdm_TecplotFileBegin();
void vdm_TecplotFileEnd(vdm_TecplotFile* file);
// Opens "rb" (UTF-8 name); false when it cannot be opened or its size not taken.
bool vdm_TecplotFileOpenRead(vdm_TecplotFile* file, const char* fileName);
void vdm_TecplotFileClose(vdm_TecplotFile* file);
// Up to n bytes; the number copied (fewer at the end of the file).
std::int64_t vdm_TecplotFileRead(vdm_TecplotFile* file, std::int64_t n, void* destination);
// n 4-byte (8-byte) words in the file's byte order; fewer bytes set *error to 1.
void vdm_TecplotFileReadInts(vdm_TecplotFile* file, std::int64_t n, std::int32_t* destination, int* error);
void vdm_TecplotFileReadFloats(vdm_TecplotFile* file, std::int64_t n, float* destination, int* error);
void vdm_TecplotFileReadDoubles(vdm_TecplotFile* file, std::int64_t n, double* destination, int* error);
// n values of a Tecplot data format (1 Float, 2 Double, 3 LongInt, 4 ShortInt, 5 Byte,
// 6 Bit: one byte each) as doubles; the number read (fewer at the end of the file).
std::int64_t vdm_TecplotFileReadValues(vdm_TecplotFile* file, int format, std::int64_t n, double* destination);
// A string of 4-byte characters ended by 0: the low bytes of at most 257 characters (the
// rest stays in the file), trailing blanks, line feeds and carriage returns cut. The end
// of the file before the 0 sets *error.
void vdm_TecplotFileReadString(vdm_TecplotFile* file, char* destination, int* error);
std::int64_t vdm_TecplotFileTell(vdm_TecplotFile* file);
void vdm_TecplotFileSeek(vdm_TecplotFile* file, std::int64_t position, int* error);
// Bytes left from the logical position to the end of the file.
std::int64_t vdm_TecplotFileLeft(vdm_TecplotFile* file);
// From the logical position, 4-byte words until kind 1: the zone marker (2); kind 3: the
// zone marker (2) or the end-of-header marker (3); 1 at the end of the file.
int vdm_TecplotFileFindMarker(vdm_TecplotFile* file, int kind);
// "#!TD", the version text and the byte-order integer: 0, or 12 for a bad head.
int vdm_TecplotFileReadMagic(vdm_TecplotFile* file);
// The byte size of a data format (1 .. 6); 0 for any other value.
int vdm_TecplotFormatSize(int format);
// The kit data type of a data format: 2 Float, 4 Double, 10 LongInt, 9 ShortInt, 3 Byte
// and Bit; 0 for any other value.
int vdm_TecplotFormatType(int format);

// A zone of the file, in file order.
struct vdm_TecplotZone
{
    char name[VDM_TECPLOTLIB_NAME];
    int femzone;    // 1 finite-element zone, 0 ordered
    int feaspec;    // boundary-condition index, -1 none
    int datapack;   // 1 point, 0 block packing
    int parentzone; // 0-based, -1 none
    int ijk[3];
    int numnode;
    int numelem;
    int shpelem;    // kit shape of the cells
    int zonetype;   // Tecplot zone type (0 for files of version 100 and below)
    int numface;
    int totfacenode;
    float time;     // solution time (version 105 and later)
    int sharezone;  // zone (0-based) whose connectivity it shares, -1 its own
    int stanode;    // nodes (elements) of the connectivity before the zone's
    int staelem;
    int hasdata;    // its data section was read
    int isparent;   // some zone names it as its parent
    int partid;
    int ownconn;    // a finite-element zone whose connectivity arrays follow its values
    std::int64_t connpos; // file position of its connectivity arrays
    int* locvar;    // per variable: 0 node, 1 cell-centred values
    int* fmtvar;    // per variable: data format (1 .. 6), 0 before the data section
    int* shrvar;    // per variable: zone (0-based) it is shared with, -1 none
    int* pasvar;    // per variable: 1 passive
    std::int64_t* lncvar; // per variable: file position of its values (the zone's values
                          // for point packing), 0 none
    std::int64_t pointsize; // point packing: bytes of one point record
    int* childmap;  // child zone: connectivity node of each point, else null
};

// A parent zone's node by its single-precision position (the bit patterns, -0 as 0), for
// the exact lookup of a child zone's points.
struct vdm_TecplotPoint
{
    std::uint32_t x, y, z;
    int node;
};

// The nodes of a parent zone sorted by position (then node number), while the file is read.
struct vdm_TecplotParent
{
    int count;
    vdm_TecplotPoint* points;
};

// The user pointer of every result dataset.
struct vdm_TecplotVar
{
    int var[9];   // variable number (1-based) of component 1 .. 9; 0 none
    int numComp;
    int dataType; // kit data type of the variable's data format
    int location; // 2000 element, 3000 node values
    int state;
};

vdm_TecplotVar* vdm_TecplotVarBegin();
void vdm_TecplotVarEnd(vdm_TecplotVar* var);
void vdm_TecplotVarDef(vdm_TecplotVar* var, int dataType, int location);
void vdm_TecplotVarSetComp(vdm_TecplotVar* var, int comp, int variable);
void vdm_TecplotVarSetState(vdm_TecplotVar* var, int state);
void vdm_TecplotVarGetState(vdm_TecplotVar* var, int* state);
void vdm_TecplotVarGet(vdm_TecplotVar* var, int* vars, int* numComp, int* dataType, int* location);

struct vdm_TecplotLib
{
    vdm_Library* library; // the dataset directory, owned (first: the interface's directory slots)
    int errorCode;
    int openType; // 0 closed, 23 open
    char fileName[VDM_TECPLOTLIB_FILENAME];
    int optionFlags;
    int doubleCoords;
    int doubleResults;
    int readMode;
    int keepConnect;
    int status; // 1 read
    int params[4];
    int firstIndex[2];
    int numNodes;
    int numElems;
    int intParam3;
    int dimension;
    int intParam8, intParam9, intParam10;
    int polyToShapes;
    int numVars;
    char versionText[12];
    char title[VDM_TECPLOTLIB_TITLE];
    int numDatasets;
    vdm_TecplotFile* file;
    int* varRole;        // per variable: VDM_TECPLOT_ROLE_*
    int coordVar[3];     // 0-based variable of X, Y, Z; -1 none
    int nodeIdVar;       // -1 none
    int elemIdVar;
    int numZones;
    int zoneCap;
    vdm_TecplotZone* zones;
    int boundary;        // some zone carries a recognised boundary condition
    int numGroups;
    int* zoneState;      // per zone
    int numStates;
    vis_Connect* givenConnect;
    vis_GProp* gprop;
    vis_Connect* connect;
    int plexBase;
    vdm_Plex* plex;
    vdm_TecplotParent* parents; // per zone: a parent zone's sorted nodes (count 0 else)
    int numParts;
    vsy_IntDict* partIds;      // zone name -> part id
    int phase;
    char progressText[VDM_TECPLOTLIB_PROGRESS];
    int truncated;             // the data section ended inside a zone
    std::int64_t fileNodes;    // nodes made from this file's zones
    vdm_TecplotWriter* writer; // write status: the writer's scratch file and tables, owned
};

vdm_TecplotLib* vdm_TecplotLibBegin();
void vdm_TecplotLibEnd(vdm_TecplotLib* lib);
// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus,
// 13 Append, 14 the flag (read and cleared), 17 the four index integers, 18 SetConnect, 19
// the connectivity, 20 a no-op, 23 to 26 the directory's queries, 28 GetInteger, 29
// GetString, 30 number of domains (0).
void vdm_TecplotLibDataFun(vdm_TecplotLib* lib, vdm_DataFun* datafun);
// Registers the library with the multiplexer as the member of format 23.
void vdm_TecplotLibPlexRegister();

void vdm_TecplotLibSetMode(vdm_TecplotLib* lib, int mode, int value);
void vdm_TecplotLibSetFlags(vdm_TecplotLib* lib, int flags);
void vdm_TecplotLibSetStatus(vdm_TecplotLib* lib, int status);
void vdm_TecplotLibSetParams(vdm_TecplotLib* lib, int mode, int base1, int base2, int base3);
void vdm_TecplotLibSetConnect(vdm_TecplotLib* lib, vis_Connect* connect);
void vdm_TecplotLibOpen(vdm_TecplotLib* lib, int domain, const char* fileName, int type);
void vdm_TecplotLibClose(vdm_TecplotLib* lib);
void vdm_TecplotLibAppend(vdm_TecplotLib* lib, const char* fileName, int type);
void vdm_TecplotLibGetNumEntities(vdm_TecplotLib* lib, int enttype, int* count);
void vdm_TecplotLibGetInteger(vdm_TecplotLib* lib, int type, int* value);
void vdm_TecplotLibGetString(vdm_TecplotLib* lib, int type, char* text);
void vdm_TecplotLibGetConnect(vdm_TecplotLib* lib, vis_Connect** connect);
void vdm_TecplotLibReadDataset(vdm_TecplotLib* lib, int index, void* data);

// The Tecplot writer (vdm_TecplotLibWrite.cpp), in any status other than 1: Open creates the
// output (SYS_ERROR_FILE "filename= %s" under "vdm_TecplotLibOpen") and the scratch native
// file "<output>.vdm"; WriteModel (slot 15) and WriteState (slot 16) save the model and the
// node and element results into the scratch file (SYS_ERROR_OPERATION "Library not open"
// without an open writer; SYS_ERROR_NULLOBJECT "Connect object" for a model without mesh);
// Close writes the version-112 file: zones by part and shape, one set of zones per state,
// later states sharing the first's coordinates and connectivity, every result component a
// variable (passive where a state lacks the result). Close reports SYS_ERROR_OPERATION
// "Invalid node in element= %d, ix[%d]= %d" and "Invalid adjacent elements on face
// [%d-%d-%d]", and SYS_ERROR_FILE "Unable to write file= %s" when the output cannot be
// written whole (a full disk); the scratch file is removed in every case.
void vdm_TecplotLibWriteModel(vdm_TecplotLib* lib, vis_Model* model);
void vdm_TecplotLibWriteState(vdm_TecplotLib* lib, vis_RProp* rprop, vis_State* state);
int vdm_TecplotLib_OpenWrite(vdm_TecplotLib* lib, const char* fileName);
int vdm_TecplotLib_CloseWrite(vdm_TecplotLib* lib);
void vdm_TecplotLib_FreeWriter(vdm_TecplotLib* lib);

// Reads the open file into the model and the directory (vdm_TecplotLibRead.cpp); 0 or the
// code reported under "vdm_TecplotLib_Open".
int vdm_TecplotLib_Open(vdm_TecplotLib* lib);
// A failure under "vdm_TecplotLib_Open" (the detail formatted); the code is returned and
// kept in the flag when it is the first.
int vdm_TecplotLib_Fail(vdm_TecplotLib* lib, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The file ends inside a zone's data: the warning (code 0) naming the zone; the data
// section ends there.
void vdm_TecplotLib_Truncated(vdm_TecplotLib* lib, const vdm_TecplotZone* z);

// Model building (vdm_TecplotLibModel.cpp): the nodes and elements of a zone whose data
// section was read; at the end of the file the states and the datasets. 0 or the code
// reported.
int vdm_TecplotLib_ZoneModel(vdm_TecplotLib* lib, int zone);
int vdm_TecplotLib_Finish(vdm_TecplotLib* lib);
// Reads `count` values of variable v (0-based) of zone z (0-based) from its first value on,
// following shared variables to the zone that holds them, into doubles; the number read
// (short where the file ends). A passive variable reads none.
std::int64_t vdm_TecplotLib_ReadVar(vdm_TecplotLib* lib, int z, int v, std::int64_t first, std::int64_t count,
                                    double* values);
// Fills the result dataset's buffer (the dataset's data type) from the zones of its state.
void vdm_TecplotLib_ReadResult(vdm_TecplotLib* lib, const vdm_TecplotVar* var, int rows, int datatype,
                               std::int64_t length, void* data);

// Variable name to result quantity: result type, component count, component (1-based),
// extra text (a buffer of VDM_TECPLOTLIB_NAME bytes) and section (0 none).
void vdm_TecplotLib_VarType(const char* name, int* rtype, int* numComp, int* comp, char* extra, int* section);
