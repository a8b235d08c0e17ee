// The shell, composite, solid, plane, shear and heat-transfer property cards of a deck
// through the library: their fields, the properties in the element property table after
// the reading, and what reaches the elements (property and part ids, names, material
// systems, the shells' thicknesses, plane solids).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/NastranPropValues.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_Object.h"

namespace nastran_prop_cards_test {

namespace {

using namespace nasprop;
using nastest::CardText;
using nastest::Grids;
using nastest::Ids;
using nastest::Join;

class NastranPropCardsTest : public NastranLibTest
{
protected:
    vis_EProp* byId(int id)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m_fil->eprops, id, &p);
        return static_cast<vis_EProp*>(p);
    }
    // The property of element e (by its property id).
    vis_EProp* of(int e) { return byId(assoc(VIS_ASSOC_PROPERTY, e)); }
    int assoc(int type, int e)
    {
        int value = -999;
        vis_ConnectElemAssoc(m_fil->connect, type, 1, &e, &value);
        return value;
    }
    std::string partName(int id)
    {
        char text[VIS_NAME_SIZE] = "";
        vis_ConnectPartName(m_fil->connect, id, text);
        return text;
    }
};

std::string Quad(int id, int pid)
{
    return CardText("CQUAD4", {std::to_string(id), std::to_string(pid), "1", "2", "3", "4"});
}

