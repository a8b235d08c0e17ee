#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeFunTable.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace shape_fun_test {

namespace {

enum { Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8 };

const int kM = 1 << 16; // the mask bit of edge 0

struct Form
{
    int shape, maxi, maxj, maxk;
};

std::string Name(const Form& f)
{
    return "(" + std::to_string(f.shape) + ", " + std::to_string(f.maxi) + ", " + std::to_string(f.maxj & 0xFFFF) +
           (f.maxj >> 16 ? " mask " + std::to_string(f.maxj >> 16) : "") + ", " + std::to_string(f.maxk) + ")";
}

int Dims(const Form& f) { return f.shape <= Quad || f.shape == Pgon ? 2 : 3; }

int NumNode(const Form& f)
{
    int n = 0;
    vis_ShapeNumNode(f.shape, f.maxi, f.maxj, Dims(f) == 2 ? 0 : f.maxk, &n);
    return n;
}

// Both twins behind one name.
int Call(const Form& f, int request, const float* p, float* N, float* D)
{
    return Dims(f) == 2 ? vis_ShapeFun2Dfv(request, f.shape, f.maxi, f.maxj, p, N, D)
                        : vis_ShapeFun3Dfv(request, f.shape, f.maxi, f.maxj, f.maxk, p, N, D);
}

int Call(const Form& f, int request, const double* p, double* N, double* D)
{
    return Dims(f) == 2 ? vis_ShapeFun2Ddv(request, f.shape, f.maxi, f.maxj, p, N, D)
                        : vis_ShapeFun3Ddv(request, f.shape, f.maxi, f.maxj, f.maxk, p, N, D);
}

void NatCoords(const Form& f, float* c) { vis_ShapeNatCoordsfv(f.shape, f.maxi, f.maxj, f.maxk, c); }
void NatCoords(const Form& f, double* c) { vis_ShapeNatCoordsdv(f.shape, f.maxi, f.maxj, f.maxk, c); }

const int kCap = 80;
const double kUnset = -777;

template <typename T>
struct Values
{
    int count = 0;
    std::vector<T> N, D;
};

// Evaluates with sentinel-filled arrays of kCap nodes; fails when anything past the
// returned count, or an array the request does not ask for, was written.
template <typename T>
Values<T> Eval(const Form& f, const T* p, int request = 0)
{
    Values<T> v;
    v.N.assign(kCap, T(kUnset));
    v.D.assign(3 * kCap, T(kUnset));
    v.count = Call(f, request, p, v.N.data(), v.D.data());
    const int dims = Dims(f);
    const int nEnd = request == 2 ? 0 : v.count, dEnd = request == 1 ? 0 : dims * v.count;
    for (int i = nEnd; i < kCap; ++i)
        if (v.N[i] != T(kUnset)) {
            ADD_FAILURE() << Name(f) << " request " << request << ": value " << i << " written";
            break;
        }
    for (int i = dEnd; i < 3 * kCap; ++i)
        if (v.D[i] != T(kUnset)) {
            ADD_FAILURE() << Name(f) << " request " << request << ": derivative " << i << " written";
            break;
        }
    v.N.resize(v.count > 0 ? v.count : 0);
    v.D.resize(v.count > 0 ? dims * v.count : 0);
    return v;
}

std::vector<double> Values2(int shape, int maxi, int maxj, double r, double s)
{
    const double p[2] = {r, s};
    return Eval<double>(Form{shape, maxi, maxj, 0}, p).N;
}

std::vector<double> Values3(int shape, int maxi, int maxj, int maxk, double r, double s, double t)
{
    const double p[3] = {r, s, t};
    return Eval<double>(Form{shape, maxi, maxj, maxk}, p).N;
}

// False when a masked edge has four nodes: its two inner functions are dropped and the
// values no longer sum to one.
bool SumsToOne(const Form& f)
{
    int edges = 0;
    vis_ShapeNumEdge(f.shape, 0, &edges);
    for (int e = 0; e < edges; ++e) {
        int num = 0;
        vis_ShapeEdgeNum(f.shape, f.maxi, f.maxj & 0xFFFF, f.maxk, e, &num);
        if ((f.maxj >> 16 & 1 << e) && num == 4)
            return false;
    }
    return true;
}

const Form kForms[] = {
    // surfaces: linear, serendipity, complete and Lagrange
    {Tri, 0, 0, 0}, {Tri, 2, 0, 0}, {Tri, 3, 0, 0}, {Tri, 4, 0, 0}, {Tri, 2, 2, 0}, {Tri, 3, 3, 0}, {Tri, 4, 4, 0},
    {Tri, 2, 1, 0}, {Quad, 0, 0, 0}, {Quad, 2, 0, 0}, {Quad, 3, 0, 0}, {Quad, 4, 0, 0}, {Quad, 2, 2, 0},
    {Quad, 3, 3, 0}, {Quad, 4, 4, 0}, {Quad, 2, 4, 0}, {Quad, 4, 3, 0},
    // surfaces with edge masks (faces of masked solids may have maxi 2 with masked j edges)
    {Tri, 3, kM, 0}, {Tri, 3, 7 * kM, 0}, {Tri, 4, 2 * kM, 0}, {Tri, 3, 3 + 4 * kM, 0}, {Quad, 3, kM, 0},
    {Quad, 3, 15 * kM, 0}, {Quad, 4, kM, 0}, {Quad, 3, 3 + 3 * kM, 0}, {Quad, 3, 4 + 2 * kM, 0},
    {Quad, 2, 3 + 2 * kM, 0}, {Quad, 4, 3 + 5 * kM, 0}, {Quad, 4, 4 + 15 * kM, 0},
    // tetrahedra and pyramids (a collapsed form with the full form's nodes is that form)
    {Tet, 0, 0, 0}, {Tet, 2, 0, 0}, {Tet, 3, 0, 0}, {Tet, 4, 0, 0}, {Tet, 2, 2, 2}, {Tet, 3, 3, 3}, {Tet, 4, 4, 4},
    {Tet, 2, 2, 0}, {Tet, 0, 0, 1}, {Pyr, 0, 0, 0}, {Pyr, 2, 0, 0}, {Pyr, 3, 0, 0}, {Pyr, 4, 0, 0}, {Pyr, 2, 2, 2},
    {Pyr, 3, 3, 3}, {Pyr, 4, 4, 4}, {Pyr, 2, 2, 0}, {Pyr, 2, 0, 1}, {Pyr, 3, 2, 2},
    // wedges and hexahedra: linear, serendipity, layered, Lagrange
    {Wed, 0, 0, 0}, {Wed, 2, 0, 0}, {Wed, 3, 0, 0}, {Wed, 4, 0, 0}, {Wed, 2, 0, 1}, {Wed, 3, 0, 2}, {Wed, 4, 0, 3},
    {Wed, 3, 0, 4}, {Wed, 4, 0, 1}, {Wed, 2, 1, 2}, {Wed, 3, 3, 3}, {Wed, 4, 4, 4}, {Wed, 3, 1, 4}, {Wed, 0, 0, 2},
    {Hex, 0, 0, 0}, {Hex, 2, 0, 0}, {Hex, 3, 0, 0}, {Hex, 4, 0, 0}, {Hex, 2, 0, 1}, {Hex, 3, 0, 2}, {Hex, 4, 0, 3},
    {Hex, 3, 0, 4}, {Hex, 3, 0, 1}, {Hex, 2, 2, 2}, {Hex, 3, 3, 3}, {Hex, 4, 4, 4}, {Hex, 2, 3, 4}, {Hex, 4, 2, 3},
    {Hex, 0, 0, 2},
    // solids with edge masks
    {Tet, 3, 1 << 21, 0}, {Tet, 3, 0x3F * kM, 0}, {Tet, 4, kM, 0}, {Tet, 3, 3 + kM, 3}, {Pyr, 3, 0xFF * kM, 0},
    {Pyr, 3, 3 + kM, 3}, {Pyr, 4, 4 * kM, 0}, {Wed, 3, 0x1FF * kM, 0}, {Wed, 3, 3 * kM, 2}, {Wed, 3, 3 + kM, 3},
    {Wed, 4, 0x40 * kM, 0}, {Hex, 3, kM, 0}, {Hex, 3, 0xFFF * kM, 0}, {Hex, 4, kM, 0}, {Hex, 3, 3 + 0x101 * kM, 3},
    {Hex, 3, kM, 2}, {Hex, 4, 0x800 * kM, 3}, {Hex, 4, 3 + 0x30 * kM, 3},
};

// A point where a form's functions are all defined; the properties below hold anywhere,
// the points stay near the element.
template <typename T>
void RandomPoint(std::mt19937& rng, T* p)
{
    std::uniform_real_distribution<double> u(-0.9, 0.9);
    for (int d = 0; d < 3; ++d)
        p[d] = static_cast<T>(u(rng));
}

// Tolerances: double to rounding, float to single precision (which also carries the
// single-precision constants of the cubic families).
template <typename T>
double Tol();
template <>
double Tol<double>()
{
    return 1e-12;
}
template <>
double Tol<float>()
{
    return 3e-6;
}

template <typename T>
void CheckForm(const Form& f)
{
    SCOPED_TRACE(Name(f) + (sizeof(T) == 4 ? " float" : " double"));
    const int n = NumNode(f), dims = Dims(f);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, kCap);
    const T centre[3] = {T(0.2), T(0.2), T(0.1)};
    ASSERT_EQ(Eval<T>(f, centre).count, n);

