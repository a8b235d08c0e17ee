#include "platform/os/qpOutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace qplatform {

std::string createTemporaryFileBeside(const char* utf8FinalName)
{
    if (!utf8FinalName || !*utf8FinalName)
        return std::string();
    static std::atomic<unsigned> counter(0);
    const std::string path(utf8FinalName);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return std::string();
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string name = dir + "." + base + "." + std::to_string(static_cast<long>(::getpid())) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

bool renameFileUtf8(const char* utf8From, const char* utf8To)
{
    return utf8From && utf8To && std::rename(utf8From, utf8To) == 0;
}

bool removeFileUtf8(const char* utf8Name)
{
    return utf8Name && ::unlink(utf8Name) == 0;
}

} // namespace qplatform
