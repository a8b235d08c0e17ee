/*
 * Splits a millisecond Unix time into whole seconds and a millisecond remainder, then converts the
 * seconds with the reentrant C library calls; the current time takes the same path from the
 * real-time clock.
 */
#include "platform/os/qpDateTime.h"

#include <ctime>

namespace qplatform {

bool calendarTimeAt(std::int64_t unixMilliseconds, bool local, CalendarTime& out)
{
    std::int64_t secs = unixMilliseconds / 1000;
    std::int64_t ms = unixMilliseconds % 1000;
    // C++ division truncates toward zero, so a moment before 1970 leaves a negative remainder:
    // -1500 gives -1 and -500, corrected here to -2 seconds and 500 ms.
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    const time_t t0 = static_cast<time_t>(secs);
    struct tm t;
    if (!(local ? ::localtime_r(&t0, &t) : ::gmtime_r(&t0, &t)))
        return false;
    out.year = t.tm_year + 1900;
    out.month = t.tm_mon + 1;
    out.day = t.tm_mday;
    out.hour = t.tm_hour;
    out.minute = t.tm_min;
    out.second = t.tm_sec;
    out.millisecond = static_cast<int>(ms);
    return true;
}

bool currentCalendarTime(bool local, CalendarTime& out)
{
    struct timespec ts;
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return false;
    return calendarTimeAt(static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000,
                          local, out);
}

} // namespace qplatform
