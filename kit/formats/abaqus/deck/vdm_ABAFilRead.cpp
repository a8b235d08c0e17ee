// The three scans of a deck (vdm_ABAFil_ReadInput) and their keyword dispatch. Each scan
// reads the deck from the start, keyword line by keyword line; a keyword is compared whole
// with the rows of its scan's table and handed to the row's handler with the current
// object. The scope keywords (parts, instances, the assembly) are the scans' own.
#include <cstdio>
#include <cstring>

#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kRead = "vdm_ABAFil_ReadInput";

// First scan: what later keywords refer to by number or name.
const vdm_ABAFilKeywordRow kFirstScan[] = {
    {"ELEMENT", vdm_ABAFil_kwELEMENT, 0},
    {"ELCOPY", vdm_ABAFil_kwELCOPY, 0},
    {"ELGEN", vdm_ABAFil_kwELGEN, 0},
    {"ELSET", vdm_ABAFil_kwELSET, 0},
    {"NODE", vdm_ABAFil_kwNODE, 0},
    {"NCOPY", vdm_ABAFil_kwNCOPY, 0},
    {"NFILL", vdm_ABAFil_kwNFILL, 0},
    {"NGEN", vdm_ABAFil_kwNGEN, 0},
    {"NMAP", vdm_ABAFil_kwNMAP, 0},
    {"NSET", vdm_ABAFil_kwNSET, 0},
    {"SYSTEM", vdm_ABAFil_kwSYSTEM, 0},
    {nullptr, nullptr, 0},
};

// Second scan: the surfaces.
const vdm_ABAFilKeywordRow kSecondScan[] = {
    {nullptr, nullptr, 0},
};

// Third scan: properties, materials, sections, steps, loads, boundary conditions,
// constraints, contact and output requests, in the order in which they are tested.
const vdm_ABAFilKeywordRow kThirdScan[] = {
    {nullptr, nullptr, 0},
};

// Keywords of the first two scans that the third passes over without a log entry.
const char* const kBuiltBefore[] = {"ELEMENT", "ELCOPY", "ELGEN", "ELSET", "NODE", "NCOPY", "NFILL",
                                    "NGEN", "NMAP", "NSET", "PARAMETER", "SYSTEM", "SURFACE",
                                    "SURFACEDEFINITION", nullptr};

// The first model keyword decides whether the deck is flat or made of parts.
const char* const kFlatKeywords[] = {"ELEMENT", "ELCOPY", "ELGEN", "ELSET", "NODE", "NCOPY",
                                     "NFILL", "NGEN", "NMAP", "NSET", "SYSTEM", "ORIENTATION", nullptr};
const char* const kPartKeywords[] = {"PART", "INSTANCE", "ENDINSTANCE", "ASSEMBLY", "ENDASSEMBLY", "ENDPART",
                                     nullptr};

// Keywords whose handlers are not part of the library yet and without which a deck would
// be read wrongly: the deck is refused.
const struct
{
    const char* keyword;
    const char* what;
} kNotRead[] = {
    {"PART", "Parts, instances and assemblies are not read yet"},
    {"INSTANCE", "Parts, instances and assemblies are not read yet"},
    {"ASSEMBLY", "Parts, instances and assemblies are not read yet"},
    {"PARAMETER", "Deck parameters are not read yet"},
};

bool Among(const char* keyword, const char* const* list)
{
    for (; *list; ++list)
        if (std::strcmp(keyword, *list) == 0)
            return true;
    return false;
}

const vdm_ABAFilKeywordRow* Find(const vdm_ABAFilKeywordRow* table, const char* keyword)
{
    for (; table->keyword; ++table)
        if (std::strcmp(keyword, table->keyword) == 0)
            return table;
    return nullptr;
}

int LineNumber(vdm_ABAInp* inp)
{
    int line = 0;
    vdm_ABAInpLineNumber(inp, 1, &line);
    return line;
}

// A failure of the reader (a file that cannot be read, an include that cannot be opened):
// its code, reported where it happened. True when there was one.
bool ReaderFailed(vdm_ABAFil* fil)
{
    const int code = vsy_ObjectError(fil->inp);
    if (code == 0)
        return false;
    vdm_ABAFil_ReportAt(fil, kRead, code, "");
    return true;
}

// Skips the data lines the handler left (read raw, not parsed).
void SkipData(vdm_ABAFil* fil)
{
    int status = VDM_ABAINP_DATA;
    while (status == VDM_ABAINP_DATA)
        vdm_ABAInpReadData(fil->inp, VDM_ABAINP_RAW, &status);
}

void Unbalanced(vdm_ABAFil* fil, const char* text)
{
    vdm_ABAFil_ReportAt(fil, kRead, SYS_ERROR_FORMAT, text);
}

