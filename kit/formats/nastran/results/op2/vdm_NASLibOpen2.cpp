// The OUTPUT2 open: the label, the walk over the data blocks by name in up to two passes,
// superelement boundaries, and the model build.
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSort2.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSuper.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kOpenName = "vdm_NASLib_OpenOUTPUT2";

// Model dataset flags (kit/datasets/vdm_LibraryDef.h).
enum { kNodeFlags = 3, kNodeFlagsDouble = 19, kElemIds = 0x11, kElemParts = 0x400 };

// The element class of a superelement.
enum { kSuperElemClass = 15 };

// The blocks a library with a supplied model passes over.
const char* const kModelBlocks[] = {
    "CASECC", "CSTM",   "CSTMS",  "GEOM1",  "GEOM1Q", "GEOM1S", "GEOM1EXA", "GEOM1VU", "GEOM1X", "GEOM2",
    "IGEOM2", "GEOM2S", "GEOM2EXA", "GEOM2VU", "GEOM2X", "GEOM3", "IGEOM3", "GEOM3S", "GEOM3EXA", "GEOM3X",
    "GEOM4",  "IGEOM4", "GEOM4S", "GEOM4EXA", "GPL", "GPLS", "GPDT", "GPDTS", "BGPDT", "BGPDTS",
    "ECT",    "EPT",    "IEPT",   "EPTS",   "MPT",    "IMPT",   "MPTS"};

// The blocks of superelement data.
const char* const kSuperElemBlocks[] = {"GPLS",   "GPDTS",  "BGPDTS",   "GEOM1S",   "GEOM2S",  "GEOM3S",
                                        "GEOM4S", "GEOM1EXA", "GEOM2EXA", "GEOM3EXA", "GEOM4EXA"};

// The 8-character name equals the word (blank padded).
bool IsName(const char* name, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (n > 8 || std::strncmp(name, word, n) != 0)
        return false;
    for (std::size_t i = n; i < 8; ++i)
        if (name[i] != ' ')
            return false;
    return true;
}

template <std::size_t N> bool IsOneOf(const char* name, const char* const (&words)[N])
{
    for (const char* word : words)
        if (IsName(name, word))
            return true;
    return false;
}

// What a block asks of the open once its header is read.
struct Block
{
    int what;    // VDM_NASBLOCK_, 0 none
    int kind;
    int family;
};

// Passes over the rest of a block: each logical record is read for at most three words and
// the rest of it skipped. Stops at the block's end or at a record that cannot be read (the
// next header read then finds no header).
void SkipBlock(vdm_NASLibio* io)
{
    int words[3];
    for (;;) {
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(io, words, 3, 1, &nread, &status, &err);
        if (err != 0 || status == 2)
            return;
    }
}

// The element table kind of an "OES2"-family block from its identification record's table
// code; the reader goes back to the block's data.
int SortOfOES2(vdm_NASLibio* io, std::int64_t datastart)
{
    int words[146] = {0};
    int nread = 0, status = 0, err = 0;
    vdm_NASLibioRead(io, words, 146, 1, &nread, &status, &err);
    vdm_NASLibioSeek(io, datastart);
    const int quotient = nread >= 2 ? words[1] / 1000 : 0;
    return quotient == 0 || quotient == 1 || quotient == 4 ? 3 : 2;
}

