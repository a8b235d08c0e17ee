// Load and constraint cards of a deck through the library: the load records the cards make,
// the load cases assembled from them at the end of the open (forces turned by their systems,
// directions between grids, pressures on grids and element faces, temperatures, heat loads,
// accelerations), LOAD combinations, the restraint cases of SPC, SPC1, SPCD, SUPORT, GRID PS
// and SPCADD, the multipoint-constraint cases of MPC and MPCADD, and the datasets of all of
// them; and the sample decks' loads and constraints against their own cards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_Error.h"

namespace nastran_load_test {

namespace {

using nastest::CardText;
using nastest::Grid;
using nastest::Grids;

const std::string kDir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";

// A unit square of four grids in the x-y plane (ids 1 to 4) as a shell, and a unit cube of
// grids 11 to 18 as a hexahedron (its face z = 0 is 11 12 13 14).
std::string Model()
{
    return "BEGIN BULK\n" + Grid(1, 0, 0, 0) + Grid(2, 1, 0, 0) + Grid(3, 1, 1, 0) + Grid(4, 0, 1, 0) +
           Grid(11, 0, 0, 0) + Grid(12, 1, 0, 0) + Grid(13, 1, 1, 0) + Grid(14, 0, 1, 0) + Grid(15, 0, 0, 1) +
           Grid(16, 1, 0, 1) + Grid(17, 1, 1, 1) + Grid(18, 0, 1, 1) +
           CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + CardText("PSHELL", {"1", "1", ".1"}) +
           CardText("CHEXA", {"2", "2", "11", "12", "13", "14", "15", "16", "17", "18"}) +
           CardText("PSOLID", {"2", "1"}) + CardText("MAT1", {"1", "1.", "", ".3"});
}

class NastranLoadTest : public NastranLibTest
{
protected:
    int node(int id)
    {
        int index = 0;
        vis_IdTranIndex(m_fil->nodeids, id, &index);
        return index;
    }
    int elem(int id)
    {
        int index = 0;
        vis_IdTranIndex(m_fil->elemids, id, &index);
        return index;
    }
    vis_LCase* lcase(int sid)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->loadsets, sid, &found);
        return static_cast<vis_LCase*>(found);
    }
    vis_RCase* rcase(int sid)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->spcsets, sid, &found);
        return static_cast<vis_RCase*>(found);
    }
    vis_MCase* mcase(int sid)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->mpcsets, sid, &found);
        return static_cast<vis_MCase*>(found);
    }
    // The concentrated load of a type at a grid (zeros when none).
    std::vector<double> conc(int sid, int grid, int type)
    {
        std::vector<double> v(3, 0.0);
        if (vis_LCase* lc = lcase(sid))
            vis_LCaseConcdv(lc, node(grid), type, v.data());
        return v;
    }
    std::vector<int> concNodes(int sid, int type)
    {
        std::vector<int> ids;
        vis_LCase* lc = lcase(sid);
        if (!lc)
            return ids;
        vis_LCaseConcInitIter(lc, type);
        for (int n = 0;;) {
            vis_LCaseConcNextIter(lc, type, &n);
            if (n == 0)
                break;
            int id = 0;
            vis_IdTranGetId(m_fil->nodeids, n, &id);
            ids.push_back(id);
        }
        return ids;
    }
    // The constraints of a grid in a set: "tag:type" for every tag with a constraint, with
    // "=value" for a prescribed one.
    std::string spc(int sid, int grid)
    {
        std::string out;
        vis_RCase* rc = rcase(sid);
        if (!rc)
            return "none";
        for (int tag = 1; tag <= 7; ++tag) {
            int type = 0, master = 0;
            double value = -1.0;
            vis_RCaseSPCdv(rc, node(grid), tag, &type, &value, &master);
            if (type == 0)
                continue;
            std::ostringstream s;
            s << tag << ":" << type;
            if (type == 2)
                s << "=" << value;
            s << " ";
            out += s.str();
        }
        return out;
    }
    // The records a single card makes (read from a file of its own, its handler called as
    // the card table gives it), in list order.
    std::vector<vdm_NASFilLoad> records(const std::string& card)
    {
        const std::string path = nastest::Write(m_dir, "card.bdf", card);
        int status = -1;
        vdm_NASFilioOpen(m_fil->io, path.c_str(), &status);
        EXPECT_EQ(status, 0);
        vdm_NASFilioReadLine(m_fil->io);
        char name[VDM_NASFILIO_LINE];
        vdm_NASFilioGetName(m_fil->io, name);
        vdm_NASFilioClearFields(m_fil->io);
        vdm_NASFilioReadCard(m_fil->io);
        std::string cardname = name;
        cardname = cardname.substr(0, cardname.find(' '));
        const vdm_NASFilCard* row = vdm_NASFil_FindCard(vdm_NASFil_Cards, vdm_NASFil_NumCards, cardname.c_str());
        EXPECT_NE(row, nullptr) << cardname;
        if (row)
            row->handler(m_fil, row->code);
        vdm_NASFilioClose(m_fil->io);
        std::vector<vdm_NASFilLoad> out;
        vsy_HashTableInitIterOrder(m_fil->loadrecords);
        int key = 0;
        void* list = nullptr;
        for (vsy_HashTableNextIter(m_fil->loadrecords, &key, &list); list;
             vsy_HashTableNextIter(m_fil->loadrecords, &key, &list)) {
            auto* c = static_cast<vsy_Concat*>(list);
            vsy_ConcatInitIter(c);
            int bytes = 0;
            void* data = nullptr;
            for (vsy_ConcatNextIter(c, &bytes, &data); data; vsy_ConcatNextIter(c, &bytes, &data)) {
                vdm_NASFilLoad r;
                std::memcpy(&r, data, sizeof r);
                out.push_back(r);
            }
            vsy_ConcatEnd(c);
        }
        vsy_HashTableClear(m_fil->loadrecords);
        return out;
    }
};

