/*
 * Tests the connectivity maps that reorder element node lists between file formats and the kit's
 * own order. Each test gets a fresh map from its fixture, selects a format code with
 * vdm_ConnMapSetFormat and then reads or applies the row for a shape and variant. The static table
 * vdm_ConnMapFormats is checked directly, and the Apply, ApplyInverse, Reorder, ApplyFaces and
 * ApplyElem calls are checked against it. The cases cover the identity, format switching, in-place
 * calls, truncation, and blocks of several values per node.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ConnMapTable.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"

namespace conn_map_test {

namespace {

// Fixture that owns one map for the length of a test; SetUp asserts it exists, so a failed Begin
// stops the test before any call dereferences it.
class ConnMapTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        map = vdm_ConnMapBegin();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override
    {
        vsy_FreeObject(map);
        KitTest::TearDown();
    }

    // Prefills with -9 so entries that vdm_ConnMapGet leaves unwritten stay visible; for example,
    // Get(10,3,3) under code 50 ends in four -9s.
    std::vector<int> Get(int n, int shape, int variant)
    {
        std::vector<int> out(n, -9);
        vdm_ConnMapGet(map, n, shape, variant, out.data());
        return out;
    }

    vdm_ConnMap* map = nullptr;
};

std::vector<int> Iota(int n, int from = 0)
{
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Beyond the codes and row counts, every row must have a unique shape/variant pair, a shape below
// 8, a variant below 7, and a count and source in 1..64.
TEST_F(ConnMapTest, TableHasEveryFormatWithItsRowCount)
{
    // Codes and row counts as the formats document them (ANSYS: ten maps and the four
    // zero maps of its quadrilateral and hexahedron variants 2 and 3).
    const std::vector<std::pair<std::vector<int>, int>> expected = {
        {{10, 18, 33, 34}, 4}, {{20}, 11}, {{19}, 7},     {{14}, 20},       {{8, 9, 13}, 14},
        {{26}, 2},             {{37}, 3},  {{15, 39, 46}, 3}, {{48}, 4},   {{49}, 6},
        {{50}, 10},            {{16, 22}, 14}, {{27, 58}, 4}};
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(VDM_CONNMAP_NUMFORMATS));
    int total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const vdm_ConnMapFormat& f = vdm_ConnMapFormats[i];
        EXPECT_EQ(std::vector<int>(f.codes, f.codes + f.ncodes), expected[i].first) << f.name;
        EXPECT_EQ(f.nrows, expected[i].second) << f.name;
        total += f.nrows;
        std::set<std::pair<int, int>> seen;
        for (int r = 0; r < f.nrows; ++r) {
            const vdm_ConnMapRow& row = f.rows[r];
            EXPECT_TRUE(seen.insert({row.shape, row.variant}).second) << f.name << " row " << r;
            EXPECT_TRUE(row.shape >= 0 && row.shape < 8 && row.variant >= 0 && row.variant < 7);
            EXPECT_TRUE(row.count > 0 && row.count <= 64 && row.source >= 1 && row.source <= 64);
        }
    }
    // The thirteen expected row counts add up to 102 (4+11+7+20+14+2+3+3+4+6+10+14+4).
    EXPECT_EQ(total, 102);
}

// Every map is a permutation of the format's node list, except ANSYS's subsets of its
// degenerate 8- and 20-node elements, ANSYS's zero maps and the VTK six-node quadrilateral
// whose documented position 7 stands for position 5.
TEST_F(ConnMapTest, EveryMapIsAPermutationOrTheDocumentedSubset)
{
    for (const vdm_ConnMapFormat& f : vdm_ConnMapFormats) {
        // The ANSYS format is recognised by its first code, 16.
        const bool ansys = f.codes[0] == 16;
        for (int r = 0; r < f.nrows; ++r) {
            const vdm_ConnMapRow& row = f.rows[r];
            std::vector<int> entries(row.map, row.map + row.count);
            const bool vtkQuad6 = f.codes[0] == 50 && row.shape == 3 && row.variant == 3;
            // A count of 64 in ANSYS marks the all-zero rows, which occur only for shapes 3 and 7
            // with variants 2 and 3.
            if (ansys && row.count == 64) {
                EXPECT_EQ(entries, std::vector<int>(64, 0)) << row.shape << "/" << row.variant;
                EXPECT_TRUE((row.shape == 3 || row.shape == 7) && (row.variant == 2 || row.variant == 3));
                continue;
            }
            if (vtkQuad6) {
                EXPECT_EQ(entries, (std::vector<int>{0, 4, 1, 3, 7, 2}));
                EXPECT_EQ(row.source, 6);
                continue;
            }
            // A row that maps fewer nodes than it reads takes distinct positions from an 8- or
            // 20-node list, ascending except for shape 0.
            if (ansys && row.source != row.count) {
                EXPECT_TRUE(row.source == 8 || row.source == 20);
                EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()) || row.shape == 0);
                EXPECT_EQ(std::set<int>(entries.begin(), entries.end()).size(), entries.size());
                EXPECT_LT(*std::max_element(entries.begin(), entries.end()), row.source);
                continue;
            }
            // Any other row must map exactly its source count and hold each position 0..count-1
            // once.
            EXPECT_EQ(row.source, row.count) << f.name << " " << row.shape << "/" << row.variant;
            std::sort(entries.begin(), entries.end());
            EXPECT_EQ(entries, Iota(row.count)) << f.name << " " << row.shape << "/" << row.variant;
        }
    }
}

TEST_F(ConnMapTest, SampleRowsAsDocumented)
{
    struct Sample
    {
        int code, shape, variant;
        std::vector<int> map;
    };
    const std::vector<Sample> samples = {
        {18, 2, 2, {0, 2, 4, 1, 3, 5}},
        {20, 3, 4, {0, 4, 5, 1, 11, 12, 13, 6, 10, 15, 14, 7, 3, 9, 8, 2}},
        {20, 7, 4, {0,  8,  9,  1,  15, 32, 33, 10, 14, 35, 34, 11, 3,  13, 12, 2,  16, 36, 37, 17, 43, 44,
                    45, 38, 42, 47, 46, 39, 19, 41, 40, 18, 20, 48, 49, 21, 55, 56, 57, 50, 54, 59, 58, 51,
                    23, 53, 52, 22, 4,  24, 25, 5,  31, 60, 61, 26, 30, 63, 62, 27, 7,  29, 28, 6}},
        {19, 7, 0, {0, 1, 3, 2, 4, 5, 7, 6}},
        {14, 6, 2, {15, 18, 21, 0, 3, 6, 16, 17, 19, 20, 22, 23, 1, 2, 4, 5, 7, 8, 12, 9, 13, 10, 14, 11}},
        {14, 4, 4, {0, 2, 9, 4, 1, 7, 6, 5, 3, 8}},
        {13, 7, 5, {0, 8, 1, 16, 23, 17, 4, 12, 5, 11, 21, 9, 26, 20, 24, 15, 22, 13, 3, 10, 2, 19, 25, 18, 7, 14, 6}},
        {9, 6, 4, {0, 6, 1, 8, 7, 2, 12, 15, 13, 17, 16, 14, 3, 9, 4, 11, 10, 5}},
        {26, 5, 1, {0, 5, 1, 8, 13, 6, 3, 7, 2, 9, 10, 12, 11, 4}},
        {46, 1, 1, {0, 2, 1}},
        {48, 5, 1, {1, 2, 3, 4, 0}},
        {49, 6, 2, {0, 1, 2, 5, 3, 4, 6, 7, 8, 11, 9, 10, 12, 13, 14, 17, 15, 16}},
        {50, 7, 2, {0, 8, 1, 11, 24, 9, 3, 10, 2, 16, 22, 17, 20, 26, 21, 19, 23, 18, 4, 12, 5, 15, 25, 13, 7, 14, 6}},
        {22, 5, 3, {0, 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 18, 19}},
        {16, 0, 3, {0, 1, 2, 4, 5, 7}},
        {58, 7, 1, {0, 1, 4, 5, 9, 8, 11, 10, 3, 2, 7, 6}},
        {27, 7, 2, {0, 8, 1, 16, 24, 17, 4, 12, 5, 11, 20, 9, 23, 25, 21, 15, 22, 13, 3, 10, 2, 19, 26, 18, 7, 14, 6}},
        // The VTK six-node quadrilateral reads its second midside node at position 5.
        {50, 3, 3, {0, 4, 1, 3, 5, 2}},
    };
    for (const Sample& s : samples) {
        vdm_ConnMapSetFormat(map, s.code);
        // Selecting a code also records it in the map's format field.
        EXPECT_EQ(map->format, s.code);
        EXPECT_EQ(Get(static_cast<int>(s.map.size()), s.shape, s.variant), s.map)
            << s.code << " " << s.shape << "/" << s.variant;
    }
    // Code 22 selects the ANSYS table, so row 7/3 is one of its zero maps, and the first four
    // entries of row 7/1 are 0..3.
    vdm_ConnMapSetFormat(map, 22);
    EXPECT_EQ(Get(20, 7, 3), std::vector<int>(20, 0));
    EXPECT_EQ(Get(4, 7, 1), Iota(4));
    // None of the lookups above may have raised an error report.
    expectNoReport();
}

// A map that has just been begun answers every shape and variant with the identity over all 64
// positions.
TEST_F(ConnMapTest, FreshAndUnknownFormatsAreTheIdentity)
{
    const std::vector<int> hex = {11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<int> out(8, 0);
    vdm_ConnMapApply(map, 8, 7, 0, hex.data(), out.data());
    EXPECT_EQ(out, hex);
    for (int shape = 0; shape < 8; ++shape)
        for (int variant = 0; variant < 7; ++variant)
            EXPECT_EQ(Get(64, shape, variant), Iota(64));

    // Selecting a code gives exactly its maps: nothing of an earlier code stays.
    vdm_ConnMapSetFormat(map, 9);
    // Code 9 reverses nodes 1 and 2 of the three-node row 1/1; code 48 has no such row, so the
    // identity comes back.
    EXPECT_EQ(Get(3, 1, 1), (std::vector<int>{0, 2, 1}));
    vdm_ConnMapSetFormat(map, 48);
    EXPECT_EQ(Get(3, 1, 1), Iota(3));
    EXPECT_EQ(Get(4, 4, 1), (std::vector<int>{0, 2, 1, 3}));
    // Code 7 is in no format's code list, so every row falls back to the identity.
    vdm_ConnMapSetFormat(map, 7);
    for (int shape = 0; shape < 8; ++shape)
        for (int variant = 0; variant < 7; ++variant)
            EXPECT_EQ(Get(64, shape, variant), Iota(64));
}

TEST_F(ConnMapTest, NastranTwentyNodeHexahedron)
{
    vdm_ConnMapSetFormat(map, 10);
    const std::vector<int> file = Iota(20, 100);
    std::vector<int> kit(20, 0);
    vdm_ConnMapApply(map, 20, 7, 1, file.data(), kit.data());
    // Nastran variant 1 keeps nodes 0..11, then takes file nodes 16..19 as kit 12..15 and file
    // nodes 12..15 as kit 16..19.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(kit[i], 100 + i);
    for (int i = 12; i < 16; ++i) {
        EXPECT_EQ(kit[i], 100 + i + 4);
        EXPECT_EQ(kit[i + 4], 100 + i);
    }
    // In place, through Reorder and through Apply on one array.
    std::vector<int> inplace = file;
    vdm_ConnMapReorder(map, 20, 7, 1, inplace.data());
    EXPECT_EQ(inplace, kit);
    inplace = file;
    // Source and destination may be the same array; the result matches the out-of-place call.
    vdm_ConnMapApply(map, 20, 7, 1, inplace.data(), inplace.data());
    EXPECT_EQ(inplace, kit);
    // And back.
    std::vector<int> back(20, 0);
    vdm_ConnMapApplyInverse(map, 20, 7, 1, kit.data(), back.data());
    EXPECT_EQ(back, file);
}

TEST_F(ConnMapTest, InverseUndoesEveryPermutation)
{
    for (const vdm_ConnMapFormat& f : vdm_ConnMapFormats) {
        vdm_ConnMapSetFormat(map, f.codes[0]);
        for (int r = 0; r < f.nrows; ++r) {
            const vdm_ConnMapRow& row = f.rows[r];
            // Only true permutations can be inverted; subset rows and shape 0 are skipped.
            if (row.source != row.count || row.shape == 0)
                continue;
            // Values start at 1000 so they cannot be confused with the positions they are moved
            // by.
            const std::vector<int> file = Iota(row.count, 1000);
            std::vector<int> kit(row.count, -1);
            std::vector<int> back(row.count, -1);
            vdm_ConnMapApply(map, row.count, row.shape, row.variant, file.data(), kit.data());
            vdm_ConnMapApplyInverse(map, row.count, row.shape, row.variant, kit.data(), back.data());
            EXPECT_EQ(back, file) << f.name << " " << row.shape << "/" << row.variant;
            std::vector<int> inplace = kit;
            vdm_ConnMapApplyInverse(map, row.count, row.shape, row.variant, inplace.data(), inplace.data());
            EXPECT_EQ(inplace, file);
        }
    }
}

TEST_F(ConnMapTest, CountsAreCutToTheMapAndPositionsToTheList)
{
    vdm_ConnMapSetFormat(map, 50);
    // A six-node list: the documented position 7 reads the list's last node.
    const std::vector<int> quad6 = {10, 11, 12, 13, 14, 15};
    std::vector<int> out(100, -1);
    // Although the count is 100, only the row's six entries are written; out[6] keeps its -1.
    vdm_ConnMapApply(map, 100, 3, 3, quad6.data(), out.data());
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 6), (std::vector<int>{10, 14, 11, 13, 15, 12}));
    EXPECT_EQ(out[6], -1);
    std::vector<int> back(6, -1);
    vdm_ConnMapApplyInverse(map, 6, 3, 3, out.data(), back.data());
    EXPECT_EQ(back, quad6);
    // Stored position 7 comes back as 5, the last position of the six-node list, while the count
    // stays cut at six.
    EXPECT_EQ(Get(10, 3, 3), (std::vector<int>{0, 4, 1, 3, 5, 2, -9, -9, -9, -9}));

    // The identity covers 64 nodes; Reorder never touches more.
    std::vector<int> many = Iota(70);
    vdm_ConnMapSetFormat(map, 20);
    // Row 7/4 of code 20 moves file node 8 into kit position 1; positions 64..69 are beyond every
    // map and stay as they were.
    vdm_ConnMapReorder(map, 70, 7, 4, many.data());
    EXPECT_EQ(many[1], 8);
    EXPECT_EQ(std::vector<int>(many.begin() + 64, many.end()), Iota(6, 64));

    // Nothing for counts of zero or less, shape 0 copies, the identity and shapes beyond the
    // table leave Reorder alone.
    std::vector<int> values = {5, 6, 7};
    vdm_ConnMapApply(map, 0, 2, 1, values.data(), out.data());
    vdm_ConnMapApply(map, -4, 2, 1, values.data(), out.data());
    // Neither the zero nor the negative count wrote anything, so out[0] still holds 10 from the
    // quadrilateral above.
    EXPECT_EQ(out[0], 10);
    vdm_ConnMapApply(map, 3, 0, 3, values.data(), out.data());
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 3), values);
    // Shape 9 is outside the table, so Apply copies the values unchanged rather than skipping
    // them.
    vdm_ConnMapApply(map, 3, 9, 0, values.data(), out.data());
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 3), values);
    // Reorder leaves the list as it is for an identity row, for a variant out of range and for
    // shape 0.
    vdm_ConnMapReorder(map, 3, 2, 0, values.data());
    vdm_ConnMapReorder(map, 3, 2, 99, values.data());
    vdm_ConnMapReorder(map, 3, 0, 0, values.data());
    EXPECT_EQ(values, (std::vector<int>{5, 6, 7}));
    // Shape 12 lies beyond the table and yields the identity.
    EXPECT_EQ(Get(3, 12, 0), Iota(3));
}

TEST_F(ConnMapTest, ApplyFacesMovesBlocks)
{
    vdm_ConnMapSetFormat(map, 48);
    // Pyramid variant 1: kit node i takes file node 1, 2, 3, 4, 0.
    std::vector<float> file(10);
    for (int i = 0; i < 10; ++i)
        file[i] = static_cast<float>(i);
    std::vector<float> kit(12, -1.0f);
    // Each node carries a block of two floats; kit block i takes file block map[i], so kit starts
    // with file block 1 (2, 3) and ends with block 0 (0, 1).
    vdm_ConnMapApplyFaces(map, 5, 5, 1, 2, file.data(), kit.data());
    EXPECT_EQ(kit, (std::vector<float>{2, 3, 4, 5, 6, 7, 8, 9, 0, 1, -1, -1}));
    std::vector<float> copy(12, -1.0f);
    // Shape 0 copies the five blocks, ten floats, in order and writes nothing past them.
    vdm_ConnMapApplyFaces(map, 5, 0, 1, 2, file.data(), copy.data());
    EXPECT_EQ(std::vector<float>(copy.begin(), copy.begin() + 10), file);
    EXPECT_EQ(copy[10], -1.0f);
}

TEST_F(ConnMapTest, ApplyElemLeavesMissingMidsideNodesOut)
{
    vdm_ConnMapSetFormat(map, 10);
    // A 20-node hexahedron whose sixth non-corner node (kit node 13, file position 17) is
    // missing: the file gives 19 blocks of two values, positions 0..19 without 17.
    std::vector<float> source;
    for (int p = 0; p < 20; ++p) {
        if (p == 17)
            continue;
        source.push_back(static_cast<float>(p));
        source.push_back(static_cast<float>(p) + 0.5f);
    }
    std::vector<float> dest(42, -1.0f);
    // Bit 16+5 marks the missing node; the source holds its blocks packed, so file positions after
    // 17 sit one block earlier.
    vdm_ConnMapApplyElem(map, 7, 1 << (16 + 5), 1, 2, source.data(), dest.data());
    // File position read for each kit block that is present: kit 12 reads 16, kit 13 is skipped,
    // and kit 14..19 read 18, 19, 12..15.
    const std::vector<int> kitToFile = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 18, 19, 12, 13, 14, 15};
    for (std::size_t k = 0; k < kitToFile.size(); ++k) {
        EXPECT_EQ(dest[2 * k], static_cast<float>(kitToFile[k])) << k;
        EXPECT_EQ(dest[2 * k + 1], static_cast<float>(kitToFile[k]) + 0.5f) << k;
    }
    // Only 19 blocks, 38 floats, are written, so dest[38] keeps its -1.
    EXPECT_EQ(dest[38], -1.0f);

    // Nothing missing: all 20 blocks in kit order; the last bit (node 31) is harmless.
    std::vector<float> full(40);
    for (int p = 0; p < 20; ++p)
        full[2 * p] = full[2 * p + 1] = static_cast<float>(p);
    std::vector<float> all(42, -1.0f);
    vdm_ConnMapApplyElem(map, 7, static_cast<int>(0x80000000u), 1, 2, full.data(), all.data());
    // Float 24 starts kit block 12, which reads file position 16; float 39 ends block 19, which
    // reads position 15.
    EXPECT_EQ(all[24], 16.0f);
    EXPECT_EQ(all[39], 15.0f);
    // With no node missing, exactly 20 blocks are written and all[40] is untouched.
    EXPECT_EQ(all[40], -1.0f);
    std::vector<float> untouched(4, -1.0f);
    // With shape 9, outside the table, ApplyElem writes nothing, unlike Apply, which copies.
    vdm_ConnMapApplyElem(map, 9, 0, 0, 2, full.data(), untouched.data());
    EXPECT_EQ(untouched, std::vector<float>(4, -1.0f));
}

TEST_F(ConnMapTest, BeginFailsWhenMemoryRunsOut)
{
    // The allocation is made to fail so that Begin returns null and reports a memory error under
    // the ConnMap name.
    failAllocation(1);
    EXPECT_EQ(vdm_ConnMapBegin(), nullptr);
    expectReport("ConnMap", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace conn_map_test
