// Line, connector, scalar, mass and rigid element cards and the property cards of bars, beams,
// rods, springs and connectors through the library: the elements' topologies, nodes,
// associations and records (orientations, offsets, pin flags, weld patches), the scalar
// points that springs make, the rigid elements' masks and weights, and the properties that
// reach the element property table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/NastranPropValues.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"

namespace nastran_line_test {

namespace {

using namespace nasprop;
using nastest::CardText;
using nastest::Grids;
using nastest::Ids;
using nastest::Join;

class NastranLineTest : public NastranLibTest
{
protected:
    // The element of an id.
    int elem(int id)
    {
        int index = 0;
        vis_IdTranIndex(m_fil->elemids, id, &index);
        return index;
    }
    vis_EProp* byId(int id)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->eprops, id, &p);
        return static_cast<vis_EProp*>(p);
    }
    vis_EProp* of(int e) { return byId(elemAssoc(VIS_ASSOC_PROPERTY, e)); }
    // Three values per element of a dataset, for element e.
    template <typename T> std::vector<T> triple(const std::string& dataset, int e)
    {
        const std::vector<T> v = values<T>(dataset);
        if (v.size() < static_cast<std::size_t>(3 * e))
            return {};
        return std::vector<T>(v.begin() + 3 * (e - 1), v.begin() + 3 * e);
    }
};

std::string Card(const std::string& name, const std::vector<std::string>& fields)
{
    return CardText(name, fields);
}

// A PBEAM whose end-B station starts at field 16, its K1, K2 and neutral axis of end A after it.
std::vector<std::string> StationBeam()
{
    std::vector<std::string> f(46);
    f[0] = "3", f[1] = "2", f[2] = "1.", f[3] = "2.", f[4] = "3.", f[6] = "4.";
    f[16] = "YES", f[17] = "1.", f[18] = "5.", f[19] = "6.", f[20] = "7.", f[22] = "8.";
    f[32] = ".5", f[33] = ".6", f[44] = "1.5", f[45] = "2.5";
    return f;
}

int Topo(int shape, int maxi)
{
    int t = 0;
    vis_ShapeTopoPack(shape, maxi, 0, 0, &t);
    return t;
}

