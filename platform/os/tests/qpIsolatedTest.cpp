#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpIsolated.h"
#include "platform/os/qpLibraryName.h"

namespace qp_isolated_test {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- work in a child

void Writes(void*, qplatform::IsolatedChannel* channel)
{
    qplatform::isolatedWrite(channel, "one", 3);
    qplatform::isolatedWrite(channel, "two", 3);
}

// Writes, then crashes the way a library does that frees a pointer it never set.
void Crashes(void* user, qplatform::IsolatedChannel* channel)
{
    qplatform::isolatedWrite(channel, "before", 6);
    std::fputs("a library's complaint\n", stderr);
    volatile int* nowhere = static_cast<int*>(user);
    *nowhere = 1;
}

void Aborts(void*, qplatform::IsolatedChannel*)
{
    std::abort();
}

void Exits(void*, qplatform::IsolatedChannel*)
{
    std::exit(3);
}

// Changes a value of the caller's memory: in a child the caller's stays as it was.
void Changes(void* user, qplatform::IsolatedChannel*)
{
    *static_cast<int*>(user) = 2;
}

TEST(IsolatedTest, WhatTheWorkWritesComesBack)
{
    const qplatform::IsolatedOutcome out = qplatform::runIsolated(Writes, nullptr);
    EXPECT_EQ(out.kind, qplatform::IsolatedOutcome::kFinished);
    EXPECT_EQ(out.output, "onetwo");
    const qplatform::IsolatedOutcome here = qplatform::runHere(Writes, nullptr);
    EXPECT_EQ(here.kind, qplatform::IsolatedOutcome::kFinished);
    EXPECT_EQ(here.output, "onetwo");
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

    const qplatform::IsolatedOutcome crash = qplatform::runIsolated(Crashes, nullptr);
    EXPECT_EQ(crash.kind, qplatform::IsolatedOutcome::kCrashed);
    EXPECT_EQ(crash.signal, SIGSEGV);
    EXPECT_EQ(crash.output, "before");
    EXPECT_EQ(qplatform::signalDescription(crash.signal), "segmentation fault");
    const qplatform::IsolatedOutcome abort = qplatform::runIsolated(Aborts, nullptr);
    EXPECT_EQ(abort.kind, qplatform::IsolatedOutcome::kCrashed);
    EXPECT_EQ(abort.signal, SIGABRT);
    EXPECT_EQ(qplatform::signalDescription(abort.signal), "aborted");
    const qplatform::IsolatedOutcome exits = qplatform::runIsolated(Exits, nullptr);
    EXPECT_EQ(exits.kind, qplatform::IsolatedOutcome::kFailed);
    EXPECT_EQ(exits.exitCode, 3);

    EXPECT_TRUE(fs::exists(file));
    qplatform::unregisterInterruptCleanupFile(slot);
    fs::remove(file);
    struct sigaction dflt = {};
    dflt.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                    SIGXFSZ, SIGPOLL, SIGPWR, SIGSYS, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(sig, &dflt, nullptr);

    int value = 1;
    EXPECT_EQ(qplatform::runIsolated(Changes, &value).kind, qplatform::IsolatedOutcome::kFinished);
    EXPECT_EQ(value, 1);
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

TEST_F(LibraryNameTest, APrivateScratchDirectory)
{
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", top.c_str(), 1);
    std::string folder, reason;
    ASSERT_TRUE(qplatform::createScratchDirectory("links", folder, reason)) << reason;
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(folder.rfind((top / "links.").string(), 0), 0u) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(fs::path(folder) / "f") << "x";
    qplatform::removeScratchDirectory(folder.c_str(), "f");
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace

} // namespace qp_isolated_test
