/*
 * Checks vsy_HeapInd sizing: each Def allocates three int arrays (heap, index, slots) of
 * max(nument, 5) entries, zeroes slots, records mode and resets nument and count, while a failed
 * Def leaves no arrays.
 */
#include <gtest/gtest.h>

#include "kit/containers/vsy_HeapInd.h"
#include "kit/tests/KitTestSupport.h"

namespace heap_ind_test {

namespace {

class KitHeapIndTest : public KitTest
{
};

TEST_F(KitHeapIndTest, DefSizesThreeArraysOfAtLeastFive)
{
    vsy_HeapInd* h = vsy_HeapIndBegin();
    EXPECT_EQ(h->capacity, 0);
    EXPECT_EQ(h->heap, nullptr);
    for (int nument : {10, 2, 0, -4, 5}) {
        const int expected = nument < 5 ? 5 : nument;
        const std::size_t before = allocationCount();
        vsy_HeapIndDef(h, nument, 7);
        // Three fresh arrays per Def; liveBlocks of 4 at the end (record plus three) shows the
        // earlier arrays are freed.
        EXPECT_EQ(allocationCount() - before, 3u) << nument;
        EXPECT_EQ(lastAllocationSize(), expected * sizeof(int)) << nument;
        EXPECT_EQ(h->capacity, expected);
        EXPECT_EQ(h->mode, 7);
        EXPECT_EQ(h->nument, 0);
        EXPECT_EQ(h->count, 0);
        ASSERT_NE(h->heap, nullptr);
        ASSERT_NE(h->index, nullptr);
        for (int i = 0; i < expected; ++i)
            EXPECT_EQ(h->slots[i], 0);
        h->slots[0] = 9; // a later Def zeroes it again
    }
    EXPECT_EQ(liveBlocks(), 4u);
    expectNoReport();
    vsy_HeapIndEnd(h);
}

TEST_F(KitHeapIndTest, FailedDefLeavesNoArrays)
{
    vsy_HeapInd* h = vsy_HeapIndBegin();
    vsy_HeapIndDef(h, 10, 0);
    failAllocation(2);
    vsy_HeapIndDef(h, 2, 0);
    // The second array fails and the first is released too, leaving only the record; the report
    // names the raised count, 5.
    expectReport("vsy_HeapIndDef", SYS_ERROR_MEMORY, "nument= 5");
    EXPECT_EQ(vsy_ObjectError(h), SYS_ERROR_MEMORY);
    EXPECT_EQ(h->heap, nullptr);
    EXPECT_EQ(h->index, nullptr);
    EXPECT_EQ(h->slots, nullptr);
    EXPECT_EQ(h->capacity, 0);
    EXPECT_EQ(liveBlocks(), 1u);
    vsy_HeapIndEnd(h);

    failAllocation(1);
    EXPECT_EQ(vsy_HeapIndBegin(), nullptr);
    expectReport("HeapInd", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace heap_ind_test
