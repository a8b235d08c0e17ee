/*
 * Wraps a foundation timer, created in the constructor and held by a private object that the
 * destructor frees; time and lapTime forward to it.
 */
#include "MorCore/Timer.h"

#include "LibCore/gznObject.h"
#include "LibCore/gznTimer.h"

namespace mor {

class TimerPrivate
{
public:
    gzn::ref<gzn::Timer> m_timer;
};

Timer::Timer() : m_private(new TimerPrivate)
{
    m_private->m_timer = new gzn::Timer;
}

Timer::~Timer()
{
    delete m_private;
}

double Timer::time() const
{
    return m_private->m_timer->time();
}

double Timer::lapTime()
{
    return m_private->m_timer->lapTime();
}

} // namespace mor
