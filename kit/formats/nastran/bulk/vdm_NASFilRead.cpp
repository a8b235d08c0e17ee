// The deck driver of the bulk-data library (vdm_NASFil_ReadBULKDATA): the two passes over
// the deck, the sections, INCLUDE files and their include groups, the dispatch of cards and
// case-control statements, and what completes the model after each pass.
#include <climits>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formats/nastran/vdm_NASFilSets.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kDriver = "vdm_NASFil_ReadBULKDATA";

enum { kExecutive = 0, kCaseControl = 1, kBulk = 2 };
enum { kStopped = -1 };
enum { kMatSystems = 0x4 }; // the model's elements have material systems
enum { kPlaneStrain = 1 };

int Stop(vdm_NASFil* fil, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(kDriver, code, detail);
    return code;
}

bool Begins(const char* line, const char* word)
{
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// A failure of the reader (too many fields, repeated lines, memory): its code, reported with
// the card and the line where it happened. True when there was one.
bool ReaderFailed(vdm_NASFil* fil)
{
    vdm_NASFilio* io = fil->io;
    const char* reason = io->failure;
    const int code = vsy_ObjectError(io);
    if (code == 0)
        return false;
    io->failure = "";
    int line = 0;
    vdm_NASFilioGetLineNumber(io, 1, &line);
    fil->ierr = code;
    vsy_ErrorReportf(kDriver, code, "%s, card= %s, line= %d", reason, io->name, line);
    return true;
}

// ---------------------------------------------------------------- set-up

void SetUp(vdm_NASFil* fil)
{
    vdm_NASFil_ResetModel(fil);
    fil->numnodes = fil->numelems = 0;
    fil->numdof = 6;
    fil->dimension = 3;
    fil->analysisclass = 1;
    fil->soltype = fil->soloption = fil->twodtype = 0;
    fil->matorient = fil->scalarpoints = 0;
    fil->numrods = fil->numshells = fil->numscalars = fil->nummasses = 0;
    fil->numwelds = fil->numbndsurf = fil->numconm2offset = 0;
    fil->orientnode = fil->pinflags = fil->weldtopo = fil->weldconn = 0;
    fil->baror = fil->beamor = vdm_NASFilOrientDefault{};
    fil->solnumber = 101;
    fil->title[0] = fil->subtitle[0] = fil->label[0] = '\0';
    for (int k = 0; k < VDM_NASFIL_REQUESTS; ++k)
        fil->printflags[k] = fil->plotflags[k] = fil->printcodes[k] = fil->plotcodes[k] = 0;
    fil->numprint = fil->numplot = 0;
    fil->cursprop = fil->numsubcases = fil->subcaseid = 0;
    fil->spcset = fil->mpcset = fil->loadset = fil->tempset = fil->tempinitset = 0;
    fil->section = kExecutive;
    fil->startsbulk = 0;
    fil->nodemark = fil->elemmark = -1;
    fil->progress[0] = '\0';
}

// The model's objects made empty for this deck; 0 or the code reported.
int SetUpObjects(vdm_NASFil* fil)
{
    // A connectivity the caller keeps is left with it; this deck gets a new one.
    int nodes = 0, elems = 0;
    vis_ConnectInq(fil->connect, &nodes, &elems);
    if (fil->keepconnect && (nodes > 0 || elems > 0)) {
        fil->connect = vis_ConnectBegin();
        if (!fil->connect)
            return Stop(fil, SYS_ERROR_MEMORY, "Connect");
    }
    if (fil->doubleprec)
        vis_ConnectPre(fil->connect, 4);
    vis_ConnectDef(fil->connect, 0, 0);
    vis_ConnectGridFun(fil->connect, fil->gridfun);
    if (const int code = vis_ConnectError(fil->connect))
        return Stop(fil, code, "Connect");
    vis_GPropEnd(fil->gprop);
    fil->gprop = vis_GPropBegin();
    if (!fil->gprop)
        return Stop(fil, SYS_ERROR_MEMORY, "Global property");
    vis_IdTranDef(fil->nodeids, 0);
    vis_IdTranDef(fil->elemids, 0);
    vis_IdTranDef(fil->bndids, 0);
    return 0;
}

// ---------------------------------------------------------------- include groups

// The nodes (elements) from the mark on, which an INCLUDE file defined, become a group named
// by the INCLUDE's text. True on failure (reported).
bool FormGroup(vdm_NASFil* fil, bool elements)
{
    int& mark = elements ? fil->elemmark : fil->nodemark;
    const int count = elements ? fil->numelems : fil->numnodes;
    const int from = mark;
    mark = -1;
    if (from < 0 || from >= count)
        return false;
    vis_IdTran* group = vis_IdTranBegin();
    if (!group) {
        Stop(fil, SYS_ERROR_MEMORY, "Include group");
        return true;
    }
    vis_IdTranDef(group, count - from);
    for (int i = from + 1; i <= count; ++i)
        vis_IdTranSetId(group, i - from, i);
    vis_IdTranSetName(group, fil->includename);
    vis_IdTranSetEntType(group, elements ? 4 : 1, 0);
    vis_IdTranSetUserInt(group, 1); // holds indices already
    int& number = elements ? fil->numelemgroups : fil->numnodegroups;
    vis_IdTranSetIdent(group, number + 1);
    vsy_HashTable* table = elements ? fil->elemgroups : fil->nodegroups;
    const int failed = vsy_ObjectError(group);
    if (!failed)
        vsy_HashTableInsert(table, number + 1, group);
    if (failed || vsy_ObjectError(table)) {
        vsy_HashTableRemove(table, number + 1);
        vis_IdTranEnd(group);
        Stop(fil, SYS_ERROR_MEMORY, "Include group");
        return true;
    }
    ++number;
    return false;
}

bool FormGroups(vdm_NASFil* fil)
{
    return FormGroup(fil, false) || FormGroup(fil, true);
}

// ---------------------------------------------------------------- dispatch

// A bulk-data card of the pass: 0, or the handler's error code.
int Card(vdm_NASFil* fil, int pass, const char* name)
{
    const vdm_NASFilCard* row = vdm_NASFil_FindCard(fil->cards, fil->numcards, name);
    const bool handled = row && row->handler;
    if (pass == 1) {
        if (handled && row->pass == 1)
            row->handler(fil, row->code);
    } else if (handled && row->pass == 2) {
        row->handler(fil, row->code);
    } else if (handled) {
        // Built in the first pass; some cards complete their element in the second.
        if (row->code2 != 0)
            row->handler(fil, row->code2);
    } else {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
    }
    return fil->ierr;
}

enum { kSol, kOutput, kIgnore, kSelect, kRecord, kSet, kTitle, kAnalysis, kSubcase };

// Statements of the executive and case-control sections, by their leading characters; a
// statement takes the first row it begins with.
const struct
{
    const char* lead;
    int kind;
    int arg;
} kStatements[] = {
    {"SOL", kSol, 0},        {"SPCF", kOutput, 4},     {"MPCF", kIgnore, 0},    {"GPFO", kIgnore, 0},
    {"NLPARM", kIgnore, 0},  {"SPC", kSelect, 1},      {"LOAD", kSelect, 2},    {"MPC", kSelect, 3},
    {"TEMP", kSelect, 4},    {"DISP", kOutput, 0},     {"STRE", kOutput, 1},    {"ELSTRE", kOutput, 1},
    {"STRA", kOutput, 2},    {"ELSTRA", kOutput, 2},   {"ESE", kOutput, 3},     {"OLOAD", kOutput, 5},
    {"FORCE", kOutput, 6},   {"ELFORCE", kOutput, 6},  {"THERM", kOutput, 7},   {"FLUX", kOutput, 8},
    {"VELO", kOutput, 12},   {"ACCE", kOutput, 13},    {"ADAPTERR", kOutput, 15}, {"SETS", kRecord, 0},
    {"SET", kSet, 0},        {"TITLE", kTitle, 1},     {"SUBTI", kTitle, 2},    {"LABEL", kTitle, 3},
    {"ANALYSIS", kAnalysis, 0}, {"SUBCASE", kSubcase, 0},
};

// A statement of the second pass: 0, or the error code.
int Statement(vdm_NASFil* fil, const char* line)
{
    int kind = kRecord, arg = 0;
    for (const auto& row : kStatements) {
        if (Begins(line, row.lead)) {
            kind = row.kind;
            arg = row.arg;
            break;
        }
    }
    switch (kind) {
    case kSol: vdm_NASFil_ccSOL(fil); break;
    case kOutput: vdm_NASFil_ccOutput(fil, arg); break;
    case kIgnore: break;
    case kSelect: vdm_NASFil_ccSelect(fil, arg); break;
    case kSet: vdm_NASFil_ccSET(fil); break;
    case kTitle: vdm_NASFil_ccTITLE(fil, arg); break;
    case kAnalysis: vdm_NASFil_ccANALYSIS(fil); break;
    case kSubcase: vdm_NASFil_ccSUBCASE(fil); break;
    default: vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED); break;
    }
    // A SET list reads the lines that continue it.
    if (fil->ierr == 0)
        ReaderFailed(fil);
    return fil->ierr;
}