// The model blocks: each reader reads its block to the end. The readers of grids, elements,
// properties, materials, loads, constraints, case control and parameters fill the model
// objects; until a block has its reader it is passed over whole.
void ReadModelBlock(vdm_NASLib* lib, int reader, const int trailer[7])
{
    int eof = 0;
    switch (reader) {
    case VDM_NASMODEL_GEOM1EXA:
        lib->gridsource = 0;
        vdm_NASLib_ReadGEOM1(lib, &eof);
        break;
    case VDM_NASMODEL_GEOM1:
        vdm_NASLib_ReadGEOM1(lib, &eof);
        break;
    case VDM_NASMODEL_GPL:
        vdm_NASLib_ReadGPL(lib, &eof);
        break;
    case VDM_NASMODEL_GPDT:
        vdm_NASLib_ReadGPDT(lib, trailer, &eof);
        break;
    case VDM_NASMODEL_BGPDT:
        vdm_NASLib_ReadBGPDT(lib, trailer, &eof);
        break;
    case VDM_NASMODEL_GEOM2:
        vdm_NASLib_ReadGEOM2(lib, &eof);
        break;
    case VDM_NASMODEL_EPT:
        vdm_NASLib_ReadEPT(lib, &eof);
        break;
    case VDM_NASMODEL_MPT:
        vdm_NASLib_ReadMPT(lib, &eof);
        break;
    case VDM_NASMODEL_DYNAMICS:
        vdm_NASLib_ReadDYNAMICS(lib, &eof);
        break;
    case VDM_NASMODEL_CSTM:
        vdm_NASLib_ReadCSTM(lib, trailer, &eof);
        break;
    case VDM_NASMODEL_GEOM3:
        vdm_NASLib_ReadGEOM3(lib, &eof);
        break;
    case VDM_NASMODEL_GEOM4:
        vdm_NASLib_ReadGEOM4(lib, &eof);
        break;
    case VDM_NASMODEL_CASECC:
        vdm_NASLib_ReadCASECC(lib, &eof);
        break;
    case VDM_NASMODEL_PVT:
        vdm_NASLib_ReadPVT(lib, &eof);
        break;
    case VDM_NASMODEL_EDT:
        vdm_NASLib_ReadEDT(lib, &eof);
        break;
    case VDM_NASMODEL_DESCYC:
        vdm_NASLib_ReadDESCYC(lib, &eof);
        break;
    case VDM_NASMODEL_HISADD:
        vdm_NASLib_ReadHISADD(lib, &eof);
        break;
    default:
        SkipBlock(lib->io);
        return;
    }
    // A read that failed inside the block is the reader's error; the open reports it.
    if (eof && !lib->ierr && !lib->io->ierr)
        lib->io->ierr = 12;
}

// The scanners of result-bearing blocks define the result datasets of a table and remember
// where its values lie; a table without a scanner is passed over whole. A table whose
// scanner fails defines no datasets and is dropped with a warning that names it; the open
// goes on with the next block.
void ProcessBlock(vdm_NASLib* lib, const Block& block, const int trailer[7])
{
    if (lib->runningid) {
        SkipBlock(lib->io);
        return;
    }
    ++lib->numtables;
    const int k = block.kind;
    if (block.what == VDM_NASBLOCK_NODAL1)
        vdm_NASLib_ScanNodeTable(lib, 0, lib->blockname);
    else if (block.what == VDM_NASBLOCK_ELEM && (k == 1 || (k >= 3 && k <= 8) || (k >= 10 && k <= 16) || k == 18))
        vdm_NASLib_ScanElemTable(lib, lib->blockname, k, block.family);
    else if (block.what == VDM_NASBLOCK_FLUTTER)
        vdm_NASLib_ScanFlutter(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_NODAL2)
        vdm_NASLib_ScanNodeHist(lib, 0, lib->blockname);
    else if (block.what == VDM_NASBLOCK_ELEM && (k == 2 || k == 9 || k == 17))
        vdm_NASLib_ScanElemHist(lib, lib->blockname, k, block.family);
    else if (block.what == VDM_NASBLOCK_RANDOM)
        vdm_NASLib_ScanRandomHist(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_MODALC && k == 1)
        vdm_NASLib_ScanModalContrib(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_MODALC)
        vdm_NASLib_ScanModalContribHist(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_PANELC && k == 1)
        vdm_NASLib_ScanPanelContrib(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_PANELC)
        vdm_NASLib_ScanPanelContribHist(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_BUCKLING)
        vdm_NASLib_ScanLoadFactorHist(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_ACPOWER)
        vdm_NASLib_ScanAcousticPower(lib, lib->blockname);
    else if (block.what == VDM_NASBLOCK_MATRIX && k == 3) {
        int eof = 0;
        vdm_NASLib_ReadLAMA(lib, &eof);
    }
    else if (block.what == VDM_NASBLOCK_MATRIX && k == 1) {
        int eof = 0;
        vdm_NASLib_ReadMatrix(lib, &eof);
    }
    else if (block.what == VDM_NASBLOCK_MATRIX && k == 2) {
        int eof = 0;
        vdm_NASLib_ReadModalMatrix(lib, trailer, &eof);
    }
    else
        SkipBlock(lib->io);
    if (lib->ierr) {
        vsy_ErrorReportf(kOpenName, 0, "Table dropped, name= %.8s, ierr= %d", lib->blockname, lib->ierr);
        lib->ierr = 0;
    }
}

