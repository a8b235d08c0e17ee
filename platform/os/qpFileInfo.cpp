/*
 * Answers file-system questions by UTF-8 name and gives 64-bit stream positions through ftello and
 * fseeko. The case-insensitive lookup scans the directory once. It keeps the first entry that
 * matches without case, but replaces it with an exact match and stops there.
 */
#include "platform/os/qpFileInfo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <unistd.h>

namespace qplatform {

bool fileAccessUtf8(const char* utf8Name, int mode)
{
    if (!utf8Name || !*utf8Name)
        return false;
    int how;
    // The caller's small mode numbers are mapped to access() flags; any other value is refused
    // rather than passed on.
    switch (mode) {
    case 0:
        how = R_OK;
        break;
    case 1:
        how = W_OK;
        break;
    case 2:
        how = R_OK | W_OK;
        break;
    case 3:
        how = F_OK;
        break;
    default:
        return false;
    }
    return ::access(utf8Name, how) == 0;
}

std::int64_t streamLength(std::FILE* stream)
{
    if (!stream)
        return -1;
    struct stat st;
    const int fd = ::fileno(stream);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Flushing first makes buffered writes reach the file, so the second fstat counts them as
        // well.
        std::fflush(stream);
        if (::fstat(fd, &st) == 0)
            return static_cast<std::int64_t>(st.st_size);
    }
    // Not a regular file: measure by seeking, restoring the position.
    const off_t here = ::ftello(stream);
    if (here < 0 || ::fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ::ftello(stream);
    ::fseeko(stream, here, SEEK_SET);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

bool streamSeek(std::FILE* stream, std::int64_t offset, int whence)
{
    return stream && ::fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t streamTell(std::FILE* stream)
{
    if (!stream)
        return -1;
    const off_t p = ::ftello(stream);
    return p < 0 ? -1 : static_cast<std::int64_t>(p);
}

namespace {

bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        // Only ASCII letters are folded; the bytes of multibyte UTF-8 characters must be equal.
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

} // namespace

bool findNameNoCaseUtf8(const char* utf8Directory, const char* utf8Name, std::string& found)
{
    if (!utf8Name || !*utf8Name)
        return false;
    const char* dirName = (utf8Directory && *utf8Directory) ? utf8Directory : ".";
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return false;
    bool any = false;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, utf8Name) == 0) {
            found = e->d_name;
            any = true;
            break;
        }
        // Only the first case-insensitive match is kept, and later ones do not overwrite it. The
        // loop still goes on until an exact match or the end of the directory.
        if (!any && EqualNoCase(e->d_name, utf8Name)) {
            found = e->d_name;
            any = true;  // keep looking for an exact match
        }
    }
    ::closedir(dir);
    return any;
}

} // namespace qplatform
