#pragma once
// Files by name: names are handed over in their UTF-8 form.
#include <cstdio>

namespace qplatform {

// Opens the file named by UTF-8 text with a C stdio mode ("rb", "wb", ...); null on failure.
std::FILE* openFileUtf8(const char* utf8Name, const char* mode);

} // namespace qplatform
