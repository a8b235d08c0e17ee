// Real VTK files written by VTK and its users, read through the readers. The expected numbers
// were decoded independently (Python's xml.etree, base64, zlib and struct) from the files.
#include <string>

#include <gtest/gtest.h>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vtk/VtuReader.h"
#include "platform/os/qpFileNames.h"

namespace vtk_real_files_test {

namespace {

// Appends the relative name to the test-data folder fixed at build time by QUENDOR_TESTDATA_DIR,
// so "notch_disp.vtu" becomes that folder followed by "/vtk/notch_disp.vtu".
std::string dataPath(const std::string& rel)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/vtk/" + rel;
}

// Skips the test instead of failing it when the data file is absent, so these tests pass on a
// machine without the test data; GTEST_SKIP returns from the test body, so nothing after the macro
// runs.
#define SKIP_WITHOUT(path)                                                                   \
    if (!qplatform::fileExistsUtf8((path).c_str()))                                           \
    GTEST_SKIP() << "test data absent: " << (path)

// The reader calls take a list of file names, so this wraps one UTF-8 path, converted to the
// wide-string form, as a one-entry list.
WqStringArray one(const std::string& path)
{
    WqStringArray a;
    a.Add(WqString(qplatform::decodeFileNameUtf8(path.c_str()).c_str()));
    return a;
}

// Linear search that passes over null entries and returns the first result whose name matches
// exactly, or null when none does.
const QelRResultInfo* resultNamed(const QelRDatabaseInfo& info, const wchar_t* name)
{
    for (int i = 0; i < info.results.GetCount(); ++i)
        if (info.results.GetAt(i) && info.results.GetAt(i)->name == WqString(name))
            return info.results.GetAt(i);
    return nullptr;
}

// Holds the reader for the whole test and deletes it at the end, next to the metadata it reported.
struct Opened {
    std::unique_ptr<VtuReader> reader;
    QelRDatabaseInfo info;
};

// Takes ownership before any check, so the reader is freed even when opening fails. Every test
// here follows the order CanOpen, Init, GetMetaData before asking for geometry or results, and
// short-circuiting means Init is never reached when CanOpen refuses the file.
bool openWith(VtuReader* reader, const std::string& path, Opened& out)
{
    out.reader.reset(reader);
    if (!out.reader->CanOpen(one(path)) || !out.reader->Init(one(path), nullptr, nullptr))
        return false;
    return out.reader->GetMetaData(out.info, nullptr, nullptr);
}

} // namespace

