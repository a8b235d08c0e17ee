#pragma once
// The element shape model: every element is a shape code and three order parameters.
//
//   maxi  nodes along an edge in the first direction: 0 (= 2, or 1 on a Point), 2 linear,
//         3 quadratic, 4 cubic; the length of the node list for Point, Polygon and
//         Polyhedron (a polygon's list is closed: its last entry repeats the first).
//   maxj  low 16 bits: 0 serendipity (nodes on corners and edges only), else the Lagrange
//         (grid) form with that many nodes in the second direction; on a Triangle maxi
//         gives the complete triangle and any other value a base edge of maxi nodes with
//         one apex. High 16 bits: the edge mask, bit 16 + e set when edge e carries no
//         midside nodes.
//   maxk  Pentahedron and Hexahedron: 0 the full element, k > 0 the base face repeated in
//         k layers; Tetrahedron and Pyramid are collapsed (their base face plus one apex)
//         when maxj's low word is 0 and maxk is not, or maxj's low word is not 0 and maxk
//         differs from it.
//
// Local nodes, edges and faces count from 0. Every operation is a pure function writing
// into caller arrays: nothing is allocated or reported. Forms outside the model (orders
// the model does not define, edge or face numbers beyond a shape's counts) give counts of
// 0 or harmless values; no operation writes more entries than the matching count
// operation gives (vis_ShapeNumNode for node lists and coordinates, vis_ShapeEdgeNum for
// an edge, vis_ShapeNumNode of vis_ShapeFaceTopo for a face).
//
// The edge mask is honoured where masks occur (maxi, maxj's low word and maxk at most 4);
// elsewhere every operation ignores it.

enum {
    VIS_SHAPE_NONE = -1,
    VIS_SHAPE_POINT = 0,
    VIS_SHAPE_LINE = 1,
    VIS_SHAPE_TRI = 2,
    VIS_SHAPE_QUAD = 3,
    VIS_SHAPE_TET = 4,
    VIS_SHAPE_PYR = 5,
    VIS_SHAPE_WED = 6,
    VIS_SHAPE_HEX = 7,
    VIS_SHAPE_POLYGON = 8,
    VIS_SHAPE_POLYHEDRON = 9
};

// Counts. A count that does not fit an int is 0.
void vis_ShapeNumNode(int shape, int maxi, int maxj, int maxk, int* num);
// Corners and edges of a shape; for Polygon and Polyhedron the given count n.
void vis_ShapeNumCorn(int shape, int n, int* num);
void vis_ShapeNumEdge(int shape, int n, int* num);
// Nodes on an edge (2 for a masked edge, a Polygon or Polyhedron edge and a linear edge).
void vis_ShapeEdgeNum(int shape, int maxi, int maxj, int maxk, int edge, int* num);
// The faces meeting at an edge (2 on solids, face 0 on lines and surfaces) and the element
// edges bounding a face in the face's edge order (up to 4).
void vis_ShapeEdgeFaces(int shape, int edge, int* num, int faces[2]);
void vis_ShapeFaceEdges(int shape, int face, int* num, int edges[4]);
// Shape and order of a face; a face inherits the mask of element edges without midside nodes.
void vis_ShapeFaceTopo(int shape, int maxi, int maxj, int maxk, int face, int* faceShape,
                       int* faceMaxi, int* faceMaxj);

// For each node of the element without its mask, its 1-based position in the masked node
// list (0 for a node the mask removes). num receives the unmasked count (the map's length);
// returns the masked count.
int vis_ShapeMaskMap(int shape, int maxi, int maxj, int maxk, int* num, int* map);
// A serendipity element given as corners followed by edge nodes, filled up to a full list
// with one (maxi 2 or 3) or two (maxi 4) slots per edge, 0 where an edge has no midside
// node; num, maxi and maxj are updated (maxi = slots + 2, maxj = 0). The list must hold
// corners + 2 * edges entries; entries beyond the given count read as 0.
void vis_ShapeExpandMidside(int shape, int* num, int* maxi, int* maxj, int* nodes);
// Reverses a line's maxi nodes (2 when maxi is 0).
void vis_ShapeReverseLine(int maxi, int* nodes);
// Reverses the orientation of a line, triangle, quadrilateral or polygon node list. A
// masked element's mask then belongs to the mirrored edges (edge e becomes edge c - 1 - e
// of a c-cornered surface).
void vis_ShapeReverse(int shape, int maxi, int maxj, int* nodes);

