// The mesh of a deck through the library's own card handlers: grid points with their GRDSET
// defaults, scalar points, coordinate systems that bring locations to the global system,
// every continuum and plot element card with its topology, node order and associations,
// the records shells and plane elements leave, the model's datasets, and the cards that end
// the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/connect/vis_IdTran.h"

namespace nastran_mesh_test {

namespace {

using nastest::CardText;
using nastest::Fixed;
using nastest::Grid;
using nastest::Grids;
using nastest::Ids;
using nastest::Join;

class NastranMeshTest : public NastranLibTest
{
protected:
    int nodeIndex(int id)
    {
        int index = 0;
        vis_IdTranIndex(m_fil->nodeids, id, &index);
        return index;
    }
    std::vector<double> coords(int id)
    {
        std::vector<double> x(3, -999.0);
        const int index = nodeIndex(id);
        if (index > 0)
            vis_ConnectCoordsdv(m_fil->connect, 1, &index, x.data());
        return x;
    }
    void expectAt(int id, double x, double y, double z)
    {
        const std::vector<double> p = coords(id);
        EXPECT_NEAR(p[0], x, 1e-12) << "grid " << id;
        EXPECT_NEAR(p[1], y, 1e-12) << "grid " << id;
        EXPECT_NEAR(p[2], z, 1e-12) << "grid " << id;
    }
    int nodeAssoc(int type, int id)
    {
        int value = -999, index = nodeIndex(id);
        vis_ConnectNodeAssoc(m_fil->connect, type, 1, &index, &value);
        return value;
    }
};

TEST_F(NastranMeshTest, GridsTakeTheirFirstDefinitionAndTheGrdsetDefaults)
{
    // Without a GRDSET blank fields are 0: the displacement system 0 is stored.
    read("BEGIN BULK\n" + Grid(1, 1, 2, 3) + Fixed("GRID", {"2", "", "4.", "5.", "6.", "-1"}) + "\n" +
         CardText("CQUAD4", {"1", "1", "1", "2", "2", "1"}));
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_CSYS, 1), 0);
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_SPCFLAGS, 1), 0);
    EXPECT_EQ(m_fil->pscase, nullptr);
    EXPECT_GE(datasetIndex("DOF.CID.N"), 0);
    close();

    read("BEGIN BULK\n" + Fixed("GRDSET", {"", "5", "", "", "", "7", "345"}) + "\n" + Grid(1, 1, 0, 0) +
         Fixed("GRID", {"2", "0", "4.", "5.", "6.", "0", "0", "3"}) + "\n" + Grid(1, 9, 9, 9) + Grid(3, 0, 1, 0) +
         CardText("CQUAD4", {"1", "1", "1", "2", "3", "1"}) +
         // System 5: origin (1, 2, 3), x along global y, y along -x.
         CardText("CORD2R", {"5", "", "1.", "2.", "3.", "1.", "2.", "4.", "1.", "3.", "3."}));
    EXPECT_EQ(m_fil->numnodes, 3) << "the second GRID 1 changes nothing";
    // Locations in system 5, taken to the global system; the system stays with the node.
    expectAt(1, 1, 3, 3);
    expectAt(2, 4, 5, 6);
    expectAt(3, 0, 2, 3);
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_CREFID, 1), 5);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_CSYS, 1), 7);
    // The permanent constraints move into the GRID cards' constraint case at the end of the
    // open.
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_SPCFLAGS, 1), 0);
    ASSERT_NE(m_fil->pscase, nullptr);
    for (int tag = 1; tag <= 6; ++tag) {
        int type = -1, master = 0;
        double value = 0.0;
        vis_RCaseSPCdv(m_fil->pscase, 1, tag, &type, &value, &master);
        EXPECT_EQ(type, tag >= 3 && tag <= 5 ? 1 : 0) << tag;
    }
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_CREFID, 2), 0);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_CSYS, 2), 0);
    EXPECT_EQ(nodeAssoc(VDM_NASFIL_ASSOC_SPCFLAGS, 2), 0);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_PART, 2), 3);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, 3), 3);
    EXPECT_NE(m_fil->pscase, nullptr);
    EXPECT_EQ(values<int>("NID.N"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(values<int>("CREFID.N"), (std::vector<int>{5, 0, 5}));
    EXPECT_EQ(values<int>("CSYS.ID.T"), std::vector<int>{5});
}

// Systems through points in other systems, through grids, cylindrical and spherical ones.
TEST_F(NastranMeshTest, CoordinateSystemsBringLocationsToTheGlobalSystem)
{
    read("BEGIN BULK\n" +
         // 10: origin (1, 2, 3), x along y, y along -x; 11: cylindrical on the same frame,
         // given in 10; 12: spherical at the global origin.
         CardText("CORD2C", {"11", "10", "0.", "0.", "0.", "0.", "0.", "1.", "1.", "0.", "0."}) +
         CardText("CORD2R", {"10", "", "1.", "2.", "3.", "1.", "2.", "4.", "1.", "3.", "3."}) +
         CardText("CORD2S", {"12", "", "0.", "0.", "0.", "0.", "0.", "1.", "1.", "0.", "0."}) +
         // 13 through grids 101 .. 103: the global frame moved by (10, 0, 0); 14 would be a
         // second system of the card, but its third grid is blank.
         CardText("CORD1R", {"13", "101", "102", "103", "14", "101", "102"}) + Grid(101, 10, 0, 0) +
         Grid(102, 10, 0, 1) + Grid(103, 11, 0, 0) + Grid(1, 2, 90, 1, "11") + Grid(2, 2, 90, 90, "12") +
         Grid(3, 1, 2, 3, "13") + CardText("CQUAD4", {"1", "1", "1", "2", "3", "101"}));
    expectAt(1, -1, 2, 4);
    expectAt(2, 0, 2, 0);
    expectAt(3, 11, 2, 3);
    void* system = nullptr;
    vsy_HashTableLookup(m_fil->coordsys, 14, &system);
    EXPECT_EQ(system, nullptr);
    EXPECT_EQ(values<int>("CSYS.TYPE.T").size(), 4u);
    close();

    // A system on a grid that no GRID defines cannot be resolved.
    EXPECT_EQ(open("BEGIN BULK\n" + CardText("CORD1R", {"13", "101", "102", "103"}) + Grid(101, 0, 0, 0) +
                   Grid(102, 0, 0, 1) + Grid(1, 1, 2, 3, "13") + CardText("CQUAD4", {"1", "1", "1", "1", "1", "101"})),
              SYS_ERROR_OPERATION);
    const std::string reports = takeReports();
    EXPECT_NE(reports.find("vis_CoordSysResolve|1|node= 103\n"), std::string::npos) << reports;
    EXPECT_NE(reports.find("vdm_NASFil_ReadBULKDATA|8|Resolve coordinate systems\n"), std::string::npos) << reports;
}

TEST_F(NastranMeshTest, ScalarPointsByListAndRange)
{
    read("BEGIN BULK\n" + Grid(11, 5, 5, 5) + Fixed("SPOINT", {"10", "THRU", "12"}) + "\n" +
         Fixed("SPOINT", {"20", "21", "", "23"}) + "\n" + Fixed("SPOINT", {"30", "thru", "29"}) + "\n" +
         CardText("CQUAD4", {"1", "1", "10", "11", "12", "21"}));
    // 11 was a grid; a range that runs backwards makes nothing; a list ends at its first blank.
    EXPECT_EQ(m_fil->numnodes, 5);
    EXPECT_EQ(values<int>("NID.N"), (std::vector<int>{11, 10, 12, 20, 21}));
    EXPECT_EQ(values<int>("NODE.TYPE.N"), (std::vector<int>{1, 2, 2, 2, 2}));
    expectAt(11, 5, 5, 5);
    expectAt(12, 0, 0, 0);
    close();

    // A range far beyond what the deck could hold is a bad card, not a billion points.
    EXPECT_EQ(open("BEGIN BULK\nSPOINT,1,THRU,1000000000\n"), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_bdSPOINT", SYS_ERROR_FORMAT,
                 "Scalar point range beyond the deck's size, 1 THRU 1000000000");
    EXPECT_EQ(m_fil->numnodes, 0);
    close();
    EXPECT_EQ(open("BEGIN BULK\n" + Grid(0, 1, 1, 1)), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_bdGRID", SYS_ERROR_FORMAT, "Improper point id= 0");
    close();
    EXPECT_EQ(open("BEGIN BULK\n" + Fixed("SPOINT", {"4", "-5"}) + "\n"), SYS_ERROR_FORMAT);
    expectReport("vdm_NASFil_bdSPOINT", SYS_ERROR_FORMAT, "Improper point id= -5");
}

// Every solid, shell, shear and plot card: its element code, class, topology and the grids
// in the kit's node order.
TEST_F(NastranMeshTest, SolidShellAndPlotCardsBecomeElements)
{
    const struct
    {
        const char* card;
        std::vector<std::string> fields; // after the id
        int code, kind;
        std::vector<int> topology, nodes;
    } cases[] = {
        {"CQUAD4", Join({"4"}, Ids(1, 4)), 3, 2, {3, 2, 0, 0}, {1, 2, 3, 4}},
        {"CQUADR", Join({"4"}, Ids(1, 4)), 34, 2, {3, 2, 0, 0}, {1, 2, 3, 4}},
        {"CQUAD8", Join({"4"}, Ids(1, 8)), 21, 2, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CQUAD8", {"4", "1", "2", "3", "4", "5", "", "7", "8"}, 21, 2, {3, 3, 1 << 17, 0}, {1, 2, 3, 4, 5, 7, 8}},
        {"CQUAD8", Join({"4"}, Ids(1, 4)), 21, 2, {3, 2, 0, 0}, {1, 2, 3, 4}},
        {"CTRIA3", Join({"4"}, Ids(1, 3)), 4, 2, {2, 2, 0, 0}, {1, 2, 3}},
        {"CTRIAR", Join({"4"}, Ids(1, 3)), 35, 2, {2, 2, 0, 0}, {1, 2, 3}},
        {"CTRIA6", Join({"4"}, Ids(1, 6)), 24, 2, {2, 3, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"CHEXA", Join({"2"}, Ids(1, 8)), 0, 1, {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CHEXA", Join({"2"}, Ids(1, 20)), 0, 1, {7, 3, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16}},
        {"CHEXCZ", Join({"2"}, Ids(1, 8)), 0, 1, {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"CPENTA", Join({"2"}, Ids(1, 6)), 1, 1, {6, 2, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"CPENTA", Join({"2"}, Ids(1, 15)), 1, 1, {6, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 10, 11, 12}},
        {"CPENTCZ", Join({"2"}, Ids(1, 6)), 1, 1, {6, 2, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"CTETRA", Join({"2"}, Ids(1, 10)), 2, 1, {4, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"CTETRA", Join({"2"}, Ids(1, 4)), 2, 1, {4, 2, 0, 0}, {1, 2, 3, 4}},
        {"CPYRAM", Join({"2"}, Ids(1, 13)), 83, 1, {5, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"CPYRAM", Join({"2"}, Ids(1, 5)), 83, 1, {5, 2, 0, 0}, {1, 2, 3, 4, 5}},
        {"CSHEAR", Join({"6"}, Ids(1, 4)), 23, 3, {3, 2, 0, 0}, {1, 2, 3, 4}},
        {"PLOTEL", Ids(1, 2), 36, 12, {1, 2, 0, 0}, {1, 2}},
        {"PLOTEL6", Ids(1, 6), 135, 12, {2, 2, 0, 0}, {1, 2, 3}},
        {"PLOTHEX", Ids(1, 8), 137, 12, {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"PLOTPYR", Ids(1, 5), 140, 12, {5, 2, 0, 0}, {1, 2, 3, 4, 5}},
    };
    std::string deck = "BEGIN BULK\n" + Grids(20);
    int id = 100;
    for (const auto& c : cases)
        deck += CardText(c.card, Join({std::to_string(++id)}, c.fields));
    read(deck);
    ASSERT_EQ(m_fil->numelems, static_cast<int>(std::size(cases)));
    EXPECT_EQ(m_fil->dimension, 3);
    EXPECT_EQ(m_fil->numshells, 8);
    int e = 0;
    for (const auto& c : cases) {
        ++e;
        SCOPED_TRACE(std::string(c.card) + " " + std::to_string(e));
        EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, e), 100 + e);
        EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_CODE, e), c.code);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, e), c.kind);
        EXPECT_EQ(topology(e), c.topology);
        EXPECT_EQ(nodeIds(e), c.nodes);
        const int pid = c.kind == 12 ? 0 : std::stoi(c.fields[0]);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, e), pid);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, e), pid);
        // Linear hexahedra of solid cards, and only they, carry technology 4.
        const bool linearHex = c.kind == 1 && c.topology == std::vector<int>{7, 2, 0, 0};
        EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_TECH, e), linearHex ? 4 : 0);
    }
    EXPECT_GE(datasetIndex("ELEM.TECH.E"), 0);
    EXPECT_GE(datasetIndex("THICKNESS.EL"), 0);
    EXPECT_EQ(datasetIndex("OFFSET.EL"), -1);
    EXPECT_EQ(datasetIndex("EMT.VEC.E"), -1);
    EXPECT_EQ(datasetIndex("ELEM.TWOD.E"), -1);
    // The card names as text, CHEXCZ under its row's.
    const std::vector<int> names = values<int>("ELEM.TYPE.HOL.E");
    ASSERT_EQ(names.size(), 2 * std::size(cases));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&names[2 * 10]), 8), "CHEXA   ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&names[2 * 22]), 8), "PLOTPYR ");
}

