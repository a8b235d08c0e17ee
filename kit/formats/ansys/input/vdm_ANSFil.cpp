// The ANSYS input library object: its life cycle, the interface slots, opening and closing,
// the queries, the error and warning reports of the reading, and the model datasets.
#include "kit/formats/ansys/input/vdm_ANSFil.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSNumbers.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/writers/ansys/vis_ANSFwt.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Reporting name shared by the opening and by the reading reports, which run inside an open.
const char* const kOpen = "vdm_ANSFilOpen";

// Identifiers the library fills itself.
enum { kParameters = 1012, kTexts = 1013, kElemSetId = 1019, kNodeSetId = 1021, kThickness = 1050 };

// Model dataset flags (kit/datasets/vdm_LibraryDef.h).
enum {
    // Node and element flags reuse the same bit values because they go to separate arguments of
    // vdm_LibraryDefModel.
    kNodeSystems = 0x1,
    kNodeDouble = 0x10,
    kElemIds = 0x1,
    kElemMatSystems = 0x4,
    kElemSpec = 0x10,
    kElemTwoD = 0x20,
    kElemParts = 0x400,
    kElemThickness = 0x800,
    kElemOrient = 0x1000
};

vdm_ANSFil* Fil(void* owner)
{
    return static_cast<vdm_ANSFil*>(owner);
}

void Fail(vdm_ANSFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// An opentype of 0 means the library is not open; the check sets ierr and reports when it fails.
bool NeedOpen(vdm_ANSFil* fil, const char* name)
{
    if (fil->opentype != 0)
        return true;
    Fail(fil, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Nulls the member after ending it, so that a later ClearModel or vdm_ANSFilEnd skips it instead
// of ending it twice.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// These adapters give each end function the untyped signature that the ForEach calls of the
// containers take.
void EndIdTran(void* o)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(o));
}
void EndCoordSys(void* o)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(o));
}
void EndEProp(void* o)
{
    vis_EPropEnd(static_cast<vis_EProp*>(o));
}
void EndMProp(void* o)
{
    vis_MPropEnd(static_cast<vis_MProp*>(o));
}
void EndTCurve(void* o)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(o));
}
void EndRCase(void* o)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(o));
}
void EndLCase(void* o)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(o));
}
void EndSProp(void* o)
{
    vis_SPropEnd(static_cast<vis_SProp*>(o));
}
void EndMCase(void* o)
{
    vis_MCaseEnd(static_cast<vis_MCase*>(o));
}
void FreeBlock(void* o)
{
    vsy_Free(o);
}
// A real record owns its values array, so both go.
void FreeReal(void* o)
{
    auto* real = static_cast<vdm_ANSFilReal*>(o);
    vsy_Free(real->values);
    vsy_Free(real);
}

// Ends each stored object first when a function is given, then either ends the table or only
// clears it so the next open can reuse it.
void EmptyTable(vsy_HashTable*& table, vsy_ObjectFunc endObject, bool end)
{
    if (!table)
        return;
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    if (end) {
        vsy_HashTableEnd(table);
        table = nullptr;
    } else {
        vsy_HashTableClear(table);
    }
}

void EmptyDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject, bool end)
{
    if (!dict)
        return;
    if (endObject)
        vsy_DictionaryForEach(dict, endObject);
    if (end) {
        vsy_DictionaryEnd(dict);
        dict = nullptr;
    } else {
        vsy_DictionaryClear(dict);
    }
}

