/*
 * Tests face sets: per-face node counts derived from offsets and checked against limits, then
 * converted into triangle fans or two-node lines with optional face-id and corner outputs. Small
 * local builders make index arrays and sets whose node numbers show each node's position in the
 * connectivity. The file also checks the one-based and ID-to-index converters, the date-time
 * helpers, and that the converters' debug lines print only at the debug log level.
 */
#include "LibUnstructGrid/storage/WqOIFS.h"

#include "LibCore/gznLogManager.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

namespace wq_oifs_test {

namespace {

// Returns the array by value; NewInts gives a heap copy for setters taking a pointer, which the
// tests hand over and never free.
WqIntArray Ints(std::initializer_list<int> v)
{
    WqIntArray a;
    for (int x : v)
        a.Add(x);
    return a;
}

WqIntArray* NewInts(std::initializer_list<int> v)
{
    auto* a = new WqIntArray;
    for (int x : v)
        a->Add(x);
    return a;
}

// Copies into a vector so results compare with EXPECT_EQ; a null or empty array gives an empty
// vector.
std::vector<unsigned int> Values(const gzn::Array<unsigned int>* a)
{
    if (!a || a->size() == 0)
        return {};
    return std::vector<unsigned int>(a->ptr(), a->ptr() + a->size());
}

// A set with faces of the given node counts over nodes 100, 101, ...
WqIFS* MakeSet(std::initializer_list<int> counts)
{
    auto* ifs = new WqIFS;
    WqIntArray conn;
    auto* offsets = new WqIntArray;
    // k is the running start of each face, so node ids are 100 plus the corner position: {3, 2, 5}
    // gives offsets 0, 3, 5 and nodes 100 to 109. The caller deletes the set.
    int k = 0;
    for (int n : counts) {
        offsets->Add(k);
        for (int i = 0; i < n; ++i)
            conn.Add(100 + k + i);
        k += n;
    }
    ifs->SetConnectivity(conn);
    ifs->SetFaceOffsets(offsets);
    EXPECT_TRUE(ifs->ComputeFaceNodeCounts());
    return ifs;
}

} // namespace

TEST(WqIFS, ComputeFaceNodeCounts)
{
    WqIFS ifs;
    EXPECT_TRUE(ifs.ComputeFaceNodeCounts());  // no faces: nothing to do
    WqIntArray conn;
    conn.SetSequence(12, 0);
    ifs.SetConnectivity(conn);
    ifs.SetFaceOffsets(NewInts({0, 3, 7}));
    EXPECT_EQ(ifs.GetFaceCount(), 3);
    // Each count is the gap to the next offset, and the last runs to the connectivity end: 3, 7 -
    // 3 = 4, 12 - 7 = 5.
    ASSERT_TRUE(ifs.ComputeFaceNodeCounts());
    const WqUbyteArray* c = ifs.GetFaceNodeCounts();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetCount(), 3);
    EXPECT_EQ(c->GetAt(0), 3);
    EXPECT_EQ(c->GetAt(1), 4);
    EXPECT_EQ(c->GetAt(2), 5);
    EXPECT_TRUE(ifs.IsValid());
}

TEST(WqIFS, BadOffsetsAndHugeFacesAreRefused)
{
    struct Case {
        std::initializer_list<int> offsets;
        int connCount;
    } cases[] = {
        {{0, 7, 3}, 12},     // decreasing
        {{0, 3, 13}, 12},    // beyond the connectivity
        {{-1, 3}, 12},       // negative
        {{0, 300}, 310},     // a face of 300 nodes
        {{0}, 256},          // last face of 256 nodes
    };
    for (const auto& c : cases) {
        WqIFS ifs;
        WqIntArray conn;
        conn.SetSequence(c.connCount, 0);
        ifs.SetConnectivity(conn);
        ifs.SetFaceOffsets(NewInts(c.offsets));
        // After a refusal no counts are stored and triangulation yields nothing.
        EXPECT_FALSE(ifs.ComputeFaceNodeCounts());
        EXPECT_EQ(ifs.GetFaceNodeCounts(), nullptr);
        EXPECT_EQ(WqIFSToTriangleIndices(&ifs).p(), nullptr);
    }
    WqIFS ok;
    WqIntArray conn;
    conn.SetSequence(255, 0);
    ok.SetConnectivity(conn);
    ok.SetFaceOffsets(NewInts({0}));
    EXPECT_TRUE(ok.ComputeFaceNodeCounts());
    EXPECT_EQ(ok.GetFaceNodeCounts()->GetAt(0), 255);
}

