// The shared builders of the Nastran libraries on a connectivity of the test's own: nodes
// and their associations, elements with their reductions and associations, coordinate
// systems, connector patches and single-point constraints; and the element geometry
// records: their builders, the passes that resolve them and the values of their datasets.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/tests/KitTestSupport.h"

namespace nastran_build_test {

namespace {

enum { kCHEXA = 0, kCQUAD4 = 3, kCBAR = 5, kCELAS2 = 9, kCQUAD8 = 21, kCQUAD = 27, kCBUSH = 59 };

class NastranBuildTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_connect = vis_ConnectBegin();
        m_systems = vsy_HashTableBegin();
        vis_ConnectDef(m_connect, 0, 0);
    }
    void TearDown() override
    {
        for (vsy_Concat* list : {m_offsets, m_orients, m_thick, m_matorients})
            if (list)
                vsy_ConcatEnd(list);
        vsy_HashTableForEach(m_systems, [](void* cs) { vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs)); });
        vsy_HashTableEnd(m_systems);
        vis_ConnectEnd(m_connect);
        KitTest::TearDown();
    }

    // Node `index` with id 100 + index at x.
    void node(int index, double x, double y, double z, int cd = -1)
    {
        const double p[3] = {x, y, z};
        vdm_NASFil_AddNode(m_connect, index, VDM_NASFIL_GRIDPOINT, 100 + index, 0, p, cd, 0, 0);
    }
    // Element `index` of the code with the node indices.
    void element(int index, int code, int pid, int shape, int maxi, std::vector<int> nodes)
    {
        nodes.resize(27, 0);
        vdm_NASFil_DefElem(m_connect, index, code, 1000 + index, 0, pid, shape, maxi, 0, 0, nodes.data());
    }
    int elemAssoc(int type, int index)
    {
        int value = -999;
        vis_ConnectElemAssoc(m_connect, type, 1, &index, &value);
        return value;
    }
    int nodeAssoc(int type, int index)
    {
        int value = -999;
        vis_ConnectNodeAssoc(m_connect, type, 1, &index, &value);
        return value;
    }
    std::vector<int> topology(int index)
    {
        std::vector<int> t(4);
        vis_ConnectTopology(m_connect, index, &t[0], &t[1], &t[2], &t[3]);
        return t;
    }
    std::vector<int> nodes(int index)
    {
        int n = 0;
        std::vector<int> list(64);
        vis_ConnectElemNode(m_connect, index, &n, list.data());
        list.resize(static_cast<std::size_t>(n));
        return list;
    }
    // One value per element node, or three floats per element, of a filler.
    std::vector<double> perElementNode(int id, vis_EProp* property = nullptr, int useproperty = 0)
    {
        std::int64_t total = 0;
        vis_ConnectLngElemNode(m_connect, &total);
        std::vector<double> values(static_cast<std::size_t>(total), -1.0);
        vsy_HashTable* props = vsy_HashTableBegin();
        if (property)
            vsy_HashTableInsert(props, 7, property);
        vdm_NASFil_GetShellThick(m_thick, m_connect, props, useproperty, id, values.data(), total);
        vsy_HashTableEnd(props);
        return values;
    }

    vis_Connect* m_connect = nullptr;
    vsy_HashTable* m_systems = nullptr;
    vsy_Concat* m_offsets = nullptr;
    vsy_Concat* m_orients = nullptr;
    vsy_Concat* m_thick = nullptr;
    vsy_Concat* m_matorients = nullptr;
};

