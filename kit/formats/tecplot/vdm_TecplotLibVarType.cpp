// Tecplot variable names to kit result quantities: a "Dataset:" name, the names of the
// table below, the kit's result type descriptions with a component suffix, an X/Y/Z prefix,
// or an Unknown result carrying the name.
#include <cstring>

#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/system/vsy_Text.h"

namespace {

// Maps a Tecplot variable name to a kit result type, component count, component number (1-based),
// extra text and section, trying four rules in turn: a "Dataset:" tag anywhere in the name, the
// fixed name table kRows, a result type description followed by a component suffix and an optional
// section, and a one- or two-letter component prefix before a description. The public function
// sets defaults first, and the first rule that matches overwrites them and returns. A name that no
// rule matches keeps result type 28 with one component, and its text goes into extra with spaces
// turned to underscores. Suffix, ByDescription and DatasetName each serve one rule, and
// Underscored fills extra for the fallbacks.
struct Row
{
    // Compared in full or by its first `prefix` characters, case-sensitively, so "u" and "U" need
    // rows of their own.
    const char* name;
    // Nonzero: only that many leading characters must match, so the row "U(" with 2 accepts
    // "U(anything)".
    int prefix; // 0: the whole name must be equal
    int rtype;
    // Copied into extra on a match; empty for most rows.
    const char* extra;
    // The number of components of the result; comp must lie in 1..numComp.
    int numComp;
    int comp;
};

const Row kRows[] = {
    {"U", 0, 4, "", 3, 1},
    {"V", 0, 4, "", 3, 2},
    {"W", 0, 4, "", 3, 3},
    {"U(", 2, 4, "", 3, 1},
    {"V(", 2, 4, "", 3, 2},
    {"W(", 2, 4, "", 3, 3},
    {"RHO-U", 0, 33, "", 3, 1},
    {"RHO-V", 0, 33, "", 3, 2},
    {"RHO-W", 0, 33, "", 3, 3},
    {"Turbulent Viscosity", 0, 159, "", 1, 1},
    {"Wall shear-1", 0, 153, "", 3, 1},
    {"Wall shear-2", 0, 153, "", 3, 2},
    {"Wall shear-3", 0, 153, "", 3, 3},
    {"body-force 0-1", 0, 152, "", 3, 1},
    {"body-force 0-2", 0, 152, "", 3, 2},
    {"body-force 0-3", 0, 152, "", 3, 3},
    {"VelocityX", 0, 4, "", 3, 1},
    {"VelocityY", 0, 4, "", 3, 2},
    {"VelocityZ", 0, 4, "", 3, 3},
    {"u", 0, 4, "", 3, 1},
    {"v", 0, 4, "", 3, 2},
    {"w", 0, 4, "", 3, 3},
    {"X Displacement", 0, 1, "", 6, 1},
    {"Y Displacement", 0, 1, "", 6, 2},
    {"Z Displacement", 0, 1, "", 6, 3},
    {"X Rotation", 0, 1, "", 6, 4},
    {"Y Rotation", 0, 1, "", 6, 5},
    {"Z Rotation", 0, 1, "", 6, 6},
    {"RHO", 0, 8, "", 1, 1},
    {"E", 0, 100, "Total", 1, 1},
    {"T", 0, 15, "", 1, 1},
    {"Total_Temperature", 0, 15, "Total", 1, 1},
    {"Mach_Number", 0, 11, "", 1, 1},
    {"Mach", 0, 11, "", 1, 1},
    {"P", 0, 19, "", 1, 1},
};
// Adding or removing a row means updating this count.
static_assert(sizeof kRows / sizeof kRows[0] == 35, "35 rows");

// Fills extra, which must hold VDM_TECPLOTLIB_NAME bytes, truncating longer text; "a b" becomes
// "a_b".
void Underscored(const char* text, char* extra)
{
    int n = 0;
    for (; text[n] && n < VDM_TECPLOTLIB_NAME - 1; ++n)
        extra[n] = text[n] == ' ' ? '_' : text[n];
    extra[n] = '\0';
}

// The component (1-based) and count of a suffix after a description of `count` components;
// false when the suffix does not fit.
bool Suffix(const char* s, int len, int count, int* comp, int* numComp)
{
    // Tensor components in this order: "XY" gives component 4 of 6.
    static const char* const six[] = {"XX", "YY", "ZZ", "XY", "YZ", "ZX"};
    static const char* const dof[] = {"TX", "TY", "TZ", "RX", "RY", "RZ"};
    if (count == 1) {
        *comp = 1;
        *numComp = 1;
        // A scalar accepts no suffix at all.
        return len == 0;
    }
    if (count == 3) {
        if (len == 0) {
            *comp = 1;
            *numComp = 1;
            // A bare vector description gives component 1 of a one-component result.
            return true;
        }
        // "X", "Y" or "Z" gives component 1, 2 or 3 of 3.
        if (len == 1 && (s[0] == 'X' || s[0] == 'Y' || s[0] == 'Z')) {
            *comp = s[0] - 'X' + 1;
            *numComp = 3;
            return true;
        }
        // A two-letter degree-of-freedom suffix turns a vector into a 6-component result: "RY"
        // gives component 5 of 6.
        if (len == 2)
            for (int i = 0; i < 6; ++i)
                if (std::strncmp(s, dof[i], 2) == 0) {
                    *comp = i + 1;
                    *numComp = 6;
                    return true;
                }
        return false;
    }
    if (count == 6 && len == 2) {
        for (int i = 0; i < 6; ++i)
            if (std::strncmp(s, six[i], 2) == 0) {
                *comp = i + 1;
                *numComp = 6;
                return true;
            }
        return false;
    }
    // An 8-component type takes a single digit: "3" gives component 3 of 8.
    if (count == 8 && len == 1 && s[0] >= '1' && s[0] <= '8') {
        *comp = s[0] - '0';
        *numComp = 8;
        return true;
    }
    return false;
}

// The result type whose description equals the text exactly, -1 when none.
int ByDescription(const char* text)
{
    // Each description is read into this buffer, so descriptions are assumed to fit in 256 bytes.
    char desc[256];
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        vis_RTypeDesc(t, desc);
        if (std::strcmp(desc, text) == 0)
            return t;
    }
    return -1;
}