TEST_F(NastranLineTest, BarsTakeTheirPropertyAndOrientationDefaults)
{
    // Grid 50 first: grid k is node k + 1, so that orientation nodes are found by their ids.
    read("BEGIN BULK\n" + nastest::Grid(50, 5, 5, 5) + Grids(12) +
         // No BAROR yet: a blank property is the element's own id.
         Card("CBAR", {"1", "", "1", "2", "0.", "1.", "0.", "", "123", "456", "0.", "0.", "1.", "0.", "1.", "0."}) +
         Card("BAROR", {"", "7", "", "", "10"}) + Card("CBAR", {"2", "", "2", "3"}) +
         Card("BAROR", {"", "", "", "", "1.", "2.", "3."}) + Card("CBAR", {"3", "", "3", "4", "5."}) +
         Card("CBAR", {"4", "9", "4", "5", "11"}) +
         // A beam keeps to its own defaults.
         Card("BEAMOR", {"", "8", "", "", "0.", "0.", "1."}) + Card("CBEAM", {"5", "", "5", "6"}) +
         Card("PBAR", {"1", "1", "1."}) + Card("PBAR", {"3", "1", "1."}) + Card("PBAR", {"7", "1", "1."}) +
         Card("PBAR", {"9", "1", "1."}) + Card("PBEAM", {"8", "1", "1."}));
    ASSERT_EQ(m_fil->numelems, 5);
    EXPECT_EQ((std::vector<int>{elemAssoc(VIS_ASSOC_PROPERTY, 1), elemAssoc(VIS_ASSOC_PROPERTY, 2),
                                elemAssoc(VIS_ASSOC_PROPERTY, 3), elemAssoc(VIS_ASSOC_PROPERTY, 4),
                                elemAssoc(VIS_ASSOC_PROPERTY, 5)}),
              (std::vector<int>{1, 7, 3, 9, 8}));
    EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_LINE, 2, 0, 0}));
    EXPECT_EQ(nodeIds(4), (std::vector<int>{4, 5}));
    // Oriented by nodes 10 and 11 (their locations), by vectors otherwise: blank components
    // from the BAROR.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 2), -2);
    EXPECT_EQ(triple<float>("ERS.VEC.E", 1), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(triple<float>("ERS.VEC.E", 2), (std::vector<float>{10, 100, 0}));
    EXPECT_EQ(triple<float>("ERS.VEC.E", 3), (std::vector<float>{5, 2, 3}));
    EXPECT_EQ(triple<float>("ERS.VEC.E", 4), (std::vector<float>{11, 121, 0}));
    EXPECT_EQ(triple<float>("ERS.VEC.E", 5), (std::vector<float>{0, 0, 1}));
    EXPECT_GE(datasetIndex("ORIENT.E"), 0);
    // Pin flags 123 at A and 456 at B; offsets at both ends.
    EXPECT_EQ(values<int>("PINFLAGS.E"), (std::vector<int>{7 | (7 << 9), 0, 0, 0, 0}));
    const std::vector<double> offsets = values<double>("OFFSET.VEC.EL");
    ASSERT_EQ(offsets.size(), 30u);
    EXPECT_EQ(std::vector<double>(offsets.begin(), offsets.begin() + 6), (std::vector<double>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(std::vector<double>(offsets.begin() + 6, offsets.end()), std::vector<double>(24, 0.0));
    // The bars' property.
    vis_EProp* p = of(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PBAR PID_1");
    EXPECT_EQ(eclass(p), 4);
}

TEST_F(NastranLineTest, ConnectorsBushesRodsAndGaps)
{
    read("BEGIN BULK\n" + Grids(4) +
         Card("CBUSH", {"1", "1", "1", "2"}) + Card("CBUSH", {"2", "1", "1", "2", "3"}) +
         Card("CBUSH", {"3", "1", "1"}) + Card("CBUSH1D", {"4", "2", "1", "2"}) +
         Card("CFAST", {"5", "3", "PROP", "", "", "3", "1", "2"}) + Card("CFAST", {"6", "3", "PROP", "", "", "", "1", "2"}) +
         Card("CFAST", {"7", "3", "PROP"}) + Card("CGAP", {"8", "4", "1", "2", "", "", "", "5"}) +
         Card("CBEND", {"9", "5", "1", "2", "0.", "0.", "1."}) + Card("CROD", {"10", "20", "1", "2"}) +
         Card("CONROD", {"11", "1", "2", "4", "2.", "0."}) + Card("CTUBE", {"12", "21", "1", "2"}) +
         Card("CVISC", {"13", "22", "1", "2"}) + Card("CBUSH", {"14", "1", "1", "2", "", "", "", "", ".25", "", "1.", "2.", "3."}) +
         Card("PROD", {"20", "4", ".5"}) + Card("PROD", {"23", "4", ".5", "1."}) + Card("PBUSH", {"1", "K", "1."}));
    ASSERT_EQ(m_fil->numelems, 13) << "the CFAST without grids defines nothing";
    // Bushes: -4 without node and system, -2 with a node; without GB a point on GA.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, elem(1)), -4);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, elem(2)), -2);
    EXPECT_EQ(topology(elem(3)), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
    EXPECT_EQ(nodeIds(elem(3)), std::vector<int>{1});
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, elem(4)), -4);
    // Fasteners: a point on GS when given, else the line GA GB.
    EXPECT_EQ(topology(elem(5)), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
    EXPECT_EQ(nodeIds(elem(5)), std::vector<int>{3});
    EXPECT_EQ(nodeIds(elem(6)), (std::vector<int>{1, 2}));
    EXPECT_EQ(elem(7), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, elem(8)), 5);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, elem(8)), 7);
    EXPECT_EQ(triple<float>("ERS.VEC.E", elem(9)), (std::vector<float>{0, 0, 1}));
    // Rods of a property without torsion are trusses; a CONROD carries its own property.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, elem(10)), 5);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, elem(11)), 5);
    EXPECT_EQ(eclass(of(elem(11))), 5);
    EXPECT_EQ(real(of(elem(11)), 14), 2.0);
    EXPECT_EQ(eclass(byId(23)), 4);
    EXPECT_EQ(nodeIds(elem(12)), (std::vector<int>{1, 2}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, elem(13)), 9);
    EXPECT_GE(datasetIndex("OFFSET.VEC.EL"), 0) << "the bushes' offsets";
    EXPECT_EQ(m_fil->numrods, 2);
}

