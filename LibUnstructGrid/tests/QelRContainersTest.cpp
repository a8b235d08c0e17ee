/*
 * Tests the containers that readers fill: records that start with unset markers, result metadata,
 * and state geometry lists. It also covers element groups, whose polyhedron faces are renumbered
 * to local node indices and whose elements can be removed, and node, result and displacement
 * buffers. Those buffers track whether they came from malloc or new[], so release and take calls
 * hand memory back for the matching deallocator. Result groups switch between float and double
 * storage. The last tests check value lookup, owned lists, and a reader base class whose
 * unimplemented requests fail.
 */
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqNumeric.h"

namespace qel_r_containers_test {

namespace {

// A group of one polyhedron whose connectivity lists `distinct` distinct nodes (0, 1, ...);
// its faces are consecutive triples of those nodes (the last face takes what is left).
QelRElementGroup PolyhedronGroup(int distinct)
{
    // Connectivity entries are 1000 + i. The faces list those entries in triples, for example 7
    // nodes give faces of 3, 3 and 1 nodes.
    QelRElementGroup group;
    EXPECT_TRUE(group.Allocate(1, distinct, 0, false, false));
    group.elementType = QELR_POLYHEDRON_ELEMENT_TYPE;
    group.SetElementStart(0, 0);
    for (int i = 0; i < distinct; ++i)
        group.SetConnectivityEntry(i, 1000 + i);
    EXPECT_TRUE(group.AllocatePolyhedronData(1));
    group.SetPolyhedronIndex(0, 0);
    std::vector<uint8_t> faceNodeCounts;
    std::vector<int> faceNodes;
    for (int i = 0; i < distinct; i += 3) {
        const int n = std::min(3, distinct - i);
        faceNodeCounts.push_back(static_cast<uint8_t>(n));
        for (int k = 0; k < n; ++k)
            faceNodes.push_back(1000 + i + k);
    }
    // The face count is stored as uint8_t: 255 nodes give 85 faces, and 256 give 86.
    group.SetPolyhedronFaceCount(0, static_cast<uint8_t>(faceNodeCounts.size()));
    group.SetFaceNodeCounts(faceNodeCounts);
    group.SetFaceNodes(faceNodes);
    return group;
}

class QelRReaderBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The assert action is process-wide, so it is saved here and restored in TearDown. THROW
        // turns failed assertions into the std::logic_error that the reader test expects.
        m_old = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::THROW);
    }
    void TearDown() override { gzn::setFailedAssertAction(m_old); }
    gzn::FailedAssertAction m_old = gzn::CONTINUE;
};

}  // namespace

TEST(QelRContainers, NewRecordsHoldTheUnsetValues)
{
    QelRResultInfo result;
    // Each field starts at a marker value meaning "not read yet", such as -1, -99, 255 or DBL_MAX.
    EXPECT_EQ(result.id, -1);
    EXPECT_EQ(result.resultType, QELR_RESTYPE_NONE);
    EXPECT_EQ(result.mappingType, -99);
    EXPECT_EQ(result.displacementFlag, 255);
    EXPECT_FALSE(result.sectionIds.IsSet());
    QelRStateInfo state;
    EXPECT_EQ(state.referenceValue, DBL_MAX);
    EXPECT_EQ(state.referenceType, -99);
    QelRQueryItem item;
    EXPECT_EQ(item.item, -1);
    EXPECT_TRUE(item.IsItemReferencedById());
    EXPECT_EQ(item.subIndex, 255);
    QelRDatabaseInfo info;
    EXPECT_EQ(info.analysisType, 4);
    QelRElementGroup group;
    EXPECT_EQ(group.elementType, 21);
    EXPECT_EQ(group.nodeGroupIndex, -1);
}

