// The input-deck library object: its life cycle, the interface slots, opening and closing,
// the queries, the log of unrecognised entries and the keyword error reporter.
#include "kit/formats/abaqus/deck/vdm_ABAFil.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/maths/vsy_CSys.h"
#include "kit/maths/vsy_Calc.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"

// One entry of the log: its code, line number and five texts (offsets into the log's text
// block; -1 for none). Repeated file names and keywords share their text.
struct vdm_ABAFilLogEntry
{
    // One of the VDM_ABAFIL_LOG_* codes passed in by the Note functions.
    int code;
    // Taken from the reader when there is one; otherwise it stays 0.
    int line;
    std::int64_t text[5]; // card image, file name, keyword, parameter name, parameter value
};

// The entries grow by doubling from 64, and the text block by doubling from 4096 bytes.
struct vdm_ABAFilLog
{
    int count;
    int capacity;
    vdm_ABAFilLogEntry* entries;
    char* block; // the texts, each NUL-terminated
    // Bytes of the block in use; the next text is copied at this offset.
    std::int64_t used;
    std::int64_t size;
};

namespace {

// Every report from vdm_ABAFil_Report goes out under this name, whichever call raised it.
const char* const kOpen = "vdm_ABAFilOpen";
// The name of the scope record of a flat deck, and the initial scopename.
const char* const kAssembly = "Assembly";

// Recovers the object from the untyped owner pointer that the data function slots receive.
vdm_ABAFil* Fil(void* owner)
{
    return static_cast<vdm_ABAFil*>(owner);
}

// Records the error in ierr as well as reporting it, so callers can test fil->ierr afterwards.
void Fail(vdm_ABAFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// ------------------------------------------------------------------ the log

void LogClear(vdm_ABAFilLog* log)
{
    // Keeps both allocations for reuse; offsets held by the dropped entries are overwritten by the
    // next texts.
    log->count = 0;
    log->used = 0;
}

void LogFree(vdm_ABAFilLog* log)
{
    if (!log)
        return;
    vsy_Free(log->entries);
    vsy_Free(log->block);
    vsy_Free(log);
}

// The offset of a copy of the text in the log's block; the given earlier offset when it
// holds the same text; -1 without memory.
std::int64_t LogText(vdm_ABAFilLog* log, const char* text, std::int64_t earlier)
{
    // A null or empty text is stored as -1, which vdm_ABAFil_LogEntry returns as "".
    if (!text || !*text)
        return -1;
    // Only the same slot of the previous entry is compared. Ten unrecognised parameters on one
    // keyword line therefore store the file name and the keyword once.
    if (earlier >= 0 && std::strcmp(log->block + earlier, text) == 0)
        return earlier;
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text)) + 1;
    // The block doubles until the text fits: size 4096, used 4090 and a 20-byte text give 8192.
    if (log->used + n > log->size) {
        std::int64_t size = log->size > 0 ? log->size : 4096;
        while (size < log->used + n)
            size *= 2;
        // On failure the old block is kept and -2 tells the caller that memory ran out.
        char* block = static_cast<char*>(vsy_ReallocArray(log->block, size, 1));
        if (!block)
            return -2;
        log->block = block;
        log->size = size;
    }
    std::memcpy(log->block + log->used, text, static_cast<std::size_t>(n));
    log->used += n;
    return log->used - n;
}

// Appends one entry to the log that vdm_ABAFil_Root(fil) holds, with the current line, file and
// keyword. If memory runs out, ierr is set and no entry is added; texts already copied stay in the
// block unused.
void Record(vdm_ABAFil* fil, int code, const char* pname, const char* pvalue)
{
    vdm_ABAFilLog* log = vdm_ABAFil_Root(fil)->log;
    if (!log)
        return;
    if (log->count == log->capacity) {
        const int capacity = log->capacity > 0 ? 2 * log->capacity : 64;
        auto* entries =
            static_cast<vdm_ABAFilLogEntry*>(vsy_ReallocArray(log->entries, capacity, sizeof(vdm_ABAFilLogEntry)));
        // The entry count is only raised after both the array and every text are in place.
        if (!entries || capacity < log->capacity) {
            Fail(fil, "vdm_ABAFil_Note", SYS_ERROR_MEMORY, "Log");
            return;
        }
        log->entries = entries;
        log->capacity = capacity;
    }
    vdm_ABAFilLogEntry e = {};
    e.code = code;
    const vdm_ABAFilLogEntry* previous = log->count > 0 ? &log->entries[log->count - 1] : nullptr;
    vdm_ABAInp* inp = fil->inp;
    // Without a reader, the card image and the file name are empty and so stored as -1.
    const char* texts[5] = {inp ? vdm_ABAInpLineText(inp) : "", inp ? vdm_ABAInpFileName(inp) : "",
                            fil->keyword ? fil->keyword : "", pname, pvalue};
    if (inp)
        vdm_ABAInpLineNumber(inp, 1, &e.line);
    for (int k = 0; k < 5; ++k) {
        // Only the file name (k = 1) and the keyword (k = 2) are shared with the previous entry;
        // card images and parameter texts are always copied.
        e.text[k] = LogText(log, texts[k], previous && (k == 1 || k == 2) ? previous->text[k] : -1);
        if (e.text[k] == -2) {
            Fail(fil, "vdm_ABAFil_Note", SYS_ERROR_MEMORY, "Log");
            return;
        }
    }
    log->entries[log->count++] = e;
}

