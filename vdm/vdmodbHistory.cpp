// The history outputs of a step: each output becomes a tabulated curve over its time axis, the
// outputs are gathered per step into history records (per node, element and the whole model),
// and each record becomes a history dataset with its index, time and step-index datasets.
// Unlike field outputs, history values are taken from the database at open.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"
#include "vdm/vdmodbTables.h"

namespace {

// kNameMax bounds every dataset name, qualifier and time-axis name built here; kUnknown is the
// quantity type an output keeps when its name matches no table row.
enum { kNameMax = VDM_DATASETNAME_MAX, kUnknown = 28 };
// Entity types handed to Compose as the location of a history name; note that vdm_odb_DefHistory
// takes 0, not kEntModel, for the whole model.
enum { kEntNode = 1, kEntElem = 4, kEntModel = 14 };

// Reads an integer property, giving 0 when the property is absent, holds more than one value or is
// not an int's size, so a record never given "cplx" reads as real.
int IntOf(vsy_PropSet* set, const char* name)
{
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, name, &type, &count, &length);
    int value = 0;
    if (count == 1 && length == sizeof value)
        vsy_PropSetGetValue(set, name, &value);
    return value;
}

// Reads a text property into a buffer of the stored length; an absent or empty property gives an
// empty string.
std::string TextOf(vsy_PropSet* set, const char* name)
{
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, name, &type, &count, &length);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    vsy_PropSetGetValue(set, name, &text[0]);
    // Cuts at the first null so a stored terminator does not stay inside the string as a trailing
    // character.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Hands the object to the property set under the name: false (and the object is not the set's)
// when the set could not take it.
bool KeepIn(vsy_PropSet* set, const char* name, void* object)
{
    vsy_PropSetSetObject(set, name, object);
    // Success is judged by reading the object back rather than by a status, so a set that failed
    // to store it is detected even when no error is raised.
    if (vdm_odb_PropObject(set, name) == object)
        return true;
    vsy_ObjectError(set);
    return false;
}

// Enters the object in the dictionary under the name: false (the object is not the
// dictionary's) when it could not be entered.
bool KeepIn(vsy_Dictionary* dict, const char* name, void* object)
{
    // As with the property set, the lookup after the insert is what decides success; a failed
    // insert leaves the lookup returning another object or null.
    vsy_DictionaryInsert(dict, name, object);
    void* held = nullptr;
    vsy_DictionaryLookup(dict, name, &held);
    vsy_ObjectError(dict);
    return held == object;
}

// The dictionary a history record holds under the name, made on first use.
vsy_Dictionary* Kind(vsy_PropSet* record, const char* name)
{
    // Both the "Time" axes and the "Node", "Elem" and "Model" variable dictionaries of a step
    // record come through here; when the record cannot take a new dictionary it is freed and null
    // returned, which callers treat as out of memory.
    if (void* held = vdm_odb_PropObject(record, name))
        return static_cast<vsy_Dictionary*>(held);
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    if (dict && !KeepIn(record, name, dict)) {
        vsy_DictionaryEnd(dict);
        dict = nullptr;
    }
    return dict;
}

// What a history output's name says: quantity type, component slot, values per point and the
// qualifier.
struct HistName
{
    // type, ncmp, ncomp, comps and qualifier feed the dataset name; slot is the 1-based curve
    // component the output's values go to.
    int type = kUnknown;
    int slot = 1;
    int ncmp = 1;
    int ncomp = 0;
    int comps[2] = {-1, -1};
    char qualifier[kNameMax] = "";
};

// The first row whose name followed by one of its suffixes is the variable: the row and k.
template <class Row>
bool SearchSuffixes(const Row* rows, int count, const char* variable, int* which, int* k)
{
    // Prefix match on the row name, then the rest of the variable must equal one of the first
    // `values` suffixes (at most 9) of some suffix row; k is that suffix's index, so a match on
    // the third suffix gives k 2. The first row in table order that matches wins.
    for (int r = 0; r < count; ++r) {
        const std::size_t n = std::strlen(rows[r].name);
        if (std::strncmp(variable, rows[r].name, n) != 0)
            continue;
        for (int s = 0; s < VDM_ODB_NUMSUFFIXROWS; ++s) {
            for (int i = 0; i < rows[r].values && i < 9; ++i) {
                if (std::strcmp(variable + n, vdm_odb_Suffixes[s][i]) == 0) {
                    *which = r;
                    *k = i;
                    return true;
                }
            }
        }
    }
    return false;
}

