// The library manager's shared dataset helpers: finding, reading whole into a buffer of the
// dataset's own length, type and span checks, and the failures they report.
#include <gtest/gtest.h>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace l_man_internal_test {

namespace {

// Each test builds a test library holding a 3-by-2 float dataset X.N and a 1-by-3 integer set
// SET.NODE.T:4, opens a DataFun on it, and makes a library manager with no objects attached. The
// test first asks for the library without a DataFun, then attaches one and runs find, read, span
// checks and free in turn. It then forces bad lengths, a bad index and an allocation failure
// through the read. Teardown ends the objects in the reverse order of their creation.
class LManInternalTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lib = KitTestLibBegin();
        // The build runs when the DataFun opens the library below. It publishes X.N as 3 rows by 2
        // columns (6 values) at index 0 and the integer set at index 1.
        lib->build = [](KitTestLib* l) {
            const float x[6] = {1, 2, 3, 4, 5, 6};
            KitTestLibPublish(l, "X.N", 3, 2, SYS_FLOAT, x);
            const int ids[3] = {7, 8, 9};
            KitTestLibPublish(l, "SET.NODE.T:4", 1, 3, SYS_INTEGER, ids);
        };
        df = vdm_DataFunBegin();
        KitTestLibDataFun(lib, df);
        vdm_DataFunOpen(df, 0, "model.test", 99);
        lman = vdm_LManBegin();
    }
    void TearDown() override
    {
        vdm_LManEnd(lman);
        vdm_DataFunEnd(df);
        KitTestLibEnd(lib);
        KitTest::TearDown();
    }
    KitTestLib* lib = nullptr;
    vdm_DataFun* df = nullptr;
    vdm_LMan* lman = nullptr;
};

TEST_F(LManInternalTest, FindsAndReadsWhole)
{
    vdm_Library* library = nullptr;
    // With no DataFun attached, the lookup fails, reports under the caller's name, and keeps the
    // code as the manager's own error.
    EXPECT_FALSE(vdm_LMan_Library(lman, "caller", &library));
    expectReport("caller", SYS_ERROR_NULLOBJECT, "DataFun object");
    EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_NULLOBJECT);

    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    ASSERT_TRUE(vdm_LMan_Library(lman, "caller", &library));
    // The trailing * lets the pattern match the published SET.NODE.T:4 at index 1; a name with no
    // match gives -1.
    EXPECT_EQ(vdm_LMan_Find(library, "SET.NODE.T*"), 1);
    EXPECT_EQ(vdm_LMan_Find(library, "CSYS.T"), -1);

    vdm_LManData x;
    // A dataset that is found and read gives 1. x then owns a buffer of all 6 values, so real(5)
    // is the last value, 6.
    EXPECT_EQ(vdm_LMan_FindRead(df, library, "X.N", VDM_LMAN_REALS, "caller", "ptr_x", &x, &lman->ierr), 1);
    EXPECT_EQ(x.length, 6);
    EXPECT_EQ(x.rows, 3);
    EXPECT_EQ(x.columns, 2);
    EXPECT_STREQ(x.name, "X.N");
    EXPECT_DOUBLE_EQ(x.real(5), 6.0);
    // A span is a start and a count inside the length: 3+3 ends exactly at 6, and start 6 with
    // count 0 is an empty span at the end.
    EXPECT_TRUE(vdm_LMan_Span(&x, 3, 3, "caller", &lman->ierr));
    EXPECT_TRUE(vdm_LMan_Span(&x, 6, 0, "caller", &lman->ierr));
    expectNoReport();
    // Each of these breaks that rule: 4+3 runs to 7, the start or count is negative, or the start
    // 7 lies beyond 6.
    for (auto span : {std::pair<long long, long long>{4, 3}, {-1, 1}, {0, -1}, {7, 0}}) {
        EXPECT_FALSE(vdm_LMan_Span(&x, span.first, span.second, "caller", &lman->ierr));
        expectReport("caller", SYS_ERROR_FORMAT, "Improper dataset= X.N");
    }
    vdm_LMan_Free(&x);
    EXPECT_EQ(x.data, nullptr);

    // Absent: nothing reported; another data type than the caller takes: the format error.
    EXPECT_EQ(vdm_LMan_FindRead(df, library, "UNITS.T", VDM_LMAN_REALS, "caller", "ptr", &x, &lman->ierr), 0);
    EXPECT_EQ(x.index, -1);
    expectNoReport();
    EXPECT_EQ(vdm_LMan_FindRead(df, library, "X.N", VDM_LMAN_INTS, "caller", "ptr", &x, &lman->ierr), -1);
    expectReport("caller", SYS_ERROR_FORMAT, "Improper dataset= X.N");
    EXPECT_EQ(x.data, nullptr);

    vdm_LManData set;
    EXPECT_EQ(vdm_LMan_FindRead(df, library, "SET.NODE.T:4", VDM_LMAN_INTS, "caller", "ptr", &set, &lman->ierr), 1);
    EXPECT_EQ(set.ints()[2], 9);
    vdm_LMan_Free(&set);

    // A length no buffer can hold fails before anything is allocated.
    vdm_LMan_Inq(library, 1, &set);
    // Inq fills the descriptor from library index 1 without reading values; the length is then
    // forced to an impossible value.
    set.length = -5;
    EXPECT_FALSE(vdm_LMan_Read(df, &set, VDM_LMAN_INTS, "caller", "ptr", &lman->ierr));
    expectReport("caller", SYS_ERROR_FORMAT, "Improper dataset= SET.NODE.T:4");
    // 2^62 values pass the sign check but no buffer of that size can be had. The read reports a
    // memory failure under the label ptr_int, not a format error.
    set.length = static_cast<std::int64_t>(1) << 62;
    EXPECT_FALSE(vdm_LMan_Read(df, &set, VDM_LMAN_INTS, "caller", "ptr_int", &lman->ierr));
    expectReport("caller", SYS_ERROR_MEMORY, "ptr_int");

    // A failed read of the library hands its code on and keeps no buffer.
    vdm_LMan_Inq(library, 1, &set);
    // Index 5 lies beyond the two published datasets, so the library's own reader fails. Its
    // report and code pass through to the manager's error.
    set.index = 5;
    EXPECT_FALSE(vdm_LMan_Read(df, &set, VDM_LMAN_INTS, "caller", "ptr", &lman->ierr));
    expectReport("KitTestLibReadDataset", SYS_ERROR_VALUE, "idst= 5");
    EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_VALUE);
    EXPECT_EQ(set.data, nullptr);

    // The next allocation fails. FindRead returns -1, as it does for a type mismatch, and reports
    // memory under the label ptr_x.
    failAllocation(1);
    EXPECT_EQ(vdm_LMan_FindRead(df, library, "X.N", VDM_LMAN_REALS, "caller", "ptr_x", &x, &lman->ierr), -1);
    expectReport("caller", SYS_ERROR_MEMORY, "ptr_x");
}

} // namespace

} // namespace l_man_internal_test
