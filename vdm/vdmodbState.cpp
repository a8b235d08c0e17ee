// The bridge state: its making and release, the label lookups and the progress of the open.
#include "vdm/vdmodbState.h"
#include "vdm/vdmodbWrite.h"
#include "vdm/vdmodbFields.h"

#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Calls end only for a non-null object, then nulls the caller's pointer, so fields that were never
// made (offsets, listed, byname, firstframe) are skipped and a second release does nothing.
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
    // The held objects are ended through endObject while the table still lists them; only then is
    // the table itself ended.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// A dictionary and the objects it holds.
void EndDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject)
{
    if (!dict)
        return;
    vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryEnd(dict);
    dict = nullptr;
}

void EndCurve(void* curve)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(curve));
}

} // namespace

// An entry of a history record's "Elem", "Node" or "Model" dictionary: its curves and itself.
void vdm_odb_EndHistoryEntry(void* object)
{
    vsy_PropSet* entry = static_cast<vsy_PropSet*>(object);
    // An entry may hold a table of curves under "hash", one curve under "data", or both; a missing
    // name yields null and is skipped.
    if (vsy_HashTable* curves = static_cast<vsy_HashTable*>(vdm_odb_PropObject(entry, "hash"))) {
        vsy_HashTableForEach(curves, EndCurve);
        vsy_HashTableEnd(curves);
    }
    if (void* curve = vdm_odb_PropObject(entry, "data"))
        EndCurve(curve);
    vsy_PropSetEnd(entry);
}

void vdm_odb_EndHistoryRecord(void* object)
{
    vsy_PropSet* record = static_cast<vsy_PropSet*>(object);
    // A record lacking one of these dictionaries gives null, which EndDictionary skips;
    // EndDictionary clears only the local copy, and the record is ended whole below.
    for (const char* name : {"Elem", "Node", "Model"}) {
        vsy_Dictionary* entries = static_cast<vsy_Dictionary*>(vdm_odb_PropObject(record, name));
        EndDictionary(entries, vdm_odb_EndHistoryEntry);
    }
    vsy_Dictionary* times = static_cast<vsy_Dictionary*>(vdm_odb_PropObject(record, "Time"));
    EndDictionary(times, EndCurve);
    vsy_PropSetEnd(record);
}

namespace {

// Each part's two label translations are ended before the parts array is freed.
void EndParts(vdm_odbState* st)
{
    if (st->parts) {
        for (int p = 0; p < st->numparts; ++p) {
            EndObject(st->parts[p].nodelabels, vis_IdTranEnd);
            EndObject(st->parts[p].elemlabels, vis_IdTranEnd);
        }
        vsy_Free(st->parts);
        st->parts = nullptr;
    }
    st->numparts = 0;
    // The dictionary is ended without its values, because they point into the parts array that was
    // just freed.
    EndObject(st->partsbyname, vsy_DictionaryEnd);
}

// Datasets that never reached the library's directory are still the bridge's.
void EndDatasets(vsy_List*& list)
{
    if (!list)
        return;
    // Each dataset's user pointer holds a vdm_ABAVar, ended through the callback before the
    // dataset itself.
    vsy_ListForEach(list, [](void* object) {
        vdm_Dataset* dataset = static_cast<vdm_Dataset*>(object);
        vdm_DatasetFreeUserPtr(dataset, [](void* var) { vdm_ABAVarEnd(static_cast<vdm_ABAVar*>(var)); });
        vdm_DatasetEnd(dataset);
    });
    vsy_ListEnd(list);
    list = nullptr;
}

void CopyName(char* destination, const char* source)
{
    // A null source is copied as an empty name; the copy is bounded by VDM_ODB_NAME, the size of
    // the key buffers.
    vsy_StringCopyN(source ? source : "", destination, VDM_ODB_NAME);
}

} // namespace

// held stays null for a missing key, so a missing key compared against a null object counts as
// held.
bool vdm_odb_Holds(vsy_HashTable* table, int key, const void* object)
{
    void* held = nullptr;
    vsy_HashTableLookup(table, key, &held);
    return held == object;
}

