// The data fields of Fluent files as result datasets: the data-field table, the datasets of
// data files appended to small cases written by the tests (in text and binary), their names,
// attributes, face indices and values, and the real cylinder case with its data file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/fluent/tests/FluentSampleSections.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace fluent_result_test {

namespace {

using fluenttest::Block;
using fluenttest::BlockCase;
using fluenttest::Case;
using fluenttest::QuadCase;

class FluentResults : public FluentLibFixture
{
protected:
    void SetUp() override
    {
        FluentLibFixture::SetUp();
        vdm_FLUENTLibPlexRegister();
    }
    void TearDown() override
    {
        vdm_PlexRegister(VDM_PLEX_FLUENT, nullptr);
        FluentLibFixture::TearDown();
    }
    // Appends a data file written from the case's bytes; the library's error code.
    int append(const std::string& name, const Case& c)
    {
        vdm_DataFunAppend(m_df, write(name, c.bytes).c_str(), VDM_FLUENTLIB_TYPE);
        return vdm_DataFunError(m_df);
    }
    // The start of a data file: its comment, the machine and the time.
    static Case DataFile(int timestep = 0, double flowtime = 0.5, bool bigEndian = false)
    {
        Case c;
        c.bigEndian = bigEndian;
        c.comment("fluent23.2.0 data");
        c.machine();
        c.variables(timestep, flowtime);
        return c;
    }
    // Every dataset name of the library, in order.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < numDatasets(); ++i) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
            out.push_back(name);
        }
        return out;
    }
    bool has(const std::string& name) { return datasetIndex(name) >= 0; }
    // The values of a result as doubles, whatever its precision.
    std::vector<double> result(const std::string& name)
    {
        const int index = datasetIndex(name);
        if (index < 0)
            return {};
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, dsname, &length, &rows, &columns, &type);
        std::vector<double> out;
        if (type == 4) {
            out.resize(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(m_df, index, out.data());
        } else {
            std::vector<float> f(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(m_df, index, f.data());
            out.assign(f.begin(), f.end());
        }
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        return out;
    }
    int datatype(const std::string& name)
    {
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, datasetIndex(name), dsname, &length, &rows, &columns, &type);
        return type;
    }
    float time(const std::string& name)
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        const int index = datasetIndex(name);
        int count = 0;
        vdm_LibraryGetNumAttributes(library, index, &count);
        for (int a = 0; a < count; ++a) {
            char attname[256] = "";
            int length = 0, type = 0;
            vdm_LibraryInqAttribute(library, index, a, attname, &length, &type);
            float value = -1;
            if (std::strcmp(attname, "Time") == 0 && type == 2 && length == 1) {
                vdm_LibraryGetAttValue(library, index, a, &value);
                return value;
            }
        }
        return -1;
    }
};

// The data-field table: 89 rows in id order and a few rows as the solver's fields map.
TEST_F(FluentResults, DataFieldTableAsTabled)
{
    int rows = 0;
    for (int i = 0; vdm_FLUENTLib_FieldAt(i); ++i) {
        ++rows;
        if (i > 0) {
            EXPECT_LT(vdm_FLUENTLib_FieldAt(i - 1)->id, vdm_FLUENTLib_FieldAt(i)->id);
        }
    }
    EXPECT_EQ(rows, 89);
    const struct
    {
        int id;
        const char* name;
        int rtype, component;
        const char* qualifier;
        int values, index, kind;
    } samples[] = {{1, "SV_P", 19, -1, "", 1, 1, -1},
                   {2, "SV_P?", 33, -1, "", 3, 1, -2},
                   {21, "SV_RAD_HEAT_FLUX", 6, 73, "", 1, 1, -1},
                   {113, "SV_W", 4, -1, "", 3, 3, -3},
                   {133, "SV_S_REYNOLDSWU?", 35, 39, "", 6, 6, -3},
                   {200, "SV_Y", 161, -1, "Mass", 0, 1, -1},
                   {407, "SV_W_RMS", 4, 54, "", 3, 3, -3},
                   {414, "SV_GRANULAR_TEMPERATURE_MEAN", 15, 46, "Granular", 1, 1, -1},
                   {8553, "SV_WALL_VV", 4, -1, "Wall_Original", 3, 1, -2},
                   {9323, "SV_C_RMS", 155, 54, "", 1, 1, -1}};
    for (const auto& s : samples) {
        const vdm_FLUENTField* row = vdm_FLUENTLib_Field(s.id);
        ASSERT_NE(row, nullptr) << s.id;
        EXPECT_STREQ(row->name, s.name);
        EXPECT_EQ(row->rtype, s.rtype) << s.id;
        EXPECT_EQ(row->component, s.component) << s.id;
        EXPECT_STREQ(row->qualifier, s.qualifier);
        EXPECT_EQ(row->values, s.values) << s.id;
        EXPECT_EQ(row->index, s.index) << s.id;
        EXPECT_EQ(row->kind, s.kind) << s.id;
    }
    for (int id : {0, 7, 110, 201, 9324})
        EXPECT_EQ(vdm_FLUENTLib_Field(id), nullptr) << id;
}

