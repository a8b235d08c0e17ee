// The PERMAS library object: its life cycle, the interface slots, the two reading passes,
// the end of the model pass, closing, appending and the dataset reads.
#include "kit/formats/permas/vdm_PERMASLib.h"

#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/permas/vdm_PERMASElemTable.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

// Function name under which the open, the two reading passes, FinishModel and Read report their
// errors.
const char* const kOpen = "vdm_PERMASLibOpen";

// Identifiers the library serves itself.
enum {
    // Dataset ids that ReadOwn fills itself when vdm_DatasetReadModel does not serve them;
    // kParameters gets the node and element counts, the analysis values and the format type.
    kParameters = 1012, // "PARAMETER.INT.T"
    kTexts = 1013,      // "PARAMETER.HOL.T"
    kElemSetId = 1019,
    kNodeSetId = 1021,
    kElemSystemData = 1018, // "ERS.VEC.E"
    kSections = 5105, // "ELEM.SECT.E:%d"
    // Negative, so it cannot clash with a model id; ReadOwn answers it with the result system of
    // each node. A result dataset has id -1 instead.
    kSystems = -2     // "DOF.CID.N:%d"
};

// Model dataset flags (kit/datasets/vdm_LibraryDef.h): node systems, and double-precision
// coordinates; element ids and their part assignments.
// With element systems, their vectors too (0x2).
enum { kNodeFlags = 0x1, kNodeDouble = 0x10, kElemFlags = 1041, kElemFlagsSystems = 1043 };

// The element-data kind of the element systems.
enum { kElemSystems = 28 };

// Global property values.
enum { kGPropSource = 2, kGPropTitle = 3, kGPropProgram = 5 };

// The interface slots and the multiplexer hooks receive the library as an untyped owner; the owner
// must be a vdm_PERMASLib made by vdm_PERMASLibBegin.
vdm_PERMASLib* Lib(void* owner)
{
    return static_cast<vdm_PERMASLib*>(owner);
}

// Stores the code in ierr before reporting, so callers can return lib->ierr right after.
void Fail(vdm_PERMASLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Null objects are skipped and the pointer is cleared after the end call, so FreeModel and
// vdm_PERMASLibEnd can both run on the same library without ending anything twice.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Adapters with the untyped signature that vsy_HashTableForEach expects for the objects stored in
// the tables.
void EndCoordSys(void* p)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(p));
}

void EndEProp(void* p)
{
    vis_EPropEnd(static_cast<vis_EProp*>(p));
}

void EndElemDat(void* p)
{
    vis_ElemDatEnd(static_cast<vis_ElemDat*>(p));
}

// Ends every stored object before the table itself, then clears the caller's pointer.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// The model objects of a library without parent; false without memory.
bool CreateModel(vdm_PERMASLib* lib)
{
    // A fresh model: no component name and zero counts before any statement is read.
    lib->component[0] = '\0';
    lib->numnodes = lib->numelems = 0;
    lib->analysis = lib->physics = lib->nonlinear = 0;
    lib->connect = vis_ConnectBegin();
    lib->gprop = vis_GPropBegin();
    lib->gridfun = vis_GridFunBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->csys = vsy_HashTableBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->typesused = vsy_IntDictBegin();
    const bool sets = vdm_PERMASLib_SetTableBegin(&lib->elemsets) == 0 &&
                      vdm_PERMASLib_SetTableBegin(&lib->nodesets) == 0;
    // Any failed creation returns false; vdm_PERMASLibOpen then calls FreeModel, which ends only
    // the objects that were made, since EndObject skips nulls.
    if (!sets || !lib->connect || !lib->gprop || !lib->gridfun || !lib->nodeids || !lib->elemids || !lib->csys ||
        !lib->eprops || !lib->typesused)
        return false;
    // Double precision comes from vdm_PERMASLibSetOptions, so the options must be set before the
    // open to affect the connect object.
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_GPropSetValuec(lib->gprop, kGPropProgram, "PERMAS");
    vis_GPropSetValuei(lib->gprop, kGPropSource, VDM_PERMASLIB_TYPE);
    // The grid function is attached to the connect object so the coordinate system steps of
    // FinishModel can use it.
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    // Succeeds only when neither the connect object nor the global properties report an error.
    return vis_ConnectError(lib->connect) == 0 && vsy_ObjectError(lib->gprop) == 0;
}

