/*
 * Tests how a DataSourceDirectory built over hand-made meta data exposes states, state groups and
 * per-kind result lists. It also tests how the data source maps a result type and id pair to a
 * database result id. MetaHolder owns a reference-counted meta-data object and appends state and
 * result infos to it, and directoryOver then hands that object to the directory's private part, so
 * each test fills the meta data first and builds the directory after. Misuse is checked twice:
 * once with failed asserts throwing std::logic_error, then with them set to continue so the
 * fallback value can be checked.
 */
#include "UgTestSupport.h"

#include "MorUnstructGrid/DataSourceDirectory_p.h"
#include "MorUnstructGrid/DataSource_p.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace directory_test {

using namespace mor::ug;
using namespace ugtest;

namespace {

// The constructor takes one reference on the meta data and the destructor gives it back, so the
// meta data lives through every call the test makes on it.
struct MetaHolder
{
    MetaHolder() : meta(new WqDatabaseMetaData) { meta->AddRef(); }
    ~MetaHolder() { meta->Release(); }
    WqDatabaseMetaData* meta;

    // Appends a state info: group -1 puts the state in no group, and isGroup marks an entry that
    // names a group instead of being a state.
    void state(int id, const wchar_t* name, int group, bool isGroup = false)
    {
        auto* s = new WqDataStateInfo;
        s->SetId(id);
        s->SetName(name);
        s->SetGroupId(group);
        s->SetGroup(isGroup);
        meta->GetStateInfos().Add(s);
    }
    // Appends to the list of the given kind and returns the info, so a test can set derived-result
    // fields on it afterwards.
    WqDataResultInfo* result(int kind, int id, const wchar_t* name)
    {
        auto* info = new WqDataResultInfo;
        info->SetId(id);
        info->SetName(name);
        info->SetType(kind);
        meta->GetResultInfos(kind)->Add(info);
        return info;
    }
};

// The models count goes to setMetaData; the empty meta-data test below shows it only takes effect
// when the meta data has no models yet.
mor::PtrRef<DataSourceDirectory> directoryOver(WqDatabaseMetaData* meta, std::size_t models = 0)
{
    mor::PtrRef<DataSourceDirectory> dir(new DataSourceDirectory);
    dir->priv()->setMetaData(meta, models);
    return dir;
}

// Reduces a list to its ids in order, so a whole list can be compared with one EXPECT_EQ.
std::vector<int> idsOf(const std::vector<StateInfo>& list)
{
    std::vector<int> out;
    for (const auto& s : list)
        out.push_back(s.id());
    return out;
}

std::vector<int> idsOf(const std::vector<ResultInfo>& list)
{
    std::vector<int> out;
    for (const auto& s : list)
        out.push_back(s.id());
    return out;
}

} // namespace

// The example of the meta data with a group named by two states and a group named by none.
TEST(UgDirectory, StatesSkipGroupsAndGroupsListTheirStates)
{
    // Group entries 10 and 20 are interleaved with the states: stateInfos must drop both, and
    // group 20 vanishes from stateGroupInfos because no state names it.
    MetaHolder m;
    m.state(1, L"S1", 10);
    m.state(10, L"Group 10", -1, true);
    m.state(2, L"S2", 10);
    m.state(3, L"S3", -1);
    m.state(20, L"Group 20", -1, true);
    auto dir = directoryOver(m.meta);

    EXPECT_EQ(idsOf(dir->stateInfos()), (std::vector<int>{1, 2, 3}));
    // State 2 sits at index 1 because group entry 10, which came between states 1 and 2, was
    // skipped.
    EXPECT_TRUE(dir->stateInfos()[1].name() == mor::Str("S2"));
    const std::vector<StateGroupInfo> groups = dir->stateGroupInfos();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id(), 10);
    EXPECT_TRUE(groups[0].name() == mor::Str("Group 10"));
    ASSERT_EQ(groups[0].stateCount(), 2u);
    EXPECT_EQ(groups[0].stateId(0), 1);
    EXPECT_EQ(groups[0].stateId(1), 2);
}

TEST(UgDirectory, GroupsComeOutInAscendingIdWhateverTheirOrder)
{
    MetaHolder m;
    m.state(30, L"G30", -1, true);
    m.state(20, L"G20", -1, true);
    m.state(5, L"a", 30);
    m.state(4, L"b", 20);
    m.state(6, L"c", 30);
    m.state(7, L"d", 10); // names a plain state as its group
    m.state(10, L"plain ten", -1);
    auto dir = directoryOver(m.meta);
    const auto groups = dir->stateGroupInfos();
    // Groups were declared as 30 and then 20, and state 7 names plain state 10 as its group.
    // Output is 10, 20, 30, with group 10 taking the plain state's name and group 30 listing 5 and
    // 6 in meta-data order.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id(), 10);
    EXPECT_TRUE(groups[0].name() == mor::Str("plain ten"));
    EXPECT_EQ(groups[1].id(), 20);
    EXPECT_EQ(groups[2].id(), 30);
    ASSERT_EQ(groups[2].stateCount(), 2u);
    EXPECT_EQ(groups[2].stateId(0), 5);
    EXPECT_EQ(groups[2].stateId(1), 6);
}