TEST_F(NastranBuildTest, NodesCarryTheirTypeIdsAndSystems)
{
    const double p[3] = {1.0, 2.0, 3.0};
    // Without a location system, a displacement system of -1 or a superelement nothing of
    // theirs is stored.
    vdm_NASFil_AddNode(m_connect, 1, VDM_NASFIL_GRIDPOINT, 11, 0, p, -1, 0, 0);
    // A scalar point given a location is placed at the origin.
    vdm_NASFil_AddNode(m_connect, 2, VDM_NASFIL_SCALARPOINT, 12, 0, p, -1, 0, 0);
    for (int type : std::initializer_list<int>{VIS_ASSOC_CSYS, VDM_NASFIL_ASSOC_CREFID, VDM_NASFIL_ASSOC_SPCFLAGS, VIS_ASSOC_PART}) {
        int any = -1;
        vis_ConnectAnyNodeAssoc(m_connect, type, &any);
        EXPECT_EQ(any, 0) << type;
    }
    vdm_NASFil_AddNode(m_connect, 3, VDM_NASFIL_GRIDPOINT, 13, 5, p, 0, 123, 7);
    double x[9];
    const int all[3] = {1, 2, 3};
    vis_ConnectCoordsdv(m_connect, 3, all, x);
    EXPECT_EQ(std::vector<double>(x, x + 9), (std::vector<double>{1, 2, 3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_CLASS, 1), 1);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_CLASS, 2), 2);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, 2), 12);
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_CREFID, 3), 5);
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_SPCFLAGS, 3), 123);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_PART, 3), 7);
    // CD 0 is stored.
    int any = 0;
    vis_ConnectAnyNodeAssoc(m_connect, VIS_ASSOC_CSYS, &any);
    EXPECT_EQ(any, 1);
    expectNoReport();
}

// Missing midside nodes: none missing keeps the element, all missing makes it linear, some
// missing are dropped and their edges flagged; a 9-node solid quadrilateral without its
// centre becomes the 8-node one with its corners first.
TEST_F(NastranBuildTest, QuadraticElementsLoseTheirMissingMidsideNodes)
{
    const struct
    {
        const char* what;
        int code, shape, maxi, maxj;
        std::vector<int> given;
        std::vector<int> topology, nodes;
    } cases[] = {
        {"CQUAD8 whole", kCQUAD8, 3, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CQUAD8 corners", kCQUAD8, 3, 3, 0, {1, 2, 3, 4}, {3, 2, 0, 0}, {1, 2, 3, 4}},
        {"CQUAD8 third edge blank", kCQUAD8, 3, 3, 0, {1, 2, 3, 4, 5, 6, 0, 8}, {3, 3, 1 << 18, 0},
         {1, 2, 3, 4, 5, 6, 8}},
        // Lattice rows 1 5 2 / 8 0 6 / 4 7 3: corners, then the midsides in edge order.
        {"CQUAD without centre", kCQUAD, 3, 3, 3, {1, 5, 2, 8, 0, 6, 4, 7, 3}, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CQUAD lattice", kCQUAD, 3, 3, 3, {1, 5, 2, 8, 9, 6, 4, 7, 3}, {3, 3, 3, 0}, {1, 5, 2, 8, 9, 6, 4, 7, 3}},
        {"CHEXA corners", kCHEXA, 7, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // A grounded spring: its second end missing, a point on the first.
        {"CELAS2 grounded", kCELAS2, 1, 0, 0, {0, 9}, {0, 1, 0, 0}, {9}},
    };
    for (int k = 1; k <= 9; ++k)
        node(k, k, 0, 0);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> list = c.given;
        list.resize(27, 0);
        vdm_NASFil_DefElem(m_connect, ++index, c.code, 50, 0, 0, c.shape, c.maxi, c.maxj, 0, list.data());
        EXPECT_EQ(topology(index), c.topology);
        EXPECT_EQ(nodes(index), c.nodes);
    }
    expectNoReport();
}

TEST_F(NastranBuildTest, ElementsCarryTheirRowsAssociations)
{
    node(1, 0, 0, 0);
    // A CHEXA (system code 0) has no system, without a property its part is 0.
    element(2, kCHEXA, 0, 7, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    for (int type : std::initializer_list<int>{VIS_ASSOC_CSYS, VIS_ASSOC_PROPERTY, VIS_ASSOC_MATERIAL}) {
        int any = -1;
        vis_ConnectAnyElemAssoc(m_connect, type, &any);
        EXPECT_EQ(any, 0) << type;
    }
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 2), 1);
    element(1, kCQUAD4, 7, 3, 2, {1, 2, 3, 4});
    int mid[27] = {1, 2, 0};
    vdm_NASFil_DefElem(m_connect, 3, 25, 1003, 9, 0, 2, 3, 0, 0, mid); // CTRIAX6 with a material
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 1), 1001);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 1), 7);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 1), 7);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_CODE, 1), kCQUAD4);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 1), 2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 1), -5);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_MATERIAL, 1), 0);
    // The card name, four characters an int in memory order.
    int name[3] = {elemAssoc(VDM_NASFIL_ASSOC_NAMEA, 1), elemAssoc(VDM_NASFIL_ASSOC_NAMEB, 1), 0};
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "CQUAD4  ");
    EXPECT_EQ(elemAssoc(VIS_ASSOC_MATERIAL, 3), 9);
    EXPECT_EQ(topology(3), (std::vector<int>{2, 2, 0, 0}));
    // A code outside the table defines nothing.
    int none[4] = {1, 1, 1, 1};
    vdm_NASFil_DefElem(m_connect, 4, 148, 1, 0, 0, 3, 2, 0, 0, none);
    int numnode = 0, numelem = 0;
    vis_ConnectInq(m_connect, &numnode, &numelem);
    EXPECT_EQ(numelem, 3);
    expectNoReport();
}

