/*
 * Tests the vis_LCase load-case API: concentrated loads stored per node and type, complex modes
 * that pick the real or imaginary parts, additions scaled by a factor, table ids, accelerations,
 * error reports and allocation failures. Type 7 is never written directly. It reads back as the
 * set of nodes that hold a type 1 or type 2 load. Each test works on the two fixture cases, lc and
 * other, and reads results through helpers that turn the API's out-parameters into return values.
 * The last test checks that a model ends the cases and curves it is given.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/tests/KitTestSupport.h"

namespace l_case_test {

namespace {

// Builds two fresh cases, lc and other, for each test and ends them in TearDown. Each helper seeds
// its outputs with -1, so a call that writes nothing shows as -1 rather than as a plausible 0.
class KitLCaseTest : public KitTest
{
protected:
    void TearDown() override
    {
        vis_LCaseEnd(lc);
        vis_LCaseEnd(other);
        KitTest::TearDown();
    }
    // The values of a node in the current mode (n numbers).
    std::vector<double> conc(vis_LCase* c, int node, int type, int n)
    {
        // The -1 fill means a comparison against zeros proves the call actually wrote zeros.
        std::vector<double> v(n, -1.0);
        vis_LCaseConcdv(c, node, type, v.data());
        return v;
    }
    std::vector<int> nodes(vis_LCase* c, int type)
    {
        std::vector<int> out;
        // The iteration is reset before the walk. NextIter then returns node 0 at the end, which
        // is why 0 never appears as a listed node.
        vis_LCaseConcInitIter(c, type);
        int node = -1;
        for (vis_LCaseConcNextIter(c, type, &node); node != 0; vis_LCaseConcNextIter(c, type, &node))
            out.push_back(node);
        return out;
    }
    // Reads lc only; tests on other must call the API directly.
    int concMax(int type)
    {
        int max = -1;
        vis_LCaseConcMax(lc, type, &max);
        return max;
    }
    int concNum(int type)
    {
        int n = -1;
        vis_LCaseConcNum(lc, type, &n);
        return n;
    }
    int loadFlag(vis_LCase* c)
    {
        int flag = -1;
        vis_LCaseLoadFlag(c, &flag);
        return flag;
    }
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCase* other = vis_LCaseBegin();
};

TEST_F(KitLCaseTest, NewCaseHoldsNothing)
{
    // Numbers per node for types 1 to 6; for example a force (type 1) takes 3 and type 3 takes 1.
    const int perNode[6] = {3, 3, 1, 1, 1, 3};
    for (int type = 1; type <= 6; ++type)
        EXPECT_EQ(conc(lc, 5, type, perNode[type - 1]), std::vector<double>(perNode[type - 1], 0.0));
    // Type 7 is valid for max, count and iteration, though it has no values to read.
    for (int type = 1; type <= 7; ++type) {
        EXPECT_EQ(concMax(type), 0);
        EXPECT_EQ(concNum(type), 0);
        EXPECT_EQ(nodes(lc, type), std::vector<int>());
    }
    int flag = -1, count = -1, types[6];
    vis_LCaseConcFlag(lc, 1, 7, &flag);
    vis_LCaseConcType(lc, 1, &count, types);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(loadFlag(lc), 0);
    vis_LCaseGetComplex(lc, &flag);
    EXPECT_EQ(flag, 0);
    double a[4][3];
    vis_LCaseAcceldv(lc, a[0], a[1], a[2], a[3]);
    EXPECT_EQ(std::vector<double>(&a[0][0], &a[0][0] + 12), std::vector<double>(12, 0.0));
    // Preset to "x" so the empty result shows that GetName wrote the empty name.
    char name[VIS_NAME_SIZE] = "x";
    vis_LCaseGetName(lc, name);
    EXPECT_STREQ(name, "");
    // A 100-character name is read back as its first 80 characters.
    vis_LCaseSetName(lc, std::string(100, 'L').c_str());
    vis_LCaseGetName(lc, name);
    EXPECT_EQ(std::string(name), std::string(80, 'L'));
    int id = -1;
    vis_LCaseSetId(lc, 12);
    vis_LCaseGetId(lc, &id);
    EXPECT_EQ(id, 12);
    // Preset to a non-null pointer so the check shows that GetObject wrote null.
    void* gridfun = &id;
    vis_LCaseGetObject(lc, VIS_OBJ_GRIDFUN, &gridfun);
    EXPECT_EQ(gridfun, nullptr);
    expectNoReport();
}

TEST_F(KitLCaseTest, TypesMaximaAndTheForceMomentSet)
{
    const double heat[1] = {4.5};
    const double force[3] = {1, 2, 3};
    vis_LCaseSetConcdv(lc, 7, 3, heat);
    vis_LCaseSetConcdv(lc, 2, 1, force);
    // Node 7 holds only a type 3 value, so it does not join set 7; set 7's maximum is 2, from the
    // force at node 2.
    EXPECT_EQ(concMax(3), 7);
    EXPECT_EQ(concMax(7), 2);
    EXPECT_EQ(concNum(7), 1);
    int count = 0, types[6];
    // ConcType lists the types held at a node, here only type 3 at node 7.
    vis_LCaseConcType(lc, 7, &count, types);
    EXPECT_EQ(std::vector<int>(types, types + count), std::vector<int>({3}));
    EXPECT_EQ(conc(lc, 7, 3, 1), std::vector<double>({4.5}));
    EXPECT_EQ(conc(lc, 2, 1, 3), std::vector<double>({1, 2, 3}));
    // An unset type at a node that holds other loads reads as zeros.
    EXPECT_EQ(conc(lc, 2, 2, 3), std::vector<double>({0, 0, 0}));

    // Moments join the set; iteration runs in ascending node order.
    for (int node : {40, 9, 3, 2})
        vis_LCaseSetConcdv(lc, node, 2, force);
    // Types 6 and 4 do not join set 7, as the next checks show.
    vis_LCaseSetConcdv(lc, 11, 6, force);
    // The float overload is given a temporary vector, which lives until the end of the full
    // expression.
    vis_LCaseSetConc(lc, 5, 4, std::vector<float>({-1.5f}).data());
    EXPECT_EQ(nodes(lc, 2), std::vector<int>({2, 3, 9, 40}));
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({2, 3, 9, 40}));
    EXPECT_EQ(nodes(lc, 3), std::vector<int>({7}));
    EXPECT_EQ(concMax(7), 40);
    EXPECT_EQ(concNum(7), 4);
    EXPECT_EQ(concNum(2), 4);
    vis_LCaseConcType(lc, 2, &count, types);
    // Node 2 holds a force and a moment; its types come back in ascending order, {1, 2}.
    EXPECT_EQ(std::vector<int>(types, types + count), std::vector<int>({1, 2}));
    float f[1] = {0};
    vis_LCaseConc(lc, 5, 4, f);
    EXPECT_EQ(f[0], -1.5f);
    int flag = 0;
    // Node 9 holds a moment, so its type 7 flag is 1 while its type 1 flag is 0.
    vis_LCaseConcFlag(lc, 9, 7, &flag);
    EXPECT_EQ(flag, 1);
    vis_LCaseConcFlag(lc, 9, 1, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(loadFlag(lc), 1);

    // Clearing a type empties its table and maximum; the set follows what types 1 and 2 hold.
    vis_LCaseClearConc(lc, 1);
    // After type 1 is cleared, the moments at 2, 3, 9 and 40 keep those nodes in set 7.
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({2, 3, 9, 40}));
    vis_LCaseClearConc(lc, 2);
    EXPECT_EQ(nodes(lc, 7), std::vector<int>());
    EXPECT_EQ(concMax(7), 0);
    EXPECT_EQ(conc(lc, 2, 2, 3), std::vector<double>({0, 0, 0}));
    // Node 8 gets a force after the moments are gone, so clearing type 2 again leaves set 7 as
    // {8}.
    vis_LCaseSetConcdv(lc, 8, 1, force);
    vis_LCaseClearConc(lc, 2);
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({8}));
    // Type 0 clears every type; load flag 0 then means no load is held.
    vis_LCaseClearConc(lc, 0);
    for (int type = 1; type <= 7; ++type) {
        EXPECT_EQ(concMax(type), 0);
        EXPECT_EQ(concNum(type), 0);
    }
    EXPECT_EQ(loadFlag(lc), 0);
    expectNoReport();
}

// In mode 5 a force takes six numbers (x real, x imaginary, ...); each mode reads and
// writes its own part.
TEST_F(KitLCaseTest, ComplexModesSelectTheParts)
{
    vis_LCaseSetComplexMode(lc, 5);
    const double pairs[6] = {1, -1, 2, -2, 3, -3};
    vis_LCaseSetConcdv(lc, 4, 1, pairs);
    EXPECT_EQ(conc(lc, 4, 1, 6), std::vector<double>(pairs, pairs + 6));
    vis_LCaseSetComplexMode(lc, 1);
    // Mode 1 reads the real parts {1, 2, 3} of the pairs; mode 3 reads the imaginary parts {-1,
    // -2, -3}.
    EXPECT_EQ(conc(lc, 4, 1, 3), std::vector<double>({1, 2, 3}));
    vis_LCaseSetComplexMode(lc, 3);
    EXPECT_EQ(conc(lc, 4, 1, 3), std::vector<double>({-1, -2, -3}));
    int flag = 0;
    vis_LCaseSetComplexMode(lc, 1);
    // Reports 1 here, after modes 5, 1 and 3 were used, where a new case reported 0.
    vis_LCaseGetComplex(lc, &flag);
    EXPECT_EQ(flag, 1);

    // A mode-1 set replaces the real parts and keeps the imaginary ones.
    const double real[3] = {7, 8, 9};
    vis_LCaseSetConcdv(lc, 4, 1, real);
    vis_LCaseSetComplexMode(lc, 5);
    EXPECT_EQ(conc(lc, 4, 1, 6), std::vector<double>({7, -1, 8, -2, 9, -3}));
    // A mode-3 set on a new node leaves its real parts 0.
    vis_LCaseSetComplexMode(lc, 3);
    const double imag[1] = {6};
    // Type 4 takes one number; in mode 3 it becomes the imaginary part, so the mode-5 read gives
    // {0, 6}.
    vis_LCaseSetConcdv(lc, 9, 4, imag);
    vis_LCaseSetComplexMode(lc, 5);
    EXPECT_EQ(conc(lc, 9, 4, 2), std::vector<double>({0, 6}));

    // Any other mode selects nothing: zeros read, the node registered without numbers.
    vis_LCaseSetComplexMode(lc, 2);
    EXPECT_EQ(conc(lc, 4, 1, 3), std::vector<double>({0, 0, 0}));
    // The node is still registered (max 30), but its values stay zero.
    vis_LCaseSetConcdv(lc, 30, 5, real);
    EXPECT_EQ(concMax(5), 30);
    vis_LCaseSetComplexMode(lc, 5);
    EXPECT_EQ(conc(lc, 30, 5, 2), std::vector<double>({0, 0}));
    EXPECT_EQ(conc(lc, 4, 1, 6), std::vector<double>({7, -1, 8, -2, 9, -3}));
}

TEST_F(KitLCaseTest, AdditionsUseTheFactor)
{
    // Parameter 1 is the factor applied to every add: two adds of {1, 0, 0} with factor 2.5 give
    // {5, 0, 0}.
    vis_LCaseSetParamd(lc, 1, 2.5);
    const double unit[3] = {1, 0, 0};
    vis_LCaseAddConcdv(lc, 3, 1, unit);
    vis_LCaseAddConcdv(lc, 3, 1, unit);
    EXPECT_EQ(conc(lc, 3, 1, 3), std::vector<double>({5, 0, 0}));
    // An added force joins set 7 just as a set one does.
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({3}));
    const float half[1] = {0.5f};
    // 0.5 times 2.5 gives 1.25.
    vis_LCaseAddConc(lc, 6, 3, half);
    EXPECT_EQ(conc(lc, 6, 3, 1), std::vector<double>({1.25}));
    // In mode 5 both parts are added.
    vis_LCaseSetComplexMode(lc, 5);
    const double pair[2] = {2, 4};
    // Each part is scaled: real 1.25 + 2*2.5 = 6.25, imaginary 0 + 4*2.5 = 10.
    vis_LCaseAddConcdv(lc, 6, 3, pair);
    EXPECT_EQ(conc(lc, 6, 3, 2), std::vector<double>({6.25, 10}));
}

TEST_F(KitLCaseTest, TableIdsNeedALoadAndAreCounted)
{
    const int tids[3] = {11, 12, 13};
    // Node 5 has no type 1 load yet, so the call reports an operation error.
    vis_LCaseSetConcTId(lc, 5, 1, tids);
    expectReport("vis_LCaseSetConcTId", SYS_ERROR_OPERATION, "");
    const double force[3] = {1, 1, 1};
    vis_LCaseSetConcdv(lc, 5, 1, force);
    vis_LCaseSetConcTId(lc, 5, 1, tids);
    // The counter goes up with each call, so two sets at the same node count 2.
    vis_LCaseSetConcTId(lc, 5, 1, tids);
    int count = 0;
    vis_LCaseConcNumTId(lc, 1, &count);
    EXPECT_EQ(count, 2);
    vis_LCaseSetConcdv(lc, 5, 2, force);
    vis_LCaseSetComplexMode(lc, 5);
    const int pairs[6] = {21, 31, 22, 32, 23, 33};
    vis_LCaseSetConcTId(lc, 5, 2, pairs);
    // The type 7 count is type 1's 2 plus type 2's 1.
    vis_LCaseConcNumTId(lc, 7, &count);
    EXPECT_EQ(count, 3);
    int got[6];
    vis_LCaseConcTId(lc, 5, 1, got);
    // Ids set outside mode 5 are real parts; the mode-5 read pairs them with imaginary 0.
    EXPECT_EQ(std::vector<int>(got, got + 6), std::vector<int>({11, 0, 12, 0, 13, 0}));
    vis_LCaseConcTId(lc, 5, 2, got);
    EXPECT_EQ(std::vector<int>(got, got + 6), std::vector<int>(pairs, pairs + 6));
    vis_LCaseSetComplexMode(lc, 3);
    vis_LCaseConcTId(lc, 5, 2, got);
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>({31, 32, 33}));
    // Node 6 has no ids, so the read gives zeros.
    vis_LCaseConcTId(lc, 6, 2, got);
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>({0, 0, 0}));
    // Clearing keeps the counters.
    vis_LCaseClearConc(lc, 0);
    vis_LCaseConcNumTId(lc, 7, &count);
    EXPECT_EQ(count, 3);
}

TEST_F(KitLCaseTest, AccelerationsAreReplacedByAdd)
{
    const double t[3] = {1, 2, 3}, c[3] = {4, 5, 6}, w[3] = {7, 8, 9}, a[3] = {10, 11, 12};
    const double mine[3] = {-1, -1, -1};
    vis_LCaseSetAcceldv(lc, mine, mine, mine, mine);
    vis_LCaseSetAcceldv(other, t, c, w, a);
    vis_LCaseSetParamd(lc, 1, 2.0);
    // Add replaces lc's accelerations rather than summing them. With factor 2, the first, third
    // and fourth vectors are scaled (1 to 2, 7 to 14, 10 to 20), while the second comes over
    // unscaled as {4, 5, 6}.
    vis_LCaseAdd(lc, other);
    double g[4][3];
    vis_LCaseAcceldv(lc, g[0], g[1], g[2], g[3]);
    EXPECT_EQ(std::vector<double>(&g[0][0], &g[0][0] + 12),
              std::vector<double>({2, 4, 6, 4, 5, 6, 14, 16, 18, 20, 22, 24}));
    int flag = 0;
    vis_LCaseAccelFlag(lc, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(loadFlag(lc), 1);

    // Cleared accelerations read as zeros and are not added.
    vis_LCaseClearAccel(other);
    vis_LCaseAcceldv(other, g[0], g[1], g[2], g[3]);
    EXPECT_EQ(std::vector<double>(&g[0][0], &g[0][0] + 12), std::vector<double>(12, 0.0));
    EXPECT_EQ(loadFlag(other), 0);
    vis_LCaseSetAcceldv(lc, mine, mine, mine, mine);
    // other's cleared accelerations are not added, so lc keeps its own -1 values.
    vis_LCaseAdd(lc, other);
    float f[4][3];
    vis_LCaseAccel(lc, f[0], f[1], f[2], f[3]);
    EXPECT_EQ(std::vector<float>(&f[0][0], &f[0][0] + 12), std::vector<float>(12, -1.0f));
    const float ft[3] = {0.5f, 0, 0};
    // The float setter is read back through the double getter.
    vis_LCaseSetAccel(lc, ft, ft, ft, ft);
    vis_LCaseAcceldv(lc, g[0], g[1], g[2], g[3]);
    EXPECT_EQ(g[3][0], 0.5);
}

TEST_F(KitLCaseTest, AddCarriesEveryConcentratedLoadWithoutTableIds)
{
    const double force[3] = {1, 2, 3}, temp[1] = {20};
    vis_LCaseSetConcdv(other, 4, 1, force);
    vis_LCaseSetConcdv(other, 9, 4, temp);
    const int tids[3] = {5, 5, 5};
    vis_LCaseSetConcTId(other, 4, 1, tids);
    vis_LCaseSetConcdv(lc, 4, 1, force);
    vis_LCaseSetParamd(lc, 1, 3.0);
    // With factor 3: {1, 2, 3} + 3*{1, 2, 3} = {4, 8, 12}, and the temperature becomes 3*20 = 60.
    vis_LCaseAdd(lc, other);
    EXPECT_EQ(conc(lc, 4, 1, 3), std::vector<double>({4, 8, 12}));
    EXPECT_EQ(conc(lc, 9, 4, 1), std::vector<double>({60}));
    int got[3] = {-1, -1, -1}, count = -1;
    // Table ids are not carried by Add, so lc reads zeros at node 4 and its id counter stays 0.
    vis_LCaseConcTId(lc, 4, 1, got);
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>({0, 0, 0}));
    vis_LCaseConcNumTId(lc, 1, &count);
    EXPECT_EQ(count, 0);
    // Both cases in mode 5: the pairs are added.
    vis_LCaseSetComplexMode(lc, 5);
    vis_LCaseSetComplexMode(other, 5);
    const double pair[2] = {0, 1};
    // This replaces other's node 9 value with real 0 and imaginary 1. The add then gives real 60 +
    // 3*0 = 60 and imaginary 0 + 3*1 = 3.
    vis_LCaseSetConcdv(other, 9, 4, pair);
    vis_LCaseAdd(lc, other);
    EXPECT_EQ(conc(lc, 9, 4, 2), std::vector<double>({60, 3}));
    // A case added to itself doubles its loads.
    vis_LCaseAdd(other, other);
    EXPECT_EQ(conc(other, 9, 4, 2), std::vector<double>({0, 2}));
    EXPECT_EQ(conc(other, 4, 1, 6), std::vector<double>({2, 0, 4, 0, 6, 0}));
    expectNoReport();
}

// A case that takes over another's concentrated loads and changes them keeps the other's
// as they were, and the other case's changes stay its own; nodes far apart (sparse
// indices) are held and walked in ascending order as dense ones are.
TEST_F(KitLCaseTest, TakenOverLoadsAndSparseNodes)
{
    const double force[3] = {1, 2, 3}, moment[3] = {0, 0, 1};
    for (int node = 1; node <= 5; ++node)
        vis_LCaseSetConcdv(other, node, 1, force);
    vis_LCaseSetConcdv(other, 9, 2, moment);
    vis_LCaseAdd(lc, other);
    const double more[3] = {10, 0, 0};
    // The add goes to lc's copy only: lc reads 11 at node 3 while other keeps 1.
    vis_LCaseAddConcdv(lc, 3, 1, more);
    vis_LCaseSetConcdv(other, 6, 1, force);
    const int tids[3] = {4, 4, 4};
    // Ids set on lc do not show in other, as the read at node 2 below confirms.
    vis_LCaseSetConcTId(lc, 2, 1, tids);
    EXPECT_EQ(conc(lc, 3, 1, 3), std::vector<double>({11, 2, 3}));
    EXPECT_EQ(conc(other, 3, 1, 3), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(nodes(lc, 1), std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(nodes(other, 1), std::vector<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({1, 2, 3, 4, 5, 9}));
    EXPECT_EQ(concNum(7), 6);
    int got[3] = {-1, -1, -1};
    vis_LCaseConcTId(other, 2, 1, got);
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>({0, 0, 0}));
    // Clearing other leaves lc's moment at node 9 in place.
    vis_LCaseClearConc(other, 0);
    EXPECT_EQ(conc(lc, 9, 2, 3), std::vector<double>({0, 0, 1}));

    // Sparse nodes: a moment far out, forces near and far.
    vis_LCaseClearConc(lc, 0);
    // Node numbers near the int maximum are inserted out of order, and iteration still ascends.
    for (int node : {2000000000, 7, 1500000000})
        vis_LCaseSetConcdv(lc, node, 1, force);
    vis_LCaseSetConcdv(lc, 1999999999, 2, moment);
    vis_LCaseSetConcdv(lc, 7, 2, moment);
    EXPECT_EQ(nodes(lc, 1), std::vector<int>({7, 1500000000, 2000000000}));
    EXPECT_EQ(nodes(lc, 7), std::vector<int>({7, 1500000000, 1999999999, 2000000000}));
    EXPECT_EQ(concNum(7), 4);
    EXPECT_EQ(concMax(7), 2000000000);
    EXPECT_EQ(conc(lc, 1500000000, 1, 3), std::vector<double>({1, 2, 3}));
    // A node next to a held one reads as zeros.
    EXPECT_EQ(conc(lc, 1500000001, 1, 3), std::vector<double>({0, 0, 0}));
    vis_LCaseSetParamd(other, 1, 2.0);
    // other was cleared before, so with factor 2 it ends up with 2*{1, 2, 3}.
    vis_LCaseAdd(other, lc);
    EXPECT_EQ(conc(other, 2000000000, 1, 3), std::vector<double>({2, 4, 6}));
    EXPECT_EQ(nodes(other, 7), std::vector<int>({7, 1500000000, 1999999999, 2000000000}));
    expectNoReport();
}

TEST_F(KitLCaseTest, FailuresReportTheirTexts)
{
    const double v[6] = {};
    double out[6];
    // The outputs of the failing calls point at i and types, so the check below can show they were
    // left unwritten.
    int i = 0, types[6];
    struct Case
    {
        const char* name;
        int code;
        std::string detail;
        std::function<void()> call;
    } cases[] = {
        {"vis_LCaseSetConcdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseSetConcdv(lc, 0, 9, v); }},
        {"vis_LCaseSetConcdv", SYS_ERROR_ENUM, "type= 7", [&] { vis_LCaseSetConcdv(lc, 1, 7, v); }},
        {"vis_LCaseSetConc", SYS_ERROR_ENUM, "type= 0", [&] { vis_LCaseSetConc(lc, 1, 0, nullptr); }},
        {"vis_LCaseConcdv", SYS_ERROR_VALUE, "index= -3", [&] { vis_LCaseConcdv(lc, -3, 1, out); }},
        {"vis_LCaseConc", SYS_ERROR_ENUM, "type= 8", [&] { vis_LCaseConc(lc, 1, 8, nullptr); }},
        {"vis_LCaseAddConcdv", SYS_ERROR_ENUM, "type= 7", [&] { vis_LCaseAddConcdv(lc, 1, 7, v); }},
        {"vis_LCaseAddConc", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseAddConc(lc, 0, 1, nullptr); }},
        {"vis_LCaseSetConcTId", SYS_ERROR_ENUM, "type= 7", [&] { vis_LCaseSetConcTId(lc, 1, 7, nullptr); }},
        {"vis_LCaseConcTId", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseConcTId(lc, 0, 1, nullptr); }},
        {"vis_LCaseConcFlag", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseConcFlag(lc, 0, 1, &i); }},
        {"vis_LCaseConcFlag", SYS_ERROR_ENUM, "type= 8", [&] { vis_LCaseConcFlag(lc, 1, 8, &i); }},
        {"vis_LCaseConcType", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseConcType(lc, 0, &i, types); }},
        {"vis_LCaseConcMax", SYS_ERROR_ENUM, "type= 0", [&] { vis_LCaseConcMax(lc, 0, &i); }},
        {"vis_LCaseConcNum", SYS_ERROR_ENUM, "type= 8", [&] { vis_LCaseConcNum(lc, 8, &i); }},
        {"vis_LCaseConcNumTId", SYS_ERROR_ENUM, "type= 8", [&] { vis_LCaseConcNumTId(lc, 8, &i); }},
        {"vis_LCaseConcInitIter", SYS_ERROR_ENUM, "type= 0", [&] { vis_LCaseConcInitIter(lc, 0); }},
        {"vis_LCaseConcNextIter", SYS_ERROR_ENUM, "type= 9", [&] { vis_LCaseConcNextIter(lc, 9, &i); }},
        {"vis_LCaseClearConc", SYS_ERROR_ENUM, "type= 7", [&] { vis_LCaseClearConc(lc, 7); }},
        {"vis_LCaseSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2080",
         [&] { vis_LCaseSetObject(lc, VIS_OBJ_CONNECT, nullptr); }},
        {"vis_LCaseGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 1", [&] {
             void* o = nullptr;
             vis_LCaseGetObject(lc, 1, &o);
         }},
        {"vis_LCaseSetParamd", SYS_ERROR_ENUM, "type= 2", [&] { vis_LCaseSetParamd(lc, 2, 1.0); }},
    };
    // Set after the list is built; each failing call must leave i at -4.
    i = -4;
    for (const Case& k : cases) {
        k.call();
        expectReport(k.name, k.code, k.detail.c_str());
        // Each failure leaves its code on the case as the object error.
        EXPECT_EQ(vsy_ObjectError(lc), k.code) << k.name;
    }
    EXPECT_EQ(i, -4);
    // None of the failed calls registered a load.
    EXPECT_EQ(loadFlag(lc), 0);
}

TEST_F(KitLCaseTest, AllocationFailuresAreReportedAndLeakNothing)
{
    // The body must allow Begin to fail, so it returns early on null. Its reports are cleared at
    // the end of each run.
    EXPECT_TRUE(forEachAllocationFailure([this] {
        vis_LCase* c = vis_LCaseBegin();
        if (!c)
            return;
        const double v[3] = {1, 2, 3};
        for (int node = 1; node <= 12; ++node)
            vis_LCaseSetConcdv(c, node, 1 + node % 6, v);
        vis_LCaseSetName(c, "case");
        vis_LCaseClearConc(c, 1);
        // Adding a case to itself, combined with allocation failures, must not leak.
        vis_LCaseAdd(c, c);
        vis_LCaseEnd(c);
        clearReports();
    }));
    // The next allocation fails, so Begin returns null and reports a creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_LCaseBegin(), nullptr);
    expectReport("LCase", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    const double v[3] = {1, 2, 3};
    // The failed allocation leaves no node registered, so type 1's maximum stays 0.
    vis_LCaseSetConcdv(lc, 1, 1, v);
    expectReport("vis_LCaseSetConcdv", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(concMax(1), 0);
}

// A model ends the load cases and curves it holds.
TEST_F(KitLCaseTest, ModelEndsItsLoadCasesAndCurves)
{
    vis_Model* model = vis_ModelBegin();
    vsy_HashTable* cases = vsy_HashTableBegin();
    vsy_HashTable* curves = vsy_HashTableBegin();
    vis_LCase* held = vis_LCaseBegin();
    const double v[3] = {1, 2, 3};
    vis_LCaseSetConcdv(held, 3, 1, v);
    vsy_HashTableInsert(cases, 1, held);
    vis_TCurve* curve = vis_TCurveBegin();
    // One piecewise-linear point, with v used for both arrays.
    vis_TCurveSetPWLineardv(curve, 1, v, v);
    vsy_HashTableInsert(curves, 1, curve);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, cases);
    vis_ModelSetHashTable(model, VIS_OBJ_FPROP, curves);
    // The test never ends held or curve itself; ModelDelete runs before ModelEnd, and no report
    // may follow.
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    expectNoReport();
}

} // namespace

} // namespace l_case_test
