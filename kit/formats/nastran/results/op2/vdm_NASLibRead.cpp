// Reading one dataset of an open OUTPUT2 library: model datasets from the kit model objects,
// result datasets from the data parts their locator names (seeking to each IDENT record and
// decoding its entries again on every read).
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSort2.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScanSpecial.h"
#include "kit/formats/nastran/results/vdm_NASLibTransform.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibReadParts.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

enum {
    kReadParameters = 1012,
    kReadTexts = 1013,
    kReadElemIndex = 2101,
    kReadNodeIndex = 3101,
    kReadSections = 5105,
    kReadModeIndex = 5109,
    kReadPanelIndex = 5112
};

using Target = vdm_NASReadTarget;
using Parts = vdm_NASReadParts;
using vdm_NASRead::DecodeOf;
using vdm_NASRead::EngineeringShears;
using vdm_NASRead::IndexOf;
using vdm_NASRead::NodePlace;
using vdm_NASRead::Place;
using vdm_NASRead::ReadWordsInto;
using vdm_NASRead::Sections;

// Grid-point tables: values from word 2 (word 8 for the second part of complex entries),
// pairs for the combined forms.
void ReadNodal(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    const int R = loc->count;
    const int form = loc->form;
    const int N = form == 5 || form == 6 ? 2 : 1;
    const int shift = loc->kind == -65 ? loc->start - 1 : 0;
    // A dataset over an index dataset's nodes holds them in file order.
    int listed = 0;
    Parts parts(lib, loc);
    while (parts.Next()) {
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            // Models with fluid elements keep structural and fluid points apart; a point of
            // neither type has no slot in a partial node set.
            if (loc->kind == -42 && lib->numacoustic > 0 && e.n > 1) {
                const int type = e.i[1];
                if (vdm_NASRead::OtherGridType(lib, loc, type))
                    continue;
                if (loc->indexflag && type != 1 && type != 2)
                    continue;
            }
            const std::int64_t at = NodePlace(lib, t, key / 10, loc->indexflag != 0, &listed, N * R);
            if (at < 0)
                continue;
            float* out = t.values + at;
            if (N == 2) {
                for (int i = 0; i < R; ++i) {
                    const int a = 2 + shift + i, b = 8 + shift + i;
                    if (b < e.n) {
                        out[2 * i] = e.f[a];
                        out[2 * i + 1] = e.f[b];
                    }
                }
            } else {
                const int start = (form == 3 || form == 4 ? 8 : 2) + shift;
                for (int i = 0; i < R && start + i < e.n; ++i)
                    out[i] = e.f[start + i];
            }
        }
    }
}

// The other grid-point tables: values from the locator's start word (-14, -34, and -30
// but for the gasket status), a code mapped to a value (-40, -30 gasket status), or values
// keyed by the grid id itself with complex pairs (-59, -33).
void ReadNodeTable(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    const int kind = loc->kind;
    const int R = loc->count, Q = loc->start, form = loc->form;
    const bool pairs = (kind == -59 || kind == -33) && (form == 5 || form == 6);
    const int N = pairs ? 2 : 1;
    const bool raw = kind == -59 || kind == -33;
    int listed = 0;
    Parts parts(lib, loc);
    while (parts.Next()) {
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            const std::int64_t at =
                NodePlace(lib, t, raw ? e.i[0] : key / 10, loc->indexflag && kind == -14, &listed, N * R);
            if (at < 0)
                continue;
            float* out = t.values + at;
            if (kind == -40 || (kind == -30 && loc->resultkind == 23)) {
                // Status codes as values: -40 0, 1, 2 give 0, 3, 2; the gasket status 0, 1
                // give 0, 2; other codes keep the prefill.
                const int w = kind == -40 ? 1 : Q;
                if (w >= e.n)
                    continue;
                const int c = e.i[w];
                if (c == 0)
                    out[0] = 0.0f;
                else if (c == 1)
                    out[0] = kind == -40 ? 3.0f : 2.0f;
                else if (c == 2 && kind == -40)
                    out[0] = 2.0f;
                continue;
            }
            if (pairs) {
                for (int i = 0; i < R && 1 + R + i < e.n; ++i)
                    out[2 * i] = e.f[1 + i], out[2 * i + 1] = e.f[1 + R + i];
                continue;
            }
            const int start = raw ? (form == 3 || form == 4 ? R + 1 : 1) : Q;
            for (int i = 0; i < R && start + i < e.n; ++i)
                out[i] = e.f[start + i];
        }
    }
}

