#include "kit/formatutil/vdm_Cell.h"

#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum { kCollecting = 0, kPolygon = 8, kPolyhedron = 9, kStateByte = 6, kDistinctByte = 7, kFaces = 6 };

int Length(const unsigned char* cell)
{
    std::int32_t length;
    std::memcpy(&length, cell, sizeof length);
    return length;
}

void SetLength(unsigned char* cell, long long length)
{
    const std::int32_t value = length > INT_MAX ? INT_MAX : static_cast<std::int32_t>(length);
    std::memcpy(cell, &value, sizeof value);
}

// The cell's stream as a polyhedron: the new face and every face recorded so far.
void MakePolyhedron(unsigned char* cell, int n)
{
    long long length = static_cast<long long>(n) + 1;
    for (int k = 0; k < kFaces && cell[k] != 0; ++k)
        length += cell[k] + 1;
    SetLength(cell, length);
    cell[kStateByte] = kPolyhedron;
}

bool Contains(const int* ids, int n, int id)
{
    for (int i = 0; i < n; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// The distinct nodes of a cell (at most 8) for the one-look classification. With SSE2 they
// stay in two registers: a node written to memory and read back at once as part of a wider
// load would wait for the store on every lookup.
#if defined(__SSE2__) && defined(__GNUC__)
struct NodeTable
{
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    int count = 0;

    // The position of id among the nodes; count when it is not there.
    int Find(int id) const
    {
        const __m128i key = _mm_set1_epi32(id);
        const unsigned hits = (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, key)))) |
                               static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, key))))
                                   << 4) &
                              ((1u << count) - 1);
        return hits != 0 ? __builtin_ctz(hits) : count;
    }
    // Appends id (count < 8).
    void Add(int id)
    {
        const __m128i key = _mm_set1_epi32(id);
        const __m128i at = _mm_set1_epi32(count);
        const __m128i inlow = _mm_cmpeq_epi32(_mm_set_epi32(3, 2, 1, 0), at);
        const __m128i inhigh = _mm_cmpeq_epi32(_mm_set_epi32(7, 6, 5, 4), at);
        low = _mm_or_si128(_mm_andnot_si128(inlow, low), _mm_and_si128(inlow, key));
        high = _mm_or_si128(_mm_andnot_si128(inhigh, high), _mm_and_si128(inhigh, key));
        ++count;
    }
};
#else
struct NodeTable
{
    int nodes[8] = {};
    int count = 0;

    int Find(int id) const
    {
        int j = 0;
        while (j < count && nodes[j] != id)
            ++j;
        return j;
    }
    void Add(int id) { nodes[count++] = id; }
};
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// Six quadrilaterals (the usual cell of a hexahedral mesh) make a hexahedron exactly when no
// face repeats a node, no two faces share three nodes and the faces name eight nodes: what
// the face-by-face rules decide, found here from the faces two by two without a node table.
bool SixQuadrilateralsMakeAHexahedron(const int* const* faces)
{
    static const unsigned char kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    // Each face and its three rotations.
    __m128i face[kFaces][4];
    for (int k = 0; k < kFaces; ++k) {
        face[k][0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(faces[k]));
        face[k][1] = _mm_shuffle_epi32(face[k][0], 0x39);
        face[k][2] = _mm_shuffle_epi32(face[k][0], 0x4E);
        face[k][3] = _mm_shuffle_epi32(face[k][0], 0x93);
    }
    int distinct = 0;
    for (int k = 0; k < kFaces; ++k) {
        // A node twice in the face: some node equal to the next or the one after it.
        const __m128i twice =
            _mm_or_si128(_mm_cmpeq_epi32(face[k][0], face[k][1]), _mm_cmpeq_epi32(face[k][0], face[k][2]));
        if (_mm_movemask_ps(_mm_castsi128_ps(twice)) != 0)
            return false;
        // The face's nodes found in each earlier face.
        unsigned earlier = 0;
        for (int e = 0; e < k; ++e) {
            __m128i in = _mm_cmpeq_epi32(face[k][0], face[e][0]);
            in = _mm_or_si128(in, _mm_cmpeq_epi32(face[k][0], face[e][1]));
            in = _mm_or_si128(in, _mm_cmpeq_epi32(face[k][0], face[e][2]));
            in = _mm_or_si128(in, _mm_cmpeq_epi32(face[k][0], face[e][3]));
            const unsigned shared = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in)));
            if (kBits[shared] >= 3)
                return false;
            earlier |= shared;
        }
        distinct += kBits[~earlier & 15u];
    }
    return distinct == 8;
}
#endif

