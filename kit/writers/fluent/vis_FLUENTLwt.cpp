#include "kit/writers/fluent/vis_FLUENTLwt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_EnumName.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

const char* const kInit = "vis_FLUENTLwtInit";
const char* const kWrite = "vis_FLUENTLwtWriteModel";

// Element associations.
enum { kFeature = 0, kMaterial = 1, kProperty = 2, kPart = 3, kSpec = 12 };
enum { kSolid = 1, kPlot = 12, kInterface = 14 };

// Fluent cell and face types by kit shape.
const int kCellType[10] = {0, 0, 1, 3, 2, 5, 6, 4, 0, 7};
const int kFaceType[10] = {0, 2, 3, 4, 0, 0, 0, 0, 5, 0};

// The written text and boundary code of the kit's zone types 0..47.
struct ZoneKind
{
    const char* text;
    int code;
};
const ZoneKind kZoneKinds[48] = {
    {"wall", 3},           {"wall", 3},           {"interior", 2},        {"wall", 3},
    {"pressure-inlet", 4}, {"pressure-outlet", 5}, {"wall", 3},           {"symmetry", 7},
    {"periodic-shadow", 8}, {"pressure-far-field", 9}, {"velocity-inlet", 10}, {"periodic", 12},
    {"fan", 14},           {"mass-flow-inlet", 20}, {"interface", 24},    {"parent", 31},
    {"outflow", 36},       {"axis", 37},          {"wall", 3},            {"axis", 37},
    {"wall", 3},           {"pressure-far-field", 9}, {"wall", 3},        {"wall", 3},
    {"velocity-inlet", 10}, {"outflow", 36},      {"velocity-inlet", 10}, {"outflow", 36},
    {"wall", 3},           {"axis", 37},          {"wall", 3},            {"wall", 3},
    {"wall", 3},           {"wall", 3},           {"wall", 3},            {"axis", 37},
    {"outflow", 36},       {"wall", 3},           {"wall", 3},            {"wall", 3},
    {"wall", 3},           {"wall", 3},           {"wall", 3},            {"wall", 3},
    {"wall", 3},           {"wall", 3},           {"pressure-inlet", 4},  {"pressure-outlet", 5}};

// A zone type outside the table is written as a wall.
ZoneKind Kind(int index)
{
    return index >= 0 && index < 48 ? kZoneKinds[index] : ZoneKind{"wall", 3};
}

std::string EnumText(int cls, int index)
{
    const char* text = vsy_EnumName(cls, index);
    return text ? text : "";
}

// An element kept; its nodes lie in the tables' node array (one array for all elements,
// not a list each: a million cells would otherwise cost a million small allocations).
struct Elem
{
    std::int64_t start = 0; // its first node in the node array
    int count = 0;          // its nodes: corners (input, later output numbers); a polyhedron's face stream
    int spec = 0, part = 0;
    int cell = 0; // the cell number (cells only)
    int source = 0; // the model's element index
    int firstEntry = -1, numFaces = 0; // a cell's faces: its entries in the adjacency, in face order
    std::int8_t shape = 0, feature = 0;
};

struct FaceZone
{
    std::string label;
    int code = 3, elemtype = 0, partid = 0;
    int first = 0;
    std::vector<int> faces; // face numbers (from 1) in face order
};

struct CellZone
{
    int partid = 0, first = 0, elemtype = -1, type = 1;
    std::string label;
    std::vector<int> elems; // writer element numbers in cell order
};

} // namespace

struct vis_FLUENTLwtTables
{
    std::vector<Elem> elems; // writer elements 1.. at 0..
    std::vector<int> nodes; // the elements' nodes, one element after the other
    std::vector<double> coords; // output nodes, three a node
    std::map<int, std::string> partnames;
    std::vector<CellZone> cellzones;
    std::vector<int> faces; // three a face (numbers from 1): owner, face number within it, neighbouring element or 0
    std::vector<FaceZone> facezones;
    bool facesBuilt = false;
};

namespace {

int Assoc(vis_GridFun* gf, int slot, int type, int index)
{
    int value = 0;
    if (gf->funcs[slot])
        reinterpret_cast<vis_GridFunAssoc*>(gf->funcs[slot])(gf->obj, type, 1, &index, &value);
    return value;
}

void Coords(vis_GridFun* gf, int node, double x[3])
{
    x[0] = x[1] = x[2] = 0.0;
    if (gf->funcs[VIS_GRIDFUN_COORDSDV])
        reinterpret_cast<vis_GridFunCoordsdv*>(gf->funcs[VIS_GRIDFUN_COORDSDV])(gf->obj, 1, &node, x);
}

int Dimension(int shape)
{
    return vis_ShapeDimension(shape);
}

// Node lists of faces, one after the other; reused from element to element.
struct FaceList
{
    std::vector<int> nodes;
    std::vector<int> start{0}; // where each face starts, and the end
    void clear()
    {
        nodes.clear();
        start.assign(1, 0);
    }
    int size() const { return static_cast<int>(start.size()) - 1; }
    const int* at(int f) const { return nodes.data() + start[static_cast<std::size_t>(f)]; }
    int length(int f) const { return start[static_cast<std::size_t>(f) + 1] - start[static_cast<std::size_t>(f)]; }
    void close() { start.push_back(static_cast<int>(nodes.size())); }
};

// The kit's corners of each edge of a triangle and quadrilateral and of each face of the
// linear solids, fetched once.
struct ShapeFaces
{
    int count = 0;
    int num[6] = {};
    int corners[6][8] = {};
};

const ShapeFaces& FacesOfShape(int shape)
{
    static const std::array<ShapeFaces, 10> table = [] {
        std::array<ShapeFaces, 10> t{};
        for (int s = VIS_SHAPE_TRI; s <= VIS_SHAPE_HEX; ++s) {
            ShapeFaces& sf = t[static_cast<std::size_t>(s)];
            if (s == VIS_SHAPE_TRI || s == VIS_SHAPE_QUAD) {
                sf.count = s == VIS_SHAPE_TRI ? 3 : 4;
                for (int k = 0; k < sf.count; ++k) {
                    vis_ShapeEdgeCorn(s, 2, 0, 0, k, sf.corners[k]);
                    sf.num[k] = 2;
                }
            } else {
                sf.count = s == VIS_SHAPE_TET ? 4 : s == VIS_SHAPE_HEX ? 6 : 5;
                for (int f = 0; f < sf.count; ++f) {
                    int num = 0, corners[8] = {};
                    vis_ShapeFaceCorn(s, 2, 0, 0, f, &num, corners);
                    sf.num[f] = std::min(std::max(num, 0), 8);
                    std::copy(corners, corners + sf.num[f], sf.corners[f]);
                }
            }
        }
        return t;
    }();
    return table[static_cast<std::size_t>(shape)];
}

// The faces (3-D shapes) or edges (2-D shapes) of an element of the shape and nodes given,
// as node lists in the kit's order, added to out; a polyhedron's faces from its stream, a
// polygon's edges from its cycle.
void AddFaces(int shape, const int* n, int count, FaceList& out)
{
    switch (shape) {
    case VIS_SHAPE_LINE:
        out.nodes.insert(out.nodes.end(), n, n + count);
        out.close();
        break;
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_TET:
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED:
    case VIS_SHAPE_HEX: {
        const ShapeFaces& sf = FacesOfShape(shape);
        for (int f = 0; f < sf.count; ++f) {
            for (int k = 0; k < sf.num[f]; ++k)
                out.nodes.push_back(n[sf.corners[f][k]]);
            out.close();
        }
        break;
    }
    case VIS_SHAPE_POLYGON:
        for (int k = 0; k + 1 < count; ++k) {
            out.nodes.push_back(n[k]);
            out.nodes.push_back(n[k + 1]);
            out.close();
        }
        break;
    case VIS_SHAPE_POLYHEDRON:
        for (int k = 0; k < count;) {
            out.nodes.push_back(n[k]);
            int j = k + 1;
            while (j < count && n[j] != n[k])
                out.nodes.push_back(n[j++]);
            out.close();
            k = j + 1;
        }
        break;
    default:
        break;
    }
}

// Face (edge) no of an element, as AddFaces gives it, into out.
void FaceNodes(int shape, const int* n, int count, int no, std::vector<int>& out)
{
    out.clear();
    switch (shape) {
    case VIS_SHAPE_LINE:
        out.assign(n, n + count);
        break;
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_TET:
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED:
    case VIS_SHAPE_HEX: {
        const ShapeFaces& sf = FacesOfShape(shape);
        for (int k = 0; k < sf.num[no]; ++k)
            out.push_back(n[sf.corners[no][k]]);
        break;
    }
    case VIS_SHAPE_POLYGON:
        out.push_back(n[no]);
        out.push_back(n[no + 1]);
        break;
    case VIS_SHAPE_POLYHEDRON:
        for (int k = 0, f = 0; k < count; ++f) {
            int j = k + 1;
            while (j < count && n[j] != n[k])
                ++j;
            if (f == no) {
                out.assign(n + k, n + j);
                break;
            }
            k = j + 1;
        }
        break;
    default:
        break;
    }
}

// The number of nodes of an element as a face of the cells it touches (without the closing
// repetition of a polygon).
int AsFaceLength(int shape, int count)
{
    return shape == VIS_SHAPE_POLYGON && count > 0 ? count - 1 : count;
}

// The key of a face: its sorted distinct nodes, into key.
void KeyOf(const int* nodes, int length, std::vector<int>& key)
{
    key.assign(nodes, nodes + length);
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());
}

