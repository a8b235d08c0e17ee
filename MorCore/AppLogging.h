#pragma once
// The application's logger name and the default log levels that go with it.
#include "MorCore/Str.h"

namespace mor {

class AppLogging
{
public:
    // Stores the name (an empty name is reported but stored all the same) and applies the
    // default levels: every logger at warning, the application logger at info.
    static void setAppLoggerName(const Str& appLoggerName);
    // Empty until setAppLoggerName.
    static Str appLoggerName();

private:
    static void applyDefaultLevels();

    static Str sm_appLoggerName;
};

} // namespace mor
