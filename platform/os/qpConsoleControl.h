#pragma once
// Interrupts of the process (Ctrl+C, termination requests) and the files that an interrupted
// run must not leave behind.
//
// The handler runs inside a signal handler: it may only call async-signal-safe functions,
// such as removeInterruptCleanupFiles and exitProcessNow below.

namespace qplatform {

// Console control events, numbered as the console events of the converter's handler.
enum ConsoleControlEvent
{
    CONSOLE_EVENT_INTERRUPT = 0, // Ctrl+C (SIGINT)
    CONSOLE_EVENT_CLOSE = 2      // any other signal that ends the process (SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, ...)
};

// Returns true when it handled the event. For a close event the process ends anyway after the
// handler returns (removing the registered files and then by the signal's default action).
using ConsoleControlHandler = bool (*)(int eventCode);

// Installs the handler for SIGINT and every other signal that ends the process by default and
// can be caught (the hang-up, termination and quit signals, the user signals, timers, resource
// limits and the crash signals), and ignores SIGPIPE, so that a closed standard output neither
// ends nor fails the process. Only one handler is kept: installing another one replaces it.
// False when the signal actions cannot be set.
bool addConsoleControlHandler(ConsoleControlHandler handler);

// Registers a file (UTF-8 name) that must be removed when the process is interrupted, for
// example the temporary file of an output being written. Returns a slot number >= 0, or -1
// when the name is too long or every slot is taken. Call from normal code, not from a handler.
int registerInterruptCleanupFile(const char* utf8Name);

// Registers a folder (UTF-8 name) that must be removed when the process is interrupted: a
// private folder of the run whose files are registered as files. Slots as above.
int registerInterruptCleanupFolder(const char* utf8Name);

// Forgets a registered file or folder (it is no longer removed on an interrupt), for example
// once it has been renamed to its final name or removed by the normal error path.
void unregisterInterruptCleanupFile(int slot);

// Removes every registered file, then every registered folder (which the files may have
// been in). Async-signal-safe.
void removeInterruptCleanupFiles();

// Ends the process at once with the exit code, without running clean-up. Async-signal-safe.
[[noreturn]] void exitProcessNow(int exitCode);

} // namespace qplatform
