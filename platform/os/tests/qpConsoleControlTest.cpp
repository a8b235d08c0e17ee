#include "platform/os/qpConsoleControl.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        body();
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

TEST(QpConsoleControl, TerminationRemovesRegisteredFilesAndEndsBySignal)
{
    char dir[] = "/tmp/qpctrltermXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string temp = makeFile(dir, "out.qelm.tmp");
    const int status = inChild([&] {
        if (!qplatform::addConsoleControlHandler(interruptHandler))
            _exit(2);
        qplatform::registerInterruptCleanupFile(temp.c_str());
        raise(SIGTERM);
        _exit(3); // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    rmdir(dir);
}

TEST(QpConsoleControl, RegistrationLimits)
{
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(nullptr), -1);
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(""), -1);
    EXPECT_EQ(qplatform::registerInterruptCleanupFile(std::string(5000, 'a').c_str()), -1);
    const int slot = qplatform::registerInterruptCleanupFile("/nonexistent/x");
    EXPECT_GE(slot, 0);
    qplatform::unregisterInterruptCleanupFile(slot);
    qplatform::unregisterInterruptCleanupFile(-1);
    qplatform::unregisterInterruptCleanupFile(1000);
}

} // namespace
