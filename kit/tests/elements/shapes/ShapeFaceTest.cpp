#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"

namespace shape_face_test {

namespace {

using Ids = std::vector<int>;

enum { Edge = 1, TriFace = 2, QuadFace = 3, PolyFace = 8 };

// Adds faces to a cell of `end` entries; the list carries guard entries after the end that
// must never change.
struct Cell
{
    int shape;
    int end;
    Ids list;

    Cell(int s, int e) : shape(s), end(e), list(e + 4, 0)
    {
        std::fill(list.begin() + e, list.end(), -77);
    }
    void add(int kind, const Ids& face)
    {
        vis_ShapeAddFace(shape, kind, static_cast<int>(face.size()), face.data(), end, list.data());
        for (std::size_t i = end; i < list.size(); ++i)
            ASSERT_EQ(list[i], -77) << "written beyond the cell's list";
    }
    Ids nodes() const { return Ids(list.begin(), list.begin() + end); }
};

int FaceKind(std::size_t n) { return n == 3 ? TriFace : QuadFace; }

// A face as a cycle starting at its smallest id, so that rotations compare equal.
Ids Canonical(Ids face)
{
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    return face;
}

// The faces of an element with the given ids, counter-clockwise seen from outside.
std::set<Ids> OutwardFaces(int shape, const Ids& ids)
{
    std::set<Ids> faces;
    const int count = shape == 4 ? 4 : shape == 7 ? 6 : 5;
    for (int f = 0; f < count; ++f) {
        int corners[4], num = 0;
        vis_ShapeFaceCorn(shape, 0, 0, 0, f, &num, corners);
        Ids face;
        for (int i = 0; i < num; ++i)
            face.push_back(ids[corners[i]]);
        faces.insert(Canonical(face));
    }
    return faces;
}

TEST(KitShapeFaces, SolidsFromTheirFacesAsTabled)
{
    Cell hex(7, 8);
    for (const Ids& f : {Ids{2, 3, 4, 1}, Ids{6, 5, 8, 7}, Ids{5, 6, 2, 1}, Ids{3, 7, 8, 4}, Ids{4, 8, 5, 1}, Ids{6, 7, 3, 2}})
        hex.add(QuadFace, f);
    EXPECT_EQ(hex.nodes(), (Ids{2, 3, 4, 1, 6, 7, 8, 5}));

    Cell wedge(6, 6);
    for (const Ids& f : {Ids{1, 4, 5, 2}, Ids{4, 1, 3, 6}, Ids{3, 2, 5, 6}, Ids{4, 6, 5}, Ids{3, 1, 2}})
        wedge.add(FaceKind(f.size()), f);
    EXPECT_EQ(wedge.nodes(), (Ids{1, 2, 3, 4, 5, 6}));
    Cell wedge2(6, 6);
    for (const Ids& f : {Ids{6, 4, 1, 3}, Ids{5, 4, 6}, Ids{5, 6, 3, 2}, Ids{2, 3, 1}, Ids{1, 4, 5, 2}})
        wedge2.add(FaceKind(f.size()), f);
    EXPECT_EQ(wedge2.nodes(), (Ids{4, 6, 5, 1, 3, 2}));

    // The first triangle is parked until the base arrives and then gives the apex.
    Cell pyramid(5, 5);
    pyramid.add(TriFace, {5, 2, 1});
    EXPECT_EQ(pyramid.nodes(), (Ids{0, 5, 2, 1, 0}));
    pyramid.add(QuadFace, {1, 2, 3, 4});
    EXPECT_EQ(pyramid.nodes(), (Ids{1, 2, 3, 4, 5}));
    for (const Ids& f : {Ids{5, 3, 2}, Ids{5, 4, 3}, Ids{1, 4, 5}})
        pyramid.add(TriFace, f);
    EXPECT_EQ(pyramid.nodes(), (Ids{1, 2, 3, 4, 5}));

    Cell tet(4, 4);
    for (const Ids& f : {Ids{1, 2, 3}, Ids{1, 4, 2}, Ids{2, 4, 3}, Ids{3, 4, 1}})
        tet.add(TriFace, f);
    EXPECT_EQ(tet.nodes(), (Ids{1, 2, 3, 4}));

    // 2-D cells from their edges, counter-clockwise.
    Cell tri(2, 3);
    for (const Ids& e : {Ids{7, 8}, Ids{8, 9}, Ids{9, 7}})
        tri.add(Edge, e);
    EXPECT_EQ(tri.nodes(), (Ids{7, 8, 9}));
    Cell quad(3, 4);
    for (const Ids& e : {Ids{3, 4}, Ids{4, 1}, Ids{2, 3}, Ids{1, 2}})
        quad.add(Edge, e);
    EXPECT_EQ(quad.nodes(), (Ids{3, 4, 1, 2}));
}

TEST(KitShapeFaces, FacesThatDoNotFitTheCellChangeNothing)
{
    Cell hex(7, 8);
    hex.add(TriFace, {1, 2, 3});
    hex.add(PolyFace, {1, 2, 3, 4});
    EXPECT_EQ(hex.nodes(), Ids(8, 0));
    Cell tet(4, 4);
    tet.add(QuadFace, {1, 2, 3, 4});
    tet.add(Edge, {1, 2});
    EXPECT_EQ(tet.nodes(), Ids(4, 0));
    Cell wedge(6, 6);
    wedge.add(TriFace, {1, 2, 3});
    EXPECT_EQ(wedge.nodes(), Ids(6, 0));
    Cell tri(2, 3);
    tri.add(TriFace, {1, 2, 3});
    EXPECT_EQ(tri.nodes(), Ids(3, 0));
    // Ids below 1 and a list too short for the shape.
    Cell quad(3, 4);
    quad.add(Edge, {0, 2});
    quad.add(Edge, {-3, 2});
    EXPECT_EQ(quad.nodes(), Ids(4, 0));
    Cell shortHex(7, 6);
    shortHex.add(QuadFace, {1, 2, 3, 4});
    EXPECT_EQ(shortHex.nodes(), Ids(6, 0));

    // A complete cell takes no further faces.
    Cell tet2(4, 4);
    for (const Ids& f : {Ids{1, 2, 3}, Ids{1, 4, 2}, Ids{5, 6, 7}})
        tet2.add(TriFace, f);
    EXPECT_EQ(tet2.nodes(), (Ids{1, 2, 3, 4}));
}

// Any order of the faces and any rotation of each face gives a cell with the same outward
// faces; a hexahedron's first face becomes its base.
TEST(KitShapeFaces, SolidsFromFacesInAnyOrderAndRotation)
{
    std::mt19937 random(12345);
    const struct {
        int shape, nodes;
    } solids[] = {{4, 4}, {5, 5}, {6, 6}, {7, 8}};
    for (const auto& solid : solids) {
        Ids ids(solid.nodes);
        for (int i = 0; i < solid.nodes; ++i)
            ids[i] = 10 * (i + 1) + 3;
        const std::set<Ids> outward = OutwardFaces(solid.shape, ids);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<Ids> faces;
            for (const Ids& f : outward) {
                Ids inward(f.rbegin(), f.rend());
                std::rotate(inward.begin(), inward.begin() + random() % inward.size(), inward.end());
                faces.push_back(inward);
            }
            std::shuffle(faces.begin(), faces.end(), random);
            Cell cell(solid.shape, solid.nodes);
            for (const Ids& f : faces)
                cell.add(FaceKind(f.size()), f);
            const Ids result = cell.nodes();
            const std::string what = "shape " + std::to_string(solid.shape) + " trial " + std::to_string(trial);
            ASSERT_EQ(std::count_if(result.begin(), result.end(), [](int id) { return id < 1; }), 0) << what;
            ASSERT_EQ(OutwardFaces(solid.shape, result), outward) << what;
            if (solid.shape == 7) {
                const Ids base(result.begin(), result.begin() + 4);
                ASSERT_EQ(base, faces[0]) << what;
            }
        }
    }
}

TEST(KitShapeFaces, PolygonFromItsEdges)
{
    // The chains of the Part's hexagon, edge by edge.
    Cell a(8, 7);
    const std::vector<std::pair<Ids, Ids>> first = {
        {{1, 2}, {1, 2, 0, 0, 0, 0, -1}},  {{6, 1}, {1, 2, 0, 0, 0, -6, 1}}, {{5, 6}, {1, 2, 0, 0, -5, 6, 1}},
        {{4, 5}, {1, 2, 0, -4, 5, 6, 1}},  {{3, 4}, {1, 2, -3, 4, 5, 6, 1}}, {{2, 3}, {1, 2, 3, 4, 5, 6, 1}},
    };
    for (const auto& step : first) {
        a.add(Edge, step.first);
        EXPECT_EQ(a.nodes(), step.second) << "after edge " << step.first[0] << "," << step.first[1];
    }
    Cell b(8, 7);
    const std::vector<std::pair<Ids, Ids>> second = {
        {{3, 4}, {3, 4, 0, 0, 0, 0, -3}},    {{1, 2}, {3, 4, -1, 2, 0, 0, -3}}, {{5, 6}, {3, 4, -1, 2, -5, 6, -3}},
        {{6, 1}, {3, 4, -5, 6, 1, 2, -3}},   {{2, 3}, {3, 4, -5, 6, 1, 2, 3}},  {{4, 5}, {3, 4, 5, 6, 1, 2, 3}},
    };
    for (const auto& step : second) {
        b.add(Edge, step.first);
        EXPECT_EQ(b.nodes(), step.second) << "after edge " << step.first[0] << "," << step.first[1];
    }
    // A complete polygon takes no further edges.
    b.add(Edge, {7, 8});
    EXPECT_EQ(b.nodes(), (Ids{3, 4, 5, 6, 1, 2, 3}));

    // Every order of consistently directed edges closes the cycle from the first edge's
    // first node.
    std::mt19937 random(777);
    for (int n = 3; n <= 9; ++n) {
        Ids ring(n);
        for (int i = 0; i < n; ++i)
            ring[i] = 100 + 7 * i;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<Ids> edges;
            for (int i = 0; i < n; ++i)
                edges.push_back({ring[i], ring[(i + 1) % n]});
            std::shuffle(edges.begin(), edges.end(), random);
            Cell cell(8, n + 1);
            for (const Ids& e : edges)
                cell.add(Edge, e);
            Ids expected = ring;
            std::rotate(expected.begin(), std::find(expected.begin(), expected.end(), edges[0][0]), expected.end());
            expected.push_back(expected[0]);
            ASSERT_EQ(cell.nodes(), expected) << "n " << n << " trial " << trial;
        }
    }
}

