// Properties, beam sections, materials, load and restraint sets, symmetry and thermal groups
// of universal files: what the scan makes of them, what the end of the model finishes, and
// the datasets the library manager loads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCPropTable.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_UProp.h"

namespace ideas_prop_test {

namespace {

using namespace unvtest;

// Element labels of the model below.
enum { kHex = 1, kTet = 2, kWedge = 3, kQuad = 4, kTri = 5, kBeam = 6, kBeam2 = 7, kPyramid = 8 };

// A unit cube's corners (labels 1 .. 8), a pyramid apex (9) and the beams' third node (10),
// and the elements: a hexahedron (property 1, material 3), a tetrahedron, a wedge, a shell
// quadrilateral (property 5, material 3) and triangle (property 6) in the plane z = 0, two
// beams of property 7 with fore-end section 11, and a pyramid.
void Model(Text& t)
{
    // Ten nodes; label k + 1 is used, so label 9 is the apex at (0.5, 0.5, 1) and label 10 the
    // beams' third node at (2, 0, 0).
    const double x[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                             {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0.5, 1}, {2, 0, 0}};
    t.begin(2411);
    for (int k = 0; k < 10; ++k) {
        // Each node record is one integer line of label and three more fields, then one E25 line
        // of coordinates.
        t.line(I10({k + 1, 1, 1, 11}));
        t.line(E25({x[k][0], x[k][1], x[k][2]}));
    }
    t.end();
    // beam holds the extra line written between header and nodes, and only the two beams carry it.
    struct Element
    {
        int label, descriptor, property, material;
        std::vector<int> nodes, beam;
    } const elements[] = {{kHex, 115, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
                          {kTet, 111, 1, 3, {1, 2, 4, 5}, {}},
                          {kWedge, 112, 1, 3, {1, 2, 4, 5, 6, 8}, {}},
                          {kQuad, 94, 5, 3, {1, 2, 3, 4}, {}},
                          {kTri, 91, 6, 0, {1, 2, 3}, {}},
                          {kBeam, 21, 7, 0, {1, 10}, {0, 11, 11}},
                          {kBeam2, 21, 7, 0, {2, 10}, {0, 11, 11}},
                          {kPyramid, 119, 1, 3, {1, 2, 3, 4, 9}, {}}};
    t.begin(2412);
    for (const Element& e : elements) {
        // Element header: label, descriptor, property, material, 7 and the node count, for example
        // 8 for the hexahedron.
        t.line(I10({e.label, e.descriptor, e.property, e.material, 7, static_cast<int>(e.nodes.size())}));
        if (!e.beam.empty())
            t.line(I10(e.beam));
        t.line(I10(e.nodes));
    }
    t.end();
}

class IdeasPropTest : public IdeasLibFixture
{
protected:
    // value starts as nullptr, which the caller gets back when the lookup writes nothing, as for a
    // missing key.
    template <typename T> T* object(vsy_HashTable* table, int key)
    {
        void* value = nullptr;
        vsy_HashTableLookup(table, key, &value);
        return static_cast<T*>(value);
    }
    vis_EProp* eprop(int number) { return object<vis_EProp>(m_lib->eprops, number); }
    int count(vsy_HashTable* table)
    {
        int n = 0;
        vsy_HashTableCount(table, &n);
        return n;
    }
    // Turns an element label into its index; associations, groups and element-node positions below
    // are all keyed by index.
    int elem(int label)
    {
        int index = 0;
        vis_IdTranIndex(m_lib->elemids, label, &index);
        return index;
    }
    // The library manager loads the model with these numbers of objects.
    void expectLoaded(int eprops, int mprops, int lcases, int rcases)
    {
        // Loads the model through the kit's library manager on this library's connectivity. A
        // table absent from the model counts as 0. ASSERT_NE here returns only from this helper,
        // not from the test.
        vis_Model* model = KitTestLoadModel(m_df, connect());
        expectNoReport();
        ASSERT_NE(model, nullptr);
        const int codes[4] = {VIS_OBJ_EPROP, VIS_OBJ_MPROP, VIS_OBJ_LCASE, VIS_OBJ_RCASE};
        const int want[4] = {eprops, mprops, lcases, rcases};
        for (int k = 0; k < 4; ++k) {
            vsy_HashTable* table = nullptr;
            vis_ModelGetHashTable(model, codes[k], &table);
            EXPECT_EQ(table ? count(table) : 0, want[k]) << "object code " << codes[k];
        }
        KitTestEndModel(model);
    }
};

// A value written as kUnset is treated as unset by the reader. For example, thicknesses 2.0,
// kUnset, 0.0, 3.0 are read back as 2, 2, 2, 3.
const double kUnset = 1e-35;

TEST(IdeasPropTables, CountsAndSampleRows)
{
    // The material-name table has 41 rows and the property-code table 12.
    EXPECT_EQ(sizeof vdm_SDRCMaterialNames / sizeof vdm_SDRCMaterialNames[0], 41u);
    EXPECT_EQ(sizeof vdm_SDRCPropCodes / sizeof vdm_SDRCPropCodes[0], 12u);
    struct Name
    {
        const char* name;
        int type, slot, component, count, row;
    } const names[] = {{"MODULUS OF ELASTICITY", 0, 1, 0, 1, 0},
                       {"MASS DENSITY", 0, 0, 0, 1, 0},
                       {"POISSONS RATIO XZ", 2, 8, 3, 1, 0},
                       {"ALLOWABLE STRESS IN TENSION X-DIR", 2, 13, 0, 1, 0},
                       {"INTERACTION TERM FOR TSAI-WU", 0, 32, 0, 1, 0},
                       {"THERMAL CONDUCTIVITY MATRIX", 3, 26, 0, 6, 0},
                       {"ROW 4 MATERIAL PROPERTY MATRIX", 3, 11, 0, 3, 4}};
    // Each name gives type, slot, component, value count and matrix row. For example, "ROW 4
    // MATERIAL PROPERTY MATRIX" goes to slot 11 with 3 values and row 4.
    for (const Name& n : names) {
        const vdm_SDRCMaterialName* row = vdm_SDRCMaterialNameOf(n.name);
        ASSERT_NE(row, nullptr) << n.name;
        EXPECT_EQ(row->type, n.type) << n.name;
        EXPECT_EQ(row->slot, n.slot) << n.name;
        EXPECT_EQ(row->component, n.component) << n.name;
        EXPECT_EQ(row->count, n.count) << n.name;
        EXPECT_EQ(row->row, n.row) << n.name;
    }
    // A trailing space makes the lookup fail, so callers must trim names before asking.
    EXPECT_EQ(vdm_SDRCMaterialNameOf("MODULUS OF ELASTICITY "), nullptr); // compared exactly
    // Code 1, the thickness, goes to slot 7, where zero values take the first value. Code 57 goes
    // to slot 54 and needs a nonzero value; code 46 does not; code 2 is not listed.
    const vdm_SDRCPropCode* thickness = vdm_SDRCPropCodeOf(1);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(thickness->slot, 7);
    EXPECT_EQ(thickness->zerostakefirst, 1);
    const vdm_SDRCPropCode* inertia = vdm_SDRCPropCodeOf(57);
    ASSERT_NE(inertia, nullptr);
    EXPECT_EQ(inertia->slot, 54);
    EXPECT_EQ(inertia->neednonzero, 1);
    EXPECT_EQ(vdm_SDRCPropCodeOf(46)->neednonzero, 0);
    EXPECT_EQ(vdm_SDRCPropCodeOf(2), nullptr);
}

TEST_F(IdeasPropTest, PropertyTablesThicknessesAndBeamSections)
{
    Text t;
    Model(t);
    t.begin(2437);
    // Table 5, a shell: thicknesses with an unset value and a zero (both take the first),
    // code 46 unset and zero (stored: it needs no nonzero), code 25 all unset (nothing),
    // code 52 to two slots, integer and character entries passed over.
    t.line(I10({5, 90, 6}));
    // The name is padded with spaces, yet it reads back as "Plate" without them.
    t.line("  Plate  ");
    // Each entry is a line of code, value type and count, then its values. For example, code 1 has
    // type 2 and 4 reals on one E13 line.
    t.line(I10({1, 2, 4}));
    t.line(E13({2.0, kUnset, 0.0, 3.0}));
    t.line(I10({46, 2, 1}));
    t.line(E13({0.0}));
    t.line(I10({25, 2, 3}));
    t.line(E13({kUnset, kUnset, kUnset}));
    // An integer entry of 9 values over two lines, 8 then 1. It is passed over, and reading
    // continues with the next entry.
    t.line(I10({999, 1, 9}));
    t.line(I10({1, 2, 3, 4, 5, 6, 7, 8}));
    t.line(I10({9}));
    // A character entry of 100 characters spans the 80-character line and "rest", and it is passed
    // over too.
    t.line(I10({998, 3, 100}));
    t.line(std::string(80, 'x'));
    t.line("rest");
    // Code 52 spreads its two values over slots 12 and 13, read back as 0.25 and 0.75.
    t.line(I10({52, 2, 2}));
    t.line(E13({0.25, 0.75}));
    // Table 7, a beam of mass per length; table 20 of an unlisted descriptor stores nothing.
    t.line(I10({7, 21, 2}));
    t.line("Beam");
    t.line(I10({23, 2, 1}));
    t.line(E13({4.5}));
    // The six values of code 57, five on a line and one on the next, come back in slot 54 as 1, 2,
    // 3, 4, 6, 5, with the last two swapped.
    t.line(I10({57, 2, 6}));
    t.line(E13({1, 2, 3, 4, 5}));
    t.line(E13({6}));
    // Descriptor 999 has no table row, so property 20 is not stored, though its entry is still
    // read past.
    t.line(I10({20, 999, 1}));
    t.line("Other");
    t.line(I10({1, 2, 1}));
    t.line(E13({9.0}));
    // Table 1 has descriptor 40 and no entries, giving a solid property without values.
    t.line(I10({1, 40, 0}));
    t.line("Solid");
    t.end();
    // The old thickness dataset: property 6 among other lines.
    t.dataset(731, {I10({1, 2, 3}), I10({6, 90, 1}), "skipped", "  0.5 0.5 0.25 0.0"});
    // Beam sections: 11 a solid circle of the fore-end, 12 of an unlisted type.
    t.begin(776);
    // Section 11 has type 1 and section 12 type 9. Each has a header, a name, five value lines and
    // six more lines that are passed over.
    for (int type : {1, 9}) {
        t.line(I10({type == 1 ? 11 : 12, type, 0}));
        t.line("Section");
        t.line(" 0.5 0.2 0 0 0 0");
        t.line(" 0 0 0 0");
        t.line(" 10 11 12 13 14 15");
        t.line(" 20 21 22 23 24 25");
        t.line(" 0 0 0 0 0 0");
        for (int k = 0; k < 6; ++k)
            t.line("skipped");
    }
    t.end();
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();

    vis_EProp* plate = eprop(5);
    ASSERT_NE(plate, nullptr);
    int eclass = 0;
    vis_EPropGetClass(plate, &eclass);
    EXPECT_EQ(eclass, 2);
    char name[VIS_NAME_SIZE] = {};
    vis_EPropGetName(plate, name);
    EXPECT_STREQ(name, "Plate");
    double t4[4] = {};
    vis_EPropValueDouble(plate, 7, t4);
    EXPECT_EQ(std::vector<double>(t4, t4 + 4), (std::vector<double>{2.0, 2.0, 2.0, 3.0}));
    int flag = -1;
    vis_EPropValueFlag(plate, 10, &flag);
    EXPECT_EQ(flag, 1);
    vis_EPropValueFlag(plate, 11, &flag);
    EXPECT_EQ(flag, 0);
    double v[21] = {};
    vis_EPropValueDouble(plate, 12, v);
    EXPECT_DOUBLE_EQ(v[0], 0.25);
    vis_EPropValueDouble(plate, 13, v);
    EXPECT_DOUBLE_EQ(v[0], 0.75);
    // The material of the shell quadrilateral becomes the property's value 0.
    int material = 0;
    // Value 0 of the plate property is the material, 3, of the quadrilateral that uses property 5.
    vis_EPropValueInteger(plate, 0, &material);
    EXPECT_EQ(material, 3);

    vis_EProp* beam = eprop(7);
    ASSERT_NE(beam, nullptr);
    vis_EPropValueDouble(beam, 51, v);
    EXPECT_DOUBLE_EQ(v[0], 4.5);
    vis_EPropValueDouble(beam, 54, v);
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{1, 2, 3, 4, 6, 5}));
    EXPECT_EQ(eprop(20), nullptr);
    ASSERT_NE(eprop(1), nullptr); // a solid without values