// After a failed insert, the table may still hold the entry; if it does, it owns the object and it
// is not ended. For example, if growth failed but the key now maps to object, nothing is freed and
// SYS_ERROR_MEMORY is returned; if the key is absent, object is ended first.
int vdm_odb_Keep(vsy_HashTable* table, int key, void* object, void (*end)(void*))
{
    vsy_HashTableInsert(table, key, object);
    if (vsy_ObjectError(table) == 0)
        return 0;
    if (!vdm_odb_Holds(table, key, object))
        end(object);
    return SYS_ERROR_MEMORY;
}

vdm_odbState* vdm_odb_StateBegin(vdm_ABALib* lib)
{
    // A state left by an earlier open is released first, and odbdata is cleared, so a failed
    // allocation below leaves the library with no pointer to freed memory.
    if (lib->odbdata) {
        vdm_odb_StateEnd(static_cast<vdm_odbState*>(lib->odbdata));
        lib->odbdata = nullptr;
    }
    // The zero-fill that follows makes every pointer null and every count 0, so vdm_odb_StateEnd
    // can release a half-built state: it ends only the containers that were made.
    vdm_odbState* st = static_cast<vdm_odbState*>(vsy_Malloc(sizeof(vdm_odbState)));
    if (!st) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Bridge state");
        return nullptr;
    }
    *st = vdm_odbState{};
    // Default names until the open reads the real ones; each literal fits its field (9 bytes in
    // 256, 8 in 17).
    std::strcpy(st->assembly, "ASSEMBLY");
    std::strcpy(st->version, "Unknown");
    std::strcpy(st->program, "Unknown");
    st->partsbyname = vsy_DictionaryBegin();
    st->partnums = vsy_IntDictBegin();
    st->nodetrans = vsy_HashTableBegin();
    st->elemtrans = vsy_HashTableBegin();
    st->nodepart = vsy_IntVecBegin();
    st->nodelocal = vsy_IntVecBegin();
    st->elempart = vsy_IntVecBegin();
    st->elemlocal = vsy_IntVecBegin();
    st->sectgroup = vis_GroupBegin();
    st->categories = vsy_IntDictBegin();
    st->layouts = vsy_HashTableBegin();
    st->systems = vsy_HashTableBegin();
    st->gridfun = vis_GridFunBegin();
    st->datasets = vsy_ListBegin();
    st->elemsets = vsy_HashTableBegin();
    st->nodesets = vsy_HashTableBegin();
    st->entsets = vsy_HashTableBegin();
    st->eprops = vsy_HashTableBegin();
    st->epropsbyname = vsy_DictionaryBegin();
    st->mprops = vsy_HashTableBegin();
    st->mpropsbyname = vsy_DictionaryBegin();
    st->tcurves = vsy_HashTableBegin();
    st->asurfs = vsy_HashTableBegin();
    st->elemdat = vsy_HashTableBegin();
    st->history = vsy_HashTableBegin();
    st->indexlinks = vsy_DictionaryBegin();
    st->stepvectors = vsy_DictionaryBegin();
    st->sectlinks = vsy_DictionaryBegin();
    st->sectgroups = vsy_DictionaryBegin();
    st->laylinks = vsy_DictionaryBegin();
    // Every container is begun before one combined check, so a single failure path serves them
    // all.
    if (!st->history || !st->indexlinks || !st->stepvectors || !st->sectlinks || !st->sectgroups || !st->laylinks ||!st->elemsets || !st->nodesets || !st->entsets || !st->eprops || !st->epropsbyname || !st->mprops || !st->mpropsbyname ||
        !st->tcurves || !st->asurfs || !st->elemdat ||!st->partsbyname || !st->partnums || !st->nodetrans || !st->elemtrans || !st->nodepart || !st->nodelocal ||
        !st->elempart || !st->elemlocal || !st->sectgroup || !st->categories || !st->layouts || !st->systems ||
        !st->gridfun || !st->datasets) {
        // The state is not yet in lib->odbdata, so it is released here and the library keeps no
        // pointer to it.
        vdm_odb_StateEnd(st);
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Bridge state");
        return nullptr;
    }
    // Published only once every container exists; the later phases rely on that.
    lib->odbdata = st;
    return st;
}

