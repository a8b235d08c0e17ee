#pragma once
// Process services: debugger detection, debugger break and the ways of ending the process.

namespace qplatform {

// True when a tracer (a debugger) is attached: the TracerPid line of /proc/self/status
// names a process other than 0.
bool isDebuggerPresent();

// Stops in the attached debugger. Without a debugger it does nothing, because the trap
// signal would otherwise end the process with a core dump.
void debugBreak();

// Ends the process through the runtime's abort (the abort signal, core dump policy of the system).
[[noreturn]] void abortProcess();

// Raises the abort signal and, when that returns (the signal is caught or ignored), ends
// the process at once with the exit code, without running clean-up.
[[noreturn]] void abortWithExitCode(int exitCode);

} // namespace qplatform
