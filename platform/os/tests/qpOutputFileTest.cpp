/*
 * Tests writing output through a temporary file. `OutputFile::create` returns a descriptor to a
 * temporary file in the output's folder, named by `temporaryNameBeside`. `commit` puts that file
 * in the output's place, while `abandon` or destruction removes it, so the output name changes
 * only at commit. Each temporary file is registered with the interrupt clean-up before it is made,
 * and `removeInterruptCleanupFiles` stands in for an interrupt. Other tests cover names up to the
 * system's length limits, a refusal to replace files the process opened for reading, the reasons
 * given by checks made before writing, and which files may be opened for reading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpOutputFile.h"

namespace qp_output_file_test {

namespace fs = std::filesystem;

namespace {

// Removes anything left from an earlier run, so that counts of a folder's entries see only what
// the test itself makes.
fs::path freshFolder(const char* name)
{
    const fs::path dir = fs::path(QUENDOR_BINARY_DIR) / "platform" / "os" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file is missing the stream fails, the two iterators compare equal at once, and the
    // result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool writeAll(int fd, const std::string& text)
{
    // A short write counts as failure. Closing here lets the commit see the complete content.
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::close(fd) == 0;
}

std::set<std::string> namesIn(const fs::path& dir)
{
    // A set, so comparisons ignore the order of the folder's entries.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The number in a temporary name ".<name>.<process>-<number>.part".
unsigned long numberOf(const std::string& temporary)
{
    const std::size_t dash = temporary.rfind('-');
    // The length drops ".part" (5 bytes). For example, ".r.9-12.part" has 12 bytes with the dash
    // at index 4, so substr(5, 12 - 4 - 1 - 5 = 2) gives "12".
    return std::stoul(temporary.substr(dash + 1, temporary.size() - dash - 1 - 5));
}

} // namespace

TEST(OutputFile, TheOutputNameChangesOnlyAtCommit)
{
    const fs::path dir = freshFolder("outputfile");
    const fs::path out = dir / "result.qelm";
    writeText(out, "earlier");
    std::string reason;
    {
        // Abandoned (explicitly, or by going away): the earlier file stays as it was.
        qplatform::OutputFile output;
        const int fd = output.create(out.string(), reason);
        ASSERT_GE(fd, 0) << reason;
        // The temporary file is made in the same folder as the output.
        EXPECT_EQ(fs::path(output.temporaryName()).parent_path(), dir);
        ASSERT_TRUE(writeAll(fd, "half"));
        // Until commit, the output keeps its earlier content.
        EXPECT_EQ(contentOf(out), "earlier");
        output.abandon();
        EXPECT_FALSE(fs::exists(output.temporaryName()));
        // This second temporary file is never committed. The object is destroyed at the end of the
        // block, and the count of one entry below shows that its file went too.
        const int again = output.create(out.string(), reason);
        ASSERT_GE(again, 0);
        ::close(again);
    }
    EXPECT_EQ(contentOf(out), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    qplatform::OutputFile output;
    const int fd = output.create(out.string(), reason);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "new"));
    ASSERT_TRUE(output.commit(reason)) << reason;
    EXPECT_EQ(contentOf(out), "new");
    EXPECT_FALSE(output.isActive());
    // Exactly one entry: the commit left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(OutputFile, LongNamesKeepTheirTemporaryNameWithinTheLimit)
{
    const fs::path dir = freshFolder("outputlong");
    // 255 bytes, the longest name, with two-byte characters where the cut falls.
    std::string name;
    while (name.size() < 250)
        name += "\xC3\xA9";
    // The loop adds "\xC3\xA9" 125 times, giving 250 bytes, so substr keeps them all and ".qelm"
    // makes 255.
    name = name.substr(0, 250) + ".qelm";
    ASSERT_EQ(name.size(), 255u);
    // 4294967295 is the largest 32-bit unsigned value, so the number in the name is as long as it
    // can be.
    const std::string temporary = qplatform::temporaryNameBeside((dir / name).string(), 4294967295ul);
    const std::string base = fs::path(temporary).filename().string();
    EXPECT_LE(base.size(), 255u);
    // A cut inside a two-byte sequence would leave the lone lead byte 0xC3, which decodes to the
    // escape unit 0xDCC3. Its absence means the cut fell between characters.
    EXPECT_EQ(qplatform::decodeFileNameUtf8(base.c_str()).find(wchar_t(0xDCC3)), std::wstring::npos)
        << "cut inside a character";

    qplatform::OutputFile output;
    std::string reason;
    const int fd = output.create((dir / name).string(), reason);
    ASSERT_GE(fd, 0) << reason;
    ASSERT_TRUE(writeAll(fd, "x"));
    ASSERT_TRUE(output.commit(reason)) << reason;
    EXPECT_EQ(contentOf(dir / name), "x");
}

// The temporary file is known to the interrupt clean-up from before it exists: without room
// there, none is created; names tried and found taken (a stale file of an earlier process with
// our process number) are forgotten again, so an interrupt removes only our own file.
TEST(OutputFile, TheInterruptCleanUpRemovesTheTemporaryFileAndNothingElse)
{
    const fs::path dir = freshFolder("outputinterrupt");
    const fs::path out = dir / "result.qelm";
    std::string reason;
    std::vector<int> taken;
    // Registers placeholder paths until registration returns a negative slot, which fills every
    // clean-up slot.
    for (int slot; (slot = qplatform::registerInterruptCleanupFile("/nonexistent/taken")) >= 0;)
        taken.push_back(slot);
    {
        qplatform::OutputFile output;
        // With no slot free, create fails before making any file, as the empty folder checked
        // below confirms.
        EXPECT_LT(output.create(out.string(), reason), 0);
        EXPECT_EQ(reason, "too many temporary files at once");
        EXPECT_FALSE(output.isActive());
    }
    EXPECT_TRUE(namesIn(dir).empty());
    for (int slot : taken)
        qplatform::unregisterInterruptCleanupFile(slot);

    qplatform::OutputFile probe;
    ASSERT_GE(probe.create(out.string(), reason), 0) << reason;
    // The probe shows which number this process's next create would use.
    const unsigned long next = numberOf(probe.temporaryName()) + 1;
    probe.abandon();
    std::set<std::string> stale;
    // Plants files under the next three numbers, standing for an earlier process with the same
    // process number.
    for (unsigned long n = next; n < next + 3; ++n) {
        const fs::path name = qplatform::temporaryNameBeside(out.string(), n);
        writeText(name, "someone else's");
        stale.insert(name.filename().string());
    }
    qplatform::OutputFile output;
    const int fd = output.create(out.string(), reason);
    ASSERT_GE(fd, 0) << reason;
    ::close(fd);
    // create passed over the three taken names and took next + 3.
    EXPECT_EQ(output.temporaryName(), qplatform::temporaryNameBeside(out.string(), next + 3));
    EXPECT_TRUE(fs::exists(output.temporaryName()));
    qplatform::removeInterruptCleanupFiles();
    // Only this object's temporary file is removed; the planted files are left in place.
    EXPECT_EQ(namesIn(dir), stale);
}

// Any output path the system takes is written although the temporary file's path beside it is
// longer than that: the file is made, renamed and removed through its folder's descriptor.
TEST(OutputFile, OutputPathsAsLongAsTheSystemTakesAreWritten)
{
    const fs::path dir = freshFolder("outputdeep");
    std::string folder = dir.string();
    // Nests folders of at most 200 'd' bytes each until the path holds at least 4000 bytes.
    while (folder.size() < 4000) {
        folder += "/" + std::string(std::min<std::size_t>(200, 4000 - folder.size()), 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    std::set<std::string> written;
    for (const std::size_t length : {4082u, 4090u, 4095u}) {
        SCOPED_TRACE(length);
        // Each name fills exactly the room left after the folder, the slash and ".qelm", so
        // out.size() equals `length` as asserted.
        const std::string name = std::string(length - folder.size() - 1 - 5, 'n') + ".qelm";
        const std::string out = folder + "/" + name;
        ASSERT_EQ(out.size(), length);
        std::string reason;
        EXPECT_TRUE(qplatform::checkOutputFileUtf8(out.c_str(), reason)) << reason;
        qplatform::OutputFile output;
        int fd = output.create(out, reason);
        ASSERT_GE(fd, 0) << reason;
        ASSERT_TRUE(writeAll(fd, "model"));
        ASSERT_TRUE(output.commit(reason)) << reason;
        EXPECT_EQ(contentOf(out), "model");
        written.insert(name);
        // An interrupt while the next one is written removes its temporary file.
        fd = output.create(out, reason);
        ASSERT_GE(fd, 0) << reason;
        ::close(fd);
        EXPECT_EQ(namesIn(folder).size(), written.size() + 1);
        qplatform::removeInterruptCleanupFiles();
        EXPECT_EQ(namesIn(folder), written);
    }
    std::string reason;
    // The folder already has at least 4000 bytes, so adding a slash and 95 bytes gives at least
    // 4096, more than the system takes.
    EXPECT_FALSE(qplatform::checkOutputFileUtf8((folder + "/" + std::string(90, 'n') + ".qelm").c_str(), reason));
    EXPECT_EQ(reason, "file name too long");
}

TEST(OutputFile, AFileTheProcessReadsIsNeverReplaced)
{
    const fs::path dir = freshFolder("outputread");
    const fs::path input = dir / "member.vtu";
    writeText(input, "input");
    // Opening through openFileUtf8 records the path as read by this process.
    std::FILE* f = qplatform::openFileUtf8(input.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(qplatform::wasOpenedForReadingUtf8(input.string().c_str()));

    qplatform::OutputFile output;
    std::string reason;
    const int fd = output.create(input.string(), reason);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "archive"));
    // commit refuses, keeps the input as it was, and leaves no temporary file: the folder still
    // has a single entry.
    EXPECT_FALSE(output.commit(reason));
    EXPECT_EQ(reason, "is a file the conversion reads");
    EXPECT_EQ(contentOf(input), "input");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A later conversion of the same process may write it.
    qplatform::forgetFilesOpenedForReading();
    // Once forgotten, the file may be replaced again, and the next create and commit succeed.
    EXPECT_FALSE(qplatform::wasOpenedForReadingUtf8(input.string().c_str()));
    ASSERT_GE(output.create(input.string(), reason), 0);
    EXPECT_TRUE(output.commit(reason)) << reason;
}

TEST(OutputFile, WhatCanBeCheckedBeforeTheWorkIsCheckedWithTheSystemsReason)
{
    const fs::path dir = freshFolder("outputcheck");
    fs::create_directory(dir / "folder.qelm");
    ASSERT_EQ(::mkfifo((dir / "pipe.qelm").c_str(), 0600), 0);
    struct Case {
        fs::path name;
        const char* reason;
    } cases[] = {
        {dir / "folder.qelm", "is a directory"},
        {dir / "pipe.qelm", "not a regular file"},
        {dir / "missing" / "x.qelm", "no such file or directory"},
        {dir / "", "no file name"},
        // Its temporary name would fit, the name itself does not.
        {dir / (std::string(300, 'y') + ".qelm"), "file name too long"},
        {dir / "pipe.qelm" / "x.qelm", "not a directory"},
    };
    // Each bad path fails the check with the reason the system gives for it.
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(qplatform::checkOutputFileUtf8(c.name.string().c_str(), reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    std::string reason;
    EXPECT_TRUE(qplatform::checkOutputFileUtf8((dir / "fine.qelm").string().c_str(), reason)) << reason;
    // Root ignores permission bits, so the locked-folder case runs only for other users.
    if (::geteuid() != 0) {
        fs::create_directory(dir / "locked");
        // Read and search but no write: names in the folder can be looked up, but no file can be
        // created there.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(qplatform::checkOutputFileUtf8((dir / "locked" / "x.qelm").string().c_str(), reason));
        EXPECT_EQ(reason, "permission denied");
        // Restores write permission so the next run's remove_all can delete the folder.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
    // Nothing stays behind from the checks.
    EXPECT_FALSE(fs::exists(dir / "fine.qelm"));
}

TEST(InputFile, OnlyRegularFilesOpenForReadingAndNothingBlocks)
{
    const fs::path dir = freshFolder("inputkinds");
    // Opening a FIFO for reading would wait for a writer, so it must be turned away before any
    // open that could block.
    ASSERT_EQ(::mkfifo((dir / "pipe.vtu").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.vtu");
    writeText(dir / "file.vtu", "x");
    struct Case {
        std::string name;
        const char* problem;
    } cases[] = {
        {(dir / "pipe.vtu").string(), "not a regular file"},
        {(dir / "folder.vtu").string(), "is a directory"},
        {"/dev/zero", "not a regular file"},
        {(dir / "missing.vtu").string(), "no such file or directory"},
    };
    for (const Case& c : cases) {
        // Every case fails in both open functions, and fileReadProblemUtf8 names the reason. A
        // regular file gives an empty reason.
        EXPECT_EQ(qplatform::openFileUtf8(c.name.c_str(), "rb"), nullptr) << c.name;
        EXPECT_LT(qplatform::openRegularFileForReadingUtf8(c.name.c_str()), 0) << c.name;
        EXPECT_EQ(qplatform::fileReadProblemUtf8(c.name.c_str()), c.problem) << c.name;
    }
    EXPECT_EQ(qplatform::fileReadProblemUtf8((dir / "file.vtu").c_str()), "");
    std::FILE* f = qplatform::openFileUtf8((dir / "file.vtu").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    // Writing modes are not restricted.
    f = qplatform::openFileUtf8((dir / "written.txt").c_str(), "wb");
    // Writing modes accept a file that does not exist yet.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

} // namespace qp_output_file_test
