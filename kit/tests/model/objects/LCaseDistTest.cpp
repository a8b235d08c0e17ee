// Face, edge and element loads of load cases, over the tests' mesh and over a connectivity.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestSupport.h"

namespace l_case_dist_test {

namespace {

// Entity and load type numbers as the calls take them. The reads below show one value per node for
// PRES and HEAT, two for HCNV and three for TRAC and BODY; for example, a traction face of four
// nodes holds 12 values.
enum { EDGE = 2, FACE = 3, PRES = 2, TRAC = 1, HCNV = 6, BODY = 1, HEAT = 2 };

// Each test gets two cases. other stays without a grid function where a test needs a bare case,
// and both cases are ended in TearDown.
class KitLCaseDistTest : public KitTest
{
protected:
    void TearDown() override
    {
        vis_LCaseEnd(lc);
        vis_LCaseEnd(other);
        KitTest::TearDown();
    }
    // Prefills with -1 so entries the call leaves alone stand out. Layout 0 gives face or edge
    // order and layout 1 element order; n must cover what the call writes.
    static std::vector<double> dist(vis_LCase* c, int enttype, int element, int no, int type, int layout, int n)
    {
        std::vector<double> v(n, -1.0);
        vis_LCaseDistdv(c, enttype, element, no, type, layout, v.data());
        return v;
    }
    static std::vector<double> elem(vis_LCase* c, int element, int type, int n)
    {
        std::vector<double> v(n, -1.0);
        vis_LCaseElemdv(c, element, type, v.data());
        return v;
    }
    // Walks the loaded elements of one entity and load type until the iterator yields 0; the tests
    // see them in ascending element order, whatever order they were set in.
    static std::vector<int> distElements(vis_LCase* c, int enttype, int type)
    {
        std::vector<int> out;
        vis_LCaseDistInitIter(c, enttype, type);
        int e = -1;
        for (vis_LCaseDistNextIter(c, enttype, type, &e); e != 0; vis_LCaseDistNextIter(c, enttype, type, &e))
            out.push_back(e);
        return out;
    }
    static std::vector<int> elemElements(vis_LCase* c, int type)
    {
        std::vector<int> out;
        vis_LCaseElemInitIter(c, type);
        int e = -1;
        for (vis_LCaseElemNextIter(c, type, &e); e != 0; vis_LCaseElemNextIter(c, type, &e))
            out.push_back(e);
        return out;
    }
    // Bit no - 1 stands for face or edge no: face 2 gives 2, and edge 12 gives 1 << 11.
    static int mask(vis_LCase* c, int enttype, int element, int type)
    {
        int m = -1;
        vis_LCaseDistFlag(c, enttype, element, type, &m);
        return m;
    }
    // Returns the load types present on one face or edge, in ascending order.
    static std::vector<int> distTypes(vis_LCase* c, int enttype, int element, int no)
    {
        int count = -1, types[10];
        vis_LCaseDistType(c, enttype, element, no, &count, types);
        return std::vector<int>(types, types + count);
    }
    // Gives the number of loaded faces or edges and their total value count, which is values per
    // node times nodes.
    static std::pair<int, std::int64_t> distNum(vis_LCase* c, int enttype, int type)
    {
        int count = -1;
        std::int64_t values = -1;
        vis_LCaseDistNum(c, enttype, type, &count, &values);
        return {count, values};
    }
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCase* other = vis_LCaseBegin();
};

// The linear hexahedron on nodes 1..8 as its own connectivity.
vis_Connect* HexConnect()
{
    // Eight nodes and one element, so element 1 matches the mesh's hexahedron; the pressure test
    // fills a grid function from it.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 8, 1);
    const int nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, nodes);
    return c;
}

// Pressure on face 2 of a linear hexahedron (its local nodes 4 5 6 7): four numbers in face
// order, eight in element order; through the tests' mesh and through a connectivity.
TEST_F(KitLCaseDistTest, PressureOnAHexahedronFaceInBothLayouts)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_Connect* connect = HexConnect();
    vis_GridFun* table = vis_GridFunBegin();
    vis_ConnectGridFun(connect, table);
    // Both grid functions must give the same answers.
    for (vis_GridFun* g : {mesh.gridFun(), table}) {
        vis_LCase* c = vis_LCaseBegin();
        vis_LCaseSetObject(c, VIS_OBJ_GRIDFUN, g);
        void* got = nullptr;
        // Get returns the very pointer Set was given.
        vis_LCaseGetObject(c, VIS_OBJ_GRIDFUN, &got);
        EXPECT_EQ(got, g);
        const double p[4] = {1, 1, 1, 1};
        vis_LCaseSetDistdv(c, FACE, 1, 2, PRES, p);
        EXPECT_EQ(dist(c, FACE, 1, 2, PRES, 0, 4), std::vector<double>({1, 1, 1, 1}));
        // Element order places the four face values at local nodes 4 to 7 and zeros elsewhere.
        EXPECT_EQ(dist(c, FACE, 1, 2, PRES, 1, 8), std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1}));
        EXPECT_EQ(mask(c, FACE, 1, PRES), 2);
        EXPECT_EQ(distTypes(c, FACE, 1, 2), std::vector<int>({PRES}));
        // Distinct values land at their own nodes; another face stays zero.
        const double q[4] = {1, 2, 3, 4};
        vis_LCaseSetDistdv(c, FACE, 1, 2, PRES, q);
        EXPECT_EQ(dist(c, FACE, 1, 2, PRES, 1, 8), std::vector<double>({0, 0, 0, 0, 1, 2, 3, 4}));
        EXPECT_EQ(dist(c, FACE, 1, 1, PRES, 1, 8), std::vector<double>(8, 0.0));
        // Face 3 (local 0 1 5 4) in single precision, traction of three values per node.
        std::vector<float> t(12);
        std::iota(t.begin(), t.end(), 1.0f);
        // Three values per node in face order 0 1 5 4: local 0 gets 1 2 3, local 1 gets 4 5 6,
        // local 5 gets 7 8 9 and local 4 gets 10 11 12. This is why element order shows 10 11 12
        // before 7 8 9.
        vis_LCaseSetDist(c, FACE, 1, 3, TRAC, t.data());
        std::vector<float> f(24, -1.0f);
        vis_LCaseDist(c, FACE, 1, 3, TRAC, 1, f.data());
        EXPECT_EQ(f, std::vector<float>({1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 10, 11, 12, 7, 8, 9, 0, 0, 0, 0, 0, 0}));
        // Edge 5 (local 4 5) of the hexahedron.
        const double e[2] = {5, 6};
        vis_LCaseSetDistdv(c, EDGE, 1, 5, PRES, e);
        EXPECT_EQ(dist(c, EDGE, 1, 5, PRES, 1, 8), std::vector<double>({0, 0, 0, 0, 5, 6, 0, 0}));
        // Edge 5 sets bit 4, giving 16; the traction on face 3 sets bit 2, giving 4.
        EXPECT_EQ(mask(c, EDGE, 1, PRES), 16);
        EXPECT_EQ(mask(c, FACE, 1, TRAC), 4);
        expectNoReport();
        vis_LCaseEnd(c);
    }
    vis_GridFunEnd(table);
    vis_ConnectEnd(connect);
}