// ---------------------------------------------------------------- the passes

// Reads the deck from the reader's current position in the library's section: 0, the error
// code, or kStopped.
int Pass(vdm_NASFil* fil, int pass)
{
    vdm_NASFilio* io = fil->io;
    char line[VDM_NASFILIO_LINE];
    char name[VDM_NASFILIO_LINE];
    int depth = 1;
    fil->nodemark = fil->elemmark = -1;
    if (fil->section == kBulk) {
        vdm_NASFilioReadLine(io);
        if (ReaderFailed(fil))
            return fil->ierr;
    }
    for (long long iteration = 0;; ++iteration) {
        if (iteration % 1000 == 0) {
            vsy_StringFormat(fil->progress, sizeof fil->progress, "pass %d line number %lld", pass, iteration + 1);
            if (vdm_NASFil_Interrupt(fil))
                return kStopped;
        }
        if (fil->section != kBulk) {
            vdm_NASFilioReadStatement(io);
            if (ReaderFailed(fil))
                return fil->ierr;
            if (vdm_NASFilioIsEnd(io))
                break;
            if (vdm_NASFilioIsComment(io))
                continue;
            vdm_NASFilioGetLine(io, line);
            vdm_NASFilioGetName(io, name);
        } else {
            if (vdm_NASFilioIsEnd(io))
                break;
            if (vdm_NASFilioIsComment(io)) {
                vdm_NASFilioReadCard(io);
                if (ReaderFailed(fil))
                    return fil->ierr;
                continue;
            }
            // The cards an INCLUDE file defined form its groups once a card of another
            // file comes.
            int now = 0;
            vdm_NASFilioGetDepth(io, &now);
            if (now != depth) {
                depth = now;
                if (pass == 1 && FormGroups(fil))
                    return fil->ierr;
            }
            vdm_NASFilioClearFields(io);
            vdm_NASFilioGetLine(io, line);
            vdm_NASFilioGetName(io, name);
            vdm_NASFilioReadCard(io);
            if (ReaderFailed(fil))
                return fil->ierr;
        }

        if (Begins(line, "INCLUDE")) {
            if (const int code = vdm_NASFil_ssINCLUDE(fil, fil->section))
                return code;
            vdm_NASFilioGetDepth(io, &depth);
            fil->nodemark = fil->numnodes;
            fil->elemmark = fil->numelems;
            // In the bulk section the first line of the file is read ahead; a statement is
            // read by the next turn.
            if (fil->section == kBulk) {
                vdm_NASFilioReadLine(io);
                if (ReaderFailed(fil))
                    return fil->ierr;
            }
            continue;
        }
        if (fil->section == kBulk) {
            if (const int code = Card(fil, pass, name))
                return code;
            continue;
        }
        if (Begins(line, "CEND")) {
            if (pass == 2 || fil->section == kExecutive)
                fil->section = kCaseControl;
            continue;
        }
        if (Begins(line, "BEGIN")) {
            vdm_NASFilioReadLine(io);
            if (ReaderFailed(fil))
                return fil->ierr;
            fil->section = kBulk;
            continue;
        }
        if (pass == 1 && fil->section == kExecutive && Begins(line, "ECHO")) {
            fil->section = kCaseControl;
            continue;
        }
        if (pass == 1 && Begins(line, "GRID")) {
            // No executive or case-control section: the deck is read again as bulk data.
            vdm_NASFilioRewind(io);
            fil->startsbulk = 1;
            fil->section = kBulk;
            fil->nodemark = fil->elemmark = -1;
            depth = 1;
            iteration = -1;
            vdm_NASFilioReadLine(io);
            if (ReaderFailed(fil))
                return fil->ierr;
            continue;
        }
        if (pass == 2) {
            if (const int code = Statement(fil, line))
                return code;
        }
    }
    // An INCLUDE file that the deck ends in forms its groups too.
    if (pass == 1 && FormGroups(fil))
        return fil->ierr;
    return 0;
}

