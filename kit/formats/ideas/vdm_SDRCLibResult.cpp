// The result datasets of a universal file (55 data at nodes, 56 data on elements, 57 data
// at the nodes of elements, 2414 analysis data), entered in the directory during the scan.
// Each is read up to its header and classified: kit result type, qualifiers and name text,
// values per entity, complex parts, step and substep, analysis kind. Where the entities
// that carry values must be known (2414 and 57) its records are walked once to find them
// and their sections; their values are read again, by seeking back, only when the dataset
// is read. One or two datasets are defined, each with a locator of where its values lie.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/writers/ideas/vdm_SDRCResultTable.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// The routine name that every error reported from this file carries.
const char* const kOpen = "vdm_SDRCLibOpen";

// Qualifier component codes the classification adds.
enum { kCompPly = 58, kCompSound = 72, kCompSym = 141, kCompAsym = 142 };
// kMaxComps bounds Classified::comps and AddComp, kMaxLabels bounds the SCALARLABEL labels kept,
// and kSourceTextChars caps the text SourceText builds.
enum { kMaxComps = 4, kMaxLabels = 16, kSourceTextChars = 28 };

// Records the code in lib->ierr before reporting it, and returns it so that callers can end with
// "return Stop(...)".
int Stop(vdm_SDRCLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

int StopRead(vdm_SDRCLib* lib)
{
    return Stop(lib, SYS_ERROR_FORMAT, "Read");
}

// An empty prefix matches any text, because strncmp then compares no characters.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// True when vdm_FileReadLine returned 0.
bool Line(vdm_File* file, char* line)
{
    return vdm_FileReadLine(file, line) == 0;
}

// The first n characters of a line without trailing blanks and line ends.
void Trimmed(const char* line, char* text, int n)
{
    vsy_StringCopyLen(line, n, text);
    vsy_StringTrimRight(text);
}

// A closing line: "    -1" and nothing but blanks after it.
bool IsClosing(const char* line)
{
    // The delimiter test comes first; the scan then starts after the six columns of "    -1", so
    // any non-blank character after them means the line is no closing line.
    if (!vdm_FileIsDelimiter(line))
        return false;
    for (const char* p = line + 6; *p; ++p)
        if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            return false;
    return true;
}

// A line of a text header: the closing line of a dataset is none.
bool HeaderLine(vdm_File* file, char* line)
{
    // False both when the read fails and at the closing line, so every header reader stops at a
    // dataset cut short instead of reading the next dataset's lines.
    return vdm_FileReadLine(file, line) == 0 && !IsClosing(line);
}

// The bits of an int in a float slot of a value buffer.
float IntBits(int value)
{
    // The int's bit pattern is copied, not converted: 1 does not become 1.0f, and readers of the
    // buffer must take the slot's bits back as an int.
    float slot = 0.0f;
    std::memcpy(&slot, &value, 4);
    return slot;
}

// ---------------------------------------------------------------- classification

struct Classified
{
    // Set from the header's result type, then remapped by ThermalType for thermal 2414 files; the
    // row lookup and the name text go by this value.
    int type = 0;  // universal result type after the thermal names
    int rtype = 0; // kit result type
    int ncomp = 0;
    // Filled by vis_SDRCLwtTypeInfo, then changed by the acoustic rules and AddComp; only the
    // first ncomp entries count.
    int comps[kMaxComps] = {};
    char text[VDM_DATASET_NAME] = ""; // name text
    // Replaced by the label count when SCALARLABEL labels are present, and halved for complex
    // scalar element data of 2414.
    int values = 0;                   // values per entity of the datasets
    int strain = 0;
    int complex = 0; // 0, 1 (and a second, imaginary dataset) or 5
    int kind = 0;    // analysis kind
    int step = 0;
    int substep = 0;
    // Labels parsed from the third id line after its 12-character "SCALARLABEL " prefix; at most
    // kMaxLabels are kept.
    int nlabels = 0; // "SCALARLABEL" labels
    char labels[kMaxLabels][VDM_FILE_LINE] = {};
};

// The result-type names of thermal files: a name beginning with the text remaps a result of
// the listed types (0 ends the list; none listed: any type), in this order.
struct ThermalName
{
    // Matched as a prefix of the result name, so "PRESSURE" also matches "PRESSURE +VE X".
    const char* name;
    int types[3];
    int type;
    int negative; // the type without " +VE " in the name; 0 when the same
};

// Order matters: ThermalType stops at the first entry whose name is a prefix of the result name,
// even when that entry does not allow the type. The last entry lists no types, so it remaps a
// result of any type.
const ThermalName kThermalNames[] = {
    {"MASS FLUX", {94, 0, 0}, 43, 0},
    {"ELEM MAX TEMP", {94, 5, 0}, 201, 0},
    {"ELEM MIN TEMP", {94, 5, 0}, 202, 0},
    {"ELEM TIME OF MAX TEMP", {94, 168, 0}, 203, 0},
    {"ELEM TIME OF MIN TEMP", {94, 168, 0}, 204, 0},
    {"ELEM CONDUCTIVE HEAT FLUX", {94, 6, 0}, 205, 0},
    {"NODE APPLIED HEAT FLUX", {94, 54, 0}, 206, 0},
    {"ELEM APPLIED HEAT FLUX", {94, 54, 0}, 206, 0},
    {"ELEM RESIDUALS", {94, 46, 0}, 207, 0},
    {"NODE VIEW FACT", {94, 45, 0}, 208, 0},
    {"ELEM VIEW FACT", {94, 45, 0}, 208, 0},
    {"VELOCITY-A", {94, 11, 0}, 209, 0},
    {"PRESSURE", {94, 15, 0}, 210, 211},
    {"STAT-PRESS", {94, 15, 0}, 212, 0},
    {"TOTL-PRESS", {94, 15, 0}, 213, 0},
    {"TURB ENERG", {94, 29, 0}, 214, 0},
    {"TURB DISS", {94, 29, 0}, 215, 0},
    {"DENSITY", {94, 0, 0}, 216, 0},
    {"SHEAR STRS", {94, 2, 0}, 217, 218},
    {"ROUGHNESS", {94, 28, 0}, 219, 220},
    {"Y_PLUS", {94, 0, 0}, 221, 222},
    {"FLUID-TEMP", {94, 5, 0}, 223, 0},
    {"HEAT FLUX", {94, 134, 0}, 224, 0},
    {"HEAT COEFF", {94, 38, 0}, 225, 0},
    {"BULK HEAT", {0, 0, 0}, 226, 0},
};

// Example: "PRESSURE +VE" of type 15 gives 210, and "PRESSURE" alone gives 211. "MASS FLUX" of
// type 5 keeps type 5, because the entry lists only 94, and no later entry is tried.
int ThermalType(const char* name, int type)
{
    for (const ThermalName& t : kThermalNames) {
        if (!StartsWith(name, t.name))
            continue;
        // Only a list whose first slot is 0 allows every type; zeros later in the list never
        // match, because of the k != 0 test.
        bool allowed = t.types[0] == 0;
        for (int k : t.types)
            allowed = allowed || (k != 0 && k == type);
        if (!allowed)
            return type;
        // Both the upper- and lower-case marker are accepted, each with a blank on either side.
        if (t.negative != 0 && !std::strstr(name, " +VE ") && !std::strstr(name, " +ve "))
            return t.negative;
        return t.type;
    }
    return type;
}

// A text for a dataset name: the characters that separate a name's parts (':' before its
// indices, the brackets around its qualifiers) become underscores.
void NameSafe(char* text)
{
    // Changes the text in place; the characters ':', '[' and ']' never survive it.
    for (char* p = text; *p; ++p)
        if (*p == ':' || *p == '[' || *p == ']')
            *p = '_';
}

// The name text of the result types that the kit has no name for: the source text with
// blanks made underscores, runs of underscores made one, at most 28 characters.
void SourceText(const char* source, char* text)
{
    // Blanks become underscores, and an underscore is dropped when the last character written is
    // already one. Example: "STRESS  XX" gives "STRESS_XX". Output stops after kSourceTextChars
    // characters, and NameSafe runs on the result after it is cut.
    int n = 0;
    for (const char* p = source; *p && n < kSourceTextChars; ++p) {
        const char c = *p == ' ' ? '_' : *p;
        if (c == '_' && n > 0 && text[n - 1] == '_')
            continue;
        text[n++] = c;
    }
    text[n] = '\0';
    NameSafe(text);
}

void Append(char* text, const char* piece)
{
    // snprintf cuts the result at VDM_DATASET_NAME. A comma goes in only when the text is not
    // empty: "" then "A" then "B" gives "A,B".
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, VDM_DATASET_NAME - used, "%s%s", used > 0 ? "," : "", piece);
}

