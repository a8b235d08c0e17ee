/*
 * Measures elapsed seconds by dividing differences of the platform high-resolution counter by its
 * frequency. The constructor and restart() set the start and lap marks to the same counter
 * reading. time() measures from the start mark only, while lapTime() measures from the lap mark
 * and then moves that mark.
 */
#include "LibCore/gznTimer.h"

#include "LibCore/gznAssert.h"
#include "platform/os/qpClock.h"

namespace gzn {

Timer::Timer() : m_timerState(new TimerState)
{
    GZN_ASSERT(m_timerState);
    m_timerState->frequency = qplatform::highResolutionFrequency();
    // A negative frequency is clamped to zero, and then time() and lapTime() always return 0.0
    // instead of dividing.
    if (m_timerState->frequency < 0)
        m_timerState->frequency = 0;
    m_timerState->startCount = m_timerState->lapCount = qplatform::highResolutionCounter();
}

Timer::~Timer() = default;

void Timer::restart()
{
    GZN_ASSERT(m_timerState);
    m_timerState->startCount = m_timerState->lapCount = qplatform::highResolutionCounter();
}

double Timer::time() const
{
    if (m_timerState->frequency == 0)
        return 0.0;
    const std::int64_t now = qplatform::highResolutionCounter();
    // Example: a counter difference of 3000 at a frequency of 1000 gives 3.0 seconds.
    return static_cast<double>(now - m_timerState->startCount) / static_cast<double>(m_timerState->frequency);
}

double Timer::lapTime()
{
    if (m_timerState->frequency == 0)
        return 0.0;
    const std::int64_t now = qplatform::highResolutionCounter();
    const double seconds = static_cast<double>(now - m_timerState->lapCount) / static_cast<double>(m_timerState->frequency);
    // The lap mark takes the same reading used for the result, so consecutive laps add up to the
    // total time.
    m_timerState->lapCount = now;
    return seconds;
}

} // namespace gzn