TEST_F(NastranLoadTest, LoadCardsMakeTheirRecords)
{
    // FORCE 10 5 0 2.0 0.0 0.0 1.0: the force vector F times N.
    std::vector<vdm_NASFilLoad> r = records(CardText("FORCE", {"10", "5", "0", "2.0", "0.0", "0.0", "1.0"}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, VDM_NASFIL_FORCE);
    EXPECT_EQ(r[0].grid, 5);
    EXPECT_EQ(r[0].v[0], 0.0f);
    EXPECT_EQ(r[0].v[1], 0.0f);
    EXPECT_EQ(r[0].v[2], 2.0f);
    // PLOAD4 with only P1: P1 in all four pressure slots; G1 and G3 kept.
    r = records(CardText("PLOAD4", {"3", "7", "2.5", "", "", "", "11", "13"}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, VDM_NASFIL_PLOAD4);
    EXPECT_EQ(r[0].eid, 7);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r[0].p[k], 2.5f) << k;
    EXPECT_EQ(r[0].grid, 11);
    EXPECT_EQ(r[0].g3, 13);
    // PLOAD1 codes: "FYE" is not "FY", "LEPR" is not "LE".
    const struct
    {
        const char* type;
        const char* scale;
        int typeCode, scaleCode;
    } codes[] = {{"FYE", "LEPR", 12, 3}, {"FY", "LE", 2, 1}, {"MZ", "FRPR", 6, 4}, {"XX", "FR", 0, 2}};
    for (const auto& c : codes) {
        r = records(CardText("PLOAD1", {"1", "9", c.type, c.scale, "0.", "1.", "1.", "2."}));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].cid, c.typeCode) << c.type;
        EXPECT_EQ(r[0].grid, c.scaleCode) << c.scale;
        EXPECT_EQ(r[0].p[1], 1.0f);
        EXPECT_EQ(r[0].p[3], 2.0f);
    }
    // A TEMP card of two pairs: two records; a PLOAD of three grids: the fourth grid 0.
    r = records(CardText("TEMP", {"1", "5", "20.", "6", "30."}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].grid, 6);
    EXPECT_EQ(r[1].p[0], 30.0f);
    r = records(CardText("PLOAD", {"1", "4.", "1", "2", "3"}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].g[2], 3);
    EXPECT_EQ(r[0].g[3], 0);
    // PLOAD2 without THRU: one record per element field up to the first blank one, with
    // minus the pressure.
    r = records(CardText("PLOAD2", {"1", "4.", "7", "8", "", "9"}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].eid, 8);
    EXPECT_EQ(r[1].p[0], -4.0f);
    // SLOAD pairs up to a scalar point 0; QBDY3 and QVOL fields.
    r = records(CardText("SLOAD", {"1", "5", "2.", "6", "3.", "0", "4."}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].v[0], 3.0f);
    r = records(CardText("QBDY3", {"1", "7.", "9", "21"}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].grid, 9);
    EXPECT_EQ(r[0].eid, 21);
    EXPECT_EQ(r[0].p[0], 7.0f);
    // RFORCE: A, RACC and METHOD.
    r = records(CardText("RFORCE", {"1", "3", "0", "2.", "0.", "0.", "1.", "2", "5."}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].p[0], 2.0f);
    EXPECT_EQ(r[0].p[1], 5.0f);
    EXPECT_EQ(r[0].g3, 2);
    EXPECT_EQ(r[0].v[2], 1.0f);
}

TEST_F(NastranLoadTest, TwoCardsOfOneSetGoToOneListInCardOrder)
{
    read(Model() + CardText("FORCE", {"1", "1", "0", "1.", "1.", "0.", "0."}) +
         CardText("FORCE", {"1", "1", "0", "2.", "0.", "1.", "0."}) +
         CardText("FORCE", {"2", "2", "0", "5.", "0.", "0.", "1."}));
    EXPECT_EQ(conc(1, 1, 1), (std::vector<double>{1.0, 2.0, 0.0}));
    EXPECT_EQ(concNodes(1, 1), std::vector<int>{1});
    EXPECT_EQ(conc(2, 2, 1), (std::vector<double>{0.0, 0.0, 5.0}));
    // The records are gone once the cases are made; each case has its datasets.
    int left = -1;
    vsy_HashTableCount(m_fil->loadrecords, &left);
    EXPECT_EQ(left, 0);
    EXPECT_GE(datasetIndex("LOAD.CONC.N:1"), 0);
    EXPECT_GE(datasetIndex("LOAD.CONC.N:2"), 0);
}

