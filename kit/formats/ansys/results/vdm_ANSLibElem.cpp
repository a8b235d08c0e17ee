// The element records of ANSYS result files, decoded by slot, element class and element
// routine into the values of one element of a dataset: the general decoder of stress-like
// records (solids, layered solids, shells, membranes, beams, links and the routines with
// layouts of their own), the total strain as the sum of its parts, rotation vectors, single
// and first values, and the records whose items depend on the element type item by item
// (the summable and non-summable miscellaneous records, nodal forces and temperatures).
//
// S[i] below is value i of the record read as doubles (V values), E the element's first
// value, P the number of passes and j the pass: component c of location l is written at
// E + (l n + c) P + j unless a rule says otherwise. A decoder reads only values the record
// holds (a value beyond it is left out, as is a value computed from one) and writes only
// within the element's values.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Converts the angles of rotation vectors by 180/π before they are stored, so a vector of length
// π/2 is written as 90.
const double kDegrees = 180.0 / 3.141592653589793;

// Element record slots.
enum { kEMS = 0, kENF = 1, kENG = 3, kEEL = 5, kEPL = 6, kECR = 7, kETH = 8, kEUL = 9, kEMN = 12, kECD = 13 };
// Slot numbers index el->ptrs. Read treats a pointer of 0 or less as no record, and
// vdm_ANSLib_ReadElemValues writes zeros for a negative pointer and leaves the values untouched
// for 0.
enum { kENL = 14, kEHC = 15, kEPT = 16, kECT = 20, kESV = 23 };
// Compared with el->comp, together with feature 14, to select the contact decodings of the
// miscellaneous and non-summable records.
const int kContact = 63;
// One of the two el->comp values (with -1) for which vdm_ANSLib_DecodeElement sums the strain
// parts.
const int kEIP = 131;

// A record as doubles in the library's value buffer.
struct Rec
{
    // Points into lib->dbuf, so the values are only good until the next Read refills that buffer.
    const double* S = nullptr;
    // Number of doubles the read returned; every access is checked against it through has().
    std::int64_t V = 0;
    // Rejects negative indices too, so offsets such as b - 5 computed for a short beam record fall
    // out instead of reading before the buffer.
    bool has(std::int64_t i) const { return i >= 0 && i < V; }
};

// The element's values.
struct Out
{
    // Float values, used when d is null.
    float* f = nullptr;
    // Double values; when set, every put and get goes here and f is ignored.
    double* d = nullptr;
    // Number of values the element owns. Writes at or beyond it are dropped and reads give 0.
    std::int64_t room = 0;

    explicit Out(const vdm_ANSLibElem* el) : f(el->values), d(el->dvalues), room(el->room) {}
    // Drops writes outside [0, room). Decoders can therefore index past the element for short node
    // lists: with room 24, put(24, v) does nothing.
    void put(std::int64_t i, double v) const
    {
        if (i < 0 || i >= room)
            return;
        if (d)
            d[i] = v;
        else
            f[i] = static_cast<float>(v);
    }
    // Out of range gives 0.0, so a mean taken with an unwritten or out-of-range place counts that
    // side as 0.
    double get(std::int64_t i) const
    {
        if (i < 0 || i >= room)
            return 0.0;
        // Doubles win over floats whenever both pointers are set.
        return d ? d[i] : f[i];
    }
    // E[i] = S[s] when the record holds it; sign -1 negates.
    void take(std::int64_t i, const Rec& r, std::int64_t s, double sign = 1.0) const
    {
        // A value missing from the record leaves the element's previous value in place rather than
        // writing 0.
        if (r.has(s))
            put(i, sign * r.S[s]);
    }
};

// Linear membership test of a routine number in a short literal list.
bool In(int routine, std::initializer_list<int> set)
{
    for (int r : set)
        if (r == routine)
            return true;
    return false;
}

// Reads the record of a slot from the pass's set, or the dataset's own set in every pass.
bool Read(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot, bool ownSet, Rec* rec)
{
    *rec = Rec{};
    // No record for a slot beyond the element's pointer list or with a non-positive pointer. The
    // record is left empty and false is returned.
    if (slot < 0 || slot >= el->nptrs || el->ptrs[slot] <= 0)
        return false;
    // The pass offsets the set, so set 4 in pass 1 reads set 5. With ownSet every pass reads
    // el->set itself.
    const int set = el->set + (ownSet ? 0 : el->pass);
    // A set number outside the file's sets reads nothing.
    if (set < 0 || set >= lib->numsets)
        return false;
    // Seek target: the slot's pointer, taken relative to the set's position, with a zero second
    // word.
    const int position[2] = {el->ptrs[slot], 0};
    int count = 0;
    // Seeks, then reads up to bufsize doubles into lib->dbuf; count receives the number actually
    // read.
    if (!vdm_ANSLib_Seek(lib, position, vdm_ANSLib_SetPosition(lib, set)) ||
        !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 0, &count))
        return false;
    rec->S = lib->dbuf;
    rec->V = count;
    return true;
}

// A work area of the library grown to n values; null when memory runs out.
template <typename T> T* Grow(T*& area, std::int64_t& size, std::int64_t n)
{
    // Grows only. If the reallocation fails, the old area and its size stay as they were and null
    // is returned.
    if (n > size) {
        T* p = static_cast<T*>(vsy_ReallocArray(area, n, sizeof(T)));
        if (!p)
            return nullptr;
        area = p;
        size = n;
    }
    return area;
}

// Float work area. Any pointer taken before a growing call may be stale afterwards.
float* Scratch(vdm_ANSLib* lib, std::int64_t n)
{
    return Grow(lib->scratch, lib->scratchsize, n);
}

// Double work area, grown the same way as the float one.
double* DScratch(vdm_ANSLib* lib, std::int64_t n)
{
    return Grow(lib->dscratch, lib->dscratchsize, n);
}

// The record location -> element node position list of the element's degenerate form.
struct FormList
{
    // Number of record locations that have a node position.
    int count = 0;
    // map[k] is the element node position of record location k.
    int map[VIS_ANSELEM_IDENTITY] = {};
    explicit FormList(int form) { vis_ANSElemDegenMap(form, &count, map); }
};

