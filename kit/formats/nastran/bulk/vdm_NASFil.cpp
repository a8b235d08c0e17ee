// The bulk-data library object: its life cycle, the interface slots, opening and closing,
// the queries and the record of uninterpreted cards and statements.
#include "kit/formats/nastran/bulk/vdm_NASFil.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_ConnMap.h"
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
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/nastran/vis_NASFwt.h"

// One uninterpreted card or statement: its code, line number and two texts (offsets into the
// record's text block).
struct vdm_NASFilSkippedEntry
{
    // Sort code the caller gives, such as VDM_NASFIL_UNINTERPRETED; the accessors hand it back
    // unchanged.
    int code;
    int line;
    // Byte offsets into the record's block rather than pointers: the block moves when it is
    // reallocated, so only offsets stay valid across later additions.
    std::int64_t text;
    std::int64_t name;
};

// The record of uninterpreted cards: a growable entry array plus one text block holding every
// entry's two nul-terminated texts back to back. The arrays outlive each open; ClearModel only
// resets count and used.
struct vdm_NASFilSkipped
{
    int count;
    // Entries allocated; count reaching it triggers a doubling, from 64 on the first card.
    int capacity;
    vdm_NASFilSkippedEntry* entries;
    char* block;
    // Bytes of the block in use; the next text is copied at this offset.
    std::int64_t used;
    // Bytes allocated for the block, 0 until the first text, then 4096 doubled as needed.
    std::int64_t size;
};

namespace {

// The error-report name of every failure of vdm_NASFilOpen.
const char* const kOpen = "vdm_NASFilOpen";

vdm_NASFil* Fil(void* owner)
{
    return static_cast<vdm_NASFil*>(owner);
}

// Leaves the code in the library's flag before reporting, so the interface's error slot sees it
// after the report.
void Fail(vdm_NASFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Close and Append need an open library; without one the failure is recorded and false tells the
// caller to return at once.
bool NeedOpen(vdm_NASFil* fil, const char* name)
{
    if (fil->opentype != 0)
        return true;
    Fail(fil, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Ends the object only when present and nulls the pointer, so a second call on the same field does
// nothing.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// The ends of the objects the tables and lists hold.
void EndIdTran(void* o)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(o));
}
void EndCoordSys(void* o)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(o));
}
void EndRCase(void* o)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(o));
}
void EndMCase(void* o)
{
    vis_MCaseEnd(static_cast<vis_MCase*>(o));
}
void EndLCase(void* o)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(o));
}
void EndMProp(void* o)
{
    vis_MPropEnd(static_cast<vis_MProp*>(o));
}
void EndEProp(void* o)
{
    vis_EPropEnd(static_cast<vis_EProp*>(o));
}
void EndTCurve(void* o)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(o));
}
void EndSProp(void* o)
{
    vis_SPropEnd(static_cast<vis_SProp*>(o));
}
void EndConcat(void* o)
{
    vsy_ConcatEnd(static_cast<vsy_Concat*>(o));
}
void EndPropSet(void* o)
{
    vsy_PropSetEnd(static_cast<vsy_PropSet*>(o));
}
void FreeBlock(void* o)
{
    vsy_Free(o);
}

// A table emptied of its objects (kept for the next open) or, with end, ended.
void EmptyTable(vsy_HashTable*& table, vsy_ObjectFunc endObject, bool end)
{
    // A null table is never begun, as after a failed construction, and is passed over.
    if (!table)
        return;
    // A null end function leaves the objects alone; ClearModel relies on this for the convection
    // table, whose objects belong elsewhere.
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    if (end) {
        vsy_HashTableEnd(table);
        table = nullptr;
    } else {
        vsy_HashTableClear(table);
    }
}

void EmptyList(vsy_List*& list, vsy_ObjectFunc endObject, bool end)
{
    if (!list)
        return;
    // Unlike EmptyTable, the end function is always applied here, so every caller must pass one.
    vsy_ListForEach(list, endObject);
    if (end) {
        vsy_ListEnd(list);
        list = nullptr;
    } else {
        vsy_ListClear(list);
    }
}

void EmptyDictionary(vsy_Dictionary*& dict, bool end)
{
    if (!dict)
        return;
    if (end) {
        vsy_DictionaryEnd(dict);
        dict = nullptr;
    } else {
        vsy_DictionaryClear(dict);
    }
}

