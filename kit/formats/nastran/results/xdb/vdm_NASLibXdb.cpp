// The XDB open: the three directory walks, the support entities (time and frequency
// lists, eigenvalues, node pools, ply tables, equivalence tables), the model finishing,
// constraints and loads; the reading of the model datasets; the close.
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdb.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdbResult.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kOpen = "vdm_NASLibOpen";

// Node associations of the XDB model.
enum { kAssocInternal = 37, kAssocFluid = 39 };
// Set dataset identifiers.
enum { kElemSetId = 1019, kNodeSetId = 1021 };
// Model dataset flags (kit/datasets/vdm_LibraryDef.h).
enum {
    // Node flags for vdm_LibraryDefModel: FinishModel chooses one of the two by lib->doubleprec.
    // The element flags below are OR-ed together there, one bit group for each kind of data the
    // model actually collected.
    kNodeFlags = 3,
    kNodeFlagsDouble = 19,
    kElemIds = 0x1,
    kElemSysVectors = 0x2,
    kElemMatVectors = 0x8,
    kElemCodes = 0x10,
    kElemTwoD = 0x20,
    kElemEnds = 0xc0,
    kElemParts = 0x400,
    kElemOrientNodes = 0x1000,
    kElemThickness = 0x2800,
    kElemShellOffsets = 0x10000,
    kElemOffsetVectors = 0x20000
};
// Identifiers the library fills itself.
enum {
    // These dataset identifiers are answered by the last branch of vdm_NASLib_ReadXDB when
    // vdm_DatasetReadModel reports that it served none of them.
    kParameters = 1012,
    kTexts = 1013,
    kElemSystems = 1018,
    kMatVectors = 1061,
    kOffsetVectors = 1052,
    kThickness = 1050,
    kFiberBottom = 1053,
    kFiberTop = 1054,
    kShellOffset = 1055
};
// Load types.
enum { kForce = 1, kMoment = 2 };

// Compares at most 8 bytes, so the blank-padded 8-character entity names match exactly. strncmp
// stops early at a zero byte common to both strings.
bool Is(const char* name, const char* word)
{
    return std::strncmp(name, word, 8) == 0;
}

// Linear scan of a fixed table through Is; the first match returns true.
template <std::size_t N> bool IsOneOf(const char* name, const char* const (&words)[N])
{
    for (const char* w : words)
        if (Is(name, w))
            return true;
    return false;
}

const char* const kProperties[] = {"PSHEAR  ", "PTUBE   ", "PSHELL  ", "PBAR    ", "PBEAM   ",
                                   "PBUSH   ", "PHBDY   ", "PSOLID  ", "PROD    ", "PDAMP   ",
                                   "PELAS   ", "PMASS   ", "PGAP    ", "PVISC   ", "PWELD   "};
const char* const kMaterials[] = {"MAT1    ", "MAT2    ", "MAT3    ", "MAT4    ",
                                  "MAT5    ", "MAT8    ", "MAT9    ", "MAT10   "};
// Element entities handled in the first walk; each goes to vdm_NASLib_xdbElements with the type
// number vdm_NASLib_xdbElem gives for its name.
const char* const kFirstWalkElems[] = {
    "CHEX    ", "CPEN    ", "CTET    ", "CROD    ", "CSHR    ", "CTUB    ", "CVISC   ", "RJOINT  ",
    "CPLT    ", "RBAR    ", "RROD    ", "RTRPLT  ", "CMASS1  ", "CMASS2  ", "CMASS3  ", "CMASS4  ",
    "CBAR    ", "CBEM    ", "CBM3    ", "CBEN    ", "CGAP    ", "CBUSH   ", "CBUSH1D ", "CFASTP  ",
    "CQUAD   ", "CQUADX  ", "CQD4    ", "CQD8    ", "CQDR    ", "CTR3    ", "CTR6    ", "CTRR    ",
    "CTX6    ", "CCON    ", "CDAMP1  ", "CDAMP2  ", "CDAMP3  ", "CDAMP4  ", "CELAS1  ", "CELAS2  ",
    "CELAS3  ", "CELAS4  ", "CONM1   ", "CONM2   ", "CWELD   ", "CWELDP  "};

// Records the code in lib->ierr as well as reporting it, because callers test lib->ierr to stop
// the open.
void Report(vdm_NASLib* lib, int code, const char* text)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, text);
}

void InvalidFile(vdm_NASLib* lib)
{
    lib->ierr = SYS_ERROR_FILE;
    vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid XDB file= %s", lib->filename);
}

// Opens the current entity's records; a failing stream ends the open with a message.
template <typename Fn> int EachRecord(vdm_NASLib* lib, int words, Fn fn)
{
    // Each record's first `words` words are read twice into w[1..words] and d[1..words], once as
    // integers and once as reals, so word k is w[k] or d[k] and index 0 is unused. `words` must
    // stay at most 31. A status of 0 ends the walk normally. A negative status is reported as an
    // invalid entity. A nonzero code from fn stops the walk, leaves the rest of the records unread
    // and is passed back unchanged.
    vdm_NASLibXdb* x = lib->xdb;
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid XDB entity= %s", x->name);
        return 1;
    }
    int w[32];
    double d[32];
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status == 0)
            return 0;
        if (status < 0) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid XDB entity= %s", x->name);
            return 1;
        }
        vdm_NASxdbioRecordInts(x->io, 1, words, w + 1);
        vdm_NASxdbioRecordReals(x->io, 1, words, d + 1);
        if (const int code = fn(w, d))
            return code;
    }
}

// Largest index a by-mode or by-state vector takes: no more entries than the file has words.
int IndexLimit(vdm_NASLib* lib)
{
    // Example: a 4000-byte file with 4-byte words gives 1000. The result is clamped to 0x3FFFFFFF
    // so that it fits in an int and doubling stays within range.
    const std::int64_t words = lib->xdb->io->size / lib->xdb->io->wordsize;
    return words > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(words);
}

