// The writer API's blocks in memory: what each operation stores in its format block, and the
// checks and messages that refuse bad input.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "MorCore/RefCountedObject.h"
#include "MorQelm/tests/WriterTestSupport.h"
#include "MorQelm/writer/QelmWriter.h"
#include "MorUnstructGrid/StrConvert.h"

namespace writer_blocks_test {

using namespace mor::qelm;
using namespace writertest;

namespace {

// Copies the GetCount values that start at GetData into a std::vector, so a format array can be
// compared with a brace list in one EXPECT_EQ and the failure output shows every element.
std::vector<int> ints(const WqIntArray& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetCount());
}

// Does the same as ints for float arrays; the tensor and scalar result checks compare their stored
// values this way.
std::vector<float> floats(const WqFloatArray& a)
{
    return std::vector<float>(a.GetData(), a.GetData() + a.GetCount());
}

// Converts a format string through toStr and toStdString, so stored names compare against narrow
// literals such as "Housing".
std::string text(const WqString& s)
{
    return mor::ug::toStr(s).toStdString();
}

// Reaches the format record behind an API block with an unchecked static_cast, so T must be the
// record type the block really holds. The tests keep the returned pointer and read it again after
// later calls (see the node count after a new reserve), so what it shows is the block's current
// state, not a snapshot.
template <class T, class B>
T* format(const mor::PtrRef<B>& block)
{
    return static_cast<T*>(block->qelmBlock());
}

} // namespace

// ---------------------------------------------------------------------------------------
// Geometry blocks

TEST(WriterBlocks, NodeBlockTakesNodesOnlyIntoReservedRoom)
{
    startComponents();
    // The second argument false gives a block without node ids; the HasIDs check and the refused
    // id 5 later both depend on it.
    mor::PtrRef<NodeBlock> plain(new NodeBlock(1, false));
    // Reserving room for zero nodes is refused rather than treated as an empty reservation.
    EXPECT_FALSE(plain->reserveNodes(0));
    EXPECT_FALSE(plain->addNode(0, 0, 0, -1));  // nothing reserved yet
    // Two slots reserved, so exactly two adds succeed and the third is refused: the room is a hard
    // limit, not a hint that grows.
    ASSERT_TRUE(plain->reserveNodes(2));
    EXPECT_TRUE(plain->addNode(1, 2, 3, -1));
    EXPECT_TRUE(plain->addNode(4, 5, 6, -1));
    EXPECT_FALSE(plain->addNode(7, 8, 9, -1));
    const QelmNodeBlock* nodes = format<QelmNodeBlock>(plain);
    ASSERT_EQ(nodes->GetCoordinates().GetCount(), 2);
    // Index 1 is the second node, added as (4, 5, 6), so its y is 5.
    EXPECT_EQ(nodes->GetCoordinates()[1].y, 5.0f);
    EXPECT_FALSE(nodes->HasIDs());
    // A new reserve empties the block.
    ASSERT_TRUE(plain->reserveNodes(3));
    // The record pointer taken before the new reserve now reports 0 coordinates, because reserving
    // clears the two stored nodes in place.
    EXPECT_EQ(nodes->GetCoordinates().GetCount(), 0);

    mor::PtrRef<NodeBlock> withIds(new NodeBlock(2, true));
    // With no room reserved the add fails before any id rule is checked, so no ASSERT text appears
    // even though id 7 would be acceptable.
    std::string log = captured([&] { EXPECT_FALSE(withIds->addNode(0, 0, 0, 7)); });
    EXPECT_EQ(countOf(log, "ASSERT"), 0) << log;
    ASSERT_TRUE(withIds->reserveNodes(2));
    // Once room exists, -1 on a block that keeps ids trips the rule logged below: a negative id
    // means "no id", so id blocks need ids of 0 or more and plain blocks need negative ones.
    log = captured([&] { EXPECT_FALSE(withIds->addNode(0, 0, 0, -1)); });
    EXPECT_TRUE(contains(log, "((nodeId >= 0) && m_withNodeIds) || ((nodeId < 0) && !m_withNodeIds)")) << log;
    EXPECT_TRUE(withIds->addNode(0, 0, 0, 17));
    // The plain block still has its three reserved slots, so this refusal comes only from passing
    // id 5 to a block without ids.
    log = captured([&] { EXPECT_FALSE(plain->addNode(0, 0, 0, 5)); });
    EXPECT_TRUE(contains(log, "m_withNodeIds")) << log;
    // Only node 17 was accepted, so the id list holds that one value; the refused adds left
    // nothing behind.
    EXPECT_EQ(ints(*format<QelmNodeBlock>(withIds)->GetIDs()), std::vector<int>{17});
}

