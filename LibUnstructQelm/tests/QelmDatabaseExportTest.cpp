// Exports of generated databases, each checked by reading the written file back with
// Python's zip and XML readers (tests/qelm_dump.py), independently of our block readers.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/tests/QelmExportTestModel.h"
#include "platform/os/qpConsoleControl.h"
#include "platform/zip/qzipArchive.h"

namespace qelm_database_export_test {

namespace fs = std::filesystem;
using namespace qelmexp;

namespace {

bool HavePython()
{
    static const int have = std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0 ? 1 : 0;
    return have == 1;
}

// Runs the independent reader; its lines, or one "FAIL ..." line.
std::vector<std::string> Dump(const std::string& path)
{
    const std::string cmd = std::string("python3 '") + QUENDOR_SOURCE_DIR + "/LibUnstructQelm/tests/qelm_dump.py' '" +
                            path + "' 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {"FAIL popen"};
    std::string line;
    int c;
    while ((c = fgetc(p)) != EOF)
    {
        if (c == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else
            line += static_cast<char>(c);
    }
    if (!line.empty())
        lines.push_back(line);
    const int rc = pclose(p);
    if (rc != 0)
        lines.push_back("FAIL exit code");
    return lines;
}

std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

// Reads the written database back through our own container and block readers: every
// block listed in the table of contents must read.
void ExpectBlocksRead(const std::string& path)
{
    QelmAccess access;
    ASSERT_TRUE(access.Open(WqString(std::wstring(path.begin(), path.end()).c_str()), WQZIP_ACCESS_READONLY));
    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
    int blocks = 0;
    for (int type = 0; type < QELM_NUM_BLOCK_TYPES; ++type)
        for (int i = 0; i < database.GetNumBlocks(type); ++i)
        {
            QelmBlock* block = database.GetBlock(type, i);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(block->ReadBlock()) << "type " << type << " id " << block->GetID();
            ++blocks;
        }
    EXPECT_GT(blocks, 0);
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int Count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1))
        ++n;
    return n;
}

class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gzn::setFailedAssertAction(gzn::CONTINUE);
        dir = fs::path(QUENDOR_BINARY_DIR) / "LibUnstructQelm" /
              (std::string("export-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = (dir / "out.qelm").string();
    }

    // Everything in the output folder.
    std::vector<std::string> FolderContent() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Exports the states with the node scalar, the vector, the derived scalar and (when
    // asked) the element scalar; the standard output of the export in `progress`.
    bool Run(TestDatabase& db, const std::vector<int>& states, QelmDatabaseExport& exporter, bool elementScalar = false)
    {
        WqIntArray ids;
        for (int s : states)
            ids.Add(s);
        WqResultIDArray scalars, vectors;
        scalars.Add(WqResultID(SCALAR_NODE, -1));
        scalars.Add(WqResultID(SCALAR_DERIVED, -1));
        if (elementScalar)
            scalars.Add(WqResultID(SCALAR_ELEMENT, -1));
        vectors.Add(WqResultID(VECTOR_NODE, -1));
        WqStateSpec spec;
        spec.m_pScalarResults = &scalars;
        spec.m_pVectorResults = &vectors;
        ::testing::internal::CaptureStdout();
        const bool ok = exporter.Export(ids, spec, &db, WqString(std::wstring(out.begin(), out.end()).c_str()));
        progress = ::testing::internal::GetCapturedStdout();
        return ok;
    }

    fs::path dir;
    std::string out;
    std::string progress;
};

std::vector<PartMesh> ThreeBlocks()
{
    return {HexBlock(11, 1, 1, 1, 0.0), HexBlock(12, 2, 1, 1, 5.0), HexBlock(13, 1, 1, 1, 10.0)};
}

} // namespace

TEST(ExportFloat, ConversionOfUndefinedAndOutOfRangeValues)
{
    struct Case
    {
        double in;
        float out;
    } cases[] = {
        {1.5, 1.5f},
        {-2.25, -2.25f},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {-static_cast<double>(FLT_MAX), -FLT_MAX},
        {static_cast<double>(FLT_MAX) * (1.0 + std::ldexp(1.0, -26)), FLT_MAX},  // rounds down, as the hardware does
        {DBL_MAX, HUGE_VALF},
        {-DBL_MAX, -HUGE_VALF},
        {1e39, HUGE_VALF},
        {HUGE_VAL, HUGE_VALF},
        {-HUGE_VAL, -HUGE_VALF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QelmDbExpToFloat(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(QelmDbExpToFloat(std::nan(""))));
}

TEST_F(ExportTest, TwoStatesShareAThreePartGeometry)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    TestDatabase db;
    db.geometries[10] = ThreeBlocks();
    db.stateGeometry = {{1, 10}, {2, 10}};
    FillMetaData(db.GetMetaData(), db.geometries[10]);
    AddStateInfo(db.GetMetaData(), 1, L"Step 1", 0.5);
    AddStateInfo(db.GetMetaData(), 2, L"Step 2", 1.0);

    QelmDatabaseExport exporter;
    ASSERT_TRUE(Run(db, {1, 2}, exporter));
    // Ids advance for every part visited: 3 new, 3 reused.
    EXPECT_EQ(exporter.GetNextGeometryBlockId(), 7);
    // One state at a time, and the export's states are gone afterwards.
    EXPECT_EQ(db.mostStatesHeld, 1);
    EXPECT_EQ(db.GetNumStates(), 0);
    EXPECT_EQ(FolderContent(), std::vector<std::string>{"out.qelm"});

    // Progress lines as printed.
    EXPECT_NE(progress.find("Exporting state (ID 1) : 1 out of 2\n"), std::string::npos) << progress;
    EXPECT_NE(progress.find("Exporting state (ID 2) : 2 out of 2\n"), std::string::npos);
    EXPECT_EQ(Count(progress, "\tWriting part "), 3);
    EXPECT_NE(progress.find("\tWriting part 3 out of 3\n"), std::string::npos);
    EXPECT_EQ(Count(progress, "\tWriting scalar Temperature [N]\n"), 6);
    EXPECT_EQ(Count(progress, "\tWriting vector Velocity [N]\n"), 6);
    // The derived scalar's line is printed, it just gets no values.
    EXPECT_EQ(Count(progress, "\tWriting scalar Von Mises [N]\n"), 6);

    const std::vector<std::string> lines = Dump(out);
    ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
    // Exactly three node and three element blocks.
    EXPECT_EQ(WithPrefix(lines, "nodes ").size(), 3u);
    EXPECT_EQ(WithPrefix(lines, "elements ").size(), 3u);
    EXPECT_TRUE(Has(lines, "geometry 1 0 10 Elements:1:11 Elements:2:12 Elements:3:13"));
    EXPECT_TRUE(Has(lines, "geometry 2 0 10 Elements:1:11 Elements:2:12 Elements:3:13"));
    EXPECT_TRUE(Has(lines, "geominfo 0 11:Block 11:false 12:Block 12:false 13:Block 13:false"));
    // State info first in the table of contents, then the blocks in writing order.
    const std::vector<std::string> toc = WithPrefix(lines, "toc ");
    ASSERT_FALSE(toc.empty());
    EXPECT_EQ(toc[0], "toc StateInfo 1 StateInfo\\StateInfo0001.xml");
    EXPECT_EQ(toc[1], "toc Nodes 1 Nodes\\Nodes0001.xml");
    EXPECT_EQ(toc[2], "toc Elements 1 Elements\\Elements0001.xml");
    EXPECT_EQ(toc.back(), "toc Geometry 1 Geometry\\Geometry0001.xml");
    EXPECT_TRUE(Has(lines, "state 1 Step 1 0.5 Time -1 false"));
    EXPECT_TRUE(Has(lines, "state 2 Step 2 1 Time -1 false"));
    // Node coordinates of the second part (2 x 1 x 1 cells at x = 5).
    EXPECT_TRUE(Has(lines, "nodes 2 12 false 5,0,0 6,0,0 7,0,0 5,1,0 6,1,0 7,1,0 5,0,1 6,0,1 7,0,1 5,1,1 6,1,1 7,1,1"));
    EXPECT_TRUE(Has(lines, "group 1 Hexahedron 1 conn=1,2,4,3,5,6,8,7 idx="));

    // Result blocks: scalar node, vector, derived scalar with a block; the scalar derived
    // from the derived one has none; the tensor has a block without values.
    const std::vector<std::string> results = WithPrefix(lines, "result ");
    EXPECT_EQ(results.size(), 4u);
    EXPECT_TRUE(Has(lines, "result 1 Temperature Scalar Node 1 -1 -1"));
    // Per part the scalar values, then the vector values: the ids interleave.
    EXPECT_TRUE(Has(lines, "resultstate 1 1 1,3,5"));
    EXPECT_TRUE(Has(lines, "resultstate 1 2 7,9,11"));
    EXPECT_TRUE(Has(lines, "values 1 1 1 8 1000,1001,1002,1003,1004,1005,1006,1007"));
    EXPECT_TRUE(Has(lines, "values 9 2 1 12 2100,2101,2102,2103,2104,2105,2106,2107,2108,2109,2110,2111"));
    EXPECT_TRUE(Has(lines, "resultstate 3 1 2,4,6"));
    EXPECT_TRUE(Has(lines, "resultstate 3 2 8,10,12"));
    // The undefined component is beyond the float range: infinity.
    EXPECT_TRUE(Has(lines, "values 2 1 3 8 0,0,inf,1,0,1,2,0,1,3,0,1,4,0,1,5,0,1,6,0,1,7,0,1"));
    bool derivedSeen = false;
    for (const std::string& r : results)
        if (r.find("Von Mises") != std::string::npos)
        {
            derivedSeen = true;
            const std::string id = r.substr(7, r.find(' ', 7) - 7);
            EXPECT_TRUE(WithPrefix(lines, "resultstate " + id + " ").empty()) << "derived results get no values";
        }
    EXPECT_TRUE(derivedSeen);
    for (const std::string& r : results)
        EXPECT_EQ(r.find("Half Von Mises"), std::string::npos);
    EXPECT_EQ(WithPrefix(lines, "values ").size(), 12u);
    EXPECT_TRUE(Has(lines, "case 1 Database 1 1 Case001 True"));
    EXPECT_TRUE(Has(lines, "main FullElementModel"));
    EXPECT_TRUE(Has(lines, "tarvo no"));
    ExpectBlocksRead(out);
}

TEST_F(ExportTest, MixedElementTypesAreGroupedInTypeOrder)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    PartMesh mixed = HexBlock(1, 2, 1, 1);
    // Elements: hexahedron, tetrahedron, hexahedron.
    mixed.singleType = false;
    mixed.types = {9, 7, 9};
    mixed.elements.insert(mixed.elements.begin() + 1, std::vector<int>{0, 1, 3, 6});
    mixed.nodeIds = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    TestDatabase db;
    db.geometries[1] = {mixed};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"Only", 0.0);

