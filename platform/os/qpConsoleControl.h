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

// What createRegistered returns where every clean-up slot is taken and a slot is needed.
constexpr int kNoCleanupSlot = -2;

// Makes `name` exclusively, in the folder open as `folderFd` (AT_FDCWD: `name` is a path): a
// file, open for reading and writing with permissions `mode`, whose descriptor is returned, or
// a folder (0 is returned). It is registered for the interrupt clean-up under `cleanupName`
// (the name a signal handler can remove it by) before it exists, so that no signal at any
// moment leaves it behind; `slot` is its slot. A name in use is passed over before it is
// registered, so that a signal never removes what another made: -1 with errno EEXIST, as for a
// name taken in between. Where no slot is free, `slot` is -1 and the name is made all the
// same, or, with `needSlot`, nothing is made and kNoCleanupSlot is returned. -1 with errno on
// other failures (nothing registered).
int createRegistered(int folderFd, const char* name, const char* cleanupName, bool folder, int mode, bool needSlot,
                     int& slot);

// Forgets a registered file or folder (it is no longer removed on an interrupt), for example
// once it has been renamed to its final name or removed by the normal error path.
void unregisterInterruptCleanupFile(int slot);

// Removes every registered file, then every registered folder (which the files may have
// been in). Async-signal-safe.
void removeInterruptCleanupFiles();

// Ends the process at once with the exit code, without running clean-up. Async-signal-safe.
[[noreturn]] void exitProcessNow(int exitCode);

} // namespace qplatform
