/*
 * Tests the kit's system helpers: array growth with its capacity rule, hash sizes, heap sorts and
 * the order they give equal keys, binary search, copy and fill routines, type sizes, byte
 * swapping, and digit, flag and mask codes. The growth tests use the base fixture's allocation
 * controls: failAllocation makes the next allocation fail, and lastAllocationSize reads the size
 * requested. This lets capacities near INT_MAX be checked without allocating them. The sorts are
 * compared against a plain reference heap sort that carries a companion array of original indices,
 * which exposes the exact order of ties.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/system/vsy_System.h"
#include "kit/tests/KitTestSupport.h"

namespace system_test {

namespace {

// Adds nothing of its own; it gives these tests the base fixture's allocation and report controls.
class KitSystemTest : public KitTest
{
};

// Start capacity, requested index, and the capacity the growth rule must produce.
struct GrowCase
{
    int capacity;
    int n;
    int expected;
};

TEST_F(KitSystemTest, GrowIntsFollowsTheGrowthRule)
{
    const GrowCase cases[] = {
        {0, 5, 20000},            // min(60000, 20000)
        {20000, 20001, 40002},    // min(70001, 40002)
        {90000, 100000, 150000},  // min(150000, 200000)
        {600000, 600001, 660000}, // 1.1 * 600000 beats min(650001, 1200002)
        {0, 10000, 20000},
        {0, 70000, 120000},       // min(120000, 140000)
        {50, 20, 20},             // at or below the capacity: exactly n
        {50, 50, 50},
    };
    for (const GrowCase& c : cases) {
        int capacity = c.capacity;
        int* array = nullptr;
        int error = -1;
        vsy_GrowInts(c.n, &capacity, &array, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(capacity, c.expected) << c.capacity << " " << c.n;
        ASSERT_NE(array, nullptr);
        // The request is capacity + 1 entries, so index n is usable, since the capacity is never
        // below n.
        EXPECT_EQ(lastAllocationSize(), (static_cast<std::size_t>(c.expected) + 1) * sizeof(int));
        array[c.n] = 7; // index n is valid
        vsy_Free(array);
    }

    // A growth sequence keeps the contents and can shrink again.
    int capacity = 0;
    int* array = nullptr;
    int error = 0;
    // Index 5 is written once and must survive growth to 40002 and then a shrink.
    vsy_GrowInts(5, &capacity, &array, &error);
    array[5] = 55;
    vsy_GrowInts(20001, &capacity, &array, &error);
    EXPECT_EQ(capacity, 40002);
    EXPECT_EQ(array[5], 55);
    // A request below the capacity sets the capacity to exactly that index, 10 here, and index 5
    // lies inside, so it is kept.
    vsy_GrowInts(10, &capacity, &array, &error);
    EXPECT_EQ(capacity, 10);
    EXPECT_EQ(array[5], 55);

    // Near INT_MAX the capacity stops there (only the sizes are computed here).
    int bigCapacity = INT_MAX - 5;
    int* none = nullptr;
    // The allocation is made to fail, so only the requested size is checked. Here INT_MAX + 1
    // entries shows the capacity stopped at INT_MAX, and that the byte count, which is larger than
    // any int, is still right.
    failAllocation(1);
    vsy_GrowInts(INT_MAX - 4, &bigCapacity, &none, &error);
    EXPECT_EQ(lastAllocationSize(), (static_cast<std::size_t>(INT_MAX) + 1) * sizeof(int));

    // A failed growth keeps the array and its capacity.
    failAllocation(1);
    // After the failed request the error is a memory error, while capacity 10, the pointer and the
    // stored value stay as they were.
    vsy_GrowInts(50000, &capacity, &array, &error);
    EXPECT_EQ(error, SYS_ERROR_MEMORY);
    EXPECT_EQ(capacity, 10);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[5], 55);
    // A negative index is refused without touching anything.
    vsy_GrowInts(-1, &capacity, &array, &error);
    EXPECT_EQ(error, SYS_ERROR_VALUE);
    EXPECT_EQ(capacity, 10);
    vsy_Free(array);
}

TEST_F(KitSystemTest, GrowOtherArraysBySizeOfEntry)
{
    int capacity = 0;
    int error = -1;
    unsigned char* bits = nullptr;
    // Bits follow the same capacity rule, but the allocation is capacity / 8 + 1 bytes, so 20000
    // bits take 2501 bytes.
    vsy_GrowBits(5, &capacity, &bits, &error);
    EXPECT_EQ(capacity, 20000);
    EXPECT_EQ(lastAllocationSize(), 20000u / 8 + 1);
    failAllocation(1);
    vsy_GrowBits(30000, &capacity, &bits, &error);
    EXPECT_EQ(error, SYS_ERROR_MEMORY);
    EXPECT_EQ(capacity, 20000);
    EXPECT_NE(bits, nullptr);
    vsy_Free(bits);

    capacity = 3;
    char* chars = nullptr;
    // An index equal to capacity 3 keeps the capacity and allocates 4 bytes: one per char plus the
    // extra entry.
    vsy_GrowChars(3, &capacity, &chars, &error);
    EXPECT_EQ(lastAllocationSize(), 4u);
    failAllocation(1);
    vsy_GrowChars(30000, &capacity, &chars, &error);
    EXPECT_EQ(error, SYS_ERROR_MEMORY);
    EXPECT_EQ(capacity, 3);
    EXPECT_NE(chars, nullptr);
    vsy_Free(chars);

    capacity = 0;
    short* shorts = nullptr;
    // Shorts get capacity 20000 plus one entry at two bytes each, which is 40002 bytes.
    vsy_GrowShorts(1, &capacity, &shorts, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(lastAllocationSize(), 20001u * 2);
    vsy_Free(shorts);
}

TEST_F(KitSystemTest, HashGrowSizeIsAlwaysOdd)
{
    // The cases fit n times 1.5, cut to an integer, then raised to the next odd value: 12 gives 18
    // and then 19, 5 gives 7, and 0 gives 1. Results beyond the int range stop at INT_MAX, which
    // is odd.
    const int cases[][2] = {{10, 15}, {12, 19}, {5, 7}, {1, 1}, {0, 1}, {2, 3},
                            {2000000000, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        int size = -1;
        vsy_HashGrowSize(c[0], &size);
        EXPECT_EQ(size, c[1]) << c[0];
    }
}

// The heap sort exactly as the kit specifies it, written out plainly, to compare the order
// in which equal keys come out.
void ReferenceHeapSort(std::vector<int>& keys, std::vector<int>& comp)
{
    // Zero or one element is already sorted, and returning early also avoids the loop below, which
    // assumes at least two entries.
    const int n = static_cast<int>(keys.size());
    if (n <= 1)
        return;
    // One-based copies put the children of node i at 2i and 2i + 1. c moves together with a, so
    // each key's original index can be traced.
    std::vector<int> a(n + 1), c(n + 1);
    for (int i = 0; i < n; ++i) {
        a[i + 1] = keys[i];
        c[i + 1] = comp[i];
    }
    // l starts one past the last parent. The first phase sifts each parent from n / 2 down to 1 to
    // build a max heap; the second swaps the root to position r and shrinks the heap. For n = 5, l
    // starts at 3 and the first sift is from node 2.
    int l = n / 2 + 1, r = n;
    for (;;) {
        int t, tc;
        if (l > 1) {
            --l;
            t = a[l];
            tc = c[l];
        } else {
            t = a[r];
            tc = c[r];
            a[r] = a[1];
            c[r] = c[1];
            // Once the heap is down to one entry, the saved element goes to the front and the sort
            // ends.
            if (--r == 1) {
                a[1] = t;
                c[1] = tc;
                break;
            }
        }
        // Sift t down from l, with j as the left child. Only a child strictly greater than t moves
        // up, so a child equal to t stays below it. This fixes where equal keys end up.
        int i = l, j = 2 * l;
        while (j <= r) {
            // The right child is taken only when it is strictly greater, so between equal children
            // the left one moves up.
            if (j < r && a[j] < a[j + 1])
                ++j;
            if (t < a[j]) {
                a[i] = a[j];
                c[i] = c[j];
                i = j;
                j = 2 * j;
            } else {
                break;
            }
        }
        a[i] = t;
        c[i] = tc;
    }
    // Copy back to zero-based order so results compare directly with the kit sorts.
    for (int i = 0; i < n; ++i) {
        keys[i] = a[i + 1];
        comp[i] = c[i + 1];
    }
}

TEST_F(KitSystemTest, HeapSortsKeepTheClassicOrderOfEqualKeys)
{
    // A fixed seed makes every run check the same 200 inputs.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 300);
        std::vector<int> keys(n), comp(n);
        for (int i = 0; i < n; ++i) {
            // Keys from -6 to 5 over up to 300 entries give many ties. comp holds each entry's
            // original index, so the companion order shows where each equal key went.
            keys[i] = static_cast<int>(rng() % 12) - 6; // many ties
            comp[i] = i;
        }
        std::vector<int> k1 = keys, c1 = comp;
        ReferenceHeapSort(k1, c1);

        std::vector<int> k2 = keys, c2 = comp;
        vsy_SortIntWithInt(n, k2.data(), c2.data());
        // ASSERT ends the trial at the first difference, so the message names the n that broke the
        // tie order.
        ASSERT_EQ(k2, k1);
        ASSERT_EQ(c2, c1) << "tie order differs, n=" << n;

        std::vector<double> d(n);
        std::vector<int> c3 = comp;
        for (int i = 0; i < n; ++i)
            d[i] = keys[i] * 0.5;
        vsy_SortDoubleWithInt(n, d.data(), c3.data());
        ASSERT_EQ(c3, c1);

        // Texts whose byte order matches the keys' order.
        std::vector<std::string> texts(n);
        std::vector<char*> ptrs(n);
        for (int i = 0; i < n; ++i) {
            // Key -6 maps to 'a' and key 5 to 'l', each followed by 'x', so byte order equals key
            // order.
            texts[i] = std::string(1, static_cast<char>('a' + keys[i] + 6)) + "x";
            ptrs[i] = &texts[i][0];
        }
        std::vector<int> c4 = comp;
        vsy_SortStringWithInt(n, ptrs.data(), c4.data());
        ASSERT_EQ(c4, c1);

        std::vector<int> k5 = keys;
        vsy_SortInt(n, k5.data());
        ASSERT_EQ(k5, k1);
        // Converting the int keys to float keeps their order, so the float sort must match the
        // reference keys exactly.
        std::vector<float> f(keys.begin(), keys.end());
        vsy_SortFloat(n, f.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(f[i], static_cast<float>(k1[i]));
    }

    // Zero and one element: untouched.
    int one = 5, comp1 = 9;
    vsy_SortIntWithInt(1, &one, &comp1);
    vsy_SortIntWithInt(0, &one, &comp1);
    EXPECT_EQ(one, 5);
    EXPECT_EQ(comp1, 9);

    // Texts compare as unsigned bytes.
    char hi[] = "\xE9t";
    char lo[] = "zz";
    char* texts[] = {hi, lo};
    int c[] = {0, 1};
    // "hi" starts with byte 0xE9. As an unsigned byte that is above 'z', so "zz" with companion 1
    // must come first, where a signed char compare would put "hi" first.
    vsy_SortStringWithInt(2, texts, c);
    EXPECT_STREQ(texts[0], "zz");
    EXPECT_EQ(c[0], 1);
}

TEST_F(KitSystemTest, BinarySearch)
{
    const int values[] = {1, 3, 3, 7, 9, 12};
    // Found values give their index; missing ones give -1, whether below the range, between
    // entries or above it.
    const int cases[][2] = {{1, 0}, {7, 3}, {12, 5}, {0, -1}, {8, -1}, {13, -1}};
    for (const auto& c : cases) {
        int pos = 99;
        vsy_IntBinarySearch(6, values, c[0], &pos);
        EXPECT_EQ(pos, c[1]) << c[0];
    }
    int pos = 99;
    // 3 appears at indexes 1 and 2, so either one is accepted.
    vsy_IntBinarySearch(6, values, 3, &pos);
    EXPECT_TRUE(pos == 1 || pos == 2);
    // With zero entries the null array is not read, and the result is -1.
    vsy_IntBinarySearch(0, nullptr, 3, &pos);
    EXPECT_EQ(pos, -1);
}

TEST_F(KitSystemTest, CopyFillZeroAndTypeSizes)
{
    double d[] = {1e-38, -1e-40, 2e-37, -1.5, 0.0};
    float f[5];
    // 1e-38 and -1e-40 are below the smallest normal float and become 0, while 2e-37 is kept.
    vsy_DoubleToFloat(d, f, 5);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_FLOAT_EQ(f[2], 2e-37f);
    EXPECT_EQ(f[3], -1.5f);

    int r[] = {1, 2, 3, 4, 5};
    // Source and target may be the same array; reversing in place and into another array give the
    // same order.
    vsy_IntReverse(r, r, 5);
    EXPECT_EQ(std::vector<int>(r, r + 5), (std::vector<int>{5, 4, 3, 2, 1}));
    int r2[4] = {1, 2, 3, 4}, out[4];
    vsy_IntReverse(r2, out, 4);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{4, 3, 2, 1}));

    int ints[4] = {9, 9, 9, 9};
    vsy_IntFill(ints, 3, 7);
    EXPECT_EQ(ints[2], 7);
    EXPECT_EQ(ints[3], 9);
    // A negative count writes nothing, so ints[0] keeps its 7.
    vsy_IntFill(ints, -2, 1);
    EXPECT_EQ(ints[0], 7);
    vsy_IntZero(ints, 2);
    EXPECT_EQ(ints[1], 0);
    EXPECT_EQ(ints[2], 7);
    std::int64_t longs[2];
    vsy_LongFill(longs, 2, INT64_C(1) << 40);
    std::int64_t longs2[2] = {};
    vsy_LongCopy(longs, longs2, 2);
    EXPECT_EQ(longs2[1], INT64_C(1) << 40);

    // Groups of two values of the listed entities, in list order.
    const double source[] = {0, 1, 10, 11, 20, 21, 30, 31};
    const int positions[] = {3, 0, 2};
    double gathered[6] = {};
    // Each position p takes source[2p] and source[2p + 1], so entity 3's pair 30, 31 comes first,
    // then entity 0's pair and entity 2's pair.
    vsy_DoubleGather(2, source, 3, positions, gathered);
    EXPECT_EQ(std::vector<double>(gathered, gathered + 6), (std::vector<double>{30, 31, 0, 1, 20, 21}));

    struct TypeCase
    {
        int type;
        int size; // 0: no width
        int zeroed; // bytes TypeZero clears per value
    };
    // Types 5, 8, 9 and 10 have a width, but TypeZero leaves them alone. Types 0, 11 and -1 have
    // no width, so DataTypeSize leaves size at -5 and nothing is cleared.
    const TypeCase types[] = {{1, 4, 4}, {2, 4, 4}, {3, 4, 4}, {4, 8, 8}, {5, 1, 0},
                              {6, 8, 8}, {7, 16, 16}, {8, 8, 0}, {9, 2, 0}, {10, 8, 0},
                              {14, 3, 3}, {0, 0, 0}, {11, 0, 0}, {-1, 0, 0}};
    for (const TypeCase& t : types) {
        int size = -5;
        vsy_DataTypeSize(t.type, &size);
        EXPECT_EQ(size, t.size ? t.size : -5) << t.type;
        unsigned char buffer[40];
        std::memset(buffer, 0xAB, sizeof buffer);
        vsy_TypeZero(buffer, 2, t.type);
        int cleared = 0;
        // Counting the leading zero bytes in the 0xAB-filled buffer gives exactly what TypeZero
        // cleared for two values.
        while (cleared < 40 && buffer[cleared] == 0)
            ++cleared;
        EXPECT_EQ(cleared, 2 * t.zeroed) << t.type;
    }
}

TEST_F(KitSystemTest, ByteOrderAndSwaps)
{
    int order = -1;
    vsy_ByteOrder(&order);
    EXPECT_EQ(order, 1);

    unsigned char b[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Swap4 reverses each whole four-byte word within the 10 bytes, and Swap8 each whole
    // eight-byte word.
    vsy_Swap4(b, 10);
    const unsigned char e4[10] = {4, 3, 2, 1, 8, 7, 6, 5, 9, 10}; // partial word untouched
    EXPECT_EQ(0, std::memcmp(b, e4, 10));
    unsigned char c[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    vsy_Swap8(c, 10);
    const unsigned char e8[10] = {8, 7, 6, 5, 4, 3, 2, 1, 9, 10};
    EXPECT_EQ(0, std::memcmp(c, e8, 10));

    // NeedSwap reads the value as stored. 1 read with its bytes swapped is 0x01000000, so that
    // needs a swap and 1 does not. 0 reads the same either way and gives -1.
    EXPECT_EQ(vsy_IntNeedSwap(0x01000000), 1);
    EXPECT_EQ(vsy_IntNeedSwap(1), 0);
    EXPECT_EQ(vsy_IntNeedSwap(0), -1);
    EXPECT_EQ(vsy_IntNeedSwap(INT_MIN), 1);

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(vsy_DoubleNeedSwap(1.0), 0);
    EXPECT_EQ(vsy_DoubleNeedSwap(0.0), -1);
    EXPECT_EQ(vsy_DoubleNeedSwap(inf), 1);
    // Byte-reversed 1.0 and byte-reversed 123.5f are both flagged as needing a swap.
    double swappedOne = 1.0;
    vsy_Swap8(&swappedOne, 8);
    EXPECT_EQ(vsy_DoubleNeedSwap(swappedOne), 1);
    EXPECT_EQ(vsy_FloatNeedSwap(1.0f), 0);
    EXPECT_EQ(vsy_FloatNeedSwap(-0.0f), -1);
    float swappedF = 123.5f;
    vsy_Swap4(&swappedF, 4);
    EXPECT_EQ(vsy_FloatNeedSwap(swappedF), 1);

    EXPECT_EQ(vsy_DoubleNotFinite(inf), 1);
    EXPECT_EQ(vsy_DoubleNotFinite(std::nan("")), 1);
    EXPECT_EQ(vsy_DoubleNotFinite(1e308), 0);
    EXPECT_EQ(vsy_FloatNotFinite(std::numeric_limits<float>::infinity()), 1);
    EXPECT_EQ(vsy_FloatNotFinite(3e38f), 0);
}

TEST_F(KitSystemTest, DigitCodesFlagsAndMasks)
{
    int flags[7] = {9, 9, 9, 9, 9, 9, -1};
    // Each digit d of the code, from 1 to n, sets flags[d - 1]: 1230 sets flags 0 to 2, the 0
    // digit sets nothing, and the -1 sentinel after the flags stays.
    vsy_DigitsToFlags(6, 1230, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 7), (std::vector<int>{1, 1, 1, 0, 0, 0, -1}));
    int code = 0;
    // Back to digits in ascending order: flags 0 to 2 give 123, and flags 1 and 5 give 26.
    vsy_FlagsToDigits(6, flags, &code);
    EXPECT_EQ(code, 123);
    const int f26[6] = {0, 1, 0, 0, 0, 1};
    vsy_FlagsToDigits(6, f26, &code);
    EXPECT_EQ(code, 26);

    // Digits beyond the flags never write past them.
    int small[4] = {5, 5, 5, -1};
    // With 3 flags, digits 1 and 3 of 913 set flags 0 and 2, and 9 is beyond the flags and
    // ignored.
    vsy_DigitsToFlags(3, 913, small);
    EXPECT_EQ(std::vector<int>(small, small + 4), (std::vector<int>{1, 0, 1, -1}));
    // The flags are reset first. For -12, the digits 1 and 2 set flags 0 and 1, and flag 2 from
    // the last call is cleared.
    vsy_DigitsToFlags(3, -12, small);
    EXPECT_EQ(std::vector<int>(small, small + 3), (std::vector<int>{1, 1, 0}));

    int mask = 0;
    // With first argument 1, digit d sets bit n - d, so 123 gives bits 5, 4 and 3, which is 0x38.
    // With 0, digit d sets bit d - 1, so 246 gives bits 1, 3 and 5, which is 0x2A.
    vsy_DigitsToMask(1, 6, 123, &mask);
    EXPECT_EQ(mask, 0x38);
    vsy_DigitsToMask(0, 6, 246, &mask);
    EXPECT_EQ(mask, 0x2A);

    int ints[34];
    // Bit i of the mask goes to ints[i]: 0x80000005 has bits 0, 2 and 31 set, and ints[32] is 0.
    // IntsToBits then rebuilds the same mask.
    vsy_BitsToInts(34, static_cast<int>(0x80000005u), ints);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 0);
    EXPECT_EQ(ints[2], 1);
    EXPECT_EQ(ints[31], 1);
    EXPECT_EQ(ints[32], 0);
    vsy_IntsToBits(34, ints, &mask);
    EXPECT_EQ(static_cast<unsigned>(mask), 0x80000005u);
}

} // namespace

} // namespace system_test