// A superelement part with grids and no elements: one element holding all nodes.
void SuperElemElement(vdm_NASLib* lib)
{
    const int n = lib->numnodes;
    int* ids = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!ids) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kOpenName, SYS_ERROR_MEMORY, "Superelement element");
        return;
    }
    for (int i = 1; i <= n; ++i)
        vis_ConnectNodeAssoc(lib->connect, 10, 1, &i, &ids[i - 1]);
    vis_ConnectSetTopology(lib->connect, 1, 0, n, 0, 0);
    vis_ConnectSetElemNode(lib->connect, 1, ids);
    vis_ConnectSetElemAssoc(lib->connect, 0, 1, kSuperElemClass);
    vsy_Free(ids);
    lib->numelems = 1;
}

// Builds the model and defines its datasets. 0 done, 1 failed (reported), 2 interrupted.
int BuildModel(vdm_NASLib* lib)
{
    // The superelements of the part's groups become elements of it.
    vdm_NASLib_SuperElems(lib);
    if (lib->numnodes <= 0 || lib->numelems <= 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kOpenName, SYS_ERROR_OPERATION, "No nodes or elements defined");
        vsy_HashTableForEach(lib->eprops, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
        vsy_HashTableClear(lib->eprops);
        return 1;
    }
    int elem = 0, node = 0;
    vis_ConnectResolveElemNode(lib->connect, &elem, &node);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, node, kOpenName);
        return 1;
    }
    int numsys = 0;
    vsy_HashTableCount(lib->coordsys, &numsys);
    if (numsys > 0) {
        int status = 0;
        vdm_ConnectResolveCoordSys(lib->coordsys, lib->nodeids, lib->gridfun, &status);
        vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec ? 1 : 0);
        vdm_NASLib_CountDatasets(lib);
        vdm_ConnectCoordToGlobal(lib->connect, lib->coordsys);
    }
    lib->elemflags |= vdm_NASLib_ResolveElemData(lib);
    if (lib->matorients && lib->numelems > 0 && !lib->matangle)
        return 1;
    // The property cards go to their elements (rods of truss properties become trusses).
    int systems = 0;
    if (const int code = vdm_NASFil_ResolveProps(lib->propdict, lib->scalarprops, lib->eprops, lib->connect, &systems)) {
        lib->ierr = code;
        return 1;
    }
    if (systems > 0)
        lib->elemflags |= 0x4;
    vdm_NASFil_ResolveRods(lib->eprops, lib->connect, lib->numelems);
    vdm_NASLib_SuperPlace(lib);
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags,
                        kElemIds | kElemParts | lib->elemflags);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    vdm_LibraryDefUnits(lib->units, lib->library);
    vdm_LibraryDefMProp(lib->materials, lib->library);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    vdm_NASLib_DefCases(lib);
    vdm_NASLib_DefControl(lib);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        vsy_ErrorReport(kOpenName, code, "Datasets");
        return 1;
    }
    vdm_NASLib_CountDatasets(lib);
    vdm_NASLib_ScanModel(lib);
    lib->modelbuilt = 1;
    lib->openstage = VDM_NASLIB_STAGE_BUILT;
    if (vdm_NASLib_CheckInterrupt(lib))
        return 2;
    lib->openstage = VDM_NASLIB_STAGE_DONE;
    return 0;
}

