#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <algorithm>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpIsolated.h"
#include "platform/os/qpLibraryName.h"

namespace qp_isolated_test {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- work in a child

// The works this test program offers to its children, which are this program started anew.
void Say(qplatform::IsolatedChannel* channel, const std::string& text)
{
    qplatform::isolatedWrite(channel, text.data(), text.size());
}

// What the child sees of itself: its open descriptors, whether the work's name reached its
// environment, its signals and core limit, and the content of the file named by argument 0.
std::string ChildState(const std::string& name)
{
    std::string state = "fds";
    if (DIR* folder = opendir("/proc/self/fd")) {
        std::set<int> fds;
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
                fds.insert(std::atoi(entry->d_name));
        closedir(folder);
        for (const int fd : fds)
            state += " " + std::to_string(fd);
    }
    state += std::string("|marker ") + (std::getenv("QUENDOR_ISOLATED_WORK") ? "yes" : "no");
    struct sigaction pipe = {}, interrupt = {};
    sigaction(SIGPIPE, nullptr, &pipe);
    sigaction(SIGINT, nullptr, &interrupt);
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    state += std::string("|signals ") + (pipe.sa_handler == SIG_DFL && interrupt.sa_handler == SIG_DFL ? "default" : "changed");
    state += std::string("|blocked ") + (sigismember(&blocked, SIGTERM) ? "yes" : "no");
    struct rlimit core = {};
    getrlimit(RLIMIT_CORE, &core);
    state += "|core " + std::to_string(core.rlim_cur);
    std::ifstream in(name);
    std::string text;
    std::getline(in, text);
    return state + "|content " + text;
}

__attribute__((constructor(101))) void TestEntry()
{
    qplatform::IsolatedChild child;
    if (!qplatform::isolatedChildWork("test.", child))
        return;
    qplatform::IsolatedChannel* channel = child.channel;
    if (child.work == "test.writes") {
        for (const std::string& argument : child.arguments)
            Say(channel, argument + ";");
    } else if (child.work == "test.crashes") {
        // Writes, then crashes the way a library does that frees a pointer it never set.
        Say(channel, "before");
        std::fputs("a library's complaint\n", stderr);
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (child.work == "test.aborts") {
        std::abort();
    } else if (child.work == "test.exits") {
        std::exit(3);
    } else if (child.work == "test.state") {
        Say(channel, ChildState(child.arguments.at(0)));
    } else if (child.work == "test.floods") {
        const std::string block(1 << 16, 'x');
        while (qplatform::isolatedWrite(channel, block.data(), block.size())) {
        }
    } else if (child.work == "test.hangs") {
        for (;;)
            pause();
    }
    qplatform::endIsolatedWork();
}

void Writes(void*, qplatform::IsolatedChannel* channel)
{
    Say(channel, "one;two;");
}

qplatform::IsolatedRequest Request(const char* work, std::vector<std::string> arguments = {})
{
    qplatform::IsolatedRequest request;
    request.work = work;
    request.arguments = std::move(arguments);
    return request;
}

TEST(IsolatedTest, WhatTheWorkWritesComesBack)
{
    // Arguments of any bytes but zero, an empty one among them.
    const std::string odd = "a:b,c\n\xff 5:";
    const qplatform::IsolatedOutcome out = qplatform::runIsolated(Request("test.writes", {"one", "", odd}));
    EXPECT_EQ(out.kind, qplatform::IsolatedOutcome::kFinished) << out.reason;
    EXPECT_EQ(out.output, "one;;" + odd + ";");
    const qplatform::IsolatedOutcome here = qplatform::runHere(Writes, nullptr);
    EXPECT_EQ(here.kind, qplatform::IsolatedOutcome::kFinished);
    EXPECT_EQ(here.output, "one;two;");
}

TEST(IsolatedTest, ACrashEndsTheChildOnly)
{
    // The caller's clean-up of an interrupt must not run in the child: a crash there would
    // remove the caller's files.
    const fs::path file = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / "isolated-keep";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "kept";
    ASSERT_TRUE(qplatform::addConsoleControlHandler([](int) { return true; }));
    const int slot = qplatform::registerInterruptCleanupFile(file.c_str());
    ASSERT_GE(slot, 0);

    const qplatform::IsolatedOutcome crash = qplatform::runIsolated(Request("test.crashes"));
    EXPECT_EQ(crash.kind, qplatform::IsolatedOutcome::kCrashed);
    EXPECT_EQ(crash.signal, SIGSEGV);
    EXPECT_EQ(crash.output, "before");
    EXPECT_EQ(qplatform::signalDescription(crash.signal), "segmentation fault");
    const qplatform::IsolatedOutcome abort = qplatform::runIsolated(Request("test.aborts"));
    EXPECT_EQ(abort.kind, qplatform::IsolatedOutcome::kCrashed);
    EXPECT_EQ(abort.signal, SIGABRT);
    EXPECT_EQ(qplatform::signalDescription(abort.signal), "aborted");
    const qplatform::IsolatedOutcome exits = qplatform::runIsolated(Request("test.exits"));
    EXPECT_EQ(exits.kind, qplatform::IsolatedOutcome::kFailed);
    EXPECT_EQ(exits.exitCode, 3);
    // A work no entry of the program knows ends the child before main.
    const qplatform::IsolatedOutcome unknown = qplatform::runIsolated(Request("nobody.knows"));
    EXPECT_EQ(unknown.kind, qplatform::IsolatedOutcome::kFailed);
    EXPECT_EQ(unknown.exitCode, 127);
    EXPECT_EQ(unknown.output, "");

    EXPECT_TRUE(fs::exists(file));
    qplatform::unregisterInterruptCleanupFile(slot);
    fs::remove(file);
    struct sigaction dflt = {};
    dflt.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                    SIGXFSZ, SIGPOLL, SIGPWR, SIGSYS, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGPIPE})
        sigaction(sig, &dflt, nullptr);
}

