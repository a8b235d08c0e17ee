#pragma once
// Integration rules: the natural coordinates and weight of one point of a rule, and the
// number of points a rule of a given order has. Natural coordinates are those of the shape
// model: lines, quadrilaterals and hexahedra -1..1 per direction, triangles (r, s) with the
// corners at (0,0), (1,0), (0,1), tetrahedra (r, s, t) of volume 1/6, pyramids the cube
// -1..1 with its top face collapsed to the apex (0, 0, 1), wedges a triangle times -1..1.
//
// A point's weight comes as factors (one per direction, or a value and constant factors);
// the weight is their product. Callers multiply the factors themselves, so the layout is
// part of each rule:
//   triangle tables   (w, 0.5): each rule's weights sum to the area 0.5;
//   tetrahedron       (w, 1, 1/6): each rule's weights sum to the volume 1/6;
//   pyramid tables    (w, 1, 1) for 1, 5 and 13 points; the 8- and 27-point rules are
//                     2x2x2 and 3x3x3 Gauss-Legendre products over the cube (first
//                     coordinate fastest), one factor per direction;
//   quadrilateral and hexahedron Gauss products: one factor per direction;
//   wedge             the triangle point's (w, 0.5) and the line point's weight.
//
// Point indices count from 0. Every point operation returns 1 when it wrote the point and
// 0, writing nothing, for a rule, count or index that no table lists (a 2-point triangle,
// a 9-point tetrahedron, a Simpson rule of an even count ...). Pure functions: no state,
// no allocation, no report.

// Line rules. rule 1: Gauss-Legendre, 1..8 points; rule 2: Gauss-Lobatto, 2..10 points
// (both ends included); any other rule: equally spaced closed points with composite
// Simpson weights, an odd count of at least 3. Points run from -1 to 1.
int vis_Gauss1D(int rule, int index, int npoints, double* x, double* w);
// Triangle tables of 1, 3, -3 (the edge midpoints), 4, 6 and 7 points.
int vis_GaussTri(int index, int npoints, double rs[2], double factors[2]);
// Tetrahedron tables of 1, 4, 5 and 11 points.
int vis_GaussTet(int index, int npoints, double rst[3], double factors[3]);
// Pyramid rules of 1, 5, 8, 13 and 27 points.
int vis_GaussPyr(int index, int npoints, double xyz[3], double factors[3]);

// Surface rules. A Polygon, whatever the rule, has one point per side at the centroid of
// the side's triangle: (2/3, 10 i + 0.5), factors (0.5, 1). Rule 1: the triangle tables,
// or Gauss products of 1, 4, 9 or 16 points on any other shape (first coordinate fastest).
// Any other rule: the nodal rules, points at the nodes of the 3- and 6-node triangle and
// of the 4-node and 9-node quadrilateral.
int vis_Gauss2D(int rule, int shape, int index, int npoints, double coords[2], double factors[2]);
// Solid rules, always Gauss based: the tetrahedron and pyramid rules; wedges a triangle
// point times a line point, the triangle index fastest, by the count: 1 (1 x 1), 2 (1 x 2),
// 6 (3 x 2), -6 (-3 x 2), 9 (3 x 3), -9 (-3 x 3), 18 (6 x 3), 21 (7 x 3); hexahedra Gauss
// products of 1, 8, 27 or 64 points, the first coordinate fastest.
int vis_Gauss3D(int shape, int index, int npoints, double coords[3], double factors[3]);

// Points of a rule by order 1..4. Surfaces: a Polygon has order - 1 points whatever the
// rule; rule 1 on a Triangle 1, 3, 6, 7, on any other shape 1, 4, 9, 16; rule 2 (orders 1
// and 2 only) 3, 6 on a Triangle, 4, 9 otherwise. Solids: Tetrahedron 1, 4, 11, 11,
// Pyramid 1, 5, 13, 27, Pentahedron 1, 6, 9, 18, Hexahedron 1, 8, 27, 64. Orders, rules
// and shapes without a count give 0.
void vis_GaussNum2D(int rule, int order, int shape, int* npoints);
void vis_GaussNum3D(int order, int shape, int* npoints);