    QelmDatabaseExport exporter;
    ASSERT_TRUE(Run(db, {1}, exporter, true));
    const std::vector<std::string> lines = Dump(out);
    ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
    const std::vector<std::string> groups = WithPrefix(lines, "group ");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], "group 1 Tetrahedron 1 conn=1,2,4,7 idx=1");
    EXPECT_EQ(groups[1], "group 1 Hexahedron 2 conn=1,2,5,4,7,8,11,10,2,3,6,5,8,9,12,11 idx=0,2");
    EXPECT_EQ(WithPrefix(lines, "nodes 1 12 true ").size(), 1u);
    // The element scalar keeps the part's element order; the group indices map it.
    EXPECT_TRUE(Has(lines, "values 2 1 1 3 0.5,1.5,2.5"));
    ExpectBlocksRead(out);
}

// Element ids are written when every element has one; a shorter list cannot number the
// elements and is left out with a warning that names the part and both counts.
TEST_F(ExportTest, ElementIdsAreWrittenOrLeftOutWithAWarning)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    struct Case
    {
        const char* what;
        bool singleType;
        std::vector<int> ids;
        const char* group;  // the Hexahedron group as read back
    } cases[] = {
        {"one type, one id per element", true, {71, 72, 73}, "group 1 Hexahedron 3 conn="},
        {"one type, a longer list", true, {71, 72, 73, 74}, "group 1 Hexahedron 3 conn="},
        {"one type, a shorter list", true, {71, 72}, nullptr},
        {"mixed types, one id per element", false, {71, 72, 73}, "group 1 Hexahedron 3 conn="},
        {"mixed types, a shorter list", false, {71}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PartMesh part = HexBlock(7, 3, 1, 1);
        part.singleType = c.singleType;
        part.elementIds = c.ids;
        TestDatabase db;
        db.geometries[1] = {part};
        db.stateGeometry = {{1, 1}};
        FillMetaData(db.GetMetaData(), db.geometries[1]);
        AddStateInfo(db.GetMetaData(), 1, L"Only", 0.0);
        QelmDatabaseExport exporter;
        ASSERT_TRUE(Run(db, {1}, exporter));
        const std::string warning = "\tWARNING : part 7 has " + std::to_string(c.ids.size()) +
                                    " element ids for 3 elements; its elements are written without ids\n";
        const std::vector<std::string> lines = Dump(out);
        ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
        const std::vector<std::string> groups = WithPrefix(lines, "group ");
        ASSERT_EQ(groups.size(), 1u);
        if (c.group)
        {
            EXPECT_EQ(progress.find("WARNING"), std::string::npos) << progress;
            EXPECT_EQ(groups[0].substr(0, std::string(c.group).size()), c.group);
            EXPECT_NE(groups[0].find(" ids=71,72,73"), std::string::npos) << groups[0];
        }
        else
        {
            EXPECT_NE(progress.find(warning), std::string::npos) << progress;
            EXPECT_EQ(groups[0].find("ids="), std::string::npos) << groups[0];
        }
        ExpectBlocksRead(out);
    }
}