// Frees what an open built; the model objects only when the library owns them.
void FreeModel(vdm_PERMASLib* lib)
{
    // The reader is closed before it is ended, and only when one exists.
    if (lib->reader) {
        vdm_PERMASReaderCloseAll(lib->reader);
        EndObject(lib->reader, vdm_PERMASReaderEnd);
    }
    EndObject(lib->plex, vdm_PlexEnd);
    // With no first appended index, no dataset index is sent to the multiplexer any more.
    lib->firstappend = 0;
    vdm_PERMASLib_ResultsEnd(lib);
    vdm_PERMASLib_ModelEnd(lib);
    // A library with a parent only borrows the parent's objects through vdm_PERMASLib_CopyModel,
    // so it clears its pointers below but never ends them.
    if (!lib->parent) {
        // Mode 2 of vdm_PERMASLibSetMode keeps the connect object alive; its pointer is still
        // cleared below.
        if (lib->keepconnect == 0)
            EndObject(lib->connect, vis_ConnectEnd);
        EndObject(lib->gprop, vis_GPropEnd);
        EndObject(lib->gridfun, vis_GridFunEnd);
        EndObject(lib->nodeids, vis_IdTranEnd);
        EndObject(lib->elemids, vis_IdTranEnd);
        vdm_PERMASLib_SetTableEnd(&lib->elemsets);
        vdm_PERMASLib_SetTableEnd(&lib->nodesets);
        EndTable(lib->csys, EndCoordSys);
        EndTable(lib->eprops, EndEProp);
        if (lib->elemdat)
            EndTable(lib->elemdat, EndElemDat);
        EndObject(lib->typesused, vsy_IntDictEnd);
    }
    lib->connect = nullptr;
    lib->gprop = nullptr;
    lib->gridfun = nullptr;
    lib->nodeids = lib->elemids = nullptr;
    // Value-initialized tables, so a later FreeModel finds nothing left to end.
    lib->elemsets = vdm_PERMASSetTable{};
    lib->nodesets = vdm_PERMASSetTable{};
    lib->csys = lib->eprops = lib->elemdat = nullptr;
    lib->typesused = nullptr;
    lib->rsysmax = 0;
    lib->parent = nullptr;
    lib->numnodes = lib->numelems = 0;
    lib->numdatasets = 0;
    // Only a library with a positive type is defined again, with no path and that same type.
    if (lib->library && lib->library->type > 0)
        vdm_LibraryDef(lib->library, nullptr, lib->library->type);
}

