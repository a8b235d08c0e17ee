#pragma once
// The console destination of the loggers, and the trace output beside it.
#include "LibCore/gznLogManager.h"

namespace gzn {

class LogDestinationConsole : public LogDestination {
public:
    // Formats the message ("ERROR: ", "warn:  ", "info:  ", "debug: ") and writes it as one
    // piece under the destination's lock, so lines of different threads never mix.
    void log(const LogMessage& message) override;
    String name() const override { return String("Console"); }

    // Writes NUL-terminated 8-bit text (and a line feed when asked) to standard output.
    static void writeToConsole(const char* theString, bool addLineFeed);

    // The text a message is written as, before narrowing.
    static String formatMessage(const LogMessage& message);

private:
    Mutex m_mutex;
};

// Formatted text written straight to the console, without a logger and without a lock.
class Trace {
public:
    // printf conventions; at most 4000 characters of output, longer output is cut.
    static void show(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    static void showTraceOutput(const String& text, bool addLineFeed);
};

} // namespace gzn
