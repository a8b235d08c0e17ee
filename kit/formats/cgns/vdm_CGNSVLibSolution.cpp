// The flow solutions of the current base as result datasets: every field of every vertex or
// cell-centred solution of every zone becomes a component of a result dataset, datasets of one
// name shared across zones and solutions; moving-grid coordinates become position datasets.
// Nothing is read here: the source lists attached to the datasets say what a read fetches.
#include <cgnslib.h>

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formats/cgns/vdm_CGNSVLibSource.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Every failure in this file is reported under the scan routines' name, the same name
// vdm_CGNSVLib_Open reports under.
const char* const kOpen = vdm_CGNSVLib_OpenName;

// Component bits of trailing name tokens.
enum { kX = 1, kY = 2, kZ = 4, kR = 8, kTheta = 16, kPhi = 32 };

// Removes one trailing component token from the name (of length *n) and gives its bit, 0 when
// the name ends in none. A single letter is removed only from a longer name, so that a base
// name is never empty; "Theta" from a name of more than six characters, "Phi" from one of at
// least five. The token's text is copied to `token` (6 bytes).
int StripToken(char* name, std::size_t* n, char* token)
{
    // The length is taken before any change, so each check below looks at the name as it was
    // passed in.
    const std::size_t len = *n;
    // A letter is stripped only when at least one character stays in front of it. So "VelocityX"
    // becomes "Velocity" with bit 1, while "X" alone is kept.
    if (len >= 2) {
        const char c = name[len - 1];
        const int bit = c == 'X' ? kX : c == 'Y' ? kY : c == 'Z' ? kZ : c == 'R' ? kR : 0;
        if (bit) {
            token[0] = c, token[1] = '\0';
            name[--*n] = '\0';
            return bit;
        }
    }
    // The name must be longer than six characters, so at least two remain in front of "Theta".
    // "VelTheta" (8) gives "Vel" and bit 16; "aTheta" (6) is kept.
    if (len > 6 && std::strcmp(name + len - 5, "Theta") == 0) {
        std::memcpy(token, "Theta", 6);
        *n -= 5;
        name[*n] = '\0';
        return kTheta;
    }
    // At least five characters leave two or more in front of "Phi". A letter token is tested
    // first, which cannot collide here because "Theta" and "Phi" end in lowercase letters.
    if (len >= 5 && std::strcmp(name + len - 3, "Phi") == 0) {
        std::memcpy(token, "Phi", 4);
        *n -= 3;
        name[*n] = '\0';
        return kPhi;
    }
    return 0;
}

// The base name (a buffer of VDM_CGNSVLIB_NAME bytes) without its trailing tokens, their bits,
// and the tokens in the order they were removed (the last first), joined (a buffer of 64 bytes).
int SplitTokens(const char* name, char* base, char* tokens)
{
    // The copy is cut to the buffer, so tokens are looked for at the end of the possibly cut name.
    vsy_StringCopyN(name, base, VDM_CGNSVLIB_NAME);
    std::size_t n = std::strlen(base);
    int bits = 0;
    tokens[0] = '\0';
    std::size_t used = 0;
    char token[6];
    // Tokens are stripped until none is left, and each pass shortens the name, so the loop ends.
    // "StressXY" loses Y, then X, giving "Stress", bits 3 and tokens "YX".
    while (const int bit = StripToken(base, &n, token)) {
        bits |= bit;
        const std::size_t t = std::strlen(token);
        // A token that would overrun the 64-byte text is left out of it, but its bit still counts.
        if (used + t < 64) {
            std::memcpy(tokens + used, token, t + 1);
            used += t;
        }
    }
    return bits;
}

