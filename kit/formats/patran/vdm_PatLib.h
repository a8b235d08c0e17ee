#pragma once
// The reader kit's format library for Patran files: the neutral file (kit format code 20),
// a fixed-column text file of packets holding a model, and the nodal and element result
// files (kit format code 4), fixed-column text files of one value table each, read on the
// model of another library. The kit's dataset multiplexer creates the library for format
// code 4 (vdm_PatLibPlexRegister registers it there) when a result file is appended to an
// open library; a host that wants a neutral model creates it itself:
//
//   vdm_PatLib* lib = vdm_PatLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_PatLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.out", VDM_PATLIB_NEUTRAL);
//   vdm_DataFunAppend(df, "disp.nod", VDM_PATLIB_RESULT);   // through the multiplexer
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_PatLibEnd(lib);
//
// The neutral file is read in two passes (vdm_PatLibNeutral.cpp): the first takes nodes,
// elements, coordinate frames, named components, title and summary and turns element node
// ids into indices; the second takes materials, element properties, loads, prescribed
// values, temperatures and multipoint constraints, which refer to nodes and elements by
// id, and defines the dataset directory. A result file (vdm_PatLibResult.cpp) defines one
// dataset of at most six components on the nodes or elements of the given model; its
// values are read from the file when the dataset is read.
//
// Every count read from a card is held against the file's size before anything is sized
// from it; fields are read in the C locale, blank fields as 0. An element of more than 64
// nodes, a bar of fewer than 2 or more than 7 nodes and a shape code outside 1 to 8 fail
// the open ("Skip"): the model would otherwise take elements the kit cannot describe.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears (vsy_ObjectErrorB: the flag follows the leading directory pointer).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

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
struct vsy_DblVec;
struct vsy_HashTable;
struct vsy_IntVec;

// Kit format codes the library opens.
enum { VDM_PATLIB_NEUTRAL = 20, VDM_PATLIB_RESULT = 4 };

// Option bits (slot 2).
enum { VDM_PATLIB_OPT_DOUBLE = 0x10 }; // node coordinates in double precision

// Open states (vdm_PatLibGetInteger type 1).
enum {
    VDM_PATLIB_STATE_NEW = 0,
    VDM_PATLIB_STATE_OPENING = 1, // while opening, and after a result-file open
    VDM_PATLIB_STATE_DEFINED = 2, // a neutral file's directory is complete
    VDM_PATLIB_STATE_OPEN = 3     // the neutral open ended without interruption
};

enum {
    VDM_PATLIB_PATH = VSY_PATH_BYTES,
    VDM_PATLIB_PROGRESS = 256,
    VDM_PATLIB_HEADCHARS = 81,  // characters of a header card, line 2 and result records
    VDM_PATLIB_CARDCHARS = 254, // characters of a data card and of a title line
    VDM_PATLIB_CARD = 256,      // bytes of the card buffer
    VDM_PATLIB_WORD = 32,       // bytes of a summary word
    VDM_PATLIB_TITLE = 83,      // bytes of a title line
    VDM_PATLIB_COLUMNS = 200,   // most columns of a result record
    VDM_PATLIB_MAXNODES = 64    // most nodes of an element
};

// The open text file. The stream comes first, so that the kit's shared vdm_FileSeek,
// vdm_FileTell and vdm_FileClose (kit/formats/ideas/vdm_File.h) serve it.
struct vdm_PatFile
{
    std::FILE* stream; // opened "rb"; null when closed
    std::int64_t size; // bytes of the file when it was opened
    int failed;        // a card was missing (the end of the file came first)
};

