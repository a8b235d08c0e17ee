/*
 * Checks the integer sorts, the index sort, the generic sorter with virtual comparisons, the
 * binary searches and the block-allocated hash buckets. Results are compared with std::sort or
 * with hand-traced tables, and index sorts are checked as permutations whose keys ascend. One test
 * sorts keys built against a middle pivot on a thread with a 128 KiB stack and passes success back
 * through the thread's return value.
 */
#include "LibUnstructGrid/storage/WqOSort.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace wq_o_sort_test {

namespace {

// Takes its argument by value and sorts that copy, so the table inputs stay unchanged.
std::vector<int> Sorted(std::vector<int> v)
{
    WqSortInts(v.data(), static_cast<int>(v.size()));
    return v;
}

std::vector<int> IndexOf(const std::vector<int>& keys)
{
    // Filled with -7 first, so any position the sort never writes shows up as invalid.
    std::vector<int> idx(keys.size(), -7);
    WqSortIntIndex(keys.data(), idx.data(), static_cast<int>(keys.size()));
    return idx;
}

// Reference: a stable sort gives the same ascending keys; ties may differ, so compare keys.
void ExpectIndexSorts(const std::vector<int>& keys, const std::vector<int>& idx)
{
    ASSERT_EQ(idx.size(), keys.size());
    // Counting visits proves idx is a permutation: each position must appear exactly once.
    std::vector<int> seen(keys.size(), 0);
    for (size_t i = 0; i < idx.size(); ++i) {
        ASSERT_GE(idx[i], 0);
        ASSERT_LT(idx[i], static_cast<int>(keys.size()));
        ++seen[static_cast<size_t>(idx[i])];
        if (i > 0) {
            ASSERT_LE(keys[static_cast<size_t>(idx[i - 1])], keys[static_cast<size_t>(idx[i])]);
        }
    }
    for (int s : seen)
        ASSERT_EQ(s, 1);
}

} // namespace

