// The two-pass reading of an ANSYS input file (vdm_ANSFil_ReadInput): the keyword table, the
// dispatch of each command of a pass, and what completes the model between the passes.
#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name handed to every error reported from this file, so each message names the reader's
// entry point.
const char* const kDriver = "vdm_ANSFil_ReadInput";

// What a keyword does in a pass.
enum Action {
    kNone,     // no handler in this pass
    kIgnore,   // handled by doing nothing (a first-pass command met again, or a command whose
               // effect is not part of the model read so far)
    kNode,
    kNodeBlock,
    kElemBlock,
    kSkipBlock, // the data of an EBLOCK or RLBLOCK read by the first pass
    kElem,
    kRealBlock,
    kCompBlock,
    kET,
    kKeyopt,
    kMat,
    kType,
    kReal,
    kSecnum,
    kSet,
    kDo,
    kTitle,
    kSubtitle,
    kAntype,
    kR,
    kRmore,
    kLocal,
    kEsys,
    kCsys,
    kTshap,
    kDim,
    kPread,
    kUnits,
    kEmunit,
    kSectype,
    kSecdata,
    kSecblock,
    kMptemp,
    kMp,
    kMpdata,
    kCmsopt,
    kNsel,
    kEsel,
    kCm,
    kD,
    kF,
    kOutpr,
    kOutres,
    kSolve,
    kM,
    kCp,
    kCe,
    kCecmod,
    kNrotat,
    kCom,
    kCerig,
    kSfe,
    kBfe
};

// One row of the keyword table: the command name and the action taken for it in the first and in
// the second pass.
struct Keyword
{
    const char* name;
    int prefix; // 1: a keyword beginning with the name matches
    Action pass1;
    Action pass2;
};

// Find searches the rows in order and the first match wins; a command with no row reads as kNone
// in both passes. kIgnore in the second column lets pass 2 step over commands the first pass
// already applied, and kSkipBlock sends the EBLOCK and RLBLOCK blocks the first pass read to
// vdm_ANSFil_SkipBlock.
const Keyword kKeywords[] = {
    {"N", 0, kNode, kNode},
    {"NBLOCK", 0, kNodeBlock, kNodeBlock},
    {"EBLOCK", 0, kElemBlock, kSkipBlock},
    {"E", 0, kElem, kIgnore},
    {"EN", 0, kElem, kIgnore},
    {"EMORE", 0, kIgnore, kIgnore},
    {"RLBLOCK", 0, kRealBlock, kSkipBlock},
    {"CMBLOCK", 0, kCompBlock, kNone},
    {"ET", 0, kET, kIgnore},
    {"KEYOP", 1, kKeyopt, kIgnore},
    {"R", 0, kR, kIgnore},
    {"RMORE", 0, kRmore, kIgnore},
    {"LOCAL", 0, kLocal, kIgnore},
    {"ESYS", 0, kEsys, kIgnore},
    {"CSYS", 0, kCsys, kCsys},
    {"MAT", 0, kMat, kMat},
    {"TYPE", 0, kType, kType},
    {"REAL", 0, kReal, kReal},
    {"SECNUM", 0, kSecnum, kSecnum},
    {"TSHAP", 0, kTshap, kTshap},
    {"NSEL", 0, kNsel, kNsel},
    {"ESEL", 0, kEsel, kEsel},
    {"CM", 0, kCm, kNone},
    {"CERIG", 0, kCerig, kNone},
    {"/COM", 1, kCom, kNone},
    {"*SET", 1, kSet, kNone},
    {"*DIM", 1, kDim, kNone},
    {"*PREA", 1, kPread, kNone},
    {"*DO", 1, kDo, kDo},
    {"/TITLE", 0, kIgnore, kTitle},
    {"/STITLE", 0, kIgnore, kSubtitle},
    {"/UNITS", 0, kIgnore, kUnits},
    {"EMUNIT", 0, kIgnore, kEmunit},
    {"NROTAT", 0, kIgnore, kNrotat},
    {"SECTYPE", 0, kIgnore, kSectype},
    {"SECDATA", 0, kIgnore, kSecdata},
    {"SECBLOCK", 0, kIgnore, kSecblock},
    {"MPTEMP", 0, kIgnore, kMptemp},
    {"MP", 0, kIgnore, kMp},
    {"MPDATA", 0, kIgnore, kMpdata},
    {"TB", 0, kIgnore, kIgnore},
    {"TBFIELD", 0, kIgnore, kIgnore},
    {"TBDAT", 1, kIgnore, kIgnore},
    {"D", 0, kIgnore, kD},
    {"F", 0, kIgnore, kF},
    {"SFE", 0, kIgnore, kSfe},
    {"BFE", 0, kIgnore, kBfe},
    {"CE", 0, kIgnore, kCe},
    {"CECMOD", 0, kIgnore, kCecmod},
    {"CP", 0, kIgnore, kCp},
    {"M", 0, kIgnore, kM},
    {"SOLVE", 0, kIgnore, kSolve},
    {"ANTYPE", 0, kIgnore, kAntype},
    {"OUTPR", 0, kIgnore, kOutpr},
    {"OUTRES", 0, kIgnore, kOutres},
    {"CMSOPT", 0, kIgnore, kCmsopt},
};

