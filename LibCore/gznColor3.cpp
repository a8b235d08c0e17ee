/*
 * Maps each named colour to the table row at its enum value, and converts byte colours to floats
 * by dividing by 255, so 255 becomes 1.0 and 0 stays 0.0.
 */
#include "LibCore/gznColor3.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznMath.h"

namespace gzn {

namespace {

const unsigned char kColorTable[][3] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},   {255, 0, 255},
    {255, 255, 255}, {0, 0, 0},       {192, 192, 192}, {128, 128, 128}, {64, 64, 64},    {165, 42, 42},
    {220, 20, 60},   {0, 0, 139},     {139, 139, 0},   {0, 139, 139},   {0, 100, 0},     {139, 0, 139},
    {255, 140, 0},   {139, 0, 0},     {148, 0, 211},   {255, 20, 147},  {34, 139, 34},   {255, 215, 0},
    {173, 255, 47},  {75, 0, 130},    {128, 128, 0},   {255, 165, 0},   {255, 69, 0},    {218, 112, 214},
    {255, 192, 203}, {128, 0, 128},   {46, 139, 87},   {135, 206, 235}, {238, 130, 238}, {154, 205, 50},
    {81, 134, 148},
};
// Adding a name to the enum without a row, or a row without a name, stops compilation.
static_assert(sizeof kColorTable / sizeof kColorTable[0] == GRAYISH_TEAL + 1, "one row per named colour");

} // namespace

Color3ub Color3ub::fromColorIdent(ColorIdent colorIdent)
{
    const int code = static_cast<int>(colorIdent);
    // A ColorIdent can hold any int cast into it, so the code is range-checked before it indexes
    // the table.
    if (code < 0 || code > GRAYISH_TEAL) {
        GZN_FAIL("Unknown ColorIdent");
        return Color3ub();
    }
    return Color3ub(kColorTable[code][0], kColorTable[code][1], kColorTable[code][2]);
}

Color3f::Color3f(const Color3ub& c)
    : m_r(static_cast<float>(c.r()) / 255.0f), m_g(static_cast<float>(c.g()) / 255.0f),
      m_b(static_cast<float>(c.b()) / 255.0f)
{
}

Color3f::Color3f(ColorIdent colorIdent) : Color3f(Color3ub::fromColorIdent(colorIdent)) {}

bool Color3f::isValid() const
{
    return m_r >= 0.0f && m_r <= 1.0f && m_g >= 0.0f && m_g <= 1.0f && Math::valueInRange(m_b, 0.0f, 1.0f);
}

} // namespace gzn