TEST(WqSortInts, SmallTable)
{
    // The extreme case writes INT_MIN as -2147483647 - 1 because 2147483648 does not fit in an
    // int.
    struct Case {
        std::vector<int> in, out;
    } cases[] = {
        {{}, {}},
        {{5}, {5}},
        {{3, 1, 2}, {1, 2, 3}},
        {{2, 2, 1, 1}, {1, 1, 2, 2}},
        {{-1, 2147483647, -2147483647 - 1, 0}, {-2147483647 - 1, -1, 0, 2147483647}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sorted(c.in), c.out);
}

TEST(WqSortInts, LargeInputsAllShapes)
{
    std::mt19937 rng(12345);
    // Sizes 31 to 34 sit around the 32-element limit for insertion-sorted ranges, and the larger
    // sizes exercise partitioning.
    for (int n : {31, 32, 33, 34, 100, 1000, 100000}) {
        std::vector<int> asc(static_cast<size_t>(n));
        std::iota(asc.begin(), asc.end(), -n / 2);
        std::vector<int> desc(asc.rbegin(), asc.rend());
        std::vector<int> rnd(asc);
        std::shuffle(rnd.begin(), rnd.end(), rng);
        // Only five distinct values, which gives long runs of equal keys.
        std::vector<int> few(static_cast<size_t>(n));
        for (auto& v : few)
            v = static_cast<int>(rng() % 5);
        std::vector<int> equal(static_cast<size_t>(n), 42);
        // Organ pipe: ascending then descending.
        std::vector<int> pipe(asc);
        // Reversing the upper half turns the ascending copy into a rise followed by a fall.
        std::reverse(pipe.begin() + n / 2, pipe.end());
        for (auto* v : {&asc, &desc, &rnd, &few, &equal, &pipe}) {
            std::vector<int> expect(*v);
            std::sort(expect.begin(), expect.end());
            EXPECT_EQ(Sorted(*v), expect) << "n=" << n;
        }
    }
}

TEST(WqSortInts, FortyEqualValuesStayUnchanged)
{
    std::vector<int> v(40, 9);
    EXPECT_EQ(Sorted(v), v);
}

TEST(WqBubbleSortInts, Table)
{
    struct Case {
        std::vector<int> in, out;
    } cases[] = {
        {{4, 3, 2, 1}, {1, 2, 3, 4}}, {{1, 2, 3}, {1, 2, 3}}, {{7, 7, 1}, {1, 7, 7}}, {{}, {}}};
    // Each case is copied, so sorting c.in leaves the table intact.
    for (auto c : cases) {
        WqBubbleSortInts(c.in.data(), static_cast<int>(c.in.size()));
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(WqSortIntIndex, TiesAndShortRanges)
{
    // Keys 10, 20 and 30 sit at positions 1, 2 and 0.
    EXPECT_EQ(IndexOf({30, 10, 20}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(IndexOf({5, 5}), (std::vector<int>{0, 1}));
    // Insertion-sorted ranges (up to 32 elements) keep equal keys in their original order.
    EXPECT_EQ(IndexOf({2, 1, 2, 1, 2}), (std::vector<int>{1, 3, 0, 2, 4}));
    std::vector<int> keys(32, 3);
    std::vector<int> ident(32);
    std::iota(ident.begin(), ident.end(), 0);
    EXPECT_EQ(IndexOf(keys), ident);
}

TEST(WqSortIntIndex, LargeInputsSortedAndReverse)
{
    std::mt19937 rng(7);
    for (int n : {33, 1000, 200000}) {
        std::vector<int> asc(static_cast<size_t>(n));
        std::iota(asc.begin(), asc.end(), 0);
        EXPECT_EQ(IndexOf(asc), asc);  // already sorted distinct keys: identity
        // For n = 33, desc holds 32 down to 0 and key 0 is at position 32, so idx starts 32, 31
        // and so on, which is desc itself.
        std::vector<int> desc(asc.rbegin(), asc.rend());
        std::vector<int> idx = IndexOf(desc);
        EXPECT_EQ(idx, desc);  // reverse input: the index lists the positions backwards
        std::vector<int> rnd(static_cast<size_t>(n));
        for (auto& v : rnd)
            v = static_cast<int>(rng() % 100);
        // Random keys in 0..99 have many ties, so only the ascent and the permutation are checked.
        ExpectIndexSorts(rnd, IndexOf(rnd));
    }
}

// Keys arranged so that every partition's middle element is the largest of its range: each
// partition then splits off a single element at the high end. Sorting them on a thread with a
// small stack shows that the recursion does not follow the long side.
std::vector<int> MiddleMaximumKeys(int n)
{
    // slot[i] records which original position currently sits at index i, mirroring the swaps a
    // partition makes.
    std::vector<int> keys(static_cast<size_t>(n), -1);
    std::vector<int> slot(static_cast<size_t>(n));
    std::iota(slot.begin(), slot.end(), 0);
    int big = n - 1;
    // Each step gives the element at the middle the largest key still free and moves it to the
    // high end, as a partition around it would.
    for (int h = n - 1; h >= 32; --h) {
        const int mid = h / 2;
        keys[static_cast<size_t>(slot[static_cast<size_t>(mid)])] = big--;
        std::swap(slot[static_cast<size_t>(mid)], slot[static_cast<size_t>(h)]);
    }
    // Positions the loop never touched take the remaining keys, counting down, so the keys form a
    // permutation of 0..n-1.
    for (auto& k : keys)
        if (k < 0)
            k = big--;
    return keys;
}

void* SortOnSmallStack(void* arg)
{
    auto* keys = static_cast<std::vector<int>*>(arg);
    std::vector<int> idx(keys->size());
    WqSortIntIndex(keys->data(), idx.data(), static_cast<int>(keys->size()));
    bool ok = true;
    // Because the keys are 0..n-1, a correct index has keys[idx[i]] == i, and the sorted values
    // must equal their positions.
    for (size_t i = 0; i < idx.size(); ++i)
        ok = ok && (*keys)[static_cast<size_t>(idx[i])] == static_cast<int>(i);
    std::vector<int> values(*keys);
    WqSortInts(values.data(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        ok = ok && values[i] == static_cast<int>(i);
    // No gtest assertions run on this thread; the result comes back as the returned pointer, arg
    // on success and null on failure.
    return ok ? arg : nullptr;
}

TEST(WqSortIntIndex, AdversarialMiddlePivotsStayShallow)
{
    std::vector<int> keys = MiddleMaximumKeys(20000);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, SortOnSmallStack, &keys), 0);
    void* result = nullptr;
    pthread_join(t, &result);
    pthread_attr_destroy(&attr);
    // Success means the keys pointer came back through pthread_join.
    EXPECT_EQ(result, &keys);
}

TEST(WqSorterTemplate, VirtualOrderIsUsed)
{
    struct Desc : WqSorterTemplate<int> {
        // The two comparisons are swapped, so both sorts produce descending order.
        bool IsGreater(const int& a, const int& b) const override { return a < b; }
        bool IsLess(const int& a, const int& b) const override { return a > b; }
    } desc;
    std::vector<int> v(100);
    std::iota(v.begin(), v.end(), 0);
    desc.SortValues(v.data(), 100);
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend()));
    std::vector<int> keys{1, 3, 2};
    std::vector<int> idx{0, 1, 2};
    desc.SortIndex(keys.data(), idx.data(), 3);
    // The keys in descending order, 3, 2 and 1, sit at positions 1, 2 and 0.
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 0}));
}

TEST(WqFillSequenceAndIsSorted, Table)
{
    int v[4] = {9, 9, 9, 9};
    EXPECT_EQ(WqFillSequence(v, 4), 4);
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(WqFillSequence(v, 0), 0);
    const int a[] = {1, 1, 2};
    const int b[] = {2, 1};
    // Equal neighbours count as ascending, and a single element and a null array of length 0 both
    // count as sorted.
    EXPECT_TRUE(WqIsSortedAscending(a, 3));
    EXPECT_FALSE(WqIsSortedAscending(b, 2));
    EXPECT_TRUE(WqIsSortedAscending(b, 1));
    EXPECT_TRUE(WqIsSortedAscending(nullptr, 0));
}