struct vdm_PatLib
{
    // The directory comes first, the flag after it, as in the other format libraries.
    vdm_Library* library;
    int ierr;
    int opentype; // 0 closed, else the type given to Open
    char path[VDM_PATLIB_PATH];
    char basename[VDM_PATLIB_PATH];
    int options;
    int doubleprec;  // option 0x10
    int mode1;       // SetMode 1
    int keepconnect; // SetMode 2
    int status;      // 1; 2 opens without reading
    int params[4];   // slot 17: numbering kind and values
    int bases[3];    // numbering bases, -1 until used
    int numnodes;
    int numelems;
    int dof;         // degrees of freedom per node: 6 after a neutral open
    int ndim;        // 2, or 3 once a node has a z other than 0
    int analysis;    // 1, or 2 once a heat packet carried data
    int nodecount;   // running counts while the neutral file is read
    int elemcount;
    int header[8];   // ID, IV, KC, N1, N2, N3, N4, N5 of the current packet
    vdm_PatFile file;
    char card[VDM_PATLIB_CARD];
    char words[3][VDM_PATLIB_WORD];   // the summary card's words
    char titles[3][VDM_PATLIB_TITLE]; // neutral title; result title and subtitles
    int records;     // result records (line 2 of a nodal file)
    int columns;     // result columns (NWIDTH)
    float values[VDM_PATLIB_COLUMNS];
    std::int64_t datastart;
    int numdatasets;
    int complimit;   // 6: most components a result dataset takes
    int colmap[VDM_PATLIB_COLUMNS]; // component j takes column colmap[j] (1-based)
    int resultkind;  // 1 or 2 the nodal reader, else the element reader; 2
    int rtype;       // 1, the kit's "D" result type
    int rflag;       // 0
    int components;  // min(columns, component limit)
    int state;
    char progress[VDM_PATLIB_PROGRESS + VDM_PATLIB_PATH];
    vis_Connect* given;   // not owned
    vis_Connect* connect; // in use; owned after a neutral open
    vis_GridFun* gridfun; // made with an owned connectivity
    vis_GProp* gprop;
    vis_IdTran* nodeids;  // index 1..n to user id
    vis_IdTran* elemids;
    vdm_ConnMap* connmap;
    vsy_IntVec* mpcnodes; // the terms of one constraint equation
    vsy_IntVec* mpcdofs;
    vsy_DblVec* mpccoefs;
    int numelemsets;
    int numnodesets;
    vsy_HashTable* elemsets; // vis_IdTran by component id
    vsy_HashTable* nodesets;
    vsy_HashTable* coordsys; // vis_CoordSys by frame id
    vsy_HashTable* mprops;   // vis_MProp by material id
    vsy_HashTable* eprops;   // vis_EProp by property id
    vsy_HashTable* lcases;   // vis_LCase by load set
    vsy_HashTable* icases;   // vis_ICase by set
    vsy_HashTable* rcases;   // vis_RCase by constraint set
    vsy_HashTable* mcases;   // vis_MCase by constraint set
    int owndatasets;
    vdm_Plex* plex;
    void (*progressfun)(vdm_PatLib* lib, void* userdata);
    void* userdata;
    int interrupt;
};

