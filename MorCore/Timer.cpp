#include "MorCore/Timer.h"

#include "platform/os/qpClock.h"

#include <cstdint>

namespace mor {

class TimerPrivate
{
public:
    std::int64_t m_frequency = 0;
    std::int64_t m_start = 0;
    std::int64_t m_lap = 0;
};

Timer::Timer() : m_private(new TimerPrivate)
{
    m_private->m_frequency = qplatform::highResolutionFrequency();
    m_private->m_start = qplatform::highResolutionCounter();
    m_private->m_lap = m_private->m_start;
}

Timer::~Timer()
{
    delete m_private;
}

double Timer::time() const
{
    if (m_private->m_frequency == 0)
        return 0.0;
    return static_cast<double>(qplatform::highResolutionCounter() - m_private->m_start) /
           static_cast<double>(m_private->m_frequency);
}

double Timer::lapTime()
{
    if (m_private->m_frequency == 0)
        return 0.0;
    const std::int64_t now = qplatform::highResolutionCounter();
    const double seconds = static_cast<double>(now - m_private->m_lap) / static_cast<double>(m_private->m_frequency);
    m_private->m_lap = now;
    return seconds;
}

} // namespace mor
