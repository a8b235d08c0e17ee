// Corner, edge and face node lists of element forms.
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/elements/shapes/vis_ShapeForm.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

using vis_form::Form;
using vis_form::i64;
using vis_form::Lat;

namespace {

i64 Abs(i64 v) { return v < 0 ? -v : v; }
i64 Extent(Lat d) { return Abs(d.x) > Abs(d.y) ? (Abs(d.x) > Abs(d.z) ? Abs(d.x) : Abs(d.z)) : (Abs(d.y) > Abs(d.z) ? Abs(d.y) : Abs(d.z)); }
// d divided into `steps` equal lattice steps; false when it does not divide.
bool Step(Lat d, i64 steps, Lat& step)
{
    if (steps <= 0) {
        step = Lat{};
        return d == Lat{};
    }
    step = Lat{d.x / steps, d.y / steps, d.z / steps};
    return steps * step == d;
}

// An element form with its mask, and the positions of its nodes in the masked list.
struct Element
{
    Form f;
    vis_form::Removed removed;
    int count = 0; // masked node count

    Element(int shape, int maxi, int maxj, int maxk) : f(vis_form::MakeForm(shape, maxi, maxj, maxk))
    {
        vis_form::MaskedNodes(f, removed);
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    }
    bool valid() const { return f.kind != vis_form::NONE && f.kind != vis_form::FLAT && count > 0; }
    // The masked position of the node at a lattice point; -1 when none (or removed).
    int at(Lat p) const
    {
        const i64 node = vis_form::Locate(f, p);
        const i64 pos = node < 0 ? -1 : vis_form::MaskedPosition(removed, node);
        return pos >= 0 && pos < count ? static_cast<int>(pos) : -1;
    }
    int corner(int c) const
    {
        const int pos = at(f.corner[c]);
        return pos < 0 ? 0 : pos;
    }
};

// Appends nodes to a list that may hold `cap` entries; without a node array it only counts.
struct List
{
    int* nodes;
    int cap;
    int count = 0;
    void add(int node)
    {
        if (node < 0)
            return;
        if (nodes && count < cap)
            nodes[count] = node;
        ++count;
    }
};

// The nodes of edge `edge` from lattice point a to b (unmasked walk, masked positions).
void WalkEdge(const Element& el, int edge, Lat a, Lat b, bool ends, List& list)
{
    Lat step;
    const i64 steps = vis_form::EdgeNodes(el.f, edge) - 1;
    if (!Step(b - a, steps, step)) {
        if (ends) {
            list.add(el.at(a));
            list.add(el.at(b));
        }
        return;
    }
    for (i64 m = ends ? 0 : 1; m <= (ends ? steps : steps - 1); ++m)
        list.add(el.at(a + m * step));
}

enum FaceKind { SERENDIPITY, GRID, COMPLETE, BASE_APEX };

FaceKind KindOfFace(const Form& f, int face)
{
    switch (f.kind) {
    case vis_form::SER_COLLAPSED: return face == 0 ? SERENDIPITY : BASE_APEX;
    case vis_form::SER_LAYERED: return face <= 1 ? SERENDIPITY : GRID;
    case vis_form::LAG:
        switch (f.shape) {
        case 4: return COMPLETE;
        case 5: return face == 0 ? GRID : COMPLETE;
        case 6: return face <= 1 ? COMPLETE : GRID;
        default: return GRID;
        }
    case vis_form::LAG_COLLAPSED:
        return face == 0 ? (f.shape == 4 ? COMPLETE : GRID) : BASE_APEX;
    default: return SERENDIPITY;
    }
}

void SolidFace(const Element& el, int face, List& list)
{
    const Form& f = el.f;
    const int* corners = vis_ShapeFaceCornTable[f.shape][face];
    const int* edges = vis_ShapeFaceEdgeTable[f.shape][face];
    const int nc = corners[3] < 0 ? 3 : 4;
    Lat c[4];
    for (int m = 0; m < nc; ++m)
        c[m] = f.corner[corners[m]];

    switch (KindOfFace(f, face)) {
    case SERENDIPITY:
        for (int m = 0; m < nc; ++m)
            list.add(el.at(c[m]));
        for (int m = 0; m < nc; ++m)
            WalkEdge(el, edges[m], c[m], c[(m + 1) % nc], false, list);
        break;
    case GRID: {
        // The face's grid from its first corner, the first direction towards the second
        // corner; the Lagrange pyramid's base starts at its last corner.
        const int r = f.kind == vis_form::LAG && f.shape == 5 ? 3 : 0;
        const Lat g0 = c[r], g1 = c[(r + 1) % 4], g3 = c[(r + 3) % 4];
        const i64 ni = Extent(g1 - g0), nj = Extent(g3 - g0);
        Lat u, v;
        if (!Step(g1 - g0, ni, u) || !Step(g3 - g0, nj, v))
            return;
        for (i64 q = 0; q <= nj; ++q)
            for (i64 p = 0; p <= ni; ++p)
                list.add(el.at(g0 + p * u + q * v));
        break;
    }
    case COMPLETE: {
        // Rows from the first corner towards the second, successive rows towards the third.
        const i64 n = Extent(c[1] - c[0]);
        Lat u, v;
        if (!Step(c[1] - c[0], n, u) || !Step(c[2] - c[0], n, v))
            return;
        for (i64 w = 0; w <= n; ++w)
            for (i64 p = 0; p <= n - w; ++p)
                list.add(el.at(c[0] + p * u + w * v));
        break;
    }
    case BASE_APEX: {
        // The nodes of the one face edge away from the apex, in the face's direction, then
        // the apex.
        const int apex = f.corners - 1;
        for (int m = 0; m < nc; ++m) {
            if (corners[m] != apex && corners[(m + 1) % nc] != apex) {
                WalkEdge(el, edges[m], c[m], c[(m + 1) % nc], true, list);
                break;
            }
        }
        list.add(el.at(f.corner[apex]));
        break;
    }
    }
}

// The plain serendipity forms, the common case, by their numbering directly: corners
// 0 .. C-1, then n - 2 interior nodes per edge in edge order.
bool IsPlainSerendipity(const Form& f) { return f.kind == vis_form::SER && f.mask == 0; }

int SerendipityEdge(const Form& f, int edge, bool forward, bool ends, int* nodes)
{
    const int(*corners)[2] = vis_ShapeEdgeCornTable[f.shape];
    const int a = corners[edge][forward ? 0 : 1], b = corners[edge][forward ? 1 : 0];
    const int inner = static_cast<int>(f.n) - 2;
    const int first = f.corners + edge * inner;
    int count = 0;
    if (ends)
        nodes[count++] = a;
    for (int m = 0; m < inner; ++m)
        nodes[count++] = forward ? first + m : first + inner - 1 - m;
    if (ends)
        nodes[count++] = b;
    return count;
}

// A face of a solid.
int SerendipityFace(const Form& f, int face, int* nodes)
{
    const int* corners = vis_ShapeFaceCornTable[f.shape][face];
    const int* edges = vis_ShapeFaceEdgeTable[f.shape][face];
    const int nc = corners[3] < 0 ? 3 : 4;
    int count = 0;
    for (int m = 0; m < nc; ++m)
        nodes[count++] = corners[m];
    for (int m = 0; m < nc; ++m) {
        const int edge = edges[m];
        const bool forward = vis_ShapeEdgeCornTable[f.shape][edge][0] == corners[m];
        count += SerendipityEdge(f, edge, forward, false, nodes + count);
    }
    return count;
}

// The local numbers 0 .. n-1 (all nodes of a polygon or surface); returns their count.
int Sequence(int n, int* nodes)
{
    for (int i = 0; i < n; ++i)
        nodes[i] = i;
    return n > 0 ? n : 0;
}

} // namespace