TEST_F(NastranLineTest, WeldsTakeTheirPatchesFromElementsOrGrids)
{
    read("BEGIN BULK\n" + Grids(20) + Card("CQUAD4", {"100", "1", "1", "2", "3", "4"}) +
         Card("CTRIA3", {"101", "1", "5", "6", "7"}) +
         Card("CWELD", {"1", "1", "20", "ELEMID", "", "", "", "", "100", "101"}) +
         Card("CWELD", Join({"2", "1", "20", "GRIDID", "", "", "QQ", ""}, Ids(1, 16))) +
         Card("CWELD", Join({"3", "1", "20", "GRIDID", "17", "", "Q", ""}, Ids(1, 3))) +
         Card("CWELD", {"4", "1", "", "ALIGN", "1", "2"}) + Card("CWELD", {"5", "1", "3", "PARTPAT"}) +
         Card("CWELD", {"6", "1", "20", "SOMETHING", "1", "2"}) +
         Card("CWELD", Join({"7", "1", "20", "GRIDID", "", "", "XY", ""}, Ids(1, 4))) +
         Card("PSHELL", {"1", "1", ".1"}));
    ASSERT_EQ(m_fil->numelems, 7);
    EXPECT_EQ(m_fil->numwelds, 7);
    int e = elem(1);
    EXPECT_EQ(topology(e), (std::vector<int>{VIS_SHAPE_POINT, 7, 0, 0}));
    EXPECT_EQ(nodeIds(e), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDATOPO, e), Topo(VIS_SHAPE_QUAD, 2));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDBTOPO, e), Topo(VIS_SHAPE_TRI, 2));
    e = elem(2);
    EXPECT_EQ(nodeIds(e), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDATOPO, e), Topo(VIS_SHAPE_QUAD, 3));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDBTOPO, e), Topo(VIS_SHAPE_QUAD, 3));
    // Three grids on side A: order 2; the weld's grid stands for side B.
    e = elem(3);
    EXPECT_EQ(nodeIds(e), (std::vector<int>{1, 2, 3, 20}));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDATOPO, e), Topo(VIS_SHAPE_QUAD, 2));
    EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_ENDBTOPO, e), Topo(VIS_SHAPE_POINT, 1));
    EXPECT_EQ(topology(elem(4)), (std::vector<int>{VIS_SHAPE_LINE, 2, 0, 0}));
    EXPECT_EQ(nodeIds(elem(4)), (std::vector<int>{1, 2}));
    EXPECT_EQ(nodeIds(elem(5)), (std::vector<int>{3, 3}));
    // End nodes: the weld's grid where GA or GB is blank, the raw fields of a one-patch weld.
    const std::vector<int> enda = values<int>("ENDA.CON.E"), endb = values<int>("ENDB.CON.E");
    ASSERT_EQ(enda.size(), 7u);
    EXPECT_EQ(enda[elem(1) - 1], 20);
    EXPECT_EQ(endb[elem(2) - 1], 20);
    EXPECT_EQ(enda[elem(3) - 1], 17);
    EXPECT_EQ(endb[elem(3) - 1], 0);
    EXPECT_GE(datasetIndex("ENDA.TOPO.E"), 0);
    // Forms the reader does not know define nothing and are recorded.
    EXPECT_EQ(elem(6), 0);
    EXPECT_EQ(elem(7), 0);
    const std::string skipped = uninterpreted();
    EXPECT_NE(skipped.find("-5 "), std::string::npos) << skipped;
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), '\n'), 2) << skipped;
}