// Everything a reading builds, emptied for the next open (or ended).
void ClearModel(vdm_ANSFil* fil, bool end)
{
    EmptyTable(fil->coordsys, nullptr, end); // the systems belong to the name dictionary
    // The coordinate systems are ended here, once, through the dictionary that owns them.
    EmptyDictionary(fil->csysnames, EndCoordSys, end);
    EmptyTable(fil->types, FreeBlock, end);
    EmptyTable(fil->reals, FreeReal, end);
    EmptyTable(fil->nodecomps, EndIdTran, end);
    EmptyTable(fil->elemcomps, EndIdTran, end);
    // Nothing is ended for the entries of these name dictionaries; only the dictionaries are
    // emptied.
    EmptyDictionary(fil->nodecompnames, nullptr, end);
    EmptyDictionary(fil->elemcompnames, nullptr, end);
    EmptyDictionary(fil->parameters, FreeBlock, end);
    EmptyDictionary(fil->combinations, nullptr, end);
    EmptyTable(fil->sections, EndEProp, end);
    EmptyTable(fil->eprops, EndEProp, end);
    EmptyTable(fil->mprops, EndMProp, end);
    EmptyTable(fil->tcurves, EndTCurve, end);
    EmptyTable(fil->temptables, FreeReal, end);
    EmptyDictionary(fil->matdata, FreeReal, end);
    EmptyDictionary(fil->temptexts, nullptr, end);
    // Units are ended on every clear, not only at the end.
    EndObject(fil->units, vis_UnitsEnd);
    EmptyTable(fil->rcases, EndRCase, end);
    EmptyTable(fil->lcases, EndLCase, end);
    EmptyTable(fil->mcases, EndMCase, end);
    // Only the pointer is reset; the objects ended are those held in mcases.
    fil->mcase = nullptr;
    fil->cureqn = fil->cerunning = 0;
    if (fil->cpsets) {
        if (end) {
            vsy_IntHashEnd(fil->cpsets);
            fil->cpsets = nullptr;
        } else {
            vsy_IntHashClear(fil->cpsets);
        }
    }
    if (fil->sprops) {
        vsy_ListForEach(fil->sprops, EndSProp);
        if (end) {
            vsy_ListEnd(fil->sprops);
            fil->sprops = nullptr;
        } else {
            vsy_ListClear(fil->sprops);
        }
    }
    EndObject(fil->nodesel, vis_GroupEnd);
    EndObject(fil->elemsel, vis_GroupEnd);
    fil->nodeselmade = fil->elemselmade = 0;
    fil->numrcases = fil->numlcases = 0;
    fil->currcase = nullptr;
    fil->curlcase = nullptr;
    std::memset(fil->outpr, 0, sizeof fil->outpr);
    std::memset(fil->outres, 0, sizeof fil->outres);
    std::memset(fil->dofs, 0, sizeof fil->dofs);
    fil->numfunctions = fil->numtemptables = 0;
    fil->lastreal = fil->cursection = 0;
    fil->cmsmodes = 0;
    fil->cmsfreq[0] = fil->cmsfreq[1] = 0.0;
    if (fil->propids) {
        if (end) {
            vsy_IntHashEnd(fil->propids);
            fil->propids = nullptr;
        } else {
            vsy_IntHashClear(fil->propids);
        }
    }
    fil->numnodecomps = fil->numelemcomps = 0;
    // The destructor is called explicitly and the storage then released with vsy_Free.
    for (vdm_ANSNumbers** numbers : {&fil->nodenumbers, &fil->elemnumbers}) {
        if (*numbers) {
            (*numbers)->~vdm_ANSNumbers();
            vsy_Free(*numbers);
            *numbers = nullptr;
        }
    }
    fil->nodenumbered = fil->elemnumbered = -1;
    fil->numblocks = fil->nextblock = 0;
}

void CloseOpen(vdm_ANSFil* fil)
{
    // Ending the appended files' plex and resetting ownbase and numdatasets makes later reads see
    // no datasets, while the model built by the reading stays until the next open or the end.
    if (fil->io)
        vdm_ANSFilioClose(fil->io);
    EndObject(fil->plex, vdm_PlexEnd);
    fil->ownbase = 0;
    fil->numdatasets = 0;
    fil->opentype = 0;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot below casts the owner registered by vdm_DataFunSetObj back to the library object
    // and forwards to the public function of the same role.
    vdm_ANSFilSetMode(Fil(owner), mode, value);
}
void SlotSetOptions(void* owner, int flags)
{
    vdm_ANSFilSetOptions(Fil(owner), flags);
}
void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_ANSFilOpen(Fil(owner), domain, fileName, type);
}
void SlotClose(void* owner)
{
    vdm_ANSFilClose(Fil(owner));
}
void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_ANSFilGetNumEntities(Fil(owner), enttype, count);
}
void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_ANSFilReadDataset(Fil(owner), index, data);
}
void SlotSetStatus(void* owner, int status)
{
    vdm_ANSFilSetStatus(Fil(owner), status);
}
void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_ANSFilAppend(Fil(owner), fileName, type);
}
int SlotError(void* owner)
{
    // The error slot asks the object's error directly instead of going through the library object.
    return vsy_ObjectErrorB(owner);
}
void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_ANSFilWriteModel(Fil(owner), model);
}
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_ANSFilSetParams(Fil(owner), a, b, c, d);
}
void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_ANSFilGetConnect(Fil(owner), connect);
}
void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_ANSFilGetInteger(Fil(owner), type, values);
}
void SlotGetString(void* owner, int type, char* text)
{
    vdm_ANSFilGetString(Fil(owner), type, text);
}
} // namespace