// Gather (flag 1: a[i] = b[index[i]]) or scatter (flag 0: b[index[i]] = a[i]) of n ints or
// of n blocks of `block` doubles; without an index list a straight copy (b to a with flag 1,
// a to b with flag 0). Indices count from 0.
void vis_IndexCopyiv(int flag, int n, const int* index, int* a, int* b);
void vis_IndexCopydv(int flag, int n, int block, const int* index, double* a, double* b);

// Natural coordinates (r, s, t), three per node in local order; coordinates a shape does
// not have are 0. Lines, quadrilaterals and hexahedra span -1..1 per direction, triangles
// and tetrahedra area and volume coordinates 0..1, wedges a triangle times -1..1, pyramids
// the cube with its top face collapsed to the apex (0, 0, 1). Point, Polygon and Polyhedron
// receive the first node only, at the origin.
void vis_ShapeNatCoordsdv(int shape, int maxi, int maxj, int maxk, double* coords);
void vis_ShapeNatCoordsfv(int shape, int maxi, int maxj, int maxk, float* coords);
// The centre, one value per coordinate of the shape (nothing for a Point).
void vis_ShapeCenterdv(int shape, double* coords);
void vis_ShapeCenterfv(int shape, float* coords);
// Natural coordinates of the corners of shapes 0..7, three per corner.
void vis_ShapeCornCoordsfv(int shape, float* coords);

// Local node numbers of the corners (vis_ShapeNumCorn of them; all maxi nodes of a Polygon
// or Polyhedron).
void vis_ShapeCorn(int shape, int maxi, int maxj, int maxk, int* corners);
// The first and second corner of an edge.
void vis_ShapeEdgeCorn(int shape, int maxi, int maxj, int maxk, int edge, int pair[2]);
// The corners of a face in face order (3 or 4; all nodes of a Polygon).
void vis_ShapeFaceCorn(int shape, int maxi, int maxj, int maxk, int face, int* num, int* corners);
// All nodes of an edge from its first corner to its second.
void vis_ShapeEdgeNode(int shape, int maxi, int maxj, int maxk, int edge, int* num, int* nodes);
// All nodes of a face in the face's own node order.
void vis_ShapeFaceNode(int shape, int maxi, int maxj, int maxk, int face, int* num, int* nodes);

// Topological dimension of a shape: 0 Point (and anything outside 0..9), 1 Line, 2
// Triangle, Quadrilateral and Polygon, 3 the solids and Polyhedron.
int vis_ShapeDimension(int shape);
// The measure of an element from its n nodes (indices `nodes`, coordinates three doubles
// per node in local order): the length of a line, the area of a surface, the volume of a
// solid. Lines, surfaces and solids of shapes 1..7 are measured on their corners alone (a
// quadratic element as its linear one), by integration rules exact for that geometry:
// areas are never negative, a solid turned inside out has a negative volume. A Polygon is
// a fan of triangles from its first node, a Polyhedron the volume its face loops enclose
// (vis_LoopVolumedv). Points, other shapes and node lists shorter than the form give 0.
void vis_ShapeMeasuredv(int shape, int maxi, int maxj, int maxk, int n, const int* nodes, const double* coords,
                        double* measure);
// The volume enclosed by closed face loops: a face runs from an entry to the next entry
// with the same id, which closes it; each face is a fan of triangles from the mean of its
// points. Faces counter-clockwise seen from outside give a positive volume.
void vis_LoopVolumedv(int count, const int* ids, const double* points, double* volume);

