#include "platform/os/qpScratchFile.h"

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpDirectory.h"
#include "platform/os/qpFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qplatform {

namespace {

// Characters of the hint kept in the name; enough to tell the files of a run apart.
constexpr std::size_t kStemBytes = 64;

std::string stemOf(const char* hint)
{
    std::string name = hint ? hint : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::string stem;
    for (const char c : name) {
        if (stem.size() == kStemBytes)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        stem += plain ? c : '_';
    }
    // A leading '.' would hide the file; an empty stem still gives a readable name.
    if (stem.empty() || stem[0] == '.')
        stem.insert(0, "scratch");
    return stem;
}

} // namespace

std::string scratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp && isDirectoryUtf8(tmp)) {
        std::string folder = tmp;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return "/tmp";
}

bool createScratchFile(const char* utf8Hint, const char* suffix, std::string& utf8Name, int& cleanupSlot,
                       std::string& reason)
{
    const std::string tail = suffix ? suffix : "";
    std::string pattern = scratchFolder() + "/" + stemOf(utf8Hint) + ".XXXXXX" + tail;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkstemps creates the file exclusively with the owner's read and write permission only.
    const int fd = ::mkostemps(buffer.data(), static_cast<int>(tail.size()), O_CLOEXEC);
    if (fd < 0) {
        reason = systemErrorText(errno);
        return false;
    }
    ::close(fd);
    utf8Name = buffer.data();
    cleanupSlot = registerInterruptCleanupFile(utf8Name.c_str());
    return true;
}

bool removeScratchFile(const char* utf8Name, int cleanupSlot)
{
    if (cleanupSlot >= 0)
        unregisterInterruptCleanupFile(cleanupSlot);
    return utf8Name && *utf8Name && ::unlink(utf8Name) == 0;
}

} // namespace qplatform