void AppendPart(char* qualifier, const char* part)
{
    const std::size_t used = std::strlen(qualifier);
    // Nothing is appended once the qualifier holds kNameMax - 2 characters or more, leaving room
    // for the comma, one character and the terminator; otherwise "A" and "B" give "A,B".
    if (used + 2 >= kNameMax)
        return;
    if (used) {
        qualifier[used] = ',';
        vsy_StringCopyN(part, qualifier + used + 1, static_cast<int>(kNameMax - used - 1));
    } else {
        vsy_StringCopyN(part, qualifier, kNameMax);
    }
}

// Appends the integration point (only when 1 or more) and then the section point (only when not 0)
// as qualifier parts, in that order.
void IntPointParts(char* qualifier, int ip, int section)
{
    char part[64];
    if (ip >= 1) {
        vdm_DatasetQualifier(8, ip, 0.0, part);
        AppendPart(qualifier, part);
    }
    if (section != 0) {
        vdm_DatasetQualifier(7, section, 0.0, part);
        AppendPart(qualifier, part);
    }
}

HistName Recognise(const char* name, int position, int ip, int section)
{
    HistName h;
    int row = -1, k = 0;
    if (position == odb_Enum::NODAL || position == odb_Enum::INTEGRATION_POINT) {
        char variable[1024];
        const std::size_t n = std::strlen(name);
        const char* qualifier = "";
        // Names of nine or more characters carry an 8-character variable field, blank-padded, and
        // a qualifier from the tenth character on; the ninth character is skipped. "ABC     .rest"
        // gives variable "ABC" and qualifier "rest". Shorter names are all variable with an empty
        // qualifier.
        if (n >= 9) {
            std::memcpy(variable, name, 8);
            variable[8] = '\0';
            for (int i = 7; i >= 0 && variable[i] == ' '; --i)
                variable[i] = '\0';
            qualifier = name + 9;
        } else {
            vsy_StringCopyN(name, variable, static_cast<int>(sizeof variable));
        }
        if (SearchSuffixes(vdm_odb_VarTable, VDM_ODB_NUMVARS, variable, &row, &k)) {
            const vdm_odbVarRow& v = vdm_odb_VarTable[row];
            h.type = v.type;
            h.ncmp = v.values;
            // Nodal outputs offset the suffix index by the row's first slot and keep the name's
            // own qualifier; integration-point outputs take slot k + 1, the row's component
            // description and qualifier, plus the point parts.
            if (position == odb_Enum::NODAL) {
                h.slot = v.first + k;
                vsy_StringCopyN(qualifier, h.qualifier, kNameMax);
            } else {
                h.slot = k + 1;
                h.ncomp = v.ncomp;
                h.comps[0] = v.comps[0];
                h.comps[1] = v.comps[1];
                vsy_StringCopyN(v.qualifier, h.qualifier, kNameMax);
                IntPointParts(h.qualifier, ip, section);
            }
            return h;
        }
    } else {
        // Element and whole-model names are matched whole against their own tables, with no
        // 8-character split, and leave the qualifier empty.
        const bool model = position == odb_Enum::WHOLE_MODEL;
        const vdm_odbNameRow* rows = model ? vdm_odb_ModelVarTable : vdm_odb_ElemVarTable;
        const int count = model ? VDM_ODB_NUMMODELVARS : VDM_ODB_NUMELEMVARS;
        if (SearchSuffixes(rows, count, name, &row, &k)) {
            h.type = rows[row].type;
            h.ncmp = rows[row].values;
            h.slot = k + 1;
            return h;
        }
    }
    // An unrecognised output keeps type kUnknown, slot 1 and one value per point, and its whole
    // name becomes the qualifier, so each such output still gets a distinct dataset name.
    vsy_StringCopyN(name, h.qualifier, kNameMax);
    if (position == odb_Enum::INTEGRATION_POINT)
        IntPointParts(h.qualifier, ip, section);
    return h;
}

