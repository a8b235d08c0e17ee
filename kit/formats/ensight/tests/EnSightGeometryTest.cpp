// EnSight geometry files: Gold parts in every encoding, every element keyword with its ghost
// twin, polygons and polyhedra, structured blocks of every kind, EnSight 6 files with node
// and element ids, and the files the reader refuses, each with its reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/model/objects/vis_GProp.h"

namespace en_sight_geometry_test {

namespace {

using enstest::Encoding;
using enstest::Geometry;

// Adds to the EnSight library fixture a count of entities of one type, asked through the fixture's
// data function m_df.
class EnSightGeometryTest : public EnSightLibFixture
{
protected:
    int count(int type)
    {
        // Starts at -1, so a call that leaves the count unset shows as -1 and not as a plausible
        // 0.
        int n = -1;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }
};

// The five Gold encodings the part test loops over: C binary and Fortran records, each in native
// and swapped byte order, and ASCII.
const Encoding kEveryGoldEncoding[] = {Encoding::CBinary, Encoding::CBinarySwapped, Encoding::Fortran,
                                       Encoding::FortranSwapped, Encoding::AsciiGold};

// Two parts whose second numbers its nodes from 1 again; ids given; a ghost triangle.
Geometry TwoParts(Encoding e)
{
    // Both id modes are "given", so the coordinates carry node ids and each section carries
    // element ids, and the model's id associations come from the file.
    Geometry g(e, true, "given", "given");
    g.text("extents");
    // The six extents follow the keyword as x, y and z minimum and maximum pairs.
    g.floats({0, 2, 0, 1, 0, 1});
    g.part(1, "plate");
    g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {101, 102, 103, 104});
    // An empty section: it adds no element. The model therefore has 4 elements: one quad, one
    // ghost triangle and two bars.
    g.section("tria3", 0, {});
    g.section("quad4", 1, {1, 2, 3, 4}, {7});
    g.section("g_tria3", 1, {1, 2, 3}, {8});
    g.part(20, "beam");
    // Three more nodes, so the model has 4 + 3 = 7 nodes, and part 20's nodes 1 to 3 become model
    // nodes 5 to 7.
    g.coordinates({0, 0, 1, 1, 0, 1, 2, 0, 1}, {201, 202, 203});
    // The bars (1,2) and (2,3) of part 20 become (5,6) and (6,7) once the first part's 4 nodes are
    // counted before them.
    g.section("bar2", 2, {1, 2, 2, 3}, {9, 10});
    return g;
}

TEST_F(EnSightGeometryTest, GoldPartsInEveryEncoding)
{
    for (Encoding e : kEveryGoldEncoding) {
        SCOPED_TRACE(enstest::NameOf(e));
        ASSERT_EQ(openModel(TwoParts(e)), 0);
        expectNoReport();
        // 7 nodes and 4 elements, as counted in TwoParts.
        EXPECT_EQ(count(1), 7);
        EXPECT_EQ(count(4), 4);
        // Node 3 is the plate's third corner, and node 5 is the first node of part 20.
        EXPECT_EQ(coords(3), std::vector<float>({1, 1, 0}));
        EXPECT_EQ(coords(5), std::vector<float>({0, 0, 1}));
        // Association 10 gives the file's ids: model node 2 is id 102 and model node 7 is id 203.
        EXPECT_EQ(nodeAssoc(10, 2), 102);
        EXPECT_EQ(nodeAssoc(10, 7), 203);
        // The second part's node numbers address the nodes that follow the first part's.
        EXPECT_EQ(elemNodes(1), std::vector<int>({1, 2, 3, 4}));
        // Element 2 is the ghost triangle, because the empty tria3 section added nothing before
        // it.
        EXPECT_EQ(elemNodes(2), std::vector<int>({1, 2, 3}));
        EXPECT_EQ(elemNodes(3), std::vector<int>({5, 6}));
        EXPECT_EQ(elemNodes(4), std::vector<int>({6, 7}));
        // A linear quad has shape 3 and maxi 0, and the bar's shape is 1, as in the keyword table
        // of the next test.
        EXPECT_EQ(topology(1), std::vector<int>({3, 0, 0, 0}));
        EXPECT_EQ(topology(4)[0], 1);
        // Element ids 7 and 10 come from the sections. Association 3 gives the part id (1 or 20),
        // and association 37 is 1 only for the ghost element.
        EXPECT_EQ(elemAssoc(10, 1), 7);
        EXPECT_EQ(elemAssoc(10, 4), 10);
        EXPECT_EQ(elemAssoc(3, 2), 1);
        EXPECT_EQ(elemAssoc(3, 4), 20);
        EXPECT_EQ(elemAssoc(37, 2), 1);
        EXPECT_EQ(elemAssoc(37, 1), 0);
        // Type names are eight characters, padded with blanks.
        EXPECT_EQ(typeName(1), "quad4   ");
        EXPECT_EQ(typeName(2), "g_tria3 ");
        EXPECT_EQ(typeName(3), "bar2    ");
        // Element kinds of a 3D model: surfaces shells, lines beams.
        EXPECT_EQ(elemAssoc(0, 1), 2);
        EXPECT_EQ(elemAssoc(0, 3), 4);
        EXPECT_EQ(partName(1), "plate");
        EXPECT_EQ(partName(20), "beam");
        // Property 3 starts with the file's first description line. Only the 17 characters of the
        // expected text are compared.
        char text[256] = "";
        vis_GPropValueString(m_lib->gprop, 3, text);
        EXPECT_EQ(std::string(text).substr(0, 17), "first description");
        // byteSwap is 1 only for the two swapped encodings. It is 0 for the others, including
        // ASCII.
        EXPECT_EQ(m_lib->byteSwap, e == Encoding::CBinarySwapped || e == Encoding::FortranSwapped ? 1 : 0);
        // The model's parameters and text.
        const std::vector<int> params = readInts("PARAMETER.INT.T");
        ASSERT_GE(params.size(), 14u);
        // Entries 0 and 1 repeat the node and element counts 7 and 4, and entry 13 holds the
        // library type.
        EXPECT_EQ(params[0], 7);
        EXPECT_EQ(params[1], 4);
        EXPECT_EQ(params[2], 3);
        EXPECT_EQ(params[8], 5);
        EXPECT_EQ(params[13], VDM_ENSIGHTLIB_TYPE);
        const std::vector<int> words = readInts("PARAMETER.HOL.T");
        ASSERT_GE(words.size(), 28u);
        // The 28 ints read back are 112 bytes of text: 28 × 4 = 112.
        const std::string hol(reinterpret_cast<const char*>(words.data()), 112);
        EXPECT_EQ(hol.substr(0, 17), "first description");
        // The eight characters at offset 80 hold "Ensight" followed by a NUL, so the expected
        // string is built with an explicit length of 8.
        EXPECT_EQ(hol.substr(80, 8), std::string("Ensight\0", 8));
        EXPECT_EQ(hol.substr(96, 4), "Gold");
        const std::vector<float> x = readFloats("X.N");
        // X.N holds three floats per node: 7 × 3 = 21. x[18] is the x of node 7, which is (2,0,1).
        ASSERT_EQ(x.size(), 21u);
        EXPECT_EQ(x[3 * 6], 2.f);
        // The library is closed inside the loop, so the next encoding opens a closed library.
        vdm_DataFunClose(m_df);
    }
}

TEST_F(EnSightGeometryTest, EveryElementKeyword)
{
    // One keyword, its node count and what the reader is expected to make of it: shape, maxi and
    // the eight-character type name. Long keywords are shortened in the type name, for example
    // pyramid13 becomes "pyr13   ".
    struct Row
    {
        const char* keyword;
        int nodes;
        int shape;
        int maxi;
        const char* typeName;
    };
    const Row rows[] = {
        {"point", 1, 0, 1, "point   "},       {"bar2", 2, 1, 0, "bar2    "},        {"bar3", 3, 1, 3, "bar3    "},
        {"tria3", 3, 2, 0, "tria3   "},       {"tria6", 6, 2, 3, "tria6   "},       {"quad4", 4, 3, 0, "quad4   "},
        {"quad8", 8, 3, 3, "quad8   "},       {"tetra4", 4, 4, 0, "tetra4  "},      {"tetra10", 10, 4, 3, "tetra10 "},
        {"pyramid5", 5, 5, 0, "pyramid5"},    {"pyramid13", 13, 5, 3, "pyr13   "},  {"penta6", 6, 6, 0, "penta6  "},
        {"penta15", 15, 6, 3, "penta15 "},    {"hexa8", 8, 7, 0, "hexa8   "},       {"hexa20", 20, 7, 3, "hexa20  "},
        {"g_tetra10", 10, 4, 3, "g_tet10 "}, {"g_pyramid13", 13, 5, 3, "g_pyr13 "}, {"g_penta15", 15, 6, 3, "g_pen15 "},
    };
    Geometry g(Encoding::AsciiGold);
    g.part(3, "all");
    std::vector<float> xyz;
    // 24 nodes cover the largest keyword, hexa20, which uses nodes 1 to 20.
    for (int n = 0; n < 24; ++n)
        xyz.insert(xyz.end(), {float(n), float(n % 5), float(n % 3)});
    g.coordinates(xyz);
    for (const Row& r : rows) {
        std::vector<int> nodes;
        for (int n = 1; n <= r.nodes; ++n)
            nodes.push_back(n);
        // Each keyword gets one element on nodes 1 to its node count, so element k + 1 is the
        // element of row k.
        g.section(r.keyword, 1, nodes);
    }
    // A pentagon, and a hexahedron as six quadrilateral faces.
    g.text("nsided");
    // One polygon of 5 nodes and its node list.
    g.ints({1});
    g.ints({5});
    g.ints({1, 2, 3, 4, 5});
    g.text("g_nfaced");
    // One ghost polyhedron of 6 faces, each of 4 nodes, then the 24 face node numbers.
    g.ints({1});
    g.ints({6});
    g.ints({4, 4, 4, 4, 4, 4});
    g.ints({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 6, 5, 2, 3, 7, 6, 3, 4, 8, 7, 4, 1, 5, 8});
    ASSERT_EQ(openModel(g), 0);
    expectNoReport();
    // 18 rows. The polygon and the polyhedron make 20 elements.
    const int n = static_cast<int>(sizeof rows / sizeof rows[0]);
    ASSERT_EQ(count(4), n + 2);
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(rows[k].keyword);
        EXPECT_EQ(topology(k + 1)[0], rows[k].shape);
        // maxi is 0 for linear keywords, 3 for quadratic ones and 1 for the point.
        EXPECT_EQ(topology(k + 1)[1], rows[k].maxi);
        EXPECT_EQ(elemNodes(k + 1).size(), static_cast<std::size_t>(rows[k].nodes));
        EXPECT_EQ(typeName(k + 1), rows[k].typeName);
        // Only the keywords that begin with 'g' are ghosts.
        EXPECT_EQ(elemAssoc(37, k + 1), rows[k].keyword[0] == 'g' ? 1 : 0);
        EXPECT_EQ(elemAssoc(3, k + 1), 3);
    }
    EXPECT_EQ(topology(n + 1)[0], 8);
    // A polygon's node list repeats its first node at the end: 5 nodes give 6 entries.
    EXPECT_EQ(elemNodes(n + 1), std::vector<int>({1, 2, 3, 4, 5, 1}));
    EXPECT_EQ(typeName(n + 1), "nsided  ");
    const std::vector<int> hex = elemNodes(n + 2);
    EXPECT_EQ(topology(n + 2)[0], 9);
    // Each face is closed by its first node, so 6 faces × (4 + 1) = 30 entries.
    ASSERT_EQ(hex.size(), 30u);
    EXPECT_EQ(std::vector<int>(hex.begin(), hex.begin() + 5), std::vector<int>({1, 2, 3, 4, 1}));
    EXPECT_EQ(std::vector<int>(hex.end() - 5, hex.end()), std::vector<int>({4, 1, 5, 8, 4}));
    EXPECT_EQ(typeName(n + 2), "g_nfaced");
    EXPECT_EQ(elemAssoc(37, n + 2), 1);
}

