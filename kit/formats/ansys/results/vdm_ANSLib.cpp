/*
 * Drives the ANSYS result-file library through its life: Begin and Construct create every
 * container and model object, Open makes and checks the record file and then reads the model and
 * result directory with vdm_ANSLib_OpenRST, and the read functions serve datasets by index.
 * Indices at or past the append boundary belong to files added by Append and go to the
 * multiplexer; the others go to vdm_ANSLib_ReadResult. The Slot adapters let the interface object
 * call the typed functions with its void* owner. Close drops the datasets, record file and
 * multiplexer but keeps the model objects, ResetModel empties those objects for a new read, and
 * Destruct frees everything.
 */
#include "kit/formats/ansys/results/vdm_ANSLib.h"

#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// The file kinds by suffix, in the order they are compared.
const char* const kSuffixes[] = {"rst", "rth", "rmg", "rfl"};

// The interface object's owner is the library itself, set by vdm_DataFunSetObj in
// vdm_ANSLibDataFun, so every slot casts it back here.
vdm_ANSLib* Lib(void* owner)
{
    return static_cast<vdm_ANSLib*>(owner);
}

// The code stays in the flag until the error slot reads and clears it, so a later success does not
// hide it.
void Fail(vdm_ANSLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// opentype is nonzero only between a successful type check in Open and CloseOpen; without it the
// caller returns before touching the record file.
bool NeedOpen(vdm_ANSLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Nulling the pointer makes a second call a no-op: ResetModel and Destruct both end rotstate,
// rotgroup, units and gprop, and only the first call ends each one.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// These adapters have the void* signature that table and dictionary iteration pass to each stored
// object.
void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

void EndElemDat(void* elemdat)
{
    vis_ElemDatEnd(static_cast<vis_ElemDat*>(elemdat));
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndEProp(void* eprop)
{
    vis_EPropEnd(static_cast<vis_EProp*>(eprop));
}

void EndMProp(void* mprop)
{
    vis_MPropEnd(static_cast<vis_MProp*>(mprop));
}

void EndRCase(void* rcase)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(rcase));
}

// Nulls the pointer so a later FreeFileTables, from ResetModel then Destruct, frees nothing twice.
template <typename T> void FreeArray(T*& array)
{
    vsy_Free(array);
    array = nullptr;
}

// A dataset's read descriptor: a plain block.
void EndDataRef(void* ref)
{
    // The user-pointer freeing function that CloseOpen and Destruct hand to the directory for each
    // dataset's descriptor.
    vsy_Free(ref);
}

// A table and the objects it owns.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    // A null table is allowed so Destruct can run after a Construct that failed partway.
    if (!table)
        return;
    // The owned objects are ended before the table that holds them is ended.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// The per-file tables of an open.
void FreeFileTables(vdm_ANSLib* lib)
{
    FreeArray(lib->dofrefs);
    FreeArray(lib->settable);
    FreeArray(lib->setdofs);
    FreeArray(lib->types);
    FreeArray(lib->elemform);
    FreeArray(lib->elemroutine);
    FreeArray(lib->elemtype);
    FreeArray(lib->realindex);
    FreeArray(lib->dofnames);
    FreeArray(lib->solnodemap);
    FreeArray(lib->solelemmap);
    FreeArray(lib->solindex);
    FreeArray(lib->scratch);
    FreeArray(lib->dscratch);
    // The sizes go back to 0 with the arrays, so the element decoders see empty work areas rather
    // than a capacity left over from freed memory.
    lib->scratchsize = lib->dscratchsize = 0;
}

// The section tables kept for the section datasets.
void ClearSectionLinks(vdm_ANSLib* lib)
{
    // Null after a failed Construct. Each stored IdTran copy is ended before the names are
    // cleared, and the counter restarts so section dataset names are numbered afresh.
    if (!lib->sectlinks)
        return;
    vsy_DictionaryForEach(lib->sectlinks, EndIdTran);
    vsy_DictionaryClear(lib->sectlinks);
    lib->sectcounter = 0;
}

// Ends every object of a table and empties it.
void ClearTable(vsy_HashTable* table, vsy_ObjectFunc endObject)
{
    // Unlike EndTable the table itself is kept, ready for the next file.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableClear(table);
}

// Ends the record file: its pieces are closed first.
void EndRecordFile(vdm_ANSLib* lib)
{
    // The null test lets Open call this before and after every attempt whether or not a record
    // file exists.
    if (!lib->io)
        return;
    vdm_ANSLibioClose(lib->io);
    vdm_ANSLibioEnd(lib->io);
    lib->io = nullptr;
}

// Close without the check.
void CloseOpen(vdm_ANSLib* lib)
{
    // numdatasets 0 makes Read refuse every index until a new open counts the datasets again.
    vdm_LibraryFreeUserPtr(lib->library, EndDataRef);
    lib->numdatasets = 0;
    EndRecordFile(lib);
    EndObject(lib->plex, vdm_PlexEnd);
    lib->appendboundary = 0;
    lib->opentype = 0;
}

// The kind of a file name by its last three characters, any case; 0 for none.
int SuffixKind(const char* fileName)
{
    // Names under three characters return before fileName + n - 3 would point before the string.
    // Only the last three letters count, with no dot needed: "case.RTH" gives 2 (thermal), "x.rs"
    // gives 0.
    const std::size_t n = std::strlen(fileName);
    if (n < 3)
        return 0;
    for (int k = 0; k < 4; ++k)
        if (vsy_StringNCaseEqual(fileName + n - 3, kSuffixes[k], 3))
            return k + 1;
    return 0;
}

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_ANSLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    // The interface passes an int; the library keeps the bits as an unsigned word.
    vdm_ANSLibSetOptions(Lib(owner), static_cast<unsigned int>(flags));
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_ANSLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_ANSLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_ANSLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_ANSLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_ANSLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_ANSLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    return vdm_ANSLibError(Lib(owner));
}

