/*
 * Reports failed assertions: reportAssert logs the text as an error on "mor.gzn", then acts on the
 * process-wide action. CONSOLE and DIALOG go to the installed handler object, THROW throws a
 * std::logic_error, and anything else returns 0. The action and the handler share one record made
 * on first use. setFailedAssertAction replaces the handler when the action changes and leaves none
 * for CONTINUE and THROW.
 */
#include "LibCore/gznAssert.h"

#include "LibCore/gznLogManager.h"
#include "platform/os/qpConsole.h"
#include "platform/os/qpProcess.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace gzn {

namespace {

// The action and its handler are set during start-up, before other threads exist. The
// initial action is the dialog. The handler is never deleted at exit.
struct AssertState {
    std::atomic<int> action{DIALOG};
    std::atomic<internal::AssertHandler*> handler{new internal::AssertHandlerWinDialog};
};

AssertState& assertState()
{
    // The record is allocated and never deleted, so an assertion raised during static destruction
    // at exit still finds it.
    static AssertState* state = new AssertState;
    return *state;
}

// Built at static initialisation so that the dialog handler is in place before main runs.
const AssertState& initialState = assertState();

} // namespace

int reportAssert(const char* file, int line, const char* expression, const char* message)
{
    std::string text = "ASSERT: ";
    if (expression)
        text.append(" (").append(expression).append(")");
    if (message)
        text.append(" '").append(message).append("'");
    Logger* logger = LogManager::instance()->logger(String("mor.gzn"));
    // Checking the level first skips building the log text when errors are switched off for this
    // logger.
    if (logger->level() >= Logger::LEVEL_ERROR)
        logger->error(String(text), CodeLocation(file, "", line));

    AssertState& s = assertState();
    switch (s.action.load()) {
    case CONSOLE:
    case DIALOG: {
        internal::AssertHandler* handler = s.handler.load();
        if (!handler)
            qplatform::abortProcess();
        return handler->handleAssert(file, line, expression, message);
    }
    case THROW: {
        std::string what;
        if (message)
            what += message;
        if (expression)
            what.append("\n\n").append("Expression: ").append(expression);
        what.append("\n\n").append("File: ");
        if (file)
            what += file;
        what.append("\nLine: ");
        if (line >= 0)
            what += std::to_string(line);
        throw std::logic_error(what);
    }
    case CONTINUE:
    default:
        return 0;
    }
}

void setFailedAssertAction(FailedAssertAction action)
{
    AssertState& s = assertState();
    if (s.action.load() == action)
        return;
    // The slot is emptied before the delete, so it holds null rather than the deleted handler
    // until a new one is stored; CONTINUE and THROW leave it null.
    internal::AssertHandler* old = s.handler.exchange(nullptr);
    delete old;
    s.action.store(action);
    if (action == CONSOLE)
        s.handler.store(new internal::AssertHandlerConsole);
    else if (action == DIALOG)
        s.handler.store(new internal::AssertHandlerWinDialog);
}

FailedAssertAction failedAssertAction()
{
    return static_cast<FailedAssertAction>(assertState().action.load());
}

namespace internal {

AssertHandler* currentAssertHandler()
{
    return assertState().handler.load();
}

void debugBreak()
{
    qplatform::debugBreak();
}

int AssertHandlerConsole::handleAssert(const char* file, int line, const char* expression, const char* message)
{
    std::string text = "Assertion failed:";
    if (expression)
        text.append(" (").append(expression).append(")");
    if (message)
        text.append(" '").append(message).append("'");
    if (expression || message)
        text += ",";
    text.append(" file ").append(file ? file : "").append(", line ").append(std::to_string(line));
    qplatform::writeStderr(text.data(), text.size(), true);
    // With a debugger attached it returns 1, so the macro breaks there instead of the process
    // aborting.
    if (qplatform::isDebuggerPresent())
        return 1;
    qplatform::abortProcess();
}

int AssertHandlerWinDialog::handleAssert(const char* file, int line, const char* expression, const char* message)
{
    // Without a user to answer, the assertion has been logged and the run goes on.
    if (!qplatform::isInteractive())
        return 0;

    std::string text = "Assertion failed\n";
    text.append("\nFile: ").append(file ? file : "");
    text.append("\nLine: ");
    if (line >= 0)
        text += std::to_string(line);
    if (expression)
        text.append("\n\n").append("Expression: ").append(expression);
    if (message)
        text.append("\n\n").append(message);
    // Very long paths or messages are shortened to the dialog's 2048 characters.
    if (text.size() > 2000)
        text = text.substr(0, 1996) + "...";

    // One question at a time when several threads fail at once.
    static std::mutex promptMutex;
    // The lock is held for the whole exchange, so a second failing thread waits until the first
    // question is answered.
    std::lock_guard<std::mutex> lock(promptMutex);
    qplatform::writeStderr(text.data(), text.size(), true);
    int answer = 0;
    for (;;) {
        static const char question[] = "\n(A)bort, (R)etry to debug, (I)gnore? ";
        qplatform::writeStderr(question, sizeof question - 1, false);
        char reply[64];
        // End of input counts as Ignore, which ends the loop when standard input is closed.
        if (!qplatform::readStdinLine(reply, sizeof reply)) {
            answer = 0; // end of input: ignore
            break;
        }
        // Only the first character of the reply counts; any other reply, including an empty line,
        // asks again.
        const char c = reply[0];
        if (c == 'i' || c == 'I') {
            answer = 0;
            break;
        }
        if (c == 'r' || c == 'R') {
            answer = 1;
            break;
        }
        if (c == 'a' || c == 'A') {
            answer = 2;
            break;
        }
    }
    // Abort ends the process with exit code 3; Retry returns 1 so the macro breaks into the
    // debugger, and Ignore returns 0.
    if (answer == 2)
        qplatform::abortWithExitCode(3);
    return answer;
}

} // namespace internal
} // namespace gzn