TEST(UgDirectory, GroupWithoutEntryIsReported)
{
    MetaHolder m;
    // Group 77 has no entry of its own in the meta data.
    m.state(1, L"S1", 77);
    auto dir = directoryOver(m.meta);
    {
        AssertAction throwing(gzn::THROW);
        // The missing group entry is an assert failure; when asserts continue, the call yields an
        // empty list.
        EXPECT_THROW(dir->stateGroupInfos(), std::logic_error);
    }
    AssertAction go(gzn::CONTINUE);
    EXPECT_TRUE(dir->stateGroupInfos().empty());
}

TEST(UgDirectory, ResultListsPerKindInMetaDataOrder)
{
    MetaHolder m;
    // Id 8 is added twice among the scalars, so the lists must keep duplicates in insertion order.
    m.result(WQ_RESTYPE_SCALAR, 8, L"B");
    m.result(WQ_RESTYPE_SCALAR, 3, L"A");
    m.result(WQ_RESTYPE_SCALAR, 8, L"B again");
    m.result(WQ_RESTYPE_VECTOR, 4, L"V");
    m.result(WQ_RESTYPE_DISPLACEMENT, 6, L"D");
    // Visibility result 9 appears in none of the checked lists, and looking up 9 as a displacement
    // gives an invalid info.
    m.result(WQ_RESTYPE_VISIBILITY, 9, L"Vis");
    // The source fields set on the tensor point at scalar 3, but the asserts below expect the
    // tensor to report no base type, base id -1 and no derive operation.
    WqDataResultInfo* t = m.result(WQ_RESTYPE_TENSOR, 5, L"T");
    t->SetSourceResultId(3);
    t->SetSourceResultType(WQ_RESTYPE_SCALAR);
    t->SetDeriveOperation(WQ_DERIVE_XX);
    // Each database field set on this derived scalar is checked below in converted form; for
    // example, mapping 3 comes back as MAPPING_ELEMENT_NODE.
    WqDataResultInfo* d = m.result(WQ_RESTYPE_SCALAR, 11, L"Mises");
    d->SetSourceResultId(5);
    d->SetSourceResultType(WQ_RESTYPE_TENSOR);
    d->SetDeriveOperation(WQ_DERIVE_VONMISES);
    d->SetStrainType(WQ_STRAIN_ENGINEERING);
    d->SetMapping(3);
    d->SetSecondText(L"second");
    d->GetSectionIds().Add(7);
    d->GetSectionIds().Add(9);
    // Names are added as z and then a, but attributes() begins at a, so attributes come out
    // ordered by key.
    d->AddSectionName(L"z", L"last");
    d->AddSectionName(L"a", L"first");

    auto dir = directoryOver(m.meta);
    EXPECT_EQ(idsOf(dir->scalarResults()), (std::vector<int>{8, 3, 8, 11}));
    EXPECT_EQ(idsOf(dir->vectorResults()), (std::vector<int>{4}));
    EXPECT_EQ(idsOf(dir->displacementResults()), (std::vector<int>{6}));
    EXPECT_EQ(idsOf(dir->symmetricTensorResults()), (std::vector<int>{5}));

    // Lookups: the first of repeated ids; an invalid info for an unknown id or kind.
    EXPECT_TRUE(dir->scalarResult(8).name() == mor::Str("B"));
    EXPECT_FALSE(dir->scalarResult(4).isValid());
    EXPECT_TRUE(dir->vectorResult(4).isValid());
    EXPECT_EQ(dir->vectorResult(4).type(), RESULT_VECTOR);
    EXPECT_FALSE(dir->displacementResult(9).isValid());
    EXPECT_EQ(dir->displacementResult(6).type(), RESULT_DISPLACEMENT);

    const ResultInfo tensor = dir->symmetricTensorResult(5);
    EXPECT_EQ(tensor.type(), RESULT_SYMMETRIC_TENSOR);
    EXPECT_EQ(tensor.baseResultType(), RESULT_NONE);
    EXPECT_EQ(tensor.baseResultId(), -1);
    EXPECT_EQ(tensor.deriveOperation(), DERIVE_NONE);

    const ResultInfo mises = dir->scalarResult(11);
    EXPECT_EQ(mises.baseResultType(), RESULT_SYMMETRIC_TENSOR);
    EXPECT_EQ(mises.baseResultId(), 5);
    EXPECT_EQ(mises.deriveOperation(), DERIVE_VON_MISES);
    EXPECT_EQ(mises.strainType(), STRAIN_ENGINEERING);
    EXPECT_EQ(mises.mapping(), MAPPING_ELEMENT_NODE);
    EXPECT_TRUE(mises.secondaryName() == mor::Str("second"));
    EXPECT_EQ(mises.sectionIds(), (std::vector<int>{7, 9}));
    const auto attributes = mises.attributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_TRUE(attributes.begin()->first == mor::Str("a"));
    EXPECT_TRUE(dir->scalarResult(3).sectionIds().empty());
    EXPECT_FALSE(dir->scalarResult(3).isCustomResult());
}

