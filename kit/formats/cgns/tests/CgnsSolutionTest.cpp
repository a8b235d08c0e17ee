// Flow solutions as result datasets: datasets shared across zones, state numbers, names to
// result types, components and their systems, sections, rind planes, moving grids, undefined
// values, and the values read placed on the model's nodes and elements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formats/cgns/vdm_CGNSVLibSource.h"

namespace cgns_solution_test {

namespace {

using namespace cgnstest;

// The value a test writes for vertex or cell n (from 0) of zone z of field f.
double Value(int z, int f, int n)
{
    // Each value packs zone, field and vertex into one number, e.g. Value(2, 1, 3) = 2000 + 100 +
    // 3 = 2103. Values stay distinct while n is below 100 and f below 10.
    return 1000.0 * z + 100.0 * f + n;
}

// The count values for n = 0 .. count - 1, in that order, e.g. Values(1, 0, 3) = {1000, 1001,
// 1002}.
std::vector<double> Values(int z, int f, int count)
{
    std::vector<double> v;
    for (int n = 0; n < count; ++n)
        v.push_back(Value(z, f, n));
    return v;
}

// Adds file builders and source-list lookups to CgnsLibFixture; each test writes a file with
// Writer, opens it and checks the datasets the library lists.
class CgnsSolutionTest : public CgnsLibFixture
{
protected:
    // Zones of 3 x 2 x 2 vertices (12 each, 2 cells) side by side without interfaces; every zone
    // a solution per name at the location, with the fields given (field f holds Value(z, f, n)).
    std::string blocks(const char* name, int zones, const std::vector<std::string>& solutions,
                       const std::vector<std::string>& fields, GridLocation_t location = Vertex, int withSolutions = 99)
    {
        // w is scoped to this function, so it is destroyed before the caller opens the returned
        // path.
        Writer w(path(name));
        const int B = w.base("Base");
        for (int z = 1; z <= zones; ++z) {
            const std::string zone = std::string("Z") + std::to_string(z);
            // Zone z is offset by 4 z in x, so zone 1 sits at x = 4 and zone 2 at x = 8 and no two
            // zones coincide.
            const int Z = w.block(B, zone.c_str(), 3, 2, 2, {4.0 * z, 0, 0});
            // Zones past withSolutions keep their grid but get no solution; the default of 99
            // gives every zone its solutions.
            if (z > withSolutions)
                continue;
            for (const std::string& s : solutions) {
                const int S = w.solution(B, Z, s.c_str(), location);
                for (std::size_t f = 0; f < fields.size(); ++f)
                    w.field(B, Z, S, fields[f].c_str(), Values(z, static_cast<int>(f), location == Vertex ? 12 : 2));
            }
        }
        return path(name);
    }

    vdm_CGNSVLibSource* sources(const std::string& name)
    {
        // A negative index means no such dataset; the pointer then stays null and the name counts
        // as no result.
        const int index = datasetIndex(name);
        void* pointer = nullptr;
        if (index >= 0)
            vdm_LibraryGetUserPtr(m_lib->library, index, &pointer);
        return static_cast<vdm_CGNSVLibSource*>(pointer);
    }