// Operations that need an open library report SYS_ERROR_OPERATION and return false when opentype
// is 0.
bool NeedOpen(vdm_PERMASLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Copies at most VDM_PERMASLIB_TEXT characters; vdm_PERMASLibGetString type 2 returns this buffer.
void SetText(vdm_PERMASLib* lib, const char* text)
{
    vsy_StringCopyN(text, lib->text, VDM_PERMASLIB_TEXT);
}

// The end of the model pass: numbers become indices, sets are resolved and the model's
// datasets are defined. 0, or the code (reported).
int FinishModel(vdm_PERMASLib* lib)
{
    // A deck that has nodes but no elements, or elements but no nodes, fails the open as well.
    if (lib->numnodes == 0 || lib->numelems == 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return lib->ierr;
    }
    // Set members become indices before the node numbers of the connectivity are mapped.
    if (const int code = vdm_PERMASLib_SetsToIndex(lib))
        return code;
    int elem = 0, node = 0;
    // Maps the node numbers in the element connectivity to node indices; a nonzero elem names an
    // element that lists an undefined node, reported through the element ids.
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &node);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, node, kOpen);
        return lib->ierr;
    }
    // ELPROP, ROTB, NTRSYS and ELSYS statements were only recorded during the pass; they run here,
    // once every node and element has an index.
    if (vdm_PERMASLib_DoDeferred(lib) != 0)
        return lib->ierr;
    int status = 0;
    // Systems must be resolved before the coordinates are converted to global, because that
    // conversion uses the resolved systems.
    vdm_ConnectResolveCoordSys(lib->csys, lib->nodeids, lib->gridfun, &status);
    if (status != 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Resolve coordinate systems");
        return lib->ierr;
    }
    vdm_ConnectCoordToGlobal(lib->connect, lib->csys);
    vdm_Library* library = lib->library;
    vdm_LibraryDefCoordSys(lib->csys, library, lib->doubleprec);
    vdm_LibraryDefEProp(lib->eprops, library);
    // A set table that cannot be resolved fails the open, after the datasets are defined.
    int failed = 0;
    if (lib->elemsets.count > 0)
        failed = vdm_PERMASLib_ResolveSets(lib, &lib->elemsets, lib->numelems);
    // Node sets are resolved only when the element sets succeeded.
    if (lib->nodesets.count > 0 && failed == 0)
        failed = vdm_PERMASLib_ResolveSets(lib, &lib->nodesets, lib->numnodes);
    int elemflags = kElemFlags;
    // Element systems are built only when an ELSYS statement set the flag, and then the element
    // flags also ask for their vectors.
    if (lib->elsysflag) {
        if (vdm_PERMASLib_DoELSYS(lib) != 0)
            return lib->ierr;
        elemflags = kElemFlagsSystems;
    }
    vdm_LibraryDefModel(lib->connect, library, lib->doubleprec ? kNodeFlags | kNodeDouble : kNodeFlags, elemflags);
    if (lib->elemsets.count > 0)
        vdm_LibraryDefSet(lib->elemsets.sets, library, kElemSetId);
    if (lib->nodesets.count > 0)
        vdm_LibraryDefSet(lib->nodesets.sets, library, kNodeSetId);
    // The component name becomes the title property before the properties are defined as datasets.
    vis_GPropSetValuec(lib->gprop, kGPropTitle, lib->component);
    vdm_LibraryDefGProp(lib->gprop, library);
    if (failed != 0)
        return failed;
    // An error of the global properties is reported in place of any library error.
    const int gprop = vsy_ObjectError(lib->gprop);
    if (const int code = gprop ? gprop : vsy_ObjectError(library)) {
        Fail(lib, kOpen, code, "Datasets");
        return code;
    }
    // The model's dataset count, so that the results pass can tell its own datasets from the
    // model's.
    vdm_LibraryGetNumDataset(library, &lib->numdatasets);
    lib->phase = VDM_PERMASLIB_PHASE_DEFINED;
    // The keyword buffer is cleared once the model is complete.
    lib->text[0] = '\0';
    return 0;
}

