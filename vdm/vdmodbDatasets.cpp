// The bookkeeping around each result dataset of the open: its registration with its variable
// record, time and title attributes, rotation-angle companions, section and layer datasets,
// index datasets of datasets that cover only some entities, the outputs that join a dataset
// already defined, and the copies of a template frame's datasets for later frames.
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"

namespace {

// kPackedNumber splits a packed section-translation value: the remainder modulo it is an element's
// number of sections. kRotAng is compared with result types and dataset ids below, and kUnknown is
// compared with result types.
enum { kRotAng = 157, kUnknown = 28, kPackedNumber = 16777216 };

// Searches in mode 1, as vdm_odb_AttText does, and ignores the index it finds. Only the found
// count decides the answer.
bool HasAtt(vdm_Dataset* dataset, const char* name)
{
    int index = 0, found = 0;
    vdm_DatasetSearchAttribute(dataset, name, 1, &index, &found);
    return found > 0;
}

// The cast assumes that every user pointer set on these datasets is a vdm_ABAVar, as
// vdm_odb_AddDataset sets it.
vdm_ABAVar* VarOf(vdm_Dataset* dataset)
{
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    return static_cast<vdm_ABAVar*>(pointer);
}

// Nodes or integration points of an element by the sub-entity type (1 or 12), else 1.
int PointsOf(vdm_ABALib* lib, int element, int per)
{
    // Starting at 1 lets a per of 0 (whole elements) count one value per element. A non-positive
    // count from the connectivity becomes 0, so the sums in TotalPoints and vdm_odb_DefSectLays
    // never shrink. Example: an 8-node element with per 1 gives 8.
    int n = 1;
    if (per == 1)
        vis_ConnectElemNum(lib->connect, 1, element, &n);
    else if (per == 12)
        vis_ConnectNumEIP(lib->connect, element, &n);
    return n > 0 ? n : 0;
}

// Total element nodes or integration points of the model.
std::int64_t TotalPoints(vdm_ABALib* lib, int per)
{
    // Kept in 64 bits because the sum runs over every element of the model and can pass the int
    // range.
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e)
        total += PointsOf(lib, e, per);
    return total;
}

// The rotation-angle kind of a sub-entity type: 0 element, 1 element node, 2 integration
// point; -1 for others.
int RotSlot(int subtype)
{
    // The slot indexes kRotSuffix, kRotKind, kRotSub and st->rotcounter, so these tables must keep
    // this order. Example: subtype 12 gives slot 2, and kRotSub[2] gives 12 back.
    return subtype == 0 ? 0 : subtype == 1 ? 1 : subtype == 12 ? 2 : -1;
}

const char* const kRotSuffix[3] = {"E", "EL", "EIP"};
const int kRotKind[3] = {VDM_ODB_KIND_ROTELEM, VDM_ODB_KIND_ROTELEMNODE, VDM_ODB_KIND_ROTINTPOINT};
const int kRotSub[3] = {0, 1, 12};

// Composes a name of type kRotAng with no components, entity type 4, the slot's sub-entity type
// and the counter as first index. vdm_odb_ReplayFrame builds its links with the same call, so
// names made there match the datasets that FindDataset looks up.
void RotName(int slot, int counter, char* name)
{
    vdm_DatasetNameCompose(0, kRotAng, 0, nullptr, "", 0, 4, kRotSub[slot], counter, 0, 0, name);
}

// The companion holds 3 values per entity, in double precision when the option is set. Element
// companions have numelems entities. Element-node and integration-point companions take a length
// of 3 times the model's total points. Example: two 4-node elements give 3 × 8 = 24.
vdm_Dataset* DefRotAng(vdm_ABALib* lib, int slot, int counter)
{
    const int dbl = (lib->options & VDM_ODB_OPT_DOUBLE) ? 1 : 0;
    vdm_Dataset* companion = nullptr;
    if (slot == 0)
        vdm_ResultDefElemSec(0, kRotAng, 0, nullptr, "", dbl, 0, 0, 0, 0, 3, lib->numelems, counter, 0, 0, &companion);
    else if (slot == 1)
        vdm_ResultDefElemNodeSec(0, kRotAng, 0, nullptr, "", dbl, 0, 0, 0, 0, 3 * TotalPoints(lib, 1), 3,
                                 lib->numelems, counter, 0, 0, &companion);
    else
        vdm_ResultDefElemIPSec(0, kRotAng, 0, nullptr, "", dbl, 0, 0, 0, 0, 3 * TotalPoints(lib, 12), 3,
                               lib->numelems, counter, 0, 0, &companion);
    return companion;
}

