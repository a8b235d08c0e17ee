/*
 * Reads std::chrono::steady_clock as a monotonic tick counter and reports its ticks per second.
 */
#include "platform/os/qpClock.h"

#include <chrono>

namespace qplatform {

std::int64_t highResolutionFrequency()
{
    using period = std::chrono::steady_clock::period;
    // A period of 1/1000000000 seconds gives 1000000000 ticks per second.
    return static_cast<std::int64_t>(period::den / period::num);
}

std::int64_t highResolutionCounter()
{
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace qplatform
