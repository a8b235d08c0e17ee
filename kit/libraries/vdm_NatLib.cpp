/*
 * Keeps a native library file open through a vdm_NatLibio object. Its directory is held as a root
 * vdm_Library whose datasets each carry a vdm_DiskLoc as their user pointer: byte length, file
 * offset and size, sub-library, changed mark. vdm_NatLibDataFun binds the public functions to a
 * vdm_DataFun, and the file-local slot wrappers turn the interface's owner pointer back into the
 * library. Open makes the root and the I/O object, then reads the existing file or starts a new
 * one; Close writes the directory back when it changed and the file is writable, and FreeOpen
 * undoes whatever an open made. Writes reach only the file's own datasets from the top library,
 * sub-libraries are entered through a stack of current libraries, and appended files are read
 * through a vdm_Plex whose dataset numbers follow the own ones. Failures are reported under the
 * public function's name and left in ierr for the error slot.
 */
#include "kit/libraries/vdm_NatLib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/libraries/vdm_DiskLoc.h"
#include "kit/libraries/vdm_NatLibInternal.h"
#include "kit/libraries/vdm_NatLibio.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"

namespace {

// Used by Append to fetch the connectivity of the library's own model for the multiplexer.
const int kConnectObject = 2080; // object type of a model's connectivity

// The owner stored by vdm_DataFunSetObj in vdm_NatLibDataFun; every slot casts it back here.
vdm_NatLib* Lib(void* owner)
{
    return static_cast<vdm_NatLib*>(owner);
}

// True when open; otherwise records SYS_ERROR_OPERATION under the caller's public name and gives
// false, so callers chain the checks with ||.
bool NeedOpen(vdm_NatLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    return vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
}

// numdatasets follows the current library (set at open, define, append and navigation), so with 3
// datasets indices 0 to 2 pass and 3 is reported as "idst= 3".
bool CheckIndex(vdm_NatLib* lib, const char* name, int index)
{
    if (index >= 0 && index < lib->numdatasets)
        return true;
    return vdm_NatLib_Failf(lib, name, SYS_ERROR_VALUE, "idst= %d", index);
}

// Writes go to files of the extended form and version 5 (or made here), from the top
// library, to the file's own datasets (index; -1 for none in particular).
bool NeedWritable(vdm_NatLib* lib, const char* name, int index)
{
    // An index of -1 stands for no dataset in particular and meets the last test whenever the own
    // count is not negative.
    if (lib->writable && lib->depth == 0 && index < vdm_NatLib_OwnCount(lib))
        return true;
    return vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Write operation not permitted");
}

// The failure the library object recorded, taken over by the native library.
void TakeLibraryError(vdm_NatLib* lib, vdm_Library* library)
{
    // Only a non-zero code overwrites, so an earlier ierr survives a call the library object did
    // not fail.
    if (const int code = vsy_ObjectError(library))
        lib->ierr = code;
}

vdm_Dataset* DatasetAt(vdm_NatLib* lib, int index)
{
    // Starts as null so that a lookup which sets nothing gives null to the caller.
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->current, index, &dataset);
    return dataset;
}

vdm_DiskLoc* DiskLocOf(vdm_Dataset* dataset)
{
    void* pointer = nullptr;
    // A null dataset gives a null location, which callers treat as "no disk location".
    if (dataset)
        vdm_DatasetGetUserPtr(dataset, &pointer);
    return static_cast<vdm_DiskLoc*>(pointer);
}

// The multiplexer of appended files and the library's own model.
void ReleaseAppended(vdm_NatLib* lib)
{
    // Ended in reverse order of creation in Append: the multiplexer, then the model, the manager
    // that loaded it, and last the interface object the manager was given.
    if (lib->plex) {
        vdm_PlexEnd(lib->plex);
        lib->plex = nullptr;
    }
    if (lib->model) {
        vis_ModelDelete(lib->model);
        // The code the delete left in the model is read and dropped before the model is ended.
        vsy_ObjectError(lib->model);
        vis_ModelEnd(lib->model);
        lib->model = nullptr;
    }
    if (lib->lman) {
        vdm_LManEnd(lib->lman);
        lib->lman = nullptr;
    }
    if (lib->datafun) {
        vdm_DataFunEnd(lib->datafun);
        lib->datafun = nullptr;
    }
    // Without appended files every index is an own dataset again.
    lib->owncount = 0;
}