// Histories of one entity per data part, each entry one step, values appended step by
// step: -68 R values from word 1 (word 4 for the second part), 3100 grid histories from
// word 2 (word 8), pairs for the combined forms; -16 grid random-response functions, one
// value per entry at its item's place in the entity's block.
void ReadHistory(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    const int kind = loc->kind, R = loc->count, form = loc->form;
    const bool pairs = form == 5 || form == 6;
    const int first = kind == 3100 ? 2 : 1;
    const int second = kind == 3100 ? 8 : 4;
    std::int64_t running = 0, block = 0, blockend = 0;
    int entity = 0;
    Parts parts(lib, loc);
    parts.consecutive = true;
    while (parts.Next()) {
        // A grid point the model lacks has no place in the history (its scanner skipped it).
        const int id = kind == -68 ? parts.ident.w[5] : parts.ident.w[5] / 10;
        if (IndexOf(lib->nodeids, id) <= 0)
            continue;
        if (kind == -16 && id != entity) {
            block = blockend, entity = id;
            if (loc->steps > 0)
                blockend = block + static_cast<std::int64_t>(loc->steps) * R;
        }
        int step = 0;
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            // Grid histories of models with fluid elements keep the points of their kind.
            if (kind == 3100 && lib->numacoustic > 0 && e.n > 1 && vdm_NASRead::OtherGridType(lib, loc, e.i[1]))
                continue;
            if (kind == -16) {
                const std::int64_t at = block + parts.ident.w[6] - 3 + static_cast<std::int64_t>(step++) * R;
                if (at >= 0 && at < t.length && e.n > 1) {
                    t.values[at] = e.f[1];
                    blockend = at + 1 > blockend ? at + 1 : blockend;
                }
                continue;
            }
            const std::int64_t size = static_cast<std::int64_t>(pairs ? 2 : 1) * R;
            if (running + size > t.length)
                return;
            float* out = t.values + running;
            running += size;
            for (int i = 0; i < R; ++i) {
                if (pairs) {
                    if (second + i < e.n)
                        out[2 * i] = e.f[first + i], out[2 * i + 1] = e.f[second + i];
                } else {
                    const int w = (form == 3 || form == 4 ? second : first) + i;
                    if (w < e.n)
                        out[i] = e.f[w];
                }
            }
        }
    }
}

// Grid point force balance: the balance rows into grid-point datasets, the element
// contributions into element-node datasets.
void ReadBalance(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    const int R = loc->count;
    const int form = loc->form;
    const int N = form == 5 || form == 6 ? 2 : 1;
    const int start = form == 3 || form == 4 ? 10 : 4;
    const int kind = loc->resultkind;
    static const char* const rows[4] = {"F-OF-SPC", "F-OF-MPC", "APP-LOAD", "*TOTALS*"};
    Parts parts(lib, loc);
    while (parts.Next()) {
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (e.n < 4)
                continue;
            const int node = IndexOf(lib->nodeids, key / 10);
            if (node <= 0 || node > lib->numnodes)
                continue;
            const int eid = e.i[1];
            if (kind != 10 && kind != 31) {
                if (eid != 0)
                    continue;
                char text[9];
                vdm_NASLibioGetText(lib->io, 2, 2, text);
                int named = -1;
                for (int r = 0; r < 4; ++r)
                    if (std::strncmp(text, rows[r], 8) == 0)
                        named = 40 + r;
                if (named >= 0 && named != kind)
                    continue;
                const std::int64_t at = Place(t, node, static_cast<std::int64_t>(node - 1) * N * R, N * R);
                if (at < 0)
                    continue;
                float* out = t.values + at;
                for (int i = 0; i < R; ++i) {
                    if (N == 2) {
                        if (start + 6 + i < e.n)
                            out[2 * i] = e.f[start + i], out[2 * i + 1] = e.f[start + 6 + i];
                    } else if (start + i < e.n) {
                        out[i] = e.f[start + i];
                    }
                }
                continue;
            }
            if (eid == 0)
                continue;
            const int elem = IndexOf(lib->elemids, eid);
            if (elem <= 0 || elem > lib->numelems)
                continue;
            int n = 0;
            int* nodes = nullptr;
            vis_ConnectElemNodePtr(lib->connect, elem, &n, &nodes);
            int k = -1;
            for (int j = 0; j < n && nodes; ++j)
                if (nodes[j] == node)
                    k = j;
            if (k < 0)
                continue;
            std::int64_t first = 0;
            vis_ConnectIndElemNodeLng(lib->connect, elem, &first);
            std::int64_t at;
            if (t.selective) {
                // An element's run is laid out at its first entry; later entries find it.
                const int p = t.selpos[elem] - 1;
                if (p < 0)
                    continue;
                if (t.offsets[p] == -1) {
                    t.offsets[p] = t.running;
                    t.running += static_cast<std::int64_t>(n) * R;
                    t.offsets[t.nsel] = t.running;
                }
                at = t.offsets[p] + static_cast<std::int64_t>(k) * R;
            } else {
                at = (first + k) * R;
            }
            if (at < 0 || at + R > t.length)
                continue;
            for (int i = 0; i < R && start + i < e.n; ++i)
                t.values[at + i] = e.f[start + i];
        }
    }
}

bool IsSolidType(int type, int variant)
{
    return type == 39 || type == 67 || type == 68 || (variant == 7 && type == 255);
}

// The value of word k of an entry, 0.0 for the integer -1 (no value); false beyond the entry.
bool ValueAt(const vdm_NASEntry& e, int k, float* v)
{
    if (k < 0 || k >= e.n)
        return false;
    *v = e.i[k] == -1 ? 0.0f : e.f[k];
    return true;
}

// Cohesive separations, slips, pressures and tractions (and damage): after the element's
// head one group of words per corner, corner c giving its values from word c x group + the
// start word of the words after the head (the start word 1 passes over the group's first
// word); quadratic elements get their mid-side nodes filled.
void CohesiveValues(const vdm_NASEntry& e, int head, int group, const vdm_NASLoc* loc, int shape, int maxi,
                    int maxj, int nodes, float* out)
{
    const int R = loc->count, Q = loc->start;
    if (nodes <= 0 || nodes > 64 || R <= 0 || R > 64)
        return;
    int corners = 0;
    vis_ShapeNumCorn(shape, nodes, &corners);
    if (corners <= 0 || corners > nodes)
        corners = nodes;
    float block[64 * 64];
    std::memcpy(block, out, static_cast<std::size_t>(nodes) * R * sizeof(float));
    for (int c = 0; c < corners; ++c)
        for (int j = 0; j < R; ++j) {
            const std::int64_t w = head + static_cast<std::int64_t>(c) * group + Q + j;
            if (w >= 0 && w < e.n)
                block[c * R + j] = e.f[w];
        }
    if (corners < nodes && maxi >= 2)
        vdm_ElemDataReorder(shape, maxi, maxj, R, block);
    std::memcpy(out, block, static_cast<std::size_t>(nodes) * R * sizeof(float));
}