std::uint64_t KeyHash(const int* key, std::size_t n)
{
    // Each node mixed in fully (splitmix64's finaliser), so that faces of nearby nodes
    // spread over the slots.
    std::uint64_t h = n;
    for (std::size_t k = 0; k < n; ++k) {
        std::uint64_t z = h + static_cast<std::uint32_t>(key[k]) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        h = z ^ (z >> 31);
    }
    return h;
}

// The elements on every node set: each face added (its key, the sorted distinct nodes, with
// the element that gave it) joins the group of its key. A group's key is held once, in one
// array of all keys, and groups are found through an open-addressed table whose slots hold
// the group number and, in the bits the number leaves free, a part of the key's hash, so
// that a probe reads the keys only when that part matches. A key is first looked for near
// the place of its lowest node in the table (nodes scaled to the table's size), so that the
// faces of neighbouring elements, whose nodes are numbered alike, are found in the same few
// pages of memory; after a short run of full slots there, the search goes on from a place
// given by the hash, so that a node shared by very many faces costs no long search. The
// last few faces added wait in a short queue while their first slots are fetched.
class FaceGroups
{
public:
    // expected: about the faces to add; nodes: the highest node number.
    FaceGroups(std::size_t expected, int nodes) : m_nodes(static_cast<std::uint64_t>(std::max(nodes, 0)) + 1)
    {
        // A cell's faces are shared with one neighbour at most: about half as many groups as faces.
        m_keyStart.reserve(expected / 2 + expected / 8 + 1);
        m_keyStart.push_back(0);
        m_keys.reserve(2 * expected + expected / 2);
        m_groupOf.reserve(expected);
        std::size_t size = 16;
        while (size < expected)
            size *= 2;
        resize(size);
    }
    // Adds a face of element elem; returns its entry number (entries are numbered in the
    // order of the adds; the face joins its group by finish).
    int add(const std::vector<int>& key, int elem)
    {
        if (m_queued - m_added == kAhead)
            addQueued();
        Queued& q = m_queue[m_queued % kAhead];
        q.key.assign(key.begin(), key.end());
        q.hash = KeyHash(key.data(), key.size());
        q.elem = elem;
        __builtin_prefetch(&m_slots[near(q.key.data(), q.key.size(), q.hash)]);
        return static_cast<int>(m_queued++);
    }
    // After the last add: the elements of every group, in the order they were added.
    void finish()
    {
        while (m_added < m_queued)
            addQueued();
        // Each group's end, then, filled from the last entry back, each group's start.
        const std::size_t count = groups();
        m_start.assign(count + 1, 0);
        for (int g : m_groupOf)
            ++m_start[static_cast<std::size_t>(g)];
        for (std::size_t g = 1; g <= count; ++g)
            m_start[g] += m_start[g - 1];
        m_members.resize(m_groupOf.size());
        int last = static_cast<int>(m_groupOf.size());
        for (std::size_t r = m_runs.size(); r-- > 0;) {
            for (int e = last; e-- > m_runs[r].first;)
                m_members[static_cast<std::size_t>(--m_start[static_cast<std::size_t>(m_groupOf[static_cast<std::size_t>(e)])])] =
                    m_runs[r].elem;
            last = m_runs[r].first;
        }
        m_runs.clear();
        m_runs.shrink_to_fit();
    }
    int groupOf(int entry) const { return m_groupOf[static_cast<std::size_t>(entry)]; }
    // After finish.
    std::size_t numGroups() const { return m_start.size() - 1; }
    // After the last find: the table and the keys are released; the keys' memory, already
    // in use by the process, is handed over empty for the caller's next array.
    std::vector<int> releaseKeys()
    {
        std::vector<int> keys;
        keys.swap(m_keys);
        keys.clear();
        std::vector<std::uint32_t>().swap(m_slots);
        std::vector<std::int64_t>().swap(m_keyStart);
        return keys;
    }
    // Gives an entry another group (a cell whose faces changed their order).
    void setGroupOf(int entry, int group) { m_groupOf[static_cast<std::size_t>(entry)] = group; }
    // The group of a key; -1 when no face had it.
    int find(const std::vector<int>& key) const
    {
        const std::uint32_t slot = m_slots[slotOf(key.data(), key.size(), KeyHash(key.data(), key.size()))];
        return slot == 0 ? -1 : groupIn(slot);
    }
    const int* begin(int group) const { return m_members.data() + m_start[static_cast<std::size_t>(group)]; }
    const int* end(int group) const { return m_members.data() + m_start[static_cast<std::size_t>(group) + 1]; }

private:
    static constexpr std::size_t kAhead = 16;
    static constexpr std::size_t kNear = 32; // the slots looked at near a key's lowest node
    struct Queued
    {
        std::vector<int> key;
        std::uint64_t hash = 0;
        int elem = 0;
    };
    struct Run
    {
        int elem, first; // an element and its first entry (its entries follow one another)
    };
    // A slot: the group number + 1 in its low bits (as many as the table has slots in bits,
    // more than the groups it holds before it grows), the top bits of the key's hash above;
    // 0 when empty.
    std::uint32_t tagOf(std::uint64_t hash) const
    {
        return m_groupBits >= 32 ? 0u : static_cast<std::uint32_t>(hash >> (32 + m_groupBits)) << m_groupBits;
    }
    std::uint32_t slotValue(std::uint64_t hash, std::size_t group) const
    {
        return tagOf(hash) | static_cast<std::uint32_t>(group + 1);
    }
    int groupIn(std::uint32_t slot) const { return static_cast<int>((slot & m_groupMask) - 1); }
    void resize(std::size_t size)
    {
        if (size > (std::size_t(1) << 32))
            throw std::bad_alloc();
        m_slots.assign(size, 0);
        m_mask = size - 1;
        m_groupBits = 0;
        while ((std::size_t(1) << m_groupBits) < size)
            ++m_groupBits;
        m_groupMask = m_groupBits >= 32 ? 0xFFFFFFFFu : (1u << m_groupBits) - 1;
    }
    std::size_t groups() const { return m_keyStart.size() - 1; }
    void addQueued()
    {
        const Queued& q = m_queue[m_added % kAhead];
        if (m_runs.empty() || m_runs.back().elem != q.elem)
            m_runs.push_back({q.elem, static_cast<int>(m_added)});
        ++m_added;
        if (2 * (groups() + 1) > m_slots.size())
            grow();
        const std::size_t s = slotOf(q.key.data(), q.key.size(), q.hash);
        if (m_slots[s] == 0) {
            m_slots[s] = slotValue(q.hash, groups());
            m_keys.insert(m_keys.end(), q.key.begin(), q.key.end());
            m_keyStart.push_back(static_cast<std::int64_t>(m_keys.size()));
        }
        m_groupOf.push_back(groupIn(m_slots[s]));
    }
    bool sameKey(int group, const int* key, std::size_t n) const
    {
        const std::int64_t a = m_keyStart[static_cast<std::size_t>(group)];
        const std::int64_t b = m_keyStart[static_cast<std::size_t>(group) + 1];
        return static_cast<std::size_t>(b - a) == n && std::equal(key, key + n, m_keys.data() + a);
    }
    // The first slot looked at for a key: the place of its lowest node, moved by a few
    // slots by the hash.
    std::size_t near(const int* key, std::size_t n, std::uint64_t hash) const
    {
        const std::uint64_t lowest = n > 0 ? static_cast<std::uint32_t>(key[0]) : 0u;
        return static_cast<std::size_t>((lowest % m_nodes) * (m_mask + 1) / m_nodes + (hash & 7u)) & m_mask;
    }
    // The slot of the key's group, or the empty slot where it would go: kNear slots from its
    // near place on, then from the place its hash gives.
    std::size_t slotOf(const int* key, std::size_t n, std::uint64_t hash) const
    {
        const std::uint32_t tag = tagOf(hash);
        const auto holds = [&](std::uint32_t slot) {
            return (slot & ~m_groupMask) == tag && sameKey(groupIn(slot), key, n);
        };
        std::size_t s = near(key, n, hash);
        for (std::size_t k = 0; k < kNear; ++k, s = (s + 1) & m_mask)
            if (m_slots[s] == 0 || holds(m_slots[s]))
                return s;
        s = static_cast<std::size_t>(hash) & m_mask;
        while (m_slots[s] != 0 && !holds(m_slots[s]))
            s = (s + 1) & m_mask;
        return s;
    }
    void grow()
    {
        resize(2 * m_slots.size());
        for (std::size_t g = 0; g < groups(); ++g) {
            const int* key = m_keys.data() + m_keyStart[g];
            const std::size_t n = static_cast<std::size_t>(m_keyStart[g + 1] - m_keyStart[g]);
            const std::uint64_t hash = KeyHash(key, n);
            m_slots[slotOf(key, n, hash)] = slotValue(hash, g); // distinct keys: an empty slot
        }
    }

