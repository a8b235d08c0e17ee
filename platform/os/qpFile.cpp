/*
 * Opens files by name and keeps a process-wide set, guarded by a mutex, of the device and file
 * numbers of files opened read-only through openFileUtf8. wasOpenedForReadingUtf8 later matches an
 * output name against that set, and forgetFilesOpenedForReading empties it between conversions.
 * Read-only opens go through openRegularFileForReadingUtf8, which refuses anything but a regular
 * file.
 */
#include "platform/os/qpFile.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qplatform {

namespace {

std::mutex g_readFilesLock;
// Keyed by device and file number rather than by name, so another spelling, a hard link or a
// symbolic link of a read file still matches.
std::set<std::pair<dev_t, ino_t>> g_readFiles;

void rememberRead(const struct stat& st)
{
    try {
        std::lock_guard<std::mutex> lock(g_readFilesLock);
        g_readFiles.emplace(st.st_dev, st.st_ino);
    } catch (...) {
        // Out of memory: the check at commit time loses this file, nothing else fails.
    }
}

bool isReadOnlyMode(const char* mode)
{
    // Only a mode that starts with 'r' and has no '+' counts: "rb" is read-only, while "r+b" and
    // "wb" go straight to fopen and are not remembered.
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

} // namespace

std::string systemErrorText(int errorNumber)
{
    // The English text whatever the locale (strerror would follow LC_MESSAGES).
    const char* text = ::strerrordesc_np(errorNumber);
    std::string result = text ? std::string(text) : "error " + std::to_string(errorNumber);
    // Lowers only a capitalized first letter: "No such file" becomes "no such file", but a text
    // whose second character is also an upper-case letter keeps its case, so a leading
    // abbreviation is left alone.
    if (!result.empty() && result[0] >= 'A' && result[0] <= 'Z' && (result.size() < 2 || result[1] < 'A' || result[1] > 'Z'))
        result[0] = static_cast<char>(result[0] - 'A' + 'a');
    return result;
}

int openRegularFileForReadingUtf8(const char* utf8Name)
{
    if (!utf8Name || !*utf8Name) {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd = ::open(utf8Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the fstat error is saved and restored around it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // The non-blocking flag was needed only for the open; clearing it gives the caller ordinary
    // blocking reads on the regular file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::FILE* openFileUtf8(const char* utf8Name, const char* mode)
{
    if (!utf8Name || !mode || !*utf8Name || !*mode)
        return nullptr;
    if (!isReadOnlyMode(mode))
        return std::fopen(utf8Name, mode);
    const int fd = openRegularFileForReadingUtf8(utf8Name);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0)
        rememberRead(st);
    return stream;
}

std::string fileReadProblemUtf8(const char* utf8Name)
{
    if (!utf8Name || !*utf8Name)
        return "no file name";
    struct stat st;
    if (::stat(utf8Name, &st) != 0)
        return systemErrorText(errno);
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (::access(utf8Name, R_OK) != 0)
        return systemErrorText(errno);
    return std::string();
}

bool isNonRegularFileUtf8(const char* utf8Name)
{
    struct stat st;
    return utf8Name && *utf8Name && ::stat(utf8Name, &st) == 0 && !S_ISREG(st.st_mode);
}

bool wasOpenedForReadingUtf8(const char* utf8Name)
{
    struct stat st;
    if (!utf8Name || !*utf8Name || ::stat(utf8Name, &st) != 0)
        return false;
    std::lock_guard<std::mutex> lock(g_readFilesLock);
    return g_readFiles.count(std::make_pair(st.st_dev, st.st_ino)) != 0;
}

void forgetFilesOpenedForReading()
{
    std::lock_guard<std::mutex> lock(g_readFilesLock);
    g_readFiles.clear();
}

} // namespace qplatform