    vis_EPropValueDouble(eprop(6), 7, t4);
    EXPECT_EQ(std::vector<double>(t4, t4 + 4), (std::vector<double>{0.5, 0.5, 0.25, 0.0}));

    // Both beams of (property 7, section 11) got the one new property of the next number.
    EXPECT_EQ(elemAssoc(2, elem(kBeam)), 8);
    EXPECT_EQ(elemAssoc(3, elem(kBeam2)), 8);
    vis_EProp* made = eprop(8);
    ASSERT_NE(made, nullptr);
    int shape = -1;
    // Section type 1 is stored as shape 8 in value 81. Value 82 holds the section twice, at 0 and
    // at 20, one copy for each end.
    vis_EPropValueInteger(made, 81, &shape);
    EXPECT_EQ(shape, 8);
    double dims[40] = {};
    vis_EPropValueDouble(made, 82, dims);
    // Section values are read in single precision.
    EXPECT_DOUBLE_EQ(dims[0], 0.5);
    // 0.2 read in single precision differs from the double 0.2, so only a float comparison holds.
    EXPECT_FLOAT_EQ(static_cast<float>(dims[1]), 0.2f);
    EXPECT_DOUBLE_EQ(dims[20], 0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(dims[21]), 0.2f);
    vis_EPropValueDouble(made, 51, v);
    EXPECT_DOUBLE_EQ(v[0], 4.5); // the physical property's values stay
    // The section of an unlisted type keeps its section values.
    vis_EProp* other = object<vis_EProp>(m_lib->beamprops, 12);
    ASSERT_NE(other, nullptr);
    vis_EPropValueInteger(other, 81, &shape);
    EXPECT_EQ(shape, 0);
    // The third line's 10 to 15 go to slots 14, 15, 16, 19, 20 and 18. The fourth line's 20, 22
    // and 23 go to 25, 23 and 24. Each slot holds its value twice.
    const int slots[9] = {14, 15, 16, 19, 20, 18, 25, 23, 24};
    const double want[9] = {10, 11, 12, 13, 14, 15, 20, 22, 23};
    for (int k = 0; k < 9; ++k) {
        double both[2] = {};
        vis_EPropValueDouble(other, slots[k], both);
        EXPECT_DOUBLE_EQ(both[0], want[k]) << "slot " << slots[k];
        EXPECT_DOUBLE_EQ(both[1], want[k]) << "slot " << slots[k];
    }

