#pragma once
// The dataset multiplexer: how a format library that has opened a model adds further files
// to it, possibly of another format (results written by another program, a second data
// file, a native dataset file). Each appended file is opened by a fresh library of its
// format, a member; the member's datasets are copied into the appending library's own
// dataset library behind the datasets already there, and reads of those indices are
// routed to the member that holds them.
//
//   vdm_Plex* plex = vdm_PlexBegin();               // on the library's first append
//   vdm_PlexSetOffset(plex, ownDatasetCount);
//   vdm_PlexSetMode(plex, 1, mode1);                // before each append: the library's
//   vdm_PlexSetOptions(plex, options);              // settings that members take over
//   vdm_PlexAppend(plex, connect, library, fileName, formatCode);
//   if (int code = vsy_ObjectError(plex)) ... the library reports "filename= %s"
//   ...
//   index < ownDatasetCount ? read it itself : vdm_PlexReadDataset(plex, index, buffer);
//   ...
//   vdm_PlexEnd(plex);                              // when the library closes
//
// Members are made through a registration table: a format library whose files can be
// appended registers what the multiplexer needs of it under its format code (below), and
// appending reaches it from then on. A code that nothing has registered is refused like an
// unknown one; the kit's own native and memory libraries need no registration.
//
// The multiplexer owns its members (their libraries and interface objects) and ends them
// when it is ended; it does not own the connectivity or object it hands to them.
// Errors, allocation and object conventions: kit/system/vsy_Error.h; its Error operation is
// vsy_ObjectError.
#include <cstdint>

#include "kit/containers/vsy_List.h"

struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;

// Format codes of the files that can be appended, and what a member of the format takes:
// C the connectivity, O the multiplexer's object when its type code is the format code.
enum {
    VDM_PLEX_NATIVE = 1,   // native dataset file                    C
    VDM_PLEX_PLOT3D = 3,   // PLOT3D                                 C
    VDM_PLEX_PATRAN = 4,   // Patran neutral                         C
    VDM_PLEX_NASTRAN = 10, // Nastran OUTPUT2                        C
    VDM_PLEX_SDRC = 14,    // I-DEAS universal                       C O
    VDM_PLEX_FLUENT = 21,  // Fluent (its input file can be released) C O
    VDM_PLEX_TECPLOT = 23, // Tecplot                                C
    VDM_PLEX_CGNS = 26,    // CGNS                                   C
    VDM_PLEX_STARCCM = 29, // STAR-CCM+                              C
    VDM_PLEX_OUTPUT2 = 33, // Nastran OUTPUT2, the same library      C
    VDM_PLEX_PERMAS = 49,  // PERMAS (O: copies the given library's settings)
    VDM_PLEX_MEMORY = 55   // memory library
};

// What the multiplexer needs of a member's format library. begin, install and end are
// required; a hook left null means the format takes no such thing.
struct vdm_PlexFormat
{
    void* (*begin)();                                       // a new library; null: no memory
    void (*install)(void* library, vdm_DataFun* datafun);   // the format's installer
    void (*end)(void* library);                             // ends what begin made
    void (*setConnect)(void* library, vis_Connect* connect);
    void (*setObject)(void* library, void* object);
    // A format whose members may hold large input files open: the file is released, and
    // reopened for reading (reopening an open file does nothing).
    void (*releaseFile)(void* library);
    void (*reopenFile)(void* library);
};

// The kit's own native library (kit/libraries/vdm_NatLib.h) is the member of format 1 and
// its memory library (kit/libraries/vdm_MemLib.h) that of format 55 without a registration.
//
// Registers (a copy of) the format's entry under its code, replacing an earlier one; null
// removes it (formats 1 and 55 fall back to the kit's own libraries). A code outside the
// list above (code 2, "type= %d") or an entry without begin, install or end (code 1,
// "type= %d") is refused. The table is process-wide, like the kit's error handler: register
// at start-up.
void vdm_PlexRegister(int code, const vdm_PlexFormat* format);
// 1 when a format is registered under the code (or the kit's own library serves it).
int vdm_PlexIsRegistered(int code);