    std::vector<int> m_keys;                // every group's key, one after the other
    std::vector<std::int64_t> m_keyStart;   // where each group's key starts, and the end
    std::vector<Run> m_runs;                // the entries' elements (until finish)
    std::vector<int> m_groupOf;             // each entry's group
    std::vector<std::uint32_t> m_slots;     // groups by key hash (slotValue), 0 empty
    std::size_t m_mask = 0;                 // slots - 1
    std::uint64_t m_nodes;                  // the highest node number + 1
    unsigned m_groupBits = 0;               // the bits of a slot that hold the group
    std::uint32_t m_groupMask = 0;
    std::vector<int> m_start;               // after finish: each group's first member, and the end
    std::vector<int> m_members;             // the groups' elements, group after group
    std::array<Queued, kAhead> m_queue;     // faces added but not yet in their groups
    std::size_t m_queued = 0, m_added = 0;
};

// Keeps the first node and reverses the others.
void ReverseFace(std::vector<int>& face)
{
    if (face.size() > 2)
        std::reverse(face.begin() + 1, face.end());
    else
        std::reverse(face.begin(), face.end());
}

// ------------------------------------------------------------------ collapse

// The shape an element with repeated corners becomes (its corners replaced); unchanged
// without a pair.
void Collapse(int& shape, std::vector<int>& c)
{
    const int n = static_cast<int>(c.size());
    if (shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON || n <= 1)
        return;
    int pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            pairs += c[static_cast<std::size_t>(i)] == c[static_cast<std::size_t>(j)];
    if (pairs == 0)
        return;
    const std::vector<int> o = c;
    const auto C = [&](int k) { return o[static_cast<std::size_t>(k)]; };
    const auto become = [&](int to, std::vector<int> nodes) {
        shape = to;
        c = std::move(nodes);
    };
    if (shape == VIS_SHAPE_TRI) {
        become(VIS_SHAPE_LINE, C(1) == C(0) ? std::vector<int>{C(0), C(2)} : std::vector<int>{C(0), C(1)});
        return;
    }
    if (shape == VIS_SHAPE_QUAD && pairs == 1) {
        if (C(3) == C(0) || C(3) == C(2))
            become(VIS_SHAPE_TRI, {C(0), C(1), C(2)});
        else if (C(1) == C(0))
            become(VIS_SHAPE_TRI, {C(0), C(2), C(3)});
        else if (C(2) == C(1))
            become(VIS_SHAPE_TRI, {C(0), C(1), C(3)});
        else
            become(VIS_SHAPE_TRI, {C(0), C(1), C(2)});
        return;
    }
    if (shape == VIS_SHAPE_WED) {
        if (C(4) == C(3) && C(4) == C(5)) {
            become(VIS_SHAPE_TET, {C(0), C(1), C(2), C(3)});
            return;
        }
        if (pairs == 1) {
            if (C(3) == C(0))
                become(VIS_SHAPE_PYR, {C(1), C(4), C(5), C(2), C(0)});
            else if (C(4) == C(1))
                become(VIS_SHAPE_PYR, {C(2), C(5), C(3), C(0), C(1)});
            else if (C(5) == C(2))
                become(VIS_SHAPE_PYR, {C(0), C(3), C(4), C(1), C(2)});
            else
                become(VIS_SHAPE_PYR, {C(0), C(1), C(2), C(3), C(4)});
            return;
        }
    }
    if (shape == VIS_SHAPE_HEX) {
        const bool top = C(4) == C(5) && C(5) == C(6) && C(6) == C(7);
        if (C(3) == C(2) && top) {
            become(VIS_SHAPE_TET, {C(0), C(1), C(2), C(4)});
            return;
        }
        if (top) {
            become(VIS_SHAPE_PYR, {C(0), C(1), C(2), C(3), C(4)});
            return;
        }
        if (pairs == 2) {
            struct Rule
            {
                int a, b, c, d;
                int w[6];
            };
            static const Rule kRules[12] = {
                {3, 2, 6, 7, {0, 1, 2, 4, 5, 6}}, {2, 6, 3, 7, {4, 0, 3, 5, 1, 2}}, {1, 0, 3, 2, {4, 5, 1, 7, 6, 2}},
                {3, 0, 2, 1, {4, 0, 7, 5, 1, 6}}, {5, 4, 6, 7, {4, 1, 0, 7, 2, 3}}, {4, 7, 6, 5, {4, 0, 3, 5, 1, 2}},
                {1, 0, 5, 4, {0, 2, 3, 4, 6, 7}}, {0, 4, 1, 5, {4, 3, 7, 5, 2, 6}}, {3, 0, 4, 7, {0, 1, 2, 4, 5, 6}},
                {0, 4, 3, 7, {4, 5, 1, 7, 6, 2}}, {2, 1, 6, 5, {0, 1, 3, 4, 5, 7}}, {1, 5, 2, 6, {4, 5, 0, 7, 6, 3}}};
            const int* w = nullptr;
            for (const Rule& r : kRules)
                if (C(r.a) == C(r.b) && C(r.c) == C(r.d)) {
                    w = r.w;
                    break;
                }
            static const int kFirst[6] = {0, 1, 2, 3, 4, 5};
            if (!w)
                w = kFirst;
            std::vector<int> nodes;
            for (int k = 0; k < 6; ++k)
                nodes.push_back(C(w[k]));
            become(VIS_SHAPE_WED, nodes);
            return;
        }
    }
    // A polyhedron of the faces that keep three distinct corners.
    FaceList original;
    AddFaces(shape, o.data(), static_cast<int>(o.size()), original);
    std::vector<int> stream;
    if (Dimension(shape) == 3) {
        for (int f = 0; f < original.size(); ++f) {
            std::vector<int> face(original.at(f), original.at(f) + original.length(f));
            if (face.size() == 3) {
                if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2])
                    continue;
            } else if (face.size() == 4) {
                int reps = 0;
                for (int i = 0; i < 4; ++i)
                    for (int j = i + 1; j < 4; ++j)
                        reps += face[static_cast<std::size_t>(i)] == face[static_cast<std::size_t>(j)];
                if (reps > 1)
                    continue;
                if (reps == 1) {
                    if (face[1] == face[0])
                        face.erase(face.begin() + 1);
                    else if (face[1] == face[2])
                        face.erase(face.begin() + 2);
                    else
                        face.erase(face.begin() + 3);
                }
            }
            std::reverse(face.begin(), face.end());
            stream.insert(stream.end(), face.begin(), face.end());
            stream.push_back(face[0]);
        }
    }
    shape = VIS_SHAPE_POLYHEDRON;
    c = stream;
}