    // Shell thicknesses at the element nodes of the shells.
    ASSERT_GE(datasetIndex("THICKNESS.EL"), 0);
    // THICKNESS.EL has one value per element node. Each element's run starts at the position given
    // by vis_ConnectIndElemNode.
    std::vector<double> thick(static_cast<std::size_t>(datasetLength("THICKNESS.EL")), -1.0);
    vdm_DataFunReadDataset(m_df, datasetIndex("THICKNESS.EL"), thick.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    int position = 0;
    vis_ConnectIndElemNode(connect(), elem(kQuad), &position);
    EXPECT_EQ(std::vector<double>(thick.begin() + position, thick.begin() + position + 4),
              (std::vector<double>{2.0, 2.0, 2.0, 3.0}));
    vis_ConnectIndElemNode(connect(), elem(kTri), &position);
    // The triangle takes the first three of the old dataset's four thicknesses. The hexahedron,
    // with no thickness, reads 0.
    EXPECT_EQ(std::vector<double>(thick.begin() + position, thick.begin() + position + 3),
              (std::vector<double>{0.5, 0.5, 0.25}));
    vis_ConnectIndElemNode(connect(), elem(kHex), &position);
    EXPECT_EQ(thick[static_cast<std::size_t>(position)], 0.0);

    // Five element properties: 1, 5, 6, 7 and the made 8.
    expectLoaded(5, 0, 0, 0);
}

// The lines of one material dataset with the given properties (name, values).
std::vector<std::string> Material(int number, const std::string& name,
                                  const std::vector<std::pair<std::string, std::vector<double>>>& props)
{
    // Three header lines, then the number in ten columns and the name in forty after two spaces.
    // Filler blocks follow, shaped as the reader's counts expect.
    std::vector<std::string> lines = {"header 1", "header 2", "header 3"};
    char fourth[64];
    std::snprintf(fourth, sizeof fourth, "%10d%-40s", number, ("  " + name).c_str());
    lines.push_back(fourth);
    // Four blocks (the fourth of two lines per count), one more block, then one line and
    // one group of three lines (its count on the third), its lines and four more.
    for (const char* l : {"         1", "b1", "         0", "         1", "b3", "         1", "b4a", "b4b",
                          "         1", "b5", "one", "         1", "g1", "g2", "         2", "m1", "m2", "f1", "f2",
                          "f3", "f4", "one"})
        lines.push_back(l);
    // The property count precedes the properties. Each has its name with trailing spaces, filler
    // lines, "CONSTANT", and its values three to an E25 line.
    lines.push_back(I10({static_cast<int>(props.size())}));
    lines.push_back("one");
    for (const auto& p : props) {
        lines.push_back(p.first + "   ");
        lines.push_back("l1");
        lines.push_back("l2");
        lines.push_back(I10({1}));
        lines.push_back("m");
        lines.push_back("l3");
        lines.push_back("l4");
        // Only multi-valued properties get the extra count block of three lines.
        if (p.second.size() > 1) {
            lines.push_back(I10({1}));
            lines.push_back("k1");
            lines.push_back("k2");
        }
        lines.push_back("CONSTANT");
        // Values go three to a line, so six values take two lines and five take 3 then 2.
        for (std::size_t k = 0; k < p.second.size(); k += 3) {
            std::vector<double> row(p.second.begin() + static_cast<long>(k),
                                    p.second.begin() + static_cast<long>(std::min(k + 3, p.second.size())));
            lines.push_back(E25(row, true));
        }
        lines.push_back("notes");
        lines.push_back("------------------");
    }
    // The closing block after the properties is written only when there is at least one property.
    if (!props.empty()) {
        lines.push_back("after");
        lines.push_back("x");
        lines.push_back("----------");
    }
    lines.push_back("y");
    lines.push_back("==========");
    lines.push_back("last");
    return lines;
}

TEST_F(IdeasPropTest, Materials)
{
    Text t;
    Model(t);
    // "UNKNOWN PROPERTY" has no table row and no values; it is passed over, and Steel is still
    // made.
    t.dataset(1710, Material(3, "Steel", {{"MODULUS OF ELASTICITY", {210000}},
                                          {"POISSONS RATIO XY", {0.3}},
                                          {"MASS DENSITY", {7.85e-9}},
                                          {"UNKNOWN PROPERTY", {}}}));
    // The first three rows of the packed matrix alone.
    t.dataset(1714, Material(4, "Aniso", {{"ROW 1 MATERIAL PROPERTY MATRIX", {11, 12, 13, 14, 15, 16}},
                                          {"ROW 2 MATERIAL PROPERTY MATRIX", {22, 23, 24, 25, 26}},
                                          {"ROW 3 MATERIAL PROPERTY MATRIX", {33, 34, 35, 36}}}));
    t.dataset(1716, Material(5, "Empty", {}));
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    ASSERT_EQ(count(m_lib->mprops), 3);

    vis_MProp* steel = object<vis_MProp>(m_lib->mprops, 3);
    ASSERT_NE(steel, nullptr);
    char name[VIS_NAME_SIZE] = {};
    vis_MPropGetName(steel, name);
    EXPECT_STREQ(name, "Steel");
    EXPECT_EQ(steel->type, 2); // isotropic raised to orthotropic
    double v[21] = {};
    vis_MPropValueDouble(steel, 1, v);
    EXPECT_DOUBLE_EQ(v[0], 210000);
    vis_MPropValueDouble(steel, 8, v);
    EXPECT_DOUBLE_EQ(v[0], 0.3);
    // Only the XY ratio was given, so the second component of value 8 stays 0.
    EXPECT_DOUBLE_EQ(v[1], 0.0);
    vis_MPropValueDouble(steel, 0, v);
    EXPECT_DOUBLE_EQ(v[0], 7.85e-9);

    vis_MProp* aniso = object<vis_MProp>(m_lib->mprops, 4);
    ASSERT_NE(aniso, nullptr);
    EXPECT_EQ(aniso->type, 3);
    // The matrix is packed by upper triangle, one row of columns k to 6 per name. For example,
    // entry (2, 3) sits at 3 + 2 - 1 = 4 and holds 23.
    double m[21] = {};
    vis_MPropValueDouble(aniso, 11, m);
    // Entry (k, j) at j(j-1)/2 + k: rows 1 to 3 filled, rows 4 to 6 left at 0.
    for (int k = 1; k <= 6; ++k)
        for (int j = k; j <= 6; ++j) {
            const double want = k <= 3 ? 10.0 * k + j : 0.0;
            EXPECT_DOUBLE_EQ(m[j * (j - 1) / 2 + k - 1], want) << "entry " << k << ", " << j;
        }
    vis_MProp* empty = object<vis_MProp>(m_lib->mprops, 5);
    ASSERT_NE(empty, nullptr);
    // A material without properties is still made, with type 5, so three materials are counted.
    EXPECT_EQ(empty->type, 5);
    EXPECT_GE(datasetIndex("MATL.T"), 0);
    expectLoaded(0, 3, 0, 0);
}

// A load set of one kind with its record lines.
void LoadSet(Text& t, int number, int kind, const std::vector<std::string>& records)
{
    // One load-set dataset: set number and kind, a name line, then the records as given.
    t.begin(790);
    t.line(I10({number, kind}));
    t.line("Loads");
    for (const std::string& l : records)
        t.line(l);
    t.end();
}

std::vector<std::string> Face(int element, int face, double value)
{
    // A face record: element and face in an integer line, one value, and one line that is passed
    // over.
    return {I10({0, element, face, 0}), E25({value}), "skipped"};
}

TEST_F(IdeasPropTest, LoadSets)
{
    Text t;
    Model(t);
    // Forces with the force switches only, a moment alone, on node 3 an unknown node.
    LoadSet(t, 1, 1,
            {I10({1, 0}) + " 1 0 0 0 0 0", E25({1, 2, 3}), E25({4, 5, 6}), "skip", I10({2, 0}) + " 0 0 0 0 1 0",
             E25({1, 2, 3}), E25({4, 5, 6}), "skip", I10({99, 0}) + " 1 1 1 1 1 1", E25({1, 1, 1}), E25({1, 1, 1}),
             "skip"});
    // A face pressure on every shape: universal faces to kit faces, faces past the
    // element's passed over.
    std::vector<std::string> faces;
    // The value is 10 times the universal face, so a face's value shows where it went. For
    // example, tetrahedron face 3 reads 30 at kit face 4. Face 9 of the hexahedron, face 5 of the
    // tetrahedron and element 77 are passed over.
    const int pressures[][2] = {{kTet, 3}, {kTet, 4}, {kWedge, 4}, {kWedge, 5}, {kHex, 4}, {kHex, 6}, {kHex, 5},
                                {kQuad, 3}, {kPyramid, 1}, {kHex, 9}, {kTet, 5}, {77, 1}};
    for (const auto& p : pressures)
        for (const std::string& l : Face(p[0], p[1], 10.0 * p[1]))
            faces.push_back(l);
    LoadSet(t, 2, 2, faces);
    // Edge loads on the quadrilateral: a normal-in-plane load along edge 1 (from node 1 to
    // 2: tangent x, normal z, n x t = y), and a tangent force of p2, q2 alone on edge 2.
    LoadSet(t, 3, 4,
            {I10({0, kQuad, 1, 0}), E25({1, 2}), E25({0, 0}), E25({0, 0}), E25({0, 0}), "skip", I10({0, kQuad, 2, 0}),
             E25({0, 0}), E25({3, 4}), E25({0, 0}), E25({5, 0}), "skip", I10({0, kQuad, 7, 0}), E25({1, 1}),
             E25({1, 1}), E25({1, 1}), E25({0, 0}), "skip"});
    // Temperatures and an acceleration.
    LoadSet(t, 4, 6, {I10({5, 0}) + E25({20.5}) + I10({0})});
    // The second set numbered 4 adds its acceleration to the same load case. Together with dropped
    // set 5, this leaves 4 load cases.
    LoadSet(t, 4, 12, {E25({1, 2, 3}), E25({0.5, 0.5, 0.5}), E25({0, 0, 7}), E25({0, 0, 8}), E25({1, 1, 1})});
    // A set whose records are all of unlisted kinds is dropped.
    LoadSet(t, 5, 99, {"anything", "at all"});
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(count(m_lib->lcases), 4);
    EXPECT_EQ(object<vis_LCase>(m_lib->lcases, 5), nullptr);

    vis_LCase* forces = object<vis_LCase>(m_lib->lcases, 1);
    ASSERT_NE(forces, nullptr);
    double f[3] = {};
    int flag = 0;
    vis_LCaseConcFlag(forces, 1, 1, &flag);
    EXPECT_EQ(flag, 1);
    vis_LCaseConcdv(forces, 1, 1, f);
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{1, 2, 3}));
    vis_LCaseConcFlag(forces, 1, 2, &flag);
    EXPECT_EQ(flag, 0);
    vis_LCaseConcFlag(forces, 2, 1, &flag);
    EXPECT_EQ(flag, 0);
    vis_LCaseConcdv(forces, 2, 2, f);
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{4, 5, 6}));

    vis_LCase* pressure = object<vis_LCase>(m_lib->lcases, 2);
    ASSERT_NE(pressure, nullptr);
    struct Expect
    {
        int label, mask;
    } const masks[] = {{kTet, (1 << 3) | (1 << 2)},
                       {kWedge, (1 << 4) | (1 << 3)},
                       {kHex, (1 << 5) | (1 << 4) | (1 << 3)},
                       {kQuad, 1},
                       {kPyramid, 1}};
    for (const Expect& e : masks) {
        int mask = 0;
        vis_LCaseDistFlag(pressure, 3, elem(e.label), 2, &mask);
        EXPECT_EQ(mask, e.mask) << "element " << e.label;
    }
    double values[8] = {};
    vis_LCaseDistdv(pressure, 3, elem(kTet), 4, 2, 0, values);
    EXPECT_DOUBLE_EQ(values[0], 30.0); // universal face 3 of the tetrahedron
    vis_LCaseDistdv(pressure, 3, elem(kHex), 5, 2, 0, values);
    EXPECT_DOUBLE_EQ(values[0], 60.0); // universal face 6 of the hexahedron

    vis_LCase* edges = object<vis_LCase>(m_lib->lcases, 3);
    ASSERT_NE(edges, nullptr);
    double traction[6] = {};
    vis_LCaseDistdv(edges, 2, elem(kQuad), 1, 1, 0, traction);
    EXPECT_NEAR(traction[0], 0.0, 1e-12);
    EXPECT_NEAR(traction[1], 1.0, 1e-12);
    EXPECT_NEAR(traction[2], 0.0, 1e-12);
    EXPECT_NEAR(traction[4], 2.0, 1e-12);
    double tangent[2] = {};
    vis_LCaseDistdv(edges, 2, elem(kQuad), 2, 3, 0, tangent);
    EXPECT_EQ(std::vector<double>(tangent, tangent + 2), (std::vector<double>{3, 4}));
    int mask = 0;
    vis_LCaseDistFlag(edges, 2, elem(kQuad), 1, &mask);
    EXPECT_EQ(mask, 1); // edge 7 of the quadrilateral was passed over
    vis_LCaseDistFlag(edges, 2, elem(kQuad), 4, &mask);
    EXPECT_EQ(mask, 2);
    vis_LCaseDistdv(edges, 2, elem(kQuad), 2, 4, 0, tangent);
    EXPECT_EQ(std::vector<double>(tangent, tangent + 2), (std::vector<double>{5, 0}));

    vis_LCase* thermal = object<vis_LCase>(m_lib->lcases, 4);
    ASSERT_NE(thermal, nullptr);
    double temperature = 0;
    vis_LCaseConcdv(thermal, 5, 4, &temperature);
    EXPECT_DOUBLE_EQ(temperature, 20.5);
    double a[3], centre[3], omega[3], alpha[3];
    vis_LCaseAcceldv(thermal, a, centre, omega, alpha);
    EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_DOUBLE_EQ(omega[2], 7);
    EXPECT_DOUBLE_EQ(alpha[2], 8);
    EXPECT_DOUBLE_EQ(centre[0], 1);
    expectLoaded(0, 0, 4, 0);
}