// Corner values spread by the midside fill: on an 8-node quadrilateral face the midside
// nodes take the mean of their corners, on a 3-node edge the middle one too.
TEST_F(KitLCaseDistTest, CornerValuesAreSpreadToMidsideNodes)
{
    KitTestMesh mesh(20);
    mesh.add(VIS_SHAPE_QUAD, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<int> hex20(20);
    std::iota(hex20.begin(), hex20.end(), 1);
    mesh.add(VIS_SHAPE_HEX, 3, hex20);
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    const double corners[4] = {1, 2, 3, 4};
    // The midsides take (1+2)/2 = 1.5, (2+3)/2 = 2.5, (3+4)/2 = 3.5 and (4+1)/2 = 2.5.
    vis_LCaseAddDistCorndv(lc, FACE, 1, 1, PRES, corners);
    EXPECT_EQ(dist(lc, FACE, 1, 1, PRES, 0, 8), std::vector<double>({1, 2, 3, 4, 1.5, 2.5, 3.5, 2.5}));
    const double ends[2] = {1, 3};
    // The middle node of the 3-node edge becomes (1+3)/2 = 2 and is listed between the ends.
    vis_LCaseAddDistCorndv(lc, EDGE, 1, 2, PRES, ends);
    EXPECT_EQ(dist(lc, EDGE, 1, 2, PRES, 0, 3), std::vector<double>({1, 2, 3}));
    // Face 3 of the 20-node hexahedron has the local nodes 0 1 5 4 8 17 12 16.
    vis_LCaseAddDistCorndv(lc, FACE, 2, 3, PRES, corners);
    std::vector<double> expected(20, 0.0);
    const int local[8] = {0, 1, 5, 4, 8, 17, 12, 16};
    const double spread[8] = {1, 2, 3, 4, 1.5, 2.5, 3.5, 2.5};
    for (int k = 0; k < 8; ++k)
        expected[local[k]] = spread[k];
    EXPECT_EQ(dist(lc, FACE, 2, 3, PRES, 1, 20), expected);
    // Pairs in mode 5 spread part by part, and the factor applies.
    vis_LCaseSetComplexMode(lc, 5);
    vis_LCaseSetParamd(lc, 1, 2.0);
    const double pairs[8] = {0, 10, 2, 30, 4, 50, 6, 70};
    // Two corners of two values, each given as real and imaginary parts. The factor 2 gives 0 20 4
    // 60 and 8 100 12 140 at the ends, and the middle node takes their means, 4 60 8 100.
    vis_LCaseAddDistCorndv(lc, EDGE, 1, 3, HCNV, pairs);
    EXPECT_EQ(dist(lc, EDGE, 1, 3, HCNV, 0, 12),
              std::vector<double>({0, 20, 4, 60, 4, 60, 8, 100, 8, 100, 12, 140}));
    expectNoReport();
}

TEST_F(KitLCaseDistTest, CentreValuesGoToEveryNode)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    // The factor 2 scales each added value, so two additions of 3 give 3*2 + 3*2 = 12 at every
    // node.
    vis_LCaseSetParamd(lc, 1, 2.0);
    const double p[1] = {3};
    vis_LCaseAddDistCentdv(lc, FACE, 1, 4, PRES, p);
    vis_LCaseAddDistCentdv(lc, FACE, 1, 4, PRES, p);
    EXPECT_EQ(dist(lc, FACE, 1, 4, PRES, 0, 4), std::vector<double>(4, 12.0));
    const double t[3] = {1, 2, 3};
    vis_LCaseAddDistCentdv(lc, EDGE, 1, 1, TRAC, t);
    EXPECT_EQ(dist(lc, EDGE, 1, 1, TRAC, 0, 6), std::vector<double>({2, 4, 6, 2, 4, 6}));
    // Per-node additions.
    const double add[4] = {1, 2, 3, 4};
    // The factor applies here as well: 12 + 2*1 = 14 up to 12 + 2*4 = 20.
    vis_LCaseAddDistdv(lc, FACE, 1, 4, PRES, add);
    EXPECT_EQ(dist(lc, FACE, 1, 4, PRES, 0, 4), std::vector<double>({14, 16, 18, 20}));
}

