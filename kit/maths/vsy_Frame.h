#pragma once
// Small geometric routines shared by the format libraries, the element library, the
// coordinate systems and the transformation of result states: polar angles, means and
// weighted sums of vectors, gathers by index lists, 3x3 and 4x4 matrix products, rotation
// matrices from rotation vectors, Euler angles, axis rotations and axis-angle pairs and
// back, and orthonormal frames built from directions and points. Plain functions without
// state and without error reports: where a frame cannot be built they set a flag (1).
//
// Conventions:
//   a 3-vector is x, y, z; names ending in f work in single precision;
//   rotation and frame routines store 3x3 matrices by rows (element (r, c) at 3r + c);
//   a frame (direction-cosine) matrix holds the unit axes x', y', z' of a local system as
//   its rows 0, 1, 2, so it maps global components to local ones;
//   Euler and polar angles are in degrees; axis rotations, axis-angle rotations and
//   rotation vectors (unit axis times angle) in radians;
//   normalising divides by the length and leaves a vector of length 0 as it is;
//   snapping sets every component whose magnitude is not above 1e-12 to 0.
// Outputs may share storage with inputs.
#include <cstdint>

// ---- vectors and small arrays ----

// c = a x b (c may be a or b).
void vsy_VecCross(const double* a, const double* b, double* c);
// v divided by its length; a vector of length 0 stays as it is.
void vsy_VecNormalize(double* v);

// The angle of the point (x, y) in degrees, -180..180: 0 at the origin; values that are
// negligible (1e-11) against the larger magnitude count as 0, so the axes give exactly
// 0, 90, 180 and -90.
double vsy_AngleDeg(double y, double x);
// r = sqrt(a^2 + b^2); angle = atan(b/a) in degrees plus 180 when a < 0 (-90..270); for
// a = 0: 90 (b > 0), 270 (b < 0), 0 (b = 0).
void vsy_CartToPolarf(float a, float b, float* r, float* angle);
// x = r cos(angle), y = r sin(angle), angle in degrees.
void vsy_PolarToCartf(float r, float angle, float* x, float* y);
// The normalised sum of the normalised a and b, scaled by the mean of their lengths.
void vsy_VecMeanDir(const double* a, const double* b, double* out);
// The mean of n points (the origin for n <= 0).
void vsy_PointMean(const double* points, int n, double* out);
// out[i] = mean of data[i + k m] over k < n, for i < m: the mean of n vectors of m values
// stored one after another (zeros for n <= 0).
void vsy_VecMeanf(int m, const float* data, int n, float* out);
// out = sum of weights[i] * points[i] over n 3-vectors; 0 when n <= 0.
void vsy_WeightSum(int n, const double* points, const double* weights, double* out);
void vsy_WeightSumf(int n, const float* points, const float* weights, float* out);
// dst[3i + c] = src[3 index[i] + c], 4-byte values copied as they are.
void vsy_GatherVec3f(const float* src, int n, const int* index, float* dst);
// dst[m i + j] = src[m index[i] + j] for j < m (8-byte values).
void vsy_GatherLong(int m, const std::int64_t* src, int n, const int* index, std::int64_t* dst);

// ---- matrix products and transposes ----

// Double precision, by rows: c = A B, c = A B^T, c = A^T B.
void vsy_MatMult(const double* a, const double* b, double* c);
void vsy_MatMultTrans(const double* a, const double* b, double* c);
void vsy_MatTransMult(const double* a, const double* b, double* c);
// Single precision, matrices read by columns: c[i+3j] = sum a[i+3k] b[k+3j], sum a[i+3k]
// b[j+3k], sum a[k+3i] b[k+3j] (in that reading A B, A B^T and A^T B).
void vsy_MatMultf(const float* a, const float* b, float* c);
void vsy_MatMultTransf(const float* a, const float* b, float* c);
void vsy_MatTransMultf(const float* a, const float* b, float* c);
// 4x4, c[4i+j] = sum a[4i+k] b[4k+j].
void vsy_MatMult4f(const float* a, const float* b, float* c);
// 3x3 transposed in place.
void vsy_MatTranspose(double* m);
void vsy_MatTransposef(float* m);

