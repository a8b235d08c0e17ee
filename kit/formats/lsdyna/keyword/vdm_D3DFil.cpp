// The keyword-deck library object: its life cycle, the interface slots, opening and closing,
// the queries, the card error report and the record of unhandled entries.
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilCard.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/lsdyna/vis_D3DFwt.h"

namespace {

// Error-report name for opening. vdm_D3DFil_CardError also reports under it, so card value errors
// appear as open errors.
const char* const kOpen = "vdm_D3DFilOpen";

// Interface slots get the opaque pointer that vdm_D3DFilDataFun stores with vdm_DataFunSetObj;
// this casts it back to the library object.
vdm_D3DFil* Fil(void* owner)
{
    return static_cast<vdm_D3DFil*>(owner);
}

// The code goes into ierr before the report, so callers that test ierr afterwards see the failure.
void Fail(vdm_D3DFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// ------------------------------------------------------------------ model objects

template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    // A null object is skipped, and an ended one is set to null. FreeModel can therefore run after
    // a failed open and again from vdm_D3DFilEnd without ending anything twice.
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Each stored value is ended through endObject before the table itself is ended. A null endObject
// ends only the table.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// These adapters give the typed end functions the void-pointer form that the hash-table and list
// walks call.
void EndEProp(void* p)
{
    vis_EPropEnd(static_cast<vis_EProp*>(p));
}
void EndMProp(void* p)
{
    vis_MPropEnd(static_cast<vis_MProp*>(p));
}
void EndSProp(void* p)
{
    vis_SPropEnd(static_cast<vis_SProp*>(p));
}
void EndRCase(void* p)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(p));
}
void EndLCase(void* p)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(p));
}
void EndMCase(void* p)
{
    vis_MCaseEnd(static_cast<vis_MCase*>(p));
}
void EndTCurve(void* p)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(p));
}
void EndCoordSys(void* p)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(p));
}
void EndIntHash(void* p)
{
    vsy_IntHashEnd(static_cast<vsy_IntHash*>(p));
}
void FreeRecord(void* p)
{
    vsy_Free(p);
}

// Set tables are freed through vdm_UtilFreeObjHash instead of a per-value walk. The pointer is
// cleared even when it was already null.
void EndSets(vsy_HashTable*& table)
{
    if (table)
        vdm_UtilFreeObjHash(table);
    table = nullptr;
}

// Everything an open creates and a close frees.
void FreeModel(vdm_D3DFil* fil)
{
    // All files the card reader has open are closed before the reader is ended.
    if (fil->card) {
        vdm_D3DFilCardCloseAll(fil->card);
        EndObject(fil->card, vdm_D3DFilCardEnd);
    }
    // The library is redefined with a null file name only when its type is positive.
    if (fil->library && fil->library->type > 0)
        vdm_LibraryDef(fil->library, nullptr, fil->library->type);
    // A nonzero keepconnect (mode 2 of vdm_D3DFilSetMode) leaves the connect object to whoever
    // took it. Either way the pointer is cleared, so the next open begins a new one.
    if (fil->keepconnect == 0)
        EndObject(fil->connect, vis_ConnectEnd);
    fil->connect = nullptr;
    EndObject(fil->gprop, vis_GPropEnd);
    EndObject(fil->gridfun, vis_GridFunEnd);
    EndObject(fil->nodeids, vis_IdTranEnd);
    EndObject(fil->elemids, vis_IdTranEnd);
    EndObject(fil->nodehash, vsy_IntHashEnd);
    EndTable(fil->lcases, EndLCase);
    EndTable(fil->rcases, EndRCase);
    EndTable(fil->csys, EndCoordSys);
    EndTable(fil->curves, EndTCurve);
    EndTable(fil->parts, EndEProp);
    EndTable(fil->sections, EndEProp);
    EndTable(fil->materials, EndMProp);
    EndTable(fil->mcases, EndMCase);
    if (fil->sprops) {
        vsy_ListForEach(fil->sprops, EndSProp);
        EndObject(fil->sprops, vsy_ListEnd);
    }
    EndSets(fil->elemsets);
    EndSets(fil->nodesets);
    EndTable(fil->elemmembers, EndIntHash);
    EndTable(fil->nodemembers, EndIntHash);
    EndObject(fil->partsets, vsy_IntHashEnd);
    vdm_D3DFil_EndSetIndex(fil);
    EndObject(fil->generated, vsy_DictionaryEnd);
    EndObject(fil->termnodes, vsy_IntVecEnd);
    EndObject(fil->termtags, vsy_IntVecEnd);
    EndObject(fil->termcoefs, vsy_DblVecEnd);
    EndTable(fil->transforms, FreeRecord);
    EndObject(fil->unhandled, vis_IdTranEnd);
    // Counters go back to zero so queries after a close, or a later open, do not see the old
    // model.
    fil->numnodes = fil->numelems = 0;
    fil->numcsys = 0;
    fil->elemsetcount = fil->nodesetcount = fil->partsetcount = 0;
    fil->maxpartkey = fil->numgenerated = fil->nummaterials = 0;
    fil->numrcases = fil->numlcases = fil->numconstraints = fil->mcasekey = fil->numcurves = 0;
    fil->hasorient = fil->haspins = 0;
    fil->numunhandled = 0;
    fil->pass = 0;
}

