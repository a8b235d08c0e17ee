#include "platform/os/qpProcess.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qp_process_test {

// The huge-page advice is a hint only: whatever block it is given (null, tiny, unaligned,
// already written), the memory stays exactly as it was and stays usable.
TEST(HugePages, AdviceLeavesEveryBlockAsItWas)
{
    qplatform::adviseHugePages(nullptr, qplatform::kHugePagesMinBytes * 4);

    char tiny[64];
    std::memset(tiny, 7, sizeof tiny);
    qplatform::adviseHugePages(tiny, sizeof tiny);
    EXPECT_EQ(tiny[63], 7);

    const std::size_t bytes = qplatform::kHugePagesMinBytes * 3 + 12345;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < bytes; ++i)
        block[i] = static_cast<unsigned char>(i * 31 + 5);
    // Unaligned starts and a length that ends inside a huge page.
    qplatform::adviseHugePages(block + 3, bytes - 3);
    qplatform::adviseHugePages(block, bytes);
    bool same = true;
    for (std::size_t i = 0; i < bytes; ++i)
        same = same && block[i] == static_cast<unsigned char>(i * 31 + 5);
    EXPECT_TRUE(same);
    block[bytes - 1] = 1;  // still writable
    EXPECT_EQ(block[bytes - 1], 1);
    std::free(block);
}

// Advice that makes the faulting thread compact memory costs seconds on a machine full of
// page cache: only the settings that take a free huge page or none let it through.
TEST(HugePages, AdviceOnlyWhereItCannotStall)
{
    const struct {
        const char* setting;
        bool advised;
    } cases[] = {
        {"always defer defer+madvise [madvise] never\n", false},
        {"always defer [defer+madvise] madvise never\n", false},
        {"[always] defer defer+madvise madvise never\n", false},
        {"always [defer] defer+madvise madvise never\n", true},
        {"always defer defer+madvise madvise [never]\n", true},
        {"", false},
        {"always defer [never", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qplatform::hugePageAdviceWithoutStalls(c.setting), c.advised) << (c.setting ? c.setting : "null");
}

} // namespace qp_process_test
