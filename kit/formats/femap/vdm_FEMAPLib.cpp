/*
 * Reads a FEMAP neutral file into a library object and serves its datasets through an interface
 * object. Begin builds the state that lasts for the object's whole life: the title dictionary and
 * the connection map. Open creates the per-file objects and reads the file, and then CompleteOpen
 * turns what was read into the model. That last step converts coordinates, applies the geometry
 * ranges and defines the model, result cases, systems, sets and results in the dataset directory.
 * ReadDataset serves appended files, results or model data by index. Close and Destruct free the
 * per-file state through Reset, and the Slot functions adapt the interface object's calls to these
 * functions.
 */
#include "kit/formats/femap/vdm_FEMAPLib.h"

#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/femap/vdm_NeuFile.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

vdm_FEMAPLib* Lib(void* owner)
{
    // Casts back the owner that vdm_FEMAPLibDataFun gave the interface object.
    return static_cast<vdm_FEMAPLib*>(owner);
}

void Fail(vdm_FEMAPLib* lib, const char* name, int code, const char* detail)
{
    // Callers return right after this; the code stays in ierr for the interface's error query.
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        // Setting the pointer to null makes a second Reset find nothing left to free.
        object = nullptr;
    }
}

// These adapters give the typed end functions the vsy_ObjectFunc form that the table walks need.
void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

void EndRCase(void* rcase)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(rcase));
}

void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    // Every stored object is ended before the table itself.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

void EndDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject)
{
    if (!dict)
        return;
    // A null endObject frees only the dictionary. The title dictionary is freed this way because
    // it points into the rows returned by vdm_FEMAPTitleRows.
    if (endObject)
        vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryEnd(dict);
    dict = nullptr;
}

// Frees everything an open built; the static tables stay.
void Reset(vdm_FEMAPLib* lib)
{
    EndTable(lib->elemsets, EndIdTran);
    EndTable(lib->nodesets, EndIdTran);
    lib->numelemsets = lib->numnodesets = 0;
    EndObject(lib->neu, vdm_NeuFileEnd);
    EndTable(lib->coordsys, EndCoordSys);
    EndTable(lib->rcases, EndRCase);
    vdm_FEMAPLib_FreeResults(lib);
    EndObject(lib->library, vdm_LibraryEnd);
    // With mode 2 set, the connectivity object is not ended here, but the pointer is still set to
    // null below.
    if (!lib->keepconnect)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    vsy_Free(lib->deferred);
    lib->deferred = nullptr;
    lib->numdeferred = lib->capdeferred = 0;
    vsy_Free(lib->georanges);
    lib->georanges = nullptr;
    lib->numgeoranges = lib->capgeoranges = lib->geotables = 0;
    for (int l = 0; l < 4; ++l) {
        vsy_Free(lib->lists[l]);
        lib->lists[l] = nullptr;
        lib->listcount[l] = lib->listcap[l] = 0;
    }
    EndObject(lib->elemsections, vis_IdTranEnd);
    EndDictionary(lib->sections, EndIdTran);
    lib->numsections = 0;
    EndObject(lib->widetitles, vsy_IntVHashEnd);
    lib->numwidetitles = 0;
    EndDictionary(lib->abbrevs, vsy_Free);
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexbase = 0;
    lib->numdatasets = 0;
    lib->numnodes = lib->numelems = 0;
    // Clearing opentype lets Open run again and makes Close report that nothing is open.
    lib->opentype = 0;
}