struct vdm_PlexMember
{
    int code;             // format code; 0 until the member is set up
    int first;            // its first dataset's index in the appending library
    int end;              // first + its number of datasets
    vdm_DataFun* datafun; // owned
    void* library;        // owned
    vdm_PlexFormat format;
    int open;             // its file was opened
};

struct vdm_Plex
{
    int ierr;
    int offset;       // index of the next member's first dataset
    int nummembers;
    int options;      // handed to each new member (slot 2)
    int mode;         // handed to each new member as mode 1 (slot 1)
    int params[4];    // handed to each new member (slot 17)
    vsy_List* members; // vdm_PlexMember, owned, in the order of their datasets
    int objtype;      // format code whose members take the object
    void* object;     // not owned
    vdm_PlexMember* last;     // the member of the latest routed read
    int param1;       // 1: a member keeps a releasable input file open only while read
    vdm_PlexMember* lastfile; // the member whose releasable file was reopened last
};

// Null when the record cannot be allocated (no report of its own).
vdm_Plex* vdm_PlexBegin();
// Closes and ends every member, then frees the multiplexer.
void vdm_PlexEnd(vdm_Plex* plex);

void vdm_PlexSetOffset(vdm_Plex* plex, int offset);
void vdm_PlexSetOptions(vdm_Plex* plex, int flags);
// Only mode 1 is kept; other modes are ignored.
void vdm_PlexSetMode(vdm_Plex* plex, int mode, int value);
void vdm_PlexSetStatus(vdm_Plex* plex, int a, int b, int c, int d);
void vdm_PlexSetObject(vdm_Plex* plex, int objtype, void* object);
// Parameter 1: 1 keeps at most one releasable member file open, the one being read. Any
// other parameter is refused (code 2, "type= %d").
void vdm_PlexSetParami(vdm_Plex* plex, int type, int value);

// Opens the file with a new member of the format (domain -(number of members) - 2) and
// copies its datasets into `library` behind the datasets already there; they take the
// indices offset .. offset + n - 1. A format code nothing registered sets the flag to 2
// without a report; a member that fails to open passes its error code on. A failed
// append leaves no trace: the library, the counts and the offset stay as they were.
void vdm_PlexAppend(vdm_Plex* plex, vis_Connect* connect, vdm_Library* library, const char* fileName,
                    int code);

// Reads dataset `index` of the appending library through the member that holds it. An
// index that no member holds sets the flag (code 1, "idst= %d") and reads nothing; a
// member's failure (reported by the member) becomes the multiplexer's flag.
void vdm_PlexReadDataset(vdm_Plex* plex, int index, void* data);
// The same through the member's column read (its slot 33).
void vdm_PlexReadDatasetCols(vdm_Plex* plex, int index, int ncols, const int* cols, void* data,
                             std::int64_t* value);

// The two halves of a format library's Append and dataset read that the multiplexer does
// for it (the library checks that it is open and that the index is in its directory).
//
// Append: on the first call (*plex null) the multiplexer is made, its first index set to
// the library's dataset count `count` (kept in *boundary too) and the library's mode 1
// value and option flags handed over; on every call the four renumbering integers and,
// when object is not null, the object for members of format objtype; then the file is
// appended. Returns 0, or the code (also for a multiplexer that cannot be made), reported
// under `name` with "filename= %s".
int vdm_PlexAppendFile(vdm_Plex** plex, int* boundary, int count, int mode, int options, const int params[4],
                       int objtype, void* object, vis_Connect* connect, vdm_Library* library, const char* fileName,
                       int type, const char* name);
// Read: dataset `index` through the member that holds it, the column read when value is
// given. Returns 0, or the code, reported under `name` with "idst= %d".
int vdm_PlexReadFile(vdm_Plex* plex, int index, int ncols, const int* cols, void* data, std::int64_t* value,
                     const char* name);