// The element tables read without the stress and force decoders: values from the
// locator's start word (error estimates, gaskets, bolts, densities, damage, inactivity),
// thicknesses at the corners, single values (failure indices), heat-transfer vectors.
// true when the kind is one of them (out: the element's run).
bool ElementTableValues(const vdm_NASEntry& e, int type, const vdm_NASLoc* loc, bool elemloc, int nodes, float* out)
{
    const int kind = loc->kind;
    const int R = loc->count, Q = loc->start;
    switch (kind) {
    case -63:
        // Rotation vectors: their angle about their axis in degrees.
        if (elemloc && R == 3 && Q + 2 < e.n)
            vdm_NASRead::RotationDegrees(e.f + Q, out);
        return true;
    case -64:
        // The rotation vector of each corner (from word Q + 1 + 4k), in degrees.
        for (int k = 0; !elemloc && R == 3 && k < nodes && Q + 3 + 4 * k < e.n; ++k)
            vdm_NASRead::RotationDegrees(e.f + Q + 1 + 4 * k, out + 3 * k);
        return true;
    case -66:
    case -62:
    case -48:
    case -47:
    case -37:
    case -36:
    case -23:
        if (!elemloc)
            return true;
        for (int k = 0; k < R && Q + k < e.n; ++k) {
            if (loc->resultkind == 75) {
                out[k] = static_cast<float>(e.i[Q + k]);
            } else if (loc->resultkind == 26) {
                static const float codes[6] = {0.0f, 0.0f, 2.0f, 4.0f, 5.0f, 6.0f};
                const int c = e.i[Q + k];
                if (c >= 0 && c <= 5)
                    out[k] = codes[c];
            } else {
                out[k] = e.f[Q + k];
            }
        }
        return true;
    case -29:
        if (elemloc && e.n > 1)
            out[0] = e.f[1];
        return true;
    case -50:
        // One value at each corner: word 3 + 2k.
        for (int k = 0; !elemloc && k < nodes && 3 + 2 * k < e.n; ++k)
            out[k] = e.f[3 + 2 * k];
        return true;
    case -22:
        // Thickness at each corner: word 5 + 2k.
        for (int k = 0; !elemloc && k < nodes && 5 + 2 * k < e.n; ++k)
            out[k] = e.f[5 + 2 * k];
        return true;
    case -20: {
        // One value per corner location (1 .. nodes) or at the element.
        const bool pair = type == 1 || type == 3 || type == 4 || type == 10 || type == 11 || type == 12 ||
                          type == 33 || type == 38 || type == 74 || type == 227 || type == 228;
        auto word = [&](int location) {
            if (pair)
                return location == 1 ? 2 : location == 2 ? 1 : -1;
            if (type == 2)
                return location == 1 ? 2 : location == 2 ? 22 : -1;
            if (type == 34 || type == 69)
                return location == 1 ? 2 : location == 2 ? 4 : -1;
            if (type == 102)
                return 1;
            return 2 * location + 2;
        };
        if (elemloc) {
            float v = 0.0f;
            if (ValueAt(e, word(1), &v))
                out[0] = v;
            return true;
        }
        for (int k = 0; k < nodes; ++k) {
            float v = 0.0f;
            if (ValueAt(e, word(k + 1), &v))
                out[k * R] = v;
        }
        return true;
    }
    case -6: {
        if (!elemloc)
            return true;
        if (R == 1) {
            if (type >= 107 && type <= 109 && e.n > 7)
                out[0] = e.f[7];
            return true;
        }
        const bool known = type == 33 || type == 64 || type == 70 || type == 74 || type == 75 || type == 82 ||
                           type == 144 || type == 237 || type == 227 || type == 228 || type == 1 || type == 2 ||
                           type == 3 || type == 10 || type == 34 || type == 69 || type == 39 || type == 67 ||
                           type == 68 || type == 255 || type == 53 || (type >= 242 && type <= 245);
        for (int k = 0; known && k < 3 && k < R; ++k) {
            float v = 0.0f;
            if (ValueAt(e, Q + 2 + k, &v))
                out[k] = v;
        }
        return true;
    }
    default:
        return false;
    }
}

