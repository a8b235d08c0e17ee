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

// Ends the process at once with the exit code, without running clean-up (no exit
// handlers, no static destruction). No abort signal is raised: its default action here
// would end the process by the signal instead of the exit code.
[[noreturn]] void abortWithExitCode(int exitCode);

// Lets the memory allocator keep freed blocks of up to 32 MiB in the process's heap instead of
// returning them to the system at once, so that a conversion's large per-state arrays reuse
// the pages of the state before (no fresh, faulted-in pages per state). Call once at start.
void keepLargeBlocksForReuse();

} // namespace qplatform
