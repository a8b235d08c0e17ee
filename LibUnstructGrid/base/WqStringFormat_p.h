#pragma once
// Internal: the bounded printf-style formatter behind WqString::Format.
//
// The C library's formatters convert "%s"/"%ls" arguments through the process
// locale and give no defined text when the output does not fit; this formatter
// handles every text argument itself (bytes widen to the unit of the same value)
// and lets the C library format only numbers, under the classic "C" locale.

#include <cstdarg>
#include <locale.h>

namespace wqformat {

// Work buffer: at most kUnits - 1 code units of output, the rest is cut.
constexpr int kUnits = 4000;

struct Buffer
{
    wchar_t units[kUnits];
    int count = 0;
    void Put(wchar_t c)
    {
        if (count < kUnits - 1)
            units[count++] = c;
    }
    bool Full() const { return count >= kUnits - 1; }
};

void FormatNarrow(Buffer& out, const char* format, va_list args);
void FormatWide(Buffer& out, const wchar_t* format, va_list args);

// The classic "C" locale (created once; null only when the C library cannot make one).
locale_t ClassicLocale();

}  // namespace wqformat