// Element histories: one element per data part (IDENT word 4 / 10), each entry one step
// whose values are appended: -10 stresses and strains through the stress decoder for each
// section and corner (reordered for quadratic elements), -11 element forces (acoustic
// values for their result kinds), -13 vectors.
void ReadElemHistory(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t, vis_IdTran* sects)
{
    const int kind = loc->kind, R = loc->count;
    const bool elemloc = loc->elemloc != 0;
    const int engshear = EngineeringShears(loc);
    const bool acoustic = kind == -11 && loc->resultkind >= 60 && loc->resultkind <= 62;
    vdm_NASLoc vectors = *loc;
    vectors.kind = -6;
    float block[8 * 64];
    std::int64_t running = 0;
    Parts parts(lib, loc);
    parts.consecutive = true;
    while (parts.Next()) {
        const int type = parts.ident.w[3];
        const int elem = IndexOf(vdm_NASRead::ElemIds(lib, type), parts.ident.w[5] / 10);
        if (elem <= 0 || elem > lib->numelems)
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0;
        vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
        const int nsec = Sections(sects, elem);
        if (nodes < 1 || static_cast<std::int64_t>(nodes) * R > 8 * 64)
            continue;
        int corners = 0;
        vis_ShapeNumCorn(shape, nodes, &corners);
        if (corners <= 1 || corners > nodes)
            corners = nodes;
        vdm_NASDecode d = DecodeOf(lib, loc, parts.ident);
        auto decode = [&](const vdm_NASEntry& e, float* dst) {
            if (acoustic) {
                vdm_NASLib_AcousticValues(e, d, dst);
            } else if (kind == -11) {
                vdm_NASLib_ForceValues(e, d, dst);
            } else {
                vdm_NASTurn turn = {};
                if (vdm_NASLib_StressValuesTurn(e, d, dst, &turn) == 6 && R == 6 && turn.kind != 0)
                    vdm_NASLib_TransformValues(lib, elem, type, turn.matflag, turn.kind == 2, turn.system,
                                               turn.kind == 1 ? turn.rotkind : 0, 6, engshear, loc->form, dst);
            }
        };
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            const int sections = kind == -10 ? nsec : 1;
            const std::int64_t per = elemloc || kind == -13 ? static_cast<std::int64_t>(sections) * R
                                                            : static_cast<std::int64_t>(sections) * nodes * R;
            if (running + per > t.length)
                return;
            float* out = t.values + running;
            running += per;
            if (kind == -13) {
                ElementTableValues(e, type, &vectors, true, nodes, out);
                continue;
            }
            for (int s = 0; s < sections; ++s) {
                d.section = sects && kind == -10 ? s + 1 : 0;
                if (elemloc) {
                    d.location = 0;
                    decode(e, out + static_cast<std::int64_t>(s) * R);
                    continue;
                }
                float* sec = out + static_cast<std::int64_t>(s) * nodes * R;
                std::memcpy(block, sec, static_cast<std::size_t>(nodes) * R * sizeof(float));
                for (int o = 1; o <= corners; ++o) {
                    d.location = o;
                    decode(e, block + static_cast<std::int64_t>(o - 1) * R);
                }
                if (corners < nodes && maxi >= 2)
                    vdm_ElemDataReorder(shape, maxi, maxj, R, block);
                std::memcpy(sec, block, static_cast<std::size_t>(nodes) * R * sizeof(float));
            }
        }
    }
}

