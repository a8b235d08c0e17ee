// Material, material-orientation and table cards of a deck through the library: the
// materials in the library's material table with the values their cards give (derived
// values and defaults included), several cards of one id in one material, the temperature
// tables of MATT cards, the curves of table cards and the material systems of MATCID.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace nastran_material_test {

namespace {

using nastest::CardText;
using nastest::Grids;

const std::string kMesh = "BEGIN BULK\n" + Grids(4) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
                          CardText("PSHELL", {"1", "1", ".1"});

class NastranMaterialTest : public NastranLibTest
{
protected:
    vis_MProp* material(int mid, bool temp = false)
    {
        void* p = nullptr;
        vsy_HashTableLookup(temp ? m_fil->tempmaterials : m_fil->materials, mid, &p);
        return static_cast<vis_MProp*>(p);
    }
    // The values of a type, empty when the material does not hold it.
    std::vector<double> values(int mid, int type, bool temp = false)
    {
        vis_MProp* m = material(mid, temp);
        if (!m)
            return {};
        int flag = 0, count = 0, datatype = 0;
        vis_MPropValueFlag(m, type, &flag);
        if (flag != 1)
            return {};
        vis_MPropGetParams(m, type, &count, &datatype);
        std::vector<double> v(count);
        vis_MPropValueDouble(m, type, v.data());
        return v;
    }
    double value(int mid, int type, bool temp = false)
    {
        const std::vector<double> v = values(mid, type, temp);
        return v.empty() ? -999.0 : v[0];
    }
    int mtype(int mid)
    {
        vis_MProp* m = material(mid);
        return m ? m->type : -1;
    }
};

// Entry (i, j) of the lower triangle over xx, yy, zz, xy, yz, zx.
int Tri(int i, int j)
{
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
}

TEST_F(NastranMaterialTest, IsotropicCardsDeriveTheirMissingConstant)
{
    read(kMesh + CardText("MAT1", {"1", "200.", "80.", "", "7.8"}) +      // E and G: NU = E / 2G - 1
         CardText("MAT1", {"2", "", "80.", ".25"}) +                      // G and NU: E = 2 (1 + NU) G
         CardText("MAT1", {"3", "7.+7", "", ".3"}) +                      // E and NU: G passed as 0
         CardText("MAT1", {"4", "1.", "0.", ""}) +                        // G 0 and NU blank: NU 0
         CardText("MAT1", {"5", "1.", "", ".3", "", "0.", "20.", "", "300."}) + // A 0: no A, no TREF
         CardText("MAT1", {"6", "1.", "", ".3", "", "1.-5", "20.", ".02", "300.", "250.", "100."}));
    EXPECT_EQ(value(1, 1), 200.0);
    EXPECT_EQ(value(1, 2), 200.0 / 160.0 - 1.0);
    EXPECT_EQ(value(1, 0), 7.8);
    EXPECT_EQ(value(2, 1), 2.0 * 1.25 * 80.0);
    EXPECT_EQ(value(2, 2), .25);
    EXPECT_EQ(value(3, 1), 7.0e7);
    EXPECT_EQ(value(3, 2), .3);
    EXPECT_TRUE(values(3, 0).empty()); // no density given
    EXPECT_EQ(value(4, 2), 0.0);
    EXPECT_TRUE(values(5, 4).empty());
    EXPECT_TRUE(values(5, 6).empty());
    EXPECT_EQ(value(6, 4), 1.0e-5);
    EXPECT_EQ(value(6, 6), 20.0);
    EXPECT_EQ(value(6, 5), .02);
    for (int type : {13, 15})
        EXPECT_EQ(value(6, type), 300.0);
    for (int type : {14, 16})
        EXPECT_EQ(value(6, type), 250.0);
    EXPECT_EQ(value(6, 17), 100.0);
    for (int mid = 1; mid <= 6; ++mid)
        EXPECT_EQ(mtype(mid), VDM_NASFIL_MAT_ISOTROPIC);
}

TEST_F(NastranMaterialTest, CardsOfOneIdMakeOneMaterial)
{
    read(kMesh + CardText("MAT1", {"1", "200.", "", ".3"}) + CardText("MAT4", {"1", "45.", "460."}) +
         CardText("MAT1", {"2", "210.", "", ".29"}) +
         CardText("MAT5", {"2", "1.", "2.", "3.", "4.", "5.", "6.", "500."}) +
         CardText("MAT5", {"3", "1.", "", "", "1.", "", "1."}) + CardText("MAT1", {"3", "70.", "", ".33"}) +
         CardText("MAT4", {"4", "10."}));
    // Structural and thermal values in one isotropic material.
    EXPECT_EQ(mtype(1), VDM_NASFIL_MAT_ISOTROPIC);
    EXPECT_EQ(value(1, 1), 200.0);
    EXPECT_EQ(value(1, 19), 45.0);
    EXPECT_EQ(value(1, 20), 460.0);
    EXPECT_EQ(value(1, 0), 1.0); // a blank thermal density reads 1.0
    // An anisotropic conductivity makes the material anisotropic and keeps E and NU.
    EXPECT_EQ(mtype(2), VDM_NASFIL_MAT_ANISOTROPIC);
    EXPECT_EQ(value(2, 1), 210.0);
    EXPECT_EQ(value(2, 2), .29);
    EXPECT_EQ(values(2, 26), (std::vector<double>{1., 2., 4., 3., 5., 6.}));
    EXPECT_EQ(value(2, 20), 500.0);
    // An isotropic card after it keeps the type.
    EXPECT_EQ(mtype(3), VDM_NASFIL_MAT_ANISOTROPIC);
    EXPECT_EQ(value(3, 1), 70.0);
    EXPECT_EQ(value(4, 19), 10.0);
    EXPECT_EQ(value(4, 0), 1.0);
    EXPECT_TRUE(values(4, 20).empty());
}

TEST_F(NastranMaterialTest, AnisotropicAndOrthotropicCardsFillTheirMatrices)
{
    std::vector<std::string> mat9 = {"9"};
    for (int k = 1; k <= 21; ++k)
        mat9.push_back(k == 19 || k == 21 ? "" : std::to_string(k) + ".");
    read(kMesh + CardText("MAT2", {"2", "11.", "12.", "13.", "22.", "23.", "33.", "1.5"}) +
         CardText("MAT8", {"8", "100.", "10.", ".3", "5.", "", "", "1.6", "1.-6", "2.-6", "20.", "", "", "", "", "",
                           ".01"}) +
         CardText("MAT9", mat9) +
         CardText("MAT10", {"10", "2.2+9", "0.", "1480."}) +
         CardText("MAT3", {"3", "10.", "20.", "40.", ".1", ".2", ".3", "2.", "", "", "7."}) +
         CardText("MAT11", {"11", "1.", "2.", "3.", ".1", ".2", ".3", "4.", "5.", "6.", "1.2"}) +
         CardText("MATHP", {"20", ".2", ".05"}));
    // MAT2: the in-plane terms, the reader's own out-of-plane terms, no expansion at all.
    std::vector<double> g = values(2, 11);
    ASSERT_EQ(g.size(), 21u);
    EXPECT_EQ(g[Tri(0, 0)], 11.0);
    EXPECT_EQ(g[Tri(1, 0)], 12.0);
    EXPECT_EQ(g[Tri(3, 0)], 13.0);
    EXPECT_EQ(g[Tri(1, 1)], 22.0);
    EXPECT_EQ(g[Tri(3, 1)], 23.0);
    EXPECT_EQ(g[Tri(3, 3)], 33.0);
    EXPECT_EQ(g[Tri(2, 2)], 1.0);
    EXPECT_EQ(g[Tri(4, 4)], 23.0 / 4.0);
    EXPECT_EQ(g[Tri(5, 5)], 12.0 / 4.0);
    EXPECT_EQ(mtype(2), VDM_NASFIL_MAT_ANISOTROPIC);
    EXPECT_TRUE(values(2, 12).empty());
    EXPECT_TRUE(values(2, 6).empty());
    EXPECT_EQ(value(2, 0), 1.5);
    // MAT8: blank transverse shears take G12, E3 is 1.
    EXPECT_EQ(mtype(8), VDM_NASFIL_MAT_ORTHOTROPIC);
    EXPECT_EQ(values(8, 7), (std::vector<double>{100., 10., 1.}));
    EXPECT_EQ(values(8, 8), (std::vector<double>{.3, 0., 0.}));
    EXPECT_EQ(values(8, 9), (std::vector<double>{5., 5., 5.}));
    EXPECT_EQ(values(8, 10), (std::vector<double>{1.0e-6, 2.0e-6, 0.}));
    EXPECT_EQ(value(8, 6), 20.0);
    EXPECT_EQ(value(8, 5), .01);
    // MAT9: the upper triangle of the card by rows; blank G55 and G66 take G44 (16).
    g = values(9, 11);
    ASSERT_EQ(g.size(), 21u);
    EXPECT_EQ(g[Tri(0, 0)], 1.0);
    EXPECT_EQ(g[Tri(0, 5)], 6.0);
    EXPECT_EQ(g[Tri(1, 1)], 7.0);
    EXPECT_EQ(g[Tri(2, 5)], 15.0);
    EXPECT_EQ(g[Tri(3, 3)], 16.0);
    EXPECT_EQ(g[Tri(4, 4)], 16.0);
    EXPECT_EQ(g[Tri(4, 5)], 20.0);
    EXPECT_EQ(g[Tri(5, 5)], 16.0);
    // MAT10 without density; MAT3 with its NUZX scaled by EX / EZ.
    EXPECT_EQ(value(10, 27), 2.2e9);
    EXPECT_EQ(value(10, 28), 1480.0);
    EXPECT_TRUE(values(10, 0).empty());
    EXPECT_EQ(values(3, 7), (std::vector<double>{10., 20., 40.}));
    EXPECT_EQ(values(3, 8), (std::vector<double>{.1, .2, .3 * 10. / 40.}));
    EXPECT_EQ(values(3, 9), (std::vector<double>{0., 0., 7.}));
    EXPECT_EQ(values(11, 9), (std::vector<double>{4., 5., 6.}));
    EXPECT_EQ(value(11, 0), 1.2);
    // MATHP: a blank D1 is 1000 (A10 + A01); NA 1.
    EXPECT_EQ(mtype(20), VDM_NASFIL_MAT_HYPERELASTIC);
    std::vector<double> c = values(20, 29);
    ASSERT_EQ(c.size(), 27u);
    EXPECT_EQ(c[0], .2);
    EXPECT_EQ(c[1], .05);
    EXPECT_DOUBLE_EQ(values(20, 30)[0], 250.0);
    int na = 0;
    vis_MPropValueId(material(20), 31, &na);
    int flag = 0;
    vis_MPropValueFlag(material(20), 31, &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(NastranMaterialTest, TemperatureTablesAndCurves)
{
    read(kMesh + CardText("MAT1", {"1", "200.", "", ".3", "", "1.-5"}) +
         CardText("MATT1", {"1", "11", "", "12", "", "13"}) +
         CardText("TABLEM1", {"11", "", "", "", "", "", "", "", "0.", "200.", "100.", "180.", "ENDT"}) +
         // No ENDT: the pairs end with the card.
         CardText("TABLEM2", {"12", "50.", "", "", "", "", "", "", "0.", ".3", "100.", ".32"}) +
         CardText("TABLES1", {"13", "", "", "", "", "", "", "", "0.", "0.", "1.", "100.", "2.", "150.", "ENDT"}));
    // The table ids in the places of the values.
    EXPECT_EQ(value(1, 1, true), 11.0);
    EXPECT_EQ(value(1, 2, true), 12.0);
    EXPECT_EQ(value(1, 4, true), 13.0);
    EXPECT_EQ(value(1, 6, true), 0.0);
    // Once the deck is read the material's values follow those tables: E, NU and A are given by
    // tables 11, 12 and 13 instead of numbers.
    for (const auto& [type, tid] : {std::make_pair(1, 11), std::make_pair(2, 12), std::make_pair(4, 13)}) {
        int flag = 0, id = 0;
        vis_MPropValueFlag(material(1), type, &flag);
        vis_MPropValueId(material(1), type, &id);
        EXPECT_EQ(flag, 2) << type;
        EXPECT_EQ(id, tid) << type;
    }
    struct Expect
    {
        int tid, points, kind;
        double shift;
    };
    for (const Expect& e : {Expect{11, 2, 1, 0.0}, Expect{12, 2, 2, 50.0}, Expect{13, 3, 4, 0.0}}) {
        SCOPED_TRACE(e.tid);
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->tables, e.tid, &p);
        auto* curve = static_cast<vis_TCurve*>(p);
        ASSERT_NE(curve, nullptr);
        int n = 0, kind = 0;
        double shift = -1.0;
        vis_TCurveNumPts(curve, &n);
        vis_TCurveGetParami(curve, 3, &kind);
        vis_TCurveGetFactord(curve, 4, &shift);
        EXPECT_EQ(n, e.points);
        EXPECT_EQ(kind, e.kind);
        EXPECT_EQ(shift, e.shift);
    }
    void* p = nullptr;
    vsy_HashTableLookup(m_fil->tables, 13, &p);
    double x[1] = {2.0}, y[1] = {0.0};
    vis_TCurveEvaldv(static_cast<vis_TCurve*>(p), 1, x, y);
    EXPECT_EQ(y[0], 150.0);
}

TEST_F(NastranMaterialTest, MaterialSystemRangesWalkOnlyElementsThatExist)
{
    std::string deck = "BEGIN BULK\n" + Grids(4) + CardText("PSHELL", {"1", "1", ".1"}) +
                       CardText("MAT1", {"1", "1.", "", ".3"}) +
                       CardText("CORD2R", {"5", "", "0.", "0.", "0.", "0.", "0.", "1.", "1.", "0.", "0."});
    for (int id : {10, 11, 15, 17, 20, 25})
        deck += CardText("CQUAD4", {std::to_string(id), "1", "1", "2", "3", "4"});
    // Ids 10, 15, 20 in the range; 25 beyond it; and a range to the largest id costs nothing.
    read(deck + CardText("MATCID", {"5", "10", "THRU", "20", "BY", "5"}) +
         CardText("MATCID", {"0", "17", "THRU", "2000000000"}));
    // The records named by element id: the ids in the ranges that elements have.
    std::vector<std::pair<int, int>> named;
    vsy_ConcatInitIter(m_fil->matorients);
    for (;;) {
        int nbytes = 0;
        void* data = nullptr;
        vsy_ConcatNextIter(m_fil->matorients, &nbytes, &data);
        if (!data || nbytes != static_cast<int>(sizeof(vdm_NASFilMatOrient)))
            break;
        const auto* r = static_cast<const vdm_NASFilMatOrient*>(data);
        if (r->userid != 0)
            named.emplace_back(r->userid, r->mcid);
    }
    EXPECT_EQ(named, (std::vector<std::pair<int, int>>{{10, 5}, {15, 5}, {20, 5}, {17, 0}, {20, 0}, {25, 0}}));
    EXPECT_EQ(m_fil->matorient & 12, 12);
}

TEST_F(NastranMaterialTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "materials.bdf",
        kMesh + CardText("MAT1", {"1", "200.", "", ".3", "7.8", "1.-5"}) + CardText("MAT4", {"1", "45.", "460."}) +
            CardText("MAT5", {"1", "1.", "", "", "1.", "", "1."}) +
            CardText("MAT8", {"8", "100.", "10.", ".3", "5."}) + CardText("MAT2", {"2", "11.", "12."}) +
            CardText("MATHP", {"20", ".2", ".05"}) + CardText("RADM", {"1", ".5", ".8"}) +
            CardText("MATT1", {"1", "11"}) +
            CardText("TABLEM1", {"11", "", "", "", "", "", "", "", "0.", "200.", "100.", "180.", "ENDT"}) +
            CardText("TABLEM1", {"11", "", "", "", "", "", "", "", "0.", "1."}) +
            CardText("MATCID", {"0", "1", "THRU", "10"}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_material_test