void Compose(const HistName& h, int entity, int complexMode, int step, int j, char* name)
{
    // complexMode is 0 for the real name and 3 for the imaginary partner's name in
    // vdm_odb_ListHistory.
    vdm_DatasetNameCompose(1, h.type, h.ncomp, h.comps, h.qualifier, complexMode, entity, 0, step, 0, 0, name);
    // Outputs on different time axes of a step must get different datasets, so j ≥ 1 is appended:
    // j 2 adds ":2". The first axis, j 0, adds nothing.
    if (j >= 1) {
        const std::size_t used = std::strlen(name);
        vsy_StringFormat(name + used, static_cast<int>(kNameMax - used), ":%d", j);
    }
    vsy_StringReplaceChar(name, ' ', '_');
}

// The time axis of the output within the step: an axis of the same points within 1e-12, or a
// new one (its dataset and curve). j, or -1 when it could not be made.
int TimeAxis(vdm_ABALib* lib, vsy_PropSet* record, int step, int* counter, const std::vector<float>& times,
             char* dtname)
{
    // An existing axis is reused only when it has the same number of points and every time agrees
    // within 1e-12.
    vdm_odbState* st = vdm_odb_State(lib);
    vsy_Dictionary* axes = Kind(record, "Time");
    if (!axes)
        return -1;
    const int n = static_cast<int>(times.size());
    const char* name = nullptr;
    void* object = nullptr;
    vsy_DictionaryInitIter(axes);
    for (vsy_DictionaryNextIter(axes, &name, &object); name; vsy_DictionaryNextIter(axes, &name, &object)) {
        vis_TCurve* curve = static_cast<vis_TCurve*>(object);
        if (curve->npts != n)
            continue;
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = std::fabs(curve->x[i] - static_cast<double>(times[static_cast<std::size_t>(i)])) <= 1e-12;
        if (!same)
            continue;
        vsy_StringCopyN(name, dtname, kNameMax);
        int first = 0, second = 0, third = 0;
        char base[kNameMax];
        vdm_DatasetParseName(name, base, &first, &second, &third);
        // The reused axis's j is read back as the second number of its name rather than kept
        // separately.
        return second;
    }
    // counter starts at -1 for each step, so the first new axis is j 0 and is named
    // "HIST.TIME.T:s", later ones "HIST.TIME.T:s:j"; frequency-kind results (timekind 2) use the
    // frequency base instead.
    const int j = ++*counter;
    const char* base = st->timekind == 2 ? "HIST.FREQUENCY.T" : "HIST.TIME.T";
    if (j == 0)
        vsy_StringFormat(dtname, kNameMax, "%s:%d", base, step);
    else
        vsy_StringFormat(dtname, kNameMax, "%s:%d:%d", base, step, j);
    vis_TCurve* curve = vis_TCurveBegin();
    vdm_Dataset* dataset = curve ? vdm_DatasetBegin() : nullptr;
    vdm_ABAVar* var = dataset ? vdm_ABAVarBegin() : nullptr;
    // The three objects are made in order and each one made is released when a later one fails.
    if (!var) {
        if (dataset)
            vdm_DatasetEnd(dataset);
        if (curve)
            vis_TCurveEnd(curve);
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History times");
        return -1;
    }
    vis_TCurveDef(curve, 0, 1);
    vis_TCurveSetCompPWLinear(curve, n, 0, times.data());
    // From here the curve belongs to the "Time" dictionary; when it cannot be entered, all three
    // objects are released here.
    if (vsy_ObjectError(curve) || !KeepIn(axes, dtname, curve)) {
        vis_TCurveEnd(curve);
        vdm_DatasetEnd(dataset);
        vdm_ABAVarEnd(var);
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History times");
        return -1;
    }
    // One float time per point, in a single block of n.
    vdm_DatasetDef(dataset, dtname, n, 1, n, SYS_FLOAT);
    vdm_DatasetSetId(dataset, VDM_ODB_KIND_HISTORYTIMES);
    vdm_ABAVarDef(var, step, 0, 0, VDM_ODB_KIND_HISTORYTIMES, 0, 0, 0, 0, 0);
    // A failed add returns -1; the caller then reports lib->ierr, or a memory error when that is
    // unset.
    if (vdm_odb_AddDataset(lib, var, dataset))
        return -1;
    return j;
}