TEST(KitShapeFaces, PolygonChainsNeverPassTheList)
{
    // A list one entry short for the edges it is given: the edge that finds no free slot
    // changes nothing, and nothing is written beyond the list.
    Cell cell(8, 5);
    for (const Ids& e : {Ids{1, 2}, Ids{2, 3}, Ids{3, 4}, Ids{4, 5}, Ids{5, 1}})
        cell.add(Edge, e);
    EXPECT_EQ(cell.nodes(), (Ids{1, 2, 3, 4, -1}));
    Cell chains(8, 5);
    for (const Ids& e : {Ids{1, 2}, Ids{5, 6}, Ids{7, 8}})
        chains.add(Edge, e);
    EXPECT_EQ(chains.nodes(), (Ids{1, 2, -5, 6, -1}));
    // Edges that would close a loop apart from the main chain are passed over.
    Cell loop(8, 8);
    for (const Ids& e : {Ids{1, 2}, Ids{5, 6}, Ids{6, 5}})
        loop.add(Edge, e);
    EXPECT_EQ(loop.nodes(), (Ids{1, 2, -5, 6, 0, 0, 0, -1}));
}

TEST(KitShapeFaces, PolygonFromOneFace)
{
    Cell given(8, 6);
    given.add(PolyFace, {4, 5, 6, 7, 8, 4});
    EXPECT_EQ(given.nodes(), (Ids{4, 5, 6, 7, 8, 4}));
    Cell open(8, 6);
    open.add(PolyFace, {4, 5, 6, 7, 8});
    EXPECT_EQ(open.nodes(), (Ids{4, 5, 6, 7, 8, 0}));
    Cell tri(8, 4);
    tri.add(TriFace, {3, 1, 2});
    EXPECT_EQ(tri.nodes(), (Ids{3, 1, 2, 3}));
    Cell quad(8, 5);
    quad.add(QuadFace, {3, 1, 2, 9});
    EXPECT_EQ(quad.nodes(), (Ids{3, 1, 2, 9, 3}));
    // Faces longer than the list are not copied.
    Cell small(8, 4);
    small.add(PolyFace, {1, 2, 3, 4, 1});
    small.add(QuadFace, {1, 2, 3, 4});
    EXPECT_EQ(small.nodes(), Ids(4, 0));
}