// ------------------------------------------------------------------ model objects

void EndIdTran(void* idtran)
{
    // These End adapters take untyped pointers, so they can be given to vsy_HashTableForEach,
    // vsy_DictionaryForEach or vsy_ListForEach to end each stored object.
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

void EndElemDat(void* elemdat)
{
    vis_ElemDatEnd(static_cast<vis_ElemDat*>(elemdat));
}

void EndEProp(void* eprop)
{
    vis_EPropEnd(static_cast<vis_EProp*>(eprop));
}

void EndMProp(void* mprop)
{
    vis_MPropEnd(static_cast<vis_MProp*>(mprop));
}

void EndTCurve(void* curve)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(curve));
}

void EndDblVec(void* vec)
{
    vsy_DblVecEnd(static_cast<vsy_DblVec*>(vec));
}

void EndPropSet(void* set)
{
    vsy_PropSetEnd(static_cast<vsy_PropSet*>(set));
}

// Parts are stored as vdm_ABAFil objects of their own and are ended in full.
void EndPart(void* part)
{
    vdm_ABAFilEnd(static_cast<vdm_ABAFil*>(part));
}

void EndASurf(void* asurf)
{
    vis_ASurfEnd(static_cast<vis_ASurf*>(asurf));
}

void EndMCase(void* mcase)
{
    vis_MCaseEnd(static_cast<vis_MCase*>(mcase));
}

void EndLCase(void* lcase)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(lcase));
}

void EndRCase(void* rcase)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(rcase));
}

void EndICase(void* icase)
{
    vis_ICaseEnd(static_cast<vis_ICase*>(icase));
}

void EndSProp(void* sprop)
{
    vis_SPropEnd(static_cast<vis_SProp*>(sprop));
}

void EndCPair(void* cpair)
{
    vis_CPairEnd(static_cast<vis_CPair*>(cpair));
}

void FreeText(void* text)
{
    vsy_Free(text);
}

// An instance record owns its two names and its three integer hashes.
void EndInstance(void* record)
{
    auto* instance = static_cast<vdm_ABAFilInstance*>(record);
    vsy_Free(instance->name);
    vsy_Free(instance->partname);
    vsy_IntHashEnd(instance->nodehash);
    vsy_IntHashEnd(instance->elemhash);
    vsy_IntHashEnd(instance->systems);
    vsy_Free(instance);
}

// The pointer is nulled, so a later DestroyModel or Destruct passes over it.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// With a null function only the container is ended; the stored values are left as they are.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

void EndDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject)
{
    if (!dict)
        return;
    if (endObject)
        vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryEnd(dict);
    dict = nullptr;
}

// Returns null when creation fails; CreateModel tests every result.
vsy_Dictionary* NameDictionary()
{
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    if (dict)
        vsy_DictionarySetParami(dict, 2, 1);
    return dict;
}

// The old text is always freed. The field ends up null for null input and also when the copy
// fails, which vdm_ABAFilOpen tests on filename.
void SetText(char*& field, const char* text)
{
    vsy_Free(field);
    field = text ? vsy_StringDup(text) : nullptr;
}