TEST_F(NastranBuildTest, CoordinateSystemsDefinedAgainReplaceTheirDefinition)
{
    const double a[3] = {1, 2, 3}, b[3] = {1, 2, 4}, c[3] = {2, 2, 3};
    ASSERT_EQ(vdm_NASFil_DefCORD2(m_systems, 5, 1, a, b, c, 0), 0);
    void* first = nullptr;
    vsy_HashTableLookup(m_systems, 5, &first);
    // The second card of the id: cylindrical, its origin elsewhere, the same object.
    const double a2[3] = {0, 0, 10}, b2[3] = {0, 0, 11}, c2[3] = {1, 0, 3};
    ASSERT_EQ(vdm_NASFil_DefCORD2(m_systems, 5, 2, a2, b2, c2, 0), 0);
    void* second = nullptr;
    vsy_HashTableLookup(m_systems, 5, &second);
    EXPECT_EQ(first, second);
    int count = 0;
    EXPECT_EQ(vsy_HashTableCount(m_systems, &count), 1);
    auto* cs = static_cast<vis_CoordSys*>(second);
    EXPECT_EQ(cs->type, 2);
    int resolved = 0;
    vis_CoordSysResolve(cs, &resolved);
    ASSERT_EQ(resolved, 1);
    // (r, theta, z) = (2, 90, 1) is 2 along y from the axis, 1 above the origin.
    const double local[3] = {2, 90, 1};
    double global[3];
    vis_CoordSysConvert(cs, local, global);
    EXPECT_NEAR(global[0], 0.0, 1e-12);
    EXPECT_NEAR(global[1], 2.0, 1e-12);
    EXPECT_NEAR(global[2], 11.0, 1e-12);
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ASSERT_EQ(vdm_NASFil_DefCoordSysMatrix(m_systems, 6, 1, a, cosines), 0);
    EXPECT_EQ(vdm_NASFil_DefCORD1(m_systems, 7, 4, 1, 2, 3), 0);
    EXPECT_EQ(vsy_HashTableCount(m_systems, &count), 3);
    expectNoReport();
}

