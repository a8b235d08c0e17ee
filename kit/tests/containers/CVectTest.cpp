/*
 * Tests vsy_CVect, a store of integer rows, both through its functions and by reading its fields.
 * Row capacity grows in blocks of 4096. A row's first four values live in its head cell, and each
 * further four take a cell from pools of 4096 cells. Released cells go to the front of a free list
 * and are reused first. The tests cover copy and compare, bad rows, allocation failures, and a
 * long random run checked against a std::map of vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "kit/containers/vsy_CVect.h"
#include "kit/tests/KitTestSupport.h"

namespace c_vect_test {

namespace {

class KitCVectTest : public KitTest
{
};

std::vector<int> Row(vsy_CVect* c, int row)
{
    int most = 0;
    vsy_CVectMaxNum(c, &most);
    // Sized from the longest row plus one slot, so any row fits and the buffer is never empty; it
    // is then trimmed to the count that Get reports.
    std::vector<int> values(static_cast<std::size_t>(most) + 1, -99);
    int n = -1;
    vsy_CVectGet(c, row, &n, values.data());
    values.resize(static_cast<std::size_t>(n));
    return values;
}

// Cells beyond the head cells in use: every pool cell not on the free list.
int CellsInUse(const vsy_CVect* c)
{
    // Assumes each pool holds 4096 cells.
    return c->npools * 4096 - c->nfree;
}

TEST_F(KitCVectTest, BlocksGrowWithRows)
{
    vsy_CVect* c = vsy_CVectBegin();
    EXPECT_EQ(c->capacity, 4096);
    EXPECT_EQ(c->nblocks, 1);
    int n = -1;
    EXPECT_EQ(vsy_CVectMaxRow(c, &n), 0);
    vsy_CVectNum(c, 5000, &n); // reads never grow
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c->capacity, 4096);
    vsy_CVectAppend(c, 5000, 7);
    // Capacity rounds up to whole blocks of 4096: row 5000 needs two (8192), row 20000 needs five
    // (20480), and Def(9000) needs three (12288).
    EXPECT_EQ(c->capacity, 8192);
    EXPECT_EQ(vsy_CVectMaxRow(c, &n), 5000);
    EXPECT_EQ(Row(c, 5000), (std::vector<int>{7}));
    // Setting zero values still raises the highest row.
    vsy_CVectSet(c, 20000, 0, nullptr);
    EXPECT_EQ(c->capacity, 20480);
    EXPECT_EQ(vsy_CVectMaxRow(c, &n), 20000);
    EXPECT_EQ(Row(c, 5000), (std::vector<int>{7})); // growth moves no row

    vsy_CVectDef(c, 9000);
    EXPECT_EQ(c->capacity, 12288);
    EXPECT_EQ(vsy_CVectMaxRow(c, &n), 0);
    EXPECT_EQ(c->npools, 0);
    vsy_CVectClear(c);
    EXPECT_EQ(c->capacity, 4096);
    expectNoReport();
    vsy_CVectEnd(c);
}

TEST_F(KitCVectTest, ValuesLiveInCellsOfFour)
{
    vsy_CVect* c = vsy_CVectBegin();
    for (int i = 1; i <= 9; ++i)
        vsy_CVectAppend(c, 3, i * 10);
    int n = 0;
    vsy_CVectNum(c, 3, &n);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(CellsInUse(c), 2); // the head cell and two more
    EXPECT_EQ(Row(c, 3), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    int v = -1;
    vsy_CVectGetOne(c, 3, 8, &v);
    EXPECT_EQ(v, 90);
    vsy_CVectGetOne(c, 3, 9, &v);
    // Index 9 equals the count, so it is past the end and reads as 0, as do a negative index and a
    // row beyond capacity.
    EXPECT_EQ(v, 0);
    vsy_CVectGetOne(c, 3, -1, &v);
    EXPECT_EQ(v, 0);
    vsy_CVectGetOne(c, 99999, 0, &v);
    EXPECT_EQ(v, 0);

    std::vector<int> fixed(6, -1);
    vsy_CVectSet(c, 4, 2, std::vector<int>{1, 2}.data());
    vsy_CVectGetFixed(c, 4, 6, fixed.data());
    EXPECT_EQ(fixed, (std::vector<int>{1, 2, 0, 0, 0, 0}));
    // GetFixed pads with zeros up to the asked count and cuts a longer row short: row 3 gives only
    // its first three values.
    vsy_CVectGetFixed(c, 3, 3, fixed.data());
    EXPECT_EQ(fixed, (std::vector<int>{10, 20, 30, 0, 0, 0}));

    // SetOne on an empty row fills the gap with zeros.
    vsy_CVectSetOne(c, 7, 5, 42);
    EXPECT_EQ(Row(c, 7), (std::vector<int>{0, 0, 0, 0, 0, 42}));
    vsy_CVectSetOne(c, 7, 1, 8);
    EXPECT_EQ(Row(c, 7), (std::vector<int>{0, 8, 0, 0, 0, 42}));
    // Row 4 holds 1 2, so setting index 9 zero-fills indices 2 to 8 and the row grows to 10
    // values, now the longest.
    vsy_CVectSetOne(c, 4, 9, 5);
    EXPECT_EQ(Row(c, 4), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 5}));
    vsy_CVectMaxNum(c, &n);
    EXPECT_EQ(n, 10);
    expectNoReport();
    vsy_CVectEnd(c);
}

TEST_F(KitCVectTest, ReleasedCellsAreReused)
{
    vsy_CVect* c = vsy_CVectBegin();
    std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten values take the head cell plus two pool cells (4 + 4 + 2).
    vsy_CVectSet(c, 1, 10, ten.data());
    EXPECT_EQ(CellsInUse(c), 2);
    const int pools = c->npools;
    // Released cells go to the front of the free list one by one: the row's last cell
    // ends up first.
    vsy_CVectCell* released = c->heads[0][0].next->next;
    vsy_CVectSet(c, 1, 2, ten.data());
    EXPECT_EQ(Row(c, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(CellsInUse(c), 0);
    for (int i = 0; i < 5; ++i)
        vsy_CVectAppend(c, 2, i);
    // Row 2's fifth value needed a cell, and it took the front of the free list, the cell row 1
    // released; npools staying the same shows no new pool was made.
    EXPECT_EQ(c->heads[0][1].next, released); // the front of the free list
    EXPECT_EQ(c->npools, pools);

    // Remove shifts later values down and gives back a cell that becomes unused.
    vsy_CVectSet(c, 5, 3, std::vector<int>{1, 3, 5}.data());
    int found = -1;
    // Remove looks for a value, not an index; found is 1 when it removed one.
    vsy_CVectRemove(c, 5, 3, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Row(c, 5), (std::vector<int>{1, 5}));
    vsy_CVectRemove(c, 5, 4, &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(Row(c, 5), (std::vector<int>{1, 5}));
    const int before = CellsInUse(c);
    vsy_CVectSet(c, 6, 5, std::vector<int>{9, 8, 7, 6, 5}.data());
    // Five values need one cell beyond the head; removing one brings the row back to four and
    // returns that cell, leaving the head's next null.
    EXPECT_EQ(CellsInUse(c), before + 1);
    vsy_CVectRemove(c, 6, 9, &found);
    EXPECT_EQ(Row(c, 6), (std::vector<int>{8, 7, 6, 5}));
    EXPECT_EQ(CellsInUse(c), before);
    EXPECT_EQ(c->heads[0][5].next, nullptr);
    // Only the first of repeated values goes.
    vsy_CVectSet(c, 6, 3, std::vector<int>{4, 4, 4}.data());
    vsy_CVectRemove(c, 6, 4, &found);
    EXPECT_EQ(Row(c, 6), (std::vector<int>{4, 4}));

    // Del of the highest row lowers it by one, whatever the row below holds.
    vsy_CVectAppend(c, 9, 1);
    int row = 0;
    EXPECT_EQ(vsy_CVectMaxRow(c, &row), 9);
    vsy_CVectDel(c, 9);
    EXPECT_EQ(vsy_CVectMaxRow(c, &row), 8);
    int n = -1;
    vsy_CVectNum(c, 9, &n);
    EXPECT_EQ(n, 0);
    // Row 2 held five values and so one cell, now returned; the highest row stays 8 because row 2
    // is not the highest.
    vsy_CVectDel(c, 2);
    EXPECT_EQ(CellsInUse(c), 0);
    EXPECT_EQ(vsy_CVectMaxRow(c, &row), 8);
    expectNoReport();
    vsy_CVectEnd(c);
}

TEST_F(KitCVectTest, CopyAndSame)
{
    vsy_CVect* a = vsy_CVectBegin();
    // Row r holds r % 7 values, so rows 7, 14 and so on are empty, and rows with five or six
    // values use a pool cell.
    for (int r = 1; r <= 50; ++r)
        for (int k = 0; k < r % 7; ++k)
            vsy_CVectAppend(a, r, r * 100 + k);
    vsy_CVect* b = vsy_CVectBegin();
    vsy_CVectCopy(b, a);
    int flag = 0;
    vsy_CVectSame(a, b, &flag);
    EXPECT_EQ(flag, 1);
    vsy_CVectSetOne(b, 13, 0, -1);
    vsy_CVectSame(a, b, &flag);
    EXPECT_EQ(flag, 0);
    vsy_CVectCopy(b, a);
    vsy_CVectSame(a, b, &flag);
    EXPECT_EQ(flag, 1);
    // Rows above the source's highest row stay; the capacities must agree too.
    vsy_CVectAppend(b, 60, 1);
    vsy_CVectCopy(b, a);
    EXPECT_EQ(Row(b, 60), (std::vector<int>{1}));
    vsy_CVect* c = vsy_CVectBegin();
    vsy_CVectDef(c, 9000);
    // c's capacity of 12288 stays after the copy, so it differs from a's 4096 and Same gives 0.
    vsy_CVectCopy(c, a);
    vsy_CVectSame(a, c, &flag);
    EXPECT_EQ(flag, 0);
    expectNoReport();
    vsy_CVectEnd(a);
    vsy_CVectEnd(b);
    vsy_CVectEnd(c);
}

TEST_F(KitCVectTest, BadRowsAndMemoryFailures)
{
    vsy_CVect* c = vsy_CVectBegin();
    vsy_CVectAppend(c, 0, 1);
    expectReport("vsy_CVectAppend", SYS_ERROR_VALUE, "row= 0");
    vsy_CVectSetOne(c, 1, -1, 1);
    expectReport("vsy_CVectSetOne", SYS_ERROR_VALUE, "i= -1");
    int n = -1;
    // Num and Del of a negative row make no report, which the single-report check that follows
    // relies on.
    vsy_CVectNum(c, -3, &n);
    EXPECT_EQ(n, 0);
    vsy_CVectDel(c, -3);

    // A write that cannot get its memory leaves the row as it was.
    vsy_CVectSet(c, 2, 4, std::vector<int>{1, 2, 3, 4}.data());
    // Every allocation from the next one fails: appending a fifth value needs a cell, and row 9000
    // needs capacity growth.
    failAllocation(1, true);
    vsy_CVectAppend(c, 2, 5);
    expectReport("vsy_CVectAppend", SYS_ERROR_MEMORY, "row= 2");
    vsy_CVectSet(c, 2, 8, std::vector<int>(8, 7).data());
    expectReport("vsy_CVectSet", SYS_ERROR_MEMORY, "row= 2");
    vsy_CVectAppend(c, 9000, 5);
    expectReport("vsy_CVectAppend", SYS_ERROR_MEMORY, "row= 9000");
    failAllocation(0);
    EXPECT_EQ(Row(c, 2), (std::vector<int>{1, 2, 3, 4}));
    int row = 0;
    EXPECT_EQ(vsy_CVectMaxRow(c, &row), 2);
    // The memory error stays on the object after injection is turned off.
    EXPECT_EQ(vsy_ObjectError(c), SYS_ERROR_MEMORY);
    vsy_CVectEnd(c);

    // Rows up to 5996 force capacity growth, six values per row force cell allocation, and the
    // copy allocates again, so every failure point of these paths runs once.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vsy_CVect* v = vsy_CVectBegin();
        if (!v)
            return;
        for (int r = 1; r <= 6000; r += 7)
            for (int k = 0; k < 6; ++k)
                vsy_CVectAppend(v, r, k);
        vsy_CVect* w = vsy_CVectBegin();
        if (w)
            vsy_CVectCopy(w, v);
        vsy_CVectEnd(w);
        vsy_CVectEnd(v);
    }));
    // The injected failures made reports that are not checked one by one.
    clearReports();

    failAllocation(1);
    // Begin's first allocation fails, so it returns null and reports under the name "CVect".
    EXPECT_EQ(vsy_CVectBegin(), nullptr);
    expectReport("CVect", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitCVectTest, AgreesWithVectorsUnderRandomEdits)
{
    std::mt19937 rng(23);
    vsy_CVect* c = vsy_CVectBegin();
    std::map<int, std::vector<int>> model;
    int maxRow = 0;
    // A fixed seed makes the run repeatable. Out of 12 operation codes: 4 append, 2 set, 1 SetOne,
    // 2 remove, 1 delete and 2 compare, over rows 1 to 9000.
    for (int step = 0; step < 30000; ++step) {
        const int row = 1 + static_cast<int>(rng() % 9000);
        const int op = static_cast<int>(rng() % 12);
        std::vector<int>& m = model[row];
        if (op < 4) {
            vsy_CVectAppend(c, row, step);
            m.push_back(step);
            maxRow = std::max(maxRow, row);
        } else if (op < 6) {
            std::vector<int> values(rng() % 11);
            for (int& v : values)
                v = static_cast<int>(rng() % 50);
            vsy_CVectSet(c, row, static_cast<int>(values.size()), values.data());
            m = values;
            maxRow = std::max(maxRow, row);
        } else if (op < 7) {
            const int i = static_cast<int>(rng() % 10);
            vsy_CVectSetOne(c, row, i, -step);
            if (static_cast<int>(m.size()) <= i)
                m.resize(static_cast<std::size_t>(i) + 1, 0);
            m[static_cast<std::size_t>(i)] = -step;
            maxRow = std::max(maxRow, row);
        } else if (op < 9) {
            // On an empty row, or one time in four, it tries 12345, which the row may not hold, so
            // the not-found path runs too; found is checked against the model either way.
            const int value = m.empty() || rng() % 4 == 0 ? 12345 : m[rng() % m.size()];
            int found = -1;
            vsy_CVectRemove(c, row, value, &found);
            auto it = std::find(m.begin(), m.end(), value);
            ASSERT_EQ(found, it != m.end() ? 1 : 0);
            if (it != m.end())
                m.erase(it);
        } else if (op < 10) {
            vsy_CVectDel(c, row);
            m.clear();
            // Mirrors Del, which lowers the highest row by one only when that row is the one
            // deleted.
            if (row == maxRow)
                --maxRow;
        } else {
            ASSERT_EQ(Row(c, row), m);
        }
        int r = 0;
        ASSERT_EQ(vsy_CVectMaxRow(c, &r), maxRow);
        // Every row uses exactly its share of cells.
        if (step % 1000 == 0) {
            int cells = 0;
            for (const auto& e : model) {
                ASSERT_EQ(Row(c, e.first), e.second) << e.first;
                // A row of n values uses ceil(n / 4) - 1 cells beyond its head: 9 values give 3 -
                // 1 = 2, and 4 or fewer give 0.
                cells += e.second.size() <= 4 ? 0 : static_cast<int>((e.second.size() + 3) / 4 - 1);
            }
            ASSERT_EQ(CellsInUse(c), cells);
        }
    }
    expectNoReport();
    vsy_CVectEnd(c);
}

} // namespace

} // namespace c_vect_test
