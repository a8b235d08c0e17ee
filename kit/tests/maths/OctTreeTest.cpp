#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "kit/maths/vsy_OctTree.h"
#include "kit/tests/KitTestSupport.h"

namespace oct_tree_test {

namespace {

class KitOctTreeTest : public KitTest
{
};

using Point = std::array<double, 3>;

const double kMin[3] = {0.0, 0.0, 0.0};
const double kMax[3] = {1.0, 1.0, 1.0};

std::vector<int> Query(vsy_OctTree* tree, const Point& p)
{
    std::vector<int> ids;
    vsy_OctTreeRefInit(tree, p.data());
    for (;;) {
        int id = -1;
        vsy_OctTreeRefNext(tree, &id);
        if (id == 0)
            break;
        ids.push_back(id);
        if (ids.size() > 10000000)
            break;
    }
    return ids;
}

TEST_F(KitOctTreeTest, FullRootPassesPointsToTheirOctant)
{
    vsy_OctTree* tree = vsy_OctTreeBegin();
    vsy_OctTreeDef(tree, kMin, kMax, 2);
    const Point p1{0.1, 0.1, 0.1}, p2{0.2, 0.8, 0.3}, p3{0.9, 0.2, 0.7};
    vsy_OctTreeInsert(tree, 1, p1.data());
    vsy_OctTreeInsert(tree, 2, p2.data());
    EXPECT_EQ(tree->root->children, nullptr);
    vsy_OctTreeInsert(tree, 3, p3.data());
    ASSERT_NE(tree->root->children, nullptr);
    EXPECT_EQ(tree->root->count, 2);
    EXPECT_EQ(tree->root->ids[0], 1);
    EXPECT_EQ(tree->root->ids[1], 2);
    // p3: x and z above the centre: octant 1 + 4.
    EXPECT_EQ(tree->root->children[5].count, 1);
    EXPECT_EQ(tree->root->children[5].ids[0], 3);
    EXPECT_EQ(tree->cellsused, 8);
    EXPECT_EQ(tree->cellsalloc, 65536);
    EXPECT_EQ(Query(tree, p3), (std::vector<int>{1, 2, 3}));
    // An octant that holds nothing: the root's ids only.
    EXPECT_EQ(Query(tree, Point{0.1, 0.9, 0.9}), (std::vector<int>{1, 2}));
    // The same id twice in a row at one point is stored once.
    vsy_OctTreeInsert(tree, 3, p3.data());
    EXPECT_EQ(Query(tree, p3), (std::vector<int>{1, 2, 3}));
    // Once the query has ended it keeps answering 0.
    int id = -1;
    vsy_OctTreeRefNext(tree, &id);
    EXPECT_EQ(id, 0);
    expectNoReport();
    vsy_OctTreeEnd(tree);
}

TEST_F(KitOctTreeTest, OctantsAndTheirBoxes)
{
    const double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {2.0, 4.0, 8.0};
    const double centre[3] = {1.0, 2.0, 4.0};
    EXPECT_EQ(vsy_OctTree_OctantIndex(lo, hi, centre), 7); // the centre is in the upper halves
    const double p[3] = {0.5, 3.0, 1.0};
    EXPECT_EQ(vsy_OctTree_OctantIndex(lo, hi, p), 2);
    double bmin[3] = {0.0, 0.0, 0.0}, bmax[3] = {2.0, 4.0, 8.0};
    vsy_OctTree_OctantBox(2, bmin, bmax);
    EXPECT_EQ(std::vector<double>(bmin, bmin + 3), (std::vector<double>{0.0, 2.0, 0.0}));
    EXPECT_EQ(std::vector<double>(bmax, bmax + 3), (std::vector<double>{1.0, 4.0, 4.0}));
    // A point outside the box goes to the outermost octant on its side.
    const double far[3] = {-5.0, 50.0, -1.0};
    EXPECT_EQ(vsy_OctTree_OctantIndex(lo, hi, far), 2);
}

TEST_F(KitOctTreeTest, DefChecksAndEnlargesTheBox)
{
    vsy_OctTree* tree = vsy_OctTreeBegin();
    vsy_OctTreeDef(tree, kMin, kMax, 0);
    expectReport("vsy_OctTreeDef", SYS_ERROR_VALUE, "threshold= 0");
    EXPECT_EQ(vsy_ObjectError(tree), SYS_ERROR_VALUE);
    const double flatx[3] = {1.0, 0.0, 0.0}, flatz[3] = {0.0, 0.0, 2.0};
    const double top[3] = {1.0, 1.0, 1.0};
    vsy_OctTreeDef(tree, flatx, top, 4);
    expectReport("vsy_OctTreeDef", SYS_ERROR_VALUE, "xmin[0]= 1.000000e+00, xmax[0]= 1.000000e+00");
    vsy_OctTreeDef(tree, flatz, top, 4);
    expectReport("vsy_OctTreeDef", SYS_ERROR_VALUE, "xmin[2]= 2.000000e+00, xmax[2]= 1.000000e+00");
    EXPECT_EQ(tree->root, nullptr);

    const double lo[3] = {-1.0, 0.0, 10.0}, hi[3] = {1.0, 100.0, 11.0};
    vsy_OctTreeDef(tree, lo, hi, 4);
    expectNoReport();
    EXPECT_DOUBLE_EQ(tree->xmin[0], -1.0002);
    EXPECT_DOUBLE_EQ(tree->xmax[1], 100.01);
    EXPECT_DOUBLE_EQ(tree->xmin[2], 9.9999);
    const Point p{0.5, 50.0, 10.5};
    vsy_OctTreeInsert(tree, 9, p.data());
    // A failed Def keeps the tree as it was.
    vsy_OctTreeDef(tree, kMin, kMax, -1);
    clearReports();
    EXPECT_EQ(tree->threshold, 4);
    EXPECT_EQ(Query(tree, p), (std::vector<int>{9}));
    // A new Def drops what was stored, and any query in progress.
    vsy_OctTreeRefInit(tree, p.data());
    vsy_OctTreeDef(tree, kMin, kMax, 3);
    int id = -1;
    vsy_OctTreeRefNext(tree, &id);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(Query(tree, p).empty());
    expectNoReport();
    vsy_OctTreeEnd(tree);
}

TEST_F(KitOctTreeTest, UseBeforeDefIsReported)
{
    vsy_OctTree* tree = vsy_OctTreeBegin();
    const Point p{0.5, 0.5, 0.5};
    vsy_OctTreeInsert(tree, 1, p.data());
    expectReport("vsy_OctTreeInsert", SYS_ERROR_OPERATION, "Def not called");
    vsy_OctTreeRefInit(tree, p.data());
    expectReport("vsy_OctTreeRefInit", SYS_ERROR_OPERATION, "Def not called");
    int id = -1;
    vsy_OctTreeRefNext(tree, &id);
    EXPECT_EQ(id, 0);
    expectNoReport();
    vsy_OctTreeEnd(tree);
}

// The octant path of a point from the enlarged box, computed here independently.
std::vector<int> Path(const Point& p, int depth)
{
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = kMin[i] - (kMax[i] - kMin[i]) * 0.0001;
        hi[i] = kMax[i] + (kMax[i] - kMin[i]) * 0.0001;
    }
    std::vector<int> path;
    for (int d = 0; d < depth; ++d) {
        int octant = 0;
        for (int i = 0; i < 3; ++i) {
            const double c = 0.5 * (lo[i] + hi[i]);
            if (p[static_cast<std::size_t>(i)] >= c) {
                octant |= 1 << i;
                lo[i] = c;
            } else {
                hi[i] = c;
            }
        }
        path.push_back(octant);
    }
    return path;
}

// Every id comes back from a query at its own point; a query's candidates are exactly the
// stored points whose cell lies on the query's path (brute force over all points), root
// ids first, each cell on the way full.
TEST_F(KitOctTreeTest, QueriesAgreeWithBruteForceOnRandomPoints)
{
    const int threshold = 4;
    std::mt19937 rng(60);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Point> points(3000);
    for (Point& p : points)
        p = {u(rng), u(rng), u(rng)};
    // Clusters and duplicates as meshes have them.
    for (int k = 0; k < 200; ++k)
        points.push_back(points[static_cast<std::size_t>(k) * 7]);
    vsy_OctTree* tree = vsy_OctTreeBegin();
    vsy_OctTreeDef(tree, kMin, kMax, threshold);
    for (std::size_t k = 0; k < points.size(); ++k)
        vsy_OctTreeInsert(tree, static_cast<int>(k) + 1, points[k].data());
    expectNoReport();

    // The depth of each id's cell: its position in the query at its own point.
    std::vector<int> depth(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::vector<int> ids = Query(tree, points[k]);
        const auto it = std::find(ids.begin(), ids.end(), static_cast<int>(k) + 1);
        ASSERT_NE(it, ids.end()) << k;
        depth[k] = static_cast<int>(it - ids.begin()) / threshold;
    }
    std::vector<Point> queries(points.begin(), points.begin() + 100);
    for (int k = 0; k < 200; ++k)
        queries.push_back({u(rng), u(rng), u(rng)});
    for (const Point& q : queries) {
        const std::vector<int> ids = Query(tree, q);
        const std::vector<int> qpath = Path(q, 40);
        std::vector<int> expected;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const std::vector<int> path = Path(points[k], depth[k]);
            if (std::equal(path.begin(), path.end(), qpath.begin()))
                expected.push_back(static_cast<int>(k) + 1);
        }
        std::vector<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, expected);
        // Root ids first: the depths never decrease along the answer.
        for (std::size_t j = 0; j < ids.size(); ++j)
            EXPECT_EQ(depth[static_cast<std::size_t>(ids[j] - 1)], static_cast<int>(j) / threshold);
    }
    vsy_OctTreeEnd(tree);
}

