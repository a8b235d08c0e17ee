#include <gtest/gtest.h>

#include <vector>

#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/objects/vis_ElemChk.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestSupport.h"

namespace elem_chk_test {

namespace {

class KitElemChkTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        c = vis_ConnectBegin();
        vis_ConnectPre(c, 4);
        g = vis_GridFunBegin();
        vis_ConnectGridFun(c, g);
        check = vis_ElemChkBegin();
        vis_ElemChkSetObject(check, 2070, g);
        state = vis_StateBegin();
        vis_StatePre(state, 4);
        group = vis_GroupBegin();
    }
    void TearDown() override
    {
        vis_GroupEnd(group);
        vis_StateEnd(state);
        vis_ElemChkEnd(check);
        vis_GridFunEnd(g);
        vis_ConnectEnd(c);
        KitTest::TearDown();
    }
    void node(int id, double x, double y, double z)
    {
        const double p[3] = {x, y, z};
        vis_ConnectSetCoordsdv(c, id, p);
    }
    void element(int e, int shape, int maxi, const std::vector<int>& nodes)
    {
        vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, nodes.data());
    }
    // A face group over the elements defined, with these (element, face) flags.
    void faces(const std::vector<std::pair<int, int>>& flags)
    {
        int numnode = 0, numelem = 0;
        vis_ConnectInq(c, &numnode, &numelem);
        vis_GroupDef(group, numelem, 4, 3);
        for (const auto& f : flags)
            vis_GroupSetEntFlag(group, f.first, f.second, 1);
    }
    std::vector<double> weights()
    {
        int nument = 0, parent = 0, child = 0, datatype = -1;
        vis_StateInq(state, &nument, &parent, &child, &datatype);
        EXPECT_EQ(parent, 1);
        EXPECT_EQ(datatype, VIS_SCALAR);
        std::vector<double> w(static_cast<std::size_t>(nument));
        for (int n = 1; n <= nument; ++n)
            vis_StateDatadv(state, 1, &n, &w[static_cast<std::size_t>(n - 1)]);
        return w;
    }
    // Two unit squares side by side in the plane z = 0 (nodes 1..6), a line (element 3)
    // along their shared edge.
    void twoSquares()
    {
        node(1, 0, 0, 0), node(2, 1, 0, 0), node(3, 2, 0, 0);
        node(4, 0, 1, 0), node(5, 1, 1, 0), node(6, 2, 1, 0);
        element(1, VIS_SHAPE_QUAD, 0, {1, 2, 5, 4});
        element(2, VIS_SHAPE_QUAD, 0, {2, 3, 6, 5});
        element(3, VIS_SHAPE_LINE, 0, {2, 5});
    }
    vis_Connect* c = nullptr;
    vis_GridFun* g = nullptr;
    vis_ElemChk* check = nullptr;
    vis_State* state = nullptr;
    vis_Group* group = nullptr;
};

TEST_F(KitElemChkTest, FaceWeightsOfSquares)
{
    twoSquares();
    // One unit square: every corner 1/4 (the nodal rule's points at the corners, weight
    // factors 1, area factor 1/4).
    faces({{1, 1}});
    vis_ElemChkFaceWeight(check, group, state);
    expectNoReport();
    EXPECT_EQ(weights(), (std::vector<double>{0.25, 0.25, 0, 0.25, 0.25, 0}));
    // Both squares (and the line, which has no face to weigh): the shared nodes take both
    // contributions; the state is defined anew, not added to.
    faces({{1, 1}, {2, 1}, {3, 1}});
    vis_ElemChkFaceWeight(check, group, state);
    expectNoReport();
    EXPECT_EQ(weights(), (std::vector<double>{0.25, 0.5, 0.25, 0.25, 0.5, 0.25}));
    // A face number the element does not have adds nothing.
    faces({{2, 2}});
    vis_ElemChkFaceWeight(check, group, state);
    EXPECT_EQ(weights(), std::vector<double>(6, 0.0));
    EXPECT_EQ(check->ierr, 0);
}