// A "Dataset:" name: the dataset name after it and three integers.
void DatasetName(const char* text, int* rtype, int* numComp, int* comp, char* extra, int* section)
{
    // Example: " D 2 3" yields the name "D" and the integers 2 and 3.
    while (*text == ' ')
        ++text;
    char name[256];
    int n = 0;
    while (text[n] && text[n] != ' ' && n < 255) {
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
    // Defaults for up to three integers; parsing stops at the first token that is not a number,
    // leaving the rest at these values.
    int values[3] = {1, 1, 0};
    const char* p = text + n;
    for (int& value : values) {
        while (*p == ' ')
            ++p;
        if (!(*p == '-' || (*p >= '0' && *p <= '9')))
            break;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        long long v = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits past this bound are consumed but no longer added, which keeps v within int
            // range.
            if (v < 100000000)
                v = 10 * v + (*p - '0');
            ++p;
        }
        value = static_cast<int>(negative ? -v : v);
    }
    char type[256], unknown[256], rest[256];
    int hist = 0, ncomp = 0, comps[8], iflag = 0, entity = 0, child = 0, id1 = 0, id2 = 0, id3 = 0;
    vdm_DatasetNameDecompose(name, type, &hist, rtype, &ncomp, 8, comps, unknown, &iflag, section, rest, &entity,
                             &child, &id1, &id2, &id3);
    // A name the decomposition cannot type falls back to the same default result type as an
    // unmatched name.
    if (*rtype < 0)
        *rtype = 28;
    vsy_StringCopyN(unknown, extra, VDM_TECPLOTLIB_NAME);
    *comp = values[0] >= 1 && values[0] <= 9 ? values[0] : 1;
    *numComp = values[1] >= 1 && values[1] <= 9 ? values[1] : 1;
    if (*comp > *numComp)
        *numComp = *comp;
}

} // namespace