// The objects of one open; false when one cannot be made.
bool MakeOpenObjects(vdm_FEMAPLib* lib)
{
    lib->library = vdm_LibraryBegin();
    lib->connect = vis_ConnectBegin();
    lib->gprop = vis_GPropBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->nodesets = vsy_HashTableBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->rcases = vsy_HashTableBegin();
    lib->outsets = vsy_HashTableBegin();
    lib->neu = vdm_NeuFileBegin();
    lib->sections = vsy_DictionaryBegin();
    lib->elemsections = vis_IdTranBegin();
    lib->widetitles = vsy_IntVHashBegin();
    lib->abbrevs = vsy_DictionaryBegin();
    // All objects are attempted first and then checked together. On false, the caller's Reset
    // frees whichever ones were made.
    if (!lib->abbrevs || !lib->library || !lib->connect || !lib->gprop || !lib->nodeids || !lib->elemids || !lib->elemsets ||
        !lib->nodesets || !lib->coordsys || !lib->rcases || !lib->outsets || !lib->neu || !lib->sections ||
        !lib->elemsections || !lib->widetitles)
        return false;
    vsy_IntVHashDef(lib->widetitles, 20, 100);
    vis_GPropSetValuec(lib->gprop, 5, "FEMAP");
    vis_GPropSetValuei(lib->gprop, 2, VDM_FEMAPLIB_TYPE);
    lib->numdatasets = lib->numelemsets = lib->numnodesets = lib->numsections = 0;
    lib->sectionsneeded = lib->nodesystems = 0;
    lib->numwidetitles = 0;
    lib->version = 0.0;
    lib->versiontext[0] = '\0';
    lib->title[0] = '\0';
    // Returns false if setting the two property values left an error on gprop.
    return vsy_ObjectError(lib->gprop) == 0;
}

// Nodes whose definition system (association 15) is a system of the file hold
// coordinates in it: they become global Cartesian coordinates.
void NodesToGlobal(vdm_FEMAPLib* lib)
{
    int count = 0;
    vsy_HashTableCount(lib->coordsys, &count);
    // With no coordinate systems in the file, no node can refer to one.
    if (count == 0)
        return;
    for (int n = 1; n <= lib->numnodes; ++n) {
        int system = 0;
        vis_ConnectNodeAssoc(lib->connect, 15, 1, &n, &system);
        if (system == 0)
            continue;
        void* value = nullptr;
        vsy_HashTableLookup(lib->coordsys, system, &value);
        // A node whose system is not in the file's table keeps its coordinates unchanged.
        if (!value)
            continue;
        double local[3], global[3];
        vis_ConnectCoordsdv(lib->connect, 1, &n, local);
        vis_CoordSysConvert(static_cast<vis_CoordSys*>(value), local, global);
        vis_ConnectSetCoordsdv(lib->connect, n, global);
    }
}

// The node-to-geometry ranges become node associations 33 .. 36: per table the ranges are
// laid over the nodes sorted by id, the last range of a node winning, each node visited
// once (a range of any width costs only the nodes it covers).
int GeometryToNodes(vdm_FEMAPLib* lib)
{
    if (lib->numgeoranges == 0)
        return 0;
    const int n = lib->numnodes;
    int* ids = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    int* order = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    // There are n + 1 entries: next[n] = n is the stop position past the last node. The size is
    // computed in 64 bits before the allocation.
    int* next = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!ids || !order || !next) {
        vsy_Free(ids);
        vsy_Free(order);
        vsy_Free(next);
        return SYS_ERROR_MEMORY;
    }
    for (int i = 0; i < n; ++i) {
        vis_IdTranGetId(lib->nodeids, i + 1, &ids[i]);
        order[i] = i + 1;
    }
    // order: node indices by ascending id (ids sorted along).
    vdm_UtilIota(n, ids, order);
    for (int i = 0; i < n; ++i)
        order[i] += 1;
    for (int table = 0; table < 4; ++table) {
        // Bit t of geotables tells whether any range belongs to table t.
        if (!(lib->geotables & (1 << table)))
            continue;
        // The skip links are reset for each table, so every table can set every node once.
        for (int i = 0; i <= n; ++i)
            next[i] = i;
        // Ranges are walked from last to first, so the first write to a position comes from the
        // latest range and is final. For example, with sorted ids 5, 7, 9, range 1 is [7,7] with
        // geometry 2 and range 0 is [5,9] with geometry 1. Range 1 sets id 7 to 2, and range 0
        // then sets ids 5 and 9 to 1, skipping 7.
        for (int r = lib->numgeoranges - 1; r >= 0; --r) {
            const vdm_FEMAPGeoRange& g = lib->georanges[r];
            if (g.table != table)
                continue;
            // First sorted position with an id at or above the range's first id.
            int lo = 0, hi = n;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                // A lower-bound binary search over the sorted ids.
                if (ids[mid] < g.first)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // Positions already given a later range are skipped through `next`.
            int p = lo;
            while (true) {
                int root = p;
                // Follows the links to the first position not yet set; the loop after it shortens
                // the visited links to point straight there.
                while (next[root] != root)
                    root = next[root];
                while (next[p] != root) {
                    const int up = next[p];
                    next[p] = root;
                    p = up;
                }
                p = root;
                // Stops past the last node or at the first id beyond the range's last id.
                if (p >= n || ids[p] > g.last)
                    break;
                vis_ConnectSetNodeAssoc(lib->connect, 33 + table, order[p], g.geometry);
                // Links the position just set to its successor, so later ranges jump over it.
                next[p] = p + 1;
            }
        }
    }
    vsy_Free(ids);
    vsy_Free(order);
    vsy_Free(next);
    return vis_ConnectError(lib->connect);
}