TEST_F(EnSightGeometryTest, StructuredBlocksOfEveryKind)
{
    for (Encoding e : {Encoding::CBinary, Encoding::AsciiGold}) {
        SCOPED_TRACE(enstest::NameOf(e));
        Geometry g(e);
        // Part 1: a curvilinear block of range 1..3, 1..1, 1..2: two quadrilaterals in the i-k plane.
        g.part(1, "curvilinear");
        // Dimensions 3 × 1 × 2, then the range i 1..3, j 1..1, k 1..2, then all x, all y and all z
        // of the 6 nodes. The single j layer makes (3−1) × (2−1) = 2 quadrilaterals and no
        // hexahedra.
        g.text("block range");
        g.ints({3, 1, 2});
        g.ints({1, 3, 1, 1, 1, 2});
        g.floats({0, 1, 2, 0, 1, 2});
        g.floats({0, 0, 0, 0, 0, 0});
        g.floats({0, 0, 0, 1, 1, 1});
        // Part 2: a uniform 2 x 2 x 2 block: one hexahedron from the origin by the spacing.
        g.part(2, "uniform");
        // Dimensions 2 × 2 × 2, then the origin (1,2,3) and the spacing (0.5,1,2). The far corner,
        // node 14, is (1.5,3,5).
        g.text("block uniform");
        g.ints({2, 2, 2});
        g.floats({1, 2, 3, 0.5f, 1, 2});
        // Part 3: a rectilinear 3 x 2 x 1 block with blanking, then element and node ids.
        g.part(3, "rectilinear");
        g.text("block rectilinear iblanked");
        // The x, y and z values are 0 1 3, 0 2 and 5. They are followed by one blanking flag per
        // node, and node 3 of the block is blanked.
        g.ints({3, 2, 1});
        g.floats({0, 1, 3, 0, 2, 5});
        g.ints({1, 1, 0, 1, 1, 1});
        g.text("element_ids");
        // One id for each of the block's 2 quadrilaterals and 6 nodes.
        g.ints({71, 72});
        g.text("node_ids");
        g.ints({61, 62, 63, 64, 65, 66});
        // Part 4: ghost flags; part 5: a single node.
        g.part(4, "ghosts");
        g.text("block with_ghost");
        g.ints({2, 2, 1});
        // Curvilinear coordinates of the 4 nodes, then one ghost flag for the single element.
        g.floats({0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0});
        g.text("ghost_flags");
        g.ints({1});
        g.part(5, "point");
        g.text("block");
        // A block of one node becomes one point element.
        g.ints({1, 1, 1});
        g.floats({7, 8, 9});
        ASSERT_EQ(openModel(g), 0);
        expectNoReport();
        // Nodes 6 + 8 + 6 + 4 + 1 = 25 and elements 2 + 1 + 2 + 1 + 1 = 7, counted part by part.
        EXPECT_EQ(count(1), 6 + 8 + 6 + 4 + 1);
        EXPECT_EQ(count(4), 2 + 1 + 2 + 1 + 1);
        // With i varying fastest, nodes 1 to 3 lie at k = 1 and nodes 4 to 6 at k = 2.
        EXPECT_EQ(elemNodes(1), std::vector<int>({1, 2, 5, 4}));
        EXPECT_EQ(elemNodes(2), std::vector<int>({2, 3, 6, 5}));
        EXPECT_EQ(coords(6), std::vector<float>({2, 0, 1}));
        // Part 2 holds nodes 7 to 14. The hexahedron walks the k = 1 face, then the k = 2 face.
        EXPECT_EQ(elemNodes(3), std::vector<int>({7, 8, 10, 9, 11, 12, 14, 13}));
        EXPECT_EQ(coords(7), std::vector<float>({1, 2, 3}));
        EXPECT_EQ(coords(14), std::vector<float>({1.5f, 3, 5}));
        EXPECT_EQ(topology(3)[0], 7);
        // Part 3 holds nodes 15 to 20 and elements 4 and 5. Node 17 is the block's third node,
        // which is blanked, and association 6 is 0 for it and 1 for node 16. Element 5 still uses
        // node 17.
        EXPECT_EQ(elemNodes(5), std::vector<int>({16, 17, 20, 19}));
        EXPECT_EQ(coords(20), std::vector<float>({3, 2, 5}));
        EXPECT_EQ(nodeAssoc(6, 17), 0);
        EXPECT_EQ(nodeAssoc(6, 16), 1);
        // Element 5 is the block's second element and gets id 72, and node 20 gets id 66.
        EXPECT_EQ(elemAssoc(10, 5), 72);
        EXPECT_EQ(elemAssoc(3, 5), 3);
        EXPECT_EQ(nodeAssoc(10, 20), 66);
        // Association 15 is 1 for element 6, the ghost-flagged element of part 4.
        EXPECT_EQ(elemAssoc(15, 6), 1);
        // Element 7 is the point made from part 5's single node, node 25.
        EXPECT_EQ(topology(7), std::vector<int>({0, 1, 0, 0}));
        EXPECT_EQ(elemNodes(7), std::vector<int>({25}));
        EXPECT_EQ(coords(25), std::vector<float>({7, 8, 9}));
        vdm_DataFunClose(m_df);
    }
}

