/*
 * Exercises the analytic-surface object through its C interface. Each test defines a surface type
 * with vis_ASurfDef, sets shape data, points, segments, facets or NURBS entries, and reads them
 * back. It also checks the exact report that each refused call leaves. The fixture creates one
 * object when the test object is constructed and ends it in TearDown before the base teardown
 * runs. The last test also repeats a full build under every allocation failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/model/objects/vis_ASurf.h"
#include "kit/tests/KitTestSupport.h"

namespace a_surf_test {

namespace {

class ASurfTest : public KitTest
{
protected:
    void TearDown() override
    {
        // The surface is ended before KitTest::TearDown runs, so it is gone before the base class
        // finishes the test.
        vis_ASurfEnd(s);
        KitTest::TearDown();
    }
    // Initialized at fixture construction, before SetUp, so every test starts from a fresh,
    // undefined surface.
    vis_ASurf* s = vis_ASurfBegin();
};

// B and C are unit steps from A along x and y, so a-b and a-c are perpendicular. Passing A twice
// gives coincident points.
const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, 1, 0};

TEST_F(ASurfTest, DefRefusesConeAndOutOfRangeTypes)
{
    // Each of the three values is refused with SYS_ERROR_ENUM. The message carries the number as
    // given, and the object's error stays set after each refusal.
    for (int type : {8, 0, 11}) {
        vis_ASurfDef(s, type);
        expectReport("vis_ASurfDef", SYS_ERROR_ENUM, ("type= " + std::to_string(type)).c_str());
        EXPECT_EQ(vsy_ObjectError(s), SYS_ERROR_ENUM);
    }
    // A valid type is still accepted after the refusals. A sphere has no connectivity, so connect
    // stays null.
    vis_ASurfDef(s, VIS_ASURF_SPHERE);
    EXPECT_EQ(s->connect, nullptr);
    int type = 0;
    vis_ASurfGetType(s, &type);
    EXPECT_EQ(type, VIS_ASURF_SPHERE);
    // Points belong to types with a connectivity only.
    vis_ASurfSetPointdv(s, 1, A);
    expectReport("vis_ASurfSetPointdv", SYS_ERROR_OPERATION, "Invalid type");
}

TEST_F(ASurfTest, ShapeSettersCheckTypeThenDimensionsThenPoints)
{
    vis_ASurfDef(s, VIS_ASURF_SPHERE);
    // A zero radius is refused, and the value is printed in %e style: 0.0 appears as 0.000000e+00.
    vis_ASurfSetSpheredv(s, A, 0.0);
    expectReport("vis_ASurfSetSpheredv", SYS_ERROR_VALUE, "radius= 0.000000e+00");
    const double centre[3] = {1, 2, 3};
    // An accepted sphere returns its centre and radius exactly.
    vis_ASurfSetSpheredv(s, centre, 2.0);
    double got[3] = {}, radius = 0;
    vis_ASurfGetSpheredv(s, got, &radius);
    EXPECT_EQ(std::vector<double>(got, got + 3), std::vector<double>(centre, centre + 3));
    EXPECT_EQ(radius, 2.0);
    // A setter or getter for another shape is refused with SYS_ERROR_OPERATION, and the message
    // names the type it needs.
    vis_ASurfSetPlanedv(s, A, B, C, 1, 1);
    expectReport("vis_ASurfSetPlanedv", SYS_ERROR_OPERATION, "type not PLANE");
    // x holds three points back to back, read through x, x + 3 and x + 6.
    double x[9], l, w, h, r2;
    vis_ASurfGetConedv(s, x, x + 3, x + 6, &l, &r2, &h);
    expectReport("vis_ASurfGetConedv", SYS_ERROR_OPERATION, "type not CONE");

    vis_ASurfDef(s, VIS_ASURF_BOX);
    vis_ASurfSetBoxdv(s, A, A, C, 1.0, 0.0, 1.0); // the width is looked at before the points
    expectReport("vis_ASurfSetBoxdv", SYS_ERROR_VALUE, "width= 0.000000e+00");
    // Once the dimensions are positive, the points are checked; a equal to b is refused first.
    vis_ASurfSetBoxdv(s, A, A, C, 1.0, 2.0, 3.0);
    expectReport("vis_ASurfSetBoxdv", SYS_ERROR_VALUE, "a = b");
    // Next, a equal to c is refused.
    vis_ASurfSetBoxdv(s, A, B, A, 1.0, 2.0, 3.0);
    expectReport("vis_ASurfSetBoxdv", SYS_ERROR_VALUE, "a = c");
    vis_ASurfSetBoxdv(s, A, B, C, 1.0, 2.0, 3.0);
    expectNoReport();
    vis_ASurfGetBoxdv(s, x, x + 3, x + 6, &l, &w, &h);
    // The dimensions come back as 1, 2, 3. x[3] is b's x and x[7] is c's y, both 1, which confirms
    // the stored points.
    EXPECT_EQ(std::vector<double>({l, w, h, x[3], x[7]}), std::vector<double>({1, 2, 3, 1, 1}));

    vis_ASurfDef(s, VIS_ASURF_PLANE);
    const double far[3] = {2, 0, 0};
    // far = (2,0,0) lies on the line through A and B, so a-b is parallel to a-c and the plane is
    // refused.
    vis_ASurfSetPlanedv(s, A, B, far, 1.0, 1.0);
    expectReport("vis_ASurfSetPlanedv", SYS_ERROR_VALUE, "a-b is parallel to a-c");
    vis_ASurfGetPlanedv(s, x, x + 3, x + 6, &l, &w);
    EXPECT_EQ(l, 0.0); // nothing was stored

    vis_ASurfDef(s, VIS_ASURF_SEGMENT_REV);
    // A SEGMENT_REV surface refuses the ruled-segment setter.
    vis_ASurfSetSegmentRuledv(s, A, B, C);
    expectReport("vis_ASurfSetSegmentRuledv", SYS_ERROR_OPERATION, "type not SEGMENT_RULE");
    const float fa[3] = {0, 0, 1}, fb[3] = {1, 0, 1}, fc[3] = {0, 1, 1};
    // The float setter fills the same double data: fc's z of 1 comes back as x[8].
    vis_ASurfSetSegmentRev(s, fa, fb, fc);
    vis_ASurfGetSegmentRevdv(s, x, x + 3, x + 6);
    EXPECT_EQ(x[8], 1.0);
}

TEST_F(ASurfTest, PointsAndSegmentsComeInOrder)
{
    vis_ASurfDef(s, VIS_ASURF_SEGMENT);
    // Point ids must start at 1 and rise by one, so an opening id of 2 is refused.
    vis_ASurfSetPointdv(s, 2, A);
    expectReport("vis_ASurfSetPointdv", SYS_ERROR_VALUE, "id= 2 not in strict ascending order");
    const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (int i = 0; i < 3; ++i)
        vis_ASurfSetPointdv(s, i + 1, p[i]);
    double got[3];
    // got[1] is the y of point 3, (1,1,0).
    vis_ASurfGetPointdv(s, 3, got);
    EXPECT_EQ(got[1], 1.0);
    // Asking for an id past the last stored point is refused as not defined.
    vis_ASurfGetPointdv(s, 4, got);
    expectReport("vis_ASurfGetPointdv", SYS_ERROR_VALUE, "id= 4 not defined");

    const int line[2] = {1, 2}, arc[3] = {1, 2, 3};
    // Segment 1 is type 1 with the two-id line, and segment 2 is type 2 with three ids. Type 4 is
    // refused, so segment 3 is never stored and the count stays at 2.
    vis_ASurfSegSegment(s, 1, 1, line);
    vis_ASurfSegSegment(s, 2, 2, arc);
    vis_ASurfSegSegment(s, 3, 4, arc);
    expectReport("vis_ASurfSegSegment", SYS_ERROR_ENUM, "type= 4");
    int type = 0, ids[3] = {};
    vis_ASurfGetSegment(s, 2, &type, ids);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(std::vector<int>(ids, ids + 3), std::vector<int>({1, 2, 3}));
    vis_ASurfGetSegment(s, 1, &type, ids);
    EXPECT_EQ(type, 1);
    int n = 0;
    vis_ASurfNumSegment(s, &n);
    EXPECT_EQ(n, 2);
    // The segment parameter is a single value per object, returned as set.
    vis_ASurfSetSegmentParam(s, 0.5);
    double param = 0;
    vis_ASurfGetSegmentParam(s, &param);
    EXPECT_EQ(param, 0.5);
}

TEST_F(ASurfTest, FacetsReadBackTheirType)
{
    vis_ASurfDef(s, VIS_ASURF_PLANE);
    const int ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Facets need the FACET type; on a PLANE the call is refused with "Invalid type".
    vis_ASurfSetFacet(s, 1, 1, ids);
    expectReport("vis_ASurfSetFacet", SYS_ERROR_OPERATION, "Invalid type");
    vis_ASurfDef(s, VIS_ASURF_FACET);
    // Facet type 5 is outside the accepted range.
    vis_ASurfSetFacet(s, 1, 5, ids);
    expectReport("vis_ASurfSetFacet", SYS_ERROR_ENUM, "type= 5");
    // Facets 1 to 4 get types 1 to 4 from the same id array. Each returns its own type, and each
    // third id is 3.
    for (int type = 1; type <= 4; ++type)
        vis_ASurfSetFacet(s, type, type, ids);
    expectNoReport();
    for (int type = 1; type <= 4; ++type) {
        int got = 0, out[8] = {};
        vis_ASurfGetFacet(s, type, &got, out);
        EXPECT_EQ(got, type);
        EXPECT_EQ(out[2], 3);
    }
    int got = 0, out[8];
    // Facet 5 was never stored, so reading it is refused.
    vis_ASurfGetFacet(s, 5, &got, out);
    expectReport("vis_ASurfGetFacet", SYS_ERROR_VALUE, "id= 5");
}

TEST_F(ASurfTest, NurbsEntriesShareTheValueAndKnotStores)
{
    vis_ASurfDef(s, VIS_ASURF_NURBS);
    const int ids[6] = {1, 2, 3, 4, 5, 6}, trim[2] = {7, -8};
    const double w[6] = {1, 1, 1, 1, 1, 0.5}, knots[9] = {0, 0, 1, 1, 2, 0, 0, 1, 1};
    // Entry 1 is kind 2 with nu=3, ku=2, nv=2, kv=2, which gives 3*2 = 6 values and (3+2)+(2+2) =
    // 9 knots. Entry 2 is kind 1 with nu=4, ku=3, giving 4 values and 7 knots.
    vis_ASurfSetNURBSdv(s, 1, 2, 3, 2, 2, 2, ids, w, knots, 2, trim);
    const float f2[4] = {2, 3, 4, 5}, fk2[7] = {0, 0, 0, 1, 2, 2, 2};
    vis_ASurfSetNURBS(s, 2, 1, 4, 3, 0, 0, ids, f2, fk2, 0, nullptr);
    expectNoReport();
    // The stores hold both entries together: 6+4 = 10 values and 9+7 = 16 knots.
    EXPECT_EQ(s->nctrl, 10);
    EXPECT_EQ(s->nknot, 16);
    int order = 0;
    vis_ASurfGetNURBSOrder(s, &order);
    // The order read back, 3, equals entry 2's ku, the larger of the two.
    EXPECT_EQ(order, 3);

    int kind, nu, ku, nv, kv, ntrim;
    int gotids[6] = {}, gottrim[2] = {};
    double vals[6] = {}, gotknots[9] = {};
    vis_ASurfGetNURBS(s, 2, &kind, &nu, &ku, &nv, &kv, gotids, vals, gotknots, &ntrim, gottrim);
    // Entry 2 comes back as stored, with its floats widened to doubles.
    EXPECT_EQ(std::vector<int>({kind, nu, ku, nv, kv, ntrim}), std::vector<int>({1, 4, 3, 0, 0, 0}));
    EXPECT_EQ(std::vector<double>(vals, vals + 4), std::vector<double>({2, 3, 4, 5}));
    EXPECT_EQ(std::vector<double>(gotknots, gotknots + 7), std::vector<double>({0, 0, 0, 1, 2, 2, 2}));
    // Entry 1's last weight, fifth knot, trim words and sixth id all come back from the shared
    // stores, so each entry keeps its own offsets.
    vis_ASurfGetNURBS(s, 1, &kind, &nu, &ku, &nv, &kv, gotids, vals, gotknots, &ntrim, gottrim);
    EXPECT_EQ(vals[5], 0.5);
    EXPECT_EQ(gotknots[4], 2.0);
    EXPECT_EQ(std::vector<int>(gottrim, gottrim + 2), std::vector<int>({7, -8}));
    EXPECT_EQ(gotids[5], 6);

    // Ids in order, kinds 1 and 2, sizes that fit.
    vis_ASurfSetNURBSdv(s, 4, 1, 2, 2, 0, 0, ids, w, knots, 0, nullptr);
    // Entry 4 after entry 2 skips id 3 and is refused.
    expectReport("vis_ASurfSetNURBSdv", SYS_ERROR_VALUE, "id= 4 not in strict ascending order");
    // Kind 3 is refused.
    vis_ASurfSetNURBSdv(s, 3, 3, 2, 2, 0, 0, ids, w, knots, 0, nullptr);
    expectReport("vis_ASurfSetNURBSdv", SYS_ERROR_ENUM, "type= 3");
    // Sizes of 100000 by 100000 are refused, and all four sizes appear in the message.
    vis_ASurfSetNURBSdv(s, 3, 2, 100000, 2, 100000, 2, ids, w, knots, 0, nullptr);
    expectReport("vis_ASurfSetNURBSdv", SYS_ERROR_VALUE, "nu= 100000, ku= 2, nv= 100000, kv= 2");
    // None of the refused calls stored entry 3.
    vis_ASurfGetNURBSNum(s, 3, &kind, &nu, &ku, &nv, &kv, &ntrim);
    expectReport("vis_ASurfGetNURBSNum", SYS_ERROR_VALUE, "id= 3");

    // Trim loops by id; a loop never stored is reported.
    const int loop[3] = {1, 2, 3};
    vis_ASurfSetNURBSTrim(s, 1, 3, loop);
    // A trim loop with zero words is still stored, so the trim count becomes 2.
    vis_ASurfSetNURBSTrim(s, 2, 0, nullptr);
    int n = -1, words[3] = {};
    vis_ASurfGetNURBSTrim(s, 1, &n, words);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(words[2], 3);
    vis_ASurfGetNURBSTrimNum(s, 2, &n);
    EXPECT_EQ(n, 0);
    vis_ASurfNumTrim(s, &n);
    EXPECT_EQ(n, 2);
    // Trim 9 was never stored.
    vis_ASurfGetNURBSTrimNum(s, 9, &n);
    expectReport("vis_ASurfGetNURBSTrimNum", SYS_ERROR_VALUE, "id= 9");
}

TEST_F(ASurfTest, DefStartsAfreshAndAllocationFailuresLeaveNothing)
{
    vis_ASurfDef(s, VIS_ASURF_SEGMENT);
    vis_ASurfSetName(s, "a name of more than eighty characters ......................................... cut");
    char name[VIS_NAME_SIZE];
    vis_ASurfGetName(s, name);
    // A name longer than 80 characters is cut to 80.
    EXPECT_EQ(std::string(name).size(), 80u);
    vis_ASurfSetPointdv(s, 1, A);
    // Redefining the surface empties its points and its name.
    vis_ASurfDef(s, VIS_ASURF_NURBS);
    int n = 1;
    vis_ASurfNumPoint(s, &n);
    EXPECT_EQ(n, 0);
    vis_ASurfGetName(s, name);
    EXPECT_STREQ(name, "");

    // Begin, Def, the point, the NURBS entry and the trim loop each allocate. If Begin itself
    // returns null, the lambda stops because there is no object to end.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_ASurf* t = vis_ASurfBegin();
        if (!t)
            return;
        vis_ASurfDef(t, VIS_ASURF_NURBS);
        const int ids[2] = {1, 2};
        const double p[3] = {0, 0, 0}, w[2] = {1, 1}, k[4] = {0, 0, 1, 1};
        vis_ASurfSetPointdv(t, 1, p);
        vis_ASurfSetNURBSdv(t, 1, 1, 2, 2, 0, 0, ids, w, k, 0, nullptr);
        vis_ASurfSetNURBSTrim(t, 1, 2, ids);
        vis_ASurfEnd(t);
    }));
    // Reports from the failed runs are cleared before the test ends.
    clearReports();
}

} // namespace

} // namespace a_surf_test
