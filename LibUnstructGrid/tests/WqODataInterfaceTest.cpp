// The data-interface base and the request records.

#include "DatabaseTestSupport.h"

namespace wq_o_data_interface_test {

using namespace dbtest;

TEST(WqDataInterface, NewInterfaceIsClosedAndAveragesAndItsBaseAnswersFalse)
{
    // FakeInterface comes from the test support header. Built this way, it has type id 77, is
    // closed and averages by default.
    FakeInterface fake;
    EXPECT_FALSE(fake.IsOpen());
    EXPECT_TRUE(fake.GetAveraging());
    EXPECT_EQ(fake.GetTypeId(), 77);
    WqStringArray files;
    EXPECT_TRUE(fake.Open(files, nullptr, nullptr));
    EXPECT_TRUE(fake.IsOpen());
    EXPECT_TRUE(fake.Close());
    EXPECT_FALSE(fake.IsOpen());

    // The base operations that the fake does not override.
    WqDataInterface& base = fake;
    EXPECT_FALSE(base.AppendFiles(files, 0, nullptr, nullptr));
    WqFEMQuerySpec query;
    // The base Query returns false even with a null collection and null progress and error
    // pointers.
    EXPECT_FALSE(base.Query(query, nullptr, nullptr, nullptr));
    // These two calls are only expected not to fail. Nothing about their effect is checked.
    base.SetInterfaceOption(3);
    base.ClearCache();

    // A default info is named "UNKNOWN" and has an empty description and file filter.
    WqDataInterfaceInfo info;
    EXPECT_TRUE(info.GetName() == WqString(L"UNKNOWN"));
    EXPECT_TRUE(info.GetDescription().IsEmpty());
    EXPECT_TRUE(info.GetFileFilter().IsEmpty());
}

TEST(WqDataInterface, CloneKeepsTheAveragingSetting)
{
    for (bool averaging : {true, false}) {
        FakeInterface fake;
        fake.SetAveraging(averaging);
        // The clone copies the averaging flag, both true and false, but is never open. The caller
        // deletes it.
        WqDataInterface* clone = fake.CreateInstance();
        EXPECT_EQ(clone->GetAveraging(), averaging);
        EXPECT_FALSE(clone->IsOpen());
        delete clone;
    }
}

TEST(WqFEMResultSpec, CopiesHoldTheirOwnGeometryReference)
{
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    // One reference is held by the test. Every count below is measured against that base of 1.
    geometry->AddRef();
    {
        WqFEMResultSpec spec;
        EXPECT_EQ(spec.m_stateId, -1);
        EXPECT_EQ(spec.m_sectionId, -1);
        EXPECT_EQ(spec.m_flag, 1);
        spec.m_resultId = 5;
        spec.SetGeometry(geometry);
        // SetGeometry takes a reference: 1 → 2. A copy takes its own (3), gives it back when
        // destroyed, and setting the same pointer again does not add one.
        EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 2);
        {
            WqFEMResultSpec copy(spec);
            EXPECT_EQ(copy.m_resultId, 5);
            EXPECT_EQ(copy.GetGeometry(), geometry);
            EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 3);
        }
        EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 2);
        spec.SetGeometry(geometry);  // the same again keeps one reference
        EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 2);
    }
    EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 1);
    geometry->Release();
}

TEST(WqFEMSetSpec, HoldsOneReferencePerGeometry)
{
    WqDataFEMGeometry* a = new WqDataFEMGeometry;
    WqDataFEMGeometry* b = new WqDataFEMGeometry;
    a->AddRef();
    b->AddRef();
    {
        WqFEMSetSpec spec;
        EXPECT_EQ(spec.m_setId, -1);
        WqDataFEMGeometry* both[] = {a, b};
        // SetGeometries references each listed geometry. Replacing the list with {b} releases a
        // (back to 1) and keeps exactly one reference on b (2).
        spec.SetGeometries(both, 2);
        EXPECT_EQ(WqRefCountClass::GetRefCount(a), 2);
        WqDataFEMGeometry* one[] = {b};
        spec.SetGeometries(one, 1);
        EXPECT_EQ(WqRefCountClass::GetRefCount(a), 1);
        EXPECT_EQ(WqRefCountClass::GetRefCount(b), 2);
        EXPECT_EQ(spec.GetNumGeometries(), 1);
    }
    EXPECT_EQ(WqRefCountClass::GetRefCount(b), 1);
    a->Release();
    b->Release();
}