TEST(VtkRealFiles, InlineZlibQuadraticHexahedraWithDisplacement)
{
    std::string path = dataPath("notch_disp.vtu");
    SKIP_WITHOUT(path);
    Opened o;
    ASSERT_TRUE(openWith(new VtuReader(), path, o));
    // A single file that is not part of a series yields exactly one state.
    ASSERT_EQ(o.info.states.GetCount(), 1);
    EXPECT_TRUE(o.info.states.GetAt(0)->name == WqString(L"Unique state"));
    ASSERT_EQ(o.info.geometries.GetCount(), 1);
    EXPECT_TRUE(o.info.geometries.GetAt(0)->elementGroups.GetAt(0)->name == WqString(L"notch_disp"));

    QelRGeometrySpec gspec;
    // Uses 1 as the id of the file's only state, while NumberedSeries takes the id from the
    // metadata instead.
    gspec.stateId = 1;
    gspec.geometryId = 0;
    QelRGeometry geometry;
    ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
    QelRNodeGroup* nodes = geometry.GetNodeGroup(0);
    QelRElementGroup* elements = geometry.GetElementGroup(0);
    ASSERT_EQ(nodes->GetNumNodes(), 12717);
    ASSERT_EQ(elements->GetNumElements(), 2192);
    // 2188 hexahedra of 20 nodes and 4 wedges of 15 nodes give 43760 + 60 = 43820 node references.
    EXPECT_EQ(elements->GetConnectivityCount(), 43820);
    // 2188 quadratic hexahedra and 4 quadratic wedges.
    ASSERT_TRUE(elements->HasElementTypes());
    int hex20 = 0, wedge15 = 0;
    // The group carries one type per element, so the two kinds are counted element by element
    // through GetElementType.
    for (int k = 0; k < elements->GetNumElements(); ++k) {
        hex20 += elements->GetElementType(k) == 10;
        wedge15 += elements->GetElementType(k) == 12;
    }
    EXPECT_EQ(hex20, 2188);
    EXPECT_EQ(wedge15, 4);
    EXPECT_EQ(elements->GetConnectivityEntry(0), 10136);
    // 43819 is the last index of the 43820 references, so the two checks cover both ends of the
    // connectivity.
    EXPECT_EQ(elements->GetConnectivityEntry(43819), 6761);
    // Coordinates are interleaved per node, so indices 0 and 1 are the first two coordinates of
    // the first node.
    EXPECT_DOUBLE_EQ(nodes->GetCoordinates()[0], 0.1950758104940987);
    EXPECT_DOUBLE_EQ(nodes->GetCoordinates()[1], 0.05049294452258898);

    const QelRResultInfo* disp = resultNamed(o.info, L"Nodal Displacement");
    ASSERT_NE(disp, nullptr);
    EXPECT_EQ(disp->resultType, QELR_RESTYPE_VECTOR);
    EXPECT_EQ(disp->mappingType, QELR_MAPTYPE_NODES);
    QelRResultSpec rspec;
    rspec.stateId = 1;
    rspec.modelId = 0;
    rspec.resultId = disp->id;
    QelRResult result;
    ASSERT_TRUE(o.reader->GetResults(rspec, result, nullptr, nullptr));
    QelRResultGroup* g = result.GetGroup(0);
    ASSERT_EQ(g->GetNumItems(), 12717);
    ASSERT_EQ(g->GetNumComponents(), 3);
    // Values are stored item by item with three components each, so 3 × 12717 − 1 = 38150 is the
    // last component of the last node.
    EXPECT_DOUBLE_EQ(g->GetValues()[0], 1.3164964076780482e-06);
    EXPECT_DOUBLE_EQ(g->GetValues()[3 * 12717 - 1], 1.01221997502716e-16);
}

TEST(VtkRealFiles, AppendedEncodings)
{
    {
        std::string path = dataPath("Hexahedron_appended_base64_zlib.vtu");
        SKIP_WITHOUT(path);
        Opened o;
        ASSERT_TRUE(openWith(new VtuReader(), path, o));
        QelRGeometrySpec gspec;
        gspec.stateId = 1;
        gspec.geometryId = 0;
        QelRGeometry geometry;
        ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
        EXPECT_EQ(geometry.GetNodeGroup(0)->GetNumNodes(), 8);
        EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), 1);
        // With a single cell the group reports one type in elementType instead of a type per
        // element.
        EXPECT_EQ(geometry.GetElementGroup(0)->elementType, 9);
        EXPECT_DOUBLE_EQ(geometry.GetNodeGroup(0)->GetCoordinates()[3], 1.0);
        // Index 7 is the eighth and last node reference of the single cell.
        EXPECT_EQ(geometry.GetElementGroup(0)->GetConnectivityEntry(7), 7);
    }
    {
        std::string path = dataPath("Tetrahedron_appended_raw_uint64.vtu");
        SKIP_WITHOUT(path);
        Opened o;
        ASSERT_TRUE(openWith(new VtuReader(), path, o));
        QelRGeometrySpec gspec;
        gspec.stateId = 1;
        gspec.geometryId = 0;
        QelRGeometry geometry;
        ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
        EXPECT_EQ(geometry.GetNodeGroup(0)->GetNumNodes(), 35);
        EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), 96);
        EXPECT_EQ(geometry.GetElementGroup(0)->elementType, 7);
        // 96 cells of 4 nodes give 384 references, so 383 is the last entry and entry 3 is the
        // fourth node of the first cell.
        EXPECT_EQ(geometry.GetElementGroup(0)->GetConnectivityEntry(3), 27);
        EXPECT_EQ(geometry.GetElementGroup(0)->GetConnectivityEntry(383), 34);

        const QelRResultInfo* dist = resultNamed(o.info, L"DistanceToCenter");
        const QelRResultInfo* poly = resultNamed(o.info, L"Polynomial");
        ASSERT_NE(dist, nullptr);
        ASSERT_NE(poly, nullptr);
        QelRResultSpec rspec;
        rspec.stateId = 1;
        rspec.modelId = 0;
        rspec.resultId = dist->id;
        QelRResult r1;
        ASSERT_TRUE(o.reader->GetResults(rspec, r1, nullptr, nullptr));
        EXPECT_DOUBLE_EQ(r1.GetGroup(0)->GetValues()[0], 1.7320507764816284);
        // The same spec is reused, and only the result id changes between the two requests.
        rspec.resultId = poly->id;
        QelRResult r2;
        ASSERT_TRUE(o.reader->GetResults(rspec, r2, nullptr, nullptr));
        // Index 34 is the value at the last of the 35 nodes.
        EXPECT_DOUBLE_EQ(r2.GetGroup(0)->GetValues()[34], 4.0);
    }
}

