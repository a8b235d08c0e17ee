#include "platform/os/qpConsole.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qplatform {

namespace {

// Through stdio, so that our lines keep their order with lines other code prints with
// printf or std::cout on the same stream.
void writeStream(std::FILE* stream, const char* text, std::size_t length, bool addLineFeed)
{
    if (text && length > 0)
        std::fwrite(text, 1, length, stream);
    if (addLineFeed)
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void writeStdout(const char* text, std::size_t length, bool addLineFeed)
{
    writeStream(stdout, text, length, addLineFeed);
}

void writeStderr(const char* text, std::size_t length, bool addLineFeed)
{
    writeStream(stderr, text, length, addLineFeed);
}

bool isInteractive()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

bool readStdinLine(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    if (!std::fgets(buffer, static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size), stdin)) {
        buffer[0] = '\0';
        return false;
    }
    std::size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        buffer[--n] = '\0';
    return true;
}

} // namespace qplatform
