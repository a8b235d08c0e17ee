// Result entities of XDB databases: each entity of the result-entity table defines, per
// subcase and state, a kit result dataset whose locator remembers the directory entries that
// hold its values; a read walks those entries' records again and puts the values where the
// dataset's locations lie.
#include "kit/formats/nastran/results/vdm_NASLibXdbResult.h"

#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/results/vdm_NASxdbio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

const vdm_NASLibXdbRow vdm_NASLibXdbRows[] = {
    // name, card, form, class, element-node, sections, ncomp, transform, same, rtype, qualifier, kind, line,
    // first-part positions
    {"DISPR   ", nullptr, 0, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0, {1, 2, 3, 4, 5, 6}, {}},
    {"DISPRI  ", nullptr, 5, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
    {"DISPMP  ", nullptr, 6, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
    {"SBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 35, "AXIAL", 0, 0, {5}, {}},
    {"FBARR   ", "CBAR    ", 0, 4, 1, 1, 8, 0, 0, 94, nullptr, 0, 1,
     {7, 2, 1, 8, 5, 6, 0, 0, 7, 4, 3, 8, 5, 6, 0, 0}, {}},
};
const int vdm_NASLibXdbRowCount = static_cast<int>(sizeof vdm_NASLibXdbRows / sizeof vdm_NASLibXdbRows[0]);

namespace {

enum { kAssocInternal = 37, kAssocFluid = 39 };

bool SameName(const char* a, const char* b)
{
    return std::strncmp(a, b, 8) == 0;
}

// The analysis kind of the library's solution type.
int StateKind(const vdm_NASLib* lib)
{
    switch (lib->soltype) {
    case 2:
    case 7: return 2;
    case 3: return 1;
    case 4: return 4;
    default: return 3;
    }
}

// Internal grid id -> node index, built once from the node associations of "EQEXING ".
vsy_IntHash* InternalNodes(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (x->internalnodes)
        return x->internalnodes;
    x->internalnodes = vsy_IntHashBegin();
    if (!x->internalnodes)
        return nullptr;
    for (int n = 1; n <= lib->numnodes; ++n) {
        int internal = 0;
        vis_ConnectNodeAssoc(lib->connect, kAssocInternal, 1, &n, &internal);
        if (internal > 0)
            vsy_IntHashInsert(x->internalnodes, internal, n);
    }
    return x->internalnodes;
}

int ElemType(const vdm_NASLibXdbRow& row)
{
    const vdm_NASLibXdbElem* e = row.card ? vdm_NASLib_xdbElem(row.card) : nullptr;
    return e ? e->etype : -1;
}

// The element index of an element key (0: not in the element key table).
int ElemIndex(vdm_NASLib* lib, int key, int etype)
{
    if (key <= 0 || etype < 0 || key > (0x7FFFFFFF - etype) / 100)
        return 0;
    int e = 0;
    vsy_IntHashLookup(lib->xdb->elemkeys, key * 100 + etype, &e);
    return e >= 1 && e <= lib->numelems ? e : 0;
}

int NodeCount(vdm_NASLib* lib, int e)
{
    int n = 0;
    vis_ConnectElemNum(lib->connect, 1, e, &n);
    return n > 0 ? n : 0;
}

std::int64_t ElemNodeLength(vdm_NASLib* lib)
{
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e)
        total += NodeCount(lib, e);
    return total;
}

// Enters one dataset of (subcase, state, row) in value form `form` (part 0 the first or
// only dataset, 1 the second of a pair), or adds the current entry to the one already
// defined under that key.
void DefinePart(vdm_NASLib* lib, int row, int subcase, int state, int part, int form)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    int pos = 0, page = 0;
    vdm_NASxdbioEntryPos(x->io, &pos, &page);
    const int key[3] = {subcase, state, 2 * row + part};
    void* found = nullptr;
    vsy_VHashTableLookup(x->resultsets, key, &found);
    if (found) {
        // The key set's objects are not owned: each further key carries its table row.
        vdm_NASLocAddKey(static_cast<vdm_NASLoc*>(found), pos, page, 0, const_cast<vdm_NASLibXdbRow*>(&r));
        return;
    }
    const int comps[1] = {-1};
    vdm_Dataset* ds = nullptr;
    const int kind = StateKind(lib);
    if (r.cls == 1) {
        vdm_ResultDefNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, r.ncomp == 3 || r.ncomp == 6 ? 1 : 0,
                             r.ncomp, lib->numnodes, subcase, state, 0, &ds);
    } else if (r.elemnode) {
        vdm_ResultDefElemNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0,
                                 r.ncomp * ElemNodeLength(lib), r.ncomp, lib->numelems, subcase, state, 0, &ds);
    } else {
        vdm_ResultDefElemSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0, r.ncomp, lib->numelems,
                             subcase, state, 0, &ds);
    }
    if (!ds)
        return;
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (!loc) {
        vdm_DatasetEnd(ds);
        return;
    }
    vdm_NASLocDef(loc, 0, -1, r.form, pos, page, r.ncomp, form);
    loc->selector = row;
    vsy_VHashTableInsert(x->resultsets, key, loc);
    vdm_NASLib_AddDataset(lib, loc, ds);
    void* titles = nullptr;
    if (x->titles)
        vsy_HashTableLookup(x->titles, subcase, &titles);
    const vdm_NASLibXdbTitles* t = static_cast<const vdm_NASLibXdbTitles*>(titles);
    vdm_NASLib_SetDatasetAttributes(ds, t ? t->text[0] : "", t ? t->text[1] : "", t ? t->text[2] : "", form, form == 1 || form == 2 ? 1 : 0,
                                    r.rtype == 30 && r.ncomp == 6 ? 2 : 0, r.name);
}

