#include "platform/os/qpProcess.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include <vector>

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

// The converter runs itself again for a heap on huge pages only where the system gives them to
// advised memory alone, the advice cannot stall a fault, and the user has not chosen already.
TEST(HugePages, HeapRerunOnlyWhereHugePagesComeFreeAndNobodyChose)
{
    const char* madvise = "always [madvise] never\n";
    const char* stalls = "always defer defer+madvise [madvise] never\n";
    const char* defer = "always [defer] defer+madvise madvise never\n";
    // 4 KiB pages: order 9 is one 2 MiB huge page, order 10 two.
    const char* plenty = "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3\n"
                         "Node 0, zone   Normal  32562  18596   9570   8744   6089   4229   3467   2156   1211    651   1233\n";
    // 600 MiB in free blocks of 2 MiB and up (300 of order 9): less than the heap may need.
    const char* scarce = "Node 0, zone   Normal 900000 500000 0 0 0 0 0 0 0 300 0\n";
    const std::size_t page = 4096, huge = 2u << 20;
    const struct {
        const char* tunables;
        const char* enabled;
        const char* defrag;
        const char* buddy;
        bool wanted;
    } cases[] = {
        {nullptr, madvise, stalls, plenty, true},
        {"glibc.malloc.arena_max=2", madvise, stalls, plenty, true},
        {nullptr, madvise, stalls, scarce, false},
        {nullptr, madvise, defer, scarce, true},
        {nullptr, madvise, stalls, "", false},
        {"glibc.malloc.hugetlb=0", madvise, defer, plenty, false},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", madvise, defer, plenty, false},
        {nullptr, "[always] madvise never\n", defer, plenty, false},
        {nullptr, "always madvise [never]\n", defer, plenty, false},
        {nullptr, "", defer, plenty, false},
        {nullptr, madvise, stalls, "Node 0, zone Normal 1 2 x 4\nnot a zone line 999999999\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qplatform::heapHugePagesWanted(c.tunables, c.enabled, c.defrag, c.buddy, page, huge), c.wanted)
            << (c.tunables ? c.tunables : "-") << " | " << c.enabled << " | " << c.defrag << " | " << c.buddy;
    // 1 GiB exactly in 512 free huge pages is enough; one fewer is not.
    EXPECT_TRUE(qplatform::heapHugePagesWanted(nullptr, madvise, stalls, "Node 0, zone Normal 0 0 0 0 0 0 0 0 0 512\n", page, huge));
    EXPECT_FALSE(qplatform::heapHugePagesWanted(nullptr, madvise, stalls, "Node 0, zone Normal 0 0 0 0 0 0 0 0 0 511\n", page, huge));

    EXPECT_EQ(qplatform::tunablesWithHugePageHeap(nullptr), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(qplatform::tunablesWithHugePageHeap(""), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(qplatform::tunablesWithHugePageHeap("glibc.malloc.arena_max=2"),
              "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
}

// Memory the heap takes from the system is faulted in by the warmer while the allocating
// thread writes it: the pages it did not reach become resident, and what it wrote, at the
// same time as the warmer worked on the block, stays as written.
TEST(HeapPageWarmer, FaultsInTheHeapsNewPagesAndLeavesTheirContents)
{
    qplatform::keepFreedMemoryForReuse();
    const qplatform::HeapPageWarmer warmer;
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    const std::size_t bytes = std::size_t(96) << 20;
    void* before = sbrk(0);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    if (sbrk(0) == before) {
        std::free(block);
        GTEST_SKIP() << "the block came from memory the heap held already";
    }
    // The first half written as soon as it is there, from the bottom up.
    for (std::size_t i = 0; i < bytes / 2; ++i)
        block[i] = static_cast<unsigned char>(i * 131 + 7);
    // The second half, never written, becomes resident (mincore, page by page).
    const auto first = reinterpret_cast<std::uintptr_t>(block + bytes / 2 + page - 1) & ~(std::uintptr_t(page) - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(block + bytes) & ~(std::uintptr_t(page) - 1);
    std::vector<unsigned char> resident((last - first) / static_cast<std::uintptr_t>(page));
    std::size_t in = 0;
    for (int wait = 0; wait < 500 && in < resident.size(); ++wait) {
        ASSERT_EQ(mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
        in = 0;
        for (unsigned char r : resident)
            in += r & 1;
        if (in < resident.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(in, resident.size());
    bool same = true;
    for (std::size_t i = 0; i < bytes / 2; ++i)
        same = same && block[i] == static_cast<unsigned char>(i * 131 + 7);
    EXPECT_TRUE(same);
    bool zero = true;
    for (std::size_t i = bytes / 2; i < bytes; ++i)
        zero = zero && block[i] == 0;
    EXPECT_TRUE(zero);  // fresh from the system, and the warmer wrote nothing
    std::free(block);
}

} // namespace qp_process_test
