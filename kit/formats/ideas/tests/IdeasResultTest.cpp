// The result datasets of universal files: the result-type table, the classification of 55,
// 56, 57 and 2414 datasets into kit datasets (names, complex parts, steps, subsets,
// sections, attributes) and the reading of their values (complex parts, tensor order, fill
// mode, column reads, element-node values in the kit's node order), in the text and the
// binary form, and the counts the scan refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/writers/ideas/vdm_SDRCResultTable.h"
#include "kit/model/connect/vis_Connect.h"

namespace ideas_result_test {

namespace {

using namespace unvtest;

const std::uint32_t kUndefined = 0xffffffffu;

std::uint32_t Bits(float f)
{
    std::uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

// The model of the result fixtures: a hexahedron on nodes 101..108 and a parabolic
// tetrahedron on 201..210 given inverted (the scan renumbers it).
const std::vector<int> kHexNodes = {101, 102, 103, 104, 105, 106, 107, 108};
const std::vector<int> kTetNodes = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210};

std::string Model(int descriptor = 115)
{
    Text t;
    t.begin(2411);
    const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int k = 0; k < 8; ++k) {
        t.line(I10({101 + k, 1, 1, 11}));
        t.line(E25({cube[k][0], cube[k][1], cube[k][2]}));
    }
    // Corners with the second and third swapped, then the midsides in the kit's order.
    const double c[4][3] = {{3, 0, 0}, {3, 1, 0}, {4, 0, 0}, {3, 0, 1}};
    const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int k = 0; k < 10; ++k) {
        double x[3];
        for (int d = 0; d < 3; ++d)
            x[d] = k < 4 ? c[k][d] : (c[edges[k - 4][0]][d] + c[edges[k - 4][1]][d]) / 2;
        t.line(I10({201 + k, 1, 1, 11}));
        t.line(E25({x[0], x[1], x[2]}));
    }
    t.end();
    t.begin(2412);
    if (descriptor == 115) {
        t.line(I10({1, 115, 1, 1, 7, 8}));
        t.line(I10(kHexNodes));
    } else {
        // A planar quadrilateral in its place.
        t.line(I10({1, descriptor, 1, 1, 7, 4}));
        t.line(I10({101, 102, 103, 104}));
    }
    const std::vector<int> tet = UnvOrder(4, 1, kTetNodes);
    t.line(I10({2, 118, 1, 1, 7, 10}));
    t.line(I10(std::vector<int>(tet.begin(), tet.begin() + 8)));
    t.line(I10(std::vector<int>(tet.begin() + 8, tet.end())));
    t.end();
    return t.text;
}

// Records of values, six to a line.
void Values(Text& t, const std::vector<double>& values)
{
    for (std::size_t k = 0; k < values.size(); k += 6)
        t.line(E13(std::vector<double>(values.begin() + static_cast<long>(k),
                                       values.begin() + static_cast<long>(std::min(k + 6, values.size())))));
}

// A 2414 dataset: the header and records of (head integers, values).
struct Record
{
    std::vector<int> head;
    std::vector<double> values;
};

void Result2414(Text& t, const ResultHeader& h, const std::vector<Record>& records)
{
    t.begin(2414);
    for (const std::string& line : h.lines2414())
        t.line(line);
    for (const Record& r : records) {
        t.line(I10(r.head));
        Values(t, r.values);
    }
    t.end();
}

void Result2414(Binary& b, const ResultHeader& h, const std::vector<Record>& records)
{
    h.binary2414(b);
    for (const Record& r : records) {
        b.I(r.head);
        for (double v : r.values) {
            const float f = static_cast<float>(v);
            int word = 0;
            std::memcpy(&word, &f, 4);
            b.I({word});
        }
    }
    b.I({-1});
    b.dataset(2414);
}

// A header of node data: type, characteristic, values; static, load set 1.
ResultHeader NodeHeader(int type, int characteristic, int values, const std::string& name = "Result")
{
    ResultHeader h;
    h.name = name;
    h.type = type;
    h.characteristic = characteristic;
    h.values = values;
    h.ints[2] = 1;
    h.ints[4] = 1;
    return h;
}

