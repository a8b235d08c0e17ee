// The results of a Marc post file at open: the post-code block groups the element codes
// into quantities, every increment's time values, body positions and result blocks are
// recorded where they lie, and once the section's model is defined every quantity of every
// increment becomes a dataset with a position table (vdm_MarcResult.h).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/formats/marc/vdm_MarcPostCodes.h"
#include "kit/formats/marc/vdm_MarcResult.h"
#include "kit/formats/marc/vdm_PostFile.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

// ------------------------------------------------------------------------ position tables

vdm_MarcPos* vdm_MarcPosBegin(int nfiles, int code, int nvals, int section)
{
    // A count below one is raised to one, so each table has at least one slot per array; a request
    // for 0 files gives a one-file table.
    if (nfiles < 1)
        nfiles = 1;
    vdm_MarcPos* pos = static_cast<vdm_MarcPos*>(vsy_Malloc(sizeof(vdm_MarcPos)));
    if (!pos)
        return nullptr;
    // Zeroing leaves group and every field not set below at zero, and leaves the arrays null until
    // they are allocated, so a failure part-way can hand the table straight to vdm_MarcPosEnd.
    std::memset(static_cast<void*>(pos), 0, sizeof *pos);
    pos->pos = static_cast<std::int64_t*>(vsy_MallocArray(nfiles, sizeof(std::int64_t)));
    pos->pos2 = static_cast<std::int64_t*>(vsy_MallocArray(nfiles, sizeof(std::int64_t)));
    pos->code2 = static_cast<int*>(vsy_MallocArray(nfiles, sizeof(int)));
    // If any one of the three arrays could not be had, the whole table is released and the caller
    // gets null.
    if (!pos->pos || !pos->pos2 || !pos->code2) {
        vdm_MarcPosEnd(pos);
        return nullptr;
    }
    // A position of -1 means no block of this quantity was found in that file; pos2 and code2 of 0
    // mean no second half of a pair was recorded there. DefNodal tests for exactly these values.
    for (int f = 0; f < nfiles; ++f) {
        pos->pos[f] = -1;
        pos->pos2[f] = 0;
        pos->code2[f] = 0;
    }
    pos->nfiles = nfiles;
    pos->code = code;
    pos->nvals = nvals;
    pos->section = section;
    return pos;
}

// Deep copy of the three per-file arrays; the group pointer is shared with the source, not
// duplicated, so only one owner may free the group.
vdm_MarcPos* vdm_MarcPosCopy(const vdm_MarcPos* from)
{
    vdm_MarcPos* pos = vdm_MarcPosBegin(from->nfiles, from->code, from->nvals, from->section);
    if (!pos)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(from->nfiles);
    std::memcpy(pos->pos, from->pos, n * sizeof(std::int64_t));
    std::memcpy(pos->pos2, from->pos2, n * sizeof(std::int64_t));
    std::memcpy(pos->code2, from->code2, n * sizeof(int));
    pos->group = from->group;
    return pos;
}

// A null table is accepted and ignored, which lets failure paths call this without checking.
void vdm_MarcPosEnd(vdm_MarcPos* pos)
{
    if (!pos)
        return;
    vsy_Free(pos->pos);
    vsy_Free(pos->pos2);
    vsy_Free(pos->code2);
    vsy_Free(pos);
}

// The kind picks which entries of times become attributes: 0 gives Time from times[0], 1 gives
// LoadFactor from times[1], 2 gives Frequency and GeneralizedMass from times[2] and times[3], 3
// gives Frequency alone, and any other kind adds nothing. The times array must have at least four
// entries.
void vdm_MarcLib_SetTimeAttrs(int kind, const float* times, vdm_Dataset* dataset)
{
    switch (kind) {
    case 0:
        vdm_DatasetAddAttValfv(dataset, "Time", 1, &times[0]);
        break;
    case 1:
        vdm_DatasetAddAttValfv(dataset, "LoadFactor", 1, &times[1]);
        break;
    case 2:
        vdm_DatasetAddAttValfv(dataset, "Frequency", 1, &times[2]);
        vdm_DatasetAddAttValfv(dataset, "GeneralizedMass", 1, &times[3]);
        break;
    case 3:
        vdm_DatasetAddAttValfv(dataset, "Frequency", 1, &times[2]);
        break;
    default:
        break;
    }
}

namespace {

const int kCorrupt = SYS_ERROR_FORMAT;
// The number of reals stored for each body in each increment's body-position block.
const int kBodyReals = 36;

// Adapters with the void* signature that the hash-table and dictionary walks expect, each
// releasing one kind of stored object.
void EndPosObject(void* object)
{
    vdm_MarcPosEnd(static_cast<vdm_MarcPos*>(object));
}

void EndGroup(void* object)
{
    vdm_MarcGroup* g = static_cast<vdm_MarcGroup*>(object);
    vsy_Free(g->layers);
    vsy_Free(g->entries);
    vsy_Free(g);
}

void EndNodalQ(void* object)
{
    vdm_MarcNodalQ* q = static_cast<vdm_MarcNodalQ*>(object);
    vdm_MarcPosEnd(q->pos);
    vsy_Free(q);
}

// A dataset here owns its position table through its user pointer, so the table is released first,
// then the dataset.
void EndDatasetObject(void* object)
{
    vdm_Dataset* d = static_cast<vdm_Dataset*>(object);
    void* pos = nullptr;
    vdm_DatasetGetUserPtr(d, &pos);
    vdm_MarcPosEnd(static_cast<vdm_MarcPos*>(pos));
    vdm_DatasetEnd(d);
}

void EndIdTranObject(void* object)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(object));
}

