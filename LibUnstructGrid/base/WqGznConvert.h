#pragma once
// Conversions between the grid library's value types and the foundation library's.

#include "LibCore/gznColor3.h"
#include "LibCore/gznString.h"
#include "LibCore/gznVector3.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"

gzn::String WqStringToGznString(const WqString& text);
WqString WqStringFromGznString(const gzn::String& text);
// Bytes to a float colour (each byte / 255).
gzn::Color3f WqColorToGznColor(unsigned char r, unsigned char g, unsigned char b);
// A float colour to bytes (x 255, rounded to one decimal, integer part; clamped to 0..255).
void WqColorFromGznColor(const gzn::Color3f& color, unsigned char out[3]);
gzn::Vec3d WqVectorToGznVec3d(const WqVector& v);
WqVector WqVectorFromGznVec3d(const gzn::Vec3d& v);