void vis_ShapeCorn(int shape, int maxi, int maxj, int maxk, int* corners)
{
    if (shape == 0) {
        corners[0] = 0;
    } else if (shape == 8 || shape == 9) {
        Sequence(maxi, corners);
    } else if (shape >= 1 && shape <= 7) {
        const Element el(shape, maxi, maxj, maxk);
        for (int c = 0; c < el.f.corners; ++c)
            corners[c] = el.valid() ? el.corner(c) : 0;
    }
}

void vis_ShapeEdgeCorn(int shape, int maxi, int maxj, int maxk, int edge, int pair[2])
{
    if (shape == 8) {
        if (edge >= 0 && edge <= maxi - 2)
            pair[0] = edge, pair[1] = edge + 1;
        return;
    }
    if (shape < 1 || shape > 7)
        return;
    const Element el(shape, maxi, maxj, maxk);
    if (shape == 1)
        edge = 0;
    if (edge < 0 || edge >= el.f.edges)
        return;
    const int(*ends)[2] = vis_ShapeEdgeCornTable[shape];
    pair[0] = el.valid() ? el.corner(ends[edge][0]) : 0;
    pair[1] = el.valid() ? el.corner(ends[edge][1]) : 0;
}

void vis_ShapeFaceCorn(int shape, int maxi, int maxj, int maxk, int face, int* num, int* corners)
{
    *num = 0;
    if (shape == 8) {
        *num = Sequence(maxi, corners);
        return;
    }
    if (shape < 2 || shape > 7)
        return;
    const Element el(shape, maxi, maxj, maxk);
    if (shape <= 3)
        face = 0;
    if (!el.valid() || face < 0 || face >= el.f.faces)
        return;
    const int* row = vis_ShapeFaceCornTable[shape][face];
    for (int m = 0; m < 4 && row[m] >= 0; ++m)
        corners[(*num)++] = el.corner(row[m]);
}