// Record location count from word93 of the element type. It is 0 without a type, which makes most
// decoders below write nothing.
int LocationsOf(const vdm_ANSLibElem* el)
{
    return el->type ? el->type->word93 : 0;
}

// The element's section positions (at least 1) and its number of sections.
void Sections(const vdm_ANSLibElem* el, int* positions, int* sections)
{
    // Example: a packed count of 6 with 3 positions per section gives 6 positions and 2 sections.
    // A per of 0 or less makes sections equal positions.
    int code = 0, count = 0;
    vis_LayPosUnpack(el->sectentry, &code, &count);
    *positions = count > 0 ? count : 1;
    int per = 1;
    vis_LayPosPositions(code, &per);
    *sections = per > 0 ? *positions / per : *positions;
}

// Order 3 elements: the corner values of each of `blocks` blocks of nodes x c values (at the
// stride, from the pass) give the values of all the element's nodes in the kit's order.
void Reorder(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out, int c, int blocks, int stride, int pass)
{
    // Only order 3 elements whose shape node count matches el->nodes are reordered. The corner
    // count is capped at 8 by the corner array.
    if (el->order != 3 || c <= 0 || el->nodes <= 0)
        return;
    int n = 0, corners = 0;
    vis_ShapeNumNode(el->shape, el->maxi, el->maxj, 0, &n);
    vis_ShapeNumCorn(el->shape, n, &corners);
    // A shape with no corners or more than 8 is left alone.
    if (n != el->nodes || corners <= 0 || corners > 8)
        return;
    int corner[8];
    vis_ShapeCorn(el->shape, el->maxi, el->maxj, el->maxk, corner);
    // Values per block: every node's c values.
    const std::int64_t size = static_cast<std::int64_t>(n) * c;
    // The scratch area is asked for room + size, and tmp starts past room. When TotalStrain
    // decodes a part into lib->scratch, the first room values (the part) are not overwritten.
    float* tmp = Scratch(lib, el->room + size);
    if (!tmp)
        return;
    tmp += el->room; // the part of the sum stays untouched
    for (int b = 0; b < blocks; ++b) {
        // Block b starts b * size components in. Value q of node k of that block sits at (base + k
        // c + q) * stride + pass.
        const std::int64_t base = b * size;
        for (int k = 0; k < corners; ++k)
            for (int q = 0; q < c; ++q)
                tmp[k * c + q] = static_cast<float>(out.get((base + corner[k] * c + q) * stride + pass));
        // Reorders tmp in place for c values per node.
        vdm_ElemDataReorder(el->shape, el->maxi, el->maxj, c, tmp);
        // Writes all size values back, so every node of the block, mid-side ones included, takes
        // the reordered value.
        for (std::int64_t k = 0; k < size; ++k)
            out.put((base + k) * stride + pass, tmp[k]);
    }
}

// The place of value i of an element whose layout knows no passes: in a complex dataset
// each pass's values go to the pass's place, as everywhere else.
std::int64_t At(const vdm_ANSLibElem* el, std::int64_t i)
{
    // Example: with 2 passes, value 5 of pass 1 goes to 11.
    return i * el->passes + el->pass;
}

// ---------------------------------------------------------------- the general decoder

// The values per location of the record of the slot.
int Width(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Rec& r, int m)
{
    // The default width is the dataset's component count n.
    const int n = el->num, L = LocationsOf(el), release = lib->release10;
    int w = n;
    // Slot 2: solids take their width from vdm_ANSLib_StressValues. Shells take 6 with reduced
    // stress, 11 from release 54, and n before that.
    if (el->slot == 2) {
        if (el->feature == 1 || n == 3)
            w = vdm_ANSLib_StressValues(lib, el->principal);
        else if (el->feature == 2)
            w = lib->reducedstress ? 6 : release >= 54 ? 11 : n;
    } else if (el->slot >= kEEL && el->slot <= kETH && release >= 60) {
        bool set = false;
        if (el->feature == 1 || n == 3) {
            w = el->routine == 72 || el->routine == 73 ? 6 : L > 0 && r.V / L == 6 ? 6 : 7;
            set = true;
        } else if (el->feature == 2) {
            w = 7;
            set = true;
        }
        if (set && el->slot == kETH)
            ++w;
    } else if (el->slot == kENL || el->slot == kESV) {
        // Width follows from the record size. Example: V=96, m=2, L=8 gives 6 values per location,
        // and 0 if m*L is 0.
        const std::int64_t d = static_cast<std::int64_t>(m) * L;
        w = d > 0 ? static_cast<int>(r.V / d) : 0;
    }
    return w;
}

void Solid(const vdm_ANSLibElem* el, const Out& out, const Rec& r, int w)
{
    const int n = el->num, P = el->passes, j = el->pass, L = LocationsOf(el);
    // For three-component datasets, the width is the record's values per location. A first value
    // beyond that width reads nothing.
    if (n == 3) {
        w = L > 0 ? static_cast<int>(r.V / L) : 0;
        if (el->first > w)
            return;
    }
    // Order 2 with two locations: S[0] and S[1] go to component 0 of the first and second node.
    if (el->order == 2 && L == 2) {
        out.take(j, r, 0);
        out.take(static_cast<std::int64_t>(n) * P + j, r, 1);
        return;
    }
    // Record location k goes to node map[k]. Example: w=7, first=1, k=2, c=3 reads S[17] into node
    // map[2], component 3.
    const FormList list(el->form);
    for (int k = 0; k < L && k < list.count; ++k)
        for (int c = 0; c < n; ++c)
            out.take((static_cast<std::int64_t>(list.map[k]) * n + c) * P + j, r,
                     el->first - 1 + static_cast<std::int64_t>(k) * w + c);
}