// The keyword comes upper-cased from vdm_ANSFilioFieldText, so matching ignores the case used in
// the file. A prefix row compares only the length of its own name, so "KEYOP" matches KEYOPT and
// "TBDAT" matches TBDATA, while exact rows such as "E" and "EN" match only themselves. Returns
// null for a keyword with no row.
const Keyword* Find(const char* keyword)
{
    for (const Keyword& k : kKeywords) {
        if (k.prefix ? std::strncmp(keyword, k.name, std::strlen(k.name)) == 0 : std::strcmp(keyword, k.name) == 0)
            return &k;
    }
    return nullptr;
}

// *DO: the records up to and including the one beginning "*ENDDO" are passed over.
void SkipLoop(vdm_ANSFil* fil)
{
    // Stops at the end of the file, at a rejected record or at an error in fil->ierr as well; a
    // nested *DO is not counted, so the first *ENDDO met ends the skip.
    while (fil->ierr == 0) {
        if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE) != VDM_ANSFILIO_RECORD)
            return;
        char keyword[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 0, keyword);
        if (std::strncmp(keyword, "*ENDDO", 6) == 0)
            return;
    }
}

// Takes the raw text of the given field, case kept, into the title buffer, bounded by
// VDM_ANSFIL_TITLE.
void Title(vdm_ANSFil* fil, char* title, int field)
{
    char text[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldRaw(fil->io, field, text);
    vsy_StringCopyN(text, title, VDM_ANSFIL_TITLE);
}

// Field 1 of ANTYPE may be a number or a name, and both map onto the codes 1 to 5. Anything else,
// an empty field included, only warns and leaves fil->analysis as it was.
void Antype(vdm_ANSFil* fil)
{
    int kind = 0;
    vdm_ANSFilioFieldType(fil->io, 1, &kind);
    int type = 0;
    if (kind == VDM_ANSFILIO_INT) {
        int v = 0;
        vdm_ANSFilioFieldInt(fil->io, 1, &v);
        // Numbers: 0 gives 1, 1 gives 3, 2 gives 2, 4 gives 4 and 7 gives 5; names STATIC, MODAL,
        // BUCKLE, TRANS and SUBSTR give 1 to 5 in that order, so ANTYPE,2 and ANTYPE,MODAL both
        // set 2.
        type = v == 0 ? 1 : v == 1 ? 3 : v == 2 ? 2 : v == 4 ? 4 : v == 7 ? 5 : 0;
    } else {
        char text[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 1, text);
        const char* const names[] = {"STATIC", "MODAL", "BUCKLE", "TRANS", "SUBSTR"};
        for (int k = 0; k < 5 && type == 0; ++k)
            if (std::strcmp(text, names[k]) == 0)
                type = k + 1;
    }
    if (type == 0)
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
    else
        fil->analysis = type;
}

// Calls the handler for one action on the record just read; kNone and kIgnore do nothing. MAT,
// TYPE, REAL and SECNUM share vdm_ANSFil_Attribute, each with its own current-value field, and
// ESYS and CSYS share vdm_ANSFil_CSYS in the same way.
void Dispatch(vdm_ANSFil* fil, Action action)
{
    switch (action) {
    case kNone:
    case kIgnore: break;
    case kNode: vdm_ANSFil_N(fil); break;
    case kNodeBlock: vdm_ANSFil_NBLOCK(fil); break;
    case kElemBlock: vdm_ANSFil_EBLOCK(fil); break;
    case kSkipBlock: vdm_ANSFil_SkipBlock(fil); break;
    case kElem: vdm_ANSFil_E(fil); break;
    case kRealBlock: vdm_ANSFil_RLBLOCK(fil); break;
    case kCompBlock: vdm_ANSFil_CMBLOCK(fil); break;
    case kET: vdm_ANSFil_ET(fil); break;
    case kKeyopt: vdm_ANSFil_KEYOPT(fil); break;
    case kMat: vdm_ANSFil_Attribute(fil, &fil->curmat); break;
    case kType: vdm_ANSFil_Attribute(fil, &fil->curtype); break;
    case kReal: vdm_ANSFil_Attribute(fil, &fil->curreal); break;
    case kSecnum: vdm_ANSFil_Attribute(fil, &fil->cursec); break;
    case kSet: vdm_ANSFil_SET(fil); break;
    case kDo: SkipLoop(fil); break;
    // The title also goes to the global property object, which SetUpObjects began before the first
    // pass.
    case kTitle:
        Title(fil, fil->title, 1);
        vis_GPropSetValuec(fil->gprop, 3, fil->title);
        break;
    case kSubtitle: {
        int line = 0;
        vdm_ANSFilioFieldInt(fil->io, 1, &line);
        if (line == 1 || line == 2)
            Title(fil, fil->subtitle[line - 1], 2);
        break;
    }
    case kAntype: Antype(fil); break;
    case kR: vdm_ANSFil_R(fil); break;
    case kRmore: vdm_ANSFil_RMORE(fil); break;
    case kLocal: vdm_ANSFil_LOCAL(fil); break;
    case kEsys: vdm_ANSFil_CSYS(fil, &fil->curesys); break;
    case kCsys: vdm_ANSFil_CSYS(fil, &fil->curcsys); break;
    case kTshap: vdm_ANSFil_TSHAP(fil); break;
    case kDim: vdm_ANSFil_DIM(fil); break;
    case kPread: vdm_ANSFil_PREAD(fil); break;
    case kUnits: vdm_ANSFil_UNITS(fil); break;
    case kEmunit: vdm_ANSFil_EMUNIT(fil); break;
    case kSectype: vdm_ANSFil_SECTYPE(fil); break;
    case kSecdata: vdm_ANSFil_SECDATA(fil); break;
    case kSecblock: vdm_ANSFil_SECBLOCK(fil); break;
    case kMptemp: vdm_ANSFil_MPTEMP(fil); break;
    case kMp: vdm_ANSFil_MP(fil); break;
    case kMpdata: vdm_ANSFil_MPDATA(fil); break;
    case kCmsopt: vdm_ANSFil_CMSOPT(fil); break;
    case kNsel: vdm_ANSFil_SEL(fil, true); break;
    case kEsel: vdm_ANSFil_SEL(fil, false); break;
    case kCm: vdm_ANSFil_CM(fil); break;
    case kD: vdm_ANSFil_D(fil); break;
    case kF: vdm_ANSFil_F(fil); break;
    case kOutpr: vdm_ANSFil_OUT(fil, fil->outpr); break;
    case kOutres: vdm_ANSFil_OUT(fil, fil->outres); break;
    case kSolve: vdm_ANSFil_SOLVE(fil); break;
    case kM: vdm_ANSFil_M(fil); break;
    case kCp: vdm_ANSFil_CP(fil); break;
    case kCe: vdm_ANSFil_CE(fil); break;
    case kCecmod: vdm_ANSFil_CECMOD(fil); break;
    case kNrotat: vdm_ANSFil_NROTAT(fil); break;
    case kCom: vdm_ANSFil_COM(fil); break;
    case kCerig: vdm_ANSFil_CERIG(fil); break;
    case kSfe: vdm_ANSFil_SFE(fil); break;
    case kBfe: vdm_ANSFil_BFE(fil); break;
    }
}

// Reads from the current position, dispatching each record by the column of the given pass, until
// the end of the file, a rejected record or an error in fil->ierr. Returns fil->ierr, so reaching
// the end of the file gives 0.
int Pass(vdm_ANSFil* fil, int pass)
{
    fil->pass = pass;
    char keyword[VDM_ANSFILIO_FIELD];
    while (fil->ierr == 0) {
        const int status = vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE);
        if (status != VDM_ANSFILIO_RECORD)
            break;
        vdm_ANSFilioFieldText(fil->io, 0, keyword);
        // Progress is noted only for records whose first field starts with a letter, which leaves
        // out records led by '/', '*' or a digit.
        if ((keyword[0] >= 'A' && keyword[0] <= 'Z')) {
            int line = 0;
            vdm_ANSFilioGetLine(fil->io, 1, &line);
            vsy_StringFormat(fil->progress, VDM_ANSFIL_PROGRESS, "pass %d line number %d keyword %s", pass, line,
                             keyword);
        }
        // The keyword is kept in fil->keyword, bounded by VDM_ANSFIL_KEYWORD, before any warning
        // or handler runs.
        vsy_StringCopyN(keyword, fil->keyword, VDM_ANSFIL_KEYWORD);
        const Keyword* k = Find(keyword);
        const Action action = !k ? kNone : pass == 1 ? k->pass1 : k->pass2;
        // Only the second pass warns, so an unhandled command is reported once; *DO also warns
        // there, yet it is still dispatched, so its loop body is passed over in both passes.
        if (pass == 2 && action == kNone)
            vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNHANDLED);
        else if (pass == 2 && k && k->pass2 == kDo)
            vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNHANDLED);
        // A warning that raised fil->ierr keeps the record from being dispatched and ends the
        // loop.
        if (fil->ierr == 0)
            Dispatch(fil, action);
    }
    return fil->ierr;
}