// The rotation-angle companion of a new element dataset (only in rotation-angle mode 2).
void RotAngCompanion(vdm_ABALib* lib, vdm_odbState* st, vdm_ABAVar* var, vdm_Dataset* dataset, int withSections)
{
    // A companion is made only for element datasets (entity type 4) whose sub-entity type has a
    // slot, and only when rotmode is 2.
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(dataset, &enttype, &subtype);
    const int slot = RotSlot(subtype);
    if (st->rotmode != 2 || enttype != 4 || slot < 0)
        return;
    // The counter is raised before use, so a slot's first companion gets index 1. Each qualifying
    // dataset takes a new counter value, even when its companion already exists.
    const int counter = ++st->rotcounter[slot];
    char name[VDM_DATASETNAME_MAX];
    RotName(slot, counter, name);
    // The link is attached before the existence check, so a dataset whose companion is already
    // defined still points to it.
    vdm_DatasetAddAttValc(dataset, "Link.RotAng", name);
    if (vdm_odb_FindDataset(lib, name))
        return;
    vdm_Dataset* companion = DefRotAng(lib, slot, counter);
    // Each allocation is tried only when the one before it succeeded. A null group therefore marks
    // any failure, and the cleanup ends whichever objects were made.
    vdm_ABAVar* copy = companion ? vdm_ABAVarBegin() : nullptr;
    vis_Group* group = copy ? vis_GroupBegin() : nullptr;
    if (!group) {
        if (companion)
            vdm_DatasetEnd(companion);
        if (copy)
            vdm_ABAVarEnd(copy);
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_odbOpen", SYS_ERROR_MEMORY, "Rotation angles");
        return;
    }
    // Only the j index of the element dataset goes to vdm_ABAVarCopy, as vdm_odb_ReplayFrame
    // passes its frame.
    int i = 0, j = 0, k = 0;
    vdm_DatasetGetIndices(dataset, &i, &j, &k);
    vdm_ABAVarCopy(copy, j, var);
    copy->i4 = kRotKind[slot];
    copy->i7 = 3;
    // The companion covers the same flagged entities as the dataset's group. When the dataset has
    // no group, a fresh group is defined over all elements.
    if (var->object)
        vis_GroupCopy(group, static_cast<vis_Group*>(var->object));
    else
        vis_GroupDef(group, lib->numelems, 4, 0);
    copy->object = group;
    // curgroup is set here because vdm_odb_DefSectLays below reads the current group, not the
    // record's.
    st->curgroup = group;
    // Without a groups dictionary the group is ended and curgroup is cleared. vdm_odb_DefSectLays
    // then returns at once, leaving has at 0 and the companion's length as defined.
    if (st->groups) {
        vsy_DictionaryInsert(st->groups, name, group);
    } else {
        // Only frames keep groups; a companion made elsewhere keeps none.
        copy->object = nullptr;
        st->curgroup = nullptr;
        vis_GroupEnd(group);
        group = nullptr;
    }
    if (withSections) {
        int has = 0;
        vdm_odb_DefSectLays(lib, companion, kRotSub[slot], &has);
    }
    // On failure vdm_odb_AddDataset ends both companion and copy and sets lib->ierr, so nothing is
    // left to clean here.
    vdm_odb_AddDataset(lib, copy, companion);
}

} // namespace

