#pragma once
// Scratch files: private working files of one run, such as the disk cache of a reader. A
// scratch file lives in the system's temporary folder, never beside the input (whose folder
// may be read-only, and where a user's file of the same name would be overwritten), has a
// name no other file has, is readable and writable by the owner only, and is removed when
// the process is interrupted (Ctrl+C) as well as when its user removes it.
#include <string>

namespace qplatform {

// The temporary folder: $TMPDIR when it names a directory, else "/tmp".
std::string scratchFolder();

// Creates a new, empty scratch file named after the last component of `utf8Hint` (cut to a
// sensible length, characters other than letters, digits, '.', '_' and '-' replaced by '_')
// followed by a unique part and `suffix` (".vdm"), created exclusively. On success the UTF-8
// name and the interrupt clean-up slot (-1 when none was free: the file is then only removed
// by removeScratchFile) are set and true is returned; otherwise false with the reason.
bool createScratchFile(const char* utf8Hint, const char* suffix, std::string& utf8Name, int& cleanupSlot,
                       std::string& reason);

// Removes a scratch file and forgets its clean-up slot. False when the file could not be
// removed (it is forgotten all the same).
bool removeScratchFile(const char* utf8Name, int cleanupSlot);

} // namespace qplatform