// A data file of the 2-D quadrilateral case in each encoding: pressure on the cells and on
// the boundary edges (the interior zone between two wall zones passed over), velocity from
// its u and v fields (the third component 0), a 2-D wall shear of size 2, the face index the
// edge values link to, and the names, times and sources.
TEST_F(FluentResults, QuadCaseDataInEveryEncoding)
{
    for (const auto e : {fluenttest::Text, fluenttest::Single, fluenttest::Double}) {
        SCOPED_TRACE(e);
        ASSERT_EQ(open(QuadCase(fluenttest::Text).bytes), 0);
        Case d = DataFile();
        d.comment("SV_P, domain 1, cell zone 3, 2 cells:");
        d.data(1, 3, 1, 1, 2, {101.5, 102.5}, e);
        d.comment("SV_P, domain 1, wall zone 5, 4 faces:");
        d.data(1, 5, 1, 2, 5, {11, 12, 13, 14}, e);
        d.data(1, 4, 1, 1, 1, {99}, e); // interior: not listed
        d.data(1, 6, 1, 6, 6, {16}, e);
        d.data(1, 7, 1, 7, 7, {17}, e);
        d.comment("SV_U, domain 1, cell zone 3, 2 cells:");
        d.data(111, 3, 1, 1, 2, {1, 2}, e);
        d.comment("SV_V, domain 1, cell zone 3, 2 cells:");
        d.data(112, 3, 1, 1, 2, {-1, -2}, e);
        d.comment("SV_WALL_SHEAR, domain 1, wall zone 5, 4 faces:");
        d.data(19, 5, 2, 2, 5, {1, 2, 3, 4, 5, 6, 7, 8}, e);
        ASSERT_EQ(append("a.dat", d), 0) << takeReports();
        expectNoReport();

        const std::vector<double> pres = result("PRES.E:1");
        EXPECT_EQ(pres, (std::vector<double>{101.5, 102.5}));
        EXPECT_EQ(attribute("PRES.E:1", "DataSource"), "SV_P");
        EXPECT_FLOAT_EQ(time("PRES.E:1"), 0.5f);
        EXPECT_EQ(result("V.E:1"), (std::vector<double>{1, -1, 0, 2, -2, 0}));
        EXPECT_EQ(attribute("V.E:1", "DataSource"), "SV_U");

        // The boundary edges: walls 2 .. 5, inlet 6, outlet 7, on their cells' elements.
        EXPECT_EQ(result("PRES.EE:1"), (std::vector<double>{11, 12, 13, 14, 16, 17}));
        const std::string link = attribute("PRES.EE:1", "Link.Index");
        ASSERT_EQ(link, "INDX.ELEM.EDGE.T:1");
        const std::vector<int> pairs = values<int>(link);
        ASSERT_EQ(pairs.size(), 12u);
        const int faces[6][2] = {{1, 2}, {2, 3}, {6, 5}, {5, 4}, {4, 1}, {3, 6}};
        for (int f = 0; f < 6; ++f) {
            const int e = pairs[static_cast<std::size_t>(2 * f)], no = pairs[static_cast<std::size_t>(2 * f + 1)];
            ASSERT_GE(e, 1);
            int n = 0, nodes[8];
            vis_ConnectElemCon(connect(), 2, e, no, &n, nodes);
            ASSERT_EQ(n, 2);
            EXPECT_EQ(std::min(nodes[0], nodes[1]), std::min(faces[f][0], faces[f][1])) << "face " << f;
            EXPECT_EQ(std::max(nodes[0], nodes[1]), std::max(faces[f][0], faces[f][1])) << "face " << f;
        }
        // The wall shear of size 2 as a 3-value result: the third value 0; its four wall edges
        // an index of their own.
        EXPECT_EQ(result("WALL_SHEAR.EE:1"), (std::vector<double>{1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0}));
        EXPECT_EQ(attribute("WALL_SHEAR.EE:1", "Link.Index"), "INDX.ELEM.EDGE.T:2");
        // An index dataset comes before the datasets that link to it.
        EXPECT_LT(datasetIndex("INDX.ELEM.EDGE.T:1"), datasetIndex("PRES.EE:1"));
        close();
    }
}

