#include "platform/os/qpConsoleControl.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qplatform {

namespace {

constexpr int kCleanupSlots = 16;
constexpr std::size_t kCleanupNameSize = 4096;

// Each slot's name is written completely before its flag is raised, and the flag is lowered
// before the name may be reused, so a handler never sees a half-written name.
struct CleanupSlot
{
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 armed
    std::atomic<bool> folder{false}; // written with the name
    char name[kCleanupNameSize];
};

CleanupSlot g_cleanupSlots[kCleanupSlots];
std::atomic<ConsoleControlHandler> g_handler{nullptr};

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int event = signalNumber == SIGINT ? CONSOLE_EVENT_INTERRUPT : CONSOLE_EVENT_CLOSE;
    ConsoleControlHandler handler = g_handler.load();
    if (handler)
        handler(event);
    if (event == CONSOLE_EVENT_CLOSE)
    {
        // A closing console ends the process whatever the handler answered.
        removeInterruptCleanupFiles();
        struct sigaction dflt;
        std::memset(&dflt, 0, sizeof dflt);
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        sigaction(signalNumber, &dflt, nullptr);
        raise(signalNumber);
    }
    errno = savedErrno;
}

// Every signal that ends the process by default and can be caught: whoever sends one (a
// terminal, a job control, a resource limit, a crash), the registered files are removed first.
const int kEndingSignals[] = {SIGINT,  SIGHUP,  SIGTERM, SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSYS,
                              SIGABRT, SIGSEGV, SIGBUS,  SIGILL,    SIGFPE};

} // namespace

bool addConsoleControlHandler(ConsoleControlHandler handler)
{
    g_handler.store(handler);
    // A closed standard output (the output piped into a program that ended) must neither end
    // the conversion nor make it fail: writes to it just fail.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0)
        return false;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler must not be re-entered by a second signal while it cleans up.
    for (int sig : kEndingSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : kEndingSignals)
    {
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    return true;
}

namespace {

int registerCleanup(const char* utf8Name, bool folder)
{
    if (!utf8Name)
        return -1;
    const std::size_t length = std::strlen(utf8Name);
    if (length == 0 || length >= kCleanupNameSize)
        return -1;
    for (int i = 0; i < kCleanupSlots; ++i)
    {
        int expected = 0;
        if (g_cleanupSlots[i].state.compare_exchange_strong(expected, 1))
        {
            std::memcpy(g_cleanupSlots[i].name, utf8Name, length + 1);
            g_cleanupSlots[i].folder = folder;
            g_cleanupSlots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

// Removes the armed slots of one kind.
void removeCleanups(bool folders)
{
    for (int i = 0; i < kCleanupSlots; ++i)
    {
        CleanupSlot& slot = g_cleanupSlots[i];
        if (slot.state.load() != 2 || slot.folder != folders)
            continue;
        int expected = 2;
        // Taking the slot makes sure that a name is removed once even when two signals race.
        if (!slot.state.compare_exchange_strong(expected, 1))
            continue;
        if (slot.folder != folders)
        {
            // Given back and taken again for the other kind meanwhile: left for its own pass.
            expected = 1;
            slot.state.compare_exchange_strong(expected, 2);
            continue;
        }
        if (folders)
            rmdir(slot.name);
        else
            unlink(slot.name);
        slot.state.store(0);
    }
}

} // namespace

int registerInterruptCleanupFile(const char* utf8Name)
{
    return registerCleanup(utf8Name, false);
}

int registerInterruptCleanupFolder(const char* utf8Name)
{
    return registerCleanup(utf8Name, true);
}

int createRegistered(int folderFd, const char* name, const char* cleanupName, bool folder, int mode, bool needSlot,
                     int& slot)
{
    slot = -1;
    struct stat seen;
    if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    slot = registerCleanup(cleanupName, folder);
    if (slot < 0 && needSlot)
        return kNoCleanupSlot;
    const int made = folder ? ::mkdirat(folderFd, name, static_cast<mode_t>(mode))
                            : ::openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (made < 0) {
        const int error = errno;
        unregisterInterruptCleanupFile(slot);
        slot = -1;
        errno = error;
    }
    return made;
}

void unregisterInterruptCleanupFile(int slot)
{
    if (slot < 0 || slot >= kCleanupSlots)
        return;
    g_cleanupSlots[slot].state.store(0);
}

void removeInterruptCleanupFiles()
{
    // A folder goes only once it is empty: the files first.
    removeCleanups(false);
    removeCleanups(true);
}

void exitProcessNow(int exitCode)
{
    _exit(exitCode);
}

} // namespace qplatform