TEST_F(KitLCaseDistTest, ComplexPairsAndTableIds)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_QUAD, 0, {1, 2, 3, 4});
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    vis_LCaseSetComplexMode(lc, 5);
    const double pairs[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    // Mode 5 takes real and imaginary parts interleaved; mode 1 then reads the reals and mode 3
    // the imaginary parts.
    vis_LCaseSetDistdv(lc, FACE, 1, 1, PRES, pairs);
    EXPECT_EQ(dist(lc, FACE, 1, 1, PRES, 0, 8), std::vector<double>(pairs, pairs + 8));
    vis_LCaseSetComplexMode(lc, 1);
    EXPECT_EQ(dist(lc, FACE, 1, 1, PRES, 0, 4), std::vector<double>({1, 2, 3, 4}));
    vis_LCaseSetComplexMode(lc, 3);
    EXPECT_EQ(dist(lc, FACE, 1, 1, PRES, 1, 4), std::vector<double>({-1, -2, -3, -4}));
    // A mode-3 set replaces the imaginary parts only.
    const double imag[4] = {9, 9, 9, 9};
    vis_LCaseSetDistdv(lc, FACE, 1, 1, PRES, imag);
    vis_LCaseSetComplexMode(lc, 5);
    EXPECT_EQ(dist(lc, FACE, 1, 1, PRES, 0, 8), std::vector<double>({1, 9, 2, 9, 3, 9, 4, 9}));

    // Table ids: an unloaded face has none (its values read as zeros); one real and one
    // imaginary id per face; one counter per type for faces and edges.
    int tids[2] = {-1, -1};
    // Face 1 of element 2, the hexahedron, has no load yet, so reading and setting its table ids
    // are both reported.
    vis_LCaseDistTId(lc, FACE, 2, 1, PRES, tids);
    expectReport("vis_LCaseDistTId", SYS_ERROR_OPERATION, "");
    EXPECT_EQ(dist(lc, FACE, 2, 1, PRES, 0, 8), std::vector<double>(8, 0.0));
    vis_LCaseSetDistTId(lc, FACE, 2, 1, PRES, tids);
    expectReport("vis_LCaseSetDistTId", SYS_ERROR_OPERATION, "");
    const int set[2] = {7, 8};
    vis_LCaseSetDistTId(lc, FACE, 1, 1, PRES, set);
    // In mode 5 both ids come back; in mode 3 the first entry is the imaginary id, 8.
    vis_LCaseDistTId(lc, FACE, 1, 1, PRES, tids);
    EXPECT_EQ(std::vector<int>(tids, tids + 2), std::vector<int>({7, 8}));
    vis_LCaseSetComplexMode(lc, 3);
    vis_LCaseDistTId(lc, FACE, 1, 1, PRES, tids);
    EXPECT_EQ(tids[0], 8);
    const double edge[2] = {1, 1};
    vis_LCaseSetDistdv(lc, EDGE, 2, 7, PRES, edge);
    // Set twice in mode 3, which leaves the real id at 0, as the mode-1 read below shows.
    vis_LCaseSetDistTId(lc, EDGE, 2, 7, PRES, set);
    vis_LCaseSetDistTId(lc, EDGE, 2, 7, PRES, set);
    int count = 0;
    // Each successful set counts, faces and edges together and the repeat included: three calls
    // give 3, while the refused set on the unloaded face does not count.
    vis_LCaseDistNumTId(lc, PRES, &count);
    EXPECT_EQ(count, 3);
    vis_LCaseSetComplexMode(lc, 1);
    vis_LCaseDistTId(lc, EDGE, 2, 7, PRES, tids);
    EXPECT_EQ(tids[0], 0);

    // Element loads the same way.
    const double body[24] = {1, 2, 3};
    // Only the first node's three body values are non-zero; the other 21 of the 24 are zero.
    vis_LCaseSetElemdv(lc, 2, BODY, body);
    vis_LCaseElemTId(lc, 1, BODY, tids);
    expectReport("vis_LCaseElemTId", SYS_ERROR_OPERATION, "");
    vis_LCaseSetElemTId(lc, 2, BODY, set);
    // The repeated element set counts again, giving 2.
    vis_LCaseSetElemTId(lc, 2, BODY, set);
    vis_LCaseElemTId(lc, 2, BODY, tids);
    EXPECT_EQ(tids[0], 7);
    vis_LCaseElemNumTId(lc, BODY, &count);
    EXPECT_EQ(count, 2);
    std::vector<double> expected(24, 0.0);
    expected[0] = 1, expected[1] = 2, expected[2] = 3;
    EXPECT_EQ(elem(lc, 2, BODY, 24), expected);
    expectNoReport();
}

// One node with one value per node keeps its numbers in the record: setting the other part
// allocates nothing, and reading in mode 5 gives the pair.
TEST_F(KitLCaseDistTest, OneNodeOneValueLoadsHoldNoArrays)
{
    KitTestMesh mesh(2);
    mesh.add(VIS_SHAPE_POINT, 1, {1});
    mesh.add(VIS_SHAPE_LINE, 0, {1, 2});
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    const double q[2] = {5, 5};
    // Element 1 is a one-node point and element 2 a two-node line, each with one heat value per
    // node; q has more entries than the point uses.
    vis_LCaseSetElemdv(lc, 1, HEAT, q);
    vis_LCaseSetElemdv(lc, 2, HEAT, q);
    vis_LCaseSetComplexMode(lc, 3);
    const double imag[2] = {-2, -2};
    std::size_t before = allocationCount();
    // In mode 3 the point's imaginary value needs no new block, while the line's needs one.
    vis_LCaseSetElemdv(lc, 1, HEAT, imag);
    EXPECT_EQ(allocationCount(), before);
    vis_LCaseSetElemdv(lc, 2, HEAT, imag);
    EXPECT_EQ(allocationCount(), before + 1);
    vis_LCaseSetComplexMode(lc, 5);
    EXPECT_EQ(elem(lc, 1, HEAT, 2), std::vector<double>({5, -2}));
    EXPECT_EQ(elem(lc, 2, HEAT, 4), std::vector<double>({5, -2, 5, -2}));
    std::int64_t values = 0;
    int count = 0;
    // The value count is values per node times nodes, 1 + 2 = 3, however many parts are held.
    vis_LCaseElemNum(lc, HEAT, &count, &values);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values, 3);
}

