// The time-history database (kit format 32): each state holds values of chosen subsets of
// nodes and elements only, and repeats the node numbers, coordinates and velocities of the
// subset elements' nodes. The subset ranges, read with the geometry, become index datasets;
// the state scan records the states' steps and times and defines one history dataset per
// result over all states. A read walks the states from the first one as the scan does
// (through end markers into later members) and gathers every subset entity's values at
// every state: entity j at state i from (j x states + i) x rows.
#include <climits>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DVar.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// Words of a subset element's node record: node numbers, coordinates, velocities.
const int kSolidRecord = 56;
// Each subset element's node record holds seven words per node: the node number, three coordinates
// and three velocities. A shell has 4 nodes, so its record is 4 x 7 = 28 words. Solids and thick
// shells use 8 nodes, giving 56 words.
const int kShellRecord = 28;

// The enumerator values index the per-class arrays in ReadElementRanges, so their order must match
// the order in which the range pairs are stored.
enum Class { SOLID, BEAM, SHELL, TSHELL };

vdm_D3DLibHist& Hist(vdm_D3DLib* lib)
{
    return lib->hist;
}

// Errors in the file's content are reported through the scan failure path with a format code.
// Memory errors call vdm_D3DLib_ScanFail directly instead.
int Fail(vdm_D3DLib* lib, const char* detail)
{
    return vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, detail);
}

// The ranges of one kind: `pairs` (first, last) pairs; the entries they name, each in
// 1 .. max (a pair with first above last names none). False when a pair leaves that span.
bool CountRanges(const int* pairs, std::int64_t count, int max, std::int64_t* entries)
{
    *entries = 0;
    // Example with max 10 and pairs (3,5),(9,8): the first pair counts 3 entries and the second is
    // skipped. The result is true with *entries 3.
    for (std::int64_t p = 0; p < count; ++p) {
        const int first = pairs[2 * p], last = pairs[2 * p + 1];
        if (first > last)
            continue;
        // The span check runs only for non-empty pairs. A reversed pair with out-of-span numbers
        // is therefore ignored rather than rejected.
        if (first < 1 || last > max)
            return false;
        *entries += static_cast<std::int64_t>(last) - first + 1;
    }
    return true;
}

// The translation of a list of entries (node numbers or kit element indices).
vis_IdTran* Translation(const int* entries, std::int64_t n)
{
    // Kit index k+1 maps to entries[k]; for example, entries {1,2,3,7} give index 4 -> 7. Callers
    // keep n within INT_MAX before this narrowing.
    vis_IdTran* t = vis_IdTranBegin();
    if (!t)
        return nullptr;
    vis_IdTranDef(t, static_cast<int>(n));
    for (std::int64_t k = 0; k < n; ++k)
        vis_IdTranSetId(t, static_cast<int>(k + 1), entries[k]);
    // A translation left in error is ended here, so callers only ever see a usable translation or
    // nullptr. They report nullptr as a memory failure.
    if (vsy_ObjectError(t)) {
        vis_IdTranEnd(t);
        return nullptr;
    }
    return t;
}

// The node ranges: the node translation and its index dataset.
int ReadNodeRanges(vdm_D3DLib* lib, std::int64_t family)
{
    vdm_D3DLibHist& h = Hist(lib);
    vdm_D3DLibFile* f = &lib->file;
    // ranges[0] is control word 26, the number of (first, last) node pairs.
    const std::int64_t pairs = h.ranges[0];
    // Checking the file's remaining words before allocating keeps a corrupt pair count from
    // requesting a huge buffer.
    if (2 * pairs > vdm_D3DLibFile_WordsLeft(f))
        return Fail(lib, "Node ranges exceed the file");
    int* words = vdm_D3DLib_Alloc<int>(2 * pairs);
    if (!words)
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Node ranges");
    int flag = 0;
    vdm_D3DLibFile_Read(f, 2 * pairs, VDM_D3DLIBFILE_INT, words, &flag);
    std::int64_t entries = 0;
    int code = 0;
    // The checks run in order and stop at the first failure. A short read, a node outside 1 ..
    // numnp, or more entries than the family has words (or than an int holds) each fail.
    if (flag)
        code = Fail(lib, "Node ranges exceed the file");
    else if (!CountRanges(words, pairs, lib->numnp, &entries))
        code = Fail(lib, "Node range outside the model");
    else if (entries > family || entries > INT_MAX)
        code = Fail(lib, "Node ranges exceed the file");
    // The node list is allocated only when the ranges passed, so `nodes` stays nullptr on every
    // failure path that reaches the frees below.
    int* nodes = code == 0 ? vdm_D3DLib_Alloc<int>(entries) : nullptr;
    if (code == 0 && !nodes)
        code = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Node ranges");
    if (code == 0) {
        std::int64_t n = 0;
        for (std::int64_t p = 0; p < pairs; ++p)
            for (int node = words[2 * p]; node <= words[2 * p + 1] && node >= 1; ++node) {
                nodes[n++] = node;
                if (node == INT_MAX)
                    break;
            }
        // h.nodes is the subset node count that the node block layout and the node history
        // datasets use.
        h.nodes = static_cast<int>(entries);
        h.nodetran = Translation(nodes, entries);
        if (!h.nodetran)
            code = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Node ranges");
    }
    // The range words and the node list are released on both success and failure; the translation
    // keeps its own copy of the ids.
    vsy_Free(words);
    vsy_Free(nodes);
    if (code != 0)
        return code;
    // The node index dataset is defined from the translation, and its name goes into h.nodeindex.
    // DefineHistory later attaches that name as every node dataset's Link.Index.
    vdm_LibraryDefIndx(lib->library, lib->nodeindx, 1, &lib->nodeindxcount, h.nodetran, h.nodeindex);
    if (const int c = vsy_ObjectError(lib->library))
        return vdm_D3DLib_ScanFail(lib, c, "Node index");
    return 0;
}