TEST(ExportSkin, HexahedraShareTheirInnerFace)
{
    gzn::setFailedAssertAction(gzn::CONTINUE);
    WqDataFEMPart* part = BuildPart(HexBlock(1, 2, 1, 1));
    part->AddRef();
    QelmDbExpPartSkin skin;
    skin.Reset(part);
    ASSERT_TRUE(skin.Compute());
    EXPECT_EQ(skin.GetNumFaces(), 10);
    EXPECT_EQ(skin.GetNumUsedNodes(), 12);
    WqIntArray map;
    ASSERT_TRUE(skin.GetIndexMap(&map, 2));
    EXPECT_EQ(map.GetCount(), 10);
    ASSERT_TRUE(skin.GetIndexMap(&map, 3));
    EXPECT_EQ(map.GetCount(), 40);
    for (int i = 0; i < map.GetCount(); ++i)
    {
        // Every element-node index points at the face node in the element's connectivity.
        const int node = part->GetElements()->GetNodeIndices()[map[i]];
        EXPECT_EQ(node, skin.GetUsedNodes()[static_cast<size_t>(skin.GetFaceConnectivity()[static_cast<size_t>(i)])]);
    }
    skin.Reset(nullptr);
    part->Release();

    // A single hexahedron: six quadrilaterals of element 0, local faces 0 to 5, 8 nodes.
    WqDataFEMPart* one = BuildPart(HexBlock(2, 1, 1, 1));
    one->AddRef();
    skin.Reset(one);
    ASSERT_TRUE(skin.Compute());
    EXPECT_EQ(skin.GetNumFaces(), 6);
    EXPECT_EQ(skin.GetNumUsedNodes(), 8);
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(skin.GetFaceElements()[static_cast<size_t>(f)], 0);
        EXPECT_EQ(skin.GetLocalFaces()[static_cast<size_t>(f)], f);
        EXPECT_EQ(QelmDbExpPartSkin::SurfaceElementType(skin.GetFaceNodeCounts()[static_cast<size_t>(f)], 9), 4);
    }
    skin.Reset(nullptr);
    one->Release();
}

TEST(ExportSkin, ShellElementsAreTheirOwnSurface)
{
    gzn::setFailedAssertAction(gzn::CONTINUE);
    PartMesh m;
    m.id = 1;
    m.nodes = {WqVector(0, 0, 0), WqVector(1, 0, 0), WqVector(2, 0, 0), WqVector(0, 1, 0), WqVector(1, 1, 0),
               WqVector(2, 1, 0)};
    m.types = {4, 4};
    m.elements = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    WqDataFEMPart* part = BuildPart(m);
    part->AddRef();
    QelmDbExpPartSkin skin;
    skin.Reset(part);
    ASSERT_TRUE(skin.Compute());
    ASSERT_EQ(skin.GetNumFaces(), 2);
    EXPECT_EQ(skin.GetNumUsedNodes(), 6);
    EXPECT_EQ(skin.GetFaceElements(), (std::vector<int>{0, 1}));
    EXPECT_EQ(QelmDbExpPartSkin::SurfaceElementType(skin.GetFaceNodeCounts()[0], 4), 4);
    skin.Reset(nullptr);
    part->Release();
}

