#pragma once
// The wall clock as a calendar record.
#include <cstdint>

namespace qplatform {

struct CalendarTime {
    int year;
    int month;   // 1 .. 12
    int day;     // 1 .. 31
    int hour;
    int minute;
    int second;
    int millisecond;
};

// The calendar record of a moment given in milliseconds since 1970-01-01 00:00 UTC, in local
// time or coordinated universal time; false when it cannot be converted.
bool calendarTimeAt(std::int64_t unixMilliseconds, bool local, CalendarTime& out);

// The current time; false when the clock cannot be read.
bool currentCalendarTime(bool local, CalendarTime& out);

} // namespace qplatform