TEST(WriterBlocks, AddElementsGroupsMixedTypesInOrderOfFirstAppearance)
{
    startComponents();
    mor::PtrRef<ElementBlock> block(new ElementBlock(3, true, true));
    // Three elements with 4 + 3 + 4 = 11 connectivity values; the two quads are split by the
    // triangle, which tests that grouping gathers them anyway.
    ASSERT_TRUE(block->addElements({ElementBlock::QUADS, ElementBlock::TRIANGLES, ElementBlock::QUADS},
                                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {100, 101, 102}));
    const QelmElementBlock* elements = format<QelmElementBlock>(block);
    // With both flags true the format record reports that connectivity maps to node ids.
    EXPECT_TRUE(elements->GetMapToNodeIDs());
    ASSERT_EQ(elements->GetNumElementGroups(), 2);
    // Quads appear first in the call, so they form group 0; the number 4 below is the format's
    // code for quads.
    const QelmElementBlockGroup* quads = elements->GetElementGroup(0);
    EXPECT_EQ(quads->type, 4);
    EXPECT_EQ(quads->count, 2);
    // Element 0 takes nodes 1 to 4, the triangle takes 5 to 7, and element 2 takes 8 to 11, so the
    // quad group concatenates the first and last four values.
    EXPECT_EQ(ints(quads->connectivity), (std::vector<int>{1, 2, 3, 4, 8, 9, 10, 11}));
    // elementIndices keep each element's position in the call (0 and 2), which is how the original
    // order can be rebuilt from the groups.
    EXPECT_EQ(ints(quads->elementIndices), (std::vector<int>{0, 2}));
    EXPECT_EQ(ints(quads->ids), (std::vector<int>{100, 102}));
    const QelmElementBlockGroup* triangles = elements->GetElementGroup(1);
    EXPECT_EQ(triangles->type, 2);
    EXPECT_EQ(ints(triangles->connectivity), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(ints(triangles->elementIndices), std::vector<int>{1});
    EXPECT_EQ(ints(triangles->ids), std::vector<int>{101});

    // A second call adds groups of its own, its indices counted from its own start.
    ASSERT_TRUE(block->addElements({ElementBlock::TRIANGLES, ElementBlock::POINTS}, {1, 2, 3, 4}, {103, 104}));
    // The second call's triangle does not join the earlier triangle group: each call appends its
    // own groups, giving 2 + 2 = 4.
    ASSERT_EQ(elements->GetNumElementGroups(), 4);
    EXPECT_EQ(elements->GetElementGroup(2)->type, 2);
    // The triangle is element 0 of the second call, so indices restart rather than continuing from
    // 3.
    EXPECT_EQ(ints(elements->GetElementGroup(2)->elementIndices), std::vector<int>{0});
    // POINTS is stored as format code 17, the same value the conversion table test expects.
    EXPECT_EQ(elements->GetElementGroup(3)->type, 17);
    EXPECT_EQ(ints(elements->GetElementGroup(3)->elementIndices), std::vector<int>{1});

    // A block without element ids keeps no ids even when they are given.
    mor::PtrRef<ElementBlock> noIds(new ElementBlock(4, false, false));
    // Id 9 is passed to a block built without ids; the call still succeeds and the id is dropped.
    ASSERT_TRUE(noIds->addElements({ElementBlock::BEAMS}, {1, 2}, {9}));
    EXPECT_TRUE(format<QelmElementBlock>(noIds)->GetElementGroup(0)->ids.IsEmpty());
    // HEXAHEDRONS_20 needs 20 nodes, while POLYHEDRONS report -1 because their node count is not
    // fixed per type, which is why the refusal table rejects polyhedrons.
    EXPECT_EQ(ElementBlock::nodesPerElement(ElementBlock::HEXAHEDRONS_20), 20);
    EXPECT_EQ(ElementBlock::nodesPerElement(ElementBlock::POLYHEDRONS), -1);
}

TEST(WriterBlocks, AddElementsRefusesInconsistentInputWhole)
{
    startComponents();
    struct Row
    {
        std::vector<int> types, connectivity, ids;
        const char* message;
    };
    // First row: a quad and a triangle need 4 + 3 = 7 values, but 6 are given. Third row: two
    // quads with one id. Fourth row: the triangle alone would fit, but any polyhedron makes the
    // whole call fail.
    const Row rows[] = {
        {{ElementBlock::QUADS, ElementBlock::TRIANGLES}, {1, 2, 3, 4, 5, 6}, {}, "6 connectivity values given where the element types need 7"},
        {{ElementBlock::QUADS}, {1, 2, 3, 4, 5}, {}, "5 connectivity values given where the element types need 4"},
        {{ElementBlock::QUADS, ElementBlock::QUADS}, {1, 2, 3, 4, 5, 6, 7, 8}, {1}, "1 element ids given for 2 elements"},
        {{ElementBlock::TRIANGLES, ElementBlock::POLYHEDRONS}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, "Polyhedron elements cannot be added"},
        // the block's first group has ids: the others must have them too
        {{ElementBlock::BEAMS}, {1, 2}, {}, "Element ids must be given for all elements of element block or for none"},
    };
    // Each row gets a fresh block seeded with one triangle that has id 70, so the all-or-none id
    // rule has an earlier group to compare against.
    for (const Row& row : rows) {
        mor::PtrRef<ElementBlock> block(new ElementBlock(5, true, false));
        ASSERT_TRUE(block->addElements({ElementBlock::TRIANGLES}, {7, 8, 9}, {70}));
        const std::string log = captured([&] { EXPECT_FALSE(block->addElements(row.types, row.connectivity, row.ids)); });
        // Each message must appear exactly once, so a refusal is reported a single time rather
        // than once per element.
        EXPECT_EQ(countOf(log, row.message), 1) << log;
        // The message names the block id in one of two wordings, depending on which check refused
        // the input.
        EXPECT_TRUE(contains(log, "(element block id 5)") || contains(log, "(block id 5)")) << log;
        const QelmElementBlock* elements = format<QelmElementBlock>(block);
        // After any refusal only the seeded group is left, with its connectivity unchanged: a bad
        // call adds no partial group.
        ASSERT_EQ(elements->GetNumElementGroups(), 1) << row.message;
        EXPECT_EQ(ints(elements->GetElementGroup(0)->connectivity), (std::vector<int>{7, 8, 9}));
    }
}

TEST(WriterBlocks, GeometryBlockStatesMustDefineTheSameParts)
{
    startComponents();
    // The constructor argument is the geometry count per state (see the messages for index 1 and
    // for 0); blockId reports 1 without an id being passed.
    mor::PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
    EXPECT_EQ(geometry->blockId(), 1);
    // An empty geometry block fails validity until at least one state has parts.
    std::string log = captured([&] { EXPECT_FALSE(geometry->checkValidity()); });
    EXPECT_TRUE(contains(log, "No states defined in geometry block, at least one state definition is required.")) << log;

    ASSERT_TRUE(geometry->addElementBlock(0, 5, 5));
    // Adding the same block and part again only warns: the call returns true and the duplicate is
    // kept.
    log = captured([&] { EXPECT_TRUE(geometry->addElementBlock(0, 5, 5)); });
    EXPECT_EQ(countOf(log, "Found existing part with same block id (5)."), 1) << log;
    log = captured([&] { EXPECT_TRUE(geometry->addElementBlock(0, 6, 5)); });
    // Part id 5 now belongs to two earlier parts, so the warning is logged once for each of them.
    EXPECT_EQ(countOf(log, "Found existing part with same part id (5)."), 2) << log;  // one per part
    const QelmGeometryBlock* format1 = format<QelmGeometryBlock>(geometry);
    // Parts added without a state go to a single state geometry with state id 1, which holds all
    // three refs, duplicates included.
    ASSERT_EQ(format1->GetNumStateGeometries(), 1);
    EXPECT_EQ(format1->GetStateGeometry(0)->GetStateID(), 1);
    EXPECT_EQ(format1->GetStateGeometry(0)->GetNumBlockRefs(0), 3);
    EXPECT_TRUE(geometry->checkValidity());

    // Index 1 is out of range for a block built with one geometry per state, so the call is
    // refused with both a message and the failed assertion text.
    log = captured([&] { EXPECT_FALSE(geometry->addElementBlock(1, 7, 7)); });
    EXPECT_TRUE(contains(log, "Invalid geometry index: 1. This geometry block has 1 geometry(ies).")) << log;
    EXPECT_TRUE(contains(log, "geometryIndex < geometryCountPerState()")) << log;

    // State 1 with parts 1, 2; state 2 with parts 1, 3: the second part differs.
    mor::PtrRef<GeometryBlock> changing(new GeometryBlock(1));
    // Arguments are geometry index, block id, state id and part id; states 1 and 2 each get two
    // parts, compared position by position.
    changing->addElementBlockForState(0, 10, 1, 1);
    changing->addElementBlockForState(0, 11, 1, 2);
    changing->addElementBlockForState(0, 20, 2, 1);
    changing->addElementBlockForState(0, 21, 2, 3);
    log = captured([&] { EXPECT_FALSE(changing->checkValidity()); });
    // The mismatch is reported against the later state (2) and the part index (1) where the part
    // ids first differ.
    EXPECT_EQ(countOf(log, "Part id error: state id 2 defines part id 3 for part at index 1, whereas previous states defined part id 2."), 1)
        << log;
    mor::PtrRef<GeometryBlock> shorter(new GeometryBlock(1));
    shorter->addElementBlockForState(0, 10, 1, 1);
    shorter->addElementBlockForState(0, 11, 1, 2);
    // State 3 has one part where state 1 had two, so the count check fires before any part id is
    // compared.
    shorter->addElementBlockForState(0, 20, 3, 1);
    log = captured([&] { EXPECT_FALSE(shorter->checkValidity()); });
    EXPECT_EQ(countOf(log, "Part count error: state id 3 defines 1 parts, whereas previous states defined 2 parts."), 1) << log;

    // Building with a geometry count of 0 logs the check; the block is created and released inside
    // the capture.
    log = captured([&] { mor::PtrRef<GeometryBlock> none(new GeometryBlock(0)); });
    EXPECT_TRUE(contains(log, "geometryCountPerState cannot be 0")) << log;
}

TEST(WriterBlocks, GeometryInfoBlockListsPartsPerIndex)
{
    startComponents();
    mor::PtrRef<GeometryInfoBlock> info(new GeometryInfoBlock(1));
    // Arguments are geometry index, part id and name.
    info->addPartInfo(0, 4, "Housing");
    // Index 1 is out of range for a count of 1; the call has no result to test, so only the logged
    // assertion shows the refusal.
    const std::string log = captured([&] { info->addPartInfo(1, 5, "Lid"); });
    EXPECT_TRUE(contains(log, "geometryIndex < geometryCountPerState()")) << log;
    const QelmGeometryInfoBlock* block = format<QelmGeometryInfoBlock>(info);
    // Only Housing is stored, so the out-of-range call added nothing.
    ASSERT_EQ(block->GetGeometryCount(), 1);
    const std::vector<QelmPartInfo> parts = block->GetGeometryInfo(0);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].partId, 4);
    EXPECT_EQ(text(parts[0].partName), "Housing");
    // boundaryCondition is false when addPartInfo does not set it.
    EXPECT_FALSE(parts[0].boundaryCondition);
}

