/*
 * Checks the growable pointer arrays: the capacity rule that resize follows when it grows, null
 * filling of new slots, and how the owning, reference-counting and id-indexed variants handle
 * their items. Owned counts its destructions in g_deleted, and Counted tracks AddRef and Release
 * calls, so the tests can see exactly when an array deletes or releases an item.
 */
#include "LibUnstructGrid/storage/WqOPtrArray.h"

#include <gtest/gtest.h>

namespace wq_o_ptr_array_test {

namespace {

// Shared destruction counter; each test that reads it resets it first.
int g_deleted = 0;

struct Owned {
    explicit Owned(int id = 0) : id(id) {}
    ~Owned() { ++g_deleted; }
    int GetID() const { return id; }
    int id;
};

struct Counted {
    int refs = 0;
    int AddRef() { return ++refs; }
    int Release() { return --refs; }  // the test owns the objects
};

} // namespace

TEST(WqOArray, ResizeGrowthRule)
{
    // The expected capacities follow one rule: the old capacity grows by growStep, or, when
    // growStep is 0, by an eighth of it kept between 4 and 1024, and the needed count is taken
    // exactly if that is still short. For example 40 gives 40 + 5 = 45, 3 gives 3 + 4 = 7, 9000
    // gives 9000 + 1024 = 10024, and 4 + 4 = 8 is short of 20, so 20.
    struct Case {
        int growStep, count, need, capacity;
    } cases[] = {{0, 40, 41, 45}, {0, 3, 4, 7}, {0, 1000, 1001, 1125}, {0, 9000, 9001, 10024},
                 {10, 5, 6, 15}, {0, 4, 20, 20}};
    for (const auto& c : cases) {
        WqOArray<int*> a;
        ASSERT_TRUE(a.resize(c.count, c.growStep));
        EXPECT_EQ(a.GetCapacity(), c.count);  // first allocation is exact
        ASSERT_TRUE(a.resize(c.need));
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.count << " -> " << c.need;
        EXPECT_EQ(a.GetCount(), c.need);
        for (int i = 0; i < c.need; ++i)
            ASSERT_EQ(a[i], nullptr);
    }
    WqOArray<int*> s;
    s.resize(10);
    int x = 0;
    s[9] = &x;
    ASSERT_TRUE(s.resize(5));  // shrinking keeps the capacity
    EXPECT_EQ(s.GetCapacity(), 10);
    ASSERT_TRUE(s.resize(10));
    EXPECT_EQ(s[9], nullptr);  // re-exposed slots are null
    // A negative count is refused, and resize(0) frees the storage entirely.
    EXPECT_FALSE(s.resize(-1));
    ASSERT_TRUE(s.resize(0));
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
}

TEST(WqAEX, OwnedItemsAreDeleted)
{
    g_deleted = 0;
    {
        WqTemplateIPArray_NRP<Owned> a;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(a.Add(new Owned(i)), i);
        // A null item counts as an element, but deleting it adds nothing to g_deleted.
        a.Add(nullptr);
        EXPECT_EQ(a.GetCount(), 6);
        // Deletes items 3 and 4 and drops the null slot, so the counter rises by two.
        a.DeleteItemsFrom(3);
        EXPECT_EQ(g_deleted, 2);
        EXPECT_EQ(a.GetCount(), 3);
        EXPECT_TRUE(a.RemoveAt(0));
        EXPECT_EQ(g_deleted, 3);
        EXPECT_EQ(a[0]->id, 1);
        EXPECT_EQ(a.InsertAt(0, new Owned(9)), 0);
        // Replacing slot 1 deletes the item it held (id 1).
        EXPECT_TRUE(a.SetAt(1, new Owned(8)));
        EXPECT_EQ(g_deleted, 4);
        EXPECT_EQ(a.GetAt(7), nullptr);
    }
    // Leaving the scope deletes the three remaining items (ids 9, 8 and 2), so the total is 4 + 3
    // = 7.
    EXPECT_EQ(g_deleted, 7);
}

TEST(WqAEX, ReferenceCountedItems)
{
    Counted c1, c2;
    {
        WqTemplateIPArray_NP<Counted, WqARC> a;
        // Each Add calls AddRef, so c1, added twice, ends at two references.
        a.Add(&c1);
        a.Add(&c2);
        a.Add(&c1);
        EXPECT_EQ(c1.refs, 2);
        EXPECT_EQ(c2.refs, 1);
        a.resize(2);  // shrinking by resize does not release
        EXPECT_EQ(c1.refs, 2);
        a.DeleteItemsFrom(1);
        EXPECT_EQ(c2.refs, 0);
    }
    EXPECT_EQ(c1.refs, 1);  // the shrunk-away slot was not released, as resize documents
}

TEST(WqAINP, IdIndex)
{
    g_deleted = 0;
    WqTemplateINPArray_NRP<Owned> a;
    a.Add(new Owned(100));
    a.Add(new Owned(7));
    a.Add(new Owned(50));
    EXPECT_EQ(a.GetIndexOfID(7), 1);
    EXPECT_EQ(a.FindID(50)->id, 50);
    EXPECT_EQ(a.FindID(8), nullptr);
    // Removing index 0 shifts the rest, and the id index follows: 50 moves from 2 to 1.
    a.RemoveAt(0);
    EXPECT_EQ(a.GetIndexOfID(50), 1);
    EXPECT_EQ(a.GetIndexOfID(100), -1);
    a.DeleteItemsFrom(1);
    EXPECT_EQ(a.GetIndexOfID(50), -1);
    EXPECT_EQ(a.GetIndexOfID(7), 0);
    a.Add(new Owned(7));  // same id: the entry is overwritten
    EXPECT_EQ(a.GetIndexOfID(7), 1);
    a.DeleteItemsFrom(0);
    // Four deletions: 100 by RemoveAt, 50 by the first DeleteItemsFrom, and both items with id 7
    // at the end.
    EXPECT_EQ(g_deleted, 4);
}

TEST(WqAINP, ItemsWithGetId)
{
    struct Info {
        // This id is read through GetId, while Owned offers GetID; the indexed array accepts
        // either spelling.
        int GetId() const { return 42; }
    };
    WqTemplateINPArray_NRP<Info> a;
    a.Add(new Info);
    EXPECT_EQ(a.GetIndexOfID(42), 0);
}

TEST(WqAEX, ManyAppendsKeepRuleCapacity)
{
    WqTemplateIPArray_NRP<Owned> a;
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(a.Add(nullptr), i);
    // The capacity follows the rule: at most 1024 above the count.
    EXPECT_LE(a.GetCapacity() - a.GetCount(), 1024);
    EXPECT_GE(a.GetCapacity(), a.GetCount());
}

} // namespace wq_o_ptr_array_test
