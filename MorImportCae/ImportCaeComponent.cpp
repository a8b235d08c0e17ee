#include "MorImportCae/ImportCaeComponent.h"
#include "MorUnstructGrid/UnstructGridComponent.h"
#include "MorVisualization/VisualizationComponent.h"
#include "MorCore/ComponentStartup.h"
#include "MorCore/Instance.h"
#include "MorCore/Version.h"

namespace mor {

namespace {
bool g_started = false;
// The component keeps the core instance alive for the life of the process.
PtrRef<Instance> g_instance;
} // namespace

bool ImportCaeComponent::initialize(Instance* instance)
{
    switch (internal::beginComponentStartup(instance, version(), g_started))
    {
    case internal::StartupStep::FAILED:
        return false;
    case internal::StartupStep::ALREADY_STARTED:
        return true;
    case internal::StartupStep::PROCEED:
        break;
    }
    // The results are not needed here: each start-up reports its own failures.
    UnstructGridComponent::initialize(instance);
    VisualizationComponent::initialize(instance);
    g_instance = instance;
    g_started = true;
    return true;
}

bool ImportCaeComponent::isInitialized()
{
    return g_started;
}

int ImportCaeComponent::version()
{
    return COMPONENT_VERSION;
}

} // namespace mor
