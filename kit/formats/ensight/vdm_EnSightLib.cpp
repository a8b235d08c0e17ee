/*
 * Implements the EnSight library object: its creation and teardown, opening a case for reading or
 * naming an output for writing, closing, and the slot functions that plug it into a vdm_DataFun. A
 * read open runs CaseFolder, then vdm_EnSightLib_Open, which builds the empty model and opens the
 * case file, then vdm_EnSightLib_OpenCase, which chains the case, rigid, state, geometry and
 * dataset readers. A write open only records the output base, and vdm_EnSightLibClose later writes
 * the .case file through WriteCaseHead. Child libraries (one per key, reached through "REMESH.L"
 * datasets) hang off the root's children table, and the `current` pointer, copied into the
 * children by vdm_EnSightLibLibDataset, decides which library the data slots act on. Errors are
 * kept in each library's errorCode until vdm_EnSightLibError reads and clears them across the
 * tree; the status must be set while closed, before open.
 */
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"

#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

// Function name reported for failures during an open, including those raised while making child
// libraries.
const char* const kOpen = "vdm_EnSightLibOpen";

// The slots receive the object stored by vdm_DataFunSetObj in vdm_EnSightLibDataFun and turn it
// back into the library.
vdm_EnSightLib* Lib(void* owner)
{
    return static_cast<vdm_EnSightLib*>(owner);
}

// Sets the library's error flag as well as reporting, so vdm_EnSightLibError can later return the
// code.
void Fail(vdm_EnSightLib* lib, const char* name, int code, const char* detail)
{
    lib->errorCode = code;
    vsy_ErrorReport(name, code, detail);
}

// Ends the object only when present and nulls the pointer, so a later teardown pass (Close then
// End both call vdm_EnSightLib_Free) finds nothing left to end.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Nulling after freeing lets the same field be freed again without harm, as Open and Free both do
// with lastFile.
void FreeText(char*& text)
{
    vsy_Free(text);
    text = nullptr;
}

// Hash-table callbacks for EndTable: each frees the record's owned arrays or strings and then the
// record itself.
void EndVar(void* object)
{
    vdm_EnSightVar* var = static_cast<vdm_EnSightVar*>(object);
    vsy_Free(var->description);
    vsy_Free(var->file);
    vsy_Free(var->imagFile);
    vsy_Free(var);
}

void EndTimeSet(void* object)
{
    vdm_EnSightTimeSet* set = static_cast<vdm_EnSightTimeSet*>(object);
    vsy_Free(set->description);
    vsy_Free(set->fileNumbers);
    vsy_Free(set->times);
    vsy_Free(set);
}

void EndFileSet(void* object)
{
    vdm_EnSightFileSet* set = static_cast<vdm_EnSightFileSet*>(object);
    vsy_Free(set->indices);
    vsy_Free(set->stepCounts);
    vsy_Free(set);
}

// A child inherits openType in vdm_EnSightLib_NewChild, so ending it goes through
// vdm_EnSightLibClose before its own tables and children are freed.
void EndChild(void* object)
{
    vdm_EnSightLibEnd(static_cast<vdm_EnSightLib*>(object));
}

void EndDsInfo(void* object)
{
    vdm_EnSightDsInfoEnd(static_cast<vdm_EnSightDsInfo*>(object));
}

// Used for the imaginary datasets held in imagDatasets outside any directory: the user pointer is
// released through EndDsInfo before the dataset is ended.
void EndDataset(void* object)
{
    vdm_Dataset* dataset = static_cast<vdm_Dataset*>(object);
    vdm_DatasetFreeUserPtr(dataset, EndDsInfo);
    vdm_DatasetEnd(dataset);
}

// Null-safe: applies endObject to every stored value, ends the table and nulls the field.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// The children in ascending key order.
template <typename Visit> void ForEachChild(vdm_EnSightLib* lib, Visit visit)
{
    // Nothing is visited before vdm_EnSightLib_InitModel has made the table or after
    // vdm_EnSightLib_Free has ended it.
    if (!lib->children)
        return;
    vsy_HashTableVisit(lib->children, true, [&](int key, void* child) { visit(key, static_cast<vdm_EnSightLib*>(child)); });
}

// A failed open hands its connectivities to no one: they go with the libraries.
void DropKeep(vdm_EnSightLib* lib)
{
    // Clears the flag in the whole tree so vdm_EnSightLib_Free ends every connectivity; the caller
    // restores the root's own setting afterwards.
    lib->keepConnect = 0;
    ForEachChild(lib, [](int, vdm_EnSightLib* child) { DropKeep(child); });
}

