// Holes in the tetrahedral h-mesh: a tetrahedron missing between tetrahedral h-elements is
// found from the free faces (faces that no second tetrahedron shares) around an h-node of
// class 4 or more, and closed with a new tetrahedron.
//
// Faces and edges are keyed by the sum of their node ids; every match made through a sum is
// confirmed against the ids themselves. The free faces are found by sorting the faces by
// key, the node elements are one sorted list, so the search stays near linear in the mesh.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"

const int PtcReader::kTetFaces[4][3] = {{0, 1, 2}, {1, 2, 3}, {2, 0, 3}, {0, 1, 3}};

namespace {

using Triple = std::array<int, 3>;
using EdgeMap = std::multimap<std::int64_t, Triple>;

std::int64_t Sum(const Triple& t)
{
    return static_cast<std::int64_t>(t[0]) + t[1] + t[2];
}

bool Holds(const Triple& t, int id)
{
    return t[0] == id || t[1] == id || t[2] == id;
}

// Whether two of the triple's ids are u or v (every id equal to either counts).
bool TwoOf(const Triple& t, int u, int v)
{
    int found = 0;
    for (int id : t)
        if ((id == u || id == v) && ++found == 2)
            return true;
    return false;
}

// The h-elements of every node id: ids ascending, each with its element indices ascending
// (an element naming a node twice appears twice).
struct NodeElements
{
    std::vector<int> ids;
    std::vector<std::int64_t> starts; // ids.size() + 1
    std::vector<int> elements;

    void build(const std::vector<int>& connectivity, const std::vector<int>& offsets)
    {
        std::vector<std::pair<int, int>> pairs;
        pairs.reserve(connectivity.size());
        for (std::size_t e = 0; e + 1 < offsets.size(); ++e)
            for (int k = offsets[e]; k < offsets[e + 1]; ++k)
                pairs.emplace_back(connectivity[static_cast<std::size_t>(k)], static_cast<int>(e));
        std::sort(pairs.begin(), pairs.end());
        ids.clear();
        starts.clear();
        elements.resize(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (ids.empty() || ids.back() != pairs[i].first) {
                ids.push_back(pairs[i].first);
                starts.push_back(static_cast<std::int64_t>(i));
            }
            elements[i] = pairs[i].second;
        }
        starts.push_back(static_cast<std::int64_t>(pairs.size()));
    }

    // The element range of a node; empty for a node of no element.
    std::pair<const int*, const int*> of(int id) const
    {
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id)
            return {nullptr, nullptr};
        const std::size_t i = static_cast<std::size_t>(it - ids.begin());
        return {elements.data() + starts[i], elements.data() + starts[i + 1]};
    }
};

} // namespace

