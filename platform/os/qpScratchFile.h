#pragma once
// Scratch files: private working files of one run, such as the disk cache of a reader. A
// scratch file lives in the system's temporary folder, never beside the input (whose folder
// may be read-only, and where a user's file of the same name would be overwritten), has a
// name no other file has, is readable and writable by the owner only, and is removed when
// the process is interrupted (Ctrl+C) as well as when its user removes it. It is registered
// for the interrupt clean-up before it is created, so that no signal at any moment leaves it.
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

// A private folder in the scratch folder, for a file that a library creates by name.
struct ScratchDirectory
{
    std::string name; // UTF-8
    std::string file; // the file in it, by its full name
    int slot = -1;     // the folder's interrupt clean-up slot
    int fileSlot = -1; // the file's
};

// Creates a folder in the scratch folder named after the hint and made unique, readable by the
// owner only, and registers it and the file `fileInIt` that the caller will make in it for the
// interrupt clean-up, both before they exist. False with the reason.
bool createScratchDirectory(const char* utf8Hint, const char* fileInIt, ScratchDirectory& out, std::string& reason);

// Removes the file, then the folder, and forgets their clean-up slots (best effort; for every
// way out, also for a folder never made).
void removeScratchDirectory(ScratchDirectory& directory);

} // namespace qplatform
