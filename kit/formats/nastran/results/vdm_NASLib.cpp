// The Nastran results library object: construction, the interface slots, settings and
// queries, the open driver over the superelement parts of a file, member libraries, close,
// append and the routing of dataset reads.
#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASLibWrite.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Every slot receives the library as an untyped owner pointer; this cast is the only conversion
// back.
vdm_NASLib* Lib(void* owner)
{
    return static_cast<vdm_NASLib*>(owner);
}

// Keeps the code in the library so that vdm_NASLibError can return it later, and reports it at
// once under the given function name.
void Fail(vdm_NASLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Ends the object only when it exists and then nulls the field. A second teardown of the same
// field (Destruct after CloseOpen, or FreeModel twice) therefore does nothing.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Adapters with the untyped signature that vsy_HashTableForEach expects, one for each kind of
// object kept in the library's three hash tables.
void EndCoordSysObject(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

void EndEPropObject(void* object)
{
    vis_EPropEnd(static_cast<vis_EProp*>(object));
}

void EndMPropObject(void* object)
{
    vis_MPropEnd(static_cast<vis_MProp*>(object));
}

// Handed to vdm_LibraryFreeLibObject so that each member library held by a directory dataset is
// ended with its whole teardown.
void EndMember(void* object)
{
    vdm_NASLibEnd(static_cast<vdm_NASLib*>(object));
}

// Ends every stored object before the table itself, then nulls the field. vdm_NASLib_InitModel
// tests for a null table and makes a fresh one, so a freed model can be rebuilt.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// Member k of lib (null when its dataset holds none).
vdm_NASLib* Member(vdm_NASLib* lib, int k)
{
    // memberidx[k] is the directory index that vdm_NASLib_AddMember recorded for the member's
    // "SEMESH.L" dataset. The member is found through that dataset's library object rather than
    // stored directly.
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, lib->memberidx[k], &dataset);
    // Called for its side effect: any error left in the directory by this lookup is read and
    // cleared here, not kept in the library.
    vsy_ObjectError(lib->library);
    void* object = nullptr;
    if (dataset)
        vdm_DatasetGetLibObject(dataset, &object);
    return static_cast<vdm_NASLib*>(object);
}

template <class F> void ForEachMember(vdm_NASLib* lib, F f)
{
    // Only direct members are visited. Recursion into grandchildren happens when the callback
    // calls the same routine on each member, as SetCurrent, vdm_NASLibSetMode and vdm_NASLibError
    // do.
    for (int k = 0; k < lib->nummembers; ++k)
        if (vdm_NASLib* member = Member(lib, k))
            f(member);
}

void SetCurrent(vdm_NASLib* lib, vdm_NASLib* current)
{
    // Every library in the tree below lib gets the same current pointer. A later slot call on any
    // of them is then routed to the chosen part, e.g. after vdm_NASLibLibDataset descends into a
    // member.
    lib->current = current;
    ForEachMember(lib, [current](vdm_NASLib* member) { SetCurrent(member, current); });
}

// The OUTPUT2 reader of a top library (members only borrow their parent's).
void EndReader(vdm_NASLib* lib)
{
    // Members are given their parent's reader pointer in vdm_NASLib_AddMember, so only the library
    // without a parent closes and frees it. A member only drops its copy, which keeps the shared
    // reader from being freed twice.
    if (lib->io && !lib->parent) {
        vdm_NASLibioClose(lib->io);
        vsy_Free(lib->io);
    }
    lib->io = nullptr;
}

// What an open made that Close releases: the model, the members, the reader.
void CloseOpen(vdm_NASLib* lib)
{
    // The order runs from what depends on the file to what is independent of it: writer, reader,
    // database, model, then member libraries. Resetting opentype to 0 is what lets vdm_NASLibOpen
    // accept the library again and vdm_NASLibSetStatus and vdm_NASLibSetConnect work again.
    vdm_NASLib_EndWrite(lib);
    EndReader(lib);
    vdm_NASLib_CloseXDB(lib);
    vdm_NASLib_FreeModel(lib);
    vdm_LibraryFreeLibObject(lib->library, EndMember);
    vsy_Free(lib->memberidx);
    lib->memberidx = nullptr;
    lib->nummembers = 0;
    lib->opentype = 0;
    lib->superelem = 0;
    std::memset(lib->firstsename, 0, sizeof lib->firstsename);
    // The library routes to itself again, because the members it could have pointed to were ended
    // just above.
    lib->current = lib;
}

// The dataset idst of the directory of lib: its data type and library object.
bool DatasetAt(vdm_NASLib* lib, int idst, int* datatype, void** object)
{
    // Returns false only when the directory has no dataset at idst. A datatype of 0 marks a
    // library dataset whose object is a member, as Read and vdm_NASLibLibDataset interpret it.
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    vsy_ObjectError(lib->library);
    if (!dataset)
        return false;
    // The name, length, rows and columns are required by vdm_DatasetInq but are discarded here;
    // only the data type is used.
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, datatype);
    *object = nullptr;
    vdm_DatasetGetLibObject(dataset, object);
    return true;
}