TEST(QelRContainers, VectorsPerItem)
{
    // Expected counts as checked: a vector or displacement result splits its components into
    // vectors, so 6 → 2, 4 → 2 and 3 → 1. A result of no type gives one per component (5 → 5), and
    // a stress tensor of 6 components gives 1.
    struct Case {
        int type;
        int components;
        int expected;
    } cases[] = {{QELR_RESTYPE_VECTOR, 6, 2},        {QELR_RESTYPE_DISPLACEMENT, 4, 2}, {QELR_RESTYPE_VECTOR, 3, 1},
                 {QELR_RESTYPE_NONE, 5, 5},          {QELR_RESTYPE_STRESS_TENSOR, 6, 1}};
    for (const Case& c : cases) {
        QelRResultInfo info;
        info.resultType = c.type;
        info.componentCount = c.components;
        EXPECT_EQ(info.GetVectorsPerItem(), c.expected) << c.type << " " << c.components;
    }
}

TEST(QelRContainers, SectionNamesKeepTheFirstNameInKeyOrder)
{
    QelRResultInfo info;
    // A repeated key keeps its first value, and GetPropertyKeys returns the keys sorted, "a"
    // before "b".
    info.AddProperty(L"b", L"second");
    info.AddProperty(L"a", L"first");
    info.AddProperty(L"b", L"ignored");
    EXPECT_TRUE(info.GetProperty(L"b") == L"second");
    EXPECT_TRUE(info.GetProperty(L"zz").IsEmpty());
    std::vector<WqString> keys;
    info.GetPropertyKeys(keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0] == L"a");
}

TEST(QelRContainers, StateGeometryLists)
{
    QelRStateInfo state;
    EXPECT_TRUE(state.HasGeometry(7, 3));  // not stated: holds everything
    // These pair up as (10, 0), (10, 1) and (20, 0), so (10, 1) is present and (20, 1) is not.
    WqIntArray ids(10, 10, 20);
    WqIntArray instances(0, 1, 0);
    ASSERT_TRUE(state.SetGeometryIds(&ids, &instances));
    EXPECT_TRUE(state.HasGeometry(10, 1));
    EXPECT_FALSE(state.HasGeometry(20, 1));
    WqIntArray outIds, outInstances;
    EXPECT_TRUE(state.GetGeometryIds(outIds, outInstances));
    EXPECT_EQ(outInstances.GetCount(), 3);
    WqIntArray shorter(10);
    EXPECT_FALSE(state.SetGeometryIds(&ids, &shorter));  // lists of unequal length are refused
    // After the refused call, the lists set earlier are gone as well.
    EXPECT_FALSE(state.HasGeometryLists());
}

TEST(QelRContainers, PolyhedronOf255DistinctNodesIsNumbered)
{
    QelRElementGroup group = PolyhedronGroup(255);
    // Each of the 255 distinct nodes gets local index 0 to 254 within its element. The global
    // face-node list is emptied once the local numbering exists.
    ASSERT_TRUE(group.ComputePolyhedronFaceLocalNodes());
    const std::vector<uint8_t>& local = group.GetPolyhedronFaceLocalNodes();
    ASSERT_EQ(local.size(), 255u);
    EXPECT_EQ(local[0], 0);
    EXPECT_EQ(local[254], 254);
    EXPECT_TRUE(group.GetFaceNodes().empty());
    EXPECT_EQ(group.GetPolyhedronFaceNodeTotals()[0], 255);
    EXPECT_EQ(group.GetPolyhedronFirstFace(0), 0);
    EXPECT_EQ(group.GetPolyhedronFirstFaceNode(0), 0);
}

TEST(QelRContainers, CopyOfANumberedPolyhedronKeepsItsFaces)
{
    QelRElementGroup group = PolyhedronGroup(9);
    ASSERT_TRUE(group.ComputePolyhedronFaceLocalNodes());
    QelRElementGroup copy;
    copy = group;
    ASSERT_TRUE(copy.HasPolyhedronFaceLocalNodes());
    EXPECT_EQ(copy.GetPolyhedronFaceLocalNodes().size(), 9u);
    EXPECT_EQ(copy.GetPolyhedronFirstFaces().size(), 1u);
    EXPECT_EQ(copy.GetPolyhedronFirstFaceNode(0), 0);
    EXPECT_EQ(copy.GetConnectivityEntry(8), 1008);
}