// The case datasets read back through the library: the force and moment of each loaded
// node (six values, in the order of the index dataset), the indices of the constrained
// nodes.
TEST_F(NastranLoadTest, CaseDatasetsReadBackThroughTheLibrary)
{
    read(Model() + CardText("FORCE", {"1", "3", "0", "2.", "0.", "1.", "0."}) +
         CardText("MOMENT", {"1", "3", "0", "1.", "0.", "0.", "5."}) +
         CardText("FORCE", {"1", "12", "0", "1.", "1.", "0.", "0."}) + CardText("SPC1", {"4", "12", "2", "14"}));
    const std::vector<int> nodes = values<int>("LOAD.CONC.INDX.T:1");
    ASSERT_EQ(nodes, (std::vector<int>{node(3), node(12)}));
    const std::vector<double> forces = values<double>("LOAD.CONC.N:1");
    ASSERT_EQ(forces.size(), 12u);
    EXPECT_EQ(std::vector<double>(forces.begin(), forces.begin() + 6),
              (std::vector<double>{0.0, 2.0, 0.0, 0.0, 0.0, 5.0}));
    EXPECT_EQ(std::vector<double>(forces.begin() + 6, forces.end()),
              (std::vector<double>{1.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(values<int>("REST.INDEX.T:4"), (std::vector<int>{node(2), node(14)}));
    EXPECT_FALSE(values<int>("REST.COMP.N:4").empty());
}

TEST_F(NastranLoadTest, ConcentratedLoadsTurnIntoTheirSystemsAndFollowTheirGrids)
{
    // System 5 has its x axis along global y (its origin at (0, 0, 0), z along z).
    read(Model() + CardText("CORD2R", {"5", "", "0.", "0.", "0.", "0.", "0.", "1.", "0.", "1.", "0."}) +
         CardText("FORCE", {"1", "1", "5", "3.", "1.", "0.", "0."}) +
         CardText("MOMENT", {"1", "2", "0", "2.", "0.", "0.", "1."}) +
         CardText("FORCE1", {"1", "3", "4.", "1", "2"}) +        // along 1 -> 2: +x
         CardText("FORCE2", {"1", "4", "2.", "1", "2", "1", "4"}) + // x cross y: +z
         CardText("MOMENT1", {"1", "3", "1.", "2", "3"}) +        // along 2 -> 3: +y
         CardText("SLOAD", {"1", "4", "6."}));
    std::vector<double> f = conc(1, 1, 1);
    EXPECT_NEAR(f[0], 0.0, 1e-12);
    EXPECT_NEAR(f[1], 3.0, 1e-12);
    EXPECT_EQ(conc(1, 2, 2), (std::vector<double>{0.0, 0.0, 2.0}));
    EXPECT_EQ(conc(1, 3, 1), (std::vector<double>{4.0, 0.0, 0.0}));
    EXPECT_EQ(conc(1, 4, 1), (std::vector<double>{0.0, 0.0, 2.0}));
    EXPECT_EQ(conc(1, 3, 2), (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(conc(1, 4, 3)[0], 6.0);
}

TEST_F(NastranLoadTest, PressuresOnGridsAndFaces)
{
    read(Model() + CardText("PLOAD", {"1", "1.", "1", "2", "3", "4"}) +
         CardText("PLOAD4", {"2", "1", "2."}) +                              // shell: -P at each corner
         CardText("PLOAD4", {"3", "2", "5.", "", "", "", "11", "13"}) +     // hexahedron face z = 0: +P
         CardText("PLOAD4", {"4", "1", "2.", "", "", "", "", "", "0", "0.", "0.", "3."}) + // along +z
         CardText("PLOAD2", {"5", "4.", "1"}));
    // The forces of a unit pressure on a unit square sum to its normal of length 1.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int g = 1; g <= 4; ++g) {
        const std::vector<double> f = conc(1, g, 1);
        for (int k = 0; k < 3; ++k)
            sum[k] += f[k];
    }
    EXPECT_NEAR(sum[0], 0.0, 1e-12);
    EXPECT_NEAR(sum[1], 0.0, 1e-12);
    EXPECT_NEAR(sum[2], 1.0, 1e-12);
    EXPECT_NEAR(conc(1, 1, 1)[2], 0.25, 1e-12);

    // The shell's one face: pressure -2 at its four nodes.
    double values[64] = {};
    vis_LCase* lc = lcase(2);
    ASSERT_NE(lc, nullptr);
    vis_LCaseDistdv(lc, 3, elem(1), 1, 2, 0, values);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(values[k], -2.0) << k;
    // The hexahedron: the face holding grids 11 and 13 (the bottom) gets +5, and only it.
    lc = lcase(3);
    ASSERT_NE(lc, nullptr);
    int mask = 0;
    vis_LCaseDistFlag(lc, 3, elem(2), 2, &mask);
    ASSERT_EQ(__builtin_popcount(static_cast<unsigned>(mask)), 1);
    const int face = __builtin_ctz(static_cast<unsigned>(mask)) + 1;
    int count = 0;
    int positions[64];
    vis_ShapeFaceNode(7, 2, 0, 0, face - 1, &count, positions);
    ASSERT_EQ(count, 4);
    int nodes[8];
    int n = 0;
    vis_ConnectElemNode(m_fil->connect, elem(2), &n, nodes);
    for (int k = 0; k < 4; ++k) {
        int id = 0;
        vis_IdTranGetId(m_fil->nodeids, nodes[positions[k]], &id);
        EXPECT_GE(id, 11);
        EXPECT_LE(id, 14);
    }
    vis_LCaseDistdv(lc, 3, elem(2), face, 2, 0, values);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(values[k], 5.0) << k;
    // A direction makes a traction of the corner pressures along it.
    lc = lcase(4);
    ASSERT_NE(lc, nullptr);
    vis_LCaseDistdv(lc, 3, elem(1), 1, 1, 0, values);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((std::vector<double>{values[3 * k], values[3 * k + 1], values[3 * k + 2]}),
                  (std::vector<double>{0.0, 0.0, 2.0}));
    // PLOAD2: minus the pressure on the face.
    vis_LCaseDistdv(lcase(5), 3, elem(1), 1, 2, 0, values);
    EXPECT_EQ(values[0], -4.0);
}

TEST_F(NastranLoadTest, TemperaturesAccelerationsAndHeatLoads)
{
    read(Model() + CardText("TEMPD", {"1", "20."}) + CardText("TEMP", {"1", "3", "50."}) +
         CardText("GRAV", {"2", "0", "9.81", "0.", "0.", "-1."}) +
         CardText("RFORCE", {"2", "3", "0", "1.", "0.", "0.", "1.", "", "0.5"}) +
         CardText("QVOL", {"3", "7.", "", "2"}));
    // TEMPD everywhere, TEMP replaces at its grid.
    EXPECT_EQ(conc(1, 1, 4)[0], 20.0);
    EXPECT_EQ(conc(1, 18, 4)[0], 20.0);
    EXPECT_EQ(conc(1, 3, 4)[0], 50.0);
    double t[3], c[3], w[3], a[3];
    vis_LCaseAcceldv(lcase(2), t, c, w, a);
    EXPECT_NEAR(t[2], -9.81, 1e-6);
    EXPECT_EQ((std::vector<double>{c[0], c[1], c[2]}), (std::vector<double>{1.0, 1.0, 0.0}));
    EXPECT_NEAR(w[2], 2.0 * M_PI, 1e-6);
    EXPECT_NEAR(a[2], M_PI, 1e-6);
    double heat[8] = {};
    vis_LCaseElemdv(lcase(3), elem(2), 2, heat);
    for (double h : heat)
        EXPECT_FLOAT_EQ(h, 7.0);
}

// Loads along edges and on boundary elements: PLOAD1 on a bar's edge (P1 at its first end,
// P2 at its second), PLOADX1 on the edge of an axisymmetric element between GA and GB (PA at
// GA whichever way the edge runs), QBDY1 and QBDY2 on the face of a CHBDYG surface.
TEST_F(NastranLoadTest, EdgeAndBoundaryLoads)
{
    read("BEGIN BULK\n" + Grids(8) + CardText("CBAR", {"1", "3", "1", "2", "0.", "1.", "0."}) +
         CardText("PBAR", {"3", "1", "1."}) + CardText("CQUADX4", {"2", "4", "1", "2", "3", "4"}) +
         CardText("PLSOLID", {"4", "1"}) + CardText("MAT1", {"1", "1.", "", ".3"}) +
         CardText("PLOAD1", {"1", "1", "FZ", "FR", "0.", "3.", "1.", "4."}) +
         CardText("PLOAD1", {"2", "1", "MY", "FR", "0.", "2.", "1.", "2."}) +
         CardText("PLOADX1", {"3", "2", "10.", "20.", "3", "2"}));
    double v[64] = {};
    vis_LCaseDistdv(lcase(1), 2, elem(1), 1, 1, 0, v);
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[3], v[4], v[5]}),
              (std::vector<double>{0.0, 0.0, 3.0, 0.0, 0.0, 4.0}));
    vis_LCaseDistdv(lcase(2), 2, elem(1), 1, 7, 0, v);
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[3], v[4], v[5]}),
              (std::vector<double>{0.0, 2.0, 0.0, 0.0, 2.0, 0.0}));
    // The edge of grids 2 and 3: 10 at grid 3 (GA), 20 at grid 2.
    int mask = 0;
    vis_LCaseDistFlag(lcase(3), 2, elem(2), 2, &mask);
    ASSERT_EQ(__builtin_popcount(static_cast<unsigned>(mask)), 1);
    const int edge = __builtin_ctz(static_cast<unsigned>(mask)) + 1;
    int pair[2] = {0, 0};
    vis_ShapeEdgeCorn(3, 2, 0, 0, edge - 1, pair);
    int nodes[8], n = 0;
    vis_ConnectElemNode(m_fil->connect, elem(2), &n, nodes);
    vis_LCaseDistdv(lcase(3), 2, elem(2), edge, 2, 0, v);
    std::map<int, double> at;
    for (int k = 0; k < 2; ++k) {
        int id = 0;
        vis_IdTranGetId(m_fil->nodeids, nodes[pair[k]], &id);
        at[id] = v[k];
    }
    EXPECT_EQ(at, (std::map<int, double>{{2, 20.0}, {3, 10.0}}));
    close();

    // In a three-dimensional model a surface's flux is on its face (the shell before it makes
    // the boundary element the second).
    read("BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
         CardText("PSHELL", {"1", "1", ".1"}) + CardText("MAT1", {"1", "1.", "", ".3"}) +
         CardText("CHBDYG", {"7", "", "AREA4", "", "", "", "", "", "5", "6", "7", "8"}) +
         CardText("QBDY1", {"4", "6.", "7"}) + CardText("QBDY2", {"5", "7", "1.", "2.", "3.", "4."}));
    const int boundary = 2;
    vis_LCaseDistdv(lcase(4), 3, boundary, 1, 5, 0, v);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(v[k], 6.0) << k;
    vis_LCaseDistdv(lcase(5), 3, boundary, 1, 5, 0, v);
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[3]}), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
}

