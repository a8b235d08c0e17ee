/*
 * Tests for the vis_State value container: how a definition is checked, how values are laid out
 * (one fixed-size set per entity, or per-entity offsets that switch from 32-bit to 64-bit past a
 * limit), section and layer bookkeeping, complex parts, face and edge entity flags, element-node
 * gathering, parameters, derive codes, argument errors and allocation failures. Every test follows
 * the same order: vis_StateBegin, an optional vis_StateSetObject with type 2070 for grid
 * functions, vis_StateDef, then setters and queries, then vis_StateEnd. The small helpers wrap the
 * query calls with preset sentinels, so a value that is never written or is written past its end
 * shows up in the comparison. Errors are checked through expectReport and expectNoReport, and
 * through vsy_ObjectError for the object's error flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateInternal.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestSupport.h"

namespace state_test {

namespace {

// Empty fixture, so every test runs with the setup and teardown that KitTest provides.
class KitStateTest : public KitTest
{
};

// A hexahedron of 8 nodes with 8 integration points, a tetrahedron of 4 nodes with 1 and
// a quadrilateral of 4 nodes with 4 (9 nodes).
void MixedMesh(KitTestMesh& mesh)
{
    // The last argument is the number of integration points. States with child type 12 count
    // points from it, while child type 1 counts the element's nodes. Node 9 is used only by the
    // tetrahedron.
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 8);
    mesh.add(VIS_SHAPE_TET, 2, {1, 2, 3, 9}, 1);
    mesh.add(VIS_SHAPE_QUAD, 2, {5, 6, 7, 8}, 4);
}

// Reads the doubles of the listed entities into a buffer of count + 1 slots, all preset to -7. The
// extra slot must still hold -7 afterwards, which proves the call wrote no more than count values.
// That slot is then dropped, so callers compare exactly count values.
std::vector<double> Read(vis_State* s, std::vector<int> ix, std::size_t count)
{
    std::vector<double> v(count + 1, -7.0);
    vis_StateDatadv(s, static_cast<int>(ix.size()), ix.data(), v.data());
    EXPECT_EQ(v[count], -7.0) << "written past the expected count";
    v.pop_back();
    return v;
}

// Float twin of Read, going through vis_StateData. It uses the same trailing sentinel check.
std::vector<float> ReadFloat(vis_State* s, std::vector<int> ix, std::size_t count)
{
    std::vector<float> v(count + 1, -7.0f);
    vis_StateData(s, static_cast<int>(ix.size()), ix.data(), v.data());
    EXPECT_EQ(v[count], -7.0f) << "written past the expected count";
    v.pop_back();
    return v;
}

// Returns {values, points, sections} for one entity. The outputs are preset to -1 so an output
// that is never written stays visible.
std::vector<int> Num(vis_State* s, int id)
{
    int ndata = -1, npoints = -1, nsect = -1;
    vis_StateDataNum(s, id, &ndata, &npoints, &nsect);
    return {ndata, npoints, nsect};
}

// Returns {values, points, sections} as maxima over the whole state. The outputs are preset to -1
// like those in Num.
std::vector<int> Max(vis_State* s)
{
    int nvalues = -1, npoints = -1, nsect = -1;
    vis_StateDataMax(s, &nvalues, &npoints, &nsect);
    return {nvalues, npoints, nsect};
}

// Status of a single entity, read through the array form of the call with one index. 1 means
// values are set, 0 means none are.
int Stat(vis_State* s, int id)
{
    int flag = -1;
    vis_StateDataStat(s, 1, &id, &flag);
    return flag;
}

// Arithmetic sequence of n values. For example, Seq(12, 100) gives 100 through 111, and Seq(12, 2,
// 2) gives 2, 4, up to 24.
std::vector<double> Seq(int n, double first, double step = 1.0)
{
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k)
        v[k] = first + k * step;
    return v;
}

TEST_F(KitStateTest, DefinitionChecksTypes)
{
    // A fresh state starts at precision 2, complex mode 1 and section 1.
    vis_State* s = vis_StateBegin();
    EXPECT_EQ(s->precision, 2);
    EXPECT_EQ(s->complexmode, 1);
    EXPECT_EQ(s->section, 1);
    struct Case
    {
        int nument, parent, child, datatype;
        int code;
        const char* detail;
        int nvals;
    };
    // Rows with a detail string must be refused with that code and message. The other rows must be
    // accepted, and nvals is the per-point value count the definition derives from the data type,
    // for example 3 for data type 1 and 256 for 266.
    const Case cases[] = {
        {0, 1, 0, 0, SYS_ERROR_VALUE, "nument= 0", 0},
        {3, 1, 1, 0, SYS_ERROR_ENUM, "parenttype= 1, childtype= 1", 0},
        {3, 13, 12, 0, SYS_ERROR_ENUM, "parenttype= 13, childtype= 12", 0},
        {3, 3, 12, 0, SYS_ERROR_ENUM, "parenttype= 3, childtype= 12", 0},
        {3, 5, 0, 0, SYS_ERROR_ENUM, "parenttype= 5, childtype= 0", 0},
        {3, 14, 1, 0, SYS_ERROR_ENUM, "parenttype= 14, childtype= 1", 0},
        {3, 4, 0, 10, SYS_ERROR_ENUM, "datatype= 10", 0},
        {3, 4, 0, 4, SYS_ERROR_ENUM, "datatype= 4", 0},
        {3, 4, 0, 267, SYS_ERROR_ENUM, "datatype= 267", 0},
        {3, 4, 12, 2, 0, nullptr, 6},
        {3, 4, 1, 266, 0, nullptr, 256},
        {3, 13, 0, 9, 0, nullptr, 6},
        {3, 14, 0, 5, 0, nullptr, 8},
        {3, 2, 1, 3, 0, nullptr, 9},
        {3, 3, 0, 11, 0, nullptr, 1},
        {3, 1, 0, 1, 0, nullptr, 3},
    };
    for (const Case& c : cases) {
        vis_StateDef(s, c.nument, c.parent, c.child, c.datatype);
        if (c.detail) {
            expectReport("vis_StateDef", c.code, c.detail);
            // A refused definition also leaves its code in the object's error flag, not only in
            // the report.
            EXPECT_EQ(vsy_ObjectError(s), c.code);
            continue;
        }
        expectNoReport();
        int nument, parent, child, datatype;
        vis_StateInq(s, &nument, &parent, &child, &datatype);
        EXPECT_EQ(std::vector<int>({nument, parent, child, datatype}),
                  std::vector<int>({c.nument, c.parent, c.child, c.datatype}));
        EXPECT_EQ(s->nvals, c.nvals);
        // Each accepted definition resets the system type to the parent type, which the
        // system-type test below relies on.
        EXPECT_EQ(s->systemtype, c.parent);
        int derive = -1, n = -1;
        // Right after a definition, the derive code equals the data type, and the derived value
        // count equals nvals.
        vis_StateGetDerive(s, &derive);
        vis_StateNumDerive(s, &n);
        EXPECT_EQ(derive, c.datatype);
        EXPECT_EQ(n, c.nvals);
        // Edge and face states own their element data and face flags.
        EXPECT_EQ(s->elemdat != nullptr, c.parent == 2 || c.parent == 3);
        EXPECT_EQ(s->elemgroup != nullptr, c.parent == 2 || c.parent == 3);
    }
    vis_StateEnd(s);

    // With an allocation failure armed, creation returns null and reports a memory error under the
    // name "State".
    failAllocation(1);
    EXPECT_EQ(vis_StateBegin(), nullptr);
    expectReport("State", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitStateTest, PlainLayoutHoldsOneValueSetPerEntity)
{
    vis_State* s = vis_StateBegin();
    // Three node entities of data type 1, which carries 3 values per entity.
    vis_StateDef(s, 3, 1, 0, 1);
    // Before any value: zeros, status 0, no storage.
    EXPECT_EQ(Read(s, {1, 2, 3}, 9), std::vector<double>(9, 0.0));
    EXPECT_EQ(Stat(s, 2), 0);
    // maxvalues stays 0 because no storage is allocated until the first value set.
    EXPECT_EQ(s->maxvalues, 0);
    // The maxima come from the definition alone, so they are already {3, 1, 1} before any storage
    // exists.
    EXPECT_EQ(Max(s), (std::vector<int>{3, 1, 1}));
    EXPECT_EQ(Num(s, 3), (std::vector<int>{3, 1, 1}));

    const float v[3] = {1, 2, 3};
    // The first value set lays out the storage.
    vis_StateSetData(s, 2, v);
    expectNoReport();
    // The plain layout puts entity id at id * 3. Entity 2 therefore starts at 6, and the total of
    // (3 + 1) * 3 = 12 leaves positions 0 to 2 to no entity. No offset table is needed.
    EXPECT_EQ(s->total, 12);
    EXPECT_EQ(s->offsets, nullptr);
    EXPECT_EQ(vis_State_Offset(s, 2), 6);
    // Ids may repeat, and each listed id delivers its values in turn. The unset entity 1 delivers
    // zeros.
    EXPECT_EQ(Read(s, {2, 1, 2}, 9), (std::vector<double>{1, 2, 3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(Stat(s, 2), 1);
    EXPECT_EQ(Stat(s, 3), 0);
    int n = -1;
    // Counts the entities whose status is 1, which is only entity 2 so far.
    vis_StateNumDefined(s, &n);
    EXPECT_EQ(n, 1);

    // Single precision: doubles not above 1e-37 in magnitude become 0.
    const double tiny[3] = {1e-40, -1e-37, 2e-37};
    vis_StateSetDatadv(s, 3, tiny);
    const std::vector<double> back = Read(s, {3}, 3);
    EXPECT_EQ(back[0], 0.0);
    EXPECT_EQ(back[1], 0.0);
    // With precision 2 the values are stored as float. The expected value is therefore 2e-37
    // rounded to float and widened again.
    EXPECT_EQ(back[2], static_cast<double>(2e-37f));

    // Clear zeroes values and statuses.
    vis_StateClear(s);
    expectNoReport();
    // After the clear, the previously set entity 2 reads as zeros again.
    EXPECT_EQ(Read(s, {2}, 3), std::vector<double>(3, 0.0));
    vis_StateNumDefined(s, &n);
    EXPECT_EQ(n, 0);

    // Tensor states keep room for nine values per point.
    vis_StateDef(s, 2, 4, 0, 2);
    EXPECT_EQ(Max(s), (std::vector<int>{9, 1, 1}));
    // Precision 4 is chosen before any value is set. The doubles below therefore come back exact,
    // while ReadFloat narrows them.
    vis_StatePre(s, 4);
    const double t[6] = {1, 2, 3, 4, 5, 6};
    vis_StateSetDatadv(s, 1, t);
    EXPECT_EQ(Read(s, {1}, 6), std::vector<double>(t, t + 6));
    EXPECT_EQ(ReadFloat(s, {1}, 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Max(s), (std::vector<int>{9, 1, 1}));
    // The precision is fixed once values are laid out.
    vis_StatePre(s, 2);
    expectReport("vis_StatePre", SYS_ERROR_OPERATION, "Precision redefined, ipre= 2");
    vis_StatePre(s, 4);
    vis_StatePre(s, 8);
    // 8 is not an accepted precision and is refused as a bad value, not as a redefinition.
    expectReport("vis_StatePre", SYS_ERROR_VALUE, "ipre= 8");
    vis_StateEnd(s);
}

TEST_F(KitStateTest, PointLayoutPlacesEntitiesByOffsets)
{
    KitTestMesh mesh(9);
    MixedMesh(mesh);
    vis_State* s = vis_StateBegin();
    // Child types need the mesh's grid functions to count points per element.
    vis_StateSetObject(s, 2070, mesh.gridFun());
    // Element nodes: 8, 4 and 4 points of 3 values.
    vis_StateDef(s, 3, 4, 1, 1);
    // Entity 1 is the hexahedron with 8 nodes of 3 values, so 24 values. This is also the largest
    // entity, so Num and Max agree.
    EXPECT_EQ(Num(s, 1), (std::vector<int>{24, 8, 1}));
    EXPECT_EQ(Max(s), (std::vector<int>{24, 8, 1}));
    // Reading before any storage exists returns zeros sized by the element: 4 tetrahedron nodes of
    // 3 values give 12.
    EXPECT_EQ(Read(s, {2}, 12), std::vector<double>(12, 0.0));
    // The clear lays out the offset table without setting any value.
    vis_StateClear(s);
    expectNoReport();
    ASSERT_NE(s->offsets, nullptr);
    EXPECT_EQ(s->offsetform, 0);
    // offsets[id] and offsets[id + 1] bound an entity: 0 to 24 for the hexahedron, 24 to 36 for
    // the tetrahedron and 36 to 48 for the quadrilateral. Slot 0 belongs to no entity.
    EXPECT_EQ(std::vector<int>(s->offsets, s->offsets + 5), (std::vector<int>{0, 0, 24, 36, 48}));
    EXPECT_EQ(s->total, 49);
    const std::vector<double> second = Seq(12, 100);
    vis_StateSetDatadv(s, 2, second.data());
    const std::vector<double> third = Seq(12, 200);
    vis_StateSetDatadv(s, 3, third.data());
    std::vector<double> both = second;
    both.insert(both.end(), third.begin(), third.end());
    // Consecutive ids deliver their values back to back: 12 from entity 2, then 12 from entity 3.
    EXPECT_EQ(Read(s, {2, 3}, 24), both);
    // Entity 1 was never set, so it still reads 24 zeros.
    EXPECT_EQ(Read(s, {1}, 24), std::vector<double>(24, 0.0));

    // Integration points: 8, 1 and 4 points of 6 values.
    vis_StateDef(s, 3, 4, 12, 2);
    vis_StateClear(s);
    // With 6 values per integration point: 8 * 6 = 48, then 48 + 1 * 6 = 54, then 54 + 4 * 6 = 78.
    EXPECT_EQ(std::vector<int>(s->offsets, s->offsets + 5), (std::vector<int>{0, 0, 48, 54, 78}));
    // The tetrahedron has a single integration point.
    EXPECT_EQ(Num(s, 2), (std::vector<int>{6, 1, 1}));
    // Tensor states keep room for nine values per point.
    EXPECT_EQ(Max(s), (std::vector<int>{72, 8, 1}));

    // A child type needs the grid functions, and they must count the entities.
    vis_State* bare = vis_StateBegin();
    vis_StateDef(bare, 3, 4, 1, 0);
    vis_StateClear(bare);
    // Without grid functions, laying out a child-type state is refused as a null object.
    expectReport("vis_StateClear", SYS_ERROR_NULLOBJECT, "GridFun object");
    const float one = 1.0f;
    vis_StateSetData(bare, 1, &one);
    expectReport("vis_StateSetData", SYS_ERROR_NULLOBJECT, "GridFun object");
    int n = -1;
    // The same variable receives all three outputs, because only the report is checked here.
    vis_StateDataNum(bare, 1, &n, &n, &n);
    expectReport("vis_StateDataNum", SYS_ERROR_NULLOBJECT, "");
    // Four entities are defined against a mesh of three elements, so the layout finds the counts
    // differ.
    vis_StateDef(bare, 4, 4, 1, 0);
    vis_StateSetObject(bare, 2070, mesh.gridFun());
    vis_StateClear(bare);
    expectReport("vis_StateClear", SYS_ERROR_OPERATION, "Entity number mismatch");
    // The mismatch is also recorded in the object's error flag.
    EXPECT_EQ(vsy_ObjectError(bare), SYS_ERROR_OPERATION);
    vis_StateEnd(bare);
    vis_State* empty = vis_StateBegin();
    // Clearing a state that was never defined is refused as an operation error.
    vis_StateClear(empty);
    expectReport("vis_StateClear", SYS_ERROR_OPERATION, "No entities defined");
    vis_StateEnd(empty);
    vis_StateEnd(s);
}

TEST_F(KitStateTest, SectionsAreSelectedByTheSectionSetting)
{
    vis_State* s = vis_StateBegin();
    // Two element entities of data type 0, which holds one value per section in the reads below.
    vis_StateDef(s, 2, 4, 0, 0);
    // Entity 1 gets one section and entity 2 gets three.
    vis_StateSetDataSect(s, 1, 1);
    vis_StateSetDataSect(s, 2, 3);
    expectNoReport();
    int flag = 0;
    // AnySect turns 1 once any entity has an explicit section count.
    vis_StateAnySect(s, &flag);
    EXPECT_EQ(flag, 1);
    const double first = 5;
    vis_StateSetDatadv(s, 1, &first);
    const double second[3] = {1, 2, 3};
    vis_StateSetDatadv(s, 2, second);
    // The offsets follow the section counts: entity 1 has 1 value and entity 2 has 3 values,
    // ending at 4.
    EXPECT_EQ(std::vector<int>(s->offsets, s->offsets + 4), (std::vector<int>{0, 0, 1, 4}));
    EXPECT_EQ(Max(s), (std::vector<int>{3, 1, 3}));

    struct Case
    {
        int section;
        std::vector<double> values; // entities 1 and 2
        std::vector<int> stat;
        std::vector<int> ndata;
    };
    // Each row gives the section setting, then the expected values, statuses and value counts of
    // entities 1 and 2. Section 1 and -1 both deliver the first values (5 and 1). Section -2
    // delivers each entity's last section (5 and 3). Section 0 delivers every section, which makes
    // 4 values.
    const Case cases[] = {
        {1, {5, 1}, {1, 1}, {1, 1}},
        {-1, {5, 1}, {1, 1}, {1, 1}},
        {-2, {5, 3}, {1, 1}, {1, 1}},
        {2, {0, 2}, {0, 1}, {0, 1}}, // the first entity has no second section: zeros in its place
        {0, {5, 1, 2, 3}, {1, 1}, {1, 3}},
    };
    for (const Case& c : cases) {
        vis_StateSetSection(s, c.section);
        EXPECT_EQ(Read(s, {1, 2}, c.values.size()), c.values) << c.section;
        EXPECT_EQ(std::vector<int>({Stat(s, 1), Stat(s, 2)}), c.stat) << c.section;
        EXPECT_EQ(std::vector<int>({Num(s, 1)[0], Num(s, 2)[0]}), c.ndata) << c.section;
    }
    int sel = 0;
    // The setting read back is the last one applied in the loop.
    vis_StateGetSection(s, &sel);
    EXPECT_EQ(sel, 0);
    // -3 is outside the accepted settings. The refusal leaves the previous setting 0 in place.
    vis_StateSetSection(s, -3);
    expectReport("vis_StateSetSection", SYS_ERROR_VALUE, "section= -3");
    vis_StateGetSection(s, &sel);
    EXPECT_EQ(sel, 0);
    int nsect[2];
    const int both[2] = {1, 2};
    // Returns each listed entity's section count: 1 and 3.
    vis_StateDataSect(s, 2, both, nsect);
    EXPECT_EQ(std::vector<int>(nsect, nsect + 2), (std::vector<int>{1, 3}));

    // Counts are fixed once storage is laid out; element states only.
    vis_StateSetDataSect(s, 1, 2);
    expectReport("vis_StateSetDataSect", SYS_ERROR_OPERATION, "Number of sections redefined, id= 1");
    const int packed[2] = {0, 2};
    // Packed layer words would also change section counts, so they are refused once storage
    // exists.
    vis_StateSetDataSectLayPos(s, packed, nullptr);
    expectReport("vis_StateSetDataSectLayPos", SYS_ERROR_OPERATION, "Number of sections redefined");
    // A new definition discards the layout, so the checks below are on argument values only: id 3
    // is past the two entities, and negative counts are refused.
    vis_StateDef(s, 2, 4, 0, 0);
    vis_StateSetDataSect(s, 3, 1);
    expectReport("vis_StateSetDataSect", SYS_ERROR_VALUE, "id= 3, nsecs= 1");
    vis_StateSetDataSect(s, 1, -1);
    expectReport("vis_StateSetDataSect", SYS_ERROR_VALUE, "id= 1, nsecs= -1");
    // Section counts apply to element states only, so a node state refuses both forms.
    vis_StateDef(s, 2, 1, 0, 0);
    vis_StateSetDataSect(s, 1, 2);
    expectReport("vis_StateSetDataSect", SYS_ERROR_OPERATION, "Section specified for non-element state");
    vis_StateSetDataLayPos(s, 1, 2);
    expectReport("vis_StateSetDataLayPos", SYS_ERROR_OPERATION, "Section specified for non-element state");
    vis_StateEnd(s);
}

TEST_F(KitStateTest, LayerCodesSpreadOverTheSections)
{
    vis_State* s = vis_StateBegin();
    vis_StateDef(s, 7, 4, 0, 0);
    // Packed words: code in the top 8 bits, section count in the low 24; 0 is one section.
    int packed[7];
    // The entity of index i gets code codes[i] and counts[i] sections. The last one packs 0 and 0,
    // which means one section.
    const int codes[7] = {2, 3, 5, 6, 11, 7, 0};
    const int counts[7] = {4, 6, 4, 4, 10, 3, 0};
    for (int i = 0; i < 7; ++i)
        vis_LayPosPack(codes[i], counts[i], &packed[i]);
    vis_StateSetDataSectLayPos(s, packed, nullptr);
    expectNoReport();
    int flag = 0;
    vis_StateAnyLayers(s, &flag);
    EXPECT_EQ(flag, 1);
    // The expected position code and layer number of each section, in section order. For example,
    // code 2 with 4 sections gives positions 7, 8, 7, 8 on layers 1, 1, 2, 2, and code 6 with 3
    // sections gives position 7 on layers 1, 2 and 3.
    const std::vector<std::vector<int>> positions = {
        {7, 8, 7, 8},
        {7, 1, 8, 7, 1, 8},
        {7, 1, 7, 1},
        {1, 8, 1, 8},
        {7, 9, 1, 10, 8, 7, 9, 1, 10, 8},
        {7, 7, 7},
        {0},
    };
    const std::vector<std::vector<int>> layers = {
        {1, 1, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}, {1, 2, 3}, {1},
    };
    for (int i = 0; i < 7; ++i) {
        // Sixteen slots cover the largest count of 10 sections.
        int c[16], l[16];
        vis_StateDataLayers(s, i + 1, c, l);
        const std::size_t n = positions[i].size();
        EXPECT_EQ(std::vector<int>(c, c + n), positions[i]) << i;
        EXPECT_EQ(std::vector<int>(l, l + n), layers[i]) << i;
    }
    int laypos[7];
    const int all[7] = {1, 2, 3, 4, 5, 6, 7};
    // Returns only each entity's code from the packed words, without its section count.
    vis_StateDataLayPos(s, 7, all, laypos);
    EXPECT_EQ(std::vector<int>(laypos, laypos + 7), std::vector<int>(codes, codes + 7));

    // Explicit layer lists take precedence.
    const int lc[4] = {7, 1, 8, 1};
    const int ll[4] = {3, 3, 3, 4};
    // The explicit list for entity 1 must match its 4 sections. It replaces what code 2 would
    // spread.
    vis_StateSetDataLayers(s, 1, lc, ll);
    int c[4], l[4];
    vis_StateDataLayers(s, 1, c, l);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>(lc, lc + 4));
    EXPECT_EQ(std::vector<int>(l, l + 4), std::vector<int>(ll, ll + 4));
    // The same through the packed words of all entities at once.
    vis_State* t = vis_StateBegin();
    vis_StateDef(t, 2, 4, 0, 0);
    int words[2], lay[3];
    // Entity 1 has 2 sections with code 0, and entity 2 has 1 section with code 6. The lay words
    // then supply a position in the top bits and a layer in the low bits for every section, in
    // entity order. Entity 1 takes the first two words and entity 2 takes the third, even though
    // it has its own code.
    vis_LayPosPack(0, 2, &words[0]);
    vis_LayPosPack(6, 1, &words[1]);
    vis_LayPosPack(7, 1, &lay[0]);
    vis_LayPosPack(8, 1, &lay[1]);
    vis_LayPosPack(1, 5, &lay[2]);
    vis_StateSetDataSectLayPos(t, words, lay);
    vis_StateDataLayers(t, 2, c, l);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(l[0], 5);
    vis_StateDataLayers(t, 1, c, l);
    EXPECT_EQ(std::vector<int>({c[0], l[0], c[1], l[1]}), (std::vector<int>{7, 1, 8, 1}));

    // After a new definition no section counts exist, so explicit layers are refused, and so is a
    // negative layer position.
    vis_StateDef(t, 2, 4, 0, 0);
    vis_StateSetDataLayers(t, 1, lc, ll);
    expectReport("vis_StateSetDataLayers", SYS_ERROR_OPERATION, "Number of sections not defined");
    vis_StateSetDataLayPos(t, 1, -1);
    expectReport("vis_StateSetDataLayPos", SYS_ERROR_VALUE, "id= 1, laypos= -1");
    vis_StateAnyLayers(t, &flag);
    // The redefinition also clears the layer flag.
    EXPECT_EQ(flag, 0);
    vis_StateEnd(t);
    vis_StateEnd(s);
}

TEST_F(KitStateTest, ComplexModesInterleaveRealAndImaginaryParts)
{
    // Both float (2) and double (4) storage are tested.
    for (int ipre : {2, 4}) {
        vis_State* s = vis_StateBegin();
        vis_StatePre(s, ipre);
        vis_StateDef(s, 2, 1, 0, 1);
        // Mode 5 delivers both parts interleaved, which doubles the values per point.
        vis_StateSetComplexMode(s, 5);
        EXPECT_EQ(s->multiplicity, 2);
        EXPECT_EQ(s->complexflag, 1);
        EXPECT_EQ(s->nparts, 2);
        // x real, x imaginary, y real, ...
        const double pairs[6] = {1, -1, 2, -2, 3, -3};
        vis_StateSetDatadv(s, 1, pairs);
        EXPECT_EQ(Read(s, {1}, 6), std::vector<double>(pairs, pairs + 6));
        EXPECT_EQ(Num(s, 1), (std::vector<int>{6, 1, 1}));
        EXPECT_EQ(Max(s), (std::vector<int>{6, 1, 1}));
        // Mode 1 delivers only the real parts, so the state reports 3 values again.
        vis_StateSetComplexMode(s, 1);
        EXPECT_EQ(Read(s, {1}, 3), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(Num(s, 1), (std::vector<int>{3, 1, 1}));
        EXPECT_EQ(s->complexflag, 1); // stays until the next definition
        // Mode 3 delivers only the imaginary parts.
        vis_StateSetComplexMode(s, 3);
        EXPECT_EQ(Read(s, {1}, 3), (std::vector<double>{-1, -2, -3}));
        const float imag[3] = {7, 8, 9};
        // In mode 3 the setter writes the imaginary part of entity 2. Its real part stays 0, as
        // the interleaved read in mode 5 shows.
        vis_StateSetData(s, 2, imag);
        vis_StateSetComplexMode(s, 5);
        EXPECT_EQ(Read(s, {2, 1}, 12), (std::vector<double>{0, 7, 0, 8, 0, 9, 1, -1, 2, -2, 3, -3}));

        // Modes without parts deliver zeros and take no values; mode 6 is refused.
        for (int mode : {2, 4, 0}) {
            vis_StateSetComplexMode(s, mode);
            int got = -1;
            vis_StateGetComplexMode(s, &got);
            EXPECT_EQ(got, mode);
            EXPECT_EQ(Read(s, {1}, 3), std::vector<double>(3, 0.0));
            vis_StateSetData(s, 1, imag);
            // The refusal names the current mode in its detail.
            expectReport("vis_StateSetData", SYS_ERROR_OPERATION, ("complexmode= " + std::to_string(mode)).c_str());
        }
        vis_StateSetComplexMode(s, 6);
        expectReport("vis_StateSetComplexMode", SYS_ERROR_ENUM, "complexmode= 6");
        int got = -1;
        vis_StateGetComplexMode(s, &got);
        // The refused mode 6 leaves the last accepted mode, 0 from the loop.
        EXPECT_EQ(got, 0);
        vis_StateSetMagPhase(s, 1);
        vis_StateGetMagPhase(s, &got);
        EXPECT_EQ(got, 1);

        // A mode chosen after the layout gets its part at the next value set.
        vis_StateDef(s, 1, 1, 0, 0);
        const double real = 4;
        vis_StateSetDatadv(s, 1, &real);
        // In mode 1 a value set allocates no imaginary arrays in either precision.
        EXPECT_EQ(s->imagf, nullptr);
        EXPECT_EQ(s->imagd, nullptr);
        vis_StateSetComplexMode(s, 5);
        // The imaginary part reads as 0 before anything has been stored for it.
        EXPECT_EQ(Read(s, {1}, 2), (std::vector<double>{4, 0}));
        const double both[2] = {5, 6};
        // The first value set in mode 5 stores both parts, and the complex flag becomes 1.
        vis_StateSetDatadv(s, 1, both);
        EXPECT_EQ(Read(s, {1}, 2), (std::vector<double>{5, 6}));
        EXPECT_EQ(s->complexflag, 1);
        vis_StateDef(s, 1, 1, 0, 0);
        // Redefining resets both the flag and the mode to their starting values.
        EXPECT_EQ(s->complexflag, 0);
        EXPECT_EQ(s->complexmode, 1);
        vis_StateEnd(s);
    }
}

TEST_F(KitStateTest, OffsetsSwitchTo64BitBeyondTheLimit)
{
    // Element nodes of 40 hexahedra and tetrahedra: 6 values per point.
    KitTestMesh mesh(9);
    // Elements with e % 3 == 1 are tetrahedra, which gives 13 tetrahedra and 27 hexahedra. That
    // makes 27 * 48 + 13 * 24 = 1608 values in all.
    for (int e = 0; e < 40; ++e) {
        if (e % 3 == 1)
            mesh.add(VIS_SHAPE_TET, 2, {1, 2, 3, 9});
        else
            mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    }
    // Builds the same double-precision tensor state under a given offset limit. The previous limit
    // is put back afterwards, so other states are unaffected.
    auto build = [&](std::int64_t limit) {
        const std::int64_t old = vis_State_OffsetLimit(limit);
        vis_State* s = vis_StateBegin();
        vis_StatePre(s, 4);
        vis_StateSetObject(s, 2070, mesh.gridFun());
        vis_StateDef(s, 40, 4, 1, 2);
        for (int e = 1; e <= 40; ++e) {
            // Node count times 6 values per point: 48 for a hexahedron and 24 for a tetrahedron.
            const int n = static_cast<int>(mesh.elements[e - 1].nodes.size()) * 6;
            // The values of entity e start at 1000 * e, so entity 2 begins with 2000.
            const std::vector<double> v = Seq(n, 1000.0 * e);
            vis_StateSetDatadv(s, e, v.data());
        }
        vis_State_OffsetLimit(old);
        return s;
    };
    // With limit 0 this state keeps 32-bit offsets and serves as the reference.
    vis_State* narrow = build(0);
    // Entity 1 alone holds 48 values: the total passes 100 at entity 3.
    vis_State* wide = build(100);
    expectNoReport();
    EXPECT_EQ(narrow->offsetform, 0);
    EXPECT_EQ(wide->offsetform, 1);
    ASSERT_EQ(wide->offsets, nullptr);
    ASSERT_NE(wide->offsets64, nullptr);
    // Ids 0 through 40 plus the end make 42 offsets, and the two forms must agree on each.
    for (int i = 0; i <= 41; ++i)
        EXPECT_EQ(wide->offsets64[i], narrow->offsets[i]) << i;
    EXPECT_EQ(wide->total, narrow->total);
    std::vector<int> all(40);
    for (int e = 0; e < 40; ++e)
        all[e] = e + 1;
    std::size_t count = 0;
    for (const KitTestMesh::Element& e : mesh.elements)
        count += e.nodes.size() * 6;
    const std::vector<double> expected = Read(narrow, all, count);
    EXPECT_EQ(Read(wide, all, count), expected);
    // Entity 1 fills indices 0 to 47, so index 48 is entity 2's first value, 1000 * 2.
    EXPECT_EQ(expected[48], 2000.0);
    EXPECT_EQ(Num(wide, 39), Num(narrow, 39));
    vis_StateEnd(narrow);
    vis_StateEnd(wide);

    // A limit already passed by the first entity switches at once.
    vis_State* first = build(1);
    EXPECT_EQ(first->offsetform, 1);
    // offsets64[2] = 48 is the end of entity 1, the hexahedron.
    EXPECT_EQ(first->offsets64[2], 48);
    vis_StateEnd(first);
    // A total that reaches the limit stays 32-bit; one value more switches.
    const std::int64_t values = static_cast<std::int64_t>(count);
    // The final offset is exactly 1608, so this limit is reached but not passed.
    vis_State* exact = build(values);
    EXPECT_EQ(exact->offsetform, 0);
    EXPECT_EQ(exact->offsets[41], values);
    vis_StateEnd(exact);
    vis_State* over = build(values - 1);
    EXPECT_EQ(over->offsetform, 1);
    EXPECT_EQ(over->offsets64[41], values);
    vis_StateEnd(over);
}

TEST_F(KitStateTest, FaceStatesKeepValuesOfFlaggedFaces)
{
    KitTestMesh mesh(16);
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_HEX, 2, {9, 10, 11, 12, 13, 14, 15, 16});
    vis_State* s = vis_StateBegin();
    vis_StateSetObject(s, 2070, mesh.gridFun());
    vis_StateDef(s, 2, 3, 0, 0);
    // The face state's element data shares the state's grid functions.
    EXPECT_EQ(s->elemdat->gridfun, mesh.gridFun());
    const int faces[2] = {5, 2};
    // Flags faces 5 and 2 of entity 1. The order given does not matter, because values are kept in
    // face-number order.
    vis_StateSetDataEnt(s, 1, 2, faces);
    expectNoReport();
    // Values of the flagged faces in number order: face 2, then face 5.
    const float v[2] = {20, 50};
    vis_StateSetData(s, 1, v);
    EXPECT_EQ(Read(s, {1, 2}, 2), (std::vector<double>{20, 50}));
    // Two flagged faces count as two points of one value each. Entity 2 has no flags, so it
    // reports no values or points.
    EXPECT_EQ(Num(s, 1), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(Num(s, 2), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Stat(s, 1), 1);
    EXPECT_EQ(Stat(s, 2), 0);
    // Setting a face's values flags it.
    const double three = 30;
    // Setting face 3 flags it and slots its value between faces 2 and 5, which grows the maxima to
    // 3.
    vis_StateSetDataElemEntdv(s, 1, 3, &three);
    EXPECT_EQ(Read(s, {1}, 3), (std::vector<double>{20, 30, 50}));
    EXPECT_EQ(Max(s), (std::vector<int>{3, 3, 1}));
    vis_StateSetDataElemEntdv(s, 1, 7, &three);
    // Face 7 is past a hexahedron's six faces.
    expectReport("vis_StateSetDataElemEntdv", SYS_ERROR_VALUE, "no= 7");
    const int bad[2] = {1, 0};
    vis_StateSetDataEnt(s, 2, 2, bad);
    // The whole call is refused on face 0, and entity 2 gains no flag for face 1.
    expectReport("vis_StateSetDataEnt", SYS_ERROR_VALUE, "no= 0");
    EXPECT_EQ(Num(s, 2), (std::vector<int>{0, 0, 1}));
    vis_StateClear(s);
    // Clearing zeroes the three values and sets the status back to 0.
    EXPECT_EQ(Read(s, {1}, 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(Stat(s, 1), 0);

    // Element nodes of faces, complex: each quadrilateral face of a hexahedron has 4 points.
    vis_StateDef(s, 2, 3, 1, 1);
    vis_StateSetComplexMode(s, 5);
    // The complex mode reaches the element data as well.
    EXPECT_EQ(s->elemdat->complexmode, 5);
    const int one = 6;
    vis_StateSetDataEnt(s, 2, 1, &one);
    const std::vector<double> pairs = Seq(24, 1);
    vis_StateSetDatadv(s, 2, pairs.data());
    // Face 6 has 4 points, 3 values and 2 parts: 4 * 3 * 2 = 24.
    EXPECT_EQ(Num(s, 2), (std::vector<int>{24, 4, 1}));
    EXPECT_EQ(Max(s), (std::vector<int>{24, 4, 1}));
    EXPECT_EQ(Read(s, {2}, 24), pairs);
    vis_StateSetComplexMode(s, 3);
    // The imaginary parts sit at odd positions of 1 to 24, which gives 2, 4, up to 24.
    EXPECT_EQ(Read(s, {2}, 12), Seq(12, 2, 2));

    // Only edge and face states take entity values.
    vis_StateDef(s, 2, 4, 0, 0);
    vis_StateSetDataEnt(s, 1, 1, &one);
    expectReport("vis_StateSetDataEnt", SYS_ERROR_OPERATION, "ElemEnt specified for non-face/edge state");
    vis_StateSetDataElemEntdv(s, 1, 1, &three);
    expectReport("vis_StateSetDataElemEntdv", SYS_ERROR_OPERATION, "ElemEnt specified for non-face/edge state");
    // Edges: twelve on a hexahedron.
    vis_StateDef(s, 2, 2, 0, 0);
    // The element data records child type 2 for an edge state.
    EXPECT_EQ(s->elemgroup->childtype, 2);
    const int edge = 12;
    // Edge 12 is the last edge of a hexahedron and is accepted.
    vis_StateSetDataEnt(s, 1, 1, &edge);
    vis_StateSetDatadv(s, 1, &three);
    EXPECT_EQ(Read(s, {1}, 1), (std::vector<double>{30}));
    vis_StateEnd(s);
}

TEST_F(KitStateTest, ElementNodeQueries)
{
    KitTestMesh mesh(9);
    MixedMesh(mesh);
    vis_State* s = vis_StateBegin();
    vis_StateSetObject(s, 2070, mesh.gridFun());
    const int tet[4] = {1, 2, 3, 9};

    // Node states: the values of the given nodes.
    vis_StateDef(s, 9, 1, 0, 0);
    for (int i = 1; i <= 9; ++i) {
        const double v = 10 * i;
        vis_StateSetDatadv(s, i, &v);
    }
    double out[64];
    // The tetrahedron's nodes 1, 2, 3 and 9 give their values 10, 20, 30 and 90 in the order
    // listed.
    vis_StateDataElemNodedv(s, 2, 4, tet, out);
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{10, 20, 30, 90}));

    // Element states: the element's values once per node, section by section.
    vis_StateDef(s, 3, 4, 0, 0);
    // Entity 2 gets two sections. Section 0 then delivers section 1 repeated for the 4 nodes,
    // followed by section 2.
    vis_StateSetDataSect(s, 2, 2);
    const double two[2] = {5, 6};
    vis_StateSetDatadv(s, 2, two);
    vis_StateSetSection(s, 0);
    float f[64];
    vis_StateDataElemNode(s, 2, 4, tet, f);
    EXPECT_EQ(std::vector<float>(f, f + 8), (std::vector<float>{5, 5, 5, 5, 6, 6, 6, 6}));

    // Element-node states: the element's own point values.
    vis_StateDef(s, 3, 4, 1, 0);
    const double own[4] = {1, 2, 3, 4};
    vis_StateSetDatadv(s, 2, own);
    // An element-node state returns its own 4 point values unchanged.
    vis_StateDataElemNodedv(s, 2, 4, tet, out);
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>(own, own + 4));

    // Integration points deliver nothing.
    vis_StateDef(s, 3, 4, 12, 0);
    out[0] = -1;
    // out[0] keeps its preset -1 and no report is made, so integration-point states are skipped
    // without error.
    vis_StateDataElemNodedv(s, 2, 4, tet, out);
    EXPECT_EQ(out[0], -1);
    expectNoReport();

    // The element reduction: grid functions and values first, then the reduction itself.
    vis_StateDef(s, 3, 4, 1, 0);
    // Entity 2 has no values yet after the new definition.
    vis_StateDataElemdv(s, 2, out);
    expectReport("vis_StateDataElemdv", SYS_ERROR_OPERATION, "No data defined");
    vis_StateSetDatadv(s, 2, own);
    // Id 4 is past the three entities.
    vis_StateDataElemdv(s, 4, out);
    expectReport("vis_StateDataElemdv", SYS_ERROR_VALUE, "id= 4");
    vis_StateDataElem(s, 2, f);
    expectNoReport();
    // 2.5 equals the mean of 1, 2, 3 and 4.
    EXPECT_EQ(f[0], 2.5f);
    vis_StateSetObject(s, 2070, nullptr);
    vis_StateDataElemdv(s, 2, out);
    // Without grid functions the reduction is refused as a null object.
    expectReport("vis_StateDataElemdv", SYS_ERROR_NULLOBJECT, "");
    EXPECT_EQ(vsy_ObjectError(s), 0); // queries leave the flag alone
    vis_StateEnd(s);
}

TEST_F(KitStateTest, ElementValuesAreGatheredSectionBySection)
{
    KitTestMesh mesh(9);
    MixedMesh(mesh);
    vis_State* s = vis_StateBegin();
    vis_StateSetObject(s, 2070, mesh.gridFun());
    const int tet[4] = {1, 2, 3, 9};
    double values[64];
    int npoints = 0, nsect = 0, per = 0;

    // Node states with every section selected: section k of each node in turn, zeros
    // where a node has fewer sections.
    vis_StateDef(s, 9, 1, 0, 0);
    // Nodes 1, 2 and 9 get two sections. Words left at 0 mean one section.
    int packed[9] = {};
    vis_LayPosPack(0, 2, &packed[0]);
    vis_LayPosPack(0, 2, &packed[1]);
    vis_LayPosPack(0, 2, &packed[8]);
    vis_StateSetDataSectLayPos(s, packed, nullptr);
    for (int i = 1; i <= 9; ++i) {
        const double v[2] = {10.0 * i, 10.0 * i + 1};
        vis_StateSetDatadv(s, i, v);
    }
    vis_StateSetSection(s, 0);
    // Returns true and gives 4 points, 2 sections and 1 value per point. The values come section
    // by section.
    ASSERT_TRUE(vis_State_ElemValues(s, "test", 2, 4, tet, values, 64, &npoints, &nsect, &per));
    EXPECT_EQ(std::vector<int>({npoints, nsect, per}), (std::vector<int>{4, 2, 1}));
    // Node 3 has only one section, so its second-section place holds 0.
    EXPECT_EQ(std::vector<double>(values, values + 8), (std::vector<double>{10, 20, 30, 90, 11, 21, 0, 91}));
    // The gathering leaves the section setting as it was.
    EXPECT_EQ(s->section, 0);

    // Element-node states: the element's points, section by section.
    vis_StateDef(s, 3, 4, 1, 1);
    // Entity 2, the tetrahedron, gets two sections of 4 points with 3 values each, which is 24
    // values.
    vis_StateSetDataSect(s, 2, 2);
    const std::vector<double> v = Seq(24, 1);
    vis_StateSetDatadv(s, 2, v.data());
    vis_StateSetSection(s, 0);
    ASSERT_TRUE(vis_State_ElemValues(s, "test", 2, 4, tet, values, 64, &npoints, &nsect, &per));
    EXPECT_EQ(std::vector<int>({npoints, nsect, per}), (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(std::vector<double>(values, values + 24), v);
    // Room for 23 values is one short of 24, so the call returns false and reports under the
    // caller's name "test".
    EXPECT_FALSE(vis_State_ElemValues(s, "test", 2, 4, tet, values, 23, &npoints, &nsect, &per));
    expectReport("test", SYS_ERROR_VALUE, "Data size");
    vis_StateEnd(s);
}

TEST_F(KitStateTest, SettingsAndParameters)
{
    vis_State* s = vis_StateBegin();
    vis_StateDef(s, 2, 4, 0, 1);
    struct Param
    {
        int type, value;
        int code;
        const char* detail;
    };
    // Accepted rows must store their value in params[type]. Refused rows report the code and
    // detail given. Types 1, 8 and 19 are refused outright.
    const Param params[] = {
        {2, -5, 0, nullptr},      {3, 1, 0, nullptr},       {5, 0, 0, nullptr},
        {6, 13, 0, nullptr},      {6, 7, SYS_ERROR_ENUM, "iparam= 7"},
        {7, 14, 0, nullptr},      {7, 13, SYS_ERROR_ENUM, "iparam= 13"},
        {7, 2, SYS_ERROR_ENUM, "iparam= 2"},
        {16, 25, 0, nullptr},     {16, 8, SYS_ERROR_VALUE, "iparam= 8"},
        {18, 20, 0, nullptr},     {18, 21, SYS_ERROR_ENUM, "iparam= 21"},
        {1, 0, SYS_ERROR_ENUM, "type= 1"}, {19, 0, SYS_ERROR_ENUM, "type= 19"},
        {8, 0, SYS_ERROR_ENUM, "type= 8"},
    };
    for (const Param& p : params) {
        vis_StateSetParami(s, p.type, p.value);
        if (p.detail)
            expectReport("vis_StateSetParami", p.code, p.detail);
        else
            EXPECT_EQ(s->params[p.type], p.value);
    }
    // Refused values leave the last accepted value of their type in place.
    EXPECT_EQ(s->params[6], 13);
    EXPECT_EQ(s->params[7], 14);

    vis_StateSetSystem(s, 3);
    vis_StateSetSystem(s, 4);
    // The refused system 4 keeps system 3.
    expectReport("vis_StateSetSystem", SYS_ERROR_ENUM, "system= 4");
    int system = -1;
    vis_StateGetSystem(s, &system);
    EXPECT_EQ(system, 3);

    // System type 1 is refused for element states without child type, 4 for node states.
    struct SystemType
    {
        int parent, child, systemtype;
        int code;
    };
    // Rows give parent type, child type, requested system type and the expected code. 0 means
    // accepted.
    const SystemType types[] = {
        {4, 0, 1, SYS_ERROR_OPERATION}, {4, 1, 1, 0}, {4, 0, 4, 0}, {1, 0, 4, SYS_ERROR_OPERATION},
        {1, 0, 1, 0}, {4, 0, 2, SYS_ERROR_ENUM}, {13, 0, 4, 0},
    };
    for (const SystemType& t : types) {
        vis_StateDef(s, 2, t.parent, t.child, 0);
        vis_StateSetSystemType(s, t.systemtype);
        if (t.code) {
            expectReport("vis_StateSetSystemType", t.code, ("systemtype= " + std::to_string(t.systemtype)).c_str());
            // A refusal leaves the system type that the definition set, which is the parent type.
            EXPECT_EQ(s->systemtype, t.parent);
        } else {
            expectNoReport();
            EXPECT_EQ(s->systemtype, t.systemtype);
        }
    }

    int marker = 0;
    // Each of these object types is stored and read back as the same pointer.
    for (int type : {2070, 2090, 2091, 2110, 2580}) {
        vis_StateSetObject(s, type, &marker);
        void* object = nullptr;
        vis_StateGetObject(s, type, &object);
        EXPECT_EQ(object, &marker) << type;
    }
    vis_StateSetObject(s, 2070, nullptr);
    // Type 2100 is not accepted, and neither is 2080 for reading.
    vis_StateSetObject(s, 2100, &marker);
    expectReport("vis_StateSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2100");
    void* object = &marker;
    vis_StateGetObject(s, 2080, &object);
    expectReport("vis_StateGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2080");
    // 2540 is accepted as a hash table type, but 2110 is not, although it is accepted as an object
    // type above.
    vis_StateSetHashTable(s, 2540, nullptr);
    vis_StateSetHashTable(s, 2110, nullptr);
    expectReport("vis_StateSetHashTable", SYS_ERROR_OBJECTTYPE, "type= 2110");
    vis_StateEnd(s);
}

TEST_F(KitStateTest, DeriveCodesAreCheckedAgainstTheDataType)
{
    vis_State* s = vis_StateBegin();
    // Refused codes leave the data type's own; accepted ones are kept (SixDof 326..329
    // become 411..413 and 417) with the values per point they deliver.
    struct Case
    {
        int datatype, derive;
        int code;
        const char* detail;
        int kept = -1, n = -1; // -1: the data type and its values per point
    };
    // For refused rows, kept and n stay -1, so the data type and its value count are expected to
    // remain. Accepted rows with a derive code give the code kept and its values per point.
    const Case cases[] = {
        {1, 338, SYS_ERROR_ENUM, "derive= %d"},
        {1, 2, SYS_ERROR_OPERATION, "Data type mismatch, derive= %d"},
        {1, 265, SYS_ERROR_OPERATION, "Data type mismatch, derive= %d"},
        {1, 330, SYS_ERROR_ENUM, "derive= %d"},
        {1, -2, SYS_ERROR_ENUM, "derive= %d"},
        {2, 354, SYS_ERROR_ENUM, "derive= %d"},
        {5, 389, SYS_ERROR_ENUM, "derive= %d"},
        {5, 406, SYS_ERROR_ENUM, "derive= %d"},
        {9, 421, SYS_ERROR_ENUM, "derive= %d"},
        {0, 421, SYS_ERROR_ENUM, "derive= %d"},
        // Three scalars: components 421, 422, 423; 424 would read past them.
        {13, 424, SYS_ERROR_ENUM, "derive= %d"},
        {13, 677, SYS_ERROR_ENUM, "derive= %d"},
        {266, 677, SYS_ERROR_ENUM, "derive= %d"},
        {1, 1, 0, nullptr},
        {266, 266, 0, nullptr},
        {2, -1, 0, nullptr},
        {13, 423, 0, nullptr, 423, 1},
        {266, 676, 0, nullptr, 676, 1},
        {1, 329, 0, nullptr, 329, 1},
        {9, 326, 0, nullptr, 411, 1},
        {9, 328, 0, nullptr, 413, 1},
        {9, 329, 0, nullptr, 417, 1},
        {2, 338, 0, nullptr, 338, 1},
        {2, 352, 0, nullptr, 352, 3},
        {2, 353, 0, nullptr, 353, 9},
        {3, 370, 0, nullptr, 370, 6},
        {3, 372, 0, nullptr, 372, 3},
        {5, 405, 0, nullptr, 405, 1},
        {9, 420, 0, nullptr, 420, 3},
    };
    for (const Case& c : cases) {
        vis_StateDef(s, 1, 1, 0, c.datatype);
        vis_StateSetDerive(s, c.derive);
        int derive = -9, n = -9;
        vis_StateGetDerive(s, &derive);
        vis_StateNumDerive(s, &n);
        int nvals = 0;
        // Supplies the data type's own value count for the rows that expect it.
        vis_DataTypeNumVals(c.datatype, &nvals);
        EXPECT_EQ(derive, c.kept < 0 ? c.datatype : c.kept) << c.derive;
        EXPECT_EQ(n, c.n < 0 ? nvals : c.n) << c.derive;
        if (c.detail) {
            char detail[96];
            // Inserts the derive code into the row's detail pattern.
            std::snprintf(detail, sizeof detail, c.detail, c.derive);
            expectReport("vis_StateSetDerive", c.code, detail);
            EXPECT_EQ(vsy_ObjectError(s), c.code);
        } else {
            expectNoReport();
        }
    }
    vis_StateEnd(s);
}

TEST_F(KitStateTest, ArgumentErrorsOfSettersAndQueries)
{
    vis_State* s = vis_StateBegin();
    vis_StateDef(s, 3, 1, 0, 0);
    const float v = 1;
    // Ids run from 1 to the entity count, so 0 and 4 are both refused.
    vis_StateSetData(s, 0, &v);
    expectReport("vis_StateSetData", SYS_ERROR_VALUE, "id= 0");
    vis_StateSetDatadv(s, 4, nullptr);
    expectReport("vis_StateSetDatadv", SYS_ERROR_VALUE, "id= 4");
    // A setter's refusal sets the object's error flag.
    EXPECT_EQ(vsy_ObjectError(s), SYS_ERROR_VALUE);

    // Queries report without touching the flag and write nothing.
    float out[4] = {-1, -1, -1, -1};
    const int ix[3] = {1, 9, 2};
    vis_StateData(s, 0, ix, out);
    expectReport("vis_StateData", SYS_ERROR_VALUE, "nix= 0");
    vis_StateData(s, 3, ix, out);
    // The detail names the first bad position in the index list, which is the 9 at ix[1].
    expectReport("vis_StateData", SYS_ERROR_VALUE, "ix[1]= 9");
    // The refused query wrote no value.
    EXPECT_EQ(out[0], -1);
    int stat[3];
    vis_StateDataStat(s, 3, ix, stat);
    expectReport("vis_StateDataStat", SYS_ERROR_VALUE, "ix[1]= 9");
    int n = 0;
    vis_StateDataNum(s, 4, &n, &n, &n);
    expectReport("vis_StateDataNum", SYS_ERROR_VALUE, "id= 4");
    int codes[2], layers[2];
    vis_StateDataLayers(s, 0, codes, layers);
    expectReport("vis_StateDataLayers", SYS_ERROR_VALUE, "id= 0");
    EXPECT_EQ(vsy_ObjectError(s), 0);
    vis_StateEnd(s);
}

TEST_F(KitStateTest, MemoryFailuresLeaveNothingBehind)
{
    KitTestMesh mesh(9);
    MixedMesh(mesh);
    vis_GridFun* g = mesh.gridFun();
    // The lambda touches each allocating path in turn: a child-type definition, section counts,
    // layer positions and lists, complex parts, value sets, and a face state with a flagged face.
    EXPECT_TRUE(forEachAllocationFailure([g] {
        vis_State* s = vis_StateBegin();
        // A failure during creation leaves nothing to end, so the run stops here.
        if (!s)
            return;
        vis_StateSetObject(s, 2070, g);
        vis_StateDef(s, 3, 4, 1, 0);
        vis_StateSetDataSect(s, 1, 2);
        vis_StateSetDataLayPos(s, 1, 2);
        const int lc[2] = {7, 8}, ll[2] = {1, 1};
        vis_StateSetDataLayers(s, 1, lc, ll);
        vis_StateSetComplexMode(s, 5);
        const std::vector<double> v(32, 1.0);
        vis_StateSetDatadv(s, 1, v.data());
        vis_StateSetDatadv(s, 2, v.data());
        vis_StateDef(s, 3, 3, 1, 0);
        const int face = 1;
        vis_StateSetDataEnt(s, 1, 1, &face);
        vis_StateSetDatadv(s, 1, v.data());
        vis_StateEnd(s);
    }));
}

} // namespace

} // namespace state_test
