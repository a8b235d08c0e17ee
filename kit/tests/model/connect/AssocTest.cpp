/*
 * Exercises two integer stores. vis_Assoc is one-based and picks the cheapest form its values
 * allow (one constant, the identity, or 8-, 16- or 32-bit arrays); it keeps further values per
 * index in a node pool. vis_CHash keeps per-element chains of numbered entries in blocks of nodes.
 * Each test begins a store, drives it through the public calls and checks results, sometimes
 * reading the struct's kind, count, capacity and pool fields directly. It then ends the store and
 * asserts through the KitTest support that nothing was reported. Two tests replay seeded random
 * operations against plain standard containers, and two run a scenario under
 * forEachAllocationFailure.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "kit/model/connect/vis_Assoc.h"
#include "kit/model/connect/vis_CHash.h"
#include "kit/tests/KitTestSupport.h"

namespace assoc_test {

namespace {

class KitAssocTest : public KitTest
{
};

// Reads the primary value at one index. The -999 preset would come back if vis_AssocGet left the
// output unwritten, so checks that expect 0 show the store writes 0 for unset and out-of-range
// indices.
int Get(vis_Assoc* a, int index)
{
    int v = -999;
    vis_AssocGet(a, index, &v);
    return v;
}

// Collects the primary and the further values at an index. The buffer is one longer than
// vis_AssocNum's count and ends in a -999 sentinel, so the checks prove vis_AssocAll reports the
// same count and writes nothing past it. The sentinel is trimmed before returning.
std::vector<int> All(vis_Assoc* a, int index)
{
    int num = 0;
    vis_AssocNum(a, index, &num);
    std::vector<int> values(num + 1, -999);
    int got = -1;
    vis_AssocAll(a, index, &got, values.data());
    EXPECT_EQ(got, num);
    EXPECT_EQ(values[num], -999);
    values.resize(num);
    return values;
}

TEST_F(KitAssocTest, CompactFormsFollowTheValues)
{
    vis_Assoc* a = vis_AssocBegin();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    // Setting each index 1..1000 to itself turns the initial constant form into the identity,
    // which needs no value array at all.
    for (int i = 1; i <= 1000; ++i)
        vis_AssocSet(a, i, i);
    EXPECT_EQ(a->kind, VIS_ASSOC_IDENTITY);
    EXPECT_EQ(a->count, 1000);
    EXPECT_EQ(a->values8, nullptr);
    EXPECT_EQ(a->values32, nullptr);
    EXPECT_EQ(Get(a, 777), 777);
    // Index 1001 lies past the count of 1000, so it reads 0 rather than following the identity.
    EXPECT_EQ(Get(a, 1001), 0);
    // Rewriting an index with its own value keeps the identity; another value does not,
    // and the array is as wide as the count.
    vis_AssocSet(a, 500, 500);
    EXPECT_EQ(a->kind, VIS_ASSOC_IDENTITY);
    // Value 3 would fit 8 bits, but the identity values up to 1000 must be written out too, so the
    // array is 16-bit.
    vis_AssocSet(a, 500, 3);
    EXPECT_EQ(a->kind, VIS_ASSOC_SHORT);
    EXPECT_EQ(Get(a, 500), 3);
    // Indices not rewritten keep their identity values once the store becomes an array.
    EXPECT_EQ(Get(a, 999), 999);

    // Def empties the store back to the constant form but reserves a capacity of 1000 for the
    // coming sets.
    vis_AssocDef(a, 1000);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->capacity, 1000);
    for (int i = 1; i <= 1000; ++i)
        vis_AssocSet(a, i, 5);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    EXPECT_EQ(a->constant, 5);
    // 300 does not fit 8 bits, so one differing value turns the constant into a 16-bit array, and
    // every other index still reads the constant 5.
    vis_AssocSet(a, 10, 300);
    EXPECT_EQ(a->kind, VIS_ASSOC_SHORT);
    EXPECT_EQ(Get(a, 10), 300);
    EXPECT_EQ(Get(a, 9), 5);
    EXPECT_EQ(Get(a, 1000), 5);
    // -40000 is outside 16 bits, so the store widens to 32 bits and frees its 16-bit array.
    vis_AssocSet(a, 11, -40000);
    EXPECT_EQ(a->kind, VIS_ASSOC_INT);
    EXPECT_EQ(a->values16, nullptr);
    EXPECT_EQ(Get(a, 10), 300);
    EXPECT_EQ(Get(a, 11), -40000);

    // A gap: the constant store becomes an array in which the gap reads 0.
    vis_AssocDef(a, 0);
    // Index 2 is skipped, so two equal values are not enough to stay constant.
    vis_AssocSet(a, 1, 4);
    vis_AssocSet(a, 3, 4);
    EXPECT_EQ(a->kind, VIS_ASSOC_CHAR);
    EXPECT_EQ(Get(a, 1), 4);
    EXPECT_EQ(Get(a, 2), 0);
    EXPECT_EQ(Get(a, 3), 4);
    // Widths: 127 fits 8 bits, -128 does not; 32767 fits 16 bits, -32768 does not.
    vis_AssocSet(a, 4, 127);
    vis_AssocSet(a, 5, -127);
    EXPECT_EQ(a->kind, VIS_ASSOC_CHAR);
    vis_AssocSet(a, 6, -128);
    EXPECT_EQ(a->kind, VIS_ASSOC_SHORT);
    vis_AssocSet(a, 7, 32767);
    // Rewriting index 7 from 32767 to -32767 stays within 16 bits. Only the next value, -32768,
    // forces 32 bits.
    vis_AssocSet(a, 7, -32767);
    EXPECT_EQ(a->kind, VIS_ASSOC_SHORT);
    vis_AssocSet(a, 7, -32768);
    EXPECT_EQ(a->kind, VIS_ASSOC_INT);
    EXPECT_EQ(Get(a, 6), -128);
    EXPECT_EQ(Get(a, 7), -32768);
    vis_AssocEnd(a);
    expectNoReport();
}

TEST_F(KitAssocTest, AMillionElementsCostWhatTheirValuesNeed)
{
    const int n = 1000000;
    vis_Assoc* a = vis_AssocBegin();
    vis_AssocDef(a, n);
    // The baseline is taken after Def, so the checks below count only the allocations made by the
    // sets.
    const std::size_t before = allocationCount();
    // User numbers 1 .. n: no array at all.
    for (int i = 1; i <= n; ++i)
        vis_AssocSet(a, i, i);
    EXPECT_EQ(a->kind, VIS_ASSOC_IDENTITY);
    // Filling a million identity values adds no allocation.
    EXPECT_EQ(allocationCount(), before);
    // Part ids all 1: one constant.
    vis_AssocDef(a, n);
    for (int i = 1; i <= n; ++i)
        vis_AssocSet(a, i, 1);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    EXPECT_EQ(allocationCount(), before);
    // Material numbers below 128: one byte each, allocated once.
    vis_AssocDef(a, n);
    for (int i = 1; i <= n; ++i)
        vis_AssocSet(a, i, 1 + i % 100);
    EXPECT_EQ(a->kind, VIS_ASSOC_CHAR);
    // Values 1..100 fit a byte, so the store allocates once: n + 1 bytes for n indices when Def
    // has reserved the capacity.
    EXPECT_EQ(allocationCount(), before + 1);
    EXPECT_EQ(lastAllocationSize(), static_cast<std::size_t>(n) + 1);
    // Two extra slots read past the count. values[0] is index 1, giving 1 + 1 % 100 = 2. values[n
    // - 1] is index n, giving 1 + 0 = 1. values[n] is index n + 1, which lies past the count and
    // reads 0.
    std::vector<int> values(n + 2);
    vis_AssocGetArray(a, n + 2, values.data());
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[n - 1], 1 + n % 100);
    EXPECT_EQ(values[n], 0);
    // Without Def the array grows by the kit's growth rule, not element by element.
    vis_AssocDef(a, 0);
    vis_AssocSet(a, 1, 7);
    vis_AssocSet(a, 2, 8);
    const std::size_t grown = allocationCount();
    for (int i = 3; i <= n; ++i)
        vis_AssocSet(a, i, i % 50);
    // Close to a million appends in fewer than 30 allocations means the capacity grows by a
    // factor, not per element.
    EXPECT_LT(allocationCount() - grown, 30u);
    EXPECT_EQ(Get(a, n), n % 50);
    // Fit trims the capacity down to the count of n while keeping the values.
    vis_AssocFit(a);
    EXPECT_EQ(a->capacity, n);
    EXPECT_EQ(Get(a, n - 1), (n - 1) % 50);
    vis_AssocEnd(a);
}

TEST_F(KitAssocTest, SetArrayAndSetConst)
{
    vis_Assoc* a = vis_AssocBegin();
    const int same[4] = {9, 9, 9, 9};
    // An array of equal values is stored as the constant 9 with count 4, and index 5 reads 0.
    vis_AssocSetArray(a, 4, same);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    EXPECT_EQ(a->count, 4);
    EXPECT_EQ(Get(a, 4), 9);
    EXPECT_EQ(Get(a, 5), 0);
    const int mixed[5] = {1, -200, 3, 4, 5};
    // -200 needs 16 bits. The capacity is exactly the array's length of 5.
    vis_AssocSetArray(a, 5, mixed);
    EXPECT_EQ(a->kind, VIS_ASSOC_SHORT);
    EXPECT_EQ(a->capacity, 5);
    EXPECT_EQ(Get(a, 2), -200);
    const int wide[2] = {70000, 1};
    // A shorter array sets the count to 2, so index 3 from the previous array now reads 0.
    vis_AssocSetArray(a, 2, wide);
    EXPECT_EQ(a->kind, VIS_ASSOC_INT);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(Get(a, 1), 70000);
    EXPECT_EQ(Get(a, 3), 0);
    // SetConst replaces the array with a constant over indices 1..10.
    vis_AssocSetConst(a, 10, -3);
    EXPECT_EQ(a->kind, VIS_ASSOC_CONST);
    EXPECT_EQ(a->capacity, 10);
    EXPECT_EQ(Get(a, 10), -3);
    // A store widened from a constant keeps the constant below the count.
    vis_AssocSet(a, 12, 100);
    EXPECT_EQ(Get(a, 10), -3);
    EXPECT_EQ(Get(a, 11), 0);
    EXPECT_EQ(Get(a, 12), 100);
    // An empty array empties the store; the null pointer is never read when the count is 0.
    vis_AssocSetArray(a, 0, nullptr);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(Get(a, 1), 0);
    vis_AssocEnd(a);
    expectNoReport();
}

TEST_F(KitAssocTest, FurtherValues)
{
    vis_Assoc* a = vis_AssocBegin();
    vis_AssocSet(a, 4, 2);
    // Each Add puts the new value at the head of the further list, so All reads the primary 2,
    // then 9, then 7.
    vis_AssocAdd(a, 4, 7);
    vis_AssocAdd(a, 4, 9);
    EXPECT_EQ(All(a, 4), (std::vector<int>{2, 9, 7}));
    // Uni: the primary value or a held further value adds nothing; a new one is added; a
    // primary 0 takes the value.
    vis_AssocUni(a, 4, 2);
    vis_AssocUni(a, 4, 7);
    EXPECT_EQ(All(a, 4), (std::vector<int>{2, 9, 7}));
    // 11 is neither the primary nor held, so Uni adds it at the head like Add.
    vis_AssocUni(a, 4, 11);
    EXPECT_EQ(All(a, 4), (std::vector<int>{2, 11, 9, 7}));
    // Index 3 had primary 0, so Uni sets the primary instead of adding a further value.
    vis_AssocUni(a, 3, 5);
    EXPECT_EQ(All(a, 3), (std::vector<int>{5}));
    // Adding beyond the count: the primary there is 0.
    vis_AssocAdd(a, 30, 1);
    EXPECT_EQ(a->count, 30);
    EXPECT_EQ(All(a, 30), (std::vector<int>{0, 1}));
    // All always reports the primary first, even when it is 0 and nothing further is held.
    EXPECT_EQ(All(a, 29), (std::vector<int>{0}));
    // Del drops only the further values and keeps the primary.
    vis_AssocDel(a, 4);
    EXPECT_EQ(All(a, 4), (std::vector<int>{2}));
    // Released nodes are reused.
    const int pool = a->poolsize;
    for (int i = 0; i < 3; ++i)
        vis_AssocAdd(a, 5, i);
    // Del freed the two nodes of index 4, so three new adds fit without growing the pool.
    EXPECT_EQ(a->poolsize, pool);
    // Index 5 lies below the count of 30 and was never set, so its primary is 0, followed by 2, 1,
    // 0, newest first.
    EXPECT_EQ(All(a, 5), (std::vector<int>{0, 2, 1, 0}));
    // Adding to an identity store keeps its values.
    vis_Assoc* b = vis_AssocBegin();
    for (int i = 1; i <= 300; ++i)
        vis_AssocSet(b, i, i);
    // Adding a further value turns the identity store into an array (16-bit, since values reach
    // 300), and all the identity values are kept.
    vis_AssocAdd(b, 200, -1);
    EXPECT_EQ(b->kind, VIS_ASSOC_SHORT);
    EXPECT_EQ(All(b, 200), (std::vector<int>{200, -1}));
    EXPECT_EQ(Get(b, 300), 300);
    // The pool grows past its first 256 nodes.
    for (int i = 0; i < 1000; ++i)
        vis_AssocAdd(b, 1 + i % 300, i);
    EXPECT_GE(b->poolsize, 1001);
    vis_AssocEnd(b);
    vis_AssocEnd(a);
    expectNoReport();
}

TEST_F(KitAssocTest, BadArgumentsAreReported)
{
    vis_Assoc* a = vis_AssocBegin();
    // Indices below 1 are refused for every write. The report names the function and the
    // arguments.
    vis_AssocSet(a, 0, 7);
    expectReport("vis_AssocSet", SYS_ERROR_VALUE, "index= 0, aid= 7");
    vis_AssocAdd(a, -2, 1);
    expectReport("vis_AssocAdd", SYS_ERROR_VALUE, "index= -2, aid= 1");
    vis_AssocUni(a, 0, 3);
    expectReport("vis_AssocUni", SYS_ERROR_VALUE, "index= 0, aid= 3");
    vis_AssocDef(a, -1);
    expectReport("vis_AssocDef", SYS_ERROR_VALUE, "nument= -1");
    // The store latches the last error code. The first query returns it and the second returns 0,
    // so querying clears it.
    EXPECT_EQ(vis_AssocError(a), SYS_ERROR_VALUE);
    // Reads at index 0 or below are not reported and give 0.
    EXPECT_EQ(vis_AssocError(a), 0);
    EXPECT_EQ(Get(a, 0), 0);
    EXPECT_EQ(Get(a, -5), 0);
    int num = 0;
    // Even a refused index counts its primary, so the number is 1.
    vis_AssocNum(a, -1, &num);
    EXPECT_EQ(num, 1);
    // Deleting past the count is accepted silently.
    vis_AssocDel(a, 99);
    vis_AssocEnd(a);
    expectNoReport();
}

// Random operations against a plain vector of primaries and lists of further values.
TEST_F(KitAssocTest, MatchesAPlainModelOnRandomOperations)
{
    // The fixed seed makes each failing round reproducible. Slot 0 of each model vector is unused,
    // matching one-based indices.
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        vis_Assoc* a = vis_AssocBegin();
        std::vector<int> primary(1, 0);
        std::vector<std::vector<int>> further(1);
        // Mirrors the store's count: any operation at a higher index extends both model vectors
        // with zero primaries and empty lists.
        auto grow = [&](int index) {
            if (index >= static_cast<int>(primary.size())) {
                primary.resize(index + 1, 0);
                further.resize(index + 1);
            }
        };
        // The span bounds the indices, and the pattern biases values toward the identity, a
        // constant, small values or wide values, so every form gets reached.
        const int span = 1 + static_cast<int>(random() % 400);
        const int pattern = static_cast<int>(random() % 4);
        auto value = [&](int index) {
            switch (pattern) {
            case 0: return index; // mostly the identity
            case 1: return 3;     // mostly one constant
            case 2: return static_cast<int>(random() % 200) - 100;
            default: return static_cast<int>(random() % 200000) - 100000;
            }
        };
        for (int op = 0; op < 600; ++op) {
            const int index = 1 + static_cast<int>(random() % span);
            const int r = static_cast<int>(random() % 100);
            if (r < 55) {
                // One set in ten draws a value up to 69999, forcing 32-bit arrays even in the
                // narrow patterns.
                const int v = random() % 10 == 0 ? static_cast<int>(random() % 70000) : value(index);
                vis_AssocSet(a, index, v);
                grow(index);
                primary[index] = v;
            } else if (r < 70) {
                const int v = value(index);
                vis_AssocAdd(a, index, v);
                grow(index);
                // Inserted at the front because the store lists further values newest first.
                further[index].insert(further[index].begin(), v);
            } else if (r < 80) {
                const int v = static_cast<int>(random() % 5);
                vis_AssocUni(a, index, v);
                grow(index);
                // Models Uni: a value held as primary or further value adds nothing, a zero
                // primary takes the value, and anything else is added at the head.
                bool held = primary[index] == v;
                for (int f : further[index])
                    held = held || f == v;
                if (primary[index] == 0)
                    primary[index] = v;
                else if (!held)
                    further[index].insert(further[index].begin(), v);
            } else if (r < 85) {
                vis_AssocDel(a, index);
                // Del may target an index the model has not grown to yet.
                if (index < static_cast<int>(further.size()))
                    further[index].clear();
            } else if (r < 87) {
                vis_AssocFit(a);
            } else if (r < 88) {
                std::vector<int> values(span);
                for (int i = 0; i < span; ++i)
                    values[i] = value(i + 1);
                vis_AssocSetArray(a, span, values.data());
                grow(span);
                // SetArray sets the count to span, so the model clears primaries beyond it.
                for (int i = 1; i < static_cast<int>(primary.size()); ++i)
                    primary[i] = i <= span ? values[i - 1] : 0;
            } else if (r < 89) {
                const int v = value(1);
                vis_AssocSetConst(a, span, v);
                grow(span);
                for (int i = 1; i < static_cast<int>(primary.size()); ++i)
                    primary[i] = i <= span ? v : 0;
            } else {
                // Check one entity.
                ASSERT_EQ(Get(a, index), index < static_cast<int>(primary.size()) ? primary[index] : 0);
            }
        }
        // Everything, and the form suits the values.
        const int n = static_cast<int>(primary.size()) + 3;
        // Reading three past the model's end checks that indices past the count read 0.
        std::vector<int> values(n);
        vis_AssocGetArray(a, n, values.data());
        int widest = VIS_ASSOC_CHAR;
        for (int i = 1; i < n; ++i) {
            // Only indices within both the model and the store's count carry values.
            const int want = i < static_cast<int>(primary.size()) && i <= a->count ? primary[i] : 0;
            ASSERT_EQ(values[i - 1], want) << i;
            if (i < static_cast<int>(primary.size())) {
                std::vector<int> all{primary[i]};
                all.insert(all.end(), further[i].begin(), further[i].end());
                ASSERT_EQ(All(a, i), all) << i;
                const int v = primary[i];
                // Ranks each primary by the narrowest array that can hold it: up to ±127, up to
                // ±32767, or wider.
                widest = std::max(widest, v >= -127 && v <= 127 ? 2 : v >= -32767 && v <= 32767 ? 3 : 4);
            }
        }
        // The width rule applies only to array forms; the constant and identity forms hold no
        // array.
        if (a->kind >= VIS_ASSOC_CHAR && a->kind <= VIS_ASSOC_INT) {
            EXPECT_GE(a->kind, widest);
        }
        vis_AssocEnd(a);
    }
    expectNoReport();
}

TEST_F(KitAssocTest, FailedAllocationsLeaveTheStoreWhole)
{
    EXPECT_TRUE(forEachAllocationFailure([this] {
        vis_Assoc* a = vis_AssocBegin();
        if (!a)
            return;
        vis_AssocDef(a, 10);
        for (int i = 1; i <= 40; ++i)
            vis_AssocSet(a, i, i * 1000);
        vis_AssocAdd(a, 50, 3);
        for (int i = 0; i < 300; ++i)
            vis_AssocAdd(a, 7, i);
        vis_AssocSet(a, 60, 1);
        const int values[3] = {1, 2, 3};
        vis_AssocSetArray(a, 3, values);
        vis_AssocSet(a, 70000, 70000);
        vis_AssocFit(a);
        // Whatever failed, what the store holds reads back without harm.
        std::vector<int> all(400);
        int num = 0;
        // Reading back the longest chain must work whatever operation failed; the buffer of 400
        // exceeds the 301 values index 7 can hold.
        vis_AssocAll(a, 7, &num, all.data());
        vis_AssocEnd(a);
        // Failed allocations may leave reports, which are discarded between runs.
        clearReports();
    }));
}

// ---------------------------------------------------------------------------------------

class KitCHashTest : public KitTest
{
};

// Same sentinel technique as All, for one element and one entry number.
std::vector<int> CAll(vis_CHash* h, int index, int no)
{
    int num = 0;
    vis_CHashNum(h, index, no, &num);
    std::vector<int> values(num + 1, -999);
    int got = -1;
    vis_CHashAll(h, index, no, &got, values.data());
    EXPECT_EQ(got, num);
    EXPECT_EQ(values[num], -999);
    values.resize(num);
    return values;
}

TEST_F(KitCHashTest, ChainsPerElement)
{
    vis_CHash* h = vis_CHashBegin();
    ASSERT_NE(h, nullptr);
    // Add appends to the element's chain in call order, so number 2 reads 10, then 20.
    vis_CHashAdd(h, 5, 2, 10);
    vis_CHashAdd(h, 5, 2, 20);
    vis_CHashAdd(h, 5, 1, 30);
    EXPECT_EQ(CAll(h, 5, 2), (std::vector<int>{10, 20}));
    EXPECT_EQ(CAll(h, 5, 1), (std::vector<int>{30}));
    EXPECT_EQ(CAll(h, 5, 3), std::vector<int>{});
    // Set overwrites the first entry with the same number, and leaves later ones.
    vis_CHashSet(h, 5, 2, 99);
    EXPECT_EQ(CAll(h, 5, 2), (std::vector<int>{99, 20}));
    // With no entry of that number, Set appends one.
    vis_CHashSet(h, 5, 4, 7);
    EXPECT_EQ(CAll(h, 5, 4), (std::vector<int>{7}));
    int v = -1;
    vis_CHashGet(h, 5, 2, &v);
    EXPECT_EQ(v, 99);
    // A number with no entry reads 0 through Get. All on the same element returns an empty list.
    vis_CHashGet(h, 5, 3, &v);
    EXPECT_EQ(v, 0);
    // An element without entries.
    vis_CHashGet(h, 6, 1, &v);
    EXPECT_EQ(v, 0);
    // An element with no chain at all reports a single 0, unlike a missing number on an element
    // that has entries.
    EXPECT_EQ(CAll(h, 6, 1), (std::vector<int>{0}));
    vis_CHashSet(h, 6, 3, -4);
    EXPECT_EQ(CAll(h, 6, 3), (std::vector<int>{-4}));
    // Five nodes so far: 10, 20, 30 and 7 on element 5, and -4 on element 6.
    EXPECT_EQ(h->nblocks, 1);
    // The 1025th node takes a second block.
    for (int i = 0; i < 1019; ++i)
        vis_CHashAdd(h, 1000 + i, 1, i);
    // 5 + 1019 = 1024 nodes still fit the first block.
    EXPECT_EQ(h->nblocks, 1);
    // The 1025th node needs a second block.
    vis_CHashAdd(h, 3, 1, 1);
    EXPECT_EQ(h->nblocks, 2);
    // Element 1500 was added at i = 500, with value 500.
    vis_CHashGet(h, 1500, 1, &v);
    EXPECT_EQ(v, 500);
    vis_CHashEnd(h);
    expectNoReport();
}

TEST_F(KitCHashTest, BadIndicesAreReportedByEachOperation)
{
    vis_CHash* h = vis_CHashBegin();
    int v = 0, n = 0;
    vis_CHashAdd(h, 0, 1, 5);
    expectReport("vis_CHashAdd", SYS_ERROR_VALUE, "index= 0, no= 1");
    vis_CHashSet(h, 1, 0, 5);
    expectReport("vis_CHashSet", SYS_ERROR_VALUE, "index= 1, no= 0");
    vis_CHashGet(h, -1, 1, &v);
    expectReport("vis_CHashGet", SYS_ERROR_VALUE, "index= -1, no= 1");
    vis_CHashNum(h, 1, -3, &n);
    expectReport("vis_CHashNum", SYS_ERROR_VALUE, "index= 1, no= -3");
    // Every operation checks both the index and the number, and rejects 0 in either.
    vis_CHashAll(h, 0, 0, &n, &v);
    expectReport("vis_CHashAll", SYS_ERROR_VALUE, "index= 0, no= 0");
    // The handle is also read through the generic object error query.
    EXPECT_EQ(vsy_ObjectError(h), SYS_ERROR_VALUE);
    vis_CHashEnd(h);
}

TEST_F(KitCHashTest, MatchesAMapOnRandomOperations)
{
    std::mt19937 random(5);
    vis_CHash* h = vis_CHashBegin();
    // Models each element's chain as (number, value) pairs in insertion order.
    std::map<int, std::vector<std::pair<int, int>>> model;
    for (int op = 0; op < 20000; ++op) {
        const int index = 1 + static_cast<int>(random() % 3000);
        const int no = 1 + static_cast<int>(random() % 6);
        const int value = static_cast<int>(random() % 1000);
        auto& chain = model[index];
        if (random() % 2) {
            vis_CHashAdd(h, index, no, value);
            chain.push_back({no, value});
        } else {
            vis_CHashSet(h, index, no, value);
            // Models Set: update the first pair with the number, else append.
            bool done = false;
            for (auto& node : chain)
                if (!done && node.first == no)
                    node.second = value, done = true;
            if (!done)
                chain.push_back({no, value});
        }
    }
    // Index 3001 is never touched, covering an element without a chain.
    for (int index = 1; index <= 3001; ++index) {
        for (int no = 1; no <= 6; ++no) {
            std::vector<int> want;
            const auto it = model.find(index);
            // An element without a chain reports {0}; one with entries reports only its matching
            // values, possibly none.
            if (it == model.end() || it->second.empty())
                want = {0};
            else
                for (const auto& node : it->second)
                    if (node.first == no)
                        want.push_back(node.second);
            ASSERT_EQ(CAll(h, index, no), want) << index << " " << no;
        }
    }
    vis_CHashEnd(h);
    expectNoReport();
}

// Runs 1500 adds across 40 elements, enough for a second node block, with each allocation failing
// in turn.
TEST_F(KitCHashTest, FailedAllocationsLeakNothing)
{
    EXPECT_TRUE(forEachAllocationFailure([this] {
        vis_CHash* h = vis_CHashBegin();
        if (!h)
            return;
        for (int i = 1; i <= 1500; ++i)
            vis_CHashAdd(h, i % 40 + 1, i % 3 + 1, i);
        int v = 0;
        vis_CHashGet(h, 2, 1, &v);
        vis_CHashEnd(h);
        clearReports();
    }));
}

} // namespace

} // namespace assoc_test