TEST(QelRContainers, PolyhedronOf256DistinctNodesFails)
{
    QelRElementGroup group = PolyhedronGroup(256);
    // One more distinct node than the test above makes the numbering fail, and no partial local
    // list is kept.
    EXPECT_FALSE(group.ComputePolyhedronFaceLocalNodes());
    EXPECT_FALSE(group.HasPolyhedronFaceLocalNodes());
}

TEST(QelRContainers, PolyhedronFaceNodeOutsideItsElementFails)
{
    QelRElementGroup group = PolyhedronGroup(6);
    // Face node 77 is not among the element's connectivity entries 1000 to 1005, so it has no
    // local index and the numbering fails.
    std::vector<int> nodes = {1000, 1001, 1002, 1003, 1004, 77};
    group.SetFaceNodes(nodes);
    EXPECT_FALSE(group.ComputePolyhedronFaceLocalNodes());
}

TEST(QelRContainers, SingleTypeGroupAndElementBases)
{
    QelRElementGroup group;
    // Without per-element types, every element reports the group's elementType. A triangle then
    // advances the node base by 3 and the face base by 1.
    ASSERT_TRUE(group.Allocate(3, 9, 0, false, false));
    group.elementType = 2;  // triangles
    for (int e = 0; e < 3; ++e)
        group.SetElementStart(e, 3 * e);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(group.GetElementType(e), 2);
    ASSERT_TRUE(group.ComputeElementBases());
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(group.GetElementNodeBase(e), 3 * e);
        EXPECT_EQ(group.GetElementFaceBase(e), e);
    }
}

TEST(QelRContainers, ElementBasesCountUnsupportedElementsAndPolyhedra)
{
    // quad, unknown element of 5 entries and 2 extra faces, polyhedron of 4 nodes and 4 faces
    QelRElementGroup group;
    ASSERT_TRUE(group.Allocate(3, 13, 0, false, true));
    group.SetElementTypeOf(0, 4);
    group.SetElementTypeOf(1, 21);
    group.SetElementTypeOf(2, 20);
    group.SetElementStart(0, 0);
    group.SetElementStart(1, 4);
    group.SetElementStart(2, 9);
    ASSERT_TRUE(group.AllocatePolyhedronData(1));
    group.SetPolyhedronIndex(2, 0);
    group.SetPolyhedronFaceCount(0, 4);
    ASSERT_TRUE(group.SetUnsupportedFaceData({2}, {7, 8}));
    // Node bases follow element starts: the quad has 4 entries, so element 1 starts at 4, and the
    // unknown element has 5, so element 2 starts at 9. Face bases: the quad gives 1 face and the
    // unknown element's 2 extra faces add 2, so element 2 starts at face 3.
    ASSERT_TRUE(group.ComputeElementBases());
    EXPECT_EQ(group.GetElementNodeBase(1), 4);
    EXPECT_EQ(group.GetElementNodeBase(2), 9);
    EXPECT_EQ(group.GetElementFaceBase(1), 1);
    EXPECT_EQ(group.GetElementFaceBase(2), 3);
}

