/*
 * Reads the local calendar time from the platform, accepting a reading only when its month is 1 to
 * 12, and returns it as numbers or as fixed-position date and time texts. The version text is
 * built from those two texts. The floating-point functions pass the control word straight to the
 * platform.
 */
#include "kit/system/vsy_Clock.h"

#include <cstring>

#include "platform/os/qpDateTime.h"
#include "platform/os/qpFloatControl.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool Now(qplatform::CalendarTime& t)
{
    // The month check keeps kMonths[t.month - 1] in range in vsy_DateText.
    return qplatform::currentCalendarTime(true, t) && t.month >= 1 && t.month <= 12;
}

void TwoDigits(char* out, int value)
{
    // A negative value becomes "00"; otherwise only the last two decimal digits are kept, so 123
    // gives "23".
    if (value < 0)
        value = 0;
    value %= 100;
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

void vsy_DateGet(int* status, int* day, int* month, int* year)
{
    *status = 1;
    qplatform::CalendarTime t;
    if (!Now(t)) {
        *day = *month = *year = 0;
        return;
    }
    *day = t.day;
    *month = t.month;
    *year = t.year;
    *status = 0;
}

void vsy_TimeGet(int* status, int* second, int* minute, int* hour)
{
    *status = 1;
    qplatform::CalendarTime t;
    if (!Now(t)) {
        *second = *minute = *hour = 0;
        return;
    }
    *second = t.second;
    *minute = t.minute;
    *hour = t.hour;
    *status = 0;
}

void vsy_DateText(int* status, char* buffer)
{
    *status = 1;
    buffer[0] = '\0';
    qplatform::CalendarTime t;
    if (!Now(t))
        return;
    TwoDigits(buffer, t.day);
    buffer[2] = '-';
    // Three bytes with no terminator are copied; buffer[9] ends the nine-character text, as in
    // "05-Mar-24".
    std::memcpy(buffer + 3, kMonths[t.month - 1], 3);
    buffer[6] = '-';
    TwoDigits(buffer + 7, t.year % 100);
    buffer[9] = '\0';
    *status = 0;
}

void vsy_TimeText(int* status, char* buffer)
{
    *status = 1;
    buffer[0] = '\0';
    qplatform::CalendarTime t;
    if (!Now(t))
        return;
    TwoDigits(buffer, t.hour);
    buffer[2] = ':';
    TwoDigits(buffer + 3, t.minute);
    buffer[5] = ':';
    TwoDigits(buffer + 6, t.second);
    buffer[8] = '\0';
    *status = 0;
}

void vsy_VersionText(char* text)
{
    char date[16];
    char time[16];
    int status;
    // Both statuses are ignored; a failed clock read leaves empty texts, giving "ZPH 447  ".
    vsy_DateText(&status, date);
    vsy_TimeText(&status, time);
    std::strcpy(text, "ZPH 447 ");
    std::strcat(text, date);
    std::strcat(text, " ");
    std::strcat(text, time);
}

void vsy_FPControlGet(int* word)
{
    *word = static_cast<int>(qplatform::floatControlWord());
}

int vsy_FPControlSet(int word)
{
    qplatform::clearFloatStatus();
    qplatform::setFloatControlWord(static_cast<unsigned>(word), 0x0308031Eu);
    return 0;
}
