// Lookups and converters over the ANSYS element type table; the face-numbering tables.
#include "kit/writers/ansys/vis_ANSElem.h"

#include <cstdint>
#include <cstring>

#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Any type outside 1 .. VIS_ANSELEM_MAXTYPE resolves to this row, so every field query on an
// unknown type reads zero instead of indexing past the table.
const vis_ANSElemRow kUnused = {"", 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}, 0, 0};

// Corners of shapes 0 .. 7.
const int kCorners[8] = {1, 2, 3, 4, 4, 5, 6, 8};

// A shape outside 0 .. 7 has zero corners, so the midside loops in the trim, midside and result
// routines then start from position 0; for example, shape 7 gives 8 corners.
int Corners(int shape)
{
    return shape >= 0 && shape <= 7 ? kCorners[shape] : 0;
}

// Forms are numbered from 1, and 0 or any out-of-range form gives null; callers treat null as no
// degenerate form and copy positions one for one.
const vis_ANSElemDegenRow* Form(int form)
{
    return form >= 1 && form <= VIS_ANSELEM_NUMFORMS ? &vis_ANSElemDegenTable[form - 1] : nullptr;
}

// A null key-option array reads as all zeros; k indexes the array directly, so key option 1 is
// keyopts[1] and the array must reach index k.
int Key(const int* keyopts, int k)
{
    return keyopts ? keyopts[k] : 0;
}

// A row of a face table: its entries for faces (or kit numbers) 1 .. n.
struct FaceRow
{
    // The count of valid entries; an empty row ({}) has zero, so every lookup in it gives 0.
    int n;
    // An entry of 0 means the face or number has no counterpart.
    int entry[6];
};