// ---------------------------------------------------------------- between and after the passes

int EndFirstPass(vdm_NASFil* fil)
{
    if (fil->numnodes == 0 || (fil->numelems == 0 && fil->numwelds == 0 && fil->numbndsurf == 0))
        return Stop(fil, SYS_ERROR_OPERATION, "No nodes or elements defined");
    if (fil->numscalars > 0)
        if (const int code = vdm_NASFil_AddScalarPoints(fil))
            return code;
    int status = 0;
    vdm_ConnectResolveCoordSys(fil->coordsys, fil->nodeids, fil->gridfun, &status);
    if (status != 0)
        return Stop(fil, SYS_ERROR_OPERATION, "Resolve coordinate systems");
    vdm_ConnectCoordToGlobal(fil->connect, fil->coordsys);
    if (const int code = vis_ConnectError(fil->connect))
        return Stop(fil, code, "Connect");
    return 0;
}

// Boundary elements take their own ids into the element ids, or, when one of them is also
// the id of another element, new ids above the largest element id, in element order.
int JoinBoundaryIds(vdm_NASFil* fil)
{
    if (fil->numbnd == 0)
        return 0;
    int largest = 0;
    for (int e = 1; e <= fil->numelems; ++e) {
        int id = 0;
        vis_IdTranGetId(fil->elemids, e, &id);
        if (id > largest)
            largest = id;
    }
    bool clash = false;
    for (int k = 1; k <= fil->numbnd && !clash; ++k) {
        int id = 0, index = 0;
        vis_IdTranGetId(fil->bndids, k, &id);
        vis_IdTranIndex(fil->elemids, id, &index);
        clash = index != 0;
    }
    if (clash && largest > INT_MAX - fil->numbnd)
        return Stop(fil, SYS_ERROR_FORMAT, "Boundary element ids");
    int k = 0;
    for (int e = 1; e <= fil->numelems && k < fil->numbnd; ++e) {
        int id = 0;
        vis_IdTranGetId(fil->elemids, e, &id);
        if (id != 0)
            continue;
        ++k;
        if (clash)
            id = largest + k;
        else
            vis_IdTranGetId(fil->bndids, k, &id);
        vis_IdTranSetId(fil->elemids, e, id);
        vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_USERID, e, id);
    }
    if (const int code = vsy_ObjectError(fil->elemids))
        return Stop(fil, code, "Boundary element ids");
    if (const int code = vis_ConnectError(fil->connect))
        return Stop(fil, code, "Connect");
    return 0;
}