TEST_F(NastranBuildTest, ConnectorPatchesAndSinglePointConstraints)
{
    node(1, 0, 0, 0);
    element(1, kCBUSH, 0, 1, 0, {1, 1});
    vdm_NASFil_SetWeld(m_connect, 1, 3, 2, 2, 0, 101, 0);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDATOPO, 1), (3 << 28) + (2 << 16));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDBTOPO, 1), 2 << 28);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_ENDACONN, 1), 101);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_ENDBCONN, 1), 0);

    vis_IdTran* ids = vis_IdTranBegin();
    vis_IdTranSetId(ids, 1, 11);
    vis_IdTranSetId(ids, 2, 12);
    const struct
    {
        int analysis, id, component;
        std::vector<int> tags;
    } cases[] = {
        {1, 11, 0, {1, 2, 3, 4, 5, 6}}, {1, 12, 135, {1, 3, 5}},  {1, 99, 123, {}}, // no such node
        {2, 11, 12, {7}},               {2, 12, 0, {7}},          {2, 11, 23, {}},
        {0, 12, 4, {4}},                {3, 11, 123, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.analysis) + " " + std::to_string(c.component));
        vis_RCase* rcase = vis_RCaseBegin();
        vdm_NASFil_AddSPC(ids, c.analysis, c.id, c.component, 2, 0.5, rcase);
        int count = 0, tags[31];
        vis_RCaseSPCTags(rcase, &count, tags);
        EXPECT_EQ(std::vector<int>(tags, tags + count), c.tags);
        if (count > 0) {
            int type = 0, master = 0, node = c.id - 10;
            double value = 0.0;
            vis_RCaseSPCdv(rcase, node, c.tags[0], &type, &value, &master);
            EXPECT_EQ(type, 2);
            EXPECT_EQ(value, 0.5);
        }
        vis_RCaseEnd(rcase);
    }
    vis_IdTranEnd(ids);
    expectNoReport();
}

// Offsets: only non-zero bar offsets are kept; a bush's offset follows its spring location
// along its axis; beam offsets turn with their nodes' displacement systems.
TEST_F(NastranBuildTest, OffsetRecordsAndTheirVectors)
{
    node(1, 0, 0, 0, 5);
    node(2, 4, 0, 0);
    element(1, kCBAR, 0, 1, 0, {1, 2});
    element(2, kCBUSH, 0, 1, 0, {1, 2});
    element(3, kCBAR, 0, 1, 0, {2, 1});
    const double zero[3] = {0, 0, 0}, wa[3] = {0, 0, 1}, wb[3] = {0, 1, 0};
    EXPECT_EQ(vdm_NASFil_AddBeamOffsets(&m_offsets, 1, zero, zero), 0);
    EXPECT_EQ(m_offsets, nullptr) << "no record of zero offsets";
    EXPECT_EQ(vdm_NASFil_AddBushOffset(&m_offsets, 2, -1, 0.25, zero), 0);
    EXPECT_EQ(vdm_NASFil_AddBeamOffsets(&m_offsets, 3, wa, wb), 0);
    // System 5: x' = global y, y' = -x, z' = z.
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ASSERT_EQ(vdm_NASFil_DefCoordSysMatrix(m_systems, 5, 1, zero, cosines), 0);
    vdm_NASFil_ResolveOffsets(m_offsets, m_connect, m_systems);
    std::int64_t total = 0;
    vis_ConnectLngElemNode(m_connect, &total);
    std::vector<double> v(static_cast<std::size_t>(3 * total), 0.0);
    vdm_NASFil_GetOffsetVectors(m_offsets, m_connect, v.data(), 3 * total);
    EXPECT_EQ(v, (std::vector<double>{0, 0, 0, 0, 0, 0,     // the bar without offsets
                                      1, 0, 0, -3, 0, 0,    // the bush: S d and (S - 1) d
                                      0, 0, 1, -1, 0, 0})); // end B at node 1 turned by system 5
    expectNoReport();
}