// Sets entry i of a growable float vector (index 0 unused; room entries held); false without
// memory. The vector grows by doubling, so entries set in rising order cost linear time.
bool SetFloat(vdm_NASLib* lib, float** vec, int* count, int* room, int i, float value)
{
    // An index outside 1..IndexLimit is ignored but still counts as success, so a bad mode or
    // state number in the file is dropped without an error.
    if (i < 1 || i > IndexLimit(lib))
        return true;
    if (i >= *room) {
        // Example: room 0 and i = 100 gives 64 first; that is still not above 100, so the vector
        // is sized to 101. New entries are zeroed, which makes gaps below `count` read as 0.
        std::int64_t grown = *room > 0 ? 2 * static_cast<std::int64_t>(*room) : 64;
        if (grown <= i)
            grown = static_cast<std::int64_t>(i) + 1;
        float* more = static_cast<float*>(vsy_ReallocArray(*vec, grown, sizeof(float)));
        if (!more)
            return false;
        for (std::int64_t k = *room; k < grown; ++k)
            more[k] = 0.0f;
        *vec = more;
        *room = static_cast<int>(grown);
    }
    // `count` is the highest index ever set, not the number of entries set.
    if (i > *count)
        *count = i;
    (*vec)[i] = value;
    return true;
}

int Memory(vdm_NASLib* lib, const char* what)
{
    Report(lib, SYS_ERROR_MEMORY, what);
    return 1;
}

int TimeList(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 13, [&](const int*, const double* d) -> int {
        // The tolerance value is word 13 and the times start at word 14. Each record restarts
        // numtimes at 0, so the times of the last record are kept. Entries above that record's
        // length stay in the buffer but lie beyond numtimes.
        x->tolvalue = static_cast<float>(d[13]);
        int length = 0;
        vdm_NASxdbioRecordLength(x->io, &length);
        const int n = length - 13;
        x->numtimes = 0;
        for (int k = 1; k <= n && k <= IndexLimit(lib); ++k) {
            float t = 0.0f;
            vdm_NASxdbioRecordFloats(x->io, 13 + k, 1, &t);
            if (!SetFloat(lib, &x->times, &x->numtimes, &x->timesroom, k, t))
                return Memory(lib, "Time list");
        }
        return 0;
    });
}

int FrequencyList(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    bool first = true;
    // Only the first record is used. EachRecord still reads the remaining records, and `first`
    // makes the lambda ignore them.
    return EachRecord(lib, 1, [&](const int*, const double*) -> int {
        if (!first)
            return 0;
        first = false;
        int length = 0;
        vdm_NASxdbioRecordLength(x->io, &length);
        // Frequencies start at word 14 and run to the record length. For example, a length of 20
        // gives 7 entries.
        for (int k = 1; 13 + k <= length && k <= IndexLimit(lib); ++k) {
            float f = 0.0f;
            vdm_NASxdbioRecordFloats(x->io, 13 + k, 1, &f);
            if (!SetFloat(lib, &x->frequencies, &x->numfrequencies, &x->frequenciesroom, k, f))
                return Memory(lib, "Frequency list");
        }
        return 0;
    });
}

int Eigenvalues(vdm_NASLib* lib, bool complex)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 5, [&](const int* w, const double* d) -> int {
        const int m = w[1];
        // The mode number is capped at half the limit because the complex case writes entries 2m-1
        // and 2m.
        if (m <= 0 || m > IndexLimit(lib) / 2)
            return 0;
        bool ok = true;
        if (complex) {
            // A complex mode stores real and imaginary parts as a pair, and its frequency is
            // |imaginary| / 2π. Example: mode 3 with imaginary part 62.83 fills eigenvalue entries
            // 5 and 6 and sets frequency 3 to about 10. The && chain stops at the first failed
            // growth.
            ok = SetFloat(lib, &x->eigenvalues, &x->numeigenvalues, &x->eigenvaluesroom, 2 * m - 1, static_cast<float>(d[3])) &&
                 SetFloat(lib, &x->eigenvalues, &x->numeigenvalues, &x->eigenvaluesroom, 2 * m, static_cast<float>(d[4])) &&
                 SetFloat(lib, &x->frequencies, &x->numfrequencies, &x->frequenciesroom, m,
                          static_cast<float>((d[4] < 0 ? -d[4] : d[4]) / 6.283185307179586));
        } else {
            // A real mode stores its eigenvalue from word 3 and its frequency directly from word
            // 5.
            ok = SetFloat(lib, &x->eigenvalues, &x->numeigenvalues, &x->eigenvaluesroom, m, static_cast<float>(d[3])) &&
                 SetFloat(lib, &x->frequencies, &x->numfrequencies, &x->frequenciesroom, m, static_cast<float>(d[5]));
        }
        return ok ? 0 : Memory(lib, "Eigenvalues");
    });
}

int NodePools(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 15, [&](const int* w, const double* d) -> int {
        void* found = nullptr;
        // Pools are keyed by word 1. If the key appears again, the first record is kept and later
        // ones are skipped.
        vsy_HashTableLookup(x->pools, w[1], &found);
        if (found)
            return 0;
        vdm_NASLibXdbPool* p = static_cast<vdm_NASLibXdbPool*>(vsy_Malloc(sizeof(vdm_NASLibXdbPool)));
        if (!p)
            return Memory(lib, "RBEPOOL");
        // A pool record holds a link in word 2, a real in word 3 and twelve ids in words 4..15,
        // which is why 15 words are read.
        p->next = w[2];
        p->value = d[3];
        for (int k = 0; k < 12; ++k)
            p->ids[k] = w[4 + k];
        vsy_HashTableInsert(x->pools, w[1], p);
        return 0;
    });
}