// Frees every value with the given function and empties the table; the table itself stays usable.
// A null table is skipped.
void ClearTable(vsy_HashTable* table, vsy_ObjectFunc end)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, end);
    vsy_HashTableClear(table);
}

// The label of a code without a table row: user variables are the codes of 0 and below.
void DefaultLabel(int code, char* label, int size)
{
    // Negating INT_MIN would overflow, so that code is printed as INT_MAX. Examples: code -3 gives
    // "UserVariable3", code 0 gives "UserVariable0", and code 401 gives "PostCode401".
    if (code <= 0)
        std::snprintf(label, static_cast<std::size_t>(size), "UserVariable%d", code == INT_MIN ? INT_MAX : -code);
    else
        std::snprintf(label, static_cast<std::size_t>(size), "PostCode%d", code);
}

// Creates an empty group and files it under its base. minlayer starts at INT_MAX so the first
// nonzero layer lowers it. On an insert error the group is freed and null is returned, and maxbase
// tracks the largest base filed so far.
vdm_MarcGroup* NewGroup(vdm_MarcLib* lib, int base)
{
    vdm_MarcGroup* g = static_cast<vdm_MarcGroup*>(vsy_Malloc(sizeof(vdm_MarcGroup)));
    if (!g)
        return nullptr;
    std::memset(static_cast<void*>(g), 0, sizeof *g);
    g->base = base;
    g->minlayer = INT_MAX;
    vsy_HashTableInsert(lib->groups, base, g);
    if (vsy_ObjectError(lib->groups)) {
        vsy_Free(g);
        return nullptr;
    }
    if (base > lib->maxbase)
        lib->maxbase = base;
    return g;
}

// Appends one code to its group: its layer's slot (layers kept in first-seen order) and
// an entry. False without memory.
bool AddEntry(vdm_MarcGroup* g, int column, int raw, int layer)
{
    // The search runs from the newest layer backwards; a layer already seen reuses its slot.
    int slot = -1;
    for (int k = g->nlayers - 1; k >= 0 && slot < 0; --k)
        if (g->layers[k] == layer)
            slot = k;
    if (slot < 0) {
        int* layers = static_cast<int*>(vsy_ReallocArray(g->layers, g->nlayers + 1, sizeof(int)));
        if (!layers)
            return false;
        g->layers = layers;
        slot = g->nlayers++;
        g->layers[slot] = layer;
        // Layer 0 does not count toward the min/max range. It is recorded only through the layer0
        // flag, which DefElemResults subtracts when it counts sections.
        if (layer != 0) {
            g->minlayer = std::min(g->minlayer, layer);
            g->maxlayer = std::max(g->maxlayer, layer);
        }
    }
    if (layer == 0)
        g->layer0 = 1;
    // Capacity grows 8, 16, 32 and so on, doubling each time it fills.
    if (g->nentries == g->capacity) {
        const int grown = g->capacity < 8 ? 8 : g->capacity * 2;
        auto* entries = static_cast<vdm_MarcGroupEntry*>(vsy_ReallocArray(g->entries, grown, sizeof(vdm_MarcGroupEntry)));
        if (!entries)
            return false;
        g->entries = entries;
        g->capacity = grown;
    }
    // The entry's number is its insertion order. SortEntries uses it as a tie-break, so equal raw
    // codes keep their reading order.
    g->entries[g->nentries] = {column, slot, raw, g->nentries, -2};
    ++g->nentries;
    return true;
}

// The entries in raw-code order; the layer slot advances at every change of layer, so the
// slots count the layers upwards.
void SortEntries(vdm_MarcGroup* g)
{
    // Orders entries by raw code, and equal raw codes by reading order, which makes the result
    // deterministic.
    std::sort(g->entries, g->entries + g->nentries, [](const vdm_MarcGroupEntry& a, const vdm_MarcGroupEntry& b) {
        return a.raw != b.raw ? a.raw < b.raw : a.number < b.number;
    });
    // Slots are recomputed from the thousands part of the raw code. Raw codes 401, 1401, 1402 and
    // 2401 give slots 0, 1, 1 and 2. This holds even when block 50602 supplied the layer
    // separately.
    int slot = 0;
    for (int k = 0; k < g->nentries; ++k) {
        if (k > 0 && g->entries[k].raw / 1000 != g->entries[k - 1].raw / 1000)
            ++slot;
        g->entries[k].slot = slot;
    }
}

// True when count values of per items each fit the file's value limit. Dividing instead of
// multiplying avoids int64 overflow. With per equal to 0, any non-negative count fits.
bool Fits(vdm_MarcScan& s, std::int64_t count, std::int64_t per)
{
    const std::int64_t room = vdm_PostFileMaxValues(s.pf);
    return count >= 0 && per >= 0 && (per == 0 || count <= room / per);
}

// The ordinal stored for the current increment. It is 0 when there is no increment table.
int Ordinal(vdm_MarcLib* lib)
{
    int ordinal = 0;
    if (lib->increments)
        vsy_IntHashLookup(lib->increments, lib->inc, &ordinal);
    return ordinal;
}

// Reports a format error and sets the scan's stop flag so the caller ends the scan.
void Corrupt(vdm_MarcScan& s)
{
    vdm_MarcLib_Stop(s.lib, kCorrupt, "Corrupt file detected");
    s.stop = true;
}

} // namespace

// ------------------------------------------------------------------------ the scan

