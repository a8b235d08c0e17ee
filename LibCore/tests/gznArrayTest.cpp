/*
 * Tests Array and Collection. For Array it checks that resize sets the capacity exactly, that
 * reserve only grows it, that shared external storage is protected, that copyData checks its
 * bounds, that copies are deep, and that lifetime under ref is correct. For Collection it checks
 * that erase and clear drop the collection's references and shift later entries down. Assertion
 * failures are switched to throw or continue, depending on whether the test expects a report or
 * none.
 */
#include "LibCore/gznArray.h"
#include "LibCore/gznCollection.h"
#include "LibCore/gznVector3.h"
#include "testSupport.h"

#include <stdexcept>
#include <vector>

namespace gzn_array_test {

using gzn::Array;

namespace {

std::vector<unsigned> contents(const Array<unsigned>& a)
{
    // Copies the elements out so whole contents can be compared with EXPECT_EQ.
    return std::vector<unsigned>(a.ptr(), a.ptr() + a.size());
}

TEST(GznArray, ResizeKeepsPrefixAndSetsExactCapacity)
{
    Array<unsigned> a(std::vector<unsigned>{1, 2, 3, 4, 5});
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.capacity(), 5u);
    // Shrinking keeps the first elements and cuts the capacity down to the new size, not just the
    // size.
    a.resize(3);
    EXPECT_EQ(contents(a), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(a.capacity(), 3u);
    a.resize(6);
    EXPECT_EQ(a.size(), 6u);
    // Growing keeps the existing prefix; the test makes no claim about the values of the new
    // elements.
    EXPECT_EQ(a[2], 3u);
    a.resize(0);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    // A size of zero releases the storage entirely, leaving a null pointer.
    EXPECT_EQ(a.ptr(), nullptr);
}

TEST(GznArray, ReserveOnFullArrayKeepsElements)
{
    ScopedAssertAction action(gzn::THROW); // any assertion here would be a fault
    Array<unsigned> a(std::vector<unsigned>{7, 8, 9, 10});
    ASSERT_EQ(a.capacity(), 4u);
    a.reserve(10);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(contents(a), (std::vector<unsigned>{7, 8, 9, 10}));
    // A request below the current capacity changes nothing.
    a.reserve(2);
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(a.size(), 4u);
    Array<unsigned> empty;
    empty.reserve(5);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.capacity(), 5u);
}

TEST(GznArray, SharedDataIsNeverResizedOrFreed)
{
    unsigned external[3] = {1, 2, 3};
    {
        ScopedAssertAction action(gzn::THROW);
        Array<unsigned> a;
        a.setSharedData(external, 3);
        EXPECT_TRUE(a.isSharedData());
        EXPECT_EQ(a.val(2), 3u);
        testing::internal::CaptureStdout();
        // Under THROW, each operation that would resize or reassign shared storage fails its
        // assertion and throws, and the pointer still refers to the external buffer afterwards.
        EXPECT_THROW(a.reserve(10), std::logic_error);
        EXPECT_THROW(a.resize(1), std::logic_error);
        EXPECT_THROW(a.assign(std::vector<unsigned>{4}), std::logic_error);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ASSERT:  (!m_sharedData)"), std::string::npos);
        EXPECT_EQ(a.ptr(), external);
    }
    {
        // Going on after the report copies into storage of its own and leaves the shared
        // storage alone.
        ScopedAssertAction action(gzn::CONTINUE);
        Array<unsigned> a;
        a.setSharedData(external, 3);
        // Under CONTINUE, reserve goes on after the report by copying the three elements into
        // storage of the array's own.
        captureStdout([&] { a.reserve(6); });
        EXPECT_FALSE(a.isSharedData());
        EXPECT_NE(a.ptr(), external);
        EXPECT_EQ(contents(a), (std::vector<unsigned>{1, 2, 3}));
        a[0] = 99;
    } // destroying frees only its own storage
    // The write through the copy and the destruction of the array both left the external buffer
    // unchanged.
    EXPECT_EQ(external[0], 1u);
}

TEST(GznArray, AssignAndCopyData)
{
    ScopedAssertAction action(gzn::THROW);
    Array<unsigned char> a;
    const unsigned char src[] = {1, 2, 3, 4};
    a.assign(src, 4);
    EXPECT_EQ(a.size(), 4u);
    // Copies two elements into indices 2 and 3, overwriting 3 and 4 with 1 and 2.
    a.copyData(src, 2, 2);
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a[3], 2);
    testing::internal::CaptureStdout();
    // Three elements from index 2 would end at 5, past the size of 4.
    EXPECT_THROW(a.copyData(src, 3, 2), std::logic_error);
    // Index 4 is past the last index, which is 3.
    EXPECT_THROW(a.copyData(src, 1, 4), std::logic_error);
    EXPECT_THROW(a.copyData(nullptr, 1, 0), std::logic_error);
    EXPECT_THROW(a.assign(nullptr, 2), std::logic_error);
    EXPECT_THROW(a.assign(src, 0), std::logic_error);
    testing::internal::GetCapturedStdout();
    a.assign(std::vector<unsigned char>{});
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.ptr(), nullptr);
}

