// The field values of an output database's result datasets: the value copiers and component
// maps, the rotation angles of local systems, and node, element and element-node values read
// back through the library.
#include "vdm/tests/OdbBridgeFixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "vdm/vdmodbFields.h"
#include "vdm/vdmodbValues.h"

namespace odb_bridge_values_test {

namespace {

float Undefined()
{
    float f;
    const std::uint32_t bits = 0xFFFFFFFFu;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(OdbBridgeValues, TensorComponentsLandInKitOrder)
{
    struct Case
    {
        int tensorClass;
        int width;
        std::vector<float> expected;
    };
    const float src[6] = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {0, 6, {1, 2, 3, 4, 6, 5}}, // full tensor: 13 and 23 exchanged
        {1, 3, {1, 2, 0, 3, 0, 0}}, // surface tensor in slots 0, 1, 3
        {2, 4, {1, 2, 3, 4, 0, 0}}, // planar tensor in slots 0 .. 3
        {3, 6, {1, 2, 3, 4, 5, 6}}, // not a tensor
    };
    for (const Case& c : cases) {
        std::vector<float> out(6, 0.0f);
        vdm_odb_CopyElemValuesF(src, nullptr, 0, -4, 1, out.data(), nullptr, 0, 1, c.tensorClass, 1, 6, c.width, 0,
                                0);
        EXPECT_EQ(out, c.expected) << "class " << c.tensorClass;
        std::vector<double> outd(6, 0.0);
        const double srcd[6] = {1, 2, 3, 4, 5, 6};
        vdm_odb_CopyElemValuesD(srcd, nullptr, 0, -4, 1, nullptr, outd.data(), 0, 1, c.tensorClass, 1, 6, c.width,
                                0, 0);
        EXPECT_EQ(std::vector<float>(outd.begin(), outd.end()), c.expected) << "class " << c.tensorClass;
    }
}

TEST(OdbBridgeValues, ZeroRuleAndCombineModes)
{
    float out[2] = {7, 7};
    const float tiny[2] = {1e-21f, -2e-20f};
    vdm_odb_CopyValuesF(tiny, nullptr, 0, 1, 2, 2, out, nullptr, 0, 0, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -2e-20f);

    struct Case
    {
        int combine;
        double a, b, expected;
    };
    const Case cases[] = {{1, 3, -5, -5}, {3, 3, -5, -2}, {4, 1, 2, 2}, {2, 3, -5, -5}, {2, -5, 3, 3}, {0, 3, -5, -5}};
    for (const Case& c : cases) {
        float f = Undefined();
        double d;
        std::memset(&d, 0xFF, sizeof d);
        const double a[1] = {c.a}, b[1] = {c.b};
        const float af[1] = {static_cast<float>(c.a)}, bf[1] = {static_cast<float>(c.b)};
        vdm_odb_CopyValuesF(af, nullptr, 0, 1, 1, 1, &f, nullptr, 0, c.combine, 0);
        vdm_odb_CopyValuesF(bf, nullptr, 0, 1, 1, 1, &f, nullptr, 0, c.combine, 0);
        vdm_odb_CopyValuesD(a, nullptr, 0, 1, 1, 1, nullptr, &d, 0, c.combine, 0);
        vdm_odb_CopyValuesD(b, nullptr, 0, 1, 1, 1, nullptr, &d, 0, c.combine, 0);
        EXPECT_EQ(f, static_cast<float>(c.expected)) << "mode " << c.combine;
        EXPECT_EQ(d, c.expected) << "mode " << c.combine;
    }
}

TEST(OdbBridgeValues, ComplexSlotsAndResultants)
{
    // A RealImaginary scalar at first slot 2: real part in slot 2, imaginary part in slot 3.
    float out[4] = {0, 0, 0, 0};
    const float re[1] = {5}, im[1] = {-6};
    vdm_odb_CopyValuesF(re, im, 0, 2, 2, 1, out, nullptr, 0, 0, VDM_ODB_COMPLEX_REALIMAGINARY);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 5, -6}));

    // Beam moments (10, 20, 30): slots 1, 2, 3 = 10, -20, 30; beam forces to 0, 5, 4.
    std::vector<float> r(8, 0.0f);
    const float moments[3] = {10, 20, 30};
    vdm_odb_MapResultantsFF(r.data(), moments, nullptr, 0, -2, 0);
    EXPECT_EQ(r, (std::vector<float>{0, 10, -20, 30, 0, 0, 0, 0}));
    std::vector<double> rd(8, 0.0);
    vdm_odb_MapResultantsFD(rd.data(), moments, nullptr, 0, -1, 0);
    EXPECT_EQ(rd, (std::vector<double>{10, 0, 0, 0, 30, 20, 0, 0}));
    // Shell forces: the single-precision map skips component 2, the double one does not.
    const float sf[6] = {1, 2, 3, 4, 5, 6};
    const double sfd[6] = {1, 2, 3, 4, 5, 6};
    std::vector<float> s1(8, 0.0f), s2(8, 0.0f);
    vdm_odb_MapResultantsFF(s1.data(), sf, nullptr, 0, 1, 0);
    vdm_odb_MapResultantsDF(s2.data(), sfd, nullptr, 0, 1, 0);
    EXPECT_EQ(s1, (std::vector<float>{1, 2, 4, 0, 0, 0, 5, 6}));
    EXPECT_EQ(s2, (std::vector<float>{1, 2, 3, 0, 0, 0, 4, 5}));
    std::vector<double> m(8, 0.0);
    const double sm[3] = {7, 8, 9};
    vdm_odb_MapResultantsDD(m.data(), sm, nullptr, 0, 2, 0);
    EXPECT_EQ(m, (std::vector<double>{0, 0, 0, 7, 8, 9, 0, 0}));
}

