// The OpenFOAM reader: its file test, the library option its two settings ask for, the
// boundary patches as parts (kept or left out), and the node results averaged from the
// cells and, where they have defined values, the boundary faces.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"
#include "kit/formats/openfoam/tests/OpenFOAMBlockMesh.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/tests/KitTestSupport.h"

namespace open_foam_reader_test {

namespace {

using foamtest::BlockHeader;
using foamtest::BlockMesh;

WqStringArray Files(const std::string& name)
{
    return FileList(name);
}

std::string Captured(const std::function<void()>& run)
{
    return CapturedOutput(run);
}

class ReadableFoamReader : public OpenFoamReader
{
public:
    using VdmFormatReader::library;
    using VdmReader::m_numElements;
    using VdmReader::m_numNodes;
};

// A 2 x 2 x 1 block: cells p = 1, 2, 3, 4; the wall at x = 0 carries 10 and 20, the other
// sides have no values (zero gradient, empty).
class OpenFoamReaderTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_oldAction = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::THROW);
        m_dir = KitTestDirectory(
            ("foamreader_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_mesh.nx = 2, m_mesh.ny = 2, m_mesh.nz = 1;
        m_mesh.patches = {{"wall", "wall", {"xmin"}},
                          {"sides", "patch", {"xmax", "ymin", "ymax"}},
                          {"frontAndBack", "empty", {"zmin", "zmax"}}};
        m_mesh.build();
        ASSERT_TRUE(foamtest::WriteBytes(m_dir + "/case.foam", ""));
        ASSERT_TRUE(foamtest::WriteBytes(m_dir + "/system/controlDict",
                                         BlockHeader("ascii", "dictionary", "controlDict") + "endTime 1;\n"));
        ASSERT_TRUE(foamtest::WriteBlockMesh(m_mesh, m_dir + "/constant/polyMesh", false));
        ASSERT_TRUE(foamtest::WriteBytes(
            m_dir + "/0/p",
            foamtest::CellField(false, "volScalarField", "p", 1, {1, 2, 3, 4},
                                "wall { type fixedValue; value nonuniform List<scalar> 2(10 20); }\n"
                                "sides { type zeroGradient; }\nfrontAndBack { type empty; }\n")));
        ASSERT_TRUE(foamtest::WriteBytes(m_dir + "/0/U",
                                         foamtest::CellField(false, "volVectorField", "U", 3,
                                                             {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0},
                                                             "wall { type fixedValue; value uniform (0 5 0); }\n")));
    }
    void TearDown() override
    {
        gzn::setFailedAssertAction(m_oldAction);
        KitTest::TearDown();
    }

    bool open(ReadableFoamReader& reader, QelRDatabaseInfo& info)
    {
        bool ok = false;
        Captured([&] {
            ok = reader.Init(Files(m_dir + "/case.foam"), nullptr, nullptr) && reader.GetMetaData(info, nullptr, nullptr);
        });
        return ok;
    }

    static const QelRResultInfo* result(const QelRDatabaseInfo& info, const std::string& name)
    {
        for (int i = 0; i < info.results.GetCount(); ++i)
            if (std::wstring(info.results.GetAt(i)->name.GetPtr()) == std::wstring(name.begin(), name.end()))
                return info.results.GetAt(i);
        return nullptr;
    }

    // The values of a result in the first state.
    static std::vector<double> values(ReadableFoamReader& reader, const QelRDatabaseInfo& info, int id)
    {
        QelRResultSpec spec;
        spec.stateId = info.states.GetAt(0)->id;
        spec.resultId = id;
        QelRResult out;
        bool ok = false;
        Captured([&] { ok = reader.GetResults(spec, out, nullptr, nullptr); });
        if (!ok || out.GetNumGroups() != 1)
            return {};
        const QelRResultGroup* g = out.GetGroup(0);
        return std::vector<double>(g->GetValues(),
                                   g->GetValues() + static_cast<std::size_t>(g->GetNumItems()) * g->GetNumComponents());
    }

    gzn::FailedAssertAction m_oldAction = gzn::CONTINUE;
    std::string m_dir;
    BlockMesh m_mesh;
};

TEST(OpenFoamReaderFiles, AnEmptyFileOfAnyNameNamesACase)
{
    const std::string dir = KitTestDirectory("foamreader_files");
    ASSERT_TRUE(foamtest::WriteBytes(dir + "/run.foam", ""));
    ASSERT_TRUE(foamtest::WriteBytes(dir + "/ten.foam", "0123456789"));
    ASSERT_TRUE(foamtest::WriteBytes(dir + "/anything.txt", ""));
    OpenFoamReader reader;
    auto wide = [&](const char* name) {
        const std::string path = dir + "/" + name;
        return std::wstring(path.begin(), path.end());
    };
    EXPECT_TRUE(reader.isInterfaceFile(wide("run.foam")));
    EXPECT_FALSE(reader.isInterfaceFile(wide("ten.foam")));
    EXPECT_TRUE(reader.isInterfaceFile(wide("anything.txt")));
    EXPECT_FALSE(reader.isInterfaceFile(wide("missing.foam")));
}

TEST_F(OpenFoamReaderTest, NodeResultsAverageCellsAndDefinedBoundaryValues)
{
    ReadableFoamReader reader;
    QelRDatabaseInfo info;
    ASSERT_TRUE(open(reader, info));
    EXPECT_EQ(static_cast<vdm_OpenFOAMLib*>(reader.library())->options,
              static_cast<unsigned int>(OpenFoamReader::BOUNDARY_FACES_OPTION));
    ASSERT_EQ(reader.m_numNodes, m_mesh.numPoints());
    const QelRResultInfo* pressure = result(info, "Pressure");
    const QelRResultInfo* node = result(info, "Pressure [node]");
    ASSERT_NE(pressure, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->mappingType, QELR_MAPTYPE_NODES);
    EXPECT_EQ(pressure->mappingType, QELR_MAPTYPE_ELEMENTS);
    EXPECT_EQ(node->componentCount, pressure->componentCount);
    EXPECT_EQ(node->resultType, pressure->resultType);

    const std::vector<double> p = values(reader, info, node->id);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(m_mesh.numPoints()));
    // The middle nodes (x = y = 1) are shared by the four cells and lie on empty faces only.
    EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(m_mesh.point(1, 1, 0))], 2.5);
    EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(m_mesh.point(1, 1, 1))], 2.5);
    // The wall's middle nodes: its two faces' 10 and 20, whatever the cells carry.
    EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(m_mesh.point(0, 1, 0))], 15);
    EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(m_mesh.point(0, 0, 1))], 10);
    // A corner away from the wall: its one cell.
    EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(m_mesh.point(2, 2, 0))], 4);

    // Vectors: on the wall the wall's value, elsewhere the cells'.
    const QelRResultInfo* velocity = result(info, "Velocity [node]");
    ASSERT_NE(velocity, nullptr);
    const std::vector<double> u = values(reader, info, velocity->id);
    ASSERT_EQ(u.size(), 3u * static_cast<std::size_t>(m_mesh.numPoints()));
    const std::size_t wallNode = 3 * static_cast<std::size_t>(m_mesh.point(0, 1, 0));
    EXPECT_EQ(std::vector<double>(u.begin() + wallNode, u.begin() + wallNode + 3), (std::vector<double>{0, 5, 0}));
    const std::size_t middle = 3 * static_cast<std::size_t>(m_mesh.point(1, 1, 0));
    EXPECT_EQ(std::vector<double>(u.begin() + middle, u.begin() + middle + 3), (std::vector<double>{2.5, 0, 0}));

    // The element result itself: the cells' values, then one value per boundary face, the
    // wall's 10 and 20 and DBL_MAX (undefined) on every face of the other patches. Asked
    // twice, in either order with the node result, it stays the same.
    for (int round = 0; round < 2; ++round) {
        const std::vector<double> e = values(reader, info, pressure->id);
        ASSERT_EQ(e.size(), static_cast<std::size_t>(reader.m_numElements));
        EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 4), (std::vector<double>{1, 2, 3, 4}));
        const std::multiset<double> faces(e.begin() + 4, e.end());
        EXPECT_EQ(faces.count(10), 1u);
        EXPECT_EQ(faces.count(20), 1u);
        EXPECT_EQ(faces.count(DBL_MAX), e.size() - 6);
        EXPECT_EQ(values(reader, info, node->id), p);
    }
    // Node results asked after their element results (averaged from the values read for
    // those), with both element results read first: the same values as read on their own.
    const QelRResultInfo* velocityCells = result(info, "Velocity");
    ASSERT_NE(velocityCells, nullptr);
    EXPECT_EQ(values(reader, info, velocityCells->id).size(), 3u * static_cast<std::size_t>(reader.m_numElements));
    EXPECT_EQ(values(reader, info, pressure->id).size(), static_cast<std::size_t>(reader.m_numElements));
    EXPECT_EQ(values(reader, info, velocity->id), u);
    EXPECT_EQ(values(reader, info, node->id), p);
    EXPECT_EQ(values(reader, info, velocity->id), u);
}

