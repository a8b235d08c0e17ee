// The output-database API over fixtures: what an open database hands out, subsets, the upgrade,
// files that are not fixtures, and hostile fixtures.
#include "platform/odbapi/odbApi.h"
#include "platform/os/qpFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace odb_api_tests {

namespace fs = std::filesystem;

namespace {

// Drives the output-database API against text fixtures written into a per-test temporary
// directory. Each test writes a fixture, opens it, and then checks one of two things: what the
// model, results, sets, extensions and subsets hand out, or the exact error text that a bad or
// hostile file produces. The OdbApi fixture gives every test a fresh directory and an initialized
// API in SetUp. TearDown finalizes the API before it removes the directory. The helpers write
// bytes to a named file, read a file back whole, and turn a failed open into its message text.
class OdbApi : public ::testing::Test
{
protected:
    // Runs before each test body: a fresh temporary directory first, then the API initialized, so
    // the body starts with a new API and an empty directory.
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the array must be writable and the
        // directory name is read back from it afterwards.
        char pattern[] = "/tmp/odbapi_test_XXXXXX";
        // A null return means no directory was made; ASSERT_NE then returns from SetUp and gtest
        // does not run the test body, so nothing is written under an unusable path.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Files read by earlier tests are gone; a new file may take the number of one of them.
        qplatform::forgetFilesOpenedForReading();
        // Initialization comes after the directory and the file bookkeeping, so the test body gets
        // an API set up from scratch.
        odb_initializeAPI();
    }

