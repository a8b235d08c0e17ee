#pragma once
// The reader kit's error reporting, allocation entry points and object conventions.
// Every kit source includes this header.
//
// How kit code reports a failure (once per failure, nothing is thrown):
//   1. check the arguments in their documented order;
//   2. on the first bad one set the object's flag (its first field) to the SYS_ERROR_ code,
//   3. report it under the operation's own public name with a short detail text and return:
//          obj->ierr = SYS_ERROR_VALUE;
//          vsy_ErrorReportf("vdm_DatasetDef", SYS_ERROR_VALUE, "type= %d", type);
//          return;
//      out-arguments stay as they were. Callers read and clear the flag with vsy_ObjectError.
//
// How kit code allocates: every block, record, array and text goes through vsy_Malloc,
// vsy_Realloc and vsy_Free (never malloc/new/std containers), so a host or a test can
// redirect, count or fail the kit's allocations in one place. Counts read from a file
// are sized with vsy_MallocArray/vsy_ReallocArray, which refuse negative counts and
// products that overflow. A null result is the only failure; report it as
// SYS_ERROR_MEMORY (a create function: its object's short name and "Creation Failure").
//
// Object conventions: a kit object is a plain record whose first field is `int ierr`.
//   X* vdm_XBegin()          allocate through vsy_Malloc, call vdm_X_Construct, return
//                            (null when the allocation failed);
//   void vdm_X_Construct(p)  null p: report ("X", SYS_ERROR_MEMORY, "Creation Failure");
//                            otherwise flag 0 and every field initialised;
//   void vdm_X_Destruct(p)   free what the record owns;
//   void vdm_XEnd(p)         destruct, then vsy_Free the record.
// Whoever creates an object through its Begin ends it, unless an operation states a
// transfer of ownership. Texts are NUL-terminated bytes (UTF-8 where they name files);
// texts handed out are copied into buffers the caller sizes.
//
// The kit is single-threaded: the handler and the allocation hooks are process-wide.
// Tests that look at reports or allocations derive from KitTest (kit/tests/KitTestSupport.h).
//
// Neighbouring services: typed copies, byte swaps, sorts, bisection and the growth rule of
// index arrays in vsy_System.h; text operations, number parsing and UTF-8 in vsy_Text.h;
// file opening, directories and paths in vsy_File.h; plain or gzip files read line by line
// in vsy_ZFile.h; zlib-compressed blocks in vsy_ZMem.h; clock, version text and the
// floating-point control word in vsy_Clock.h; principal values of symmetric tensors in
// vsy_Tensor.h; vectors, rotations and frames in vsy_Frame.h; local coordinate systems in
// vsy_CSys.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Kit error codes.
enum {
    SYS_ERROR_NONE = 0,
    SYS_ERROR_VALUE = 1,
    SYS_ERROR_ENUM = 2,
    SYS_ERROR_OBJECTTYPE = 3,
    SYS_ERROR_MEMORY = 4,
    SYS_ERROR_NULLOBJECT = 5,
    SYS_ERROR_FILE = 6,
    SYS_ERROR_COMPUTE = 7,
    SYS_ERROR_OPERATION = 8,
    SYS_ERROR_OVERFLOW = 9,
    SYS_ERROR_UNDERFLOW = 10,
    SYS_ERROR_UNKNOWN = 11,
    SYS_ERROR_FORMAT = 12,
    SYS_ERROR_SEVERE = 13
};

// An error handler receives the reporting function's name (may be null), the code and a
// detail text (never null, may be empty).
typedef void (*vsy_ErrorHandler)(const char* name, int code, const char* detail);

// Passes the report unchanged to the handler in force (a null detail is passed as "").
void vsy_ErrorReport(const char* name, int code, const char* detail);
// The same with the detail formatted printf-style in the C locale (at most 1023 bytes).
void vsy_ErrorReportf(const char* name, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The default handler: on standard output a line feed, then "<name>: ierr= <code>" when
// the name is given, the code's text for codes 1..13 and the detail when not empty, each
// on a line of its own.
void vsy_ErrorPrint(const char* name, int code, const char* detail);
// Installs the process-wide handler; null installs vsy_ErrorPrint again.
void vsy_ErrorSetHandler(vsy_ErrorHandler handler);
// The handler in force (never null), so that a user who installs its own can put the
// previous one back.
vsy_ErrorHandler vsy_ErrorGetHandler();
// The kit's message stream, on which the default handler prints: standard output.
std::FILE* vsy_ErrorFile();
// The text the default handler prints for a code (the name in 22 columns, then the
// description); null for codes outside 0..13.
const char* vsy_ErrorText(int code);

// Allocation entry points. The hooks start as the runtime's malloc, realloc and free.
void* vsy_Malloc(std::size_t size);
// Resizes a block; a null block is allocated instead. On failure null is returned and the
// old block stays valid.
void* vsy_Realloc(void* block, std::size_t size);
void vsy_Free(void* block);
// count * elementSize bytes; null when count is negative or the product overflows.
void* vsy_MallocArray(std::int64_t count, std::size_t elementSize);
void* vsy_ReallocArray(void* block, std::int64_t count, std::size_t elementSize);

typedef void* (*vsy_MallocFun)(std::size_t size);
typedef void* (*vsy_ReallocFun)(void* block, std::size_t size);
typedef void (*vsy_FreeFun)(void* block);
// Replaces the three hooks together; when any of them is null the runtime's functions are
// installed again. Only while no kit block is alive (blocks must return to their hook).
void vsy_MemorySetHooks(vsy_MallocFun mallocFun, vsy_ReallocFun reallocFun, vsy_FreeFun freeFun);

// The Error operation of every kit object whose flag is its first field: returns the flag
// and clears it. A null object gives 0.
int vsy_ObjectError(void* object);
// The same for records whose flag follows a leading pointer.
int vsy_ObjectErrorB(void* object);
// The common End of an object that owns nothing further: clears its flag and frees it.
void vsy_ObjectEnd(void* object);
// Frees a record allocated as one block that owns nothing.
void vsy_FreeObject(void* object);
