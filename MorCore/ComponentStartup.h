#pragma once
// The start-up protocol that every component other than the core follows:
//   1. report a null instance;  2. report a version mismatch (and go on);
//   3. a null instance fails the start-up;  4. a component already started succeeds at once;
//   5. install the instance's failed-assertion action;
//   6. make the component log manager's foundation manager the process-wide one;
//   7. (the caller, after its own extra steps) mark the component started.
#include "MorCore/RefCountedObject.h"

namespace mor {

class Instance;

namespace internal {

enum class StartupStep
{
    FAILED,          // return false
    ALREADY_STARTED, // return true, nothing more
    PROCEED          // do the component's own steps, set the started flag, return true
};

// Steps 1 to 6 for a component of the given version whose started flag is `alreadyStarted`.
StartupStep beginComponentStartup(Instance* instance, int componentVersion, bool alreadyStarted);

// Steps 1 to 7 for a component with no steps of its own: on a fresh start-up keeps the instance
// in `keptInstance` (alive for the life of the process) and sets `started`. The component's
// initialize() result.
bool startComponent(Instance* instance, int componentVersion, bool& started, PtrRef<Instance>& keptInstance);

// Step 5: the stored foundation action, through the public numbering and back.
void applyFailedAssertAction(const Instance& instance);

} // namespace internal
} // namespace mor
