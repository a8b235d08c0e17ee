// The three scans of a deck (vdm_ABAFil_ReadInput) and their keyword dispatch. Each scan
// reads the deck from the start, keyword line by keyword line; a keyword is compared whole
// with the rows of its scan's table and handed to the row's handler with the current
// object. The scope keywords (parts, instances, the assembly) are the scans' own: they move
// the scans between the main object and the parts' own objects, and in and out of the
// instances, whose records supply the user-id maps that the lines inside them use.
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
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
    {"ORIENTATION", vdm_ABAFil_kwORIENTATION, 1},
    {"USERELEMENT", vdm_ABAFil_kwUSERELEMENT, 0},
    {"MATRIX", vdm_ABAFil_kwMATRIX, 0},
    {"PARAMETER", vdm_ABAFil_kwPARAMETER, 0},
    {nullptr, nullptr, 0},
};

// Second scan: the surfaces.
const vdm_ABAFilKeywordRow kSecondScan[] = {
    {"SURFACE", vdm_ABAFil_kwSURFACE, 0},
    {"SURFACEDEFINITION", vdm_ABAFil_kwSURFACEDEFINITION, 0},
    {nullptr, nullptr, 0},
};

// Third scan: properties, materials, sections, steps, loads, boundary conditions,
// constraints, contact and output requests, in the order in which they are tested.
const vdm_ABAFilKeywordRow kThirdScan[] = {
    {"AMPLITUDE", vdm_ABAFil_kwAMPLITUDE, 0},
    {"BEAMGENERALSECTION", vdm_ABAFil_kwBEAMGENERALSECTION, 0},
    {"BEAMSECTION", vdm_ABAFil_kwBEAMSECTION, 0},
    {"CENTROID", vdm_ABAFil_kwCENTROID, 0},
    {"CONDUCTIVITY", vdm_ABAFil_kwCONDUCTIVITY, 0},
    {"DASHPOT", vdm_ABAFil_kwSPRING, 48},
    {"DENSITY", vdm_ABAFil_kwDENSITY, 0},
    {"ELASTIC", vdm_ABAFil_kwELASTIC, 0},
    {"HYPERELASTIC", vdm_ABAFil_kwHYPERELASTIC, 0},
    {"EXPANSION", vdm_ABAFil_kwEXPANSION, 0},
    {"FAILSTRESS", vdm_ABAFil_kwFAILSTRESS, 1},
    {"FAILSTRAIN", vdm_ABAFil_kwFAILSTRESS, 2},
    {"GAP", vdm_ABAFil_kwGAP, 0},
    {"MASS", vdm_ABAFil_kwMASS, 0},
    {"MATERIAL", vdm_ABAFil_kwMATERIAL, 0},
    {"MEMBRANESECTION", vdm_ABAFil_kwMEMBRANESECTION, 0},
    {"NODALTHICKNESS", vdm_ABAFil_kwNODALTHICKNESS, 0},
    {"NORMAL", vdm_ABAFil_kwNORMAL, 0},
    {"ORIENTATION", vdm_ABAFil_kwORIENTATION, 2},
    {"ROTARYINERTIA", vdm_ABAFil_kwROTARYINERTIA, 0},
    {"SHEARCENTER", vdm_ABAFil_kwSHEARCENTER, 0},
    {"SHELLGENERALSECTION", vdm_ABAFil_kwSHELLGENERALSECTION, 0},
    {"SHELLSECTION", vdm_ABAFil_kwSHELLSECTION, 0},
    {"SOLIDSECTION", vdm_ABAFil_kwSOLIDSECTION, 0},
    {"COHESIVESECTION", vdm_ABAFil_kwCOHESIVESECTION, 0},
    {"SPECIFICHEAT", vdm_ABAFil_kwDENSITY, 20},
    {"SECTIONPOINTS", vdm_ABAFil_kwSECTIONPOINTS, 0},
    {"SPRING", vdm_ABAFil_kwSPRING, 47},
    {"TRANSFORM", vdm_ABAFil_kwTRANSFORM, 0},
    {"TRANSVERSESHEARSTIFFNESS", vdm_ABAFil_kwTRANSVERSESHEAR, 0},
    {"SURFACEINTERACTION", vdm_ABAFil_kwSURFACEINTERACTION, 0},
    {"SURFACEBEHAVIOR", vdm_ABAFil_kwSURFACEBEHAVIOR, 0},
    {"TIE", vdm_ABAFil_kwTIE, 0},
    {"KINEMATICCOUPLING", vdm_ABAFil_kwKINEMATICCOUPLING, 0},
    {"MPC", vdm_ABAFil_kwMPC, 0},
    {"RELEASE", vdm_ABAFil_kwRELEASE, 0},
    {"EQUATION", vdm_ABAFil_kwEQUATION, 0},
    {"COUPLING", vdm_ABAFil_kwCOUPLING, 0},
    {"DISTRIBUTING", vdm_ABAFil_kwDISTRIBUTING, 1},
    {"KINEMATIC", vdm_ABAFil_kwDISTRIBUTING, 2},
    {"DISTRIBUTINGCOUPLING", vdm_ABAFil_kwDISTRIBUTINGCOUPLING, 0},
    {"CONTACTPAIR", vdm_ABAFil_kwCONTACTPAIR, 0},
    {"CO-SIMULATION", vdm_ABAFil_kwCOSIMULATION, 0},
    {"BOUNDARY", vdm_ABAFil_kwBOUNDARY, 0},
    {"BASEMOTION", vdm_ABAFil_kwBASEMOTION, 0},
    {"RETAINEDNODALDOFS", vdm_ABAFil_kwRETAINEDNODALDOFS, 0},
    {"CLOAD", vdm_ABAFil_kwCLOAD, 0},
    {"DLOAD", vdm_ABAFil_kwDLOAD, 0},
    {"DSLOAD", vdm_ABAFil_kwDSLOAD, 0},
    {"CFLUX", vdm_ABAFil_kwCFLUX, 0},
    {"DFLUX", vdm_ABAFil_kwDFLUX, 0},
    {"DSFLUX", vdm_ABAFil_kwDSFLUX, 0},
    {"FILM", vdm_ABAFil_kwFILM, 0},
    {"RADIATE", vdm_ABAFil_kwFILM, 1},
    {"SFILM", vdm_ABAFil_kwSFILM, 0},
    {"FILMPROPERTY", vdm_ABAFil_kwFILMPROPERTY, 0},
    {"INITIALCONDITIONS", vdm_ABAFil_kwINITIALCONDITIONS, 0},
    {"TEMPERATURE", vdm_ABAFil_kwTEMPERATURE, 0},
    {"STEP", vdm_ABAFil_kwSTEP, 0},
    {"STATIC", vdm_ABAFil_kwSTATIC, 0},
    {"BUCKLE", vdm_ABAFil_kwBUCKLE, 0},
    {"DYNAMIC", vdm_ABAFil_kwDYNAMIC, 0},
    {"FREQUENCY", vdm_ABAFil_kwFREQUENCY, 0},
    {"HEATTRANSFER", vdm_ABAFil_kwHEATTRANSFER, 0},
    {"GLOBALDAMPING", vdm_ABAFil_kwGLOBALDAMPING, 0},
    {"STEADYSTATEDYNAMICS", vdm_ABAFil_kwSTEADYSTATEDYNAMICS, 0},
    {"SELECTEIGENMODES", vdm_ABAFil_kwSELECTEIGENMODES, 0},
    {"MODALDAMPING", vdm_ABAFil_kwMODALDAMPING, 0},
    {"SUBSTRUCTUREGENERATE", vdm_ABAFil_kwSUBSTRUCTUREGENERATE, 0},
    {"ELFILE", vdm_ABAFil_kwOUTPUT, 0},
    {"NODEFILE", vdm_ABAFil_kwOUTPUT, 0},
    {"ELPRINT", vdm_ABAFil_kwOUTPUT, 1},
    {"NODEPRINT", vdm_ABAFil_kwOUTPUT, 1},
    {"ENDSTEP", vdm_ABAFil_kwENDSTEP, 0},
    {"HEADING", vdm_ABAFil_kwHEADING, 0},
    {"CYCLICSYMMETRYMODEL", vdm_ABAFil_kwCYCLICSYMMETRYMODEL, 0},
    {"PHYSICALCONSTANTS", vdm_ABAFil_kwPHYSICALCONSTANTS, 0},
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

// Keywords of the model or its steps, which a part's own object would keep in tables that no
// instance copies (cases, contact, steps, output requests, the heading and the model's
// constants): inside a part they are left out with a warning.
const char* const kNotInPart[] = {"AMPLITUDE", "SURFACEINTERACTION", "CONTACTPAIR", "CO-SIMULATION", "BOUNDARY",
                                  "BASEMOTION", "RETAINEDNODALDOFS", "CLOAD", "DLOAD", "DSLOAD", "CFLUX", "DFLUX",
                                  "DSFLUX", "FILM", "RADIATE", "SFILM", "FILMPROPERTY", "INITIALCONDITIONS",
                                  "TEMPERATURE", "STEP", "STATIC", "BUCKLE", "DYNAMIC", "FREQUENCY", "HEATTRANSFER",
                                  "GLOBALDAMPING", "STEADYSTATEDYNAMICS", "SELECTEIGENMODES", "MODALDAMPING",
                                  "SUBSTRUCTUREGENERATE", "ELFILE", "NODEFILE", "ELPRINT", "NODEPRINT", "ENDSTEP",
                                  "HEADING", "CYCLICSYMMETRYMODEL", "PHYSICALCONSTANTS", nullptr};

// The scope keywords, handled by the scans themselves.
enum { kNoScope, kPart, kEndPart, kInstance, kEndInstance, kAssembly, kEndAssembly };
const char* const kScopeKeywords[] = {"", "PART", "ENDPART", "INSTANCE", "ENDINSTANCE", "ASSEMBLY", "ENDASSEMBLY"};

int ScopeKind(const char* keyword)
{
    for (int k = kPart; k <= kEndAssembly; ++k)
        if (std::strcmp(keyword, kScopeKeywords[k]) == 0)
            return k;
    return kNoScope;
}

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

// No current material and section.
void ForgetCurrent(vdm_ABAFil* fil)
{
    fil->curmaterial = nullptr;
    fil->cursection = nullptr;
}

// The current maps of user ids: those of an instance record, or none (null).
void UseRecord(vdm_ABAFil* fil, const vdm_ABAFilInstance* record)
{
    fil->nodehash = record ? record->nodehash : nullptr;
    fil->elemhash = record ? record->elemhash : nullptr;
}

// A scope keyword met inside a part, whose own object has no parts, instances or assembly.
void InsidePart(vdm_ABAFil* fil, vdm_ABAFil* current, const char* keyword)
{
    fil->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "%s detected inside PART %s", keyword,
                     current->partname ? current->partname : "");
    vdm_ABAFil_ReportLocation(fil);
}

