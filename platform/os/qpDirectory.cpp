#include "platform/os/qpDirectory.h"

#include <algorithm>
#include <dirent.h>

namespace qplatform {

bool listDirectoryUtf8(const char* utf8Directory, std::vector<std::string>& names)
{
    names.clear();
    const char* dir = (utf8Directory && *utf8Directory) ? utf8Directory : ".";
    DIR* d = opendir(dir);
    if (!d)
        return false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace qplatform
