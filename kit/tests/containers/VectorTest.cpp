/*
 * Exercises the kit's integer, float, double and bit vectors through their C interface. Each test
 * creates a vector with Begin, drives it with Set, Get, Def, Expand, Append and the other calls,
 * then ends it. The KitTest fixture collects the error reports the vectors raise, and expectReport
 * and expectNoReport consume them in order. Growth is judged through the length, nbytes and capend
 * fields, and memory failures are forced with failAllocation. The last test checks the int and bit
 * vectors against std::map models under many random writes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "kit/containers/vsy_IntVec.h"
#include "kit/tests/KitTestSupport.h"

namespace vector_test {

namespace {

// Adds nothing to KitTest; the report and allocation hooks all come from there.
class KitVectorTest : public KitTest
{
};

TEST_F(KitVectorTest, IntVecGrowsOnSetAndReadsZeroElsewhere)
{
    // A fresh vector starts at first index 1 with no storage: length -1 and a null element
    // pointer.
    vsy_IntVec* v = vsy_IntVecBegin();
    EXPECT_EQ(v->first, 1);
    EXPECT_EQ(v->length, -1);
    EXPECT_EQ(vsy_IntVecPtr(v), nullptr);
    // The first Set sizes storage to exactly index+1 slots (0..5, length 6), not to a doubled
    // amount.
    vsy_IntVecSet(v, 5, 50);
    EXPECT_EQ(v->length, 6);
    int x = 9;
    // Unset slots, an index past the length and a negative index all read 0 without a report,
    // overwriting the preset 9.
    for (int i : {0, 3, 100, -4}) {
        vsy_IntVecGet(v, i, &x);
        EXPECT_EQ(x, 0) << i;
    }
    vsy_IntVecMaxIndex(v, &x);
    EXPECT_EQ(x, 5);

    // Def reserves indices 0..100 (length 101) and resets the max index to -1 until the next Set.
    vsy_IntVecDef(v, 100);
    EXPECT_EQ(v->length, 101);
    EXPECT_EQ(v->maxindex, -1);
    // Growth past the length doubles it: 101 becomes 202, and 300 is still beyond 202, so the next
    // step gives 404.
    vsy_IntVecSet(v, 101, 1);
    EXPECT_EQ(v->length, 202);
    vsy_IntVecSet(v, 300, 3);
    EXPECT_EQ(v->length, 404);
    vsy_IntVecGet(v, 300, &x);
    EXPECT_EQ(x, 3);
    vsy_IntVecGet(v, 250, &x);
    EXPECT_EQ(x, 0);

    // A vector defined for no element (length 0) grows to the index.
    vsy_IntVecDef(v, -1);
    // Def(-1) leaves length 0, and the next Set grows straight to index+1 (8 for index 7).
    EXPECT_EQ(v->length, 0);
    vsy_IntVecSet(v, 7, 70);
    EXPECT_EQ(v->length, 8);
    vsy_IntVecGet(v, 7, &x);
    EXPECT_EQ(x, 70);
    expectNoReport();
    vsy_IntVecEnd(v);
}

TEST_F(KitVectorTest, FirstIndexAppendCountAndInc)
{
    vsy_IntVec* v = vsy_IntVecBegin();
    // With first index 1, index 0 is refused as a value error naming the index, and the object's
    // error flag keeps that code.
    vsy_IntVecSet(v, 0, 1);
    expectReport("vsy_IntVecSet", SYS_ERROR_VALUE, "idx= 0");
    EXPECT_EQ(vsy_ObjectError(v), SYS_ERROR_VALUE);
    // Parameter type 1 with value 1 moves the first index to 0; any other value, 0 or 7 alike,
    // sets it back to 1.
    vsy_IntVecSetParami(v, 1, 1);
    EXPECT_EQ(v->first, 0);
    vsy_IntVecSet(v, 0, 1);
    expectNoReport();
    vsy_IntVecSetParami(v, 1, 0);
    EXPECT_EQ(v->first, 1);
    vsy_IntVecSetParami(v, 1, 1);
    vsy_IntVecSetParami(v, 1, 7);
    EXPECT_EQ(v->first, 1);
    // Parameter type 2 is unknown and is refused as an enum error.
    vsy_IntVecSetParami(v, 2, 1);
    expectReport("vsy_IntVecSetParami", SYS_ERROR_ENUM, "type= 2");
    vsy_IntVecEnd(v);

    v = vsy_IntVecBegin();
    // Append on an empty vector writes at the first index, 1.
    vsy_IntVecAppend(v, 11);
    int x = 0;
    vsy_IntVecGet(v, 1, &x);
    EXPECT_EQ(x, 11);
    vsy_IntVecSet(v, 9, 9);
    // Append writes one past the max index, so after index 9 it lands at 10.
    vsy_IntVecAppend(v, 10);
    vsy_IntVecMaxIndex(v, &x);
    EXPECT_EQ(x, 10);
    vsy_IntVecDef(v, 3);
    vsy_IntVecSet(v, 1, 1);
    vsy_IntVecSet(v, 2, 0);
    vsy_IntVecSet(v, 3, 3);
    // Count counts only nonzero values: of 1, 0 and 3 at indices 1 to 3, that is 2.
    vsy_IntVecCount(v, &x);
    EXPECT_EQ(x, 2);
    // Inc adds to the stored value and grows the vector when needed, so index 6 goes from 0 to -2.
    vsy_IntVecInc(v, 2, 5);
    vsy_IntVecInc(v, 6, -2);
    vsy_IntVecGet(v, 2, &x);
    EXPECT_EQ(x, 5);
    vsy_IntVecGet(v, 6, &x);
    EXPECT_EQ(x, -2);
    vsy_IntVecSet(v, 2, INT_MAX);
    vsy_IntVecInc(v, 2, 1); // wraps instead of overflowing
    vsy_IntVecGet(v, 2, &x);
    EXPECT_EQ(x, INT_MIN);

    int* p = nullptr;
    // GetPtr hands out the same base pointer as Ptr, and element 0 of it is the first index.
    vsy_IntVecGetPtr(v, &p);
    EXPECT_EQ(p, vsy_IntVecPtr(v));
    EXPECT_EQ(p[0], 1); // the element at the first index
    // Clear zeroes the values and resets the max index to -1 but keeps the storage, length 8.
    vsy_IntVecClear(v);
    vsy_IntVecMaxIndex(v, &x);
    EXPECT_EQ(x, -1);
    vsy_IntVecGet(v, 1, &x);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(v->length, 8);

    // Expand doubles until the index fits: 8 to 16 is too short for 20, so 32; it leaves the max
    // index alone.
    vsy_IntVecExpand(v, 20);
    EXPECT_EQ(v->length, 32);
    vsy_IntVecExpand(v, 5); // already addressable
    EXPECT_EQ(v->length, 32);
    vsy_IntVecMaxIndex(v, &x);
    EXPECT_EQ(x, -1);
    expectNoReport();
    vsy_IntVecEnd(v);
}

TEST_F(KitVectorTest, CopyAndEquality)
{
    vsy_IntVec* a = vsy_IntVecBegin();
    vsy_IntVec* b = vsy_IntVecBegin();
    for (int i = 1; i <= 5; ++i) {
        vsy_IntVecSet(a, i, i * i);
        vsy_IntVecSet(b, i, i * i);
    }
    int flag = 0;
    // IsEqual writes 1 for matching contents and 0 otherwise.
    vsy_IntVecIsEqual(a, b, &flag);
    EXPECT_EQ(flag, 1);
    // For int vectors, one extra zero at index 6 already breaks equality, unlike the double
    // vectors below.
    vsy_IntVecSet(b, 6, 0);
    vsy_IntVecIsEqual(a, b, &flag);
    EXPECT_EQ(flag, 0);
    // Copying a vector onto itself leaves its contents, and the max index stays 5.
    vsy_IntVecCopy(a, a);
    vsy_IntVecMaxIndex(a, &flag);
    EXPECT_EQ(flag, 5);
    vsy_IntVecCopy(a, b);
    vsy_IntVecIsEqual(a, b, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(a->length, b->length);
    // Equality also compares the first index, so moving b's first index to 0 makes the two differ.
    vsy_IntVecSetParami(b, 1, 1);
    vsy_IntVecIsEqual(a, b, &flag);
    EXPECT_EQ(flag, 0);
    vsy_IntVecEnd(a);
    vsy_IntVecEnd(b);

    vsy_DblVec* x = vsy_DblVecBegin();
    vsy_DblVec* y = vsy_DblVecBegin();
    for (int i = 1; i <= 5; ++i) {
        vsy_DblVecSet(x, i, i * 0.5);
        vsy_DblVecSet(y, i, i * 0.5);
    }
    vsy_DblVecSet(y, 6, 0.0);
    vsy_DblVecEqual(x, y, &flag);
    EXPECT_EQ(flag, 1); // zeros beyond the shorter count as equal
    vsy_DblVecSet(y, 8, 1.0);
    vsy_DblVecEqual(x, y, &flag);
    EXPECT_EQ(flag, 0);
    vsy_DblVecCopy(x, y);
    vsy_DblVecEqual(x, y, &flag);
    EXPECT_EQ(flag, 1);
    // NaN never compares equal, so matching NaN entries make the vectors unequal.
    vsy_DblVecSet(x, 2, std::nan(""));
    vsy_DblVecSet(y, 2, std::nan(""));
    vsy_DblVecEqual(x, y, &flag);
    EXPECT_EQ(flag, 0);
    double* arr = nullptr;
    // arr[0] is the first index 1, which holds 1 * 0.5.
    vsy_DblVecGetArray(x, &arr);
    EXPECT_EQ(arr, vsy_DblVecArray(x));
    EXPECT_EQ(arr[0], 0.5);
    vsy_DblVecSetParami(y, 1, 1);
    vsy_DblVecEqual(x, y, &flag);
    EXPECT_EQ(flag, 0);
    vsy_DblVecEnd(x);
    vsy_DblVecEnd(y);
}

TEST_F(KitVectorTest, FloatAndDoubleVectorsShareTheDesign)
{
    vsy_FltVec* f = vsy_FltVecBegin();
    // Appends fill indices 1 and 2, so Ptr()[1] is index 2.
    vsy_FltVecAppend(f, 1.5f);
    vsy_FltVecAppend(f, 2.5f);
    float x = 0;
    vsy_FltVecGet(f, 2, &x);
    EXPECT_EQ(x, 2.5f);
    vsy_FltVecGet(f, 0, &x);
    EXPECT_EQ(x, 0.0f);
    int m = 0;
    vsy_FltVecMaxIndex(f, &m);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(vsy_FltVecPtr(f)[1], 2.5f);
    // A negative index is refused with a report naming it.
    vsy_FltVecSet(f, -1, 1.0f);
    expectReport("vsy_FltVecSet", SYS_ERROR_VALUE, "idx= -1");
    vsy_FltVecSetParami(f, 3, 0);
    expectReport("vsy_FltVecSetParami", SYS_ERROR_ENUM, "type= 3");
    vsy_FltVecClear(f);
    vsy_FltVecGet(f, 2, &x);
    EXPECT_EQ(x, 0.0f);
    vsy_FltVecEnd(f);

    vsy_DblVec* d = vsy_DblVecBegin();
    // With first index 0, Append starts at index 0.
    vsy_DblVecSetParami(d, 1, 1);
    vsy_DblVecAppend(d, 4.0);
    double y = 0;
    vsy_DblVecGet(d, 0, &y);
    EXPECT_EQ(y, 4.0);
    // Def(2) gives length 3, and Set at index 3 doubles that to 6.
    vsy_DblVecDef(d, 2);
    vsy_DblVecSet(d, 3, 1.0);
    EXPECT_EQ(d->length, 6);
    vsy_DblVecEnd(d);
}

TEST_F(KitVectorTest, MemoryFailuresAndLimits)
{
    vsy_IntVec* v = vsy_IntVecBegin();
    // failAllocation(1) makes the next allocation fail; Def reports and leaves the vector empty,
    // with length 0 and null elements.
    failAllocation(1);
    vsy_IntVecDef(v, 10);
    expectReport("vsy_IntVecDef", SYS_ERROR_MEMORY, "Malloc vec");
    EXPECT_EQ(v->length, 0);
    EXPECT_EQ(v->elements, nullptr);

    // Set 3 allocates exactly 4 slots; the failing growth to 50 reports twice, from the inner
    // Expand and then from Set, and the old storage and value survive.
    vsy_IntVecSet(v, 3, 3);
    failAllocation(1);
    vsy_IntVecSet(v, 50, 5);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_IntVec_Expand");
    EXPECT_EQ(reports()[0].detail, "Realloc vec");
    EXPECT_EQ(reports()[1].name, "vsy_IntVecSet");
    EXPECT_EQ(reports()[1].detail, "Realloc vec");
    clearReports();
    int x = 0;
    vsy_IntVecGet(v, 3, &x);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(v->length, 4);

    // Index INT_MAX cannot be addressed: the memory error without an allocation.
    const std::size_t before = allocationCount();
    // Two reports again, and the allocation count is unchanged.
    vsy_IntVecSet(v, INT_MAX, 1);
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(reports().size(), 2u);
    clearReports();
    failAllocation(1);
    // A failing Expand also reports twice, with the second report from the public
    // vsy_IntVecExpand.
    vsy_IntVecExpand(v, 9);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1].name, "vsy_IntVecExpand");
    clearReports();
    vsy_IntVecEnd(v);

    vsy_DblVec* d = vsy_DblVecBegin();
    failAllocation(1);
    // A double vector's first Set sizes its storage through DblVecDef, so a failed allocation
    // reports from Def first, then from Set.
    vsy_DblVecSet(d, 2, 1.0);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_DblVecDef");
    EXPECT_EQ(reports()[1].name, "vsy_DblVecSet");
    clearReports();
    vsy_DblVecEnd(d);

    failAllocation(1);
    // Each Begin returns null on allocation failure and reports under its class name.
    EXPECT_EQ(vsy_IntVecBegin(), nullptr);
    expectReport("IntVec", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_FltVecBegin(), nullptr);
    expectReport("FltVec", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_DblVecBegin(), nullptr);
    expectReport("DblVec", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_BitVecBegin(), nullptr);
    expectReport("BitVec", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitVectorTest, BitVectorSizingAndBits)
{
    vsy_BitVec* b = vsy_BitVecBegin();
    int bit = 1;
    // Before any Def, every bit reads 0.
    vsy_BitVecGet(b, 0, &bit);
    EXPECT_EQ(bit, 0);
    // Def(0) takes one byte: bits 0..7 can be stored (capend 7), and only bit 0 is defined (defend
    // 0).
    vsy_BitVecDef(b, 0);
    EXPECT_EQ(b->nbytes, 1);
    EXPECT_EQ(b->capend, 7);
    EXPECT_EQ(b->defend, 0);
    b->bytes[0] = 0xFF; // beyond the defined end nothing is read
    vsy_BitVecGet(b, 5, &bit);
    EXPECT_EQ(bit, 0);
    b->bytes[0] = 0;
    // Bit i lives in byte i/8 at bit i%8 counted from the low end, so bit 5 is 0x20.
    vsy_BitVecSet(b, 5, 1);
    vsy_BitVecGet(b, 5, &bit);
    EXPECT_EQ(bit, 1);
    EXPECT_EQ(b->bytes[0], 0x20);
    vsy_BitVecSet(b, 5, 0);
    vsy_BitVecGet(b, 5, &bit);
    EXPECT_EQ(bit, 0);

    // Def(10) needs 2 bytes, so capend is 15.
    vsy_BitVecDef(b, 10);
    EXPECT_EQ(b->nbytes, 2);
    EXPECT_EQ(b->capend, 15);
    // Setting bit 20 doubles 2 bytes to 4 (capend 31) and moves defend to 20.
    vsy_BitVecSet(b, 20, 1);
    EXPECT_EQ(b->nbytes, 4);
    EXPECT_EQ(b->capend, 31);
    EXPECT_EQ(b->defend, 20);
    vsy_BitVecSet(b, 3, 1);
    // Clear zeroes the bits but keeps defend.
    vsy_BitVecClear(b);
    vsy_BitVecGet(b, 20, &bit);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(b->defend, 20);
    // A negative Get quietly reads 0, while a negative Set is reported.
    vsy_BitVecGet(b, -1, &bit);
    EXPECT_EQ(bit, 0);
    vsy_BitVecSet(b, -2, 1);
    expectReport("vsy_BitVecSet", SYS_ERROR_VALUE, "idx= -2");
    // A failed growth reports from the inner expand with the requested length and then from Set,
    // and the capacity stays at 31.
    failAllocation(1);
    vsy_BitVecSet(b, 1000, 1);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_BitVec_Expand");
    EXPECT_EQ(reports()[0].detail, "reqlen= 1000");
    EXPECT_EQ(reports()[1].detail, "idx= 1000");
    clearReports();
    EXPECT_EQ(b->capend, 31);
    vsy_BitVecEnd(b);

    // Without Def the first Set sizes the bytes for its bit.
    b = vsy_BitVecBegin();
    // Without Def, bit 17 needs exactly 3 bytes.
    vsy_BitVecSet(b, 17, 1);
    EXPECT_EQ(b->nbytes, 3);
    EXPECT_EQ(b->defend, 17);
    failAllocation(1);
    // A failed Def leaves no capacity (capend -1), and reads still give 0.
    vsy_BitVecDef(b, 40);
    expectReport("vsy_BitVecDef", SYS_ERROR_MEMORY, "len= 40");
    EXPECT_EQ(b->capend, -1);
    vsy_BitVecGet(b, 3, &bit);
    EXPECT_EQ(bit, 0);
    vsy_BitVecEnd(b);
}

TEST_F(KitVectorTest, AgreeWithAMapUnderRandomSets)
{
    // The fixed seed makes the run repeat exactly.
    std::mt19937 rng(17);
    vsy_IntVec* v = vsy_IntVecBegin();
    vsy_BitVec* b = vsy_BitVecBegin();
    std::map<int, int> model;
    std::map<int, int> bits;
    for (int step = 0; step < 20000; ++step) {
        // The first 10000 steps reuse indices 1..100, and later steps reach up to 5000, forcing
        // repeated growth. Probes cover 0..5999, so they include index 0 and indices past the max.
        const int index = 1 + static_cast<int>(rng() % (step < 10000 ? 100 : 5000));
        const int value = static_cast<int>(rng() % 5);
        vsy_IntVecSet(v, index, value);
        model[index] = value;
        // The bit vector stores the low bit of each value, mirrored in the bits map.
        vsy_BitVecSet(b, index, value & 1);
        bits[index] = value & 1;
        const int probe = static_cast<int>(rng() % 6000);
        int x = -1;
        vsy_IntVecGet(v, probe, &x);
        auto it = model.find(probe);
        // ASSERT stops at the first mismatch instead of flooding 20000 failures.
        ASSERT_EQ(x, it == model.end() ? 0 : it->second);
        vsy_BitVecGet(b, probe, &x);
        auto jt = bits.find(probe);
        ASSERT_EQ(x, jt == bits.end() ? 0 : jt->second);
    }
    int count = 0;
    vsy_IntVecCount(v, &count);
    int nonZero = 0;
    for (const auto& e : model)
        nonZero += e.second != 0;
    EXPECT_EQ(count, nonZero);
    vsy_IntVecMaxIndex(v, &count);
    // The max index must equal the largest key ever set, the last key of the map.
    EXPECT_EQ(count, model.rbegin()->first);
    expectNoReport();
    vsy_IntVecEnd(v);
    vsy_BitVecEnd(b);
}

} // namespace

} // namespace vector_test
