#pragma once
// The reader kit's format library for PLOT3D files: grid files (kit format code 2), which
// hold the coordinates of one or more blocks, and solution files (kit format code 3), which
// hold flow variables on the nodes of a grid that another library already holds. No reader
// class opens it: the kit's dataset multiplexer creates it for format code 3
// (vdm_PLOT3DLibPlexRegister registers it there) when a solution is appended to an open
// library, and a host that wants a grid creates it itself. It is driven like every format
// library through an interface object:
//
//   vdm_PLOT3DLib* lib = vdm_PLOT3DLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_PLOT3DLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "wing.xyz", VDM_PLOT3DLIB_GRID);
//   vdm_DataFunAppend(df, "wing.q", VDM_PLOT3DLIB_SOLUTION);   // through the multiplexer
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_PLOT3DLibEnd(lib);
//
// The file record (vdm_PLOT3DFile, vdm_PLOT3DFile.cpp) reads every encoding PLOT3D files
// come in: plain binary, Fortran records with 4- or 8-byte markers, text and list text
// ("3*0.5" repeats, commas or blanks between values), either byte order, 4- or 8-byte reals,
// and works out which variant a file is. A grid open (vdm_PLOT3DLibGrid.cpp) makes every
// block a part: structured blocks become lines, quadrilaterals or hexahedra with their sides
// as element edge or face sets "set %d", unstructured blocks triangles and tetrahedra. A
// solution open (vdm_PLOT3DLibSolution.cpp) defines density "DENS", the momentum as "V" and
// the energy "ENERGY_DENSITY" on the nodes of the appending library's model, read from the
// file when a dataset is read.
//
// Binary files are held against their own structure: the record lengths of a record file
// and the size of a plain file decide the dimension count and the precision of reals where
// the value probes alone would misread them (a double-precision file whose values were
// once single-precision reads as 4-byte reals within any bound). Every count read from the
// file is checked against the file's size (64-bit products) before anything is allocated
// for it; a solution must hold exactly as many points as the model has nodes.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears (vsy_ObjectErrorB: the flag follows the leading directory pointer).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_GProp;
struct vsy_HashTable;

// Kit format codes the library opens.
enum { VDM_PLOT3DLIB_GRID = 2, VDM_PLOT3DLIB_SOLUTION = 3 };

// Option bits (slot 2).
enum { VDM_PLOT3DLIB_OPT_DOUBLE = 0x10 }; // node coordinates in double precision

// Open states (vdm_PLOT3DLibGetInteger type 1).
enum {
    VDM_PLOT3DLIB_STATE_NEW = 0,
    VDM_PLOT3DLIB_STATE_OPENING = 1,  // while opening, and after a solution open
    VDM_PLOT3DLIB_STATE_DEFINED = 2,  // a grid's directory is complete
    VDM_PLOT3DLIB_STATE_OPEN = 3      // the grid open ended without interruption
};

// File encodings.
enum {
    VDM_PLOT3D_BINARY = 0,
    VDM_PLOT3D_RECORDS4 = 1, // Fortran records, 4-byte markers
    VDM_PLOT3D_RECORDS8 = 2, // Fortran records, 8-byte markers
    VDM_PLOT3D_TEXT = 3,
    VDM_PLOT3D_LIST = 4      // list text: commas and "n*value" repeats
};

// Block layouts.
enum {
    VDM_PLOT3D_WHOLE = 1,       // x of all points, then y, then z (then blanking)
    VDM_PLOT3D_PLANES = 2,      // x, y and z plane by plane (no detection gives it: a host
                                // asks for it, vdm_PLOT3DLibSetLayout)
    VDM_PLOT3D_UNSTRUCTURED = 3 // points, triangles with tags, tetrahedra
};

// Block modes.
enum { VDM_PLOT3D_DETECT = 0, VDM_PLOT3D_SINGLE = 1, VDM_PLOT3D_MULTIPLE = 2 };

enum {
    VDM_PLOT3D_PLAUSIBLE = 1000000, // largest plausible count of the file's head
    VDM_PLOT3D_TOKEN = 256,         // longest number token of text files
    VDM_PLOT3DLIB_PATH = VSY_PATH_BYTES,
    VDM_PLOT3DLIB_PROGRESS = 256
};