TEST(ExportSkin, Hexahedron20FacesListCornersFirst)
{
    gzn::setFailedAssertAction(gzn::CONTINUE);
    PartMesh m;
    m.id = 1;
    for (int i = 0; i < 20; ++i)
        m.nodes.push_back(WqVector(i, 0, 0));
    m.types = {10};
    std::vector<int> conn(20);
    for (int i = 0; i < 20; ++i)
        conn[static_cast<size_t>(i)] = i;
    m.elements = {conn};
    WqDataFEMPart* part = BuildPart(m);
    part->AddRef();
    QelmDbExpPartSkin skin;
    skin.Reset(part);
    ASSERT_TRUE(skin.Compute());
    ASSERT_EQ(skin.GetNumFaces(), 6);
    WqIntArray faceNodes;
    for (int f = 0; f < 6; ++f)
    {
        ASSERT_EQ(skin.GetFaceNodeCounts()[static_cast<size_t>(f)], 8);
        EXPECT_EQ(QelmDbExpPartSkin::SurfaceElementType(8, 10), 5);
        ASSERT_TRUE(part->GetElements()->GetFaceNodes(0, f, faceNodes));
        const size_t start = skin.GetFaceStarts()[static_cast<size_t>(f)];
        // Faces 0 and 5 start at the definition's third node, the others at its first;
        // corners first, then the mid-side nodes.
        const int order05[8] = {2, 4, 6, 0, 3, 5, 7, 1};
        const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
        for (int k = 0; k < 8; ++k)
        {
            const int expected = faceNodes[(f == 0 || f == 5) ? order05[k] : order[k]];
            EXPECT_EQ(skin.GetUsedNodes()[static_cast<size_t>(skin.GetFaceConnectivity()[start + static_cast<size_t>(k)])],
                      expected)
                << "face " << f << " node " << k;
        }
    }
    skin.Reset(nullptr);
    part->Release();
}

TEST_F(ExportTest, SurfaceOnlyWritesSkinsAndMapsResults)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    PartMesh beams;
    beams.id = 2;
    beams.name = "Beams";
    beams.nodes = {WqVector(0, 0, 0), WqVector(1, 0, 0), WqVector(2, 0, 0)};
    beams.types = {0, 0};
    beams.elements = {{0, 1}, {1, 2}};
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 2, 1, 1), beams};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"Only", 0.0);

    QelmDatabaseExport exporter;
    exporter.SetSurfaceOnly(true);
    ASSERT_TRUE(Run(db, {1}, exporter, true));
    const std::vector<std::string> lines = Dump(out);
    ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
    // The hexahedra: ten quadrilaterals over twelve nodes; the beams: nothing.
    const std::vector<std::string> groups = WithPrefix(lines, "group ");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].compare(0, 15, "group 1 Quad 10"), 0) << groups[0];
    EXPECT_EQ(WithPrefix(lines, "nodes 1 12 false ").size(), 1u);
    EXPECT_TRUE(Has(lines, "nodes 2 0 false "));
    EXPECT_TRUE(Has(lines, "elements 2 2 false"));
    // Node scalar on the surface nodes (all twelve are on the surface), element scalar per
    // face (the face's element), and an empty block for the beams' node scalar.
    const std::vector<std::string> values = WithPrefix(lines, "values ");
    int twelve = 0, ten = 0, empty = 0;
    for (const std::string& v : values)
    {
        std::istringstream in(v);
        std::string word, id, mapTo, dim, count;
        in >> word >> id >> mapTo >> dim >> count;
        if (mapTo == "1" && dim == "1" && count == "12")
            ++twelve;
        if (mapTo == "1" && dim == "1" && count == "10")
        {
            ++ten;
            EXPECT_NE(v.find("0.5,0.5,0.5"), std::string::npos) << v;
        }
        if (mapTo == "2" && count == "0")
            ++empty;
    }
    EXPECT_EQ(twelve, 1);
    EXPECT_EQ(ten, 1);
    EXPECT_GE(empty, 2);  // node scalar and vector of the beams
    ExpectBlocksRead(out);
}

namespace {

// A pentagonal prism as one polyhedron: 10 nodes, two pentagons and five quadrilaterals.
PartMesh Prism(int id)
{
    PartMesh m;
    m.id = id;
    m.name = "Prism";
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < 5; ++i)
            m.nodes.push_back(WqVector(std::cos(i * 1.2566370614359172), std::sin(i * 1.2566370614359172), z));
    m.types = {20};
    m.elements = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    std::vector<std::vector<int>> faces = {{0, 4, 3, 2, 1}, {5, 6, 7, 8, 9}};
    for (int i = 0; i < 5; ++i)
        faces.push_back({i, (i + 1) % 5, (i + 1) % 5 + 5, i + 5});
    m.polyhedronFaces[0] = faces;
    return m;
}

} // namespace