// A component past kMaxComps is dropped with false; no caller checks the result.
bool AddComp(Classified& c, int comp)
{
    if (c.ncomp >= kMaxComps)
        return false;
    c.comps[c.ncomp++] = comp;
    return true;
}

// The step and substep of a 2414 dataset by its analysis type.
void Steps2414(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, Classified& c)
{
    // Slot 0 stays unused so that i[k] is the k-th header integer, as the 1-based rules below
    // count them.
    int i[11] = {0}; // integer values 1 .. 10
    std::memcpy(i + 1, h.ints, sizeof h.ints);
    // The transient step uses the fifth integer when it is set, otherwise the third.
    const int transient = i[5] != 0 ? i[5] : i[3];
    switch (h.analysistype) {
    case 0:
        c.step = i[3];
        // A fourth id line "SUBCASE n" gives the substep, scanned from the 32 columns after the
        // seven letters; if the scan fails, the substep stays 0.
        if (StartsWith(h.id[4], "SUBCASE")) {
            int n = 0;
            if (vdm_FileScanInts(h.id[4] + 7, 32, 1, &n) == 1)
                c.substep = n;
        }
        break;
    case 1:
        c.step = i[3];
        // Analysis type 1 always has a substep: the fifth integer, or 1 when that is 0.
        c.substep = i[5] != 0 ? i[5] : 1;
        break;
    case 2:
    case -3:
    case 3:
    case 7:
    case 17:
        c.step = i[3];
        c.substep = i[6];
        break;
    case 4:
        c.step = transient;
        c.substep = i[7];
        // A thermal transient with no substep of its own and a nonzero time gets a substep from
        // its time. The time formatted as "%25.16e" is the dictionary key, so equal times share a
        // number. Example: times 0.5, 1.0, 0.5 get substeps 1, 2 and 1.
        if (lib->thermal != 0 && i[7] == 0 && h.reals[0] != 0.0) {
            // Thermal transients number their times by their first appearance.
            char time[64];
            std::snprintf(time, sizeof time, "%25.16e", h.reals[0]);
            int number = 0;
            vsy_IntDictLookup(lib->timetexts, time, &number);
            // A number still 0 after the lookup is taken as a time not seen before, and the
            // library's counter gives it the next number.
            if (number == 0) {
                number = ++lib->numtimetexts;
                vsy_IntDictInsert(lib->timetexts, time, number);
            }
            c.substep = number;
            if (c.step == 0)
                c.step = 1;
        }
        break;
    case 5:
        c.step = transient;
        c.substep = i[8];
        break;
    case 6:
        c.step = transient;
        c.substep = i[6];
        break;
    case 9:
        // Analysis type 9 uses the third integer as its step, with the seventh as substep. When
        // the third is 0, the seventh becomes the step and there is no substep.
        if (i[3] != 0) {
            c.step = i[3];
            c.substep = i[7];
        } else {
            c.step = i[7];
        }
        break;
    default:
        // Analysis types without a rule of their own go by their solution set.
        c.step = i[3];
        break;
    }
}

// Step and substep moved by the library's renumbering (appended files follow the states of
// the file they are appended to).
void Renumber(vdm_SDRCLib* lib, Classified& c)
{
    // The library's first step and substep and this result's ids go in as 64-bit values by
    // address, so the call may change both pairs.
    std::int64_t first[2] = {lib->firststep, lib->firstsubstep};
    std::int64_t ids[2] = {c.step, c.substep};
    vdm_UtilSizeAccum(lib->renumber[0], lib->renumber[1], lib->renumber[2], &first[0], &first[1], &ids[0], &ids[1]);
    // Results outside the int range saturate at INT_MIN or INT_MAX instead of wrapping, before
    // they go back into the library and the classification.
    auto clamp = [](std::int64_t v) {
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    };
    lib->firststep = clamp(first[0]);
    lib->firstsubstep = clamp(first[1]);
    c.step = clamp(ids[0]);
    c.substep = clamp(ids[1]);
}