// The element ranges: the entries of each class, the element translation and the index
// datasets of the five sets.
int ReadElementRanges(vdm_D3DLib* lib, std::int64_t family)
{
    vdm_D3DLibHist& h = Hist(lib);
    vdm_D3DLibFile* f = &lib->file;
    // r[k] holds control word kWords[k] from vdm_D3DLib_ReadHistSubsets: r[1] is word 27, r[2]
    // word 59, r[4] .. r[7] words 61 .. 64.
    const int* r = h.ranges;
    // Words 59, 61, 62, 63 and 64 count the ranges stored; the first word 27 of them are
    // solid, beam, shell and thick-shell ranges in this order.
    const std::int64_t stored = static_cast<std::int64_t>(r[2]) + r[4] + r[5] + r[6] + r[7];
    // Only the first r[1] stored pairs are classified. A classified count above the stored total
    // cannot be matched to stored pairs.
    if (r[1] > stored)
        return Fail(lib, "More element ranges classified than stored");
    if (2 * stored > vdm_D3DLibFile_WordsLeft(f))
        return Fail(lib, "Element ranges exceed the file");
    int* words = vdm_D3DLib_Alloc<int>(2 * stored);
    if (!words)
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Element ranges");
    int flag = 0;
    vdm_D3DLibFile_Read(f, 2 * stored, VDM_D3DLIBFILE_INT, words, &flag);
    // These are the first pair index of each class. Example: r[4]=2, r[5]=1, r[6]=3, r[1]=5 give
    // first = {0,2,3,6}.
    const std::int64_t first[4] = {0, r[4], static_cast<std::int64_t>(r[4]) + r[5],
                                   static_cast<std::int64_t>(r[4]) + r[5] + r[6]};
    const std::int64_t classified = r[1];
    // These are the model counts of solids, beams, shells and thick shells, the upper bound of
    // each class's element numbers.
    const int counts[4] = {lib->nel8, lib->nel2, lib->nel4, lib->nelt};
    // Kit element indices number solids first, then thick shells, then beams, then shells.
    // Example: nel8=10, nelt=2, nel2=5, so beam range (1,3) becomes kit elements 13, 14 and 15.
    const int base[4] = {0, lib->nel8 + lib->nelt, lib->nel8 + lib->nelt + lib->nel2, lib->nel8};
    std::int64_t entries[4] = {0, 0, 0, 0};
    // A short read sets the code, and the code stops both loops before any range is examined.
    int code = flag ? Fail(lib, "Element ranges exceed the file") : 0;
    // Each class's pairs run from first[c] to the next class's first index, both clamped to the
    // classified count. Continuing the example with r[1]=5: solids take pairs 0-1, beams 2, shells
    // 3-4, thick shells none.
    for (int c = 0; code == 0 && c < 4; ++c) {
        const std::int64_t from = first[c] < classified ? first[c] : classified;
        const std::int64_t to = c < 3 ? (first[c + 1] < classified ? first[c + 1] : classified) : classified;
        if (!CountRanges(words + 2 * from, to - from, counts[c], &entries[c]))
            code = Fail(lib, "Element range outside the model");
    }
    // The total over all classes must fit the family and an int. The per-class counts are narrowed
    // to int below.
    if (code == 0 && (entries[0] + entries[1] + entries[2] + entries[3] > family ||
                      entries[0] + entries[1] + entries[2] + entries[3] > INT_MAX))
        code = Fail(lib, "Element ranges exceed the file");
    // Each class's entries in range order, as kit element indices.
    int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int c = 0; code == 0 && c < 4; ++c) {
        lists[c] = vdm_D3DLib_Alloc<int>(entries[c]);
        if (!lists[c]) {
            code = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Element ranges");
            break;
        }
        const std::int64_t from = first[c] < classified ? first[c] : classified;
        const std::int64_t to = c < 3 ? (first[c + 1] < classified ? first[c + 1] : classified) : classified;
        std::int64_t n = 0;
        for (std::int64_t p = from; p < to; ++p)
            for (std::int64_t j = words[2 * p]; j <= words[2 * p + 1]; ++j)
                lists[c][n++] = base[c] + static_cast<int>(j);
    }
    vsy_Free(words);
    // The per-class counts are stored only after every range is validated and listed.
    if (code == 0) {
        h.solids = static_cast<int>(entries[SOLID]);
        h.beams = static_cast<int>(entries[BEAM]);
        h.shells = static_cast<int>(entries[SHELL]);
        h.tshells = static_cast<int>(entries[TSHELL]);
        // The five sets: solids; solids, shells, thick shells (the element translation);
        // beams, shells; shells; shells, thick shells.
        const Class sets[5][3] = {{SOLID, SOLID, SOLID}, {SOLID, SHELL, TSHELL}, {BEAM, SHELL, SHELL},
                                  {SHELL, SHELL, SHELL}, {SHELL, TSHELL, TSHELL}};
        // parts[s] is how many leading classes of sets[s] make up set s; the repeated trailing
        // entries are padding. Each set concatenates its classes' lists in that order, and that is
        // the order in which ReadElements and ReadElementNodes write entities.
        const int parts[5] = {1, 3, 2, 1, 2};
        for (int s = 0; code == 0 && s < 5; ++s) {
            std::int64_t n = 0;
            for (int p = 0; p < parts[s]; ++p)
                n += entries[sets[s][p]];
            // An empty set defines no index dataset, and h.elemindex[s] is left as it was.
            if (n == 0)
                continue;
            int* set = vdm_D3DLib_Alloc<int>(n);
            vis_IdTran* t = nullptr;
            if (set) {
                std::int64_t at = 0;
                for (int p = 0; p < parts[s]; ++p) {
                    // Each class's list is copied whole after the previous one. Position k in the
                    // set therefore becomes kit index k+1 of the set's translation.
                    std::memcpy(set + at, lists[sets[s][p]], sizeof(int) * static_cast<std::size_t>(entries[sets[s][p]]));
                    at += entries[sets[s][p]];
                }
                t = Translation(set, n);
            }
            vsy_Free(set);
            if (!t) {
                code = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Element index");
                break;
            }
            // Set 1 (solids, shells, thick shells) keeps its translation as h.elemtran, which
            // ElementNodeOffsets walks. The other sets' translations are ended once their index
            // dataset is defined.
            vdm_LibraryDefIndx(lib->library, lib->elemindx, 4, &lib->elemindxcount, t, h.elemindex[s]);
            if (s == 1)
                h.elemtran = t;
            else
                vis_IdTranEnd(t);
            if (const int c = vsy_ObjectError(lib->library))
                code = vdm_D3DLib_ScanFail(lib, c, "Element index");
        }
    }
    for (int* list : lists)
        vsy_Free(list);
    return code;
}

