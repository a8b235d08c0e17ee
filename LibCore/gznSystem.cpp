/*
 * Connects the foundation's String and printf-style formatting to the platform layer. File names
 * go through its UTF-8 name encoding, and the three formatters call its classic-locale formatter
 * and then force a final NUL. sprintf and swprintf turn a failure or cut output into -1, while
 * consolePrint prints whatever fits.
 */
#include "LibCore/gznSystem.h"

#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpFormat.h"

#include <cstdarg>

namespace gzn {

std::FILE* openFile(const String& fileName, const String& mode)
{
    // The bytes the file system knows the file by (file names round-trip exactly).
    const std::string name = qplatform::encodeFileNameUtf8(fileName.toStdWString());
    const CharArray m = mode.toAscii();
    // A name with a NUL unit inside would open a different, shorter name.
    if (name.size() != std::char_traits<char>::length(name.c_str()))
        return nullptr;
    return qplatform::openFileUtf8(name.c_str(), m.ptr());
}

int System::sprintf(char* buffer, std::size_t size, const char* format, ...)
{
    if (!buffer || size == 0 || !format)
        return -1;
    std::va_list args;
    va_start(args, format);
    const int n = qplatform::vformatClassic(buffer, size, format, args);
    va_end(args);
    // Set before the result check so that the buffer is terminated even when the formatter failed
    // or cut the text.
    buffer[size - 1] = '\0';
    if (n < 0 || static_cast<std::size_t>(n) >= size)
        return -1;
    return n;
}

void consolePrint(const char* format, ...)
{
    if (!format)
        return;
    // Room for 4000 characters plus the terminating NUL.
    char buffer[4001];
    std::va_list args;
    va_start(args, format);
    const int n = qplatform::vformatClassic(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    // A formatting error prints an empty line instead of partial text.
    if (n < 0)
        buffer[0] = '\0';
    std::fputs(buffer, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int System::swprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, ...)
{
    if (!buffer || size == 0 || !format)
        return -1;
    std::va_list args;
    va_start(args, format);
    const int n = qplatform::vformatClassicWide(buffer, size, format, args);
    va_end(args);
    // Mirrors sprintf for wide text: the buffer is terminated first, then a failure or cut output
    // returns -1.
    buffer[size - 1] = L'\0';
    if (n < 0 || static_cast<std::size_t>(n) >= size)
        return -1;
    return n;
}

bool isParallelProcessingEnabled()
{
    return true;
}

} // namespace gzn
