/*
 * Checks the append-only piece buffer: each Add copies or reserves bytes at the end of the newest
 * block, GetData gives the address of the last piece, and InitIter/NextIter walk the pieces back
 * in insertion order. The tests cover the stride rule, block growth for oversized pieces, stable
 * addresses, refused sizes, the state after a failed block, and how the vsy_ConcatBuf record
 * releases what it holds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Concat.h"
#include "kit/tests/KitTestSupport.h"

namespace concat_test {

namespace {

class KitConcatTest : public KitTest
{
};

// Collects every piece of a full walk as strings. data starts pointing at a local and nbytes at
// -1, so NextIter must write both: the end is accepted only when data comes back null, and then
// nbytes must be 0.
std::vector<std::string> Pieces(vsy_Concat* concat)
{
    std::vector<std::string> seen;
    vsy_ConcatInitIter(concat);
    for (;;) {
        int nbytes = -1;
        void* data = &nbytes;
        vsy_ConcatNextIter(concat, &nbytes, &data);
        if (!data) {
            EXPECT_EQ(nbytes, 0);
            break;
        }
        seen.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(nbytes));
    }
    return seen;
}

// Cycles through 26 consecutive characters from first, so Bytes(3, 'a') is "abc" and byte 27
// repeats first; a misplaced copy shows up as wrong text.
std::string Bytes(int n, char first)
{
    std::string s(static_cast<std::size_t>(n), ' ');
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(first + i % 26);
    return s;
}

// What each piece takes of its block: the distance from one piece's bytes to the next's.
TEST_F(KitConcatTest, StridesRoundUpToEightPlusTheHeader)
{
    // Each stride is ((n - 1) / 8) * 8 + 16, that is n rounded up to eight plus eight: 9 gives 8 +
    // 16 = 24 and 100 gives 96 + 16 = 112. The extra "z" below supplies the end address of the
    // last stride.
    const int sizes[] = {1, 7, 8, 9, 16, 17, 100};
    const std::int64_t strides[] = {16, 16, 16, 24, 24, 32, 112};
    vsy_Concat* c = vsy_ConcatBegin();
    std::vector<char*> data;
    for (int n : sizes) {
        vsy_ConcatAdd(c, n, Bytes(n, 'a').data());
        void* p = nullptr;
        vsy_ConcatGetData(c, &p);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << n;
        data.push_back(static_cast<char*>(p));
    }
    vsy_ConcatAdd(c, 1, "z");
    void* end = nullptr;
    vsy_ConcatGetData(c, &end);
    data.push_back(static_cast<char*>(end));
    for (std::size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
        EXPECT_EQ(data[i + 1] - data[i], strides[i]) << sizes[i];
    // The eight strides total 240 + 16 = 256 bytes, far inside the first 65536-byte block.
    EXPECT_EQ(c->numblocks, 1);
    EXPECT_EQ(c->capacity, 65536);
    EXPECT_EQ(c->numpieces, 8);
    expectNoReport();
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, LargePieceGetsABlockOfItsOwnAndRaisesLaterBlocks)
{
    vsy_Concat* c = vsy_ConcatBegin();
    vsy_ConcatAdd(c, 10, "0123456789");
    const std::string big = Bytes(100000, 'A');
    vsy_ConcatAdd(c, 100000, big.data());
    // Stride ((100000 - 1) / 8) * 8 + 16 = 100,008: the block is exactly that long and the
    // blocks after it at least twice the stride.
    EXPECT_EQ(c->numblocks, 2);
    EXPECT_EQ(c->capacity, 65536 + 100008);
    EXPECT_EQ(c->blocksize, 200016);
    // "abc" would fit in the first block, but it opens a third block of the raised size, so only
    // the newest block takes appends.
    vsy_ConcatAdd(c, 3, "abc");
    EXPECT_EQ(c->numblocks, 3);
    EXPECT_EQ(c->capacity, 65536 + 100008 + 200016);
    const std::vector<std::string> expected = {"0123456789", big, "abc"};
    EXPECT_EQ(Pieces(c), expected);
    expectNoReport();
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, StoredBytesNeverMoveAndIterateInOrder)
{
    vsy_Concat* c = vsy_ConcatBegin();
    std::vector<std::string> expected;
    std::vector<const char*> where;
    for (int i = 0; i < 20000; ++i) {
        const int n = 1 + (i * 37) % 300;
        expected.push_back(Bytes(n, static_cast<char>('a' + i % 5)));
        vsy_ConcatAdd(c, n, expected.back().data());
        void* p = nullptr;
        vsy_ConcatGetData(c, &p);
        where.push_back(static_cast<const char*>(p));
    }
    // Checked only after all adds: had any block moved, an early address in where would no longer
    // hold its bytes.
    EXPECT_GT(c->numblocks, 10);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::string(where[i], expected[i].size()), expected[i]) << i;
    // Iterating twice gives the same pieces, at the addresses they were stored at.
    EXPECT_EQ(Pieces(c), expected);
    EXPECT_EQ(Pieces(c), expected);
    vsy_ConcatInitIter(c);
    int n = 0;
    void* p = nullptr;
    vsy_ConcatNextIter(c, &n, &p);
    EXPECT_EQ(p, where[0]);
    expectNoReport();
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, ReservedPieceIsFilledInPlace)
{
    vsy_Concat* c = vsy_ConcatBegin();
    void* p = &p;
    vsy_ConcatGetData(c, &p);
    EXPECT_EQ(p, nullptr);
    // A null source reserves four bytes without copying; GetData gives their address, and what is
    // written there is what the walk returns.
    vsy_ConcatAdd(c, 4, nullptr);
    vsy_ConcatGetData(c, &p);
    std::memcpy(p, "wxyz", 4);
    vsy_ConcatAdd(c, 2, "ok");
    EXPECT_EQ(Pieces(c), (std::vector<std::string>{"wxyz", "ok"}));
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, EmptyBufferIteratesToNothing)
{
    vsy_Concat* c = vsy_ConcatBegin();
    // Without InitIter, and after it.
    int n = 5;
    void* p = &n;
    vsy_ConcatNextIter(c, &n, &p);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(Pieces(c).empty());
    expectNoReport();
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, BadSizesAreRefused)
{
    vsy_Concat* c = vsy_ConcatBegin();
    // Each refused size reports its value and sets the object error, yet the next Add is still
    // checked and reports again.
    vsy_ConcatAdd(c, 0, "x");
    expectReport("vsy_ConcatAdd", SYS_ERROR_VALUE, "nbytes= 0");
    EXPECT_EQ(vsy_ObjectError(c), SYS_ERROR_VALUE);
    vsy_ConcatAdd(c, -3, "x");
    expectReport("vsy_ConcatAdd", SYS_ERROR_VALUE, "nbytes= -3");
    // A stride beyond 32 bits is refused before anything is allocated.
    for (int n : {INT_MAX, INT_MAX - 8}) {
        // INT_MAX gives 2147483640 + 16 = 2147483656 and INT_MAX - 8 gives 2147483632 + 16 =
        // 2147483648, both past INT_MAX, and the allocation count shows no block was requested.
        const std::size_t before = allocationCount();
        vsy_ConcatAdd(c, n, nullptr);
        expectReport("vsy_ConcatAdd", SYS_ERROR_VALUE, ("nbytes= " + std::to_string(n)).c_str());
        EXPECT_EQ(allocationCount(), before);
    }
    EXPECT_EQ(c->numpieces, 0);
    EXPECT_EQ(c->numblocks, 0);
    vsy_ConcatEnd(c);
}

TEST_F(KitConcatTest, FailedBlockStopsAppendingAndKeepsWhatWasStored)
{
    vsy_Concat* c = vsy_ConcatBegin();
    vsy_ConcatAdd(c, 3, "one");
    failAllocation(1);
    // A 70008-byte stride exceeds what the first block has left, so a new block is requested, and
    // that request fails.
    vsy_ConcatAdd(c, 70000, nullptr); // needs a new block
    expectReport("vsy_ConcatAdd", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(vsy_ObjectError(c), SYS_ERROR_MEMORY);
    vsy_ConcatAdd(c, 3, "two"); // ignored: it would fit, but the buffer has failed
    expectNoReport();
    // Unlike the size errors above, a memory failure ends appending silently while the earlier
    // piece stays readable.
    EXPECT_EQ(Pieces(c), (std::vector<std::string>{"one"}));
    vsy_ConcatEnd(c);

    failAllocation(1);
    EXPECT_EQ(vsy_ConcatBegin(), nullptr);
    expectReport("ConCat", SYS_ERROR_MEMORY, "Creation Failure");
}

// The buffer record frees what it holds; an empty one frees only itself.
TEST_F(KitConcatTest, BufferRecordFreesWhatItHolds)
{
    for (const bool full : {false, true}) {
        auto* buf = static_cast<vsy_ConcatBuf*>(vsy_Malloc(sizeof(vsy_ConcatBuf)));
        std::memset(buf, 0, sizeof *buf);
        if (full) {
            buf->buffer = static_cast<unsigned char*>(vsy_Malloc(16));
            buf->concat = vsy_ConcatBegin();
            vsy_ConcatAdd(buf->concat, 3, "one");
            // Destruct frees the byte buffer and the Concat and nulls both fields but keeps the
            // record; End frees the record, so liveBlocks reaches zero in both rounds.
            vsy_ConcatBuf_Destruct(buf);
            EXPECT_EQ(buf->buffer, nullptr);
            EXPECT_EQ(buf->concat, nullptr);
        }
        vsy_ConcatBufEnd(buf);
        EXPECT_EQ(liveBlocks(), 0u);
    }
    expectNoReport();
}

} // namespace

} // namespace concat_test