// Everything an open creates and a close frees.
void DestroyModel(vdm_ABAFil* fil)
{
    // With keepconnect (mode 2) nonzero, the connectivity is left to whoever fetched it; the
    // pointer is dropped in both cases.
    if (fil->keepconnect == 0)
        EndObject(fil->connect, vis_ConnectEnd);
    fil->connect = nullptr;
    EndObject(fil->gridfun, vis_GridFunEnd);
    EndObject(fil->gprop, vis_GPropEnd);
    EndTable(fil->nodesets, EndIdTran);
    EndDictionary(fil->nodesetnames, nullptr);
    EndTable(fil->elemsets, EndIdTran);
    EndDictionary(fil->elemsetnames, nullptr);
    EndTable(fil->entsets, EndIdTran);
    EndDictionary(fil->surfaces, nullptr);
    EndDictionary(fil->surfweights, EndDblVec);
    EndTable(fil->asurfs, EndASurf);
    EndDictionary(fil->asurfnames, nullptr);
    EndDictionary(fil->interactions, nullptr);
    EndTable(fil->ties, EndPropSet);
    EndTable(fil->mcases, EndMCase);
    EndDictionary(fil->couplings, FreeText);
    SetText(fil->curcoupling, nullptr);
    EndTable(fil->cpairdefs, EndPropSet);
    EndDictionary(fil->cosim, nullptr);
    EndTable(fil->cpairs, EndCPair);
    // Counters go back to zero, so a later open numbers its objects afresh.
    fil->asurfcount = fil->tiecount = fil->mpccount = fil->cpairdefcount = fil->cosimcount = fil->cpaircount = 0;
    EndTable(fil->eprops, EndEProp);
    EndTable(fil->mprops, EndMProp);
    EndDictionary(fil->mpropnames, nullptr);
    EndTable(fil->tcurves, EndTCurve);
    EndDictionary(fil->tcurvenames, nullptr);
    EndObject(fil->calc, vsy_CalcEnd);
    // Only dblwork[0] and dblwork[1] are tested by CreateModel, but every slot is ended here.
    for (vsy_DblVec*& vec : fil->dblwork)
        EndObject(vec, vsy_DblVecEnd);
    EndTable(fil->csys, EndCoordSys);
    EndDictionary(fil->csysnames, nullptr);
    EndTable(fil->csysprops, EndPropSet);
    fil->curmaterial = nullptr;
    fil->cursection = nullptr;
    EndTable(fil->elemdat, EndElemDat);
    EndObject(fil->thickness, vis_StateEnd);
    EndObject(fil->csysinput, vsy_CSysEnd);
    EndObject(fil->csyscopy, vsy_CSysEnd);
    EndObject(fil->csystransform, vsy_CSysEnd);
    EndTable(fil->partnames, FreeText);
    EndObject(fil->partidnames, vsy_IntDictEnd);
    EndObject(fil->usertypes, vsy_IntDictEnd);
    for (int k = 0; k < fil->numusertypes; ++k)
        vsy_Free(fil->userrows[k].name);
    vsy_Free(fil->userrows);
    fil->userrows = nullptr;
    fil->numusertypes = 0;
    // Instances are ended before parts, and before the hash pointers are cleared below.
    EndDictionary(fil->instances, EndInstance);
    EndDictionary(fil->parts, EndPart);
    if (fil->parent) {
        // A part's own object owns its hashes; the main object's belong to "Assembly".
        EndObject(fil->nodehash, vsy_IntHashEnd);
        EndObject(fil->elemhash, vsy_IntHashEnd);
    }
    // In the main object these pointed into the "Assembly" record, which EndInstance has just
    // freed, so they are only cleared.
    fil->nodehash = nullptr;
    fil->elemhash = nullptr;
    fil->instance = nullptr;
    vsy_Free(fil->nodedefined);
    fil->nodedefined = nullptr;
    fil->nodedefinedcap = 0;
    SetText(fil->title, nullptr);
    if (fil->sprops) {
        vsy_ListForEach(fil->sprops, EndSProp);
        vsy_ListEnd(fil->sprops);
        fil->sprops = nullptr;
    }
    EndTable(fil->lcases, EndLCase);
    EndTable(fil->rcases, EndRCase);
    EndTable(fil->icases, EndICase);
    SetText(fil->stepname, nullptr);
    SetText(fil->stepdesc, nullptr);
    // Step, case and output state go back to the closed defaults.
    fil->stepcount = fil->stepbegun = fil->nlgeom = fil->nlstep = fil->tempfield = fil->radiation = 0;
    fil->bcremoved = fil->basemotion = fil->discipline = fil->procclass = 0;
    fil->steptime = 0.0;
    fil->lcasecount = fil->prevlcase = fil->templcase = fil->noloads = fil->rcasekey = 0;
    fil->nprint = fil->nfile = fil->outfreq = 0;
    SetText(fil->assemblyname, nullptr);
    SetText(fil->scopename, nullptr);
    SetText(fil->partname, nullptr);
    fil->numnodes = fil->numelems = 0;
    fil->nodesetcount = fil->elemsetcount = fil->entsetcount = fil->csyscount = 0;
    fil->epropcount = fil->mpropcount = fil->tcurvecount = 0;
    fil->partidcounter = fil->currentpartid = 0;
    fil->work = fil->copywork = 0;
    fil->inassembly = fil->ininstance = fil->inpart = fil->firstscan = 0;
    fil->systemon = 0;
    fil->scan = 0;
}

