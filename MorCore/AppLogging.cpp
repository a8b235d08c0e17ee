/*
 * Keeps the application logger's name in one static and, each time a name is set, resets the log
 * levels: every logger goes to warning, then the named logger to info. An empty name is only
 * reported, so it is still stored and used.
 */
#include "MorCore/AppLogging.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"

namespace mor {

Str AppLogging::sm_appLoggerName;

namespace {

constexpr int LEVEL_WARNING = 2;
constexpr int LEVEL_INFO = 3;

} // namespace

void AppLogging::setAppLoggerName(const Str& appLoggerName)
{
    if (appLoggerName.isEmpty())
    {
        if (gzn::reportAssert(__FILE__, __LINE__, "!appLoggerName.isEmpty()", "An app logger name must be specified"))
            gzn::internal::debugBreak();
    }
    sm_appLoggerName = appLoggerName;
    applyDefaultLevels();
}

Str AppLogging::appLoggerName()
{
    return sm_appLoggerName;
}

void AppLogging::applyDefaultLevels()
{
    if (sm_appLoggerName.isEmpty())
    {
        if (gzn::reportAssert(__FILE__, __LINE__, "!sm_appLoggerName.isEmpty()", "An app logger name must be set"))
            gzn::internal::debugBreak();
    }
    gzn::LogManager* manager = gzn::LogManager::instance();
    // The empty category reaches every logger.
    manager->setLevelRecursive(gzn::String(), LEVEL_WARNING);
    // Must follow the recursive call, which would otherwise put this logger back at warning.
    manager->logger(toGznString(sm_appLoggerName))->setLevel(LEVEL_INFO);
}

} // namespace mor