int TakeLibraryError(vdm_FEMAPLib* lib)
{
    // Copies the library object's error into ierr, so that the open reports it.
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    return 0;
}

// Steps 6 to 12 of an open, after the file was read.
void CompleteOpen(vdm_FEMAPLib* lib)
{
    const char* const name = "vdm_FEMAPLibOpen";
    vis_ConnectInq(lib->connect, &lib->numnodes, &lib->numelems);
    // Result-only files end here, keeping what was read but defining no datasets.
    if (lib->numnodes == 0 || lib->numelems == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return;
    }
    int elem = 0, nodeid = 0;
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        // A nonzero elem, together with nodeid, goes to the undefined-connection report, and the
        // open stops with that code.
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, name);
        return;
    }
    // Coordinates go to global and the geometry associations are set before vdm_LibraryDefModel
    // copies the model into the library.
    NodesToGlobal(lib);
    if (const int code = GeometryToNodes(lib)) {
        Fail(lib, name, code, "Geometry associations");
        return;
    }
    // The model flags depend on precision (0x10), geometry tables (0x800) and node systems (0x1).
    int nodeflags = lib->doubleprec ? 0x10 : 0;
    if (lib->geotables)
        nodeflags |= 0x800;
    if (lib->nodesystems)
        nodeflags |= 0x1;
    vdm_LibraryDefModel(lib->connect, lib->library, nodeflags, 1041);
    // Each result case is defined in the table's iteration order; a null value ends the walk.
    vsy_HashTableInitIterOrder(lib->rcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->rcases, &key, &value);
        if (!value)
            break;
        vdm_LibraryDefRCase(lib->library, lib->rcases, key, lib->numnodes);
    }
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    vdm_LibraryDefSet(lib->nodesets, lib->library, 1021);
    vdm_LibraryDefSet(lib->elemsets, lib->library, 1019);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (TakeLibraryError(lib))
        return;
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The poll runs between the model and the results. An interrupt returns with only the model
    // datasets, which are counted just above.
    lib->phase = VDM_FEMAPLIB_PHASE_MODEL;
    if (vdm_FEMAPLib_Interrupt(lib))
        return;
    lib->phase = VDM_FEMAPLIB_PHASE_RESULTS;
    vdm_FEMAPLib_DefineResults(lib);
    // Counted again, because defining the results added datasets.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