TEST(QelRContainers, RemovingElementsKeepsTheRestInOrder)
{
    // triangle (id 1), polyhedron of 4 nodes (id 2), quad (id 3)
    QelRElementGroup group;
    ASSERT_TRUE(group.Allocate(3, 11, 1, true, true));
    const int types[] = {2, 20, 4};
    const int starts[] = {0, 3, 7};
    for (int e = 0; e < 3; ++e) {
        group.SetElementTypeOf(e, types[e]);
        group.SetElementStart(e, starts[e]);
        group.SetElementId(e, e + 1);
        group.SetUserProperty(0, e, 10 * (e + 1));
    }
    for (int k = 0; k < 11; ++k)
        group.SetConnectivityEntry(k, k);
    group.partIds = {5, 6, 5};
    ASSERT_TRUE(group.AllocatePolyhedronData(1));
    group.SetPolyhedronIndex(1, 0);
    group.SetPolyhedronFaceCount(0, 4);
    group.SetFaceNodeCounts({3, 3, 3, 3});
    group.SetFaceNodes({3, 4, 5, 3, 5, 6, 3, 6, 4, 4, 6, 5});

    const int mask[] = {1, 0, 0};
    // Dropping the triangle removes 3 of the 11 entries, leaving 8. The polyhedron moves to start
    // 0 and the quad to start 4. Ids, user properties, part ids and the polyhedron map are
    // compacted in the same order, while the polyhedron's 12 face nodes stay.
    ASSERT_TRUE(group.RemoveElements(mask));
    ASSERT_EQ(group.GetNumElements(), 2);
    EXPECT_EQ(group.GetConnectivityCount(), 8);
    EXPECT_EQ(group.GetElementId(0), 2);
    EXPECT_EQ(group.GetElementType(1), 4);
    EXPECT_EQ(group.GetElementStart(1), 4);
    EXPECT_EQ(group.GetConnectivityEntry(0), 3);
    EXPECT_EQ(group.GetUserProperty(0, 1), 30);
    EXPECT_EQ(group.partIds, (std::vector<int>{6, 5}));
    EXPECT_EQ(group.GetElementPolyhedron(), (std::vector<int>{0, -1}));
    EXPECT_EQ(group.GetFaceNodes().size(), 12u);
    ASSERT_TRUE(group.ComputePolyhedronFaceLocalNodes());
    // The last face node, 5, is the third of the polyhedron's entries 3, 4, 5 and 6, so its local
    // index is 2.
    EXPECT_EQ(group.GetPolyhedronFaceLocalNodes()[11], 2);

    const int all[] = {1, 1};
    group.nodeGroupIndex = 3;
    // Removing every element also returns nodeGroupIndex and elementType to their default values.
    ASSERT_TRUE(group.RemoveElements(all));
    EXPECT_EQ(group.GetNumElements(), 0);
    EXPECT_EQ(group.nodeGroupIndex, -1);
    EXPECT_EQ(group.elementType, 21);
}

TEST(QelRContainers, CopyOfAnEmptyGroupKeepsItsNodeGroup)
{
    QelRElementGroup group;
    group.nodeGroupIndex = 4;
    QelRElementGroup copy(group);
    EXPECT_EQ(copy.nodeGroupIndex, 4);
    EXPECT_EQ(copy.GetNumElements(), 0);
}

TEST(QelRContainers, NodeGroups)
{
    QelRNodeGroup nodes;
    ASSERT_TRUE(nodes.Allocate(3, false));
    // Coordinates are xyz triples, so node 2 occupies indices 6 to 8. Index 3 is past the three
    // allocated nodes and is ignored.
    nodes.SetCoordinates(2, 1.0, 2.0, 3.0);
    nodes.SetCoordinates(3, 9.0, 9.0, 9.0);  // outside: ignored
    // Ids count up from 100, so node 2 gets 102.
    ASSERT_TRUE(nodes.SetSequentialIds(100));
    EXPECT_EQ(nodes.GetIds()[2], 102);
    QelRNodeGroup copy(nodes);
    EXPECT_EQ(copy.GetCoordinates()[8], 3.0);
    // The coordinate buffer goes to the caller for delete[], and the group is left empty and
    // without ids.
    double* released = nodes.ReleaseData();
    EXPECT_EQ(nodes.GetNumNodes(), 0);
    EXPECT_FALSE(nodes.HasIds());
    delete[] released;
    EXPECT_FALSE(nodes.Allocate(-1, true));
}