// Everything an open made: appended files, the directory, the file, tables and stack.
void FreeOpen(vdm_NatLib* lib)
{
    // Every pointer is checked, so this also clears the half-built state of a failed open.
    ReleaseAppended(lib);
    if (lib->root) {
        // The tree (datasets and sub-libraries) is freed before the root object itself is ended.
        vdm_LibraryFreeTree(lib->root);
        vdm_LibraryEnd(lib->root);
        lib->root = nullptr;
    }
    lib->current = nullptr;
    // The I/O object is ended before a scratch file is removed below.
    if (lib->io) {
        vdm_NatLibioEnd(lib->io);
        lib->io = nullptr;
    }
    vsy_Free(lib->offsets);
    vsy_Free(lib->sizes);
    lib->offsets = lib->sizes = nullptr;
    lib->capacity = 0;
    vsy_Free(lib->stack);
    lib->stack = nullptr;
    lib->depth = lib->stackcapacity = 0;
    lib->numdatasets = 0;
    lib->dirty = 0;
    lib->writable = 0;
    // Only a scratch library made by vdm_NatLibOpenScratch has its file removed at close.
    if (lib->scratch) {
        vsy_FileScratchRemove(lib->filename, lib->scratchslot);
        lib->scratch = 0;
        lib->scratchslot = -1;
    }
    // Cleared last, once nothing of the open is left.
    lib->opentype = 0;
}

// The slots, with the owner as their first argument.
void SlotSetMode(void* owner, int mode, int value)
{
    vdm_NatLibSetMode(Lib(owner), mode, value);
}
void SlotSetOptions(void* owner, int flags)
{
    vdm_NatLibSetOptions(Lib(owner), flags);
}
void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_NatLibOpen(Lib(owner), domain, fileName, type);
}
void SlotClose(void* owner)
{
    vdm_NatLibClose(Lib(owner));
}
void SlotDefDataset(void* owner, const char* name, std::int64_t length, int rows, int entities, int datatype,
                    int* index)
{
    vdm_NatLibDefDataset(Lib(owner), name, length, rows, entities, datatype, index);
}
void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_NatLibGetNumEntities(Lib(owner), enttype, count);
}
void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_NatLibGetLibrary(Lib(owner), library);
}
void SlotWriteDataset(void* owner, int index, const void* values)
{
    vdm_NatLibWriteDataset(Lib(owner), index, values);
}
void SlotReadDataset(void* owner, int index, void* values)
{
    vdm_NatLibReadDataset(Lib(owner), index, values);
}
void SlotUpdate(void* owner)
{
    vdm_NatLibUpdate(Lib(owner));
}
void SlotSetStatus(void* owner, int status)
{
    vdm_NatLibSetStatus(Lib(owner), status);
}
void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_NatLibAppend(Lib(owner), fileName, type);
}
int SlotError(void* owner)
{
    return vsy_ObjectError(owner);
}
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_NatLibSetParams(Lib(owner), a, b, c, d);
}
void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_NatLibSetConnect(Lib(owner), connect);
}
void SlotGetObject(void*, vis_Connect** connect)
{
    *connect = nullptr; // the library owns no object it could offer
}
void SlotLibDataset(void* owner, int operation, int index)
{
    vdm_NatLibLibDataset(Lib(owner), operation, index);
}
void SlotDefAttribute(void* owner, int index, const char* name, int length, int type, int* attindex)
{
    vdm_NatLibDefAttribute(Lib(owner), index, name, length, type, attindex);
}
void SlotSetAttVal(void* owner, int index, int attindex, const void* value)
{
    vdm_NatLibSetAttVal(Lib(owner), index, attindex, value);
}
// The library object records its own failure, which is copied into ierr so the error slot sees it.
void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_NatLib* lib = Lib(owner);
    if (!NeedOpen(lib, "vdm_NatLibGetAttValue"))
        return;
    vdm_LibraryGetAttValue(lib->current, index, attindex, buffer);
    TakeLibraryError(lib, lib->current);
}
// No open check: a closed library has no current library and answers 0. At the top the count
// includes appended datasets.
void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_NatLib* lib = Lib(owner);
    *count = lib->current ? lib->current->numslots : 0;
}
void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_NatLib* lib = Lib(owner);
    if (!NeedOpen(lib, "vdm_NatLibGetNumAttributes"))
        return;
    vdm_LibraryGetNumAttributes(lib->current, index, count);
    TakeLibraryError(lib, lib->current);
}
void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* entities,
                    int* datatype)
{
    vdm_NatLib* lib = Lib(owner);
    if (!NeedOpen(lib, "vdm_NatLibInqDataset"))
        return;
    vdm_LibraryInqDataset(lib->current, index, name, length, rows, entities, datatype);
    TakeLibraryError(lib, lib->current);
}
void SlotInqAttribute(void* owner, int index, int attindex, char* name, int* length, int* type)
{
    vdm_NatLib* lib = Lib(owner);
    if (!NeedOpen(lib, "vdm_NatLibInqAttribute"))
        return;
    vdm_LibraryInqAttribute(lib->current, index, attindex, name, length, type);
    TakeLibraryError(lib, lib->current);
}
void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_NatLibGetInteger(Lib(owner), type, values);
}
void SlotGetString(void* owner, int type, char* text)
{
    vdm_NatLibGetString(Lib(owner), type, text);
}
void SlotReadDatasetCols(void* owner, int index, int ncols, const int* cols, void* values, std::int64_t* count)
{
    vdm_NatLibReadDatasetCols(Lib(owner), index, ncols, cols, values, count);
}

} // namespace

