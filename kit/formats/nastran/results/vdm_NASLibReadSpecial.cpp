// The OUTPUT2 reading rules of the history, random-response, face and global tables: grid
// point force contributions per element and step, ply histories, random-response
// functions of element stress and force items, cohesive values by point and section,
// values on element faces and edges, inactive elements, modal matrices column by column,
// and the single-value tables of global results. Each rule reads the data parts its
// locator names and writes only inside the caller's buffer.
#include <cmath>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLibReadParts.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

using vdm_NASRead::DecodeOf;
using vdm_NASRead::IndexOf;
using vdm_NASRead::Place;

enum { kMaxNodes = 64 };

// The dataset's entity of an element: the element itself, or its position in the dataset's
// element list (0: not in it).
struct Entities
{
    const int* place = nullptr; // element -> list position, null without a list
    int numelems = 0;
    int of(int elem) const
    {
        if (elem < 1 || elem > numelems)
            return 0;
        return place ? place[elem] : elem;
    }
};

// Values of a step or entry appended one after the other: the next entity's place.
std::int64_t Next(vdm_NASReadTarget& t, int* count, std::int64_t size)
{
    const int entity = ++*count;
    if (entity > t.entities)
        return -1;
    return Place(t, entity, static_cast<std::int64_t>(entity - 1) * size, size);
}

int Pairs(const vdm_NASLoc* loc, int datatype)
{
    return loc->form == 5 || loc->form == 6 || datatype == 6 ? 2 : 1;
}

// The element's shape, orders, nodes and corners (false for an element outside the model or
// with more nodes than a reading rule places).
struct Elem
{
    int index = 0, shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0, corners = 0;
};

bool ElemOf(vdm_NASLib* lib, int index, Elem* e)
{
    if (index < 1 || index > lib->numelems)
        return false;
    e->index = index;
    vis_ConnectTopology(lib->connect, index, &e->shape, &e->maxi, &e->maxj, &e->maxk);
    vis_ConnectElemNum(lib->connect, 1, index, &e->nodes);
    if (e->nodes < 1 || e->nodes > kMaxNodes)
        return false;
    vis_ShapeNumCorn(e->shape, e->nodes, &e->corners);
    if (e->corners <= 0 || e->corners > e->nodes)
        e->corners = e->nodes;
    return true;
}

// The values of `count` nodes' blocks (each R values) of an element in corner order turned
// into the kit's node order with filled mid-side nodes.
void Reorder(const Elem& el, int R, float* values)
{
    if (el.corners < el.nodes && el.maxi >= 2)
        vdm_ElemDataReorder(el.shape, el.maxi, el.maxj, R, values);
}

// Grid point force contributions (one data part per grid and element, each entry a step):
// the element's block of nodes x steps x R values is laid out at its first data part; each
// step's values go to the element node of the part's grid, one nodes x R block further per
// step. Only the datasets of the element contributions read them.
void ReadForceContributions(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, const Entities& ents)
{
    if (loc->resultkind != 10 && loc->resultkind != 31)
        return;
    const int R = loc->count, form = loc->form;
    const bool pairs = form == 5 || form == 6;
    const int N = pairs ? 2 : 1;
    const int first = form >= 3 && form <= 6 ? 8 : 2;
    const std::int64_t steps = loc->steps > 0 ? loc->steps : 1;
    std::int64_t* block =
        static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(std::int64_t)));
    if (!block)
        return;
    for (int k = 0; k <= lib->numelems; ++k)
        block[k] = -2;
    std::int64_t running = 0;
    vdm_NASReadParts parts(lib, loc);
    parts.consecutive = true;
    while (parts.Next()) {
        const int node = IndexOf(lib->nodeids, parts.ident.w[5] / 10);
        const int eid = parts.ident.w[6];
        Elem el;
        if (eid == 0 || node < 1 || node > lib->numnodes || !ElemOf(lib, IndexOf(lib->elemids, eid), &el))
            continue;
        int n = 0;
        int* nodes = nullptr;
        vis_ConnectElemNodePtr(lib->connect, el.index, &n, &nodes);
        int k = -1;
        for (int j = 0; j < n && nodes; ++j)
            if (nodes[j] == node)
                k = j;
        if (k < 0)
            continue;
        const std::int64_t size = static_cast<std::int64_t>(el.nodes) * steps * R * N;
        const int entity = ents.of(el.index);
        if (entity == 0)
            continue;
        if (block[el.index] == -2) {
            block[el.index] = Place(t, entity, running, size);
            if (block[el.index] >= 0 && !t.selective)
                running += size;
        }
        const std::int64_t base = block[el.index];
        if (base < 0)
            continue;
        vdm_NASEntry e;
        std::int64_t key = 0;
        std::int64_t step = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (step >= steps)
                continue;
            float* out = t.values + base + (step++ * el.nodes + k) * R * N;
            for (int i = 0; i < R; ++i) {
                if (pairs) {
                    if (8 + i < e.n)
                        out[2 * i] = e.f[2 + i], out[2 * i + 1] = e.f[8 + i];
                } else if (first + i < e.n) {
                    out[i] = e.f[first + i];
                }
            }
        }
    }
    vsy_Free(block);
}

