// The Patran library's frame: the record, the interface slots, open, close, append, the
// dataset read dispatch, the progress protocol and the card and field readers that the
// neutral and result files share.
#include "kit/formats/patran/vdm_PatLib.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/patran/vis_PatLwt.h"
#include "platform/os/qpFileInfo.h"

namespace {

// The slots and plex hooks get the library back as an untyped owner.
vdm_PatLib* Lib(void* owner)
{
    return static_cast<vdm_PatLib*>(owner);
}

// The file name after its last separator ('/' or '\').
void BaseName(const char* path, char* base)
{
    // For "dir/sub\x.out" the start moves past each separator and keeps "x.out"; a path without
    // separators is kept whole, cut to VDM_PATLIB_PATH.
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            start = p + 1;
    vsy_StringCopyN(start, base, VDM_PATLIB_PATH);
}

void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    // A null table means nothing to end, so a repeat call does nothing.
    if (!table)
        return;
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    // Nulled so the next call returns at the check above.
    table = nullptr;
}

// Adapts a typed End function to the untyped callback the table walk takes.
template <typename T, void (*End)(T*)> void EndObject(void* object)
{
    End(static_cast<T*>(object));
}

// Each slot turns the owner back into the library and calls the public function of the same job;
// vdm_PatLibDataFun installs them.
void SlotSetMode(void* owner, int mode, int value)
{
    vdm_PatLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_PatLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_PatLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_PatLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int type, int* count)
{
    vdm_PatLibGetNumEntities(Lib(owner), type, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_PatLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_PatLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* path, int type)
{
    vdm_PatLibAppend(Lib(owner), path, type);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_PatLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_PatLibWriteState(Lib(owner), rprop, state);
}

int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_PatLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_PatLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_PatLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_PatLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_PatLibGetString(Lib(owner), type, text);
}

// These hooks let the multiplexer make, install, end and connect a Patran library;
// vdm_PatLibPlexRegister passes them.
void* PlexBegin()
{
    return vdm_PatLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_PatLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_PatLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_PatLibSetConnect(Lib(library), connect);
}

// The field's text: from the 1-based column, at most width characters, up to the line's
// end, trailing blanks removed. Empty when the field begins at or past the end.
int FieldText(const char* card, int column, int width, char* text)
{
    // Capped at VDM_PATLIB_CARD, so a card without a terminator is not read past.
    const int length = static_cast<int>(strnlen(card, VDM_PATLIB_CARD));
    int n = 0;
    // Columns are 1-based: column 3 with width 8 reads card[2] to card[9], stopping early at a
    // line end.
    for (int c = column - 1; c < length && n < width; ++c) {
        const char ch = card[c];
        if (ch == '\n' || ch == '\r' || ch == '\0')
            break;
        text[n++] = ch;
    }
    // Only trailing blanks and tabs go, so "  12  " becomes "  12" and returns 4; a return of 0
    // means a blank field.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    text[n] = '\0';
    return n;
}

} // namespace

// Formats the detail and stores the code as the library's error. It reports the code under the
// caller's name and returns it, so a caller can return it straight.
int vdm_PatLib_Fail(vdm_PatLib* lib, const char* name, int code, const char* format, ...)
{
    char detail[VSY_PATH_BYTES + 1024]; // room for a file name the text holds
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
    return code;
}