void Classify(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, Classified& c)
{
    const bool a2414 = h.number == 2414;
    const bool complex = vdm_SDRCLib_IsComplex(&h) != 0;
    c.type = h.resulttype;
    // Reset on every call so that one dataset's acoustic kind never carries over to the next.
    // lib->thermal and lib->engine are only ever set here, so once one result sets them they stay
    // set for the datasets that follow.
    lib->acoustickind = 0;
    if (a2414) {
        // The producer text at the start of the second id line selects thermal kind 1, 2 or 3.
        if (StartsWith(h.id[1], "TMG Analysis"))
            lib->thermal = 1;
        else if (StartsWith(h.id[1], "ESC Thermal"))
            lib->thermal = 2;
        else if (StartsWith(h.id[1], "NX Thermal"))
            lib->thermal = 3;
        if (lib->thermal != 0)
            c.type = ThermalType(h.name, c.type);
        if (StartsWith(h.name, "PEGASUS"))
            lib->engine = 1;
        // Acoustic level results get kind 1, acoustic velocity results kind 2, and all other
        // results 0.
        if (lib->acoustic)
            lib->acoustickind = StartsWith(h.name, "Acoustic level") ? 1 : StartsWith(h.name, "Acoustic velocity") ? 2 : 0;
    }

    // Kit type and values per entity.
    const vdm_SDRCResultRow* row = vdm_SDRCResultRowOf(c.type);
    // An acoustic level result takes kit type 156 and the header's value count, whatever its row
    // says.
    if (lib->acoustickind == 1) {
        c.rtype = 156;
        c.values = h.values;
    } else if (!row || row->rtype < 0) {
        c.rtype = VIS_RTYPE_UNKNOWN;
        c.values = h.values;
    } else {
        c.rtype = row->rtype;
        c.strain = row->strain;
        c.values = row->values;
        // The data characteristic overrides the row's count: 1 takes the header's count, 2 takes
        // 3, 3 and 4 take 6, 6 takes 8, and any other characteristic keeps the row's count.
        switch (h.characteristic) {
        case 1: c.values = h.values; break;
        case 2: c.values = 3; break;
        case 3:
        case 4: c.values = 6; break;
        case 6: c.values = 8; break;
        default: break;
        }
        // For 2414, these pairs of result type and header count keep the header's count over the
        // row and the characteristic. Example: type 98 with 9 values keeps 9.
        static const int kKept[6][2] = {{94, 1}, {95, 3}, {96, 6}, {97, 6}, {98, 9}, {99, 8}};
        for (const auto& pair : kKept)
            if (a2414 && c.type == pair[0] && h.values == pair[1])
                c.values = h.values;
    }
    // In complex scalar 2414 element data, the header's count covers both parts, so it is halved
    // with a floor of 1: 6 gives 3, and 1 gives 1.
    if (a2414 && h.characteristic == 1 && h.location == 2 && complex)
        c.values = h.values / 2 > 0 ? h.values / 2 : 1;

    // Kind 5 keeps both parts in one dataset. Kind 1 makes DefineResult enter a second dataset
    // with complex kind 3 for the imaginary part.
    c.complex = complex ? (lib->complexasone ? 5 : 1) : 0;
    const int at = h.analysistype;
    // Analysis type 2 gives kind 2; types 6, -3, 3 and 7 give kind 1; every other type gives 0.
    c.kind = at == 2 ? 2 : at == 6 || at == -3 || at == 3 || at == 7 ? 1 : 0;

    // Step and substep.
    if (a2414) {
        Steps2414(lib, h, c);
    } else {
        // 55, 56 and 57 take the step from the first integer and the substep from the second; a
        // substep without a step gets step 1.
        c.step = h.nint > 0 ? h.ints[0] : 0;
        c.substep = h.nint >= 2 ? h.ints[1] : 0;
        if (c.substep != 0 && c.step == 0)
            c.step = 1;
    }
    // Renumbering comes after both step rules, so every result is moved, numbered or not.
    Renumber(lib, c);

    // Qualifiers and name text.
    if (c.type == 0 || (c.type >= 94 && c.type <= 99)) {
        SourceText(a2414 ? h.name : h.id[0], c.text);
    } else {
        vis_SDRCLwtTypeInfo(c.type, &c.ncomp, c.comps, c.text);
    }
    // The acoustic rules run after the type info so that they replace its components: level
    // results have none and no strain, velocity results have only the sound component.
    if (lib->acoustickind == 1) {
        c.ncomp = 0;
        c.strain = 0;
    } else if (lib->acoustickind == 2) {
        c.ncomp = 1;
        c.comps[0] = kCompSound;
    }
    // With the engine flag set, types above 1000 take the first id line as their name, cut to
    // VDM_DATASET_NAME.
    if (lib->engine && c.type > 1000) {
        vsy_StringCopyN(h.id[0], c.text, VDM_DATASET_NAME);
        NameSafe(c.text);
    }
    if (StartsWith(h.id[4], "NX_UNV_DATASET_QUALIFIER")) {
        const char* p = h.id[4] + std::strlen("NX_UNV_DATASET_QUALIFIER");
        // Up to four blank-separated words after the keyword are made name-safe and appended with
        // commas. Example: " TOP PLY:1" appends "TOP" and "PLY_1".
        for (int words = 0; words < 4; ++words) {
            while (*p == ' ')
                ++p;
            if (!*p)
                break;
            char word[VDM_FILE_LINE];
            int n = 0;
            while (*p && *p != ' ')
                word[n++] = *p++;
            word[n] = '\0';
            NameSafe(word);
            Append(c.text, word);
        }
    }
    // Harmonic results take their number from the fifth integer. The text shows its absolute
    // value, taken in long long so that INT_MIN does not overflow. A positive harmonic adds the
    // symmetric code; zero or negative adds the asymmetric code. Example: -2 gives "Harmonic=2"
    // and kCompAsym.
    if (a2414 && at == 17) {
        const int harmonic = h.ints[4];
        char text[32];
        std::snprintf(text, sizeof text, "Harmonic=%lld", std::llabs(static_cast<long long>(harmonic)));
        Append(c.text, text);
        AddComp(c, harmonic > 0 ? kCompSym : kCompAsym);
    }
    // Labels are split at ':' and each one is one value, so values becomes the label count.
    // Example: "SCALARLABEL A:B:C" gives three labels and three values. Text without a colon still
    // makes one label, even when it is empty.
    if (a2414 && StartsWith(h.id[2], "SCALARLABEL")) {
        char labels[VDM_FILE_LINE] = "";
        if (std::strlen(h.id[2]) > 12)
            vsy_StringCopyN(h.id[2] + 12, labels, sizeof labels);
        vsy_StringTrimRight(labels);
        const char* p = labels;
        while (c.nlabels < kMaxLabels) {
            const char* end = std::strchr(p, ':');
            const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
            std::memcpy(c.labels[c.nlabels], p, n);
            c.labels[c.nlabels][n] = '\0';
            ++c.nlabels;
            if (!end)
                break;
            p = end + 1;
        }
        c.values = c.nlabels;
    }
    // Location 7 adds the ply component once; it is not added again when it is already the last
    // component.
    if (a2414 && h.location == 7 && (c.ncomp == 0 || c.comps[c.ncomp - 1] != kCompPly))
        AddComp(c, kCompPly);
}