TEST(GznArray, CopyDataUnderContinueNeverWritesPastTheCount)
{
    ScopedAssertAction action(gzn::CONTINUE);
    Array<unsigned> a(std::vector<unsigned>{0, 0, 0});
    const unsigned src[] = {5, 6, 7, 8, 9};
    std::string out = captureStdout([&] {
        // Five elements at index 1 do not fit in a size of 3. The test expects only indices 1 and
        // 2 to be filled, with 5 and 6, and the second call at index 3 to write nothing.
        a.copyData(src, 5, 1);
        a.copyData(src, 1, 3);
    });
    EXPECT_EQ(contents(a), (std::vector<unsigned>{0, 5, 6}));
    EXPECT_NE(out.find("destIndex + numElementsToCopy <= m_size"), std::string::npos);
    EXPECT_NE(out.find("destIndex < m_size"), std::string::npos);
}

TEST(GznArray, CopyThroughValueInterfaceIsIndependent)
{
    Array<gzn::Vector3<float>> v(std::vector<gzn::Vector3<float>>{{1, 2, 3}, {4, 5, 6}});
    const gzn::ValueArray<gzn::Vector3<float>>& values = v;
    // Copying through the ValueArray base must produce an independent element copy, checked by the
    // write to copy[0] below.
    Array<gzn::Vector3<float>> copy(values);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.val(1), (gzn::Vector3<float>(4, 5, 6)));
    copy[0].x = 42;
    EXPECT_EQ(v[0].x, 1.0f);
    Array<gzn::Vector3<float>> empty;
    // Copying an empty array must not allocate, so its pointer stays null.
    Array<gzn::Vector3<float>> emptyCopy(static_cast<const gzn::ValueArray<gzn::Vector3<float>>&>(empty));
    EXPECT_EQ(emptyCopy.size(), 0u);
    EXPECT_EQ(emptyCopy.ptr(), nullptr);
}

TEST(GznArray, HeldByRefAndReleasedOnce)
{
    ScopedAssertAction action(gzn::THROW);
    gzn::ref<Array<unsigned>> a(new Array<unsigned>(std::vector<unsigned>{1}));
    gzn::ref<Array<unsigned>> b = a;
    // Each ref adds one to the shared count, and reset drops one.
    EXPECT_EQ(a->refCount(), 2);
    a.reset();
    EXPECT_EQ(b->refCount(), 1);
    b.reset(); // the storage is freed here, once
}

// Counts live instances through the shared counter so the test can see exactly when the collection
// destroys an item.
struct Item : gzn::Object {
    explicit Item(int v, int* alive) : value(v), alive(alive) { ++*alive; }
    ~Item() override { --*alive; }
    int value;
    int* alive;
};

TEST(GznCollection, AppendAccessAndErase)
{
    int alive = 0;
    gzn::Collection<Item> c;
    for (int i = 0; i < 4; ++i)
        c.push_back(new Item(i, &alive));
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0]->refCount(), 1);
    // The extra reference keeps item 1 alive after the collection erases it.
    gzn::ref<Item> held = c.at(1);
    c.erase(1);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(held->refCount(), 1); // the collection's reference was released
    EXPECT_EQ(c[1]->value, 2);      // following entries moved down
    // After the shift, index 2 holds the item with value 3. Item 1 survives through held, so three
    // items remain alive.
    c.erase(2);
    EXPECT_EQ(alive, 3);
    {
        ScopedAssertAction action(gzn::THROW);
        testing::internal::CaptureStdout();
        // Index 2 is now past the end of the two remaining entries.
        EXPECT_THROW(c.erase(2), std::logic_error);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ASSERT:  (index < m_vector.size())"), std::string::npos);
    }
    // Clearing destroys items 0 and 2, and only the one held outside survives.
    c.clear();
    EXPECT_EQ(alive, 1);
    held.reset();
    EXPECT_EQ(alive, 0);
}

} // namespace

} // namespace gzn_array_test
