#pragma once
// What a result state computes rather than stores: the derived quantities of a point's
// values (components, magnitudes, invariants, principal values) and the reduction of an
// element's node values to one value set (mean, extremes, value at the element centre).
// The state operations reach those routines through these two functions and nothing
// else.
//
// The derivations and reductions themselves are the pure functions of
// kit/model/state/vis_DataDerive.h; the value at the element centre (method 13) uses the
// element library's shape functions and the sub-cells of its node grids.

struct vis_State;

// The derived values of one point: the state's nvals stored values in, its derived nvals
// out. False when nothing was computed.
bool vis_State_DerivePoint(const vis_State* state, const double* values, double* result);
// One value set of nvals values from npoints value sets laid out point by point, by
// reduction method 8 mean, 9 minimum, 10 maximum, 11 smallest magnitude, 12 largest
// magnitude or 13 value at the centre of the element's shape. False when nothing was
// computed.
bool vis_State_ReduceElem(int method, int shape, int maxi, int maxj, int maxk, int npoints, int nvals,
                          const double* values, double* result);