TEST(QelRContainers, BuffersFromTheCAllocatorAreHandedOnOnlyAsSuch)
{
    // Buffers from new[] are never handed out for std::free.
    QelRNodeGroup nodes;
    ASSERT_TRUE(nodes.Allocate(2, false));
    EXPECT_FALSE(nodes.IsMallocData());
    // A new[] buffer is never handed out for free, so the group keeps its 2 nodes.
    EXPECT_EQ(nodes.TakeMallocData(), nullptr);
    EXPECT_EQ(nodes.GetNumNodes(), 2);

    double* xyz = static_cast<double*>(std::malloc(6 * sizeof(double)));
    for (int i = 0; i < 6; ++i)
        xyz[i] = i;
    // The group adopts the malloc'd buffer of 2 nodes.
    nodes.SetMallocData(xyz, 2);
    ASSERT_TRUE(nodes.SetSequentialIds(7));
    ASSERT_TRUE(nodes.IsMallocData());
    QelRNodeGroup copy(nodes);  // a copy owns new[] buffers again
    EXPECT_FALSE(copy.IsMallocData());
    double* released = copy.ReleaseData();
    EXPECT_EQ(released[5], 5.0);
    delete[] released;
    // released for delete[]: a copy of the malloc'd buffer
    QelRNodeGroup other(nodes);
    other.SetMallocData(static_cast<double*>(std::malloc(6 * sizeof(double))), 2);
    delete[] other.ReleaseData();
    // Taking returns the very pointer given to SetMallocData and empties the group.
    double* taken = nodes.TakeMallocData();
    EXPECT_EQ(taken, xyz);
    EXPECT_EQ(nodes.GetNumNodes(), 0);
    EXPECT_FALSE(nodes.HasIds());
    std::free(taken);

    // connectivity: taken only from malloc, and the flag follows the buffer through a removal
    QelRElementGroup group;
    ASSERT_TRUE(group.Allocate(2, 6, 0, false, false));
    group.elementType = 2;
    group.SetElementStart(1, 3);
    EXPECT_EQ(group.TakeMallocConnectivity(), nullptr);
    int* connectivity = static_cast<int*>(std::malloc(6 * sizeof(int)));
    for (int k = 0; k < 6; ++k)
        connectivity[k] = k;
    group.SetMallocConnectivity(connectivity, 6);
    const int mask[2] = {1, 0};
    // Removal builds a new connectivity array with new[], holding only the second triangle's
    // entries 3, 4 and 5.
    ASSERT_TRUE(group.RemoveElements(mask));
    EXPECT_FALSE(group.IsMallocConnectivity());  // rebuilt from new[]
    EXPECT_EQ(group.GetConnectivity()[0], 3);
    group.SetMallocConnectivity(static_cast<int*>(std::malloc(3 * sizeof(int))), 3);
    int* own = group.TakeMallocConnectivity();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(group.GetConnectivityCount(), 0);
    std::free(own);

    QelRResultGroup values;
    values.SetMallocData(static_cast<double*>(std::malloc(4 * sizeof(double))), 2, 2);
    ASSERT_TRUE(values.IsMallocData());
    // Reallocating frees the malloc'd buffer, so there is nothing left to take.
    ASSERT_TRUE(values.Allocate(1, 1, true));  // frees the malloc'd buffer
    EXPECT_EQ(values.TakeMallocData(), nullptr);
    values.SetMallocData(static_cast<double*>(std::malloc(4 * sizeof(double))), 2, 2);
    QelRDisplacementGroup displacement;
    displacement.SetMallocData(static_cast<double*>(std::malloc(6 * sizeof(double))), 2);
}  // what is left is freed the way it was allocated