    // Runs after each test body, even one that failed, so the API is always finalized and the
    // directory removed.
    void TearDown() override
    {
        // The API is finalized before the files it opened are removed.
        odb_finalizeAPI();
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, so a directory
        // that cannot be fully removed does not throw out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    // Returns the full path, so callers can pass it straight to openOdb or compare it against the
    // start of an error message.
    std::string write(const std::string& name, const std::string& bytes)
    {
        // Files land in the test's own directory; writing the same name twice, as the loop tests
        // do, replaces the earlier content.
        const std::string path = m_dir + "/" + name;
        // The ofstream is a temporary destroyed at the end of this statement, which flushes and
        // closes the file before the path is returned and opened; binary mode keeps bytes such as
        // "\r\n" and NUL exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string read(const std::string& path)
    {
        // Binary mode plus rdbuf copies the file byte for byte, so a comparison also sees carriage
        // returns; a file that cannot be opened yields an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The text of the exception that opening the file throws ("" when it opens).
    static std::string openFailure(const std::string& path)
    {
        try
        {
            // Only the exception matters here; the returned database reference is not used.
            openOdb(path.c_str());
        }
        catch (const nex_Exception& e)
        {
            // Only nex_Exception is caught; any other exception type leaves this helper and fails
            // the test as an unexpected throw.
            return e.text().cStr();
        }
        return std::string();
    }

    // Set by SetUp to the mkdtemp directory; every fixture path and the cleanup in TearDown derive
    // from it.
    std::string m_dir;
};

// Two instances, sets of both kinds, an assembly set across the instances, two steps, fields at
// several positions with section points, a local system and double precision values.
const char* const MODEL = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
# a comment line
database title="Bracket" version="Stand-in release 1" creation-time="today"
section-category "shell" "S4R, 2 points"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
instance "PART-1-1" space=TWO_D_PLANAR
nodes 5
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0   # trailing comment
elements 1 type=S4R geometry=11 nodes=4 category="shell"
10 1 2 3 4
elements 1 type=T2D2 geometry=3 nodes=2
11 2 5
element-set "_PickedSet2" 1 internal=yes
10
element-set "ALL" 2
11 10
node-set "CORNER" 1
4
section-assignment "_PickedSet2" section="Section-1"
instance "PART-2-1"
nodes 2
7 0 0 1.5
8 0 0 2.5e0
elements 1 type=B31 geometry=4 nodes=2
20 7 8
assembly
element-set "BOTH" 2 "PART-2-1" 1 20 "PART-1-1" 2 10 11
step "Step-1" description="load" procedure="*STATIC" total-time=0 nlgeom=yes
frame description="Increment 0" value=0
frame description="Increment 1: Step Time = 1.000" value=1 increment=1
field "U" type=VECTOR description="Spatial displacement" components="U1,U2,U3"
location position=NODAL
block position=NODAL instance="PART-1-1" values=2 width=3
node-labels 1 5
data 0.5 0 0  1 -2 3
block position=NODAL instance="PART-2-1" values=1 width=3 precision=double
node-labels 8
data 0.125 0.25 0.5
field "S" type=TENSOR_3D_PLANAR description="Stress components"
location position=INTEGRATION_POINT
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
location position=ELEMENT_NODAL
location position=CENTROID
block position=INTEGRATION_POINT instance="PART-1-1" values=2 width=4 elements=1 section-point=1 orientation-width=4
element-labels 10 10
integration-points 1 2
data 1 2 3 4  5 6 7 8
orientations 0 0 0 1  0 0 0.7071 0.7071
block position=INTEGRATION_POINT instance="PART-1-1" values=1 width=4 elements=1 section-point=2
element-labels 10
data 9 9 9 9
block position=ELEMENT_NODAL instance="PART-1-1" values=4 width=4 elements=1
element-labels 10 10 10 10
node-labels 1 2 3 4
data 1 1 1 1  2 2 2 2  3 3 3 3  4 4 4 4
block position=CENTROID instance="" values=0 width=4
step "Step-2" domain=FREQUENCY total-time=1
frame description="Mode 1" value=12.5 load-case="LC1" cyclic-mode=2
)FIXTURE";

// Checks the model side of MODEL: header attributes, instances in file order, nodes, elements with
// connectivity and section categories, sets, section assignments, and a set spanning instances.
TEST_F(OdbApi, TheModelOfAFixture)
{
    odb_Odb& odb = openOdb(write("model.odb", MODEL).c_str());
    EXPECT_STREQ(odb.analysisTitle().cStr(), "Bracket");
    EXPECT_STREQ(odb.jobData().version().cStr(), "Stand-in release 1");
    // name() is the file name only, without the temporary directory in front of it.
    EXPECT_STREQ(odb.name().cStr(), "model.odb");

    const odb_Assembly& assembly = odb.constRootAssembly();
    // MODEL's assembly statement gives no name, so the root assembly is called ASSEMBLY; the
    // root-assembly test shows a named assembly line keeping its own name.
    EXPECT_STREQ(assembly.name().cStr(), "ASSEMBLY");
    const odb_InstanceRepository& instances = assembly.instances();
    ASSERT_EQ(instances.size(), 2);
    std::vector<std::string> names;
    odb_InstanceRepositoryIT it(instances);
    // The repository iterator hands instances out in the order the fixture declares them.
    for (it.first(); !it.isDone(); it.next())
        names.push_back(it.currentKey().cStr());
    EXPECT_EQ(names, (std::vector<std::string>{"PART-1-1", "PART-2-1"}));

    const odb_Instance& part = instances["PART-1-1"];
    EXPECT_EQ(part.embeddedSpace(), odb_Enum::TWO_D_PLANAR);
    // PART-2-1 has no space attribute and so takes THREE_D.
    EXPECT_EQ(instances["PART-2-1"].embeddedSpace(), odb_Enum::THREE_D);

    const odb_SequenceNode nodes = part.nodes();
    ASSERT_EQ(nodes.size(), 5);
    // Sequences are zero-based, so index 4 is the fifth node, label 5; its line "5 2 0 0" gives x
    // = 2 despite the trailing comment.
    EXPECT_EQ(nodes[4].label(), 5);
    EXPECT_FLOAT_EQ(nodes[4].coordinates()[0], 2.0f);
    // The value 2.5e0 shows that exponent notation is read in coordinates.
    EXPECT_FLOAT_EQ(instances["PART-2-1"].nodes()[1].coordinates()[2], 2.5f);

    const odb_SequenceElement elements = part.elements();
    ASSERT_EQ(elements.size(), 2);
    const odb_Element quad = elements[0];
    EXPECT_EQ(quad.label(), 10);
    EXPECT_STREQ(quad.type().cStr(), "S4R");
    EXPECT_EQ(quad.geometry(), 11);
    // index() is the element's position in its instance's mesh, not its label: label 10 sits at
    // position 0 and label 11 at position 1.
    EXPECT_EQ(quad.index(), 0);
    int count = 0;
    // connectivity writes the node count into count and returns a pointer to that many node
    // labels, here the four labels 1 2 3 4 of the fixture row.
    const int* connectivity = quad.connectivity(count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<int>(connectivity, connectivity + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_STREQ(quad.sectionCategory().name().cStr(), "shell");
    ASSERT_EQ(quad.sectionCategory().sectionPoints().size(), 2);
    // sectionPoints takes a zero-based position, so 1 returns the second point declared for the
    // category, the SPOS one.
    EXPECT_STREQ(quad.sectionCategory().sectionPoints(1).description().cStr(), "SPOS, (fraction = 1.0)");
    EXPECT_EQ(elements[1].geometry(), 3);
    EXPECT_EQ(elements[1].numberOfNodes(), 2);
    // The T2D2 element line has no category attribute, so its section category has an empty name
    // instead of the lookup failing.
    EXPECT_STREQ(elements[1].sectionCategory().name().cStr(), "");
    // Lookup by label returns the element at mesh position 1.
    EXPECT_EQ(part.getElementFromLabel(11).index(), 1);
    EXPECT_EQ(part.mesh().numElements(), 2);

    // Sets: the internal one only when asked for.
    EXPECT_EQ(part.elementSets(false).size(), 1);
    EXPECT_EQ(part.elementSets(true).size(), 2);
    // The default argument hides internal sets just as false does, so the internal name is not a
    // member.
    EXPECT_FALSE(part.elementSets().isMember("_PickedSet2"));
    const odb_Set& all = part.elementSets()["ALL"];
    const odb_SequenceElement members = all.elements();
    ASSERT_EQ(members.size(), 2);
    // Members come in the order the set lists them, 11 then 10, while index() still reports each
    // member's mesh position.
    EXPECT_EQ(members[0].label(), 11);
    EXPECT_EQ(members[0].index(), 1);
    // An instance-level set names one instance, its own.
    EXPECT_EQ(all.instanceNames().size(), 1);
    EXPECT_EQ(part.nodeSets()["CORNER"].nodes()[0].label(), 4);

    const odb_SequenceSectionAssignment& assignments = part.sectionAssignments();
    ASSERT_EQ(assignments.size(), 1);
    // A section assignment's region may be an internal set, which stays reachable through the
    // assignment even though the default elementSets() hides it.
    EXPECT_STREQ(assignments[0].region().name().cStr(), "_PickedSet2");
    EXPECT_TRUE(assignments[0].region().isInternal());
    EXPECT_STREQ(assignments[0].sectionName().cStr(), "Section-1");
    EXPECT_EQ(instances["PART-2-1"].sectionAssignments().size(), 0);

    // An element sequence from indices over the mesh.
    odb_SequenceInt indices;
    indices.append(1);
    indices.append(0);
    // The index sequence picks mesh positions in the given order, so [1, 0] yields labels 11 then
    // 10; an index beyond the mesh throws, as the lookup test shows.
    const odb_SequenceElement chosen(indices, part.mesh());
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].label(), 11);
    EXPECT_EQ(chosen[1].label(), 10);

    // The assembly set across instances, member by instance.
    const odb_Set& both = assembly.elementSets()["BOTH"];
    const odb_SequenceString& setInstances = both.instanceNames();
    ASSERT_EQ(setInstances.size(), 2);
    // instanceNames keeps the fixture's order, with PART-2-1 first, so PART-1-1 is at position 1;
    // findFirst returns size() for an absent name, as the next check shows.
    EXPECT_EQ(setInstances.findFirst("PART-1-1"), 1);
    EXPECT_EQ(setInstances.findFirst("PART-3-1"), setInstances.size());
    // Without an instance name, elements() gathers the members of every instance: 1 + 2 = 3.
    EXPECT_EQ(both.elements().size(), 3);
    ASSERT_EQ(both.elements("PART-1-1").size(), 2);
    EXPECT_EQ(both.elements("PART-1-1")[1].label(), 11);
    EXPECT_EQ(both.elements("PART-2-1")[0].label(), 20);
    // Asking for an instance the set does not cover yields an empty sequence, not an exception.
    EXPECT_EQ(both.elements("PART-3-1").size(), 0);
}

// Checks the results side of MODEL: steps, frames, field outputs with their bulk data blocks, and
// subsets by position and by section point.
TEST_F(OdbApi, TheResultsOfAFixture)
{
    odb_Odb& odb = openOdb(write("model.odb", MODEL).c_str());
    const odb_StepRepository& steps = odb.steps();
    ASSERT_EQ(steps.size(), 2);
    odb_StepRepositoryIT it(steps);
    it.first();
    // Steps iterate in fixture order, so the first one is Step-1.
    const odb_Step& step = it.currentValue();
    EXPECT_STREQ(step.name().cStr(), "Step-1");
    EXPECT_STREQ(step.procedure().cStr(), "*STATIC");
    EXPECT_TRUE(step.nlgeom());
    // Step-1 has no domain attribute and so is in the TIME domain, unlike Step-2.
    EXPECT_EQ(step.domain(), odb_Enum::TIME);
    ASSERT_EQ(step.frames().size(), 2);
    // Increment 0 declares no fields; fields belong to the frame they follow.
    EXPECT_EQ(step.frames()[0].fieldOutputs().size(), 0);
    EXPECT_EQ(step.historyRegions().size(), 0);

    const odb_Frame& frame = step.frames()[1];
    EXPECT_STREQ(frame.description().cStr(), "Increment 1: Step Time = 1.000");
    EXPECT_FLOAT_EQ(frame.frameValue(), 1.0f);
    // frameId comes from the frame's increment attribute, 1 here.
    EXPECT_EQ(frame.frameId(), 1);
    // Field names come back in declaration order, U before S.
    const odb_SequenceString names = frame.fieldOutputs().getFieldOutputNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_STREQ(names[0].cStr(), "U");
    EXPECT_STREQ(names[1].cStr(), "S");

    const odb_FieldOutput& u = frame.fieldOutputs()["U"];
    EXPECT_EQ(u.type(), odb_Enum::VECTOR);
    EXPECT_STREQ(u.description().cStr(), "Spatial displacement");
    EXPECT_EQ(u.componentLabels().size(), 3);
    EXPECT_STREQ(u.componentLabels()[2].cStr(), "U3");
    ASSERT_EQ(u.bulkDataBlocks().size(), 2);
    const odb_FieldBulkData& first = u.bulkDataBlocks()[0];
    EXPECT_EQ(first.position(), odb_Enum::NODAL);
    // length() counts values, not floats: the block holds 2 values of width 3, six floats in all.
    EXPECT_EQ(first.length(), 2);
    EXPECT_EQ(first.width(), 3);
    // A nodal block carries node labels and no element data, so its element count is 0 and
    // elementLabels() returns null.
    EXPECT_EQ(first.numberOfElements(), 0);
    EXPECT_EQ(first.nodeLabels()[1], 5);
    EXPECT_EQ(first.elementLabels(), nullptr);
    EXPECT_EQ(first.localCoordSystem(), nullptr);
    // data() is flat, one value after another: node 1's 0.5 0 0 and then node 5's 1 -2 3, so index
    // 4 is node 5's second component, -2.
    EXPECT_FLOAT_EQ(first.data()[4], -2.0f);
    EXPECT_STREQ(first.instance().name().cStr(), "PART-1-1");
    // A block declared without section-point reports number -1.
    EXPECT_EQ(first.sectionPoint().number(), -1);
    const odb_FieldBulkData& precise = u.bulkDataBlocks()[1];
    EXPECT_EQ(precise.precision(), odb_Enum::DOUBLE_PRECISION);
    // A double-precision block fills dataDouble and leaves data() null, so readers must check
    // precision() first; index 2 of 0.125 0.25 0.5 is 0.5.
    EXPECT_EQ(precise.data(), nullptr);
    EXPECT_DOUBLE_EQ(precise.dataDouble()[2], 0.5);

    const odb_FieldOutput& s = frame.fieldOutputs()["S"];
    // S has three locations; the integration-point location carries the two section points
    // declared right after its line.
    ASSERT_EQ(s.locations().size(), 3);
    EXPECT_EQ(s.locations()[0].position(), odb_Enum::INTEGRATION_POINT);
    EXPECT_EQ(s.locations()[0].sectionPoints().size(), 2);
    // There are four blocks: two at integration points (one per section point), one element-nodal
    // and one at the centroid.
    EXPECT_EQ(s.bulkDataBlocks().size(), 4);

    // Subsets by position and then by section point.
    const odb_FieldOutput atPoints = s.getSubset(odb_Enum::INTEGRATION_POINT);
    // The position subset keeps the field's name and narrows both its blocks and its locations to
    // that position.
    EXPECT_STREQ(atPoints.name().cStr(), "S");
    ASSERT_EQ(atPoints.bulkDataBlocks().size(), 2);
    ASSERT_EQ(atPoints.locations().size(), 1);
    // Subsetting again by the location's first section point, number 1, leaves only the block
    // declared with section-point=1.
    const odb_FieldOutput bottom = atPoints.getSubset(atPoints.locations()[0].sectionPoints()[0]);
    ASSERT_EQ(bottom.bulkDataBlocks().size(), 1);
    const odb_FieldBulkData& b = bottom.bulkDataBlocks()[0];
    EXPECT_EQ(b.sectionPoint().number(), 1);
    EXPECT_EQ(b.numberOfElements(), 1);
    // values=2 with elements=1 gives two values for the one element, matching integration points 1
    // and 2 in the integration-points row.
    EXPECT_EQ(b.valuesPerElement(), 2);
    EXPECT_EQ(b.orientationWidth(), 4);
    // Orientations are flat as well, with orientation-width 4: 0 0 0 1 for the first value and 0 0
    // 0.7071 0.7071 for the second, so index 6 is the second value's third entry.
    EXPECT_FLOAT_EQ(b.localCoordSystem()[6], 0.7071f);
    EXPECT_EQ(b.integrationPoints()[1], 2);
    EXPECT_EQ(b.type(), odb_Enum::TENSOR_3D_PLANAR);
    // With the extra arguments false and true, the element-nodal subset keeps exactly the one
    // element-nodal block, whose fourth node label is 4.
    const odb_FieldOutput nodal = s.getSubset(odb_Enum::ELEMENT_NODAL, false, true);
    ASSERT_EQ(nodal.bulkDataBlocks().size(), 1);
    EXPECT_EQ(nodal.bulkDataBlocks()[0].nodeLabels()[3], 4);
    // A position with no location yields an empty subset, not an exception.
    EXPECT_EQ(s.getSubset(odb_Enum::NODAL).bulkDataBlocks().size(), 0);
    const odb_FieldOutput assemblyLevel = s.getSubset(odb_Enum::CENTROID);
    ASSERT_EQ(assemblyLevel.bulkDataBlocks().size(), 1);
    // The centroid block names instance "" and has values=0, so it belongs to no instance and has
    // no data to point to.
    EXPECT_STREQ(assemblyLevel.bulkDataBlocks()[0].instance().name().cStr(), "");
    EXPECT_EQ(assemblyLevel.bulkDataBlocks()[0].data(), nullptr);

    const odb_Step& second = steps["Step-2"];
    EXPECT_EQ(second.domain(), odb_Enum::FREQUENCY);
    EXPECT_DOUBLE_EQ(second.totalTime(), 1.0);
    const odb_Frame& mode = second.frames()[0];
    // The frame reports the FREQUENCY domain of its step.
    EXPECT_EQ(mode.domain(), odb_Enum::FREQUENCY);
    EXPECT_STREQ(mode.loadCase().name().cStr(), "LC1");
    // The load-case and cyclic-mode attributes on the frame line supply these two values.
    EXPECT_EQ(mode.cyclicModeNumber(), 2);

    // A default field output is "no field output".
    EXPECT_STREQ(odb_FieldOutput().name().cStr(), "");
}

// History regions of a step with their points and outputs, and a complex field output whose
// blocks carry the conjugate parts of their values.
TEST_F(OdbApi, HistoryRegionsAndComplexFields)
{
    // Because the text is appended to MODEL, the complex field EV lands in Step-2's only frame and
    // the history regions land in Step-2. On each history-output line, points=N is followed by N
    // time-value pairs, and with conjugate=yes a second N pairs follow for the conjugate parts.
    const std::string fixture = std::string(MODEL) +
                                "field \"EV\" type=VECTOR complex=yes\nlocation position=NODAL\n"
                                "block position=NODAL instance=\"PART-1-1\" values=1 width=3\n"
                                "node-labels 5\ndata 1 2 3\nconjugate-data 4 5 6\n"
                                "history-region \"Node PART-1-1.5\" position=NODAL instance=\"PART-1-1\" node=5\n"
                                "history-output \"U1\" description=\"U1 at 5\" points=2 0 1.5 1 2.5\n"
                                "history-output \"UR3\" points=1 conjugate=yes 0.5 7 0.5 -7\n"
                                "history-region \"Element PART-1-1.10 Int Point 2\" position=INTEGRATION_POINT "
                                "instance=\"PART-1-1\" element=10 integration-point=2 section-point=1\n"
                                "history-region \"Assembly\" position=WHOLE_MODEL\n"
                                "history-output \"ALLKE\" points=0\n";
    odb_Odb& odb = openOdb(write("history.odb", fixture).c_str());
    const odb_Step& step = odb.steps()["Step-2"];
    const odb_FieldOutput& ev = step.frames()[0].fieldOutputs()["EV"];
    EXPECT_TRUE(ev.isComplex());
    // A field without complex=yes reports false.
    EXPECT_FALSE(odb.steps()["Step-1"].frames()[1].fieldOutputs()["U"].isComplex());
    ASSERT_EQ(ev.bulkDataBlocks().size(), 1);
    EXPECT_FLOAT_EQ(ev.bulkDataBlocks()[0].conjugateData()[2], 6.0f);
    // conjugate-data in a single-precision block fills conjugateData and leaves the double form
    // null; EV's 4 5 6 gives 6 at index 2.
    EXPECT_EQ(ev.bulkDataBlocks()[0].conjugateDataDouble(), nullptr);

    const odb_HistoryRegionRepository& regions = step.historyRegions();
    ASSERT_EQ(regions.size(), 3);
    // History regions belong to the step they follow, so Step-1 has none.
    EXPECT_EQ(odb.steps()["Step-1"].historyRegions().size(), 0);
    // Regions iterate in fixture order: the node region, then the integration-point region, then
    // the whole-model one.
    odb_RepositoryIT<odb_HistoryRegion> it(regions);
    it.first();
    EXPECT_STREQ(it.currentKey().cStr(), "Node PART-1-1.5");
    const odb_HistoryPoint& node = it.currentValue().historyPoint();
    EXPECT_EQ(node.position(), odb_Enum::NODAL);
    EXPECT_STREQ(node.instance().name().cStr(), "PART-1-1");
    EXPECT_EQ(node.nodeLabel(), 5);
    // A nodal history point has no element, which it reports as -1.
    EXPECT_EQ(node.elementLabel(), -1);
    const odb_HistoryOutputRepository& outputs = it.currentValue().historyOutputs();
    ASSERT_EQ(outputs.size(), 2);
    const odb_HistoryOutput& u1 = outputs["U1"];
    EXPECT_STREQ(u1.description().cStr(), "U1 at 5");
    ASSERT_EQ(u1.data().size(), 2);
    // Rows of data() are (time, value) pairs: points=2 with 0 1.5 1 2.5 gives (0, 1.5) and (1,
    // 2.5), so row 1 is (1, 2.5).
    EXPECT_FLOAT_EQ(u1.data()[1][0], 1.0f);
    EXPECT_FLOAT_EQ(u1.data()[1][1], 2.5f);
    // Without conjugate=yes the conjugate data is an empty sequence.
    EXPECT_EQ(u1.conjugateData().size(), 0);
    const odb_HistoryOutput& ur3 = outputs["UR3"];
    ASSERT_EQ(ur3.conjugateData().size(), 1);
    // For UR3 the pair after the data pair, 0.5 -7, becomes the single conjugate row.
    EXPECT_FLOAT_EQ(ur3.conjugateData()[0][1], -7.0f);
    it.next();
    const odb_HistoryPoint& point = it.currentValue().historyPoint();
    EXPECT_EQ(point.position(), odb_Enum::INTEGRATION_POINT);
    EXPECT_EQ(point.elementLabel(), 10);
    EXPECT_EQ(point.ipNumber(), 2);
    EXPECT_EQ(point.sectionPointNumber(), 1);
    // A region with no history-output lines has an empty output repository.
    EXPECT_EQ(it.currentValue().historyOutputs().size(), 0);
    it.next();
    EXPECT_EQ(it.currentValue().historyPoint().position(), odb_Enum::WHOLE_MODEL);
    // A whole-model point names no instance.
    EXPECT_STREQ(it.currentValue().historyPoint().instance().name().cStr(), "");
    // points=0 yields an output with no rows.
    EXPECT_EQ(it.currentValue().historyOutputs()["ALLKE"].data().size(), 0);
}

// The root assembly's own nodes (one of them an instance's node) and elements over nodes of
// several instances, display bodies, datum coordinate systems and a sector definition.
TEST_F(OdbApi, TheRootAssemblyAndTheModelWideObjects)
{
    // Here the assembly line names the root "Root" and gives it nodes of its own. Its elements can
    // use nodes of instances: a quoted instance name before a label marks an instance's node,
    // while element 51's unquoted labels carry an empty instance name.
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "A"
nodes 2
1 0 0 0
2 1 0 0
elements 1 type=T3D2 geometry=3 nodes=2
1 1 2
instance "B"
nodes 1
7 0 1 0
assembly "Root"
nodes 2
100 5 5 5
101 1 0 0 instance="A" node=2
elements 2 type=CONN3D2 geometry=3 nodes=2
50 "A" 1 "B" 7
51 0 100
display-body "DB-1" instance="B" node1=7 node1-instance="B" node3=100
display-body "DB-2" instance="Q" value=no
datum-csys "CS1" type=CYLINDRICAL 1 2 3  0 1 0  -1 0 0  0 0 1
sector-definition sectors=12 0 0 0  0 0 2
)FIXTURE";
    odb_Odb& odb = openOdb(write("assembly.odb", fixture).c_str());
    const odb_Assembly& assembly = odb.constRootAssembly();
    // The name on the assembly line replaces the default ASSEMBLY.
    EXPECT_STREQ(assembly.name().cStr(), "Root");

    // Instance nodes are identified by their instance's position and their own; the assembly's
    // nodes by -1 and theirs, unless they stand for an instance's node.
    const odb_SequenceNode b = assembly.instances()["B"].nodes();
    // B is the second instance, position 1, and node 7 is its first node, position 0.
    EXPECT_EQ(b[0].sourceInstance(), 1);
    EXPECT_EQ(b[0].sourcePosition(), 0);
    const odb_SequenceNode nodes = assembly.nodes();
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].label(), 100);
    EXPECT_EQ(nodes[0].sourceInstance(), -1);
    EXPECT_EQ(nodes[0].sourcePosition(), 0);
    // Node 101 carries instance="A" node=2, so it reports A's position 0 and node 2's position 1
    // inside A instead of -1.
    EXPECT_EQ(nodes[1].sourceInstance(), 0);
    EXPECT_EQ(nodes[1].sourcePosition(), 1);
    // getNodeFromLabel finds an assembly node by its own label, 101, and gives the same source
    // position.
    EXPECT_EQ(assembly.getNodeFromLabel(101).sourcePosition(), 1);

    const odb_SequenceElement elements = assembly.elements();
    ASSERT_EQ(elements.size(), 2);
    int count = 0;
    const int* connectivity = elements[1].connectivity(count);
    ASSERT_EQ(count, 2);
    // Connectivity holds labels only; which instance each label belongs to comes from
    // instanceNames.
    EXPECT_EQ(connectivity[0], 0);
    EXPECT_EQ(connectivity[1], 100);
    // Element 50 reads "A" 1 "B" 7, one quoted instance name before each node label, so its names
    // are A then B.
    const odb_SequenceString first = elements[0].instanceNames();
    ASSERT_EQ(first.size(), 2);
    EXPECT_STREQ(first[0].cStr(), "A");
    EXPECT_STREQ(first[1].cStr(), "B");
    EXPECT_STREQ(elements[1].instanceNames()[1].cStr(), "");
    // An element inside an instance carries no per-node instance names at all.
    EXPECT_EQ(assembly.instances()["A"].elements()[0].instanceNames().size(), 0);

    const odb_ConstraintRepository& constraints = odb.constraints();
    // Both display bodies land in the database's constraints, not in the assembly.
    ASSERT_EQ(constraints.size(), 2);
    cow_BtreeIterator<odb_String, odb_Constraint> it(constraints);
    it.First();
    EXPECT_TRUE(it.value().subTypeIdentifier() == odb_DisplayBody::typeIdentifier());
    EXPECT_TRUE(it.value().isDisplayBody());
    EXPECT_TRUE(it.value().hasValue());
    // The display-body view is built from the generic constraint after its subtype identifier has
    // been checked.
    const odb_DisplayBody body(it.value());
    EXPECT_STREQ(body.instanceName().cStr(), "B");
    EXPECT_EQ(body.referenceNode1Label(), 7);
    EXPECT_STREQ(body.referenceNode1InstanceName().cStr(), "B");
    // node2 is not given, so its label is -1; node3 has no node3-instance, so its instance name is
    // empty.
    EXPECT_EQ(body.referenceNode2Label(), -1);
    EXPECT_EQ(body.referenceNode3Label(), 100);
    EXPECT_STREQ(body.referenceNode3InstanceName().cStr(), "");
    it.Next();
    // value=no makes hasValue false, yet the instance name given on the line is still reported.
    EXPECT_FALSE(it.value().hasValue());
    EXPECT_STREQ(odb_DisplayBody(it.value()).instanceName().cStr(), "Q");

    // The twelve numbers after type are read as origin, x axis, y axis and z axis, three each: 1 2
    // 3, 0 1 0, -1 0 0 and 0 0 1.
    const odb_DatumCsys& csys = assembly.datumCsyses()["CS1"];
    EXPECT_EQ(csys.type(), odb_Enum::CYLINDRICAL);
    EXPECT_FLOAT_EQ(csys.origin()[2], 3.0f);
    EXPECT_FLOAT_EQ(csys.xAxis()[1], 1.0f);
    EXPECT_FLOAT_EQ(csys.yAxis()[0], -1.0f);
    EXPECT_FLOAT_EQ(csys.zAxis()[2], 1.0f);

    ASSERT_TRUE(odb.hasSectorDefinition());
    const odb_SectorDefinition& sector = odb.sectorDefinition();
    EXPECT_EQ(sector.numSectors(), 12);
    // sectors=12 is followed by the two points of the symmetry axis, (0,0,0) and (0,0,2).
    ASSERT_EQ(sector.symmetryAxis().size(), 2);
    EXPECT_FLOAT_EQ(sector.symmetryAxis()[1][2], 2.0f);

    // A database without them.
    odb_Odb& plain = openOdb(write("plain.odb", MODEL).c_str());
    // MODEL has no sector definition, constraints or assembly nodes; asking for the missing sector
    // definition throws instead of returning an empty one.
    EXPECT_FALSE(plain.hasSectorDefinition());
    EXPECT_EQ(plain.constraints().size(), 0);
    EXPECT_EQ(plain.constRootAssembly().nodes().size(), 0);
    EXPECT_THROW(plain.sectorDefinition(), nex_Exception);
}