// Face tables by shape 1 .. 7 (index shape - 1).
// ANSYS face to kit edge of two-dimensional types, form 0 and form given.
const FaceRow kTwoD[2][7] = {
    {{2, {1, 1}}, {3, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {}, {}, {}, {}},
    {{2, {1, 1}}, {4, {1, 2, 0, 3}}, {4, {1, 2, 3, 4}}, {}, {}, {}, {}},
};
// ANSYS face to kit number of three-dimensional types, form 0 and form given.
const FaceRow kThreeD[2][7] = {
    {{3, {1, 1, 1}},
     {6, {1, 1, 1, 2, 0, 3}},
     {6, {1, 1, 1, 2, 3, 4}},
     {4, {1, 2, 4, 3}},
     {},
     {},
     {6, {1, 3, 6, 4, 5, 2}}},
    {{3, {1, 1, 1}},
     {6, {1, 1, 1, 2, 0, 3}},
     {6, {1, 1, 1, 2, 3, 4}},
     {6, {1, 2, 4, 0, 3, 0}},
     {6, {1, 2, 3, 4, 5, 0}},
     {6, {1, 3, 5, 0, 4, 2}},
     {6, {1, 3, 6, 4, 5, 2}}},
};
// Kit number to ANSYS face.
const FaceRow kReverse[7] = {{3, {1, 1, 1}},    {3, {1, 2, 4}},       {4, {1, 2, 3, 4}},   {4, {1, 2, 5, 3}},
                             {5, {1, 2, 3, 4, 5}}, {5, {1, 6, 2, 5, 3}}, {6, {1, 6, 2, 4, 5, 3}}};
// The two reverse rows of form 0: triangle edges and tetrahedron faces.
const FaceRow kReverseTriEdge = {3, {1, 2, 3}};
const FaceRow kReverseTetFace = {4, {1, 2, 4, 3}};

// Out-of-range k gives 0 rather than reading past n: Entry(kTwoD[1][1], 3) is 0, so that face of a
// shape-2 element with a form has no kit edge.
int Entry(const FaceRow& row, int k)
{
    return k >= 1 && k <= row.n ? row.entry[k - 1] : 0;
}

// Face value orders: for kit face r (1 .. 6) of a solid, the kit face-node position of the
// ANSYS value in position i.
const int kTetOrder0[4][3] = {{1, 2, 0}, {0, 1, 2}, {1, 2, 0}, {0, 1, 2}};
// Rows are indexed by shape - VIS_SHAPE_TET and always hold four entries; three-node faces repeat
// their last entry to fill the fourth.
const int kSolidOrder[4][6][4] = {
    // tetrahedron, form given
    {{2, 0, 1, 1}, {0, 1, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {}, {}},
    // pyramid
    {{3, 0, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 2}, {0, 1, 2, 2}, {0, 1, 2, 2}, {}},
    // wedge
    {{2, 0, 1, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {3, 0, 1, 2}, {0, 1, 2, 3}, {}},
    // hexahedron
    {{3, 0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}, {3, 0, 1, 2}, {3, 0, 1, 2}, {0, 1, 2, 3}},
};
// The number of faces of each solid in the same order; the face-order routine rejects any face
// number above it.
const int kSolidFaces[4] = {4, 5, 5, 6};

// The shape an element of the type and form has.
int ShapeOf(int type, int form)
{
    // A degenerate form overrides the shape the type's own row gives.
    if (const vis_ANSElemDegenRow* f = Form(form))
        return f->shape;
    return vis_ANSElemRowOf(type)->shape;
}

// The number of masked kit nodes below node k (midside nodes from the corners on).
int MaskedBelow(int corners, unsigned int mask, int k)
{
    // Mask bit b stands for kit node corners + b. With corners 4, mask 0b101 and k 7, nodes 4 and
    // 6 are counted, giving 2, so node 7's data moves to position 5. Only the first 16 midsides
    // can be masked.
    int n = 0;
    for (int p = corners; p < k && p - corners < 16; ++p)
        if (mask & (1u << (p - corners)))
            ++n;
    return n;
}

bool Masked(int corners, unsigned int mask, int k)
{
    // Corner nodes and midsides past the sixteenth are never masked.
    return k >= corners && k - corners < 16 && (mask & (1u << (k - corners))) != 0;
}

void CopyBlock(const double* src, double* dst, int block)
{
    // Copies one node's block of doubles; block must not be negative.
    std::memcpy(dst, src, sizeof(double) * static_cast<std::size_t>(block));
}

} // namespace

const vis_ANSElemRow* vis_ANSElemRowOf(int type)
{
    // Never returns null, which is why the other routines dereference the result without a check.
    return type >= 1 && type <= VIS_ANSELEM_MAXTYPE ? &vis_ANSElemTable[type - 1] : &kUnused;
}

void vis_ANSElemName(int type, char* name)
{
    // name must have room for the longest table name and its terminator.
    std::strcpy(name, vis_ANSElemRowOf(type)->name);
}

// A linear scan in which the first matching name wins; when no name matches, both *type and the
// result are 0.
int vis_ANSElemLookup(const char* name, int* type)
{
    *type = 0;
    for (int k = 1; k <= VIS_ANSELEM_MAXTYPE; ++k)
        if (std::strcmp(vis_ANSElemTable[k - 1].name, name) == 0) {
            *type = k;
            break;
        }
    return *type;
}

void vis_ANSElemMaxType(int* n)
{
    *n = VIS_ANSELEM_MAXTYPE;
}

void vis_ANSElemTopology(int type, const int* keyopts, int shapecode, int* shape, int* maxi, int* maxj, int* maxk,
                         int* nodes, int* surface)
{
    const vis_ANSElemRow* row = vis_ANSElemRowOf(type);
    // A positive shape code overrides the table. Unknown codes leave a one-node point, and code 8
    // gives a triangle of order 3 with 6 nodes. The loop does not break, but every code appears
    // once.
    if (shapecode > 0) {
        static const struct {
            int code, shape, maxi, nodes;
        } kCoded[] = {{1, VIS_SHAPE_LINE, 2, 2}, {2, VIS_SHAPE_LINE, 3, 3}, {6, VIS_SHAPE_TRI, 2, 3},
                      {7, VIS_SHAPE_QUAD, 2, 4}, {8, VIS_SHAPE_TRI, 3, 6},  {9, VIS_SHAPE_QUAD, 3, 8}};
        *shape = VIS_SHAPE_POINT;
        *maxi = 1;
        *nodes = 1;
        for (const auto& c : kCoded)
            if (c.code == shapecode) {
                *shape = c.shape;
                *maxi = c.maxi;
                *nodes = c.nodes;
            }
        *maxj = 0;
        *maxk = 0;
    } else {
        *shape = row->shape;
        *maxi = row->maxi;
        *maxj = row->maxj;
        *maxk = row->maxk;
        *nodes = row->nodes;
    }
    *surface = 0;
    // The key options are read once here; a null array makes every key zero, so key-dependent
    // types take their key-0 branch.
    const int k1 = Key(keyopts, 1), k2 = Key(keyopts, 2), k4 = Key(keyopts, 4), k5 = Key(keyopts, 5);
    switch (type) {
    case 110:
    case 136:
        // Key 2 equal to 1 raises the order to 3 with 8 nodes; any other value keeps the table's
        // topology.
        if (k2 == 1) {
            *maxi = 3;
            *nodes = 8;
        }
        break;
    case 111:
        if (k2 == 1) {
            *maxi = 3;
            *nodes = 20;
        }
        break;
    case 139:
        if (k2 == 1) {
            *maxi = 32;
            *nodes = 32;
        }
        break;
    // A nonzero key 4 gives 2 nodes of order 2, otherwise 3 of order 3; only type 151 with key 5
    // zero is marked as a surface.
    case 151:
    case 153:
        *maxi = *nodes = k4 != 0 ? 2 : 3;
        if (type == 151 && k5 == 0)
            *surface = 1;
        break;
    case 152:
    case 154:
        *maxi = k4 != 0 ? 2 : 3;
        *nodes = k4 != 0 ? 4 : 8;
        if (type == 152 && k5 == 0)
            *surface = 1;
        break;
    // Key 4 of 0 gives 3 nodes and 1 gives 2, both marked as surfaces; 2 gives 3 nodes with no
    // surface; any other value keeps the table.
    case 156:
        if (k4 == 0 || k4 == 1) {
            *maxi = *nodes = k4 == 0 ? 3 : 2;
            *surface = 1;
        } else if (k4 == 2) {
            *maxi = *nodes = 3;
        }
        break;
    // Key 1 equal to 1 turns the element into a six-node triangle of order 3.
    case 183:
    case 213:
        if (k1 == 1) {
            *shape = VIS_SHAPE_TRI;
            *maxi = 3;
            *nodes = 6;
        }
        break;
    // maxk takes key 2, and the node count is 4 or 8 times key 2 computed in 64 bits. Type 273
    // with key 2 of 3 gives 24; a product outside int range gives -1.
    case 272:
    case 273: {
        *shape = VIS_SHAPE_HEX;
        *maxj = 0;
        *maxk = k2;
        const std::int64_t n = static_cast<std::int64_t>(type == 272 ? 4 : 8) * k2;
        *nodes = n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : -1;
        break;
    }
    default:
        break;
    }
}

// Only types 181 and 281 with key 1 equal to 1 change the table's feature, to 3.
void vis_ANSElemFeature(int type, const int* keyopts, int* feature)
{
    *feature = vis_ANSElemRowOf(type)->feature;
    if ((type == 181 || type == 281) && Key(keyopts, 1) == 1)
        *feature = 3;
}

// Only type 14 depends on keys: key 2 in 1 .. 8 gives 0, key 2 of 0 with key 3 of 0 or 2 gives 1,
// and key 2 of 0 with key 3 of 1 gives 8; any other pair keeps the table value.
void vis_ANSElemSpec(int type, const int* keyopts, int* spec)
{
    *spec = vis_ANSElemRowOf(type)->spec;
    if (type != 14)
        return;
    const int k2 = Key(keyopts, 2), k3 = Key(keyopts, 3);
    if (k2 >= 1 && k2 <= 8)
        *spec = 0;
    else if (k2 == 0 && (k3 == 0 || k3 == 2))
        *spec = 1;
    else if (k2 == 0 && k3 == 1)
        *spec = 8;
}

void vis_ANSElemPlanar(int type, const int* keyopts, int* planar)
{
    const int code = vis_ANSElemRowOf(type)->planar;
    // A nonnegative table code is the answer itself; codes -1 .. -4 choose a value from key 3
    // (code -1 with key 3 of 5 gives 1), and any other code or unmatched key gives 0.
    if (code >= 0) {
        *planar = code;
        return;
    }
    const int k3 = Key(keyopts, 3);
    int value = 0;
    switch (code) {
    case -1:
        value = k3 == 0 || k3 == 3 ? 2 : k3 == 1 ? 3 : k3 == 2 || k3 == 5 ? 1 : 0;
        break;
    case -2:
        value = k3 == 0 || k3 == 2 ? 1 : k3 == 1 ? 3 : 0;
        break;
    case -3:
        value = k3 == 0 ? 1 : k3 == 1 ? 3 : k3 == 2 ? 2 : 0;
        break;
    case -4:
        value = k3 == 0 ? 1 : k3 == 1 ? 3 : 0;
        break;
    default:
        break;
    }
    *planar = value;
}

// The listed types switch to -9 when their deciding key (4, 1 or 6) equals 1; all others keep the
// table system.
void vis_ANSElemResultSys(int type, const int* keyopts, int* system)
{
    *system = vis_ANSElemRowOf(type)->system;
    switch (type) {
    case 13:
    case 45:
    case 53:
    case 55:
    case 70:
    case 74:
    case 84:
    case 86:
    case 122:
        if (Key(keyopts, 4) == 1)
            *system = -9;
        break;
    case 25:
    case 42:
    case 83:
        if (Key(keyopts, 1) == 1)
            *system = -9;
        break;
    case 64:
        if (Key(keyopts, 6) == 1)
            *system = -9;
        break;
    default:
        break;
    }
}

// The five physics entries are read in this fixed order.
void vis_ANSElemDofKinds(int type, int* structural, int* thermal, int* electric, int* magnetic, int* fluid)
{
    const signed char* p = vis_ANSElemRowOf(type)->physics;
    *structural = p[0];
    *thermal = p[1];
    *electric = p[2];
    *magnetic = p[3];
    *fluid = p[4];
}

int vis_ANSElemResultFlag(int type, int* flag)
{
    *flag = vis_ANSElemRowOf(type)->flag;
    return *flag;
}

// An unknown form gives all zeros.
void vis_ANSElemDegenTopology(int form, int* shape, int* maxi, int* maxj, int* maxk)
{
    const vis_ANSElemDegenRow* f = Form(form);
    *shape = f ? f->shape : 0;
    *maxi = f ? f->maxi : 0;
    *maxj = f ? f->maxj : 0;
    *maxk = f ? f->maxk : 0;
}

// With no form, map gets the identity over VIS_ANSELEM_IDENTITY positions, so it must hold at
// least that many.
void vis_ANSElemDegenMap(int form, int* count, int* map)
{
    if (const vis_ANSElemDegenRow* f = Form(form)) {
        *count = f->count;
        for (int i = 0; i < f->count; ++i)
            map[i] = f->map[i];
        return;
    }
    *count = VIS_ANSELEM_IDENTITY;
    for (int i = 0; i < VIS_ANSELEM_IDENTITY; ++i)
        map[i] = i;
}

// The form stays 0 when the shape is already the type's own; otherwise the first form matching the
// shape and all three orders wins, and no match leaves 0.
void vis_ANSElemDegenFind(int shape, int maxi, int maxj, int maxk, int type, int* form)
{
    *form = 0;
    if (shape == vis_ANSElemRowOf(type)->shape)
        return;
    for (int f = 1; f <= VIS_ANSELEM_NUMFORMS; ++f) {
        const vis_ANSElemDegenRow& r = vis_ANSElemDegenTable[f - 1];
        if (r.shape == shape && r.maxi == maxi && r.maxj == maxj && r.maxk == maxk) {
            *form = f;
            return;
        }
    }
}

// Points drop zero ids and close up the gaps. Otherwise only order-3 elements whose midside ids
// are all zero drop to order 2: a quad with ids[4 .. 7] all zero becomes 4 nodes.
void vis_ANSElemTrim(int shape, int n, int* ids, int* maxi, int* nodes)
{
    *nodes = n;
    if (shape == VIS_SHAPE_POINT) {
        int kept = 0;
        for (int k = 0; k < n; ++k)
            if (ids[k] != 0)
                ids[kept++] = ids[k];
        *maxi = kept;
        *nodes = kept;
        return;
    }
    if (*maxi != 3)
        return;
    const int corners = Corners(shape);
    for (int k = corners; k < n; ++k)
        if (ids[k] != 0)
            return;
    *maxi = 2;
    *nodes = corners;
}

void vis_ANSElemMidside(int shape, int* nodes, int* maxi, int* maxj, int* ids)
{
    if (*maxi != 3)
        return;
    const int corners = Corners(shape);
    // The quadratic count of the shape, or the element's own count when its topology holds
    // fewer nodes (the layered wedge and hexahedron of forms 11 and 12).
    int full = 0;
    // Masking with 0xFFFF strips the missing-midside bits this routine stores in the upper half of
    // maxj.
    vis_ShapeNumNode(shape, 3, *maxj & 0xFFFF, 0, &full);
    if (*nodes > corners && *nodes < full)
        full = *nodes;
    *nodes = full;
    int zeros = 0;
    for (int k = corners; k < full; ++k)
        if (ids[k] == 0)
            ++zeros;
    if (zeros == 0)
        return;
    // When every midside is missing, the element becomes linear with just its corners.
    if (zeros == full - corners) {
        *maxi = 2;
        *nodes = corners;
        return;
    }
    // Nonzero midsides move down over the gaps, and each missing midside b sets bit 16 + b of maxj
    // for the result routine. Corners 3 with ids[3 .. 5] = {7, 0, 9} keep 7 and 9 at 3 and 4, set
    // bit 17 and leave 5 nodes.
    int kept = corners;
    for (int k = corners; k < full; ++k) {
        if (ids[k] != 0)
            ids[kept++] = ids[k];
        else if (k - corners < 16)
            *maxj |= 1 << (16 + k - corners);
    }
    *nodes = kept;
}

// Direction 0 maps ANSYS positions to kit nodes, and any other value maps back. Without a form,
// count entries are copied straight, and a negative count copies nothing; with a form, the form's
// own count replaces count.
void vis_ANSElemNodeMap(int direction, int form, int count, int* ansys, int* kit)
{
    const vis_ANSElemDegenRow* f = Form(form);
    if (!f) {
        if (direction == 0)
            std::memcpy(kit, ansys, sizeof(int) * static_cast<std::size_t>(count > 0 ? count : 0));
        else
            std::memcpy(ansys, kit, sizeof(int) * static_cast<std::size_t>(count > 0 ? count : 0));
        return;
    }
    const int corners = Corners(f->shape);
    // Of the positions that map to one corner the first nonzero one gives it: a collapsed
    // edge's midside position maps to a corner too (position S of a tetrahedron made of a
    // 20-node brick, which maps to corner K), and files hold another node there (ANSYS
    // writes corner L at S of a SOLID186 tetrahedron), so a later position never replaces a
    // corner already given.
    bool given[VIS_ANSELEM_MAXPOSITIONS] = {};
    for (int i = 0; i < f->count; ++i) {
        const int m = f->map[i];
        // Going back, every ANSYS position of a collapsed corner gets that corner's node; toward
        // kit, a midside written twice keeps the last value.
        if (direction != 0) {
            ansys[i] = kit[m];
        } else if (m >= corners) {
            kit[m] = ansys[i];
        } else if (!given[m] && ansys[i] != 0) {
            kit[m] = ansys[i];
            given[m] = true;
        }
    }
}

void vis_ANSElemNodeDatadv(int direction, int form, int count, int block, double* a, double* b)
{
    const vis_ANSElemDegenRow* f = Form(form);
    if (!f) {
        // Without a form, a null index array is passed with the caller's count; with one, the
        // form's count and map are used.
        vis_IndexCopydv(direction != 0 ? 1 : 0, count, block, nullptr, a, b);
        return;
    }
    int map[VIS_ANSELEM_MAXPOSITIONS];
    for (int i = 0; i < f->count; ++i)
        map[i] = f->map[i];
    vis_IndexCopydv(direction != 0 ? 1 : 0, f->count, block, map, a, b);
}

void vis_ANSElemFaceNumber(int direction, int type, int form, int* face, int* kind, int* number)
{
    const vis_ANSElemRow* row = vis_ANSElemRowOf(type);
    const int shape = ShapeOf(type, form);
    const bool shaped = shape >= 1 && shape <= 7;
    const int given = Form(form) ? 1 : 0;
    // Kit number to ANSYS face: form-0 triangles (edges) and tetrahedra (faces) use their own
    // rows, and every other shape in 1 .. 7 uses kReverse.
    if (direction != 0) {
        int f = 0;
        if (*kind == 2 && !given && shape == VIS_SHAPE_TRI)
            f = Entry(kReverseTriEdge, *number);
        else if (*kind != 2 && !given && shape == VIS_SHAPE_TET)
            f = Entry(kReverseTetFace, *number);
        else if (shaped)
            f = Entry(kReverse[shape - 1], *number);
        *face = f;
        return;
    }
    const int f = *face;
    // Types with planar 0 get faces (kind 3), except edges for feature 4 faces up to 3 and feature
    // 2 faces from 3 on. Feature 14 with spec 6 always gives number 1. The given flag picks the
    // form-0 or form row.
    if (row->planar == 0) {
        if (row->feature == 14 && row->spec == 6) {
            *kind = shape == VIS_SHAPE_LINE ? 2 : 3;
            *number = 1;
            return;
        }
        *kind = 3;
        if ((row->feature == 4 && f <= 3) || (row->feature == 2 && f >= 3))
            *kind = 2;
        *number = shaped ? Entry(kThreeD[given][shape - 1], f) : 0;
        return;
    }
    *kind = 2;
    *number = shaped ? Entry(kTwoD[given][shape - 1], f) : 0;
}

void vis_ANSElemFaceOrder(int type, int form, int kind, int number, int* count, int* order)
{
    const vis_ANSElemDegenRow* f = Form(form);
    const int shape = ShapeOf(type, form);
    *count = 0;
    // Edges always give two entries: the first is 2 when the form has order 3 and 1 otherwise, and
    // the second is 0.
    if (kind == 2) {
        *count = 2;
        order[0] = f && f->maxi == 3 ? 2 : 1;
        order[1] = 0;
        return;
    }
    if (kind != 3)
        return;
    if (shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX) {
        // A face number outside the solid's face count leaves count 0, so nothing is copied.
        if (number < 1 || number > kSolidFaces[shape - VIS_SHAPE_TET])
            return;
        if (shape == VIS_SHAPE_TET && !f) {
            *count = 3;
            for (int i = 0; i < 3; ++i)
                order[i] = kTetOrder0[number - 1][i];
            return;
        }
        *count = 4;
        for (int i = 0; i < 4; ++i)
            order[i] = kSolidOrder[shape - VIS_SHAPE_TET][number - 1][i];
        return;
    }
    // Triangle and quad faces use the form's map, or the identity over their corners; any other
    // kind or shape gives count 0.
    if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
        if (f) {
            *count = f->count;
            for (int i = 0; i < f->count; ++i)
                order[i] = f->map[i];
            return;
        }
        *count = Corners(shape);
        for (int i = 0; i < *count; ++i)
            order[i] = i;
    }
}

void vis_ANSElemFaceDatadv(int direction, int type, int form, int kind, int number, int block, double* a, double* b)
{
    int count = 0;
    int order[VIS_ANSELEM_MAXPOSITIONS];
    vis_ANSElemFaceOrder(type, form, kind, number, &count, order);
    // An unknown face gives count 0, and then the data is left untouched.
    if (count > 0)
        vis_IndexCopydv(direction != 0 ? 1 : 0, count, block, order, a, b);
}

void vis_ANSElemNodeResults(int form, int corners, int maxj, int count, int block, const double* src, double* dst)
{
    // The top 16 bits of maxj are the missing-midside bits set by the midside routine. With no
    // form, corners 4 and bit 1 set, positions 0 .. 4 copy in place, 5 is skipped and 6 lands at
    // 5.
    const unsigned int mask = static_cast<unsigned int>(maxj) >> 16;
    const vis_ANSElemDegenRow* f = Form(form);
    if (!f) {
        for (int i = 0; i < count; ++i)
            if (!Masked(corners, mask, i))
                CopyBlock(src + static_cast<std::int64_t>(i) * block,
                          dst + static_cast<std::int64_t>(i - MaskedBelow(corners, mask, i)) * block, block);
        return;
    }
    // With a form, the first ANSYS position mapped to each kit node supplies its data, masked
    // nodes are skipped, and at most the form's count of positions is read.
    bool done[VIS_ANSELEM_MAXPOSITIONS] = {};
    const int n = count < f->count ? count : f->count;
    for (int i = 0; i < n; ++i) {
        const int m = f->map[i];
        if (done[m] || Masked(corners, mask, m))
            continue;
        done[m] = true;
        CopyBlock(src + static_cast<std::int64_t>(i) * block,
                  dst + static_cast<std::int64_t>(m - MaskedBelow(corners, mask, m)) * block, block);
    }
}
