#pragma once
// Element result values that the file gives in an element's material or own system turned
// into global components, and the rotation an element's values take. Rotation matrices are
// 9 floats row by row (R[3i + j] row i, column j): the rows are the system's axes in global
// components, so values v of the system become R^T v. Values are a vector (3) or a symmetric
// tensor (6: xx, yy, zz, xy, yz, zx); value forms 5 and 6 hold them as interleaved pairs
// (first part, second part).
struct vdm_NASLib;

// The axes of the system an element's values are given in: a named system (named set:
// system id > 0 a coordinate system at the element's centroid, -1 the element's own
// system); a rotation
// kind 13 or 21 (about axis 2 or 3 by minus the element's material angle; no angle table,
// an angle 0 or any other nonzero kind give no rotation); else the material system of a
// solid's property or, for the nonlinear solids, their own system. false when the element
// has no rotation (its values stay in the file's system).
bool vdm_NASLib_ElemRotation(vdm_NASLib* lib, int elem, int type, int matflag, int named, int system, int rotkind,
                             float R[9]);
// The six tensor values turned by R (S' = R^T S R); with engshear the shears are engineering
// shears (halved before, doubled after).
void vdm_NASLib_TransformTensor(float values[6], int engshear, const float R[9]);
// One location's values turned in place by the element's rotation (count 3 a vector, else a
// tensor); form 6 pairs are turned as complex numbers. Nothing changes when the library's
// rotation angles are among the datasets (the scan's mark) or the element has no rotation.
void vdm_NASLib_TransformValues(vdm_NASLib* lib, int elem, int type, int matflag, int named, int system,
                                int rotkind, int count, int engshear, int form, float* values);
