/*
 * Provides standalone numeric helpers that keep no state: tolerant equality, decimal rounding,
 * quadratic roots and a double-to-float narrowing whose result is defined for every input.
 */
#include "LibUnstructGrid/base/WqNumeric.h"

#include <cfloat>
#include <cmath>

bool WqIsZero(double x)
{
    return std::fabs(x) < 1e-60;
}

bool WqIsEqual(double a, double b)
{
    // Ordering by magnitude keeps the ratio below at most 1 in size. For example, a = 2 and b = -2
    // give ratio -1, so the result is false.
    double large = a;
    double small = b;
    if (std::fabs(b) > std::fabs(a)) {
        large = b;
        small = a;
    }
    if (!(std::fabs(large) > 0.0))
        return true;
    if (small == 0.0)
        return std::fabs(large) < 1e-60;
    const double ratio = small / large;
    return ratio >= 0.999999999999 && ratio <= 1.000000000001;
}

bool WqIsEqualF(float a, float b)
{
    if (a == b)
        return true;
    float large = a;
    float small = b;
    if (std::fabs(b) > std::fabs(a)) {
        large = b;
        small = a;
    }
    if (!(std::fabs(large) > 0.0f))
        return true;
    if (small == 0.0f)
        return std::fabs(large) < 1e-30f;
    const float ratio = small / large;
    return ratio >= 0.99999f && ratio <= 1.00001f;
}

float WqRoundToDecimals(float x, int decimals)
{
    // One extra decimal is scaled in so that adding 5 and dividing by 10 rounds half away from
    // zero. For example, (1.25, 1) gives 125, then (125+5)/10 = 13, then 13/10 = 1.3, and -1.25
    // gives -1.3.
    const float f = std::pow(10.0f, static_cast<float>(decimals + 1));
    const float scaled = f * x;
    const float shifted = x < 0.0f ? (scaled - 5.0f) / 10.0f : (scaled + 5.0f) / 10.0f;
    // The integer part, taken in floating point so that large values cannot overflow an int.
    return std::trunc(shifted) / std::pow(10.0f, static_cast<float>(decimals));
}

double WqQuadraticRoots(double a, double b, double c, double* larger, double* smaller)
{
    if (!larger || !smaller)
        return a;
    if (a == 0.0) {
        // Not a quadratic: the one root of the linear equation (none when b is 0).
        const double root = b != 0.0 ? -c / b : 0.0;
        *larger = root;
        *smaller = root;
        return root;
    }
    // For example, a=1, b=-3, c=2 gives disc 1 and roots 2 and 1, and 2 is returned.
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        *larger = 0.0;
        *smaller = 0.0;
        return 0.0;
    }
    const double s = std::sqrt(disc);
    const double r1 = (-b + s) / (2.0 * a);
    const double r2 = (-b - s) / (2.0 * a);
    *larger = r1 >= r2 ? r1 : r2;
    *smaller = r1 >= r2 ? r2 : r1;
    return *larger;
}

float WqNarrowToFloat(double value)
{
    // 2^128 - 2^103 is halfway between FLT_MAX (2^128 - 2^104) and 2^128. Round-to-nearest-even
    // takes that tie and anything above it to infinity.
    static const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (value >= overflow)
        return HUGE_VALF;
    if (value <= -overflow)
        return -HUGE_VALF;
    // Values between FLT_MAX and that halfway point round down to FLT_MAX.
    if (value > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}
