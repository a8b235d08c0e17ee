#pragma once
// Extrapolation from integration points to nodes. A matrix E holds one row per node of the
// element (local node order) of a fixed stride: 3 doubles for lines, 16 for surfaces, 64
// for solids; entry (k, j) weights the value at source integration point j (0-based, in
// the order of the integration rules) for node k.
//
// The builders fit the point values by least squares (L2) with the element's linear field
// (the field of its corners) and interpolate the corner values linearly to the other
// nodes. Each row is cleared over the whole stride before its first source-point columns
// are written; the caller's matrix holds vis_ShapeNumNode rows of the element. The flag
// is 0 on success and 1, with the matrix unfinished, when the fitting matrix cannot be
// factored, when the form is one the shape functions do not support, when a rule lacks a
// point, or when there are more source points than the stride (nothing is written past
// the matrix). Pure functions: no allocation, no report.

// Lines: the fitting rule vis_Gauss1D(rule) of 3 points, the source points
// vis_Gauss1D(rule, j, npoints).
void vis_ExtrapLinedv(int rule, int npoints, int maxi, double* matrix, int* flag);
// Triangles and quadrilaterals: the fitting rule is the caller's rule at order 3 (Gauss
// rule 1 only), the source points vis_Gauss2D(rule, shape, j, npoints).
void vis_Extrap2Ddv(int rule, int npoints, int shape, int maxi, int maxj, double* matrix, int* flag);
// Tetrahedra, pyramids, wedges and hexahedra: the fitting rule is the Gauss rule of order
// 4, the source points vis_Gauss3D(shape, j, npoints).
void vis_Extrap3Ddv(int npoints, int shape, int maxi, int maxj, int maxk, double* matrix, int* flag);

// Node values R (n rows of c values) = E (stride 3, 16 or 64) times the point values V
// (|p| rows of c values), summed in point order. Nothing is written when n or c is not
// positive or |p| exceeds the stride.
void vis_ExtrapApplyLinedv(int p, int n, int c, const double* matrix, const double* values, double* result);
void vis_ExtrapApply2Ddv(int p, int n, int c, const double* matrix, const double* values, double* result);
void vis_ExtrapApply3Ddv(int p, int n, int c, const double* matrix, const double* values, double* result);

// The matrix of an element whose npoints integration points follow the Gauss rule of its
// shape (rule 1 on lines and surfaces): the builder of its dimension fills it, and the
// result is that dimension (1 line, 2 surface, 3 solid; the apply routine of the same
// stride takes the matrix), or 0 when the form has no matrix (the matrix is unfinished).
// The matrix holds vis_ShapeNumNode rows of stride 3, 16 or 64 (64 serves every form).
int vis_ExtrapGaussdv(int shape, int maxi, int maxj, int maxk, int npoints, double* matrix);
// Applies a matrix of such a dimension (nothing for another dimension).
void vis_ExtrapApplydv(int dims, int p, int n, int c, const double* matrix, const double* values, double* result);
