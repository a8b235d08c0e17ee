#pragma once
// Element area, consistent nodal integration and surface curvature, from node coordinates
// (x, y, z per node in local order). Nodal value arrays are node-major: node i's component
// m at i * c + m. Pure functions on caller arrays: no allocation, no report.
//
// Surfaces are integrated with Gauss rule 1 of order 2 when maxi is at most 2, else order
// 3 (3 or 6 points on a triangle, 4 or 9 on a quadrilateral; one point per side on a
// polygon). A form the shape functions do not support gives area 0 and integrals 0, as do
// the integrals of polygons of more than 64 entries.

// The area of a Triangle, Quadrilateral or Polygon. A Polygon (a closed list of maxi
// entries, maxi - 1 distinct nodes) is the fan of triangles from its first node; fewer
// than 3 distinct nodes give 0.
void vis_ShapeAreadv(int shape, int maxi, int maxj, const double* x, double* area);
// Consistent nodal values of a field given at the nodes: for every node k the integral of
// N_k times the interpolated field, c components per node.
void vis_ShapeSurfIntegdv(int shape, int maxi, int maxj, const double* x, int c, const double* values,
                          double* integrals);
// The same for a line of maxi nodes (2 when 0; up to 4), by the Gauss rule of maxi - 1
// points.
void vis_ShapeLineIntegdv(int maxi, const double* x, int c, const double* values, double* integrals);
// At a natural point of a surface, from unit normals given at its nodes: the unit normal,
// the principal curvatures (larger first) and their unit directions (3 floats each). A
// surface bending away from its normal has negative curvature (-1/R on a sphere with
// outward normals). Returns 1 when written, 0 (nothing written) for an unsupported form.
int vis_ShapeCurvaturefv(int shape, int maxi, int maxj, const float* x, const float* normals, const float point[2],
                         float normal[3], float curvatures[2], float directions[6]);
