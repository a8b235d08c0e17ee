// Output sets and vectors as result datasets: vectors joined into multi-component, layered
// and element-node datasets, complex pairs, titles without a row, state values by analysis
// type, set order, the undefined mode and values read again from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/femap/tests/FemapTestFiles.h"

namespace femap_result_test {

namespace {

using neutest::Neu;
using Data = std::vector<std::pair<int, double>>;

// Builds neutral-file texts for the result tests; the output-set block is left out when sets is
// empty, so vectors can be read with no set block.
class FemapResults : public FemapLibFixture
{
protected:
    // The cube with the result blocks after it.
    std::string withResults(const std::vector<std::string>& sets, const std::vector<std::string>& vectors)
    {
        Neu neu = neutest::Cube();
        if (!sets.empty())
            neu.block(450, sets);
        neu.block(451, vectors);
        return neu.text;
    }
    static void add(std::vector<std::string>& to, const std::vector<std::string>& lines)
    {
        to.insert(to.end(), lines.begin(), lines.end());
    }
};

// One value per cube node 11 .. 18, base plus the id: Nodes(0.1) gives node 11 the value 11.1.
Data Nodes(double base)
{
    Data d;
    for (int n = 11; n <= 18; ++n)
        d.push_back({n, base + n});
    return d;
}

// The totals and the six components join into one displacement dataset of six values per node.
TEST_F(FemapResults, TotalTranslationAndRotationMakeOneDisplacement)
{
    std::vector<std::string> v;
    add(v, Neu::vector(1, 1, "Total Translation", {2, 3, 4}, 7, Nodes(1000)));
    add(v, Neu::vector(1, 2, "T1 Translation", {2}, 7, Nodes(0.1)));
    add(v, Neu::vector(1, 3, "T2 Translation", {3}, 7, Nodes(0.2)));
    add(v, Neu::vector(1, 4, "T3 Translation", {4}, 7, Nodes(0.3)));
    add(v, Neu::vector(1, 5, "Total Rotation", {6, 7, 8}, 7, Nodes(2000)));
    add(v, Neu::vector(1, 6, "R1 Rotation", {6}, 7, Nodes(0.4)));
    add(v, Neu::vector(1, 7, "R2 Rotation", {7}, 7, Nodes(0.5)));
    // R3 has a value at node 12 only, so the other nodes get 0 in slot 5.
    add(v, Neu::vector(1, 8, "R3 Rotation", {8}, 7, {{12, -1.5}}));
    // Set 1 has analysis type 1, whose value is stored as the Time attribute.
    read(withResults(Neu::outset(1, "Load case one", 1, 0.5), v));
    ASSERT_EQ(results(), (std::vector<std::string>{"D.N:1"}));
    const std::vector<float> d = floats("D.N:1");
    // 8 nodes times 6 values.
    ASSERT_EQ(d.size(), 48u);
    for (int n = 0; n < 8; ++n) {
        const int id = 11 + n;
        // Values come from the components: T1's 0.1 + id, not the totals' 1000 + id.
        EXPECT_FLOAT_EQ(d[6 * n + 0], static_cast<float>(0.1 + id));
        EXPECT_FLOAT_EQ(d[6 * n + 1], static_cast<float>(0.2 + id));
        EXPECT_FLOAT_EQ(d[6 * n + 2], static_cast<float>(0.3 + id));
        EXPECT_FLOAT_EQ(d[6 * n + 3], static_cast<float>(0.4 + id));
        EXPECT_FLOAT_EQ(d[6 * n + 4], static_cast<float>(0.5 + id));
        EXPECT_FLOAT_EQ(d[6 * n + 5], id == 12 ? -1.5f : 0.0f);
    }
    // Reading does not use the dataset up.
    EXPECT_EQ(floats("D.N:1"), d) << "a second read gives the same values";
    EXPECT_FLOAT_EQ(real("D.N:1", "Time"), 0.5f);
    // Title comes from the model header, Label from the set title and DataSource from the first
    // vector's title.
    EXPECT_EQ(attribute("D.N:1", "Title"), "Cube");
    EXPECT_EQ(attribute("D.N:1", "Label"), "Load case one");
    EXPECT_EQ(attribute("D.N:1", "DataSource"), "Total Translation");
}

TEST_F(FemapResults, PlateBottomAndTopAreSections)
{
    Neu neu;
    neu.header("plates", "8.2");
    neu.nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 0, 0, 1}, {6, 1, 0, 1}, {7, 1, 1, 1},
               {8, 0, 1, 1}});
    std::vector<std::string> e = Neu::element(20, 1, 17, 4, {1, 2, 3, 4});
    add(e, Neu::element(21, 2, 25, 8, {1, 2, 3, 4, 5, 6, 7, 8}));
    neu.block(404, e);
    neu.block(450, Neu::outset(3, "static", 1, 1.0));
    std::vector<std::string> v;
    add(v, Neu::vector(3, 11, "Plate Bot X Normal Stress", {11}, 8, {{20, -5.0}}));
    add(v, Neu::vector(3, 12, "Plate Top X Normal Stress", {0}, 8, {{20, 5.0}}));
    add(v, Neu::vector(3, 13, "Plate Top Y Normal Stress", {0}, 8, {{20, 7.0}}));
    add(v, Neu::vector(3, 14, "Solid X Normal Stress", {0}, 8, {{21, 9.0}}));
    neu.block(451, v);
    read(neu.text);
    ASSERT_EQ(results(), (std::vector<std::string>{"S.E:3"}));
    // The shell: bottom and top (code 2, two positions); the solid: one position.
    int packed = 0;
    vis_LayPosPack(2, 2, &packed);
    const std::string link = attribute("S.E:3", "Link.Section");
    EXPECT_EQ(values<int>(link), (std::vector<int>{packed, 1}));
    const std::vector<float> s = floats("S.E:3");
    ASSERT_EQ(s.size(), 18u);
    std::vector<float> expected(18, 0.0f);
    expected[0] = -5.0f;
    expected[6] = 5.0f;
    expected[7] = 7.0f;
    expected[12] = 9.0f;
    EXPECT_EQ(s, expected);
}

