/*
 * Runs named work in a fresh child of this program's own executable and collects what the child
 * reports back. runIsolated opens a pipe and packs the work's name, its arguments and the pipe's
 * write end into one environment variable. It then spawns /proc/self/exe with the descriptors and
 * signals that PrepareSpawn sets, ReadReport reads the pipe under the size and time limits, and
 * waitpid turns the child's end into an outcome. In the child, isolatedChildWork decodes that
 * variable before main, and the work writes through isolatedWrite to the shared g_childChannel.
 * runHere runs the same work in this process and writes into the outcome's own string.
 */
#include "platform/os/qpIsolated.h"

#include "platform/os/qpFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qplatform {

// A channel appends to `memory` when that is set; otherwise it writes to `fd`.
struct IsolatedChannel
{
    int fd;
    std::string* memory; // runHere: the output itself
};

// In memory mode the bytes go to the string, and a failed allocation gives false. In descriptor
// mode the loop keeps writing because a write may take fewer bytes than asked. EINTR retries,
// while a zero or failed write gives false and leaves the rest unwritten.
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

// The environment variable that tells a child what it was started for:
// "<channel fd>,<caller's pid>,<work>,<length>:<argument>..." (lengths in decimal).
const char kWorkVariable[] = "QUENDOR_ISOLATED_WORK";

// Example: fd 5, pid 1234, work "lib.task" and arguments "ab" and "" give
// "5,1234,lib.task,2:ab0:". The length prefixes let arguments hold commas and colons, but the work
// name must hold none, because Decode ends it at its first comma.
std::string Encode(const IsolatedRequest& request, int channelFd)
{
    std::string value = std::to_string(channelFd) + "," + std::to_string(::getpid()) + "," + request.work + ",";
    for (const std::string& argument : request.arguments)
        value += std::to_string(argument.size()) + ":" + argument;
    return value;
}

// Reads a decimal number ended by `end`; false without one.
bool Number(const char*& p, char end, long long& value)
{
    // Requires at least one digit. p always steps past the character after the digits, even when
    // that character is not `end`.
    if (*p < '0' || *p > '9')
        return false;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        // Stops before the value passes about 2^40, so value * 10 + 9 can never overflow a long
        // long.
        if (value > (1LL << 40))
            return false;
        value = value * 10 + (*p++ - '0');
    }
    return *p++ == end;
}

bool Decode(const char* value, int& channelFd, pid_t& caller, IsolatedChild& child)
{
    long long fd = 0, pid = 0;
    const char* p = value;
    // The channel must lie above the standard streams and at most 2^24. runIsolated always hands
    // over a write end of 3 or more.
    if (!Number(p, ',', fd) || fd < 3 || fd > 1 << 24 || !Number(p, ',', pid) || pid < 1)
        return false;
    const char* comma = std::strchr(p, ',');
    if (!comma)
        return false;
    child.work.assign(p, comma);
    p = comma + 1;
    // Arguments run to the end of the value, so an empty tail means there are no arguments.
    while (*p) {
        long long length = 0;
        // A length longer than the text that remains rejects the whole value, so p never moves
        // past the terminating zero. A length of 0 gives an empty argument.
        if (!Number(p, ':', length) || static_cast<std::size_t>(length) > std::strlen(p))
            return false;
        child.arguments.emplace_back(p, static_cast<std::size_t>(length));
        p += length;
    }
    channelFd = static_cast<int>(fd);
    caller = static_cast<pid_t>(pid);
    return true;
}

// isolatedChildWork sets this channel's descriptor, and every IsolatedChild it fills points here.
IsolatedChannel g_childChannel{-1, nullptr};

// A program started with a work that none of its entries took ends here, before main: it must
// not run as the program it is.
__attribute__((constructor(102))) void NoEntryTookTheWork()
{
    // Priority 102 runs after entries of priority 101. An entry that took its work has unset the
    // variable and ended through endIsolatedWork, so a variable still present here means no entry
    // matched.
    if (std::getenv(kWorkVariable))
        _exit(127);
}

// Uses the monotonic clock, so changes to the wall clock do not move the deadline. Example: start
// 2.1 s, now 3.0 s gives 1 + 1e-9 * -1e8 = 0.9.
double SecondsSince(const struct timespec& start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec - start.tv_nsec);
}

