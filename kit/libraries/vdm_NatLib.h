#pragma once
// The native dataset library: a whole dataset library (named datasets with attributes and
// typed values) stored in one binary file of the kit's own block-structured format, and read
// back. Like a format library it is driven through an interface object; format libraries use
// it as a disk cache (vdm_NatLibOpenScratch) and to write result states, and the
// multiplexer opens native files as members of format 1 (kit/datasets/vdm_Plex.h).
//
//   vdm_NatLib* lib = vdm_NatLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_NatLibDataFun(lib, df);
//   vdm_DataFunSetStatus(df, VDM_NATLIB_CREATE);
//   vdm_DataFunOpen(df, 0, "cache.vdm", VDM_LIBRARY_NATIVE);
//   vdm_DataFunDefDataset(df, "D.N:1", 300, 3, 100, SYS_FLOAT, &index);
//   vdm_DataFunWriteDataset(df, index, values);
//   vdm_DataFunClose(df);                        // updates the file first
//   vdm_DataFunEnd(df);
//   vdm_NatLibEnd(lib);
//
// The file (vdm_NatLibio.h for its blocks and chains): a base record right after the header,
//
//   word 0 version of the information layout (1..5), 1 byte order of the data (1 little-,
//   0 big-endian), 2 number of datasets, 3, 4 offset and block size of the offset table,
//   5, 6 those of the size table; extended form only: 7 the writer's kit version (447),
//   8..10 creation day, month, year, 11..13 second, minute, hour, 14..19 the same again,
//   20..99 zero
//
// (int32 words in the 32-bit forms, 28 bytes; int64 in the 64-bit form, 56 bytes, and the
// extended form, 800 bytes), two tables with the location of each dataset's information
// record (capacity a multiple of 4096 entries), and per dataset an information record and
// a data record. With W the word (4 or 8 bytes) and N, A, V the widths of the version
//
//   version           1    2    3    4    5
//   dataset name N    32   64   64   64   256
//   attribute name A  16   16   16   32   256
//   attribute value V 32   32   64   64   256
//
// an information record holds: data length in bytes, data offset, data block size (W each),
// the name (N bytes, zero-padded), number of values, rows, entities, data type, number of
// attributes (W each), then per attribute its name (A), value count (W), type (W) and value
// (V). Data records hold the values in the data's byte order. A file whose data byte order
// is not the machine's is read with every word reversed: W-words of the base record, tables
// and information records, attribute values per value, dataset values per value (text
// values, types 3 and 5, as stored).
//
// Every file is read; new files are written in the extended form with version 5. Writing
// (defining datasets and attributes, setting values, updating) needs a file opened for
// writing, in the extended form, of version 5 or created by this library, and no appended
// files; anything else is refused with SYS_ERROR_OPERATION "Write operation not permitted".
//
// Every count, capacity, offset, size and chain read from a file is checked against the
// file's size before it is used; a file that does not hold together ends the open (or read)
// with an error, never a crash, hang or huge allocation.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears (vsy_ObjectError). Errors, allocation and object conventions:
// kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_LMan;
struct vdm_Library;
struct vdm_NatLibio;
struct vdm_Plex;
struct vis_Connect;
struct vis_Model;

// File open modes (vdm_NatLibSetStatus).
enum {
    VDM_NATLIB_READORCREATE = 0, // an existing file is read, a missing one created
    VDM_NATLIB_READ = 1,         // the default
    VDM_NATLIB_CREATE = 2,       // a new, empty file (an existing one is emptied)
    VDM_NATLIB_UPDATE = 3        // an existing file, read and written
};

// Option bits (vdm_NatLibSetOptions).
enum { VDM_NATLIB_OPT_VERSION1 = 0x80 }; // a new file takes the widths of version 1

enum {
    VDM_NATLIB_TABLESTEP = 4096, // tables grow in steps of this many entries
    VDM_NATLIB_KITVERSION = 447, // base word 7 of the files written
    VDM_NATLIB_FILENAME = VSY_PATH_BYTES // bytes of the file name kept, with its terminator
};

