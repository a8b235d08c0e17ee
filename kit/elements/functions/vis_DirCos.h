#pragma once
// Element local systems: the direction cosines of an element's local coordinate system at
// a point, 3 x 3 by rows, row i the unit local axis i (x, y, z) in global coordinates.
//
// A negative system code selects a construction from the element's geometry (node
// coordinates x, y, z per node in local order, natural point of evaluation) and its system
// data; any code a dimension does not list (0, positive codes, -6, -7 ...) gives the
// identity. System data by code: a vector or point (3 values), two points (6), a rotation
// vector in degrees (3), an angle in degrees (1, surface code -26), or one vector per node
// (3 per node, codes -8, -13 and -19), interpolated at the point with the shape functions.
// After the construction a non-zero extra angle (degrees) turns the result about its own x
// axis (lines) or z axis (points, surfaces, solids): for z the new x is cos x + sin y, the
// new y -sin x + cos y.
//
// A frame construction that fails (parallel vectors) leaves what it built; one that builds
// nothing leaves the identity. Codes that read the element's geometry give the identity
// for a form the shape functions do not support, and for surface codes that need a fourth
// corner on a triangle (-21, -22, -25, -27). Pure functions: no allocation, no report.

// Points (dimension 0): -15 and -16 frames from the two data points and the node position
// (kinds 3 and 4 of vsy_FrameFromPoints), -18 the rotation vector.
void vis_DirCosSpecial(int code, const double* data, double angle, const double position[3], double cosines[9]);
// Lines of maxi nodes (2 when 0; up to 4) at natural coordinate r.
void vis_DirCosLine(int maxi, int code, const double* data, double angle, const double* x, double r,
                    double cosines[9]);
// Surfaces (Triangle, Quadrilateral, Polygon) at natural point (r, s).
void vis_DirCosElem(int shape, int maxi, int maxj, int code, const double* data, double angle, const double* x,
                    const double point[2], double cosines[9]);
// Solids at natural point (r, s, t).
void vis_DirCosElemCode(int shape, int maxi, int maxj, int maxk, int code, const double* data, double angle,
                        const double* x, const double point[3], double cosines[9]);

// The system data a code needs (codes 0 to -31): 3 for -2, -4, -8, -12, -13, -18, -19 and
// -26, 6 for -15 and -16, 9 for -6 and -7, else 0. Codes -8, -13 and -19 take one vector
// per node (vis_DirCosPerNode gives 1 for them).
int vis_DirCosNumData(int code);
int vis_DirCosPerNode(int code);