// Discipline and analysis type of the library from its first result.
void LibraryAnalysis(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h)
{
    // Only a library that has no discipline yet takes one. Model types 1, 2 and 3 map to 1, 2 and
    // 5; any other type leaves 0, so a later result may still set it.
    if (lib->discipline == 0) {
        const int m = h.modeltype;
        lib->discipline = m == 1 ? 1 : m == 2 ? 2 : m == 3 ? 5 : 0;
    }
    // Set only once, from the first result whose analysis type maps. Type 9 also marks the library
    // nonlinear, with analysis type 1.
    if (lib->analysistype == 0) {
        switch (h.analysistype) {
        case 1: lib->analysistype = 1; break;
        case 2: lib->analysistype = 2; break;
        case -3:
        case 3:
        case 7: lib->analysistype = 7; break;
        case 4: lib->analysistype = 4; break;
        case 5: lib->analysistype = 6; break;
        case 6: lib->analysistype = 3; break;
        case 9:
            lib->analysistype = 1;
            lib->nonlinear = 1;
            break;
        case 10: lib->analysistype = 5; break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- pre-scans

// What a walk over the records found.
struct Found
{
    // For elements, each element counts once, at its first record with values.
    int count = 0;       // entities with values (nodes: records of known nodes)
    // Used by Lay to decide whether the element datasets need sections.
    int maxsections = 0; // the most sections of one element
};

// The message gives the dataset number and the count that did not fit.
int ValuesTooMany(vdm_SDRCLib* lib, int number, std::int64_t count)
{
    lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Result values exceed the value buffer, dataset= %d, values= %lld",
                     number, static_cast<long long>(count));
    return SYS_ERROR_FORMAT;
}

// Passes over `count` values of a record: in binary files 4 bytes each (read into the
// first value buffer when they fit it, which is cheaper than moving the stream), by lines in
// text files.
bool SkipValues(vdm_SDRCLib* lib, std::int64_t count, int datatype)
{
    // Text values are read by lines and thrown away (a null buffer). The count must fit an int,
    // because that is what the line reader takes.
    vdm_File* f = lib->file;
    if (!lib->binary)
        return count <= INT_MAX && vdm_SDRCLib_ReadValueLines(f, static_cast<int>(count), datatype, nullptr) == 0;
    // Binary counts that fit the buffer are read into lib->values[0], so the walk overwrites that
    // buffer.
    if (count >= 0 && count <= VDM_SDRCLIB_VALUEWORDS)
        return std::fread(lib->values[0], 4, static_cast<std::size_t>(count), f->stream) ==
               static_cast<std::size_t>(count);
    // A longer skip seeks, and only when the bytes left before the end of the file hold all count
    // values; a negative count or a failing tell gives false.
    const std::int64_t at = vdm_FileTell(f, nullptr);
    if (at < 0 || count < 0 || count > (f->size - at) / 4)
        return false;
    return vdm_FileSeek(f, at + 4 * count) == 0;
}

// The integers that begin a record (text: `n` fields of ten columns); false at the end of
// the records (*end set) or when they do not read.
bool RecordHead(vdm_SDRCLib* lib, int n, int* values, bool* end)
{
    *end = false;
    if (lib->binary) {
        if (vdm_FileReadInts(lib->file, 1, values))
            return false;
        if (values[0] == -1) {
            *end = true;
            return false;
        }
        return n == 1 || vdm_FileReadInts(lib->file, n - 1, values + 1) == 0;
    }
    char line[VDM_FILE_LINE];
    if (!Line(lib->file, line))
        return false;
    if (vdm_FileIsDelimiter(line)) {
        *end = true;
        return false;
    }
    return vdm_FileScanInts(line, 10, n, values) == n;
}

// Node records (2414 location 1): a label, then its values.
int ScanNodes(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, int numbers, Found& found)
{
    // Clears the entity list before the walk, so it holds only this dataset's nodes.
    vis_IdTranDef(lib->entities, 0);
    for (;;) {
        int label = 0;
        bool end = false;
        // The end of the records is success; any other failure is a read error.
        if (!RecordHead(lib, 1, &label, &end))
            return end ? 0 : StopRead(lib);
        // The values are passed over before the label is checked, so the file is at the next
        // record whether or not the node is known.
        if (!SkipValues(lib, numbers, h.datatype))
            return StopRead(lib);
        int index = 0;
        // A label with no index in the model is dropped without being counted.
        vis_IdTranIndex(lib->nodeids, label, &index);
        if (index > 0) {
            vis_IdTranAddId(lib->entities, index);
            ++found.count;
        }
        if (const int code = vsy_ObjectError(lib->entities))
            return Stop(lib, code, "Result nodes");
    }
}

// Element records (56 and 2414 locations 2, 3 and 7; 57): each known element joins the
// entity list at its first record; its section count and, at location 7, its point list.
int ScanElements(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, const Classified& c, int factor, Found& found)
{
    // Location 2 records carry a label and a value count. The other records carry four integers
    // with the count last; at location 3 the third is the node count, and a second integer of 1
    // means one block of values per node.
    const int location = h.location;
    vis_IdTranDef(lib->entities, 0);
    // Every element starts with 0 sections; 0 later means that no record of the element has been
    // taken yet.
    vis_IdTranDef(lib->sections, lib->numelems);
    vsy_CVectClear(lib->points);
    const int fields = location == 2 ? 2 : 4;
    for (;;) {
        int v[4] = {0, 0, 0, 0};
        bool end = false;
        if (!RecordHead(lib, fields, v, &end))
            return end ? 0 : StopRead(lib);
        const int valuecount = v[fields - 1];
        const int nodecount = location == 3 ? v[2] : 1;
        const bool everyNode = location == 3 && v[1] == 1;
        if (valuecount < 0 || nodecount < 0)
            return StopRead(lib);
        // Complex values count twice. Example: location 3 with 4 nodes, values per node, 6 values
        // and complex data gives 12 numbers per block and 48 in all, checked against the buffer
        // before any skip.
        const std::int64_t numbers = static_cast<std::int64_t>(valuecount) * factor;
        const std::int64_t blocks = everyNode ? nodecount : 1;
        if (numbers * blocks > VDM_SDRCLIB_VALUEWORDS)
            return ValuesTooMany(lib, h.number, numbers * blocks);
        for (std::int64_t b = 0; b < blocks; ++b)
            if (!SkipValues(lib, numbers, h.datatype))
                return StopRead(lib);
        int e = 0;
        vis_IdTranIndex(lib->elemids, v[0], &e);
        // A record of an unknown element, or one with no values, is skipped after its values have
        // been passed over.
        if (e <= 0 || valuecount == 0)
            continue;
        int nodes = 0;
        vis_ConnectNumElemNode(lib->connect, e, &nodes);
        // Per-node values whose node count differs from the element's are not taken.
        if (everyNode && nodecount != nodes)
            continue; // values for other nodes than the element's
        int sections = 0;
        vis_IdTranGetId(lib->sections, e, &sections);
        if (sections == 0) {
            vis_IdTranAddId(lib->entities, e);
            ++found.count;
        }
        // At location 7 each record is one point of the element: the sections counter counts the
        // records, and the point list gets the packed position kind and the second integer.
        if (location == 7) {
            // Point kinds 0 .. 3 as the kit's layer position codes.
            static const int kCodes[4] = {0, 7, 1, 8};
            const int kind = v[2] >= 0 && v[2] <= 3 ? kCodes[v[2]] : 0;
            int packed = 0;
            vis_LayPosPack(kind, v[1], &packed);
            vsy_CVectAppend(lib->points, e, packed);
            ++sections;
        } else {
            // Elsewhere the section count is the value count over the values per entity, at least
            // 1; c.values is positive here because DefineResult returns earlier otherwise.
            // Example: 18 values at 6 each give 3 sections. A later record of the same element
            // replaces the count rather than adding to it.
            sections = valuecount / c.values > 1 ? valuecount / c.values : 1;
        }
        vis_IdTranSetId(lib->sections, e, sections);
        if (sections > found.maxsections)
            found.maxsections = sections;
        int code = vsy_ObjectError(lib->entities);
        if (code == 0)
            code = vsy_ObjectError(lib->sections);
        if (code == 0)
            code = vsy_ObjectError(lib->points);
        if (code)
            return Stop(lib, code, "Result elements");
    }
}

// ---------------------------------------------------------------- definition

struct Shape
{
    // One of the VDM_SDRCLIB_READ kinds, chosen from the header location.
    int kind = 0;          // locator kind
    int entities = 0;      // entity count of the datasets
    // Values in each dataset: value sets times values per set.
    std::int64_t length = 0;
    int section = 0;       // -4 with sections
    // 1 when the datasets cover only the entities found, through an index list.
    int subset = 0;
    // The names of the lists the datasets link to; an empty name means no link attribute is
    // written.
    char indexname[VDM_DATASET_NAME] = "";
    char sectname[VDM_DATASET_NAME] = "";
    char pointname[VDM_DATASET_NAME] = "";
};

// The lengths and links of the datasets of a walked result.
int Lay(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, const Classified& c, const Found& found, Shape& s)
{
    // The datasets cover the whole model unless the walk found another count and the library makes
    // index sets. In that case the entity list becomes a node (1) or element (4) list, and its
    // name goes to s.indexname.
    const bool nodes = s.kind == VDM_SDRCLIB_READ_NODE;
    const int model = nodes ? lib->numnodes : lib->numelems;
    s.entities = model;
    if (found.count != model && lib->indexsets) {
        s.subset = 1;
        s.entities = found.count;
        vis_IdTranSetEntType(lib->entities, nodes ? 1 : 4, 0);
        vdm_LibraryDefIndx(lib->library, nodes ? lib->nodelists : lib->elemlists, nodes ? 1 : 4,
                           nodes ? &lib->numnodelists : &lib->numelemlists, lib->entities, s.indexname);
    }
    // Elements need sections when any element has two or more, or when the data is at location 7.
    const bool sectioned = !nodes && (found.maxsections >= 2 || h.location == 7);
    if (sectioned) {
        s.section = -4;
        // Without a subset, each element that no record reached gets one section and, at location
        // 7, a point packed as 1, so that the lists cover every element.
        if (!s.subset) {
            // Every element takes a section and a point, undefined where the file has none,
            // so that the lists cover every element.
            for (int e = 1; e <= lib->numelems; ++e) {
                int sections = 0;
                vis_IdTranGetId(lib->sections, e, &sections);
                if (sections != 0)
                    continue;
                vis_IdTranSetId(lib->sections, e, 1);
                if (h.location == 7)
                    vsy_CVectAppend(lib->points, e, 1);
            }
            int code = vsy_ObjectError(lib->sections);
            if (code == 0)
                code = vsy_ObjectError(lib->points);
            if (code)
                return Stop(lib, code, "Result elements");
        }
        vdm_LibraryDefElemSect(lib->library, lib->sectlists, lib->numelems, 0, &lib->numsectlists, lib->sections,
                               s.sectname, nullptr, nullptr);
        // The layer list is defined only for location 7; a zero flag clears its name, so no layer
        // link is written.
        if (h.location == 7) {
            int flag = 0;
            vdm_LibraryDefElemLays(lib->library, lib->pointlists, &lib->numpointlists, lib->points, s.pointname,
                                   &flag);
            if (!flag)
                s.pointname[0] = '\0';
        }
    }
    if (const int code = vsy_ObjectError(lib->library))
        return Stop(lib, code, "Result lists");
    // Values: one set per entity, per element node, per section.
    std::int64_t sets = 0;
    if (nodes) {
        sets = s.entities;
    } else {
        const int n = s.subset ? found.count : lib->numelems;
        for (int i = 1; i <= n; ++i) {
            int e = i;
            // With a subset, the i-th entry of the entity list gives the element number.
            if (s.subset)
                vis_IdTranGetId(lib->entities, i, &e);
            int m = 1, sections = 1;
            if (s.kind == VDM_SDRCLIB_READ_ELEMNODE)
                vis_ConnectNumElemNode(lib->connect, e, &m);
            if (sectioned)
                vis_IdTranGetId(lib->sections, e, &sections);
            sets += static_cast<std::int64_t>(m) * sections;
        }
    }
    s.length = sets * c.values;
    return 0;
}

// The double is narrowed to one float attribute value.
void AddStateValue(vdm_Dataset* ds, const char* name, double value)
{
    const float f = static_cast<float>(value);
    vdm_DatasetAddAttValfv(ds, name, 1, &f);
}

void Attributes(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, const Classified& c, const Shape& s,
                vdm_Dataset* ds)
{
    // 2414 titles come from the result name, the first id line and the label number. The other
    // datasets use the second, first and fifth id lines.
    const bool a2414 = h.number == 2414;
    if (a2414)
        vdm_DatasetSetTitles(ds, h.name, h.id[0], h.labeltext, nullptr);
    else
        vdm_DatasetSetTitles(ds, h.id[1], h.id[0], h.id[4], nullptr);
    const int subtitles = a2414 ? 4 : 2;
    for (int n = 1; n <= subtitles; ++n) {
        const char* line = a2414 ? h.id[n] : h.id[n + 1];
        if (StartsWith(line, "NONE") || (n == 4 && StartsWith(line, "NX_UNV_DATASET_QUALIFIER")))
            continue;
        vdm_DatasetSetSubtitle(ds, n, line);
    }
    vdm_DatasetSetStrainType(ds, c.strain);
    char source[16];
    // The data source is the result type number as decimal text, after the thermal remap.
    std::snprintf(source, sizeof source, "%d", c.type);
    vdm_DatasetSetDataSource(ds, source);
    // Result types 95 to 99 index this table in order.
    static const int kDataTypes[5] = {VIS_VECTOR, VIS_SIXDOF, VIS_TENSOR, VIS_GENERALTENSOR, VIS_ELEMENTRESULT};
    if (c.type >= 95 && c.type <= 99)
        vdm_DatasetUpdateDataType(ds, kDataTypes[c.type - 95]);
    // Scalar labels name the values only on 2414 element datasets.
    if (c.nlabels > 0 && a2414 && s.kind == VDM_SDRCLIB_READ_ELEM) {
        vdm_DatasetUpdateDataType(ds, VIS_SCALARS);
        for (int n = 0; n < c.nlabels; ++n)
            vdm_DatasetSetScalarName(ds, n + 1, c.labels[n]);
    }
    // Slot 0 stays unused so that r[k] is the k-th header real; 2414 keeps its state values in
    // other slots than 55, 56 and 57.
    double r[13] = {0}; // real values 1 .. 12
    std::memcpy(r + 1, h.reals, sizeof h.reals);
    switch (h.analysistype) {
    case 2:
        AddStateValue(ds, "Frequency", a2414 ? r[2] : r[1]);
        AddStateValue(ds, "GeneralizedMass", a2414 ? r[4] : r[2]);
        break;
    case -3:
    case 3:
    case 7:
        AddStateValue(ds, "EigenvalueReal", a2414 ? r[7] : r[1]);
        AddStateValue(ds, "EigenvalueImag", a2414 ? r[8] : r[2]);
        break;
    case 4: AddStateValue(ds, "Time", r[1]); break;
    case 9:
        if (a2414)
            AddStateValue(ds, "Time", r[1]);
        break;
    case 5: AddStateValue(ds, "Frequency", a2414 ? r[2] : r[1]); break;
    case 17:
        if (a2414)
            AddStateValue(ds, "Frequency", r[2]);
        break;
    case 6: AddStateValue(ds, "LoadFactor", a2414 ? r[3] : r[1]); break;
    default: break;
    }
    if (s.indexname[0])
        vdm_DatasetAddAttValc(ds, "Link.Index", s.indexname);
    if (s.sectname[0])
        vdm_DatasetAddAttValc(ds, "Link.Section", s.sectname);
    if (s.pointname[0])
        vdm_DatasetAddAttValc(ds, "Link.Layers", s.pointname);
}

// The name without its last index ("D.N:3:1" -> "D.N:3"); false for a name without one.
bool WithoutLastIndex(const char* name, char* prefix)
{
    // The last colon must come after the last dot, so that colons before the dot do not count.
    // Example: "D:2.N" gives false, and "D.N:3:1" gives "D.N:3". prefix must hold as many
    // characters as name.
    const char* dot = std::strrchr(name, '.');
    const char* colon = std::strrchr(name, ':');
    if (!colon || (dot && colon < dot))
        return false;
    const std::size_t n = static_cast<std::size_t>(colon - name);
    std::memcpy(prefix, name, n);
    prefix[n] = '\0';
    return true;
}

// Counts a defined name among the names that end in one index more than their prefix.
void CountIndexed(vdm_SDRCLib* lib, vdm_Dataset* ds)
{
    // Example: defining "D.N:3:1" and "D.N:3:2" leaves a count of 2 under "D.N:3"; names without a
    // final index are not counted.
    char name[VDM_DATASET_NAME], prefix[VDM_DATASET_NAME];
    vdm_DatasetGetName(ds, name);
    if (!WithoutLastIndex(name, prefix))
        return;
    int count = 0;
    vsy_IntDictLookup(lib->indexednames, prefix, &count);
    vsy_IntDictInsert(lib->indexednames, prefix, count + 1);
}

// Points the real part's "Link.Complex" at the name its imaginary part was given.
void RelinkComplex(vdm_Dataset* real, vdm_Dataset* imaginary)
{
    char name[VDM_DATASET_NAME];
    vdm_DatasetGetName(imaginary, name);
    int index = -1, count = 0;
    // The link is changed only when exactly one "Link.Complex" attribute is found. It is redefined
    // for the new name's length plus its terminator, with type code 3, then set.
    vdm_DatasetSearchAttribute(real, "Link.Complex", 1, &index, &count);
    vdm_Attribute* attribute = nullptr;
    if (count == 1)
        vdm_DatasetGetAttribute(real, index, &attribute);
    if (!attribute)
        return;
    vdm_AttributeDef(attribute, "Link.Complex", static_cast<int>(std::strlen(name)) + 1, 3);
    vdm_AttributeSetValuec(attribute, name);
}

vdm_Dataset* DefineOne(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, const Classified& c, const Shape& s,
                       int complex, int i, int j, int k)
{
    // Node and element datasets are sized by entities and values; element-node datasets also take
    // the total length, because their node counts vary.
    vdm_Dataset* ds = nullptr;
    switch (s.kind) {
    case VDM_SDRCLIB_READ_NODE:
        vdm_ResultDefNodeSec(0, c.rtype, c.ncomp, c.comps, c.text, 0, complex, c.kind, 0, c.values, s.entities, i, j,
                             k, &ds);
        break;
    case VDM_SDRCLIB_READ_ELEM:
        vdm_ResultDefElemSec(0, c.rtype, c.ncomp, c.comps, c.text, 0, complex, c.kind, 0, s.section, c.values,
                             s.entities, i, j, k, &ds);
        break;
    default:
        vdm_ResultDefElemNodeSec(0, c.rtype, c.ncomp, c.comps, c.text, 0, complex, c.kind, 0, s.section, s.length,
                                 c.values, s.entities, i, j, k, &ds);
        break;
    }
    if (!ds)
        return nullptr;
    vdm_DatasetSetLength(ds, s.length);
    // Integer 2414 data (data type 1) makes an integer dataset.
    if (h.number == 2414 && h.datatype == 1)
        vdm_DatasetSetType(ds, SYS_INTEGER);
    Attributes(lib, h, c, s, ds);
    return ds;
}

// Defines the dataset of one complex part (0 for real data) with its locator and enters it.
int Enter(vdm_SDRCLib* lib, const vdm_SDRCResultHeader& h, const Classified& c, const Shape& s,
          std::int64_t position, int complex, int i, int j, int k, vdm_Dataset** out)
{
    *out = nullptr;
    // The locator is allocated before the dataset is defined; a failure of either is reported as a
    // memory error.
    vdm_SDRCLoc* loc = static_cast<vdm_SDRCLoc*>(vsy_Malloc(sizeof(vdm_SDRCLoc)));
    vdm_Dataset* ds = loc ? DefineOne(lib, h, c, s, complex, i, j, k) : nullptr;
    if (!ds) {
        vsy_Free(loc);
        return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
    }
    *loc = vdm_SDRCLoc{};
    loc->position = position;
    loc->values = c.values;
    loc->kind = s.kind;
    loc->section = s.section;
    loc->number = h.number;
    loc->complex = complex;
    loc->subset = s.subset;
    vdm_DatasetSetUserPtr(ds, loc);
    // On each later failure the dataset is ended and its locator freed, so nothing of a failed
    // entry stays behind.
    if (const int code = vsy_ObjectError(ds)) {
        vdm_DatasetEnd(ds);
        vsy_Free(loc);
        return Stop(lib, code, "Result dataset");
    }
    vdm_LibraryAddDataset(lib->library, ds);
    if (const int code = vsy_ObjectError(lib->library)) {
        vdm_DatasetEnd(ds);
        vsy_Free(loc);
        return Stop(lib, code, "Result dataset");
    }
    // Counted only once the library holds the dataset, so the imaginary part's indices come from
    // datasets actually entered.
    CountIndexed(lib, ds);
    *out = ds;
    return 0;
}

} // namespace

int vdm_SDRCLib_IsComplex(const vdm_SDRCResultHeader* h)
{
    // Data type 5 is complex in every result dataset, and data type 6 only in 2414.
    return h->datatype == 5 || (h->number == 2414 && h->datatype == 6) ? 1 : 0;
}

int vdm_SDRCLib_ReadValueLines(vdm_File* file, int count, int datatype, float* values)
{
    char line[VDM_FILE_LINE];
    // Data types 4 and 6 are read free-format, as many values as a line holds. All others use
    // fixed 13-column fields, six to a line.
    const bool free = datatype == 4 || datatype == 6;
    int done = 0;
    while (done < count) {
        // A closing line before the count is reached, or a failing read, gives 1.
        if (vdm_FileReadLine(file, line) || IsClosing(line))
            return 1;
        const int want = count - done;
        if (!free) {
            // A last line holding fewer than six values counts for only the values still wanted.
            const int n = want < 6 ? want : 6;
            if (values) {
                // Integer data is stored as int bits in the float slots (IntBits), not as
                // converted numbers.
                if (datatype == 1) {
                    int v[6] = {0, 0, 0, 0, 0, 0};
                    vdm_FileScanInts(line, 13, n, v);
                    for (int k = 0; k < n; ++k)
                        values[done + k] = IntBits(v[k]);
                } else {
                    double v[6] = {0, 0, 0, 0, 0, 0};
                    vdm_FileScanReals(line, 13, n, v);
                    for (int k = 0; k < n; ++k)
                        values[done + k] = static_cast<float>(v[k]);
                }
            }
            done += n;
            continue;
        }
        vsy_StringDToE(line);
        double v[VDM_FILE_LINE / 2];
        const int cap = static_cast<int>(sizeof v / sizeof v[0]);
        // At most VDM_FILE_LINE / 2 values are taken from one line; a line that yields none ends
        // the read with 1.
        const int n = vdm_FileScanReals(line, VDM_FILE_LINECHARS, want < cap ? want : cap, v);
        if (n == 0)
            return 1;
        if (values)
            for (int k = 0; k < n; ++k)
                values[done + k] = static_cast<float>(v[k]);
        done += n;
    }
    return 0;
}

int vdm_SDRCLib_ReadResultHeader(vdm_SDRCLib* lib, int number, vdm_SDRCResultHeader* h)
{
    // The header is zeroed first, so any field the format does not carry reads as 0.
    std::memset(h, 0, sizeof *h);
    h->number = number;
    vdm_File* f = lib->file;
    char line[VDM_FILE_LINE];
    if (number != 2414) {
        // 55 is node data, 56 element data, and 57 (every other number here) data at the nodes of
        // elements.
        h->location = number == 55 ? 1 : number == 56 ? 2 : 3;
        for (auto& id : h->id) {
            if (!HeaderLine(f, line))
                return 1;
            Trimmed(line, id, VDM_FILE_LINECHARS);
        }
        int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        if (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 6, v) < 6)
            return 1;
        h->modeltype = v[0], h->analysistype = v[1], h->characteristic = v[2];
        h->resulttype = v[3], h->datatype = v[4], h->values = v[5];
        std::memset(v, 0, sizeof v);
        if (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 8, v) < 2)
            return 1;
        h->nint = v[0];
        h->nreal = v[1];
        std::memcpy(h->ints, v + 2, 6 * sizeof(int));
        // More than six integers take a further line of up to four.
        if (h->nint > 6 && (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 4, h->ints + 6) < 1))
            return 1;
        if (!HeaderLine(f, line))
            return 1;
        vdm_FileScanReals(line, 13, 6, h->reals);
        // A second line of reals is read only when the header announces seven or more.
        if (h->nreal >= 7) {
            if (!HeaderLine(f, line))
                return 1;
            vdm_FileScanReals(line, 13, 6, h->reals + 6);
        }
    } else if (lib->binary) {
        int six[6];
        // The 12 binary reals are 32-bit words, taken as float bits and widened into h->reals.
        std::uint32_t reals[12];
        if (vdm_FileReadInts(f, 1, &h->label) || vdm_FileReadText(f, 80, h->name) ||
            vdm_FileReadInts(f, 1, &h->location))
            return 1;
        for (auto& id : h->id) {
            if (vdm_FileReadText(f, 80, id))
                return 1;
            vsy_StringTrimBlankNull(id, static_cast<int>(std::strlen(id)));
        }
        if (vdm_FileReadInts(f, 6, six) || vdm_FileReadInts(f, 10, h->ints) ||
            vdm_FileReadInts(f, 12, reinterpret_cast<int*>(reals)))
            return 1;
        vsy_StringTrimBlankNull(h->name, static_cast<int>(std::strlen(h->name)));
        h->modeltype = six[0], h->analysistype = six[1], h->characteristic = six[2];
        h->resulttype = six[3], h->datatype = six[4], h->values = six[5];
        for (int k = 0; k < 12; ++k) {
            float r = 0.0f;
            std::memcpy(&r, &reals[k], 4);
            h->reals[k] = r;
        }
    } else {
        int six[6] = {0, 0, 0, 0, 0, 0};
        if (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 1, &h->label) < 1 || !HeaderLine(f, line))
            return 1;
        Trimmed(line, h->name, VDM_FILE_TEXTCHARS);
        if (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 1, &h->location) < 1)
            return 1;
        for (auto& id : h->id) {
            if (!HeaderLine(f, line))
                return 1;
            Trimmed(line, id, VDM_FILE_LINECHARS);
        }
        if (!HeaderLine(f, line) || vdm_FileScanInts(line, 10, 6, six) < 6 || !HeaderLine(f, line))
            return 1;
        vdm_FileScanInts(line, 10, 8, h->ints);
        if (!HeaderLine(f, line))
            return 1;
        vdm_FileScanInts(line, 10, 2, h->ints + 8);
        for (int r = 0; r < 2; ++r) {
            if (!HeaderLine(f, line))
                return 1;
            double v[6] = {0, 0, 0, 0, 0, 0};
            vdm_FileScanReals(line, 13, 6, v);
            for (int k = 0; k < 6; ++k)
                h->reals[6 * r + k] = static_cast<float>(v[k]);
        }
        h->modeltype = six[0], h->analysistype = six[1], h->characteristic = six[2];
        h->resulttype = six[3], h->datatype = six[4], h->values = six[5];
    }
    // The label number as text becomes a title of the 2414 dataset.
    if (number == 2414) {
        std::snprintf(h->labeltext, sizeof h->labeltext, "%d", h->label);
        // Unless a kept pair of type and count applies, characteristics 2 to 6 set the count to 3,
        // 6, 6, 9 and 8. Example: characteristic 3 with 4 values becomes 6.
        static const int kKept[6][2] = {{94, 1}, {95, 3}, {96, 6}, {97, 6}, {98, 9}, {99, 8}};
        bool kept = false;
        for (const auto& pair : kKept)
            kept = kept || (h->resulttype == pair[0] && h->values == pair[1]);
        static const int kValues[7] = {0, 0, 3, 6, 6, 9, 8};
        if (!kept && h->characteristic >= 2 && h->characteristic <= 6)
            h->values = kValues[h->characteristic];
    }
    return 0;
}