// A group answered in single precision: the floats are taken as they are, or widened in
// their own buffer to the doubles they stand for (over several of the widening's blocks).
TEST(QelRContainers, ResultGroupFloatsAreTakenOrWidenedToTheSameValues)
{
    // 700 items of 6 components give 4200 values, each 0.1·i − 7 as a float.
    const int items = 700, components = 6;  // 4200 values
    const auto make = [&](QelRResultGroup& group) {
        float* floats = static_cast<float*>(std::malloc(sizeof(float) * items * components));
        for (int i = 0; i < items * components; ++i)
            floats[i] = 0.1f * static_cast<float>(i) - 7.0f;
        group.SetMallocFloats(floats, items, components);
    };
    QelRResultGroup taken;
    make(taken);
    // Floats are held on their own, and no double buffer exists until widening.
    EXPECT_EQ(taken.GetValues(), nullptr);
    EXPECT_EQ(taken.TakeMallocData(), nullptr);
    ASSERT_NE(taken.GetFloats(), nullptr);
    EXPECT_EQ(taken.GetNumItems(), items);
    // Taking the floats hands over the buffer and resets the item count to 0. The same buffer then
    // serves as the reference for the widened copy.
    float* floats = taken.TakeMallocFloats();
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(taken.GetFloats(), nullptr);
    EXPECT_EQ(taken.GetNumItems(), 0);

    QelRResultGroup widened;
    make(widened);
    // Widening replaces the floats with a malloc'd double buffer that keeps the item and component
    // counts.
    ASSERT_TRUE(widened.WidenFloats());
    EXPECT_EQ(widened.GetFloats(), nullptr);
    ASSERT_NE(widened.GetValues(), nullptr);
    EXPECT_TRUE(widened.IsMallocData());
    EXPECT_EQ(widened.GetNumItems(), items);
    EXPECT_EQ(widened.GetNumComponents(), components);
    for (int i = 0; i < items * components; ++i)
        ASSERT_EQ(widened.GetValues()[i], static_cast<double>(floats[i])) << i;
    std::free(floats);
    EXPECT_TRUE(widened.WidenFloats());  // nothing held: nothing to do

    QelRResultGroup replaced;
    make(replaced);
    // Allocating double storage releases the float buffer.
    ASSERT_TRUE(replaced.Allocate(2, 1, false));  // frees the floats
    EXPECT_EQ(replaced.GetFloats(), nullptr);
    make(replaced);
}  // what is left is freed