void vdm_MarcLib_PostCodes(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    // Groups are rebuilt from scratch at every post-code block. Any groups from an earlier file
    // are freed here.
    ClearTable(lib->groups, EndGroup);
    lib->maxbase = 0;
    // Without a count in the block, the file's count recorded earlier is used. Block 50601 carries
    // its own count first and replaces it.
    int n = lib->filecodes[s.f];
    if (s.block == 50601) {
        if (!vdm_MarcScanInts(s, 1, &n))
            return;
        if (n < 0 || !vdm_MarcScanFits(s, n, 2))
            return;
        lib->filecodes[s.f] = n;
    }
    // The codes array only ever grows, and its new tail is zeroed. numcodes can therefore exceed
    // this file's count, and columns past n keep earlier values.
    if (n > lib->numcodes) {
        if (!vdm_MarcScanFits(s, n, 2))
            return;
        int* grown = static_cast<int*>(vsy_ReallocArray(lib->codes, n, sizeof(int)));
        if (!grown) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element post codes");
            s.stop = true;
            return;
        }
        std::memset(grown + lib->numcodes, 0, sizeof(int) * static_cast<std::size_t>(n - lib->numcodes));
        lib->codes = grown;
        lib->numcodes = n;
    }
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        char name[64] = {};
        int status = 0;
        // Block 50602 rows hold two ints (raw code and layer) and a 48-character name; other rows
        // hold one int and a 24-character name.
        if (s.block == 50602)
            vdm_PostFileReadIntsChars(s.pf, 2, v, 48, name, &status);
        else
            vdm_PostFileReadIntsChars(s.pf, 1, v, 24, name, &status);
        // A read failure ends the loop quietly. The codes read so far stay grouped and are still
        // sorted below.
        if (status != 0)
            break;
        const int raw = v[0];
        // Raw 2401, for example, gives element code 401 and layer 2, unless block 50602 supplied
        // the layer itself. Negative layers are treated as 0.
        const int code = raw % 1000;
        int layer = s.block == 50602 ? v[1] : raw / 1000;
        if (layer < 0)
            layer = 0;
        lib->codes[i] = raw;
        // Raw codes 691 and 694 set rotang, which makes DefElemResult link every other element
        // dataset to a rotation-angle dataset.
        if (raw == 691 || raw == 694)
            lib->rotang = 1;
        // Codes whose table rows share a base fall into one group. A code with no row, or a code
        // of 0 or below, is its own base.
        const vdm_MarcElemCode* row = code >= 1 ? vdm_MarcElemCodeRow(code) : nullptr;
        const int base = row ? row->base : code;
        void* found = nullptr;
        vsy_HashTableLookup(lib->groups, base, &found);
        vdm_MarcGroup* g = static_cast<vdm_MarcGroup*>(found);
        if (!g) {
            g = NewGroup(lib, base);
            if (!g) {
                vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Post-code groups");
                s.stop = true;
                return;
            }
            // The group takes the first column, its name and its layout from the first code seen.
            // Later codes of the same base only add entries.
            g->first = i;
            g->qual[0] = g->qual[1] = -1;
            if (row) {
                g->nvals = row->nvals;
                g->stored = row->stored != 0 ? row->stored : row->nvals;
                g->rtype = row->rtype;
                g->nqual = row->nqual;
                g->qual[0] = row->qual[0];
                g->qual[1] = row->qual[1];
                if (row->label)
                    vsy_StringCopyN(row->label, g->label, sizeof g->label);
                // The real and imaginary parts of harmonic element quantities share one
                // name: every element quantity is read as real.
                g->complex = 0;
            } else {
                // A code without a table row is taken as one stored value of type 28, with a label
                // from DefaultLabel.
                g->nvals = g->stored = 1;
                g->rtype = 28;
                DefaultLabel(code, g->label, sizeof g->label);
            }
            // The name is trimmed to the block's field width of 48 or 24 characters.
            const int width = s.block == 50602 ? 48 : 24;
            vsy_StringCopyN(name, g->name, sizeof g->name);
            vsy_StringTrimBlankNull(g->name, width);
        }
        if (!AddEntry(g, i, raw, layer)) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Post-code groups");
            s.stop = true;
            return;
        }
    }
    // Sorting waits until every code has been read, because entries of one group can arrive in any
    // order.
    vsy_HashTableVisit(lib->groups, false, [](int, void* value) {
        SortEntries(static_cast<vdm_MarcGroup*>(value));
        return true;
    });
}

void vdm_MarcLib_Times(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    float r[6] = {};
    // Block 51800 holds exactly six floats. Other time blocks give a count first, and only the
    // first six floats at most are read here.
    if (s.block == 51800) {
        if (!vdm_MarcScanFloats(s, 6, r))
            return;
    } else {
        int n = 0;
        if (!vdm_MarcScanInts(s, 1, &n) || n < 0 || !Fits(s, n, 1))
            return;
        const int take = n < 6 ? n : 6;
        if (!vdm_MarcScanFloats(s, take, r))
            return;
    }
    // r[0] is the time. r[1] lands in the load-factor slot times[1] when loadselect is 1,
    // otherwise in the frequency slot times[2]. r[2] goes to times[3]. These are the slots
    // vdm_MarcLib_SetTimeAttrs reads for each kind.
    lib->times[0] = r[0];
    if (lib->loadselect == 1)
        lib->times[1] = r[1];
    else
        lib->times[2] = r[1];
    lib->times[3] = r[2];
}