// Random-response functions of element force items (-18) and stress items (-17): one data
// part per element and item (IDENT words 4 and 5), each entry a step; the item names the
// location and component of the value, a stress item also the fibre or point it belongs
// to (only that of the dataset is read). Location 0 stands for every node.
void ReadItemHistory(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, const Entities& ents)
{
    const int R = loc->count, kind = loc->kind;
    const bool elemloc = loc->elemloc != 0;
    const std::int64_t steps = loc->steps > 0 ? loc->steps : 1;
    std::int64_t* block =
        static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(std::int64_t)));
    if (!block)
        return;
    for (int k = 0; k <= lib->numelems; ++k)
        block[k] = -2;
    std::int64_t running = 0;
    vdm_NASReadParts parts(lib, loc);
    parts.consecutive = true;
    while (parts.Next()) {
        Elem el;
        if (!ElemOf(lib, IndexOf(lib->elemids, parts.ident.w[5] / 10), &el))
            continue;
        // The element type of the part: that of the element's own history.
        const int type = parts.ident.w[3];
        int part = 0, location = 0, component = 0;
        if (kind == -18)
            vdm_NASLib_ForceItem(type, parts.ident.w[6], &location, &component);
        else
            vdm_NASLib_StressItem(type, lib->variant, parts.ident.w[6], &part, &location, &component);
        const int nodes = elemloc ? 1 : el.nodes;
        const std::int64_t size = static_cast<std::int64_t>(nodes) * steps * R;
        const int entity = ents.of(el.index);
        if (entity == 0)
            continue;
        if (block[el.index] == -2) {
            block[el.index] = Place(t, entity, running, size);
            if (block[el.index] >= 0 && !t.selective)
                running += size;
        }
        const std::int64_t base = block[el.index];
        if (base < 0 || component < 1 || component > R || (kind == -17 && part != loc->section))
            continue;
        if (location > nodes)
            continue;
        vdm_NASEntry e;
        std::int64_t key = 0;
        std::int64_t step = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (step >= steps || e.n < 2)
                continue;
            const std::int64_t at = base + (component - 1) + step++ * nodes * R;
            if (location == 0 || elemloc) {
                for (int k = 0; k < nodes; ++k)
                    t.values[at + static_cast<std::int64_t>(k) * R] = e.f[1];
            } else {
                t.values[at + static_cast<std::int64_t>(location - 1) * R] = e.f[1];
            }
        }
    }
    vsy_Free(block);
}

