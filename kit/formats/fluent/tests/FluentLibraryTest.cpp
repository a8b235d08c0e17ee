// The Fluent library on small cases written by the tests: its operations and their failures,
// the mesh of text and binary cases (quadrilaterals, hexahedra, a mixed zone with a
// polyhedron, a dead zone, a face tree, face pairs, boundary faces), zones as parts and sets,
// settings, units, materials and conditions, hostile files, and appended data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"

namespace fluent_library_test {

namespace {

using fluenttest::Block;
using fluenttest::BlockCase;
using fluenttest::Case;
using fluenttest::Face;
using fluenttest::QuadCase;

class FluentLibrary : public FluentLibFixture
{
protected:
    // The first report since the last check, and no more of them cleared.
    void expectFirstReport(const char* name, int code, const std::string& detail)
    {
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports()[0].name, name);
        EXPECT_EQ(reports()[0].code, code);
        EXPECT_EQ(reports()[0].detail, detail);
        clearReports();
    }
    std::set<int> sorted(std::vector<int> v) { return std::set<int>(v.begin(), v.end()); }
    // The nodes of face `no` of element e.
    std::vector<int> faceNodes(int e, int no, int type = 3)
    {
        int n = 0;
        std::vector<int> nodes(64);
        vis_ConnectElemCon(connect(), type, e, no, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        return nodes;
    }
};

// The zone-type table: its fifteen named types, a few rows, and the types it does not name.
TEST_F(FluentLibrary, ZoneTypesAndShapesAsTabled)
{
    int named = 0;
    for (int type = 0; type <= 37; ++type)
        named += vdm_FLUENTLib_ZoneTypeName(type)[0] != '\0' ? 1 : 0;
    EXPECT_EQ(named, 15);
    const struct
    {
        int type;
        const char* name;
        int kit;
    } rows[] = {{2, "interior", 2},  {4, "pressure-inlet", 46}, {12, "periodic", 11}, {20, "mass-flow-inlet", 13},
                {31, "parent", 15},  {37, "axis", 17},          {1, "", 0},           {17, "", 0},
                {38, "zone", 0},     {1000, "zone", 0}};
    for (const auto& r : rows) {
        EXPECT_STREQ(vdm_FLUENTLib_ZoneTypeName(r.type), r.name) << r.type;
        EXPECT_EQ(vdm_FLUENTLib_KitZoneType(r.type), r.kit) << r.type;
    }
    EXPECT_EQ(vdm_FLUENTLib_CellShape(1), VIS_SHAPE_TRI);
    EXPECT_EQ(vdm_FLUENTLib_CellShape(4), VIS_SHAPE_HEX);
    EXPECT_EQ(vdm_FLUENTLib_CellShape(7), VIS_SHAPE_POLYHEDRON);
    EXPECT_EQ(vdm_FLUENTLib_CellShape(8), 0);
    EXPECT_EQ(vdm_FLUENTLib_FaceShape(1), -1);
    EXPECT_EQ(vdm_FLUENTLib_FaceShape(2), VIS_SHAPE_LINE);
    EXPECT_EQ(vdm_FLUENTLib_FaceShape(5), VIS_SHAPE_POLYGON);
}

TEST_F(FluentLibrary, OperationsAndTheirFailures)
{
    auto expect = [&](const char* name, int code, const std::string& detail) {
        EXPECT_EQ(vdm_DataFunError(m_df), code) << detail;
        expectReport(name, code, detail.c_str());
    };
    int n = 0;
    vdm_DataFunSetMode(m_df, 3, 1);
    expect("vdm_FLUENTLibSetMode", SYS_ERROR_ENUM, "mode= 3");
    vdm_DataFunGetNumEntities(m_df, 2, &n);
    expect("vdm_FLUENTLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    vdm_DataFunGetInteger(m_df, 2, &n);
    expect("vdm_FLUENTLibGetInteger", SYS_ERROR_ENUM, "type= 2");
    char text[VDM_FLUENTLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 3, text);
    expect("vdm_FLUENTLibGetString", SYS_ERROR_ENUM, "type= 3");
    vdm_DataFunClose(m_df);
    expect("vdm_FLUENTLibClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, "x.dat", VDM_FLUENTLIB_TYPE);
    expect("vdm_FLUENTLibAppend", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunReadDataset(m_df, 0, &n);
    expect("vdm_FLUENTLibReadDataset", SYS_ERROR_VALUE, "idst= 0");
    vdm_DataFunOpen(m_df, 1, path("a.cas").c_str(), VDM_FLUENTLIB_TYPE);
    expect("vdm_FLUENTLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");

    // A failed open leaves the library open for Close.
    vdm_DataFunOpen(m_df, 0, path("missing.cas").c_str(), VDM_FLUENTLIB_TYPE);
    expect("vdm_FLUENTLibOpen", SYS_ERROR_FILE, "filename= " + path("missing.cas"));
    vdm_DataFunClose(m_df);
    EXPECT_EQ(open(std::string("\x01\x02\x03\n", 4), 0, "binary.cas"), SYS_ERROR_FORMAT);
    expectReport("vdm_FLUENTLibOpen", SYS_ERROR_FORMAT, ("filename= " + path("binary.cas")).c_str());
    const std::string quads = QuadCase(fluenttest::Text).bytes;
    ASSERT_TRUE(KitTestWriteFile(path("q.cas"), quads));
    vdm_DataFunClose(m_df);
    vdm_DataFunOpen(m_df, 0, path("q.cas").c_str(), 14);
    expect("vdm_FLUENTLibOpen", SYS_ERROR_ENUM, "type= 14");
    vdm_DataFunClose(m_df);

    ASSERT_EQ(openPath(path("q.cas")), 0);
    expectNoReport();
    vdm_DataFunGetInteger(m_df, 1, &n);
    EXPECT_EQ(n, VDM_FLUENTLIB_STATE_COMPLETE);
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "pass 2 (0 \"fluent18.0.0  build-id: quads\")");
    vdm_DataFunOpen(m_df, 0, path("q.cas").c_str(), VDM_FLUENTLIB_TYPE);
    expect("vdm_FLUENTLibOpen", SYS_ERROR_OPERATION, "Library already open");
    vdm_DataFunSetConnect(m_df, nullptr);
    expect("vdm_FLUENTLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
    vdm_DataFunSetStatus(m_df, 2);
    expect("vdm_FLUENTLibSetStatus", SYS_ERROR_OPERATION, "status= 2");
    const int count = numDatasets();
    vdm_DataFunReadDataset(m_df, count, &n);
    expect("vdm_FLUENTLibReadDataset", SYS_ERROR_VALUE, "idst= " + std::to_string(count));
    EXPECT_EQ(entities(1), 6); // the first file is still open
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);

    // Mode 2: the caller keeps the connectivity.
    vdm_DataFunSetMode(m_df, 2, 1);
    ASSERT_EQ(openPath(path("q.cas")), 0);
    vis_Connect* kept = connect();
    vdm_DataFunClose(m_df);
    int nodes = 0, elements = 0;
    vis_ConnectInq(kept, &nodes, &elements);
    EXPECT_EQ(nodes, 6);
    EXPECT_EQ(elements, 2);
    vis_ConnectEnd(kept);
    // Write status: open without a file.
    vdm_DataFunSetMode(m_df, 2, 0);
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, path("out.msh").c_str(), VDM_FLUENTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_STREQ(m_lib->basename, path("out").c_str());
    vdm_DataFunClose(m_df);
    expectNoReport();
}

// The quadrilaterals of a 2-D case, in text, in binary of either precision and byte order,
// and gzip-compressed: the same model each time.
TEST_F(FluentLibrary, QuadrilateralsOfATwoDimensionalCase)
{
    struct Form
    {
        const char* what;
        fluenttest::Encoding e;
        bool big;
        bool gz;
    };
    const Form forms[] = {{"text", fluenttest::Text, false, false},
                          {"binary single", fluenttest::Single, false, false},
                          {"binary double", fluenttest::Double, false, false},
                          {"binary double, big-endian", fluenttest::Double, true, false},
                          {"gzip-compressed text", fluenttest::Text, false, true}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        const Case c = QuadCase(form.e, 3, {}, 7, 5, form.big);
        if (form.big) {
            EXPECT_NE(c.bytes, QuadCase(form.e).bytes);
        }
        const std::string name = form.gz ? "quads.cas.gz" : "quads.cas";
        ASSERT_EQ(open(form.gz ? KitTestGzip(c.bytes) : c.bytes, 0, name), 0);
        expectNoReport();
        EXPECT_EQ(entities(1), 6);
        EXPECT_EQ(entities(4), 2);
        EXPECT_EQ(elemNodes(1), (std::vector<int>{2, 5, 4, 1}));
        EXPECT_EQ(elemNodes(2), (std::vector<int>{5, 2, 3, 6}));
        for (int e = 1; e <= 2; ++e) {
            EXPECT_EQ(topology(e)[0], VIS_SHAPE_QUAD);
            EXPECT_DOUBLE_EQ(measure(e), 1.0) << "counter-clockwise, element " << e;
            EXPECT_EQ(elemAssoc(10, e), e);
            EXPECT_EQ(elemAssoc(3, e), 3);
            EXPECT_EQ(elemAssoc(0, e), 1);
            EXPECT_EQ(elemAssoc(12, e), 1);
            EXPECT_EQ(elemAssoc(25, e), 2);
        }
        double x[3] = {};
        const int node = 6;
        vis_ConnectCoordsdv(connect(), 1, &node, x);
        EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{2, 1, 0}));
        // Zones without zone sections: sets named after their types, none of the interior.
        std::string name5, name6, name7, name3;
        EXPECT_EQ(set(true, 5, &name5), (std::vector<int>{1, 4, 2, 2, 2, 4, 1, 2}));
        EXPECT_EQ(set(true, 6, &name6), (std::vector<int>{1, 3}));
        EXPECT_EQ(set(true, 7, &name7), (std::vector<int>{2, 3}));
        EXPECT_TRUE(set(true, 4).empty());
        EXPECT_EQ(set(false, 3, &name3), (std::vector<int>{1, 2}));
        EXPECT_EQ(name5, "wall-5");
        EXPECT_EQ(name6, "velocity-inlet-6");
        EXPECT_EQ(name7, "pressure-outlet-7");
        EXPECT_EQ(name3, "-3");
        for (int zone : {5, 6, 7}) {
            // Each pair's edge holds the file's edge.
            const std::vector<int> pairs = set(true, zone);
            for (std::size_t k = 0; k < pairs.size(); k += 2)
                EXPECT_EQ(faceNodes(pairs[k], pairs[k + 1], 2).size(), 2u);
        }
        EXPECT_EQ(sorted(faceNodes(1, 4, 2)), (std::set<int>{1, 2}));
        // The model's own datasets.
        const std::vector<int> params = values<int>("PARAMETER.INT.T");
        ASSERT_GE(params.size(), 14u);
        EXPECT_EQ(std::vector<int>(params.begin(), params.begin() + 3), (std::vector<int>{6, 2, 2}));
        EXPECT_EQ(std::vector<int>(params.begin() + 8, params.begin() + 12), (std::vector<int>{5, 0, 2, 0}));
        EXPECT_EQ(params[13], 21);
        const std::vector<int> words = values<int>("PARAMETER.HOL.T");
        ASSERT_GE(words.size(), 36u);
        const char* texts = reinterpret_cast<const char*>(words.data());
        EXPECT_EQ(std::string(texts, 80), std::string(80, '\0'));
        EXPECT_STREQ(texts + 80, "FLUENT");
        EXPECT_STREQ(texts + 96, "fluent18.0.0");
        for (const char* dataset : {"SET.ELEM.T:3", "SET.ELEM.EDGE.T:5", "SET.ELEM.EDGE.T:6", "ELEM.TWOD.E"})
            EXPECT_GE(datasetIndex(dataset), 0) << dataset;
        EXPECT_EQ(datasetIndex("SET.ELEM.EDGE.T:4"), -1);
    }
}

TEST_F(FluentLibrary, HexahedraOfABinaryBlockAndTheirWallFaces)
{
    Block b;
    b.nx = 2, b.ny = 2, b.nz = 1;
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    for (const fluenttest::Encoding e : {fluenttest::Single, fluenttest::Double, fluenttest::Text}) {
        SCOPED_TRACE(e);
        ASSERT_EQ(open(BlockCase(b, e).bytes), 0);
        expectNoReport();
        ASSERT_EQ(entities(4), 4);
        EXPECT_EQ(entities(1), 18);
        for (int el = 1; el <= 4; ++el) {
            EXPECT_EQ(topology(el)[0], VIS_SHAPE_HEX);
            EXPECT_DOUBLE_EQ(measure(el), 1.0) << "element " << el;
        }
        // Every wall face on its element: the element's face holds the file's face.
        const std::vector<int> walls = set(true, 3);
        ASSERT_EQ(walls.size(), 2 * boundary.size());
        for (std::size_t k = 0; k < boundary.size(); ++k) {
            EXPECT_EQ(walls[2 * k], boundary[k].c0);
            EXPECT_EQ(sorted(faceNodes(walls[2 * k], walls[2 * k + 1])), sorted(boundary[k].nodes)) << "face " << k;
        }
        EXPECT_TRUE(set(true, 2).empty());
        EXPECT_GE(datasetIndex("SET.ELEM.FACE.T:3"), 0);
    }
}

// A block of more faces than one block of the face store (64): every face reads back its
// file nodes in any order, forwards, backwards and jumping, and the wall faces (stored after
// the interior ones) are found on their cells.
TEST_F(FluentLibrary, FacesReadBackInAnyOrder)
{
    Block b;
    b.nx = 4, b.ny = 4, b.nz = 4;
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    std::vector<Face> file = interior;
    file.insert(file.end(), boundary.begin(), boundary.end());
    ASSERT_GT(file.size(), 3u * 64u);
    ASSERT_EQ(open(BlockCase(b, fluenttest::Single).bytes), 0);
    expectNoReport();
    ASSERT_EQ(m_lib->numfaces, static_cast<int>(file.size()));
    std::vector<int> order;
    for (int i = 1; i <= m_lib->numfaces; ++i)
        order.push_back(i);
    for (int i = m_lib->numfaces; i >= 1; --i)
        order.push_back(i);
    for (int i = 1; i <= m_lib->numfaces; ++i)
        order.push_back(1 + (i * 97) % m_lib->numfaces);
    for (const int i : order) {
        int maxi = -1, n = 0;
        const int* nodes = nullptr;
        ASSERT_EQ(vdm_FLUENTLib_Face(m_lib, i, &maxi, &n, &nodes), VIS_SHAPE_QUAD) << "face " << i;
        EXPECT_EQ(maxi, 0);
        ASSERT_EQ(std::vector<int>(nodes, nodes + n), file[static_cast<std::size_t>(i - 1)].nodes) << "face " << i;
    }
    int maxi = -1, n = -1;
    const int* nodes = nullptr;
    EXPECT_EQ(vdm_FLUENTLib_Face(m_lib, m_lib->numfaces + 1, &maxi, &n, &nodes), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(nodes, nullptr);
    const std::vector<int> walls = set(true, 3);
    ASSERT_EQ(walls.size(), 2 * boundary.size());
    for (std::size_t k = 0; k < boundary.size(); ++k) {
        EXPECT_EQ(walls[2 * k], boundary[k].c0);
        EXPECT_EQ(sorted(faceNodes(walls[2 * k], walls[2 * k + 1])), sorted(boundary[k].nodes)) << "face " << k;
    }
    for (int el = 1; el <= b.cells(); ++el)
        EXPECT_DOUBLE_EQ(measure(el), 1.0) << "element " << el;
}

// A mixed zone: a hexahedron and, from the same kind of faces, a polyhedron. The
// polyhedron's list is its faces' loops counter-clockwise seen from outside (each file face,
// whose normal points into the cell, reversed and closed), so it measures as the hexahedron.
TEST_F(FluentLibrary, MixedZoneWithAPolyhedronAndAPolygon)
{
    Block b;
    b.nx = 2;
    ASSERT_EQ(open(BlockCase(b, fluenttest::Double, 0, {4, 7}).bytes), 0);
    expectNoReport();
    EXPECT_EQ(topology(1)[0], VIS_SHAPE_HEX);
    EXPECT_EQ(topology(2), (std::vector<int>{VIS_SHAPE_POLYHEDRON, 30, 12, 6}));
    EXPECT_DOUBLE_EQ(measure(1), 1.0);
    EXPECT_DOUBLE_EQ(measure(2), 1.0);
    const std::vector<int> stream = elemNodes(2);
    // The polyhedron's first face is the interior face (c1 cell 1, c0 cell 2): given into cell 2.
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    std::vector<int> loop(interior[0].nodes.rbegin(), interior[0].nodes.rend());
    loop.push_back(loop[0]);
    EXPECT_EQ(std::vector<int>(stream.begin(), stream.begin() + 5), loop);
    EXPECT_EQ(faceNodes(2, 1), loop);

    // In 2-D a polyhedral cell of a mixed zone is a polygon: its closed loop, counter-clockwise.
    ASSERT_EQ(open(QuadCase(fluenttest::Text, 0, {0, 3}).bytes), 0);
    expectNoReport();
    EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_POLYGON, 5, 4, 1}));
    EXPECT_EQ(elemNodes(1), (std::vector<int>{2, 5, 4, 1, 2}));
    EXPECT_DOUBLE_EQ(measure(1), 1.0);
    EXPECT_EQ(topology(2)[0], VIS_SHAPE_QUAD);
    EXPECT_EQ(set(true, 6), (std::vector<int>{1, 3})); // the inlet edge on the polygon
}