int CountBits(unsigned bits)
{
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

} // namespace

void vdm_CellAddFace(int* store, unsigned char* cells, int c, int n, const int* ids)
{
    if (c < 1 || n <= 0)
        return;
    unsigned char* cell = cells + static_cast<std::int64_t>(c - 1) * VDM_CELL_RECORD;
    int* nodes = store + static_cast<std::int64_t>(c - 1) * VDM_CELL_STORE;
    if (cell[kStateByte] == kPolyhedron) {
        SetLength(cell, static_cast<long long>(Length(cell)) + n + 1);
        return;
    }
    if (cell[kStateByte] == kPolygon) {
        SetLength(cell, static_cast<long long>(Length(cell)) + 1);
        return;
    }
    if (n == 2) {
        SetLength(cell, 1);
        cell[kStateByte] = kPolygon;
        return;
    }
    if (n != 3 && n != 4) {
        MakePolyhedron(cell, n);
        return;
    }

    int faces = 0, triangles = 0, quadrilaterals = 0, stored = 0;
    while (faces < kFaces && cell[faces] != 0) {
        triangles += cell[faces] == 3;
        quadrilaterals += cell[faces] == 4;
        ++faces;
    }
    if (faces == kFaces) {
        MakePolyhedron(cell, n);
        return;
    }
    // The first five faces are in the store, one after the other. One look at each new node
    // in each stored face counts the nodes every face shares with the new one and the nodes
    // no face has yet.
    int shared[kFaces] = {};
    int distinct = cell[kDistinctByte];
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        int at = 0;
        for (int k = 0; k < faces; ++k) {
            const int m = cell[k];
            const bool in = Contains(nodes + at, m, ids[i]);
            shared[k] += in;
            seen = seen || in;
            at += m;
        }
        distinct += !seen;
    }
    for (int k = 0; k < faces; ++k) {
        if (shared[k] >= 3) {
            MakePolyhedron(cell, n);
            return;
        }
        stored += cell[k];
    }
    for (int i = 1; i < n; ++i) {
        if (Contains(ids, i, ids[i])) {
            MakePolyhedron(cell, n);
            return;
        }
    }
    if (distinct > 8 || (n == 3 && triangles == 4) || (n == 4 && quadrilaterals == 6)) {
        MakePolyhedron(cell, n);
        return;
    }
    cell[kDistinctByte] = static_cast<unsigned char>(distinct);
    cell[faces] = static_cast<unsigned char>(n);
    if (faces < kFaces - 1)
        std::memcpy(nodes + stored, ids, static_cast<std::size_t>(n) * sizeof(int));
}

void vdm_CellInq(const unsigned char* cells, int c, int* shape, int* length)
{
    const unsigned char* cell = cells + static_cast<std::int64_t>(c - 1) * VDM_CELL_RECORD;
    *shape = cell[kStateByte];
    *length = Length(cell);
}

void vdm_CellFinish(int* store, unsigned char* cells, int n)
{
    for (int c = 1; c <= n; ++c) {
        unsigned char* cell = cells + static_cast<std::int64_t>(c - 1) * VDM_CELL_RECORD;
        const int* nodes = store + static_cast<std::int64_t>(c - 1) * VDM_CELL_STORE;
        const int state = cell[kStateByte];
        if (state == kPolyhedron)
            continue;
        if (state == kPolygon) {
            const int edges = Length(cell);
            if (edges == 3 || edges == 4) {
                cell[kStateByte] = static_cast<unsigned char>(edges == 3 ? 2 : 3);
                SetLength(cell, 0);
            } else {
                SetLength(cell, static_cast<long long>(edges) + 1);
            }
            continue;
        }
        int faces = 0, triangles = 0, quadrilaterals = 0;
        long long length = 0;
        const int* tri[2] = {nullptr, nullptr};
        int stored = 0;
        while (faces < kFaces && cell[faces] != 0) {
            const int m = cell[faces];
            if (m == 3 && triangles < 2 && faces < kFaces - 1)
                tri[triangles] = nodes + stored;
            triangles += m == 3;
            quadrilaterals += m == 4;
            length += m + 1;
            stored += m;
            ++faces;
        }
        const int distinct = cell[kDistinctByte];
        int shape = kPolyhedron;
        if (triangles == 4 && quadrilaterals == 0 && distinct == 4)
            shape = 4;
        else if (triangles == 4 && quadrilaterals == 1 && distinct == 5)
            shape = 5;
        else if (triangles == 2 && quadrilaterals == 3 && distinct == 6 && tri[0] && tri[1] &&
                 !Contains(tri[1], 3, tri[0][0]) && !Contains(tri[1], 3, tri[0][1]) && !Contains(tri[1], 3, tri[0][2]))
            shape = 6;
        else if (triangles == 0 && quadrilaterals == 6 && distinct == 8)
            shape = 7;
        cell[kStateByte] = static_cast<unsigned char>(shape);
        SetLength(cell, shape == kPolyhedron ? length : 0);
    }
}