TEST(VtkRealFiles, PolyhedraInTwoPiecesAndMixedQuadraticCells)
{
    std::string path = dataPath("polyhedron2pieces.vtu");
    SKIP_WITHOUT(path);
    Opened o;
    ASSERT_TRUE(openWith(new VtuReader(), path, o));
    QelRGeometrySpec gspec;
    gspec.stateId = 1;
    gspec.geometryId = 0;
    QelRGeometry geometry;
    ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
    QelRElementGroup* e = geometry.GetElementGroup(0);
    EXPECT_EQ(geometry.GetNodeGroup(0)->GetNumNodes(), 18);
    ASSERT_EQ(e->GetNumElements(), 4);
    ASSERT_TRUE(e->HasElementTypes());
    EXPECT_EQ(e->GetElementType(0), 18);  // pyramid
    EXPECT_EQ(e->GetElementType(1), 20);  // polyhedron
    EXPECT_EQ(e->PolyhedronCount(), 2);
    EXPECT_EQ(e->GetConnectivityCount(), 26);
    // The second piece's nodes follow the first piece's nine.
    EXPECT_EQ(e->GetConnectivityEntry(13), 4 + 9);
    // The pyramid's five nodes fill entries 0 to 4, so the polyhedron that follows starts at 5.
    EXPECT_EQ(e->GetElementStart(1), 5);

    std::string quad = dataPath("quadraticTetra01.vtu");
    SKIP_WITHOUT(quad);
    Opened q;
    ASSERT_TRUE(openWith(new VtuReader(), quad, q));
    QelRGeometry g2;
    // Reuses the spec of the first file, with state 1 and geometry 0.
    ASSERT_TRUE(q.reader->GetGeometry(gspec, g2, nullptr, nullptr));
    QelRElementGroup* e2 = g2.GetElementGroup(0);
    ASSERT_EQ(e2->GetNumElements(), 3);
    EXPECT_EQ(e2->GetElementType(0), 8);  // quadratic tetrahedron
    EXPECT_EQ(e2->GetElementType(1), 3);  // quadratic triangle
    // A quadratic tetrahedron has 10 nodes and a quadratic triangle 6, so the third element starts
    // at 10 + 6 = 16.
    EXPECT_EQ(e2->GetElementStart(2), 16);
}