    // The result datasets (those with source lists), by name.
    std::vector<std::string> results()
    {
        std::vector<std::string> names;
        // Keeps datasetNames' order, so the expected name lists below are ordered too.
        for (const std::string& n : datasetNames())
            if (sources(n))
                names.push_back(n);
        return names;
    }
};

TEST_F(CgnsSolutionTest, FieldsOfOneNameAreSharedAcrossZonesAndVectorsAssembled)
{
    ASSERT_EQ(open(blocks("shared.cgns", 2, {"FlowSolution"}, {"Pressure", "VelocityX", "VelocityY", "VelocityZ"})),
              0);
    // Pressure stays a scalar, and the three Velocity components are assembled into one vector
    // dataset, both at state 1.
    EXPECT_EQ(results(), (std::vector<std::string>{"PRES.N:1", "V.N:1"}));
    vdm_CGNSVLibSource* pressure = sources("PRES.N:1");
    vdm_CGNSVLibSource* velocity = sources("V.N:1");
    ASSERT_TRUE(pressure && velocity);
    // One entry per zone and field component: pressure 2 zones x 1, velocity 2 zones x 3.
    EXPECT_EQ(pressure->count, 2);
    EXPECT_EQ(velocity->count, 6);
    int numcomp = 0, state = 0, a = -1, b = -1;
    // The source list answers vis_StateInq: 3 components at state 1.
    vis_StateInq(velocity, &numcomp, &state, &a, &b);
    EXPECT_EQ((std::vector<int>{numcomp, state, a, b}), (std::vector<int>{3, 1, 0, 0}));
    // Zone, solution, field and component of every entry, in the order added.
    const int expected[6][4] = {{1, 1, 2, 0}, {1, 1, 3, 1}, {1, 1, 4, 2}, {2, 1, 2, 0}, {2, 1, 3, 1}, {2, 1, 4, 2}};
    vdm_CGNSVLibSourceInitIter(velocity);
    for (int k = 0; k < 6; ++k) {
        vdm_CGNSVLib* library = nullptr;
        int z = 0, s = 0, f = 0, c = 0;
        // Each entry also names the library it came from, here the fixture's own.
        vdm_CGNSVLibSourceNextIter(velocity, &library, &z, &s, &f, &c);
        EXPECT_EQ(library, m_lib);
        EXPECT_EQ((std::vector<int>{z, s, f, c}), std::vector<int>(expected[k], expected[k] + 4));
    }
    // The vector's DataSource is the name of its first component's field.
    EXPECT_EQ(textAttribute("V.N:1", "DataSource"), "VelocityX");
    EXPECT_EQ(textAttribute("V.N:1", "DataType"), "Vector");
    EXPECT_EQ(textAttribute("V.N:1", "Link.Cid"), "(none)");
    EXPECT_EQ(datasetInt("V.N:1", 1), 1);

    // Node n of zone z is zone node index 12 (z - 1) + n + 1: no interfaces merge them.
    const std::vector<double> p = reals("PRES.N:1");
    const std::vector<double> v = reals("V.N:1");
    // 24 = 2 zones x 12 nodes; the vector holds 3 values per node, 72.
    ASSERT_EQ(p.size(), 24u);
    ASSERT_EQ(v.size(), 72u);
    for (int z = 1; z <= 2; ++z)
        for (int n = 0; n < 12; ++n) {
            const std::size_t node = static_cast<std::size_t>(12 * (z - 1) + n);
            EXPECT_EQ(p[node], Value(z, 0, n));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(v[3 * node + static_cast<std::size_t>(c)], Value(z, c + 1, n));
        }
    expectNoReport();
}

TEST_F(CgnsSolutionTest, StateNumbersFromSolutionNames)
{
    // Each case gives the solution names written, the state parameters, the expected dataset names
    // and the expected state mode. "Solution 10 0 0" yields state 10. Names without numbers count
    // up in file order (B is 1). A lone solution is state 1. Offset 5 starts the count at 6.
    // Method 1 with offset 3 maps 10 and 12 to 3 and 5.
    const struct
    {
        const char* file;
        std::vector<std::string> solutions;
        int method, offset;
        std::vector<std::string> names;
        int mode;
    } cases[] = {
        {"tens.cgns", {"Solution 10 0 0", "Solution 20 0 0"}, 0, 0, {"PRES.N:10", "PRES.N:20"}, 2},
        {"named.cgns", {"B", "A"}, 0, 0, {"PRES.N:1", "PRES.N:2"}, 2},
        {"one.cgns", {"Solution 10 0 0"}, 0, 0, {"PRES.N:1"}, 1},
        {"offset.cgns", {"A", "B"}, 0, 5, {"PRES.N:6", "PRES.N:7"}, 2},
        {"first.cgns", {"Solution 10 0 0", "Solution 12 0 0"}, 1, 3, {"PRES.N:3", "PRES.N:5"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = blocks(c.file, 2, c.solutions, {"Pressure"});
        // Each case gets a fresh library on the same data function, so the parameters set next are
        // the ones in force when the file opens.
        vdm_CGNSVLibEnd(m_lib);
        m_lib = vdm_CGNSVLibBegin();
        vdm_CGNSVLibDataFun(m_lib, m_df);
        vdm_DataFunSetParams(m_df, c.method, c.offset, 0, 0);
        ASSERT_EQ(open(file), 0);
        EXPECT_EQ(results(), c.names);
        // Two solutions give mode 2, the single solution mode 1.
        EXPECT_EQ(m_lib->statemode, c.mode);
        // The second solution's values at zone 2's first node.
        const std::vector<double> p = reals(c.names.back());
        ASSERT_EQ(p.size(), 24u);
        // p[12] is zone 2's node 0. blocks writes the same values for every solution name, so it
        // is 2000 in every case.
        EXPECT_EQ(p[12], Value(2, 0, 0));
        // Closed before the next case opens its own file.
        close();
    }
    expectNoReport();
}

TEST_F(CgnsSolutionTest, FieldNamesBecomeResultTypesQualifiersAndComponents)
{
    // By list position: Pressure_TOT is field 0, MyVecX 7, MyVecY 8, StressXX 9, StressXY 10,
    // StressZZ 11, Total Pressure 12 and X 13.
    const std::vector<std::string> fields = {
        "Pressure_TOT", "MyValue", "Density", "EnergyStagnationDensity", "TemperatureStagnation", "Mach",
        "Mach_Number_TOT", "MyVecX", "MyVecY", "StressXX", "StressXY", "StressZZ", "Total Pressure", "X"};
    ASSERT_EQ(open(blocks("names.cgns", 1, {"FlowSolution"}, fields)), 0);
    const struct
    {
        const char* name;
        int rows;
        const char* datatype;
        const char* source;
    } expected[] = {
        {"PRES.[TOT].N:1", 1, "Scalar", "Pressure_TOT"},
        {"UNKNOWN.[MyValue].N:1", 1, "Scalar", "MyValue"},
        {"DENS.N:1", 1, "Scalar", "Density"},
        {"ENERGY_DENSITY.[STAG].N:1", 1, "Scalar", "EnergyStagnationDensity"},
        {"TEMP.[STAG].N:1", 1, "Scalar", "TemperatureStagnation"},
        {"MACH.N:1", 1, "Scalar", "Mach"},
        // The table names Mach_Number without a qualifier: the row's result holds.
        {"MACH.N:1", 1, "Scalar", "Mach"},
        {"UNKNOWN.[MyVec].N:1", 3, "Vector", "MyVecX"},
        {"S.N:1", 6, "Tensor", "StressXX"},
        {"UNKNOWN.[X].N:1", 1, "Scalar", "X"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const int index = datasetIndex(e.name);
        ASSERT_GE(index, 0);
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
        EXPECT_EQ(rows, e.rows);
        // 12 columns: one per vertex of the single zone.
        EXPECT_EQ(columns, 12);
        EXPECT_EQ(type, SYS_FLOAT);
        EXPECT_EQ(textAttribute(e.name, "DataType"), e.datatype);
        EXPECT_EQ(textAttribute(e.name, "DataSource"), e.source);
    }
    // "Total Pressure" is the table's Total_Pressure: the total pressure again.
    EXPECT_EQ(results().size(), 9u);
    // StressXY is component 3 of the stress, StressZZ component 2; MyVecZ is missing: 0.
    const std::vector<double> s = reals("S.N:1");
    // Node 5 of the 6-row tensor starts at 30; StressXX is field 9, so component 0 holds 1905.
    EXPECT_EQ(s[6 * 5 + 0], Value(1, 9, 5));
    EXPECT_EQ(s[6 * 5 + 3], Value(1, 10, 5));
    EXPECT_EQ(s[6 * 5 + 2], Value(1, 11, 5));
    // No StressYY is written, so component 1 stays 0.
    EXPECT_EQ(s[6 * 5 + 1], 0);
    const std::vector<double> vec = reals("UNKNOWN.[MyVec].N:1");
    // Node 4's Y component is MyVecY, field 8: 1804.
    EXPECT_EQ(vec[3 * 4 + 1], Value(1, 8, 4));
    EXPECT_EQ(vec[3 * 4 + 2], 0);
    expectNoReport();
}

TEST_F(CgnsSolutionTest, TrailingTokensSplitIntoComponents)
{
    // The kind depends on the sibling names. X, Y or Z alone gives 1, R with Theta and Z gives 3,
    // R with Theta and Phi gives 2, and X with Theta and R gives 4. So every name of the solution
    // is collected before one is parsed.
    const struct
    {
        const char* name;
        std::vector<std::string> others; // further fields of the solution
        const char* base;
        int ncomp, index, kind;
    } cases[] = {
        {"VelocityX", {}, "Velocity", 3, 0, 1},
        {"VelocityZ", {}, "Velocity", 3, 2, 1},
        {"MomentumTheta", {"MomentumR", "MomentumZ"}, "Momentum", 3, 1, 3},
        {"MomentumR", {"MomentumTheta", "MomentumZ"}, "Momentum", 3, 0, 3},
        {"VX", {"VR"}, "V", 3, 2, 4},
        {"VTheta", {}, "VTheta", 1, 0, 1}, // too short to lose its Theta
        {"FooX", {"FooTheta", "FooR"}, "Foo", 3, 2, 4},
        {"FooR", {"FooTheta", "FooPhi"}, "Foo", 3, 0, 2},
        {"StressXY", {}, "Stress", 6, 3, 1},
        {"StressYX", {}, "Stress", 6, 3, 1},
        {"StressZX", {}, "Stress", 6, 5, 1},
        {"StressThetaTheta", {"StressRR", "StressZZ"}, "Stress", 6, 1, 3},
        {"StressRTheta", {"StressRR", "StressZZ"}, "Stress", 6, 3, 3},
        {"StressRR", {}, "StressRR", 1, 0, 1},      // no component in a cartesian kind
        {"StressXYZ", {}, "StressXYZ", 1, 0, 1},    // three tokens make no component
        {"Pressure", {}, "Pressure", 1, 0, 1},
        {"R", {}, "R", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vsy_IntDict* components = vsy_IntDictBegin();
        vdm_CGNSVLib_CollectComponents(c.name, components);
        for (const std::string& o : c.others)
            vdm_CGNSVLib_CollectComponents(o.c_str(), components);
        // The outputs are preset to -1 and the base is zeroed, so each expectation shows a value
        // the parser wrote.
        char base[VDM_CGNSVLIB_NAME] = {};
        int ncomp = -1, index = -1, kind = -1;
        vdm_CGNSVLib_ParseFieldName(c.name, components, base, &ncomp, &index, &kind);
        EXPECT_STREQ(base, c.base);
        EXPECT_EQ(ncomp, c.ncomp);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(kind, c.kind);
        // A fresh dictionary per case keeps one case's tokens out of the next.
        vsy_IntDictEnd(components);
    }
}

TEST_F(CgnsSolutionTest, CylindricalResultsLinkTheNodesSystems)
{
    ASSERT_EQ(open(blocks("cylindrical.cgns", 2, {"FlowSolution"}, {"MomentumR", "MomentumTheta", "MomentumZ",
                                                                      "Pressure"})),
              0);
    // MomentumR, Theta and Z assemble into the vector P; the pressure stays a scalar.
    EXPECT_EQ(results(), (std::vector<std::string>{"P.N:1", "PRES.N:1"}));
    // 3 here, against 1 for the cartesian velocity of the first test.
    EXPECT_EQ(datasetInt("P.N:1", 1), 3);
    EXPECT_EQ(textAttribute("P.N:1", "Link.Cid"), "DOF.CID.N");
    EXPECT_EQ(textAttribute("PRES.N:1", "Link.Cid"), "(none)");
    // Nodes 1, 12 and 24 (first and last of zone 1, last of zone 2) all carry 3.
    for (int n : {1, 12, 24})
        EXPECT_EQ(nodeAssoc(4, n), 3) << n;
    const std::vector<double> p = reals("P.N:1");
    // Node 13 is zone 2's n = 1; component 1 is MomentumTheta, field 1: 2101.
    EXPECT_EQ(p[3 * 13 + 1], Value(2, 1, 1));
    expectLoadedModel();

    // Spherical and cylindrical results in one file cannot share the nodes' systems.
    EXPECT_EQ(open(blocks("mixed.cgns", 1, {"FlowSolution"},
                          {"MomentumR", "MomentumTheta", "MomentumZ", "VelocityR", "VelocityTheta", "VelocityPhi"})),
              SYS_ERROR_OPERATION);
    // After the failed open, opentype is back to 0.
    expectReport("vdm_CGNSVLibOpen", SYS_ERROR_OPERATION, "Different nodal coordinate systems found");
    EXPECT_EQ(m_lib->opentype, 0);
}

TEST_F(CgnsSolutionTest, CellFieldsAreElementResultsOfTheirSection)
{
    ASSERT_EQ(open(blocks("cells.cgns", 2, {"FlowSolution"}, {"SecTopStress", "Sec2Density", "Density"}, CellCenter)),
              0);
    // A Sec prefix becomes a section qualifier (SecTop gives Section=TOP, Sec2 gives Section=2);
    // Density alone has none.
    EXPECT_EQ(results(), (std::vector<std::string>{"S.[Section=TOP].E:1", "DENS.[Section=2].E:1", "DENS.E:1"}));
    for (const std::string& name : results()) {
        const std::vector<double> v = reals(name);
        // 4 = 2 zones x 2 cells each.
        ASSERT_EQ(v.size(), 4u) << name;
    }
    // Zone 2's cells are elements 3 and 4.
    const std::vector<double> d = reals("DENS.E:1");
    // Elements follow zone order, so zone 1's two cells come first.
    EXPECT_EQ(d, (std::vector<double>{Value(1, 2, 0), Value(1, 2, 1), Value(2, 2, 0), Value(2, 2, 1)}));
    expectNoReport();
}

TEST_F(CgnsSolutionTest, RindPlanesArePassedOver)
{
    {
        Writer w(path("rind.cgns"));
        const int B = w.base("Base");
        const int Z = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        // One rind plane before i = 1 and two after i = 3, one before j = 1: 6 x 3 x 2 values.
        const int S = w.solution(B, Z, "FlowSolution", Vertex, {1, 2, 1, 0, 0, 0});
        std::vector<double> v;
        for (int k = 1; k <= 2; ++k)
            for (int j = 0; j <= 2; ++j)
                for (int i = 0; i <= 5; ++i)
                    v.push_back(100 * i + 10 * j + k);
        w.field(B, Z, S, "Pressure", v);
    }
    ASSERT_EQ(open(path("rind.cgns")), 0);
    const std::vector<double> p = reals("PRES.N:1");
    ASSERT_EQ(p.size(), 12u);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(p[static_cast<std::size_t>((i - 1) + 3 * (j - 1) + 6 * (k - 1))], 100 * i + 10 * j + k);
    expectNoReport();
}

TEST_F(CgnsSolutionTest, UndefinedValuesWhereNoZoneHasAField)
{
    // withSolutions 1 leaves zone 2 without Pressure.
    const std::string file = blocks("partial.cgns", 2, {"FlowSolution"}, {"Pressure"}, Vertex, 1);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Mode 1 gives zone 2's nodes NaN, mode 0 gives them 0.
        vdm_DataFunSetMode(m_df, 1, mode);
        ASSERT_EQ(open(file), 0);
        const std::vector<double> p = reals("PRES.N:1");
        ASSERT_EQ(p.size(), 24u);
        // p[11] is zone 1's last node, 1011.
        EXPECT_EQ(p[11], Value(1, 0, 11));
        if (mode)
            EXPECT_TRUE(std::isnan(p[12]));
        else
            EXPECT_EQ(p[12], 0);
    }
    expectNoReport();
}

TEST_F(CgnsSolutionTest, MovingGridsAndTheTimesOfTheSteps)
{
    std::vector<Point> step2;
    {
        Writer w(path("moving.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        const int b = w.block(B, "B", 3, 2, 2, {4, 0, 0});
        // Two steps at times 0.5 and 1.5.
        w.baseSteps(B, {0.5f, 1.5f});
        for (int i = 0; i < 12; ++i)
            step2.push_back({10.0 + i, 20.0 + i, 30.0 + i});
        // At step 2 zone A's node i moves to (10 + i, 20 + i, 30 + i).
        w.grid(B, a, "Moved2", {3, 2, 2}, step2);
        // Zone A moves at step 2 and has a solution per step; zone B has no solution and stays.
        const int s1 = w.solution(B, a, "First");
        w.field(B, a, s1, "Pressure", Values(1, 0, 12));
        const int s2 = w.solution(B, a, "Second");
        w.field(B, a, s2, "Pressure", Values(1, 1, 12));
        // Zone A's step pointers name one solution and one grid per step; zone B names no solution
        // and its original grid twice.
        w.zoneSteps(B, a, {"First", "Second"}, {"GridCoordinates", "Moved2"});
        w.zoneSteps(B, b, {}, {"GridCoordinates", "GridCoordinates"});
    }
    ASSERT_EQ(open(path("moving.cgns")), 0);
    // A coordinate dataset X precedes each step's pressure.
    EXPECT_EQ(results(), (std::vector<std::string>{"X.N:1", "PRES.N:1", "X.N:2", "PRES.N:2"}));
    EXPECT_EQ(floatAttribute("PRES.N:1", "Time"), 0.5f);
    EXPECT_EQ(floatAttribute("PRES.N:2", "Time"), 1.5f);
    EXPECT_EQ(floatAttribute("X.N:2", "Time"), 1.5f);
    EXPECT_EQ(textAttribute("X.N:2", "DataSource"), "Moved2");
    // Both zones feed the step 2 coordinates, zone B from its unchanged grid.
    EXPECT_EQ(sources("X.N:2")->count, 2);
    const std::vector<double> x2 = reals("X.N:2");
    ASSERT_EQ(x2.size(), 72u);
    for (int n = 0; n < 12; ++n)
        for (int q = 0; q < 3; ++q)
            EXPECT_EQ(x2[static_cast<std::size_t>(3 * n + q)], step2[static_cast<std::size_t>(n)][static_cast<std::size_t>(q)]);
    // Zone B's vertices at their grid's coordinates.
    EXPECT_EQ(x2[3 * 12], 4.0);
    const std::vector<double> x1 = reals("X.N:1");
    // x1[3] is zone A's node 1 x on the original grid, 1.0.
    EXPECT_EQ(x1[3 * 1], 1.0);
    // Step 2's pressure comes from Second (field 1): node 3 holds 1103.
    EXPECT_EQ(reals("PRES.N:2")[3], Value(1, 1, 3));
    expectNoReport();
}

TEST_F(CgnsSolutionTest, ACfdPlusPlusSolutionIsTheFirstStep)
{
    // CFD++ names no solution in its zones' pointers: a zone's only solution is step 1. Any other
    // base's solution without a pointer has no step, hence no time.
    for (const char* base : {"CFD++ run", "Other"}) {
        SCOPED_TRACE(base);
        // "cfd.cgns" for the CFD++ base, "other.cgns" otherwise.
        const std::string file = path(std::string(base[0] == 'C' ? "cfd" : "other") + ".cgns");
        {
            Writer w(file);
            const int B = w.base(base);
            const int Z = w.block(B, "A", 3, 2, 2, {0, 0, 0});
            w.baseSteps(B, {2.5f, 3.5f});
            const int S = w.solution(B, Z, "FlowSolution");
            w.field(B, Z, S, "Pressure", Values(1, 0, 12));
            w.zoneSteps(B, Z, {}, {"GridCoordinates", "GridCoordinates"});
        }
        ASSERT_EQ(open(file), 0);
        const bool cfd = base[0] == 'C';
        // Only the stepped CFD++ solution gets a coordinate dataset X.N:1.
        EXPECT_EQ(results(), cfd ? (std::vector<std::string>{"X.N:1", "PRES.N:1"}) : (std::vector<std::string>{"PRES.N:1"}));
        const float time = floatAttribute("PRES.N:1", "Time");
        if (cfd)
            EXPECT_EQ(time, 2.5f);
        else
            EXPECT_TRUE(std::isnan(time));
        // Node 7 holds 1007 either way.
        EXPECT_EQ(reals("PRES.N:1")[7], Value(1, 0, 7));
    }
    expectNoReport();
}

TEST_F(CgnsSolutionTest, MemoryFailuresWhileResultsAreListedOrReadEndCleanly)
{
    const OpenInProcess here;
    {
        Writer w(path("memory.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        const int b = w.block(B, "B", 3, 2, 2, {4, 0, 0});
        w.baseSteps(B, {0.5f, 1.5f});
        w.grid(B, a, "Moved", {3, 2, 2}, std::vector<Point>(12, Point{1, 2, 3}));
        // The zone's index serves as Value's z, and every field uses f = 0.
        for (int Z : {a, b}) {
            const int s1 = w.solution(B, Z, "Solution 10 0 0");
            for (const char* f : {"Pressure", "MomentumR", "MomentumTheta", "MomentumZ"})
                w.field(B, Z, s1, f, Values(Z, 0, 12));
            const int s2 = w.solution(B, Z, "Cells", CellCenter);
            w.field(B, Z, s2, "SecTopStressXY", Values(Z, 1, 2));
            // Only zone A moves, to "Moved" at step 2; both solutions sit at step 1.
            w.zoneSteps(B, Z, {"Solution 10 0 0", "Cells"}, {"GridCoordinates", Z == a ? "Moved" : "GridCoordinates"});
        }
    }
    auto readAll = [&] {
        for (const std::string& name : datasetNames()) {
            int error = 0;
            // Errors are ignored, so every dataset is tried in turn.
            reals(name, &error);
        }
    };
    for (int mode : {0, 1}) {
        vdm_DataFunSetMode(m_df, 1, mode);
        ASSERT_EQ(open(path("memory.cgns")), 0);
        // One solution at each location: one state.
        EXPECT_EQ(results(), (std::vector<std::string>{"X.N:1", "PRES.N:1", "P.N:1", "X.N:2", "S.[Section=TOP].E:1"}));
        readAll();
        close();
        expectNoReport();
        // The first lambda reads only when open returns 0, and always closes and clears reports,
        // so each run starts from a closed library with no reports.
        EXPECT_TRUE(forEachAllocationFailure(
            [&] {
                if (open(path("memory.cgns")) == 0)
                    readAll();
                close();
                clearReports();
            },
            [] {}));
    }
}

} // namespace

} // namespace cgns_solution_test
