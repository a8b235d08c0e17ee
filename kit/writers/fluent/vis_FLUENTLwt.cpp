#include "kit/writers/fluent/vis_FLUENTLwt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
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

struct Elem
{
    int shape = 0, maxi = 2;
    std::vector<int> nodes; // corners (input, later output numbers); a polyhedron's face stream
    int feature = 0, spec = 0, prop = 0, matl = 0, part = 0;
    int cell = 0; // the cell number (cells only)
    int source = 0; // the model's element index
};

struct FaceRef
{
    int elem; // writer element number, from 1
    int no;   // face number within it, from 0
};

struct Face
{
    int owner, no, neighbour, zone;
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
    std::vector<double> coords; // output nodes, three a node
    std::map<int, std::string> partnames;
    std::vector<CellZone> cellzones;
    std::vector<Face> faces;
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

// The faces (3-D shapes) or edges (2-D shapes) of an element as node lists in the kit's
// order; a polyhedron's faces from its stream, a polygon's edges from its cycle.
std::vector<std::vector<int>> Faces(const Elem& e)
{
    std::vector<std::vector<int>> out;
    const std::vector<int>& n = e.nodes;
    switch (e.shape) {
    case VIS_SHAPE_LINE:
        out.push_back(n);
        break;
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD: {
        const int c = e.shape == VIS_SHAPE_TRI ? 3 : 4;
        for (int k = 0; k < c; ++k) {
            int pair[2] = {};
            vis_ShapeEdgeCorn(e.shape, 2, 0, 0, k, pair);
            out.push_back({n[static_cast<std::size_t>(pair[0])], n[static_cast<std::size_t>(pair[1])]});
        }
        break;
    }
    case VIS_SHAPE_POLYGON:
        for (std::size_t k = 0; k + 1 < n.size(); ++k)
            out.push_back({n[k], n[k + 1]});
        break;
    case VIS_SHAPE_TET:
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED:
    case VIS_SHAPE_HEX: {
        const int nf = e.shape == VIS_SHAPE_TET ? 4 : e.shape == VIS_SHAPE_HEX ? 6 : 5;
        for (int f = 0; f < nf; ++f) {
            int num = 0, corners[8] = {};
            vis_ShapeFaceCorn(e.shape, 2, 0, 0, f, &num, corners);
            std::vector<int> face;
            for (int k = 0; k < num; ++k)
                face.push_back(n[static_cast<std::size_t>(corners[k])]);
            out.push_back(face);
        }
        break;
    }
    case VIS_SHAPE_POLYHEDRON:
        for (std::size_t k = 0; k < n.size();) {
            std::vector<int> face{n[k]};
            std::size_t j = k + 1;
            while (j < n.size() && n[j] != n[k])
                face.push_back(n[j++]);
            out.push_back(face);
            k = j + 1;
        }
        break;
    default:
        break;
    }
    return out;
}

// Face (edge) no of an element, as Faces gives it.
std::vector<int> FaceOf(const Elem& e, int no)
{
    switch (e.shape) {
    case VIS_SHAPE_TET:
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED:
    case VIS_SHAPE_HEX: {
        int num = 0, corners[8] = {};
        vis_ShapeFaceCorn(e.shape, 2, 0, 0, no, &num, corners);
        std::vector<int> face(static_cast<std::size_t>(num));
        for (int k = 0; k < num; ++k)
            face[static_cast<std::size_t>(k)] = e.nodes[static_cast<std::size_t>(corners[k])];
        return face;
    }
    default:
        return Faces(e)[static_cast<std::size_t>(no)];
    }
}

// The element itself as a face of the cells it touches (its node list without the
// closing repetition of a polygon).
std::vector<int> AsFace(const Elem& e)
{
    std::vector<int> face = e.nodes;
    if (e.shape == VIS_SHAPE_POLYGON && !face.empty())
        face.pop_back();
    return face;
}

std::vector<int> Key(std::vector<int> nodes)
{
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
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
// the element and face that gave it) joins the group of its key. Keys are held in one array
// and found through an open-addressed table of group numbers, so that millions of faces
// cost a few flat arrays rather than a map node and two lists each.
class FaceGroups
{
public:
    explicit FaceGroups(std::size_t expected)
    {
        m_keyStart.reserve(expected + 1);
        m_keyStart.push_back(0);
        m_keys.reserve(4 * expected);
        m_refs.reserve(expected);
        m_groupOf.reserve(expected);
        std::size_t size = 16;
        while (size < 2 * expected)
            size *= 2;
        m_slots.assign(size, -1);
    }
    // Adds a face; returns its entry number.
    int add(const std::vector<int>& key, FaceRef ref)
    {
        const int entry = static_cast<int>(m_refs.size());
        m_keys.insert(m_keys.end(), key.begin(), key.end());
        m_keyStart.push_back(static_cast<std::int64_t>(m_keys.size()));
        m_refs.push_back(ref);
        if (2 * (m_groupFirst.size() + 1) > m_slots.size())
            grow();
        std::size_t s = slotOf(key.data(), key.size());
        if (m_slots[s] < 0) {
            m_slots[s] = static_cast<int>(m_groupFirst.size());
            m_groupFirst.push_back(entry);
        }
        m_groupOf.push_back(m_slots[s]);
        return entry;
    }
    // After the last add: the entries of every group, in the order they were added.
    void finish()
    {
        const std::size_t groups = m_groupFirst.size();
        m_start.assign(groups + 1, 0);
        for (int g : m_groupOf)
            ++m_start[static_cast<std::size_t>(g) + 1];
        for (std::size_t g = 0; g < groups; ++g)
            m_start[g + 1] += m_start[g];
        m_members.resize(m_refs.size());
        std::vector<int> next(m_start.begin(), m_start.end() - 1);
        for (std::size_t e = 0; e < m_refs.size(); ++e)
            m_members[static_cast<std::size_t>(next[static_cast<std::size_t>(m_groupOf[e])]++)] = m_refs[e];
        m_refs.clear();
        m_refs.shrink_to_fit();
    }
    int groupOf(int entry) const { return m_groupOf[static_cast<std::size_t>(entry)]; }
    // The group of a key; -1 when no face had it.
    int find(const std::vector<int>& key) const { return m_slots[slotOf(key.data(), key.size())]; }
    const FaceRef* begin(int group) const { return m_members.data() + m_start[static_cast<std::size_t>(group)]; }
    const FaceRef* end(int group) const { return m_members.data() + m_start[static_cast<std::size_t>(group) + 1]; }

private:
    bool sameKey(int entry, const int* key, std::size_t n) const
    {
        const std::int64_t a = m_keyStart[static_cast<std::size_t>(entry)];
        const std::int64_t b = m_keyStart[static_cast<std::size_t>(entry) + 1];
        return static_cast<std::size_t>(b - a) == n && std::equal(key, key + n, m_keys.data() + a);
    }
    // The slot of the key's group, or the empty slot where it would go.
    std::size_t slotOf(const int* key, std::size_t n) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = static_cast<std::size_t>(KeyHash(key, n)) & mask;
        while (m_slots[s] >= 0 && !sameKey(m_groupFirst[static_cast<std::size_t>(m_slots[s])], key, n))
            s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        std::vector<int> slots(2 * m_slots.size(), -1);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t g = 0; g < m_groupFirst.size(); ++g) {
            const std::int64_t a = m_keyStart[static_cast<std::size_t>(m_groupFirst[g])];
            const std::int64_t b = m_keyStart[static_cast<std::size_t>(m_groupFirst[g]) + 1];
            std::size_t s = static_cast<std::size_t>(KeyHash(m_keys.data() + a, static_cast<std::size_t>(b - a))) & mask;
            while (slots[s] >= 0)
                s = (s + 1) & mask;
            slots[s] = static_cast<int>(g);
        }
        m_slots.swap(slots);
    }

