#pragma once
// Jacobians of the natural-to-physical map, their determinants and inverses, and the
// physical point at a natural point.
//
// Node coordinates are x, y, z per node in local order; natural derivatives of the shape
// functions are node-major as the shape functions give them (1 per node on lines, 2 on
// surfaces, 3 on solids). Jacobian row a is the derivative of the position by natural
// coordinate a: one row (the tangent) for lines, two (dX/dr, dX/ds) for surfaces, three for
// solids, each (x, y, z). An inverse is 3 rows (x, y, z) of one column per natural
// coordinate: entry (x, a) is d(natural a)/dx.
//
// Pure functions on caller arrays: no allocation, no report; re-entrant.

// Jacobian rows from n nodes (n <= 0 gives zero rows).
void vis_ShapeJacLinedv(int n, const double* d, const double* x, double t[3]);
void vis_ShapeJacSurfdv(int n, const double* d, const double* x, double rows[6]);
void vis_ShapeJacSurffv(int n, const float* d, const float* x, float rows[6]);
void vis_ShapeJacSoliddv(int n, const double* d, const double* x, double rows[9]);
void vis_ShapeJacSolidfv(int n, const float* d, const float* x, float rows[9]);

// Determinant and inverse. The determinant is the tangent's length on a line, the length of
// dX/dr x dX/ds on a surface (whose inverse is the pseudo-inverse: a vector in the tangent
// plane to its natural components, the normal to 0) and the 3 x 3 determinant on a solid.
// A non-zero flag asks for the determinant only; then, and when the determinant is exactly
// 0, the inverse is not written (it may be null with the flag). Returns 1 when the inverse
// was written, 0 when not. The single-precision twins take square roots in double.
int vis_JacInvLinedv(int flag, const double t[3], double inv[3], double* det);
int vis_JacInvSurfdv(int flag, const double rows[6], double inv[6], double* det);
int vis_JacInvSurffv(int flag, const float rows[6], float inv[6], float* det);
int vis_JacInvSoliddv(int flag, const double rows[9], double inv[9], double* det);
int vis_JacInvSolidfv(int flag, const float rows[9], float inv[9], float* det);

// The physical point of a natural point: the sum of N_i X_i over the element's nodes, for a
// line of maxi nodes (2 when 0; up to 4), a surface (Triangle, Quadrilateral, Polygon) and a
// solid, in the forms the shape functions support. Returns the number of nodes summed, 0
// (and the point unwritten) for an unsupported form.
int vis_ShapePointLinedv(int maxi, const double* x, double r, double point[3]);
int vis_ShapePointSurfdv(int shape, int maxi, int maxj, const double* x, const double natural[2], double point[3]);
int vis_ShapePointSoliddv(int shape, int maxi, int maxj, int maxk, const double* x, const double natural[3],
                          double point[3]);
