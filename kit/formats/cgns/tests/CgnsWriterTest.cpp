// The CGNS writer: kit models and states written in status 2 and read back both by the CGNS
// library directly and by the library itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"

namespace cgns_writer_test {

namespace {

using namespace cgnstest;

enum { kKind = 0, kPart = 3, kSpec = 12 };

// Two unit hexahedra along x (nodes 1..12, x fastest), a wall quadrilateral on x = 0 (a
// boundary element of zone type 3) and a quadrilateral polygon on x = 2, all of part 1
// "block".
vis_Connect* TwoHexes()
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 12, 4);
    int n = 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                const double x[3] = {double(i), double(j), double(k)};
                vis_ConnectSetCoordsdv(c, ++n, x);
            }
    const int hex1[8] = {1, 2, 5, 4, 7, 8, 11, 10};
    const int hex2[8] = {2, 3, 6, 5, 8, 9, 12, 11};
    const int wall[4] = {1, 4, 10, 7};
    const int poly[5] = {3, 6, 12, 9, 3};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex1);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, hex2);
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 3, wall);
    vis_ConnectSetTopology(c, 4, VIS_SHAPE_POLYGON, 5, 0, 0);
    vis_ConnectSetElemNode(c, 4, poly);
    for (int e = 1; e <= 4; ++e) {
        vis_ConnectSetElemAssoc(c, kPart, e, 1);
        vis_ConnectSetElemAssoc(c, kKind, e, e == 3 ? 14 : e == 4 ? 2 : 1);
    }
    vis_ConnectSetElemAssoc(c, kSpec, 3, 3);
    vis_ConnectSetPartName(c, 1, "block");
    EXPECT_EQ(vis_ConnectError(c), 0);
    return c;
}

class CgnsWriterTest : public CgnsLibFixture
{
protected:
    int create(const std::string& file, int options = 0)
    {
        close();
        vdm_CGNSVLibSetStatus(m_lib, 2);
        const int rc = open(file, options);
        return rc;
    }
    void finish()
    {
        close();
        vdm_CGNSVLibSetStatus(m_lib, 1);
    }
    // Writes the model into a new file and closes it: the writer's error.
    int write(vis_Model* model, const std::string& file)
    {
        if (create(file) != 0)
            return -1;
        vdm_CGNSVLibWriteModel(m_lib, model);
        const int code = vdm_DataFunError(m_df);
        finish();
        return code;
    }
    // The condition bc of zone 1 as the CGNS library reads it.
    struct Boco
    {
        std::string name;
        BCType_t type = BCTypeNull;
        PointSetType_t set = PointSetTypeNull;
        cgsize_t points = 0;
        int datasets = 0;
    };
    static Boco boco(int fn, int bc)
    {
        Boco b;
        char name[33] = {};
        cgsize_t nl = 0;
        int ni[3];
        DataType_t dt;
        EXPECT_EQ(cg_boco_info(fn, 1, 1, bc, name, &b.type, &b.set, &b.points, ni, &nl, &dt, &b.datasets), CG_OK);
        b.name = name;
        return b;
    }
};

