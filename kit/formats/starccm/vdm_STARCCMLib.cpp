// The STAR-CCM+ library front: every slot of a format library, an open that always fails.
#include "kit/formats/starccm/vdm_STARCCMLib.h"

#include <cstring>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// The DataFun and the multiplexer hand the library around as void*; every adapter casts it back
// here.
vdm_STARCCMLib* Lib(void* owner)
{
    return static_cast<vdm_STARCCMLib*>(owner);
}

// The code is kept in ierr as well as reported. Failf does the same with one integer formatted
// into the detail.
void Fail(vdm_STARCCMLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vdm_STARCCMLib* lib, const char* name, int code, const char* format, int value)
{
    lib->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Each Slot function adapts one DataFun entry to the typed function of the same name.
void SlotSetMode(void* owner, int mode, int value)
{
    vdm_STARCCMLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_STARCCMLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_STARCCMLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_STARCCMLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int type, int* count)
{
    vdm_STARCCMLibGetNumEntities(Lib(owner), type, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_STARCCMLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_STARCCMLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_STARCCMLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* path, int type)
{
    vdm_STARCCMLibAppend(Lib(owner), path, type);
}

// Unlike the other slots, the error is taken from vsy_ObjectError on the owner pointer itself.
int SlotError(void* owner)
{
    return vsy_ObjectError(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_STARCCMLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_STARCCMLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_STARCCMLibGetConnect(Lib(owner), connect);
}

void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_STARCCMLibGetAttValue(Lib(owner), index, attindex, buffer);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_STARCCMLibGetNumDatasets(Lib(owner), count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_STARCCMLibGetNumAttributes(Lib(owner), index, count);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_STARCCMLibInqDataset(Lib(owner), index, name, length, rows, columns, datatype);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_STARCCMLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_STARCCMLibGetString(Lib(owner), type, text);
}

// Hooks the multiplexer calls to create a member, wire it to a DataFun, end it and hand it a
// connectivity.
void* PlexBegin()
{
    return vdm_STARCCMLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_STARCCMLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_STARCCMLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_STARCCMLibSetConnect(Lib(library), connect);
}

// The directory of the record that holds the data; null: there is none.
vdm_Library* Directory(vdm_STARCCMLib* lib)
{
    // After Construct, data is the record itself, so a front answers from its own counts and
    // directory.
    return lib->data ? lib->data->library : nullptr;
}

// An index query on the directory: false (reported) when there is no such dataset.
bool Indexed(vdm_STARCCMLib* lib, const char* name, int index)
{
    // With no directory the count stays 0, so every index is refused. With 3 datasets, index 3 and
    // -1 are both refused.
    vdm_Library* library = Directory(lib);
    int count = 0;
    if (library)
        vdm_LibraryGetNumDataset(library, &count);
    if (index < 0 || index >= count) {
        Failf(lib, name, SYS_ERROR_VALUE, "idst= %d", index);
        return false;
    }
    return true;
}

} // namespace

void vdm_STARCCMLib_Construct(vdm_STARCCMLib* lib)
{
    // A failed vsy_Malloc in Begin arrives here as null and is reported as a creation failure.
    if (!lib) {
        vsy_ErrorReport("STARCCMLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves the front closed, with no members, no directory and an empty progress text.
    // Status starts at 1, the bases at -1, and data at the record itself.
    std::memset(lib, 0, sizeof *lib);
    lib->status = 1;
    lib->bases[0] = lib->bases[1] = lib->bases[2] = -1;
    lib->data = lib;
}

vdm_STARCCMLib* vdm_STARCCMLibBegin()
{
    // On allocation failure Begin returns null after Construct's report.
    vdm_STARCCMLib* lib = static_cast<vdm_STARCCMLib*>(vsy_Malloc(sizeof(vdm_STARCCMLib)));
    vdm_STARCCMLib_Construct(lib);
    return lib;
}

void vdm_STARCCMLibEnd(vdm_STARCCMLib* lib)
{
    // Only the record is freed; the front never holds anything else.
    vsy_Free(lib);
}

void vdm_STARCCMLibDataFun(vdm_STARCCMLib* lib, vdm_DataFun* df)
{
    // The DataFun is cleared first, so no slot of an earlier owner survives. The library-dataset
    // and domain-count slots are set to no-ops. The object slot answers with the connectivity.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_STARCCMLibPlexRegister()
{
    // The multiplexer frees a member with the kit's plain free, as End does.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    // The remaining three entries are left null.
    vdm_PlexRegister(VDM_PLEX_STARCCM, &format);
}

void vdm_STARCCMLibSetMode(vdm_STARCCMLib* lib, int mode, int value)
{
    // Only modes 1 and 2 are kept; any other is refused without touching the members.
    if (mode == 1)
        lib->mode1 = value;
    else if (mode == 2)
        lib->mode2 = value;
    else {
        Failf(lib, "vdm_STARCCMLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
        return;
    }
    // The libraries of the member datasets take the mode too (there are none without a
    // reader behind the front).
    vdm_Library* library = Directory(lib);
    // Each member dataset's library object is taken as a front of this kind and given the same
    // mode in turn. Members without a dataset or an object are passed over.
    for (int m = 0; library && m < lib->nummembers; ++m) {
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(library, lib->members[m], &dataset);
        void* object = nullptr;
        if (dataset)
            vdm_DatasetGetLibObject(dataset, &object);
        if (object)
            vdm_STARCCMLibSetMode(static_cast<vdm_STARCCMLib*>(object), mode, value);
    }
}

void vdm_STARCCMLibSetOptions(vdm_STARCCMLib* lib, int flags)
{
    // The whole word is kept, and each call replaces every flag: 0x10 double precision, 0x2
    // option2, 0x10000 option10000.
    lib->options = flags;
    lib->doubleprec = (flags & 0x10) ? 1 : 0;
    lib->option2 = (flags & 0x2) ? 1 : 0;
    lib->option10000 = (flags & 0x10000) ? 1 : 0;
}

void vdm_STARCCMLibOpen(vdm_STARCCMLib* lib, int, const char*, int)
{
    // The arguments are ignored and open is never set, so every open fails with a file error.
    Fail(lib, "vdm_STARCCMLibOpen", SYS_ERROR_FILE, "ZPH_LIBAPI_STARCCM support not compiled");
}

void vdm_STARCCMLibClose(vdm_STARCCMLib* lib)
{
    // Closing is refused unless open was set from outside.
    if (!lib->open) {
        Fail(lib, "vdm_STARCCMLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    lib->open = 0;
}

void vdm_STARCCMLibGetNumEntities(vdm_STARCCMLib* lib, int entitytype, int* count)
{
    // Counts come from the data record: entity 1 for nodes, 4 for elements.
    if (entitytype == 1)
        *count = lib->data->numnodes;
    else if (entitytype == 4)
        *count = lib->data->numelems;
    else
        Failf(lib, "vdm_STARCCMLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", entitytype);
}

void vdm_STARCCMLibGetLibrary(vdm_STARCCMLib* lib, vdm_Library** library)
{
    *library = Directory(lib);
}

void vdm_STARCCMLibReadDataset(vdm_STARCCMLib* lib, int index, void* data)
{
    const char* const name = "vdm_STARCCMLibReadDataset";
    // Indices are checked against the data record's dataset count. Only those at or past
    // owndatasets, with a multiplexer present, are read through it; others leave data as given.
    if (index < 0 || index >= lib->data->numdatasets) {
        Failf(lib, name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    if (lib->plex && index >= lib->owndatasets)
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
}

void vdm_STARCCMLibSetStatus(vdm_STARCCMLib* lib, int status)
{
    const char* const name = "vdm_STARCCMLibSetStatus";
    // While open even status 1 is refused; closed, only 1 is accepted.
    if (lib->open)
        Failf(lib, name, SYS_ERROR_OPERATION, "status= %d", status);
    else if (status != 1)
        Failf(lib, name, SYS_ERROR_VALUE, "status= %d", status);
    else
        lib->status = 1;
}

void vdm_STARCCMLibAppend(vdm_STARCCMLib* lib, const char*, int)
{
    // Only a closed front reports; an open one ignores the path and type without recording an
    // error.
    if (!lib->open)
        Fail(lib, "vdm_STARCCMLibAppend", SYS_ERROR_OPERATION, "Library not open");
}

void vdm_STARCCMLibSetParams(vdm_STARCCMLib* lib, int kind, int a, int b, int c)
{
    // The four values are kept as given, without checks.
    lib->params[0] = kind;
    lib->params[1] = a;
    lib->params[2] = b;
    lib->params[3] = c;
}

void vdm_STARCCMLibSetConnect(vdm_STARCCMLib* lib, vis_Connect* connect)
{
    // Refused while open; otherwise the given connectivity, null included, replaces the one
    // before.
    if (lib->open) {
        Fail(lib, "vdm_STARCCMLibSetConnect", SYS_ERROR_OPERATION, "Connect previous set");
        return;
    }
    lib->given = connect;
}

// Answers the data record's connect, not the connectivity passed to SetConnect.
void vdm_STARCCMLibGetConnect(vdm_STARCCMLib* lib, vis_Connect** connect)
{
    *connect = lib->data->connect;
}

void vdm_STARCCMLibGetAttValue(vdm_STARCCMLib* lib, int index, int attindex, void* buffer)
{
    if (Indexed(lib, "vdm_STARCCMLibGetAttValue", index))
        vdm_LibraryGetAttValue(Directory(lib), index, attindex, buffer);
}

// Zeroed first, so a record without a directory answers 0.
void vdm_STARCCMLibGetNumDatasets(vdm_STARCCMLib* lib, int* count)
{
    *count = 0;
    if (vdm_Library* library = Directory(lib))
        vdm_LibraryGetNumDataset(library, count);
}

void vdm_STARCCMLibGetNumAttributes(vdm_STARCCMLib* lib, int index, int* count)
{
    if (Indexed(lib, "vdm_STARCCMLibGetNumAttributes", index))
        vdm_LibraryGetNumAttributes(Directory(lib), index, count);
}

void vdm_STARCCMLibInqDataset(vdm_STARCCMLib* lib, int index, char* name, std::int64_t* length, int* rows,
                              int* columns, int* datatype)
{
    if (Indexed(lib, "vdm_STARCCMLibInqDataset", index))
        vdm_LibraryInqDataset(Directory(lib), index, name, length, rows, columns, datatype);
}

// Only type 1, the data record's state, is known.
void vdm_STARCCMLibGetInteger(vdm_STARCCMLib* lib, int type, int* value)
{
    if (type == 1)
        *value = lib->data->state;
    else
        Failf(lib, "vdm_STARCCMLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

// Copies the progress text bounded by VDM_STARCCMLIB_PROGRESS, so text must hold at least that
// many characters.
void vdm_STARCCMLibGetString(vdm_STARCCMLib* lib, int type, char* text)
{
    if (type == 2)
        vsy_StringCopyN(lib->data->progress, text, VDM_STARCCMLIB_PROGRESS);
    else
        Failf(lib, "vdm_STARCCMLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}