// The text of the dataset's attribute of that name; false when it has none (or not a text).
bool vdm_odb_AttText(vdm_Dataset* dataset, const char* name, char* text)
{
    // text must be able to hold an attribute value. Callers pass VDM_ATTRIBUTE_VALUE-sized
    // buffers.
    int index = 0, found = 0;
    vdm_DatasetSearchAttribute(dataset, name, 1, &index, &found);
    if (found < 1)
        return false;
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(dataset, index, &att);
    if (!att)
        return false;
    char attname[VDM_ATTRIBUTE_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(att, attname, &length, &type);
    // Numeric attributes give false and leave text untouched, so callers that prefill text with ""
    // still see an empty string.
    if (type != VDM_ATT_TEXT)
        return false;
    vdm_AttributeGetValue(att, text);
    return true;
}


// The name dictionary is created on first use. Each dataset goes into st->datasets at position
// numlisted, so numlisted counts list entries. On a nonzero return the dataset and its record have
// already been ended and must not be used by the caller.
int vdm_odb_AddDataset(vdm_ABALib* lib, vdm_ABAVar* var, vdm_Dataset* dataset)
{
    vdm_odbState* st = vdm_odb_State(lib);
    if (!st->listed)
        st->listed = vsy_DictionaryBegin();
    if (st->datasets && st->listed)
        vsy_ListInsert(st->datasets, st->numlisted, dataset);
    // vsy_ObjectError catches a failed insert into the list, which returns nothing itself.
    if (!st->datasets || !st->listed || vsy_ObjectError(st->datasets)) {
        vdm_DatasetEnd(dataset);
        if (var)
            vdm_ABAVarEnd(var);
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_odbOpen", SYS_ERROR_MEMORY, "Dataset list");
        return SYS_ERROR_MEMORY;
    }
    // numlisted advances only after a successful insert, keeping it equal to the list's entries.
    ++st->numlisted;
    vdm_DatasetSetUserPtr(dataset, var);
    char name[VDM_DATASETNAME_MAX];
    vdm_DatasetGetName(dataset, name);
    void* held = nullptr;
    // The first dataset of a name wins. A later one with the same name stays listed, but
    // FindDataset keeps returning the first.
    vsy_DictionaryLookup(st->listed, name, &held);
    if (!held)
        vsy_DictionaryInsert(st->listed, name, dataset);
    // While the template frame is recorded (recording 1), every added dataset, companions
    // included, is kept for vdm_odb_ReplayFrame in the order added.
    if (st->recording == 1 && st->firstframe)
        vsy_ListAppend(st->firstframe, dataset);
    return 0;
}

// Returns null when nothing has been listed yet or the name is unknown.
vdm_Dataset* vdm_odb_FindDataset(vdm_ABALib* lib, const char* name)
{
    vdm_odbState* st = vdm_odb_State(lib);
    void* held = nullptr;
    if (st->listed)
        vsy_DictionaryLookup(st->listed, name, &held);
    return static_cast<vdm_Dataset*>(held);
}

// timekind 1 and 2 take the start time as Time. Any other kind adds the step time to it. Example:
// start 1.0 and step 0.25 give Time 1.25 and StepTime 0.25.
void vdm_odb_SetTimeAtts(int timekind, float starttime, float steptime, float loadfactor, float frequency,
                         vdm_Dataset* dataset)
{
    if (timekind == 1) {
        vdm_DatasetAddAttValfv(dataset, "Time", 1, &starttime);
        vdm_DatasetAddAttValfv(dataset, "LoadFactor", 1, &loadfactor);
    } else if (timekind == 2) {
        vdm_DatasetAddAttValfv(dataset, "Time", 1, &starttime);
        vdm_DatasetAddAttValfv(dataset, "Frequency", 1, &frequency);
    } else {
        const float time = starttime + steptime;
        vdm_DatasetAddAttValfv(dataset, "Time", 1, &time);
        vdm_DatasetAddAttValfv(dataset, "StepTime", 1, &steptime);
    }
}

// With keepnames the dataset is also kept in byname for vdm_odb_DefIndexSets. It is inserted
// before vdm_odb_AddDataset so that a failure can take it back out.
int vdm_odb_DefResult(vdm_ABALib* lib, int withComplex, int complexMode, vdm_ABAVar* var, vdm_Dataset* dataset,
                      int withSections)
{
    vdm_odbState* st = vdm_odb_State(lib);
    char name[VDM_DATASETNAME_MAX];
    vdm_DatasetGetName(dataset, name);
    if (st->keepnames) {
        if (!st->byname)
            st->byname = vsy_DictionaryBegin();
        if (st->byname)
            vsy_DictionaryInsert(st->byname, name, dataset);
    }
    // A nonzero code means vdm_odb_AddDataset has already ended dataset and record.
    if (const int code = vdm_odb_AddDataset(lib, var, dataset)) {
        // Gone with the dataset: it must not stay listed by name.
        if (st->byname)
            vsy_DictionaryRemove(st->byname, name);
        return code;
    }
    vdm_odb_SetTimeAtts(st->timekind, st->starttime, st->steptime, st->loadfactor, st->frequency, dataset);
    // The record collects the field names whose values feed this dataset. vdm_odb_FindResult adds
    // further names to an existing dataset the same way.
    vdm_ABAVarAddName(var, st->fieldname, st->firstslot, st->contributed, st->combine);
    if (withComplex)
        var->i8 = complexMode;
    vdm_DatasetSetTitles(dataset, lib->title, st->subtitle, st->label, st->sublabel);
    // Label 1 is set only when there is a step description.
    if (st->stepdesc[0])
        vdm_DatasetSetLabel(dataset, 1, st->stepdesc);
    vdm_DatasetSetStrainType(dataset, st->strain);
    // Runs last, so the companion's copy of the record already holds the field name added above.
    RotAngCompanion(lib, st, var, dataset, withSections);
    return 0;
}

// Builds, from the current group, the (element, section) pairs of st->elemsects. When an element
// with a layout has more than one flagged section point, it defines a section translation and
// possibly layers in the library and links them. Finally it sets the dataset's length from the
// counted values.
void vdm_odb_DefSectLays(vdm_ABALib* lib, vdm_Dataset* dataset, int per, int* hasSections)
{
    vdm_odbState* st = vdm_odb_State(lib);
    *hasSections = 0;
    vis_Group* group = st->curgroup;
    // With no current group nothing changes: hasSections stays 0 and the length stays as defined.
    if (!group)
        return;
    if (!st->elemsects)
        st->elemsects = vsy_CVectBegin();
    if (!st->elemsects)
        return;
    vsy_CVectDef(st->elemsects, lib->numelems);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    std::int64_t total = 0;
    int largest = 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        int n = 0, m = 0;
        vis_GroupNumEntFlag(group, e, &n, &m);
        // In a kRotAng companion an element without flagged section points still gets one, so
        // every element has a run of angles.
        if (n == 0 && id == kRotAng) {
            vis_GroupSetIndex(group, e, 1);
            n = 1;
            m = 1;
        }
        // Values per element are its flagged section points times its points. Example: 2 sections
        // on a 4-node element with per 1 give 8, or 2 with per 0.
        total += static_cast<std::int64_t>(n) * (per == 0 ? 1 : PointsOf(lib, e, per));
        int layout = 0;
        vis_ConnectElemAssoc(lib->connect, VDM_ODB_ASSOC_LAYOUT, 1, &e, &layout);
        // Elements without a layout append their sections 1..n by number.
        if (layout == 0) {
            for (int s = 1; s <= n; ++s)
                vsy_CVectAppend(st->elemsects, e, s);
            continue;
        }
        void* object = nullptr;
        // For an element with a layout, entries[0] bounds the section points that have entries,
        // and entries[s] is the value appended for point s.
        vsy_HashTableLookup(st->layouts, layout, &object);
        const int* entries = static_cast<const int*>(object);
        // largest only tracks elements with a layout. Elements without one never trigger the
        // section translation.
        if (m > largest)
            largest = m;
        for (int s = 1; s <= m; ++s) {
            int flag = 0;
            vis_GroupGetEntFlag(group, e, s, &flag);
            // A section point beyond its category's layout has no packed position.
            if (flag && entries && s <= entries[0])
                vsy_CVectAppend(st->elemsects, e, entries[s]);
        }
    }
    // A section translation and its Link.Section attribute exist only when some layout has more
    // than one flagged section point.
    if (largest > 1) {
        vis_IdTran* sections = vis_IdTranBegin();
        if (sections) {
            int layers = 0;
            vdm_IdTranFromCVect(st->elemsects, lib->numelems, sections, &layers);
            char name[VDM_DATASETNAME_MAX] = "";
            // The group of the flagged section points goes with the translation: the read finds
            // there which section points of an element the dataset holds.
            vdm_LibraryDefElemSect(lib->library, st->sectlinks, lib->numelems, 0, &st->numsect, sections, name,
                                   st->sectgroups, group);
            vis_IdTranEnd(sections);
            // An empty name means the library gave no section dataset, so hasSections stays 0.
            if (name[0]) {
                *hasSections = 1;
                vdm_DatasetAddAttValc(dataset, "Link.Section", name);
            }
            // layers comes from the translation built out of elemsects. Layers are defined only
            // when it is nonzero.
            if (layers) {
                char layname[VDM_DATASETNAME_MAX] = "";
                int defined = 0;
                vdm_LibraryDefElemLays(lib->library, st->laylinks, &st->numlays, st->elemsects, layname, &defined);
                if (defined && layname[0])
                    vdm_DatasetAddAttValc(dataset, "Link.Layers", layname);
            }
        }
    }
    char name[VDM_DATASETNAME_MAX];
    std::int64_t length = 0;
    int rows = 0, entities = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &entities, &datatype);
    // The length is the counted values times the rows, overriding the defined length. Example: 8
    // values and 6 rows give 48.
    vdm_DatasetSetLength(dataset, total * rows);
}

