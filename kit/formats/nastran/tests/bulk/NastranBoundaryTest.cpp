// Element faces and edges in Nastran numbering, the topologies of heat-transfer boundaries,
// and the boundary and user element cards of a deck through the library: CHBDYE on the side
// of an element, CHBDYG and CHBDYP on their own grids, CONV and RADBC records and the shared
// radiation properties, and the user elements of "$UGSPE" lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"

namespace nastran_boundary_test {

namespace {

using nastest::CardText;
using nastest::Grids;
using nastest::Ids;
using nastest::Join;

TEST(NastranFaceMap, NastranSidesBecomeKitFacesAndEdges)
{
    struct Case
    {
        int category, shape, number, kitnum, kind;
    };
    const int F = VDM_NASFIL_SIDE_FACE, E = VDM_NASFIL_SIDE_EDGE;
    const Case cases[] = {
        // The solid face maps, every Nastran face of every shape.
        {1, 4, 1, 1, F}, {1, 4, 2, 2, F}, {1, 4, 4, 3, F}, {1, 4, 3, 4, F},
        {1, 5, 1, 1, F}, {1, 5, 2, 2, F}, {1, 5, 3, 3, F}, {1, 5, 4, 4, F}, {1, 5, 5, 5, F},
        {1, 6, 1, 1, F}, {1, 6, 5, 2, F}, {1, 6, 2, 3, F}, {1, 6, 4, 4, F}, {1, 6, 3, 5, F},
        {1, 7, 1, 1, F}, {1, 7, 6, 2, F}, {1, 7, 2, 3, F}, {1, 7, 4, 4, F}, {1, 7, 5, 5, F}, {1, 7, 3, 6, F},
        // A face the map does not have leaves the number.
        {1, 4, 9, -1, F},
        // Shells: face 1, then edges; plane and axisymmetric elements: edges only; lines.
        {2, 3, 1, 1, F}, {2, 3, 3, 2, E}, {2, 2, 4, 3, E}, {1, 3, 3, 3, E}, {1, 2, 1, 1, E}, {4, 1, 7, 1, E},
    };
    for (const Case& c : cases) {
        int kitnum = -1, kind = -1;
        vdm_NASFilFaceMap(c.category, c.shape, c.number, &kitnum, &kind);
        EXPECT_EQ(kitnum, c.kitnum) << c.shape << " " << c.number;
        EXPECT_EQ(kind, c.kind) << c.shape << " " << c.number;
    }
}

TEST(NastranFaceMap, SolidFacesListTheirNodesInNastranOrder)
{
    // A 20-node hexahedron's first face starts at the kit's second corner, its mid-side
    // nodes in the same rotation.
    int n = 0, kit[8], positions[VDM_NASFIL_SIDE_NODES], shape = 0, maxi = 0, maxj = 0;
    vis_ShapeFaceNode(VIS_SHAPE_HEX, 3, 0, 0, 0, &n, kit);
    ASSERT_EQ(n, 8);
    vdm_NASFilFaceNodes(VIS_SHAPE_HEX, 3, 0, 0, VDM_NASFIL_SIDE_FACE, 1, &n, positions, &shape, &maxi, &maxj);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(std::vector<int>(positions, positions + 8),
              (std::vector<int>{kit[1], kit[2], kit[3], kit[0], kit[5], kit[6], kit[7], kit[4]}));
    EXPECT_EQ(shape, VIS_SHAPE_QUAD);
    EXPECT_EQ(maxi, 3);
    // A linear tetrahedron's third kit face, and an edge.
    vis_ShapeFaceNode(VIS_SHAPE_TET, 2, 0, 0, 2, &n, kit);
    vdm_NASFilFaceNodes(VIS_SHAPE_TET, 2, 0, 0, VDM_NASFIL_SIDE_FACE, 3, &n, positions, &shape, &maxi, &maxj);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(positions, positions + 3), (std::vector<int>{kit[2], kit[0], kit[1]}));
    vdm_NASFilFaceNodes(VIS_SHAPE_QUAD, 2, 0, 0, VDM_NASFIL_SIDE_EDGE, 2, &n, positions, &shape, &maxi, &maxj);
    EXPECT_EQ(std::vector<int>(positions, positions + n), (std::vector<int>{1, 2}));
    EXPECT_EQ(shape, VIS_SHAPE_LINE);
    // A 20-node hexahedron whose first edge lacks its mid-side node: the face that holds that
    // edge keeps its full count, its corners in Nastran order, the present mid-side nodes after
    // them, and the missing one's flag on the corner before it; the element's own positions
    // are those of its shortened node list.
    const int masked = 1 << 16;
    int map[20], full = 0;
    vis_ShapeMaskMap(VIS_SHAPE_HEX, 3, masked, 0, &full, map);
    int plain[VDM_NASFIL_SIDE_NODES];
    int face = 0, flagged = 0;
    for (int f = 1; f <= 6 && face == 0; ++f) {
        vdm_NASFilFaceNodes(VIS_SHAPE_HEX, 3, masked, 0, VDM_NASFIL_SIDE_FACE, f, &n, positions, &shape, &maxi, &maxj);
        if ((maxj >> 16) != 0)
            face = f, flagged = maxj >> 16;
    }
    ASSERT_GT(face, 0);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(__builtin_popcount(flagged), 1);
    vdm_NASFilFaceNodes(VIS_SHAPE_HEX, 3, 0, 0, VDM_NASFIL_SIDE_FACE, face, &n, plain, &shape, &maxi, &maxj);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(positions[k], map[plain[k]] - 1) << k;
    EXPECT_EQ(positions[7], -1);
    for (int k = 4; k < 7; ++k)
        EXPECT_GE(positions[k], 8) << k;
    // A side the shape does not have.
    vdm_NASFilFaceNodes(VIS_SHAPE_TET, 2, 0, 0, VDM_NASFIL_SIDE_FACE, 5, &n, positions, &shape, &maxi, &maxj);
    EXPECT_EQ(n, 0);
}

TEST(NastranFaceMap, BoundarySurfacesAndPointsAsBandsOrPlain)
{
    struct Case
    {
        int extrude, type, n;
        std::vector<int> in;
        int gmid;
        std::vector<int> topo, nodes;
    };
    const Case surfaces[] = {
        {1, VDM_NASFIL_SURF_AREA4, 4, {1, 2, 3, 4}, 0, {7, 2, 0, 2}, {1, 2, 3, 4, 1, 2, 3, 4}},
        {0, VDM_NASFIL_SURF_AREA4, 4, {1, 2, 3, 4}, 0, {3, 0, 0, 0}, {1, 2, 3, 4}},
        {1, VDM_NASFIL_SURF_AREA6, 6, {1, 2, 3, 4, 5, 6}, 0, {6, 3, 0, 2}, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}},
        {0, VDM_NASFIL_SURF_REV, 3, {1, 2, 3}, 0, {1, 3, 0, 0}, {1, 3, 2}},
        {1, VDM_NASFIL_SURF_REV, 3, {1, 2, 3}, 0, {3, 3, 2, 0}, {1, 3, 2, 1, 3, 2}},
        {1, VDM_NASFIL_SURF_POINT, 1, {5}, 0, {1, 2, 0, 0}, {5, 5}},
        {0, 7, 4, {1, 2, 3, 4}, 0, {}, {}},           // no such surface type
        {1, VDM_NASFIL_SURF_AREA8, 4, {1, 2, 3, 4}, 0, {}, {}}, // too few grids
    };
    for (const Case& c : surfaces) {
        int topo[4] = {-1, -1, -1, -1}, nodes[16] = {};
        const int n = vdm_NASFil_SurfTopo(c.extrude, c.type, c.n, c.in.data(), &topo[0], &topo[1], &topo[2], &topo[3],
                                          nodes);
        EXPECT_EQ(std::vector<int>(nodes, nodes + n), c.nodes) << c.type;
        if (n > 0) {
            EXPECT_EQ(std::vector<int>(topo, topo + 4), c.topo) << c.type;
        }
    }
    const Case points[] = {
        {1, 1, 1, {5}, 0, {1, 2, 0}, {5, 5}},
        {0, 1, 1, {5}, 0, {0, 1, 0}, {5}},
        {1, 2, 2, {5, 6}, 0, {3, 2, 2}, {5, 6, 5, 6}},
        {1, 2, 2, {5, 6}, 9, {3, 3, 2}, {5, 9, 6, 5, 9, 6}},
        {0, 2, 2, {5, 6}, 9, {1, 3, 0}, {5, 9, 6}},
        {1, 3, 2, {5, 6}, 0, {}, {}},
    };
    for (const Case& c : points) {
        int topo[3] = {-1, -1, -1}, nodes[6] = {};
        const int n = vdm_NASFil_PointLineTopo(c.extrude, c.type, c.n, c.in.data(), c.gmid, &topo[0], &topo[1],
                                               &topo[2], nodes);
        EXPECT_EQ(std::vector<int>(nodes, nodes + n), c.nodes) << c.type;
        if (n > 0) {
            EXPECT_EQ(std::vector<int>(topo, topo + 3), c.topo) << c.type;
        }
    }
}

