#include "platform/os/qpIsolated.h"

#include "platform/os/qpFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qplatform {

struct IsolatedChannel
{
    int fd;
    std::string* memory; // runHere: the output itself
};

bool isolatedWrite(IsolatedChannel* channel, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    if (channel->memory) {
        try {
            channel->memory->append(p, size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    while (size > 0) {
        const ssize_t n = ::write(channel->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// The child's set-up: default signal actions (the caller's handlers remove the caller's
// files and end the caller's way), no core file, silent standard streams, and an end with
// the caller.
void PrepareChild(int parent)
{
    struct sigaction dflt;
    std::memset(&dflt, 0, sizeof dflt);
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dflt, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

} // namespace

IsolatedOutcome runIsolated(IsolatedWork work, void* user)
{
    IsolatedOutcome outcome;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.reason = systemErrorText(errno);
        return outcome;
    }
    const pid_t parent = getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        outcome.reason = systemErrorText(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        PrepareChild(parent);
        IsolatedChannel channel{pipeFds[1], nullptr};
        work(user, &channel);
        _exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    bool lost = false;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // What does not fit in memory is drained and dropped: the child still ends.
        try {
            if (!lost)
                outcome.output.append(buffer, static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            lost = true;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) {
        outcome.kind = IsolatedOutcome::kNotRun;
        outcome.reason = systemErrorText(errno);
    } else if (WIFSIGNALED(status)) {
        outcome.kind = IsolatedOutcome::kCrashed;
        outcome.signal = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        outcome.kind = IsolatedOutcome::kFailed;
        outcome.exitCode = WEXITSTATUS(status);
    } else {
        outcome.kind = IsolatedOutcome::kFinished;
    }
    if (lost && outcome.kind == IsolatedOutcome::kFinished) {
        outcome.kind = IsolatedOutcome::kFailed;
        outcome.reason = "its report did not fit in memory";
    }
    return outcome;
}

IsolatedOutcome runHere(IsolatedWork work, void* user)
{
    IsolatedOutcome outcome;
    IsolatedChannel channel{-1, &outcome.output};
    work(user, &channel);
    outcome.kind = IsolatedOutcome::kFinished;
    return outcome;
}

std::string signalDescription(int signal)
{
    switch (signal) {
    case SIGSEGV: return "segmentation fault";
    case SIGABRT: return "aborted";
    case SIGBUS: return "bus error";
    case SIGFPE: return "arithmetic exception";
    case SIGILL: return "illegal instruction";
    case SIGKILL: return "killed";
    case SIGINT: return "interrupted";
    case SIGTERM: return "terminated";
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace qplatform