void LayeredSolid(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out, const Rec& r, int w, int m)
{
    // Layered solids: each section s fills its own block of nodes*n values.
    const int n = el->num, P = el->passes, j = el->pass, nodes = el->nodes;
    int fshape = 0, fmaxi = 0, fmaxj = 0, o = 0;
    // o is the corner count of the shape vis_ConnectElemTopo returns for this element.
    vis_ConnectElemTopo(lib->connect, 3, el->elem, 1, &fshape, &fmaxi, &fmaxj);
    vis_ShapeNumCorn(fshape, 0, &o);
    // f is half the location count. Each section's record block is w*f values long, and corner l
    // sits l*w into it.
    const std::int64_t f = LocationsOf(el) / 2;
    for (int s = 0; s < m; ++s)
        for (int l = 0; l < o; ++l)
            for (int c = 0; c < n; ++c)
                out.take(((static_cast<std::int64_t>(s) * nodes + l) * n + c) * P + j, r,
                         static_cast<std::int64_t>(s) * w * f + static_cast<std::int64_t>(l) * w + c);
    // Only when the element has exactly 2*o corners is each section's first o nodes copied into
    // the next o. Example: o=4, corners=8 copies node l to node l+4.
    if (el->corners - o != o)
        return;
    for (int s = 0; s < m; ++s)
        for (int l = 0; l < o; ++l)
            for (int c = 0; c < n; ++c) {
                const std::int64_t from = ((static_cast<std::int64_t>(s) * nodes + l) * n + c) * P + j;
                out.put(from + static_cast<std::int64_t>(o) * n * P, out.get(from));
            }
}

// The record's section position of output position t.
int ShellPosition(const vdm_ANSLibElem* el, int t, int m)
{
    // Maps output section position t to the record's. Swap exchanges pairs (0↔1, 2↔3). Three
    // rotates each group of three: with s=0 it gives 0→0, 1→2, 2→1, and with s=1 it gives 0→1,
    // 1→2, 2→0.
    enum { Keep, Swap, Three };
    const int r = el->routine, k8 = el->type ? el->type->keyopts[8] : 0;
    const bool own = In(r, {181, 281, 282});
    // Routines outside the list below keep Swap.
    int mode = Swap, s = 0;
    if (In(r, {91, 99, 181, 208, 209, 281, 282})) {
        if (k8 == 0) {
            mode = own && el->sectnum == 0 && m > 1 ? Swap : Keep;
        } else if (k8 == 2) {
            if (own) {
                mode = Three;
                s = el->sectnum == 0 ? 1 : 0;
            } else {
                mode = r == 208 || r == 209 ? Three : Keep;
            }
        } else {
            mode = own && el->sectnum == 0 ? Swap : Keep;
        }
    }
    if (mode == Keep)
        return t;
    if (mode == Swap)
        return t % 2 == 0 ? t + 1 : t - 1;
    return t % 3 == 0 ? t + s : t % 3 == 1 ? t + 1 : t - 1 - s;
}

void Shell(const vdm_ANSLibElem* el, const Out& out, const Rec& r, int w, int m)
{
    const int n = el->num, P = el->passes, j = el->pass, L = LocationsOf(el), nodes = el->nodes;
    // Only as many locations as the element has corners are written.
    const int locations = L < el->corners ? L : el->corners;
    for (int t = 0; t < m; ++t) {
        // Record offset of the section's block: its mapped position times w*L, plus the first
        // value.
        const std::int64_t from = static_cast<std::int64_t>(ShellPosition(el, t, m)) * w * L + el->first - 1;
        for (int l = 0; l < locations; ++l)
            for (int c = 0; c < n; ++c)
                out.take((static_cast<std::int64_t>(t) * n * nodes + static_cast<std::int64_t>(l) * n + c) * P + j,
                         r, from + static_cast<std::int64_t>(l) * w + c);
    }
}

void Membrane(const vdm_ANSLibElem* el, const Out& out, const Rec& r)
{
    const int n = el->num, P = el->passes, j = el->pass, L = LocationsOf(el);
    if (L <= 0)
        return;
    // Each location owns V/L values, of which the first n are taken. Example: V=24, L=4 reads
    // S[0..n-1], S[6..], S[12..], S[18..].
    const std::int64_t per = r.V / L;
    for (int l = 0; l < L && l < el->corners; ++l)
        for (int c = 0; c < n; ++c)
            out.take((static_cast<std::int64_t>(l) * n + c) * P + j, r, l * per + c);
}

void Beam(const vdm_ANSLibElem* el, const Out& out, const Rec& r, int m)
{
    const int n = el->num, P = el->passes, j = el->pass, L = LocationsOf(el), routine = el->routine;
    // A first value of 7 writes nothing for beams.
    if (el->first == 7)
        return;
    // Each section position p fills a block of the element's nodes; the second node of a
    // two-node beam lies n components into it.
    const std::int64_t block = static_cast<std::int64_t>(el->nodes) * n;
    // Place of component comp within section block p. With comp n it lands on the second node.
    auto at = [&](int p, std::int64_t comp) { return (p * block + comp) * P + j; };
    // b is five times (keyopts[9] + L). The far-end values are counted back from it.
    const std::int64_t b = 5 * static_cast<std::int64_t>((el->type ? el->type->keyopts[9] : 0) + L);
    if (routine == 4 || routine == 44) {
        // kENL: the single value S[first-1] goes to component 0 and component 1 of the first node
        // at every position.
        if (el->slot == kENL) {
            for (int p = 0; p < m; ++p)
                for (int q = 0; q < 2; ++q)
                    out.take(at(p, q), r, el->first - 1);
            return;
        }
        const std::int64_t near[4] = {0, 1, 4, 3}, far[4] = {b - 4, b - 4, b - 1, b - 2};
        for (int p = 0; p < m && p < 4; ++p) {
            // Position 0 takes sums. Example with keyopts[9]=0, L=2: b=10, so the second node gets
            // S[5]+S[7]. Positions 1..3 read S[1]/S[6], S[4]/S[9] and S[3]/S[8]. At most four
            // positions are written.
            if (p == 0) {
                if (r.has(0) && r.has(2))
                    out.put(at(0, 0), r.S[0] + r.S[2]);
                if (r.has(b - 5) && r.has(b - 3))
                    out.put(at(0, n), r.S[b - 5] + r.S[b - 3]);
                continue;
            }
            out.take(at(p, 0), r, near[p]);
            out.take(at(p, n), r, far[p]);
        }
    } else if (routine == 16) {
        // Four record values per position, three for kETH. The second node's values start q*m in.
        // Example: m=4, q=4, p=1 reads S[4] and S[20].
        const int q = el->slot == kETH ? 3 : 4;
        for (int p = 0; p < m; ++p) {
            out.take(at(p, 0), r, static_cast<std::int64_t>(q) * p);
            out.take(at(p, n), r, static_cast<std::int64_t>(q) * p + static_cast<std::int64_t>(q) * m);
        }
    } else if (routine == 188 || routine == 189) {
        // J is the last node's offset: n for two-node beams and 2n for order 3, where the middle
        // node is filled by the mean below.
        const std::int64_t J = static_cast<std::int64_t>(el->order - 1) * n;
        const bool single = el->slot == kETH || el->slot == kENL || el->slot == kESV;
        const std::int64_t d = static_cast<std::int64_t>(m) * L;
        // rr is the values per location. With m*L of 0 it is 0, and every position then reads the
        // same value.
        const std::int64_t rr = d > 0 ? r.V / d : 0;
        for (int p = 0; p < m; ++p) {
            if (el->slot == kETH) {
                out.take(at(p, 0), r, p);
                out.take(at(p, J), r, p + m);
            } else if (single) {
                out.take(at(p, 0), r, el->first - 1 + p * rr);
                out.take(at(p, J), r, el->first - 1 + (m + p) * rr);
            } else {
                // Each record triple of a position goes to components 0, 5 and 4, in that order.
                const int comps[3] = {0, 5, 4};
                for (int q = 0; q < 3; ++q) {
                    out.take(at(p, comps[q]), r, 3 * p + q);
                    out.take(at(p, J + comps[q]), r, 3 * static_cast<std::int64_t>(m) + 3 * p + q);
                }
            }
            // Order 3: the middle node gets the mean of both ends for component 0 (single-value
            // slots) or components 0, 4 and 5. A component never written counts as what the
            // element held.
            if (el->order == 3) {
                const int three[3] = {0, 4, 5};
                const int count = single ? 1 : 3;
                for (int q = 0; q < count; ++q)
                    out.put(at(p, n + three[q]), 0.5 * (out.get(at(p, three[q])) + out.get(at(p, J + three[q]))));
            }
        }
    }
}