TEST_F(KitLCaseDistTest, FailuresReportTheirTexts)
{
    // Element 1 is a hexahedron and element 2 a polyhedron of 2198 nodes; index 3 lies past the
    // two elements.
    KitTestMesh mesh(2300);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<int> many(2198);
    std::iota(many.begin(), many.end(), 1);
    mesh.add(VIS_SHAPE_POLYHEDRON, 2198, many);
    const double v[24] = {};
    double out[24];
    int tids[2] = {};
    // bare is the fixture's other case, which never gets a grid function in this test.
    vis_LCase* bare = other;
    struct Case
    {
        vis_LCase* on;
        const char* name;
        int code;
        std::string detail;
        std::function<void()> call;
    } cases[] = {
        // Without a grid function (the entity and load types are looked at first).
        {bare, "vis_LCaseSetDistdv", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseSetDistdv(bare, FACE, 1, 1, PRES, v); }},
        {bare, "vis_LCaseDistdv", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseDistdv(bare, EDGE, 1, 1, PRES, 1, out); }},
        {bare, "vis_LCaseAddDistCorndv", SYS_ERROR_ENUM, "type= 11",
         [&] { vis_LCaseAddDistCorndv(bare, FACE, 1, 1, 11, v); }},
        {bare, "vis_LCaseAddDistCentdv", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseAddDistCentdv(bare, FACE, 1, 1, PRES, v); }},
        {bare, "vis_LCaseSetDistTId", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseSetDistTId(bare, FACE, 1, 1, PRES, tids); }},
        {bare, "vis_LCaseSetElemdv", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseSetElemdv(bare, 1, BODY, v); }},
        {bare, "vis_LCaseElemdv", SYS_ERROR_ENUM, "type= 3", [&] { vis_LCaseElemdv(bare, 1, 3, out); }},
        {bare, "vis_LCaseElemTId", SYS_ERROR_NULLOBJECT, "GridFun object",
         [&] { vis_LCaseElemTId(bare, 1, HEAT, tids); }},
        // Over the mesh.
        {lc, "vis_LCaseSetDistdv", SYS_ERROR_ENUM, "enttype= 4", [&] { vis_LCaseSetDistdv(lc, 4, 1, 1, 11, v); }},
        {lc, "vis_LCaseSetDist", SYS_ERROR_ENUM, "type= 0", [&] { vis_LCaseSetDist(lc, FACE, 1, 1, 0, nullptr); }},
        {lc, "vis_LCaseDist", SYS_ERROR_VALUE, "index= 3", [&] { vis_LCaseDist(lc, FACE, 3, 1, PRES, 0, nullptr); }},
        {lc, "vis_LCaseAddDistdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_LCaseAddDistdv(lc, EDGE, 0, 1, PRES, v); }},
        {lc, "vis_LCaseSetDistdv", SYS_ERROR_VALUE, "no= 0", [&] { vis_LCaseSetDistdv(lc, FACE, 1, 0, PRES, v); }},
        {lc, "vis_LCaseSetDistdv", SYS_ERROR_VALUE, "no= 7", [&] { vis_LCaseSetDistdv(lc, FACE, 1, 7, PRES, v); }},
        {lc, "vis_LCaseDistdv", SYS_ERROR_VALUE, "no= 13", [&] { vis_LCaseDistdv(lc, EDGE, 1, 13, PRES, 0, out); }},
        {lc, "vis_LCaseDistTId", SYS_ERROR_VALUE, "no= 1", [&] { vis_LCaseDistTId(lc, FACE, 2, 1, PRES, tids); }},
        {lc, "vis_LCaseSetElemdv", SYS_ERROR_OPERATION, "index= 2 not volumetric",
         [&] { vis_LCaseSetElemdv(lc, 2, HEAT, v); }},
        {lc, "vis_LCaseAddElemdv", SYS_ERROR_OPERATION, "index= 2 not volumetric",
         [&] { vis_LCaseAddElemdv(lc, 2, BODY, v); }},
        {lc, "vis_LCaseElemdv", SYS_ERROR_VALUE, "index= 3", [&] { vis_LCaseElemdv(lc, 3, HEAT, out); }},
        {lc, "vis_LCaseSetElemTId", SYS_ERROR_ENUM, "type= 0", [&] { vis_LCaseSetElemTId(lc, 1, 0, tids); }},
        {lc, "vis_LCaseClearDist", SYS_ERROR_ENUM, "type= 11", [&] { vis_LCaseClearDist(lc, 11); }},
        {lc, "vis_LCaseClearElem", SYS_ERROR_ENUM, "type= 3", [&] { vis_LCaseClearElem(lc, 3); }},
    };
    // The lambdas capture by reference and run only in the loop, so the lc cases see the mesh
    // while bare still has none.
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    for (const Case& k : cases) {
        k.call();
        expectReport(k.name, k.code, k.detail.c_str());
        // Each failing call also leaves its code as the error of the case it ran on.
        EXPECT_EQ(vsy_ObjectError(k.on), k.code) << k.name;
    }
    // Nothing was stored, and the answers of the unchecked operations stay empty.
    int flag = -1, m = -1;
    // The calls from here on are not checked against any report; the final expectNoReport shows
    // they make none. The load flag stays 0 because nothing was stored.
    vis_LCaseLoadFlag(lc, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(mask(lc, 4, 1, PRES), 0);
    EXPECT_EQ(mask(lc, FACE, 1, 11), 0);
    // Neither call with an invalid type writes m.
    vis_LCaseDistMax(lc, 4, PRES, &m);
    vis_LCaseElemMax(lc, 3, &m);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(distElements(lc, FACE, 0), std::vector<int>());
    EXPECT_EQ(distNum(lc, 1, PRES), (std::pair<int, std::int64_t>(0, 0)));
    vis_LCaseElemFlag(lc, 1, 5, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(distTypes(lc, 5, 1, 1), std::vector<int>());
    // A 2197-node element is within the limit.
    KitTestMesh big(2197);
    std::vector<int> most(2197);
    std::iota(most.begin(), most.end(), 1);
    big.add(VIS_SHAPE_HEX, 13, most, 0, 13, 13);
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, big.gridFun());
    std::vector<double> heat(2197, 1.5);
    // 2197 heat values, one per node, go in and come back unchanged.
    vis_LCaseSetElemdv(lc, 1, HEAT, heat.data());
    EXPECT_EQ(elem(lc, 1, HEAT, 2197), heat);
    expectNoReport();
}