// Element tables read through the element decoders (stresses, strains, forces, plies) and
// the energy tables. Sectioned datasets hold each element's sections one after the other
// (sects: the packed section word of each element); a dataset over an element list (list)
// holds its elements in the list's order.
void ReadElem(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t, vis_IdTran* sects, vis_IdTran* list)
{
    const int R = loc->count;
    const int kind = loc->kind;
    const bool elemloc = loc->elemloc != 0;
    const int n = lib->numelems;
    int count = n;
    if (list)
        vis_IdTranCount(list, 0, &count);
    // Where each element's values start, and (over a list) its place in the list.
    vis_IdTran* offs = nullptr;
    if (sects) {
        offs = vis_IdTranBegin();
        if (!offs)
            return;
        vdm_ElemDataOffsets(sects, list, count, elemloc ? 0 : 2, lib->connect, R, offs);
    }
    int* place = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    const bool plies = kind == -8 || kind == -46 || kind == -39 || kind == -32 || kind == -19;
    int* plyno = plies ? static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)))
                            : nullptr;
    float* block = static_cast<float*>(vsy_MallocArray(static_cast<std::int64_t>(R) * 8 * 64, sizeof(float)));
    if (!place || !block || (plies && !plyno)) {
        vsy_Free(place);
        vsy_Free(plyno);
        vsy_Free(block);
        if (offs)
            vis_IdTranEnd(offs);
        return;
    }
    for (int e = 0; e <= n; ++e)
        place[e] = list ? 0 : e;
    if (plyno)
        std::memset(plyno, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
    for (int i = 1; list && i <= count; ++i) {
        int e = 0;
        vis_IdTranGetId(list, i, &e);
        if (e >= 1 && e <= n)
            place[e] = i;
    }
    const int engshear = EngineeringShears(loc);
    // Solid vectors come in the material system of their property: turned into global
    // components.
    auto rotate = [&](int elem, int type, float* v) {
        if (kind == -6 && R == 3)
            vdm_NASLib_TransformValues(lib, elem, type, 0, 0, 0, 0, R, engshear, loc->form, v);
    };
    // Tensors as the stress decoder says: solids from their material system, axisymmetric
    // families by their rotation kind, others from a named or their own system.
    auto stress = [&](const vdm_NASEntry& entry, const vdm_NASDecode& dec, int elem, float* v) {
        vdm_NASTurn turn = {};
        if (vdm_NASLib_StressValuesTurn(entry, dec, v, &turn) != 6 || R != 6 || turn.kind == 0)
            return;
        if (turn.kind == 1)
            vdm_NASLib_TransformValues(lib, elem, dec.type, turn.matflag, 0, 0, turn.rotkind, 6, engshear,
                                       loc->form, v);
        else
            vdm_NASLib_TransformValues(lib, elem, dec.type, 0, 1, turn.system, 0, 6, engshear, loc->form, v);
    };
    int previous = 0;
    Parts parts(lib, loc);
    while (parts.Next()) {
        const int type = parts.ident.w[3];
        vdm_NASDecode d = DecodeOf(lib, loc, parts.ident);
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (kind == -2 && e.i[0] == 1000000000)
                continue;
            // A few tables key their entries by the element id itself.
            const bool raw = kind == -36 || kind == -29 || kind == -19;
            // Failure-index entries after an element's first go on with its next ply.
            int elem = 0;
            if (kind == -19 && e.i[0] == -1)
                elem = previous;
            else
                elem = IndexOf(vdm_NASRead::ElemIdsOfKind(lib, kind, type), raw ? e.i[0] : key / 10);
            previous = elem;
            if (elem <= 0 || elem > n || place[elem] == 0)
                continue;
            const int at_entity = place[elem];
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0;
            vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
            vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
            const int nsec = Sections(sects, elem);
            const std::int64_t per = elemloc ? static_cast<std::int64_t>(nsec) * R
                                             : static_cast<std::int64_t>(nsec) * nodes * R;
            std::int64_t whole;
            if (sects) {
                int off = 0;
                vis_IdTranGetId(offs, at_entity, &off);
                whole = off;
            } else if (elemloc) {
                whole = static_cast<std::int64_t>(at_entity - 1) * R;
            } else {
                std::int64_t start = 0;
                vis_ConnectIndElemNodeLng(lib->connect, elem, &start);
                whole = start * R;
            }
            if (plies) {
                // Each entry is the element's next ply; its run is placed at the first.
                const int ply = ++plyno[elem];
                if (ply > nsec)
                    continue;
                std::int64_t base = -1;
                if (ply == 1)
                    base = Place(t, at_entity, whole, per);
                else if (!t.selective)
                    base = whole;
                else if (t.selpos[at_entity] > 0)
                    base = t.offsets[t.selpos[at_entity] - 1];
                if (base < 0)
                    continue;
                // Layered solids give their plies at several points of the section; other
                // elements at one.
                int points = 1, sections = 1;
                if (vdm_NASLib_LayeredSolid(type, lib->variant))
                    vdm_NASRead::SectionsAndPoints(sects, elem, &sections, &points);
                const int places = elemloc ? 1 : nodes;
                const std::int64_t plyat = base + static_cast<std::int64_t>(ply - 1) * places * points * R;
                if (R > 6 || nodes > 64 || plyat + static_cast<std::int64_t>(places) * points * R > t.length)
                    continue;
                int ids[64];
                vdm_NASRead::NodeIds(lib, elem, ids);
                int corners = 0;
                vis_ShapeNumCorn(shape, nodes, &corners);
                if (corners <= 0 || corners > nodes)
                    corners = nodes;
                vdm_NASPlace where = {};
                where.kind = kind;
                where.elemloc = elemloc ? 1 : 0;
                where.nodes = nodes;
                where.corners = corners;
                where.ids = ids;
                where.points = points;
                where.interlaminar = lib->interlaminar;
                const bool failure = kind == -32 || kind == -19;
                auto decode = [&](float* dst) {
                    return failure ? vdm_NASLib_PlyFailureValues(e, d, where, dst) : vdm_NASLib_PlyValues(e, d, where, dst);
                };
                if (elemloc) {
                    decode(t.values + plyat);
                    continue;
                }
                for (int p = 0; p < points; ++p) {
                    float* dst = t.values + plyat + static_cast<std::int64_t>(p) * nodes * R;
                    std::memcpy(block, dst, static_cast<std::size_t>(nodes) * R * sizeof(float));
                    where.point = p;
                    if (decode(block) && corners < nodes && maxi >= 2)
                        vdm_ElemDataReorder(shape, maxi, maxj, R, block);
                    std::memcpy(dst, block, static_cast<std::size_t>(nodes) * R * sizeof(float));
                }
                continue;
            }
            const std::int64_t at = Place(t, at_entity, whole, per);
            if (at < 0)
                continue;
            float* out = t.values + at;
            if (kind == -2) {
                const int w = loc->form != 0 ? loc->start + 1 : loc->start;
                if ((loc->resultkind == 13 || loc->resultkind == 20) && loc->start < e.n && e.i[loc->start] == -1)
                    continue;
                if (w < e.n)
                    out[0] = e.f[w];
                continue;
            }
            if (kind == -21 || kind == -27) {
                // One group of words per node in the format's node order.
                if (elemloc || nodes <= 0 || nodes > 64)
                    continue;
                int code = -1;
                vis_ConnectElemAssoc(lib->connect, VDM_NASFIL_ASSOC_CODE, 1, &elem, &code);
                const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
                int map[64];
                vdm_ConnMapGet(lib->connmap, nodes, shape, row ? row->variant : 0, map);
                const int per = kind == -27 ? 7 : loc->form != 0 ? 13 : 7;
                const int from = kind == -27 ? 2 : loc->form == 0 || loc->form == 1 || loc->form == 2 ? 2 : 8;
                const int width = kind == -27 ? 1 : R;
                for (int k = 0; k < nodes; ++k) {
                    const int w = from + map[k] * per;
                    if (map[k] < 0 || w + width > e.n)
                        continue;
                    for (int j = 0; j < width; ++j)
                        out[static_cast<std::int64_t>(k) * width + j] = e.f[w + j];
                }
                continue;
            }
            if (kind == -45) {
                // A head of 2 words and 4 words per corner; 1 and 5 for types 335 and 336.
                const bool wide = type == 335 || type == 336;
                if (!elemloc)
                    CohesiveValues(e, wide ? 1 : 2, wide ? 5 : 4, loc, shape, maxi, maxj, nodes, out);
                continue;
            }
            if (kind == -64 && !elemloc && (nodes <= 0 || nodes > 64))
                continue;
            if (ElementTableValues(e, type, loc, elemloc, nodes, out)) {
                if (kind == -64 && !elemloc) {
                    int corners = 0;
                    vis_ShapeNumCorn(shape, nodes, &corners);
                    if (corners > 0 && corners < nodes && maxi >= 2)
                        vdm_ElemDataReorder(shape, maxi, maxj, R, out);
                }
                if (kind == -6 && elemloc && R == 3 && IsSolidType(type, lib->variant))
                    rotate(elem, type, out);
                continue;
            }
            const bool force = kind == -4;
            // The force decoder fills element force sets of 8 values (the acoustic results of
            // force tables are not decoded here).
            const bool acoustic = force && loc->resultkind >= 60 && loc->resultkind <= 62;
            if (force && R != 8 && !acoustic)
                continue;
            // One decoder call writes one location's values.
            auto decode = [&](float* dst) {
                if (acoustic)
                    vdm_NASLib_AcousticValues(e, d, dst);
                else if (force)
                    vdm_NASLib_ForceValues(e, d, dst);
                else if (kind == -25)
                    vdm_NASLib_RandomStressValue(e, d, dst);
                else if (kind == -26)
                    vdm_NASLib_RandomForceValue(e, d, elemloc, dst);
                else
                    stress(e, d, elem, dst);
            };
            if (acoustic && !elemloc)
                continue;
            if (force && (type == 117 || type == 118 || type == 200))
                d.sidea = vdm_NASRead::WeldSideNodes(lib, elem);
            for (int s = 0; s < nsec; ++s) {
                d.section = sects ? s + 1 : 0;
                if (elemloc) {
                    d.location = 0;
                    float* dst = out + static_cast<std::int64_t>(s) * R;
                    decode(dst);
                    continue;
                }
                int corners = 0;
                vis_ShapeNumCorn(shape, nodes, &corners);
                if (corners <= 1 || corners > nodes)
                    corners = nodes;
                if (static_cast<std::int64_t>(nodes) * R > static_cast<std::int64_t>(R) * 8 * 64)
                    continue;
                float* sec = out + static_cast<std::int64_t>(s) * nodes * R;
                std::memcpy(block, sec, static_cast<std::size_t>(nodes) * R * sizeof(float));
                for (int o = 1; o <= corners; ++o) {
                    d.location = o;
                    float* dst = block + static_cast<std::int64_t>(o - 1) * R;
                    decode(dst);
                }
                if (corners < nodes && maxi >= 2)
                    vdm_ElemDataReorder(shape, maxi, maxj, R, block);
                std::memcpy(sec, block, static_cast<std::size_t>(nodes) * R * sizeof(float));
            }
        }
    }
    vsy_Free(block);
    vsy_Free(place);
    vsy_Free(plyno);
    if (offs)
        vis_IdTranEnd(offs);
}

