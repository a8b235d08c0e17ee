/*
 * Keeps one dataset's description: its name and the fields decoded from that name, its sizes and
 * data type, a growable table of integers, and an ordered list of attributes it owns. A name set
 * by vdm_DatasetDef, vdm_DatasetSetName, vdm_DatasetCopy or vdm_DatasetLoad goes through SetName,
 * which decodes it once with vdm_DatasetNameDecompose, so the getters only read stored fields.
 * Failures set the dataset's flag, and most are also reported, so a caller reads the flag after
 * each call that can fail. The result type, section and complex mode also depend on the attributes
 * named "DataType", "Link.Section" and "Complex". An added attribute belongs to the dataset and is
 * ended with it.
 */
#include "kit/datasets/vdm_Dataset.h"

#include <climits>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_RegExp.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"

namespace {

// Accepts the types 0 to 7 and 14; anything else, negatives included, is refused by
// vdm_DatasetDef.
bool ValidType(int type)
{
    return type >= 0 && (type < 8 || type == 14);
}

// A copy of a decoded text, null for an empty one; `ok` turns false when the copy fails.
char* KeepText(const char* text, bool& ok)
{
    // An empty piece is stored as null rather than as an empty copy, so the getters turn it back
    // into an empty string through CopyText.
    if (!text[0])
        return nullptr;
    char* copy = vsy_StringDup(text);
    // `ok` is only ever set to false here, so a chain of calls ends false if any one copy failed.
    if (!copy)
        ok = false;
    return copy;
}

// Names and decodes; false (and a report under reportName) when refused or out of memory.
bool SetName(vdm_Dataset* ds, const char* name, const char* reportName)
{
    // A null name frees only the stored name; base, unknown, qualifier and the decoded numbers
    // keep their earlier values.
    if (!name) {
        vsy_Free(ds->name);
        ds->name = nullptr;
        return true;
    }
    const std::size_t length = std::strlen(name);
    // Refused at VDM_DATASET_NAME characters or more, which leaves room for the terminator in the
    // local buffers of that size below.
    if (length >= VDM_DATASET_NAME) {
        ds->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport(reportName, SYS_ERROR_VALUE, "Dataset name too long");
        return false;
    }
    char base[VDM_DATASET_NAME];
    char unknown[VDM_DATASET_NAME];
    char qualifier[VDM_DATASET_NAME];
    int hist = 0, rtype = -1, ncomp = 0, imag = 0, section = 0, enttype = 0, subtype = 0;
    int comps[VDM_DATASET_MAXCOMP] = {};
    int i = 0, j = 0, k = 0;
    vdm_DatasetNameDecompose(name, base, &hist, &rtype, &ncomp, VDM_DATASET_MAXCOMP, comps, unknown, &imag,
                             &section, qualifier, &enttype, &subtype, &i, &j, &k);
    // All four copies are made before any old string is freed. If any copy fails, the dataset
    // keeps its previous name and pieces unchanged.
    bool ok = true;
    char* copy = vsy_StringDup(name);
    if (!copy)
        ok = false;
    char* keptBase = KeepText(base, ok);
    char* keptUnknown = KeepText(unknown, ok);
    char* keptQualifier = KeepText(qualifier, ok);
    if (!ok) {
        vsy_Free(copy);
        vsy_Free(keptBase);
        vsy_Free(keptUnknown);
        vsy_Free(keptQualifier);
        ds->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(reportName, SYS_ERROR_MEMORY, "");
        return false;
    }
    vsy_Free(ds->name);
    vsy_Free(ds->base);
    vsy_Free(ds->unknown);
    vsy_Free(ds->qualifier);
    ds->name = copy;
    ds->base = keptBase;
    ds->unknown = keptUnknown;
    ds->qualifier = keptQualifier;
    ds->hist = hist;
    ds->rtype = rtype;
    ds->ncomp = ncomp;
    // Entries from ncomp up to VDM_DATASET_MAXCOMP are zeroed, so components left over from an
    // earlier, longer name do not survive.
    for (int c = 0; c < VDM_DATASET_MAXCOMP; ++c)
        ds->comps[c] = c < ncomp ? comps[c] : 0;
    ds->imag = imag;
    ds->section = section;
    ds->enttype = enttype;
    ds->subtype = subtype;
    ds->i = i;
    ds->j = j;
    ds->k = k;
    return true;
}

vdm_Attribute* AttributeAt(vdm_Dataset* ds, int index)
{
    // Null when there is no list yet or the index is outside 0..numatt-1, so callers can pass any
    // index.
    if (!ds->attributes || index < 0 || index >= ds->numatt)
        return nullptr;
    void* object = nullptr;
    vsy_ListGet(ds->attributes, index, &object);
    return static_cast<vdm_Attribute*>(object);
}

// The first attribute named exactly so; null when none.
vdm_Attribute* FindAttribute(vdm_Dataset* ds, const char* name)
{
    for (int a = 0; a < ds->numatt; ++a) {
        vdm_Attribute* att = AttributeAt(ds, a);
        if (att && att->name && std::strcmp(att->name, name) == 0)
            return att;
    }
    return nullptr;
}

bool IsPattern(const char* text)
{
    // Any of the characters ( ) * ? makes the text a regular expression for
    // vdm_DatasetSearchAttribute; other text is compared exactly.
    return std::strpbrk(text, "()*?") != nullptr;
}

void CopyText(const char* text, char* buffer)
{
    // A null text gives an empty string. The buffer must be large enough for the stored text.
    if (text)
        std::strcpy(buffer, text);
    else
        buffer[0] = '\0';
}

template <typename T>
T ReadValue(const unsigned char* p, int swap)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "words of 4 or 8 bytes");
    T v;
    // Copying through memcpy reads a word at any byte offset in the record, whatever its
    // alignment. The swap is then chosen by the word's size.
    std::memcpy(&v, p, sizeof(T));
    if (swap && sizeof(T) == 4)
        vsy_Swap4(&v, 4);
    else if (swap)
        vsy_Swap8(&v, 8);
    return v;
}

} // namespace

