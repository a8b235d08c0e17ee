/*
 * Tests the typed arrays built on WqOArray (int, float, real, ubyte) and WqIntArrayIndex. Each
 * array keeps a count, a capacity and a grow-by, where -1 picks the automatic step of capacity / 8
 * clamped to [4, 1024]. The exact capacities are pinned here, so any change to the growth rule
 * fails a test. The buffers tested include owned storage, borrowed external data, and pieces
 * shared through a shared_ptr owner; growing or copying a borrowed or shared array moves it into
 * storage of its own. Several tests pass an array or a pointer into its own buffer as the source.
 */
#include "LibUnstructGrid/storage/WqOArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace wq_o_array_test {

namespace {

std::vector<int> Values(const WqIntArray& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetCount());
}

WqIntArray Make(std::initializer_list<int> v)
{
    WqIntArray a;
    for (int x : v)
        a.Add(x);
    return a;
}

} // namespace

TEST(WqIntArray, GrowthRuleTable)
{
    // Capacity after appending the k-th element (automatic step: capacity / 8 in [4, 1024]).
    struct Case {
        int adds, capacity;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {12, 12}, {13, 16}, {17, 20}, {41, 45}};
    for (const auto& c : cases) {
        WqIntArray a;
        for (int i = 0; i < c.adds; ++i)
            ASSERT_TRUE(a.Add(i));
        EXPECT_EQ(a.GetCount(), c.adds);
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.adds << " adds";
    }
    // From capacity 100 the next growth gives 112; beyond 8192 the step stays 1024.
    struct Step {
        int capacity, next;
    } steps[] = {{100, 112}, {8192, 9216}, {20000, 21024}, {31, 35}};
    for (const auto& s : steps) {
        WqIntArray a;
        // Alloc with true sets the count to the capacity, so the next Add must grow.
        ASSERT_TRUE(a.Alloc(s.capacity, -1, true));
        ASSERT_TRUE(a.Add(1));
        EXPECT_EQ(a.GetCapacity(), s.next) << s.capacity;
    }
    WqIntArray g;
    // A fixed grow-by of 9 makes ten adds grow to 9 and then to 18.
    g.SetGrowBy(9);
    for (int i = 0; i < 10; ++i)
        g.Add(i);
    EXPECT_EQ(g.GetCapacity(), 18);
    // A grow-by of 0 still makes room for the element.
    WqIntArray z;
    z.SetGrowBy(0);
    ASSERT_TRUE(z.Add(5));
    EXPECT_EQ(z.GetCapacity(), 1);
    EXPECT_EQ(z[0], 5);
}

TEST(WqIntArray, SetAtGrowsAndZeroFills)
{
    WqIntArray a;
    // Setting past the end gives count index + 1 = 11 and capacity index + step = 14. The gap and
    // the spare slots are zero.
    ASSERT_TRUE(a.SetAt(10, 1));
    EXPECT_EQ(a.GetCount(), 11);
    EXPECT_EQ(a.GetCapacity(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(a[i], i == 10 ? 1 : 0);
}

TEST(WqIntArray, SetAtRefusesHugeOrNegativeIndex)
{
    WqIntArray a;
    a.Add(3);
    // Every refused index leaves the array untouched: count 1, capacity 4, value 3.
    EXPECT_FALSE(a.SetAt(-1, 1));
    EXPECT_FALSE(a.SetAt(INT_MAX, 1));
    EXPECT_FALSE(a.SetAt(INT_MAX - 3, 1));  // index + step leaves the 32-bit range
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetCapacity(), 4);
    EXPECT_EQ(a[0], 3);
}

TEST(WqIntArray, AllocResizeAndSetAll)
{
    WqIntArray a;
    // With false, Alloc reserves 5 slots but keeps count 0. SetAll fills the whole capacity, so
    // SetCount(5) exposes 7s.
    ASSERT_TRUE(a.Alloc(5, -1, true));
    a.SetAll(0);
    EXPECT_EQ(Values(a), (std::vector<int>(5, 0)));
    WqIntArray b;
    ASSERT_TRUE(b.Alloc(5, -1, false));
    EXPECT_EQ(b.GetCount(), 0);
    b.SetAll(7);
    b.SetCount(5);
    EXPECT_EQ(Values(b), (std::vector<int>(5, 7)));

    WqIntArray c = Make({1, 2, 3});
    // Resize to 8 raises the capacity without changing the count. Resize(-1) shrinks the capacity
    // to the count, a size below the count truncates, and 0 frees the buffer.
    c.Resize(8, -1, false);
    EXPECT_EQ(c.GetCapacity(), 8);
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c[7], 0);  // new slots zero-filled
    ASSERT_TRUE(c.Resize(-1, -1, false));
    EXPECT_EQ(c.GetCapacity(), 3);
    EXPECT_EQ(Values(c), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(c.Resize(2, -1, false));
    EXPECT_EQ(Values(c), (std::vector<int>{1, 2}));
    ASSERT_TRUE(c.Resize(2, -1, true));
    ASSERT_TRUE(c.Resize(0));
    EXPECT_EQ(c.GetCapacity(), 0);
    EXPECT_EQ(c.GetData(), nullptr);
}

TEST(WqIntArray, CopyCoversWholeCapacity)
{
    WqIntArray a;
    a.Alloc(4, 6, false);
    a.SetAll(9);
    a.SetCount(2);
    // A copy duplicates the whole capacity, including b[3] beyond the count, and the grow-by, into
    // a buffer of its own.
    WqIntArray b(a);
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.GetCapacity(), 4);
    EXPECT_EQ(b.GetGrowBy(), 6);
    EXPECT_EQ(b[3], 9);
    EXPECT_NE(b.GetData(), a.GetData());
    WqIntArray empty;
    // Assigning an empty array frees the storage.
    b = empty;
    EXPECT_EQ(b.GetCapacity(), 0);
    b = b;  // self-assignment keeps the array
    a = a;
    EXPECT_EQ(a.GetCapacity(), 4);
}