TEST_F(FemapResults, ComplexPairsByTheirIds)
{
    std::vector<std::string> v;
    // Ids 20000005 and 30000005 with one title make a real and an imaginary part.
    add(v, Neu::vector(1, 20000005, "Temperature", {}, 7, Nodes(1.0)));
    add(v, Neu::vector(1, 30000005, "Temperature", {}, 7, Nodes(100.0)));
    const std::string file = withResults(Neu::outset(1, "f", 4, 12.5), v);
    read(file);
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(attribute(names[0], "Complex"), "Real");
    EXPECT_EQ(attribute(names[1], "Complex"), "Imaginary");
    EXPECT_NE(names[1].find(".I"), std::string::npos) << names[1];
    // Analysis type 4 stores the set value as Frequency.
    EXPECT_FLOAT_EQ(real(names[0], "Frequency"), 12.5f);
    // Node 11 of the imaginary part is 100 + 11.
    EXPECT_FLOAT_EQ(floats(names[1])[0], 111.0f);
    close();

    // As one dataset: real and imaginary parts side by side.
    read(file, VDM_FEMAPLIB_OPT_COMPLEX);
    ASSERT_EQ(results().size(), 1u);
    const std::string name = results()[0];
    EXPECT_EQ(attribute(name, "Complex"), "RealImaginary");
    const std::vector<float> c = floats(name);
    ASSERT_EQ(c.size(), 16u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_FLOAT_EQ(c[2 * n], static_cast<float>(1.0 + 11 + n));
        EXPECT_FLOAT_EQ(c[2 * n + 1], static_cast<float>(100.0 + 11 + n));
    }
}

