#pragma once
// Linear sub-cells of Lagrange node grids: elements with more than four nodes along a
// direction have no shape functions of their own in the kit; a point of such an element is
// located in one linear cell of its node grid and interpolated with that cell's linear
// functions. Grids (0-based positions in the element's node list):
//   Line          maxi nodes: node i;
//   Quadrilateral maxi x maxj (low word) nodes: node i + maxi * j;
//   Hexahedron    maxi x maxj x maxk nodes: node i + maxi * (j + maxj * k);
//   Triangle      complete (maxj = maxi), n = maxi nodes per edge, row j of n - j nodes:
//                 node (i, j) = i + j * (2n - j + 1) / 2;
//   Pentahedron   Lagrange (maxj not 0): maxk layers of such triangles;
//   Tetrahedron   complete (maxj = maxk = maxi): layers of shrinking triangles.
// Other forms (serendipity, collapsed, a triangle with a base edge and an apex, polygons,
// pyramids, polyhedra) are no such grid and have no sub-cell. Pure functions: nothing is
// allocated or reported.

// The sub-cell of a grid that holds a natural point (x, y, z): the cell's shape (Line,
// Triangle, Quadrilateral, Tetrahedron, Pentahedron or Hexahedron), its corners (positions in
// the element's node list, in the order of that shape's linear form) and the point's
// natural coordinates in the cell. Points outside the element fall into the nearest cell
// of the grid (the cell indices are clamped). Returns the corner count (2, 3, 4, 6 or 8);
// 0, with nothing written, for a form that is no grid or a point for which the grid has no
// cell. Every corner lies below the form's node count.
int vis_ShapeSubCelldv(int shape, int maxi, int maxj, int maxk, const double point[3], int* cellshape,
                       int corners[8], double local[3]);