struct vdm_NatLib
{
    int ierr;
    int opentype;   // 0 not open, 1 native
    int openstatus; // 0 never opened, 1 while opening (and after a failed open), 2 open
    int status;     // the file open mode of the next open, VDM_NATLIB_READ at first
    int options;    // option flags, bit 0x80 apart
    int version1;   // option bit 0x80
    int mode1;      // handed to the members of appended files
    int mode2;
    int mode5;
    int params[4];  // name-index mode and three offsets
    int first[3];   // the first index seen at each position (mode 1), -1 until seen
    int numnodes;
    int numelems;
    int baseinfo[13]; // base words 7 to 19
    vdm_NatLibio* io;
    int form;       // VDM_NATLIBIO_FORM... of the file
    int version;
    int namewidth;  // N, A, V of the version
    int attnamewidth;
    int attvalwidth;
    int word;       // W: 4 or 8
    int fileorder;  // byte-order code of the data in the file
    int machineorder;
    int swap;       // the data's byte order is not the machine's
    int writable;   // writes permitted (see above)
    vdm_Library* root;    // the file's datasets, owned
    vdm_Library* current; // the root or an entered sub-library
    vdm_Library** stack;  // libraries left by entering a sub-library, innermost last
    int depth;
    int stackcapacity;
    int numdatasets;  // of the current library (own and appended)
    int capacity;     // entries of the tables
    std::int64_t* offsets; // location of each dataset's information record, 0 when none
    std::int64_t* sizes;
    std::int64_t baseoff; // locations of the base record and the tables
    std::int64_t basesize;
    std::int64_t offtaboff;
    std::int64_t offtabsize;
    std::int64_t siztaboff;
    std::int64_t siztabsize;
    int dirty;       // changed since the last update
    char lastname[256]; // the last dataset name read from the file
    vis_Connect* connect; // the caller's, for entity counts; not owned
    char filename[VDM_NATLIB_FILENAME];
    // Scratch file (vdm_NatLibOpenScratch): removed at close.
    int scratch;
    int scratchslot;
    // Appended files.
    int owncount;          // the file's own datasets when the first file was appended
    vdm_Plex* plex;
    vis_Model* model;      // the library's own model, whose connectivity members take
    vdm_LMan* lman;
    vdm_DataFun* datafun;  // of this library, for the manager
};

vdm_NatLib* vdm_NatLibBegin();
// Initialises a record; a null record is reported ("NatLib", SYS_ERROR_MEMORY, "Creation
// Failure").
void vdm_NatLib_Construct(vdm_NatLib* lib);
void vdm_NatLib_Destruct(vdm_NatLib* lib);
// Closes the library when it is open (updating a changed file) and frees it.
void vdm_NatLibEnd(vdm_NatLib* lib);

// Makes the library the owner of the interface object and installs its operations: 1 to
// 11, 13, 14 (the flag, read and cleared), 17 to 29 its own, 30 the shared default (no
// domains), 31 and 32 no-ops, 33 its column read; 12, 15 and 16 stay empty.
void vdm_NatLibDataFun(vdm_NatLib* lib, vdm_DataFun* datafun);

// Modes 1, 2 and 5 store the value (mode 1 goes to the members of appended files); other
// modes: SYS_ERROR_ENUM "mode= %d".
void vdm_NatLibSetMode(vdm_NatLib* lib, int mode, int value);
void vdm_NatLibSetOptions(vdm_NatLib* lib, int flags);
// The file open mode of the next open (VDM_NATLIB_...). While open: SYS_ERROR_OPERATION
// "status= %d"; another value: SYS_ERROR_ENUM "status= %d".
void vdm_NatLibSetStatus(vdm_NatLib* lib, int status);
// Name-index parameters applied to the dataset names read from a file when the mode or an
// offset is not 0: mode 0 adds the offsets to the indices, mode 1 maps index i at position
// p to i + offset p - (the first index seen at p), mode 2 replaces the indices by the
// offsets; the name is then written again with the indices that are not 0 ("%s:%d:%d:%d",
// "%s:%d:%d", "%s:%d" or "%s").
void vdm_NatLibSetParams(vdm_NatLib* lib, int mode, int offset1, int offset2, int offset3);
// A connectivity whose node and element counts the library answers; refused while the
// library is open (SYS_ERROR_OPERATION "Connect previously set").
void vdm_NatLibSetConnect(vdm_NatLib* lib, vis_Connect* connect);