TEST(WqIntArray, EightValueConstructor)
{
    WqIntArray one(5);
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetCapacity(), 1);
    EXPECT_EQ(one.GetGrowBy(), 9);
    // The INT_MAX argument is left out, giving {1, 2, 4}.
    WqIntArray three(1, 2, INT_MAX, 4);
    EXPECT_EQ(Values(three), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(three.GetCapacity(), 10);
}

TEST(WqIntArray, ReleaseAndExternalData)
{
    WqIntArray a = Make({1, 2});
    // ReleaseData hands the buffer to the caller, who must free it with FreeBuffer. The array is
    // left empty.
    int* p = a.ReleaseData();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(p[1], 2);
    WqArray::FreeBuffer(p);

    int buffer[3] = {4, 5, 6};
    WqIntArray e;
    // The array borrows the buffer. A copy gets storage of its own, growing copies into new
    // storage and leaves the buffer as it was, and Free does not free the borrowed memory.
    e.SetExternalData(buffer, 3);
    EXPECT_TRUE(e.IsExternal());
    WqIntArray copy(e);
    EXPECT_FALSE(copy.IsExternal());
    EXPECT_EQ(Values(copy), (std::vector<int>{4, 5, 6}));
    // Growing an external array moves the contents into storage of its own.
    ASSERT_TRUE(e.Add(7));
    EXPECT_FALSE(e.IsExternal());
    EXPECT_EQ(Values(e), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(buffer[2], 6);
    e.SetExternalData(buffer, 3);
    e.Free();  // must not free the borrowed buffer
    EXPECT_EQ(buffer[0], 4);
}

// Arrays sharing pieces of one buffer: each reads and writes its piece in place, the buffer
// goes when the last of them lets go (freed, grown, swapped away), never before.
TEST(WqFloatArray, SharedPiecesKeepTheirBufferAlive)
{
    int frees = 0;
    auto* buffer = static_cast<float*>(std::malloc(6 * sizeof(float)));
    for (int i = 0; i < 6; ++i)
        buffer[i] = static_cast<float>(i);
    std::shared_ptr<void> owner(buffer, [&frees](void* p) {
        ++frees;
        std::free(p);
    });
    WqFloatArray first, second, grown;
    first.ShareData(buffer, 2, owner);
    second.ShareData(buffer + 2, 3, owner);
    grown.ShareData(buffer + 5, 1, owner);
    // After the reset, only the three arrays keep the buffer alive.
    owner.reset();
    EXPECT_TRUE(first.IsShared() && first.IsExternal());
    second[0] = 20.0f;  // written in place
    EXPECT_EQ(buffer[2], 20.0f);

    // Growing copies the piece into storage of its own and lets go of the buffer.
    ASSERT_TRUE(grown.Add(6.0f));
    EXPECT_FALSE(grown.IsShared());
    EXPECT_EQ(grown[0], 5.0f);
    EXPECT_EQ(grown[1], 6.0f);

    // A taker that swaps the array into its own holds the buffer from then on.
    WqFloatArray taker;
    // Swap moves the shared state to taker, so the buffer is freed only when taker frees, as the
    // frees count of 1 shows.
    taker.Swap(first);
    EXPECT_FALSE(first.IsShared());
    EXPECT_TRUE(taker.IsShared());
    first.Free();
    second.Free();
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(taker[1], 1.0f);
    taker.Free();
    EXPECT_EQ(frees, 1);
}

TEST(WqIntArray, SetValuesAndSequence)
{
    WqIntArray a;
    const int src[] = {1, 2, 3};
    // Values are written from index 2, with the gap zero-filled, and the capacity matches the
    // count exactly.
    ASSERT_TRUE(a.SetValues(src, 3, 2));
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a.GetCapacity(), 5);  // exact, no step
    EXPECT_EQ(Values(a), (std::vector<int>{0, 0, 1, 2, 3}));
    const int over[] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(a.SetValues(over, 5, 0));  // whole array overwritten straight
    EXPECT_EQ(Values(a), (std::vector<int>{9, 8, 7, 6, 5}));
    // A null source or a negative start fails.
    EXPECT_FALSE(a.SetValues(nullptr, 2, 0));
    EXPECT_FALSE(a.SetValues(src, 2, -1));

    WqIntArray b;
    // The arguments are the source, a count of -1 meaning the rest, the destination index and the
    // source index, so copying from index 3 of {9, 8, 7, 6, 5} gives {6, 5}. A count of 4 from
    // index 3 runs past the source and fails.
    ASSERT_TRUE(b.SetValuesFromArray(a, -1, 0, 3));
    EXPECT_EQ(Values(b), (std::vector<int>{6, 5}));
    EXPECT_FALSE(b.SetValuesFromArray(a, 4, 0, 3));  // beyond the source

    WqIntArray s;
    // SetSequence fills count values counting up from the first, with exact capacity.
    ASSERT_TRUE(s.SetSequence(4, 10));
    EXPECT_EQ(Values(s), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(s.GetCapacity(), 4);
}

TEST(WqIntArray, CopiesFromItselfWhileGrowing)
{
    WqIntArray a = Make({1, 2, 3, 4});
    // The array is its own source, so its values must be read before the buffer is reallocated.
    ASSERT_TRUE(a.SetValuesFromArray(a, -1, 4, 0));  // grows past the old buffer
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    ASSERT_TRUE(a.AddArrayNoGrow(a));
    EXPECT_EQ(a.GetCount(), 16);
    EXPECT_EQ(a[15], 4);
    // A pointer into the array's own buffer stays a valid source while the array grows, copying 2
    // and 3 to the end.
    ASSERT_TRUE(a.AddValuesNoGrow(a.GetData() + 1, 2));
    EXPECT_EQ(a[16], 2);
    EXPECT_EQ(a[17], 3);
    // The value passed is a reference into the array, and the result 3 shows it is read before the
    // shift.
    ASSERT_TRUE(a.InsertAt(0, a[17]));
    EXPECT_EQ(a[0], 3);
}

TEST(WqIntArray, AddArrayInsertRemove)
{
    WqIntArray a = Make({1, 2, 3, 4});
    WqIntArray b = Make({5, 6});
    ASSERT_TRUE(a.AddArray(b));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(a.GetCapacity(), 10);  // count + other.count + step (4)
    ASSERT_TRUE(a.AddArray(a));      // appending itself
    EXPECT_EQ(a.GetCount(), 12);
    EXPECT_EQ(a[11], 6);

    WqIntArray c;
    // Alloc(2) gives only two slots, so the second NoGrow append has to grow.
    c.Alloc(2);
    ASSERT_TRUE(c.AddArrayNoGrow(b));
    ASSERT_TRUE(c.AddValuesNoGrow(b.GetData(), 2));  // undersized: grows instead of overrunning
    EXPECT_EQ(Values(c), (std::vector<int>{5, 6, 5, 6}));

    WqIntArray d = Make({1, 3});
    ASSERT_TRUE(d.InsertAt(1, 2));
    ASSERT_TRUE(d.InsertAt(3, 4));
    ASSERT_TRUE(d.InsertAt(0, 0));
    // Inserting at the count appends, but an index past the count fails.
    EXPECT_FALSE(d.InsertAt(7, 0));
    EXPECT_EQ(Values(d), (std::vector<int>{0, 1, 2, 3, 4}));
    // Remove(index, count) removes count elements, and with only an index it removes from there to
    // the end. An index past the end does nothing.
    d.Remove(1, 2);
    EXPECT_EQ(Values(d), (std::vector<int>{0, 3, 4}));
    d.Remove(1);
    EXPECT_EQ(Values(d), (std::vector<int>{0}));
    d.Remove(5, 1);
    EXPECT_EQ(d.GetCount(), 1);
}

TEST(WqIntArray, FindAndUnique)
{
    WqIntArray a = Make({2, 1, 2});
    // The arguments are the value, the start and the direction. Start -1 going backward begins at
    // the end; from 1, forward finds 2 and backward finds 0. A value not found gives -1.
    EXPECT_EQ(a.Find(2, -1, false), 2);
    EXPECT_EQ(a.Find(4, 0, true), -1);
    EXPECT_EQ(a.Find(2, 1, true), 2);
    EXPECT_EQ(a.Find(2, 1, false), 0);
    EXPECT_EQ(WqIntArray().Find(1, 0, true), -1);
    bool added = true;
    a.AddUnique(1, &added);
    EXPECT_FALSE(added);
    a.AddUnique(9, &added);
    EXPECT_TRUE(added);
    bool any = false;
    // AddUniqueArray appends each new value once, in order, so 3 is added only once, and
    // duplicates already present are left alone. RemoveValue removes every copy of 2, so a second
    // call returns false.
    a.AddUniqueArray(Make({9, 3, 3, 1, 4}), &any);
    EXPECT_TRUE(any);
    EXPECT_EQ(Values(a), (std::vector<int>{2, 1, 2, 9, 3, 4}));
    EXPECT_TRUE(a.RemoveValue(2));
    EXPECT_FALSE(a.RemoveValue(2));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 3, 4}));
}

