#pragma once
// Directories by UTF-8 name: listing, reading entry by entry, testing and creating.
#include <string>
#include <vector>

namespace qplatform {

// The names of the directory's entries as the system lists them ("." and ".." included);
// false when the directory cannot be read.
bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names);

// A directory read entry by entry, in the order the system gives.
struct DirectoryStream;

// Opens the directory for reading; null when it cannot be read (or the name is empty).
DirectoryStream* openDirectoryStreamUtf8(const char* utf8Directory);
// The next entry's name ("." and ".." included), valid until the next call; null at the end.
const char* readDirectoryStream(DirectoryStream* stream);
// Ends the reading; false for a null stream or a failed close.
bool closeDirectoryStream(DirectoryStream* stream);

// True when the name leads (through symbolic links) to a directory.
bool isDirectoryUtf8(const char* utf8Name);

// Creates one directory (its parent must exist), with the default permissions under the
// process's umask; false when it cannot be created (also when the name already exists).
bool createDirectoryUtf8(const char* utf8Name);

} // namespace qplatform