// A dead zone before the active cells: element indices differ from cell numbers, and
// every lookup by cell number still finds its element.
TEST_F(FluentLibrary, DeadZoneBeforeTheActiveCells)
{
    Block b;
    b.nx = 3;
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    Case c;
    c.comment("fluent test");
    c.dimension(3);
    c.declare(10, b.nodes());
    c.declare(12, 3);
    c.declare(13, static_cast<int>(interior.size() + boundary.size()));
    c.nodes(1, 1, 3, b.xyz(), fluenttest::Text);
    c.cells(8, 1, 1, 32, 4, fluenttest::Text);
    c.cells(2, 2, 3, 1, 4, fluenttest::Text);
    c.faces(3, 1, 2, 4, interior, fluenttest::Text);
    c.faces(4, static_cast<int>(interior.size()) + 1, 3, 4, boundary, fluenttest::Text);
    ASSERT_EQ(open(c.bytes), 0);
    expectNoReport();
    ASSERT_EQ(entities(4), 2);
    EXPECT_EQ(elemAssoc(10, 1), 2);
    EXPECT_EQ(elemAssoc(10, 2), 3);
    for (int e = 1; e <= 2; ++e)
        EXPECT_DOUBLE_EQ(measure(e), 1.0);
    EXPECT_EQ(set(false, 2), (std::vector<int>{1, 2}));
    EXPECT_TRUE(set(false, 8).empty());
    // Wall faces of the dead cell are left out; those of cells 2 and 3 name elements 1 and 2.
    const std::vector<int> walls = set(true, 4);
    int onDead = 0;
    for (const Face& f : boundary)
        onDead += f.c0 == 1 ? 1 : 0;
    ASSERT_EQ(walls.size(), 2 * (boundary.size() - onDead));
    std::size_t k = 0;
    for (const Face& f : boundary) {
        if (f.c0 == 1)
            continue;
        EXPECT_EQ(walls[k], f.c0 - 1);
        EXPECT_EQ(sorted(faceNodes(walls[k], walls[k + 1])), sorted(f.nodes));
        k += 2;
    }
}