// Ply histories: each data part one ply of an element (the element's plies counted in this
// read), each entry a step; a step of the element holds its sections (plies) one after the
// other, each of nodes x points x R values from the ply decoder, reordered for quadratic
// elements.
void ReadPlyHistory(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* sects, vis_IdTran* offs,
                    const Entities& ents)
{
    const int R = loc->count;
    const bool elemloc = loc->elemloc != 0;
    const std::int64_t steps = loc->steps > 0 ? loc->steps : 1;
    int* plyno = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
    if (!plyno)
        return;
    std::memset(plyno, 0, (static_cast<std::size_t>(lib->numelems) + 1) * sizeof(int));
    float block[kMaxNodes * 6];
    vdm_NASReadParts parts(lib, loc);
    parts.consecutive = true;
    while (parts.Next()) {
        Elem el;
        if (!ElemOf(lib, IndexOf(vdm_NASRead::ElemIds(lib, parts.ident.w[3]), parts.ident.w[5] / 10), &el) || R > 6)
            continue;
        int nsec = 1, points = 1;
        vdm_NASRead::SectionsAndPoints(sects, el.index, &nsec, &points);
        const int ply = ++plyno[el.index];
        if (ply > nsec)
            continue;
        const int nodes = elemloc ? 1 : el.nodes;
        const int entity = ents.of(el.index);
        if (entity == 0)
            continue;
        // The element's place: its section offset times the steps (whole read), or its run.
        std::int64_t whole = 0;
        if (offs) {
            int off = 0;
            vis_IdTranGetId(offs, entity, &off);
            whole = static_cast<std::int64_t>(off) * steps;
        }
        const std::int64_t stepsize = static_cast<std::int64_t>(nsec) * points * nodes * R;
        std::int64_t base = -1;
        if (ply == 1)
            base = Place(t, entity, whole, stepsize * steps);
        else if (!t.selective)
            base = whole;
        else if (t.selpos[entity] > 0)
            base = t.offsets[t.selpos[entity] - 1];
        if (base < 0)
            continue;
        vdm_NASDecode d = DecodeOf(lib, loc, parts.ident);
        d.section = ply;
        std::int64_t step = 0;
        vdm_NASEntry e;
        std::int64_t key = 0;
        int ids[kMaxNodes];
        vdm_NASRead::NodeIds(lib, el.index, ids);
        vdm_NASPlace place = {};
        place.kind = loc->kind;
        place.elemloc = elemloc ? 1 : 0;
        place.nodes = el.nodes;
        place.corners = el.corners;
        place.ids = ids;
        place.points = points;
        place.interlaminar = lib->interlaminar;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (step >= steps)
                continue;
            const std::int64_t plyat = base + step++ * stepsize + static_cast<std::int64_t>(ply - 1) * nodes * points * R;
            if (plyat + static_cast<std::int64_t>(nodes) * points * R > t.length)
                continue;
            if (elemloc) {
                vdm_NASLib_PlyValues(e, d, place, t.values + plyat);
                continue;
            }
            for (int p = 0; p < points; ++p) {
                float* dst = t.values + plyat + static_cast<std::int64_t>(p) * nodes * R;
                std::memcpy(block, dst, static_cast<std::size_t>(nodes) * R * sizeof(float));
                place.point = p;
                if (vdm_NASLib_PlyValues(e, d, place, block))
                    Reorder(el, R, block);
                std::memcpy(dst, block, static_cast<std::size_t>(nodes) * R * sizeof(float));
            }
        }
    }
    vsy_Free(plyno);
}