void vdm_MarcLib_BodyPositions(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    // Body positions are taken only from the first file, and only when the model has bodies.
    if (lib->curfile != 1 || lib->numbodies <= 0)
        return;
    // The check covers numbodies × 36 reals before any are read.
    if (!vdm_MarcScanFits(s, lib->numbodies, kBodyReals))
        return;
    const int ordinal = Ordinal(lib);
    for (int body = 1; body <= lib->numbodies; ++body) {
        float values[kBodyReals];
        if (!vdm_MarcScanFloats(s, kBodyReals, values))
            return;
        char key[32];
        // The key joins the increment ordinal minus one and the body number, each zero-padded to
        // ten digits; ordinal 3 and body 2 give "0000000002 0000000002".
        std::snprintf(key, sizeof key, "%010d %010d", ordinal - 1, body);
        void* found = nullptr;
        vsy_DictionaryLookup(lib->rigid, key, &found);
        // A repeated increment keeps its first record. Its values have still been read, so the
        // scan stays in step with the file.
        if (found)
            continue;
        float* record = static_cast<float*>(vsy_MallocArray(kBodyReals, sizeof(float)));
        if (!record) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Body positions");
            s.stop = true;
            return;
        }
        std::memcpy(record, values, sizeof values);
        vsy_DictionaryInsert(lib->rigid, key, record);
        if (vsy_ObjectError(lib->rigid)) {
            vsy_Free(record);
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Body positions");
            s.stop = true;
            return;
        }
        // numrigid counts every stored record. DefRigidHist divides it by numbodies to get the
        // number of steps. Body 1 adds the increment's time once per increment.
        ++lib->numrigid;
        if (body == 1)
            vsy_FltVecAppend(lib->rigidtime, lib->times[0]);
    }
}

void vdm_MarcLib_ElemResults(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    const int f = s.f;
    // Element result blocks are recorded only when the content is above 100 and the file has post
    // codes.
    if (lib->content <= 100 || lib->filecodes[f] <= 0)
        return;
    std::int64_t position = -1;
    // The values are found again by this position when a dataset is read. A position that cannot
    // be told is treated as a corrupt file.
    vdm_PostFileTell(s.pf, &position);
    if (position < 0) {
        Corrupt(s);
        return;
    }
    vdm_MarcBlock* b = static_cast<vdm_MarcBlock*>(vsy_Malloc(sizeof(vdm_MarcBlock)));
    if (!b) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element results");
        s.stop = true;
        return;
    }
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->position = position;
    b->block = s.block;
    b->inc = lib->inc;
    b->subinc = lib->subinc;
    b->loadselect = lib->loadselect;
    b->timekind = lib->timekind;
    b->file = f;
    std::memcpy(b->times, lib->times, sizeof b->times);
    vsy_StringCopyN(lib->inctitle, b->title, sizeof b->title);
    // Keys 1 to keycount are shared with nodalsets, so element blocks and nodal datasets get one
    // numbering in file order. vdm_MarcLib_DefResults walks that numbering.
    vsy_HashTableInsert(lib->blocks, lib->keycount + 1, b);
    if (vsy_ObjectError(lib->blocks)) {
        vsy_Free(b);
        vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element results");
        s.stop = true;
        return;
    }
    ++lib->keycount;
    // The values are read when a dataset is; rows per the model header are passed over in
    // one move, rows per element type by the search for the next block.
    if (s.block == 52300) {
        // Example: 100 elements × 8 points × 12 codes means 9600 values are skipped. If the
        // product does not fit the file, nothing is skipped here.
        const std::int64_t rows = static_cast<std::int64_t>(lib->fileelems[f]) * lib->filepoints[f];
        if (Fits(s, rows, lib->filecodes[f]))
            vdm_MarcScanSkip(s, rows * lib->filecodes[f]);
    }
}

namespace {

// Frees every quantity with its position table and resets maxkey; called before and after each
// nodal block.
void ClearNodalQ(vdm_MarcLib* lib)
{
    ClearTable(lib->nodalq, EndNodalQ);
    lib->maxkey = 0;
}

// The row's value count is used unless it is 0. Otherwise 1 component gives 1 value, 2 or 3
// components give 3, and any other number gives 6.
int NodalValues(const vdm_MarcNodeCode* row, int components)
{
    if (row && row->nvals != 0)
        return row->nvals;
    return components == 1 ? 1 : components == 2 || components == 3 ? 3 : 6;
}

// A nodal dataset of a quantity: the one its name already has, whose table then takes this
// file's positions (both halves of a pair), or a new one kept for the section's directory.
// The position table is the dataset's, or freed, whatever the outcome.
bool DefNodal(vdm_MarcLib* lib, vdm_MarcNodalQ* q, int number, int mode, vdm_MarcPos* pos)
{
    vdm_Dataset* d = nullptr;
    // The dataset is described with numnodes entries for the current increment and subincrement.
    // Its name decides whether it is new.
    vdm_ResultDefNodeSec(0, q->rtype, q->nqual, q->qual, q->label[0] ? q->label : nullptr, 0, mode, 0,
                         lib->localsystems, q->nvals, lib->numnodes, lib->inc, lib->subinc, 0, &d);
    if (!d) {
        vdm_MarcPosEnd(pos);
        return false;
    }
    char name[256];
    vdm_DatasetGetName(d, name);
    void* found = nullptr;
    vsy_DictionaryLookup(lib->names, name, &found);
    // An existing name wins: the new dataset is dropped, and this file's slot of the earlier table
    // takes the positions. Slots not seen in this file keep their earlier values.
    if (found) {
        vdm_DatasetEnd(d);
        void* user = nullptr;
        vdm_DatasetGetUserPtr(static_cast<vdm_Dataset*>(found), &user);
        vdm_MarcPos* existing = static_cast<vdm_MarcPos*>(user);
        const int f = lib->curfile - 1;
        // Both halves of a pair follow: a later file of a job lists rotations too.
        if (existing && f >= 0 && f < existing->nfiles && f < pos->nfiles) {
            if (pos->pos[f] >= 0)
                existing->pos[f] = pos->pos[f];
            if (pos->code2[f] != 0) {
                existing->code2[f] = pos->code2[f];
                existing->pos2[f] = pos->pos2[f];
            }
        }
        vdm_MarcPosEnd(pos);
        return true;
    }
    // The new dataset now owns pos. It is filed by name and under the next shared key. On either
    // insert error it is withdrawn from both and freed together with its table.
    vdm_DatasetSetUserPtr(d, pos);
    vsy_DictionaryInsert(lib->names, name, d);
    vsy_HashTableInsert(lib->nodalsets, lib->keycount + 1, d);
    if (vsy_ObjectError(lib->names) || vsy_ObjectError(lib->nodalsets)) {
        vsy_DictionaryRemove(lib->names, name);
        vsy_HashTableRemove(lib->nodalsets, lib->keycount + 1);
        EndDatasetObject(d);
        return false;
    }
    ++lib->keycount;
    // Time attributes and titles are taken from the library's current increment state, so this
    // must run while that increment is still the current one.
    vdm_MarcLib_SetTimeAttrs(lib->timekind, lib->times, d);
    vdm_DatasetSetTitles(d, lib->title, lib->inctitle, q->name, nullptr);
    char source[32];
    // The source text names the quantity's ordinal in key order, such as "nodal 3".
    std::snprintf(source, sizeof source, "nodal %d", number);
    vdm_DatasetSetDataSource(d, source);
    return true;
}

} // namespace