vdm_Dataset* vdm_DatasetBegin()
{
    // A failed allocation hands null to the constructor, which reports it, and null is then
    // returned.
    vdm_Dataset* ds = static_cast<vdm_Dataset*>(vsy_Malloc(sizeof(vdm_Dataset)));
    vdm_Dataset_Construct(ds);
    return ds;
}

void vdm_Dataset_Construct(vdm_Dataset* dataset)
{
    if (!dataset) {
        vsy_ErrorReport("Dataset", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves every pointer null and every count 0. rtype alone starts at -1, the value
    // vdm_DatasetGetResultType also gives when there is no "DataType" attribute.
    std::memset(static_cast<void*>(dataset), 0, sizeof *dataset);
    dataset->rtype = -1;
}

void vdm_Dataset_Destruct(vdm_Dataset* dataset)
{
    // Each attribute is ended before the list that holds it. userptr and libobject are not
    // released here; that is left to vdm_DatasetFreeUserPtr and vdm_DatasetFreeLibObject.
    for (int a = 0; a < dataset->numatt; ++a)
        vdm_AttributeEnd(AttributeAt(dataset, a));
    vsy_ListEnd(dataset->attributes);
    vsy_RegExpEnd(dataset->pattern);
    vsy_Free(dataset->name);
    vsy_Free(dataset->base);
    vsy_Free(dataset->unknown);
    vsy_Free(dataset->qualifier);
    vsy_Free(dataset->ints);
    // The fields are reset after freeing, so the record reads as empty and can be destructed again
    // without freeing anything twice.
    dataset->attributes = nullptr;
    dataset->pattern = nullptr;
    dataset->name = dataset->base = dataset->unknown = dataset->qualifier = nullptr;
    dataset->ints = nullptr;
    dataset->numatt = 0;
    dataset->numint = 0;
    dataset->ierr = 0;
}

void vdm_DatasetEnd(vdm_Dataset* dataset)
{
    if (!dataset)
        return;
    vdm_Dataset_Destruct(dataset);
    vsy_Free(dataset);
}

void vdm_DatasetDef(vdm_Dataset* dataset, const char* name, std::int64_t length, int rows, int columns,
                    int datatype)
{
    // The checks run in the order type, blank name, then naming. Sizes are stored only after
    // naming succeeds, so any failure keeps the old length, rows, columns and type.
    if (!ValidType(datatype)) {
        dataset->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_DatasetDef", SYS_ERROR_ENUM, "type= %d", datatype);
        return;
    }
    if (!name || !name[0]) {
        dataset->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport("vdm_DatasetDef", SYS_ERROR_VALUE, "Blank dataset name");
        return;
    }
    if (!SetName(dataset, name, "vdm_DatasetDef"))
        return;
    dataset->columns = columns;
    dataset->length = length;
    dataset->rows = rows;
    dataset->datatype = datatype;
}

void vdm_DatasetSetName(vdm_Dataset* dataset, const char* name)
{
    SetName(dataset, name, "vdm_DatasetSetName");
}

// Unlike vdm_DatasetDef, this setter and the two below store their values without checking them.
void vdm_DatasetResize(vdm_Dataset* dataset, std::int64_t length, int rows, int columns)
{
    dataset->length = length;
    dataset->rows = rows;
    dataset->columns = columns;
}

void vdm_DatasetSetLength(vdm_Dataset* dataset, std::int64_t length)
{
    dataset->length = length;
}

void vdm_DatasetSetType(vdm_Dataset* dataset, int datatype)
{
    dataset->datatype = datatype;
}

void vdm_DatasetCopy(vdm_Dataset* destination, vdm_Dataset* source)
{
    if (destination == source)
        return;
    // The flag is cleared so that a failure inside vdm_DatasetDef can be told apart from an
    // earlier one. On success the earlier value is restored. A source with no name fails here as a
    // blank name.
    const int before = destination->ierr;
    destination->ierr = 0;
    vdm_DatasetDef(destination, source->name, source->length, source->rows, source->columns, source->datatype);
    if (destination->ierr != 0)
        return;
    destination->ierr = before;
    destination->id = source->id;
    // An attribute that cannot be copied sets the destination's flag: a copy that lost
    // attributes must not pass for a whole one.
    for (int a = 0; a < source->numatt; ++a) {
        vdm_Attribute* att = AttributeAt(source, a);
        if (!att)
            continue;
        vdm_Attribute* copy = vdm_AttributeBegin();
        if (!copy) {
            destination->ierr = SYS_ERROR_MEMORY;
            return;
        }
        vdm_AttributeCopy(copy, att);
        if (const int code = vsy_ObjectError(copy)) { // reported by the copy
            vdm_AttributeEnd(copy);
            destination->ierr = code;
            return;
        }
        const int count = destination->numatt;
        vdm_DatasetAddAttribute(destination, copy);
        // vdm_DatasetAddAttribute ends the attribute on failure, so an unchanged count is the only
        // sign left that the addition failed.
        if (destination->numatt == count)
            return; // flag set by the addition
    }
}

void vdm_DatasetLoad(vdm_Dataset* dataset, const void* record, std::int64_t size, int swap, std::int64_t* used)
{
    const unsigned char* p = static_cast<const unsigned char*>(record);
    const auto refuse = [dataset](const char* detail) {
        dataset->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReport("vdm_DatasetLoad", SYS_ERROR_FORMAT, detail);
    };
    if (size < 8) {
        refuse("Dataset record truncated");
        return;
    }
    // Record layout: the name size at bytes 4..7, then the name, then an 8-byte length and three
    // 4-byte ints for rows, columns and type. For example, nameSize 6 gives at = 14, the type at
    // 30..33, and used = 34, so size must be at least 34.
    const std::int32_t nameSize = ReadValue<std::int32_t>(p + 4, swap);
    if (nameSize < 1 || nameSize > VDM_DATASET_NAME) {
        refuse("Dataset name size");
        return;
    }
    const std::int64_t at = 8 + static_cast<std::int64_t>(nameSize);
    if (size - at < 20) {
        refuse("Dataset record truncated");
        return;
    }
    char name[VDM_DATASET_NAME + 1];
    std::memcpy(name, p + 8, static_cast<std::size_t>(nameSize));
    name[nameSize] = '\0';
    // The forced terminator at nameSize does not count: the name must end within its own nameSize
    // bytes.
    if (std::memchr(name, '\0', static_cast<std::size_t>(nameSize)) == nullptr) {
        refuse("Dataset name not terminated");
        return;
    }
    const std::int64_t length = ReadValue<std::int64_t>(p + at, swap);
    const int rows = ReadValue<std::int32_t>(p + at + 8, swap);
    const int columns = ReadValue<std::int32_t>(p + at + 12, swap);
    const int datatype = ReadValue<std::int32_t>(p + at + 16, swap);
    // Same flag handling as in vdm_DatasetCopy. *used is written only when the definition
    // succeeds.
    const int before = dataset->ierr;
    dataset->ierr = 0;
    vdm_DatasetDef(dataset, name, length, rows, columns, datatype);
    if (dataset->ierr != 0)
        return;
    dataset->ierr = before;
    *used = at + 20;
}

void vdm_DatasetInq(vdm_Dataset* dataset, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    CopyText(dataset->name, name);
    *length = dataset->length;
    *rows = dataset->rows;
    *columns = dataset->columns;
    *datatype = dataset->datatype;
}

void vdm_DatasetInqi(vdm_Dataset* dataset, char* name, int* length, int* rows, int* columns, int* datatype)
{
    CopyText(dataset->name, name);
    // A length outside the int range leaves *length untouched and sets the overflow flag, while
    // rows, columns and type are still filled in.
    if (dataset->length > INT_MAX || dataset->length < INT_MIN) {
        dataset->ierr = SYS_ERROR_OVERFLOW;
        vsy_ErrorReportf("vdm_DatasetInqi", SYS_ERROR_OVERFLOW, "length= %lld",
                         static_cast<long long>(dataset->length));
    } else {
        *length = static_cast<int>(dataset->length);
    }
    *rows = dataset->rows;
    *columns = dataset->columns;
    *datatype = dataset->datatype;
}

void vdm_DatasetGetName(vdm_Dataset* dataset, char* name)
{
    CopyText(dataset->name, name);
}

void vdm_DatasetGetLength(vdm_Dataset* dataset, std::int64_t* length)
{
    *length = dataset->length;
}

void vdm_DatasetGetType(vdm_Dataset* dataset, int* datatype)
{
    *datatype = dataset->datatype;
}

void vdm_DatasetSetId(vdm_Dataset* dataset, int id)
{
    dataset->id = id;
}

void vdm_DatasetGetId(vdm_Dataset* dataset, int* id)
{
    *id = dataset->id;
}

void vdm_DatasetGetEntType(vdm_Dataset* dataset, int* enttype, int* subtype)
{
    *enttype = dataset->enttype;
    *subtype = dataset->subtype;
}

void vdm_DatasetGetIndices(vdm_Dataset* dataset, int* i, int* j, int* k)
{
    *i = dataset->i;
    *j = dataset->j;
    *k = dataset->k;
}

void vdm_DatasetGetQualifier(vdm_Dataset* dataset, char* qualifier)
{
    CopyText(dataset->qualifier, qualifier);
}

void vdm_DatasetGetComponents(vdm_Dataset* dataset, int* ncomp, int* comps, char* unknown)
{
    *ncomp = dataset->ncomp;
    // comps must have room for ncomp entries.
    for (int c = 0; c < dataset->ncomp; ++c)
        comps[c] = dataset->comps[c];
    CopyText(dataset->unknown, unknown);
}

void vdm_DatasetGetResultType(vdm_Dataset* dataset, int* rtype)
{
    *rtype = dataset->rtype;
    // A decoded result type counts only while a "DataType" attribute exists; without one the
    // answer is -1.
    if (*rtype != -1 && !FindAttribute(dataset, "DataType"))
        *rtype = -1;
}

void vdm_DatasetGetSection(vdm_Dataset* dataset, int* section)
{
    *section = dataset->section;
    // A name that decodes to section 0 reports -4 when the dataset has a "Link.Section" attribute.
    if (*section == 0 && FindAttribute(dataset, "Link.Section"))
        *section = -4;
}

void vdm_DatasetInqName(vdm_Dataset* dataset, char* base, int* rtype, int* hist, int* ncomp, int* comps,
                        char* unknown, int* imag, char* qualifier, int* section, int* enttype,
                        int* subtype, int* i, int* j, int* k)
{
    CopyText(dataset->base, base);
    vdm_DatasetGetResultType(dataset, rtype);
    *hist = dataset->hist;
    vdm_DatasetGetComponents(dataset, ncomp, comps, unknown);
    *imag = dataset->imag;
    vdm_DatasetGetQualifier(dataset, qualifier);
    vdm_DatasetGetSection(dataset, section);
    vdm_DatasetGetEntType(dataset, enttype, subtype);
    vdm_DatasetGetIndices(dataset, i, j, k);
}

void vdm_DatasetDecodeName(vdm_Dataset* dataset, char* base, int* i, int* j, int* k)
{
    // A dataset with no name gives an empty base and zero indices, without calling the parser.
    if (!dataset->name) {
        base[0] = '\0';
        *i = *j = *k = 0;
        return;
    }
    vdm_DatasetParseName(dataset->name, base, i, j, k);
}

void vdm_DatasetSetInt(vdm_Dataset* dataset, int n, int value)
{
    if (n < 0) {
        dataset->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_DatasetSetInt", SYS_ERROR_VALUE, "nint= %d", n);
        return;
    }
    // The table grows to n + 3 entries, and the new entries are zeroed. For example, numint 0 and
    // n = 5 give 8 entries, 0 through 7, with ints[5] then set. A size above INT_MAX is treated
    // like a failed allocation.
    if (n >= dataset->numint) {
        const std::int64_t grown = static_cast<std::int64_t>(n) + 3;
        int* ints = grown <= INT_MAX ? static_cast<int*>(vsy_ReallocArray(dataset->ints, grown, sizeof(int)))
                                     : nullptr;
        if (!ints) {
            dataset->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf("vdm_DatasetSetInt", SYS_ERROR_MEMORY, "nint= %d", n);
            return;
        }
        for (std::int64_t x = dataset->numint; x < grown; ++x)
            ints[x] = 0;
        dataset->ints = ints;
        dataset->numint = static_cast<int>(grown);
    }
    dataset->ints[n] = value;
}

void vdm_DatasetGetInt(vdm_Dataset* dataset, int n, int* value)
{
    if (n < 0) {
        dataset->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_DatasetGetInt", SYS_ERROR_VALUE, "nint= %d", n);
        return;
    }
    *value = n < dataset->numint ? dataset->ints[n] : 0;
}

// The dataset takes the attribute: on failure it is ended here, so the caller must not use it
// after this call.
void vdm_DatasetAddAttribute(vdm_Dataset* dataset, vdm_Attribute* attribute)
{
    if (!dataset->attributes) {
        dataset->attributes = vsy_ListBegin();
        if (!dataset->attributes) {
            dataset->ierr = SYS_ERROR_MEMORY;
            vdm_AttributeEnd(attribute);
            return;
        }
    }
    vsy_ListInsert(dataset->attributes, dataset->numatt, attribute);
    if (vsy_ObjectError(dataset->attributes) != 0) { // the list reported it
        dataset->ierr = SYS_ERROR_MEMORY;
        vdm_AttributeEnd(attribute);
        return;
    }
    ++dataset->numatt;
}

void vdm_DatasetGetNumAttributes(vdm_Dataset* dataset, int* count)
{
    *count = dataset->numatt;
}

void vdm_DatasetGetAttribute(vdm_Dataset* dataset, int index, vdm_Attribute** attribute)
{
    *attribute = AttributeAt(dataset, index);
    // An out-of-range index gives null and sets the flag.
    if (!*attribute) {
        dataset->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport("vdm_DatasetGetAttribute", SYS_ERROR_VALUE, "");
    }
}

void vdm_DatasetSearchAttribute(vdm_Dataset* dataset, const char* text, int m, int* indices, int* count)
{
    *count = 0;
    // *count is zeroed first, so an empty dataset answers 0 without compiling anything.
    if (dataset->numatt == 0)
        return;
    const bool pattern = IsPattern(text);
    if (pattern) {
        if (!dataset->pattern) {
            dataset->pattern = vsy_RegExpBegin();
            if (!dataset->pattern)
                return;
        }
        // The compiled expression is kept in the dataset and replaced on each pattern search.
        vsy_RegExpCompile(dataset->pattern, text);
    }
    for (int a = 0; a < dataset->numatt; ++a) {
        vdm_Attribute* att = AttributeAt(dataset, a);
        if (!att)
            continue;
        const char* name = att->name ? att->name : "";
        int match = 0;
        if (pattern)
            vsy_RegExpMatch(dataset->pattern, name, &match);
        else
            match = std::strcmp(name, text) == 0;
        if (!match)
            continue;
        // Only the first m matches are stored, and the search stops once m is reached. With m = 0
        // nothing is stored, but every match is counted, so a first call can size the indices
        // array.
        if (*count < m)
            indices[*count] = a;
        if (++*count == m)
            return;
    }
}

void vdm_DatasetGetComplex(vdm_Dataset* dataset, int* mode)
{
    vdm_Attribute* att = FindAttribute(dataset, "Complex");
    // Without a text attribute named "Complex" the mode is 0.
    if (!att || att->type != VDM_ATT_TEXT) {
        *mode = 0;
        return;
    }
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeGetValue(att, text);
    vdm_ComplexModeIndex(text, mode);
}

void vdm_DatasetGetDataType(vdm_Dataset* dataset, char* text, int* index)
{
    vdm_Attribute* att = FindAttribute(dataset, "DataType");
    // Without a text "DataType" attribute, text is empty and the index is -1.
    if (!att || att->type != VDM_ATT_TEXT) {
        text[0] = '\0';
        *index = -1;
        return;
    }
    vdm_AttributeGetValue(att, text);
    vdm_DataTypeIndex(text, index);
}

void vdm_DatasetUpdateDataType(vdm_Dataset* dataset, int dataType)
{
    char text[VDM_ATTRIBUTE_VALUE];
    vis_DataTypeName(dataType, text);
    // A type with no name in vis_DataTypeName is refused before any attribute is made.
    if (!text[0]) {
        dataset->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_DatasetUpdateDataType", SYS_ERROR_ENUM, "type= %d", dataType);
        return;
    }
    // A new attribute replaces an existing one only once it is complete, so a failure
    // leaves the old value in place.
    vdm_Attribute* att = vdm_AttributeBegin();
    if (!att) {
        dataset->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_AttributeDef(att, "DataType", static_cast<int>(std::strlen(text)) + 1, VDM_ATT_TEXT);
    if (vsy_ObjectError(att) != 0) {
        vdm_AttributeEnd(att);
        dataset->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_AttributeSetValuec(att, text);
    for (int a = 0; a < dataset->numatt; ++a) {
        vdm_Attribute* old = AttributeAt(dataset, a);
        if (old && old->name && std::strcmp(old->name, "DataType") == 0) {
            vsy_ListInsert(dataset->attributes, a, att); // replacing an entry never grows
            vdm_AttributeEnd(old);
            return;
        }
    }
    vdm_DatasetAddAttribute(dataset, att);
}

void vdm_DatasetSetUserPtr(vdm_Dataset* dataset, void* pointer)
{
    dataset->userptr = pointer;
}

void vdm_DatasetGetUserPtr(vdm_Dataset* dataset, void** pointer)
{
    *pointer = dataset->userptr;
}

void vdm_DatasetFreeUserPtr(vdm_Dataset* dataset, vsy_ObjectFunc release)
{
    // release is called only for a stored pointer, and the pointer is then cleared, so a second
    // call does nothing.
    if (dataset->userptr) {
        release(dataset->userptr);
        dataset->userptr = nullptr;
    }
}

void vdm_DatasetSetLibObject(vdm_Dataset* dataset, void* object)
{
    dataset->libobject = object;
}

void vdm_DatasetGetLibObject(vdm_Dataset* dataset, void** object)
{
    *object = dataset->libobject;
}

void vdm_DatasetFreeLibObject(vdm_Dataset* dataset, vsy_ObjectFunc release)
{
    // Same rule as vdm_DatasetFreeUserPtr: release once, then clear.
    if (dataset->libobject) {
        release(dataset->libobject);
        dataset->libobject = nullptr;
    }
}

void vdm_DatasetGetLinkSection(vdm_Dataset* dataset, vsy_Dictionary* dictionary, int* kind, void** object,
                               vsy_Dictionary* second, void** secondobject)
{
    *object = nullptr;
    if (second)
        *secondobject = nullptr;
    // Subtypes 0, 1 and 12 set kind to 0, 2 and 3; any other subtype leaves *kind as the caller
    // passed it.
    if (dataset->subtype == 0)
        *kind = 0;
    else if (dataset->subtype == 1)
        *kind = 2;
    else if (dataset->subtype == 12)
        *kind = 3;
    vdm_Attribute* att = FindAttribute(dataset, "Link.Section");
    // Without a text "Link.Section" attribute the objects stay null. Otherwise its value is the
    // key looked up in each dictionary that is given.
    if (!att || att->type != VDM_ATT_TEXT)
        return;
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeGetValue(att, text);
    if (dictionary)
        vsy_DictionaryLookup(dictionary, text, object);
    if (second)
        vsy_DictionaryLookup(second, text, secondobject);
}