// Puts the current attributes back to their starting values before the first pass: material, type,
// real constant set and section 1, shape and both coordinate systems 0, and zeroes the body part,
// offplane through targets, the kinds array and the progress and keyword text.
void SetUp(vdm_ANSFil* fil)
{
    fil->curmat = fil->curreal = fil->cursec = fil->curtype = 1;
    fil->curshape = fil->curesys = fil->curcsys = 0;
    fil->bodypart = 0;
    fil->bodyname[0] = '\0';
    fil->offplane = fil->shells = fil->elemsys = fil->orient = fil->targets = 0;
    std::memset(fil->kinds, 0, sizeof fil->kinds);
    fil->progress[0] = '\0';
    fil->keyword[0] = '\0';
}

// Prepares the connectivity, the global properties and the two id tables before the first pass.
// With keepconnect set and nodes or elements already in the present connect, a new connect object
// is begun in its place rather than emptying the present one; otherwise the present one is reused
// and defined with zero counts.
int SetUpObjects(vdm_ANSFil* fil)
{
    int nodes = 0, elems = 0;
    vis_ConnectInq(fil->connect, &nodes, &elems);
    if (fil->keepconnect && (nodes > 0 || elems > 0)) {
        fil->connect = vis_ConnectBegin();
        if (!fil->connect)
            return vdm_ANSFil_Error(fil, kDriver, SYS_ERROR_MEMORY, "Connect");
    }
    // The precision and grid function calls follow any new connect, so they apply to the object
    // the passes fill.
    if (fil->doubleprec)
        vis_ConnectPre(fil->connect, 4);
    vis_ConnectDef(fil->connect, 0, 0);
    vis_ConnectGridFun(fil->connect, fil->gridfun);
    if (const int code = vis_ConnectError(fil->connect))
        return vdm_ANSFil_Error(fil, kDriver, code, "Connect");
    // The previous global property object is ended and a fresh one begun, so no property from an
    // earlier read carries into this one.
    vis_GPropEnd(fil->gprop);
    fil->gprop = vis_GPropBegin();
    if (!fil->gprop)
        return vdm_ANSFil_Error(fil, kDriver, SYS_ERROR_MEMORY, "Global property");
    vis_GPropSetValuec(fil->gprop, 5, "ANSYS");
    vis_IdTranDef(fil->nodeids, 0);
    vis_IdTranDef(fil->elemids, 0);
    return 0;
}