// Values per entity and component index of the removed tokens in a result of the kind.
void ComponentOf(const char* tokens, int kind, int* ncomp, int* index)
{
    // In each row, the token text is in removal order, with the name's last token first.
    struct Row
    {
        const char* tokens;
        int ncomp;
        int index;
        int kinds; // 0 any kind; 1 only kinds 2, 3 and 4
    };
    // For six values the order is the three diagonal terms, then xy (3), yz (4) and xz (5). Both
    // spellings of each pair are listed because names write them either way.
    static const Row rows[] = {
        {"X", 3, 0, 0},         {"Y", 3, 1, 0},          {"Z", 3, 2, 0},         {"R", 3, 0, 0},
        {"Theta", 3, 1, 0},     {"Phi", 3, 2, 0},        {"XX", 6, 0, 0},        {"YY", 6, 1, 0},
        {"ThetaTheta", 6, 1, 0}, {"ZZ", 6, 2, 0},        {"PhiPhi", 6, 2, 0},    {"XY", 6, 3, 0},
        {"YX", 6, 3, 0},        {"YZ", 6, 4, 0},         {"ZY", 6, 4, 0},        {"XTheta", 6, 4, 0},
        {"ThetaX", 6, 4, 0},    {"ZTheta", 6, 4, 0},     {"ThetaZ", 6, 4, 0},    {"ThetaPhi", 6, 4, 0},
        {"PhiTheta", 6, 4, 0},  {"XZ", 6, 5, 0},         {"ZX", 6, 5, 0},        {"RX", 6, 5, 0},
        {"XR", 6, 5, 0},        {"RZ", 6, 5, 0},         {"ZR", 6, 5, 0},        {"RPhi", 6, 5, 0},
        {"PhiR", 6, 5, 0},      {"RR", 6, 0, 1},         {"RTheta", 6, 3, 1},    {"ThetaR", 6, 3, 1},
    };
    *ncomp = 1;
    *index = 0;
    // The first matching row wins, and tokens that match no row stay a single value at index 0.
    // For example, "VelXYZ" gives tokens "ZYX", which match nothing.
    for (const Row& row : rows) {
        if (std::strcmp(row.tokens, tokens) != 0)
            continue;
        // "RR", "RTheta" and "ThetaR" count as components only in a cylindrical or spherical
        // result; otherwise the field stays a scalar.
        if (row.kinds == 1 && (kind < 2 || kind > 4))
            return;
        *ncomp = row.ncomp;
        *index = row.index;
        // About x the axis is the third component.
        if (kind == 4 && (std::strcmp(tokens, "X") == 0 || std::strcmp(tokens, "XX") == 0))
            *index = 2;
        // Kind 4 is cylindrical about x, where x is the axis. So "X" maps to index 2 and "XX" maps
        // to the third diagonal term.
        return;
    }
}

// A text of a word followed by three integers ("Solution 10 0 0"): true with the first.
bool WordAndThreeInts(const char* text, int* first)
{
    // Leading whitespace is skipped, then one word. The three integers must follow that word.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    // An empty or all-blank text has no word and so carries no number.
    if (*p == '\0')
        return false;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' && *p != '\v')
        ++p;
    int values[3] = {0, 0, 0};
    // Only a scan that yields exactly three integers counts, and only the first of them is kept.
    if (vdm_UtilScanInts(p, 64, 3, values) != 3)
        return false;
    *first = values[0];
    return true;
}

// The section a name starts with and the name after it (into `rest`, VDM_CGNSVLIB_NAME bytes),
// with the length the result-type texts are compared at.
int SectionOf(const char* name, char* rest, int* limit)
{
    struct Prefix
    {
        const char* text;
        int section;
    };
    // A named layer counts only when text follows its six letters. Its limit is 24, which is 30
    // less the prefix.
    static const Prefix prefixes[] = {{"SecTop", -2}, {"SecBot", -1}, {"SecMid", -3}};
    for (const Prefix& p : prefixes)
        if (std::strncmp(name, p.text, 6) == 0 && name[6] != '\0') {
            vsy_StringCopyN(name + 6, rest, VDM_CGNSVLIB_NAME);
            *limit = 24;
            return p.section;
        }
    // For a numbered section, the digits are read while k stays below 12, so at most nine digits
    // are taken and the int cannot overflow. "Sec12Stress" gives section 12, rest "Stress" and
    // limit 25.
    if (std::strncmp(name, "Sec", 3) == 0 && name[3] >= '0' && name[3] <= '9') {
        std::size_t k = 3;
        int section = 0;
        while (name[k] >= '0' && name[k] <= '9' && k < 12)
            section = 10 * section + (name[k++] - '0');
        // Section 0, nothing after the digits, or a tenth digit each make the whole name its own
        // rest, with no section.
        if ((name[k] < '0' || name[k] > '9') && name[k] != '\0' && section > 0) {
            vsy_StringCopyN(name + k, rest, VDM_CGNSVLIB_NAME);
            *limit = 30 - static_cast<int>(k);
            return section;
        }
    }
    // A name with no section prefix is compared at the full limit of 30.
    vsy_StringCopyN(name, rest, VDM_CGNSVLIB_NAME);
    *limit = 30;
    return 0;
}