// Records the code, reports it, and gives false so a check can return its result directly.
bool vdm_NatLib_Fail(vdm_NatLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
    return false;
}

// The format takes one integer; snprintf cuts the text at 63 characters.
bool vdm_NatLib_Failf(vdm_NatLib* lib, const char* name, int code, const char* format, int value)
{
    char detail[64];
    std::snprintf(detail, sizeof detail, format, value);
    return vdm_NatLib_Fail(lib, name, code, detail);
}

// Uses the code the I/O object recorded, SYS_ERROR_FILE when it recorded none.
bool vdm_NatLib_FailFile(vdm_NatLib* lib, const char* name, const char* detail)
{
    const int code = vsy_ObjectError(lib->io);
    return vdm_NatLib_Fail(lib, name, code ? code : SYS_ERROR_FILE, detail);
}

vdm_NatLib* vdm_NatLibBegin()
{
    // A failed allocation passes null on; Construct reports it and Begin returns null.
    vdm_NatLib* lib = static_cast<vdm_NatLib*>(vsy_Malloc(sizeof(vdm_NatLib)));
    vdm_NatLib_Construct(lib);
    return lib;
}

void vdm_NatLib_Construct(vdm_NatLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("NatLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves every pointer null, opentype 0 (closed) and all counts 0.
    std::memset(lib, 0, sizeof *lib);
    lib->status = VDM_NATLIB_READ;
    for (int& f : lib->first)
        f = -1;
    // The file's byte order is taken as the machine's until a file is read.
    vsy_ByteOrder(&lib->machineorder);
    lib->fileorder = lib->machineorder;
    // -1 marks no scratch slot.
    lib->scratchslot = -1;
}

void vdm_NatLib_Destruct(vdm_NatLib* lib)
{
    if (!lib)
        return;
    // Closing writes back a changed directory; the close's error code is read and dropped, since
    // nobody is left to ask for it.
    if (lib->opentype != 0) {
        vdm_NatLibClose(lib);
        vsy_ObjectError(lib);
    }
    // After a close every pointer is already null; for a closed library this releases nothing.
    FreeOpen(lib);
}

void vdm_NatLibEnd(vdm_NatLib* lib)
{
    if (!lib)
        return;
    vdm_NatLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_NatLibDataFun(vdm_NatLib* lib, vdm_DataFun* df)
{
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, SlotDefDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, SlotWriteDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_UPDATE, SlotUpdate);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    // Writing models and states has no slot here; the group and domain operations get the shared
    // no-op.
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetObject);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, SlotDefAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, SlotSetAttVal);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_INQATTRIBUTE, SlotInqAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_OPENGROUP);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_CLOSEGROUP);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