// For each dataset kept by name whose record holds a group, the group's flagged entities are
// compared with the model. When they cover fewer or other entities, an index dataset is linked and
// the length is recounted over the flagged entities only. The byname dictionary is ended
// afterwards, so each kept name is handled once.
void vdm_odb_DefIndexSets(vdm_ABALib* lib)
{
    vdm_odbState* st = vdm_odb_State(lib);
    if (!st->byname)
        return;
    const char* name = nullptr;
    void* object = nullptr;
    vsy_DictionaryInitIter(st->byname);
    for (vsy_DictionaryNextIter(st->byname, &name, &object); name; vsy_DictionaryNextIter(st->byname, &name, &object)) {
        vdm_Dataset* dataset = static_cast<vdm_Dataset*>(object);
        vdm_ABAVar* var = VarOf(dataset);
        vis_Group* group = var ? static_cast<vis_Group*>(var->object) : nullptr;
        // Datasets without a record or group keep their full length.
        if (!group)
            continue;
        int nument = 0, parent = 0, child = 0;
        vis_GroupInq(group, &nument, &parent, &child);
        vis_IdTran* flagged = vis_IdTranBegin();
        // A failed allocation stops the loop, but the dictionary is still ended below.
        if (!flagged)
            break;
        vis_IdTranGroup(flagged, group);
        int k = 0;
        vis_IdTranCount(flagged, 0, &k);
        // Full coverage of nodes (parent 1) or elements (parent 4) needs no index.
        if ((parent == 1 && k != lib->numnodes) || (parent == 4 && k != lib->numelems)) {
            char indexname[VDM_DATASETNAME_MAX] = "";
            // Values that name no entity of the model leave the dataset empty, without an index.
            if (k > 0)
                vdm_LibraryDefIndx(lib->library, st->indexlinks, parent, &st->numindex, flagged, indexname);
            if (indexname[0])
                vdm_DatasetAddAttValc(dataset, "Link.Index", indexname);
            char dsname[VDM_DATASETNAME_MAX];
            std::int64_t length = 0;
            int rows = 0, entities = 0, datatype = 0;
            vdm_DatasetInq(dataset, dsname, &length, &rows, &entities, &datatype);
            int enttype = 0, subtype = 0;
            vdm_DatasetGetEntType(dataset, &enttype, &subtype);
            vis_IdTran* sections = nullptr;
            char sectname[VDM_ATTRIBUTE_VALUE];
            if (vdm_odb_AttText(dataset, "Link.Section", sectname)) {
                void* held = nullptr;
                vsy_DictionaryLookup(st->sectlinks, sectname, &held);
                sections = static_cast<vis_IdTran*>(held);
            }
            std::int64_t total = 0;
            for (int i = 1; i <= k; ++i) {
                int entity = 0;
                vis_IdTranGetId(flagged, i, &entity);
                // Nodes count 1. Elements count their nodes or integration points by the dataset's
                // sub-entity type, times the number of sections from the packed translation.
                // Example: elements 3 and 7 with 4 nodes and 2 sections each, and 6 rows, give (8
                // + 8) × 6 = 96.
                const int count = parent == 4 ? PointsOf(lib, entity, subtype) : 1;
                int number = 1;
                if (sections) {
                    int packed = 0;
                    vis_IdTranGetId(sections, entity, &packed);
                    number = packed % kPackedNumber;
                }
                total += static_cast<std::int64_t>(count) * number;
            }
            // The length is also stored in the record, so vdm_odb_ReplayFrame gives later frames
            // the same length.
            total *= rows;
            vdm_DatasetSetLength(dataset, total);
            vdm_ABAVarSetLink(var, total);
        }
        vis_IdTranEnd(flagged);
        // The record's group pointer is cleared for every visited dataset that had one, whether or
        // not an index was needed.
        var->object = nullptr;
    }
    vsy_DictionaryEnd(st->byname);
    st->byname = nullptr;
}