// The 3-D block: a velocity from three fields, Reynolds stresses from six, a species mass
// fraction, a mean pressure, a phase's field, a field of many values the table does not know
// (named by its comment) and one beyond the 256 values a dataset may hold.
TEST_F(FluentResults, VectorsTensorsSpeciesPhasesAndUnknownFields)
{
    Block b;
    b.nx = 2;
    ASSERT_EQ(open(BlockCase(b, fluenttest::Double).bytes), 0);
    Case d = DataFile(7, 2.5);
    const auto e = fluenttest::Double;
    d.comment("SV_U, domain 1, cell zone 1, 2 cells:");
    d.data(111, 1, 1, 1, 2, {1, 2}, e);
    d.data(112, 1, 1, 1, 2, {3, 4}, e);
    d.data(113, 1, 1, 1, 2, {5, 6}, e);
    for (int f = 128; f <= 133; ++f)
        d.data(f, 1, 1, 1, 2, {10.0 * f, 10.0 * f + 1}, e);
    d.data(205, 1, 1, 1, 2, {0.25, 0.75}, e);
    d.data(200, 1, 2, 1, 2, {0.25, 0.5, 0.75, 0.125}, e);
    d.data(400, 1, 1, 1, 2, {7, 8}, e);
    d.data(1, 1, 1, 1, 2, {9, 10}, e, 3); // phase 3: no phase map, the number itself
    d.comment("SV_MY_FIELD, domain 1, cell zone 1, 2 cells:");
    d.data(4242, 1, 3, 1, 2, {1, 2, 3, 4, 5, 6}, e);
    d.data(4243, 1, 257, 1, 1, std::vector<double>(257, 1.0), e);
    ASSERT_EQ(append("a.dat", d), 0) << takeReports();
    expectNoReport();

    EXPECT_EQ(result("V.E:7"), (std::vector<double>{1, 3, 5, 2, 4, 6}));
    std::vector<double> stress;
    for (int cell = 0; cell < 2; ++cell)
        for (int f = 128; f <= 133; ++f)
            stress.push_back(10.0 * f + cell);
    EXPECT_EQ(result("S.[REYNOLDS].E:7"), stress);
    EXPECT_EQ(result("FRACTION.[Mass,Species=5].E:7"), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(result("PRES.[MEAN].E:7"), (std::vector<double>{7, 8}));
    EXPECT_EQ(result("PRES.[Phase=3].E:7"), (std::vector<double>{9, 10}));
    // Unknown fields by the comment: several values per entity as scalars, entity by entity.
    EXPECT_EQ(result("UNKNOWN.[SV_MY_FIELD].E:7"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // All species in one section: every cell's first fraction, then every second.
    EXPECT_EQ(result("FRACTION.[Mass].E:7"), (std::vector<double>{0.25, 0.75, 0.5, 0.125}));
    EXPECT_EQ(attribute("UNKNOWN.[SV_MY_FIELD].E:7", "DataType"), "Scalars");
    EXPECT_EQ(attribute("UNKNOWN.[SV_MY_FIELD].E:7", "DataSource"), "SV_MY_FIELD");
    EXPECT_FLOAT_EQ(time("V.E:7"), 2.5f);
    for (const std::string& n : names())
        EXPECT_EQ(n.find("4243"), std::string::npos) << n;
    int unknown = 0;
    for (const std::string& n : names())
        unknown += n.rfind("UNKNOWN", 0) == 0 ? 1 : 0;
    EXPECT_EQ(unknown, 1);
}

// Two data files of time steps 10 and 20 appended to one case: datasets of their own,
// numbered by their steps; with the fill mode, cells without values read undefined.
TEST_F(FluentResults, TwoDataFilesByTheirTimeSteps)
{
    Block b;
    b.nx = 2;
    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(open(BlockCase(b, fluenttest::Double).bytes), 0);
    for (const int step : {10, 20}) {
        Case d = DataFile(step, 0.1 * step);
        d.data(1, 1, 1, 2, 2, {static_cast<double>(step)}, fluenttest::Double);
        ASSERT_EQ(append("step" + std::to_string(step) + ".dat", d), 0) << takeReports();
    }
    ASSERT_TRUE(has("PRES.E:10"));
    ASSERT_TRUE(has("PRES.E:20"));
    for (const int step : {10, 20}) {
        const std::vector<float> v = values<float>("PRES.E:" + std::to_string(step));
        ASSERT_EQ(v.size(), 2u);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v[0], 4);
        EXPECT_EQ(bits, 0xFFFFFFFFu); // cell 1 has no value
        EXPECT_EQ(v[1], static_cast<float>(step));
        EXPECT_FLOAT_EQ(time("PRES.E:" + std::to_string(step)), 0.1f * step);
    }
}

// With boundary faces as elements, wall values land on the walls' boundary-face elements
// (interior values are read over); a data file's node section gives the node positions.
TEST_F(FluentResults, BoundaryFaceElementsAndNodePositions)
{
    ASSERT_EQ(open(QuadCase(fluenttest::Text).bytes, VDM_FLUENTLIB_OPT_BOUNDARY), 0);
    const int elements = entities(4);
    ASSERT_EQ(elements, 2 + 6); // two cells and the six boundary edges
    Case d = DataFile();
    d.data(1, 3, 1, 1, 2, {1, 2}, fluenttest::Text);
    d.data(1, 4, 1, 1, 1, {99}, fluenttest::Text); // interior: no element of its own
    d.data(1, 5, 1, 2, 5, {12, 13, 14, 15}, fluenttest::Text);
    d.nodes(1, 1, 2, {0, 0, 1, 0, 2, 0, 0, 1, 1, 1.5, 2, 1}, fluenttest::Double);
    ASSERT_EQ(append("a.dat", d), 0) << takeReports();
    const std::vector<double> pres = result("PRES.E:1");
    ASSERT_EQ(pres.size(), static_cast<std::size_t>(elements));
    EXPECT_EQ(pres[0], 1);
    EXPECT_EQ(pres[1], 2);
    for (int e = 3; e <= elements; ++e) {
        const int face = elemAssoc(17, e);
        const double expected = face >= 2 && face <= 5 ? 10 + face : 0;
        EXPECT_EQ(pres[static_cast<std::size_t>(e - 1)], expected) << "face " << face;
    }
    EXPECT_EQ(result("X.N:1"), (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1.5, 0, 2, 1, 0}));
}

// Single-precision results read the tiny doubles of a binary body as 0; results asked for
// in double precision keep them.
TEST_F(FluentResults, TinyDoublesOfSinglePrecisionResults)
{
    for (const int options : {0, static_cast<int>(VDM_FLUENTLIB_OPT_DOUBLERESULTS)}) {
        ASSERT_EQ(open(QuadCase(fluenttest::Text).bytes, options), 0);
        Case d = DataFile();
        d.data(1, 3, 1, 1, 2, {1e-38, 3}, fluenttest::Double);
        ASSERT_EQ(append("a.dat", d), 0);
        EXPECT_EQ(datatype("PRES.E:1"), options ? 4 : 2);
        EXPECT_EQ(result("PRES.E:1"), (std::vector<double>{options ? 1e-38 : 0, 3}));
        close();
    }
}

// Sections that do not fit: a section of more values per entity than its dataset's writes
// only the dataset's slots; ids beyond the zone's give no dataset; a binary body of more
// values than the file holds fails the data file.
TEST_F(FluentResults, SectionsThatDoNotFit)
{
    ASSERT_EQ(open(QuadCase(fluenttest::Text).bytes), 0);
    Case d = DataFile();
    d.data(1, 3, 3, 1, 2, {1, 2, 3, 4, 5, 6}, fluenttest::Double); // pressure of 3 values a cell
    d.data(3, 3, 1, 1, 3, {1, 2, 3}, fluenttest::Double);             // cells 1 .. 3 of a zone of two
    d.data(19, 3, 4, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, fluenttest::Text); // a 4-value wall shear
    ASSERT_EQ(append("a.dat", d), 0) << takeReports();
    EXPECT_EQ(result("PRES.E:1"), (std::vector<double>{1, 2}));
    EXPECT_FALSE(has("TEMP.E:1"));
    EXPECT_EQ(result("WALL_SHEAR.E:1"), (std::vector<double>{1, 2, 3, 5, 6, 7}));

    Case bad = DataFile();
    bad.raw("(3300 (1 3 1 0 1 1 2000000000)\n(");
    bad.real(1, fluenttest::Double);
    bad.raw(")\nEnd of Binary Section   3300)\n");
    EXPECT_NE(append("bad.dat", bad), 0);
    EXPECT_NE(takeReports().find("vdm_FLUENTLib_Open|" + std::to_string(SYS_ERROR_FORMAT) + "|Bad data section= 3300"),
              std::string::npos);
}

// Whatever allocation fails while a case with data is opened, a data file appended and every
// result read, the library ends with an error and frees all it made.
TEST_F(FluentResults, EveryAllocationFailureEndsCleanly)
{
    Case c = QuadCase(fluenttest::Text);
    c.variables(4, 0);
    c.comment("SV_P, domain 1, cell zone 3, 2 cells:");
    c.data(1, 3, 1, 1, 2, {1, 2}, fluenttest::Double);
    c.data(1, 5, 1, 2, 5, {1, 2, 3, 4}, fluenttest::Double);
    c.data(111, 3, 1, 1, 2, {1, 2}, fluenttest::Text);
    c.data(112, 3, 1, 1, 2, {1, 2}, fluenttest::Text);
    c.data(19, 5, 2, 2, 5, {1, 2, 3, 4, 5, 6, 7, 8}, fluenttest::Double);
    Case d = DataFile(5);
    d.bytes += c.bytes.substr(c.bytes.find("(0 \"SV_P"));
    const std::string file = write("a.cas", c.bytes), data = write("a.dat", d.bytes);
    const auto run = [&] { fluenttest::ReadEverything(file, 0, data); };
    run();
    ASSERT_TRUE(reports().empty()) << reportText();
    EXPECT_TRUE(forEachAllocationFailure(run));
    EXPECT_TRUE(forEachAllocationFailure(run, {}, true));
    clearReports();
}

// The cylinder case with its data file: the cell fields the table knows (velocity from its
// u and v fields), the face fields on the boundary edges, and the pressure of cells of zone
// 11 as the data file's own pressure section holds it.
TEST_F(FluentResults, CylinderCaseWithItsDataFile)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/";
    const std::string data = KitTestReadFile(dir + "cylinder_tutorial.dat");
    if (data.empty())
        GTEST_SKIP() << "no test data in " << dir;
    ASSERT_EQ(openPath(dir + "cylinder_tutorial.cas"), 0);
    vdm_DataFunAppend(m_df, (dir + "cylinder_tutorial.dat").c_str(), VDM_FLUENTLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << takeReports();
    expectNoReport();
    for (const char* name : {"PRES.E:1", "V.E:1", "BODY_FORCE.E:1", "DENS.E:1", "MU_LAMB.E:1", "PRES.EE:1",
                             "V.EE:1", "MASS_FLUX.EE:1", "WALL_SHEAR.EE:1", "HEAT_FLUX.EE:1",
                             "HEAT_FLUX.[RADIATIVE].EE:1", "MACH.EE:1", "INDX.ELEM.EDGE.T:1"})
        EXPECT_TRUE(has(name)) << name;

    const std::vector<double> file = fluentsections::DataSection(data, 3300, "1 11 1 0 1 1 25740");
    ASSERT_EQ(file.size(), 25740u);
    const std::vector<double> pres = result("PRES.E:1");
    ASSERT_EQ(pres.size(), 25740u);
    for (const int cell : {1, 2, 12870, 25739, 25740}) {
        ASSERT_EQ(elemAssoc(10, cell), cell);
        EXPECT_EQ(static_cast<float>(pres[static_cast<std::size_t>(cell - 1)]), static_cast<float>(file[cell - 1]))
            << "cell " << cell;
    }
    const std::vector<double> u = fluentsections::DataSection(data, 3300, "111 11 1 0 1 1 25740");
    const std::vector<double> v = fluentsections::DataSection(data, 3300, "112 11 1 0 1 1 25740");
    const std::vector<double> vel = result("V.E:1");
    ASSERT_EQ(vel.size(), 3u * 25740);
    for (const int cell : {1, 9999, 25740}) {
        const std::size_t at = static_cast<std::size_t>(cell - 1);
        EXPECT_EQ(static_cast<float>(vel[3 * at]), static_cast<float>(u[at]));
        EXPECT_EQ(static_cast<float>(vel[3 * at + 1]), static_cast<float>(v[at]));
        EXPECT_EQ(vel[3 * at + 2], 0);
    }
    // The wall's 80 edges and the four other boundary zones' 30 each, in file order.
    const std::vector<double> wall = fluentsections::DataSection(data, 3300, "1 3 1 0 1 1 80");
    const std::vector<double> edges = result("PRES.EE:1");
    ASSERT_EQ(edges.size(), 80u + 4 * 30);
    EXPECT_EQ(static_cast<float>(edges[0]), static_cast<float>(wall[0]));
    EXPECT_EQ(static_cast<float>(edges[79]), static_cast<float>(wall[79]));
}

} // namespace

} // namespace fluent_result_test