// The model pass: the statements that build the model, until the end of the input.
int ModelPass(vdm_PERMASLib* lib)
{
    // Dispatches each statement by keyword until the reader reports a negative count at the end of
    // the input; other keywords, DATA among them, are skipped in this pass.
    vdm_PERMASReader* reader = lib->reader;
    for (;;) {
        const char* keyword = "";
        int count = 0;
        vdm_PERMASReaderNextStatement(reader, &keyword, &count);
        if (count < 0)
            break;
        SetText(lib, keyword);
        if (std::strcmp(keyword, "COOR") == 0)
            vdm_PERMASLib_COOR(lib, count);
        else if (std::strcmp(keyword, "ELEMENT") == 0)
            vdm_PERMASLib_ELEMENT(lib, count);
        else if (std::strcmp(keyword, "NSET") == 0)
            vdm_PERMASLib_SET(lib, count, VDM_PERMASLIB_NSET);
        else if (std::strcmp(keyword, "ESET") == 0)
            vdm_PERMASLib_SET(lib, count, VDM_PERMASLIB_ESET);
        else if (std::strcmp(keyword, "INCLUDE") == 0)
            vdm_PERMASLib_INCLUDE(lib, count);
        else if (std::strcmp(keyword, "ENTERCOMPONENT") == 0)
            vdm_PERMASLib_ENTERCOMPONENT(lib, count);
        else if (std::strcmp(keyword, "SITUATION") == 0)
            vdm_PERMASLib_SITUATION(lib, count);
        else if (std::strcmp(keyword, "PARAMETER") == 0)
            vdm_PERMASLib_PARAMETER(lib, count);
        else if (std::strcmp(keyword, "RSYS") == 0)
            vdm_PERMASLib_RSYS(lib, count);
        else if (std::strcmp(keyword, "GEODAT") == 0)
            vdm_PERMASLib_GEODAT(lib, count);
        else if (std::strcmp(keyword, "ELPROP") == 0)
            vdm_PERMASLib_Defer(lib, VDM_PERMASDEF_ELPROP, count);
        else if (std::strcmp(keyword, "ROTB") == 0)
            vdm_PERMASLib_Defer(lib, VDM_PERMASDEF_ROTB, count);
        else if (std::strcmp(keyword, "NTRSYS") == 0)
            vdm_PERMASLib_Defer(lib, VDM_PERMASDEF_NTRSYS, count);
        else if (std::strcmp(keyword, "ELSYS") == 0)
            vdm_PERMASLib_Defer(lib, VDM_PERMASDEF_ELSYS, count);
        // The first handler that sets an error ends the pass and the open.
        if (lib->ierr != 0)
            return lib->ierr;
    }
    // A read error hidden by the end of the input is turned into an open failure here.
    if (reader->ierr != 0) {
        Fail(lib, kOpen, reader->ierr, "Statement reader");
        return lib->ierr;
    }
    return 0;
}

// The results pass: from the first line of the file again, following the includes.
int ResultsPass(vdm_PERMASLib* lib)
{
    vdm_PERMASReader* reader = lib->reader;
    // The file is read again from its start, so the DATA blocks are found after the whole model,
    // including the parts in included files, is known.
    vdm_PERMASReaderRewind(reader);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    for (;;) {
        const char* keyword = "";
        int count = 0;
        vdm_PERMASReaderNextStatement(reader, &keyword, &count);
        if (count < 0)
            break;
        if (std::strcmp(keyword, "INCLUDE") == 0)
            vdm_PERMASLib_INCLUDE(lib, count);
        else if (std::strcmp(keyword, "DATA") == 0)
            vdm_PERMASLib_DATA(lib, count);
        if (lib->ierr != 0)
            return lib->ierr;
    }
    if (reader->ierr != 0) {
        Fail(lib, kOpen, reader->ierr, "Statement reader");
        return lib->ierr;
    }
    // Results collected during the pass are turned into datasets here; an error stops the open.
    if (vdm_PERMASLib_FinishResults(lib) != 0)
        return lib->ierr;
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The counts are written back to the parent, whose values this library took over in
    // vdm_PERMASLib_CopyModel, so that libraries appended later start from the new counts.
    if (lib->parent) {
        lib->parent->sectcount = lib->sectcount;
        lib->parent->dofcount = lib->dofcount;
        lib->parent->statecount = lib->statecount;
    }
    return 0;
}

// A file that cannot be opened fails with SYS_ERROR_FILE and names the path.
int Read(vdm_PERMASLib* lib, const char* path)
{
    int result = 0;
    vdm_PERMASReaderOpen(lib->reader, path, &result);
    if (result != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "File= %s not found", path);
        return lib->ierr;
    }
    // A library with a parent skips the model pass and reads only results over the parent's mesh,
    // as for a results file appended to a model.
    if (!lib->parent) {
        if (ModelPass(lib) != 0 || FinishModel(lib) != 0)
            return lib->ierr;
    }
    lib->phase = VDM_PERMASLIB_PHASE_RESULTS;
    // The results objects are created only after the model exists, so a failure here fails the
    // open after a complete model pass.
    if (const int code = vdm_PERMASLib_ResultsBegin(lib)) {
        Fail(lib, kOpen, code, "Creation Failure");
        return code;
    }
    return ResultsPass(lib);
}