TEST(KitShapeFaces, PolyhedronStream)
{
    Cell cell(9, 20);
    cell.add(TriFace, {1, 2, 3});
    EXPECT_EQ(cell.list[19], 4);
    cell.add(QuadFace, {4, 5, 6, 7});
    cell.add(PolyFace, {8, 9, 10, 11, 12});
    EXPECT_EQ(cell.nodes(), (Ids{3, 2, 1, 3, 7, 6, 5, 4, 7, 12, 11, 10, 9, 8, 0, 0, 0, 0, 0, 14}));
    // The last face fills the list up to its end and overwrites the position.
    cell.add(PolyFace, {13, 14, 15, 16, 17, 13});
    EXPECT_EQ(cell.nodes(), (Ids{3, 2, 1, 3, 7, 6, 5, 4, 7, 12, 11, 10, 9, 8, 13, 17, 16, 15, 14, 13}));

    // A face that does not fit between its position and the end is not written.
    Cell tight(9, 6);
    tight.add(TriFace, {1, 2, 3});
    tight.add(TriFace, {4, 5, 6});
    EXPECT_EQ(tight.nodes(), (Ids{3, 2, 1, 3, 0, 4}));
    // A face that leaves only the last entry: the next face has no room.
    Cell gap(9, 5);
    gap.add(TriFace, {1, 2, 3});
    EXPECT_EQ(gap.nodes(), (Ids{3, 2, 1, 3, 4}));
    gap.add(Edge, {7, 8});
    EXPECT_EQ(gap.nodes(), (Ids{3, 2, 1, 3, 4}));
    Cell bad(9, 4);
    bad.list[3] = -2;
    bad.add(TriFace, {1, 2, 3});
    bad.list[3] = 99;
    bad.add(TriFace, {1, 2, 3});
    EXPECT_EQ(bad.nodes(), (Ids{0, 0, 0, 99}));
}