// ---------------------------------------------------------------------------------------
// State, set and result blocks

TEST(WriterBlocks, StatesAndGroupsShareOneIdSpace)
{
    startComponents();
    mor::PtrRef<StateInfoBlock> states(new StateInfoBlock());
    // StateInfoBlock takes no id and reports block id 1.
    EXPECT_EQ(states->blockId(), 1);
    // A group may name states 1 and 2 before they exist; the ids are only tied to states when the
    // records are read back.
    ASSERT_TRUE(states->addGroupInfo(100, "", {1, 2}));
    // A group on its own does not count as state information, so validity still fails.
    std::string log = captured([&] { EXPECT_FALSE(states->checkValidity()); });
    EXPECT_TRUE(contains(log, "No state information supplied to state info block.")) << log;
    ASSERT_TRUE(states->addStateInfo(1, "Step 1", 0.5f, StateInfoBlock::TIME));
    ASSERT_TRUE(states->addStateInfo(7, "", 2.0f, StateInfoBlock::FREQUENCY));
    ASSERT_TRUE(states->addStateInfo(2, "Step 2", 1.0f, StateInfoBlock::TIME));
    // Id 100 is already a group, and state and group ids share one space, so the state is refused.
    log = captured([&] { EXPECT_FALSE(states->addStateInfo(100, "x", 0, StateInfoBlock::TIME)); });
    EXPECT_EQ(countOf(log, "State/group 100 already exist. Note that state and group ids cannot overlap."), 1) << log;
    // Likewise a group cannot take 7, which is already a state.
    log = captured([&] { EXPECT_FALSE(states->addGroupInfo(7, "g", {})); });
    EXPECT_EQ(countOf(log, "Group/state id 7 already exist. Note that state and group ids cannot overlap."), 1) << log;
    // Type values just past the last and below the first enumerator are each rejected with their
    // own message.
    for (int type : {4, -1}) {
        log = captured([&] { EXPECT_FALSE(states->addStateInfo(9, "", 0, StateInfoBlock::ReferenceValueType(type))); });
        EXPECT_EQ(countOf(log, "Invalid reference value type " + std::to_string(type) + " supplied."), 1) << log;
    }
    log = captured([&] { EXPECT_FALSE(states->addStateInfo(-3, "", 0, StateInfoBlock::TIME)); });
    EXPECT_TRUE(contains(log, "stateId >= 0")) << log;
    // NaN and both infinities are refused for the reference value; finite values such as 0 pass.
    for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
        log = captured([&] { EXPECT_FALSE(states->addStateInfo(9, "", value, StateInfoBlock::TIME)); });
        EXPECT_EQ(countOf(log, "Reference value of state 9 is not a finite number."), 1) << log;
    }
    // A later group takes state 7 and state 1 (over the earlier group).
    ASSERT_TRUE(states->addGroupInfo(200, "Modes", {7, 1}));
    // stateCount counts only the three states (1, 7, 2), not the two groups.
    EXPECT_EQ(states->stateCount(), 3u);
    EXPECT_TRUE(states->checkValidity());

    const QelmStateInfoBlock* block = format<QelmStateInfoBlock>(states);
    // Five records: groups 100 and 200 plus the three states, read back in the order they were
    // added.
    ASSERT_EQ(block->GetNumStateInfos(), 5);
    const QelmStateInfo* group = block->GetStateInfo(0);
    // An empty group name is replaced by "Group" followed by its id; groups store FLT_MAX as their
    // reference value, type code 3 and parent -1.
    EXPECT_EQ(text(group->name), "Group 100");
    EXPECT_TRUE(group->group);
    EXPECT_EQ(group->refValue, FLT_MAX);
    EXPECT_EQ(group->refType, 3);
    EXPECT_EQ(group->parentId, -1);
    // State 1 was listed by both groups and now has parent 200: the later group takes over the
    // state.
    EXPECT_EQ(block->FindStateInfo(1)->parentId, 200);
    // State 2 appears only in group 100, so that group stays its parent.
    EXPECT_EQ(block->FindStateInfo(2)->parentId, 100);
    const QelmStateInfo* seven = block->FindStateInfo(7);
    // An empty state name becomes "State" followed by its id; FREQUENCY is stored as type code 1.
    EXPECT_EQ(text(seven->name), "State 7");
    EXPECT_EQ(seven->parentId, 200);
    EXPECT_EQ(seven->refType, 1);
    EXPECT_EQ(seven->refValue, 2.0f);
    // The polygon, visible-parts and first-order flags all default to false.
    EXPECT_FALSE(seven->polygonModel || seven->visiblePartsOnly || seven->firstOrderNodesOnly);
    EXPECT_EQ(text(block->FindStateInfo(200)->name), "Modes");
}