// ------------------------------------------------------------------ interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot forwards the data function's call, with the owner cast back, to the matching
    // library function.
    vdm_PERMASLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_PERMASLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_PERMASLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_PERMASLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_PERMASLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_PERMASLibReadDataset(Lib(owner), index, data);
}

void SlotReadDatasetCols(void* owner, int index, int n, const int* ids, void* data, std::int64_t* offsets)
{
    vdm_PERMASLibReadDatasetCols(Lib(owner), index, n, ids, data, offsets);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_PERMASLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* path, int type)
{
    vdm_PERMASLibAppend(Lib(owner), path, type);
}

int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

// The four values are kept and passed to vdm_PlexAppendFile when a file is appended.
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_PERMASLib* lib = Lib(owner);
    lib->statusints[0] = a;
    lib->statusints[1] = b;
    lib->statusints[2] = c;
    lib->statusints[3] = d;
}

void SlotGetObject(void* owner, vis_Connect** connect)
{
    vdm_PERMASLibGetObject(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_PERMASLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_PERMASLibGetString(Lib(owner), type, text);
}

// ------------------------------------------------------------------ multiplexer hooks

void* PlexBegin()
{
    // The multiplexer makes a new library of its own for each file it reads in this format.
    return vdm_PERMASLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_PERMASLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_PERMASLibEnd(Lib(library));
}

void PlexSetObject(void* library, void* object)
{
    // With a parent library the new one borrows the parent's model; without one it stays
    // standalone and builds its own model when opened.
    if (object)
        vdm_PERMASLib_CopyModel(Lib(library), Lib(object));
}

// The library's own datasets: the model's from its objects, then what the library serves.
void ReadOwn(vdm_PERMASLib* lib, const char* name, int idst, int n, const int* ids, void* data,
             std::int64_t* offsets)
{
    // An index the library has no dataset for fails with SYS_ERROR_VALUE and leaves the buffer as
    // it was.
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    // Id -1 marks a result dataset: vdm_PERMASLib_ReadData places the asked-for entities and sets
    // the offsets.
    if (id == -1) {
        if (const int code = vdm_PERMASLib_ReadData(lib, dataset, n, ids, data, offsets)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", idst);
        }
        return;
    }
    // Model datasets are always read whole; the first offset -2 tells a caller of the column read
    // so.
    if (offsets)
        offsets[0] = -2;
    // The buffer is filled first according to undefmode, so any entry the steps below do not write
    // keeps that fill value.
    vdm_UtilFillData(data, length, datatype, lib->undefmode);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->csys, lib->nodesets.sets, lib->elemsets.sets,
                                              nullptr, nullptr, lib->eprops, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, lib->gprop, nullptr, id, first,
                                              lib->doubleprec, data, length, &served)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "idst= %d", idst);
        return;
    }
    // A dataset served by the common model reader needs nothing more.
    if (served)
        return;
    if (id == kSystems) {
        // Node i's result system, 0 for none.
        int number = 0;
        // The system number stored with the dataset selects the node table in dofsys; without
        // dofsys or a match, the buffer keeps its fill.
        vdm_DatasetGetInt(dataset, 1, &number);
        void* found = nullptr;
        if (lib->dofsys)
            vsy_HashTableLookup(lib->dofsys, number, &found);
        int* values = static_cast<int*>(data);
        // The table is indexed by node index plus one; a node without a system (-1) reads 0. For
        // reactions given with RSYS 5 at node 4 of ten nodes this gives 0 0 0 5 0 0 0 0 0 0.
        for (int i = 0; found && i < lib->numnodes && i < length; ++i) {
            vis_IdTranGetId(static_cast<vis_IdTran*>(found), i + 1, &values[i]);
            if (values[i] == -1)
                values[i] = 0;
        }
    } else if (id == kSections) {
        if (const int code = vdm_DatasetReadIdTran(lib->sections, text, lib->numelems, 0, nullptr,
                                                   static_cast<int*>(data), nullptr, length)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", idst);
        }
    } else if (id == kElemSystemData) {
        if (const int code = vdm_DatasetReadElemDat(lib->elemdat, kElemSystems, 0, static_cast<float*>(data), nullptr,
                                                    length)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", idst);
        }
    } else if (id == kParameters && length >= 14) {
        int* values = static_cast<int*>(data);
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[8] = lib->physics;
        values[9] = lib->analysis;
        values[11] = lib->nonlinear;
        values[13] = VDM_PERMASLIB_TYPE;
    } else if (id == kTexts && length * 4 >= 96) {
        char* bytes = static_cast<char*>(data);
        std::memset(bytes, 0, 96);
        std::memcpy(bytes, lib->component, std::strlen(lib->component));
        std::memcpy(bytes + 80, "PERMAS", 6);
    }
}

