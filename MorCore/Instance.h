#pragma once
// The handle that the core component's start-up creates and every other component start-up
// receives.
#include "MorCore/InitializationOptions.h"
#include "MorCore/RefCountedObject.h"

namespace mor {

class Instance : public RefCountedObject
{
public:
    explicit Instance(const InitializationOptions& options);
    ~Instance() override;

    // The options given to the core start-up.
    const InitializationOptions& initializationOptions() const;
    // The component version of the instance (COMPONENT_VERSION).
    virtual int version() const;

private:
    InitializationOptions m_options;
};

} // namespace mor