// words + 1 for count entries of `each` words, when that stays within the family; else -1.
std::int64_t Block(std::int64_t each, std::int64_t count, std::int64_t family)
{
    // The test avoids overflow of each x count. Example with family 100 and count 9: each 11
    // passes (11 x 9 + 1 = 100), while each 12 returns -1. The extra word is the one the Part
    // offsets skip before each group.
    if (count > 0 && each > (family - 1) / count)
        return -1;
    return each * count + 1;
}

// The layout of a state: the words of each node's record, the node block and the blocks of
// the element part; false when a block exceeds the family.
bool Layout(vdm_D3DLib* lib, std::int64_t family)
{
    vdm_D3DLibHist& h = Hist(lib);
    const int* c = lib->control;
    // c[19] % 10 selects the temperature words (kept at 3 or less by vdm_D3DLib_ReadHistSubsets).
    // iu, iv and ia switch coordinates, velocities and accelerations on or off.
    const int it = c[19] % 10, iu = c[20], iv = c[21], ia = c[22];
    static const int kTemps[4] = {0, 1, 4, 6};
    // Example: c[19]=12, iu=iv=1, ia=0 give r = 4 + 1 = 5. Then nodewords = 3 + 5 + 3 = 11, with
    // offsets coordinates 0, temperatures 3, velocities 8, accelerations 11.
    const int r = kTemps[it] + (c[19] / 10 != 0 ? 1 : 0);
    h.nodewords = 3 * iu + r + 3 * iv + 3 * ia;
    h.coordoff = 0;
    h.tempoff = 3 * iu;
    h.veloff = 3 * iu + r;
    h.accoff = 3 * iu + r + 3 * iv;
    h.nodeblock = h.ranges[0] != 0 ? Block(h.nodewords, h.nodes, family) : 0;
    // Solids and thick shells carry their values plus a 56-word node record each. Beams carry
    // values only.
    h.solidblock = Block(static_cast<std::int64_t>(lib->nv3d) + kSolidRecord, h.solids, family);
    h.beamblock = Block(lib->nv1d, h.beams, family);
    h.shellblock = Block(static_cast<std::int64_t>(lib->nv2d) + kShellRecord, h.shells, family);
    h.tshellblock = Block(static_cast<std::int64_t>(lib->nv3dt) + kSolidRecord, h.tshells, family);
    if (h.nodeblock < 0 || h.solidblock < 0 || h.beamblock < 0 || h.shellblock < 0 || h.tshellblock < 0)
        return false;
    // Each block alone fits the family, but their sum might not; hence the final check. The sum
    // equals the span that the Part offsets walk.
    h.elempart = h.ranges[1] != 0 ? h.solidblock + h.beamblock + h.shellblock + h.tshellblock : 0;
    return h.elempart <= family;
}

// rows x entities x states values, when they fit a dataset (at most INT_MAX values).
bool FitsDataset(int rows, std::int64_t entities, int states)
{
    // This is division-based to avoid overflow. Example: rows 3 and states 1000 with 800000
    // entities gives 3000 > INT_MAX / 800000 = 2684, so it does not fit.
    return entities == 0 || static_cast<std::int64_t>(rows) * states <= INT_MAX / entities;
}

// The element-node offsets over the element translation: each entry's first value among the
// element nodes of all entries, by the model node counts.
bool ElementNodeOffsets(vdm_D3DLib* lib)
{
    vdm_D3DLibHist& h = Hist(lib);
    // n matches the size of the set 1 translation (solids, shells, thick shells in that order).
    // ReadElementNodes counts its entries in the same order.
    const int n = h.solids + h.shells + h.tshells;
    h.elemnodeoffsets = vdm_D3DLib_Alloc<std::int64_t>(static_cast<std::int64_t>(n) + 1);
    if (!h.elemnodeoffsets)
        return false;
    std::int64_t total = 0;
    // Each offset is a prefix sum of the model connectivity's node counts. Example: elements of 8,
    // 4 and 6 nodes give 0, 8, 12 and a total of 18. A non-positive count adds nothing.
    for (int k = 0; k < n; ++k) {
        h.elemnodeoffsets[k] = total;
        int e = 0, count = 0;
        vis_IdTranGetId(h.elemtran, k + 1, &e);
        vis_ConnectElemNum(lib->connect, 1, e, &count);
        total += count > 0 ? count : 0;
    }
    h.elemnodeoffsets[n] = total;
    h.elemnodes = total;
    return true;
}

vdm_D3DVar* HistVar(vdm_D3DLib* lib, int kind, std::int64_t words)
{
    // Each history variable records where WalkStates starts (the first state's member and offset),
    // the number of words to read per state, and which of the three readers handles it.
    vdm_D3DVar* var = vdm_D3DVarBegin();
    if (!var)
        return nullptr;
    var->member = Hist(lib).firstmember;
    var->offset = Hist(lib).firstoffset;
    var->words = words;
    var->kind = kind;
    return var;
}