TEST(WqBinarySearch, InsertPositions)
{
    const int v[] = {1, 3, 5};
    struct Case {
        int key, found, insert;
    } cases[] = {{4, -1, 2}, {0, -1, 0}, {9, -1, 3}, {1, 0, 0}, {3, 1, 1}, {5, 2, 2}, {2, -1, 1}};
    for (const auto& c : cases) {
        int ins = -99;
        // lo and hi are inclusive indices. A miss returns -1 and reports the insert position: key
        // 4 falls between 3 and 5, so 2.
        EXPECT_EQ(WqBinarySearch(v, c.key, 0, 2, &ins), c.found) << c.key;
        EXPECT_EQ(ins, c.insert) << c.key;
    }
    int ins = -99;
    // A null array and a range with hi below lo both miss with insert position 0.
    EXPECT_EQ(WqBinarySearch(nullptr, 3, 0, 2, &ins), -1);
    EXPECT_EQ(ins, 0);
    EXPECT_EQ(WqBinarySearch(v, 3, 0, -1, &ins), -1);  // empty range
    EXPECT_EQ(ins, 0);
    const int one[] = {7};
    EXPECT_EQ(WqBinarySearch(one, 8, 0, 0, &ins), -1);
    EXPECT_EQ(ins, 1);
    // The insert position pointer may be null when only the match is wanted.
    EXPECT_EQ(WqBinarySearch(one, 7, 0, 0, nullptr), 0);
}

TEST(WqBinarySearchIndexed, ReturnsPositionInIndex)
{
    const int ids[] = {100, 7, 50};
    const int perm[] = {1, 2, 0};
    // perm orders ids as 7, 50, 100, and the result is the position in perm, so 50 gives 1 and not
    // its index 2 in ids.
    EXPECT_EQ(WqBinarySearchIndexed(ids, perm, 50, 0, 2), 1);
    EXPECT_EQ(WqBinarySearchIndexed(ids, perm, 7, 0, 2), 0);
    EXPECT_EQ(WqBinarySearchIndexed(ids, perm, 100, 0, 2), 2);
    EXPECT_EQ(WqBinarySearchIndexed(ids, perm, 8, 0, 2), -1);
    EXPECT_EQ(WqBinarySearchIndexed(nullptr, perm, 8, 0, 2), -1);
}

TEST(WqIntHashBuckets, InitBlocksAndChains)
{
    WqIntHashBuckets h;
    // 25000 prepared nodes come in blocks of 10000, leaving a short third block of 5000; there are
    // 12500 buckets.
    ASSERT_TRUE(h.Init(25000, 12500));
    ASSERT_EQ(h.GetNumBlocks(), 3);
    EXPECT_EQ(h.GetBlockNodeCount(0), 10000);
    EXPECT_EQ(h.GetBlockNodeCount(1), 10000);
    EXPECT_EQ(h.GetBlockNodeCount(2), 5000);
    for (int i = 0; i < 25000; ++i)
        ASSERT_TRUE(h.Insert(i % 12500, i));
    EXPECT_EQ(h.GetNumBlocks(), 3);
    EXPECT_EQ(h.GetNumUsed(), 25000);
    // Most recent first.
    ASSERT_NE(h.GetHead(3), nullptr);
    EXPECT_EQ(h.GetHead(3)->value, 12503);
    EXPECT_EQ(h.GetHead(3)->next->value, 3);
    EXPECT_EQ(h.GetHead(3)->next->next, nullptr);
}

TEST(WqIntHashBuckets, SameBucketChainAndOverflowBeyondPrepared)
{
    WqIntHashBuckets h;
    // Three prepared nodes and four buckets, numbered 0 to 3.
    ASSERT_TRUE(h.Init(3, 4));
    ASSERT_TRUE(h.Insert(1, 7));
    ASSERT_TRUE(h.Insert(1, 8));
    EXPECT_EQ(h.GetHead(1)->value, 8);
    EXPECT_EQ(h.GetHead(1)->next->value, 7);
    EXPECT_FALSE(h.Insert(4, 1));   // bucket out of range
    EXPECT_FALSE(h.Insert(-1, 1));
    // More entries than prepared: the short last block is not overrun; new blocks follow.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(h.Insert(2, i));
    // Twenty-two entries overflow the three prepared nodes into one extra block.
    EXPECT_EQ(h.GetNumBlocks(), 2);
    int n = 0;
    for (auto* p = h.GetHead(2); p; p = p->next)
        EXPECT_EQ(p->value, 19 - n++);
    EXPECT_EQ(n, 20);
    h.Clear();
    EXPECT_EQ(h.GetHead(1), nullptr);
    EXPECT_EQ(h.GetNumBlocks(), 0);
    // Zero prepared nodes allocate no block, yet Insert still succeeds by adding one.
    EXPECT_TRUE(h.Init(0, 2));
    EXPECT_EQ(h.GetNumBlocks(), 0);
    EXPECT_TRUE(h.Insert(0, 5));
    EXPECT_EQ(h.GetHead(0)->value, 5);
}

} // namespace wq_o_sort_test