    // Kronecker: each function is 1 at its own node and 0 at the others.
    std::vector<T> nodes(3 * n);
    NatCoords(f, nodes.data());
    for (int i = 0; i < n; ++i) {
        const Values<T> v = Eval<T>(f, &nodes[3 * i]);
        for (int k = 0; k < n; ++k)
            ASSERT_NEAR(v.N[k], k == i ? 1.0 : 0.0, 20 * Tol<T>()) << "function " << k << " at node " << i;
    }

    std::mt19937 rng(n * 131 + f.shape);
    for (int trial = 0; trial < 6; ++trial) {
        T p[3];
        RandomPoint(rng, p);
        const Values<T> v = Eval<T>(f, p);
        // Partition of unity, and derivatives that sum to 0.
        if (SumsToOne(f)) {
            double sum = 0, dsum[3] = {0, 0, 0};
            for (int k = 0; k < n; ++k) {
                sum += v.N[k];
                for (int d = 0; d < dims; ++d)
                    dsum[d] += v.D[dims * k + d];
            }
            EXPECT_NEAR(sum, 1.0, 50 * Tol<T>());
            for (int d = 0; d < dims; ++d)
                EXPECT_NEAR(dsum[d], 0.0, 200 * Tol<T>());
        }
        // Requests 1 and 2 give what request 0 gives, without the other array.
        const Values<T> values = Eval<T>(f, p, 1), derivs = Eval<T>(f, p, 2);
        EXPECT_EQ(values.count, n);
        EXPECT_EQ(derivs.count, n);
        EXPECT_EQ(values.N, v.N);
        EXPECT_EQ(derivs.D, v.D);
        EXPECT_EQ(Call(f, 1, p, std::vector<T>(n).data(), nullptr), n);
        EXPECT_EQ(Call(f, 2, p, nullptr, std::vector<T>(3 * n).data()), n);

        // The double twin: derivatives against central differences. The float twin: the
        // double twin's results to single precision.
        double pd[3] = {p[0], p[1], p[2]};
        const Values<double> exact = Eval<double>(f, pd);
        if (sizeof(T) == 8) {
            const double h = 1e-5;
            for (int d = 0; d < dims; ++d) {
                double lo[3] = {pd[0], pd[1], pd[2]}, hi[3] = {pd[0], pd[1], pd[2]};
                lo[d] -= h;
                hi[d] += h;
                const Values<double> a = Eval<double>(f, lo), b = Eval<double>(f, hi);
                for (int k = 0; k < n; ++k)
                    EXPECT_NEAR(exact.D[dims * k + d], (b.N[k] - a.N[k]) / (2 * h), 1e-7)
                        << "d/d" << "rst"[d] << " of function " << k;
            }
        } else {
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(v.N[k], exact.N[k], 1e-5 * (1 + std::fabs(exact.N[k]))) << "function " << k;
                for (int d = 0; d < dims; ++d)
                    EXPECT_NEAR(v.D[dims * k + d], exact.D[dims * k + d], 1e-4 * (1 + std::fabs(exact.D[dims * k + d])))
                        << "d/d" << "rst"[d] << " of function " << k;
            }
        }
    }
}

} // namespace

