// The Tecplot library on files written by the tests' writer (every version layout, both
// byte orders, the zone kinds, shared, passive and mixed-format variables, truncated and
// hostile files) and on the real files of the test data, whose contents this test reads
// independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/tecplot/tests/TecplotTestFiles.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitLibFixture.h"

namespace tecplot_library_test {

namespace {

using tecplottest::File;
using tecplottest::Zone;

// Fixture whose tests each get a fresh Tecplot library record and an interface object bound to it.
// Through m_df the tests drive the library, and through the connect that the record holds after a
// successful open they read back the model. The base class KitLibTest supplies write, values,
// attribute, datasetIndex, numDatasets, close and the report helpers (takeReports, reportText,
// clearReports).
class TecplotLib : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Each test gets a working directory named after the test, so the flow.plt written by one
        // test never lands beside another test's file of the same name.
        m_dir = KitTestDirectory(
            (std::string("tecplot_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_lib = vdm_TecplotLibBegin();
        // ASSERT here stops the test before the interface is bound to a null record.
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        m_type = VDM_TECPLOTLIB_TYPE;
        m_fileName = "flow.plt";
        // Binds the interface's slots to m_lib. Every vdm_DataFun call in a test goes through this
        // binding, so it must come before the first open.
        vdm_TecplotLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        // The interface object is ended before the library record its slots point to.
        vdm_DataFunEnd(m_df);
        vdm_TecplotLibEnd(m_lib);
        KitTest::TearDown();
    }
    // Opening goes File, then its bytes, then a file written as m_fileName, then openPath. Each
    // open therefore overwrites the same file in the test's directory.
    int open(const File& f, int options = 0) { return openBytes(f.bytes(), options); }
    int openBytes(const std::string& bytes, int options = 0) { return openPath(write(m_fileName, bytes), options); }
    int openPath(const std::string& path, int options = 0)
    {
        // A nonzero openType means an earlier open in the same test succeeded. Closing first lets
        // a test reopen again and again; a second open on an open library is refused with "Library
        // already open", as TheInterfaceSlots shows.
        if (m_lib->openType != 0)
            close();
        // The options are set on the interface before the open so they are in force while the file
        // is read.
        vdm_DataFunSetOptions(m_df, options);
        return KitLibTest::openPath(path, options);
    }
    // Null until an open succeeds; every model helper below reads through it.
    vis_Connect* connect() { return m_lib->connect; }
    int entities(int type)
    {
        // Starting at -1 makes a call that never writes the count show up as -1 rather than as a
        // plausible 0. The tests use type 1 for nodes and type 4 for elements; a brick gives 8 and
        // 1.
        int n = -1;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }
    std::vector<int> nodes(int e)
    {
        int n = 0;
        // 64 slots hold any element the tests read, including the 30-entry polyhedron list. The
        // vector is then cut to the count n that the connect returns.
        std::vector<int> out(64);
        vis_ConnectElemNode(connect(), e, &n, out.data());
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    int shape(int e)
    {
        int s = 0, i = 0, j = 0, k = 0;
        // Only the shape is kept; the three order values are discarded.
        vis_ConnectTopology(connect(), e, &s, &i, &j, &k);
        return s;
    }
    int assoc(int type, int e)
    {
        int v = 0;
        // Asks for one element's value of the given association type (part, feature type, feature
        // spec in ZonesNamePartsAndBoundaryConditions).
        vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
        return v;
    }
    std::vector<double> coords(int n)
    {
        double x[3];
        // n is a 1-based node number; the three coordinates come back as doubles.
        vis_ConnectCoordsdv(connect(), 1, &n, x);
        return {x[0], x[1], x[2]};
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // Dataset names in directory order. The other inquiry outputs are read and dropped.
        for (int i = 0; i < numDatasets(); ++i) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, cols = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &cols, &type);
            out.push_back(name);
        }
        return out;
    }
    bool has(const std::string& name) { return datasetIndex(name) >= 0; }

    // Kept beside m_df so tests can assert on record fields such as openType, dimension, numParts,
    // numStates, coordVar and varRole.
    vdm_TecplotLib* m_lib = nullptr;
};

// A file of variables X, Y, Z and the results named, one brick of 8 nodes.
File Brick(std::vector<std::string> results = {"P"}, int version = 112)
{
    File f;
    f.version = version;
    f.vars = {"X", "Y", "Z"};
    for (const auto& r : results)
        f.vars.push_back(r);
    Zone z;
    z.name = "block";
    // Zone type 5 is the brick kind; the tests expect it read as VIS_SHAPE_HEX with 8 nodes.
    z.type = 5;
    z.points = 8;
    z.elems = 1;
    // Corner coordinates of the unit cube. Point 7 (index 6) is (1, 1, 1), which coords(7) checks.
    z.values = {{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
    // Result r gets 10r+1 to 10r+8 over the eight points. P alone (r 0) is 1 to 8; with U, V, W
    // the values are 1..8, 11..18 and 21..28, so node 2's velocity is (2, 12, 22).
    for (std::size_t r = 0; r < results.size(); ++r)
        z.values.push_back({10. * r + 1, 10. * r + 2, 10. * r + 3, 10. * r + 4, 10. * r + 5, 10. * r + 6,
                            10. * r + 7, 10. * r + 8});
    // From version 105 on, the connectivity is written zero-based and before that one-based.
    // Either way the tests expect element nodes 1 to 8.
    z.conn = version >= 105 ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8};
    f.zones.push_back(z);
    return f;
}

// An ordered zone of I x J x K points at unit spacing with a result P = point number.
Zone Ordered(const std::string& name, int I, int J, int K, int nvars = 4)
{
    Zone z;
    z.name = name;
    z.I = I, z.J = J, z.K = K;
    // One array per variable. With nvars 3 the zone has coordinates and no result.
    z.values.assign(static_cast<std::size_t>(nvars), {});
    for (int k = 0; k < K; ++k)
        for (int j = 0; j < J; ++j)
            for (int i = 0; i < I; ++i) {
                z.values[0].push_back(i);
                z.values[1].push_back(j);
                z.values[2].push_back(k);
                for (int v = 3; v < nvars; ++v)
                    z.values[static_cast<std::size_t>(v)].push_back(1 + i + I * (j + J * k) + 100 * (v - 3));
            }
    return z;
}

TEST_F(TecplotLib, TheHeadDecidesWhatIsRead)
{
    const struct
    {
        const char* what;
        std::string bytes;
        int code;
        const char* detail;
    } cases[] = {
        {"text file", "TITLE = \"x\"\nVARIABLES = X Y\n", 12, ""},
        {"version 110", Brick({"P"}, 110).bytes(), 12, "Unsupported version= V110"},
        {"version 113", [] { File f = Brick(); f.version = 113; return f.bytes(); }(), 12, "Unsupported version= V113"},
        {"version 70", Brick({"P"}, 70).bytes(), 12, "Unsupported version= V70 "},
        {"byte order", [] { std::string b = Brick().bytes(); b[8] = 2; return b; }(), 12, ""},
        {"empty", "", 12, ""},
    };
    // Each refused head must fail with code 12, report under vdm_TecplotLib_Open with its detail
    // and leave openType at 0, i.e. the library closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openBytes(c.bytes), c.code);
        EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|" + std::to_string(c.code) + "|" + c.detail + "\n");
        EXPECT_EQ(m_lib->openType, 0);
    }
    // Accepted versions, each read in every layout the writer has for it. Form 0 is native, form 1
    // swapped bytes and form 2 point packing, which is tried only up to version 111. All forms
    // must give the same eight-node brick.
    for (int version : {75, 100, 101, 102, 105, 107, 108, 111, 112}) {
        SCOPED_TRACE(version);
        for (int form = 0; form < (version <= 111 ? 3 : 2); ++form) {
            File f = Brick({"P"}, version);
            f.swap = form == 1;
            f.zones[0].pack = form == 2 ? 1 : 0; // point packing, before version 112
            ASSERT_EQ(open(f), 0) << reportText();
            EXPECT_EQ(entities(1), 8);
            EXPECT_EQ(entities(4), 1);
            EXPECT_EQ(shape(1), VIS_SHAPE_HEX);
            EXPECT_EQ(nodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(coords(7), (std::vector<double>{1, 1, 1}));
            // Result P is published as dataset PRES.N with one value per node.
            EXPECT_EQ(values<float>("PRES.N"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(reportText(), "");
        }
    }
}

TEST_F(TecplotLib, VariableRolesAndTheDimension)
{
    File f = Brick();
    f.vars = {"P", "T"};
    f.zones[0].values.resize(2);
    // Variables P and T give no coordinate, so the open fails with code 8. The next case, with no
    // variables at all, gets its own detail.
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|No node coordinates found\n");
    f.vars.clear();
    f.zones[0].values.clear();
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|No variables found\n");

    // x and y only: two-dimensional; "X Velocity" is a result, "X (m)" a coordinate.
    File g;
    g.vars = {"x", "y", "P"};
    // A 3 x 2 x 1 plane with x, y and a result: six points and no z variable.
    g.zones.push_back(Ordered("plane", 3, 2, 1, 3));
    g.zones[0].values[2] = {101, 102, 103, 104, 105, 106};
    ASSERT_EQ(open(g), 0) << reportText();
    // Only two coordinate variables make the dimension 2.
    EXPECT_EQ(m_lib->dimension, 2);
    // Renamed so that a unit suffix still marks a coordinate while "X Velocity" becomes a result.
    g.vars = {"X (m)", "Y", "X Velocity"};
    ASSERT_EQ(open(g), 0) << reportText();
    EXPECT_EQ(m_lib->dimension, 2);
    EXPECT_EQ(m_lib->coordVar[0], 0);
    EXPECT_EQ(m_lib->varRole[2], VDM_TECPLOT_ROLE_RESULT);
    // No z variable gives no displacement dataset.
    EXPECT_EQ(values<float>("D.N").size(), 0u);
    const std::vector<float> vel = values<float>("V.N");
    // The single "X Velocity" result becomes a three-component vector on 6 points: 18 values.
    // Point 5 (index 4) holds 105 in component 1 and 0 in the components no variable supplies.
    ASSERT_EQ(vel.size(), 18u);
    EXPECT_EQ(vel[3 * 4], 105); // point 5 of the plane, component 1
    EXPECT_EQ(vel[3 * 4 + 1], 0);
}

TEST_F(TecplotLib, OrderedZonesGiveLinesQuadrilateralsAndHexahedra)
{
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    f.zones.push_back(Ordered("quads", 3, 2, 1));
    ASSERT_EQ(open(f), 0) << reportText();
    EXPECT_EQ(entities(1), 6);
    ASSERT_EQ(entities(4), 2);
    // 3 x 2 points make 2 quads. Element 1 uses i 0..1 on rows j 0 and 1: points 1, 2, then 1 + 0
    // + 3 = 4 and 5, in the order 1, 2, 5, 4.
    EXPECT_EQ(nodes(1), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(nodes(2), (std::vector<int>{2, 3, 6, 5}));
    // The zone is replaced by 4 points in a row, which give 3 line elements; the third joins
    // points 3 and 4.
    f.zones[0] = Ordered("line", 4, 1, 1);
    ASSERT_EQ(open(f), 0) << reportText();
    ASSERT_EQ(entities(4), 3);
    EXPECT_EQ(shape(3), VIS_SHAPE_LINE);
    EXPECT_EQ(nodes(3), (std::vector<int>{3, 4}));
    // A row of points in three layers (J 1, K 3) is still one row of lines.
    f.zones[0] = Ordered("row", 3, 1, 3);
    ASSERT_EQ(open(f), 0) << reportText();
    EXPECT_EQ(entities(4), 2);
    // 3 x 3 x 2 points make 2 x 2 x 1 = 4 hexahedra. Element 4 starts at i 1, j 1: base 1 + 1 + 3
    // = 5, giving 5, 6, 9, 8 and, one layer up (+9), 14, 15, 18, 17.
    f.zones[0] = Ordered("hexa", 3, 3, 2);
    ASSERT_EQ(open(f), 0) << reportText();
    ASSERT_EQ(entities(4), 4);
    EXPECT_EQ(shape(4), VIS_SHAPE_HEX);
    EXPECT_EQ(nodes(4), (std::vector<int>{5, 6, 9, 8, 14, 15, 18, 17}));
}

TEST_F(TecplotLib, ZonesNamePartsAndBoundaryConditions)
{
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    // Node and element counts per zone: fluid 4 and 1, wall 6 and 2, fluid 4 and 1. That makes 4
    // elements, and the two zones named fluid share part 1, so there are 2 parts.
    f.zones = {Ordered("fluid", 2, 2, 1), Ordered("wall", 3, 2, 1), Ordered("fluid", 2, 2, 1)};
    f.zones[1].aux = {{"Common.BoundaryCondition", "wall"}};
    f.zones[2].aux = {{"Common.BoundaryCondition", "outlet"}};
    ASSERT_EQ(open(f), 0) << reportText();
    EXPECT_EQ(entities(4), 4);
    EXPECT_EQ(m_lib->numParts, 2);
    // The association types as the connect indexes them: part 3, feature type 0, feature spec 12.
    const int part = 3, featype = 0, feaspec = 12;
    EXPECT_EQ(assoc(part, 1), 1);
    EXPECT_EQ(assoc(part, 2), 2);
    EXPECT_EQ(assoc(part, 3), 2);
    EXPECT_EQ(assoc(part, 4), 1);
    // The wall zone's element carries feature type 14 and spec 3. The outlet zone's element must
    // not get the wall's type.
    EXPECT_EQ(assoc(featype, 2), 14);
    EXPECT_EQ(assoc(feaspec, 2), 3);
    EXPECT_NE(assoc(featype, 4), 14);
    char name[128] = "";
    vis_ConnectPartName(connect(), 2, name);
    EXPECT_STREQ(name, "wall");
    // Nodes of the zones follow one another: the third zone's first element on nodes 11...
    EXPECT_EQ(nodes(4), (std::vector<int>{11, 12, 14, 13}));
    // P restarts at 1 in each zone because Ordered numbers points per zone.
    EXPECT_EQ(values<float>("PRES.N"), (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4}));
}

TEST_F(TecplotLib, ZonesSharingAConnectivityAreStates)
{
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    // Ten zones at times 0, 0.5, ...; P is offset by 1000 per zone so each state is recognisable.
    for (int z = 0; z < 10; ++z) {
        Zone zone = Ordered("flow", 2, 2, 1);
        zone.time = 0.5 * z;
        for (double& p : zone.values[3])
            p += 1000 * z;
        if (z > 0) {
            zone.shareConn = 0;
            // Zones 1 to 9 share zone 0's connectivity and its X, Y, Z (entry -1: P is the zone's
            // own). The coordinate arrays are emptied to match.
            zone.shared = {0, 0, 0, -1};
            zone.values.resize(4);
            zone.values[0].clear(), zone.values[1].clear(), zone.values[2].clear();
        }
        f.zones.push_back(zone);
    }
    ASSERT_EQ(open(f), 0) << reportText();
    // The sharing zones become ten states of one mesh: 4 nodes and 1 element, not 40 and 10.
    EXPECT_EQ(m_lib->numStates, 10);
    EXPECT_EQ(entities(1), 4);
    EXPECT_EQ(entities(4), 1);
    // State 4 is zone index 3, so P is 1..4 plus 3000.
    EXPECT_EQ(values<float>("PRES.N:4"), (std::vector<float>{3001, 3002, 3003, 3004}));
    EXPECT_EQ(values<float>("PRES.N:1"), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(attribute("PRES.N:4", "Title"), "title");

    // One zone sharing zone 1, two sharing zone 2: groups of different sizes.
    f.zones.resize(5);
    f.zones[2] = Ordered("other", 2, 2, 1);
    f.zones[3].shareConn = 2, f.zones[3].shared = {2, 2, 2, -1};
    f.zones[4].shareConn = 2, f.zones[4].shared = {2, 2, 2, -1};
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|Unsupported connectivity sharing\n");
    // A zone sharing a later zone's connectivity or variables.
    f.zones.resize(2);
    f.zones[1] = Ordered("flow", 2, 2, 1);
    // Zone 0 pointing at zone 1's connectivity points forward and is refused as improper.
    f.zones[0].shareConn = 1;
    f.zones[0].shared.clear();
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|Improper connectivity sharing\n");
    f.zones[0].shareConn = -1;
    // The same forward reference, this time for variable P alone, names the zone in the report.
    f.zones[0].shared = {-1, -1, -1, 1};
    f.zones[0].values[3].clear();
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|Improper variable sharing, zone= flow\n");
}

TEST_F(TecplotLib, PassiveSharedAndMixedFormatVariables)
{
    // Zone 1: X double, Y float, Z short, P long, Q byte; zone 2 shares X and Y of zone 1,
    // has Z passive, P its own and Q passive.
    File f;
    f.vars = {"X", "Y", "Z", "P", "Q"};
    Zone a = Ordered("a", 3, 2, 1, 5);
    // Format codes per variable, read with the comment above: 1 float, 2 double, 3 long, 4 short,
    // 5 byte.
    a.formats = {2, 1, 4, 3, 5};
    for (double& q : a.values[4])
        q = 250;
    // -7 and 70000 check that the long format keeps sign and values beyond the short range.
    a.values[3] = {-7, 70000, 3, 4, 5, 6};
    Zone b = Ordered("b", 3, 2, 1, 5);
    b.formats = {1, 1, 1, 2, 1};
    // Zone b takes X and Y from zone 0, reads Z and Q as passive and keeps its own P.
    b.shared = {0, 0, -1, -1, -1};
    b.passive = {0, 0, 1, 0, 1};
    b.values = {{}, {}, {}, {0.25, 0.5, 0.75, 1, 1.25, 1.5}, {}};
    f.zones = {a, b};
    // Bit 0 of form selects point packing (written as version 111), and forms 2 and 3 swap bytes,
    // so all four layouts must give identical values.
    for (int form = 0; form < 4; ++form) {
        const bool point = form & 1;
        SCOPED_TRACE(form);
        f.version = point ? 111 : 112;
        f.swap = form >= 2;
        f.zones[0].pack = f.zones[1].pack = point ? 1 : 0;
        // VDM_TECPLOTLIB_OPT_DOUBLERESULTS is why the results are read back as doubles.
        ASSERT_EQ(open(f, VDM_TECPLOTLIB_OPT_DOUBLERESULTS), 0) << reportText();
        EXPECT_EQ(entities(1), 12);
        // Node 8 is zone b's second point, index 1. It takes zone a's X and Y, (1, 0), and its
        // passive Z is 0.
        EXPECT_EQ(coords(8), (std::vector<double>{1, 0, 0})); // zone b's second point: zone a's X, Y
        const std::vector<double> p = values<double>("PRES.N");
        EXPECT_EQ(p, (std::vector<double>{-7, 70000, 3, 4, 5, 6, 0.25, 0.5, 0.75, 1, 1.25, 1.5}));
        const std::vector<double> q = values<double>("UNKNOWN.[Q].N");
        // Passive Q reads as 0 over zone b's six nodes, after zone a's 250s.
        EXPECT_EQ(q, (std::vector<double>{250, 250, 250, 250, 250, 250, 0, 0, 0, 0, 0, 0}));
    }
    // Point records longer than the read buffer (3000 doubles a point).
    File wide;
    wide.version = 111;
    wide.vars = {"X", "Y", "Z", "P"};
    // resize pads the list to 3000 variables with the name "v". Every variable is double, so one
    // point record is 24000 bytes.
    wide.vars.resize(3000, "v");
    Zone w = Ordered("wide", 2, 1, 1, 3000);
    w.pack = 1;
    w.formats.assign(3000, 2);
    wide.zones = {w};
    ASSERT_EQ(open(wide), 0) << reportText();
    EXPECT_EQ(coords(2), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(values<float>("PRES.N"), (std::vector<float>{1, 2}));
    // Shared variables of another packing.
    f.zones[1].pack = 0;
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(),
              "vdm_TecplotLib_Open|8|Unsupported different packing strategies in shared variables\n");
}

TEST_F(TecplotLib, ResultNamesMakeQuantities)
{
    File f = Brick({"U", "V", "W", "P", "Turbulence Kinetic"});
    ASSERT_EQ(open(f), 0) << reportText();
    const std::vector<std::string> all = names();
    const std::vector<float> vel = values<float>("V.N");
    // U, V and W form one velocity vector: 8 nodes x 3 components.
    ASSERT_EQ(vel.size(), 24u);
    EXPECT_EQ(vel[3], 2);
    EXPECT_EQ(vel[4], 12);
    EXPECT_EQ(vel[5], 22);
    EXPECT_TRUE(has("PRES.N"));
    // Either spelling of the unknown type's name is accepted; the failure message prints every
    // dataset name.
    EXPECT_TRUE(has("UNKNOWN.[Turbulence_Kinetic].N") || has("Unknown.[Turbulence_Kinetic].N"))
        << ::testing::PrintToString(all);
    int phase = 0;
    // Integer 1 and string 2 of the interface are read after the open. The progress string names
    // the file's last variable, Turbulence Kinetic.
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, 3);
    char text[VDM_TECPLOTLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "Variable= Turbulence Kinetic");

    const struct
    {
        const char* name;
        int rtype, numComp, comp;
        const char* extra;
        int section;
    } rows[] = {
        {"U", 4, 3, 1, "", 0},           {"W(m/s)", 4, 3, 3, "", 0},     {"RHO-V", 33, 3, 2, "", 0},
        {"Z Rotation", 1, 6, 6, "", 0},  {"E", 100, 1, 1, "Total", 0},   {"Mach", 11, 1, 1, "", 0},
        {"Pressure", 19, 1, 1, "", 0},   {"X Velocity", 4, 3, 1, "", 0}, {"Turbulence Kinetic", 28, 1, 1, "Turbulence_Kinetic", 0},
        {"Y Something Else", 28, 3, 2, "Something_Else", 0},            {"p", 28, 1, 1, "p", 0},
        {"Dataset: PRES.N 1 1 0", 19, 1, 1, "", 0},                      {"StressXX Section Top", 35, 6, 1, "", -2},
        {"StressYZ Section 3", 35, 6, 5, "", 3},                     {"Stress QQ", 28, 1, 1, "Stress_QQ", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        int rtype = -1, numComp = -1, comp = -1, section = -9;
        char extra[VDM_TECPLOTLIB_NAME];
        // Parses a variable name into result type, component count, component, leftover text and
        // section. Per the table: "W(m/s)" is component 3 of 3; an unmatched name gets type 28
        // with spaces turned into underscores ("Stress QQ" to "Stress_QQ"); "StressYZ Section 3"
        // is component 5 of 6 in section 3; "Section Top" gives section -2.
        vdm_TecplotLib_VarType(r.name, &rtype, &numComp, &comp, extra, &section);
        EXPECT_EQ(rtype, r.rtype);
        EXPECT_EQ(numComp, r.numComp);
        EXPECT_EQ(comp, r.comp);
        EXPECT_STREQ(extra, r.extra);
        EXPECT_EQ(section, r.section);
    }
}

TEST_F(TecplotLib, ParentZonesLendTheirNodes)
{
    File f;
    f.version = 112;
    f.vars = {"X", "Y", "Z", "P"};
    // The parent is a 3 x 3 plane: 9 nodes and 4 quads.
    Zone parent = Ordered("parent", 3, 3, 1);
    // A child triangle zone on parent points 5, 6, 9 (listed in another order).
    Zone child;
    child.name = "child";
    child.type = 2;
    child.parent = 0;
    child.points = 3;
    child.elems = 1;
    // The child's points (2,2), (1,1) and (1,2) are parent points 1 + i + 3j: 9, 5 and 8. The -0.0
    // must match the parent's 0.
    child.values = {{2, 1, 1}, {2, 1, 2}, {-0.0, 0, 0}, {7, 8, 9}}; // -0 is at 0
    // Zero-based child points 1, 2, 0 map to parent nodes 5, 8, 9, which nodes(5) checks. The
    // child adds an element and no node, so there are 9 nodes and 5 elements.
    child.conn = {1, 2, 0};
    f.zones = {parent, child};
    ASSERT_EQ(open(f), 0) << reportText();
    EXPECT_EQ(entities(1), 9);
    ASSERT_EQ(entities(4), 5);
    EXPECT_EQ(nodes(5), (std::vector<int>{5, 8, 9}));
    // The child's node values land on the parent's nodes in the child's state.
    const std::vector<float> p = values<float>("PRES.N");
    ASSERT_EQ(p.size(), 9u);
    // The child's P values 7, 8, 9 sit on its points 0, 1, 2, which are parent nodes 9, 5, 8, i.e.
    // indices 8, 4, 7.
    EXPECT_EQ(p[8], 7);
    EXPECT_EQ(p[4], 8);
    EXPECT_EQ(p[7], 9);
    // A point of the child off the parent's nodes.
    f.zones[1].values[0][1] = 1.5;
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|Child coordinate not found in parent zone\n");
    f.zones[1].values[0][1] = 1;
    // A child whose parent comes later finds no tree.
    std::swap(f.zones[0], f.zones[1]);
    f.zones[0].parent = 1;
    f.zones[1].parent = -1;
    EXPECT_EQ(open(f), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|8|Child coordinate not found in parent zone\n");
}

// A polyhedron zone of n cubes in a row (faces with left and right cells) or its polygon
// counterpart, the n squares of a strip.
Zone FaceZone(int n, bool polyhedron)
{
    Zone z;
    z.name = "poly";
    // Zone type 7 is the polyhedron zone and 6 the polygon zone.
    z.type = polyhedron ? 7 : 6;
    z.elems = n;
    std::vector<int> offsets{0}, nodes, left, right;
    // Appends one face: its nodes, the running end offset, and its left and right cells
    // (zero-based, -1 for none).
    auto face = [&](std::vector<int> f, int l, int r) {
        nodes.insert(nodes.end(), f.begin(), f.end());
        offsets.push_back(static_cast<int>(nodes.size()));
        left.push_back(l);
        right.push_back(r);
    };
    if (polyhedron) {
        // Points (i, j, k) with i 0..n, j, k 0..1: number i + (n + 1) (j + 2 k).
        auto p = [&](int i, int j, int k) { return i + (n + 1) * (j + 2 * k); };
        // 4 (n + 1) points: two in j times two in k for each i. P is the zero-based point number.
        z.points = 4 * (n + 1);
        z.values.assign(4, {});
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i <= n; ++i) {
                    z.values[0].push_back(i);
                    z.values[1].push_back(j);
                    z.values[2].push_back(k);
                    z.values[3].push_back(p(i, j, k));
                }
        // Normals (right-hand rule) point to the left cell; -1 outside.
        for (int i = 0; i <= n; ++i)
            face({p(i, 0, 0), p(i, 1, 0), p(i, 1, 1), p(i, 0, 1)}, i < n ? i : -1, i > 0 ? i - 1 : -1);
        // Four side faces per cube, with the cube on their left and nothing outside. With the
        // cross faces this gives 5n + 1 faces: 16 for n 3, 11 for n 2.
        for (int i = 0; i < n; ++i) {
            face({p(i, 0, 0), p(i, 0, 1), p(i + 1, 0, 1), p(i + 1, 0, 0)}, i, -1);
            face({p(i, 1, 0), p(i + 1, 1, 0), p(i + 1, 1, 1), p(i, 1, 1)}, i, -1);
            face({p(i, 0, 0), p(i + 1, 0, 0), p(i + 1, 1, 0), p(i, 1, 0)}, i, -1);
            face({p(i, 0, 1), p(i, 1, 1), p(i + 1, 1, 1), p(i + 1, 0, 1)}, i, -1);
        }
        // Only the polyhedron zone carries face offsets. Polygon faces always have 2 nodes.
        z.conn = offsets;
    } else {
        auto p = [&](int i, int j) { return i + (n + 1) * j; };
        z.points = 2 * (n + 1);
        z.values.assign(4, {});
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= n; ++i) {
                z.values[0].push_back(i);
                z.values[1].push_back(j);
                z.values[2].push_back(0);
                z.values[3].push_back(p(i, j));
            }
        for (int i = 0; i <= n; ++i)
            face({p(i, 0), p(i, 1)}, i < n ? i : -1, i > 0 ? i - 1 : -1);
        for (int i = 0; i < n; ++i) {
            face({p(i + 1, 0), p(i, 0)}, i, -1);
            face({p(i, 1), p(i + 1, 1)}, i, -1);
        }
    }
    // The conn layout is offsets (polyhedron only), then face nodes, then left cells, then right
    // cells. The tests below cut it apart on these counts.
    z.faces = static_cast<int>(left.size());
    z.faceNodes = static_cast<int>(nodes.size());
    z.conn.insert(z.conn.end(), nodes.begin(), nodes.end());
    z.conn.insert(z.conn.end(), left.begin(), left.end());
    z.conn.insert(z.conn.end(), right.begin(), right.end());
    return z;
}

bool Complete(const std::vector<int>& list)
{
    // True only for a non-empty list whose every node is a valid 1-based number.
    for (int n : list)
        if (n < 1)
            return false;
    return !list.empty();
}

TEST_F(TecplotLib, FaceBasedZonesAreAssembledFromTheirFaces)
{
    for (bool polyhedron : {true, false}) {
        SCOPED_TRACE(polyhedron);
        File f;
        f.vars = {"X", "Y", "Z", "P"};
        f.zones = {FaceZone(3, polyhedron)};
        ASSERT_EQ(open(f), 0) << reportText();
        ASSERT_EQ(entities(4), 3);
        EXPECT_EQ(shape(2), polyhedron ? VIS_SHAPE_POLYHEDRON : VIS_SHAPE_POLYGON);
        // The expected node-list lengths of an unshaped cell: 30 for the polyhedron and 5 for the
        // polygon.
        EXPECT_EQ(nodes(2).size(), polyhedron ? 30u : 5u);
        EXPECT_TRUE(Complete(nodes(2)));
        // With VDM_TECPLOTLIB_OPT_POLYSHAPES, six-faced cells become hexahedra and four-sided
        // polygons quadrilaterals.
        ASSERT_EQ(open(f, VDM_TECPLOTLIB_OPT_POLYSHAPES), 0) << reportText();
        EXPECT_EQ(shape(2), polyhedron ? VIS_SHAPE_HEX : VIS_SHAPE_QUAD);
        EXPECT_TRUE(Complete(nodes(2)));
        std::vector<int> sorted = nodes(2);
        std::sort(sorted.begin(), sorted.end());
        // Cell 2 is i 1. Its points are i 1..2, i.e. zero-based 1, 2, 5, 6 (and 9, 10, 13, 14 for
        // the upper layer of the polyhedron), which become 1-based 2, 3, 6, 7 (10, 11, 14, 15).
        EXPECT_EQ(sorted, polyhedron ? (std::vector<int>{2, 3, 6, 7, 10, 11, 14, 15}) : (std::vector<int>{2, 3, 6, 7}));
    }
    // A seventh face on the first cube keeps the zone polyhedral.
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    Zone z = FaceZone(2, true);
    const int nf = z.faces;
    // conn is split on its layout: nf + 1 offsets, faceNodes nodes, then nf left and nf right
    // cells.
    std::vector<int> offsets(z.conn.begin(), z.conn.begin() + nf + 1);
    std::vector<int> nodes(z.conn.begin() + nf + 1, z.conn.begin() + nf + 1 + z.faceNodes);
    std::vector<int> left(z.conn.begin() + nf + 1 + z.faceNodes, z.conn.begin() + nf + 1 + z.faceNodes + nf);
    std::vector<int> right(z.conn.end() - nf, z.conn.end());
    // A triangle on zero-based points 0, 1, 4, added to cell 0 with no right cell.
    nodes.insert(nodes.end(), {0, 1, 4});
    offsets.push_back(static_cast<int>(nodes.size()));
    left.push_back(0);
    right.push_back(-1);
    z.faces = nf + 1;
    z.faceNodes = static_cast<int>(nodes.size());
    z.conn = offsets;
    for (const auto* part : {&nodes, &left, &right})
        z.conn.insert(z.conn.end(), part->begin(), part->end());
    f.zones = {z};
    ASSERT_EQ(open(f, VDM_TECPLOTLIB_OPT_POLYSHAPES), 0) << reportText();
    // Even with POLYSHAPES, the zone is still read as polyhedra, as the check on cell 2 shows.
    EXPECT_EQ(shape(2), VIS_SHAPE_POLYHEDRON);
}

TEST_F(TecplotLib, HostileCountsAndConnectionsFailClearly)
{
    const struct
    {
        const char* what;
        // A null change marks the header-only case handled apart in the loop.
        void (*change)(File&);
        const char* report;
    } cases[] = {
        {"huge IMax",
         [](File& f) {
             Zone z;
             z.name = "big";
             z.I = z.J = z.K = 2000000000;
             f.zones[0] = z;
         },
         "vdm_TecplotLib_Open|12|Improper zone size, zone= big\n"},
        {"negative points", [](File& f) { f.zones[0].points = -5; },
         "vdm_TecplotLib_Open|12|Improper zone size, zone= block\n"},
        {"huge elements", [](File& f) { f.zones[0].elems = 2000000000; },
         "vdm_TecplotLib_Open|12|Improper zone size, zone= block\n"},
        {"node beyond the zone", [](File& f) { f.zones[0].conn[5] = 8; },
         "vdm_TecplotLib_Open|8|Undefined element connection, element= 1, index= 6, node= 8\n"},
        {"negative node", [](File& f) { f.zones[0].conn[0] = -1; },
         "vdm_TecplotLib_Open|8|Undefined element connection, element= 1, index= 1, node= -1\n"},
        {"zone type 9", [](File& f) { f.zones[0].type = 9; }, "vdm_TecplotLib_Open|12|Unsupported zone type= 9\n"},
        {"data format 7", [](File& f) { f.zones[0].formats = {1, 1, 7, 1}; },
         "vdm_TecplotLib_Open|12|Unsupported data format= 7, zone= block\n"},
        {"face element", [](File& f) { f.zones[0] = FaceZone(2, true); f.zones[0].conn.back() = 2; },
         "vdm_TecplotLib_Open|8|Undefined face element, face= 11, element= 2\n"},
        {"face node", [](File& f) { f.zones[0] = FaceZone(2, true); f.zones[0].conn[12] = 99; },
         "vdm_TecplotLib_Open|8|Undefined face node, face= 1, node= 99\n"},
        {"zone records beyond the file's size", nullptr, "vdm_TecplotLib_Open|12|Improper zone count= 3\n"},
        {"face offsets", [](File& f) { f.zones[0] = FaceZone(2, true); f.zones[0].conn[3] = 1; },
         "vdm_TecplotLib_Open|8|Improper face offsets, face= 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        File f = Brick();
        // Header-only input: 2000 variables and 50 zone records, cut just after the first
        // occurrence of the eoh bytes, with no data after them.
        if (c.change == nullptr) {
            // Many zone records of many variables and no data section.
            f.vars.resize(2000, "v");
            f.zones.assign(50, Ordered("z", 1, 1, 1));
            std::string bytes = f.bytes();
            const char eoh[] = {0, '\x80', '\xb2', 0x43};
            bytes = bytes.substr(0, bytes.find(std::string(eoh, 4)) + 4);
            EXPECT_EQ(openBytes(bytes), 12);
            EXPECT_EQ(takeReports(), c.report);
            continue;
        }
        c.change(f);
        // Only a nonzero code is required because these cases fail with 12 or 8; the report fixes
        // which.
        EXPECT_NE(open(f), 0);
        EXPECT_EQ(takeReports(), c.report);
        EXPECT_EQ(m_lib->openType, 0);
    }
}

TEST_F(TecplotLib, AFileEndingInsideAZoneKeepsTheZonesBefore)
{
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    f.zones = {Ordered("first", 2, 2, 1), Ordered("second", 3, 3, 1)};
    const std::string whole = f.bytes();
    // Three cuts that fall inside the second zone's data. Each open still succeeds, with a code-0
    // report.
    for (std::size_t cut : {std::size_t{8}, std::size_t{30}, std::size_t{60}})
        ASSERT_EQ(openBytes(whole.substr(0, whole.size() - cut)), 0) << reportText();
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|0|File ends inside the data of zone= second\n"
                             "vdm_TecplotLib_Open|0|File ends inside the data of zone= second\n"
                             "vdm_TecplotLib_Open|0|File ends inside the data of zone= second\n");
    // Only the first zone survives: 4 nodes, 1 element, P 1..4.
    EXPECT_EQ(entities(1), 4);
    EXPECT_EQ(entities(4), 1);
    EXPECT_EQ(values<float>("PRES.N"), (std::vector<float>{1, 2, 3, 4}));
    // Cut inside the first zone's data: nothing to make a model of.
    File one;
    one.vars = f.vars;
    one.zones = {Ordered("only", 3, 3, 1)};
    const std::string single = one.bytes();
    // With the only zone cut, no model remains and the open fails with 8 after the code-0 report.
    EXPECT_EQ(openBytes(single.substr(0, single.size() - 20)), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|0|File ends inside the data of zone= only\n"
                             "vdm_TecplotLib_Open|8|No nodes or elements defined\n");
    // Cut inside the header section: refused.
    EXPECT_EQ(openBytes(whole.substr(0, 100)), 12);
    EXPECT_EQ(takeReports(), "vdm_TecplotLib_Open|12|\n");
}

TEST_F(TecplotLib, TheInterfaceSlots)
{
    const std::string path = write("flow.plt", Brick().bytes());
    // Domain 1 is refused with 8; type 16 on the next line is refused with 2.
    vdm_DataFunOpen(m_df, 1, path.c_str(), VDM_TECPLOTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLibOpen|8|Multiple domains not supported\n");
    vdm_DataFunOpen(m_df, 0, path.c_str(), 16);
    EXPECT_EQ(vdm_DataFunError(m_df), 2);
    EXPECT_EQ(takeReports(), "vdm_TecplotLibOpen|2|type= 16\n");
    close();
    EXPECT_EQ(takeReports(), "");
    ASSERT_EQ(openPath(path), 0) << reportText();
    // On the open library, a second open, SetStatus 2 and SetConnect are each refused with code 8.
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_TECPLOTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    vdm_DataFunSetConnect(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLibOpen|8|Library already open\n"
                             "vdm_TecplotLibSetStatus|8|status= 2\n"
                             "vdm_TecplotLibSetConnect|8|Connect previously set\n");
    std::vector<float> buffer(64);
    // numDatasets() is one past the last index, so the read fails with code 1 and names that
    // index.
    vdm_DataFunReadDataset(m_df, numDatasets(), buffer.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 1);
    EXPECT_EQ(takeReports(), "vdm_TecplotLibReadDataset|1|idst= " + std::to_string(numDatasets()) + "\n");
    const std::vector<int> params = values<int>("PARAMETER.INT.T");
    ASSERT_GE(params.size(), 14u);
    EXPECT_EQ(params[0], 8);
    EXPECT_EQ(params[1], 1);
    EXPECT_EQ(params[13], 23);
    close();
    // The fixture's close has already closed the library, so this close reports 8.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    EXPECT_EQ(takeReports(), "vdm_TecplotLibClose|8|Library not open\n");
    // The same file appended: its datasets join the directory.
    ASSERT_EQ(openPath(path), 0);
    // Registration lets the append find the Tecplot member for the type.
    vdm_TecplotLibPlexRegister();
    const int before = numDatasets();
    // Appending the same file adds its datasets to the directory.
    vdm_DataFunAppend(m_df, path.c_str(), VDM_TECPLOTLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_GT(numDatasets(), before);
    // The member's nodes follow the first file's: its pressure on nodes 9 to 16.
    char name[256];
    std::int64_t length = 0;
    int rows = 0, cols = 0, type = 0;
    vdm_DataFunInqDataset(m_df, numDatasets() - 1, name, &length, &rows, &cols, &type);
    ASSERT_EQ(length, 16);
    std::vector<float> p(16);
    vdm_DataFunReadDataset(m_df, numDatasets() - 1, p.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    // The appended file's last dataset covers 16 nodes: 0 on the library's own 8, then the
    // member's P 1..8 on nodes 9 to 16.
    EXPECT_EQ(p, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The node count of the library itself is unchanged by the append.
    EXPECT_EQ(entities(1), 8); // the library's own nodes
}

TEST_F(TecplotLib, FailedAllocationsLeaveNothingBehind)
{
    // Zones of every kind: ordered with a state sharing it, a child, face-based cells.
    File f;
    f.vars = {"X", "Y", "Z", "P"};
    Zone shared = Ordered("flow", 3, 3, 1);
    shared.shareConn = 0;
    shared.shared = {0, 0, 0, -1};
    shared.values[0].clear(), shared.values[1].clear(), shared.values[2].clear();
    Zone child;
    child.name = "child";
    child.type = 2;
    child.parent = 0;
    child.points = 3;
    child.elems = 1;
    child.values = {{2, 1, 1}, {2, 1, 2}, {0, 0, 0}, {7, 8, 9}};
    child.conn = {1, 2, 0};
    Zone second = Ordered("flow", 3, 3, 1);
    second.shareConn = 2;
    second.shared = {2, 2, 2, -1};
    second.values[0].clear(), second.values[1].clear(), second.values[2].clear();
    // Two sharing groups of two zones each. Equal group sizes are accepted, unlike the 2-and-3
    // case refused above.
    f.zones = {Ordered("flow", 3, 3, 1), shared, Ordered("flow", 3, 3, 1), second};
    const std::string one = write("one.plt", f.bytes());
    f.zones = {Ordered("parent", 3, 3, 1), child, FaceZone(2, true)};
    const std::string two = write("two.plt", f.bytes());
    for (const std::string& path : {one, two})
        for (int options : {0, VDM_TECPLOTLIB_OPT_POLYSHAPES | VDM_TECPLOTLIB_OPT_DOUBLERESULTS}) {
            // The run checks each handle for null and still ends both objects, so it is valid
            // however far it gets. The second lambda clears reports between runs.
            EXPECT_TRUE(forEachAllocationFailure(
                [&] {
                    vdm_TecplotLib* lib = vdm_TecplotLibBegin();
                    if (!lib)
                        return;
                    vdm_DataFun* df = vdm_DataFunBegin();
                    if (df) {
                        vdm_TecplotLibDataFun(lib, df);
                        vdm_DataFunSetOptions(df, options);
                        vdm_DataFunOpen(df, 0, path.c_str(), VDM_TECPLOTLIB_TYPE);
                        // Datasets are read only after a successful open. Errors are fetched and
                        // dropped because only the release of every allocation is under test.
                        if (vdm_DataFunError(df) == 0) {
                            int n = 0;
                            vdm_DataFunGetNumDatasets(df, &n);
                            std::vector<double> buffer(1024);
                            for (int i = 0; i < n; ++i) {
                                vdm_DataFunReadDataset(df, i, buffer.data());
                                vdm_DataFunError(df);
                            }
                            vdm_DataFunClose(df);
                        }
                        vdm_DataFunError(df);
                        vdm_DataFunEnd(df);
                    }
                    vdm_TecplotLibEnd(lib);
                },
                [&] { clearReports(); }));
        }
    clearReports();
}

// ------------------------------------------------------------------ the test data

TEST_F(TecplotLib, RealFilesHoldWhatTheirZonesDescribe)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/tecplot/";
    const struct
    {
        const char* name;
        int version, zones, nodes, elems;
        const char* result; // the result dataset of the fourth variable
    } samples[] = {
        {"point_febrick_3d_02.plt", 102, 1, 125, 64, nullptr},
        {"NASA_Blended_Wing.plt", 112, 1, 17744, 35484, nullptr},
        {"mach_0.1.plt", 112, 6, 28769, 56906, "PRES.E"},
    };
    // Without the first sample file the test is skipped rather than failed.
    if (KitTestReadFile(dir + samples[0].name).empty())
        GTEST_SKIP() << "no test data in " << dir;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.name);
        // The file is parsed by the test's own reader, so the expected values do not come from the
        // library under test.
        const tecplottest::Sample file = tecplottest::Parse(KitTestReadFile(dir + s.name));
        ASSERT_EQ(file.version, s.version);
        ASSERT_EQ(static_cast<int>(file.zones.size()), s.zones);
        ASSERT_EQ(openPath(dir + s.name), 0) << reportText();
        EXPECT_EQ(reportText(), "");
        EXPECT_EQ(entities(1), s.nodes);
        EXPECT_EQ(entities(4), s.elems);
        EXPECT_EQ(m_lib->numParts, s.zones);
        // Unless a dataset name is given, the fourth variable is expected as an unknown-type
        // dataset.
        const std::string result = s.result ? s.result : "UNKNOWN.[" + file.vars[3] + "].N";
        std::vector<float> values = this->values<float>(result);
        // If that name is not found, any dataset whose name contains the variable's name is used.
        if (values.empty()) // the unknown type's name spelled by the kit
            for (const std::string& n : names())
                if (n.find(file.vars[3]) != std::string::npos)
                    values = this->values<float>(n);
        int node = 0, elem = 0;
        for (const tecplottest::SampleZone& z : file.zones) {
            SCOPED_TRACE(z.name);
            // Brick zones have 8 nodes per element, all others 3.
            ASSERT_EQ(static_cast<int>(z.conn.size()), z.elems * (z.type == 5 ? 8 : 3));
            // The first, middle and last point of each zone are checked at the zone's node offset
            // in the model.
            for (const int k : {0, z.points / 2, z.points - 1}) {
                const std::vector<double> x = coords(node + k + 1);
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(static_cast<float>(x[static_cast<std::size_t>(a)]), z.values[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)]);
            }
            for (const int e : {0, z.elems / 2, z.elems - 1}) {
                const std::vector<int> n = nodes(elem + e + 1);
                const int npe = z.type == 5 ? 8 : 3;
                ASSERT_EQ(static_cast<int>(n.size()), npe);
                for (int a = 0; a < npe; ++a)
                    EXPECT_EQ(n[static_cast<std::size_t>(a)], node + z.conn[static_cast<std::size_t>(e * npe + a)] + (file.version >= 105 ? 1 : 0));
            }
            // Location 1 of the fourth variable means one value per element. The expected length
            // is then the element total, and otherwise the node total.
            const bool cells = z.loc[3] == 1;
            ASSERT_EQ(values.size(), static_cast<std::size_t>(cells ? s.elems : s.nodes));
            for (const int k : {0, (cells ? z.elems : z.points) - 1}) {
                const int at = (cells ? elem : node) + k;
                EXPECT_EQ(values[static_cast<std::size_t>(at)], z.values[3][static_cast<std::size_t>(k)]);
            }
            // Zones follow one another in the model, so the offsets advance by each zone's points
            // and elements.
            node += z.points;
            elem += z.elems;
        }
    }
}

} // namespace

} // namespace tecplot_library_test
