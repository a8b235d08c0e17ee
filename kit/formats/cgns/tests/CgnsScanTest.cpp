// The base scan of the CGNS library: zone interfaces (merged, kept, periodic, abutting lists),
// coordinates of every system, units, descriptive data and iteration data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"

namespace cgns_scan_test {

namespace {

using namespace cgnstest;

// Adds twoBlocks to CgnsLibFixture. Each test writes its files with a Writer declared in its own
// braces, so the Writer is destroyed before open() reads the same path.
class CgnsScanTest : public CgnsLibFixture
{
protected:
    // Zones A (x 0..2) and B (x 2..4) of 3 x 2 x 2 vertices sharing the face x = 2; B's copy of
    // it lies 0.002 further out, so that the merged nodes show the average. With both, the
    // interface from either side, as files give it.
    std::string twoBlocks(const char* name, bool interfaces = true)
    {
        // The file is written at path(name), and the same path is returned so the caller can pass
        // it straight to open().
        Writer w(path(name));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        std::vector<Point> xyz;
        // The loops run with i fastest, then j, then k, which is the order in which the points are
        // stored for B's 3 x 2 x 2 vertices. Only i == 0 gets the offset, so B's x values are
        // 2.002, 3 and 4.
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i)
                    xyz.push_back({2.0 + i + (i == 0 ? 0.002 : 0.0), double(j), double(k)});
        // B is written as a bare structured zone with explicit points rather than through block(),
        // because only then can its shared face be moved 0.002 out.
        const int b = w.structured(B, "B", {3, 2, 2});
        w.points(B, b, xyz);
        if (interfaces) {
            // A's face i = 3 runs from (3,1,1) to (3,2,2) and meets B's face i = 1, from (1,1,1)
            // to (1,2,2). The transform {1, 2, 3} keeps every axis, and each face has 4 points.
            w.oneToOne(B, a, "AB", "B", {3, 1, 1, 3, 2, 2}, {1, 1, 1, 1, 2, 2}, {1, 2, 3});
            // The same interface is written from B's side, as files give it.
            w.oneToOne(B, b, "BA", "A", {1, 1, 1, 1, 2, 2}, {3, 1, 1, 3, 2, 2}, {1, 2, 3});
        }
        return path(name);
    }
};

TEST_F(CgnsScanTest, OneToOneInterfacesMergeTheirNodesAtTheAverage)
{
    // A and B have 12 vertices each, and their 4 shared face points merge into 4 nodes: 12 + 12 -
    // 4 = 20. Each zone has 2 x 1 x 1 cells, so there are 4 elements.
    ASSERT_EQ(open(twoBlocks("merged.cgns")), 0);
    EXPECT_EQ(entities(1), 20);
    EXPECT_EQ(entities(4), 4);
    // Element 3 is B's first cell: its face i = 1 is A's face i = 3, in A's node numbers.
    const std::vector<int> a1 = elemNodes(2), b1 = elemNodes(3);
    // Element 2 is A's second cell, from x 1 to 2. Its corners at x = 2 are the ones that B's
    // first cell must reuse.
    EXPECT_EQ(b1[0], a1[1]);
    EXPECT_EQ(b1[3], a1[2]);
    EXPECT_EQ(b1[4], a1[5]);
    EXPECT_EQ(b1[7], a1[6]);
    // The merged node lies at the mean of A's 2.0 and B's 2.002, which is 2.001.
    EXPECT_NEAR(coords(b1[0])[0], 2.001, 1e-6);
    // A node that is not on the interface keeps B's own coordinate.
    EXPECT_NEAR(coords(b1[1])[0], 3.0, 1e-6);
    // Model nodes are numbered by their first zone vertex: A's 12, then B's 8 of its own.
    EXPECT_EQ(a1, (std::vector<int>{2, 3, 6, 5, 8, 9, 12, 11}));
    // B's first vertex of its own comes right after A's 12 nodes.
    EXPECT_EQ(b1[1], 13);
    expectLoadedModel();

    // Without interfaces every zone keeps its vertices.
    ASSERT_EQ(open(twoBlocks("apart.cgns", false)), 0);
    // With no interfaces nothing merges, so the count is 12 + 12.
    EXPECT_EQ(entities(1), 24);
}

TEST_F(CgnsScanTest, KeptInterfacesBecomeInterfaceElements)
{
    // With VDM_CGNSVLIB_OPT_KEEPINTERFACES the shared points stay apart, so all 24 nodes remain.
    // The 4 hexahedra gain 4 two-node elements, one per shared point, even though both directions
    // of the interface are written.
    ASSERT_EQ(open(twoBlocks("kept.cgns"), VDM_CGNSVLIB_OPT_KEEPINTERFACES), 0);
    EXPECT_EQ(entities(1), 24);
    ASSERT_EQ(entities(4), 8);
    for (int e = 5; e <= 8; ++e) {
        EXPECT_EQ(topology(e), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(elemAssoc(0, e), 14);
        EXPECT_EQ(elemAssoc(12, e), 2);
        EXPECT_EQ(elemAssoc(2, e), 0);
        const std::vector<int> n = elemNodes(e);
        ASSERT_EQ(n.size(), 2u);
        // The first node of each pair is from A, so its number is at most 12. The second is from
        // B, so it is above 12.
        EXPECT_LE(n[0], 12);
        EXPECT_GT(n[1], 12);
        // The coordinates are not averaged here: A's side stays at 2.0 and B's at 2.002.
        EXPECT_NEAR(coords(n[0])[0], 2.0, 1e-6);
        EXPECT_NEAR(coords(n[1])[0], 2.002, 1e-6);
    }
    expectLoadedModel();
}

TEST_F(CgnsScanTest, PeriodicInterfacesKeepTheirNodesAndNameTheirProperty)
{
    {
        Writer w(path("periodic.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        // A's face i = 1 is paired with its own face i = 3, with a translation of 2 in x. The
        // interface named back goes the other way, with -2.
        const int I = w.oneToOne(B, a, "per", "A", {1, 1, 1, 1, 2, 2}, {3, 1, 1, 3, 2, 2}, {1, 2, 3});
        w.periodic1to1(B, a, I, {0, 0, 0}, {0, 0, 0}, {2, 0, 0});
        const int back = w.oneToOne(B, a, "back", "A", {3, 1, 1, 3, 2, 2}, {1, 1, 1, 1, 2, 2}, {1, 2, 3});
        w.periodic1to1(B, a, back, {0, 0, 0}, {0, 0, 0}, {-2, 0, 0});
    }
    ASSERT_EQ(open(path("periodic.cgns")), 0);
    // Periodic pairs are never merged, so A keeps its 12 vertices. There are 2 hexahedra plus one
    // pair element for each of the 4 face points.
    EXPECT_EQ(entities(1), 12);
    ASSERT_EQ(entities(4), 2 + 4);
    for (int e = 3; e <= 6; ++e) {
        EXPECT_EQ(elemAssoc(0, e), 14);
        EXPECT_EQ(elemAssoc(12, e), 11);
        EXPECT_EQ(elemAssoc(2, e), 1);
        const std::vector<int> n = elemNodes(e);
        // The second node of each pair sits one translation, 2.0 in x, beyond the first.
        EXPECT_NEAR(coords(n[1])[0] - coords(n[0])[0], 2.0, 1e-6);
    }
    // The property of the one interface that gave pairs; the other gave none and is gone.
    int count = 0;
    // Only one element property survives, matching the 4 pair elements above.
    vsy_HashTableCount(m_lib->eprops, &count);
    ASSERT_EQ(count, 1);
    void* object = nullptr;
    vsy_HashTableLookup(m_lib->eprops, 1, &object);
    ASSERT_NE(object, nullptr);
    auto* prop = static_cast<vis_EProp*>(object);
    char name[81] = {};
    vis_EPropGetName(prop, name);
    // The name joins the interface's name with the zone names. Here both zones are A.
    EXPECT_STREQ(name, "per:A -> A");
    int eclass = 0;
    vis_EPropGetClass(prop, &eclass);
    EXPECT_EQ(eclass, 10);
    // The angle starts at 1, so reading 0 shows that the value was really written. A translation
    // read as 2.0 likewise differs from its zero start.
    double translation[3] = {}, angle[3] = {1, 1, 1};
    vis_EPropValueDouble(prop, 132, translation);
    vis_EPropValueDouble(prop, 133, angle);
    EXPECT_EQ(translation[0], 2.0);
    EXPECT_EQ(angle[0], 0.0);
    EXPECT_NE(datasetIndex("PROP.T"), -1);
    expectLoadedModel();
}

TEST_F(CgnsScanTest, AbuttingPointListsMergeLikeOneToOneInterfaces)
{
    {
        Writer w(path("abutting.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        w.block(B, "B", 3, 2, 2, {2, 0, 0});
        // A's face i = 3 as a list, B's face i = 1 as a range: the same points in the same order.
        w.abutting(B, a, "AB", "B", PointList, {3, 1, 1, 3, 2, 1, 3, 1, 2, 3, 2, 2}, PointListDonor,
                   {1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2});
    }
    ASSERT_EQ(open(path("abutting.cgns")), 0);
    // The result is the same as with the one-to-one interface: 12 + 12 - 4 = 20 nodes.
    EXPECT_EQ(entities(1), 20);
    // B's first cell reuses A's second cell's node at (3,1,1).
    EXPECT_EQ(elemNodes(3)[0], elemNodes(2)[1]);

    // A range is walked with its first index fastest, its points meeting the list's in order.
    {
        Writer w(path("range.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        w.block(B, "B", 3, 2, 2, {2, 0, 0});
        // The range (3,1,1) to (3,2,2), walked with i then j then k fastest, gives (3,1,1),
        // (3,2,1), (3,1,2), (3,2,2). This is exactly the donor list's order.
        w.abutting(B, a, "AB", "B", PointRange, {3, 1, 1, 3, 2, 2}, PointListDonor,
                   {1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2});
    }
    ASSERT_EQ(open(path("range.cgns")), 0);
    EXPECT_EQ(entities(1), 20);
    // If the order did not match, points with different y or z would merge and average to 0.5.
    // Requiring every node's y and z to stay 0 or 1 catches this.
    for (int n = 1; n <= 20; ++n) {
        const Point p = coords(n);
        EXPECT_TRUE((p[1] == 0 || p[1] == 1) && (p[2] == 0 || p[2] == 1)) << n;
    }
}

TEST_F(CgnsScanTest, BadInterfacesAreRefusedBeforeTheyNameANode)
{
    const struct
    {
        const char* name;
        std::vector<cgsize_t> range, donor;
        std::vector<int> transform;
    } cases[] = {
        {"beyond.cgns", {3, 1, 1, 3, 2, 2}, {1, 1, 2, 1, 2, 3}, {1, 2, 3}},
        {"donor.cgns", {3, 1, 1, 3, 2, 2}, {1, 1, 1, 1, 2, 2}, {1, 2, 2}},
        {"reach.cgns", {3, 1, 1, 3, 2, 2}, {1, 1, 1, 1, 2, 2}, {1, -2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Writer w(path(c.name));
            const int B = w.base("Base");
            const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
            w.block(B, "B", 3, 2, 2, {2, 0, 0});
            w.oneToOne(B, a, "AB", "B", c.range, c.donor, c.transform);
        }
        // Each bad case makes open() fail as a file error. The report names interface 1 of zone 1.
        EXPECT_EQ(open(path(c.name)), SYS_ERROR_FILE);
        expectReport("vdm_CGNSVLibOpen", SYS_ERROR_FILE, "Invalid 1to1 interface= 1 of zone= 1");
    }
}

TEST_F(CgnsScanTest, CoordinatesOfEverySystemBecomeCartesian)
{
    const double r = 2.0, theta = 0.5, phi = 1.2, z = 3.0;
    const struct
    {
        const char* file;
        std::vector<const char*> names;
        std::vector<double> values;
        Point expected;
    } cases[] = {
        {"cartesian.cgns", {"CoordinateX", "CoordinateY", "CoordinateZ"}, {1, 2, 3}, {1, 2, 3}},
        {"planar.cgns", {"CoordinateX", "CoordinateY"}, {1, 2}, {1, 2, 0}},
        {"cylindrical.cgns",
         {"CoordinateR", "CoordinateTheta", "CoordinateZ"},
         {r, theta, z},
         {r * std::cos(theta), r * std::sin(theta), z}},
        {"spherical.cgns",
         {"CoordinateR", "CoordinateTheta", "CoordinatePhi"},
         {r, theta, phi},
         {r * std::cos(theta) * std::sin(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(phi)}},
        {"aboutx.cgns",
         {"CoordinateX", "CoordinateR", "CoordinateTheta"},
         {z, r, theta},
         {z, r * std::sin(theta), r * std::cos(theta)}},
        // A name of no component is not read: the vertices stay at the origin.
        {"unnamed.cgns", {"Height"}, {7}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        {
            Writer w(path(c.file));
            const int B = w.base("Base");
            // The zone's two vertices are the two ends of one BAR_2, so each coordinate array
            // holds two values: the case's value for vertex 1 and 0 for vertex 2.
            const int Z = w.unstructured(B, "Z", 2, 1);
            for (std::size_t k = 0; k < c.names.size(); ++k)
                w.coordinate(B, Z, c.names[k], {c.values[k], 0.0}, k == 1 ? RealSingle : RealDouble);
            w.section(B, Z, "S", BAR_2, 1, 1, {1, 2});
        }
        ASSERT_EQ(open(path(c.file), VDM_CGNSVLIB_OPT_DOUBLE), 0);
        const Point p = coords(1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.expected[k], 1e-6) << k;
    }

    const struct
    {
        std::vector<const char*> names;
        const char* message;
    } invalid[] = {
        {{"CoordinatePhi"}, "Invalid coordinate component CoordinatePhi"},
        {{"CoordinateX", "CoordinatePhi"}, "Invalid coordinate components CoordinateX, CoordinatePhi"},
        {{"CoordinateX", "CoordinateY", "CoordinateR"},
         "Invalid coordinate components CoordinateX, CoordinateY, CoordinateR"},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.message);
        {
            // The same path is rewritten on every pass. The Writer's scope ends before each
            // open().
            Writer w(path("invalid.cgns"));
            const int B = w.base("Base");
            const int Z = w.unstructured(B, "Z", 2, 1);
            for (const char* name : c.names)
                w.coordinate(B, Z, name, {1.0, 2.0});
            w.section(B, Z, "S", BAR_2, 1, 1, {1, 2});
        }
        EXPECT_EQ(open(path("invalid.cgns")), SYS_ERROR_FILE);
        expectReport("vdm_CGNSVLibOpen", SYS_ERROR_FILE, c.message);
    }

    // A zone without coordinates has no vertices to place.
    {
        Writer w(path("bare.cgns"));
        const int B = w.base("Base");
        const int Z = w.unstructured(B, "Z", 2, 1);
        w.section(B, Z, "S", BAR_2, 1, 1, {1, 2});
    }
    EXPECT_EQ(open(path("bare.cgns")), SYS_ERROR_FILE);
    // With no coordinate arrays the count is 0, and the file is refused.
    expectReport("vdm_CGNSVLibOpen", SYS_ERROR_FILE, "Invalid number of coordinates= 0");
}

TEST_F(CgnsScanTest, UnitsDescriptiveAndIterationData)
{
    {
        Writer w(path("described.cgns"));
        const int fn = w.fn;
        const int B = w.base("Base");
        const int Z = w.block(B, "A", 2, 2, 2, {0, 0, 0});
        // Units, simulation type and equation set are written at the base. The governing equations
        // and models go inside the FlowEquationSet_t node that the write creates.
        ASSERT_EQ(cg_goto(fn, B, "end"), CG_OK);
        ASSERT_EQ(cg_units_write(Kilogram, Millimeter, Second, Celsius, Degree), CG_OK);
        ASSERT_EQ(cg_simulation_type_write(fn, B, TimeAccurate), CG_OK);
        ASSERT_EQ(cg_equationset_write(3), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "FlowEquationSet_t", 1, "end"), CG_OK);
        ASSERT_EQ(cg_governing_write(NSTurbulent), CG_OK);
        ASSERT_EQ(cg_model_write("GasModel_t", Ideal), CG_OK);
        ASSERT_EQ(cg_model_write("TurbulenceModel_t", TwoEquation_MenterSST), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "end"), CG_OK);
        ASSERT_EQ(cg_user_data_write("Run"), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "UserDefinedData_t", 1, "end"), CG_OK);
        const int steps[3] = {10, 20, 30};
        const cgsize_t three = 3;
        ASSERT_EQ(cg_array_write("Steps", Integer, 1, &three, steps), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "Zone_t", Z, "end"), CG_OK);
        ASSERT_EQ(cg_user_data_write("Zone data"), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "Zone_t", Z, "UserDefinedData_t", 1, "end"), CG_OK);
        const double factor = 1.5;
        const cgsize_t one = 1;
        ASSERT_EQ(cg_array_write("Factor", RealDouble, 1, &one, &factor), CG_OK);
        // Two steps of iteration data.
        ASSERT_EQ(cg_biter_write(fn, B, "BaseIterativeData", 2), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "BaseIterativeData_t", 1, "end"), CG_OK);
        const double times[2] = {0.25, 0.5};
        const cgsize_t two = 2;
        ASSERT_EQ(cg_array_write("TimeValues", RealDouble, 1, &two, times), CG_OK);
        ASSERT_EQ(cg_ziter_write(fn, B, Z, "ZoneIterativeData"), CG_OK);
        ASSERT_EQ(cg_goto(fn, B, "Zone_t", Z, "ZoneIterativeData_t", 1, "end"), CG_OK);
        char pointers[65];
        // Each solution name is padded to 32 characters, so the two together fill the 32 x 2
        // character array. The 65th byte holds the terminator that snprintf writes.
        std::snprintf(pointers, sizeof pointers, "%-32s%-32s", "Flow1", "Flow2");
        const cgsize_t dims[2] = {32, 2};
        ASSERT_EQ(cg_array_write("FlowSolutionPointers", Character, 2, dims, pointers), CG_OK);
    }
    ASSERT_EQ(open(path("described.cgns")), 0);
    ASSERT_NE(m_lib->units, nullptr);
    int code = 0;
    // Each pair gives a base-unit index and the code that the units object must return for it.
    const int expected[][2] = {{1, 3}, {2, 101}, {3, 201}, {4, 302}, {6, 402}};
    for (const auto& e : expected) {
        vis_UnitsGetBase(m_lib->units, e[0], &code);
        EXPECT_EQ(code, e[1]) << e[0];
    }
    EXPECT_NE(datasetIndex("UNITS.T"), -1);

    // The base's descriptive data: simulation type, equation dimension, three models and the
    // user data's array; the zone's: its array, as the zone property that its elements carry.
    int count = 0;
    vsy_ListCount(m_lib->sprops, &count);
    ASSERT_EQ(count, 1);
    void* sprop = nullptr;
    vsy_ListGet(m_lib->sprops, 0, &sprop);
    ASSERT_NE(sprop, nullptr);
    int values = 0;
    vis_SPropValueInteger(static_cast<vis_SProp*>(sprop), 59, &values);
    EXPECT_EQ(values, 6);
    EXPECT_NE(datasetIndex("SOLN.T"), -1);
    // The zone's user data becomes one element property, and the zone's element 1 refers to it.
    vsy_HashTableCount(m_lib->eprops, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(elemAssoc(2, 1), 1);
    EXPECT_NE(datasetIndex("PROP.T"), -1);

    // The two time values come back as floats, and 0.25 and 0.5 are exact in float, so plain
    // equality holds.
    EXPECT_EQ(m_lib->numsteps, 2);
    EXPECT_EQ(m_lib->timevalues[0], 0.25f);
    EXPECT_EQ(m_lib->timevalues[1], 0.5f);
    int step = 0;
    // Flow2 is the second of the zone's solution pointers, so it maps to step 2.
    vsy_IntDictLookup(m_lib->zones[1].solutionptrs, "Flow2", &step);
    EXPECT_EQ(step, 2);
    expectLoadedModel();
}

} // namespace

} // namespace cgns_scan_test
