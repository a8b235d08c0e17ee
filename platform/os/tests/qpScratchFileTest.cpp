#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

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

} // namespace

} // namespace qp_scratch_file_test
