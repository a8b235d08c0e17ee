/*
 * Carries the format library through its life and its interface. Begin makes a zeroed record
 * holding only its dataset directory, and DataFun points the interface object's slots at thin
 * wrappers that forward to the public operations. Open builds the per-open state (NewModel), runs
 * the scan and, for a case library, the mesh building and the dataset definitions (DefineModel).
 * ReadDataset sends an index either to the multiplexer, for appended files' datasets from plexbase
 * on, or to the library's own sources. Close and End free everything an open made through
 * FreeModel, keyed on a nonzero opencode, and errors are left in ierr for the error slot.
 */
#include "kit/formats/fluent/vdm_FLUENTLib.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/fluent/vis_FLUENTLwt.h"

namespace {

// Casts the opaque owner pointer that the interface and the multiplexer hand back to the library
// record.
vdm_FLUENTLib* Lib(void* owner)
{
    return static_cast<vdm_FLUENTLib*>(owner);
}

// Overwrites the flag with the code, unlike vdm_FLUENTLib_Fail, which keeps the first code, and
// reports it under the caller's public name with a fixed detail.
void Fail(vdm_FLUENTLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Ends an owned object with its matching end function and nulls the pointer, so a later FreeModel
// finds nothing to end; a null pointer is left alone.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Frees an array and nulls its pointer, leaving the record in its never-allocated state for that
// field.
template <typename T> void FreeArray(T*& array)
{
    vsy_Free(array);
    array = nullptr;
}

// Ends every value of the table with the given function first, then the table itself; a null table
// is skipped.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// Adapters from the tables' untyped value callback to each value type's own end function.
void EndMProp(void* value)
{
    vis_MPropEnd(static_cast<vis_MProp*>(value));
}

void EndEProp(void* value)
{
    vis_EPropEnd(static_cast<vis_EProp*>(value));
}

// The zone-material dictionary holds owned text copies, which are freed plainly.
void EndText(void* value)
{
    vsy_Free(value);
}

// Read records hang off datasets as user pointers; FreeModel frees them through this adapter.
void EndRecord(void* value)
{
    vdm_FLUENTLibPosEnd(static_cast<vdm_FLUENTLibPos*>(value));
}

// The index dictionary's values are vis_IdTran lists of (element, face) pairs.
void EndIndex(void* value)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(value));
}

