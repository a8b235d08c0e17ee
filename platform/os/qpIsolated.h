#pragma once
// Work that may crash inside a system library, run in a child process of its own. A library
// that reads a damaged file can crash (free a pointer it never set, read past a buffer); run
// in a child, such a crash ends the child, and the caller gets a result that says so instead
// of losing the process.
//
// The child is a fresh image of this program, started anew from its own executable, never a
// copy of the running process: a copy of a process that runs other threads may find a lock
// (the allocator's) held forever by a thread that is not there, and hang. The program itself
// is the helper, so tests, fuzzers and benchmarks need no other program on disk. The child
// finds its work before main: a library that offers work runs it from a constructor of high
// priority in its own object file (which every program that uses the library links),
//
//     __attribute__((constructor(101))) static void Entry()
//     {
//         qplatform::IsolatedChild child;
//         if (qplatform::isolatedChildWork("mylib.", child)) { ...; qplatform::endIsolatedWork(); }
//     }
//
// and reports back through a channel that carries bytes to the caller. Nothing of the caller's
// memory reaches the child: the work is named, and handed its arguments as bytes and the
// descriptors it needs under the numbers they have in the caller (so names in the descriptor
// folder, "/proc/self/fd/7/mesh.cgns", lead where they lead in the caller).
#include <cstddef>
#include <string>
#include <vector>

namespace qplatform {

// Where the work writes what the caller receives.
struct IsolatedChannel;

// Writes bytes to the caller; false when the caller is gone.
bool isolatedWrite(IsolatedChannel* channel, const void* data, std::size_t size);

using IsolatedWork = void (*)(void* user, IsolatedChannel* channel);

// A report larger than this is the work's failure (the child is ended).
constexpr std::size_t kIsolatedOutputMax = std::size_t(16) << 20;
// The time a child is given before it is ended.
constexpr int kIsolatedSeconds = 600;

struct IsolatedRequest
{
    std::string work;                   // its name, which the child's entry knows ("lib.task")
    std::vector<std::string> arguments; // handed to the work (any bytes but zero)
    std::vector<int> keep;              // descriptors the child keeps, under the same numbers
    std::size_t maxOutput = kIsolatedOutputMax;
    int seconds = kIsolatedSeconds;
};

struct IsolatedOutcome
{
    enum Kind
    {
        kFinished, // the work returned
        kCrashed,  // the child ended by a signal (signal holds it)
        kFailed,   // the child ended with an exit code of its own (exitCode holds it), or its
                   // report was too large (reason says so)
        kTimedOut, // the child did not end within the time it was given and was ended
        kNotRun    // no child could be started (reason holds why)
    };
    Kind kind = kNotRun;
    int signal = 0;
    int exitCode = 0;
    std::string output; // every byte the work wrote, also when it crashed afterwards
    std::string reason;
};

// Runs the work in a child process started from this program's executable and waits for it.
// In the child every signal has its default action and none is blocked (a crash ends the
// child, never runs the caller's clean-up), no core file is written, standard input, output
// and error are the null device (a library's own complaints do not reach the console), no
// descriptor of the caller is open but the channel and those kept, and the child ends when the
// calling thread ends. The work's name does not pass on to the child's own children.
IsolatedOutcome runIsolated(const IsolatedRequest& request);

// Runs the work in this process, as a child would run it: for where no child can be had, and
// for checks (sanitizers, fuzzing) that must see what the work does.
IsolatedOutcome runHere(IsolatedWork work, void* user);

// What a child was started for.
struct IsolatedChild
{
    std::string work;
    std::vector<std::string> arguments;
    IsolatedChannel* channel = nullptr;
};

// In a child started by runIsolated for work whose name begins with `prefix`: fills `child`,
// finishes the child's set-up and returns true; the caller runs the work and ends with
// endIsolatedWork. False in every other process (and for another prefix's work). Call before
// main, from one thread.
bool isolatedChildWork(const char* prefix, IsolatedChild& child);

// Ends the child once its work is done, through _exit: no exit handler, static destructor or
// buffered output runs.
[[noreturn]] void endIsolatedWork();

// The name of a signal for an error line ("segmentation fault", "aborted"); the number for
// one without a name.
std::string signalDescription(int signal);

} // namespace qplatform