// The objects of an open, in their first state; false without memory.
bool CreateModel(vdm_D3DFil* fil)
{
    // Counts and defaults are reset on every open: 6 degrees of freedom, dimension 3, params
    // 1,0,0,0, and an empty title and keyword.
    fil->numnodes = fil->numelems = 0;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->numcsys = 0;
    fil->params[0] = 1;
    fil->params[1] = fil->params[2] = fil->params[3] = 0;
    fil->title[0] = '\0';
    fil->keyword[0] = '\0';
    // Every container is begun before any result is tested. When the test below fails,
    // vdm_D3DFilOpen calls FreeModel, which ends just the objects that exist.
    fil->nodehash = vsy_IntHashBegin();
    fil->elemmembers = vsy_HashTableBegin();
    fil->elemsets = vsy_HashTableBegin();
    fil->nodemembers = vsy_HashTableBegin();
    fil->nodesets = vsy_HashTableBegin();
    fil->partsets = vsy_IntHashBegin();
    fil->csys = vsy_HashTableBegin();
    fil->sections = vsy_HashTableBegin();
    fil->parts = vsy_HashTableBegin();
    fil->generated = vsy_DictionaryBegin();
    fil->materials = vsy_HashTableBegin();
    fil->sprops = vsy_ListBegin();
    fil->rcases = vsy_HashTableBegin();
    fil->lcases = vsy_HashTableBegin();
    fil->mcases = vsy_HashTableBegin();
    fil->curves = vsy_HashTableBegin();
    fil->transforms = vsy_HashTableBegin();
    fil->connect = vis_ConnectBegin();
    fil->gridfun = vis_GridFunBegin();
    fil->nodeids = vis_IdTranBegin();
    fil->elemids = vis_IdTranBegin();
    fil->gprop = vis_GPropBegin();
    fil->termnodes = vsy_IntVecBegin();
    fil->termtags = vsy_IntVecBegin();
    fil->termcoefs = vsy_DblVecBegin();
    fil->card = vdm_D3DFilCardBegin();
    fil->unhandled = vis_IdTranBegin();
    // Include flags and scale factors start at zero for each open.
    for (int& value : fil->include)
        value = 0;
    for (double& factor : fil->scale)
        factor = 0.0;
    fil->hasorient = fil->haspins = 0;
    fil->numunhandled = 0;
    // True only when every object was created; a single failed creation gives false.
    return fil->nodehash && fil->elemmembers && fil->elemsets && fil->nodemembers && fil->nodesets &&
           fil->partsets && fil->csys && fil->sections && fil->parts && fil->generated && fil->materials &&
           fil->sprops && fil->rcases && fil->lcases && fil->mcases && fil->curves && fil->transforms &&
           fil->connect && fil->gridfun && fil->nodeids && fil->elemids && fil->gprop && fil->termnodes &&
           fil->termtags && fil->termcoefs && fil->card && fil->unhandled;
}