// The variable record of the name in the kind's dictionary, made when absent.
vsy_PropSet* Record(vsy_Dictionary* kind, const char* name, const HistName& h, vdm_odbState* st, int j,
                    const char* dtname, int complex, bool perEntity)
{
    // An existing record is returned unchanged, so the type, ncmp, axis and subtitle of the first
    // output under a name stand for every later one.
    void* held = nullptr;
    vsy_DictionaryLookup(kind, name, &held);
    if (held)
        return static_cast<vsy_PropSet*>(held);
    vsy_PropSet* record = vsy_PropSetBegin();
    if (!record)
        return nullptr;
    vsy_PropSetSetValuei(record, "ntyp", h.type);
    vsy_PropSetSetValuei(record, "ncmp", h.ncmp);
    vsy_PropSetSetValuei(record, "ieig", st->eigenkind);
    vsy_PropSetSetValuei(record, "iglv", st->timekind);
    vsy_PropSetSetValuei(record, "ntim", j);
    vsy_PropSetSetValuec(record, "dtname", dtname);
    // st->subtitle was just set from the output's description by the caller, so each record takes
    // the description of the output that made it.
    vsy_PropSetSetValuec(record, "subtitle", st->subtitle);
    vsy_PropSetSetValuec(record, "label", st->label);
    // "cplx" is written only when non-zero; IntOf then reads an unset one as 0.
    if (complex)
        vsy_PropSetSetValuei(record, "cplx", complex);
    // Node and element records keep one curve per entity in a hash table under "hash"; whole-model
    // records keep a single "data" curve instead.
    if (perEntity) {
        vsy_HashTable* curves = vsy_HashTableBegin();
        if (curves && !KeepIn(record, "hash", curves)) {
            vsy_HashTableEnd(curves);
            curves = nullptr;
        }
        if (!curves) {
            vsy_PropSetEnd(record);
            return nullptr;
        }
    }
    if (vsy_ObjectError(record) || !KeepIn(kind, name, record)) {
        // Once populated, the record is released through the history-entry routine, which also
        // covers its hash table.
        vdm_odb_EndHistoryEntry(record);
        return nullptr;
    }
    return record;
}

// The curve of the entity (of the whole model for entity 0), made with the times when absent.
vis_TCurve* Curve(vsy_PropSet* record, int entity, int nval, const std::vector<float>& times)
{
    vis_TCurve* curve = nullptr;
    vsy_HashTable* curves = static_cast<vsy_HashTable*>(vdm_odb_PropObject(record, "hash"));
    // An existing curve is returned as it is; its times are not checked again, but StoreValues
    // ignores values whose count differs from the curve's points.
    if (entity != 0 && curves) {
        void* held = nullptr;
        vsy_HashTableLookup(curves, entity, &held);
        curve = static_cast<vis_TCurve*>(held);
    } else if (entity == 0) {
        curve = static_cast<vis_TCurve*>(vdm_odb_PropObject(record, "data"));
    }
    if (curve)
        return curve;
    curve = vis_TCurveBegin();
    if (!curve)
        return nullptr;
    // A new curve has nval components, 2 ncmp when real and conjugate parts share it, with the
    // output's times as its x values.
    vis_TCurveDef(curve, 0, nval);
    vis_TCurveSetCompPWLinear(curve, static_cast<int>(times.size()), 0, times.data());
    if (vsy_ObjectError(curve)) {
        vis_TCurveEnd(curve);
        return nullptr;
    }
    // A record without a hash table keeps the curve under "data", whatever the entity.
    if (entity != 0 && curves) {
        // A non-zero return from vdm_odb_Keep means the curve was not kept, and null is returned;
        // the lambda given is what ends a curve held by the table.
        if (vdm_odb_Keep(curves, entity, curve, [](void* c) { vis_TCurveEnd(static_cast<vis_TCurve*>(c)); }))
            return nullptr;
    } else if (!KeepIn(record, "data", curve)) {
        vis_TCurveEnd(curve);
        return nullptr;
    }
    return curve;
}