TEST(OpenFoamReaderAverage, EachComponentTakesTheBoundaryAverageWhereItIsDefined)
{
    // Two nodes: one cell (type 1) over both, one boundary face (type 14) on node 0 whose
    // vector is defined in its first component only, one on node 1 defined nowhere.
    const std::vector<int> types = {1, 14, 14};
    const std::vector<int> nodes = {0, 1, 0, 1};
    const std::vector<int> offsets = {0, 2, 3, 4};
    const std::vector<double> values = {1, 2, 3, 7, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
    std::vector<double> out(6, -1);
    OpenFoamReader::nodeAverage(values.data(), types, nodes, offsets, 2, 3, out.data());
    EXPECT_EQ(out, (std::vector<double>{7, 2, 3, 1, 2, 3}));
    // A node of no cell and no face keeps 0; a NaN on a face counts as defined.
    const std::vector<double> nan = {NAN};
    std::vector<double> one(2, -1);
    OpenFoamReader::nodeAverage(nan.data(), {14}, {1}, {0, 1}, 2, 1, one.data());
    EXPECT_EQ(one[0], 0);
    EXPECT_TRUE(std::isnan(one[1]));
    // Four cells of 1, 2, 3, 4 at one node.
    std::vector<double> avg(1);
    const std::vector<double> four = {1, 2, 3, 4};
    OpenFoamReader::nodeAverage(four.data(), {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1, 2, 3, 4}, 1, 1, avg.data());
    EXPECT_DOUBLE_EQ(avg[0], 2.5);
}

// A block large enough for the cells' means to be taken over the cores: every node's mean
// is the one of adding its cells' values in cell order, to the last bit, and the wall's
// nodes take the wall's value after it.
TEST_F(OpenFoamReaderTest, NodeResultsOfALargeBlockAreTheCellMeansInCellOrder)
{
    BlockMesh mesh;
    mesh.nx = 64, mesh.ny = 64, mesh.nz = 33;
    mesh.patches = {{"wall", "wall", {"xmin"}}, {"sides", "patch", {"xmax", "ymin", "ymax", "zmin", "zmax"}}};
    mesh.build();
    const std::size_t cells = static_cast<std::size_t>(mesh.numCells());
    ASSERT_GE(cells, 131072u);
    std::vector<double> p(cells), u(3 * cells);
    for (std::size_t c = 0; c < cells; ++c) {
        // Magnitudes far apart, so that sums taken in another order round otherwise.
        p[c] = std::sin(0.37 * static_cast<double>(c)) * std::pow(10.0, static_cast<double>(c % 13) - 6);
        u[3 * c] = p[c] / 3, u[3 * c + 1] = -p[c] * 1.1, u[3 * c + 2] = std::cos(static_cast<double>(c));
    }
    std::filesystem::remove_all(m_dir + "/constant");
    ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, m_dir + "/constant/polyMesh", true));
    const std::string boundary = "wall { type fixedValue; value uniform 7; }\nsides { type zeroGradient; }\n";
    ASSERT_TRUE(foamtest::WriteBytes(m_dir + "/0/p", foamtest::CellField(true, "volScalarField", "p", 1, p, boundary)));
    ASSERT_TRUE(foamtest::WriteBytes(
        m_dir + "/0/U", foamtest::CellField(true, "volVectorField", "U", 3, u,
                                            "wall { type fixedValue; value uniform (7 8 9); }\n"
                                            "sides { type zeroGradient; }\n")));

    // Each cell's points from its faces, as the files give them.
    std::vector<std::set<int>> cellPoints(cells);
    for (int f = 0; f < mesh.numFaces(); ++f)
        for (int i = 0; i < 4; ++i) {
            const int point = mesh.faces[4 * static_cast<std::size_t>(f) + i];
            cellPoints[static_cast<std::size_t>(mesh.owner[static_cast<std::size_t>(f)])].insert(point);
            if (static_cast<std::size_t>(f) < mesh.neighbour.size())
                cellPoints[static_cast<std::size_t>(mesh.neighbour[static_cast<std::size_t>(f)])].insert(point);
        }
    const std::size_t points = static_cast<std::size_t>(mesh.numPoints());
    // The library keeps field values in single precision.
    const auto means = [&](const std::vector<double>& v, std::size_t d, const std::vector<double>& wall) {
        std::vector<double> sum(points * d, 0.0);
        std::vector<int> count(points, 0);
        for (std::size_t c = 0; c < cells; ++c)
            for (int point : cellPoints[c]) {
                for (std::size_t k = 0; k < d; ++k)
                    sum[static_cast<std::size_t>(point) * d + k] += static_cast<float>(v[c * d + k]);
                ++count[static_cast<std::size_t>(point)];
            }
        for (std::size_t i = 0; i < points; ++i)
            for (std::size_t k = 0; k < d; ++k)
                sum[i * d + k] /= count[i];
        for (int j = 0; j <= mesh.ny; ++j)
            for (int k = 0; k <= mesh.nz; ++k)
                for (std::size_t c = 0; c < d; ++c)
                    sum[static_cast<std::size_t>(mesh.point(0, j, k)) * d + c] = wall[c];
        return sum;
    };

    ReadableFoamReader reader;
    QelRDatabaseInfo info;
    ASSERT_TRUE(open(reader, info));
    ASSERT_EQ(static_cast<std::size_t>(reader.m_numNodes), points);
    const QelRResultInfo* pressure = result(info, "Pressure");
    const QelRResultInfo* pressureNodes = result(info, "Pressure [node]");
    const QelRResultInfo* velocityNodes = result(info, "Velocity [node]");
    ASSERT_TRUE(pressure && pressureNodes && velocityNodes);
    const std::vector<double> expectedP = means(p, 1, {7});
    const std::vector<double> expectedU = means(u, 3, {7, 8, 9});
    // Asked on its own, and after its element result (averaged from the values read for it).
    EXPECT_TRUE(values(reader, info, pressureNodes->id) == expectedP);
    EXPECT_EQ(values(reader, info, pressure->id).size(), static_cast<std::size_t>(reader.m_numElements));
    EXPECT_TRUE(values(reader, info, pressureNodes->id) == expectedP);
    const std::vector<double> got = values(reader, info, velocityNodes->id);
    ASSERT_EQ(got.size(), expectedU.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        differ += got[i] != expectedU[i];
    EXPECT_EQ(differ, 0u);
}

