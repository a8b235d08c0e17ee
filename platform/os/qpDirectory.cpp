#include "platform/os/qpDirectory.h"

#include <dirent.h>

namespace qplatform {

bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names)
{
    names.clear();
    const char* dirName = (utf8Directory && *utf8Directory) ? utf8Directory : ".";
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return false;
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

} // namespace qplatform
