// What the end of a deck's reading completes, through the library: MATT temperature tables in
// place of their materials' numbers (scaled, merged, and in a plane model the ratios with the
// moduli), the film coefficient of convection properties, CONV and RADBC records on their
// boundary elements, the material systems of shells in their properties and the offsets of
// concentrated masses; and the properties that elements with different values share, split
// so that each element keeps its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/NastranPropValues.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace nastran_completion_test {

namespace {

using namespace nasprop;
using nastest::CardText;
using nastest::Grids;

const std::string kMesh = "BEGIN BULK\n" + Grids(8) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) +
                          CardText("PSHELL", {"1", "1", ".1"});

// A table of (x, y) pairs.
std::string Table(const std::string& card, int id, const std::vector<std::string>& head,
                  const std::vector<std::string>& pairs)
{
    std::vector<std::string> fields = {std::to_string(id)};
    fields.insert(fields.end(), head.begin(), head.end());
    fields.resize(8);
    fields.insert(fields.end(), pairs.begin(), pairs.end());
    fields.push_back("ENDT");
    return CardText(card, fields);
}

class NastranCompletionTest : public NastranLibTest
{
protected:
    vis_MProp* material(int mid)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->materials, mid, &p);
        return static_cast<vis_MProp*>(p);
    }
    // The value's flag (1 numbers, 2 a table) and, for a table, its id.
    std::pair<int, int> byTable(int mid, int type)
    {
        int flag = -1, id = 0;
        vis_MPropValueFlag(material(mid), type, &flag);
        vis_MPropValueId(material(mid), type, &id);
        return {flag, id};
    }
    double number(int mid, int type)
    {
        double v[21] = {-999.0};
        vis_MPropValueDouble(material(mid), type, v);
        return v[0];
    }
    vis_TCurve* table(int id)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->tables, id, &p);
        return static_cast<vis_TCurve*>(p);
    }
    // The table's values at x.
    std::vector<double> at(int id, double x)
    {
        vis_TCurve* t = table(id);
        if (!t)
            return {};
        std::vector<double> y(static_cast<std::size_t>(t->nval), -999.0);
        vis_TCurveEvaldv(t, 1, &x, y.data());
        return y;
    }
    vis_EProp* byId(int id)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->eprops, id, &p);
        return static_cast<vis_EProp*>(p);
    }
    vis_EProp* of(int e) { return byId(elemAssoc(VIS_ASSOC_PROPERTY, e)); }
    int largestTable()
    {
        int k = 0;
        vsy_HashTableMaxKey(m_fil->tables, &k);
        return k;
    }
};

// A MATT1 temperature curve on a MAT1: E and NU follow their tables; the TABLEM2 of NU takes
// NU as its scale, and a second material of another NU on that table gets a copy of its own;
// an id that names no table leaves the number.
TEST_F(NastranCompletionTest, TemperatureTablesTakeThePlaceOfTheirValues)
{
    read(kMesh + CardText("MAT1", {"1", "200.", "", ".3"}) + CardText("MATT1", {"1", "11", "", "12"}) +
         CardText("MAT1", {"2", "100.", "", ".25"}) + CardText("MATT1", {"2", "", "", "12"}) +
         CardText("MAT1", {"3", "70.", "", ".33"}) + CardText("MATT1", {"3", "99"}) +
         Table("TABLEM1", 11, {}, {"0.", "200.", "100.", "180."}) +
         Table("TABLEM2", 12, {"50."}, {"0.", "1.", "100.", "1.2"}));
    EXPECT_EQ(byTable(1, 1), std::make_pair(2, 11));
    EXPECT_EQ(at(11, 50.0), std::vector<double>{190.0});
    EXPECT_EQ(byTable(1, 2), std::make_pair(2, 12));
    // NU of material 1 at 150: the table at 150 - 50 scaled by 0.3.
    ASSERT_EQ(at(12, 150.0).size(), 1u);
    EXPECT_DOUBLE_EQ(at(12, 150.0)[0], 0.3 * 1.2);
    // Material 2 shares the table with another NU: a copy under the next free id, with the
    // table's points and shift and its own scale.
    const std::pair<int, int> nu2 = byTable(2, 2);
    EXPECT_EQ(nu2.first, 2);
    EXPECT_EQ(nu2.second, 13);
    ASSERT_EQ(at(13, 150.0).size(), 1u);
    EXPECT_DOUBLE_EQ(at(13, 150.0)[0], 0.25 * 1.2);
    EXPECT_EQ(byTable(2, 1).first, 1);
    EXPECT_EQ(number(2, 1), 100.0);
    // No table 99: E stays a number.
    EXPECT_EQ(byTable(3, 1).first, 1);
    EXPECT_EQ(number(3, 1), 70.0);
}