// The step-index dataset of points 1..n as the record's "stname".
void StepIndex(vdm_ABALib* lib, vsy_PropSet* record, int n)
{
    vdm_odbState* st = vdm_odb_State(lib);
    vsy_IntVec* steps = vsy_IntVecBegin();
    if (!steps)
        return;
    // Values 1..n at positions 1..n: the step index of each point of the output.
    vsy_IntVecDef(steps, n);
    for (int i = 1; i <= n; ++i)
        vsy_IntVecSet(steps, i, i);
    char name[kNameMax] = "";
    // The library turns the vector into a step-index dataset name, recording it in the state's
    // step vectors; the name is rewritten on every output added to the record, so the last one's
    // point count is the one that stands.
    vdm_LibraryDefHistStep(lib->library, st->stepvectors, &st->numsteplists, steps, name);
    vsy_IntVecEnd(steps);
    vsy_PropSetSetValuec(record, "stname", name);
}

// Values of one output (real or conjugate parts) into its curve at the slot.
void StoreValues(vis_TCurve* curve, int slot, const std::vector<float>& values)
{
    int nval = 0, type = 0;
    vis_TCurveInq(curve, &type, &nval);
    // Values are dropped silently when the slot lies outside 1..nval or their count differs from
    // the curve's points; a curve of 6 components ignores slot 7.
    if (slot < 1 || slot > nval || curve->npts != static_cast<int>(values.size()))
        return;
    vis_TCurveSetCompPWLinear(curve, static_cast<int>(values.size()), slot, values.data());
}

// Each data entry is a (time, value) pair; a missing time or value reads as 0. Passing null for
// times keeps the axis taken from the real data when reading conjugate pairs.
void PairValues(const odb_SequenceSequenceFloat& pairs, std::vector<float>* times, std::vector<float>& values)
{
    const int n = pairs.size();
    values.resize(static_cast<std::size_t>(n));
    if (times)
        times->resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const odb_SequenceFloat& pair = pairs.get(i);
        const float t = pair.size() > 0 ? pair.get(0) : 0.0f;
        values[static_cast<std::size_t>(i)] = pair.size() > 1 ? pair.get(1) : 0.0f;
        if (times)
            (*times)[static_cast<std::size_t>(i)] = t;
    }
}

} // namespace