TEST(WqIntArray, SortedInsertion)
{
    WqIntArray a = Make({1, 3, 5});
    bool inserted = true;
    int pos = -1;
    // InsertSorted refuses a value already present and reports the position it used, while
    // AddSorted accepts duplicates. On an empty array the position is 0.
    a.InsertSorted(3, &inserted, &pos);
    EXPECT_FALSE(inserted);
    a.InsertSorted(4, &inserted, &pos);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(pos, 2);
    a.AddSorted(3);
    a.AddSorted(0);
    a.AddSorted(9);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 3, 3, 4, 5, 9}));
    WqIntArray e;
    e.InsertSorted(5, &inserted, &pos);
    EXPECT_EQ(Values(e), (std::vector<int>{5}));
    EXPECT_EQ(pos, 0);
}

TEST(WqIntArray, FirstFreeValue)
{
    struct Case {
        std::vector<int> values;
        int start;
        bool sorted;
        int expected;
    } cases[] = {
        {{1, 5, 6, 7, 9}, 5, true, 8},
        {{1, 2}, 5, true, 5},
        {{9, 5, 7, 1, 6}, 5, false, 8},
        {{5, 5, 6, 6, 8}, 5, true, 7},
        {{}, 3, true, 3},
        {{2147483646, 2147483647}, 2147483646, true, 2147483647},
    };
    for (const auto& c : cases) {
        WqIntArray a;
        for (int v : c.values)
            a.Add(v);
        EXPECT_EQ(a.GetFirstFreeValue(c.start, c.sorted), c.expected);
    }
}

