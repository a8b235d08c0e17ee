// The OUTPUT2 reading rules of the tables whose values lie on what their entries name:
// values by corner, point and section (user-material outputs), values on element faces and
// edges (face pressures and tractions) and acoustic coupling by face; and the small helpers
// the element readers share (sections and points, node ids, rotation vectors in degrees,
// weld sides). Each rule reads the data parts its locator names and writes only inside the
// caller's buffer.
#include <cmath>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibReadParts.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

using vdm_NASRead::IndexOf;
using vdm_NASRead::Place;
using vdm_NASRead::ReadWordsInto;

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
            if (!ReadWordsInto(lib, words, ibuf, fbuf, room, &nread, &status, &err))
                break;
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

// The rules of the tables that are not keyed by element: false for a kind of none of them.
bool ReadOther(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* list)
{
    switch (loc->kind) {
    case -43:
        ReadFaces(lib, loc, t, list);
        return true;
    case -60:
        ReadSelectedParts(lib, loc, t, list);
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

bool vdm_NASLib_ReadSpecial(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* sects,
                            vis_IdTran* list)
{
    const int R = loc->count;
    if (loc->kind != -49)
        return ReadOther(lib, loc, t, list);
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
    vis_IdTran* offs = nullptr;
    if (sects) {
        offs = vis_IdTranBegin();
        if (!offs) {
            vsy_Free(place);
            return true;
        }
        int count = lib->numelems;
        if (list)
            vis_IdTranCount(list, 0, &count);
        vdm_ElemDataOffsets(sects, list, count, loc->elemloc ? 0 : 2, lib->connect, R, offs);
    }
    ReadPointSections(lib, loc, t, offs, sects, ents);
    if (offs)
        vis_IdTranEnd(offs);
    vsy_Free(place);
    return true;
}
