#pragma once
// The CAE import component (reader registry and CAE data sources); starts the unstructured-grid and visualization components.
namespace mor {

class Instance;

class ImportCaeComponent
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