// Every state with every result: tensors, displacements, visibility and transformations
// get their values; a part without elements is left out; polyhedra keep their faces.
TEST_F(ExportTest, ExportDatabaseWritesEveryKindOfResult)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    PartMesh empty;
    empty.id = 3;
    empty.name = "Empty";
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 2, 1, 1), empty, Prism(4)};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    FillMoreMetaData(db.GetMetaData());
    AddStateInfo(db.GetMetaData(), 1, L"Only", 0.0);

    QelmDatabaseExport exporter;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(exporter.ExportDatabase(&db, WqString(std::wstring(out.begin(), out.end()).c_str())));
    progress = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(progress.find("\tWriting displacement Displacement [N]\n"), std::string::npos) << progress;
    EXPECT_NE(progress.find("\tWriting visibility result Erosion [E]\n"), std::string::npos);
    EXPECT_NE(progress.find("\tWriting tensor Stress [E]\n"), std::string::npos);

    const std::vector<std::string> lines = Dump(out);
    ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
    // The part without elements: no blocks, no part info.
    EXPECT_TRUE(Has(lines, "geominfo 0 1:Block 1:false 4:Prism:false"));
    // Skipped parts take no block id.
    EXPECT_TRUE(Has(lines, "geometry 1 0 1 Elements:1:1 Elements:2:4"));
    EXPECT_EQ(WithPrefix(lines, "nodes ").size(), 2u);
    // The polyhedron keeps its node count and face data.
    EXPECT_TRUE(Has(lines, "group 2 Polyhedron 1 conn=1,2,3,4,5,6,7,8,9,10 idx= "
                           "PolyhedronElementNodeCounts=10 PolyhedronFaceCounts=7 "
                           "PolyhedronFaceLocalNodes=0,4,3,2,1,5,6,7,8,9,0,1,6,5,1,2,7,6,2,3,8,7,3,4,9,8,4,0,5,9 "
                           "PolyhedronFaceNodeCounts=5,5,4,4,4,4,4"));
    // Tensor values of the hexahedra (two elements, six values each).
    bool tensor = false, displacement = false, visibility = false;
    for (const std::string& v : WithPrefix(lines, "values "))
    {
        tensor = tensor || v.find(" 1 6 2 0,1,2,3,4,5,6,7,8,9,10,11") != std::string::npos;
        displacement = displacement || v.find(" 1 3 12 0,0,0,0,0,0.1,0,0,0.2,") != std::string::npos;
        visibility = visibility || v.find(" 1 1 2 1,0") != std::string::npos;
    }
    EXPECT_TRUE(tensor);
    EXPECT_TRUE(displacement);
    EXPECT_TRUE(visibility);
    EXPECT_TRUE(Has(lines, "tresult 1 40 Motion"));
    EXPECT_TRUE(Has(lines, "tresultstate 1 1 1,2"));
    EXPECT_TRUE(Has(lines, "tvalues 1 1 Elements"));
    EXPECT_TRUE(Has(lines, "tvalues 2 2 Elements"));
    ExpectBlocksRead(out);
}

TEST(ExportSkin, LargePolyhedronFacesBecomeOneFacePolyhedra)
{
    gzn::setFailedAssertAction(gzn::CONTINUE);
    WqDataFEMPart* part = BuildPart(Prism(1));
    part->AddRef();
    QelmDbExpPartSkin skin;
    skin.Reset(part);
    ASSERT_TRUE(skin.Compute());
    ASSERT_EQ(skin.GetNumFaces(), 7);
    EXPECT_EQ(skin.GetNumUsedNodes(), 10);
    int polyhedra = 0, quads = 0;
    for (int f = 0; f < 7; ++f)
    {
        const int type = QelmDbExpPartSkin::SurfaceElementType(skin.GetFaceNodeCounts()[static_cast<size_t>(f)], 20);
        polyhedra += type == 20;
        quads += type == 4;
    }
    EXPECT_EQ(polyhedra, 2);
    EXPECT_EQ(quads, 5);
    QelmElementBlock block(nullptr, 1);
    ASSERT_TRUE(skin.FillElementBlock(&block));
    ASSERT_EQ(block.GetNumElementGroups(), 2);
    EXPECT_EQ(block.GetElementGroup(0)->type, 4);
    const QelmElementBlockGroup* poly = block.GetElementGroup(1);
    EXPECT_EQ(poly->type, 20);
    EXPECT_EQ(poly->count, 2);
    EXPECT_EQ(poly->polyhedronFaceCounts, WqIntArray(1, 1));
    EXPECT_EQ(poly->polyhedronElementNodeCounts, WqIntArray(5, 5));
    EXPECT_EQ(poly->polyhedronFaceLocalNodes.GetCount(), 10);
    EXPECT_EQ(poly->elementIndices, WqIntArray(0, 1));
    skin.Reset(nullptr);
    part->Release();
}

TEST_F(ExportTest, StateInAGroupBringsTheGroupAlong)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 1, 1, 1)};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"Member", 2.0, 100);
    AddStateInfo(db.GetMetaData(), 100, L"Group", 0.0, -1, true);

    QelmDatabaseExport exporter;
    exporter.SetSignatureKey(WqString(L"QTST"));
    ASSERT_TRUE(Run(db, {1}, exporter));
    EXPECT_NE(progress.find("Exporting state (ID 1) : 1 out of 2\n"), std::string::npos) << progress;
    EXPECT_NE(progress.find("Exporting state 2 out of 2 [this is a state group without results] \n"),
              std::string::npos)
        << progress;
    // The group is loaded with empty result lists.
    ASSERT_EQ(db.scalarCounts.size(), 2u);
    EXPECT_EQ(db.scalarCounts[1], 0);
    const std::vector<std::string> lines = Dump(out);
    ASSERT_TRUE(WithPrefix(lines, "FAIL").empty()) << WithPrefix(lines, "FAIL")[0];
    const std::vector<std::string> states = WithPrefix(lines, "state ");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], "state 1 Member 2 Time 100 false");
    EXPECT_EQ(states[1], "state 100 Group 0 Time -1 true");
    // With a signature key the digest is made at the close, before the rename.
    EXPECT_TRUE(Has(lines, "tarvo yes"));
}