// A refined 2-D cell pair beside a coarse cell: the coarse cell takes its parent edge, the
// fine cells their child edges.
TEST_F(FluentLibrary, FaceTreeChildrenOnlyOnTheirFineCells)
{
    Case c;
    c.comment("fluent test");
    c.dimension(2);
    c.declare(10, 8);
    c.declare(12, 3);
    c.declare(13, 11);
    c.nodes(1, 1, 2, {0, 0, 1, 0, 2, 0, 0, 2, 1, 2, 2, 2, 1, 1, 2, 1}, fluenttest::Text);
    c.cells(2, 1, 3, 1, 3, fluenttest::Text);
    // Children 2-7 and 7-5 of the parent edge 2-5 (face 4); the edge between the fine cells.
    c.faces(3, 1, 2, 2, {{{2, 7}, 1, 2}, {{7, 5}, 1, 3}, {{7, 8}, 3, 2}}, fluenttest::Text);
    c.faces(4, 4, 31, 2, {{{2, 5}, 1, 0}}, fluenttest::Text);
    c.faces(5, 5, 3, 2,
            {{{1, 2}, 1, 0}, {{5, 4}, 1, 0}, {{4, 1}, 1, 0}, {{2, 3}, 2, 0}, {{3, 8}, 2, 0}, {{8, 6}, 3, 0},
             {{6, 5}, 3, 0}},
            fluenttest::Text);
    c.raw("(59 (4 4 0 0)(\n2 1 2))\n");
    ASSERT_EQ(open(c.bytes), 0);
    expectNoReport();
    EXPECT_EQ(sorted(elemNodes(1)), (std::set<int>{1, 2, 4, 5}));
    EXPECT_EQ(sorted(elemNodes(2)), (std::set<int>{2, 3, 7, 8}));
    EXPECT_EQ(sorted(elemNodes(3)), (std::set<int>{5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(measure(1), 2.0);
    EXPECT_DOUBLE_EQ(measure(2), 1.0);
    EXPECT_DOUBLE_EQ(measure(3), 1.0);
    EXPECT_TRUE(set(true, 4).empty()); // a parent zone has no set
}

// Of a face pair the first face is left out: the polyhedron below the pair has five faces,
// the hexahedron above keeps its own copy of the shared face.
TEST_F(FluentLibrary, FacePairsLeaveTheirFirstFaceOut)
{
    Block b;
    b.nz = 2;
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    ASSERT_EQ(interior.size(), 1u);
    const Face& shared = interior[0]; // c0 the cell above (2), c1 the cell below (1)
    std::vector<Face> faces = boundary;
    faces.push_back({std::vector<int>(shared.nodes.rbegin(), shared.nodes.rend()), 1, 0}); // into cell 1
    faces.push_back({shared.nodes, 2, 0});
    const int n = static_cast<int>(faces.size());
    Case c;
    c.comment("fluent test");
    c.machine();
    c.dimension(3);
    c.declare(10, b.nodes());
    c.declare(12, 2);
    c.declare(13, n);
    c.nodes(1, 1, 3, b.xyz(), fluenttest::Double);
    c.cells(2, 1, 2, 1, 0, fluenttest::Double, {7, 4});
    c.faces(3, 1, 3, 4, faces, fluenttest::Double);
    // One pair: the face into cell 1 and its partner; the ids are hexadecimal in a text body.
    char pairs[64];
    std::snprintf(pairs, sizeof pairs, "(62 (1 1 1)(\n%x %x))\n", n - 1, n);
    c.raw(pairs);
    ASSERT_EQ(open(c.bytes), 0);
    expectNoReport();
    EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_POLYHEDRON, 25, 12, 5}));
    EXPECT_EQ(topology(2)[0], VIS_SHAPE_HEX);
    EXPECT_DOUBLE_EQ(measure(2), 1.0);
}