// Composes the name exactly as the definition does. Entity 1 gives nodes, any other gives
// elements. Subentity 1 gives element nodes and -1 gives integration points (12). Complex modes 3
// and 4 mark the imaginary part. Returns 1 when a dataset of that name exists.
int vdm_odb_FindResult(vdm_ABALib* lib, int entity, int subentity, int rtype, int ncomp, const int* comps,
                       const char* qualifier, int complexMode, int i, int j, int k, int rowsNeeded)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const int enttype = entity == 1 ? 1 : 4;
    const int child = entity == 1 ? 0 : subentity == 1 ? 1 : subentity == -1 ? 12 : 0;
    char name[VDM_DATASETNAME_MAX];
    const int imaginary = complexMode == 3 || complexMode == 4 ? complexMode : 0;
    vdm_DatasetNameCompose(0, rtype, ncomp, comps, qualifier, imaginary, enttype, child, i, j, k, name);
    vdm_Dataset* dataset = vdm_odb_FindDataset(lib, name);
    if (!dataset)
        return 0;
    // The field name joins the existing dataset's record, so the read takes values from both
    // outputs.
    if (vdm_ABAVar* var = VarOf(dataset))
        vdm_ABAVarAddName(var, st->fieldname, st->firstslot, st->contributed, st->combine);
    char dsname[VDM_DATASETNAME_MAX];
    std::int64_t length = 0;
    int rows = 0, entities = 0, datatype = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &entities, &datatype);
    // The length is scaled per row. Example: length 48, 6 rows and 9 needed give 72. Datasets with
    // 0 rows are not resized.
    if (rowsNeeded > rows && rows > 0)
        vdm_DatasetResize(dataset, length / rows * rowsNeeded, rowsNeeded, entities);
    return 1;
}

