// Zones of the CGNS library: structured cells, element sections of every kind (MIXED, polygon
// faces and polyhedra joined into the part they came from), boundary elements, parts and their
// names, bad connectivity, holes and the element-number map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_Connect.h"

namespace cgns_zone_test {

namespace {

using namespace cgnstest;

// Association slots passed to elemAssoc and nodeAssoc in the checks below.
enum { kKind = 0, kProp = 2, kPart = 3, kBlank = 6, kExt = 8, kSpec = 12, kTwoD = 25, kBoundary = 37 };

// The 12 vertices of two unit cubes side by side along x (x 0..2, y 0..1, z 0..1), x fastest.
std::vector<Point> TwoCubes()
{
    std::vector<Point> p;
    // k is outermost and i innermost, so the list order matches V: vertex (2, 1, 1) is pushed
    // last, and V(2, 1, 1) = 1 + 2 + 3 + 6 = 12.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                p.push_back({double(i), double(j), double(k)});
    return p;
}

// The vertex of (i, j, k) of TwoCubes, from 1.
cgsize_t V(int i, int j, int k)
{
    // Three vertices per row and six per layer: V(1, 0, 1) = 1 + 1 + 0 + 6 = 8, the point (1, 0,
    // 1).
    return 1 + i + 3 * j + 6 * k;
}

// The shared fixture plus a volume measure, used to check that an element's node order encloses a
// positive volume.
class CgnsZoneTest : public CgnsLibFixture
{
protected:
    // Flattens the element's node coordinates, in elemNodes order, into one x, y, z array. It
    // hands the four topology values and the node list to vis_ShapeMeasuredv and returns the
    // measure that call writes.
    double volume(int e)
    {
        const std::vector<int> nodes = elemNodes(e);
        std::vector<double> x;
        for (int n : nodes) {
            const Point p = coords(n);
            x.insert(x.end(), p.begin(), p.end());
        }
        const std::vector<int> t = topology(e);
        double v = 0;
        vis_ShapeMeasuredv(t[0], t[1], t[2], t[3], static_cast<int>(nodes.size()), nodes.data(), x.data(), &v);
        return v;
    }
};

TEST_F(CgnsZoneTest, StructuredZonesGiveCellsIFastestInOnePart)
{
    {
        // The writer is confined to its own scope, which ends before the file is opened; the tests
        // below follow the same pattern.
        Writer w(path("block.cgns"));
        const int B = w.base("Base");
        w.block(B, "Cube", 3, 3, 3, {0, 0, 0});
    }
    ASSERT_EQ(open(path("block.cgns")), 0);
    // A block of 3 x 3 x 3 vertices gives 27 nodes and 2 x 2 x 2 = 8 hexahedra.
    EXPECT_EQ(entities(1), 27);
    ASSERT_EQ(entities(4), 8);
    // Cell 1 takes vertices 1, 2, 5, 4 of the bottom layer and the same four plus 9 on the next
    // layer. Cell 2 is shifted one step in i, and cell 8 starts at vertex 14.
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 5, 4, 10, 11, 14, 13}));
    EXPECT_EQ(elemNodes(2), (std::vector<int>{2, 3, 6, 5, 11, 12, 15, 14}));
    EXPECT_EQ(elemNodes(8), (std::vector<int>{14, 15, 18, 17, 23, 24, 27, 26}));
    for (int e = 1; e <= 8; ++e) {
        EXPECT_EQ(topology(e), (std::vector<int>{VIS_SHAPE_HEX, 0, 0, 0}));
        EXPECT_EQ(elemAssoc(kPart, e), 1);
        EXPECT_EQ(elemAssoc(kExt, e), 17);
        EXPECT_EQ(elemAssoc(kKind, e), 1);
        EXPECT_EQ(elemAssoc(kProp, e), 0);
        EXPECT_GT(volume(e), 0.99);
    }
    EXPECT_EQ(partName(1), "Cube");
    int ijk[3] = {};
    // The part's vertex counts per direction; i and k are both 3 here.
    vis_ConnectPartIJK(connect(), 1, ijk);
    EXPECT_EQ(ijk[0], 3);
    EXPECT_EQ(ijk[2], 3);
    // Vertex 14 is 1 + 1 + 3 + 9, the centre of the block.
    EXPECT_EQ(coords(14), (Point{1, 1, 1}));
    expectLoadedModel();
}