// The rule of a result-bearing or model block, resolved to what the open does with it.
Block Classify(vdm_NASLib* lib, const char* name, std::int64_t datastart)
{
    Block block = {0, 0, 0};
    const vdm_NASBlockRule* rule = vdm_NASLib_BlockRule(name, lib->variant);
    if (!rule)
        return block;
    block.what = rule->what;
    block.kind = rule->kind;
    block.family = rule->family;
    if (rule->what == VDM_NASBLOCK_OES2) {
        block.what = VDM_NASBLOCK_ELEM;
        block.kind = SortOfOES2(lib->io, datastart);
    }
    return block;
}

} // namespace

const vdm_NASBlockRule* vdm_NASLib_BlockRule(const char* name, int variant)
{
    for (int i = 0; i < vdm_NASBlockRuleCount; ++i) {
        const vdm_NASBlockRule& rule = vdm_NASBlockRules[i];
        const bool match = rule.prefix > 0 ? std::strncmp(name, rule.name, static_cast<std::size_t>(rule.prefix)) == 0
                                           : IsName(name, rule.name);
        if (!match)
            continue;
        // A producer's own block is any other producer's unknown block.
        if (rule.variant != 0 && rule.variant != variant)
            return nullptr;
        return &rule;
    }
    return nullptr;
}

