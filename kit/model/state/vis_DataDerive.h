#pragma once
// Derived quantities of result values and reductions of value sets: pure functions over
// value arrays that result states (kit/model/state/vis_State.h) apply per point.
//
// Value arrays hold one value group per point (entity), point after point: a Vector x, y,
// z; a Tensor xx, yy, zz, xy, yz, zx; a GeneralTensor nine values row by row; an
// ElementResult eight values; a SixDof tx, ty, tz, rx, ry, rz; a group of n scalars n
// values. Precision 2 reads the array as floats, any other code as doubles; `point` picks
// the group (counted from 0). Results are doubles. A code outside the function's data
// type writes nothing.
//
// Derive codes:
//   Vector          326, 327, 328 x, y, z; 329 magnitude
//   Tensor          331..336 the stored components; 337 mean normal value (xx + yy + zz) / 3;
//                   338 von Mises value sqrt(S) * 0.7071067811865476; 339 sqrt(S) / 3;
//                   340 determinant; 341 maximum shear (p3 - p1) / 2; 342 angle in degrees
//                   whose sine is the length of the second principal direction's y, z part;
//                   343, 344, 345 principal values p1 <= p2 <= p3; 346, 347, 348 p1, p2, p3
//                   minus their mean; 349 the largest of p3 - p1, p2 - p1, p3 - p2;
//                   350 (p1 + p3) / 2; 351 octahedral shear sqrt(S) * 0.47140452;
//                   352 the three principal values; 353 the three principal directions
//                   (nine values, direction after direction, a right-handed frame);
//                   S = 6 (xy^2 + yz^2 + zx^2) + (xx - yy)^2 + (yy - zz)^2 + (zz - xx)^2.
//                   With the engineering flag the shears are halved before S, the
//                   determinant, the principal values and directions are formed, and 341
//                   is doubled again (it is then p3 - p1).
//   GeneralTensor   361..369 component code - 361; 370 symmetric part xx, yy, zz,
//                   (xy + yx) / 2, (yz + zy) / 2, (zx + xz) / 2; 371, 372, 373 a row
//   ElementResult   381..388, 391..397, 400..405 component code - 381, - 391 or - 400
//   SixDof          411..416 a component; 417, 418 magnitude of the translations, of the
//                   rotations; 419, 420 the translations, the rotations
//   n scalars       421 + k scalar k (k < n; a larger k writes nothing)

// Values per point that a derive code delivers (1, 3, 6 or 9); 0 for a code outside the
// tables above.
int vis_DataDeriveNum(int derive);

void vis_DataDeriveVector(int precision, const void* values, int derive, int point, double* result);
void vis_DataDeriveTensor(int precision, const void* values, int derive, int engflag, int point, double* result);
void vis_DataDeriveGenTensor(int precision, const void* values, int derive, int point, double* result);
void vis_DataDeriveElemRes(int precision, const void* values, int derive, int point, double* result);
void vis_DataDeriveSixDof(int precision, const void* values, int derive, int point, double* result);
void vis_DataDeriveScalars(int precision, int nvals, const void* values, int derive, int point, double* result);

// Reductions of a rows of b values (row after row) to b values, one per column.
// Mean: the column sum divided by a (a < 1 writes zeros).
void vis_DataMean(int a, int b, const float* values, float* result);
void vis_DataMeandv(int a, int b, const double* values, double* result);
// Extremes. Mode 0: the largest (smallest) value; mode 1: the value of largest (smallest)
// magnitude, with its sign. The first row starts the search and a later value replaces
// it only when strictly larger (smaller) in the compared measure, so the first of equal
// magnitudes stays. a < 1 writes zeros.
void vis_DataMax(int mode, int a, int b, const float* values, float* result);
void vis_DataMaxdv(int mode, int a, int b, const double* values, double* result);
void vis_DataMin(int mode, int a, int b, const float* values, float* result);
void vis_DataMindv(int mode, int a, int b, const double* values, double* result);
// 1 when each of the a rows of n values equals the first row value by value, 0 at the first
// difference (a comparison with a NaN counts as one); 1 for fewer than two rows.
void vis_DataRowsEqual(int a, int n, const double* values, int* equal);

// The value at the centre of an element from its node values: a rows of b values, one row
// per node of the element (shape and orders of the element library) in its local order.
// Elements of at most four nodes along every direction are interpolated with their own
// shape functions at the centre of their shape; Lagrange node grids with more are
// interpolated in the linear sub-cell of the grid that holds the centre
// (kit/elements/functions/vis_ShapeCell.h). A Point gives the mean of the rows, a Polygon the
// mean of its distinct nodes (the rows without the closing repetition: what its own
// functions give at its centre). Forms that neither covers (pyramids and polyhedra beyond
// four nodes along a direction, serendipity and collapsed forms beyond four, forms the
// shape functions refuse) and node lists whose length is not the element's node count
// give the mean of the rows. a < 1 writes zeros.
void vis_DataReduceCenter(int shape, int maxi, int maxj, int maxk, int a, int b, const float* values, float* result);
void vis_DataReduceCenterdv(int shape, int maxi, int maxj, int maxk, int a, int b, const double* values,
                            double* result);