// The history datasets of the states found.
int DefineHistory(vdm_D3DLib* lib, const char* step, const char* time)
{
    vdm_D3DLibHist& h = Hist(lib);
    const int* c = lib->control;
    const int states = h.states;
    int code = 0;
    // After the first failure, neither lambda defines anything more or creates another variable.
    const auto node = [&](int rtype, int rows) {
        if (code == 0)
            code = vdm_D3DLib_DefHistNode(lib, rtype, rows, states, h.nodes, h.nodeindex, step, time,
                                          HistVar(lib, VDM_D3DVAR_HISTNODE, h.nodeblock));
    };
    const auto elem = [&](int rtype, int comp1, int comp2, int rows, int entities, int surface, int set) {
        if (code == 0)
            code = vdm_D3DLib_DefHistElem(lib, rtype, comp1, comp2, rows, 0, states, entities, surface, 0,
                                          h.elemindex[set], step, time, HistVar(lib, VDM_D3DVAR_HISTELEM, h.elempart));
    };
    // Node datasets exist only when node ranges were stored and named nodes. The rows are 1 for
    // temperature and 3 for coordinates, velocities and accelerations.
    if (h.ranges[0] != 0 && h.nodes > 0) {
        if (c[19] % 10 != 0)
            node(VDM_D3DRT_TEMP, 1);
        if (c[20])
            node(VDM_D3DRT_X, 3);
        if (c[21])
            node(VDM_D3DRT_V, 3);
        if (c[22])
            node(VDM_D3DRT_A, 3);
    }
    // The element-node coordinates and velocities span the set 1 entities. Their length counts the
    // model nodes of those elements (h.elemnodes), not the elements.
    const int elements = h.solids + h.shells + h.tshells;
    if (elements > 0)
        for (const int rtype : {VDM_D3DRT_X, VDM_D3DRT_V})
            if (code == 0)
                code = vdm_D3DLib_DefHistElem(lib, rtype, -1, -1, 3, h.elemnodes, states, elements, 0, 1,
                                              h.elemindex[1], step, time,
                                              HistVar(lib, VDM_D3DVAR_HISTELEMNODE, h.elempart));
    // Solids get 6 stress values, one value for E.[EQUIV,PLAST], and 6 strains when shell strains
    // are written. All use the solid-only set 0.
    if (h.solids > 0) {
        elem(VDM_D3DRT_S, -1, -1, 6, h.solids, 0, 0);
        elem(VDM_D3DRT_E, VDM_D3DCOMP_EQUIV, VDM_D3DCOMP_PLAST, 1, h.solids, 0, 0);
        if (lib->shellstrains)
            elem(VDM_D3DRT_E, -1, -1, 6, h.solids, 0, 0);
    }
    // Shells and thick shells get one dataset per surface (-1 and -2) for each output that ioshl
    // switches on, over set 4.
    if (h.shells + h.tshells > 0)
        for (const int surface : {-1, -2}) {
            if (lib->ioshl[0])
                elem(VDM_D3DRT_S, -1, -1, 6, h.shells + h.tshells, surface, 4);
            if (lib->ioshl[1])
                elem(VDM_D3DRT_E, VDM_D3DCOMP_EQUIV, VDM_D3DCOMP_PLAST, 1, h.shells + h.tshells, surface, 4);
            if (lib->shellstrains)
                elem(VDM_D3DRT_E, -1, -1, 6, h.shells + h.tshells, surface, 4);
        }
    // Thickness and the SE value come from shells only (set 3). Section forces cover beams then
    // shells (set 2) with 8 rows each.
    if (h.shells > 0 && lib->ioshl[3]) {
        elem(VDM_D3DRT_THICKNESS, -1, -1, 1, h.shells, 0, 3);
        elem(VDM_D3DRT_SE, -1, -1, 1, h.shells, 0, 3);
    }
    if ((h.shells > 0 && lib->ioshl[2]) || h.beams > 0)
        elem(VDM_D3DRT_SFM, -1, -1, 8, h.beams + h.shells, 0, 2);
    return code;
}

// Adds the links and the record to a new history dataset.
int AddHistory(vdm_D3DLib* lib, vdm_Dataset* ds, vdm_D3DVar* var, const char* index, const char* step,
               const char* time)
{
    // The links tie the dataset to its index, step and time datasets. They are added only when
    // both the dataset and its variable exist; vdm_D3DLib_AddDataset is called either way.
    if (ds && var) {
        vdm_DatasetAddAttValc(ds, "Link.Index", index);
        vdm_DatasetAddAttValc(ds, "Link.Step", step);
        vdm_DatasetAddAttValc(ds, "Link.Time", time);
    }
    return vdm_D3DLib_AddDataset(lib, ds, var);
}

// ------------------------------------------------------------------------ reading

// The surface point group of a shell result: the last for the top, the second for the
// bottom when there are three or five points, else the first; -1 when there is none.
int SurfaceGroup(const vdm_D3DLib* lib, int surface)
{
    // With maxint 5, the top is group 4 and the bottom group 1. With maxint 2, the top is 1 and
    // the bottom 0. With maxint 1, both are group 0.
    if (lib->maxint <= 0)
        return -1;
    if (surface == -2)
        return lib->maxint - 1;
    return (lib->maxint == 3 || lib->maxint == 5) && lib->maxint > 1 ? 1 : 0;
}

// The words of the state's element part and where each subset element's words begin.
struct Part
{
    const vdm_D3DLib* lib;
    // These are the raw bytes of one state's element part, decoded word by word through the file's
    // word format.
    const void* words; // the part as read
    std::int64_t count;

    float real(std::int64_t k) const { return vdm_D3DLibFile_WordReal(&lib->file, words, k); }
    int integer(std::int64_t k) const { return vdm_D3DLibFile_WordInt(&lib->file, words, k); }

    // Layout of the part: a leading word, the solid node records, the solid values, then a word
    // and the thick-shell records, a word and the shell records, the thick-shell values, a word
    // and the beam values, and finally the shell values. Example: 2 solids with nv3d 7 give
    // solidblock 127, so thick-shell records start at word 128.
    std::int64_t tshellNodes() const { return lib->hist.solidblock; }
    std::int64_t shellNodes() const { return tshellNodes() + 1 + static_cast<std::int64_t>(kSolidRecord) * lib->hist.tshells; }
    std::int64_t tshellWords() const { return shellNodes() + 1 + static_cast<std::int64_t>(kShellRecord) * lib->hist.shells; }
    std::int64_t beamWords() const { return tshellWords() + static_cast<std::int64_t>(lib->nv3dt) * lib->hist.tshells; }
    std::int64_t shellWords() const { return beamWords() + 1 + static_cast<std::int64_t>(lib->nv1d) * lib->hist.beams; }