TEST(QelRContainers, ResultGroupNarrowsItsDoublesInPlace)
{
    // More values than one block of the conversion, with the edges of the float range.
    const int items = 700, components = 3;
    const int n = items * components;
    // These cover values beyond the float range on both sides, one just above FLT_MAX, a value too
    // small for float, NaN, and negative zero. The rest are ordinary values.
    const double edges[] = {DBL_MAX, -DBL_MAX, 1e300, static_cast<double>(FLT_MAX) * 1.0000000001, -1e-300,
                            0.1, std::nan(""), -0.0};
    std::vector<double> expected(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        expected[static_cast<size_t>(i)] = i < 8 ? edges[i] : 1.0 / (i + 3.0) - i;
    auto* values = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
    ASSERT_NE(values, nullptr);
    std::copy(expected.begin(), expected.end(), values);
    QelRResultGroup group;
    group.SetMallocData(values, items, components);
    ASSERT_TRUE(group.NarrowToFloats());
    EXPECT_EQ(group.GetValues(), nullptr);
    ASSERT_NE(group.GetFloats(), nullptr);
    EXPECT_EQ(group.GetNumItems(), items);
    EXPECT_EQ(group.GetNumComponents(), components);
    for (int i = 0; i < n; ++i) {
        const float want = WqNarrowToFloat(expected[static_cast<size_t>(i)]);
        const float got = group.GetFloats()[i];
        if (want != want)
            EXPECT_NE(got, got) << i;
        else
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << i << ": " << got << " for " << want;
    }
    EXPECT_FALSE(group.NarrowToFloats());  // floats already

    QelRResultGroup borrowed;  // doubles not from malloc stay as they are
    double* owned = new double[2]{1.5, 2.5};
    borrowed.SetData(owned, 1, 2);
    // Only doubles from malloc are narrowed. A new[] buffer is left in place, and an empty group
    // also returns false.
    EXPECT_FALSE(borrowed.NarrowToFloats());
    EXPECT_EQ(borrowed.GetValues(), owned);
    EXPECT_FALSE(QelRResultGroup().NarrowToFloats());
}

TEST(QelRContainers, ResultGroupAllocation)
{
    QelRResultGroup group;
    ASSERT_TRUE(group.Allocate(4, 3, true));
    // Allocate with true fills every value with DBL_MAX, the unset marker.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(group.GetValues()[i], DBL_MAX);
    // A failed allocation leaves the group with no values and zero items.
    EXPECT_FALSE(group.Allocate(INT_MAX, INT_MAX, false));  // far beyond memory
    EXPECT_EQ(group.GetValues(), nullptr);
    EXPECT_EQ(group.GetNumItems(), 0);
    QelRDisplacementGroup rotations(true);
    ASSERT_TRUE(rotations.Allocate(2));
    // A displacement group constructed with true holds 6 components per item.
    EXPECT_EQ(rotations.GetNumComponents(), 6);
}

TEST(QelRContainers, DataValueLookupSortsByTheOneOpenCriterion)
{
    QelRDataValueCollection values;
    for (int state : {3, 1, 2}) {
        QelRDataValue v;
        v.stateId = state;
        v.resultId = 7;
        v.groupIndex = 0;
        v.item = 5;
        v.values.Add(state * 10.0);
        EXPECT_GE(values.Add(v), 0);
    }
    WqRealArray out;
    // The state is -1 here, the only unspecified criterion, so matches are ordered by state: 10,
    // 20, 30.
    ASSERT_TRUE(values.Lookup(7, -1, 0, 5, 255, out));
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(out[0], 10.0);
    EXPECT_EQ(out[2], 30.0);
    EXPECT_EQ(values.GetValue(0)->stateId, 1);  // the sort is permanent
    WqRealArray none;
    // No value has item 6. The lookup still succeeds, but its output is empty.
    ASSERT_TRUE(values.Lookup(7, 2, 0, 6, 255, none));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(QelRContainers, OwnedListsFreeWhatReadersHandOver)
{
    QelRGeometry geometry;
    QelRElementGroup* group = new QelRElementGroup;
    ASSERT_TRUE(group->Allocate(2, 6, 0, true, false));
    EXPECT_EQ(geometry.AddElementGroup(group), 0);
    // A null node group is still stored and takes index 0. An index past the end gives null.
    EXPECT_EQ(geometry.AddNodeGroup(nullptr), 0);
    EXPECT_EQ(geometry.GetNodeGroup(0), nullptr);
    EXPECT_EQ(geometry.GetElementGroup(1), nullptr);
    QelRTransformation transformation;
    WqMatrix4 m;
    m.Translate(1.0, 2.0, 3.0);
    // AddMatrix returns the index the matrix was stored at.
    EXPECT_EQ(transformation.AddMatrix(m), 0);
    EXPECT_EQ(transformation.AddMatrix(WqMatrix4()), 1);
    EXPECT_TRUE(transformation.GetMatrix(0) == m);
}

// A reader that offers only its description.
class DescriptionOnlyReader : public WqFEMReader {
public:
    WqFEMReader* CreateInstance() override { return new DescriptionOnlyReader; }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = L"Test";
        return true;
    }
};

TEST_F(QelRReaderBaseTest, ReaderRequestsThatAreNotOverriddenFail)
{
    DescriptionOnlyReader reader;
    WqFEMReaderInfo info;
    EXPECT_TRUE(reader.GetReaderInfo(info));
    EXPECT_FALSE(info.GetSupportsQuery());
    WqStringArray files;
    // AppendFiles fails quietly. GetResults and GetSet hit a failed assertion, which throws under
    // the fixture.
    EXPECT_FALSE(reader.AppendFiles(files, 0, nullptr, nullptr));  // no assertion
    QelRResultSpec spec;
    QelRResult result;
    EXPECT_THROW(reader.GetResults(spec, result, nullptr, nullptr), std::logic_error);
    QelRSet set;
    EXPECT_THROW(reader.GetSet(1, set, nullptr, nullptr), std::logic_error);
    // With assertions set to continue, the remaining requests simply return false.
    gzn::setFailedAssertAction(gzn::CONTINUE);
    QelRVisibility visibility;
    EXPECT_FALSE(reader.GetVisibility(spec, visibility, nullptr, nullptr));
    EXPECT_FALSE(reader.Init(files, nullptr, nullptr));
}

} // namespace qel_r_containers_test