TEST(WqFEMQuerySpec, ItemsResolveAgainstTheGeometry)
{
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(3);
    WqNodes* nodes = new WqNodes(true);
    WqVectorArray coordinates;
    WqIntArray* ids = new WqIntArray;
    for (int i = 0; i < 4; ++i) {
        coordinates.Add(WqVector(i, 0, 0));
        ids->Add(100 + i);
    }
    // Part 3 gets four nodes with ids 100 to 103, so an item id resolves to the node's position:
    // 102 → 2 and 101 → 1.
    nodes->SetCoordinatesFrom(coordinates);
    nodes->SetIds(ids);
    part->SetNodes(nodes);
    geometry->AddPart(part);

    WqFEMQuerySpec query;
    // Without a geometry, ResolveItems returns false.
    EXPECT_FALSE(query.ResolveItems());  // no geometry
    query.m_itemType = 1;
    WqFEMQueryItem item;
    item.partId = 3;
    item.itemId = 102;
    EXPECT_TRUE(query.AddItem(item));
    // An unknown part id leaves part index -1 and keeps the given item index 9. A part id of -1
    // keeps the given part index 0 and still resolves the item id.
    item.partId = 7;  // no such part: index -1, item index kept
    item.itemIndex = 9;
    EXPECT_TRUE(query.AddItem(item));
    item.partId = -1;  // the given part index is kept
    item.partIndex = 0;
    item.itemId = 101;
    EXPECT_TRUE(query.AddItem(item));
    query.SetGeometry(geometry);
    EXPECT_TRUE(query.ResolveItems());
    EXPECT_EQ(query.GetItem(0)->partIndex, 0);
    EXPECT_EQ(query.GetItem(0)->itemIndex, 2);
    EXPECT_EQ(query.GetItem(1)->partIndex, -1);
    EXPECT_EQ(query.GetItem(1)->itemIndex, 9);
    EXPECT_EQ(query.GetItem(2)->itemIndex, 1);

    // The copy holds its own geometry reference. That gives 3: the test, the original query and
    // the copy.
    WqFEMQuerySpec copy(query);
    EXPECT_EQ(copy.GetNumItems(), 3);
    EXPECT_EQ(copy.GetItem(0)->itemIndex, 2);
    EXPECT_EQ(copy.GetGeometry(), geometry);
    EXPECT_EQ(WqRefCountClass::GetRefCount(geometry), 3);
    // Growing the item list fills new items with part id -1 and sub index 255. Shrinking to 0
    // makes GetItem return nullptr.
    query.SetNumItems(5);
    EXPECT_EQ(query.GetItem(4)->partId, -1);
    EXPECT_EQ(query.GetItem(4)->subIndex, 255);
    query.SetNumItems(0);
    EXPECT_EQ(query.GetItem(0), nullptr);
    geometry->Release();
}

TEST(WqFEMQuerySpec, ElementItemsResolveToElementPositions)
{
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(4);
    WqDataFEMElements* elements = new WqDataFEMElements(false, true, false, 0);
    ASSERT_TRUE(elements->Allocate(3, 6, false, true, false, 0, true));
    elements->SetSingleElementType(0);
    // Element ids repeat: 50 is at positions 0 and 2. This shows which one an id resolves to.
    const int ids[] = {50, 60, 50};
    for (int e = 0; e < 3; ++e) {
        const int nodes[] = {e, e + 1};
        elements->SetElementStart(e, 2 * e);
        elements->SetElementNodes(e, 2, nodes);
        (*elements->GetElementIds())[e] = ids[e];
    }
    part->SetElements(elements);
    geometry->AddPart(part);

    // Item types 2, 3 and 4 all resolve against element ids. 60 → 1, 50 → the first match 0, and
    // the unknown 70 → -1.
    for (int itemType : {2, 3, 4}) {
        WqFEMQuerySpec query;
        query.m_itemType = itemType;
        query.SetGeometry(geometry);
        for (int id : {60, 50, 70}) {
            WqFEMQueryItem item;
            item.partId = 4;
            item.itemId = id;
            ASSERT_TRUE(query.AddItem(item));
        }
        EXPECT_TRUE(query.ResolveItems());
        EXPECT_EQ(query.GetItem(0)->itemIndex, 1);
        EXPECT_EQ(query.GetItem(1)->itemIndex, 0);  // the first element with the id
        EXPECT_EQ(query.GetItem(2)->itemIndex, -1);
    }
    geometry->Release();
}

TEST(WqFEMQuerySpec, ComponentsPerResultKind)
{
    // Pairs of result type and expected components: types 1, 2, 3 and 5 give 1, 3, 3 and 6, and
    // types 4 and 6 give -1.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 3}, {3, 3}, {5, 6}, {4, -1}, {6, -1}};
    for (const auto& c : cases) {
        WqFEMQuerySpec query;
        query.m_resultType = c.first;
        EXPECT_EQ(query.GetNumComponents(), c.second) << c.first;
    }
}

} // namespace wq_o_data_interface_test