// A null state is accepted, so close paths need not check it.
void vdm_odb_StateEnd(vdm_odbState* st)
{
    if (!st)
        return;
    vdm_odb_EndWrite(st);
    EndParts(st);
    // vdm_UtilFreeObjHash takes the tables by value, so the three fields are nulled by hand on the
    // next line.
    vdm_UtilFreeObjHash(st->elemsets);
    vdm_UtilFreeObjHash(st->nodesets);
    vdm_UtilFreeObjHash(st->entsets);
    st->elemsets = st->nodesets = st->entsets = nullptr;
    // The by-name dictionaries hold no objects of their own; they are ended bare, and the id
    // tables that own the properties end those properties.
    EndObject(st->epropsbyname, vsy_DictionaryEnd);
    EndTable(st->eprops, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
    st->numeprops = 0;
    EndObject(st->mpropsbyname, vsy_DictionaryEnd);
    EndTable(st->mprops, [](void* p) { vis_MPropEnd(static_cast<vis_MProp*>(p)); });
    st->nummprops = 0;
    EndTable(st->tcurves, [](void* p) { vis_TCurveEnd(static_cast<vis_TCurve*>(p)); });
    st->numtcurves = 0;
    EndTable(st->asurfs, [](void* p) { vis_ASurfEnd(static_cast<vis_ASurf*>(p)); });
    st->numasurfs = 0;
    EndTable(st->elemdat, [](void* p) { vis_ElemDatEnd(static_cast<vis_ElemDat*>(p)); });
    EndObject(st->offsets, vis_IdTranEnd);
    vdm_odb_EndColumns(st);
    EndTable(st->history, vdm_odb_EndHistoryRecord);
    EndDictionary(st->indexlinks, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
    EndDictionary(st->stepvectors, [](void* p) { vsy_IntVecEnd(static_cast<vsy_IntVec*>(p)); });
    EndDictionary(st->sectlinks, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
    EndDictionary(st->sectgroups, [](void* p) { vis_GroupEnd(static_cast<vis_Group*>(p)); });
    EndDictionary(st->laylinks, [](void* p) { vsy_CVectEnd(static_cast<vsy_CVect*>(p)); });
    EndTable(st->systems, [](void* cs) { vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs)); });
    st->numsystems = 0;
    EndObject(st->gridfun, vis_GridFunEnd);
    EndObject(st->categories, vsy_IntDictEnd);
    // Layouts are plain int arrays, so vsy_Free serves as their end function.
    EndTable(st->layouts, vsy_Free);
    st->numlayouts = 0;
    vdm_UtilFreeObjHash(st->elemtrans);
    st->elemtrans = nullptr;
    vdm_UtilFreeObjHash(st->nodetrans);
    st->nodetrans = nullptr;
    EndObject(st->partnums, vsy_IntDictEnd);
    EndObject(st->nodepart, vsy_IntVecEnd);
    EndObject(st->nodelocal, vsy_IntVecEnd);
    EndObject(st->elempart, vsy_IntVecEnd);
    EndObject(st->elemlocal, vsy_IntVecEnd);
    EndObject(st->sectgroup, vis_GroupEnd);
    // Datasets not yet handed to the library are ended here together with their variable records.
    EndDatasets(st->datasets);
    EndObject(st->listed, vsy_DictionaryEnd);
    // Step properties are ended one by one before the list.
    if (st->sprops) {
        vsy_ListForEach(st->sprops, [](void* p) { vis_SPropEnd(static_cast<vis_SProp*>(p)); });
        vsy_ListEnd(st->sprops);
        st->sprops = nullptr;
    }
    EndDictionary(st->groups, [](void* p) { vis_GroupEnd(static_cast<vis_Group*>(p)); });
    EndObject(st->byname, vsy_DictionaryEnd);
    // Only the list is ended; nothing is done to the datasets it records.
    EndObject(st->firstframe, vsy_ListEnd);
    EndObject(st->elemsects, vsy_CVectEnd);
    vsy_Free(st);
}

// Only a value of type 8 whose length equals a pointer's size is read; a missing name or any other
// kind of value returns null.
void* vdm_odb_PropObject(vsy_PropSet* set, const char* name)
{
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, name, &type, &count, &length);
    void* object = nullptr;
    if (type == 8 && length == sizeof object)
        vsy_PropSetGetValue(set, name, &object);
    return object;
}