// Packed codes. A code (8 bits) and a number (24 bits): packed = code * 2^24 + number, a
// plain sum (a number beyond 24 bits spills into the code).
void vis_LayPosPack(int code, int number, int* packed);
void vis_LayPosUnpack(int packed, int* code, int* number);
// The positions per section of a layout code: 2 for codes 2, 5, 6, 18 and 19 (bottom and
// top, or two of the three), 3 for code 3 (bottom, middle, top), 5 for code 11, else 1.
void vis_LayPosPositions(int code, int* positions);
// A topology: shape (4 bits) * 2^28 + maxi (12 bits) * 2^16 + maxj (8 bits) * 2^8 + maxk
// (8 bits), plain sums; unpacking masks each field.
void vis_ShapeTopoPack(int shape, int maxi, int maxj, int maxk, int* packed);
void vis_ShapeTopoUnpack(int packed, int* shape, int* maxi, int* maxj, int* maxk);

// Element geometry from node coordinates (x, y, z per node in local order), in double and
// single precision. Forms the shape functions do not support give 0 (nothing written).
// A vector perpendicular to a (to b when a is zero; (1, 0, 0) when both are); components
// not above 1e-12 become 0.
void vis_PerpVecdv(const double a[3], const double b[3], double v[3]);
void vis_PerpVecfv(const float a[3], const float b[3], float v[3]);
// The unit normal of a Triangle, Quadrilateral or Polygon at a natural point: the cross
// product of the tangents dX/dr and dX/ds; where it vanishes on a quadrilateral's boundary
// (|r| or |s| = 1) the normal at (0.999 r, 0.999 s), elsewhere the perpendicular of the
// tangents. Components not above 1e-12 become 0. Returns 1 when written.
int vis_ShapeNormaldv(int shape, int maxi, int maxj, const double* x, const double point[2], double normal[3]);
int vis_ShapeNormalfv(int shape, int maxi, int maxj, const float* x, const float point[2], float normal[3]);
// Unit normals at every node of a Triangle, Quadrilateral or Polygon face: one normal for
// linear triangles (the first three nodes), linear quadrilaterals of maxi 0 (the
// diagonals) and polygons (the first three nodes); the summed cell normals of node grids
// with more than four nodes along a direction; the normal at each node's natural point
// otherwise. Returns 1 when written, 0 (nothing written) for other shapes, unsupported
// forms and polygons of fewer than 3 entries.
int vis_ShapeNodeNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals);
int vis_ShapeNodeNormalsfv(int shape, int maxi, int maxj, const float* x, float* normals);
// Grid normals of a Lagrange Triangle or Quadrilateral node grid (not snapped).
void vis_ShapeGridNormalsdv(int shape, int maxi, int maxj, const double* x, double* normals);
void vis_ShapeGridNormalsfv(int shape, int maxi, int maxj, const float* x, float* normals);
// The unit tangent of a line of maxi nodes (2 when 0; up to 4) at natural coordinate r, left
// unnormalized when zero. Returns the node count, 0 (nothing written) beyond 4 nodes.
int vis_ShapeTangentdv(int maxi, const double* x, double r, double tangent[3]);
// Unit tangents at the nodes of a line of maxi nodes (2 when maxi is 0): up to four nodes
// the tangent of the line's interpolation at each node (vis_ShapeTangentdv); beyond four,
// the nodes are a polyline: the first node takes its outgoing segment's direction, the
// last its incoming one and every inner node the normalised sum of both unit directions.
// A zero vector stays unnormalised.
void vis_ComputeEdgeTangents(int maxi, const double* x, double* tangents);
// The unit tangent of a line of maxi nodes at natural coordinate r, in single precision:
// maxi 0 the segment from node 0 to node 1; up to four nodes the derivative of the line's
// functions; beyond four the derivative of the linear functions of the polyline segment
// that holds r (vis_ShapeSubCelldv). Returns the length of the vector before it was
// normalised (0: left as it was, zero).
float vis_ShapeLineTangentfv(int maxi, const float* x, float r, float tangent[3]);