// The first kit result type whose squeezed description is the name; -1 when none.
int TypeByText(const char* name, int limit)
{
    // Result types are tried in order and the first match wins. A type whose abbreviation comes
    // out empty at this limit never matches.
    char text[256];
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        vis_RTypeAbbr(t, limit, text);
        if (text[0] != '\0' && std::strcmp(text, name) == 0)
            return t;
    }
    return -1;
}

// Result type, qualifier (-1 for none) and name text (VDM_CGNSVLIB_NAME bytes) of a name.
int ResultType(const char* name, int limit, int* qualifier, char* text)
{
    *qualifier = -1;
    text[0] = '\0';
    // An exact match of the whole name is taken before any suffix is removed.
    int t = TypeByText(name, limit);
    if (t >= 0)
        return t;
    struct Suffix
    {
        const char* text;
        int qualifier;
    };
    // Only the first suffix of this table that occurs anywhere in the name is used, and the name
    // is cut where it starts. "Pressure_TOT" becomes "Pressure" with qualifier 29.
    static const Suffix suffixes[] = {
        {"_TOT", 29}, {"_DYNAMIC", 84}, {"_STAG", 40}, {"_INTERNAL", 81}, {"_REYNOLDS", 39}};
    char shortened[VDM_CGNSVLIB_NAME];
    vsy_StringCopyN(name, shortened, sizeof shortened);
    for (const Suffix& s : suffixes)
        if (char* at = std::strstr(shortened, s.text)) {
            *at = '\0';
            *qualifier = s.qualifier;
            break;
        }
    // With a suffix removed, the shortened name is tried again as a result type, keeping the
    // suffix's qualifier.
    if (*qualifier >= 0) {
        t = TypeByText(shortened, limit);
        if (t >= 0)
            return t;
    }
    // The field table is consulted with the shortened name, which is the whole name when no suffix
    // matched. A matching row replaces any suffix qualifier with its own, or with none.
    if (const vdm_CGNSVLibFieldRow* row = vdm_CGNSVLibFieldRowOf(shortened)) {
        *qualifier = row->numqual > 0 ? row->qualifier : -1;
        vsy_StringCopyN(row->text, text, VDM_CGNSVLIB_NAME);
        return row->rtype;
    }
    // An unknown name keeps the qualifier of its suffix, if it had one, and its shortened text
    // becomes the dataset's text.
    vsy_StringCopyN(shortened, text, VDM_CGNSVLIB_NAME);
    return VIS_RTYPE_UNKNOWN;
}

// This form is what vdm_LibraryFreeUserPtr calls to end the source list attached to each dataset.
void EndList(void* list)
{
    vdm_CGNSVLibSourceEnd(static_cast<vdm_CGNSVLibSource*>(list));
}

// The source list of the result dataset of the name, null when the library holds none.
vdm_CGNSVLibSource* Named(vdm_CGNSVLib* lib, const char* name)
{
    // The dictionary holds the dataset count taken just after each result was added. The index
    // stays 0 for a name it lacks.
    int index = 0;
    vsy_IntDictLookup(lib->resultnames, name, &index);
    if (index < 1)
        return nullptr;
    void* pointer = nullptr;
    vdm_LibraryGetUserPtr(lib->library, index - 1, &pointer);
    return static_cast<vdm_CGNSVLibSource*>(pointer);
}

// Adds a new result dataset with a new source list to the directory: the list, or null after
// a failure (reported; the dataset is ended).
vdm_CGNSVLibSource* AddResult(vdm_CGNSVLib* lib, vdm_Dataset* ds, int numcomp, int state)
{
    // A dataset that reports an error, or that the definer did not give, never gets a list. The
    // dataset given is ended on every failure here.
    vdm_CGNSVLibSource* list = ds && vsy_ObjectError(ds) == 0 ? vdm_CGNSVLibSourceBegin() : nullptr;
    if (!list) {
        if (ds)
            vdm_DatasetEnd(ds);
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Result datasets");
        return nullptr;
    }
    // Its defining integers: the values per entity and the state, then two zeros.
    vdm_CGNSVLibSourceDef(list, numcomp, state, 0, 0);
    // The attached list is what vdm_CGNSVLib_ReadDataset looks for to send a read to
    // vdm_CGNSVLib_ReadResult.
    vdm_DatasetSetUserPtr(ds, list);
    char name[VDM_DATASET_NAME];
    vdm_DatasetGetName(ds, name);
    // The add is judged by whether the count grew. On failure the library's error is cleared, and
    // both the list and the dataset are ended.
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        vsy_ObjectError(lib->library);
        vdm_CGNSVLibSourceEnd(list);
        vdm_DatasetEnd(ds);
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Result datasets");
        return nullptr;
    }
    // The count just after the add is stored under the name, and Named turns it back into the
    // 0-based position by subtracting one.
    lib->numdatasets = after;
    vsy_IntDictInsert(lib->resultnames, name, after);
    // When the name cannot be stored, the dataset and its list are already in the library.
    if (vsy_ObjectError(lib->resultnames)) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Result datasets");
        return nullptr;
    }
    return list;
}