// Values of element corners by point and section: per element a head of 3 words (the
// element id x 10 + device code, the selector the dataset compares, the point count p), then per
// corner ((2p + 2) g + 1) words, g 4 for bars and beams; an element outside the model,
// whose corners are unknown, ends its data part.
void ReadPointSections(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* offs, vis_IdTran* sects,
                       const Entities& ents)
{
    const int R = loc->count, Q = loc->start;
    int* ibuf = nullptr;
    float* fbuf = nullptr;
    int room = 0;
    float block[4 * kMaxNodes * 8];
    vdm_NASReadParts parts(lib, loc);
    while (parts.Next()) {
        const int type = parts.ident.w[3];
        const int g = type == 2 || type == 34 ? 4 : 1;
        for (;;) {
            int head[3] = {0, 0, 0}, nread = 0, status = 0, err = 0;
            vdm_NASLibioRead(lib->io, head, 3, 0, &nread, &status, &err);
            if (err || nread < 3 || status != 0)
                break;
            Elem el;
            if (!ElemOf(lib, IndexOf(lib->elemids, head[0] / 10), &el))
                break;
            const std::int64_t p = head[2];
            const std::int64_t per = (2 * p + 2) * g + 1;
            if (p < 0 || p > 1000 || per * el.corners > VDM_NASLIBIO_CAPACITY)
                break;
            const int words = static_cast<int>(per * el.corners);
            if (words > room) {
                vsy_Free(ibuf);
                vsy_Free(fbuf);
                ibuf = static_cast<int*>(vsy_MallocArray(words, sizeof(int)));
                fbuf = static_cast<float*>(vsy_MallocArray(words, sizeof(float)));
                room = ibuf && fbuf ? words : 0;
                if (!room)
                    break;
            }
            vdm_NASLibioRead(lib->io, ibuf, words, 0, &nread, &status, &err);
            if (err || nread < words)
                break;
            vdm_NASLibioGetValuesf(lib->io, 0, words, fbuf);
            int nsec = 1, points = 1;
            vdm_NASRead::SectionsAndPoints(sects, el.index, &nsec, &points);
            const std::int64_t size = static_cast<std::int64_t>(nsec) * el.nodes * R;
            const int entity = ents.of(el.index);
            if (entity > 0 && head[1] == loc->selector && (nsec == 1 || nsec == 2 || nsec == 4) && R <= 8) {
                std::int64_t whole = 0;
                if (offs) {
                    int off = 0;
                    vis_IdTranGetId(offs, entity, &off);
                    whole = off;
                } else {
                    vis_ConnectIndElemNodeLng(lib->connect, el.index, &whole);
                    whole *= R;
                }
                const std::int64_t at = Place(t, entity, whole, size);
                if (at >= 0) {
                    for (int w = 0; w < nsec; ++w) {
                        float* sec = t.values + at + static_cast<std::int64_t>(w) * el.nodes * R;
                        std::memcpy(block, sec, static_cast<std::size_t>(el.nodes) * R * sizeof(float));
                        for (int u = 0; u < el.corners; ++u)
                            for (int j = 0; j < R; ++j) {
                                const std::int64_t k = nsec == 4 ? 2 * j + 2 * (p + 1) * w + u * (2 * g * (p + 1) + 1) + Q
                                                                 : 2 * j + u * (2 * p + 3) + Q;
                                if (k >= 0 && k < words)
                                    block[u * R + j] = fbuf[k];
                            }
                        Reorder(el, R, block);
                        std::memcpy(sec, block, static_cast<std::size_t>(el.nodes) * R * sizeof(float));
                    }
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

// Values on element faces (or edges): each entry one face of an element, the faces in the
// order of the dataset's index list; the values, one per corner, start at the corner of the
// entry's grid and go round the face; normal values (result kinds 86 and 90) become vectors
// along the entry's direction.
void ReadFaces(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* list)
{
    if (!list)
        return;
    const bool edges = loc->resultkind == 67 || loc->resultkind == 89;
    const bool vectors = loc->resultkind == 86 || loc->resultkind == 90;
    const int R = vectors ? 3 : 1;
    int count = 0;
    vis_IdTranCount(list, 0, &count);
    // Where each face's values start: the faces' nodes one after the other.
    std::int64_t* start = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(count) + 2, sizeof(std::int64_t)));
    if (!start)
        return;
    start[1] = 0;
    for (int i = 1; i <= count; ++i) {
        int elem = 0, no = 0, shape = 0, maxi = 0, maxj = 0;
        vis_IdTranGetId(list, i, &elem);
        vis_IdTranGetEnt(list, i, &no);
        int n = 0;
        if (elem >= 1 && elem <= lib->numelems) {
            vis_ConnectElemTopo(lib->connect, edges ? 2 : 3, elem, no, &shape, &maxi, &maxj);
            int nodes[kMaxNodes];
            vis_ConnectElemCon(lib->connect, edges ? 2 : 3, elem, no, &n, nodes);
        }
        start[i + 1] = start[i] + static_cast<std::int64_t>(n > 0 && n <= kMaxNodes ? n : 0) * R;
    }
    int face = 0;
    vdm_NASReadParts parts(lib, loc);
    while (parts.Next()) {
        const int w5 = parts.ident.w[6];
        if (edges == (w5 == 1 || w5 == 4))
            continue;
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (face >= count)
                break;
            // The list holds the sides the entries name, in file order: an entry whose
            // element or grids are not those of the next side named none and is passed over.
            int elem = 0, no = 0, shape = 0, maxi = 0, maxj = 0, n = 0;
            vis_IdTranGetId(list, face + 1, &elem);
            vis_IdTranGetEnt(list, face + 1, &no);
            if (elem < 1 || elem > lib->numelems || IndexOf(lib->elemids, key / 10) != elem)
                continue;
            int nodes[kMaxNodes];
            vis_ConnectElemTopo(lib->connect, edges ? 2 : 3, elem, no, &shape, &maxi, &maxj);
            vis_ConnectElemCon(lib->connect, edges ? 2 : 3, elem, no, &n, nodes);
            if (n < 1 || n > kMaxNodes)
                continue;
            const int g = edges ? 3 : 5;
            const int grid = IndexOf(lib->nodeids, g < e.n ? e.i[g] : 0);
            const int other = g + 1 < e.n ? IndexOf(lib->nodeids, e.i[g + 1]) : 0;
            bool on = false, otheron = other == 0;
            for (int c = 0; c < n; ++c) {
                on = on || nodes[c] == grid;
                otheron = otheron || nodes[c] == other;
            }
            if (!on || !otheron)
                continue;
            ++face;
            const std::int64_t size = static_cast<std::int64_t>(n) * R;
            const std::int64_t at = Place(t, face, start[face], size);
            if (at < 0)
                continue;
            int corners = 0;
            vis_ShapeNumCorn(shape, n, &corners);
            if (corners <= 0 || corners > n)
                corners = n;
            int first = 0;
            for (int c = 0; c < corners; ++c)
                if (nodes[c] == grid)
                    first = c;
            float block[kMaxNodes * 3];
            std::memcpy(block, t.values + at, static_cast<std::size_t>(size) * sizeof(float));
            float dir[3] = {1.0f, 1.0f, 1.0f};
            if (vectors && e.n > 9)
                dir[0] = e.f[7], dir[1] = e.f[8], dir[2] = e.f[9];
            for (int k = 0; k < corners && 1 + k < e.n; ++k) {
                const int c = (first + k) % corners;
                for (int j = 0; j < R; ++j)
                    block[c * R + j] = vectors ? e.f[1 + k] * dir[j] : e.f[1 + k];
            }
            if (corners < n && maxi >= 2) {
                if (edges) {
                    // The middle node of a quadratic edge: the mean of its ends.
                    for (int j = 0; j < R; ++j)
                        block[2 * R + j] = 0.5f * (block[j] + block[R + j]);
                } else {
                    vdm_ElemDataReorder(shape, maxi, maxj, R, block);
                }
            }
            std::memcpy(t.values + at, block, static_cast<std::size_t>(size) * sizeof(float));
        }
    }
    vsy_Free(start);
}

// Acoustic coupling: only the data parts whose IDENT word 2 is the dataset's selector; one
// value per entry from word 4, the entries in file order. Over a list of faces each entry
// takes the next face when its element (word 0) and three grids (words 1 to 3) are that
// face's; an entry naming no face is passed over.
void ReadSelectedParts(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* list)
{
    int count = 0, listed = 0;
    if (list)
        vis_IdTranCount(list, 0, &listed);
    vdm_NASReadParts parts(lib, loc);
    while (parts.Next()) {
        if (parts.ident.w[3] != loc->selector)
            continue;
        vdm_NASEntry e;
        std::int64_t key = 0;
        while (parts.pending && parts.Entry(&e, &key)) {
            if (list) {
                if (count >= listed || e.n < 4)
                    continue;
                int elem = 0, no = 0, n = 0, nodes[kMaxNodes];
                vis_IdTranGetId(list, count + 1, &elem);
                vis_IdTranGetEnt(list, count + 1, &no);
                if (elem < 1 || elem > lib->numelems || IndexOf(lib->elemids, e.i[0]) != elem)
                    continue;
                int faces = 0;
                vis_ConnectElemNum(lib->connect, 3, elem, &faces);
                if (no < 1 || no > faces)
                    continue;
                vis_ConnectElemCon(lib->connect, 3, elem, no, &n, nodes);
                int held = 0;
                for (int g = 1; g <= 3; ++g) {
                    const int grid = IndexOf(lib->nodeids, e.i[g]);
                    for (int k = 0; k < n && k < kMaxNodes; ++k)
                        if (grid != 0 && nodes[k] == grid) {
                            ++held;
                            break;
                        }
                }
                if (held < 3)
                    continue;
            }
            const std::int64_t at = Next(t, &count, 1);
            if (at >= 0 && e.n > 4)
                t.values[at] = e.f[4];
        }
    }
}

// The global tables: one value (or a complex pair) per entry, the entries in file order.
void ReadGlobal(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, int datatype)
{
    const int kind = loc->kind, form = loc->form;
    int count = 0;
    vdm_NASReadParts parts(lib, loc);
    while (parts.Next()) {
        if (kind == -61 && parts.ident.w[5] != loc->selector)
            continue;
        vdm_NASEntry e;
        std::int64_t key = 0;
        int number = -1;
        while (parts.pending && parts.Entry(&e, &key)) {
            ++number;
            int from = 2, N = kind == 5108 ? (form == 0 ? 1 : 2) : Pairs(loc, datatype);
            if (kind == -67) {
                from = 0, N = 1;
            } else if (kind == -61) {
                from = 1;
            } else if (kind == 5108) {
                if (e.i[0] <= 0 || (parts.ident.w[12] != 0 && number <= parts.ident.w[11]))
                    continue;
            } else if (kind == 5111) {
                char text[5];
                vdm_NASLibioGetText(lib->io, 0, 1, text);
                if (e.i[0] == 0 || std::strncmp(text, "0   ", 4) == 0 || std::strncmp(text, "   0", 4) == 0)
                    continue;
                if (N == 1 && (form == 3 || form == 4))
                    from = 3;
            } else if (e.i[0] == 0) {
                continue;
            }
            const std::int64_t at = Next(t, &count, N);
            if (at < 0)
                continue;
            for (int k = 0; k < N && from + k < e.n; ++k)
                t.values[at + k] = e.f[from + k];
        }
    }
}

// A modal matrix, column by column (one logical record a column): each piece gives the row
// of its first value and the values of the rows that follow; the terms of the lower
// triangle (row not above the column) go to the triangle packed by rows. Values are 8-byte
// reals (data type 4) or pairs of them (7).
void ReadModalMatrix(vdm_NASLib* lib, vdm_NASLoc* loc, void* values, std::int64_t length, int datatype)
{
    if (datatype != 4 && datatype != 7)
        return;
    const int parts = datatype == 7 ? 2 : 1;
    const int wpv = lib->io->wide ? 1 : 2; // words of one 8-byte real
    double* out = static_cast<double*>(values);
    vdm_NASLibioSeek(lib->io, loc->position);
    std::int64_t column = 1;
    int* words = static_cast<int*>(vsy_MallocArray(VDM_NASLIBIO_CAPACITY, sizeof(int)));
    if (!words)
        return;
    for (;;) {
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, words, 0, 0, &nread, &status, &err);
        if (err || status == 2)
            break;
        if (nread > 1) {
            const int got = nread < VDM_NASLIBIO_CAPACITY ? nread : VDM_NASLIBIO_CAPACITY;
            vdm_NASLibioGetValuesi(lib->io, 0, got, words);
            const std::int64_t row0 = words[0];
            const int nvalues = (got - 1) / (wpv * parts);
            for (int k = 0; k < nvalues; ++k) {
                const std::int64_t row = row0 + k;
                if (row < column)
                    continue;
                const std::int64_t at = row * (row - 1) / 2 + column - 1;
                if (at < 0 || at >= length)
                    break;
                for (int q = 0; q < parts; ++q) {
                    const int w = 1 + (k * parts + q) * wpv;
                    double v = 0.0;
                    if (wpv == 1) {
                        vdm_NASLibioGetValuesd(lib->io, w, 1, &v);
                    } else {
                        int halves[2] = {words[w], words[w + 1]};
                        if (lib->swapped)
                            halves[0] = words[w + 1], halves[1] = words[w];
                        std::memcpy(&v, halves, sizeof v);
                    }
                    out[at * parts + q] = v;
                }
            }
        } else if (status == 0 && nread == 0) {
            // A record without pieces: nothing of this column.
            vdm_NASLibioRead(lib->io, words, 0, 1, &nread, &status, &err);
            if (err || status == 2)
                break;
        }
        if (status != 0)
            ++column;
    }
    lib->io->ierr = 0;
    vsy_Free(words);
}

// The rules of the tables that are not keyed by element: false for a kind of none of them.
bool ReadOther(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, void* values, std::int64_t length,
               int datatype, vis_IdTran* list)
{
    switch (loc->kind) {
    case -43:
        ReadFaces(lib, loc, t, list);
        return true;
    case -60:
        ReadSelectedParts(lib, loc, t, list);
        return true;
    case -61:
    case -67:
    case 5108:
    case 5110:
    case 5111:
    case 5113:
        ReadGlobal(lib, loc, t, datatype);
        return true;
    case -35:
        ReadModalMatrix(lib, loc, values, length, datatype);
        return true;
    default:
        return false;
    }
}

} // namespace

