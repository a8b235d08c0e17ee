#include "platform/os/qpScratchFile.h"

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpDirectory.h"
#include "platform/os/qpFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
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

// Six letters or digits, different at every call (random where the system gives randomness).
std::string uniquePart()
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> calls{0};
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned long long mix = static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                 (static_cast<unsigned long long>(::getpid()) << 40) ^ (calls++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            mix ^= mix >> 29;
        }
    }
    std::string part;
    for (const unsigned char b : bytes)
        part += kDigits[b % (sizeof kDigits - 1)];
    return part;
}

// Makes a new file or folder `stem`.<unique part>`suffix` in the scratch folder, registered for
// the interrupt clean-up before it exists (createRegistered); while a name is taken another
// one is tried. The slot is -1 when none was free.
bool createUnique(const std::string& stem, const std::string& suffix, bool folder, std::string& utf8Name,
                  int& cleanupSlot, std::string& reason)
{
    const std::string start = scratchFolder() + "/" + stem + ".";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = start + uniquePart() + suffix;
        const int made = createRegistered(AT_FDCWD, name.c_str(), name.c_str(), folder, folder ? 0700 : 0600, false,
                                          cleanupSlot);
        if (made >= 0) {
            if (!folder)
                ::close(made);
            utf8Name = name;
            return true;
        }
        if (errno != EEXIST) {
            reason = systemErrorText(errno);
            return false;
        }
    }
    reason = systemErrorText(EEXIST);
    return false;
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
    return createUnique(stemOf(utf8Hint), suffix ? suffix : "", false, utf8Name, cleanupSlot, reason);
}

bool removeScratchFile(const char* utf8Name, int cleanupSlot)
{
    if (cleanupSlot >= 0)
        unregisterInterruptCleanupFile(cleanupSlot);
    return utf8Name && *utf8Name && ::unlink(utf8Name) == 0;
}

bool createScratchDirectory(const char* utf8Hint, const char* fileInIt, ScratchDirectory& out, std::string& reason)
{
    out = ScratchDirectory{};
    if (!createUnique(stemOf(utf8Hint), "", true, out.name, out.slot, reason))
        return false;
    if (fileInIt && *fileInIt) {
        out.file = out.name + "/" + fileInIt;
        out.fileSlot = registerInterruptCleanupFile(out.file.c_str());
    }
    return true;
}

void removeScratchDirectory(ScratchDirectory& directory)
{
    // Removed before they are forgotten: a signal in between finds them still registered.
    if (!directory.file.empty())
        ::unlink(directory.file.c_str());
    unregisterInterruptCleanupFile(directory.fileSlot);
    if (!directory.name.empty())
        ::rmdir(directory.name.c_str());
    unregisterInterruptCleanupFile(directory.slot);
    directory = ScratchDirectory{};
}

} // namespace qplatform