TEST_F(FemapResults, TitlesStatesAndOrder)
{
    Neu neu = neutest::Cube();
    // The sets are written in the order 10, 2, 4 with analysis types 2, 7 and 1.
    neu.block(450, [] {
        std::vector<std::string> s = Neu::outset(10, "late", 2, 33.0);
        const std::vector<std::string> t = Neu::outset(2, "early", 7, 1.25);
        s.insert(s.end(), t.begin(), t.end());
        const std::vector<std::string> u = Neu::outset(4, "static", 1, 0.0);
        s.insert(s.end(), u.begin(), u.end());
        return s;
    }());
    std::vector<std::string> v;
    // The titles differ only in case, so both read as TEMP.
    add(v, Neu::vector(10, 1, "temperature", {}, 7, {{11, 3.0}}));
    add(v, Neu::vector(2, 1, "TEMPERATURE", {}, 7, {{12, 4.0}}));
    add(v, Neu::vector(4, 7, "", {}, 7, {{13, 5.0}}));
    add(v, Neu::vector(4, 8, "My Own Quantity", {}, 8, {{7, 6.0}}));
    add(v, Neu::vector(4, 9, "\xe4\xb8\x80\xe4\xba\x8c", {}, 7, {{14, 8.0}}));
    neu.block(451, v);
    read(neu.text);
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 5u);
    // Datasets follow set ids, not file order.
    EXPECT_EQ(names[0], "TEMP.N:2") << "set 2 before set 10";
    EXPECT_EQ(names.back(), "TEMP.N:10");
    // Analysis type 7 stores the value as LoadFactor, type 2 as Frequency.
    EXPECT_FLOAT_EQ(real("TEMP.N:2", "LoadFactor"), 1.25f);
    EXPECT_FLOAT_EQ(real("TEMP.N:10", "Frequency"), 33.0f);
    EXPECT_FLOAT_EQ(floats("TEMP.N:10")[0], 3.0f);
    // The empty title: a two-byte title, the first met.
    const auto quantity = std::find_if(names.begin(), names.end(),
                                       [](const std::string& n) { return n.find("Quantity-1") != std::string::npos; });
    ASSERT_NE(quantity, names.end());
    EXPECT_EQ(attribute(*quantity, "Contents"), "Quantity-1");
    EXPECT_FLOAT_EQ(real(*quantity, "Time"), 0.0f);
    // Node 13 is the cube's third node.
    EXPECT_FLOAT_EQ(floats(*quantity)[2], 5.0f);
    // A second two-byte title: the next number, its bytes as the wide data source.
    const auto wide = std::find_if(names.begin(), names.end(),
                                   [](const std::string& n) { return n.find("Quantity-2") != std::string::npos; });
    ASSERT_NE(wide, names.end());
    const int index = datasetIndex(*wide);
    int count = 0, found = 0;
    // The attributes are scanned by name so that DataSource is checked exactly once.
    vdm_LibraryGetNumAttributes(m_lib->library, index, &count);
    for (int a = 0; a < count; ++a) {
        char attname[256] = "";
        int length = 0, type = 0;
        vdm_LibraryInqAttribute(m_lib->library, index, a, attname, &length, &type);
        if (std::string(attname) != "DataSource")
            continue;
        ++found;
        // Type 13 with length 4: six title bytes and two zero bytes compared as four two-byte
        // units.
        EXPECT_EQ(type, 13);
        EXPECT_EQ(length, 4);
        unsigned char units[VDM_ATTRIBUTE_VALUE] = {};
        vdm_LibraryGetAttValue(m_lib->library, index, a, units);
        EXPECT_EQ(std::memcmp(units, "\xe4\xb8\x80\xe4\xba\x8c\0\0", 8), 0);
    }
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(floats(*wide)[3], 8.0f);
    // An untabled title: its squeezed name, its title as contents, over the elements.
    const auto own = std::find_if(names.begin(), names.end(),
                                  [](const std::string& n) { return n.find("MyOwnQuanti") != std::string::npos; });
    ASSERT_NE(own, names.end());
    // The squeezed title is cut short in the name, and the element vector gives an .E dataset of
    // set 4.
    EXPECT_EQ(own->substr(own->size() - 4), ".E:4");
    EXPECT_EQ(attribute(*own, "Contents"), "My Own Quantity");
    // Only element 7 has a value, so the dataset holds one.
    EXPECT_EQ(floats(*own), (std::vector<float>{6.0f}));
}

TEST_F(FemapResults, UntabledTitlesOfOneNameStayApart)
{
    std::vector<std::string> v;
    // Both titles squeeze to one name, yet the two vectors must make two datasets.
    add(v, Neu::vector(1, 1, "CPRE:   2M= 0.9k= 0.1", {0, 0, 1}, 8, {{7, 1.0}}));
    add(v, Neu::vector(1, 2, "CPIM:   2M= 0.9k= 0.1", {0, 0, 2}, 8, {{7, 2.0}}));
    read(withResults({}, v));
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(floats(names[0]).at(0) + floats(names[1]).at(0), 3.0f);
    // A single dataset holding both vectors would show the sum 3.
    EXPECT_NE(floats(names[0]).at(0), 3.0f) << "two quantities added up in one dataset";
}