TEST(KitShapeFunTest, EveryFormInBothPrecisions)
{
    for (const Form& f : kForms) {
        CheckForm<double>(f);
        CheckForm<float>(f);
    }
}

TEST(KitShapeFunTest, LineFunctions)
{
    double N[4], D[4];
    // The 3-node line at 0.5.
    ASSERT_EQ(vis_ShapeFun1Ddv(0, 3, 0.5, N, D), 3);
    EXPECT_DOUBLE_EQ(N[0], -0.125);
    EXPECT_DOUBLE_EQ(N[1], 0.75);
    EXPECT_DOUBLE_EQ(N[2], 0.375);
    EXPECT_DOUBLE_EQ(D[0], 0);
    EXPECT_DOUBLE_EQ(D[1], -1);
    EXPECT_DOUBLE_EQ(D[2], 1);
    // maxi 0 is the 2-node line.
    ASSERT_EQ(vis_ShapeFun1Ddv(0, 0, 0.5, N, D), 2);
    EXPECT_DOUBLE_EQ(N[0], 0.25);
    EXPECT_DOUBLE_EQ(N[1], 0.75);
    EXPECT_DOUBLE_EQ(D[0], -0.5);
    float Nf[4], Df[4];
    vis_ShapeFunLine2fv(0, 0.5f, Nf, Df);
    EXPECT_EQ(Nf[0], 0.25f);
    EXPECT_EQ(Df[1], 0.5f);

    // One node: N = 1, D = 0 in both precisions.
    Nf[0] = Df[0] = 9;
    N[0] = D[0] = 9;
    EXPECT_EQ(vis_ShapeFunLagrange1Dfv(0, 1, 0.3f, Nf, Df), 1);
    EXPECT_EQ(vis_ShapeFunLagrange1Ddv(0, 1, 0.3, N, D), 1);
    EXPECT_EQ(Nf[0], 1.0f);
    EXPECT_EQ(Df[0], 0.0f);
    EXPECT_EQ(N[0], 1.0);
    EXPECT_EQ(D[0], 0.0);

    // The cubic line: Kronecker at -1, -1/3, 1/3, 1; the inner derivatives at 0 are -+27/16,
    // single precision carrying its one-unit-lower factor.
    const double at[4] = {-1, -1.0 / 3, 1.0 / 3, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(vis_ShapeFun1Ddv(1, 4, at[i], N, nullptr), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(N[k], k == i ? 1 : 0, 1e-15);
    }
    vis_ShapeFunLagrange1Ddv(2, 4, 0, nullptr, D);
    EXPECT_DOUBLE_EQ(D[1], -27.0 / 16);
    EXPECT_DOUBLE_EQ(D[2], 27.0 / 16);
    vis_ShapeFunLagrange1Dfv(2, 4, 0, nullptr, Df);
    EXPECT_EQ(Df[1], -1.6874998807907104f);
    EXPECT_EQ(Df[2], 1.6874998807907104f);

    // Derivatives against central differences for every count.
    for (int n = 1; n <= 4; ++n)
        for (double x : {-0.7, 0.1, 0.55}) {
            double lo[4], hi[4];
            vis_ShapeFun1Ddv(0, n, x, N, D);
            vis_ShapeFun1Ddv(1, n, x - 1e-6, lo, nullptr);
            vis_ShapeFun1Ddv(1, n, x + 1e-6, hi, nullptr);
            double sum = 0;
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(D[k], (hi[k] - lo[k]) / 2e-6, 1e-7) << n << " nodes";
                sum += N[k];
            }
            EXPECT_NEAR(sum, 1, 1e-15);
        }

    // Counts outside 1..4 and bad requests write nothing.
    N[0] = D[0] = 9;
    EXPECT_EQ(vis_ShapeFun1Ddv(0, 5, 0.1, N, D), 0);
    EXPECT_EQ(vis_ShapeFun1Ddv(0, -1, 0.1, N, D), 0);
    EXPECT_EQ(vis_ShapeFunLagrange1Ddv(0, 0, 0.1, N, D), 0);
    EXPECT_EQ(vis_ShapeFunLagrange1Ddv(3, 2, 0.1, N, D), 0);
    EXPECT_EQ(vis_ShapeFunLagrange1Ddv(0, 2, 0.1, N, nullptr), 0);
    EXPECT_EQ(N[0], 9);
    EXPECT_EQ(D[0], 9);
}

