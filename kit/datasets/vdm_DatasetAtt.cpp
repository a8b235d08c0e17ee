/*
 * Builds the descriptive attributes of result datasets and the abbreviation-based dataset names.
 * Every attribute setter ends in AddAttribute, which begins, defines and fills one attribute and
 * appends it to the dataset, recording any failure in the dataset's ierr. The name builders format
 * into 256-byte buffers with vsy_StringFormat, and AppendIndices adds the trailing indices.
 * vdm_DatasetSetResultNode and vdm_DatasetSetResultElem combine the single setters, so their
 * attributes are appended in a fixed order.
 */
#include "kit/datasets/vdm_DatasetAtt.h"

#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/results/vis_RType.h"

namespace {

// Indexed by analysis kind; entry 0 is empty so that kind 0 yields "" and never a "Category"
// attribute.
const char* const KindNames[VDM_KIND_MAX + 1] = {"",
                                                 "Buckling",
                                                 "Vibration",
                                                 "Static",
                                                 "Transient",
                                                 "Constraint",
                                                 "ConcentratedLoad",
                                                 "DistributedLoad",
                                                 "EquivalentInertia",
                                                 "EffectiveInertia",
                                                 "RigidMode"};

// Indexed by the absolute complex mode 1 .. 6; entry 0 is never read because vdm_DatasetSetComplex
// returns for it.
const char* const ComplexNames[7] = {" ", "Real", "Magnitude", "Imaginary", "Phase", "RealImaginary",
                                     "MagnitudePhase"};

// Optional texts pass only when non-null and non-empty, so absent values add no attribute.
bool Given(const char* text)
{
    return text && text[0] != '\0';
}

// Appends ":i", ":i:j" or ":i:j:k" up to the last non-zero index.
void AppendIndices(char* name, int i, int j, int k)
{
    std::size_t n = std::strlen(name);
    // The remaining room in the name buffer, so the suffix can never push the whole name past
    // VDM_ATTRIBUTE_NAME bytes.
    int size = VDM_ATTRIBUTE_NAME - static_cast<int>(n);
    // k is tested first so that inner zeros are kept: i=3, j=0, k=2 gives ":3:0:2", while i=3,
    // j=0, k=0 gives ":3".
    if (k != 0)
        vsy_StringFormat(name + n, size, ":%d:%d:%d", i, j, k);
    else if (j != 0)
        vsy_StringFormat(name + n, size, ":%d:%d", i, j);
    else if (i != 0)
        vsy_StringFormat(name + n, size, ":%d", i);
}

// On any failure the attribute is not appended: without memory ierr becomes SYS_ERROR_MEMORY, and
// a definition error is copied to ierr after the attribute is ended.
void AddAttribute(vdm_Dataset* dataset, const char* name, int length, int type, const void* values)
{
    vdm_Attribute* attribute = vdm_AttributeBegin();
    if (!attribute) {
        dataset->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_AttributeDef(attribute, name, length, type);
    int code = vsy_ObjectError(attribute);
    if (code) {
        dataset->ierr = code;
        vdm_AttributeEnd(attribute);
        return;
    }
    // Text attributes go through the text setter; integer and float values are taken from the raw
    // pointer, length values of them.
    if (type == VDM_ATT_TEXT)
        vdm_AttributeSetValuec(attribute, static_cast<const char*>(values));
    else
        vdm_AttributeSetValue(attribute, values);
    // From here the dataset owns the attribute.
    vdm_DatasetAddAttribute(dataset, attribute);
}

// A non-empty text as "<base>" for n = 0, "<base><n>" otherwise.
void AddNumbered(vdm_Dataset* dataset, const char* base, int n, const char* text)
{
    if (!Given(text))
        return;
    char name[VDM_ATTRIBUTE_NAME];
    // For example, base "Label" gives "Label" for n = 0 and "Label2" for n = 2.
    if (n == 0)
        vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%s", base);
    else
        vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%s%d", base, n);
    vdm_DatasetAddAttValc(dataset, name, text);
}

// Vectors and tensors have components in a coordinate system.
bool TakesSystem(int rtype, int rows)
{
    // A single value per entity is always scalar, so no system link is considered.
    if (rows <= 1)
        return false;
    int dataType = VIS_SCALAR;
    vdm_DataTypeComponents(rtype, rows, &dataType);
    // Only these four data types, as reported by vdm_DataTypeComponents, take a coordinate system.
    return dataType == VIS_VECTOR || dataType == VIS_TENSOR || dataType == VIS_GENERALTENSOR ||
           dataType == VIS_SIXDOF;
}

} // namespace

const char* vdm_AnalysisKindName(int kind)
{
    // Kinds outside 0 .. VDM_KIND_MAX give the empty text instead of indexing past the table.
    return kind >= 0 && kind <= VDM_KIND_MAX ? KindNames[kind] : "";
}

void vdm_DatasetQualifier(int kind, int value, double real, char* text)
{
    static const char* const formats[13] = {"Phase=%d",    "Harmonic=%d", "RotorSpeed=%e", "Node=%d",
                                            "Material=%d", "Set=%d",      "DesignCycle=%d", "Section=%d",
                                            "IntPnt=%d",   "ContactPair=%d", "Species=%d", "BoltSequence=%d",
                                            "Step=%d"};
    if (kind < 0 || kind > 12)
        return;
    // Kind 2 is the only format that takes the double; every other kind formats the int value.
    if (kind == 2)
        vsy_StringFormat(text, VDM_ATTRIBUTE_NAME, formats[kind], real);
    else if (kind == 7 && value >= -3 && value <= -1)
        vsy_StringFormat(text, VDM_ATTRIBUTE_NAME, "Section=%s", value == -1 ? "BOT" : value == -2 ? "TOP" : "MID");
    else
        vsy_StringFormat(text, VDM_ATTRIBUTE_NAME, formats[kind], value);
}

void vdm_DatasetNameNode(int rtype, int abbrlen, const char* infix, int i, int j, int k, char* name)
{
    char abbr[VDM_ATTRIBUTE_NAME];
    vis_RTypeAbbr(rtype, abbrlen, abbr);
    vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%s%s.N", abbr, infix ? infix : "");
    AppendIndices(name, i, j, k);
}

void vdm_DatasetNameElem(int rtype, int abbrlen, int section, int elemnode, const char* infix, int i, int j,
                         int k, char* name)
{
    char abbr[VDM_ATTRIBUTE_NAME];
    vis_RTypeAbbr(rtype, abbrlen, abbr);
    // Stays empty for section 0 and for codes below -4, so those names carry no section part.
    char part[32] = "";
    if (section > 0)
        vsy_StringFormat(part, sizeof part, ".SEC.%d", section);
    else if (section >= -4 && section <= -1) {
        static const char* const words[4] = {".SEC.BOT", ".SEC.TOP", ".SEC.MID", ".SEC.ALL.1"};
        // The index is -section - 1: -1 gives ".SEC.BOT" and -4 gives ".SEC.ALL.1". With section
        // -2, the element-node flag and i = 2, the name becomes "S.SEC.TOP.EL:2".
        vsy_StringFormat(part, sizeof part, "%s", words[-section - 1]);
    }
    vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%s%s%s%s", abbr, infix ? infix : "", part,
                     elemnode ? ".EL" : ".E");
    AppendIndices(name, i, j, k);
}

