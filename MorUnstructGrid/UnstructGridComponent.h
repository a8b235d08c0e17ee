#pragma once
// The unstructured-grid component (the grid database and the data-source model); starts the 2D-plot component.
namespace mor {

class Instance;

class UnstructGridComponent
{
public:
    // Starts the component with the core instance, once per process; a second start-up is
    // harmless and succeeds. False for a null instance.
    static bool initialize(Instance* instance);

    static int version();
};

} // namespace mor