void vdm_PatLib_Construct(vdm_PatLib* lib)
{
    // vsy_Malloc failed in Begin, and the report is made here.
    if (!lib) {
        vsy_ErrorReport("PatLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing first gives every field not set below a 0 start, counts, pointers and opentype among
    // them.
    std::memset(lib, 0, sizeof *lib);
    lib->library = vdm_LibraryBegin();
    lib->status = 1;
    lib->bases[0] = lib->bases[1] = lib->bases[2] = -1;
    lib->dof = 6;
    lib->ndim = 2;
    lib->analysis = 1;
    lib->complimit = 6;
    // Column j maps to j + 1, identity in 1-based terms.
    for (int j = 0; j < VDM_PATLIB_COLUMNS; ++j)
        lib->colmap[j] = j + 1;
    // A resultkind of 1 or 2 sends a result open to the nodal reader and any other to the
    // elemental one; 2 is the start.
    lib->resultkind = 2;
    lib->rtype = 1;
    lib->rflag = 0;
    lib->gprop = vis_GPropBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->connmap = vdm_ConnMapBegin();
    lib->mpcnodes = vsy_IntVecBegin();
    lib->mpcdofs = vsy_IntVecBegin();
    lib->mpccoefs = vsy_DblVecBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->nodesets = vsy_HashTableBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->lcases = vsy_HashTableBegin();
    lib->icases = vsy_HashTableBegin();
    lib->rcases = vsy_HashTableBegin();
    lib->mcases = vsy_HashTableBegin();
}

// Every member is checked, because Begin calls this after a construction that may have stopped
// partway.
void vdm_PatLib_Destruct(vdm_PatLib* lib)
{
    if (lib->library)
        vdm_LibraryEnd(lib->library);
    lib->library = nullptr;
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    if (lib->nodeids)
        vis_IdTranEnd(lib->nodeids);
    if (lib->elemids)
        vis_IdTranEnd(lib->elemids);
    if (lib->connmap)
        vsy_FreeObject(lib->connmap);
    if (lib->mpcnodes)
        vsy_IntVecEnd(lib->mpcnodes);
    if (lib->mpcdofs)
        vsy_IntVecEnd(lib->mpcdofs);
    if (lib->mpccoefs)
        vsy_DblVecEnd(lib->mpccoefs);
    lib->gprop = nullptr;
    lib->nodeids = lib->elemids = nullptr;
    lib->connmap = nullptr;
    lib->mpcnodes = lib->mpcdofs = nullptr;
    lib->mpccoefs = nullptr;
    // The two sets go through the util's object hash free, and the other tables through EndTable
    // with their typed ends.
    if (lib->elemsets)
        vdm_UtilFreeObjHash(lib->elemsets);
    if (lib->nodesets)
        vdm_UtilFreeObjHash(lib->nodesets);
    lib->elemsets = lib->nodesets = nullptr;
    EndTable(lib->coordsys, EndObject<vis_CoordSys, vis_CoordSysEnd>);
    EndTable(lib->mprops, EndObject<vis_MProp, vis_MPropEnd>);
    EndTable(lib->eprops, EndObject<vis_EProp, vis_EPropEnd>);
    EndTable(lib->lcases, EndObject<vis_LCase, vis_LCaseEnd>);
    EndTable(lib->rcases, EndObject<vis_RCase, vis_RCaseEnd>);
    EndTable(lib->icases, EndObject<vis_ICase, vis_ICaseEnd>);
    EndTable(lib->mcases, EndObject<vis_MCase, vis_MCaseEnd>);
    vdm_FileClose(&lib->file);
}

// Ends the objects of every table but keeps the tables, and empties both id maps, so a new model
// starts with none of the old one.
void vdm_PatLib_ClearModel(vdm_PatLib* lib)
{
    const auto clear = [](vsy_HashTable* table, vsy_ObjectFunc endObject) {
        vsy_HashTableForEach(table, endObject);
        vsy_HashTableClear(table);
    };
    clear(lib->elemsets, EndObject<vis_IdTran, vis_IdTranEnd>);
    clear(lib->nodesets, EndObject<vis_IdTran, vis_IdTranEnd>);
    clear(lib->coordsys, EndObject<vis_CoordSys, vis_CoordSysEnd>);
    clear(lib->mprops, EndObject<vis_MProp, vis_MPropEnd>);
    clear(lib->eprops, EndObject<vis_EProp, vis_EPropEnd>);
    clear(lib->lcases, EndObject<vis_LCase, vis_LCaseEnd>);
    clear(lib->rcases, EndObject<vis_RCase, vis_RCaseEnd>);
    clear(lib->icases, EndObject<vis_ICase, vis_ICaseEnd>);
    clear(lib->mcases, EndObject<vis_MCase, vis_MCaseEnd>);
    lib->numelemsets = lib->numnodesets = 0;
    vis_IdTranDef(lib->nodeids, 0);
    vis_IdTranDef(lib->elemids, 0);
}

vdm_PatLib* vdm_PatLibBegin()
{
    vdm_PatLib* lib = static_cast<vdm_PatLib*>(vsy_Malloc(sizeof(vdm_PatLib)));
    vdm_PatLib_Construct(lib);
    // Any member that failed to build makes Begin undo the rest and return nullptr. A null lib
    // skips this and returns null as well.
    if (lib && (!lib->library || !lib->gprop || !lib->nodeids || !lib->elemids || !lib->connmap || !lib->mpcnodes ||
                !lib->mpcdofs || !lib->mpccoefs || !lib->elemsets || !lib->nodesets || !lib->coordsys ||
                !lib->mprops || !lib->eprops || !lib->lcases || !lib->icases || !lib->rcases || !lib->mcases)) {
        vdm_PatLib_Destruct(lib);
        vsy_Free(lib);
        vsy_ErrorReport("PatLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return lib;
}

void vdm_PatLibEnd(vdm_PatLib* lib)
{
    if (!lib)
        return;
    // An open library is closed first, so Close's cleanup of the connect, grid and plex runs.
    if (lib->opentype != 0)
        vdm_PatLibClose(lib);
    vdm_PatLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_PatLibDataFun(vdm_PatLib* lib, vdm_DataFun* df)
{
    // Installs a slot for each entry the library answers; NUMDOMAINS is set to do nothing.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, SlotWriteState);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_PatLibPlexRegister()
{
    // The format supplies no hooks for the last three entries.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_PATRAN, &format);
}

void vdm_PatLibSetMode(vdm_PatLib* lib, int mode, int value)
{
    // Mode 1 is stored for Append's plex, and mode 2 keeps the connect at Close.
    if (mode == 1)
        lib->mode1 = value;
    else if (mode == 2)
        lib->keepconnect = value;
    else
        vdm_PatLib_Fail(lib, "vdm_PatLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
}

void vdm_PatLibSetOptions(vdm_PatLib* lib, int flags)
{
    lib->options = flags;
    // Only the double-precision bit is kept apart; all the flags go to Append.
    lib->doubleprec = (flags & VDM_PATLIB_OPT_DOUBLE) ? 1 : 0;
}

void vdm_PatLibSetStatus(vdm_PatLib* lib, int status)
{
    // The status may change only while the library is closed; status 2 makes Open skip the file.
    if (lib->opentype != 0)
        vdm_PatLib_Fail(lib, "vdm_PatLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
    else
        lib->status = status;
}

void vdm_PatLibSetParams(vdm_PatLib* lib, int kind, int a, int b, int c)
{
    // Kept as given and passed to the plex on Append.
    lib->params[0] = kind;
    lib->params[1] = a;
    lib->params[2] = b;
    lib->params[3] = c;
}

void vdm_PatLibSetConnect(vdm_PatLib* lib, vis_Connect* connect)
{
    // Only while closed. The connect given is kept apart from the one the library holds, and Close
    // drops both.
    if (lib->opentype != 0) {
        vdm_PatLib_Fail(lib, "vdm_PatLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->given = connect;
}

// Hands back the library's own connect field, nullptr after Close.
void vdm_PatLibGetConnect(vdm_PatLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_PatLibOpen(vdm_PatLib* lib, int domain, const char* path, int type)
{
    const char* const name = "vdm_PatLibOpen";
    // Domains above 0 are refused before any state changes.
    if (domain > 0) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // Set before the open check, so even a refused second open leaves the state at opening.
    lib->state = VDM_PATLIB_STATE_OPENING;
    if (lib->opentype != 0) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!path)
        path = "";
    // Path and type are recorded before the type is checked, and a null path counts as empty.
    vdm_LibraryDef(lib->library, path, type);
    vsy_StringCopyN(path, lib->path, VDM_PATLIB_PATH);
    BaseName(path, lib->basename);
    lib->numdatasets = lib->owndatasets = 0;
    // Status 2 opens without reading: the type is recorded, with no file and no datasets.
    if ((type == VDM_PATLIB_NEUTRAL || type == VDM_PATLIB_RESULT) && lib->status == 2) {
        lib->opentype = type;
        return;
    }
    if (type != VDM_PATLIB_NEUTRAL && type != VDM_PATLIB_RESULT) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    lib->file.failed = 0;
    // Binary mode keeps carriage returns, and ReadLine drops them at each line's end.
    lib->file.stream = vsy_FileOpen(path, "rb");
    if (!lib->file.stream) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_FILE, "filename= %s", path);
        return;
    }
    const std::int64_t size = qplatform::streamLength(lib->file.stream);
    // A negative length reads as 0.
    lib->file.size = size > 0 ? size : 0;
    // Set only once the file is open, so a missing file or a bad type leaves the library closed.
    lib->opentype = type;
    int code = 0;
    // A neutral file is a model. A result file goes by resultkind to the nodal or the elemental
    // reader.
    if (type == VDM_PATLIB_NEUTRAL)
        code = vdm_PatLib_OpenNEUTRAL(lib);
    else if (lib->resultkind == 1 || lib->resultkind == 2)
        code = vdm_PatLib_OpenNODAL(lib);
    else
        code = vdm_PatLib_OpenELEMENTAL(lib);
    // A failed open keeps what it defined before the failure, and the library stays open
    // until Close.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // Datasets below owndatasets are this library's, and ReadDataset sends any index at or above
    // it to the plex.
    lib->owndatasets = lib->numdatasets;
    if (code != 0)
        lib->ierr = code;
}

void vdm_PatLibClose(vdm_PatLib* lib)
{
    if (lib->opentype == 0) {
        vdm_PatLib_Fail(lib, "vdm_PatLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    // Counts go to 0 first, so no dataset reads after Close.
    lib->numdatasets = lib->owndatasets = 0;
    vdm_FileClose(&lib->file);
    // A connect the library holds is ended unless mode 2 asked to keep it; this code does not end
    // the one given through SetConnect.
    if (lib->connect && lib->connect != lib->given) {
        if (!lib->keepconnect)
            vis_ConnectEnd(lib->connect);
    }
    if (lib->gridfun)
        vis_GridFunEnd(lib->gridfun);
    lib->gridfun = nullptr;
    // Clearing given means each open needs its own SetConnect.
    lib->connect = lib->given = nullptr;
    if (lib->plex)
        vdm_PlexEnd(lib->plex);
    lib->plex = nullptr;
    lib->opentype = 0;
}

void vdm_PatLibAppend(vdm_PatLib* lib, const char* path, int type)
{
    const char* const name = "vdm_PatLibAppend";
    if (lib->opentype == 0) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!path)
        path = "";
    // The plex appends after the current datasets and may move the boundary between this library's
    // datasets and its own.
    int boundary = lib->owndatasets;
    if (const int code = vdm_PlexAppendFile(&lib->plex, &boundary, lib->numdatasets, lib->mode1, lib->options,
                                            lib->params, 0, nullptr, lib->connect, lib->library, path, type, name)) {
        lib->ierr = code;
        return;
    }
    lib->owndatasets = boundary;
    // Recounted so ReadDataset accepts the new indices.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_PatLibGetNumEntities(vdm_PatLib* lib, int entitytype, int* count)
{
    // Type 1 counts nodes and type 4 elements; any other type is refused.
    if (entitytype == 1)
        *count = lib->numnodes;
    else if (entitytype == 4)
        *count = lib->numelems;
    else
        vdm_PatLib_Fail(lib, "vdm_PatLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", entitytype);
}

void vdm_PatLibGetInteger(vdm_PatLib* lib, int type, int* value)
{
    if (type == 1)
        *value = lib->state;
    else
        vdm_PatLib_Fail(lib, "vdm_PatLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PatLibGetString(vdm_PatLib* lib, int type, char* text)
{
    if (type == 2)
        vsy_StringCopyN(lib->progress, text, VDM_PATLIB_PROGRESS);
    else
        vdm_PatLib_Fail(lib, "vdm_PatLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PatLibReadDataset(vdm_PatLib* lib, int index, void* data)
{
    const char* const name = "vdm_PatLibReadDataset";
    // An index outside 0 to numdatasets - 1 is refused, so nothing reads after Close.
    if (index < 0 || index >= lib->numdatasets) {
        vdm_PatLib_Fail(lib, name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Indices at or past owndatasets belong to appended files and go to the plex.
    if (lib->plex && index >= lib->owndatasets) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    if (lib->opentype == VDM_PATLIB_NEUTRAL) {
        vdm_PatLib_ReadNeutral(lib, index, data);
    } else if (lib->opentype == VDM_PATLIB_RESULT) {
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(lib->library, index, &dataset);
        if (!dataset)
            return;
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, datatype = 0;
        vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
        // The whole dataset is filled first, so entries no record reaches keep the fill; the
        // result tests see it as all bits set.
        vdm_UtilFillData(data, length, 2, 1);
        int flag = 0;
        if (lib->resultkind == 1 || lib->resultkind == 2)
            vdm_PatLib_ReadNodal(lib, static_cast<float*>(data), name, &flag);
        else
            vdm_PatLib_ReadElemental(lib, static_cast<float*>(data), name, &flag);
    }
}

// Calls the progress callback, then consumes a pending interrupt: 1 is returned once and the flag
// reset.
int vdm_PatLib_Interrupt(vdm_PatLib* lib)
{
    if (lib->progressfun)
        lib->progressfun(lib, lib->userdata);
    if (lib->interrupt) {
        lib->interrupt = 0;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- cards and fields

int vdm_PatLib_ReadLine(vdm_PatLib* lib, int chars)
{
    std::FILE* f = lib->file.stream;
    // The card is empty on every early return.
    lib->card[0] = '\0';
    if (!f)
        return 1;
    // One byte stays for the terminator.
    if (chars > VDM_PATLIB_CARD - 1)
        chars = VDM_PATLIB_CARD - 1;
    int n = 0;
    // A character at a time without the stream's lock: the neutral file is read line by line.
    int c = getc_unlocked(f);
    // Returns 1 only at end of file before any character; an empty line returns 0 with an empty
    // card.
    if (c == EOF)
        return 1;
    while (c != EOF && c != '\n') {
        // Reached only when chars is 0, and the first character goes back to the stream.
        if (n == chars) {
            std::ungetc(c, f);
            break;
        }
        // Zero bytes would end the card's text early; read them as blanks.
        lib->card[n++] = static_cast<char>(c == 0 ? ' ' : c);
        // With chars 80 and a 100-character line, this card takes 80 and the next read returns the
        // other 20.
        if (n == chars) {
            // A line of exactly the limit ends with its own line feed, not an empty card.
            const int next = getc_unlocked(f);
            // A carriage return after a full card is consumed along with its line feed, and the
            // "\r" put into the card is removed below.
            if (next == '\r') {
                const int after = getc_unlocked(f);
                if (after != '\n' && after != EOF)
                    std::ungetc(after, f);
                if (after != '\n')
                    lib->card[n++] = '\r';
                break;
            }
            if (next != '\n' && next != EOF)
                std::ungetc(next, f);
            break;
        }
        c = getc_unlocked(f);
    }
    // A line ending in CR LF loses the CR here.
    if (n > 0 && lib->card[n - 1] == '\r')
        --n;
    lib->card[n] = '\0';
    return 0;
}

void vdm_PatLib_Rewind(vdm_PatLib* lib)
{
    vdm_FileSeek(&lib->file, 0);
}

int vdm_PatLib_CheckStart(vdm_PatLib* lib)
{
    // Starts from byte 0 whatever was read before.
    vdm_PatLib_Rewind(lib);
    if (!lib->file.stream)
        return 1;
    // Comment lines beginning with "$" (the kit's own writer puts its version there) come
    // before the first packet: they are passed over.
    std::int64_t start = 0;
    int ch = std::fgetc(lib->file.stream);
    // For "$ one\n$ two", start becomes 6 after the first line. The second runs to EOF, so the
    // check reads "$ " at offset 6 and fails.
    while (ch == '$') {
        while (ch != EOF && ch != '\n')
            ch = std::fgetc(lib->file.stream);
        if (ch == EOF)
            break;
        // start is the offset after the last complete "$" line.
        vdm_FileTell(&lib->file, &start);
        ch = std::fgetc(lib->file.stream);
    }
    vdm_FileSeek(&lib->file, start);
    char head[2] = {0, 0};
    const std::size_t n = std::fread(head, 1, 2, lib->file.stream);
    vdm_FileSeek(&lib->file, start);
    // Accepted only when the first packet's 2-column type field, the one ReadHeader reads, is 25.
    // A leading blank, a summary packet first or only "$" lines fail.
    return (n == 2 && head[0] == '2' && head[1] == '5') ? 0 : 1;
}

int vdm_PatLib_ReadHeader(vdm_PatLib* lib)
{
    // End of file returns 99, the end packet's type, so a file without an end packet ends like one
    // that has it.
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_HEADCHARS))
        return 99;
    const int it = vdm_PatLib_FieldInt(lib->card, 1, 2);
    // Eight fields of 8 columns from column 3: 3 to 10, 11 to 18, and so on up to 59 to 66.
    for (int k = 0; k < 8; ++k)
        lib->header[k] = vdm_PatLib_FieldInt(lib->card, 3 + 8 * k, 8);
    return it;
}

void vdm_PatLib_SkipLines(vdm_PatLib* lib, int n)
{
    for (int k = 0; k < n; ++k) {
        if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
            // A short file marks the file failed rather than returning a code.
            lib->file.failed = 1;
            return;
        }
    }
}

int vdm_PatLib_FieldInt(const char* card, int column, int width)
{
    char text[VDM_PATLIB_CARD];
    // A blank field reads 0 without scanning.
    if (FieldText(card, column, width, text) == 0)
        return 0;
    int value = 0;
    vdm_UtilScanInts(text, width, 1, &value);
    return value;
}

double vdm_PatLib_FieldReal(const char* card, int column, int width)
{
    char text[VDM_PATLIB_CARD];
    if (FieldText(card, column, width, text) == 0)
        return 0.0;
    double value = 0.0;
    vdm_UtilScanReals(text, width, 1, &value);
    return value;
}

int vdm_PatLib_ReadReals(vdm_PatLib* lib, int n, double* values)
{
    // Zeroed first, so on a short file the values not read are 0.
    for (int k = 0; k < n; ++k)
        values[k] = 0.0;
    for (int k = 0; k < n; ++k) {
        // A new card every five values: value 7 is the third field of card 2, columns 33 to 48.
        if (k % 5 == 0 && vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
            lib->file.failed = 1;
            return 1;
        }
        values[k] = vdm_PatLib_FieldReal(lib->card, 1 + 16 * (k % 5), 16);
    }
    return 0;
}

// The writer's code becomes the library's; a failure is reported again under the
// library's own name with an empty detail.
namespace {

void TakeWriterCode(vdm_PatLib* lib, vis_PatLwt* lwt, const char* name)
{
    // No writer made counts as a memory error.
    const int code = lwt ? lwt->ierr : SYS_ERROR_MEMORY;
    lib->ierr = code;
    if (code != 0)
        vsy_ErrorReport(name, code, "");
    if (lwt)
        vis_PatLwtEnd(lwt);
}

} // namespace

void vdm_PatLibWriteModel(vdm_PatLib* lib, vis_Model* model)
{
    vis_PatLwt* lwt = vis_PatLwtBegin();
    // The writer gets the path the library was opened with.
    if (lwt)
        vis_PatLwtWriteModel(lwt, model, lib->path);
    TakeWriterCode(lib, lwt, "vdm_PatLibWriteModel");
}

void vdm_PatLibWriteState(vdm_PatLib* lib, vis_RProp* rprop, vis_State* state)
{
    vis_PatLwt* lwt = vis_PatLwtBegin();
    if (lwt)
        vis_PatLwtWriteState(lwt, state, rprop, lib->path);
    TakeWriterCode(lib, lwt, "vdm_PatLibWriteState");
}
