#pragma once
// A tabulated curve: a function of one variable with one or more values per point, as
// model files define load amplitudes and property tables. Load and restraint cases refer
// to a curve by its id through their table ids (0 = no curve).
//
// Types (vis_TCurveDef): 0 piecewise linear; 1 and 2 are stored and returned only: the
// point operations (NumPts, Indep, Dep, SetDep) do nothing on them.
//
// Points are held as abscissae (one per point, ascending after a full definition) and
// values (values per point times points, point-major: value c of point p at p * nval + c).
// The curve at x, per component: u = (x - factor 4) / factor 3, y = the tabulated
// function at u (linear between points; beyond the ends linear along the end segment
// when the extrapolation flag is set, else the end value; a one-point curve is constant;
// a segment of zero length gives its first point's value; at an abscissa shared by two
// points the earlier point's value), result = (y - factor 2) * factor 1.
//
// Factors: 1 the scale of the values (1.0), 2 their shift (0.0), 3 the divisor of the
// abscissa (1.0, never 0), 4 its shift (0.0). Parameters: 2 the extrapolation flag (1),
// 3 a kind number for the format library's own use (0).
//
// Failures report (operation name, code, detail) and change nothing further; all but the
// point operations also keep the code in the curve's error code:
//   Def: SYS_ERROR_ENUM "type= %d" (nothing stored); SYS_ERROR_VALUE "nval= %d" (the type
//   is stored). SetPWLinear(dv): SYS_ERROR_VALUE "npts= %d". SetCompPWLinear: "npts= %d",
//   "ival= %d" (component outside 0..nval); a component written for more points than the
//   curve has: "npts= %d". Point operations: SYS_ERROR_VALUE "npts= %d" for a count below
//   1, "pts[%d]= %d" (0-based position, point number) for a point outside 1..points, the
//   points before it done. SetFactord: SYS_ERROR_ENUM "type= %d" outside 1..4,
//   SYS_ERROR_VALUE "type= %d" for factor 3 set to 0. Set/GetParami: SYS_ERROR_ENUM
//   "type= %d". Merge: SYS_ERROR_OPERATION "" when this curve is not of type 0, "num= %d"
//   (the curve count) when its values per point are not the sum of the others';
//   SYS_ERROR_VALUE "curves[%d] npts= %d" for a curve without points (it cannot be
//   evaluated). Allocation failures: SYS_ERROR_MEMORY "".
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/model/objects/vis_Object.h"

struct vis_TCurve
{
    int ierr;
    int type;         // 0..2
    int nval;         // values per point, at least 1
    double factor[4]; // factors 1..4
    int kind;         // parameter 3
    int extrap;       // parameter 2
    int npts;
    double* x; // npts abscissae
    double* y; // npts * nval values
    int ascending; // 1 when the abscissae are known to be non-decreasing
    int id;
    char* name;
};

vis_TCurve* vis_TCurveBegin();
void vis_TCurve_Construct(vis_TCurve* curve);
void vis_TCurve_Destruct(vis_TCurve* curve);
void vis_TCurveEnd(vis_TCurve* curve);

// Type and values per point; the curve has no points afterwards.
void vis_TCurveDef(vis_TCurve* curve, int type, int nval);
void vis_TCurveInq(vis_TCurve* curve, int* type, int* nval);

// Replaces all points by n points and sorts them by abscissa, the values following their
// abscissae (already non-decreasing abscissae keep their order; equal abscissae keep no
// particular order).
void vis_TCurveSetPWLineardv(vis_TCurve* curve, int n, const double* x, const double* y);
void vis_TCurveSetPWLinear(vis_TCurve* curve, int n, const float* x, const float* y);
// Component 0: the abscissae become the n numbers (in the order given) and every value 0;
// component c (1..nval): value c of points 1..n.
void vis_TCurveSetCompPWLinear(vis_TCurve* curve, int n, int component, const float* numbers);

// Point operations (type 0 only).
void vis_TCurveNumPts(vis_TCurve* curve, int* n);
void vis_TCurveIndepdv(vis_TCurve* curve, int n, const int* pts, double* x);
void vis_TCurveIndep(vis_TCurve* curve, int n, const int* pts, float* x);
// All nval values of each listed point, point after point.
void vis_TCurveDepdv(vis_TCurve* curve, int n, const int* pts, double* y);
void vis_TCurveDep(vis_TCurve* curve, int n, const int* pts, float* y);
void vis_TCurveSetDepdv(vis_TCurve* curve, int n, const int* pts, const double* y);

// The curve's nval values at each of n abscissae. A curve without points leaves the
// output untouched.
void vis_TCurveEvaldv(vis_TCurve* curve, int n, const double* x, double* y);

void vis_TCurveSetFactord(vis_TCurve* curve, int number, double value);
void vis_TCurveGetFactord(vis_TCurve* curve, int number, double* value);
void vis_TCurveSetParami(vis_TCurve* curve, int type, int value);
void vis_TCurveGetParami(vis_TCurve* curve, int type, int* value);
void vis_TCurveSetId(vis_TCurve* curve, int id);
void vis_TCurveGetId(vis_TCurve* curve, int* id);
void vis_TCurveSetName(vis_TCurve* curve, const char* name);
// At most 80 characters and the terminator; the empty text when none was set.
void vis_TCurveGetName(vis_TCurve* curve, char* name);

// Replaces this curve's points by the merge of n curves: the abscissae of all of them
// (a two-point curve whose two points hold the same values gives its first abscissa
// only; consecutive equal abscissae count once), sorted without repeats, each holding the
// n curves' values there, evaluated with each curve's own factors and flag, one curve
// after another. This curve's factors, flag, kind, id and name stay. This curve may be
// among the n.
void vis_TCurveMerge(vis_TCurve* curve, int n, vis_TCurve* const* curves);