// The same export compressed on the calling thread and in chunks on workers: every entry
// inflates to the same bytes and both digests agree (only the export's date and time may not).
TEST_F(ExportTest, OneAndManyCompressionThreadsWriteTheSameEntries)
{
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 40, 40, 20)};  // entries of several 128 KiB chunks
    db.stateGeometry = {{1, 1}, {2, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"A", 0.0);
    AddStateInfo(db.GetMetaData(), 2, L"B", 1.0);
    std::map<std::string, std::string> entries[2];
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run == 0 ? "one thread" : "eight threads");
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, run == 0 ? 1 : 8);
        QelmDatabaseExport exporter;
        exporter.SetCreateDigitalSignature(true);
        exporter.SetSignatureKey(WqString(L"QTST"));
        ASSERT_TRUE(Run(db, {1, 2}, exporter));
        qzip::Archive zip;
        ASSERT_TRUE(zip.open(out, qzip::OpenMode::ReadOnly)) << zip.lastError();
        for (size_t i = 0; i < zip.entryCount(); ++i)
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(zip.extract(i, &bytes)) << zip.lastError();
            std::string text(bytes.begin(), bytes.end());
            for (const char* timeElement : {"ExportDate", "ExportTime"})
            {
                const size_t from = text.find(std::string("<") + timeElement + ">");
                const size_t to = text.find(std::string("</") + timeElement + ">");
                if (from != std::string::npos && to != std::string::npos)
                    text.erase(from, to - from);
            }
            entries[run][zip.entry(i)->name] = text;
        }
        ASSERT_GT(entries[run]["Database001/Elements/Elements0001-0001.dat"].size(), 3u * 128 * 1024);
        const std::string& main = entries[run]["Qel.xml"];
        EXPECT_NE(main.find("<DigitalSignature>"), std::string::npos) << main;
        EXPECT_NE(main.find("<TarvoSignature>"), std::string::npos) << main;
    }
    EXPECT_TRUE(entries[0] == entries[1]);
}

// A character beyond U+FFFF is the surrogate pair of two units in a name; every document of
// the archive writes it as its one four-byte character, and reading the archive back gives the
// pair again. The database name once came back as the masked unit U+F600 in the main document.
TEST_F(ExportTest, NamesBeyondSixteenBitsRoundTripThroughEveryDocument)
{
    const std::wstring smile{wchar_t(0xD83D), wchar_t(0xDE00)};
    const auto named = [&smile](const wchar_t* text) { return WqString((text + smile).c_str()); };
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 1, 1, 1)};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, (L"State " + smile).c_str(), 0.0);
    db.GetMetaData()->GetGeometryInfos()[0]->GetParts()[0]->SetName(named(L"Part "));
    db.GetMetaData()->GetResultInfos(1)->GetAt(0)->SetName(named(L"Temperature "));
    db.SetName(named(L"Model "));
    WqStringArray files;
    files.Add(named(L"/data/model "));
    db.SetFileNames(files);
    QelmDatabaseExport exporter;
    ASSERT_TRUE(Run(db, {1}, exporter));

    // The written documents: the character in four bytes, never a surrogate in three bytes
    // nor the character cut to 16 bits.
    const std::string four = "\xF0\x9F\x98\x80";
    qzip::Archive zip;
    ASSERT_TRUE(zip.open(out, qzip::OpenMode::ReadOnly)) << zip.lastError();
    std::map<std::string, int> found;
    for (size_t i = 0; i < zip.entryCount(); ++i)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(zip.extract(i, &bytes)) << zip.lastError();
        const std::string text(bytes.begin(), bytes.end());
        const std::string& name = zip.entry(i)->name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0)
            continue;
        EXPECT_EQ(text.find("\xED\xA0\xBD"), std::string::npos) << name;
        EXPECT_EQ(text.find("\xEF\x98\x80"), std::string::npos) << name;
        found[name] = Count(text, four);
    }
    EXPECT_EQ(found["Qel.xml"], 1);                               // the database's name
    EXPECT_EQ(found["Database001/Database.xml"], 2);              // its name and its source
    EXPECT_EQ(found["Database001/StateInfo/StateInfo0001.xml"], 1);
    EXPECT_EQ(found["Database001/GeometryInfo/GeometryInfo0001.xml"], 1);
    EXPECT_EQ(found["Database001/Results/Results0001.xml"], 1);

    // Read back through our own container and blocks.
    QelmAccess access;
    ASSERT_TRUE(access.Open(WqString(std::wstring(out.begin(), out.end()).c_str()), WQZIP_ACCESS_READONLY));
    QelmInfoDatabase info;
    ASSERT_TRUE(access.GetDatabaseByID(1, &info));
    EXPECT_TRUE(info.name == named(L"Model "));
    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(info.documentPath, nullptr));
    EXPECT_TRUE(database.GetName() == named(L"Model "));
    EXPECT_TRUE(database.GetSourceName() == named(L"/data/model "));
    auto* parts = static_cast<QelmGeometryInfoBlock*>(database.GetGeometryInfoBlock());
    ASSERT_TRUE(parts && parts->ReadBlock());
    EXPECT_TRUE(parts->GetPartInfo(0, 0).partName == named(L"Part "));
    auto* states = static_cast<QelmStateInfoBlock*>(database.GetStateInfoBlock());
    ASSERT_TRUE(states && states->ReadBlock());
    EXPECT_TRUE(states->GetStateInfo(0)->name == named(L"State "));
    auto* temperature = static_cast<QelmResultBlock*>(database.GetBlockByID(QELM_BLOCK_RESULTS, 1));
    ASSERT_TRUE(temperature && temperature->ReadBlock());
    EXPECT_TRUE(temperature->GetName() == named(L"Temperature "));
}

