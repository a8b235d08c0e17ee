// The study report (".rpt"): its head (version, title, date, time), the model type, and
// the type and completion of the named analysis, in English, French or Japanese. Texts are
// compared as bytes; the Japanese ones are Shift-JIS byte strings, some without their last
// byte (they end with the first byte of their last character).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Shift-JIS needles.
const char kJaDesign[] = "\x90\xdd\x8c\x76";                     // 設計
const char kJaModelType[] = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43"; // モデルタイ
const char kJa3D[] = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43\x83\x76\x3a\x20\x82\x52\x8e\x9f\x8c\xb3";
const char kJaAxi[] = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43\x83\x76\x3a\x20\x32\x44\x20\x8e\xb2\x91\xce\x8f\xcc";
const char kJaStress[] = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43\x83\x76\x3a\x20\x95\xbd\x96\xca\x89\x9e\x97\xcd";
const char kJaStrain[] = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43\x83\x76\x3a\x20\x95\xbd\x96\xca\x98\x63\x82\xdd";
const char kJaAnalysis[] = "\x89\xf0\x90\xcd";       // 解析
const char kJaCompleted[] = "\x8a\xae\x97\xb9";      // 完了
const char kJaStatic[] = "\x90\xc3\x89\xf0\x90\xcd"; // 静解析
const char kJaLarge[] = "\x91\xe5\x95\xcf\x8c\x60\x89\xf0\x90\xcd"; // 大変形解析
const char kJaContact[] = "\x90\xda\x90\x47\x89\xf0\x90\xcd";      // 接触解析
const char kJaBuckling[] = "\x8d\xc0\x8b\xfc\x89\xf0\x90";          // 座屈解析 without its last byte
const char kJaModal[] = "\x8c\xc5\x97\x4c\x92\x6c\x89\xf0\x90";     // 固有値解析 without its last byte
const char kJaTransientThermal[] = "\x94\xf1\x92\xe8\x8f\xed\x94\x4d\x93\x60\x93\xb1\x89\xf0\x90"; // 非定常熱伝導解析 -1
const char kJaThermal[] = "\x92\xe8\x8f\xed\x94\x4d\x93\x60\x93\xb1\x89\xf0\x90\xcd"; // 定常熱伝導解析
const char kJaDynamicTime[] = "\x8e\x9e\x8d\x8f\x97\xf0\x89\x9e\x93\x9a\x89\xf0\x90\xcd"; // 時刻歴応答解析
const char kJaRandom[] = "\x83\x89\x83\x93\x83\x5f\x83\x80\x89\x9e\x93\x9a\x89"; // ランダム応答 + first byte of 解

// A version with no parenthesis is mapped from its first letter to 25 plus that letter's position
// here. 'M' gives 27, and any other character gives 25.
const char kVersionLetters[] = "KLMNOPQRST";

enum Effect { kNone, kStatic, kContact, kBuckling, kModal, kTransientThermal, kThermal, kDynamicTime, kRandom };

// Holds a line buffer that vdm_RASFileLine grows; the destructor frees it on every return path.
struct Line
{
    char* text = nullptr;
    int capacity = 0;
    ~Line() { vsy_Free(text); }
};

// A bytewise prefix test. strncmp stops at the end of line, so a shorter line never matches.
bool Starts(const char* line, const char* text, int n)
{
    return std::strncmp(line, text, static_cast<std::size_t>(n)) == 0;
}

bool StartsAt(const char* line, int column, const char* text)
{
    // Lines shorter than column never match. Model-type texts sit at column 15, after "   Model
    // Type:".
    return std::strlen(line) >= static_cast<std::size_t>(column) && Starts(line + column, text, static_cast<int>(std::strlen(text)));
}

bool Contains(const char* line, const char* text)
{
    return std::strstr(line, text) != nullptr;
}