// Modes 1, 2 and 5 are stored; mode 1 is also handed to the multiplexer at the first append.
void vdm_NatLibSetMode(vdm_NatLib* lib, int mode, int value)
{
    switch (mode) {
    case 1: lib->mode1 = value; break;
    case 2: lib->mode2 = value; break;
    case 5: lib->mode5 = value; break;
    default: vdm_NatLib_Failf(lib, "vdm_NatLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode); break;
    }
}

// The version-1 bit is kept apart from the other flags; Append puts them back together for the
// multiplexer.
void vdm_NatLibSetOptions(vdm_NatLib* lib, int flags)
{
    lib->version1 = (flags & VDM_NATLIB_OPT_VERSION1) != 0;
    lib->options = flags & ~VDM_NATLIB_OPT_VERSION1;
}

void vdm_NatLibSetStatus(vdm_NatLib* lib, int status)
{
    // The status decides how the next open treats the file, so it cannot change while one is open.
    if (lib->opentype != 0) {
        vdm_NatLib_Failf(lib, "vdm_NatLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    if (status < VDM_NATLIB_READORCREATE || status > VDM_NATLIB_UPDATE) {
        vdm_NatLib_Failf(lib, "vdm_NatLibSetStatus", SYS_ERROR_ENUM, "status= %d", status);
        return;
    }
    lib->status = status;
}

// Stored only; each append hands the four values to the multiplexer.
void vdm_NatLibSetParams(vdm_NatLib* lib, int mode, int offset1, int offset2, int offset3)
{
    lib->params[0] = mode;
    lib->params[1] = offset1;
    lib->params[2] = offset2;
    lib->params[3] = offset3;
}

void vdm_NatLibSetConnect(vdm_NatLib* lib, vis_Connect* connect)
{
    // The connect can only be set while the library is closed.
    if (lib->opentype != 0) {
        vdm_NatLib_Fail(lib, "vdm_NatLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->connect = connect;
}

void vdm_NatLibOpen(vdm_NatLib* lib, int domain, const char* fileName, int type)
{
    const char* name = "vdm_NatLibOpen";
    // Checks in order: domain, already open, HDF5 type, then any other type.
    if (domain > 0) {
        vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (lib->opentype != 0) {
        vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type == VDM_LIBRARY_NATIVEHDF5) {
        vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "ZPH_LIBAPI_HDF5 support not compiled");
        return;
    }
    if (type != VDM_LIBRARY_NATIVE) {
        vdm_NatLib_Failf(lib, name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A null name opens under the empty name.
    if (!fileName)
        fileName = "";
    // 1 while the open runs, 2 once it succeeded, 0 after a close; GetInteger type 1 gives it.
    lib->openstatus = 1;
    std::snprintf(lib->filename, sizeof lib->filename, "%s", fileName);
    // Per-file information is reset so nothing from a previous file is reported for this one.
    for (int& f : lib->first)
        f = -1;
    lib->lastname[0] = '\0';
    for (int& w : lib->baseinfo)
        w = 0;

    lib->root = vdm_LibraryBegin();
    // The I/O object is only made when the root was; both failures end here with SYS_ERROR_MEMORY.
    lib->io = lib->root ? vdm_NatLibioBegin() : nullptr;
    if (!lib->io) { // reported by the Begin that failed
        lib->ierr = SYS_ERROR_MEMORY;
        FreeOpen(lib);
        return;
    }
    lib->current = lib->root;
    vdm_LibraryDef(lib->root, fileName, VDM_LIBRARY_NATIVE);
    int existed = 0;
    // existed tells whether the file was already there: an existing file is read, a missing one is
    // started new.
    vdm_NatLibioOpen(lib->io, fileName, lib->status, &existed);
    if (const int code = vsy_ObjectError(lib->io)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "filename= %s", fileName);
        FreeOpen(lib);
        return;
    }
    // Set before the file is read; a failure below runs FreeOpen, which sets it back to 0.
    lib->opentype = VDM_LIBRARY_NATIVE;
    const bool ok = (existed ? vdm_NatLib_ReadFile(lib, name) : vdm_NatLib_NewFile(lib, name)) &&
                    vdm_NatLib_Count(lib, name);
    if (!ok) {
        // A helper that failed without leaving a code still leaves SYS_ERROR_FORMAT, so the
        // failure is seen.
        if (lib->ierr == 0)
            lib->ierr = SYS_ERROR_FORMAT;
        FreeOpen(lib);
        return;
    }
    lib->openstatus = 2;
}

void vdm_NatLibOpenScratch(vdm_NatLib* lib, const char* hint)
{
    if (lib->opentype != 0) {
        vdm_NatLib_Fail(lib, "vdm_NatLibOpenScratch", SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    char fileName[VDM_NATLIB_FILENAME];
    int slot = -1;
    // A non-zero result means no scratch name could be made; nothing is opened.
    if (vsy_FileScratch(hint, ".vdm", fileName, sizeof fileName, &slot) != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf("vdm_NatLibOpenScratch", SYS_ERROR_FILE, "filename= %s", hint ? hint : "");
        return;
    }
    const int status = lib->status;
    // Forced to create for this open only; the caller's status is restored whether or not it
    // succeeded.
    lib->status = VDM_NATLIB_CREATE;
    vdm_NatLibOpen(lib, 0, fileName, VDM_LIBRARY_NATIVE);
    lib->status = status;
    if (lib->opentype == 0) {
        // A failed open removes the scratch file at once, since no close will follow.
        vsy_FileScratchRemove(fileName, slot);
        return;
    }
    // With these set, FreeOpen removes the file when the library closes.
    lib->scratch = 1;
    lib->scratchslot = slot;
}

void vdm_NatLibClose(vdm_NatLib* lib)
{
    const char* name = "vdm_NatLibClose";
    if (!NeedOpen(lib, name))
        return;
    int code = 0;
    // The directory is written only when something changed and the file may be written.
    if (lib->dirty && lib->writable && !vdm_NatLib_Update(lib, name))
        code = lib->ierr;
    // The file is closed even when writing the directory failed.
    vdm_NatLibioClose(lib->io);
    // An error while closing is reported only when the update did not fail first, so the first
    // failure's code is the one kept.
    if (vsy_ObjectError(lib->io) != 0 && code == 0) {
        code = SYS_ERROR_FILE;
        vdm_NatLib_Fail(lib, name, code, "");
    }
    FreeOpen(lib);
    lib->openstatus = 0;
    if (code != 0)
        lib->ierr = code;
}

void vdm_NatLibDefDataset(vdm_NatLib* lib, const char* name, std::int64_t length, int rows, int entities,
                          int datatype, int* index)
{
    const char* me = "vdm_NatLibDefDataset";
    if (!NeedOpen(lib, me) || !NeedWritable(lib, me, -1))
        return;
    // Appended datasets are numbered after the file's own, so no own dataset can be added once a
    // file was appended.
    if (lib->plex) { // appended datasets follow the file's own
        vdm_NatLib_Fail(lib, me, SYS_ERROR_OPERATION, "Write operation not permitted");
        return;
    }
    // Only a dataset with no data type may have length 0.
    if (length == 0 && datatype != SYS_NODATATYPE) {
        vdm_NatLib_Fail(lib, me, SYS_ERROR_VALUE, "Zero Dataset length");
        return;
    }
    vdm_Dataset* dataset = vdm_DatasetBegin();
    if (!dataset) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_DatasetDef(dataset, name, length, rows, entities, datatype);
    // The definition reported the failure itself; its code is taken over.
    if (const int code = vsy_ObjectError(dataset)) { // reported by the definition
        lib->ierr = code;
        vdm_DatasetEnd(dataset);
        return;
    }
    // Datasets of the library entity type cannot be defined in this format.
    if (dataset->enttype == VDM_ENTITY_LIBRARY) {
        vdm_DatasetEnd(dataset);
        vdm_NatLib_Fail(lib, me, SYS_ERROR_OPERATION, "Library datasets not supported in VDM_NATIVE");
        return;
    }
    int width = 0;
    if (datatype != SYS_NODATATYPE)
        vsy_DataTypeSize(datatype, &width);
    // The byte count must fit 64 bits: with width 8, any length above INT64_MAX / 8 is refused.
    if (length < 0 || (width > 0 && length > INT64_MAX / width)) {
        vdm_DatasetEnd(dataset);
        vdm_NatLib_Fail(lib, me, SYS_ERROR_VALUE, "Zero Dataset length");
        return;
    }
    const std::int64_t bytes = length * width;
    std::int64_t offset = 0, size = 0;
    // Space in the file is allocated only when there are bytes; otherwise offset and size stay 0.
    if (bytes > 0) {
        vdm_NatLibioAllocate(lib->io, bytes, 1, &offset, &size);
        if (lib->io->ierr != 0) {
            vdm_DatasetEnd(dataset);
            vdm_NatLib_FailFile(lib, me, "Dataset allocation");
            return;
        }
    }
    // The new dataset's index is the root's slot count before the add; the tables grow first when
    // that index has no room.
    const int n = lib->root->numslots;
    vdm_DiskLoc* diskloc = nullptr;
    bool ok = n < lib->capacity || vdm_NatLib_GrowTables(lib, me);
    if (ok) {
        diskloc = vdm_DiskLocBegin(bytes, offset, size);
        ok = diskloc != nullptr;
        if (!ok)
            vdm_NatLib_Fail(lib, me, SYS_ERROR_MEMORY, "Dataset allocation");
    }
    if (ok) {
        vdm_DatasetSetUserPtr(dataset, diskloc);
        vdm_LibraryAddDataset(lib->root, dataset);
        // A successful add shows as a slot count one higher.
        ok = lib->root->numslots == n + 1;
        if (!ok)
            TakeLibraryError(lib, lib->root);
    }
    // Undoing in reverse order: location, dataset, and the file space; the free's own error code
    // is read and dropped so it does not replace the first one.
    if (!ok) {
        vsy_Free(diskloc);
        vdm_DatasetEnd(dataset);
        vdm_NatLibioFree(lib->io, offset, size);
        vsy_ObjectError(lib->io);
        return;
    }
    // The root is the current library here, since writes need depth 0.
    lib->numdatasets = lib->root->numslots;
    lib->dirty = 1;
    *index = n;
}

void vdm_NatLibGetNumEntities(vdm_NatLib* lib, int enttype, int* count)
{
    // Counts come from the file or from a written PARAMETER.INT.T; there is no open check.
    if (enttype == 1)
        *count = lib->numnodes;
    else if (enttype == 4)
        *count = lib->numelems;
    else
        vdm_NatLib_Failf(lib, "vdm_NatLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
}

void vdm_NatLibGetLibrary(vdm_NatLib* lib, vdm_Library** library)
{
    *library = lib->current;
}

void vdm_NatLibWriteDataset(vdm_NatLib* lib, int index, const void* values)
{
    const char* me = "vdm_NatLibWriteDataset";
    if (!NeedOpen(lib, me) || !CheckIndex(lib, me, index) || !NeedWritable(lib, me, index))
        return;
    vdm_Dataset* dataset = DatasetAt(lib, index);
    vdm_DiskLoc* diskloc = DiskLocOf(dataset);
    // A dataset without a disk location has no place in the file to be written.
    if (!diskloc) {
        vdm_NatLib_Fail(lib, me, SYS_ERROR_OPERATION, "Write operation not permitted");
        return;
    }
    // No bytes to write (no data type).
    if (diskloc->length == 0)
        return;
    // The first two integers give the node and element counts while either is unknown; for values
    // {120, 80} numnodes becomes 120 and numelems 80, and negatives become 0. Append needs both
    // counts to load a model.
    if (dataset->datatype == SYS_INTEGER && dataset->length >= 2 && dataset->name &&
        std::strcmp(dataset->name, "PARAMETER.INT.T") == 0 && (lib->numnodes == 0 || lib->numelems == 0)) {
        const int* counts = static_cast<const int*>(values);
        lib->numnodes = counts[0] > 0 ? counts[0] : 0;
        lib->numelems = counts[1] > 0 ? counts[1] : 0;
    }
    if (!lib->swap) {
        vdm_NatLibioWrite(lib->io, diskloc->length, diskloc->offset, diskloc->size, values);
    } else {
        // The caller's values stay as they are: a copy is turned to the file's byte order.
        void* copy = vsy_MallocArray(diskloc->length, 1);
        if (!copy) {
            vdm_NatLib_Fail(lib, me, SYS_ERROR_MEMORY, "");
            return;
        }
        std::memcpy(copy, values, static_cast<std::size_t>(diskloc->length));
        vdm_NatLib_SwapValues(copy, diskloc->length, dataset->datatype);
        vdm_NatLibioWrite(lib->io, diskloc->length, diskloc->offset, diskloc->size, copy);
        vsy_Free(copy);
    }
    if (lib->io->ierr != 0) {
        vdm_NatLib_FailFile(lib, me, "");
        return;
    }
    // Marks the directory for writing back at Update or close.
    lib->dirty = 1;
}

void vdm_NatLibReadDataset(vdm_NatLib* lib, int index, void* values)
{
    const char* me = "vdm_NatLibReadDataset";
    if (!NeedOpen(lib, me) || !CheckIndex(lib, me, index))
        return;
    // At the top, indices from owncount on belong to appended files: with 5 own datasets, index 5
    // is the multiplexer's first.
    if (lib->plex && lib->depth == 0 && index >= lib->owncount) {
        vdm_PlexReadDataset(lib->plex, index, values);
        if (const int code = vsy_ObjectError(lib->plex))
            lib->ierr = code;
        return;
    }
    vdm_Dataset* dataset = DatasetAt(lib, index);
    int width = 0;
    if (dataset->datatype != SYS_NODATATYPE)
        vsy_DataTypeSize(dataset->datatype, &width);
    // A dataset with no data type or no values leaves the buffer untouched.
    if (width == 0 || dataset->length == 0)
        return;
    // Reads length x width bytes; the values buffer must hold them.
    vdm_NatLib_ReadValues(lib, dataset, dataset->length * width, values, me);
}

void vdm_NatLibUpdate(vdm_NatLib* lib)
{
    const char* me = "vdm_NatLibUpdate";
    // Writes the directory now, only from the top library of a writable file.
    if (NeedOpen(lib, me) && NeedWritable(lib, me, -1))
        vdm_NatLib_Update(lib, me);
}

void vdm_NatLibAppend(vdm_NatLib* lib, const char* fileName, int type)
{
    const char* me = "vdm_NatLibAppend";
    if (!NeedOpen(lib, me))
        return;
    if (!fileName)
        fileName = "";
    // The first append sets up the multiplexer; later appends reuse it.
    if (!lib->plex) {
        // The current count at the first append is where appended numbering starts.
        lib->owncount = lib->numdatasets;
        lib->plex = vdm_PlexBegin();
        int code = lib->plex ? 0 : SYS_ERROR_MEMORY;
        if (code == 0) {
            vdm_PlexSetOffset(lib->plex, lib->owncount);
            vdm_PlexSetMode(lib->plex, 1, lib->mode1);
            vdm_PlexSetOptions(lib->plex, lib->options | (lib->version1 ? VDM_NATLIB_OPT_VERSION1 : 0));
        }
        // Members take the connectivity of the library's own model, when it has one.
        if (code == 0 && lib->numnodes > 0 && lib->numelems > 0) {
            lib->datafun = vdm_DataFunBegin();
            lib->lman = lib->datafun ? vdm_LManBegin() : nullptr;
            lib->model = lib->lman ? vis_ModelBegin() : nullptr;
            code = lib->model ? 0 : SYS_ERROR_MEMORY;
            if (code == 0) {
                vdm_NatLibDataFun(lib, lib->datafun);
                vdm_LManSetObject(lib->lman, VDM_LMAN_DATAFUN, lib->datafun);
                vdm_LManLoadModel(lib->lman, lib->model);
                code = vsy_ObjectError(lib->lman);
            }
        }
        // A failed setup releases everything it made, so the next append starts over.
        if (code != 0) {
            ReleaseAppended(lib);
            lib->ierr = code;
            vsy_ErrorReportf(me, code, "filename= %s", fileName);
            return;
        }
    }
    vis_Connect* connect = nullptr;
    if (lib->model)
        vis_ModelGetObject(lib->model, kConnectObject, reinterpret_cast<void**>(&connect));
    // The stored parameters go to the multiplexer before every append.
    vdm_PlexSetStatus(lib->plex, lib->params[0], lib->params[1], lib->params[2], lib->params[3]);
    vdm_PlexAppend(lib->plex, connect, lib->current, fileName, type);
    if (const int code = vsy_ObjectError(lib->plex)) {
        lib->ierr = code;
        vsy_ErrorReportf(me, code, "filename= %s", fileName);
        return;
    }
    // The appended datasets now count among the current library's.
    lib->numdatasets = lib->current->numslots;
}

void vdm_NatLibLibDataset(vdm_NatLib* lib, int operation, int index)
{
    const char* me = "vdm_NatLibLibDataset";
    if (!NeedOpen(lib, me))
        return;
    if (operation == 1) {
        // An index outside the current library gives a null dataset and the same failure as a
        // dataset without a sub-library.
        vdm_Dataset* dataset = index >= 0 && index < lib->numdatasets ? DatasetAt(lib, index) : nullptr;
        vdm_DiskLoc* diskloc = DiskLocOf(dataset);
        if (!diskloc || !diskloc->library) {
            vdm_NatLib_Failf(lib, me, SYS_ERROR_OPERATION, "No library found with idst= %d", index);
            return;
        }
        // The stack grows one slot at a time, only when entering a level deeper than ever before;
        // from the root, entering dataset 2 stores the root at stack[0] and makes depth 1.
        if (lib->depth == lib->stackcapacity) {
            void* more = vsy_ReallocArray(lib->stack, lib->stackcapacity + 1, sizeof(vdm_Library*));
            if (!more) {
                vdm_NatLib_Fail(lib, me, SYS_ERROR_MEMORY, "");
                return;
            }
            lib->stack = static_cast<vdm_Library**>(more);
            ++lib->stackcapacity;
        }
        lib->stack[lib->depth++] = lib->current;
        lib->current = diskloc->library;
    } else if (operation == 2) {
        // Leaving needs an earlier enter.
        if (lib->depth == 0) {
            vdm_NatLib_Fail(lib, me, SYS_ERROR_OPERATION, "NatLibLibdataset PUSH not called");
            return;
        }
        lib->current = lib->stack[--lib->depth];
    } else if (operation == 3) {
        // The stack keeps its slots for later enters.
        lib->current = lib->root;
        lib->depth = 0;
    } else {
        vdm_NatLib_Failf(lib, me, SYS_ERROR_ENUM, "oper= %d", operation);
        return;
    }
    // The library now current is counted again, for index checks and entity counts.
    lib->numdatasets = lib->current->numslots;
    vdm_NatLib_Count(lib, me);
}

void vdm_NatLibDefAttribute(vdm_NatLib* lib, int index, const char* name, int length, int type, int* attindex)
{
    const char* me = "vdm_NatLibDefAttribute";
    if (!NeedOpen(lib, me) || !CheckIndex(lib, me, index) || !NeedWritable(lib, me, index))
        return;
    vdm_Dataset* dataset = DatasetAt(lib, index);
    vdm_Attribute* attribute = vdm_AttributeBegin();
    if (!attribute) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_AttributeDef(attribute, name, length, type);
    if (const int code = vsy_ObjectError(attribute)) { // reported by the definition
        lib->ierr = code;
        vdm_AttributeEnd(attribute);
        return;
    }
    // The new attribute's index is the count before the add: with 2 attributes it becomes 2.
    const int before = dataset->numatt;
    vdm_DatasetAddAttribute(dataset, attribute);
    // An unchanged count means the add failed.
    if (dataset->numatt == before) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // Marks the dataset's entry as changed.
    if (vdm_DiskLoc* diskloc = DiskLocOf(dataset))
        diskloc->changed = 1;
    lib->dirty = 1;
    *attindex = before;
}

void vdm_NatLibSetAttVal(vdm_NatLib* lib, int index, int attindex, const void* value)
{
    const char* me = "vdm_NatLibSetAttVal";
    if (!NeedOpen(lib, me) || !CheckIndex(lib, me, index) || !NeedWritable(lib, me, index))
        return;
    vdm_Dataset* dataset = DatasetAt(lib, index);
    // Attribute indices run from 0 to numatt - 1.
    if (attindex < 0 || attindex >= dataset->numatt) {
        vdm_NatLib_Failf(lib, me, SYS_ERROR_VALUE, "iatt= %d", attindex);
        return;
    }
    vdm_Attribute* attribute = nullptr;
    vdm_DatasetGetAttribute(dataset, attindex, &attribute);
    vdm_AttributeSetValue(attribute, value);
    if (vdm_DiskLoc* diskloc = DiskLocOf(dataset))
        diskloc->changed = 1;
    lib->dirty = 1;
}

void vdm_NatLibGetInteger(vdm_NatLib* lib, int type, int* values)
{
    if (type == 1) {
        // 0 closed, 1 while opening or after a failed open, 2 open.
        values[0] = lib->openstatus;
    } else if (type == -1) {
        values[0] = lib->baseinfo[0];
    } else if (type >= -5 && type <= -2) {
        // Each type below -1 is a triple in baseinfo: -2 gives words 1 to 3, -3 words 4 to 6, -4
        // words 7 to 9, -5 words 10 to 12. baseinfo is reset to 0 at each open.
        const int first = 1 + 3 * (-type - 2);
        for (int v = 0; v < 3; ++v)
            values[v] = lib->baseinfo[first + v];
    } else {
        vdm_NatLib_Failf(lib, "vdm_NatLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_NatLibGetString(vdm_NatLib* lib, int type, char* text)
{
    // Copies the text with its terminator; the buffer must hold strlen + 1 bytes. The name is
    // cleared at each open.
    if (type == 2)
        std::memcpy(text, lib->lastname, std::strlen(lib->lastname) + 1);
    else
        vdm_NatLib_Failf(lib, "vdm_NatLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_NatLibReadDatasetCols(vdm_NatLib* lib, int index, int ncols, const int* cols, void* values,
                               std::int64_t* count)
{
    const char* me = "vdm_NatLibReadDatasetCols";
    (void)ncols;
    (void)cols;
    if (!NeedOpen(lib, me) || !CheckIndex(lib, me, index))
        return;
    // Only appended datasets at the top can be read this way, through the multiplexer.
    if (!lib->plex || lib->depth != 0 || index < lib->owncount) {
        vdm_NatLib_Fail(lib, me, SYS_ERROR_OPERATION, "ReadDatasetCols not supported");
        return;
    }
    vdm_PlexReadDataset(lib->plex, index, values);
    if (const int code = vsy_ObjectError(lib->plex)) {
        lib->ierr = code;
        // The count given back is the dataset's number of values.
        return;
    }
    *count = DatasetAt(lib, index)->length;
}