TEST(NastranFaceMap, OneOrTwoNodesNameAFaceOrAnEdge)
{
    const int hex[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    int shape[4], n = 0, local[8];
    // The face of G1 with G3 diagonally opposite, not a face where G3 is next to G1.
    int number = 0;
    vdm_NASFil_FindFaceEdge(11, 13, VDM_NASFIL_SIDE_FACE, VIS_SHAPE_HEX, 2, 0, 0, hex, &number);
    ASSERT_GT(number, 0);
    vis_ShapeFaceNode(VIS_SHAPE_HEX, 2, 0, 0, number - 1, &n, local);
    std::vector<int> ids;
    for (int k = 0; k < n; ++k)
        ids.push_back(hex[local[k]]);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 11), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 13), ids.end());
    // A tetrahedron: the face without G4.
    const int tet[4] = {1, 2, 3, 4};
    number = 0;
    vdm_NASFil_FindFaceEdge(1, 4, VDM_NASFIL_SIDE_FACE, VIS_SHAPE_TET, 2, 0, 0, tet, &number);
    ASSERT_GT(number, 0);
    vis_ShapeFaceNode(VIS_SHAPE_TET, 2, 0, 0, number - 1, &n, local);
    for (int k = 0; k < n; ++k)
        EXPECT_NE(tet[local[k]], 4);
    // A wedge with G1 alone: the first triangular face holding it.
    const int wedge[6] = {1, 2, 3, 4, 5, 6};
    number = 0;
    vdm_NASFil_FindFaceEdge(1, 0, VDM_NASFIL_SIDE_FACE, VIS_SHAPE_WED, 2, 0, 0, wedge, &number);
    ASSERT_GT(number, 0);
    int fshape = 0;
    vis_ShapeFaceTopo(VIS_SHAPE_WED, 2, 0, 0, number - 1, &fshape, &shape[0], &shape[1]);
    EXPECT_EQ(fshape, VIS_SHAPE_TRI);
    // An edge by its two ends in either order; nothing matching leaves the number.
    number = 0;
    vdm_NASFil_FindFaceEdge(12, 11, VDM_NASFIL_SIDE_EDGE, VIS_SHAPE_HEX, 2, 0, 0, hex, &number);
    int pair[2];
    ASSERT_GT(number, 0);
    vis_ShapeEdgeCorn(VIS_SHAPE_HEX, 2, 0, 0, number - 1, pair);
    EXPECT_EQ(hex[pair[0]] + hex[pair[1]], 23);
    number = 77;
    vdm_NASFil_FindFaceEdge(11, 17, VDM_NASFIL_SIDE_EDGE, VIS_SHAPE_HEX, 2, 0, 0, hex, &number);
    EXPECT_EQ(number, 77);
}