TEST_F(EnSightGeometryTest, EnSight6FilesNumberNodesById)
{
    for (Encoding e : {Encoding::Ascii6, Encoding::CBinary, Encoding::FortranSwapped}) {
        SCOPED_TRACE(enstest::NameOf(e));
        // false makes an EnSight 6 file. Its coordinates come before any part and are shared by
        // all parts, and its connectivity is written with node ids.
        Geometry g(e, false, "given", "given");
        g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {10, 20, 30, 40});
        g.part(1, "quads");
        // The ids 40, 30, 20 and 10 are mapped to model nodes 4, 3, 2 and 1.
        g.section("quad4", 1, {40, 30, 20, 10}, {5});
        g.part(2, "triangles");
        g.section("tria3", 2, {10, 20, 40, 20, 30, 40}, {6, 7});
        ASSERT_EQ(openModel(g), 0);
        expectNoReport();
        EXPECT_EQ(count(1), 4);
        EXPECT_EQ(count(4), 3);
        EXPECT_EQ(elemNodes(1), std::vector<int>({4, 3, 2, 1}));
        // Element 3 is the second triangle, (20,30,40), mapped to (2,3,4).
        EXPECT_EQ(elemNodes(3), std::vector<int>({2, 3, 4}));
        // Element ids 5, 6 and 7 come from the sections.
        EXPECT_EQ(elemAssoc(10, 1), 5);
        EXPECT_EQ(elemAssoc(10, 3), 7);
        EXPECT_EQ(elemAssoc(3, 3), 2);
        EXPECT_EQ(nodeAssoc(10, 2), 20);
        EXPECT_EQ(partName(2), "triangles");
        // A 2D model: surfaces are solids.
        EXPECT_EQ(elemAssoc(0, 1), 1);
        char version[256] = "";
        // Property 6 holds the format version, "6" here.
        vis_GPropValueString(m_lib->gprop, 6, version);
        EXPECT_STREQ(version, "6");
        vdm_DataFunClose(m_df);
    }
}