// Returns false if any creation failed. The objects already made are left in place for
// DestroyModel, which vdm_ABAFilOpen calls on false.
bool CreateModel(vdm_ABAFil* fil)
{
    fil->connect = vis_ConnectBegin();
    fil->gridfun = vis_GridFunBegin();
    fil->gprop = vis_GPropBegin();
    fil->nodesets = vsy_HashTableBegin();
    fil->nodesetnames = NameDictionary();
    fil->elemsets = vsy_HashTableBegin();
    fil->elemsetnames = NameDictionary();
    fil->entsets = vsy_HashTableBegin();
    fil->surfaces = NameDictionary();
    fil->surfweights = NameDictionary();
    fil->asurfs = vsy_HashTableBegin();
    fil->asurfnames = NameDictionary();
    fil->interactions = NameDictionary();
    fil->ties = vsy_HashTableBegin();
    fil->mcases = vsy_HashTableBegin();
    fil->couplings = NameDictionary();
    fil->cpairdefs = vsy_HashTableBegin();
    fil->cosim = NameDictionary();
    fil->cpairs = vsy_HashTableBegin();
    fil->eprops = vsy_HashTableBegin();
    fil->mprops = vsy_HashTableBegin();
    fil->mpropnames = NameDictionary();
    fil->tcurves = vsy_HashTableBegin();
    fil->tcurvenames = NameDictionary();
    for (vsy_DblVec*& vec : fil->dblwork)
        vec = vsy_DblVecBegin();
    fil->csys = vsy_HashTableBegin();
    fil->csysnames = NameDictionary();
    fil->csysprops = vsy_HashTableBegin();
    fil->elemdat = vsy_HashTableBegin();
    fil->csysinput = vsy_CSysBegin();
    fil->csyscopy = vsy_CSysBegin();
    fil->csystransform = vsy_CSysBegin();
    fil->partnames = vsy_HashTableBegin();
    fil->sprops = vsy_ListBegin();
    fil->lcases = vsy_HashTableBegin();
    fil->rcases = vsy_HashTableBegin();
    fil->icases = vsy_HashTableBegin();
    fil->scopename = vsy_StringDup(kAssembly);
    // A part's own object gets its own node and element hashes; the main object gets them from
    // StartScope.
    if (fil->parent) {
        fil->nodehash = vsy_IntHashBegin();
        fil->elemhash = vsy_IntHashBegin();
        if (!fil->nodehash || !fil->elemhash)
            return false;
    }
    // numdof and dimension are reset to the same values that vdm_ABAFil_Construct gives.
    fil->numdof = 6;
    fil->dimension = 3;
    fil->twodform = 0;
    fil->analysis[0] = fil->analysis[1] = fil->analysis[2] = 0;
    fil->hasthickness = fil->haslocalsys = fil->hassection = fil->hasorient = fil->hasquadratic = 0;
    fil->hasrelease = fil->hastempdep = 0;
    return fil->connect && fil->gridfun && fil->gprop && fil->nodesets && fil->nodesetnames && fil->elemsets &&
           fil->elemsetnames && fil->entsets && fil->surfaces && fil->surfweights && fil->asurfs &&
           fil->asurfnames && fil->interactions && fil->ties && fil->mcases && fil->couplings && fil->cpairdefs &&
           fil->cosim && fil->cpairs && fil->eprops && fil->mprops &&
           fil->mpropnames && fil->tcurves && fil->tcurvenames && fil->dblwork[0] && fil->dblwork[1] && fil->csys &&
           fil->csysnames && fil->csysprops && fil->elemdat && fil->csysinput && fil->csyscopy && fil->csystransform &&
           fil->partnames && fil->sprops && fil->lcases && fil->rcases && fil->icases && fil->scopename;
}

// The scope of a flat deck: the record "Assembly", whose hashes are the main model's.
bool StartScope(vdm_ABAFil* fil)
{
    fil->instances = NameDictionary();
    fil->parts = NameDictionary();
    if (!fil->instances || !fil->parts)
        return false;
    fil->firstscan = 1;
    vdm_ABAFilInstance* assembly = vdm_ABAFil_Instance(fil, kAssembly);
    if (!assembly)
        return false;
    // The main object's hashes are the same objects as the record's, so DestroyModel ends them
    // only through EndInstance.
    fil->nodehash = assembly->nodehash;
    fil->elemhash = assembly->elemhash;
    return true;
}