TEST(WqIFS, InconsistentCountsAndNegativeNodesGiveNoGeometry)
{
    WqIFS ifs;
    ifs.SetConnectivity(Ints({0, 1, 2, 3}));
    ifs.SetFaceOffsets(NewInts({0, 2}));
    auto* counts = new WqUbyteArray;
    counts->Add(2);
    // With counts set by hand, face 1 starts at 2 and needs indices 2 to 4 of a 4-entry array, so
    // the set is invalid.
    counts->Add(3);  // the second face would run past the connectivity
    ifs.SetFaceNodeCounts(counts);
    EXPECT_FALSE(ifs.IsValid());
    EXPECT_EQ(WqIFSToLineIndices(&ifs).p(), nullptr);
    WqIFS neg;
    neg.SetConnectivity(Ints({0, -1, 2}));
    neg.SetFaceOffsets(NewInts({0}));
    ASSERT_TRUE(neg.ComputeFaceNodeCounts());
    // A negative node index blocks triangle output even though the counts are valid.
    EXPECT_EQ(WqIFSToTriangleIndices(&neg).p(), nullptr);
}

TEST(WqIFS, TriangleFanAndCorners)
{
    // A triangle, a two-node face, then a pentagon at corner position 5 (K = 3 + 2).
    WqIFS* ifs = MakeSet({3, 2, 5});
    gzn::ref<gzn::Array<unsigned int>> ids(new gzn::Array<unsigned int>());
    gzn::ref<gzn::Array<unsigned int>> corners(new gzn::Array<unsigned int>());
    gzn::ref<gzn::Array<unsigned int>> tri = WqIFSToTriangleIndices(ifs, ids.p(), corners.p());
    ASSERT_TRUE(tri.notNull());
    // The two-node face is skipped; the pentagon fans from its first node 105: (105,106,107),
    // (105,107,108), (105,108,109).
    EXPECT_EQ(Values(tri.p()), (std::vector<unsigned int>{100, 101, 102, 105, 106, 107, 105, 107,
                                                          108, 105, 108, 109}));
    // One id per triangle, which is the face position when no face ids are set; corners are
    // connectivity positions.
    EXPECT_EQ(Values(ids.p()), (std::vector<unsigned int>{0, 2, 2, 2}));
    EXPECT_EQ(Values(corners.p()),
              (std::vector<unsigned int>{0, 1, 2, 5, 6, 7, 5, 7, 8, 5, 8, 9}));
    delete ifs;
}

TEST(WqIFS, LinesAndIds)
{
    WqIFS* quadsAndTris = MakeSet({4, 3});
    // A set with no two-node face has no line output.
    EXPECT_EQ(WqIFSToLineIndices(quadsAndTris).p(), nullptr);
    gzn::ref<gzn::Array<unsigned int>> triIds(new gzn::Array<unsigned int>());
    WqIFSToTriangleIndices(quadsAndTris, triIds.p());
    // The quad splits into two triangles of face 0, the triangle is face 1.
    EXPECT_EQ(Values(triIds.p()), (std::vector<unsigned int>{0, 0, 1}));
    delete quadsAndTris;

    WqIFS* mixed = MakeSet({2, 3, 2});
    gzn::ref<gzn::Array<unsigned int>> lineIds(new gzn::Array<unsigned int>());
    gzn::ref<gzn::Array<unsigned int>> lines = WqIFSToLineIndices(mixed, lineIds.p());
    EXPECT_EQ(Values(lines.p()), (std::vector<unsigned int>{100, 101, 105, 106}));
    // Without face ids each line's id is the largest unsigned int; after SetFaceIds the ids of
    // faces 0 and 2 are used.
    EXPECT_EQ(Values(lineIds.p()), (std::vector<unsigned int>{4294967295u, 4294967295u}));
    mixed->SetFaceIds(NewInts({70, 71, 72}));
    WqIFSToLineIndices(mixed, lineIds.p());
    EXPECT_EQ(Values(lineIds.p()), (std::vector<unsigned int>{70, 72}));
    gzn::ref<gzn::Array<unsigned int>> triIds2(new gzn::Array<unsigned int>());
    WqIFSToTriangleIndices(mixed, triIds2.p());
    EXPECT_EQ(Values(triIds2.p()), (std::vector<unsigned int>{71}));
    // No triangle: the optional arrays keep what they held.
    WqIFS* onlyLines = MakeSet({2});
    EXPECT_EQ(WqIFSToTriangleIndices(onlyLines, triIds2.p()).p(), nullptr);
    EXPECT_EQ(Values(triIds2.p()), (std::vector<unsigned int>{71}));
    delete onlyLines;
    delete mixed;
}

