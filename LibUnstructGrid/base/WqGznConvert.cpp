/*
 * Converts strings, colours and vectors between the grid library's value types and the foundation
 * library's, with one stateless function for each direction.
 */
#include "LibUnstructGrid/base/WqGznConvert.h"

#include "LibUnstructGrid/base/WqValueTypes.h"

gzn::String WqStringToGznString(const WqString& text)
{
    return text.ToGznString();
}

WqString WqStringFromGznString(const gzn::String& text)
{
    return WqString(text);
}

gzn::Color3f WqColorToGznColor(unsigned char r, unsigned char g, unsigned char b)
{
    return gzn::Color3f(gzn::Color3ub(r, g, b));
}

void WqColorFromGznColor(const gzn::Color3f& color, unsigned char out[3])
{
    // The channels are packed into an array because WqColor3fToUbyte takes three floats.
    const float rgb[3] = {color.r(), color.g(), color.b()};
    WqColor3fToUbyte(rgb, out);
}

gzn::Vec3d WqVectorToGznVec3d(const WqVector& v)
{
    return gzn::Vec3d(v.x, v.y, v.z);
}

WqVector WqVectorFromGznVec3d(const gzn::Vec3d& v)
{
    return WqVector(v.x, v.y, v.z);
}