class NastranBoundaryTest : public NastranLibTest
{
protected:
    int index(int id)
    {
        int e = 0;
        vis_IdTranIndex(m_fil->elemids, id, &e);
        return e;
    }
    std::vector<vdm_NASFilBoundary> boundaries()
    {
        std::vector<vdm_NASFilBoundary> out;
        if (!m_fil->boundaries)
            return out;
        void* data = nullptr;
        vsy_ConcatGetData(m_fil->boundaries, &data);
        vsy_ConcatInitIter(m_fil->boundaries);
        for (;;) {
            int nbytes = 0;
            vsy_ConcatNextIter(m_fil->boundaries, &nbytes, &data);
            if (!data || nbytes != static_cast<int>(sizeof(vdm_NASFilBoundary)))
                break;
            out.push_back(*static_cast<vdm_NASFilBoundary*>(data));
        }
        return out;
    }
};

TEST_F(NastranBoundaryTest, BoundaryElementsOnSidesAndOnTheirOwnGrids)
{
    read("BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
         CardText("PSHELL", {"1", "1", ".1"}) + CardText("MAT1", {"1", "1.", "", ".3"}) +
         // Its id is that of the CQUAD4: the boundary ids move above the largest element id.
         CardText("CHBDYE", {"1", "1", "1"}) +
         CardText("CHBDYG", {"7", "", "AREA4", "", "", "3", "", "", "5", "6", "7", "8"}) +
         CardText("CHBDYP", {"8", "", "LINE", "", "", "5", "6", "", "", "", "7"}) +
         CardText("CHBDYG", {"9", "", "AREA5", "", "", "", "", "", "5", "6", "7", "8"}) +
         CardText("CHBDYE", {"10", "99", "1"}));
    ASSERT_EQ(m_fil->numelems, 4);
    // In element order: CHBDYG and CHBDYP of the first pass, CHBDYE of the second.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 2), 2);
    EXPECT_EQ(topology(2), (std::vector<int>{7, 2, 0, 2}));
    EXPECT_EQ(nodeIds(2), (std::vector<int>{5, 6, 7, 8, 5, 6, 7, 8}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_MATERIAL, 2), 3);
    EXPECT_EQ(topology(3), (std::vector<int>{3, 3, 2, 0}));
    EXPECT_EQ(nodeIds(3), (std::vector<int>{5, 7, 6, 5, 7, 6}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 3), 3);
    // The shell's face as a hexahedron band.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 4), 4);
    EXPECT_EQ(topology(4), (std::vector<int>{7, 2, 0, 2}));
    EXPECT_EQ(nodeIds(4), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 4), 14);
    EXPECT_EQ(m_fil->dimension, 3);
    // An unknown surface type and an unknown element define nothing.
    const std::string skipped = uninterpreted();
    EXPECT_NE(skipped.find("CHBDYG"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("CHBDYE"), std::string::npos) << skipped;
}

