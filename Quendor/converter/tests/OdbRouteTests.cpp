// The direct output-database route inside the test process: element types, the lists of
// unsupported items, the parts that instances and section assignments become, element sets,
// states and the values of field outputs, sequential and parallel, read back through the
// project's own Qelm reader and the independent dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "MorQelm/tests/WriterTestSupport.h"
#include "MorQelm/writer/FileSettings.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"
#include "platform/zip/qzipArchive.h"

namespace odb_route_tests {

namespace fs = std::filesystem;

namespace {

TEST(OdbElementTypes, EveryGeometryCodeHasItsElementType)
{
    // Output types: 0 point, 1 beam, 2 beam_3, 3 triangle, 4 triangle_6, 5 quad, 6 quad_8,
    // 10 tetrahedron, 11 tetrahedron_10, 12 hexahedron, 13 hexahedron_20, 14 pentahedron,
    // 15 pentahedron_15, 17 unknown.
    const int expected[][2] = {{-1, 17}, {0, 17}, {1, 0},   {2, 17},  {3, 1},   {4, 1},   {5, 1},  {6, 1},
                               {7, 2},   {8, 1},  {9, 2},   {10, 3},  {11, 5},  {12, 4},  {13, 6}, {14, 10},
                               {15, 14}, {16, 12}, {17, 11}, {18, 15}, {19, 13}, {20, 17}, {99, 17}};
    for (const auto& row : expected)
        EXPECT_EQ(classifyOdbElementType(row[0]), row[1]) << "code " << row[0];
}

// The route writes with the writer's defaults (binary data files, no digital signature, no
// password) and compresses as the generic route's export does.
TEST(OdbFileSettings, TheWritersDefaultsAtTheExportsCompressionLevel)
{
    const mor::qelm::FileSettings settings = odbFileSettings();
    const mor::qelm::FileSettings defaults;
    EXPECT_EQ(settings.createDigitalSignature, defaults.createDigitalSignature);
    EXPECT_FALSE(settings.createDigitalSignature);
    EXPECT_EQ(settings.binaryDataFiles, defaults.binaryDataFiles);
    EXPECT_TRUE(settings.password.isEmpty());
    std::unique_ptr<QelmDatabaseExport> generic(new QelmDatabaseExport());
    EXPECT_EQ(settings.compressionLevel, generic->GetCompressionLevel());
    EXPECT_EQ(settings.applicationName.toStdString(), "Quendor");
}

TEST(OdbSummary, UnsupportedItemsAreListedOnceByCodeInIncreasingOrder)
{
    OdbExportSession session(mor::Str("x.odb"));
    session.unsupportedElementGeometries = {20, 2, 0};
    session.unsupportedDataTypes = {12, 0, 1, 4, 6, 7, 8, 9, 10, 11, 13};
    session.unsupportedPositions = {16, 0, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    testing::internal::CaptureStdout();
    printUnsupportedOdbItems(session);
    const std::string text = testing::internal::GetCapturedStdout();
    const std::string g = "! Unsupported ODB element geometry ";
    const std::string d = "! Unsupported ODB data type ";
    const std::string p = "! Unsupported ODB result position ";
    EXPECT_EQ(text, g + "UNKNOWN\n" + g + "PLOT\n" + g + "UNKNOWN\n" + d + "BOOLEAN\n" + d + "INTEGER\n" + d +
                        "MATRIX\n" + d + "TENSOR_3D_PLANAR\n" + d + "TENSOR_3D_SURFACE\n" + d + "TENSOR_2D_PLANAR\n" +
                        d + "TENSOR_2D_SURFACE\n" + d + "QUATERNION_3D\n" + d + "QUATERNION_2D\n" + d +
                        "UNDEFINED_DATATYPE\n" + d + "UNKNOWN\n" + p + "UNDEFINED_POSITION\n" + p +
                        "INTEGRATION_POINT\n" + p + "ELEMENT_FACE\n" + p + "ELEMENT_FACE_INTEGRATION_POINT\n" + p +
                        "SURFACE_INTEGRATION_POINT\n" + p + "WHOLE_ELEMENT\n" + p + "WHOLE_REGION\n" + p +
                        "WHOLE_PART_INSTANCE\n" + p + "WHOLE_MODEL\n" + p + "GENERAL_PARTICLE\n" + p +
                        "SURFACE_FACET\n" + p + "SURFACE_NODAL\n" + p + "NUM_OUTPUT_POSITION\n" + p + "UNKNOWN\n");
}

// Instances: one without elements; one with two overlapping section assignments and elements
// left over; one whose two assignments take the same element (the earlier part stays empty);
// a planar one; one of an unknown embedded space with elements of no known type.
const char* const GEOMETRY = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "EMPTY"
nodes 1
1 0 0 0
instance "PART-1-1"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
7 3 0 0
8 3 1 0
elements 3 type=S4R geometry=11 nodes=4
1 1 2 3 4
2 2 5 6 3
3 5 7 8 6
elements 1 type=MASS geometry=1 nodes=1
4 8
element-set "_PickedSet2" 2 internal=yes
1 2
element-set "SET-B" 1 internal=yes
2
section-assignment "_PickedSet2" section="A"
section-assignment "SET-B" section="B"
instance "TWICE"
nodes 2
1 0 0 0
2 0 0 1
elements 1 type=T3D2 geometry=3 nodes=2
9 1 2
element-set "_A" 1 internal=yes
9
element-set "_B" 1 internal=yes
9
section-assignment "_A"
section-assignment "_B"
instance "PLANE" space=TWO_D_PLANAR
nodes 3
1 0 0 9
2 1 0 9
3 0 1 9
elements 1 type=CPS3 geometry=10 nodes=3
1 1 2 3
instance "ODD" space=UNKNOWN_DIMENSION
nodes 2
1 1 2 3
2 4 5 6
elements 1 type=PLOT2 geometry=2 nodes=2
1 1 2
elements 1 type=C3DX geometry=16 nodes=2
2 1 2
)FIXTURE";

class OdbGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writertest::startComponents();
        m_dir = fs::path(QUENDOR_BINARY_DIR) / "Quendor" /
                (std::string("odb-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        odb_initializeAPI();
    }
    // The files stay until the test runs again: the process remembers the files it read by
    // their inode, and a later output given a freed inode would count as one of them.
    void TearDown() override { odb_finalizeAPI(); }

    fs::path m_dir;
};

QelmBlock* readBlock(QelmDatabase& database, int type, int id)
{
    QelmBlock* block = database.GetBlockByID(type, id);
    EXPECT_NE(block, nullptr) << "type " << type << " id " << id;
    if (block)
    {
        EXPECT_TRUE(block->ReadBlock()) << "type " << type << " id " << id;
    }
    return block;
}

// The values of a result-values block, every component in order.
std::vector<float> valuesOf(QelmDatabase& database, int id)
{
    std::vector<float> values;
    auto* block = static_cast<QelmResultValuesBlock*>(readBlock(database, QELM_BLOCK_RESULT_VALUES, id));
    if (!block)
        return values;
    if (const WqFloatArray* floats = block->GetScalarOrTensorValues())
    {
        for (int i = 0; i < floats->GetCount(); ++i)
            values.push_back((*floats)[i]);
    }
    else if (const WqVectorFloatArray* vectors = block->GetVectorValues())
    {
        for (int i = 0; i < vectors->GetCount(); ++i)
            values.insert(values.end(), {(*vectors)[i].x, (*vectors)[i].y, (*vectors)[i].z});
    }
    return values;
}

std::string narrow(const WqString& text)
{
    std::string bytes;
    for (const wchar_t* unit = text.GetPtr(); unit && *unit; ++unit)
        bytes += static_cast<char>(*unit);
    return bytes;
}

std::vector<int> idsOf(QelmElementBlock* block)
{
    std::vector<int> ids;
    for (int g = 0; g < block->GetNumElementGroups(); ++g)
    {
        const WqIntArray& groupIds = block->GetElementGroup(g)->ids;
        for (int i = 0; i < groupIds.GetCount(); ++i)
            ids.push_back(groupIds[i]);
    }
    return ids;
}

TEST_F(OdbGeometry, InstancesBecomePartsByTheirSectionAssignments)
{
    const std::string input = (m_dir / "geometry.odb").string();
    const std::string output = (m_dir / "geometry.qelm").string();
    std::ofstream(input) << GEOMETRY;

    OdbExportSession session{mor::Str(input.c_str())};
    mor::qelm::FileSettings settings;
    testing::internal::CaptureStdout();
    const bool converted = convertOdb(session, mor::Str(output.c_str()), settings);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(converted) << text;

    // Parts from the last assignment to the first, the rest last; geometry entries in the
    // assignments' order.
    for (const char* line :
         {"\tBuilding part SET-B\n\t\tBuilt 1 elements.", "\tBuilding part PART-1-1__PickedSet2\n\t\tBuilt 1 elements.",
          "\tBuilding part Part-3\n\t\tBuilt 2 elements.", "\tBuilding part TWICE__B\n\t\tBuilt 1 elements.",
          "\tBuilding part TWICE__A\n\t\tBuilt 0 elements.", "\tBuilding part PLANE\n",
          "\tWARNING : instance ODD has the unknown embedded space 3; its nodes are written with x, y and z\n",
          "A few warnings were issued : \n\n! Unsupported ODB element geometry PLOT\n"
          "! Unsupported ODB element geometry UNKNOWN\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Building part EMPTY"), std::string::npos);

    // The session's tables, on which the sets and the field values rely.
    ASSERT_EQ(session.parts.size(), 7u);
    const OdbPartRecord& rest = session.parts.at(3);
    EXPECT_EQ(rest.partIndex, 2);
    EXPECT_EQ(rest.elementCount, 2);
    EXPECT_EQ(rest.connectivityCount, 5);
    EXPECT_EQ(rest.elementNodeOffsets, (std::vector<int>{0, 4}));
    EXPECT_EQ(rest.elementIndexByLabel, (std::map<int, int>{{3, 0}, {4, 1}}));
    EXPECT_EQ(rest.nodeIndexByLabel, (std::map<int, int>{{5, 0}, {6, 1}, {7, 2}, {8, 3}}));
    EXPECT_EQ(session.elementPartsByInstance.at(mor::Str("PART-1-1")),
              (std::map<int, int>{{1, 2}, {2, 1}, {3, 3}, {4, 3}}));
    const auto& nodeParts = session.nodePartsByInstance.at(mor::Str("PART-1-1"));
    EXPECT_EQ(nodeParts.at(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(nodeParts.at(5), (std::vector<int>{1, 3}));
    EXPECT_EQ(nodeParts.at(1), (std::vector<int>{2}));
    EXPECT_EQ(session.parts.at(5).elementCount, 0);
    EXPECT_EQ(session.parts.at(7).connectivityCount, 0) << "unknown elements have no nodes";
    EXPECT_EQ(session.elementPartsByInstance.count(mor::Str("EMPTY")), 0u);
    EXPECT_EQ(session.unsupportedElementGeometries, (std::set<int>{2, 16}));

    // Read back through our reader.
    QelmAccess access;
    ASSERT_TRUE(access.Open(WqString(output.c_str()), WQZIP_ACCESS_READONLY));
    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
    for (int type = 0; type < QELM_NUM_BLOCK_TYPES; ++type)
        for (int i = 0; i < database.GetNumBlocks(type); ++i)
            EXPECT_TRUE(database.GetBlock(type, i)->ReadBlock()) << "type " << type;

    auto* info = static_cast<QelmGeometryInfoBlock*>(readBlock(database, QELM_BLOCK_GEOMETRY_INFO, 1));
    auto* geometry = static_cast<QelmGeometryBlock*>(readBlock(database, QELM_BLOCK_GEOMETRY, 1));
    ASSERT_TRUE(info && geometry);
    const std::vector<std::pair<int, std::string>> parts = {
        {2, "PART-1-1__PickedSet2"}, {1, "SET-B"}, {3, "Part-3"}, {5, "TWICE__A"}, {4, "TWICE__B"}, {6, "PLANE"},
        {7, "ODD"}};
    const std::vector<QelmPartInfo> infos = info->GetGeometryInfo(0);
    ASSERT_EQ(infos.size(), parts.size());
    ASSERT_EQ(geometry->GetNumStateGeometries(), 1);
    const std::vector<QelmBlockRef> refs = geometry->GetStateGeometry(0)->GetBlockRefs(0);
    ASSERT_EQ(refs.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_EQ(infos[i].partId, parts[i].first);
        EXPECT_TRUE(infos[i].partName == WqString(parts[i].second.c_str())) << parts[i].second;
        EXPECT_EQ(refs[i].partId, parts[i].first);
        EXPECT_EQ(refs[i].blockId, parts[i].first);
    }

    auto* elements3 = static_cast<QelmElementBlock*>(readBlock(database, QELM_BLOCK_ELEMENTS, 3));
    ASSERT_NE(elements3, nullptr);
    EXPECT_EQ(idsOf(elements3), (std::vector<int>{3, 4}));
    EXPECT_EQ(elements3->GetNodeBlockID(), 3);
    auto* elements5 = static_cast<QelmElementBlock*>(readBlock(database, QELM_BLOCK_ELEMENTS, 5));
    ASSERT_NE(elements5, nullptr);
    EXPECT_EQ(elements5->GetNumElements(), 0);
    auto* nodes5 = static_cast<QelmNodeBlock*>(readBlock(database, QELM_BLOCK_NODES, 5));
    ASSERT_NE(nodes5, nullptr);
    EXPECT_EQ(nodes5->GetNumNodes(), 0);

    auto* plane = static_cast<QelmNodeBlock*>(readBlock(database, QELM_BLOCK_NODES, 6));
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->GetNumNodes(), 3);
    EXPECT_FLOAT_EQ(plane->GetCoordinates()[1].x, 1.0f);
    EXPECT_FLOAT_EQ(plane->GetCoordinates()[1].z, 0.0f) << "planar instances lie in z = 0";
    auto* odd = static_cast<QelmNodeBlock*>(readBlock(database, QELM_BLOCK_NODES, 7));
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->GetNumNodes(), 2);
    EXPECT_FLOAT_EQ(odd->GetCoordinates()[1].z, 6.0f);
    auto* oddElements = static_cast<QelmElementBlock*>(readBlock(database, QELM_BLOCK_ELEMENTS, 7));
    ASSERT_NE(oddElements, nullptr);
    EXPECT_EQ(idsOf(oddElements), (std::vector<int>{1, 2}));
    EXPECT_EQ(oddElements->GetConnectivitySize(), 0);

    auto* states = static_cast<QelmStateInfoBlock*>(readBlock(database, QELM_BLOCK_STATE_INFO, 1));
    ASSERT_NE(states, nullptr);
    ASSERT_EQ(states->GetNumStateInfos(), 1);
}

// ---------------------------------------------------------------------------------------------
// Sets, steps, frames and field values.

// Two instances (the first split into two parts by a section assignment; the labels of the
// second repeat the first's), element sets of both instances and of the assembly, and two steps:
// the first with nodal vectors (one in a local system), a tensor at integration points given at
// two section points (one of them in local systems), a strain and a scalar at the centroids, and
// two fields that cannot be converted; the second a frequency step.
const char* const RESULTS = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
section-category "shell" "S4R"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
instance "PART-1-1"
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=S4R geometry=11 nodes=4 category="shell"
1 1 2 3 4
2 2 5 6 3
element-set "_PickedSet2" 1 internal=yes
2
element-set "LEFT" 1
1
element-set "BOTH" 2
2 1
section-assignment "_PickedSet2" section="Section-1"
instance "BEAM-1"
nodes 3
1 0 0 5
2 1 0 5
3 9 9 9
elements 1 type=B31 geometry=3 nodes=2
1 1 2
assembly
element-set "ALL" 2 "PART-1-1" 2 1 2 "BEAM-1" 1 1
element-set "ONLY-BEAM" 1 "BEAM-1" 1 1
step "Step-1" total-time=0
frame description="Increment 0" value=0
frame description="Increment 1" value=1
field "U" type=VECTOR description="Spatial displacement"
location position=NODAL
block position=NODAL instance="PART-1-1" values=6 width=3
node-labels 1 2 3 4 5 6
data 1 10 100  2 20 200  3 30 300  4 40 400  5 50 500  6 60 600
block position=NODAL instance="BEAM-1" values=3 width=3
node-labels 1 2 3
data -1 0 0  -2 0 0  -3 0 0
field "UR" type=VECTOR description="Rotational displacement"
location position=NODAL
block position=NODAL instance="BEAM-1" values=2 width=3 orientation-width=2
node-labels 1 2
data 1 0 0  0 0 1
orientations 1 2  1 2
field "S" type=TENSOR_3D_PLANAR description="Stress components"
location position=INTEGRATION_POINT
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
block position=ELEMENT_NODAL instance="PART-1-1" values=8 width=4 elements=2 section-point=1
element-labels 1 1 1 1 2 2 2 2
data 1 0 0 0  2 0 0 0  3 0 0 0  4 0 0 0  5 0 0 0  6 0 0 0  7 0 0 0  8 0 0 0
block position=ELEMENT_NODAL instance="PART-1-1" values=4 width=4 elements=1 section-point=2 orientation-width=4
element-labels 2 2 2 2
data 10 20 0 5  10 20 0 5  10 20 0 5  10 20 0 5
orientations 0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1
field "E" type=TENSOR_3D_FULL description="Strain components"
location position=CENTROID
block position=CENTROID instance="PART-1-1" values=1 width=6 elements=1 orientation-width=4
element-labels 1
data 1 2 3 4 5 6
orientations 0 0 1 2
field "EVOL" type=SCALAR description="Element volume"
location position=CENTROID
block position=CENTROID instance="PART-1-1" values=2 width=1 elements=2
element-labels 1 2
data 1.5 2.5
block position=CENTROID instance="BEAM-1" values=1 width=1 elements=1
element-labels 1
data 7
field "SDV1" type=INTEGER description="State variable"
location position=NODAL
field "ESF1" type=SCALAR description="Effective axial force"
location position=WHOLE_ELEMENT
step "Step-2" domain=FREQUENCY total-time=1
frame description="Mode 1" value=10
field "U" type=VECTOR description="Spatial displacement"
location position=NODAL
block position=NODAL instance="PART-1-1" values=2 width=3
node-labels 5 1
data 0.5 0 0  0.25 0 0
frame description="Mode 2" value=20
)FIXTURE";

// What a conversion of the session's database printed, and whether it succeeded.
struct Converted
{
    bool ok = false;
    std::string text;
};

Converted convertWith(OdbExportSession& session, const std::string& output)
{
    mor::qelm::FileSettings settings;
    Converted result;
    testing::internal::CaptureStdout();
    try
    {
        result.ok = convertOdb(session, mor::Str(output.c_str()), settings);
    }
    catch (const nex_Exception& e)
    {
        result.text = std::string("exception: ") + e.text().cStr() + "\n";
    }
    result.text = testing::internal::GetCapturedStdout() + result.text;
    return result;
}

// The lines of the independent (Python) dump of a written file that begin with one of kinds.
std::vector<std::string> dumpLines(const std::string& path, const std::vector<std::string>& kinds)
{
    const std::string command =
        std::string("python3 '") + QUENDOR_SOURCE_DIR + "/LibUnstructQelm/tests/qelm_dump.py' '" + path + "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = out.substr(start, end - start);
        for (const std::string& kind : kinds)
        {
            if (line.rfind(kind + " ", 0) == 0)
            {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

// n copies of a value's text, joined by commas.
std::string repeated(const std::string& value, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + value;
    return text;
}

const std::string UNDEFINED = "3.40282e+38";

using OdbResults = OdbGeometry;

TEST_F(OdbResults, SetsStatesAndEveryFieldValueOfTwoInstances)
{
    const std::string input = (m_dir / "results.odb").string();
    const std::string output = (m_dir / "results.qelm").string();
    std::ofstream(input) << RESULTS;

    OdbExportSession session{mor::Str(input.c_str())};
    const Converted run = convertWith(session, output);
    ASSERT_TRUE(run.ok) << run.text;

    // Set blocks instance by instance, the assembly's sets first; no internal sets.
    for (const char* line :
         {"Writing element set contributions of instance PART-1-1\n\tContributions to assembly set ALL\n"
          "\tInstance element set  LEFT\n\tInstance element set  BOTH\n"
          "Writing element set contributions of instance BEAM-1\n\tContributions to assembly set ALL\n"
          "\tContributions to assembly set ONLY-BEAM\n",
          "\tExporting step Step-1 (1 of 2)\n\t\tExporting frame \"Increment 0\" ( 1 of 2) \n\t\t\t\t>>> frame",
          "\t\tExporting frame \"Increment 1\" ( 2 of 2) \n\t\t.......\t\t>>> frame export done.",
          "A few warnings were issued : \n\n! Unsupported ODB data type INTEGER\n"
          "! Unsupported ODB result position WHOLE_ELEMENT\n---"})
        EXPECT_NE(run.text.find(line), std::string::npos) << line << "\n" << run.text;

    // Read back with the independent reader, in the order the blocks were written. Parts: 1
    // PART-1-1__PickedSet2 (element 2, nodes 2 3 5 6), 2 Part-2 (element 1, nodes 1 to 4), 3
    // BEAM-1 (element 1, nodes 1 and 2). Each result of a state has one values block per part.
    const std::string u = UNDEFINED;
    const std::vector<std::string> expected = {
        // Items filed under the parts that hold the elements; an assembly set once per instance.
        "set 1 1 ALL true 2 Elements:2:1 Elements:1:2",
        "set 2 2 LEFT true 1 Elements:2:1",
        "set 3 3 BOTH true 2 Elements:1:2 Elements:2:1",
        "set 4 4 ALL true 1 Elements:3:1",
        "set 5 5 ONLY-BEAM true 1 Elements:3:1",
        // U: a node of two parts in both; the node of no element nowhere.
        "values 1 1 3 4 2,20,200,3,30,300,5,50,500,6,60,600",
        "values 2 2 3 4 1,10,100,2,20,200,3,30,300,4,40,400",
        "values 3 3 3 2 -1,0,0,-2,0,0",
        // UR, given in a local system about z on the beam only (the quaternion (1, 2) turns x by
        // the angle whose cosine is 0.6).
        "values 4 1 3 4 " + repeated(u, 12),
        "values 5 2 3 4 " + repeated(u, 12),
        "values 6 3 3 2 0.6,0.8,0,0,0,1",
        // S as a whole: element-node values of both section points, the later block's staying;
        // the second section point's values turned by a quarter about z.
        "values 7 1 6 4 " + repeated("20,10,0,-5,0,0", 4),
        "values 8 2 6 4 1,0,0,0,0,0,2,0,0,0,0,0,3,0,0,0,0,0,4,0,0,0,0,0",
        "values 9 3 6 2 " + repeated(u, 12),
        // S at each section point.
        "values 10 1 6 4 5,0,0,0,0,0,6,0,0,0,0,0,7,0,0,0,0,0,8,0,0,0,0,0",
        "values 11 2 6 4 1,0,0,0,0,0,2,0,0,0,0,0,3,0,0,0,0,0,4,0,0,0,0,0",
        "values 12 3 6 2 " + repeated(u, 12),
        "values 13 1 6 4 " + repeated("20,10,0,-5,0,0", 4),
        "values 14 2 6 4 " + repeated(u, 24),
        "values 15 3 6 2 " + repeated(u, 12),
        // E in a local system: the engineering shears (XY 4, XZ 5, YZ 6) are halved, the tensor
        // turned as the vectors are (R T R^T) and the shears doubled again; XX YY ZZ XY YZ XZ.
        "values 16 1 6 1 " + repeated(u, 6),
        "values 17 2 6 1 -0.28,3.28,3,-2.08,7.6,-1.8",
        "values 18 3 6 1 " + repeated(u, 6),
        // EVOL at the centroids.
        "values 19 1 1 1 2.5",
        "values 20 2 1 1 1.5",
        "values 21 3 1 1 7",
        // U of the second step: unreached displacements are 0.
        "values 22 1 3 4 0,0,0,0,0,0,0.5,0,0,0,0,0",
        "values 23 2 3 4 0.25,0,0,0,0,0,0,0,0,0,0,0",
        "values 24 3 3 2 0,0,0,0,0,0",
        // Frames as states, steps as groups; a time frame adds its step's total time.
        "state 1 Increment 0 0 Time 1000000 false",
        "state 2 Increment 1 1 Time 1000000 false",
        "state 1000000 Step-1 Undefined Other -1 true",
        "state 3 Mode 1 10 Frequency 1000001 false",
        "state 4 Mode 2 20 Frequency 1000001 false",
        "state 1000001 Step-2 Undefined Other -1 true",
        // Results in key order, ids in order of first use; one block per key for every state.
        "result 7 Element volume (EVOL) Scalar Element 7 -1 -1",
        "resultstate 7 2 19,20,21",
        "result 2 Rotational displacement (UR) Vector Node 2 -1 -1",
        "resultstate 2 2 4,5,6",
        "result 1 Spatial displacement (U) Displacement Node 1 -1 -1",
        "resultstate 1 2 1,2,3",
        "resultstate 1 3 22,23,24",
        "result 6 Strain components (E) Tensor Element 6 -1 -1",
        "resultstate 6 2 16,17,18",
        "result 3 Stress components (S) Tensor ElementNode 3 -1 -1",
        "resultstate 3 2 7,8,9",
        "result 4 Stress components (S-SNEG, (fraction = -1.0)) Tensor ElementNode 4 -1 -1",
        "resultstate 4 2 10,11,12",
        "result 5 Stress components (S-SPOS, (fraction = 1.0)) Tensor ElementNode 5 -1 -1",
        "resultstate 5 2 13,14,15",
    };
    EXPECT_EQ(dumpLines(output, {"set", "values", "state", "result", "resultstate"}), expected);

    // What the dump does not show, through our reader.
    QelmAccess access;
    ASSERT_TRUE(access.Open(WqString(output.c_str()), WQZIP_ACCESS_READONLY));
    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
    struct Expected
    {
        int id;
        const char* section; // the "SectionName" attribute
        bool relative;       // relative displacements
        int strainType;
    };
    const int none = WQ_STRAIN_NONE;
    const int engineering = WQ_STRAIN_ENGINEERING;
    for (const Expected& e : {Expected{1, "", true, none}, Expected{2, "", false, none}, Expected{3, "", false, none},
                              Expected{4, "Layer 1 Shell Bot", false, none},
                              Expected{5, "Layer 2 Shell Top", false, none}, Expected{6, "", false, engineering}})
    {
        auto* block = static_cast<QelmResultBlock*>(readBlock(database, QELM_BLOCK_RESULTS, e.id));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(narrow(block->GetAttributeValue(WqString(L"SectionName"))), e.section) << e.id;
        EXPECT_EQ(block->GetRelativeDisplacements(), e.relative) << e.id;
        EXPECT_EQ(block->GetStrainType(), e.strainType) << e.id;
    }
}

// A vector v and the tensor v v^T given in one local system turn together: R v and R (v v^T) R^T
// = (R v)(R v)^T, for quaternions of four values and rotations about z of two.
TEST(OdbLocalSystems, AVectorAndItsTensorTurnTogether)
{
    const std::vector<std::vector<float>> quaternions = {
        {0, 0, 1, 2}, {1, 2, 3, 4}, {-0.5f, 0.25f, 2, 1}, {0, 0, 0, 1}, {1, 2}, {3, -1}, {0, 0, 0, 0}};
    const float vectors[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}, {0.5f, 4, -1}};
    for (const std::vector<float>& q : quaternions)
    {
        float r[3][3];
        odbQuaternionMatrix(q.data(), static_cast<int>(q.size()), r);
        for (const auto& v0 : vectors)
        {
            float v[3] = {v0[0], v0[1], v0[2]};
            // XX, YY, ZZ, XY, YZ, XZ of v v^T.
            float t[6] = {v[0] * v[0], v[1] * v[1], v[2] * v[2], v[0] * v[1], v[1] * v[2], v[0] * v[2]};
            odbRotateVector(r, v);
            odbRotateTensor(r, t);
            const float expected[6] = {v[0] * v[0], v[1] * v[1], v[2] * v[2], v[0] * v[1], v[1] * v[2], v[0] * v[2]};
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(t[k], expected[k], 1e-4f) << "quaternion of " << q.size() << " values " << q[0] << ", component " << k;
        }
    }
    // A quarter turn about z: x goes to y, and the tensor e1 e1^T to e2 e2^T.
    const float quarter[4] = {0, 0, 1, 1};
    float r[3][3];
    odbQuaternionMatrix(quarter, 4, r);
    float x[3] = {1, 0, 0};
    odbRotateVector(r, x);
    EXPECT_NEAR(x[1], 1.0f, 1e-6f);
    float xx[6] = {1, 0, 0, 0, 0, 0};
    odbRotateTensor(r, xx);
    EXPECT_NEAR(xx[0], 0.0f, 1e-6f);
    EXPECT_NEAR(xx[1], 1.0f, 1e-6f);
}

TEST(OdbSectionPoints, LabelsComeFromTheFirstPieceOfTheDescription)
{
    const struct
    {
        int number;
        const char* description;
        const char* label; // of the third section point of its location
    } cases[] = {
        {3, "SPOS, (fraction = 1.0)", "Layer 3 Shell Top"},
        {4, " sneg ,x", "Layer 4 Shell Bot"},
        {5, "MID", "Layer 5 Shell Mid"},
        {1, "fraction = -0.5, layer 1", "Layer 1 Shell Bot-Mid"},
        {1, "Fraction=0.5", "Layer 1 Shell Mid-Top"},
        {1, "fraction = 0", "Layer 1 Shell Mid"},
        {2, "fraction = 0.25", "Layer 2 Shell Frac 0.25"},
        {2, "FRACTION = -1E-3", "Layer 2 Shell Frac -0.001"},
        {2, "fraction =", ""},
        {2, "fraction = x", ""},
        {7, "Section point 7", "Int. Pnt. 3"},
        {7, "", ""},
        {7, ",,", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(WqString(sectionPointName(2, odb_Enum::ELEMENT_NODAL,
                                                   odb_SectionPoint(c.number, odb_String(c.description)))
                                      .toStdWString()
                                      .c_str())),
                  c.label)
            << c.description;
}

// A fixture of n x n quadrilaterals in two parts (a section assignment takes the left half), with
// one frame of nodal, element-nodal (at two section points, in local systems), centroid and
// repeated-label values: enough values for the parallel loops to split them.
std::string gridFixture(int n)
{
    std::string text = "QUENDOR-ODB-FIXTURE 1\ninstance \"GRID\"\nnodes " + std::to_string((n + 1) * (n + 1)) + "\n";
    auto node = [n](int i, int j) { return j * (n + 1) + i + 1; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            text += std::to_string(node(i, j)) + " " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    const int elements = n * n;
    text += "elements " + std::to_string(elements) + " type=S4 geometry=11 nodes=4\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            text += std::to_string(j * n + i + 1) + " " + std::to_string(node(i, j)) + " " +
                    std::to_string(node(i + 1, j)) + " " + std::to_string(node(i + 1, j + 1)) + " " +
                    std::to_string(node(i, j + 1)) + "\n";
    text += "element-set \"_LEFT\" " + std::to_string(elements / 2) + " internal=yes\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n / 2; ++i)
            text += std::to_string(j * n + i + 1) + "\n";
    text += "section-assignment \"_LEFT\"\nstep \"Step-1\" total-time=0\nframe description=\"Increment 1\" value=1\n";

    const int nodes = (n + 1) * (n + 1);
    text += "field \"U\" type=VECTOR\nlocation position=NODAL\nblock position=NODAL instance=\"GRID\" values=" +
            std::to_string(nodes) + " width=3\nnode-labels";
    for (int v = nodes; v >= 1; --v)
        text += " " + std::to_string(v);
    text += "\ndata";
    for (int v = nodes; v >= 1; --v)
        text += " " + std::to_string(v) + " " + std::to_string(-v) + " 0.5";
    // Every node twice: the later value stays, also when the loop runs in parallel.
    text += "\nfield \"NT11\" type=SCALAR\nlocation position=NODAL\nblock position=NODAL instance=\"GRID\" values=" +
            std::to_string(2 * nodes) + " width=1\nnode-labels";
    for (int round = 0; round < 2; ++round)
        for (int v = 1; v <= nodes; ++v)
            text += " " + std::to_string(v);
    text += "\ndata";
    for (int round = 0; round < 2; ++round)
        for (int v = 1; v <= nodes; ++v)
            text += " " + std::to_string(round * 1000 + v);
    text += "\nfield \"S\" type=TENSOR_3D_FULL\nlocation position=INTEGRATION_POINT\nsection-point 1 \"SNEG\"\n"
            "section-point 2 \"SPOS\"\n";
    for (int point = 1; point <= 2; ++point)
    {
        text += "block position=ELEMENT_NODAL instance=\"GRID\" values=" + std::to_string(4 * elements) +
                " width=6 elements=" + std::to_string(elements) + " section-point=" + std::to_string(point) +
                " orientation-width=4\nelement-labels";
        for (int e = 1; e <= elements; ++e)
            text += " " + std::to_string(e) + " " + std::to_string(e) + " " + std::to_string(e) + " " +
                    std::to_string(e);
        text += "\ndata";
        for (int v = 0; v < 4 * elements; ++v)
            text += " " + std::to_string(v) + " " + std::to_string(point) + " 3 4 5 " + std::to_string(v % 7);
        text += "\norientations";
        for (int v = 0; v < 4 * elements; ++v)
            text += " 0.25 0 " + std::to_string(v % 5) + " 1";
        text += "\n";
    }
    text += "field \"LE\" type=TENSOR_3D_FULL\nlocation position=CENTROID\nblock position=CENTROID instance=\"GRID\" "
            "values=" + std::to_string(elements) + " width=6 elements=" + std::to_string(elements) +
            " orientation-width=2\nelement-labels";
    for (int e = elements; e >= 1; --e)
        text += " " + std::to_string(e);
    text += "\ndata";
    for (int e = elements; e >= 1; --e)
        text += " 1 2 3 " + std::to_string(e) + " 5 6";
    text += "\norientations";
    for (int e = elements; e >= 1; --e)
        text += " " + std::to_string(e % 3) + " 1";
    text += "\n";
    return text;
}

// Every entry of a zip file, inflated, by name.
std::map<std::string, std::vector<uint8_t>> entriesOf(const std::string& path)
{
    std::map<std::string, std::vector<uint8_t>> entries;
    qzip::Archive archive;
    if (!archive.open(path, qzip::OpenMode::ReadOnly))
    {
        ADD_FAILURE() << path << ": " << archive.lastError();
        return entries;
    }
    for (std::size_t i = 0; i < archive.entryCount(); ++i)
    {
        std::vector<uint8_t>& bytes = entries[archive.entry(i)->name];
        EXPECT_TRUE(archive.extract(i, &bytes)) << archive.entry(i)->name;
    }
    return entries;
}

TEST_F(OdbResults, SequentialExtractionWritesTheSameEntriesAsParallel)
{
    const std::string input = (m_dir / "grid.odb").string();
    std::ofstream(input) << gridFixture(40);

    std::map<std::string, std::vector<uint8_t>> files[2];
    for (int parallel = 0; parallel < 2; ++parallel)
    {
        const std::string output = (m_dir / (parallel ? "parallel.qelm" : "sequential.qelm")).string();
        OdbExportSession session{mor::Str(input.c_str())};
        session.setParallel(parallel != 0);
        const Converted run = convertWith(session, output);
        ASSERT_TRUE(run.ok) << run.text;
        EXPECT_NE(run.text.find(parallel ? "Exporting model results\n" : "Exporting model results (sequential)\n"),
                  std::string::npos);
        files[parallel] = entriesOf(output);
    }
    // The file's header names the moment of the export; it differs by that alone.
    for (auto& entries : files)
    {
        const auto header = entries.find("Qel.xml");
        ASSERT_NE(header, entries.end());
        static const std::regex moment("<Export(Date|Time)>[^<]*</Export(Date|Time)>");
        const std::string text = std::regex_replace(std::string(header->second.begin(), header->second.end()), moment, "");
        header->second.assign(text.begin(), text.end());
    }
    ASSERT_GT(files[0].size(), 20u);
    ASSERT_EQ(files[0].size(), files[1].size());
    for (const auto& entry : files[0])
    {
        const auto other = files[1].find(entry.first);
        ASSERT_NE(other, files[1].end()) << entry.first;
        EXPECT_TRUE(entry.second == other->second) << entry.first;
    }
}

// Runs of the results fixture with the filters of the command line: the states and results that
// the file holds.
TEST_F(OdbResults, TheFiltersChooseStepsFramesAndFields)
{
    const std::string input = (m_dir / "results.odb").string();
    std::ofstream(input) << RESULTS;
    // States as "id name group", groups as "id name".
    const std::vector<std::string> allStates = {"1 Increment 0 1000000", "2 Increment 1 1000000", "3 Mode 1 1000001",
                                                "4 Mode 2 1000001"};
    const std::vector<std::string> bothGroups = {"1000000 Step-1", "1000001 Step-2"};
    const std::vector<std::string> onlyState = {"1 Only state -1"};
    struct Case
    {
        const char* name;
        std::function<void(OdbExportSession&)> set;
        std::vector<std::string> states;
        std::vector<std::string> groups;
        int results;
    };
    auto steps = [](std::vector<int> numbers) {
        return [numbers](OdbExportSession& s) {
            s.setStepFilter(true);
            s.setStepNumbers(numbers);
        };
    };
    auto frames = [](std::vector<int> numbers, bool last) {
        return [numbers, last](OdbExportSession& s) {
            s.setFrameFilter(true);
            s.setFrameNumbers(numbers);
            s.setLastFramePerStep(last);
        };
    };
    // "-geo" sets the result and step filters with empty lists; "-res" adds names.
    auto fields = [](std::vector<mor::Str> names, bool geo) {
        return [names, geo](OdbExportSession& s) {
            s.setResultFilter(true);
            s.setResultPatterns(names);
            s.setStepFilter(geo);
        };
    };
    const std::vector<Case> cases = {
        {"everything", [](OdbExportSession&) {}, allStates, bothGroups, 7},
        {"-geo", fields({}, true), onlyState, {}, 0},
        {"-geo -res U", fields({mor::Str("U")}, true), onlyState, {}, 0},
        {"-res U", fields({mor::Str("U")}, false), allStates, bothGroups, 1},
        {"-res S -res EVOL", fields({mor::Str("S"), mor::Str("EVOL")}, false), allStates, bothGroups, 4},
        {"-res u (case matters)", fields({mor::Str("u")}, false), allStates, bothGroups, 0},
        {"-step 2", steps({2}), {"1 Mode 1 1000000", "2 Mode 2 1000000"}, {"1000000 Step-2"}, 1},
        {"-step 0", steps({0}), onlyState, {}, 0},
        {"-step 2 -step 1", steps({2, 1}), allStates, bothGroups, 7},
        {"-frame 2", frames({2}, false), {"1 Increment 1 1000000", "2 Mode 2 1000001"}, bothGroups, 7},
        {"-frame 3", frames({3}, false), onlyState, bothGroups, 0},
        {"-last_frame_per_step", frames({1, 2}, true), {"1 Increment 1 1000000", "2 Mode 2 1000001"}, bothGroups, 7},
        {"-frame 1 -last_frame_per_step", frames({1}, true), onlyState, bothGroups, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string output = (m_dir / ("filtered-" + std::to_string(i) + ".qelm")).string();
        OdbExportSession session{mor::Str(input.c_str())};
        c.set(session);
        const Converted run = convertWith(session, output);
        ASSERT_TRUE(run.ok) << run.text;

        QelmAccess access;
        ASSERT_TRUE(access.Open(WqString(output.c_str()), WQZIP_ACCESS_READONLY));
        QelmDatabase database(&access);
        ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
        auto* info = static_cast<QelmStateInfoBlock*>(readBlock(database, QELM_BLOCK_STATE_INFO, 1));
        ASSERT_NE(info, nullptr);
        std::vector<std::string> states;
        std::vector<std::string> groups;
        for (int i = 0; i < info->GetNumStateInfos(); ++i)
        {
            const QelmStateInfo* state = info->GetStateInfo(i);
            const std::string text = std::to_string(state->id) + " " + narrow(state->name);
            if (state->group)
                groups.push_back(text);
            else
                states.push_back(text + " " + std::to_string(state->parentId));
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(database.GetNumBlocks(QELM_BLOCK_RESULTS), c.results);
    }
}

// Element-nodal values go to the slots of the nodes they name, not to the block's order: the
// collapsed element 1 (nodes 1 2 3 3 4 5 6 6) takes its values of node 3 and of node 6 in
// turn; element 2 gets nothing at node 8, and its second value of node 1 has no slot.
TEST_F(OdbResults, ElementNodalValuesFindTheirNodesByLabel)
{
    const std::string input = (m_dir / "order.odb").string();
    const std::string output = (m_dir / "order.qelm").string();
    std::ofstream(input) << R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "P"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
elements 2 type=C3D8 geometry=16 nodes=8
1 1 2 3 3 4 5 6 6
2 1 2 3 4 5 6 7 8
step "Step-1"
frame description="Increment 1" value=1
field "TEMP" type=SCALAR description="Temperature"
location position=ELEMENT_NODAL
block position=ELEMENT_NODAL instance="P" values=16 width=1 elements=2
element-labels 1 1 1 1 1 1 1 1  2 2 2 2 2 2 2 2
node-labels 6 6 5 4 3 3 2 1  7 6 5 4 3 2 1 1
data 60 61 50 40 30 31 20 10  207 206 205 204 203 202 201 299
)FIXTURE";
    OdbExportSession session{mor::Str(input.c_str())};
    const Converted run = convertWith(session, output);
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_NE(run.text.find("! Skipped 1 element result values that have no place in their element"), std::string::npos)
        << run.text;
    EXPECT_EQ(dumpLines(output, {"values"}),
              std::vector<std::string>{"values 1 1 1 16 10,20,30,31,40,50,60,61,201,202,203,204,205,206,207," +
                                       UNDEFINED});
}

// Values that the database cannot place, and local systems that cannot be turned into the global
// one: nothing is written out of place, and the summary says what was passed over.
TEST_F(OdbResults, ValuesWithoutAPlaceAreSkippedAndCounted)
{
    const std::string input = (m_dir / "odd.odb").string();
    const std::string output = (m_dir / "odd.qelm").string();
    std::ofstream(input) << R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "P"
nodes 3
1 0 0 0
2 1 0 0
3 0 1 0
elements 1 type=S3 geometry=10 nodes=3
1 1 2 3
elements 1 type=PLOT geometry=2 nodes=2
2 1 2
step "Step-1"
frame description="Increment 1" value=1
field "EVOL" type=SCALAR description="Element volume"
location position=CENTROID
block position=CENTROID instance="P" values=4 width=1 elements=2
element-labels 1 1 2 2
data 1 99 2 99
field "S" type=TENSOR_3D_FULL description="Stress components"
location position=ELEMENT_NODAL
location position=INTEGRATION_POINT
block position=ELEMENT_NODAL instance="P" values=8 width=6 elements=2 orientation-width=3
element-labels 1 1 1 1 2 2 2 2
data 1 2 3 4 5 6  1 2 3 4 5 6  1 2 3 4 5 6  9 9 9 9 9 9  9 9 9 9 9 9  9 9 9 9 9 9  9 9 9 9 9 9  9 9 9 9 9 9
orientations 0 0 1  0 0 1  0 0 1  0 0 1  0 0 1  0 0 1  0 0 1  0 0 1
field "TEMP" type=SCALAR description="Temperature"
location position=NODAL
block position=NODAL instance="P" values=1 width=1 orientation-width=4
node-labels 1
data 20
orientations 0 0 1 1
field "RF" type=VECTOR description="Reaction force"
location position=NODAL
block position=NODAL instance="" values=1 width=3
node-labels 1
data 1 2 3
)FIXTURE";

    OdbExportSession session{mor::Str(input.c_str())};
    const Converted run = convertWith(session, output);
    ASSERT_TRUE(run.ok) << run.text;
    // The centroid values beyond the first of each element (2), the element-nodal value beyond
    // the triangle's three nodes (1) and the four of the plot element, which has no nodes.
    EXPECT_NE(run.text.find("Rotation of nodal scalar results is not supported.\n"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("A few warnings were issued : \n\n! Unsupported ODB element geometry PLOT\n"
                            "! Unsupported ODB local coordinate system of 3 values (results written unrotated)\n"
                            "! Skipped 7 element result values that have no place in their element\n---"),
              std::string::npos)
        << run.text;

    // Read back through our reader: one result each, with the values of the only part.
    QelmAccess access;
    ASSERT_TRUE(access.Open(WqString(output.c_str()), WQZIP_ACCESS_READONLY));
    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
    EXPECT_EQ(database.GetNumBlocks(QELM_BLOCK_RESULTS), 4) << "every field has its result, placed values or not";
    const float u = FLT_MAX;
    EXPECT_EQ(valuesOf(database, 1), (std::vector<float>{1, 2})) << "one centroid value per element";
    EXPECT_EQ(valuesOf(database, 2), (std::vector<float>{1, 2, 3, 4, 6, 5, 1, 2, 3, 4, 6, 5, 1, 2, 3, 4, 6, 5}))
        << "three element-node values of the triangle, unrotated";
    EXPECT_EQ(valuesOf(database, 3), (std::vector<float>{u, u, u})) << "a nodal scalar is not rotated";
    // The element-node values of a field at the element nodes and at integration points, once.
    auto* stress = static_cast<QelmResultBlock*>(readBlock(database, QELM_BLOCK_RESULTS, 2));
    ASSERT_NE(stress, nullptr);
    ASSERT_NE(stress->FindStateResult(1), nullptr);
    EXPECT_EQ(stress->FindStateResult(1)->ids.GetCount(), 1);
    EXPECT_EQ(valuesOf(database, 4), (std::vector<float>(9, u))) << "values of the root assembly have no place";
}

} // namespace

namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// The full model of a surface-only run lies beside the output under "tmp_" and the output's
// name, with one more "tmp_" while such a file exists; a name without a folder is here.
TEST_F(OdbResults, SurfaceOnlyTemporaryNames)
{
    const std::string folder = m_dir.string() + "/";
    EXPECT_EQ(surfaceTemporaryName(mor::Str((folder + "model.qelm").c_str())).toStdString(),
              folder + "tmp_model.qelm");
    std::ofstream(m_dir / "tmp_model.qelm") << "x";
    std::ofstream(m_dir / "tmp_tmp_model.qelm") << "x";
    EXPECT_EQ(surfaceTemporaryName(mor::Str((folder + "model.qelm").c_str())).toStdString(),
              folder + "tmp_tmp_tmp_model.qelm");
    EXPECT_EQ(surfaceTemporaryName(mor::Str("model.qelm")).toStdString(), "./tmp_model.qelm");
}

// A re-export that cannot open the full model, or cannot write the skin, fails and leaves the
// output's name as it was; one that works writes the skin of the full model.
TEST_F(OdbResults, SurfaceReexportFailuresLeaveTheOutputAsItWas)
{
    const std::string input = (m_dir / "grid.odb").string();
    std::ofstream(input) << gridFixture(4);
    const fs::path full = m_dir / "full.qelm";
    OdbExportSession session{mor::Str(input.c_str())};
    const Converted run = convertWith(session, full.string());
    ASSERT_TRUE(run.ok) << run.text;

    const fs::path output = m_dir / "out.qelm";
    std::ofstream(output) << "earlier";
    testing::internal::CaptureStdout();
    const bool missing = reexportSurfaceModel(mor::Str((m_dir / "none.qelm").string().c_str()),
                                              mor::Str(output.string().c_str()));
    // The output's name is taken by a folder that holds a file: the skin cannot replace it.
    const fs::path taken = m_dir / "taken.qelm";
    fs::create_directories(taken);
    std::ofstream(taken / "keep") << "k";
    const bool blocked = reexportSurfaceModel(mor::Str(full.string().c_str()), mor::Str(taken.string().c_str()));
    const fs::path skin = m_dir / "skin.qelm";
    const bool written = reexportSurfaceModel(mor::Str(full.string().c_str()), mor::Str(skin.string().c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing);
    EXPECT_EQ(contentOf(output), "earlier");
    EXPECT_FALSE(blocked);
    EXPECT_EQ(namesIn(taken), (std::set<std::string>{"keep"}));
    EXPECT_TRUE(written);
    EXPECT_EQ(namesIn(m_dir),
              (std::set<std::string>{"grid.odb", "full.qelm", "out.qelm", "taken.qelm", "skin.qelm"}));
}

// A surface-only conversion whose skin cannot be written under the output's name (a folder
// that holds a file takes it) fails with the route's lines; the full model's "tmp_" file is
// gone and the output's name is as it was. One that works leaves the skin alone.
TEST_F(OdbResults, SurfaceOnlyConversionRemovesTheFullModel)
{
    const std::string input = (m_dir / "grid.odb").string();
    std::ofstream(input) << gridFixture(4);
    const fs::path taken = m_dir / "taken.qelm";
    fs::create_directories(taken);
    std::ofstream(taken / "keep") << "k";
    {
        OdbExportSession session{mor::Str(input.c_str())};
        session.setSurfaceOnly(true);
        const Converted run = convertWith(session, taken.string());
        EXPECT_FALSE(run.ok);
        EXPECT_NE(run.text.find("Converting to surface model.\n"), std::string::npos) << run.text;
        EXPECT_NE(run.text.find("A few warnings were issued : \n\n"), std::string::npos) << run.text;
        EXPECT_EQ(run.text.find("Model successfully converted to Qelm."), std::string::npos) << run.text;
    }
    EXPECT_EQ(namesIn(taken), (std::set<std::string>{"keep"}));
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string>{"grid.odb", "taken.qelm"}));

    OdbExportSession session{mor::Str(input.c_str())};
    session.setSurfaceOnly(true);
    const Converted run = convertWith(session, (m_dir / "skin.qelm").string());
    EXPECT_TRUE(run.ok) << run.text;
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string>{"grid.odb", "taken.qelm", "skin.qelm"}));
}

} // namespace odb_route_tests