class IdeasResultTest : public IdeasLibFixture
{
protected:
    // Text attributes of a dataset ("(none)" for one it must not have).
    void expectTexts(const std::string& name, const std::vector<std::pair<const char*, std::string>>& expected)
    {
        for (const auto& [attribute, value] : expected)
            EXPECT_EQ(text(name, attribute), value) << name << " " << attribute;
    }
};

TEST(IdeasResultTable, RowsOfTheUniversalResultTypes)
{
    EXPECT_EQ(VDM_SDRCRESULT_NUMROWS, 410);
    EXPECT_EQ(vdm_SDRCResultRowOf(-1), nullptr);
    EXPECT_EQ(vdm_SDRCResultRowOf(410), nullptr);
    struct Row
    {
        int type, rtype, comp1, comp2;
        const char* text;
        int values, strain;
    } const rows[] = {
        {0, -1, -1, -1, nullptr, 0, 0},          {2, 35, -1, -1, nullptr, 6, 0},
        {3, 30, -1, -1, nullptr, 6, 2},          {8, 1, -1, -1, nullptr, 3, 0},
        {15, 19, -1, -1, "Hydrostatic", 1, 0},   {36, -1, -1, -1, nullptr, 1, 0},
        {41, 98, 129, -1, nullptr, 1, 1},        {52, 165, 63, 101, nullptr, 3, 0},
        {94, 28, -1, -1, nullptr, 1, 0},         {99, 28, -1, -1, nullptr, 8, 0},
        {136, 15, 78, -1, "Part-Wall", 0, 0},    {244, 8, 126, -1, "Mass", 1, 0},
        {255, 84, -1, -1, nullptr, 0, 0},        {307, 179, 59, -1, nullptr, 1, 0},
        {401, 148, -1, -1, nullptr, 1, 0},       {409, -1, -1, -1, nullptr, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const vdm_SDRCResultRow* row = vdm_SDRCResultRowOf(r.type);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->rtype, r.rtype);
        EXPECT_EQ(row->comps[0], r.comp1);
        EXPECT_EQ(row->comps[1], r.comp2);
        EXPECT_STREQ(row->text ? row->text : "", r.text ? r.text : "");
        EXPECT_EQ(row->values, r.values);
        EXPECT_EQ(row->strain, r.strain);
    }
    int listed = 0;
    for (int t = 0; t < VDM_SDRCRESULT_NUMROWS; ++t)
        listed += vdm_SDRCResultRowOf(t)->rtype >= 0;
    EXPECT_EQ(listed, 148);

    // The qualifiers as the writer and the reader ask for them.
    int n = -1, comps[2] = {0, 0};
    char text[32] = "x";
    vis_SDRCLwtTypeInfo(52, &n, comps, text);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(comps[0], 63);
    EXPECT_EQ(comps[1], 101);
    EXPECT_STREQ(text, "");
    vis_SDRCLwtTypeInfo(251, &n, comps, text);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(text, "Film");
    vis_SDRCLwtTypeInfo(500, &n, comps, text);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(text, "");
}