TEST(WqIntArray, SortedIndexIntersectSortDuplicates)
{
    WqIntArray a = Make({30, 10, 20});
    // The result is a new[] array of positions in ascending order of value, which the caller must
    // free with delete[]. An empty array gives null.
    int* idx = a.GetSortedIndex(false);
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{1, 2, 0}));
    delete[] idx;
    WqIntArray s = Make({1, 2, 2});
    idx = s.GetSortedIndex(true);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{0, 1, 2}));
    delete[] idx;
    EXPECT_EQ(WqIntArray().GetSortedIndex(true), nullptr);

    WqIntArray b = Make({5, 1, 4, 1, 3});
    // Intersect keeps duplicates that are present in both arrays; intersecting with an empty array
    // empties it.
    b.Intersect(Make({3, 1, 9}));
    EXPECT_EQ(Values(b), (std::vector<int>{1, 1, 3}));
    b.Intersect(WqIntArray());
    EXPECT_EQ(b.GetCount(), 0);

    WqIntArray d = Make({3, 1, 3, 2});
    // With false the values are sorted and then de-duplicated, giving {1, 2, 3}. The capacity
    // stays 4.
    d.RemoveDuplicates(false);
    EXPECT_EQ(Values(d), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.GetCapacity(), 4);
    EXPECT_EQ(d.GetGrowBy(), -1);

    WqIntArray u = Make({4, 2, 8});
    u.Sort(true);
    EXPECT_EQ(Values(u), (std::vector<int>{2, 4, 8}));
}