// The scope keywords of the first two scans; true when the keyword was one of them. The
// current object may change.
bool Scope(vdm_ABAFil* fil, vdm_ABAFil** current, const char* keyword)
{
    if (std::strcmp(keyword, "ENDPART") == 0) {
        if (!(*current)->inpart)
            Unbalanced(fil, "END PART detected without corresponding PART");
        else
            *current = fil;
        return true;
    }
    if (std::strcmp(keyword, "ENDINSTANCE") == 0) {
        if (!fil->ininstance) {
            Unbalanced(fil, "END INSTANCE detected without corresponding INSTANCE");
            return true;
        }
        vdm_ABAFilInstance* assembly = vdm_ABAFil_Instance(fil, "Assembly");
        if (assembly) {
            fil->nodehash = assembly->nodehash;
            fil->elemhash = assembly->elemhash;
        }
        vsy_Free(fil->scopename);
        fil->scopename = vsy_StringDup(fil->assemblyname ? fil->assemblyname : "");
        fil->ininstance = 0;
        fil->instance = nullptr;
        return true;
    }
    if (std::strcmp(keyword, "ENDASSEMBLY") == 0) {
        if (!fil->inassembly) {
            Unbalanced(fil, "END ASSEMBLY detected without corresponding ASSEMBLY");
            return true;
        }
        vsy_Free(fil->scopename);
        fil->scopename = vsy_StringDup("");
        fil->inassembly = 0;
        return true;
    }
    for (const auto& row : kNotRead) {
        if (std::strcmp(keyword, row.keyword) == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%s, keyword= %s", row.what, row.keyword);
            vdm_ABAFil_ReportAt(fil, kRead, SYS_ERROR_OPERATION, text);
            return true;
        }
    }
    return false;
}

// One scan from the start of the deck: false when the reading ends with an error.
bool Scan(vdm_ABAFil* fil, int scan, int* partbased)
{
    vdm_ABAInp* inp = fil->inp;
    vdm_ABAFil* current = fil;
    fil->scan = scan;
    const vdm_ABAFilKeywordRow* table = scan == 1 ? kFirstScan : scan == 2 ? kSecondScan : kThirdScan;
    for (;;) {
        int kind = 0;
        vdm_ABAInpNextKeyword(inp, &kind);
        if (ReaderFailed(fil))
            return false;
        if (kind == VDM_ABAINP_END)
            return true;
        if (kind == VDM_ABAINP_BLANK)
            continue;
        if (kind == VDM_ABAINP_ERROR) {
            vdm_ABAFil_ReportAt(fil, kRead, SYS_ERROR_FORMAT, "");
            return false;
        }
        const char* keyword = vdm_ABAInpKeyword(inp);
        std::snprintf(fil->position, sizeof fil->position, "pass %d line number %d keyword %.*s", scan < 3 ? 1 : 2,
                      LineNumber(inp), VDM_ABAFIL_KEYWORDTEXT, keyword);
        if (fil->progress) {
            fil->progress(fil, fil->progressuser);
            if (fil->interrupt) {
                fil->interrupt = 0;
                return false;
            }
        }
        // The keyword is kept whole: it is dispatched whole and cut only where shown.
        vsy_StringCopyN(keyword, current->keyword, VDM_ABAINP_TEXT);
        if (current != fil)
            vsy_StringCopyN(keyword, fil->keyword, VDM_ABAINP_TEXT);

        if (scan < 3) {
            if (*partbased == -1)
                *partbased = Among(keyword, kFlatKeywords) ? 0 : Among(keyword, kPartKeywords) ? 1 : -1;
            if (!Scope(fil, &current, keyword)) {
                if (const vdm_ABAFilKeywordRow* row = Find(table, keyword))
                    row->handler(current, row->arg);
            }
            if (current->ierr != 0 || fil->ierr != 0) {
                if (fil->ierr == 0)
                    fil->ierr = current->ierr;
                return false;
            }
            if (ReaderFailed(fil))
                return false;
            SkipData(fil);
            continue;
        }

        if (!Among(keyword, kBuiltBefore) && !Scope(fil, &current, keyword)) {
            if (const vdm_ABAFilKeywordRow* row = Find(table, keyword))
                row->handler(current, row->arg);
            else
                vdm_ABAFil_NoteKeyword(current);
        }
        if (current->ierr != 0 || fil->ierr != 0) {
            if (fil->ierr == 0)
                fil->ierr = current->ierr;
            return false;
        }
        SkipData(fil);
        if (ReaderFailed(fil))
            return false;
    }
}

// After the first scan: nodes that elements or sets named but no node line defined stay at
// the origin; one warning line says so.
void WarnPlaceholders(vdm_ABAFil* fil)
{
    int first = 0;
    const int count = vdm_ABAFil_Placeholders(fil, &first);
    if (count > 0)
        vsy_ErrorReportf(kRead, 0, "%d node(s) referenced but not defined, placed at the origin, first node= %d", count,
                         first);
}

} // namespace

void vdm_ABAFil_ReadInput(vdm_ABAFil* fil, int* partbased)
{
    vis_GPropSetValuec(fil->gprop, 5, "ABAQUS");
    vis_GPropSetValuei(fil->gprop, 2, VDM_ABAFIL_TYPE);
    if (!Scan(fil, 1, partbased))
        return;
    WarnPlaceholders(fil);
    vdm_ABAInpRewind(fil->inp);
    fil->firstscan = 0;
    if (ReaderFailed(fil) || !Scan(fil, 2, partbased))
        return;
    if (fil->numnodes == 0 || fil->numelems == 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return;
    }
    vdm_ABAInpRewind(fil->inp);
    if (ReaderFailed(fil))
        return;
    Scan(fil, 3, partbased);
}
