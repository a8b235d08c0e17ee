/*
 * Implements the min/max range, the int clamp and the float-to-byte colour conversion of the value
 * types, and defines the undefined result id. Reset and ResetValues both put min above max, so the
 * range reads invalid until Update accepts a value.
 */
#include "LibUnstructGrid/base/WqValueTypes.h"

#include "LibUnstructGrid/base/WqNumeric.h"

#include <cmath>

const WqResultID WqUndefinedResultID(-1, -1);

void WqRange::Reset()
{
    min = 1e300;
    max = -1e300;
    minIndex = -1;
    maxIndex = -1;
}

void WqRange::ResetValues()
{
    min = 1e300;
    max = -1e300;
}

bool WqRange::Update(double value, int index, bool skipUndefined)
{
    if (skipUndefined && value > 1e308)
        return false;
    bool changed = false;
    // Strict tests keep the first index of a repeated extreme. After a reset, Update(3, 7) sets
    // both min and max to 3 and both indices to 7.
    if (value < min) {
        min = value;
        minIndex = index;
        changed = true;
    }
    if (value > max) {
        max = value;
        maxIndex = index;
        changed = true;
    }
    return changed;
}

bool WqRange::IsInvalid(bool checkUndefined) const
{
    if (checkUndefined && (min > 1e308 || max > 1e308))
        return true;
    return min > max;
}

bool WqClamp(int& value, int low, int high)
{
    if (value < low) {
        value = low;
        return true;
    }
    if (value > high) {
        value = high;
        return true;
    }
    return false;
}

void WqColor3fToUbyte(const float rgb[3], unsigned char out[3])
{
    for (int i = 0; i < 3; ++i) {
        float v = WqRoundToDecimals(rgb[i] * 255.0f, 1);
        // Components outside [0, 1] (or NaN) would not fit a byte: they are clamped.
        if (!(v > 0.0f))
            v = 0.0f;
        if (v > 255.0f)
            v = 255.0f;
        out[i] = static_cast<unsigned char>(v);
    }
}