TEST_F(NastranLineTest, AWeldNamingAMissingElementStopsTheReading)
{
    EXPECT_EQ(open("BEGIN BULK\n" + Grids(4) + Card("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
                   Card("CWELD", {"2", "1", "4", "ELPAT", "", "", "", "", "999"})),
              SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_bdCWELD", SYS_ERROR_OPERATION, "element id= 999 not found");
    EXPECT_EQ(m_fil->numelems, 1);
}

TEST_F(NastranLineTest, ScalarElementsAndMasses)
{
    read("BEGIN BULK\n" + Grids(5) +
         // Grid 5 component 1 to ground: a point on grid 5.
         Card("CELAS2", {"1", "100.", "5", "1", "", "", ".02", ".5"}) +
         // Scalar points no SPOINT names.
         Card("CELAS3", {"2", "30", "101", "102"}) + Card("CELAS1", {"3", "", "1", "1", "2", "1"}) +
         Card("CDAMP2", {"4", ".5", "1", "1", "2", "2"}) + Card("CMASS4", {"5", "2.5", "103"}) +
         Card("CDAMP5", {"6", "", "1", "2"}) + Card("CONM2", {"7", "1", "0", "2.", "0.", "0.", "1.", "", "1.", ".1", "2.", ".2", ".3", "3."}) +
         Card("CONM2", {"8", "2", "5", "2.", "0.", "0.", "1."}) +
         Card("CONM1", Join({"9", "3", ""}, Ids(1, 21))) + Card("PELAS", {"30", "1000.", "", "", "3", "10."}) +
         Card("CMASS1", {"10", "", "1", "3"}) + Card("PMASS", {"10", "4."}));
    EXPECT_EQ(m_fil->numnodes, 8);
    EXPECT_EQ(m_fil->numscalars, 7);
    int e = elem(1);
    EXPECT_EQ(topology(e), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
    EXPECT_EQ(nodeIds(e), std::vector<int>{5});
    vis_EProp* p = of(e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 9);
    EXPECT_EQ((std::vector<double>{real(p, 47), real(p, 137), real(p, 65)}), (std::vector<double>{100., .02, .5}));
    EXPECT_EQ(integer(p, 49), 1);
    EXPECT_EQ(nodeIds(elem(2)), (std::vector<int>{101, 102}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, elem(2)), 30);
    EXPECT_EQ(real(byId(30), 47), 1000.);
    EXPECT_EQ(real(byId(3), 47), 10.) << "the PELAS's second group";
    EXPECT_EQ(nodeIds(elem(5)), std::vector<int>{103});
    const std::vector<int> types = values<int>("NODE.TYPE.N");
    ASSERT_EQ(types.size(), 8u);
    EXPECT_EQ(std::vector<int>(types.begin() + 5, types.end()), (std::vector<int>{2, 2, 2}));
    // Element-defined values: the CELAS1 its PELAS's, the CMASS1 its PMASS's.
    EXPECT_EQ(real(of(elem(3)), 47), 10.);
    EXPECT_EQ(real(of(elem(10)), 51), 4.);
    EXPECT_EQ(real(of(elem(4)), 48), .5);
    // Masses: the offset and the inertia terms with the off-diagonal ones negated.
    p = of(elem(7));
    EXPECT_EQ(real(p, 51), 2.);
    EXPECT_EQ(reals(p, 52, 3), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(reals(p, 53, 6), (std::vector<double>{1., 2., 3., -.1, -.3, -.2}));
    EXPECT_EQ(m_fil->numconm2offset, 1) << "only the CONM2 with a system counts";
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, elem(8)), 5);
    EXPECT_EQ(reals(of(elem(9)), 54, 3), (std::vector<double>{1, 2, 3}));
}

TEST_F(NastranLineTest, RigidElementsAndTheirMasks)
{
    read("BEGIN BULK\n" + Grids(6) + Card("RBE2", {"1", "1", "123456", "2", "3", "4", "1.2E-5"}) +
         Card("RBE3", {"2", "", "5", "123", "1.", "123", "1", "2", "3", "4"}) +
         Card("RBE1", {"3", "1", "123", "2", "456"}) +
         Card("RBE1", {"4", "1", "123456", "", "", "", "", "", "UM", "2", "123", "3", "456"}) +
         Card("RROD", {"5", "1", "2", "3"}) + Card("RBAR", {"6", "1", "2", "123456"}) +
         Card("RJOINT", {"7", "1", "2", "12345"}) + Card("RTRPLT", {"8", "1", "2", "3", "123", "123", "123"}) +
         Card("RSPLINE", {"9", ".1", "1", "2", "", "3", "123"}) +
         Card("RBE3", {"10", "", "6", "123", "1.", "123", "1", "2", "2.", "123", "3"}));
    struct Expected
    {
        int id;
        std::vector<int> nodes, ind, dep;
        std::vector<double> weights;
    };
    const Expected rows[] = {
        {1, {1, 2, 3, 4}, {63, 0}, {0, 63}, {}},
        // Four grids of one weight and code: the reference and one entry for all.
        {2, {5, 1, 2, 3, 4}, {0, 7}, {7, 0}, {0., 1.}},
        {3, {1, 2}, {7, 56}, {0, 0}, {}},
        {4, {1, 2, 3}, {63, 0, 0}, {0, 7, 56}, {}},
        {5, {1, 2}, {0, 7}, {4, 0}, {}},
        {6, {1, 2}, {63, 0}, {0, 63}, {}},
        {7, {1, 2}, {31, 0}, {0, 31}, {}},
        {8, {1, 2, 3}, {7, 7, 7}, {56, 56, 56}, {}},
        {9, {1, 2, 3}, {63, 63, 56}, {0, 0, 7}, {}},
        {10, {6, 1, 2, 3}, {0, 7, 7, 7}, {7, 0, 0, 0}, {0., 1., 1., 2.}},
    };
    for (const Expected& r : rows) {
        SCOPED_TRACE(r.id);
        const int e = elem(r.id);
        ASSERT_GT(e, 0);
        EXPECT_EQ(nodeIds(e), r.nodes);
        vis_EProp* p = of(e);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(eclass(p), 10);
        const int n = static_cast<int>(r.ind.size());
        EXPECT_EQ(integer(p, 83), n);
        EXPECT_EQ(ints(p, 85, n), r.ind);
        EXPECT_EQ(ints(p, 86, n), r.dep);
        if (!r.weights.empty()) {
            EXPECT_EQ(reals(p, 84, n), r.weights);
        }
    }
    EXPECT_EQ(topology(elem(9)), (std::vector<int>{VIS_SHAPE_LINE, 3, 0, 0}));
    EXPECT_EQ(topology(elem(8)), (std::vector<int>{VIS_SHAPE_TRI, 2, 0, 0}));
    EXPECT_EQ(topology(elem(7)), (std::vector<int>{VIS_SHAPE_POINT, 2, 0, 0}));
}

TEST_F(NastranLineTest, BarBeamAndConnectorPropertyCards)
{
    read("BEGIN BULK\n" + Grids(2) + Card("CBAR", {"1", "1", "1", "2", "0.", "1.", "0."}) +
         // One object for a PBAR and a PBARL of one id.
         Card("PBAR", {"1", "2", "8.", "10.67", "2.67", "7.324", "", "", "1.", "2.", "", "", "", "", "", "", ".8", ".9", ".1"}) +
         Card("PBARL", {"1", "2", "", "BAR", "", "", "", "", "1.", "3.", ".25"}) +
         // Blank K1 and K2; a station at field 16 with X/XB 1.
         Card("PBEAM", {"2", "2", "1.", "2.", "3.", "", "4."}) +
         Card("PBEAM", StationBeam()) +
         // A tapered beam section: X/XB 1 at field c + 9.
         Card("PBEAML", {"4", "2", "", "BAR", "", "", "", "", "1.", "3.", ".1", "", "1.", "2.", "4.", ".2"}) +
         Card("PBEAML", {"5", "2", "", "NOSUCH", "", "", "", "", "1.", "3."}) +
         Card("PTUBE", {"6", "2", "2.", ".1", "", "3."}) + Card("PTUBE", {"7", "2", "2.", ".1"}) +
         Card("PBUSH", {"8", "K", "1.", "2.", "3.", "4.", "5.", "6."}) +
         Card("PBUSH", {"9", "K", "1.", "", "", "", "", "", "", "B", "2.", "", "", "", "", "", "", "GE", ".1", "", "", "",
                        "", "", "", "RCV", ".5", "", ".7"}) +
         Card("PGAP", {"10", ".1", "2.", "1000."}) + Card("PDAMP", {"11", ".5", "12", ".6"}) +
         Card("PMASS", {"13", "1.5", "", "9."}) + Card("PVISC", {"14", "1.", "2.", "", "15", "3.", "4."}) +
         Card("PFAST", {"16", ".3", "", "", "1.", "2.", "3.", "4.", "5.", "6.", ".7", ".01"}) +
         Card("PWELD", {"17", "2", ".4"}));
    vis_EProp* p = byId(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PBAR PID_1");
    EXPECT_EQ((std::vector<double>{real(p, 14), real(p, 16), real(p, 15), real(p, 18)}),
              (std::vector<double>{8., 10.67, 2.67, 7.324}));
    EXPECT_EQ((std::vector<double>{real(p, 19), real(p, 20), real(p, 17)}), (std::vector<double>{.8, .9, .1}));
    // The PBARL's section brings its own stress points, (D0 / 2, D1 / 2) and its mirrors at
    // both ends, over those of the PBAR.
    EXPECT_EQ(reals(p, 30, 4), (std::vector<double>{1.5, .5, 1.5, .5}));
    EXPECT_EQ(reals(p, 31, 4), (std::vector<double>{-1.5, .5, -1.5, .5}));
    EXPECT_EQ(reals(p, 33, 4), (std::vector<double>{1.5, -.5, 1.5, -.5}));
    EXPECT_EQ(integer(p, 81), 8);
    std::vector<double> dims = reals(p, 82, 40);
    EXPECT_EQ((std::vector<double>{dims[0], dims[1], dims[20], dims[21]}), (std::vector<double>{3., 1., 3., 1.}));
    EXPECT_EQ(reals(p, 11, 2), (std::vector<double>{.25, .25}));
    p = byId(2);
    EXPECT_EQ(reals(p, 19, 2), (std::vector<double>{1., 1.}));
    EXPECT_EQ(reals(p, 20, 2), (std::vector<double>{1., 1.}));
    EXPECT_EQ(reals(p, 14, 2), (std::vector<double>{1., 1.}));
    p = byId(3);
    EXPECT_EQ(reals(p, 14, 2), (std::vector<double>{1., 5.}));
    EXPECT_EQ(reals(p, 18, 2), (std::vector<double>{4., 8.}));
    EXPECT_EQ(reals(p, 19, 2), (std::vector<double>{.5, .5}));
    EXPECT_EQ(reals(p, 20, 2), (std::vector<double>{.6, .6}));
    EXPECT_EQ(reals(p, 23, 2), (std::vector<double>{1.5, 1.5}));
    EXPECT_EQ(reals(p, 21, 2), (std::vector<double>{-1.5, -1.5}));
    EXPECT_EQ(reals(p, 24, 2), (std::vector<double>{2.5, 2.5}));
    p = byId(4);
    EXPECT_EQ(name(p), "PBEAM PID_4");
    dims = reals(p, 82, 40);
    EXPECT_EQ((std::vector<double>{dims[0], dims[1], dims[20], dims[21]}), (std::vector<double>{3., 1., 4., 2.}));
    EXPECT_EQ(reals(p, 11, 2), (std::vector<double>{.1, .2}));
    // The stress points of end A from its section, of end B from the station at 1.
    EXPECT_EQ(reals(p, 30, 4), (std::vector<double>{1.5, .5, 2., 1.}));
    EXPECT_EQ(reals(p, 32, 4), (std::vector<double>{-1.5, -.5, -2., -1.}));
    EXPECT_EQ(flag(byId(5), 82), 0) << "no dimensions for a section of no known name";
    // Tubes: OD2 given, and blank (the card's OD).
    dims = reals(byId(6), 82, 22);
    EXPECT_EQ((std::vector<double>{dims[0], dims[1], dims[20], dims[21]}), (std::vector<double>{1., .1, 1.5, .1}));
    dims = reals(byId(7), 82, 22);
    EXPECT_EQ(dims[20], 1.);
    // Bushes: only stiffnesses; every line, recovery coefficients not given are 1.0.
    p = byId(8);
    EXPECT_EQ(reals(p, 74, 3), (std::vector<double>{1., 2., 3.}));
    EXPECT_EQ(reals(p, 75, 3), (std::vector<double>{4., 5., 6.}));
    EXPECT_EQ(flag(p, 76) + flag(p, 77) + flag(p, 138), 0);
    EXPECT_EQ((std::vector<double>{real(p, 78), real(p, 29), real(p, 79), real(p, 80)}),
              (std::vector<double>{1., 1., 1., 1.}));
    p = byId(9);
    EXPECT_EQ(real(p, 76), 2.);
    EXPECT_EQ(real(p, 138), .1);
    EXPECT_EQ((std::vector<double>{real(p, 78), real(p, 29), real(p, 79), real(p, 80)}),
              (std::vector<double>{.5, 1., .7, 1.}));
    // A gap of U0, F0 and KA only.
    p = byId(10);
    EXPECT_EQ(real(p, 36), 1000.);
    EXPECT_DOUBLE_EQ(real(p, 37), 1e-11);
    EXPECT_EQ(real(p, 38), 0.);
    EXPECT_EQ(real(p, 44), 1000. * 100.);
    // Pairs and groups up to the first blank id.
    EXPECT_EQ(real(byId(11), 48), .5);
    EXPECT_EQ(real(byId(12), 48), .6);
    EXPECT_EQ(real(byId(13), 51), 1.5);
    EXPECT_EQ(reals(byId(14), 76, 3), (std::vector<double>{1., 1., 1.}));
    EXPECT_EQ(reals(byId(15), 77, 3), (std::vector<double>{4., 4., 4.}));
    p = byId(16);
    EXPECT_EQ(reals(p, 74, 3), (std::vector<double>{1., 2., 3.}));
    EXPECT_EQ(real(p, 51), .7);
    EXPECT_EQ(real(byId(17), 27), .4);
}

// Every allocation of the reading of a deck of these cards failing in turn: nothing is left
// behind.
TEST_F(NastranLineTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "lines.bdf",
        "BEGIN BULK\n" + Grids(8) + Card("CQUAD4", {"100", "1", "1", "2", "3", "4"}) +
            Card("CBAR", {"1", "", "1", "2", "5", "", "", "", "1", "2", "0.", "0.", "1."}) +
            Card("CBUSH", {"2", "3", "1", "2"}) + Card("CONROD", {"3", "1", "2", "4", "2."}) +
            Card("CWELD", {"4", "5", "8", "ELEMID", "", "", "", "", "100"}) +
            Card("CELAS3", {"5", "6", "201", "202"}) + Card("CELAS2", {"6", "1.", "1", "1"}) +
            Card("CONM2", {"7", "1", "", "2."}) + Card("RBE2", {"8", "1", "123", "2", "3"}) +
            Card("RBE3", {"9", "", "1", "123", "1.", "123", "2", "3"}) +
            Card("PBARL", {"1", "4", "", "BAR", "", "", "", "", "1.", "2."}) + Card("PBAR", {"1", "4", "1."}) +
            Card("PBUSH", {"3", "K", "1."}) + Card("PELAS", {"6", "10."}) + Card("PSHELL", {"1", "4", ".1"}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_line_test
