/*
 * Formats and parses numbers in the C locale, whatever the process locale is, so the decimal point
 * stays a point. ScopedClassicLocale switches only the calling thread with uselocale and restores
 * it at scope exit; parsing prefers strtod_l, which needs no switch.
 */
#include "platform/os/qpFormat.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>

namespace qplatform {

namespace {

locale_t classicLocale()
{
    // Created once on first use and kept for the life of the process. If newlocale fails it stays
    // null, and the wrappers then run in the current locale.
    static locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the classic locale for the life of the scope.
class ScopedClassicLocale {
public:
    ScopedClassicLocale()
    {
        locale_t c = classicLocale();
        m_previous = c ? ::uselocale(c) : static_cast<locale_t>(nullptr);
    }
    ~ScopedClassicLocale()
    {
        // Null means no switch was made, so there is nothing to restore.
        if (m_previous)
            ::uselocale(m_previous);
    }
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;

private:
    locale_t m_previous;
};

} // namespace

int vformatClassic(char* buffer, std::size_t size, const char* format, std::va_list args)
{
    ScopedClassicLocale scope;
    return std::vsnprintf(buffer, size, format, args);
}

double parseDoubleClassic(const char* text, char** end)
{
    locale_t c = classicLocale();
    if (c)
        return ::strtod_l(text, end, c);
    ScopedClassicLocale scope;
    return std::strtod(text, end);
}

int vformatClassicWide(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args)
{
    ScopedClassicLocale scope;
    return std::vswprintf(buffer, size, format, args);
}

} // namespace qplatform