// A nonzero openformat marks an open library. Otherwise this reports "Library not open" with
// SYS_ERROR_OPERATION and returns false.
bool NeedOpen(vdm_D3DFil* fil, const char* name)
{
    if (fil->openformat != 0)
        return true;
    Fail(fil, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

void CloseOpen(vdm_D3DFil* fil)
{
    // The append plex goes first, then the append boundary and dataset count are reset. Clearing
    // openformat makes later calls treat the library as closed before the model is freed.
    EndObject(fil->plex, vdm_PlexEnd);
    fil->appendboundary = 0;
    fil->numdatasets = 0;
    fil->openformat = 0;
    FreeModel(fil);
}

// The global property and the title's place in the solution property.
void FillGlobal(vdm_D3DFil* fil)
{
    vis_GPropSetValuec(fil->gprop, 3, fil->title);
    vis_GPropSetValuec(fil->gprop, 5, "LS/DYNA");
    vis_GPropSetValuei(fil->gprop, 2, VDM_D3DFIL_TYPE);
    // The title is copied to value 19 of the solution property only when it is non-empty and a
    // solution property is returned.
    if (fil->title[0] != '\0') {
        if (vis_SProp* sprop = vdm_D3DFil_SolutionProperty(fil))
            vis_SPropSetValuec(sprop, 19, fil->title);
    }
}

// ------------------------------------------------------------------ interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot casts the owner back and forwards its arguments to the public function of the same
    // name, so the data-function table can call the library through a void pointer.
    vdm_D3DFilSetMode(Fil(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_D3DFilSetOptions(Fil(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_D3DFilOpen(Fil(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_D3DFilClose(Fil(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_D3DFilGetNumEntities(Fil(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_D3DFilReadDataset(Fil(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_D3DFilSetStatus(Fil(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_D3DFilAppend(Fil(owner), fileName, type);
}

int SlotError(void* owner)
{
    // The error is read through the generic object-error call on the owner itself, not through a
    // library function.
    return vsy_ObjectErrorB(owner);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_D3DFilWriteModel(Fil(owner), model);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_D3DFil* fil = Fil(owner);
    // The four integers are kept in statusints and later passed to vdm_PlexAppendFile by
    // vdm_D3DFilAppend.
    fil->statusints[0] = a;
    fil->statusints[1] = b;
    fil->statusints[2] = c;
    fil->statusints[3] = d;
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_D3DFilGetConnect(Fil(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_D3DFilGetInteger(Fil(owner), type, values);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_D3DFilGetString(Fil(owner), type, text);
}

} // namespace

// ------------------------------------------------------------------ life cycle

vdm_D3DFil* vdm_D3DFilBegin()
{
    // The object starts zeroed, with status 1, 6 degrees of freedom and dimension 3. If the
    // library cannot be created, the object is freed and null is returned.
    auto* fil = static_cast<vdm_D3DFil*>(vsy_Malloc(sizeof(vdm_D3DFil)));
    if (!fil) {
        vsy_ErrorReport("D3DFil", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *fil = vdm_D3DFil{};
    fil->status = 1;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->library = vdm_LibraryBegin();
    if (!fil->library) {
        vsy_Free(fil);
        vsy_ErrorReport("D3DFil", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return fil;
}

void vdm_D3DFilEnd(vdm_D3DFil* fil)
{
    if (!fil)
        return;
    // An open library is closed first, which also drops the plex and append state. Otherwise
    // FreeModel ends just whatever a failed open left behind. The plex and library go last.
    if (fil->openformat != 0)
        CloseOpen(fil);
    else
        FreeModel(fil);
    EndObject(fil->plex, vdm_PlexEnd);
    EndObject(fil->library, vdm_LibraryEnd);
    vsy_Free(fil);
}

void vdm_D3DFilDataFun(vdm_D3DFil* fil, vdm_DataFun* df)
{
    // The table is cleared before filling. Define-dataset, write-dataset, define-attribute and
    // set-attribute-value get null slots; library-dataset and number-of-domains get no-ops.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, fil);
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
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

// ------------------------------------------------------------------ settings

void vdm_D3DFilSetMode(vdm_D3DFil* fil, int mode, int value)
{
    // Mode 1 is kept for appends, and mode 2 decides whether Close keeps the connect object. Any
    // other mode reports an enum error and changes nothing else.
    if (mode == 1) {
        fil->mode1 = value;
    } else if (mode == 2) {
        fil->keepconnect = value;
    } else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DFilSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_D3DFilSetOptions(vdm_D3DFil* fil, int flags)
{
    fil->options = flags;
    // doubleprec is 1 exactly when the VDM_D3DFIL_OPT_DOUBLE bit is set, e.g. flags with that bit
    // among others still give 1.
    fil->doubleprec = (flags & VDM_D3DFIL_OPT_DOUBLE) ? 1 : 0;
}

void vdm_D3DFilSetStatus(vdm_D3DFil* fil, int status)
{
    // Status can change only while closed. Status 2 makes the next open store the file name
    // without reading it.
    if (fil->openformat != 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_D3DFilSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    fil->status = status;
}

// ------------------------------------------------------------------ open and close

void vdm_D3DFilOpen(vdm_D3DFil* fil, int domain, const char* fileName, int type)
{
    // Several domains are refused before any state changes.
    if (domain > 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // Progress reads READING even when the open fails below. It becomes READ only after datasets
    // are defined.
    fil->progress = VDM_D3DFIL_READING;
    // Tested before anything changes: an open library keeps its model.
    if (fil->openformat != 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    // A null file name is treated as an empty string.
    if (!fileName)
        fileName = "";
    fil->progresstext[0] = '\0';
    if (!CreateModel(fil)) {
        FreeModel(fil);
        Fail(fil, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // A type of 0 or less defines the library with VDM_D3DFIL_TYPE. A library error frees the
    // model and passes the code on.
    vdm_LibraryDef(fil->library, fileName, type > 0 ? type : VDM_D3DFIL_TYPE);
    if (const int code = vsy_ObjectError(fil->library)) {
        FreeModel(fil);
        fil->ierr = code;
        return;
    }
    // Status 2 checks only that the name fits with its terminator, then records the type and name.
    // Nothing is read, e.g. a name of VDM_D3DFIL_PATH characters is refused.
    if (fil->status == 2) {
        if (std::strlen(fileName) >= static_cast<std::size_t>(VDM_D3DFIL_PATH)) {
            FreeModel(fil);
            Fail(fil, kOpen, SYS_ERROR_FILE, "File name too long");
            return;
        }
        fil->openformat = type;
        vsy_StringCopyN(fileName, fil->filename, VDM_D3DFIL_PATH);
        return;
    }
    int code = 0;
    // A nonzero code means the card reader could not open the file. The reader's problem text goes
    // into the report.
    vdm_D3DFilCardOpen(fil->card, fileName, &code);
    if (code != 0) {
        // The problem is taken before the model (and the card reader with it) is freed.
        vsy_ErrorReportf(kOpen, code, "%s, filename= %s", vdm_D3DFilCardProblem(fil->card), fileName);
        FreeModel(fil);
        fil->ierr = code;
        return;
    }
    // The notice for encrypted blocks is set before any input is read.
    vdm_D3DFilCardSetNotice(fil->card, vdm_D3DFil_EncryptedBlock, fil);
    // Only VDM_D3DFIL_TYPE passes here. A type of 0, which the library definition accepted by
    // substituting the default, is refused here after the file has opened.
    if (type != VDM_D3DFIL_TYPE) {
        FreeModel(fil);
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // openformat is set before reading, so the library counts as open even when reading fails.
    // Close then frees what was read.
    fil->openformat = VDM_D3DFIL_TYPE;
    vdm_D3DFil_ReadInput(fil);
    if (fil->ierr != 0) {
        // After a read error the model stays for Close, but the entity counts read as zero.
        fil->numnodes = 0;
        fil->numelems = 0;
        return;
    }
    FillGlobal(fil);
    // A failed dataset definition returns with the library open, numdatasets unset and progress
    // still READING.
    if (vdm_D3DFil_DefineDatasets(fil) != 0)
        return;
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    fil->progress = VDM_D3DFIL_READ;
}

void vdm_D3DFilClose(vdm_D3DFil* fil)
{
    if (!NeedOpen(fil, "vdm_D3DFilClose"))
        return;
    CloseOpen(fil);
}

void vdm_D3DFilAppend(vdm_D3DFil* fil, const char* fileName, int type)
{
    if (!NeedOpen(fil, "vdm_D3DFilAppend"))
        return;
    if (!fileName)
        fileName = "";
    int count = 0;
    // The first append records the library's current dataset count as the model's share. Later
    // appends keep that value, e.g. 12 model datasets stay 12 after several appends.
    vdm_LibraryGetNumDataset(fil->library, &count);
    if (!fil->plex)
        fil->numdatasets = count;
    // vdm_PlexAppendFile creates the plex on first use and moves appendboundary, the index from
    // which datasets come from appended files.
    if (const int code = vdm_PlexAppendFile(&fil->plex, &fil->appendboundary, fil->numdatasets, fil->mode1,
                                            fil->options, fil->statusints, 0, nullptr, fil->connect, fil->library,
                                            fileName, type, "vdm_D3DFilAppend"))
        fil->ierr = code;
}

// ------------------------------------------------------------------ queries

void vdm_D3DFilGetNumEntities(vdm_D3DFil* fil, int enttype, int* count)
{
    // Entity type 1 counts nodes and 4 counts elements. For any other type, count is left
    // unchanged.
    if (enttype == 1) {
        *count = fil->numnodes;
    } else if (enttype == 4) {
        *count = fil->numelems;
    } else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_D3DFilGetInteger(vdm_D3DFil* fil, int type, int* values)
{
    switch (type) {
    // Type 1 gives progress, -1 the number of unhandled entries, and -2 their line numbers. For
    // -2, values must hold numunhandled ints, e.g. 3 entries fill values[0..2] from ids 1..3.
    case 1:
        *values = fil->progress;
        return;
    case -1:
        *values = fil->numunhandled;
        return;
    case -2:
        for (int n = 1; n <= fil->numunhandled; ++n)
            vis_IdTranGetId(fil->unhandled, n, &values[n - 1]);
        return;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DFilGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_D3DFilGetString(vdm_D3DFil* fil, int type, char* text)
{
    if (type == 2) {
        // The whole progresstext buffer is copied, so text must have room for all of it.
        std::memcpy(text, fil->progresstext, sizeof fil->progresstext);
        return;
    }
    fil->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_D3DFilGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_D3DFilGetConnect(vdm_D3DFil* fil, vis_Connect** connect)
{
    *connect = fil->connect;
}

void vdm_D3DFilReadDataset(vdm_D3DFil* fil, int index, void* data)
{
    const char* const name = "vdm_D3DFilReadDataset";
    int count = 0;
    vdm_LibraryGetNumDataset(fil->library, &count);
    // Valid indexes run from 0 to the library's dataset count minus one; others set
    // SYS_ERROR_VALUE.
    if (index < 0 || index >= count) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Once files are appended, indexes at or past appendboundary are read from the plex. Lower
    // indexes come from the model.
    if (fil->plex && index >= fil->appendboundary) {
        if (const int code = vdm_PlexReadFile(fil->plex, index, 0, nullptr, data, nullptr, name))
            fil->ierr = code;
        return;
    }
    vdm_D3DFil_ReadModelDataset(fil, index, data);
}

void vdm_D3DFilWriteModel(vdm_D3DFil* fil, vis_Model* model)
{
    vis_D3DFwt* fwt = vis_D3DFwtBegin();
    if (!fwt) {
        Fail(fil, "vdm_D3DFilWriteModel", SYS_ERROR_MEMORY, "");
        return;
    }
    // The writer uses the stored file name, which vdm_D3DFilOpen fills only under status 2. A
    // writer error is copied into ierr.
    vis_D3DFwtWriteModel(fwt, model, fil->filename);
    if (fwt->ierr != 0)
        Fail(fil, "vdm_D3DFilWriteModel", fwt->ierr, "");
    vis_D3DFwtEnd(fwt);
}

// ------------------------------------------------------------------ reports and records

void vdm_D3DFil_ReportLocation(vdm_D3DFil* fil)
{
    char file[VDM_D3DFILCARD_PATH] = "";
    char card[VDM_D3DFILCARD_LINE] = "";
    int line = 0;
    if (fil->card) {
        vdm_D3DFilCardGetFileName(fil->card, file);
        vdm_D3DFilCardGetLineNumber(fil->card, &line);
        vdm_D3DFilCardGetLine(fil->card, 0, card);
    }
    vsy_ErrorReportf(nullptr, 0, "filename:%s, line:%d", file, line);
    vsy_ErrorReportf(nullptr, 0, "card image:%s", card);
}

void vdm_D3DFil_CardError(vdm_D3DFil* fil, int kind, const char* value)
{
    // Only kind 1 is reported; other kinds return with no error. A null value is shown as empty.
    if (kind != 1)
        return;
    fil->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(kOpen, SYS_ERROR_VALUE, "Improper value, keyword= %s, value= %s", fil->keyword, value ? value : "");
    vdm_D3DFil_ReportLocation(fil);
}

void vdm_D3DFil_CardErrorInt(vdm_D3DFil* fil, int value)
{
    // Sixteen bytes hold any int in decimal, e.g. -2147483648 needs eleven plus the terminator.
    char text[16];
    vsy_StringFormat(text, sizeof text, "%d", value);
    vdm_D3DFil_CardError(fil, 1, text);
}

void vdm_D3DFil_ReadError(vdm_D3DFil* fil, int code, const char* text)
{
    // Read errors are reported under the input-reading name, followed by the file, line and card
    // image.
    fil->ierr = code;
    vsy_ErrorReport("vdm_D3DFil_ReadInput", code, text);
    vdm_D3DFil_ReportLocation(fil);
}

void vdm_D3DFil_UnhandledKeyword(vdm_D3DFil* fil)
{
    int line = 0;
    vdm_D3DFilCardGetLineNumber(fil->card, &line);
    // Line numbers are stored at ids 1, 2, 3 and so on. The count grows only when the store
    // succeeded, so a failed store leaves that id for the next call.
    vis_IdTranSetId(fil->unhandled, fil->numunhandled + 1, line);
    if (vsy_ObjectError(fil->unhandled) == 0)
        ++fil->numunhandled;
}

void vdm_D3DFil_UnhandledCard(vdm_D3DFil* fil)
{
    // An unhandled card is recorded the same way as an unhandled keyword, by its line number.
    vdm_D3DFil_UnhandledKeyword(fil);
}