// An element of 40 triangular faces: the mask holds faces 1 to 32; a load beyond them is
// reported.
void FortyNumber(void*, int type, int* n) { *n = type == 4 ? 1 : 3; }
// Answers 40 for type 3, the FACE entity used below, and 3 for every other type.
void FortyElemNum(void*, int type, int, int* n) { *n = type == 3 ? 40 : 3; }
// Every element is a triangle with maxi and maxj at 0; no ElemCnn callback is set on this grid
// function.
void FortyElemTopo(void*, int, int, int, int* shape, int* maxi, int* maxj)
{
    *shape = VIS_SHAPE_TRI;
    *maxi = *maxj = 0;
}

TEST_F(KitLCaseDistTest, FacesBeyondTheMaskAreReported)
{
    vis_GridFun* g = vis_GridFunBegin();
    vis_GridFunSet(g, VIS_GRIDFUN_NUMBER, reinterpret_cast<vis_GridFunc>(&FortyNumber));
    vis_GridFunSet(g, VIS_GRIDFUN_ELEMNUM, reinterpret_cast<vis_GridFunc>(&FortyElemNum));
    vis_GridFunSet(g, VIS_GRIDFUN_ELEMTOPO, reinterpret_cast<vis_GridFunc>(&FortyElemTopo));
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, g);
    const double p[3] = {1, 2, 3};
    // Faces 3 and 32 fit the mask at bits 2 and 31; faces 35 and 40 are stored but have no bit.
    for (int no : {3, 32, 35, 40})
        vis_LCaseSetDistdv(lc, FACE, 1, no, PRES, p);
    EXPECT_EQ(dist(lc, FACE, 1, 40, PRES, 0, 3), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(static_cast<unsigned>(mask(lc, FACE, 1, PRES)), (1u << 2) | (1u << 31));
    // The mask read reports face 35, a loaded face the mask cannot hold.
    expectReport("vis_LCaseDistFlag", SYS_ERROR_VALUE, "no= 35");
    EXPECT_EQ(distTypes(lc, FACE, 1, 35), std::vector<int>({PRES}));
    // Element order needs the local node numbers, which this mesh cannot give.
    double out[3] = {-1, -1, -1};
    vis_LCaseDistdv(lc, FACE, 1, 3, PRES, 1, out);
    expectReport("vis_LCaseDistdv", SYS_ERROR_NULLOBJECT, "ElemCnn function");
    // The failed read still writes zeros over the -1 prefill.
    EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>({0, 0, 0}));
    vis_GridFunEnd(g);
}

TEST_F(KitLCaseDistTest, FlagsTypesMaximaIterationCountsAndClears)
{
    // Six hexahedra, plus an 8-node quadrilateral as element 7.
    KitTestMesh mesh(12);
    for (int e = 0; e < 6; ++e)
        mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_QUAD, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    // Only the first twelve entries are 1; an HCNV face of 8 nodes reads 16 entries, so its last
    // four are 0.
    const double v[24] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int e : {5, 2, 6})
        vis_LCaseSetDistdv(lc, FACE, e, 1, PRES, v);
    vis_LCaseSetDistdv(lc, FACE, 2, 6, PRES, v);
    vis_LCaseSetDistdv(lc, FACE, 2, 6, TRAC, v);
    vis_LCaseSetDistdv(lc, FACE, 7, 1, HCNV, v);
    vis_LCaseSetDistdv(lc, EDGE, 3, 12, PRES, v);
    vis_LCaseSetElemdv(lc, 4, BODY, v);
    vis_LCaseSetElemdv(lc, 1, BODY, v);
    vis_LCaseSetElemdv(lc, 1, HEAT, v);
    // Elements come back ascending, although set as 5, 2, 6.
    EXPECT_EQ(distElements(lc, FACE, PRES), std::vector<int>({2, 5, 6}));
    EXPECT_EQ(distElements(lc, EDGE, PRES), std::vector<int>({3}));
    EXPECT_EQ(distElements(lc, EDGE, TRAC), std::vector<int>());
    EXPECT_EQ(elemElements(lc, BODY), std::vector<int>({1, 4}));
    EXPECT_EQ(mask(lc, FACE, 2, PRES), 1 | 32);
    EXPECT_EQ(mask(lc, EDGE, 3, PRES), 1 << 11);
    EXPECT_EQ(distTypes(lc, FACE, 2, 6), std::vector<int>({TRAC, PRES}));
    int max = -1, count = -1, types[2];
    vis_LCaseDistMax(lc, FACE, PRES, &max);
    EXPECT_EQ(max, 6);
    vis_LCaseDistMax(lc, EDGE, PRES, &max);
    EXPECT_EQ(max, 3);
    vis_LCaseElemMax(lc, BODY, &max);
    EXPECT_EQ(max, 4);
    vis_LCaseElemType(lc, 1, &count, types);
    EXPECT_EQ(std::vector<int>(types, types + count), std::vector<int>({BODY, HEAT}));
    int flag = -1;
    vis_LCaseElemFlag(lc, 4, HEAT, &flag);
    EXPECT_EQ(flag, 0);
    // Counts: loaded faces and their values per node times nodes.
    EXPECT_EQ(distNum(lc, FACE, PRES), (std::pair<int, std::int64_t>(4, 16)));
    // Four pressure faces of four nodes give 16 values; traction gives 4 nodes times 3 = 12; HCNV
    // gives 8 nodes times 2 = 16; the edge gives 2 nodes times 1.
    EXPECT_EQ(distNum(lc, FACE, TRAC), (std::pair<int, std::int64_t>(1, 12)));
    EXPECT_EQ(distNum(lc, FACE, HCNV), (std::pair<int, std::int64_t>(1, 16)));
    EXPECT_EQ(distNum(lc, EDGE, PRES), (std::pair<int, std::int64_t>(1, 2)));
    std::int64_t values = 0;
    vis_LCaseElemNum(lc, BODY, &count, &values);
    EXPECT_EQ(count, 2);
    // Two hexahedra with three body values at each of eight nodes: 2 * 24 = 48.
    EXPECT_EQ(values, 48);
    vis_LCaseLoadFlag(lc, &flag);
    EXPECT_EQ(flag, 1);

    // Clears empty one type (or all), keep the tables usable and the table-id counters.
    const int tid[1] = {3};
    vis_LCaseSetDistTId(lc, FACE, 2, 6, PRES, tid);
    // Clearing PRES removes its face and edge loads but not the traction on the same face, and
    // keeps the one table id counted.
    vis_LCaseClearDist(lc, PRES);
    EXPECT_EQ(distElements(lc, FACE, PRES), std::vector<int>());
    EXPECT_EQ(distNum(lc, EDGE, PRES), (std::pair<int, std::int64_t>(0, 0)));
    EXPECT_EQ(distTypes(lc, FACE, 2, 6), std::vector<int>({TRAC}));
    vis_LCaseDistMax(lc, FACE, PRES, &max);
    EXPECT_EQ(max, 0);
    vis_LCaseDistNumTId(lc, PRES, &count);
    EXPECT_EQ(count, 1);
    vis_LCaseSetDistdv(lc, FACE, 5, 2, PRES, v);
    EXPECT_EQ(distElements(lc, FACE, PRES), std::vector<int>({5}));
    // Type 0 clears every load type, for distributed and for element loads.
    vis_LCaseClearDist(lc, 0);
    vis_LCaseClearElem(lc, BODY);
    EXPECT_EQ(elemElements(lc, HEAT), std::vector<int>({1}));
    vis_LCaseClearElem(lc, 0);
    vis_LCaseLoadFlag(lc, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(dist(lc, FACE, 7, 1, HCNV, 0, 16), std::vector<double>(16, 0.0));
    expectNoReport();
}