// A text attribute of the dataset (empty when absent).
void AttributeText(vdm_Dataset* ds, const char* name, char* text)
{
    text[0] = '\0';
    int indices[1] = {-1}, count = 0;
    vdm_DatasetSearchAttribute(ds, name, 1, indices, &count);
    if (count < 1)
        return;
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(ds, indices[0], &att);
    char attname[VDM_ATTRIBUTE_VALUE];
    int length = 0, type = 0;
    if (!att)
        return;
    vdm_AttributeInq(att, attname, &length, &type);
    if (type != 3 || length <= 0 || length >= 256)
        return;
    char buffer[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeGetValue(att, buffer);
    std::memcpy(text, buffer, static_cast<std::size_t>(length));
    text[length - 1] = '\0';
}

// The id translation a dataset's link names in the dictionary (null when none).
vis_IdTran* Linked(vdm_Dataset* ds, const char* att, vsy_Dictionary* dict)
{
    char name[256];
    AttributeText(ds, att, name);
    if (!name[0] || !dict)
        return nullptr;
    void* value = nullptr;
    vsy_DictionaryLookup(dict, name, &value);
    return static_cast<vis_IdTran*>(value);
}

// The values one entity takes in a dataset: nodes N x R; elements their sections (and
// nodes for element-node data) x R, an entity of a list being the list's element.
// Flutter summaries: per entry the velocity, damping and frequency of words 0, 2 and 3,
// the entries one after the other.
void ReadFlutter(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    Parts parts(lib, loc);
    int entity = 0;
    while (parts.Next()) {
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (++entity > t.entities)
                return;
            const std::int64_t at = Place(t, entity, static_cast<std::int64_t>(entity - 1) * 3, 3);
            if (at < 0 || e.n < 4)
                continue;
            t.values[at] = e.f[0], t.values[at + 1] = e.f[2], t.values[at + 2] = e.f[3];
        }
    }
}

