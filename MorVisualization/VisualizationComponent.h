#pragma once
// The visualization component.
namespace mor {

class Instance;

class VisualizationComponent
{
public:
    // Starts the component with the core instance, once per process; a second start-up is
    // harmless and succeeds. False for a null instance.
    static bool initialize(Instance* instance);

    static int version();
};

} // namespace mor
