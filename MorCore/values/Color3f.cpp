/*
 * Builds colours and checks each component of the three-value constructor against 0..1 through the
 * foundation's assertion report, breaking into the debugger only when that report returns true.
 * The default constructor needs no check.
 */
#include "MorCore/values/Color3f.h"

#include "LibCore/gznAssert.h"

namespace mor {

namespace {

void checkComponent(bool inRange, int line, const char* expression, const char* message)
{
    // A NaN component fails both comparisons, so it is reported too. The components are already
    // stored, so a failed check never changes the object.
    if (!inRange && ::gzn::reportAssert(__FILE__, line, expression, message))
        ::gzn::internal::debugBreak();
}

} // namespace

Color3f::Color3f()
    : m_r(0.0f)
    , m_g(0.0f)
    , m_b(0.0f)
{
}

Color3f::Color3f(float r, float g, float b)
    : m_r(r)
    , m_g(g)
    , m_b(b)
{
    checkComponent(r >= 0.0f && r <= 1.0f, __LINE__, "r >= 0.0f && r <= 1.0f",
                   "Red component must be in the 0.0 -> 1.0 range");
    checkComponent(g >= 0.0f && g <= 1.0f, __LINE__, "g >= 0.0f && g <= 1.0f",
                   "Green component must be in the 0.0 -> 1.0 range");
    checkComponent(b >= 0.0f && b <= 1.0f, __LINE__, "b >= 0.0f && b <= 1.0f",
                   "Blue component must be in the 0.0 -> 1.0 range");
}

} // namespace mor