// ------------------------------------------------------------------ inversion

double Cross2(const double* p0, const double* p1, const double* p2)
{
    return (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
}

double Triple(const double* p0, const double* a, const double* b, const double* c)
{
    const double u[3] = {a[0] - p0[0], a[1] - p0[1], a[2] - p0[2]};
    const double v[3] = {b[0] - p0[0], b[1] - p0[1], b[2] - p0[2]};
    const double w[3] = {c[0] - p0[0], c[1] - p0[1], c[2] - p0[2]};
    const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return w[0] * x[0] + w[1] * x[1] + w[2] * x[2];
}

// known: the corners' coordinates when already read, else null.
bool Inverted(vis_GridFun* gf, int shape, const std::vector<int>& nodes, const std::array<double, 3>* known)
{
    double p[8][3] = {};
    const std::size_t n = std::min<std::size_t>(nodes.size(), 8);
    for (std::size_t k = 0; k < n; ++k)
        if (known)
            std::copy(known[k].begin(), known[k].end(), p[k]);
        else
            Coords(gf, nodes[k], p[k]);
    switch (shape) {
    case VIS_SHAPE_TRI:
        return Cross2(p[0], p[1], p[2]) < 0.0;
    case VIS_SHAPE_QUAD:
        return Cross2(p[0], p[1], p[2]) < 0.0 && Cross2(p[0], p[2], p[3]) < 0.0;
    case VIS_SHAPE_TET:
    case VIS_SHAPE_WED:
        return Triple(p[0], p[1], p[2], p[3]) < 0.0;
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_HEX:
        return Triple(p[0], p[1], p[3], p[4]) < 0.0;
    default:
        return false;
    }
}

void Reorient(int shape, int* n)
{
    switch (shape) {
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
        vis_ShapeReverse(shape, 2, 0, n);
        break;
    case VIS_SHAPE_TET:
        std::swap(n[1], n[2]);
        break;
    case VIS_SHAPE_WED:
        std::swap(n[1], n[2]);
        std::swap(n[4], n[5]);
        break;
    case VIS_SHAPE_PYR:
        std::swap(n[1], n[3]);
        break;
    case VIS_SHAPE_HEX:
        std::swap(n[1], n[3]);
        std::swap(n[5], n[7]);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ Init

int Find(std::vector<int>& equiv, int a)
{
    while (equiv[static_cast<std::size_t>(a)] != a) {
        equiv[static_cast<std::size_t>(a)] = equiv[static_cast<std::size_t>(equiv[static_cast<std::size_t>(a)])];
        a = equiv[static_cast<std::size_t>(a)];
    }
    return a;
}

void Unite(std::vector<int>& equiv, int a, int b)
{
    a = Find(equiv, a);
    b = Find(equiv, b);
    if (a == b)
        return;
    // The root is the lowest index of the chain.
    if (a < b)
        equiv[static_cast<std::size_t>(b)] = a;
    else
        equiv[static_cast<std::size_t>(a)] = b;
}

void Release(vis_FLUENTLwt* lwt)
{
    delete lwt->tables;
    lwt->tables = nullptr;
    lwt->numcell = lwt->numface = lwt->numnode = 0;
    lwt->numcellzone = lwt->numfacezone = 0;
    lwt->numy = lwt->numz = 0;
    lwt->dimension = 3;
    lwt->faceent = 3;
}

void Fail(vis_FLUENTLwt* lwt, const char* name, int code, const std::string& detail)
{
    lwt->ierr = code;
    vsy_ErrorReport(name, code, detail.c_str());
}

void Build(vis_FLUENTLwt* lwt, vis_Model* model)
{
    vis_GridFun* gf = lwt->gridfun;
    vis_FLUENTLwtTables& t = *lwt->tables;
    const int nn = lwt->numinnode, ne = lwt->numinelem;
    int maxnode = 0;
    vis_GridFunMaxElemNode(gf, &maxnode);
    std::vector<int> buffer(static_cast<std::size_t>(std::max(maxnode, 30)) + 8);
    std::vector<int> equiv(static_cast<std::size_t>(nn) + 1);
    std::vector<char> used(static_cast<std::size_t>(nn) + 1, 0);
    for (int k = 0; k <= nn; ++k)
        equiv[static_cast<std::size_t>(k)] = k;
    std::vector<char> inverted;
    int maxpart = 0, checked = 0, numinverted = 0, merges = 0;

    // 1. The elements kept, reduced to their corners.
    t.elems.reserve(static_cast<std::size_t>(std::max(ne, 0)));
    inverted.reserve(static_cast<std::size_t>(std::max(ne, 0)));
    t.nodes.reserve(static_cast<std::size_t>(std::max(ne, 0)) * 8); // corners of hexahedra; only what is used is touched
    std::vector<int> corners, cn; // the element's corner positions and nodes, reused
    std::vector<std::array<double, 3>> xyz;
    for (int l = 1; l <= ne; ++l) {
        Elem e;
        e.source = l;
        const int feature = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kFeature, l);
        if (feature != kSolid && feature != kPlot && feature != kInterface)
            continue;
        e.feature = static_cast<std::int8_t>(feature);
        e.spec = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kSpec, l);
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        vis_GridFun_Topology(gf, l, &shape, &maxi, &maxj, &maxk);
        if (shape <= VIS_SHAPE_POINT || shape > VIS_SHAPE_POLYHEDRON)
            continue;
        // Property and material are read as before; nothing the writer makes depends on them.
        (void)Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kProperty, l);
        (void)Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kMaterial, l);
        e.part = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kPart, l);
        maxpart = std::max(maxpart, e.part);
        const int count = vis_GridFun_NumElemNode(gf, l);
        if (count < 1 || static_cast<std::size_t>(count) > buffer.size() - 8)
            continue;
        int n = 0;
        reinterpret_cast<vis_GridFunElemNode*>(gf->funcs[VIS_GRIDFUN_ELEMNODE])(gf->obj, l, &n, buffer.data());
        if (e.feature == kInterface && e.spec == 37)
            vis_ShapeReduceDim(&shape, &maxi, &maxj, &maxk, &n, buffer.data());
        const int readmaxi = maxi;
        // 1.6 corners.
        int nc = 0;
        vis_ShapeNumCorn(shape, n, &nc);
        corners.assign(static_cast<std::size_t>(std::max(nc, 1)) + 8, 0);
        vis_ShapeCorn(shape, maxi, maxj, maxk, corners.data());
        bool bad = false;
        cn.clear();
        for (int k = 0; k < nc; ++k) {
            const int local = corners[static_cast<std::size_t>(k)];
            const int node = local >= 0 && local < n ? buffer[static_cast<std::size_t>(local)] : 0;
            if (node < 1 || node > nn)
                bad = true;
            cn.push_back(node);
        }
        if (bad || cn.empty())
            continue;
        for (int node : cn)
            used[static_cast<std::size_t>(node)] = 1;
        // 1.7 coincident corners of linear quadrilaterals and hexahedra.
        const bool corned = readmaxi == 2 && (shape == VIS_SHAPE_QUAD || shape == VIS_SHAPE_HEX);
        const int mergesBefore = merges;
        if (corned) {
            xyz.resize(cn.size());
            double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (std::size_t k = 0; k < xyz.size(); ++k) {
                Coords(gf, cn[k], xyz[k].data());
                for (int d = 0; d < 3; ++d) {
                    lo[d] = std::min(lo[d], xyz[k][static_cast<std::size_t>(d)]);
                    hi[d] = std::max(hi[d], xyz[k][static_cast<std::size_t>(d)]);
                }
            }
            const double h = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                       (hi[2] - lo[2]) * (hi[2] - lo[2]));
            const double limit = 4e-14 * h, square = limit * limit;
            for (std::size_t i = 0; i < xyz.size(); ++i)
                for (std::size_t j = i + 1; j < xyz.size(); ++j) {
                    if (cn[i] == cn[j])
                        continue;
                    const double dx = xyz[i][0] - xyz[j][0], dy = xyz[i][1] - xyz[j][1], dz = xyz[i][2] - xyz[j][2];
                    const double d2 = dx * dx + dy * dy + dz * dz;
                    // Corners farther apart than twice the limit (their squares compared, which
                    // leaves room for any rounding) need no root.
                    if (square > 1e-290 && d2 > 4.0 * square)
                        continue;
                    if (std::sqrt(d2) < limit) {
                        Unite(equiv, cn[i], cn[j]);
                        cn[i] = cn[j];
                        ++merges;
                    }
                }
        }
        // 1.8 collapse.
        const int before = Dimension(shape), shapeBefore = shape;
        Collapse(shape, cn);
        if (Dimension(shape) != before || cn.empty())
            continue;
        // The corners' coordinates read above still hold when nothing merged or collapsed.
        const bool known = corned && merges == mergesBefore && shape == shapeBefore;
        e.shape = static_cast<std::int8_t>(shape);
        // 1.9
        if (e.feature == kPlot)
            e.feature = kSolid;
        const int emaxi = e.shape == VIS_SHAPE_POLYGON || e.shape == VIS_SHAPE_POLYHEDRON ? static_cast<int>(cn.size()) : 2;
        bool inv = false;
        if (e.feature == kSolid && emaxi == 2) {
            ++checked;
            inv = Inverted(gf, e.shape, cn, known ? xyz.data() : nullptr);
            numinverted += inv;
        }
        if (e.feature == kSolid)
            ++lwt->numcell;
        e.start = static_cast<std::int64_t>(t.nodes.size());
        e.count = static_cast<int>(cn.size());
        t.nodes.insert(t.nodes.end(), cn.begin(), cn.end());
        t.elems.push_back(e);
        inverted.push_back(inv ? 1 : 0);
    }
    (void)merges;
    if (lwt->numcell == 0) {
        Release(lwt);
        return;
    }

    // 4.2 part names of the model's connectivity, blanks made "-".
    if (lwt->connect) {
        int np = 0;
        vis_ConnectNumPart(lwt->connect, &np);
        for (int w = 1; w <= np; ++w) {
            int id = 0;
            char name[VIS_NAME_SIZE + 8] = {};
            vis_ConnectPartIdName(lwt->connect, w, &id, name);
            std::string s = name;
            std::replace(s.begin(), s.end(), ' ', '-');
            t.partnames[id] = s;
        }
    }
    // 4.3 elements without a part.
    lwt->zonetype = kPart;
    for (Elem& e : t.elems)
        if (e.part == 0)
            e.part = maxpart + 1;
    // 4.4 interface parts that cells also carry move to parts of their own.
    std::map<int, bool> cellparts;
    int top = 0;
    for (const Elem& e : t.elems) {
        if (e.feature == kSolid)
            cellparts[e.part] = true;
        top = std::max(top, e.part);
    }
    std::map<int, int> moved;
    for (Elem& e : t.elems) {
        if (e.feature != kInterface || !cellparts.count(e.part))
            continue;
        auto it = moved.find(e.part);
        if (it == moved.end()) {
            it = moved.emplace(e.part, ++top).first;
            if (t.partnames.count(e.part))
                t.partnames[top] = t.partnames[e.part];
        }
        e.part = it->second;
    }
    // 4.5 unique part names.
    std::map<std::string, int> dict;
    for (const Elem& e : t.elems) {
        std::string name = t.partnames.count(e.part) ? t.partnames[e.part] : "";
        if (name.empty()) {
            name = EnumText(e.feature == kSolid ? 22 : 23, e.spec) + "-" + std::to_string(e.part);
            t.partnames[e.part] = name;
        }
        auto it = dict.find(name);
        if (it == dict.end()) {
            dict[name] = -e.part;
        } else if (it->second == -e.part) {
        } else if (it->second == 1) {
            t.partnames[e.part] = name + "-" + std::to_string(e.part);
        } else {
            const int other = -it->second;
            it->second = 1;
            t.partnames[other] = name + "-" + std::to_string(other);
            t.partnames[e.part] = name + "-" + std::to_string(e.part);
        }
    }

    // 5.1 output nodes.
    std::vector<int> outnum(static_cast<std::size_t>(nn) + 1, 0);
    t.coords.reserve(3 * static_cast<std::size_t>(std::count(used.begin(), used.end(), 1)));
    for (int i = 1; i <= nn; ++i) {
        if (!used[static_cast<std::size_t>(i)])
            continue;
        const int root = Find(equiv, i);
        if (root < i) {
            outnum[static_cast<std::size_t>(i)] = outnum[static_cast<std::size_t>(root)];
            continue;
        }
        outnum[static_cast<std::size_t>(i)] = ++lwt->numnode;
        double x[3];
        Coords(gf, i, x);
        t.coords.insert(t.coords.end(), x, x + 3);
        lwt->numy += x[1] != 0.0;
        lwt->numz += x[2] != 0.0;
    }
    // 5.2 output numbers; the dimension by the first cell.
    for (int& node : t.nodes)
        node = outnum[static_cast<std::size_t>(node)];
    for (const Elem& e : t.elems)
        if (e.feature == kSolid) {
            lwt->dimension = e.shape == VIS_SHAPE_TRI || e.shape == VIS_SHAPE_QUAD ? 2 : 3;
            break;
        }
    lwt->faceent = lwt->dimension == 2 ? 2 : 3;

    // The adjacency: every cell face and every interface element by its node set.
    const int ekept = static_cast<int>(t.elems.size());
    const auto nodesOf = [&](const Elem& e) { return t.nodes.data() + e.start; };
    std::vector<char> cellFlag(static_cast<std::size_t>(ekept) + 1, 0);
    for (int k = 1; k <= ekept; ++k)
        cellFlag[static_cast<std::size_t>(k)] = t.elems[static_cast<std::size_t>(k - 1)].feature == kSolid;
    const auto isCell = [&](int k) { return cellFlag[static_cast<std::size_t>(k)] != 0; };
    FaceGroups adjacency(static_cast<std::size_t>(ekept) * (lwt->dimension == 2 ? 4 : 6), lwt->numnode);
    FaceList fl, fm;
    std::vector<int> key, other;
    for (int k = 0; k < ekept; ++k) {
        Elem& e = t.elems[static_cast<std::size_t>(k)];
        const int* n = nodesOf(e);
        if (e.feature == kSolid) {
            // A cell's faces are the entries from its first on.
            fl.clear();
            AddFaces(e.shape, n, e.count, fl);
            e.numFaces = fl.size();
            for (int f = 0; f < fl.size(); ++f) {
                KeyOf(fl.at(f), fl.length(f), key);
                const int entry = adjacency.add(key, k + 1);
                if (f == 0)
                    e.firstEntry = entry;
            }
        } else if (Dimension(e.shape) == lwt->dimension - 1) {
            KeyOf(n, AsFaceLength(e.shape, e.count), key);
            adjacency.add(key, k + 1);
        } else {
            fl.clear();
            AddFaces(e.shape, n, e.count, fl);
            for (int f = 0; f < fl.size(); ++f) {
                KeyOf(fl.at(f), fl.length(f), key);
                adjacency.add(key, k + 1);
            }
        }
    }
    adjacency.finish();
    // The elements on face f of cell k but k itself, ascending, into x.
    const auto adjacent = [&](int k, int f, std::vector<int>& x) {
        x.clear();
        const int g = adjacency.groupOf(t.elems[static_cast<std::size_t>(k - 1)].firstEntry + f);
        for (const int* r = adjacency.begin(g); r != adjacency.end(g); ++r)
            if (*r != k)
                x.push_back(*r);
        std::sort(x.begin(), x.end());
        x.erase(std::unique(x.begin(), x.end()), x.end());
    };
    std::vector<int> x;

    // 5.3, 5.4 orientation.
    if (numinverted > 0) {
        bool allConfirmed = true;
        for (int k = 1; k <= ekept && allConfirmed; ++k) {
            if (!inverted[static_cast<std::size_t>(k - 1)])
                continue;
            const Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
            fl.clear();
            AddFaces(e.shape, nodesOf(e), e.count, fl);
            for (int f = 0; f < fl.size() && allConfirmed; ++f) {
                adjacent(k, f, x);
                if (x.size() != 1 || !isCell(x[0]))
                    continue;
                const int m = x[0];
                const int* face = fl.at(f);
                const int length = fl.length(f);
                KeyOf(face, length, key);
                const Elem& em = t.elems[static_cast<std::size_t>(m - 1)];
                fm.clear();
                AddFaces(em.shape, nodesOf(em), em.count, fm);
                for (int h = 0; h < fm.size(); ++h) {
                    if (fm.length(h) != length)
                        continue;
                    KeyOf(fm.at(h), fm.length(h), other);
                    if (other != key)
                        continue;
                    const int* g = fm.at(h);
                    const int n = length;
                    const int a = static_cast<int>(std::find(g, g + n, face[0]) - g);
                    const int b = n > 1 ? static_cast<int>(std::find(g, g + n, face[1]) - g) : n;
                    const bool same = n == 2 ? (a == 0) : b == (a + 1) % n;
                    const bool opposite = n == 2 ? (a == 1) : b == (a + n - 1) % n;
                    const bool equalMarks = inverted[static_cast<std::size_t>(k - 1)] == inverted[static_cast<std::size_t>(m - 1)];
                    if ((same && equalMarks) || (opposite && !equalMarks))
                        allConfirmed = false;
                    break;
                }
            }
        }
        if (checked == numinverted || allConfirmed) {
            FaceList keys;
            std::vector<int> old;
            for (int k = 1; k <= ekept; ++k)
                if (inverted[static_cast<std::size_t>(k - 1)]) {
                    Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
                    // The same faces in another order: their node sets, and so the lists of
                    // elements on them, stay.
                    fl.clear();
                    AddFaces(e.shape, nodesOf(e), e.count, fl);
                    keys.clear();
                    for (int g = 0; g < fl.size(); ++g) {
                        KeyOf(fl.at(g), fl.length(g), key);
                        keys.nodes.insert(keys.nodes.end(), key.begin(), key.end());
                        keys.close();
                    }
                    Reorient(e.shape, t.nodes.data() + e.start);
                    fl.clear();
                    AddFaces(e.shape, nodesOf(e), e.count, fl);
                    old.clear();
                    for (int f = 0; f < e.numFaces; ++f)
                        old.push_back(adjacency.groupOf(e.firstEntry + f));
                    for (int f = 0; f < e.numFaces; ++f) {
                        KeyOf(fl.at(f), fl.length(f), key);
                        int group = old[static_cast<std::size_t>(f)];
                        for (int g = 0; g < keys.size(); ++g)
                            if (keys.length(g) == static_cast<int>(key.size()) &&
                                std::equal(key.begin(), key.end(), keys.at(g)))
                                group = old[static_cast<std::size_t>(g)];
                        adjacency.setGroupOf(e.firstEntry + f, group);
                    }
                }
        }
    }
    // 6. cell zones by ascending part id; cells numbered zone by zone.
    std::map<int, int> zoneOfPart;
    for (const Elem& e : t.elems)
        if (e.feature == kSolid)
            zoneOfPart[e.part] = 0;
    for (auto& [part, zone] : zoneOfPart) {
        zone = static_cast<int>(t.cellzones.size()) + 1;
        CellZone z;
        z.partid = part;
        t.cellzones.push_back(z);
    }
    for (int k = 1; k <= ekept; ++k) {
        Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
        if (e.feature != kSolid)
            continue;
        CellZone& z = t.cellzones[static_cast<std::size_t>(zoneOfPart[e.part] - 1)];
        z.elems.push_back(k);
        const int type = kCellType[e.shape];
        z.elemtype = z.elemtype < 0 ? type : z.elemtype == type ? type : 0;
        z.type = e.spec == 1 ? 1 : 17;
    }
    int next = 1;
    for (CellZone& z : t.cellzones) {
        z.first = next;
        for (int k : z.elems)
            t.elems[static_cast<std::size_t>(k - 1)].cell = next++;
        z.label = "fluid " + t.partnames[z.partid];
        if (z.elemtype < 0)
            z.elemtype = 0;
    }
    lwt->numcellzone = static_cast<int>(t.cellzones.size());
    std::map<int, std::string> zoneName; // cell part -> its zone's name
    for (const CellZone& z : t.cellzones)
        zoneName[z.partid] = t.partnames[z.partid];

    // 7.2 interface parts that touch more than one cell part.
    std::map<int, int> touched; // interface part -> cell part, -1 when split
    for (int k = 1; k <= ekept; ++k) {
        const Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
        if (e.feature != kInterface)
            continue;
        x.clear();
        KeyOf(nodesOf(e), AsFaceLength(e.shape, e.count), key);
        const int g = adjacency.find(key);
        for (const int* r = g < 0 ? nullptr : adjacency.begin(g); g >= 0 && r != adjacency.end(g); ++r)
            if (*r != k)
                x.push_back(*r);
        if (x.size() != 1 || !isCell(x[0]))
            continue;
        const int p = t.elems[static_cast<std::size_t>(x[0] - 1)].part;
        auto it = touched.find(e.part);
        if (it == touched.end())
            touched[e.part] = p;
        else if (it->second != p)
            it->second = -1;
    }

    // 7.3 to 7.6 the faces' kinds and zones, each face as 7.1 finds it. A zone is found by
    // its key (type index, Y, Z, interface part); its label and the rest are made once, from
    // its first face. After a face that cannot be classed the faces are only counted.
    struct Pending
    {
        int owner, no;
    };
    std::map<std::array<int, 4>, int> zoneOfKey;
    std::vector<int> fnodes;
    std::string failure;
    t.faces = adjacency.releaseKeys();
    t.faces.reserve(3 * adjacency.numGroups());
    const auto classify = [&](const Pending& pf) {
        const Elem& owner = t.elems[static_cast<std::size_t>(pf.owner - 1)];
        adjacent(pf.owner, pf.no, x);
        int neighbour = 0;
        for (int m : x)
            if (isCell(m)) {
                neighbour = m;
                break;
            }
        int decider = 0, iface = 0;
        if (x.size() == 1) {
            decider = x[0];
        } else if (x.size() == 2) {
            if (!isCell(x[0])) {
                decider = x[1];
                iface = x[0];
            } else {
                decider = x[0];
                iface = x[1];
            }
        } else if (x.size() == 3) {
            int cells = 0;
            for (int m : x) {
                if (isCell(m))
                    decider = m, ++cells;
                else
                    iface = m;
            }
            if (cells != 1) {
                failure = "Improper solid interface, element= " + std::to_string(pf.owner);
                return false;
            }
        } else if (x.size() > 3) {
            failure = "Excessive adjacency, element= " + std::to_string(pf.owner);
            return false;
        }
        const int p = owner.part;
        int type = 3, Y = p, Z = 0, ipart = 0, zonepart = p;
        if (decider && isCell(decider)) {
            const int q = t.elems[static_cast<std::size_t>(decider - 1)].part;
            Y = std::max(p, q);
            Z = std::min(p, q);
            type = 2;
            if (iface && !isCell(iface)) {
                type = 14;
                ipart = t.elems[static_cast<std::size_t>(iface - 1)].part;
            }
        } else if (decider) {
            const Elem& ie = t.elems[static_cast<std::size_t>(decider - 1)];
            Y = ie.part;
            Z = p;
            type = ie.spec == 0 ? 3 : ie.spec;
            ipart = ie.part;
            zonepart = ie.part;
        }
        FaceNodes(owner.shape, nodesOf(owner), owner.count, pf.no, fnodes);
        const int faceShape = fnodes.size() == 2 ? VIS_SHAPE_LINE : fnodes.size() == 3 ? VIS_SHAPE_TRI
                              : fnodes.size() == 4 ? VIS_SHAPE_QUAD
                                                   : VIS_SHAPE_POLYGON;
        auto it = zoneOfKey.find({type, Y, Z, ipart});
        if (it == zoneOfKey.end()) {
            std::string label;
            if (decider && isCell(decider)) {
                if (type == 14)
                    label = "interior interface-" + t.partnames[ipart];
                else if (Y == Z)
                    label = "interior default_interior-" + std::to_string(Y);
                else
                    label = "interior interface-" + std::to_string(Y) + "-" + std::to_string(Z);
            } else if (decider) {
                std::string name = t.partnames[ipart];
                auto split = touched.find(ipart);
                if (split != touched.end() && split->second == -1)
                    name += "-" + zoneName[p];
                label = std::string(Kind(type).text) + " " + name;
            } else {
                label = "wall default_exterior-" + std::to_string(Y);
            }
            FaceZone z;
            z.code = Kind(type).code;
            z.elemtype = kFaceType[faceShape];
            z.label = label;
            z.partid = decider && !isCell(decider) ? zonepart : (decider ? p : 0);
            t.facezones.push_back(z);
            it = zoneOfKey.emplace(std::array<int, 4>{type, Y, Z, ipart}, static_cast<int>(t.facezones.size())).first;
        } else if (t.facezones[static_cast<std::size_t>(it->second - 1)].elemtype != kFaceType[faceShape]) {
            t.facezones[static_cast<std::size_t>(it->second - 1)].elemtype = 0;
        }
        t.faces.insert(t.faces.end(), {pf.owner, pf.no, neighbour});
        t.facezones[static_cast<std::size_t>(it->second - 1)].faces.push_back(static_cast<int>(t.faces.size() / 3));
        return true;
    };

    // 7.1 the faces: every cell face once, an interior face with the lower-numbered cell.
    for (int k = 1; k <= ekept; ++k) {
        if (!isCell(k))
            continue;
        const Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
        for (int f = 0; f < e.numFaces; ++f) {
            bool lower = false;
            const int g = adjacency.groupOf(e.firstEntry + f);
            for (const int* r = adjacency.begin(g); r != adjacency.end(g); ++r)
                if (*r < k && isCell(*r))
                    lower = true;
            if (lower)
                continue;
            ++lwt->numface;
            if (failure.empty())
                classify({k, f});
        }
    }
    if (!failure.empty()) {
        Fail(lwt, kInit, SYS_ERROR_OPERATION, failure);
        return;
    }
    // 7.7 faces numbered zone by zone.
    int first = 1;
    for (FaceZone& z : t.facezones) {
        z.first = first;
        first += static_cast<int>(z.faces.size());
    }
    lwt->numfacezone = static_cast<int>(t.facezones.size());
    t.facesBuilt = true;
    (void)model;
}