TEST(KitShapeFunTest, SurfaceValues)
{
    const double third = 1.0 / 3;
    // 6-node triangle at the centroid.
    {
        const double p[2] = {third, third};
        const Values<double> v = Eval<double>(Form{Tri, 3, 0, 0}, p);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(v.N[k], k < 3 ? -1.0 / 9 : 4.0 / 9, 1e-15);
        EXPECT_NEAR(v.D[0], -third, 1e-15);
        EXPECT_NEAR(v.D[1], -third, 1e-15);
        EXPECT_NEAR(v.D[6], 0, 1e-15);
        EXPECT_NEAR(v.D[7], -4 * third, 1e-15);
        EXPECT_NEAR(v.D[8], 4 * third, 1e-15);
        EXPECT_NEAR(v.D[9], 4 * third, 1e-15);
    }
    // 9-node triangle at the centroid: corners -2/3, edge nodes 1/2.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(Values2(Tri, 4, 0, third, third)[k], k < 3 ? -2.0 / 3 : 0.5, 1e-15);
    // 10-node complete triangle: its interior node is the sixth.
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(Values2(Tri, 4, 4, third, third)[k], k == 5 ? 1 : 0, 1e-15);
    // 8-node quadrilateral at (0, 0) and (0.5, 0).
    for (int k = 0; k < 8; ++k)
        EXPECT_DOUBLE_EQ(Values2(Quad, 3, 0, 0, 0)[k], k < 4 ? -0.25 : 0.5);
    {
        const double p[2] = {0.5, 0};
        const Values<double> v = Eval<double>(Form{Quad, 3, 0, 0}, p);
        const double expect[8] = {-3.0 / 16, -3.0 / 16, -3.0 / 16, -3.0 / 16, 3.0 / 8, 3.0 / 4, 3.0 / 8, 1.0 / 4};
        for (int k = 0; k < 8; ++k)
            EXPECT_DOUBLE_EQ(v.N[k], expect[k]);
        EXPECT_DOUBLE_EQ(v.D[10], 0.5);
        EXPECT_DOUBLE_EQ(v.D[11], 0);
    }
    // 12-node quadrilateral at (0, 0).
    for (int k = 0; k < 12; ++k)
        EXPECT_DOUBLE_EQ(Values2(Quad, 4, 0, 0, 0)[k], k < 4 ? -0.3125 : 0.28125);
    // A 2 x 2 Lagrange quadrilateral numbers its nodes row by row, unlike the linear one.
    EXPECT_DOUBLE_EQ(Values2(Quad, 2, 2, 1, 1)[3], 1);
    EXPECT_DOUBLE_EQ(Values2(Quad, 0, 0, 1, 1)[2], 1);
}

TEST(KitShapeFunTest, SerendipityTables)
{
    // The transcribed node tables hold the element's own node coordinates (in thirds) and
    // the direction of the edge a node lies on.
    EXPECT_EQ(sizeof(vis_Quad8Nodes) / sizeof(vis_Quad8Nodes[0]), 8u);
    EXPECT_EQ(sizeof(vis_Quad12Nodes) / sizeof(vis_Quad12Nodes[0]), 12u);
    EXPECT_EQ(sizeof(vis_Hex20Nodes) / sizeof(vis_Hex20Nodes[0]), 20u);
    EXPECT_EQ(sizeof(vis_Hex32Nodes) / sizeof(vis_Hex32Nodes[0]), 32u);
    struct Table
    {
        Form form;
        int rows, cols;
        const signed char* data;
    };
    const Table tables[] = {{{Quad, 3, 0, 0}, 8, 3, &vis_Quad8Nodes[0][0]},
                            {{Quad, 4, 0, 0}, 12, 3, &vis_Quad12Nodes[0][0]},
                            {{Hex, 3, 0, 0}, 20, 4, &vis_Hex20Nodes[0][0]},
                            {{Hex, 4, 0, 0}, 32, 4, &vis_Hex32Nodes[0][0]}};
    for (const Table& t : tables) {
        std::vector<double> nat(3 * t.rows);
        NatCoords(t.form, nat.data());
        for (int i = 0; i < t.rows; ++i) {
            int edgeDirs = 0, kind = 0;
            for (int d = 0; d < t.cols - 1; ++d) {
                const int thirds = t.data[t.cols * i + d];
                EXPECT_NEAR(thirds / 3.0, nat[3 * i + d], 1e-15) << Name(t.form) << " row " << i;
                EXPECT_EQ(vis_TableCoord<double>(thirds, 1.0 / 3), thirds / 3.0);
                if (thirds != 3 && thirds != -3) {
                    ++edgeDirs;
                    kind = d + 1;
                }
            }
            EXPECT_LE(edgeDirs, 1);
            EXPECT_EQ(t.data[t.cols * i + t.cols - 1], kind) << Name(t.form) << " row " << i;
        }
    }
    EXPECT_EQ(vis_Hex32Nodes[8][0], -1);
    EXPECT_EQ(vis_Hex32Nodes[31][2], 1);
    EXPECT_EQ(vis_Hex32Nodes[31][3], 3);
    // Single precision keeps 0.333333 in the cubic hexahedron: the function of its edge node
    // (-1/3, -1, -1) at (1/2, -1, -1) is (9/64)(3/4)(1 - 4.5 * 0.333333)(2)(2), some ten
    // units in the last place away from the value with 1/3.
    const float at[3] = {0.5f, -1, -1};
    float N[32];
    ASSERT_EQ(vis_ShapeFun3Dfv(1, Hex, 4, 0, 0, at, N, nullptr), 32);
    const double kept = 0.421875 * (1 - 4.5 * static_cast<double>(0.333333f));
    EXPECT_NEAR(N[8], kept, 1e-7);
    EXPECT_GT(std::fabs(N[8] + 0.2109375), 5e-7);
    // The 21-node pyramid's layer map.
    const int pyr[21] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 14, 16, 18, 20, 4};
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(vis_Pyr21Map[i], pyr[i]);
}