int vdm_odb_ListHistory(vdm_ABALib* lib, const odb_Step& step, int s)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const odb_HistoryRegionRepository* regions = nullptr;
    try {
        // The step's history is read only when the step is listed, and every value is copied into
        // curves here.
        regions = &step.historyRegions();
    } catch (const nex_Exception&) {
        // A step whose history the database cannot hand over has none.
        return 0;
    }
    if (!regions || regions->size() == 0)
        return 0;
    vsy_PropSet* record = vsy_PropSetBegin();
    if (!record)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History record");
    // From here the step record belongs to st->history under s and is released with it, so later
    // failures return without freeing it.
    if (vdm_odb_Keep(st->history, s, record, vdm_odb_EndHistoryRecord))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History record");
    // With the complex option, real and conjugate parts share one curve of 2 ncmp components and
    // one complex dataset; without it the conjugate part becomes a separate record.
    const bool combined = (lib->options & VDM_ODB_OPT_COMPLEX) != 0;
    int counter = -1;
    std::vector<float> times, values, conjugate;
    odb_RepositoryIT<odb_HistoryRegion> it(*regions);
    for (it.first(); !it.isDone(); it.next()) {
        const odb_HistoryRegion& region = it.currentValue();
        const odb_HistoryPoint& point = region.historyPoint();
        const int position = point.position();
        // Points on an instance the state does not know are skipped; p is the part number,
        // 1-based, that the node and element index lookups take.
        const vdm_odbPart* part = vdm_odb_PartByName(st, point.instance().name().cStr());
        if (!part)
            continue;
        const int p = part->index + 1;
        int entity = 0, ip = 0, section = 0;
        const char* kindName = "Elem";
        int location = kEntElem;
        switch (position) {
        case odb_Enum::NODAL:
            entity = vdm_odb_NodeIndex(st, p, point.nodeLabel());
            kindName = "Node";
            location = kEntNode;
            break;
        case odb_Enum::WHOLE_ELEMENT:
            entity = vdm_odb_ElemIndex(st, p, point.elementLabel());
            break;
        case odb_Enum::INTEGRATION_POINT:
            entity = vdm_odb_ElemIndex(st, p, point.elementLabel());
            ip = point.ipNumber();
            // A negative section point is treated as none, so no section part is added to the
            // qualifier.
            section = point.sectionPointNumber() < 0 ? 0 : point.sectionPointNumber();
            break;
        case odb_Enum::WHOLE_MODEL:
            kindName = "Model";
            location = kEntModel;
            break;
        default:
            continue;
        }
        // A point at a label that its part lacks names no entity.
        if (position != odb_Enum::WHOLE_MODEL && entity <= 0)
            continue;
        odb_RepositoryIT<odb_HistoryOutput> outputs(region.historyOutputs());
        for (outputs.first(); !outputs.isDone(); outputs.next()) {
            const odb_HistoryOutput& output = outputs.currentValue();
            // Outputs without data pairs are skipped; c counts the conjugate pairs, and any at all
            // make the output complex.
            const int n = output.data().size();
            const int c = output.conjugateData().size();
            if (n < 1)
                continue;
            const odb_String outname = output.name();
            // The output's name is shown as progress; its description becomes the subtitle of any
            // record made for it.
            vsy_StringCopyN(outname.cStr(), lib->progress, static_cast<int>(sizeof lib->progress));
            vsy_StringCopyN(output.description().cStr(), st->subtitle, static_cast<int>(sizeof st->subtitle));
            const HistName h = Recognise(outname.cStr(), position, ip, section);
            const bool complex = c > 0;
            vsy_Dictionary* kind = Kind(record, kindName);
            if (!kind)
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History record");
            PairValues(output.data(), &times, values);
            if (complex)
                PairValues(output.conjugateData(), nullptr, conjugate);
            char dtname[kNameMax];
            const int j = TimeAxis(lib, record, s, &counter, times, dtname);
            if (j < 0)
                return lib->ierr ? lib->ierr : SYS_ERROR_MEMORY;
            char name[kNameMax], imagname[kNameMax];
            Compose(h, location, 0, s, j, name);
            Compose(h, location, 3, s, j, imagname);
            const int cplx = complex ? 1 : 0;
            // The record is per entity for nodes and elements and single for the whole model.
            vsy_PropSet* var = Record(kind, name, h, st, j, dtname, cplx, entity != 0);
            if (!var)
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History record");
            const bool pairs = complex && combined;
            vis_TCurve* curve = Curve(var, entity, pairs ? 2 * h.ncmp : h.ncmp, times);
            if (!curve)
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History curve");
            // Outputs of one point or more always get a step index, recomputed for each output
            // added to the record.
            StepIndex(lib, var, n);
            if (pairs) {
                // Real and imaginary parts side by side: components 2 slot - 1 and 2 slot.
                StoreValues(curve, 2 * h.slot - 1, values);
                if (static_cast<int>(conjugate.size()) == n)
                    StoreValues(curve, 2 * h.slot, conjugate);
                // "cplx" is set after the fact because a record made earlier by a real output was
                // created without it.
                vsy_PropSetSetValuei(var, "cplx", 1);
                continue;
            }
            StoreValues(curve, h.slot, values);
            if (!complex) {
                vsy_PropSetSetValuei(var, "cplx", 0);
                continue;
            }
            // The real record names its partner so the complex pass of vdm_odb_DefHistory can link
            // the two datasets.
            vsy_PropSetSetValuec(var, "cplxds", imagname);
            // The imaginary record is made with cplx 3 and uses the name composed with mode 3.
            vsy_PropSet* imag = Record(kind, imagname, h, st, j, dtname, 3, entity != 0);
            if (!imag)
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History record");
            vis_TCurve* imagcurve = Curve(imag, entity, h.ncmp, times);
            if (!imagcurve)
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History curve");
            StepIndex(lib, imag, n);
            // The conjugate pairs of an output have its points; others give no values.
            if (static_cast<int>(conjugate.size()) == n)
                StoreValues(imagcurve, h.slot, conjugate);
        }
    }
    // Dictionary name and the kind vdm_odb_DefHistory takes: 1 nodes, 4 elements, 0 whole model.
    static const struct
    {
        const char* name;
        int kind;
    } kinds[3] = {{"Node", 1}, {"Elem", 4}, {"Model", 0}};
    for (const auto& k : kinds) {
        if (vsy_Dictionary* records = static_cast<vsy_Dictionary*>(vdm_odb_PropObject(record, k.name)))
            vdm_odb_DefHistory(lib, records, k.kind, s);
        // An error left by one kind stops the rest of the step.
        if (lib->ierr)
            return lib->ierr;
    }
    return 0;
}