TEST_F(CgnsWriterTest, AModelWithAWallFaceAndAPolygonReadsBack)
{
    vis_Connect* c = TwoHexes();
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    // Millimetres, grams, seconds, kelvin and degrees.
    vis_Units* units = vis_UnitsBegin();
    vis_UnitsSetBase(units, 1, 3);
    vis_UnitsSetBase(units, 2, 102);
    vis_UnitsSetBase(units, 3, 201);
    vis_UnitsSetBase(units, 4, 301);
    vis_UnitsSetBase(units, 6, 402);
    vis_ModelSetObject(model, 2640, units);
    ASSERT_EQ(write(model, path("out.cgns")), 0);
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    vis_UnitsEnd(units);

    // The CGNS library's view: one base, one zone of 12 vertices and 2 cells, a MIXED section
    // with the wall first (one boundary element), a polygon section and a wall condition.
    int fn = 0;
    ASSERT_EQ(cg_open(path("out.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    char name[33];
    cgsize_t size[3];
    ASSERT_EQ(cg_zone_read(fn, 1, 1, name, size), CG_OK);
    EXPECT_STREQ(name, "Zone");
    EXPECT_EQ(size[0], 12);
    EXPECT_EQ(size[1], 2);
    int nsections = 0;
    cg_nsections(fn, 1, 1, &nsections);
    ASSERT_EQ(nsections, 2);
    ElementType_t type;
    cgsize_t s = 0, e = 0;
    int nbndry = 0, parent = 0;
    ASSERT_EQ(cg_section_read(fn, 1, 1, 1, name, &type, &s, &e, &nbndry, &parent), CG_OK);
    EXPECT_STREQ(name, "block");
    EXPECT_EQ(type, MIXED);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(nbndry, 1);
    ASSERT_EQ(cg_section_read(fn, 1, 1, 2, name, &type, &s, &e, &nbndry, &parent), CG_OK);
    EXPECT_STREQ(name, "block-Pg");
    EXPECT_EQ(type, NGON_n);
    EXPECT_EQ(s, 4);
    int nbocos = 0;
    cg_nbocos(fn, 1, 1, &nbocos);
    ASSERT_EQ(nbocos, 1);
    const Boco wall = boco(fn, 1);
    EXPECT_EQ(wall.type, BCWall);
    EXPECT_EQ(wall.name, "block-wall"); // the part and the kit's name of the zone type
    EXPECT_EQ(wall.set, PointList); // the CGNS library keeps element lists as point lists at face centres
    EXPECT_EQ(wall.points, 1);
    ASSERT_EQ(cg_goto(fn, 1, "end"), CG_OK);
    MassUnits_t mass;
    LengthUnits_t length;
    TimeUnits_t time;
    TemperatureUnits_t temperature;
    AngleUnits_t angle;
    ASSERT_EQ(cg_units_read(&mass, &length, &time, &temperature, &angle), CG_OK);
    EXPECT_EQ(mass, Gram);
    EXPECT_EQ(length, Millimeter);
    EXPECT_EQ(time, Second);
    EXPECT_EQ(temperature, Kelvin);
    EXPECT_EQ(angle, Degree);
    cg_close(fn);

    // The library's view: the same nodes and elements, the wall a boundary element of its
    // own element set.
    ASSERT_EQ(open(path("out.cgns")), 0);
    EXPECT_EQ(entities(1), 12);
    ASSERT_EQ(entities(4), 4);
    EXPECT_EQ(topology(1)[0], VIS_SHAPE_QUAD);
    EXPECT_EQ(elemAssoc(kKind, 1), 14);
    EXPECT_EQ(elemAssoc(kSpec, 1), 3);
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 4, 10, 7}));
    EXPECT_EQ(elemNodes(2), (std::vector<int>{1, 2, 5, 4, 7, 8, 11, 10}));
    EXPECT_EQ(topology(4)[0], VIS_SHAPE_POLYGON);
    EXPECT_EQ(ints("SET.ELEM.T:1"), (std::vector<int>{1}));
    for (int n : {1, 6, 12})
        EXPECT_EQ(coords(n), (Point{double((n - 1) % 3), double((n - 1) / 3 % 2), double((n - 1) / 6)}));
}

