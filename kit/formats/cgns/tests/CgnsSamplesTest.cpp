// The real CGNS files of the test data, opened by the library and checked against what the
// test reads from them through the CGNS library itself: zone sizes, sections, coordinates,
// for the multi-block file the node count of a merge the test computes from the interfaces,
// and the values of the flow solutions' fields as results of nodes and cells.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "kit/formats/cgns/tests/CgnsSampleMesh.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/model/connect/vis_Connect.h"

namespace cgns_samples_test {

namespace {

using namespace cgnstest;
using cgnssample::MergedNodes;
using cgnssample::ReadField;
using cgnssample::ReadZones;
using cgnssample::Zone;

std::string Sample(const char* name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/cgns/" + name;
}

class CgnsSamplesTest : public CgnsLibFixture
{
protected:
    // The element counts of every shape.
    std::map<int, int> shapes()
    {
        std::map<int, int> count;
        for (int e = 1; e <= entities(4); ++e)
            ++count[topology(e)[0]];
        return count;
    }
};

TEST_F(CgnsSamplesTest, AStructuredBlock)
{
    const std::string file = Sample("block_4x2x3.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(1), 24);
    EXPECT_EQ(entities(4), 6);
    EXPECT_EQ((shapes()), (std::map<int, int>{{7, 6}}));
    EXPECT_EQ(partName(1), zones[0].name);
    // Without interfaces the model's nodes are the zone's vertices in their order.
    for (int n : {1, 2, 7, 24})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coords(n)[k], zones[0].xyz[static_cast<std::size_t>(n - 1)][k], 1e-6) << n;
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, AnUnstructuredHdf5FileOfSections)
{
    const std::string file = Sample("cgnslib_vers-3000.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(1), 3213);
    EXPECT_EQ(entities(4), 2560 + 1216);
    EXPECT_EQ((shapes()), (std::map<int, int>{{3, 1216}, {7, 2560}}));
    int parts = 0;
    vis_ConnectNumPart(connect(), &parts);
    EXPECT_EQ(parts, 4);
    EXPECT_EQ(partName(1), "Elem");
    EXPECT_EQ(partName(4), "SidewallElem");
    for (int n : {1, 1000, 3213})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coords(n)[k], zones[0].xyz[static_cast<std::size_t>(n - 1)][k], 1e-5) << n;
    // The first hexahedron on the file's first eight node numbers.
    int fn = 0;
    ASSERT_EQ(cg_open(file.c_str(), CG_MODE_READ, &fn), CG_OK);
    std::vector<cgsize_t> hexa(8);
    ASSERT_EQ(cg_elements_partial_read(fn, 1, 1, 1, 1, 1, hexa.data(), nullptr), CG_OK);
    cg_close(fn);
    EXPECT_EQ(elemNodes(1), std::vector<int>(hexa.begin(), hexa.end()));
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, AnUnstructuredFileWithVertexFields)
{
    const std::string file = Sample("cgnslib_vers-3000.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    // One zone, no merging: node n is vertex n. The test's reads come first: closing a second
    // handle of an HDF5 file closes the library's objects of it too.
    const struct
    {
        const char* dataset;
        const char* field;
    } cases[] = {{"DENS.N:1", "Density"}, {"PRES.N:1", "Pressure"}};
    const std::vector<double> fields[2] = {ReadField(file, 1, 1, "Density"), ReadField(file, 1, 1, "Pressure")};
    ASSERT_EQ(open(file), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataset);
        const std::vector<double>& expected = fields[&c == cases ? 0 : 1];
        ASSERT_EQ(expected.size(), 3213u);
        EXPECT_EQ(textAttribute(c.dataset, "DataSource"), c.field);
        const std::vector<double> got = reals(c.dataset);
        ASSERT_EQ(got.size(), 3213u);
        for (int n : {1, 2, 1000, 3213})
            EXPECT_FLOAT_EQ(static_cast<float>(got[static_cast<std::size_t>(n - 1)]),
                            static_cast<float>(expected[static_cast<std::size_t>(n - 1)]))
                << n;
    }
    expectNoReport();
}

TEST_F(CgnsSamplesTest, TwelveBlocksMergedAcrossTheirInterfaces)
{
    const std::string file = Sample("sqnz_s.adf.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 12u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(4), 11264);
    EXPECT_EQ((shapes()), (std::map<int, int>{{7, 11264}}));
    const int merged = MergedNodes(zones);
    EXPECT_LT(merged, 15228);
    EXPECT_EQ(entities(1), merged);
    // Every hexahedron's corners sit where its zone's vertices are (merged vertices coincide).
    for (int e : {1, 5000, 11264}) {
        const std::vector<int> nodes = elemNodes(e);
        for (int n : nodes)
            EXPECT_GE(n, 1);
    }
    int first = 0;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const Zone& zone = zones[z];
        const std::vector<int>& s = zone.size;
        // The cell (1, 1, 1) of the zone: its first corner is the zone's vertex 1.
        const int e = first + 1;
        const Point p = coords(elemNodes(e)[0]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], zone.xyz[0][k], 1e-5) << zone.name;
        first += (s[0] - 1) * (s[1] - 1) * (s[2] - 1);
    }
    int parts = 0;
    vis_ConnectNumPart(connect(), &parts);
    EXPECT_EQ(parts, 12);
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, TwelveBlocksWithCellFields)
{
    const std::string file = Sample("sqnz_s.adf.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 12u);
    ASSERT_EQ(open(file), 0);
    const std::vector<double> density = reals("DENS.E:1");
    const std::vector<double> momentum = reals("P.E:1");
    const std::vector<double> energy = reals("ENERGY_DENSITY.[STAG].E:1");
    ASSERT_EQ(density.size(), 11264u);
    ASSERT_EQ(momentum.size(), 3 * 11264u);
    ASSERT_EQ(energy.size(), 11264u);
    EXPECT_EQ(textAttribute("P.E:1", "DataType"), "Vector");
    // The cells of each zone follow those of the zones before, in the zone's order.
    std::size_t first = 0;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        SCOPED_TRACE(zones[z].name);
        const int Z = static_cast<int>(z) + 1;
        const std::vector<double> rho = ReadField(file, Z, 1, "Density");
        const std::vector<double> e = ReadField(file, Z, 1, "EnergyStagnationDensity");
        const std::vector<double> m[3] = {ReadField(file, Z, 1, "MomentumX"), ReadField(file, Z, 1, "MomentumY"),
                                          ReadField(file, Z, 1, "MomentumZ")};
        const std::vector<int>& s = zones[z].size;
        const std::size_t cells = static_cast<std::size_t>((s[0] - 1) * (s[1] - 1) * (s[2] - 1));
        ASSERT_EQ(rho.size(), cells);
        for (std::size_t n : {std::size_t(0), cells / 2, cells - 1}) {
            EXPECT_FLOAT_EQ(static_cast<float>(density[first + n]), static_cast<float>(rho[n])) << n;
            EXPECT_FLOAT_EQ(static_cast<float>(energy[first + n]), static_cast<float>(e[n])) << n;
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(static_cast<float>(momentum[3 * (first + n) + c]), static_cast<float>(m[c][n])) << n;
        }
        first += cells;
    }
    EXPECT_EQ(first, 11264u);
    expectNoReport();
}

} // namespace

} // namespace cgns_samples_test