// The systems named by angles get ids after the largest id in use, in the dictionary's order,
// and every system enters the id table.
int NumberSystems(vdm_ANSFil* fil)
{
    // The first traversal finds the largest id given; zero ids then count up from it, for example
    // ids 12, 0, 5, 0 in dictionary order become 12, 13, 5, 14.
    int largest = 0;
    vsy_DictionaryVisit(fil->csysnames, [&](const char*, void* value) {
        int id = 0;
        vis_CoordSysGetId(static_cast<vis_CoordSys*>(value), &id);
        if (id > largest)
            largest = id;
        return true;
    });
    bool overflow = false;
    vsy_DictionaryInitIterOrder(fil->csysnames);
    while (true) {
        const char* name = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(fil->csysnames, &name, &value);
        if (!name)
            break;
        auto* cs = static_cast<vis_CoordSys*>(value);
        int id = 0;
        vis_CoordSysGetId(cs, &id);
        if (id == 0) {
            // No id can follow INT_MAX: numbering stops there and the step fails with an overflow
            // error, with the systems seen so far already in the hash.
            if (largest == INT_MAX) {
                overflow = true;
                break;
            }
            id = ++largest;
            vis_CoordSysSetId(cs, id);
        }
        vsy_HashTableInsert(fil->coordsys, id, cs);
    }
    if (overflow)
        return vdm_ANSFil_Error(fil, kDriver, SYS_ERROR_OVERFLOW, "Coordinate systems");
    // An insertion failure shows only in the hash's error state, checked once after all inserts.
    if (const int code = vsy_ObjectError(fil->coordsys))
        return vdm_ANSFil_Error(fil, kDriver, code, "Coordinate systems");
    return 0;
}

