/*
 * Checks the shape topology model exposed by vis_Shape: node counts, corner, edge and face lists,
 * face forms, natural coordinates, edge masks, midside expansion and reversal, index copies and
 * packed codes. Each form is a Topo whose maxj holds the Lagrange or layer order in its low 16
 * bits and a mask of edges, one bit per edge from bit 16, above them. The helpers fill their
 * buffers with a guard value before each query, so any write past the count the model itself
 * reports shows up as a failed expectation. The central test walks every form of ModelForms and
 * checks that the lists agree with the geometry of the natural coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"

namespace shape_test {

namespace {

// Shape codes as the model numbers them; a table indexed by shape + 1 below relies on Pt to Hex
// being 0 to 7.
enum { Pt = 0, Ln = 1, Tri = 2, Quad = 3, Tet = 4, Pyr = 5, Wed = 6, Hex = 7, Pgon = 8, Phed = 9 };

// One element form: the shape code plus the three order fields that vis_Shape functions take
// unchanged.
struct Topo
{
    int shape, maxi, maxj, maxk;
};

// Readable label for failure messages: the mask part is split from the low order bits, so {Hex, 3,
// 3 << 16, 0} prints as "7,3,0+mask3,0".
std::string Name(const Topo& t)
{
    // maxj >> 16 is nonzero only when some edge bit is set, so unmasked forms print without a
    // "+mask" suffix.
    return std::to_string(t.shape) + "," + std::to_string(t.maxi) + "," + std::to_string(t.maxj & 0xFFFF) +
           (t.maxj >> 16 ? "+mask" + std::to_string(t.maxj >> 16) : "") + "," + std::to_string(t.maxk);
}

int NumNode(const Topo& t)
{
    // Starts at -1 so that a form the call never writes stays visibly different from a form that
    // has 0 nodes.
    int n = -1;
    vis_ShapeNumNode(t.shape, t.maxi, t.maxj, t.maxk, &n);
    return n;
}

// Corner node indices of a form, sized by vis_ShapeNumCorn, which takes only shape and maxi.
std::vector<int> Corners(const Topo& t)
{
    int nc = 0;
    vis_ShapeNumCorn(t.shape, t.maxi, &nc);
    // Slots the call leaves unwritten keep -9, which never equals a real node index.
    std::vector<int> c(nc, -9);
    vis_ShapeCorn(t.shape, t.maxi, t.maxj, t.maxk, c.data());
    return c;
}

// Edge node list of one edge, checked against the capacity vis_ShapeEdgeNum reports for the same
// form and edge.
std::vector<int> EdgeNodes(const Topo& t, int edge)
{
    int cap = 0;
    vis_ShapeEdgeNum(t.shape, t.maxi, t.maxj, t.maxk, edge, &cap);
    // Eight spare slots past the capacity act as a guard; a write past cap changes them from -9.
    std::vector<int> nodes(cap + 8, -9);
    int num = -1;
    vis_ShapeEdgeNode(t.shape, t.maxi, t.maxj, t.maxk, edge, &num, nodes.data());
    EXPECT_LE(num, cap);
    for (std::size_t i = cap; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i], -9) << "written beyond the edge's count";
    // A negative count, from a call that never wrote num, yields an empty list instead of a resize
    // failure.
    nodes.resize(num < 0 ? 0 : num);
    return nodes;
}

// Capacity of a face's list: the node count of the face form that vis_ShapeFaceTopo reports, taken
// with maxk 0 because a face has no layers.
int FaceCap(const Topo& t, int face)
{
    int fs = 0, fi = 0, fj = 0, cap = 0;
    vis_ShapeFaceTopo(t.shape, t.maxi, t.maxj, t.maxk, face, &fs, &fi, &fj);
    vis_ShapeNumNode(fs, fi, fj, 0, &cap);
    return cap;
}

// Face node list, with the same guard check as EdgeNodes but with FaceCap as the capacity.
std::vector<int> FaceNodes(const Topo& t, int face)
{
    const int cap = FaceCap(t, face);
    std::vector<int> nodes(cap + 8, -9);
    int num = -1;
    vis_ShapeFaceNode(t.shape, t.maxi, t.maxj, t.maxk, face, &num, nodes.data());
    EXPECT_LE(num, cap);
    for (std::size_t i = cap; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i], -9) << "written beyond the face's count";
    nodes.resize(num < 0 ? 0 : num);
    return nodes;
}

std::vector<int> FaceCorners(const Topo& t, int face)
{
    // Sixteen slots hold any face of the fixed shapes; no guard check runs here, since only the
    // count and values are compared.
    std::vector<int> c(16, -9);
    int num = -1;
    vis_ShapeFaceCorn(t.shape, t.maxi, t.maxj, t.maxk, face, &num, c.data());
    c.resize(num < 0 ? 0 : num);
    return c;
}

// Natural coordinates of every node, three per node, with six guard doubles past the end.
std::vector<double> Coords(const Topo& t)
{
    const int n = NumNode(t);
    std::vector<double> c(3 * n + 6, 99.0);
    vis_ShapeNatCoordsdv(t.shape, t.maxi, t.maxj, t.maxk, c.data());
    // Any slot past 3 * n that lost its 99.0 was written beyond the node count.
    for (std::size_t i = 3 * n; i < c.size(); ++i)
        EXPECT_EQ(c[i], 99.0) << "coordinates written beyond the node count of " << Name(t);
    c.resize(3 * n);
    return c;
}

// ---------------------------------------------------------------------------------------

TEST(KitShapes, NodeCounts)
{
    // Each case pairs a form with its expected node count; 0 marks forms the model rejects.
    const struct {
        Topo t;
        int count;
    } cases[] = {
        {{Pt, 0, 0, 0}, 1},        {{Pt, 5, 0, 0}, 5},        {{Ln, 0, 0, 0}, 2},
        {{Ln, 3, 0, 0}, 3},        {{Ln, 3, 3, 0}, 3},        {{Tri, 0, 0, 0}, 3},
        {{Tri, 3, 0, 0}, 6},       {{Tri, 4, 0, 0}, 9},       {{Tri, 3, 3, 0}, 6},
        {{Tri, 4, 4, 0}, 10},      {{Tri, 3, 2, 0}, 4},       {{Quad, 3, 0, 0}, 8},
        {{Quad, 4, 0, 0}, 12},     {{Quad, 3, 3, 0}, 9},      {{Quad, 4, 2, 0}, 8},
        {{Tet, 3, 0, 0}, 10},      {{Tet, 4, 0, 0}, 16},      {{Tet, 3, 0, 1}, 7},
        {{Tet, 4, 4, 4}, 20},      {{Tet, 3, 3, 1}, 7},       {{Pyr, 3, 0, 0}, 13},
        {{Pyr, 4, 0, 0}, 21},      {{Pyr, 3, 0, 1}, 9},       {{Pyr, 3, 3, 3}, 14},
        {{Pyr, 4, 4, 4}, 30},      {{Pyr, 3, 3, 2}, 10},      {{Wed, 3, 0, 0}, 15},
        {{Wed, 3, 0, 2}, 12},      {{Wed, 3, 3, 2}, 12},      {{Hex, 0, 0, 0}, 8},
        {{Hex, 3, 0, 0}, 20},      {{Hex, 4, 0, 0}, 32},      {{Hex, 3, 0, 2}, 16},
        {{Hex, 3, 0, 3}, 24},      {{Hex, 3, 3, 3}, 27},      {{Hex, 4, 3, 2}, 24},
        {{Pgon, 7, 0, 0}, 7},      {{Phed, 23, 0, 0}, 23},    {{-1, 0, 0, 0}, 0},
        // Masked edges lose their midside nodes.
        {{Tet, 3, 1 << 21, 0}, 9}, {{Hex, 3, 3 << 16, 0}, 18}, {{Hex, 4, 1 << 16, 0}, 30},
        {{Quad, 3, 3 | 1 << 16, 0}, 8},
        // A mask bit of an edge without midside nodes, or beyond the shape's edges, removes
        // nothing.
        {{Hex, 2, 0xFFF << 16, 0}, 8}, {{Tri, 3, 1 << 19, 0}, 6}, {{Tet, 3, 1 << 21, 1}, 7},
        // A masked edge in the second direction loses its own midside nodes.
        {{Hex, 4, 3 | 1 << 17, 3}, 35},
        // Orders the serendipity tables do not hold, and counts beyond the int range.
        {{Hex, 5, 0, 0}, 0},       {{Quad, 1, 0, 0}, 0},      {{Hex, 65535, 65535, 32767}, 0},
        {{Tet, INT_MAX, INT_MAX, INT_MAX}, 0}, {{Quad, -3, 2, 0}, 0}, {{Wed, 3, 0, -2}, 0},
        {{11, 3, 0, 0}, 0},
    };
    // Traced example: {Tet, 3, 1 << 21, 0} masks bit 21 - 16 = edge 5, so the 10-node tetrahedron
    // loses one midside node and counts 9; {Hex, 4, 1 << 16, 0} drops both interior nodes of edge
    // 0, so 32 becomes 30.
    for (const auto& c : cases)
        EXPECT_EQ(NumNode(c.t), c.count) << Name(c.t);

    // Both tables are indexed by shape + 1 for shapes -1 to 7, so shape -1 reads index 0 and gets
    // no corners and no edges.
    const int corners[] = {0, 1, 2, 3, 4, 4, 5, 6, 8};
    const int edges[] = {0, 0, 1, 3, 4, 6, 8, 9, 12};
    for (int shape = -1; shape <= 7; ++shape) {
        int nc = -1, ne = -1;
        // maxi 99 shows that the fixed shapes' corner and edge counts do not depend on maxi.
        vis_ShapeNumCorn(shape, 99, &nc);
        vis_ShapeNumEdge(shape, 99, &ne);
        EXPECT_EQ(nc, corners[shape + 1]) << shape;
        EXPECT_EQ(ne, edges[shape + 1]) << shape;
    }
    // For a polygon the corner count follows maxi, and for a polyhedron the edge count does too.
    int n = 0;
    vis_ShapeNumCorn(Pgon, 6, &n);
    EXPECT_EQ(n, 6);
    vis_ShapeNumEdge(Phed, 9, &n);
    EXPECT_EQ(n, 9);
}

// Edge node counts per form and edge; out-of-range edges and points have 0.
TEST(KitShapes, EdgeNodeCounts)
{
    const struct {
        Topo t;
        int edge, count;
    } cases[] = {
        {{Hex, 3, 0, 2}, 9, 2},  {{Hex, 3, 0, 2}, 0, 3},  {{Wed, 3, 0, 0}, 7, 3},  {{Wed, 3, 0, 4}, 7, 4},
        {{Ln, 0, 0, 0}, 0, 2},   {{Ln, 4, 0, 0}, 0, 4},   {{Hex, 0, 0, 0}, 0, 2},  {{Hex, 4, 3, 2}, 0, 4},
        {{Hex, 4, 3, 2}, 1, 3},  {{Hex, 4, 3, 2}, 8, 2},  {{Tri, 4, 2, 0}, 0, 4},  {{Tri, 4, 2, 0}, 1, 2},
        {{Tri, 4, 4, 0}, 2, 4},  {{Quad, 4, 3, 0}, 3, 3}, {{Tet, 3, 0, 1}, 2, 3},  {{Tet, 3, 0, 1}, 3, 2},
        {{Pyr, 3, 3, 3}, 6, 3},  {{Pyr, 3, 3, 1}, 6, 2},  {{Pyr, 4, 2, 1}, 1, 2},  {{Pyr, 4, 2, 1}, 2, 4},
        {{Hex, 3, 1 << 27, 0}, 11, 2}, {{Hex, 3, 1 << 27, 0}, 10, 3}, {{Pgon, 9, 0, 0}, 3, 2},
        {{Hex, 3, 0, 0}, 12, 0}, {{Tet, 3, 0, 0}, -1, 0}, {{Pt, 0, 0, 0}, 0, 0},
    };
    // Example: {Hex, 3, 0, 2} edge 9 runs through the two layers and holds 2 nodes, while base
    // edge 0 keeps the quadratic 3; a hexahedron edge index of 12 is past its twelve edges and
    // gives 0.
    for (const auto& c : cases) {
        int n = -1;
        vis_ShapeEdgeNum(c.t.shape, c.t.maxi, c.t.maxj, c.t.maxk, c.edge, &n);
        EXPECT_EQ(n, c.count) << Name(c.t) << " edge " << c.edge;
    }
}

// Cross-checks three tables against each other: face edges, edge corners and edge faces must all
// describe the same solids.
TEST(KitShapes, EdgesOfFacesAndFacesOfEdgesAgree)
{
    for (int shape = Tet; shape <= Hex; ++shape) {
        int nf = 0, ne = 0;
        // Faces of Tet, Pyr, Wed and Hex in that order, indexed by shape - Tet.
        const int faceCounts[] = {4, 5, 5, 6};
        nf = faceCounts[shape - Tet];
        // Edge counts come from maxi 0, and vis_ShapeNumEdge does not depend on order for these
        // shapes.
        vis_ShapeNumEdge(shape, 0, &ne);
        std::vector<std::set<int>> facesOfEdge(ne);
        for (int f = 0; f < nf; ++f) {
            int num = 0, edges[4];
            vis_ShapeFaceEdges(shape, f, &num, edges);
            const std::vector<int> corners = FaceCorners({shape, 0, 0, 0}, f);
            ASSERT_EQ(num, static_cast<int>(corners.size()));
            // Comparing sets leaves the direction of each edge free; only its two corners must
            // match the face's consecutive corners.
            for (int m = 0; m < num; ++m) {
                // Face edge m joins face corners m and m + 1.
                int pair[2];
                vis_ShapeEdgeCorn(shape, 0, 0, 0, edges[m], pair);
                EXPECT_EQ(std::set<int>(pair, pair + 2), (std::set<int>{corners[m], corners[(m + 1) % num]}))
                    << shape << " face " << f << " edge " << m;
                facesOfEdge[edges[m]].insert(f);
            }
        }
        // Each solid edge lies on exactly two faces, and the faces found by walking face edges
        // must be those two.
        for (int e = 0; e < ne; ++e) {
            int num = 0, faces[2];
            vis_ShapeEdgeFaces(shape, e, &num, faces);
            ASSERT_EQ(num, 2);
            EXPECT_EQ(std::set<int>(faces, faces + 2), facesOfEdge[e]) << shape << " edge " << e;
        }
    }
    // Lower-dimensional and out-of-range cases: a quadrilateral edge borders only face 0, and
    // invalid edge or face indices give a count of 0.
    int num = 0, faces[2] = {-1, -1}, edges[4];
    vis_ShapeEdgeFaces(Quad, 3, &num, faces);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(faces[0], 0);
    vis_ShapeFaceEdges(Tri, 0, &num, edges);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(edges[2], 2);
    vis_ShapeFaceEdges(Ln, 0, &num, edges);
    EXPECT_EQ(num, 1);
    vis_ShapeEdgeFaces(Hex, 12, &num, faces);
    EXPECT_EQ(num, 0);
    vis_ShapeFaceEdges(Tet, 4, &num, edges);
    EXPECT_EQ(num, 0);
    // The tabled rows.
    int pair[2];
    // Spot checks of single table rows, so a reordering that still passes the set comparisons
    // above is caught.
    vis_ShapeEdgeFaces(Pyr, 5, &num, faces);
    EXPECT_EQ(faces[0], 2);
    EXPECT_EQ(faces[1], 1);
    vis_ShapeFaceEdges(Wed, 3, &num, edges);
    EXPECT_EQ(std::vector<int>(edges, edges + num), (std::vector<int>{6, 5, 8, 2}));
    vis_ShapeEdgeCorn(Wed, 0, 0, 0, 8, pair);
    EXPECT_EQ(pair[0], 2);
    EXPECT_EQ(pair[1], 5);
}

// Each case gives the face form (shape, maxi, maxj) the model reports for one face of an element
// form.
TEST(KitShapes, FaceTopologies)
{
    const struct {
        Topo t;
        int face, shape, maxi, maxj;
    } cases[] = {
        {{Tri, 3, 3, 0}, 0, Tri, 3, 3},        {{Quad, 4, 2, 0}, 0, Quad, 4, 2},
        {{Tet, 3, 0, 0}, 2, Tri, 3, 0},        {{Tet, 3, 3, 3}, 1, Tri, 3, 3},
        {{Tet, 3, 3, 1}, 0, Tri, 3, 3},        {{Tet, 3, 3, 1}, 2, Tri, 3, 1},
        {{Tet, 3, 3, 2}, 2, Tri, 0, 0},        {{Tet, 3, 0, 1}, 0, Tri, 3, 0},
        {{Tet, 3, 0, 1}, 3, Tri, 3, 1},        {{Pyr, 3, 3, 3}, 0, Quad, 3, 3},
        {{Pyr, 3, 3, 3}, 4, Tri, 3, 3},        {{Pyr, 3, 3, 2}, 1, Tri, 3, 2},
        {{Pyr, 3, 0, 0}, 2, Tri, 3, 0},        {{Wed, 3, 0, 0}, 1, Tri, 3, 0},
        {{Wed, 3, 0, 0}, 3, Quad, 3, 0},       {{Wed, 3, 0, 2}, 2, Quad, 3, 2},
        {{Wed, 3, 0, 2}, 3, Quad, 2, 3},       {{Wed, 4, 4, 2}, 0, Tri, 4, 4},
        {{Hex, 3, 0, 0}, 0, Quad, 3, 0},       {{Hex, 4, 3, 2}, 0, Quad, 3, 4},
        {{Hex, 4, 3, 2}, 1, Quad, 4, 3},       {{Hex, 4, 3, 2}, 2, Quad, 4, 2},
        {{Hex, 4, 3, 2}, 3, Quad, 2, 4},       {{Hex, 4, 3, 2}, 4, Quad, 2, 3},
        {{Hex, 4, 3, 2}, 5, Quad, 3, 2},       {{Hex, 3, 0, 2}, 4, Quad, 2, 3},
        {{Hex, 0, 0, 2}, 4, Quad, 2, 2},       {{Hex, 3, 0, 2}, 5, Quad, 3, 2},
        {{Hex, 3, 0, 0}, 4, Quad, 3, 0},       {{Hex, 3, 0, 0}, 6, 0, 0, 0},
        {{Pgon, 7, 5, 0}, 0, Pgon, 7, 5},      {{Phed, 30, 0, 0}, 2, Pgon, 0, 0},
        {{Ln, 3, 0, 0}, 0, 0, 0, 0},
        // Masks: a face edge whose element edge has no midside node is masked on the face.
        {{Hex, 3, 1 << 16, 0}, 0, Quad, 3, 1 << 19},  {{Hex, 3, 1 << 16, 0}, 2, Quad, 3, 1 << 16},
        {{Hex, 3, 1 << 16, 0}, 1, Quad, 3, 0},        {{Tri, 3, 1 << 17, 0}, 0, Tri, 3, 1 << 17},
        {{Tet, 3, 1 << 21, 0}, 3, Tri, 3, 1 << 17},   {{Hex, 4, 3 | 1 << 17, 3}, 0, Quad, 3, 4 | 1 << 18},
    };
    // Example for the mask rows: in {Hex, 3, 1 << 16, 0} face 0 runs through corners 0, 3, 2, 1,
    // so its fourth edge, from 1 back to 0, is element edge 0 and carries the mask as 1 << 19.
    for (const auto& c : cases) {
        int s = -1, i = -1, j = -1;
        vis_ShapeFaceTopo(c.t.shape, c.t.maxi, c.t.maxj, c.t.maxk, c.face, &s, &i, &j);
        EXPECT_EQ(s, c.shape) << Name(c.t) << " face " << c.face;
        EXPECT_EQ(i, c.maxi) << Name(c.t) << " face " << c.face;
        EXPECT_EQ(j, c.maxj) << Name(c.t) << " face " << c.face;
    }
}

// ---------------------------------------------------------------------------------------
// Node numbering and natural coordinates

void ExpectPoint(const std::vector<double>& c, int node, double r, double s, double t, const std::string& what)
{
    // ASSERT here ends only this helper, so one short coordinate list does not stop the calling
    // loop.
    ASSERT_LT(3 * node + 2, static_cast<int>(c.size())) << what;
    EXPECT_NEAR(c[3 * node], r, 1e-12) << what << " node " << node;
    EXPECT_NEAR(c[3 * node + 1], s, 1e-12) << what << " node " << node;
    EXPECT_NEAR(c[3 * node + 2], t, 1e-12) << what << " node " << node;
}

// Natural coordinates of individual nodes, each compared to 1e-12; h, a and b are the half and
// third points.
TEST(KitShapes, NaturalCoordinatesOfTabledNodes)
{
    const double h = 0.5, a = 1.0 / 3, b = 2.0 / 3;
    const struct {
        Topo t;
        int node;
        double r, s, tt;
    } cases[] = {
        {{Tet, 3, 0, 0}, 4, h, 0, 0},   {{Tet, 3, 0, 0}, 5, h, h, 0},    {{Tet, 3, 0, 0}, 6, 0, h, 0},
        {{Tet, 3, 0, 0}, 7, 0, 0, h},   {{Tet, 3, 0, 0}, 8, h, 0, h},    {{Tet, 3, 0, 0}, 9, 0, h, h},
        {{Wed, 3, 0, 0}, 6, h, 0, -1},  {{Wed, 3, 0, 0}, 7, h, h, -1},   {{Wed, 3, 0, 0}, 8, 0, h, -1},
        {{Wed, 3, 0, 0}, 9, h, 0, 1},   {{Wed, 3, 0, 0}, 11, 0, h, 1},   {{Wed, 3, 0, 0}, 12, 0, 0, 0},
        {{Wed, 3, 0, 0}, 13, 1, 0, 0},  {{Wed, 3, 0, 0}, 14, 0, 1, 0},   {{Tri, 4, 0, 0}, 3, a, 0, 0},
        {{Tri, 4, 0, 0}, 4, b, 0, 0},   {{Tri, 4, 0, 0}, 5, b, a, 0},    {{Tri, 4, 0, 0}, 6, a, b, 0},
        {{Tri, 4, 0, 0}, 7, 0, b, 0},   {{Tri, 4, 0, 0}, 8, 0, a, 0},    {{Hex, 3, 3, 3}, 13, 0, 0, 0},
        {{Hex, 3, 3, 3}, 26, 1, 1, 1},  {{Hex, 3, 3, 3}, 4, 0, 0, -1},   {{Tri, 4, 4, 0}, 3, 1, 0, 0},
        {{Tri, 4, 4, 0}, 9, 0, 1, 0},   {{Tri, 4, 4, 0}, 5, a, a, 0},    {{Pyr, 3, 3, 3}, 9, -1, -1, 0},
        {{Pyr, 3, 3, 3}, 10, 1, -1, 0}, {{Pyr, 3, 3, 3}, 11, -1, 1, 0},  {{Pyr, 3, 3, 3}, 12, 1, 1, 0},
        {{Pyr, 3, 3, 3}, 13, 0, 0, 1},  {{Pyr, 3, 3, 2}, 4, 0, 0, -1},   {{Pyr, 3, 3, 2}, 9, 0, 0, 1},
        {{Pyr, 3, 0, 0}, 9, -1, -1, 0}, {{Pyr, 3, 0, 0}, 12, -1, 1, 0},  {{Pyr, 3, 0, 0}, 5, 0, -1, -1},
        {{Hex, 3, 0, 3}, 8, -1, -1, 0}, {{Hex, 3, 0, 3}, 23, -1, 0, 1},  {{Hex, 3, 0, 0}, 16, -1, -1, 0},
        {{Hex, 4, 0, 0}, 8, -a, -1, -1}, {{Hex, 4, 0, 0}, 9, a, -1, -1}, {{Ln, 4, 0, 0}, 1, -a, 0, 0},
        {{Ln, 4, 0, 0}, 3, 1, 0, 0},    {{Tri, 4, 2, 0}, 4, 0, 1, 0},    {{Tet, 3, 3, 1}, 6, 0, 0, 1},
        {{Tet, 3, 0, 1}, 6, 0, h, 0},   {{Pyr, 4, 4, 4}, 16, -1, -1, -a}, {{Pyr, 4, 4, 4}, 25, -1, -1, a},
        // The 8-node quadrilateral with edge 0 masked.
        {{Quad, 3, 1 << 16, 0}, 4, 1, 0, 0}, {{Quad, 3, 1 << 16, 0}, 5, 0, 1, 0},
        {{Quad, 3, 1 << 16, 0}, 6, -1, 0, 0},
    };
    // Coords also checks, through its guard, that nothing is written past the node count of each
    // form.
    for (const auto& c : cases) {
        const std::vector<double> coords = Coords(c.t);
        ExpectPoint(coords, c.node, c.r, c.s, c.tt, Name(c.t));
    }
    // The same form is asserted as 10 nodes, because node 9 of it is read in the table above.
    EXPECT_EQ(NumNode({Pyr, 3, 3, 2}), 10);

    // Single precision rounds the same values.
    std::vector<float> f(30 * 3);
    // 30 nodes of room, more than the 16 of a cubic tetrahedron; the float values must be the
    // doubles rounded once.
    vis_ShapeNatCoordsfv(Tet, 4, 0, 0, f.data());
    EXPECT_EQ(f[3 * 4], static_cast<float>(1.0 / 3));
    EXPECT_EQ(f[3 * 15 + 2], static_cast<float>(2.0 / 3));
}

// Polygons and points get only a first node at the origin, and each shape has a centre in as many
// coordinates as its dimension.
TEST(KitShapes, PointsPolygonsAndCentres)
{
    std::vector<double> c(30, 7.0);
    vis_ShapeNatCoordsdv(Pgon, 7, 0, 0, c.data());
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[2], 0.0);
    // The 7.0 in slot 3 proves the polygon call wrote exactly three values, even with maxi 7.
    EXPECT_EQ(c[3], 7.0) << "a polygon receives its first node only";
    c.assign(4, 7.0);
    vis_ShapeNatCoordsdv(Pt, 0, 0, 0, c.data());
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[3], 7.0);

    const struct {
        int shape;
        std::vector<double> centre;
    } centres[] = {
        {Pt, {}}, {Ln, {0}}, {Tri, {1.0 / 3, 1.0 / 3}}, {Quad, {0, 0}}, {Tet, {0.25, 0.25, 0.25}},
        {Pyr, {0, 0, -0.6}}, {Wed, {1.0 / 3, 1.0 / 3, 0}}, {Hex, {0, 0, 0}}, {Pgon, {0, 0}}, {Phed, {0, 0, 0}},
    };
    // Four slots preset to 5 show how many coordinates each centre call writes: the point writes
    // none, the line one, the polyhedron three.
    for (const auto& e : centres) {
        double d[4] = {5, 5, 5, 5};
        float f[4] = {5, 5, 5, 5};
        vis_ShapeCenterdv(e.shape, d);
        vis_ShapeCenterfv(e.shape, f);
        for (std::size_t i = 0; i < 4; ++i) {
            const double want = i < e.centre.size() ? e.centre[i] : 5.0;
            EXPECT_EQ(d[i], want) << e.shape << " " << i;
            EXPECT_EQ(f[i], static_cast<float>(want)) << e.shape << " " << i;
        }
    }

    // The pyramid table gives corner 2 as (1, ·, -1) and apex 4 at t = 1; 25 floats leave room for
    // more corners than a pyramid has.
    float corners[25];
    vis_ShapeCornCoordsfv(Pyr, corners);
    EXPECT_EQ(corners[3 * 2], 1.0f);
    EXPECT_EQ(corners[3 * 2 + 2], -1.0f);
    EXPECT_EQ(corners[3 * 4 + 2], 1.0f);
    // A polygon and the unknown shape 10 have no corner table, so slot 0 keeps the 9.
    corners[0] = 9;
    vis_ShapeCornCoordsfv(Pgon, corners);
    vis_ShapeCornCoordsfv(10, corners);
    EXPECT_EQ(corners[0], 9.0f);
}

// ---------------------------------------------------------------------------------------
// Corner, edge and face lists

TEST(KitShapes, TabledLists)
{
    using V = std::vector<int>;
    // Lagrange forms number nodes as a grid, so the 27-node hexahedron's corners sit at the grid
    // ends 0, 2, 8, 6, 18, 20, 26, 24.
    EXPECT_EQ(Corners({Hex, 3, 3, 3}), (V{0, 2, 8, 6, 18, 20, 26, 24}));
    EXPECT_EQ(Corners({Pyr, 3, 3, 3}), (V{0, 2, 8, 6, 13}));
    EXPECT_EQ(Corners({Tri, 4, 4, 0}), (V{0, 3, 9}));
    EXPECT_EQ(Corners({Tri, 3, 2, 0}), (V{0, 2, 3}));
    EXPECT_EQ(Corners({Hex, 3, 0, 3}), (V{0, 1, 2, 3, 16, 17, 18, 19}));
    EXPECT_EQ(Corners({Wed, 4, 0, 2}), (V{0, 1, 2, 9, 10, 11}));
    // Masking edge 0 of the 9-node Lagrange quadrilateral removes node 1, so the grid corners 0,
    // 2, 8, 6 shift down to 0, 1, 7, 5.
    EXPECT_EQ(Corners({Quad, 3, 3 + 65536, 0}), (V{0, 1, 7, 5}));
    // In the two-layer hexahedron with edge 0 masked, the bottom layer keeps 7 nodes, so the top
    // corners start at 7.
    EXPECT_EQ(Corners({Hex, 3, 65536, 2}), (V{0, 1, 2, 3, 7, 8, 9, 10}));
    EXPECT_EQ(Corners({Tet, 3, 3, 1}), (V{0, 2, 5, 6}));
    EXPECT_EQ(Corners({Tet, 4, 4, 4}), (V{0, 3, 9, 19}));
    EXPECT_EQ(Corners({Wed, 3, 3, 2}), (V{0, 2, 5, 6, 8, 11}));
    EXPECT_EQ(Corners({Pyr, 3, 2, 1}), (V{0, 2, 5, 3, 6}));
    EXPECT_EQ(Corners({Ln, 4, 0, 0}), (V{0, 3}));
    EXPECT_EQ(Corners({Pgon, 5, 0, 0}), (V{0, 1, 2, 3, 4}));
    EXPECT_EQ(Corners({Pt, 0, 0, 0}), (V{0}));

    // Edge corners are node indices in the element's own numbering: edge 11 of the 27-node form
    // joins grid nodes 6 and 24, not 3 and 7.
    int pair[2] = {-1, -1};
    vis_ShapeEdgeCorn(Hex, 3, 0, 0, 11, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{3, 7}));
    vis_ShapeEdgeCorn(Hex, 3, 3, 3, 11, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{6, 24}));
    vis_ShapeEdgeCorn(Ln, 0, 0, 0, 0, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{0, 1}));
    vis_ShapeEdgeCorn(Ln, 4, 0, 0, 3, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{0, 3}));
    vis_ShapeEdgeCorn(Pgon, 5, 0, 0, 3, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{3, 4}));
    // Polyhedra, points and out-of-range edges leave the pair untouched, as the reset to -1 shows.
    pair[0] = pair[1] = -1;
    vis_ShapeEdgeCorn(Phed, 5, 0, 0, 0, pair);
    vis_ShapeEdgeCorn(Pt, 0, 0, 0, 0, pair);
    vis_ShapeEdgeCorn(Hex, 3, 0, 0, 12, pair);
    EXPECT_EQ(V(pair, pair + 2), (V{-1, -1}));

    // Edge lists run from the first corner to the second: edge 5 of the cubic tetrahedron goes
    // from corner 2 through 14 and 15 to corner 3.
    EXPECT_EQ(EdgeNodes({Tet, 4, 0, 0}, 5), (V{2, 14, 15, 3}));
    EXPECT_EQ(EdgeNodes({Hex, 3, 1 << 27, 0}, 11), (V{3, 7}));
    EXPECT_EQ(EdgeNodes({Hex, 3, 0, 3}, 8), (V{0, 8, 16}));
    EXPECT_EQ(EdgeNodes({Hex, 3, 3, 3}, 1), (V{2, 5, 8}));
    EXPECT_EQ(EdgeNodes({Hex, 3, 3, 3}, 10), (V{8, 17, 26}));
    EXPECT_EQ(EdgeNodes({Tri, 4, 4, 0}, 2), (V{9, 7, 4, 0}));
    EXPECT_EQ(EdgeNodes({Tet, 3, 0, 1}, 4), (V{1, 3}));
    EXPECT_EQ(EdgeNodes({Pyr, 3, 0, 0}, 6), (V{2, 11, 4}));
    EXPECT_EQ(EdgeNodes({Ln, 4, 0, 0}, 0), (V{0, 1, 2, 3}));
    EXPECT_EQ(EdgeNodes({Ln, 3, 1 << 16, 0}, 0), (V{0, 1}));
    EXPECT_EQ(EdgeNodes({Pgon, 5, 0, 0}, 3), (V{3, 4}));
    EXPECT_EQ(EdgeNodes({Phed, 5, 0, 0}, 0), V{});

    // Face lists run corners first, counter-clockwise from outside, then the edge and interior
    // nodes; a Lagrange face lists its nodes in grid order.
    EXPECT_EQ(FaceNodes({Tet, 4, 0, 0}, 2), (V{0, 3, 2, 10, 11, 15, 14, 8, 9}));
    EXPECT_EQ(FaceNodes({Wed, 3, 0, 0}, 3), (V{0, 3, 5, 2, 12, 11, 14, 8}));
    EXPECT_EQ(FaceNodes({Pyr, 4, 0, 0}, 1), (V{0, 1, 4, 5, 6, 15, 16, 14, 13}));
    EXPECT_EQ(FaceNodes({Hex, 3, 0, 0}, 0), (V{0, 3, 2, 1, 11, 10, 9, 8}));
    EXPECT_EQ(FaceNodes({Hex, 3, 0, 0}, 2), (V{0, 1, 5, 4, 8, 17, 12, 16}));
    EXPECT_EQ(FaceNodes({Tet, 3, 0, 0}, 0), (V{0, 2, 1, 6, 5, 4}));
    EXPECT_EQ(FaceNodes({Hex, 3, 3, 3}, 0), (V{0, 3, 6, 1, 4, 7, 2, 5, 8}));
    EXPECT_EQ(FaceNodes({Hex, 3, 0, 3}, 2), (V{0, 4, 1, 8, 12, 9, 16, 20, 17}));
    EXPECT_EQ(FaceNodes({Tet, 3, 3, 3}, 0), (V{0, 3, 5, 1, 4, 2}));
    EXPECT_EQ(FaceNodes({Tet, 3, 3, 1}, 1), (V{0, 1, 2, 6}));
    EXPECT_EQ(FaceNodes({Tet, 3, 3, 1}, 2), (V{5, 3, 0, 6}));
    EXPECT_EQ(FaceNodes({Tet, 3, 3, 1}, 0), (V{0, 3, 5, 1, 4, 2}));
    EXPECT_EQ(FaceNodes({Tet, 3, 0, 1}, 2), (V{2, 6, 0, 3}));
    EXPECT_EQ(FaceNodes({Pyr, 3, 3, 3}, 0), (V{2, 1, 0, 5, 4, 3, 8, 7, 6}));
    EXPECT_EQ(FaceNodes({Pyr, 3, 3, 2}, 0), (V{0, 3, 6, 1, 4, 7, 2, 5, 8}));
    // With edge 0 masked, face 0 of the 20-node hexahedron drops node 8 and keeps the other three
    // midside nodes 10, 9, 8 of the renumbered list.
    EXPECT_EQ(FaceNodes({Hex, 3, 1 << 16, 0}, 0), (V{0, 3, 2, 1, 10, 9, 8}));
    EXPECT_EQ(FaceNodes({Quad, 3, 1 << 16, 0}, 5), (V{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FaceNodes({Pgon, 4, 0, 0}, 0), (V{0, 1, 2, 3}));
    EXPECT_EQ(FaceNodes({Ln, 3, 0, 0}, 0), V{});

    // Face corners alone; a quadrilateral accepts any face index, here 7, and a hexahedron's face
    // 6 does not exist.
    EXPECT_EQ(FaceCorners({Pyr, 3, 3, 3}, 0), (V{0, 6, 8, 2}));
    EXPECT_EQ(FaceCorners({Tet, 3, 3, 3}, 0), (V{0, 5, 2}));
    EXPECT_EQ(FaceCorners({Quad, 3, 3, 0}, 7), (V{0, 2, 8, 6}));
    EXPECT_EQ(FaceCorners({Pgon, 4, 0, 0}, 2), (V{0, 1, 2, 3}));
    EXPECT_EQ(FaceCorners({Hex, 3, 0, 0}, 6), V{});
}

// Every form of the model: its lists agree with its natural coordinates.
struct FormCase
{
    Topo t;
    bool exactFaces = true; // the face topology describes the element's own faces
};

// Builds every form the consistency test walks: all serendipity orders of each shape, then
// Lagrange, layered and masked forms.
std::vector<FormCase> ModelForms()
{
    std::vector<FormCase> forms;
    // Orders 0, 2, 3 and 4 for each shape from Tri to Hex, with no Lagrange order, layers or mask.
    for (int maxi : {0, 2, 3, 4})
        for (int shape : {Tri, Quad, Tet, Pyr, Wed, Hex})
            forms.push_back({{shape, maxi, 0, 0}});
    for (int maxi : {0, 2, 3, 4, 6})
        forms.push_back({{Ln, maxi, 0, 0}});
    const Topo more[] = {
        {Tri, 2, 2, 0},  {Tri, 3, 3, 0},  {Tri, 5, 5, 0},  {Tri, 3, 2, 0},  {Tri, 4, 1, 0},
        {Quad, 2, 2, 0}, {Quad, 3, 3, 0}, {Quad, 4, 3, 0}, {Quad, 3, 2, 0}, {Quad, 5, 4, 0},
        {Tet, 3, 0, 1},  {Tet, 4, 0, 2},  {Tet, 2, 0, 1},  {Tet, 2, 2, 2},  {Tet, 3, 3, 3},
        {Tet, 4, 4, 4},  {Tet, 3, 3, 1},  {Tet, 4, 4, 1},  {Pyr, 3, 0, 1},  {Pyr, 4, 0, 1},
        {Pyr, 2, 2, 2},  {Pyr, 3, 3, 3},  {Pyr, 4, 4, 4},  {Pyr, 3, 3, 2},  {Pyr, 3, 3, 1},
        {Wed, 2, 0, 2},  {Wed, 3, 0, 2},  {Wed, 3, 0, 3},  {Wed, 4, 0, 2},  {Wed, 2, 2, 2},
        {Wed, 3, 3, 3},  {Wed, 3, 3, 2},  {Wed, 4, 4, 3},  {Hex, 2, 0, 2},  {Hex, 3, 0, 2},
        {Hex, 3, 0, 3},  {Hex, 4, 0, 3},  {Hex, 0, 0, 4},  {Hex, 2, 2, 2},  {Hex, 3, 3, 3},
        {Hex, 4, 3, 2},  {Hex, 3, 2, 4},  {Hex, 5, 4, 3},
        // Masks.
        {Ln, 3, 1 << 16, 0},           {Tri, 3, 1 << 17, 0},          {Tri, 4, 7 << 16, 0},
        {Tri, 3, 3 | 1 << 16, 0},      {Quad, 3, 1 << 16, 0},         {Quad, 4, 5 << 16, 0},
        {Quad, 3, 3 | 1 << 16, 0},     {Quad, 4, 3 | 2 << 16, 0},     {Tet, 3, 1 << 21, 0},
        {Tet, 3, 63 << 16, 0},         {Tet, 4, 1 << 16, 0},          {Tet, 3, 3 | 1 << 16, 3},
        {Pyr, 3, 1 << 16, 0},          {Pyr, 3, 0x90 << 16, 0},       {Pyr, 4, 0xFF << 16, 0},
        {Pyr, 3, 3 | 1 << 20, 3},      {Wed, 3, 1 << 16, 0},          {Wed, 3, 1 << 22, 0},
        {Wed, 4, 0x1FF << 16, 0},      {Wed, 3, 1 << 16, 2},          {Wed, 3, 3 | 1 << 17, 3},
        {Hex, 3, 3 << 16, 0},          {Hex, 3, 1 << 27, 0},          {Hex, 4, 0xA5A << 16, 0},
        {Hex, 3, 1 << 16, 2},          {Hex, 3, 5 << 16, 3},          {Hex, 3, 3 | 1 << 16, 3},
        {Hex, 4, 3 | 1 << 17, 3},      {Hex, 4, 3 | 1 << 24, 3},
    };
    for (const Topo& t : more)
        forms.push_back({t});
    // Collapsed pyramids with a non-square base, and a collapsed tetrahedron whose side faces
    // the face topology reports as linear: the face topology does not describe their faces.
    forms.push_back({{Pyr, 4, 2, 1}, false});
    // For these two forms the face lists are checked only for nodes lying on the face plane, not
    // for matching the face form's count.
    forms.push_back({{Tet, 3, 3, 2}, false});
    return forms;
}

// Point or difference in natural space, with r, s, t as components.
struct P3
{
    double r, s, t;
};
P3 At(const std::vector<double>& c, int node) { return {c[3 * node], c[3 * node + 1], c[3 * node + 2]}; }
P3 Sub(P3 a, P3 b) { return {a.r - b.r, a.s - b.s, a.t - b.t}; }
P3 Cross(P3 a, P3 b) { return {a.s * b.t - a.t * b.s, a.t * b.r - a.r * b.t, a.r * b.s - a.s * b.r}; }
double Dot(P3 a, P3 b) { return a.r * b.r + a.s * b.s + a.t * b.t; }
// Two points are the same when their summed absolute differences stay under 1e-9.
bool Same(P3 a, P3 b) { return std::fabs(a.r - b.r) + std::fabs(a.s - b.s) + std::fabs(a.t - b.t) < 1e-9; }

// For each form: nodes distinct, corners at the tabled coordinates, edge nodes evenly spaced, face
// nodes exactly those on the face plane, faces outward, and the mask map consistent with the
// count.
TEST(KitShapes, ListsAgreeWithNaturalCoordinatesForEveryForm)
{
    for (const FormCase& fc : ModelForms()) {
        const Topo& t = fc.t;
        SCOPED_TRACE(Name(t));
        const int count = NumNode(t);
        ASSERT_GT(count, 0);
        const std::vector<double> c = Coords(t);
        // For lines, triangles and quadrilaterals the single face is the whole element, so the
        // plane checks below are skipped.
        const bool flat = t.shape == Ln || t.shape == Tri || t.shape == Quad;
        // Lagrange or layered forms number nodes as a grid, so they are exempt from the
        // corners-first checks.
        const bool layeredOrLagrange = (t.maxj & 0xFFFF) != 0 || t.maxk != 0;

        // Distinct nodes.
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b)
                EXPECT_FALSE(Same(At(c, a), At(c, b))) << "nodes " << a << " and " << b;

        // Corners lie at the tabled corner coordinates.
        const std::vector<int> corners = Corners(t);
        // 24 floats hold the eight hexahedron corners, the most any fixed shape has.
        float table[24];
        vis_ShapeCornCoordsfv(t.shape, table);
        for (std::size_t k = 0; k < corners.size(); ++k) {
            ASSERT_TRUE(corners[k] >= 0 && corners[k] < count);
            EXPECT_TRUE(Same(At(c, corners[k]), P3{table[3 * k], table[3 * k + 1], table[3 * k + 2]}))
                << "corner " << k;
        }
        // Serendipity corners come first.
        if (!layeredOrLagrange && t.shape != Ln) {
            // In serendipity numbering corner k is node k.
            for (std::size_t k = 0; k < corners.size(); ++k)
                EXPECT_EQ(corners[k], static_cast<int>(k));
        }

        // Edges: from the first corner to the second, equally spaced (a pyramid's edges to
        // its apex rise above their base corner).
        int ne = 0;
        // Edge count from maxi 0; edge indices are the same at every order.
        vis_ShapeNumEdge(t.shape, 0, &ne);
        for (int e = 0; e < ne; ++e) {
            int num = 0, pair[2];
            vis_ShapeEdgeNum(t.shape, t.maxi, t.maxj, t.maxk, e, &num);
            vis_ShapeEdgeCorn(t.shape, t.maxi, t.maxj, t.maxk, e, pair);
            const std::vector<int> nodes = EdgeNodes(t, e);
            ASSERT_EQ(static_cast<int>(nodes.size()), num) << "edge " << e;
            EXPECT_EQ(nodes.front(), pair[0]) << "edge " << e;
            EXPECT_EQ(nodes.back(), pair[1]) << "edge " << e;
            const P3 a = At(c, pair[0]);
            P3 b = At(c, pair[1]);
            // Pyramid edges 4 to 7 end at the apex, so their nodes are spaced toward (r, s, 1) of
            // the base corner, not toward the apex point.
            const bool toApex = t.shape == Pyr && e >= 4;
            if (toApex)
                b = {a.r, a.s, 1.0};
            for (int m = 1; m + 1 < num; ++m) {
                // Node m of num sits at fraction m / (num - 1): the two interior nodes of a cubic
                // edge lie at 1/3 and 2/3.
                const double w = static_cast<double>(m) / (num - 1);
                const P3 want{a.r + w * (b.r - a.r), a.s + w * (b.s - a.s), a.t + w * (b.t - a.t)};
                EXPECT_TRUE(Same(At(c, nodes[m]), want)) << "edge " << e << " node " << m;
            }
        }

        // Faces: the nodes lying on the face, the face's corners among them, oriented outwards.
        int nf = 0;
        // Faces per shape, indexed by shape + 1 for shapes -1 to 7.
        const int faceCounts[] = {0, 0, 0, 1, 1, 4, 5, 5, 6};
        nf = faceCounts[t.shape + 1];
        // The mean of the corners lies inside the element, which is what the outward test below
        // measures against.
        P3 centre{0, 0, 0};
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const P3 p = At(c, corners[k]);
            centre = {centre.r + p.r / corners.size(), centre.s + p.s / corners.size(), centre.t + p.t / corners.size()};
        }
        for (int f = 0; f < nf; ++f) {
            const std::vector<int> nodes = FaceNodes(t, f);
            const std::vector<int> fcorners = FaceCorners(t, f);
            // FaceCap comes from the face form, which describes the face exactly only when
            // fc.exactFaces is set.
            if (fc.exactFaces) {
                EXPECT_EQ(static_cast<int>(nodes.size()), FaceCap(t, f)) << "face " << f;
            }
            std::set<int> listed(nodes.begin(), nodes.end());
            EXPECT_EQ(listed.size(), nodes.size()) << "face " << f << " repeats a node";
            for (int k : fcorners)
                EXPECT_TRUE(listed.count(k)) << "face " << f << " misses corner " << k;
            // A flat shape's face holds every node of the element.
            if (flat) {
                EXPECT_EQ(static_cast<int>(nodes.size()), count);
                continue;
            }
            // The plane of the face in natural space; a pyramid's apex stands for the point
            // above the face's first base corner.
            const int apex = t.shape == Pyr ? corners[4] : -1;
            std::vector<P3> pts;
            for (int k : fcorners)
                pts.push_back(At(c, k));
            // On side faces the apex corner is replaced by the point above the next corner in the
            // face, so the plane is the one traced by the apex edges.
            if (t.shape == Pyr && f > 0)
                for (std::size_t k = 0; k < fcorners.size(); ++k)
                    if (fcorners[k] == apex)
                        pts[k] = {pts[(k + 1) % 3].r, pts[(k + 1) % 3].s, 1.0};
            // Normal of the plane through the first three face corners; its length does not matter
            // for the zero test below.
            const P3 normal = Cross(Sub(pts[1], pts[0]), Sub(pts[2], pts[0]));
            std::set<int> onPlane;
            // The apex belongs to every side face and to no base face; every other node belongs
            // when its distance from the plane is below 1e-9.
            for (int node = 0; node < count; ++node)
                if (node == apex ? f > 0 : std::fabs(Dot(normal, Sub(At(c, node), pts[0]))) < 1e-9)
                    onPlane.insert(node);
            // With exact faces the listed nodes must be exactly those on the plane; otherwise the
            // list must only stay on the plane.
            if (fc.exactFaces) {
                EXPECT_EQ(listed, onPlane) << "face " << f;
            } else {
                for (int node : listed)
                    EXPECT_TRUE(onPlane.count(node)) << "face " << f << " node " << node;
            }
            // Outward: the face's corners run counter-clockwise seen from outside.
            const P3 real = Cross(Sub(At(c, fcorners[1]), At(c, fcorners[0])), Sub(At(c, fcorners[2]), At(c, fcorners[0])));
            // The real corners are used here, apex included, so the winding reflects the element's
            // actual face.
            EXPECT_GT(Dot(real, Sub(At(c, fcorners[0]), centre)), 0.0) << "face " << f;
            // Serendipity faces list their corners first.
            if (nodes.size() >= fcorners.size() && !layeredOrLagrange) {
                EXPECT_EQ(std::vector<int>(nodes.begin(), nodes.begin() + fcorners.size()), fcorners)
                    << "face " << f;
            }
        }

        // The mask map hands out every masked position once.
        int unmasked = 0;
        // 200 slots with -5 in each, enough for every form in the list.
        std::vector<int> map(200, -5);
        // The return value is the number of positions kept after masking; unmasked receives the
        // count of the form without its mask.
        const int handed = vis_ShapeMaskMap(t.shape, t.maxi, t.maxj, t.maxk, &unmasked, map.data());
        EXPECT_EQ(handed, count);
        // Stripping the mask bits must give the unmasked count, so both calls describe the same
        // underlying form.
        EXPECT_EQ(unmasked, NumNode({t.shape, t.maxi, t.maxj & 0xFFFF, t.maxk}));
        int position = 0;
        // Kept positions are numbered 1, 2, 3 in order and masked ones hold 0.
        for (int i = 0; i < unmasked; ++i)
            if (map[i] != 0) {
                EXPECT_EQ(map[i], ++position);
            }
        // The slot right after the unmasked count keeps -5, so the map writes no more than
        // unmasked entries.
        EXPECT_EQ(map[unmasked], -5);
    }
}

// Worked example: the 8-node quadrilateral with edge 0 masked has 8 positions; the midside node of
// edge 0 at position 4 maps to 0, and the remaining seven are renumbered 1 to 7.
TEST(KitShapes, MaskMapOfAQuadraticQuadrilateral)
{
    int num = 0;
    int map[32];
    EXPECT_EQ(vis_ShapeMaskMap(Quad, 3, 1 << 16, 0, &num, map), 7);
    EXPECT_EQ(num, 8);
    EXPECT_EQ(std::vector<int>(map, map + 8), (std::vector<int>{1, 2, 3, 4, 0, 5, 6, 7}));
    EXPECT_EQ(vis_ShapeMaskMap(Hex, 3, 0, 0, &num, map), 20);
    EXPECT_EQ(num, 20);
}

// Checks vis_ShapeNumNode against vis_ShapeMaskMap across every edge mask of every small form.
TEST(KitShapes, MaskedCountsAgreeWithTheMaskMap)
{
    // Every form whose mask is honoured (orders and layers up to 4), every mask of its
    // edges: the node count is the number of positions the mask map hands out. In a single
    // layer the top edges hold the bottom edges' nodes and the edges through the layer one
    // node, which a count by edges would take twice or negatively.
    std::vector<int> map(200);
    int forms = 0;
    for (int shape = Ln; shape <= Hex; ++shape) {
        int edges = 0;
        vis_ShapeNumEdge(shape, 0, &edges);
        for (int maxi : {0, 2, 3, 4})
            for (int j = 0; j <= 4; ++j)
                for (int k = 0; k <= 4; ++k) {
                    // Lines, triangles and quadrilaterals have no layers, so only k = 0 is tried
                    // for them.
                    if (shape <= Quad && k != 0)
                        continue;
                    // Hexahedra: every mask of the base and top edges, with and without
                    // the edges through the layers.
                    const int masks = 1 << (shape == Hex ? 8 : edges);
                    for (int bits = 0; bits < 2 * masks; ++bits) {
                        int mask = bits % masks;
                        if (bits >= masks) {
                            if (shape != Hex)
                                break;
                            // 0xF00 sets bits 8 to 11, the four edges through the layers.
                            mask |= 0xF00;
                        }
                        const Topo t{shape, maxi, j | (mask << 16), k};
                        int unmasked = 0;
                        const int handed = vis_ShapeMaskMap(t.shape, t.maxi, t.maxj, t.maxk, &unmasked, map.data());
                        ASSERT_EQ(NumNode(t), handed) << Name(t);
                        ++forms;
                    }
                }
    }
    // Guards that the loops really ran: wedges alone give 4 × 5 × 5 × 512 = 51200 forms, as do
    // hexahedra.
    EXPECT_GT(forms, 100000);
    // The forms of the fault: a one-layer pentahedron with every edge masked keeps its
    // three corners, whatever the order.
    for (int maxi : {2, 3, 4}) {
        const Topo t{Wed, maxi, 0xFFF << 16, 1};
        int unmasked = 0;
        EXPECT_EQ(NumNode(t), 3) << Name(t);
        EXPECT_EQ(vis_ShapeMaskMap(t.shape, t.maxi, t.maxj, t.maxk, &unmasked, map.data()), 3) << Name(t);
    }
    // A one-layer hexahedron with its base and through edges masked (bits 0 to 3 and 8 to 11)
    // counts 4 nodes; masking only edge 0 gives 7.
    EXPECT_EQ(NumNode({Hex, 3, 0xF0F << 16, 1}), 4);
    EXPECT_EQ(NumNode({Hex, 3, 0x001 << 16, 1}), 7);
}

// ---------------------------------------------------------------------------------------
// Midside fill, reversal, gather and scatter

TEST(KitShapes, ExpandMidside)
{
    // Forty slots from 100 up: room for the expanded lists, and any value the expansion keeps is
    // recognisable.
    int nodes[40];
    for (int i = 0; i < 40; ++i)
        nodes[i] = 100 + i;
    int num = 4, maxi = 0, maxj = 0;
    // A linear tetrahedron becomes quadratic: maxi turns 3, and all six midside slots are filled
    // with 0.
    vis_ShapeExpandMidside(Tet, &num, &maxi, &maxj, nodes);
    EXPECT_EQ(num, 10);
    EXPECT_EQ(maxi, 3);
    EXPECT_EQ(std::vector<int>(nodes, nodes + 10), (std::vector<int>{100, 101, 102, 103, 0, 0, 0, 0, 0, 0}));

    // A quadratic tetrahedron without the midside node of edge 5.
    int tet[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    // Edge 5's midside slot is already last, so clearing its mask bit only extends num to 10 and
    // leaves the list as it is.
    num = 9, maxi = 3, maxj = 1 << 21;
    vis_ShapeExpandMidside(Tet, &num, &maxi, &maxj, tet);
    EXPECT_EQ(num, 10);
    EXPECT_EQ(maxj, 0);
    EXPECT_EQ(std::vector<int>(tet, tet + 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    int tet2[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    // Masking edge 0 instead inserts its 0 at slot 4 and shifts the other five midside nodes up by
    // one.
    num = 9, maxi = 3, maxj = 1 << 16;
    vis_ShapeExpandMidside(Tet, &num, &maxi, &maxj, tet2);
    EXPECT_EQ(std::vector<int>(tet2, tet2 + 10), (std::vector<int>{1, 2, 3, 4, 0, 5, 6, 7, 8, 9}));

    // Cubic: two slots per edge; a list shorter than its edges need reads 0 beyond its end.
    int quad[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -1};
    num = 10, maxi = 4, maxj = 2 << 16;
    vis_ShapeExpandMidside(Quad, &num, &maxi, &maxj, quad);
    EXPECT_EQ(num, 12);
    EXPECT_EQ(maxi, 4);
    // Mask 2 << 16 is edge 1, whose two cubic slots are 6 and 7 after edge 0's slots 4 and 5, so
    // two zeros go in there.
    EXPECT_EQ(std::vector<int>(quad, quad + 12), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10}));
    int tri[9] = {1, 2, 3, 4, 5, -1, -1, -1, -1};
    num = 5, maxi = 3, maxj = 0;
    vis_ShapeExpandMidside(Tri, &num, &maxi, &maxj, tri);
    EXPECT_EQ(std::vector<int>(tri, tri + 6), (std::vector<int>{1, 2, 3, 4, 5, 0}));
}

// Reversal keeps the first node, reverses the corner order and reorders the edge and interior
// nodes to match.
TEST(KitShapes, Reverse)
{
    using V = std::vector<int>;
    const struct {
        Topo t;
        V in, out;
    } cases[] = {
        {{Tri, 3, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 3, 2, 6, 5, 4}},
        {{Quad, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 4, 3, 2, 8, 7, 6, 5}},
        {{Quad, 0, 0, 0}, {1, 2, 3, 4}, {1, 4, 3, 2}},
        {{Quad, 4, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 4, 3, 2, 12, 11, 10, 9, 8, 7, 6, 5}},
        // A masked element reverses the edge nodes it has.
        {{Quad, 3, 1 << 16, 0}, {1, 2, 3, 4, 5, 6, 7, 99}, {1, 4, 3, 2, 7, 6, 5, 99}},
        {{Tri, 3, 3, 0}, {1, 2, 3, 4, 5, 6}, {1, 4, 6, 2, 5, 3}},
        {{Tri, 4, 4, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 5, 8, 10, 2, 6, 9, 3, 7, 4}},
        {{Tri, 3, 2, 0}, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {{Quad, 3, 2, 0}, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {{Pgon, 5, 0, 0}, {1, 2, 3, 4, 1}, {1, 4, 3, 2, 1}},
        {{Ln, 3, 0, 0}, {1, 2, 3}, {3, 2, 1}},
        {{Hex, 3, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        V nodes = c.in;
        // Example: the 8-node quadrilateral becomes 1, 4, 3, 2; edge 0 (1 to 2) becomes the last
        // edge, so midside nodes 5 to 8 come out as 8, 7, 6, 5. The hexahedron case shows solids
        // are left unchanged.
        vis_ShapeReverse(c.t.shape, c.t.maxi, c.t.maxj, nodes.data());
        EXPECT_EQ(nodes, c.out) << Name(c.t);
    }
    V line{1, 2};
    // The first argument is the line's maxi: 0 is the 2-node line and 4 the 4-node cubic line,
    // each reversed end to end.
    vis_ShapeReverseLine(0, line.data());
    EXPECT_EQ(line, (V{2, 1}));
    V cubic{1, 2, 3, 4};
    vis_ShapeReverseLine(4, cubic.data());
    EXPECT_EQ(cubic, (V{4, 3, 2, 1}));
}

// Index copies in both directions: 1 gathers from the last array into the first, 0 scatters the
// first array into the last, and a null index means identity.
TEST(KitShapes, GatherScatterAndCopy)
{
    const int index[3] = {2, 0, 1};
    int a[3] = {0, 0, 0}, b[3] = {10, 11, 12};
    // Gather: a[i] = b[index[i]], so index {2, 0, 1} gives {12, 10, 11}.
    vis_IndexCopyiv(1, 3, index, a, b);
    EXPECT_EQ(std::vector<int>(a, a + 3), (std::vector<int>{12, 10, 11}));
    int c[3] = {0, 0, 0};
    // Scatter undoes the gather: c[index[i]] = a[i] gives c[2] = 12, c[0] = 10, c[1] = 11.
    vis_IndexCopyiv(0, 3, index, a, c);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{10, 11, 12}));
    int d[3] = {0, 0, 0};
    // Only n = 2 entries are copied; d[2] keeps its 0.
    vis_IndexCopyiv(1, 2, nullptr, d, b);
    EXPECT_EQ(std::vector<int>(d, d + 3), (std::vector<int>{10, 11, 0}));
    vis_IndexCopyiv(0, 3, nullptr, a, d);
    EXPECT_EQ(std::vector<int>(d, d + 3), (std::vector<int>{12, 10, 11}));

    double x[6] = {}, y[6] = {0, 1, 2, 3, 4, 5};
    // The third argument is the block size: block i of x takes block index[i] of y, so block 0 is
    // y[4], y[5].
    vis_IndexCopydv(1, 3, 2, index, x, y);
    EXPECT_EQ(std::vector<double>(x, x + 6), (std::vector<double>{4, 5, 0, 1, 2, 3}));
    double z[6] = {};
    vis_IndexCopydv(0, 3, 2, index, x, z);
    EXPECT_EQ(std::vector<double>(z, z + 6), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    double w[6] = {};
    // Two blocks of three with no index copy the six values straight through.
    vis_IndexCopydv(1, 2, 3, nullptr, w, y);
    EXPECT_EQ(std::vector<double>(w, w + 6), (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------------------
// Packed codes

TEST(KitShapes, PackedCodes)
{
    // LayPos codes hold an 8-bit code above a 24-bit number; ShapeTopo codes hold shape, maxi,
    // maxj and maxk.
    int packed = 0, code = -1, number = -1;
    // 3 << 24 is 50331648, plus 17 gives 50331665.
    vis_LayPosPack(3, 17, &packed);
    EXPECT_EQ(packed, 50331665);
    vis_LayPosUnpack(packed, &code, &number);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(number, 17);
    // -1 has every bit set, so it unpacks to the largest code, 255, and the largest number,
    // 16777215.
    vis_LayPosUnpack(-1, &code, &number);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(number, 16777215);
    // Codes from 128 up set the sign bit, yet unpacking still returns them unchanged.
    vis_LayPosPack(200, 16777215, &packed);
    EXPECT_LT(packed, 0);
    vis_LayPosUnpack(packed, &code, &number);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(number, 16777215);
    // A number beyond 24 bits spills into the code.
    vis_LayPosPack(1, 16777216, &packed);
    EXPECT_EQ(packed, 2 << 24);
    // Positions per section of the layout codes.
    const int positions[20] = {1, 1, 2, 3, 1, 2, 2, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 2, 2};
    for (int c = 0; c < 20; ++c) {
        int p = 0;
        vis_LayPosPositions(c, &p);
        EXPECT_EQ(p, positions[c]) << c;
    }

    int shape = -1, maxi = -1, maxj = -1, maxk = -1;
    // 1879244800 is 7 << 28 plus 3 << 16, with shape in the top 4 bits and maxi below it.
    vis_ShapeTopoPack(Hex, 3, 0, 0, &packed);
    EXPECT_EQ(packed, 1879244800);
    vis_ShapeTopoUnpack(packed, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, Hex);
    EXPECT_EQ(maxi, 3);
    EXPECT_EQ(maxj, 0);
    EXPECT_EQ(maxk, 0);
    vis_ShapeTopoPack(Quad, 2, 0, 0, &packed);
    EXPECT_EQ(packed, 805437440);
    std::mt19937 random(7);
    // Round trips over the full field ranges: shape below 16, maxi below 4096, maxj and maxk below
    // 256.
    for (int i = 0; i < 1000; ++i) {
        const int s = random() % 16, a = random() % 4096, b = random() % 256, k = random() % 256;
        vis_ShapeTopoPack(s, a, b, k, &packed);
        vis_ShapeTopoUnpack(packed, &shape, &maxi, &maxj, &maxk);
        ASSERT_EQ(shape, s);
        ASSERT_EQ(maxi, a);
        ASSERT_EQ(maxj, b);
        ASSERT_EQ(maxk, k);
        const int c = random() % 256, n = random() % 16777216;
        vis_LayPosPack(c, n, &packed);
        vis_LayPosUnpack(packed, &code, &number);
        ASSERT_EQ(code, c);
        ASSERT_EQ(number, n);
    }
}

// ---------------------------------------------------------------------------------------
// Forms outside the model: counts stay in range and nothing is written beyond them.

TEST(KitShapes, FormsOutsideTheModelStayWithinTheirCounts)
{
    // Random forms, many outside the model, with orders from negative to INT_MAX: counts must stay
    // non-negative and no call may write past them.
    std::mt19937 random(11);
    const int orders[] = {-7, -1, 0, 1, 2, 3, 4, 5, 6, 9, 40, 70000, INT_MAX};
    const int guard = -77;
    for (int round = 0; round < 20000; ++round) {
        // Shapes -2 to 10, covering invalid codes at both ends.
        const int shape = static_cast<int>(random() % 13) - 2;
        const int maxi = orders[random() % 13];
        // Low bits come from the order table and the mask is up to 15 random bits, so every edge
        // index appears.
        int maxj = orders[random() % 13] & 0xFFFF;
        if (random() % 2)
            maxj |= static_cast<int>(random() & 0x7FFF) << 16;
        const int maxk = orders[random() % 13];
        const Topo t{shape, maxi, maxj, maxk};
        SCOPED_TRACE(Name(t));
        const int count = NumNode(t);
        // Forms above 5000 nodes are skipped to keep the buffers small.
        ASSERT_GE(count, 0);
        if (count > 5000)
            continue;
        std::vector<int> nodes(count + 64, guard);
        std::vector<double> coords(3 * count + 64, 5.0);
        vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, coords.data());
        for (std::size_t i = 3 * count; i < coords.size(); ++i)
            ASSERT_EQ(coords[i], 5.0);
        int nc = 0;
        vis_ShapeNumCorn(shape, maxi, &nc);
        // The corner check runs only when the corner count fits the buffer.
        if (nc >= 0 && nc <= count + 64) {
            vis_ShapeCorn(shape, maxi, maxj, maxk, nodes.data());
            // A corner slot may stay at the guard; when count is 0, index 0 is still accepted.
            for (int i = 0; i < nc; ++i)
                ASSERT_TRUE(nodes[i] == guard || (nodes[i] >= 0 && nodes[i] < (count > 0 ? count : 1)));
            for (std::size_t i = nc; i < nodes.size(); ++i)
                ASSERT_EQ(nodes[i], guard);
        }
        for (int e = -1; e < 14; ++e) {
            std::fill(nodes.begin(), nodes.end(), guard);
            int cap = 0, num = -1, pair[2] = {guard, guard};
            vis_ShapeEdgeNum(shape, maxi, maxj, maxk, e, &cap);
            ASSERT_GE(cap, 0);
            // A capacity beyond the buffer's spare room is skipped, so the guard stays past any
            // possible write.
            if (cap > count + 60)
                continue;
            vis_ShapeEdgeNode(shape, maxi, maxj, maxk, e, &num, nodes.data());
            ASSERT_TRUE(num >= 0 && num <= cap);
            for (int i = 0; i < num; ++i)
                ASSERT_TRUE(nodes[i] >= 0 && nodes[i] < count);
            for (std::size_t i = num; i < nodes.size(); ++i)
                ASSERT_EQ(nodes[i], guard);
            vis_ShapeEdgeCorn(shape, maxi, maxj, maxk, e, pair);
        }
        for (int f = -1; f < 8; ++f) {
            std::fill(nodes.begin(), nodes.end(), guard);
            int fs = 0, fi = 0, fj = 0, cap = 0, num = -1;
            vis_ShapeFaceTopo(shape, maxi, maxj, maxk, f, &fs, &fi, &fj);
            vis_ShapeNumNode(fs, fi, fj, 0, &cap);
            // The face of a triangle or quadrilateral is the whole element, so its capacity is the
            // element's count.
            if (shape == Tri || shape == Quad)
                cap = count;
            if (cap > count + 60)
                continue;
            vis_ShapeFaceNode(shape, maxi, maxj, maxk, f, &num, nodes.data());
            ASSERT_TRUE(num >= 0 && num <= cap);
            for (int i = 0; i < num; ++i)
                ASSERT_TRUE(nodes[i] >= 0 && nodes[i] < count);
            for (std::size_t i = num; i < nodes.size(); ++i)
                ASSERT_EQ(nodes[i], guard);
            std::fill(nodes.begin(), nodes.end(), guard);
            vis_ShapeFaceCorn(shape, maxi, maxj, maxk, f, &num, nodes.data());
            // Face corner counts are bounded by four for fixed shapes, and by maxi (at least 0)
            // for a polygon.
            ASSERT_TRUE(num >= 0 && num <= (shape == Pgon ? std::max(maxi, 0) : 4));
        }
    }
}

} // namespace

} // namespace shape_test