TEST_F(CgnsZoneTest, StructuredZonesOfFewerDirections)
{
    {
        Writer w(path("planar.cgns"));
        const int B = w.base("Planar", 2, 2);
        const int quads = w.structured(B, "Quads", {3, 2});
        w.points(B, quads, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, 2);
        // One direction without cells: lines.
        const int lines = w.structured(B, "Lines", {3, 1}, {2, 0});
        w.points(B, lines, {{0, 5, 0}, {1, 5, 0}, {2, 5, 0}}, 2);
        const float point[2] = {0, 0}, axis[2] = {1, 0};
        ASSERT_EQ(cg_axisym_write(w.fn, B, point, axis), CG_OK);
    }
    // The CGNS library lists zones by name: the lines first.
    ASSERT_EQ(open(path("planar.cgns")), 0);
    // Lines has 3 x 1 vertices and two bars, and Quads has 3 x 2 vertices and two quads, so there
    // are four elements. Lines is read first and owns nodes 1 to 3.
    ASSERT_EQ(entities(4), 4);
    EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_LINE, 0, 0, 0}));
    EXPECT_EQ(elemNodes(2), (std::vector<int>{2, 3}));
    EXPECT_EQ(elemAssoc(kExt, 1), 3);
    EXPECT_EQ(partName(1), "Lines");
    EXPECT_EQ(topology(3), (std::vector<int>{VIS_SHAPE_QUAD, 0, 0, 0}));
    // The nodes of Quads follow as 4 to 9 in rows of three, so its first cell is 4, 5, 8, 7 and
    // node 8 is its vertex (1, 1, 0).
    EXPECT_EQ(elemNodes(3), (std::vector<int>{4, 5, 8, 7}));
    EXPECT_EQ(elemAssoc(kExt, 4), 7);
    EXPECT_EQ(elemAssoc(kTwoD, 3), 3);
    EXPECT_EQ(coords(8), (Point{1, 1, 0}));
}