TEST_F(ExportTest, StatesLoadedBeforeStayLoaded)
{
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 1, 1, 1)};
    db.stateGeometry = {{1, 1}, {2, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"A", 0.0);
    AddStateInfo(db.GetMetaData(), 2, L"B", 1.0);
    WqStateSpec none;
    ASSERT_TRUE(db.AddState(2, none, false));
    QelmDatabaseExport exporter;
    ASSERT_TRUE(Run(db, {1, 2}, exporter));
    ASSERT_EQ(db.GetNumStates(), 1);
    EXPECT_EQ(db.GetState(0)->GetId(), 2);
}

// A state that the export loads for itself is written once and dropped: its result buffers
// are narrowed to floats where they lie and handed to the blocks. A state loaded before the
// export stays loaded with its values. Both ways write the same values, and so do tensors
// held as floats (taken over, or copied from a state loaded before).
TEST_F(ExportTest, HandedOverAndKeptResultBuffersWriteTheSameValues)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    const std::vector<PartMesh> parts = {HexBlock(1, 2, 1, 1), Prism(4)};
    const auto exportStates = [&](bool loadFirst, bool floats = false) -> std::vector<std::string> {
        TestDatabase db;
        db.floatTensors = floats;
        db.geometries[1] = parts;
        db.stateGeometry = {{1, 1}, {2, 1}};
        FillMetaData(db.GetMetaData(), parts);
        AddStateInfo(db.GetMetaData(), 1, L"A", 0.0);
        AddStateInfo(db.GetMetaData(), 2, L"B", 1.0);
        WqResultIDArray scalars, vectors, tensors;
        scalars.Add(WqResultID(SCALAR_NODE, -1));
        vectors.Add(WqResultID(VECTOR_NODE, -1));
        tensors.Add(WqResultID(TENSOR, -1));
        WqStateSpec spec;
        spec.m_pScalarResults = &scalars;
        spec.m_pVectorResults = &vectors;
        spec.m_pTensorResults = &tensors;
        if (loadFirst)
        {
            EXPECT_TRUE(db.AddState(1, spec, false));
        }
        WqIntArray ids;
        ids.Add(1);
        ids.Add(2);
        QelmDatabaseExport exporter;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(exporter.Export(ids, spec, &db, WqString(std::wstring(out.begin(), out.end()).c_str())));
        progress = ::testing::internal::GetCapturedStdout();
        if (loadFirst)
        {
            // The state loaded before keeps every value of every part.
            const WqDataState* kept = db.GetStates().FindById(1);
            EXPECT_NE(kept, nullptr);
            for (int p = 0; kept && p < static_cast<int>(parts.size()); ++p)
            {
                WqDataPartKey key;
                key.modelId = 1;
                key.partId = parts[static_cast<size_t>(p)].id;
                const WqDataPartScalarResult* scalar = kept->GetPartScalarResult(key, scalars.GetAt(0));
                const WqDataPartVectorResult* vector = kept->GetPartVectorResult(key, vectors.GetAt(0));
                const WqDataPartTensorResult* tensor = kept->GetPartTensorResult(key, tensors.GetAt(0));
                EXPECT_TRUE(scalar && vector && tensor && scalar->GetValues() && vector->GetValues());
                if (!scalar || !vector || !tensor || !scalar->GetValues() || !vector->GetValues())
                    continue;
                EXPECT_EQ(scalar->GetValues()->GetCount(), static_cast<int>(parts[static_cast<size_t>(p)].nodes.size()));
                EXPECT_EQ(vector->GetValues()->GetCount(), static_cast<int>(parts[static_cast<size_t>(p)].nodes.size()));
                EXPECT_EQ(tensor->GetNumTensors(), static_cast<int>(parts[static_cast<size_t>(p)].elements.size()));
            }
        }
        const std::vector<std::string> lines = Dump(out);
        EXPECT_TRUE(WithPrefix(lines, "FAIL").empty());
        return WithPrefix(lines, "values ");
    };
    const std::vector<std::string> kept = exportStates(true);
    const std::vector<std::string> handed = exportStates(false);
    // Two states of two parts: node scalar, node vector and element tensor blocks.
    EXPECT_EQ(handed.size(), 12u);
    EXPECT_EQ(handed, kept);
    EXPECT_EQ(exportStates(false, true), kept);
    EXPECT_EQ(exportStates(true, true), kept);
}