int PlyTables(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 17, [&](const int* w, const double* d) -> int {
        void* found = nullptr;
        vsy_HashTableLookup(x->plies, w[1], &found);
        if (found)
            return 0;
        vdm_NASLibXdbPlies* p = static_cast<vdm_NASLibXdbPlies*>(vsy_Malloc(sizeof(vdm_NASLibXdbPlies)));
        if (!p)
            return Memory(lib, "PCOMPEXT");
        p->next = w[2];
        // Five plies, three words each: material, thickness, angle. Ply k uses words 3+3k, 4+3k
        // and 5+3k; for k = 4 that is words 15, 16 and 17, hence the 17 words read.
        for (int k = 0; k < 5; ++k) {
            p->mids[k] = w[3 + 3 * k];
            p->thick[k] = d[4 + 3 * k];
            p->angle[k] = d[5 + 3 * k];
        }
        vsy_HashTableInsert(x->plies, w[1], p);
        return 0;
    });
}

int ElemEquivalence(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 2, [&](const int* w, const double*) -> int {
        const int e = w[1], c = w[2];
        // Element ids of zero or below are skipped.
        if (e <= 0)
            return 0;
        // The element-to-code table is created on the first valid record only.
        if (!x->elemcodes && !(x->elemcodes = vsy_IntHashBegin()))
            return Memory(lib, "EQEXINE");
        vsy_IntHashInsert(x->elemcodes, e, c);
        // Codes are grouped by their last two decimal digits; for example, code 1234 goes to table
        // 34. ElementKeys later matches these groups against element-type numbers.
        const int type = c % 100;
        void* found = nullptr;
        vsy_HashTableLookup(x->equiv, type, &found);
        vsy_IntHash* table = static_cast<vsy_IntHash*>(found);
        if (!table) {
            table = vsy_IntHashBegin();
            if (!table)
                return Memory(lib, "EQEXINE");
            vsy_HashTableInsert(x->equiv, type, table);
        }
        vsy_IntHashInsert(table, e, c);
        return 0;
    });
}

// One "EQEXING " pair once the factor is known.
void GridPair(vdm_NASLib* lib, int g, int c, int factor)
{
    // Example: factor 10 and code 537 give internal number 53 and kind 7. Only kind 1 adds a grid
    // point; any other kind adds a scalar point.
    const int internal = c / factor, kind = c % factor;
    int node = 0;
    vis_IdTranIndex(lib->nodeids, g, &node);
    // An id not yet in the model is added at the origin with the next index. This is skipped when
    // the connectivity was given before the open, and also once the node count has reached
    // INT_MAX.
    if (node == 0) {
        if (lib->outsidemodel)
            return;
        if (lib->numnodes == 0x7FFFFFFF)
            return;
        node = lib->numnodes + 1;
        const double origin[3] = {0.0, 0.0, 0.0};
        vdm_NASFil_AddNode(lib->connect, node, kind == 1 ? VDM_NASFIL_GRIDPOINT : VDM_NASFIL_SCALARPOINT, g, 0,
                           origin, 0, 0, 0);
        vis_IdTranSetId(lib->nodeids, node, g);
        lib->numnodes = node;
    }
    vis_ConnectSetNodeAssoc(lib->connect, kAssocInternal, node, internal);
}

int GridEquivalence(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    int factor = 0;
    // The pending buffer holds pairs (id, code) seen before the record with id 0 that carries the
    // factor. pendingroom counts pairs, so the array holds twice that many ints.
    x->numpending = 0;
    const int result = EachRecord(lib, 2, [&](const int* w, const double*) -> int {
        const int g = w[1], c = w[2];
        if (g < 0)
            return 0;
        // When the factor record arrives, every buffered pair is resolved in order and the buffer
        // is emptied. A later id-0 record replaces the factor for the records that follow it.
        if (g == 0) {
            // A factor below 1 would divide by zero.
            factor = c >= 1 ? c : 1;
            for (int k = 0; k < x->numpending; ++k)
                GridPair(lib, x->pending[2 * k], x->pending[2 * k + 1], factor);
            x->numpending = 0;
            return 0;
        }
        if (factor > 0) {
            GridPair(lib, g, c, factor);
            return 0;
        }
        if (x->numpending == x->pendingroom) {
            const int room = x->pendingroom > 0 ? 2 * x->pendingroom : 256;
            int* grown = static_cast<int*>(vsy_ReallocArray(x->pending, 2 * static_cast<std::int64_t>(room), sizeof(int)));
            if (!grown)
                return Memory(lib, "EQEXING");
            x->pending = grown;
            x->pendingroom = room;
        }
        x->pending[2 * x->numpending] = g;
        x->pending[2 * x->numpending + 1] = c;
        ++x->numpending;
        return 0;
    });
    // Pairs still buffered at the end mean no factor record was found. This is an error only if
    // the walk itself succeeded.
    if (result == 0 && x->numpending > 0) {
        Report(lib, SYS_ERROR_FILE, "Invalid EQEXING block. ifact not defined");
        return 1;
    }
    return result;
}

