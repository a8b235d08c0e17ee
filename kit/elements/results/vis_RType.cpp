/*
 * Answers lookups by code and by name over the result-type and component rows of vis_RTypeTable,
 * plus local tables for qualifier keywords, data-type names, value counts and component labels.
 * Every code is range-checked before a row is read, and a code outside its table gives an empty
 * text, Scalar or a count of 0. Type queries chain: vis_RTypeNumComp reads the type's data type,
 * then that data type's value count. vis_RTypeLabel appends component descriptions, extra text and
 * the type description into one buffer bounded by kLabelMax.
 */
#include "kit/elements/results/vis_RType.h"

#include <charconv>
#include <cstring>

#include "kit/system/vsy_Text.h"
#include "kit/elements/results/vis_RTypeTable.h"

namespace {

struct QualRow
{
    const char* name;
    // Handed out by vis_CompQualName; only 1 and 2 occur in the table.
    int valueType;
};

const QualRow kQualifiers[VIS_COMPQUAL_MAX] = {
    {"Phase", 1},   {"Harmonic", 1}, {"RotorSpeed", 2},  {"Node", 1},         {"Material", 1},
    {"Set", 1},     {"DesignCycle", 1}, {"Section", 1}, {"IntPnt", 1},       {"ContactPair", 1},
    {"Species", 1}, {"BoltSequence", 1}, {"Step", 1},
};

// Indices 0..10 match the data-type codes and kDataTypeVals; index 4 is a single blank.
const char* const kDataTypeNames[] = {"Scalar",          "Vector",          "Tensor",
                                      "GeneralTensor",   " ",               "ElementResult",
                                      "DiagonalMatrix",  "SymmetricMatrix", "UnsymmeticMatrix",
                                      "SixDof",          "Scalars"};

// Values per entity of data types 0..10; 10 + n holds n.
const int kDataTypeVals[] = {1, 3, 6, 9, 0, 8, 1, 1, 1, 6, 1};

// Component labels of data types 0..9, ten slots each (unlisted slots are " ").
const char* const kCompLabels[10][10] = {
    {"s"},
    {"x", "y", "z"},
    {"xx", "yy", "zz", "xy", "yz", "zx"},
    {"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"},
    {},
    {"Nxx/Nxx", "Nyy/Myy", "Nxy/Mzz", "Mxx/Torque", "Myy/Qxy", "Mxy/Qzx", "Qxz/TBimom", "Qyz/"},
    {},
    {},
    {"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"},
    {"tx", "ty", "tz", "rx", "ry", "rz"},
};

// Longest label text; the buffer needs one more byte for the terminator.
const int kLabelMax = 255;

bool IsType(int type) { return type >= 0 && type < VIS_RTYPE_MAX; }
bool IsComp(int comp) { return comp >= 0 && comp < VIS_COMP_MAX; }

// A strcpy with no length check, so the caller's buffer must hold the whole text and its
// terminator.
void Copy(const char* from, char* text) { std::strcpy(text, from); }

// Appends to a label of at most kLabelMax characters, cutting what does not fit.
void Append(char* label, int& used, const char* text)
{
    // used never passes kLabelMax, so the terminator lands at index kLabelMax at most.
    while (*text && used < kLabelMax)
        label[used++] = *text++;
    label[used] = '\0';
}

// "<prefix><n>" in plain decimal.
void WriteNumbered(const char* prefix, int n, char* text)
{
    const std::size_t len = std::strlen(prefix);
    std::memcpy(text, prefix, len);
    // Twelve bytes hold any int in decimal, sign included; the terminator goes where to_chars
    // stopped.
    const std::to_chars_result r = std::to_chars(text + len, text + len + 12, n);
    *r.ptr = '\0';
}

} // namespace

void vis_RTypeName(int type, char* text)
{
    Copy(IsType(type) ? vis_RTypeRows[type].name : "", text);
}

void vis_RTypeDesc(int type, char* text)
{
    // -1 is the only out-of-range code with a text of its own.
    Copy(IsType(type) ? vis_RTypeRows[type].desc : type == -1 ? "NONE" : "", text);
}

void vis_RTypeAbbr(int type, int n, char* text)
{
    if (!IsType(type)) {
        text[0] = '\0';
    } else if (n <= 0) {
        Copy(vis_RTypeRows[type].abbr, text);
    } else {
        // With n > 0 it is the description, not the short name, that is handed to
        // vsy_StringAbbrev.
        vsy_StringAbbrev(vis_RTypeRows[type].desc, n, text);
    }
}