// Everything the reading of a deck builds, emptied for the next open (or ended).
void ClearModel(vdm_NASFil* fil, bool end)
{
    // Called with end false by vdm_NASFil_ResetModel, keeping the containers for the next reading,
    // and with end true by Destruct, which ends them; either way the contained objects are ended
    // first.
    EmptyTable(fil->sets, EndIdTran, end);
    EmptyTable(fil->nodegroups, EndIdTran, end);
    EmptyTable(fil->elemgroups, EndIdTran, end);
    EmptyTable(fil->coordsys, EndCoordSys, end);
    EmptyTable(fil->spcsets, EndRCase, end);
    EmptyTable(fil->mpcsets, EndMCase, end);
    EmptyTable(fil->loadsets, EndLCase, end);
    EmptyTable(fil->loadrecords, EndConcat, end);
    EmptyTable(fil->contactbodies, EndPropSet, end);
    EmptyTable(fil->contactprops, EndPropSet, end);
    fil->numcontactbodies = fil->numcontactprops = 0;
    fil->bcpara = 0.0;
    EmptyTable(fil->materials, EndMProp, end);
    EmptyTable(fil->tempmaterials, EndMProp, end);
    EmptyTable(fil->eprops, EndEProp, end);
    EmptyTable(fil->tables, EndTCurve, end);
    // The convection table names objects the property dictionary holds, which owns those it
    // still holds (the properties of a reading that ended before they were resolved).
    EmptyTable(fil->convprops, nullptr, end);
    // The properties are ended through both dictionaries before the dictionaries are emptied,
    // since clearing or ending them drops the only references to what they still hold.
    vdm_NASFil_PropEndAll(fil->propdict, fil->scalarpropdict);
    EmptyDictionary(fil->propdict, end);
    EmptyDictionary(fil->scalarpropdict, end);
    EmptyList(fil->sprops, EndSProp, end);
    EmptyList(fil->selections, FreeBlock, end);
    EmptyList(fil->combinations, FreeBlock, end);
    fil->numspcadd = fil->nummpcadd = fil->numloadcomb = 0;
    // Single objects made on demand during a reading are ended and nulled, so the next reading
    // starts with none, whatever end says.
    EndObject(fil->units, vis_UnitsEnd);
    EndObject(fil->pscase, vis_RCaseEnd);
    // The geometry and boundary records are each made by their first record, so ending them here
    // means the next reading makes them again.
    for (vsy_Concat** list :
         {&fil->shellthick, &fil->matorients, &fil->beamoffsets, &fil->beamorients, &fil->boundaries})
        EndObject(*list, vsy_ConcatEnd);
    // A pending "$UGSPE" user element is abandoned; its other fields are set again when the next
    // one opens.
    fil->ugspepending = fil->ugspegot = fil->numugspe = 0;
    fil->grdset = fil->grdcp = fil->grdcd = fil->grdps = 0;
    fil->rangepoints = 0;
    fil->shelloffset = 0;
    vdm_NASFil_FreeWalks(fil);
    // The skipped record keeps its arrays and block; resetting count and used empties it, which
    // also invalidates text pointers returned earlier.
    if (fil->skipped)
        fil->skipped->count = 0, fil->skipped->used = 0;
    fil->numsets = fil->numnodegroups = fil->numelemgroups = fil->numbnd = 0;
}

// Frees the entry array, the text block and the record itself; null is accepted.
void FreeSkipped(vdm_NASFilSkipped* skipped)
{
    if (!skipped)
        return;
    vsy_Free(skipped->entries);
    vsy_Free(skipped->block);
    vsy_Free(skipped);
}

// The offset of a copy of the text in the record's block; -1 without memory.
std::int64_t SkippedText(vdm_NASFilSkipped* s, const char* text)
{
    // Length including the terminator, so the stored text is nul-terminated in the block.
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text)) + 1;
    // Grows only when the copy would overrun: for example with size 4096, used 4090 and a 10-byte
    // text, size doubles once to 8192.
    if (s->used + n > s->size) {
        std::int64_t size = s->size > 0 ? s->size : 4096;
        while (size < s->used + n)
            size *= 2;
        // On failure the old block stays in place and the record is unchanged, so earlier offsets
        // remain valid.
        char* block = static_cast<char*>(vsy_ReallocArray(s->block, size, 1));
        if (!block)
            return -1;
        s->block = block;
        s->size = size;
    }
    std::memcpy(s->block + s->used, text, static_cast<std::size_t>(n));
    s->used += n;
    // The offset where the copy starts, i.e. used before this call.
    return s->used - n;
}

// Close without the check: the reader's files and the appended libraries.
void CloseOpen(vdm_NASFil* fil)
{
    // Closes the reader's files, but the reader object itself lives on for the next open;
    // ClearModel is not called, so the model survives the close.
    if (fil->io)
        vdm_NASFilioClose(fil->io);
    EndObject(fil->plex, vdm_PlexEnd);
    // Without a multiplexer no dataset index counts as appended, which Read relies on.
    fil->ownbase = 0;
    fil->numdatasets = 0;
    // Marks the library closed, allowing SetStatus and a new Open.
    fil->opentype = 0;
}