// Everything an open made: the model data, the section reader, the multiplexer.
void FreeModel(vdm_FLUENTLib* lib)
{
    // The writer exists only after a WriteModel in write status; it is destructed before its
    // object storage is ended.
    if (lib->writer) {
        vis_FLUENTLwt_Destruct(lib->writer);
        vsy_ObjectEnd(lib->writer);
        lib->writer = nullptr;
    }
    EndObject(lib->written, vsy_IntDictEnd);
    FreeArray(lib->c0);
    FreeArray(lib->c1);
    FreeArray(lib->faceruns);
    // Counts and capacities are zeroed together with their arrays, so the record never describes
    // freed storage.
    lib->numfaceruns = lib->faceruncap = 0;
    FreeArray(lib->parent);
    FreeArray(lib->partner);
    lib->facecap = 0;
    lib->numfaces = 0;
    FreeArray(lib->facelen);
    FreeArray(lib->faceblock);
    FreeArray(lib->facenodes);
    lib->facenodecap = lib->facenodeused = lib->facecursorstart = 0;
    lib->facecursor = 0;
    EndObject(lib->faceids, vis_IdTranEnd);
    EndObject(lib->zonetypes, vsy_IntHashEnd);
    EndTable(lib->zones, vdm_FLUENTLib_EndZone);
    FreeArray(lib->dead);
    FreeArray(lib->cellcount);
    lib->cellcap = 0;
    // The dictionary's text values are freed one by one before the dictionary itself.
    if (lib->zonematerial) {
        vsy_DictionaryForEach(lib->zonematerial, EndText);
        EndObject(lib->zonematerial, vsy_DictionaryEnd);
    }
    EndObject(lib->mpropnames, vsy_IntDictEnd);
    EndObject(lib->zonemid, vsy_IntHashEnd);
    EndObject(lib->zonepid, vsy_IntHashEnd);
    EndObject(lib->io, vdm_FLUENTLibioEnd);
    // The read records are freed through the datasets that hold them; record and facedataset only
    // borrowed from those, so they are just nulled.
    vdm_LibraryFreeUserPtr(lib->library, EndRecord);
    lib->record = nullptr;
    lib->facedataset = nullptr;
    EndObject(lib->pending, vis_IdTranEnd);
    if (lib->indexdict) {
        vsy_DictionaryForEach(lib->indexdict, EndIndex);
        EndObject(lib->indexdict, vsy_DictionaryEnd);
    }
    lib->numindex = 0;
    // The connectivity is ended only when this library made it: a member's given one or one the
    // caller keeps (SetMode 2) survives. givenconnect is cleared as well, so a member needs
    // SetConnect again before another open.
    if (!lib->givenconnect && !lib->keepconnect)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    lib->givenconnect = nullptr;
    EndObject(lib->units, vis_UnitsEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    FreeArray(lib->cellelem);
    EndObject(lib->membercells, vsy_IntHashEnd);
    lib->numcells = 0;
    EndTable(lib->elemsets, vdm_FLUENTLib_EndSet);
    EndTable(lib->facesets, vdm_FLUENTLib_EndSet);
    lib->numelemsets = lib->numfacesets = 0;
    EndTable(lib->mprops, EndMProp);
    EndTable(lib->eprops, EndEProp);
    lib->nummprops = lib->numeprops = 0;
    // The phase vector is ended only when this open made it (ownphases); otherwise it is only
    // forgotten.
    if (lib->ownphases)
        EndObject(lib->phases, vsy_IntVecEnd);
    lib->phases = nullptr;
    lib->ownphases = 0;
    // Resetting plexbase with the multiplexer lets the next Append start a new one from the new
    // open's dataset count.
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexbase = 0;
}

// The state of one open, created anew.
bool NewModel(vdm_FLUENTLib* lib)
{
    // Resets the counts and scalar settings an open fills in. params starts as 5, 0, 0, 0; these
    // are the words dataset 1012 reports at 8 to 11.
    lib->numnodes = lib->numelems = 0;
    lib->dimension = 3;
    lib->params[0] = 5;
    lib->params[1] = lib->params[2] = lib->params[3] = 0;
    lib->declnodes = lib->declcells = lib->declfaces = 0;
    lib->budget = 0;
    lib->maxcellref = lib->maxcellface = lib->maxcellseen = lib->passfaces = 0;
    lib->passfacenodes = 0;
    lib->timestep = 1;
    lib->flowtime = 0;
    lib->version[0] = lib->title[0] = lib->comment[0] = '\0';
    lib->numdatasets = 0;
    lib->lastrtype = -1;
    lib->lastfield = lib->lastlocation = 0;
    lib->lastname[0] = lib->curname[0] = '\0';
    lib->facedataset = nullptr;
    lib->record = nullptr;
    lib->numindex = 0;
    // Every container is made before any is checked. On a failure the ones already made stay in
    // the record for FreeModel, which Close or End runs because Open has already set opencode.
    lib->io = vdm_FLUENTLibioBegin();
    lib->elemids = vis_IdTranBegin();
    lib->zonetypes = vsy_IntHashBegin();
    lib->zones = vsy_HashTableBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->facesets = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    lib->mpropnames = vsy_IntDictBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->zonematerial = vsy_DictionaryBegin();
    lib->zonemid = vsy_IntHashBegin();
    lib->zonepid = vsy_IntHashBegin();
    lib->phases = vsy_IntVecBegin();
    lib->ownphases = 1;
    if (!lib->io || !lib->elemids || !lib->zonetypes || !lib->zones || !lib->elemsets || !lib->facesets ||
        !lib->mprops || !lib->mpropnames || !lib->eprops || !lib->zonematerial || !lib->zonemid || !lib->zonepid ||
        !lib->phases)
        return false;
    // Each container is defined with its starting size only after all of them exist.
    for (vsy_HashTable* table : {lib->zones, lib->elemsets, lib->facesets, lib->mprops, lib->eprops})
        vsy_HashTableDef(table, 16);
    for (vsy_IntHash* table : {lib->zonetypes, lib->zonemid, lib->zonepid})
        vsy_IntHashDef(table, 16);
    vsy_IntDictDef(lib->mpropnames, 16);
    vsy_DictionaryDef(lib->zonematerial, 16);
    vsy_IntVecDef(lib->phases, 4);
    vis_IdTranDef(lib->elemids, 0);
    return true;
}

// The model's datasets, in the order the library lists them.
int DefineModel(vdm_FLUENTLib* lib)
{
    // Adds the model's datasets in a fixed order, so their indices depend on what is present:
    // units only with a units object, element sets and face sets only when any were counted.
    vdm_Library* library = lib->library;
    vdm_LibraryDefModel(lib->connect, library, lib->doublecoords ? 16 : 0, lib->dimension == 2 ? 1073 : 1041);
    vdm_LibraryDefGProp(lib->gprop, library);
    if (lib->units)
        vdm_LibraryDefUnits(lib->units, library);
    if (lib->numelemsets > 0)
        vdm_LibraryDefSet(lib->elemsets, library, 1019);
    if (lib->numfacesets > 0)
        vdm_LibraryDefSetEnt(lib->facesets, library);
    vdm_LibraryDefMProp(lib->mprops, library);
    vdm_LibraryDefEProp(lib->eprops, library);
    // The individual definitions are not checked one by one; the directory's object error is read
    // once at the end, put in the flag and returned.
    if (const int code = vsy_ObjectError(library)) {
        lib->ierr = code;
        return code;
    }
    return 0;
}

// Tries its sources in order: the multiplexer for appended indices, a read record for results, the
// index reader for ids 5114 and 5115, and the generic model reader. Last come datasets 1012 and
// 1013, if the generic reader leaves them unserved. Failures are reported under the public
// ReadDataset name with the index.
void Read(vdm_FLUENTLib* lib, int index, void* data)
{
    const char* const name = "vdm_FLUENTLibReadDataset";
    // The index is checked against the count taken at the end of Open or Append, so nothing is
    // readable before those run or after Close.
    if (index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Appended datasets start at plexbase. With 12 datasets of its own, index 12 is the first
    // appended file's first dataset and goes to the multiplexer.
    if (lib->plex && index >= lib->plexbase) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    // A missing dataset takes the directory's own error as the code.
    if (!dataset) {
        lib->ierr = vsy_ObjectError(lib->library);
        return;
    }
    char dsname[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    void* record = nullptr;
    vdm_DatasetGetUserPtr(dataset, &record);
    // Entities without values read as undefined when the fill mode asks for it.
    vdm_UtilFillData(data, length, datatype, record && lib->fillmode ? 1 : 0);
    // A dataset with a read record is a result; its values come from the file at the record's
    // position.
    if (record) {
        vdm_FLUENTLib_ReadResult(lib, dataset, static_cast<vdm_FLUENTLibPos*>(record), data);
        return;
    }
    if (id == 5114 || id == 5115) {
        // The buffer is taken as ints of the given length; the reader fails for a name without
        // pairs.
        if (const int code = vdm_FLUENTLib_ReadIndex(lib, dataset, static_cast<int*>(data), length)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
        }
        return;
    }
    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The generic reader serves the standard datasets from the model objects and sets served when
    // it did; nothing else is tried after that.
    if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, nullptr, lib->elemsets, lib->facesets, lib->mprops,
                                              lib->eprops, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, lib->gprop, lib->units, id, first, lib->doublecoords,
                                              data, length, &served)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "idst= %d", index);
        return;
    }
    if (served)
        return;
    if (id == 1012) {
        // The connectivity fills dataset 1012 first. When the buffer holds at least 14 ints, words
        // 0 to 2, 8 to 11 and 13 are then overwritten with the node and element counts, the
        // dimension, params and the open type (21).
        if (const int code = vdm_DatasetReadConnect(lib->connect, 1012, lib->doublecoords, static_cast<int*>(data),
                                                    nullptr, nullptr, length)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
            return;
        }
        int* values = static_cast<int*>(data);
        if (length >= 14) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = lib->dimension;
            for (int k = 0; k < 4; ++k)
                values[8 + k] = lib->params[k];
            values[13] = lib->opencode;
        }
    } else if (id == 1013) {
        // Dataset 1013 gets the title, the format name and the version text.
        vdm_UtilModelTexts(data, length, lib->title, "FLUENT", lib->version, "", "");
    }
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_FLUENTLibSetMode(Lib(owner), mode, value);
}