// Cohesive damage by section type: per element a 3-word head (key, section type, values
// per corner less one), then one group of words per corner; the elements of the dataset's
// section type give their values as the separations do. The entries have no fixed length:
// an element outside the model, whose corners are unknown, ends its data part.
void ReadCohesiveDamage(vdm_NASLib* lib, vdm_NASLoc* loc, Target& t)
{
    const int n = lib->numelems, R = loc->count;
    int* ibuf = nullptr;
    float* fbuf = nullptr;
    int room = 0;
    Parts parts(lib, loc);
    while (parts.Next()) {
        for (;;) {
            int head[3] = {0, 0, 0}, nread = 0, status = 0, err = 0;
            vdm_NASLibioRead(lib->io, head, 3, 0, &nread, &status, &err);
            if (err || nread < 3 || status != 0)
                break;
            const int elem = IndexOf(lib->elemids, head[0] / 10);
            if (elem < 1 || elem > n)
                break;
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0, corners = 0;
            vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
            vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
            vis_ShapeNumCorn(shape, nodes, &corners);
            if (corners <= 0 || corners > nodes)
                corners = nodes;
            const std::int64_t group = static_cast<std::int64_t>(head[2]) + 1;
            if (group < 1 || nodes > 64 || group * corners > VDM_NASLIBIO_CAPACITY)
                break;
            const int words = static_cast<int>(group * corners);
            if (!ReadWordsInto(lib, words, ibuf, fbuf, room, &nread, &status, &err))
                break;
            if (head[1] == loc->selector) {
                std::int64_t start = 0;
                vis_ConnectIndElemNodeLng(lib->connect, elem, &start);
                const std::int64_t at = Place(t, elem, start * R, static_cast<std::int64_t>(nodes) * R);
                if (at >= 0) {
                    vdm_NASEntry e;
                    e.f = fbuf, e.i = ibuf, e.n = words;
                    CohesiveValues(e, 0, static_cast<int>(group), loc, shape, maxi, maxj, nodes, t.values + at);
                }
            }
            if (status != 0)
                break;
        }
        lib->io->ierr = 0;
    }
    vsy_Free(ibuf);
    vsy_Free(fbuf);
}

std::int64_t RunSize(vdm_NASLib* lib, vdm_NASLoc* loc, bool nodal, int entity, vis_IdTran* sects, vis_IdTran* list)
{
    const int N = loc->form == 5 || loc->form == 6 ? 2 : 1;
    if (nodal)
        return static_cast<std::int64_t>(N) * loc->count;
    int elem = entity;
    if (list)
        vis_IdTranGetId(list, entity, &elem);
    if (elem < 1 || elem > lib->numelems)
        return 0;
    const int nsec = Sections(sects, elem);
    int nodes = 1;
    if (!loc->elemloc)
        vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
    // Element histories hold each element's steps one after the other.
    const bool steps = loc->kind == -12 || loc->kind == -15 || loc->kind == -17 || loc->kind == -18;
    return static_cast<std::int64_t>(nsec) * nodes * loc->count * N * (steps && loc->steps > 1 ? loc->steps : 1);
}

} // namespace