TEST_F(OpenFoamReaderTest, NodeResultsTakeTheNextIdsAndJoinTheirSourcesStates)
{
    ReadableFoamReader reader;
    QelRDatabaseInfo info;
    ASSERT_TRUE(open(reader, info));
    int largest = -1;
    std::vector<int> sources;
    for (int i = 0; i < info.results.GetCount(); ++i) {
        const QelRResultInfo* r = info.results.GetAt(i);
        if (std::wstring(r->name.GetPtr()).find(L" [node]") == std::wstring::npos) {
            largest = std::max(largest, r->id);
            if (r->mappingType == QELR_MAPTYPE_ELEMENTS)
                sources.push_back(r->id);
        }
    }
    ASSERT_EQ(reader.nodeResultIds().GetCount(), static_cast<int>(sources.size()));
    for (int k = 0; k < reader.nodeResultIds().GetCount(); ++k) {
        EXPECT_EQ(reader.nodeResultIds()[k], largest + 1 + k);
        EXPECT_EQ(reader.sourceResultIds()[k], sources[static_cast<std::size_t>(k)]);
    }
    const WqIntArray* ids = info.states.GetAt(0)->GetResultIds();
    ASSERT_NE(ids, nullptr);
    std::set<int> listed;
    for (int k = 0; k < ids->GetCount(); ++k)
        listed.insert(ids->GetAt(k));
    for (int k = 0; k < reader.nodeResultIds().GetCount(); ++k)
        EXPECT_EQ(listed.count(reader.nodeResultIds()[k]), 1u);
}