void vdm_DatasetNameHist(vdm_Dataset* dataset, char* name)
{
    const char* full = dataset->name ? dataset->name : "";
    // A "HIST." prefix is skipped so that the search starts at the quantity.
    std::size_t prefix = std::strncmp(full, "HIST.", 5) == 0 ? 5 : 0;
    const char* dot = std::strchr(full + prefix, '.');
    // A bracketed component list after the quantity may hold dots, so the search resumes after its
    // ']': "S.[XX].E" splits before ".E".
    if (dot && dot[1] == '[') {
        const char* close = std::strchr(dot + 2, ']');
        dot = close ? std::strchr(close, '.') : nullptr;
    }
    if (!dot) {
        // Without a further dot only the prefix is copied: "HIST." or the empty text.
        vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%.*s", static_cast<int>(prefix), full);
        return;
    }
    // Everything before the dot, then ".I", then the rest: "D.N:3" gives "D" + ".I" + ".N:3" =
    // "D.I.N:3".
    vsy_StringFormat(name, VDM_ATTRIBUTE_NAME, "%.*s.I%s", static_cast<int>(dot - full), full, dot);
}

void vdm_DatasetAddAttValc(vdm_Dataset* dataset, const char* name, const char* text)
{
    // The length counts the terminator.
    AddAttribute(dataset, name, static_cast<int>(std::strlen(text)) + 1, VDM_ATT_TEXT, text);
}

void vdm_DatasetAddAttValiv(vdm_Dataset* dataset, const char* name, int n, const int* values)
{
    AddAttribute(dataset, name, n, VDM_ATT_INTEGER, values);
}

void vdm_DatasetAddAttValfv(vdm_Dataset* dataset, const char* name, int n, const float* values)
{
    AddAttribute(dataset, name, n, VDM_ATT_FLOAT, values);
}

void vdm_DatasetSetContents(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps, const char* description,
                            int kind)
{
    char label[VDM_ATTRIBUTE_NAME];
    vis_RTypeLabel(rtype, ncomp, comps, description, label);
    // Twice the attribute size, so the label and the mode suffix fit before the attribute keeps at
    // most 256 characters.
    char contents[2 * VDM_ATTRIBUTE_NAME];
    if (kind == VDM_KIND_BUCKLING || kind == VDM_KIND_VIBRATION)
        vsy_StringFormat(contents, sizeof contents, "%s - %s mode", label, KindNames[kind]);
    else
        vsy_StringFormat(contents, sizeof contents, "%s", label);
    vdm_DatasetAddAttValc(dataset, "Contents", contents);
    // Kind 0 and unknown kinds add "Contents" only.
    if (kind >= 1 && kind <= VDM_KIND_MAX)
        vdm_DatasetAddAttValc(dataset, "Category", KindNames[kind]);
}