// One of the library's own datasets (part 0), or the second half of a complex pair.
int ReadOwn(vdm_FEMAPLib* lib, vdm_Dataset* dataset, int part, void* data)
{
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    // A user pointer marks a result dataset, and only those use part.
    if (pointer)
        return vdm_FEMAPLib_ReadResult(lib, dataset, part, data);
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    // The buffer is zero-filled first, so anything left unserved below reads as zero.
    vdm_UtilFillData(data, length, datatype, 0);
    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The shared model reader serves the standard ids and sets served. Any nonzero code is
    // returned as it is.
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodesets, lib->elemsets, nullptr,
                                              nullptr, nullptr, nullptr, lib->rcases, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, lib->gprop, nullptr, id, first,
                                              lib->doubleprec, data, length, &served))
        return code;
    if (served)
        return 0;
    if (id == VDM_FEMAPLIB_READ_MODELINT) {
        int* values = static_cast<int*>(data);
        // Needs at least ten ints. Entries 4 to 8 stay zero from the fill.
        if (length >= 10) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = 3;
            values[3] = 6;
            values[9] = VDM_FEMAPLIB_TYPE;
        }
    } else if (id == VDM_FEMAPLIB_READ_MODELTEXT) {
        // The title in 80 characters, "FEMAP" and the version text in 16 each.
        char* text = static_cast<char*>(data);
        // The length counts four-byte units, so 28 units cover the 112 bytes. The version text is
        // at most 8 characters and starts at byte 96.
        if (length * 4 >= 112) {
            std::memset(text, 0, 112);
            std::memcpy(text, lib->title, strnlen(lib->title, 80));
            std::memcpy(text + 80, "FEMAP", 5);
            std::memcpy(text + 96, lib->versiontext, strnlen(lib->versiontext, 8));
        }
    } else if (id == VDM_FEMAPLIB_READ_SECTIONS) {
        return vdm_DatasetReadIdTran(lib->sections, name, lib->numelems, 0, nullptr, static_cast<int*>(data),
                                     nullptr, length);
    }
    return 0;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_FEMAPLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_FEMAPLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_FEMAPLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_FEMAPLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_FEMAPLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_FEMAPLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_FEMAPLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_FemapLibAppend(Lib(owner), fileName, type);
}

// Reads the error of the owner object itself rather than ierr.
int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_FEMAPLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    *connect = Lib(owner)->connect;
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_FEMAPLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_FEMAPLibGetString(Lib(owner), type, text);
}

} // namespace

