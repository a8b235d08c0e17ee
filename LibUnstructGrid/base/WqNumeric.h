#pragma once
// Tolerant floating-point comparisons, rounding and small numeric helpers of the
// grid library.

// |x| below 1e-60.
bool WqIsZero(double x);
// Relative equality: both zero; or, when one is 0, the other below 1e-60 in
// magnitude; or else their ratio (smaller over larger magnitude, signs kept) within
// [0.999999999999, 1.000000000001]. Values of different sign are never equal.
bool WqIsEqual(double a, double b);
// The same in single precision: bounds 0.99999 / 1.00001, zero tolerance 1e-30.
bool WqIsEqualF(float a, float b);
// Rounds half away from zero to the given number of decimals, in single precision.
float WqRoundToDecimals(float x, int decimals);
// Real roots of a t^2 + b t + c, the larger returned and stored first. A negative
// discriminant gives 0 and 0. With a null output nothing is computed and a is returned.
double WqQuadraticRoots(double a, double b, double c, double* larger, double* smaller);
// A double as the float a single-precision file holds, defined for every value: what the
// hardware's round-to-nearest conversion gives (C++ leaves a double beyond the float range
// undefined). Values up to half a unit in the last place above FLT_MAX become FLT_MAX,
// larger ones the infinity of their sign (the undefined value DBL_MAX becomes +inf); NaN
// stays NaN.
float WqNarrowToFloat(double value);
