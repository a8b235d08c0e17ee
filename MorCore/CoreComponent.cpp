/*
 * Starts the core component once per process: the first call creates the instance and installs its
 * failed-assertion action, and the file's flag makes every later call report and return null.
 */
#include "MorCore/CoreComponent.h"

#include "MorCore/ComponentStartup.h"
#include "MorCore/Version.h"

#include "LibCore/gznAssert.h"

namespace mor {

namespace {
bool g_started = false;
}

PtrRef<Instance> CoreComponent::initialize(const InitializationOptions& options)
{
    if (g_started)
    {
        GZN_FAIL("Core Component can only be initialized once per process.");
        return PtrRef<Instance>();
    }
    PtrRef<Instance> instance(new Instance(options));
    internal::applyFailedAssertAction(*instance);
    g_started = true;
    return instance;
}

int CoreComponent::version()
{
    return COMPONENT_VERSION;
}

} // namespace mor