// A MATT entry on a value its material does not hold is passed over, whatever its table: a
// TABLEM2 or TABLEM3 would scale by nothing and make the value 0 at every temperature. The
// values the material holds, derived ones included, still take their tables scaled by their
// numbers; every MATTi card goes the same way.
TEST_F(NastranCompletionTest, TemperatureTablesOfValuesTheMaterialLacksArePassedOver)
{
    struct Case
    {
        const char* what;
        std::string cards;
        int held;    // the value type with a table (0: none)
        double at50; // its first number at 50
        std::vector<int> lacking;
    };
    const std::string m2 = Table("TABLEM2", 51, {"0."}, {"0.", "1.", "100.", "3."});
    const std::string m3 = Table("TABLEM3", 52, {"0.", "1."}, {"0.", "1.", "100.", "3."});
    const std::string m1 = Table("TABLEM1", 53, {}, {"0.", "7.", "100.", "9."});
    const std::vector<std::string> blanks20(20, "");
    const Case cases[] = {
        // No A, GE, RHO or ST: their tables are passed over; E keeps its scaled table.
        {"MATT1", CardText("MAT1", {"1", "200.", "", ".3"}) +
                      CardText("MATT1", {"1", "51", "", "", "53", "51", "", "52", "51"}),
         1, 400.0, {0, 4, 5, 6, 13, 15}},
        // E derived from G and NU: a value the material holds, scaled by its derived number.
        {"MATT1 derived E", CardText("MAT1", {"1", "", "80.", ".25"}) + CardText("MATT1", {"1", "51"}), 1, 400.0, {}},
        // NU derived from E and G.
        {"MATT1 derived NU", CardText("MAT1", {"1", "200.", "80."}) + CardText("MATT1", {"1", "", "", "52"}), 2,
         0.25 * 2.0, {}},
        {"MATT2",
         CardText("MAT2", {"1", "11.", "12.", "", "22."}) +
             CardText("MATT2", {"1", "51", "", "", "", "", "", "51", "51"}),
         11, 22.0, {0, 12}},
        {"MATT3", CardText("MAT3", {"1", "100.", "50.", "25.", ".3", ".2", ".1"}) +
                      CardText("MATT3", {"1", "51", "", "", "", "", "", "", "", "", "", "52"}),
         7, 200.0, {10}},
        // No H: its table is passed over; K keeps its scaled table.
        {"MATT4", CardText("MAT4", {"1", "45.", "460."}) + CardText("MATT4", {"1", "51", "", "", "52"}), 19, 90.0,
         {21}},
        // A MATT5 on a material of another kind: it holds no conductivities nor specific heat.
        {"MATT5 on a MAT1",
         CardText("MAT1", {"1", "200.", "", ".3"}) + CardText("MATT5", {"1", "51", "", "", "", "", "", "53"}),
         0, 0.0, {26, 20}},
        {"MATT8", CardText("MAT8", {"1", "100.", "10.", ".3", "5."}) +
                      CardText("MATT8", {"1", "51", "", "", "", "", "", "", "51", "53", "", "", "", "", "", "", "52"}),
         7, 200.0, {10, 5}},
        {"MATT9", CardText("MAT9", {"1", "11.", "", "", "", "", "", "12."}) +
                      CardText("MATT9", nastest::Join(nastest::Join({"1", "52"}, blanks20), {"51", "52"})),
         11, 22.0, {0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read(kMesh + c.cards + m2 + m3 + m1);
        for (int type : c.lacking)
            EXPECT_EQ(byTable(1, type).first, 0) << "value " << type;
        if (c.held != 0) {
            const std::pair<int, int> held = byTable(1, c.held);
            EXPECT_EQ(held.first, 2);
            ASSERT_FALSE(at(held.second, 50.0).empty());
            EXPECT_DOUBLE_EQ(at(held.second, 50.0)[0], c.at50);
        }
        close();
    }
}

// A MATT8 table for E1 alone: the moduli become one table of three values per point, E1 from
// its table and E2, E3 constant; the ratios and shear moduli keep their numbers.
TEST_F(NastranCompletionTest, SeveralValuesMergeIntoOneTable)
{
    read(kMesh + CardText("MAT8", {"1", "100.", "10.", ".3", "5."}) + CardText("MATT8", {"1", "21"}) +
         Table("TABLEM1", 21, {}, {"0.", "100.", "100.", "80."}));
    const std::pair<int, int> moduli = byTable(1, 7);
    EXPECT_EQ(moduli.first, 2);
    EXPECT_EQ(moduli.second, 22);
    EXPECT_EQ(at(22, 100.0), (std::vector<double>{80.0, 10.0, 1.0}));
    EXPECT_EQ(at(22, 50.0), (std::vector<double>{90.0, 10.0, 1.0}));
    int n = 0;
    vis_TCurveNumPts(table(22), &n);
    EXPECT_EQ(n, 2) << "the constants add no point";
    EXPECT_EQ(byTable(1, 8).first, 1);
    EXPECT_EQ(byTable(1, 9).first, 1);
    EXPECT_EQ(largestTable(), 22);
}

// In an axisymmetric model the Poisson's ratios of a MAT3 with tables for its moduli become,
// over the points of the moduli's table, their products with the moduli.
TEST_F(NastranCompletionTest, PlaneModelsTakeTheRatiosWithTheModuli)
{
    read("BEGIN BULK\n" + Grids(4) + CardText("CQUADX4", {"1", "3", "1", "2", "3", "4"}) +
         CardText("PLSOLID", {"3", "1"}) + CardText("MAT3", {"1", "100.", "50.", "25.", ".3", ".2", ".1"}) +
         CardText("MATT3", {"1", "31", "", "", "32"}) + Table("TABLEM1", 31, {}, {"0.", "100.", "100.", "50."}) +
         Table("TABLEM1", 32, {}, {"0.", ".3", "100.", ".35"}));
    ASSERT_EQ(m_fil->dimension, 2);
    const int moduli = byTable(1, 7).second, ratios = byTable(1, 8).second;
    ASSERT_GT(moduli, 32);
    ASSERT_GT(ratios, moduli);
    EXPECT_EQ(at(moduli, 100.0), (std::vector<double>{50.0, 50.0, 25.0}));
    // NU = (NUXTH, NUTHZ, NUZX EX / EZ) = (0.3, 0.2, 0.4) at 0 and (0.35, 0.2, 0.4) at 100.
    const std::vector<double> at0 = at(ratios, 0.0), at100 = at(ratios, 100.0);
    ASSERT_EQ(at0.size(), 3u);
    ASSERT_EQ(at100.size(), 3u);
    const double expect0[3] = {30.0, 10.0, 10.0}, expect100[3] = {17.5, 10.0, 10.0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(at0[k], expect0[k]) << k;
        EXPECT_DOUBLE_EQ(at100[k], expect100[k]) << k;
    }
}

// A CONV on a CHBDYE: the boundary element takes the convection property, which holds the
// film coefficient of its MAT4, and the second half of its band holds the ambient point.
TEST_F(NastranCompletionTest, ConvectionOnASideOfAnElement)
{
    read(kMesh + CardText("MAT1", {"1", "1.", "", ".3"}) + CardText("MAT4", {"7", "45.", "460.", "", "12.5"}) +
         CardText("PCONV", {"5", "7"}) + CardText("CHBDYE", {"10", "1", "1"}) +
         CardText("CONV", {"10", "5", "", "", "8"}));
    ASSERT_EQ(m_fil->numelems, 2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 2), 5);
    vis_EProp* conv = byId(5);
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(real(conv, 61), 12.5);
    EXPECT_EQ(nodeIds(2), (std::vector<int>{1, 2, 3, 4, 8, 8, 8, 8}));
    // A convection property whose material gives its coefficient by a table names the table.
    close();
    read(kMesh + CardText("MAT1", {"1", "1.", "", ".3"}) + CardText("MAT4", {"7", "45.", "460.", "", "12.5"}) +
         CardText("MATT4", {"7", "", "", "", "41"}) + Table("TABLEM1", 41, {}, {"0.", "10.", "100.", "15."}) +
         CardText("PCONV", {"5", "7"}));
    ASSERT_NE(byId(5), nullptr);
    EXPECT_EQ(flag(byId(5), 61), 2);
    int id = 0;
    vis_EPropValueId(byId(5), 61, &id);
    EXPECT_EQ(id, 41);
}

// Two CHBDYP of heat-boundary properties of different areas on one PCONV: each gets the
// convection values with its own area. A RADBC names no convection property: its elements
// give their generated radiation property the emissivity of their radiation material, two
// emissivities on one shared property splitting it.
TEST_F(NastranCompletionTest, BoundaryRecordsCompleteTheirElementsProperties)
{
    read(kMesh + CardText("MAT1", {"1", "1.", "", ".3"}) + CardText("MAT4", {"7", "45.", "460.", "", "12.5"}) +
         CardText("PCONV", {"5", "7"}) + CardText("PHBDY", {"20", ".5"}) + CardText("PHBDY", {"21", ".75"}) +
         CardText("CHBDYP", {"30", "20", "POINT", "", "", "5"}) +
         CardText("CHBDYP", {"31", "21", "POINT", "", "", "6"}) +
         CardText("CONV", {"30", "5", "", "", "7"}) + CardText("CONV", {"31", "5", "", "", "8"}) +
         CardText("RADM", {"9", "", ".8"}) + CardText("RADM", {"10", "", ".6"}) +
         CardText("CHBDYG", {"40", "", "AREA4", "", "", "9", "", "", "1", "2", "3", "4"}) +
         CardText("CHBDYG", {"41", "", "AREA4", "", "", "10", "", "", "5", "6", "7", "8"}) +
         CardText("RADBC", {"8", ".5", "", "40"}) + CardText("RADBC", {"8", ".5", "", "41"}));
    ASSERT_EQ(m_fil->numelems, 5);
    // Elements in order: the CQUAD4, the two CHBDYP, the two CHBDYG.
    vis_EProp* a = of(2);
    vis_EProp* b = of(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(id(a), 5) << "the first set of values takes the convection property itself";
    for (vis_EProp* p : {a, b}) {
        EXPECT_EQ(eclass(p), 14);
        EXPECT_EQ(real(p, 61), 12.5);
        EXPECT_EQ(reals(p, 64, 2), (std::vector<double>{1.0, 1.0}));
    }
    EXPECT_EQ(reals(a, 14, 2), (std::vector<double>{.5, .5}));
    EXPECT_EQ(reals(b, 14, 2), (std::vector<double>{.75, .75}));
    // The heat-boundary properties themselves keep no convection values.
    EXPECT_EQ(flag(byId(20), 61), 0);
    // The point bands end at their ambient points.
    EXPECT_EQ(nodeIds(2), (std::vector<int>{5, 7}));
    EXPECT_EQ(nodeIds(3), (std::vector<int>{6, 8}));
    vis_EProp* g = of(4);
    vis_EProp* h = of(5);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(g, h);
    EXPECT_EQ(real(g, 135), .8);
    EXPECT_EQ(real(h, 135), .6);
    EXPECT_EQ(real(g, 64), .5);
    EXPECT_EQ(real(h, 64), .5);
    EXPECT_EQ(nodeIds(4), (std::vector<int>{1, 2, 3, 4, 8, 8, 8, 8}));
}

// Shells give their material systems to their property: shells of one PSHELL with systems 5
// and 6 and one without get three properties; two shells of one system share theirs.
TEST_F(NastranCompletionTest, ShellMaterialSystemsGoToTheirProperties)
{
    const std::string systems =
        CardText("CORD2R", {"5", "", "0.", "0.", "0.", "0.", "0.", "1.", "1.", "0.", "0."}) +
        CardText("CORD2R", {"6", "", "0.", "0.", "0.", "0.", "0.", "1.", "0.", "1.", "0."});
    read("BEGIN BULK\n" + Grids(8) + systems + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4", "5"}) +
         CardText("CQUAD4", {"2", "1", "1", "2", "3", "4", "6"}) + CardText("CQUAD4", {"3", "1", "1", "2", "3", "4"}) +
         CardText("CQUAD4", {"4", "2", "5", "6", "7", "8", "5"}) +
         CardText("CQUAD4", {"5", "2", "5", "6", "7", "8", "5"}) +
         CardText("PSHELL", {"1", "1", ".1"}) + CardText("PSHELL", {"2", "1", ".2"}) +
         CardText("MAT1", {"1", "1.", "", ".3"}));
    ASSERT_EQ(m_fil->numelems, 5);
    EXPECT_EQ(integer(of(1), 5), 5);
    EXPECT_EQ(integer(of(2), 5), 6);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 3), 1);
    EXPECT_EQ(flag(of(3), 5), 0);
    EXPECT_NE(elemAssoc(VIS_ASSOC_PROPERTY, 1), 1);
    EXPECT_NE(elemAssoc(VIS_ASSOC_PROPERTY, 2), 1);
    EXPECT_EQ(real(of(1), 7), .1) << "a copy of the shell's property";
    EXPECT_EQ(name(of(1)), "PSHELL PID_1");
    // The parts stay those of the cards.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 1), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 4), 2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 5), 2);
    EXPECT_EQ(integer(byId(2), 5), 5);
}