// The mesh file's text, gathered in a buffer and written in large blocks: the file has a
// few numbers a line for millions of lines, which printf would format one call each. The
// numbers come out as printf writes them ("%x", "%d", "%16.9e").
class Text
{
public:
    explicit Text(std::FILE* f) : m_file(f), m_buffer(1 << 16) {}
    ~Text() { flush(); }
    void flush()
    {
        if (m_used > 0)
            std::fwrite(m_buffer.data(), 1, m_used, m_file);
        m_used = 0;
    }
    // A formatted piece of text, through the file itself (headers and labels).
    void format(const char* form, ...)
    {
        flush();
        va_list args;
        va_start(args, form);
        std::vfprintf(m_file, form, args);
        va_end(args);
    }
    void put(char c)
    {
        room(1);
        m_buffer[m_used++] = c;
    }
    void put(const char* text)
    {
        const std::size_t n = std::strlen(text);
        room(n);
        std::memcpy(m_buffer.data() + m_used, text, n);
        m_used += n;
    }
    void hex(int value)
    {
        char digits[8];
        int k = 0;
        unsigned u = static_cast<unsigned>(value);
        do {
            digits[k++] = "0123456789abcdef"[u & 15u];
            u >>= 4;
        } while (u);
        room(8);
        while (k > 0)
            m_buffer[m_used++] = digits[--k];
    }
    void dec(int value)
    {
        room(12);
        m_used = static_cast<std::size_t>(std::to_chars(m_buffer.data() + m_used, m_buffer.data() + m_buffer.size(), value).ptr - m_buffer.data());
    }
    // "%16.9e": to_chars gives printf's digits; padded on the left to 16.
    void real(double value)
    {
        char digits[40];
        const int n = static_cast<int>(
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 9).ptr - digits);
        room(40);
        for (int k = n; k < 16; ++k)
            m_buffer[m_used++] = ' ';
        std::memcpy(m_buffer.data() + m_used, digits, static_cast<std::size_t>(n));
        m_used += static_cast<std::size_t>(n);
    }

