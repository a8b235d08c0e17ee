#pragma once
// The high-resolution clock of the stopwatches: a monotonic counter and its frequency.
#include <cstdint>

namespace qplatform {

// Ticks per second of highResolutionCounter (never 0 here).
std::int64_t highResolutionFrequency();

// The current value of the monotonic counter (std::chrono::steady_clock).
std::int64_t highResolutionCounter();

} // namespace qplatform