TEST(WriterBlocks, SetItemsAreGroupedByElementBlock)
{
    startComponents();
    // The second argument true makes the set list items as ids, as GetItemsSpecifiedAsIDs
    // confirms.
    mor::PtrRef<SetBlock> set(new SetBlock(4, true));
    set->setSetId(12);
    set->setName("Welds");
    // Arguments are item then element block id; items are grouped by block id in order of each
    // block's first appearance.
    set->addItem(10, 2);
    set->addItem(11, 3);
    set->addItem(12, 2);
    set->addItem(12, 2);
    const QelmSetBlock* block = format<QelmSetBlock>(set);
    EXPECT_EQ(block->GetSetID(), 12);
    EXPECT_EQ(text(block->GetName()), "Welds");
    EXPECT_TRUE(block->GetItemsSpecifiedAsIDs());
    ASSERT_EQ(block->GetNumItemGroups(), 2);
    EXPECT_EQ(block->GetItemGroup(0)->blockId, 2);
    EXPECT_EQ(block->GetItemGroup(0)->blockType, 2);
    // Item 12 added twice appears twice: duplicates are kept as given.
    EXPECT_EQ(ints(block->GetItemGroup(0)->items), (std::vector<int>{10, 12, 12}));
    EXPECT_EQ(block->GetItemGroup(1)->blockId, 3);
    EXPECT_EQ(ints(block->GetItemGroup(1)->items), std::vector<int>{11});

    // The API's group objects are the format's records.
    ASSERT_EQ(set->itemGroupCount(), 2u);
    // The API wrapper returns the very record held in the format block, so the two pointers are
    // equal.
    EXPECT_EQ(set->itemGroup(1)->itemGroup(), block->GetItemGroup(1));
    // Index 2 is past the two groups and yields nullptr rather than failing.
    EXPECT_EQ(set->itemGroup(2), nullptr);
    set->itemGroup(1)->addItem(13);
    // Adding through the wrapper appends to the shared record, so the format block sees 13 at
    // once.
    EXPECT_EQ(ints(block->GetItemGroup(1)->items), (std::vector<int>{11, 13}));
}