TEST_F(KitLCaseDistTest, AddCarriesFaceEdgeAndElementLoads)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_QUAD, 0, {1, 2, 3, 4});
    vis_LCaseSetObject(other, VIS_OBJ_GRIDFUN, mesh.gridFun());
    const double p[4] = {1, 2, 3, 4}, e[2] = {5, 6};
    std::vector<double> body(24);
    std::iota(body.begin(), body.end(), 1.0);
    vis_LCaseSetDistdv(other, FACE, 1, 2, PRES, p);
    vis_LCaseSetDistdv(other, FACE, 2, 1, PRES, p);
    vis_LCaseSetDistdv(other, EDGE, 1, 5, PRES, e);
    vis_LCaseSetElemdv(other, 1, BODY, body.data());
    const int tid[1] = {9};
    vis_LCaseSetDistTId(other, FACE, 1, 2, PRES, tid);
    const double force[3] = {1, 0, 0};
    vis_LCaseSetConcdv(other, 3, 1, force);

    // Without a grid function only the concentrated loads arrive; one report.
    vis_LCaseAdd(lc, other);
    // lc has no grid function yet, so only the concentrated load arrives and a single report
    // covers the rest.
    expectReport("vis_LCaseAdd", SYS_ERROR_NULLOBJECT, "GridFun object");
    std::vector<double> got(3);
    vis_LCaseConcdv(lc, 3, 1, got.data());
    EXPECT_EQ(got, std::vector<double>({1, 0, 0}));

    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    vis_LCaseSetParamd(lc, 1, 0.5);
    // Two additions at factor 0.5 reproduce the other case's values exactly.
    vis_LCaseAdd(lc, other);
    vis_LCaseAdd(lc, other);
    EXPECT_EQ(dist(lc, FACE, 1, 2, PRES, 0, 4), std::vector<double>({1, 2, 3, 4}));
    // The quadrilateral's single face reads the same in element order.
    EXPECT_EQ(dist(lc, FACE, 2, 1, PRES, 1, 4), std::vector<double>({1, 2, 3, 4}));
    EXPECT_EQ(dist(lc, EDGE, 1, 5, PRES, 0, 2), std::vector<double>({5, 6}));
    EXPECT_EQ(elem(lc, 1, BODY, 24), body);
    int count = -1;
    vis_LCaseDistNumTId(lc, PRES, &count);
    // Table ids are not carried over: the counter stays 0 and the face's id reads 0.
    EXPECT_EQ(count, 0);
    int tids[1] = {-1};
    vis_LCaseDistTId(lc, FACE, 1, 2, PRES, tids);
    EXPECT_EQ(tids[0], 0);
    expectNoReport();

    // The other case in mode 5 and this one in mode 1: the real parts are added.
    vis_LCaseSetComplexMode(other, 5);
    vis_LCaseSetParamd(lc, 1, 1.0);
    // At factor 1, lc's 1 2 3 4 plus the other case's real parts 1 2 3 4 give 2 4 6 8.
    vis_LCaseAdd(lc, other);
    EXPECT_EQ(dist(lc, FACE, 1, 2, PRES, 0, 4), std::vector<double>({2, 4, 6, 8}));
    expectNoReport();
}