TEST(WqIntArray, SumAndEquality)
{
    // With the last argument true, the sum saturates at INT_MAX. Sum(1, -1) adds from index 1 to
    // the end (2 + 3 = 5), and Sum(0, 2) adds the first two (1 + 2 = 3).
    EXPECT_EQ(Make({1, INT_MAX, 3}).Sum(0, -1, true), INT_MAX);
    EXPECT_EQ(Make({1, 2, 3}).Sum(1, -1, false), 5);
    EXPECT_EQ(Make({1, 2, 3}).Sum(0, 2, false), 3);
    EXPECT_EQ(WqIntArray().Sum(0, -1, false), 0);
    // Equality compares the count and every value; two empty arrays are equal.
    EXPECT_TRUE(Make({1, 2}) == Make({1, 2}));
    EXPECT_FALSE(Make({1, 2}) == Make({1, 3}));
    EXPECT_FALSE(Make({1}) == Make({1, 2}));
    EXPECT_TRUE(WqIntArray() == WqIntArray());
}

TEST(WqRealArray, FloatsAndAdoption)
{
    WqRealArray r;
    const float f[] = {1.5f, 3.0e38f, 2.9e38f};
    // Floats are stored from index 1, leaving slot 0 at zero. ConvertFloatUndefined turns the
    // 3.0e38f entry into DBL_MAX, keeps 2.9e38f, and returns true only when it changed something.
    ASSERT_TRUE(r.SetValuesFromFloats(f, 3, 1));
    EXPECT_EQ(r.GetCount(), 4);
    EXPECT_DOUBLE_EQ(r[1], 1.5);
    EXPECT_TRUE(r.ConvertFloatUndefined());
    EXPECT_EQ(r[2], DBL_MAX);
    EXPECT_EQ(r[3], static_cast<double>(2.9e38f));
    EXPECT_FALSE(r.ConvertFloatUndefined());
    auto* buf = static_cast<double*>(std::malloc(2 * sizeof(double)));
    buf[0] = 1;
    buf[1] = 2;
    // SetData adopts the malloc'd buffer as owned, not external, so writes go straight into buf.
    r.SetData(buf, 2);
    EXPECT_FALSE(r.IsExternal());
    EXPECT_EQ(r.GetCount(), 2);
    r.SetAll(4.0);
    EXPECT_EQ(buf[1], 4.0);
    WqRealArray copy;
    copy = r;
    EXPECT_EQ(copy[0], 4.0);
}

TEST(WqFloatAndUbyteArrays, Basics)
{
    WqFloatArray f;
    // Float SetAt zero-fills the slots before the index.
    ASSERT_TRUE(f.SetAt(2, 1.25f));
    EXPECT_EQ(f.GetCount(), 3);
    EXPECT_EQ(f[0], 0.0f);
    WqUbyteArray u;
    ASSERT_TRUE(u.Alloc(3, -1, true));
    u.SetAll(255);
    const unsigned char b[] = {1, 2};
    // Writing two bytes from index 2 of a three-byte array raises the count to 4 and keeps the 255
    // at index 1.
    ASSERT_TRUE(u.SetValues(b, 2, 2));
    EXPECT_EQ(u.GetCount(), 4);
    EXPECT_EQ(u[1], 255);
    EXPECT_EQ(u[3], 2);
}

TEST(WqIntArrayIndex, FindsPositions)
{
    WqIntArray empty;
    WqIntArrayIndex e(&empty);
    EXPECT_EQ(e.Find(1), -1);

    WqIntArray ids = Make({100, 7, 50, 7});
    // The index answers positions in the array. For the repeated 7 it may return either slot, so
    // the test checks the value found there.
    WqIntArrayIndex index(&ids);
    EXPECT_EQ(index.Find(50), 2);
    EXPECT_EQ(index.Find(100), 0);
    EXPECT_EQ(ids[index.Find(7)], 7);
    EXPECT_EQ(index.Find(8), -1);
    ASSERT_NE(index.GetIndexArray(), nullptr);
    EXPECT_EQ(index.GetIndexArray()->GetCount(), 4);
    // The indexed array grew: the index is rebuilt, not read past its end.
    for (int i = 0; i < 100; ++i)
        ids.Add(1000 + i);
    // Find(1099) returns position 103, the value added after the index was built.
    EXPECT_EQ(index.Find(1099), 103);
    WqIntArray sorted = Make({1, 2, 3});
    WqIntArrayIndex s(&sorted);
    EXPECT_EQ(s.Find(3), 2);
}

} // namespace wq_o_array_test
