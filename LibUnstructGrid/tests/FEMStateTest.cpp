/*
 * Tests a data state that holds FEM models, a data set, a set manager, and how a state finds its
 * state info. Lookups by model id go through FindModelIndex, so only the first model with a given
 * id is ever searched. Sets keep their items ordered and without duplicates, and the manager gives
 * out ids. Each reference-counted object is AddRef'd by the test and released at the end, so
 * ownership stays balanced.
 */
#include <gtest/gtest.h>

#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

namespace fem_state_test {

namespace
{
// A model with one geometry of one part (id partId) and a scalar result (5, 0).
WqDataFEMModel* ModelWithResult(int modelId, int partId, WqDataPartScalarResult** pPartResult)
{
    // The geometry id is 10 + modelId, so model 1 gets geometry 11. The PartStateTest lookups and
    // the collected-id check rely on that value.
    WqDataFEMModel* m = new WqDataFEMModel;
    m->SetId(modelId);
    WqDataFEMGeometry* g = new WqDataFEMGeometry;
    g->SetId(10 + modelId);
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(partId);
    g->AddPart(part);
    m->SetGeometry(g);
    WqDataScalarResult* r = new WqDataScalarResult;
    r->SetResultID(WqResultID(5, 0));
    r->RemovePartsFrom(1);
    *pPartResult = new WqDataPartScalarResult;
    // The same part-result pointer is handed back through pPartResult, so tests can check that a
    // lookup returns this exact object.
    r->SetPart(0, *pPartResult);
    m->AddScalarResult(r);
    return m;
}
} // namespace

TEST(FEMState, PartLookupsSearchTheFirstModelOnly)
{
    WqDataState* s = new WqDataState;
    s->AddRef();
    s->SetId(3);
    WqDataPartScalarResult *first = nullptr, *second = nullptr;
    s->AddModel(ModelWithResult(1, 7, &first));
    // FindModelIndex(1) stops at index 0, so part 8 of this model is never reached and its lookup
    // at the end returns null.
    s->AddModel(ModelWithResult(1, 8, &second)); // same model id: never searched
    EXPECT_EQ(s->FindModelIndex(1), 0);
    EXPECT_EQ(s->GetPartScalarResult(WqDataPartKey(0, 0, 0, 0), WqResultID(5, 0)), nullptr);
    WqDataPartKey key;
    key.partId = 7;
    key.modelId = 1;
    EXPECT_EQ(s->GetPartScalarResult(key, WqResultID(5, 0)), first);
    // The part exists but result (6, 0) was never added, so the lookup gives null.
    EXPECT_EQ(s->GetPartScalarResult(key, WqResultID(6, 0)), nullptr);
    key.partId = 8;
    EXPECT_EQ(s->GetPartScalarResult(key, WqResultID(5, 0)), nullptr);
    // The key's constructor places (p1, p2, p3, p4) as (p3, p4, p1, p2).
    const WqDataPartKey built(0, 1, 0, 7);
    EXPECT_EQ(built.partId, 7);
    EXPECT_EQ(built.modelId, 1);
    // The built key and the field-set key name the same part and model, so both reach the same
    // part result.
    EXPECT_EQ(s->GetPartScalarResult(built, WqResultID(5, 0)), first);
    // No transformation was ever added to any part, so this lookup is null.
    EXPECT_EQ(s->GetPartTransformation(built, 0), nullptr);

    WqIntArray ids;
    // The two geometries share id 11, and the collected list holds it once.
    s->CollectGeometryIds(ids, nullptr);
    ASSERT_EQ(ids.GetCount(), 1); // both geometries have id 11
    EXPECT_EQ(ids[0], 11);
    // With both result-id lists empty, the call is expected to report 2.
    EXPECT_EQ(s->DeleteUnreferencedItems(WqResultIDArray(), WqResultIDArray()), 2);
    // Removing index 0 leaves only the second model.
    EXPECT_TRUE(s->RemoveModelAt(0));
    EXPECT_EQ(s->GetNumModels(), 1);
    s->Release();
}

TEST(FEMSets, ItemsStaySortedWithoutDuplicates)
{
    WqDataSet* set = new WqDataSet;
    set->AddRef();
    // Only an exact repeat of pair and value is refused. The same pair with value 9 is accepted
    // and ordered after value 7, and pair (1, 3) comes after both.
    EXPECT_TRUE(set->AddItem(WqDataSetItem(WqIntPair(1, 2), 7)));
    EXPECT_FALSE(set->AddItem(WqDataSetItem(WqIntPair(1, 2), 7)));
    EXPECT_TRUE(set->AddItem(WqDataSetItem(WqIntPair(1, 3), 0)));
    EXPECT_TRUE(set->AddItem(WqDataSetItem(WqIntPair(1, 2), 9)));
    const auto& items = set->GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], WqDataSetItem(WqIntPair(1, 2), 7));
    EXPECT_EQ(items[1], WqDataSetItem(WqIntPair(1, 2), 9));
    EXPECT_EQ(items[2], WqDataSetItem(WqIntPair(1, 3), 0));
    set->SetItemType(0);
    EXPECT_EQ(set->GetItems().size(), 3u);
    // GetItems gives writable access, so a direct push_back skips the ordering. SortItems restores
    // it, and pair (0, 5) moves to the front.
    set->GetItems().push_back(WqDataSetItem(WqIntPair(0, 5), 1));
    set->SortItems();
    EXPECT_EQ(set->GetItems()[0].geometryId, 0);
    set->SetItemType(2);
    // Switching the item type to 2 empties the list, while type 0 above left it intact.
    EXPECT_TRUE(set->GetItems().empty());
    set->Release();
}