TEST(VtkRealFiles, NumberedSeries)
{
    std::string path = dataPath("series/mesh_1.vtu");
    SKIP_WITHOUT(path);
    Opened o;
    ASSERT_TRUE(openWith(new VtuReader(), path, o));
    // Opening mesh_1.vtu on its own yields three states, named from step 0 to step 2.
    ASSERT_EQ(o.info.states.GetCount(), 3);
    EXPECT_TRUE(o.info.states.GetAt(0)->name == WqString(L"Step no. 0"));
    EXPECT_TRUE(o.info.states.GetAt(2)->name == WqString(L"Step no. 2"));
    const QelRResultInfo* z = resultNamed(o.info, L"z");
    ASSERT_NE(z, nullptr);
    QelRResultSpec rspec;
    // The middle state is addressed by the id the metadata reports, not by a fixed number.
    rspec.stateId = o.info.states.GetAt(1)->id;
    rspec.modelId = 0;
    rspec.resultId = z->id;
    QelRResult r;
    ASSERT_TRUE(o.reader->GetResults(rspec, r, nullptr, nullptr));
    ASSERT_EQ(r.GetGroup(0)->GetNumItems(), 6400);
    EXPECT_DOUBLE_EQ(r.GetGroup(0)->GetValues()[0], 0.9115132439926448);
    // 6399 is the last of the 6400 items.
    EXPECT_DOUBLE_EQ(r.GetGroup(0)->GetValues()[6399], 0.9975303719981139);
    QelRGeometrySpec gspec;
    // Geometry is requested for the same state as the results.
    gspec.stateId = rspec.stateId;
    gspec.geometryId = 0;
    QelRGeometry geometry;
    ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
    EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), 6241);
    EXPECT_EQ(geometry.GetElementGroup(0)->elementType, 4);
}

TEST(VtkRealFiles, MultiBlockWithPieces)
{
    std::string path = dataPath("ex-blow_5.vtm");
    SKIP_WITHOUT(path);
    Opened o;
    // The single-grid reader refuses the multi-block file; VtmReader can be handed to openWith
    // because that function takes a VtuReader pointer.
    EXPECT_FALSE(VtuReader().CanOpen(one(path)));
    ASSERT_TRUE(openWith(new VtmReader(), path, o));
    EXPECT_TRUE(o.info.modelName == WqString(L"VTM Analysis"));
    ASSERT_EQ(o.info.states.GetCount(), 1);
    EXPECT_TRUE(o.info.states.GetAt(0)->name == WqString(L"Step no. 5"));
    ASSERT_EQ(o.info.geometries.GetCount(), 16);
    // Geometry index 11 is named "Element Blocks 12", so the ids count from 0 while the names
    // count from 1.
    EXPECT_TRUE(o.info.geometries.GetAt(11)->elementGroups.GetAt(0)->name == WqString(L"Element Blocks 12"));
    QelRGeometrySpec gspec;
    gspec.stateId = o.info.states.GetAt(0)->id;
    gspec.geometryId = 11;
    QelRGeometry geometry;
    ASSERT_TRUE(o.reader->GetGeometry(gspec, geometry, nullptr, nullptr));
    EXPECT_EQ(geometry.GetNodeGroup(0)->GetNumNodes(), 34);
    EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), 17);
    EXPECT_DOUBLE_EQ(geometry.GetNodeGroup(0)->GetCoordinates()[1], 7.550960063934326);

    const QelRResultInfo* disp = resultNamed(o.info, L"DISPLACEMENT_");
    ASSERT_NE(disp, nullptr);
    EXPECT_EQ(disp->resultType, QELR_RESTYPE_DISPLACEMENT);
    QelRResultSpec rspec;
    rspec.stateId = gspec.stateId;
    // The model id equals the geometry id, so the displacements come from the same block as the
    // geometry above.
    rspec.modelId = 11;
    rspec.resultId = disp->id;
    QelRDisplacement d;
    // The result reports a displacement type, so it is fetched with GetDisplacements into a
    // QelRDisplacement instead of with GetResults.
    ASSERT_TRUE(o.reader->GetDisplacements(rspec, d, nullptr, nullptr));
    ASSERT_EQ(d.GetGroup(0)->GetNumNodes(), 34);
    EXPECT_DOUBLE_EQ(d.GetGroup(0)->GetValues()[2], -5.0);
}

} // namespace vtk_real_files_test