int FirstWalkEntry(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    const char* name = x->name;
    // Dispatch on the entity name. Names not listed here return 0 and their records are not
    // opened. Entities are met in directory order, so a handler must not depend on another
    // first-walk entity already having been read.
    if (Is(name, "TOL     "))
        return TimeList(lib);
    if (Is(name, "SUBCTITL"))
        return vdm_NASLib_xdbSubcaseTitles(lib) != 0 ? Memory(lib, "SUBCTITL") : 0;
    // The subcase entity's name ends in a zero byte, not a blank.
    if (std::memcmp(name, "SUBCASE", 8) == 0)
        return vdm_NASLib_xdbSubcases(lib) != 0 ? Memory(lib, "SUBCASE") : 0;
    if (Is(name, "CSTM    "))
        return vdm_NASLib_xdbCoordSys(lib);
    if (Is(name, "LAMA    "))
        return Eigenvalues(lib, false);
    if (Is(name, "LAMC    ")) {
        // The complex flag is set before the records are read, so it holds even if reading fails
        // partway.
        x->complexeig = 1;
        return Eigenvalues(lib, true);
    }
    if (Is(name, "FOL     "))
        return FrequencyList(lib);
    if (Is(name, "GRIDX   "))
        return vdm_NASLib_xdbGrid(lib, 1);
    if (Is(name, "GRID    "))
        return vdm_NASLib_xdbGrid(lib, 2);
    if (IsOneOf(name, kFirstWalkElems))
        return vdm_NASLib_xdbElements(lib, vdm_NASLib_xdbElem(name));
    if (IsOneOf(name, kProperties))
        return vdm_NASLib_xdbProperty(lib);
    if (IsOneOf(name, kMaterials))
        return vdm_NASLib_xdbMaterial(lib);
    if (Is(name, "RBEPOOL "))
        return NodePools(lib);
    if (Is(name, "PCOMPEXT"))
        return PlyTables(lib);
    if (Is(name, "EQEXINE "))
        return ElemEquivalence(lib);
    if (Is(name, "EQEXING "))
        return GridEquivalence(lib);
    return 0;
}

// These entities are handled in a separate, later walk, so everything the first walk stores
// (nodes, elements, properties, pools, ply tables) is complete when they are read.
int SecondWalkEntry(vdm_NASLib* lib)
{
    const char* name = lib->xdb->name;
    if (Is(name, "RBE1    ") || Is(name, "RBE2    ") || Is(name, "RBE3    "))
        return vdm_NASLib_xdbRigid(lib);
    if (Is(name, "PCOMP   "))
        return vdm_NASLib_xdbPCOMP(lib);
    if (Is(name, "CHBDYE  ") || Is(name, "CHBDYG  ") || Is(name, "CHBDYP  "))
        return vdm_NASLib_xdbBoundary(lib);
    return 0;
}

// Walks the directory; fn handles each entry. 0, or what ended the walk.
template <typename Fn> int Walk(vdm_NASLib* lib, Fn fn)
{
    vdm_NASLibXdb* x = lib->xdb;
    // Each walk restarts from the first directory entry, so the three walks can be run one after
    // another over the same directory.
    if (vdm_NASxdbioFirstEntry(x->io) != 0) {
        InvalidFile(lib);
        return 1;
    }
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextEntry(x->io, x->name, &status);
        if (status == 0)
            return 0;
        if (status < 0) {
            InvalidFile(lib);
            return 1;
        }
        // Group, subcase and analysis of the entry are stored in lib->xdb before fn runs, and the
        // record handlers read them from there.
        vdm_NASxdbioEntryGroup(x->io, &x->group);
        vdm_NASxdbioEntrySubcase(x->io, &x->subcase);
        vdm_NASxdbioEntryAnalysis(x->io, &x->analysis);
        if (const int code = fn())
            return code;
    }
}

vis_CoordSys* System(vdm_NASLib* lib, int cid)
{
    void* found = nullptr;
    // A system id of 0 returns null without a lookup, so callers treat 0 as "no transform".
    if (cid != 0)
        vsy_HashTableLookup(lib->coordsys, cid, &found);
    return static_cast<vis_CoordSys*>(found);
}

int NodeOf(vdm_NASLib* lib, int id)
{
    int node = 0;
    if (id > 0)
        vis_IdTranIndex(lib->nodeids, id, &node);
    // Ids of zero or below, unknown ids, and indices outside 1..numnodes all map to 0. Callers use
    // 0 to skip the record.
    return node > 0 && node <= lib->numnodes ? node : 0;
}

int Constraints(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // When the connectivity was given before the open, records are still walked but no restraints
    // are set.
    const bool build = !lib->outsidemodel;
    return EachRecord(lib, 7, [&](const int* w, const double* d) -> int {
        if (!build)
            return 0;
        const int node = NodeOf(lib, w[1]);
        if (node == 0)
            return 0;
        vis_RCase* rcase = nullptr;
        // The restraint case for the entry's group comes from vdm_HashGetRCase; a null result is
        // reported as out of memory.
        vdm_HashGetRCase(x->rcases, x->group, &rcase);
        if (!rcase)
            return Memory(lib, "Restraint case");
        // Words 2..7 are six components; -1 marks a component as not constrained. Component k-1
        // (1..6) gets the real in the same word, d[k].
        for (int k = 2; k <= 7; ++k)
            if (w[k] != -1)
                vis_RCaseSetSPCdv(rcase, node, k - 1, 2, &d[k], 0);
        return 0;
    });
}

int Temperatures(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // Only analysis 5 is read here, the same value for which ThirdWalkEntry sets lib->thermal. The
    // value in word 2 is stored as component 7.
    if (x->analysis != 5)
        return 0;
    return EachRecord(lib, 2, [&](const int* w, const double* d) -> int {
        const int node = NodeOf(lib, w[1]);
        if (node == 0)
            return 0;
        vis_RCase* rcase = nullptr;
        vdm_HashGetRCase(x->rcases, x->group, &rcase);
        if (!rcase)
            return Memory(lib, "Restraint case");
        const float t = static_cast<float>(d[2]);
        vis_RCaseSetSPC(rcase, node, 7, 2, &t, 0);
        return 0;
    });
}