// The child is a fresh program: of the caller's descriptors it has only the channel and those
// it keeps (whose names in the descriptor folder lead where they lead in the caller), every
// signal at its default action and none blocked, no core file, and no trace of its work's name
// in its environment.
TEST(IsolatedTest, TheChildHasOnlyWhatItIsGiven)
{
    const fs::path file = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / "isolated-given";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "given";
    const int kept = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int leaked = open(file.c_str(), O_RDONLY); // no close-on-exec: still not the child's
    ASSERT_GE(kept, 3);
    ASSERT_GE(leaked, 3);
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old);

    qplatform::IsolatedRequest request = Request("test.state", {qplatform::descriptorName(kept)});
    request.keep = {kept};
    const qplatform::IsolatedOutcome out = qplatform::runIsolated(request);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGPIPE, &before, nullptr);
    close(leaked);
    close(kept);
    ASSERT_EQ(out.kind, qplatform::IsolatedOutcome::kFinished) << out.reason;
    const std::string& state = out.output;
    // 0, 1, 2, the channel and the kept one.
    const std::string fds = state.substr(0, state.find('|'));
    EXPECT_EQ(fds.rfind("fds 0 1 2 ", 0), 0u) << state;
    EXPECT_EQ(std::count(fds.begin(), fds.end(), ' '), 5) << state;
    EXPECT_NE((fds + " ").find(" " + std::to_string(kept) + " "), std::string::npos) << state;
    EXPECT_EQ((fds + " ").find(" " + std::to_string(leaked) + " "), std::string::npos) << state;
    EXPECT_EQ(state.substr(state.find('|')), "|marker no|signals default|blocked no|core 0|content given");
    fs::remove(file);

    // Standard streams cannot be kept (they are the null device in the child).
    request.keep = {1};
    EXPECT_EQ(qplatform::runIsolated(request).kind, qplatform::IsolatedOutcome::kNotRun);
}

