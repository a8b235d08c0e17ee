#include "platform/os/qpOutputFile.h"

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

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

} // namespace

std::string temporaryNameBeside(const std::string& utf8FinalName, unsigned long number)
{
    std::string folder, name;
    splitPath(utf8FinalName, folder, name);
    const std::string suffix = "." + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(number) + ".part";
    // A long name is cut (never inside a UTF-8 sequence) so that the whole stays a valid name.
    const std::size_t room = kMaxNameBytes - 1 - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return folder + "." + name + suffix;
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
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temporary = temporaryNameBeside(utf8FinalName, g_counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_finalName = utf8FinalName;
            m_temporaryName = temporary;
            // An interrupted run must not leave the half-written file behind.
            m_cleanupSlot = registerInterruptCleanupFile(temporary.c_str());
            return fd;
        }
        if (errno != EEXIST) {
            reason = systemErrorText(errno);
            return -1;
        }
    }
    reason = "no free temporary name";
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
    if (std::rename(m_temporaryName.c_str(), m_finalName.c_str()) != 0) {
        reason = systemErrorText(errno);
        abandon();
        return false;
    }
    forget();
    return true;
}

void OutputFile::abandon()
{
    if (isActive())
        ::unlink(m_temporaryName.c_str());
    forget();
}

void OutputFile::forget()
{
    if (m_cleanupSlot >= 0)
        unregisterInterruptCleanupFile(m_cleanupSlot);
    m_cleanupSlot = -1;
    m_temporaryName.clear();
    m_finalName.clear();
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