void vdm_TecplotLib_VarType(const char* name, int* rtype, int* numComp, int* comp, char* extra, int* section)
{
    *rtype = 28;
    *numComp = 1;
    *comp = 1;
    *section = 0;
    extra[0] = '\0';
    // A "Dataset:" tag wins over every other rule, wherever it appears in the name.
    if (const char* at = std::strstr(name, "Dataset:")) {
        DatasetName(at + 8, rtype, numComp, comp, extra, section);
        return;
    }
    for (const Row& r : kRows) {
        // Rows are tried in table order and the first match wins, so the full-name rows "U", "V",
        // "W" come before their "U(" prefix rows.
        const bool match = r.prefix ? std::strncmp(name, r.name, static_cast<std::size_t>(r.prefix)) == 0
                                    : std::strcmp(name, r.name) == 0;
        if (match) {
            *rtype = r.rtype;
            *numComp = r.numComp;
            *comp = r.comp;
            vsy_StringCopyN(r.extra, extra, VDM_TECPLOTLIB_NAME);
            return;
        }
    }
    // Rule three: a description at the start of the name, then a suffix up to the first space,
    // then optionally " Section " and a section.
    const int len = static_cast<int>(std::strlen(name));
    char desc[256];
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        vis_RTypeDesc(t, desc);
        const int dlen = static_cast<int>(std::strlen(desc));
        // Empty descriptions are skipped because they would match every name.
        if (dlen == 0 || std::strncmp(name, desc, static_cast<std::size_t>(dlen)) != 0)
            continue;
        int k = dlen;
        // k ends the suffix. For the name D + "XY Section 3", where D is a 6-component type's
        // description, the suffix is "XY", giving component 4 of 6 and section 3.
        while (k < len && name[k] != ' ')
            ++k;
        int count = 0, c = 1, nc = 1;
        vis_RTypeNumComp(t, &count);
        // A description that is only a prefix of a longer description can match the name and then
        // fail here; the loop then tries later types.
        if (!Suffix(name + dlen, k - dlen, count, &c, &nc))
            continue;
        int sec = 0;
        if (k < len) {
            const char* rest = name + k;
            if (std::strncmp(rest, " Section ", 9) != 0)
                continue;
            rest += 9;
            // "Bottom" and "Top" take the sections -1 and -2; digits take their number, which must
            // end the name.
            if (std::strcmp(rest, "Bottom") == 0) {
                sec = -1;
            } else if (std::strcmp(rest, "Top") == 0) {
                sec = -2;
            } else if (*rest >= '0' && *rest <= '9') {
                int v = 0;
                // Digits stop accumulating at the bound; any digits left fail the end-of-name
                // check below.
                while (*rest >= '0' && *rest <= '9' && v < 100000000)
                    v = 10 * v + (*rest++ - '0');
                if (*rest)
                    continue;
                sec = v;
            } else {
                continue;
            }
        }
        *rtype = t;
        *comp = c;
        *numComp = nc;
        *section = sec;
        return;
    }
    // Rule four: "X desc" or "XY desc", where desc must equal a description exactly. At least 4
    // characters keep name[1] and name[2] within the string.
    if (len >= 4) {
        static const char* const six[] = {"XX", "YY", "ZZ", "XY", "YZ", "ZX"};
        const char* rest = nullptr;
        if (name[1] == ' ' && (name[0] == 'X' || name[0] == 'Y' || name[0] == 'Z')) {
            *comp = name[0] - 'X' + 1;
            *numComp = 3;
            rest = name + 2;
        } else if (name[2] == ' ') {
            for (int i = 0; i < 6 && !rest; ++i)
                if (std::strncmp(name, six[i], 2) == 0) {
                    *comp = i + 1;
                    *numComp = 6;
                    rest = name + 3;
                }
        }
        if (rest) {
            *rtype = ByDescription(rest);
            // With no matching description, the component stays set and the text after the prefix
            // becomes extra.
            if (*rtype < 0) {
                *rtype = 28;
                Underscored(rest, extra);
            }
            return;
        }
    }
    // No rule matched: the whole name becomes extra, and the defaults from the start stand.
    Underscored(name, extra);
}
