// The Marc library's results: the post-code tables, datasets per increment from the post
// codes, element values at integration points and extrapolated to the nodes, nodal values
// (six-value pairs, complex parts, split jobs), time attributes, rigid-body histories and
// hostile counts. Expected values are computed here from what the test files hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/marc/tests/MarcTestFiles.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcPostCodes.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace marc_result_test {

namespace {

using namespace marctest;

TEST(MarcPostCodes, TablesAsTheFormatDescribesThem)
{
    EXPECT_EQ(VDM_MARC_NUMELEMCODES, 351);
    EXPECT_EQ(VDM_MARC_NUMNODECODES, 44);
    // The checks require strictly rising codes, so a duplicate or an out-of-order row fails them.
    for (int k = 1; k < VDM_MARC_NUMELEMCODES; ++k)
        EXPECT_LT(vdm_MarcElemCodes[k - 1].code, vdm_MarcElemCodes[k].code);
    for (int k = 1; k < VDM_MARC_NUMNODECODES; ++k)
        EXPECT_LT(vdm_MarcNodeCodes[k - 1].code, vdm_MarcNodeCodes[k].code);
    // Code, type, qualifiers, label, values, base, component, complex part, stored.
    const struct
    {
        int code, rtype, nqual, q0, q1;
        const char* label;
        int nvals, base, comp, complex, stored;
    } rows[] = {{11, 35, 0, -1, -1, nullptr, 6, 11, 1, 0, 0},   {17, 35, 1, 10, -1, nullptr, 1, 17, 1, 0, 0},
                {60, 35, 2, 33, 45, "CurTemp", 1, 60, 1, 0, 0}, {66, 35, 1, 89, -1, nullptr, 6, 61, 6, 3, 0},
                {7, 30, 2, 33, 34, "RIGID", 1, 7, 1, 0, 0},     {103, 67, 0, -1, -1, "13", 1, 103, 1, 0, 0},
                {253, 35, 2, 57, 51, "3", 1, 253, 1, 0, 0},     {269, 94, 0, -1, -1, nullptr, 8, 264, 4, 0, 0},
                {267, 94, 0, -1, -1, nullptr, 8, 264, 5, 0, 0}, {696, 157, 0, -1, -1, nullptr, 6, 691, 6, 0, 3},
                {177, 26, 0, -1, -1, "Fraction,Damage", 1, 177, 1, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const vdm_MarcElemCode* row = vdm_MarcElemCodeRow(r.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->rtype, r.rtype);
        EXPECT_EQ(row->nqual, r.nqual);
        EXPECT_EQ(row->qual[0], r.q0);
        EXPECT_EQ(row->qual[1], r.q1);
        EXPECT_EQ(std::string(row->label ? row->label : "-"), std::string(r.label ? r.label : "-"));
        EXPECT_EQ(row->nvals, r.nvals);
        EXPECT_EQ(row->base, r.base);
        EXPECT_EQ(row->comp, r.comp);
        EXPECT_EQ(row->complex, r.complex);
        EXPECT_EQ(row->stored, r.stored);
    }
    // Code 40 falls inside the table's range and 999 beyond it; neither has a row.
    EXPECT_EQ(vdm_MarcElemCodeRow(40), nullptr);
    EXPECT_EQ(vdm_MarcElemCodeRow(999), nullptr);
    // Code, type, qualifiers, label, values, partner.
    const vdm_MarcNodeCode* d = vdm_MarcNodeCodeRow(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rtype, 1);
    EXPECT_EQ(d->nvals, 6);
    EXPECT_EQ(d->partner, 1);
    const vdm_MarcNodeCode* tie = vdm_MarcNodeCodeRow(48);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(std::string(tie->label), "Tying");
    EXPECT_EQ(tie->partner, 46);
    EXPECT_EQ(tie->nvals, 0);
    const vdm_MarcNodeCode* friction = vdm_MarcNodeCodeRow(36);
    ASSERT_NE(friction, nullptr);
    EXPECT_EQ(friction->rtype, 165);
    EXPECT_EQ(friction->qual[0], 63);
    // Codes 41 and 50 have no node row.
    EXPECT_EQ(vdm_MarcNodeCodeRow(41), nullptr);
    EXPECT_EQ(vdm_MarcNodeCodeRow(50), nullptr);
}

class MarcResultTest : public MarcLibFixture
{
protected:
    // Any open library is closed first, so a test can reopen several times.
    int openWith(const std::string& bytes, int options, const std::string& name = "job.t16")
    {
        if (m_lib->openformat != 0)
            close();
        return KitLibTest::open(bytes, options, name);
    }
    // Datasets by their exact names (brackets are no pattern here).
    int find(const std::string& name)
    {
        // This is a linear search for an exact name, returning -1 when no dataset matches.
        for (int k = 0; k < numDatasets(); ++k)
            if (datasetName(k) == name)
                return k;
        return -1;
    }
    template <typename T> std::vector<T> read(const std::string& name) { return valuesAt<T>(find(name), name); }
    std::string attr(const std::string& dataset, const std::string& name)
    {
        const int index = find(dataset);
        return index < 0 ? "(no dataset)" : attributeAt(index, name);
    }
    float floatAttribute(const std::string& dataset, const std::string& name)
    {
        const std::string text = attr(dataset, name);
        // Empty text, or text that starts with '(' such as "(no dataset)", becomes the marker
        // -999. Tests use it to assert that an attribute is absent.
        return text.empty() || text[0] == '(' ? -999.0f : std::stof(text);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int k = 0; k < numDatasets(); ++k)
            out.push_back(datasetName(k));
        return out;
    }
    bool has(const std::string& name) { return find(name) >= 0; }
};

void ExpectNear(const std::vector<float>& got, std::size_t at, double expected, const std::string& what)
{
    ASSERT_LT(at, got.size()) << what;
    // The tolerance scales with the expected value: for 100 it is 1e-3 × 101 = 0.101. The
    // ASSERT_LT only leaves this helper, not the calling test.
    EXPECT_NEAR(got[at], expected, 1e-3 * (1.0 + std::fabs(expected))) << what << " at " << at;
}

TEST_F(MarcResultTest, StressGroupsAndDisplacementPairsPerIncrement)
{
    const struct
    {
        Form form;
        bool swapped;
    } cases[] = {{Form::Formatted, false}, {Form::Stream, true}, {Form::Records, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        // Only the formatted form is named .t19; the binary forms use .t16.
        ASSERT_EQ(openWith(ResultJob().bytes(c.form, c.swapped), 0, c.form == Form::Formatted ? "job.t19" : "job.t16"),
                  0)
            << reportText();
        expectNoReport();
        for (int inc = 0; inc < 2; ++inc) {
            // Increments are numbered from 1 in dataset names, so inc 0 becomes ":1:1".
            const std::string suffix = ":" + std::to_string(inc + 1) + ":1";
            SCOPED_TRACE(suffix);
            // Codes 11 .. 16 are the six stress components, 17 the von Mises stress.
            const std::vector<float> s = read<float>("S.EL" + suffix);
            // There are six components at 12 element nodes: 8 for the hexahedron and 4 for the
            // quadrilateral.
            ASSERT_EQ(s.size(), 6u * 12u);
            EXPECT_EQ(attr("S.EL" + suffix, "DataSource"), "post 12");
            EXPECT_EQ(attr("S.EL" + suffix, "Subtitle"), "step " + std::to_string(inc));
            EXPECT_EQ(attr("S.EL" + suffix, "Label"), "code 11");
            EXPECT_EQ(attr("S.EL" + suffix, "Title"), "Result job");
            EXPECT_FLOAT_EQ(floatAttribute("S.EL" + suffix, "Time"), 0.5f + inc);
            // The hexahedron at its eight nodes, the quadrilateral at its four (rows 4 .. 7
            // of its eight are beyond its rule's points).
            for (int comp = 0; comp < 6; ++comp) {
                std::vector<double> hex, quad;
                for (int p = 0; p < 8; ++p)
                    hex.push_back(ElemValue(inc, 1, p, comp));
                for (int p = 0; p < 4; ++p)
                    quad.push_back(ElemValue(inc, 2, p, comp));
                for (int n = 0; n < 8; ++n)
                    ExpectNear(s, static_cast<std::size_t>(6 * n + comp), GaussExtrapolated(3, n, hex), "hex");
                for (int n = 0; n < 4; ++n)
                    ExpectNear(s, static_cast<std::size_t>(6 * (8 + n) + comp), GaussExtrapolated(2, n, quad), "quad");
            }
            const std::vector<float> mises = read<float>("S.[VONMISES].EL" + suffix);
            ASSERT_EQ(mises.size(), 12u);
            std::vector<double> hex;
            for (int p = 0; p < 8; ++p)
                hex.push_back(ElemValue(inc, 1, p, 6));
            // Only the von Mises value at hexahedron node 6 is compared.
            ExpectNear(mises, 6, GaussExtrapolated(3, 6, hex), "von Mises");
            // Codes 1 and 2: displacements and rotations of every node.
            const std::vector<float> d = read<float>("D.N" + suffix);
            ASSERT_EQ(d.size(), 6u * 12u);
            for (int n = 1; n <= 12; ++n)
                for (int k = 0; k < 3; ++k) {
                    // Each node's six values are code 1's three followed by code 2's three, copied
                    // unchanged, so exact equality is expected.
                    EXPECT_EQ(d[static_cast<std::size_t>(6 * (n - 1) + k)], NodeValue(inc, 1, n, k));
                    EXPECT_EQ(d[static_cast<std::size_t>(6 * (n - 1) + 3 + k)], NodeValue(inc, 2, n, k));
                }
            EXPECT_EQ(attr("D.N" + suffix, "Label"), "quantity 1");
            EXPECT_EQ(attr("D.N" + suffix, "DataSource"), "nodal 1");
            EXPECT_FLOAT_EQ(floatAttribute("D.N" + suffix, "Time"), 0.5f + inc);
        }
        // Without the points option there is no integration-point dataset, and without bodies
        // there is no history.
        EXPECT_FALSE(has("S.EIP:1:1"));
        EXPECT_FALSE(has("HIST.TIME.T"));
    }
}

TEST_F(MarcResultTest, FixedFactorsOnlyWithTheNodalStressOption)
{
    ASSERT_EQ(openWith(ResultJob().bytes(Form::Records), VDM_MARCLIB_OPT_NODALSTRESS), 0) << reportText();
    const std::vector<float> s = read<float>("S.EL:1:1");
    ASSERT_EQ(s.size(), 72u);
    // These orders pair nodes with points: node 2 takes point 3 and node 3 takes point 2, and
    // likewise in the hexahedron's upper layer.
    const int quadOrder[4] = {0, 1, 3, 2};
    const int hexOrder[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int comp = 0; comp < 6; ++comp) {
        double hexSum = 0.0, quadSum = 0.0;
        for (int p = 0; p < 8; ++p)
            hexSum += ElemValue(0, 1, p, comp);
        for (int p = 0; p < 4; ++p)
            quadSum += ElemValue(0, 2, p, comp);
        for (int n = 0; n < 8; ++n) {
            const double own = ElemValue(0, 1, hexOrder[n], comp);
            // Each node takes 1.63875 times its own point's value minus 0.09125 times each of the
            // other seven. The weights sum to 1.63875 - 7 × 0.09125 = 1, so a constant field stays
            // constant.
            ExpectNear(s, static_cast<std::size_t>(6 * n + comp), 1.63875 * own - 0.09125 * (hexSum - own), "hex");
        }
        for (int n = 0; n < 4; ++n) {
            const double own = ElemValue(0, 2, quadOrder[n], comp);
            // For the quadrilateral, 1.5475 - 3 × 0.1825 = 1, so here too the weights keep a
            // constant.
            ExpectNear(s, static_cast<std::size_t>(6 * (8 + n) + comp), 1.5475 * own - 0.1825 * (quadSum - own),
                       "quad");
        }
    }
}

TEST_F(MarcResultTest, IntegrationPointDatasetsInFileOrder)
{
    ASSERT_EQ(openWith(ResultJob().bytes(Form::Stream), VDM_MARCLIB_OPT_POINTS), 0) << reportText();
    const std::vector<float> s = read<float>("S.EIP:2:1");
    ASSERT_EQ(s.size(), 6u * (8u + 4u));
    for (int p = 0; p < 8; ++p)
        for (int comp = 0; comp < 6; ++comp)
            EXPECT_EQ(s[static_cast<std::size_t>(6 * p + comp)], ElemValue(1, 1, p, comp));
    for (int p = 0; p < 4; ++p)
        for (int comp = 0; comp < 6; ++comp)
            EXPECT_EQ(s[static_cast<std::size_t>(6 * (8 + p) + comp)], ElemValue(1, 2, p, comp));
    // The points option adds the integration-point datasets without removing the extrapolated
    // ones.
    EXPECT_TRUE(has("S.EL:2:1"));
}

TEST_F(MarcResultTest, LayersBecomeSectionsAndUnknownCodesTheirOwnQuantity)
{
    Post p;
    std::vector<int> codes;
    for (int layer = 1; layer <= 2; ++layer)
        for (int c = 11; c <= 16; ++c)
            codes.push_back(layer * 1000 + c);
    // This gives codes 1011..1016 and 2011..2016, then 999 and -3, for fourteen codes per row.
    codes.push_back(999);
    codes.push_back(-3);
    ResultModel(p, codes);
    Increment(p, 0, 0, 101, 0, 0, {2.0f});
    ElemResults(p, 0, 2, static_cast<int>(codes.size()));
    ASSERT_EQ(openWith(p.bytes(Form::Records), 0), 0) << reportText();
    expectNoReport();
    const std::vector<float> s = read<float>("S.EL:1:1");
    ASSERT_EQ(s.size(), 2u * 12u * 6u);
    const std::string section = attr("S.EL:1:1", "Link.Section");
    EXPECT_EQ(section, "ELEM.SECT.E:1");
    // The section dataset holds two sections for each of the two elements.
    EXPECT_EQ(read<int>(section), (std::vector<int>{2, 2}));
    // Element 1 holds its two sections of eight nodes, then element 2 its two of four.
    for (int sect = 0; sect < 2; ++sect)
        for (int comp = 0; comp < 6; ++comp) {
            std::vector<double> hex, quad;
            for (int q = 0; q < 8; ++q)
                hex.push_back(ElemValue(0, 1, q, 6 * sect + comp));
            for (int q = 0; q < 4; ++q)
                quad.push_back(ElemValue(0, 2, q, 6 * sect + comp));
            for (int n = 0; n < 8; ++n)
                ExpectNear(s, static_cast<std::size_t>(6 * (8 * sect + n) + comp), GaussExtrapolated(3, n, hex), "hex");
            for (int n = 0; n < 4; ++n)
                ExpectNear(s, static_cast<std::size_t>(96 + 6 * (4 * sect + n) + comp), GaussExtrapolated(2, n, quad),
                           "quad");
        }
    const std::vector<float> unknown = read<float>("UNKNOWN.[PostCode999].EL:1:1");
    ASSERT_EQ(unknown.size(), 12u);
    std::vector<double> hex;
    for (int q = 0; q < 8; ++q)
        hex.push_back(ElemValue(0, 1, q, 12));
    // Code 999 is the thirteenth code, so its rows are read from column 12.
    ExpectNear(unknown, 0, GaussExtrapolated(3, 0, hex), "code 999");
    // The negative code -3 becomes a user variable numbered 3.
    EXPECT_TRUE(has("UNKNOWN.[UserVariable3].EL:1:1"));
}

TEST_F(MarcResultTest, RotationAnglesFromTwoVectors)
{
    // Codes 691 .. 696: the frame's first vector (0, 1, 0) and a second one (-1, 0, 0) in
    // its plane: a quarter turn about -z, whatever the point.
    Post p;
    ResultModel(p, {17, 691, 692, 693, 694, 695, 696});
    Increment(p, 0, 0, 101, 0, 0, {1.0f});
    p.block(52300, "element results");
    for (int e = 0; e < 2; ++e)
        for (int r = 0; r < 8; ++r)
            p.floats({5.0f, 0.0f, 2.0f, 0.0f, -3.0f, 0.0f, 0.0f});
    ASSERT_EQ(openWith(p.bytes(Form::Records), VDM_MARCLIB_OPT_POINTS), 0) << reportText();
    for (const char* name : {"ROT_ANG.EL:1:1", "ROT_ANG.EIP:1:1"}) {
        SCOPED_TRACE(name);
        const std::vector<float> angles = read<float>(name);
        // The extrapolated and the point dataset both hold 36 values, since 8 + 4 points equal 12
        // element nodes in count.
        ASSERT_EQ(angles.size(), 36u); // three values at 12 element nodes, or at 8 + 4 points
        for (std::size_t k = 0; k < angles.size(); k += 3) {
            EXPECT_NEAR(angles[k], 0.0f, 1e-4);
            EXPECT_NEAR(angles[k + 1], 0.0f, 1e-4);
            EXPECT_NEAR(angles[k + 2], -90.0f, 1e-3);
        }
    }
    EXPECT_EQ(attr("S.[VONMISES].EL:1:1", "Link.RotAng"), "ROT_ANG.EL:1:1");
    // A constant 5 at every point extrapolates to 5 at every node.
    EXPECT_EQ(read<float>("S.[VONMISES].EL:1:1"), std::vector<float>(12, 5.0f));
}

TEST_F(MarcResultTest, IncrementNumbersTimesAndContent)
{
    Post p;
    ResultModel(p, {17});
    Increment(p, 0, 0, 101, 0, 1, {0.0f, 12.5f, 3.0f});  // a frequency and its generalized mass
    ElemResults(p, 0, 2, 1);
    Increment(p, 4, 2, 101, 0, 2, {7.0f, 0.75f, 0.0f}); // a load factor
    ElemResults(p, 4, 2, 1);
    Increment(p, 5, 0, 100, 0, 0, {8.0f});               // content 100: not indexed
    ElemResults(p, 5, 2, 1);
    const std::string bytes = p.bytes(Form::Formatted);
    ASSERT_EQ(openWith(bytes, 0, "job.t19"), 0) << reportText();
    EXPECT_FLOAT_EQ(floatAttribute("S.[VONMISES].EL:1:1", "Frequency"), 12.5f);
    EXPECT_FLOAT_EQ(floatAttribute("S.[VONMISES].EL:1:1", "GeneralizedMass"), 3.0f);
    // A frequency increment carries no Time attribute, so the sentinel -999 is expected.
    EXPECT_FLOAT_EQ(floatAttribute("S.[VONMISES].EL:1:1", "Time"), -999.0f);
    // The arguments 4 and 2 become ":5:3" in the names.
    EXPECT_FLOAT_EQ(floatAttribute("S.[VONMISES].EL:5:3", "LoadFactor"), 0.75f);
    EXPECT_FALSE(has("S.[VONMISES].EL:6:1"));
    // Numbering mode 0 adds the offsets.
    close();
    // With the offset 10, increment 1 is named 11 and increment 5 is named 15.
    vdm_DataFunSetParams(m_df, 0, 10, 0, 0);
    ASSERT_EQ(openWith(bytes, 0, "job.t19"), 0) << reportText();
    EXPECT_TRUE(has("S.[VONMISES].EL:11:1"));
    EXPECT_TRUE(has("S.[VONMISES].EL:15:3"));
    EXPECT_FALSE(has("S.[VONMISES].EL:1:1"));
}

TEST_F(MarcResultTest, ComplexNodalQuantities)
{
    Post p;
    ResultModel(p, {11});
    Increment(p, 0, 0, 0, 1, 3, {0.0f, 50.0f});
    NodalResults(p, 0, {28}, 3, 4);
    const std::string bytes = p.bytes(Form::Records);
    ASSERT_EQ(openWith(bytes, 0), 0) << reportText();
    // Kind 4 without the complex option: a real and an imaginary dataset.
    const std::vector<float> real = read<float>("V.N:1:1");
    const std::vector<float> imag = read<float>("V.I.N:1:1");
    ASSERT_EQ(real.size(), 72u);
    ASSERT_EQ(imag.size(), 72u);
    EXPECT_EQ(attr("V.N:1:1", "Complex"), "Real");
    EXPECT_EQ(attr("V.I.N:1:1", "Complex"), "Imaginary");
    EXPECT_EQ(attr("V.N:1:1", "Link.Complex"), "V.I.N:1:1");
    EXPECT_FLOAT_EQ(floatAttribute("V.N:1:1", "Frequency"), 50.0f);
    for (int n = 1; n <= 12; ++n)
        for (int k = 0; k < 3; ++k) {
            // In each node's six-value row, only the first three values are written by the test
            // and compared.
            EXPECT_EQ(real[static_cast<std::size_t>(6 * (n - 1) + k)], NodeValue(0, 28, n, k, 0));
            EXPECT_EQ(imag[static_cast<std::size_t>(6 * (n - 1) + k)], NodeValue(0, 28, n, k, 1));
        }
    // With the option: one dataset of both parts, interleaved.
    ASSERT_EQ(openWith(bytes, VDM_MARCLIB_OPT_COMPLEX), 0) << reportText();
    EXPECT_FALSE(has("V.I.N:1:1"));
    EXPECT_EQ(attr("V.N:1:1", "Complex"), "RealImaginary");
    // Each 8-byte element holds one real and imaginary float pair, so 72 doubles are copied out as
    // 144 floats.
    const std::vector<double> both = read<double>("V.N:1:1"); // pairs of floats
    ASSERT_EQ(both.size(), 72u);
    std::vector<float> pairs(144);
    std::memcpy(pairs.data(), both.data(), 144 * sizeof(float));
    EXPECT_EQ(pairs[0], NodeValue(0, 28, 1, 0, 0));
    EXPECT_EQ(pairs[1], NodeValue(0, 28, 1, 0, 1));
    // Node 12, component 2 is value 6 × 11 + 2; its real part sits at twice that index and its
    // imaginary part right after.
    EXPECT_EQ(pairs[2 * (6 * 11 + 2)], NodeValue(0, 28, 12, 2, 0));
    EXPECT_EQ(pairs[2 * (6 * 11 + 2) + 1], NodeValue(0, 28, 12, 2, 1));
}

TEST_F(MarcResultTest, DeletedElementsKeepTheOthersAligned)
{
    Post p;
    ResultModel(p, {11, 12, 13, 14, 15, 16}, true);
    Increment(p, 0, 0, 101, 0, 0, {1.0f});
    // The gap in the model makes the quadrilateral the third position that ElemResults writes.
    ElemResults(p, 0, 3, 6);
    ASSERT_EQ(openWith(p.bytes(Form::Stream), VDM_MARCLIB_OPT_POINTS), 0) << reportText();
    const std::vector<float> s = read<float>("S.EIP:1:1");
    ASSERT_EQ(s.size(), 72u);
    // The quadrilateral is the third position of the file.
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(s[static_cast<std::size_t>(48 + 6 * q + 1)], ElemValue(0, 3, q, 1));
    EXPECT_EQ(s[5], ElemValue(0, 1, 0, 5));
}

TEST_F(MarcResultTest, RowsPerElementTypeStopAtADeletedElement)
{
    // Element-type records: the hexahedron stores codes 12 and 11 (positions 2, 1) in eight
    // rows, the quadrilateral code 11 alone in four. The block of rows per type cannot be
    // read past the deleted position 2: the quadrilateral after it keeps the fill.
    Post p;
    ResultModel(p, {11, 12}, true, 13);
    p.block(53800, "element types");
    p.ints({2});
    p.ints({7, 0, 8, 0, 0, 0, 0, 0, 2, 8});
    p.ints({2, 1});
    p.ints({11, 0, 4, 0, 0, 0, 0, 0, 1, 4});
    p.ints({1});
    Increment(p, 0, 0, 101, 0, 0, {1.0f});
    p.block(52301, "element results");
    for (int r = 0; r < 8; ++r)
        p.floats({ElemValue(0, 1, r, 1), ElemValue(0, 1, r, 0)});
    for (int r = 0; r < 4; ++r)
        p.floats({ElemValue(0, 3, r, 0)});
    ASSERT_EQ(openWith(p.bytes(Form::Records), VDM_MARCLIB_OPT_POINTS), 0) << reportText();
    const std::vector<float> s = read<float>("S.EIP:1:1");
    ASSERT_EQ(s.size(), 72u);
    for (int q = 0; q < 8; ++q) {
        EXPECT_EQ(s[static_cast<std::size_t>(6 * q)], ElemValue(0, 1, q, 0)) << q;
        EXPECT_EQ(s[static_cast<std::size_t>(6 * q + 1)], ElemValue(0, 1, q, 1)) << q;
        // Components 2 to 5 have no code and stay zero.
        EXPECT_EQ(s[static_cast<std::size_t>(6 * q + 2)], 0.0f) << q;
    }
    for (std::size_t k = 48; k < 72; ++k)
        EXPECT_EQ(s[k], 0.0f) << k;
}

// The file's version decides how element rows are laid out: a version-13 file by the
// element-type records, every other version by the header's counts, whether records are
// present or not. Both files hold the same values, each laid out as its version says; the
// records keep code 12 alone for the hexahedron (eight rows) and code 11 alone for the
// quadrilateral (four rows), so that a version-12 file read by them would be misread.
TEST_F(MarcResultTest, TheVersionChoosesTheRowsPerElementType)
{
    for (const int version : {12, 13}) {
        SCOPED_TRACE(version);
        Post p;
        ResultModel(p, {11, 12}, false, version);
        p.block(53800, "element types");
        p.ints({2});
        p.ints({7, 0, 8, 0, 0, 0, 0, 0, 1, 8});
        p.ints({2});
        p.ints({11, 0, 4, 0, 0, 0, 0, 0, 1, 4});
        p.ints({1});
        Increment(p, 0, 0, 101, 0, 0, {1.0f});
        if (version == 13) {
            p.block(52301, "element results");
            for (int r = 0; r < 8; ++r)
                p.floats({ElemValue(0, 1, r, 1)});
            for (int r = 0; r < 4; ++r)
                p.floats({ElemValue(0, 2, r, 0)});
        } else {
            // Eight rows of both codes per element (the header's counts).
            p.block(52300, "element results");
            for (int e = 1; e <= 2; ++e)
                for (int r = 0; r < 8; ++r)
                    p.floats({e == 2 ? ElemValue(0, 2, r, 0) : -1.0f, e == 1 ? ElemValue(0, 1, r, 1) : -1.0f});
        }
        ASSERT_EQ(openWith(p.bytes(Form::Records), VDM_MARCLIB_OPT_POINTS), 0) << reportText();
        const std::vector<float> s = read<float>("S.EIP:1:1");
        ASSERT_EQ(s.size(), 72u);
        for (int q = 0; q < 8; ++q) {
            // The version-13 layout leaves the missing code at the zero fill, while version 12
            // reads the written -1.
            EXPECT_EQ(s[static_cast<std::size_t>(6 * q)], version == 13 ? 0.0f : -1.0f) << q;
            EXPECT_EQ(s[static_cast<std::size_t>(6 * q + 1)], ElemValue(0, 1, q, 1)) << q;
        }
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(s[static_cast<std::size_t>(48 + 6 * q)], ElemValue(0, 2, q, 0)) << q;
            EXPECT_EQ(s[static_cast<std::size_t>(48 + 6 * q + 1)], version == 13 ? 0.0f : -1.0f) << q;
        }
    }
}

TEST_F(MarcResultTest, TwoFileJobReadsBothHalvesOfEveryFile)
{
    // The job file names two post files; each lists its own nodes, 3 and 4 in both.
    const Post master = SplitJob(2, 4);
    auto file = [](int first) {
        Post p;
        p.block(50100, "title");
        p.chars("Split", 70);
        ModelHeader(p, 4, 1, 4, 3, 13, 0, 0, 0, 1);
        p.block(50600, "post codes");
        p.intsChars({17}, "mises", 24);
        p.block(50700, "elements");
        // The element lists four nodes starting at first, so the file for first 1 uses nodes 1..4
        // and the one for first 3 uses nodes 3..6.
        p.ints({first, 11, 4, first, first + 1, first + 2, first + 3});
        p.block(50800, "nodes");
        for (int n = 0; n < 4; ++n) {
            p.ints({first + n});
            p.floats({static_cast<float>(first + n), static_cast<float>(n % 2), 0.0f});
        }
        Increment(p, 0, 0, 101, 2, 0, {1.0f});
        p.block(52400, "nodal results");
        p.ints({2, 0});
        for (int code = 1; code <= 2; ++code) {
            p.chars("quantity", 48);
            p.ints({code, 0, 0, 3, 0, 0, -1, 0, 0, 0, 0, 0});
            for (int n = 0; n < 4; ++n)
                p.floats({NodeValue(0, code, first + n, 0), NodeValue(0, code, first + n, 1),
                          NodeValue(0, code, first + n, 2)});
        }
        return p;
    };
    write("1job.t16", file(1).bytes(Form::Records));
    write("2job.t16", file(3).bytes(Form::Records));
    ASSERT_EQ(openWith(master.bytes(Form::Records), 0, "job.t16"), 0) << reportText();
    // Nodes 1..4 and 3..6 share 3 and 4, so the union counts six.
    EXPECT_EQ(entities(1), 6);
    const std::vector<float> d = read<float>("D.N:1:1");
    ASSERT_EQ(d.size(), 36u);
    // Node ids 1 .. 6 are nodes 1 .. 6; the second file's values of the shared nodes 3 and 4
    // are read last, rotations included.
    for (int id = 1; id <= 6; ++id)
        for (int k = 0; k < 3; ++k) {
            // NodeValue depends only on the node id, so both files give the shared nodes the same
            // values and exact equality holds.
            EXPECT_EQ(d[static_cast<std::size_t>(6 * (id - 1) + k)], NodeValue(0, 1, id, k)) << id;
            EXPECT_EQ(d[static_cast<std::size_t>(6 * (id - 1) + 3 + k)], NodeValue(0, 2, id, k)) << id;
        }
}

// A job split over two files with a deleted position between a file's hexahedron and its
// quadrilateral, and in some cases a spring link after the first file's elements; both files
// hold element results. Every element's point rows land on that element, whichever file it
// came from.
TEST_F(MarcResultTest, TwoFileJobWithADeletedElementKeepsEveryElementsRows)
{
    const int kUserId = 10;
    const std::vector<int> codes = {11, 12, 13, 14, 15, 16};
    const Post master = SplitJob(2, 8);
    const struct
    {
        int gapFile; // the file (1 or 2) whose second position is deleted
        int springs; // spring links after the first file's elements
    } cases[] = {{1, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gap in file " + std::to_string(c.gapFile) + ", springs " + std::to_string(c.springs));
        const bool gap1 = c.gapFile == 1, gap2 = c.gapFile == 2;
        Post first; // 101, 103: rows written as positions 1, 2 (3)
        ResultModel(first, codes, gap1);
        if (c.springs) {
            first.block(50901, "spring links");
            first.ints({1});
            first.ints({1, 1, 0, 7, 0});
        }
        Increment(first, 0, 0, 101, 0, 0, {1.0f});
        ElemResults(first, 0, gap1 ? 3 : 2, 6);
        Post second; // 201, 203: rows written as positions 11, 12 (13)
        // The second file's elements are numbered from 200, with the version and the other
        // arguments set explicitly.
        ResultModel(second, codes, gap2, 12, 0, 200);
        Increment(second, 0, 0, 101, 0, 0, {1.0f});
        // The last argument starts this file's rows at position 11, so its values differ from the
        // first file's.
        ElemResults(second, 0, gap2 ? 3 : 2, 6, 11);
        write("1job.t16", first.bytes(Form::Records));
        write("2job.t16", second.bytes(Form::Records));
        // The rows each file wrote for an element, by its user id: ElemValue of this position.
        const std::map<int, int> written = {{101, 1}, {103, gap1 ? 3 : 2}, {201, 11}, {203, gap2 ? 13 : 12}};
        ASSERT_EQ(openWith(master.bytes(Form::Records), VDM_MARCLIB_OPT_POINTS, "job.t16"), 0) << reportText();
        // Each spring link adds one element entity beyond the four solids.
        ASSERT_EQ(entities(4), 4 + c.springs);
        const std::vector<float> s = read<float>("S.EIP:1:1");
        ASSERT_EQ(s.size(), 144u); // two hexahedra of 8 points, two quadrilaterals of 4, 6 values
        vis_Connect* connectivity = connect();
        int checked = 0;
        for (int k = 1; k <= entities(4); ++k) {
            const auto at = written.find(elemAssoc(kUserId, k));
            // Spring entities have no entry in the map and are skipped.
            if (at == written.end())
                continue;
            SCOPED_TRACE(at->first);
            int points = 0;
            std::int64_t start = -1;
            vis_ConnectNumEIP(connectivity, k, &points);
            vis_ConnectIndEIPLng(connectivity, k, &start);
            ASSERT_GT(points, 0);
            // The element's start and count come from the connectivity's point index, and this
            // bound keeps the reads within the 144 values.
            ASSERT_LE((start + points) * 6, 144);
            for (int q = 0; q < points; ++q)
                for (int v = 0; v < 6; ++v)
                    EXPECT_EQ(s[static_cast<std::size_t>((start + q) * 6 + v)], ElemValue(0, at->second, q, v))
                        << "point " << q << " value " << v;
            ++checked;
        }
        // All four solids must be found, so an element missing from the associations also fails.
        EXPECT_EQ(checked, 4);
    }
}

TEST_F(MarcResultTest, RemeshSectionsHoldTheirOwnResults)
{
    // Two meshes of one hexahedron: the increment header of increment 1 announces the second.
    // Version 12: rows by the header's counts.
    Post p;
    p.block(50100, "title");
    p.chars("remesh", 70);
    for (int section = 0; section < 2; ++section) {
        ModelHeader(p, 8, 1, 8, 3, 12, 0, 0, 0, 1);
        p.block(50600, "post codes");
        p.intsChars({17}, "mises", 24);
        p.block(50700, "elements");
        p.ints({1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
        p.block(50800, "nodes");
        for (int n = 1; n <= 8; ++n) {
            p.ints({n});
            p.floats({static_cast<float>(n), static_cast<float>(section), 0});
        }
        const int inc = 2 * section;
        Increment(p, inc, 0, 101, 0, 0, {1.0f + inc});
        ElemResults(p, inc, 1, 1);
        if (section == 0) {
            p.block(51701, "increment");
            // This increment block between the sections announces the second mesh.
            p.ints({1, 1, 0, 101, 0, 0, 0, 0, 0, 0, 0, 0});
        }
    }
    ASSERT_EQ(openWith(p.bytes(Form::Records), 0), 0) << reportText();
    const int n = numDatasets();
    ASSERT_EQ(datasetName(n - 1), "REMESH.L:1");
    // The second mesh's increment is 2, so its Time is 1 + 2 = 3, printed as std::to_string(3.0f).
    EXPECT_EQ(attributeAt(n - 1, "Time"), std::to_string(3.0f));
    auto expectSection = [&](int inc) {
        const std::vector<float> mises = read<float>("S.[VONMISES].EL:" + std::to_string(inc + 1) + ":1");
        ASSERT_EQ(mises.size(), 8u);
        std::vector<double> points;
        for (int q = 0; q < 8; ++q)
            points.push_back(ElemValue(inc, 1, q, 0));
        for (int node = 0; node < 8; ++node)
            EXPECT_NEAR(mises[static_cast<std::size_t>(node)], GaussExtrapolated(3, node, points), 1e-2) << node;
    };
    expectSection(0);
    // The second section's datasets appear only after the remesh dataset has been read.
    EXPECT_FALSE(has("S.[VONMISES].EL:3:1"));
    vdm_DataFunLibDataset(m_df, 1, n - 1);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    expectSection(2);
    EXPECT_EQ(attr("S.[VONMISES].EL:3:1", "Time"), std::to_string(3.0f));
    vdm_DataFunLibDataset(m_df, 3, 0);
}

TEST_F(MarcResultTest, RigidBodyHistories)
{
    Post p;
    ResultModel(p, {17}, false, 13, 1);
    p.block(51400, "bodies");
    p.ints({1, 1, 0, 0});
    p.chars("TOOL", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    for (int inc = 0; inc < 3; ++inc) {
        Increment(p, inc, 0, 0, 0, 0, {0.25f * (inc + 1)});
        p.block(52200, "body positions");
        std::vector<float> v(36, 0.0f);
        for (int k = 0; k < 36; ++k)
            v[static_cast<std::size_t>(k)] = static_cast<float>(100 * inc + k + 1);
        // An identity frame: no rotation.
        v[18] = v[23] = v[28] = 1.0f;
        v[19] = v[20] = v[22] = v[24] = v[26] = v[27] = 0.0f;
        p.floats(v);
    }
    ASSERT_EQ(openWith(p.bytes(Form::Records), 0), 0) << reportText();
    // Each increment's time is 0.25 × (inc + 1).
    EXPECT_EQ(read<float>("HIST.TIME.T"), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    const std::vector<float> x = read<float>("HIST.X.CPR:1");
    ASSERT_EQ(x.size(), 9u);
    // X takes words 0..2 of each increment. Increment 1, word 0 is 100 + 0 + 1 = 101, and
    // increment 2, word 2 is 203.
    EXPECT_EQ(x[3], 101.0f);
    EXPECT_EQ(x[8], 203.0f);
    const std::vector<float> force = read<float>("HIST.FORCE.CPR:1");
    // Force starts at word 12, which gives 13 in increment 0.
    EXPECT_EQ(force[0], 13.0f);
    const std::vector<float> moment = read<float>("HIST.MOMENT.CPR:1");
    // Moment starts at word 15, so index 4 is increment 1, word 16: 100 + 16 + 1 = 117.
    EXPECT_EQ(moment[4], 117.0f);
    const std::vector<float> d = read<float>("HIST.D.CPR:1");
    EXPECT_EQ(d[6], 222.0f);
    EXPECT_EQ(d[7], 226.0f);
    // D comes from words 21, 25 and 29; in increment 2 these give 222, 226 and 230.
    EXPECT_EQ(d[8], 230.0f);
    // The identity frames give zero angles in all nine values.
    EXPECT_EQ(read<float>("HIST.ROT_ANG.CPR:1"), std::vector<float>(9, 0.0f));
    EXPECT_EQ(attr("HIST.X.CPR:1", "Link.Time"), "HIST.TIME.T");
    EXPECT_EQ(attr("HIST.X.CPR:1", "DataType"), "Vector");
}

// Truncated and mutated result jobs open and read every dataset without a crash or a
// write beyond its buffer (the buffers carry a guard after the dataset's values).
TEST_F(MarcResultTest, CutAndMutatedJobsReadSafely)
{
    Post job = ResultJob();
    Increment(job, 2, 0, 101, 1, 4, {3.0f});
    NodalResults(job, 2, {28}, 3, 4);
    const std::string whole = job.bytes(Form::Records);
    auto readAll = [&]() {
        for (int k = 0; k < numDatasets(); ++k) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            if (length <= 0 || length > 100000)
                continue;
            // The buffer is filled with 0xA5 well past any dataset's size, so any byte written
            // beyond the values is detected.
            std::vector<unsigned char> buffer(static_cast<std::size_t>(length) * 16 + 64, 0xA5);
            vdm_DataFunReadDataset(m_df, k, buffer.data());
            vdm_DataFunError(m_df);
            // Types 4 and 6 take 8 bytes per value, type 7 takes 16, and all others 4. For
            // example, 72 floats use 288 bytes, and every byte after that must still be 0xA5.
            const std::size_t used = static_cast<std::size_t>(length) * (type == 6 || type == 4 ? 8 : type == 7 ? 16 : 4);
            for (std::size_t b = used; b < buffer.size(); ++b)
                ASSERT_EQ(buffer[b], 0xA5) << name << " byte " << b;
        }
    };
    std::uint32_t seed = 12345;
    // A fixed seed makes this linear congruential sequence, and with it every mutation, repeat on
    // each run.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    const int optionSets[] = {0, VDM_MARCLIB_OPT_POINTS | VDM_MARCLIB_OPT_NODALSTRESS, VDM_MARCLIB_OPT_COMPLEX};
    for (std::size_t cut = 8; cut < whole.size(); cut += 211) {
        // Cuts are taken every 211 bytes, and the options rotate with the cut. The result of the
        // open is ignored: only a crash or a broken guard fails the test.
        openWith(whole.substr(0, cut), optionSets[cut % 3]);
        if (m_lib->openformat != 0)
            readAll();
    }
    for (int round = 0; round < 200; ++round) {
        std::string bytes = whole;
        for (int flips = 0; flips < 4; ++flips)
            bytes[(next() >> 8) % bytes.size()] = static_cast<char>(next() >> 24);
        openWith(bytes, optionSets[round % 3]);
        if (m_lib->openformat != 0)
            readAll();
    }
    // Reports raised by the broken files are dropped so that the fixture does not count them.
    clearReports();
}

TEST_F(MarcResultTest, FailedAllocationsLeaveNothingBehind)
{
    Post p;
    const std::vector<int> codes = {1011, 2011, 17, 691, 692, 693, 694, 695, 696};
    ResultModel(p, codes, true, 12, 1);
    p.block(51400, "bodies");
    p.ints({1, 1, 0, 0});
    p.chars("TOOL", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    Increment(p, 0, 0, 101, 3, 0, {1.0f});
    ElemResults(p, 0, 3, static_cast<int>(codes.size()));
    NodalResults(p, 0, {1, 2, 28}, 3, 0);
    p.block(52200, "body positions");
    p.floats(std::vector<float>(36, 1.0f));
    Increment(p, 1, 0, 101, 1, 3, {2.0f});
    NodalResults(p, 1, {28}, 3, 4);
    const std::string path = write("job.t16", p.bytes(Form::Records));
    // The first lambda is run under forEachAllocationFailure, and the second clears reports. Every
    // step checks for failure before going on, so each begin is matched by its end.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            vdm_MarcLib* lib = vdm_MarcLibBegin();
            if (!lib)
                return;
            vdm_DataFun* df = vdm_DataFunBegin();
            if (df) {
                vdm_MarcLibDataFun(lib, df);
                vdm_DataFunSetOptions(df, VDM_MARCLIB_OPT_POINTS);
                vdm_DataFunOpen(df, 0, path.c_str(), VDM_MARCLIB_TYPE);
                if (vdm_DataFunError(df) == 0) {
                    int n = 0;
                    vdm_DataFunGetNumDatasets(df, &n);
                    for (int k = 0; k < n; ++k) {
                        char name[256];
                        std::int64_t length = 0;
                        int rows = 0, columns = 0, type = 0;
                        vdm_DataFunInqDataset(df, k, name, &length, &rows, &columns, &type);
                        // One double per value gives 8 bytes each, plus one spare element.
                        std::vector<double> buffer(static_cast<std::size_t>(length) + 1);
                        vdm_DataFunReadDataset(df, k, buffer.data());
                        vdm_DataFunError(df);
                    }
                    vdm_DataFunClose(df);
                    vdm_DataFunError(df);
                }
                vdm_DataFunEnd(df);
            }
            vdm_MarcLibEnd(lib);
        },
        [&] { clearReports(); }));
    clearReports();
}

TEST_F(MarcResultTest, ResultBlockInsideARecordIsACorruptFile)
{
    // The element-result header of a record file framed in one record with the values after
    // it: no position inside a record can be kept for a later read.
    const std::string bytes = ResultJob().bytes(Form::Records);
    std::string header;
    for (char c : std::string("=beg=52300"))
        header += std::string(1, c) + "   ";
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = at - 4; // the record's leading length
    std::uint32_t first = 0, second = 0;
    std::memcpy(&first, bytes.data() + start, 4);
    // The next record starts after this one's two 4-byte lengths and its payload, at start + 8 +
    // first.
    const std::size_t next = start + 8 + first;
    std::memcpy(&second, bytes.data() + next, 4);
    const std::uint32_t merged = first + second;
    std::string joined = bytes.substr(0, start);
    joined.append(reinterpret_cast<const char*>(&merged), 4);
    joined += bytes.substr(start + 4, first);
    joined += bytes.substr(next + 4, second);
    // Both payloads now sit under one pair of lengths equal to their sum, so the values follow the
    // result header inside the same record.
    joined.append(reinterpret_cast<const char*>(&merged), 4);
    joined += bytes.substr(next + 8 + second);
    EXPECT_EQ(openWith(joined, 0), SYS_ERROR_FORMAT);
    EXPECT_NE(takeReports().find("vdm_MarcLibOpen|12|Corrupt file detected"), std::string::npos);
}

TEST_F(MarcResultTest, CountsBeyondTheFileEndTheScan)
{
    // A nodal block whose quantity count no file could hold.
    Post p;
    ResultModel(p, {17});
    Increment(p, 0, 0, 0, 1, 0, {1.0f});
    p.block(52400, "nodal results");
    // Two billion quantities cannot fit in the bytes that remain, so the scan stops with a format
    // error.
    p.ints({2000000000, 0});
    EXPECT_EQ(openWith(p.bytes(Form::Stream), 0), SYS_ERROR_FORMAT);
    EXPECT_NE(takeReports().find("Count beyond the end of the file"), std::string::npos);
    // Element values of a file cut short: what is there is read, the rest stays zero.
    Post q = ResultJob();
    std::string bytes = q.bytes(Form::Stream);
    // Cutting 4000 bytes may or may not reach a block the open needs, so either result is
    // accepted.
    const int code = openWith(bytes.substr(0, bytes.size() - 4000), 0);
    EXPECT_TRUE(code == 0 || code == SYS_ERROR_OPERATION) << reportText();
    clearReports();
    for (const std::string& name : names())
        if (name.find(".EL:") != std::string::npos || name.find(".N:") != std::string::npos)
            EXPECT_FALSE(read<float>(name).empty()) << name;
}

} // namespace

} // namespace marc_result_test