int Loads(vdm_NASLib* lib, int type)
{
    vdm_NASLibXdb* x = lib->xdb;
    return EachRecord(lib, 6, [&](const int* w, const double* d) -> int {
        const int node = NodeOf(lib, w[1]);
        if (node == 0)
            return 0;
        // The direction in words 4..6 is scaled by word 3. Example: scale 2 and direction (1, 0,
        // 0) give (2, 0, 0).
        double v[3] = {d[4] * d[3], d[5] * d[3], d[6] * d[3]};
        if (w[2] != 0) {
            vis_CoordSys* cs = System(lib, w[2]);
            if (!cs) {
                // A load in a system the database does not define: that one entity is passed
                // over (its other loads would be wrong in part).
                vsy_ErrorReportf(kOpen, SYS_ERROR_NULLOBJECT, "Undefined coordinate system= %d, entity= %s",
                                 w[2], x->name);
                // Code 2 ends this entity's records early. ThirdWalkEntry turns 2 into success so
                // that the walk goes on.
                return 2;
            }
            double at[3], m[9], g[3];
            // The matrix comes from the node's coordinates, so position-dependent systems
            // transform correctly. The loop multiplies by the transpose of m: g[i] sums
            // v[j]·m[3j+i].
            vis_ConnectCoordsdv(lib->connect, 1, &node, at);
            vis_CoordSysGlobalToLocal(cs, at, m);
            for (int i = 0; i < 3; ++i)
                g[i] = v[0] * m[i] + v[1] * m[3 + i] + v[2] * m[6 + i];
            std::memcpy(v, g, sizeof g);
        }
        vis_LCase* lcase = nullptr;
        // The load case depends on lib->gridfun as well as the entry's group; a null result is
        // reported as out of memory.
        vdm_HashGetLCase(x->lcases, lib->gridfun, x->group, &lcase);
        if (!lcase)
            return Memory(lib, "Load case");
        vis_LCaseAddConcdv(lcase, node, type, v);
        return 0;
    });
}

int ThirdWalkEntry(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // Subcase 0 is treated as subcase 1, so every result and set is filed under a positive
    // subcase.
    if (x->subcase == 0)
        x->subcase = 1;
    // Each entry rewrites soltype and may set thermal, so the values left after the walk come from
    // the last entry's analysis.
    switch (x->analysis) {
    case 2: lib->soltype = 4; break;
    case 3: lib->soltype = 6; break;
    case 4: lib->soltype = 2; break;
    case 5: lib->soltype = 1; lib->thermal = 1; break;
    case 6: lib->soltype = 3; break;
    case 7: lib->soltype = 7; break;
    default: lib->soltype = 1; break;
    }
    const char* name = x->name;
    int code = 0;
    if (Is(name, "SPC     ") || Is(name, "SPC1    ") || Is(name, "SPCD    "))
        code = Constraints(lib);
    else if (Is(name, "FORCE   "))
        code = Loads(lib, kForce);
    else if (Is(name, "MOMENT  "))
        code = Loads(lib, kMoment);
    else if (Is(name, "TEMP    "))
        code = Temperatures(lib);
    else if (Is(name, "GPFP    "))
        code = vdm_NASLib_xdbGPFPositions(lib, x->subcase) != 0 ? Memory(lib, "GPFP") : 0;
    else if (Is(name, "GPFV    "))
        vdm_NASLib_xdbScanGPFV(lib, x->subcase);
    else
        for (int row = vdm_NASLib_xdbRow(name, 0); row >= 0; row = vdm_NASLib_xdbRow(name, row + 1))
            vdm_NASLib_xdbScanResult(lib, x->subcase, row);
    // A load entity in an undefined system is passed over with its warning.
    return code == 2 ? 0 : code;
}

// Ends every stored object, then the table, and nulls the pointer, so a second call on the same
// table does nothing. CloseXDB relies on this after ElementKeys has already ended `equiv`.
void EndHashObjects(vsy_HashTable*& table, void (*end)(void*))
{
    if (!table)
        return;
    vsy_HashTableForEach(table, end);
    vsy_HashTableEnd(table);
    table = nullptr;
}

void FreeObject(void* p)
{
    vsy_Free(p);
}

void EndIntHash(void* p)
{
    vsy_IntHashEnd(static_cast<vsy_IntHash*>(p));
}

void EndIdTran(void* p)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(p));
}

void EndRCase(void* p)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(p));
}

void EndLCase(void* p)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(p));
}

// Nulls the pointer even when it was already null, which keeps repeated closes harmless.
void EndConcat(vsy_Concat*& c)
{
    if (c)
        vsy_ConcatEnd(c);
    c = nullptr;
}

bool Setup(vdm_NASLib* lib)
{
    // lib->xdb is set before any container is created. If one creation fails, CloseXDB can still
    // end the ones that were made, because the zeroed structure leaves the rest null.
    vdm_NASLibXdb* x = static_cast<vdm_NASLibXdb*>(vsy_Malloc(sizeof(vdm_NASLibXdb)));
    if (!x) {
        Memory(lib, "Creation Failure");
        return false;
    }
    std::memset(x, 0, sizeof *x);
    lib->xdb = x;
    x->io = vdm_NASxdbioBegin();
    x->propdict = vsy_DictionaryBegin();
    x->scalarprops = vsy_DictionaryBegin();
    x->pools = vsy_HashTableBegin();
    x->plies = vsy_HashTableBegin();
    x->equiv = vsy_HashTableBegin();
    x->elemkeys = vsy_IntHashBegin();
    x->nodegroups = vsy_HashTableBegin();
    x->elemgroups = vsy_HashTableBegin();
    x->rcases = vsy_HashTableBegin();
    x->lcases = vsy_HashTableBegin();
    if (!x->io || !x->propdict || !x->scalarprops || !x->pools || !x->plies || !x->equiv || !x->elemkeys ||
        !x->nodegroups || !x->elemgroups || !x->rcases || !x->lcases) {
        Memory(lib, "Creation Failure");
        return false;
    }
    return true;
}

