/*
 * Implements the Abaqus results library record's lifecycle and its public operations, dispatching
 * each call to the result-file branch or the output-database bridge. Construct creates the owned
 * sub-objects. Open sends a valid type to OpenFil or OpenOdb, which set opentype and, on success,
 * take the dataset count from the library. Close and Destruct undo an open through CloseOpen and
 * FreeOpenData. ReadDataset and ReadDatasetCols share Read, which sends indices from the append
 * boundary on to the multiplexer. The interface object's slots reach this code through thin
 * adapters that cast the owner pointer back to the record.
 */
#include "kit/formats/abaqus/results/vdm_ABALib.h"

#include <cstring>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"

namespace {

const int kGridFunObject = 2070; // object type of a state's grid functions

// The interface object holds the record as an untyped owner (set by vdm_ABALibDataFun), so every
// slot adapter casts it back here.
vdm_ABALib* Lib(void* owner)
{
    return static_cast<vdm_ABALib*>(owner);
}

// The flag is set before the report, so the interface's error slot later sees the same code that
// was reported under `name`.
void Fail(vdm_ABALib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Returns true while a branch is open (opentype non-zero); otherwise reports SYS_ERROR_OPERATION
// under the caller's public name and returns false.
bool NeedOpen(vdm_ABALib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// strncpy copies at most size - 1 bytes and does not terminate a source that long, so the last
// byte is set explicitly; a longer source is cut. `size` must be at least 1.
void CopyText(char* destination, const char* source, std::size_t size)
{
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
}

// Adapters from the untyped callback signature that the ForEach and FreeUserPtr calls take to each
// object's typed end function.
void EndVar(void* var)
{
    vdm_ABAVarEnd(static_cast<vdm_ABAVar*>(var));
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndGroup(void* group)
{
    vis_GroupEnd(static_cast<vis_Group*>(group));
}

void EndCVect(void* cvect)
{
    vsy_CVectEnd(static_cast<vsy_CVect*>(cvect));
}

// A dictionary and the objects it holds.
void EndDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject)
{
    // A null dictionary is skipped. The held objects are ended before the dictionary itself, and
    // the pointer is nulled, so the second pass that Destruct makes after Close finds nothing.
    if (!dict)
        return;
    vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryEnd(dict);
    dict = nullptr;
}

// The two tables of one kind of set: the sets are owned through the running numbers.
void EndSets(vsy_HashTable*& byNumber, vsy_HashTable*& byName)
{
    // Both tables hold the same sets, so only the table by running number ends them; ending them
    // again through the name table would end each set twice.
    if (byNumber) {
        vsy_HashTableForEach(byNumber, EndIdTran);
        vsy_HashTableEnd(byNumber);
        byNumber = nullptr;
    }
    if (byName) {
        vsy_HashTableEnd(byName);
        byName = nullptr;
    }
}

// Nulling after the end makes repeated calls no-ops, which FreeOpenData and Destruct rely on.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

void FreeBlock(void* block)
{
    vsy_Free(block);
}

template <typename T> void FreeArray(T*& array)
{
    FreeBlock(array);
    array = nullptr;
}

// Everything an open creates and Close frees: the record reader and its buffer, the
// section and node tables, the link dictionaries with their objects and the dataset
// reader's work arrays.
void FreeOpenData(vdm_ABALib* lib)
{
    // The reader closes its file before its own memory is released.
    if (lib->reader) {
        vdm_ABALibioClose(lib->reader);
        vsy_Free(lib->reader);
        lib->reader = nullptr;
    }
    FreeArray(lib->record);
    lib->recordsize = 0;
    EndObject(lib->sectcount, vis_IdTranEnd);
    EndObject(lib->sectflags, vis_GroupEnd);
    EndDictionary(lib->sectlinks, EndIdTran);
    EndDictionary(lib->sectgroups, EndGroup);
    EndDictionary(lib->laylinks, EndCVect);
    lib->sectcounter = 0;
    lib->laycounter = 0;
    EndObject(lib->nodesectmin, vis_IdTranEnd);
    EndObject(lib->nodesectmax, vis_IdTranEnd);
    EndObject(lib->nodeshell, vis_IdTranEnd);
    FreeArray(lib->elemcontrib);
    FreeArray(lib->elemfirstsect);
    FreeArray(lib->elemoffset);
    FreeArray(lib->elemcount);
}

// Close without the check: the datasets' variable records, the file or database, the
// per-open data and the multiplexer.
void CloseOpen(vdm_ABALib* lib)
{
    // The variable records hang on the library's datasets as user pointers and go first. With
    // numdatasets at 0, Read refuses every index until the next open.
    vdm_LibraryFreeUserPtr(lib->library, EndVar);
    lib->numdatasets = 0;
    if (lib->opentype == VDM_ABALIB_FIL) {
        // The record reader closes its file with the rest of the per-open data below.
        lib->lastid1 = -1;
        lib->lastid2 = -1;
    } else if (lib->opentype == VDM_ABALIB_ODB) {
        vdm_ABALib_OdbClose(lib);
    }
    // The multiplexer and boundary go after the per-open data. opentype is cleared last, so a
    // second Close is refused by NeedOpen.
    FreeOpenData(lib);
    EndObject(lib->plex, vdm_PlexEnd);
    lib->appendboundary = 0;
    lib->opentype = 0;
}

void OpenFil(vdm_ABALib* lib, const char* fileName)
{
    lib->opentype = VDM_ABALIB_FIL;
    CopyText(lib->filename, fileName, sizeof lib->filename);
    // Result files are only read: another status must not create or truncate the file.
    if (lib->status != 1) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibOpen", SYS_ERROR_ENUM, "Write not supported, type= %d", VDM_ABALIB_FIL);
        return;
    }
    lib->reader = vdm_ABALibioBegin();
    // Starting at SYS_ERROR_MEMORY lets a failed vdm_ABALibioBegin take the same failure path as a
    // failed open.
    int error = SYS_ERROR_MEMORY;
    if (lib->reader) {
        vdm_ABALibioSetMode(lib->reader, 1);
        vdm_ABALibioOpen(lib->reader, fileName, &error);
    }
    if (error != 0) {
        // Undoing the per-open data and clearing opentype returns the library to closed, so it can
        // be opened again.
        FreeOpenData(lib);
        lib->opentype = 0;
        lib->ierr = error;
        vsy_ErrorReportf("vdm_ABALibOpen", error, "filename= %s", fileName);
        return;
    }
    // The scan's return is not checked: it leaves any code in the flag, and the library stays open
    // either way.
    vdm_ABALib_OpenFIL(lib);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void OpenOdb(vdm_ABALib* lib, const char* fileName)
{
    // For example, options 0x80010 give odbworking 1 here, and doubleprec 1 from SetOptions.
    lib->odbworking = (lib->options & VDM_ABALIB_OPT_ODBWORKING) ? 1 : 0;
    lib->opentype = VDM_ABALIB_ODB;
    lib->lastid1 = -1;
    lib->lastid2 = -1;
    lib->frame = -1;
    lib->framestep = -1;
    vdm_ConnMapSetFormat(lib->connmap, VDM_ABALIB_ODB);
    CopyText(lib->filename, fileName, sizeof lib->filename);
    // Bridge presence is sampled before the open. Without a bridge the open is undone below
    // whatever the call did.
    const bool haveBridge = vdm_ABALibHasOdbBridge() != 0;
    vdm_ABALib_OdbOpen(lib, "vdm_ABALibOpen", fileName, lib->status);
    // Without a database the open failed (reported by the bridge), unless a database is
    // to be written, which the bridge creates later.
    if (!haveBridge || (!lib->odb && lib->status != 2))
        lib->opentype = 0;
    else
        vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_ABALibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_ABALibSetOptions(Lib(owner), static_cast<unsigned int>(flags));
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_ABALibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_ABALibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_ABALibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_ABALibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_ABALibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_ABALibAppend(Lib(owner), fileName, type);
}

// Reads the flag through the record's leading library pointer rather than through ierr directly.
int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_ABALibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_ABALibWriteState(Lib(owner), rprop, state);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_ABALibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_ABALibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_ABALibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_ABALibGetString(Lib(owner), type, text);
}

void SlotReadDatasetCols(void* owner, int index, int ncols, const int* cols, void* data, std::int64_t* count)
{
    vdm_ABALibReadDatasetCols(Lib(owner), index, ncols, cols, data, count);
}

// ReadDataset and ReadDatasetCols: the index check, the multiplexer for appended
// datasets, then the branch of the open file. The bridge fills the caller's column offsets
// (ncols + 1 of them) only when the caller gave them (`offsets`).
void Read(vdm_ABALib* lib, const char* name, int index, int ncols, const int* cols, void* data,
          std::int64_t* count, std::int64_t* offsets)
{
    // numdatasets counts own and appended datasets: with 10 defined, indices 0..9 pass and 10 is
    // refused with SYS_ERROR_VALUE.
    if (index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Example: own file with 6 datasets, then an append adding 4; the boundary is 6 and
    // numdatasets 10. Index 7 goes to the multiplexer, index 5 to the open branch. A non-zero code
    // from the multiplexer becomes the flag.
    if (lib->plex && index >= lib->appendboundary) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, ncols, cols, data, count, name))
            lib->ierr = code;
        return;
    }
    // Only the result-file branch takes count; the bridge takes the caller's offsets instead. With
    // opentype 0 neither branch runs.
    if (lib->opentype == VDM_ABALIB_FIL)
        vdm_ABALib_ReadFIL(lib, index, ncols, cols, data, count);
    else if (lib->opentype == VDM_ABALIB_ODB)
        vdm_ABALib_OdbRead(lib, index, data, ncols, cols, offsets);
}

} // namespace

