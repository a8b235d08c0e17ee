/*
 * Tests the contact-pair object, which records master and slave entities over a mesh reached
 * through a grid function. The entities are element faces, edges, nodes or an analytic surface.
 * Before each test, the fixture builds a two-hexahedron connectivity, wraps it in a grid function
 * and attaches that grid function to a pair. Tests record masters and slaves and read them back as
 * per-element bitmasks, entity lists, counts and id translations. They also check that Def empties
 * the pair, that each value keeps its data type, and that refused calls report exactly and leave
 * the state untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/tests/KitTestSupport.h"

namespace c_pair_test {

namespace {

// Two linear hexahedra stacked on each other: element 1 on nodes 1..8, element 2 on nodes
// 5..12 (its bottom face is element 1's top face). Faces count from 1 in the element
// library's order: 1 = corners 0 3 2 1, 2 = 4 5 6 7, 3 = 0 1 5 4, 4 = 3 7 6 2,
// 5 = 0 4 7 3, 6 = 1 2 6 5.
class CPairTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // 12 nodes and 2 elements.
        vis_ConnectDef(connect, 12, 2);
        for (int i = 0; i < 12; ++i) {
            // Node i+1 sits at (i%2, i/2%2, i/4), so nodes 1-4 are at z=0, nodes 5-8 at z=1 and
            // nodes 9-12 at z=2. For example, node 7 (i=6) is at (0,1,1).
            const double x[3] = {static_cast<double>(i % 2), static_cast<double>(i / 2 % 2), static_cast<double>(i / 4)};
            vis_ConnectSetCoordsdv(connect, i + 1, x);
        }
        const int hex1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, hex2[8] = {5, 6, 7, 8, 9, 10, 11, 12};
        vis_ConnectSetTopology(connect, 1, VIS_SHAPE_HEX, 0, 0, 0);
        vis_ConnectSetElemNode(connect, 1, hex1);
        vis_ConnectSetTopology(connect, 2, VIS_SHAPE_HEX, 0, 0, 0);
        vis_ConnectSetElemNode(connect, 2, hex2);
        // The grid function is built only after both elements have their topology and nodes.
        vis_ConnectGridFun(connect, gridfun);
        vis_CPairSetObject(cp, VIS_OBJ_GRIDFUN, gridfun);
        expectNoReport();
    }
    void TearDown() override
    {
        // Ended in dependency order: the pair first, then the grid function it refers to, then the
        // connectivity that grid function wraps.
        vis_CPairEnd(cp);
        vis_GridFunEnd(gridfun);
        vis_ConnectEnd(connect);
        KitTest::TearDown();
    }

    std::vector<int> masterElem(int element)
    {
        // A buffer of 32 matches the at most 32 entities that an element's mask can hold.
        int n = -1, numbers[32];
        vis_CPairMasterElem(cp, element, &n, numbers);
        return std::vector<int>(numbers, numbers + n);
    }
    std::vector<int> slave(int number)
    {
        int n = -1, numbers[32];
        vis_CPairSlave(cp, number, &n, numbers);
        return std::vector<int>(numbers, numbers + n);
    }
    // The entries of an id translation as (id, entity number).
    static std::vector<std::pair<int, int>> entries(vis_IdTran* t)
    {
        std::vector<std::pair<int, int>> out;
        // Translation entries count from 1 up to nument.
        for (int i = 1; i <= t->nument; ++i) {
            int id = 0, ent = 0;
            vis_IdTranGetId(t, i, &id);
            vis_IdTranGetEnt(t, i, &ent);
            out.emplace_back(id, ent);
        }
        return out;
    }

    vis_Connect* connect = vis_ConnectBegin();
    vis_GridFun* gridfun = vis_GridFunBegin();
    vis_CPair* cp = vis_CPairBegin();
};

using Entries = std::vector<std::pair<int, int>>;

TEST_F(CPairTest, MasterFacesAndSlaveNodes)
{
    // Faces on the master side, nodes on the slave side.
    vis_CPairDef(cp, VIS_CPAIR_FACE, VIS_CPAIR_NODE);
    vis_CPairSetMaster(cp, 2, 5);
    vis_CPairSetMaster(cp, 2, 2);
    vis_CPairSetMaster(cp, 2, 5); // recorded once
    int mask = 0, elements = 0, entities = 0;
    // Face f sets bit f-1, so faces 2 and 5 give 2 + 16 = 18.
    vis_CPairMasterElemNo(cp, 2, &mask);
    EXPECT_EQ(mask, 18);
    EXPECT_EQ(masterElem(2), (std::vector<int>{2, 5}));
    EXPECT_TRUE(masterElem(1).empty());
    vis_CPairMasterElemNo(cp, 1, &mask);
    EXPECT_EQ(mask, 0);
    // One element holds masters, and it holds two faces.
    vis_CPairMasterNum(cp, &elements, &entities);
    EXPECT_EQ(elements, 1);
    EXPECT_EQ(entities, 2);

    // Slave nodes are keyed by node number and carry an area. Setting a node again replaces its
    // area instead of adding an entry.
    vis_CPairSetSlaveNodedv(cp, 7, 0.5);
    vis_CPairSetSlaveNodedv(cp, 3, 0.25);
    vis_CPairSetSlaveNodedv(cp, 7, 0.75); // replaces the area
    // A slave node lists a single entity, 1.
    EXPECT_EQ(slave(7), std::vector<int>{1});
    EXPECT_TRUE(slave(8).empty());
    int value = -1, largest = 0;
    vis_CPairSlaveNo(cp, 7, &value);
    EXPECT_EQ(value, 1);
    vis_CPairSlaveNo(cp, 1, &value);
    EXPECT_EQ(value, 0);
    double area = -1;
    vis_CPairSlaveArea(cp, 7, &area);
    EXPECT_EQ(area, 0.75);
    vis_CPairSlaveArea(cp, 1, &area);
    EXPECT_EQ(area, 0.0);
    // For node slaves, both counts equal the number of nodes, 2.
    vis_CPairSlaveNum(cp, &elements, &entities);
    EXPECT_EQ(elements, 2);
    EXPECT_EQ(entities, 2);
    // Reads 7, the highest node number recorded.
    vis_CPairGetInt2(cp, &largest);
    EXPECT_EQ(largest, 7);

    vis_IdTran* t = vis_IdTranBegin();
    // Nodes are listed in ascending order with entity 0: node 3 comes before node 7 although it
    // was set later.
    vis_CPairSlaveNodeIdTran(cp, t);
    EXPECT_EQ(entries(t), (Entries{{3, 0}, {7, 0}}));
    int parent = 0, child = -1;
    vis_IdTranGetEntType(t, &parent, &child);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(child, 0);
    // The master-side translation lists (element, face) pairs, and the entity-type pair changes to
    // 4 and 3.
    vis_CPairFaceIdTran(cp, 1, t);
    EXPECT_EQ(entries(t), (Entries{{2, 2}, {2, 5}}));
    vis_IdTranGetEntType(t, &parent, &child);
    EXPECT_EQ(parent, 4);
    EXPECT_EQ(child, 3);
    // The slave side holds nodes: nothing is done.
    vis_CPairFaceIdTran(cp, 2, t);
    // The translation is left exactly as the previous call filled it.
    EXPECT_EQ(entries(t), (Entries{{2, 2}, {2, 5}}));
    vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(CPairTest, SlaveFacesEnterTheirNodesOnce)
{
    vis_CPairDef(cp, VIS_CPAIR_FACE, VIS_CPAIR_FACE);
    // Faces 3 and 6 of element 1 share the edge of nodes 2 and 6; face 1 of element 2 is
    // element 1's face 2 (nodes 5..8).
    vis_CPairSetSlaveElem(cp, 2, 1);
    // Element 1's faces are entered out of order, 6 before 3.
    vis_CPairSetSlaveElem(cp, 1, 6);
    vis_CPairSetSlaveElem(cp, 1, 3);
    expectNoReport();
    EXPECT_EQ(slave(1), (std::vector<int>{3, 6}));
    EXPECT_EQ(slave(2), std::vector<int>{1});
    int value = 0, elements = 0, entities = 0, largest = 0;
    vis_CPairSlaveNo(cp, 1, &value);
    // Bit 2 for face 3 plus bit 5 for face 6.
    EXPECT_EQ(value, 4 + 32);
    vis_CPairSlaveNum(cp, &elements, &entities);
    EXPECT_EQ(elements, 2);
    // Two elements and three faces in all.
    EXPECT_EQ(entities, 3);
    vis_CPairGetInt2(cp, &largest);
    EXPECT_EQ(largest, 2);
    double area = -1;
    vis_CPairSlaveArea(cp, 1, &area);
    // Face slaves carry no area, so the area reads 0.
    EXPECT_EQ(area, 0.0);

    // The nodes of the faces, each once, read independently from the connectivity.
    std::vector<int> expected;
    // Entity type 3 gives a face's four nodes. Element 2 face 1 gives 5 8 7 6, element 1 face 6
    // gives 2 3 7 6, and face 3 gives 1 2 6 5. The union leaves out node 4.
    for (auto [element, face] : {std::pair<int, int>{2, 1}, {1, 6}, {1, 3}}) {
        int n = 0, nodes[8];
        vis_ConnectElemCon(connect, 3, element, face, &n, nodes);
        ASSERT_EQ(n, 4);
        expected.insert(expected.end(), nodes, nodes + n);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(expected, (std::vector<int>{1, 2, 3, 5, 6, 7, 8}));
    vis_IdTran* t = vis_IdTranBegin();
    vis_CPairSlaveNodeIdTran(cp, t);
    Entries nodes;
    for (int node : expected)
        nodes.emplace_back(node, 0);
    EXPECT_EQ(entries(t), nodes);
    // Sorted by element, then face.
    vis_CPairFaceIdTran(cp, 2, t);
    // The slave-side list comes out sorted even though the faces were entered as (2,1), (1,6),
    // (1,3).
    EXPECT_EQ(entries(t), (Entries{{1, 3}, {1, 6}, {2, 1}}));
    int parent = 0, child = 0;
    vis_IdTranGetEntType(t, &parent, &child);
    // Face entries report child entity type 3 on this side as well.
    EXPECT_EQ(child, 3);
    // No master recorded: an empty translation.
    vis_CPairFaceIdTran(cp, 1, t);
    EXPECT_EQ(t->nument, 0);
    vis_IdTranEnd(t);

    // Edges: the nodes of an edge.
    vis_CPairDef(cp, VIS_CPAIR_EDGE, VIS_CPAIR_EDGE);
    // Edge 12 of element 1; Def has already emptied the face slaves.
    vis_CPairSetSlaveElem(cp, 1, 12);
    t = vis_IdTranBegin();
    vis_CPairSlaveNodeIdTran(cp, t);
    int n = 0, edge[3];
    // Entity type 2 gives an edge's two nodes, and the translation lists them in ascending order.
    vis_ConnectElemCon(connect, 2, 1, 12, &n, edge);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(entries(t), (Entries{{std::min(edge[0], edge[1]), 0}, {std::max(edge[0], edge[1]), 0}}));
    vis_CPairFaceIdTran(cp, 2, t);
    // The slave side lists the single (element, edge) pair.
    EXPECT_EQ(entries(t), (Entries{{1, 12}}));
    vis_IdTranEnd(t);
}

TEST_F(CPairTest, DefEmptiesEverything)
{
    vis_CPairDef(cp, VIS_CPAIR_EDGE, VIS_CPAIR_NODE);
    vis_CPairSetMaster(cp, 1, 12);
    vis_CPairSetSlaveNodedv(cp, 4, 1.0);
    vis_CPairSetValuei(cp, 0, 3);
    vis_CPairSetInt(cp, 9);
    vis_CPairSetType(cp, VIS_CPAIR_COSIM);
    vis_CPairSetName(cp, "Pair");
    // Every kind of state is filled before this Def, so the checks that follow show what it
    // clears.
    vis_CPairDef(cp, VIS_CPAIR_ASURF, VIS_CPAIR_FACE);
    int a = -1, b = -1, flag = -1, id = -1, largest = -1;
    vis_CPairInq(cp, &a, &b);
    EXPECT_EQ(a, VIS_CPAIR_ASURF);
    EXPECT_EQ(b, VIS_CPAIR_FACE);
    vis_CPairMasterNum(cp, &a, &b);
    // Counts are never negative, so a sum of 0 means both are zero.
    EXPECT_EQ(a + b, 0);
    vis_CPairSlaveNum(cp, &a, &b);
    EXPECT_EQ(a + b, 0);
    vis_CPairValueFlag(cp, 0, &flag);
    EXPECT_EQ(flag, 0);
    vis_CPairGetInt(cp, &id);
    EXPECT_EQ(id, 0);
    vis_CPairGetInt2(cp, &largest);
    EXPECT_EQ(largest, 0);
    vis_IdTran* t = vis_IdTranBegin();
    vis_CPairSlaveNodeIdTran(cp, t);
    EXPECT_EQ(t->nument, 0);
    vis_IdTranEnd(t);
    // Type and name are not entities: they stay.
    vis_CPairGetType(cp, &a);
    EXPECT_EQ(a, VIS_CPAIR_COSIM);
    char name[VIS_NAME_SIZE];
    vis_CPairGetName(cp, name);
    EXPECT_STREQ(name, "Pair");
    // An analytic-surface master has no faces to record or list.
    vis_CPairSetMaster(cp, 1, 1);
    // The refusal names the face number passed in.
    expectReport("vis_CPairSetMaster", SYS_ERROR_VALUE, "no= 1");
    t = vis_IdTranBegin();
    vis_CPairFaceIdTran(cp, 1, t);
    EXPECT_EQ(t->nument, 0);
    vis_IdTranEnd(t);
    expectNoReport();
}

TEST_F(CPairTest, ValuesKeepTheirDataTypes)
{
    // Value types 0 to 10. For each type, setting it with the other data type is refused and
    // stores nothing, and the getter of the other data type leaves its output untouched.
    const bool isdouble[11] = {false, true, false, false, true, true, true, false, false, true, false};
    for (int type = 0; type < 11; ++type) {
        int flag = -1, i = -5;
        double d = -5;
        vis_CPairValueFlag(cp, type, &flag);
        EXPECT_EQ(flag, 0);
        if (isdouble[type]) {
            vis_CPairSetValuei(cp, type, 1);
            expectReport("vis_CPairSetValuei", SYS_ERROR_OPERATION,
                         ("Improper data type, type= " + std::to_string(type)).c_str());
            vis_CPairValueDouble(cp, type, &d);
            EXPECT_EQ(d, -5); // not set yet
            vis_CPairSetValued(cp, type, type * 0.5);
            vis_CPairValueDouble(cp, type, &d);
            vis_CPairValueInteger(cp, type, &i);
            EXPECT_EQ(d, type * 0.5);
            // The integer getter leaves i at -5 for a double value.
            EXPECT_EQ(i, -5);
        } else {
            vis_CPairSetValued(cp, type, 1.0);
            expectReport("vis_CPairSetValued", SYS_ERROR_OPERATION,
                         ("Improper data type, type= " + std::to_string(type)).c_str());
            vis_CPairSetValuei(cp, type, type + 100);
            vis_CPairValueInteger(cp, type, &i);
            vis_CPairValueDouble(cp, type, &d);
            EXPECT_EQ(i, type + 100);
            // The double getter leaves d at -5 for an integer value.
            EXPECT_EQ(d, -5);
        }
        vis_CPairValueFlag(cp, type, &flag);
        EXPECT_EQ(flag, 1);
    }
    // The last refused set leaves the object error at SYS_ERROR_OPERATION.
    EXPECT_EQ(vsy_ObjectError(cp), SYS_ERROR_OPERATION);
    expectNoReport();
}

TEST_F(CPairTest, FailuresReportExactly)
{
    vis_CPairDef(cp, VIS_CPAIR_FACE, VIS_CPAIR_NODE);
    // bare gets its sides defined but never a grid function.
    vis_CPair* bare = vis_CPairBegin();
    vis_CPairDef(bare, VIS_CPAIR_FACE, VIS_CPAIR_FACE);
    vis_IdTran* t = vis_IdTranBegin();
    int out = 77;
    double dout = 0;
    // Each entry gives the reporting function, error code and message expected from its call. The
    // four entries that call bare also name it. The cases include indexes outside the two
    // elements, face numbers past 6, slave setters that don't match the slave type, and
    // translation side 3.
    expectFailures({
        {"vis_CPairDef", SYS_ERROR_ENUM, "mastent= 1", [&] { vis_CPairDef(cp, 1, 1); }},
        {"vis_CPairDef", SYS_ERROR_ENUM, "slavent= 4", [&] { vis_CPairDef(cp, 3, 4); }},
        {"vis_CPairSetType", SYS_ERROR_ENUM, "ctype= 3", [&] { vis_CPairSetType(cp, 3); }},
        {"vis_CPairSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2080", [&] { vis_CPairSetObject(cp, 2080, nullptr); }},
        {"vis_CPairSetMaster", SYS_ERROR_VALUE, "index= 0", [&] { vis_CPairSetMaster(cp, 0, 1); }},
        {"vis_CPairSetMaster", SYS_ERROR_VALUE, "index= 3", [&] { vis_CPairSetMaster(cp, 3, 1); }},
        {"vis_CPairSetMaster", SYS_ERROR_VALUE, "no= 0", [&] { vis_CPairSetMaster(cp, 1, 0); }},
        {"vis_CPairSetMaster", SYS_ERROR_VALUE, "no= 7", [&] { vis_CPairSetMaster(cp, 1, 7); }},
        {"vis_CPairSetMaster", SYS_ERROR_NULLOBJECT, "GridFun object", [&] { vis_CPairSetMaster(bare, 1, 1); }, bare},
        {"vis_CPairSetSlaveElem", SYS_ERROR_NULLOBJECT, "GridFun object", [&] { vis_CPairSetSlaveElem(bare, 1, 1); }, bare},
        {"vis_CPairSetSlaveElem", SYS_ERROR_OPERATION, "", [&] { vis_CPairSetSlaveElem(cp, 1, 1); }},
        {"vis_CPairSetSlaveNodedv", SYS_ERROR_VALUE, "index= 0", [&] { vis_CPairSetSlaveNodedv(cp, 0, 1.0); }},
        {"vis_CPairSetSlaveNodedv", SYS_ERROR_OPERATION, "", [&] { vis_CPairSetSlaveNodedv(bare, 1, 1.0); }, bare},
        {"vis_CPairFaceIdTran", SYS_ERROR_ENUM, "", [&] { vis_CPairFaceIdTran(cp, 3, t); }},
        {"vis_CPairFaceIdTran", SYS_ERROR_NULLOBJECT, "GridFun object", [&] { vis_CPairFaceIdTran(bare, 1, t); }, bare},
        {"vis_CPairSetValuei", SYS_ERROR_ENUM, "type= 11", [&] { vis_CPairSetValuei(cp, 11, 1); }},
        {"vis_CPairSetValued", SYS_ERROR_ENUM, "type= -1", [&] { vis_CPairSetValued(cp, -1, 1.0); }},
        {"vis_CPairValueInteger", SYS_ERROR_ENUM, "type= 11", [&] { vis_CPairValueInteger(cp, 11, &out); }},
        {"vis_CPairValueDouble", SYS_ERROR_ENUM, "type= 11", [&] { vis_CPairValueDouble(cp, 11, &dout); }},
        {"vis_CPairValueFlag", SYS_ERROR_ENUM, "type= -2", [&] { vis_CPairValueFlag(cp, -2, &out); }},
    }, cp);
    // None of the refused getters wrote to out.
    EXPECT_EQ(out, 77);
    int a = 0, b = 0;
    vis_CPairInq(cp, &a, &b);
    EXPECT_EQ(a, 3); // the master type was stored before the slave type failed
    EXPECT_EQ(b, VIS_CPAIR_NODE);
    // SetType 3 was refused, so the type is still the one a new pair starts with.
    vis_CPairGetType(cp, &a);
    EXPECT_EQ(a, VIS_CPAIR_CONTACT);
    // No refused call recorded a master or a slave.
    vis_CPairMasterNum(cp, &a, &b);
    EXPECT_EQ(a, 0);
    vis_CPairSlaveNum(cp, &a, &b);
    EXPECT_EQ(a, 0);
    vis_IdTranEnd(t);
    vis_CPairEnd(bare);
}

// A face or edge number above 32 does not fit the mask of an element: refused.
TEST_F(CPairTest, EdgesAbove32AreRefused)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 39, 1);
    std::vector<int> ring;
    // 39 nodes plus a closing repeat of node 1 give the 40 node entries passed to the polygon
    // topology.
    for (int i = 1; i <= 39; ++i) {
        const double x[3] = {static_cast<double>(i), static_cast<double>(i * i % 7), 0.0};
        vis_ConnectSetCoordsdv(c, i, x);
        ring.push_back(i);
    }
    ring.push_back(1);
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_POLYGON, 40, 0, 0);
    vis_ConnectSetElemNode(c, 1, ring.data());
    vis_GridFun* g = vis_GridFunBegin();
    vis_ConnectGridFun(c, g);
    int edges = 0;
    // Entity type 2 counts the polygon's 39 edges.
    vis_ConnectElemNum(c, 2, 1, &edges);
    ASSERT_EQ(edges, 39);
    vis_CPairSetObject(cp, VIS_OBJ_GRIDFUN, g);
    vis_CPairDef(cp, VIS_CPAIR_EDGE, VIS_CPAIR_EDGE);
    // Edge 32 is the last that fits a mask; it sets bit 31.
    vis_CPairSetMaster(cp, 1, 32);
    vis_CPairSetSlaveElem(cp, 1, 32);
    expectNoReport();
    int mask = 0;
    vis_CPairMasterElemNo(cp, 1, &mask);
    // Compared as unsigned, because bit 31 makes the int negative.
    EXPECT_EQ(static_cast<unsigned>(mask), 1u << 31);
    EXPECT_EQ(masterElem(1), std::vector<int>{32});
    // Edge 33 is past the mask on the master side.
    vis_CPairSetMaster(cp, 1, 33);
    expectReport("vis_CPairSetMaster", SYS_ERROR_VALUE, "no= 33");
    // Edge 39 is refused on the slave side as well.
    vis_CPairSetSlaveElem(cp, 1, 39);
    expectReport("vis_CPairSetSlaveElem", SYS_ERROR_VALUE, "no= 39");
    vis_IdTran* t = vis_IdTranBegin();
    vis_CPairSlaveNodeIdTran(cp, t);
    // Edge 32 joins nodes 32 and 33.
    EXPECT_EQ(entries(t), (Entries{{32, 0}, {33, 0}}));
    vis_CPairFaceIdTran(cp, 1, t);
    EXPECT_EQ(entries(t), (Entries{{1, 32}}));
    vis_IdTranEnd(t);
    // The pair is ended here, before g, which it refers to, and cp is nulled before the fixture
    // teardown runs.
    vis_CPairEnd(cp);
    cp = nullptr;
    vis_GridFunEnd(g);
    vis_ConnectEnd(c);
}

TEST_F(CPairTest, AllocationFailures)
{
    // Makes the next allocation fail: Begin returns null and reports a creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_CPairBegin(), nullptr);
    expectReport("CPair", SYS_ERROR_MEMORY, "Creation Failure");
    vis_GridFun* g = gridfun;
    // Under each allocation failure, the lambda records all 12 faces of both elements on both
    // sides, builds both translations, then redefines the pair and sets 12 slave nodes. The two
    // End calls run whether or not creation succeeded.
    EXPECT_TRUE(forEachAllocationFailure([g] {
        vis_CPair* p = vis_CPairBegin();
        vis_IdTran* t = vis_IdTranBegin();
        if (p && t) {
            vis_CPairSetObject(p, VIS_OBJ_GRIDFUN, g);
            vis_CPairDef(p, VIS_CPAIR_FACE, VIS_CPAIR_FACE);
            vis_CPairSetName(p, "p");
            for (int e = 1; e <= 2; ++e) {
                for (int f = 1; f <= 6; ++f) {
                    vis_CPairSetMaster(p, e, f);
                    vis_CPairSetSlaveElem(p, e, f);
                }
            }
            vis_CPairSlaveNodeIdTran(p, t);
            vis_CPairFaceIdTran(p, 1, t);
            vis_CPairDef(p, VIS_CPAIR_FACE, VIS_CPAIR_NODE);
            for (int n = 1; n <= 12; ++n)
                vis_CPairSetSlaveNodedv(p, n, n * 0.5);
        }
        vis_IdTranEnd(t);
        vis_CPairEnd(p);
    }));
}

} // namespace

} // namespace c_pair_test