void SlotSetFlags(void* owner, int flags)
{
    vdm_FLUENTLibSetFlags(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_FLUENTLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_FLUENTLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_FLUENTLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_FLUENTLibReadDataset(Lib(owner), index, data);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_FLUENTLibWriteModel(static_cast<vdm_FLUENTLib*>(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_FLUENTLibWriteState(static_cast<vdm_FLUENTLib*>(owner), rprop, state);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_FLUENTLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_FLUENTLibAppend(Lib(owner), fileName, type);
}

// Passes the owner untouched to vsy_ObjectErrorB, which finds the flag from the record's leading
// library pointer.
int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

// Slot 17's four integers are only stored here; each Append hands them to the multiplexer.
void SlotSetStateIds(void* owner, int a, int b, int c, int d)
{
    vdm_FLUENTLibSetStateIds(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_FLUENTLibSetConnect(Lib(owner), connect);
}

// Slot 19 gives the connectivity in use, which is null before an open and after Close.
void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_FLUENTLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_FLUENTLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_FLUENTLibGetString(Lib(owner), type, text);
}

// ---------------------------------------------------------------- the multiplexer's member

void* PlexBegin()
{
    // Each multiplexer member is a separate library record, made and ended through the public
    // Begin and End.
    return vdm_FLUENTLibBegin();
}

// A member's slots are filled exactly as a case library's are.
void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_FLUENTLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_FLUENTLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_FLUENTLibSetConnect(Lib(library), connect);
}

void PlexSetObject(void* library, void* object)
{
    vdm_FLUENTLibSetObject(Lib(library), object);
}

// A member's file is closed between reads and reopened before one, through its section reader.
void PlexRelease(void* library)
{
    vdm_FLUENTLibReleaseFile(Lib(library));
}

void PlexReopen(void* library)
{
    vdm_FLUENTLibReopenFile(Lib(library));
}

} // namespace

// Keeps the first failure's code: a later failure is still reported but leaves a nonzero flag as
// it is. The code is returned so a handler can return it directly.
int vdm_FLUENTLib_Fail(vdm_FLUENTLib* lib, int code, const char* format, int value)
{
    char detail[128];
    vsy_StringFormat(detail, sizeof detail, format, value);
    if (lib->ierr == 0)
        lib->ierr = code;
    vsy_ErrorReport("vdm_FLUENTLib_Open", code, detail);
    return code;
}

// Takes an object's error into the flag only while the flag is clear, and returns the object's
// code (0 when it had none).
int vdm_FLUENTLib_Taken(vdm_FLUENTLib* lib, void* object)
{
    const int code = vsy_ObjectError(object);
    if (code != 0 && lib->ierr == 0)
        lib->ierr = code;
    return code;
}

// Ends a zone together with its owned name and conditions; a null entry is ignored.
void vdm_FLUENTLib_EndZone(void* value)
{
    vdm_FLUENTZone* zone = static_cast<vdm_FLUENTZone*>(value);
    if (!zone)
        return;
    vsy_Free(zone->name);
    if (zone->uprop)
        vis_UPropEnd(zone->uprop);
    vsy_Free(zone);
}

// A set's user properties are ended before the set itself.
void vdm_FLUENTLib_EndSet(void* value)
{
    vis_IdTran* set = static_cast<vis_IdTran*>(value);
    vis_IdTranEndUProp(set);
    vis_IdTranEnd(set);
}

// Zeroing makes every pointer, count and mode start null or 0. Only the status (1, read), the
// first step and substep (-1) and the dimension differ. The directory is the one object made here;
// an open adds the rest.
vdm_FLUENTLib* vdm_FLUENTLibBegin()
{
    vdm_FLUENTLib* lib = static_cast<vdm_FLUENTLib*>(vsy_Malloc(sizeof(vdm_FLUENTLib)));
    if (!lib) {
        vsy_ErrorReport("FLUENTLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(lib, 0, sizeof *lib);
    lib->status = 1;
    lib->firststep = -1;
    lib->firstsubstep = -1;
    lib->dimension = 3;
    lib->library = vdm_LibraryBegin();
    // Without a directory the record is freed again and null returned, so no half-made library
    // escapes.
    if (!lib->library) {
        vsy_Free(lib);
        vsy_ErrorReport("FLUENTLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return lib;
}

void vdm_FLUENTLibEnd(vdm_FLUENTLib* lib)
{
    if (!lib)
        return;
    // An open library, whether its open succeeded or not, frees its model before the directory is
    // ended.
    if (lib->opencode != 0)
        FreeModel(lib);
    EndObject(lib->library, vdm_LibraryEnd);
    vsy_Free(lib);
}

void vdm_FLUENTLibDataFun(vdm_FLUENTLib* lib, vdm_DataFun* df)
{
    // Every slot is cleared first, so the slots not set below stay empty.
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
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetStateIds);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    // These two slots answer as no-ops rather than staying empty.
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_FLUENTLibPlexRegister()
{
    // The member functions in the order the multiplexer's format record lists them: make, install,
    // end, connectivity, case library, release and reopen.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, PlexSetObject, PlexRelease,
                                   PlexReopen};
    vdm_PlexRegister(VDM_PLEX_FLUENT, &format);
}

void vdm_FLUENTLibSetMode(vdm_FLUENTLib* lib, int mode, int value)
{
    if (mode == 1) {
        lib->fillmode = value;
    } else if (mode == 2) {
        lib->keepconnect = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_FLUENTLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_FLUENTLibSetFlags(vdm_FLUENTLib* lib, int flags)
{
    // The whole word is kept because Append passes it to the multiplexer; three bits are also
    // split out for the scan and the reads.
    lib->options = flags;
    lib->doublecoords = (flags & VDM_FLUENTLIB_OPT_DOUBLE) ? 1 : 0;
    lib->doubleresults = (flags & VDM_FLUENTLIB_OPT_DOUBLERESULTS) ? 1 : 0;
    lib->boundaryfaces = (flags & VDM_FLUENTLIB_OPT_BOUNDARY) ? 1 : 0;
}

void vdm_FLUENTLibSetStatus(vdm_FLUENTLib* lib, int status)
{
    // The status decides at Open between reading and writing, so it cannot change while a file is
    // open.
    if (lib->opencode != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_FLUENTLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_FLUENTLibSetStateIds(vdm_FLUENTLib* lib, int mode, int stepoffset, int substepoffset, int spare)
{
    lib->renumber[0] = mode;
    lib->renumber[1] = stepoffset;
    lib->renumber[2] = substepoffset;
    lib->renumber[3] = spare;
}

void vdm_FLUENTLibSetConnect(vdm_FLUENTLib* lib, vis_Connect* connect)
{
    // A member's connectivity must come before its Open; Open carries it across NewModel.
    if (lib->opencode != 0) {
        Fail(lib, "vdm_FLUENTLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->givenconnect = connect;
}

void vdm_FLUENTLibSetObject(vdm_FLUENTLib* lib, void* object)
{
    // The case library is only stored, not owned; FreeModel leaves it in place.
    lib->master = static_cast<vdm_FLUENTLib*>(object);
}

void vdm_FLUENTLibReleaseFile(vdm_FLUENTLib* lib)
{
    // Without a section reader, that is before an open or after Close, nothing happens.
    if (lib->io)
        vdm_FLUENTLibioClose(lib->io);
}

void vdm_FLUENTLibReopenFile(vdm_FLUENTLib* lib)
{
    if (lib->io)
        vdm_FLUENTLibioReopen(lib->io);
}

void vdm_FLUENTLibOpen(vdm_FLUENTLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_FLUENTLibOpen";
    // Only domain 0 or below is accepted.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->openstate = VDM_FLUENTLIB_STATE_OPENING;
    if (lib->opencode != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The open's state; a failed open leaves the library open, for Close or End to free.
    vis_Connect* given = lib->givenconnect;
    // Setting opencode before anything can fail means every later failure leaves the library open,
    // to be freed by Close or End.
    lib->opencode = type;
    lib->progress[0] = '\0';
    if (!NewModel(lib)) {
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    lib->givenconnect = given;
    // The directory is defined with the given type, or with 21 when the type is 0 or below.
    vdm_LibraryDef(lib->library, fileName, type > 0 ? type : VDM_FLUENTLIB_TYPE);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return;
    }
    vsy_StringCopyN(fileName, lib->filename, sizeof lib->filename);
    // In write status the open stops once the names are recorded: the base name without its
    // extension is kept for the data files, and no file is read.
    if (type == VDM_FLUENTLIB_TYPE && lib->status == 2) {
        vsy_StringCutExtension(fileName, lib->basename);
        return;
    }
    int status = 0;
    vdm_FLUENTLibioOpen(lib->io, fileName, &status);
    if (status != 0) {
        // The reader's VDM_FLUENTLIBIO_NOTTEXT status maps to SYS_ERROR_FORMAT; any other nonzero
        // status maps to SYS_ERROR_FILE.
        lib->ierr = status == VDM_FLUENTLIBIO_NOTTEXT ? SYS_ERROR_FORMAT : SYS_ERROR_FILE;
        vsy_ErrorReportf(name, lib->ierr, "filename= %s", fileName);
        return;
    }
    // A type other than 21 is refused only after the file opened; the state made so far waits for
    // Close.
    if (type != VDM_FLUENTLIB_TYPE) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // The scan's code is left in ierr, which the checks below read, rather than taken from its
    // return value.
    vdm_FLUENTLib_Open(lib);
    // Only a case library (no given connectivity) that has a connectivity builds the mesh; a
    // member stops after the scan.
    if (!lib->givenconnect && lib->connect) {
        // The scan's steps after a failed second pass still run on what was read; a failed
        // first pass (or model setup) ends the open.
        const bool firstPassFailed = lib->cellelem == nullptr && lib->ierr != 0;
        if (!firstPassFailed) {
            // The scan's error is set aside so that Mesh and DefineModel run with a clear flag,
            // and afterwards the earlier error wins. With a clean scan and no elements, the flag
            // ends as SYS_ERROR_OPERATION. The state becomes complete only when both stages left
            // 0.
            const int before = lib->ierr;
            lib->ierr = 0;
            vdm_FLUENTLib_Mesh(lib);
            if (lib->ierr == 0 && (lib->numnodes == 0 || lib->numelems == 0)) {
                vdm_FLUENTLib_Fail(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
            }
            if (lib->ierr == 0)
                DefineModel(lib);
            const int after = lib->ierr;
            lib->ierr = before != 0 ? before : after;
            if (before == 0 && after == 0)
                lib->openstate = VDM_FLUENTLIB_STATE_COMPLETE;
        }
    }
    // The count is taken even after a failure, so whatever was defined stays readable.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_FLUENTLibClose(vdm_FLUENTLib* lib)
{
    if (lib->opencode == 0) {
        Fail(lib, "vdm_FLUENTLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    FreeModel(lib);
    // Clearing numdatasets makes Read refuse every index until the next open.
    lib->opencode = 0;
    lib->numdatasets = 0;
}

void vdm_FLUENTLibAppend(vdm_FLUENTLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_FLUENTLibAppend";
    if (lib->opencode == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!fileName)
        fileName = "";
    if (!lib->plex) {
        // A member keeps its file closed but while it is read.
        lib->plex = vdm_PlexBegin();
        if (!lib->plex) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "filename= %s", fileName);
            return;
        }
        // The library's own dataset count at the first append fixes where appended datasets begin;
        // later appends go after it.
        lib->plexbase = lib->numdatasets;
        vdm_PlexSetOffset(lib->plex, lib->numdatasets);
        vdm_PlexSetMode(lib->plex, 1, lib->fillmode);
        vdm_PlexSetOptions(lib->plex, lib->options);
        vdm_PlexSetParami(lib->plex, 1, 1);
    }
    // The multiplexer is passed by address along with plexbase, so the append may change both.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexbase, lib->numdatasets, lib->fillmode, lib->options,
                                            lib->renumber, VDM_FLUENTLIB_TYPE, lib, lib->connect, lib->library,
                                            fileName, type, name)) {
        lib->ierr = code;
        return;
    }
    // The count is refreshed so the appended datasets pass Read's range check.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_FLUENTLibGetNumEntities(vdm_FLUENTLib* lib, int enttype, int* count)
{
    // For entity types other than 1 and 4, count is left unwritten.
    if (enttype == 1) {
        *count = lib->numnodes;
    } else if (enttype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_FLUENTLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_FLUENTLibGetInteger(vdm_FLUENTLib* lib, int type, int* value)
{
    // The state is 0 before the first open, 1 while opening, and 3 once the open completed.
    if (type == 1) {
        *value = lib->openstate;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_FLUENTLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_FLUENTLibGetString(vdm_FLUENTLib* lib, int type, char* text)
{
    if (type == 2) {
        // Copies up to VDM_FLUENTLIB_PROGRESS bytes, so the caller's buffer must hold that many;
        // Open empties the text.
        vsy_StringCopyN(lib->progress, text, VDM_FLUENTLIB_PROGRESS);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_FLUENTLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_FLUENTLibGetConnect(vdm_FLUENTLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_FLUENTLibReadDataset(vdm_FLUENTLib* lib, int index, void* data)
{
    Read(lib, index, data);
}
