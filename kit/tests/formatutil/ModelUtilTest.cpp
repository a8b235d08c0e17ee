/*
 * Tests the model utilities that link datasets to companion objects and prepare a connectivity
 * read with user ids. Covered are the companion name of a complex dataset, the Link.Section and
 * Link.Index lookups in dictionaries, and resolving coordinate systems against mesh nodes. Also
 * covered are converting local nodal coordinates to global ones, mapping element node ids to
 * indices, translating ids through another id table, and finding or making load and restraint
 * cases in hash tables. One fixture collects datasets and ends them at teardown. The other builds
 * a connectivity, grid function, id translation and system table for each test and ends them in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/tests/KitTestSupport.h"

namespace model_util_test {

namespace {

// Every dataset made through dataset() is ended in TearDown, so the tests never end datasets
// themselves.
class KitDatasetLinkTest : public KitTest
{
protected:
    void TearDown() override
    {
        for (vdm_Dataset* ds : datasets)
            vdm_DatasetEnd(ds);
        KitTest::TearDown();
    }
    vdm_Dataset* dataset(const char* name, int columns = 4)
    {
        vdm_Dataset* ds = vdm_DatasetBegin();
        datasets.push_back(ds);
        vdm_DatasetDef(ds, name, columns, 1, columns, 2);
        return ds;
    }
    // The attribute length counts the terminating zero of the value.
    static void text(vdm_Dataset* ds, const char* name, const char* value)
    {
        vdm_Attribute* att = vdm_AttributeBegin();
        vdm_AttributeDef(att, name, static_cast<int>(std::strlen(value)) + 1, VDM_ATT_TEXT);
        vdm_AttributeSetValuec(att, value);
        vdm_DatasetAddAttribute(ds, att);
    }
    std::vector<vdm_Dataset*> datasets;
};

TEST_F(KitDatasetLinkTest, CompanionNameOfAComplexDataset)
{
    // Each case pairs a dataset name with its expected companion name. The cases show an "I"
    // component inserted after the first component, or after the second one when the name starts
    // with HIST., with bracketed text kept whole. An empty expectation means no companion.
    const struct
    {
        std::string name, hist;
    } cases[] = {
        {"D.N", "D.I.N"},
        {"HIST.S.EL", "HIST.S.I.EL"},
        {"S.[Von Mises].E", "S.[Von Mises].I.E"},
        {"S.[A.B].SEC.TOP.EL:2", "S.[A.B].I.SEC.TOP.EL:2"},
        {"D.N:3", "D.I.N:3"},
        {"NOPOINT", ""},
        {"HIST.NOPOINT", "HIST."},
        {"S.[Unclosed.E", ""},
        {"S.[Closed]", ""},
    };
    for (const auto& c : cases) {
        char name[VDM_DATASET_NAME];
        // Filling the buffer with '?' first shows that a terminated string is written even when
        // there is no companion.
        std::memset(name, '?', sizeof name);
        vdm_DatasetNameHist(dataset(c.name.c_str()), name);
        EXPECT_EQ(std::string(name), c.hist) << c.name;
    }
    char name[VDM_DATASET_NAME] = "?";
    // A dataset that was never defined has no name; it must give an empty result and no report.
    vdm_Dataset* unnamed = vdm_DatasetBegin();
    datasets.push_back(unnamed);
    vdm_DatasetNameHist(unnamed, name);
    EXPECT_STREQ(name, "");
    expectNoReport();
}

TEST_F(KitDatasetLinkTest, LinkSectionAndLinkIndex)
{
    // Both dictionaries map the same section name to different objects, so the two results can be
    // told apart.
    vsy_Dictionary* first = vsy_DictionaryBegin();
    vsy_Dictionary* second = vsy_DictionaryBegin();
    int a = 1, b = 2;
    vsy_DictionaryInsert(first, "SEC.1", &a);
    vsy_DictionaryInsert(second, "SEC.1", &b);

    // kind follows the child type (element nodes of faces are element nodes too)
    const struct
    {
        const char* name;
        int kind;
    } kinds[] = {{"S.E", 0}, {"S.EL", 2}, {"S.EIP", 3}, {"S.EFN", 2}, {"S.N", 0}};
    for (const auto& k : kinds) {
        vdm_Dataset* ds = dataset(k.name);
        text(ds, "Link.Section", "SEC.1");
        // The outputs start at values the routine must overwrite: kind 7 and null pointers.
        int kind = 7;
        void* object = nullptr;
        void* other = nullptr;
        vdm_DatasetGetLinkSection(ds, first, &kind, &object, second, &other);
        EXPECT_EQ(kind, k.kind) << k.name;
        EXPECT_EQ(object, &a);
        EXPECT_EQ(other, &b);
    }
    // object starts non-null so that clearing on a missing section is visible; the second
    // dictionary may be null.
    void* object = &a;
    int kind = 5;
    vdm_Dataset* missing = dataset("S.EL");
    text(missing, "Link.Section", "SEC.9");
    vdm_DatasetGetLinkSection(missing, first, &kind, &object, nullptr, nullptr);
    EXPECT_EQ(object, nullptr);
    object = &a;
    // Without a Link.Section attribute the object is still cleared, but kind is still taken from
    // the name S.EL.
    vdm_DatasetGetLinkSection(dataset("S.EL"), first, &kind, &object, nullptr, nullptr);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(kind, 2);

    // Link.Index: the linked translation and its entries with an id
    vis_IdTran* ids = vis_IdTranBegin();
    vis_IdTranSetId(ids, 1, 10);
    vis_IdTranSetId(ids, 3, 30);
    vsy_DictionaryInsert(first, "INDX.T", ids);
    vdm_Dataset* linked = dataset("S.E", 9);
    text(linked, "Link.Index", "INDX.T");
    int count = -1;
    vis_IdTran* found = nullptr;
    vdm_DatasetGetLinkIndex(linked, first, &count, &found);
    EXPECT_EQ(found, ids);
    EXPECT_EQ(count, 2);
    // When the named translation is not in the dictionary, found is cleared and count falls back
    // to the column count given to dataset(), 9 here.
    vdm_Dataset* dangling = dataset("S.E", 9);
    text(dangling, "Link.Index", "OTHER.T");
    found = ids;
    vdm_DatasetGetLinkIndex(dangling, first, &count, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(count, 9);
    // A dataset with no Link.Index attribute gets the same fallback, 6 here.
    vdm_DatasetGetLinkIndex(dataset("S.E", 6), first, &count, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(count, 6);

    vis_IdTranEnd(ids);
    vsy_DictionaryEnd(first);
    vsy_DictionaryEnd(second);
    expectNoReport();
}

// A connectivity of user-id nodes, with its grid functions and node id translation.
class KitModelUtilTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        connect = vis_ConnectBegin();
        gridfun = vis_GridFunBegin();
        idtran = vis_IdTranBegin();
        table = vsy_HashTableBegin();
    }
    // Systems are ended before the table that holds them, and the base TearDown runs last.
    void TearDown() override
    {
        for (vis_CoordSys* cs : systems)
            vis_CoordSysEnd(cs);
        vsy_HashTableEnd(table);
        vis_IdTranEnd(idtran);
        vis_GridFunEnd(gridfun);
        vis_ConnectEnd(connect);
        KitTest::TearDown();
    }
    // Node index i gets the user id and coordinates, given in the system (0 global).
    void node(int i, int id, double x, double y, double z, int system = 0)
    {
        const double xyz[3] = {x, y, z};
        vis_ConnectSetCoordsdv(connect, i, xyz);
        // Global nodes (system 0) get no association, so only local nodes carry a system id.
        if (system != 0)
            vis_ConnectSetNodeAssoc(connect, 9, i, system);
        vis_IdTranSetId(idtran, i, id);
    }
    // Stores the system in the table under its id and points it back at the table, so systems can
    // find one another by id.
    vis_CoordSys* system(int id)
    {
        vis_CoordSys* cs = vis_CoordSysBegin();
        systems.push_back(cs);
        vis_CoordSysSetId(cs, id);
        vis_CoordSysSetObject(cs, VIS_OBJ_HASHTABLE, table);
        vsy_HashTableInsert(table, id, cs);
        return cs;
    }
    std::vector<double> coords(int i)
    {
        std::vector<double> x(3);
        // Reads the coordinates of the single node index i.
        vis_ConnectCoordsdv(connect, 1, &i, x.data());
        return x;
    }
    static void expectNear(const std::vector<double>& got, const std::vector<double>& want)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-12) << "component " << k;
    }
    vis_Connect* connect = nullptr;
    vis_GridFun* gridfun = nullptr;
    vis_IdTran* idtran = nullptr;
    vsy_HashTable* table = nullptr;
    std::vector<vis_CoordSys*> systems;
};

TEST_F(KitModelUtilTest, ResolveCoordinateSystemsOverTheMesh)
{
    vis_ConnectDef(connect, 4, 0);
    node(1, 101, 1, 1, 0);
    node(2, 102, 1, 1, 5); // on the local z axis of system 7
    node(3, 103, 2, 1, 0);
    node(4, 104, 1, 2, 0, 7); // given in system 7
    // Attaches the grid function so the resolver can reach the mesh nodes through it.
    vis_ConnectGridFun(connect, gridfun);
    int status = -1;
    // With an empty table there is nothing to resolve: the result is 0 and status is 0.
    EXPECT_EQ(vdm_ConnectResolveCoordSys(table, idtran, gridfun, &status), 0);
    EXPECT_EQ(status, 0);

    // 7 by nodes; 8 by points given in 7; 9 by vectors
    vis_CoordSysDef(system(7), 1);
    vis_CoordSysSetNodes(systems.back(), 2, 101, 102, 103);
    const double points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    vis_CoordSysDef(system(8), 1);
    vis_CoordSysSetCoordsdv(systems.back(), 0, points, 7);
    vis_CoordSysDef(system(9), 1);
    // The result follows the number of systems in the table: 3 here and 4 below, once system 10 or
    // the null entry is added. Status 0 means every system resolved.
    EXPECT_EQ(vdm_ConnectResolveCoordSys(table, idtran, gridfun, &status), 3);
    EXPECT_EQ(status, 0);
    double origin[3], cosines[9];
    // systems[1] is system 8. Its origin point (0,0,0) is given in system 7, whose origin is node
    // 101 at (1,1,0), so system 8 resolves to origin (1,1).
    vis_CoordSysGetOriginVectorsdv(systems[1], origin, cosines);
    EXPECT_NEAR(origin[0], 1, 1e-12);
    EXPECT_NEAR(origin[1], 1, 1e-12);
    expectNoReport();

    // a system over a node the mesh does not have stays unresolved: no progress
    vis_CoordSysDef(system(10), 1);
    vis_CoordSysSetNodes(systems.back(), 0, 101, 999, 103);
    EXPECT_EQ(vdm_ConnectResolveCoordSys(table, idtran, gridfun, &status), 4);
    EXPECT_EQ(status, 2);
    // The unresolved system leaves reports, which are cleared before the next step.
    clearReports();

    // a null system in the table yields fewer systems than its count
    vsy_HashTableRemove(table, 10);
    vsy_HashTableInsert(table, 11, nullptr);
    EXPECT_EQ(vdm_ConnectResolveCoordSys(table, idtran, gridfun, &status), 4);
    EXPECT_EQ(status, 1);
}

TEST_F(KitModelUtilTest, CoordinatesInLocalSystemsBecomeGlobal)
{
    vis_ConnectDef(connect, 4, 0);
    node(1, 1, 1, 2, 3);
    node(2, 2, 2, 90, 4, 5); // cylindrical (r, theta, z) of system 5
    node(3, 3, 7, 8, 9, 6);  // no system 6 in the table
    node(4, 4, 1, 0, 0, 5);
    vis_CoordSys* cs = system(5);
    vis_CoordSysDef(cs, 2);
    const double origin[3] = {10, 0, 0}, cosines[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
    vdm_ConnectCoordToGlobal(connect, table);
    expectNear(coords(1), {1, 2, 3});
    // Node 2: r 2 at theta 90 degrees is (0,2); adding origin (10,0,0) and z 4 gives (10,2,4).
    // Node 4: r 1 at 0 degrees gives (11,0,0).
    expectNear(coords(2), {10, 2, 4});
    // Node 3 names a system that is not in the table, so it keeps its coordinates and no report is
    // made.
    expectNear(coords(3), {7, 8, 9});
    expectNear(coords(4), {11, 0, 0});
    expectNoReport();
}

TEST_F(KitModelUtilTest, ElementNodeIdsBecomeIndices)
{
    vis_ConnectDef(connect, 4, 3);
    for (int i = 1; i <= 4; ++i)
        node(i, 100 + i, i, 0, 0);
    const int tri[3] = {101, 103, 104}, line[2] = {104, 102}, bad[3] = {101, 555, -3};
    vis_ConnectSetTopology(connect, 1, 2, 0, 0, 0);
    vis_ConnectSetElemNode(connect, 1, tri);
    vis_ConnectSetTopology(connect, 2, 1, 0, 0, 0);
    vis_ConnectSetElemNode(connect, 2, line);
    // Associations that hold node ids are mapped too: orientation node 103 becomes index 3, and
    // end connection 999, which no node has, becomes 0 without an error.
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_ORIENTNODE, 2, 103);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_ENDACONN, 2, 999);
    int elem = -1, nodeid = -1;
    // elem and nodeid both 0 mean that every element node id was found.
    vdm_ConnectMapNodeIds(connect, idtran, &elem, &nodeid);
    EXPECT_EQ(elem, 0);
    EXPECT_EQ(nodeid, 0);
    int n = 0, nodes[3];
    vis_ConnectElemNode(connect, 1, &n, nodes);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{1, 3, 4}));
    vis_ConnectElemNode(connect, 2, &n, nodes);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{4, 2}));
    int e = 2, value = -1;
    // e is a one-entry list of element indices to query.
    vis_ConnectElemAssoc(connect, VIS_ASSOC_ORIENTNODE, 1, &e, &value);
    EXPECT_EQ(value, 3);
    vis_ConnectElemAssoc(connect, VIS_ASSOC_ENDACONN, 1, &e, &value);
    EXPECT_EQ(value, 0);

    // the first element with an unknown id or an id of 0 or below is given
    vis_ConnectSetTopology(connect, 3, 2, 0, 0, 0);
    vis_ConnectSetElemNode(connect, 3, bad);
    // Element 1 is set to ids again because the first call turned its ids into indices.
    vis_ConnectSetElemNode(connect, 1, tri);
    vdm_ConnectMapNodeIds(connect, idtran, &elem, &nodeid);
    EXPECT_EQ(elem, 2); // it holds indices 4 and 2 now, unknown as ids
    EXPECT_EQ(nodeid, 4);
    // Element 3 is still processed after the failing element: its known id 101 becomes 1, while
    // 555 and -3 stay as given.
    vis_ConnectElemNode(connect, 3, &n, nodes);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{1, 555, -3}));
    clearReports();
}

TEST_F(KitModelUtilTest, IdsBecomeIndicesOfAnotherTranslation)
{
    // idtran maps index i to id 10 * i.
    for (int i = 1; i <= 3; ++i)
        vis_IdTranSetId(idtran, i, 10 * i);
    vis_IdTran* ids = vis_IdTranBegin();
    const int list[4] = {30, 0, 10, 77};
    for (int i = 0; i < 4; ++i)
        vis_IdTranSetId(ids, i + 1, list[i]);
    // Each id in ids is replaced by its index in idtran: 30 becomes 3 and 10 becomes 1, while 0
    // and the unknown 77 both become 0.
    vdm_IdTranToIndex(ids, idtran);
    std::vector<int> got(4);
    for (int i = 0; i < 4; ++i)
        vis_IdTranGetId(ids, i + 1, &got[i]);
    EXPECT_EQ(got, (std::vector<int>{3, 0, 1, 0}));
    vis_IdTranEnd(ids);
    expectNoReport();
}

} // namespace

namespace {

// Cases found or made in their tables: a new load case with the grid functions attached;
// an existing case handed back; a case the table cannot take is not kept.
TEST_F(KitModelUtilTest, CasesFoundOrMadeInTheirTables)
{
    vsy_HashTable* loads = vsy_HashTableBegin();
    vsy_HashTable* restraints = vsy_HashTableBegin();
    vis_GridFun* gf = vis_GridFunBegin();
    vis_LCase* lc = nullptr;
    // Key 4 is new, so a load case is made with gf attached and stored under key 4.
    vdm_HashGetLCase(loads, gf, 4, &lc);
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->gridfun, gf);
    vis_LCase* again = nullptr;
    // The same key returns the stored case instead of making another one.
    vdm_HashGetLCase(loads, nullptr, 4, &again);
    EXPECT_EQ(again, lc);
    vis_RCase* rc = nullptr;
    // Restraint cases take any int key, negative ones included, and are stored in the table.
    vdm_HashGetRCase(restraints, -2, &rc);
    void* held = nullptr;
    vsy_HashTableLookup(restraints, -2, &held);
    EXPECT_EQ(held, rc);
    expectNoReport();
    // Without memory for the case or for the table's growth, nothing is kept.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vis_LCase* made = nullptr;
        vdm_HashGetLCase(loads, gf, 9, &made);
        void* kept = nullptr;
        vsy_HashTableLookup(loads, 9, &kept);
        EXPECT_EQ(kept, made);
    }, [&] {
        void* kept = nullptr;
        vsy_HashTableLookup(loads, 9, &kept);
        vis_LCaseEnd(static_cast<vis_LCase*>(kept));
        vsy_HashTableRemove(loads, 9);
        clearReports();
    }));
    // The test ends the cases itself, before ending the tables that held them.
    vis_LCaseEnd(lc);
    vis_RCaseEnd(rc);
    vsy_HashTableEnd(loads);
    vsy_HashTableEnd(restraints);
    vis_GridFunEnd(gf);
}

} // namespace

} // namespace model_util_test