// A few cards may not make cases without bound: a thousand TEMPD sets over a model of
// four thousand grids, or as many LOAD cards of one large set, end the open with a clear
// error; within one set only the last TEMPD is swept over the grids.
TEST_F(NastranLoadTest, CasesThatWouldOutgrowTheDeckEndTheOpen)
{
    std::string grids;
    for (int id = 1; id <= 4000; ++id)
        grids += "GRID," + std::to_string(id) + ",,0.,0.,0.\n";
    const std::string mesh = "BEGIN BULK\n" + grids + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
                             CardText("PSHELL", {"1", "1", ".1"});
    std::string deck = mesh;
    for (int sid = 1; sid <= 1000; ++sid)
        deck += "TEMPD," + std::to_string(sid) + ",20.\n";
    EXPECT_EQ(open(deck), SYS_ERROR_OVERFLOW);
    EXPECT_NE(takeReports().find("Loads and constraints beyond any the model can hold"), std::string::npos);
    close();

    deck = mesh;
    for (int g = 1; g <= 4000; ++g)
        deck += "FORCE,1," + std::to_string(g) + ",0,1.,1.\n";
    for (int sid = 2; sid <= 2000; ++sid)
        deck += "LOAD," + std::to_string(sid) + ",1.,1.,1\n";
    EXPECT_EQ(open(deck), SYS_ERROR_OVERFLOW);
    takeReports();
    close();

    // Many TEMPD cards of one set: the last one holds, once.
    deck = mesh + CardText("TEMP", {"1", "3", "50."});
    for (int k = 1; k <= 1000; ++k)
        deck += "TEMPD,1," + std::to_string(k) + ".\n";
    deck += CardText("TEMP", {"1", "4", "60."});
    read(deck);
    EXPECT_EQ(conc(1, 3, 4)[0], 1000.0);
    EXPECT_EQ(conc(1, 4, 4)[0], 60.0);
    EXPECT_EQ(conc(1, 4000, 4)[0], 1000.0);
}

