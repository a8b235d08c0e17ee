/*
 * Runs the start-up shared by the non-core components. beginComponentStartup checks the instance
 * and its version, installs the failed-assertion action and makes the component log manager's
 * foundation manager the process-wide one. startComponent wraps it for components with no steps of
 * their own. Each caller passes its own started flag, and only the PROCEED result leads to setting
 * it.
 */
#include "MorCore/ComponentStartup.h"

#include "MorCore/InitializationOptions_p.h"
#include "MorCore/Instance.h"
#include "MorCore/LogManager.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"

namespace mor {
namespace internal {

void applyFailedAssertAction(const Instance& instance)
{
    // The stored action goes to the public numbering and back, so a stored value outside the four
    // known actions is reported once, becomes public 0 and is installed as the foundation's
    // CONTINUE.
    const int publicAction =
        InitializationOptionsPrivate::fromGznAssertAction(instance.initializationOptions().gznFailedAssertAction());
    const int gznAction = InitializationOptionsPrivate::toGznAssertAction(publicAction);
    gzn::setFailedAssertAction(static_cast<gzn::FailedAssertAction>(gznAction));
}

StartupStep beginComponentStartup(Instance* instance, int componentVersion, bool alreadyStarted)
{
    GZN_ASSERT(instance);
    // A mismatch is reported but does not stop the start-up; only a null instance does.
    if (instance && instance->version() != componentVersion)
    {
        if (gzn::reportAssert(__FILE__, __LINE__, "instance->version() == version()", "Component version mismatch"))
            gzn::internal::debugBreak();
    }
    if (!instance)
        return StartupStep::FAILED;
    if (alreadyStarted)
        return StartupStep::ALREADY_STARTED;

    applyFailedAssertAction(*instance);

    // Every component logs through the one foundation manager that the component log manager holds.
    PtrRef<LogManager> logManager(LogManager::instance());
    gzn::ref<gzn::LogManager> gznLogManagerInst(logManager->gznLogManager());
    GZN_ASSERT(gznLogManagerInst.notNull());
    gzn::LogManager::setInstance(gznLogManagerInst.p());
    return StartupStep::PROCEED;
}

bool startComponent(Instance* instance, int componentVersion, bool& started, PtrRef<Instance>& keptInstance)
{
    switch (beginComponentStartup(instance, componentVersion, started))
    {
    case StartupStep::FAILED:
        return false;
    case StartupStep::ALREADY_STARTED:
        return true;
    case StartupStep::PROCEED:
        break;
    }
    // This reference keeps the instance alive after the caller drops its own.
    keptInstance = instance;
    started = true;
    return true;
}

} // namespace internal
} // namespace mor
