#pragma once
// System services: files by wide name, bounded formatting, the parallel-processing switch.
#include "LibCore/gznString.h"

#include <cstddef>
#include <cstdio>

namespace gzn {

// Opens the file (name opened by its UTF-8 form) with a stdio mode such as "rb"; null on failure.
std::FILE* openFile(const String& fileName, const String& mode);

class System {
public:
    // Formats at most size - 1 characters and always ends the buffer with a NUL. Returns
    // the number of characters written, or -1 for a null buffer or format, a size of 0,
    // cut output or a formatting error. The classic locale applies.
    static int sprintf(char* buffer, std::size_t size, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    static int swprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);
};

// Formats (classic locale, at most 4000 characters, a longer text cut there) and writes the
// text to standard output followed by a line break. Reports nothing.
void consolePrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Whether parallel processing is allowed (always true).
bool isParallelProcessingEnabled();

} // namespace gzn