bool PtcReader::AddMissingTets()
{
    if (m_logger->level() >= gzn::Logger::LEVEL_INFO)
        m_logger->info(gzn::String("Ptc reader option. Creation of missing tets is %1")
                           .arg(m_createMissingTets ? "on" : "off"),
                       GZN_CODE_LOCATION);
    const std::size_t c0 = m_elementTypes.size();
    if (!m_createMissingTets || c0 == 0)
        return true;

    auto faceNodes = [&](int element, int face) {
        const int* nodes = m_connectivity.data() + m_elementOffsets[static_cast<std::size_t>(element)];
        return Triple{nodes[kTetFaces[face][0]], nodes[kTetFaces[face][1]], nodes[kTetFaces[face][2]]};
    };

    // Free faces: the faces of the tetrahedra by key, in element and face order within a key.
    struct Face
    {
        std::int64_t key;
        int element;
        int face;
    };
    std::vector<Face> faces;
    for (std::size_t e = 0; e < c0; ++e)
        if (m_elementTypes[e] == WQFEM_ELEM_TETRAHEDRON)
            for (int f = 0; f < 4; ++f)
                faces.push_back({Sum(faceNodes(static_cast<int>(e), f)), static_cast<int>(e), f});
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.key < b.key; });
    std::vector<std::pair<int, int>> freeFaces;
    std::vector<Face> bucket;
    for (std::size_t b = 0; b < faces.size();) {
        std::size_t end = b;
        while (end < faces.size() && faces[end].key == faces[b].key)
            ++end;
        bucket.assign(faces.begin() + static_cast<std::ptrdiff_t>(b), faces.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            const Triple t = faceNodes(bucket[i].element, bucket[i].face);
            bool shared = false;
            for (std::size_t j = i + 1; j < bucket.size() && !shared; ++j) {
                const Triple u = faceNodes(bucket[j].element, bucket[j].face);
                if (Holds(t, u[0]) && Holds(t, u[1]) && Holds(t, u[2])) {
                    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(j));
                    shared = true;
                }
            }
            if (!shared)
                freeFaces.emplace_back(bucket[i].element, bucket[i].face);
        }
        b = end;
    }
    std::sort(freeFaces.begin(), freeFaces.end());

    // The edges of the free faces at an h-node of class 4 or more.
    EdgeMap edges;
    for (const auto& f : freeFaces) {
        const Triple t = faceNodes(f.first, f.second);
        if (hNodeClass(t[0]) >= 4 || hNodeClass(t[1]) >= 4 || hNodeClass(t[2]) >= 4) {
            edges.emplace(static_cast<std::int64_t>(t[0]) + t[1], t);
            edges.emplace(static_cast<std::int64_t>(t[1]) + t[2], t);
            edges.emplace(static_cast<std::int64_t>(t[0]) + t[2], t);
        }
    }
    if (edges.empty())
        return true;
    NodeElements nodeElements;
    nodeElements.build(m_connectivity, m_elementOffsets);

    // The tetrahedra added, by their sorted nodes: a hole that several of its free faces find
    // is closed once.
    std::set<std::array<int, 4>> added;
    int maxId = INT_MIN;
    for (std::size_t e = 0; e < c0; ++e)
        maxId = std::max(maxId, m_elementIds[e]);

    auto exists = [&](const int tet[4]) {
        std::array<int, 4> sorted = {tet[0], tet[1], tet[2], tet[3]};
        std::sort(sorted.begin(), sorted.end());
        if (added.count(sorted))
            return true;
        // The node with the fewest elements; the other three must all be among the first
        // four nodes of one of its elements. Elements of fewer than four nodes take no part.
        int shortest = 0;
        std::ptrdiff_t least = -1;
        std::pair<const int*, const int*> range;
        for (int k = 0; k < 4; ++k) {
            const auto r = nodeElements.of(tet[k]);
            const std::ptrdiff_t n = r.second - r.first;
            if (least < 0 || n < least) {
                least = n;
                shortest = k;
                range = r;
            }
        }
        int rest[3], r = 0;
        for (int k = 0; k < 4; ++k)
            if (k != shortest)
                rest[r++] = tet[k];
        for (const int* e = range.first; e != range.second; ++e) {
            const std::size_t begin = static_cast<std::size_t>(m_elementOffsets[static_cast<std::size_t>(*e)]);
            const std::size_t end = static_cast<std::size_t>(m_elementOffsets[static_cast<std::size_t>(*e) + 1]);
            if (end - begin < 4)
                continue;
            const int* nodes = m_connectivity.data() + begin;
            const bool all = std::all_of(rest, rest + 3, [&](int id) { return std::find(nodes, nodes + 4, id) != nodes + 4; });
            if (all)
                return true;
        }
        return false;
    };

    auto findMissingTet = [&](int a, int b, int c) {
        const std::int64_t ab = static_cast<std::int64_t>(a) + b, bc = static_cast<std::int64_t>(b) + c,
                           ac = static_cast<std::int64_t>(a) + c;
        const auto rab = edges.equal_range(ab), rbc = edges.equal_range(bc), rac = edges.equal_range(ac);
        if (rab.first == rab.second || rbc.first == rbc.second || rac.first == rac.second)
            return false;
        for (auto C = rab.first; C != rab.second; ++C) {
            const std::int64_t x = Sum(C->second) - ab;
            for (auto F = rbc.first; F != rbc.second; ++F) {
                if (Sum(F->second) - bc != x)
                    continue;
                for (auto J = rac.first; J != rac.second; ++J) {
                    if (Sum(J->second) - ac != x)
                        continue;
                    if (!TwoOf(C->second, a, b) || !TwoOf(F->second, b, c) || !TwoOf(J->second, a, c))
                        continue;
                    if (x < INT_MIN || x > INT_MAX)
                        continue;
                    const int tet[4] = {a, b, c, static_cast<int>(x)};
                    if (exists(tet))
                        continue;
                    // A new id and the connectivity's end must stay in the int range.
                    if (static_cast<std::int64_t>(maxId) + static_cast<std::int64_t>(added.size()) + 1 > INT_MAX ||
                        m_elementOffsets.back() > INT_MAX - 4)
                        return false;
                    std::array<int, 4> sorted = {tet[0], tet[1], tet[2], tet[3]};
                    std::sort(sorted.begin(), sorted.end());
                    added.insert(sorted);
                    m_elementTypes.push_back(WQFEM_ELEM_TETRAHEDRON);
                    m_connectivity.insert(m_connectivity.end(), tet, tet + 4);
                    m_elementOffsets.push_back(m_elementOffsets.back() + 4);
                    m_elementIds.push_back(0);
                    return true;
                }
            }
        }
        return false;
    };

    for (const auto& f : freeFaces) {
        const Triple t = faceNodes(f.first, f.second);
        findMissingTet(t[0], t[1], t[2]);
    }
    // The k-th tetrahedron added gets the largest id read + k.
    for (std::size_t k = c0; k < m_elementIds.size(); ++k)
        m_elementIds[k] = maxId + static_cast<int>(k - c0 + 1);
    return true;
}
