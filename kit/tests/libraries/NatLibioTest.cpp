/*
 * Exercises the native library's block-file I/O. Each test gets a fresh file created in its own
 * folder. Records are written through allocate and write. The tests check the offsets, end offset
 * and free-list fields of the io object, the raw bytes on disk, and the error codes. A record is
 * named by the (offset, size) pair of its chain's first block. The helper record() pairs
 * allocation with writing, and read() reads through such a pair. Later tests close the file, edit
 * its bytes and reopen it to see how damaged chains and headers are handled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/libraries/vdm_NatLibio.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/libraries/NatLibTestSupport.h"

namespace nat_libio_test {

namespace {

class NatLibioTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The folder carries the test's name so that files of different tests never meet.
        dir = KitTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "/blocks.vdm";
        io = vdm_NatLibioBegin();
        int existed = -1;
        // Create mode on a path that is new: existed comes back 0. A failed ASSERT here ends the
        // test before its body runs.
        vdm_NatLibioOpen(io, path.c_str(), VDM_NATLIBIO_CREATE, &existed);
        ASSERT_EQ(vsy_ObjectError(io), 0);
        ASSERT_EQ(existed, 0);
    }
    void TearDown() override
    {
        // The object is ended here even when SetUp stopped at a failed ASSERT.
        vdm_NatLibioEnd(io);
        KitTest::TearDown();
    }
    // A record of length bytes (a running pattern) written into a new chain.
    std::pair<std::int64_t, std::int64_t> record(std::int64_t length, int takehead, unsigned char seed)
    {
        std::int64_t offset = 0, size = 0;
        // The length is the record's data length; offset and size describe the first block handed
        // out.
        vdm_NatLibioAllocate(io, length, takehead, &offset, &size);
        EXPECT_EQ(vsy_ObjectError(io), 0);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
        // The pattern is seed + i, wrapping at 256. For example, seed 1 and length 100 give a last
        // byte of 100, which is checked at the end of the first test.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(seed + i);
        vdm_NatLibioWrite(io, length, offset, size, bytes.data());
        EXPECT_EQ(vsy_ObjectError(io), 0);
        return {offset, size};
    }
    std::vector<unsigned char> read(std::int64_t length, std::pair<std::int64_t, std::int64_t> at)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
        // No error is checked here; callers read vsy_ObjectError afterwards.
        vdm_NatLibioRead(io, length, at.first, at.second, bytes.data());
        return bytes;
    }
    std::string dir, path;
    vdm_NatLibio* io = nullptr;
};

TEST_F(NatLibioTest, NewFileHasTheExtendedHeaderAndBlocksAreAppendedWithTheirTrailers)
{
    // A new file is only its header: a 4-byte magic, then three 8-byte fields at 4, 12 and 20. The
    // last field holds the end offset, 28.
    EXPECT_EQ(io->form, VDM_NATLIBIO_FORM64X);
    EXPECT_EQ(io->endoff, 28);
    const std::string header = NatReadFile(path);
    ASSERT_EQ(header.size(), 28u);
    EXPECT_EQ(NatAt<std::int32_t>(header, 0), 32411);
    EXPECT_EQ(NatAt<std::int64_t>(header, 4), 0);
    EXPECT_EQ(NatAt<std::int64_t>(header, 12), 0);
    EXPECT_EQ(NatAt<std::int64_t>(header, 20), 28);

    // Each block is its data plus a 16-byte trailer. The 100-byte record takes 28 .. 144 (size
    // 116), and the 10-byte one starts at 144 and ends at 144 + 26 = 170.
    const auto a = record(100, 1, 1);
    EXPECT_EQ(a.first, 28);
    EXPECT_EQ(a.second, 116);
    const auto b = record(10, 0, 2);
    EXPECT_EQ(b.first, 144);
    EXPECT_EQ(io->endoff, 144 + 26);
    // The file covers every block handed out, trailers included.
    vdm_NatLibioWriteHeader(io);
    const std::string bytes = NatReadFile(path);
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), io->endoff);
    EXPECT_EQ(NatAt<std::int64_t>(bytes, 20), io->endoff);
    // Seed 1 puts 1 + 99 = 100 in byte 99.
    EXPECT_EQ(read(100, a)[99], static_cast<unsigned char>(100));
}

TEST_F(NatLibioTest, ResizingChainsAndFreedBlocksAreReusedBeforeTheFileGrows)
{
    const auto a = record(100, 1, 7);
    // Copies are made because Resize updates offset and size in place.
    std::int64_t offset = a.first, size = a.second;
    // Growing links a block for the missing part; the record reads across both.
    vdm_NatLibioResize(io, 300, 1, &offset, &size);
    ASSERT_EQ(vsy_ObjectError(io), 0);
    // Growing keeps the first block where it is and links another for the extra 200 bytes. Reading
    // through a's original pair therefore covers all 300.
    EXPECT_EQ(offset, a.first);
    EXPECT_EQ(size, a.second);
    std::vector<unsigned char> long_(300);
    for (std::size_t i = 0; i < long_.size(); ++i)
        long_[i] = static_cast<unsigned char>(3 * i);
    vdm_NatLibioWrite(io, 300, offset, size, long_.data());
    EXPECT_EQ(read(300, a), long_);
    // The current end is kept so the next test step can see whether an allocation appended here.
    const std::int64_t end = io->endoff;

    // Shrinking frees the block behind: it becomes the free list's head.
    vdm_NatLibioResize(io, 50, 1, &offset, &size);
    ASSERT_EQ(vsy_ObjectError(io), 0);
    // The freed block held the 200 extra bytes plus its 16-byte trailer: 216.
    EXPECT_EQ(io->freesize, 200 + 16);
    EXPECT_EQ(std::vector<unsigned char>(long_.begin(), long_.begin() + 50), read(50, a));
    std::vector<unsigned char> whole(100);
    vdm_NatLibioRead(io, 100, offset, size, whole.data()); // the chain is its first block again
    EXPECT_EQ(vsy_ObjectError(io), 0);
    // Reading 101 bytes from a 100-byte chain runs off its end, which is a format error and not a
    // short read.
    vdm_NatLibioRead(io, 101, offset, size, std::vector<unsigned char>(101).data());
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FORMAT);

    // Taking the head: only when the head is larger than the length plus the trailer.
    std::int64_t o = 0, s = 0;
    vdm_NatLibioAllocate(io, 200, 1, &o, &s);
    EXPECT_EQ(o, end); // 216 is not larger than 200 + 16: a new block
    EXPECT_EQ(io->freesize, 216);
    const std::int64_t end2 = io->endoff;
    // Here 199 + 16 = 215 < 216, so the head block is taken whole. The free list empties and the
    // file does not grow.
    vdm_NatLibioAllocate(io, 199, 1, &o, &s);
    EXPECT_EQ(s, 216); // the whole head block
    EXPECT_EQ(io->freesize, 0);
    EXPECT_EQ(io->endoff, end2);
}

TEST_F(NatLibioTest, InformationAllocationTakesFreeBlocksInChainOrderAndAppendsWhatIsMissing)
{
    // The blocks are 40 + 16, 60 + 16 and 80 + 16 bytes. Freeing them in reverse leaves a at the
    // head, then b, then c.
    const auto a = record(40, 1, 1);
    const auto b = record(60, 1, 2);
    const auto c = record(80, 1, 3);
    vdm_NatLibioFree(io, c.first, c.second);
    vdm_NatLibioFree(io, b.first, b.second);
    vdm_NatLibioFree(io, a.first, a.second); // free list: a, b, c
    ASSERT_EQ(vsy_ObjectError(io), 0);
    const std::int64_t end = io->endoff;

    // 90 bytes: a (40) and b (60) are taken, c stays free.
    std::int64_t o = 0, s = 0;
    // With takehead 0, free blocks are taken in order until their data covers the length: 40 + 60
    // = 100 >= 90. Nothing is appended.
    vdm_NatLibioAllocate(io, 90, 0, &o, &s);
    ASSERT_EQ(vsy_ObjectError(io), 0);
    EXPECT_EQ(o, a.first);
    EXPECT_EQ(io->freeoff, c.first);
    EXPECT_EQ(io->endoff, end);
    std::vector<unsigned char> bytes(90, 0x5A);
    vdm_NatLibioWrite(io, 90, o, s, bytes.data());
    EXPECT_EQ(read(90, {o, s}), bytes);
    vdm_NatLibioRead(io, 101, o, s, std::vector<unsigned char>(101).data());
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FORMAT); // the chain holds 100 bytes

    // 120 bytes: c (80) is taken whole and a block for the other 40 is appended.
    vdm_NatLibioAllocate(io, 120, 0, &o, &s);
    ASSERT_EQ(vsy_ObjectError(io), 0);
    EXPECT_EQ(o, c.first);
    EXPECT_EQ(io->freesize, 0);
    EXPECT_EQ(io->endoff, end + 40 + 16);
    std::vector<unsigned char> more(120, 0x33);
    vdm_NatLibioWrite(io, 120, o, s, more.data());
    EXPECT_EQ(read(120, {o, s}), more);
}

TEST_F(NatLibioTest, HostileChainsEndWithAFormatErrorAndNeverHang)
{
    // b is written after a so that its offset and size give in-file values for the cases below.
    const auto a = record(100, 1, 1);
    const auto b = record(100, 1, 2);
    std::int64_t o = a.first, s = a.second;
    // The second block gives a's first trailer a link that can be rewritten.
    vdm_NatLibioResize(io, 150, 1, &o, &s); // a -> new block
    ASSERT_EQ(vsy_ObjectError(io), 0);
    // Closing before the edit ensures the bytes read next are the file as written.
    vdm_NatLibioClose(io);

    // The trailer of a's first block made to point back at itself: a cycle.
    std::string bytes = NatReadFile(path);
    // A block's trailer is its last 16 bytes: the next block's offset, then its size, each 8
    // bytes. Pointing it at a's own first block closes a loop.
    const std::size_t trailer = static_cast<std::size_t>(a.first + a.second - 16);
    std::memcpy(&bytes[trailer], &a.first, 8);
    std::memcpy(&bytes[trailer + 8], &a.second, 8);
    NatWriteFile(path, bytes);
    int existed = 0;
    vdm_NatLibioOpen(io, path.c_str(), VDM_NATLIBIO_UPDATE, &existed);
    ASSERT_EQ(vsy_ObjectError(io), 0);
    // The 1 MiB request is far more than a two-block chain holds, so the read must detect the loop
    // and stop with a format error rather than circle forever.
    std::vector<unsigned char> big(1 << 20);
    vdm_NatLibioRead(io, static_cast<std::int64_t>(big.size()), a.first, a.second, big.data());
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FORMAT);
    vdm_NatLibioFree(io, a.first, a.second); // the walk to the chain's end meets the cycle
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FORMAT);

    // Blocks outside the file, before the header, shorter than a trailer, negative.
    const std::int64_t cases[][2] = {{io->filesize, 32}, {b.first, io->filesize}, {4, 40}, {b.first, 8},
                                     {-28, 100}, {INT64_MAX / 2, 100}};
    for (const auto& c : cases) {
        vdm_NatLibioRead(io, 10, c[0], c[1], big.data());
        EXPECT_NE(vsy_ObjectError(io), 0) << c[0] << " " << c[1];
    }
    // A negative length is refused as a bad value before any block is looked at.
    vdm_NatLibioRead(io, -1, b.first, b.second, big.data());
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_VALUE);
}

TEST_F(NatLibioTest, OpeningChecksTheMagicAndModes)
{
    // The file from SetUp is reopened read-only, so it already exists.
    vdm_NatLibioClose(io);
    int existed = -1;
    vdm_NatLibioOpen(io, path.c_str(), VDM_NATLIBIO_READ, &existed);
    EXPECT_EQ(vsy_ObjectError(io), 0);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(io->writable, 0);
    std::int64_t o = 0, s = 0;
    // Allocation on a file opened without write access fails with an operation error.
    vdm_NatLibioAllocate(io, 10, 1, &o, &s); // read-only
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_OPERATION);
    vdm_NatLibioClose(io);

    const std::string missing = dir + "/missing.vdm";
    // READ and UPDATE both need the file to exist. READORCREATE creates it the first time (existed
    // 0) and opens it the second (existed 1).
    vdm_NatLibioOpen(io, missing.c_str(), VDM_NATLIBIO_READ, &existed);
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FILE);
    vdm_NatLibioOpen(io, missing.c_str(), VDM_NATLIBIO_UPDATE, &existed);
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FILE);
    vdm_NatLibioOpen(io, missing.c_str(), VDM_NATLIBIO_READORCREATE, &existed);
    EXPECT_EQ(vsy_ObjectError(io), 0);
    EXPECT_EQ(existed, 0);
    vdm_NatLibioClose(io);
    vdm_NatLibioOpen(io, missing.c_str(), VDM_NATLIBIO_READORCREATE, &existed);
    EXPECT_EQ(existed, 1);
    vdm_NatLibioClose(io);
    vdm_NatLibioOpen(io, dir.c_str(), VDM_NATLIBIO_READORCREATE, &existed); // a directory
    EXPECT_EQ(vsy_ObjectError(io), SYS_ERROR_FILE);

    // No magic in either order, a header cut short, an end offset beyond the file.
    const std::string bad = dir + "/bad.vdm";
    // These are the bytes of the header-only file from SetUp, used to build damaged variants.
    std::string bytes = NatReadFile(path);
    // The cases are: a changed magic, a header cut to 20 bytes, a file too short for the magic,
    // and a whole header whose end-offset field at 20 is replaced by a value past the file. Only
    // the last one opens in update mode and reports a format error.
    const struct
    {
        std::string content;
        int mode;
        int code;
    } cases[] = {
        {std::string("\x01\x02\x03\x04", 4) + bytes.substr(4), VDM_NATLIBIO_READ, SYS_ERROR_FILE},
        {bytes.substr(0, 20), VDM_NATLIBIO_READ, SYS_ERROR_FILE},
        {std::string(3, '\0'), VDM_NATLIBIO_READ, SYS_ERROR_FILE},
        {bytes.substr(0, 20) + std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8), VDM_NATLIBIO_UPDATE, SYS_ERROR_FORMAT},
    };
    for (const auto& c : cases) {
        NatWriteFile(bad, c.content);
        vdm_NatLibioOpen(io, bad.c_str(), c.mode, &existed);
        // The content size identifies which case failed, and every failed open must leave no file
        // held.
        EXPECT_EQ(vsy_ObjectError(io), c.code) << c.content.size();
        EXPECT_EQ(io->file, nullptr);
    }
}

} // namespace

} // namespace nat_libio_test