    // First word and word count of subset element j of a class.
    std::int64_t first(Class c, int j, int* nv) const
    {
        const vdm_D3DLibHist& h = lib->hist;
        switch (c) {
        // Solid values follow all solid node records. With the example above, solid 1 starts at 1
        // + 112 + 7 = 120 and has 7 words.
        case SOLID: *nv = lib->nv3d; return 1 + static_cast<std::int64_t>(kSolidRecord) * h.solids + static_cast<std::int64_t>(lib->nv3d) * j;
        case TSHELL: *nv = lib->nv3dt; return tshellWords() + static_cast<std::int64_t>(lib->nv3dt) * j;
        case BEAM: *nv = lib->nv1d; return beamWords() + 1 + static_cast<std::int64_t>(lib->nv1d) * j;
        default: *nv = lib->nv2d; return shellWords() + static_cast<std::int64_t>(lib->nv2d) * j;
        }
    }
    // The node record of subset element j of a class (not beams).
    std::int64_t record(Class c, int j) const
    {
        switch (c) {
        // Records are the fixed 56- or 28-word blocks. Beams have none and would fall to the shell
        // case, so callers pass only solids, shells and thick shells.
        case SOLID: return 1 + static_cast<std::int64_t>(kSolidRecord) * j;
        case TSHELL: return tshellNodes() + 1 + static_cast<std::int64_t>(kSolidRecord) * j;
        default: return shellNodes() + 1 + static_cast<std::int64_t>(kShellRecord) * j;
        }
    }
};

// What an element history dataset takes from one element's words.
struct ElemRule
{
    int rtype;
    // This is true for the E.[EQUIV,PLAST] dataset; ReadElements sets it when comp1 is
    // VDM_D3DCOMP_EQUIV.
    bool plastic; // E.[EQUIV,PLAST]
    // The surface holds DefHistElem's value as stored in var->extra: -2 is the top, -1 the other
    // surface, 0 none.
    int surface;  // -1, -2, or 0
    int rows;
};

// The values of subset element j of class c into out[0 .. rows - 1] (left as they are where
// the element's words do not hold them).
void ElementValues(const vdm_D3DLib* lib, const Part& part, const ElemRule& rule, Class c, int j, float* out)
{
    int nv = 0;
    const std::int64_t at = part.first(c, j, &nv);
    const auto word = [&](std::int64_t k, float* v) {
        // A word outside the element's nv values or outside the words read is skipped. The output
        // value keeps whatever the buffer held.
        if (k < 0 || k >= nv || at + k >= part.count)
            return false;
        *v = part.real(at + k);
        return true;
    };
    const auto span = [&](std::int64_t from, int n, int to) {
        for (int k = 0; k < n; ++k)
            word(from + k, &out[to + k]);
    };
    // P is the words per integration point, and `points` the words of all maxint points. The
    // forces, thickness, strains and SE values follow those point words.
    const std::int64_t P = vdm_D3DLib_PointWords(lib);
    const std::int64_t points = static_cast<std::int64_t>(lib->maxint) * P;
    // In solids, stresses are words 0-5, the plastic value is word 6, and the strains are the last
    // 6 of the nv words.
    if (c == SOLID) {
        if (rule.rtype == VDM_D3DRT_S)
            span(0, 6, 0);
        else if (rule.plastic)
            word(6, &out[0]);
        else if (rule.rtype == VDM_D3DRT_E && nv >= 6)
            span(nv - 6, 6, 0);
        return;
    }
    if (c == BEAM) {
        if (rule.rtype == VDM_D3DRT_SFM) {
            // The beam output takes words 0, 3, 4, 5, 1, 2 in that order. The two remaining rows
            // are zero because beams do not supply them.
            static const int kBeam[6] = {0, 3, 4, 5, 1, 2};
            for (int k = 0; k < 6; ++k)
                word(kBeam[k], &out[k]);
            out[6] = out[7] = 0.0f;
        }
        return;
    }
    const bool shell = c == SHELL;
    const int g = SurfaceGroup(lib, rule.surface);
    switch (rule.rtype) {
    case VDM_D3DRT_S:
        if (g >= 0)
            span(static_cast<std::int64_t>(g) * P, 6, 0);
        break;
    case VDM_D3DRT_E:
        if (rule.plastic) {
            if (g >= 0)
                word(static_cast<std::int64_t>(g) * P + 6 * lib->ioshl[0], &out[0]);
        } else {
            // Example: maxint 3, P 7, every ioshl on and shell strains on give points 21. Shell
            // strains then start at 32 for surface -1 and 38 for -2, thickness sits at 29 and SE
            // at 44. Thick-shell strains start right after the points.
            const std::int64_t base = shell ? points + 8 * lib->ioshl[2] + 3 * lib->ioshl[3] : points;
            span(base + (rule.surface == -2 ? 6 : 0), 6, 0);
        }
        break;
    case VDM_D3DRT_THICKNESS:
        if (shell && lib->ioshl[3])
            word(points + 8 * lib->ioshl[2], &out[0]);
        else
            out[0] = 0.0f;
        break;
    case VDM_D3DRT_SE:
        if (shell)
            word(points + 8 * lib->ioshl[2] + (lib->shellstrains ? 15 : 3), &out[0]);
        break;
    case VDM_D3DRT_SFM:
        if (shell && lib->ioshl[2]) {
            // The shell output takes words 5, 6, 7 first, then words 0 to 4. Without force output,
            // all 8 rows are zero.
            static const int kShell[8] = {5, 6, 7, 0, 1, 2, 3, 4};
            for (int k = 0; k < 8; ++k)
                word(points + kShell[k], &out[k]);
        } else {
            for (int k = 0; k < 8; ++k)
                out[k] = 0.0f;
        }
        break;
    default:
        break;
    }
}

// The classes of an element history dataset's entities, in order, with their counts.
int EntityClasses(const vdm_D3DLib* lib, const ElemRule& rule, Class* classes, int* counts)
{
    const vdm_D3DLibHist& h = lib->hist;
    // The classes and their order match the entity counts and index sets that DefineHistory gave
    // each dataset. Value j then lines up with kit index j+1 of the linked index.
    if (rule.rtype == VDM_D3DRT_SFM) {
        classes[0] = BEAM, counts[0] = h.beams;
        classes[1] = SHELL, counts[1] = h.shells;
        return 2;
    }
    if (rule.rtype == VDM_D3DRT_THICKNESS || rule.rtype == VDM_D3DRT_SE) {
        classes[0] = SHELL, counts[0] = h.shells;
        return 1;
    }
    if (rule.surface != 0) {
        classes[0] = SHELL, counts[0] = h.shells;
        classes[1] = TSHELL, counts[1] = h.tshells;
        return 2;
    }
    classes[0] = SOLID, counts[0] = h.solids;
    return 1;
}