TEST_F(KitOctTreeTest, CoincidentPointsStopAtTheDepthLimit)
{
    vsy_OctTree* tree = vsy_OctTreeBegin();
    vsy_OctTreeDef(tree, kMin, kMax, 8);
    const Point p{0.3, 0.3, 0.3};
    const int n = 100000;
    for (int id = 1; id <= n; ++id)
        vsy_OctTreeInsert(tree, id, p.data());
    expectNoReport();
    // One split per level down to the limit; the deepest cell's list holds the rest.
    EXPECT_EQ(tree->cellsused, 8 * VSY_OCTTREE_MAXDEPTH);
    EXPECT_EQ(tree->numblocks, 1);
    EXPECT_EQ(tree->numgrown, 1);
    const std::vector<int> ids = Query(tree, p);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(ids[static_cast<std::size_t>(k)], k + 1);
    // A point beside them is still told apart near the root.
    const Point q{0.7, 0.3, 0.3};
    vsy_OctTreeInsert(tree, n + 1, q.data());
    const std::vector<int> near = Query(tree, q);
    EXPECT_EQ(near.size(), 9u);
    EXPECT_EQ(near.back(), n + 1);
    vsy_OctTreeEnd(tree);
}

TEST_F(KitOctTreeTest, CellBlocksAreSizedIn64BitsAndRefusedWhenUnavailable)
{
    vsy_OctTree* tree = vsy_OctTreeBegin();
    // 65536 cells of 40000 ids: a block of 10 GB of ids, past 32 bits.
    vsy_OctTreeDef(tree, kMin, kMax, 40000);
    const Point p{0.5, 0.5, 0.5};
    for (int id = 1; id <= 40000; ++id)
        vsy_OctTreeInsert(tree, id, p.data());
    failAllocation(2); // the id block
    vsy_OctTreeInsert(tree, 40001, p.data());
    EXPECT_EQ(lastAllocationSize(), 65536ull * 40000ull * sizeof(int));
    expectReport("vsy_OctTreeInsert", SYS_ERROR_MEMORY, "id= 40001");
    EXPECT_EQ(tree->root->children, nullptr);
    EXPECT_EQ(tree->numblocks, 0);
    EXPECT_EQ(Query(tree, p).size(), 40000u);
    vsy_OctTreeEnd(tree);

    // Every allocation of Def and of the inserts that split may fail without a leak.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vsy_OctTree* t = vsy_OctTreeBegin();
        if (!t)
            return;
        vsy_OctTreeDef(t, kMin, kMax, 1);
        const Point c{0.25, 0.25, 0.25};
        for (int id = 1; id <= 40; ++id)
            vsy_OctTreeInsert(t, id, c.data());
        vsy_OctTreeEnd(t);
    }));
    clearReports();

    failAllocation(1);
    EXPECT_EQ(vsy_OctTreeBegin(), nullptr);
    expectReport("OctTree", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace oct_tree_test
