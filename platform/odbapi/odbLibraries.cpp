#include "platform/odbapi/odbLibraries.h"

namespace {

odb_LibraryLookup g_lookup = nullptr;

} // namespace

// The stand-in is linked into the program: whatever library of the API is asked for is there.
bool odb_libraryFound(const std::wstring& name)
{
    return g_lookup ? g_lookup(name) : true;
}

odb_LibraryLookup odb_setLibraryLookup(odb_LibraryLookup lookup)
{
    const odb_LibraryLookup before = g_lookup;
    g_lookup = lookup;
    return before;
}
