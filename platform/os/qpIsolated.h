#pragma once
// Work that may crash inside a system library run in a child process of its own. A library
// that reads a damaged file can crash (free a pointer it never set, read past a buffer); run
// in a child, such a crash ends the child, and the caller gets a result that says so instead
// of losing the process. The child is a copy of the process at the call: the work sees every
// open file and every value as they are, and what it changes (memory, library state) stays
// in the child. It reports back through a channel that carries bytes to the caller.
#include <cstddef>
#include <string>

namespace qplatform {

// Where the work writes what the caller receives.
struct IsolatedChannel;

// Writes bytes to the caller; false when the caller is gone.
bool isolatedWrite(IsolatedChannel* channel, const void* data, std::size_t size);

using IsolatedWork = void (*)(void* user, IsolatedChannel* channel);

struct IsolatedOutcome
{
    enum Kind
    {
        kFinished, // the work returned
        kCrashed,  // the child ended by a signal (signal holds it)
        kFailed,   // the child ended with an exit code of its own (exitCode holds it), or its
                   // report could not be kept (reason says why)
        kNotRun    // no child could be started (reason holds why)
    };
    Kind kind = kNotRun;
    int signal = 0;
    int exitCode = 0;
    std::string output; // every byte the work wrote, also when it crashed afterwards
    std::string reason;
};

// Runs work(user, channel) in a child process and waits for it. In the child every signal has
// its default action again (a crash ends the child, never runs the caller's clean-up), no core
// file is written, standard output and error go nowhere (a library's own complaints do not
// reach the console), and the child ends when the caller ends. The child leaves through
// _exit: no exit handler, static destructor or buffered output of the caller runs twice.
// Call from one thread of the process at a time, with no other thread inside the library the
// work uses.
IsolatedOutcome runIsolated(IsolatedWork work, void* user);

// Runs the work in this process, as runIsolated would run it in a child: for where no child
// can be had, and for checks (sanitizers, fuzzing) that must see what the work does.
IsolatedOutcome runHere(IsolatedWork work, void* user);

// The name of a signal for an error line ("segmentation fault", "aborted"); the number for
// one without a name.
std::string signalDescription(int signal);

} // namespace qplatform
