#pragma once
// Where a dataset of a native dataset file keeps its values: the record that the native
// library (vdm_NatLib.h) hangs on each of its datasets as the dataset's user pointer.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_Library;

struct vdm_DiskLoc
{
    std::int64_t length;  // bytes of the dataset's values
    std::int64_t offset;  // first block of the values' chain; (0, 0) when there are none
    std::int64_t size;
    void* buffer;         // values held in memory (vsy_Malloc); null in native files
    vdm_Library* library; // a sub-library with its own records; null in native files
    int changed;          // the information record must be written at the next update
};

// A record of the location (length, offset, size), nothing held, marked changed; null when
// the allocation fails (no report of its own).
vdm_DiskLoc* vdm_DiskLocBegin(std::int64_t length, std::int64_t offset, std::int64_t size);
// Frees the record, its buffer and its sub-library (vdm_LibraryFreeTree, then the library).
void vdm_DiskLocEnd(vdm_DiskLoc* diskloc);
// The location as vdm_DiskLocBegin set it: length in bytes, first block offset and size.
void vdm_DiskLocInq(const vdm_DiskLoc* diskloc, std::int64_t* length, std::int64_t* offset, std::int64_t* size);
// The sub-library (null when the dataset holds none).
void vdm_DiskLocGetLibrary(const vdm_DiskLoc* diskloc, vdm_Library** library);

// Frees the vdm_DiskLoc of every dataset of the library (the user pointers, which are
// cleared), with their buffers and, in turn, their sub-libraries. The library and its
// datasets stay.
void vdm_LibraryFreeTree(vdm_Library* library);