// A real row gives one dataset; a complex row one of both parts with the complex-as-one
// option, else two: real and imaginary parts, or magnitude and phase.
void Define(vdm_NASLib* lib, int row, int subcase, int state)
{
    const int form = vdm_NASLibXdbRows[row].form;
    if (form == 0 || lib->complexone) {
        DefinePart(lib, row, subcase, state, 0, form);
        return;
    }
    DefinePart(lib, row, subcase, state, 0, form == 5 ? 1 : 2);
    DefinePart(lib, row, subcase, state, 1, form == 5 ? 3 : 4);
}

} // namespace

int vdm_NASLib_xdbSubcaseTitles(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (!x->titles) {
        x->titles = vsy_HashTableBegin();
        if (!x->titles)
            return 1;
    }
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0)
        return 0;
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            return 0;
        int subcase = 0;
        vdm_NASxdbioRecordInts(x->io, 1, 1, &subcase);
        if (subcase == 0)
            subcase = 1;
        void* held = nullptr;
        vsy_HashTableLookup(x->titles, subcase, &held);
        vdm_NASLibXdbTitles* t = static_cast<vdm_NASLibXdbTitles*>(held);
        if (!t) {
            t = static_cast<vdm_NASLibXdbTitles*>(vsy_Malloc(sizeof *t));
            if (!t)
                return 1;
            vsy_HashTableInsert(x->titles, subcase, t);
        }
        // Three texts of 32 words each, 4 characters a word.
        for (int k = 0; k < 3; ++k) {
            int words[32];
            char field[128];
            vdm_NASxdbioRecordInts(x->io, 2 + 32 * k, 32, words);
            std::memcpy(field, words, sizeof field);
            for (char& c : field)
                if (c == '\0')
                    c = ' ';
            char trimmed[257];
            vdm_UtilTrimText(field, 128, trimmed);
            std::memcpy(t->text[k], trimmed, sizeof t->text[k] - 1);
            t->text[k][sizeof t->text[k] - 1] = '\0';
        }
    }
}

