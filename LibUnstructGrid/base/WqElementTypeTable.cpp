// The element type table: for each of the 23 element types its node counts, faces (local
// node numbers in the order that gives their orientation), edges and tessellation.
// Transcribed exactly; every list is used as given.
#include "LibUnstructGrid/base/WqElementType.h"

namespace {

// An edge is a pair of local node numbers. The beam has one edge, from node 0 to node 1.
const unsigned char kBeamEdges[1][2] = {{0, 1}};
// A tessellation record holds a face index (-1 where the type has no face array), then the number
// of node slots in use, then eight slots of local node numbers with the unused slots left 0. A
// beam is one two-node segment.
const WqFEMTessellationRecord kBeamTessellation[1] = {
    {-1, 2, {0, 1, 0, 0, 0, 0, 0, 0}},
};

// The Beam_3 edge joins nodes 0 and 2, so its ends are 0 and 2 and node 1 lies between them.
const unsigned char kBeam3Edges[1][2] = {{0, 2}};
// There are two segments, 0-1 and 1-2, so the middle node is part of what is drawn.
const WqFEMTessellationRecord kBeam3Tessellation[2] = {
    {-1, 2, {0, 1, 0, 0, 0, 0, 0, 0}},
    {-1, 2, {1, 2, 0, 0, 0, 0, 0, 0}},
};

// A face record is its node count followed by its nodes in winding order. A planar type has a
// single face, index 0.
const WqFEMFaceRecord kTriangleFaces[1] = {
    {3, {0, 1, 2}},
};
// The edges go round the triangle in the face's order, and the last edge closes back to node 0.
const unsigned char kTriangleEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
// The one triangle repeats the face with the same winding.
const WqFEMTessellationRecord kTriangleTessellation[1] = {
    {0, 3, {0, 1, 2, 0, 0, 0, 0, 0}},
};

// Corners 0, 1 and 2 alternate with nodes 3, 4 and 5. Each of those lies between the corners
// beside it (3 between 0 and 1), which is how the tessellation below uses them.
const WqFEMFaceRecord kTriangle6Faces[1] = {
    {6, {0, 3, 1, 4, 2, 5}},
};
// The edges name only corner nodes and are identical to the linear triangle's. The in-between
// nodes appear only in the face and tessellation lists.
const unsigned char kTriangle6Edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
// There are four triangles: one cut off at each corner and the middle one 3-4-5, all with the
// face's winding.
const WqFEMTessellationRecord kTriangle6Tessellation[4] = {
    {0, 3, {0, 3, 5, 0, 0, 0, 0, 0}},
    {0, 3, {3, 1, 4, 0, 0, 0, 0, 0}},
    {0, 3, {4, 2, 5, 0, 0, 0, 0, 0}},
    {0, 3, {3, 4, 5, 0, 0, 0, 0, 0}},
};

const WqFEMFaceRecord kQuadFaces[1] = {
    {4, {0, 1, 2, 3}},
};
const unsigned char kQuadEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// The quad is split along the diagonal 0-2 into two triangles that keep the face's winding.
const WqFEMTessellationRecord kQuadTessellation[2] = {
    {0, 3, {0, 1, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 3, 0, 0, 0, 0, 0}},
};

// This follows the same alternation as Triangle_6: corners 0 to 3, with 4 to 7 each between two
// neighbouring corners.
const WqFEMFaceRecord kQuad8Faces[1] = {
    {8, {0, 4, 1, 5, 2, 6, 3, 7}},
};
const unsigned char kQuad8Edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// There are six triangles: four cut off at the corners, then the inner quad 4-5-6-7 split along
// 5-7.
const WqFEMTessellationRecord kQuad8Tessellation[6] = {
    {0, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {0, 3, {4, 1, 5, 0, 0, 0, 0, 0}},
    {0, 3, {5, 2, 6, 0, 0, 0, 0, 0}},
    {0, 3, {6, 3, 7, 0, 0, 0, 0, 0}},
    {0, 3, {4, 5, 7, 0, 0, 0, 0, 0}},
    {0, 3, {5, 6, 7, 0, 0, 0, 0, 0}},
};

// Only eight nodes are listed. Node 8 is in no face or edge and is used only by the tessellation.
const WqFEMFaceRecord kQuad9Faces[1] = {
    {8, {0, 4, 1, 5, 2, 6, 3, 7}},
};
const unsigned char kQuad9Edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// The four corner triangles match Quad_8. The inner quad is then fanned into four triangles around
// node 8 instead of being split along one diagonal.
const WqFEMTessellationRecord kQuad9Tessellation[8] = {
    {0, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {0, 3, {4, 1, 5, 0, 0, 0, 0, 0}},
    {0, 3, {5, 2, 6, 0, 0, 0, 0, 0}},
    {0, 3, {6, 3, 7, 0, 0, 0, 0, 0}},
    {0, 3, {4, 8, 7, 0, 0, 0, 0, 0}},
    {0, 3, {4, 5, 8, 0, 0, 0, 0, 0}},
    {0, 3, {5, 6, 8, 0, 0, 0, 0, 0}},
    {0, 3, {6, 7, 8, 0, 0, 0, 0, 0}},
};

// A face's winding is set only by the order of its nodes here, and the tessellation copies that
// order.
const WqFEMFaceRecord kTetrahedronFaces[4] = {
    {3, {0, 2, 1}},
    {3, {0, 1, 3}},
    {3, {1, 2, 3}},
    {3, {0, 3, 2}},
};
// These are the six corner pairs in a fixed order that is not sorted by node number.
// Tetrahedron_10 reuses exactly this list.
const unsigned char kTetrahedronEdges[6][2] = {{0, 3}, {0, 1}, {1, 3}, {1, 2}, {0, 2}, {2, 3}};
// Each face is already a triangle, so each record copies its face with the face index in front.
const WqFEMTessellationRecord kTetrahedronTessellation[4] = {
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {0, 1, 3, 0, 0, 0, 0, 0}},
    {2, 3, {1, 2, 3, 0, 0, 0, 0, 0}},
    {3, 3, {0, 3, 2, 0, 0, 0, 0, 0}},
};

// Each face's corners follow the linear tetrahedron's face in the same order, with the in-between
// nodes inserted. For example, face 0, 0-2-1, becomes 0-6-2-5-1-4.
const WqFEMFaceRecord kTetrahedron10Faces[4] = {
    {6, {0, 6, 2, 5, 1, 4}},
    {6, {0, 4, 1, 8, 3, 7}},
    {6, {1, 5, 2, 9, 3, 8}},
    {6, {0, 7, 3, 9, 2, 6}},
};
const unsigned char kTetrahedron10Edges[6][2] = {{0, 3}, {0, 1}, {1, 3}, {1, 2}, {0, 2}, {2, 3}};
// There are four triangles per face, 16 in all, grouped by face: three corner triangles and one
// middle one. For example, face 0 gives 0-6-4, 6-5-4, 6-2-5 and 4-5-1.
const WqFEMTessellationRecord kTetrahedron10Tessellation[16] = {
    {0, 3, {0, 6, 4, 0, 0, 0, 0, 0}},
    {0, 3, {6, 5, 4, 0, 0, 0, 0, 0}},
    {0, 3, {6, 2, 5, 0, 0, 0, 0, 0}},
    {0, 3, {4, 5, 1, 0, 0, 0, 0, 0}},
    {1, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {1, 3, {4, 8, 7, 0, 0, 0, 0, 0}},
    {1, 3, {4, 1, 8, 0, 0, 0, 0, 0}},
    {1, 3, {7, 8, 3, 0, 0, 0, 0, 0}},
    {2, 3, {1, 5, 8, 0, 0, 0, 0, 0}},
    {2, 3, {5, 9, 8, 0, 0, 0, 0, 0}},
    {2, 3, {5, 2, 9, 0, 0, 0, 0, 0}},
    {2, 3, {8, 9, 3, 0, 0, 0, 0, 0}},
    {3, 3, {2, 6, 9, 0, 0, 0, 0, 0}},
    {3, 3, {6, 7, 9, 0, 0, 0, 0, 0}},
    {3, 3, {6, 0, 7, 0, 0, 0, 0, 0}},
    {3, 3, {9, 7, 3, 0, 0, 0, 0, 0}},
};

// Face 0 (0-3-2-1) and face 1 (4-5-6-7) run in opposite directions over corresponding corners, so
// each face's orientation comes from its own listing.
const WqFEMFaceRecord kHexahedronFaces[6] = {
    {4, {0, 3, 2, 1}},
    {4, {4, 5, 6, 7}},
    {4, {0, 1, 5, 4}},
    {4, {1, 2, 6, 5}},
    {4, {2, 3, 7, 6}},
    {4, {0, 4, 7, 3}},
};
// There are twelve corner-to-corner edges in a fixed, unsorted order. Hexahedron_20, Brick and
// Thickshell carry identical lists.
const unsigned char kHexahedronEdges[12][2] = {{1, 5}, {0, 1}, {0, 4}, {0, 3}, {1, 2}, {2, 6}, {5, 6}, {4, 5}, {4, 7}, {3, 7}, {6, 7}, {2, 3}};
// Each quad face becomes two triangles that share the diagonal from the face's first node to its
// third. For example, face 0, 0-3-2-1, gives 0-3-2 and 0-2-1.
const WqFEMTessellationRecord kHexahedronTessellation[12] = {
    {0, 3, {0, 3, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {4, 5, 6, 0, 0, 0, 0, 0}},
    {1, 3, {4, 6, 7, 0, 0, 0, 0, 0}},
    {2, 3, {0, 1, 5, 0, 0, 0, 0, 0}},
    {2, 3, {0, 5, 4, 0, 0, 0, 0, 0}},
    {3, 3, {1, 2, 6, 0, 0, 0, 0, 0}},
    {3, 3, {1, 6, 5, 0, 0, 0, 0, 0}},
    {4, 3, {2, 3, 7, 0, 0, 0, 0, 0}},
    {4, 3, {2, 7, 6, 0, 0, 0, 0, 0}},
    {5, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {5, 3, {0, 7, 3, 0, 0, 0, 0, 0}},
};

// The eight-node faces insert the in-between nodes into the hexahedron's faces in corner order.
// For example, face 0, 0-3-2-1, becomes 0-11-3-10-2-9-1-8.
const WqFEMFaceRecord kHexahedron20Faces[6] = {
    {8, {0, 11, 3, 10, 2, 9, 1, 8}},
    {8, {4, 12, 5, 13, 6, 14, 7, 15}},
    {8, {0, 8, 1, 17, 5, 12, 4, 16}},
    {8, {1, 9, 2, 18, 6, 13, 5, 17}},
    {8, {2, 10, 3, 19, 7, 14, 6, 18}},
    {8, {0, 16, 4, 15, 7, 19, 3, 11}},
};
const unsigned char kHexahedron20Edges[12][2] = {{1, 5}, {0, 1}, {0, 4}, {0, 3}, {1, 2}, {2, 6}, {5, 6}, {4, 5}, {4, 7}, {3, 7}, {6, 7}, {2, 3}};
// There are six triangles per face, 36 in all. Four are cut off at the corners and two cover the
// inner quad (11-10-9-8 on face 0), all in the face's winding.
const WqFEMTessellationRecord kHexahedron20Tessellation[36] = {
    {0, 3, {3, 10, 11, 0, 0, 0, 0, 0}},
    {0, 3, {10, 9, 11, 0, 0, 0, 0, 0}},
    {0, 3, {10, 2, 9, 0, 0, 0, 0, 0}},
    {0, 3, {11, 8, 0, 0, 0, 0, 0, 0}},
    {0, 3, {11, 9, 8, 0, 0, 0, 0, 0}},
    {0, 3, {8, 9, 1, 0, 0, 0, 0, 0}},
    {1, 3, {4, 12, 15, 0, 0, 0, 0, 0}},
    {1, 3, {12, 13, 15, 0, 0, 0, 0, 0}},
    {1, 3, {12, 5, 13, 0, 0, 0, 0, 0}},
    {1, 3, {15, 14, 7, 0, 0, 0, 0, 0}},
    {1, 3, {15, 13, 14, 0, 0, 0, 0, 0}},
    {1, 3, {14, 13, 6, 0, 0, 0, 0, 0}},
    {2, 3, {0, 8, 16, 0, 0, 0, 0, 0}},
    {2, 3, {8, 17, 16, 0, 0, 0, 0, 0}},
    {2, 3, {8, 1, 17, 0, 0, 0, 0, 0}},
    {2, 3, {16, 12, 4, 0, 0, 0, 0, 0}},
    {2, 3, {16, 17, 12, 0, 0, 0, 0, 0}},
    {2, 3, {12, 17, 5, 0, 0, 0, 0, 0}},
    {3, 3, {1, 9, 17, 0, 0, 0, 0, 0}},
    {3, 3, {9, 18, 17, 0, 0, 0, 0, 0}},
    {3, 3, {9, 2, 18, 0, 0, 0, 0, 0}},
    {3, 3, {17, 13, 5, 0, 0, 0, 0, 0}},
    {3, 3, {17, 18, 13, 0, 0, 0, 0, 0}},
    {3, 3, {13, 18, 6, 0, 0, 0, 0, 0}},
    {4, 3, {2, 10, 18, 0, 0, 0, 0, 0}},
    {4, 3, {10, 19, 18, 0, 0, 0, 0, 0}},
    {4, 3, {10, 3, 19, 0, 0, 0, 0, 0}},
    {4, 3, {18, 14, 6, 0, 0, 0, 0, 0}},
    {4, 3, {18, 19, 14, 0, 0, 0, 0, 0}},
    {4, 3, {14, 19, 7, 0, 0, 0, 0, 0}},
    {5, 3, {3, 11, 19, 0, 0, 0, 0, 0}},
    {5, 3, {11, 16, 19, 0, 0, 0, 0, 0}},
    {5, 3, {11, 0, 16, 0, 0, 0, 0, 0}},
    {5, 3, {19, 15, 7, 0, 0, 0, 0, 0}},
    {5, 3, {19, 16, 15, 0, 0, 0, 0, 0}},
    {5, 3, {15, 16, 4, 0, 0, 0, 0, 0}},
};

// There are two triangular end faces followed by three quad sides, so the face records differ in
// node count.
const WqFEMFaceRecord kPentahedronFaces[5] = {
    {3, {0, 2, 1}},
    {3, {3, 4, 5}},
    {4, {0, 1, 4, 3}},
    {4, {1, 2, 5, 4}},
    {4, {0, 3, 5, 2}},
};
// There are nine edges: three on each end triangle, plus three joining node k to node k+3.
const unsigned char kPentahedronEdges[9][2] = {{1, 4}, {0, 1}, {0, 3}, {0, 2}, {1, 2}, {2, 5}, {4, 5}, {3, 4}, {3, 5}};
// Each end face gives one triangle and each quad side gives two, so 2 + 3×2 = 8.
const WqFEMTessellationRecord kPentahedronTessellation[8] = {
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {3, 4, 5, 0, 0, 0, 0, 0}},
    {2, 3, {0, 1, 4, 0, 0, 0, 0, 0}},
    {2, 3, {0, 4, 3, 0, 0, 0, 0, 0}},
    {3, 3, {1, 2, 5, 0, 0, 0, 0, 0}},
    {3, 3, {1, 5, 4, 0, 0, 0, 0, 0}},
    {4, 3, {0, 3, 5, 0, 0, 0, 0, 0}},
    {4, 3, {0, 5, 2, 0, 0, 0, 0, 0}},
};

// The corners follow the linear pentahedron's faces with in-between nodes inserted, giving six
// nodes on each end and eight on each side.
const WqFEMFaceRecord kPentahedron15Faces[5] = {
    {6, {0, 8, 2, 7, 1, 6}},
    {6, {3, 9, 4, 10, 5, 11}},
    {8, {0, 6, 1, 13, 4, 9, 3, 12}},
    {8, {1, 7, 2, 14, 5, 10, 4, 13}},
    {8, {0, 12, 3, 11, 5, 14, 2, 8}},
};
const unsigned char kPentahedron15Edges[9][2] = {{1, 4}, {0, 1}, {0, 3}, {0, 2}, {1, 2}, {2, 5}, {4, 5}, {3, 4}, {3, 5}};
// Each six-node end gives four triangles and each eight-node side gives six, so 2×4 + 3×6 = 26.
const WqFEMTessellationRecord kPentahedron15Tessellation[26] = {
    {0, 3, {0, 8, 6, 0, 0, 0, 0, 0}},
    {0, 3, {8, 7, 6, 0, 0, 0, 0, 0}},
    {0, 3, {8, 2, 7, 0, 0, 0, 0, 0}},
    {0, 3, {6, 7, 1, 0, 0, 0, 0, 0}},
    {1, 3, {5, 11, 10, 0, 0, 0, 0, 0}},
    {1, 3, {11, 9, 10, 0, 0, 0, 0, 0}},
    {1, 3, {11, 3, 9, 0, 0, 0, 0, 0}},
    {1, 3, {10, 9, 4, 0, 0, 0, 0, 0}},
    {2, 3, {0, 6, 12, 0, 0, 0, 0, 0}},
    {2, 3, {6, 1, 13, 0, 0, 0, 0, 0}},
    {2, 3, {12, 6, 9, 0, 0, 0, 0, 0}},
    {2, 3, {6, 13, 9, 0, 0, 0, 0, 0}},
    {2, 3, {12, 9, 3, 0, 0, 0, 0, 0}},
    {2, 3, {9, 13, 4, 0, 0, 0, 0, 0}},
    {3, 3, {1, 7, 13, 0, 0, 0, 0, 0}},
    {3, 3, {7, 2, 14, 0, 0, 0, 0, 0}},
    {3, 3, {13, 7, 10, 0, 0, 0, 0, 0}},
    {3, 3, {7, 14, 10, 0, 0, 0, 0, 0}},
    {3, 3, {13, 10, 4, 0, 0, 0, 0, 0}},
    {3, 3, {10, 14, 5, 0, 0, 0, 0, 0}},
    {4, 3, {2, 8, 14, 0, 0, 0, 0, 0}},
    {4, 3, {8, 0, 12, 0, 0, 0, 0, 0}},
    {4, 3, {14, 8, 11, 0, 0, 0, 0, 0}},
    {4, 3, {8, 12, 11, 0, 0, 0, 0, 0}},
    {4, 3, {14, 11, 5, 0, 0, 0, 0, 0}},
    {4, 3, {11, 12, 3, 0, 0, 0, 0, 0}},
};

// Brick has its own arrays, with contents identical to the hexahedron's faces, edges and
// tessellation.
const WqFEMFaceRecord kBrickFaces[6] = {
    {4, {0, 3, 2, 1}},
    {4, {4, 5, 6, 7}},
    {4, {0, 1, 5, 4}},
    {4, {1, 2, 6, 5}},
    {4, {2, 3, 7, 6}},
    {4, {0, 4, 7, 3}},
};
const unsigned char kBrickEdges[12][2] = {{1, 5}, {0, 1}, {0, 4}, {0, 3}, {1, 2}, {2, 6}, {5, 6}, {4, 5}, {4, 7}, {3, 7}, {6, 7}, {2, 3}};
const WqFEMTessellationRecord kBrickTessellation[12] = {
    {0, 3, {0, 3, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {4, 5, 6, 0, 0, 0, 0, 0}},
    {1, 3, {4, 6, 7, 0, 0, 0, 0, 0}},
    {2, 3, {0, 1, 5, 0, 0, 0, 0, 0}},
    {2, 3, {0, 5, 4, 0, 0, 0, 0, 0}},
    {3, 3, {1, 2, 6, 0, 0, 0, 0, 0}},
    {3, 3, {1, 6, 5, 0, 0, 0, 0, 0}},
    {4, 3, {2, 3, 7, 0, 0, 0, 0, 0}},
    {4, 3, {2, 7, 6, 0, 0, 0, 0, 0}},
    {5, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {5, 3, {0, 7, 3, 0, 0, 0, 0, 0}},
};

// Thickshell likewise repeats the hexahedron's lists in arrays of its own.
const WqFEMFaceRecord kThickshellFaces[6] = {
    {4, {0, 3, 2, 1}},
    {4, {4, 5, 6, 7}},
    {4, {0, 1, 5, 4}},
    {4, {1, 2, 6, 5}},
    {4, {2, 3, 7, 6}},
    {4, {0, 4, 7, 3}},
};
const unsigned char kThickshellEdges[12][2] = {{1, 5}, {0, 1}, {0, 4}, {0, 3}, {1, 2}, {2, 6}, {5, 6}, {4, 5}, {4, 7}, {3, 7}, {6, 7}, {2, 3}};
const WqFEMTessellationRecord kThickshellTessellation[12] = {
    {0, 3, {0, 3, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {4, 5, 6, 0, 0, 0, 0, 0}},
    {1, 3, {4, 6, 7, 0, 0, 0, 0, 0}},
    {2, 3, {0, 1, 5, 0, 0, 0, 0, 0}},
    {2, 3, {0, 5, 4, 0, 0, 0, 0, 0}},
    {3, 3, {1, 2, 6, 0, 0, 0, 0, 0}},
    {3, 3, {1, 6, 5, 0, 0, 0, 0, 0}},
    {4, 3, {2, 3, 7, 0, 0, 0, 0, 0}},
    {4, 3, {2, 7, 6, 0, 0, 0, 0, 0}},
    {5, 3, {0, 4, 7, 0, 0, 0, 0, 0}},
    {5, 3, {0, 7, 3, 0, 0, 0, 0, 0}},
};

// Shell and RigidShell repeat the quad's face, its edges and its two-triangle split.
const WqFEMFaceRecord kShellFaces[1] = {
    {4, {0, 1, 2, 3}},
};
const unsigned char kShellEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
const WqFEMTessellationRecord kShellTessellation[2] = {
    {0, 3, {0, 1, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 3, 0, 0, 0, 0, 0}},
};

const WqFEMFaceRecord kRigidShellFaces[1] = {
    {4, {0, 1, 2, 3}},
};
const unsigned char kRigidShellEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
const WqFEMTessellationRecord kRigidShellTessellation[2] = {
    {0, 3, {0, 1, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 3, 0, 0, 0, 0, 0}},
};

// A point has no faces or edges. Its one record is a single node with face index -1.
const WqFEMTessellationRecord kPointTessellation[1] = {
    {-1, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// Face 0 is the four-corner base 0-3-2-1, and node 4 belongs to all four triangular faces.
const WqFEMFaceRecord kPyramidFaces[5] = {
    {4, {0, 3, 2, 1}},
    {3, {0, 1, 4}},
    {3, {1, 2, 4}},
    {3, {2, 3, 4}},
    {3, {0, 4, 3}},
};
// The four base edges come first, then the four edges joining each base corner to node 4.
const unsigned char kPyramidEdges[8][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
// The base is split into two triangles and each side is kept whole, so 2 + 4 = 6.
const WqFEMTessellationRecord kPyramidTessellation[6] = {
    {0, 3, {0, 3, 2, 0, 0, 0, 0, 0}},
    {0, 3, {0, 2, 1, 0, 0, 0, 0, 0}},
    {1, 3, {0, 1, 4, 0, 0, 0, 0, 0}},
    {2, 3, {1, 2, 4, 0, 0, 0, 0, 0}},
    {3, 3, {2, 3, 4, 0, 0, 0, 0, 0}},
    {4, 3, {0, 4, 3, 0, 0, 0, 0, 0}},
};

// The in-between nodes are inserted into the linear pyramid's faces. For example, the base 0-3-2-1
// becomes 0-8-3-7-2-6-1-5.
const WqFEMFaceRecord kPyramid13Faces[5] = {
    {8, {0, 8, 3, 7, 2, 6, 1, 5}},
    {6, {0, 5, 1, 10, 4, 9}},
    {6, {1, 6, 2, 11, 4, 10}},
    {6, {2, 7, 3, 12, 4, 11}},
    {6, {0, 9, 4, 12, 3, 8}},
};
const unsigned char kPyramid13Edges[8][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
// The eight-node base gives six triangles and each six-node side gives four, so 6 + 4×4 = 22.
const WqFEMTessellationRecord kPyramid13Tessellation[22] = {
    {0, 3, {1, 5, 6, 0, 0, 0, 0, 0}},
    {0, 3, {5, 8, 6, 0, 0, 0, 0, 0}},
    {0, 3, {5, 0, 8, 0, 0, 0, 0, 0}},
    {0, 3, {6, 7, 2, 0, 0, 0, 0, 0}},
    {0, 3, {6, 8, 7, 0, 0, 0, 0, 0}},
    {0, 3, {7, 8, 3, 0, 0, 0, 0, 0}},
    {1, 3, {0, 5, 9, 0, 0, 0, 0, 0}},
    {1, 3, {5, 10, 9, 0, 0, 0, 0, 0}},
    {1, 3, {5, 1, 10, 0, 0, 0, 0, 0}},
    {1, 3, {9, 10, 4, 0, 0, 0, 0, 0}},
    {2, 3, {1, 6, 10, 0, 0, 0, 0, 0}},
    {2, 3, {6, 11, 10, 0, 0, 0, 0, 0}},
    {2, 3, {6, 2, 11, 0, 0, 0, 0, 0}},
    {2, 3, {10, 11, 4, 0, 0, 0, 0, 0}},
    {3, 3, {2, 7, 11, 0, 0, 0, 0, 0}},
    {3, 3, {7, 12, 11, 0, 0, 0, 0, 0}},
    {3, 3, {7, 3, 12, 0, 0, 0, 0, 0}},
    {3, 3, {11, 12, 4, 0, 0, 0, 0, 0}},
    {4, 3, {3, 8, 12, 0, 0, 0, 0, 0}},
    {4, 3, {8, 9, 12, 0, 0, 0, 0, 0}},
    {4, 3, {8, 0, 9, 0, 0, 0, 0, 0}},
    {4, 3, {12, 9, 4, 0, 0, 0, 0, 0}},
};




}  // namespace

// There is one row per type, its first number equal to its position. In every row with lists, the
// 4th, 6th and 8th numbers equal the lengths of its tessellation, face and edge arrays. The second
// face pointer differs from the first only for the quadratic types, where it is the linear type's
// faces. Since the array is sized by WQFEM_ELEM_TYPE_COUNT, extra initialisers fail to compile and
// missing rows are zeroed.
const WqFEMElementTypeInfo WqFEMElementTypeTable[WQFEM_ELEM_TYPE_COUNT] = {
    {0, 2, 2, 1, 2, 0, 0, 1, 0, "Beam", "%BEAMS", kBeamTessellation, nullptr, nullptr, kBeamEdges},
    {1, 3, 2, 2, 4, 0, 0, 1, 0, "Beam_3", "%BEAMS_3", kBeam3Tessellation, nullptr, nullptr, kBeam3Edges},
    {2, 3, 3, 1, 3, 1, 3, 3, 0, "Triangle", "%TRIANGLES", kTriangleTessellation, kTriangleFaces, kTriangleFaces, kTriangleEdges},
    {3, 6, 3, 4, 12, 1, 6, 3, 0, "Triangle_6", "%TRIANGLES_6", kTriangle6Tessellation, kTriangle6Faces, kTriangleFaces, kTriangle6Edges},
    {4, 4, 4, 2, 4, 1, 4, 4, 0, "Quad", "%QUADS", kQuadTessellation, kQuadFaces, kQuadFaces, kQuadEdges},
    {5, 8, 4, 6, 18, 1, 8, 4, 0, "Quad_8", "%QUADS_8", kQuad8Tessellation, kQuad8Faces, kQuadFaces, kQuad8Edges},
    {6, 9, 4, 8, 24, 1, 8, 4, 0, "Quad_9", "%QUADS_9", kQuad9Tessellation, kQuad9Faces, kQuadFaces, kQuad9Edges},
    {7, 4, 4, 4, 12, 4, 12, 6, 1, "Tetrahedron", "%TETRAHEDRONS", kTetrahedronTessellation, kTetrahedronFaces, kTetrahedronFaces, kTetrahedronEdges},
    {8, 10, 4, 16, 24, 4, 24, 6, 1, "Tetrahedron_10", "%TETRAHEDRONS_10", kTetrahedron10Tessellation, kTetrahedron10Faces, kTetrahedronFaces, kTetrahedron10Edges},
    {9, 8, 8, 12, 24, 6, 24, 12, 1, "Hexahedron", "%HEXAHEDRONS", kHexahedronTessellation, kHexahedronFaces, kHexahedronFaces, kHexahedronEdges},
    {10, 20, 8, 36, 48, 6, 48, 12, 1, "Hexahedron_20", "%HEXAHEDRONS_20", kHexahedron20Tessellation, kHexahedron20Faces, kHexahedronFaces, kHexahedron20Edges},
    {11, 6, 6, 8, 18, 5, 18, 9, 1, "Pentahedron", "%PENTAHEDRONS", kPentahedronTessellation, kPentahedronFaces, kPentahedronFaces, kPentahedronEdges},
    {12, 15, 6, 26, 36, 5, 36, 9, 1, "Pentahedron_15", "%PENTAHEDRONS_15", kPentahedron15Tessellation, kPentahedron15Faces, kPentahedronFaces, kPentahedron15Edges},
    {13, 8, 8, 12, 24, 6, 12, 12, 1, "Brick", "%BRICK", kBrickTessellation, kBrickFaces, kBrickFaces, kBrickEdges},
    {14, 8, 8, 12, 24, 6, 12, 12, 1, "Thick shell", "%THICKSHELL", kThickshellTessellation, kThickshellFaces, kThickshellFaces, kThickshellEdges},
    {15, 4, 4, 2, 4, 1, 4, 4, 0, "Shell", "%SHELL", kShellTessellation, kShellFaces, kShellFaces, kShellEdges},
    {16, 4, 4, 2, 4, 1, 4, 4, 0, "Rigid Shell", "%RIGIDSHELL", kRigidShellTessellation, kRigidShellFaces, kRigidShellFaces, kRigidShellEdges},
    {17, 1, 1, 1, 1, 0, 0, 0, 0, "Point", "%POINTS", kPointTessellation, nullptr, nullptr, nullptr},
    {18, 5, 5, 6, 16, 5, 16, 8, 1, "Pyramid", "%PYRAMIDS", kPyramidTessellation, kPyramidFaces, kPyramidFaces, kPyramidEdges},
    {19, 13, 5, 22, 32, 5, 32, 8, 1, "Pyramid_13", "%PYRAMIDS_13", kPyramid13Tessellation, kPyramid13Faces, kPyramidFaces, kPyramid13Edges},
    {20, 0, 0, 0, 0, 0, 0, 0, 1, "Polyhedron", "%POLYHEDRONS", nullptr, nullptr, nullptr, nullptr},
    {21, 0, 0, 0, 0, 0, 0, 0, 0, "Unknown", "%UNKNOWN", nullptr, nullptr, nullptr, nullptr},
    {22, 0, 0, 0, 0, 0, 0, 0, 0, "NULL", "NULL", nullptr, nullptr, nullptr, nullptr},
};
