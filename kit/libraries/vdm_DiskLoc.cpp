/*
 * Creates, reads and frees location records that datasets carry as user pointers.
 * vdm_LibraryFreeTree ends each record of a library through vdm_LibraryFreeUserPtr with
 * EndDiskLoc, and vdm_DiskLocEnd calls it on a record's sub-library, so freeing recurses down
 * nested libraries.
 */
#include "kit/libraries/vdm_DiskLoc.h"

#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"

vdm_DiskLoc* vdm_DiskLocBegin(std::int64_t length, std::int64_t offset, std::int64_t size)
{
    vdm_DiskLoc* d = static_cast<vdm_DiskLoc*>(vsy_Malloc(sizeof(vdm_DiskLoc)));
    if (!d)
        return nullptr;
    d->length = length;
    d->offset = offset;
    d->size = size;
    d->buffer = nullptr;
    d->library = nullptr;
    d->changed = 1;
    return d;
}

void vdm_DiskLocEnd(vdm_DiskLoc* diskloc)
{
    if (!diskloc)
        return;
    vsy_Free(diskloc->buffer);
    // The sub-library's own records are freed before the sub-library itself ends.
    if (diskloc->library) {
        vdm_LibraryFreeTree(diskloc->library);
        vdm_LibraryEnd(diskloc->library);
    }
    vsy_Free(diskloc);
}

void vdm_DiskLocInq(const vdm_DiskLoc* diskloc, std::int64_t* length, std::int64_t* offset, std::int64_t* size)
{
    *length = diskloc->length;
    *offset = diskloc->offset;
    *size = diskloc->size;
}

void vdm_DiskLocGetLibrary(const vdm_DiskLoc* diskloc, vdm_Library** library)
{
    *library = diskloc->library;
}

namespace {

void EndDiskLoc(void* diskloc)
{
    vdm_DiskLocEnd(static_cast<vdm_DiskLoc*>(diskloc));
}

} // namespace

void vdm_LibraryFreeTree(vdm_Library* library)
{
    if (library)
        vdm_LibraryFreeUserPtr(library, EndDiskLoc);
}
