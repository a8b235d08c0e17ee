#pragma once
// Named loggers in a dotted hierarchy ("mor.gzn", "mor.comp.ImportCae", ...), handed out by
// a process-wide log manager, filtering by level and writing to a destination.
#include "LibCore/gznMutex.h"
#include "LibCore/gznObject.h"
#include "LibCore/gznString.h"

#include <atomic>
#include <map>

namespace gzn {

// Where a log message or failed check comes from. The texts must have static lifetime.
class CodeLocation {
public:
    CodeLocation(const char* file = nullptr, const char* function = nullptr, int line = -1)
        : m_file(file), m_function(function), m_line(line)
    {
    }
    // The file path without its directories ('/' or '\\'); empty for no file.
    String fileName() const;
    String functionName() const { return String(m_function); }
    int lineNumber() const { return m_line; }
    const char* file() const { return m_file; }
    const char* function() const { return m_function; }

private:
    const char* m_file;
    const char* m_function;
    int m_line;
};

// The location of the code that uses it: file, full function signature and line.
#define GZN_CODE_LOCATION ::gzn::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)

struct LogMessage {
    String category;
    String text;
    int level;
    CodeLocation location;
};

class LogDestination : public Object {
public:
    virtual void log(const LogMessage& message) = 0;
    virtual String name() const = 0;
};

class Logger : public Object {
public:
    // Levels: 0 off, 1 error, 2 warning, 3 info, 4 debug.
    enum Level { LEVEL_OFF = 0, LEVEL_ERROR = 1, LEVEL_WARNING = 2, LEVEL_INFO = 3, LEVEL_DEBUG = 4 };

    Logger(const String& name, int level, LogDestination* destination);

    void error(const String& message, const CodeLocation& location);
    void warning(const String& message, const CodeLocation& location);
    void info(const String& message, const CodeLocation& location);
    void debug(const String& message, const CodeLocation& location);

    const String& name() const { return m_name; }
    // Read without a lock; a change made on another thread takes effect at the next call.
    int level() const { return m_level.load(std::memory_order_relaxed); }
    void setLevel(int level) { m_level.store(level, std::memory_order_relaxed); }
    LogDestination* destination() const { return m_destination.p(); }

private:
    void write(int messageLevel, const String& message, const CodeLocation& location);

    String m_name;
    std::atomic<int> m_level;
    ref<LogDestination> m_destination;
};

class LogManager : public Object {
public:
    // Creates the root logger (empty name, warning level, console destination).
    LogManager();
    ~LogManager() override;

    // The process-wide manager, created on first use.
    static LogManager* instance();
    // Installs a manager (or none) as the process-wide one.
    static void setInstance(LogManager* manager);

    // The logger of that exact name, created from its parent when missing; never null.
    // The manager keeps it alive: the caller must not release it.
    Logger* logger(const String& name);
    Logger* rootLogger() { return logger(String()); }

    // Sets the level of the logger of that name and of all its descendants (names that
    // continue with '.'); the empty name selects every logger.
    void setLevelRecursive(const String& name, int level);

private:
    std::map<String, ref<Logger>> m_loggers;
    Mutex m_mutex;
};

} // namespace gzn