// Corner count of a subset element's shape from its node numbers.
int Corners(const Part& part, Class c, std::int64_t record, int* shape)
{
    if (c == SHELL) {
        // A shell whose third and fourth node numbers match is a triangle.
        const bool tri = part.integer(record + 2) == part.integer(record + 3);
        *shape = tri ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD;
        return tri ? 3 : 4;
    }
    int n[8];
    for (int k = 0; k < 8; ++k)
        n[k] = part.integer(record + k);
    // In an 8-node record, the tetrahedron test is checked before the wedge test. Repeated fifth
    // to eighth nodes mean a tetrahedron, pairs 5=6 and 7=8 a wedge, and anything else a
    // hexahedron.
    if (n[3] == n[4] && n[4] == n[5] && n[5] == n[6] && n[6] == n[7]) {
        *shape = VIS_SHAPE_TET;
        return 4;
    }
    if (n[4] == n[5] && n[6] == n[7]) {
        *shape = VIS_SHAPE_WED;
        return 6;
    }
    *shape = VIS_SHAPE_HEX;
    return 8;
}

// Walks the states from the first as the scan did, calling take(i) with the file at the
// block to read of state i (the node block for node datasets, else the element part); take
// reads it (false when it cannot: the read ends there) and the other block is passed over.
template <class Take>
void WalkStates(vdm_D3DLib* lib, bool nodes, Take take)
{
    vdm_D3DLibHist& h = Hist(lib);
    vdm_D3DLibFile* f = &lib->file;
    int flag = 0;
    // The walk starts where vdm_D3DLib_ScanHistStates began counting. End markers move to the next
    // member, exactly as in the scan, so state i here is state i there.
    vdm_D3DLibFile_Seek(f, h.firstmember, h.firstoffset, &flag);
    if (flag)
        return;
    // Any failed read, seek or skip ends the walk without an error. Buffer entries of the states
    // not reached keep their previous contents.
    for (int i = 0; i < h.states; ++i) {
        std::int64_t bits = 0;
        float time = 0.0f;
        for (;;) {
            vdm_D3DLibFile_ReadWord(f, &bits, &time, &flag);
            if (flag)
                return;
            if (!vdm_D3DLib_IsEndMarker(time))
                break;
            vdm_D3DLibFile_NextMember(f, &flag);
            if (flag)
                return;
        }
        if (lib->nglbv > 0) {
            // The globals are read into statewords + 1 on each state, replacing those left by the
            // scan or by an earlier read.
            vdm_D3DLibFile_Read(f, lib->nglbv, VDM_D3DLIBFILE_REAL, lib->statewords + 1, &flag);
            if (flag)
                return;
        }
        // The block that the reader does not take is skipped, so the file stays aligned for the
        // next state's time word.
        if (!nodes && h.ranges[0] != 0) {
            vdm_D3DLibFile_Skip(f, h.nodeblock, &flag);
            if (flag)
                return;
        }
        if (!take(i))
            return;
        if (nodes && h.ranges[1] != 0) {
            vdm_D3DLibFile_Skip(f, h.elempart, &flag);
            if (flag)
                return;
        }
    }
}

int ReadNodes(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer, unsigned char* words)
{
    vdm_D3DLibHist& h = Hist(lib);
    const int rows = var->rows;
    // Coordinates are the default offset. Each node record then starts after the block's leading
    // word.
    const int offset = var->rtype == VDM_D3DRT_TEMP ? h.tempoff
                       : var->rtype == VDM_D3DRT_V  ? h.veloff
                       : var->rtype == VDM_D3DRT_A  ? h.accoff
                                                    : h.coordoff;
    const std::int64_t states = h.states;
    WalkStates(lib, true, [&](int i) {
        int flag = 0;
        vdm_D3DLibFile_ReadBytes(&lib->file, var->words, words, &flag);
        if (flag)
            return false;
        for (std::int64_t j = 0; j < h.nodes; ++j) {
            const std::int64_t at = 1 + j * h.nodewords + offset;
            // Values are grouped by node and then by state. Example: 10 states, 3 rows, node 2 at
            // state 4 gives (2 x 10 + 4) x 3 = 72.
            const std::int64_t to = (j * states + i) * rows;
            // The copy is bounded by the words read and by the caller's buffer length.
            for (int k = 0; k < rows && at + k < var->words && to + k < length; ++k)
                buffer[to + k] = vdm_D3DLibFile_WordReal(&lib->file, words, at + k);
        }
        return true;
    });
    return 0;
}

int ReadElements(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer, unsigned char* words)
{
    vdm_D3DLibHist& h = Hist(lib);
    // The rows, surface and plastic flag come from what vdm_D3DLib_DefHistElem stored in the
    // variable.
    const ElemRule rule{var->rtype, var->comp1 == VDM_D3DCOMP_EQUIV, var->extra, var->rows};
    Class classes[2];
    int counts[2];
    const int parts = EntityClasses(lib, rule, classes, counts);
    const std::int64_t states = h.states;
    const Part part{lib, words, var->words};
    WalkStates(lib, false, [&](int i) {
        int flag = 0;
        vdm_D3DLibFile_ReadBytes(&lib->file, var->words, words, &flag);
        if (flag)
            return false;
        // j runs on across classes, so the second class's entities follow the first's in the
        // output, as in the linked index.
        std::int64_t j = 0;
        for (int p = 0; p < parts; ++p)
            for (int k = 0; k < counts[p]; ++k, ++j) {
                const std::int64_t to = (j * states + i) * rule.rows;
                // Stopping at the buffer's end ends only this state's fill; the walk continues
                // with the next state.
                if (to + rule.rows > length)
                    return true;
                ElementValues(lib, part, rule, classes[p], k, buffer + to);
            }
        return true;
    });
    return 0;
}