void vdm_NASLib_ReadOUTPUT2(vdm_NASLib* lib, const char* name, int idst, int ncols, const int* cols, void* values,
                            std::int64_t* offsets)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    vsy_ObjectError(lib->library);
    if (!dataset) {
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
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    vdm_NASLoc* loc = static_cast<vdm_NASLoc*>(pointer);
    if (!loc) {
        vdm_UtilFillData(values, length, datatype, 0);
        vdm_NASCases* cases = lib->cases;
        vdm_NASControl* control = lib->control;
        if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, control ? control->nodesets : nullptr,
                                                  control ? control->elemsets : nullptr, nullptr,
                                                  lib->materials, lib->eprops, nullptr, cases ? cases->spcs : nullptr,
                                                  nullptr, cases ? cases->loads : nullptr,
                                                  cases ? cases->mpcs : nullptr, nullptr, nullptr,
                                                  lib->control ? lib->control->sprops : nullptr, lib->gprop,
                                                  lib->units, id,
                                                  first, lib->doubleprec, values, length, &served)) {
            lib->ierr = code;
            return;
        }
        if (served || vdm_NASLib_ReadElemData(lib, id, values, length) ||
            vdm_NASLib_ReadHistModel(lib, id, text, values, length) ||
            vdm_NASLib_ReadMatrixProfile(lib, id, text, static_cast<int*>(values), length))
            return;
        if (id == 5107) {
            if (const int code = vdm_NASLib_ReadEntDof(lib, text, static_cast<int*>(values), length))
                lib->ierr = code;
            return;
        }
        if (id == 1090 || id == 1091) {
            if (const int code = vdm_NASLib_ReadBoltMap(lib, dataset, id, static_cast<int*>(values), length))
                lib->ierr = code;
            return;
        }
        if (id == kReadParameters && length >= 14 && datatype == 1) {
            // The model information the open and the result scan gathered.
            int* words = static_cast<int*>(values);
            words[0] = lib->numnodes;
            words[1] = lib->numelems;
            words[2] = lib->dimension;
            words[3] = lib->numdof;
            words[8] = lib->analysisclass;
            words[9] = lib->soltype;
            words[10] = lib->twodkind;
            words[11] = lib->thermal;
            words[13] = VDM_NASLIB_OUTPUT2;
            return;
        }
        if (id == kReadTexts) {
            char date[48];
            std::snprintf(date, sizeof date, "%02d/%02d/%02d", lib->date[0], lib->date[1], lib->date[2]);
            vdm_UtilModelTexts(values, length, lib->label, "Nastran", lib->versiontext, "", date);
            return;
        }
        if ((id == kReadSections || id == kReadNodeIndex || id == kReadElemIndex || id == kReadModeIndex ||
             id == kReadPanelIndex) &&
            lib->scan) {
            int* offs = nullptr;
            if (ncols > 0) {
                offs = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(ncols) + 1, sizeof(int)));
                if (!offs) {
                    lib->ierr = SYS_ERROR_MEMORY;
                    vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Offsets");
                    return;
                }
            }
            vsy_Dictionary* dict = id == kReadSections ? lib->scan->sections : lib->scan->indexes;
            const int n = id == kReadSections ? lib->numelems : static_cast<int>(length);
            if (const int code = vdm_DatasetReadIdTran(dict, text, n, ncols, cols, static_cast<int*>(values), offs,
                                                       length))
                lib->ierr = code;
            if (offs && offsets)
                for (int i = 0; i <= ncols; ++i)
                    offsets[i] = offs[i];
            vsy_Free(offs);
            return;
        }
        int code = 0;
        if (vdm_NASLib_ReadScanDataset(lib, id, text, ncols, cols, static_cast<int*>(values), offsets, length, &code)) {
            if (code)
                lib->ierr = code;
            return;
        }
        // The library's own model datasets without a reader here.
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d not readable", idst);
        return;
    }

    const int kind = loc->kind;
    const int floats = datatype == 6 ? 2 : 1;
    const bool nodal = kind == -42 || kind == -65 || kind == -24 || kind == -14 || kind == -30 || kind == -34 ||
                       kind == -40 || kind == -59 || kind == -33 || (kind == -5 && loc->resultkind >= 40);
    int entities = nodal ? lib->numnodes : lib->numelems;
    // Tables of their own rows (flutter summaries): entities are the dataset's.
    const bool ownrows = kind == -69 || kind == -60 || kind == -61 || kind == -67 || kind == 5108 || kind == 5110 ||
                         kind == 5111 || kind == 5113;
    if ((loc->indexflag && nodal) || ownrows)
        entities = columns;
    // The sections and the element list the dataset links to.
    vis_IdTran* sects = nullptr;
    vis_IdTran* list = nullptr;
    if (!nodal && loc->section == -4 && lib->scan) {
        sects = Linked(dataset, "Link.Section", lib->scan->sections);
        if (!sects)
            sects = lib->scan->sectpack;
    }
    if (!nodal && loc->indexflag && lib->scan) {
        list = Linked(dataset, "Link.Index", lib->scan->indexes);
        if (!list)
            return;
        vis_IdTranCount(list, 0, &entities);
    }
    // A selective read fills only the runs of the selected entities: its buffer holds no
    // more.
    std::int64_t total = length;
    if (ncols > 0) {
        total = 0;
        for (int i = 0; i < ncols; ++i)
            if (cols[i] >= 1 && cols[i] <= entities)
                total += RunSize(lib, loc, nodal || ownrows, cols[i], sects, list);
        total /= floats;
    }
    vdm_UtilFillData(values, total, datatype, kind < 0 && kind != -31 && kind != -35 ? lib->mode1 : 0);
    Target t = {};
    t.values = static_cast<float*>(values);
    t.length = total * floats;
    t.entities = entities;
    if (ncols > 0) {
        t.selective = 1;
        t.nsel = ncols;
        t.offsets = offsets;
        t.selpos = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(entities) + 1, sizeof(int)));
        if (!t.selpos) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Selection");
            return;
        }
        std::memset(t.selpos, 0, (static_cast<std::size_t>(entities) + 1) * sizeof(int));
        for (int i = 0; i < ncols; ++i)
            if (cols[i] >= 1 && cols[i] <= entities && t.selpos[cols[i]] == 0)
                t.selpos[cols[i]] = i + 1;
        for (int i = 0; i < ncols; ++i)
            offsets[i] = -1;
        offsets[ncols] = 0;
    }
    switch (kind) {
    case -42:
    case -65:
    case -24:
        ReadNodal(lib, loc, t);
        break;
    case -5:
        ReadBalance(lib, loc, t);
        break;
    case -68:
    case 3100:
    case -16:
        ReadHistory(lib, loc, t);
        break;
    case -10:
    case -11:
    case -13:
        ReadElemHistory(lib, loc, t, sects);
        break;
    case -14:
    case -30:
    case -33:
    case -34:
    case -40:
    case -59:
        ReadNodeTable(lib, loc, t);
        break;
    case -2:
    case -3:
    case -4:
    case -6:
    case -8:
    case -20:
    case -22:
    case -23:
    case -28:
    case -29:
    case -36:
    case -37:
    case -47:
    case -48:
    case -62:
    case -63:
    case -66:
    case -21:
    case -27:
    case -25:
    case -26:
    case -46:
    case -39:
    case -32:
    case -19:
    case -50:
    case -45:
    case -64:
        ReadElem(lib, loc, t, sects, list);
        break;
    case -69:
        ReadFlutter(lib, loc, t);
        break;
    case -44:
        ReadCohesiveDamage(lib, loc, t);
        break;
    case -38:
    case -41:
        vdm_NASLib_ReadEigenRows(lib, loc, t.values, total);
        break;
    case -31:
        vdm_NASLib_ReadMatrixValues(lib, loc, t.values, total);
        break;
    default:
        // Faces and edges, user-material corners and acoustic coupling here; the history and
        // special tables of the history scanners by their own rules (whole reads only: their
        // entities are not selected).
        if (!vdm_NASLib_ReadSpecial(lib, loc, t, sects, list) && ncols <= 0 &&
            !vdm_NASLib_ReadHistValues(lib, loc, t.values, total, floats, sects))
            vdm_NASLib_ReadModalMatrixValues(lib, loc, values, total, datatype);
        break;
    }
    vsy_Free(t.selpos);
}

int vdm_NASLib_PlyValues(vdm_NASLib* lib, const vdm_NASEntry& entry, int type, const vdm_NASLoc* loc, float* out)
{
    // One ply of one element location: the ply decoder at the element.
    const vdm_NASDecode d = vdm_NASRead::DecodeAt(lib, loc, type);
    vdm_NASPlace at = {};
    at.kind = loc->kind;
    at.elemloc = 1;
    at.nodes = at.corners = at.points = 1;
    at.interlaminar = lib->interlaminar;
    return vdm_NASLib_PlyValues(entry, d, at, out);
}