TEST(KitShapeFunTest, Polygon)
{
    // A pentagon stored as 6 entries, the last repeating the first.
    const Form pentagon{Pgon, 6, 0, 0};
    {
        const double p[2] = {0, 23.7};
        const Values<double> v = Eval<double>(pentagon, p);
        ASSERT_EQ(v.count, 6);
        for (int k = 0; k < 5; ++k)
            EXPECT_DOUBLE_EQ(v.N[k], 0.2);
        EXPECT_EQ(v.N[5], 0);
    }
    {
        const double p[2] = {1, 40.25};
        const Values<double> v = Eval<double>(pentagon, p);
        ASSERT_EQ(v.count, 6);
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(v.N[k], 0);
        EXPECT_DOUBLE_EQ(v.N[4], 0.75);
        EXPECT_DOUBLE_EQ(v.N[5], 0.25);
        // Derivatives are those of the side's triangle (centre, entry 4, entry 5).
        for (int k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(v.D[2 * k], -0.2);
            EXPECT_DOUBLE_EQ(v.D[2 * k + 1], -0.2);
        }
        EXPECT_DOUBLE_EQ(v.D[8], 0.8);
        EXPECT_DOUBLE_EQ(v.D[9], -0.2);
        EXPECT_DOUBLE_EQ(v.D[10], 0);
        EXPECT_DOUBLE_EQ(v.D[11], 1);
    }
    // The integration point of side 2 in single precision; a mask changes nothing; a large
    // polygon is evaluated whole.
    {
        const float p[2] = {2.0f / 3, 20.5f};
        const Values<float> v = Eval<float>(Form{Pgon, 6, 0, 0}, p);
        const Values<float> masked = Eval<float>(Form{Pgon, 6, 3 * kM, 0}, p);
        ASSERT_EQ(v.count, 6);
        EXPECT_EQ(v.N, masked.N);
        EXPECT_EQ(v.D, masked.D);
        double sum = 0;
        for (float x : v.N)
            sum += x;
        EXPECT_NEAR(sum, 1, 1e-6);
        EXPECT_NEAR(v.N[2], 1.0 / 15 + 1.0 / 3, 1e-6);
        std::vector<double> N(1000, kUnset);
        const double q[2] = {0.5, 9980.5};
        EXPECT_EQ(vis_ShapeFun2Ddv(1, Pgon, 1000, 0, q, N.data(), nullptr), 1000);
        EXPECT_NEAR(N[998], 0.5 / 999 + 0.25, 1e-15);
        EXPECT_NEAR(N[999], 0.25, 1e-15);
    }
    // A side the polygon does not have (entry maxi would be addressed), or no side at all,
    // writes nothing.
    for (double sigma : {50.0, 57.0, -10.0, -25.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        const double p[2] = {0.5, sigma};
        EXPECT_EQ(Eval<double>(pentagon, p).count, 0) << sigma;
    }
    const double p[2] = {0.5, 0.5};
    EXPECT_EQ(Eval<double>(Form{Pgon, 1, 0, 0}, p).count, 0);
    EXPECT_EQ(Eval<double>(Form{Pgon, 0, 0, 0}, p).count, 0);
}

TEST(KitShapeFunTest, SolidValues)
{
    const double q = 0.25;
    // 10-node tetrahedron at (1/4, 1/4, 1/4).
    {
        const double p[3] = {q, q, q};
        const Values<double> v = Eval<double>(Form{Tet, 3, 0, 0}, p);
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(v.N[k], k < 4 ? -0.125 : 0.25, 1e-15);
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(v.D[k], 0, 1e-15);
        EXPECT_NEAR(v.D[12], 0, 1e-15);
        EXPECT_NEAR(v.D[13], -1, 1e-15);
        EXPECT_NEAR(v.D[14], -1, 1e-15);
    }
    // 13-node pyramid at (0, 0, 0).
    {
        const double p[3] = {0, 0, 0};
        const Values<double> v = Eval<double>(Form{Pyr, 3, 0, 0}, p);
        const double expect[13] = {-0.125, -0.125, -0.125, -0.125, 0, 0.125, 0.125, 0.125, 0.125, q, q, q, q};
        for (int k = 0; k < 13; ++k)
            EXPECT_DOUBLE_EQ(v.N[k], expect[k]);
        EXPECT_DOUBLE_EQ(v.D[14], 0.5);
    }
    // 13-node pyramid: the whole plane t = 1 is the apex; at t = 0 the base corners and
    // base edge midpoints vanish at the rising edge midpoints.
    for (double r : {-0.8, 0.0, 0.6}) {
        const std::vector<double> v = Values3(Pyr, 3, 0, 0, r, -0.3, 1);
        for (int k = 0; k < 13; ++k)
            EXPECT_NEAR(v[k], k == 4 ? 1 : 0, 1e-15);
    }
    for (int c = 0; c < 4; ++c) {
        const double sr[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const std::vector<double> v = Values3(Pyr, 3, 0, 0, sr[c][0], sr[c][1], 0);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(v[k], 0, 1e-15);
    }
    // 14-node pyramid at (0, 0, -1): the base centre.
    for (int k = 0; k < 14; ++k)
        EXPECT_NEAR(Values3(Pyr, 3, 3, 3, 0, 0, -1)[k], k == 4 ? 1 : 0, 1e-15);
    // The 5-node Lagrange pyramid numbers its base row by row, the linear one around.
    EXPECT_DOUBLE_EQ(Values3(Pyr, 2, 2, 2, 1, 1, -1)[3], 1);
    EXPECT_DOUBLE_EQ(Values3(Pyr, 0, 0, 0, 1, 1, -1)[2], 1);
    // 21-node pyramid: nodes 13 and 14 over the first corner.
    EXPECT_NEAR(Values3(Pyr, 4, 0, 0, -1, -1, -1.0 / 3)[13], 1, 1e-15);
    EXPECT_NEAR(Values3(Pyr, 4, 0, 0, -1, -1, 1.0 / 3)[14], 1, 1e-15);
    // 20- and 32-node hexahedra at the centre.
    {
        const double p[3] = {0, 0, 0};
        const Values<double> v = Eval<double>(Form{Hex, 3, 0, 0}, p);
        for (int k = 0; k < 20; ++k)
            EXPECT_DOUBLE_EQ(v.N[k], k < 8 ? -0.25 : 0.25);
        EXPECT_DOUBLE_EQ(v.D[0], 0.125);
        EXPECT_DOUBLE_EQ(v.D[1], 0.125);
        EXPECT_DOUBLE_EQ(v.D[2], 0.125);
        for (int k = 0; k < 32; ++k)
            EXPECT_DOUBLE_EQ(Values3(Hex, 4, 0, 0, 0, 0, 0)[k], k < 8 ? -19.0 / 64 : 9.0 / 64);
    }
    // 15-node wedge at (1/3, 1/3, 0).
    for (int k = 0; k < 15; ++k)
        EXPECT_NEAR(Values3(Wed, 3, 0, 0, 1.0 / 3, 1.0 / 3, 0)[k], k < 6 ? -2.0 / 9 : k < 12 ? 2.0 / 9 : 1.0 / 3,
                    1e-15);
    // The 2 x 2 x 2 Lagrange hexahedron numbers its corners row by row.
    EXPECT_DOUBLE_EQ(Values3(Hex, 2, 2, 2, 1, 1, -1)[3], 1);
    EXPECT_DOUBLE_EQ(Values3(Hex, 0, 0, 0, 1, 1, -1)[2], 1);
}

TEST(KitShapeFunTest, LayeredSolids)
{
    // Two layers of the 8-node quadrilateral.
    const double p[3] = {0.3, -0.6, 0.4};
    const Values<double> layered = Eval<double>(Form{Hex, 3, 0, 2}, p);
    const Values<double> quad = Eval<double>(Form{Quad, 3, 0, 0}, p);
    ASSERT_EQ(layered.count, 16);
    for (int m = 0; m < 8; ++m) {
        EXPECT_DOUBLE_EQ(layered.N[m], quad.N[m] * 0.3);
        EXPECT_DOUBLE_EQ(layered.N[8 + m], quad.N[m] * 0.7);
        EXPECT_DOUBLE_EQ(layered.D[3 * m], quad.D[2 * m] * 0.3);
        EXPECT_DOUBLE_EQ(layered.D[3 * (8 + m) + 2], quad.N[m] * 0.5);
    }
    // One layer: the flat element's functions with d/dt 0, in both precisions.
    const Form flat[][2] = {{{Hex, 3, 0, 1}, {Quad, 3, 0, 0}}, {{Hex, 4, 0, 1}, {Quad, 4, 0, 0}},
                            {{Wed, 3, 0, 1}, {Tri, 3, 0, 0}}, {{Wed, 4, 0, 1}, {Tri, 4, 0, 0}}};
    for (const auto& pair : flat) {
        SCOPED_TRACE(Name(pair[0]));
        const float pf[3] = {0.3f, 0.1f, 0.4f};
        const Values<float> f = Eval<float>(pair[0], pf), g = Eval<float>(pair[1], pf);
        const Values<double> d = Eval<double>(pair[0], p), e = Eval<double>(pair[1], p);
        ASSERT_EQ(f.count, g.count);
        ASSERT_EQ(d.count, e.count);
        for (int m = 0; m < f.count; ++m) {
            EXPECT_EQ(f.N[m], g.N[m]);
            EXPECT_EQ(f.D[3 * m + 2], 0.0f);
            EXPECT_EQ(d.N[m], e.N[m]);
            EXPECT_EQ(d.D[3 * m + 1], e.D[2 * m + 1]);
            EXPECT_EQ(d.D[3 * m + 2], 0.0);
        }
    }
}

TEST(KitShapeFunTest, MaskedElements)
{
    // 8-node quadrilateral with edge 0 masked: 7 nodes; along edge 0 the two corners'
    // functions are linear; the values sum to 1.
    for (double r : {-1.0, -0.4, 0.3, 1.0}) {
        const std::vector<double> v = Values2(Quad, 3, kM, r, -1);
        ASSERT_EQ(v.size(), 7u);
        EXPECT_NEAR(v[0], (1 - r) / 2, 1e-15);
        EXPECT_NEAR(v[1], (1 + r) / 2, 1e-15);
        for (int k = 2; k < 7; ++k)
            EXPECT_NEAR(v[k], 0, 1e-15);
    }
    // 6-node triangle with edge 0 masked: 5 nodes at (0,0), (1,0), (0,1), (1/2,1/2), (0,1/2).
    {
        const double at[5][2] = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}, {0, 0.5}};
        for (int i = 0; i < 5; ++i) {
            const std::vector<double> v = Values2(Tri, 3, kM, at[i][0], at[i][1]);
            ASSERT_EQ(v.size(), 5u);
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(v[k], k == i ? 1 : 0, 1e-15);
        }
    }
    // 20-node hexahedron with edge 0 masked: the corners, then the other eleven midpoints.
    for (int i = 0, node = 0; i < 20; ++i) {
        if (i == 8)
            continue;
        const signed char* at = vis_Hex20Nodes[i];
        const std::vector<double> v = Values3(Hex, 3, kM, 0, at[0] / 3.0, at[1] / 3.0, at[2] / 3.0);
        ASSERT_EQ(v.size(), 19u);
        for (int k = 0; k < 19; ++k)
            EXPECT_NEAR(v[k], k == node ? 1 : 0, 1e-15);
        ++node;
    }
    // 3 x 3 Lagrange quadrilateral with edges 0 and 1 masked: 7 nodes, the grid without
    // (0,-1) and (1,0), in both precisions.
    {
        const double grid[7][2] = {{-1, -1}, {1, -1}, {-1, 0}, {0, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (int i = 0; i < 7; ++i) {
            const double p[2] = {grid[i][0], grid[i][1]};
            const float pf[2] = {static_cast<float>(grid[i][0]), static_cast<float>(grid[i][1])};
            const Values<double> d = Eval<double>(Form{Quad, 3, 0x30003, 0}, p);
            const Values<float> f = Eval<float>(Form{Quad, 3, 0x30003, 0}, pf);
            ASSERT_EQ(d.count, 7);
            ASSERT_EQ(f.count, 7);
            for (int k = 0; k < 7; ++k) {
                EXPECT_NEAR(d.N[k], k == i ? 1 : 0, 1e-15);
                EXPECT_NEAR(f.N[k], k == i ? 1 : 0, 1e-7);
            }
        }
    }
    // 12-node quadrilateral with edge 0 masked: 10 nodes, no longer a partition of unity.
    {
        const std::vector<double> v = Values2(Quad, 4, kM, 0.1, -0.5);
        ASSERT_EQ(v.size(), 10u);
        double sum = 0;
        for (double x : v)
            sum += x;
        EXPECT_GT(std::fabs(sum - 1), 1e-3);
    }
}

TEST(KitShapeFunTest, AllEdgesMaskedGiveTheLinearForm)
{
    // Each quadratic serendipity form with every edge masked, and its linear form.
    const Form quadratic[][2] = {{{Tri, 3, 0x7 * kM, 0}, {Tri, 0, 0, 0}},   {{Quad, 3, 0xF * kM, 0}, {Quad, 0, 0, 0}},
                                 {{Tet, 3, 0x3F * kM, 0}, {Tet, 0, 0, 0}},  {{Pyr, 3, 0xFF * kM, 0}, {Pyr, 0, 0, 0}},
                                 {{Wed, 3, 0x1FF * kM, 0}, {Wed, 0, 0, 0}}, {{Hex, 3, 0xFFF * kM, 0}, {Hex, 0, 0, 0}}};
    std::mt19937 rng(7);
    for (const auto& pair : quadratic) {
        SCOPED_TRACE(Name(pair[0]));
        for (int trial = 0; trial < 4; ++trial) {
            double p[3];
            float pf[3];
            RandomPoint(rng, p);
            for (int d = 0; d < 3; ++d)
                pf[d] = static_cast<float>(p[d]);
            const Values<double> m = Eval<double>(pair[0], p), l = Eval<double>(pair[1], p);
            const Values<float> mf = Eval<float>(pair[0], pf), lf = Eval<float>(pair[1], pf);
            ASSERT_EQ(m.count, l.count);
            ASSERT_EQ(mf.count, lf.count);
            for (std::size_t k = 0; k < m.N.size(); ++k) {
                EXPECT_NEAR(m.N[k], l.N[k], 1e-14);
                EXPECT_NEAR(mf.N[k], lf.N[k], 1e-6);
            }
            for (std::size_t k = 0; k < m.D.size(); ++k) {
                EXPECT_NEAR(m.D[k], l.D[k], 1e-14);
                EXPECT_NEAR(mf.D[k], lf.D[k], 1e-6);
            }
        }
    }
}

TEST(KitShapeFunTest, MaskedLayersAreAccepted)
{
    // Every masked form of the layered and Lagrange solids whose unmasked form the
    // functions support evaluates to the node count of the shape model; with quadratic
    // edges only (a middle node folded into its ends) the values still sum to 1, also in a
    // single layer, whose top and bottom edges hold the same middle nodes.
    const double p[3] = {0.2, 0.3, 0.4};
    int accepted = 0;
    for (int shape : {Wed, Hex})
        for (int maxi : {2, 3, 4})
            for (int j : {0, maxi})
                for (int k = 1; k <= 4; ++k)
                    for (int mask = 1; mask < (shape == Wed ? 0x200 : 0x1000); mask = mask * 3 + 1) {
                        const Form full{shape, maxi, j, k};
                        const Form f{shape, maxi, j | (mask << 16), k};
                        if (Eval<double>(full, p).count == 0)
                            continue;
                        SCOPED_TRACE(Name(f));
                        const Values<double> v = Eval<double>(f, p);
                        ASSERT_EQ(v.count, NumNode(f));
                        ++accepted;
                        if (maxi != 3 || k > 3)
                            continue; // edges of four nodes just lose their inner two
                        double sum = 0;
                        for (int i = 0; i < v.count; ++i)
                            sum += v.N[i];
                        EXPECT_NEAR(sum, 1, 1e-14);
                    }
    EXPECT_GT(accepted, 100);
    // The pentahedron of one layer with every edge masked is the linear triangle.
    for (int maxi : {2, 3}) {
        const double at[3] = {0.2, 0.3, 0.7};
        const Values<double> v = Eval<double>(Form{Wed, maxi, 0xFFF * kM, 1}, at);
        ASSERT_EQ(v.count, 3);
        EXPECT_NEAR(v.N[0], 0.5, 1e-15);
        EXPECT_NEAR(v.N[1], 0.2, 1e-15);
        EXPECT_NEAR(v.N[2], 0.3, 1e-15);
    }
}

TEST(KitShapeFunTest, MaskInPlace)
{
    // Folding the unmasked functions in place gives what the masked evaluation gives.
    const Form forms[] = {{Quad, 3, 0x5 * kM, 0}, {Hex, 3, 0x901 * kM, 0}, {Hex, 4, 3 + 0x30 * kM, 3},
                          {Wed, 3, 3 * kM, 2}};
    for (const Form& f : forms) {
        SCOPED_TRACE(Name(f));
        const int dims = Dims(f);
        const double p[3] = {0.3, -0.2, 0.6};
        const Values<double> masked = Eval<double>(f, p);
        Values<double> full = Eval<double>(Form{f.shape, f.maxi, f.maxj & 0xFFFF, f.maxk}, p);
        const int k = dims == 2 ? 0 : f.maxk;
        std::vector<double> N = full.N, D = full.D;
        EXPECT_EQ(vis_ShapeFunMaskdv(0, f.shape, f.maxi, f.maxj, k, N.data(), dims, D.data()), masked.count);
        for (int i = 0; i < masked.count; ++i) {
            EXPECT_EQ(N[i], masked.N[i]);
            for (int d = 0; d < dims; ++d)
                EXPECT_EQ(D[dims * i + d], masked.D[dims * i + d]);
        }
        // Values only, in single precision, leave a derivative array alone.
        std::vector<float> Nf(full.N.begin(), full.N.end()), Df(3, 5.0f);
        EXPECT_EQ(vis_ShapeFunMaskfv(1, f.shape, f.maxi, f.maxj, k, Nf.data(), dims, Df.data()), masked.count);
        EXPECT_NEAR(Nf[0], masked.N[0], 1e-6);
        EXPECT_EQ(Df, std::vector<float>(3, 5.0f));
    }
    // Outside its range the fold changes nothing.
    std::vector<double> N(100, 1), D(300, 1);
    EXPECT_EQ(vis_ShapeFunMaskdv(0, Quad, 5, kM, 0, N.data(), 2, D.data()), 0);
    EXPECT_EQ(vis_ShapeFunMaskdv(0, Pgon, 4, kM, 0, N.data(), 2, D.data()), 0);
    EXPECT_EQ(vis_ShapeFunMaskdv(0, Quad, 3, kM, 0, N.data(), 4, D.data()), 0);
    EXPECT_EQ(vis_ShapeFunMaskdv(0, Hex, 3, kM, 9, N.data(), 3, D.data()), 0);
    EXPECT_EQ(N, std::vector<double>(100, 1));
    EXPECT_EQ(D, std::vector<double>(300, 1));
}

TEST(KitShapeFunTest, UnsupportedFormsWriteNothing)
{
    struct Case
    {
        Form form;
        const char* why;
    };
    const Case cases[] = {
        {{Tet, 3, 0, 1}, "collapsed serendipity tetrahedron"},
        {{Tet, 3, 3, 1}, "collapsed Lagrange tetrahedron"},
        {{Pyr, 3, 0, 2}, "collapsed serendipity pyramid"},
        {{Pyr, 3, 3, 2}, "collapsed Lagrange pyramid"},
        {{Tri, 3, 2, 0}, "triangle with a base edge and an apex"},
        {{Tri, 5, 5, 0}, "complete triangle of 5 nodes per edge"},
        {{Tri, 5, 0, 0}, "serendipity triangle of maxi 5"},
        {{Quad, 5, 0, 0}, "serendipity quadrilateral of maxi 5"},
        {{Quad, 1, 0, 0}, "serendipity quadrilateral of maxi 1"},
        {{Quad, 5, 3, 0}, "Lagrange quadrilateral of 5 nodes"},
        {{Quad, 4, 1, 0}, "Lagrange direction of 1 node"},
        {{Quad, 0, 3, 0}, "Lagrange form with maxi 0"},
        {{Hex, 5, 5, 5}, "Lagrange hexahedron of 5 nodes"},
        {{Hex, 3, 3, 1}, "Lagrange layer of 1 node"},
        {{Hex, 3, 0, 5}, "five layers"},
        {{Hex, 0, 0, 3}, "maxi 0 in three layers"},
        {{Wed, 3, 3, 1}, "Lagrange wedge of one layer"},
        {{Wed, 3, 3, 0}, "Lagrange wedge without layers"},
        {{Pyr, 5, 5, 5}, "Lagrange pyramid of 5 nodes"},
        {{Ln, 3, 0, 0}, "a line"},
        {{0, 1, 0, 0}, "a point"},
        {{9, 8, 0, 0}, "a polyhedron"},
        {{-1, 0, 0, 0}, "no element"},
        {{Quad, -3, 0, 0}, "negative maxi"},
    };
    for (const Case& c : cases) {
        for (const Form& f : {c.form, Form{c.form.shape, c.form.maxi, c.form.maxj | kM, c.form.maxk}}) {
            const double p[3] = {0.1, 0.2, 0.3};
            const float pf[3] = {0.1f, 0.2f, 0.3f};
            EXPECT_EQ(Eval<double>(f, p).count, 0) << c.why;
            EXPECT_EQ(Eval<float>(f, pf).count, 0) << c.why;
        }
    }
    // Surfaces are not solids and the other way round.
    const double p[3] = {0.1, 0.2, 0.3};
    double N[64], D[192];
    EXPECT_EQ(vis_ShapeFun3Ddv(0, Quad, 3, 0, 0, p, N, D), 0);
    EXPECT_EQ(vis_ShapeFun2Ddv(0, Hex, 3, 0, p, N, D), 0);
    // Bad requests and missing arrays.
    EXPECT_EQ(vis_ShapeFun2Ddv(3, Quad, 3, 0, p, N, D), 0);
    EXPECT_EQ(vis_ShapeFun2Ddv(-1, Quad, 3, 0, p, N, D), 0);
    EXPECT_EQ(vis_ShapeFun2Ddv(0, Quad, 3, 0, p, nullptr, D), 0);
    EXPECT_EQ(vis_ShapeFun3Ddv(2, Hex, 3, 0, 0, p, N, nullptr), 0);
    EXPECT_EQ(vis_ShapeFun3Ddv(0, Hex, 3, 0, 0, nullptr, N, D), 0);
}

TEST(KitShapeFunTest, AnyTopologyStaysWithinTheNodeCount)
{
    // Whatever a file gives: either the element's node count is written, or nothing.
    const int masks[] = {0, kM, 0x7 * kM, 0xFFF * kM, static_cast<int>(0x80000000u)};
    const double p[3] = {0.2, 0.3, 0.1};
    for (int shape = -2; shape <= 10; ++shape)
        for (int maxi = -1; maxi <= 6; ++maxi)
            for (int j = 0; j <= 6; ++j)
                for (int maxk = -1; maxk <= 6; ++maxk)
                    for (int mask : masks) {
                        const Form f{shape, maxi, j | mask, maxk};
                        const int count = Eval<double>(f, p).count;
                        if (count == 0)
                            continue;
                        int n = 0;
                        vis_ShapeNumNode(shape, maxi, f.maxj, Dims(f) == 2 ? 0 : maxk, &n);
                        EXPECT_EQ(count, n) << Name(f);
                    }
}

} // namespace shape_fun_test