int ReadElementNodes(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer, unsigned char* words)
{
    vdm_D3DLibHist& h = Hist(lib);
    const std::int64_t states = h.states;
    const int rows = var->rows;
    const bool velocities = var->rtype == VDM_D3DRT_V;
    const Part part{lib, words, var->words};
    const Class classes[3] = {SOLID, SHELL, TSHELL};
    const int counts[3] = {h.solids, h.shells, h.tshells};
    WalkStates(lib, false, [&](int i) {
        int flag = 0;
        vdm_D3DLibFile_ReadBytes(&lib->file, var->words, words, &flag);
        if (flag)
            return false;
        int entry = 0;
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < counts[p]; ++j, ++entry) {
                const Class c = classes[p];
                const std::int64_t record = part.record(c, j);
                // A record holds the node numbers, then 3 x nodes coordinates, then 3 x nodes
                // velocities. A shell at record r has numbers r..r+3, coordinates r+4..r+15 and
                // velocities r+16..r+27.
                const int nodes = c == SHELL ? 4 : 8;
                // A record cut short by the words read is skipped, leaving that element's values
                // untouched.
                if (record + nodes * 7 > var->words)
                    continue;
                int shape = 0;
                int n = Corners(part, c, record, &shape);
                // An element's share holds its model node count of values per state: never
                // more corners than that.
                const std::int64_t o = h.elemnodeoffsets[entry];
                const std::int64_t m = h.elemnodeoffsets[entry + 1] - o;
                if (n > m)
                    n = static_cast<int>(m);
                float source[24];
                const std::int64_t from = record + nodes + (velocities ? 3 * nodes : 0);
                for (int k = 0; k < 3 * nodes; ++k)
                    source[k] = part.real(from + k);
                // Element entry k's share starts at o x states x rows, and state i fills n corners
                // of 3 rows. Example: o 8, 10 states, a 4-corner shell at state 2 gives 3 x (80 +
                // 8) = 264.
                const std::int64_t to = rows * (states * o + n * static_cast<std::int64_t>(i));
                if (n <= 0 || to + 3LL * n > length)
                    continue;
                vdm_D3DLib_CopyElemNodeValues(shape, n, source, buffer + to);
            }
        return true;
    });
    return 0;
}

} // namespace

int vdm_D3DLib_ReadHistSubsets(vdm_D3DLib* lib)
{
    vdm_D3DLibHist& h = Hist(lib);
    static const int kWords[8] = {26, 27, 59, 60, 61, 62, 63, 64};
    for (int k = 0; k < 8; ++k) {
        // The counts are read from 1-based control words 26, 27 and 59-64 into ranges[0..7].
        h.ranges[k] = lib->control[kWords[k] - 1];
        // Word 60 is kept only.
        if (h.ranges[k] < 0 && kWords[k] != 60)
            return Fail(lib, "Negative range count");
    }
    const int it = lib->control[19] % 10;
    // Layout's temperature table has entries only for layouts 0 to 3.
    if (it > 3)
        return Fail(lib, "Temperature layout of the time-history database");
    // The family's total word count bounds every range total and block size computed from the
    // header.
    const std::int64_t family = vdm_D3DLibFile_FamilyWords(&lib->file);
    // Node ranges come before element ranges, matching the order in which the file stores them
    // after the geometry.
    if (h.ranges[0] != 0)
        if (const int code = ReadNodeRanges(lib, family))
            return code;
    if (h.ranges[1] != 0)
        if (const int code = ReadElementRanges(lib, family))
            return code;
    if (!Layout(lib, family))
        return Fail(lib, "Time-history blocks exceed the file");
    // The dataset count is refreshed because the index datasets have just been added to the
    // library.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

int vdm_D3DLib_ScanHistStates(vdm_D3DLib* lib)
{
    vdm_D3DLibHist& h = Hist(lib);
    vdm_D3DLibFile* f = &lib->file;
    // This position is where every later WalkStates begins.
    vdm_D3DLibFile_Tell(f, &h.firstmember, &h.firstoffset);
    if (!h.steps)
        h.steps = vsy_IntVecBegin();
    if (!h.times)
        h.times = vsy_DblVecBegin();
    if (!h.steps || !h.times)
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Time-history states");
    vsy_IntVecDef(h.steps, 1000);
    vsy_DblVecDef(h.times, 1000);
    // The offsets need the set 1 translation, which exists only when element ranges were read.
    if (h.ranges[1] != 0 && !ElementNodeOffsets(lib))
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Element-node offsets");
    h.states = 0;
    int states = 0;
    for (;;) {
        std::int64_t bits = 0;
        float time = 0.0f;
        int flag = 0;
        vdm_D3DLibFile_ReadWord(f, &bits, &time, &flag);
        if (flag)
            break;
        // An end marker closes a member; counting continues in the next member. Failing to open
        // one ends the scan normally.
        if (vdm_D3DLib_IsEndMarker(time)) {
            vdm_D3DLibFile_NextMember(f, &flag);
            if (flag)
                break;
            continue;
        }
        if (!vdm_D3DLib_CheckTimeWord(bits))
            return vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, "Time word");
        // The count stops at INT_MAX because states are stored as int.
        if (states == INT_MAX)
            break;
        ++states;
        // A state's step is its ordinal, so the steps are 1, 2, 3 and so on.
        vsy_IntVecSet(h.steps, states, states);
        vsy_DblVecSet(h.times, states, time);
        if (!lib->statewords) {
            // Sized once the first state shows that its globals lie in the member.
            if (lib->nglbv > vdm_D3DLibFile_WordsLeft(f))
                break;
            // Word 0 holds the state's time and words 1 .. nglbv hold the globals.
            lib->statewords = static_cast<float*>(vsy_MallocArray(lib->nglbv + 1LL, sizeof(float)));
            if (!lib->statewords)
                return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Global variables");
        }
        // Globals cut short end the scan; the state stays counted.
        vdm_D3DLibFile_Read(f, lib->nglbv, VDM_D3DLIBFILE_REAL, lib->statewords + 1, &flag);
        if (flag)
            break;
        lib->statewords[0] = time;
        // Both blocks are skipped to reach the next state's time word; their skip results are not
        // checked here.
        if (h.ranges[0] != 0)
            vdm_D3DLibFile_Skip(f, h.nodeblock, &flag);
        if (h.ranges[1] != 0)
            vdm_D3DLibFile_Skip(f, h.elempart, &flag);
    }
    vdm_D3DLib_WarnFamilyEnd(lib, states);
    // The codes are OR-ed, so any error in either vector fails the scan.
    if (const int code = vsy_ObjectError(h.steps) | vsy_ObjectError(h.times))
        return vdm_D3DLib_ScanFail(lib, code, "Time-history states");
    // With no states, h.states stays 0 and no history dataset is defined; vdm_D3DLib_ReadHist then
    // returns at once.
    if (states == 0)
        return 0;
    h.states = states;
    char step[VDM_D3DLIB_NAME] = "", time[VDM_D3DLIB_NAME] = "";
    // The step and time datasets are defined over the counted states. Their names fill `step` and
    // `time`, which every history dataset links to.
    vdm_LibraryDefHistStep(lib->library, lib->stepdict, &lib->stepcount, h.steps, step);
    vdm_LibraryDefHistTime(lib->library, lib->timedict, 1, &lib->timecount, h.times, time);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_D3DLib_ScanFail(lib, code, "Time-history states");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    const int code = DefineHistory(lib, step, time);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return code;
}