// Sets ierr and reports when the library is closed.
bool NeedOpen(vdm_ABAFil* fil, const char* name)
{
    if (fil->opentype != 0)
        return true;
    Fail(fil, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Steps in order: the files close, the appended plex ends, the model is destroyed, the reader
// ends, and the log is emptied. Entries from this open are dropped but the log's memory is kept.
void CloseOpen(vdm_ABAFil* fil)
{
    // A part's own object reads through its main object's reader, which closes the files.
    if (fil->inp && !fil->parent)
        vdm_ABAInpClose(fil->inp);
    EndObject(fil->plex, vdm_PlexEnd);
    fil->appendboundary = 0;
    fil->numdatasets = 0;
    fil->opentype = 0;
    DestroyModel(fil);
    if (!fil->parent)
        EndObject(fil->inp, vdm_ABAInpEnd);
    fil->inp = nullptr;
    SetText(fil->filename, nullptr);
    if (fil->log)
        LogClear(fil->log);
}

// Calls the progress hook; true when it asks to stop (the flag is cleared).
bool Interrupted(vdm_ABAFil* fil)
{
    // The flag is read after the hook runs, so a hook that sets interrupt stops on this same call.
    if (fil->progress)
        fil->progress(fil, fil->progressuser);
    if (!fil->interrupt)
        return false;
    fil->interrupt = 0;
    return true;
}

// ------------------------------------------------------------------ interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // The Slot functions forward data function calls to the vdm_ABAFil routines; vdm_ABAFilDataFun
    // installs them.
    vdm_ABAFilSetMode(Fil(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_ABAFilSetOptions(Fil(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_ABAFilOpen(Fil(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_ABAFilClose(Fil(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_ABAFilGetNumEntities(Fil(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_ABAFilReadDataset(Fil(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_ABAFilSetStatus(Fil(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_ABAFilAppend(Fil(owner), fileName, type);
}

int SlotError(void* owner)
{
    // The error slot asks the object framework for the owner's error, not fil->ierr directly.
    return vsy_ObjectErrorB(owner);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_ABAFilWriteModel(Fil(owner), model);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_ABAFilSetParams(Fil(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_ABAFilGetConnect(Fil(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_ABAFilGetInteger(Fil(owner), type, values);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_ABAFilGetString(Fil(owner), type, text);
}

} // namespace

// ------------------------------------------------------------------ life cycle

vdm_ABAFil* vdm_ABAFilBegin()
{
    // A null allocation is passed on, so vdm_ABAFil_Construct reports the memory failure; the null
    // pointer is then returned as is.
    auto* fil = static_cast<vdm_ABAFil*>(vsy_Malloc(sizeof(vdm_ABAFil)));
    vdm_ABAFil_Construct(fil);
    // A partly built object is torn down by vdm_ABAFil_Destruct before being freed.
    if (fil && fil->ierr != 0) {
        vdm_ABAFil_Destruct(fil);
        vsy_Free(fil);
        return nullptr;
    }
    return fil;
}

void vdm_ABAFil_Construct(vdm_ABAFil* fil)
{
    if (!fil) {
        vsy_ErrorReport("ABAFil", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *fil = vdm_ABAFil{};
    // Every field has just been zeroed, so Destruct can run on an object whose creation stopped
    // part way. status 1 makes vdm_ABAFilOpen scan the deck, and status 2 opens no reader.
    fil->includefatal = 1;
    fil->status = 1;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->library = vdm_LibraryBegin();
    fil->connmap = vdm_ConnMapBegin();
    // The keyword buffer holds VDM_ABAINP_TEXT bytes and starts as an empty string.
    fil->keyword = static_cast<char*>(vsy_Malloc(VDM_ABAINP_TEXT));
    fil->log = static_cast<vdm_ABAFilLog*>(vsy_Malloc(sizeof(vdm_ABAFilLog)));
    if (fil->log)
        *fil->log = vdm_ABAFilLog{};
    // On failure ierr is set; vdm_ABAFilBegin tests it.
    if (!fil->library || !fil->connmap || !fil->keyword || !fil->log) {
        Fail(fil, "ABAFil", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    fil->keyword[0] = '\0';
}

void vdm_ABAFil_Destruct(vdm_ABAFil* fil)
{
    if (!fil)
        return;
    // An open library is closed in full; a closed one still frees any model left by a failed open.
    if (fil->opentype != 0)
        CloseOpen(fil);
    else
        DestroyModel(fil);
    // A part's own object shares its main object's reader and never ends it. This does nothing
    // when CloseOpen has already ended the reader.
    if (!fil->parent)
        EndObject(fil->inp, vdm_ABAInpEnd);
    EndObject(fil->plex, vdm_PlexEnd);
    EndObject(fil->library, vdm_LibraryEnd);
    if (fil->connmap) {
        vsy_FreeObject(fil->connmap);
        fil->connmap = nullptr;
    }
    vsy_Free(fil->keyword);
    fil->keyword = nullptr;
    // Both scratch buffers are freed and their capacities reset.
    for (int k = 0; k < 2; ++k) {
        vsy_Free(fil->scratch[k]);
        fil->scratch[k] = nullptr;
        fil->scratchcap[k] = 0;
    }
    SetText(fil->filename, nullptr);
    LogFree(fil->log);
    fil->log = nullptr;
}

void vdm_ABAFilEnd(vdm_ABAFil* fil)
{
    if (!fil)
        return;
    vdm_ABAFil_Destruct(fil);
    vsy_Free(fil);
}

// Clears df, binds it to fil and fills each slot. The dataset-library and domain-count slots
// become no-ops.
void vdm_ABAFilDataFun(vdm_ABAFil* fil, vdm_DataFun* df)
{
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

// ------------------------------------------------------------------ settings

void vdm_ABAFilSetMode(vdm_ABAFil* fil, int mode, int value)
{
    // Mode 1 is kept for vdm_PlexAppendFile, mode 2 decides whether DestroyModel ends the
    // connectivity, and mode 4 is also passed to an open reader. Any other mode sets ierr.
    switch (mode) {
    case 1:
        fil->mode1 = value;
        break;
    case 2:
        fil->keepconnect = value;
        break;
    case 4:
        fil->includefatal = value;
        if (fil->inp)
            vdm_ABAInpSetParami(fil->inp, 4, value);
        break;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABAFilSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

// The whole flag word is kept for vdm_PlexAppendFile, and three bits are also decoded into their
// own fields.
void vdm_ABAFilSetOptions(vdm_ABAFil* fil, int flags)
{
    fil->options = flags;
    fil->doubleprec = (flags & VDM_ABAFIL_OPT_DOUBLE) ? 1 : 0;
    fil->keepinternal = (flags & VDM_ABAFIL_OPT_INTERNALSETS) ? 1 : 0;
    fil->partids = (flags & VDM_ABAFIL_OPT_PARTIDS) ? 1 : 0;
}

void vdm_ABAFilSetStatus(vdm_ABAFil* fil, int status)
{
    // The status may only change while the library is closed, because vdm_ABAFilOpen reads it.
    if (fil->opentype != 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_ABAFilSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    fil->status = status;
}

// These four values are passed only to vdm_PlexAppendFile.
void vdm_ABAFilSetParams(vdm_ABAFil* fil, int a, int b, int c, int d)
{
    fil->statusints[0] = a;
    fil->statusints[1] = b;
    fil->statusints[2] = c;
    fil->statusints[3] = d;
}

// ------------------------------------------------------------------ open and close

void vdm_ABAFilOpen(vdm_ABAFil* fil, int domain, const char* fileName, int type)
{
    // A domain of 0 or less is accepted.
    if (domain > 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // Tested before anything changes: an open library keeps its state and its reading.
    if (fil->opentype != 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_ABAFIL_TYPE) {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A null name is treated as empty.
    if (!fileName)
        fileName = "";
    // readstatus stays READING if any step below fails, and ends as INTERRUPTED or READ after a
    // full open.
    fil->readstatus = VDM_ABAFIL_READING;
    if (!CreateModel(fil)) {
        DestroyModel(fil);
        Fail(fil, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The library is defined before the reader opens; on a library error the model is destroyed
    // and nothing is left open.
    vdm_LibraryDef(fil->library, fileName, type);
    if (const int code = vsy_ObjectError(fil->library)) {
        DestroyModel(fil);
        fil->ierr = code;
        return;
    }
    // A part's own object reads through its parent's reader. With status 2 no reader is made, and
    // inp stays null.
    if (fil->parent) {
        fil->inp = fil->parent->inp;
    } else if (fil->status != 2) {
        fil->inp = vdm_ABAInpBegin();
        int code = SYS_ERROR_MEMORY;
        if (fil->inp) {
            vdm_ABAInpSetParami(fil->inp, 4, fil->includefatal);
            vdm_ABAInpOpen(fil->inp, fileName, &code);
            vsy_ObjectError(fil->inp);
        }
        // code is set by vdm_ABAInpOpen; it stays SYS_ERROR_MEMORY when the reader could not be
        // created.
        if (code != 0) {
            EndObject(fil->inp, vdm_ABAInpEnd);
            DestroyModel(fil);
            fil->ierr = code;
            vsy_ErrorReportf(kOpen, code, "filename= %s", fileName);
            return;
        }
    }
    // From here the library counts as open. Failures below leave opentype set, so vdm_ABAFilClose
    // or vdm_ABAFil_Destruct frees what was made.
    fil->opentype = type;
    SetText(fil->filename, fileName);
    if (!fil->filename) {
        Fail(fil, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }

    // The double precision option sets the connectivity's precision to 4 before it is defined.
    if (fil->doubleprec)
        vis_ConnectPre(fil->connect, 4);
    vis_ConnectDef(fil->connect, 0, 0);
    vis_ConnectSetParami(fil->connect, VIS_CONNECT_REDEFINE, 1);
    vis_ConnectGridFun(fil->connect, fil->gridfun);
    vdm_ConnMapSetFormat(fil->connmap, VDM_ABAFIL_TYPE);
    if (const int code = vis_ConnectError(fil->connect)) {
        fil->ierr = code;
        return;
    }
    // A part's own object is filled by the scans of its main object.
    if (fil->status == 1 && !fil->parent) {
        // The scope and the scan of the deck run only for the main object with status 1.
        if (!StartScope(fil)) {
            if (fil->ierr == 0)
                Fail(fil, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        int partbased = -1;
        vdm_ABAFil_ReadInput(fil, &partbased);
        if (fil->ierr != 0)
            return;
        // A nonzero result ends the open early, with readstatus still READING.
        if (vdm_ABAFil_DefineDatasets(fil) != 0)
            return;
    }
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    // readstatus is INTERRUPTED while the hook runs and becomes READ only if the hook did not ask
    // to stop.
    fil->readstatus = VDM_ABAFIL_INTERRUPTED;
    if (!Interrupted(fil))
        fil->readstatus = VDM_ABAFIL_READ;
}

void vdm_ABAFilClose(vdm_ABAFil* fil)
{
    if (!NeedOpen(fil, "vdm_ABAFilClose"))
        return;
    CloseOpen(fil);
}

// vdm_PlexAppendFile sets appendboundary, and vdm_ABAFilReadDataset sends indices from
// appendboundary on to the appended files.
void vdm_ABAFilAppend(vdm_ABAFil* fil, const char* fileName, int type)
{
    if (!NeedOpen(fil, "vdm_ABAFilAppend"))
        return;
    if (!fileName)
        fileName = "";
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    if (const int code = vdm_PlexAppendFile(&fil->plex, &fil->appendboundary, fil->numdatasets, fil->mode1,
                                            fil->options, fil->statusints, 0, nullptr, fil->connect, fil->library,
                                            fileName, type, "vdm_ABAFilAppend")) {
        fil->ierr = code;
        return;
    }
    // The count is read again so that it includes the appended datasets.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
}

// ------------------------------------------------------------------ queries

void vdm_ABAFilGetNumEntities(vdm_ABAFil* fil, int enttype, int* count)
{
    // Entity type 1 gives the node count and 4 the element count; any other type sets ierr and
    // leaves count unchanged.
    if (enttype == 1)
        *count = fil->numnodes;
    else if (enttype == 4)
        *count = fil->numelems;
    else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABAFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_ABAFilGetInteger(vdm_ABAFil* fil, int type, int* values)
{
    const vdm_ABAFilLog* log = fil->log;
    // Type 1 gives readstatus and -1 the log size. Type -2 writes every entry's line and -3 every
    // entry's code, so values must hold one int per log entry.
    switch (type) {
    case 1:
        *values = fil->readstatus;
        return;
    case -1:
        *values = log ? log->count : 0;
        return;
    case -2:
    case -3:
        for (int n = 0; log && n < log->count; ++n)
            values[n] = type == -2 ? log->entries[n].line : log->entries[n].code;
        return;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_ABAFilGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_ABAFilGetString(vdm_ABAFil* fil, int type, char* text)
{
    // Copies the whole position buffer, so text must be at least that large.
    if (type == 2) {
        std::memcpy(text, fil->position, sizeof fil->position);
        return;
    }
    fil->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_ABAFilGetString", SYS_ERROR_ENUM, "type= %d", type);
}

// Does not check whether the library is open; the result is null before the first open.
void vdm_ABAFilGetConnect(vdm_ABAFil* fil, vis_Connect** connect)
{
    *connect = fil->connect;
}

void vdm_ABAFilReadDataset(vdm_ABAFil* fil, int index, void* data)
{
    const char* const name = "vdm_ABAFilReadDataset";
    int count = 0;
    vdm_LibraryGetNumDataset(fil->library, &count);
    // An index outside the library's current dataset count, or any index while closed, sets ierr.
    if (fil->opentype == 0 || index < 0 || index >= count) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Indices before appendboundary, or all of them when nothing was appended, come from the
    // deck's own model.
    if (fil->plex && index >= fil->appendboundary) {
        if (const int code = vdm_PlexReadFile(fil->plex, index, 0, nullptr, data, nullptr, name))
            fil->ierr = code;
        return;
    }
    vdm_ABAFil_ReadModelDataset(fil, index, data);
}

void vdm_ABAFilWriteModel(vdm_ABAFil* fil, vis_Model* model)
{
    const char* const name = "vdm_ABAFilWriteModel";
    // The model is written to this library's file name, or to an empty name while closed, and the
    // writer's error is copied into ierr.
    vis_ABAFwt* fwt = vis_ABAFwtBegin();
    if (!fwt) {
        Fail(fil, name, SYS_ERROR_MEMORY, "");
        return;
    }
    vis_ABAFwtWriteModel(fwt, model, fil->filename ? fil->filename : "");
    if (fwt->ierr != 0)
        Fail(fil, name, fwt->ierr, "");
    vis_ABAFwtEnd(fwt);
}

// n counts from 1. Any output pointer may be null. The returned strings point into the log block,
// which may move when a later entry grows it.
int vdm_ABAFil_LogEntry(vdm_ABAFil* fil, int n, int* code, int* line, const char** card, const char** file,
                        const char** keyword, const char** pname, const char** pvalue)
{
    const vdm_ABAFilLog* log = fil->log;
    // An n out of range returns 0 and writes nothing.
    if (!log || n < 1 || n > log->count)
        return 0;
    const vdm_ABAFilLogEntry& e = log->entries[n - 1];
    const char** texts[5] = {card, file, keyword, pname, pvalue};
    for (int k = 0; k < 5; ++k)
        if (texts[k])
            *texts[k] = e.text[k] >= 0 ? log->block + e.text[k] : "";
    if (code)
        *code = e.code;
    if (line)
        *line = e.line;
    return 1;
}

// ------------------------------------------------------------------ reports and the log

void vdm_ABAFil_ReportLocation(vdm_ABAFil* fil)
{
    int line = 0;
    const char* file = "";
    const char* card = "";
    if (vdm_ABAInp* inp = fil->inp) {
        vdm_ABAInpLineNumber(inp, 1, &line);
        file = vdm_ABAInpFileName(inp);
        card = vdm_ABAInpLineText(inp);
    }
    // Both lines are reported without a routine name or code, as follow-ups to the report just
    // made.
    vsy_ErrorReportf(nullptr, 0, "filename:%s, line:%d", file, line);
    vsy_ErrorReportf(nullptr, 0, "card image:%s", card);
}

void vdm_ABAFil_ReportAt(vdm_ABAFil* fil, const char* name, int code, const char* text)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, text);
    vdm_ABAFil_ReportLocation(fil);
}

// Codes 1 to 10 select a row; rows with no error, code 0 and codes out of range only report the
// location. Code 3, for example, sets SYS_ERROR_OPERATION and reports "Data line missing" with the
// keyword.
void vdm_ABAFil_Report(vdm_ABAFil* fil, int code, const char* text)
{
    static const struct
    {
        int error;
        const char* format; // keyword, then the text (only the file name for code 6)
    } kRows[] = {
        {0, nullptr},
        {SYS_ERROR_VALUE, "Set not found, keyword= %.*s, set= %s"},
        {SYS_ERROR_VALUE, "keyword= %.*s, parameter= %s"},
        {SYS_ERROR_OPERATION, "Data line missing, keyword= %.*s"},
        {0, nullptr},
        {SYS_ERROR_VALUE, "Improper value, keyword= %.*s"},
        {SYS_ERROR_FILE, "Improper file, filename= %s"},
        {SYS_ERROR_OPERATION, "Improper level, keyword= %.*s"},
        {SYS_ERROR_VALUE, "Instance not found, keyword= %.*s, set= %s"},
        {SYS_ERROR_VALUE, "Part not found, keyword= %.*s, part= %s"},
        {SYS_ERROR_VALUE, "Amplitude not found, keyword= %.*s, set= %s"},
    };
    if (!text)
        text = "";
    if (code >= 1 && code <= 10 && kRows[code].error != 0) {
        fil->ierr = kRows[code].error;
        // The file-name row formats only the text. Every other row prints at most
        // VDM_ABAFIL_KEYWORDTEXT characters of the keyword through %.*s, then the text.
        if (code == VDM_ABAFIL_BADFILE)
            vsy_ErrorReportf(kOpen, kRows[code].error, kRows[code].format, text);
        else
            vsy_ErrorReportf(kOpen, kRows[code].error, kRows[code].format, VDM_ABAFIL_KEYWORDTEXT,
                             fil->keyword ? fil->keyword : "", text);
    }
    // The location follows every call, even when no error row matched.
    vdm_ABAFil_ReportLocation(fil);
}

void vdm_ABAFil_NoteKeyword(vdm_ABAFil* fil)
{
    // The Note functions log an unrecognised keyword, parameter, parameter value or data line with
    // the current location.
    Record(fil, VDM_ABAFIL_LOG_KEYWORD, nullptr, nullptr);
}

void vdm_ABAFil_NoteParam(vdm_ABAFil* fil, int i)
{
    Record(fil, VDM_ABAFIL_LOG_PARAM, vdm_ABAFil_ParamName(fil, i), nullptr);
}

void vdm_ABAFil_NoteValue(vdm_ABAFil* fil, int i)
{
    // The value note stores both the name and the text of parameter i.
    Record(fil, VDM_ABAFIL_LOG_VALUE, vdm_ABAFil_ParamName(fil, i), vdm_ABAFil_ParamText(fil, i));
}

void vdm_ABAFil_NoteData(vdm_ABAFil* fil)
{
    Record(fil, VDM_ABAFIL_LOG_DATA, nullptr, nullptr);
}