TEST_F(FluentLibrary, BoundaryFacesAsElements)
{
    ASSERT_EQ(open(QuadCase(fluenttest::Text).bytes, VDM_FLUENTLIB_OPT_BOUNDARY), 0);
    expectNoReport();
    ASSERT_EQ(entities(4), 8); // two cells and six boundary edges; the interior edge is none
    // Face 2 (1-2, cell 1 on its left) reversed: its normal out of the domain.
    EXPECT_EQ(topology(3)[0], VIS_SHAPE_LINE);
    EXPECT_EQ(elemNodes(3), (std::vector<int>{2, 1}));
    EXPECT_EQ(elemAssoc(0, 3), 14);
    EXPECT_EQ(elemAssoc(17, 3), 2);
    EXPECT_EQ(elemAssoc(10, 3), 2 + 2);
    EXPECT_EQ(elemAssoc(3, 3), 5);
    EXPECT_EQ(elemAssoc(12, 3), 3);
    EXPECT_EQ(elemAssoc(25, 3), 2);
    EXPECT_EQ(elemAssoc(12, 7), 10); // the velocity inlet
    EXPECT_EQ(elemAssoc(12, 8), 47); // the pressure outlet
    int id = 0;
    vis_IdTranGetId(m_lib->elemids, 8, &id);
    EXPECT_EQ(id, 7);
    // An unnamed zone of a type beyond the table.
    ASSERT_EQ(open(QuadCase(fluenttest::Text, 3, {}, 9, 40).bytes), 0);
    std::string name;
    EXPECT_EQ(set(true, 9, &name), (std::vector<int>{2, 3}));
    EXPECT_EQ(name, "zone-9");
}