// The properties into the element property table and to their elements.
int ResolveProperties(vdm_NASFil* fil)
{
    int systems = 0;
    if (const int code =
            vdm_NASFil_ResolveProps(fil->propdict, fil->scalarpropdict, fil->eprops, fil->connect, &systems)) {
        fil->ierr = code;
        return code;
    }
    if (systems > 0)
        fil->matorient |= kMatSystems;
    return 0;
}

// Rods of truss properties become trusses, shells of solid properties plane solids.
int ElementsOfTheirProperties(vdm_NASFil* fil)
{
    if (fil->numrods > 0)
        vdm_NASFil_ResolveRods(fil->eprops, fil->connect, fil->numelems);
    if (fil->numshells > 0) {
        for (int e = 1; e <= fil->numelems; ++e) {
            int values[2] = {0, 0};
            vis_ConnectElemAssoc(fil->connect, VIS_ASSOC_CLASS, 1, &e, &values[0]);
            vis_ConnectElemAssoc(fil->connect, VIS_ASSOC_PROPERTY, 1, &e, &values[1]);
            void* held = nullptr;
            if (values[0] == VDM_NASFIL_KIND_SHELL && values[1] != 0)
                vsy_HashTableLookup(fil->eprops, values[1], &held);
            int eclass = 0;
            if (held)
                vis_EPropGetClass(static_cast<vis_EProp*>(held), &eclass);
            if (eclass != VDM_NASFIL_KIND_SOLID)
                continue;
            vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_CLASS, e, VDM_NASFIL_KIND_SOLID);
            vis_ConnectSetElemAssoc(fil->connect, VDM_NASFIL_ASSOC_TWOD, e, kPlaneStrain);
            const int cleared[3] = {VIS_ASSOC_CSYS, VDM_NASFIL_ASSOC_MATSYS, VDM_NASFIL_ASSOC_MATFLAG};
            for (int type : cleared)
                vis_ConnectSetElemAssoc(fil->connect, type, e, 0);
            fil->dimension = 2;
        }
    }
    if (const int code = vis_ConnectError(fil->connect))
        return Stop(fil, code, "Connect");
    return 0;
}