// An entry records which library, zone, solution, field and component a read fetches.
// vdm_CGNSVLib_ReadResult walks the entries back in the order they were appended.
bool AddEntry(vdm_CGNSVLib* lib, vdm_CGNSVLibSource* list, int z, int s, int f, int c)
{
    vdm_CGNSVLibSourceAppend(list, lib, z, s, f, c);
    if (vsy_ObjectError(list)) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Result datasets");
        return false;
    }
    return true;
}

// Step 0, which a solution without a pointer gets, and steps beyond the time values get no Time
// attribute.
bool HasTime(const vdm_CGNSVLib* lib, int step)
{
    return step >= 1 && step <= lib->numsteps && lib->timevalues;
}

// The position dataset of step k (found or defined) with the zone's entry added; 0 or the code.
int AddPosition(vdm_CGNSVLib* lib, int z, int k, const char* node)
{
    char name[VDM_DATASETNAME_MAX];
    // The name depends only on the step, so every zone moving at step k adds its entry to the same
    // position dataset.
    vdm_DatasetNameCompose(0, 0, 0, nullptr, nullptr, 0, 1, 0, k, 0, 0, name);
    vdm_CGNSVLibSource* list = Named(lib, name);
    if (!list) {
        vdm_Dataset* ds = nullptr;
        // A position dataset holds three values for each model node, with the step as its state.
        vdm_ResultDefNode(0, 0, nullptr, nullptr, lib->doubleresults, 0, 0, 3, lib->numnodes, k, 0, 0, &ds);
        if (ds) {
            vdm_DatasetSetDataSource(ds, node);
            if (HasTime(lib, k)) {
                const float time = lib->timevalues[k - 1];
                vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
            }
        }
        list = AddResult(lib, ds, 3, k);
        if (!list)
            return lib->ierr;
    }
    // Solution 0 in the first entry is what makes vdm_CGNSVLib_ReadResult read the dataset as
    // moved coordinates rather than fields.
    return AddEntry(lib, list, z, 0, 0, 0) ? 0 : lib->ierr;
}

// The coordinates node that the zone's GridCoordinatesPointers give for the step; null when none.
const char* GridNode(const vdm_CGNSVLibZone& zone, int step)
{
    // Step 0, meaning a solution with no pointer, never has a grid node.
    if (!zone.gridptrs || step < 1)
        return nullptr;
    void* name = nullptr;
    vsy_HashTableLookup(zone.gridptrs, step, &name);
    // An empty node name counts as no pointer.
    return name && static_cast<const char*>(name)[0] != '\0' ? static_cast<const char*>(name) : nullptr;
}

// The state number of a solution name.
int StateOf(vdm_CGNSVLib* lib, const char* name)
{
    // New solution names are numbered in the order first seen, so "A", "B", "A" give 1, 2, 1. A
    // failed insert is cleared and the number is still used.
    int state = 0;
    vsy_IntDictLookup(lib->solnames, name, &state);
    if (state == 0) {
        state = ++lib->numstates;
        vsy_IntDictInsert(lib->solnames, name, state);
        vsy_ObjectError(lib->solnames);
    }
    int first = 0;
    // A name such as "Solution 10 0 0" takes its first integer, 10, in place of the running
    // number.
    if (WordAndThreeInts(name, &first))
        state = first;
    // In state mode 1 every solution falls on state 1.
    if (lib->statemode == 1)
        state = 1;
    std::int64_t base = lib->firststate[0], total = state;
    // The state returned is the one vdm_UtilSizeAccum1 gives from the library's two parameters.
    // The base it updates is kept in firststate[0].
    vdm_UtilSizeAccum1(lib->params[0], lib->params[1], &base, &total);
    lib->firststate[0] = static_cast<int>(base);
    return static_cast<int>(total);
}