// Faces of a zone type from 1000 on give their cells nothing: without its outlet edge the
// right quadrilateral does not close.
TEST_F(FluentLibrary, FacesOfTypesFrom1000GiveTheirCellsNothing)
{
    EXPECT_NE(open(QuadCase(fluenttest::Text, 3, {}, 7, 1003).bytes, VDM_FLUENTLIB_OPT_BOUNDARY), 0);
    expectFirstReport("vdm_FLUENTLib_Open", SYS_ERROR_FORMAT, "Faces do not close cell= 2");
    ASSERT_EQ(open(QuadCase(fluenttest::Text, 3, {}, 7, 999).bytes, VDM_FLUENTLIB_OPT_BOUNDARY), 0);
    expectNoReport();
    EXPECT_EQ(entities(4), 8);
}

TEST_F(FluentLibrary, SettingsUnitsMaterialsAndConditions)
{
    Block b;
    b.nx = 2;
    Case c = BlockCase(b, fluenttest::Text);
    c.raw("(37 (\n(time-step 0)\n(flow-time 2.5)\n(case-file-units \"cgs\")\n(delta-time-sampled 0.25)\n"
          "(reference-pressure 101325)\n(other (a b))\n"
          "(materials ((air fluid (chemical-formula . #f) (density (constant . 1.225) (compressible-liquid 1 2)) "
          "(viscosity (constant . 1.8e-05)) (specific-heat (polynomial 1 2) (constant . 1006.43)) "
          "(molecular-weight (constant . 28.96))) "
          "(mixture-template mixture (species (names h2o o2)) (density (constant . 3)))))\n"
          "(domains (((1 phase-1 phase-1) (children)) ((2 phase-2 phase-2) (children)) ((3 geom-domain mixture))))\n"
          "))\n");
    c.zone(1, "fluid", "block", " (material . air)\n (fixes (k (constant . 1.5)) (t . 300) (u (profile \"\" \"\")))\n"
                              " (source-terms (mass) (energy (constant . 2)))\n (material . other)\n");
    c.zone(3, "velocity-inlet", "inlet",
           " (vmag (profile \"\" \"\") (constant . 40))\n (t . 300)\n (p (constant . 5))\n (u (constant . 9))\n");
    c.zone(2, "interior", "inside");
    ASSERT_EQ(open(c.bytes), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->timestep, 1);
    EXPECT_FLOAT_EQ(m_lib->flowtime, 2.5f);
    ASSERT_NE(m_lib->units, nullptr);
    int code = 0;
    vis_UnitsGetBase(m_lib->units, VIS_UNITS_LENGTH, &code);
    EXPECT_EQ(code, 2);
    vis_UnitsGetBase(m_lib->units, VIS_UNITS_MASS, &code);
    EXPECT_EQ(code, 102);
    EXPECT_GE(datasetIndex("UNITS.TYPE.T"), 0);
    // Materials: the air's constant values in their slots; nothing of the mixture template.
    EXPECT_EQ(m_lib->nummprops, 2);
    void* p = nullptr;
    vsy_HashTableLookup(m_lib->mprops, 1, &p);
    ASSERT_NE(p, nullptr);
    auto* air = static_cast<vis_MProp*>(p);
    char name[81] = {};
    vis_MPropGetName(air, name);
    EXPECT_STREQ(name, "air");
    double v = 0;
    vis_MPropValueDouble(air, 0, &v);
    EXPECT_DOUBLE_EQ(v, 1.225);
    vis_MPropValueDouble(air, 33, &v);
    EXPECT_DOUBLE_EQ(v, 1.8e-05);
    vis_MPropValueDouble(air, 20, &v);
    EXPECT_DOUBLE_EQ(v, 1006.43);
    vsy_HashTableLookup(m_lib->mprops, 2, &p);
    ASSERT_NE(p, nullptr);
    int count = -1, types[39];
    vis_MPropValueList(static_cast<vis_MProp*>(p), &count, types);
    EXPECT_EQ(count, 0);
    // The fluid zone's property: its material and its constant fixes and source terms.
    vsy_HashTableLookup(m_lib->eprops, 1, &p);
    ASSERT_NE(p, nullptr);
    auto* prop = static_cast<vis_EProp*>(p);
    int mid = 0;
    vis_EPropValueInteger(prop, 0, &mid);
    EXPECT_EQ(mid, 1);
    vis_UProp* uprop = prop->user.uprop;
    ASSERT_NE(uprop, nullptr);
    ASSERT_EQ(uprop->num, 3);
    EXPECT_STREQ(uprop->values[0].name, "fixes_k");
    EXPECT_STREQ(uprop->values[1].name, "fixes_t");
    EXPECT_STREQ(uprop->values[2].name, "source-terms_energy");
    vis_UPropValueDouble(uprop, 2, &v);
    EXPECT_DOUBLE_EQ(v, 300);
    for (int e = 1; e <= 2; ++e) {
        EXPECT_EQ(elemAssoc(1, e), 1);
        EXPECT_EQ(elemAssoc(2, e), 1);
    }
    // The inlet's constant values on its face set.
    p = nullptr;
    vsy_HashTableLookup(m_lib->facesets, 3, &p);
    ASSERT_NE(p, nullptr);
    vis_UProp* values = nullptr;
    vis_IdTranGetUProp(static_cast<vis_IdTran*>(p), &values);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->num, 3);
    const char* expected[] = {"vmag", "t", "p"};
    const double numbers[] = {40, 300, 5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_STREQ(values->values[k].name, expected[k]);
        vis_UPropValueDouble(values, k + 1, &v);
        EXPECT_DOUBLE_EQ(v, numbers[k]);
    }
    std::string setname;
    set(true, 3, &setname);
    EXPECT_EQ(setname, "inlet");
    // Global values, the phase map and the zones' names as part names.
    int number = 0;
    vsy_IntVecGet(m_lib->phases, 2, &number);
    EXPECT_EQ(number, 2);
    vsy_IntVecGet(m_lib->phases, 1, &number);
    EXPECT_EQ(number, 1);
    char text[81] = {};
    vis_GPropValueString(m_lib->gprop, 5, text);
    EXPECT_STREQ(text, "Fluent");
    vis_GPropValueString(m_lib->gprop, 6, text);
    EXPECT_STREQ(text, "fluent23.2.0");
    vis_ConnectPartName(connect(), 1, text);
    EXPECT_STREQ(text, "block");
    vis_ConnectPartName(connect(), 2, text);
    EXPECT_STREQ(text, "inside");
    // The library manager loads the model with its element set and properties.
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    vsy_HashTable* sets = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &sets);
    int loaded = 0;
    if (sets)
        vsy_HashTableCount(sets, &loaded);
    EXPECT_EQ(loaded, 1);
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
}