// Element keys (equivalence code -> element index) from the element-type numbers.
void ElementKeys(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // Stops at elemtyperoom so that a type table shorter than the element count is never read past
    // its end. Elements with a negative type are skipped.
    for (int e = 1; e <= lib->numelems && e <= x->elemtyperoom; ++e) {
        const int type = x->elemtypes[e - 1];
        if (type < 0)
            continue;
        void* found = nullptr;
        vsy_HashTableLookup(x->equiv, type, &found);
        if (!found)
            continue;
        int id = 0, c = 0;
        vis_IdTranGetId(lib->elemids, e, &id);
        // The per-type table maps a user element id to its code. A nonzero code is recorded as
        // code → element index for later result lookup.
        vsy_IntHashLookup(static_cast<vsy_IntHash*>(found), id, &c);
        if (c != 0)
            vsy_IntHashInsert(x->elemkeys, c, e);
    }
    // The per-type tables are no longer needed once the keys exist, so they are released here
    // rather than at close.
    EndHashObjects(x->equiv, EndIntHash);
}

// Fluid elements: those whose property's material has a fluid value; their nodes are marked.
void FluidElements(vdm_NASLib* lib)
{
    for (int e = 1; e <= lib->numelems; ++e) {
        int pid = 0;
        // The material id is the property's integer value 0, and a material counts as fluid when
        // flag 28 is set. Any missing link along the way (no property, no material) counts the
        // element as structural.
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PROPERTY, 1, &e, &pid);
        void* prop = nullptr;
        if (pid != 0)
            vsy_HashTableLookup(lib->eprops, pid, &prop);
        int mid = 0;
        if (prop)
            vis_EPropValueInteger(static_cast<vis_EProp*>(prop), 0, &mid);
        void* mat = nullptr;
        if (mid != 0)
            vsy_HashTableLookup(lib->materials, mid, &mat);
        int flag = 0;
        if (mat)
            vis_MPropValueFlag(static_cast<vis_MProp*>(mat), 28, &flag);
        if (!flag) {
            ++lib->xdb->numstruct;
            continue;
        }
        ++lib->xdb->numfluid;
        int n = 0;
        int nodes[64];
        vis_ConnectElemNum(lib->connect, 1, e, &n);
        // Elements with more than 64 nodes are still counted as fluid, but their nodes are not
        // marked, because the local array holds 64.
        if (n <= 0 || n > 64)
            continue;
        vis_ConnectElemNode(lib->connect, e, &n, nodes);
        for (int k = 0; k < n; ++k)
            if (nodes[k] > 0)
                vis_ConnectSetNodeAssoc(lib->connect, kAssocFluid, nodes[k], 1);
    }
}

// The elements of a connectivity given before the open: their element-type numbers from
// the card names they carry. False without memory (reported).
bool GivenElementTypes(vdm_NASLib* lib)
{
    for (int e = lib->numelems; e >= 1; --e) {
        int words[2] = {0, 0};
        // The card name is held as two integer associations, 4 bytes each, copied into one 8-byte
        // buffer without a terminator.
        vis_ConnectElemAssoc(lib->connect, VDM_NASFIL_ASSOC_NAMEA, 1, &e, &words[0]);
        vis_ConnectElemAssoc(lib->connect, VDM_NASFIL_ASSOC_NAMEB, 1, &e, &words[1]);
        char card[8];
        std::memcpy(card, words, sizeof card);
        // The last element first, so that the table is sized once.
        if (!vdm_NASLib_xdbSetElemType(lib, e, vdm_NASLib_xdbCardElemType(card))) {
            Memory(lib, "Element types");
            return false;
        }
    }
    return true;
}

