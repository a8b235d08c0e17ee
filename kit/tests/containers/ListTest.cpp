/*
 * Tests for vsy_List, a growable array of object pointers indexed by int, and for vsy_Stack, built
 * from its public calls and from reading the length, maxindex and top fields directly. Obj makes
 * distinct non-null fake pointers, so a null result always means an empty entry. Iterate drains
 * the list's cursor into a vector, and Record collects vsy_ListForEach and vsy_StackForEach
 * callbacks in the shared g_called. Error reports and forced allocation failures are checked
 * through the KitTest fixture helpers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/tests/KitTestSupport.h"

namespace list_test {

namespace {

class KitListTest : public KitTest
{
};

// Distinct fake object pointers (never dereferenced).
void* Obj(int i)
{
    // Addresses step by 16 from 0x1000, so Obj(0) is non-null and every small non-negative i gives
    // a different pointer.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + 16 * i));
}

std::vector<std::pair<int, void*>> Iterate(vsy_List* list)
{
    std::vector<std::pair<int, void*>> seen;
    vsy_ListInitIter(list);
    for (;;) {
        // Junk presets prove that NextIter writes both outputs; past the last entry it gives a
        // null object and index 0.
        int index = -7;
        void* object = Obj(99);
        vsy_ListNextIter(list, &index, &object);
        if (!object) {
            EXPECT_EQ(index, 0);
            break;
        }
        seen.emplace_back(index, object);
    }
    return seen;
}

// Shared by every test that uses Record, so each clears it before a ForEach call.
std::vector<void*> g_called;
void Record(void* object)
{
    g_called.push_back(object);
}

TEST_F(KitListTest, GrowsByDoublingFromTen)
{
    vsy_List* list = vsy_ListBegin();
    EXPECT_EQ(list->length, 0);
    EXPECT_EQ(list->maxindex, -1);
    vsy_ListInsert(list, 0, Obj(0));
    // The first store allocates 10 entries; index 25 needs 26, so the array doubles 10 to 20 to
    // 40.
    EXPECT_EQ(list->length, 10);
    EXPECT_EQ(list->maxindex, 0);
    vsy_ListInsert(list, 25, Obj(25));
    EXPECT_EQ(list->length, 40);
    for (int i = 1; i < 40; ++i) {
        void* o = Obj(99);
        vsy_ListGet(list, i, &o);
        EXPECT_EQ(o, i == 25 ? Obj(25) : nullptr) << i;
    }
    // Def sizes by doubling from 10 until numobj fits (10, 20, ... 640, 1280) and empties the
    // list; Def(0) falls back to 10.
    vsy_ListDef(list, 1000);
    EXPECT_EQ(list->length, 1280);
    EXPECT_EQ(list->maxindex, -1);
    vsy_ListDef(list, 0);
    EXPECT_EQ(list->length, 10);
    expectNoReport();
    vsy_ListEnd(list);
}

TEST_F(KitListTest, HighestIndexFollowsStoresAndRemovals)
{
    vsy_List* list = vsy_ListBegin();
    for (int i = 0; i <= 3; ++i)
        vsy_ListInsert(list, i, Obj(i));
    vsy_ListInsert(list, 7, Obj(7));
    EXPECT_EQ(list->maxindex, 7);
    // Nulling the highest entry drops maxindex to the highest non-null entry below it.
    vsy_ListInsert(list, 7, nullptr); // 4..6 are empty
    EXPECT_EQ(list->maxindex, 3);
    vsy_ListInsert(list, 5, nullptr); // storing null in an empty entry changes nothing
    EXPECT_EQ(list->maxindex, 3);
    // After removing 2 and 3 only 0 and 1 remain, so Append stores at maxindex + 1 = 2.
    vsy_ListRemove(list, 3);
    vsy_ListRemove(list, 2);
    vsy_ListAppend(list, Obj(20));
    void* o = nullptr;
    vsy_ListGet(list, 2, &o);
    EXPECT_EQ(o, Obj(20));
    vsy_ListRemove(list, 9); // above the highest used index: nothing
    vsy_ListRemove(list, -1);
    int n = 0;
    EXPECT_EQ(vsy_ListCount(list, &n), 3);
    EXPECT_EQ(n, 3);
    vsy_ListGet(list, -1, &o);
    EXPECT_EQ(o, nullptr);
    // The preset proves that Get writes null for an index inside the array but above maxindex.
    o = Obj(1);
    vsy_ListGet(list, 3, &o);
    EXPECT_EQ(o, nullptr);
    // Clear empties the entries and resets maxindex but keeps the 10-entry array.
    vsy_ListClear(list);
    EXPECT_EQ(vsy_ListMaxIndex(list, &n), -1);
    EXPECT_EQ(list->length, 10);
    vsy_ListGet(list, 0, &o);
    EXPECT_EQ(o, nullptr);
    expectNoReport();
    vsy_ListEnd(list);
}

TEST_F(KitListTest, IteratesNonEmptyEntriesInOrder)
{
    vsy_List* list = vsy_ListBegin();
    vsy_ListInsert(list, 0, Obj(0));
    vsy_ListInsert(list, 2, Obj(2));
    vsy_ListInsert(list, 5, Obj(5));
    int n = 0;
    EXPECT_EQ(vsy_ListCount(list, &n), 3);
    EXPECT_EQ(vsy_ListMaxIndex(list, &n), 5);
    const std::vector<std::pair<int, void*>> expected = {{0, Obj(0)}, {2, Obj(2)}, {5, Obj(5)}};
    EXPECT_EQ(Iterate(list), expected);

    // The iteration reads the live array: stores ahead of the cursor are visited, entries
    // emptied ahead of it are skipped.
    vsy_ListInitIter(list);
    int index = 0;
    void* object = nullptr;
    // The cursor is now past index 0; the store at 8 and the removal at 2 both lie ahead of it.
    vsy_ListNextIter(list, &index, &object);
    vsy_ListInsert(list, 8, Obj(8));
    vsy_ListRemove(list, 2);
    std::vector<int> rest;
    for (vsy_ListNextIter(list, &index, &object); object; vsy_ListNextIter(list, &index, &object))
        rest.push_back(index);
    EXPECT_EQ(rest, (std::vector<int>{5, 8}));

    g_called.clear();
    vsy_ListForEach(list, Record);
    // ForEach passes only non-empty entries, in index order.
    EXPECT_EQ(g_called, (std::vector<void*>{Obj(0), Obj(5), Obj(8)}));
    vsy_ListEnd(list);
}

TEST_F(KitListTest, ReportsBadIndicesAndFailedGrowth)
{
    vsy_List* list = vsy_ListBegin();
    // A negative index is reported as a value error and stays recorded as the object's error.
    vsy_ListInsert(list, -1, Obj(1));
    expectReport("vsy_ListInsert", SYS_ERROR_VALUE, "index= -1");
    EXPECT_EQ(vsy_ObjectError(list), SYS_ERROR_VALUE);

    // Growth for index 0 asks for 1 entry; its failure gives two reports, from Expand and then
    // Insert, and leaves the list unallocated.
    failAllocation(1);
    vsy_ListInsert(list, 0, Obj(1));
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_List_Expand");
    EXPECT_EQ(reports()[0].detail, "reqlen= 1");
    EXPECT_EQ(reports()[1].name, "vsy_ListInsert");
    EXPECT_EQ(reports()[1].code, SYS_ERROR_MEMORY);
    EXPECT_EQ(reports()[1].detail, "index= 0");
    clearReports();
    EXPECT_EQ(list->length, 0);
    EXPECT_EQ(list->maxindex, -1);
    EXPECT_EQ(vsy_ObjectError(list), SYS_ERROR_MEMORY);

    // A failed growth keeps the old array and contents.
    vsy_ListInsert(list, 3, Obj(3));
    failAllocation(1);
    // Index 50 would need an 80-entry array; when that allocation fails the 10-entry array and its
    // entry at 3 survive.
    vsy_ListInsert(list, 50, Obj(50));
    EXPECT_EQ(reports().size(), 2u);
    clearReports();
    EXPECT_EQ(list->length, 10);
    void* o = nullptr;
    vsy_ListGet(list, 3, &o);
    EXPECT_EQ(o, Obj(3));

    // No array can hold index INT_MAX: the memory error, without trying to allocate.
    const std::size_t before = allocationCount();
    // The required length INT_MAX + 1 cannot be held in an int, so the insert fails without
    // allocating.
    vsy_ListInsert(list, INT_MAX, Obj(1));
    EXPECT_EQ(allocationCount(), before);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1].detail, "index= 2147483647");
    clearReports();

    failAllocation(1);
    vsy_ListDef(list, 5);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1].name, "vsy_ListDef");
    EXPECT_EQ(reports()[1].detail, "numobj= 5");
    clearReports();
    vsy_ListEnd(list);

    failAllocation(1);
    // Begin returns null and reports when its own allocation fails.
    EXPECT_EQ(vsy_ListBegin(), nullptr);
    expectReport("List", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitListTest, AgreesWithAMapUnderRandomEdits)
{
    // A fixed seed makes the 20000 steps repeatable: half stores, then removals, null stores,
    // appends and reads.
    std::mt19937 rng(7);
    vsy_List* list = vsy_ListBegin();
    std::map<int, void*> model;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        const int index = static_cast<int>(rng() % 300);
        if (op < 5) {
            vsy_ListInsert(list, index, Obj(index + step));
            model[index] = Obj(index + step);
        } else if (op < 7) {
            vsy_ListRemove(list, index);
            model.erase(index);
        } else if (op < 8) {
            vsy_ListInsert(list, index, nullptr);
            model.erase(index);
        } else if (op < 9) {
            vsy_ListAppend(list, Obj(step));
            // The model mirrors Append: the key is one past the highest used key, or 0 when empty.
            model[model.empty() ? 0 : model.rbegin()->first + 1] = Obj(step);
        } else {
            void* o = nullptr;
            vsy_ListGet(list, index, &o);
            auto it = model.find(index);
            ASSERT_EQ(o, it == model.end() ? nullptr : it->second);
        }
        int n = 0;
        // maxindex is checked after every step; the costlier count and full iteration run every
        // 500 steps.
        ASSERT_EQ(vsy_ListMaxIndex(list, &n), model.empty() ? -1 : model.rbegin()->first);
        if (step % 500 == 0) {
            ASSERT_EQ(vsy_ListCount(list, &n), static_cast<int>(model.size()));
            std::vector<std::pair<int, void*>> expected(model.begin(), model.end());
            ASSERT_EQ(Iterate(list), expected);
        }
    }
    expectNoReport();
    vsy_ListEnd(list);
}

TEST_F(KitListTest, StackPushesPopsAndGrows)
{
    vsy_Stack* stack = vsy_StackBegin();
    void* item = Obj(1);
    // On an empty stack Top gives null and Pop changes nothing.
    vsy_StackTop(stack, &item);
    EXPECT_EQ(item, nullptr);
    vsy_StackPop(stack);
    EXPECT_EQ(stack->top, -1);
    for (int i = 0; i < 10; ++i)
        vsy_StackPush(stack, Obj(i));
    EXPECT_EQ(stack->length, 10);
    // The eleventh push doubles the array from 10 to 20.
    vsy_StackPush(stack, Obj(10));
    EXPECT_EQ(stack->length, 20);
    vsy_StackTop(stack, &item);
    EXPECT_EQ(item, Obj(10));
    vsy_StackPop(stack);
    vsy_StackTop(stack, &item);
    EXPECT_EQ(item, Obj(9));

    // StackDef empties the stack; a request for 3 still gets the minimum 10 entries.
    vsy_StackDef(stack, 3);
    EXPECT_EQ(stack->top, -1);
    EXPECT_EQ(stack->length, 10);
    vsy_StackPush(stack, Obj(1));
    vsy_StackPush(stack, Obj(2));
    vsy_StackPush(stack, Obj(3));
    g_called.clear();
    // StackForEach visits from bottom to top.
    vsy_StackForEach(stack, Record);
    EXPECT_EQ(g_called, (std::vector<void*>{Obj(1), Obj(2), Obj(3)}));

    vsy_StackDef(stack, 0);
    for (int i = 0; i < 10; ++i)
        vsy_StackPush(stack, Obj(i));
    failAllocation(1);
    // The failed eleventh push asks for 11 entries; top and contents stay as before, and the push
    // report carries no detail.
    vsy_StackPush(stack, Obj(10));
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_Stack_Expand");
    EXPECT_EQ(reports()[0].detail, "reqlen= 11");
    EXPECT_EQ(reports()[1].name, "vsy_StackPush");
    EXPECT_EQ(reports()[1].detail, "");
    clearReports();
    EXPECT_EQ(stack->top, 9);
    vsy_StackTop(stack, &item);
    EXPECT_EQ(item, Obj(9));
    vsy_StackEnd(stack);

    failAllocation(1);
    EXPECT_EQ(vsy_StackBegin(), nullptr);
    expectReport("Stack", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace list_test