// One field of solution s of zone z: its dataset found or defined, its entry added.
int AddField(vdm_CGNSVLib* lib, int z, int s, int f, const char* solname, GridLocation_t location, int state,
             int step, vsy_IntDict* components)
{
    DataType_t type = DataTypeNull;
    char raw[VDM_CGNSVLIB_NAME] = "";
    // The raw field name is read again here because the dataset's data source and the parse both
    // need it.
    if (cg_field_info(lib->fileindex, lib->base, z, s, f, &type, raw) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read field info for zone= %d, sol= %d", z,
                                 s);
    std::snprintf(lib->progress, sizeof lib->progress, "zone= %s, solution= %s, field= %s\n", lib->zones[z].name,
                  solname, raw);
    char base[VDM_CGNSVLIB_NAME];
    int ncomp = 1, index = 0, kind = 1;
    // Fields "VelocityX", "VelocityY" and "VelocityZ" give base "Velocity", three values and index
    // 0, 1 or 2. A scalar keeps its full name.
    vdm_CGNSVLib_ParseFieldName(raw, components, base, &ncomp, &index, &kind);
    // Spaces become underscores before the section and type are matched.
    for (char* p = base; *p; ++p)
        if (*p == ' ')
            *p = '_';

    char rest[VDM_CGNSVLIB_NAME], text[VDM_CGNSVLIB_NAME];
    int limit = 30, qualifier = -1;
    const int section = SectionOf(base, rest, &limit);
    const int rtype = ResultType(rest, limit, &qualifier, text);
    const int nqual = qualifier >= 0 ? 1 : 0;
    const bool vertex = location == Vertex;

    // The name the definer gives: a section stands among the qualifiers.
    char extra[VDM_DATASETNAME_MAX];
    // A section joins the text as one more qualifier, after a comma when text is already there.
    if (section != 0) {
        char sec[VDM_DATASETNAME_MAX];
        vdm_DatasetQualifier(7, section, 0.0, sec);
        vsy_StringFormat(extra, sizeof extra, "%s%s%s", text, text[0] ? "," : "", sec);
    } else {
        std::snprintf(extra, sizeof extra, "%s", text);
    }
    char name[VDM_DATASETNAME_MAX];
    // The location is 1 for vertex and 4 for cell. Fields of one name, location and state share
    // one dataset across zones and solutions, each adding its own entries.
    vdm_DatasetNameCompose(0, rtype, nqual, &qualifier, extra, 0, vertex ? 1 : 4, 0, state, 0, 0, name);
    vdm_CGNSVLibSource* list = Named(lib, name);
    if (!list) {
        vdm_Dataset* ds = nullptr;
        // Vertex fields give node results over every model node, and cell-centred fields give
        // element results, with the section, over every element.
        if (vertex)
            vdm_ResultDefNode(rtype, nqual, &qualifier, text, lib->doubleresults, 0, 0, ncomp, lib->numnodes, state, 0,
                              0, &ds);
        else
            vdm_ResultDefElemSec(0, rtype, nqual, &qualifier, text, lib->doubleresults, 0, 0, 0, section, ncomp,
                                 lib->numelems, state, 0, 0, &ds);
        if (ds) {
            // Integer 1 holds the system kind, which vdm_CGNSVLib_SetResultSystems reads back.
            vdm_DatasetSetInt(ds, 1, kind);
            vdm_DatasetSetDataSource(ds, raw);
            if (HasTime(lib, step)) {
                const float time = lib->timevalues[step - 1];
                vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
            }
            // An unknown type with three or six components is given the vector or tensor data
            // type.
            if (rtype == VIS_RTYPE_UNKNOWN && (ncomp == 3 || ncomp == 6))
                vdm_DatasetUpdateDataType(ds, ncomp == 3 ? VIS_VECTOR : VIS_TENSOR);
        }
        list = AddResult(lib, ds, ncomp, state);
        if (!list)
            return lib->ierr;
    }
    // Each field adds one entry at the component index its tokens give.
    return AddEntry(lib, list, z, s, f, index) ? 0 : lib->ierr;
}

} // namespace