TEST_F(NastranBoundaryTest, AnEdgeOfAPlaneElementMakesAPlanarBand)
{
    read("BEGIN BULK\n" + Grids(4) + CardText("CQUADX4", {"1", "3", "1", "2", "3", "4"}) +
         CardText("PLSOLID", {"3", "1"}) + CardText("MAT1", {"1", "1.", "", ".3"}) +
         CardText("CHBDYE", {"5", "1", "2"}));
    ASSERT_EQ(m_fil->numelems, 2);
    EXPECT_EQ(topology(2), (std::vector<int>{3, 2, 2, 0}));
    EXPECT_EQ(nodeIds(2), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(m_fil->dimension, 2);
    EXPECT_EQ(m_fil->twodtype, 3);
}

TEST_F(NastranBoundaryTest, ConvectionAndRadiationRecordsAndSharedProperties)
{
    std::string deck = "BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
                       CardText("PSHELL", {"1", "1", ".1"}) + CardText("MAT1", {"1", "1.", "", ".3"});
    for (int id : {21, 22, 23})
        deck += CardText("CHBDYG", {std::to_string(id), "", "AREA4", "", "", "", "", "", "5", "6", "7", "8"});
    read(deck + CardText("CONV", {"21", "2", "", "", "8"}) +
         CardText("CONV", {"22", "2", "3", "4", "5", "6", "", "7"}) +
         CardText("RADBC", {"8", ".5", "3", "21"}) + CardText("RADBC", {"8", ".5", "", "22"}) +
         CardText("RADBC", {"8", ".25", "", "23"}) + CardText("RADBC", {"8", ".5", "", "99"}) +
         CardText("RADBC", {"8", ".5", "", "-1"}));
    const std::vector<vdm_NASFilBoundary> b = boundaries();
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].eid, 21);
    EXPECT_EQ(b[0].pid, 2);
    EXPECT_EQ(std::vector<int>(b[0].ambient, b[0].ambient + 8), std::vector<int>(8, 8));
    EXPECT_EQ(std::vector<int>(b[1].ambient, b[1].ambient + 8), (std::vector<int>{5, 6, 5, 7, 5, 5, 5, 5}));
    EXPECT_EQ(b[1].film, 3);
    EXPECT_EQ(b[1].control, 4);
    EXPECT_EQ(b[2].eid, 21);
    EXPECT_EQ(b[2].control, 3);
    EXPECT_EQ(std::vector<int>(b[2].ambient, b[2].ambient + 8), std::vector<int>(8, 8));
    // One property per view factor, reaching its boundary elements.
    const int p21 = elemAssoc(VIS_ASSOC_PROPERTY, 2), p22 = elemAssoc(VIS_ASSOC_PROPERTY, 3),
              p23 = elemAssoc(VIS_ASSOC_PROPERTY, 4);
    EXPECT_GT(p21, 0);
    EXPECT_EQ(p21, p22);
    EXPECT_NE(p21, p23);
    double factor[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        void* held = nullptr;
        vsy_HashTableLookup(m_fil->eprops, k == 0 ? p21 : p23, &held);
        ASSERT_NE(held, nullptr);
        vis_EPropValueDouble(static_cast<vis_EProp*>(held), 64, &factor[k]);
    }
    EXPECT_EQ(factor[0], .5);
    EXPECT_EQ(factor[1], .25);
    // The unknown boundary element is recorded.
    EXPECT_NE(uninterpreted().find("RADBC"), std::string::npos);
}