void vis_ShapeEdgeNode(int shape, int maxi, int maxj, int maxk, int edge, int* num, int* nodes)
{
    *num = 0;
    if (shape == 8) {
        if (edge >= 0 && edge <= maxi - 2) {
            nodes[0] = edge, nodes[1] = edge + 1;
            *num = 2;
        }
        return;
    }
    if (shape < 1 || shape > 7)
        return;
    if (shape >= 2) {
        const Form f = vis_form::MakeForm(shape, maxi, maxj, maxk);
        if (IsPlainSerendipity(f)) {
            if (edge >= 0 && edge < f.edges)
                *num = SerendipityEdge(f, edge, true, true, nodes);
            return;
        }
    }
    const Element el(shape, maxi, maxj, maxk);
    if (shape == 1)
        edge = 0;
    if (!el.valid() || edge < 0 || edge >= el.f.edges)
        return;
    int cap = 0;
    vis_ShapeEdgeNum(shape, maxi, maxj, maxk, edge, &cap);
    List list{nodes, cap};
    Lat a, b;
    vis_form::EdgeEnds(el.f, edge, a, b);
    if (el.f.mask & (1 << edge)) {
        list.add(el.at(a));
        list.add(el.at(b));
    } else {
        WalkEdge(el, edge, a, b, true, list);
    }
    *num = list.count < cap ? list.count : cap;
}

void vis_ShapeFaceNode(int shape, int maxi, int maxj, int maxk, int face, int* num, int* nodes)
{
    *num = 0;
    if (shape == 8) {
        *num = Sequence(maxi, nodes);
        return;
    }
    if (shape < 2 || shape > 7)
        return;
    {
        const Form f = vis_form::MakeForm(shape, maxi, maxj, maxk);
        if (IsPlainSerendipity(f) && shape >= 4) {
            if (face >= 0 && face < f.faces)
                *num = SerendipityFace(f, face, nodes);
            return;
        }
    }
    const Element el(shape, maxi, maxj, maxk);
    if (!el.valid())
        return;
    if (shape <= 3) {
        *num = Sequence(el.count, nodes);
        return;
    }
    if (face < 0 || face >= el.f.faces)
        return;
    // Never more entries than the face's own form holds.
    int faceShape = 0, faceMaxi = 0, faceMaxj = 0, cap = 0;
    vis_ShapeFaceTopo(shape, maxi, maxj, maxk, face, &faceShape, &faceMaxi, &faceMaxj);
    vis_ShapeNumNode(faceShape, faceMaxi, faceMaxj, 0, &cap);
    // A face whose topology holds fewer nodes than the element has on it (a form the face
    // topology does not describe) is given by its corners.
    List counted{nullptr, 0};
    SolidFace(el, face, counted);
    if (counted.count <= cap) {
        List list{nodes, cap};
        SolidFace(el, face, list);
        *num = list.count;
        return;
    }
    int corners[4];
    int nc = 0;
    vis_ShapeFaceCorn(shape, maxi, maxj, maxk, face, &nc, corners);
    if (nc > cap)
        return;
    for (int m = 0; m < nc; ++m)
        nodes[m] = corners[m];
    *num = nc;
}
