/*
 * Builds the short names a library is given for a file. The path is used when it fits; otherwise
 * the code falls back to a name in the descriptor folder, through the file's folder or through the
 * file itself. LibraryFileName holds those descriptors open until closeLibraryFileName.
 */
#include "platform/os/qpLibraryName.h"

#include "platform/os/qpFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qplatform {

namespace {

bool Fits(const std::string& text, std::size_t maxBytes)
{
    // A name must fit both the caller's limit and the 63 bytes that the 64-byte buffers leave
    // beside the terminating zero.
    return text.size() <= maxBytes && text.size() <= kLibraryNameMax;
}

void Copy(char (&to)[64], const std::string& text)
{
    // Callers check Fits first, so snprintf never has to cut the text.
    std::snprintf(to, sizeof to, "%s", text.c_str());
}

} // namespace

std::string descriptorName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool openLibraryFileName(const char* utf8Path, std::size_t maxBytes, bool existing, LibraryFileName& out,
                         std::string& reason)
{
    out = LibraryFileName{};
    // A null path counts as empty and fails with ENOENT.
    const std::string path = utf8Path ? utf8Path : "";
    if (path.empty()) {
        reason = systemErrorText(ENOENT);
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // Examples: "a/b/c.txt" gives folder "a/b" and leaf "c.txt", "/c.txt" gives "/", and "c.txt"
    // gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (existing) {
        out.fileFd = openRegularFileForReadingUtf8(path.c_str());
        if (out.fileFd < 0) {
            reason = fileReadProblemUtf8(path.c_str());
            if (reason.empty())
                reason = systemErrorText(errno);
            return false;
        }
    }
    // When reading, a folder that cannot be opened is tolerated, because the file's own descriptor
    // can still give `anchored`.
    if (!leaf.empty()) {
        out.folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (out.folderFd < 0 && !existing) {
            reason = systemErrorText(errno);
            closeLibraryFileName(out);
            return false;
        }
    }
    const std::string viaFolder = out.folderFd >= 0 ? descriptorName(out.folderFd) + "/" + leaf : std::string();
    // Prefers the name through the folder: folderFd 7 and leaf "mesh.cgns" give
    // "/proc/self/fd/7/mesh.cgns", which is 25 bytes.
    if (!viaFolder.empty() && Fits(viaFolder, maxBytes))
        Copy(out.anchored, viaFolder);
    else if (out.fileFd >= 0 && Fits(descriptorName(out.fileFd), maxBytes))
        Copy(out.anchored, descriptorName(out.fileFd));
    if (Fits(path, maxBytes)) {
        Copy(out.name, path);
        if (slash != std::string::npos)
            Copy(out.folder, folder);
    } else {
        // For a long path, both `name` and `folder` go through descriptors.
        Copy(out.name, out.anchored);
        if (out.folderFd >= 0)
            Copy(out.folder, descriptorName(out.folderFd));
    }
    // A short path is refused too when no anchored name could be made.
    if (!out.name[0] || !out.anchored[0]) {
        reason = "the file name is too long";
        closeLibraryFileName(out);
        return false;
    }
    return true;
}

void closeLibraryFileName(LibraryFileName& name)
{
    closeDescriptor(name.folderFd);
    closeDescriptor(name.fileFd);
    // Resetting the fields to -1 makes a second close do nothing.
    name = LibraryFileName{};
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace qplatform
