/*
 * Keeps the description of one result dataset: fields that are either decomposed from a given
 * dataset name or composed into one through the vdm_DatasetName functions, plus 35 typed attribute
 * slots. Each slot's kind and length come from kValueTypes. FreeValues resets every slot to unset
 * with its table length. SetterSlot allocates a slot's storage the first time it is set, sized by
 * that length and kind. Setters and getters first check the type index, then that the caller's
 * kind matches the table. Getters copy only slots a setter has marked set. Errors go to ierr and
 * are reported under the public function's name.
 */
#include "kit/model/state/vis_RProp.h"

#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/elements/results/vdm_DatasetName.h"

namespace {

// One row per value type, indexed by the type number: the attribute name, its kind, and how many
// values a slot holds (for texts, characters including the terminator).
struct ValueType
{
    const char* name;
    int datatype; // 1 integer, 2 real, 3 text
    int length;
    int undefined; // the length is not defined
};

// Row order fixes the type numbers: index 8 is the only integer, 0..7 are reals, and 9 onward are
// texts of 81 characters. No row marks its length undefined, so FreeValues gives every slot a
// non-negative length.
const ValueType kValueTypes[VIS_RPROP_NVALUE] = {
    {"LoadFactor", 2, 1, 0},       {"Frequency", 2, 1, 0},   {"Eigenvalue", 2, 1, 0},
    {"Time", 2, 1, 0},             {"TimeStep", 2, 1, 0},    {"Amplitude", 2, 1, 0},
    {"Phase", 2, 1, 0},            {"GeneralizedMass", 2, 1, 0}, {"LoadCase", 1, 1, 0},
    {"Contents", 3, 81, 0},        {"DataType", 3, 81, 0},   {"Complex", 3, 81, 0},
    {"Title", 3, 81, 0},           {"Subtitle", 3, 81, 0},   {"Subtitle1", 3, 81, 0},
    {"Subtitle2", 3, 81, 0},       {"Subtitle3", 3, 81, 0},  {"Subtitle4", 3, 81, 0},
    {"Label", 3, 81, 0},           {"Sublabel", 3, 81, 0},   {"Link.RotAng", 3, 81, 0},
    {"Link.Cid", 3, 81, 0},        {"Link.Complex", 3, 81, 0}, {"Link.Section", 3, 81, 0},
    {"Link.Layers", 3, 81, 0},     {"StrainType", 3, 81, 0}, {"DataSource", 3, 81, 0},
    {"Category", 3, 81, 0},        {"Link.EntDof", 3, 81, 0}, {"Link.Index", 3, 81, 0},
    {"Label1", 3, 81, 0},          {"Scalar", 3, 81, 0},     {"Scalar1", 3, 81, 0},
    {"Scalar2", 3, 81, 0},         {"Scalar3", 3, 81, 0},
};

// Parent types that vis_RPropDef accepts. vis_RPropSetDatasetName stores whatever entity type the
// decomposed name yields, without this check.
bool ValidParent(int parenttype)
{
    switch (parenttype) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// Returns every slot to unset and unallocated, and restores each type's slot index and table
// length. It runs on construction, destruction and vis_RPropDef, so redefining drops every stored
// value, and the next set allocates anew.
void FreeValues(vis_RProp* r)
{
    for (int i = 0; i < VIS_RPROP_NVALUE; ++i) {
        vsy_Free(r->slots[i].value);
        r->slots[i].value = nullptr;
        r->slots[i].set = 0;
        r->slotindex[i] = i + 1;
        r->length[i] = kValueTypes[i].undefined ? -1 : kValueTypes[i].length;
    }
    r->nvaluetypes = VIS_RPROP_NVALUE;
}

// Every accessor calls this before indexing the per-type arrays. A type outside 0..34 sets ierr,
// is reported, and is refused.
bool BadType(vis_RProp* r, const char* name, int type)
{
    if (type >= 0 && type < VIS_RPROP_NVALUE)
        return false;
    r->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
    return true;
}

// Catches a setter or getter whose kind differs from the table. For example, vis_RPropSetValueiv
// on type 0 (a real) reports and stores nothing.
bool WrongKind(vis_RProp* r, const char* name, int type, int datatype)
{
    if (kValueTypes[type].datatype == datatype)
        return false;
    r->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Improper data type, type= %d", type);
    return true;
}

// The slot's storage for a setter; null (after a report, or silently for length 0) when
// nothing can be stored.
void* SetterSlot(vis_RProp* r, const char* name, int type, int datatype)
{
    if (BadType(r, name, type))
        return nullptr;
    if (!r->slotindex[type]) {
        r->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return nullptr;
    }
    if (WrongKind(r, name, type, datatype))
        return nullptr;
    vis_RPropSlot& slot = r->slots[type];
    // Storage is allocated once and then reused, so a second set overwrites the first value in
    // place.
    if (slot.value)
        return slot.value;
    const int length = r->length[type];
    if (length < 0) {
        r->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Undefined length, type= %d", type);
        return nullptr;
    }
    if (length == 0)
        return nullptr;
    // Reals take a double each, integers an int, texts one byte. For example, LoadFactor gets 1 ×
    // 8 bytes and Title 81 × 1.
    const std::size_t width = datatype == 2 ? sizeof(double) : datatype == 1 ? sizeof(int) : 1;
    slot.value = vsy_MallocArray(length, width);
    if (!slot.value) {
        r->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc value");
    }
    return slot.value;
}

// The slot's stored value for a getter; null when nothing is to be copied.
const void* GetterSlot(vis_RProp* r, const char* name, int type, int datatype)
{
    if (BadType(r, name, type) || !r->slotindex[type])
        return nullptr;
    if (WrongKind(r, name, type, datatype))
        return nullptr;
    const vis_RPropSlot& slot = r->slots[type];
    // A slot that is allocated but never marked set still yields null, so the getter leaves the
    // caller's buffer untouched.
    return slot.set ? slot.value : nullptr;
}

} // namespace

// A failed allocation reaches Construct as null; Construct reports it, and null is returned to the
// caller.
vis_RProp* vis_RPropBegin()
{
    auto* r = static_cast<vis_RProp*>(vsy_Malloc(sizeof(vis_RProp)));
    vis_RProp_Construct(r);
    return r;
}

void vis_RProp_Construct(vis_RProp* rprop)
{
    if (!rprop) {
        vsy_ErrorReport("RProp", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vis_RProp* r = rprop;
    r->ierr = 0;
    r->parenttype = 0;
    r->childtype = 0;
    r->fromfields = 0;
    r->type = -1;
    r->domain = 1;
    r->hist = 0;
    r->imag = 0;
    r->ncomp = 0;
    for (int& c : r->comps)
        c = 0;
    r->comptext[0] = '\0';
    r->ids[0] = r->ids[1] = r->ids[2] = 0;
    r->name[0] = '\0';
    r->dataset = -1;
    r->parts[0] = '\0';
    // Values are nulled first because FreeValues frees whatever pointer each slot holds.
    for (vis_RPropSlot& slot : r->slots)
        slot.value = nullptr;
    FreeValues(r);
}

void vis_RProp_Destruct(vis_RProp* rprop)
{
    FreeValues(rprop);
}

void vis_RPropEnd(vis_RProp* rprop)
{
    if (!rprop)
        return;
    vis_RProp_Destruct(rprop);
    vsy_Free(rprop);
}

// All validation comes before any change, so a refused parent or child type leaves the values and
// the name intact.
void vis_RPropDef(vis_RProp* rprop, int parenttype, int childtype)
{
    if (!ValidParent(parenttype) || (childtype != 0 && childtype != 1 && childtype != 12)) {
        rprop->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_RPropDef", SYS_ERROR_ENUM, "parenttype= %d, childtype= %d", parenttype, childtype);
        return;
    }
    FreeValues(rprop);
    rprop->parenttype = parenttype;
    rprop->childtype = childtype;
    rprop->name[0] = '\0';
    rprop->dataset = -1;
}

// From here on the name is composed from the fields, so a name given earlier through
// vis_RPropSetDatasetName is no longer returned as it was.
void vis_RPropSetType(vis_RProp* rprop, int type)
{
    if (type < 0 || type > 185) {
        rprop->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_RPropSetType", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    rprop->type = type;
    rprop->fromfields = 1;
}

void vis_RPropSetDatasetName(vis_RProp* rprop, const char* name)
{
    vis_RProp* r = rprop;
    std::size_t n = 0;
    // Copies at most 255 characters and terminates, so an overlong name is cut before it is
    // decomposed.
    while (n < VIS_RPROP_NAME - 1 && name[n])
        ++n;
    std::memcpy(r->name, name, n);
    r->name[n] = '\0';
    char base[VDM_DATASETNAME_MAX];
    int section = 0, entity = 0, child = 0;
    // Decomposition overwrites hist, type, the component count, codes (room for four) and text,
    // the imaginary flag, the name parts and the three identifiers. The entity and child types it
    // yields replace the parent and child types.
    vdm_DatasetNameDecompose(r->name, base, &r->hist, &r->type, &r->ncomp, 4, r->comps, r->comptext, &r->imag,
                             &section, r->parts, &entity, &child, &r->ids[0], &r->ids[1], &r->ids[2]);
    r->parenttype = entity;
    r->childtype = child;
    r->fromfields = 0;
}

void vis_RPropGetDatasetName(vis_RProp* rprop, char* name)
{
    vis_RProp* r = rprop;
    // A name given as such is returned verbatim, terminator included.
    if (!r->fromfields) {
        std::memcpy(name, r->name, std::strlen(r->name) + 1);
        return;
    }
    // Otherwise the name is built from the current fields, with the imaginary flag passed on as 3
    // when it is set and 0 otherwise.
    vdm_DatasetNameCompose(r->hist, r->type, r->ncomp, r->comps, r->comptext, r->imag ? 3 : 0, r->parenttype,
                           r->childtype, r->ids[0], r->ids[1], r->ids[2], name);
}

void vis_RPropGetIds(vis_RProp* rprop, int* id1, int* id2, int* id3)
{
    *id1 = rprop->ids[0];
    *id2 = rprop->ids[1];
    *id3 = rprop->ids[2];
}

void vis_RPropGetComp(vis_RProp* rprop, int* n, int* codes, char* text)
{
    *n = rprop->ncomp;
    // Copies only ncomp codes, so the caller's array needs room for at most four.
    for (int k = 0; k < rprop->ncomp; ++k)
        codes[k] = rprop->comps[k];
    std::memcpy(text, rprop->comptext, std::strlen(rprop->comptext) + 1);
}

void vis_RPropGetHist(vis_RProp* rprop, int* flag)
{
    *flag = rprop->hist;
}

void vis_RPropGetDataset(vis_RProp* rprop, int* index)
{
    *index = rprop->dataset;
}

void vis_RPropSetDataset(vis_RProp* rprop, int index)
{
    rprop->dataset = index;
}

void vis_RPropSetValuec(vis_RProp* rprop, int type, const char* text)
{
    auto* out = static_cast<char*>(SetterSlot(rprop, "vis_RPropSetValuec", type, 3));
    if (!out)
        return;
    const int length = rprop->length[type];
    int k = 0;
    // Copies up to the slot length or the end of the text, then zero-fills the rest, so a shorter
    // text leaves no characters from an earlier set.
    for (; k < length && text[k]; ++k)
        out[k] = text[k];
    for (; k < length; ++k)
        out[k] = '\0';
    // Forces a terminator into the last stored character, index 80 for a length of 81, so at most
    // 80 characters survive.
    out[length < VIS_RPROP_TEXT ? length - 1 : VIS_RPROP_TEXT - 1] = '\0';
    rprop->slots[type].set = 1;
}

void vis_RPropSetValuefv(vis_RProp* rprop, int type, const float* values)
{
    auto* out = static_cast<double*>(SetterSlot(rprop, "vis_RPropSetValuefv", type, 2));
    if (!out)
        return;
    // Floats are widened to doubles; the caller supplies `length` values, one for each real type
    // in the table.
    for (int k = 0; k < rprop->length[type]; ++k)
        out[k] = values[k];
    rprop->slots[type].set = 1;
}

void vis_RPropSetValueiv(vis_RProp* rprop, int type, const int* values)
{
    auto* out = static_cast<int*>(SetterSlot(rprop, "vis_RPropSetValueiv", type, 1));
    if (!out)
        return;
    for (int k = 0; k < rprop->length[type]; ++k)
        out[k] = values[k];
    rprop->slots[type].set = 1;
}

// A type whose slot is unavailable reports 0 rather than an error; only an out-of-range type is
// refused.
void vis_RPropValueFlag(vis_RProp* rprop, int type, int* flag)
{
    if (BadType(rprop, "vis_RPropValueFlag", type))
        return;
    *flag = rprop->slotindex[type] ? rprop->slots[type].set : 0;
}

void vis_RPropValueDouble(vis_RProp* rprop, int type, double* values)
{
    auto* in = static_cast<const double*>(GetterSlot(rprop, "vis_RPropValueDouble", type, 2));
    if (!in)
        return;
    for (int k = 0; k < rprop->length[type]; ++k)
        values[k] = in[k];
}

void vis_RPropValueFloat(vis_RProp* rprop, int type, float* values)
{
    // Reals are kept as doubles and narrowed to float only here.
    auto* in = static_cast<const double*>(GetterSlot(rprop, "vis_RPropValueFloat", type, 2));
    if (!in)
        return;
    for (int k = 0; k < rprop->length[type]; ++k)
        values[k] = static_cast<float>(in[k]);
}

void vis_RPropValueInteger(vis_RProp* rprop, int type, int* values)
{
    auto* in = static_cast<const int*>(GetterSlot(rprop, "vis_RPropValueInteger", type, 1));
    if (!in)
        return;
    for (int k = 0; k < rprop->length[type]; ++k)
        values[k] = in[k];
}

void vis_RPropValueString(vis_RProp* rprop, int type, char* text)
{
    auto* in = static_cast<const char*>(GetterSlot(rprop, "vis_RPropValueString", type, 3));
    if (!in)
        return;
    // Copies up to and including the terminator that vis_RPropSetValuec always places.
    std::memcpy(text, in, std::strlen(in) + 1);
}

void vis_RPropValueName(vis_RProp* rprop, int type, char* name)
{
    if (BadType(rprop, "vis_RPropValueName", type))
        return;
    std::strcpy(name, kValueTypes[type].name);
}

// An undefined length (-1) is reported as 0; the kind comes straight from the table.
void vis_RPropValueParams(vis_RProp* rprop, int type, int* length, int* datatype)
{
    if (BadType(rprop, "vis_RPropValueParams", type))
        return;
    *length = rprop->length[type] < 0 ? 0 : rprop->length[type];
    *datatype = kValueTypes[type].datatype;
}

void vis_RPropValueTypes(vis_RProp* rprop, int* n, int* types)
{
    int count = 0;
    // Types are walked in index order, so the list comes out ascending; types needs room for up to
    // 35 entries.
    for (int i = 0; i < VIS_RPROP_NVALUE; ++i)
        if (rprop->slotindex[i] && rprop->slots[i].set)
            types[count++] = i;
    *n = count;
}