// The effect of an analysis line.
Effect Classify(const char* line, bool japanese, bool french)
{
    // English texts must open the line, while Japanese needles may appear anywhere in it. Only
    // static analysis has a French text.
    if (Starts(line, "Static Analysis", 15) || (japanese && Contains(line, kJaStatic)) ||
        (french && Starts(line, "Analyse statique", 16)))
        return kStatic;
    if (Starts(line, "Contact Analysis", 16) || (japanese && Contains(line, kJaContact)))
        return kContact;
    if (Starts(line, "Buckling Analysis", 17) || (japanese && Contains(line, kJaBuckling)))
        return kBuckling;
    if (Starts(line, "Modal Analysis", 14) || (japanese && Contains(line, kJaModal)))
        return kModal;
    // The steady-state needle's bytes follow the first two bytes of the transient one. The
    // transient test must therefore come first, or transient lines would be classed as steady.
    if (Starts(line, "Transient Thermal Analysis", 26) || (japanese && Contains(line, kJaTransientThermal)))
        return kTransientThermal;
    if (Starts(line, "Thermal Analysis", 16) || Starts(line, "Steady-State Thermal Analysis", 29) ||
        (japanese && Contains(line, kJaThermal)))
        return kThermal;
    if (Starts(line, "Dynamic Time Analysis", 21) || (japanese && Contains(line, kJaDynamicTime)))
        return kDynamicTime;
    if (Starts(line, "Dynamic Random Analysis", 23) || (japanese && Contains(line, kJaRandom)))
        return kRandom;
    return kNone;
}

// Sets a structural analysis with the given code: physics 1 with 6 dof per node.
void Structural(vdm_RASLib* lib, int analysis)
{
    lib->analysis = analysis;
    lib->physics = 1;
    lib->numdof = 6;
}

void StateValue(vdm_RASLib* lib, const char* name)
{
    // Copies name into statevalue, truncated to its size.
    vsy_StringCopyN(name, lib->statevalue, sizeof lib->statevalue);
}

} // namespace

// Same as Fail in the dataset reader, but reports under the open routine's name.
int vdm_RASLib_Fail(vdm_RASLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport("vdm_RASLib_OpenStudy", code, detail);
    return code;
}

// Calls the poll callback if one is set; it may set lib->interrupt. A set flag is cleared and
// reported once, as 1.
int vdm_RASLib_Interrupt(vdm_RASLib* lib)
{
    if (lib->poll)
        lib->poll(lib, lib->polldata);
    if (!lib->interrupt)
        return 0;
    lib->interrupt = 0;
    return 1;
}