TEST_F(OpenFoamReaderTest, BoundaryPatchesAreKeptAsMarkedPartsOrLeftOut)
{
    struct Case
    {
        bool keep, nodeResults;
        unsigned int options;
        int elements; // in the geometry
        std::vector<std::pair<std::string, int>> parts; // name, boundary marker
    };
    const int cells = m_mesh.numCells();
    const int faces = m_mesh.numFaces() - static_cast<int>(m_mesh.neighbour.size());
    const std::vector<Case> cases = {
        {true, true, OpenFoamReader::BOUNDARY_FACES_OPTION, cells + faces,
         {{"default_region", 0}, {"wall", 1}, {"sides", 1}, {"frontAndBack", 1}}},
        {false, true, OpenFoamReader::BOUNDARY_FACES_OPTION, cells, {{"default_region", 0}}},
        {false, false, 0, cells, {{"default_region", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("keep ") + (c.keep ? "on" : "off") + ", node results " + (c.nodeResults ? "on" : "off"));
        ReadableFoamReader reader;
        reader.setKeepBoundaryFaces(c.keep);
        reader.setAddNodeResults(c.nodeResults);
        QelRDatabaseInfo info;
        ASSERT_TRUE(open(reader, info));
        EXPECT_EQ(static_cast<vdm_OpenFOAMLib*>(reader.library())->options, c.options);
        EXPECT_EQ(result(info, "Pressure [node]") != nullptr, c.nodeResults);
        ASSERT_EQ(info.geometries.GetCount(), 1);
        const QelRElementGroupInfo* group = info.geometries.GetAt(0)->elementGroups.GetAt(0);
        ASSERT_EQ(group->parts.size(), c.parts.size());
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            EXPECT_EQ(std::wstring(group->parts[k].name.GetPtr()),
                      std::wstring(c.parts[k].first.begin(), c.parts[k].first.end()));
            EXPECT_EQ(group->parts[k].flag, c.parts[k].second);
        }
        QelRGeometrySpec spec;
        spec.stateId = info.states.GetAt(0)->id;
        QelRGeometry geometry;
        bool ok = false;
        Captured([&] { ok = reader.GetGeometry(spec, geometry, nullptr, nullptr); });
        ASSERT_TRUE(ok);
        ASSERT_EQ(geometry.GetNumElementGroups(), 1);
        EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), c.elements);
    }
}

} // namespace

} // namespace open_foam_reader_test