TEST_F(FemapResults, UndefinedModeMarksNodesWithoutValues)
{
    std::vector<std::string> v;
    // The total has no data lines; node 11 is in neither component.
    add(v, Neu::vector(1, 1, "Total Translation", {2, 3}, 7, {}));
    add(v, Neu::vector(1, 2, "T1 Translation", {2}, 7, {{12, 1.0}}));
    add(v, Neu::vector(1, 3, "T2 Translation", {3}, 7, {{13, 2.0}}));
    // Mode 1 set to 1 turns on the undefined mode.
    vdm_DataFunSetMode(m_df, 1, 1);
    read(withResults({}, v));
    const std::vector<float> d = floats("D.N:1");
    ASSERT_EQ(d.size(), 48u);
    auto undefined = [](float f) {
        unsigned u = 0;
        std::memcpy(&u, &f, 4);
        // Undefined is the float whose bits are all ones.
        return u == 0xffffffffu;
    };
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(undefined(d[k])) << "node 11, value " << k;
        // A node with one component gets 0, not undefined, in the ones it lacks.
        EXPECT_EQ(d[6 + k], k == 0 ? 1.0f : 0.0f) << "node 12, value " << k;
        EXPECT_EQ(d[12 + k], k == 1 ? 2.0f : 0.0f) << "node 13, value " << k;
    }
}

TEST_F(FemapResults, ElementNodeValuesWithMidsides)
{
    Neu neu;
    neu.header("tet", "8.2");
    neu.nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}, {5, .5, 0, 0}, {6, .5, .5, 0}, {7, 0, .5, 0},
               {8, 0, 0, .5}, {9, .5, 0, .5}, {10, 0, .5, .5}});
    // Slot 4 holds 0, as a tetrahedron's fourth corner comes from slot 5.
    std::vector<std::string> e = Neu::element(3, 1, 25, 10, {1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7, 0, 8, 9, 10});
    add(e, Neu::element(4, 1, 25, 10, {1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7, 0, 8, 9, 10}));
    neu.block(404, e);
    std::vector<std::string> v;
    // Corner values in slots 1, 2, 3 and 5; slot 4 is no node of a tetrahedron.
    add(v, Neu::vector(1, 100, "Solid Von Mises Stress", {101, 102, 103, 105, 104}, 8, {}));
    add(v, Neu::vector(1, 101, "x", {}, 8, {{3, 1.0}}));
    add(v, Neu::vector(1, 102, "x", {}, 8, {{3, 2.0}}));
    add(v, Neu::vector(1, 103, "x", {}, 8, {{3, 3.0}}));
    add(v, Neu::vector(1, 104, "x", {}, 8, {{3, 4.0}}));
    add(v, Neu::vector(1, 105, "x", {}, 8, {{3, 99.0}}));
    neu.block(451, v);
    read(neu.text);
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(".EL:1"), std::string::npos) << names[0];
    const std::vector<float> s = floats(names[0]);
    // 2 elements times 10 nodes; element 4 has no data and reads 0 in the default mode.
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(std::vector<float>(s.begin() + 10, s.end()), std::vector<float>(10, 0.0f));
    // The corners take 1, 2, 3 and 4 in node order.
    EXPECT_EQ(std::vector<float>(s.begin(), s.begin() + 4), (std::vector<float>{1, 2, 3, 4}));
    // Each midside node the mean of the corners at its edge's ends, the value of slot 4
    // nowhere.
    const std::vector<int> nodes = elemNodes(1);
    for (int q = 4; q < 10; ++q) {
        const std::vector<double> x = coords(nodes[static_cast<std::size_t>(q)]);
        // The linear field through the corner values (1 at the origin, 2, 3, 4 at the unit
        // points on x, y, z) at the node.
        const double expected = 1.0 + (2.0 - 1.0) * x[0] + (3.0 - 1.0) * x[1] + (4.0 - 1.0) * x[2];
        EXPECT_FLOAT_EQ(s[static_cast<std::size_t>(q)], static_cast<float>(expected)) << q;
    }
    // In the undefined mode the element without values stays undefined at every node.
    close();
    vdm_DataFunSetMode(m_df, 1, 1);
    read(neu.text);
    const std::vector<float> u = floats(names[0]);
    ASSERT_EQ(u.size(), 20u);
    // The element with values reads as before.
    EXPECT_FLOAT_EQ(u[9], s[9]);
    for (std::size_t k = 10; k < 20; ++k) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &u[k], 4);
        EXPECT_EQ(bits, 0xffffffffu) << k;
    }
}