void vdm_MarcLib_NodalResults(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    const int f = s.f;
    // The quantities are rebuilt per block. Contents 60 and 61, or a model with no nodal
    // quantities, leave the block to the caller's search for the next one.
    ClearNodalQ(lib);
    if (lib->content == 60 || lib->content == 61 || lib->numnodalq < 1)
        return;
    int v[2] = {0, 0};
    if (!vdm_MarcScanInts(s, 2, v))
        return;
    const int count = v[0];
    // Each quantity header is 13 items (a name and twelve ints), so count × 13 must fit before the
    // loop.
    if (!vdm_MarcScanFits(s, count, 13))
        return;
    for (int i = 1; i <= count; ++i) {
        std::int64_t position = -1;
        vdm_PostFileTell(s.pf, &position);
        if (position < 0) {
            ClearNodalQ(lib);
            Corrupt(s);
            return;
        }
        char name[64] = {};
        int h[12] = {};
        // In the header, h[0] is the code, h[3] the component count and h[5] the kind. An h[6] of
        // -1 means the values follow right after the header.
        if (!vdm_MarcScanChars(s, 48, name) || !vdm_MarcScanInts(s, 12, h))
            return;
        const int code = h[0], components = h[3], kind = h[5];
        const vdm_MarcNodeCode* row = vdm_MarcNodeCodeRow(code);
        const int partner = row ? row->partner : 0;
        // The two halves of a pair are keyed by the partner code, so they share one quantity and
        // one position table.
        const int key = partner != 0 ? partner : code;
        void* found = nullptr;
        vsy_HashTableLookup(lib->nodalq, key, &found);
        vdm_MarcNodalQ* q = static_cast<vdm_MarcNodalQ*>(found);
        if (!q) {
            q = static_cast<vdm_MarcNodalQ*>(vsy_Malloc(sizeof(vdm_MarcNodalQ)));
            if (q) {
                std::memset(static_cast<void*>(q), 0, sizeof *q);
                q->key = key;
                q->nvals = NodalValues(row, components);
                vsy_StringCopyN(name, q->name, sizeof q->name);
                vsy_StringTrimBlankNull(q->name, 48);
                // The table has one slot per file of the job and starts with no positions.
                q->pos = vdm_MarcPosBegin(lib->numfiles, VDM_MARCPOS_NODAL, q->nvals, 0);
                if (q->pos)
                    vsy_HashTableInsert(lib->nodalq, key, q);
            }
            // Any allocation or insert failure frees the half-built quantity and stops the scan.
            if (!q || !q->pos || vsy_ObjectError(lib->nodalq)) {
                if (q)
                    EndNodalQ(q);
                vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Nodal results");
                s.stop = true;
                return;
            }
            if (key > lib->maxkey)
                lib->maxkey = key;
        }
        // The type, qualifiers and label are reset at every header, so the last header read for a
        // key decides them.
        q->rtype = row ? row->rtype : 28;
        q->complexkind = kind;
        q->nqual = row ? row->nqual : 0;
        q->qual[0] = row ? row->qual[0] : -1;
        q->qual[1] = row ? row->qual[1] : -1;
        q->label[0] = '\0';
        if (row && row->label)
            vsy_StringCopyN(row->label, q->label, sizeof q->label);
        else if (!row)
            DefaultLabel(code, q->label, sizeof q->label);
        // The first half records its header position in pos; the second records its code and
        // position in code2 and pos2, and the pair becomes six values.
        if (f < q->pos->nfiles) {
            if (partner == 0) {
                q->pos->pos[f] = position;
            } else {
                q->pos->code2[f] = code;
                q->pos->pos2[f] = position;
                q->nvals = q->pos->nvals = 6;
            }
        }
        // Kinds 4 and 5 carry two parts per component. With 500 nodes, 3 components and kind 4,
        // 3000 values are skipped.
        if (h[6] == -1) {
            const std::int64_t parts = kind == 4 || kind == 5 ? 2 : 1;
            if (components < 0 || !vdm_MarcScanFits(s, lib->filenodes[f], components * parts))
                return;
            if (!vdm_MarcScanSkip(s, static_cast<std::int64_t>(lib->filenodes[f]) * components * parts))
                return;
        }
    }

    // The datasets of the quantities, in key order: a complex quantity read as two parts
    // gives its real (magnitude) and its imaginary (phase) dataset.
    int number = 0;
    vsy_HashTableVisit(lib->nodalq, true, [&](int, void* value) {
        vdm_MarcNodalQ* q = static_cast<vdm_MarcNodalQ*>(value);
        ++number;
        int first = 0, second = -1;
        // Kind 4 gives modes 1 and 3, or mode 5 alone when complex quantities are kept as one.
        // Kind 5 gives modes 2 and 4, or mode 6 alone. Other kinds give mode 0 alone.
        if (q->complexkind == 4)
            first = lib->complexasone ? 5 : 1, second = lib->complexasone ? -1 : 3;
        else if (q->complexkind == 5)
            first = lib->complexasone ? 6 : 2, second = lib->complexasone ? -1 : 4;
        // The table is detached so that ClearNodalQ does not free a table that a dataset now owns.
        vdm_MarcPos* pos = q->pos;
        q->pos = nullptr;
        // Each of the two datasets frees its own table, so the second one needs a copy of it.
        vdm_MarcPos* copy = second >= 0 ? vdm_MarcPosCopy(pos) : nullptr;
        bool ok = second < 0 || copy;
        // Every failure path frees exactly the table not yet handed to DefNodal, because DefNodal
        // takes ownership of its table whatever the outcome.
        if (!ok)
            vdm_MarcPosEnd(pos);
        ok = ok && DefNodal(lib, q, number, first, pos);
        if (!ok)
            vdm_MarcPosEnd(copy);
        else if (second >= 0)
            ok = DefNodal(lib, q, number, second, copy);
        if (!ok) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Nodal results");
            s.stop = true;
        }
        // Returning false ends the visit at the first failure.
        return ok;
    });
    ClearNodalQ(lib);
}