// A complex displacement of a 55 dataset at step 3, substep 2 (frequency response): a real
// and an imaginary dataset, or one of both parts with the option; nodes absent from the file
// are undefined with the fill mode.
TEST_F(IdeasResultTest, AComplexDisplacementIsARealAndAnImaginaryDataset)
{
    Text t;
    t.text = Model();
    ResultHeader h;
    h.id = {"Response", "Displacement", "Case 2", "NONE", "Run 7"};
    h.analysis = 5;
    h.characteristic = 2;
    h.type = 8;
    h.datatype = 5;
    h.values = 3;
    h.nint = 2;
    h.nreal = 1;
    h.ints[0] = 3;
    h.ints[1] = 2;
    h.reals[0] = 125.5;
    t.begin(55);
    for (const std::string& line : h.lines55())
        t.line(line);
    t.line(I10({103}));
    Values(t, {1, -1, 2, -2, 3, -3});
    t.line(I10({999})); // no node of the model
    Values(t, {9, 9, 9, 9, 9, 9});
    t.line(I10({201}));
    Values(t, {4, -4, 5, -5, 6, -6});
    t.end();

    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:3:2", "D.I.N:3:2"}));
    expectTexts("D.N:3:2", {{"Complex", "Real"},
                            {"Link.Complex", "D.I.N:3:2"},
                            {"Title", "Displacement"},
                            {"Subtitle", "Response"},
                            {"Label", "Run 7"},
                            {"Subtitle1", "Case 2"},
                            {"Subtitle2", "(none)"},
                            {"DataSource", "8"}});
    EXPECT_EQ(text("D.I.N:3:2", "Complex"), "Imaginary");
    EXPECT_FLOAT_EQ(real("D.N:3:2", "Frequency"), 125.5f);
    EXPECT_EQ(datasetLength("D.N:3:2"), 18 * 3);
    EXPECT_EQ(m_lib->discipline, 1);
    EXPECT_EQ(m_lib->analysistype, 6);

    const std::vector<float> re = floats("D.N:3:2");
    const std::vector<float> im = floats("D.I.N:3:2");
    const int a = node(103) - 1, b = node(201) - 1;
    EXPECT_EQ(std::vector<float>(re.begin() + 3 * a, re.begin() + 3 * a + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(im.begin() + 3 * a, im.begin() + 3 * a + 3), (std::vector<float>{-1, -2, -3}));
    EXPECT_EQ(std::vector<float>(re.begin() + 3 * b, re.begin() + 3 * b + 3), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(Bits(re[0]), kUndefined);
    EXPECT_EQ(Bits(im[3 * 17 + 2]), kUndefined);

    // One dataset of both parts with the option.
    vdm_DataFunSetOptions(m_df, VDM_SDRCLIB_OPT_COMPLEX);
    ASSERT_EQ(open(t.text), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:3:2"}));
    EXPECT_EQ(text("D.N:3:2", "Complex"), "RealImaginary");
    EXPECT_EQ(dataType("D.N:3:2"), SYS_COMPLEX);
    const std::vector<float> both = floats("D.N:3:2");
    ASSERT_EQ(both.size(), 18u * 3 * 2);
    EXPECT_EQ(std::vector<float>(both.begin() + 6 * a, both.begin() + 6 * a + 6),
              (std::vector<float>{1, -1, 2, -2, 3, -3}));
}

// A 2414 node result on half of the nodes: with the index option an id list and a result of
// half the length, read in the file's order; without, a result of every node.
TEST_F(IdeasResultTest, ResultsOnNodeSubsetsAndTheIndexOption)
{
    Text t;
    t.text = Model();
    std::vector<Record> records;
    for (int label : {205, 201, 202, 101, 103, 107, 108, 106, 105})
        records.push_back({{label}, {double(label)}});
    Result2414(t, NodeHeader(5, 1, 1, "Temperature"), records);

    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetOptions(m_df, VDM_SDRCLIB_OPT_INDEX);
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"TEMP.N:1:1"}));
    EXPECT_EQ(text("TEMP.N:1:1", "Link.Index"), "INDX.NODE.T:1");
    EXPECT_EQ(datasetLength("TEMP.N:1:1"), 9);
    std::vector<int> ids(9, -1);
    vdm_DataFunReadDataset(m_df, datasetIndex("INDX.NODE.T:1"), ids.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    std::vector<float> expected;
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(ids[static_cast<std::size_t>(k)], node(records[static_cast<std::size_t>(k)].head[0]));
        expected.push_back(static_cast<float>(records[static_cast<std::size_t>(k)].head[0]));
    }
    EXPECT_EQ(floats("TEMP.N:1:1"), expected);

    vdm_DataFunSetOptions(m_df, 0);
    ASSERT_EQ(open(t.text), 0);
    EXPECT_EQ(datasetIndex("INDX.NODE.T:1"), -1);
    EXPECT_EQ(text("TEMP.N:1:1", "Link.Index"), "(none)");
    const std::vector<float> all = floats("TEMP.N:1:1");
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all[static_cast<std::size_t>(node(205) - 1)], 205.f);
    EXPECT_EQ(Bits(all[static_cast<std::size_t>(node(104) - 1)]), kUndefined);
}