// The connectivity (no nodes, no elements) and the global properties of a library that opens.
int MakeModel(vdm_EnSightLib* lib, const char* name)
{
    // Builds only what is missing, so a second call on the same library reuses the existing
    // objects.
    if (!lib->connect) {
        lib->connect = vis_ConnectBegin();
        if (lib->connect) {
            // The precision argument follows doubleCoords, which vdm_EnSightLibSetFlags takes from
            // VDM_ENSIGHTLIB_OPT_DOUBLE.
            vis_ConnectPre(lib->connect, lib->doubleCoords ? 4 : 2);
            vis_ConnectDef(lib->connect, 0, 0);
        }
    }
    if (!lib->gprop) {
        lib->gprop = vis_GPropBegin();
        if (lib->gprop) {
            // Stores the text "EnSight" and the type VDM_ENSIGHTLIB_TYPE in the global properties.
            vis_GPropSetValuec(lib->gprop, 5, "EnSight");
            vis_GPropSetValuei(lib->gprop, 2, VDM_ENSIGHTLIB_TYPE);
        }
    }
    // A null object or an error inside either becomes a memory failure; objects already made stay
    // on the library for vdm_EnSightLib_Free to end.
    if (!lib->connect || !lib->gprop || vis_ConnectError(lib->connect) || vsy_ObjectError(lib->gprop)) {
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    return 0;
}

// The element names of the writer and the data reader: (name, shape, maxi, maxj, maxk).
struct ElemRow
{
    const char* name;
    // The name used when the ghost flag is set.
    const char* ghost;
    int shape, maxi, maxj, maxk;
};
// Each row is inserted twice, once per ghost flag, giving 34 entries for the 17 rows.
const ElemRow kElemRows[] = {
    {"point", "g_point", 0, 1, 0, 0},          {"bar2", "g_bar2", 1, 0, 0, 0},
    {"bar3", "g_bar3", 1, 3, 0, 0},            {"tria3", "g_tria3", 2, 0, 0, 0},
    {"tria6", "g_tria6", 2, 3, 0, 0},          {"quad4", "g_quad4", 3, 0, 0, 0},
    {"quad8", "g_quad8", 3, 3, 0, 0},          {"tetra4", "g_tetra4", 4, 0, 0, 0},
    {"tetra10", "g_tetra10", 4, 3, 0, 0},      {"pyramid5", "g_pyramid5", 5, 0, 0, 0},
    {"pyramid13", "g_pyramid13", 5, 3, 0, 0},  {"penta6", "g_penta6", 6, 0, 0, 0},
    {"penta15", "g_penta15", 6, 3, 0, 0},      {"hexa8", "g_hexa8", 7, 0, 0, 0},
    {"hexa20", "g_hexa20", 7, 3, 0, 0},        {"nsided", "g_nsided", 8, 0, 0, 0},
    {"nfaced", "g_nfaced", 9, 0, 0, 0},
};

// Maps the key pair (vdm_EnSightLib_ElemKey, ghost flag) to the static strings above; the table
// holds only the pointers, so the names must never be written or freed.
int MakeElemNames(vdm_EnSightLib* lib)
{
    lib->elemNames = vsy_VHashTableBegin();
    if (!lib->elemNames)
        return SYS_ERROR_MEMORY;
    // Two ints per key, sized for every row times both ghost flags.
    vsy_VHashTableDef(lib->elemNames, 2, 2 * static_cast<int>(sizeof kElemRows / sizeof kElemRows[0]));
    for (const ElemRow& row : kElemRows) {
        for (int ghost = 0; ghost < 2; ++ghost) {
            // For "tria6" (shape 2, maxi 3) the key is 3*65536 + 2*268435456 = 537067520, paired
            // with 0 for "tria6" and 1 for "g_tria6".
            const int key[2] = {vdm_EnSightLib_ElemKey(row.shape, row.maxi, row.maxj, row.maxk), ghost};
            vsy_VHashTableInsert(lib->elemNames, key, const_cast<char*>(ghost ? row.ghost : row.name));
        }
    }
    // A failed insert shows up as the table's error state, reported as a memory failure.
    return vsy_ObjectError(lib->elemNames) ? SYS_ERROR_MEMORY : 0;
}

// The case file's folder: the path before its last separator ("/" for a file at the
// root), "." without one.
char* CaseFolder(const char* path)
{
    int index = -1;
    vsy_PathSplitIndex(path, &index);
    if (index < 0)
        return vsy_StringDup(".");
    // For "/data/run.case" the index is 5 and the folder "/data"; for "/run.case" the index is 0,
    // so one byte gives "/". A null return means allocation failed.
    const std::size_t n = index > 0 ? static_cast<std::size_t>(index) : 1;
    char* folder = static_cast<char*>(vsy_Malloc(n + 1));
    if (folder) {
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
    return folder;
}

// The output path without its extension: the last component's text before its last '.' (a
// dot in a folder name, "run.v2/out", is no extension).
char* OutputBase(const char* path)
{
    int index = -1;
    vsy_PathSplitIndex(path, &index);
    // With no separator the index stays -1 and the search starts at the path's first character.
    const char* dot = std::strrchr(path + index + 1, '.');
    // "out/res.case" has its separator at 3 and the dot at 7, giving "out/res"; "run.v2/out" has
    // no dot after its separator, so all 10 characters are kept.
    const std::size_t n = dot ? static_cast<std::size_t>(dot - path) : std::strlen(path);
    char* base = static_cast<char*>(vsy_Malloc(n + 1));
    if (base) {
        std::memcpy(base, path, n);
        base[n] = '\0';
    }
    return base;
}

// The FORMAT and GEOMETRY sections of a written case.
int WriteCaseHead(vdm_EnSightLib* lib)
{
    const std::size_t n = std::strlen(lib->baseName);
    // Room for ".case" plus its terminator; the copy below moves all six bytes, terminator
    // included.
    char* name = static_cast<char*>(vsy_Malloc(n + 6));
    if (!name) {
        Fail(lib, "vdm_EnSightLibClose", SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    std::memcpy(name, lib->baseName, n);
    std::memcpy(name + n, ".case", 6);
    std::FILE* file = vsy_FileOpen(name, "w");
    if (!file) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf("vdm_EnSightLibClose", SYS_ERROR_FILE, "Unable to open case file= %s", name);
        vsy_Free(name);
        return SYS_ERROR_FILE;
    }
    vsy_Free(name);
    // The header goes first, then geometry, then the remaining case sections; the case sections
    // are skipped once geometry reports a failure.
    std::fputs("FORMAT\ntype: ensight gold\n", file);
    int memory = vdm_EnSightLib_WriteGeometry(lib, file);
    if (!memory)
        memory = vdm_EnSightLib_WriteCase(lib, file);
    // The stream's error state is read before fclose, since it cannot be queried once the file is
    // closed.
    const bool failed = std::ferror(file) != 0;
    // A file error outranks a memory failure from the writers; either way the file is already
    // closed when it is reported.
    if (std::fclose(file) != 0 || failed) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf("vdm_EnSightLibClose", SYS_ERROR_FILE, "Unable to write case file= %s.case", lib->baseName);
        return SYS_ERROR_FILE;
    }
    if (memory) {
        Fail(lib, "vdm_EnSightLibClose", SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    return 0;
}

// The directory queries of the current library; its failures become the current
// library's flag.
void TakeLibraryError(vdm_EnSightLib* lib)
{
    // Only a nonzero code is copied, so a flag already set on the library survives a query that
    // succeeds.
    if (const int code = vsy_ObjectError(lib->library))
        lib->errorCode = code;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot recovers the library and forwards the call; the public functions resolve `current`
    // themselves where they need it.
    vdm_EnSightLibSetMode(Lib(owner), mode, value);
}

void SlotSetFlags(void* owner, int flags)
{
    vdm_EnSightLibSetFlags(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_EnSightLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_EnSightLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_EnSightLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_EnSightLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* buffer)
{
    vdm_EnSightLibReadDataset(Lib(owner), index, buffer);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_EnSightLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_EnSightLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    return vdm_EnSightLibError(Lib(owner));
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_EnSightLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_EnSightLibWriteState(Lib(owner), rprop, state);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_EnSightLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_EnSightLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_EnSightLibLibDataset(Lib(owner), oper, idst);
}

void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    // The directory slots act on the current library, and their failures land on that library
    // rather than on the root.
    vdm_EnSightLib* cur = Lib(owner)->current;
    vdm_LibraryGetAttValue(cur->library, index, attindex, buffer);
    TakeLibraryError(cur);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    // The count is zeroed first so a library without a directory, before any open, reports 0; no
    // error flag is taken here.
    vdm_EnSightLib* cur = Lib(owner)->current;
    *count = 0;
    if (cur->library)
        vdm_LibraryGetNumDataset(cur->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_EnSightLib* cur = Lib(owner)->current;
    vdm_LibraryGetNumAttributes(cur->library, index, count);
    TakeLibraryError(cur);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_EnSightLib* cur = Lib(owner)->current;
    vdm_LibraryInqDataset(cur->library, index, name, length, rows, columns, datatype);
    TakeLibraryError(cur);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_EnSightLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_EnSightLibGetString(Lib(owner), type, text);
}

} // namespace

vdm_EnSightLib* vdm_EnSightLibBegin()
{
    // Raw memory: vdm_EnSightLib_Init zeroes and fills every field before any is read.
    vdm_EnSightLib* lib = static_cast<vdm_EnSightLib*>(vsy_Malloc(sizeof(vdm_EnSightLib)));
    if (!lib) {
        vsy_ErrorReport("EnSightLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    if (vdm_EnSightLib_Init(lib) != 0) {
        // Init zeroed the struct first, so elemNames is either null or a partly filled table, and
        // both are handled.
        EndObject(lib->elemNames, vsy_VHashTableEnd);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

int vdm_EnSightLib_Init(vdm_EnSightLib* lib)
{
    // Zeroing first makes every pointer null, so the teardown helpers can run on a library that
    // never opened.
    std::memset(lib, 0, sizeof *lib);
    lib->status = VDM_ENSIGHTLIB_READ;
    // The same start values are restored by vdm_EnSightLib_Free, so each opened case begins from
    // them.
    lib->byteSwap = -1;
    lib->current = lib;
    lib->intParams[0] = 0;
    lib->intParams[1] = 3;
    lib->intParams[5] = 0;
    // Twelve characters plus the terminator.
    std::memcpy(lib->versionText, "Gold        ", 13);
    for (char* line : lib->description)
        vsy_StringBlank(line, 80);
    if (MakeElemNames(lib) != 0) {
        vsy_ErrorReport("EnSightLib", SYS_ERROR_MEMORY, "Creation Failure");
        lib->errorCode = SYS_ERROR_MEMORY;
        return SYS_ERROR_MEMORY;
    }
    return 0;
}

void vdm_EnSightLibEnd(vdm_EnSightLib* lib)
{
    if (!lib)
        return;
    // Closing first lets a write-status library write its case file while baseName and the writer
    // state still exist.
    if (lib->openType != 0)
        vdm_EnSightLibClose(lib);
    vdm_EnSightLib_FreeWriter(lib);
    vdm_EnSightLib_Free(lib);
    EndObject(lib->elemNames, vsy_VHashTableEnd);
    vsy_Free(lib);
}

void vdm_EnSightLibDataFun(vdm_EnSightLib* lib, vdm_DataFun* df)
{
    // The four slots given nullptr below are registered as empty; NUMDOMAINS is marked a no-op.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetFlags);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, SlotWriteState);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_EnSightLibSetMode(vdm_EnSightLib* lib, int mode, int value)
{
    // Mode 1 sets undefinedFill and mode 2 keepConnect; anything else flags an enum error.
    if (mode == 1) {
        lib->undefinedFill = value;
    } else if (mode == 2) {
        lib->keepConnect = value;
    } else {
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_EnSightLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
    // The call reaches every child even for an unknown mode, so each child raises its own error as
    // well.
    ForEachChild(lib, [&](int, vdm_EnSightLib* child) { vdm_EnSightLibSetMode(child, mode, value); });
}

void vdm_EnSightLibSetFlags(vdm_EnSightLib* lib, int flags)
{
    // The raw flags are kept for plex appends in vdm_EnSightLibAppend; three bits are also decoded
    // into separate switches.
    lib->optionFlags = flags;
    lib->doubleCoords = (flags & VDM_ENSIGHTLIB_OPT_DOUBLE) ? 1 : 0;
    lib->useDescTable = (flags & VDM_ENSIGHTLIB_OPT_DESCTABLE) ? 1 : 0;
    lib->complexCombined = (flags & VDM_ENSIGHTLIB_OPT_COMPLEX) ? 1 : 0;
}

void vdm_EnSightLibSetStatus(vdm_EnSightLib* lib, int status)
{
    // The status can change only while closed, because vdm_EnSightLibOpen chooses between reading
    // and writing by it.
    if (lib->openType != 0) {
        lib->errorCode = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_EnSightLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_EnSightLibSetParams(vdm_EnSightLib* lib, int a, int b, int c, int d)
{
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

void vdm_EnSightLibOpen(vdm_EnSightLib* lib, int domain, const char* path, int type)
{
    // Only domain 0 or below is accepted; any accepted open reports one domain.
    if (domain > 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->numDomains = 1;
    // lastFile is cleared before the open-state check, so even a rejected reopen loses it.
    FreeText(lib->lastFile);
    if (lib->openType != 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_ENSIGHTLIB_TYPE) {
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (!path)
        path = "";
    // Set before InitModel so every failure path below can return the library to the closed state.
    lib->openType = VDM_ENSIGHTLIB_TYPE;
    // vdm_EnSightLib_Free ends whatever InitModel managed to create before failing.
    if (vdm_EnSightLib_InitModel(lib, kOpen) != 0) {
        vdm_EnSightLib_Free(lib);
        lib->openType = 0;
        return;
    }
    vdm_LibraryDef(lib->library, path, VDM_ENSIGHTLIB_TYPE);
    if (const int code = vsy_ObjectError(lib->library)) {
        Fail(lib, kOpen, code, "Creation Failure");
        vdm_EnSightLib_Free(lib);
        lib->openType = 0;
        return;
    }
    if (lib->status == VDM_ENSIGHTLIB_READ) {
        // A flag left by an earlier operation does not fail this open; one set while it runs does.
        const int earlier = lib->errorCode;
        lib->errorCode = 0;
        // For reading, baseName is the case file's folder; the case is read only if that
        // allocation succeeded.
        lib->baseName = CaseFolder(path);
        const int failed = !lib->baseName ? SYS_ERROR_MEMORY : vdm_EnSightLib_Open(lib, path);
        if (!lib->baseName)
            Fail(lib, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        if (failed || lib->errorCode != 0) {
            // On any failure the counts are zeroed and the whole tree is freed; keepConnect is
            // dropped for the teardown and restored so the next open keeps the caller's setting.
            lib->totalNodes = lib->numNodes = lib->numElems = lib->numParticles = 0;
            const int keep = lib->keepConnect;
            DropKeep(lib);
            vdm_EnSightLib_Free(lib);
            lib->keepConnect = keep;
            lib->openType = 0;
        }
        // After a clean open the earlier flag is put back, so vdm_EnSightLibError still returns
        // it.
        if (lib->errorCode == 0)
            lib->errorCode = earlier;
        return;
    }
    if (lib->status == VDM_ENSIGHTLIB_WRITE) {
        // For writing, baseName is the path without its extension; the .case file itself is only
        // written at close.
        lib->baseName = OutputBase(path);
        if (!lib->baseName) {
            Fail(lib, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
            vdm_EnSightLib_Free(lib);
            lib->openType = 0;
            return;
        }
        lib->geometryWritten = 0;
        lib->writerFileCount = 0;
        lib->writerComplex = 0;
    }
}

int vdm_EnSightLib_InitModel(vdm_EnSightLib* lib, const char* name)
{
    // Counts are reset on every call, while containers that already exist are kept and only
    // missing ones are created.
    lib->numNodes = lib->numElems = lib->numParticles = lib->totalNodes = 0;
    lib->numDatasets = 0;
    lib->numVariables = 0;
    lib->numChildren = 0;
    lib->caseSteps = 0;
    lib->intParams[2] = 5;
    lib->intParams[3] = 0;
    lib->intParams[4] = 0;
    if (!lib->library)
        lib->library = vdm_LibraryBegin();
    if (!lib->variables)
        lib->variables = vsy_HashTableBegin();
    if (!lib->timeSets)
        lib->timeSets = vsy_HashTableBegin();
    if (!lib->fileSets)
        lib->fileSets = vsy_HashTableBegin();
    if (!lib->children)
        lib->children = vsy_HashTableBegin();
    if (!lib->imagDatasets)
        lib->imagDatasets = vsy_DictionaryBegin();
    if (!lib->library || !lib->variables || !lib->timeSets || !lib->fileSets || !lib->children ||
        !lib->imagDatasets) {
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    return 0;
}

void vdm_EnSightLib_Free(vdm_EnSightLib* lib)
{
    // The word reader and the plex go first, before the directory whose datasets they may refer
    // to.
    vdm_EnSightLib_CloseWords(lib);
    FreeText(lib->word);
    lib->wordCap = 0;
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexBase = 0;
    // The children belong to the root; the "REMESH.L" datasets only point to them.
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndDsInfo);
    EndObject(lib->library, vdm_LibraryEnd);
    // Each child is ended fully through vdm_EnSightLibEnd, including its own children.
    EndTable(lib->children, EndChild);
    vsy_Free(lib->remeshIndex);
    lib->remeshIndex = nullptr;
    lib->numChildren = 0;
    if (lib->imagDatasets) {
        vsy_DictionaryForEach(lib->imagDatasets, EndDataset);
        EndObject(lib->imagDatasets, vsy_DictionaryEnd);
    }
    // With keepConnect set the connectivity is not ended, only dropped, and is left to the holder
    // of the pointer returned by vdm_EnSightLibGetConnect.
    if (lib->keepConnect)
        lib->connect = nullptr;
    else
        EndObject(lib->connect, vis_ConnectEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndTable(lib->variables, EndVar);
    EndTable(lib->timeSets, EndTimeSet);
    EndTable(lib->fileSets, EndFileSet);
    FreeText(lib->modelFile);
    FreeText(lib->measuredFile);
    FreeText(lib->rigidFile);
    vdm_EnSightLib_FreeRigid(lib);
    FreeText(lib->baseName);
    FreeText(lib->lastFile);
    vdm_EnSightLib_FreeGeometry(lib);
    vdm_EnSightLib_FreeOffsets(lib);
    vsy_Free(lib->stateTime);
    lib->stateTime = nullptr;
    EndObject(lib->timeIndex, vsy_IntHashEnd);
    vsy_Free(lib->stepState);
    lib->stepState = nullptr;
    vsy_Free(lib->particleCount);
    lib->particleCount = nullptr;
    lib->numStates = lib->numSteps = 0;
    // A case file still open after a failed or partial read is closed here.
    if (lib->caseFile) {
        std::fclose(lib->caseFile);
        lib->caseFile = nullptr;
    }
    lib->numDatasets = 0;
    lib->numVariables = 0;
    lib->caseSteps = 0;
    lib->modelTimeSet = lib->modelFileSet = lib->measuredTimeSet = lib->measuredFileSet = 0;
    lib->changeCoordsOnly = lib->measuredChangeCoordsOnly = 0;
    lib->nodeVectors = lib->elemVectors = 0;
    // The next case the library opens has its own encoding.
    lib->fileFormat = 0;
    lib->byteSwap = -1;
    // With the children gone, current must point back at the library itself.
    lib->current = lib;
}

int vdm_EnSightLib_Open(vdm_EnSightLib* lib, const char* path)
{
    // Returns 1 on failure, with the library's error flag already set.
    if (MakeModel(lib, kOpen) != 0)
        return 1;
    // An open case file means a case is already in progress.
    if (lib->caseFile) {
        Fail(lib, "vdm_EnSightLib_Open", SYS_ERROR_OPERATION, "EnSightLib already open");
        return 1;
    }
    lib->caseFile = vsy_FileOpen(path, "rb");
    if (!lib->caseFile) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf("vdm_EnSightLib_Open", SYS_ERROR_FILE, "Cannot open file= %s", path);
        return 1;
    }
    return vdm_EnSightLib_OpenCase(lib, path);
}

int vdm_EnSightLib_OpenCase(vdm_EnSightLib* lib, const char* path)
{
    // Stops at the first reader that fails: case file, rigid file (only when the case named one),
    // states, geometries, rigid names, then datasets.
    if (vdm_EnSightLib_ReadCase(lib, path) != 0 || (lib->rigidFile && vdm_EnSightLib_ReadRigid(lib, lib->rigidFile) != 0) ||
        vdm_EnSightLib_States(lib) != 0 || vdm_EnSightLib_ReadGeometries(lib) != 0 ||
        vdm_EnSightLib_AttachRigidNames(lib) != 0 || vdm_EnSightLib_DefDatasets(lib) != 0)
        return 1;
    // numDatasets is taken from the directory once every dataset is defined.
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
    return 0;
}

void vdm_EnSightLibClose(vdm_EnSightLib* lib)
{
    if (lib->openType == 0) {
        Fail(lib, "vdm_EnSightLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    // The plex is ended and openType cleared before anything is written, so the library counts as
    // closed even if writing fails.
    EndObject(lib->plex, vdm_PlexEnd);
    lib->openType = 0;
    // The case file is written only for write status with a non-empty base; its failures are left
    // in errorCode, as this function returns nothing.
    if (lib->status == VDM_ENSIGHTLIB_WRITE && lib->baseName && lib->baseName[0] != '\0')
        WriteCaseHead(lib);
    vdm_EnSightLib_FreeWriter(lib);
    vdm_EnSightLib_Free(lib);
    // Cleared after the free so a later write open starts without geometry.
    lib->geometryWritten = 0;
}

void vdm_EnSightLibAppend(vdm_EnSightLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_EnSightLibAppend";
    if (lib->openType == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The appended datasets are numbered from the current numDatasets, which is why
    // vdm_EnSightLibReadDataset sends indices at or above plexBase to the plex.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexBase, lib->numDatasets, lib->undefinedFill,
                                            lib->optionFlags, lib->params, VDM_ENSIGHTLIB_TYPE, nullptr, lib->connect,
                                            lib->library, fileName, type, name)) {
        lib->errorCode = code;
        return;
    }
    // Refreshed so the appended datasets fall inside the range later reads check.
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
}

int vdm_EnSightLibError(vdm_EnSightLib* lib)
{
    // Returns the library's own code if set, otherwise the first nonzero child code in ascending
    // key order; every flag in the tree is cleared, as all children are visited even after a code
    // is found.
    int code = lib->errorCode;
    lib->errorCode = 0;
    ForEachChild(lib, [&](int, vdm_EnSightLib* child) {
        const int sub = vdm_EnSightLibError(child);
        if (code == 0)
            code = sub;
    });
    return code;
}

void vdm_EnSightLibGetNumEntities(vdm_EnSightLib* lib, int enttype, int* count)
{
    // Counts come from the current library, but an unknown entity type flags the library the call
    // was made on.
    const vdm_EnSightLib* cur = lib->current;
    if (enttype == 1) {
        *count = cur->numNodes;
    } else if (enttype == 4) {
        *count = cur->numElems;
    } else if (enttype == 13) {
        *count = cur->numParticles;
    } else {
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_EnSightLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_EnSightLibGetLibrary(vdm_EnSightLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_EnSightLibGetConnect(vdm_EnSightLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

void vdm_EnSightLibGetInteger(vdm_EnSightLib* lib, int type, int* value)
{
    // Only type 1, the domain count, is answered.
    if (type == 1) {
        *value = lib->numDomains;
        return;
    }
    lib->errorCode = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_EnSightLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_EnSightLibGetString(vdm_EnSightLib* lib, int type, char* text)
{
    if (type == 2) {
        // Type 2 copies the last file name, or an empty string when there is none, bounded by
        // VDM_ENSIGHTLIB_STRING.
        vsy_StringCopyN(lib->lastFile ? lib->lastFile : "", text, VDM_ENSIGHTLIB_STRING);
        return;
    }
    lib->errorCode = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_EnSightLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_EnSightLibLibDataset(vdm_EnSightLib* lib, int oper, int idst)
{
    const char* const name = "vdm_EnSightLibLibDataset";
    if (oper == 1) {
        // Operation 1 descends: idst is checked against and looked up in this library's directory,
        // while failures are flagged on the current library.
        if (idst < 0 || idst >= lib->numDatasets) {
            lib->current->errorCode = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
            return;
        }
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(lib->library, idst, &dataset);
        int datatype = -1;
        void* child = nullptr;
        if (dataset) {
            vdm_DatasetGetType(dataset, &datatype);
            vdm_DatasetGetLibObject(dataset, &child);
        }
        // Only a dataset with no data type and a library object, as made by
        // vdm_EnSightLib_DefRemesh, can be entered.
        if (datatype != SYS_NODATATYPE || !child) {
            Fail(lib->current, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
        lib->current = static_cast<vdm_EnSightLib*>(child);
    } else if (oper == 2) {
        // Operation 2 goes up one level and stays put at the root; operation 3 jumps to the root.
        if (lib->current->parent)
            lib->current = lib->current->parent;
    } else if (oper == 3) {
        lib->current = vdm_EnSightLib_Root(lib->current);
    } else {
        lib->current->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    vdm_EnSightLib* const current = lib->current;
    // The new current is copied into each direct child, so slots called on a child act on the same
    // library.
    ForEachChild(lib, [&](int, vdm_EnSightLib* child) { child->current = current; });
}

void vdm_EnSightLibReadDataset(vdm_EnSightLib* lib, int idst, void* buffer)
{
    const char* const name = "vdm_EnSightLibReadDataset";
    vdm_EnSightLib* cur = lib->current;
    // Every check and read below uses the current library's own directory and counts.
    if (idst < 0 || idst >= cur->numDatasets) {
        cur->errorCode = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(cur->library, idst, &dataset);
    int datatype = -1;
    if (dataset)
        vdm_DatasetGetType(dataset, &datatype);
    // Datasets with no data type are child-library entries and hold no data to read.
    if (datatype == SYS_NODATATYPE) {
        cur->errorCode = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d is a library dataset", idst);
        return;
    }
    if (cur->plex && idst >= cur->plexBase) {
        if (const int code = vdm_PlexReadFile(cur->plex, idst, 0, nullptr, buffer, nullptr, name))
            cur->errorCode = code;
        return;
    }
    // Part 0 is the real part; a combined complex dataset then reads its imaginary part into the
    // same buffer with part 1.
    if (const int code = vdm_EnSightLib_ReadData(cur, dataset, 0, buffer)) {
        cur->errorCode = code;
        return;
    }
    // A combined complex dataset: its imaginary part fills the odd places.
    int complex = 0;
    vdm_DatasetGetComplex(dataset, &complex);
    if (complex != 5)
        return;
    char dsname[VDM_DATASET_NAME];
    vdm_DatasetGetName(dataset, dsname);
    void* imaginary = nullptr;
    // The imaginary dataset is found by the real dataset's name; when none is stored, only the
    // real part is read.
    vsy_DictionaryLookup(cur->imagDatasets, dsname, &imaginary);
    if (imaginary) {
        if (const int code = vdm_EnSightLib_ReadData(cur, static_cast<vdm_Dataset*>(imaginary), 1, buffer))
            cur->errorCode = code;
    }
}

vdm_EnSightLib* vdm_EnSightLib_NewChild(vdm_EnSightLib* lib, const char* geometryFile, int key)
{
    const char* const name = kOpen;
    vdm_EnSightLib* child = vdm_EnSightLibBegin();
    if (!child) {
        lib->errorCode = SYS_ERROR_MEMORY;
        return nullptr;
    }
    child->parent = lib;
    // The child shares the parent's current pointer and copies its settings, encoding and open
    // type, so it counts as open without opening a file.
    child->current = lib->current;
    std::memcpy(child->params, lib->params, sizeof child->params);
    child->undefinedFill = lib->undefinedFill;
    child->keepConnect = lib->keepConnect;
    vdm_EnSightLibSetFlags(child, lib->optionFlags);
    child->fileFormat = lib->fileFormat;
    child->byteSwap = lib->byteSwap;
    child->isGold = lib->isGold;
    child->numDomains = lib->numDomains;
    child->openType = lib->openType;
    int failed = vdm_EnSightLib_InitModel(child, name);
    if (!failed) {
        child->baseName = vsy_StringDup(lib->baseName ? lib->baseName : "");
        // The child's directory is named after its geometry file.
        vdm_LibraryDef(child->library, geometryFile ? geometryFile : "", lib->openType > 0 ? lib->openType
                                                                                          : VDM_ENSIGHTLIB_TYPE);
        failed = !child->baseName || vsy_ObjectError(child->library) || MakeModel(child, name) != 0;
    }
    if (!failed) {
        // Records "Gold" or "6" in the child's global properties depending on isGold.
        vis_GPropSetValuec(child->gprop, 6, lib->isGold ? "Gold" : "6");
        failed = vsy_ObjectError(child->gprop);
    }
    if (!failed) {
        // A step met again replaces its earlier child.
        void* earlier = nullptr;
        // The earlier child is looked up before the insert and ended only once the insert
        // succeeded; the count drops here and rises again below, so replacing leaves it unchanged.
        vsy_HashTableLookup(lib->children, key, &earlier);
        vsy_HashTableInsert(lib->children, key, child);
        failed = vsy_ObjectError(lib->children);
        if (!failed && earlier) {
            EndChild(earlier);
            --lib->numChildren;
        }
    }
    if (failed) {
        // A generic report is issued only when no step has reported already.
        if (child->errorCode == 0)
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Creation Failure");
        vdm_EnSightLib_Free(child);
        // Cleared so vdm_EnSightLibEnd does not run a close on the half-built child.
        child->openType = 0;
        vdm_EnSightLibEnd(child);
        lib->errorCode = SYS_ERROR_MEMORY;
        return nullptr;
    }
    ++lib->numChildren;
    return child;
}

// Adds one "REMESH.L:<key>" library dataset per child in ascending key order and records each
// one's directory index. With keys 3 and 7 and 10 datasets present, they land at 10 and 11 and
// remeshIndex holds {10, 11}.
int vdm_EnSightLib_DefRemesh(vdm_EnSightLib* lib)
{
    if (lib->numChildren == 0)
        return 0;
    vsy_Free(lib->remeshIndex);
    lib->remeshIndex = static_cast<int*>(vsy_MallocArray(lib->numChildren, sizeof(int)));
    if (!lib->remeshIndex) {
        Fail(lib, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    int n = 0;
    int code = 0;
    ForEachChild(lib, [&](int key, vdm_EnSightLib* child) {
        // Stops after the first failure, and the bound keeps writes inside the array sized by
        // numChildren.
        if (code != 0 || n >= lib->numChildren)
            return;
        vdm_Dataset* dataset = vdm_DatasetBegin();
        if (!dataset) {
            code = SYS_ERROR_MEMORY;
            return;
        }
        char dsname[32];
        vsy_StringFormat(dsname, sizeof dsname, "REMESH.L:%d", key);
        vdm_DatasetDef(dataset, dsname, 0, 0, 0, SYS_NODATATYPE);
        vdm_DatasetSetLibObject(dataset, child);
        int index = 0;
        // The directory count before adding is taken as the new dataset's index.
        vdm_LibraryGetNumDataset(lib->library, &index);
        if (vsy_ObjectError(dataset) == 0)
            vdm_LibraryAddDataset(lib->library, dataset);
        else
            code = SYS_ERROR_MEMORY;
        // A dataset the directory refused stays ours.
        if (code != 0 || vsy_ObjectError(lib->library)) {
            // The child link is cleared before the refused dataset is ended.
            vdm_DatasetSetLibObject(dataset, nullptr);
            vdm_DatasetEnd(dataset);
            code = SYS_ERROR_MEMORY;
            return;
        }
        lib->remeshIndex[n++] = index;
    });
    if (code != 0) {
        Fail(lib, kOpen, code, "Creation Failure");
        return code;
    }
    // Refreshed so the new datasets pass the range checks in vdm_EnSightLibLibDataset.
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
    return 0;
}

int vdm_EnSightLib_ElemKey(int shape, int maxi, int maxj, int maxk)
{
    // Shapes 8 and 9 get fixed negative keys whatever their orders.
    if (shape == 8)
        return -2;
    if (shape == 9)
        return -1;
    // maxi 2 with no j or k order is folded to 0, so shape 1 with maxi 2 gets the "bar2" key
    // 268435456, while maxi 3 gives 268632064 ("bar3").
    const int mi = (maxi == 2 && maxj == 0 && maxk == 0) ? 0 : maxi;
    // maxk takes the low byte, maxj the next, maxi starts at bit 16 and the shape at bit 28.
    return maxk + maxj * 256 + mi * 65536 + shape * (1 << 28);
}

const char* vdm_EnSightLib_ElemName(vdm_EnSightLib* lib, int shape, int maxi, int maxj, int maxk, int ghost)
{
    // Any nonzero ghost value selects the ghost name; an unmatched key returns null, and a
    // returned name is static and must not be freed.
    const int key[2] = {vdm_EnSightLib_ElemKey(shape, maxi, maxj, maxk), ghost ? 1 : 0};
    void* value = nullptr;
    vsy_VHashTableLookup(lib->elemNames, key, &value);
    return static_cast<const char*>(value);
}