// ------------------------------------------------------------------------ definitions

namespace {

int ElemCode(int stored)
{
    // The stored value count picks the position code. Any count other than 1, 3 or 8 maps to the
    // six-value code.
    switch (stored) {
    case 1:
        return VDM_MARCPOS_ELEM1;
    case 3:
        return VDM_MARCPOS_ELEM3;
    case 8:
        return VDM_MARCPOS_ELEM8;
    default:
        return VDM_MARCPOS_ELEM6;
    }
}

// The element-node (or integration-point) dataset of a group in an increment, or the one
// of that name defined before; the block's position joins its table. 0 or a code.
int DefElemResult(vdm_MarcLib* lib, const vdm_MarcBlock* b, vdm_MarcGroup* g, int sections, const char* sectname,
                  std::int64_t length, bool points)
{
    if (length <= 0) // no element has nodes (points) to carry the values
        return 0;
    vdm_Dataset* d = nullptr;
    // The sections code is used only when a group spans more than one nonzero layer.
    const int section = sections > 1 ? VDM_MARCPOS_SECTIONS : 0;
    const char* label = g->label[0] ? g->label : nullptr;
    if (points)
        vdm_ResultDefElemIPSec(0, g->rtype, g->nqual, g->qual, label, 0, 0, 0, 0, section, length, g->stored,
                               lib->numelems, b->inc, b->subinc, 0, &d);
    else
        vdm_ResultDefElemNodeSec(0, g->rtype, g->nqual, g->qual, label, 0, 0, 0, 0, section, length, g->stored,
                                 lib->numelems, b->inc, b->subinc, 0, &d);
    if (!d)
        return SYS_ERROR_MEMORY;
    char name[256];
    vdm_DatasetGetName(d, name);
    void* found = nullptr;
    vsy_DictionaryLookup(lib->names, name, &found);
    vdm_MarcPos* pos = nullptr;
    // A dataset of the same name from an earlier block reuses its position table. Only this file's
    // position is updated below.
    if (found) {
        vdm_DatasetEnd(d);
        void* user = nullptr;
        vdm_DatasetGetUserPtr(static_cast<vdm_Dataset*>(found), &user);
        pos = static_cast<vdm_MarcPos*>(user);
    } else {
        pos = vdm_MarcPosBegin(lib->numfiles, ElemCode(g->stored), g->stored, section);
        if (!pos) {
            vdm_DatasetEnd(d);
            return SYS_ERROR_MEMORY;
        }
        pos->group = g;
        vdm_DatasetSetUserPtr(d, pos);
        vdm_LibraryAddDataset(lib->library, d);
        if (const int code = vsy_ObjectError(lib->library)) {
            // The directory did not take the dataset.
            EndDatasetObject(d);
            return code;
        }
        vsy_DictionaryInsert(lib->names, name, d);
        // On this failure the dataset is already in the library, which frees it and its table.
        if (const int code = vsy_ObjectError(lib->names))
            return code;
        vdm_MarcLib_SetTimeAttrs(b->timekind, b->times, d);
        char groupname[25] = {};
        vsy_StringCopyN(g->name, groupname, sizeof groupname);
        vsy_StringTrimBlankNull(groupname, 24);
        vdm_DatasetSetTitles(d, lib->title, b->title, groupname, nullptr);
        // Entries are sorted, so entries[0] holds the smallest raw code; a smallest raw code of
        // 400 gives the source "post 401".
        int smallest = g->nentries > 0 ? g->entries[0].raw : g->base;
        char source[32];
        std::snprintf(source, sizeof source, "post %d", smallest + 1);
        vdm_DatasetSetDataSource(d, source);
        // When the file has rotation codes, every other element quantity links to the name of this
        // increment's rotation-angle dataset.
        if (g->rtype != 157 && lib->rotang) {
            char rot[256];
            vdm_DatasetNameCompose(0, 157, 0, nullptr, nullptr, 0, 4, 1, b->inc, b->subinc, 0, rot);
            vdm_DatasetAddAttValc(d, "Link.RotAng", rot);
        }
        // Six stored values of result type 30 or 113 are marked with strain type 2.
        if (g->stored == 6 && (g->rtype == 30 || g->rtype == 113))
            vdm_DatasetSetStrainType(d, 2);
        if (section != 0)
            vdm_DatasetAddAttValc(d, "Link.Section", sectname);
    }
    // A later block of the same name in the same file overwrites the position recorded here.
    if (pos && b->file >= 0 && b->file < pos->nfiles)
        pos->pos[b->file] = b->position;
    return 0;
}

int DefElemResults(vdm_MarcLib* lib, const vdm_MarcBlock* b, std::int64_t totalpoints)
{
    int code = 0;
    vsy_HashTableVisit(lib->groups, true, [&](int, void* value) {
        vdm_MarcGroup* g = static_cast<vdm_MarcGroup*>(value);
        // Groups without a table row are forced back to type 28 before their datasets are
        // described.
        if (g->base < 1 || !vdm_MarcElemCodeRow(g->base))
            g->rtype = 28;
        // Layer 0 does not count as a section. Three nonzero layers, with or without layer 0, give
        // three sections.
        const int sections = g->nlayers - (g->layer0 ? 1 : 0);
        char sectname[256] = {};
        if (sections > 1) {
            // The per-element section counts are created on first use and reused. Every element
            // gets the same count before the library defines the section and names it in sectname.
            if (!lib->sectcount && !(lib->sectcount = vis_IdTranBegin())) {
                code = SYS_ERROR_MEMORY;
                return false;
            }
            for (int e = 1; e <= lib->numelems; ++e)
                vis_IdTranSetId(lib->sectcount, e, sections);
            vdm_LibraryDefElemSect(lib->library, lib->sections, lib->numelems, 0, &lib->sectcounter, lib->sectcount,
                                   sectname, nullptr, nullptr);
            if ((code = vsy_ObjectError(lib->sectcount)) != 0 || (code = vsy_ObjectError(lib->library)) != 0)
                return false;
        }
        // Example: 3 sections × 4000 element nodes × 6 stored values give a length of 72000.
        const std::int64_t s = sections > 1 ? sections : 1;
        code = DefElemResult(lib, b, g, sections, sectname, s * lib->elemnodes * g->stored, false);
        // The integration-point dataset is described only when points are wanted, sized by the
        // connectivity's total point count.
        if (code == 0 && lib->points)
            code = DefElemResult(lib, b, g, sections, sectname, s * totalpoints * g->stored, true);
        // The visit stops at the first nonzero code, and that code is returned to the caller.
        return code == 0;
    });
    return code;
}

struct RigidKind
{
    const char* name;
    int code;
    int rtype;
};

int DefRigidHist(vdm_MarcLib* lib)
{
    // Histories come only from the first file's body records.
    if (lib->curfile != 1 || lib->numrigid == 0 || lib->numbodies <= 0)
        return 0;
    // The step count is the number of records per body; 30 records and 3 bodies give 10 steps.
    const int n = lib->numrigid / lib->numbodies;
    if (n <= 0)
        return 0;
    const RigidKind kinds[] = {{"HIST.X.CPR:%d", VDM_MARCPOS_RIGIDX, 0},
                               {"HIST.FORCE.CPR:%d", VDM_MARCPOS_RIGIDFORCE, 183},
                               {"HIST.MOMENT.CPR:%d", VDM_MARCPOS_RIGIDMOMENT, 180},
                               {"HIST.D.CPR:%d", VDM_MARCPOS_RIGIDD, 1},
                               {"HIST.ROT_ANG.CPR:%d", VDM_MARCPOS_RIGIDROT, 157}};
    // Each history is a float dataset with n columns. The vector ones get their result type, the
    // Vector data type and a link to the shared time history.
    auto add = [&](const char* name, std::int64_t length, int rows, int code, int rtype, bool vector) -> int {
        vdm_Dataset* d = vdm_DatasetBegin();
        if (!d)
            return SYS_ERROR_MEMORY;
        vdm_DatasetDef(d, name, length, rows, n, SYS_FLOAT);
        vdm_DatasetSetId(d, code);
        if (vector) {
            vdm_DatasetSetContents(d, rtype, 0, nullptr, nullptr, 0);
            vdm_DatasetAddAttValc(d, "DataType", "Vector");
            vdm_DatasetAddAttValc(d, "Link.Time", "HIST.TIME.T");
            vdm_DatasetSetTitles(d, lib->title, nullptr, nullptr, nullptr);
        }
        vdm_LibraryAddDataset(lib->library, d);
        const int failed = vsy_ObjectError(lib->library);
        if (failed != 0)
            vdm_DatasetEnd(d);
        return failed;
    };
    // There are five three-row histories per body, named by body number, such as
    // "HIST.FORCE.CPR:2".
    for (int body = 1; body <= lib->numbodies; ++body) {
        for (const RigidKind& k : kinds) {
            char name[64];
            std::snprintf(name, sizeof name, k.name, body);
            if (const int code = add(name, 3 * static_cast<std::int64_t>(n), 3, k.code, k.rtype, true))
                return code;
        }
    }
    // The time history has one row of n values and is added after all body histories.
    return add("HIST.TIME.T", n, 1, VDM_MARCPOS_RIGIDTIME, 0, false);
}

} // namespace