TEST(KitShapeFaces, FaceStreamsOfElements)
{
    const Ids hex = {1, 2, 3, 4, 5, 6, 7, 8};
    Ids stream(40, -5);
    int length = -1;
    vis_ShapeFaceStream(7, 0, hex.data(), &length, stream.data());
    ASSERT_EQ(length, 30);
    EXPECT_EQ(Ids(stream.begin(), stream.begin() + 15), (Ids{2, 3, 4, 1, 2, 8, 7, 6, 5, 8, 5, 6, 2, 1, 5}));
    EXPECT_EQ(stream[30], -5);

    // Every face of the stream runs counter-clockwise seen from inside: reversed, it is an
    // outward face of the element.
    const struct {
        int shape;
        Ids ids;
        int length;
    } elements[] = {
        {2, {4, 5, 6}, 4},   {3, {4, 5, 6, 7}, 5},   {4, {1, 2, 3, 4}, 16},
        {5, {1, 2, 3, 4, 5}, 21}, {6, {1, 2, 3, 4, 5, 6}, 23}, {7, hex, 30},
    };
    for (const auto& el : elements) {
        std::fill(stream.begin(), stream.end(), -5);
        vis_ShapeFaceStream(el.shape, 99, el.ids.data(), &length, stream.data());
        ASSERT_EQ(length, el.length) << "shape " << el.shape;
        std::set<Ids> faces;
        for (int start = 0; start < length;) {
            int end = start + 1;
            while (stream[end] != stream[start])
                ++end;
            Ids face(stream.begin() + start, stream.begin() + end);
            std::reverse(face.begin(), face.end());
            faces.insert(Canonical(face));
            start = end + 1;
        }
        if (el.shape >= 4)
            EXPECT_EQ(faces, OutwardFaces(el.shape, el.ids)) << "shape " << el.shape;
        else
            EXPECT_EQ(*faces.begin(), Canonical(el.ids));
        EXPECT_EQ(stream[length], -5);
    }

    // The collapsed top of a hexahedron goes, its sides become triangles.
    const Ids collapsed = {1, 2, 3, 4, 5, 5, 5, 5};
    vis_ShapeFaceStream(7, 0, collapsed.data(), &length, stream.data());
    ASSERT_EQ(length, 21);
    EXPECT_EQ(Ids(stream.begin(), stream.begin() + 21),
              (Ids{2, 3, 4, 1, 2, 5, 2, 1, 5, 3, 5, 4, 3, 4, 5, 1, 4, 5, 3, 2, 5}));
    // A quadrilateral with equal ids 0-1 keeps 0, 2, 3; with 1-2 it keeps 0, 1, 3.
    const Ids wedge01 = {1, 1, 3, 4, 5, 6}; // face 2 (0, 1, 4, 3) -> 1, 1, 5, 4
    vis_ShapeFaceStream(6, 0, wedge01.data(), &length, stream.data());
    // Face 0 (0, 2, 1) collapses and goes; face 2 becomes 1, 5, 4.
    ASSERT_EQ(length, 4 + 4 + 5 + 5);
    EXPECT_EQ(Ids(stream.begin(), stream.begin() + 8), (Ids{6, 5, 4, 6, 4, 5, 1, 4}));
    const Ids hex12 = {1, 2, 2, 4, 5, 6, 7, 8}; // face 0 (0, 3, 2, 1) -> 1, 4, 2, 2: pair 2-3
    vis_ShapeFaceStream(7, 0, hex12.data(), &length, stream.data());
    EXPECT_EQ(Ids(stream.begin(), stream.begin() + 4), (Ids{2, 4, 1, 2}));
    const Ids hexdiag = {1, 2, 3, 4, 5, 6, 7, 5}; // face 1 (4, 5, 6, 7) -> 5, 6, 7, 5: pair 0-3
    vis_ShapeFaceStream(7, 0, hexdiag.data(), &length, stream.data());
    EXPECT_EQ(Ids(stream.begin() + 5, stream.begin() + 9), (Ids{7, 6, 5, 7}));

    for (int shape : {-1, 0, 1, 8, 9, 10}) {
        length = -1;
        vis_ShapeFaceStream(shape, 0, hex.data(), &length, stream.data());
        EXPECT_EQ(length, 0);
    }
}

} // namespace

} // namespace shape_face_test
