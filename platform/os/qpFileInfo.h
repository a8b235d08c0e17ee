#pragma once
// File-system queries and 64-bit stream positioning by UTF-8 name.
#include <cstdint>
#include <cstdio>
#include <string>

namespace qplatform {

// Access test of a file or directory: mode 0 readable, 1 writable, 2 readable and writable,
// 3 exists; any other mode (or an empty name) gives false.
bool fileAccessUtf8(const char* utf8Name, int mode);

// Length in bytes of an open stream (the position is kept); -1 when it cannot be determined.
std::int64_t streamLength(std::FILE* stream);

// Positions the stream at a 64-bit offset from its start (whence as for fseek); false on failure.
bool streamSeek(std::FILE* stream, std::int64_t offset, int whence);

// The current 64-bit position of the stream; -1 on failure.
std::int64_t streamTell(std::FILE* stream);

// Looks for an entry of the directory whose name equals name with ASCII letters compared
// without case; found receives the entry's own spelling. An exact match is preferred.
// False when the directory cannot be read or holds no such entry.
bool findNameNoCaseUtf8(const char* utf8Directory, const char* utf8Name, std::string& found);

} // namespace qplatform
