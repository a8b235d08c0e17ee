// The direct output-database route inside the test process: element types, the lists of
// unsupported items, and the parts that instances and section assignments become, read back
// through the project's own Qelm reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorQelm/tests/WriterTestSupport.h"
#include "MorQelm/writer/FileSettings.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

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
instance "ODD" space=7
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
    void TearDown() override
    {
        odb_finalizeAPI();
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
};

QelmBlock* readBlock(QelmDatabase& database, int type, int id)
{
    QelmBlock* block = database.GetBlockByID(type, id);
    EXPECT_NE(block, nullptr) << "type " << type << " id " << id;
    if (block)
        EXPECT_TRUE(block->ReadBlock()) << "type " << type << " id " << id;
    return block;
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
          "\tWARNING : instance ODD has the unknown embedded space 7; its nodes are written with x, y and z\n",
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

} // namespace