// What the save and restore of the file record keep: the position and the reader state.
struct vdm_PLOT3DFileState
{
    std::int64_t position;
    int newline;
    std::int64_t tokenpos;
    int repeat;
    double repeatreal;
    int repeatint;
    std::int64_t recordread;
    std::int64_t recordlength;
};

// The open file and the state of its readers. The stream comes first, so that the kit's
// shared vdm_FileSeek, vdm_FileTell and vdm_FileClose (kit/formats/ideas/vdm_File.h) serve it.
struct vdm_PLOT3DFile
{
    std::FILE* stream;  // opened "rb"; null when closed
    int swap;           // every binary value has its bytes reversed
    int encoding;       // VDM_PLOT3D_BINARY ... VDM_PLOT3D_LIST
    int single;         // binary reals are 4 bytes (else 8)
    std::int64_t size;  // bytes of the file
    // List text: the current line (any length, owned), where the next token starts.
    int newline;        // the next token needs a new line
    char* line;
    std::int64_t linecap;
    std::int64_t linelength;
    std::int64_t tokenpos;
    int repeat;         // further copies of the value being repeated
    double repeatreal;
    int repeatint;
    // Records: bytes read of the current record and its length.
    std::int64_t recordread;
    std::int64_t recordlength;
    vdm_PLOT3DFileState saved;
    char* savedline;    // the line at the save (list text), owned
    std::int64_t savedcap;
    std::int64_t savedlength;
};

void vdm_PLOT3DFile_Construct(vdm_PLOT3DFile* file);
// Closes the stream and frees the line buffers.
void vdm_PLOT3DFile_Destruct(vdm_PLOT3DFile* file);
// Opens the file "rb" (UTF-8 name) and takes its size; *error 1 when it cannot.
void vdm_PLOT3DFile_Open(vdm_PLOT3DFile* file, const char* name, int* error);
// Position 0, no token, empty line, no repeat, a new line due, no record.
void vdm_PLOT3DFile_Rewind(vdm_PLOT3DFile* file);
void vdm_PLOT3DFile_Save(vdm_PLOT3DFile* file);
void vdm_PLOT3DFile_Restore(vdm_PLOT3DFile* file);
// Finds the encoding, the byte order and (when *blockmode is 0) the block mode; when *ndim
// is 0 on entry, also the dimension count (1, 2 or 3) and the layout. Leaves the stream
// after the block count (multiple blocks) or at the start of the file (one block).
void vdm_PLOT3DFile_Detect(vdm_PLOT3DFile* file, int* blockmode, int* layout, int* ndim, int* nblocks, int* error);
// n values in the file's encoding; *error 1 on failure (nothing reported).
void vdm_PLOT3DFile_ReadInts(vdm_PLOT3DFile* file, std::int64_t n, int* values, int* error);
// Reals into 4-byte (single flag set) or 8-byte values; text is converted to either.
void vdm_PLOT3DFile_ReadReals(vdm_PLOT3DFile* file, std::int64_t n, void* values, int* error);
// Passes n reals (or n integers) over without keeping them.
void vdm_PLOT3DFile_SkipValues(vdm_PLOT3DFile* file, std::int64_t n, int integers, int* error);
// Block dimensions: per block ndim integers (layouts 1 and 2) or three (layout 3) into ni,
// nj, nk; values not read stay 1.
void vdm_PLOT3DFile_ReadDims(vdm_PLOT3DFile* file, int layout, int ndim, int nblocks, int* ni, int* nj, int* nk,
                             int* error);
// Solution dimensions: per block ndim integers, then for solution kind 1 the variable count
// (4 in two dimensions, 5 in three); any other kind reads one integer more per block.
void vdm_PLOT3DFile_ReadSolutionDims(vdm_PLOT3DFile* file, int kind, int ndim, int nblocks, int* ni, int* nj,
                                     int* nk, int* nvar, int* error);