TEST(WriterBlocks, ResultValuesAreReplacedWhole)
{
    startComponents();
    std::string log;
    mor::PtrRef<ResultValuesBlock> odd;
    // Dimension 2 is not a valid enumerator: it is logged and the block falls back to one
    // dimension.
    log = captured([&] { odd = new ResultValuesBlock(1, ResultValuesBlock::ResultValueDimension(2), false); });
    EXPECT_EQ(countOf(log, "Invalid dimension supplied."), 1) << log;
    EXPECT_EQ(format<QelmResultValuesBlock>(odd)->GetNumDimensions(), 1);

    mor::PtrRef<ResultValuesBlock> vectors(new ResultValuesBlock(2, ResultValuesBlock::DIM_VECTOR, true));
    // Validity also needs a target block for the mapping; the values alone do not satisfy it.
    log = captured([&] { EXPECT_FALSE(vectors->checkValidity()); });
    EXPECT_TRUE(contains(log, "Target block id for mapping not set on result values block (block id 2)")) << log;
    // Six floats make two 3-component vectors, one per id.
    ASSERT_TRUE(vectors->setResultValues({1, 2, 3, 4, 5, 6}, {30, 40}));
    const QelmResultValuesBlock* block = format<QelmResultValuesBlock>(vectors);
    ASSERT_EQ(block->GetNumValues(), 2);
    EXPECT_EQ((*block->GetVectorValues())[1].z, 6.0f);
    EXPECT_EQ(ints(*block->GetIDs()), (std::vector<int>{30, 40}));
    // A second, shorter call leaves nothing of the first.
    ASSERT_TRUE(vectors->setResultValues({7, 8, 9}, {50}));
    ASSERT_EQ(block->GetNumValues(), 1);
    EXPECT_EQ((*block->GetVectorValues())[0].x, 7.0f);
    EXPECT_EQ(ints(*block->GetIDs()), std::vector<int>{50});

    // Counts that do not fit: reported, and only the items both lists cover are stored.
    log = captured([&] { EXPECT_TRUE(vectors->setResultValues({1, 2, 3, 4, 5, 6, 7}, {60})); });
    EXPECT_TRUE(contains(log, "resultValues.size() % 3 == 0")) << log;
    EXPECT_TRUE(contains(log, "mapToItemIds.empty() || mapToItemIds.size() * 3 == resultValues.size()")) << log;
    EXPECT_EQ(block->GetNumValues(), 1);
    EXPECT_EQ(ints(*block->GetIDs()), std::vector<int>{60});

    mor::PtrRef<ResultValuesBlock> tensors(new ResultValuesBlock(3, ResultValuesBlock::DIM_TENSOR, false));
    ASSERT_TRUE(tensors->setResultValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}));
    // Seven values hold one whole 6-component tensor, so the trailing 7 is dropped and 1 to 6
    // remain.
    log = captured([&] { EXPECT_TRUE(tensors->setResultValues({1, 2, 3, 4, 5, 6, 7}, {})); });
    EXPECT_TRUE(contains(log, "resultValues.size() % 6 == 0")) << log;
    EXPECT_EQ(floats(*format<QelmResultValuesBlock>(tensors)->GetScalarOrTensorValues()), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    mor::PtrRef<ResultValuesBlock> scalars(new ResultValuesBlock(4, ResultValuesBlock::DIM_SCALAR, true));
    // Three scalars with two ids: only the two items both lists cover are kept.
    log = captured([&] { EXPECT_TRUE(scalars->setResultValues({1, 2, 3}, {7, 8})); });
    EXPECT_TRUE(contains(log, "mapToItemIds.empty() || mapToItemIds.size() == resultValues.size()")) << log;
    EXPECT_EQ(floats(*format<QelmResultValuesBlock>(scalars)->GetScalarOrTensorValues()), (std::vector<float>{1, 2}));
    EXPECT_EQ(ints(*format<QelmResultValuesBlock>(scalars)->GetIDs()), (std::vector<int>{7, 8}));

    EXPECT_TRUE(scalars->setMapToBlockId(3, Block::ELEMENTS));
    EXPECT_EQ(format<QelmResultValuesBlock>(scalars)->GetMapToBlockID(), 3);
    // Results may map only to element or node blocks; a geometry target is refused.
    log = captured([&] { EXPECT_FALSE(scalars->setMapToBlockId(4, Block::GEOMETRY)); });
    EXPECT_TRUE(contains(log, "(blockType == Block::ELEMENTS) || (blockType == Block::NODES)")) << log;
    log = captured([&] { EXPECT_FALSE(scalars->setMapToBlockId(-4, Block::NODES)); });
    EXPECT_TRUE(contains(log, "blockId >= 0")) << log;
    // Both refused calls left the target at 3, so the block now passes validity.
    EXPECT_EQ(format<QelmResultValuesBlock>(scalars)->GetMapToBlockID(), 3);
    EXPECT_TRUE(scalars->checkValidity());
}

