#pragma once
// What the two halves of the native library share: the operations on an open library that
// handle its file (vdm_NatLibFile.cpp) and the helpers of both.
#include <cstdint>

struct vdm_Dataset;
struct vdm_NatLib;

// Sets the flag and reports once; false, so that callers can return it.
bool vdm_NatLib_Fail(vdm_NatLib* lib, const char* name, int code, const char* detail);
bool vdm_NatLib_Failf(vdm_NatLib* lib, const char* name, int code, const char* format, int value);
// The code of a failed block-file operation (read and cleared), reported with the detail.
bool vdm_NatLib_FailFile(vdm_NatLib* lib, const char* name, const char* detail);

// Reads the directory of an existing file (base record, tables, information records) into
// the root library; false after reporting.
bool vdm_NatLib_ReadFile(vdm_NatLib* lib, const char* name);
// Sets up a new file: base record, tables, the byte order and widths of this library.
bool vdm_NatLib_NewFile(vdm_NatLib* lib, const char* name);
// Node and element counts of the current library; false after reporting a failed read.
bool vdm_NatLib_Count(vdm_NatLib* lib, const char* name);
// Writes what changed (the update operation's body); false after reporting.
bool vdm_NatLib_Update(vdm_NatLib* lib, const char* name);
// The number of datasets of the file itself (those of appended files excluded).
int vdm_NatLib_OwnCount(const vdm_NatLib* lib);
// Reads the first `bytes` bytes of a dataset's values into the buffer, in the machine's
// byte order; false after reporting under the name.
bool vdm_NatLib_ReadValues(vdm_NatLib* lib, vdm_Dataset* dataset, std::int64_t bytes, void* values,
                           const char* name);
// Both tables 4096 entries longer, in memory and in the file; false after reporting.
bool vdm_NatLib_GrowTables(vdm_NatLib* lib, const char* name);
// Byte-reverses values of a data type read from or written to a file of the other byte
// order: each number on its own (the parts of complex numbers each), texts and bytes never.
void vdm_NatLib_SwapValues(void* values, std::int64_t bytes, int datatype);