TEST_F(CgnsZoneTest, SectionsArePartsNamedAfterZoneAndSection)
{
    const std::vector<Point> tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    {
        Writer w(path("two.cgns"));
        const int B = w.base("Base");
        for (const char* name : {"A", "B"}) {
            const int Z = w.unstructured(B, name, 4, 1);
            w.points(B, Z, tet);
            w.section(B, Z, "S", TETRA_4, 1, 1, {1, 2, 3, 4});
        }
    }
    ASSERT_EQ(open(path("two.cgns")), 0);
    // With two zones, a section's part is named zone.section, and the second zone's nodes continue
    // from 5.
    EXPECT_EQ(partName(1), "A.S");
    EXPECT_EQ(partName(2), "B.S");
    EXPECT_EQ(elemNodes(2), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(elemAssoc(kSpec, 1), 1);
    {
        Writer w(path("one.cgns"));
        const int B = w.base("Base");
        const int Z = w.unstructured(B, "A", 4, 1);
        w.points(B, Z, tet);
        w.section(B, Z, "S", TETRA_4, 1, 1, {1, 2, 3, 4});
    }
    ASSERT_EQ(open(path("one.cgns")), 0);
    // A file with a single zone names the part after the section alone.
    EXPECT_EQ(partName(1), "S");
}

TEST_F(CgnsZoneTest, MixedSectionsAndNodeOrders)
{
    // A hexahedron, a wedge, a pyramid and a tetrahedron, then a quadratic bar, in one section;
    // a boundary section named after an inlet.
    {
        Writer w(path("mixed.cgns"));
        const int B = w.base("Base");
        const int Z = w.unstructured(B, "Z", 12, 4);
        w.points(B, Z, TwoCubes());
        w.polySection(B, Z, "cells", MIXED, 1,
                      {{HEXA_8, V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0, 1), V(1, 1, 1),
                        V(0, 1, 1)},
                       {PENTA_6, V(1, 0, 0), V(2, 0, 0), V(1, 1, 0), V(1, 0, 1), V(2, 0, 1), V(1, 1, 1)},
                       {PYRA_5, V(1, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0), V(2, 1, 1)},
                       {TETRA_4, V(1, 0, 0), V(2, 0, 0), V(2, 1, 0), V(2, 0, 1)},
                       {BAR_3, V(0, 0, 0), V(2, 0, 0), V(1, 0, 0)}});
        // Elements 6 and 7 are the quads on x = 0 and x = 2. They come in a section of their own,
        // so they form a second part.
        w.section(B, Z, "inlet-1", QUAD_4, 6, 7, {V(0, 0, 0), V(0, 1, 0), V(0, 1, 1), V(0, 0, 1), V(2, 0, 0), V(2, 0, 1), V(2, 1, 1), V(2, 1, 0)}, 2);
    }
    ASSERT_EQ(open(path("mixed.cgns")), 0);
    // Five elements of the mixed section plus two boundary quads.
    ASSERT_EQ(entities(4), 7);
    const int shapes[] = {VIS_SHAPE_HEX, VIS_SHAPE_WED, VIS_SHAPE_PYR, VIS_SHAPE_TET, VIS_SHAPE_LINE};
    const int types[] = {17, 14, 12, 10, 4};
    for (int e = 1; e <= 5; ++e) {
        EXPECT_EQ(topology(e)[0], shapes[e - 1]) << e;
        EXPECT_EQ(elemAssoc(kExt, e), types[e - 1]) << e;
        EXPECT_EQ(elemAssoc(kPart, e), 1);
    }
    // The hexahedron and the bar differ in kKind: 1 for the solid, 2 for the bar.
    EXPECT_EQ(elemAssoc(kKind, 1), 1);
    EXPECT_EQ(elemAssoc(kKind, 5), 2);
    // The bar's middle node sits between its ends in the kit's order.
    EXPECT_EQ(topology(5), (std::vector<int>{VIS_SHAPE_LINE, 3, 0, 0}));
    // In the file the bar lists V(0,0,0), V(2,0,0), V(1,0,0), that is 1, 3, 2, with its ends
    // first.
    EXPECT_EQ(elemNodes(5), (std::vector<int>{1, 2, 3}));
    for (int e = 6; e <= 7; ++e) {
        EXPECT_EQ(elemAssoc(kKind, e), 14);
        EXPECT_EQ(elemAssoc(kSpec, e), 10);
        EXPECT_EQ(elemAssoc(kBoundary, e), -1); // no condition names their set
        EXPECT_EQ(elemAssoc(kProp, e), 0);
        EXPECT_EQ(elemAssoc(kPart, e), 2);
    }
    EXPECT_EQ(partName(1), "cells");
    EXPECT_EQ(partName(2), "inlet-1");
    for (int e = 1; e <= 4; ++e)
        EXPECT_GT(volume(e), 0) << e;
    expectLoadedModel();
}

// Two cubes as polyhedra: faces 2 .. 13 (12 faces, the last one no cell uses; the first two
// boundary faces), cells 14 and 15 sharing face 4, which the second cell gives negative.
void WritePolyhedra(Writer& w, int B, const char* zone, int first)
{
    const int Z = w.unstructured(B, zone, 12, 2);
    w.points(B, Z, TwoCubes());
    // Every face counter-clockwise seen from outside its first cell.
    const std::vector<std::vector<cgsize_t>> faces = {
        {V(0, 0, 0), V(0, 0, 1), V(0, 1, 1), V(0, 1, 0)}, // x = 0 (cell 1)
        {V(2, 0, 0), V(2, 1, 0), V(2, 1, 1), V(2, 0, 1)}, // x = 2 (cell 2)
        {V(1, 0, 0), V(1, 1, 0), V(1, 1, 1), V(1, 0, 1)}, // x = 1 (out of cell 1, into cell 2)
        {V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1)}, // y = 0 (cell 1)
        {V(0, 1, 0), V(0, 1, 1), V(1, 1, 1), V(1, 1, 0)}, // y = 1 (cell 1)
        {V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(1, 0, 0)}, // z = 0 (cell 1)
        {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)}, // z = 1 (cell 1)
        {V(1, 0, 0), V(2, 0, 0), V(2, 0, 1), V(1, 0, 1)}, // y = 0 (cell 2)
        {V(1, 1, 0), V(1, 1, 1), V(2, 1, 1), V(2, 1, 0)}, // y = 1 (cell 2)
        {V(1, 0, 0), V(1, 1, 0), V(2, 1, 0), V(2, 0, 0)}, // z = 0 (cell 2)
        {V(1, 0, 1), V(2, 0, 1), V(2, 1, 1), V(1, 1, 1)}, // z = 1 (cell 2)
        {V(0, 0, 0), V(2, 1, 1), V(0, 1, 1)},             // no cell's
    };
    // Element first is a NODE element holding vertex 1; faces follow from first + 1 and cells from
    // first + 13.
    w.section(B, Z, "fluid", NODE, first, first, {1});
    w.polySection(B, Z, "fluid-Pg", NGON_n, first + 1, faces, 2);
    const cgsize_t f = first + 1; // the number of the first face
    // Cell first + 13 uses x = 0, the shared x = 1 face and the four y and z faces of cell 1. Cell
    // first + 14 uses x = 2, the shared face negated (so reversed) and the other four faces of
    // cell 2. Face f + 11 is used by neither cell.
    w.polySection(B, Z, "fluid-Ph", NFACE_n, first + 13,
                  {{f, f + 2, f + 3, f + 4, f + 5, f + 6}, {f + 1, -(f + 2), f + 7, f + 8, f + 9, f + 10}});
}