// Symmetric tensors written xx, xy, yy, xz, yz, zz are read xx, yy, zz, xy, yz, zx; a
// column read of two nodes met in the order second, first writes them in the file's order
// and keeps each one's start at its column; text and binary read the same.
TEST_F(IdeasResultTest, TensorOrderAndColumnReads)
{
    const ResultHeader h = NodeHeader(2, 4, 6, "Stress");
    const std::vector<Record> records = {{{103}, {11, 12, 13, 14, 15, 16}}, {{101}, {1, 2, 3, 4, 5, 6}}};
    Text t;
    t.text = Model();
    Result2414(t, h, records);
    Binary b;
    {
        // The same model in the binary form: nodes, elements and the result.
        Text model;
        model.text = Model();
        ASSERT_EQ(open(model.text), 0);
        for (int n = 1; n <= 18; ++n) {
            double x[3];
            vis_ConnectCoordsdv(connect(), 1, &n, x);
            b.I({nodeAssoc(10, n), 1, 1, 11});
            b.D({x[0], x[1], x[2]});
        }
        b.I({-1});
        b.dataset(2411);
        b.I({1, 115, 1, 1, 7, 8});
        b.I(kHexNodes);
        b.I({2, 118, 1, 1, 7, 10});
        b.I(UnvOrder(4, 1, kTetNodes));
        b.I({-1});
        b.dataset(2412);
        Result2414(b, h, records);
    }
    for (const std::string& bytes : {t.text, b.bytes}) {
        SCOPED_TRACE(bytes == t.text ? "text" : "binary");
        ASSERT_EQ(open(bytes), 0);
        expectNoReport();
        ASSERT_EQ(results(), (std::vector<std::string>{"S.N:1:1"}));
        EXPECT_EQ(text("S.N:1:1", "DataType"), "Tensor");
        const std::vector<float> s = floats("S.N:1:1");
        const std::size_t a = static_cast<std::size_t>(node(101) - 1) * 6;
        EXPECT_EQ(std::vector<float>(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(a) + 6),
                  (std::vector<float>{1, 3, 6, 2, 5, 4}));

        const int cols[2] = {node(101), node(103)};
        float values[12] = {};
        std::int64_t starts[3] = {7, 7, 7};
        vdm_DataFunReadDatasetCols(m_df, datasetIndex("S.N:1:1"), 2, cols, values, starts);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(starts[0], 6);
        EXPECT_EQ(starts[1], 0);
        EXPECT_EQ(starts[2], 12);
        EXPECT_EQ(std::vector<float>(values, values + 12),
                  (std::vector<float>{11, 13, 16, 12, 15, 14, 1, 3, 6, 2, 5, 4}));
    }
}

