#pragma once
// Short names of a file for a library that formats the names it is given into small fixed
// buffers (its error messages), so that no path, however long, overflows them. A path short
// enough is handed over as it is. A longer one is reached through descriptors the process
// holds open, by their names in the system's per-process descriptor folder: the file's
// folder ("/proc/self/fd/7/mesh.cgns", where files beside it are found as before) when that
// name is short enough, else the file itself ("/proc/self/fd/8"). The descriptors stay open
// until the names are closed; a library may open the names again (and open linked files
// beside them) as long as they are.
#include <cstddef>
#include <string>

namespace qplatform {

struct LibraryFileName
{
    int folderFd = -1;     // the file's folder (when the path is long, or for `anchored`)
    int fileFd = -1;       // the file itself (reading only)
    char name[64] = "";     // the name to open the file by: the path itself when short enough
    char anchored[64] = ""; // a name of the file that holds from any current folder
    char folder[64] = "";   // the file's folder, for finding files beside it ("" when the path
                            // names none and is short enough to be taken as it is)
};

// The longest name this can give.
constexpr std::size_t kLibraryNameMax = 63;

// Fills `out` with names of at most maxBytes (at most kLibraryNameMax) bytes for the file named
// by the UTF-8 path. For reading (existing) the file must be a readable regular file and is
// held open; for writing only its folder must exist. False with the reason otherwise (also
// when even the descriptor names would be too long).
bool openLibraryFileName(const char* utf8Path, std::size_t maxBytes, bool existing, LibraryFileName& out,
                         std::string& reason);

// Closes the descriptors; the names no longer lead anywhere.
void closeLibraryFileName(LibraryFileName& name);

// The name in the descriptor folder of a descriptor ("/proc/self/fd/9"), for handing a file the
// process holds open to a library by name.
std::string descriptorName(int fd);

// Closes a descriptor (ignoring -1).
void closeDescriptor(int fd);

} // namespace qplatform