// Handles a scope keyword (kind of ScopeKind) of a scan; the current object may change.
void Scope(vdm_ABAFil* fil, vdm_ABAFil** current, int kind, int scan)
{
    const bool checked = scan < 3; // the third scan meets what the first two accepted
    switch (kind) {
    case kPart:
        if (*current != fil) {
            InsidePart(fil, *current, "PART");
        } else if (vdm_ABAFil* part = vdm_ABAFil_kwPART(fil)) {
            *current = part;
            part->inpart = 1;
            ForgetCurrent(part);
        }
        return;
    case kEndPart:
        if (checked && !(*current)->inpart)
            Unbalanced(fil, "END PART detected without corresponding PART");
        else
            *current = fil;
        return;
    case kInstance: {
        if (*current != fil) {
            InsidePart(fil, *current, "INSTANCE");
            return;
        }
        vdm_ABAFilInstance* instance = vdm_ABAFil_kwINSTANCE(fil);
        if (!instance)
            return;
        // The instance's names and maps are in force for its copies and its block.
        fil->instance = instance;
        fil->ininstance = 1;
        UseRecord(fil, instance);
        if (scan == 1)
            vdm_ABAFil_InstanceCopy(fil, instance);
        else if (scan == 3 && vdm_ABAFil_InstanceSets(fil, instance) && vdm_ABAFil_InstanceProps(fil, instance))
            vdm_ABAFil_InstanceConstraints(fil, instance);
        return;
    }
    case kEndInstance:
        if (!fil->ininstance) {
            Unbalanced(fil, "END INSTANCE detected without corresponding INSTANCE");
            return;
        }
        UseRecord(fil, vdm_ABAFil_Instance(fil, "Assembly"));
        vsy_Free(fil->scopename);
        fil->scopename = vsy_StringDup(fil->assemblyname ? fil->assemblyname : "");
        fil->ininstance = 0;
        fil->instance = nullptr;
        return;
    case kAssembly:
        if (*current != fil) {
            InsidePart(fil, *current, "ASSEMBLY");
        } else if (const vdm_ABAFilInstance* assembly = vdm_ABAFil_kwASSEMBLY(fil)) {
            UseRecord(fil, assembly);
            fil->inassembly = 1;
        }
        return;
    case kEndAssembly:
        if (checked && !fil->inassembly) {
            Unbalanced(fil, "END ASSEMBLY detected without corresponding ASSEMBLY");
            return;
        }
        vsy_Free(fil->scopename);
        fil->scopename = vsy_StringDup("");
        fil->inassembly = 0;
        // After the assembly the model's data name nodes and elements by instance or set.
        if (scan == 3)
            UseRecord(fil, nullptr);
        return;
    default:
        return;
    }
}