void vis_RTypeDataType(int type, int* dataType)
{
    *dataType = IsType(type) ? vis_RTypeRows[type].dataType : VIS_SCALAR;
}

void vis_RTypeNumComp(int type, int* n)
{
    int dataType = VIS_SCALAR;
    // An out-of-range type falls back to Scalar and so counts one value.
    vis_RTypeDataType(type, &dataType);
    vis_DataTypeNumVals(dataType, n);
}

void vis_RTypeFind(const char* name, int* type)
{
    *type = -1;
    // Returns the lowest matching row, so of equal names only the first is found; a name of one
    // blank matches the first blank row.
    for (int i = 0; i < VIS_RTYPE_MAX; ++i) {
        if (std::strcmp(name, vis_RTypeRows[i].name) == 0) {
            *type = i;
            return;
        }
    }
}

void vis_CompName(int comp, char* text)
{
    Copy(IsComp(comp) ? vis_CompRows[comp].name : "", text);
}

void vis_CompDesc(int comp, char* text)
{
    Copy(IsComp(comp) ? vis_CompRows[comp].desc : "", text);
}

void vis_CompFind(const char* name, int* comp)
{
    *comp = -1;
    // The same first-match scan over the component rows.
    for (int i = 0; i < VIS_COMP_MAX; ++i) {
        if (std::strcmp(name, vis_CompRows[i].name) == 0) {
            *comp = i;
            return;
        }
    }
}

void vis_CompQualName(int index, char* text, int* valueType)
{
    if (index >= 0 && index < VIS_COMPQUAL_MAX) {
        Copy(kQualifiers[index].name, text);
        *valueType = kQualifiers[index].valueType;
    } else {
        text[0] = '\0';
        *valueType = 0;
    }
}

void vis_RTypeLabel(int type, int ncomp, const int* comps, const char* extra, char* label)
{
    int used = 0;
    label[0] = '\0';
    for (int i = 0; i < ncomp; ++i) {
        // -1 marks an unused component slot and adds neither text nor separator.
        if (comps[i] == -1)
            continue;
        if (used > 0)
            Append(label, used, ", ");
        Append(label, used, IsComp(comps[i]) ? vis_CompRows[comps[i]].desc : "");
    }
    if (extra && *extra) {
        if (used > 0)
            Append(label, used, ", ");
        Append(label, used, extra);
    }
    // The longest description in the table has 31 characters, so 32 bytes hold any of them.
    char desc[32];
    vis_RTypeDesc(type, desc);
    // Example: type 1 with two components gives "<first desc>, <second desc> Displacement". Type
    // 28 with no components and no extra gives "Unknown"; with any of them it adds no type text.
    if (type != VIS_RTYPE_UNKNOWN) {
        if (used > 0)
            Append(label, used, " ");
        Append(label, used, desc);
    } else if (used == 0) {
        Append(label, used, desc);
    }
}

void vis_DataTypeName(int dataType, char* text)
{
    // Names stop at "Scalars64" (code 74); codes 75 and up give an empty text, although
    // vis_DataTypeNumVals still counts them.
    if (dataType >= 0 && dataType <= VIS_SCALARS)
        Copy(kDataTypeNames[dataType], text);
    else if (dataType > VIS_SCALARS && dataType <= VIS_SCALARS + 64)
        WriteNumbered("Scalars", dataType - VIS_SCALARS, text);
    else
        text[0] = '\0';
}

void vis_DataTypeCompLabel(int dataType, int index, char* text)
{
    // Every data type from 10 up labels its components s1, s2 ...; index 3 gives "s3".
    if (dataType >= VIS_SCALARS) {
        WriteNumbered("s", index, text);
        return;
    }
    const char* label = nullptr;
    // Here dataType is below 10, so it indexes a row of kCompLabels. Slots that a row leaves out
    // are null pointers and are written as a blank.
    if (dataType >= 0 && index >= 1 && index <= 10)
        label = kCompLabels[dataType][index - 1];
    Copy(label ? label : " ", text);
}

void vis_DataTypeNumVals(int dataType, int* n)
{
    // Example: 13 (10 + 3) gives 3 values, while 10 itself reads the table's 1.
    if (dataType >= 0 && dataType <= VIS_SCALARS)
        *n = kDataTypeVals[dataType];
    else if (dataType > VIS_SCALARS && dataType < VIS_DATATYPE_MAX)
        *n = dataType - VIS_SCALARS;
    else
        *n = 0;
}
