#pragma once
// The output-format component (the Qelm writer and its export).
namespace mor {

class Instance;

class QelmComponent
{
public:
    // Starts the component with the core instance, once per process; a second start-up is
    // harmless and succeeds. False for a null instance.
    static bool initialize(Instance* instance);

    static int version();
    // Whether initialize has succeeded in this process.
    static bool isInitialized();
};

} // namespace mor
