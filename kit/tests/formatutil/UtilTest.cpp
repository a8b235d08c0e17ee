/*
 * Tests small format utilities: face orientation against a sorted node list, id lookup in parallel
 * arrays, running size totals, a sort that also returns its permutation, and keyword=value
 * parsing. It also tests the cell builder that classifies a cell from its faces. The cell tests
 * pass each face to vdm_CellAddFace, which writes a shared int store and one byte record per cell,
 * then call vdm_CellFinish and read the result with vdm_CellInq. A last test checks that
 * vdm_CellClassify, given all faces at once, gives the same shape and length over fixed cases and
 * many random variations of the standard solids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/formatutil/vdm_Cell.h"
#include "kit/formatutil/vdm_Util.h"

namespace util_test {

namespace {

TEST(KitUtilTest, FaceReversed)
{
    // face is the node order as given, sorted holds the same nodes in ascending order, and
    // reversed is the expected result.
    struct Case
    {
        std::vector<int> face;
        std::vector<int> sorted;
        int reversed;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{1, 3, 2}, {1, 2, 3}, 1},
        {{2, 1, 3}, {1, 2, 3}, 1},
        {{3, 2, 1}, {1, 2, 3}, 1},
        {{2, 3, 1}, {1, 2, 3}, 0},
        {{4, 9, 2, 7}, {2, 4, 7, 9}, 1}, // meets 4, then 2
        {{2, 4, 9, 7}, {2, 4, 7, 9}, 0},
        {{9, 7, 4, 2}, {2, 4, 7, 9}, 1}, // meets 7, then 4
        {{5, 5, 6, 7}, {5, 6, 7}, 0},    // the same node twice
        {{1, 8, 9}, {1, 2, 3}, 0},       // only one of the three met
        {{1, 2}, {1, 2, 3}, 0},
    };
    // The first two nodes identify a failing case; every face here has at least two.
    for (const Case& c : cases)
        EXPECT_EQ(vdm_UtilFaceReversed(static_cast<int>(c.face.size()), c.face.data(), c.sorted.data()),
                  c.reversed)
            << c.face[0] << " " << c.face[1];
}

TEST(KitUtilTest, IdLookup)
{
    // The ids are in ascending order and mapped is parallel to them.
    const std::vector<int> ids = {3, 8, 20, 41};
    const std::vector<int> mapped = {30, 80, 200, 410};
    int result = 99;
    vdm_UtilIdLookup(0, 8, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 3);
    vdm_UtilIdLookup(1, 20, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 2);
    vdm_UtilIdLookup(2, 41, ids.data(), mapped.data(), 4, &result);
    // Per these checks, mode 2 returns the mapped value. An id not in the list, or a count of 0,
    // gives -1, and mode 5 leaves result as it was.
    EXPECT_EQ(result, 410);
    vdm_UtilIdLookup(1, 9, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, -1);
    vdm_UtilIdLookup(2, 2, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, -1);
    vdm_UtilIdLookup(2, 3, ids.data(), mapped.data(), 0, &result);
    EXPECT_EQ(result, -1);
    result = 7;
    vdm_UtilIdLookup(5, 3, ids.data(), mapped.data(), 4, &result);
    EXPECT_EQ(result, 7);
}

TEST(KitUtilTest, SizeAccumulation)
{
    std::int64_t base = -1, total = 10;
    vdm_UtilSizeAccum1(1, 40, &base, &total);
    // In mode 1, a base of -1 first takes the current total, and then the total becomes total +
    // size - base: 10 + 40 - 10 = 40, then 40 + 50 - 10 = 80.
    EXPECT_EQ(base, 10);
    EXPECT_EQ(total, 40);
    vdm_UtilSizeAccum1(1, 50, &base, &total);
    EXPECT_EQ(total, 80);
    // Mode 0 adds the size; 80 + 5000000000 needs 64-bit totals.
    vdm_UtilSizeAccum1(0, INT64_C(5000000000), &base, &total);
    EXPECT_EQ(total, INT64_C(5000000080));
    // Modes 2 and 3 both leave the total at the given size, 7.
    vdm_UtilSizeAccum1(2, 7, &base, &total);
    EXPECT_EQ(total, 7);
    vdm_UtilSizeAccum1(3, 7, &base, &total);
    EXPECT_EQ(total, 7);

    std::int64_t b[3] = {-1, -1, 5};
    std::int64_t t[3] = {1, 2, 3};
    // The two-slot form in mode 0 adds each size: 1 + 10 = 11 and 2 + 20 = 22.
    vdm_UtilSizeAccum(0, 10, 20, &b[0], &b[1], &t[0], &t[1]);
    EXPECT_EQ(t[0], 11);
    EXPECT_EQ(t[1], 22);
    // b[2] is already 5, so it is kept and its total becomes 3 + 100 - 5 = 98; the other two take
    // their totals as bases and come out at 100.
    vdm_UtilSizeAccum3(1, 100, 100, 100, &b[0], &b[1], &b[2], &t[0], &t[1], &t[2]);
    EXPECT_EQ(b[0], 11);
    EXPECT_EQ(b[1], 22);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(t[0], 100);
    EXPECT_EQ(t[1], 100);
    EXPECT_EQ(t[2], 98);
}

TEST(KitUtilTest, IotaGivesTheSortPermutation)
{
    std::vector<int> keys = {40, 10, 30, 20, 10};
    std::vector<int> perm(5, -1);
    // keys is sorted in place and perm gets the original positions: the sorted 20 came from index
    // 3.
    vdm_UtilIota(5, keys.data(), perm.data());
    EXPECT_EQ(keys, (std::vector<int>{10, 10, 20, 30, 40}));
    EXPECT_EQ(perm[2], 3);
    EXPECT_EQ(perm[3], 2);
    EXPECT_EQ(perm[4], 0);
    // The two 10s may come out in either order, so both orders are accepted.
    EXPECT_TRUE((perm[0] == 1 && perm[1] == 4) || (perm[0] == 4 && perm[1] == 1));
}

TEST(KitUtilTest, ParseKeyValues)
{
    int found[VDM_NUMKEYVALUES], types[VDM_NUMKEYVALUES], integers[VDM_NUMKEYVALUES];
    float reals[VDM_NUMKEYVALUES];
    // Outputs are preset to -1 so that untouched entries can be told from written ones.
    for (int i = 0; i < VDM_NUMKEYVALUES; ++i) {
        integers[i] = -1;
        reals[i] = -1.0f;
    }
    vdm_UtilParseKeyValues("Phase=3,RotorSpeed=1.5e2", found, types, integers, reals);
    for (int i = 0; i < VDM_NUMKEYVALUES; ++i) {
        EXPECT_EQ(found[i], i == 0 || i == 2 ? 1 : 0) << i;
        // Each keyword position has a fixed type, set whether or not the keyword appears; position
        // 2 is the only one whose value lands in reals.
        EXPECT_EQ(types[i], i == 2 ? 2 : 1) << i;
    }
    EXPECT_EQ(integers[0], 3);
    EXPECT_EQ(reals[2], 150.0f);
    // The integer slot of a real keyword stays untouched.
    EXPECT_EQ(integers[2], -1);

    // A keyword without '=' right after it is not found there; a later occurrence counts.
    // A value that is no number leaves the output alone.
    vdm_UtilParseKeyValues("NodeSet,Set=x7,Step = 4,Set=12,Node=-8,IntPnt=5,BoltSequence=2", found, types,
                           integers, reals);
    EXPECT_EQ(found[3], 1);
    EXPECT_EQ(integers[3], -8);
    EXPECT_EQ(found[5], 1);
    EXPECT_EQ(integers[5], -1);
    EXPECT_EQ(found[12], 0);
    EXPECT_EQ(found[8], 1);
    EXPECT_EQ(integers[8], 5);
    EXPECT_EQ(integers[11], 2);
    // An empty string clears every found flag left by the previous call.
    vdm_UtilParseKeyValues("", found, types, integers, reals);
    for (int i = 0; i < VDM_NUMKEYVALUES; ++i)
        EXPECT_EQ(found[i], 0);
}

class KitCellTest : public ::testing::Test
{
protected:
    // Each of four cells, numbered 1 to 4, gets 20 ints of store and an 8-byte record, with cell c
    // at position c - 1.
    explicit KitCellTest() : store(20 * 4, 0), cells(8 * 4, 0) {}

    void Add(int c, std::vector<int> ids)
    {
        vdm_CellAddFace(store.data(), cells.data(), c, static_cast<int>(ids.size()), ids.data());
    }
    std::pair<int, int> Inq(int c)
    {
        int shape = -1, length = -1;
        vdm_CellInq(cells.data(), c, &shape, &length);
        return {shape, length};
    }
    // Finish is told how many cells to settle.
    void Finish() { vdm_CellFinish(store.data(), cells.data(), 4); }

    std::vector<int> store;
    std::vector<unsigned char> cells;
};

const std::vector<std::vector<int>> kHexFaces = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                                 {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};

TEST_F(KitCellTest, StandardSolids)
{
    for (const auto& face : kHexFaces)
        Add(1, face);
    for (const auto& face : std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}})
        Add(2, face);
    for (const auto& face : std::vector<std::vector<int>>{{1, 2, 3, 4}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}})
        Add(3, face);
    for (const auto& face : std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}})
        Add(4, face);
    // Byte 7 of a cell's record counts the distinct nodes seen so far: 8 for the hexahedron and 4
    // for the tetrahedron.
    EXPECT_EQ(cells[8 * 0 + 7], 8);
    EXPECT_EQ(cells[8 * 1 + 7], 4);
    Finish();
    EXPECT_EQ(Inq(1), std::make_pair(7, 0));
    EXPECT_EQ(Inq(2), std::make_pair(4, 0));
    EXPECT_EQ(Inq(3), std::make_pair(5, 0));
    EXPECT_EQ(Inq(4), std::make_pair(6, 0));
}

TEST_F(KitCellTest, PolyhedraAndPolygons)
{
    // A seventh quadrilateral: 7 x 5 = 35; later faces add their length.
    for (const auto& face : kHexFaces)
        Add(1, face);
    Add(1, {1, 3, 6, 8});
    EXPECT_EQ(Inq(1), std::make_pair(9, 35));
    // Each face adds its size plus one, so the pentagon adds 6: 35 becomes 41.
    Add(1, {1, 2, 3, 4, 5});
    EXPECT_EQ(Inq(1), std::make_pair(9, 41));
    // Two triangles that share a node with three quadrilaterals: a polyhedron of 2 x 4 + 3 x 5.
    for (const auto& face : std::vector<std::vector<int>>{{1, 2, 3}, {3, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}})
        Add(2, face);
    // Edges: three make a triangle, five a polygon of length 6.
    for (int e = 0; e < 3; ++e)
        Add(3, {e + 1, e + 2});
    for (int e = 0; e < 5; ++e)
        Add(4, {e + 1, e + 2});
    EXPECT_EQ(Inq(4), std::make_pair(8, 5));
    Finish();
    EXPECT_EQ(Inq(1), std::make_pair(9, 41));
    EXPECT_EQ(Inq(2).first, 9);
    EXPECT_EQ(Inq(2).second, 2 * 4 + 3 * 5);
    EXPECT_EQ(Inq(3), std::make_pair(2, 0));
    EXPECT_EQ(Inq(4), std::make_pair(8, 6));
}

TEST_F(KitCellTest, FacesThatMakeAPolyhedronAtOnce)
{
    Add(1, {1, 2, 3, 4});
    Add(1, {1, 2, 3, 5}); // shares three nodes with the first face
    // Two quadrilaterals at 4 + 1 each give 10.
    EXPECT_EQ(Inq(1), std::make_pair(9, 10));
    Add(2, {1, 2, 2});    // a node twice
    // A triangle counts 3 + 1 = 4, whatever its repeated node.
    EXPECT_EQ(Inq(2), std::make_pair(9, 4));
    Add(3, {1, 2, 3, 4});
    Add(3, {5, 6, 7, 8});
    Add(3, {9, 10, 11}); // eleven distinct nodes
    // 5 + 5 + 4 = 14.
    EXPECT_EQ(Inq(3), std::make_pair(9, 14));
    for (const auto& face : std::vector<std::vector<int>>{{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}})
        Add(4, face);
    Add(4, {2, 3, 4}); // a fifth triangle
    // Five triangles at 4 each give 20.
    EXPECT_EQ(Inq(4), std::make_pair(9, 20));
    Add(4, {}); // no nodes: passed over
    EXPECT_EQ(Inq(4), std::make_pair(9, 20));
}

// One cell's faces classified at once give what adding them one by one and finishing gives:
// the standard solids, the faces that make polyhedra, edges, faces of other sizes, and many
// cells of faces drawn from the corners of a cube (shared nodes, repeats, wrong counts).
TEST(KitCellClassify, AgreesWithAddingTheFacesOneByOne)
{
    using Faces = std::vector<std::vector<int>>;
    // Builds the cell one face at a time in fresh storage, then classifies the same faces at once.
    // It uses counts and pointers into faces, which stay valid because faces is taken by
    // reference.
    const auto expectAgreement = [](const Faces& faces) {
        std::vector<int> store(20, 0), counts;
        std::vector<unsigned char> cell(8, 0);
        std::vector<const int*> pointers;
        for (const auto& face : faces) {
            vdm_CellAddFace(store.data(), cell.data(), 1, static_cast<int>(face.size()), face.data());
            counts.push_back(static_cast<int>(face.size()));
            pointers.push_back(face.data());
        }
        vdm_CellFinish(store.data(), cell.data(), 1);
        int shape = -1, length = -1, expectedShape = -2, expectedLength = -2;
        vdm_CellInq(cell.data(), 1, &expectedShape, &expectedLength);
        vdm_CellClassify(static_cast<int>(faces.size()), counts.data(), pointers.data(), &shape, &length);
        EXPECT_EQ(shape, expectedShape);
        EXPECT_EQ(length, expectedLength);
        return shape;
    };
    // Each case pairs its faces with the shape that both routes must give.
    const std::vector<std::pair<Faces, int>> cases = {
        {kHexFaces, 7},
        {{{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}}, 4},
        {{{1, 2, 3, 4}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}}, 5},
        {{{1, 2, 3}, {4, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}}, 6},
        {{{1, 2, 3}, {3, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}}, 9}, // triangles share a node
        {{{1, 2, 3, 4}, {1, 2, 3, 5}}, 9},                                     // three nodes shared
        {{{1, 2, 2}}, 9},                                                      // a node twice
        {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11}}, 9},                        // eleven nodes
        {{{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}, {2, 3, 4}}, 9},          // five triangles
        {{{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}, {1, 3, 6, 8}}, 9},
        {{{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5}, {1, 5, 8}}, 9},
        {{{1, 2, 3, 4, 5}, {1, 2, 6}}, 9},
        {{{1, 2}, {2, 3}, {3, 1}}, 2},
        {{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}}, 8},
        {{{1, 2, 3}, {}, {1, 2}}, 8},
        {{}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(expectAgreement(c.first), c.second);
    }
    // The standard solids with their faces shuffled and turned, now and then one node moved
    // to another corner, a face dropped or added, a face cut short: every outcome must agree.
    std::uint32_t state = 12345;
    // A fixed-seed linear congruential generator makes the 20000 rounds repeatable; dropping the
    // low 8 bits avoids the short cycles of such a generator's low bits.
    const auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % n);
    };
    std::vector<Faces> solids;
    // The first four cases are the standard solids.
    for (int k = 0; k < 4; ++k)
        solids.push_back(cases[static_cast<std::size_t>(k)].first);
    int standard = 0;
    for (int round = 0; round < 20000; ++round) {
        Faces faces = solids[static_cast<std::size_t>(next(4))];
        // A Fisher–Yates shuffle of the face order.
        for (std::size_t k = faces.size(); k > 1; --k)
            std::swap(faces[k - 1], faces[static_cast<std::size_t>(next(static_cast<std::uint32_t>(k)))]);
        for (auto& face : faces)
            std::rotate(face.begin(), face.begin() + next(static_cast<std::uint32_t>(face.size())), face.end());
        // Values 0 to 3 edit the cell and 4 to 7 leave it alone, so about half of the rounds keep
        // a standard solid up to face order and rotation.
        const int change = next(8);
        auto& face = faces[static_cast<std::size_t>(next(static_cast<std::uint32_t>(faces.size())))];
        if (change == 0)
            face[static_cast<std::size_t>(next(static_cast<std::uint32_t>(face.size())))] = 1 + next(9);
        else if (change == 1)
            faces.pop_back();
        else if (change == 2)
            faces.push_back({1 + next(9), 1 + next(9), 1 + next(9)});
        else if (change == 3)
            face.pop_back();
        // Counts outcomes below 8, so the check below shows that not every round ended as a
        // polygon or polyhedron.
        standard += expectAgreement(faces) < 8;
    }
    EXPECT_GT(standard, 0);
}

} // namespace

} // namespace util_test