// A THRU range walks the ids the model holds: PLOAD2 from 1 to 10^9 over two elements makes
// two loads and takes no time; the records of a PLOAD2 range are one per existing element.
TEST_F(NastranLoadTest, ThruRangesWalkOnlyTheIdsThatExist)
{
    read(Model() + CardText("PLOAD2", {"1", "3.", "1", "THRU", "1000000000"}) +
         CardText("PLOAD4", {"2", "2", "1.", "", "", "", "THRU", "999999999"}) +
         CardText("QVOL", {"3", "1.", "", "1", "THRU", "2000000000"}) +
         CardText("SPC1", {"1", "3", "2", "THRU", "2000000000"}));
    double values[64] = {};
    vis_LCaseDistdv(lcase(1), 3, elem(1), 1, 2, 0, values);
    EXPECT_EQ(values[0], -3.0);
    int count = 0;
    std::int64_t n = 0;
    vis_LCaseDistNum(lcase(1), 3, 2, &count, &n);
    EXPECT_EQ(count, 2); // the shell's face and the hexahedron's first face
    vis_LCaseDistNum(lcase(2), 3, 2, &count, &n);
    EXPECT_EQ(count, 0); // THRU without G1: the hexahedron has no face to name
    vis_LCaseElemNum(lcase(3), 2, &count, &n);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(spc(1, 1), "");
    for (int g : {2, 3, 4, 11, 18})
        EXPECT_EQ(spc(1, g), "3:1 ") << g;
}

