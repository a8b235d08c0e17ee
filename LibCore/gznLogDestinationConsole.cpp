#include "LibCore/gznLogDestinationConsole.h"

#include "LibCore/gznAssert.h"
#include "platform/os/qpConsole.h"
#include "platform/os/qpFormat.h"

#include <cstdarg>
#include <cstring>

namespace gzn {

namespace {

// A message echoes names taken from files and from the user, which can be of any length: what
// is shown is bounded (the start and the end of a long message, which hold what it is about
// and its reason) so that a hostile name can neither flood the console nor slow the run.
constexpr std::size_t kShownHead = 1500;
constexpr std::size_t kShownTail = 500;

String shownText(const String& text)
{
    if (text.size() <= kShownHead + kShownTail + 100)
        return text;
    const std::size_t left = text.size() - kShownHead - kShownTail;
    return text.subString(0, kShownHead) + String(" [... %1 characters left out ...] ").arg(static_cast<unsigned long long>(left)) +
           text.subString(text.size() - kShownTail);
}

} // namespace

String LogDestinationConsole::formatMessage(const LogMessage& message)
{
    const String body = shownText(message.text);
    switch (message.level) {
    case Logger::LEVEL_ERROR: {
        String text = String("ERROR: ") + body;
        const String function = message.location.functionName();
        if (!function.isEmpty())
            text += String("\n        -func: %1").arg(function);
        const String file = message.location.fileName();
        if (!file.isEmpty() || message.location.lineNumber() >= 0)
            text += String("\n        -file: %1(%2)").arg(file).arg(message.location.lineNumber());
        return text;
    }
    case Logger::LEVEL_WARNING:
        return String("warn:  ") + body;
    case Logger::LEVEL_INFO:
        return String("info:  ") + body;
    case Logger::LEVEL_DEBUG:
        return String("debug: ") + body;
    default:
        return String();
    }
}

void LogDestinationConsole::log(const LogMessage& message)
{
    const CharArray narrow = formatMessage(message).toAscii();
    Mutex::ScopedLock lock(m_mutex);
    writeToConsole(narrow.ptr(), true);
}

void LogDestinationConsole::writeToConsole(const char* theString, bool addLineFeed)
{
    GZN_ASSERT(theString);
    if (!theString)
        return;
    qplatform::writeStdout(theString, std::strlen(theString), addLineFeed);
}

void Trace::show(const char* format, ...)
{
    if (!format)
        return;
    char buffer[4001];
    std::va_list args;
    va_start(args, format);
    int n = qplatform::vformatClassic(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    buffer[sizeof buffer - 1] = '\0';
    showTraceOutput(String(buffer), true);
}

void Trace::showTraceOutput(const String& text, bool addLineFeed)
{
    const CharArray narrow = text.toAscii();
    qplatform::writeStdout(narrow.ptr(), narrow.size(), addLineFeed);
}

} // namespace gzn
