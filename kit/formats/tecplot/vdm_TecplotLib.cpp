// The Tecplot library's frame: the record, the interface slots, open, close, append and the
// reading of datasets.
#include "kit/formats/tecplot/vdm_TecplotLib.h"

#include <cstdarg>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

vdm_TecplotLib* Lib(void* owner)
{
    return static_cast<vdm_TecplotLib*>(owner);
}

// Unlike vdm_TecplotLib_Fail, this overwrites any error code already recorded.
void Fail(vdm_TecplotLib* lib, const char* name, int code, const char* detail)
{
    lib->errorCode = code;
    vsy_ErrorReport(name, code, detail);
}

// Adapts vdm_TecplotVarEnd to the void* form vdm_LibraryFreeUserPtr needs to free each dataset's
// variable record.
void EndVar(void* var)
{
    vdm_TecplotVarEnd(static_cast<vdm_TecplotVar*>(var));
}

// Frees only the arrays inside the zone. The zone array itself is freed by FreeRead.
void FreeZone(vdm_TecplotZone& z)
{
    vsy_Free(z.locvar);
    vsy_Free(z.fmtvar);
    vsy_Free(z.shrvar);
    vsy_Free(z.pasvar);
    vsy_Free(z.lncvar);
    vsy_Free(z.childmap);
}

// Everything an open made (the directory's datasets stay until the next open or the end).
void FreeRead(vdm_TecplotLib* lib)
{
    // Releases the file and the per-dataset variable records first. parents is indexed by zone, so
    // each zone's points are freed inside the zone loop before the arrays go.
    vdm_TecplotFileEnd(lib->file);
    lib->file = nullptr;
    vdm_LibraryFreeUserPtr(lib->library, EndVar);
    lib->numDatasets = 0;
    for (int z = 0; z < lib->numZones; ++z) {
        FreeZone(lib->zones[z]);
        if (lib->parents)
            vsy_Free(lib->parents[z].points);
    }
    vsy_Free(lib->zones);
    lib->zones = nullptr;
    vsy_Free(lib->parents);
    lib->parents = nullptr;
    lib->numZones = lib->zoneCap = 0;
    vsy_Free(lib->zoneState);
    lib->zoneState = nullptr;
    vsy_Free(lib->varRole);
    lib->varRole = nullptr;
    if (lib->partIds)
        vsy_IntDictEnd(lib->partIds);
    lib->partIds = nullptr;
    lib->numParts = 0;
    // The connect is destroyed only when this library built it: it is not the caller's
    // givenConnect and mode 2 (keepConnect) is not set. Otherwise only the pointer is dropped.
    if (lib->connect && !lib->givenConnect && !lib->keepConnect)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    lib->givenConnect = nullptr;
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = nullptr;
    if (lib->plex)
        vdm_PlexEnd(lib->plex);
    lib->plex = nullptr;
    lib->plexBase = 0;
    // openType 0 marks the library as closed for SetStatus, SetConnect, Open, Close and Append.
    lib->openType = 0;
}

void ReadData(vdm_TecplotLib* lib, int index, void* data)
{
    const char* const name = "vdm_TecplotLibReadDataset";
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        lib->errorCode = vsy_ObjectError(lib->library);
        return;
    }
    char dsname[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    void* record = nullptr;
    vdm_DatasetGetUserPtr(dataset, &record);
    // The output is filled with defaults first, so any slot no branch writes keeps a defined
    // value.
    vdm_UtilFillData(data, length, datatype, 0);
    // A variable record on the dataset marks a result dataset, read by vdm_TecplotLib_ReadResult.
    // Any other dataset is model data.
    if (record) {
        vdm_TecplotLib_ReadResult(lib, static_cast<const vdm_TecplotVar*>(record), rows, datatype, length, data);
        return;
    }
    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The model reader serves what it can from the connect and gprop objects. A nonzero code is an
    // error, and served means it filled the data.
    if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              lib->gprop, nullptr, id, first, lib->doubleCoords, data, length,
                                              &served)) {
        lib->errorCode = code;
        vsy_ErrorReportf(name, code, "idst= %d", index);
        return;
    }
    if (served)
        return;
    // Only slots below length are written, and the rest keep the defaults from the fill. Example:
    // length 4 gets numNodes, numElems, dimension and intParam3 in slots 0 to 3.
    if (id == 1012) {
        int* values = static_cast<int*>(data);
        const int known[][2] = {{0, lib->numNodes},      {1, lib->numElems},      {2, lib->dimension},
                                {3, lib->intParam3},     {8, lib->intParam8},     {9, lib->intParam9},
                                {10, lib->intParam10},   {13, lib->openType}};
        for (const auto& k : known)
            if (k[0] < length)
                values[k[0]] = k[1];
    } else if (id == 1013) {
        vdm_UtilModelTexts(data, length, lib->title, "Tecplot", lib->versionText, "", "");
    }
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each Slot function turns the void* owner set by vdm_DataFunSetObj back into the typed record
    // and forwards the call. vdm_TecplotLibDataFun installs them.
    vdm_TecplotLibSetMode(Lib(owner), mode, value);
}