// Checks orientations, surfaces and an analytic surface on an instance, plus a surface and a
// section assignment on the assembly.
TEST_F(OdbApi, OrientationsSurfacesAndAnalyticSurfaces)
{
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "A"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 2 type=B31 geometry=3 nodes=2
1 1 2
2 2 3
element-set "BEAMS" 2
1 2
element-set "_I" 1 internal=yes
2
beam-orientation "BEAMS" 0 0 1
beam-orientation "_I" method=1 1 0 0
material-orientation "BEAMS" axis=2 angle=30 type=CYLINDRICAL 1 2 3  0 1 0  -1 0 0  0 0 1
surface "S" 2
1 101 2 102
surface "_IS" 1 internal=yes
2 11
analytic-surface "RIGID" type=REVOLUTION fillet-radius=0.5 segments=3 0 0 0  0 0 1  1 0 0
START 1 1 0
LINE 1 2 0
CIRCLE 2 3 1  2 1
instance "B"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
5 9
assembly
surface "AS" 2 "A" 1 2 12 "B" 1 5 13
element-set "AE" 1 "B" 1 5
section-assignment "AE" section="Section-1"
)FIXTURE";
    odb_Odb& odb = openOdb(write("orient.odb", fixture).c_str());
    const odb_Assembly& assembly = odb.constRootAssembly();
    const odb_Instance& a = assembly.instances()["A"];

    const odb_SequenceBeamOrientation& beams = a.beamOrientations();
    ASSERT_EQ(beams.size(), 2);
    // A beam-orientation line without method reports method 0; the three numbers after the set
    // name are the vector.
    EXPECT_EQ(beams[0].method(), 0);
    EXPECT_FLOAT_EQ(beams[0].vector()[2], 1.0f);
    EXPECT_STREQ(beams[0].region().name().cStr(), "BEAMS");
    EXPECT_EQ(beams[1].method(), 1);
    // Orientations may name internal sets.
    EXPECT_STREQ(beams[1].region().name().cStr(), "_I");

    const odb_SequenceMaterialOrientation& materials = a.materialOrientations();
    ASSERT_EQ(materials.size(), 1);
    // axis and angle come from the attributes; the local system reads its twelve numbers as
    // datum-csys does, with origin 1 2 3 first and then the x, y and z axes.
    EXPECT_EQ(materials[0].axis(), 2);
    EXPECT_FLOAT_EQ(materials[0].angle(), 30.0f);
    EXPECT_EQ(materials[0].localCsys().type(), odb_Enum::CYLINDRICAL);
    EXPECT_FLOAT_EQ(materials[0].localCsys().origin()[1], 2.0f);
    EXPECT_FLOAT_EQ(materials[0].localCsys().yAxis()[0], -1.0f);
    EXPECT_STREQ(materials[0].region().name().cStr(), "BEAMS");

    // Surfaces: their elements and the face code of each; internal ones only when asked for.
    ASSERT_EQ(a.surfaces().size(), 1);
    // Like element sets, surfaces hide internal ones unless true is passed.
    EXPECT_EQ(a.surfaces(true).size(), 2);
    const odb_Set& surface = a.surfaces()["S"];
    ASSERT_EQ(surface.elements().size(), 2);
    // A surface's data line holds element-face pairs: "1 101 2 102" gives elements 1 and 2 with
    // face codes 101 and 102.
    EXPECT_EQ(surface.elements()[1].label(), 2);
    ASSERT_EQ(surface.faces().size(), 2);
    EXPECT_EQ(static_cast<int>(surface.faces()[0]), 101);
    EXPECT_EQ(static_cast<int>(surface.faces()[1]), 102);
    // A surface holds elements and faces but no nodes, and an element set has no faces.
    EXPECT_EQ(surface.nodes().size(), 0);
    EXPECT_EQ(a.elementSets()["BEAMS"].faces().size(), 0);
    const odb_Set& across = assembly.surfaces()["AS"];
    ASSERT_EQ(across.instanceNames().size(), 2);
    // An assembly surface lists, per quoted instance, a count and then element-face pairs: A has
    // one pair (2, 12) and B has one pair (5, 13).
    EXPECT_EQ(across.faces("A").size(), 1);
    EXPECT_EQ(static_cast<int>(across.faces("B")[0]), 13);
    EXPECT_EQ(across.elements("B")[0].label(), 5);
    // The assembly's section assignment refers to its own element set AE, which spans instance B.
    EXPECT_STREQ(assembly.sectionAssignments()[0].region().name().cStr(), "AE");

    ASSERT_TRUE(a.hasAnalyticSurface());
    // Only instance A has an analytic-surface line.
    EXPECT_FALSE(assembly.instances()["B"].hasAnalyticSurface());
    const odb_AnalyticSurface& rigid = a.analyticSurface();
    EXPECT_STREQ(rigid.name().cStr(), "RIGID");
    EXPECT_STREQ(rigid.type().cStr(), "REVOLUTION");
    EXPECT_FLOAT_EQ(rigid.filletRadius(), 0.5f);
    // The nine numbers after segments=3 become three rows of local coordinate data; the second row
    // is 0 0 1.
    ASSERT_EQ(rigid.localCoordData().size(), 3);
    EXPECT_FLOAT_EQ(rigid.localCoordData()[1][2], 1.0f);
    // segments=3 means three segment lines follow, each a type word and then numbers; CIRCLE's
    // five numbers give two rows, the second starting with 2.
    ASSERT_EQ(rigid.segments().size(), 3);
    EXPECT_STREQ(rigid.segments()[2].type().cStr(), "CIRCLE");
    ASSERT_EQ(rigid.segments()[2].data().size(), 2);
    EXPECT_FLOAT_EQ(rigid.segments()[2].data()[1][0], 2.0f);
}

