#include "MorCore/LogManager.h"

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"

#include <cstdlib>
#include <mutex>

namespace mor {

class LogManagerPrivate
{
public:
    gzn::ref<gzn::LogManager> m_gznLogManager;
};

namespace {

PtrRef<LogManager>* g_instance = nullptr;

// Registered at the first use, so it runs before the exit handlers of the foundation that were
// registered earlier: the component manager lets go of its foundation manager first.
void releaseInstanceAtExit()
{
    if (g_instance)
        g_instance->reset();
}

} // namespace

LogManager::LogManager(gzn::LogManager* gznLogManager) : m_private(new LogManagerPrivate)
{
    m_private->m_gznLogManager = gznLogManager;
}

LogManager::~LogManager()
{
    delete m_private;
}

LogManager* LogManager::instance()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The holder itself is never destroyed, so late users during exit find a valid (reset)
        // holder rather than a destroyed object.
        g_instance = new PtrRef<LogManager>(new LogManager(gzn::LogManager::instance()));
        std::atexit(releaseInstanceAtExit);
    });
    return g_instance->get();
}

gzn::LogManager* LogManager::gznLogManager() const
{
    return m_private->m_gznLogManager.p();
}

} // namespace mor