// Reads n reals ahead and returns: *flag 1 when they were read and lie within -limit ..
// limit (a NaN passes).
void vdm_PLOT3DFile_ProbeSingle(vdm_PLOT3DFile* file, double limit, std::int64_t n, void* buffer, int* flag);
// Reads n integers ahead and returns: *flag 1 when they were read and lie within -bound ..
// bound.
void vdm_PLOT3DFile_ProbeIblank(vdm_PLOT3DFile* file, int bound, std::int64_t n, int* buffer, int* flag);
// Records: the length of the next record without moving (-1 when there is none or the
// current record is not finished).
std::int64_t vdm_PLOT3DFile_PeekRecord(vdm_PLOT3DFile* file);
// 1 when the byte counts as a text byte of a PLOT3D text file.
int vdm_PLOT3DFile_IsText(int byte);

struct vdm_PLOT3DLib
{
    // The directory comes first, the flag after it, as in the other format libraries.
    vdm_Library* library;
    int ierr;
    int opentype; // 0 closed, else the type given to Open
    char basename[VDM_PLOT3DLIB_PATH];
    int options;
    int doubleprec;  // option 0x10
    int mode1;       // SetMode 1
    int keepconnect; // SetMode 2
    int status;      // 1
    int params[4];   // slot 17: numbering kind and values
    int bases[3];    // numbering bases, -1 until used
    int numnodes;
    int numelems;
    int ndim;        // 0 until detected
    vdm_PLOT3DFile file;
    int numdatasets;
    int varrtype;    // result type of a variable file: 28 "UNKNOWN"
    int state;
    char progress[VDM_PLOT3DLIB_PROGRESS];
    int blockmode;
    int layout;
    int planes;      // the host reads its grids plane by plane (vdm_PLOT3DLibSetLayout)
    int iblank;      // the grid carries blanking values
    int nblocks;
    int single;      // reals are 4 bytes
    int* ni;         // per block, owned
    int* nj;
    int* nk;
    int* nvar;
    std::int64_t largest;  // most points of one block
    int largestvar;        // most variables of one block
    int kind;              // solution kind: 1 five (in two dimensions four) variables per node
    std::int64_t datastart; // file position of the first block's values in a solution file
    int headreals;         // reals before each solution block's values (4), or ...
    int headbytes;         // ... bytes passed over instead (a head of one 4-byte word)
    vdm_PLOT3DFileState datastate; // the reader's state at the data start
    vis_Connect* given;    // not owned
    vis_Connect* connect;  // in use; owned after a grid open
    vis_GProp* gprop;
    int owndatasets;
    vdm_Plex* plex;
    void (*progressfun)(vdm_PLOT3DLib* lib, void* userdata);
    void* userdata;
    int interrupt;
    vsy_HashTable* sets;   // boundary sets (vis_IdTran) by set number
};