// Reopening an open path with true, true makes the default elementSets() call include internal
// sets.
TEST_F(OdbApi, InternalSetsAreListedOnceTheDatabaseIsOpenedWithThem)
{
    const std::string path = write("internal.odb", MODEL);
    const odb_Instance& plain = openOdb(path.c_str()).constRootAssembly().instances()["PART-1-1"];
    const int visible = plain.elementSets().size();
    const int all = plain.elementSets(true).size();
    // The streamed text is shown if the precondition fails: without an internal set the rest of
    // the test would prove nothing.
    ASSERT_LT(visible, all) << "the model has an internal element set";
    // The second open of the already open path, with true, true, returns a database whose
    // instances list internal sets even when false is passed.
    const odb_Instance& with = openOdb(path.c_str(), true, true).constRootAssembly().instances()["PART-1-1"];
    EXPECT_EQ(with.elementSets().size(), all);
    EXPECT_EQ(with.elementSets(false).size(), all);
}

// Lookups by a missing key, an index out of range, a bad label and an unsupported subset target
// all throw nex_Exception.
TEST_F(OdbApi, LookupsThatFindNothingThrow)
{
    odb_Odb& odb = openOdb(write("model.odb", MODEL).c_str());
    const odb_Instance& part = odb.constRootAssembly().instances()["PART-1-1"];
    // Runs the lookup and returns the exception text, or "no exception" so that a lookup which
    // wrongly succeeds shows up as a mismatch.
    const auto text = [](auto&& call) -> std::string {
        try
        {
            call();
        }
        catch (const nex_Exception& e)
        {
            return e.text().cStr();
        }
        return "no exception";
    };
    EXPECT_EQ(text([&] { odb.steps()["Step-9"]; }), "There is no step \"Step-9\".");
    EXPECT_EQ(text([&] { odb.steps()["Step-1"].frames()[1].fieldOutputs()["IVOL"]; }),
              "There is no field output \"IVOL\".");
    // Five nodes occupy indices 0 to 4, so index 5 is just past the end.
    EXPECT_EQ(text([&] { part.nodes()[5]; }), "Index 5 is outside the sequence of 5 items.");
    EXPECT_EQ(text([&] { part.getElementFromLabel(99); }), "Invalid element label 99 in \"PART-1-1\".");
    // Building a sequence from indices checks each index against the mesh, which holds two
    // elements, so index 2 fails.
    EXPECT_EQ(text([&] {
                  odb_SequenceInt indices;
                  indices.append(2);
                  odb_SequenceElement(indices, part.mesh());
              }),
              "Index 2 is outside the sequence of 2 items.");
    // Only the throw is checked here, not its wording.
    EXPECT_NE(text([&] { odb.sectorDefinition(); }), "no exception");
    EXPECT_NE(text([&] { part.analyticSurface(); }), "no exception");
    // A default-constructed set is refused as a subset target.
    EXPECT_NE(text([&] { odb.steps()["Step-1"].frames()[1].fieldOutputs()["U"].getSubset(odb_Set()); }),
              "no exception");
}

// A database open for reading is never written; it takes sets, held in memory only.
TEST_F(OdbApi, ADatabaseOpenForReadingTakesSetsOnly)
{
    const std::string path = write("model.odb", MODEL);
    odb_Odb& odb = openOdb(path.c_str());
    // Saving, and each creating call tried here, throw odb_Exception on a database opened for
    // reading.
    EXPECT_THROW(odb.save(), odb_Exception);
    EXPECT_THROW(odb.Part("P", odb_Enum::THREE_D, 0), odb_Exception);
    EXPECT_THROW(odb.Step("S", "", odb_Enum::TIME, 1.0, "", "", -1.0, true), odb_Exception);
    EXPECT_THROW(odb.SectionCategory("C", "C"), odb_Exception);
    EXPECT_THROW(odb.rootAssembly().addNodes(odb_SequenceInt(), odb_SequenceSequenceFloat(), ""), odb_Exception);
    // Extensions: the containers stay empty; a mismatched type is refused; no section is made.
    kmaO_ApiExtension materials;
    // Kind 0 takes the material extension and leaves its container empty for MODEL, which declares
    // no materials.
    odb.extendApi(0, materials);
    EXPECT_EQ(materials.materials().size(), 0);
    kseO_ApiExtension sections;
    // Passing the section extension with kind 0 throws; with kind 1 it is accepted, but creating a
    // section through it is refused.
    EXPECT_THROW(odb.extendApi(0, sections), nex_Exception);
    odb.extendApi(1, sections);
    EXPECT_THROW(sections.HomogeneousSolidSection("S", "M", 1.0f), odb_Exception);

    // Sets of the root assembly over an instance's labels, and of an instance.
    odb_Assembly& assembly = odb.rootAssembly();
    odb_SequenceString names;
    names.append("PART-1-1");
    odb_SequenceInt labels;
    labels.append(11);
    odb_SequenceSequenceInt lists;
    lists.append(labels);
    // The set is made over PART-1-1, with one label list per instance name; label 11 is in that
    // instance, so the set has one member.
    const odb_Set& set = assembly.ElementSet("zph-1", names, lists, false);
    EXPECT_STREQ(set.name().cStr(), "zph-1");
    ASSERT_EQ(set.elements().size(), 1);
    EXPECT_EQ(set.elements()[0].label(), 11);
    // The new set is registered in the assembly's set repository in memory.
    EXPECT_TRUE(assembly.elementSets().isMember("zph-1"));
    odb_SequenceInt nodeLabels;
    nodeLabels.append(5);
    odb_SequenceSequenceInt nodeLists;
    nodeLists.append(nodeLabels);
    const odb_Set& nodes = assembly.NodeSet("zph-2", names, nodeLists, false, false);
    ASSERT_EQ(nodes.nodes().size(), 1);
    EXPECT_EQ(nodes.nodes()[0].label(), 5);
    // A label the instance lacks, a name taken, an instance that is not there.
    auto text = [](auto call) {
        try
        {
            call();
        }
        catch (const nex_Exception& e)
        {
            return std::string(e.text().cStr());
        }
        return std::string("no exception");
    };
    odb_SequenceInt bad;
    bad.append(99);
    odb_SequenceSequenceInt badLists;
    badLists.append(bad);
    // Label 99 is not in PART-1-1, so both set kinds report it by label in their message.
    EXPECT_NE(text([&] { assembly.ElementSet("zph-3", names, badLists, false); }).find("Invalid element label 99"),
              std::string::npos);
    EXPECT_NE(text([&] { assembly.NodeSet("zph-3", names, badLists, false, false); }).find("Invalid node label 99"),
              std::string::npos);
    // A set name already in use is refused.
    EXPECT_NE(text([&] { assembly.ElementSet("zph-1", names, lists, false); }).find("exists already"),
              std::string::npos);
    odb_SequenceString nobody;
    nobody.append("NOPE");
    // An instance name the assembly lacks is refused as well.
    EXPECT_NE(text([&] { assembly.ElementSet("zph-4", nobody, lists, false); }), "no exception");
    // A failed creation leaves no partial set behind.
    EXPECT_FALSE(assembly.elementSets().isMember("zph-3"));
    // Never saved: the file is as it was.
    EXPECT_EQ(read(path), MODEL);
}

// The subset of a field output on a set: the members' values of each block, in block order.
TEST_F(OdbApi, SubsetsOnSets)
{
    odb_Odb& odb = openOdb(write("model.odb", MODEL).c_str());
    odb_Assembly& assembly = odb.rootAssembly();
    const odb_FieldOutput u = odb.steps()["Step-1"].frames()[1].fieldOutputs()["U"];
    const odb_FieldOutput s = odb.steps()["Step-1"].frames()[1].fieldOutputs()["S"];
    odb_SequenceString names;
    names.append("PART-1-1");
    odb_SequenceInt five;
    five.append(5);
    odb_SequenceSequenceInt fiveList;
    fiveList.append(five);
    // N5 holds node 5 of PART-1-1; of U's two blocks only the first covers that instance, so one
    // block of one value remains, node 5's 1 -2 3.
    const odb_FieldOutput nodal = u.getSubset(assembly.NodeSet("N5", names, fiveList, false, false));
    ASSERT_EQ(nodal.bulkDataBlocks().size(), 1);
    const odb_FieldBulkData block = nodal.bulkDataBlocks()[0];
    ASSERT_EQ(block.length(), 1);
    EXPECT_EQ(block.nodeLabels()[0], 5);
    EXPECT_EQ(std::vector<float>(block.data(), block.data() + 3), (std::vector<float>{1, -2, 3}));
    // Node 5 has no element-nodal value of S; node 4 has one.
    EXPECT_EQ(s.getSubset(assembly.NodeSet("N5b", names, fiveList, false, false)).bulkDataBlocks().size(), 0);
    odb_SequenceInt ten;
    ten.append(10);
    odb_SequenceSequenceInt tenList;
    tenList.append(ten);
    // E10 keeps the three blocks of S over PART-1-1 that involve element 10: two at integration
    // points and the element-nodal one; the centroid block names no instance and does not appear.
    const odb_FieldOutput element = s.getSubset(assembly.ElementSet("E10", names, tenList, false));
    ASSERT_EQ(element.bulkDataBlocks().size(), 3);
    EXPECT_EQ(element.bulkDataBlocks()[0].numberOfElements(), 1);
    EXPECT_EQ(element.bulkDataBlocks()[0].length(), 2);
    // The subset keeps orientations too: index 7 is the second value's last entry, 0.7071.
    EXPECT_EQ(element.bulkDataBlocks()[0].localCoordSystem()[7], 0.7071f);
    // The element-nodal block keeps all four node rows, labels 1 to 4.
    EXPECT_EQ(element.bulkDataBlocks()[2].nodeLabels()[3], 4);
    // A subset outlives the field output it was made of.
    odb_FieldOutput kept;
    {
        // copy is destroyed at the end of the block, while kept lives on.
        const odb_FieldOutput copy = s;
        // Subsets chain: first by set, then by position, leaving the element-nodal block.
        kept = copy.getSubset(assembly.elementSets()["E10"]).getSubset(odb_Enum::ELEMENT_NODAL);
    }
    ASSERT_EQ(kept.bulkDataBlocks().size(), 1);
    // Four values of width 4 make 16 floats; index 15 is the last of "4 4 4 4".
    EXPECT_EQ(kept.bulkDataBlocks()[0].data()[15], 4.0f);
}

