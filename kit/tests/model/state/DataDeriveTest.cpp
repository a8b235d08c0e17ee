/*
 * Checks the derive functions that turn one entity's packed values into a chosen quantity, and the
 * state calls that apply them. Tensor codes are tested against tensors built from known principal
 * values and a random rotation, then on small hand cases that include engineering shears. Codes
 * for the other data types come from a table of expected outputs, each call followed by a trailing
 * -99 slot that must survive. Column reductions and row equality are checked on tiny arrays. The
 * last tests run derive codes and element reductions through vis_State objects built on
 * KitTestMesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/state/vis_DataDerive.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestSupport.h"

namespace data_derive_test {

namespace {

const double kPi = 3.141592653589793;

// Derives one value from a double tensor at point 0. r starts at -99 so that an unwritten result
// shows up. The first argument is 4 wherever this file passes double arrays, and 2 where it passes
// float arrays.
double Tensor1(const std::vector<double>& t, int code, int engflag = 0)
{
    double r = -99;
    vis_DataDeriveTensor(4, t.data(), code, engflag, 0, &r);
    return r;
}

// A random rotation (rows: a right-handed orthonormal frame).
void RandomFrame(std::mt19937& rng, double* r)
{
    std::uniform_real_distribution<double> u(-1, 1);
    double v[3] = {u(rng), u(rng), u(rng)};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Scales the random direction to length pi times a fresh sample, so the rotation vector stays
    // within pi in length.
    for (double& x : v)
        x *= kPi * u(rng) / len;
    vsy_RodriguesMat(v, r);
}

// The tensor whose principal values are p and whose principal directions are the rows of
// r: T = R^T diag(p) R, packed xx, yy, zz, xy, yz, zx.
std::vector<double> FromPrincipal(const double* p, const double* r)
{
    // Accumulates t_ij = sum over k of r_ki p_k r_kj, with row k of r as the k-th principal
    // direction.
    double t[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                t[i][j] += r[3 * k + i] * p[k] * r[3 * k + j];
    // The shears are packed xy, yz, zx, so the last one is read from t[2][0]. The sum is symmetric
    // in i and j, so either order gives the same value.
    return {t[0][0], t[1][1], t[2][2], t[0][1], t[1][2], t[2][0]};
}

TEST(KitDataDeriveTest, TensorCodesAgreeWithAKnownPrincipalFrame)
{
    // A fixed seed makes the 500 trials repeatable.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-100, 100);
    for (int trial = 0; trial < 500; ++trial) {
        double p[3] = {u(rng), u(rng), u(rng)};
        // Sorted ascending, because codes 343 to 345 and 352 are expected to return the principal
        // values smallest first.
        std::sort(p, p + 3);
        if (p[1] - p[0] < 1 || p[2] - p[1] < 1)
            continue; // directions of close values are not unique
        double r[9];
        RandomFrame(rng, r);
        const std::vector<double> t = FromPrincipal(p, r);
        // An absolute tolerance of 1e-7, about 1e-9 relative to values of up to 100.
        const double tol = 1e-9 * 100;
        const double mean = (p[0] + p[1] + p[2]) / 3;
        // s is the sum of the squared differences of the principal values. For example, p = (-1,
        // 0, 1) gives s = 1 + 1 + 4 = 6.
        const double s = (p[0] - p[1]) * (p[0] - p[1]) + (p[1] - p[2]) * (p[1] - p[2]) + (p[2] - p[0]) * (p[2] - p[0]);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Tensor1(t, 331 + k), t[k]);
        EXPECT_NEAR(Tensor1(t, 337), mean, tol);
        EXPECT_NEAR(Tensor1(t, 338), std::sqrt(s / 2), tol);
        EXPECT_NEAR(Tensor1(t, 339), std::sqrt(s) / 3, tol);
        // The product of three values of up to 100 reaches 1e6, so the tolerance is scaled by the
        // same factor.
        EXPECT_NEAR(Tensor1(t, 340), p[0] * p[1] * p[2], 1e-9 * 1e6);
        EXPECT_NEAR(Tensor1(t, 341), (p[2] - p[0]) / 2, tol);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Tensor1(t, 343 + k), p[k], tol);
            EXPECT_NEAR(Tensor1(t, 346 + k), p[k] - mean, tol);
        }
        EXPECT_NEAR(Tensor1(t, 349), p[2] - p[0], tol);
        EXPECT_NEAR(Tensor1(t, 350), (p[0] + p[2]) / 2, tol);
        EXPECT_NEAR(Tensor1(t, 351), std::sqrt(s) * 0.47140452, tol);
        // Sine of the angle: the y, z part of the second principal direction.
        const double sine = std::min(1.0, std::sqrt(r[4] * r[4] + r[5] * r[5]));
        EXPECT_NEAR(Tensor1(t, 342), std::asin(sine) * 180 / kPi, 1e-6);

        double values[3], dirs[9];
        // Code 352 writes the three values and 353 the nine values of the direction rows.
        vis_DataDeriveTensor(4, t.data(), 352, 0, 0, values);
        vis_DataDeriveTensor(4, t.data(), 353, 0, 0, dirs);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(values[k], p[k], tol);
            // A principal direction is fixed only up to its sign, so the dot product with the
            // known row is compared by magnitude.
            const double dot = dirs[3 * k] * r[3 * k] + dirs[3 * k + 1] * r[3 * k + 1] + dirs[3 * k + 2] * r[3 * k + 2];
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9);
        }
        // Beyond matching up to sign, the nine direction values must form a right-handed frame.
        ExpectRightHandedFrame(dirs, 1e-12, "principal directions");
    }
}

TEST(KitDataDeriveTest, EngineeringShearsAreHalvedForInvariantsOnly)
{
    // Pure shear xy = 1: von Mises sqrt(3), maximum shear 1.
    const std::vector<double> shear = {0, 0, 0, 1, 0, 0};
    // Principal values -1, 0, 1 give s = 6 and sqrt(s / 2) = sqrt(3); the product on the right
    // equals sqrt(3).
    EXPECT_DOUBLE_EQ(Tensor1(shear, 338), 0.7071067811865476 * std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(Tensor1(shear, 341), 1.0);
    // The same as an engineering shear of 2; the maximum shear is doubled back.
    const std::vector<double> eng = {0, 0, 0, 2, 0, 0};
    EXPECT_DOUBLE_EQ(Tensor1(eng, 338, 1), 0.7071067811865476 * std::sqrt(6.0));
    // With engflag 1 the stored xy of 2 is halved to 1 before the principal values are found, so
    // they come out -1, 0 and 1.
    EXPECT_DOUBLE_EQ(Tensor1(eng, 343, 1), -1.0);
    EXPECT_DOUBLE_EQ(Tensor1(eng, 345, 1), 1.0);
    // Code 341 is half the spread, (1 - (-1)) / 2 = 1, doubled back under engflag to 2.
    EXPECT_DOUBLE_EQ(Tensor1(eng, 341, 1), 2.0);
    // The product of the halved tensor's principal values is -1 * 0 * 1 = 0.
    EXPECT_DOUBLE_EQ(Tensor1(eng, 340, 1), 0.0);
    // Stored components and the mean stay as stored.
    EXPECT_DOUBLE_EQ(Tensor1(eng, 334, 1), 2.0);
    // Mean (3 + 0 + 0) / 3 = 1; the shear plays no part in it.
    EXPECT_DOUBLE_EQ(Tensor1({3, 0, 0, 2, 0, 0}, 337, 1), 1.0);
    // Uniaxial xx = 3.
    const std::vector<double> uni = {3, 0, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(Tensor1(uni, 343), 0.0);
    EXPECT_DOUBLE_EQ(Tensor1(uni, 344), 0.0);
    EXPECT_DOUBLE_EQ(Tensor1(uni, 345), 3.0);
    EXPECT_DOUBLE_EQ(Tensor1(uni, 349), 3.0);
    // Codes 346 to 348 subtract the mean of 1 from the principal values 0, 0, 3, giving -1 and 2.
    EXPECT_DOUBLE_EQ(Tensor1(uni, 346), -1.0);
    EXPECT_DOUBLE_EQ(Tensor1(uni, 348), 2.0);
    // A diagonal tensor's second direction lies along an axis: angle 0 or 90.
    EXPECT_DOUBLE_EQ(Tensor1({1, 2, 3, 0, 0, 0}, 342), 90.0);
    EXPECT_DOUBLE_EQ(Tensor1({2, 1, 3, 0, 0, 0}, 342), 0.0);
}

TEST(KitDataDeriveTest, OtherDataTypesPickComponentsRowsAndMagnitudes)
{
    // Pairs a data type with a derive code and the full expected output. The output's size also
    // fixes how many values the call may write.
    struct Case
    {
        int type; // 1 vector, 3 general tensor, 5 element result, 9 six dof, 12 two scalars
        int derive;
        std::vector<double> expected;
    };
    const std::vector<double> vec = {3, -4, 12};
    const std::vector<double> gen = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<double> res = {10, 11, 12, 13, 14, 15, 16, 17};
    const std::vector<double> six = {3, 4, 0, 0, -5, 12};
    const std::vector<double> two = {7, 8};
    // The general tensor has rows (1 2 3), (4 5 6), (7 8 9), so code 370 gives the diagonal 1, 5,
    // 9 and then the averaged off-diagonal pairs (2 + 4) / 2 = 3, (6 + 8) / 2 = 7 and (3 + 7) / 2
    // = 5. The vector (3, -4, 12) has magnitude 13. The six-dof translations (3, 4, 0) give 5 and
    // its rotations (0, -5, 12) give 13.
    const Case cases[] = {
        {1, 326, {3}}, {1, 327, {-4}}, {1, 328, {12}}, {1, 329, {13}},
        {3, 361, {1}}, {3, 365, {5}}, {3, 369, {9}}, {3, 370, {1, 5, 9, 3, 7, 5}},
        {3, 371, {1, 2, 3}}, {3, 373, {7, 8, 9}},
        {5, 381, {10}}, {5, 388, {17}}, {5, 391, {10}}, {5, 397, {16}}, {5, 400, {10}}, {5, 405, {15}},
        {9, 411, {3}}, {9, 416, {12}}, {9, 417, {5}}, {9, 418, {13}}, {9, 419, {3, 4, 0}}, {9, 420, {0, -5, 12}},
        {12, 421, {7}}, {12, 422, {8}},
    };
    for (const Case& c : cases) {
        // One extra slot holding -99 catches a write past the expected count.
        std::vector<double> out(c.expected.size() + 1, -99);
        switch (c.type) {
        case 1: vis_DataDeriveVector(4, vec.data(), c.derive, 0, out.data()); break;
        case 3: vis_DataDeriveGenTensor(4, gen.data(), c.derive, 0, out.data()); break;
        case 5: vis_DataDeriveElemRes(4, res.data(), c.derive, 0, out.data()); break;
        case 9: vis_DataDeriveSixDof(4, six.data(), c.derive, 0, out.data()); break;
        // Any other type is read as two scalars per point.
        default: vis_DataDeriveScalars(4, 2, two.data(), c.derive, 0, out.data()); break;
        }
        EXPECT_EQ(out.back(), -99) << c.derive;
        out.pop_back();
        EXPECT_EQ(out, c.expected) << c.derive;
        // vis_DataDeriveNum must report the same count for each code.
        EXPECT_EQ(vis_DataDeriveNum(c.derive), static_cast<int>(c.expected.size())) << c.derive;
    }
}

TEST(KitDataDeriveTest, CodesOfOtherTypesWriteNothingAndPointsAndPrecisionsSelect)
{
    // Each call below uses a code of another data type, or 423 with only two scalars, so out must
    // keep -99.
    double out = -99;
    const double vec[6] = {1, 2, 3, 4, 5, 6};
    vis_DataDeriveVector(4, vec, 330, 0, &out);
    vis_DataDeriveVector(4, vec, 331, 0, &out);
    vis_DataDeriveTensor(4, vec, 329, 0, 0, &out);
    vis_DataDeriveGenTensor(4, vec, 374, 0, &out);
    vis_DataDeriveElemRes(4, vec, 389, 0, &out);
    vis_DataDeriveElemRes(4, vec, 398, 0, &out);
    vis_DataDeriveSixDof(4, vec, 421, 0, &out);
    vis_DataDeriveScalars(4, 2, vec, 423, 0, &out);
    vis_DataDeriveScalars(4, 2, vec, 420, 0, &out);
    EXPECT_EQ(out, -99);
    EXPECT_EQ(vis_DataDeriveNum(330), 0);
    // The unknown code 677 counts as zero values, and 353 as nine.
    EXPECT_EQ(vis_DataDeriveNum(677), 0);
    EXPECT_EQ(vis_DataDeriveNum(353), 9);

    // The second point of single-precision vectors.
    const float f[6] = {1, 2, 3, 0, 3, 4};
    // Precision 2 reads floats, and point 1 is the second triple (0, 3, 4), whose magnitude is 5.
    vis_DataDeriveVector(2, f, 329, 1, &out);
    EXPECT_EQ(out, 5);
    // With three scalars per point, point 1 is (0, 3, 4), and 423 picks the third of these, 4.
    vis_DataDeriveScalars(2, 3, f, 423, 1, &out);
    EXPECT_EQ(out, 4);
    const float t[12] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
    // In the tensor call the point index follows engflag. Point 1 is (1, 1, 1, 0, 0, 0), whose
    // mean is 1.
    vis_DataDeriveTensor(2, t, 337, 0, 1, &out);
    EXPECT_EQ(out, 1);
}

TEST(KitDataDeriveTest, ReductionsPerColumn)
{
    // Three rows of two columns.
    const double v[6] = {-5, 1, 3, -2, 5, 2};
    double r[2];
    vis_DataMeandv(3, 2, v, r);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0 / 3);
    // A first argument of 0 compares signed values and 1 compares magnitudes.
    vis_DataMaxdv(0, 3, 2, v, r);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 2);
    vis_DataMindv(0, 3, 2, v, r);
    EXPECT_EQ(r[0], -5);
    EXPECT_EQ(r[1], -2);
    // Largest magnitude: the first of -5 and 5 stays; smallest magnitude of 1, -2, 2 is 1.
    vis_DataMaxdv(1, 3, 2, v, r);
    EXPECT_EQ(r[0], -5);
    EXPECT_EQ(r[1], -2);
    vis_DataMindv(1, 3, 2, v, r);
    // The smallest magnitudes are 3 in column 0 and 1 in column 1.
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 1);
    const float f[4] = {1, -4, 3, 2};
    float rf[2];
    // Float rows (1, -4) and (3, 2) give means 2 and -1, and largest magnitudes 3 and -4.
    vis_DataMean(2, 2, f, rf);
    EXPECT_EQ(rf[0], 2);
    EXPECT_EQ(rf[1], -1);
    vis_DataMax(1, 2, 2, f, rf);
    EXPECT_EQ(rf[0], 3);
    EXPECT_EQ(rf[1], -4);
    // With zero rows the result is 0.
    vis_DataMin(0, 0, 2, f, rf);
    EXPECT_EQ(rf[0], 0);
}

TEST(KitDataDeriveTest, RowsEqualToTheFirst)
{
    // Each case gives rows a, columns n, the values row after row and the expected flag. Comparing
    // with == makes -0 equal 0 and makes NaN differ from itself.
    const double nan = std::nan("");
    const struct {
        int a, n;
        std::vector<double> values;
        int equal;
    } cases[] = {
        {3, 2, {1, 2, 1, 2, 1, 2}, 1},
        {3, 2, {1, 2, 1, 2, 1, 2.0000001}, 0},
        {2, 3, {0.0, 5, 6, -0.0, 5, 6}, 1},   // -0 equals 0
        {2, 1, {nan, nan}, 0},                // unordered: a difference
        {1, 2, {nan, 4}, 1},                  // a single row
        {0, 2, {}, 1},
        {4, 0, {}, 1},
    };
    for (const auto& c : cases) {
        // The -1 start shows whether the flag is written; the empty cases must still yield 1.
        int equal = -1;
        vis_DataRowsEqual(c.a, c.n, c.values.data(), &equal);
        EXPECT_EQ(equal, c.equal) << c.a << " rows of " << c.n;
    }
}

class KitStateDeriveTest : public KitTest
{
};

TEST_F(KitStateDeriveTest, StatesDeliverTheSelectedQuantity)
{
    vis_State* s = vis_StateBegin();
    const int both[2] = {1, 2};

    // Six degrees of freedom: 329 is the translation magnitude, stored as 417.
    vis_StateDef(s, 2, 1, 0, VIS_SIXDOF);
    const double d1[6] = {3, 4, 0, 1, 1, 1}, d2[6] = {0, 0, 2, 0, 0, 0};
    // Entity 1's translation (3, 4, 0) has magnitude 5, and entity 2's translation (0, 0, 2) has
    // magnitude 2.
    vis_StateSetDatadv(s, 1, d1);
    vis_StateSetDatadv(s, 2, d2);
    vis_StateSetDerive(s, 329);
    int derive = 0, n = 0;
    vis_StateGetDerive(s, &derive);
    vis_StateNumDerive(s, &n);
    EXPECT_EQ(derive, 417);
    EXPECT_EQ(n, 1);
    float mag[3] = {-1, -1, -1};
    // vis_StateData gives floats; only two values are written for the two entities, and mag[2]
    // keeps -1.
    vis_StateData(s, 2, both, mag);
    EXPECT_EQ(mag[0], 5);
    EXPECT_EQ(mag[1], 2);
    EXPECT_EQ(mag[2], -1);
    // Code 420 gives the three rotations of each entity: (1, 1, 1) and (0, 0, 0).
    vis_StateSetDerive(s, 420);
    double rot[7] = {0, 0, 0, 0, 0, 0, -1};
    vis_StateDatadv(s, 2, both, rot);
    EXPECT_EQ(std::vector<double>(rot, rot + 7), (std::vector<double>{1, 1, 1, 0, 0, 0, -1}));

    // Engineering strains: principal values of the halved tensor, three per entity.
    vis_StateDef(s, 1, 1, 0, VIS_TENSOR);
    // Strain type 1 makes the stored shears engineering values, halved as vis_DataDeriveTensor
    // does with engflag 1.
    vis_StateSetStrainType(s, 1);
    const double eng[6] = {0, 0, 0, 2, 0, 0};
    vis_StateSetDatadv(s, 1, eng);
    vis_StateSetDerive(s, 352);
    vis_StateNumDerive(s, &n);
    EXPECT_EQ(n, 3);
    int ndata = 0, npoints = 0, nsect = 0;
    // The entity's value count follows the derive code: 3 for 352.
    vis_StateDataNum(s, 1, &ndata, &npoints, &nsect);
    EXPECT_EQ(ndata, 3);
    double p[4] = {0, 0, 0, -1};
    vis_StateDatadv(s, 1, both, p);
    EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{-1, 0, 1, -1}));
    // Half the spread of -1 and 1 is 1, doubled back for engineering strain to 2.
    vis_StateSetDerive(s, 341);
    vis_StateDatadv(s, 1, both, p);
    EXPECT_EQ(p[0], 2);
    vis_StateSetDerive(s, 353);
    double dirs[9];
    vis_StateDatadv(s, 1, both, dirs);
    ExpectRightHandedFrame(dirs, 1e-12, "directions through the state");
    expectNoReport();

    vis_StateEnd(s);
}

TEST_F(KitStateDeriveTest, ElementValuesReducedFromTheirNodes)
{
    KitTestMesh mesh(4);
    mesh.add(VIS_SHAPE_TET, 2, {1, 2, 3, 4});
    vis_State* s = vis_StateBegin();
    // Attaches the mesh's grid functions, which the element reduction needs to find each element's
    // nodes.
    vis_StateSetObject(s, 2070, mesh.gridFun());
    vis_StateDef(s, 1, 4, 1, VIS_VECTOR);
    // Two sections, each holding a vector at each of the four nodes, so 24 values.
    vis_StateSetDataSect(s, 1, 2);
    // Section 1: x and y per node; section 2 all 7.
    const double v[24] = {1, -8, 0, -4, 2, 0, 3, 1, 0, 4, 5, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    vis_StateSetDatadv(s, 1, v);
    vis_StateSetSection(s, 0);
    struct Case
    {
        int method;
        double x, y;
    };
    // 13: the centre of the linear tetrahedron, where every corner weighs 1/4.
    for (const Case& c : {Case{8, 1, 0}, Case{9, -4, -8}, Case{10, 4, 5}, Case{11, 1, 1}, Case{12, -4, -8}, Case{13, 1, 0}}) {
        vis_StateSetParami(s, VIS_STATE_REDUCE, c.method);
        // Six values come out, three per section; the seventh slot must stay -1.
        double out[7] = {0, 0, 0, 0, 0, 0, -1};
        vis_StateDataElemdv(s, 1, out);
        EXPECT_EQ(std::vector<double>(out, out + 7), (std::vector<double>{c.x, c.y, 0, 7, 7, 7, -1})) << c.method;
    }
    expectNoReport();
    vis_StateEnd(s);
}

TEST_F(KitStateDeriveTest, CentreValueByTheElementsOwnFunctions)
{
    // An 8-node quadrilateral's centre weighs its corners -1/4 and its midside nodes 1/2;
    // a 125-node hexahedron takes the grid node at its centre.
    KitTestMesh mesh(125);
    std::vector<int> quad = {1, 2, 3, 4, 5, 6, 7, 8}, hex;
    for (int i = 1; i <= 125; ++i)
        hex.push_back(i);
    mesh.add(VIS_SHAPE_QUAD, 3, quad);
    mesh.add(VIS_SHAPE_HEX, 5, hex, 0, 5, 5);
    vis_State* s = vis_StateBegin();
    vis_StateSetObject(s, 2070, mesh.gridFun());
    vis_StateDef(s, 125, 1, 0, VIS_SCALAR);
    // Each node's value is its own number, so the expected results below are sums of node numbers.
    for (int n = 1; n <= 125; ++n) {
        const double v = n;
        vis_StateSetDatadv(s, n, &v);
    }
    vis_StateSetParami(s, VIS_STATE_REDUCE, 13);
    double out = 0;
    vis_StateDataElemdv(s, 1, &out);
    // -(1 + 2 + 3 + 4) / 4 + (5 + 6 + 7 + 8) / 2 = -2.5 + 13 = 10.5.
    EXPECT_DOUBLE_EQ(out, -(1 + 2 + 3 + 4) / 4.0 + (5 + 6 + 7 + 8) / 2.0);
    vis_StateDataElemdv(s, 2, &out);
    // The 5 by 5 by 5 grid's centre has index 2 along each axis, which is node 1 + 2 + 5 (2 + 5 *
    // 2) = 63.
    EXPECT_DOUBLE_EQ(out, 1 + 2 + 5 * (2 + 5 * 2));
    expectNoReport();
    vis_StateEnd(s);
}

} // namespace

} // namespace data_derive_test