void vdm_CellClassify(int nfaces, const int* counts, const int* const* faces, int* shape, int* length)
{
    bool quick = nfaces <= kFaces;
    int quadrilaterals = 0;
    for (int k = 0; k < nfaces && quick; ++k) {
        quick = counts[k] == 3 || counts[k] == 4;
        quadrilaterals += counts[k] == 4;
    }
#if defined(__SSE2__) && defined(__GNUC__)
    if (quick && quadrilaterals == kFaces) {
        const bool hexahedron = SixQuadrilateralsMakeAHexahedron(faces);
        *shape = hexahedron ? 7 : kPolyhedron;
        *length = hexahedron ? 0 : kFaces * 5;
        return;
    }
#endif
    if (!quick) {
        unsigned char cell[VDM_CELL_RECORD] = {};
        int store[VDM_CELL_STORE];
        for (int k = 0; k < nfaces; ++k)
            vdm_CellAddFace(store, cell, 1, counts[k], faces[k]);
        vdm_CellFinish(store, cell, 1);
        vdm_CellInq(cell, 1, shape, length);
        return;
    }
    // Every node gets a bit of its own (at most eight distinct nodes, else a polyhedron);
    // a face is the mask of its nodes. What makes a polyhedron face by face (a node twice
    // in a face, three nodes shared with an earlier face, a ninth node, a fifth triangle)
    // makes one here, and a polyhedron's stream is every face's loop whenever it became one.
    NodeTable nodes;
    unsigned masks[kFaces] = {};
    int triangles = 0;
    quadrilaterals = 0;
    long long stream = 0;
    bool polyhedron = false;
    for (int k = 0; k < nfaces; ++k) {
        const int n = counts[k];
        stream += n + 1;
        triangles += n == 3;
        quadrilaterals += n == 4;
        if (polyhedron)
            continue;
        unsigned mask = 0;
        for (int i = 0; i < n && !polyhedron; ++i) {
            const int j = nodes.Find(faces[k][i]);
            if (j == nodes.count) {
                if (nodes.count == 8) {
                    polyhedron = true;
                    break;
                }
                nodes.Add(faces[k][i]);
            }
            const unsigned bit = 1u << j;
            polyhedron = (mask & bit) != 0;
            mask |= bit;
        }
        for (int e = 0; e < k && !polyhedron; ++e)
            polyhedron = CountBits(mask & masks[e]) >= 3;
        masks[k] = mask;
    }
    polyhedron = polyhedron || triangles > 4;
    const int distinct = nodes.count;
    int code = kPolyhedron;
    if (!polyhedron) {
        if (triangles == 4 && quadrilaterals == 0 && distinct == 4)
            code = 4;
        else if (triangles == 4 && quadrilaterals == 1 && distinct == 5)
            code = 5;
        else if (triangles == 0 && quadrilaterals == 6 && distinct == 8)
            code = 7;
        else if (triangles == 2 && quadrilaterals == 3 && distinct == 6) {
            // A wedge when its two triangles share no node.
            unsigned both = ~0u;
            for (int k = 0; k < nfaces; ++k)
                if (counts[k] == 3)
                    both &= masks[k];
            code = both == 0 ? 6 : kPolyhedron;
        }
    }
    *shape = code;
    *length = code == kPolyhedron ? static_cast<int>(stream) : 0;
}
