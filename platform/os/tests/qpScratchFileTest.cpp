#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpScratchFile.h"

namespace qp_scratch_file_test {

namespace fs = std::filesystem;

namespace {

// TMPDIR pointed at a folder of the test's own while the test runs.
class ScratchFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* before = std::getenv("TMPDIR");
        had = before != nullptr;
        saved = had ? before : "";
        folder = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / "scratch";
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("TMPDIR", (folder.string() + "/").c_str(), 1);
    }
    void TearDown() override
    {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    bool had = false;
    std::string saved;
    fs::path folder;
};

TEST_F(ScratchFileTest, FilesAreNewPrivateAndNamedAfterTheHint)
{
    EXPECT_EQ(qplatform::scratchFolder(), folder.string());
    std::string a, b, reason;
    int slotA = -1, slotB = -1;
    ASSERT_TRUE(qplatform::createScratchFile("C:\\data\\my model.cas", ".vdm", a, slotA, reason)) << reason;
    ASSERT_TRUE(qplatform::createScratchFile("/data/my model.cas", ".vdm", b, slotB, reason)) << reason;
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(fs::path(name).parent_path(), folder);
        const std::string leaf = fs::path(name).filename().string();
        EXPECT_EQ(leaf.rfind("my_model.cas.", 0), 0u) << leaf;
        EXPECT_EQ(leaf.substr(leaf.size() - 4), ".vdm");
        struct stat st;
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(qplatform::removeScratchFile(a.c_str(), slotA));
    EXPECT_TRUE(qplatform::removeScratchFile(b.c_str(), slotB));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(qplatform::removeScratchFile(a.c_str(), -1));

    // A hint without a usable name, and a temporary folder that does not exist.
    std::string c;
    int slotC = -1;
    ASSERT_TRUE(qplatform::createScratchFile("", nullptr, c, slotC, reason));
    EXPECT_EQ(fs::path(c).filename().string().rfind("scratch", 0), 0u);
    qplatform::removeScratchFile(c.c_str(), slotC);
    setenv("TMPDIR", (folder / "missing").c_str(), 1);
    EXPECT_EQ(qplatform::scratchFolder(), "/tmp");
}

// A private folder for a file that a library makes by name: the folder and the file are
// registered for the interrupt clean-up before they exist, and both go on every way out,
// by their removal or by a signal.
TEST_F(ScratchFileTest, APrivateFolderAndItsFileGoOnEveryWayOut)
{
    qplatform::ScratchDirectory dir;
    std::string reason;
    ASSERT_TRUE(qplatform::createScratchDirectory("links", "links.cgns", dir, reason)) << reason;
    EXPECT_EQ(fs::path(dir.name).parent_path(), folder);
    EXPECT_EQ(fs::path(dir.name).filename().string().rfind("links.", 0), 0u) << dir.name;
    EXPECT_EQ(fs::status(dir.name).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(dir.file, dir.name + "/links.cgns");
    EXPECT_GE(dir.slot, 0);
    EXPECT_GE(dir.fileSlot, 0);
    std::ofstream(dir.file) << "x";
    const std::string name = dir.name;
    qplatform::removeScratchDirectory(dir);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(dir.name.empty());

    // Interrupted: the file, the folder and a scratch file beside them are removed (the file
    // before its folder) by the signal's clean-up.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        qplatform::ScratchDirectory links;
        std::string made, why;
        int slot = -1;
        if (!qplatform::addConsoleControlHandler([](int) { return true; }) ||
            !qplatform::createScratchDirectory("links", "links.cgns", links, why) ||
            !qplatform::createScratchFile("cache", ".vdm", made, slot, why))
            _exit(2);
        std::ofstream(links.file) << "x";
        raise(SIGTERM);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace

} // namespace qp_scratch_file_test