// A child that reports without end, or never ends, is ended, and the outcome says which.
TEST(IsolatedTest, AFloodOrAHangEndsTheChild)
{
    qplatform::IsolatedRequest flood = Request("test.floods");
    flood.maxOutput = 1 << 20;
    const qplatform::IsolatedOutcome flooded = qplatform::runIsolated(flood);
    EXPECT_EQ(flooded.kind, qplatform::IsolatedOutcome::kFailed);
    EXPECT_EQ(flooded.reason, "a report of more than 1 MiB");
    EXPECT_LE(flooded.output.size(), std::size_t(1) << 20);

    qplatform::IsolatedRequest hang = Request("test.hangs");
    hang.seconds = 1;
    const qplatform::IsolatedOutcome hung = qplatform::runIsolated(hang);
    EXPECT_EQ(hung.kind, qplatform::IsolatedOutcome::kTimedOut);
}

// ---------------------------------------------------------------- short names

class LibraryNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        top = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / "libname";
        fs::remove_all(top);
        fs::create_directories(top);
    }
    // A folder below the test's own whose path has about `length` bytes.
    fs::path deep(std::size_t length)
    {
        fs::path folder = top;
        char piece = 'a';
        while (folder.string().size() + 1 < length) {
            const std::size_t room = length - folder.string().size() - 1;
            folder /= std::string(room < 200 ? room : 200, piece++);
        }
        fs::create_directories(folder);
        return folder;
    }
    static std::string content(const char* name)
    {
        std::ifstream in(name);
        std::string text;
        std::getline(in, text);
        return text;
    }
    fs::path top;
};

TEST_F(LibraryNameTest, ShortPathsStayLongOnesGoThroughDescriptors)
{
    const fs::path shortFile = top / "a.cgns";
    std::ofstream(shortFile) << "short";
    const fs::path longFile = deep(300) / "mesh.cgns";
    std::ofstream(longFile) << "long";
    const fs::path longLeaf = deep(300) / std::string(60, 'm');
    std::ofstream(longLeaf) << "leaf";
    std::string reason;

    qplatform::LibraryFileName name;
    ASSERT_TRUE(qplatform::openLibraryFileName(shortFile.c_str(), 200, true, name, reason)) << reason;
    if (shortFile.string().size() <= qplatform::kLibraryNameMax) {
        EXPECT_EQ(std::string(name.name), shortFile.string());
    }
    EXPECT_EQ(content(name.anchored), "short");
    qplatform::closeLibraryFileName(name);

    // Beyond the bound: the folder's descriptor and the file's name in it, which keeps the
    // folder's other files within reach.
    ASSERT_TRUE(qplatform::openLibraryFileName(longFile.c_str(), 40, true, name, reason)) << reason;
    EXPECT_LE(std::strlen(name.name), 40u);
    EXPECT_EQ(std::string(name.name).rfind("/proc/self/fd/", 0), 0u) << name.name;
    EXPECT_NE(std::string(name.name).find("/mesh.cgns"), std::string::npos) << name.name;
    EXPECT_EQ(content(name.name), "long");
    EXPECT_EQ(std::string(name.name), std::string(name.anchored));
    EXPECT_EQ(fs::equivalent(name.folder, longFile.parent_path()), true);
    qplatform::closeLibraryFileName(name);

    // A leaf too long for the bound itself: the file's own descriptor.
    ASSERT_TRUE(qplatform::openLibraryFileName(longLeaf.c_str(), 40, true, name, reason)) << reason;
    EXPECT_LE(std::strlen(name.name), 40u);
    EXPECT_EQ(content(name.name), "leaf");
    qplatform::closeLibraryFileName(name);

    // What cannot be read says why.
    EXPECT_FALSE(qplatform::openLibraryFileName((top / "missing").c_str(), 40, true, name, reason));
    EXPECT_EQ(reason, "no such file or directory");
    EXPECT_FALSE(qplatform::openLibraryFileName(top.c_str(), 40, true, name, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(name.folderFd, -1);
    EXPECT_EQ(name.fileFd, -1);
    // For writing only the folder must be there.
    ASSERT_TRUE(qplatform::openLibraryFileName((longFile.parent_path() / "new.cgns").c_str(), 40, false, name,
                                               reason))
        << reason;
    EXPECT_EQ(name.fileFd, -1);
    EXPECT_NE(std::string(name.name).find("/new.cgns"), std::string::npos);
    qplatform::closeLibraryFileName(name);
}

} // namespace

} // namespace qp_isolated_test
