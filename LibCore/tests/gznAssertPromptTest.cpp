// The dialog action on a terminal: the question is put on the console and the answer chosen.
// A child process gets a pseudo-terminal as standard input and error, as a user would.
#include "LibCore/gznAssert.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace gzn_assert_prompt_test {

namespace {

struct Outcome {
    bool started = false;
    int exitCode = -1;
    std::string output;
};

Outcome runWithAnswer(const std::string& answer)
{
    Outcome outcome;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return outcome;
    outcome.started = true;
    if (pid == 0) {
        gzn::setFailedAssertAction(gzn::CONSOLE);
        gzn::setFailedAssertAction(gzn::DIALOG);
        const int r = gzn::reportAssert("p.cpp", 8, "ok", nullptr);
        ::_exit(10 + r); // 10: ignore, 11: retry
    }
    (void)!::write(master, answer.data(), answer.size());
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            outcome.output.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

TEST(GznAssertPrompt, AnswersOnATerminal)
{
    Outcome ignore = runWithAnswer("i\n");
    if (!ignore.started)
        GTEST_SKIP() << "no pseudo-terminal available";
    EXPECT_EQ(ignore.exitCode, 10);
    EXPECT_NE(ignore.output.find("Assertion failed"), std::string::npos) << ignore.output;
    EXPECT_NE(ignore.output.find("Expression: ok"), std::string::npos) << ignore.output;

    Outcome retry = runWithAnswer("?\nR\n"); // an unknown answer asks again
    EXPECT_EQ(retry.exitCode, 11);

    Outcome abort = runWithAnswer("a\n");
    EXPECT_EQ(abort.exitCode, 3);
}

} // namespace

} // namespace gzn_assert_prompt_test