TEST_F(FemapResults, BadVectorBlocks)
{
    // The title line of a vector is missing: the read stops, the model stays.
    Neu neu = neutest::Cube();
    // A vector header with no title line stops the read with a file error.
    neu.block(451, {"1,1,1,"});
    EXPECT_EQ(open(neu.text), SYS_ERROR_FILE);
    expectReport("vdm_FEMAPLibOpen", SYS_ERROR_FILE, "Invalid string in blockid= 451");
    // The cube's nodes stay.
    EXPECT_EQ(numEntities(1), 8);
    close();
    // Data lines of unknown entities are passed over; a vector cut short reads what it has.
    std::vector<std::string> v = Neu::vector(1, 1, "Temperature", {}, 7, {{99, 1.0}, {11, 2.0}});
    // pop_back drops the vector's last line, so the data ends early.
    v.pop_back();
    read(withResults({}, v));
    // Node 99's line is skipped, and node 11 keeps 2.
    EXPECT_FLOAT_EQ(floats("TEMP.N:1")[0], 2.0f);
}

TEST_F(FemapResults, FailedAllocationsLeaveNothingBehind)
{
    // A model with every kind of block and results of every kind, opened and read whole
    // while each allocation in turn fails.
    Neu neu = neutest::Cube();
    neu.block(405, {"5,0,1,", "cyl", "1.,0.,0.,", "0.,0.,90.,"});
    neu.block(506, {"1,", "SPC", "11,0,0,1,1,0,0,0,1,0,", "-1,"});
    neu.block(514, {"2,5,", "11,12,", "-1,"});
    std::vector<std::string> group = {"4,0,0,", "g"};
    for (int k = 0; k < 22; ++k)
        group.push_back("0,");
    for (const char* l : {"-1,", "23,", "7,", "11,", "-1,", "8,", "7,", "-1,", "-1,"})
        group.push_back(l);
    neu.block(408, group);
    neu.block(450, Neu::outset(1, "set", 2, 3.0));
    std::vector<std::string> v;
    add(v, Neu::vector(1, 1, "Total Translation", {2, 3}, 7, {}));
    add(v, Neu::vector(1, 2, "T1 Translation", {2}, 7, Nodes(1)));
    add(v, Neu::vector(1, 3, "T2 Translation", {3}, 7, Nodes(2)));
    add(v, Neu::vector(1, 20000004, "Temperature", {}, 7, Nodes(3)));
    add(v, Neu::vector(1, 30000004, "Temperature", {}, 7, Nodes(4)));
    add(v, Neu::vector(1, 5, "", {}, 8, {{7, 1.0}}));
    add(v, Neu::vector(1, 6, "Solid Von Mises Stress", {7}, 8, {}, 2));
    add(v, Neu::vector(1, 7, "x", {}, 8, {{7, 1.0}}));
    neu.block(451, v);
    const std::string path = write("all.neu", neu.text);
    // Run once with no options and once with complex and double together.
    for (int options : {0, VDM_FEMAPLIB_OPT_COMPLEX | VDM_FEMAPLIB_OPT_DOUBLE}) {
        // The body is run over and over with each allocation failing in turn; it checks every
        // Begin and ends whatever it began, and the second callback clears the reports between
        // runs.
        EXPECT_TRUE(forEachAllocationFailure(
            [&] {
                vdm_FEMAPLib* lib = vdm_FEMAPLibBegin();
                if (!lib)
                    return;
                vdm_DataFun* df = vdm_DataFunBegin();
                if (df) {
                    vdm_FEMAPLibDataFun(lib, df);
                    vdm_DataFunSetOptions(df, options);
                    vdm_DataFunOpen(df, 0, path.c_str(), VDM_FEMAPLIB_TYPE);
                    int count = 0;
                    // Datasets are counted only after an open without error.
                    if (vdm_DataFunError(df) == 0)
                        vdm_DataFunGetNumDatasets(df, &count);
                    std::vector<double> buffer;
                    for (int d = 0; d < count; ++d) {
                        char name[256];
                        std::int64_t length = 0;
                        int rows = 0, columns = 0, type = 0;
                        vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
                        // 2 * length + 2 doubles holds any dataset read, complex or double.
                        buffer.assign(static_cast<std::size_t>(2 * length + 2), 0.0);
                        vdm_DataFunReadDataset(df, d, buffer.data());
                        vdm_DataFunError(df);
                    }
                    vdm_DataFunEnd(df);
                }
                vdm_FEMAPLibEnd(lib);
            },
            [&] { clearReports(); }));
    }
    clearReports();
}

} // namespace

} // namespace femap_result_test