// LOAD S (Si Li)...: the target keeps its own loads once and gets S x Si times each set it
// names; a factor written as an integer is the number it names.
TEST_F(NastranLoadTest, LoadCombinationsScaleTheSetsTheyName)
{
    read(Model() + CardText("FORCE", {"1", "1", "0", "1.", "1.", "0.", "0."}) +
         CardText("FORCE", {"10", "2", "0", "1.", "0.", "1.", "0."}) +
         CardText("LOAD", {"10", "2.0", "1.5", "1", "0.5", "10"}) +     // 3 x set 1, 1 x its own
         CardText("LOAD", {"20", "2", "3", "1"}) +                      // integers: 6 x set 1
         CardText("LOAD", {"30", "1.", "1.", "1", "1.", "99", "2.", "10"})); // a missing set adds nothing
    EXPECT_EQ(conc(10, 1, 1), (std::vector<double>{3.0, 0.0, 0.0}));
    EXPECT_EQ(conc(10, 2, 1), (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(conc(20, 1, 1), (std::vector<double>{6.0, 0.0, 0.0}));
    EXPECT_EQ(conc(30, 1, 1), (std::vector<double>{7.0, 0.0, 0.0}));
    EXPECT_EQ(conc(30, 2, 1), (std::vector<double>{0.0, 2.0, 0.0}));
    EXPECT_EQ(conc(1, 1, 1), (std::vector<double>{1.0, 0.0, 0.0}));
}

TEST_F(NastranLoadTest, SinglePointConstraintsSupportsAndPermanentOnes)
{
    read("BEGIN BULK\n" + Grids(6) + nastest::Fixed("GRID", {"7", "", "0.", "0.", "0.", "", "123"}) + "\n" +
         CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + CardText("PSHELL", {"1", "1", ".1"}) +
         CardText("SPC", {"1", "1", "123", "0.0", "2", "456", "0.5"}) + CardText("SPCD", {"1", "3", "3", ".25"}) +
         CardText("SPC1", {"3", "123456", "4", "THRU", "100"}) + CardText("SPC1", {"3", "0", "1"}) +
         CardText("SPC1", {"0", "1", "5"}) + // a set id below 1: nothing
         CardText("SUPORT", {"5", "12"}) + CardText("SPCADD", {"9", "1", "3", "77"}));
    EXPECT_EQ(spc(1, 1), "1:2=0 2:2=0 3:2=0 ");
    EXPECT_EQ(spc(1, 2), "4:2=0.5 5:2=0.5 6:2=0.5 ");
    EXPECT_EQ(spc(1, 3), "3:2=0.25 ");
    // SPC1 over a range where grids 8 to 100 are missing; component 0 is all six.
    for (int g : {4, 5, 6, 1})
        EXPECT_EQ(spc(3, g), "1:1 2:1 3:1 4:1 5:1 6:1 ") << g;
    // The GRID's permanent constraints are in every set, the support's set 0 included (set 3
    // constrains grid 7 in all six by its range, and so does set 9 that holds it).
    for (int sid : {0, 1})
        EXPECT_EQ(spc(sid, 7), "1:1 2:1 3:1 ") << sid;
    for (int sid : {3, 9})
        EXPECT_EQ(spc(sid, 7), "1:1 2:1 3:1 4:1 5:1 6:1 ") << sid;
    EXPECT_EQ(spc(0, 5), "1:2=0 2:2=0 ");
    // SPCADD 9 of sets 1 and 3 (77 does not exist).
    EXPECT_EQ(spc(9, 1), "1:1 2:1 3:1 4:1 5:1 6:1 ");
    EXPECT_EQ(spc(9, 2), "4:2=0.5 5:2=0.5 6:2=0.5 ");
    for (const char* name : {"REST.COMP.N:0", "REST.COMP.N:1", "REST.COMP.N:3", "REST.COMP.N:9", "REST.DISP.N:1"})
        EXPECT_GE(datasetIndex(name), 0) << name;
}

TEST_F(NastranLoadTest, WithoutSpcSetsPermanentConstraintsAppearInNoCase)
{
    read("BEGIN BULK\n" + Grids(3) + nastest::Fixed("GRID", {"4", "", "0.", "0.", "0.", "", "123"}) + "\n" +
         CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + CardText("PSHELL", {"1", "1", ".1"}));
    int sets = -1;
    vsy_HashTableCount(m_fil->spcsets, &sets);
    EXPECT_EQ(sets, 0);
}

TEST_F(NastranLoadTest, MultipointConstraintsAndTheirCombinations)
{
    read("BEGIN BULK\n" + Grids(6) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
         CardText("PSHELL", {"1", "1", ".1"}) +
         // Terms (G, C, A): the first with coefficient 0.0 is dropped, the others kept; on the
         // continuation line at fields 9 to 11.
         CardText("MPC", {"1", "1", "1", "0.", "2", "3", "1.", "", "", "3", "2", "-1."}) +
         CardText("MPC", {"1", "4", "", "2.", "5", "6", "3."}) + CardText("MPC", {"2", "5", "1", "0."}) +
         CardText("MPC", {"3", "6", "2", "4."}) + CardText("MPCADD", {"5", "1", "3"}));
    vis_MCase* one = mcase(1);
    ASSERT_NE(one, nullptr);
    int n = 0, nodes[8], tags[8];
    double coefficients[8], rhs = 0.0;
    vis_MCaseMPCdv(one, 1, &n, nodes, tags, coefficients, &rhs);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(tags[0], 3);
    EXPECT_EQ(coefficients[0], 1.0);
    EXPECT_EQ(nodes[1], 3);
    EXPECT_EQ(tags[1], 2);
    EXPECT_EQ(coefficients[1], -1.0);
    vis_MCaseMPCdv(one, 2, &n, nodes, tags, coefficients, &rhs);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tags[0], 1); // a blank component is the first
    EXPECT_EQ(tags[1], 6);
    // Only zero coefficients: no equation.
    int count = -1, terms = 0, nrhs = 0;
    vis_MCaseMax(mcase(2), &count, &terms, &nrhs);
    EXPECT_EQ(count, 0);
    // MPCADD 5: the equations of sets 1 and 3.
    vis_MCaseMax(mcase(5), &count, &terms, &nrhs);
    EXPECT_EQ(count, 3);
    for (const char* name : {"MPC.NODE.T:1", "MPC.NODE.T:5"})
        EXPECT_GE(datasetIndex(name), 0) << name;
}

TEST_F(NastranLoadTest, HeatTransferConstraintsAddressTheTemperature)
{
    read("SOL 101\nCEND\nSUBCASE 1\nANALYSIS = HEAT\nBEGIN BULK\n" + Grids(4) +
         CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + CardText("PSHELL", {"1", "1", ".1"}) +
         CardText("SPC", {"1", "1", "1", "100."}) + CardText("SPC1", {"1", "0", "2"}) +
         CardText("MPC", {"2", "3", "4", "1.", "4", "", "-1."}));
    EXPECT_EQ(spc(1, 1), "7:2=100 ");
    EXPECT_EQ(spc(1, 2), "7:1 ");
    int n = 0, nodes[4], tags[4];
    double coefficients[4], rhs = 0.0;
    vis_MCaseMPCdv(mcase(2), 1, &n, nodes, tags, coefficients, &rhs);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tags[0], 7);
    EXPECT_EQ(tags[1], 7);
}

