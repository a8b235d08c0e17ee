/*
 * Exercises a store of tagged real values per node in two kinds, 1 and 2, which never mix. Within
 * a node and kind, tags from 1 to 31 read back ascending, and a later value for a tag replaces the
 * earlier one. num counts the nodes holding a kind, max gives the highest such node, and used
 * lists every tag in that kind. The fixture makes one case per test and ends it in TearDown; its
 * helpers turn each call into vectors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "kit/model/objects/vis_ICase.h"
#include "kit/tests/KitTestSupport.h"

namespace i_case_test {

namespace {

class ICaseTest : public KitTest
{
protected:
    void TearDown() override
    {
        vis_ICaseEnd(ic);
        KitTest::TearDown();
    }
    vis_ICase* ic = vis_ICaseBegin();

    // The count comes from tags, so values must be at least as long.
    void set(int node, int kind, std::vector<int> tags, std::vector<double> values)
    {
        vis_ICaseSetSPVdv(ic, node, kind, static_cast<int>(tags.size()), tags.data(), values.data());
    }
    std::pair<std::vector<int>, std::vector<double>> get(int node, int kind)
    {
        // 31 entries cover every tag from 1 to 31, the most a node can hold once repeated tags
        // merge.
        int n = -1, tags[31];
        double values[31];
        vis_ICaseSPVdv(ic, node, kind, &n, tags, values);
        return {std::vector<int>(tags, tags + n), std::vector<double>(values, values + n)};
    }
    int num(int kind)
    {
        int n = -1;
        vis_ICaseSPVNum(ic, kind, &n);
        return n;
    }
    int max(int kind)
    {
        int n = -1;
        vis_ICaseSPVMax(ic, kind, &n);
        return n;
    }
    std::vector<int> used(int kind)
    {
        int n = -1, tags[31];
        vis_ICaseSPVUseTag(ic, kind, &n, tags);
        return std::vector<int>(tags, tags + n);
    }
};

using Values = std::pair<std::vector<int>, std::vector<double>>;

TEST_F(ICaseTest, TagsMergeAscendingAndALaterValueWins)
{
    set(4, VIS_ICASE_VALUE, {3, 1}, {30, 10});
    set(4, VIS_ICASE_VALUE, {2}, {20});
    EXPECT_EQ(get(4, 1), (Values{{1, 2, 3}, {10, 20, 30}}));
    set(4, VIS_ICASE_VALUE, {3}, {33});
    EXPECT_EQ(get(4, 1), (Values{{1, 2, 3}, {10, 20, 33}}));
    set(6, VIS_ICASE_VALUE, {5, 5}, {1, 2});
    // Tag 5 given twice in one call keeps the later value, 2.
    EXPECT_EQ(get(6, 1), (Values{{5}, {2}}));
    set(6, VIS_ICASE_VALUE, {31, 1}, {-1, -2});
    // 31 is the highest tag accepted; node 6 now holds tags 1, 5 and 31 in that order.
    EXPECT_EQ(get(6, 1), (Values{{1, 5, 31}, {-2, 2, -1}}));
    // used is the union over nodes 4 and 6; num is 2 nodes and max the higher node, 6.
    EXPECT_EQ(used(1), (std::vector<int>{1, 2, 3, 5, 31}));
    EXPECT_EQ(num(1), 2);
    EXPECT_EQ(max(1), 6);
    expectNoReport();
}

TEST_F(ICaseTest, KindsAreIndependent)
{
    set(2, VIS_ICASE_VALUE, {7}, {293.0});
    set(9, VIS_ICASE_RATE, {1, 2}, {0.5, -0.5});
    EXPECT_EQ(get(2, 2), Values());
    EXPECT_EQ(get(9, 1), Values());
    EXPECT_EQ(get(9, 2), (Values{{1, 2}, {0.5, -0.5}}));
    EXPECT_EQ(get(3, 1), Values()); // a node without values
    EXPECT_EQ(num(1), 1);
    EXPECT_EQ(num(2), 1);
    EXPECT_EQ(max(1), 2);
    EXPECT_EQ(max(2), 9);
    set(2, VIS_ICASE_RATE, {3}, {1.0});
    EXPECT_EQ(num(2), 2);
    // Adding node 2 to kind 2 raises the count to 2 but leaves the maximum at 9.
    EXPECT_EQ(max(2), 9);
    EXPECT_EQ(get(2, 1), (Values{{7}, {293.0}}));
    EXPECT_EQ(used(1), std::vector<int>{7});
    EXPECT_EQ(used(2), (std::vector<int>{1, 2, 3}));
}

TEST_F(ICaseTest, ValidationReportsAndChangesNothing)
{
    // tags holds 1 and 32. With two tags, the valid 1 is refused along with 32, so num stays 0
    // afterwards.
    const int tags[2] = {1, 32}, zero[1] = {0};
    const double values[2] = {1, 2};
    int out = 77, list[31];
    double vals[31];
    expectFailures({
        {"vis_ICaseSetSPVdv", SYS_ERROR_ENUM, "type= 3", [&] { vis_ICaseSetSPVdv(ic, 1, 3, 1, tags, values); }},
        {"vis_ICaseSetSPVdv", SYS_ERROR_ENUM, "type= 0", [&] { vis_ICaseSetSPVdv(ic, 1, 0, 0, tags, values); }},
        {"vis_ICaseSetSPVdv", SYS_ERROR_VALUE, "ntags= 0", [&] { vis_ICaseSetSPVdv(ic, 1, 1, 0, tags, values); }},
        {"vis_ICaseSetSPVdv", SYS_ERROR_ENUM, "tag= 32", [&] { vis_ICaseSetSPVdv(ic, 1, 1, 2, tags, values); }},
        {"vis_ICaseSetSPVdv", SYS_ERROR_ENUM, "tag= 0", [&] { vis_ICaseSetSPVdv(ic, 1, 2, 1, zero, values); }},
        {"vis_ICaseSPVMax", SYS_ERROR_ENUM, "Invalid type= 0", [&] { vis_ICaseSPVMax(ic, 0, &out); }},
        {"vis_ICaseSPVUseTag", SYS_ERROR_ENUM, "Invalid type= 3", [&] { vis_ICaseSPVUseTag(ic, 3, &out, list); }},
        // The kind selects one of two parts of a node: the readers check it too.
        {"vis_ICaseSPVdv", SYS_ERROR_ENUM, "Invalid type= 3", [&] { vis_ICaseSPVdv(ic, 1, 3, &out, list, vals); }},
        {"vis_ICaseSPVNum", SYS_ERROR_ENUM, "Invalid type= -1", [&] { vis_ICaseSPVNum(ic, -1, &out); }},
    }, ic);
    // out keeps 77 because the refused readers store nothing.
    EXPECT_EQ(out, 77);
    EXPECT_EQ(num(1), 0);
    EXPECT_EQ(num(2), 0);
    EXPECT_EQ(max(1), 0);
    EXPECT_TRUE(used(1).empty());
}

TEST_F(ICaseTest, RandomSetsMatchAPlainModel)
{
    std::mt19937 rng(11);
    // Nodes 1 to 60, one to five tags each, from 1 to 31; the fixed seed makes the run repeatable.
    std::uniform_int_distribution<int> node(1, 60), kind(1, 2), count(1, 5), tag(1, 31);
    std::uniform_real_distribution<double> value(-1, 1);
    // The model assigns in call order, so a tag repeated within one call or across calls keeps its
    // last value. std::map yields nodes and tags in ascending order, as the case's readers do.
    std::map<int, std::map<int, double>> model[2];
    for (int k = 0; k < 500; ++k) {
        const int nd = node(rng), kd = kind(rng), n = count(rng);
        std::vector<int> tags(n);
        std::vector<double> values(n);
        for (int i = 0; i < n; ++i) {
            tags[i] = tag(rng);
            values[i] = value(rng);
            model[kd - 1][nd][tags[i]] = values[i];
        }
        set(nd, kd, tags, values);
    }
    for (int kd = 1; kd <= 2; ++kd) {
        std::set<int> usedtags;
        for (const auto& [nd, tags] : model[kd - 1]) {
            Values expected;
            for (const auto& [t, v] : tags) {
                expected.first.push_back(t);
                expected.second.push_back(v);
                usedtags.insert(t);
            }
            EXPECT_EQ(get(nd, kd), expected) << nd;
        }
        EXPECT_EQ(num(kd), static_cast<int>(model[kd - 1].size()));
        // The model's last key is the highest node loaded in that kind.
        EXPECT_EQ(max(kd), model[kd - 1].rbegin()->first);
        EXPECT_EQ(used(kd), std::vector<int>(usedtags.begin(), usedtags.end()));
    }
}

TEST_F(ICaseTest, AllocationFailures)
{
    // Only the new case fails; the fixture's ic was made before and keeps working.
    failAllocation(1);
    EXPECT_EQ(vis_ICaseBegin(), nullptr);
    expectReport("ICase", SYS_ERROR_MEMORY, "Creation Failure");
    set(1, 1, {1}, {1.0});
    // A node whose record cannot be made is not entered.
    failAllocation(1);
    set(2, 1, {1}, {1.0});
    // num and max still see node 1 alone.
    expectReport("vis_ICaseSetSPVdv", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(num(1), 1);
    EXPECT_EQ(max(1), 1);
    // Values that cannot grow stay as they were.
    failAllocation(1);
    set(1, 1, {2}, {2.0});
    expectReport("vis_ICaseSetSPVdv", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(get(1, 1), (Values{{1}, {1.0}}));
    EXPECT_EQ(used(1), std::vector<int>{1});
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_ICase* c = vis_ICaseBegin();
        if (c) {
            for (int i = 1; i <= 40; ++i) {
                // i % 31 + 1 equals 4 at i = 3 and 34, and 9 at i = 8 and 39, so some calls repeat
                // a tag. The second call reuses node i / 2 + 1, which earlier turns had already
                // entered.
                const int tags[3] = {i % 31 + 1, 4, 9};
                const double v[3] = {1, 2, 3};
                vis_ICaseSetSPVdv(c, i, 1 + i % 2, 3, tags, v);
                vis_ICaseSetSPVdv(c, i / 2 + 1, 1, 1, tags, v);
            }
        }
        vis_ICaseEnd(c);
    }));
}

} // namespace

} // namespace i_case_test
