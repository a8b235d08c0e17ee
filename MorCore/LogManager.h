#pragma once
// The component layer's log manager: one process-wide object around the foundation log
// manager through which every component logs.
#include "MorCore/RefCountedObject.h"

namespace gzn {
class LogManager;
}

namespace mor {

class LogManagerPrivate;

class LogManager : public RefCountedObject
{
public:
    explicit LogManager(gzn::LogManager* gznLogManager);
    ~LogManager() override;

    // The process-wide component log manager, created on the first call around the foundation's
    // process-wide log manager of that moment. Thread-safe; the process keeps it alive until
    // exit, so callers take their own reference only when they keep it.
    static LogManager* instance();

    gzn::LogManager* gznLogManager() const;

private:
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    LogManagerPrivate* m_private; // never null
};

} // namespace mor