TEST_F(CgnsZoneTest, PolygonFacesAndPolyhedraJoinTheirPart)
{
    {
        Writer w(path("poly.cgns"));
        WritePolyhedra(w, w.base("Base"), "Z", 1);
    }
    ASSERT_EQ(open(path("poly.cgns"), VDM_CGNSVLIB_OPT_DOUBLE), 0);
    // The point, the two boundary faces, the two polyhedra, the face no cell uses.
    ASSERT_EQ(entities(4), 6);
    EXPECT_EQ(topology(1)[0], VIS_SHAPE_POINT);
    for (int e : {2, 3}) {
        // Each quad face becomes a polygon of five node entries for its four corners, with the
        // first node repeated at the end.
        EXPECT_EQ(topology(e), (std::vector<int>{VIS_SHAPE_POLYGON, 5, 4, 1}));
        EXPECT_EQ(elemAssoc(kKind, e), 14);
        EXPECT_EQ(elemAssoc(kExt, e), 22);
        const std::vector<int> n = elemNodes(e);
        EXPECT_EQ(n.front(), n.back());
    }
    for (int e : {4, 5}) {
        EXPECT_EQ(topology(e)[0], VIS_SHAPE_POLYHEDRON);
        // Six faces of five entries each give 30 node entries per polyhedron.
        EXPECT_EQ(topology(e)[1], 30);
        EXPECT_EQ(topology(e)[3], 6);
        EXPECT_EQ(elemAssoc(kKind, e), 1);
        // Faces counter-clockwise seen from outside: the enclosed volume is positive.
        EXPECT_NEAR(volume(e), 1.0, 1e-9) << e;
    }
    // The second cell holds the shared face reversed.
    const std::vector<int> second = elemNodes(5);
    // Entries 5 to 9 are the second face record. It is the x = 1 face, written as V(1,0,0),
    // V(1,1,0), V(1,1,1), V(1,0,1), now reversed and closed again on V(1,0,1).
    EXPECT_EQ(std::vector<int>(second.begin() + 5, second.begin() + 10),
              (std::vector<int>{V(1, 0, 1), V(1, 1, 1), V(1, 1, 0), V(1, 0, 0), V(1, 0, 1)}));
    // The triangle that no cell uses stays a polygon of its own, with three corners and four
    // entries.
    EXPECT_EQ(topology(6), (std::vector<int>{VIS_SHAPE_POLYGON, 4, 3, 1}));
    // The point, the faces and the polyhedra all land in the one part, named fluid.
    for (int e = 1; e <= 6; ++e)
        EXPECT_EQ(elemAssoc(kPart, e), 1) << e;
    EXPECT_EQ(partName(1), "fluid");
    // The element-number map: CGNS numbers of the zone's elements to kit elements.
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 1, 14), 4);
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 1, 15), 5);
    // CGNS face 2 is a boundary face kept as element 2. Face 5, the y = 0 face of cell 1, lives
    // only inside polyhedron 4 and maps to 0.
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 1, 2), 2);
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 1, 5), 0);
    expectLoadedModel();
}

