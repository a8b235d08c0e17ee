#pragma once
// Listing of a directory's entries by UTF-8 name.
#include <string>
#include <vector>

namespace qplatform {

// The names (without directory) of the entries of a directory, "." and ".." left out, sorted
// by byte value so that callers see the same order on every system. False when the directory
// cannot be read.
bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names);

} // namespace qplatform