bool vdm_MarcLib_BeginResults(vdm_MarcLib* lib)
{
    // Every table is created before any is checked. A partial failure returns false and leaves the
    // rest to vdm_MarcLib_EndResults, which tolerates null tables.
    lib->groups = vsy_HashTableBegin();
    lib->nodalq = vsy_HashTableBegin();
    lib->names = vsy_DictionaryBegin();
    lib->blocks = vsy_HashTableBegin();
    lib->nodalsets = vsy_HashTableBegin();
    lib->rigid = vsy_DictionaryBegin();
    lib->rigidtime = vsy_FltVecBegin();
    lib->sections = vsy_DictionaryBegin();
    lib->maxbase = lib->maxkey = lib->rotang = lib->keycount = lib->numrigid = lib->sectcounter = 0;
    std::memset(lib->times, 0, sizeof lib->times);
    return lib->groups && lib->nodalq && lib->names && lib->blocks && lib->nodalsets && lib->rigid &&
           lib->rigidtime && lib->sections;
}

void vdm_MarcLib_EndResults(vdm_MarcLib* lib)
{
    // Datasets in the library own their position tables through their user pointers, and these are
    // released here.
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndPosObject);
    if (lib->groups) {
        ClearTable(lib->groups, EndGroup);
        vsy_HashTableEnd(lib->groups);
        lib->groups = nullptr;
    }
    if (lib->nodalq) {
        ClearTable(lib->nodalq, EndNodalQ);
        vsy_HashTableEnd(lib->nodalq);
        lib->nodalq = nullptr;
    }
    if (lib->blocks) {
        ClearTable(lib->blocks, vsy_Free);
        vsy_HashTableEnd(lib->blocks);
        lib->blocks = nullptr;
    }
    if (lib->nodalsets) {
        // Nodal datasets still held here never reached the library, so they are freed here
        // together with their tables.
        ClearTable(lib->nodalsets, EndDatasetObject);
        vsy_HashTableEnd(lib->nodalsets);
        lib->nodalsets = nullptr;
    }
    if (lib->names) {
        // The names dictionary only borrows datasets owned by the library or by nodalsets, so only
        // the dictionary itself is ended.
        vsy_DictionaryEnd(lib->names);
        lib->names = nullptr;
    }
    if (lib->rigid) {
        // Each body record was allocated on its own in vdm_MarcLib_BodyPositions.
        vsy_DictionaryForEach(lib->rigid, vsy_Free);
        vsy_DictionaryEnd(lib->rigid);
        lib->rigid = nullptr;
    }
    if (lib->rigidtime) {
        vsy_FltVecEnd(lib->rigidtime);
        lib->rigidtime = nullptr;
    }
    if (lib->sections) {
        vsy_DictionaryForEach(lib->sections, EndIdTranObject);
        vsy_DictionaryEnd(lib->sections);
        lib->sections = nullptr;
    }
    if (lib->sectcount) {
        vis_IdTranEnd(lib->sectcount);
        lib->sectcount = nullptr;
    }
    if (lib->offsets) {
        vis_IdTranEnd(lib->offsets);
        lib->offsets = nullptr;
    }
    for (int k = 0; k < 2; ++k) {
        vsy_Free(lib->work[k]);
        lib->work[k] = nullptr;
        lib->worksize[k] = 0;
    }
    vsy_Free(lib->row);
    lib->row = nullptr;
    lib->rowsize = 0;
    lib->numrigid = lib->keycount = 0;
}

