#pragma once
// printf-style formatting that never depends on the user's locale.
#include <cstdarg>
#include <cstddef>

namespace qplatform {

// vsnprintf / vswprintf under the classic "C" locale for the calling thread, whatever
// locale the process or the thread has set. Same results as the C functions.
int vformatClassic(char* buffer, std::size_t size, const char* format, std::va_list args);
int vformatClassicWide(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args);

// strtod under the classic "C" locale (a '.' is the decimal point whatever the user's
// locale): overflow gives +-HUGE_VAL, underflow a tiny value or 0; end (when given)
// receives the end of the number.
double parseDoubleClassic(const char* text, char** end);

} // namespace qplatform