void SlotSetFlags(void* owner, int flags)
{
    vdm_TecplotLibSetFlags(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_TecplotLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_TecplotLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_TecplotLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_TecplotLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_TecplotLibSetStatus(Lib(owner), status);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_TecplotLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_TecplotLibWriteState(Lib(owner), rprop, state);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_TecplotLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    // Asks the object error state directly instead of going through a typed library call.
    return vsy_ObjectErrorB(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_TecplotLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_TecplotLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_TecplotLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_TecplotLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_TecplotLibGetString(Lib(owner), type, text);
}

void* PlexBegin()
{
    // PlexBegin, PlexInstall, PlexEnd and PlexSetConnect let the plex machinery create, install,
    // end and connect a further Tecplot library for appended files.
    return vdm_TecplotLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_TecplotLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_TecplotLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_TecplotLibSetConnect(Lib(library), connect);
}

} // namespace

// ---------------------------------------------------------------- result variable records

vdm_TecplotVar* vdm_TecplotVarBegin()
{
    // The record starts zeroed: no components, every component entry 0, state 0.
    vdm_TecplotVar* var = static_cast<vdm_TecplotVar*>(vsy_Malloc(sizeof(vdm_TecplotVar)));
    if (!var) {
        vsy_ErrorReport("TecplotVar", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(var, 0, sizeof *var);
    return var;
}

void vdm_TecplotVarEnd(vdm_TecplotVar* var)
{
    vsy_Free(var);
}

void vdm_TecplotVarDef(vdm_TecplotVar* var, int dataType, int location)
{
    var->dataType = dataType;
    var->location = location;
    // Redefining clears the component count, so the components must be set again with
    // vdm_TecplotVarSetComp.
    var->numComp = 0;
}

void vdm_TecplotVarSetComp(vdm_TecplotVar* var, int comp, int variable)
{
    // Components are numbered from 1 to 9, and others are ignored. numComp becomes the highest one
    // set. Example: setting only component 3 gives numComp 3, with components 1 and 2 still
    // holding earlier values.
    if (comp < 1 || comp > 9)
        return;
    var->var[comp - 1] = variable;
    if (comp > var->numComp)
        var->numComp = comp;
}

void vdm_TecplotVarSetState(vdm_TecplotVar* var, int state)
{
    var->state = state;
}

void vdm_TecplotVarGetState(vdm_TecplotVar* var, int* state)
{
    *state = var->state;
}

void vdm_TecplotVarGet(vdm_TecplotVar* var, int* vars, int* numComp, int* dataType, int* location)
{
    // Copies the whole var array, so vars must be at least that large.
    std::memcpy(vars, var->var, sizeof var->var);
    *numComp = var->numComp;
    *dataType = var->dataType;
    *location = var->location;
}

// ---------------------------------------------------------------- the library

int vdm_TecplotLib_Fail(vdm_TecplotLib* lib, int code, const char* format, ...)
{
    // The detail is cut to 1023 characters, and only the first error code is kept. The code is
    // returned so a caller can return it in one step. Every report is made under the name
    // vdm_TecplotLib_Open.
    char detail[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    if (lib->errorCode == 0)
        lib->errorCode = code;
    vsy_ErrorReport("vdm_TecplotLib_Open", code, detail);
    return code;
}

vdm_TecplotLib* vdm_TecplotLibBegin()
{
    vdm_TecplotLib* lib = static_cast<vdm_TecplotLib*>(vsy_Malloc(sizeof(vdm_TecplotLib)));
    if (!lib) {
        vsy_ErrorReport("TecplotLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(lib, 0, sizeof *lib);
    // Status 1 makes Open read the file, and any other status makes it write. The record cannot be
    // used without its directory library, so a failed directory frees it.
    lib->status = 1;
    lib->firstIndex[0] = lib->firstIndex[1] = -1;
    lib->library = vdm_LibraryBegin();
    if (!lib->library) {
        vsy_Free(lib);
        vsy_ErrorReport("TecplotLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return lib;
}

void vdm_TecplotLibEnd(vdm_TecplotLib* lib)
{
    if (!lib)
        return;
    // A writer is closed through the write path. A read state, including a file left open by a
    // wrong type, is released by FreeRead.
    if (lib->writer)
        vdm_TecplotLib_CloseWrite(lib);
    else if (lib->openType != 0 || lib->file)
        FreeRead(lib);
    vdm_LibraryEnd(lib->library);
    vsy_Free(lib);
}

void vdm_TecplotLibDataFun(vdm_TecplotLib* lib, vdm_DataFun* df)
{
    // Codes not set here stay cleared, and LIBDATASET and NUMDOMAINS are explicit no-ops.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetFlags);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, SlotWriteState);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_TecplotLibPlexRegister()
{
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_TECPLOT, &format);
}

void vdm_TecplotLibSetMode(vdm_TecplotLib* lib, int mode, int value)
{
    // Mode 1 sets readMode for Append, and mode 2 sets keepConnect, which keeps FreeRead from
    // ending the connect. Any other mode is an error.
    if (mode == 1) {
        lib->readMode = value;
    } else if (mode == 2) {
        lib->keepConnect = value;
    } else {
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_TecplotLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_TecplotLibSetFlags(vdm_TecplotLib* lib, int flags)
{
    lib->optionFlags = flags;
    // Each option bit is also stored as its own 0/1 field, while the full flags go on to
    // vdm_PlexAppendFile.
    lib->doubleCoords = (flags & VDM_TECPLOTLIB_OPT_DOUBLE) ? 1 : 0;
    lib->doubleResults = (flags & VDM_TECPLOTLIB_OPT_DOUBLERESULTS) ? 1 : 0;
    lib->polyToShapes = (flags & VDM_TECPLOTLIB_OPT_POLYSHAPES) ? 1 : 0;
}

void vdm_TecplotLibSetStatus(vdm_TecplotLib* lib, int status)
{
    // The read/write choice can change only while closed, because Open reads status just once.
    if (lib->openType != 0) {
        lib->errorCode = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_TecplotLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_TecplotLibSetParams(vdm_TecplotLib* lib, int mode, int base1, int base2, int base3)
{
    // Stored as given and passed only to vdm_PlexAppendFile.
    lib->params[0] = mode;
    lib->params[1] = base1;
    lib->params[2] = base2;
    lib->params[3] = base3;
}

void vdm_TecplotLibSetConnect(vdm_TecplotLib* lib, vis_Connect* connect)
{
    // Takes effect only before Open. The pointer is owned by the caller, so FreeRead never ends
    // it.
    if (lib->openType != 0) {
        Fail(lib, "vdm_TecplotLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->givenConnect = connect;
}

void vdm_TecplotLibOpen(vdm_TecplotLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_TecplotLibOpen";
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // The phase and progress text are reset before any check, so progress queries after a failed
    // open see a fresh state.
    lib->phase = VDM_TECPLOTLIB_PHASE_READING;
    lib->progressText[0] = '\0';
    if (lib->openType != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    vsy_StringCopyN(fileName, lib->fileName, sizeof lib->fileName);
    vdm_LibraryDef(lib->library, fileName, VDM_TECPLOTLIB_TYPE);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->errorCode = code;
        return;
    }
    if (lib->status != 1) {
        // Any status other than 1 opens for writing. If that fails, the partial writer and the
        // directory name are dropped.
        if (vdm_TecplotLib_OpenWrite(lib, fileName) != 0) {
            vdm_TecplotLib_FreeWriter(lib);
            vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
            return;
        }
        lib->openType = VDM_TECPLOTLIB_TYPE;
        return;
    }
    // FreeRead clears givenConnect, so the caller's connect is saved here and put back after a
    // failed parse.
    vis_Connect* given = lib->givenConnect;
    // Defaults for the values ReadData reports under id 1012 (dimension 3, slot 8 as 5). Parsing
    // may change them.
    lib->numNodes = lib->numElems = lib->numDatasets = 0;
    lib->intParam3 = lib->intParam9 = lib->intParam10 = 0;
    lib->intParam8 = 5;
    lib->dimension = 3;
    lib->title[0] = lib->versionText[0] = '\0';
    lib->numParts = 0;
    lib->truncated = 0;
    lib->fileNodes = 0;
    lib->boundary = 0;
    lib->file = vdm_TecplotFileBegin();
    if (!lib->file || !vdm_TecplotFileOpenRead(lib->file, fileName)) {
        vdm_TecplotFileEnd(lib->file);
        lib->file = nullptr;
        vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", fileName);
        return;
    }
    // openType stays 0 here, so Close takes the branch that releases only the file and the
    // directory.
    if (type != VDM_TECPLOTLIB_TYPE) {
        // The directory and the file stay until Close or End.
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    lib->openType = VDM_TECPLOTLIB_TYPE;
    lib->givenConnect = given;
    // The error code is saved before the cleanup and restored after, so the caller sees why
    // parsing failed.
    if (vdm_TecplotLib_Open(lib) != 0) {
        const int code = lib->errorCode;
        FreeRead(lib);
        lib->givenConnect = given;
        vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
        lib->errorCode = code;
        return;
    }
    // ReadDataset checks its index against this count.
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
}

void vdm_TecplotLibClose(vdm_TecplotLib* lib)
{
    // With openType 0, a file still held comes from a wrong type in Open and is released quietly.
    // Without one, Close is an error.
    if (lib->openType == 0) {
        if (lib->file) {
            // After a wrong type: the file and the directory are released.
            vdm_TecplotFileEnd(lib->file);
            lib->file = nullptr;
            vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
            return;
        }
        Fail(lib, "vdm_TecplotLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (lib->writer) {
        // openType is cleared before the writer closes.
        lib->openType = 0;
        vdm_TecplotLib_CloseWrite(lib);
        vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
        return;
    }
    FreeRead(lib);
    vdm_LibraryDef(lib->library, nullptr, VDM_TECPLOTLIB_TYPE);
    lib->numDatasets = 0;
}

void vdm_TecplotLibAppend(vdm_TecplotLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_TecplotLibAppend";
    if (lib->openType == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The appended file's datasets join the directory after the existing numDatasets. plexBase
    // records where they start, so ReadDataset can send those indices to the plex.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexBase, lib->numDatasets, lib->readMode,
                                            lib->optionFlags, lib->params, VDM_TECPLOTLIB_TYPE, nullptr, lib->connect,
                                            lib->library, fileName, type, name)) {
        lib->errorCode = code;
        return;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
}

void vdm_TecplotLibGetNumEntities(vdm_TecplotLib* lib, int enttype, int* count)
{
    // Type 1 gives the node count and type 4 the element count. Both are 0 before an open.
    if (enttype == 1) {
        *count = lib->numNodes;
    } else if (enttype == 4) {
        *count = lib->numElems;
    } else {
        lib->errorCode = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_TecplotLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_TecplotLibGetInteger(vdm_TecplotLib* lib, int type, int* value)
{
    // Only type 1 (the phase) is answered, and any other type is an error.
    if (type == 1) {
        *value = lib->phase;
        return;
    }
    lib->errorCode = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_TecplotLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_TecplotLibGetString(vdm_TecplotLib* lib, int type, char* text)
{
    if (type == 2) {
        // Copies at most VDM_TECPLOTLIB_PROGRESS characters, so text must hold that many.
        vsy_StringCopyN(lib->progressText, text, VDM_TECPLOTLIB_PROGRESS);
        return;
    }
    lib->errorCode = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_TecplotLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_TecplotLibGetConnect(vdm_TecplotLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_TecplotLibReadDataset(vdm_TecplotLib* lib, int index, void* data)
{
    const char* const name = "vdm_TecplotLibReadDataset";
    // numDatasets is 0 while closed, so every index is rejected then.
    if (index < 0 || index >= lib->numDatasets) {
        lib->errorCode = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Indices from plexBase up belong to appended files and are read through the plex. Lower ones
    // are this file's own datasets.
    if (lib->plex && index >= lib->plexBase) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->errorCode = code;
        return;
    }
    ReadData(lib, index, data);
}
