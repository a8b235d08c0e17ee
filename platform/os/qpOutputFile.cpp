#include "platform/os/qpOutputFile.h"

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qplatform {

namespace {

// The longest file name (one path component) the file systems we write to take.
constexpr std::size_t kMaxNameBytes = 255;

std::atomic<unsigned long> g_counter(0);

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// An existing output name that is not a regular file cannot be replaced by one, and a name
// that the system cannot look up (too long, a file where a folder should be) cannot be written.
bool checkExistingOutput(const std::string& name, std::string& reason)
{
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        reason = systemErrorText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = "is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    return true;
}

// The temporary file's own name (one path component) beside an output called `name`.
std::string temporaryBaseName(std::string name, unsigned long number)
{
    const std::string suffix = "." + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(number) + ".part";
    // A long name is cut (never inside a UTF-8 sequence) so that the whole stays a valid name.
    const std::size_t room = kMaxNameBytes - 1 - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + suffix;
}

// The name under which the interrupt clean-up removes the temporary file: its path when that
// fits the system's path limit, else the path through the open folder's descriptor, which is
// short whatever the folder's path (the folder stays open while the name is registered).
std::string cleanupNameOf(const std::string& folder, int folderFd, const std::string& base)
{
    const std::string path = folder + base;
    if (path.size() < static_cast<std::size_t>(PATH_MAX))
        return path;
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + base;
}

} // namespace

std::string temporaryNameBeside(const std::string& utf8FinalName, unsigned long number)
{
    std::string folder, name;
    splitPath(utf8FinalName, folder, name);
    return folder + temporaryBaseName(name, number);
}

OutputFile::~OutputFile()
{
    abandon();
}

int OutputFile::create(const std::string& utf8FinalName, std::string& reason)
{
    abandon();
    std::string folder, name;
    splitPath(utf8FinalName, folder, name);
    if (name.empty()) {
        reason = "no file name";
        return -1;
    }
    if (!checkExistingOutput(utf8FinalName, reason))
        return -1;
    // The temporary file is made in the output's folder through the folder's descriptor, so
    // that an output path as long as the system takes works although the temporary file's path
    // beside it would be longer.
    m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        reason = systemErrorText(errno);
        return -1;
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string base = temporaryBaseName(name, g_counter.fetch_add(1));
        // Registered before it is created, so that an interrupt at any moment removes it; a
        // name in use (left by an earlier process with our process number) is passed over.
        const int fd = createRegistered(m_folderFd, base.c_str(), cleanupNameOf(folder, m_folderFd, base).c_str(),
                                        false, 0666, true, m_cleanupSlot);
        if (fd == kNoCleanupSlot) {
            reason = "too many temporary files at once";
            forget();
            return -1;
        }
        if (fd >= 0) {
            m_finalName = utf8FinalName;
            m_finalBase = name;
            m_temporaryName = folder + base;
            m_temporaryBase = base;
            return fd;
        }
        if (errno != EEXIST) {
            reason = systemErrorText(errno);
            forget();
            return -1;
        }
    }
    reason = "no free temporary name";
    forget();
    return -1;
}

bool OutputFile::commit(std::string& reason)
{
    if (!isActive()) {
        reason = "no output file";
        return false;
    }
    if (wasOpenedForReadingUtf8(m_finalName.c_str())) {
        reason = "is a file the conversion reads";
        abandon();
        return false;
    }
    if (!checkExistingOutput(m_finalName, reason)) {
        abandon();
        return false;
    }
    if (::renameat(m_folderFd, m_temporaryBase.c_str(), m_folderFd, m_finalBase.c_str()) != 0) {
        reason = systemErrorText(errno);
        abandon();
        return false;
    }
    forget();
    return true;
}

void OutputFile::abandon()
{
    // Removed before its name is forgotten: an interrupt in between finds it gone, never left.
    if (isActive())
        ::unlinkat(m_folderFd, m_temporaryBase.c_str(), 0);
    forget();
}

void OutputFile::forget()
{
    if (m_cleanupSlot >= 0)
        unregisterInterruptCleanupFile(m_cleanupSlot);
    m_cleanupSlot = -1;
    // Closed only after the name is forgotten: the registered name may go through it.
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    m_temporaryName.clear();
    m_temporaryBase.clear();
    m_finalName.clear();
    m_finalBase.clear();
}

bool checkOutputFileUtf8(const char* utf8FinalName, std::string& reason)
{
    if (!utf8FinalName || !*utf8FinalName) {
        reason = "no file name";
        return false;
    }
    OutputFile probe;
    const int fd = probe.create(utf8FinalName, reason);
    if (fd < 0)
        return false;
    ::close(fd);
    probe.abandon();
    return true;
}

} // namespace qplatform