// Element data with the fill mode: an element absent from the file is undefined, a present
// one with fewer values than declared gets zeros; element-node values of the inverted
// tetrahedron follow its renumbered nodes; sections and element points.
TEST_F(IdeasResultTest, ElementAndElementNodeData)
{
    Text t;
    t.text = Model();
    ResultHeader stress = NodeHeader(2, 4, 6, "Stress");
    stress.location = 2;
    Result2414(t, stress, {{{2, 3}, {7, 8, 9}}});
    // Element nodes: each node's value is its label (the tetrahedron's in the file's node
    // order); the hexahedron one value for all nodes.
    ResultHeader temp = NodeHeader(5, 1, 1, "Temperature");
    temp.location = 3;
    temp.ints[2] = 2;
    t.begin(2414);
    for (const std::string& line : temp.lines2414())
        t.line(line);
    t.line(I10({1, 2, 8, 1}));
    Values(t, {7});
    const std::vector<int> tet = UnvOrder(4, 1, kTetNodes);
    t.line(I10({2, 1, 10, 1}));
    for (int label : tet)
        Values(t, {double(label)});
    t.end();
    // Two sections of the hexahedron; points of the tetrahedron.
    ResultHeader sectioned = NodeHeader(5, 1, 1, "Temperature");
    sectioned.location = 2;
    sectioned.ints[2] = 3;
    Result2414(t, sectioned, {{{1, 2}, {10, 20}}});
    ResultHeader points = sectioned;
    points.location = 7;
    points.ints[2] = 4;
    Result2414(t, points, {{{2, 1, 1, 1}, {40}}, {{2, 2, 3, 1}, {50}}, {{1, 1, 0, 1}, {60}}});

    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"S.E:1:1", "TEMP.EL:2:1", "TEMP.E:3:1", "TEMP.[PLY].E:4:1"}));
    const std::vector<float> s = floats("S.E:1:1");
    ASSERT_EQ(s.size(), 12u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Bits(s[static_cast<std::size_t>(k)]), kUndefined) << k;
    EXPECT_EQ(std::vector<float>(s.begin() + 6, s.end()), (std::vector<float>{7, 8, 9, 0, 0, 0}));

    const std::vector<float> en = floats("TEMP.EL:2:1");
    ASSERT_EQ(en.size(), 18u);
    EXPECT_EQ(std::vector<float>(en.begin(), en.begin() + 8), std::vector<float>(8, 7.f));
    const std::vector<int> kit = elemNodes(2);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(en[8 + k], static_cast<float>(nodeAssoc(10, kit[k]))) << "node " << k;

    // Sections: two for the hexahedron, one (undefined) for the tetrahedron the file has no
    // values for.
    EXPECT_EQ(text("TEMP.E:3:1", "Link.Section"), "ELEM.SECT.E:1");
    const std::vector<float> layered = floats("TEMP.E:3:1");
    ASSERT_EQ(layered.size(), 3u);
    EXPECT_EQ(layered[0], 10.f);
    EXPECT_EQ(layered[1], 20.f);
    EXPECT_EQ(Bits(layered[2]), kUndefined);
    std::vector<int> sections(2, -1);
    vdm_DataFunReadDataset(m_df, datasetIndex("ELEM.SECT.E:1"), sections.data());
    EXPECT_EQ(sections, (std::vector<int>{2, 1}));
    // Element points: the tetrahedron's two, the hexahedron's one, each with its packed code.
    EXPECT_EQ(text("TEMP.[PLY].E:4:1", "Link.Section"), "ELEM.SECT.E:2");
    EXPECT_EQ(text("TEMP.[PLY].E:4:1", "Link.Layers"), "ELEM.LAYS.T:1");
    EXPECT_EQ(floats("TEMP.[PLY].E:4:1"), (std::vector<float>{60, 40, 50}));
    std::vector<int> layers(3, -1);
    vdm_DataFunReadDataset(m_df, datasetIndex("ELEM.LAYS.T:1"), layers.data());
    EXPECT_EQ(layers, (std::vector<int>{1, (7 << 24) + 1, (8 << 24) + 2}));
}

