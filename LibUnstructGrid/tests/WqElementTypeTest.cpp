/*
 * Tests the static element-type table and its lookup functions: counts, names, face node lists,
 * face orientation, edges and tessellation. FaceOf and FacesOf read faces only through the
 * accessor functions, so invalid type or face indices come back as empty lists. kCorners gives
 * reference coordinates for each linear volume type. The orientation test uses these to check that
 * face normals point out of the element, and the quadratic types reuse the corners of their linear
 * type.
 */
#include "LibUnstructGrid/base/WqElementType.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace wq_element_type_test {

namespace {

using Faces = std::vector<std::vector<int>>;

// Stops at once on a null node pointer, so an invalid type or face gives an empty vector.
std::vector<int> FaceOf(int type, int face)
{
    std::vector<int> nodes;
    const unsigned char* p = WqGetElementFaceNodes(type, face);
    for (int i = 0; p && i < WqGetElementFaceNodeCount(type, face); ++i)
        nodes.push_back(p[i]);
    return nodes;
}

Faces FacesOf(int type)
{
    Faces faces;
    for (int f = 0; f < WqGetElementFaceCount(type); ++f)
        faces.push_back(FaceOf(type, f));
    return faces;
}

using P = std::array<double, 3>;

// Reference corner coordinates of the linear volume types.
const std::map<int, std::vector<P>> kCorners = {
    {WQFEM_ELEM_TETRAHEDRON, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {WQFEM_ELEM_HEXAHEDRON,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {WQFEM_ELEM_PENTAHEDRON, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}},
    {WQFEM_ELEM_PYRAMID, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}},
};

}  // namespace

TEST(WqElementType, TableRowsAndCounts)
{
    struct Row
    {
        int type;
        const char* name;
        int nodes, corners, faces, edges;
        bool volume;
    };
    // Each row's type equals its index in the table. The quadratic variants keep the corner, face
    // and edge counts of their linear type. Only nodeCount differs, for example 20 against 8 for
    // the hexahedra.
    const Row rows[] = {
        {0, "Beam", 2, 2, 0, 1, false},           {1, "Beam_3", 3, 2, 0, 1, false},
        {2, "Triangle", 3, 3, 1, 3, false},       {3, "Triangle_6", 6, 3, 1, 3, false},
        {4, "Quad", 4, 4, 1, 4, false},           {5, "Quad_8", 8, 4, 1, 4, false},
        {6, "Quad_9", 9, 4, 1, 4, false},         {7, "Tetrahedron", 4, 4, 4, 6, true},
        {8, "Tetrahedron_10", 10, 4, 4, 6, true}, {9, "Hexahedron", 8, 8, 6, 12, true},
        {10, "Hexahedron_20", 20, 8, 6, 12, true}, {11, "Pentahedron", 6, 6, 5, 9, true},
        {12, "Pentahedron_15", 15, 6, 5, 9, true}, {13, "Brick", 8, 8, 6, 12, true},
        {14, "Thick shell", 8, 8, 6, 12, true},   {15, "Shell", 4, 4, 1, 4, false},
        {16, "Rigid Shell", 4, 4, 1, 4, false},   {17, "Point", 1, 1, 0, 0, false},
        {18, "Pyramid", 5, 5, 5, 8, true},        {19, "Pyramid_13", 13, 5, 5, 8, true},
        {20, "Polyhedron", 0, 0, 0, 0, true},     {21, "Unknown", 0, 0, 0, 0, false},
        {22, "NULL", 0, 0, 0, 0, false},
    };
    // The row list must cover every type id, so adding a type without a matching row fails here
    // first.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), static_cast<size_t>(WQFEM_ELEM_TYPE_COUNT));
    for (const Row& r : rows) {
        const WqFEMElementTypeInfo& info = WqFEMElementTypeTable[r.type];
        EXPECT_EQ(info.type, r.type);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_EQ(info.nodeCount, r.nodes) << r.name;
        EXPECT_EQ(info.cornerNodeCount, r.corners) << r.name;
        EXPECT_EQ(info.faceCount, r.faces) << r.name;
        EXPECT_EQ(info.edgeCount, r.edges) << r.name;
        EXPECT_EQ(info.volume != 0, r.volume) << r.name;
        EXPECT_EQ(WqGetElementNodeCount(r.type), r.nodes);
        EXPECT_EQ(WqIsVolumeElementType(r.type), r.volume);
        // A type has a faces pointer exactly when its face count is nonzero.
        EXPECT_EQ(info.faces == nullptr, r.faces == 0) << r.name;
        // Names round-trip through the name lookup.
        EXPECT_EQ(WqGetElementTypeFromName(WqGetElementTypeName(r.type)), r.type);
    }
    EXPECT_STREQ(WqFEMElementTypeTable[13].keyword, "%BRICK");
    EXPECT_STREQ(WqFEMElementTypeTable[22].keyword, "NULL");
    EXPECT_EQ(WqFEMElementTypeTable[10].indexCount, 48);
    EXPECT_EQ(WqFEMElementTypeTable[14].faceNodeTotal, 12);
    EXPECT_EQ(WqFEMElementTypeTable[10].triangleCount, 36);
}

