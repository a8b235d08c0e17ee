/*
 * Checks the vdm_Util helpers against tables of cases: the orientation of a face compared with a
 * sorted node list, id lookups, running size totals in 64-bit integers, and the sort that also
 * gives back the permutation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/core/vdm_Util.h"

namespace {

TEST(KitUtilTest, FaceReversed)
{
    struct Case
    {
        std::vector<int> face;
        std::vector<int> sorted;
        int reversed;
    };
    // The expectations call a face reversed when it passes the first three sorted nodes in the
    // opposite cyclic order: 4 9 2 7 meets 4, 2, 7, which read from 2 is 2 7 4 against 2 4 7, so
    // 1. Rotations such as 2 3 1 keep the order and give 0.
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{1, 3, 2}, {1, 2, 3}, 1},
        {{2, 1, 3}, {1, 2, 3}, 1},
        {{3, 2, 1}, {1, 2, 3}, 1},
        {{2, 3, 1}, {1, 2, 3}, 0},
        {{4, 9, 2, 7}, {2, 4, 7, 9}, 1}, // meets 4, then 2
        {{2, 4, 9, 7}, {2, 4, 7, 9}, 0},
        {{9, 7, 4, 2}, {2, 4, 7, 9}, 1}, // meets 7, then 4
        {{5, 5, 6, 7}, {5, 6, 7}, 0},    // the same node twice
        {{1, 8, 9}, {1, 2, 3}, 0},       // only one of the three met
        {{1, 2}, {1, 2, 3}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vdm_UtilFaceReversed(static_cast<int>(c.face.size()), c.face.data(), c.sorted.data()),
                  c.reversed)
            << c.face[0] << " " << c.face[1];
}

TEST(KitUtilTest, IdLookup)
{
    const std::vector<int> ids = {3, 8, 20, 41};
    const std::vector<int> mapped = {30, 80, 200, 410};
    int result = 99;
    vdm_UtilIdLookup(0, 8, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 3);
    vdm_UtilIdLookup(1, 20, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 2);
    vdm_UtilIdLookup(2, 41, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 410);
    // An id that is not in the table, or an empty table, gives -1 in every mode tried here.
    vdm_UtilIdLookup(1, 9, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, -1);
    vdm_UtilIdLookup(2, 2, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, -1);
    vdm_UtilIdLookup(2, 3, ids.data(), mapped.data(), 0, &result);
    EXPECT_EQ(result, -1);
    // result is preset to 7 so the check shows that an unhandled mode leaves the output untouched.
    result = 7;
    vdm_UtilIdLookup(5, 3, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 7);
}

TEST(KitUtilTest, SizeAccumulation)
{
    std::int64_t base = -1, total = 10;
    vdm_UtilSizeAccum1(1, 40, &base, &total);
    EXPECT_EQ(base, 10);
    EXPECT_EQ(total, 40);
    vdm_UtilSizeAccum1(1, 50, &base, &total);
    EXPECT_EQ(total, 80);
    // Mode 0 adds: 80 + 5,000,000,000 = 5,000,000,080, past the 32-bit range.
    vdm_UtilSizeAccum1(0, INT64_C(5000000000), &base, &total);
    EXPECT_EQ(total, INT64_C(5000000080));
    vdm_UtilSizeAccum1(2, 7, &base, &total);
    EXPECT_EQ(total, 7);
    vdm_UtilSizeAccum1(3, 7, &base, &total);
    EXPECT_EQ(total, 7);

    std::int64_t b[3] = {-1, -1, 5};
    std::int64_t t[3] = {1, 2, 3};
    // Mode 0 adds each size to its own total: 1 + 10 = 11 and 2 + 20 = 22.
    vdm_UtilSizeAccum(0, 10, 20, &b[0], &b[1], &t[0], &t[1]);
    EXPECT_EQ(t[0], 11);
    EXPECT_EQ(t[1], 22);
    vdm_UtilSizeAccum3(1, 100, 100, 100, &b[0], &b[1], &b[2], &t[0], &t[1], &t[2]);
    EXPECT_EQ(b[0], 11);
    EXPECT_EQ(b[1], 22);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(t[0], 100);
    EXPECT_EQ(t[1], 100);
    EXPECT_EQ(t[2], 98);
}

TEST(KitUtilTest, IotaGivesTheSortPermutation)
{
    std::vector<int> keys = {40, 10, 30, 20, 10};
    std::vector<int> perm(5, -1);
    // keys is sorted in place, and perm gets each sorted key's original position: 20 was at index
    // 3, so perm[2] = 3. The two 10s, from indices 1 and 4, may come out in either order, hence
    // the two-way check.
    vdm_UtilIota(5, keys.data(), perm.data());
    EXPECT_EQ(keys, (std::vector<int>{10, 10, 20, 30, 40}));
    EXPECT_EQ(perm[2], 3);
    EXPECT_EQ(perm[3], 2);
    EXPECT_EQ(perm[4], 0);
    EXPECT_TRUE((perm[0] == 1 && perm[1] == 4) || (perm[0] == 4 && perm[1] == 1));
}

} // namespace