// CONM2 offsets. In system 3, whose x axis is global y and y axis global -x, the offset
// (1, 2, 3) is 1 (0, 1, 0) + 2 (-1, 0, 0) + 3 (0, 0, 1) = (-2, 1, 3), and the mass keeps its
// system; with system -1 the fields give the centre of gravity, (5, 6, 7) from grid 2 at
// (2, 4, 0) being (3, 2, 7), and the mass has no system left. A mass of the same card values
// without a system keeps the property they shared, with its own offset.
TEST_F(NastranCompletionTest, MassOffsetsFromTheNodeInGlobalComponents)
{
    read("BEGIN BULK\n" + Grids(4) +
         CardText("CORD2R", {"3", "", "0.", "0.", "0.", "0.", "0.", "1.", "0.", "1.", "0."}) +
         CardText("CONM2", {"50", "1", "3", "2.", "1.", "2.", "3."}) +
         CardText("CONM2", {"51", "2", "-1", "2.", "5.", "6.", "7."}) +
         CardText("CONM2", {"52", "3", "", "2.", "1.", "2.", "3."}));
    ASSERT_EQ(m_fil->numelems, 3);
    const std::vector<double> rotated = reals(of(1), 52, 3);
    const double expect[3] = {-2.0, 1.0, 3.0};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rotated[k], expect[k], 1e-12) << k;
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 1), 3);
    EXPECT_EQ(reals(of(2), 52, 3), (std::vector<double>{3.0, 2.0, 7.0}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 2), 0);
    EXPECT_EQ(reals(of(3), 52, 3), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_NE(of(1), of(3));
    for (int e = 1; e <= 3; ++e)
        EXPECT_EQ(real(of(e), 51), 2.0) << e;
}