int vdm_CGNSVLib_CompSystem(int bits)
{
    // Only these exact sets count. 48 (Theta|Phi) and 56 (R|Theta|Phi) are spherical. 12, 20, 24
    // and 28 mix Z, R and Theta. 9, 17 and 25 mix X with R or Theta. Any other set, such as one
    // with Y, is cartesian.
    switch (bits) {
    case 48:
    case 56: return 2;
    case 12:
    case 20:
    case 24:
    case 28: return 3;
    case 9:
    case 17:
    case 25: return 4;
    default: return 1;
    }
}

void vdm_CGNSVLib_CollectComponents(const char* name, vsy_IntDict* components)
{
    char base[VDM_CGNSVLIB_NAME], tokens[64];
    const int bits = SplitTokens(name, base, tokens);
    // A name with no trailing token is not recorded, so it cannot change the kind of another name.
    if (bits == 0)
        return;
    int have = 0;
    vsy_IntDictLookup(components, base, &have);
    // The bits accumulate across the fields of one solution, so "VelX" and "VelR" together give 9,
    // which is kind 4.
    vsy_IntDictInsert(components, base, have | bits);
    vsy_ObjectError(components);
}

void vdm_CGNSVLib_ParseFieldName(const char* name, vsy_IntDict* components, char* base, int* ncomp, int* index,
                                 int* kind)
{
    char tokens[64];
    // A base name that was never collected looks up as bits 0, which is kind 1.
    SplitTokens(name, base, tokens);
    int bits = 0;
    vsy_IntDictLookup(components, base, &bits);
    *kind = vdm_CGNSVLib_CompSystem(bits);
    ComponentOf(tokens, *kind, ncomp, index);
    // A field that is not a component keeps its whole name, for example "StressRR" in a cartesian
    // result.
    if (*ncomp == 1)
        vsy_StringCopyN(name, base, VDM_CGNSVLIB_NAME);
}

int vdm_CGNSVLib_StateMode(vdm_CGNSVLib* lib)
{
    const int fn = lib->fileindex, B = lib->base;
    // Zones or solutions whose query fails are skipped, not reported.
    for (int z = 1; z <= lib->numzones; ++z) {
        int nsols = 0, vertex = 0, cell = 0;
        if (cg_nsols(fn, B, z, &nsols) != CG_OK)
            continue;
        for (int s = 1; s <= nsols; ++s) {
            char name[VDM_CGNSVLIB_NAME];
            GridLocation_t location = GridLocationNull;
            if (cg_sol_info(fn, B, z, s, name, &location) != CG_OK)
                continue;
            vertex += location == Vertex;
            cell += location == CellCenter;
        }
        // Two solutions of one location in one zone need separate states. Otherwise every solution
        // can share state 1.
        if (vertex >= 2 || cell >= 2)
            return 2;
    }
    return 1;
}

int vdm_CGNSVLib_ReadSolutions(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];
    char zonename[VDM_CGNSVLIB_NAME];
    cgsize_t size[9];
    int nsols = 0;
    if (cg_zone_read(fn, B, z, zonename, size) != CG_OK || cg_nsols(fn, B, z, &nsols) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nsols for zone= %d", z);
    // A zone without solutions still yields position datasets for each step its grid pointers
    // name.
    if (nsols == 0) {
        for (int k = 1; k <= lib->numsteps; ++k)
            if (const char* node = GridNode(zone, k))
                if (const int code = AddPosition(lib, z, k, node))
                    return code;
        return 0;
    }
    // The component dictionary is one per zone and is cleared for each solution, so bits never
    // cross solutions.
    vsy_IntDict* components = vsy_IntDictBegin();
    if (!components)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Components");
    int code = 0;
    for (int s = 1; s <= nsols && code == 0; ++s) {
        char name[VDM_CGNSVLIB_NAME] = "";
        GridLocation_t location = GridLocationNull;
        if (cg_sol_info(fn, B, z, s, name, &location) != CG_OK) {
            code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Unable to read sol info for zone= %d, sol= %d",
                                     z, s);
            break;
        }
        // Trailing spaces are trimmed so that the name matches the pointer and state dictionaries.
        for (std::size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n)
            name[n - 1] = '\0';
        // CFD++ writes its one solution without pointers to it.
        if (nsols == 1 && lib->numsteps > 0 && zone.solutionptrs && std::strncmp(lib->basename, "CFD++", 5) == 0) {
            vsy_IntDictInsert(zone.solutionptrs, name, 1);
            vsy_ObjectError(zone.solutionptrs);
        }
        // The step stays 0 when no pointer names this solution.
        int step = 0;
        if (lib->numsteps > 0 && zone.solutionptrs)
            vsy_IntDictLookup(zone.solutionptrs, name, &step);
        if (const char* node = GridNode(zone, step))
            if ((code = AddPosition(lib, z, step, node)) != 0)
                break;
        // The state is numbered before the location check, so solutions at other locations still
        // take up their numbers.
        const int state = StateOf(lib, name);
        if (location != Vertex && location != CellCenter)
            continue;
        int nfields = 0;
        if (cg_nfields(fn, B, z, s, &nfields) != CG_OK) {
            code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nfields for zone= %d, sol= %d", z,
                                     s);
            break;
        }
        vsy_IntDictClear(components);
        // Every field's tokens are collected before any field is added, because each field's kind
        // depends on the whole set.
        for (int f = 1; f <= nfields; ++f) {
            DataType_t type = DataTypeNull;
            char field[VDM_CGNSVLIB_NAME] = "";
            if (cg_field_info(fn, B, z, s, f, &type, field) != CG_OK) {
                code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true,
                                         "Unable to read field info for zone= %d, sol= %d", z, s);
                // The set code also stops the loop below, so no field of this solution is added.
                break;
            }
            vdm_CGNSVLib_CollectComponents(field, components);
        }
        for (int f = 1; f <= nfields && code == 0; ++f)
            code = AddField(lib, z, s, f, name, location, state, step, components);
    }
    // The dictionary is freed on every path once it has been made.
    vsy_IntDictEnd(components);
    return code;
}