int vdm_D3DLib_DefHistNode(vdm_D3DLib* lib, int rtype, int rows, int states, int entities, const char* index,
                           const char* step, const char* time, vdm_D3DVar* var)
{
    // On failure the variable is ended here, so the caller's variable is consumed on every path.
    if (!FitsDataset(rows, entities, states)) {
        vdm_D3DVarEnd(var);
        return Fail(lib, "History dataset exceeds the integer range");
    }
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNodeSec(states, rtype, 0, nullptr, nullptr, 0, 0, 0, 0, rows, entities, 1, 0, 0, &ds);
    // The type and row count are what ReadNodes uses to pick the offset and stride.
    if (var) {
        var->rtype = rtype;
        var->rows = rows;
    }
    return AddHistory(lib, ds, var, index, step, time);
}

int vdm_D3DLib_DefHistElem(vdm_D3DLib* lib, int rtype, int comp1, int comp2, int rows, std::int64_t elemnodes,
                           int states, int entities, int surface, int elemnode, const char* index, const char* step,
                           const char* time, vdm_D3DVar* var)
{
    if (!FitsDataset(rows, elemnode ? elemnodes : entities, states)) {
        vdm_D3DVarEnd(var);
        return Fail(lib, "History dataset exceeds the integer range");
    }
    // For element-node datasets, the length counts model element nodes. Example: 3 rows, 18
    // element nodes and 10 states give 540 values.
    const std::int64_t length = static_cast<std::int64_t>(rows) * (elemnode ? elemnodes : entities) * states;
    const int comps[2] = {comp1, comp2};
    // For E.[EQUIV,PLAST], ncomp is 2; with both components -1 it is 0.
    const int ncomp = comp2 >= 0 ? 2 : comp1 >= 0 ? 1 : 0;
    vdm_Dataset* ds = nullptr;
    if (elemnode)
        vdm_ResultDefGeneralSec(states, rtype, ncomp, comps, nullptr, 0, 0, 0, 0, 0, 4, 1, nullptr, length, rows,
                                entities, 1, 0, 0, &ds);
    else
        vdm_ResultDefElemSec(states, rtype, ncomp, comps, nullptr, 0, 0, 0, 0, surface, rows, entities, 1, 0, 0, &ds);
    if (var) {
        var->rtype = rtype;
        var->comp1 = comp1;
        var->comp2 = comp2;
        var->rows = rows;
        // The surface is kept in `extra`, where ReadElements reads it back as the rule's surface.
        var->extra = surface;
    }
    // SF and LENGTH datasets are tagged with the "swforc" source, and vdm_D3DLib_ReadHist sends
    // them to vdm_D3DLib_ReadSwforcHist.
    if (ds && (rtype == VDM_D3DRT_SF || rtype == VDM_D3DRT_LENGTH))
        vdm_DatasetSetDataSource(ds, "swforc");
    return AddHistory(lib, ds, var, index, step, time);
}

void vdm_D3DLib_CopyElemNodeValues(int shape, int n, const float* source, float* destination)
{
    static const int kWedge[6] = {3, 2, 6, 0, 1, 4};
    for (int k = 0; k < n; ++k) {
        // For a 6-corner wedge, output corner k takes source node kWedge[k]. Corner 0, for
        // example, copies source[9..11] (node 3). Every other shape copies in order.
        const int node = shape == VIS_SHAPE_WED && n == 6 ? kWedge[k] : k;
        for (int d = 0; d < 3; ++d)
            destination[3 * k + d] = source[3 * node + d];
    }
}

int vdm_D3DLib_ReadHist(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    // These element types are read by the swforc reader, before the state checks below apply.
    if (var->kind == VDM_D3DVAR_HISTELEM && (var->rtype == VDM_D3DRT_SF || var->rtype == VDM_D3DRT_LENGTH))
        return vdm_D3DLib_ReadSwforcHist(lib, var, length, buffer);
    if (lib->hist.states <= 0 || !lib->statewords || var->words <= 0)
        return 0;
    // The block buffer holds var->words words of 4 x wpv bytes each; one buffer is reused for
    // every state.
    auto* words = static_cast<unsigned char*>(vsy_MallocArray(var->words, 4LL * lib->file.wpv));
    if (!words)
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "History block");
    int code = 0;
    // The dispatch follows the kind that HistVar stored: node block, element values, or
    // element-node values.
    if (var->kind == VDM_D3DVAR_HISTNODE)
        code = ReadNodes(lib, var, length, buffer, words);
    else if (var->kind == VDM_D3DVAR_HISTELEM)
        code = ReadElements(lib, var, length, buffer, words);
    else
        code = ReadElementNodes(lib, var, length, buffer, words);
    vsy_Free(words);
    return code;
}

void vdm_D3DLib_FreeHist(vdm_D3DLib* lib)
{
    vdm_D3DLibHist& h = Hist(lib);
    if (h.nodetran)
        vis_IdTranEnd(h.nodetran);
    if (h.elemtran)
        vis_IdTranEnd(h.elemtran);
    if (h.steps)
        vsy_IntVecEnd(h.steps);
    if (h.times)
        vsy_DblVecEnd(h.times);
    vsy_Free(h.elemnodeoffsets);
    // Resetting to an empty value nulls every pointer, so a second call frees nothing twice.
    h = vdm_D3DLibHist{};
}