TEST_F(KitElemChkTest, FaceWeightsOfCurvedAndSolidFaces)
{
    // A 6-node triangle (legs 2 and 1, area 1): the nodal rule of order 2 weighs its corners
    // with 0; its midside nodes share the area. Face 6 of a unit cube (top, nodes 9..12 of
    // the hexahedron's own numbering here 5..8): 1/4 each.
    node(1, 0, 0, 0), node(2, 2, 0, 0), node(3, 0, 1, 0);
    node(4, 1, 0, 0), node(5, 1, 0.5, 0), node(6, 0, 0.5, 0);
    element(1, VIS_SHAPE_TRI, 3, {1, 2, 3, 4, 5, 6});
    const double cube[8][3] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {0, 0, 6}, {1, 0, 6}, {1, 1, 6}, {0, 1, 6}};
    for (int i = 0; i < 8; ++i)
        node(7 + i, cube[i][0], cube[i][1], cube[i][2]);
    element(2, VIS_SHAPE_HEX, 0, {7, 8, 9, 10, 11, 12, 13, 14});
    int top = 0;
    for (int f = 1; f <= 6; ++f) {
        int n = 0, list[8];
        vis_ConnectElemCon(c, 3, 2, f, &n, list);
        if (n == 4 && list[0] >= 11 && list[1] >= 11 && list[2] >= 11 && list[3] >= 11)
            top = f;
    }
    ASSERT_NE(top, 0);
    faces({{1, 1}, {2, top}});
    vis_ElemChkFaceWeight(check, group, state);
    expectNoReport();
    const std::vector<double> w = weights();
    ASSERT_EQ(w.size(), 14u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w[static_cast<std::size_t>(i)], 0) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(w[static_cast<std::size_t>(i)], 1.0 / 3, 1e-15) << i;
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(w[static_cast<std::size_t>(i)], 0) << i;
    for (int i = 10; i < 14; ++i)
        EXPECT_NEAR(w[static_cast<std::size_t>(i)], 0.25, 1e-15) << i;
}

TEST_F(KitElemChkTest, FailuresLeaveTheStateAlone)
{
    twoSquares();
    vis_StateDef(state, 2, 1, 0, VIS_VECTOR);
    vis_Group* other = vis_GroupBegin();
    vis_GroupDef(other, 2, 4, 3); // two elements where the mesh has three
    vis_ElemChk* bare = vis_ElemChkBegin();
    faces({{1, 1}});
    expectFailures(
        {
            {"vis_ElemChkFaceWeight", SYS_ERROR_NULLOBJECT, "GridFun object",
             [&] { vis_ElemChkFaceWeight(bare, group, state); }, bare},
            {"vis_ElemChkFaceWeight", SYS_ERROR_NULLOBJECT, "Group object",
             [&] { vis_ElemChkFaceWeight(check, nullptr, state); }},
            {"vis_ElemChkFaceWeight", SYS_ERROR_VALUE, "Group object", [&] { vis_ElemChkFaceWeight(check, other, state); }},
            {"vis_ElemChkFaceWeight", SYS_ERROR_NULLOBJECT, "State object",
             [&] { vis_ElemChkFaceWeight(check, group, nullptr); }},
            {"vis_ElemChkSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2080",
             [&] { vis_ElemChkSetObject(check, 2080, c); }},
        },
        check);
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    EXPECT_EQ(nument, 2);
    EXPECT_EQ(datatype, VIS_VECTOR);
    // A node group is no face group either.
    vis_GroupDef(other, 3, 4, 0);
    vis_ElemChkFaceWeight(check, other, state);
    expectReport("vis_ElemChkFaceWeight", SYS_ERROR_VALUE, "Group object");
    vis_GroupEnd(other);
    vis_ElemChkEnd(bare);

    failAllocation(1);
    EXPECT_EQ(vis_ElemChkBegin(), nullptr);
    expectReport("ElemChk", SYS_ERROR_MEMORY, "Creation Failure");
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vis_State* fresh = vis_StateBegin();
        if (fresh)
            vis_ElemChkFaceWeight(check, group, fresh);
        vis_StateEnd(fresh);
    }));
    clearReports();
}

} // namespace

} // namespace elem_chk_test