void vdm_DatasetSetDataType(vdm_Dataset* dataset, int rtype, int nvals)
{
    int dataType = VIS_SCALAR;
    vdm_DataTypeComponents(rtype, nvals, &dataType);
    char text[VDM_ATTRIBUTE_NAME];
    vis_DataTypeName(dataType, text);
    vdm_DatasetAddAttValc(dataset, "DataType", text);
}

void vdm_DatasetSetComplex(vdm_Dataset* dataset, int mode, int link)
{
    // The sign of the mode is ignored, so -2 names "Magnitude" as 2 does.
    int m = mode < 0 ? -mode : mode;
    if (m < 1 || m > 6)
        return;
    vdm_DatasetAddAttValc(dataset, "Complex", ComplexNames[m]);
    // The companion name comes from the dataset's current name, so the name must be set before
    // this call.
    if (link && (m == 1 || m == 2)) {
        char companion[VDM_ATTRIBUTE_NAME];
        vdm_DatasetNameHist(dataset, companion);
        vdm_DatasetAddAttValc(dataset, "Link.Complex", companion);
    }
}

void vdm_DatasetSetDataSource(vdm_Dataset* dataset, const char* text)
{
    if (Given(text))
        vdm_DatasetAddAttValc(dataset, "DataSource", text);
}

void vdm_DatasetSetLabel(vdm_Dataset* dataset, int n, const char* text)
{
    AddNumbered(dataset, "Label", n, text);
}

void vdm_DatasetSetSubtitle(vdm_Dataset* dataset, int n, const char* text)
{
    AddNumbered(dataset, "Subtitle", n, text);
}

void vdm_DatasetSetScalarName(vdm_Dataset* dataset, int n, const char* name)
{
    char attribute[VDM_ATTRIBUTE_NAME];
    vsy_StringFormat(attribute, sizeof attribute, "Scalar%d", n);
    // Unlike the label setters, a null name still adds an attribute, holding the empty text.
    vdm_DatasetAddAttValc(dataset, attribute, name ? name : "");
}

void vdm_DatasetSetStrainType(vdm_Dataset* dataset, int type)
{
    static const char* const names[7] = {"", "Tensor", "Engineering", "BOT", "TOP", "MID", "ALL"};
    // Codes 1 .. 6 index the table directly; others add nothing.
    if (type >= 1 && type <= 6)
        vdm_DatasetAddAttValc(dataset, "StrainType", names[type]);
}

void vdm_DatasetSetTitles(vdm_Dataset* dataset, const char* title, const char* subtitle, const char* label,
                          const char* sublabel)
{
    if (Given(title))
        vdm_DatasetAddAttValc(dataset, "Title", title);
    if (Given(subtitle))
        vdm_DatasetAddAttValc(dataset, "Subtitle", subtitle);
    if (Given(label))
        vdm_DatasetAddAttValc(dataset, "Label", label);
    if (Given(sublabel))
        vdm_DatasetAddAttValc(dataset, "Sublabel", sublabel);
}

void vdm_DatasetSetDescription(vdm_Dataset* dataset, int group, const char* description)
{
    // Starts empty so that, when vdm_GroupName writes nothing, no "Model" attribute is added.
    char model[VDM_ATTRIBUTE_NAME] = "";
    vdm_GroupName(group, model);
    if (model[0])
        vdm_DatasetAddAttValc(dataset, "Model", model);
    if (Given(description))
        vdm_DatasetAddAttValc(dataset, "Description", description);
}

void vdm_DatasetSetResultNode(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps,
                              const char* qualifier, int kind, int syslink, int rows)
{
    // The attributes are appended as "Contents", "Category", "DataType", then "Link.Cid", which
    // fixes their indices.
    vdm_DatasetSetContents(dataset, rtype, ncomp, comps, qualifier, kind);
    vdm_DatasetSetDataType(dataset, rtype, rows);
    if (syslink && TakesSystem(rtype, rows))
        vdm_DatasetAddAttValc(dataset, "Link.Cid", "DOF.CID.N");
}

void vdm_DatasetSetResultElem(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps,
                              const char* qualifier, int kind, int structure, int syskind, int rows)
{
    vdm_DatasetSetContents(dataset, rtype, ncomp, comps, qualifier, kind);
    vdm_DatasetSetDataType(dataset, rtype, rows);
    // syskind 1 links "ERS.CID.E" and 2 links "EMT.CID.E"; other codes add no link.
    if ((syskind == 1 || syskind == 2) && TakesSystem(rtype, rows))
        vdm_DatasetAddAttValc(dataset, "Link.Cid", syskind == 1 ? "ERS.CID.E" : "EMT.CID.E");
    // Only structures 2 and 3 add a "Structure" attribute.
    if (structure == 2)
        vdm_DatasetAddAttValc(dataset, "Structure", "ElementNode");
    else if (structure == 3)
        vdm_DatasetAddAttValc(dataset, "Structure", "ElementIP");
}
