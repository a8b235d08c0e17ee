#pragma once
// Directory listing by UTF-8 name.
#include <string>
#include <vector>

namespace qplatform {

// The names of the directory's entries as the system lists them ("." and ".." included);
// false when the directory cannot be read.
bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names);

} // namespace qplatform
