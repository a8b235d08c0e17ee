// The shape model's constant tables: counts per shape, face and edge relations, corner
// order and corner coordinates.
#include "kit/elements/shapes/vis_ShapeTable.h"

// Per shape code + 1 (-1 .. 9); -1 where the element gives the count.
const int vis_ShapeDims[11] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 2, 3};
// Entry 8 (shape code 7) holds 8 corners, 12 edges and 6 faces, which matches the hexahedron
// tables below and vis_ShapeEdgeCornTable[7]. Entries 9 and 10 are -1 because those elements carry
// their own counts.
const int vis_ShapeCorns[11] = {0, 1, 2, 3, 4, 4, 5, 6, 8, -1, -1};
const int vis_ShapeEdges[11] = {0, 0, 1, 3, 4, 6, 8, 9, 12, -1, -1};
const int vis_ShapeFaces[11] = {0, 0, 0, 1, 1, 4, 5, 5, 6, 0, 0};
// Edge k of a face runs from its corner k to its corner k + 1. Tetrahedron face 0 has corners 0,
// 2, 1; its sides 0-2, 2-1 and 1-0 are edges 2, 1 and 0.
const int vis_TetFaceEdges[4][4] = {
    {2, 1, 0, -1},
    {0, 4, 3, -1},
    {3, 5, 2, -1},
    {1, 5, 4, -1},
};
// In the tetrahedron rows the first face runs the edge against its corner order and the second
// runs it along. Edge 0 (corner 0 to 1) is 1 to 0 in face 0 and 0 to 1 in face 1.
const int vis_TetEdgeFaces[6][2] = {
    {0, 1},
    {0, 3},
    {0, 2},
    {1, 2},
    {3, 1},
    {2, 3},
};
// Face 0 is the base quadrilateral. Each triangle after it holds one base edge and two of the
// edges to the apex, corner 4.
const int vis_PyrFaceEdges[5][4] = {
    {3, 2, 1, 0},
    {0, 5, 4, -1},
    {1, 6, 5, -1},
    {2, 7, 6, -1},
    {3, 4, 7, -1},
};
const int vis_PyrEdgeFaces[8][2] = {
    {0, 1},
    {0, 2},
    {0, 3},
    {0, 4},
    {1, 4},
    {2, 1},
    {3, 2},
    {4, 3},
};
const int vis_PenFaceEdges[5][4] = {
    {2, 1, 0, -1},
    {3, 4, 5, -1},
    {0, 7, 3, 6},
    {6, 5, 8, 2},
    {1, 8, 4, 7},
};
const int vis_PenEdgeFaces[9][2] = {
    {0, 2},
    {0, 4},
    {0, 3},
    {2, 1},
    {4, 1},
    {3, 1},
    {2, 3},
    {4, 2},
    {3, 4},
};
const int vis_HexFaceEdges[6][4] = {
    {3, 2, 1, 0},
    {4, 5, 6, 7},
    {0, 9, 4, 8},
    {11, 6, 10, 2},
    {8, 7, 11, 3},
    {1, 10, 5, 9},
};
const int vis_HexEdgeFaces[12][2] = {
    {0, 2},
    {0, 5},
    {0, 3},
    {0, 4},
    {2, 1},
    {5, 1},
    {3, 1},
    {4, 1},
    {2, 4},
    {5, 2},
    {3, 5},
    {4, 3},
};
const int vis_LinEdgeCorns[1][2] = {
    {0, 1},
};
const int vis_TriEdgeCorns[3][2] = {
    {0, 1},
    {1, 2},
    {2, 0},
};
const int vis_QuaEdgeCorns[4][2] = {
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
};
// Edges 0 to 2 go round the corners 0, 1, 2, and edges 3 to 5 join those corners to corner 3.
const int vis_TetEdgeCorns[6][2] = {
    {0, 1},
    {1, 2},
    {2, 0},
    {0, 3},
    {1, 3},
    {2, 3},
};
const int vis_PyrEdgeCorns[8][2] = {
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
    {0, 4},
    {1, 4},
    {2, 4},
    {3, 4},
};
const int vis_PenEdgeCorns[9][2] = {
    {0, 1},
    {1, 2},
    {2, 0},
    {3, 4},
    {4, 5},
    {5, 3},
    {0, 3},
    {1, 4},
    {2, 5},
};
const int vis_HexEdgeCorns[12][2] = {
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
    {4, 5},
    {5, 6},
    {6, 7},
    {7, 4},
    {0, 4},
    {1, 5},
    {2, 6},
    {3, 7},
};
const int vis_TriFaceCorns[1][4] = {
    {0, 1, 2, -1},
};
const int vis_QuaFaceCorns[1][4] = {
    {0, 1, 2, 3},
};
// Face 0 taken at vis_TetCornCoords has sides (0,1,0) and (1,0,0) from corner 0. Their cross
// product (0,0,-1) points away from corner 3 at (0,0,1), so it faces outward.
const int vis_TetFaceCorns[4][4] = {
    {0, 2, 1, -1},
    {0, 1, 3, -1},
    {0, 3, 2, -1},
    {1, 2, 3, -1},
};
const int vis_PyrFaceCorns[5][4] = {
    {0, 3, 2, 1},
    {0, 1, 4, -1},
    {1, 2, 4, -1},
    {2, 3, 4, -1},
    {3, 0, 4, -1},
};
const int vis_PenFaceCorns[5][4] = {
    {0, 2, 1, -1},
    {3, 4, 5, -1},
    {0, 1, 4, 3},
    {0, 3, 5, 2},
    {1, 2, 5, 4},
};
const int vis_HexFaceCorns[6][4] = {
    {0, 3, 2, 1},
    {4, 5, 6, 7},
    {0, 1, 5, 4},
    {3, 7, 6, 2},
    {0, 4, 7, 3},
    {1, 2, 6, 5},
};
const int vis_PoiCornCoords[1][3] = {
    {0, 0, 0},
};
const int vis_LinCornCoords[2][3] = {
    {-1, 0, 0},
    {1, 0, 0},
};
// Triangles, tetrahedra and pentahedra span 0 to 1 in r and s; quadrilaterals, pyramids and
// hexahedra span -1 to 1. Pentahedra, pyramids and hexahedra span -1 to 1 in t.
const int vis_TriCornCoords[3][3] = {
    {0, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
};
const int vis_QuaCornCoords[4][3] = {
    {-1, -1, 0},
    {1, -1, 0},
    {1, 1, 0},
    {-1, 1, 0},
};
const int vis_TetCornCoords[4][3] = {
    {0, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
    {0, 0, 1},
};
const int vis_PyrCornCoords[5][3] = {
    {-1, -1, -1},
    {1, -1, -1},
    {1, 1, -1},
    {-1, 1, -1},
    {0, 0, 1},
};
const int vis_PenCornCoords[6][3] = {
    {0, 0, -1},
    {1, 0, -1},
    {0, 1, -1},
    {0, 0, 1},
    {1, 0, 1},
    {0, 1, 1},
};
const int vis_HexCornCoords[8][3] = {
    {-1, -1, -1},
    {1, -1, -1},
    {1, 1, -1},
    {-1, 1, -1},
    {-1, -1, 1},
    {1, -1, 1},
    {1, 1, 1},
    {-1, 1, 1},
};

// These tables take the shape code itself, not code + 1 as the count tables do. Entry 0 has only
// corner coordinates: a single corner at the origin.
const int (*const vis_ShapeEdgeCornTable[8])[2] = {
    nullptr,          vis_LinEdgeCorns, vis_TriEdgeCorns, vis_QuaEdgeCorns,
    vis_TetEdgeCorns, vis_PyrEdgeCorns, vis_PenEdgeCorns, vis_HexEdgeCorns,
};
const int (*const vis_ShapeFaceCornTable[8])[4] = {
    nullptr,          nullptr,          vis_TriFaceCorns, vis_QuaFaceCorns,
    vis_TetFaceCorns, vis_PyrFaceCorns, vis_PenFaceCorns, vis_HexFaceCorns,
};
const int (*const vis_ShapeFaceEdgeTable[8])[4] = {
    nullptr,          nullptr,          nullptr,          nullptr,
    vis_TetFaceEdges, vis_PyrFaceEdges, vis_PenFaceEdges, vis_HexFaceEdges,
};
const int (*const vis_ShapeEdgeFaceTable[8])[2] = {
    nullptr,          nullptr,          nullptr,          nullptr,
    vis_TetEdgeFaces, vis_PyrEdgeFaces, vis_PenEdgeFaces, vis_HexEdgeFaces,
};
const int (*const vis_ShapeCornCoordTable[8])[3] = {
    vis_PoiCornCoords, vis_LinCornCoords, vis_TriCornCoords, vis_QuaCornCoords,
    vis_TetCornCoords, vis_PyrCornCoords, vis_PenCornCoords, vis_HexCornCoords,
};