int vdm_NASLib_xdbRow(const char* name, int start)
{
    for (int k = start; k < vdm_NASLibXdbRowCount; ++k)
        if (SameName(vdm_NASLibXdbRows[k].name, name))
            return k;
    return -1;
}

void vdm_NASLib_xdbScanResult(vdm_NASLib* lib, int subcase, int row)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    if (r.rtype == 6 || r.rtype == 15 || r.rtype == 70)
        lib->analysisclass = 2;
    if (!x->resultsets) {
        x->resultsets = vsy_VHashTableBegin();
        if (!x->resultsets)
            return;
        vsy_VHashTableDef(x->resultsets, 3, 64);
    }
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0 || keylen < 1)
        return;
    const int etype = ElemType(r);
    if (r.cls != 1 && etype < 0)
        return;
    vsy_IntHash* nodes = r.cls == 1 ? InternalNodes(lib) : nullptr;
    if (r.cls == 1 && !nodes)
        return;
    // The states this entry holds, each defined once.
    vsy_IntHash* seen = vsy_IntHashBegin();
    if (!seen)
        return;
    for (;;) {
        int key[3];
        if (!vdm_NASxdbioNextKey(x->io, key))
            break;
        int state = keylen == 3 ? key[0] : key[1];
        if (state == 0 && subcase != 0)
            state = 1;
        int had = 0;
        vsy_IntHashLookup(seen, state, &had);
        if (!had) {
            vsy_IntHashInsert(seen, state, 1);
            Define(lib, row, subcase, state);
        } else if (r.cls == 1) {
            // A grid entity lists each grid once per state: the first repeat of a state
            // means the values of every state have been seen.
            break;
        }
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            break;
    }
    vsy_IntHashEnd(seen);
}

namespace {

// The values of one record at its positions into out, `stride` floats apart.
void TakeValues(vdm_NASxdbio* io, int keylen, const int* positions, int ncomp, int stride, float* out)
{
    for (int c = 0; c < ncomp; ++c) {
        if (positions[c] <= 0)
            continue;
        float v = 0.0f;
        vdm_NASxdbioRecordFloats(io, positions[c] + keylen, 1, &v);
        out[c * stride] = v;
    }
}

} // namespace