// Faces and sections whose numbers pass their declarations, and other bad input: a clear
// report and no model.
TEST_F(FluentLibrary, HostileFilesAreRefused)
{
    Block b;
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    auto base = [&](int cells, int faces, int nodes) {
        Case c;
        c.comment("fluent test");
        c.dimension(3);
        c.declare(10, nodes);
        c.declare(12, cells);
        c.declare(13, faces);
        return c;
    };
    auto withFaces = [&](std::vector<Face> faces, int facetype = 4, int cells = 1) {
        Case c = base(cells, static_cast<int>(faces.size()), 8);
        c.nodes(1, 1, 3, b.xyz(), fluenttest::Text);
        c.cells(2, 1, cells, 1, 4, fluenttest::Text);
        c.faces(3, 1, 3, facetype, faces, fluenttest::Text);
        return c.bytes;
    };
    std::vector<Face> bigFace = boundary;
    bigFace[2].nodes.assign(1025, 1);
    std::vector<Face> farCell = boundary;
    farCell[2].c1 = 2;
    std::vector<Face> farNode = boundary;
    farNode[1].nodes[3] = 9;
    std::vector<Face> fiveFaces(boundary.begin(), boundary.end() - 1);
    std::string beyondFaces = base(1, 3, 8).bytes;
    beyondFaces += "(13 (3 2 4 3 4)(\n1 2 3 4 1 0\n))\n";
    std::string beyondNodes = base(1, 6, 4).bytes;
    beyondNodes += "(10 (1 1 8 1 3)(\n";
    for (int i = 0; i < 8; ++i)
        beyondNodes += "0 0 0\n";
    beyondNodes += "))\n";
    std::string beyondCells = base(1, 6, 8).bytes + "(12 (2 1 2 1 4))\n";
    std::string tooMany = base(1000000, 6, 8).bytes;
    fluenttest::Case hugeZone;
    hugeZone.comment("fluent test");
    hugeZone.raw("(2012 (2 1 7fffffff 1 0)\n(");
    fluenttest::Case cut;
    cut.comment("fluent test");
    cut.declare(13, 6);
    cut.raw("(2013 (3 1 6 3 4)\n(");
    for (int w : {1, 2, 3, 4, 1})
        cut.word(w);
    // Node 9 is declared but never given: the face naming it passes the first pass and is
    // refused when the cells are built from their faces.
    Case unreadNode = base(1, 6, 9);
    unreadNode.nodes(1, 1, 3, b.xyz(), fluenttest::Text);
    unreadNode.cells(2, 1, 1, 1, 4, fluenttest::Text);
    unreadNode.faces(3, 1, 3, 4, farNode, fluenttest::Text);
    Case noCells = base(1, 6, 8);
    noCells.nodes(1, 1, 3, b.xyz(), fluenttest::Text);
    const struct
    {
        const char* what;
        std::string bytes;
        int code;
        std::string detail;
    } cases[] = {
        {"a face of 1025 nodes", withFaces(bigFace, 0), SYS_ERROR_FORMAT, "Bad grid or cell for face= 3"},
        {"a cell beyond the declared cells", withFaces(farCell), SYS_ERROR_FORMAT, "Bad grid or cell for face= 3"},
        {"a node beyond the declared nodes", withFaces(farNode), SYS_ERROR_FORMAT, "Bad grid or cell for face= 2"},
        {"faces beyond the declared faces", beyondFaces, SYS_ERROR_FORMAT, "Bad grid or cell for face= 2"},
        {"a face naming a node the file does not give", unreadNode.bytes, SYS_ERROR_FORMAT,
         "Bad grid or cell for face= 2"},
        {"nodes beyond the declared nodes", beyondNodes, SYS_ERROR_FORMAT, "Bad nodes of zone= 1"},
        {"cells beyond the declared cells", beyondCells, SYS_ERROR_FORMAT, "Bad cells of zone= 2"},
        {"more cells declared than the file can hold", tooMany, SYS_ERROR_FORMAT, "Bad number of cells= 1000000"},
        {"a binary face section cut short", cut.bytes, SYS_ERROR_FORMAT, "IO error"},
        {"a mixed binary cell zone beyond the file", hugeZone.bytes, SYS_ERROR_FORMAT, "Bad cells of zone= 2"},
        {"a cell without faces", withFaces(boundary, 4, 2), SYS_ERROR_FORMAT, "No faces for cell= 2"},
        {"faces that do not close their cell", withFaces(fiveFaces), SYS_ERROR_FORMAT, "Faces do not close cell= 1"},
        {"nodes and no cells", noCells.bytes, SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"a dimension other than 2 and 3", "(0 \"x\")\n(2 5)\n", SYS_ERROR_FORMAT, "Bad dimension= 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open(c.bytes), c.code);
        expectFirstReport("vdm_FLUENTLib_Open", c.code, c.detail);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
    // A cell type beyond the table in a cell that has faces.
    std::string badType = withFaces(boundary);
    badType.replace(badType.find("(12 (2 1 1 1 4))"), 16, "(12 (2 1 1 1 9))");
    EXPECT_EQ(open(badType), SYS_ERROR_FORMAT);
    expectFirstReport("vdm_FLUENTLib_Open", SYS_ERROR_FORMAT, "Bad cell type= 9");
    vdm_DataFunClose(m_df);
    // 1024 nodes are accepted (a polygon face on no cell).
    Case big = base(1, 7, 1024);
    std::vector<double> xyz(3 * 1024, 0.0);
    std::vector<Face> faces = boundary;
    faces.push_back({{}, 0, 0});
    for (int i = 1; i <= 1024; ++i) {
        faces.back().nodes.push_back(i);
        xyz[3 * (i - 1)] = i;
    }
    for (int i = 0; i < 24; ++i)
        xyz[static_cast<std::size_t>(i)] = b.xyz()[static_cast<std::size_t>(i)];
    big.nodes(1, 1, 3, xyz, fluenttest::Double);
    big.cells(2, 1, 1, 1, 4, fluenttest::Double);
    big.faces(3, 1, 3, 0, faces, fluenttest::Double);
    EXPECT_EQ(open(big.bytes), 0);
    expectNoReport();
    EXPECT_EQ(entities(4), 1);
}

// Whatever allocation fails, the open ends with an error and Close and End free all it made.
TEST_F(FluentLibrary, EveryAllocationFailureEndsCleanly)
{
    Block b;
    b.nx = 2;
    Case c = BlockCase(b, fluenttest::Double, 0, {4, 7});
    c.zone(1, "fluid", "block", " (material . air)\n");
    c.zone(3, "velocity-inlet", "inlet", " (t . 300)\n");
    ASSERT_TRUE(KitTestWriteFile(path("a.cas"), c.bytes));
    const std::string file = path("a.cas");
    const auto run = [&] { fluenttest::ReadEverything(file, VDM_FLUENTLIB_OPT_BOUNDARY); };
    EXPECT_TRUE(forEachAllocationFailure(run));
    EXPECT_TRUE(forEachAllocationFailure(run, {}, true));
    clearReports();
}

// A data file appended to a case: a member of the multiplexer that gets the case's model and
// keeps its file closed between reads; its grid and dimension must be the case's.
TEST_F(FluentLibrary, AppendedDataFilesAreMembers)
{
    Block b;
    b.nx = 2;
    ASSERT_EQ(open(BlockCase(b, fluenttest::Double).bytes), 0);
    vdm_FLUENTLibPlexRegister();
    ASSERT_TRUE(KitTestWriteFile(path("a.dat"), "(0 \"fluent data\")\n(2 3)\n(33 (2 11 12))\n(10 (0 1 c 0 3))\n"));
    vdm_DataFunAppend(m_df, path("a.dat").c_str(), VDM_FLUENTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    ASSERT_NE(m_lib->plex, nullptr);
    EXPECT_EQ(m_lib->plex->param1, 1);
    void* object = nullptr;
    vsy_ListGet(m_lib->plex->members, 0, &object);
    ASSERT_NE(object, nullptr);
    auto* member = static_cast<vdm_FLUENTLib*>(static_cast<vdm_PlexMember*>(object)->library);
    EXPECT_EQ(member->master, m_lib);
    EXPECT_EQ(member->connect, connect());
    EXPECT_EQ(member->openstate, VDM_FLUENTLIB_STATE_OPENING);
    ASSERT_NE(member->io, nullptr);
    EXPECT_EQ(member->io->file, nullptr); // released after its open
    vdm_FLUENTLibReopenFile(member);
    EXPECT_NE(member->io->file, nullptr);
    vdm_FLUENTLibReleaseFile(member);
    EXPECT_EQ(member->io->file, nullptr);
    // The member finds the cells' elements in its case's map rather than a copy of it.
    EXPECT_EQ(member->membercells, nullptr);
    ASSERT_NE(m_lib->cellelem, nullptr);
    EXPECT_EQ(m_lib->cellelem[2], 2);
    EXPECT_EQ(member->phases, m_lib->phases);

    for (const auto& bad : {std::pair<std::string, std::string>{"(33 (2 11 13))\n", "Incompatible grid size"},
                            {"(2 2)\n", "Incompatible dimensions"}}) {
        ASSERT_TRUE(KitTestWriteFile(path("b.dat"), "(0 \"fluent data\")\n" + bad.first));
        vdm_DataFunAppend(m_df, path("b.dat").c_str(), VDM_FLUENTLIB_TYPE);
        EXPECT_NE(vdm_DataFunError(m_df), 0);
        expectFirstReport("vdm_FLUENTLib_Open", SYS_ERROR_OPERATION, bad.second);
    }
    vdm_PlexRegister(VDM_PLEX_FLUENT, nullptr);
}

} // namespace

} // namespace fluent_library_test