TEST(WqIFS, UniformFacesWithoutOffsets)
{
    WqIFS ifs;
    ifs.SetConnectivity(Ints({0, 1, 2, 3, 4, 5}));
    // With no offsets, faces are consecutive runs of the uniform count: 2 × 3 = 6 indices.
    ifs.SetUniformNodeCount(3);
    ifs.SetFaceCount(2);
    gzn::ref<gzn::Array<unsigned int>> tri = WqIFSToTriangleIndices(&ifs);
    EXPECT_EQ(Values(tri.p()), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5}));
    ifs.SetFaceCount(3);  // a third face would run past the connectivity
    // Three faces would need 9 indices but only 6 exist.
    EXPECT_EQ(WqIFSToTriangleIndices(&ifs).p(), nullptr);
}

TEST(WqArrayOneToZeroBased, Table)
{
    struct Case {
        std::vector<int> in, out;
        bool ok;
    } cases[] = {
        {{1, 2, 3}, {0, 1, 2}, true},
        {{1, 2, 0, 5}, {0, 1, -1, 5}, false},
        {{-2147483647 - 1, 4}, {-2147483647 - 1, 4}, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(WqArrayOneToZeroBased(c.in.data(), static_cast<int>(c.in.size())), c.ok);
        EXPECT_EQ(c.in, c.out);
    }
    EXPECT_FALSE(WqArrayOneToZeroBased(nullptr, 3));
    int v = 1;
    EXPECT_FALSE(WqArrayOneToZeroBased(&v, -1));
}

TEST(WqConvertIDsToIndices, Table)
{
    const int ids[] = {100, 7, 50};
    WqIntArray idArray = Ints({100, 7, 50});
    // Ascending sort of {100, 7, 50} gives indices {1, 2, 0}; the caller frees it with delete[].
    int* sortIndex = idArray.GetSortedIndex(true);
    ASSERT_NE(sortIndex, nullptr);
    struct Case {
        std::vector<int> in, out;
        bool ok;
    } cases[] = {
        {{50, 7}, {2, 1}, true},
        {{50, 8}, {2, 8}, false},
        {{100, 100, 7}, {0, 0, 1}, true},
    };
    for (auto c : cases) {
        EXPECT_EQ(WqConvertIDsToIndices(ids, sortIndex, 3, c.in.data(), static_cast<int>(c.in.size())),
                  c.ok);
        EXPECT_EQ(c.in, c.out);
    }
    int v = 7;
    // A zero length, a missing sort index or no values makes the call fail.
    EXPECT_FALSE(WqConvertIDsToIndices(ids, sortIndex, 0, &v, 1));
    EXPECT_FALSE(WqConvertIDsToIndices(ids, nullptr, 3, &v, 1));
    EXPECT_FALSE(WqConvertIDsToIndices(ids, sortIndex, 3, &v, 0));
    delete[] sortIndex;
}

TEST(WqDateTime, UtcRecord)
{
    WqDateTime d;
    ASSERT_TRUE(WqGetDateTimeAt(1797067805250LL, &d, false));
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 12);
    EXPECT_EQ(d.hour, 9);
    EXPECT_EQ(d.minute, 30);
    EXPECT_EQ(d.second, 5);
    EXPECT_EQ(d.millisecond, 250);
    WqDateTime now;
    ASSERT_TRUE(WqGetCurrentDateTime(&now, true));
    // Loose bounds only, because the current time varies.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    // A null output pointer makes the call fail.
    EXPECT_FALSE(WqGetCurrentDateTime(nullptr, false));
}

TEST(WqConvertIDsToIndices, DebugLinesOnlyAtDebugLevel)
{
    gzn::Logger* log = gzn::LogManager::instance()->logger(gzn::String("mor.gzn.unstruct"));
    const int oldLevel = log->level();
    const int ids[] = {100, 7, 50};
    const int perm[] = {1, 2, 0};
    int values[] = {8};
    // 0 becomes -1 at position 1, which produces the "Index below zero" line.
    int oneBased[] = {1, 0};

    // At level 4 the debug lines reach stdout; at level 1 the same failure prints nothing. The old
    // level is restored afterwards.
    log->setLevel(4);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WqConvertIDsToIndices(ids, perm, 3, values, 1));
    EXPECT_FALSE(WqArrayOneToZeroBased(oneBased, 2));
    const std::string debugOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(debugOut.find("debug: Refers to node with user defined ID = 8. No such ID exists."),
              std::string::npos)
        << debugOut;
    EXPECT_NE(debugOut.find("debug: Index below zero : -1. Node : 1"), std::string::npos) << debugOut;

    log->setLevel(1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WqConvertIDsToIndices(ids, perm, 3, values, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    log->setLevel(oldLevel);
}

} // namespace wq_oifs_test
