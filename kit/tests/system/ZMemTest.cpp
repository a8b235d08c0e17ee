/*
 * Tests vsy_ZMemUncompress, which inflates zlib-format data into a caller buffer over one or more
 * calls and keeps the inflate state in the object between calls. Each call gives the bytes
 * produced and a full flag that is 1 when the buffer filled. The caller calls again until full is
 * 0, at which point the state is released and the next call starts a new stream. Mode 2 ignores
 * the input on continuing calls, and mode 1 takes the compressed stream in successive pieces.
 * Failures set the object's error, are reported, and reset the stream; allocation goes through the
 * kit memory hooks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "kit/system/vsy_ZMem.h"
#include "kit/tests/KitTestSupport.h"

namespace z_mem_test {

namespace {

// n bytes that compress, but not to nothing.
std::vector<unsigned char> Block(std::size_t n, unsigned seed)
{
    // Each byte is i*seed mod 251, plus 3 on every seventh index; with seed 13, byte 0 is 3 and
    // byte 7 is 91 + 3 = 94.
    std::vector<unsigned char> b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * seed) % 251 + (i % 7 == 0 ? 3 : 0));
    return b;
}

std::vector<unsigned char> Compress(const std::vector<unsigned char>& data)
{
    // compressBound gives the largest output compress2 can need, so the call has room. size is
    // then cut to what was written; level 6 matches zlib's default.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

class KitZMemTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        zmem = vsy_ZMemBegin();
        ASSERT_NE(zmem, nullptr);
    }
    void TearDown() override
    {
        vsy_ZMemEnd(zmem);
        KitTest::TearDown();
    }
    // One call; produced and full as a pair.
    std::pair<int, int> call(int mode, const std::vector<unsigned char>& in, unsigned char* out, int capacity)
    {
        // Both start at -1, so a call that returns without writing them leaves -1 behind.
        int produced = -1, full = -1;
        vsy_ZMemUncompress(zmem, mode, static_cast<int>(in.size()), in.data(), capacity, out, &produced, &full);
        return {produced, full};
    }
    vsy_ZMem* zmem = nullptr;
};

TEST_F(KitZMemTest, ABlockInBufferSizedPiecesThenANewBlock)
{
    const std::vector<unsigned char> data = Block(1000, 13);
    const std::vector<unsigned char> packed = Compress(data);
    std::vector<unsigned char> out;
    unsigned char buffer[400];
    // 1000 bytes through a 400-byte buffer come as 400 with full 1, 400 again, then the last 200
    // with full 0.
    EXPECT_EQ(call(2, packed, buffer, 400), std::make_pair(400, 1));
    out.insert(out.end(), buffer, buffer + 400);
    EXPECT_EQ(call(2, {}, buffer, 400), std::make_pair(400, 1)); // the input is ignored now
    out.insert(out.end(), buffer, buffer + 400);
    EXPECT_EQ(call(2, {}, buffer, 400), std::make_pair(200, 0));
    out.insert(out.end(), buffer, buffer + 200);
    EXPECT_EQ(out, data);
    // full 0 ended the stream, and its state is released, as initialised 0 shows.
    EXPECT_EQ(zmem->initialised, 0);
    // The next call starts a new stream with its new input.
    const std::vector<unsigned char> other = Block(300, 29);
    // 300 bytes fit in one call, so full is 0 straight away.
    EXPECT_EQ(call(2, Compress(other), buffer, 400), std::make_pair(300, 0));
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 300), other);
    EXPECT_EQ(vsy_ObjectError(zmem), 0);
    expectNoReport();
}

TEST_F(KitZMemTest, AContinuingStreamTakesItsInputInPieces)
{
    const std::vector<unsigned char> data = Block(5000, 7);
    const std::vector<unsigned char> packed = Compress(data);
    std::vector<unsigned char> out;
    unsigned char buffer[1024];
    // The pieces are a third of the stream plus one, so three cover it; for 100 bytes they are 34,
    // 34 and 32.
    const std::size_t piece = packed.size() / 3 + 1;
    for (std::size_t at = 0; at < packed.size(); at += piece) {
        const std::vector<unsigned char> in(packed.begin() + static_cast<long>(at),
                                            packed.begin() + static_cast<long>(std::min(packed.size(), at + piece)));
        std::pair<int, int> r = call(1, in, buffer, sizeof buffer);
        out.insert(out.end(), buffer, buffer + r.first);
        // While the buffer came back full, the same piece is passed again to drain the output
        // before the next piece is given.
        while (r.second == 1) {
            r = call(1, in, buffer, sizeof buffer);
            out.insert(out.end(), buffer, buffer + r.first);
        }
    }
    EXPECT_EQ(out, data);
    // Output that filled the buffer exactly: the call after it has nothing to give.
    vsy_ZMemEnd(zmem);
    zmem = vsy_ZMemBegin();
    const std::vector<unsigned char> exact = Block(512, 3);
    unsigned char whole[512];
    // 512 bytes fill the 512-byte buffer exactly, so full is 1 though nothing remains; the next
    // call gives full 0.
    EXPECT_EQ(call(1, Compress(exact), whole, 512), std::make_pair(512, 1));
    EXPECT_EQ(call(1, {}, whole, 512).second, 0);
    EXPECT_EQ(vsy_ObjectError(zmem), 0);
    expectNoReport();
}

TEST_F(KitZMemTest, FailuresAreReportedAndTheNextCallStartsAgain)
{
    unsigned char buffer[400];
    const std::vector<unsigned char> garbage = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // Six bytes that are no zlib stream: inflate fails with -3, zlib's Z_DATA_ERROR.
    call(2, garbage, buffer, 400);
    EXPECT_EQ(vsy_ObjectError(zmem), SYS_ERROR_OPERATION);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "inflate error, ret= -3");
    EXPECT_EQ(zmem->initialised, 0);

    // A block cut short is not taken for a whole one.
    const std::vector<unsigned char> data = Block(1000, 13);
    std::vector<unsigned char> packed = Compress(data);
    std::vector<unsigned char> big(2000);
    // Half the stream, just the 2-byte zlib header, and all but the last byte each end before the
    // stream end with room to spare, so inflate gives -5, Z_BUF_ERROR, rather than a short block.
    for (const std::size_t keep : {packed.size() / 2, std::size_t(2), packed.size() - 1}) {
        const std::vector<unsigned char> cut(packed.begin(), packed.begin() + static_cast<long>(keep));
        call(2, cut, big.data(), 2000);
        EXPECT_EQ(vsy_ObjectError(zmem), SYS_ERROR_OPERATION);
        expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "inflate error, ret= -5");
    }
    // Cut short after it filled the buffer: the call for the rest fails.
    const std::vector<unsigned char> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() - 1));
    // The cut stream still yields two full 400-byte pieces; only the third call needs the missing
    // byte and fails.
    EXPECT_EQ(call(2, cut, buffer, 400), std::make_pair(400, 1));
    EXPECT_EQ(call(2, cut, buffer, 400), std::make_pair(400, 1));
    call(2, cut, buffer, 400);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "inflate error, ret= -5");

    // The stream starts afresh.
    std::vector<unsigned char> whole(1000);
    // The whole stream into exactly 1000 bytes gives full 1, and the next call gives 0 bytes with
    // full 0, ending the stream.
    EXPECT_EQ(call(2, packed, whole.data(), 1000), std::make_pair(1000, 1));
    EXPECT_EQ(whole, data);
    EXPECT_EQ(call(2, {}, whole.data(), 1000), std::make_pair(0, 0));

    int produced = -1, full = -1;
    // A bad mode, a negative length and a negative capacity are each refused with their own error.
    // produced is still -1 after all three, so none of these calls wrote output.
    vsy_ZMemUncompress(zmem, 3, 1, garbage.data(), 400, buffer, &produced, &full);
    EXPECT_EQ(vsy_ObjectError(zmem), SYS_ERROR_ENUM);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_ENUM, "mode= 3");
    vsy_ZMemUncompress(zmem, 2, -1, garbage.data(), 400, buffer, &produced, &full);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_VALUE, "length= -1");
    vsy_ZMemUncompress(zmem, 2, 1, garbage.data(), -4, buffer, &produced, &full);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_VALUE, "capacity= -4");
    EXPECT_EQ(produced, -1);
}

TEST_F(KitZMemTest, MemoryGoesThroughTheKitHooks)
{
    // Begin returns null and reports creation failure whether its first or its second allocation
    // fails.
    failAllocation(1);
    EXPECT_EQ(vsy_ZMemBegin(), nullptr);
    expectReport("ZMem", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(2);
    EXPECT_EQ(vsy_ZMemBegin(), nullptr);
    expectReport("ZMem", SYS_ERROR_MEMORY, "Creation Failure");

    // zlib's state is allocated when the first block comes, and freed with the object.
    const std::vector<unsigned char> packed = Compress(Block(1000, 13));
    unsigned char buffer[400];
    // liveBlocks counts blocks still held through the kit hooks.
    const std::size_t before = liveBlocks();
    call(2, packed, buffer, 400);
    EXPECT_GT(liveBlocks(), before);
    failAllocation(1);
    vsy_ZMem* other = vsy_ZMemBegin();
    // Failure is switched off again, after which Begin succeeds.
    failAllocation(0);
    EXPECT_EQ(other, nullptr);
    clearReports();
    other = vsy_ZMemBegin();
    // With allocation failing again, setting up inflate state fails, and this is reported as an
    // operation error rather than a memory error.
    failAllocation(1);
    int produced = 0, full = 0;
    vsy_ZMemUncompress(other, 2, static_cast<int>(packed.size()), packed.data(), 400, buffer, &produced, &full);
    EXPECT_EQ(vsy_ObjectError(other), SYS_ERROR_OPERATION);
    expectReport("vsy_ZMemUncompress", SYS_ERROR_OPERATION, "Unable to initialize");
    vsy_ZMemEnd(other);
}

} // namespace

} // namespace z_mem_test