// Every failure ends the export, and nothing of it is left in the output's folder: no partial
// file under the output's name nor a temporary file; an earlier file stays as it was.
TEST_F(ExportTest, FailuresInTheMiddleLeaveNoFile)
{
    struct Case
    {
        const char* what;
        int failingState;
        int shortState;
        int failValuesAfter;
        bool preexisting;
    } cases[] = {
        {"state 2 of 3 does not load", 2, -1, 0, false},
        {"a values block write fails", -1, -1, 4, false},
        {"a result does not fit its mesh", -1, 3, 0, false},
        {"an older file of that name stays as it was", 2, -1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.preexisting)
        {
            FILE* f = std::fopen(out.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("old", f);
            std::fclose(f);
        }
        TestDatabase db;
        db.geometries[1] = ThreeBlocks();
        db.stateGeometry = {{1, 1}, {2, 1}, {3, 1}};
        if (c.failingState > 0)
            db.failingStates.insert(c.failingState);
        if (c.shortState > 0)
            db.resultsTooShort.insert(c.shortState);
        FillMetaData(db.GetMetaData(), db.geometries[1]);
        for (int s = 1; s <= 3; ++s)
            AddStateInfo(db.GetMetaData(), s, L"S", s);
        // The write of the values block after the first failValuesAfter fails, as on a full disk.
        const std::string failing = "ResultValues" + std::to_string(10000 + c.failValuesAfter + 1).substr(1);
        bool faulted = false;
        if (c.failValuesAfter > 0)
            qzip::setWriteFaultHook([&](const std::string& name) {
                faulted = faulted || name.find("/ResultValues/" + failing) != std::string::npos;
                return faulted;
            });
        QelmDatabaseExport exporter;
        EXPECT_FALSE(Run(db, {1, 2, 3}, exporter));
        qzip::setWriteFaultHook(nullptr);
        EXPECT_EQ(faulted, c.failValuesAfter > 0);
        // No partial file; an older file of the output's name is left exactly as it was.
        if (c.preexisting)
        {
            EXPECT_EQ(FolderContent(), std::vector<std::string>{"out.qelm"});
            std::FILE* f = std::fopen(out.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            char text[8] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, f), 3u);
            std::fclose(f);
            EXPECT_STREQ(text, "old");
        }
        else
            EXPECT_TRUE(FolderContent().empty());
        EXPECT_EQ(db.GetNumStates(), 0);
    }
}

// A block that cannot be written, or a file that cannot be created, ends the export with the
// lines that name what failed.
TEST_F(ExportTest, WriteFaultsEndTheExportWithTheirMessages)
{
    struct Case
    {
        const char* entry;  // the entry whose write fails; null: the output's folder is missing
        bool mixedTypes;
        std::vector<const char*> messages;
    } cases[] = {
        {"/Nodes/Nodes0001", false, {"Node block write error", "Error writing nodes to Qelm file"}},
        {"/Elements/Elements0001", false, {"Element block write error", "Error writing elements to Qelm file"}},
        {"/Elements/Elements0001", true, {"Grouped element block write error", "Error writing elements to Qelm file"}},
        {nullptr, false, {"Cannot open Qelm file"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry ? c.entry : "no folder");
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = c.entry ? (dir / "out.qelm").string() : (dir / "missing" / "out.qelm").string();
        PartMesh part = HexBlock(1, 2, 1, 1);
        part.singleType = !c.mixedTypes;
        TestDatabase db;
        db.geometries[1] = {part};
        db.stateGeometry = {{1, 1}};
        FillMetaData(db.GetMetaData(), db.geometries[1]);
        AddStateInfo(db.GetMetaData(), 1, L"Only", 0.0);
        if (c.entry)
        {
            const std::string entry = c.entry;
            qzip::setWriteFaultHook([entry](const std::string& name) { return name.find(entry) != std::string::npos; });
        }
        QelmDatabaseExport exporter;
        EXPECT_FALSE(Run(db, {1}, exporter));
        qzip::setWriteFaultHook(nullptr);
        size_t at = 0;
        for (const char* message : c.messages)
        {
            at = progress.find(std::string("ERROR: ") + message, at);
            EXPECT_NE(at, std::string::npos) << message << "\n" << progress;
        }
        EXPECT_TRUE(FolderContent().empty());
    }
}

// What Ctrl+C removes (the files registered for an interrupt) is everything the export has
// put into the output's folder: the one temporary file of the archive.
TEST_F(ExportTest, AnInterruptRemovesEveryFileOfTheExport)
{
    TestDatabase db;
    db.geometries[1] = ThreeBlocks();
    db.stateGeometry = {{1, 1}, {2, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"A", 0.0);
    AddStateInfo(db.GetMetaData(), 2, L"B", 1.0);
    std::vector<std::string> atInterrupt{"not called"};
    std::vector<std::string> beforeInterrupt;
    db.onLoad = [&](int id) {
        if (id != 2)
            return;
        beforeInterrupt = FolderContent();
        qplatform::removeInterruptCleanupFiles();
        atInterrupt = FolderContent();
    };
    QelmDatabaseExport exporter;
    EXPECT_FALSE(Run(db, {1, 2}, exporter));
    EXPECT_EQ(beforeInterrupt.size(), 1u);
    EXPECT_TRUE(atInterrupt.empty());
    EXPECT_TRUE(FolderContent().empty());
}

TEST_F(ExportTest, UnknownStateOrFolderFailsBeforeAnythingIsWritten)
{
    TestDatabase db;
    db.geometries[1] = {HexBlock(1, 1, 1, 1)};
    db.stateGeometry = {{1, 1}};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    AddStateInfo(db.GetMetaData(), 1, L"A", 0.0);
    QelmDatabaseExport exporter;
    EXPECT_FALSE(Run(db, {1, 7}, exporter));
    EXPECT_EQ(db.loads, 0);
    EXPECT_TRUE(FolderContent().empty());
    out = (dir / "missing" / "out.qelm").string();
    EXPECT_FALSE(Run(db, {1}, exporter));
    EXPECT_TRUE(FolderContent().empty());
    // The line of the export, and the system's reason from the container.
    EXPECT_NE(progress.find("Cannot open Qelm file"), std::string::npos) << progress;
    EXPECT_NE(progress.find("no such file or directory"), std::string::npos) << progress;
}

} // namespace qelm_database_export_test