TEST_F(CgnsZoneTest, TheElementMapOfALaterZoneUsesItsOwnNumbers)
{
    {
        Writer w(path("twopoly.cgns"));
        const int B = w.base("Base");
        const int Z = w.unstructured(B, "First", 4, 1);
        w.points(B, Z, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        w.section(B, Z, "S", TETRA_4, 1, 1, {1, 2, 3, 4});
        WritePolyhedra(w, B, "Second", 1);
    }
    ASSERT_EQ(open(path("twopoly.cgns")), 0);
    // One tetrahedron, then the six elements of the polyhedral zone.
    ASSERT_EQ(entities(4), 1 + 6);
    EXPECT_EQ(partName(2), "Second.fluid");
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 1, 1), 1);
    // The second zone numbers its elements from 1 again. Its CGNS elements 14, 15 and 13 map to
    // kit elements 5, 6 and 7, after the first zone's tetrahedron; zone 3 does not exist and gives
    // 0.
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 2, 14), 5);
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 2, 15), 6);
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 2, 13), 7);
    EXPECT_EQ(vdm_CGNSVLib_ZoneElement(m_lib, 3, 1), 0);
}

TEST_F(CgnsZoneTest, BadConnectivityIsRefusedBeforeItNamesANode)
{
    const std::vector<Point> tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case
    {
        const char* name;
        std::function<void(Writer&, int, int)> write;
        int code;
        const char* message;
    };
    // Each case writes one bad section into a four-vertex zone. The cases are a node past the
    // vertex count, node 0, a face beyond the two faces written, and a cubic bar in a MIXED
    // section and in a typed section.
    const std::vector<Case> cases = {
        {"node.cgns", [](Writer& w, int B, int Z) { w.section(B, Z, "S", TETRA_4, 1, 1, {1, 2, 3, 99}); },
         SYS_ERROR_FILE, "Invalid node= 99 of element= 1 in zone= 1"},
        {"zero.cgns", [](Writer& w, int B, int Z) { w.section(B, Z, "S", TETRA_4, 1, 1, {1, 0, 3, 4}); },
         SYS_ERROR_FILE, "Invalid node= 0 of element= 1 in zone= 1"},
        {"face.cgns",
         [](Writer& w, int B, int Z) {
             w.polySection(B, Z, "F", NGON_n, 1, {{1, 2, 3}, {1, 2, 4}});
             // Cell 3 names face -2, which is face 2 reversed and exists, and then face 7, which
             // does not exist.
             w.polySection(B, Z, "C", NFACE_n, 3, {{1, -2, 7}});
         },
         SYS_ERROR_FILE, "Invalid face= 7 of element= 3 in zone= 1"},
        {"cubic.cgns", [](Writer& w, int B, int Z) { w.polySection(B, Z, "S", MIXED, 1, {{BAR_4, 1, 2, 3, 4}}); },
         SYS_ERROR_FILE, "Invalid shape= 24"},
        {"typed.cgns", [](Writer& w, int B, int Z) { w.section(B, Z, "S", BAR_4, 1, 1, {1, 2, 3, 4}); },
         SYS_ERROR_FILE, "Invalid shape= 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Writer w(path(c.name));
            const int B = w.base("Base");
            const int Z = w.unstructured(B, "Z", 4, 1);
            w.points(B, Z, tet);
            c.write(w, B, Z);
        }
        // Open returns the case's code and reports it under the open function's name with the
        // case's message.
        EXPECT_EQ(open(path(c.name)), c.code);
        expectReport("vdm_CGNSVLibOpen", c.code, c.message);
    }
}

