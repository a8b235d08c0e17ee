#pragma once
// Geometry kernels shared inside the element library: the one loop over the points of an
// integration rule behind element measures, areas and consistent nodal values, and the
// surface tangents behind normals and local systems. Node coordinates are x, y, z per node
// in local order.

// Called once per rule point with the element's n shape-function values at the point and
// the point's weight in physical space (the Jacobian determinant times the product of the
// rule's weight factors).
typedef void (*vis_IntegPointFunc)(void* user, int n, const double* N, double weight);

// Integrates over an element of dimension dims: 1 a line of maxi nodes (2 when 0) with
// points of vis_Gauss1D(rule), 2 a Triangle, Quadrilateral or Polygon (of at most 64
// entries) with points of vis_Gauss2D(rule), 3 a solid with points of vis_Gauss3D. f, when
// given, is called for every point; measure receives the sum of the point weights (length,
// area or volume). Returns the element's node count; 0, with measure unwritten, when the
// shape functions do not support the form or the rule lacks a point (f may have been
// called for earlier points then).
int vis_ShapeIntegrate(int dims, int shape, int maxi, int maxj, int maxk, const double* x, int rule, int npoints,
                       vis_IntegPointFunc f, void* user, double* measure);

// The tangents dX/dr and dX/ds of a Triangle, Quadrilateral or Polygon at a natural point
// (a polygon's those of the side's triangle, for any number of entries). Returns the node
// count; 0, with nothing written, for a form the shape functions do not support.
int vis_ShapeSurfTangentsdv(int shape, int maxi, int maxj, const double* x, const double point[2], double tr[3],
                            double ts[3]);
int vis_ShapeSurfTangentsfv(int shape, int maxi, int maxj, const float* x, const float point[2], float tr[3],
                            float ts[3]);