private:
    void room(std::size_t n)
    {
        if (m_used + n > m_buffer.size())
            flush();
    }
    std::FILE* m_file;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};

} // namespace

vis_FLUENTLwt* vis_FLUENTLwtBegin()
{
    auto* lwt = static_cast<vis_FLUENTLwt*>(vsy_Malloc(sizeof(vis_FLUENTLwt)));
    if (!lwt) {
        vsy_ErrorReport("FLUENTLwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    vis_FLUENTLwt_Construct(lwt);
    return lwt;
}

void vis_FLUENTLwt_Construct(vis_FLUENTLwt* lwt)
{
    std::memset(lwt, 0, sizeof *lwt);
    lwt->dimension = 3;
    lwt->faceent = 3;
    lwt->zonetype = kPart;
}

void vis_FLUENTLwt_Destruct(vis_FLUENTLwt* lwt)
{
    Release(lwt);
}

void vis_FLUENTLwtInit(vis_FLUENTLwt* lwt, vis_Model* model)
{
    // The tables of an earlier Init are released first.
    Release(lwt);
    void* object = nullptr;
    vis_ModelGetObject(model, 2070, &object);
    lwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    vis_ModelGetObject(model, 2080, &object);
    lwt->connect = static_cast<vis_Connect*>(object);
    if (!lwt->gridfun) {
        Fail(lwt, kInit, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    lwt->numinnode = vis_GridFun_Number(lwt->gridfun, 1);
    lwt->numinelem = vis_GridFun_Number(lwt->gridfun, 4);
    lwt->tables = new (std::nothrow) vis_FLUENTLwtTables;
    if (!lwt->tables) {
        Fail(lwt, kInit, SYS_ERROR_MEMORY, "");
        return;
    }
    try {
        Build(lwt, model);
    } catch (const std::bad_alloc&) {
        Release(lwt);
        Fail(lwt, kInit, SYS_ERROR_MEMORY, "");
    }
}

void vis_FLUENTLwtWriteModel(vis_FLUENTLwt* lwt, vis_Model* model, const char* path)
{
    (void)model;
    if (!lwt->tables || lwt->numnode == 0 || lwt->numcell == 0) {
        Fail(lwt, kWrite, SYS_ERROR_OPERATION, "No nodes or cells defined");
        return;
    }
    lwt->file = vsy_FileOpen(path, "w");
    if (!lwt->file) {
        Fail(lwt, kWrite, SYS_ERROR_FILE, std::string("path= ") + path);
        return;
    }
    std::FILE* f = lwt->file;
    const vis_FLUENTLwtTables& t = *lwt->tables;
    const int dim = lwt->dimension;
    char version[64] = {};
    vsy_VersionText(version);
    {
        Text out(f);
        out.format("(0 \"%s\")\n(0 \"Grid:\")\n\n(0 \"Dimensions:\")\n(2 %d)\n\n", version, dim);
        out.format("(12 (0 1 %x 0))\n(13 (0 1 %x 0))\n(10 (0 1 %x 0 %d))\n\n", lwt->numcell, lwt->numface,
                   lwt->numnode, dim);
        for (int z = 1; z <= lwt->numcellzone; ++z) {
            const CellZone& cz = t.cellzones[static_cast<std::size_t>(z - 1)];
            const int last = cz.first + static_cast<int>(cz.elems.size()) - 1;
            if (cz.elemtype != 0) {
                out.format("(12 (%x %x %x %x %x))\n", z, cz.first, last, cz.type, cz.elemtype);
            } else {
                out.format("(12 (%x %x %x %x %x)(\n", z, cz.first, last, cz.type, 0);
                for (std::size_t k = 0; k < cz.elems.size(); ++k) {
                    out.dec(kCellType[t.elems[static_cast<std::size_t>(cz.elems[k] - 1)].shape]);
                    out.put(' ');
                    if (k % 10 == 9 || k + 1 == cz.elems.size())
                        out.put('\n');
                }
                out.put("))\n");
            }
            out.put('\n');
        }
        if (t.facesBuilt) {
            std::vector<int> nodes;
            for (int z = 1; z <= lwt->numfacezone; ++z) {
                const FaceZone& fz = t.facezones[static_cast<std::size_t>(z - 1)];
                const int last = fz.first + static_cast<int>(fz.faces.size()) - 1;
                out.format("(13 (%x %x %x %x %x)(\n", lwt->numcellzone + z, fz.first, last, fz.code, fz.elemtype);
                for (std::size_t k = 0; k < fz.faces.size(); ++k) {
                    const int* face = &t.faces[3 * static_cast<std::size_t>(fz.faces[k] - 1)];
                    const int neighbour = face[2];
                    const Elem& owner = t.elems[static_cast<std::size_t>(face[0] - 1)];
                    FaceNodes(owner.shape, t.nodes.data() + owner.start, owner.count, face[1], nodes);
                    if (nodes.size() == 2)
                        std::reverse(nodes.begin(), nodes.end());
                    int c0 = 0, c1 = 0;
                    const int ncell = neighbour ? t.elems[static_cast<std::size_t>(neighbour - 1)].cell : 0;
                    if (ncell) {
                        c0 = ncell;
                        c1 = owner.cell;
                    } else {
                        ReverseFace(nodes);
                        c0 = owner.cell;
                    }
                    if (fz.elemtype == 0 || fz.elemtype == 5) {
                        out.hex(static_cast<int>(nodes.size()));
                        out.put(' ');
                    }
                    for (int node : nodes) {
                        out.hex(node);
                        out.put(' ');
                    }
                    out.hex(c0);
                    out.put(' ');
                    out.hex(c1);
                    out.put(k + 1 == fz.faces.size() ? "))\n" : "\n");
                }
            }
        }
        out.format("\n(10 (1 1 %x 1 %d)(\n", lwt->numnode, dim);
        const bool useY = lwt->numy > 0 || lwt->numz == 0;
        for (int n = 0; n < lwt->numnode; ++n) {
            const double* x = &t.coords[3 * static_cast<std::size_t>(n)];
            out.real(x[0]);
            out.put(' ');
            if (dim == 3) {
                out.real(x[1]);
                out.put(' ');
                out.real(x[2]);
            } else {
                out.real(useY ? x[1] : x[2]);
            }
            out.put(n + 1 == lwt->numnode ? "))\n" : "\n");
        }
        out.put("\n(0 \"Zones:\")\n");
        for (int z = 1; z <= lwt->numcellzone; ++z)
            out.format("(45 (%d %s)())\n", z, t.cellzones[static_cast<std::size_t>(z - 1)].label.c_str());
        if (t.facesBuilt)
            for (int z = 1; z <= lwt->numfacezone; ++z)
                out.format("(45 (%d %s)())\n", lwt->numcellzone + z,
                           t.facezones[static_cast<std::size_t>(z - 1)].label.c_str());
    }
    const bool failed = std::ferror(f) != 0;
    const bool closed = std::fclose(f) == 0;
    lwt->file = nullptr;
    if (failed || !closed)
        Fail(lwt, kWrite, SYS_ERROR_FILE, std::string("path= ") + path);
}

void vis_FLUENTLwtDimension(vis_FLUENTLwt* lwt, int* dimension)
{
    *dimension = lwt->dimension;
}

void vis_FLUENTLwtCounts(vis_FLUENTLwt* lwt, int* cells, int* faces, int* nodes)
{
    *cells = lwt->numcell;
    *faces = lwt->numface;
    *nodes = lwt->numnode;
}

void vis_FLUENTLwtNumCellZone(vis_FLUENTLwt* lwt, int* n)
{
    *n = lwt->numcellzone;
}

void vis_FLUENTLwtCellZone(vis_FLUENTLwt* lwt, int zone, int* first, int* last, int* type, int* elemtype)
{
    *first = *last = *type = *elemtype = 0;
    if (!lwt->tables || zone < 1 || zone > lwt->numcellzone)
        return;
    const CellZone& z = lwt->tables->cellzones[static_cast<std::size_t>(zone - 1)];
    *first = z.first;
    *last = z.first + static_cast<int>(z.elems.size()) - 1;
    *type = z.type;
    *elemtype = z.elemtype;
}

void vis_FLUENTLwtCellZoneModelElem(vis_FLUENTLwt* lwt, int zone, int* elements)
{
    if (!lwt->tables || zone < 1 || zone > lwt->numcellzone)
        return;
    const CellZone& z = lwt->tables->cellzones[static_cast<std::size_t>(zone - 1)];
    for (std::size_t k = 0; k < z.elems.size(); ++k)
        elements[k] = lwt->tables->elems[static_cast<std::size_t>(z.elems[k] - 1)].source;
}

void vis_FLUENTLwtCellZoneElem(vis_FLUENTLwt* lwt, int zone, int* elements)
{
    if (!lwt->tables || zone < 1 || zone > lwt->numcellzone)
        return;
    const CellZone& z = lwt->tables->cellzones[static_cast<std::size_t>(zone - 1)];
    std::copy(z.elems.begin(), z.elems.end(), elements);
}