// Opens a native file (type 1) in the mode set by vdm_NatLibSetStatus and builds the
// library's dataset directory from it. Refused: a domain above 0 ("Multiple domains not
// supported"), an open library ("Library already open"), type 54 ("ZPH_LIBAPI_HDF5 support
// not compiled", all SYS_ERROR_OPERATION), other types (SYS_ERROR_ENUM "type= %d"). A file
// that cannot be opened reports the block file's code with "filename= %s"; a version other
// than 1 to 5 SYS_ERROR_FORMAT "Unrecognized version number"; tables and records that do not
// fit the file SYS_ERROR_FORMAT "Read dataset offset", "Read dataset size", "Read dataset".
// A failed open leaves the library closed and holding nothing.
void vdm_NatLibOpen(vdm_NatLib* lib, int domain, const char* fileName, int type);
// Opens a new scratch file as a private disk cache: a file of its own in the system's
// temporary folder, named after the last component of the hint with a unique part and
// ".vdm", created (status VDM_NATLIB_CREATE), and removed when the library closes (or the
// process is interrupted). Failures as vdm_NatLibOpen; a file that cannot be made is
// SYS_ERROR_FILE "filename= %s" with the hint.
void vdm_NatLibOpenScratch(vdm_NatLib* lib, const char* hint);
// Updates a changed file, closes it and frees what the open made. "Library not open" when
// closed.
void vdm_NatLibClose(vdm_NatLib* lib);

// Defines a dataset (length values, rows values per entity, entities) and reserves its data
// space in the file; its index is handed out. Refused: SYS_ERROR_VALUE "Zero Dataset
// length" (length 0 with a data type), SYS_ERROR_OPERATION "Library datasets not supported
// in VDM_NATIVE" (a name ending in ".L"), the dataset definition's own refusals.
void vdm_NatLibDefDataset(vdm_NatLib* lib, const char* name, std::int64_t length, int rows, int entities,
                          int datatype, int* index);
// Nodes (entity type 1) or elements (4) of the model; else SYS_ERROR_ENUM "entitytype= %d".
void vdm_NatLibGetNumEntities(vdm_NatLib* lib, int enttype, int* count);
// The current library (the root unless a sub-library was entered).
void vdm_NatLibGetLibrary(vdm_NatLib* lib, vdm_Library** library);
// Writes the values of a dataset (length values of its data type).
void vdm_NatLibWriteDataset(vdm_NatLib* lib, int index, const void* values);
// Reads the values of a dataset; those of appended files through the multiplexer.
void vdm_NatLibReadDataset(vdm_NatLib* lib, int index, void* values);
// Writes the base record, the information records of the datasets changed since the last
// update, the tables and the header.
void vdm_NatLibUpdate(vdm_NatLib* lib);
// Appends a file of any format the multiplexer knows; its datasets follow the library's.
void vdm_NatLibAppend(vdm_NatLib* lib, const char* fileName, int type);
// Sub-library navigation: 1 enters the sub-library of the dataset, 2 leaves the innermost
// one, 3 returns to the root.
void vdm_NatLibLibDataset(vdm_NatLib* lib, int operation, int index);
// Defines an attribute of a dataset and adds it to the dataset; its index is handed out.
void vdm_NatLibDefAttribute(vdm_NatLib* lib, int index, const char* name, int length, int type, int* attindex);
// Sets the value of an attribute from a buffer of its type.
void vdm_NatLibSetAttVal(vdm_NatLib* lib, int index, int attindex, const void* value);
// Type 1 the open status; -1 base word 7; -2 words 8-10, -3 11-13, -4 14-16, -5 17-19 (three
// values each); else SYS_ERROR_ENUM "type= %d".
void vdm_NatLibGetInteger(vdm_NatLib* lib, int type, int* values);
// Type 2 the name of the last dataset read from the file (256 bytes); else SYS_ERROR_ENUM
// "type= %d".
void vdm_NatLibGetString(vdm_NatLib* lib, int type, char* text);
// Datasets of appended files read whole through the multiplexer; the library's own:
// SYS_ERROR_OPERATION "ReadDatasetCols not supported".
void vdm_NatLibReadDatasetCols(vdm_NatLib* lib, int index, int ncols, const int* cols, void* values,
                               std::int64_t* count);