// A new database written through the API and saved: read back it holds what was written.
TEST_F(OdbApi, WrittenDatabasesReadBack)
{
    // The file does not exist yet; save creates it below.
    const std::string path = m_dir + "/new.odb";
    odb_Odb& odb = Odb("new", "A title", "", path.c_str());
    // A second database for a path that is already in use throws, and nothing reaches the file
    // before save.
    EXPECT_THROW(Odb("new", "again", "", path.c_str()), odb_Exception);
    EXPECT_FALSE(fs::exists(path));
    odb_SectionCategory& category = odb.SectionCategory("eset-1", "eset-1");
    category.SectionPoint(1, "SNEG, (fraction = -1.0)");
    category.SectionPoint(2, "SPOS, (fraction = 1.0)");
    odb_Part& part = odb.Part("PART-1", odb_Enum::THREE_D, 0);
    odb_SequenceInt labels;
    odb_SequenceSequenceFloat coordinates;
    const float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Builds labels 1 to 4 and one coordinate row per node, the unit square in the z = 0 plane.
    for (int n = 0; n < 4; ++n)
    {
        labels.append(n + 1);
        odb_SequenceFloat row;
        for (float c : xyz[n])
            row.append(c);
        coordinates.append(row);
    }
    // The last argument names a node set made of the added nodes, which is checked after reading
    // back.
    part.addNodes(labels, coordinates, "ALL_INSTANCE_NODES");
    odb_SequenceInt elementLabels;
    elementLabels.append(7);
    odb_SequenceSequenceInt connectivity;
    odb_SequenceInt quad;
    for (int n = 1; n <= 4; ++n)
        quad.append(n);
    connectivity.append(quad);
    // Adds one S4R element, label 7, over nodes 1 to 4, in element set eset-1 and in the section
    // category with two section points.
    part.addElements(elementLabels, connectivity, "S4R", "eset-1", category, odb_ElemCtrlParams());
    odb_SequenceSequenceInt wrong;
    odb_SequenceInt missing;
    missing.append(1);
    missing.append(44);
    wrong.append(missing);
    odb_SequenceInt eight;
    eight.append(8);
    // Node 44 is not in the part, so adding element 8 throws, and only element 7 is read back.
    EXPECT_THROW(part.addElements(eight, wrong, "T3D2", "", category, odb_ElemCtrlParams()), nex_Exception);
    odb_Assembly& assembly = odb.rootAssembly();
    odb_Instance& instance = assembly.Instance("PART-1", part, odb_SequenceSequenceFloat());
    // The instance holds the part's four nodes.
    EXPECT_EQ(instance.nodes().size(), 4);
    // A node of the root assembly, and a spring of it between that node and node 3 of the part.
    odb_SequenceInt node9;
    node9.append(9);
    odb_SequenceSequenceFloat at9;
    odb_SequenceFloat row9;
    // The row has two coordinates; read back, the missing z is 0.
    row9.append(5);
    row9.append(6);
    at9.append(row9);
    // The name after the data becomes an assembly node set holding node 9.
    assembly.addNodes(node9, at9, "ALL_ASSEMBLY_NODES");
    odb_SequenceInt spring;
    spring.append(9);
    spring.append(3);
    odb_SequenceSequenceInt springs;
    springs.append(spring);
    odb_Sequence<odb_SequenceString> springNames;
    odb_SequenceString pair;
    // Instance names pair with the spring's node labels: node 9 gets "" because it is an assembly
    // node, and node 3 gets PART-1.
    pair.append("");
    pair.append("PART-1");
    springNames.append(pair);
    odb_SequenceInt springLabel;
    springLabel.append(1);
    assembly.addElements(springLabel, springs, springNames, "SPRINGA", "eset-2", category, odb_ElemCtrlParams());
    const float origin[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {0, 3, 0};
    // p1 and p2 differ from the origin by 2 along x and by 3 along y; the test expects y and z
    // components of exactly 1.
    const odb_DatumCsys& csys = assembly.DatumCsysByThreePoints("TRANSFORMATION-1", odb_Enum::CYLINDRICAL, origin, p1, p2);
    EXPECT_FLOAT_EQ(csys.yAxis()[1], 1.0f);
    EXPECT_FLOAT_EQ(csys.zAxis()[2], 1.0f);
    kseO_ApiExtension sections;
    // The same kind 1 section extension that refused to create on a read-only database creates a
    // section here.
    odb.extendApi(1, sections);
    sections.HomogeneousSolidSection("eset-1", "NO_MATERIAL_DEFINED", 1.0f);

    odb_Step& step = odb.Step("step-1", "no description", odb_Enum::TIME, 1.0, "", "", -1.0, true);
    step.Frame(0, 0.0f, "Null frame");
    // Frame 0 at value 0 and frame 1 at value 0.5 read back in this order with their descriptions.
    odb_Frame& frame = step.Frame(1, 0.5f, "frame description");
    odb_SequenceString components;
    components.append("U1");
    components.append("U2");
    components.append("U3");
    odb_FieldOutput& created = frame.FieldOutput("U", "Spatial displacement", odb_Enum::VECTOR, components,
                                                 odb_Sequence<odb_InvariantEnum>(), false);
    EXPECT_STREQ(created.name().cStr(), "U");
    // The field is fetched again by name; the data added through this handle shows up under
    // frame.fieldOutputs() on the next checks.
    odb_FieldOutput u = frame.fieldOutputs()["U"];
    odb_SequenceInt two;
    two.append(2);
    two.append(4);
    // The node set holds nodes 2 and 4 of the instance.
    const odb_Set& nodeSet = instance.NodeSet("zphNodeSet1", two, false, false);
    odb_SequenceSequenceFloat rows;
    // Two rows of three, one per set node: 0 1 2 for node 2 and 10 11 12 for node 4.
    for (int r = 0; r < 2; ++r)
    {
        odb_SequenceFloat values;
        for (int c = 0; c < 3; ++c)
            values.append(static_cast<float>(10 * r + c));
        rows.append(values);
    }
    // Adds one nodal block; read back, its data index 5 is node 4's last value, 12.
    u.addData(odb_Enum::NODAL, nodeSet, rows, odb_SectionPoint(), odb_SequenceSequenceFloat());
    step.setDefaultDeformedField(u);
    EXPECT_EQ(frame.fieldOutputs()["U"].bulkDataBlocks().size(), 1);
    // Element-nodal values at a section point: one row per element node.
    frame.FieldOutput("S", "Stress components", odb_Enum::TENSOR_3D_FULL, odb_SequenceString(),
                      odb_Sequence<odb_InvariantEnum>(), false);
    odb_FieldOutput s = frame.fieldOutputs()["S"];
    odb_SequenceSequenceFloat nodalRows;
    // Four rows of six, one per node of the single S4R element; each row repeats r + 1, so the
    // last row is all 4s.
    for (int r = 0; r < 4; ++r)
    {
        odb_SequenceFloat values;
        for (int c = 0; c < 6; ++c)
            values.append(static_cast<float>(r + 1));
        nodalRows.append(values);
    }
    const odb_Set& eset = instance.elementSets()["eset-1"];
    // Two rows for an element with four nodes do not fit element-nodal data, so addData throws.
    EXPECT_THROW(s.addData(odb_Enum::ELEMENT_NODAL, eset, rows, odb_SectionPoint(), odb_SequenceSequenceFloat()),
                 nex_Exception);
    // sectionPoints(1) is the second point of eset-1, number 2, which is what the read-back block
    // reports.
    s.addData(odb_Enum::ELEMENT_NODAL, eset, nodalRows, category.sectionPoints(1), odb_SequenceSequenceFloat());
    // save writes the file, and close releases the database so that the next openOdb reads the
    // file from disk.
    odb.save();
    odb.close();

    // Read back.
    odb_Odb& back = openOdb(path.c_str());
    EXPECT_STREQ(back.analysisTitle().cStr(), "A title");
    const odb_Instance& read = back.constRootAssembly().instances()["PART-1"];
    ASSERT_EQ(read.nodes().size(), 4);
    EXPECT_FLOAT_EQ(read.nodes()[2].coordinates()[1], 1.0f);
    ASSERT_EQ(read.elements().size(), 1);
    EXPECT_STREQ(read.elements()[0].type().cStr(), "S4R");
    EXPECT_EQ(read.elements()[0].geometry(), 11);
    EXPECT_STREQ(read.elements()[0].sectionCategory().name().cStr(), "eset-1");
    EXPECT_EQ(read.elements()[0].sectionCategory().sectionPoints().size(), 2);
    EXPECT_TRUE(read.nodeSets().isMember("ALL_INSTANCE_NODES"));
    EXPECT_TRUE(read.nodeSets().isMember("zphNodeSet1"));
    EXPECT_EQ(read.elementSets()["eset-1"].elements()[0].label(), 7);
    const odb_Assembly& root = back.constRootAssembly();
    EXPECT_EQ(root.nodes()[0].label(), 9);
    EXPECT_FLOAT_EQ(root.nodes()[0].coordinates()[1], 6.0f);
    // The z coordinate missing from node 9's row reads back as 0.
    EXPECT_FLOAT_EQ(root.nodes()[0].coordinates()[2], 0.0f);
    const odb_SequenceString springNodes = root.elements()[0].instanceNames();
    ASSERT_EQ(springNodes.size(), 2);
    // The spring's second node keeps its instance name, PART-1.
    EXPECT_STREQ(springNodes[1].cStr(), "PART-1");
    EXPECT_EQ(root.nodeSets()["ALL_ASSEMBLY_NODES"].nodes()[0].label(), 9);
    EXPECT_EQ(root.datumCsyses()["TRANSFORMATION-1"].type(), odb_Enum::CYLINDRICAL);
    kseO_ApiExtension readSections;
    back.extendApi(1, readSections);
    // A section created through the extension reads back with its subtype identifier.
    EXPECT_STREQ(readSections.sections()["eset-1"].subTypeIdentifier().cStr(), "HomogeneousSolidSection");
    const odb_Step& readStep = back.steps()["step-1"];
    ASSERT_EQ(readStep.frames().size(), 2);
    EXPECT_STREQ(readStep.frames()[0].description().cStr(), "Null frame");
    const odb_Frame& readFrame = readStep.frames()[1];
    EXPECT_FLOAT_EQ(readFrame.frameValue(), 0.5f);
    const odb_FieldOutput readU = readFrame.fieldOutputs()["U"];
    EXPECT_EQ(readU.componentLabels().size(), 3);
    ASSERT_EQ(readU.bulkDataBlocks().size(), 1);
    EXPECT_EQ(std::vector<int>(readU.bulkDataBlocks()[0].nodeLabels(), readU.bulkDataBlocks()[0].nodeLabels() + 2),
              (std::vector<int>{2, 4}));
    // The data is flat over two nodes of width 3, so index 5 is node 4's third value, 12.
    EXPECT_EQ(readU.bulkDataBlocks()[0].data()[5], 12.0f);
    const odb_FieldOutput readS = readFrame.fieldOutputs()["S"];
    ASSERT_EQ(readS.bulkDataBlocks().size(), 1);
    const odb_FieldBulkData sb = readS.bulkDataBlocks()[0];
    EXPECT_EQ(sb.position(), odb_Enum::ELEMENT_NODAL);
    EXPECT_EQ(sb.sectionPoint().number(), 2);
    EXPECT_EQ(sb.numberOfElements(), 1);
    EXPECT_EQ(sb.nodeLabels()[3], 4);
    // 4 rows × 6 = 24 floats; index 23 is the last one, 4.
    EXPECT_EQ(sb.data()[23], 4.0f);
    // The location reports only the section point that data was added at.
    EXPECT_EQ(readS.locations()[0].sectionPoints().size(), 1);
    // Nothing but the database beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// Materials with their behaviours, sections of every kind and beam profiles, as the material
// and section extensions hand them out.
TEST_F(OdbApi, TheExtensionsGiveMaterialsSectionsAndProfiles)
{
    // Declares three materials, four sections and two profiles. Behaviours follow their material
    // line, and rows=N says how many table rows follow.
    odb_Odb& odb = openOdb(write("props.odb", R"FIXTURE(QUENDOR-ODB-FIXTURE 1
material "STEEL"
elastic type=ISOTROPIC rows=2 temperature=yes
210000 0.3 20  200000 0.3 100
density rows=1
7.85e-9
material "EMPTY"
material "ODD"
elastic type=HYPER rows=1 width=3
1 2 3
conductivity type=ANISOTROPIC rows=1
1 2 3 4 5 6
section "BEAM-1" kind=Beam material="STEEL" profile="BOX" points=2
1 2  3 4
section "SHELL" kind=HomogeneousShell material="STEEL" thickness=2
section "PLY" kind=CompositeShell layers=2 symmetric=yes thickness-type=DISCRETE_FIELD
0.5 3 "STEEL" 45  0.25 5 "EMPTY" "ORI-1"
section "CONN" kind=Connector
profile "BOX" kind=Box a=1 b=2 t1=0.1 uniform-thickness=yes
profile "ARB" kind=Arbitrary rows=2 0 0  1 0 0.5
)FIXTURE").c_str());
    kmaO_ApiExtension materialExtension;
    odb.extendApi(0, materialExtension);
    const kmaO_MaterialContainer& materials = materialExtension.materials();
    // Keys keep fixture order, so ODD is third.
    EXPECT_EQ(materials.keys().size(), 3);
    EXPECT_EQ(materials.keys()[2], odb_String("ODD"));
    const kmaO_Material steel = materials["STEEL"];
    EXPECT_EQ(steel.name(), odb_String("STEEL"));
    ASSERT_TRUE(steel.elastic().hasValue());
    EXPECT_EQ(steel.elastic().type(), odb_String("ISOTROPIC"));
    EXPECT_TRUE(steel.elastic().temperatureDependency());
    ASSERT_EQ(steel.elastic().table().size(), 2);
    // With temperature=yes the six ISOTROPIC numbers split into two rows of three, the second
    // starting with 200000.
    EXPECT_EQ(steel.elastic().table()[1].size(), 3);
    EXPECT_EQ(steel.elastic().table()[1][0], 200000.0);
    EXPECT_FALSE(steel.density().temperatureDependency());
    // density has no temperature dependency; its single row is 7.85e-9.
    EXPECT_EQ(steel.density().table()[0][0], 7.85e-9);
    EXPECT_FALSE(steel.specificHeat().hasValue());
    // A behaviour the material lacks reports no value and an empty table instead of throwing.
    EXPECT_EQ(steel.specificHeat().table().size(), 0);
    EXPECT_FALSE(materials["EMPTY"].elastic().hasValue());
    // HYPER takes its row width from width=3; ANISOTROPIC conductivity rows hold six values.
    EXPECT_EQ(materials["ODD"].elastic().table()[0].size(), 3);
    EXPECT_EQ(materials["ODD"].conductivity().table()[0].size(), 6);

    kseO_ApiExtension sectionExtension;
    odb.extendApi(1, sectionExtension);
    const kseO_SectionContainer& sections = sectionExtension.sections();
    EXPECT_EQ(sections.size(), 4);
    const odb_Section& beamSection = sections["BEAM-1"];
    EXPECT_EQ(beamSection.subTypeIdentifier(), kseO_BeamSection::typeIdentifier());
    // nex_canDynamicCastRef checks the subtype without throwing, while constructing a view of the
    // wrong subtype throws.
    EXPECT_TRUE(nex_canDynamicCastRef<kseO_BeamSection>(beamSection));
    EXPECT_FALSE(nex_canDynamicCastRef<kseO_MembraneSection>(beamSection));
    EXPECT_THROW(kseO_MembraneSection{beamSection}, nex_Exception);
    const kseO_BeamSection beam(beamSection);
    EXPECT_EQ(beam.profile(), odb_String("BOX"));
    EXPECT_EQ(beam.material(), odb_String("STEEL"));
    ASSERT_EQ(beam.outputPts().size(), 2);
    // points=2 reads two output points, (1, 2) and (3, 4).
    EXPECT_EQ(beam.outputPts()[1][1], 4.0);
    const kseO_HomogeneousShellSection shell(sections["SHELL"]);
    EXPECT_EQ(shell.thickness(), 2.0);
    // The shell line gives only its thickness; the section still reports 5 integration points and
    // the UNIFORM thickness type.
    EXPECT_EQ(shell.numIntPts(), 5);
    EXPECT_EQ(shell.thicknessType(), odb_String("UNIFORM"));
    // Each layer reads two numbers, a quoted material and an angle that is a number or a quoted
    // name; numIntPts is the second number, 5 for the second layer.
    const kseO_CompositeShellSection ply(sections["PLY"]);
    EXPECT_TRUE(ply.symmetric());
    EXPECT_EQ(ply.thicknessType(), odb_String("DISCRETE_FIELD"));
    ASSERT_EQ(ply.layup().size(), 2);
    EXPECT_EQ(ply.layup()[0].orientAngle().getFloat(), 45.0f);
    EXPECT_EQ(ply.layup()[1].material(), odb_String("EMPTY"));
    EXPECT_EQ(ply.layup()[1].numIntPts(), 5);
    // An angle given as a quoted name cannot be read as a number; getString returns it instead.
    EXPECT_THROW(ply.layup()[1].orientAngle().getFloat(), nex_Exception);
    EXPECT_EQ(ply.layup()[1].orientAngle().getString(), odb_String("ORI-1"));
    // The connector section is checked only by its subtype identifier.
    EXPECT_EQ(sections["CONN"].subTypeIdentifier(), odb_String("ConnectorSection"));

    const kbpO_ProfileContainer& profiles = sectionExtension.profiles();
    EXPECT_TRUE(nex_canDynamicCastRef<kbpO_BoxProfile>(profiles["BOX"]));
    const kbpO_BoxProfile box(profiles["BOX"]);
    EXPECT_TRUE(box.uniformThickness());
    EXPECT_EQ(box.b(), 2.0);
    EXPECT_EQ(box.t3(), 0.0) << "a dimension not given is 0";
    const kbpO_ArbitraryProfile arbitrary(profiles["ARB"]);
    ASSERT_EQ(arbitrary.table().size(), 2);
    EXPECT_EQ(arbitrary.table()[0].size(), 2);
    // "0 0  1 0 0.5" becomes a first row of two values and a second row whose third value is 0.5.
    EXPECT_EQ(arbitrary.table()[1][2], 0.5);
    EXPECT_THROW(kbpO_IProfile{profiles["ARB"]}, nex_Exception);

    // Extending again gives the same objects once.
    odb.extendApi(1, sectionExtension);
    // A second extendApi on the same extension object does not duplicate entries; the count stays
    // at 4.
    EXPECT_EQ(sectionExtension.sections().size(), 4);
}

TEST_F(OdbApi, LifecycleOfTheApiAndItsDatabases)
{
    const std::string path = write("model.odb", MODEL);
    odb_Odb& odb = openOdb(path.c_str());
    // Opening an open path again returns the same database object, not a second one.
    EXPECT_EQ(&openOdb(path.c_str()), &odb);
    odb.close();
    // After close, the path opens again and reads the file afresh.
    odb_Odb& again = openOdb(path.c_str());
    EXPECT_EQ(again.steps().size(), 2);
    // With false as the second argument, opening the path that is already open throws.
    EXPECT_THROW(openOdb(path.c_str(), false), nex_Exception);

    // Once the API is finalized, opening, the upgrade check and the upgrade all refuse to work;
    // the upgrade throws odb_Exception and the other two throw nex_Exception.
    odb_finalizeAPI();
    EXPECT_THROW(openOdb(path.c_str()), nex_Exception);
    EXPECT_THROW(isUpgradeRequiredForOdb(path.c_str()), nex_Exception);
    EXPECT_THROW(upgradeOdb(path.c_str(), (m_dir + "/up.odb").c_str()), odb_Exception);
    odb_initializeAPI();
    // Reinitializing restores normal opens; TearDown finalizes again afterwards.
    EXPECT_EQ(openOdb(path.c_str()).steps().size(), 2);
}

TEST_F(OdbApi, UpgradeWritesTheCopyWithoutTheFlag)
{
    // The body begins with "\r\n", so the first line ends in a carriage return pair that the
    // upgrade must carry over byte for byte.
    const std::string body = "\r\ninstance \"A\"\nnodes 1\n1 0 0 0\n";
    // Two spaces and the upgrade-required word follow the version on the first line.
    const std::string old = write("old.odb", "QUENDOR-ODB-FIXTURE 1  upgrade-required" + body);
    EXPECT_TRUE(isUpgradeRequiredForOdb(old.c_str()));
    // A flagged database will not open, and the message asks for an upgrade.
    EXPECT_NE(openFailure(old).find("must be upgraded"), std::string::npos);

    const std::string copy = m_dir + "/old_upg.odb";
    // A file already at the target path is overwritten by the upgrade.
    write("old_upg.odb", "an older copy that is replaced");
    upgradeOdb(old.c_str(), copy.c_str());
    // The copy drops the flag and the spaces before it and nothing else: the bare header followed
    // by the unchanged body.
    EXPECT_EQ(read(copy), "QUENDOR-ODB-FIXTURE 1" + body);
    EXPECT_FALSE(isUpgradeRequiredForOdb(copy.c_str()));
    EXPECT_EQ(openFailure(copy), "");
    EXPECT_EQ(openOdb(copy.c_str()).constRootAssembly().instances().size(), 1);
    EXPECT_TRUE(isUpgradeRequiredForOdb(old.c_str())) << "the old database stays as it was";

    // Upgrading over the database itself, or a damaged database, fails and writes nothing.
    EXPECT_THROW(upgradeOdb(old.c_str(), old.c_str()), odb_Exception);
    const std::string damaged = write("damaged.odb", "QUENDOR-ODB-FIXTURE 1 upgrade-required\nnodes 5\n");
    // Only odb_Exception is caught; reaching ADD_FAILURE means the upgrade succeeded where it
    // should have failed.
    try
    {
        upgradeOdb(damaged.c_str(), (m_dir + "/damaged_upg.odb").c_str());
        ADD_FAILURE() << "no exception";
    }
    catch (const odb_Exception& e)
    {
        EXPECT_NE(std::string(e.text().cStr()).find("line 2"), std::string::npos) << e.text().cStr();
    }
    // The sorted listing shows that no damaged_upg.odb, nor any other file, was left by the failed
    // upgrades.
    EXPECT_EQ(std::vector<std::string>({"damaged.odb", "old.odb", "old_upg.odb"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }());
}

TEST_F(OdbApi, FilesThatAreNotFixturesAreNamedForWhatTheyAre)
{
    // The length 17 is given so that the embedded NUL bytes are part of the file content instead
    // of ending the string.
    const std::string real = write("real.odb", std::string("HKSRD0\0\0\0\0\0\x01 binary", 17));
    const std::string text = openFailure(real);
    EXPECT_NE(text.find("is an output database written by the analysis program"), std::string::npos) << text;
    // Such a file is not a fixture, so the upgrade check throws instead of answering.
    EXPECT_THROW(isUpgradeRequiredForOdb(real.c_str()), nex_Exception);

    struct Case
    {
        const char* bytes;
        const char* message;
    };
    // Each case pairs file content with a fragment expected in the failure text: an empty file,
    // foreign text, a header word with an extra letter, a missing version, an unsupported version,
    // and an unknown word after the version.
    const Case cases[] = {
        {"", "is not an output database: its first line does not begin with \"QUENDOR-ODB-FIXTURE\"."},
        {"solid cube\nendsolid\n", "is not an output database"},
        {"QUENDOR-ODB-FIXTURES 1\n", "is not an output database"},
        {"QUENDOR-ODB-FIXTURE\n", "the first line of the output-database fixture has no version."},
        {"QUENDOR-ODB-FIXTURE 2\n", "output-database fixtures of version 2 are not supported (this build reads "
                                    "version 1)."},
        {"QUENDOR-ODB-FIXTURE 1 upgraded\n", "unknown word \"upgraded\" on the first line"},
    };
    for (const Case& c : cases)
    {
        const std::string path = write("bad.odb", c.bytes);
        const std::string failure = openFailure(path);
        // rfind with position 0 tests that the failure text starts with the file's path.
        EXPECT_EQ(failure.rfind(path, 0), 0u) << failure;
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.bytes << " -> " << failure;
        // The upgrade check also rejects each of these files.
        EXPECT_THROW(isUpgradeRequiredForOdb(path.c_str()), nex_Exception);
        // Finalizing and reinitializing between cases means each attempt on the reused path
        // bad.odb starts from a fresh API.
        odb_finalizeAPI();
        odb_initializeAPI();
    }

    // A missing path or a directory fails with a message that starts with "Cannot open file", not
    // with the path.
    EXPECT_EQ(openFailure(m_dir + "/missing.odb"), "Cannot open file " + m_dir + "/missing.odb: no such file or "
                                                                                 "directory.");
    EXPECT_EQ(openFailure(m_dir), "Cannot open file " + m_dir + ": is a directory.");

    // looksLikeFixture takes a buffer and its length: the full header with version and newline
    // passes, while the bare word without them fails, and so does the binary header.
    EXPECT_TRUE(odbapi::looksLikeFixture("QUENDOR-ODB-FIXTURE 1\n", 22));
    EXPECT_FALSE(odbapi::looksLikeFixture("QUENDOR-ODB-FIXTURE", 19));
    EXPECT_FALSE(odbapi::looksLikeFixture("HKSRD0\0\0\0\0\0", 11));
}

TEST_F(OdbApi, HostileFixturesEndWithTheLineAndWhatIsWrong)
{
    const std::string head = "QUENDOR-ODB-FIXTURE 1\n";
    const std::string part = head + "instance \"P\"\nnodes 2\n1 0 0 0\n2 1 0 0\n"
                                    "elements 1 type=T3D2 geometry=3 nodes=2\n5 1 2\n";
    const std::string field = part + "step \"S\"\nframe\nfield \"F\" type=SCALAR\nlocation position=NODAL\n";
    struct Case
    {
        std::string bytes;
        const char* message;
    };
    // The cases cover counts larger than the rest of the file, negative and overflowing counts,
    // duplicates, unknown statements and attributes, and references to missing nodes, elements,
    // sets, instances and section points. They also cover statements out of place, names over 255
    // characters, NUL bytes and unclosed quotes, and blocks whose data does not match their
    // declaration.
    const std::vector<Case> cases = {
        {head + "nodes 2000000000\n", "line 2: nodes belongs to an instance"},
        {head + "instance \"P\"\nnodes 2000000000\n1 0 0 0\n", "line 3: the node count 2000000000 is more than the rest "
                                                              "of the file holds"},
        {head + "instance \"P\"\nnodes -1\n", "line 3: a negative node count -1"},
        {head + "instance \"P\"\nnodes 99999999999\n", "line 3: expected the node count (an integer)"},
        {head + "instance \"P\"\nnodes 1\n1 0 0\n", "expected a node coordinate (a number), found the end of the file"},
        {head + "instance \"P\"\nnodes 2\n1 0 0 0\n1 0 0 0\n", "line 5: node 1 is given twice in instance \"P\""},
        {head + "instance \"P\"\nnodes 1\n0 0 0 0\n", "line 4: node label 0 is not positive"},
        {head + "frobnicate\n", "line 2: unknown statement \"frobnicate\""},
        {head + "instance \"P\n\"", "line 2: a quoted text is not closed on its line"},
        {head + "instance \"P\" colour=red\n", "line 2: unknown attribute colour of instance"},
        {head + "instance \"P\" space=3 space=1\n", "line 2: the attribute space is given twice"},
        {head + "instance \"P\"\ninstance \"P\"\n", "line 3: a second instance \"P\""},
        {head + std::string("instance \"P\0\"\n", 14), "line 2: a NUL byte in a quoted text"},
        {part + "elements 1 type=T3D2 geometry=3 nodes=2\n6 1 3\n", "line 9: element 6 uses node 3, which instance "
                                                                   "\"P\" does not have"},
        {part + "elements 1 type=T3D2 geometry=3\n", "line 8: elements needs the attribute nodes"},
        {part + "elements 1 type=X geometry=3 nodes=0\n", "the attribute nodes must be an integer from 1 to 1000"},
        {part + "elements 1 type=X geometry=3 nodes=2 category=\"none\"\n", "there is no section category \"none\""},
        {part + "element-set \"E\" 1\n9\n", "line 9: instance \"P\" has no element 9"},
        {part + "section-assignment \"E\"\n", "line 8: instance \"P\" has no element set \"E\""},
        {part + "beam-orientation \"E\" 0 0 1\n", "line 8: instance \"P\" has no element set \"E\""},
        {part + "element-set \"E\" 1\n5\nmaterial-orientation \"E\" axis=3\n", "the attribute axis must be an integer "
                                                                            "from 0 to 2"},
        {part + "surface \"S\" 1\n5\n", "line 10: expected a face code (an integer), found the end of the file"},
        {part + "surface \"S\" 1\n6 11\n", "line 9: instance \"P\" has no element 6"},
        {part + "analytic-surface \"R\" type=SEGMENTS\n", "line 8: analytic-surface needs the attribute segments"},
        {part + "analytic-surface \"R\" type=SEGMENTS segments=2000000000 0 0 0 0 0 0 0 0 0\n",
         "the segment count 2000000000 is more than the rest of the file holds"},
        {part + "analytic-surface \"R\" type=SEGMENTS segments=0 0 0 0 0 0 0 0 0 0\n"
                "analytic-surface \"R\" type=SEGMENTS segments=0 0 0 0 0 0 0 0 0 0\n",
         "line 9: a second analytic surface in instance \"P\""},
        {part + "analytic-surface \"R\" type=SEGMENTS segments=1 0 0 0 0 0 0 0 0 0\n\"LINE\" 1 0 0\n",
         "line 9: expected a segment type (a word), found the text \"LINE\""},
        {head + "assembly\nbeam-orientation \"E\" 0 0 1\n", "line 3: beam-orientation belongs to an instance"},
        {part + "assembly\nelement-set \"E\" 1 \"Q\" 1 5\n", "line 9: there is no instance \"Q\""},
        {part + "section-point 1 \"x\"\n", "line 8: a section point belongs after a section-category or a location"},
        {part + "step \"S\"\ninstance \"Q\"\n", "line 9: instance must come before the first step"},
        {part + "step \"S\"\nstep \"S\"\n", "line 9: a second step \"S\""},
        {part + "frame\n", "line 8: a frame belongs to a step"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 1\n",
         "line 12: the block has no data"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\ndata 1\n", "a nodal block needs its "
                                                                                   "node-labels"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 3\ndata 1\n",
         "line 12: instance \"P\" has no node 3"},
        {field + "block position=NODAL instance=\"Q\" values=1 width=1\n", "line 12: there is no instance \"Q\""},
        {field + "block position=CENTROID instance=\"P\" values=1 width=1 elements=1\n",
         "line 12: the field has no location at position 4"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1 section-point=2\n",
         "the field's location at position 1 has no section point 2"},
        {field + "block position=NODAL instance=\"P\" values=1000000 width=64\n", "line 12: the value count 1000000 "
                                                                                 "is more than the rest of the file "
                                                                                 "holds"},
        {field + "block position=NODAL instance=\"P\" values=1 width=0\n", "the attribute width must be an integer "
                                                                          "from 1 to 64"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 1\nnode-labels 1\n",
         "line 14: the block has its node-labels already"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 1\ndata 1\norientations 1\n",
         "line 15: orientations need the block's orientation-width"},
        {field + "location position=CENTROID\nblock position=CENTROID instance=\"P\" values=2 width=1 elements=1\n"
                 "element-labels 5 6\ndata 1 2\n",
         "line 13: the values of one element of the block name different element labels"},
        {field + "location position=CENTROID\nblock position=CENTROID instance=\"P\" values=3 width=1 elements=2\n"
                 "element-labels 5 5 5\ndata 1 2 3\n",
         "are not the same number for each of its elements"},
        {field + "field \"F\" type=SCALAR\n", "line 12: a second field \"F\" in the frame"},
        {field + "location position=NODAL\n", "line 12: a second location at position 1"},
        {field + "location position=INTEGRATION_POINT\nsection-point 1 \"x\"\n"
                 "block position=ELEMENT_NODAL instance=\"P\" values=0 width=1 section-point=2\n",
         "line 14: the field's location at position 2 has no section point 2"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1 precision=half\n",
         "the precision must be single or double"},
        {field + "data 1\n", "line 12: \"data\" belongs to a block"},
        {field + "block position=NODAL instance=\"P\"values=1\n", "text right after the quoted value of the attribute instance"},
        {head + "=5\n", "line 2: an attribute without a name"},
        {head + "database title=\"" + std::string(300, 't') + "\"\n",
         "line 2: a name or text of 300 characters, more than the 255 it may have"},
        {part + "step \"S\"\nframe\nfield \"F\" type=VECTOR components=\"A," + std::string(256, 'b') + "\"\n",
         "line 10: a name or text of 256 characters"},
        {part + "assembly\nnodes 1\n9 0 0 0 instance=\"P\"\n", "needs both instance and node"},
        {part + "assembly\nnodes 1\n9 0 0 0 instance=\"P\" node=3\n", "line 10: instance \"P\" has no node 3"},
        {part + "assembly\nnodes 1\n9 0 0 0 instance=\"Q\" node=1\n", "line 10: there is no instance \"Q\""},
        {part + "assembly\nelements 1 type=T3D2 geometry=3 nodes=2\n9 \"P\" -1 2\n",
         "line 10: element 9 uses the negative node label -1"},
        {part + "display-body \"D\"\n", "line 8: display-body needs the attribute instance"},
        {part + "display-body \"D\" instance=\"P\" node1=-2\n", "the attribute node1 must be an integer from -1"},
        {part + "display-body \"D\" instance=\"P\"\ndisplay-body \"D\" instance=\"P\"\n",
         "line 9: a second constraint \"D\""},
        {part + "datum-csys \"C\" 0 0 0 1 0 0 0 1 0 0 0\n", "expected a coordinate of the datum coordinate system"},
        {part + "datum-csys \"C\" type=POLAR 0 0 0 1 0 0 0 1 0 0 0 1\n",
         "the attribute type must be one of CARTESIAN ... SPHERICAL or its number from 1 to 3, not \"POLAR\""},
        {part + "sector-definition 0 0 0 0 0 1\n", "line 8: sector-definition needs the attribute sectors"},
        {part + "sector-definition sectors=4 0 0 0 0 0 1\nsector-definition sectors=4 0 0 0 0 0 1\n",
         "line 9: a second sector-definition"},
        {head + "density rows=1 1\n", "line 2: density belongs to a material"},
        {head + "material \"M\"\nmaterial \"M\"\n", "line 3: a second material \"M\""},
        {head + "material \"M\"\ndensity rows=0\ndensity rows=0\n", "line 4: a second density behaviour of material"},
        {head + "material \"M\"\nelastic rows=1 1 2\n", "line 3: elastic needs the attribute type"},
        {head + "material \"M\"\nelastic type=HYPER rows=1 1\n", "elastic of type HYPER needs the attribute width"},
        {head + "material \"M\"\nconductivity type=ISOTROPIC rows=2000000000 1\n",
         "line 3: the row count 2000000000 is more than the rest of the file holds"},
        {head + "material \"M\"\nelastic type=ISOTROPIC rows=1 temperature=yes\n1 2\n",
         "expected a value of the behaviour's table (a number), found the end of the file"},
        {head + "material \"M\"\nspecific-heat type=ISOTROPIC rows=0\n", "unknown attribute type of specific-heat"},
        {head + "section \"S\"\n", "line 2: section needs the attribute kind"},
        {head + "section \"S\" kind=HomogeneousSolid thickness=1\n", "unknown attribute thickness of section"},
        {head + "section \"S\" kind=Connector\nsection \"S\" kind=Connector\n", "line 3: a second section \"S\""},
        {head + "section \"S\" kind=CompositeShell layers=1\n0.1 3 \"M\" forty\n",
         "expected a layer's angle (a number or a quoted name), found \"forty\""},
        {head + "section \"S\" kind=CompositeSolid layers=2000000000\n", "the layer count 2000000000 is more"},
        {head + "section \"S\" kind=Beam points=1\n1\n", "expected a coordinate of an output point"},
        {head + "profile \"P\" kind=I r=1\n", "unknown attribute r of profile"},
        {head + "profile \"P\" kind=Arbitrary\n", "line 2: profile needs the attribute rows"},
        {head + "profile \"P\" kind=Arbitrary rows=2 0 0 1 1\n", "expected a value of the profile's table"},
        {head + "profile \"P\" kind=Box a=wide\n", "the attribute a must be a number"},
        {head + "profile \"P\" kind=Pipe\nprofile \"P\" kind=Pipe\n", "line 3: a second profile \"P\""},
        {part + "step \"S\"\nmaterial \"M\"\n", "line 9: material must come before the first step"},
        {part + "history-region \"R\" position=NODAL\n", "line 8: a history region belongs to a step"},
        {part + "step \"S\"\nhistory-output \"U1\" points=1 0 0\n",
         "line 9: a history output belongs to a history region"},
        {part + "step \"S\"\nhistory-region \"R\" position=NODAL\nhistory-region \"R\" position=NODAL\n",
         "line 10: a second history region \"R\" in the step"},
        {part + "step \"S\"\nhistory-region \"R\" position=NODAL instance=\"Q\"\n", "there is no instance \"Q\""},
        {part + "step \"S\"\nhistory-region \"R\" position=NODAL\nhistory-output \"U1\" points=2000000000 0 0\n",
         "line 10: the history point count 2000000000 is more than the rest of the file holds"},
        {part + "step \"S\"\nhistory-region \"R\" position=NODAL\nhistory-output \"U1\" points=1 0 0\n"
                "history-output \"U1\" points=1 0 0\n",
         "line 11: a second history output \"U1\" in the region"},
        {field + "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 1\ndata 1\nconjugate-data 2\n",
         "line 15: conjugate-data belongs to a complex field"},
        {part + "step \"S\"\nframe\nfield \"F\" type=SCALAR complex=yes\nlocation position=NODAL\n"
                "block position=NODAL instance=\"P\" values=1 width=1\nnode-labels 1\ndata 1\n",
         "line 12: a block of a complex field needs its conjugate-data"},
    };
    // Every case reuses hostile.odb, and unlike the loop for files that are not fixtures, the API
    // is not reset between cases.
    for (const Case& c : cases)
    {
        const std::string path = write("hostile.odb", c.bytes);
        const std::string failure = openFailure(path);
        // A hostile failure starts with the path followed by ": ", and the fragment that follows
        // names the fixture line and the problem.
        EXPECT_EQ(failure.rfind(path + ": ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.bytes << "\n -> " << failure;
    }
}

// A code given by number must be one of its enumeration's; "position=16" used to load a value
// outside the positions. Face codes are passed on as numbers, whatever they are.
TEST_F(OdbApi, CodesOutsideTheirEnumerationAreRefused)
{
    const std::string part = "QUENDOR-ODB-FIXTURE 1\ninstance \"P\"\nnodes 1\n1 0 0 0\n";
    const std::string field = part + "step \"S\"\nframe\nfield \"F\" type=SCALAR\n";
    // Each case gives a code by number just outside its enumeration, or as far out as INT_MIN for
    // a frame domain, or an unknown name, and expects the refusal to name the allowed range.
    const struct
    {
        std::string bytes;
        const char* message;
    } cases[] = {
        {field + "location position=16\n",
         "line 8: the attribute position must be one of UNDEFINED_POSITION ... NUM_OUTPUT_POSITION or its number "
         "from 0 to 15, not \"16\""},
        {field + "location position=NODAL\nblock position=-1 instance=\"P\" values=0 width=1\n",
         "line 9: the attribute position must be one of"},
        {part + "step \"S\"\nframe\nfield \"F\" type=13\n",
         "line 7: the attribute type must be one of BOOLEAN ... UNDEFINED_DATATYPE or its number from 0 to 12"},
        {"QUENDOR-ODB-FIXTURE 1\ninstance \"P\" space=4\n",
         "line 2: the attribute space must be one of THREE_D ... UNKNOWN_DIMENSION or its number from 0 to 3"},
        {part + "step \"S\" domain=3\n", "line 5: the attribute domain must be one of TIME ... MODAL"},
        {part + "step \"S\"\nframe domain=-2147483648\n", "line 6: the attribute domain must be one of TIME"},
        {part + "datum-csys \"C\" type=0 0 0 0 1 0 0 0 1 0 0 0 1\n",
         "line 5: the attribute type must be one of CARTESIAN ... SPHERICAL or its number from 1 to 3, not \"0\""},
    };
    for (const auto& c : cases)
    {
        const std::string path = write("codes.odb", c.bytes);
        // openFailure runs a second time only to print the message when the expectation fails.
        EXPECT_NE(openFailure(path).find(c.message), std::string::npos) << c.bytes << "\n -> " << openFailure(path);
    }

    // The last code of each enumeration, by number, and a face code of any value.
    odb_Odb& odb = openOdb(write("last.odb", "QUENDOR-ODB-FIXTURE 1\ninstance \"P\" space=3\nnodes 1\n1 0 0 0\n"
                                             "elements 1 type=F geometry=10 nodes=1\n1 1\n"
                                             "step \"S\" domain=2\nframe\nfield \"F\" type=12\n"
                                             "location position=15\nlocation position=ELEMENT_FACE\n"
                                             "block position=ELEMENT_FACE instance=\"P\" values=1 width=1 elements=1\n"
                                             "element-labels 1\nfaces -2147483648\ndata 1\n")
                               .c_str());
    // space=3, the highest dimension code, gives UNKNOWN_DIMENSION.
    EXPECT_EQ(odb.rootAssembly().instances()["P"].embeddedSpace(), odb_Enum::UNKNOWN_DIMENSION);
    const odb_Step& step = odb.steps()["S"];
    // domain=2 gives MODAL.
    EXPECT_EQ(step.domain(), odb_Enum::MODAL);
    const odb_FieldOutput& f = step.frames()[0].fieldOutputs()["F"];
    EXPECT_EQ(f.type(), odb_Enum::UNDEFINED_DATATYPE);
    // position=15 gives NUM_OUTPUT_POSITION, and a second location given by name is accepted
    // beside it.
    EXPECT_EQ(f.locations()[0].position(), odb_Enum::NUM_OUTPUT_POSITION);
    // The face code INT_MIN is stored and handed back unchanged.
    EXPECT_EQ(static_cast<int>(f.bulkDataBlocks()[0].faces()[0]), INT_MIN);
}

TEST_F(OdbApi, TheFormatDescriptionsExampleReads)
{
    // QUENDOR_SOURCE_DIR comes from the build, so the test reads the README that sits beside the
    // API sources.
    const std::string readme = read(std::string(QUENDOR_SOURCE_DIR) + "/platform/odbapi/README.md");
    // The search text starts with the fence "```" and its newline, so start + 4 is the first
    // character of the fixture.
    const std::size_t start = readme.find("```\nQUENDOR-ODB-FIXTURE 1\ndatabase");
    ASSERT_NE(start, std::string::npos);
    // The closing fence is searched after the opening one, and the example is everything between
    // the two.
    const std::size_t end = readme.find("```", start + 4);
    const std::string example = readme.substr(start + 4, end - start - 4);
    odb_Odb& odb = openOdb(write("example.odb", example).c_str());
    const odb_Frame& frame = odb.steps()["Step-1"].frames()[0];
    const odb_FieldOutput& s = frame.fieldOutputs()["S"];
    ASSERT_EQ(s.locations().size(), 1);
    EXPECT_EQ(s.getSubset(odb_Enum::INTEGRATION_POINT).bulkDataBlocks().size(), 1);

    // The values extrapolated to the nodes of a field stored at integration points: the
    // element-nodal subset holds them, at the integration points' section points.
    const odb_FieldOutput nodal = s.getSubset(odb_Enum::ELEMENT_NODAL, false, true);
    ASSERT_EQ(nodal.locations().size(), 1);
    EXPECT_EQ(nodal.locations()[0].position(), odb_Enum::ELEMENT_NODAL);
    // The element-nodal location takes both section points of the integration-point location.
    ASSERT_EQ(nodal.locations()[0].sectionPoints().size(), 2);
    EXPECT_STREQ(nodal.locations()[0].sectionPoints()[1].description().cStr(), "SPOS, (fraction = 1.0)");
    ASSERT_EQ(nodal.bulkDataBlocks().size(), 1);
    const odb_FieldBulkData& block = nodal.bulkDataBlocks()[0];
    // Each element in this block has 4 values.
    EXPECT_EQ(block.valuesPerElement(), 4);
    EXPECT_EQ(block.sectionPoint().number(), 1);
    // Subsetting by the block's own section point keeps the block.
    EXPECT_EQ(nodal.getSubset(block.sectionPoint()).bulkDataBlocks().size(), 1);
    // The example has no centroid location, so that subset has no locations.
    EXPECT_EQ(s.getSubset(odb_Enum::CENTROID).locations().size(), 0);
}

} // namespace

} // namespace odb_api_tests