// A case that takes over another's loads (added into kinds it does not hold, factor 1, real
// parts) and either case changing, clearing or adding to them afterwards: each keeps its
// own values. A face pressure given alike at every node and later changed at one node.
TEST_F(KitLCaseDistTest, TakenOverLoadsStayEachCasesOwn)
{
    KitTestMesh mesh(12);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_HEX, 0, {5, 6, 7, 8, 9, 10, 11, 12});
    vis_LCaseSetObject(other, VIS_OBJ_GRIDFUN, mesh.gridFun());
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    const double flat[4] = {2, 2, 2, 2}, edge[2] = {4, 4};
    std::vector<double> body(24, 1.5);
    vis_LCaseSetDistdv(other, FACE, 1, 2, PRES, flat);
    vis_LCaseSetDistdv(other, FACE, 2, 2, PRES, flat);
    vis_LCaseSetDistdv(other, EDGE, 2, 3, PRES, edge);
    vis_LCaseSetElemdv(other, 1, BODY, body.data());
    // lc holds no loads of these kinds, so it takes over other's loads at factor 1.
    vis_LCaseAdd(lc, other);
    for (vis_LCase* c : {lc, other}) {
        EXPECT_EQ(distElements(c, FACE, PRES), std::vector<int>({1, 2}));
        EXPECT_EQ(distNum(c, FACE, PRES), (std::pair<int, std::int64_t>(2, 8)));
        EXPECT_EQ(dist(c, FACE, 2, 2, PRES, 0, 4), std::vector<double>(flat, flat + 4));
        EXPECT_EQ(dist(c, EDGE, 2, 3, PRES, 0, 2), std::vector<double>({4, 4}));
        EXPECT_EQ(elemElements(c, BODY), std::vector<int>({1}));
    }

    // This case changes one node of a face, loads a second face and drops its body force.
    const double one[4] = {0, 1, 0, 0}, six[4] = {6, 6, 6, 6};
    // Adding 1 at the face's second node makes lc read 2 3 2 2, while other keeps 2 2 2 2.
    vis_LCaseAddDistdv(lc, FACE, 1, 2, PRES, one);
    vis_LCaseSetDistdv(lc, FACE, 2, 5, PRES, six);
    vis_LCaseClearElem(lc, BODY);
    EXPECT_EQ(dist(lc, FACE, 1, 2, PRES, 0, 4), std::vector<double>({2, 3, 2, 2}));
    EXPECT_EQ(dist(other, FACE, 1, 2, PRES, 0, 4), std::vector<double>(flat, flat + 4));
    // lc's new face 5 on element 2 sets bit 4 beside face 2's bit 1; other keeps bit 1 only, and
    // lc counts three faces and 12 values.
    EXPECT_EQ(mask(lc, FACE, 2, PRES), (1 << 1) | (1 << 4));
    EXPECT_EQ(mask(other, FACE, 2, PRES), 1 << 1);
    EXPECT_EQ(distNum(lc, FACE, PRES), (std::pair<int, std::int64_t>(3, 12)));
    EXPECT_EQ(distNum(other, FACE, PRES), (std::pair<int, std::int64_t>(2, 8)));
    EXPECT_TRUE(elemElements(lc, BODY).empty());
    EXPECT_EQ(elem(other, 1, BODY, 24), body);

    // The other case's table id and imaginary part stay its own; its edge loads go.
    const int tid[1] = {3};
    vis_LCaseSetDistTId(other, EDGE, 2, 3, PRES, tid);
    vis_LCaseSetComplexMode(other, 3);
    const double imag[4] = {-1, -1, -1, -1};
    vis_LCaseSetDistdv(other, FACE, 2, 2, PRES, imag);
    vis_LCaseSetComplexMode(other, 5);
    EXPECT_EQ(dist(other, FACE, 2, 2, PRES, 0, 8), std::vector<double>({2, -1, 2, -1, 2, -1, 2, -1}));
    vis_LCaseSetComplexMode(lc, 5);
    // lc reads zero imaginary parts, because other's mode-3 set went into other alone.
    EXPECT_EQ(dist(lc, FACE, 2, 2, PRES, 0, 8), std::vector<double>({2, 0, 2, 0, 2, 0, 2, 0}));
    vis_LCaseSetComplexMode(lc, 1);
    int tids[1] = {-1};
    vis_LCaseDistTId(lc, EDGE, 2, 3, PRES, tids);
    EXPECT_EQ(tids[0], 0);
    // Clearing every distributed load of other leaves lc's edge load of 4 4.
    vis_LCaseClearDist(other, 0);
    EXPECT_EQ(dist(lc, EDGE, 2, 3, PRES, 0, 2), std::vector<double>({4, 4}));
    EXPECT_TRUE(distElements(other, EDGE, PRES).empty());
    expectNoReport();

    // A third case takes over this one's loads, and every allocation failing in turn on the
    // way leaves nothing behind.
    vis_GridFun* g = mesh.gridFun();
    vis_LCase* from = lc;
    // The lambda captures this for clearReports; the checks after it show lc comes out of every
    // run unchanged.
    EXPECT_TRUE(forEachAllocationFailure([this, g, from] {
        vis_LCase* c = vis_LCaseBegin();
        if (c) {
            vis_LCaseSetObject(c, VIS_OBJ_GRIDFUN, g);
            vis_LCaseAdd(c, from);
            const double v[4] = {1, 2, 3, 4};
            vis_LCaseSetDistdv(c, FACE, 2, 2, PRES, v);
            vis_LCaseSetDistdv(c, FACE, 1, 3, PRES, v);
            const int t[1] = {1};
            vis_LCaseSetDistTId(c, FACE, 2, 5, PRES, t);
        }
        vis_LCaseEnd(c);
        clearReports();
    }));
    EXPECT_EQ(dist(lc, FACE, 1, 2, PRES, 0, 4), std::vector<double>({2, 3, 2, 2}));
    EXPECT_EQ(dist(lc, FACE, 2, 5, PRES, 0, 4), std::vector<double>(six, six + 4));
}