// The four integers are only stored; each Append hands them to the multiplexer.
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_ANSLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_ANSLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_ANSLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_ANSLibGetString(Lib(owner), type, text);
}

void SlotReadDatasetCols(void* owner, int index, int ncols, const int* cols, void* data, std::int64_t* offsets)
{
    vdm_ANSLibReadDatasetCols(Lib(owner), index, ncols, cols, data, offsets);
}

// ReadDataset and ReadDatasetCols: the index check, the multiplexer for appended datasets
// (read whole), then the library's own reader.
void Read(vdm_ANSLib* lib, const char* name, int index, int ncols, const int* cols, void* data,
          std::int64_t* offsets)
{
    // This also refuses every index of a closed library, since CloseOpen sets numdatasets to 0.
    if (index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Written before either branch, so an appended dataset, read whole, leaves -2 to tell the
    // caller that no packing took place.
    if (offsets)
        offsets[0] = -2;
    // appendboundary is the own dataset count at the first append: with 40 own datasets, index 40
    // is the multiplexer's first.
    if (lib->plex && index >= lib->appendboundary) {
        vdm_PlexReadDataset(lib->plex, index, data);
        // The multiplexer's error is copied into this library's flag so the interface's error slot
        // sees it.
        if (const int code = vsy_ObjectError(lib->plex)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
        }
        return;
    }
    vdm_ANSLib_ReadResult(lib, index, ncols, cols, data, offsets);
}

} // namespace

