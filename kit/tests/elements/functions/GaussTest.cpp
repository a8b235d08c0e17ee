/*
 * Checks the quadrature points and weights from vis_Gauss and the tables in vis_GaussTable: the 1D
 * Legendre, Lobatto and composite Simpson rules, the triangle, tetrahedron and pyramid tables, and
 * the 2D and 3D dispatchers built on them. Each call fills one point's coordinates and weight
 * factors through output arrays and returns 1. When the rule, count or index is outside the tables
 * it returns 0 and leaves the outputs untouched. Sample rows are pinned exactly. Whole rules are
 * then checked by summing monomials with known exact integrals, and the point counts per order are
 * cross-checked against the point functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/functions/vis_GaussTable.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace gauss_test {

namespace {

enum { Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8 };

const double kG = 0.5773502691896257; // 1 / sqrt(3)

// Returns 1 for n <= 1. The largest argument used here is 7 (triangle degree 5, a + b + 2), giving
// 5040, which is exact in a double.
double Factorial(int n)
{
    double f = 1;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return f;
}

// The integral of x^k over -1..1.
double LineMonomial(int k) { return k % 2 ? 0.0 : 2.0 / (k + 1); }

} // namespace

TEST(KitGaussTest, LineRules)
{
    // One pinned point: rule 1 is Legendre, 2 Lobatto, 3 composite Simpson, and index runs from 0
    // to npoints - 1.
    struct Case
    {
        int rule, index, npoints;
        double x, w;
    };
    // Simpson with 5 points has spacing 0.5, so its weights are 0.5/3 times (1, 4, 2, 4, 1), that
    // is 2/12, 8/12, 4/12, 8/12, 2/12. Rule 0 gives the same middle point of three as rule 2.
    const Case cases[] = {
        {1, 0, 1, 0, 2},
        {2, 0, 2, -1, 1},
        {3, 1, 5, -0.5, 8.0 / 12},
        {3, 0, 5, -1, 2.0 / 12},
        {3, 2, 5, 0, 4.0 / 12},
        {3, 4, 5, 1, 2.0 / 12},
        {0, 1, 3, 0, 4.0 / 3},
        {1, 1, 2, kG, 1},
        {1, 2, 3, 0.7745966692414834, 5.0 / 9},
        {1, 7, 8, 0.9602898564975363, 0.10122853629037626},
        {2, 1, 3, 0, 4.0 / 3},
        {2, 9, 10, 1, 2.0 / 90},
        {2, 1, 4, -0.4472135954999579, 5.0 / 6},
    };
    for (const Case& c : cases) {
        // Sentinels so that a call that returns 1 without writing still fails the comparisons.
        double x = -9, w = -9;
        EXPECT_EQ(vis_Gauss1D(c.rule, c.index, c.npoints, &x, &w), 1);
        EXPECT_NEAR(x, c.x, 1e-15) << c.rule << " " << c.index << " of " << c.npoints;
        EXPECT_NEAR(w, c.w, 1e-15) << c.rule << " " << c.index << " of " << c.npoints;
    }

    // The tables: 36 Legendre rows for 1..8 points, 54 Lobatto rows for 2..10.
    EXPECT_EQ(sizeof vis_GaussLegendreTable / sizeof vis_GaussLegendreTable[0], 36u);
    EXPECT_EQ(sizeof vis_GaussLobattoTable / sizeof vis_GaussLobattoTable[0], 54u);

    // Gauss-Legendre of n points integrates degree 2n - 1 exactly, Lobatto degree 2n - 3,
    // composite Simpson cubics; points run from -1 to 1.
    struct Rule
    {
        int rule, first, last;
        // For example, 4 Legendre points are checked up to x^7, 4 Lobatto points up to x^5, and
        // Simpson always up to cubics.
        int degree(int n) const { return rule == 1 ? 2 * n - 1 : rule == 2 ? 2 * n - 3 : 3; }
    };
    // Simpson is listed only at odd counts, because even and single counts are rejected (see the
    // last test).
    for (const Rule& r : {Rule{1, 1, 8}, Rule{2, 2, 10}, Rule{3, 3, 3}, Rule{3, 5, 5}, Rule{3, 9, 9}}) {
        for (int n = r.first; n <= r.last; ++n) {
            std::vector<double> x(n), w(n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(vis_Gauss1D(r.rule, i, n, &x[i], &w[i]), 1);
                // Points must come out strictly ascending.
                if (i > 0)
                    EXPECT_LT(x[i - 1], x[i]);
            }
            // k = 0 checks that the weights sum to 2; odd k must cancel to 0 by the rule's
            // symmetry.
            for (int k = 0; k <= r.degree(n); ++k) {
                double sum = 0;
                for (int i = 0; i < n; ++i)
                    sum += w[i] * std::pow(x[i], k);
                EXPECT_NEAR(sum, LineMonomial(k), 1e-14) << "rule " << r.rule << " n " << n << " degree " << k;
            }
        }
    }
}

TEST(KitGaussTest, TriangleAndTetrahedronTables)
{
    // Row counts match the rules checked below: triangle 1 + 3 + 3 + 4 + 6 + 7 = 24, tetrahedron 1
    // + 4 + 5 + 11 = 21, pyramid 1 + 5 + 13 = 19.
    EXPECT_EQ(sizeof vis_GaussTriTable / sizeof vis_GaussTriTable[0], 24u);
    EXPECT_EQ(sizeof vis_GaussTetTable / sizeof vis_GaussTetTable[0], 21u);
    EXPECT_EQ(sizeof vis_GaussPyrTable / sizeof vis_GaussPyrTable[0], 19u);

    // Sample rows, with the constant factors.
    double p[3], f[3];
    // Arguments are index first, then point count. f[1] = 0.5 is the reference triangle's area
    // factor, and the point's weight is f[0] * f[1].
    ASSERT_EQ(vis_GaussTri(3, 6, p, f), 1);
    EXPECT_EQ(p[0], 0.10810301816807);
    EXPECT_EQ(p[1], 0.445948490915965);
    EXPECT_EQ(f[0], 0.223381589678011);
    EXPECT_EQ(f[1], 0.5);
    // A count of -3 selects a second 3-point table, distinct from the count 3; its point 0 lies at
    // (0.5, 0.5).
    ASSERT_EQ(vis_GaussTri(0, -3, p, f), 1);
    EXPECT_EQ(p[0], 0.5);
    EXPECT_EQ(p[1], 0.5);
    // The 4-point triangle rule carries a negative weight at point 0, yet its sums below still
    // integrate cubics exactly.
    ASSERT_EQ(vis_GaussTri(0, 4, p, f), 1);
    EXPECT_EQ(f[0], -0.5625);
    // The weight is the product of the three factors, 0.25 * 1 * 1/6 = 1/24, so four points sum to
    // the volume 1/6.
    ASSERT_EQ(vis_GaussTet(0, 4, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{0.5854101966249685, 0.1381966011250105,
                                                                  0.1381966011250105}));
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{0.25, 1, 1.0 / 6}));
    ASSERT_EQ(vis_GaussTet(10, 11, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{0.25, 0.25, 0.25}));
    EXPECT_EQ(f[0], 8.0 / 15);
    ASSERT_EQ(vis_GaussTet(6, 11, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{0, 0, 0.5}));

    // Weights sum to the reference area and volume; each rule integrates the monomials
    // r^a s^b (t^c) of its degree: a! b! / (a + b + 2)! and a! b! c! / (a + b + c + 3)!.
    struct Rule
    {
        int npoints, degree;
    };
    // For degree 2 this covers the six monomials 1, r, r^2, s, rs, s^2. For example, r s must sum
    // to 1! 1! / 4! = 1/24.
    for (const Rule& r : {Rule{1, 1}, Rule{3, 2}, Rule{-3, 2}, Rule{4, 3}, Rule{6, 4}, Rule{7, 5}}) {
        // The count may be negative to select the alternative table, so the loop bound uses its
        // magnitude.
        const int n = std::abs(r.npoints);
        for (int a = 0; a <= r.degree; ++a)
            for (int b = 0; a + b <= r.degree; ++b) {
                double sum = 0;
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(vis_GaussTri(i, r.npoints, p, f), 1);
                    sum += f[0] * f[1] * std::pow(p[0], a) * std::pow(p[1], b);
                }
                EXPECT_NEAR(sum, Factorial(a) * Factorial(b) / Factorial(a + b + 2), 1e-13)
                    << r.npoints << " points, r^" << a << " s^" << b;
            }
    }
    // The 11-point rule is checked only through degree 1.
    for (const Rule& r : {Rule{1, 1}, Rule{4, 2}, Rule{5, 3}, Rule{11, 1}}) {
        for (int a = 0; a <= r.degree; ++a)
            for (int b = 0; a + b <= r.degree; ++b)
                for (int c = 0; a + b + c <= r.degree; ++c) {
                    double sum = 0;
                    for (int i = 0; i < r.npoints; ++i) {
                        ASSERT_EQ(vis_GaussTet(i, r.npoints, p, f), 1);
                        sum += f[0] * f[1] * f[2] * std::pow(p[0], a) * std::pow(p[1], b) * std::pow(p[2], c);
                    }
                    EXPECT_NEAR(sum, Factorial(a) * Factorial(b) * Factorial(c) / Factorial(a + b + c + 3), 1e-13)
                        << r.npoints << " points";
                }
    }
}

TEST(KitGaussTest, PyramidRules)
{
    // The tables weight points of the collapsed cube: with the collapse ((1 - z)/2)^2 they
    // sum to the pyramid's volume 8/3. The products are plain Gauss rules over the cube.
    for (int npoints : {1, 5, 13}) {
        double sum = 0;
        for (int i = 0; i < npoints; ++i) {
            double p[3], f[3];
            ASSERT_EQ(vis_GaussPyr(i, npoints, p, f), 1);
            // Pyramid table rows put the whole weight in f[0]; the other two factors are 1.
            EXPECT_EQ(f[1], 1);
            EXPECT_EQ(f[2], 1);
            // The collapse factor is 1 at the base z = -1 and 0 at the apex z = 1.
            sum += f[0] * (1 - p[2]) * (1 - p[2]) / 4;
        }
        // The tables carry 15 or 16 digits.
        EXPECT_NEAR(sum, 8.0 / 3, 1e-11) << npoints;
    }
    double p[3], f[3];
    ASSERT_EQ(vis_GaussPyr(2, 5, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{0.5842373946721772, 0.5842373946721772, -2.0 / 3}));
    ASSERT_EQ(vis_GaussPyr(12, 13, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3),
              (std::vector<double>{-0.5809396605610844, 0.5809396605610844, -0.8300653594771242}));
    ASSERT_EQ(vis_GaussPyr(6, 13, p, f), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{0, -0.6106396188650756, -0.32142857142857145}));
    // 27 points: index 5 is (+, 0, -) of the 3-point rule, first coordinate fastest.
    ASSERT_EQ(vis_GaussPyr(5, 27, p, f), 1);
    // With the first coordinate fastest, 5 = 2 + 3 * 1 + 9 * 0 picks 1D points 2, 1 and 0.
    EXPECT_NEAR(p[0], 0.7745966692414834, 1e-16);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], -0.7745966692414834, 1e-16);
    // The product of the factors is the product of the three 1D weights: end, middle, end.
    EXPECT_NEAR(f[0] * f[1] * f[2], 5.0 / 9 * 8.0 / 9 * 5.0 / 9, 1e-15);
}

TEST(KitGaussTest, SurfaceAndSolidRules)
{
    // Weight sums: 0.5 on triangles, 4 on quadrilaterals, 1/6 on tetrahedra, 1 on wedges, 8
    // on hexahedra and on the pyramid's products.
    struct Sum
    {
        int dims, rule, shape, npoints;
        double sum;
    };
    const Sum sums[] = {
        {2, 1, Tri, 1, 0.5},   {2, 1, Tri, 7, 0.5},   {2, 1, Quad, 1, 4},    {2, 1, Quad, 4, 4},
        {2, 1, Quad, 9, 4},    {2, 1, Quad, 16, 4},   {2, 2, Tri, 3, 0.5},   {2, 2, Tri, 6, 0.5},
        {2, 2, Quad, 4, 4},    {2, 2, Quad, 9, 4},    {2, 1, Pgon, 5, 2.5},  {3, 0, Tet, 11, 1.0 / 6},
        {3, 0, Pyr, 8, 8},     {3, 0, Pyr, 27, 8},    {3, 0, Hex, 1, 8},     {3, 0, Hex, 8, 8},
        {3, 0, Hex, 27, 8},    {3, 0, Hex, 64, 8},    {3, 0, Wed, 1, 1},     {3, 0, Wed, 2, 1},
        {3, 0, Wed, 6, 1},     {3, 0, Wed, -6, 1},    {3, 0, Wed, 9, 1},     {3, 0, Wed, -9, 1},
        {3, 0, Wed, 18, 1},    {3, 0, Wed, 21, 1},
    };
    // Expected totals follow from the factors: a wedge is the triangle's 0.5 times the line's 2,
    // and the polygon's five points weigh 0.5 each.
    for (const Sum& s : sums) {
        double total = 0;
        for (int i = 0; i < std::abs(s.npoints); ++i) {
            // f starts at 1 because 2D calls write only two factors, leaving f[2] neutral in the
            // product.
            double p[3], f[3] = {1, 1, 1};
            // Gauss3D takes no rule argument; the shape alone chooses the scheme.
            const int ok = s.dims == 2 ? vis_Gauss2D(s.rule, s.shape, i, s.npoints, p, f)
                                       : vis_Gauss3D(s.shape, i, s.npoints, p, f);
            ASSERT_EQ(ok, 1) << s.shape << " " << s.npoints << " " << i;
            total += f[0] * f[1] * f[2];
        }
        EXPECT_NEAR(total, s.sum, 1e-14) << s.shape << " " << s.npoints;
    }

    double p[3], f[3];
    // Hexahedron point 5 of 8: (+g, -g, +g).
    ASSERT_EQ(vis_Gauss3D(Hex, 5, 8, p, f), 1);
    // 5 = 1 + 2 * 0 + 4 * 1, so the line indices are (1, 0, 1), giving +g, -g, +g.
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{kG, -kG, kG}));
    // Wedge point 7 of 18: triangle point 1 of the 6-point rule at line point 1 of 3.
    double tri[2], tf[2];
    // 18 = 6 triangle points times 3 line points, with the triangle index fastest: 7 = 1 + 6 * 1
    // gives triangle point 1 at line point 1, z = 0.
    ASSERT_EQ(vis_Gauss3D(Wed, 7, 18, p, f), 1);
    ASSERT_EQ(vis_GaussTri(1, 6, tri, tf), 1);
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{tri[0], tri[1], 0}));
    // The factors are the triangle's first factor, its area factor 0.5 and the middle line weight
    // 8/9.
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{tf[0], 0.5, 8.0 / 9}));
    // Two wedge points through the thickness of the 1-point triangle.
    ASSERT_EQ(vis_Gauss3D(Wed, 1, 2, p, f), 1);
    // The single triangle point sits at the centroid, and index 1 of 2 through the thickness is
    // +g.
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{1.0 / 3, 1.0 / 3, kG}));
    // Quadrilateral products and nodal rules.
    double q[2], qf[2];
    ASSERT_EQ(vis_Gauss2D(1, Quad, 1, 4, q, qf), 1);
    // Index 1 = 1 + 2 * 0 gives +g in r and -g in s, so r runs fastest here too.
    EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{kG, -kG}));
    ASSERT_EQ(vis_Gauss2D(2, Quad, 8, 9, q, qf), 1);
    EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{0, 0}));
    // 16/9 is the square of the 3-point Lobatto middle weight 4/3 pinned in LineRules.
    EXPECT_EQ(qf[0], 16.0 / 9);
    ASSERT_EQ(vis_Gauss2D(2, Tri, 4, 6, q, qf), 1);
    EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(std::vector<double>(qf, qf + 2), (std::vector<double>{1.0 / 6, 1}));
    // A polygon's point per side: the centroid of the side's triangle.
    ASSERT_EQ(vis_Gauss2D(2, Pgon, 3, 6, q, qf), 1);
    EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{2.0 / 3, 30.5}));
    EXPECT_EQ(std::vector<double>(qf, qf + 2), (std::vector<double>{0.5, 1}));
}

TEST(KitGaussTest, PointCountsByOrder)
{
    struct Case
    {
        int rule, shape;
        std::vector<int> counts; // orders 1..4, then 0 and 5
    };
    const Case surfaces[] = {
        {1, Tri, {1, 3, 6, 7, 0, 0}},  {1, Quad, {1, 4, 9, 16, 0, 0}}, {1, Pyr, {1, 4, 9, 16, 0, 0}},
        {2, Tri, {3, 6, 0, 0, 0, 0}},  {2, Quad, {4, 9, 0, 0, 0, 0}},  {1, Pgon, {0, 1, 2, 3, -1, 4}},
        {7, Pgon, {0, 1, 2, 3, -1, 4}}, {3, Tri, {0, 0, 0, 0, 0, 0}},
    };
    // The order is an argument to the count functions; the count lists follow this order, so order
    // 0 and order 5 come last.
    const int orders[6] = {1, 2, 3, 4, 0, 5};
    for (const Case& c : surfaces)
        for (int k = 0; k < 6; ++k) {
            // Starting at -9 shows whether the count was written at all; unsupported orders write
            // 0.
            int n = -9;
            vis_GaussNum2D(c.rule, orders[k], c.shape, &n);
            // Polygons get order - 1 points for both rule 1 and rule 7, so order 0 gives -1.
            EXPECT_EQ(n, c.counts[k]) << c.rule << " " << c.shape << " order " << orders[k];
        }
    const Case solids[] = {
        {0, Tet, {1, 4, 11, 11, 0, 0}}, {0, Pyr, {1, 5, 13, 27, 0, 0}}, {0, Wed, {1, 6, 9, 18, 0, 0}},
        {0, Hex, {1, 8, 27, 64, 0, 0}}, {0, Quad, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : solids)
        for (int k = 0; k < 6; ++k) {
            int n = -9;
            vis_GaussNum3D(orders[k], c.shape, &n);
            EXPECT_EQ(n, c.counts[k]) << c.shape << " order " << orders[k];
        }
    // Every counted rule has its points.
    for (int order = 1; order <= 4; ++order)
        for (int shape : {Tet, Pyr, Wed, Hex}) {
            int n = 0;
            vis_GaussNum3D(order, shape, &n);
            double p[3], f[3];
            EXPECT_EQ(vis_Gauss3D(shape, n - 1, n, p, f), 1) << shape << " order " << order;
        }
}

TEST(KitGaussTest, PointsOutsideTheTablesWriteNothing)
{
    struct Case
    {
        const char* what;
        // A plain function pointer only accepts captureless lambdas, so p and f are reached
        // through the static pointers below rather than captured.
        int (*call)();
    };
    // The same sentinel arrays are shared by every case, so a stray write in any case also fails
    // every later check.
    double p[3] = {-7, -7, -7}, f[3] = {-7, -7, -7};
    static double* sp = p;
    static double* sf = f;
    const Case cases[] = {
        {"legendre 9 points", [] { return vis_Gauss1D(1, 0, 9, sp, sf); }},
        {"legendre index 2 of 2", [] { return vis_Gauss1D(1, 2, 2, sp, sf); }},
        {"legendre negative count", [] { return vis_Gauss1D(1, 0, -3, sp, sf); }},
        {"legendre negative index", [] { return vis_Gauss1D(1, -1, 3, sp, sf); }},
        {"lobatto 1 point", [] { return vis_Gauss1D(2, 0, 1, sp, sf); }},
        {"lobatto 11 points", [] { return vis_Gauss1D(2, 0, 11, sp, sf); }},
        {"simpson even", [] { return vis_Gauss1D(3, 0, 4, sp, sf); }},
        {"simpson single", [] { return vis_Gauss1D(3, 0, 1, sp, sf); }},
        {"triangle 2 points", [] { return vis_GaussTri(0, 2, sp, sf); }},
        {"triangle index 3 of 3", [] { return vis_GaussTri(3, 3, sp, sf); }},
        {"triangle index 3 of -3", [] { return vis_GaussTri(3, -3, sp, sf); }},
        {"tetrahedron 9 points", [] { return vis_GaussTet(0, 9, sp, sf); }},
        {"tetrahedron index 11", [] { return vis_GaussTet(11, 11, sp, sf); }},
        {"pyramid 6 points", [] { return vis_GaussPyr(0, 6, sp, sf); }},
        {"pyramid index 8 of 8", [] { return vis_GaussPyr(8, 8, sp, sf); }},
        {"quadrilateral 5 points", [] { return vis_Gauss2D(1, Quad, 0, 5, sp, sf); }},
        {"nodal quadrilateral 8 points", [] { return vis_Gauss2D(2, Quad, 0, 8, sp, sf); }},
        {"nodal triangle index 6", [] { return vis_Gauss2D(2, Tri, 6, 6, sp, sf); }},
        {"polygon index beyond", [] { return vis_Gauss2D(1, Pgon, 4, 4, sp, sf); }},
        {"wedge 12 points", [] { return vis_Gauss3D(Wed, 0, 12, sp, sf); }},
        {"wedge index 18", [] { return vis_Gauss3D(Wed, 18, 18, sp, sf); }},
        {"hexahedron 125 points", [] { return vis_Gauss3D(Hex, 0, 125, sp, sf); }},
        {"quadrilateral as a solid", [] { return vis_Gauss3D(Quad, 0, 4, sp, sf); }},
    };
    for (const Case& c : cases) {
        // Each call must report 0 and leave all three slots of p and f at -7.
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(std::vector<double>(p, p + 3), std::vector<double>(3, -7.0)) << c.what;
        EXPECT_EQ(std::vector<double>(f, f + 3), std::vector<double>(3, -7.0)) << c.what;
    }
}

} // namespace gauss_test
