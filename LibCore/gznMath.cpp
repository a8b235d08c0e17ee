/*
 * Thin float and double wrappers over <cmath>, plus a degree-to-radian conversion and an inclusive
 * range test that asserts its bounds are ordered.
 */
#include "LibCore/gznMath.h"

#include "LibCore/gznAssert.h"

#include <cmath>

namespace gzn {

float Math::toRadians(float degrees)
{
    // For example, 180 degrees gives 3.1415927f and 90 degrees about 1.5707964f.
    return degrees * 3.1415927f / 180.0f;
}

bool Math::valueInRange(float value, float minVal, float maxVal)
{
    GZN_ASSERT(minVal <= maxVal);
    return minVal <= value && value <= maxVal;
}

float Math::acos(float x) { return std::acos(x); }
float Math::cos(float x) { return std::cos(x); }
double Math::cos(double x) { return std::cos(x); }
float Math::sin(float x) { return std::sin(x); }
double Math::sin(double x) { return std::sin(x); }

} // namespace gzn