// The caller's side of a child: reads its report, within the size and time allowed. False when
// the child had to be ended (outcome says why).
bool ReadReport(int fd, pid_t child, const IsolatedRequest& request, const struct timespec& start,
                IsolatedOutcome& outcome)
{
    char buffer[65536];
    for (;;) {
        // The time left is worked out again on every pass, so interrupted polls and many small
        // reads never stretch the deadline.
        const double left = request.seconds - SecondsSince(start);
        if (left <= 0) {
            outcome.kind = IsolatedOutcome::kTimedOut;
            break;
        }
        struct pollfd wait = {fd, POLLIN, 0};
        // The one-hour cap keeps the millisecond count within an int. The extra millisecond rounds
        // up the truncated value, so 0.0004 s left waits 1 ms instead of 0 and the loop does not
        // spin.
        const int ready = ::poll(&wait, 1, left > 3600 ? 3600000 : static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno != EINTR) {
            outcome.kind = IsolatedOutcome::kFailed;
            outcome.reason = systemErrorText(errno);
            break;
        }
        // A poll that timed out or was interrupted goes back to check the time again.
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero (every write end closed) or any other read error ends the report
        // normally. The child is then still to be reaped by runIsolated.
        if (n <= 0)
            return true;
        // The check comes before the append, so the output never goes over maxOutput. The reason
        // gives whole MiB: 16 << 20 reads "16".
        if (outcome.output.size() + static_cast<std::size_t>(n) > request.maxOutput) {
            outcome.kind = IsolatedOutcome::kFailed;
            outcome.reason = "a report of more than " + std::to_string(request.maxOutput >> 20) + " MiB";
            break;
        }
        try {
            outcome.output.append(buffer, static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            outcome.kind = IsolatedOutcome::kFailed;
            outcome.reason = "its report did not fit in memory";
            break;
        }
    }
    ::kill(child, SIGKILL);
    // Every break arrives here with the outcome's kind already set. The killed child still has to
    // be waited for by the caller.
    return false;
}

// Destroys only what was initialised, so an early return from PrepareSpawn or an exception in
// runIsolated leaks neither object.
struct SpawnSetUp
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool haveActions = false, haveAttributes = false;
    ~SpawnSetUp()
    {
        if (haveActions)
            posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            posix_spawnattr_destroy(&attributes);
    }
};

// The child's descriptors and signals: the null device for the standard streams, the channel
// and the kept descriptors under their numbers (without close-on-exec), nothing else; every
// signal at its default action, none blocked. 0 or an error number.
int PrepareSpawn(SpawnSetUp& setUp, int channel, const std::vector<int>& keep)
{
    int error = posix_spawn_file_actions_init(&setUp.actions);
    if (error)
        return error;
    setUp.haveActions = true;
    posix_spawn_file_actions_t* actions = &setUp.actions;
    // The highest kept number splits the work: numbers below it are closed one by one, and those
    // above are closed in one closefrom.
    int highest = channel;
    for (const int fd : keep)
        highest = fd > highest ? fd : highest;
    // Standard input and output open the null device, and standard error is then duplicated from
    // output.
    error = posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!error)
        error = posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!error)
        error = posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO);
    // A descriptor given to itself loses its close-on-exec flag.
    if (!error)
        error = posix_spawn_file_actions_adddup2(actions, channel, channel);
    for (std::size_t k = 0; !error && k < keep.size(); ++k)
        error = posix_spawn_file_actions_adddup2(actions, keep[k], keep[k]);
    // Example: channel 5 and keep {7} close 3, 4 and 6 here, keep 5 and 7, and the closefrom below
    // takes 8 and up.
    for (int fd = 3; !error && fd < highest; ++fd) {
        bool kept = fd == channel;
        for (const int k : keep)
            kept = kept || k == fd;
        // Closing one that is not open is no error.
        if (!kept)
            error = posix_spawn_file_actions_addclose(actions, fd);
    }
    if (!error)
        error = posix_spawn_file_actions_addclosefrom_np(actions, highest + 1);
    if (error)
        return error;

    error = posix_spawnattr_init(&setUp.attributes);
    if (error)
        return error;
    setUp.haveAttributes = true;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // A full set reset to the default drops any handlers the caller installed, and an empty mask
    // unblocks everything. Neither takes effect without the two flags set below.
    error = posix_spawnattr_setsigdefault(&setUp.attributes, &all);
    if (!error)
        error = posix_spawnattr_setsigmask(&setUp.attributes, &none);
    if (!error)
        error = posix_spawnattr_setflags(&setUp.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    return error;
}

} // namespace