TEST_F(NastranBuildTest, OrientationRecordsAndTheirVectors)
{
    node(1, 0, 0, 0, 5);
    node(2, 1, 0, 0);
    node(17, 3, 4, 5);
    for (int e = 1; e <= 4; ++e)
        element(e, kCBAR, 0, 1, 0, {1, 2});
    const double zero[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    // By node 17 (its id 117): system -2 and the orientation node.
    ASSERT_EQ(vdm_NASFil_SetBeamOrient(&m_orients, m_connect, 1, 117, zero, 0), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 1), -2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_ORIENTNODE, 1), 117);
    // By a vector at a node with displacement system 5; by a system; nothing at all.
    ASSERT_EQ(vdm_NASFil_SetBeamOrient(&m_orients, m_connect, 2, 0, x, 0), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 2), -4);
    ASSERT_EQ(vdm_NASFil_SetBeamOrient(&m_orients, m_connect, 3, 0, x, 8), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 3), 8);
    ASSERT_EQ(vdm_NASFil_SetBeamOrient(&m_orients, m_connect, 4, 0, zero, 0), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 4), 0);
    // The element lists' node ids become indices: the orientation node's too.
    vis_ConnectSetElemAssoc(m_connect, VIS_ASSOC_ORIENTNODE, 1, 17);
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ASSERT_EQ(vdm_NASFil_DefCoordSysMatrix(m_systems, 5, 1, zero, cosines), 0);
    vdm_NASFil_ResolveBeamOrient(m_orients, m_connect, m_systems);
    std::vector<float> v(12, -1.0f);
    vdm_NASFil_GetOrientVectors(m_orients, m_connect, v.data(), 12);
    EXPECT_EQ(v, (std::vector<float>{3, 4, 5, 0, 1, 0, -1, -1, -1, -1, -1, -1}));
    expectNoReport();
}

// Corner thicknesses: the card's, or the shell property's where the card has none (or the
// property wins); fibre distances the property's or half the thickness; offsets; midside
// values from the corners.
TEST_F(NastranBuildTest, ShellThicknessFibresAndOffsets)
{
    node(1, 0, 0, 0);
    element(1, kCQUAD4, 7, 3, 2, {1, 1, 1, 1});
    element(2, kCQUAD4, 7, 3, 2, {1, 1, 1, 1});
    element(3, kCQUAD8, 7, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1});
    const double t1[4] = {0.2, 0, 0, 0}, blank[4] = {0, 0, 0, 0}, corners[4] = {1, 2, 3, 4};
    ASSERT_EQ(vdm_NASFil_AddShellThick(&m_thick, 1, 0, t1, 0.0), 0);
    ASSERT_EQ(vdm_NASFil_AddShellThick(&m_thick, 2, 0, blank, 0.5), 0);
    ASSERT_EQ(vdm_NASFil_AddShellThick(&m_thick, 3, 0, corners, 0.0), 0);
    vis_EProp* pshell = vis_EPropBegin();
    vis_EPropDef(pshell, 2);
    vis_EPropSetValued(pshell, 7, 0.3);
    const std::vector<double> quad8 = {1, 2, 3, 4, 1.5, 2.5, 3.5, 2.5};
    auto expected = [&](std::vector<double> first, std::vector<double> second, std::vector<double> third) {
        first.insert(first.end(), second.begin(), second.end());
        first.insert(first.end(), third.begin(), third.end());
        return first;
    };
    auto times = [](std::vector<double> v, double f) {
        for (double& x : v)
            x *= f;
        return v;
    };
    const std::vector<double> a(4, 0.2), b(4, 0.3);
    EXPECT_EQ(perElementNode(1050), expected(a, std::vector<double>(4, 0.0), quad8)) << "no property";
    EXPECT_EQ(perElementNode(1050, pshell), expected(a, b, quad8));
    EXPECT_EQ(perElementNode(1050, pshell, 1), expected(b, b, std::vector<double>(8, 0.3))) << "the property wins";
    EXPECT_EQ(perElementNode(1053, pshell), expected(times(a, -0.5), times(b, -0.5), times(quad8, -0.5)));
    EXPECT_EQ(perElementNode(1054, pshell), expected(times(a, 0.5), times(b, 0.5), times(quad8, 0.5)));
    vis_EPropSetValued(pshell, 12, -0.15);
    EXPECT_EQ(perElementNode(1053, pshell), std::vector<double>(16, -0.15));
    EXPECT_EQ(perElementNode(1055), expected(std::vector<double>(4, 0.0), std::vector<double>(4, 0.5),
                                             std::vector<double>(8, 0.0)));
    EXPECT_EQ(perElementNode(1051), std::vector<double>(16, -1.0)) << "not a thickness dataset";
    // A property that is no shell leaves the elements without a card thickness alone.
    vis_EPropDef(pshell, 1);
    vis_EPropSetValued(pshell, 7, 0.3);
    EXPECT_EQ(perElementNode(1050, pshell), expected(a, std::vector<double>(4, -1.0), quad8));
    vis_EPropEnd(pshell);
    expectNoReport();
}