vdm_ABALib* vdm_ABALibBegin()
{
    // A failed allocation reaches Construct as null, which reports it; Begin then returns that
    // null. A partly built record is destructed and freed, so callers never get one with the flag
    // set.
    vdm_ABALib* lib = static_cast<vdm_ABALib*>(vsy_Malloc(sizeof(vdm_ABALib)));
    vdm_ABALib_Construct(lib);
    if (lib && lib->ierr != 0) {
        vdm_ABALib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_ABALib_Construct(vdm_ABALib* lib)
{
    if (!lib) {
        vsy_ErrorReport("ABALib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_ABALib{};
    // Status starts at read; the step, increment, identifier and frame markers start at -1 for
    // "not seen".
    lib->status = 1;
    lib->firststep = -1;
    lib->firstincr = -1;
    lib->lastid1 = -1;
    lib->lastid2 = -1;
    lib->frame = -1;
    lib->framestep = -1;
    lib->library = vdm_LibraryBegin();
    lib->connect = vis_ConnectBegin();
    lib->gprop = vis_GPropBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->connmap = vdm_ConnMapBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->elemsetnums = vsy_HashTableBegin();
    lib->nodesets = vsy_HashTableBegin();
    lib->nodesetnums = vsy_HashTableBegin();
    lib->ibuf1 = vsy_IntVecBegin();
    lib->ibuf2 = vsy_IntVecBegin();
    // Any missing sub-object leaves SYS_ERROR_MEMORY in the flag; Begin checks that flag.
    if (!lib->library || !lib->connect || !lib->gprop || !lib->nodeids || !lib->elemids || !lib->connmap ||
        !lib->elemsets || !lib->elemsetnums || !lib->nodesets || !lib->nodesetnums || !lib->ibuf1 ||
        !lib->ibuf2) {
        Fail(lib, "ABALib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vsy_IntVecSetParami(lib->ibuf1, 1, 1);
    vsy_IntVecSetParami(lib->ibuf2, 1, 1);
}

void vdm_ABALib_Destruct(vdm_ABALib* lib)
{
    if (!lib)
        return;
    // An open library is closed first. The later FreeUserPtr and FreeOpenData calls then find
    // nothing left, because CloseOpen nulled it all.
    if (lib->opentype != 0)
        CloseOpen(lib);
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndVar);
    FreeOpenData(lib);
    EndObject(lib->plex, vdm_PlexEnd);
    EndObject(lib->library, vdm_LibraryEnd);
    // With mode 2 set, the connectivity belongs to the caller: it is not ended, only forgotten.
    if (lib->mode2 == 0)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
    // The set tables are created once per record, not per open, so only destruction ends them.
    EndSets(lib->elemsets, lib->elemsetnums);
    EndSets(lib->nodesets, lib->nodesetnums);
    EndObject(lib->ibuf1, vsy_IntVecEnd);
    EndObject(lib->ibuf2, vsy_IntVecEnd);
}

void vdm_ABALibEnd(vdm_ABALib* lib)
{
    if (!lib)
        return;
    vdm_ABALib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_ABALibDataFun(vdm_ABALib* lib, vdm_DataFun* df)
{
    // The interface is cleared before the owner and slots are set, so any slot not set here stays
    // empty. Two slots get the shared no-op, and SetDirectory fills the directory slots.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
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
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

void vdm_ABALibSetMode(vdm_ABALib* lib, int mode, int value)
{
    // Modes outside 1..3 change nothing and leave SYS_ERROR_ENUM.
    switch (mode) {
    case 1:
        lib->mode1 = value;
        break;
    case 2:
        lib->mode2 = value;
        break;
    case 3:
        lib->mode3 = value;
        break;
    default:
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_ABALibSetFunction(vdm_ABALib* lib, int functype, vdm_ABALibProgressFunc function, void* data)
{
    // Only function type 2 is accepted; any other type leaves the current function in place.
    if (functype != 2) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibSetFunction", SYS_ERROR_ENUM, "functype= %d", functype);
        return;
    }
    lib->progressfunc = function;
    lib->progressdata = data;
}

int vdm_ABALib_Progress(vdm_ABALib* lib)
{
    // The progress function may set interrupt. The flag is cleared when seen, so one request stops
    // one caller: the first call returns 1, and the next returns 0 unless the flag is set again.
    if (lib->progressfunc)
        lib->progressfunc(lib, lib->progressdata);
    if (lib->interrupt) {
        lib->interrupt = 0;
        return 1;
    }
    return 0;
}

void vdm_ABALibSetOptions(vdm_ABALib* lib, unsigned int flags)
{
    lib->options = flags;
    // doubleprec is derived from the flags on each call; e.g. flags 0x10 give 1, flags 0x80000
    // give 0.
    lib->doubleprec = (flags & VDM_ABALIB_OPT_DOUBLE) ? 1 : 0;
}

void vdm_ABALibSetParams(vdm_ABALib* lib, int mode, int stepoffset, int incroffset, int fourth)
{
    lib->stepmode = mode;
    lib->stepoffset = stepoffset;
    lib->incroffset = incroffset;
    lib->stepfourth = fourth;
}

void vdm_ABALibSetStatus(vdm_ABALib* lib, int status)
{
    // The open branches read status when they open, so it can only change while closed.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_ABALibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_ABALibOpen(vdm_ABALib* lib, int domain, const char* fileName, int type)
{
    // The checks run in order: domain, already open, type. None of them changes the phase.
    if (domain > 0) {
        Fail(lib, "vdm_ABALibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (lib->opentype != 0) {
        Fail(lib, "vdm_ABALibOpen", SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_ABALIB_FIL && type != VDM_ABALIB_ODB) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibOpen", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A null name becomes the empty string for the library definition and the branches.
    if (!fileName)
        fileName = "";
    lib->phase = VDM_ABALIB_PHASE_OPENING;
    vdm_LibraryDef(lib->library, fileName, type);
    // A failed definition returns before opentype is set, so the library stays closed.
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return;
    }
    if (type == VDM_ABALIB_FIL)
        OpenFil(lib, fileName);
    else
        OpenOdb(lib, fileName);
}

void vdm_ABALibClose(vdm_ABALib* lib)
{
    if (!NeedOpen(lib, "vdm_ABALibClose"))
        return;
    CloseOpen(lib);
}

void vdm_ABALibAppend(vdm_ABALib* lib, const char* fileName, int type)
{
    if (!NeedOpen(lib, "vdm_ABALibAppend"))
        return;
    if (!fileName)
        fileName = "";
    // The step-renumbering integers from SetParams go to the appended file's format library.
    const int params[4] = {lib->stepmode, lib->stepoffset, lib->incroffset, lib->stepfourth};
    // The first append creates the multiplexer and sets the boundary through these pointers; on
    // failure the code becomes the flag and the count is not refreshed.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->appendboundary, lib->numdatasets, lib->mode1,
                                            static_cast<int>(lib->options), params, 0, nullptr, lib->connect,
                                            lib->library, fileName, type, "vdm_ABALibAppend")) {
        lib->ierr = code;
        return;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_ABALibGetNumEntities(vdm_ABALib* lib, int enttype, int* count)
{
    // Edges and faces are always 0. An unknown type leaves *count untouched.
    switch (enttype) {
    case 1:
        *count = lib->numnodes;
        break;
    case 2:
    case 3:
        *count = 0;
        break;
    case 4:
        *count = lib->numelems;
        break;
    default:
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_ABALibGetInteger(vdm_ABALib* lib, int type, int* value)
{
    // On an unknown type *value is left untouched.
    if (type == 1)
        *value = lib->phase;
    else if (type == -1)
        *value = lib->flagm1;
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABALibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_ABALibGetString(vdm_ABALib* lib, int type, char* text)
{
    if (type == 2) {
        // CopyText writes up to sizeof progress bytes, so the caller's buffer must hold
        // VDM_ABALIB_PROGRESS bytes.
        CopyText(text, lib->progress, sizeof lib->progress);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_ABALibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_ABALibGetConnect(vdm_ABALib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_ABALibReadDataset(vdm_ABALib* lib, int index, void* data)
{
    Read(lib, "vdm_ABALibReadDataset", index, 0, nullptr, data, nullptr, nullptr);
}

void vdm_ABALibReadDatasetCols(vdm_ABALib* lib, int index, int ncols, const int* cols, void* data,
                               std::int64_t* count)
{
    // The caller's pointer is kept, possibly null, so the bridge fills offsets only when given.
    // `count` is redirected to a local so that the -2 preset and the other branches always have
    // somewhere to write.
    std::int64_t* const offsets = count;
    std::int64_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = -2;
    Read(lib, "vdm_ABALibReadDatasetCols", index, ncols, cols, data, count, offsets);
}

void vdm_ABALibWriteModel(vdm_ABALib* lib, vis_Model* model)
{
    // For a result file this does nothing and sets no flag.
    if (lib->opentype == VDM_ABALIB_ODB)
        vdm_ABALib_OdbWriteModel(lib, model);
}

void vdm_ABALibWriteState(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state)
{
    // Both objects are checked before any counting. A null state reports the grid-function object
    // as missing.
    void* gridfun = nullptr;
    if (state)
        vis_StateGetObject(state, kGridFunObject, &gridfun);
    if (!gridfun) {
        Fail(lib, "vdm_ABALibWriteState", SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    if (!rprop) {
        Fail(lib, "vdm_ABALibWriteState", SYS_ERROR_NULLOBJECT, "RProp object");
        return;
    }
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    // Frame counting runs for both branches. Example: the first call with ids (1,5) sets frame 1;
    // (1,5) again keeps 1; (1,6) gives 2. The third identifier is read but plays no part.
    if (lib->frame < 0) {
        lib->frame = 1;
    } else if (id1 != lib->lastid1 || id2 != lib->lastid2) {
        ++lib->frame;
    }
    lib->lastid1 = id1;
    lib->lastid2 = id2;
    if (lib->opentype == VDM_ABALIB_ODB)
        vdm_ABALib_OdbWriteState(lib, state, rprop);
}

void vdm_ABALibUpgrade(vdm_ABALib* lib, const char* oldName, const char* newName)
{
    // Null names are passed as empty strings.
    vdm_ABALib_OdbUpgrade(lib, "vdm_ABALibUpgrade", oldName ? oldName : "", newName ? newName : "");
}