int vdm_MarcLib_DefResults(vdm_MarcLib* lib)
{
    std::int64_t totalpoints = 0;
    // The total integration-point count is needed only for integration-point datasets.
    if (lib->points)
        vis_ConnectLngEIP(lib->connect, &totalpoints);
    // Keys run in file order, and each key is either an element block or a nodal dataset, so
    // datasets reach the library in the order their blocks were found.
    for (int key = 1; key <= lib->keycount; ++key) {
        void* value = nullptr;
        vsy_HashTableLookup(lib->blocks, key, &value);
        if (value) {
            if (const int code = DefElemResults(lib, static_cast<vdm_MarcBlock*>(value), totalpoints))
                return vdm_MarcLib_Stop(lib, code, "Result datasets");
            continue;
        }
        vsy_HashTableLookup(lib->nodalsets, key, &value);
        if (!value)
            continue;
        vdm_Dataset* d = static_cast<vdm_Dataset*>(value);
        // Removing the dataset before the library takes it ensures it is freed by only one owner.
        vsy_HashTableRemove(lib->nodalsets, key);
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, datatype = 0;
        vdm_DatasetInq(d, name, &length, &rows, &columns, &datatype);
        // The nodal dataset is sized to rows × numnodes values, in rows rows and numnodes columns.
        vdm_DatasetResize(d, static_cast<std::int64_t>(rows) * lib->numnodes, rows, lib->numnodes);
        vdm_LibraryAddDataset(lib->library, d);
        if (const int code = vsy_ObjectError(lib->library)) {
            EndDatasetObject(d);
            return vdm_MarcLib_Stop(lib, code, "Result datasets");
        }
    }
    if (const int code = DefRigidHist(lib))
        return vdm_MarcLib_Stop(lib, code, "Rigid-body histories");
    // The library's dataset count is kept for later queries.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

void vdm_MarcLib_LinkComplex(vdm_MarcLib* lib)
{
    // Links are made only when complex quantities are split into two datasets.
    if (lib->complexasone || !lib->library)
        return;
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    for (int k = 0; k < count; ++k) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(lib->library, k, &d);
        int mode = 0;
        // Only datasets whose complex mode is 0 are linked here.
        if (!d || (vdm_DatasetGetComplex(d, &mode), mode != 0))
            continue;
        char partner[256] = {};
        vdm_DatasetNameHist(d, partner);
        void* found = nullptr;
        if (partner[0])
            vsy_DictionaryLookup(lib->names, partner, &found);
        if (!found || found == d)
            continue;
        int other = 0;
        vdm_DatasetGetComplex(static_cast<vdm_Dataset*>(found), &other);
        // The partner's mode decides the label: a mode of 3 gives "Real", and any other mode gives
        // "Magnitude".
        vdm_DatasetAddAttValc(d, "Complex", other == 3 ? "Real" : "Magnitude");
        vdm_DatasetAddAttValc(d, "Link.Complex", partner);
    }
}
