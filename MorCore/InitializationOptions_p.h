#pragma once
// The private record of mor::InitializationOptions and the two fixed tables between the
// foundation's numbering of the failed-assertion action and the public one.
#include <cstdint>

namespace mor {

class InitializationOptionsPrivate
{
public:
    // Foundation action (CONTINUE 0, CONSOLE 1, DIALOG 2, THROW 3) to the public value.
    static int fromGznAssertAction(int gznAction);
    // Public value (continue 0, throw 1, console 2, dialog 3) to the foundation action.
    static int toGznAssertAction(int publicAction);

    // The foundation's DIALOG.
    std::int32_t m_gznFailedAssertAction = 2;
};

} // namespace mor