// Header fields decide names, steps and attributes.
TEST_F(IdeasResultTest, ClassificationOfHeaders)
{
    struct Case
    {
        const char* what;
        ResultHeader h;
        const char* name;
    };
    auto make = [](int type, int analysis, const char* name, std::vector<int> ints) {
        ResultHeader h = NodeHeader(type, 1, 1, name);
        h.analysis = analysis;
        for (std::size_t k = 0; k < ints.size(); ++k)
            h.ints[k] = ints[k];
        return h;
    };
    std::vector<Case> cases = {
        {"an unlisted type", make(500, 1, "R", {0, 0, 2, 0, 0}), "UNKNOWN.N:2:1"},
        {"a name from the source text", make(94, 0, "Von  Mises stress", {0, 0, 4}), "UNKNOWN.[Von_Mises_stress].N:4"},
        {"a table qualifier", make(21, 2, "Ply failure", {0, 0, 1, 0, 0, 3}), "FAIL_INDEX.[PLY].N:1:3"},
        {"a table text", make(15, 4, "P", {0, 0, 5, 0, 0, 0, 6}), "PRES.[Hydrostatic].N:5:6"},
        {"a negative harmonic", make(8, 17, "D", {0, 0, 1, 0, -3, 2}), "D.[ASYM,Harmonic=3].N:1:2"},
        {"a subcase", make(5, 0, "T", {0, 0, 7}), "TEMP.N:7:12"},
        {"a transient step from the load set", make(5, 4, "T", {0, 0, 0, 0, 3, 0, 9}), "TEMP.N:3:9"},
        {"a frequency number", make(5, 5, "T", {0, 0, 1, 0, 0, 0, 0, 4}), "TEMP.N:1:4"},
        {"nonlinear statics without a solution set", make(5, 9, "T", {0, 0, 0, 0, 0, 0, 6}), "TEMP.N:6"},
    };
    cases[5].h.id[4] = "SUBCASE 12";
    ResultHeader qualified = make(94, 1, "", {0, 0, 1, 0, 1});
    qualified.id[4] = "NX_UNV_DATASET_QUALIFIER TOP BEAM";
    cases.push_back({"qualifier words", qualified, "UNKNOWN.[TOP,BEAM].N:1:1"});
    qualified.name = "Von Mises";
    cases.push_back({"qualifier words after a text", qualified, "UNKNOWN.[Von_Mises,TOP,BEAM].N:1:1"});
    ResultHeader thermal = make(94, 1, "PRESSURE +VE SIDE", {0, 0, 1, 0, 1});
    thermal.id[1] = "NX Thermal";
    cases.push_back({"a thermal name", thermal, "PRES.[PSIDE].N:1:1"});
    ResultHeader colon = make(0, 1, "Case: a[1]", {0, 0, 1, 0, 1});
    cases.push_back({"separators in a source text", colon, "UNKNOWN.[Case__a_1_].N:1:1"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text t;
        t.text = Model();
        Result2414(t, c.h, {{{101}, {1}}});
        ASSERT_EQ(open(t.text), 0);
        expectNoReport();
        EXPECT_EQ(results(), (std::vector<std::string>{c.name}));
    }

    // Attributes of a normal mode and the scalar labels of element data.
    ResultHeader mode = make(8, 2, "Mode 2", {0, 0, 1, 0, 0, 2});
    mode.characteristic = 2;
    mode.values = 3;
    mode.id = {"Project", "Component", "NONE here", "Line 4", "NX_UNV_DATASET_QUALIFIER"};
    mode.reals[1] = 12.5;
    mode.reals[3] = 0.5;
    ResultHeader labels = make(94, 1, "Plies", {0, 0, 2, 0, 2});
    labels.location = 2;
    labels.values = 3;
    labels.id[2] = "SCALARLABEL Top:Middle:Bottom   ";
    Text t;
    t.text = Model();
    Result2414(t, mode, {{{101}, {1, 2, 3}}});
    Result2414(t, labels, {{{1, 3}, {1, 2, 3}}});
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:2", "UNKNOWN.[Plies].E:2:2"}));
    expectTexts("D.N:1:2", {{"Title", "Mode 2"},
                            {"Subtitle", "Project"},
                            {"Label", "1"},
                            {"Subtitle1", "Component"},
                            {"Subtitle2", "(none)"},
                            {"Subtitle3", "Line 4"},
                            {"Subtitle4", "(none)"},
                            {"Category", "Vibration"}});
    EXPECT_FLOAT_EQ(real("D.N:1:2", "Frequency"), 12.5f);
    EXPECT_FLOAT_EQ(real("D.N:1:2", "GeneralizedMass"), 0.5f);
    expectTexts("UNKNOWN.[Plies].E:2:2", {{"DataType", "Scalars"}, {"Scalar1", "Top"}, {"Scalar3", "Bottom"}});
    EXPECT_EQ(floats("UNKNOWN.[Plies].E:2:2"), (std::vector<float>{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(m_lib->analysistype, 2);

    // Renumbering of appended files: the first step and substep met become the offsets.
    vdm_DataFunSetParams(m_df, 1, 10, 0, 0);
    ASSERT_EQ(open(t.text), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:10", "UNKNOWN.[Plies].E:11"}));
}

// Files of particular writers: thermal transients numbered by their times, acoustic and
// engine results, and the imaginary part of a complex result without steps told apart by
// the results of its real part's name.
TEST_F(IdeasResultTest, ThermalAcousticEngineAndUnnumberedComplexResults)
{
    auto transient = [](double time, int step) {
        ResultHeader h = NodeHeader(5, 1, 1, "Temp");
        h.id[1] = "TMG Analysis 1";
        h.analysis = 4;
        h.ints = {0, 0, step, 0, 0, 0, 0, 0, 0, 0};
        h.reals[0] = time;
        return h;
    };
    Text t;
    t.text = Model();
    Result2414(t, transient(2.5, 0), {{{101}, {1}}});
    Result2414(t, transient(3.5, 4), {{{101}, {2}}});
    Result2414(t, transient(2.5, 4), {{{101}, {3}}});
    ResultHeader engine = NodeHeader(1200, 1, 1, "PEGASUS run");
    engine.id[0] = "Blade temperature";
    Result2414(t, engine, {{{101}, {4}}});
    ResultHeader step = NodeHeader(8, 2, 3, "D");
    step.analysis = 0;
    step.ints[2] = 1;
    Result2414(t, step, {{{101}, {1, 2, 3}}});
    ResultHeader complex = step;
    complex.ints[2] = 0;
    complex.datatype = 5;
    Result2414(t, complex, {{{101}, {1, 2, 3, 4, 5, 6}}});
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"TEMP.N:1:1", "TEMP.N:4:2", "TEMP.N:4:1",
                                                   "UNKNOWN.[Blade temperature].N:1:1", "D.N:1", "D.N", "D.I.N:1"}));
    EXPECT_EQ(text("D.N", "Link.Complex"), "D.I.N:1");
    EXPECT_EQ(floats("D.I.N:1")[static_cast<std::size_t>(node(101) - 1) * 3 + 2], 6.f);

    // A file of an acoustic program: levels are of their own type, velocities of sound.
    Text a;
    a.dataset(151, {"Duct", "Model", "Actran 2023", "", "", "Writer", " 24-Feb-23  22:10:15  1"});
    a.text += Model();
    Result2414(a, NodeHeader(94, 1, 1, "Acoustic level"), {{{101}, {90}}});
    Result2414(a, NodeHeader(11, 2, 3, "Acoustic velocity"), {{{101}, {1, 2, 3}}});
    ASSERT_EQ(open(a.text), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"SOUND_LEVEL.[Acoustic_level].N:1:1", "V.[SOUND].N:1:1"}));
}