vdm_ANSLib* vdm_ANSLibBegin()
{
    // vsy_Malloc may give null; Construct reports that itself, so Begin just returns null.
    vdm_ANSLib* lib = static_cast<vdm_ANSLib*>(vsy_Malloc(sizeof(vdm_ANSLib)));
    vdm_ANSLib_Construct(lib);
    // A partial construction is taken apart by Destruct, which tests every pointer, before the
    // record is freed.
    if (lib && lib->ierr != 0) {
        vdm_ANSLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_ANSLib_Construct(vdm_ANSLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("ANSLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_ANSLib{};
    // Status 1 is the read access mode, and Open reads the file with OpenRST only in this mode.
    lib->status = 1;
    // The record was value-initialised just above, so any object not created stays null, which the
    // check below and Destruct's null tests rely on.
    lib->library = vdm_LibraryBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->angles = vsy_DictionaryBegin();
    lib->gridfun = vis_GridFunBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->solnodeids = vis_IdTranBegin();
    lib->solelemids = vis_IdTranBegin();
    lib->elemdata = vsy_HashTableBegin();
    lib->elemdat[0] = vis_ElemDatBegin();
    lib->nodeselect = vis_IdTranBegin();
    lib->elemselect = vis_IdTranBegin();
    lib->nodegroups = vsy_HashTableBegin();
    lib->nodegroupnames = vsy_DictionaryBegin();
    lib->elemgroups = vsy_HashTableBegin();
    lib->elemgroupnames = vsy_DictionaryBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    lib->elemsections = vis_IdTranBegin();
    lib->elemtemps = vis_IdTranBegin();
    lib->elemsectnums = vis_IdTranBegin();
    lib->rcases = vsy_HashTableBegin();
    lib->sectlinks = vsy_DictionaryBegin();
    // All or nothing: one missing object sets the flag, which Begin then treats as a failed
    // construction.
    if (!lib->library || !lib->coordsys || !lib->angles || !lib->gridfun || !lib->nodeids || !lib->elemids ||
        !lib->solnodeids || !lib->solelemids || !lib->elemdata || !lib->elemdat[0] || !lib->nodeselect ||
        !lib->elemselect || !lib->nodegroups || !lib->nodegroupnames || !lib->elemgroups ||
        !lib->elemgroupnames || !lib->eprops || !lib->mprops || !lib->elemsections || !lib->elemtemps ||
        !lib->elemsectnums || !lib->rcases || !lib->sectlinks) {
        Fail(lib, "ANSLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Group names are compared without regard to case.
    vsy_DictionarySetParami(lib->nodegroupnames, 2, 1);
    vsy_DictionarySetParami(lib->elemgroupnames, 2, 1);
}

// Empties the model of a previous read but keeps the containers themselves, so a new read can fill
// them.
bool vdm_ANSLib_ResetModel(vdm_ANSLib* lib)
{
    EndObject(lib->rotstate, vis_StateEnd);
    EndObject(lib->rotgroup, vis_GroupEnd);
    // With mode 2 set the caller owns the connectivity; it is forgotten in both cases, ended only
    // in the first.
    if (lib->mode2 == 0)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    EndObject(lib->units, vis_UnitsEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    // The angle dictionary holds systems owned by the coordinate-system table, so it is emptied
    // before that table ends them.
    vsy_DictionaryClear(lib->angles);
    ClearTable(lib->coordsys, EndCoordSys);
    ClearTable(lib->elemdata, EndElemDat);
    ClearTable(lib->nodegroups, EndIdTran);
    ClearTable(lib->elemgroups, EndIdTran);
    vsy_DictionaryClear(lib->nodegroupnames);
    vsy_DictionaryClear(lib->elemgroupnames);
    ClearTable(lib->eprops, EndEProp);
    ClearTable(lib->mprops, EndMProp);
    ClearTable(lib->rcases, EndRCase);
    ClearSectionLinks(lib);
    FreeFileTables(lib);
    lib->numlink = 0;
    lib->complexflag = lib->reducedstress = 0;
    lib->numnodes = lib->numelems = lib->numtypes = lib->numreals = lib->numdofs = 0;
    lib->maxsets = lib->numsets = 0;
    lib->maxcsys = lib->maxelemnode = 0;
    lib->lenelemnode = 0;
    lib->numsolid = lib->numshell = lib->numbeam = lib->numclass7 = lib->numsurface = lib->numcontact = 0;
    lib->forceresultant = lib->straincurvature = lib->thicknessroutine = 0;
    lib->orientnode = lib->elemsysdata = 0;
    lib->numnodegroups = lib->numelemgroups = 0;
    lib->twod = lib->analysis = lib->physics = 0;
    // A zero entry means no element type uses that routine.
    std::memset(lib->routinemap, 0, sizeof lib->routinemap);
    // The first element-data object is made again if missing; false only when that creation fails.
    if (!lib->elemdat[0])
        lib->elemdat[0] = vis_ElemDatBegin();
    return lib->elemdat[0] != nullptr;
}

void vdm_ANSLib_Destruct(vdm_ANSLib* lib)
{
    if (!lib)
        return;
    // Closing first frees the datasets' descriptors and the record file while the directory still
    // exists.
    if (lib->opentype != 0)
        CloseOpen(lib);
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndDataRef);
    EndRecordFile(lib);
    EndObject(lib->plex, vdm_PlexEnd);
    EndObject(lib->library, vdm_LibraryEnd);
    // The buffers go with their size so nothing refers to a stale capacity.
    vsy_Free(lib->ibuf);
    vsy_Free(lib->dbuf);
    lib->ibuf = nullptr;
    lib->dbuf = nullptr;
    lib->bufsize = 0;
    EndObject(lib->rotstate, vis_StateEnd);
    EndObject(lib->rotgroup, vis_GroupEnd);
    // The same ownership rule as ResetModel: a connectivity kept by the caller under mode 2 is
    // never ended here.
    if (lib->mode2 == 0)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    EndObject(lib->gridfun, vis_GridFunEnd);
    EndObject(lib->units, vis_UnitsEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    EndObject(lib->solnodeids, vis_IdTranEnd);
    EndObject(lib->solelemids, vis_IdTranEnd);
    // The angle dictionary points at systems of the table.
    EndObject(lib->angles, vsy_DictionaryEnd);
    EndTable(lib->coordsys, EndCoordSys);
    EndTable(lib->elemdata, EndElemDat);
    EndObject(lib->elemdat[0], vis_ElemDatEnd);
    EndObject(lib->elemdat[1], vis_ElemDatEnd);
    EndObject(lib->nodeselect, vis_IdTranEnd);
    EndObject(lib->elemselect, vis_IdTranEnd);
    // Groups are owned through their numbers; the name dictionaries point at them.
    EndTable(lib->nodegroups, EndIdTran);
    EndTable(lib->elemgroups, EndIdTran);
    EndTable(lib->eprops, EndEProp);
    EndTable(lib->mprops, EndMProp);
    EndObject(lib->elemsections, vis_IdTranEnd);
    EndObject(lib->elemtemps, vis_IdTranEnd);
    EndObject(lib->elemsectnums, vis_IdTranEnd);
    EndTable(lib->rcases, EndRCase);
    ClearSectionLinks(lib);
    // The dictionary's IdTran copies were ended by ClearSectionLinks just above, so only the
    // dictionary itself remains.
    EndObject(lib->sectlinks, vsy_DictionaryEnd);
    FreeFileTables(lib);
    EndObject(lib->nodegroupnames, vsy_DictionaryEnd);
    EndObject(lib->elemgroupnames, vsy_DictionaryEnd);
}

void vdm_ANSLibEnd(vdm_ANSLib* lib)
{
    // A null library is accepted and does nothing.
    if (!lib)
        return;
    vdm_ANSLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_ANSLibDataFun(vdm_ANSLib* lib, vdm_DataFun* df)
{
    // The owner is set first, so every slot installed below receives this library as its void*
    // argument.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

void vdm_ANSLibSetMode(vdm_ANSLib* lib, int mode, int value)
{
    // Not tied to the open state, but mode1 reaches the multiplexer only when it is created, so a
    // change after the first append does not reach it.
    if (mode == 1) {
        lib->mode1 = value;
    } else if (mode == 2) {
        lib->mode2 = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ANSLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_ANSLibSetOptions(vdm_ANSLib* lib, unsigned int flags)
{
    lib->options = flags;
    // Each bit becomes its own 0/1 flag: flags 0x12 give doubleprec 1, angledouble 1,
    // complexfilter 0. The whole word is kept for the multiplexer.
    lib->doubleprec = (flags & VDM_ANSLIB_OPT_DOUBLE) ? 1 : 0;
    lib->angledouble = (flags & VDM_ANSLIB_OPT_ANGLEDOUBLE) ? 1 : 0;
    lib->complexfilter = (flags & VDM_ANSLIB_OPT_COMPLEX) ? 1 : 0;
}

void vdm_ANSLibSetParams(vdm_ANSLib* lib, int a, int b, int c, int d)
{
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

void vdm_ANSLibSetStatus(vdm_ANSLib* lib, int status)
{
    // Refused while open because the record file took its access mode from this value at Open.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_ANSLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_ANSLibOpen(vdm_ANSLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_ANSLibOpen";
    // Checked before anything changes, so a refused domain leaves the stage as it was.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->stage = VDM_ANSLIB_STAGE_OPENING;
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    // A null name is treated as empty, so the directory, the record file and the reports always
    // get a string.
    if (!fileName)
        fileName = "";
    vdm_LibraryDef(lib->library, fileName, type);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return;
    }
    // A record file of an earlier failed open is not kept.
    EndRecordFile(lib);
    lib->io = vdm_ANSLibioBegin();
    // Preset to the memory code, so a failed vdm_ANSLibioBegin falls into the same failure branch
    // as a failed open.
    int error = SYS_ERROR_MEMORY;
    if (lib->io) {
        // The access mode must reach the record file before it opens the name.
        vdm_ANSLibioSetMode(lib->io, lib->status);
        vdm_ANSLibioOpen(lib->io, fileName, &error);
    }
    if (error != 0) {
        EndRecordFile(lib);
        lib->ierr = error;
        vsy_ErrorReportf(name, error, "filename= %s", fileName);
        return;
    }
    vdm_ANSLibioGetParami(lib->io, 4, &lib->byteorder);
    // The suffix and format code are checked only after the file has opened; each refusal ends the
    // record file, so a failed open holds none.
    lib->filekind = SuffixKind(fileName);
    if (lib->filekind == 0) {
        EndRecordFile(lib);
        Fail(lib, name, SYS_ERROR_FILE, "File suffix");
        return;
    }
    if (type != VDM_ANSLIB_RST) {
        EndRecordFile(lib);
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // Marked open before reading, so a failed OpenRST still leaves an open library whose datasets
    // so far can be read and closed. Status 2 opens without reading.
    lib->opentype = VDM_ANSLIB_RST;
    if (lib->status == 1)
        vdm_ANSLib_OpenRST(lib);
    // Counted after the read, whatever it defined, so Read accepts exactly those indices.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_ANSLibClose(vdm_ANSLib* lib)
{
    if (!NeedOpen(lib, "vdm_ANSLibClose"))
        return;
    CloseOpen(lib);
}

void vdm_ANSLibAppend(vdm_ANSLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_ANSLibAppend";
    if (!NeedOpen(lib, name))
        return;
    if (!fileName)
        fileName = "";
    // Created by the first append only; its offset, mode and options are fixed then and later
    // appends reuse it.
    if (!lib->plex) {
        lib->plex = vdm_PlexBegin();
        if (!lib->plex) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "filename= %s", fileName);
            return;
        }
        lib->appendboundary = lib->numdatasets;
        vdm_PlexSetOffset(lib->plex, lib->appendboundary);
        vdm_PlexSetMode(lib->plex, 1, lib->mode1);
        vdm_PlexSetOptions(lib->plex, static_cast<int>(lib->options));
    }
    // The four SetParams integers go to the multiplexer before every append, so values changed
    // between appends take effect.
    vdm_PlexSetStatus(lib->plex, lib->params[0], lib->params[1], lib->params[2], lib->params[3]);
    vdm_PlexAppend(lib->plex, lib->connect, lib->library, fileName, type);
    if (const int code = vsy_ObjectError(lib->plex)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "filename= %s", fileName);
        return;
    }
    // Recounted so Read's bound takes in the appended datasets.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_ANSLibGetNumEntities(vdm_ANSLib* lib, int enttype, int* count)
{
    // For any other entity type *count is left untouched.
    if (enttype == 1) {
        *count = lib->numnodes;
    } else if (enttype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ANSLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_ANSLibGetInteger(vdm_ANSLib* lib, int type, int* value)
{
    if (type == 1) {
        *value = lib->stage;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_ANSLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_ANSLibGetString(vdm_ANSLib* lib, int type, char* text)
{
    if (type == 2) {
        // Copies the whole buffer, all VDM_ANSLIB_PROGRESS bytes and not just the text, so the
        // caller's buffer must be that large.
        std::memcpy(text, lib->progress, sizeof lib->progress);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_ANSLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_ANSLibGetConnect(vdm_ANSLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

int vdm_ANSLibError(vdm_ANSLib* lib)
{
    return vsy_ObjectErrorB(lib);
}

void vdm_ANSLibReadDataset(vdm_ANSLib* lib, int index, void* data)
{
    Read(lib, "vdm_ANSLibReadDataset", index, 0, nullptr, data, nullptr);
}

void vdm_ANSLibReadDatasetCols(vdm_ANSLib* lib, int index, int ncols, const int* cols, void* data,
                               std::int64_t* offsets)
{
    Read(lib, "vdm_ANSLibReadDatasetCols", index, ncols, cols, data, offsets);
}

int vdm_ANSLib_ReleaseInteger(float release)
{
    // The 0.0001 absorbs float rounding: 19.2f is held as about 19.1999998, times 10 gives
    // 191.999998, plus 0.0001 gives 192.0000978, truncated 192.
    const double r = 10.0 * static_cast<double>(release) + 0.0001;
    // Written as a negated range test so that NaN, for which every comparison is false, also gives
    // 0, and the cast never sees a value outside int.
    if (!(r > INT_MIN && r < INT_MAX))
        return 0;
    return static_cast<int>(r);
}

void vdm_ANSLib_Progress(vdm_ANSLib* lib, const char* recid)
{
    // Replaces the previous progress text; GetString type 2 hands it to the caller.
    vsy_StringFormat(lib->progress, VDM_ANSLIB_PROGRESS, "recid %s", recid);
}

void vdm_ANSLib_ProgressSet(vdm_ANSLib* lib, const char* recid, int set)
{
    // The set number is printed as passed, with the record id first.
    vsy_StringFormat(lib->progress, VDM_ANSLIB_PROGRESS, "recid %s set %d", recid, set);
}
