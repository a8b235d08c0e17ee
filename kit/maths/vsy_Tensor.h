#pragma once
// Symmetric tensors: principal values and directions of 3-D and 2-D symmetric tensors, the
// polar decomposition of a deformation gradient, and the factorisation and solve of small
// symmetric matrices in packed storage. Plain functions without state and without error
// reports: where a result cannot be formed they return a flag. They run once per element
// or integration point over whole models, so they allocate nothing, take eigenvalues in
// closed form and direction vectors from cofactors.
//
// Layouts:
//   3-D tensor   six values xx, yy, zz, xy, yz, zx;
//   2-D tensor   three values xx, yy, xy;
//   principal values ascending (smallest first), or with bymag non-zero ascending by
//   absolute value;
//   3-D directions   3x3 by rows (element (r, c) at 3r + c); row i is the unit direction
//   of value i and the rows form a right-handed frame (determinant +1);
//   2-D direction    2x2 by rows: row 0 = (c, s) for value 0, row 1 = (-s, c);
//   general 3x3      nine values by rows;
//   packed symmetric matrix of order n: the upper triangle column by column, entry (i, j),
//   1 <= i <= j <= n, at 0-based position j(j-1)/2 + i - 1.
// Single-precision forms widen, call the double form and store every result whose
// magnitude is not above 1e-37 as 0.

// Values in closed form (the diagonal when the shears are negligible); directions from the
// cofactors of T - lambda I. Repeated values (and close ones, whose directions are barely
// defined) get any directions that complete the frame; the identity when no direction is
// defined (an isotropic or zero tensor).
void vsy_Principal3D(const double* tensor, int bymag, double* values, int wantdirs, double* dirs);
void vsy_Principal3Df(const float* tensor, int bymag, float* values, int wantdirs, float* dirs);
void vsy_Principal2D(const double* tensor, int bymag, double* values, int wantdir, double* dir);
void vsy_Principal2Df(const float* tensor, int bymag, float* values, int wantdir, float* dir);

// F = R U: the rotation r (3x3 by rows) and the right stretch u (six values) of f; flag 1
// (nothing written) when f is singular (a stretch not above 1e-7 times the largest), else 0.
void vsy_PolarDecomp(const double* f, double* r, double* u, int* flag);

// Factorises a packed symmetric matrix in place as A = U^T D U (unit upper triangular U
// above the diagonal, D on it); flag 0 on success, 1 when it is singular (a pivot that is
// divided by has magnitude at most 1e-37, or a new pivot falls below 1e-12 times the
// diagonal entry it came from or to magnitude at most 1e-37).
void vsy_SymFactor(double* a, int n, int* flag);
// Solves with a factorised matrix: b (n values) is replaced by the solution.
void vsy_SymSolve(const double* a, double* b, int n);

// The sum of a[k] * b[k] over n values (0 for n <= 0).
double vsy_Dot(const double* a, const double* b, int n);