int vdm_RASLib_ReadReportHead(vdm_RASLib* lib)
{
    Line lines[4];
    std::rewind(lib->rpt.stream);
    // Stops at the first failed read. The remaining Line texts stay null and are checked before
    // use.
    for (Line& l : lines)
        if (vdm_RASFileLine(&lib->rpt, &l.text, &l.capacity))
            break;
    const char* version = lines[1].text ? std::strstr(lines[1].text, "Version") : nullptr;
    if (!version) {
        lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReport("vdm_RASLibOpen", SYS_ERROR_FORMAT, ".rpt file");
        return SYS_ERROR_FORMAT;
    }
    // Skips the 7 letters of "Version" and at most one blank.
    const char* after = version + 7;
    if (*after == ' ')
        ++after;
    vdm_RASTextWord(after, 0, lib->versiontext, sizeof lib->versiontext);
    // When a parenthesis follows, the line is cut there and the number before it is scanned.
    // "Version 12 (x)" gives 12, and an out-of-range value gives 0.
    if (char* paren = std::strchr(lines[1].text, '(')) {
        *paren = '\0';
        double number = 0;
        vdm_UtilScanReals(version + 7, 64, 1, &number);
        lib->version = number > -1e9 && number < 1e9 ? static_cast<int>(number) : 0;
    } else {
        const char* letter = *after ? std::strchr(kVersionLetters, *after) : nullptr;
        lib->version = 25 + (letter ? static_cast<int>(letter - kVersionLetters) : 0);
    }

    // The title: the text between the first two double quotes, up to its first blank.
    lib->title[0] = '\0';
    if (const char* open = lines[2].text ? std::strchr(lines[2].text, '"') : nullptr) {
        int n = 0;
        // Copying stops at the closing quote, a blank, or VDM_RASLIB_TITLE-1 characters.
        for (const char* p = open + 1; *p && *p != '"' && *p != ' ' && n < VDM_RASLIB_TITLE - 1; ++p)
            lib->title[n++] = *p;
        lib->title[n] = '\0';
    }
    lib->datetext[0] = lib->timetext[0] = '\0';
    if (const char* fourth = lines[3].text) {
        const std::size_t n = std::strlen(fourth);
        std::memcpy(lib->datetext, fourth, n < 16 ? n : 16);
        lib->datetext[n < 16 ? n : 16] = '\0';
        if (n > 19) {
            const std::size_t m = n - 19 < 8 ? n - 19 : 8;
            std::memcpy(lib->timetext, fourth + 19, m);
            lib->timetext[m] = '\0';
        }
    }
    // Publishes the head values in lib->gprop, which the model dataset read later takes from.
    vis_GPropSetValuec(lib->gprop, 3, lib->title);
    vis_GPropSetValuec(lib->gprop, 5, "MECHANICA");
    vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
    vis_GPropSetValuec(lib->gprop, 8, lib->datetext);
    vis_GPropSetValuei(lib->gprop, 2, VDM_RASLIB_TYPE);
    return 0;
}