TEST(WriterBlocks, ResultValuesRefuseIdsThatDoNotSuitTheBlock)
{
    startComponents();
    mor::PtrRef<ResultValuesBlock> withIds(new ResultValuesBlock(1, ResultValuesBlock::DIM_SCALAR, true));
    mor::PtrRef<ResultValuesBlock> withoutIds(new ResultValuesBlock(2, ResultValuesBlock::DIM_SCALAR, false));
    // Seeds the id block with value 1 and id 5 so the refusals below can be shown not to disturb
    // it.
    ASSERT_TRUE(withIds->setResultValues({1}, {5}));
    struct Row
    {
        ResultValuesBlock* block;
        std::vector<float> values;
        std::vector<int> ids;
        const char* message;
    };
    // The first two rows break the block's id setting in each direction; the third gives ids but
    // no values.
    const Row rows[] = {
        {withIds.get(), {1, 2}, {}, "ResultValuesBlock configured to use mapToItemIds, but no IDs provided"},
        {withoutIds.get(), {1, 2}, {1, 2}, "ResultValuesBlock configured to not use mapToItemIds, but IDs are provided"},
        {withIds.get(), {}, {1}, "!resultValues.empty()"},
    };
    for (const Row& row : rows) {
        const std::string log = captured([&] { EXPECT_FALSE(row.block->setResultValues(row.values, row.ids)); });
        EXPECT_TRUE(contains(log, row.message)) << log;
    }
    // The refused calls left the stored values alone.
    EXPECT_EQ(ints(*format<QelmResultValuesBlock>(withIds)->GetIDs()), std::vector<int>{5});
}