// Files the reader refuses: the reports, in order, and the code the open fails with.
TEST_F(EnSightGeometryTest, RefusedFilesAndHostileCounts)
{
    struct Report
    {
        // Expected report code and detail.
        int code;
        std::string detail;
    };
    struct Bad
    {
        const char* what;
        // Builds the geometry. When it is null, no geometry file is written.
        std::function<Geometry()> make; // null: no geometry file
        int code;
        std::vector<Report> reports; // "P" stands for the geometry file's path
    };
    // Writes one valid quad part, so the fault in a case follows good content.
    auto quad = [](Geometry& g) {
        g.part(1, "p");
        g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        g.section("quad4", 1, {1, 2, 3, 4});
    };
    const std::vector<Bad> cases = {
        {"a second tria3 section in one part",
         [&] {
             Geometry g(Encoding::AsciiGold);
             quad(g);
             // Two tria3 sections in one part give a single file error.
             g.section("tria3", 1, {1, 2, 3});
             g.section("tria3", 1, {2, 3, 4});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Error in geometry file= P"}}},
        {"a node number beyond its part",
         [&] {
             Geometry g(Encoding::CBinary);
             quad(g);
             g.part(2, "q");
             // Part 2 has only 3 nodes, so node 4 of the second triangle, element 3 of the model,
             // is undefined.
             g.coordinates({0, 0, 1, 1, 0, 1, 1, 1, 1});
             g.section("tria3", 2, {1, 2, 3, 1, 3, 4});
             return g;
         },
         SYS_ERROR_OPERATION,
         {{SYS_ERROR_OPERATION, "Undefined element connection, element= 3, index= 3, node= 4"},
          {0, "Error in geometry file= P"}}},
        {"a node number 0, with element ids",
         [&] {
             Geometry g(Encoding::AsciiGold, true, "assign", "given");
             g.part(1, "p");
             g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0});
             // With element ids given, the report names the element by its id 44. Node number 0 is
             // undefined.
             g.section("tria3", 1, {1, 0, 3}, {44});
             return g;
         },
         SYS_ERROR_OPERATION,
         {{SYS_ERROR_OPERATION, "Undefined element connection, element= 44, index= 1, node= 0"},
          {0, "Error in geometry file= P"}}},
        {"an EnSight 6 node id never defined",
         [&] {
             Geometry g(Encoding::Ascii6, false, "given", "off");
             g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0}, {5, 6, 7});
             g.part(1, "p");
             // Id 99 is not among the defined node ids 5, 6 and 7.
             g.section("tria3", 1, {5, 6, 99});
             return g;
         },
         SYS_ERROR_OPERATION,
         {{SYS_ERROR_OPERATION, "Undefined element connection, element= 1, index= 1, node= 99"},
          {0, "Error in geometry file= P"}}},
        {"a negative node count",
         [&] {
             Geometry g(Encoding::AsciiGold);
             g.part(1, "p");
             g.text("coordinates");
             // A negative node count is invalid, and the part ends with no nodes.
             g.ints({-3});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "No nodes or elements in geometry file= P"}}},
        {"two billion nodes in a small file",
         [&] {
             Geometry g(Encoding::CBinary);
             g.part(1, "p");
             g.text("coordinates");
             // The count claims far more nodes than the three floats that follow.
             g.ints({2000000000});
             g.floats({1, 2, 3});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "No nodes or elements in geometry file= P"}}},
        {"an element count beyond the file",
         [&] {
             Geometry g(Encoding::FortranSwapped);
             quad(g);
             // 900000000 hexahedra, with only four node numbers after them.
             g.section("hexa8", 900000000, {1, 2, 3, 4});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "Error in geometry file= P"}}},
        {"polygon node counts summing beyond the file",
         [&] {
             Geometry g(Encoding::CBinary);
             quad(g);
             g.text("nsided");
             g.ints({2});
             // Two polygons of 30000 nodes need 60000 node numbers, but only 3 follow.
             g.ints({30000, 30000});
             g.ints({1, 2, 3});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "Error in geometry file= P"}}},
        {"a polyhedron of no faces",
         [&] {
             Geometry g(Encoding::AsciiGold);
             quad(g);
             g.text("nfaced");
             g.ints({1});
             g.ints({0});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "Error in geometry file= P"}}},
        {"a uniform block of more nodes than an int holds",
         [&] {
             Geometry g(Encoding::CBinary);
             quad(g);
             g.part(2, "b");
             g.text("block uniform");
             g.ints({100000, 100000, 100000});
             g.floats({0, 0, 0, 1, 1, 1});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "Error in geometry file= P"}}},
        {"a block range outside its dimensions",
         [&] {
             Geometry g(Encoding::AsciiGold);
             quad(g);
             g.part(2, "b");
             g.text("block range");
             g.ints({2, 2, 1});
             // The i range runs to 3 in a block whose i dimension is 2.
             g.ints({1, 3, 1, 2, 1, 1});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Invalid file= P"}, {0, "Error in geometry file= P"}}},
        {"ghost flags of a block without with_ghost",
         [&] {
             Geometry g(Encoding::AsciiGold);
             quad(g);
             g.part(2, "b");
             g.text("block");
             g.ints({1, 1, 1});
             g.floats({0, 0, 0});
             // ghost_flags after a block keyword without with_ghost gets its own report.
             g.text("ghost_flags");
             g.ints({0});
             return g;
         },
         SYS_ERROR_FILE,
         {{SYS_ERROR_FILE, "ghost_flags found but no with_ghost"}, {0, "Error in geometry file= P"}}},
        {"a second block in one part",
         [&] {
             Geometry g(Encoding::AsciiGold);
             g.part(2, "b");
             for (int k = 0; k < 2; ++k) {
                 g.text("block");
                 g.ints({2, 1, 1});
                 g.floats({0, 1, 0, 0, 0, 0});
             }
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "Error in geometry file= P"}}},
        {"coordinates cut short",
         [&] {
             // 4 nodes need 12 floats but only 5 are given. This gives one report, with no
             // "Invalid file" before it.
             Geometry g(Encoding::AsciiGold);
             g.part(1, "p");
             g.text("coordinates");
             g.ints({4});
             g.floats({0, 1, 1, 0, 0});
             return g;
         },
         SYS_ERROR_FILE, {{SYS_ERROR_FILE, "No nodes or elements in geometry file= P"}}},
        {"no geometry file", nullptr, SYS_ERROR_FILE,
         {{SYS_ERROR_FILE, "Cannot open file= P"}, {SYS_ERROR_FILE, "No nodes or elements in geometry file= P"}}},
    };
    const std::string p = path("m.geo");
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no reports and no geometry file, so the "no geometry file" case
        // really has none.
        clearReports();
        std::remove(p.c_str());
        if (c.make)
            ASSERT_TRUE(write("m.geo", c.make().bytes));
        // With no geometry the case is written as Gold. Otherwise the case format follows the
        // geometry's own gold flag.
        const bool gold = !c.make || c.make().gold;
        EXPECT_EQ(openCase(enstest::CaseText(gold, "m.geo")), c.code);
        for (const KitReport& r : reports())
            SCOPED_TRACE(r.detail);
        ASSERT_EQ(reports().size(), c.reports.size()) << (reports().empty() ? "" : reports().back().detail);
        for (std::size_t k = 0; k < c.reports.size(); ++k) {
            std::string detail = c.reports[k].detail;
            const std::size_t at = detail.find("= P");
            // "= P" is replaced by "= " and the path, for example "Invalid file= P" becomes
            // "Invalid file= " followed by p.
            if (at != std::string::npos)
                detail = detail.substr(0, at + 2) + p;
            EXPECT_EQ(reports()[k].name, "vdm_EnSightLibOpen");
            EXPECT_EQ(reports()[k].code, c.reports[k].code);
            EXPECT_EQ(reports()[k].detail, detail);
        }
        // Every refused open leaves the library closed and holding no connectivity.
        EXPECT_EQ(m_lib->openType, 0);
        EXPECT_EQ(m_lib->connect, nullptr);
    }
    clearReports();
}

} // namespace

} // namespace en_sight_geometry_test
