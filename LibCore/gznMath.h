#pragma once
// A few math functions of the foundation library.

namespace gzn {

class Math {
public:
    // degrees * 3.1415927 / 180, in float, in that order.
    static float toRadians(float degrees);
    // minVal <= value <= maxVal (asserts minVal <= maxVal).
    static bool valueInRange(float value, float minVal, float maxVal);
    static float acos(float x);
    static float cos(float x);
    static double cos(double x);
    static float sin(float x);
    static double sin(double x);
};

} // namespace gzn