// A deck of every load, constraint, parameter and set card: any allocation that fails ends
// the open (or a dataset read) cleanly and leaks nothing.
TEST_F(NastranLoadTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "loads.bdf",
        "SOL 103\nCEND\nSUBCASE 1\nSPC = 9\nLOAD = 10\nSET 3 = 1 THRU 4\n" + Model() +
            nastest::Fixed("GRID", {"30", "", "0.", "0.", "0.", "", "123"}) + "\n" +
            CardText("FORCE", {"1", "1", "0", "2.", "1.", "1.", "0."}) + CardText("FORCE1", {"1", "3", "1.", "1", "2"}) +
            CardText("GRAV", {"2", "0", "9.81", "0.", "0.", "-1."}) + CardText("PLOAD", {"3", "1.", "1", "2", "3", "4"}) +
            CardText("PLOAD2", {"3", "2.", "1", "THRU", "2"}) + CardText("PLOAD4", {"4", "2", "5.", "", "", "", "11", "13"}) +
            CardText("PLOAD4", {"4", "1", "1."}) + CardText("TEMPD", {"5", "20."}) + CardText("QVOL", {"6", "2.", "", "2"}) +
            CardText("SLOAD", {"6", "1", "5."}) + CardText("LOAD", {"10", "2.", "3.", "1", ".5", "10", "1.", "4"}) +
            CardText("SPC", {"1", "1", "123", "0."}) + CardText("SPC1", {"3", "123456", "11", "THRU", "14"}) +
            CardText("SUPORT", {"2", "12"}) + CardText("SPCADD", {"9", "1", "3"}) +
            CardText("MPC", {"1", "1", "1", "1.", "2", "3", "-1."}) + CardText("MPCADD", {"5", "1"}) +
            CardText("PARAM", {"POST", "-1"}) + CardText("PARAM", {"UNITSYS", "N-MM"}) +
            CardText("EIGRL", {"1", "", "", "10"}) + CardText("SET1", {"7", "1", "THRU", "5"}) +
            CardText("BCBODY", {"3", "3D", "DEFORM", "12"}) + CardText("BCPROP", {"4", "1", "7"}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

// ---------------------------------------------------------------- the samples

// A sample's bulk cards in small-field form (free-field ones split at commas), names upper
// case, INCLUDE files followed; fields without their blanks.
struct SampleCard
{
    std::string name;
    std::vector<std::string> fields;
};

std::string Trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool SampleCards(const std::string& file, std::vector<SampleCard>* out)
{
    const std::string bytes = KitTestReadFile(kDir + file);
    if (bytes.empty())
        return false;
    std::istringstream in(bytes);
    bool bulk = file.find(".inc") != std::string::npos;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (char& c : line)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (!bulk) {
            bulk = line.rfind("BEGIN BULK", 0) == 0;
            continue;
        }
        if (line.empty() || line[0] == '$')
            continue;
        if (line.rfind("INCLUDE", 0) == 0) {
            const std::size_t q = line.find('\'');
            std::string name = line.substr(q + 1, line.find('\'', q + 1) - q - 1);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            SampleCards(name, out);
            continue;
        }
        SampleCard card;
        if (line.find(',') != std::string::npos) {
            std::istringstream f(line);
            std::string field;
            std::getline(f, card.name, ',');
            while (std::getline(f, field, ','))
                card.fields.push_back(Trim(field));
        } else {
            card.name = Trim(line.substr(0, 8));
            for (std::size_t at = 8; at < line.size() && at < 72; at += 8)
                card.fields.push_back(Trim(line.substr(at, 8)));
        }
        if (card.name.empty() || card.name[0] == '+' || card.name[0] == '*')
            continue; // continuation lines: the loads and constraints of the samples have none
        out->push_back(card);
    }
    return true;
}

class NastranSampleLoadTest : public NastranLoadTest
{
};

// The samples' SPC sets and load sets as their own cards give them: every grid of an SPC1
// constrained in the components of its code (a THRU range over the grids the deck has), the
// SPCADD sets holding their sets' constraints, GRID PS constraints in every set, every FORCE
// at its grid as its magnitude times its direction, the PLOAD4 pressure on its shells, and
// the LOAD combinations as the sums of their scaled sets.
TEST_F(NastranSampleLoadTest, SamplesCarryTheirLoadsAndConstraints)
{
    int ran = 0;
    for (const char* file : {"plate.bdf", "bar1.dat", "static_solid_shell_bar.bdf"}) {
        SCOPED_TRACE(file);
        std::vector<SampleCard> cards;
        if (!SampleCards(file, &cards))
            continue;
        ++ran;
        ASSERT_EQ(openPath(kDir + file), 0) << takeReports();
        std::vector<int> gridIds;
        std::map<int, int> ps;
        for (const SampleCard& c : cards)
            if (c.name == "GRID") {
                gridIds.push_back(std::atoi(c.fields[0].c_str()));
                if (c.fields.size() > 6 && !c.fields[6].empty())
                    ps[gridIds.back()] = std::atoi(c.fields[6].c_str());
            }
        auto components = [](int code) {
            std::string out;
            for (int tag = 1; tag <= 6; ++tag)
                if (std::to_string(code).find(static_cast<char>('0' + tag)) != std::string::npos)
                    out += std::to_string(tag) + ":1 ";
            return out;
        };
        // Expected constraints per set and grid from the SPC1 cards, then SPCADD, then PS.
        std::map<int, std::map<int, std::string>> expected;
        for (const SampleCard& c : cards) {
            if (c.name != "SPC1")
                continue;
            const int sid = std::atoi(c.fields[0].c_str()), code = std::atoi(c.fields[1].c_str());
            std::vector<int> grids;
            if (c.fields.size() > 3 && c.fields[3] == "THRU") {
                for (int g : gridIds)
                    if (g >= std::atoi(c.fields[2].c_str()) && g <= std::atoi(c.fields[4].c_str()))
                        grids.push_back(g);
            } else {
                for (std::size_t k = 2; k < c.fields.size() && !c.fields[k].empty(); ++k)
                    grids.push_back(std::atoi(c.fields[k].c_str()));
            }
            for (int g : grids)
                expected[sid][g] = components(code);
        }
        for (const SampleCard& c : cards)
            if (c.name == "SPCADD")
                for (std::size_t k = 1; k < c.fields.size() && !c.fields[k].empty(); ++k)
                    for (const auto& entry : expected[std::atoi(c.fields[k].c_str())])
                        expected[std::atoi(c.fields[0].c_str())][entry.first] = entry.second;
        for (auto& set : expected)
            for (const auto& p : ps)
                set.second[p.first] = components(p.second);
        int checked = 0;
        for (const auto& set : expected)
            for (int g : gridIds) {
                const auto it = set.second.find(g);
                EXPECT_EQ(spc(set.first, g), it == set.second.end() ? "" : it->second) << set.first << " " << g;
                ++checked;
            }
        if (!ps.empty() && expected.empty()) {
            // No SPC set: the PS constraints appear in no case.
            int sets = -1;
            vsy_HashTableCount(m_fil->spcsets, &sets);
            EXPECT_EQ(sets, 0);
        }
        // FORCE sets: magnitude times direction at the grid (global systems in the samples).
        std::map<int, std::map<int, std::vector<double>>> forces;
        for (const SampleCard& c : cards) {
            if (c.name != "FORCE")
                continue;
            const double f = std::atof(c.fields[3].c_str());
            std::vector<double>& v = forces[std::atoi(c.fields[0].c_str())][std::atoi(c.fields[1].c_str())];
            v.resize(3, 0.0);
            for (int k = 0; k < 3; ++k)
                v[static_cast<std::size_t>(k)] += f * std::atof(c.fields[4 + static_cast<std::size_t>(k)].c_str());
        }
        for (const auto& set : forces) {
            EXPECT_EQ(concNodes(set.first, 1).size(), set.second.size());
            for (const auto& g : set.second)
                EXPECT_EQ(conc(set.first, g.first, 1), g.second) << set.first << " " << g.first;
        }
        // LOAD combinations of FORCE sets: the scaled sums.
        for (const SampleCard& c : cards) {
            if (c.name != "LOAD")
                continue;
            const int target = std::atoi(c.fields[0].c_str());
            const double s = std::atof(c.fields[1].c_str());
            std::map<int, std::vector<double>> sum;
            bool onlyForces = true;
            for (std::size_t k = 2; k + 1 < c.fields.size() && !c.fields[k].empty(); k += 2) {
                const int sid = std::atoi(c.fields[k + 1].c_str());
                const double factor = s * std::atof(c.fields[k].c_str());
                if (forces.count(sid) == 0) {
                    onlyForces = false;
                    continue;
                }
                for (const auto& g : forces[sid]) {
                    std::vector<double>& v = sum[g.first];
                    v.resize(3, 0.0);
                    for (int d = 0; d < 3; ++d)
                        v[static_cast<std::size_t>(d)] += factor * g.second[static_cast<std::size_t>(d)];
                }
            }
            for (const auto& g : sum)
                EXPECT_EQ(conc(target, g.first, 1), g.second) << target << " " << g.first;
            if (onlyForces) {
                EXPECT_EQ(concNodes(target, 1).size(), sum.size()) << target;
            }
            ASSERT_NE(lcase(target), nullptr) << target;
            EXPECT_GE(datasetIndex("LOAD.NAME.T:" + std::to_string(target)) >= 0 ||
                          datasetIndex("LOAD.CONC.N:" + std::to_string(target)) >= 0 ||
                          datasetIndex("LOAD.PRES.FACE.EFN:" + std::to_string(target)) >= 0,
                      true)
                << target;
        }
        // PLOAD4 sets: the pressure on the shells' faces (minus P), one face per element named.
        for (const SampleCard& c : cards) {
            if (c.name != "PLOAD4")
                continue;
            const int sid = std::atoi(c.fields[0].c_str());
            const double p = std::atof(c.fields[2].c_str());
            int first = std::atoi(c.fields[1].c_str()), last = first;
            if (c.fields.size() > 7 && c.fields[6] == "THRU")
                last = std::atoi(c.fields[7].c_str());
            int faces = 0;
            std::int64_t values = 0;
            vis_LCaseDistNum(lcase(sid), 3, 2, &faces, &values);
            EXPECT_EQ(faces, last - first + 1) << sid;
            for (int e = first; e <= last; ++e) {
                double v[64] = {};
                vis_LCaseDistdv(lcase(sid), 3, elem(e), 1, 2, 0, v);
                EXPECT_FLOAT_EQ(static_cast<float>(v[0]), static_cast<float>(-p)) << sid << " " << e;
            }
        }
        // PARAM cards of integer values as user values of the first subcase.
        for (const SampleCard& c : cards)
            if (c.name == "PARAM" && c.fields.size() > 1 && c.fields[0] == "POST") {
                vis_SProp* s = sprop(1);
                ASSERT_NE(s, nullptr);
                ASSERT_NE(s->user.uprop, nullptr);
                bool found = false;
                for (int k = 1; k <= s->user.uprop->num; ++k)
                    if (std::string(s->user.uprop->values[k - 1].name) == "POST") {
                        int v = 0;
                        vis_UPropValueInteger(s->user.uprop, k, &v);
                        EXPECT_EQ(v, std::atoi(c.fields[1].c_str()));
                        found = true;
                    }
                EXPECT_TRUE(found);
            }
        // GRID PS constraints are in the GRID cards' case whether a set takes them or not.
        for (const auto& p : ps) {
            ASSERT_NE(m_fil->pscase, nullptr);
            for (int tag = 1; tag <= 6; ++tag) {
                int type = -1, master = 0;
                double value = 0.0;
                vis_RCaseSPCdv(m_fil->pscase, node(p.first), tag, &type, &value, &master);
                EXPECT_EQ(type, std::to_string(p.second).find(static_cast<char>('0' + tag)) != std::string::npos ? 1 : 0);
            }
        }
        // The first subcase's SPC and LOAD selections name sets the library holds.
        const int spcset = spropInt(1, 8);
        if (spcset != -999) {
            EXPECT_NE(rcase(spcset), nullptr) << spcset;
        }
        EXPECT_GT(checked + static_cast<int>(forces.size()), 0);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

} // namespace

} // namespace nastran_load_test