void vdm_NASLib_OpenOUTPUT2(vdm_NASLib* lib, std::int64_t* position, int* more)
{
    *more = 0;
    vdm_NASLibio* io = lib->io;
    std::memset(lib->versiontext, ' ', 15);
    lib->versiontext[15] = '\0';
    lib->tapeid[0] = lib->label[0] = '\0';
    int err = 0;
    vdm_NASLibioReadLabel(io, lib->date, lib->tapeid, lib->label, &lib->version, lib->versiontext, &err);
    if (err != 0) {
        lib->ierr = err;
        vsy_ErrorReport(kOpenName, err, "");
        return;
    }
    vdm_NASLibioGetParami(io, 1, &lib->wide);
    vdm_NASLibioGetParami(io, 2, &lib->swapped);
    vdm_NASLibioGetParami(io, 3, &lib->variant);

    int numnp = 0, numel = 0, maxelemnode = 0, lngelemnode = 0;
    vdm_NASLib_InitModel(lib, &numnp, &numel, &maxelemnode, &lngelemnode);
    if (lib->ierr)
        return;
    if (lib->outsidemodel) {
        lib->modelbuilt = 1;
        vdm_NASLib_ScanModel(lib);
    }
    char date[48];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", lib->date[0], lib->date[1], lib->date[2]);
    vis_GPropSetValuec(lib->gprop, 3, lib->tapeid);
    vis_GPropSetValuec(lib->gprop, 4, lib->label);
    vis_GPropSetValuec(lib->gprop, 5, "Nastran");
    vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
    vis_GPropSetValuec(lib->gprop, 8, date);
    vis_GPropSetValuei(lib->gprop, 2, VDM_NASLIB_OUTPUT2);

    lib->pass = 1;
    lib->rescan = 0;
    lib->rescanpos = 0;
    lib->needseen = 0;
    lib->numtables = 0;
    if (lib->parent)
        vdm_NASLibioSeek(io, lib->start);

    for (;;) {
        if (io->ierr) {
            lib->ierr = io->ierr;
            vsy_ErrorReport(kOpenName, io->ierr, "IO error");
            return;
        }
        const std::int64_t blockstart = vdm_NASLibioTell(io);
        char name[9];
        int trailer[7], header[4], recno = 0, end = 0;
        bool boundary = false;
        // In the second pass the part ends where the first pass found the next part.
        if (lib->pass == 2 && *more != 0 && blockstart >= *position)
            end = 1;
        else
            vdm_NASLibioReadHeader(io, name, trailer, header, &recno, &end);
        Block block = {0, 0, 0};
        if (!end) {
            lib->blockwhat = lib->blockkind = lib->blockfamily = 0;
            std::memcpy(lib->blockname, name, 9);
            if (vdm_NASLib_CheckInterrupt(lib))
                return;
            const std::int64_t datastart = vdm_NASLibioTell(io);
            if (lib->outsidemodel && IsOneOf(name, kModelBlocks)) {
                SkipBlock(io);
                continue;
            }
            if (lib->pass == 1 && IsOneOf(name, kSuperElemBlocks)) {
                if (!lib->superelem) {
                    lib->superelem = 1;
                    std::memcpy(lib->firstsename, name, 9);
                } else if (std::strncmp(name, lib->firstsename, 8) == 0) {
                    boundary = true;
                    *position = blockstart;
                    *more = lib->variant == 7 && lib->version >= 8.0f && IsName(name, "GPLS") ? header[2] : 1;
                    // A superelement id of 0 would read as "no further part".
                    if (*more == 0)
                        *more = 1;
                }
            }
            if (!boundary && (IsName(name, "EQEXIN") || IsName(name, "EQEXINS"))) {
                int eof = 0;
                vdm_NASLib_ReadEQEXIN(lib, &eof);
                if (eof && !lib->ierr && !io->ierr)
                    io->ierr = 12;
                if (lib->ierr || io->ierr)
                    block.what = VDM_NASBLOCK_SKIP;
                else
                    continue;
            } else if (!boundary) {
                block = Classify(lib, name, datastart);
                lib->blockwhat = block.what;
                lib->blockkind = block.kind;
                lib->blockfamily = block.family;
                if (block.what == VDM_NASBLOCK_SKIP) {
                    SkipBlock(io);
                } else if (block.what == VDM_NASBLOCK_MODEL) {
                    ReadModelBlock(lib, block.kind, trailer);
                    block.what = VDM_NASBLOCK_SKIP;
                }
            }
            if (lib->ierr) {
                vsy_ErrorReport(kOpenName, lib->ierr, lib->errtext);
                return;
            }
            if (io->ierr) {
                lib->ierr = io->ierr;
                vsy_ErrorReport(kOpenName, io->ierr, "IO error");
                return;
            }
            if (block.what == VDM_NASBLOCK_SKIP && !boundary)
                continue;
        }

        // The block (or the end of the part) needs the model.
        if (lib->pass == 1) {
            if (!lib->modelbuilt && lib->superelem && lib->numnodes > 0 && lib->numelems == 0) {
                SuperElemElement(lib);
                if (lib->ierr)
                    return;
            }
            if (!lib->modelbuilt && (end || boundary || (lib->numnodes > 0 && lib->numelems > 0))) {
                if (BuildModel(lib) != 0)
                    return;
            }
            if (!end && !boundary && !lib->needseen) {
                lib->needseen = 1;
                lib->rescanpos = blockstart;
                if (!lib->modelbuilt)
                    lib->rescan = 1;
            }
            if (end || boundary) {
                if (!lib->rescan)
                    break;
                // The deferred blocks, once, now that the model is built.
                lib->pass = 2;
                lib->rescan = 0;
                vdm_NASLibioSeek(io, lib->rescanpos);
                continue;
            }
            if (lib->rescan)
                SkipBlock(io);
            else
                ProcessBlock(lib, block, trailer);
        } else {
            if (end)
                break;
            ProcessBlock(lib, block, trailer);
        }
    }
    vdm_NASLib_LinkRotationAngles(lib);
    vdm_NASLib_CountDatasets(lib);
}