// A valid index lies from 0 up to the present dataset count, appended datasets included.
bool ValidIndex(vdm_PERMASLib* lib, const char* name, int idst)
{
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    if (idst >= 0 && idst < count)
        return true;
    lib->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
    return false;
}

} // namespace

// ------------------------------------------------------------------ life cycle

vdm_PERMASLib* vdm_PERMASLibBegin()
{
    // The block comes from vsy_Malloc and is value-initialized at once, so every pointer starts
    // null and every count zero.
    auto* lib = static_cast<vdm_PERMASLib*>(vsy_Malloc(sizeof(vdm_PERMASLib)));
    if (!lib) {
        vsy_ErrorReport("PERMASLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *lib = vdm_PERMASLib{};
    lib->status = 1;
    lib->library = vdm_LibraryBegin();
    lib->types = vsy_DictionaryBegin();
    lib->connmap = vdm_ConnMapBegin();
    if (lib->types) {
        // The dictionary is sized to twice the number of types before every row of the element
        // table is inserted under its name; the rows are constant, so they are cast for the
        // dictionary.
        vsy_DictionaryDef(lib->types, 2 * VDM_PERMAS_NUMELEMTYPES);
        for (const vdm_PERMASElemType& row : vdm_PERMAS_ElemTypes)
            vsy_DictionaryInsert(lib->types, row.name, const_cast<vdm_PERMASElemType*>(&row));
    }
    // Any failed part ends the partial object, which vdm_PERMASLibEnd handles because missing
    // objects are null.
    if (!lib->library || !lib->types || !lib->connmap || vsy_ObjectError(lib->types) != 0) {
        vdm_PERMASLibEnd(lib);
        vsy_ErrorReport("PERMASLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    // The connection map is set to this format so the node-order variants of the element table
    // apply.
    vdm_ConnMapSetFormat(lib->connmap, VDM_PERMASLIB_TYPE);
    return lib;
}

void vdm_PERMASLibEnd(vdm_PERMASLib* lib)
{
    // A null library is ignored.
    if (!lib)
        return;
    // FreeModel runs before the library object is ended, because it may still define the library
    // again.
    FreeModel(lib);
    lib->opentype = 0;
    EndObject(lib->library, vdm_LibraryEnd);
    EndObject(lib->types, vsy_DictionaryEnd);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
    vsy_Free(lib->nodes);
    vsy_Free(lib);
}

void vdm_PERMASLibDataFun(vdm_PERMASLib* lib, vdm_DataFun* df)
{
    // The data function is cleared before the slots are installed, and the slots this format does
    // not need are set to no-ops.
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
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_SETCONNECT);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetObject);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

void vdm_PERMASLibPlexRegister()
{
    // Only the begin, install, end and parent hooks are given; registering must come before a
    // PERMAS file is appended through a multiplexer.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, nullptr, PlexSetObject, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_PERMAS, &format);
}

// ------------------------------------------------------------------ settings

void vdm_PERMASLibSetMode(vdm_PERMASLib* lib, int mode, int value)
{
    if (mode == 1) {
        // Mode 1 chooses how unlisted entities are filled; with value 1 the tests expect every bit
        // of an unlisted node's values set.
        lib->undefmode = value;
    } else if (mode == 2) {
        lib->keepconnect = value;
    } else {
        // Any mode other than 1 or 2 is rejected and changes nothing.
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_PERMASLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_PERMASLibSetOptions(vdm_PERMASLib* lib, int flags)
{
    lib->options = flags;
    // Both flags are read again on every call, so a later call replaces the earlier choices.
    lib->doubleprec = (flags & VDM_PERMASLIB_OPT_DOUBLE) ? 1 : 0;
    // With this flag a complex block becomes one dataset of real and imaginary pairs instead of a
    // separate imaginary dataset.
    lib->complexone = (flags & VDM_PERMASLIB_OPT_COMPLEX) ? 1 : 0;
}

void vdm_PERMASLibSetStatus(vdm_PERMASLib* lib, int status)
{
    const char* const name = "vdm_PERMASLibSetStatus";
    // The status can change only while the library is closed, and 1 is the only value accepted.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "status= %d", status);
    } else if (status != 1) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "status= %d", status);
    } else {
        lib->status = 1;
    }
}

// ------------------------------------------------------------------ open and close

void vdm_PERMASLibOpen(vdm_PERMASLib* lib, int domain, const char* path, int type)
{
    // A positive domain is refused before any state of the library changes.
    if (domain > 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // The phase and keyword are reset before the checks, so they describe this open even when it
    // fails.
    lib->phase = VDM_PERMASLIB_PHASE_MODEL;
    lib->text[0] = '\0';
    if (lib->opentype != 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_PERMASLIB_TYPE) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (!path)
        path = "";
    // The input directory: the path up to and including its last separator.
    int last = -1;
    // For "dir/model.dat" last is 3, and the directory becomes "dir/"; a path without a separator,
    // or one too long for the buffer, leaves it empty.
    vsy_PathSplitIndex(path, &last);
    lib->directory[0] = '\0';
    if (last >= 0 && last + 1 < VDM_PERMASLIB_PATH)
        vsy_StringCopyLen(path, last + 1, lib->directory);
    lib->opentype = VDM_PERMASLIB_TYPE;
    lib->reader = vdm_PERMASReaderBegin();
    // A library with a parent takes its model from that parent and builds none of its own.
    const bool made = lib->reader && (lib->parent || CreateModel(lib));
    if (!made) {
        FreeModel(lib);
        lib->opentype = 0;
        Fail(lib, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_LibraryDef(lib->library, path, VDM_PERMASLIB_TYPE);
    // A failed library definition closes the library again with the library's own error code.
    if (const int code = vsy_ObjectError(lib->library)) {
        FreeModel(lib);
        lib->opentype = 0;
        lib->ierr = code;
        return;
    }
    // The code is saved first and written back after FreeModel, so the caller still sees why the
    // read failed.
    if (Read(lib, path) != 0) {
        const int code = lib->ierr;
        FreeModel(lib);
        lib->opentype = 0;
        lib->ierr = code;
    }
}

void vdm_PERMASLibClose(vdm_PERMASLib* lib)
{
    if (!NeedOpen(lib, "vdm_PERMASLibClose"))
        return;
    // The library counts as closed before its objects are freed.
    lib->opentype = 0;
    FreeModel(lib);
}

void vdm_PERMASLibAppend(vdm_PERMASLib* lib, const char* path, int type)
{
    if (!NeedOpen(lib, "vdm_PERMASLibAppend"))
        return;
    if (!path)
        path = "";
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    // The appended file's datasets follow the present ones, and firstappend records where they
    // start so the reads can send those indices to the multiplexer.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->firstappend, count, lib->undefmode, lib->options,
                                            lib->statusints, VDM_PERMASLIB_TYPE, lib, lib->connect, lib->library,
                                            path, type, "vdm_PERMASLibAppend")) {
        lib->ierr = code;
        return;
    }
    // The count now includes the appended datasets.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_PERMASLib_CopyModel(vdm_PERMASLib* lib, vdm_PERMASLib* parent)
{
    // Every model pointer is shared, not copied; the parent keeps ownership and must outlive this
    // library, which FreeModel leaves alone while parent is set.
    lib->parent = parent;
    std::memcpy(lib->component, parent->component, sizeof lib->component);
    lib->connect = parent->connect;
    lib->gprop = parent->gprop;
    lib->gridfun = parent->gridfun;
    lib->nodeids = parent->nodeids;
    lib->elemids = parent->elemids;
    lib->numnodes = parent->numnodes;
    lib->numelems = parent->numelems;
    lib->elemsets = parent->elemsets;
    lib->nodesets = parent->nodesets;
    lib->csys = parent->csys;
    lib->eprops = parent->eprops;
    lib->elemdat = parent->elemdat;
    lib->typesused = parent->typesused;
    lib->rsysmax = parent->rsysmax;
    lib->ntrsys = parent->ntrsys;
    lib->ntrcount = parent->ntrcount;
    lib->dofsys = parent->dofsys;
    lib->dofcount = parent->dofcount;
    lib->sections = parent->sections;
    lib->sectcount = parent->sectcount;
    lib->statecount = parent->statecount;
}

// ------------------------------------------------------------------ queries

void vdm_PERMASLibGetNumEntities(vdm_PERMASLib* lib, int entitytype, int* count)
{
    // Entity type 1 counts nodes and 4 counts elements; any other type is an error and leaves
    // count unchanged.
    if (entitytype == 1) {
        *count = lib->numnodes;
    } else if (entitytype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_PERMASLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", entitytype);
    }
}

void vdm_PERMASLibGetInteger(vdm_PERMASLib* lib, int type, int* value)
{
    // Type 1 is the only integer query: the reading phase reached, also after a failed open.
    if (type == 1) {
        *value = lib->phase;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_PERMASLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PERMASLibGetString(vdm_PERMASLib* lib, int type, char* text)
{
    if (type == 2) {
        // The whole keyword buffer is copied, so the caller's buffer needs VDM_PERMASLIB_TEXT
        // characters.
        std::memcpy(text, lib->text, sizeof lib->text);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_PERMASLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PERMASLibGetObject(vdm_PERMASLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_PERMASLibReadDataset(vdm_PERMASLib* lib, int idst, void* data)
{
    const char* const name = "vdm_PERMASLibReadDataset";
    if (!ValidIndex(lib, name, idst))
        return;
    // Indices from firstappend on belong to files appended through the multiplexer; the lower ones
    // are the library's own.
    if (lib->plex && idst >= lib->firstappend) {
        if (const int code = vdm_PlexReadFile(lib->plex, idst, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    ReadOwn(lib, name, idst, 0, nullptr, data, nullptr);
}

void vdm_PERMASLibReadDatasetCols(vdm_PERMASLib* lib, int idst, int n, const int* ids, void* data,
                                  std::int64_t* offsets)
{
    const char* const name = "vdm_PERMASLibReadDatasetCols";
    if (!ValidIndex(lib, name, idst))
        return;
    std::int64_t ignored = 0;
    // A null offsets array is accepted only when no ids are asked for; a local value then takes
    // the first offset that ReadOwn may write.
    if (!offsets) {
        if (n > 0) {
            lib->ierr = SYS_ERROR_NULLOBJECT;
            vsy_ErrorReportf(name, SYS_ERROR_NULLOBJECT, "idst= %d", idst);
            return;
        }
        offsets = &ignored;
    }
    if (lib->plex && idst >= lib->firstappend) {
        if (const int code = vdm_PlexReadFile(lib->plex, idst, n, ids, data, offsets, name))
            lib->ierr = code;
        return;
    }
    // Result datasets are read for the entities asked for; the others whole, which the
    // first offset -2 tells the caller.
    ReadOwn(lib, name, idst, n, ids, data, offsets);
}