IsolatedOutcome runIsolated(const IsolatedRequest& request)
{
    IsolatedOutcome outcome;
    // Rejects the whole request before any pipe or process exists.
    for (const int fd : request.keep) {
        // The standard streams are the null device in the child.
        if (fd < 3) {
            outcome.reason = "a descriptor to keep is a standard stream";
            return outcome;
        }
    }
    int pipeFds[2];
    // Both ends are close-on-exec, so children that other threads spawn do not inherit them. Only
    // this child gets the channel, through the same-number dup2.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.reason = systemErrorText(errno);
        return outcome;
    }
    // The channel must not land on a standard stream of the child (where the caller has one
    // closed).
    if (pipeFds[1] < 3) {
        // Gives the lowest free number of at least 3 and keeps close-on-exec.
        const int moved = ::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 3);
        ::close(pipeFds[1]);
        pipeFds[1] = moved;
        if (moved < 0) {
            outcome.reason = systemErrorText(errno);
            ::close(pipeFds[0]);
            return outcome;
        }
    }
    pid_t child = -1;
    int error = 0;
    try {
        std::vector<std::string> variables;
        std::vector<char*> environment;
        const std::size_t length = std::strlen(kWorkVariable);
        // Copies every environment entry except the work variable itself. The '=' check keeps any
        // variable whose name merely begins with it.
        for (char** e = environ; e && *e; ++e)
            if (!(std::strncmp(*e, kWorkVariable, length) == 0 && (*e)[length] == '='))
                environment.push_back(*e);
        variables.push_back(std::string(kWorkVariable) + "=" + Encode(request, pipeFds[1]));
        // The pointer stays valid because `variables` grows no further and lives until posix_spawn
        // has returned.
        environment.push_back(&variables.back()[0]);
        environment.push_back(nullptr);
        // Only argv[0] carries the work's name. The child finds its work through the environment
        // variable, not through its arguments.
        std::string program = "quendor-isolated " + request.work;
        char* arguments[] = {&program[0], nullptr};
        SpawnSetUp setUp;
        error = PrepareSpawn(setUp, pipeFds[1], request.keep);
        if (!error)
            error = posix_spawn(&child, "/proc/self/exe", &setUp.actions, &setUp.attributes, arguments,
                                environment.data());
    } catch (const std::bad_alloc&) {
        // A failed allocation while building the environment is reported as ENOMEM.
        error = ENOMEM;
    }
    ::close(pipeFds[1]);
    // With the caller's write end closed just above, the pipe reads end-of-file only once the
    // child has closed its copy or ended.
    if (error) {
        outcome.reason = systemErrorText(error);
        ::close(pipeFds[0]);
        return outcome;
    }
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The deadline counts from just after the spawn and covers both the reading and the wait
    // below.
    bool read = ReadReport(pipeFds[0], child, request, start, outcome);
    ::close(pipeFds[0]);
    int status = 0;
    pid_t waited = -1;
    // Its report ends as it ends; one that lingers after closing it has the time left.
    while (read && (waited = ::waitpid(child, &status, WNOHANG)) == 0) {
        // Polls every 2 ms with WNOHANG against the same deadline the read used.
        if (SecondsSince(start) >= request.seconds) {
            outcome.kind = IsolatedOutcome::kTimedOut;
            ::kill(child, SIGKILL);
            read = false;
            break;
        }
        const struct timespec pause = {0, 2000000};
        nanosleep(&pause, nullptr);
    }
    // A killed child, or a non-blocking wait that failed, is waited for with blocking so no zombie
    // is left; EINTR retries.
    if (!read || waited < 0) {
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
    }
    // A timed-out or failed outcome keeps its kind, and the exit status is ignored.
    if (!read)
        return outcome;
    // A wait that never returned the child gives kNotRun, with the reason taken from errno.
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
    return outcome;
}

bool isolatedChildWork(const char* prefix, IsolatedChild& child)
{
    // Without the variable this is not a child, so false. A malformed variable ends the process
    // with 127 instead of letting it run as the program.
    const char* value = std::getenv(kWorkVariable);
    if (!value || !prefix)
        return false;
    int channel = -1;
    pid_t caller = 0;
    IsolatedChild found;
    if (!Decode(value, channel, caller, found))
        _exit(127);
    // Compares over the prefix's length, so an empty prefix matches any work.
    if (found.work.compare(0, std::strlen(prefix), prefix) != 0)
        return false;
    // Gone at once: the work's own children (none are expected) are no such children.
    ::unsetenv(kWorkVariable);
    const struct rlimit noCore = {0, 0};
    // A core limit of zero keeps a crashing child from writing a core file.
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The caller may have ended before the line above: then nobody waits for the work.
    if (getppid() != caller || ::fcntl(channel, F_SETFD, FD_CLOEXEC) != 0)
        _exit(127);
    g_childChannel.fd = channel;
    // `child` is filled only after every check has passed, so a false return leaves it as it was.
    child = std::move(found);
    child.channel = &g_childChannel;
    return true;
}

void endIsolatedWork()
{
    _exit(0);
}

// A crash in the work ends this process. Otherwise the kind is always kFinished, even when
// isolatedWrite returned false for a failed allocation.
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
    // Signals not listed above give their number, for example "signal 10".
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace qplatform