int EndSecondPass(vdm_NASFil* fil)
{
    // The ids that long THRU ranges walked are not needed any more.
    vdm_NASFil_FreeWalks(fil);
    if (const int code = JoinBoundaryIds(fil))
        return code;
    int elem = 0, nodeid = 0;
    vdm_ConnectMapNodeIds(fil->connect, fil->nodeids, &elem, &nodeid);
    if (elem != 0) {
        fil->ierr = vdm_UtilErrUndefConnect(fil->elemids, elem, nodeid, kDriver);
        return fil->ierr;
    }
    // The element data that needed the whole model: orientations, offsets, material systems.
    vdm_NASFil_ResolveBeamOrient(fil->beamorients, fil->connect, fil->coordsys);
    vdm_NASFil_ResolveOffsets(fil->beamoffsets, fil->connect, fil->coordsys);
    vdm_NASFil_ResolveMatOrient(fil->matorients, fil->connect, fil->coordsys, nullptr);
    if (const int code = vis_ConnectError(fil->connect))
        return Stop(fil, code, "Connect");
    if (const int code = ResolveProperties(fil))
        return code;
    if (const int code = vdm_NASFil_CompleteModel(fil))
        return code;
    if (const int code = ElementsOfTheirProperties(fil))
        return code;
    // SET and SET1 sets become node and element sets beside the include groups.
    if (fil->numsets > 0)
        if (const int code = vdm_NASFil_SplitSets(fil->sets, fil->nodeids, fil->elemids, &fil->numnodegroups,
                                                  fil->nodegroups, &fil->numelemgroups, fil->elemgroups))
            return Stop(fil, code, "Sets");
    return vdm_NASFil_SelectLoads(fil);
}

} // namespace

int vdm_NASFil_ReadBULKDATA(vdm_NASFil* fil)
{
    SetUp(fil);
    if (const int code = SetUpObjects(fil))
        return code;
    if (const int code = Pass(fil, 1))
        return code;
    if (const int code = EndFirstPass(fil))
        return code;
    vdm_NASFilioRewind(fil->io);
    fil->section = fil->startsbulk ? kBulk : kExecutive;
    if (const int code = Pass(fil, 2))
        return code;
    return EndSecondPass(fil);
}