TEST(FEMSets, ManagerHandsOutNextFreeIds)
{
    // Sets with id -1 get the next free id: -1→0, -1→1, explicit 5 kept, -1→2. AddSet returns the
    // set's index and records the manager on it.
    WqDataSetManager manager(nullptr);
    const int ids[] = {-1, -1, 5, -1};
    const int expected[] = {0, 1, 5, 2};
    for (int i = 0; i < 4; ++i)
    {
        WqDataSet* s = new WqDataSet;
        s->SetId(ids[i]);
        EXPECT_EQ(manager.AddSet(s), i);
        EXPECT_EQ(s->GetId(), expected[i]);
        EXPECT_EQ(s->GetManager(), &manager);
    }
    WqDataSet* dup = new WqDataSet;
    dup->AddRef();
    dup->SetId(5);
    // A second set with id 5 is refused with -1, and its reference count stays at the test's own
    // 1.
    EXPECT_EQ(manager.AddSet(dup), -1);
    EXPECT_EQ(WqRefCountClass::GetRefCount(dup), 1);
    dup->Release();
    EXPECT_EQ(manager.FindSet(2)->GetId(), 2);
    // Only index 0 survives, so the set with id 5 is gone.
    manager.RemoveSetsFrom(1);
    EXPECT_EQ(manager.GetNumSets(), 1);
    EXPECT_EQ(manager.FindSet(5), nullptr);
}

TEST(FEMState, StateInfoComesFromTheDatabaseMetaData)
{
    WqDataState* s = new WqDataState;
    s->AddRef();
    s->SetId(4);
    EXPECT_EQ(s->GetStateInfo(), nullptr); // no database
    WqDatabase* db = new WqDatabase(nullptr);
    db->AddRef();
    s->SetDatabase(db);
    EXPECT_EQ(s->GetStateInfo(), nullptr); // no state infos
    WqDataStateInfo* other = new WqDataStateInfo;
    other->SetId(3);
    WqDataStateInfo* info = new WqDataStateInfo;
    info->SetId(4);
    db->GetMetaData()->GetStateInfos().Add(other);
    db->GetMetaData()->GetStateInfos().Add(info);
    // The state has id 4, so the info with id 4 is returned, not the first one added.
    EXPECT_EQ(s->GetStateInfo(), info);
    s->Release();
    db->Release();
}

} // namespace fem_state_test