TEST_F(IdeasPropTest, RestraintSets)
{
    Text t;
    Model(t);
    t.begin(791);
    t.line(I10({1, 1}));
    t.line("Fixed");
    // Code 1: all six whatever the switches; code 2: the translations and the switched
    // rotation; code 0: the switches, without values.
    t.line(I10({1, 0}) + " 0 0 0 0 0 0 1 0 0");
    t.line(E25({1, 2, 3}));
    t.line(E25({4, 5, 6}));
    // Code 2 with the sixth switch on restrains translations 1 to 3 and rotation 6, with value 9
    // in the last line.
    t.line(I10({2, 0}) + " 0 0 0 0 0 1 2 0 0");
    t.line(E25({0, 0, 0}));
    t.line(E25({0, 0, 9}));
    t.line(I10({3, 0}) + " 0 1 0 0 0 0 0 0 0");
    t.end();
    t.begin(791);
    t.line(I10({2, 2}));
    t.line("Temperatures");
    // Kind 2 temperatures: node 4 with values 10 and 20 reads back as one value, 15, at dof 7.
    t.line(I10({4, 0, 2}));
    t.line(E25({10, 20}));
    t.end();
    t.begin(791);
    // Kind 8 is not listed, so the set is dropped and only 2 restraint cases are made.
    t.line(I10({3, 8}));
    t.line("Unlisted");
    t.line("whatever");
    t.end();
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(count(m_lib->rcases), 2);
    vis_RCase* fixed = object<vis_RCase>(m_lib->rcases, 1);
    ASSERT_NE(fixed, nullptr);
    for (int dof = 1; dof <= 6; ++dof) {
        int type = -1, master = 0;
        double value = -1;
        vis_RCaseSPCdv(fixed, 1, dof, &type, &value, &master);
        EXPECT_EQ(type, VIS_RCASE_VALUE) << "dof " << dof;
        EXPECT_DOUBLE_EQ(value, dof) << "dof " << dof;
    }
    int tags[31], n = 0;
    vis_RCaseSPCTag(fixed, 2, &n, tags);
    std::vector<int> restrained;
    for (int k = 0; k < n; ++k) {
        int type = 0, master = 0;
        double value = 0;
        vis_RCaseSPCdv(fixed, 2, tags[k], &type, &value, &master);
        if (type != VIS_RCASE_FREE)
            restrained.push_back(tags[k]);
    }
    EXPECT_EQ(restrained, (std::vector<int>{1, 2, 3, 6}));
    int type = -1, master = 0;
    double value = 0;
    vis_RCaseSPCdv(fixed, 3, 2, &type, &value, &master);
    EXPECT_EQ(type, VIS_RCASE_FIXED);
    vis_RCase* temperatures = object<vis_RCase>(m_lib->rcases, 2);
    ASSERT_NE(temperatures, nullptr);
    vis_RCaseSPCdv(temperatures, 4, 7, &type, &value, &master);
    EXPECT_EQ(type, VIS_RCASE_VALUE);
    EXPECT_DOUBLE_EQ(value, 15.0);
    expectLoaded(0, 0, 0, 2);
}