TEST(WqElementType, NameLookup)
{
    struct Case
    {
        WqString name;
        int type;
    };
    // Lookup is an exact, case-sensitive match. A wrong case, a trailing space, an empty or
    // default string and a partial name all give 21 ("Unknown"), while "NULL" maps to its own
    // type, 22.
    const Case cases[] = {
        {WqString(L"Thick shell"), 14}, {WqString(L"thick shell"), 21}, {WqString(L"Hexahedron "), 21},
        {WqString(L""), 21},            {WqString(), 21},               {WqString(L"NULL"), 22},
        {WqString(L"Beam"), 0},         {WqString(L"Beam_"), 21},       {WqString(L"Pyramid_13"), 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WqGetElementTypeFromName(c.name), c.type);
    EXPECT_TRUE(WqGetElementTypeName(9) == L"Hexahedron");
    // Type ids outside the table, above or below it, are named "Unknown".
    EXPECT_TRUE(WqGetElementTypeName(99) == L"Unknown");
    EXPECT_TRUE(WqGetElementTypeName(-1) == L"Unknown");
}

TEST(WqElementType, FaceListsPerType)
{
    // The bottom face is listed as 0, 3, 2, 1, so, like the other faces, it runs counter-clockwise
    // when seen from outside.
    const Faces hex = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {0, 4, 7, 3}};
    // Quadratic faces alternate corner and mid-side nodes. For example, Triangle_6 goes 0, 3, 1,
    // 4, 2, 5, with node 3 between corners 0 and 1. Quad_9's face leaves out its centre node 8.
    const std::map<int, Faces> expected = {
        {WQFEM_ELEM_TRIANGLE, {{0, 1, 2}}},
        {WQFEM_ELEM_TRIANGLE_6, {{0, 3, 1, 4, 2, 5}}},
        {WQFEM_ELEM_QUAD, {{0, 1, 2, 3}}},
        {WQFEM_ELEM_SHELL, {{0, 1, 2, 3}}},
        {WQFEM_ELEM_RIGID_SHELL, {{0, 1, 2, 3}}},
        {WQFEM_ELEM_QUAD_8, {{0, 4, 1, 5, 2, 6, 3, 7}}},
        {WQFEM_ELEM_QUAD_9, {{0, 4, 1, 5, 2, 6, 3, 7}}},
        {WQFEM_ELEM_TETRAHEDRON, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}},
        {WQFEM_ELEM_TETRAHEDRON_10,
         {{0, 6, 2, 5, 1, 4}, {0, 4, 1, 8, 3, 7}, {1, 5, 2, 9, 3, 8}, {0, 7, 3, 9, 2, 6}}},
        {WQFEM_ELEM_HEXAHEDRON, hex},
        {WQFEM_ELEM_BRICK, hex},
        {WQFEM_ELEM_THICK_SHELL, hex},
        {WQFEM_ELEM_HEXAHEDRON_20,
         {{0, 11, 3, 10, 2, 9, 1, 8},
          {4, 12, 5, 13, 6, 14, 7, 15},
          {0, 8, 1, 17, 5, 12, 4, 16},
          {1, 9, 2, 18, 6, 13, 5, 17},
          {2, 10, 3, 19, 7, 14, 6, 18},
          {0, 16, 4, 15, 7, 19, 3, 11}}},
        {WQFEM_ELEM_PENTAHEDRON, {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}}},
        {WQFEM_ELEM_PENTAHEDRON_15,
         {{0, 8, 2, 7, 1, 6},
          {3, 9, 4, 10, 5, 11},
          {0, 6, 1, 13, 4, 9, 3, 12},
          {1, 7, 2, 14, 5, 10, 4, 13},
          {0, 12, 3, 11, 5, 14, 2, 8}}},
        {WQFEM_ELEM_PYRAMID, {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {0, 4, 3}}},
        {WQFEM_ELEM_PYRAMID_13,
         {{0, 8, 3, 7, 2, 6, 1, 5}, {0, 5, 1, 10, 4, 9}, {1, 6, 2, 11, 4, 10}, {2, 7, 3, 12, 4, 11}, {0, 9, 4, 12, 3, 8}}},
    };
    // Every type missing from expected must have no faces and a null faces pointer. These are the
    // beams, the point, the polyhedron, Unknown and NULL.
    for (int t = 0; t < WQFEM_ELEM_TYPE_COUNT; ++t) {
        auto it = expected.find(t);
        if (it == expected.end()) {
            EXPECT_TRUE(FacesOf(t).empty()) << t;
            EXPECT_EQ(WqFEMElementTypeTable[t].faces, nullptr) << t;
        } else {
            EXPECT_EQ(FacesOf(t), it->second) << WqFEMElementTypeTable[t].name;
        }
    }
    // 255 and indices at or above the face count are no faces.
    EXPECT_EQ(WqGetElementFaceNodes(WQFEM_ELEM_HEXAHEDRON, WQFEM_NO_FACE), nullptr);
    EXPECT_EQ(WqGetElementFaceNodeCount(WQFEM_ELEM_HEXAHEDRON, 6), 0);
    EXPECT_EQ(WqGetElementFace(WQFEM_ELEM_TETRAHEDRON, -1), nullptr);
    // Type 23 is one past the last id.
    EXPECT_EQ(WqGetElementFace(23, 0), nullptr);
    EXPECT_EQ(WqGetElementFaceCount(-3), 0);
}

