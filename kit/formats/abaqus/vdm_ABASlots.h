#pragma once
// The interface slots that both Abaqus libraries fill alike, for a library record R with the
// fields `library` (its dataset directory) and `ierr` (its flag): slot 7 hands out the
// directory, slots 23 to 26 answer from it and take its failures into the record's flag,
// slot 20 is the shared no-op.
#include <cstdint>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"

template <class R> struct vdm_ABASlots
{
    static R* Of(void* owner) { return static_cast<R*>(owner); }

    static void TakeLibraryError(R* r)
    {
        if (const int code = vsy_ObjectError(r->library))
            r->ierr = code;
    }
    static void GetLibrary(void* owner, vdm_Library** library) { *library = Of(owner)->library; }
    static void GetAttValue(void* owner, int index, int attindex, void* buffer)
    {
        vdm_LibraryGetAttValue(Of(owner)->library, index, attindex, buffer);
        TakeLibraryError(Of(owner));
    }
    static void GetNumDatasets(void* owner, int* count) { vdm_LibraryGetNumDataset(Of(owner)->library, count); }
    static void GetNumAttributes(void* owner, int index, int* count)
    {
        vdm_LibraryGetNumAttributes(Of(owner)->library, index, count);
        TakeLibraryError(Of(owner));
    }
    static void InqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                           int* datatype)
    {
        vdm_LibraryInqDataset(Of(owner)->library, index, name, length, rows, columns, datatype);
        TakeLibraryError(Of(owner));
    }

    // Installs slots 7, 20 and 23 to 26.
    static void Install(vdm_DataFun* df)
    {
        vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, GetLibrary);
        vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
        vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, GetAttValue);
        vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, GetNumDatasets);
        vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, GetNumAttributes);
        vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, InqDataset);
    }
};