void vdm_NASRead::SectionsAndPoints(vis_IdTran* sects, int elem, int* nsec, int* points)
{
    *nsec = 1;
    *points = 1;
    if (!sects)
        return;
    int packed = 0, code = 0, n = 0;
    vis_IdTranGetId(sects, elem, &packed);
    vis_LayPosUnpack(packed, &code, &n);
    *nsec = n < 1 ? 1 : n;
    *points = code < 1 ? 1 : code;
}

void vdm_NASRead::RotationDegrees(const float* v, float* out)
{
    // Through the rotation's matrix: the vector's angle comes back between 0 and pi.
    const double vec[3] = {v[0], v[1], v[2]};
    double m[9], back[3];
    vsy_RotVecToMat(vec, m);
    vsy_RotMatToVec(m, back);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(back[k] * 180.0 / 3.141592653589793);
}

int vdm_NASRead::WeldSideNodes(vdm_NASLib* lib, int elem)
{
    int topo = 0, shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
    vis_ConnectElemAssoc(lib->connect, VDM_NASFIL_ASSOC_ENDATOPO, 1, &elem, &topo);
    vis_ShapeTopoUnpack(topo, &shape, &maxi, &maxj, &maxk);
    if (topo != 0 && shape > 0)
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    return n > 0 ? n : 1;
}