void Read(vdm_NASLib* lib, const char* name, int idst, int ncols, const int* cols, void* values,
          std::int64_t* offsets)
{
    // Every check and read goes to the current part, and errors are stored in that part's ierr
    // rather than in the library the call came through.
    vdm_NASLib* cur = lib->current;
    if (idst < 0 || idst >= cur->numdatasets) {
        cur->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    int datatype = 0;
    void* object = nullptr;
    if (!DatasetAt(cur, idst, &datatype, &object)) {
        cur->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    // A member's directory entry holds no values of its own, so reading it is an operation error;
    // the caller must descend with vdm_NASLibLibDataset instead.
    if (datatype == 0) {
        cur->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d is a library dataset", idst);
        return;
    }
    // Datasets from plexboundary upward were added by vdm_NASLibAppend from other files, so the
    // multiplexer reads them and its return code becomes the error.
    if (cur->plex && idst >= cur->plexboundary) {
        if (const int code = vdm_PlexReadFile(cur->plex, idst, ncols, cols, values, offsets, name))
            cur->ierr = code;
        return;
    }
    // The first offset is preset to -2 before either format reader runs. A reader that does not
    // fill offsets leaves that value.
    if (offsets)
        offsets[0] = -2;
    if (cur->opentype == VDM_NASLIB_XDB) {
        vdm_NASLib_ReadXDB(cur, name, idst, ncols, cols, values, offsets);
        return;
    }
    vdm_NASLib_ReadOUTPUT2(cur, name, idst, ncols, cols, values, offsets);
}

// ------------------------------------------------------------------------ the slots

void SlotSetMode(void* owner, int mode, int value)
{
    // The slots below forward to the public functions of the same purpose, so that interface calls
    // and direct calls share one behaviour.
    vdm_NASLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_NASLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_NASLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_NASLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_NASLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_NASLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_NASLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_NASLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_NASLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    return vdm_NASLibError(Lib(owner));
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_NASLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_NASLibWriteState(Lib(owner), rprop, state);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_NASLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_NASLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_NASLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_NASLibLibDataset(Lib(owner), oper, idst);
}

void TakeLibraryError(vdm_NASLib* lib)
{
    if (const int code = vsy_ObjectError(lib->library))
        lib->ierr = code;
}

void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    // Attribute and dataset queries go straight to the current part's directory. TakeLibraryError
    // copies a directory error into that part, leaving any earlier code untouched when the
    // directory reports none.
    vdm_NASLib* lib = Lib(owner)->current;
    vdm_LibraryGetAttValue(lib->library, index, attindex, buffer);
    TakeLibraryError(lib);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    // Unlike the neighbouring slots, this one does not collect a directory error.
    vdm_LibraryGetNumDataset(Lib(owner)->current->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_NASLib* lib = Lib(owner)->current;
    vdm_LibraryGetNumAttributes(lib->library, index, count);
    TakeLibraryError(lib);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_NASLib* lib = Lib(owner)->current;
    vdm_LibraryInqDataset(lib->library, index, name, length, rows, columns, datatype);
    TakeLibraryError(lib);
}

void SlotInqAttribute(void* owner, int index, int attindex, char* name, int* length, int* type)
{
    vdm_NASLib* lib = Lib(owner)->current;
    vdm_LibraryInqAttribute(lib->library, index, attindex, name, length, type);
    TakeLibraryError(lib);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_NASLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_NASLibGetString(Lib(owner), type, text);
}

void SlotReadDatasetCols(void* owner, int index, int ncols, const int* cols, void* data, std::int64_t* value)
{
    vdm_NASLibReadDatasetCols(Lib(owner), index, ncols, cols, data, value);
}

// The multiplexer's view of the library.
void* PlexBegin()
{
    // The functions that vdm_NASLibPlexRegister hands to the multiplexer so it can create, wire,
    // end and connect a library for an appended file.
    return vdm_NASLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_NASLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_NASLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_NASLibSetConnect(Lib(library), connect);
}

} // namespace

// ------------------------------------------------------------------------ creation

vdm_NASLib* vdm_NASLibBegin()
{
    // A library whose construction partly failed is still returned, with ierr set to the memory
    // error, so the caller must check vdm_NASLibError as well as null.
    vdm_NASLib* lib = static_cast<vdm_NASLib*>(vsy_Malloc(sizeof(vdm_NASLib)));
    if (!lib) {
        vsy_ErrorReport("NASLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    vdm_NASLib_Construct(lib);
    return lib;
}

void vdm_NASLib_Construct(vdm_NASLib* lib)
{
    // Zeroing first makes every pointer null and every count zero. Destruct can therefore run on a
    // library whose construction stopped partway.
    std::memset(lib, 0, sizeof *lib);
    // Status 1 is reading; any other status makes vdm_NASLibOpen create an output file instead.
    lib->status = 1;
    lib->accum[0] = lib->accum[1] = lib->accum[2] = -1;
    lib->numdof = 6;
    lib->dimension = 3;
    lib->variant = 2;
    lib->current = lib;
    lib->library = vdm_LibraryBegin();
    lib->connmap = vdm_ConnMapBegin();
    lib->gridfun = vis_GridFunBegin();
    lib->writegridfun = vis_GridFunBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->elemids2 = vis_IdTranBegin();
    lib->elemids3 = vis_IdTranBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->materials = vsy_HashTableBegin();
    // One report covers any of the eleven objects failing; whichever did succeed stay in place for
    // Destruct to end.
    if (!lib->library || !lib->connmap || !lib->gridfun || !lib->writegridfun || !lib->nodeids || !lib->elemids ||
        !lib->elemids2 || !lib->elemids3 || !lib->coordsys || !lib->eprops || !lib->materials) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("NASLib", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vdm_NASLib_Destruct(vdm_NASLib* lib)
{
    // A library ended while open: its reader and members go too.
    if (lib->opentype != 0)
        CloseOpen(lib);
    vdm_NASLib_CloseXDB(lib);
    EndReader(lib);
    vdm_NASLib_FreeModel(lib);
    // The member libraries are ended through the directory's library objects before the directory
    // itself, since ending the directory first would leave no way to reach them.
    if (lib->library) {
        vdm_LibraryFreeLibObject(lib->library, EndMember);
        vdm_LibraryEnd(lib->library);
        lib->library = nullptr;
    }
    vsy_Free(lib->memberidx);
    lib->memberidx = nullptr;
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
    // These translators and grid functions live as long as the library. FreeModel only resets the
    // translators to zero entries, and they are ended only here.
    EndObject(lib->gridfun, vis_GridFunEnd);
    EndObject(lib->writegridfun, vis_GridFunEnd);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    EndObject(lib->elemids2, vis_IdTranEnd);
    EndObject(lib->elemids3, vis_IdTranEnd);
    EndTable(lib->coordsys, EndCoordSysObject);
    EndTable(lib->eprops, EndEPropObject);
    EndTable(lib->materials, EndMPropObject);
    vsy_Free(lib->seids);
    lib->seids = nullptr;
}

void vdm_NASLibEnd(vdm_NASLib* lib)
{
    if (!lib)
        return;
    vdm_NASLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_NASLibDataFun(vdm_NASLib* lib, vdm_DataFun* df)
{
    // The library becomes the owner pointer each slot receives. Slots set to null (defining and
    // writing datasets and attributes) mark operations this library does not offer.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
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
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_INQATTRIBUTE, SlotInqAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

void vdm_NASLibPlexRegister()
{
    // One format table serves both multiplexer keys, so an appended Nastran file or OUTPUT2 file
    // is read by this same library.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_NASTRAN, &format);
    vdm_PlexRegister(VDM_PLEX_OUTPUT2, &format);
}

// ------------------------------------------------------------------------ settings

void vdm_NASLibSetMode(vdm_NASLib* lib, int mode, int value)
{
    // Only modes 1 and 2 are stored. The value is still passed to every member, and each member
    // reports a bad mode for itself.
    if (mode == 1) {
        lib->mode1 = value;
    } else if (mode == 2) {
        lib->mode2 = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
    ForEachMember(lib, [mode, value](vdm_NASLib* member) { vdm_NASLibSetMode(member, mode, value); });
}

void vdm_NASLibSetOptions(vdm_NASLib* lib, int flags)
{
    // Each option bit is kept as its own field holding the masked value, i.e. the bit's own value
    // rather than 1, so these fields are used only as true or false. Members copy these flags only
    // when vdm_NASLib_AddMember creates them.
    lib->options = flags;
    lib->interlaminar = flags & VDM_NASLIB_OPT_INTERLAMINAR;
    lib->nodecover = flags & VDM_NASLIB_OPT_NODECOVER;
    lib->doubleprec = flags & VDM_NASLIB_OPT_DOUBLE;
    lib->cornervm = flags & VDM_NASLIB_OPT_CORNERVM;
    lib->propthick = flags & VDM_NASLIB_OPT_PROPTHICK;
    lib->complexone = flags & VDM_NASLIB_OPT_COMPLEXONE;
}

void vdm_NASLibSetParams(vdm_NASLib* lib, int a, int b, int c, int d)
{
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

void vdm_NASLibSetStatus(vdm_NASLib* lib, int status)
{
    // The status picks between reading and writing in vdm_NASLibOpen, so it can change only while
    // the library is closed.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_NASLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_NASLibSetConnect(vdm_NASLib* lib, vis_Connect* connect)
{
    if (lib->opentype != 0) {
        Fail(lib, "vdm_NASLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    // vdm_NASLib_InitModel uses this connectivity instead of building one. vdm_NASLib_FreeModel
    // clears the field again, so it must be set before each open.
    lib->givenconnect = connect;
}

void vdm_NASLibSetFunction(vdm_NASLib* lib, int functype, vdm_NASLibFunction function, void* value)
{
    // Only function type 2 exists; it is the callback that vdm_NASLib_CheckInterrupt calls and
    // that vdm_NASLib_AddMember passes to each member.
    if (functype != 2) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASLibSetFunction", SYS_ERROR_ENUM, "functype= %d", functype);
        return;
    }
    lib->function = function;
    lib->functionvalue = value;
}

// ------------------------------------------------------------------------ open and close

void vdm_NASLibOpen(vdm_NASLib* lib, int domain, const char* filename, int type)
{
    const char* const name = "vdm_NASLibOpen";
    // A positive domain is refused. A negative one selects domain -domain - 1, e.g. -1 gives 0 and
    // -3 gives 2; 0 also gives 0.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->openstage = VDM_NASLIB_STAGE_READING;
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    vdm_LibraryDef(lib->library, filename, type);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "filename= %s", filename);
        return;
    }
    lib->domain = domain < 0 ? -domain - 1 : 0;
    if (type == VDM_NASLIB_XDBHDF5) {
        Fail(lib, name, SYS_ERROR_OPERATION, "ZPH_LIBAPI_HDF5 support not compiled");
        return;
    }
    if (type != VDM_NASLIB_OUTPUT2 && type != VDM_NASLIB_XDB) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // Any status other than 1 means writing. The output is opened before the type check, so a
    // database request first creates and then ends the writer.
    if (lib->status != 1) {
        // Write mode: the output is created (also for a database, which is never written).
        const int err = vdm_NASLib_OpenWrite(lib, filename, lib->status);
        if (err != 0) {
            lib->ierr = err;
            vsy_ErrorReportf(name, err, "filename= %s", filename);
            return;
        }
        if (type == VDM_NASLIB_XDB) {
            vdm_NASLib_EndWrite(lib);
            Fail(lib, name, SYS_ERROR_OPERATION, "XDB not supported for writing");
            return;
        }
        vsy_StringCopyN(filename, lib->filename, VDM_NASLIB_FILENAME);
        lib->opentype = VDM_NASLIB_OUTPUT2;
        return;
    }
    if (type == VDM_NASLIB_XDB) {
        vsy_StringCopyN(filename, lib->filename, VDM_NASLIB_FILENAME);
        lib->opentype = VDM_NASLIB_XDB;
        vdm_NASLib_OpenXDB(lib);
        // A database that failed to open leaves the library closed (its error code kept).
        if (lib->ierr != 0) {
            const int code = lib->ierr;
            CloseOpen(lib);
            lib->ierr = code;
        }
        vdm_NASLib_CountDatasets(lib);
        return;
    }
    EndReader(lib);
    lib->io = vdm_NASLibioBegin();
    // A failed allocation of the reader is reported as a memory error through the same path as a
    // failed file open.
    int err = SYS_ERROR_MEMORY;
    if (lib->io)
        vdm_NASLibioOpen(lib->io, filename, &err);
    if (err != 0) {
        lib->ierr = err;
        vsy_ErrorReportf(name, err, "filename= %s", filename);
        return;
    }
    vsy_StringCopyN(filename, lib->filename, VDM_NASLIB_FILENAME);
    lib->opentype = VDM_NASLIB_OUTPUT2;
    // position and more are outputs of vdm_NASLib_OpenOUTPUT2: where the next part begins and
    // whether one follows. last holds the start of the part just read and begins at -1 so that the
    // first position, 0, passes the check.
    std::int64_t position = 0, last = -1;
    int more = 0;
    do {
        // The first pass reads into lib itself. Once a pass has set superelem, each further pass
        // adds a member starting at position, with more passed on as its identifier.
        vdm_NASLib* part = lib;
        if (lib->superelem) {
            // Every further part begins later in the file than the one before.
            if (position <= last)
                break;
            part = vdm_NASLib_AddMember(lib, position, more);
            if (!part)
                break;
        }
        last = position;
        vdm_NASLib_OpenOUTPUT2(part, &position, &more);
        // A failing member stops the loop but leaves lib open with the members read so far. An
        // error in lib itself ends the loop through the while condition.
        if (part != lib && part->ierr != 0)
            break;
    } while (more != 0 && lib->ierr == 0);
    // The open leaves routing at the top library, undoing the switch to each new member made in
    // vdm_NASLib_AddMember.
    SetCurrent(lib, lib);
    vdm_NASLib_CountDatasets(lib);
}

void vdm_NASLibClose(vdm_NASLib* lib)
{
    if (lib->opentype == 0) {
        // Even when the library is not open, any reader left from a failed OUTPUT2 open is
        // released here.
        EndReader(lib);
        Fail(lib, "vdm_NASLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (lib->writer) {
        // Write mode: the stored states become result tables before the output closes.
        if (const int code = vdm_NASLib_CloseWrite(lib))
            lib->ierr = code;
    }
    CloseOpen(lib);
}

void vdm_NASLibAppend(vdm_NASLib* lib, const char* filename, int type)
{
    const char* const name = "vdm_NASLibAppend";
    if (lib->opentype == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (lib->status == 2) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not appendable");
        return;
    }
    // The counts taken before and after the multiplexer call let it place the appended datasets
    // after the existing ones. The later count makes them visible to Read's bounds check.
    vdm_NASLib_CountDatasets(lib);
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexboundary, lib->numdatasets, lib->mode1,
                                            lib->options, lib->params, 0, nullptr, lib->connect, lib->library,
                                            filename, type, name)) {
        lib->ierr = code;
        return;
    }
    vdm_NASLib_CountDatasets(lib);
}

int vdm_NASLibError(vdm_NASLib* lib)
{
    // Returns the first nonzero code, checking lib before its members in order, and clears every
    // code it visits. For example, 0 in lib, 6 in the first member and 8 in the second returns 6
    // and leaves all three at 0.
    int code = lib->ierr;
    lib->ierr = 0;
    ForEachMember(lib, [&code](vdm_NASLib* member) {
        const int c = vdm_NASLibError(member);
        if (code == 0)
            code = c;
    });
    return code;
}

// ------------------------------------------------------------------------ queries

void vdm_NASLibGetInteger(vdm_NASLib* lib, int type, int* value)
{
    // Type 1 gives the open stage of the current part; every other type is an enumeration error.
    if (type == 1) {
        *value = lib->current->openstage;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_NASLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_NASLibGetString(vdm_NASLib* lib, int type, char* text)
{
    if (type == 2) {
        // The whole name array is copied, including any bytes after the end of the name, so text
        // must hold sizeof blockname characters.
        std::memcpy(text, lib->current->blockname, sizeof lib->blockname);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_NASLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_NASLibGetNumEntities(vdm_NASLib* lib, int enttype, int* number)
{
    // Entity type 1 counts nodes and type 4 counts elements, both from the current part's model.
    if (enttype == 1) {
        *number = lib->current->numnodes;
    } else if (enttype == 4) {
        *number = lib->current->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_NASLibGetLibrary(vdm_NASLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_NASLibGetConnect(vdm_NASLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

void vdm_NASLibLibDataset(vdm_NASLib* lib, int oper, int idst)
{
    const char* const name = "vdm_NASLibLibDataset";
    vdm_NASLib* cur = lib->current;
    vdm_NASLib* next = cur;
    // Operation 1 descends into the member held by dataset idst, 2 rises to the parent (doing
    // nothing at the top), and 3 goes to the top library. The new target is then set on lib and
    // every library below it.
    if (oper == 1) {
        int datatype = 0;
        void* object = nullptr;
        if (idst < 0 || idst >= cur->numdatasets || !DatasetAt(cur, idst, &datatype, &object)) {
            lib->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
            return;
        }
        if (datatype != 0 || !object) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
        next = static_cast<vdm_NASLib*>(object);
    } else if (oper == 2) {
        if (!cur->parent)
            return;
        next = cur->parent;
    } else if (oper == 3) {
        while (next->parent)
            next = next->parent;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    SetCurrent(lib, next);
}

void vdm_NASLibReadDataset(vdm_NASLib* lib, int idst, void* values)
{
    Read(lib, "vdm_NASLibReadDataset", idst, 0, nullptr, values, nullptr);
}

void vdm_NASLibReadDatasetCols(vdm_NASLib* lib, int idst, int ncols, const int* cols, void* values,
                               std::int64_t* offsets)
{
    Read(lib, "vdm_NASLibReadDatasetCols", idst, ncols, cols, values, offsets);
}

// ------------------------------------------------------------------------ the parts

void vdm_NASLib_CountDatasets(vdm_NASLib* lib)
{
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

vdm_NASLib* vdm_NASLib_AddMember(vdm_NASLib* lib, std::int64_t position, int id)
{
    // The index array is grown first. If the member or its dataset cannot be made, the larger
    // array is kept but nummembers is not raised, so the extra slot stays unused.
    int* grown = static_cast<int*>(vsy_ReallocArray(lib->memberidx, lib->nummembers + 1, sizeof(int)));
    vdm_NASLib* member = grown ? vdm_NASLibBegin() : nullptr;
    vdm_Dataset* dataset = member ? vdm_DatasetBegin() : nullptr;
    if (grown)
        lib->memberidx = grown;
    if (!dataset) {
        vdm_NASLibEnd(member);
        Fail(lib, "vdm_NASLibOpen", SYS_ERROR_MEMORY, "Member library");
        return nullptr;
    }
    ++lib->nummembers;
    member->start = position;
    vdm_LibraryDef(member->library, lib->filename, lib->opentype);
    member->domain = 0;
    // A member shares its parent's reader, file name and format. EndReader leaves the shared
    // reader to the parent because parent is set here.
    member->io = lib->io;
    member->opentype = lib->opentype;
    vsy_StringCopyN(lib->filename, member->filename, VDM_NASLIB_FILENAME);
    member->parent = lib;
    // Routing moves to the new member, so that reads made while vdm_NASLib_OpenOUTPUT2 fills this
    // part go to it.
    lib->current = member;
    // The reader's parameter 3 defaults to 2 when unset. With 7 and a version of at least 8.0 the
    // identifier comes from the file; otherwise it is taken from the seids list by member count,
    // e.g. the second member uses seids[2] when numseids exceeds 2.
    int variant = 2;
    vdm_NASLibioGetParami(lib->io, 3, &variant);
    if (variant == 7 && lib->version >= 8.0f) {
        member->seid = id;
    } else {
        const int k = lib->nummembers; // entry number nummembers + 1, from 1
        member->seid = k < lib->numseids ? lib->seids[k] : 0;
        // With no listed identifier (or a listed 0), the member takes its running number, e.g. 2
        // for the second member, and runningid records that the number was made up.
        if (member->seid == 0) {
            member->seid = lib->nummembers;
            member->runningid = 1;
        }
    }
    // The dataset is named from the identifier, e.g. seid 12 gives "SEMESH.L:12", and is defined
    // with type 0 so that Read and vdm_NASLibLibDataset treat it as a library dataset.
    char name[64];
    std::snprintf(name, sizeof name, "SEMESH.L:%d", member->seid);
    vdm_DatasetDef(dataset, name, 0, 0, 0, 0);
    vdm_DatasetSetLibObject(dataset, member);
    vdm_NASLib_CountDatasets(lib);
    // Counting before the add makes the recorded index that of the dataset about to be appended,
    // e.g. 40 when the directory held datasets 0 to 39.
    lib->memberidx[lib->nummembers - 1] = lib->numdatasets;
    vdm_LibraryAddDataset(lib->library, dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        // A rejected add is undone in full: the count, the member, its dataset and the routing
        // back to lib.
        --lib->nummembers;
        vdm_NASLibEnd(member);
        vdm_DatasetEnd(dataset);
        lib->current = lib;
        Fail(lib, "vdm_NASLibOpen", code, "Member library");
        return nullptr;
    }
    vdm_NASLib_CountDatasets(lib);
    // Settings given to the parent before the open are copied so that each member reads its part
    // the same way.
    vdm_NASLibSetParams(member, lib->params[0], lib->params[1], lib->params[2], lib->params[3]);
    vdm_NASLibSetMode(member, 1, lib->mode1);
    vdm_NASLibSetMode(member, 2, lib->mode2);
    vdm_NASLibSetOptions(member, lib->options);
    vdm_NASLibSetFunction(member, 2, lib->function, lib->functionvalue);
    return member;
}

void vdm_NASLib_InitModel(vdm_NASLib* lib, int* numnp, int* numel, int* maxelemnode, int* lngelemnode)
{
    *numnp = *numel = *maxelemnode = *lngelemnode = 0;
    // The part's own model objects start afresh; a supplied connectivity stays supplied.
    vis_Connect* given = lib->givenconnect;
    vdm_NASLib_FreeModel(lib);
    lib->givenconnect = given;
    lib->numdof = 6;
    lib->dimension = 3;
    lib->analysisclass = lib->soltype = lib->thermal = lib->twodkind = 0;
    lib->elemflags = 0;
    lib->nodeassoc4 = lib->elemassoc4 = 0;
    std::memset(lib->elemkinds, 0, sizeof lib->elemkinds);
    lib->hasdefaultsys = lib->hasbush1d = lib->hasquadratic = lib->hasorientgrid = lib->hasconnector = 0;
    lib->numacoustic = lib->numstructural = lib->thermalmats = 0;
    lib->outsidemodel = 0;
    lib->gprop = vis_GPropBegin();
    // FreeModel has ended and nulled the three tables, so each part receives new ones here.
    if (!lib->coordsys)
        lib->coordsys = vsy_HashTableBegin();
    if (!lib->eprops)
        lib->eprops = vsy_HashTableBegin();
    if (!lib->materials)
        lib->materials = vsy_HashTableBegin();
    lib->scan = vdm_NASScanBegin();
    lib->propdict = vsy_DictionaryBegin();
    lib->scalarprops = vsy_DictionaryBegin();
    lib->eptread = lib->mptread = lib->dynamicsread = 0;
    lib->normalisation[0] = lib->normalisation[1] = 0;
    // Which grid source holds the grids is a matter of this part's blocks alone.
    lib->gridsource = 0;
    if (!lib->gprop || !lib->coordsys || !lib->eprops || !lib->materials || !lib->scan || !lib->propdict ||
        !lib->scalarprops) {
        Fail(lib, "vdm_NASLib_OpenOUTPUT2", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // A supplied connectivity is used as is. Node and element identifiers are copied from its
    // association 10 into the translators, and outsidemodel records that the model was not built
    // from the file.
    if (vis_Connect* c = lib->givenconnect) {
        lib->connect = c;
        lib->outsidemodel = 1;
        vis_ConnectNumber(c, 1, &lib->numnodes);
        vis_ConnectNumber(c, 4, &lib->numelems);
        vis_ConnectMaxElemNode(c, maxelemnode);
        *numnp = lib->numnodes;
        *numel = lib->numelems;
        vis_IdTranDef(lib->nodeids, lib->numnodes);
        for (int i = 1; i <= lib->numnodes; ++i) {
            int id = 0, a4 = 0;
            vis_ConnectNodeAssoc(c, 10, 1, &i, &id);
            vis_ConnectNodeAssoc(c, 4, 1, &i, &a4);
            vis_IdTranSetId(lib->nodeids, i, id);
            if (a4 > 0)
                lib->nodeassoc4 = 1;
        }
        vis_IdTranDef(lib->elemids, lib->numelems);
        vis_IdTranDef(lib->elemids2, lib->numelems);
        vis_IdTranDef(lib->elemids3, lib->numelems);
        std::int64_t length = 0;
        for (int i = 1; i <= lib->numelems; ++i) {
            int id = 0, a4 = 0, a0 = 0, a12 = 0, n = 0;
            vis_ConnectElemAssoc(c, 10, 1, &i, &id);
            vis_ConnectElemAssoc(c, 4, 1, &i, &a4);
            vis_ConnectElemAssoc(c, 0, 1, &i, &a0);
            vis_ConnectElemAssoc(c, 12, 1, &i, &a12);
            vis_IdTranSetId(lib->elemids, i, id);
            vis_IdTranSetId(lib->elemids2, i, id);
            // elemids3 receives identifiers only for elements whose association 12 is 6, so its
            // other entries keep the value they had when defined.
            if (a12 == 6)
                vis_IdTranSetId(lib->elemids3, i, id);
            if (a4 != 0)
                lib->elemassoc4 = 1;
            // Classes 1, 2, 4, 5 and 7, and class 14 of subclass 37.
            if (a0 == 1 || a0 == 2 || a0 == 4 || a0 == 5 || a0 == 7)
                lib->elemkinds[a0] = 1;
            if (a0 == 14 && a12 == 37)
                lib->elemkinds[0] = 1;
            // The sum of all element node counts is clamped to the largest int, e.g. a total of
            // 3000000000 is reported as 2147483647.
            vis_ConnectElemNum(c, 1, i, &n);
            length += n;
        }
        *lngelemnode = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    } else {
        lib->connect = vis_ConnectBegin();
        if (!lib->connect) {
            Fail(lib, "vdm_NASLib_OpenOUTPUT2", SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        // Precision 4 is selected only when the double-precision option is set, before the
        // connectivity is defined empty for the file's grids and elements.
        if (lib->doubleprec)
            vis_ConnectPre(lib->connect, 4);
        vis_ConnectDef(lib->connect, 0, 0);
        lib->numnodes = lib->numelems = 0;
    }
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    vdm_ConnMapSetFormat(lib->connmap, lib->opentype);
}

void vdm_NASLib_FreeModel(vdm_NASLib* lib)
{
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, vdm_NASLocEndObject);
    lib->numdatasets = 0;
    // The connectivity is ended only when the library built it and mode 2 is off; a supplied one,
    // or one kept under mode 2, is only detached.
    if (lib->connect && lib->connect != lib->givenconnect && !lib->mode2)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    lib->givenconnect = nullptr;
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->units, vis_UnitsEnd);
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexboundary = 0;
    EndTable(lib->coordsys, EndCoordSysObject);
    EndTable(lib->eprops, EndEPropObject);
    EndTable(lib->materials, EndMPropObject);
    // The translators are reset to zero entries rather than ended, because they belong to the
    // library as a whole and are refilled by the next vdm_NASLib_InitModel.
    if (lib->nodeids)
        vis_IdTranDef(lib->nodeids, 0);
    if (lib->elemids)
        vis_IdTranDef(lib->elemids, 0);
    if (lib->elemids2)
        vis_IdTranDef(lib->elemids2, 0);
    if (lib->elemids3)
        vis_IdTranDef(lib->elemids3, 0);
    lib->numnodes = lib->numelems = 0;
    lib->modelbuilt = 0;
    vsy_Free(lib->matangle);
    lib->matangle = nullptr;
    vdm_NASScanEnd(lib->scan);
    lib->scan = nullptr;
    vdm_NASCasesEnd(lib->cases);
    lib->cases = nullptr;
    vdm_NASControlEnd(lib->control);
    lib->control = nullptr;
    if (lib->eqexin)
        vis_IdTranEnd(lib->eqexin);
    lib->eqexin = nullptr;
    // Property objects held by the two dictionaries are ended before the dictionaries themselves.
    if (lib->propdict || lib->scalarprops)
        vdm_NASFil_PropEndAll(lib->propdict, lib->scalarprops);
    if (lib->propdict)
        vsy_DictionaryEnd(lib->propdict);
    if (lib->scalarprops)
        vsy_DictionaryEnd(lib->scalarprops);
    lib->propdict = lib->scalarprops = nullptr;
    vdm_NASLib_EndElemData(lib);
}

bool vdm_NASLib_CheckInterrupt(vdm_NASLib* lib)
{
    // The callback set by vdm_NASLibSetFunction runs at each check and may set lib->interrupt. The
    // flag is cleared when it is seen, so one request is reported by one check only.
    if (lib->function)
        lib->function(lib, lib->functionvalue);
    if (lib->interrupt) {
        lib->interrupt = 0;
        return true;
    }
    return false;
}