// Only kUnknown results change. fieldType 3 sets data type 1, and 5 to 9 set 2. Both store the
// chosen type as integer parameter 1, which vdm_odb_ReplayFrame reapplies to copies.
void vdm_odb_SetUnknownType(int rtype, int fieldType, vdm_Dataset* dataset)
{
    if (rtype != kUnknown || !dataset)
        return;
    if (fieldType == 3) {
        vdm_DatasetUpdateDataType(dataset, 1);
        vdm_DatasetSetInt(dataset, 1, 1);
    } else if (fieldType >= 5 && fieldType <= 9) {
        vdm_DatasetUpdateDataType(dataset, 2);
        vdm_DatasetSetInt(dataset, 1, 2);
    }
}

// buffer must hold count + 1 codes. When list points elsewhere its codes are first copied into
// buffer, so list always ends on buffer. An empty or null component adds neither code nor name.
void vdm_odb_AppendComp(int* count, const int** list, char* names, const char* component, int code, int* buffer)
{
    if (!component || !component[0])
        return;
    if (*count != 0 && *list != buffer)
        std::memmove(buffer, *list, sizeof(int) * static_cast<std::size_t>(*count));
    buffer[*count] = code;
    ++*count;
    if (names[0]) {
        const std::size_t used = std::strlen(names);
        // When the names are full, the code is still added but the name is dropped. Names are
        // joined by commas and cut at VDM_DATASETNAME_MAX.
        if (used + 1 < VDM_DATASETNAME_MAX)
            vsy_StringCopyN(("," + std::string(component)).c_str(), names + used,
                            static_cast<int>(VDM_DATASETNAME_MAX - used));
    } else {
        vsy_StringCopyN(component, names, VDM_DATASETNAME_MAX);
    }
    *list = buffer;
}