TEST_F(NastranCompletionTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "completion.bdf",
        kMesh + CardText("MAT1", {"1", "200.", "", ".3"}) + CardText("MATT1", {"1", "11", "", "12"}) +
            CardText("MAT1", {"2", "100.", "", ".25"}) + CardText("MATT1", {"2", "", "", "12"}) +
            CardText("MAT8", {"3", "100.", "10.", ".3", "5."}) + CardText("MATT8", {"3", "11"}) +
            Table("TABLEM1", 11, {}, {"0.", "200.", "100.", "180."}) +
            Table("TABLEM2", 12, {"50."}, {"0.", "1.", "100.", "1.2"}) +
            CardText("MAT4", {"7", "45.", "460.", "", "12.5"}) + CardText("PCONV", {"5", "7"}) +
            CardText("PHBDY", {"20", ".5"}) + CardText("PHBDY", {"21", ".75"}) +
            CardText("CHBDYP", {"30", "20", "POINT", "", "", "5"}) +
            CardText("CHBDYP", {"31", "21", "POINT", "", "", "6"}) + CardText("CONV", {"30", "5", "", "", "7"}) +
            CardText("CONV", {"31", "5", "", "", "8"}) + CardText("CHBDYE", {"32", "1", "1"}) +
            CardText("CONV", {"32", "5", "", "", "8"}) +
            CardText("CORD2R", {"3", "", "0.", "0.", "0.", "0.", "0.", "1.", "0.", "1.", "0."}) +
            CardText("CQUAD4", {"2", "1", "1", "2", "3", "4", "3"}) +
            CardText("CONM2", {"50", "1", "3", "2.", "1.", "2.", "3."}) +
            CardText("CONM2", {"52", "3", "", "2.", "1.", "2.", "3."}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_completion_test