TEST(WriterBlocks, ResultBlockNamesItselfAndListsValuesPerState)
{
    startComponents();
    std::string log;
    mor::PtrRef<ResultBlock> displacement;
    // Displacements need node mapping: the element mapping is logged and replaced, so format
    // mapping 1 and type 3 are stored.
    log = captured([&] { displacement = new ResultBlock(1, ResultBlock::DISPLACEMENT, ResultBlock::ELEMENT_MAPPING); });
    EXPECT_EQ(countOf(log, "Invalid result mapping type for displacements supplied (NODE_MAPPING required)."), 1) << log;
    EXPECT_EQ(format<QelmResultBlock>(displacement)->GetResultMapping(), 1);
    EXPECT_EQ(format<QelmResultBlock>(displacement)->GetResultType(), 3);
    // The API getters report the corrected mapping, not the one passed in.
    EXPECT_EQ(displacement->resultMapping(), ResultBlock::NODE_MAPPING);
    EXPECT_EQ(displacement->resultType(), ResultBlock::DISPLACEMENT);

    // An invalid type and an invalid mapping are each reported once by the same constructor.
    log = captured([&] { mor::PtrRef<ResultBlock> b(new ResultBlock(2, ResultBlock::ResultType(4), ResultBlock::ResultMapping(2))); });
    EXPECT_EQ(countOf(log, "Invalid result type 4 supplied."), 1) << log;
    EXPECT_EQ(countOf(log, "Invalid result mapping type 2 supplied."), 1) << log;

    mor::PtrRef<ResultBlock> vector(new ResultBlock(3, ResultBlock::VECTOR, ResultBlock::ELEMENT_NODE_MAPPING));
    const QelmResultBlock* block = format<QelmResultBlock>(vector);
    log = captured([&] { EXPECT_FALSE(vector->checkValidity()); });
    EXPECT_TRUE(contains(log, "No result values blocks added to result block (block id 3).")) << log;
    // Arguments are values block id then state id; adding 20 again for state 1 keeps one entry,
    // and state 5 starts a second record.
    ASSERT_TRUE(vector->addResultValuesBlock(20, 1));
    ASSERT_TRUE(vector->addResultValuesBlock(21, 1));
    ASSERT_TRUE(vector->addResultValuesBlock(20, 1));
    ASSERT_TRUE(vector->addResultValuesBlock(22, 5));
    log = captured([&] {
        EXPECT_FALSE(vector->addResultValuesBlock(-1, 1));
        EXPECT_FALSE(vector->addResultValuesBlock(1, -1));
    });
    EXPECT_TRUE(contains(log, "resultValuesBlockId >= 0")) << log;
    EXPECT_TRUE(contains(log, "stateId >= 0")) << log;
    ASSERT_EQ(block->GetNumStateResults(), 2);
    EXPECT_EQ(block->GetStateResult(0)->stateId, 1);
    EXPECT_EQ(ints(block->GetStateResult(0)->ids), (std::vector<int>{20, 21}));
    EXPECT_EQ(ints(block->GetStateResult(1)->ids), std::vector<int>{22});
    // Values blocks alone do not make the block valid; a result id is also needed.
    log = captured([&] { EXPECT_FALSE(vector->checkValidity()); });
    EXPECT_TRUE(contains(log, "No result id defined for result block (block id 3).")) << log;

    // With no name set, the result id gives a default name of kind plus id; the section id stays
    // -1.
    vector->setResultId(3);
    EXPECT_EQ(text(block->GetName()), "Vector result 3");
    EXPECT_EQ(block->GetResultID().resultId, 3);
    EXPECT_EQ(block->GetResultID().sectionId, -1);
    vector->setName("Velocity");
    // A name set explicitly is not replaced when the result id changes.
    vector->setResultId(4);
    EXPECT_EQ(text(block->GetName()), "Velocity");
    // ENGINEERING is stored as strain code 1.
    vector->setStrainType(ResultBlock::ENGINEERING);
    EXPECT_EQ(block->GetStrainType(), 1);
    vector->setRelativeDisplacements(true);
    EXPECT_TRUE(block->GetRelativeDisplacements());
    vector->addAttribute("Unit", "m/s");
    // A second value for an existing attribute name is ignored: Unit keeps m/s, and the names
    // count stays at two.
    vector->addAttribute("Unit", "km/h");
    vector->addAttribute("Frame", "global");
    EXPECT_EQ(text(block->GetAttributeValue(WqString(L"Unit"))), "m/s");
    EXPECT_EQ(block->GetAttributeNames().size(), 2u);
    EXPECT_EQ(block->GetDefaultScaleFactor(), 1.0f);
    EXPECT_TRUE(vector->checkValidity());

    for (const auto& kind : {std::make_pair(ResultBlock::SCALAR, "Scalar result 8"),
                             std::make_pair(ResultBlock::DISPLACEMENT, "Displacement result 8"),
                             std::make_pair(ResultBlock::TENSOR, "Tensor result 8")}) {
        mor::PtrRef<ResultBlock> b(new ResultBlock(9, kind.first, ResultBlock::NODE_MAPPING));
        // A name of only whitespace counts as no name, so the default name from kind and id is
        // used.
        b->setName(" \t");
        b->setResultId(8);
        EXPECT_EQ(text(format<QelmResultBlock>(b)->GetName()), kind.second);
    }
}

