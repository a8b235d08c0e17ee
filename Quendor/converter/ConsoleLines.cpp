/*
 * Console output helpers of the converter: UTF-8 bytes of a text, raw writes, and line ends that
 * are each flushed.
 */
#include "Quendor/converter/ConsoleLines.h"

#include "platform/os/qpFileNames.h"

#include <locale>
#include <sstream>

std::string bytesOf(const mor::Str& text)
{
    return qplatform::encodeFileNameUtf8(text.toStdWString());
}

void writeTo(std::FILE* stream, const std::string& text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stream);
}

void lineEnds(std::FILE* stream, int count)
{
    for (int i = 0; i < count; ++i)
    {
        std::fputc('\n', stream);
        std::fflush(stream);
    }
}

void printLine(const std::string& text, int lineEndCount)
{
    writeTo(stdout, text);
    lineEnds(stdout, lineEndCount);
}

std::string secondsText(double seconds)
{
    std::ostringstream text;
    // The classic locale keeps '.' as the decimal mark, e.g. 1.5 gives "1.5" and 0.1234567 gives
    // "0.123457".
    text.imbue(std::locale::classic());
    text << seconds;
    return text.str();
}
