#include "kit/manager/vdm_LManInternal.h"

#include <cstring>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/manager/vdm_LMan.h"

bool vdm_LMan_Library(vdm_LMan* lman, const char* name, vdm_Library** library)
{
    *library = nullptr;
    if (!lman->datafun) {
        vdm_LMan_Fail(&lman->ierr, name, SYS_ERROR_NULLOBJECT, "DataFun object");
        return false;
    }
    vdm_DataFunGetLibrary(lman->datafun, library);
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
    if (ds->datatype > 0 && ds->datatype < 31)
        vsy_DataTypeSize(ds->datatype, &width);
    if (width <= 0 || !(accept & (1 << ds->datatype)) || ds->length < 0 || ds->rows < 0 || ds->columns < 0) {
        vdm_LMan_FormatFail(ierr, ds, name);
        return false;
    }
    ds->data = vsy_MallocArray(ds->length, static_cast<std::size_t>(width));
    if (!ds->data) {
        vdm_LMan_Fail(ierr, name, SYS_ERROR_MEMORY, detail);
        return false;
    }
    vdm_DataFunReadDataset(datafun, ds->index, ds->data);
    if (const int code = vdm_DataFunError(datafun)) {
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

vdm_LManInts::~vdm_LManInts()
{
    vsy_Free(p);
}

bool vdm_LManInts::alloc(std::int64_t n)
{
    p = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
    return p != nullptr;
}