TEST_F(NastranPropCardsTest, ShellCardsAndTheirThicknesses)
{
    read("BEGIN BULK\n" + Grids(4) + Quad(1, 1) + Quad(2, 2) + Quad(3, 3) +
         // Blank ratios, no fibre distances; a Z1 of 0 is not given, a Z2 of 0 is.
         CardText("PSHELL", {"1", "4", ".3", "4", "", "4"}) +
         CardText("PSHELL", {"2", "4", ".25", "-1", "2.", "5", ".9", ".01", "0.", "0.", "6"}) +
         CardText("PSHELL", {"3", "4", ".5", "4", "", "4", "", "", "-.2", ".3"}));
    vis_EProp* p = of(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PSHELL PID_1");
    EXPECT_EQ(partName(1), "PSHELL PID_1");
    EXPECT_EQ(eclass(p), 2);
    EXPECT_EQ(integer(p, 0), 4);
    EXPECT_EQ(integer(p, 89), 0);
    EXPECT_EQ(real(p, 7), .3);
    EXPECT_EQ(real(p, 10), 1.0);
    EXPECT_EQ(real(p, 9), 0.8333333333333334);
    EXPECT_EQ(flag(p, 12) + flag(p, 13) + flag(p, 11), 0);
    p = of(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((std::vector<int>{integer(p, 1), integer(p, 2), integer(p, 3), integer(p, 89)}),
              (std::vector<int>{0, 5, 6, 4}))
        << "MID2 -1 reads 0";
    EXPECT_EQ((std::vector<double>{real(p, 10), real(p, 9), real(p, 11)}), (std::vector<double>{2., .9, .01}));
    EXPECT_EQ(flag(p, 12), 0);
    EXPECT_EQ(real(p, 13), 0.);
    p = of(3);
    EXPECT_EQ(real(p, 12), -.2);
    EXPECT_EQ(real(p, 13), .3);
    // The elements' thicknesses and fibre distances from their properties.
    EXPECT_EQ(values<double>("THICKNESS.EL"),
              (std::vector<double>{.3, .3, .3, .3, .25, .25, .25, .25, .5, .5, .5, .5}));
    EXPECT_EQ(values<double>("FIBERTOP.EL")[8], .3);
    EXPECT_EQ(values<double>("FIBERBOT.EL")[0], -.15);
}

TEST_F(NastranPropCardsTest, CompositeCardsAndTheirPlies)
{
    read("BEGIN BULK\n" + Grids(8) + Quad(1, 1) + Quad(2, 2) + Quad(3, 3) + Quad(4, 4) + Quad(5, 5) +
         CardText("CHEXA", Join({"6", "6"}, Ids(1, 8))) +
         // Three plies, symmetric: six in the order 1, 2, 3, 1, 2, 3; Z0 blank.
         CardText("PCOMP", {"1", "", ".05", "", "", "", "", "SYM", "7", ".1", "0.", "YES", "8", ".2", "45.", "", "9",
                            ".3", "90."}) +
         // Free field, one ply a line: the blank rest of each line is no ply; a blank MID and
         // T are the previous ply's.
         "PCOMP,2,-1.,,,,,,\n,3,0.1\n,,,30.\n,4,,60.\n" +
         // PCOMPG and PCOMPG1: global ply ids, one ply a line.
         CardText("PCOMPG", {"3", "", "", "", "", "", "", "", "101", "7", ".1", "0.", "", "", "", "", "102", "8",
                             ".2", "90."}) +
         CardText("PCOMPG1", {"4", "", "", "", "", "", "", "", "201", "7", ".4", "15."}) +
         // A composite and a shell of one id: the shell's elements take the composite.
         CardText("PSHELL", {"5", "7", ".1"}) + CardText("PCOMP", {"5", "", "", "", "", "", "", "", "7", ".6"}) +
         // A solid laminate with its material system and the default stacking direction.
         CardText("PCOMPS", {"6", "2", "", "", "", "", "", "", "301", "7", ".5", "0.", "", "", "", "", "302", "8",
                             ".5", "90."}));
    vis_EProp* p = of(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PCOMP PID_1");
    EXPECT_EQ(integer(p, 89), 2);
    EXPECT_EQ(integer(p, 96), 6);
    EXPECT_EQ(ints(p, 99, 6), (std::vector<int>{7, 8, 9, 7, 8, 9}));
    EXPECT_EQ(reals(p, 97, 6), (std::vector<double>{.1, .2, .3, .1, .2, .3}));
    EXPECT_EQ(reals(p, 98, 6), (std::vector<double>{0., 45., 90., 0., 45., 90.}));
    EXPECT_NEAR(real(p, 7), 1.2, 1e-15);
    EXPECT_EQ(real(p, 101), 0.) << "Z0 blank: the bottom at minus half the thickness";
    EXPECT_EQ(real(p, 11), .05);

    p = of(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(integer(p, 96), 3);
    EXPECT_EQ(ints(p, 99, 3), (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(reals(p, 97, 3), (std::vector<double>{.1, .1, .1}));
    EXPECT_EQ(reals(p, 98, 3), (std::vector<double>{0., 30., 60.}));
    EXPECT_NEAR(real(p, 101), .15 - 1., 1e-15);

    p = of(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PCOMPG PID_3");
    EXPECT_EQ(ints(p, 130, 2), (std::vector<int>{101, 102}));
    EXPECT_EQ(ints(p, 99, 2), (std::vector<int>{7, 8}));
    p = of(4);
    ASSERT_NE(p, nullptr) << "a property id of one card alone is the element's";
    EXPECT_EQ(name(p), "PCOMPG1 PID_4");
    EXPECT_EQ(name(of(5)), "PCOMP PID_5");
    EXPECT_EQ(real(of(5), 7), .6);

    p = of(6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PCOMPS PID_6");
    EXPECT_EQ(eclass(p), 1);
    EXPECT_EQ(integer(p, 5), 2);
    EXPECT_EQ(integer(p, VIS_EPROP_USERCOUNT), 1) << "the stacking direction 13";
    // The laminate's system is the solid's material system.
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, 6), 1);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATSYS, 6), 2);
}

TEST_F(NastranPropCardsTest, SolidPlaneShearAndBoundaryCards)
{
    read("BEGIN BULK\n" + Grids(8) + CardText("CHEXA", Join({"1", "1"}, Ids(1, 8))) +
         CardText("CHEXA", Join({"2", "2"}, Ids(1, 8))) +
         // An axisymmetric element whose table row names "PSOLID " with seven characters.
         CardText("CQUADX4", {"3", "3", "1", "2", "3", "4"}) +
         CardText("CPLSTN3", {"4", "4", "1", "2", "3"}) + CardText("CSHEAR", {"5", "5", "1", "2", "3", "4"}) +
         CardText("PSOLID", {"1", "7", "-1"}) + CardText("PSOLID", {"2", "7"}) + CardText("PSOLID", {"3", "8", "4"}) +
         CardText("PPLANE", {"4", "9", ".2", ".01"}) + CardText("PSHEAR", {"5", "7", ".05", ".1", "1.", "2."}) +
         CardText("PLSOLID", {"6", "7"}) + CardText("PHBDY", {"7", "2.5"}) +
         CardText("PCONV", {"8", "7", "", ".25"}) + CardText("PCONV", {"9", "7", "1"}) + CardText("PCONV", {"10", "7"}));
    // The solids' material systems: CORDM -1 the element's own (-10), blank the basic one;
    // the plane-strain element keeps the vector system of its card.
    EXPECT_EQ(values<int>("EMT.FLAG.E"), (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(values<int>("EMT.CID.E"), (std::vector<int>{-10, 0, 4, -4, 0}));
    EXPECT_EQ(name(of(1)), "PSOLID PID_1");
    EXPECT_EQ(name(of(3)), "PSOLID PID_3");
    EXPECT_EQ(integer(of(3), 5), 4);
    vis_EProp* p = of(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "PPLANE PID_4");
    EXPECT_EQ((std::vector<double>{real(p, 7), real(p, 11)}), (std::vector<double>{.2, .01}));
    p = of(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 3);
    EXPECT_EQ((std::vector<double>{real(p, 7), real(p, 11), real(p, 87), real(p, 88)}),
              (std::vector<double>{.05, .1, 1., 2.}));
    EXPECT_EQ(name(byId(6)), "PLSOLID PID_6");
    EXPECT_EQ(flag(byId(6), 5), 0);
    p = byId(7);
    EXPECT_EQ(eclass(p), 14);
    EXPECT_EQ((std::vector<double>{real(p, 14), real(p, 64)}), (std::vector<double>{2.5, 1.}));
    // The convection forms: an exponent alone, a FORM, neither.
    const struct
    {
        int id, form;
        double exponent;
    } forms[] = {{8, 3, 1.25}, {9, 2, 0.}, {10, 1, 0.}};
    for (const auto& f : forms) {
        p = byId(f.id);
        ASSERT_NE(p, nullptr) << f.id;
        EXPECT_EQ(eclass(p), 14);
        EXPECT_EQ(integer(p, 0), 7);
        EXPECT_EQ(integer(p, 62), f.form) << f.id;
        EXPECT_EQ(real(p, 63), f.exponent) << f.id;
        void* held = nullptr;
        vsy_HashTableLookup(m_fil->convprops, f.id, &held);
        EXPECT_EQ(held, p);
    }
}

// Quadrilaterals of a solid property (PLPLANE) become plane-strain solids of a
// two-dimensional model.
TEST_F(NastranPropCardsTest, ShellsOfASolidPropertyBecomePlaneSolids)
{
    read("BEGIN BULK\n" + Grids(4) + Quad(1, 1) + Quad(2, 2) + CardText("PLPLANE", {"1", "7", "", "", ".5"}) +
         CardText("PSHELL", {"2", "7", ".1"}));
    EXPECT_EQ(m_fil->dimension, 2);
    EXPECT_EQ((std::vector<int>{assoc(VIS_ASSOC_CLASS, 1), assoc(VDM_NASFIL_ASSOC_TWOD, 1), assoc(VIS_ASSOC_CSYS, 1)}),
              (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(real(of(1), 7), .5);
    EXPECT_EQ(assoc(VIS_ASSOC_CLASS, 2), 2);
}

// Every allocation of a deck of every property card may fail: the open fails, and nothing
// is left allocated (properties made before the failure included).
TEST_F(NastranPropCardsTest, EveryAllocationFailureLeavesNothing)
{
    const std::string deck = nastest::Write(
        m_dir, "props.bdf",
        "BEGIN BULK\n" + Grids(8) + Quad(1, 1) + Quad(2, 2) + CardText("CHEXA", Join({"3", "3"}, Ids(1, 8))) +
            CardText("PSHELL", {"1", "4", ".3"}) + CardText("PSHELL", {"1", "4", ".4"}) +
            CardText("PCOMP", {"2", "", "", "", "", "", "", "SYM", "7", ".1", "0.", "", "8", ".2"}) +
            CardText("PSOLID", {"3", "7", "2"}) + CardText("PCONV", {"4", "7"}) + CardText("PCONV", {"4", "8"}) +
            CardText("PCOMPG", {"5", "", "", "", "", "", "", "", "1", "7", ".1"}) + CardText("PHBDY", {"6", "1."}));
    EXPECT_TRUE(forEachAllocationFailure([&] {
        nastest::OpenAndEnd(deck, true);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_prop_cards_test
