#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os/qpFileNames.h"
#include "platform/os/qpOutputFile.h"

namespace fs = std::filesystem;

TEST(OutputFile, TemporaryFilesAreNewAndBesideTheOutput)
{
    const fs::path dir = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / "outputfile";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string out = (dir / "result.qelm").string();
    const std::string a = qplatform::createTemporaryFileBeside(out.c_str());
    const std::string b = qplatform::createTemporaryFileBeside(out.c_str());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), dir);
    EXPECT_TRUE(qplatform::fileExistsUtf8(a.c_str()));
    EXPECT_EQ(fs::file_size(a), 0u);

    EXPECT_TRUE(qplatform::renameFileUtf8(a.c_str(), out.c_str()));
    EXPECT_FALSE(qplatform::fileExistsUtf8(a.c_str()));
    EXPECT_TRUE(qplatform::fileExistsUtf8(out.c_str()));
    // A rename replaces the file of the target name.
    EXPECT_TRUE(qplatform::renameFileUtf8(b.c_str(), out.c_str()));
    EXPECT_TRUE(qplatform::removeFileUtf8(out.c_str()));
    EXPECT_FALSE(qplatform::removeFileUtf8(out.c_str()));
    EXPECT_TRUE(fs::is_empty(dir));

    // No folder, no file.
    EXPECT_TRUE(qplatform::createTemporaryFileBeside((dir / "missing" / "x.qelm").string().c_str()).empty());
    EXPECT_TRUE(qplatform::createTemporaryFileBeside("").empty());
}