// Checks and completes what the first pass built, then makes ready for the second pass. A model
// with no nodes or no elements fails here, and so does any failure of vdm_ANSFil_FixTargets or of
// the system numbering.
int EndFirstPass(vdm_ANSFil* fil)
{
    if (fil->numnodes == 0 || fil->numelems == 0)
        return vdm_ANSFil_Error(fil, kDriver, SYS_ERROR_OPERATION, "No nodes or elements defined");
    if (const int code = vdm_ANSFil_FixTargets(fil))
        return code;
    int elem = 0, nodeid = 0;
    // A nonzero elem from the mapping is reported through vdm_UtilErrUndefConnect with that
    // element and node id, and the code is kept in fil->ierr.
    vdm_ConnectMapNodeIds(fil->connect, fil->nodeids, &elem, &nodeid);
    if (elem != 0) {
        fil->ierr = vdm_UtilErrUndefConnect(fil->elemids, elem, nodeid, kDriver);
        return fil->ierr;
    }
    if (const int code = NumberSystems(fil))
        return code;
    // The second pass starts as the first did, from the global system and with no selections,
    // reads from the start of the file and has nextblock back at 0.
    fil->curcsys = 0;
    vdm_ANSFil_ClearSelections(fil);
    vdm_ANSFilioRewind(fil->io);
    fil->nextblock = 0;
    return 0;
}

} // namespace

// Reads one record in the given mode. A rejected record is an error unless it was a format read of
// a line that does not begin with '('. The status is returned either way.
int vdm_ANSFil_Read(vdm_ANSFil* fil, int mode)
{
    vdm_ANSFilioSetMode(fil->io, mode);
    int status = 0;
    vdm_ANSFilioRead(fil->io, &status);
    if (status == VDM_ANSFILIO_REJECTED && !vdm_ANSFilioNotFormat(fil->io))
        vdm_ANSFil_Error(fil, kDriver, SYS_ERROR_FORMAT, "");
    return status;
}

// Builds the model: a first pass for nodes, elements and their attributes, the checks and
// numbering between passes, a second pass for titles, sections, material data, loads and
// constraints, and last the properties and materials. Each step returns its error code, and a
// nonzero one ends the read.
int vdm_ANSFil_ReadInput(vdm_ANSFil* fil)
{
    SetUp(fil);
    // The current temperature table: the single temperature 0, no temperatures given.
    fil->curtemps->count = 0;
    fil->notemps = 1;
    const double zero = 0.0;
    if (const int code = vdm_ANSFil_StoreValues(fil, fil->curtemps, 1, 1, &zero))
        return code;
    if (const int code = SetUpObjects(fil))
        return code;
    if (const int code = Pass(fil, 1))
        return code;
    if (const int code = EndFirstPass(fil))
        return code;
    if (const int code = Pass(fil, 2))
        return code;
    // A file without SOLVE still has the solution of its analysis and cases.
    int solutions = 0;
    vsy_ListCount(fil->sprops, &solutions);
    // The solution step runs here only when the second pass left fil->sprops empty; its errors
    // show in fil->ierr.
    if (solutions == 0) {
        vdm_ANSFil_SOLVE(fil);
        if (fil->ierr)
            return fil->ierr;
    }
    if (const int code = vdm_ANSFil_BuildProperties(fil))
        return code;
    if (const int code = vdm_ANSFil_BuildMaterials(fil))
        return code;
    // The connect object's error state is checked last, after every step that adds to it.
    if (const int code = vis_ConnectError(fil->connect))
        return vdm_ANSFil_Error(fil, kDriver, code, "Connect");
    return 0;
}