// Material systems: a shell's angle to the system's x axis about its normal; an angle on
// its own; a solid's direction in the plane of its first nodes.
TEST_F(NastranBuildTest, MaterialOrientationRecordsAndTheirAngles)
{
    node(1, 0, 0, 0);
    node(2, 0, 1, 0);
    node(3, -1, 1, 0);
    node(4, -1, 0, 0);
    node(5, 0, 0, 1);
    element(1, kCQUAD4, 7, 3, 2, {1, 2, 3, 4});
    element(2, kCQUAD4, 7, 3, 2, {1, 2, 3, 4});
    element(3, kCQUAD4, 7, 3, 2, {1, 2, 3, 4});
    element(4, kCHEXA, 7, 7, 3, {1, 4, 5, 1, 1, 1, 1, 1});
    ASSERT_EQ(vdm_NASFil_SetMatOrient(&m_matorients, m_connect, 1, 0, 0.0), 0);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_MATFLAG, 1), 1);
    ASSERT_EQ(vdm_NASFil_SetMatOrient(&m_matorients, m_connect, 2, -1, 30.0), 0);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_MATSYS, 2), -26);
    // Neither system nor angle: the associations, and nothing to resolve.
    ASSERT_EQ(vdm_NASFil_SetMatOrient(&m_matorients, m_connect, 3, -1, 0.0), 0);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_MATSYS, 3), -26);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_MATFLAG, 3), 1);
    // The solid's first nodes lie in the plane y = 0.
    ASSERT_EQ(vdm_NASFil_SetMatOrient(&m_matorients, m_connect, 4, -1, 90.0), 0);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_MATSYS, 4), -4);
    std::vector<float> angles(4, -1.0f);
    vdm_NASFil_ResolveMatOrient(m_matorients, m_connect, m_systems, angles.data());
    // x along global y, normal (0, 0, 1): the global x axis lies 90 degrees clockwise.
    EXPECT_EQ(angles, (std::vector<float>{270.0f, 30.0f, -1.0f, 90.0f}));
    std::vector<float> v(12, -1.0f);
    vdm_NASFil_GetOrientVectors(m_matorients, m_connect, v.data(), 12);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 6), (std::vector<float>{270, 0, 0, 30, 0, 0}));
    EXPECT_EQ(std::vector<float>(v.begin() + 6, v.begin() + 9), (std::vector<float>{-1, -1, -1}));
    EXPECT_NEAR(v[9], 0.0f, 1e-6f);
    EXPECT_EQ(v[10], 0.0f);
    EXPECT_NEAR(v[11], -1.0f, 1e-6f);
    expectNoReport();
}

TEST_F(NastranBuildTest, RecordListsFailWithoutMemory)
{
    node(1, 0, 0, 0);
    element(1, kCQUAD4, 7, 3, 2, {1, 1, 1, 1});
    const double t[4] = {1, 1, 1, 1};
    failAllocation(1);
    EXPECT_EQ(vdm_NASFil_AddShellThick(&m_thick, 1, 0, t, 0.0), SYS_ERROR_MEMORY);
    EXPECT_EQ(m_thick, nullptr);
    clearReports();
    failAllocation(2);
    EXPECT_EQ(vdm_NASFil_AddShellThick(&m_thick, 1, 0, t, 0.0), SYS_ERROR_MEMORY);
    clearReports();
    failAllocation(0);
    EXPECT_EQ(vdm_NASFil_AddShellThick(&m_thick, 1, 0, t, 0.0), SYS_ERROR_MEMORY) << "no record is lost unnoticed";
    expectNoReport();
}

} // namespace

} // namespace nastran_build_test