// ---------------------------------------------------------------- life cycle

vdm_ANSFil* vdm_ANSFilBegin()
{
    auto* fil = static_cast<vdm_ANSFil*>(vsy_Malloc(sizeof(vdm_ANSFil)));
    if (!fil) {
        vsy_ErrorReport("ANSFil", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *fil = vdm_ANSFil{};
    // Defaults of an unopened library; vdm_ANSFilOpen sets dimension, numdof and analysis to the
    // same values again.
    fil->status = 1;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->analysis = 1;
    fil->io = vdm_ANSFilioBegin();
    fil->library = vdm_LibraryBegin();
    fil->connect = vis_ConnectBegin();
    fil->gridfun = vis_GridFunBegin();
    fil->gprop = vis_GPropBegin();
    fil->nodeids = vis_IdTranBegin();
    fil->elemids = vis_IdTranBegin();
    fil->elemnodes = static_cast<int*>(vsy_MallocArray(VDM_ANSFIL_MAXNODES + 64, sizeof(int)));
    bool made = true;
    // The Begin call runs before `&& made` is tested, so every container is still attempted after
    // a failure and is either made or null for the cleanup below.
    for (vsy_HashTable** table : {&fil->coordsys, &fil->types, &fil->reals, &fil->nodecomps, &fil->elemcomps,
                                  &fil->sections, &fil->eprops, &fil->mprops, &fil->tcurves, &fil->temptables,
                                  &fil->rcases, &fil->lcases, &fil->mcases})
        made = (*table = vsy_HashTableBegin()) != nullptr && made;
    for (vsy_Dictionary** dict : {&fil->csysnames, &fil->nodecompnames, &fil->elemcompnames, &fil->parameters,
                                  &fil->combinations, &fil->matdata, &fil->temptexts})
        made = (*dict = vsy_DictionaryBegin()) != nullptr && made;
    fil->propids = vsy_IntHashBegin();
    fil->sprops = vsy_ListBegin();
    fil->cpsets = vsy_IntHashBegin();
    made = made && fil->cpsets;
    made = made && fil->sprops;
    // Zeroed so that its values pointer starts null.
    fil->curtemps = static_cast<vdm_ANSFilReal*>(vsy_Malloc(sizeof(vdm_ANSFilReal)));
    if (fil->curtemps)
        *fil->curtemps = vdm_ANSFilReal{};
    made = made && fil->curtemps;
    // On any failure vdm_ANSFilEnd releases what was made; its end helpers skip null members.
    if (!made || !fil->propids || !fil->io || !fil->library || !fil->connect || !fil->gridfun || !fil->gprop || !fil->nodeids ||
        !fil->elemids || !fil->elemnodes) {
        vsy_ErrorReport("ANSFil", SYS_ERROR_MEMORY, "Creation Failure");
        vdm_ANSFilEnd(fil);
        return nullptr;
    }
    // The io reads with the parameters dictionary; vdm_ANSFilOpen hands it over again after each
    // io open.
    vdm_ANSFilioSetParams(fil->io, fil->parameters);
    return fil;
}

void vdm_ANSFilEnd(vdm_ANSFil* fil)
{
    if (!fil)
        return;
    // An open library is closed first, so its io and plex go before the model is ended.
    if (fil->opentype != 0)
        CloseOpen(fil);
    ClearModel(fil, true);
    // Nulled already by CloseOpen after an open; EndObject then does nothing.
    EndObject(fil->plex, vdm_PlexEnd);
    EndObject(fil->io, vdm_ANSFilioEnd);
    EndObject(fil->library, vdm_LibraryEnd);
    // With mode 2 set nonzero the connect object is left to whoever fetched it through
    // vdm_ANSFilGetConnect; the pointer is dropped either way.
    if (fil->keepconnect == 0)
        EndObject(fil->connect, vis_ConnectEnd);
    fil->connect = nullptr;
    EndObject(fil->gridfun, vis_GridFunEnd);
    EndObject(fil->gprop, vis_GPropEnd);
    EndObject(fil->nodeids, vis_IdTranEnd);
    EndObject(fil->elemids, vis_IdTranEnd);
    vsy_Free(fil->warnings.codes);
    vsy_Free(fil->warnings.lines);
    vsy_Free(fil->blockends);
    vsy_Free(fil->blocklines);
    vsy_Free(fil->elemnodes);
    if (fil->curtemps) {
        vsy_Free(fil->curtemps->values);
        vsy_Free(fil->curtemps);
    }
    vsy_Free(fil);
}

void vdm_ANSFilDataFun(vdm_ANSFil* fil, vdm_DataFun* df)
{
    // The table is cleared before the library object is registered as owner, so no slot of an
    // earlier owner remains.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, fil);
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
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

// ---------------------------------------------------------------- settings

void vdm_ANSFilSetMode(vdm_ANSFil* fil, int mode, int value)
{
    // Mode 1 is passed on to vdm_PlexAppendFile; mode 2 decides whether vdm_ANSFilEnd ends the
    // connect object.
    if (mode == 1) {
        fil->mode1 = value;
    } else if (mode == 2) {
        fil->keepconnect = value;
    } else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ANSFilSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_ANSFilSetOptions(vdm_ANSFil* fil, int flags)
{
    fil->options = flags;
    // doubleprec adds kNodeDouble in vdm_ANSFil_DefineDatasets and is passed to the
    // coordinate-system definition and to model reading.
    fil->doubleprec = (flags & VDM_ANSFIL_OPT_DOUBLE) ? 1 : 0;
    fil->bodyparts = (flags & VDM_ANSFIL_OPT_BODYPARTS) ? 1 : 0;
}

void vdm_ANSFilSetStatus(vdm_ANSFil* fil, int status)
{
    // Allowed only before the first vdm_ANSFilOpen call: that call sets readstatus to reading even
    // when it fails, so afterwards every status change is refused.
    if (fil->opentype != 0 || fil->readstatus != VDM_ANSFIL_CREATED) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_ANSFilSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    fil->status = status;
}

void vdm_ANSFilSetParams(vdm_ANSFil* fil, int a, int b, int c, int d)
{
    // The four values are handed to vdm_PlexAppendFile on every append.
    fil->params[0] = a;
    fil->params[1] = b;
    fil->params[2] = c;
    fil->params[3] = d;
}

// ---------------------------------------------------------------- open and close

void vdm_ANSFilOpen(vdm_ANSFil* fil, int domain, const char* fileName, int type)
{
    // Rejected before readstatus changes, so this failure leaves the library in its created state.
    if (domain > 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // Stays at reading unless both the reading and the dataset definition succeed below.
    fil->readstatus = VDM_ANSFIL_READING;
    if (fil->opentype != 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The containers are cleared, not ended, so this object keeps them for the new reading.
    ClearModel(fil, false);
    fil->numnodes = fil->numelems = 0;
    fil->dimension = 3;
    fil->numdof = 6;
    fil->analysis = 1;
    fil->twod = 0;
    fil->title[0] = fil->subtitle[0][0] = fil->subtitle[1][0] = '\0';
    fil->warnings.count = 0;
    vdm_LibraryDef(fil->library, fileName, type);
    if (const int code = vsy_ObjectError(fil->library)) {
        fil->ierr = code;
        return;
    }
    // With status 2 the file is only recorded: opentype is set and the name kept for
    // vdm_ANSFilWriteModel, nothing is read and no datasets are defined.
    if (type == VDM_ANSFIL_TYPE && fil->status == 2) {
        fil->opentype = VDM_ANSFIL_TYPE;
        vsy_StringCopyN(fileName, fil->filename, VDM_ANSFIL_PATH);
        return;
    }
    int code = 0;
    // The io is opened before the type is checked, so a wrong type has to close it again.
    vdm_ANSFilioOpen(fil->io, fileName, &code);
    if (code != 0) {
        fil->ierr = code;
        vsy_ErrorReportf(kOpen, code, "filename= %s", fileName);
        return;
    }
    vdm_ANSFilioSetParams(fil->io, fil->parameters);
    if (type != VDM_ANSFIL_TYPE) {
        vdm_ANSFilioClose(fil->io);
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    fil->opentype = VDM_ANSFIL_TYPE;
    // On a failed reading opentype stays set, so vdm_ANSFilClose still works, but the entity
    // counts read as zero.
    if (vdm_ANSFil_ReadInput(fil) != 0) {
        fil->numnodes = fil->numelems = 0;
        return;
    }
    if (vdm_ANSFil_DefineDatasets(fil) != 0)
        return;
    // Counted only after the definitions succeed, so a failed definition leaves numdatasets at 0.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    fil->readstatus = VDM_ANSFIL_OPENED;
}

void vdm_ANSFilClose(vdm_ANSFil* fil)
{
    if (!NeedOpen(fil, "vdm_ANSFilClose"))
        return;
    CloseOpen(fil);
}

void vdm_ANSFilAppend(vdm_ANSFil* fil, const char* fileName, int type)
{
    const char* const name = "vdm_ANSFilAppend";
    if (!NeedOpen(fil, name))
        return;
    if (!fileName)
        fileName = "";
    // Counted first so that the appended files' datasets are numbered after the library's own;
    // ownbase then marks where they start for vdm_ANSFilReadDataset.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    if (const int code = vdm_PlexAppendFile(&fil->plex, &fil->ownbase, fil->numdatasets, fil->mode1, fil->options,
                                            fil->params, 0, nullptr, fil->connect, fil->library, fileName, type,
                                            name)) {
        fil->ierr = code;
        return;
    }
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
}

// ---------------------------------------------------------------- fields

int vdm_ANSFil_Int(vdm_ANSFil* fil, int i)
{
    // The field helpers return 0 unless the io writes the value.
    int v = 0;
    vdm_ANSFilioFieldInt(fil->io, i, &v);
    return v;
}

double vdm_ANSFil_Real(vdm_ANSFil* fil, int i)
{
    double v = 0.0;
    vdm_ANSFilioFieldDouble(fil->io, i, &v);
    return v;
}

int vdm_ANSFil_Kind(vdm_ANSFil* fil, int i)
{
    int kind = 0;
    vdm_ANSFilioFieldType(fil->io, i, &kind);
    return kind;
}

int vdm_ANSFil_NumFields(vdm_ANSFil* fil)
{
    int n = 0;
    vdm_ANSFilioNumFields(fil->io, &n);
    return n;
}

// ---------------------------------------------------------------- queries

void vdm_ANSFilGetNumEntities(vdm_ANSFil* fil, int enttype, int* count)
{
    // Type 1 counts nodes and type 4 counts elements; other types set SYS_ERROR_ENUM and leave the
    // count unchanged.
    if (enttype == 1) {
        *count = fil->numnodes;
    } else if (enttype == 4) {
        *count = fil->numelems;
    } else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ANSFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_ANSFilGetInteger(vdm_ANSFil* fil, int type, int* values)
{
    const vdm_ANSFilWarnings& w = fil->warnings;
    switch (type) {
    // Type -1 gives the warning count; -2 and -3 fill the caller's array with each warning's line
    // or code, so that array must first be sized from -1.
    case 1: *values = fil->readstatus; return;
    case -1: *values = w.count; return;
    case -2:
    case -3:
        for (int n = 0; n < w.count; ++n)
            values[n] = type == -2 ? w.lines[n] : w.codes[n];
        return;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ANSFilGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_ANSFilGetString(vdm_ANSFil* fil, int type, char* text)
{
    if (type == 2) {
        // Copies the whole progress buffer, so text must be at least that large.
        std::memcpy(text, fil->progress, sizeof fil->progress);
        return;
    }
    fil->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_ANSFilGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_ANSFilGetConnect(vdm_ANSFil* fil, vis_Connect** connect)
{
    *connect = fil->connect;
}

void vdm_ANSFilReadDataset(vdm_ANSFil* fil, int index, void* data)
{
    const char* const name = "vdm_ANSFilReadDataset";
    int count = 0;
    vdm_LibraryGetNumDataset(fil->library, &count);
    // Indices start at 0 and are checked against the library's current count, appended datasets
    // included.
    if (index < 0 || index >= count) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Indices from ownbase on belong to the appended files and are read through the plex.
    if (fil->plex && index >= fil->ownbase) {
        if (const int code = vdm_PlexReadFile(fil->plex, index, 0, nullptr, data, nullptr, name))
            fil->ierr = code;
        return;
    }
    if (const int code = vdm_ANSFil_ReadModelInfo(fil, index, data))
        fil->ierr = code;
}

void vdm_ANSFilWriteModel(vdm_ANSFil* fil, vis_Model* model)
{
    const char* const name = "vdm_ANSFilWriteModel";
    vis_ANSFwt* fwt = vis_ANSFwtBegin();
    if (!fwt) {
        Fail(fil, name, SYS_ERROR_MEMORY, "");
        return;
    }
    vis_ANSFwtSetParami(fwt, 1, 1);
    // The file name is set only by the status-2 branch of vdm_ANSFilOpen; the writer is ended
    // whether or not it failed.
    vis_ANSFwtWriteModel(fwt, model, fil->filename);
    if (const int code = vis_ANSFwtError(fwt))
        Fail(fil, name, code, "");
    vis_ANSFwtEnd(fwt);
}

// ---------------------------------------------------------------- reports of the reading

int vdm_ANSFil_Error(vdm_ANSFil* fil, const char* name, int code, const char* text)
{
    // After the main report, two further reports give the io's file name, its current line and the
    // card image; the code is returned so that callers can return it directly.
    fil->ierr = code;
    vsy_ErrorReport(name, code, text);
    char filename[VDM_ANSFILIO_PATH];
    char card[VDM_ANSFILIO_LINE + 1];
    int line = 0;
    vdm_ANSFilioFileName(fil->io, filename);
    vdm_ANSFilioGetLine(fil->io, 1, &line);
    vdm_ANSFilioCardImage(fil->io, card);
    char detail[VDM_ANSFILIO_PATH + 64];
    vsy_StringFormat(detail, sizeof detail, "filename:%s, line:%d", filename, line);
    vsy_ErrorReport(nullptr, 0, detail);
    char image[VDM_ANSFILIO_LINE + 32];
    vsy_StringFormat(image, sizeof image, "card image:%s", card);
    vsy_ErrorReport(nullptr, 0, image);
    return code;
}

int vdm_ANSFil_ErrorParam(vdm_ANSFil* fil, int code, const char* parameter)
{
    char text[2 * VDM_ANSFIL_KEYWORD + 32];
    vsy_StringFormat(text, sizeof text, "keyword= %s, parameter= %s", fil->keyword, parameter);
    return vdm_ANSFil_Error(fil, kOpen, code, text);
}

int vdm_ANSFil_ErrorValue(vdm_ANSFil* fil, const char* value)
{
    char text[2 * VDM_ANSFIL_KEYWORD + 48];
    vsy_StringFormat(text, sizeof text, "Improper value, keyword= %s, value= %s", fil->keyword, value);
    return vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_VALUE, text);
}

int vdm_ANSFil_Warning(vdm_ANSFil* fil, int code)
{
    vdm_ANSFilWarnings& w = fil->warnings;
    // Both arrays grow together, first to 64 entries and then doubling; for example the 65th
    // warning grows them from 64 to 128.
    if (w.count == w.capacity) {
        // Doubling beyond this would overflow an int.
        if (w.capacity > INT_MAX / 2) {
            Fail(fil, "vdm_ANSFil_Warning", SYS_ERROR_MEMORY, "Warnings");
            return SYS_ERROR_MEMORY;
        }
        const int capacity = w.capacity > 0 ? 2 * w.capacity : 64;
        // Each grown array is kept as soon as it exists, but capacity is raised only when both
        // have grown; on failure the warning is dropped.
        int* codes = static_cast<int*>(vsy_ReallocArray(w.codes, capacity, sizeof(int)));
        if (codes)
            w.codes = codes;
        int* lines = codes ? static_cast<int*>(vsy_ReallocArray(w.lines, capacity, sizeof(int))) : nullptr;
        if (lines)
            w.lines = lines;
        if (!codes || !lines) {
            Fail(fil, "vdm_ANSFil_Warning", SYS_ERROR_MEMORY, "Warnings");
            return SYS_ERROR_MEMORY;
        }
        w.capacity = capacity;
    }
    // Each warning records the io's current line next to its code.
    int line = 0;
    vdm_ANSFilioGetLine(fil->io, 1, &line);
    w.codes[w.count] = code;
    w.lines[w.count] = line;
    ++w.count;
    return 0;
}

// ---------------------------------------------------------------- datasets

int vdm_ANSFil_DefineDatasets(vdm_ANSFil* fil)
{
    vdm_Library* library = fil->library;
    vdm_LibraryDefCoordSys(fil->coordsys, library, fil->doubleprec);
    // With double precision the node flags are 0x11, otherwise 0x1; the element flags start at
    // 0x411 before the optional bits.
    const int nodeflags = fil->doubleprec ? kNodeSystems | kNodeDouble : kNodeSystems;
    int elemflags = kElemIds | kElemSpec | kElemParts;
    if (fil->elemsys)
        elemflags |= kElemMatSystems;
    if (fil->twod != 0)
        elemflags |= kElemTwoD;
    if (fil->orient)
        elemflags |= kElemOrient;
    if (fil->shells)
        elemflags |= kElemThickness;
    vdm_LibraryDefModel(fil->connect, library, nodeflags, elemflags);
    vdm_LibraryDefUnits(fil->units, library);
    // Component sets are defined only when the reading counted some.
    if (fil->numelemcomps > 0)
        vdm_LibraryDefSet(fil->elemcomps, library, kElemSetId);
    if (fil->numnodecomps > 0)
        vdm_LibraryDefSet(fil->nodecomps, library, kNodeSetId);
    vdm_LibraryDefGProp(fil->gprop, library);
    vdm_LibraryDefMProp(fil->mprops, library);
    vdm_LibraryDefEProp(fil->eprops, library);
    vdm_LibraryDefSProp(fil->sprops, library);
    vdm_LibraryDefTCurve(fil->tcurves, library);
    // Cases are numbered from 1 up to the counts the reading kept.
    for (int c = 1; c <= fil->numrcases; ++c)
        vdm_LibraryDefRCase(library, fil->rcases, c, fil->numnodes);
    for (int c = 1; c <= fil->numlcases; ++c)
        vdm_LibraryDefLCase(library, fil->lcases, c, 6, fil->numnodes, fil->numelems);
    if (fil->mcase)
        vdm_LibraryDefMCase(library, fil->mcases, 1);
    // The definitions above are not checked one by one; any failure among them is read from the
    // library's error here.
    if (const int code = vsy_ObjectError(library)) {
        Fail(fil, kOpen, code, "Datasets");
        return code;
    }
    return 0;
}

int vdm_ANSFil_ReadModelInfo(vdm_ANSFil* fil, int index, void* data)
{
    const char* const name = "vdm_ANSFilReadDataset";
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(fil->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(fil->library);
        Fail(fil, name, SYS_ERROR_VALUE, "idst");
        return SYS_ERROR_VALUE;
    }
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    // The caller's data is zero-filled first, so every entry the code below leaves alone reads 0.
    vdm_UtilFillData(data, length, datatype, 0);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The shared model reader serves the datasets it knows and sets served; only the rest are
    // filled by this library.
    if (const int code = vdm_DatasetReadModel(fil->connect, fil->coordsys, fil->nodecomps, fil->elemcomps, nullptr,
                                              fil->mprops, fil->eprops, fil->tcurves, fil->rcases, nullptr, fil->lcases,
                                              fil->mcases, nullptr, nullptr, fil->sprops, fil->gprop, fil->units, id, first, fil->doubleprec, data,
                                              length, &served)) {
        fil->ierr = code;
        return code;
    }
    if (served)
        return 0;
    // Needs at least 14 entries; entries 4 to 7 and 12 keep the zeros of the fill.
    if (id == kParameters && length >= 14) {
        int* values = static_cast<int*>(data);
        values[0] = fil->numnodes;
        values[1] = fil->numelems;
        values[2] = fil->dimension;
        values[3] = fil->numdof;
        values[8] = 1;
        values[9] = fil->analysis;
        values[10] = fil->twod;
        values[11] = 0;
        values[13] = VDM_ANSFIL_TYPE;
    } else if (id == kTexts) {
        vdm_UtilModelTexts(data, length, fil->title, "ANSYS", "", "", "");
    } else if (id == kThickness) {
        // Thickness values come from vdm_ANSFil_ReadThickness, whose result is returned as it
        // stands.
        return vdm_ANSFil_ReadThickness(fil, static_cast<double*>(data), length);
    }
    return 0;
}
