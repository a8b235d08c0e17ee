/*
 * Thin wrappers over opendir, readdir, stat and mkdir that take UTF-8 names as they are. A
 * DirectoryStream is only the DIR handle cast to an opaque type, so it must be opened, read and
 * closed through these three functions.
 */
#include "platform/os/qpDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace qplatform {

bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names)
{
    names.clear();
    // An empty or null name lists the working directory, whereas openDirectoryStreamUtf8 refuses
    // such a name.
    const char* dirName = (utf8Directory && *utf8Directory) ? utf8Directory : ".";
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return false;
    // emplace_back can throw on allocation; the handle is then closed and the partial list
    // dropped, so the caller never gets half a listing.
    try
    {
        while (struct dirent* e = ::readdir(dir))
            names.emplace_back(e->d_name);
    }
    catch (...)
    {
        ::closedir(dir);
        names.clear();
        return false;
    }
    ::closedir(dir);
    return true;
}

DirectoryStream* openDirectoryStreamUtf8(const char* utf8Directory)
{
    if (!utf8Directory || !*utf8Directory)
        return nullptr;
    return reinterpret_cast<DirectoryStream*>(::opendir(utf8Directory));
}

const char* readDirectoryStream(DirectoryStream* stream)
{
    if (!stream)
        return nullptr;
    struct dirent* e = ::readdir(reinterpret_cast<DIR*>(stream));
    return e ? e->d_name : nullptr;
}

bool closeDirectoryStream(DirectoryStream* stream)
{
    return stream && ::closedir(reinterpret_cast<DIR*>(stream)) == 0;
}

bool isDirectoryUtf8(const char* utf8Name)
{
    struct stat st;
    return utf8Name && *utf8Name && ::stat(utf8Name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectoryUtf8(const char* utf8Name)
{
    return utf8Name && *utf8Name && ::mkdir(utf8Name, 0777) == 0;
}

} // namespace qplatform