TEST(WriterBlocks, ChecksRefuseWithTheirMessages)
{
    startComponents();
    struct Row
    {
        std::function<Block*()> make;
        const char* message;
    };
    const Row rows[] = {
        {[] { return new NodeBlock(-2, false); }, "Negative block id -2 supplied."},
        {[] { return new ElementBlock(6, false, false); }, "Target node block id -1 was invalid on element block (block id 6)"},
        {[] {
             // Once the node block is set, the negative block id is what fails instead.
             auto* b = new ElementBlock(-6, false, false);
             b->setNodeBlockId(1);
             return b;
         },
         "Negative block id -6 supplied."},
        {[] { return new StateInfoBlock(); }, "No state information supplied to state info block."},
        {[] { return new ResultValuesBlock(8, ResultValuesBlock::DIM_SCALAR, false); },
         "Target block id for mapping not set on result values block (block id 8)"},
        {[] { return new ResultBlock(9, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING); },
         "No result values blocks added to result block (block id 9)."},
        {[] {
             auto* b = new ResultBlock(9, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING);
             b->addResultValuesBlock(1, 1);
             return b;
         },
         "No result id defined for result block (block id 9)."},
        {[] { return new GeometryBlock(2); }, "No states defined in geometry block, at least one state definition is required."},
        {[] { return new SetBlock(-1, true); }, "Negative block id -1 supplied."},
    };
    for (const Row& row : rows) {
        mor::PtrRef<Block> block;
        // Construction messages are captured and discarded so that only the validity check's log
        // is counted.
        captured([&] { block = row.make(); });
        const std::string log = captured([&] { EXPECT_FALSE(block->checkValidity()) << row.message; });
        // Each row's message must be logged exactly once by checkValidity.
        EXPECT_EQ(countOf(log, row.message), 1) << log;
    }
}

} // namespace writer_blocks_test
