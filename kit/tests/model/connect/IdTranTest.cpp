/*
 * Tests for vis_IdTran, a table that maps 1-based entry indices to integer ids, with optional
 * entity numbers per entry and a lookup from id back to index. Each test builds translations
 * through the public calls, then checks both their results and the inspected fields `form`, `ids`,
 * `hash`, `pages` and `last`. These fields show whether a compact consecutive or constant form
 * stored no array, and when the lazily built lookup switched between paged and hashed storage.
 * LookupModel is a std::map reference that the randomized test compares every query against. Later
 * tests cover range lists, ordering, checksums, equivalence classes, copying, hash-table search,
 * group conversion and injected allocation failures, which use the report checks the fixture
 * inherits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitTestSupport.h"

namespace id_tran_test {

namespace {

// Empty fixture: expectReport, expectNoReport, clearReports, failAllocation and
// forEachAllocationFailure are used unqualified from KitTest.
class KitIdTranTest : public KitTest
{
};

// Starts from -99 so that a refused call, which writes nothing, is told apart from the 0 returned
// for an index past the entries (IdOf(t, 4) on three entries gives 0).
int IdOf(vis_IdTran* t, int index)
{
    int id = -99;
    vis_IdTranGetId(t, index, &id);
    return id;
}

// Same -99 sentinel: 0 means an id that maps to no entry, and -99 means the lookup was refused, as
// with a negative id among the entries.
int IndexOf(vis_IdTran* t, int id)
{
    int index = -99;
    vis_IdTranIndex(t, id, &index);
    return index;
}

int EntOf(vis_IdTran* t, int index)
{
    int ent = -99;
    vis_IdTranGetEnt(t, index, &ent);
    return ent;
}

// Reading the tests' results, type 0 counts entries, type 1 counts entries with a non-zero id, and
// type 2 counts distinct non-zero ids; {0, 2, 2, 5, 5, 9} gives 6, 5 and 3.
int CountOf(vis_IdTran* t, int type)
{
    int n = -99;
    vis_IdTranCount(t, type, &n);
    return n;
}

// Reads the field nument directly and walks indices 1..nument in order, so the result always has
// one element per entry.
std::vector<int> Ids(vis_IdTran* t)
{
    std::vector<int> ids;
    for (int i = 1; i <= t->nument; ++i)
        ids.push_back(IdOf(t, i));
    return ids;
}

std::vector<int> Ents(vis_IdTran* t)
{
    std::vector<int> ents;
    for (int i = 1; i <= t->nument; ++i)
        ents.push_back(EntOf(t, i));
    return ents;
}

// Assigns ids to indices 1..n in ascending index order, so the resulting form is the one the
// setter derives from that sequence; {10, 11, 12} stays consecutive with no array.
vis_IdTran* Make(const std::vector<int>& ids)
{
    vis_IdTran* t = vis_IdTranBegin();
    for (std::size_t i = 0; i < ids.size(); ++i)
        vis_IdTranSetId(t, static_cast<int>(i) + 1, ids[i]);
    return t;
}

TEST_F(KitIdTranTest, CompactFormsNeedNoArray)
{
    vis_IdTran* t = Make({10, 11, 12});
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSECUTIVE);
    EXPECT_EQ(t->ids, nullptr);
    EXPECT_EQ(t->nument, 3);
    EXPECT_EQ(IndexOf(t, 12), 3);
    EXPECT_EQ(IndexOf(t, 13), 0);
    EXPECT_EQ(IndexOf(t, 9), 0);
    EXPECT_EQ(CountOf(t, 2), 3);
    EXPECT_EQ(IdOf(t, 2), 11);
    EXPECT_EQ(IdOf(t, 4), 0);
    vis_IdTranEnd(t);

    // Two equal ids give the constant form; type 1 counts both entries, and type 2 counts the
    // single distinct id.
    t = Make({7, 7});
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSTANT);
    EXPECT_EQ(t->ids, nullptr);
    EXPECT_EQ(IndexOf(t, 7), 1);
    EXPECT_EQ(CountOf(t, 1), 2);
    EXPECT_EQ(CountOf(t, 2), 1);
    vis_IdTranEnd(t);

    // Out of order: the array appears, and the first query finds the ids consecutive.
    t = vis_IdTranBegin();
    vis_IdTranSetId(t, 2, 11);
    vis_IdTranSetId(t, 1, 10);
    EXPECT_EQ(t->form, VIS_IDTRAN_ASCENDING);
    EXPECT_NE(t->ids, nullptr);
    // The query, not the setter, spots that 10, 11 are consecutive and drops the array.
    EXPECT_EQ(IndexOf(t, 10), 1);
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSECUTIVE);
    EXPECT_EQ(t->ids, nullptr);
    EXPECT_EQ(IndexOf(t, 11), 2);
    // Both 12, past the last id, and the negative -1 map to 0 in the batch query, with no report.
    const int ids[] = {10, 11, 12, -1};
    int indices[4] = {9, 9, 9, 9};
    vis_IdTranIndices(t, 4, ids, indices);
    EXPECT_EQ(std::vector<int>(indices, indices + 4), (std::vector<int>{1, 2, 0, 0}));
    vis_IdTranEnd(t);

    // An empty translation knows no id, 0 included; counts are 0.
    t = vis_IdTranBegin();
    EXPECT_EQ(IndexOf(t, 0), 0);
    EXPECT_EQ(CountOf(t, 0), 0);
    EXPECT_EQ(CountOf(t, 1), 0);
    EXPECT_EQ(CountOf(t, 2), 0);
    // A constant id on a translation with no entries changes nothing; once Def(t, 3) makes three
    // entries, all of them take it.
    vis_IdTranSetConst(t, 4);
    EXPECT_EQ(t->last, 0);
    vis_IdTranDef(t, 3);
    vis_IdTranSetConst(t, 4);
    EXPECT_EQ(Ids(t), (std::vector<int>{4, 4, 4}));
    // In constant form every entry holds 4, and the lookup answers with the first index.
    EXPECT_EQ(IndexOf(t, 4), 1);
    expectNoReport();
    vis_IdTranEnd(t);
}

TEST_F(KitIdTranTest, DuplicateIdsMapToTheHighestEntryOrTheFirstInConstantForm)
{
    vis_IdTran* t = Make({5, 5, 6});
    // The lookup is built by walking the entries in index order, so for duplicates the higher
    // index overwrites the lower: id 5 on entries 1 and 2 maps to 2.
    EXPECT_EQ(IndexOf(t, 5), 2);
    EXPECT_EQ(IndexOf(t, 6), 3);
    // After the build the lookup follows the latest assignment.
    vis_IdTranSetId(t, 1, 6);
    EXPECT_EQ(IndexOf(t, 6), 1);
    vis_IdTranEnd(t);

    t = Make({5, 5});
    // The constant form has no built lookup and answers with entry 1, unlike the duplicate rule
    // above.
    EXPECT_EQ(IndexOf(t, 5), 1);
    vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(KitIdTranTest, NegativeIds)
{
    vis_IdTran* t = Make({3, -4, 8});
    // A negative id as the query is answered with 0 and no report; only negative stored ids block
    // the lookup.
    EXPECT_EQ(IndexOf(t, -4), 0);
    expectNoReport();
    // A negative id among the entries refuses the lookup; the query writes nothing.
    EXPECT_EQ(IndexOf(t, 3), -99);
    expectReport("vis_IdTranIndex", SYS_ERROR_VALUE, "id= -4");
    EXPECT_EQ(vsy_ObjectError(t), SYS_ERROR_VALUE);
    const int ids[] = {8};
    int indices[] = {-99};
    vis_IdTranIndices(t, 1, ids, indices);
    expectReport("vis_IdTranIndices", SYS_ERROR_VALUE, "id= -4");
    EXPECT_EQ(indices[0], -99);

    // Replacing -4 removes the obstacle, so the next query builds the lookup.
    vis_IdTranSetId(t, 2, 4);
    EXPECT_EQ(IndexOf(t, 8), 3);
    // With the lookup built, negative ids are refused when set.
    vis_IdTranSetId(t, 2, -1);
    expectReport("vis_IdTranSetId", SYS_ERROR_VALUE, "id= -1");
    EXPECT_EQ(IdOf(t, 2), 4);
    // Indices start at 1; index 0 is refused on set and on get.
    vis_IdTranSetId(t, 0, 1);
    expectReport("vis_IdTranSetId", SYS_ERROR_VALUE, "index= 0");
    EXPECT_EQ(IdOf(t, 0), -99);
    expectReport("vis_IdTranGetId", SYS_ERROR_VALUE, "index= 0");
    const int bad[] = {1, -2};
    int out[] = {7, 7};
    // One bad index makes the batch read write nothing, not even the valid first result, so out[0]
    // keeps 7.
    vis_IdTranGetIds(t, 2, bad, out);
    expectReport("vis_IdTranGetIds", SYS_ERROR_VALUE, "indices[1]= -2");
    EXPECT_EQ(out[0], 7);
    const int good[] = {3, 1, 9};
    int got[3] = {};
    vis_IdTranGetIds(t, 3, good, got);
    // Index 9 lies past the three entries and reads 0, not an error.
    EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{8, 3, 0}));
    vis_IdTranEnd(t);
}

// The lookup as a model: built from every entry in order when first asked, then kept
// current by each assignment (a replaced id keeps its old mapping too).
struct LookupModel
{
    std::vector<int> ids{0}; // slot 0 unused
    // Maps id to index once built; before that only ids is filled, as in the real lookup.
    std::map<int, int> lookup;
    bool built = false;

    void set(int index, int id)
    {
        if (static_cast<int>(ids.size()) <= index)
            ids.resize(static_cast<std::size_t>(index) + 1, 0);
        ids[static_cast<std::size_t>(index)] = id;
        // After the build each assignment overwrites the id's mapping, and the replaced old id
        // still points at this index.
        if (built)
            lookup[id] = index;
    }
    // Mirrors the rules checked above: negative ids give 0, and the first query fills the map in
    // ascending index order, so duplicates end on the highest index.
    int index(int id)
    {
        if (id < 0)
            return 0;
        if (!built) {
            for (std::size_t i = 1; i < ids.size(); ++i)
                lookup[ids[i]] = static_cast<int>(i);
            built = true;
        }
        auto it = lookup.find(id);
        return it == lookup.end() ? 0 : it->second;
    }
};

// Even queries draw stored ids, including slot 0's id 0; odd queries draw from [-3, maxId], so
// negative and absent ids are covered. An ASSERT failure here returns only from this helper.
void CheckAgainstModel(vis_IdTran* t, LookupModel& model, std::mt19937& rng, int maxId, int queries)
{
    std::uniform_int_distribution<int> pick(0, static_cast<int>(model.ids.size()) - 1);
    std::uniform_int_distribution<int> any(-3, maxId);
    for (int q = 0; q < queries; ++q) {
        // Half the queries ask for ids that exist, half for arbitrary ones.
        const int id = q % 2 ? any(rng) : model.ids[static_cast<std::size_t>(pick(rng))];
        ASSERT_EQ(IndexOf(t, id), model.index(id)) << "id " << id;
    }
    for (std::size_t i = 1; i < model.ids.size(); ++i)
        ASSERT_EQ(IdOf(t, static_cast<int>(i)), model.ids[i]);
}

TEST_F(KitIdTranTest, LookupsAgreeWithAMapForDenseSparseAndDuplicateIds)
{
    struct Case
    {
        const char* name;
        int entries;
        int maxId;
        // sparse marks the one case where a hash lookup is expected to exist after the first
        // checks.
        bool sparse; // expect the hash lookup
    };
    const Case cases[] = {
        {"dense with duplicates", 20000, 15000, false},
        {"dense high ids", 30000, 0, false}, // ids 2^30 + [0, 40000)
        {"sparse over the whole range", 5000, INT_MAX, true},
    };
    // A fixed seed makes every run draw the same ids.
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vis_IdTran* t = vis_IdTranBegin();
        LookupModel model;
        // maxId 0 selects the high dense range [2^30, 2^30 + 40000] instead of [0, maxId].
        const int lo = c.maxId == 0 ? (1 << 30) : 0;
        const int hi = c.maxId == 0 ? (1 << 30) + 40000 : c.maxId;
        std::uniform_int_distribution<int> idDist(lo, hi);
        std::uniform_int_distribution<int> indexDist(1, c.entries);
        for (int i = 1; i <= c.entries; ++i) {
            const int id = idDist(rng);
            vis_IdTranSetId(t, i, id);
            model.set(i, id);
        }
        CheckAgainstModel(t, model, rng, hi, 4000);
        // Dense ids, even high ones, must not create a hash; only ids spread over the whole int
        // range do.
        EXPECT_EQ(t->hash != nullptr, c.sparse);
        // Assignments after the build: replacements, duplicates and new entries.
        for (int k = 0; k < 3000; ++k) {
            // Every third assignment lands at entries + 1 + k, past the end, which leaves
            // unassigned indices in between. For k = 0 and k = 3 the indices are entries + 1 and
            // entries + 4, and those gaps must read 0.
            const int index = k % 3 == 0 ? c.entries + 1 + k : indexDist(rng);
            // Every fifth id copies an existing id, so duplicates keep arising after the build.
            const int id = k % 5 == 0 ? model.ids[static_cast<std::size_t>(indexDist(rng))] : idDist(rng);
            vis_IdTranSetId(t, index, id);
            model.set(index, id);
        }
        CheckAgainstModel(t, model, rng, hi, 4000);
        expectNoReport();
        vis_IdTranEnd(t);
    }
}

TEST_F(KitIdTranTest, PagedLookupMovesToTheHashWhenIdsTurnSparse)
{
    vis_IdTran* t = vis_IdTranBegin();
    LookupModel model;
    for (int i = 1; i <= 1000; ++i) {
        // Ids run 3, 4, 6, 8, ...: ascending but neither consecutive nor constant, so an id array
        // and a lookup are needed.
        const int id = 2 * i + (i == 1 ? 1 : 0); // explicit, ascending
        vis_IdTranSetId(t, i, id);
        model.set(i, id);
    }
    EXPECT_EQ(IndexOf(t, 4), model.index(4));
    EXPECT_EQ(t->hash, nullptr);
    // All 1000 ids, up to 2000, fit on the single page in use.
    EXPECT_EQ(t->pagesused, 1);
    // Each new id on a page of its own: the second page already exceeds the budget.
    for (int k = 1; k <= 50; ++k) {
        const int index = 1000 + k;
        // Ids 40,000,000 apart each need a separate page, which pushes the paged lookup over its
        // budget.
        const int id = k * 40000000;
        vis_IdTranSetId(t, index, id);
        model.set(index, id);
    }
    EXPECT_NE(t->hash, nullptr);
    // After the move to the hash the pages are freed.
    EXPECT_EQ(t->pages, nullptr);
    std::mt19937 rng(3);
    CheckAgainstModel(t, model, rng, INT_MAX, 2000);
    for (int k = 1; k <= 50; ++k)
        EXPECT_EQ(IndexOf(t, k * 40000000), 1000 + k);
    // Id 0 was never assigned, so it maps to nothing.
    EXPECT_EQ(IndexOf(t, 0), 0);
    expectNoReport();
    vis_IdTranEnd(t);
}

TEST_F(KitIdTranTest, ThruByRangeLists)
{
    struct Case
    {
        std::vector<int> list;
        std::vector<int> ids;
        // improper means a report is expected; the ids still pin down what the call leaves behind
        // in each faulty case.
        bool improper;
    };
    // From the cases, -1 joins a start to an end and a following -2 sets the step: {1, -1, 9, -2,
    // 4, 12} gives 1, 5, 9 and then the plain 12. A descending range, a zero, a leading marker or
    // a missing end or step is reported.
    const Case cases[] = {
        {{1, -1, 9, -2, 4, 12}, {1, 5, 9, 12}, false},
        {{1, -1, 5, -2, 2}, {1, 3, 5}, false},
        {{3, -1, 2}, {}, true},
        {{4, 0}, {}, true},
        {{2, 3, -1, 5}, {2, 3, 4, 5}, false},
        {{7, -1, 7}, {7}, false},
        {{1, 2, -1}, {1}, true},             // missing end
        {{1, -1, 4, -2, 0}, {}, true},       // step below 1
        {{1, -1, 4, -2}, {}, true},          // missing step
        {{1, -3, 4}, {}, true},              // neither marker
        {{5, 6, -1, 8, -7}, {5, 6, 7, 8}, true},
        {{-1, 3}, {}, true},
    };
    for (const Case& c : cases) {
        vis_IdTran* t = vis_IdTranBegin();
        vis_IdTranAddThruByIds(t, static_cast<int>(c.list.size()), c.list.data());
        EXPECT_EQ(Ids(t), c.ids) << ::testing::PrintToString(c.list);
        if (c.improper)
            expectReport("vis_IdTranAddThruByIds", SYS_ERROR_VALUE, "Improper ThruBy");
        else
            expectNoReport();
        vis_IdTranEnd(t);
    }

    // A range continuing consecutive ids costs neither an array nor time per id.
    vis_IdTran* t = vis_IdTranBegin();
    // 3 thru 2,000,000,000 continues the consecutive ids 1, 2, 3, so the form stays consecutive
    // and only last moves.
    const int big[] = {1, 2, 3, -1, 2000000000};
    vis_IdTranAddThruByIds(t, 5, big);
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSECUTIVE);
    EXPECT_EQ(t->last, 2000000000);
    // In consecutive form starting at 1 the index equals the id.
    EXPECT_EQ(IndexOf(t, 1999999999), 1999999999);
    // A range that would pass INT_MAX entries is refused.
    const int more[] = {1, -1, 500000000};
    // 500,000,000 more entries after 2,000,000,000 would need index 2,500,000,000, which is past
    // INT_MAX. The setter refuses this, its report names the index, and last keeps its value.
    vis_IdTranAddThruByIds(t, 3, more);
    expectReport("vis_IdTranSetId", SYS_ERROR_VALUE, "index= 2500000000");
    EXPECT_EQ(t->last, 2000000000);
    vis_IdTranEnd(t);
}

TEST_F(KitIdTranTest, OrderUniqueAndCounts)
{
    vis_IdTran* t = Make({3, 1, 3, 2});
    EXPECT_EQ(CountOf(t, 0), 4);
    EXPECT_EQ(CountOf(t, 1), 4);
    EXPECT_EQ(CountOf(t, 2), 3);
    EXPECT_EQ(t->form, VIS_IDTRAN_UNORDERED);
    // Without entity numbers, ordering sorts and drops repeats: {3, 1, 3, 2} becomes {1, 2, 3}
    // with 3 entries, which the code then stores as consecutive.
    vis_IdTranOrder(t);
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t->nument, 3);
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSECUTIVE);
    // Ordering an already ordered translation changes nothing.
    vis_IdTranOrder(t);
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3}));
    vis_IdTranEnd(t);

    // With entity numbers, repeats stay and are ordered by entity number.
    t = Make({3, 1, 3, 2});
    const int ents[] = {9, 8, 7, 6};
    for (int i = 0; i < 4; ++i)
        vis_IdTranSetEnt(t, i + 1, ents[i]);
    vis_IdTranOrder(t);
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3, 3}));
    // Sorted by id and then by entity number: the two 3s carry 9 and 7, so they come out as (3,
    // 7), (3, 9).
    EXPECT_EQ(Ents(t), (std::vector<int>{8, 6, 7, 9}));
    // For the repeated 3 the lookup returns the higher entry, 4.
    EXPECT_EQ(IndexOf(t, 3), 4);
    EXPECT_EQ(IndexOf(t, 1), 1);
    vis_IdTranOrder(t);
    EXPECT_EQ(Ents(t), (std::vector<int>{8, 6, 7, 9}));
    vis_IdTranEnd(t);

    // Ascending ids with repeats and a zero: dropped in place.
    t = Make({0, 2, 2, 5, 5, 9});
    EXPECT_EQ(CountOf(t, 1), 5);
    EXPECT_EQ(CountOf(t, 2), 3);
    EXPECT_EQ(IndexOf(t, 5), 5); // built before the order ...
    vis_IdTranOrder(t);
    // The zero stays and only repeats go: {0, 2, 2, 5, 5, 9} becomes {0, 2, 5, 9}.
    EXPECT_EQ(Ids(t), (std::vector<int>{0, 2, 5, 9}));
    EXPECT_EQ(IndexOf(t, 5), 3); // ... and rebuilt after it
    vis_IdTranEnd(t);

    // Unique writes the distinct non-zero ids ascending and leaves later entries.
    vis_IdTran* src = Make({8, 0, 3, 8, 1, 3});
    vis_IdTran* dst = Make({0, 0, 0, 0, 42});
    // Distinct non-zero ids of src, {1, 3, 8}, overwrite dst's first three entries; the 0 and the
    // 42 after them stay.
    vis_IdTranUnique(dst, src);
    EXPECT_EQ(Ids(dst), (std::vector<int>{1, 3, 8, 0, 42}));
    // With the same translation as source and target, only the first three entries are
    // overwritten; the tail 8, 1, 3 stays.
    vis_IdTranUnique(src, src);
    EXPECT_EQ(Ids(src), (std::vector<int>{1, 3, 8, 8, 1, 3}));
    vis_IdTranEnd(src);
    src = Make({-1, 0, 1, 2}); // consecutive: 0 is skipped
    vis_IdTranOrder(src);
    vis_IdTran* fresh = vis_IdTranBegin();
    vis_IdTranUnique(fresh, src);
    // A negative id is kept, and only the zero is dropped.
    EXPECT_EQ(Ids(fresh), (std::vector<int>{-1, 1, 2}));
    vis_IdTranEnd(fresh);
    vis_IdTranEnd(src);
    vis_IdTranEnd(dst);

    // Type 3 is not a valid count type: an enum error is reported and kept on the object, and the
    // null output is left untouched.
    vis_IdTranCount(t = vis_IdTranBegin(), 3, nullptr);
    expectReport("vis_IdTranCount", SYS_ERROR_ENUM, "type= 3");
    EXPECT_EQ(vsy_ObjectError(t), SYS_ERROR_ENUM);
    vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(KitIdTranTest, SortPairChecksumAndEquivalence)
{
    vis_IdTran* a = Make({30, 10, 20});
    vis_IdTran* b = Make({3, 1, 2});
    // b is permuted along with a: sorting a's 30, 10, 20 carries b's 3, 1, 2 into 1, 2, 3.
    vis_IdTranSortPair(a, b);
    EXPECT_EQ(Ids(a), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Ids(b), (std::vector<int>{1, 2, 3}));
    vis_IdTranEnd(a);
    vis_IdTranEnd(b);

    int sum = -1;
    vis_IdTran* t = Make({600000, 500000});
    vis_IdTranCheckSum(t, &sum);
    // 600000 + 500000 = 1,100,000 exceeds a million and is reduced to 100000.
    EXPECT_EQ(sum, 100000);
    vis_IdTranEnd(t);
    // Only sums above a million are reduced.
    t = Make({-600000, -500000});
    vis_IdTranCheckSum(t, &sum);
    EXPECT_EQ(sum, -1100000);
    vis_IdTranEnd(t);
    // Large ids and entity numbers do not overflow the sum.
    t = Make({INT_MAX, INT_MAX - 1, 1000001});
    vis_IdTranSetEnt(t, 1, INT_MAX);
    std::int64_t expected = 0;
    const std::int64_t terms[][2] = {{INT_MAX, INT_MAX}, {INT_MAX - 1, 0}, {1000001, 0}};
    for (const auto& term : terms) {
        expected += term[0] + term[1];
        if (expected > 1000000)
            expected %= 1000000;
    }
    vis_IdTranCheckSum(t, &sum);
    EXPECT_EQ(sum, expected);
    vis_IdTranEnd(t);

    t = vis_IdTranBegin();
    vis_IdTranDef(t, 5);
    // Links entry 4 to 2 and entry 5 to 4, forming the chain 5 -> 4 -> 2.
    vis_IdTranEquId(t, 4, 2);
    vis_IdTranEquId(t, 5, 4);
    vis_IdTranEquRoot(t);
    // After the root pass, linked entries hold their chain's root and unlinked entries hold 0.
    EXPECT_EQ(Ids(t), (std::vector<int>{0, 0, 0, 2, 2}));
    int n = 0;
    vis_IdTranEquClass(t, &n);
    EXPECT_EQ(n, 3);
    // Roots are numbered 1..n in index order, and linked entries take their root's number; entries
    // 1, 2 and 3 are roots, so n is 3.
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3, 2, 2}));
    vis_IdTranEnd(t);

    // Chains merged from their ends; links that lead nowhere end with a report.
    t = vis_IdTranBegin();
    vis_IdTranDef(t, 8);
    vis_IdTranEquId(t, 8, 6);
    vis_IdTranEquId(t, 6, 3);
    vis_IdTranEquId(t, 7, 5);
    vis_IdTranEquId(t, 8, 5);
    vis_IdTranEquId(t, 1, 1);
    vis_IdTranEquRoot(t);
    vis_IdTranEquClass(t, &n);
    // 8 -> 6 -> 3 and 7 -> 5 are joined by linking 8 to 5, so entries 3, 5, 6, 7 and 8 share class
    // 3; the self link 1 -> 1 leaves entry 1 a root of its own.
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3, 4, 3, 3, 3, 3}));
    EXPECT_EQ(n, 4);
    vis_IdTranEnd(t);
    t = Make({-2, -1});
    // On entries holding the ids -2 and -1 from Make, the link is refused as an operation error
    // that names index and id.
    vis_IdTranEquId(t, 2, 1);
    expectReport("vis_IdTranEquId", SYS_ERROR_OPERATION, "index= 2, id= 1");
    vis_IdTranEquId(t, 0, 1);
    expectReport("vis_IdTranEquId", SYS_ERROR_VALUE, "index= 0");
    vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(KitIdTranTest, EntityNumbersAndTypes)
{
    vis_IdTran* t = Make({4, 0, 6});
    EXPECT_EQ(EntOf(t, 1), 0);
    vis_IdTranSetEnt(t, 1, 3);
    // Entry 2 has id 0, and setting an entity number on it is refused as an operation error.
    vis_IdTranSetEnt(t, 2, 1);
    expectReport("vis_IdTranSetEnt", SYS_ERROR_OPERATION, "index= 2, id= 0");
    // Index 4 is past the three entries: a value error, and the read writes nothing.
    vis_IdTranSetEnt(t, 4, 1);
    expectReport("vis_IdTranSetEnt", SYS_ERROR_VALUE, "index= 4");
    EXPECT_EQ(EntOf(t, 4), -99);
    expectReport("vis_IdTranGetEnt", SYS_ERROR_VALUE, "index= 4");
    EXPECT_EQ(Ents(t), (std::vector<int>{3, 0, 0}));
    // A new id resets the entry's entity number, an id of 0 included.
    vis_IdTranSetEnt(t, 3, 2);
    vis_IdTranSetId(t, 1, 5);
    vis_IdTranSetId(t, 3, 0);
    EXPECT_EQ(Ents(t), (std::vector<int>{0, 0, 0}));
    expectNoReport();
    // Entity numbers on a compact form grow with the entries.
    vis_IdTranDef(t, 0);
    vis_IdTranAddId(t, 9);
    vis_IdTranSetEnt(t, 1, 4);
    vis_IdTranAddId(t, 9);
    vis_IdTranAddId(t, 10);
    vis_IdTranSetEnt(t, 3, 5);
    EXPECT_EQ(Ids(t), (std::vector<int>{9, 9, 10}));
    // The entity number set while the ids were the constant 9, 9 survives the change of form that
    // 10 causes.
    EXPECT_EQ(Ents(t), (std::vector<int>{4, 0, 5}));
    expectNoReport();

    struct Case
    {
        int parent, child;
        const char* detail;
    };
    // Accepted parent/child pairs have no detail. The refused ones are reported with the field at
    // fault, childtype or parenttype.
    const Case cases[] = {{1, 0, nullptr}, {4, 0, nullptr}, {4, 2, nullptr}, {4, 3, nullptr},
                          {4, 1, "childtype= 1"}, {1, 3, "childtype= 3"}, {2, 0, "parenttype= 2"},
                          {3, 2, "parenttype= 3"}};
    for (const Case& c : cases) {
        // Resets to (4, 3) each time, so a refused call must be seen to leave exactly (4, 3).
        vis_IdTranSetEntType(t, 4, 3);
        vis_IdTranSetEntType(t, c.parent, c.child);
        int parent = 0, child = 0;
        vis_IdTranGetEntType(t, &parent, &child);
        if (c.detail) {
            expectReport("vis_IdTranSetEntType", SYS_ERROR_ENUM, c.detail);
            EXPECT_EQ(parent, 4);
            EXPECT_EQ(child, 3);
        } else {
            expectNoReport();
            EXPECT_EQ(parent, c.parent);
            EXPECT_EQ(child, c.child);
        }
    }
    vis_IdTranEnd(t);
}

TEST_F(KitIdTranTest, CopyAppendEqualAndAttributes)
{
    vis_IdTran* src = Make({7, 3, 9});
    vis_IdTranSetEntType(src, 4, 3);
    vis_IdTranSetEnt(src, 2, 4);
    vis_IdTranSetIdent(src, 12);
    vis_IdTranSetType(src, 2);
    vis_IdTranSetSpec(src, 5);
    vis_IdTranSetUserInt(src, 77);
    const std::string longName(100, 'n');
    vis_IdTranSetName(src, longName.c_str());
    // 80 characters plus the terminator: the 100-character name reads back cut to 80.
    char name[81];
    vis_IdTranGetName(src, name);
    EXPECT_EQ(std::string(name), longName.substr(0, 80));

    vis_IdTran* copy = vis_IdTranBegin();
    // Ids, entity numbers, ident, type, spec and name are copied; the user integer is not and
    // reads 0.
    vis_IdTranCopy(copy, src);
    EXPECT_EQ(Ids(copy), (std::vector<int>{7, 3, 9}));
    EXPECT_EQ(Ents(copy), (std::vector<int>{0, 4, 0}));
    int equal = 0;
    vis_IdTranEqual(copy, src, &equal);
    EXPECT_EQ(equal, 1);
    int value = 0;
    vis_IdTranGetIdent(copy, &value);
    EXPECT_EQ(value, 12);
    vis_IdTranGetType(copy, &value);
    EXPECT_EQ(value, 2);
    vis_IdTranGetSpec(copy, &value);
    EXPECT_EQ(value, 5);
    vis_IdTranGetUserInt(copy, &value);
    EXPECT_EQ(value, 0);
    vis_IdTranGetName(copy, name);
    EXPECT_EQ(std::string(name), longName.substr(0, 80));
    // Copying onto itself leaves the entries intact.
    vis_IdTranCopy(copy, copy);
    EXPECT_EQ(Ids(copy), (std::vector<int>{7, 3, 9}));

    vis_IdTranSetEnt(copy, 2, 5);
    // Equality compares entity numbers too, so one changed entity number makes the translations
    // unequal.
    vis_IdTranEqual(copy, src, &equal);
    EXPECT_EQ(equal, 0);

    vis_IdTranAppend(copy, src);
    // Appending copies ids and entity numbers after the existing entries; appending to itself
    // doubles the entries.
    EXPECT_EQ(Ids(copy), (std::vector<int>{7, 3, 9, 7, 3, 9}));
    EXPECT_EQ(Ents(copy), (std::vector<int>{0, 5, 0, 0, 4, 0}));
    vis_IdTranAppend(src, src);
    EXPECT_EQ(Ids(src), (std::vector<int>{7, 3, 9, 7, 3, 9}));

    vis_IdTran* empty = vis_IdTranBegin();
    vis_IdTranGetName(empty, name);
    EXPECT_EQ(std::string(name), "");
    void* pointer = &equal;
    vis_IdTranSetUserPtr(empty, pointer);
    pointer = nullptr;
    vis_IdTranGetUserPtr(empty, &pointer);
    EXPECT_EQ(pointer, &equal);
    expectNoReport();
    vis_IdTranEnd(empty);
    vis_IdTranEnd(copy);
    vis_IdTranEnd(src);
}

TEST_F(KitIdTranTest, FindEqualInAHashTable)
{
    auto make = [](std::vector<int> ids, int parent, int child) {
        vis_IdTran* t = vis_IdTranBegin();
        vis_IdTranSetEntType(t, parent, child);
        for (int id : ids)
            vis_IdTranAddId(t, id);
        return t;
    };
    vis_IdTran* nodes = make({4, 5, 6}, 1, 0);
    vis_IdTran* elems = make({4, 5, 6}, 4, 0);
    vis_IdTran* laterNodes = make({4, 5, 6}, 1, 0);
    vis_IdTran* earlierNodes = make({4, 5, 6}, 1, 0);
    vis_IdTran* other = make({4, 5, 7}, 1, 0);
    vsy_HashTable* table = vsy_HashTableBegin();
    vsy_HashTableInsert(table, 30, elems);
    vsy_HashTableInsert(table, 20, laterNodes);
    vsy_HashTableInsert(table, 12, other);
    vsy_HashTableInsert(table, 9, earlierNodes);
    // A null value is stored under key 40; the search must skip it.
    vsy_HashTableInsert(table, 40, nullptr);

    // The caller's walk over the table keeps its place.
    vsy_HashTableInitIterOrder(table);
    int key = 0;
    void* value = nullptr;
    // The iteration starts at the lowest key, 9; the next call after the search must continue at
    // 12.
    vsy_HashTableNextIter(table, &key, &value);
    EXPECT_EQ(key, 9);

    vis_IdTran* found = nullptr;
    vis_IdTranFindEqual(table, nodes, &found);
    // Nodes at keys 9 and 20 both match and the lower key wins; elems at key 30 differs in parent
    // type and other differs in ids.
    EXPECT_EQ(found, earlierNodes); // the lowest key of the equal ones
    vsy_HashTableNextIter(table, &key, &value);
    EXPECT_EQ(key, 12);
    vis_IdTran* shorter = make({4, 5}, 1, 0);
    // A prefix of the ids is not equal.
    vis_IdTranFindEqual(table, shorter, &found);
    EXPECT_EQ(found, nullptr);
    vsy_HashTableRemove(table, 9);
    vis_IdTranFindEqual(table, nodes, &found);
    EXPECT_EQ(found, laterNodes);
    vis_IdTran* faces = make({4, 5, 6}, 4, 3);
    vis_IdTranFindEqual(table, faces, &found);
    // faces differs from elems only in child type, 3 against 0, so there is no match until faces
    // itself is in the table.
    EXPECT_EQ(found, nullptr);
    vsy_HashTableInsert(table, 0, faces);
    vis_IdTranFindEqual(table, faces, &found);
    EXPECT_EQ(found, faces);

    vsy_HashTableEnd(table);
    for (vis_IdTran* t : {nodes, elems, laterNodes, earlierNodes, other, faces, shorter})
        vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(KitIdTranTest, ConversionsWithGroups)
{
    // Element faces: the group flags become (element, face) entries, ascending.
    vis_Group* g = vis_GroupBegin();
    // Flags are set per (element, face) pair out of order; the resulting ids come out ascending by
    // element and then by face.
    vis_GroupDef(g, 10, 4, 3);
    vis_GroupSetEntFlag(g, 7, 2, 1);
    vis_GroupSetEntFlag(g, 3, 5, 1);
    vis_GroupSetEntFlag(g, 3, 1, 1);
    vis_GroupSetEntFlag(g, 9, 40, 1); // chunk lists
    vis_GroupSetName(g, "SURF");
    vis_GroupSetIdent(g, 4);
    vis_IdTran* t = vis_IdTranBegin();
    vis_IdTranGroup(t, g);
    EXPECT_EQ(Ids(t), (std::vector<int>{3, 3, 7, 9}));
    EXPECT_EQ(Ents(t), (std::vector<int>{1, 5, 2, 40}));
    int parent = 0, child = 0;
    vis_IdTranGetEntType(t, &parent, &child);
    EXPECT_EQ(parent, 4);
    EXPECT_EQ(child, 3);
    char name[81];
    vis_IdTranGetName(t, name);
    EXPECT_EQ(std::string(name), "SURF");

    // And back into a fresh face group.
    vis_Group* back = vis_GroupBegin();
    vis_GroupDef(back, 0, 4, 3);
    // The face group is filled from the entries: 3 distinct elements hold 4 flagged faces.
    vis_GroupIdTran(back, t);
    int numflagged = 0, numsub = 0;
    vis_GroupCount(back, &numflagged, &numsub);
    EXPECT_EQ(numflagged, 3);
    EXPECT_EQ(numsub, 4);
    EXPECT_EQ(vis_GroupEntFlag(back, 9, 40), 1);
    EXPECT_EQ(vis_GroupEntFlag(back, 3, 5), 1);
    EXPECT_EQ(vis_GroupEntFlag(back, 3, 2), 0);
    vis_GroupGetName(back, name);
    EXPECT_EQ(std::string(name), "SURF");

    // Nodes.
    vis_GroupDef(g, 20, 1, 0);
    // A node group flags indices 17 and 2; the resulting ids are ascending, and the entity types
    // become (1, 0).
    vis_GroupSetIndex(g, 17, 1);
    vis_GroupSetIndex(g, 2, 1);
    vis_IdTranGroup(t, g);
    EXPECT_EQ(Ids(t), (std::vector<int>{2, 17}));
    vis_IdTranGetEntType(t, &parent, &child);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(child, 0);
    expectNoReport();
    vis_GroupEnd(back);
    vis_GroupEnd(g);
    vis_IdTranEnd(t);
}

TEST_F(KitIdTranTest, FailedAllocationsLeaveTheTranslationAsItWas)
{
    // Creating the id array.
    vis_IdTran* t = Make({1, 2, 3});
    failAllocation(1);
    // Index 5 past the consecutive 1, 2, 3 needs an id array; failing that allocation leaves
    // nument, last, form and ids as they were, so index 5 still reads 0.
    vis_IdTranSetId(t, 5, 100);
    expectReport("vis_IdTranSetId", SYS_ERROR_MEMORY, "Malloc ids");
    EXPECT_EQ(t->nument, 3);
    EXPECT_EQ(t->last, 3);
    EXPECT_EQ(t->form, VIS_IDTRAN_CONSECUTIVE);
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(IdOf(t, 5), 0);
    vis_IdTranEnd(t);

    // Growing it.
    t = Make({5, 1});
    // Two explicit ids fill the array exactly, so a third must grow it.
    EXPECT_EQ(t->capacity, 2);
    failAllocation(1);
    vis_IdTranSetId(t, 3, 7);
    expectReport("vis_IdTranSetId", SYS_ERROR_MEMORY, "Realloc ids");
    EXPECT_EQ(vsy_ObjectError(t), SYS_ERROR_MEMORY);
    EXPECT_EQ(t->nument, 2);
    EXPECT_EQ(t->last, 2);
    EXPECT_EQ(IdOf(t, 3), 0);
    // The same assignment succeeds once memory is available again.
    vis_IdTranSetId(t, 3, 7);
    EXPECT_EQ(Ids(t), (std::vector<int>{5, 1, 7}));
    expectNoReport();

    // Preparing the order.
    failAllocation(1);
    // A type 2 count first grows the id array and then allocates a sort buffer; failing the first
    // allocation and then the second both leave the sentinel, and the third call succeeds.
    EXPECT_EQ(CountOf(t, 2), -99);
    expectReport("vis_IdTranCount", SYS_ERROR_MEMORY, "Realloc ids");
    failAllocation(2);
    EXPECT_EQ(CountOf(t, 2), -99);
    expectReport("vis_IdTranCount", SYS_ERROR_MEMORY, "Malloc sort");
    EXPECT_EQ(CountOf(t, 2), 3);
    vis_IdTranEnd(t);

    // A hash lookup that cannot grow fills up; an id it can no longer take drops the lookup,
    // and the next query builds it again instead of missing the id.
    t = vis_IdTranBegin();
    for (int i = 1; i <= 6; ++i)
        vis_IdTranSetId(t, i, i * 40000000);
    EXPECT_EQ(IndexOf(t, 80000000), 2);
    ASSERT_NE(t->hash, nullptr);
    // Indices 7..slots+1 take slots - 5 more ids, which makes slots + 1 in all, one more than the
    // table has slots, while growing it fails.
    const int slots = t->hash->size;
    failAllocation(1, true);
    for (int i = 7; i <= slots + 1; ++i)
        vis_IdTranSetId(t, i, i * 40000000 + 1);
    // A lookup value of 0 shows the lookup was dropped rather than left missing ids.
    EXPECT_EQ(t->lookup, 0);
    failAllocation(0);
    clearReports();
    // Every stored id, including those added while the lookup was dropped, must map back to its
    // own index.
    for (int i = 1; i <= slots + 1; ++i)
        EXPECT_EQ(IndexOf(t, IdOf(t, i)), i);
    expectNoReport();
    vis_IdTranEnd(t);

    // Every allocation of a build with entity numbers, a lookup and an order, failed in
    // turn: nothing leaks and the translation stays usable.
    vis_IdTran* u = nullptr;
    // The body is rerun with each of its allocations failed in turn; the second lambda ends the
    // translation after every run.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            clearReports();
            u = vis_IdTranBegin();
            // vis_IdTranBegin can itself be the failed allocation.
            if (!u)
                return;
            for (int i = 1; i <= 300; ++i)
                vis_IdTranSetId(u, i, (i * 7919) % 1000 + (i % 3 == 0 ? 1 << 24 : 0));
            vis_IdTranSetEnt(u, 5, 2);
            int index = 0;
            vis_IdTranIndex(u, 7919 % 1000, &index);
            for (int i = 301; i <= 400; ++i)
                vis_IdTranSetId(u, i, i << 20);
            vis_IdTranOrder(u);
            for (int i = 1; i <= u->nument; ++i) {
                int id = 0;
                vis_IdTranGetId(u, i, &id);
                index = -1;
                vis_IdTranIndex(u, id, &index);
                // Without memory for the lookup the query answers nothing.
                if (index != -1) {
                    // A lookup that answers must name an entry that really holds the id, even
                    // after ordering moved the entries.
                    ASSERT_GE(index, 1);
                    int found = 0;
                    vis_IdTranGetId(u, index, &found);
                    ASSERT_EQ(found, id);
                }
            }
        },
        [&] {
            vis_IdTranEnd(u);
            u = nullptr;
        }));
    clearReports();
}

} // namespace

} // namespace id_tran_test