// Dispatches a dataset read by index: the first ownbase datasets belong to the deck, the rest to
// the appended files.
void Read(vdm_NASFil* fil, const char* name, int index, void* data)
{
    int count = 0;
    // The bound comes from the library each time, so datasets added by Append are in range.
    vdm_LibraryGetNumDataset(fil->library, &count);
    if (index < 0 || index >= count) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // With a deck of 5 datasets and an appended file of 3, ownbase is 5, so indices 5 to 7 go
    // through the multiplexer and 0 to 4 to the model.
    if (fil->plex && index >= fil->ownbase) {
        if (const int code = vdm_PlexReadFile(fil->plex, index, 0, nullptr, data, nullptr, name))
            fil->ierr = code;
        return;
    }
    // A nonzero code from either path is left in the flag; the reporting is left to the callee.
    if (const int code = vdm_NASFil_ReadModelInfo(fil, index, data))
        fil->ierr = code;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot casts the interface's owner pointer back to the library and forwards to the public
    // operation of the same name.
    vdm_NASFilSetMode(Fil(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_NASFilSetOptions(Fil(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_NASFilOpen(Fil(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_NASFilClose(Fil(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_NASFilGetNumEntities(Fil(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_NASFilReadDataset(Fil(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_NASFilSetStatus(Fil(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_NASFilAppend(Fil(owner), fileName, type);
}

// Reads the flag through the generic accessor, which finds it after the leading directory pointer.
int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_NASFilWriteModel(Fil(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_NASFilWriteState(Fil(owner), rprop, state);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_NASFilSetParams(Fil(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_NASFilGetConnect(Fil(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_NASFilGetInteger(Fil(owner), type, values);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_NASFilGetString(Fil(owner), type, text);
}

} // namespace

// ---------------------------------------------------------------- life cycle

vdm_NASFil* vdm_NASFilBegin()
{
    // Construct accepts a null allocation and reports it, so the pointer is checked only after the
    // call.
    auto* fil = static_cast<vdm_NASFil*>(vsy_Malloc(sizeof(vdm_NASFil)));
    vdm_NASFil_Construct(fil);
    // A partly built library is taken apart by Destruct, which copes with the null members the
    // failed construction left, before the memory is freed.
    if (fil && fil->ierr != 0) {
        vdm_NASFil_Destruct(fil);
        vsy_Free(fil);
        return nullptr;
    }
    return fil;
}

void vdm_NASFil_Construct(vdm_NASFil* fil)
{
    if (!fil) {
        vsy_ErrorReport("NASFil", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *fil = vdm_NASFil{};
    // Defaults: an INCLUDE that cannot be opened is an error, and an open reads the deck; the rest
    // are the model parameters before any card changes them.
    fil->includemustexist = 1;
    fil->status = 1;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->analysisclass = 1;
    fil->solnumber = 101;
    // -1 marks the node and element counts as unset until the first INCLUDE.
    fil->nodemark = fil->elemmark = -1;
    // The static card table, sorted by name, that the reader looks cards up in.
    fil->cards = vdm_NASFil_Cards;
    fil->numcards = vdm_NASFil_NumCards;
    fil->library = vdm_LibraryBegin();
    fil->io = vdm_NASFilioBegin();
    fil->connect = vis_ConnectBegin();
    fil->gridfun = vis_GridFunBegin();
    fil->connmap = vdm_ConnMapBegin();
    fil->gprop = vis_GPropBegin();
    fil->nodeids = vis_IdTranBegin();
    fil->elemids = vis_IdTranBegin();
    fil->bndids = vis_IdTranBegin();
    // All fifteen tables are begun even after one fails, and made stays false once any begin
    // returns null, so one check below covers them all.
    vsy_HashTable** tables[] = {&fil->sets,     &fil->nodegroups, &fil->elemgroups,    &fil->coordsys,
                                &fil->spcsets,  &fil->mpcsets,    &fil->loadsets,      &fil->materials,
                                &fil->tempmaterials, &fil->eprops, &fil->tables,       &fil->convprops,
                                &fil->loadrecords, &fil->contactbodies, &fil->contactprops};
    bool made = true;
    for (vsy_HashTable** table : tables)
        made = (*table = vsy_HashTableBegin()) != nullptr && made;
    fil->propdict = vsy_DictionaryBegin();
    fil->scalarpropdict = vsy_DictionaryBegin();
    fil->sprops = vsy_ListBegin();
    fil->selections = vsy_ListBegin();
    fil->combinations = vsy_ListBegin();
    // The record is zeroed after allocation: no arrays, no texts, count 0.
    fil->skipped = static_cast<vdm_NASFilSkipped*>(vsy_Malloc(sizeof(vdm_NASFilSkipped)));
    if (fil->skipped)
        *fil->skipped = vdm_NASFilSkipped{};
    // Any missing object makes the construction fail with the flag set; Begin then discards the
    // library.
    if (!made || !fil->library || !fil->io || !fil->connect || !fil->gridfun || !fil->connmap || !fil->gprop ||
        !fil->nodeids || !fil->elemids || !fil->bndids || !fil->propdict || !fil->scalarpropdict || !fil->sprops ||
        !fil->selections || !fil->combinations || !fil->skipped) {
        Fail(fil, "NASFil", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The connectivity map is told the format only once everything was made.
    vdm_ConnMapSetFormat(fil->connmap, VDM_NASFIL_TYPE);
}

void vdm_NASFil_Destruct(vdm_NASFil* fil)
{
    if (!fil)
        return;
    // An open library is closed first, so the multiplexer and the reader's files are released
    // before the model objects.
    if (fil->opentype != 0)
        CloseOpen(fil);
    ClearModel(fil, true);
    EndObject(fil->plex, vdm_PlexEnd);
    EndObject(fil->io, vdm_NASFilioEnd);
    EndObject(fil->library, vdm_LibraryEnd);
    // With keepconnect set the connectivity is not ended, because the caller holds it; the pointer
    // is cleared either way, so nothing below touches it.
    if (fil->keepconnect == 0)
        EndObject(fil->connect, vis_ConnectEnd);
    fil->connect = nullptr;
    EndObject(fil->gridfun, vis_GridFunEnd);
    // The connectivity map is released through the generic free of kit objects rather than an end
    // function.
    if (fil->connmap) {
        vsy_FreeObject(fil->connmap);
        fil->connmap = nullptr;
    }
    EndObject(fil->gprop, vis_GPropEnd);
    EndObject(fil->nodeids, vis_IdTranEnd);
    EndObject(fil->elemids, vis_IdTranEnd);
    EndObject(fil->bndids, vis_IdTranEnd);
    FreeSkipped(fil->skipped);
    fil->skipped = nullptr;
    // The work lists are plain vsy_Malloc blocks; each pointer is nulled and its capacity set to
    // 0.
    for (void* list : {static_cast<void*>(fil->plyids), static_cast<void*>(fil->plymids),
                       static_cast<void*>(fil->plythick), static_cast<void*>(fil->plyangles)})
        vsy_Free(list);
    fil->plyids = fil->plymids = nullptr;
    fil->plythick = fil->plyangles = nullptr;
    fil->plycap = 0;
    for (void* list : {static_cast<void*>(fil->rigidnodes), static_cast<void*>(fil->rigidind),
                       static_cast<void*>(fil->rigiddep), static_cast<void*>(fil->rigidweights)})
        vsy_Free(list);
    fil->rigidnodes = fil->rigidind = fil->rigiddep = nullptr;
    fil->rigidweights = nullptr;
    fil->rigidcap = 0;
    vsy_Free(fil->tabx);
    vsy_Free(fil->taby);
    fil->tabx = fil->taby = nullptr;
    fil->tabcap = 0;
    vsy_Free(fil->mpcnodes);
    vsy_Free(fil->mpctags);
    vsy_Free(fil->mpccoefs);
    fil->mpcnodes = fil->mpctags = nullptr;
    fil->mpccoefs = nullptr;
    fil->mpccap = 0;
}

void vdm_NASFilEnd(vdm_NASFil* fil)
{
    if (!fil)
        return;
    vdm_NASFil_Destruct(fil);
    vsy_Free(fil);
}

void vdm_NASFilDataFun(vdm_NASFil* fil, vdm_DataFun* df)
{
    // The interface object is cleared first so that slots left unset here carry nothing from an
    // earlier owner.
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
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, SlotWriteState);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    // The library-dataset slot gets the shared no-op, and the dataset directory's queries are
    // installed by one call.
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

// ---------------------------------------------------------------- settings

void vdm_NASFilSetMode(vdm_NASFil* fil, int mode, int value)
{
    // Modes 1, 2 and 4 only; any other value, including 3, is refused with the flag set and
    // nothing stored.
    switch (mode) {
    case 1: fil->mode1 = value; break;
    case 2: fil->keepconnect = value; break;
    case 4: fil->includemustexist = value; break;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASFilSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_NASFilSetOptions(vdm_NASFil* fil, int flags)
{
    // The raw flags are kept for appended libraries and the two known bits decoded: flags 0x50 set
    // both doubleprec and option64.
    fil->options = flags;
    fil->doubleprec = (flags & VDM_NASFIL_OPT_DOUBLE) ? 1 : 0;
    fil->option64 = (flags & VDM_NASFIL_OPT_64) ? 1 : 0;
}

void vdm_NASFilSetStatus(vdm_NASFil* fil, int status)
{
    // The status decides what the next Open does, so it cannot change while a library is open.
    if (fil->opentype != 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_NASFilSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    fil->status = status;
}

void vdm_NASFilSetParams(vdm_NASFil* fil, int a, int b, int c, int d)
{
    fil->params[0] = a;
    fil->params[1] = b;
    fil->params[2] = c;
    fil->params[3] = d;
}

// ---------------------------------------------------------------- open and close

void vdm_NASFilOpen(vdm_NASFil* fil, int domain, const char* fileName, int type)
{
    // Checks run in this order and return before touching the library, so a refused open leaves it
    // as it was.
    if (domain > 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (fil->opentype != 0) {
        Fail(fil, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_NASFIL_TYPE) {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A null name is read as the empty string from here on.
    if (!fileName)
        fileName = "";
    // The status is OPENING from the definition of the library until the end, and stays so when
    // the reading fails partway.
    fil->openstatus = VDM_NASFIL_OPENING;
    vdm_LibraryDef(fil->library, fileName, type);
    // A failure to define the library is left in the flag without a further report.
    if (const int code = vsy_ObjectError(fil->library)) {
        fil->ierr = code;
        return;
    }
    // With status 2 nothing is read: the library is marked open so Close and the write operations
    // work, and the name is kept for the writer.
    if (fil->status == 2) {
        fil->opentype = VDM_NASFIL_TYPE;
        vsy_StringCopyN(fileName, fil->writename, VDM_NASFIL_PATH);
        return;
    }
    // split is the index of the last separator, or negative when there is none; "dir/model.bdf"
    // gives 3 and deckdir "dir/".
    int split = -1;
    vsy_PathSplitIndex(fileName, &split);
    fil->deckdir[0] = '\0';
    // A folder too long for the buffer leaves deckdir empty.
    if (split >= 0 && split + 1 < VDM_NASFIL_PATH) {
        std::memcpy(fil->deckdir, fileName, static_cast<std::size_t>(split) + 1);
        fil->deckdir[split + 1] = '\0';
    }
    int code = 0;
    // The reader reports failure through code; the library is not yet marked open, so a deck that
    // cannot be opened leaves it closed.
    vdm_NASFilioOpen(fil->io, fileName, &code);
    if (code != 0) {
        fil->ierr = code;
        vsy_ErrorReportf(kOpen, code, "filename= %s", fileName);
        return;
    }
    // Marked open before the reading, so a reading that fails still leaves what was built for
    // Close.
    fil->opentype = VDM_NASFIL_TYPE;
    // A nonzero result means the reading failed and has already recorded the failure; the open
    // stops there.
    if (vdm_NASFil_ReadBULKDATA(fil) != 0)
        return;
    vis_GPropSetValuec(fil->gprop, 3, fil->title);
    vis_GPropSetValuec(fil->gprop, 4, fil->subtitle);
    vis_GPropSetValuec(fil->gprop, 5, "Nastran");
    vis_GPropSetValuei(fil->gprop, 2, VDM_NASFIL_TYPE);
    // The four global property values are checked once, through the object's flag.
    if (const int failed = vsy_ObjectError(fil->gprop)) {
        Fail(fil, kOpen, failed, "Global property");
        return;
    }
    // Datasets are defined before the cases are assembled; each failure ends the open and keeps
    // its own report.
    if (vdm_NASFil_DefineDatasets(fil) != 0)
        return;
    if (vdm_NASFil_AssembleCases(fil) != 0)
        return;
    // The dataset count is taken after assembly, so it includes everything the open defined.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    // BUILT stays only when the hook asked to stop; otherwise the status moves to OPENED.
    fil->openstatus = VDM_NASFIL_BUILT;
    if (vdm_NASFil_Interrupt(fil) == 0)
        fil->openstatus = VDM_NASFIL_OPENED;
}

void vdm_NASFilClose(vdm_NASFil* fil)
{
    // A close while closed fails and changes nothing.
    if (!NeedOpen(fil, "vdm_NASFilClose"))
        return;
    CloseOpen(fil);
}

void vdm_NASFilAppend(vdm_NASFil* fil, const char* fileName, int type)
{
    const char* const name = "vdm_NASFilAppend";
    if (!NeedOpen(fil, name))
        return;
    if (!fileName)
        fileName = "";
    // The count is refreshed before the append, so the multiplexer learns how many datasets the
    // library had.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
    // The multiplexer is made by the first append; ownbase is its record of the library's own
    // dataset count, which Read uses to route indices.
    if (const int code = vdm_PlexAppendFile(&fil->plex, &fil->ownbase, fil->numdatasets, fil->mode1, fil->options,
                                            fil->params, 0, nullptr, fil->connect, fil->library, fileName, type,
                                            name)) {
        fil->ierr = code;
        return;
    }
    // Refreshed again so numdatasets includes the appended file's datasets.
    vdm_LibraryGetNumDataset(fil->library, &fil->numdatasets);
}

// ---------------------------------------------------------------- queries

void vdm_NASFilGetNumEntities(vdm_NASFil* fil, int enttype, int* count)
{
    // Counts come from the model as read; before an open they are 0 from construction.
    if (enttype == 1) {
        *count = fil->numnodes;
    } else if (enttype == 4) {
        *count = fil->numelems;
    } else {
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_NASFilGetInteger(vdm_NASFil* fil, int type, int* values)
{
    // The record may be null after a failed construction, which the cases below treat as empty.
    const vdm_NASFilSkipped* s = fil->skipped;
    switch (type) {
    case 1: *values = fil->openstatus; return;
    // Callers ask for the count first, then pass an array of at least that many ints for -2 or -3.
    case -1: *values = s ? s->count : 0; return;
    case -2:
    case -3:
        // Entries go in the order they were recorded, one int each: line numbers for -2, codes for
        // -3.
        for (int n = 0; s && n < s->count; ++n)
            values[n] = type == -2 ? s->entries[n].line : s->entries[n].code;
        return;
    default:
        fil->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_NASFilGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_NASFilGetString(vdm_NASFil* fil, int type, char* text)
{
    if (type == 2) {
        // The whole progress buffer is copied, so the caller's text must hold VDM_NASFIL_PROGRESS
        // bytes.
        std::memcpy(text, fil->progress, sizeof fil->progress);
        return;
    }
    fil->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_NASFilGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_NASFilGetConnect(vdm_NASFil* fil, vis_Connect** connect)
{
    *connect = fil->connect;
}

void vdm_NASFilReadDataset(vdm_NASFil* fil, int index, void* data)
{
    Read(fil, "vdm_NASFilReadDataset", index, data);
}

// The deck the write operations write: the name an open with status 2 gave, else the name
// the library was opened with.
static const char* WriteName(vdm_NASFil* fil, char* name)
{
    // A name kept by an open with status 2 wins; otherwise the caller's buffer receives the name
    // the library was defined with.
    if (fil->writename[0])
        return fil->writename;
    int type = 0;
    vdm_LibraryInq(fil->library, name, &type);
    return name;
}

void vdm_NASFilWriteModel(vdm_NASFil* fil, vis_Model* model)
{
    // A writer is made for each call and ended after it; its failure code is copied into the
    // library's flag.
    vis_NASFwt* fwt = vis_NASFwtBegin();
    if (!fwt) {
        Fail(fil, "vdm_NASFilWriteModel", SYS_ERROR_MEMORY, "");
        return;
    }
    char name[VDM_NASFIL_PATH] = "";
    vis_NASFwtWriteModel(fwt, model, WriteName(fil, name));
    if (const int code = fwt->ierr)
        Fail(fil, "vdm_NASFilWriteModel", code, "");
    vis_NASFwtEnd(fwt);
}

void vdm_NASFilWriteState(vdm_NASFil* fil, vis_RProp* rprop, vis_State* state)
{
    vis_NASFwt* fwt = vis_NASFwtBegin();
    if (!fwt) {
        Fail(fil, "vdm_NASFilWriteState", SYS_ERROR_MEMORY, "");
        return;
    }
    char name[VDM_NASFIL_PATH] = "";
    vis_NASFwtWriteState(fwt, rprop, state, WriteName(fil, name));
    if (const int code = fwt->ierr)
        Fail(fil, "vdm_NASFilWriteState", code, "");
    vis_NASFwtEnd(fwt);
}

// ---------------------------------------------------------------- uninterpreted cards

int vdm_NASFil_AddUninterpreted(vdm_NASFil* fil, int code)
{
    // Both texts of the current card are copied from the reader before the record is touched.
    char text[VDM_NASFILIO_CARDTEXT];
    char name[VDM_NASFILIO_CARDNAME];
    vdm_NASFilioGetCardText(fil->io, text);
    vdm_NASFilioGetCardName(fil->io, name);
    // A card whose text is empty or all blanks and tabs is not recorded and counts as success.
    bool blank = true;
    for (const char* c = text; *c && blank; ++c)
        blank = *c == ' ' || *c == '\t';
    vdm_NASFilSkipped* s = fil->skipped;
    // Without a record nothing is kept, and no error is raised.
    if (blank || !s)
        return 0;
    // The entry array doubles when full, from 64 entries on the first card.
    if (s->count == s->capacity) {
        const int capacity = s->capacity > 0 ? 2 * s->capacity : 64;
        auto* entries = static_cast<vdm_NASFilSkippedEntry*>(
            vsy_ReallocArray(s->entries, capacity, sizeof(vdm_NASFilSkippedEntry)));
        // A capacity that did not grow is treated like a failed allocation: the flag is set and
        // the entry is not added.
        if (!entries || capacity < s->capacity) {
            Fail(fil, "vdm_NASFil_AddUninterpreted", SYS_ERROR_MEMORY, "Uninterpreted cards");
            return SYS_ERROR_MEMORY;
        }
        s->entries = entries;
        s->capacity = capacity;
    }
    // Recorded from line number type 2 of the reader together with the caller's code.
    vdm_NASFilSkippedEntry e = {};
    e.code = code;
    vdm_NASFilioGetLineNumber(fil->io, 2, &e.line);
    // The name is copied only when the text was, so a failure leaves no half entry; texts already
    // copied stay in the block unused.
    e.text = SkippedText(s, text);
    e.name = e.text < 0 ? -1 : SkippedText(s, name);
    if (e.name < 0) {
        Fail(fil, "vdm_NASFil_AddUninterpreted", SYS_ERROR_MEMORY, "Uninterpreted cards");
        return SYS_ERROR_MEMORY;
    }
    // The count rises only after both texts are stored, so accessors never see an incomplete
    // entry.
    s->entries[s->count++] = e;
    return 0;
}

int vdm_NASFil_Uninterpreted(vdm_NASFil* fil, int n, int* code, int* line, const char** text, const char** name)
{
    const vdm_NASFilSkipped* s = fil->skipped;
    // n counts from 1; 0, a negative n or one past the count returns 0 and fills nothing.
    if (!s || n < 1 || n > s->count)
        return 0;
    const vdm_NASFilSkippedEntry& e = s->entries[n - 1];
    if (code)
        *code = e.code;
    if (line)
        *line = e.line;
    // Pointers into the block are valid until the next addition can move it or the next open
    // empties the record.
    if (text)
        *text = s->block + e.text;
    if (name)
        *name = s->block + e.name;
    return 1;
}

int vdm_NASFil_AddCombination(vdm_NASFil* fil, int kind)
{
    vdm_NASFilio* io = fil->io;
    // One entry is made for each field the reader holds for the current card.
    const int n = vdm_NASFilioNumFields(io);
    // The record and its arrays in one block, each array aligned for its type.
    const std::int64_t head = (static_cast<std::int64_t>(sizeof(vdm_NASFilCombination)) + 7) / 8 * 8;
    // Each field takes 8 bytes of real, 4 of kind, 4 of integer and VDM_NASFIL_COMBTEXT of text: 3
    // fields add 3 times 33, or 99 bytes.
    const std::int64_t bytes = head + static_cast<std::int64_t>(n) * (8 + 4 + 4 + VDM_NASFIL_COMBTEXT);
    auto* block = static_cast<unsigned char*>(vsy_MallocArray(bytes, 1));
    if (!block) {
        Fail(fil, "vdm_NASFil_AddCombination", SYS_ERROR_MEMORY, "Combination");
        return SYS_ERROR_MEMORY;
    }
    auto* c = reinterpret_cast<vdm_NASFilCombination*>(block);
    c->kind = kind;
    c->count = n;
    c->reals = reinterpret_cast<double*>(block + head);
    // The arrays follow in decreasing alignment, reals, kinds, ints, then texts, so each starts
    // aligned for its type.
    c->kinds = reinterpret_cast<int*>(c->reals + n);
    c->ints = c->kinds + n;
    c->texts = reinterpret_cast<char(*)[VDM_NASFIL_COMBTEXT]>(c->ints + n);
    for (int i = 0; i < n; ++i) {
        c->ints[i] = 0;
        c->reals[i] = 0.0;
        c->texts[i][0] = '\0';
        // A blank field is text with an empty value; a nonblank field without a digit keeps its
        // text, truncated to the buffer.
        if (vdm_NASFilioFieldBlank(io, i) || vdm_NASFilioFieldNoDigit(io, i)) {
            c->kinds[i] = 3;
            if (!vdm_NASFilioFieldBlank(io, i))
                vsy_StringCopyN(vdm_NASFilioFieldc(io, i), c->texts[i], VDM_NASFIL_COMBTEXT);
        } else if (vdm_NASFilioFieldIsInteger(io, i)) {
            c->kinds[i] = 1;
            c->ints[i] = vdm_NASFilioFieldi(io, i);
        } else {
            c->kinds[i] = 4;
            c->reals[i] = vdm_NASFilioFieldd(io, i);
        }
    }
    // The list owns the block from here; freeing the record means freeing this one block.
    vsy_ListAppend(fil->combinations, c);
    // When the append fails the block is freed here, since the list did not take it.
    if (vsy_ObjectError(fil->combinations)) {
        vsy_Free(block);
        Fail(fil, "vdm_NASFil_AddCombination", SYS_ERROR_MEMORY, "Combination");
        return SYS_ERROR_MEMORY;
    }
    // Cards of any kind other than SPCADD and MPCADD count as load combinations.
    ++(kind == VDM_NASFIL_SPCADD ? fil->numspcadd : kind == VDM_NASFIL_MPCADD ? fil->nummpcadd : fil->numloadcomb);
    return 0;
}

int vdm_NASFil_Fail(vdm_NASFil* fil, const char* name, int code, const char* detail)
{
    Fail(fil, name, code, detail);
    return code;
}

void vdm_NASFil_PropBuilt(vdm_NASFil* fil, const char* name, int code)
{
    if (code != 0)
        Fail(fil, name, code, "Property");
}

bool vdm_NASFil_Recorded(vdm_NASFil* fil, const char* name, int code)
{
    if (code == 0)
        return true;
    Fail(fil, name, code, "Element record");
    return false;
}

int vdm_NASFil_AddElem(vdm_NASFil* fil, int code, int id, int mid, int pid, int shape, int maxi, int maxj, int maxk,
                       int* nodes)
{
    const char* const name = "vdm_NASFil_AddElem";
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    // An unknown code or a full element count is refused before anything is recorded.
    if (!row || fil->numelems == INT_MAX) {
        Fail(fil, name, SYS_ERROR_OVERFLOW, row ? "Too many elements" : "Element code");
        return fil->ierr;
    }
    const int index = fil->numelems + 1;
    // A boundary element gets element id 0 and an entry of its own in the boundary table, numbered
    // in element order.
    if (row->kind == VDM_NASFIL_KIND_BOUNDARY) {
        vis_IdTranSetId(fil->elemids, index, 0);
        vis_IdTranSetId(fil->bndids, fil->numbnd + 1, id);
        // Its element index, for the cards that name a boundary element by its id.
        vis_IdTranSetEnt(fil->bndids, fil->numbnd + 1, index);
    } else {
        vis_IdTranSetId(fil->elemids, index, id);
    }
    // The element is defined at its index, and its topology is read back from the connectivity.
    vdm_NASFil_DefElem(fil->connect, index, code, id, mid, pid, shape, maxi, maxj, maxk, nodes);
    int topo[4] = {0, 0, 0, 0};
    vis_ConnectTopology(fil->connect, index, &topo[0], &topo[1], &topo[2], &topo[3]);
    // Only solids whose topology reads back as a hexahedron with second value 2 and third 0 get
    // association value 4.
    if (row->kind == VDM_NASFIL_KIND_SOLID && topo[0] == VIS_SHAPE_HEX && topo[1] == 2 && topo[2] == 0)
        vis_ConnectSetElemAssoc(fil->connect, VDM_NASFIL_ASSOC_TECH, index, 4);
    const int failed = vis_ConnectError(fil->connect);
    // The errors of both id tables are combined; the connectivity's code, when there is one, is
    // the one reported.
    const int idfailed = vsy_ObjectError(fil->elemids) | vsy_ObjectError(fil->bndids);
    if (failed || idfailed) {
        Fail(fil, name, failed ? failed : idfailed, "Element");
        return fil->ierr;
    }
    // The counts rise only on success, so a failed element takes no index and the next one reuses
    // it.
    fil->numelems = index;
    if (row->kind == VDM_NASFIL_KIND_BOUNDARY)
        ++fil->numbnd;
    return 0;
}

int vdm_NASFil_Interrupt(vdm_NASFil* fil)
{
    // The hook runs first, and may set the interrupt flag for this call to see.
    if (fil->hook)
        fil->hook(fil, fil->hookuser);
    if (!fil->interrupt)
        return 0;
    // The flag is consumed, so each request to stop is seen by one call only.
    fil->interrupt = 0;
    return 1;
}

void vdm_NASFil_ResetModel(vdm_NASFil* fil)
{
    // Empties the model for the next reading while keeping the containers.
    ClearModel(fil, false);
}