// A load case over a block of 100,000 hexahedra: a pressure on the top face of every
// element, a body force on every tenth and an edge load on every hundredth.
TEST_F(KitLCaseDistTest, BlockOfAHundredThousandHexahedra)
{
    const int nx = 50, ny = 50, nz = 40;
    // (nx+1)(ny+1)(nz+1) = 51 * 51 * 41 = 106641 nodes, numbered from 1 along i first, then j,
    // then k.
    KitTestMesh mesh((nx + 1) * (ny + 1) * (nz + 1));
    mesh.elements.reserve(static_cast<std::size_t>(nx) * ny * nz);
    auto node = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                mesh.add(VIS_SHAPE_HEX, 0,
                         {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                          node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
    // n = 100000 elements, of which 10000 get a body force and 1000 an edge load.
    const int n = nx * ny * nz;
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, mesh.gridFun());
    const std::size_t blocks = liveBlocks();
    // Elements are loaded from n down to 1, so the ascending iteration checked below does not
    // follow insertion order.
    for (int e = n; e >= 1; --e) {
        const double p[4] = {1.0 * e, 1.0 * e, 1.0 * e, 2.0 * e};
        vis_LCaseSetDistdv(lc, FACE, e, 2, PRES, p);
        if (e % 10 == 0) {
            const double b[24] = {0, 0, -9.81 * e};
            vis_LCaseSetElemdv(lc, e, BODY, b);
        }
        if (e % 100 == 0) {
            const double t[6] = {1, 2, 3, 4, 5, 6};
            vis_LCaseSetDistdv(lc, EDGE, e, 9, TRAC, t);
        }
    }
    expectNoReport();
    // Per loaded face: the element entry, one record and its array of numbers (plus the
    // tables).
    EXPECT_LT(liveBlocks() - blocks, static_cast<std::size_t>(3 * n + 3 * (n / 10) + 4 * (n / 100) + 100));
    // The block bound above works out to 3*100000 + 3*10000 + 4*1000 + 100 = 334100. The counts
    // are 400000 face values, 6000 edge values and 240000 body values.
    EXPECT_EQ(distNum(lc, FACE, PRES), (std::pair<int, std::int64_t>(n, 4LL * n)));
    EXPECT_EQ(distNum(lc, EDGE, TRAC), (std::pair<int, std::int64_t>(n / 100, 6LL * (n / 100))));
    std::int64_t values = 0;
    int count = 0, max = 0;
    vis_LCaseElemNum(lc, BODY, &count, &values);
    EXPECT_EQ(count, n / 10);
    EXPECT_EQ(values, 24LL * (n / 10));
    vis_LCaseDistMax(lc, FACE, PRES, &max);
    EXPECT_EQ(max, n);
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(distElements(lc, FACE, PRES), all);
    for (int e : {1, 777, n}) {
        EXPECT_EQ(dist(lc, FACE, e, 2, PRES, 1, 8),
                  std::vector<double>({0, 0, 0, 0, 1.0 * e, 1.0 * e, 1.0 * e, 2.0 * e}));
        EXPECT_EQ(mask(lc, FACE, e, PRES), 2);
    }
    EXPECT_EQ(elem(lc, 20, BODY, 24)[2], -9.81 * 20);

    vis_LCaseSetObject(other, VIS_OBJ_GRIDFUN, mesh.gridFun());
    vis_LCaseSetParamd(other, 1, 2.0);
    vis_LCaseAdd(other, lc);
    EXPECT_EQ(distNum(other, FACE, PRES), (std::pair<int, std::int64_t>(n, 4LL * n)));
    // Factor 2 doubles element 5000's 5000 5000 5000 10000.
    EXPECT_EQ(dist(other, FACE, 5000, 2, PRES, 0, 4), std::vector<double>({10000, 10000, 10000, 20000}));
    EXPECT_EQ(dist(other, EDGE, 300, 9, TRAC, 0, 6), std::vector<double>({2, 4, 6, 8, 10, 12}));
    // Clears free every load and keep the tables.
    for (vis_LCase* c : {lc, other}) {
        vis_LCaseClearDist(c, 0);
        vis_LCaseClearElem(c, 0);
        int flag = 1;
        vis_LCaseLoadFlag(c, &flag);
        EXPECT_EQ(flag, 0);
    }
    // After the clears, fewer than 50 blocks remain above the count taken before the loads.
    EXPECT_LT(liveBlocks() - blocks, 50u);
    expectNoReport();
}

TEST_F(KitLCaseDistTest, AllocationFailuresLeakNothing)
{
    KitTestMesh mesh(20);
    mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_QUAD, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_GridFun* g = mesh.gridFun();
    // A run of two cases in mode 5 with face, corner, edge and element loads, an element-order
    // read, an Add and a clear, repeated with each allocation failing in turn. v's 48 entries
    // cover every set, and each run's reports are cleared before the next.
    EXPECT_TRUE(forEachAllocationFailure([this, g] {
        vis_LCase* c = vis_LCaseBegin();
        vis_LCase* d = vis_LCaseBegin();
        if (c && d) {
            vis_LCaseSetObject(c, VIS_OBJ_GRIDFUN, g);
            vis_LCaseSetObject(d, VIS_OBJ_GRIDFUN, g);
            vis_LCaseSetComplexMode(c, 5);
            const double v[48] = {1, 2, 3, 4, 5, 6, 7, 8};
            vis_LCaseSetDistdv(c, FACE, 1, 2, PRES, v);
            vis_LCaseSetDistdv(c, FACE, 1, 3, TRAC, v);
            vis_LCaseAddDistCorndv(c, FACE, 2, 1, PRES, v);
            vis_LCaseSetDistdv(c, EDGE, 2, 1, PRES, v);
            vis_LCaseSetElemdv(c, 1, BODY, v);
            vis_LCaseSetElemdv(c, 2, HEAT, v);
            double out[48];
            vis_LCaseDistdv(c, FACE, 1, 2, PRES, 1, out);
            vis_LCaseAdd(d, c);
            vis_LCaseClearDist(c, PRES);
        }
        vis_LCaseEnd(d);
        vis_LCaseEnd(c);
        clearReports();
    }));
}

} // namespace

} // namespace l_case_dist_test
