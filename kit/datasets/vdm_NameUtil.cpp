/*
 * Splits dataset names into a base and indices, and turns names from the kit's tables back into
 * their numbers. Each lookup walks a table (result type abbreviations, data type names, complex
 * modes, group codes) comparing exact text, and the first match wins. Work buffers are 256 bytes,
 * as are the caller's buffers.
 */
#include "kit/datasets/vdm_NameUtil.h"

#include <cstring>

#include "kit/system/vsy_Text.h"
#include "kit/elements/results/vis_RType.h"

namespace {

constexpr int kText = 256;

} // namespace

void vdm_DatasetParseName(const char* name, char* base, int* i, int* j, int* k)
{
    *i = 0;
    *j = 0;
    *k = 0;
    char work[kText];
    // Works on a bounded copy, so the name stays untouched and the terminator can be written at
    // the colon.
    vsy_StringCopyN(name, work, kText);
    char* dot = std::strrchr(work, '.');
    // The colon is searched after the last dot, so colons before that dot stay in the base:
    // "A:B.N:2" gives "A:B.N" and 2.
    char* colon = std::strchr(dot ? dot : work, ':');
    if (colon) {
        *colon = '\0';
        const char* ids = colon + 1;
        int* const out[3] = {i, j, k};
        int position = 0;
        // Reads at most three numbers, stopping at the end of the text; one character after each
        // number is skipped as the separator.
        for (int m = 0; m < 3; ++m) {
            int value = 0;
            vsy_StringReadInt(ids, &position, &value);
            *out[m] = value;
            if (ids[position] == '\0')
                break;
            ++position; // the separator
        }
    }
    // base receives the name cut at the colon, or whole when there is none.
    std::strcpy(base, work);
}

void vdm_RTypeAbbrIndex(const char* text, int* index)
{
    char abbr[kText];
    // Tries every result type in order; the first whose abbreviation matches wins.
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        vis_RTypeAbbr(t, 0, abbr);
        if (std::strcmp(abbr, text) == 0) {
            *index = t;
            return;
        }
    }
    *index = -1;
}

void vdm_DataTypeIndex(const char* text, int* index)
{
    *index = -1;
    if (!text[0])
        return; // no data type is named by an empty text
    char name[kText];
    // Types 0 to VIS_SCALARS have names of their own; higher types are Scalars with a count.
    for (int t = 0; t <= VIS_SCALARS; ++t) {
        vis_DataTypeName(t, name);
        if (std::strcmp(name, text) == 0) {
            *index = t;
            return;
        }
    }
    // "Scalars<n>": read n, then let the table confirm the spelling.
    if (std::strncmp(text, "Scalars", 7) != 0)
        return;
    int position = 7;
    int n = 0;
    // The count must be followed by the end of the text and keep VIS_SCALARS + n below
    // VIS_DATATYPE_MAX.
    if (vsy_StringReadInt(text, &position, &n) != 1 || text[position] != '\0' || n < 1
        || n >= VIS_DATATYPE_MAX - VIS_SCALARS)
        return;
    // The table's spelling decides: "Scalars03" reads n = 3 but fails against the table name
    // "Scalars3" and stays -1.
    vis_DataTypeName(VIS_SCALARS + n, name);
    if (std::strcmp(name, text) == 0)
        *index = VIS_SCALARS + n;
}

void vdm_ComplexModeIndex(const char* text, int* index)
{
    // The position in this list is the mode number; " " names no complex mode.
    static const char* const kModes[] = {" ", "Real", "Magnitude", "Imaginary", "Phase",
                                         "RealImaginary", "MagnitudePhase"};
    for (int m = 0; m < 7; ++m) {
        if (std::strcmp(kModes[m], text) == 0) {
            *index = m;
            return;
        }
    }
    *index = VDM_COMPLEX_REALIMAGINARY;
}

void vdm_DataTypeComponents(int rtype, int n, int* dataType)
{
    int t = VIS_SCALAR;
    int c = 1;
    vis_RTypeDataType(rtype, &t);
    vis_RTypeNumComp(rtype, &c);
    // With a vector type (c = 3): n = 6 gives SixDof, n = 4 is no multiple and gives Scalars, n =
    // 3 gives the vector type itself.
    if (t == VIS_SCALARS || c <= 0 || n % c != 0)
        *dataType = n == 1 ? VIS_SCALAR : VIS_SCALARS;
    else if (n == 6 && c == 3)
        *dataType = VIS_SIXDOF;
    else if (n == 1)
        *dataType = VIS_SCALAR;
    else if (c == 1)
        *dataType = VIS_SCALARS;
    else
        *dataType = t;
}

void vdm_GroupName(int code, char* buffer)
{
    static const struct
    {
        int code;
        const char* name;
    } kGroups[] = {
        {2080, "Mesh"},
        {2100, "Coordinate Systems"},
        {2113, "Node Sets"},
        {2114, "Element Sets"},
        {2116, "Element Entity Sets"},
        {2280, "Solution Properties"},
        {2300, "Element Properties"},
        {2310, "Material Properties"},
        {2320, "Load Cases"},
        {2330, "Restraint Cases"},
        {2340, "Initial Condition Cases"},
        {2540, "Element Data Arrays"},
        {2550, "Multipoint Constraint Cases"},
        {2560, "Function Properties"},
        {2600, "Contact Pairs"},
        {2640, "Units"},
        {2660, "Analytical Surfaces"},
        {2674, "Global Properties"},
    };
    for (const auto& g : kGroups) {
        if (g.code == code) {
            // The buffer must hold the longest name, "Multipoint Constraint Cases" and its
            // terminator.
            std::strcpy(buffer, g.name);
            return;
        }
    }
}