TEST(OdbBridgeValues, QuaternionsBecomeRotationMatrices)
{
    double m[9];
    const double identity[4] = {0, 0, 0, 1};
    vdm_odb_QuatToMatrix(4, identity, m);
    EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const double h = std::sqrt(0.5);
    const double z90[4] = {0, 0, h, h};
    vdm_odb_QuatToMatrix(4, z90, m);
    const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
    const double planar[2] = {h, h};
    vdm_odb_QuatToMatrix(2, planar, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
}

// One hexahedron whose element-nodal values come in reverse node order, a centroid value of
// the same output, and a nodal displacement of two nodes.
const char* const kHex = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "PART-1"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
elements 1 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
step "Step-1"
frame value=1 increment=1
field "U" type=VECTOR
location position=NODAL
block position=NODAL instance="PART-1" values=2 width=3
node-labels 2 7
data 1 2 3  4 5 1e-21
field "S" type=TENSOR_3D_FULL
location position=CENTROID
location position=ELEMENT_NODAL
block position=CENTROID instance="PART-1" values=1 width=6 elements=1
element-labels 1
data 1 2 3 4 5 6
block position=ELEMENT_NODAL instance="PART-1" values=8 width=6 elements=1
element-labels 1 1 1 1 1 1 1 1
node-labels 8 7 6 5 4 3 2 1
data 80 0 0 0 0 0  70 0 0 0 0 0  60 0 0 0 0 0  50 0 0 0 0 0  40 0 0 0 0 0  30 0 0 0 0 0  20 0 0 0 0 0  10 0 0 0 0 1
)FIXTURE";

class OdbBridgeValuesRead : public OdbBridgeTest
{
protected:
    std::vector<float> read(const std::string& name, std::size_t size)
    {
        const int i = datasetIndex(name);
        EXPECT_GE(i, 0) << name;
        std::vector<float> values(size, -7.0f);
        if (i >= 0)
            vdm_DataFunReadDataset(m_df, i, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
        return values;
    }
};

TEST_F(OdbBridgeValuesRead, NodeAndElementValuesReadBack)
{
    ASSERT_EQ(open(kHex), 0) << reportTexts();
    std::string names;
    for (const std::string& n : datasetNames())
        names += n + " ";
    // The two nodes with values, packed by the dataset's index, six slots each (displacements
    // and rotations); the tiny value becomes 0.
    EXPECT_EQ(read("D.N:1", 12), (std::vector<float>{1, 2, 3, 0, 0, 0, 4, 5, 0, 0, 0, 0})) << names;

    // Element-nodal values land at the kit node positions whatever the database's order, and
    // overwrite the centroid values of the same element.
    const std::vector<float> en = read("S.EL:1", 48);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(en[static_cast<std::size_t>(6 * k)], 10.0f * (k + 1)) << k << " " << names;
    EXPECT_EQ(en[5], 0.0f);
    EXPECT_EQ(en[4], 1.0f) << "component 23 of node 1 goes to yz";
    EXPECT_EQ(en[1], 0.0f) << "no centroid value is left";
}

} // namespace

} // namespace odb_bridge_values_test