// Plane and axisymmetric cards make the model two-dimensional; CQUAD and CQUADX by the
// number of their grids; CTRIAX6 with its material and its own node order.
TEST_F(NastranMeshTest, PlaneAndAxisymmetricCardsMakeTheModelTwoDimensional)
{
    const struct
    {
        const char* card;
        std::vector<std::string> fields; // after the id
        int code, mid, pid;
        std::vector<int> topology, nodes;
        int twod;
    } cases[] = {
        {"CQUAD", Join({"3"}, Ids(1, 4)), 27, 0, 3, {3, 2, 0, 0}, {1, 2, 3, 4}, 1},
        {"CQUAD", Join({"3"}, Ids(1, 8)), 27, 0, 3, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {"CQUAD", Join({"3"}, Ids(1, 9)), 27, 0, 3, {3, 3, 3, 0}, {1, 5, 2, 8, 9, 6, 4, 7, 3}, 1},
        {"CQUADX", Join({"3"}, Ids(1, 9)), 28, 0, 3, {3, 3, 3, 0}, {1, 5, 2, 8, 9, 6, 4, 7, 3}, 3},
        {"CTRIAX6", Join({"9"}, Ids(1, 6)), 25, 9, 0, {2, 3, 0, 0}, {1, 3, 5, 2, 4, 6}, 3},
        {"CTRIAX6", {"9", "1", "", "3", "", "5"}, 25, 9, 0, {2, 2, 0, 0}, {1, 3, 5}, 3},
        {"CTRIAX", Join({"3"}, Ids(1, 6)), 26, 0, 3, {2, 3, 0, 0}, {1, 2, 3, 4, 5, 6}, 3},
        {"CQUADX4", Join({"3"}, Ids(1, 4)), 74, 0, 3, {3, 2, 0, 0}, {1, 2, 3, 4}, 3},
        {"CQUADX8", Join({"3"}, Ids(1, 8)), 75, 0, 3, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, 3},
        {"CTRAX3", Join({"3"}, Ids(1, 3)), 76, 0, 3, {2, 2, 0, 0}, {1, 2, 3}, 3},
        {"CTRAX6", Join({"3"}, Ids(1, 6)), 77, 0, 3, {2, 3, 0, 0}, {1, 2, 3, 4, 5, 6}, 3},
        {"CPLSTN4", Join({"3"}, Ids(1, 4)), 90, 0, 3, {3, 2, 0, 0}, {1, 2, 3, 4}, 1},
        {"CPLSTS6", Join({"3"}, Ids(1, 6)), 95, 0, 3, {2, 3, 0, 0}, {1, 2, 3, 4, 5, 6}, 2},
        {"CPLSTS8", Join({"3"}, Ids(1, 8)), 96, 0, 3, {3, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, 2},
    };
    std::string deck = "BEGIN BULK\n" + Grids(9);
    int id = 0;
    for (const auto& c : cases)
        deck += CardText(c.card, Join({std::to_string(++id)}, c.fields));
    read(deck);
    ASSERT_EQ(m_fil->numelems, static_cast<int>(std::size(cases)));
    EXPECT_EQ(m_fil->dimension, 2);
    EXPECT_EQ(m_fil->twodtype, 2) << "the last plane card's form";
    EXPECT_EQ(m_fil->numshells, 0);
    int e = 0;
    for (const auto& c : cases) {
        ++e;
        SCOPED_TRACE(std::string(c.card) + " " + std::to_string(e));
        EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_CODE, e), c.code);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, e), 1);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_MATERIAL, e), c.mid);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, e), c.pid);
        EXPECT_EQ(elemAssoc(VDM_NASFIL_ASSOC_TWOD, e), c.twod);
        EXPECT_EQ(topology(e), c.topology);
        EXPECT_EQ(nodeIds(e), c.nodes);
    }
    EXPECT_EQ(datasetIndex("ELEM.TWOD.E"), -1) << "plane stress has no such dataset";
    EXPECT_EQ(datasetIndex("EMT.VEC.E"), -1) << "no element has an angle";
    close();

    // The axisymmetric form gives it; an angle makes the material directions.
    read("BEGIN BULK\n" + Grids(4) + CardText("CQUADX4", {"1", "3", "1", "2", "3", "4", "30."}) +
         CardText("CTRIAX6", {"2", "9", "1", "", "2", "", "3", "", "45."}) + CardText("CTRAX3", {"3", "3", "1", "2", "4"}));
    EXPECT_EQ(m_fil->twodtype, 3);
    EXPECT_EQ(values<int>("ELEM.TWOD.E"), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(m_fil->matorient, 12);
    EXPECT_EQ(values<int>("EMT.FLAG.E"), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(values<int>("EMT.CID.E"), (std::vector<int>{-4, -4, -4}));
    // The grids lie in the plane z = 0: directions at the angle from x about z.
    const std::vector<float> v = values<float>("EMT.VEC.E");
    ASSERT_EQ(v.size(), 9u);
    EXPECT_NEAR(v[0], 0.8660254f, 1e-6f);
    EXPECT_NEAR(v[1], 0.5f, 1e-6f);
    EXPECT_NEAR(v[3], 0.70710678f, 1e-6f);
    EXPECT_NEAR(v[4], 0.70710678f, 1e-6f);
    EXPECT_EQ(std::vector<float>(v.begin() + 6, v.end()), (std::vector<float>{1, 0, 0}));
}

// Shells keep their corner thicknesses, offsets and material angles or systems.
TEST_F(NastranMeshTest, ShellCardsKeepThicknessOffsetAndMaterialOrientation)
{
    // A blank THETA/MCID field: neither systems nor their vectors.
    read("BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}));
    EXPECT_EQ(m_fil->matorient, 0);
    EXPECT_EQ(datasetIndex("EMT.CID.E"), -1);
    EXPECT_EQ(values<double>("THICKNESS.EL"), std::vector<double>(4, 0.0));
    close();

    read("BEGIN BULK\n" + Grids(8) +
         // MCID "0": the global system; thicknesses T1 and T3.
         CardText("CQUAD4", {"1", "1", "1", "2", "3", "4", "0", "", "", "", ".2", "", ".4"}) +
         // An angle and an offset.
         CardText("CTRIA3", {"2", "1", "1", "2", "3", "30.", ".05", "", "", "", ".1"}) +
         // A CQUAD8 whose THETA/MCID is field 14; corner thicknesses, midsides between.
         CardText("CQUAD8", {"3", "1", "1", "2", "3", "4", "5", "6", "7", "8", "1.", "2.", "3.", "4.", "15.", "", "1"}) +
         CardText("CTRIA6", {"4", "1", "1", "2", "3", "4", "5", "6", "", "", ".3"}));
    EXPECT_EQ(m_fil->matorient, 12);
    EXPECT_EQ(m_fil->numshells, 4);
    EXPECT_EQ(m_fil->shelloffset, 1);
    EXPECT_EQ(values<int>("EMT.FLAG.E"), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(values<int>("EMT.CID.E"), (std::vector<int>{-26, -26, -26, -26}));
    const std::vector<float> v = values<float>("EMT.VEC.E");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_GT(v[0], 0.0f) << "the angle of the global x axis from the first edge";
    EXPECT_EQ(std::vector<float>(v.begin() + 3, v.end()), (std::vector<float>{30, 0, 0, 15, 0, 0, 0, 0, 0}));
    EXPECT_EQ(values<double>("THICKNESS.EL"),
              (std::vector<double>{.2, .2, .4, .2, .1, .1, .1, 1, 2, 3, 4, 1.5, 2.5, 3.5, 2.5, .3, .3, .3, .3, .3, .3}));
    EXPECT_EQ(values<double>("OFFSET.EL"),
              (std::vector<double>{0, 0, 0, 0, .05, .05, .05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(values<double>("FIBERTOP.EL")[0], 0.1);
}

// The model's parameters and texts.
TEST_F(NastranMeshTest, ModelParametersAndTitle)
{
    std::string deck = "SOL 101\nCEND\nTITLE = SEVENLT\nBEGIN BULK\n" + Grids(10);
    for (int e = 1; e <= 4; ++e)
        deck += CardText("CQUAD4", {std::to_string(e), "1", "1", "2", "3", "4"});
    read(deck + CardText("CQUADX4", {"5", "2", "1", "2", "3", "4"}));
    const std::vector<int> p = values<int>("PARAMETER.INT.T");
    ASSERT_EQ(p.size(), 200u);
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 14), (std::vector<int>{10, 5, 2, 6, 0, 0, 0, 0, 1, 1, 3, 0, 0, 18}));
    const std::vector<int> t = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(t.size(), 24u);
    const std::string text(reinterpret_cast<const char*>(t.data()), 96);
    EXPECT_EQ(text, "SEVENLT" + std::string(73, '\0') + "NASTRAN" + std::string(9, '\0'));
}

TEST_F(NastranMeshTest, CardsThatEndTheReading)
{
    // An element on a grid that no card defines, or on a blank grid field.
    EXPECT_EQ(open("BEGIN BULK\n" + Grids(3) + CardText("CTRIA3", {"9", "1", "1", "2", "7"})), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION,
                 "Undefined element connection, element= 9, index= 1, node= 7");
    close();
    EXPECT_EQ(open("BEGIN BULK\n" + Grids(3) + CardText("CTRIA3", {"1", "1", "1", "2", "3"}) +
                   CardText("CHEXA", {"8", "1", "1", "2", "3", "", "1", "2", "3", "1"})),
              SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION,
                 "Undefined element connection, element= 8, index= 2, node= 0");
    close();
    // Grids without elements, elements without grids.
    EXPECT_EQ(open("BEGIN BULK\n" + Grids(3)), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION, "No nodes or elements defined");
    close();
    EXPECT_EQ(open("BEGIN BULK\n" + CardText("CTRIA3", {"1", "1", "1", "2", "3"})), SYS_ERROR_OPERATION);
    expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION, "No nodes or elements defined");
}

// Every allocation of a deck with systems, grids, scalar points, shells and solids, and of
// reading its datasets, may fail: the open fails, and nothing is left allocated.
TEST_F(NastranMeshTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "mesh.bdf",
        "BEGIN BULK\n" + CardText("CORD2R", {"5", "", "1.", "2.", "3.", "1.", "2.", "4.", "1.", "3.", "3."}) +
            Fixed("GRDSET", {"", "", "", "", "", "", "12"}) + "\n" + Grids(8) + Grid(9, 1, 1, 1, "5") +
            Fixed("SPOINT", {"20", "THRU", "22"}) + "\n" + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4", "0"}) +
            CardText("CTRIA3", {"2", "1", "1", "2", "9", "20.", ".1"}) + CardText("CHEXA", Join({"3", "2"}, Ids(1, 8))) +
            CardText("CQUADX4", {"4", "3", "1", "2", "3", "4", "10."}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_mesh_test