// A planar model's parameters; values per entity, records and value counts that no value
// buffer holds end the open.
TEST_F(IdeasResultTest, ParametersAndCountsTheScanRefuses)
{
    Text planar;
    planar.text = Model(44);
    ASSERT_EQ(open(planar.text), 0);
    std::vector<int> parameters(200, -1);
    vdm_DataFunReadDataset(m_df, datasetIndex("PARAMETER.INT.T"), parameters.data());
    EXPECT_EQ(parameters[2], 2);
    EXPECT_EQ(parameters[13], VDM_SDRCLIB_TYPE);

    ResultHeader huge = NodeHeader(94, 1, 80000, "Many");
    ResultHeader wide = NodeHeader(5, 1, 1, "Wide");
    wide.location = 2;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* detail;
    } cases[] = {
        {"values per entity", "", "Result values exceed the value buffer, dataset= 2414, values= 80000"},
        {"an element record", "", "Result values exceed the value buffer, dataset= 2414, values= 100000"},
        {"a truncated header", "", "Read"},
    };
    Text a;
    a.text = Model();
    Result2414(a, huge, {{{101}, {1}}});
    cases[0].bytes = a.text;
    Text b;
    b.text = Model();
    b.begin(2414);
    for (const std::string& line : wide.lines2414())
        b.line(line);
    b.line(I10({1, 100000}));
    b.end();
    cases[1].bytes = b.text;
    Text c;
    c.text = Model();
    c.dataset(2414, {I10({1}), "Cut short", I10({1}), "NONE"});
    cases[2].bytes = c.text;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(open(k.bytes), SYS_ERROR_FORMAT);
        expectReport("vdm_SDRCLibOpen", SYS_ERROR_FORMAT, k.detail);
    }
}

} // namespace

} // namespace ideas_result_test