int FinishModel(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // A connectivity given before the open gets its element types first, so ElementKeys can use
    // them.
    if (lib->outsidemodel && !GivenElementTypes(lib))
        return 1;
    // With no nodes or elements the properties are ended here, because the rest of the finish
    // never runs.
    if (lib->numnodes <= 0 || lib->numelems <= 0) {
        Report(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
        vdm_NASFil_PropEndAll(x->propdict, x->scalarprops);
        return 1;
    }
    if (!lib->outsidemodel) {
        int elem = 0, nodeid = 0;
        // Maps element node ids to node indices. The first element with an undefined node, and
        // that node's id, go into the report.
        vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
        if (elem != 0) {
            lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kOpen);
            return 1;
        }
    }
    ElementKeys(lib);
    int status = 0;
    // Coordinate systems must be resolved before coordinates, orientations, offsets and properties
    // are converted with them below.
    vdm_ConnectResolveCoordSys(lib->coordsys, lib->nodeids, lib->gridfun, &status);
    if (status != 0) {
        Report(lib, SYS_ERROR_OPERATION, "Resolve coordinate systems");
        return 1;
    }
    if (!lib->outsidemodel) {
        vdm_ConnectCoordToGlobal(lib->connect, lib->coordsys);
        vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec ? 1 : 0);
        vdm_NASFil_ResolveBeamOrient(x->beamorients, lib->connect, lib->coordsys);
        vdm_NASFil_ResolveOffsets(x->beamoffsets, lib->connect, lib->coordsys);
        vdm_NASFil_ResolveMatOrient(x->matorients, lib->connect, lib->coordsys, nullptr);
        int systems = 0;
        if (const int code =
                vdm_NASFil_ResolveProps(x->propdict, x->scalarprops, lib->eprops, lib->connect, &systems)) {
            lib->ierr = code;
            return 1;
        }
        if (x->numrods > 0)
            vdm_NASFil_ResolveRods(lib->eprops, lib->connect, lib->numelems);
        // The element flags start from the bits every model gets plus the orientation bits already
        // collected. Each later test adds bits only for data the walks actually stored.
        int elemflags = kElemIds | kElemCodes | kElemParts | x->orientflags;
        // Also while no element set the kind (still -1).
        if (lib->twodkind != 0)
            elemflags |= kElemTwoD;
        if (x->shellthick) {
            elemflags |= kElemThickness;
            if (x->shelloffset)
                elemflags |= kElemShellOffsets;
        }
        if (x->beamoffsets)
            elemflags |= kElemOffsetVectors;
        if (x->beamorients)
            elemflags |= kElemSysVectors;
        if (x->orientnode)
            elemflags |= kElemOrientNodes;
        if (x->weld)
            elemflags |= kElemEnds;
        vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags, elemflags);
    }
    if (x->numelemgroups > 0)
        vdm_LibraryDefSet(x->elemgroups, lib->library, kElemSetId);
    if (x->numnodegroups > 0)
        vdm_LibraryDefSet(x->nodegroups, lib->library, kNodeSetId);
    // From here on, -1 (no element set the kind) reads as 0, so the parameter dataset never
    // reports -1.
    if (lib->twodkind == -1)
        lib->twodkind = 0;
    if (lib->twodkind != 0) {
        lib->dimension = 2;
        vis_GPropSetValuei(lib->gprop, 1, lib->twodkind);
    }
    if (!lib->outsidemodel) {
        vdm_LibraryDefMProp(lib->materials, lib->library);
        vis_GPropSetValuec(lib->gprop, 5, "Nastran");
        vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
        vis_GPropSetValuei(lib->gprop, 2, VDM_NASLIB_XDB);
        vdm_LibraryDefGProp(lib->gprop, lib->library);
        vdm_LibraryDefEProp(lib->eprops, lib->library);
    }
    // Runs after the properties and materials are complete, since it follows property → material
    // links.
    FluidElements(lib);
    // Errors from the vdm_LibraryDef calls above are collected on the library and checked once
    // here.
    if (const int code = vsy_ObjectError(lib->library)) {
        Report(lib, code, "Datasets");
        return 1;
    }
    vdm_NASLib_CountDatasets(lib);
    return 0;
}

} // namespace

void vdm_NASLib_OpenXDB(vdm_NASLib* lib)
{
    // The header texts are blank-filled and terminated before any read, so a file that fails early
    // still leaves printable fields.
    lib->variant = 2;
    lib->analysisclass = 1;
    lib->thermal = 0;
    std::memset(lib->versiontext, ' ', 15);
    lib->versiontext[15] = '\0';
    std::memset(lib->tapeid, ' ', 28);
    lib->tapeid[28] = '\0';
    std::memset(lib->label, ' ', 8);
    lib->label[8] = '\0';
    // Releases any state from an earlier open, so opening twice does not leak.
    vdm_NASLib_CloseXDB(lib);
    if (!Setup(lib))
        return;
    vdm_NASLibXdb* x = lib->xdb;
    int status = 1;
    vdm_NASxdbioOpen(x->io, lib->filename, lib->versiontext, &status);
    if (status != 0) {
        InvalidFile(lib);
        return;
    }
    int numnp = 0, numel = 0, maxelemnode = 0, lngelemnode = 0;
    vdm_NASLib_InitModel(lib, &numnp, &numel, &maxelemnode, &lngelemnode);
    // Every failure below returns with lib->ierr set and openstage unchanged. What was built stays
    // attached to lib->xdb until CloseXDB.
    if (lib->ierr)
        return;
    lib->analysisclass = 1;
    // -1 marks that no element has set the kind yet; FinishModel turns a remaining -1 into 0.
    lib->twodkind = -1;
    if (Walk(lib, [lib]() { return FirstWalkEntry(lib); }) != 0)
        return;
    if (Walk(lib, [lib]() { return SecondWalkEntry(lib); }) != 0)
        return;
    if (FinishModel(lib) != 0)
        return;
    // modelbuilt is set only after FinishModel succeeds. The third walk, which reads restraints,
    // loads and results, therefore always sees a complete, mapped model.
    lib->modelbuilt = 1;
    if (Walk(lib, [lib]() { return ThirdWalkEntry(lib); }) != 0)
        return;
    if (vdm_NASLib_xdbFinishResults(lib) != 0)
        return;
    int count = 0;
    // Restraint cases are defined in the key order of the table, each over all nodes.
    vsy_HashTableCount(x->rcases, &count);
    if (count > 0) {
        vsy_HashTableInitIterOrder(x->rcases);
        for (;;) {
            int key = 0;
            void* value = nullptr;
            vsy_HashTableNextIter(x->rcases, &key, &value);
            if (!value)
                break;
            vdm_LibraryDefRCase(lib->library, x->rcases, key, lib->numnodes);
        }
    }
    vsy_HashTableCount(x->lcases, &count);
    // Load cases are defined only when the model was built by this open.
    if (count > 0 && !lib->outsidemodel) {
        vsy_HashTableInitIterOrder(x->lcases);
        for (;;) {
            int key = 0;
            void* value = nullptr;
            vsy_HashTableNextIter(x->lcases, &key, &value);
            if (!value)
                break;
            vdm_LibraryDefLCase(lib->library, x->lcases, key, 6, lib->numnodes, lib->numelems);
        }
    }
    if (const int code = vsy_ObjectError(lib->library)) {
        Report(lib, code, "Datasets");
        return;
    }
    vdm_NASLib_CountDatasets(lib);
    // The stage is marked done only after the library has shown no errors.
    lib->openstage = VDM_NASLIB_STAGE_DONE;
}

