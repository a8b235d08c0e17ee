#pragma once
// Failed-assertion reporting: every internal consistency check of the system reports here.
//
// A failed check is logged as an error on "mor.gzn" and then handled by the process-wide
// failed-assertion action. Checks stay active in the delivered program.

namespace gzn {

enum FailedAssertAction {
    CONTINUE = 0, // execution continues
    CONSOLE = 1,  // printed to the error stream, then the process aborts (or breaks into a debugger)
    DIALOG = 2,   // the user is asked: abort, retry (debug) or ignore
    THROW = 3     // a std::logic_error is thrown
};

// Reports one failed assertion (expression and message may be null). A nonzero result asks
// the asserting code to break into the debugger.
int reportAssert(const char* file, int line, const char* expression, const char* message);

// Chooses the process-wide action; the handler object is replaced only when the action changes.
void setFailedAssertAction(FailedAssertAction action);
FailedAssertAction failedAssertAction();

namespace internal {

class AssertHandler {
public:
    virtual ~AssertHandler() = default;
    // 1 asks the asserting code to break into the debugger, 0 lets it continue.
    virtual int handleAssert(const char* file, int line, const char* expression, const char* message) = 0;
};

// Prints "Assertion failed: ..." to standard error and aborts, unless a debugger is attached.
class AssertHandlerConsole : public AssertHandler {
public:
    int handleAssert(const char* file, int line, const char* expression, const char* message) override;
};

// The interactive handler: asks Abort / Retry / Ignore. There are no message boxes here,
// so the question is put on the console, and only when both standard input and standard
// error are terminals; otherwise the (already logged) assertion is ignored, so that a run
// without a user never blocks.
class AssertHandlerWinDialog : public AssertHandler {
public:
    int handleAssert(const char* file, int line, const char* expression, const char* message) override;
};

// The currently installed handler, null for CONTINUE and THROW (for tests).
AssertHandler* currentAssertHandler();

// Breaks into an attached debugger; does nothing without one.
void debugBreak();

} // namespace internal
} // namespace gzn

// Checks a condition; on failure reports the condition's text.
#define GZN_ASSERT(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            if (::gzn::reportAssert(__FILE__, __LINE__, #cond, nullptr))                      \
                ::gzn::internal::debugBreak();                                                \
        }                                                                                     \
    } while (0)

// Reports a failure described by a text (8-bit, NUL-terminated).
#define GZN_FAIL(msg)                                                                         \
    do {                                                                                      \
        if (::gzn::reportAssert(__FILE__, __LINE__, nullptr, (msg)))                          \
            ::gzn::internal::debugBreak();                                                    \
    } while (0)
