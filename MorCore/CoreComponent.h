#pragma once
// The core component: started first, once per process; its start-up creates the instance that
// every other component's start-up receives.
#include "MorCore/InitializationOptions.h"
#include "MorCore/Instance.h"
#include "MorCore/RefCountedObject.h"

namespace mor {

class CoreComponent
{
public:
    // Creates the instance holding a copy of the options and installs their failed-assertion
    // action. A second call in the same process is reported and gives a null reference.
    static PtrRef<Instance> initialize(const InitializationOptions& options = InitializationOptions());

    static int version();
};

} // namespace mor