// A keyword of kNotInPart met inside a part: a warning line (a report of code 0) that names
// it, the part and the line; its data lines are skipped. A surface interaction is no longer
// the one that later behaviour lines complete.
void LeaveOut(vdm_ABAFil* part, const char* keyword)
{
    vsy_ErrorReportf(kRead, 0, "%.*s inside PART %s left out: model or step data reach no instance, filename:%s, line:%d",
                     VDM_ABAFIL_KEYWORDTEXT, keyword, part->partname ? part->partname : "",
                     vdm_ABAInpFileName(part->inp), LineNumber(part->inp));
    if (std::strcmp(keyword, "SURFACEINTERACTION") == 0)
        part->cursection = nullptr;
}

// False (reported, code 5) when a value of the keyword line refers to a parameter that no
// definition gave.
bool KeywordResolved(vdm_ABAFil* current)
{
    if (vdm_ABAFil_Resolved(current))
        return true;
    vdm_ABAFil_Report(current, VDM_ABAFIL_BADVALUE, nullptr);
    return false;
}

// One scan from the start of the deck: false when the reading ends with an error or is
// interrupted; handlerfailed (when given) tells whether a keyword's handler ended it.
bool Scan(vdm_ABAFil* fil, int scan, int* partbased, bool* handlerfailed = nullptr)
{
    vdm_ABAInp* inp = fil->inp;
    vdm_ABAFil* current = fil;
    fil->scan = scan;
    // Every scan starts where the deck starts: at the level of a flat model, whatever scope
    // the last one ended in.
    fil->ininstance = fil->inassembly = 0;
    fil->instance = nullptr;
    UseRecord(fil, vdm_ABAFil_Instance(fil, "Assembly"));
    vsy_Free(fil->scopename);
    if (!(fil->scopename = vsy_StringDup("Assembly"))) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Scope");
        return false;
    }
    // What the material keywords and the section supplements complete is what the keywords
    // before them in the same scan made.
    ForgetCurrent(fil);
    const vdm_ABAFilKeywordRow* table = scan == 1 ? kFirstScan : scan == 2 ? kSecondScan : kThirdScan;
    for (;;) {
        int kind = 0;
        vdm_ABAInpNextKeyword(inp, &kind);
        if (ReaderFailed(fil))
            return false;
        if (kind == VDM_ABAINP_END) {
            if (current == fil)
                return true;
            // The part's keywords would otherwise be read as the model's in the next scan.
            fil->ierr = SYS_ERROR_FORMAT;
            vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "END PART missing for PART %s",
                             current->partname ? current->partname : "");
            return false;
        }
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

        const int scope = ScopeKind(keyword);
        const vdm_ABAFilKeywordRow* row = nullptr;
        if (scan < 3) {
            if (*partbased == -1)
                *partbased = Among(keyword, kFlatKeywords) ? 0 : Among(keyword, kPartKeywords) ? 1 : -1;
            row = scope == kNoScope ? Find(table, keyword) : nullptr;
        } else if (!Among(keyword, kBuiltBefore) && scope == kNoScope && !(row = Find(table, keyword))) {
            vdm_ABAFil_NoteKeyword(current);
        }
        if (row && current != fil && Among(keyword, kNotInPart))
            LeaveOut(current, keyword);
        else if ((scope != kNoScope || row) && KeywordResolved(current)) {
            if (scope != kNoScope)
                Scope(fil, &current, scope, scan);
            else
                row->handler(current, row->arg);
        }
        if (current->ierr != 0 || fil->ierr != 0) {
            if (fil->ierr == 0)
                fil->ierr = current->ierr;
            if (handlerfailed)
                *handlerfailed = true;
            return false;
        }
        if (scan == 3 && std::strcmp(current->keyword, "STEP") == 0)
            ForgetCurrent(current); // a step's data are no model data
        if (scan < 3 && ReaderFailed(fil))
            return false;
        SkipData(fil);
        if (scan == 3 && ReaderFailed(fil))
            return false;
    }
}