int vdm_CGNSVLib_SetResultSystems(vdm_CGNSVLib* lib)
{
    int fixed = 0;
    // Only datasets added since firstresult are checked, which are the results of this base.
    for (int index = lib->firstresult; index < lib->numdatasets; ++index) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib->library, index, &ds);
        void* list = nullptr;
        if (ds)
            vdm_DatasetGetUserPtr(ds, &list);
        if (!list)
            continue;
        int kind = 0;
        vdm_DatasetGetInt(ds, 1, &kind);
        // Cartesian results, kind 1, need no system.
        if (kind < 2 || kind > 4)
            continue;
        // The first non-cartesian kind found fixes the system, and any result of another kind
        // fails the whole definition.
        if (fixed == 0)
            fixed = kind;
        if (kind != fixed)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, false, "Different nodal coordinate systems found");
        vdm_DatasetAddAttValc(ds, "Link.Cid", "DOF.CID.N");
        if (const int code = vsy_ObjectError(ds))
            return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Result datasets");
    }
    // Once every result agrees, each model node gets the fixed kind as its association 4.
    if (fixed != 0 && lib->connect) {
        int n = 0;
        vis_ConnectNumber(lib->connect, 1, &n);
        for (int node = 1; node <= n; ++node)
            vis_ConnectSetNodeAssoc(lib->connect, 4, node, fixed);
        if (const int code = vis_ConnectError(lib->connect))
            return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Node systems");
    }
    return 0;
}

int vdm_CGNSVLib_DefResults(vdm_CGNSVLib* lib)
{
    // An empty model gets no results, and its dictionaries are not made.
    if (lib->numnodes < 1 || lib->numelems < 1 || lib->numzones < 1)
        return 0;
    lib->solnames = vsy_IntDictBegin();
    lib->resultnames = vsy_IntDictBegin();
    if (!lib->solnames || !lib->resultnames)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Result datasets");
    lib->numstates = 0;
    // The dataset count so far marks where results begin.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    lib->firstresult = lib->numdatasets;
    // The state mode must be known before any solution is numbered by StateOf.
    lib->statemode = vdm_CGNSVLib_StateMode(lib);
    for (int z = 1; z <= lib->numzones; ++z)
        if (const int code = vdm_CGNSVLib_ReadSolutions(lib, z))
            return code;
    return vdm_CGNSVLib_SetResultSystems(lib);
}

void vdm_CGNSVLib_FreeResults(vdm_CGNSVLib* lib)
{
    // Each source list attached to a dataset is ended through EndList.
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndList);
    if (lib->solnames) {
        vsy_IntDictEnd(lib->solnames);
        lib->solnames = nullptr;
    }
    if (lib->resultnames) {
        vsy_IntDictEnd(lib->resultnames);
        lib->resultnames = nullptr;
    }
    // Counts are reset so that a later definition starts from zero.
    lib->numstates = 0;
    lib->firstresult = 0;
}