int vdm_SDRCLib_DefineResult(vdm_SDRCLib* lib, int number, std::int64_t position)
{
    vdm_SDRCResultHeader h;
    if (vdm_SDRCLib_ReadResultHeader(lib, number, &h))
        return StopRead(lib);
    // The steps run in this order: the header is read, the library's analysis is taken, the result
    // is classified, then the location picks the reader kind.
    LibraryAnalysis(lib, h);
    Classified c;
    Classify(lib, h, c);
    const int factor = vdm_SDRCLib_IsComplex(&h) ? 2 : 1;

    Shape s;
    switch (h.location) {
    case 1: s.kind = VDM_SDRCLIB_READ_NODE; break;
    case 2:
    case 7: s.kind = VDM_SDRCLIB_READ_ELEM; break;
    case 3: s.kind = VDM_SDRCLIB_READ_ELEMNODE; break;
    default: s.kind = 0; break;
    }
    const bool walk = number == 57 || number == 2414;
    // Text files are moved to their closing line, and binary files return at once.
    if (s.kind == 0 || c.values <= 0) {
        // Nothing the kit can hold: the dataset is passed over.
        return lib->binary || vdm_FileSkipDataset(lib->file) == 0 ? 0 : StopRead(lib);
    }
    // The values of one entity must fit a value buffer, and every value takes at least a
    // byte of the file.
    const std::int64_t numbers = static_cast<std::int64_t>(h.values > c.values ? h.values : c.values) * factor;
    if (numbers > VDM_SDRCLIB_VALUEWORDS || numbers > lib->file->size)
        return ValuesTooMany(lib, number, numbers);

    Found found;
    // 55 and 56 are not walked: they count as covering the whole model, and text files are moved
    // past their values at once.
    if (!walk) {
        found.count = s.kind == VDM_SDRCLIB_READ_NODE ? lib->numnodes : lib->numelems;
        if (!lib->binary && vdm_FileSkipDataset(lib->file))
            return StopRead(lib);
    } else if (s.kind == VDM_SDRCLIB_READ_NODE) {
        if (const int code = ScanNodes(lib, h, h.values * factor, found))
            return code;
    } else if (const int code = ScanElements(lib, h, c, factor, found)) {
        return code;
    }
    // A result that reaches no known entity defines no dataset and is no error.
    if (found.count == 0)
        return 0;
    if (!walk) {
        // 55 and 56 cover every node or element.
        s.entities = found.count;
        s.length = static_cast<std::int64_t>(found.count) * c.values;
    } else if (const int code = Lay(lib, h, c, found, s)) {
        return code;
    }

    vdm_Dataset* real = nullptr;
    // The real or single dataset has indices step, substep and 0.
    if (const int code = Enter(lib, h, c, s, position, c.complex, c.step, c.substep, 0, &real))
        return code;
    if (c.complex == 1) {
        // The imaginary part of a result without steps is told apart by the number of
        // results of its real part's name with one index more.
        int i = c.step, j = c.substep, k = 0;
        const bool unnumbered = c.step == 0 && c.substep == 0;
        if (unnumbered || s.kind == VDM_SDRCLIB_READ_ELEM) {
            char name[VDM_DATASET_NAME];
            vdm_DatasetGetName(real, name);
            int count = 0;
            vsy_IntDictLookup(lib->indexednames, name, &count);
            if (unnumbered)
                i = count;
            else
                k = count;
        }
        vdm_Dataset* imaginary = nullptr;
        if (const int code = Enter(lib, h, c, s, position, 3, i, j, k, &imaginary))
            return code;
        // The real part's complex link is changed only when the imaginary part's indices moved
        // away from the real part's.
        if (i != c.step || k != 0)
            RelinkComplex(real, imaginary);
    }
    // Refreshes the library's dataset count after one or two datasets were entered.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}
