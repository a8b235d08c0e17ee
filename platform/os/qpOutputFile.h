#pragma once
// Output files that appear under their name only when they are complete: the writer works on
// a temporary file beside the output and renames it over the output at the end.
#include <string>

namespace qplatform {

// Creates a new, empty file with a name of its own in the folder of `utf8FinalName`
// (".<file name>.<process>-<number>.part"), so that a later rename stays within one file
// system. Returns its UTF-8 name, or an empty string when no such file can be created.
std::string createTemporaryFileBeside(const char* utf8FinalName);

// Renames a file, replacing a file of the target name. False on failure.
bool renameFileUtf8(const char* utf8From, const char* utf8To);

// Removes a file. False on failure (also when there is no such file).
bool removeFileUtf8(const char* utf8Name);

} // namespace qplatform