TEST(UgDirectory, EmptyMetaDataGivesEmptyListsAndMissingModelsAreAdded)
{
    MetaHolder m;
    // Because the meta data is empty, two model infos and two geometry infos are added; the one at
    // index 1 is named "Geometry 1" and carries geometry id 1.
    auto dir = directoryOver(m.meta, 2);
    EXPECT_TRUE(dir->scalarResults().empty());
    EXPECT_FALSE(dir->symmetricTensorResult(1).isValid());
    EXPECT_TRUE(dir->stateInfos().empty());
    ASSERT_EQ(m.meta->GetModelInfos().GetCount(), 2);
    ASSERT_EQ(m.meta->GetGeometryInfos().GetCount(), 2);
    EXPECT_TRUE(m.meta->GetGeometryInfos().Get(1)->GetName() == WqString(L"Geometry 1"));
    EXPECT_EQ(m.meta->GetGeometryInfos().Get(1)->GetGeometryIds()[0], 1);
    // Meta data with models gets nothing added.
    auto again = directoryOver(m.meta, 5);
    EXPECT_EQ(m.meta->GetModelInfos().GetCount(), 2);
}

TEST(UgDirectory, WithoutMetaDataListsAreReportedAndEmpty)
{
    // No setMetaData call is made, so the directory has no meta data.
    mor::PtrRef<DataSourceDirectory> dir(new DataSourceDirectory);
    {
        AssertAction throwing(gzn::THROW);
        // Asking for a list without meta data is an assert failure; when asserts continue, each
        // list comes back empty.
        EXPECT_THROW(dir->scalarResults(), std::logic_error);
    }
    AssertAction go(gzn::CONTINUE);
    EXPECT_TRUE(dir->stateInfos().empty());
    EXPECT_TRUE(dir->stateGroupInfos().empty());
}

// ---------------------------------------------------------------------------------------
// Result id lookups of the data source

TEST(UgResultIds, WithoutDatabaseEverythingIsUndefined)
{
    // A data source that was never opened has neither a directory nor a database. Every type and
    // id pair, including negative and zero ids, maps to (-1, -1).
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    EXPECT_EQ(ds->directory(), nullptr);
    EXPECT_EQ(ds->wqDatabase(), nullptr);
    for (int type : {1, 2, 5})
        for (int id : {-3, 0, 1})
            EXPECT_TRUE(ds->priv()->getWqResultID(type, id) == WqResultID(-1, -1));
}

TEST(UgResultIds, LookupsBySectionsAndUnknownIdsLogged)
{
    // A fresh log manager at error level, so only error messages reach the captured output.
    LogScope log(gzn::Logger::LEVEL_ERROR);
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    // FakeInterface accepts any path and reads no file.
    ASSERT_TRUE(ds->open("input.fake", nullptr));
    DataSourcePrivate* d = ds->priv();
    std::string out = captureLog([&] {
        // Pressure pairs with 3, the first of its section ids 3 and 4 in the fake meta data. The
        // other known results, and the negative id -4 as type 1, pair with -1, and none of these
        // log anything.
        EXPECT_TRUE(d->getWqResultID(1, SCALAR_PRESSURE) == WqResultID(SCALAR_PRESSURE, 3));
        EXPECT_TRUE(d->getWqResultID(1, SCALAR_TEMPERATURE) == WqResultID(SCALAR_TEMPERATURE, -1));
        EXPECT_TRUE(d->getWqResultID(2, VECTOR_VELOCITY) == WqResultID(VECTOR_VELOCITY, -1));
        EXPECT_TRUE(d->getWqResultID(5, TENSOR_STRESS) == WqResultID(TENSOR_STRESS, -1));
        EXPECT_TRUE(d->getWqResultID(1, -4) == WqResultID(-4, -1));
    });
    EXPECT_TRUE(out.empty()) << out;
    // No vector result has id 1, so type 2 with id 1 yields (-1, -1) and logs the message checked
    // below.
    out = captureLog([&] { EXPECT_TRUE(d->getWqResultID(2, SCALAR_PRESSURE) == WqResultID(-1, -1)); });
    EXPECT_NE(out.find("Result of type 2 with ID 1 did not have any corresponding result Info."), std::string::npos)
        << out;
}

} // namespace directory_test