// Between the second and third scans: part names and the names of the parts' node sets may
// hold no period (a period separates the pieces of a qualified name).
bool PeriodsChecked(vdm_ABAFil* fil)
{
    return vsy_DictionaryVisit(fil->parts, [&](const char* name, void* value) {
        if (std::strchr(name, '.')) {
            fil->ierr = SYS_ERROR_FORMAT;
            vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "Part %s has invalid period in name", name);
            return false;
        }
        return vsy_DictionaryVisit(static_cast<vdm_ABAFil*>(value)->nodesetnames, [&](const char* set, void*) {
            if (!std::strchr(set, '.'))
                return true;
            fil->ierr = SYS_ERROR_FORMAT;
            vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "Set %s in part %s has invalid period in name", set, name);
            return false;
        });
    });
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
    if (*partbased == 1 && !PeriodsChecked(fil))
        return;
    if (fil->numnodes == 0 || fil->numelems == 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return;
    }
    vdm_ABAInpRewind(fil->inp);
    if (ReaderFailed(fil))
        return;
    fil->instep = 0;
    bool handlerfailed = false;
    if (!Scan(fil, 3, partbased, &handlerfailed) && !handlerfailed)
        return;
    // A keyword that failed leaves the model of the keywords before it, which is completed
    // all the same; its error is the reading's.
    const int failed = fil->ierr;
    fil->ierr = 0;
    // What names surfaces becomes contact pairs and coupling elements now that every
    // surface exists: the model's first, then the couplings of each part, which every
    // instance of the part then takes as copies of its own (with the part's kinematic
    // couplings, made after the instances' first copies).
    vdm_ABAFil_Complete(fil, false);
    vsy_DictionaryVisit(fil->parts, [&](const char* name, void* value) {
        auto* part = static_cast<vdm_ABAFil*>(value);
        const int partfailed = part->ierr; // already the reading's error
        part->ierr = 0;
        vdm_ABAFil_Complete(part, true);
        if (part->ierr != 0 && fil->ierr == 0)
            fil->ierr = part->ierr;
        if (partfailed != 0)
            part->ierr = partfailed;
        if (fil->ierr == 0)
            vsy_DictionaryVisit(fil->instances, [&](const char*, void* record) {
                auto* instance = static_cast<vdm_ABAFilInstance*>(record);
                if (instance->partname && std::strcmp(instance->partname, name) == 0)
                    vdm_ABAFil_InstanceCouplings(fil, instance);
                return fil->ierr == 0;
            });
        return fil->ierr == 0;
    });
    // Every restraint case is closed once the deck is read.
    if (fil->rcasekey < 0)
        fil->rcasekey = -fil->rcasekey;
    if (failed != 0)
        fil->ierr = failed;
}