// Finds the model-type line, then scans the lines that name the quoted analysis, setting physics,
// analysis code, dof, nonlinearity and layout. It succeeds only on meeting the analysis's
// completion line, and closes the report only then.
int vdm_RASLib_ReadReport(vdm_RASLib* lib)
{
    Line line, next;
    std::rewind(lib->rpt.stream);
    lib->layout = 0;
    bool japanese = false, french = false, found = false;

    // The model-type line.
    while (vdm_RASFileLine(&lib->rpt, &line.text, &line.capacity) == 0) {
        const char* l = line.text;
        // The Japanese flag turns on at the first line containing the design needle and stays on.
        if (!japanese && Contains(l, kJaDesign))
            japanese = true;
        if (Starts(l, "   Model Type:", 14) || (japanese && Contains(l, kJaModelType))) {
            found = true;
            break;
        }
        // A French report is recognised only by its model-type line.
        if (Starts(l, "   Type de mod", 14)) {
            found = french = true;
            break;
        }
    }
    if (!found)
        return vdm_RASLib_Fail(lib, SYS_ERROR_FORMAT, ".rpt, Model Type:");
    const char* l = line.text;
    lib->planar = 0;
    // The French text sits at column 19 with its own leading blank. An unrecognised model type
    // defaults to 3D.
    if (StartsAt(l, 15, "Three Dimensional") || StartsAt(l, 19, " En trois dimentions") || Contains(l, kJa3D)) {
        lib->dimension = 3;
    } else if (StartsAt(l, 15, "2D Axisymmetric") || Contains(l, kJaAxi)) {
        lib->dimension = 2;
        lib->planar = 3;
    } else if (StartsAt(l, 15, "Plane Stress") || Contains(l, kJaStress)) {
        lib->dimension = 2;
        lib->planar = 2;
    } else if (StartsAt(l, 15, "Plane Strain") || Contains(l, kJaStrain)) {
        lib->dimension = 2;
        lib->planar = 1;
    } else {
        lib->dimension = 3;
    }

    // The completion text of the analysis.
    char completed[VDM_RASLIB_PATH + 64];
    if (japanese) {
        char quoted[VDM_RASLIB_PATH + 8];
        vsy_StringFormat(quoted, sizeof quoted, " \"%s\"", lib->analysisname);
        vsy_StringFormat(completed, sizeof completed, "%s%s%s", kJaAnalysis, quoted, kJaCompleted);
    } else if (french) {
        // The French completion text stops at a word prefix, so it matches whatever ending
        // follows.
        vsy_StringFormat(completed, sizeof completed, "Analyse \"%s\" termin", lib->analysisname);
    } else {
        vsy_StringFormat(completed, sizeof completed, "Analysis \"%s\" Completed", lib->analysisname);
    }
    // The name between double quotes: "static1" is not met in "static10".
    char named[VDM_RASLIB_PATH + 4];
    vsy_StringFormat(named, sizeof named, "\"%s\"", lib->analysisname);

    // These defaults are reset before the scan, so a report with no classified line reads as a
    // linear static structural analysis.
    lib->physics = 1;
    lib->analysis = 1;
    lib->numdof = 6;
    lib->nonlinear = 0;
    lib->statevalue[0] = '\0';
    lib->defkind = 0;
    for (;;) {
        if (vdm_RASFileLine(&lib->rpt, &line.text, &line.capacity))
            break;
        if (!japanese && Contains(line.text, kJaDesign))
            japanese = true;
        if (!Contains(line.text, named))
            continue;
        // The line after an analysis line tells more of a static analysis. A report may end
        // with the completion line: its line after is then empty.
        if (vdm_RASFileLine(&lib->rpt, &next.text, &next.capacity)) {
            if (!Contains(line.text, completed))
                break;
            if (next.text)
                next.text[0] = '\0';
        }
        // Settings accumulate: later lines overwrite the analysis code and physics, while
        // nonlinear and contact stay set once set. Classified lines skip the completion test.
        switch (Classify(line.text, japanese, french)) {
        case kStatic: {
            Structural(lib, 1);
            const char* n = next.text ? next.text : "";
            if (Starts(n, "Large Deformation Analysis", 16) || (japanese && Contains(n, kJaLarge))) {
                lib->nonlinear = 1;
            } else if (Starts(n, "Contact Analysis", 16) || (japanese && Contains(n, kJaContact))) {
                lib->contact = 1;
                lib->nonlinear = 1;
            } else if (Starts(n, "Elasto-Plastic Analysis", 23)) {
                lib->nonlinear = 1;
            }
            // Layout 1 is used for nonlinear static analyses.
            if (lib->nonlinear)
                lib->layout = 1;
            continue;
        }
        case kContact:
            Structural(lib, 1);
            lib->contact = 1;
            lib->nonlinear = 1;
            lib->layout = 1;
            continue;
        case kBuckling:
            Structural(lib, 3);
            StateValue(lib, "LoadFactor");
            lib->defkind = 1;
            continue;
        case kModal:
            Structural(lib, 2);
            StateValue(lib, "Frequency");
            lib->defkind = 2;
            continue;
        case kTransientThermal:
            lib->physics = 2;
            lib->analysis = 4;
            lib->numdof = 1;
            StateValue(lib, "Time");
            lib->layout = 1;
            continue;
        case kThermal:
            lib->physics = 2;
            lib->analysis = 1;
            lib->numdof = 1;
            continue;
        case kDynamicTime:
            Structural(lib, 4);
            StateValue(lib, "Time");
            lib->layout = 1;
            continue;
        case kRandom:
            Structural(lib, 6);
            StateValue(lib, "Frequency");
            lib->layout = 2;
            continue;
        case kNone:
            break;
        }
        // Only this success path closes the report.
        if (Contains(line.text, completed)) {
            vdm_FileClose(&lib->rpt);
            return 0;
        }
    }
    // Reaching the end of the file without the completion line is a format error, and the message
    // names the text sought.
    lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf("vdm_RASLib_OpenStudy", SYS_ERROR_FORMAT, ".rpt, %s not found", completed);
    return SYS_ERROR_FORMAT;
}