void vdm_NASRead::NodeIds(vdm_NASLib* lib, int elem, int ids[64])
{
    int n = 0;
    int* nodes = nullptr;
    vis_ConnectElemNodePtr(lib->connect, elem, &n, &nodes);
    for (int k = 0; k < 64; ++k) {
        ids[k] = 0;
        if (k < n && nodes)
            vis_IdTranGetId(lib->nodeids, nodes[k], &ids[k]);
    }
}

bool vdm_NASLib_ReadSpecial(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, void* values,
                            std::int64_t length, int datatype, vis_IdTran* sects, vis_IdTran* list)
{
    const int R = loc->count;
    const int kind = loc->kind;
    const bool elements = kind == -12 || kind == -15 || kind == -17 || kind == -18 || kind == -49;
    if (!elements)
        return ReadOther(lib, loc, t, values, length, datatype, list);
    // Over an element list the dataset's entities are the list's positions.
    Entities ents;
    ents.numelems = lib->numelems;
    int* place = nullptr;
    if (list) {
        place = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
        if (!place)
            return true;
        std::memset(place, 0, (static_cast<std::size_t>(lib->numelems) + 1) * sizeof(int));
        int count = 0;
        vis_IdTranCount(list, 0, &count);
        for (int i = 1; i <= count && i <= t.entities; ++i) {
            int e = 0;
            vis_IdTranGetId(list, i, &e);
            if (e >= 1 && e <= lib->numelems)
                place[e] = i;
        }
        ents.place = place;
    }
    switch (kind) {
    case -12:
        ReadForceContributions(lib, loc, t, ents);
        break;
    case -17:
    case -18:
        ReadItemHistory(lib, loc, t, ents);
        break;
    case -15:
    case -49: {
        vis_IdTran* offs = nullptr;
        if (sects) {
            offs = vis_IdTranBegin();
            if (!offs)
                break;
            int count = lib->numelems;
            if (list)
                vis_IdTranCount(list, 0, &count);
            vdm_ElemDataOffsets(sects, list, count, loc->elemloc ? 0 : 2, lib->connect, R, offs);
        }
        if (kind == -15)
            ReadPlyHistory(lib, loc, t, sects, offs, ents);
        else
            ReadPointSections(lib, loc, t, offs, sects, ents);
        if (offs)
            vis_IdTranEnd(offs);
        break;
    }
    default:
        break;
    }
    vsy_Free(place);
    return true;
}
