/*
 * Tests for vsy_PropSet, a store of typed values keyed by case-sensitive name. The fixture creates
 * one set in SetUp and ends it in TearDown. The inq helper reads a name's type, count and byte
 * length into an Inq, and names collects every name the cursor visits. The tests cover
 * replacement, copy, clearing, forced allocation failures and rejected direct inserts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "kit/containers/vsy_PropSet.h"
#include "kit/tests/KitTestSupport.h"

namespace prop_set_test {

namespace {

class KitPropSetTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        set = vsy_PropSetBegin();
        ASSERT_NE(set, nullptr);
    }
    void TearDown() override
    {
        vsy_PropSetEnd(set);
        KitTest::TearDown();
    }
    struct Inq
    {
        int type, count, length;
        bool operator==(const Inq& o) const { return type == o.type && count == o.count && length == o.length; }
    };
    static Inq inq(vsy_PropSet* p, const char* name)
    {
        // The -1 presets show that Inq writes zeros for an absent name, not that it skips the
        // outputs.
        Inq r{-1, -1, -1};
        vsy_PropSetInq(p, name, &r.type, &r.count, &r.length);
        return r;
    }
    static std::set<std::string> names(vsy_PropSet* p)
    {
        std::set<std::string> seen;
        vsy_PropSetInitIter(p);
        for (;;) {
            // A non-null preset means the loop can end only when NextIter writes null.
            const char* name = "x";
            vsy_PropSetNextIter(p, &name);
            if (!name)
                break;
            seen.insert(name);
        }
        return seen;
    }
    vsy_PropSet* set = nullptr;
};

TEST_F(KitPropSetTest, ValuesWithTheirTypesCountsAndLengths)
{
    vsy_PropSetSetValuei(set, "TYPE", 4);
    // A single int gives type 1, count 1 and length 4.
    EXPECT_TRUE(inq(set, "TYPE") == (Inq{1, 1, 4}));
    int i = 0;
    vsy_PropSetGetValue(set, "TYPE", &i);
    EXPECT_EQ(i, 4);

    // The same name again replaces type, count and value.
    vsy_PropSetSetValued(set, "TYPE", 2.5);
    EXPECT_TRUE(inq(set, "TYPE") == (Inq{4, 1, 8}));
    double d = 0;
    vsy_PropSetGetValue(set, "TYPE", &d);
    EXPECT_EQ(d, 2.5);

    vsy_PropSetSetValuec(set, "SLAVE", "SURF1");
    // The string's length 6 counts its terminator.
    EXPECT_TRUE(inq(set, "SLAVE") == (Inq{5, 1, 6}));
    char text[8] = "xxxxxxx";
    vsy_PropSetGetValue(set, "SLAVE", text);
    EXPECT_STREQ(text, "SURF1");

    const int ints[3] = {7, -8, 9};
    vsy_PropSetSetValueiv(set, "IDS", 3, ints);
    // Length is count times element size: 3 ints give 12 bytes.
    EXPECT_TRUE(inq(set, "IDS") == (Inq{1, 3, 12}));

    int object = 0;
    vsy_PropSetSetObject(set, "OBJ", &object);
    // Only the pointer is stored, so the test expects an 8-byte length.
    EXPECT_TRUE(inq(set, "OBJ") == (Inq{8, 1, 8}));
    void* p = nullptr;
    vsy_PropSetGetValue(set, "OBJ", &p);
    EXPECT_EQ(p, &object);

    // Names are case-sensitive; an absent name gives zeros and leaves the buffer alone.
    EXPECT_TRUE(inq(set, "slave") == (Inq{0, 0, 0}));
    vsy_PropSetGetValue(set, "slave", text);
    EXPECT_STREQ(text, "SURF1");
    EXPECT_EQ(names(set), (std::set<std::string>{"TYPE", "SLAVE", "IDS", "OBJ"}));
    expectNoReport();
}

TEST_F(KitPropSetTest, RemoveCopyAndClear)
{
    // Removing an absent name causes no report, as the final check confirms.
    vsy_PropSetRemove(set, "none");
    vsy_PropSetSetValuei(set, "A", 1);
    vsy_PropSetSetValuei(set, "B", 2);
    vsy_PropSetRemove(set, "A");
    EXPECT_EQ(names(set), (std::set<std::string>{"B"}));

    const int ints[2] = {5, 6};
    vsy_PropSetSetValueiv(set, "IV", 2, ints);
    vsy_PropSetSetValued(set, "D", -1.25);
    vsy_PropSetSetValuec(set, "C", "text");
    vsy_PropSetSetObject(set, "P", set);

    vsy_PropSet* copy = vsy_PropSetBegin();
    vsy_PropSetSetValuei(copy, "B", 99);   // replaced by the copy
    vsy_PropSetSetValuei(copy, "OWN", 3);  // kept
    // Copy merges: names in the source overwrite those in the destination, and OWN, absent from
    // the source, stays.
    vsy_PropSetCopy(copy, set);
    EXPECT_EQ(names(copy), (std::set<std::string>{"B", "IV", "D", "C", "P", "OWN"}));
    for (const char* name : {"B", "IV", "D", "C", "P"}) {
        SCOPED_TRACE(name);
        const Inq a = inq(set, name);
        ASSERT_TRUE(a == inq(copy, name));
        // The buffers are zeroed and larger than any stored value, so memcmp compares only the
        // bytes GetValue wrote.
        unsigned char x[16] = {}, y[16] = {};
        vsy_PropSetGetValue(set, name, x);
        vsy_PropSetGetValue(copy, name, y);
        EXPECT_EQ(std::memcmp(x, y, sizeof x), 0);
    }
    vsy_PropSetEnd(copy);

    // Clearing hundreds of names leaves the set empty and usable.
    for (int k = 0; k < 300; ++k)
        vsy_PropSetSetValuei(set, ("N" + std::to_string(k)).c_str(), k);
    vsy_PropSetClear(set);
    EXPECT_TRUE(names(set).empty());
    vsy_PropSetSetValuei(set, "N7", 7);
    EXPECT_EQ(names(set), (std::set<std::string>{"N7"}));
    expectNoReport();
}

TEST_F(KitPropSetTest, FailedStoresLeaveNoBlockBehind)
{
    vsy_PropSetSetValuei(set, "KEEP", 1);
    // The lambda removes NEW and clears reports after each attempt, so every forced failure starts
    // from the same set.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vsy_PropSetSetValuec(set, "NEW", "value");
        vsy_PropSetRemove(set, "NEW");
        clearReports();
    }));
    failAllocation(1);
    EXPECT_EQ(vsy_PropSetBegin(), nullptr);
    expectReport("PropSet", SYS_ERROR_MEMORY, "Creation Failure");

    // Type 3 and a negative count are rejected as value errors, recorded in ierr, and nothing is
    // stored, so KEEP is the only name left.
    vsy_PropSet_Insert(set, "X", 3, 1, "abc");
    expectReport("vsy_PropSet_Insert", SYS_ERROR_VALUE, "type= 3");
    vsy_PropSet_Insert(set, "X", 1, -2, nullptr);
    expectReport("vsy_PropSet_Insert", SYS_ERROR_VALUE, "count= -2");
    EXPECT_EQ(set->ierr, SYS_ERROR_VALUE);
    EXPECT_EQ(names(set), (std::set<std::string>{"KEEP"}));
}

} // namespace

} // namespace prop_set_test