// Each template dataset of the first frame gets a copy of the same result type and components,
// with the step and frame as indices. The copy takes the template's record, its integer parameter
// and the attributes the define did not set. It returns 0 when no template was recorded, or the
// error code of the first failed allocation.
int vdm_odb_ReplayFrame(vdm_ABALib* lib, int eigenkind, int step, int frame)
{
    vdm_odbState* st = vdm_odb_State(lib);
    if (!st->firstframe)
        return 0;
    const int dbl = (lib->options & VDM_ODB_OPT_DOUBLE) ? 1 : 0;
    int last = -1;
    vsy_ListMaxIndex(st->firstframe, &last);
    for (int t = 0; t <= last; ++t) {
        void* object = nullptr;
        vsy_ListGet(st->firstframe, t, &object);
        vdm_Dataset* templ = static_cast<vdm_Dataset*>(object);
        if (!templ)
            continue;
        char base[VDM_DATASETNAME_MAX], unknown[VDM_DATASETNAME_MAX], qualifier[VDM_DATASETNAME_MAX];
        int rtype = 0, hist = 0, ncomp = 0, comps[8] = {}, imag = 0, section = 0, enttype = 0, subtype = 0;
        int ti = 0, tj = 0, tk = 0;
        vdm_DatasetInqName(templ, base, &rtype, &hist, &ncomp, comps, unknown, &imag, qualifier, &section, &enttype,
                           &subtype, &ti, &tj, &tk);
        // A negative result type means the template's name was not understood, so the template is
        // skipped.
        if (rtype < 0)
            continue;
        const int slot = RotSlot(subtype);
        int i = step, j = frame;
        // A companion takes the current counter, not a new one. Its element dataset comes before
        // it in the template list and raises the counter while copying Link.RotAng, so the
        // companion's name matches that link.
        if (rtype == kRotAng && slot >= 0) {
            i = st->rotcounter[slot];
            j = 0;
        }
        // Element copies get system kind 1 when the template names its systems through Link.Cid.
        const int syskind = enttype == 4 && HasAtt(templ, "Link.Cid") ? 1 : 0;
        vdm_ABAVar* tvar = VarOf(templ);
        char tname[VDM_DATASETNAME_MAX];
        std::int64_t length = 0;
        int rows = 0, entities = 0, datatype = 0;
        vdm_DatasetInq(templ, tname, &length, &rows, &entities, &datatype);
        int complex = 0;
        vdm_DatasetGetComplex(templ, &complex);
        // The copy is defined in precision 1 when the template's data type is 4 or 7.
        const int precision = datatype == 4 || datatype == 7 ? 1 : 0;
        (void)dbl;
        // The qualifier of the name: the unknown components are the name's free text.
        const char* extra = unknown;
        // Companions are always defined with kind 0. Other results take the eigen kind passed in.
        const int kind = rtype == kRotAng ? 0 : eigenkind;
        vdm_Dataset* dataset = nullptr;
        if (enttype == 1)
            vdm_ResultDefNodeSec(0, rtype, ncomp, comps, extra, precision, complex, kind, 0, rows, entities, i, j, 0,
                                 &dataset);
        else if (enttype == 4 && subtype == 0)
            vdm_ResultDefElemSec(0, rtype, ncomp, comps, extra, precision, complex, kind, syskind, 0, rows, entities, i,
                                 j, 0, &dataset);
        else if (enttype == 4 && subtype == 1)
            vdm_ResultDefElemNodeSec(0, rtype, ncomp, comps, extra, precision, complex, kind, syskind, 0, length, rows,
                                     entities, i, j, 0, &dataset);
        else if (enttype == 4 && subtype == 12)
            vdm_ResultDefElemIPSec(0, rtype, ncomp, comps, extra, precision, complex, kind, syskind, 0, length, rows,
                                   entities, i, j, 0, &dataset);
        // Templates of other entity types get no copy.
        if (!dataset)
            continue;
        vdm_ABAVar* var = vdm_ABAVarBegin();
        if (!var) {
            vdm_DatasetEnd(dataset);
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_odbOpen", SYS_ERROR_MEMORY, "Variable record");
            return SYS_ERROR_MEMORY;
        }
        // A length set by vdm_odb_DefIndexSets is carried over, so partial datasets keep their
        // shortened length.
        if (tvar) {
            vdm_ABAVarCopy(var, frame, tvar);
            if (tvar->link != 0) {
                vdm_DatasetSetLength(dataset, tvar->link);
                vdm_ABAVarSetLink(var, tvar->link);
            }
        }
        // The group copied from the template is dropped, so replayed records never hold a group.
        var->object = nullptr;
        // On failure the dataset and record are already ended, and the replay stops.
        if (const int code = vdm_odb_AddDataset(lib, var, dataset))
            return code;
        int param = 0;
        // Reapplies the data type that vdm_odb_SetUnknownType stored in integer parameter 1.
        vdm_DatasetGetInt(templ, 1, &param);
        if (param != 0)
            vdm_DatasetUpdateDataType(dataset, param);

        // The template's attributes that the copy does not have yet.
        int numatt = 0;
        vdm_DatasetGetNumAttributes(templ, &numatt);
        for (int a = 0; a < numatt; ++a) {
            vdm_Attribute* att = nullptr;
            vdm_DatasetGetAttribute(templ, a, &att);
            if (!att)
                continue;
            char attname[VDM_ATTRIBUTE_NAME];
            int attlength = 0, atttype = 0;
            vdm_AttributeInq(att, attname, &attlength, &atttype);
            // Attributes the define already set are skipped.
            if (HasAtt(dataset, attname))
                continue;
            char text[VDM_ATTRIBUTE_VALUE] = "";
            const std::string n(attname);
            if (n == "DataSource" || n == "Link.Layers" || n == "Subtitle" || n == "Subtitle1" || n == "Label1" ||
                n == "StrainType" || n == "Link.Index") {
                if (vdm_odb_AttText(templ, attname, text))
                    vdm_DatasetAddAttValc(dataset, attname, text);
            } else if (n == "Link.Section") {
                if (vdm_odb_AttText(templ, attname, text))
                    vdm_DatasetAddAttValc(dataset, attname, text);
                // After a section link the copy is resized to the template's length, rows and
                // entities, because sectioned lengths differ from the default.
                vdm_DatasetResize(dataset, length, rows, entities);
            } else if (n == "Time") {
                // Time follows the same rule as vdm_odb_SetTimeAtts, using the current frame's
                // state.
                const float time = st->timekind == 1 || st->timekind == 2 ? st->starttime : st->starttime + st->steptime;
                vdm_DatasetAddAttValfv(dataset, "Time", 1, &time);
            } else if (n == "LoadFactor") {
                vdm_DatasetAddAttValfv(dataset, attname, 1, &st->loadfactor);
            } else if (n == "Frequency") {
                vdm_DatasetAddAttValfv(dataset, attname, 1, &st->frequency);
            } else if (n == "StepTime") {
                vdm_DatasetAddAttValfv(dataset, attname, 1, &st->steptime);
            } else if (n == "Title") {
                if (lib->title[0])
                    vdm_DatasetAddAttValc(dataset, attname, lib->title);
            } else if (n == "Label") {
                if (st->label[0])
                    vdm_DatasetAddAttValc(dataset, attname, st->label);
            } else if (n == "Sublabel") {
                if (st->sublabel[0])
                    vdm_DatasetAddAttValc(dataset, attname, st->sublabel);
            } else if (n == "Link.RotAng" && slot >= 0) {
                char name[VDM_DATASETNAME_MAX];
                RotName(slot, ++st->rotcounter[slot], name);
                vdm_DatasetAddAttValc(dataset, attname, name);
            }
        }
    }
    return 0;
}
