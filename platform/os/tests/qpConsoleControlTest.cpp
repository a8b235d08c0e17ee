/*
 * Tests the console-control module by running each scenario in a forked child, then checking the
 * child's wait status and which files remain. On an interrupt, the test's handler removes the
 * registered clean-up files and exits with 130. For the other ending signals, the tests expect the
 * files gone and the process ended by that very signal. Registration limits are checked in the
 * test process itself, with no handler installed.
 */
#include "platform/os/qpConsoleControl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qp_console_control_test {

namespace {

// On an interrupt it removes the registered files and ends with 130, the shell's 128 plus SIGINT's
// number 2. Every other event returns true with nothing done here.
bool interruptHandler(int eventCode)
{
    if (eventCode == qplatform::CONSOLE_EVENT_INTERRUPT)
    {
        qplatform::removeInterruptCleanupFiles();
        qplatform::exitProcessNow(130);
    }
    return true;
}

std::string makeFile(const char* dir, const char* name)
{
    const std::string path = std::string(dir) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f)
    {
        std::fputs("partial", f);
        std::fclose(f);
    }
    return path;
}

// Runs `body` in a child process and returns its wait status.
template <typename F>
int inChild(F&& body)
{
    // Flushed before forking so that buffered output is not written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        body();
        // The child leaves through _exit, so the exit handlers and stdio buffers it copied from
        // the parent are not run or flushed a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(QpConsoleControl, InterruptRemovesRegisteredFilesAndEndsWith130)
{
    char dir[] = "/tmp/qpctrlcXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string temp = makeFile(dir, "out.qelm.tmp");
    const std::string released = makeFile(dir, "done.qelm");
    const int status = inChild([&] {
        if (!qplatform::addConsoleControlHandler(interruptHandler))
            _exit(2);
        qplatform::registerInterruptCleanupFile(temp.c_str());
        const int slot = qplatform::registerInterruptCleanupFile(released.c_str());
        // Unregistered, so the interrupt must leave this file in place; the check is on the
        // parent's side below.
        qplatform::unregisterInterruptCleanupFile(slot);
        raise(SIGINT);
        _exit(3); // not reached
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    EXPECT_EQ(access(released.c_str(), F_OK), 0);
    std::remove(released.c_str());
    rmdir(dir);
}

TEST(QpConsoleControl, EndingSignalsRemoveRegisteredFilesAndEndBySignal)
{
    // For each signal, the registered file must be removed and the child must still end by that
    // signal rather than by an exit code.
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGABRT, SIGSEGV})
    {
        char dir[] = "/tmp/qpctrltermXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string temp = makeFile(dir, "out.qelm.tmp");
        const int status = inChild([&] {
            // No core files from the signals whose default action dumps one.
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            if (!qplatform::addConsoleControlHandler(interruptHandler))
                _exit(2);
            qplatform::registerInterruptCleanupFile(temp.c_str());
            raise(sig);
            _exit(3); // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_NE(access(temp.c_str(), F_OK), 0) << sig;
        rmdir(dir);
    }
}

TEST(QpConsoleControl, AClosedStandardOutputDoesNotEndTheProcess)
{
    const int status = inChild([&] {
        if (!qplatform::addConsoleControlHandler(interruptHandler))
            _exit(2);
        int fds[2];
        if (pipe(fds) != 0)
            _exit(5);
        close(fds[0]);
        // The reader is gone: the write fails instead of ending the process.
        const ssize_t n = write(fds[1], "x", 1);
        // Exit code 0 only when the write came back with EPIPE instead of the pipe signal ending
        // the child.
        _exit(n < 0 && errno == EPIPE ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QpConsoleControl, RegistrationLimits)
{
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(nullptr), -1);
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(""), -1);
    // A 5000-byte name is refused like a null or empty one. A path that does not exist is still
    // accepted.
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(std::string(5000, 'a').c_str()), -1);
    const int slot = qplatform::registerInterruptCleanupFile("/nonexistent/x");
    EXPECT_GE(slot, 0);
    qplatform::unregisterInterruptCleanupFile(slot);
    // An empty slot and a slot out of range are passed to check that unregistering them is
    // harmless.
    qplatform::unregisterInterruptCleanupFile(-1);
    qplatform::unregisterInterruptCleanupFile(1000);
}

} // namespace

} // namespace qp_console_control_test
