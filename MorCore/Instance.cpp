/*
 * Keeps its own copy of the start-up options and reports the compiled COMPONENT_VERSION as its
 * version.
 */
#include "MorCore/Instance.h"

#include "MorCore/Version.h"

namespace mor {

Instance::Instance(const InitializationOptions& options) : m_options(options) {}

Instance::~Instance() = default;

const InitializationOptions& Instance::initializationOptions() const
{
    return m_options;
}

int Instance::version() const
{
    return COMPONENT_VERSION;
}

} // namespace mor