vdm_odbState* vdm_odb_State(vdm_ABALib* lib)
{
    return static_cast<vdm_odbState*>(lib->odbdata);
}

int vdm_odb_Fail(vdm_ABALib* lib, int code, const char* detail)
{
    // The code is stored in the library before the report is made; the caller gets the same code
    // back.
    lib->ierr = code;
    vsy_ErrorReport("vdm_odbOpen", code, detail);
    return code;
}

int vdm_odb_Progress(vdm_ABALib* lib, const char* text)
{
    // The text is cut to the library's progress buffer; the progress function's result, 1 to stop,
    // is passed through.
    vsy_StringCopyN(text, lib->progress, static_cast<int>(sizeof lib->progress));
    return vdm_ABALib_Progress(lib);
}

vdm_odbPart* vdm_odb_PartByName(vdm_odbState* st, const char* name)
{
    char key[VDM_ODB_NAME];
    // A null or empty name looks up the root assembly's name; the name is first copied into a
    // VDM_ODB_NAME key.
    CopyName(key, name && *name ? name : st->assembly);
    void* part = nullptr;
    vsy_DictionaryLookup(st->partsbyname, key, &part);
    return static_cast<vdm_odbPart*>(part);
}

int vdm_odb_PartNumber(vdm_odbState* st, const char* name)
{
    int number = 0;
    if (name && *name) {
        char key[VDM_ODB_NAME];
        CopyName(key, name);
        vsy_IntDictLookup(st->partnums, key, &number);
    }
    // If the lookup did not yield a positive number, the root assembly's number is returned
    // instead: with numparts 4, an unknown name gives 4.
    return number > 0 ? number : st->numparts;
}

namespace {

// A label becomes a global index in two lookups: the part's labels give the local index, and the
// translation stored under the part number maps it on. For example, label 17 at local index 3,
// with 3 mapped to 120, gives 120. A non-positive label, missing labels, a local index below 1 or
// no translation for the part each give 0.
int GlobalIndex(vsy_HashTable* translations, vis_IdTran* labels, int part, int label)
{
    if (label <= 0 || !labels)
        return 0;
    int local = 0;
    vis_IdTranIndex(labels, label, &local);
    if (local < 1)
        return 0;
    void* translation = nullptr;
    vsy_HashTableLookup(translations, part, &translation);
    if (!translation)
        return 0;
    int global = 0;
    vis_IdTranGetId(static_cast<vis_IdTran*>(translation), local, &global);
    return global;
}

} // namespace

int vdm_odb_NodeIndex(vdm_odbState* st, int part, int label)
{
    // The part number is checked against 1..numparts before it indexes parts[part - 1].
    if (part < 1 || part > st->numparts || !st->parts)
        return 0;
    return GlobalIndex(st->nodetrans, st->parts[part - 1].nodelabels, part, label);
}

int vdm_odb_ElemIndex(vdm_odbState* st, int part, int label)
{
    // The same range check applies to elements, which use the element labels and the element
    // translations.
    if (part < 1 || part > st->numparts || !st->parts)
        return 0;
    return GlobalIndex(st->elemtrans, st->parts[part - 1].elemlabels, part, label);
}
