/*
 * Tests the vis_TCurve object: its defaults, evaluation through four factors and an extrapolation
 * parameter, sorting of points with their values, component-wise setting, the reports for bad
 * input, merging several curves onto the union of their abscissae, and allocation failures. The
 * fixture owns c and every curve made by curve(), ending them all in TearDown, so tests never end
 * those curves themselves. Point indices given to the getters and setters are 1-based, and each
 * point's values lie next to each other in the y arrays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/model/objects/vis_TCurve.h"
#include "kit/tests/KitTestSupport.h"

namespace t_curve_test {

namespace {

class KitTCurveTest : public KitTest
{
protected:
    // Ends c and every curve kept in others before the base teardown runs.
    void TearDown() override
    {
        vis_TCurveEnd(c);
        for (vis_TCurve* o : others)
            vis_TCurveEnd(o);
        KitTest::TearDown();
    }
    // A curve of one value per point through the given points.
    vis_TCurve* curve(std::vector<double> x, std::vector<double> y, int nval = 1)
    {
        vis_TCurve* o = vis_TCurveBegin();
        // Type 0 is the piecewise-linear type a new curve starts with; y holds nval values per
        // point, point by point, e.g. {0, 100, 10, 200} with nval 2 gives (0, 100) at x[0] and
        // (10, 200) at x[1].
        vis_TCurveDef(o, 0, nval);
        vis_TCurveSetPWLineardv(o, static_cast<int>(x.size()), x.data(), y.data());
        // Kept so TearDown ends it.
        others.push_back(o);
        return o;
    }
    static double at(vis_TCurve* o, double x)
    {
        // Stays -999 when there is nothing to evaluate.
        double y = -999;
        vis_TCurveEvaldv(o, 1, &x, &y);
        return y;
    }
    static std::vector<double> abscissae(vis_TCurve* o)
    {
        int n = 0;
        vis_TCurveNumPts(o, &n);
        std::vector<int> pts;
        // Point indices run from 1 to n; with no points the getter is not called.
        for (int p = 1; p <= n; ++p)
            pts.push_back(p);
        std::vector<double> x(n);
        if (n > 0)
            vis_TCurveIndepdv(o, n, pts.data(), x.data());
        return x;
    }
    static std::vector<double> values(vis_TCurve* o)
    {
        int n = 0, type = 0, nval = 0;
        vis_TCurveNumPts(o, &n);
        vis_TCurveInq(o, &type, &nval);
        std::vector<int> pts;
        for (int p = 1; p <= n; ++p)
            pts.push_back(p);
        // n * nval values, laid out point by point.
        std::vector<double> y(static_cast<std::size_t>(n) * nval);
        if (n > 0)
            vis_TCurveDepdv(o, n, pts.data(), y.data());
        return y;
    }
    vis_TCurve* c = vis_TCurveBegin();
    std::vector<vis_TCurve*> others;
};

TEST_F(KitTCurveTest, NewCurveIsAnEmptyPiecewiseLinearCurve)
{
    // Each output starts at -1 so every field read shows it was written.
    int type = -1, nval = -1, n = -1, extrap = -1, kind = -1, id = -1;
    vis_TCurveInq(c, &type, &nval);
    vis_TCurveNumPts(c, &n);
    vis_TCurveGetParami(c, 2, &extrap);
    vis_TCurveGetParami(c, 3, &kind);
    vis_TCurveGetId(c, &id);
    // Type 0, one value per point, no points, parameter 2 (extrapolation) 1, parameter 3 0 and id
    // 0.
    EXPECT_EQ(std::vector<int>({type, nval, n, extrap, kind, id}), std::vector<int>({0, 1, 0, 1, 0, 0}));
    double f[4];
    for (int k = 0; k < 4; ++k)
        vis_TCurveGetFactord(c, k + 1, &f[k]);
    // The defaults 1, 0, 1, 0 leave the curve unchanged under the formula traced in the next test.
    EXPECT_EQ(std::vector<double>(f, f + 4), std::vector<double>({1, 0, 1, 0}));
    // Prefilled with x to show the getter writes an empty name.
    char name[VIS_NAME_SIZE] = "x";
    vis_TCurveGetName(c, name);
    EXPECT_STREQ(name, "");
    // Nothing to evaluate: the output stays.
    EXPECT_EQ(at(c, 1.0), -999.0);

    vis_TCurveSetId(c, 17);
    vis_TCurveGetId(c, &id);
    EXPECT_EQ(id, 17);
    const std::string longName(90, 'A');
    vis_TCurveSetName(c, longName.c_str());
    vis_TCurveGetName(c, name);
    // Names keep at most 80 characters.
    EXPECT_EQ(std::string(name), std::string(80, 'A'));
    expectNoReport();
}

// Points (0, 0), (1, 10) as the flag and the four factors change what they give.
TEST_F(KitTCurveTest, EvaluationWithFactorsAndExtrapolation)
{
    vis_TCurve* line = curve({0, 1}, {0, 10});
    // Each case evaluates f1 * (y(u) - f2) at u = (x - f4) / f3, with extrapolation 1 continuing
    // the end segments and 0 holding the end values; e.g. {0, 3, 1, 2, 1, 9}: u = 4 lies past 1,
    // so y = 10 and 3 * (10 - 1) = 27.
    struct Case
    {
        int extrap;
        double f1, f2, f3, f4, x, expected;
    } cases[] = {
        {1, 1, 0, 1, 0, 0.5, 5},   {1, 1, 0, 1, 0, 2, 20},   {0, 1, 0, 1, 0, 2, 10},
        {1, 1, 0, 1, 0, -1, -10},  {0, 1, 0, 1, 0, -1, 0},   {1, 1, 0, 1, 0, 1, 10},
        // f((x - 1) / 2): x = 2 reads the curve at 0.5.
        {1, 1, 0, 2, 1, 2, 5},     {1, 1, 0, 2, 1, 5, 20},
        // 3 (y - 1).
        {1, 3, 1, 1, 0, 0.5, 12},  {0, 3, 1, 2, 1, 9, 27},
    };
    for (const Case& k : cases) {
        vis_TCurveSetParami(line, 2, k.extrap);
        vis_TCurveSetFactord(line, 1, k.f1);
        vis_TCurveSetFactord(line, 2, k.f2);
        vis_TCurveSetFactord(line, 3, k.f3);
        vis_TCurveSetFactord(line, 4, k.f4);
        EXPECT_DOUBLE_EQ(at(line, k.x), k.expected) << "x " << k.x << " extrap " << k.extrap << " f " << k.f1
                                                     << " " << k.f2 << " " << k.f3 << " " << k.f4;
    }

    // Several abscissae at once, two values per point.
    vis_TCurve* two = curve({0, 1}, {0, 100, 10, 200}, 2);
    const double xs[3] = {0.5, 2, -1};
    double ys[6];
    vis_TCurveEvaldv(two, 3, xs, ys);
    // Values come back point by point: x = -1 extrapolates both columns, to -10 and 0.
    EXPECT_EQ(std::vector<double>(ys, ys + 6), std::vector<double>({5, 150, 20, 300, -10, 0}));

    // One point: its value (scaled and shifted) everywhere.
    vis_TCurve* one = curve({3}, {7});
    // f2 = 1 and f1 = 2 give 2 * (7 - 1) = 12; f4 only moves the abscissa, which a single point
    // ignores.
    vis_TCurveSetFactord(one, 2, 1);
    vis_TCurveSetFactord(one, 1, 2);
    vis_TCurveSetFactord(one, 4, 100);
    for (double x : {-1e9, 3.0, 1e9})
        EXPECT_EQ(at(one, x), 12.0);
    expectNoReport();
}

TEST_F(KitTCurveTest, SharedAbscissaeAndZeroLengthSegments)
{
    // At the shared abscissa 1 the earlier point's value; just above it the segment that
    // starts at the later one.
    vis_TCurve* step = curve({0, 1, 1, 2}, {0, 10, 20, 30});
    EXPECT_EQ(at(step, 1.0), 10.0);
    // 1.5 lies on the segment from (1, 20) to (2, 30), which gives 25.
    EXPECT_DOUBLE_EQ(at(step, 1.5), 25.0);
    EXPECT_DOUBLE_EQ(at(step, 0.5), 5.0);
    // A zero-length segment gives its first point's value, also when extrapolating along it.
    vis_TCurve* flat = curve({0, 0, 1}, {5, 7, 9});
    EXPECT_EQ(at(flat, 0.0), 5.0);
    // Below 0 the zero-length first segment gives no slope, so its first point's 5 is returned.
    EXPECT_EQ(at(flat, -1.0), 5.0);
    vis_TCurve* dot = curve({4, 4}, {1, 2});
    EXPECT_EQ(at(dot, 5.0), 1.0);
    EXPECT_EQ(at(dot, 3.0), 1.0);
}

TEST_F(KitTCurveTest, PointsAreSortedByAbscissaWithTheirValues)
{
    vis_TCurveDef(c, 0, 2);
    const double x[3] = {2, 0, 1};
    const double y[6] = {20, 200, 0, 0, 10, 100};
    // x {2, 0, 1} is sorted and each point's two values move with it.
    vis_TCurveSetPWLineardv(c, 3, x, y);
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 1, 2}));
    EXPECT_EQ(values(c), std::vector<double>({0, 0, 10, 100, 20, 200}));

    // From floats, and point by point in a chosen order.
    const float fx[3] = {1.5f, -1, 0};
    const float fy[6] = {3, 4, 1, 2, 5, 6};
    vis_TCurveSetPWLinear(c, 3, fx, fy);
    EXPECT_EQ(abscissae(c), std::vector<double>({-1, 0, 1.5}));
    EXPECT_EQ(values(c), std::vector<double>({1, 2, 5, 6, 3, 4}));
    const int pts[2] = {3, 1};
    float fxs[2], fys[4];
    // pts {3, 1} reads the third point and then the first, in that order.
    vis_TCurveIndep(c, 2, pts, fxs);
    vis_TCurveDep(c, 2, pts, fys);
    EXPECT_EQ(std::vector<float>(fxs, fxs + 2), std::vector<float>({1.5f, -1}));
    EXPECT_EQ(std::vector<float>(fys, fys + 4), std::vector<float>({3, 4, 1, 2}));
    const double set[4] = {7, 8, 9, 10};
    // The first two values go to point 3 and the next two to point 1.
    vis_TCurveSetDepdv(c, 2, pts, set);
    EXPECT_EQ(values(c), std::vector<double>({9, 10, 5, 6, 7, 8}));

    // Component by component: the abscissae keep the order given, and the curve is read in
    // that order (the first point from the second on at or beyond the abscissa).
    const float cx[4] = {0, 5, 1, 2}, c1[4] = {0, 0, 10, 20}, c2[2] = {-1, -2};
    // Component 0 sets four abscissae without sorting and zeroes all values; components 1 and 2
    // then set each point's first and second value, the latter only for the first two points.
    vis_TCurveSetCompPWLinear(c, 4, 0, cx);
    EXPECT_EQ(values(c), std::vector<double>(8, 0.0));
    vis_TCurveSetCompPWLinear(c, 4, 1, c1);
    vis_TCurveSetCompPWLinear(c, 2, 2, c2);
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 5, 1, 2}));
    EXPECT_EQ(values(c), std::vector<double>({0, -1, 0, -2, 10, 0, 20, 0}));
    double y2[2];
    const double u = 1.5;
    // The points are read in stored order, so 1.5 falls between x = 0 and x = 5, both holding a
    // first value of 0.
    vis_TCurveEvaldv(c, 1, &u, y2);
    EXPECT_EQ(y2[0], 0.0); // on the segment from 0 to 5
    expectNoReport();

    // A definition leaves no points.
    vis_TCurveDef(c, 0, 1);
    int n = -1;
    vis_TCurveNumPts(c, &n);
    EXPECT_EQ(n, 0);
}

TEST_F(KitTCurveTest, TablesAndFunctionTypesHaveNoPointsToWorkOn)
{
    vis_TCurveDef(c, 2, 3);
    int type = 0, nval = 0, n = -5;
    vis_TCurveInq(c, &type, &nval);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(nval, 3);
    vis_TCurveNumPts(c, &n);
    // Type 2 has no points, so the count and the abscissa outputs keep their prior values, with no
    // report.
    EXPECT_EQ(n, -5);
    const int pts[1] = {1};
    double x = -7;
    vis_TCurveIndepdv(c, 1, pts, &x);
    vis_TCurveIndepdv(c, 0, pts, &x);
    EXPECT_EQ(x, -7.0);
    expectNoReport();
}

TEST_F(KitTCurveTest, FailuresReportTheirTexts)
{
    // Only types 0 to 2 are accepted.
    vis_TCurveDef(c, 3, 1);
    expectReport("vis_TCurveDef", SYS_ERROR_ENUM, "type= 3");
    vis_TCurveDef(c, 1, 0);
    expectReport("vis_TCurveDef", SYS_ERROR_VALUE, "nval= 0");
    int type = 0, nval = 0;
    vis_TCurveInq(c, &type, &nval);
    EXPECT_EQ(type, 1); // the type is kept, the values per point not
    EXPECT_EQ(nval, 1);
    // The refused nval's code stays on the object.
    EXPECT_EQ(vsy_ObjectError(c), SYS_ERROR_VALUE);

    vis_TCurveDef(c, 0, 2);
    const double x[2] = {0, 1}, y[4] = {1, 2, 3, 4};
    vis_TCurveSetPWLineardv(c, 0, x, y);
    expectReport("vis_TCurveSetPWLineardv", SYS_ERROR_VALUE, "npts= 0");
    // A negative count is reported before the null arrays are touched.
    vis_TCurveSetPWLinear(c, -2, nullptr, nullptr);
    expectReport("vis_TCurveSetPWLinear", SYS_ERROR_VALUE, "npts= -2");
    const float f[3] = {0, 1, 2};
    vis_TCurveSetCompPWLinear(c, 0, 0, f);
    expectReport("vis_TCurveSetCompPWLinear", SYS_ERROR_VALUE, "npts= 0");
    // Component indices run from 0 to nval, here 2.
    vis_TCurveSetCompPWLinear(c, 2, 3, f);
    expectReport("vis_TCurveSetCompPWLinear", SYS_ERROR_VALUE, "ival= 3");
    vis_TCurveSetCompPWLinear(c, 2, -1, f);
    expectReport("vis_TCurveSetCompPWLinear", SYS_ERROR_VALUE, "ival= -1");
    // A component is never written past the points the abscissae made.
    vis_TCurveSetCompPWLinear(c, 2, 0, f);
    // Only two points exist after the abscissae, so three values are refused and every value stays
    // 0.
    vis_TCurveSetCompPWLinear(c, 3, 1, f);
    expectReport("vis_TCurveSetCompPWLinear", SYS_ERROR_VALUE, "npts= 3");
    EXPECT_EQ(values(c), std::vector<double>(4, 0.0));

    // Point operations report without keeping the code; the points before a bad one are done.
    vis_TCurveSetPWLineardv(c, 2, x, y);
    vsy_ObjectError(c);
    const int pts[3] = {2, 9, 1};
    double got[3] = {-1, -1, -1};
    // pts {2, 9, 1}: point 2 is read, point 9 is reported with its position, and the third entry
    // is left at -1.
    vis_TCurveIndepdv(c, 3, pts, got);
    expectReport("vis_TCurveIndepdv", SYS_ERROR_VALUE, "pts[1]= 9");
    EXPECT_EQ(std::vector<double>(got, got + 3), std::vector<double>({1, -1, -1}));
    vis_TCurveDepdv(c, 0, pts, got);
    expectReport("vis_TCurveDepdv", SYS_ERROR_VALUE, "npts= 0");
    const int zero[1] = {0};
    vis_TCurveSetDepdv(c, 1, zero, y);
    expectReport("vis_TCurveSetDepdv", SYS_ERROR_VALUE, "pts[0]= 0");
    // The bad index is reported before the null output is written to.
    vis_TCurveDep(c, 1, pts + 1, nullptr);
    expectReport("vis_TCurveDep", SYS_ERROR_VALUE, "pts[0]= 9");
    vis_TCurveIndep(c, -1, pts, nullptr);
    expectReport("vis_TCurveIndep", SYS_ERROR_VALUE, "npts= -1");
    EXPECT_EQ(vsy_ObjectError(c), 0);

    // Factor 3 divides the abscissa, so 0 is refused and 1 is kept.
    vis_TCurveSetFactord(c, 3, 0.0);
    expectReport("vis_TCurveSetFactord", SYS_ERROR_VALUE, "type= 3");
    double factor = 0;
    vis_TCurveGetFactord(c, 3, &factor);
    EXPECT_EQ(factor, 1.0);
    vis_TCurveSetFactord(c, 5, 1.0);
    expectReport("vis_TCurveSetFactord", SYS_ERROR_ENUM, "type= 5");
    vis_TCurveGetFactord(c, 0, &factor);
    expectReport("vis_TCurveGetFactord", SYS_ERROR_ENUM, "type= 0");
    // Parameter 1 is refused for setting and 4 for reading.
    vis_TCurveSetParami(c, 1, 0);
    expectReport("vis_TCurveSetParami", SYS_ERROR_ENUM, "type= 1");
    int value = 0;
    vis_TCurveGetParami(c, 4, &value);
    expectReport("vis_TCurveGetParami", SYS_ERROR_ENUM, "type= 4");
    // Unlike the point operations, these refusals keep their code.
    EXPECT_EQ(vsy_ObjectError(c), SYS_ERROR_ENUM);
}

// Curve A (points 0, 1) and curve B (points 0.5, 2) merged: every abscissa of both, each
// holding A's value then B's, B's own factors and flag applied.
TEST_F(KitTCurveTest, MergeEvaluatesEveryCurveOnTheUnionOfAbscissae)
{
    vis_TCurve* a = curve({0, 1}, {0, 10});
    vis_TCurve* b = curve({0.5, 2}, {100, 250});
    vis_TCurveDef(c, 0, 2);
    vis_TCurve* ab[2] = {a, b};
    // The target's values per point must equal the sum of the merged curves', here 1 + 1.
    vis_TCurveMerge(c, 2, ab);
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 0.5, 1, 2}));
    // B at 0 extrapolates from (0.5, 100) and (2, 250) to 50, and A at 2 extrapolates to 20.
    EXPECT_EQ(values(c), std::vector<double>({0, 50, 5, 100, 10, 150, 20, 250}));

    vis_TCurveSetParami(b, 2, 0);
    vis_TCurveSetFactord(b, 1, 2.0);
    vis_TCurveMerge(c, 2, ab);
    // With B's extrapolation off and f1 = 2, B at 0 holds 100 and doubles to 200; at 2, 250
    // becomes 500.
    EXPECT_EQ(values(c), std::vector<double>({0, 200, 5, 200, 10, 300, 20, 500}));
    // This curve's own settings stay.
    vis_TCurveSetId(c, 4);
    vis_TCurveSetFactord(c, 1, 3.0);
    vis_TCurveMerge(c, 2, ab);
    double factor = 0;
    int id = 0;
    vis_TCurveGetFactord(c, 1, &factor);
    vis_TCurveGetId(c, &id);
    EXPECT_EQ(factor, 3.0);
    EXPECT_EQ(id, 4);

    // A constant two-point curve gives its first abscissa only; equal consecutive abscissae
    // count once; the result may replace one of the merged curves.
    vis_TCurve* constant = curve({5, 9}, {7, 7});
    vis_TCurve* step = curve({0, 1, 1, 3}, {1, 2, 3, 4});
    vis_TCurve* pair[2] = {constant, step};
    // step at 5 extrapolates from (1, 3) and (3, 4) to 5, while constant gives 7 everywhere.
    vis_TCurveMerge(c, 2, pair);
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 1, 3, 5}));
    EXPECT_EQ(values(c), std::vector<double>({7, 1, 7, 2, 7, 4, 7, 5}));
    vis_TCurve* self[1] = {step};
    vis_TCurveDef(step, 0, 1);
    vis_TCurveSetPWLineardv(step, 3, std::vector<double>({2, 0, 1}).data(), std::vector<double>({4, 0, 2}).data());
    // A curve merged into itself keeps its sorted points and values.
    vis_TCurveMerge(step, 1, self);
    EXPECT_EQ(abscissae(step), std::vector<double>({0, 1, 2}));
    EXPECT_EQ(values(step), std::vector<double>({0, 2, 4}));

    // Two values per point: a two-point curve is constant only when both points hold the
    // same values.
    vis_TCurve* same = curve({0, 1}, {1, 2, 1, 2}, 2);
    vis_TCurve* ramp = curve({0, 1}, {5, 5, 7, 9}, 2);
    vis_TCurve* q[2] = {same, ramp};
    vis_TCurveDef(c, 0, 4);
    // Four values per point cannot come from one two-value curve.
    vis_TCurveMerge(c, 1, q);
    expectReport("vis_TCurveMerge", SYS_ERROR_OPERATION, "num= 1");
    vis_TCurveMerge(c, 2, q);
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 1}));
    EXPECT_EQ(values(c), std::vector<double>({1, 2, 5, 5, 1, 2, 7, 9}));
    vis_TCurve* sameOnly[1] = {same};
    vis_TCurveDef(c, 0, 2);
    vis_TCurveMerge(c, 1, sameOnly);
    // same is constant, so only its first abscissa remains.
    EXPECT_EQ(abscissae(c), std::vector<double>({0}));
    expectNoReport();
}

TEST_F(KitTCurveTest, MergeRefusals)
{
    vis_TCurve* a = curve({0, 1}, {0, 10});
    vis_TCurve* empty = vis_TCurveBegin();
    others.push_back(empty);
    vis_TCurve* list[2] = {a, empty};
    vis_TCurveDef(c, 1, 2);
    // Only type 0 targets accept a merge.
    vis_TCurveMerge(c, 2, list);
    expectReport("vis_TCurveMerge", SYS_ERROR_OPERATION, "");
    vis_TCurveDef(c, 0, 3);
    // Three values per point do not match the two curves' one value each.
    vis_TCurveMerge(c, 2, list);
    expectReport("vis_TCurveMerge", SYS_ERROR_OPERATION, "num= 2");
    vis_TCurveDef(c, 0, 2);
    // A merged curve without points is reported by its position.
    vis_TCurveMerge(c, 2, list);
    expectReport("vis_TCurveMerge", SYS_ERROR_VALUE, "curves[1] npts= 0");
    int n = -1;
    vis_TCurveNumPts(c, &n);
    // The refused merge leaves the target without points.
    EXPECT_EQ(n, 0);
}

TEST_F(KitTCurveTest, AllocationFailuresLeaveTheCurveWhole)
{
    const double x[3] = {2, 0, 1}, y[3] = {20, 0, 10};
    // Every injected failure runs creation, point setting, a merge of o with itself and naming;
    // the steps that need a curve are skipped when its Begin failed.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vis_TCurve* o = vis_TCurveBegin();
        if (!o)
            return;
        vis_TCurveSetPWLineardv(o, 3, x, y);
        vis_TCurve* list[2] = {o, o};
        vis_TCurve* m = vis_TCurveBegin();
        if (m) {
            vis_TCurveDef(m, 0, 2);
            vis_TCurveMerge(m, 2, list);
            vis_TCurveSetName(m, "merged");
        }
        vis_TCurveEnd(m);
        vis_TCurveEnd(o);
    }));
    clearReports();
    failAllocation(1);
    EXPECT_EQ(vis_TCurveBegin(), nullptr);
    expectReport("TCurve", SYS_ERROR_MEMORY, "Creation Failure");

    // A failed definition keeps the points that were there.
    vis_TCurveSetPWLineardv(c, 3, x, y);
    failAllocation(1);
    const double z[1] = {5};
    vis_TCurveSetPWLineardv(c, 1, z, z);
    expectReport("vis_TCurveSetPWLineardv", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(abscissae(c), std::vector<double>({0, 1, 2}));
}

} // namespace

} // namespace t_curve_test