TEST_F(IdeasPropTest, SymmetryGroupsAnalysisKindAndThermalGroups)
{
    Text t;
    Model(t);
    // Two symmetry groups, 4 and 9, each with a three-number line and its elements. General values
    // 17 to 19 pair the k-th numbers of the two lines: (1, 5), (2, 6), (3, 1).
    t.dataset(2490, {I10({4}), I10({0}), I10({1, 2, 3}), I10({kHex, kTet, kWedge}), I10({9}), I10({0}),
                     I10({5, 6, 1}), I10({kQuad})});
    t.dataset(2491, {I10({2}), "skipped"});
    // A stream group without second members, one with two, and a void group.
    t.dataset(4001, {"Streams", I10({2}), I10({21, 2, 0, 1, 2, 3, 4, 0}), I10({0, 0, 0, 0, 0, 0, 0, 0}),
                     E13({1.5, 0, 0, 0, 0, 0}), E13({0, 0, 0, 0, 0, 0}), I10({kHex, kTet}),
                     I10({22, 1, 2, 5, 6, 7, 8, 0}), I10({0, 0, 0, 0, 0, 0, 0, 0}), E13({2.5, 0, 0, 0, 0, 0}),
                     E13({0, 0, 0, 0, 0, 0}), I10({kQuad}), I10({1, 2}), I10({0})});
    t.dataset(4004, {"Voids", I10({1}), I10({31, 4, 1, 6, 0, 0, 0, 0}), I10({0, 0, 0, 0, 0, 0, 0, 0}),
                     E13({0.5, 0, 0, 0, 0, 0}), E13({0, 0, 0, 0, 0, 0}), I10({kTri}), I10({0})});
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    // Association 44 gives each element its symmetry group. The triangle, in no group, reads 0.
    EXPECT_EQ(elemAssoc(44, elem(kHex)), 4);
    EXPECT_EQ(elemAssoc(44, elem(kWedge)), 4);
    EXPECT_EQ(elemAssoc(44, elem(kQuad)), 9);
    EXPECT_EQ(elemAssoc(44, elem(kTri)), 0);
    int values[2] = {};
    vis_GPropValueInteger(m_lib->gprop, 16, values);
    EXPECT_EQ(values[0], 2);
    for (int k = 0; k < 3; ++k) {
        vis_GPropValueInteger(m_lib->gprop, 17 + k, values);
        const int want[3][2] = {{1, 5}, {2, 6}, {3, 1}};
        EXPECT_EQ(values[0], want[k][0]);
        EXPECT_EQ(values[1], want[k][1]);
    }
    vis_GPropValueInteger(m_lib->gprop, 0, values);
    EXPECT_EQ(values[0], 13);
    vis_GPropValueInteger(m_lib->gprop, 15, values);
    EXPECT_EQ(values[0], 3);
    EXPECT_GE(datasetIndex("SYMMID.E"), 0);

    EXPECT_EQ(m_lib->numelemgroups, 3);
    EXPECT_EQ(m_lib->numnodegroups, 1);
    EXPECT_EQ(group(true, 1), (std::vector<int>{elem(kHex), elem(kTet)}));
    EXPECT_EQ(group(true, 2), (std::vector<int>{elem(kQuad)}));
    EXPECT_EQ(group(false, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(group(true, 3), (std::vector<int>{elem(kTri)}));
    // Element groups are numbered in reading order, so 2 is stream 22 and 3 is the void group.
    vis_IdTran* stream = object<vis_IdTran>(m_lib->elemgroups, 2);
    ASSERT_NE(stream, nullptr);
    int ident = 0;
    vis_IdTranGetIdent(stream, &ident);
    EXPECT_EQ(ident, 22);
    vis_UProp* uprop = nullptr;
    vis_IdTranGetUProp(stream, &uprop);
    ASSERT_NE(uprop, nullptr);
    double area = 0;
    vis_UPropValueDouble(uprop, 1, &area);
    EXPECT_DOUBLE_EQ(area, 2.5);
    // User values 2 to 6 hold the group's header, 22, 5, 6, 7 and 8. Value 1 is the area, 2.5.
    const int want[] = {22, 5, 6, 7, 8};
    for (int k = 0; k < 5; ++k) {
        int v = 0;
        vis_UPropValueInteger(uprop, k + 2, &v);
        EXPECT_EQ(v, want[k]) << "user value " << k + 2;
    }
    vis_IdTran* voids = object<vis_IdTran>(m_lib->elemgroups, 3);
    ASSERT_NE(voids, nullptr);
    vis_IdTranGetUProp(voids, &uprop);
    ASSERT_NE(uprop, nullptr);
    int region = 0, temperatureType = 0;
    // In the void header, 4 and 6 become user values 3 and 4.
    vis_UPropValueInteger(uprop, 3, &region);
    vis_UPropValueInteger(uprop, 4, &temperatureType);
    EXPECT_EQ(region, 4);
    EXPECT_EQ(temperatureType, 6);
    expectLoadedModel(3);
}

// The binary layouts of symmetry groups, the analysis kind and thermal groups, in both byte
// orders; a binary dataset read as text lines (a property table) ends at its byte count.
TEST_F(IdeasPropTest, BinaryGroups)
{
    // Every check runs twice, once in native and once in swapped byte order, on the same file.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        Binary b(swap);
        // Node k is at (k % 2, k / 2, 0) with integer division. For example, node 3 is at (1, 1,
        // 0) and node 4 at (0, 2, 0).
        for (int k = 1; k <= 4; ++k) {
            b.I({k, 1, 1, 11});
            b.D({double(k % 2), double(k / 2), 0.0});
        }
        b.I({-1});
        b.dataset(2411);
        // Two elements with property 5: quadrilateral 1 on nodes 1, 2, 4, 3 and triangle 2 on
        // nodes 1, 2, 4. The -1 ends the list.
        b.I({1, 94, 5, 0, 7, 4, 1, 2, 4, 3, 2, 91, 5, 0, 7, 3, 1, 2, 4});
        b.I({-1});
        b.dataset(2412);
        // A property table is written as text inside a binary record. The record's byte count ends
        // it, and the one thickness, 0.5, reads back at t[3].
        b.record += I10({5, 90, 1}) + "\nPlate\n" + I10({1, 2, 1}) + "\n" + E13({0.5}) + "\n";
        b.dataset(2437);
        // Symmetry group 7 covers elements 1 and 2. The 20 becomes general value 18.
        b.I({7, 0, 10, 20, 2, 1, 2, -1});
        b.dataset(2490);
        b.I({3, 0});
        b.dataset(2491);
        b.T("Zones", 80);
        // Zone group "Zones": its integer header gives type 5 as user value 3, one real gives area
        // 3.5, and members 1 and 2 follow.
        b.I({1, 41, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        b.D({3.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        b.I({1, 2});
        b.dataset(4003);
        ASSERT_EQ(open(b.bytes), 0);
        expectNoReport();
        EXPECT_EQ(elemAssoc(44, 1), 7);
        EXPECT_EQ(elemAssoc(44, 2), 7);
        int values[1] = {};
        vis_GPropValueInteger(m_lib->gprop, 0, values);
        EXPECT_EQ(values[0], 12);
        vis_GPropValueInteger(m_lib->gprop, 15, values);
        EXPECT_EQ(values[0], 2);
        vis_GPropValueInteger(m_lib->gprop, 18, values);
        EXPECT_EQ(values[0], 20);
        double t[4] = {};
        ASSERT_NE(eprop(5), nullptr);
        vis_EPropValueDouble(eprop(5), 7, t);
        EXPECT_DOUBLE_EQ(t[3], 0.5);
        EXPECT_EQ(group(true, 1), (std::vector<int>{1, 2}));
        vis_IdTran* zone = object<vis_IdTran>(m_lib->elemgroups, 1);
        ASSERT_NE(zone, nullptr);
        char name[VIS_NAME_SIZE] = {};
        vis_IdTranGetName(zone, name);
        EXPECT_STREQ(name, "Zones");
        vis_UProp* uprop = nullptr;
        vis_IdTranGetUProp(zone, &uprop);
        ASSERT_NE(uprop, nullptr);
        int type = 0;
        vis_UPropValueInteger(uprop, 3, &type);
        EXPECT_EQ(type, 5);
        double area = 0;
        vis_UPropValueDouble(uprop, 1, &area);
        EXPECT_DOUBLE_EQ(area, 3.5);
    }
}

TEST_F(IdeasPropTest, HostileCountsEndWithReadErrors)
{
    struct Case
    {
        const char* what;
        int number;
        std::vector<std::string> lines;
    } const cases[] = {
        {"symmetry group of nearly a billion elements", 2490, {I10({1}), I10({0}), I10({0, 0, 999999999}), I10({1})}},
        {"thermal groups of nearly a billion", 4002, {"Voids", I10({999999999})}},
        {"thermal group of nearly a billion members", 4003,
         {"Zones", I10({1}), I10({1, 999999999, 0, 0, 0, 0, 0, 0}), I10({0}), E13({0}), E13({0}), I10({1})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text t;
        Model(t);
        t.dataset(c.number, c.lines);
        // Each count of nearly a billion ends the open with 12 and a last report of "Read", with
        // no allocation of that size. The close readies the library for the next case.
        EXPECT_EQ(open(t.text), 12);
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports().back().detail, "Read");
        clearReports();
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
    }
    // Truncated datasets end at their closing line or at the end of the file.
    Text t;
    Model(t);
    // Entry 1 promises 40 values, but none follow. The 790 set has no name line, the material has
    // two lines, and the 791 set reaches the end of the file without a closing line.
    t.dataset(2437, {I10({5, 90, 3}), "Plate", I10({1, 2, 40})});
    t.dataset(790, {I10({1, 4})});
    t.dataset(1710, {"a", "b"});
    t.text += "    -1\n   791\n" + I10({1, 1}) + "\nname\n" + I10({1, 0}) + " 0 0 0 0 0 0 1 0 0\n";
    EXPECT_EQ(open(t.text), 12);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().detail, "Read");
}

// Every failed allocation of an open of a file of all these datasets ends it cleanly.
TEST_F(IdeasPropTest, FailedAllocationsLeaveNothingBehind)
{
    Text t;
    Model(t);
    t.dataset(2437, {I10({5, 90, 1}), "Plate", I10({1, 2, 4}), E13({2.0, kUnset, 0.0, 3.0}), I10({7, 21, 0}), "Beam"});
    std::vector<std::string> section = {I10({11, 1, 0}), "Section", " 0.5 0.2", " 0", " 0", " 0", " 0"};
    for (int k = 0; k < 6; ++k)
        section.push_back("skipped");
    t.dataset(776, section);
    t.dataset(1710, Material(3, "Steel", {{"MODULUS OF ELASTICITY", {210000}},
                                          {"ROW 1 MATERIAL PROPERTY MATRIX", {11, 12, 13, 14, 15, 16}}}));
    LoadSet(t, 1, 2, Face(kHex, 1, 5.0));
    LoadSet(t, 2, 4, {I10({0, kQuad, 1, 0}), E25({1, 2}), E25({0, 0}), E25({0, 0}), E25({0, 0}), "skip"});
    LoadSet(t, 2, 12, {E25({1, 2, 3}), E25({0, 0, 0}), E25({0, 0, 1}), E25({0, 0, 0}), E25({0, 0, 0})});
    t.dataset(791, {I10({1, 1}), "Fixed", I10({1, 0}) + " 0 0 0 0 0 0 1 0 0", E25({0, 0, 0}), E25({0, 0, 0})});
    t.dataset(2490, {I10({4}), I10({0}), I10({1, 2, 1}), I10({kHex})});
    t.dataset(4001, {"Streams", I10({1}), I10({21, 1, 2, 1, 2, 3, 4, 0}), I10({0, 0, 0, 0, 0, 0, 0, 0}),
                     E13({1.5, 0, 0, 0, 0, 0}), E13({0, 0, 0, 0, 0, 0}), I10({kHex}), I10({1, 2}), I10({0})});
    // The file is also written to disk, because each run below opens it by path with a fresh
    // library.
    const std::string path = m_dir + "/properties.unv";
    ASSERT_TRUE(KitTestWriteFile(path, t.text));
    // A plain open first confirms the file reads fully: set 2's two kinds share one load case,
    // giving 2 load cases.
    ASSERT_EQ(open(t.text), 0);
    expectNoReport();
    EXPECT_EQ(count(m_lib->lcases), 2);
    EXPECT_EQ(count(m_lib->rcases), 1);
    EXPECT_EQ(count(m_lib->mprops), 1);
    vdm_DataFunClose(m_df);
    // Each run builds a library and data function, opens, reads the error, and ends both. It stops
    // early where vdm_SDRCLibBegin gives null, and the reports are cleared between runs.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            vdm_SDRCLib* lib = vdm_SDRCLibBegin();
            if (!lib)
                return;
            vdm_DataFun* df = vdm_DataFunBegin();
            if (df) {
                vdm_SDRCLibDataFun(lib, df);
                vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
                vdm_DataFunError(df);
                vdm_DataFunEnd(df);
            }
            vdm_SDRCLibEnd(lib);
        },
        [&] { clearReports(); }));
    clearReports();
}

} // namespace

} // namespace ideas_prop_test
