#pragma once
// What a result state computes rather than stores: the derived quantities of a point's
// values (components, magnitudes, invariants, principal values) and the reduction of an
// element's node values to one value set (mean, extremes, value at the element centre).
// The state operations reach those routines through these three functions and nothing
// else.
//
// Not available yet: the derivation and reduction routines and the shape functions they
// need are not in the kit. Until they are, vis_State_DeriveAvailable answers 0 for every
// derived quantity (vis_StateSetDerive then refuses it) and the other two answer false
// (vis_StateDataElem reports that the reduction is not available). Bringing them in
// replaces the bodies in vis_StateCompute.cpp.

struct vis_State;

// 1 when derive code `derive` (already checked against the data type) can be computed.
int vis_State_DeriveAvailable(int datatype, int derive);
// The derived values of one point: the state's nvals stored values in, its derived nvals
// out. False when nothing was computed.
bool vis_State_DerivePoint(const vis_State* state, const double* values, double* result);
// One value set of nvals values from npoints value sets laid out point by point, by
// reduction method 8 mean, 9 minimum, 10 maximum, 11 smallest magnitude, 12 largest
// magnitude or 13 value at the centre of the element's shape. False when nothing was
// computed.
bool vis_State_ReduceElem(int method, int shape, int maxi, int maxj, int maxk, int npoints, int nvals,
                          const double* values, double* result);
