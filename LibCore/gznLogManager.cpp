#include "LibCore/gznLogManager.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogDestinationConsole.h"

namespace gzn {

String CodeLocation::fileName() const
{
    if (!m_file)
        return String();
    const char* base = m_file;
    for (const char* p = m_file; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return String(base);
}

Logger::Logger(const String& name, int level, LogDestination* destination)
    : m_name(name), m_level(level), m_destination(destination)
{
}

void Logger::write(int messageLevel, const String& message, const CodeLocation& location)
{
    if (level() < messageLevel || m_destination.isNull())
        return;
    LogMessage msg{m_name, message, messageLevel, location};
    m_destination->log(msg);
}

void Logger::error(const String& message, const CodeLocation& location) { write(LEVEL_ERROR, message, location); }
void Logger::warning(const String& message, const CodeLocation& location) { write(LEVEL_WARNING, message, location); }
void Logger::info(const String& message, const CodeLocation& location) { write(LEVEL_INFO, message, location); }
void Logger::debug(const String& message, const CodeLocation& location) { write(LEVEL_DEBUG, message, location); }

namespace {

// The process-wide instance and its lock. The record itself is never destroyed, so a log
// call made during the static destruction at exit still finds a valid lock; the manager
// it holds is released at exit by the ExitRelease object below.
struct InstanceState {
    Mutex mutex;
    ref<LogManager> instance;
};

InstanceState& instanceState()
{
    static InstanceState* state = new InstanceState;
    return *state;
}

struct ExitRelease {
    ExitRelease() { instanceState(); }
    ~ExitRelease()
    {
        InstanceState& s = instanceState();
        ref<LogManager> old;
        {
            Mutex::ScopedLock lock(s.mutex);
            old = s.instance;
            s.instance.reset();
        }
    }
};

ExitRelease exitRelease;

} // namespace

LogManager::LogManager()
{
    ref<LogDestination> console(new LogDestinationConsole);
    m_loggers[String()] = new Logger(String(), Logger::LEVEL_WARNING, console.p());
}

LogManager::~LogManager()
{
    m_loggers.clear();
}

LogManager* LogManager::instance()
{
    InstanceState& s = instanceState();
    Mutex::ScopedLock lock(s.mutex);
    if (s.instance.isNull())
        s.instance = new LogManager;
    return s.instance.p();
}

void LogManager::setInstance(LogManager* manager)
{
    InstanceState& s = instanceState();
    ref<LogManager> old;
    {
        Mutex::ScopedLock lock(s.mutex);
        old = s.instance;
        s.instance = manager;
    }
    // The previous manager is released outside the lock: its destruction may log.
}

Logger* LogManager::logger(const String& name)
{
    Mutex::ScopedLock lock(m_mutex);
    auto it = m_loggers.find(name);
    if (it != m_loggers.end())
        return it->second.p();

    // The parent is the logger registered under the text before the last '.', or the root.
    // Intermediate loggers are not created.
    std::size_t dot = String::npos;
    for (std::size_t i = name.size(); i > 0; --i) {
        if (name[i - 1] == L'.') {
            dot = i - 1;
            break;
        }
    }
    ref<Logger> parentLogger;
    if (dot != String::npos) {
        auto pit = m_loggers.find(name.subString(0, dot));
        if (pit != m_loggers.end())
            parentLogger = pit->second;
    }
    if (parentLogger.isNull() && !name.isEmpty())
        parentLogger = logger(String()); // the lock is recursive
    GZN_ASSERT(parentLogger.notNull());
    ref<Logger> created(new Logger(name, parentLogger.notNull() ? parentLogger->level() : Logger::LEVEL_WARNING,
                                   parentLogger.notNull() ? parentLogger->destination() : nullptr));
    m_loggers[name] = created;
    return created.p();
}

void LogManager::setLevelRecursive(const String& name, int level)
{
    Mutex::ScopedLock lock(m_mutex);
    if (name.isEmpty()) {
        for (auto& entry : m_loggers)
            entry.second->setLevel(level);
        return;
    }
    const String prefix = name + ".";
    // Descendants sort right after the name itself: walk from there while the prefix holds.
    for (auto it = m_loggers.lower_bound(name); it != m_loggers.end(); ++it) {
        if (it->first == name)
            it->second->setLevel(level);
        else if (it->first.startsWith(prefix))
            it->second->setLevel(level);
        else if (!it->first.startsWith(name))
            break;
    }
}

} // namespace gzn