// Rotation vectors of the element's nodes from the angles of its record.
bool Rotations(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out)
{
    Rec r;
    // The angle record is read from the dataset's own set in every pass.
    if (!Read(lib, el, kEUL, true, &r))
        return false;
    const int nodes = el->nodes, L = LocationsOf(el), n = el->num;
    // At least three doubles are asked for, so the call is valid with no nodes. An element without
    // nodes then returns true having written nothing.
    double* vectors = DScratch(lib, 3 * static_cast<std::int64_t>(nodes > 0 ? nodes : 1));
    if (!vectors || nodes <= 0)
        return true;
    // Zeroed so nodes that no angle triple reaches keep a zero vector.
    std::memset(vectors, 0, sizeof(double) * 3 * static_cast<std::size_t>(nodes));
    const FormList list(el->form);
    // One angle triple is used for all corners: either order 2 with fewer than three values per
    // location, or a record of exactly three values.
    const bool same = (el->order == 2 && r.V < 3 * static_cast<std::int64_t>(L)) || r.V == 3;
    // Identity fallback, overwritten by vis_ShapeCorn.
    int corner[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int corners = el->corners <= 8 ? el->corners : 8;
    vis_ShapeCorn(el->shape, el->maxi, el->maxj, el->maxk, corner);
    // vsy_EulerToMat gets 1 in two-dimensional models and 3 otherwise.
    const int dimension = lib->twod != 0 ? 1 : 3;
    auto vector = [&](std::int64_t from, int node) {
        // Needs all three angles from `from`. Node indices outside the element are skipped.
        if (node < 0 || node >= nodes || !r.has(from + 2))
            return;
        double m[9];
        int flag = 0;
        vsy_EulerToMat(m, dimension, r.S + from, &flag);
        vsy_RotMatToVec(m, vectors + 3 * node);
    };
    if (same) {
        for (int k = 0; k < corners; ++k)
            vector(0, corner[k]);
    } else {
        for (int k = 0; k < L && k < list.count; ++k)
            vector(3 * static_cast<std::int64_t>(k), list.map[k]);
    }
    // Order 3: each three-node edge hands the vectors of on[0], on[2] and on[1] to vsy_VecMeanDir.
    // Edges with a node beyond el->nodes are skipped.
    if (el->order == 3) {
        int edges = 0;
        vis_ShapeNumEdge(el->shape, nodes, &edges);
        for (int e = 0; e < edges; ++e) {
            int num = 0, on[8];
            vis_ShapeEdgeNode(el->shape, el->maxi, el->maxj, el->maxk, e, &num, on);
            if (num == 3 && on[0] < nodes && on[1] < nodes && on[2] < nodes)
                vsy_VecMeanDir(vectors + 3 * on[0], vectors + 3 * on[2], vectors + 3 * on[1]);
        }
    }
    // Stored at k*n + c without pass interleaving, at most three components, scaled by kDegrees.
    for (int k = 0; k < nodes; ++k)
        for (int c = 0; c < n && c < 3; ++c)
            out.put(static_cast<std::int64_t>(k) * n + c, vectors[3 * k + c] * kDegrees);
    return true;
}

bool General(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot)
{
    if (!el->type)
        return true;
    // The copy carries the requested slot, so Width, Beam and the others see it. TotalStrain
    // relies on this to decode kEEL..kECR with the element's other fields.
    vdm_ANSLibElem copy = *el;
    copy.slot = slot;
    el = &copy;
    const Out out(el);
    if (slot == kEUL)
        return Rotations(lib, el, out);
    Rec r;
    // Reads the pass's set: in pass j, set el->set + j.
    if (!Read(lib, el, slot, false, &r))
        return false;
    const int n = el->num, P = el->passes, j = el->pass, routine = el->routine;
    // The explicit shells and solids: location l at E + l n (interleaved by pass only in a
    // complex dataset, whose imaginary pass would otherwise overwrite the real one).
    if (routine == 163) {
        // Start of the last full group of six. Example: V=50 gives 42, so the second corner block
        // reads S[42..47] and the first reads S[0..5].
        const std::int64_t last = 6 * (r.V / 6) - 6;
        for (int l = 0; l < el->corners; ++l)
            for (int c = 0; c < n; ++c) {
                out.take(At(el, static_cast<std::int64_t>(l) * n + c), r, c);
                out.take(At(el, static_cast<std::int64_t>(l + el->corners) * n + c), r, last + c);
            }
        return true;
    }
    if (routine == 164) {
        // A single group of six is given to every node. Otherwise each form location k reads group
        // k.
        if (r.V / 6 == 1) {
            for (int l = 0; l < el->nodes; ++l)
                for (int c = 0; c < n; ++c)
                    out.take(At(el, static_cast<std::int64_t>(l) * n + c), r, c);
        } else {
            const FormList list(el->form);
            for (int k = 0; k < list.count; ++k)
                for (int c = 0; c < n; ++c)
                    out.take(At(el, static_cast<std::int64_t>(list.map[k]) * n + c), r,
                             6 * static_cast<std::int64_t>(k) + c);
        }
        return true;
    }
    if (slot == kECT) {
        // One value per corner, ten apart. Example: first=3 reads S[2], S[12], S[22], …
        for (int l = 0; l < el->corners; ++l)
            out.take(l, r, el->first - 1 + 10 * static_cast<std::int64_t>(l));
        // Order 3 two-corner elements copy the second node's value to the third place.
        if (el->order == 3 && el->corners == 2)
            out.put(2, out.get(1));
        Reorder(lib, el, out, 1, 1, 1, 0);
        return true;
    }
    int m = 1, sections = 1;
    // m is the number of section positions, at least 1.
    Sections(el, &m, &sections);
    const int w = Width(lib, el, r, m);
    const int feature = el->feature;
    if (feature == 1 || n == 3) {
        // Layered decoding for routines 185/186 only with several positions, and for 190/191
        // always.
        if (((routine == 185 || routine == 186) && m > 1) || routine == 190 || routine == 191)
            LayeredSolid(lib, el, out, r, w, m);
        else
            Solid(el, out, r, w);
        if (feature == 1)
            Reorder(lib, el, out, n, m, P, j);
    } else if (feature == 2) {
        Shell(el, out, r, w, m);
        Reorder(lib, el, out, n, m, P, j);
    } else if (feature == 3) {
        Membrane(el, out, r);
        Reorder(lib, el, out, n, 1, P, j);
    } else if (feature == 4) {
        Beam(el, out, r, m);
    } else if (feature == 5 && routine == 180) {
        // Feature 5 with routine 180: S[0] goes to component 0 of both nodes.
        out.take(j, r, 0);
        out.take(static_cast<std::int64_t>(n) * P + j, r, 0);
    }
    return true;
}

// The total strain: the sum of the elastic, plastic and creep decodings.
bool TotalStrain(vdm_ANSLib* lib, const vdm_ANSLibElem* el)
{
    // Room for the parts and for the reordering of their nodes behind them: the area is not
    // moved while a part is decoded into it.
    float* sum = Scratch(lib, el->room + static_cast<std::int64_t>(el->nodes) * el->num + 1);
    // With no memory, or with double storage, only the element's own slot is decoded.
    if (!sum || el->dvalues)
        return General(lib, el, el->slot);
    bool ok = true;
    for (int slot = kEEL; slot <= kECR; ++slot) {
        if (slot >= el->nptrs || el->ptrs[slot] <= 0)
            continue;
        // Taken again after each part because lib->scratch is the area General's Reorder works in.
        sum = lib->scratch;
        // Each part starts from zeros, so only its own values are added.
        std::memset(sum, 0, sizeof(float) * static_cast<std::size_t>(el->room));
        vdm_ANSLibElem part = *el;
        part.values = sum;
        // A failing part still adds what it wrote. ok turns false if any part failed.
        ok = General(lib, &part, slot) && ok;
        sum = lib->scratch;
        for (std::int64_t k = 0; k < el->room; ++k)
            el->values[k] += sum[k];
    }
    return ok;
}

// ---------------------------------------------------------------- the element-type records

void Contact165(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out, const Rec& r)
{
    const int nn = el->nodes, routine = el->routine;
    // First component of the last node, at three components per node.
    const std::int64_t last = 3 * static_cast<std::int64_t>(nn) - 3;
    if (routine == 171 || routine == 172) {
        // Routines 171/172: S[0] and S[2] go to the first node, S[1] and S[3] to the last, and
        // both third components are set to 0.
        out.take(At(el, 0), r, 0);
        out.take(At(el, 1), r, 2);
        out.put(At(el, 2), 0.0);
        out.take(At(el, last), r, 1);
        out.take(At(el, last + 1), r, 3);
        out.put(At(el, last + 2), 0.0);
    } else if (routine >= 173 && routine <= 175) {
        for (int k = 0; k < el->corners; ++k) {
            // Routines 173..175: corner k takes S[4+k], S[8+k] and S[k] as its three components.
            out.take(At(el, 3 * k), r, 4 + k);
            out.take(At(el, 3 * k + 1), r, 8 + k);
            out.take(At(el, 3 * k + 2), r, k);
        }
    } else if (routine == 176 || routine == 177) {
        // Routines 176/177: record values 4, 8, 0 go to node 0 and 5, 9, 1 to node 2. Node 1 is
        // left as it was.
        const int from[6] = {4, 8, 0, 5, 9, 1};
        const int to[6] = {0, 1, 2, 6, 7, 8};
        for (int k = 0; k < 6; ++k)
            out.take(At(el, to[k]), r, from[k]);
    } else {
        return;
    }
    // Reached only by the three routine families above.
    Reorder(lib, el, out, 3, 1, el->passes, el->pass);
}

void Resultants(const vdm_ANSLibElem* el, const Out& out, const Rec& r)
{
    const int routine = el->routine, nn = el->nodes;
    const std::int64_t P = el->passes, j = el->pass;
    // Eight values per node, interleaved by pass: node k, component c sits at (8k + c) P + j.
    auto W = [&](int k, int c, std::int64_t s, double sign = 1.0) { out.take((8 * static_cast<std::int64_t>(k) + c) * P + j, r, s, sign); };
    auto all = [&](std::initializer_list<std::pair<int, int>> pairs) {
        for (int k = 0; k < nn; ++k)
            for (const auto& p : pairs)
                W(k, p.first, p.second);
    };
    // An end node of six values, from s[0] .. s[5] with the third negated.
    auto end = [&](int k, const std::int64_t s[6]) {
        for (int c = 0; c < 6; ++c)
            W(k, c, s[c], c == 2 ? -1.0 : 1.0);
    };
    if (In(routine, {43, 91, 93, 99, 143, 181, 281, 282})) {
        // Node-by-node copies of the record's leading values. Every node reads the same record
        // indices.
        all({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
    } else if (routine == 51 || routine == 61) {
        all({{0, 13}, {1, 14}, {2, 15}, {3, 16}, {4, 17}, {5, 18}});
    } else if (routine == 63) {
        all({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    } else if (routine == 163) {
        all({{0, 5}, {1, 6}, {2, 7}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}});
    } else if (routine == 208 || routine == 209) {
        all({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}});
    } else if (In(routine, {4, 24, 44})) {
        // Example: keyopts[9]=0 gives b=12, so the second end reads S[6], S[10], S[11], S[9], S[7]
        // and S[8], with the third negated.
        const std::int64_t b = 6 * static_cast<std::int64_t>(el->type ? el->type->keyopts[9] : 0) + 12;
        const std::int64_t first[6] = {0, 4, 5, 3, 1, 2};
        const std::int64_t second[6] = {b - 6, b - 2, b - 1, b - 3, b - 5, b - 4};
        end(0, first);
        end(1, second);
    } else if (routine == 161) {
        const std::int64_t s[6] = {0, 3, 4, 5, 1, 2};
        end(0, s);
        end(1, s);
    } else if (routine == 188 || routine == 189) {
        // Components 4 and 5 are swapped relative to the record. The last node reads 13 values
        // further on.
        const std::int64_t first[6] = {0, 1, 2, 3, 5, 4};
        const std::int64_t last[6] = {13, 14, 15, 16, 18, 17};
        end(0, first);
        end(nn - 1, last);
        // A three-node 189 element gets the mean of its first (c) and third (16+c) node on the
        // middle node (8+c).
        if (routine == 189 && nn == 3)
            for (int c = 0; c < 6; ++c)
                out.put((8 + c) * P + j, 0.5 * (out.get(c * P + j) + out.get((16 + c) * P + j)));
    }
}

void Curvatures(const vdm_ANSLibElem* el, const Out& out, const Rec& r)
{
    const int routine = el->routine, nn = el->nodes;
    // Same eight-per-node layout as Resultants, placed through At.
    auto W = [&](int k, int c, std::int64_t s, double sign = 1.0) { out.take(At(el, 8 * static_cast<std::int64_t>(k) + c), r, s, sign); };
    if (In(routine, {181, 281, 282})) {
        for (int k = 0; k < nn; ++k)
            for (int c = 0; c < 8; ++c)
                W(k, c, 8 + c);
    } else if (routine == 208 || routine == 209) {
        // Routines 208/209: components 0..4 from S[6..10], component 6 from S[11], and component 5
        // is left unchanged.
        for (int k = 0; k < nn; ++k) {
            for (int c = 0; c < 5; ++c)
                W(k, c, 6 + c);
            W(k, 6, 11);
        }
    } else if (routine == 188 || routine == 189) {
        // Mirrors Resultants with the curvature block: components 4/5 swapped and the third
        // negated.
        const int first[6] = {6, 7, 8, 9, 11, 10};
        const int last[6] = {19, 20, 21, 22, 24, 23};
        for (int c = 0; c < 6; ++c) {
            W(0, c, first[c], c == 2 ? -1.0 : 1.0);
            W(nn - 1, c, last[c], c == 2 ? -1.0 : 1.0);
        }
        if (routine == 189 && nn == 3)
            for (int c = 0; c < 6; ++c)
                out.put(At(el, 8 + c), 0.5 * (out.get(At(el, c)) + out.get(At(el, 16 + c))));
    }
}

bool Miscellaneous(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out)
{
    Rec r;
    // Reads the pass's set of the miscellaneous record. The element's result type picks the
    // decoding.
    if (!Read(lib, el, kEMS, false, &r))
        return false;
    const int routine = el->routine;
    // Contact decodings require both the contact comp value and feature 14.
    const bool contact = el->comp == kContact && el->feature == 14;
    switch (el->rtype) {
    // Every other result type leaves the element's values as they were.
    case 121:
        if (el->feature == 7)
            out.take(At(el, 0), r, 0);
        break;
    case 19:
        if (contact && (routine == 171 || routine == 172))
            out.take(At(el, 0), r, 4);
        else if (contact && routine >= 173 && routine <= 177)
            out.take(At(el, 0), r, 12);
        break;
    case 165:
        if (contact)
            Contact165(lib, el, out, r);
        break;
    case 95:
        Curvatures(el, out, r);
        break;
    case 39:
        if (In(routine, {181, 281, 282}))
            out.take(At(el, 0), r, 16);
        else if (routine == 208 || routine == 209)
            out.take(At(el, 0), r, 12);
        break;
    case 94:
        Resultants(el, out, r);
        break;
    default:
        break;
    }
    return true;
}

bool NodalForces(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out)
{
    const vdm_ANSLibType* type = el->type;
    // Returns true without writing for no type, word62 above 20, or a feature outside the list.
    if (!type || type->word62 > 20 || !In(el->feature, {1, 2, 3, 4, 5, 9, 11, 13, 14}))
        return true;
    Rec r;
    if (!Read(lib, el, kENF, false, &r))
        return false;
    const int a = type->word62, n = el->num, nodes = el->nodes;
    // The element's DOFs among the model's, by the bits of its type's DOF word.
    int e = 0, firstcode = 0;
    // Counts the element's DOFs among the model's: references 1..32 whose bit (reference − 1) is
    // set in word33. Example: model DOFs UX, UY, UZ, TEMP with word33 = 7 gives e = 3.
    for (int k = 0; k < lib->numdofs; ++k) {
        const int code = lib->dofrefs[k];
        if (code >= 1 && code <= 32 && (static_cast<unsigned int>(type->word33) >> (code - 1)) & 1u) {
            if (e == 0)
                firstcode = code;
            ++e;
        }
    }
    // No matching DOFs, items or components: nothing to write.
    if (e == 0 || a <= 0 || n <= 0)
        return true;
    // Except for routine 184, the record must hold whole groups of e values for each of a items.
    if (el->routine != 184 && r.V % (static_cast<std::int64_t>(a) * e) != 0)
        return true;
    // A one-component dataset on an element whose first DOF is reference 1, or a multi-component
    // one on an element starting at reference 20, is skipped.
    if ((firstcode == 1 && n == 1) || (firstcode == 20 && n > 1))
        return true;
    // spots covers the larger of items and nodes plus VIS_ANSELEM_IDENTITY. gather and kit each
    // take spots*n doubles in one area.
    const std::int64_t spots = (a > nodes ? a : nodes) + VIS_ANSELEM_IDENTITY;
    double* gather = DScratch(lib, 2 * spots * n);
    if (!gather)
        return false;
    double* kit = gather + spots * n;
    std::memset(gather, 0, sizeof(double) * static_cast<std::size_t>(2 * spots * n));
    // Only min(n, e) components are carried. Example: a=2, e=6, n=3 moves S[8] (item 1, component
    // 2) to gather[5].
    const int m = n < e ? n : e;
    if (el->routine == 184 && nodes == 1 && type->word60 == 2) {
        // A single-node 184 element with two items reads its second group when S[0] and S[e-1] are
        // both zero.
        const bool second = r.has(0) && r.has(e - 1) && r.S[0] == 0 && r.S[e - 1] == 0;
        for (int c = 0; c < m; ++c)
            if (r.has((second ? e : 0) + c))
                gather[c] = r.S[(second ? e : 0) + c];
    } else {
        for (int i = 0; i < a; ++i)
            for (int c = 0; c < m; ++c)
                if (r.has(static_cast<std::int64_t>(i) * e + c))
                    gather[static_cast<std::int64_t>(i) * n + c] = r.S[static_cast<std::int64_t>(i) * e + c];
    }
    // Items mapped: min(word60, a), lowered to the node count for form 0 elements with maxj at
    // most 2.
    int count = type->word60 < a ? type->word60 : a;
    if (nodes < count && el->form == 0 && el->maxj <= 2)
        count = nodes;
    if (count > a)
        count = a;
    // Maps the gathered item values to the element's nodes in kit.
    vis_ANSElemNodeResults(el->form, el->corners, el->maxj, count, n, gather, kit);
    for (int k = 0; k < nodes; ++k)
        for (int c = 0; c < n; ++c)
            out.put((static_cast<std::int64_t>(k) * n + c) * el->passes + el->pass, kit[static_cast<std::int64_t>(k) * n + c]);
    // Rotation is applied to float storage only. Each node's n*passes block must fit within room.
    if (lib->rotgroup && out.f) {
        int count2 = 0;
        int* list = static_cast<int*>(vsy_MallocArray(nodes > 0 ? nodes : 1, sizeof(int)));
        if (!list)
            return false;
        vis_ConnectElemNode(lib->connect, el->elem, &count2, list);
        for (int k = 0; k < count2 && k < nodes; ++k) {
            const std::int64_t start = static_cast<std::int64_t>(k) * n * el->passes;
            if (start + static_cast<std::int64_t>(n) * el->passes <= out.room)
                vdm_ANSLib_RotateNodal(lib, list[k], n, el->pass, el->passes, out.f + start);
        }
        vsy_Free(list);
    }
    return true;
}

bool NonSummable(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out)
{
    Rec r;
    // The non-summable record is read from the dataset's own set in every pass. Values are placed
    // without pass interleaving.
    if (!Read(lib, el, kEMN, true, &r))
        return false;
    const int code = el->rtype, routine = el->routine, nn = el->nodes;
    if (code == 122 && el->feature == 7) {
        out.take(0, r, 2);
        return true;
    }
    // Contact family: one value (129) or three values (130) per node, with fixed record offsets
    // per routine group.
    if ((code == 129 || code == 130 || el->comp == kContact) && el->feature == 14) {
        const std::int64_t last = 3 * static_cast<std::int64_t>(nn) - 3;
        const bool two = routine == 171 || routine == 172;
        const bool corners = routine >= 173 && routine <= 175;
        const bool six = routine == 176 || routine == 177;
        switch (code) {
        case 129:
            if (two) {
                out.take(0, r, 4);
                // Routines 171/172 give the first node S[4] and the last node S[5].
                out.take(nn - 1, r, 5);
            } else if (corners) {
                for (int k = 0; k < el->corners; ++k)
                    out.take(k, r, 8 + k);
            } else if (six) {
                out.take(0, r, 8);
                out.take(nn - 1, r, 9);
            }
            // One value per node, no passes: stride 1, pass 0.
            Reorder(lib, el, out, 1, 1, 1, 0);
            break;
        case 130:
            if (two) {
                out.take(0, r, 4);
                out.take(1, r, 8);
                // The third component of both end nodes is written as 0.
                out.put(2, 0.0);
                out.take(last, r, 5);
                out.take(last + 1, r, 9);
                out.put(last + 2, 0.0);
            } else if (corners) {
                for (int k = 0; k < el->corners; ++k) {
                    out.take(3 * k, r, 16 + k);
                    out.take(3 * k + 1, r, 20 + k);
                    // Corner k takes S[16+k], S[20+k] and S[8+k].
                    out.take(3 * k + 2, r, 8 + k);
                }
            } else if (six) {
                const int from[6] = {16, 20, 8, 17, 21, 9};
                const int to[6] = {0, 1, 2, 6, 7, 8};
                for (int k = 0; k < 6; ++k)
                    out.take(to[k], r, from[k]);
            }
            Reorder(lib, el, out, 3, 1, 1, 0);
            break;
        case 183:
            if (two) {
                out.take(0, r, 20);
                out.take(1, r, 21);
                out.put(2, 0.0);
            } else if (routine >= 173 && routine <= 177) {
                out.take(0, r, 42);
                out.take(1, r, 43);
                out.take(2, r, 44);
            }
            break;
        case 108:
            if (two)
                out.take(0, r, 18);
            else if (routine == 175)
                out.take(0, r, lib->twod != 0 ? 18 : 40);
            else if (In(routine, {173, 174, 176, 177}))
                out.take(0, r, 40);
            else if (In(routine, {12, 52, 178}))
                out.take(0, r, 0);
            break;
        default:
            break;
        }
        return true;
    }
    // Result type 67: section k's value S[9 + 2B + 2k] is written to all per places of that
    // section. Example: count 6, per 3 gives B=2, with S[13] to places 0..2 and S[15] to places
    // 3..5.
    if (code == 67 && In(routine, {46, 91, 99, 191})) {
        int code8 = 0, count = 0;
        vis_LayPosUnpack(el->sectentry, &code8, &count);
        int per = 1;
        vis_LayPosPositions(code8, &per);
        if (per <= 0)
            per = 1;
        const int B = count / per;
        for (int k = 0; k < B; ++k) {
            const std::int64_t s = 9 + 2 * static_cast<std::int64_t>(B) + 2 * k;
            if (!r.has(s))
                continue;
            for (int q = 0; q < per; ++q)
                out.put(static_cast<std::int64_t>(per) * k + q, r.S[s]);
        }
    }
    return true;
}

void TwoSurfaces(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out, const Rec& r, int L)
{
    // The first L values go to the first node block and the last L to the block starting at
    // el->nodes. Example: V=16, L=4 reads S[0..3] and S[12..15]. Routines 63/93 swap the two.
    std::int64_t first = 0, second = r.V - L;
    if (el->routine == 63 || el->routine == 93) {
        first = r.V - L;
        second = 0;
    }
    for (int k = 0; k < el->corners && k < L; ++k) {
        out.take(k, r, first + k);
        out.take(static_cast<std::int64_t>(el->nodes) + k, r, second + k);
    }
    // Reordered as two blocks of one value per node.
    Reorder(lib, el, out, 1, 2, 1, 0);
}

bool Temperatures(vdm_ANSLib* lib, const vdm_ANSLibElem* el, const Out& out)
{
    Rec r;
    if (!Read(lib, el, kEPT, true, &r))
        return false;
    const std::int64_t V = r.V;
    const int L = LocationsOf(el), a = el->type ? el->type->word62 : 0, nn = el->nodes;
    // An empty record writes nothing.
    if (V == 0)
        return true;
    if (el->feature == 1) {
        // One value per type item: node k for form 0, or form location k otherwise, capped at the
        // item count.
        if (a == V) {
            const FormList list(el->form);
            const int count = el->form == 0 ? (nn < a ? nn : a) : (list.count < a ? list.count : a);
            for (int k = 0; k < count; ++k)
                out.take(el->form == 0 ? k : list.map[k], r, k);
        } else if (V == L) {
            for (int k = 0; k < L; ++k)
                out.take(k, r, k);
            Reorder(lib, el, out, 1, 1, 1, 0);
        } else {
            // Any other length is read as two surfaces of L values.
            TwoSurfaces(lib, el, out, r, L);
        }
        return true;
    }
    if (el->feature == 2) {
        TwoSurfaces(lib, el, out, r, L);
        return true;
    }
    const int routine = el->routine;
    auto list = [&](std::initializer_list<int> from) {
        int k = 0;
        for (int s : from)
            out.take(k++, r, s);
    };
    // Output k takes the k-th listed record index. Example: {0, 3, 1, 2} gives S[0], S[3], S[1],
    // S[2].
    if (In(routine, {3, 23, 54})) {
        list({0, 3, 1, 2});
    } else if (routine == 4 || routine == 44) {
        list({0, 4, 1, 5, 2, 6, 3, 7});
    } else if (routine == 24 || routine == 188) {
        list({0, 3, 1, 4, 2, 5});
    } else if (routine == 189) {
        // Routine 189: in each group q the ends come from S[q] and S[q+3], and the middle is their
        // mean when both exist.
        for (int q = 0; q < 3; ++q) {
            out.take(3 * q, r, q);
            if (r.has(q) && r.has(q + 3))
                out.put(3 * q + 1, 0.5 * (r.S[q] + r.S[q + 3]));
            out.take(3 * q + 2, r, q + 3);
        }
    }
    return true;
}

} // namespace

bool vdm_ANSLib_ReadElemValues(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot, int n)
{
    // A pointer of 0 leaves the values unchanged.
    if (slot < 0 || slot >= el->nptrs || el->ptrs[slot] == 0)
        return true;
    const Out out(el);
    // A negative pointer writes n zeros for this pass.
    if (el->ptrs[slot] < 0) {
        for (int c = 0; c < n; ++c)
            out.put(At(el, c), 0.0);
        return true;
    }
    // In complex datasets each pass reads its own set.
    Rec r;
    // Single-pass datasets read el->set. Otherwise pass j reads el->set + j.
    if (!Read(lib, el, slot, el->passes == 1, &r))
        return false;
    // The record's first n values, one per component, go to the pass's places.
    for (int c = 0; c < n; ++c)
        out.take(At(el, c), r, c);
    return true;
}

bool vdm_ANSLib_ReadElemRecord(vdm_ANSLib* lib, const vdm_ANSLibElem* el, int slot)
{
    // Decodes through the general decoder with the given slot in place of the element's.
    return General(lib, el, slot);
}

bool vdm_ANSLib_DecodeElement(vdm_ANSLib* lib, const vdm_ANSLibElem* el)
{
    const Out out(el);
    // Slots with their own record layouts are decoded here. All others go to the general decoder
    // below.
    switch (el->slot) {
    case kEMS: return Miscellaneous(lib, el, out);
    case kENF: return NodalForces(lib, el, out);
    case kENG: {
        Rec r;
        if (!Read(lib, el, kENG, false, &r))
            return false;
        // One value, S[first-1], at the pass's place.
        out.take(el->pass, r, el->first - 1);
        return true;
    }
    case kEMN: return NonSummable(lib, el, out);
    case kECD:
    case kEHC: return vdm_ANSLib_ReadElemValues(lib, el, el->slot, el->num);
    case kEPT: return Temperatures(lib, el, out);
    default: break;
    }
    // The total strain of an element with plastic or creep records sums the three parts.
    const bool total = el->rtype == 30 && (el->comp == -1 || el->comp == kEIP);
    // Checked against nptrs before either pointer is read. Any non-zero pointer, even a negative
    // one, counts.
    const bool inelastic = (kEPL < el->nptrs && el->ptrs[kEPL] != 0) || (kECR < el->nptrs && el->ptrs[kECR] != 0);
    if (total && inelastic)
        return TotalStrain(lib, el);
    // Total strain without plastic or creep records, and every other slot, decodes the element's
    // own slot.
    return vdm_ANSLib_ReadElemRecord(lib, el, el->slot);
}