vdm_FEMAPLib* vdm_FEMAPLibBegin()
{
    // Construct reports a failed allocation itself; the null lib then falls through and is
    // returned.
    vdm_FEMAPLib* lib = static_cast<vdm_FEMAPLib*>(vsy_Malloc(sizeof(vdm_FEMAPLib)));
    vdm_FEMAPLib_Construct(lib);
    // A construction failure frees what was made and returns null instead of a half-built object.
    if (lib && lib->ierr != 0) {
        vdm_FEMAPLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_FEMAPLib_Construct(vdm_FEMAPLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("FEMAPLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_FEMAPLib{};
    lib->status = 1;
    lib->params[0] = 6;
    lib->params[1] = 3;
    lib->titles = vsy_DictionaryBegin();
    lib->connmap = vdm_ConnMapBegin();
    if (!lib->titles || !lib->connmap) {
        Fail(lib, "FEMAPLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_ConnMapSetFormat(lib->connmap, VDM_FEMAPLIB_TYPE);
    int count = 0;
    const vdm_FEMAPTitleRow* rows = vdm_FEMAPTitleRows(&count);
    for (int r = 0; r < count; ++r) {
        char key[VDM_FEMAPLIB_TITLE];
        // Keys are uppercase copies of the titles, cut to the key buffer's size. The stored values
        // point into the rows table, not into copies.
        vsy_StringCopyN(rows[r].title, key, sizeof key);
        vsy_StringUpper(key);
        vsy_DictionaryInsert(lib->titles, key, const_cast<vdm_FEMAPTitleRow*>(&rows[r]));
    }
    if (vsy_ObjectError(lib->titles))
        Fail(lib, "FEMAPLib", SYS_ERROR_MEMORY, "Creation Failure");
}

void vdm_FEMAPLib_Destruct(vdm_FEMAPLib* lib)
{
    if (!lib)
        return;
    // Reset runs only while a file is open or a library object remains, such as after a failed
    // open.
    if (lib->opentype != 0 || lib->library)
        Reset(lib);
    EndDictionary(lib->titles, nullptr);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
}

void vdm_FEMAPLibEnd(vdm_FEMAPLib* lib)
{
    if (!lib)
        return;
    vdm_FEMAPLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_FEMAPLibDataFun(vdm_FEMAPLib* lib, vdm_DataFun* df)
{
    // The interface object is cleared before the owner and the slots are set; the domain-count
    // slot does nothing.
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
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_FEMAPLibSetMode(vdm_FEMAPLib* lib, int mode, int value)
{
    // Mode 1 sets fillmode, which is passed on to appended files; mode 2 sets keepconnect, which
    // Reset reads.
    if (mode == 1) {
        lib->fillmode = value;
    } else if (mode == 2) {
        lib->keepconnect = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_FEMAPLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_FEMAPLibSetOptions(vdm_FEMAPLib* lib, int flags)
{
    lib->options = flags;
    // The double-precision flag is read by CompleteOpen and ReadOwn; the complex flag is only
    // stored here.
    lib->doubleprec = (flags & VDM_FEMAPLIB_OPT_DOUBLE) ? 1 : 0;
    lib->complexasone = (flags & VDM_FEMAPLIB_OPT_COMPLEX) ? 1 : 0;
}

void vdm_FEMAPLibSetStatus(vdm_FEMAPLib* lib, int status)
{
    const char* const name = "vdm_FEMAPLibSetStatus";
    // The status can only be set while no file is open, and only to 1.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "status= %d", status);
    } else if (status != 1) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "status= %d", status);
    } else {
        lib->status = status;
    }
}

void vdm_FEMAPLibSetParams(vdm_FEMAPLib* lib, int a, int b, int c, int d)
{
    // These four values are passed on to vdm_PlexAppendFile as its renumber array.
    lib->renumber[0] = a;
    lib->renumber[1] = b;
    lib->renumber[2] = c;
    lib->renumber[3] = d;
}

void vdm_FEMAPLibSetPoll(vdm_FEMAPLib* lib, void (*poll)(vdm_FEMAPLib* lib, void* data), void* data)
{
    lib->poll = poll;
    lib->polldata = data;
}

int vdm_FEMAPLib_Interrupt(vdm_FEMAPLib* lib)
{
    if (lib->poll)
        lib->poll(lib, lib->polldata);
    // The poll callback may set interrupt. The flag is cleared once it is seen, so one request
    // stops one phase.
    if (!lib->interrupt)
        return 0;
    lib->interrupt = 0;
    return 1;
}

void vdm_FEMAPLibOpen(vdm_FEMAPLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_FEMAPLibOpen";
    // Any domain above 0 is rejected before the phase or any state changes.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->phase = VDM_FEMAPLIB_PHASE_READ;
    lib->progress[0] = '\0';
    // A second open fails without touching the file already open.
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    if (!MakeOpenObjects(lib)) {
        Reset(lib);
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_LibraryDef(lib->library, fileName, type);
    // The library is defined before the type check, so even a wrong type passes through Reset.
    if (type != VDM_FEMAPLIB_TYPE) {
        Reset(lib);
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (TakeLibraryError(lib)) {
        Reset(lib);
        return;
    }
    // opentype is set before the read. After a file error or a code of -1 the open objects remain,
    // and Close must free them.
    lib->opentype = VDM_FEMAPLIB_TYPE;
    int code = 0;
    vdm_FEMAPLib_ReadNeutral(lib, fileName, &code);
    if (code == SYS_ERROR_FILE) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", fileName);
        return;
    }
    if (code == -1)
        return;
    // A failure inside the read keeps its code: what was read still becomes the model.
    const int readerror = lib->ierr;
    CompleteOpen(lib);
    // A read error is kept only when the completion itself succeeded; otherwise the completion's
    // code wins.
    if (lib->ierr == 0)
        lib->ierr = readerror;
}

void vdm_FEMAPLibClose(vdm_FEMAPLib* lib)
{
    // Closing with no file open is an error and frees nothing.
    if (lib->opentype == 0) {
        Fail(lib, "vdm_FEMAPLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    Reset(lib);
}

void vdm_FemapLibAppend(vdm_FEMAPLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_FemapLibAppend";
    if (lib->opentype == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!fileName)
        fileName = "";
    // Appended files get dataset indices from plexbase on, so numdatasets is counted again
    // afterwards.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexbase, lib->numdatasets, lib->fillmode, lib->options,
                                            lib->renumber, VDM_FEMAPLIB_TYPE, lib, lib->connect, lib->library,
                                            fileName, type, name)) {
        lib->ierr = code;
        return;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_FEMAPLibGetNumEntities(vdm_FEMAPLib* lib, int enttype, int* count)
{
    // The counts come from CompleteOpen and stay 0 until it has run.
    if (enttype == 1) {
        *count = lib->numnodes;
    } else if (enttype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_FEMAPLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_FEMAPLibGetInteger(vdm_FEMAPLib* lib, int type, int* value)
{
    // Type 1 is the open phase; any other type is an enum error, and the value is left unchanged.
    if (type == 1) {
        *value = lib->phase;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_FEMAPLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_FEMAPLibGetString(vdm_FEMAPLib* lib, int type, char* text)
{
    if (type == 2) {
        // Type 2 copies the progress text, limited to VDM_FEMAPLIB_PROGRESS.
        vsy_StringCopyN(lib->progress, text, VDM_FEMAPLIB_PROGRESS);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_FEMAPLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_FEMAPLibReadDataset(vdm_FEMAPLib* lib, int index, void* data)
{
    const char* const name = "vdm_FEMAPLibReadDataset";
    // A read needs an open file and an index below numdatasets.
    if (lib->opentype == 0 || index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Indices from plexbase on belong to appended files and are read from them.
    if (lib->plex && index >= lib->plexbase) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    int code = ReadOwn(lib, dataset, 0, data);
    int complex = 0;
    vdm_DatasetGetComplex(dataset, &complex);
    // For a complex dataset of kind 5 or 6 with a companion of the same name, the companion is
    // read as part 1 into the same buffer.
    if (code == 0 && (complex == 5 || complex == 6) && lib->companions) {
        char dsname[256];
        vdm_DatasetGetName(dataset, dsname);
        void* companion = nullptr;
        vsy_DictionaryLookup(lib->companions, dsname, &companion);
        if (companion)
            code = ReadOwn(lib, static_cast<vdm_Dataset*>(companion), 1, data);
    }
    if (code) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "idst= %d", index);
    }
}

bool vdm_FEMAPLib_Keep(vsy_HashTable* table, int key, void* object)
{
    // Returns whether the table now holds the object; the table's error is read off afterwards.
    const bool held = vis_ObjectTableAdd(table, key, object) != 0;
    vsy_ObjectError(table);
    return held;
}

bool vdm_FEMAPLib_KeepNamed(vsy_Dictionary* dict, const char* name, void* object)
{
    vsy_DictionaryInsert(dict, name, object);
    if (vsy_ObjectError(dict) == 0)
        return true;
    // A dictionary that fails to grow keeps what it stored: it is taken out again.
    void* stored = nullptr;
    vsy_DictionaryLookup(dict, name, &stored);
    if (stored == object)
        vsy_DictionaryRemove(dict, name);
    vsy_ObjectError(dict);
    return false;
}