    std::vector<int> m_keys;                // every entry's key, one after the other
    std::vector<std::int64_t> m_keyStart;   // where each entry's key starts, and the end
    std::vector<FaceRef> m_refs;            // each entry's element and face
    std::vector<int> m_groupOf;             // each entry's group
    std::vector<int> m_groupFirst;          // each group's first entry
    std::vector<int> m_slots;               // group numbers by key hash, -1 empty
    std::vector<std::int64_t> m_start;      // after finish: each group's first member
    std::vector<FaceRef> m_members;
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
void Collapse(Elem& e)
{
    std::vector<int>& c = e.nodes;
    const int n = static_cast<int>(c.size());
    if (e.shape == VIS_SHAPE_POLYGON || e.shape == VIS_SHAPE_POLYHEDRON || n <= 1)
        return;
    int pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            pairs += c[static_cast<std::size_t>(i)] == c[static_cast<std::size_t>(j)];
    if (pairs == 0)
        return;
    const std::vector<int> o = c;
    const auto C = [&](int k) { return o[static_cast<std::size_t>(k)]; };
    const auto become = [&](int shape, std::vector<int> nodes) {
        e.shape = shape;
        c = std::move(nodes);
    };
    if (e.shape == VIS_SHAPE_TRI) {
        become(VIS_SHAPE_LINE, C(1) == C(0) ? std::vector<int>{C(0), C(2)} : std::vector<int>{C(0), C(1)});
        return;
    }
    if (e.shape == VIS_SHAPE_QUAD && pairs == 1) {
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
    if (e.shape == VIS_SHAPE_WED) {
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
    if (e.shape == VIS_SHAPE_HEX) {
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
    Elem original;
    original.shape = e.shape;
    original.nodes = o;
    std::vector<int> stream;
    if (Dimension(e.shape) == 3) {
        for (std::vector<int> face : Faces(original)) {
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
    e.shape = VIS_SHAPE_POLYHEDRON;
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

bool Inverted(vis_GridFun* gf, const Elem& e)
{
    double p[8][3] = {};
    const std::size_t n = std::min<std::size_t>(e.nodes.size(), 8);
    for (std::size_t k = 0; k < n; ++k)
        Coords(gf, e.nodes[k], p[k]);
    switch (e.shape) {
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

void Reorient(Elem& e)
{
    std::vector<int>& n = e.nodes;
    switch (e.shape) {
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
        vis_ShapeReverse(e.shape, 2, 0, n.data());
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
    std::vector<int> equiv(static_cast<std::size_t>(nn) + 1), used(static_cast<std::size_t>(nn) + 1, 0);
    for (int k = 0; k <= nn; ++k)
        equiv[static_cast<std::size_t>(k)] = k;
    std::vector<char> inverted;
    int maxpart = 0, checked = 0, numinverted = 0, merges = 0;

    // 1. The elements kept, reduced to their corners.
    t.elems.reserve(static_cast<std::size_t>(std::max(ne, 0)));
    inverted.reserve(static_cast<std::size_t>(std::max(ne, 0)));
    for (int l = 1; l <= ne; ++l) {
        Elem e;
        e.source = l;
        e.feature = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kFeature, l);
        if (e.feature != kSolid && e.feature != kPlot && e.feature != kInterface)
            continue;
        e.spec = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kSpec, l);
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        vis_GridFun_Topology(gf, l, &shape, &maxi, &maxj, &maxk);
        if (shape <= VIS_SHAPE_POINT || shape > VIS_SHAPE_POLYHEDRON)
            continue;
        e.prop = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kProperty, l);
        e.matl = Assoc(gf, VIS_GRIDFUN_ELEMASSOC, kMaterial, l);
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
        std::vector<int> corners(static_cast<std::size_t>(std::max(nc, 1)) + 8);
        vis_ShapeCorn(shape, maxi, maxj, maxk, corners.data());
        bool bad = false;
        for (int k = 0; k < nc; ++k) {
            const int local = corners[static_cast<std::size_t>(k)];
            const int node = local >= 0 && local < n ? buffer[static_cast<std::size_t>(local)] : 0;
            if (node < 1 || node > nn)
                bad = true;
            e.nodes.push_back(node);
        }
        if (bad || e.nodes.empty())
            continue;
        for (int node : e.nodes)
            used[static_cast<std::size_t>(node)] = 1;
        e.shape = shape;
        // 1.7 coincident corners of linear quadrilaterals and hexahedra.
        if (readmaxi == 2 && (shape == VIS_SHAPE_QUAD || shape == VIS_SHAPE_HEX)) {
            std::vector<std::array<double, 3>> x(e.nodes.size());
            double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (std::size_t k = 0; k < x.size(); ++k) {
                Coords(gf, e.nodes[k], x[k].data());
                for (int d = 0; d < 3; ++d) {
                    lo[d] = std::min(lo[d], x[k][static_cast<std::size_t>(d)]);
                    hi[d] = std::max(hi[d], x[k][static_cast<std::size_t>(d)]);
                }
            }
            const double h = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                       (hi[2] - lo[2]) * (hi[2] - lo[2]));
            for (std::size_t i = 0; i < x.size(); ++i)
                for (std::size_t j = i + 1; j < x.size(); ++j) {
                    if (e.nodes[i] == e.nodes[j])
                        continue;
                    const double dx = x[i][0] - x[j][0], dy = x[i][1] - x[j][1], dz = x[i][2] - x[j][2];
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 4e-14 * h) {
                        Unite(equiv, e.nodes[i], e.nodes[j]);
                        e.nodes[i] = e.nodes[j];
                        ++merges;
                    }
                }
        }
        // 1.8 collapse.
        const int before = Dimension(shape);
        Collapse(e);
        if (Dimension(e.shape) != before || e.nodes.empty())
            continue;
        // 1.9
        if (e.feature == kPlot)
            e.feature = kSolid;
        e.maxi = e.shape == VIS_SHAPE_POLYGON || e.shape == VIS_SHAPE_POLYHEDRON ? static_cast<int>(e.nodes.size()) : 2;
        bool inv = false;
        if (e.feature == kSolid && e.maxi == 2) {
            ++checked;
            inv = Inverted(gf, e);
            numinverted += inv;
        }
        if (e.feature == kSolid)
            ++lwt->numcell;
        t.elems.push_back(std::move(e));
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
    for (Elem& e : t.elems)
        for (int& node : e.nodes)
            node = outnum[static_cast<std::size_t>(node)];
    for (const Elem& e : t.elems)
        if (e.feature == kSolid) {
            lwt->dimension = e.shape == VIS_SHAPE_TRI || e.shape == VIS_SHAPE_QUAD ? 2 : 3;
            break;
        }
    lwt->faceent = lwt->dimension == 2 ? 2 : 3;

    // The adjacency: every cell face and every interface element by its node set.
    const int ekept = static_cast<int>(t.elems.size());
    FaceGroups adjacency(static_cast<std::size_t>(ekept) * (lwt->dimension == 2 ? 4 : 6));
    std::vector<std::vector<std::vector<int>>> faces(static_cast<std::size_t>(ekept));
    // Each cell face's group of the elements on its nodes: a cell's faces are the entries
    // from its first on.
    std::vector<int> firstEntry(static_cast<std::size_t>(ekept), -1);
    for (int k = 0; k < ekept; ++k) {
        const Elem& e = t.elems[static_cast<std::size_t>(k)];
        if (e.feature == kSolid) {
            faces[static_cast<std::size_t>(k)] = Faces(e);
            for (std::size_t f = 0; f < faces[static_cast<std::size_t>(k)].size(); ++f) {
                const int entry =
                    adjacency.add(Key(faces[static_cast<std::size_t>(k)][f]), {k + 1, static_cast<int>(f)});
                if (f == 0)
                    firstEntry[static_cast<std::size_t>(k)] = entry;
            }
        } else if (Dimension(e.shape) == lwt->dimension - 1) {
            adjacency.add(Key(AsFace(e)), {k + 1, -1});
        } else {
            for (const std::vector<int>& face : Faces(e))
                adjacency.add(Key(face), {k + 1, -1});
        }
    }
    adjacency.finish();
    std::vector<std::vector<int>> onFace(static_cast<std::size_t>(ekept));
    for (int k = 0; k < ekept; ++k)
        for (std::size_t f = 0; f < faces[static_cast<std::size_t>(k)].size(); ++f)
            onFace[static_cast<std::size_t>(k)].push_back(
                adjacency.groupOf(firstEntry[static_cast<std::size_t>(k)] + static_cast<int>(f)));
    const auto adjacent = [&](int k, std::size_t f) {
        std::vector<int> x;
        const int g = onFace[static_cast<std::size_t>(k - 1)][f];
        for (const FaceRef* r = adjacency.begin(g); r != adjacency.end(g); ++r)
            if (r->elem != k)
                x.push_back(r->elem);
        std::sort(x.begin(), x.end());
        x.erase(std::unique(x.begin(), x.end()), x.end());
        return x;
    };
    const auto isCell = [&](int k) { return t.elems[static_cast<std::size_t>(k - 1)].feature == kSolid; };

    // 5.3, 5.4 orientation.
    if (numinverted > 0) {
        bool allConfirmed = true;
        for (int k = 1; k <= ekept && allConfirmed; ++k) {
            if (!inverted[static_cast<std::size_t>(k - 1)])
                continue;
            const std::vector<std::vector<int>>& fk = faces[static_cast<std::size_t>(k - 1)];
            for (std::size_t f = 0; f < fk.size() && allConfirmed; ++f) {
                const std::vector<int> x = adjacent(k, f);
                if (x.size() != 1 || !isCell(x[0]))
                    continue;
                const int m = x[0];
                const std::vector<int> key = Key(fk[f]);
                for (const std::vector<int>& g : faces[static_cast<std::size_t>(m - 1)]) {
                    if (g.size() != fk[f].size() || Key(g) != key)
                        continue;
                    const int n = static_cast<int>(g.size());
                    const int a = static_cast<int>(std::find(g.begin(), g.end(), fk[f][0]) - g.begin());
                    const int b = static_cast<int>(std::find(g.begin(), g.end(), fk[f][1]) - g.begin());
                    const bool same = n == 2 ? (a == 0) : b == (a + 1) % n;
                    const bool opposite = n == 2 ? (a == 1) : b == (a + n - 1) % n;
                    const bool equalMarks = inverted[static_cast<std::size_t>(k - 1)] == inverted[static_cast<std::size_t>(m - 1)];
                    if ((same && equalMarks) || (opposite && !equalMarks))
                        allConfirmed = false;
                    break;
                }
            }
        }
        if (checked == numinverted || allConfirmed)
            for (int k = 1; k <= ekept; ++k)
                if (inverted[static_cast<std::size_t>(k - 1)]) {
                    Reorient(t.elems[static_cast<std::size_t>(k - 1)]);
                    // The same faces in another order: their node sets, and so the lists of
                    // elements on them, stay.
                    std::vector<std::vector<int>> before = faces[static_cast<std::size_t>(k - 1)];
                    faces[static_cast<std::size_t>(k - 1)] = Faces(t.elems[static_cast<std::size_t>(k - 1)]);
                    std::vector<int>& lists = onFace[static_cast<std::size_t>(k - 1)];
                    std::vector<int> old = lists;
                    for (std::size_t f = 0; f < lists.size(); ++f) {
                        const std::vector<int> key = Key(faces[static_cast<std::size_t>(k - 1)][f]);
                        for (std::size_t g = 0; g < before.size(); ++g)
                            if (Key(before[g]) == key)
                                lists[f] = old[g];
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

    // 7.1 the faces: every cell face once, an interior face with the lower-numbered cell.
    struct Pending
    {
        int owner, no;
    };
    std::vector<Pending> flagged;
    for (int k = 1; k <= ekept; ++k) {
        if (!isCell(k))
            continue;
        const std::vector<std::vector<int>>& fk = faces[static_cast<std::size_t>(k - 1)];
        for (std::size_t f = 0; f < fk.size(); ++f) {
            bool lower = false;
            const int g = onFace[static_cast<std::size_t>(k - 1)][f];
            for (const FaceRef* r = adjacency.begin(g); r != adjacency.end(g); ++r)
                if (r->elem < k && isCell(r->elem))
                    lower = true;
            if (!lower)
                flagged.push_back({k, static_cast<int>(f)});
        }
    }
    lwt->numface = static_cast<int>(flagged.size());

    // 7.2 interface parts that touch more than one cell part.
    std::map<int, int> touched; // interface part -> cell part, -1 when split
    for (int k = 1; k <= ekept; ++k) {
        const Elem& e = t.elems[static_cast<std::size_t>(k - 1)];
        if (e.feature != kInterface)
            continue;
        std::vector<int> cells;
        const int g = adjacency.find(Key(AsFace(e)));
        for (const FaceRef* r = g < 0 ? nullptr : adjacency.begin(g); g >= 0 && r != adjacency.end(g); ++r)
            if (r->elem != k)
                cells.push_back(r->elem);
        if (cells.size() != 1 || !isCell(cells[0]))
            continue;
        const int p = t.elems[static_cast<std::size_t>(cells[0] - 1)].part;
        auto it = touched.find(e.part);
        if (it == touched.end())
            touched[e.part] = p;
        else if (it->second != p)
            it->second = -1;
    }

    // 7.3 to 7.6 the faces' kinds and zones.
    std::unordered_map<std::string, int> zoneOfKey;
    for (const Pending& pf : flagged) {
        const Elem& owner = t.elems[static_cast<std::size_t>(pf.owner - 1)];
        const std::vector<int> x = adjacent(pf.owner, static_cast<std::size_t>(pf.no));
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
                Fail(lwt, kInit, SYS_ERROR_OPERATION, "Improper solid interface, element= " + std::to_string(pf.owner));
                return;
            }
        } else if (x.size() > 3) {
            Fail(lwt, kInit, SYS_ERROR_OPERATION, "Excessive adjacency, element= " + std::to_string(pf.owner));
            return;
        }
        const int p = owner.part;
        int type = 3, Y = p, Z = 0, ipart = 0, zonepart = p;
        std::string name, label;
        if (decider && isCell(decider)) {
            const int q = t.elems[static_cast<std::size_t>(decider - 1)].part;
            Y = std::max(p, q);
            Z = std::min(p, q);
            type = 2;
            if (iface && !isCell(iface)) {
                type = 14;
                ipart = t.elems[static_cast<std::size_t>(iface - 1)].part;
                name = t.partnames[ipart];
                label = "interior interface-" + name;
            } else if (Y == Z) {
                label = "interior default_interior-" + std::to_string(Y);
            } else {
                label = "interior interface-" + std::to_string(Y) + "-" + std::to_string(Z);
            }
        } else if (decider) {
            const Elem& ie = t.elems[static_cast<std::size_t>(decider - 1)];
            Y = ie.part;
            Z = p;
            type = ie.spec == 0 ? 3 : ie.spec;
            ipart = ie.part;
            zonepart = ie.part;
            name = t.partnames[ie.part];
            auto it = touched.find(ie.part);
            if (it != touched.end() && it->second == -1)
                name += "-" + zoneName[p];
            label = std::string(Kind(type).text) + " " + name;
        } else {
            label = "wall default_exterior-" + std::to_string(Y);
            zonepart = p;
        }
        const std::string key = std::to_string(type) + " " + std::to_string(Y) + " " + std::to_string(Z) + " " +
                                std::to_string(ipart);
        const std::vector<int>& fnodes = faces[static_cast<std::size_t>(pf.owner - 1)][static_cast<std::size_t>(pf.no)];
        const int faceShape = fnodes.size() == 2 ? VIS_SHAPE_LINE : fnodes.size() == 3 ? VIS_SHAPE_TRI
                              : fnodes.size() == 4 ? VIS_SHAPE_QUAD
                                                   : VIS_SHAPE_POLYGON;
        auto it = zoneOfKey.find(key);
        if (it == zoneOfKey.end()) {
            FaceZone z;
            z.code = Kind(type).code;
            z.elemtype = kFaceType[faceShape];
            z.label = label;
            z.partid = decider && !isCell(decider) ? zonepart : (decider ? p : 0);
            t.facezones.push_back(z);
            it = zoneOfKey.emplace(key, static_cast<int>(t.facezones.size())).first;
        } else if (t.facezones[static_cast<std::size_t>(it->second - 1)].elemtype != kFaceType[faceShape]) {
            t.facezones[static_cast<std::size_t>(it->second - 1)].elemtype = 0;
        }
        t.faces.push_back({pf.owner, pf.no, neighbour, it->second});
        t.facezones[static_cast<std::size_t>(it->second - 1)].faces.push_back(static_cast<int>(t.faces.size()));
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

void PutHex(std::FILE* f, int v)
{
    std::fprintf(f, "%x", v);
}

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
    std::fprintf(f, "(0 \"%s\")\n(0 \"Grid:\")\n\n(0 \"Dimensions:\")\n(2 %d)\n\n", version, dim);
    std::fprintf(f, "(12 (0 1 %x 0))\n(13 (0 1 %x 0))\n(10 (0 1 %x 0 %d))\n\n", lwt->numcell, lwt->numface,
                 lwt->numnode, dim);
    for (int z = 1; z <= lwt->numcellzone; ++z) {
        const CellZone& cz = t.cellzones[static_cast<std::size_t>(z - 1)];
        const int last = cz.first + static_cast<int>(cz.elems.size()) - 1;
        if (cz.elemtype != 0) {
            std::fprintf(f, "(12 (%x %x %x %x %x))\n", z, cz.first, last, cz.type, cz.elemtype);
        } else {
            std::fprintf(f, "(12 (%x %x %x %x %x)(\n", z, cz.first, last, cz.type, 0);
            for (std::size_t k = 0; k < cz.elems.size(); ++k) {
                std::fprintf(f, "%d ", kCellType[t.elems[static_cast<std::size_t>(cz.elems[k] - 1)].shape]);
                if (k % 10 == 9 || k + 1 == cz.elems.size())
                    std::fputc('\n', f);
            }
            std::fputs("))\n", f);
        }
        std::fputc('\n', f);
    }
    if (t.facesBuilt) {
        for (int z = 1; z <= lwt->numfacezone; ++z) {
            const FaceZone& fz = t.facezones[static_cast<std::size_t>(z - 1)];
            const int last = fz.first + static_cast<int>(fz.faces.size()) - 1;
            std::fprintf(f, "(13 (%x %x %x %x %x)(\n", lwt->numcellzone + z, fz.first, last, fz.code, fz.elemtype);
            for (std::size_t k = 0; k < fz.faces.size(); ++k) {
                const Face& face = t.faces[static_cast<std::size_t>(fz.faces[k] - 1)];
                const Elem& owner = t.elems[static_cast<std::size_t>(face.owner - 1)];
                std::vector<int> nodes = FaceOf(owner, face.no);
                if (nodes.size() == 2)
                    std::reverse(nodes.begin(), nodes.end());
                int c0 = 0, c1 = 0;
                const int ncell = face.neighbour ? t.elems[static_cast<std::size_t>(face.neighbour - 1)].cell : 0;
                if (ncell) {
                    c0 = ncell;
                    c1 = owner.cell;
                } else {
                    ReverseFace(nodes);
                    c0 = owner.cell;
                }
                if (fz.elemtype == 0 || fz.elemtype == 5)
                    std::fprintf(f, "%x ", static_cast<int>(nodes.size()));
                for (int node : nodes) {
                    PutHex(f, node);
                    std::fputc(' ', f);
                }
                std::fprintf(f, "%x %x", c0, c1);
                std::fputs(k + 1 == fz.faces.size() ? "))\n" : "\n", f);
            }
        }
    }
    std::fprintf(f, "\n(10 (1 1 %x 1 %d)(\n", lwt->numnode, dim);
    const bool useY = lwt->numy > 0 || lwt->numz == 0;
    for (int n = 0; n < lwt->numnode; ++n) {
        const double* x = &t.coords[3 * static_cast<std::size_t>(n)];
        if (dim == 3)
            std::fprintf(f, "%16.9e %16.9e %16.9e", x[0], x[1], x[2]);
        else
            std::fprintf(f, "%16.9e %16.9e", x[0], useY ? x[1] : x[2]);
        std::fputs(n + 1 == lwt->numnode ? "))\n" : "\n", f);
    }
    std::fputs("\n(0 \"Zones:\")\n", f);
    for (int z = 1; z <= lwt->numcellzone; ++z)
        std::fprintf(f, "(45 (%d %s)())\n", z, t.cellzones[static_cast<std::size_t>(z - 1)].label.c_str());
    if (t.facesBuilt)
        for (int z = 1; z <= lwt->numfacezone; ++z)
            std::fprintf(f, "(45 (%d %s)())\n", lwt->numcellzone + z,
                         t.facezones[static_cast<std::size_t>(z - 1)].label.c_str());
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
