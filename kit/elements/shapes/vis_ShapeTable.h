#pragma once
// The constant tables of the element shape model (internal to the element library).
// Shape-indexed tables take the shape code + 1 (-1 .. 9); -1 where the element gives the
// count (polygons and polyhedra).

extern const int vis_ShapeDims[11];
extern const int vis_ShapeCorns[11];
extern const int vis_ShapeEdges[11];
extern const int vis_ShapeFaces[11];

// Per solid shape: the element edges bounding each face in the face's edge order (-1 pads
// triangles), and the two faces meeting at each edge.
extern const int vis_TetFaceEdges[4][4];
extern const int vis_TetEdgeFaces[6][2];
extern const int vis_PyrFaceEdges[5][4];
extern const int vis_PyrEdgeFaces[8][2];
extern const int vis_PenFaceEdges[5][4];
extern const int vis_PenEdgeFaces[9][2];
extern const int vis_HexFaceEdges[6][4];
extern const int vis_HexEdgeFaces[12][2];

// The two corner positions each edge joins, first to second.
extern const int vis_LinEdgeCorns[1][2];
extern const int vis_TriEdgeCorns[3][2];
extern const int vis_QuaEdgeCorns[4][2];
extern const int vis_TetEdgeCorns[6][2];
extern const int vis_PyrEdgeCorns[8][2];
extern const int vis_PenEdgeCorns[9][2];
extern const int vis_HexEdgeCorns[12][2];

// The corner positions of each face, counter-clockwise seen from outside (-1 pads triangles).
extern const int vis_TriFaceCorns[1][4];
extern const int vis_QuaFaceCorns[1][4];
extern const int vis_TetFaceCorns[4][4];
extern const int vis_PyrFaceCorns[5][4];
extern const int vis_PenFaceCorns[5][4];
extern const int vis_HexFaceCorns[6][4];

// Natural coordinates (r, s, t) of the corners.
extern const int vis_PoiCornCoords[1][3];
extern const int vis_LinCornCoords[2][3];
extern const int vis_TriCornCoords[3][3];
extern const int vis_QuaCornCoords[4][3];
extern const int vis_TetCornCoords[4][3];
extern const int vis_PyrCornCoords[5][3];
extern const int vis_PenCornCoords[6][3];
extern const int vis_HexCornCoords[8][3];

// By shape code 0..7 (null where a shape has none): edge corners, face corners, face edges,
// edge faces and corner coordinates.
extern const int (*const vis_ShapeEdgeCornTable[8])[2];
extern const int (*const vis_ShapeFaceCornTable[8])[4];
extern const int (*const vis_ShapeFaceEdgeTable[8])[4];
extern const int (*const vis_ShapeEdgeFaceTable[8])[2];
extern const int (*const vis_ShapeCornCoordTable[8])[3];