// Life cycle. Begin: a new closed library, null without memory ("PatLib", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: closes an open library, frees all.
vdm_PatLib* vdm_PatLibBegin();
void vdm_PatLib_Construct(vdm_PatLib* lib);
void vdm_PatLib_Destruct(vdm_PatLib* lib);
void vdm_PatLibEnd(vdm_PatLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the directory, 9 ReadDataset,
// 11 SetStatus, 13 Append, 14 the flag (read and cleared), 17 the four integers, 18
// SetConnect, 19 the connectivity, 23 to 26 the directory's queries, 28 GetInteger,
// 29 GetString, 30 number of domains (0), 15 WriteModel and 16 WriteState.
void vdm_PatLibDataFun(vdm_PatLib* lib, vdm_DataFun* datafun);
// Registers the library with the kit's dataset multiplexer as the member of format code 4
// (it takes the appending library's connectivity). Call once at start-up.
void vdm_PatLibPlexRegister();

// The writers (kit/writers/patran): the model as a neutral file, a state as a nodal or
// element result file, both to the path the library was opened with. The writer's error
// code becomes the library's and is reported again under the operation's name with an
// empty detail (SYS_ERROR_MEMORY when the writer cannot be created).
void vdm_PatLibWriteModel(vdm_PatLib* lib, vis_Model* model);
void vdm_PatLibWriteState(vdm_PatLib* lib, vis_RProp* rprop, vis_State* state);

// mode 1 and 2 store their value; other: SYS_ERROR_ENUM "mode= %d".
void vdm_PatLibSetMode(vdm_PatLib* lib, int mode, int value);
void vdm_PatLibSetOptions(vdm_PatLib* lib, int flags);
// While closed (else SYS_ERROR_OPERATION "status= %d").
void vdm_PatLibSetStatus(vdm_PatLib* lib, int status);
void vdm_PatLibSetParams(vdm_PatLib* lib, int kind, int a, int b, int c);
// While closed; open: SYS_ERROR_OPERATION "Connect previously set".
void vdm_PatLibSetConnect(vdm_PatLib* lib, vis_Connect* connect);
void vdm_PatLibGetConnect(vdm_PatLib* lib, vis_Connect** connect);

// Opens a neutral file (type 20) or a result file (type 4; needs a given connectivity).
// Domain above 0: "Multiple domains not supported"; open: "Library already open"; with
// status 2 a type 20 or 4 open marks the library open without reading; a file that does
// not open: SYS_ERROR_FILE "filename= %s"; another type: SYS_ERROR_ENUM "type= %d" (the
// library stays closed). A failed read reports under the reading operation's name and
// leaves the library open without datasets; Close releases it.
void vdm_PatLibOpen(vdm_PatLib* lib, int domain, const char* path, int type);
// Closed: SYS_ERROR_OPERATION "Library not open".
void vdm_PatLibClose(vdm_PatLib* lib);
// A file of any appendable format through the multiplexer, on the connectivity in use.
void vdm_PatLibAppend(vdm_PatLib* lib, const char* path, int type);
// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_PatLibGetNumEntities(vdm_PatLib* lib, int entitytype, int* count);
// type 1 the state; other: SYS_ERROR_ENUM "type= %d".
void vdm_PatLibGetInteger(vdm_PatLib* lib, int type, int* value);
// type 2 the progress text (VDM_PATLIB_PROGRESS bytes); other: SYS_ERROR_ENUM "type= %d".
void vdm_PatLibGetString(vdm_PatLib* lib, int type, char* text);
// 0 .. number of datasets - 1 (else SYS_ERROR_VALUE "idst= %d").
void vdm_PatLibReadDataset(vdm_PatLib* lib, int index, void* data);

// The reading (vdm_PatLibNeutral.cpp, vdm_PatLibResult.cpp): the opens report under their
// own names and return 0 or the code; the reads fill the dataset's buffer.
int vdm_PatLib_OpenNEUTRAL(vdm_PatLib* lib);
int vdm_PatLib_OpenNODAL(vdm_PatLib* lib);
int vdm_PatLib_OpenELEMENTAL(vdm_PatLib* lib);
void vdm_PatLib_ReadNeutral(vdm_PatLib* lib, int index, void* data);
int vdm_PatLib_ReadNodal(vdm_PatLib* lib, float* data, const char* name, int* flag);
int vdm_PatLib_ReadElemental(vdm_PatLib* lib, float* data, const char* name, int* flag);
// Ends the sets, frames, properties and cases an earlier neutral open left and empties
// the id tables, so that a library opened again reads its new file alone.
void vdm_PatLib_ClearModel(vdm_PatLib* lib);
// The progress function, when one is set; 1 when the interrupt flag was then set (and is
// cleared), 0 otherwise.
int vdm_PatLib_Interrupt(vdm_PatLib* lib);
// A failure under the name (the detail formatted): the flag set, the code returned.
int vdm_PatLib_Fail(vdm_PatLib* lib, const char* name, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Cards. One line of at most `chars` characters into the card buffer (a longer line's
// rest is the next card; a line feed, and a carriage return before it, are dropped);
// 1 at the end of the file.
int vdm_PatLib_ReadLine(vdm_PatLib* lib, int chars);
// Rewinds the file past leading comment lines that begin with "$" and leaves it at the
// first packet; 0, or 1 when that packet's first two characters are not "25".
int vdm_PatLib_CheckStart(vdm_PatLib* lib);
void vdm_PatLib_Rewind(vdm_PatLib* lib);
// The packet type of the next header card (the header fields filled), 99 at the end.
int vdm_PatLib_ReadHeader(vdm_PatLib* lib);
// Reads n cards; a missing one sets the file's failure flag.
void vdm_PatLib_SkipLines(vdm_PatLib* lib, int n);
// Fields of the card: the text from the 1-based column, at most width characters, trailing
// blanks removed; blank or past the end reads 0. Integers as "%d", reals as "%le".
int vdm_PatLib_FieldInt(const char* card, int column, int width);
double vdm_PatLib_FieldReal(const char* card, int column, int width);
// n reals of width 16 from column 1, five a card, on as many cards as needed; the cards
// missing leave zeros. 0, or 1 when a card was missing.
int vdm_PatLib_ReadReals(vdm_PatLib* lib, int n, double* values);
