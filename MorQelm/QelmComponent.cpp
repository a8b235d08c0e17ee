#include "MorQelm/QelmComponent.h"

#include "MorCore/ComponentStartup.h"
#include "MorCore/Instance.h"
#include "MorCore/Version.h"

namespace mor {

namespace {
bool g_started = false;
// The component keeps the core instance alive for the life of the process.
PtrRef<Instance> g_instance;
} // namespace

bool QelmComponent::initialize(Instance* instance)
{
    return internal::startComponent(instance, version(), g_started, g_instance);
}

bool QelmComponent::isInitialized()
{
    return g_started;
}

int QelmComponent::version()
{
    return COMPONENT_VERSION;
}

} // namespace mor
