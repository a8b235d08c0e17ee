/*
 * Shared helpers for the loaders: locating and inquiring datasets in a library, reading them into
 * buffers held by vdm_LManData records, bounds checks, attribute text and hash table handoff. A
 * record is first filled by vdm_LMan_Inq, then read by vdm_LMan_Read, or by vdm_LMan_FindRead,
 * which does both and marks absence with index -1. vdm_LMan_Span must pass before any element is
 * used. Every failure path writes a code into the caller's ierr, and vdm_LMan_Fail and
 * vdm_LMan_FormatFail also report it.
 */
#include "kit/manager/vdm_LManInternal.h"

#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_Object.h"

bool vdm_LMan_Library(vdm_LMan* lman, const char* name, vdm_Library** library)
{
    *library = nullptr;
    if (!lman->datafun) {
        vdm_LMan_Fail(&lman->ierr, name, SYS_ERROR_NULLOBJECT, "DataFun object");
        return false;
    }
    vdm_DataFunGetLibrary(lman->datafun, library);
    // A DataFun error code is copied into lman->ierr as it stands, without a report.
    if (const int code = vdm_DataFunError(lman->datafun)) {
        *library = nullptr;
        lman->ierr = code;
        return false;
    }
    if (!*library) {
        vdm_LMan_Fail(&lman->ierr, name, SYS_ERROR_OPERATION, "No library");
        return false;
    }
    return true;
}

int vdm_LMan_Find(vdm_Library* library, const char* name)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(library, name, 1, &index, &count);
    // Only the first match is taken; -1 means no dataset has the name.
    return count > 0 ? index : -1;
}

void vdm_LMan_Inq(vdm_Library* library, int index, vdm_LManData* ds)
{
    ds->index = index;
    ds->name[0] = '\0';
    ds->length = 0;
    ds->rows = ds->columns = ds->datatype = 0;
    vdm_LMan_Free(ds); // a record read before and used again must not lose its buffer
    vdm_LibraryInqDataset(library, index, ds->name, &ds->length, &ds->rows, &ds->columns, &ds->datatype);
}

bool vdm_LMan_Read(vdm_DataFun* datafun, vdm_LManData* ds, int accept, const char* name, const char* detail,
                   int* ierr)
{
    vdm_LMan_Free(ds);
    int width = 0;
    // Datatypes outside 1 .. 30 keep width 0 and fail below, which also keeps 1 << datatype inside
    // an int.
    if (ds->datatype > 0 && ds->datatype < 31)
        vsy_DataTypeSize(ds->datatype, &width);
    if (width <= 0 || !(accept & (1 << ds->datatype)) || ds->length < 0 || ds->rows < 0 || ds->columns < 0) {
        vdm_LMan_FormatFail(ierr, ds, name);
        return false;
    }
    // The buffer holds length elements of the datatype's width, so the record owns it until
    // vdm_LMan_Free.
    ds->data = vsy_MallocArray(ds->length, static_cast<std::size_t>(width));
    if (!ds->data) {
        vdm_LMan_Fail(ierr, name, SYS_ERROR_MEMORY, detail);
        return false;
    }
    vdm_DataFunReadDataset(datafun, ds->index, ds->data);
    if (const int code = vdm_DataFunError(datafun)) {
        // A failed read frees the buffer, so the record never keeps half-read data.
        vdm_LMan_Free(ds);
        *ierr = code;
        return false;
    }
    return true;
}

int vdm_LMan_FindRead(vdm_DataFun* datafun, vdm_Library* library, const char* dsname, int accept,
                      const char* name, const char* detail, vdm_LManData* ds, int* ierr)
{
    const int index = vdm_LMan_Find(library, dsname);
    // Absence is not an error: ierr is untouched, the buffer is released and index -1 tells
    // callers the dataset is missing.
    if (index < 0) {
        vdm_LMan_Free(ds);
        ds->index = -1;
        return 0;
    }
    vdm_LMan_Inq(library, index, ds);
    return vdm_LMan_Read(datafun, ds, accept, name, detail, ierr) ? 1 : -1;
}

void vdm_LMan_Free(vdm_LManData* ds)
{
    vsy_Free(ds->data);
    ds->data = nullptr;
}

bool vdm_LMan_Span(const vdm_LManData* ds, std::int64_t position, std::int64_t count, const char* name,
                   int* ierr)
{
    // The check is written as count <= length - position so the sum cannot overflow; with length
    // 10, position 8 and count 3 it fails because 3 > 2.
    if (position >= 0 && count >= 0 && position <= ds->length && count <= ds->length - position)
        return true;
    vdm_LMan_FormatFail(ierr, ds, name);
    return false;
}

void vdm_LMan_Fail(int* ierr, const char* name, int code, const char* detail)
{
    *ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void vdm_LMan_FormatFail(int* ierr, const vdm_LManData* ds, const char* name)
{
    *ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(name, SYS_ERROR_FORMAT, "Improper dataset= %s", ds->name);
}

vdm_LManHeld::~vdm_LManHeld()
{
    vdm_LMan_Free(this);
}

bool vdm_LMan_AttText(vdm_Library* library, int index, const char* attname, char* text)
{
    text[0] = '\0';
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(library, index, &dataset);
    if (!dataset)
        return false;
    int count = 0, at = -1;
    vdm_DatasetSearchAttribute(dataset, attname, 1, &at, &count);
    vdm_Attribute* attribute = nullptr;
    if (count > 0)
        vdm_DatasetGetAttribute(dataset, at, &attribute);
    if (!attribute)
        return false;
    char name[VDM_ATTRIBUTE_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(attribute, name, &length, &type);
    if (type != VDM_ATT_TEXT)
        return false;
    vdm_AttributeGetValue(attribute, text);
    // text must hold VDM_ATTRIBUTE_VALUE characters, and an empty value counts as no attribute.
    text[VDM_ATTRIBUTE_VALUE - 1] = '\0';
    return text[0] != '\0';
}

vdm_LManInts::~vdm_LManInts()
{
    vsy_Free(p);
}

bool vdm_LManInts::alloc(std::int64_t n)
{
    // A count of zero or less still allocates one int, so a null pointer means only that
    // allocation failed.
    p = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
    return p != nullptr;
}

void* vdm_LMan_TableTake(vsy_HashTable* table, int key)
{
    void* old = nullptr;
    vsy_HashTableLookup(table, key, &old);
    // The entry leaves the table and goes to the caller.
    if (old)
        vsy_HashTableRemove(table, key);
    return old;
}

bool vdm_LMan_TableAdd(vsy_HashTable* table, int key, void* object)
{
    return vis_ObjectTableAdd(table, key, object) != 0;
}

void vdm_LMan_Text80(const vdm_LManData& ds, std::int64_t position, char* text)
{
    // text must hold 81 characters for the terminator.
    std::memcpy(text, ds.ints() + position, 80);
    text[80] = '\0';
}

int vdm_LMan_Number(vdm_Library* library, int index)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(library, index, &dataset);
    char base[VDM_DATASET_NAME];
    int n = 0, j = 0, k = 0;
    if (dataset)
        vdm_DatasetDecodeName(dataset, base, &n, &j, &k);
    // n stays 0 when the library has no dataset at that index.
    return n;
}