// ---- rotations ----

// The rotation matrix of a rotation vector, acting on column vectors (m p rotates p);
// built through the half angle and re-orthonormalised, with tiny entries snapped.
void vsy_RotVecToMat(const double* v, double* m);
// The same by the direct formula m = I + d [v]x + c [v]x^2, without snapping.
void vsy_RodriguesMat(const double* v, double* m);
// The rotation vector of a rotation matrix, angle in 0..pi.
void vsy_RotMatToVec(const double* m, double* v);
// The direction-cosine matrix of Euler angles in degrees, (Rz(a0) Rx(a1) Ry(a2))^T with
// n = 3, else the one angle a0 about z; flag 1 when a rotation was built, 0 when all used
// angles are 0 (m is then the identity). Sines and cosines at multiples of 90 degrees are
// exact.
void vsy_EulerToMat(double* m, int n, const double* angles, int* flag);
void vsy_EulerToMatf(float* m, int n, const float* angles, int* flag);
// The three Euler angles in degrees of a direction-cosine matrix (the inverse of
// vsy_EulerToMat with three angles).
void vsy_MatToEuler(double* angles, const double* m);
// The direction-cosine matrix of a rotation by angle (radians) about the global axis 1,
// 2 or 3; the identity for any other axis.
void vsy_AxisRotMat(double* m, int axis, double angle);
void vsy_AxisRotMatf(float* m, int axis, float angle);
// The direction-cosine matrix (the transpose of the right-handed rotation) of a rotation
// by angle (radians) about an arbitrary axis; flag 1 (m not written) when the axis has
// length 0, else 0.
void vsy_AxisAngleMat(double* m, const double* axis, double angle, int* flag);

// ---- frames: m receives the rows x', y', z' ----

// The orthonormal matrix nearest to the matrix whose rows are the three given vectors (9
// doubles): its polar factor. flag 1 (m not written) when the vectors are degenerate (one
// of them nearly in the plane of the others), else 0.
void vsy_MatOrthonormalize(const double* rows, double* m, int* flag);

// z' along n.
void vsy_FrameFromNormal(double* m, const double* n);
void vsy_FrameFromNormalf(float* m, const float* n);
// z' along v, the reference axis being v's smallest component.
void vsy_FrameFromZMin(double* m, const double* v);
// z' = v unchanged (v a unit vector).
void vsy_FrameFromZDir(double* m, const double* v);
// x' along v ((1, 0, 0) when v is 0), the reference axis being v's smallest component.
void vsy_FrameFromXMin(double* m, const double* v);
// x' along v, y' towards the global y axis (z when v is within 0.1 degree of y).
void vsy_FrameFromXDir(double* m, const double* v);
// x' along xdir ((1, 0, 0) when xdir is 0), y' towards v; flag 1 when v is parallel to
// xdir (row 2 is then 0), else 0.
void vsy_FrameFromXY(double* m, const double* xdir, const double* v, int* flag);
// z' along zdir, x' towards v; flag 1 when v is parallel to zdir (row 1 is then 0), else 0.
void vsy_FrameFromZX(double* m, const double* zdir, const double* v, int* flag);
// The frame of a triangle (n = 3) or a quadrilateral (any other n) from its corner points
// (3 doubles each): for a triangle x' along the first edge; for a quadrilateral x' and y'
// bisect the diagonals.
void vsy_FrameFromElem(double* m, int n, const double* points);
// A frame from an origin and two points, u = p1 - origin, w = p2 - origin:
//   kind 0: x' along u, p2 in the x'-y' plane;  kind 1: x' along u, p2 in the x'-z' plane;
//   kind 2: z' along u, p2 in the z'-x' plane;  kind 3: as kind 2 with w as it stands;
//   kind 4: x' along w, p1 in the x'-z' plane.
// flag 1 (m not written) when the points define no frame (a point on the origin, or the
// two directions parallel); any other kind writes nothing and gives flag 0.
void vsy_FrameFromPoints(double* m, int kind, const double* origin, const double* p1, const double* p2, int* flag);
