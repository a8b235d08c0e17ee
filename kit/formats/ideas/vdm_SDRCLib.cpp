/*
 * Builds the universal-file library object and its containers, installs its interface slots in a
 * vdm_DataFun, and serves open, append, close and dataset reads. Open defines the library and
 * checks the type. With status 1 it then opens the file and scans it; any other status only stores
 * the name for the writers. Append hands more files to a multiplexer whose datasets are numbered
 * from plexbase on. Reads below plexbase go to this file's reader and the rest go to the
 * multiplexer. opentype marks an open library and gates SetStatus, SetConnect, Close and Append.
 */
#include "kit/formats/ideas/vdm_SDRCLib.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ideas/vis_SDRCLwt.h"

namespace {

// Every slot receives the library as an untyped owner and recovers it here.
vdm_SDRCLib* Lib(void* owner)
{
    return static_cast<vdm_SDRCLib*>(owner);
}

// Stores the code in ierr and reports it under the entry point's name with the detail text.
void Fail(vdm_SDRCLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// opentype is nonzero only from the type check in vdm_SDRCLibOpen until CloseOpen or a failed file
// open resets it.
bool NeedOpen(vdm_SDRCLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

void EndLoc(void* loc)
{
    vsy_Free(loc);
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

// Ends the object and nulls the pointer, so CloseOpen followed by Destruct ends each object once.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// A table and the objects it holds.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    // A null function means the table's entries are left alone and only the table is ended.
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

void EndCVect(void* cvect)
{
    vsy_CVectEnd(static_cast<vsy_CVect*>(cvect));
}

// The objects of a dictionary; the dictionary stays, empty.
void ClearDictionary(vsy_Dictionary* dict, vsy_ObjectFunc endObject)
{
    if (!dict)
        return;
    // Ends every object before clearing, so the dictionary can be reused by the next open without
    // holding dangling entries.
    vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryClear(dict);
}

// The lists that results on entity subsets and in sections link to, and the entity lists
// of the last result scanned.
void ClearResultLists(vdm_SDRCLib* lib)
{
    ClearDictionary(lib->nodelists, EndIdTran);
    ClearDictionary(lib->elemlists, EndIdTran);
    ClearDictionary(lib->sectlists, EndIdTran);
    ClearDictionary(lib->pointlists, EndCVect);
    // The counts are reset together with their dictionaries, so they match the emptied contents.
    lib->numnodelists = lib->numelemlists = lib->numsectlists = lib->numpointlists = 0;
    // The entity and section translations are redefined with 0 entries rather than ended, so they
    // stay available for the next result.
    if (lib->entities)
        vis_IdTranDef(lib->entities, 0);
    if (lib->sections)
        vis_IdTranDef(lib->sections, 0);
    if (lib->points)
        vsy_CVectClear(lib->points);
}

void FreeFlipFlags(vdm_SDRCLib* lib)
{
    // The array is freed only when the library owns it; a borrowed array is just dropped.
    if (lib->ownflipflags)
        vsy_Free(lib->flipflags);
    lib->flipflags = nullptr;
    lib->ownflipflags = 0;
}

// Close without the check: what an open made and the model does not keep.
void CloseOpen(vdm_SDRCLib* lib)
{
    // Each dataset's user pointer is freed with EndLoc before the dataset count is zeroed.
    vdm_LibraryFreeUserPtr(lib->library, EndLoc);
    lib->numdatasets = 0;
    ClearResultLists(lib);
    // The stream exists only with status 1, because vdm_SDRCLibOpen opens the file in no other
    // case.
    if (lib->status == 1)
        vdm_FileClose(lib->file);
    // A connect object supplied through SetConnect, or kept by mode 2, is not ended. Both pointers
    // are still cleared below, so a kept object stays with whoever took it through GetConnect.
    if (!lib->givenconnect && !lib->keepconnect)
        EndObject(lib->connect, vis_ConnectEnd);
    EndObject(lib->gridfun, vis_GridFunEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->units, vis_UnitsEnd);
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexbase = 0;
    lib->givenconnect = nullptr;
    lib->connect = nullptr;
    lib->opentype = 0;
}

void Read(vdm_SDRCLib* lib, const char* name, int index, int ncols, const int* cols, void* data,
          std::int64_t* count)
{
    // numdatasets counts this file's datasets together with the appended ones.
    if (index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Example with plexbase 12: index 5 is read from this file, index 12 through the multiplexer.
    // Without a multiplexer, every valid index is read from this file.
    if (!lib->plex || index < lib->plexbase) {
        // count is passed only when columns are asked for; a whole-dataset read gets null. This
        // branch reports the code but does not set ierr.
        if (const int code = vdm_SDRCLib_ReadData(lib, index, ncols, cols, data, ncols > 0 ? count : nullptr))
            vsy_ErrorReportf(name, code, "idst= %d", index);
        return;
    }
    // Here the code is kept in ierr with no report made in this function.
    if (const int code = vdm_PlexReadFile(lib->plex, index, ncols, cols, data, count, name))
        lib->ierr = code;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_SDRCLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_SDRCLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_SDRCLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_SDRCLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_SDRCLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_SDRCLibReadDataset(Lib(owner), index, data);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_SDRCLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_SDRCLibWriteState(Lib(owner), rprop, state);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_SDRCLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_SDRCLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_SDRCLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_SDRCLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_SDRCLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_SDRCLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_SDRCLibGetString(Lib(owner), type, text);
}

void SlotReadDatasetCols(void* owner, int index, int ncols, const int* cols, void* data, std::int64_t* count)
{
    vdm_SDRCLibReadDatasetCols(Lib(owner), index, ncols, cols, data, count);
}

// ---------------------------------------------------------------- the multiplexer's member

void* PlexBegin()
{
    // The multiplexer creates, installs, ends, connects and shares one library per appended file
    // through these five functions.
    return vdm_SDRCLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_SDRCLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_SDRCLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_SDRCLibSetConnect(Lib(library), connect);
}

void PlexSetObject(void* library, void* object)
{
    vdm_SDRCLibSetObject(Lib(library), object);
}

} // namespace

vdm_SDRCLib* vdm_SDRCLibBegin()
{
    vdm_SDRCLib* lib = static_cast<vdm_SDRCLib*>(vsy_Malloc(sizeof(vdm_SDRCLib)));
    vdm_SDRCLib_Construct(lib);
    // A failed vsy_Malloc passes null to Construct, which reports and returns, and null comes back
    // here as well. A library whose containers could not all be made is destroyed and freed.
    if (lib && lib->ierr != 0) {
        vdm_SDRCLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_SDRCLib_Construct(vdm_SDRCLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("SDRCLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_SDRCLib{};
    // Status 1 is the reading mode checked by vdm_SDRCLibOpen.
    lib->status = 1;
    lib->firststep = -1;
    lib->firstsubstep = -1;
    lib->firstspare = -1;
    lib->dimension = 3;
    // file points at the record inside the library, so the record lives and dies with it.
    lib->file = &lib->filerecord;
    vdm_File_Construct(lib->file);
    lib->library = vdm_LibraryBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->beamprops = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    lib->rcases = vsy_HashTableBegin();
    lib->lcases = vsy_HashTableBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->connmap = vdm_ConnMapBegin();
    lib->elemgroups = vsy_HashTableBegin();
    lib->nodegroups = vsy_HashTableBegin();
    lib->nodesubset = vis_IdTranBegin();
    lib->elemsubset = vis_IdTranBegin();
    lib->timetexts = vsy_IntDictBegin();
    lib->indexednames = vsy_IntDictBegin();
    lib->nodelists = vsy_DictionaryBegin();
    lib->elemlists = vsy_DictionaryBegin();
    lib->sectlists = vsy_DictionaryBegin();
    lib->pointlists = vsy_DictionaryBegin();
    lib->entities = vis_IdTranBegin();
    lib->sections = vis_IdTranBegin();
    lib->points = vsy_CVectBegin();
    for (float*& buffer : lib->values)
        buffer = static_cast<float*>(vsy_Malloc(VDM_SDRCLIB_VALUEBYTES));
    if (!lib->library || !lib->coordsys || !lib->eprops || !lib->beamprops || !lib->mprops || !lib->rcases ||
        !lib->lcases || !lib->nodeids || !lib->elemids || !lib->connmap || !lib->elemgroups || !lib->nodegroups ||
        !lib->nodesubset || !lib->elemsubset || !lib->timetexts || !lib->indexednames || !lib->nodelists ||
        !lib->elemlists || !lib->sectlists || !lib->pointlists || !lib->entities || !lib->sections || !lib->points ||
        !lib->values[0] || !lib->values[1]) {
        Fail(lib, "SDRCLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Only these six tables get this definition call; the group tables are left as begun.
    for (vsy_HashTable* table :
         {lib->coordsys, lib->eprops, lib->beamprops, lib->mprops, lib->rcases, lib->lcases})
        vsy_HashTableDef(table, 1);
}

void vdm_SDRCLib_Destruct(vdm_SDRCLib* lib)
{
    if (!lib)
        return;
    // An open library is closed through the same path as vdm_SDRCLibClose, so the open's objects
    // are ended once.
    if (lib->opentype != 0)
        CloseOpen(lib);
    // Closing again is harmless: CloseOpen has already nulled the stream, and a closed record is
    // passed over.
    vdm_FileClose(lib->file);
    EndObject(lib->library, vdm_LibraryEnd);
    FreeFlipFlags(lib);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
    EndTable(lib->coordsys, EndCoordSys);
    vdm_SDRCLib_EndProps(lib);
    EndTable(lib->elemgroups, vdm_SDRCLib_EndGroup);
    EndTable(lib->nodegroups, vdm_SDRCLib_EndGroup);
    // The objects held by the result dictionaries are ended here, before the dictionaries
    // themselves are ended below.
    ClearResultLists(lib);
    EndObject(lib->nodesubset, vis_IdTranEnd);
    EndObject(lib->elemsubset, vis_IdTranEnd);
    EndObject(lib->timetexts, vsy_IntDictEnd);
    EndObject(lib->indexednames, vsy_IntDictEnd);
    EndObject(lib->nodelists, vsy_DictionaryEnd);
    EndObject(lib->elemlists, vsy_DictionaryEnd);
    EndObject(lib->sectlists, vsy_DictionaryEnd);
    EndObject(lib->pointlists, vsy_DictionaryEnd);
    EndObject(lib->entities, vis_IdTranEnd);
    EndObject(lib->sections, vis_IdTranEnd);
    EndObject(lib->points, vsy_CVectEnd);
    for (float*& buffer : lib->values) {
        vsy_Free(buffer);
        buffer = nullptr;
    }
    // labelcap is reset with the buffer, so it never claims capacity for a freed array.
    vsy_Free(lib->labels);
    lib->labels = nullptr;
    lib->labelcap = 0;
}

void vdm_SDRCLibEnd(vdm_SDRCLib* lib)
{
    if (!lib)
        return;
    vdm_SDRCLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_SDRCLibDataFun(vdm_SDRCLib* lib, vdm_DataFun* df)
{
    // The table is cleared first, then every installed slot is pointed at this library. LIBDATASET
    // and NUMDOMAINS get no-op entries, and the GETOBJECT slot answers with the connect object.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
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
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

void vdm_SDRCLibPlexRegister()
{
    // The last two members of the format are left null.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, PlexSetObject, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_SDRC, &format);
}

void vdm_SDRCLibSetMode(vdm_SDRCLib* lib, int mode, int value)
{
    // Mode 1 sets fillmode, which Append passes to the multiplexer; mode 2 makes close keep the
    // connect object; any other mode is an enum error and changes nothing.
    if (mode == 1) {
        lib->fillmode = value;
    } else if (mode == 2) {
        lib->keepconnect = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_SDRCLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_SDRCLibSetOptions(vdm_SDRCLib* lib, int flags)
{
    // All flags are kept for Append, and three are also unpacked: INDEX | COMPLEX gives indexsets
    // 1, doubleprec 0 and complexasone 1.
    lib->options = flags;
    lib->indexsets = (flags & VDM_SDRCLIB_OPT_INDEX) ? 1 : 0;
    lib->doubleprec = (flags & VDM_SDRCLIB_OPT_DOUBLE) ? 1 : 0;
    lib->complexasone = (flags & VDM_SDRCLIB_OPT_COMPLEX) ? 1 : 0;
}

void vdm_SDRCLibSetStatus(vdm_SDRCLib* lib, int status)
{
    // Status may change only while the library is closed, because it decides at open time whether
    // the file is read.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_SDRCLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_SDRCLibSetParams(vdm_SDRCLib* lib, int mode, int stepoffset, int substepoffset, int spare)
{
    // Stored as given and passed whole to the multiplexer on Append.
    lib->renumber[0] = mode;
    lib->renumber[1] = stepoffset;
    lib->renumber[2] = substepoffset;
    lib->renumber[3] = spare;
}

void vdm_SDRCLibSetConnect(vdm_SDRCLib* lib, vis_Connect* connect)
{
    // CloseOpen clears the given connect, so it must be supplied again before every open.
    if (lib->opentype != 0) {
        Fail(lib, "vdm_SDRCLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->givenconnect = connect;
}

void vdm_SDRCLibSetObject(vdm_SDRCLib* lib, void* object)
{
    lib->shared = static_cast<vdm_SDRCLib*>(object);
}

void vdm_SDRCLibOpen(vdm_SDRCLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_SDRCLibOpen";
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // openstate, which GetInteger type 1 returns, is set before the already-open check.
    lib->openstate = VDM_SDRCLIB_STATE_OPENING;
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The library is defined before the type check, so a wrong type leaves it defined while
    // opentype stays 0.
    vdm_LibraryDef(lib->library, fileName, type);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return;
    }
    // A negative domain d is stored as ~d: -1 gives 0 and -3 gives 2; domain 0 stays 0.
    lib->domain = domain < 0 ? ~domain : 0;
    if (type != VDM_SDRCLIB_TYPE) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    lib->opentype = VDM_SDRCLIB_TYPE;
    // When not reading, the name is copied, cut to the buffer's size, for WriteModel and
    // WriteState, and no file is opened.
    if (lib->status != 1) {
        vsy_StringCopyN(fileName, lib->filename, sizeof lib->filename);
        return;
    }
    if (vdm_FileOpen(lib->file, fileName) != 0) {
        // The failed open is undone, so the library stays closed and can be opened again.
        lib->opentype = 0;
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", fileName);
        return;
    }
    // The scan fills the library, and the dataset count is read back from it afterwards.
    vdm_SDRCLib_Scan(lib);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_SDRCLibWriteModel(vdm_SDRCLib* lib, vis_Model* model)
{
    // A fresh writer per call writes to the name stored by a non-reading open; its error code is
    // copied to ierr.
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    if (!lwt) {
        Fail(lib, "vdm_SDRCLibWriteModel", SYS_ERROR_MEMORY, "");
        return;
    }
    vis_SDRCLwtWriteModel(lwt, model, lib->filename);
    if (lwt->ierr != 0)
        Fail(lib, "vdm_SDRCLibWriteModel", lwt->ierr, "");
    vsy_ObjectEnd(lwt);
}

void vdm_SDRCLibWriteState(vdm_SDRCLib* lib, vis_RProp* rprop, vis_State* state)
{
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    if (!lwt) {
        Fail(lib, "vdm_SDRCLibWriteState", SYS_ERROR_MEMORY, "");
        return;
    }
    vis_SDRCLwtWriteState(lwt, state, rprop, lib->filename);
    if (lwt->ierr != 0)
        Fail(lib, "vdm_SDRCLibWriteState", lwt->ierr, "");
    vsy_ObjectEnd(lwt);
}

void vdm_SDRCLibClose(vdm_SDRCLib* lib)
{
    if (!NeedOpen(lib, "vdm_SDRCLibClose"))
        return;
    CloseOpen(lib);
}

void vdm_SDRCLibAppend(vdm_SDRCLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_SDRCLibAppend";
    if (!NeedOpen(lib, name))
        return;
    if (!fileName)
        fileName = "";
    // plex and plexbase are passed by address so the multiplexer can set them.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexbase, lib->numdatasets, lib->fillmode, lib->options,
                                            lib->renumber, VDM_SDRCLIB_TYPE, lib, lib->connect, lib->library,
                                            fileName, type, name)) {
        lib->ierr = code;
        return;
    }
    // Refreshed from the library, so the count now includes the appended datasets and Read accepts
    // their indices.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_SDRCLibGetNumEntities(vdm_SDRCLib* lib, int enttype, int* count)
{
    // Entity type 1 gives the node count and 4 the element count; no other type changes *count.
    if (enttype == 1) {
        *count = lib->numnodes;
    } else if (enttype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_SDRCLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_SDRCLibGetInteger(vdm_SDRCLib* lib, int type, int* value)
{
    if (type == 1) {
        *value = lib->openstate;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_SDRCLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_SDRCLibGetString(vdm_SDRCLib* lib, int type, char* text)
{
    if (type == 2) {
        vsy_StringCopyN(lib->progress, text, VDM_SDRCLIB_PROGRESS);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_SDRCLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_SDRCLibGetConnect(vdm_SDRCLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_SDRCLibReadDataset(vdm_SDRCLib* lib, int index, void* data)
{
    Read(lib, "vdm_SDRCLibReadDataset", index, 0, nullptr, data, nullptr);
}

void vdm_SDRCLibReadDatasetCols(vdm_SDRCLib* lib, int index, int ncols, const int* cols, void* data,
                                std::int64_t* count)
{
    // With no count given, a local receives the result. The value -2 remains when no reader stores
    // a count, for instance when the index check fails.
    std::int64_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = -2;
    Read(lib, "vdm_SDRCLibReadDatasetCols", index, ncols, cols, data, count);
}