void vdm_odb_DefHistory(vdm_ABALib* lib, vsy_Dictionary* records, int kind, int s)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const bool combined = (lib->options & VDM_ODB_OPT_COMPLEX) != 0;
    // The work table collects the entity ids of one record at a time; the whole model needs none.
    vis_IdTran* work = kind != 0 ? vis_IdTranBegin() : nullptr;
    if (kind != 0 && !work) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History index");
        return;
    }
    const char* name = nullptr;
    void* object = nullptr;
    vsy_DictionaryInitIter(records);
    for (vsy_DictionaryNextIter(records, &name, &object); name; vsy_DictionaryNextIter(records, &name, &object)) {
        vsy_PropSet* var = static_cast<vsy_PropSet*>(object);
        const int cplx = IntOf(var, "cplx");
        // With the complex option the imaginary parts already sit inside the real datasets, so
        // cplx 3 records make no dataset of their own.
        if (cplx == 3 && combined)
            continue;
        const int ntyp = IntOf(var, "ntyp");
        const int ncmp = IntOf(var, "ncmp");
        const int ieig = IntOf(var, "ieig");
        const int iglv = IntOf(var, "iglv");
        const std::string dtname = TextOf(var, "dtname");
        const std::string stname = TextOf(var, "stname");
        const std::string subtitle = TextOf(var, "subtitle");
        const std::string label = TextOf(var, "label");
        int b = 1, p = 0;
        char index[kNameMax] = "";
        // A whole-model record is one block (b 1) of the "data" curve's p points.
        if (kind == 0) {
            if (vis_TCurve* curve = static_cast<vis_TCurve*>(vdm_odb_PropObject(var, "data")))
                vis_TCurveNumPts(curve, &p);
        } else {
            // Per-entity records have one block per entity: b counts the curves and the work table
            // lists their entity ids in hash iteration order; p is the point count of the last
            // curve visited.
            vsy_HashTable* curves = static_cast<vsy_HashTable*>(vdm_odb_PropObject(var, "hash"));
            b = 0;
            if (curves)
                vsy_HashTableCount(curves, &b);
            vis_IdTranDef(work, b);
            vis_IdTranSetEntType(work, kind, 0);
            int key = 0, i = 0;
            void* curve = nullptr;
            if (curves) {
                vsy_HashTableInitIter(curves);
                for (vsy_HashTableNextIter(curves, &key, &curve); curve; vsy_HashTableNextIter(curves, &key, &curve)) {
                    vis_IdTranSetId(work, ++i, key);
                    vis_TCurveNumPts(static_cast<vis_TCurve*>(curve), &p);
                }
            }
            // An index dataset of the same entities, frame or history, serves this one too.
            const char* other = nullptr;
            void* held = nullptr;
            vsy_DictionaryInitIter(st->indexlinks);
            for (vsy_DictionaryNextIter(st->indexlinks, &other, &held); other;
                 vsy_DictionaryNextIter(st->indexlinks, &other, &held)) {
                int equal = 0;
                vis_IdTranEqual(static_cast<vis_IdTran*>(held), work, &equal);
                if (equal == 1) {
                    vsy_StringCopyN(other, index, kNameMax);
                    break;
                }
            }
            if (!index[0]) {
                // A new index is numbered across the whole database, and its copy is owned by
                // st->indexlinks from the next step on.
                ++st->numindex;
                vsy_StringFormat(index, kNameMax, "%s:%d", kind == 1 ? "HIST.NODE.T" : "HIST.ELEM.T", st->numindex);
                vis_IdTran* copy = vis_IdTranBegin();
                vdm_Dataset* ids = copy ? vdm_DatasetBegin() : nullptr;
                if (!ids) {
                    if (copy)
                        vis_IdTranEnd(copy);
                    vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History index");
                    // Any failure here breaks out of the loop; the work table is still released
                    // after it.
                    break;
                }
                vis_IdTranCopy(copy, work);
                if (vsy_ObjectError(copy) || !KeepIn(st->indexlinks, index, copy)) {
                    vis_IdTranEnd(copy);
                    vdm_DatasetEnd(ids);
                    vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History index");
                    break;
                }
                vdm_DatasetDef(ids, index, b, 1, b, SYS_INTEGER);
                vdm_DatasetSetId(ids, kind == 1 ? 3101 : 2101);
                if (vdm_odb_AddDataset(lib, nullptr, ids))
                    break;
            }
        }
        vdm_Dataset* dataset = vdm_DatasetBegin();
        vdm_ABAVar* record = dataset ? vdm_ABAVarBegin() : nullptr;
        if (!record) {
            if (dataset)
                vdm_DatasetEnd(dataset);
            vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "History dataset");
            break;
        }
        const int dskind = kind == 1 ? VDM_ODB_KIND_NODEHISTORY : kind == 4 ? VDM_ODB_KIND_ELEMHISTORY
                                                                          : VDM_ODB_KIND_MODELHISTORY;
        vdm_ABAVarDef(record, s, 0, 0, dskind, 0, 0, ncmp, 0, 0);
        // History values are single precision whatever the precision option.
        const int datatype = cplx == 1 && combined ? SYS_COMPLEX : SYS_FLOAT;
        // The size is computed in 64 bits: 100000 elements, 10000 points and 6 components make 6e9
        // values, more than an int holds.
        vdm_DatasetDef(dataset, name, static_cast<std::int64_t>(b) * p * ncmp, ncmp, b, datatype);
        vdm_DatasetSetId(dataset, ntyp);
        vdm_DatasetAddAttValc(dataset, "Link.Step", stname.c_str());
        if (kind == 1)
            vdm_DatasetSetResultNode(dataset, ntyp, 0, nullptr, nullptr, ieig, 0, ncmp);
        else
            vdm_DatasetSetResultElem(dataset, ntyp, 0, nullptr, nullptr, ieig, 0, 0, ncmp);
        if (vdm_odb_AddDataset(lib, record, dataset))
            break;
        // Link.Index is added only for node and element datasets, and only when an index name was
        // found or made.
        if (kind != 0 && index[0])
            vdm_DatasetAddAttValc(dataset, "Link.Index", index);
        // iglv is the time kind stored at record creation; 2 selects the frequency link, as it
        // selected the frequency axis name.
        vdm_DatasetAddAttValc(dataset, iglv == 2 ? "Link.Frequency" : "Link.Time", dtname.c_str());
        vdm_DatasetSetTitles(dataset, lib->title, subtitle.c_str(), label.c_str(), nullptr);
    }
    if (work)
        vis_IdTranEnd(work);

    // The complex parts.
    vsy_DictionaryInitIter(records);
    // Complex modes are set in a second pass, once every dataset of the dictionary exists, so a
    // real dataset whose imaginary partner comes later in iteration order still finds it by name.
    for (vsy_DictionaryNextIter(records, &name, &object); name; vsy_DictionaryNextIter(records, &name, &object)) {
        vsy_PropSet* var = static_cast<vsy_PropSet*>(object);
        const int cplx = IntOf(var, "cplx");
        if (cplx != 1 && cplx != 3)
            continue;
        vdm_Dataset* dataset = vdm_odb_FindDataset(lib, name);
        if (!dataset)
            continue;
        if (cplx == 3) {
            vdm_DatasetSetComplex(dataset, 3, 0);
        } else if (combined) {
            vdm_DatasetSetComplex(dataset, 5, 0);
        } else {
            // Without the complex option the real dataset is linked to its partner only when that
            // dataset was actually made.
            const std::string partner = TextOf(var, "cplxds");
            vdm_DatasetSetComplex(dataset, 1, vdm_odb_FindDataset(lib, partner.c_str()) ? 1 : 0);
        }
    }
}