// A boundary condition is named by its part and the kit's name of its elements' zone type, not
// by its BCType: a "surf" face is a BCWall named block-surf. A zone type the kit has no name for
// is written as its number.
TEST_F(CgnsWriterTest, BoundaryConditionsAreNamedByPartAndZoneType)
{
    struct Case
    {
        int zonetype;
        BCType_t type;
        const char* name;
    };
    const Case cases[] = {{3, BCWall, "block-wall"},
                          {6, BCWall, "block-surf"},
                          {10, BCInflow, "block-velocity-inlet"},
                          {33, BCWallViscousIsothermal, "block-wall-viscous-isothermal"},
                          {60, BCTypeNull, "block-60"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vis_Connect* c = TwoHexes();
        vis_ConnectSetElemAssoc(c, kSpec, 3, k.zonetype);
        vis_Model* model = vis_ModelBegin();
        vis_ModelSetObjectBorrowed(model, 2080, c);
        ASSERT_EQ(write(model, path("named.cgns")), 0);
        vis_ModelEnd(model);
        vis_ConnectEnd(c);
        int fn = 0;
        ASSERT_EQ(cg_open(path("named.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
        int nbocos = 0;
        cg_nbocos(fn, 1, 1, &nbocos);
        ASSERT_EQ(nbocos, 1);
        const Boco bc = boco(fn, 1);
        EXPECT_EQ(bc.name, k.name);
        EXPECT_EQ(bc.type, k.type);
        cg_close(fn);
    }
}

TEST_F(CgnsWriterTest, TwoStatesOfAVectorBecomeTwoSolutionsWithTimes)
{
    vis_Connect* c = TwoHexes();
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    vis_GridFun* gf = vis_GridFunBegin();
    vis_ConnectGridFun(c, gf);
    ASSERT_EQ(create(path("states.cgns")), 0);
    vdm_CGNSVLibWriteModel(m_lib, model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    int dtype = -1;
    vis_RTypeFind("D", &dtype);
    ASSERT_GE(dtype, 0);
    for (int step = 1; step <= 2; ++step) {
        vis_State* state = vis_StateBegin();
        vis_StateDef(state, 12, 1, 0, VIS_VECTOR);
        vis_StateSetObject(state, 2070, gf);
        for (int n = 1; n <= 12; ++n) {
            const float v[3] = {float(n * step), float(-n), 0.5f * step};
            vis_StateSetData(state, n, v);
        }
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, 1, 0);
        char dsname[64];
        std::snprintf(dsname, sizeof dsname, "D.N:%d", step);
        vis_RPropSetDatasetName(rprop, dsname);
        const float t = 0.25f * step;
        vis_RPropSetValuefv(rprop, 3, &t);
        vdm_CGNSVLibWriteState(m_lib, rprop, state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        // The same field again into the same solution is accepted.
        vdm_CGNSVLibWriteState(m_lib, rprop, state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
    }
    // A state without grid functions is refused.
    vis_State* bare = vis_StateBegin();
    vis_StateDef(bare, 12, 1, 0, VIS_SCALAR);
    vis_RProp* rprop = vis_RPropBegin();
    vdm_CGNSVLibWriteState(m_lib, rprop, bare);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    vis_RPropEnd(rprop);
    vis_StateEnd(bare);
    finish();
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    vis_GridFunEnd(gf);

    int fn = 0;
    ASSERT_EQ(cg_open(path("states.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    int nsols = 0;
    cg_nsols(fn, 1, 1, &nsols);
    ASSERT_EQ(nsols, 2);
    char name[33];
    GridLocation_t location;
    ASSERT_EQ(cg_sol_info(fn, 1, 1, 1, name, &location), CG_OK);
    EXPECT_STREQ(name, "FlowSolution.N:1");
    EXPECT_EQ(location, Vertex);
    ASSERT_EQ(cg_sol_info(fn, 1, 1, 2, name, &location), CG_OK);
    EXPECT_STREQ(name, "FlowSolution.N:2");
    int nfields = 0;
    cg_nfields(fn, 1, 1, 2, &nfields);
    ASSERT_EQ(nfields, 3);
    std::vector<std::string> names;
    for (int f = 1; f <= 3; ++f) {
        DataType_t t;
        cg_field_info(fn, 1, 1, 2, f, &t, name);
        names.push_back(name);
    }
    for (const std::string& n : names)
        EXPECT_TRUE(n.back() == 'X' || n.back() == 'Y' || n.back() == 'Z') << n;
    std::vector<float> x(12);
    cgsize_t lo = 1, hi = 12;
    ASSERT_EQ(cg_field_read(fn, 1, 1, 2, names[0].c_str(), RealSingle, &lo, &hi, x.data()), CG_OK);
    EXPECT_FLOAT_EQ(x[4], 10.0f); // node 5, step 2
    int nsteps = 0;
    char biter[33];
    ASSERT_EQ(cg_biter_read(fn, 1, biter, &nsteps), CG_OK);
    EXPECT_EQ(nsteps, 2);
    ASSERT_EQ(cg_goto(fn, 1, "BaseIterativeData_t", 1, "end"), CG_OK);
    float times[2] = {};
    ASSERT_EQ(cg_array_read_as(1, RealSingle, times), CG_OK);
    EXPECT_FLOAT_EQ(times[0], 0.25f);
    EXPECT_FLOAT_EQ(times[1], 0.5f);
    cg_close(fn);

    // The library reads both states back.
    ASSERT_EQ(open(path("states.cgns")), 0);
    int results = 0;
    for (const std::string& n : datasetNames())
        results += n.find(".N:") != std::string::npos && n.rfind("X.N", 0) != 0;
    EXPECT_GE(results, 2);
}

// The writer's file type chooses the file format: ADF after creation, HDF5 with type 1; both
// files read back through the CGNS library as what they are, with the model's elements.
TEST_F(CgnsWriterTest, TheFileTypeChoosesAdfOrHdf5)
{
    EXPECT_EQ(m_lib->wfiletype, 2);
    const struct
    {
        int filetype;
        const char* file;
        int cgnsType;
    } rows[] = {{2, "adf.cgns", CG_FILE_ADF}, {1, "hdf5.cgns", CG_FILE_HDF5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        vis_Connect* c = TwoHexes();
        vis_Model* model = vis_ModelBegin();
        vis_ModelSetObjectBorrowed(model, 2080, c);
        int elements = 0;
        vis_ConnectNumber(c, 4, &elements);
        m_lib->wfiletype = row.filetype;
        ASSERT_EQ(create(path(row.file)), 0);
        vdm_CGNSVLibWriteModel(m_lib, model);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        finish();
        vis_ModelEnd(model);
        vis_ConnectEnd(c);
        int fn = 0, type = -1;
        ASSERT_EQ(cg_open(path(row.file).c_str(), CG_MODE_READ, &fn), CG_OK) << cg_get_error();
        ASSERT_EQ(cg_get_file_type(fn, &type), CG_OK);
        EXPECT_EQ(type, row.cgnsType);
        cg_close(fn);
        ASSERT_EQ(open(path(row.file)), 0);
        EXPECT_EQ(entities(4), elements);
    }
    m_lib->wfiletype = 2;
}

// Field names: a plain quantity takes the first CGNS name of its type without qualifier (or
// its description), a qualified one its description, "_" and each component's name, an
// unknown one its text alone; blanks become "_".
TEST_F(CgnsWriterTest, FieldNamesFollowTheQuantity)
{
    vis_Connect* c = TwoHexes();
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    vis_GridFun* gf = vis_GridFunBegin();
    vis_ConnectGridFun(c, gf);
    ASSERT_EQ(create(path("names.cgns")), 0);
    vdm_CGNSVLibWriteModel(m_lib, model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    const struct
    {
        const char* dataset;
        const char* field;
    } rows[] = {{"MACH.N:1", "Mach"},
                {"VISC_EDDY.N:1", "ViscosityEddy"},
                {"TEMP.N:1", "Temperature"},
                {"STAT.N:1", "Status"},
                {"PRES.[TOT].N:1", "Pressure_TOT"},
                {"UNKNOWN.[Wetness].N:1", "Wetness"}};
    for (const auto& row : rows) {
        vis_State* state = vis_StateBegin();
        vis_StateDef(state, 12, 1, 0, VIS_SCALAR);
        vis_StateSetObject(state, 2070, gf);
        for (int n = 1; n <= 12; ++n) {
            const float v = float(n);
            vis_StateSetData(state, n, &v);
        }
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, 1, 0);
        vis_RPropSetDatasetName(rprop, row.dataset);
        vdm_CGNSVLibWriteState(m_lib, rprop, state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << row.dataset;
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
    }
    finish();
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    vis_GridFunEnd(gf);

    int fn = 0;
    ASSERT_EQ(cg_open(path("names.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    int nfields = 0;
    cg_nfields(fn, 1, 1, 1, &nfields);
    std::vector<std::string> names;
    for (int f = 1; f <= nfields; ++f) {
        DataType_t t;
        char name[33];
        cg_field_info(fn, 1, 1, 1, f, &t, name);
        names.push_back(name);
    }
    cg_close(fn);
    std::vector<std::string> expected;
    for (const auto& row : rows)
        expected.push_back(row.field);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// Reads a file with the fixture's library, writes its model with a second library in status 2
// and reads that back: the same nodes, element shapes and node lists, in the writer's order
// (by part and kind, boundary elements first); every original element is found once.
class CgnsWriterRoundTrip : public CgnsWriterTest
{
public:
    void run(const std::string& in, const std::string& out)
    {
        ASSERT_EQ(open(in), 0);
        const int nodes = entities(1), elems = entities(4);
        std::vector<std::pair<std::vector<int>, std::vector<int>>> before;
        for (int e = 1; e <= elems; ++e)
            before.push_back({topology(e), elemNodes(e)});
        std::vector<Point> xyz;
        for (int n = 1; n <= nodes; ++n)
            xyz.push_back(coords(n));
        vdm_CGNSVLib* writer = vdm_CGNSVLibBegin();
        vdm_CGNSVLibSetStatus(writer, 2);
        vdm_CGNSVLibOpen(writer, 0, out.c_str(), VDM_CGNSVLIB_TYPE);
        ASSERT_EQ(writer->ierr, 0);
        vis_Model* model = vis_ModelBegin();
        vis_ModelSetObjectBorrowed(model, 2080, connect());
        vdm_CGNSVLibWriteModel(writer, model);
        EXPECT_EQ(writer->ierr, 0);
        vdm_CGNSVLibClose(writer);
        vdm_CGNSVLibEnd(writer);
        vis_ModelEnd(model);
        close();

        ASSERT_EQ(open(out), 0);
        ASSERT_EQ(entities(1), nodes);
        ASSERT_EQ(entities(4), elems);
        for (int n = 1; n <= nodes; n += 1 + nodes / 50)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(coords(n)[k], xyz[static_cast<std::size_t>(n - 1)][k], 1e-5) << n;
        std::multiset<std::pair<std::vector<int>, std::vector<int>>> after;
        for (int e = 1; e <= elems; ++e)
            after.insert({topology(e), elemNodes(e)});
        for (const auto& element : before) {
            auto it = after.find(element);
            ASSERT_NE(it, after.end()) << "element of shape " << element.first[0] << " lost";
            after.erase(it);
        }
    }
};

TEST_F(CgnsWriterRoundTrip, PolygonsAndPolyhedraReadBackEqual)
{
    // Two cubes as polyhedra of polygon faces (their x = 0 face a polygon element of its own).
    {
        Writer w(path("poly.cgns"));
        const int B = w.base("Base");
        const int Z = w.unstructured(B, "Z", 12, 2);
        std::vector<Point> p;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i)
                    p.push_back({double(i), double(j), double(k)});
        w.points(B, Z, p);
        const auto V = [](int i, int j, int k) { return cgsize_t(1 + i + 3 * j + 6 * k); };
        const std::vector<std::vector<cgsize_t>> faces = {
            {V(0, 0, 0), V(0, 0, 1), V(0, 1, 1), V(0, 1, 0)}, {V(2, 0, 0), V(2, 1, 0), V(2, 1, 1), V(2, 0, 1)},
            {V(1, 0, 0), V(1, 1, 0), V(1, 1, 1), V(1, 0, 1)}, {V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1)},
            {V(0, 1, 0), V(0, 1, 1), V(1, 1, 1), V(1, 1, 0)}, {V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(1, 0, 0)},
            {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)}, {V(1, 0, 0), V(2, 0, 0), V(2, 0, 1), V(1, 0, 1)},
            {V(1, 1, 0), V(1, 1, 1), V(2, 1, 1), V(2, 1, 0)}, {V(1, 0, 0), V(1, 1, 0), V(2, 1, 0), V(2, 0, 0)},
            {V(1, 0, 1), V(2, 0, 1), V(2, 1, 1), V(1, 1, 1)}};
        w.polySection(B, Z, "fluid-Pg", NGON_n, 1, faces);
        w.polySection(B, Z, "fluid-Ph", NFACE_n, 12, {{1, 3, 4, 5, 6, 7}, {2, -3, 8, 9, 10, 11}});
    }
    run(path("poly.cgns"), path("poly-out.cgns"));
}

TEST_F(CgnsWriterRoundTrip, TheUnstructuredSampleReadsBackEqual)
{
    const std::string file = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/cgnslib_vers-3000.cgns";
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    run(file, path("sample-out.cgns"));
}

TEST_F(CgnsWriterTest, ALoadCaseOfConcentratedValuesReadsBack)
{
    vis_Connect* c = TwoHexes();
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetId(lcase, 1);
    vis_LCaseSetName(lcase, "hot");
    const float a[1] = {300.5f}, b[1] = {400.25f};
    vis_LCaseSetConc(lcase, 2, 3, a);
    vis_LCaseSetConc(lcase, 5, 3, b);
    vsy_HashTable* cases = vsy_HashTableBegin();
    vsy_HashTableInsert(cases, 1, lcase);
    vis_ModelSetHashTable(model, 2320, cases);
    ASSERT_EQ(write(model, path("load.cgns")), 0);
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    vis_LCaseEnd(lcase);
    vsy_HashTableEnd(cases);

    // The condition "hot" at the two nodes with the heat as a Dirichlet array.
    int fn = 0;
    ASSERT_EQ(cg_open(path("load.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    const Boco hot = boco(fn, 1);
    EXPECT_EQ(hot.name, "hot");
    EXPECT_EQ(hot.type, BCTypeUserDefined);
    EXPECT_EQ(hot.set, PointList);
    EXPECT_EQ(hot.points, 2);
    EXPECT_EQ(hot.datasets, 1);
    cg_close(fn);

    // The library reads it as a load case of the zone's name and the condition's.
    ASSERT_EQ(open(path("load.cgns")), 0);
    void* found = nullptr;
    vsy_HashTableLookup(m_lib->lcases, 1, &found);
    auto* back = static_cast<vis_LCase*>(found);
    ASSERT_NE(back, nullptr);
    char text[81];
    vis_LCaseGetName(back, text);
    EXPECT_STREQ(text, "Zone.hot");
    float v[6] = {};
    vis_LCaseConc(back, 2, 3, v);
    EXPECT_FLOAT_EQ(v[0], 300.5f);
    vis_LCaseConc(back, 5, 3, v);
    EXPECT_FLOAT_EQ(v[0], 400.25f);
}

// A load case of distributed values on the wall quadrilateral (a traction of (1, 2, 3) and a
// pressure of 2.5 at every node of its face) becomes a condition of that boundary element: its
// element number at CellCenter, the wall's condition type, Neumann arrays of one value per
// element (three for the traction); the wall's own condition is not written again.
TEST_F(CgnsWriterTest, ALoadCaseOfDistributedValuesNamesItsBoundaryElements)
{
    vis_Connect* c = TwoHexes();
    vis_GridFun* gf = vis_GridFunBegin();
    vis_ConnectGridFun(c, gf);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, 2070, gf);
    vis_LCaseSetId(lcase, 1);
    vis_LCaseSetName(lcase, "suction");
    const float traction[12] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    const float pressure[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    vis_LCaseSetDist(lcase, 3, 3, 1, 1, traction);
    vis_LCaseSetDist(lcase, 3, 3, 1, 2, pressure);
    ASSERT_EQ(vsy_ObjectError(lcase), 0);
    vsy_HashTable* cases = vsy_HashTableBegin();
    vsy_HashTableInsert(cases, 1, lcase);
    vis_ModelSetHashTable(model, 2320, cases);
    ASSERT_EQ(write(model, path("dist.cgns")), 0);
    vis_ModelEnd(model);
    vis_LCaseEnd(lcase);
    vsy_HashTableEnd(cases);
    vis_ConnectEnd(c);
    vis_GridFunEnd(gf);

    int fn = 0;
    ASSERT_EQ(cg_open(path("dist.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    int nbocos = 0;
    cg_nbocos(fn, 1, 1, &nbocos);
    ASSERT_EQ(nbocos, 1);
    const Boco load = boco(fn, 1);
    EXPECT_EQ(load.name, "suction");
    EXPECT_EQ(load.type, BCWall);
    EXPECT_EQ(load.set, PointList);
    ASSERT_EQ(load.points, 1);
    EXPECT_EQ(load.datasets, 1);
    cgsize_t point = 0;
    ASSERT_EQ(cg_boco_read(fn, 1, 1, 1, &point, nullptr), CG_OK);
    EXPECT_EQ(point, 1); // the wall, first of the MIXED section
    GridLocation_t location = Vertex;
    ASSERT_EQ(cg_boco_gridlocation_read(fn, 1, 1, 1, &location), CG_OK);
    EXPECT_EQ(location, CellCenter);
    char dsname[33] = {};
    BCType_t dstype = BCTypeNull;
    int dirichlet = 0, neumann = 0;
    ASSERT_EQ(cg_dataset_read(fn, 1, 1, 1, 1, dsname, &dstype, &dirichlet, &neumann), CG_OK);
    EXPECT_STREQ(dsname, "Dataset");
    EXPECT_EQ(dirichlet, 0);
    EXPECT_EQ(neumann, 1);
    ASSERT_EQ(cg_goto(fn, 1, "Zone_t", 1, "ZoneBC_t", 1, "BC_t", 1, "BCDataSet_t", 1, "BCData_t", Neumann, "end"),
              CG_OK);
    int narrays = 0;
    cg_narrays(&narrays);
    std::map<std::string, float> arrays;
    for (int a = 1; a <= narrays; ++a) {
        char name[33] = {};
        DataType_t type;
        int dim = 0;
        cgsize_t dims[12] = {};
        ASSERT_EQ(cg_array_info(a, name, &type, &dim, dims), CG_OK);
        ASSERT_EQ(dim, 1);
        ASSERT_EQ(dims[0], 1);
        float v = 0;
        ASSERT_EQ(cg_array_read_as(a, RealSingle, &v), CG_OK);
        arrays[name] = v;
    }
    cg_close(fn);
    EXPECT_EQ(arrays, (std::map<std::string, float>{
                          {"Pressure", 2.5f}, {"TractionX", 1.0f}, {"TractionY", 2.0f}, {"TractionZ", 3.0f}}));

    // The library reads the condition back as a load case of the zone's name and its own.
    ASSERT_EQ(open(path("dist.cgns")), 0);
    void* found = nullptr;
    vsy_HashTableLookup(m_lib->lcases, 1, &found);
    auto* back = static_cast<vis_LCase*>(found);
    ASSERT_NE(back, nullptr);
    char text[81];
    vis_LCaseGetName(back, text);
    EXPECT_STREQ(text, "Zone.suction");
    int loaded = 0;
    std::int64_t values = 0;
    vis_LCaseDistNum(back, 3, 3, &loaded, &values);
    EXPECT_EQ(loaded, 1);
}

// The model's solution property becomes the base's descriptive data and reads back as the
// same values: simulation type, flow equation set (dimension, governing equations, gas model),
// reference state (description, an array with its dimensional exponents) and a group of user
// data. A reference-state array without description is refused.
TEST_F(CgnsWriterTest, SolutionPropertiesBecomeDescriptiveDataAndReadBack)
{
    struct Value
    {
        const char* path;
        int datatype; // 1 int, 2 real, 3 text
        std::vector<double> numbers;
        const char* text;
    };
    const std::vector<Value> written = {
        {"SimulationType", 3, {}, "TimeAccurate"},
        {"FlowEquationSet/EquationDimension", 1, {3}, nullptr},
        {"FlowEquationSet/GoverningEquations", 3, {}, "NSTurbulent"},
        {"FlowEquationSet/GasModel", 3, {}, "Ideal"},
        {"ReferenceState/ReferenceStateDescription", 3, {}, "Free stream"},
        {"ReferenceState/Mach", 2, {0.75}, nullptr},
        {"ReferenceState/Mach/DimensionalExponents", 2, {0, 0, 0, 0, 0}, nullptr},
        {"Solver/Iterations", 1, {500, 20}, nullptr},
        {"Solver/Tag", 3, {}, "run-7"},
    };
    const auto make = [](const std::vector<Value>& list) {
        vis_SProp* sprop = vis_SPropBegin();
        vis_SPropDef(sprop, 1);
        for (const Value& v : list) {
            if (v.datatype == 3) {
                const int dims[1] = {static_cast<int>(std::strlen(v.text)) + 1};
                vis_SPropAddUserValue(sprop, 1, v.path, dims, 3, v.text);
            } else if (v.datatype == 1) {
                std::vector<int> ints(v.numbers.begin(), v.numbers.end());
                const int dims[1] = {static_cast<int>(ints.size())};
                vis_SPropAddUserValue(sprop, 1, v.path, dims, 1, ints.data());
            } else {
                const int dims[1] = {static_cast<int>(v.numbers.size())};
                vis_SPropAddUserValue(sprop, 1, v.path, dims, 4, v.numbers.data());
            }
        }
        EXPECT_EQ(vsy_ObjectError(sprop), 0);
        return sprop;
    };
    // What a solution property holds: path -> its values as text.
    const auto contents = [](vis_SProp* sprop) {
        std::map<std::string, std::string> out;
        vis_UProp* u = sprop->user.uprop;
        for (int k = 0; u && k < u->num; ++k) {
            const vis_UPropValue& v = u->values[k];
            std::int64_t n = 1;
            for (int d = 0; d < v.ndim; ++d)
                n *= v.dims[d];
            std::string text;
            if (v.datatype == 3)
                text = static_cast<const char*>(v.data);
            for (std::int64_t i = 0; v.datatype != 3 && i < n; ++i) {
                char number[32];
                std::snprintf(number, sizeof number, "%g ", v.datatype == 1 ? static_cast<const int*>(v.data)[i]
                                                                             : static_cast<const double*>(v.data)[i]);
                text += number;
            }
            out[v.name] = text;
        }
        return out;
    };

    const auto writeWith = [&](const std::vector<Value>& list, const std::string& file) {
        vis_Connect* c = TwoHexes();
        vis_Model* model = vis_ModelBegin();
        vis_ModelSetObjectBorrowed(model, 2080, c);
        vis_SProp* sprop = make(list);
        vsy_List* props = vsy_ListBegin();
        vsy_ListAppend(props, sprop);
        vis_ModelSetList(model, 2280, props);
        const int rc = write(model, path(file));
        vis_ModelEnd(model);
        vis_SPropEnd(sprop);
        vsy_ListEnd(props);
        vis_ConnectEnd(c);
        vis_SProp* copy = make(list);
        const auto held = contents(copy);
        vis_SPropEnd(copy);
        return std::make_pair(rc, held);
    };
    const auto [rc, expected] = writeWith(written, "sprop.cgns");
    std::string why;
    for (const KitReport& r : reports())
        why += r.name + ": " + r.detail + "\n";
    ASSERT_EQ(rc, 0) << why;

    ASSERT_EQ(open(path("sprop.cgns")), 0);
    int count = 0;
    vsy_ListCount(m_lib->sprops, &count);
    ASSERT_EQ(count, 1);
    void* object = nullptr;
    int index = 0;
    vsy_ListInitIter(m_lib->sprops);
    vsy_ListNextIter(m_lib->sprops, &index, &object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(contents(static_cast<vis_SProp*>(object)), expected);

    // A reference-state array without a description is refused.
    clearReports();
    const auto [refused, ignored] = writeWith({{"ReferenceState/Mach", 2, {0.75}, nullptr}}, "nodesc.cgns");
    (void)ignored;
    EXPECT_EQ(refused, SYS_ERROR_FILE);
    bool named = false;
    for (const KitReport& r : reports())
        named = named || (r.name == "vdm_CGNSVLibWriteModel" &&
                          r.detail.find("ReferenceState data with no Description") != std::string::npos);
    EXPECT_TRUE(named);
    clearReports();
}

TEST_F(CgnsWriterTest, RefusalsOfTheWriter)
{
    // Not open for writing.
    vdm_CGNSVLibWriteModel(m_lib, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    // A model of cubic bars only has no supported element.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 4, 1);
    for (int n = 1; n <= 4; ++n) {
        const double x[3] = {double(n), 0, 0};
        vis_ConnectSetCoordsdv(c, n, x);
    }
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_LINE, 4, 0, 0);
    const int bar[4] = {1, 2, 3, 4};
    vis_ConnectSetElemNode(c, 1, bar);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObjectBorrowed(model, 2080, c);
    EXPECT_EQ(write(model, path("none.cgns")), SYS_ERROR_FILE);
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
}

} // namespace

} // namespace cgns_writer_test