void vdm_NASLib_ReadXDB(vdm_NASLib* lib, const char* name, int idst, int ncols, const int* cols, void* values,
                        std::int64_t* offsets)
{
    vdm_NASLibXdb* x = lib->xdb;
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    vsy_ObjectError(lib->library);
    // An unknown dataset id, or a call with no open XDB state, is reported with the dataset
    // number.
    if (!dataset || !x) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    void* loc = nullptr;
    vdm_DatasetGetUserPtr(dataset, &loc);
    // Result datasets carry a location as their user pointer. Datatype 6 holds complex values as
    // two floats each, so twice `length` floats are passed. Selected columns are used only when
    // offsets are given.
    if (loc && (datatype == 2 || datatype == 6)) {
        vdm_UtilFillData(values, length, datatype, lib->mode1 ? 0 : 1);
        vdm_NASLib_xdbReadValues(lib, dataset, static_cast<vdm_NASLoc*>(loc), offsets ? ncols : 0, cols,
                                 static_cast<float*>(values), datatype == 6 ? 2 * length : length, offsets);
        return;
    }
    // Model datasets are zero-filled first, so that any entry no branch sets reads as 0.
    vdm_UtilFillData(values, length, datatype, 0);
    // These two datasets are read from the link dictionaries. A dictionary never filled gives
    // SYS_ERROR_VALUE.
    if (id == 5105 || id == 5106) {
        vsy_Dictionary* dict = id == 5105 ? x->sectlinks : x->laylinks;
        if (const int code = dict ? (id == 5105 ? vdm_DatasetReadIdTran(dict, text, lib->numelems, 0, nullptr,
                                                                        static_cast<int*>(values), nullptr, length)
                                                : vdm_DatasetReadCVect(dict, text, lib->numelems, 0, nullptr,
                                                                       static_cast<int*>(values), nullptr, length))
                                  : SYS_ERROR_VALUE) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", idst);
        }
        return;
    }
    // The generic model reader is tried first. It sets `served` when it filled the dataset; a
    // nonzero code is an error.
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, x->nodegroups, x->elemgroups, nullptr,
                                              lib->materials, lib->eprops, nullptr, x->rcases, nullptr, x->lcases,
                                              nullptr, nullptr, nullptr, nullptr, lib->gprop, lib->units, id, first,
                                              lib->doubleprec, values, length, &served)) {
        lib->ierr = code;
        return;
    }
    if (served)
        return;
    // The parameter dataset needs at least 14 entries. Entries 4..7 and 12 keep the zeros from the
    // fill above.
    if (id == kParameters && length >= 14) {
        int* v = static_cast<int*>(values);
        v[0] = lib->numnodes;
        v[1] = lib->numelems;
        v[2] = lib->dimension;
        v[3] = lib->numdof;
        v[8] = lib->analysisclass;
        v[9] = lib->soltype;
        v[10] = lib->twodkind;
        v[11] = lib->thermal;
        v[13] = VDM_NASLIB_XDB;
    } else if (id == kTexts) {
        // Model texts are built from fixed strings plus the version text read at open.
        vdm_UtilModelTexts(values, length, "", "NASTRAN", lib->versiontext, "00/00/00", "");
    } else if (id == kElemSystems || id == kMatVectors) {
        vdm_NASFil_GetOrientVectors(id == kElemSystems ? x->beamorients : x->matorients, lib->connect,
                                    static_cast<float*>(values), length);
    } else if (id == kOffsetVectors) {
        vdm_NASFil_GetOffsetVectors(x->beamoffsets, lib->connect, static_cast<double*>(values), length);
    } else if (id == kThickness || id == kFiberBottom || id == kFiberTop || id == kShellOffset) {
        vdm_NASFil_GetShellThick(x->shellthick, lib->connect, lib->eprops, lib->propthick ? 1 : 0, id,
                                 static_cast<double*>(values), length);
    } else {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d not readable", idst);
    }
}

// Releases every container on lib->xdb, ending each stored object through the matching
// EndHashObjects callback, and then lib->xdb itself. Because lib->xdb becomes null, a later call
// does nothing. It is safe to run after a partial Setup, since members never created are still
// null.
void vdm_NASLib_CloseXDB(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (!x)
        return;
    vdm_NASxdbioEnd(x->io);
    if (x->propdict) {
        vdm_NASFil_PropEndAll(x->propdict, x->scalarprops);
        vsy_DictionaryEnd(x->propdict);
    }
    if (x->scalarprops)
        vsy_DictionaryEnd(x->scalarprops);
    EndConcat(x->beamoffsets);
    EndConcat(x->beamorients);
    EndConcat(x->shellthick);
    EndConcat(x->matorients);
    vsy_Free(x->elemtypes);
    vsy_Free(x->pending);
    EndHashObjects(x->pools, FreeObject);
    EndHashObjects(x->plies, FreeObject);
    EndHashObjects(x->equiv, EndIntHash);
    if (x->elemkeys)
        vsy_IntHashEnd(x->elemkeys);
    EndHashObjects(x->nodegroups, EndIdTran);
    EndHashObjects(x->elemgroups, EndIdTran);
    EndHashObjects(x->rcases, EndRCase);
    EndHashObjects(x->lcases, EndLCase);
    vsy_Free(x->times);
    vsy_Free(x->frequencies);
    vsy_Free(x->eigenvalues);
    if (x->internalnodes)
        vsy_IntHashEnd(x->internalnodes);
    if (x->resultsets)
        vsy_VHashTableEnd(x->resultsets);
    EndHashObjects(x->titles, FreeObject);
    // Result state is released while lib->xdb is still valid, before the structure itself is
    // freed.
    vdm_NASLib_xdbEndResults(lib);
    vsy_Free(x);
    lib->xdb = nullptr;
}