void vdm_NASLib_xdbReadValues(vdm_NASLib* lib, vdm_Dataset* dataset, vdm_NASLoc* loc, int ncols, const int* cols,
                              float* values, std::int64_t length, std::int64_t* offsets)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (loc->selector < 0 || loc->selector >= vdm_NASLibXdbRowCount)
        return;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[loc->selector];
    int first = 0, second = 0, third = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    const int state = second;
    const int etype = ElemType(r);
    const int form = loc->form;
    const bool both = form == 5 || form == 6;
    const int perloc = both ? 2 * r.ncomp : r.ncomp;
    // The positions of the part this dataset holds; a both-part dataset takes pairs.
    const int* part = form == 3 || form == 4 ? r.second : r.first;
    vsy_IntHash* nodes = r.cls == 1 ? InternalNodes(lib) : nullptr;
    if (r.cls == 1 && !nodes)
        return;
    const int numloc = r.cls == 1 ? lib->numnodes : lib->numelems;
    // Where each location's values start in the buffer.
    std::int64_t* start = static_cast<std::int64_t*>(vsy_MallocArray(numloc + 1, sizeof(std::int64_t)));
    vsy_IntHash* wanted = nullptr;
    if (!start)
        return;
    std::int64_t total = 0;
    if (ncols > 0) {
        // A selection: locations take their place in the order their values come.
        wanted = vsy_IntHashBegin();
        for (int k = 0; k < ncols && wanted; ++k)
            if (cols[k] >= 1 && cols[k] <= numloc)
                vsy_IntHashInsert(wanted, cols[k], k + 1);
        for (int k = 0; k <= numloc; ++k)
            start[k] = -1;
        for (int k = 0; k < ncols; ++k)
            offsets[k] = -1;
    } else {
        for (int k = 1; k <= numloc; ++k) {
            start[k] = total;
            total += static_cast<std::int64_t>(perloc) * (r.elemnode ? NodeCount(lib, k) : 1);
        }
    }
    vdm_NASLocInitKeys(loc);
    for (;;) {
        int pos = 0, page = 0, unused = 0;
        void* object = nullptr;
        vdm_NASLocNextKey(loc, &pos, &page, &unused, &object);
        if (pos == 0 && page == 0)
            break;
        char name[9];
        if (vdm_NASxdbioReadEntry(x->io, pos, page, name) != 0)
            continue;
        int keylen = 0;
        if (vdm_NASxdbioOpenData(x->io, &keylen) != 0 || keylen < 1)
            continue;
        for (;;) {
            int key[3];
            if (!vdm_NASxdbioNextKey(x->io, key))
                break;
            int s = keylen == 3 ? key[0] : key[1];
            const int id = keylen == 3 ? key[1] : key[0];
            if (s == 0 && first != 0)
                s = 1;
            int at = 0;
            if (s == state) {
                if (r.cls == 1) {
                    vsy_IntHashLookup(nodes, id, &at);
                    if (at >= 1 && at <= numloc && r.kind != 0) {
                        int fluid = 0;
                        vis_ConnectNodeAssoc(lib->connect, kAssocFluid, 1, &at, &fluid);
                        if ((r.kind == 9 && fluid) || (r.kind == 10 && !fluid))
                            at = 0;
                    }
                } else {
                    at = ElemIndex(lib, id, etype);
                }
            }
            if (at >= 1 && at <= numloc && wanted) {
                int k = 0;
                vsy_IntHashLookup(wanted, at, &k);
                if (k == 0) {
                    at = 0;
                } else if (start[at] < 0) {
                    const std::int64_t n =
                        static_cast<std::int64_t>(perloc) * (r.elemnode ? NodeCount(lib, at) : 1);
                    if (total + n > length) {
                        at = 0;
                    } else {
                        start[at] = total;
                        offsets[k - 1] = total;
                        for (std::int64_t i = 0; i < n; ++i)
                            values[total + i] = 0.0f;
                        total += n;
                    }
                }
            }
            if (at >= 1 && at <= numloc) {
                const std::int64_t base = start[at];
                const int corners = r.elemnode ? NodeCount(lib, at) : 1;
                if (r.elemnode && corners > 0 && base + static_cast<std::int64_t>(perloc) * corners <= length) {
                    float* out = values + base;
                    if (lib->mode1 && !wanted)
                        vdm_UtilUndefToZerof(out, static_cast<std::int64_t>(perloc) * corners);
                    for (int c = 0; c < corners && c < 2; ++c)
                        TakeValues(x->io, keylen, part + 8 * c, r.ncomp < 8 ? r.ncomp : 8, 1, out + c * perloc);
                    if (r.line && r.rtype == 94)
                        for (int c = 0; c < corners && c < 2; ++c)
                            for (int k = 1; k <= 2 && k < perloc; ++k)
                                out[c * perloc + k] = -out[c * perloc + k];
                } else if (!r.elemnode && base + perloc <= length) {
                    float* out = values + base;
                    if (lib->mode1 && !wanted)
                        vdm_UtilUndefToZerof(out, perloc);
                    if (both) {
                        TakeValues(x->io, keylen, r.first, r.ncomp < 64 ? r.ncomp : 64, 2, out);
                        TakeValues(x->io, keylen, r.second, r.ncomp < 64 ? r.ncomp : 64, 2, out + 1);
                    } else {
                        TakeValues(x->io, keylen, part, r.ncomp < 64 ? r.ncomp : 64, 1, out);
                    }
                }
            }
            int status = 0;
            vdm_NASxdbioNextRecord(x->io, &status);
            if (status != 1)
                break;
        }
    }
    if (wanted) {
        offsets[ncols] = total;
        vsy_IntHashEnd(wanted);
    }
    vsy_Free(start);
}