// Life cycle. Begin: a new closed library, null without memory ("PLOT3DLib",
// SYS_ERROR_MEMORY, "Creation Failure" reported). End: closes an open library, frees all.
vdm_PLOT3DLib* vdm_PLOT3DLibBegin();
void vdm_PLOT3DLib_Construct(vdm_PLOT3DLib* lib);
void vdm_PLOT3DLib_Destruct(vdm_PLOT3DLib* lib);
void vdm_PLOT3DLibEnd(vdm_PLOT3DLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the directory, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 17 the four integers, 18
// SetConnect, 19 the connectivity, 20 a no-op, 23 to 26 the directory's queries, 28
// GetInteger, 29 GetString, 30 number of domains (0).
void vdm_PLOT3DLibDataFun(vdm_PLOT3DLib* lib, vdm_DataFun* datafun);
// Registers the library with the kit's dataset multiplexer as the member of format code 3
// (it takes the appending library's connectivity). Call once at start-up.
void vdm_PLOT3DLibPlexRegister();

// mode 1 and 2 store their value; other: SYS_ERROR_ENUM "mode= %d".
void vdm_PLOT3DLibSetMode(vdm_PLOT3DLib* lib, int mode, int value);
void vdm_PLOT3DLibSetOptions(vdm_PLOT3DLib* lib, int flags);
// Status 1 only (else SYS_ERROR_VALUE), only while closed (else SYS_ERROR_OPERATION);
// both "status= %d".
void vdm_PLOT3DLibSetStatus(vdm_PLOT3DLib* lib, int status);
void vdm_PLOT3DLibSetParams(vdm_PLOT3DLib* lib, int kind, int a, int b, int c);
// While closed; open: SYS_ERROR_OPERATION "Connect previously set".
void vdm_PLOT3DLibSetConnect(vdm_PLOT3DLib* lib, vis_Connect* connect);
// The layout of the grid files the library opens from now on: VDM_PLOT3D_PLANES reads them
// as three-dimensional blocks given plane by plane (the values of a plane file match those
// of a whole-block file, so no detection can tell the two apart: the host has to know);
// VDM_PLOT3D_WHOLE (the initial choice) leaves the layout to the detection. Solution files
// are not concerned. While closed; open: SYS_ERROR_OPERATION "layout= %d"; another layout:
// SYS_ERROR_VALUE "layout= %d".
void vdm_PLOT3DLibSetLayout(vdm_PLOT3DLib* lib, int layout);
void vdm_PLOT3DLibGetConnect(vdm_PLOT3DLib* lib, vis_Connect** connect);

// Opens a grid (type 2) or a solution (type 3; needs a given connectivity). Domain above 0:
// "Multiple domains not supported"; open: "Library already open"; a file that does not
// open: SYS_ERROR_FILE "filename= %s". Another type leaves the library open with no
// dataset. A failed read reports under the reading operation's name and leaves the
// library open without datasets; Close releases it.
void vdm_PLOT3DLibOpen(vdm_PLOT3DLib* lib, int domain, const char* path, int type);
// Closed: SYS_ERROR_OPERATION "Library not open".
void vdm_PLOT3DLibClose(vdm_PLOT3DLib* lib);
// A file of any appendable format through the multiplexer, on the connectivity in use.
void vdm_PLOT3DLibAppend(vdm_PLOT3DLib* lib, const char* path, int type);
// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_PLOT3DLibGetNumEntities(vdm_PLOT3DLib* lib, int entitytype, int* count);
// type 1 the state; other: SYS_ERROR_ENUM "type= %d".
void vdm_PLOT3DLibGetInteger(vdm_PLOT3DLib* lib, int type, int* value);
// type 2 the progress text (VDM_PLOT3DLIB_PROGRESS bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_PLOT3DLibGetString(vdm_PLOT3DLib* lib, int type, char* text);
// 0 .. number of datasets - 1 (else SYS_ERROR_VALUE "idst= %d"): the library's own from the
// grid or the solution file, appended ones through the multiplexer.
void vdm_PLOT3DLibReadDataset(vdm_PLOT3DLib* lib, int index, void* data);

// The reading (vdm_PLOT3DLibGrid.cpp, vdm_PLOT3DLibSolution.cpp): the opens report under
// their own names and return 0 or the code; the reads fill the dataset's buffer.
int vdm_PLOT3DLib_OpenGrid(vdm_PLOT3DLib* lib);
int vdm_PLOT3DLib_OpenSolution(vdm_PLOT3DLib* lib);
void vdm_PLOT3DLib_ReadGrid(vdm_PLOT3DLib* lib, int index, void* data);
void vdm_PLOT3DLib_ReadSolution(vdm_PLOT3DLib* lib, int index, void* data);
// The progress function, when one is set; 1 when the interrupt flag was then set (and is
// cleared), 0 otherwise.
int vdm_PLOT3DLib_Interrupt(vdm_PLOT3DLib* lib);
// A failure under the name (the detail formatted): the flag set, the code returned.
int vdm_PLOT3DLib_Fail(vdm_PLOT3DLib* lib, const char* name, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Structured cells: the node numbers of line i, quadrilateral (i, j) and hexahedron
// (i, j, k) of a block of ni x nj (x nk) points whose nodes follow o nodes.
void vdm_PLOT3DLib_LineNodes(int o, int i, int* nodes);
void vdm_PLOT3DLib_QuadNodes(int o, int ni, int i, int j, int* nodes);
void vdm_PLOT3DLib_HexNodes(int o, int ni, int nj, int i, int j, int k, int* nodes);
// Topology (shape, 0, 0, 0), node list and associations 3 (part), 10 (user id: the index),
// 0 (element kind) and 12 (special type) of an element.
void vdm_PLOT3DLib_SetElement(vdm_PLOT3DLib* lib, int index, int shape, const int* nodes, int kind, int special,
                              int part);