TEST(WqElementType, VolumeFacesPointOutward)
{
    // Each face's corner nodes, taken counter-clockwise, give a normal pointing away
    // from the element's centre. Quadratic faces list corners at every second entry,
    // and those must be the faces of the matching linear type (its corner faces).
    const std::map<int, int> linearOf = {
        {WQFEM_ELEM_TETRAHEDRON, WQFEM_ELEM_TETRAHEDRON},   {WQFEM_ELEM_TETRAHEDRON_10, WQFEM_ELEM_TETRAHEDRON},
        {WQFEM_ELEM_HEXAHEDRON, WQFEM_ELEM_HEXAHEDRON},     {WQFEM_ELEM_HEXAHEDRON_20, WQFEM_ELEM_HEXAHEDRON},
        {WQFEM_ELEM_BRICK, WQFEM_ELEM_HEXAHEDRON},          {WQFEM_ELEM_THICK_SHELL, WQFEM_ELEM_HEXAHEDRON},
        {WQFEM_ELEM_PENTAHEDRON, WQFEM_ELEM_PENTAHEDRON},   {WQFEM_ELEM_PENTAHEDRON_15, WQFEM_ELEM_PENTAHEDRON},
        {WQFEM_ELEM_PYRAMID, WQFEM_ELEM_PYRAMID},           {WQFEM_ELEM_PYRAMID_13, WQFEM_ELEM_PYRAMID},
    };
    for (const auto& [type, linear] : linearOf) {
        const WqFEMElementTypeInfo& info = WqFEMElementTypeTable[type];
        // For quadratic types the corners are the even positions of each face list. For example,
        // the Tetrahedron_10 face 0, 6, 2, 5, 1, 4 reduces to 0, 2, 1.
        const bool quadratic = info.nodeCount > info.cornerNodeCount;
        const std::vector<P>& c = kCorners.at(linear);
        P centre{0, 0, 0};
        for (const P& p : c)
            for (int k = 0; k < 3; ++k)
                centre[k] += p[k] / c.size();
        for (int f = 0; f < info.faceCount; ++f) {
            std::vector<int> face = FaceOf(type, f);
            std::vector<int> corners;
            for (size_t i = 0; i < face.size(); i += quadratic ? 2 : 1)
                corners.push_back(face[i]);
            // The stored corner face must match the corner subsequence drawn from the full face,
            // node for node.
            const WqFEMFaceRecord& cf = info.cornerFaces[f];
            ASSERT_EQ(static_cast<size_t>(cf.nodeCount), corners.size()) << info.name << " face " << f;
            for (size_t i = 0; i < corners.size(); ++i)
                EXPECT_EQ(cf.nodes[i], corners[i]) << info.name << " face " << f;
            // Newell normal of the corner polygon.
            P n{0, 0, 0}, fc{0, 0, 0};
            for (size_t i = 0; i < corners.size(); ++i) {
                const P& a = c.at(corners[i]);
                const P& b = c.at(corners[(i + 1) % corners.size()]);
                // Newell's sums of edge cross terms give a polygon normal even for a quad that is
                // not quite planar. For the hexahedron bottom face 0, 3, 2, 1, only the edge 3 to
                // 2 adds to z: (0 - 1) * (1 + 1) = -2. The normal points down.
                n[0] += (a[1] - b[1]) * (a[2] + b[2]);
                n[1] += (a[2] - b[2]) * (a[0] + b[0]);
                n[2] += (a[0] - b[0]) * (a[1] + b[1]);
                for (int k = 0; k < 3; ++k)
                    fc[k] += a[k] / corners.size();
            }
            // A positive dot product means the normal points from the element centre toward the
            // face. For that bottom face, the face centre (0.5, 0.5, 0) minus the element centre
            // (0.5, 0.5, 0.5) gives z = -0.5, so the dot is -2 * -0.5 = 1.
            const double dot = n[0] * (fc[0] - centre[0]) + n[1] * (fc[1] - centre[1]) + n[2] * (fc[2] - centre[2]);
            EXPECT_GT(dot, 0.0) << info.name << " face " << f;
        }
    }
}