TEST_F(CgnsZoneTest, HolesBlankTheirNodesAndCells)
{
    {
        Writer w(path("holes.cgns"));
        const int B = w.base("Base");
        const int a = w.block(B, "A", 3, 3, 2, {0, 0, 0});
        // A has 3 x 3 x 2 vertices and B has 2 x 3 x 2; the i = 1 face of B meets the i = 3 face
        // of A.
        const int b = w.block(B, "B", 2, 3, 2, {2, 0, 0});
        w.oneToOne(B, a, "AB", "B", {3, 1, 1, 3, 3, 2}, {1, 1, 1, 1, 3, 2}, {1, 2, 3});
        // Vertices (3, 2, 1) and (3, 2, 2) of A, which B shares; cells (1..2, 2, 1) of A.
        w.hole(B, a, "nodes", Vertex, PointList, 1, {3, 2, 1, 3, 2, 2});
        w.hole(B, a, "cells", CellCenter, PointRange, 1, {1, 2, 1, 2, 2, 1});
        // A list beyond the zone is passed over.
        w.hole(B, b, "beyond", Vertex, PointList, 1, {5, 5, 5});
    }
    ASSERT_EQ(open(path("holes.cgns")), 0);
    // The six vertices of B on the shared face are joined to those of A, which leaves 18 + 6
    // nodes.
    EXPECT_EQ(entities(1), 18 + 6);
    std::vector<int> blanked;
    for (int n = 1; n <= entities(1); ++n)
        if (nodeAssoc(kBlank, n))
            blanked.push_back(n);
    // Vertex (3, 2, 1) of A is node 3 + 3 = 6, and vertex (3, 2, 2) is 6 + 9 = 15.
    EXPECT_EQ(blanked, (std::vector<int>{6, 15}));
    std::vector<int> cells;
    for (int e = 1; e <= entities(4); ++e)
        if (elemAssoc(kBlank, e))
            cells.push_back(e);
    // A has 2 x 2 x 1 cells numbered i fastest, so cells (1, 2, 1) and (2, 2, 1) are elements 3
    // and 4.
    EXPECT_EQ(cells, (std::vector<int>{3, 4}));
}

} // namespace

namespace {

using namespace cgnstest;

TEST_F(CgnsZoneTest, MemoryFailuresInEveryKindOfZoneEndTheOpenCleanly)
{
    {
        Writer w(path("all.cgns"));
        const int B = w.base("Base");
        // One file holds every kind of zone: polyhedra, and two blocks joined by an interface.
        // Block A also has a periodic interface onto itself with a translation of 2 along x, a
        // hole and user data with an array. A second base follows.
        WritePolyhedra(w, B, "Cells", 1);
        const int a = w.block(B, "A", 3, 2, 2, {0, 0, 0});
        w.block(B, "B", 3, 2, 2, {2, 0, 0});
        w.oneToOne(B, a, "AB", "B", {3, 1, 1, 3, 2, 2}, {1, 1, 1, 1, 2, 2}, {1, 2, 3});
        const int I = w.oneToOne(B, a, "per", "A", {1, 1, 1, 1, 2, 2}, {3, 1, 1, 3, 2, 2}, {1, 2, 3});
        w.periodic1to1(B, a, I, {0, 0, 0}, {0, 0, 0}, {2, 0, 0});
        w.hole(B, a, "nodes", Vertex, PointList, 1, {3, 2, 1});
        ASSERT_EQ(cg_goto(w.fn, B, "Zone_t", a, "end"), CG_OK);
        ASSERT_EQ(cg_user_data_write("Zone data"), CG_OK);
        ASSERT_EQ(cg_goto(w.fn, B, "Zone_t", a, "UserDefinedData_t", 1, "end"), CG_OK);
        const double factor = 1.5;
        const cgsize_t one = 1;
        ASSERT_EQ(cg_array_write("Factor", RealDouble, 1, &one, &factor), CG_OK);
        const int other = w.base("Other");
        w.block(other, "C", 2, 2, 2, {0, 0, 0});
    }
    const OpenInProcess here;
    // Two option sets are tried: the defaults, and interfaces kept together with double
    // coordinates.
    for (int options : {0, VDM_CGNSVLIB_OPT_KEEPINTERFACES | VDM_CGNSVLIB_OPT_DOUBLE}) {
        // The file must open cleanly with these options before allocations are made to fail.
        ASSERT_EQ(open(path("all.cgns"), options), 0);
        close();
        EXPECT_TRUE(forEachAllocationFailure(
            [&] {
                // Each run opens the file and enters the second base's library dataset. It then
                // takes the error flag, closes and clears the reports, whether or not an
                // allocation failed on the way.
                open(path("all.cgns"), options);
                vdm_DataFunLibDataset(m_df, 1, datasetIndex("MESH.L:2"));
                vdm_DataFunError(m_df);
                close();
                clearReports();
            },
            [] {}));
    }
}

} // namespace

} // namespace cgns_zone_test