TEST_F(NastranBoundaryTest, UserElementsCollectTheirNodesFromGaps)
{
    read("BEGIN BULK\n" + Grids(6) + CardText("PGAP", {"4", ".1"}) +
         nastest::Fixed("$UGSPE", {"NODSRF", "2", "0"}) + "\n" +
         CardText("CGAP", {"30", "4", "1", "2"}) + CardText("CGAP", {"31", "4", "5", "3"}) +
         CardText("CGAP", {"32", "4", "5", "6", "", "", "", "1"}));
    ASSERT_EQ(m_fil->numelems, 2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 1), 30);
    EXPECT_EQ(topology(1), (std::vector<int>{2, 2, 1, 0}));
    EXPECT_EQ(nodeIds(1), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_CODE, 1), 98);
    // Once the element has its nodes, a CGAP is a gap again.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 2), 32);
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_CODE, 2), 48);
    EXPECT_EQ(m_fil->numugspe, 1);
}

TEST_F(NastranBoundaryTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "boundaries.bdf",
        "BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
            CardText("PSHELL", {"1", "1", ".1"}) + CardText("CHBDYE", {"1", "1", "1"}) +
            CardText("CHBDYG", {"7", "", "AREA4", "", "", "", "", "", "5", "6", "7", "8"}) +
            CardText("CHBDYP", {"8", "", "POINT", "", "", "5"}) + CardText("CONV", {"7", "2", "", "", "8"}) +
            CardText("RADBC", {"8", ".5", "", "7"}) + CardText("RADBC", {"8", ".5", "", "8"}) +
            CardText("PGAP", {"4", ".1"}) + nastest::Fixed("$UGSPE", {"NODSRF", "2", "0"}) + "\n" +
            CardText("CGAP", {"30", "4", "1", "2"}) + CardText("CGAP", {"31", "4", "5", "3"}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_boundary_test