TEST(WqElementType, EdgesAndTessellationStayInsideTheElement)
{
    int triangles = 0;
    for (int t = 0; t < WQFEM_ELEM_TYPE_COUNT; ++t) {
        const WqFEMElementTypeInfo& info = WqFEMElementTypeTable[t];
        for (int e = 0; e < info.edgeCount; ++e) {
            // Edges may join only corner nodes. The bound for Beam_3 is raised by one, so its edge
            // may use node 2.
            EXPECT_LT(info.edges[e][0], info.cornerNodeCount + (t == WQFEM_ELEM_BEAM_3 ? 1 : 0)) << info.name;
            EXPECT_LT(info.edges[e][1], info.cornerNodeCount + (t == WQFEM_ELEM_BEAM_3 ? 1 : 0)) << info.name;
        }
        for (int f = 0; f < info.faceCount; ++f)
            for (int i = 0; i < info.faces[f].nodeCount; ++i)
                EXPECT_LT(info.faces[f].nodes[i], info.nodeCount) << info.name;
        for (int r = 0; r < info.triangleCount; ++r) {
            const WqFEMTessellationRecord& rec = info.tessellation[r];
            // For a type with no faces the bound drops to 0, so any tessellation record on such a
            // type fails.
            EXPECT_LT(rec.sourceFace, info.faceCount == 0 ? 0 : info.faceCount) << info.name;
            for (int i = 0; i < rec.vertexCount; ++i)
                EXPECT_LT(rec.nodes[i], info.nodeCount) << info.name;
        }
        triangles += info.triangleCount;
    }
    // The triangle total summed over every type in the table.
    EXPECT_EQ(triangles, 183);
    // Quad_9's centre node appears only in its tessellation.
    const WqFEMElementTypeInfo& q9 = WqFEMElementTypeTable[WQFEM_ELEM_QUAD_9];
    // Node 8 is absent from Quad_9's face list, so it counts as covered only if some triangle uses
    // it.
    bool centre = false;
    for (int r = 0; r < q9.triangleCount; ++r)
        for (int i = 0; i < 3; ++i)
            centre = centre || q9.tessellation[r].nodes[i] == 8;
    EXPECT_TRUE(centre);
    // The hexahedron edge list, in its order.
    const int hexEdges[12][2] = {{1, 5}, {0, 1}, {0, 4}, {0, 3}, {1, 2}, {2, 6},
                                 {5, 6}, {4, 5}, {4, 7}, {3, 7}, {6, 7}, {2, 3}};
    // The expected list is checked against Thick shell's row, so that type's edges must follow
    // this exact order.
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(WqFEMElementTypeTable[WQFEM_ELEM_THICK_SHELL].edges[e][0], hexEdges[e][0]);
        EXPECT_EQ(WqFEMElementTypeTable[WQFEM_ELEM_THICK_SHELL].edges[e][1], hexEdges[e][1]);
    }
    // Pins the first Pyramid_13 triangle: it comes from face 0 and uses nodes 1, 5 and 6.
    const WqFEMTessellationRecord& first = WqFEMElementTypeTable[WQFEM_ELEM_PYRAMID_13].tessellation[0];
    EXPECT_EQ(first.sourceFace, 0);
    EXPECT_EQ(first.nodes[0], 1);
    EXPECT_EQ(first.nodes[1], 5);
    EXPECT_EQ(first.nodes[2], 6);
}

} // namespace wq_element_type_test