// Midside fill: an element's values, c per node in local order with the corner values set,
// get at every other node the value of the element's linear (corner-only) interpolation
// there (an edge midpoint the mean of its two corners ...). Nothing for Point, Polygon,
// Polyhedron and linear elements. Double and single precision.
void vis_ShapeMidsidedv(int shape, int maxi, int maxj, int maxk, int c, double* values);
void vis_ShapeMidsidefv(int shape, int maxi, int maxj, int maxk, int c, float* values);

// Cells assembled from their faces (for formats that describe cells by their faces). The
// cell's list of `end` ids starts all 0; an entry below 1 is an empty slot and a cell
// without one is complete (later faces change nothing). Each face comes with its kind
// (1 an edge of a 2-D cell, 2 triangle, 3 quadrilateral, 8 polygon), its n ids (positive;
// a face with another id is passed over), its normal pointing into the cell (edges of a
// 2-D cell directed counter-clockwise around it); a face bounding two cells is handed to
// the second one reversed. Once every face has been added the list is the cell's node
// list in local order (Triangle, Quadrilateral from edges; Tetrahedron from triangles;
// Pyramid from its quadrilateral and triangles; Pentahedron and Hexahedron from their
// quadrilaterals, the first one given becoming the base), a Polygon's closed node cycle
// (from its edges, or from one face: a polygon face copied as given, a triangle or
// quadrilateral closed by its first node), or a Polyhedron's face stream: every face
// reversed (faces given with their normals into the cell so run counter-clockwise seen from
// outside, and vis_LoopVolumedv measures the cell positive), triangles and quadrilaterals
// closed by their first written node, polygon faces as given; while the stream is incomplete its
// last entry holds the position of the next face. Faces that do not fit the cell's shape,
// and faces or polygon edges that find no room in the list, change nothing: no entry at or
// beyond `end` is written. Wrongly oriented faces leave a wrong or incomplete cell.
void vis_ShapeAddFace(int shape, int kind, int n, const int* ids, int end, int* list);
// The face stream of an element of shape 2..7 with linear node ids `nodes` (the second
// argument is not used): its faces in face order, each reversed and closed as above. The
// element's faces run counter-clockwise seen from outside, so the stream's loops run the other
// way (vis_LoopVolumedv measures them negative). A
// face with two equal ids is left out, except that a quadrilateral with one pair of equal
// ids is written as the triangle of its distinct ids. At most 30 entries; length 0 for
// other shapes.
void vis_ShapeFaceStream(int shape, int unused, const int* nodes, int* length, int* stream);

// Topology rewrites, in place on the caller's variables and node list.
// Absent (0 or negative) midside ids of a serendipity element (maxi 3 or 4, maxj 0; node
// ids as corners followed by the edge nodes; entries beyond the count read as absent) are
// dropped: with every midside id absent the element becomes linear (count = corners,
// maxi 2); otherwise each edge whose first midside id is absent is masked (bit 16 + e of
// maxj) and the other edges' midside ids move up in edge order (both of a cubic edge, the
// second present or not). Lagrange and already-masked elements stay as they are.
void vis_ShapeDropMidside(int shape, int* num, int* maxi, int* maxj, int* nodes);
// The element replaced by its first boundary entity: a Line by the Point of its node 0, a
// surface by its edge 0 (a Line), a solid by its face 0 (shape and orders of
// vis_ShapeFaceTopo), a Polyhedron by the first face of its stream (a Polygon); maxk
// becomes 0, the count the new node count and the list the ids at the entity's nodes in
// its node order. A Point, and a form with no such entity, stay as they are (num is not
// written).
void vis_ShapeReduceDim(int* shape, int* maxi, int* maxj, int* maxk, int* num, int* nodes);
// A 5-node pyramid (maxi 0 or 2) as an 8-node hexahedron (a, b, c, d, p, p, p, p), a
// 13-node pyramid (maxi 3) as a 20-node one: corners, the apex four times, the base-edge
// nodes, the apex four times, the apex-edge nodes. The list holds 20 entries. Other
// pyramids stay as they are (shape 5, their serendipity count).
void vis_ShapePyramidToHex(int* shape, int maxi, int* num, int* nodes);
