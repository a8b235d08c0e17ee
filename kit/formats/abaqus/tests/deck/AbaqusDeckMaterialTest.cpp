// The material keywords and their temperature tables; point masses, rotary inertias,
// springs and dashpots; linear user elements with their matrices; the supplements of the
// current section; nodal thicknesses and beam normals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/connect/vis_ElemDat.h"

namespace abaqus_deck_material_test {

namespace {

using AbaqusDeckMaterials = AbaqusDeckLibTest;

// One bar: enough of a model to hold materials.
const std::string kBar = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n*ELEMENT, TYPE=T3D2\n1, 1, 2\n";

// Builds the integers from first to last inclusive as doubles, and an empty vector when first
// exceeds last. For example, Range(1, 21) gives the 21 values 1 to 21 that the symmetric user
// element stiffness below must hold.
std::vector<double> Range(int first, int last)
{
    std::vector<double> v;
    for (int k = first; k <= last; ++k)
        v.push_back(k);
    return v;
}

// One deck holds eight materials, one for each *Elastic form. The test checks which material type
// each form sets and which store entries get the values.
TEST_F(AbaqusDeckMaterials, ElasticityOfEveryForm)
{
    read(kBar + "*Material, name=Iso\n*Elastic\n200000., 0.3\n"
                "*Material, name=Hot\n*Elastic\n200000., 0.3, 20.\n190000., 0.31, 100.\n"
                "*Material, name=Eng\n*Elastic, type=ENGINEERING CONSTANTS\n1.,2.,3.,0.1,0.2,0.3,10.,20.\n"
                "30.,0.,0.,0.,0.,50.\n"
                "*Material, name=Lam\n*Elastic, type=LAMINA\n1., 2., 0.1, 10., 20., 30., 0.\n"
                "*Material, name=Ortho\n*Elastic, type=ORTHOTROPIC\n1.,2.,3.,4.,5.,6.,7.,8.\n9., 20.\n"
                "*Material, name=Aniso\n*Elastic, type=ANISOTROPIC\n1.,2.,3.,4.,5.,6.,7.,8.\n"
                "9.,10.,11.,12.,13.,14.,15.,16.\n17.,18.,19.,20.,21., 0.\n"
                "*Material, name=Field\n*Elastic, dependencies=6\n1., 0.25, 0., 1., 2., 3., 4., 5.\n6.\n"
                "*Material, name=Hypo\n*Elastic, type=HYPO\n1., 2.\n");
    // Only the HYPO type leaves a log line, at its keyword's line; every other form is read
    // without one.
    EXPECT_EQ(log(), "-7 34 ELASTIC TYPE=HYPO\n");
    vis_MProp* iso = material("ISO");
    ASSERT_NE(iso, nullptr);
    // The isotropic form is type 0, with E at entry 1 and nu at entry 2, each a single value.
    EXPECT_EQ(iso->type, 0);
    EXPECT_EQ(reals(iso, 1), std::vector<double>({200000}));
    EXPECT_EQ(reals(iso, 2), std::vector<double>({0.3}));
    // Two entries: a curve over the temperatures each.
    vis_MProp* hot = material("HOT");
    // A temperature at the end of each data line turns the entries into curves. Their abscissas
    // are the temperatures 20 and 100; entry 1 holds E's curve and entry 2 holds nu's.
    EXPECT_EQ(points(curve(curveOf(hot, 1))), std::make_pair(std::vector<double>({20, 100}),
                                                             std::vector<double>({200000, 190000})));
    EXPECT_EQ(points(curve(curveOf(hot, 2))).second, std::vector<double>({0.3, 0.31}));
    // nu in the order 12, 23, 13 and G in the order 12, 23, 13.
    vis_MProp* eng = material("ENG");
    EXPECT_EQ(eng->type, 2);
    EXPECT_EQ(reals(eng, 7), std::vector<double>({1, 2, 3}));
    // The deck gives nu12, nu13, nu23 as 0.1, 0.2, 0.3, so the store's 0.1, 0.3, 0.2 puts nu23
    // ahead of nu13. The deck's G values 10, 20, 30 move the same way.
    EXPECT_EQ(reals(eng, 8), std::vector<double>({0.1, 0.3, 0.2}));
    EXPECT_EQ(reals(eng, 9), std::vector<double>({10, 30, 20}));
    vis_MProp* lamina = material("LAM");
    // LAMINA shares type 2 with engineering constants. Its E3, nu13 and nu23 stay 0, and its three
    // G values land in the same 12, 23, 13 order.
    EXPECT_EQ(lamina->type, 2);
    EXPECT_EQ(reals(lamina, 7), std::vector<double>({1, 2, 0}));
    EXPECT_EQ(reals(lamina, 8), std::vector<double>({0.1, 0, 0}));
    EXPECT_EQ(reals(lamina, 9), std::vector<double>({10, 30, 20}));
    // The stiffness terms at their places of the upper triangle.
    std::vector<double> ortho(21, 0.0);
    // The 21 places are packed column by column: 0 to 5 hold the normal 3x3 block, and 9, 14 and
    // 20 are the fourth, fifth and sixth diagonal terms. The deck's D1212, D1313 and D2323 (7, 8,
    // 9) go to places 9, 20 and 14, the same 12, 23, 13 shear order.
    for (int k = 0; k < 6; ++k)
        ortho[static_cast<std::size_t>(k)] = k + 1;
    ortho[9] = 7, ortho[20] = 8, ortho[14] = 9;
    EXPECT_EQ(material("ORTHO")->type, 3);
    EXPECT_EQ(reals(material("ORTHO"), 11), ortho);
    // The stored triangle is the deck's 21 terms with the fifth and sixth rows and columns
    // swapped. The deck's column 11 to 15 comes back as 16, 17, 18, 19, 21 at places 10 to 14. The
    // 22nd deck value is the temperature 0 and is not stored.
    EXPECT_EQ(reals(material("ANISO"), 11),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 21, 11, 12, 13, 14, 20, 15}));
    // With six field variables an entry spans two lines: E, nu, the temperature and five fields,
    // then the sixth alone. E still ends up as the single value 1 and not a curve.
    EXPECT_EQ(reals(material("FIELD"), 1), std::vector<double>({1})) << "field variables on a second line";
    EXPECT_EQ(flag(material("HYPO"), 1), 0);
    // Reading materials adds a dataset named MATL.T to the library.
    EXPECT_NE(datasetIndex("MATL.T"), -1);
    close();

    // A line of field variables that is not there.
    expectRefused(kBar + "*Material, name=M\n*Elastic, dependencies=6\n1., 0.25, 0.\n*Density\n1.\n",
                  SYS_ERROR_OPERATION, "Data line missing, keyword= ELASTIC");
}

// Density, specific heat, conductivity and expansion land at their own store entries. Their ORTHO,
// ANISO, user and SEMI variants are checked as well.
TEST_F(AbaqusDeckMaterials, ThermalPropertiesAndDensity)
{
    read(kBar + "*Material, name=M\n*Density\n7.8E-9\n*Specific Heat, dependencies=14\n450., 20., 1., 2., 3., 4., "
                "5., 6.\n7., 8.\n500., 100.\n*Conductivity\n45.\n*Expansion, zero=20.\n1.2E-5\n"
                "*Material, name=Ortho\n*Conductivity, type=ORTHO\n1., 2., 3., 20.\n*Expansion, type=ORTHO\n"
                "1., 2., 3.\n1.5, 2.5, 3.5, 100.\n"
                "*Material, name=Aniso\n*Conductivity, type=ANISO\n1., 2., 3., 4., 5., 6., 20.\n"
                "*Expansion, type=ANISO\n1., 2., 3., 4., 5., 6.\n"
                "*Material, name=Sub\n*Expansion, user, zero=5.\n1.\n*Density\n*Conductivity, type=SEMI\n1.\n");
    // Only the SEMI conductivity type is logged; the user expansion and the empty *Density pass
    // without a log line.
    EXPECT_EQ(log(), "-7 32 CONDUCTIVITY TYPE=SEMI\n");
    vis_MProp* m = material("M");
    // Entry 0 holds density, 20 the specific heat curve, 19 conductivity, 4 expansion and 6
    // expansion's ZERO reference temperature.
    EXPECT_EQ(reals(m, 0), std::vector<double>({7.8e-9}));
    // Two entries, each followed by a line of further field variables.
    EXPECT_EQ(points(curve(curveOf(m, 20))), std::make_pair(std::vector<double>({20, 100}),
                                                            std::vector<double>({450, 500})));
    EXPECT_EQ(reals(m, 19), std::vector<double>({45}));
    EXPECT_EQ(reals(m, 6), std::vector<double>({20}));
    EXPECT_EQ(reals(m, 4), std::vector<double>({1.2e-5}));
    // The specific heat curve over temperature marks the model temperature dependent; the second
    // read below shows that an expansion curve alone does not.
    EXPECT_EQ(m_fil->hastempdep, 1);
    vis_MProp* ortho = material("ORTHO");
    // ORTHO conductivity sets type 2 and keeps its three values at entry 25.
    EXPECT_EQ(ortho->type, 2);
    EXPECT_EQ(reals(ortho, 25), std::vector<double>({1, 2, 3}));
    // The ORTHO expansion curve has two points of three values each, listed point by point. The
    // first line has no temperature.
    EXPECT_EQ(points(curve(curveOf(ortho, 10))).second, std::vector<double>({1, 2, 3, 1.5, 2.5, 3.5}));
    vis_MProp* aniso = material("ANISO");
    // ANISO conductivity sets type 3 with six values at entry 26. In the anisotropic expansion at
    // entry 12, the deck's fifth and sixth values trade places.
    EXPECT_EQ(aniso->type, 3);
    EXPECT_EQ(reals(aniso, 26), std::vector<double>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reals(aniso, 12), std::vector<double>({1, 2, 3, 4, 6, 5})) << "xx, yy, zz, xy, yz, zx";
    // A subroutine's expansion: the reference temperature only; a density of no line: none.
    vis_MProp* sub = material("SUB");
    EXPECT_EQ(reals(sub, 6), std::vector<double>({5}));
    EXPECT_EQ(flag(sub, 4), 0);
    EXPECT_EQ(flag(sub, 0), 0) << "no curve without points";
    close();
    // Expansion tables alone do not make the model temperature dependent.
    read(kBar + "*Material, name=M\n*Expansion\n1., 20.\n2., 100.\n");
    EXPECT_NE(curveOf(material("M"), 4), 0);
    EXPECT_EQ(m_fil->hastempdep, 0);
}

// Failure limits are kept only for a non-isotropic material. Hyperelastic coefficients go to a
// 27-slot entry 29 and a 6-slot entry 30, with the order N kept apart.
TEST_F(AbaqusDeckMaterials, FailureLimitsOfOrthotropicMaterialsAndHyperelasticity)
{
    read(kBar + "*Material, name=Iso\n*Elastic\n1., 0.3\n*Fail Stress\n1., 2., 3., 4., 5.\n"
                "*Material, name=Ply\n*Elastic, type=LAMINA\n1., 2., 0.1, 10., 20., 30.\n"
                "*Fail Stress\n1., 2., 3., 4., 5., 0., 0., 20.\n*Fail Strain\n0.1, 0.2, 0.3, 0.4, 0.5, 0., 0., 20.\n"
                "0.2, 0.4, 0.6, 0.8, 1.0, 0., 0., 80.\n"
                "*Material, name=Neo\n*Hyperelastic, neo hooke\n0.5, 0.01\n2., 3.\n"
                "*Material, name=Poly\n*Hyperelastic, n=2\n1., 2., 3.\n"
                "*Material, name=Mooney\n*Hyperelastic, mooney-rivlin, n=3\n1., 2., 0.1\n");
    EXPECT_EQ(flag(material("ISO"), 13), 0) << "an isotropic material takes no limits";
    vis_MProp* ply = material("PLY");
    const double strains[5][2] = {{0.1, 0.2}, {0.2, 0.4}, {0.3, 0.6}, {0.4, 0.8}, {0.5, 1.0}};
    for (int k = 0; k < 5; ++k) {
        // Fail Stress gives one value per limit at entries 13 to 17. Fail Strain, with two
        // temperatures, gives a two-point curve per limit at entries 34 to 38.
        EXPECT_EQ(reals(ply, 13 + k), std::vector<double>({k + 1.0}));
        EXPECT_EQ(points(curve(curveOf(ply, 34 + k))).second, std::vector<double>(strains[k], strains[k] + 2));
    }
    std::vector<double> c(27, 0.0), d(6, 0.0);
    c[0] = 0.5, d[0] = 0.01;
    vis_MProp* neo = material("NEO");
    EXPECT_EQ(neo->type, 4);
    EXPECT_EQ(reals(neo, 29), c);
    EXPECT_EQ(reals(neo, 30), d);
    // The order N (an int the material keeps, read from its store).
    auto order = [](vis_MProp* m) {
        int n = 0;
        vis_ValueStoreValueInteger(&m->store, "order", 31, &n);
        return n;
    };
    EXPECT_EQ(order(neo), 1);
    vis_MProp* poly = material("POLY");
    EXPECT_EQ(reals(poly, 29), std::vector<double>(27, 0.0));
    EXPECT_EQ(order(poly), 2);
    // Mooney-Rivlin reads C10 = 1, C01 = 2 and D1 = 0.1 into slots 0, 1 and 0, and keeps order 1
    // even though the deck says n=3.
    c[1] = 2, c[0] = 1, d[0] = 0.1;
    EXPECT_EQ(reals(material("MOONEY"), 29), c);
    EXPECT_EQ(reals(material("MOONEY"), 30), d);
    EXPECT_EQ(order(material("MOONEY")), 1);
}

// Decks written for other solvers leave blank lines after their tables: no entries of zeros.
TEST_F(AbaqusDeckMaterials, BlankLinesBetweenEntriesAreNoEntries)
{
    // The blank line after the elastic entry and those around the density value are skipped. Each
    // keyword keeps a single value, so no temperature curve is made.
    read(kBar + "*Material, name=M\n*Elastic\n210000, 0.3\n\n*Density\n\n7.8E-9\n\n");
    vis_MProp* m = material("M");
    EXPECT_EQ(reals(m, 1), std::vector<double>({210000}));
    EXPECT_EQ(reals(m, 2), std::vector<double>({0.3}));
    EXPECT_EQ(reals(m, 0), std::vector<double>({7.8e-9}));
    EXPECT_EQ(m_fil->tcurvecount, 0);
}

// The density before any material, the one under a *Material with no name and the one after *Step
// are all dropped. So is the *Elastic after *Step.
TEST_F(AbaqusDeckMaterials, MaterialKeywordsOutsideAMaterialDoNothing)
{
    read(kBar + "*Density\n1.\n*Material\n*Density\n2.\n*Material, name=M\n*Density\n3.\n*Step\n*Density\n4.\n"
                "*Elastic\n1., 0.2\n");
    vis_MProp* m = material("M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reals(m, 0), std::vector<double>({3})) << "a step's data change no material";
    EXPECT_EQ(flag(m, 1), 0);
    int count = 0;
    // The nameless *Material creates no material, so the table holds M alone.
    EXPECT_EQ(vsy_HashTableCount(m_fil->mprops, &count), 1);
}

// Point elements, springs and dashpots, beams and shells.
const std::string kPoints = "*NODE\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n"
                            "*ELEMENT, TYPE=MASS\n5, 1\n*ELEMENT, TYPE=ROTARYI\n6, 2\n*ELEMENT, TYPE=SPRING2\n7, 1, 2\n"
                            "*ELEMENT, TYPE=DASHPOTA\n8, 3, 4\n*ELEMENT, TYPE=B31\n9, 1, 2\n*ELEMENT, TYPE=S4R\n"
                            "10, 1, 2, 3, 4\n*ELSET, ELSET=PM\n5\n*ELSET, ELSET=RI\n6\n*ELSET, ELSET=SP\n7\n"
                            "*ELSET, ELSET=DP\n8\n*ELSET, ELSET=BM\n9\n*ELSET, ELSET=SH\n10\n";

// The orientation O, the *Mass and *Rotary Inertia values and the spring and dashpot constants
// attach to the elements of sets PM, RI, SP and DP through their properties.
TEST_F(AbaqusDeckMaterials, PointMassesInertiasSpringsAndDashpots)
{
    read(kPoints + "*Orientation, name=O\n0.,1.,0., -1.,0.,0.\n*Mass, elset=PM, alpha=0.1\n2.5\n"
                   "*Rotary Inertia, elset=RI, orientation=O\n1., 2., 3., 4., 5., 6.\n"
                   "*Spring, elset=SP, orientation=O\n1, 2\n1000.\n*Dashpot, elset=DP\n\n0.5\n"
                   "*Spring, elset=SP, nonlinear\n1, 2\n1., 0.1\n*Mass, elset=Nope\n1.\n");
    // Three log lines: the alpha parameter of *Mass, the nonlinear *Spring, and the *Mass on the
    // unknown set Nope.
    EXPECT_EQ(log(), "-6 32 MASS ALPHA\n-6 42 SPRING NONLINEAR\n-7 45 MASS ELSET=NOPE\n");
    // Element 6 gets this nonzero value once its rotary inertia names O. The inertia's entry 5 and
    // the spring's coordinate system are compared against it below.
    const int o = elemAssoc(6, 13);
    ASSERT_NE(o, 0);
    // Each row gives the element, its property class, the store entry and the values. The mass 2.5
    // is kept once per direction, and the inertia's last two terms are swapped like the
    // anisotropic expansion.
    struct Expected
    {
        int element, eclass, type;
        std::vector<double> values;
    } const expected[] = {
        {5, 13, 51, {2.5, 2.5, 2.5}},
        {6, 13, 53, {1, 2, 3, 4, 6, 5}},
        {7, 9, 47, {1000}},
        {8, 9, 48, {0.5}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.element);
        vis_EProp* p = property(propertyOf(e.element));
        ASSERT_NE(p, nullptr);
        int eclass = 0;
        vis_EPropGetClass(p, &eclass);
        EXPECT_EQ(eclass, e.eclass);
        EXPECT_EQ(reals(p, e.type), e.values);
    }
    EXPECT_EQ(ints(property(propertyOf(6)), 5), std::vector<int>({o}));
    EXPECT_EQ(ints(property(propertyOf(7)), 49), std::vector<int>({1}));
    EXPECT_EQ(ints(property(propertyOf(7)), 50), std::vector<int>({2}));
    EXPECT_EQ(elemAssoc(7, VIS_ASSOC_CSYS), o);
    // The dashpot's first data line is blank, so the 0.5 on the next line is its constant.
    EXPECT_EQ(flag(property(propertyOf(8)), 49), 0) << "no degrees of freedom given";
    close();
    // A *Mass with no data line before *Step is refused.
    expectRefused(kPoints + "*Mass, elset=PM\n*Step\n", SYS_ERROR_OPERATION, "Data line missing, keyword= MASS");
}

// *Section Points and *Transverse Shear Stiffness apply to the last section read. Before any
// section, or after a keyword that is not a section, nothing takes them.
TEST_F(AbaqusDeckMaterials, SectionPointsShearStiffnessOfTheCurrentSection)
{
    read(kPoints + "*Section Points\n9., 9.\n*Beam Section, elset=BM, material=S, section=CIRC\n1.\n0., 0., -1.\n"
                   "*Section Points, unused\n1., 2., 3., 4., 0., 0.\n5., 6.\n7., 8.\n9., 10.\n"
                   "*Transverse Shear Stiffness\n0., 5.\n*Shell Section, elset=SH, material=S\n1.\n"
                   "*Transverse Shear Stiffness\n4., 0., 1.\n*Mass, elset=PM\n1.\n*Transverse Shear Stiffness\n7., 8.\n");
    EXPECT_EQ(log(), "-6 35 SECTIONPOINTS UNUSED\n");
    vis_EProp* beam = property(propertyOf(9));
    ASSERT_NE(beam, nullptr);
    // Pairs of a longer line but a last pair of zeros; four points at most.
    EXPECT_EQ(reals(beam, 30), std::vector<double>({1, 2, 1, 2}));
    EXPECT_EQ(reals(beam, 31), std::vector<double>({3, 4, 3, 4}));
    EXPECT_EQ(reals(beam, 32), std::vector<double>({5, 6, 5, 6}));
    EXPECT_EQ(reals(beam, 33), std::vector<double>({7, 8, 7, 8}));
    EXPECT_EQ(reals(beam, 19), std::vector<double>({5, 5}));
    EXPECT_EQ(reals(beam, 20), std::vector<double>({5, 5}));
    // A shell takes K11, K12, K22; a mass is no section: the shell stays the current one.
    vis_EProp* shell = property(propertyOf(10));
    EXPECT_EQ(reals(shell, 92), std::vector<double>({7, 0, 8}));
    EXPECT_EQ(flag(property(propertyOf(5)), 19), 0);
}

// User element definitions and their matrices are read; elements of those types then point at
// nodes.
TEST_F(AbaqusDeckMaterials, LinearUserElementsAndTheirMatrices)
{
    std::string stiffness;
    // The 22 stiffness values are written eight per line, so the deck gets lines of 8, 8 and 6.
    for (int k = 1; k <= 22; ++k)
        stiffness += std::to_string(k) + (k % 8 == 0 || k == 22 ? ".\n" : ".,");
    read("*User Element, type=U1, nodes=2, linear, coordinates=3\n1, 2, 3\n*Matrix, type=stiffness\n" + stiffness +
         "*User Element, type=U2, nodes=3, linear, unsymm\n1, 2\n3, 3\n9, 1\n*Matrix, type=mass\n1., 2., 3.\n"
         "*Matrix\n4.\n*User Element, type=U3, nodes=4\n1, 2, 3\n*User Element, type=U4, nodes=65, linear\n"
         "*User Element, type=X1, nodes=2, linear\n*Matrix, type=mass\n1.\n"
         "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n*Element, type=U1, elset=UE\n20, 1, 2\n"
         "*Element, type=U3\n21, 1, 2, 3, 4\n");
    // The first scan logs what it does not use, the third the keywords it does not handle.
    EXPECT_EQ(log(), "-6 1 USERELEMENT COORDINATES\n-8 6 MATRIX\n-8 10 USERELEMENT\n-8 13 MATRIX\n"
                     "-7 17 USERELEMENT NODES=65\n-7 18 USERELEMENT TYPE=X1\n-5 1 USERELEMENT\n-5 3 MATRIX\n"
                     "-5 7 USERELEMENT\n-5 11 MATRIX\n-5 13 MATRIX\n-5 15 USERELEMENT\n-5 17 USERELEMENT\n"
                     "-5 18 USERELEMENT\n-5 19 MATRIX\n");
    // U1 has 2 nodes with DOFs 1, 2, 3, so N = 6. A symmetric matrix keeps 6 * 7 / 2 = 21 values.
    vis_EProp* u1 = property(1);
    ASSERT_NE(u1, nullptr);
    int eclass = 0;
    vis_EPropGetClass(u1, &eclass);
    EXPECT_EQ(eclass, 15);
    EXPECT_EQ(ints(u1, 83), std::vector<int>({2}));
    EXPECT_EQ(ints(u1, 85), std::vector<int>({7, 7}));
    EXPECT_EQ(ints(u1, 122), std::vector<int>({7}));
    EXPECT_EQ(ints(u1, 123), std::vector<int>({7}));
    EXPECT_EQ(reals(u1, 125), Range(1, 21)) << "N = 6, symmetric: 21 values, the 22nd not kept";
    // U1 got no mass matrix.
    EXPECT_EQ(flag(u1, 124), 0);
    vis_EProp* u2 = property(2);
    ASSERT_NE(u2, nullptr);
    // U2's lines give DOFs 1, 2 from node 1 on and DOF 3 from node 3 on, so N = 2 + 2 + 1 = 5. The
    // line naming node 9 is logged. The untyped *Matrix is logged and leaves the mass as read.
    EXPECT_EQ(ints(u2, 85), std::vector<int>({3, 3, 4}));
    EXPECT_EQ(ints(u2, 122), std::vector<int>({8}));
    std::vector<double> mass(25, 0.0);
    mass[0] = 1, mass[1] = 2, mass[2] = 3;
    EXPECT_EQ(reals(u2, 124), mass) << "N = 5, unsymmetric";
    // U3 has no linear parameter, so no property is made for it.
    EXPECT_EQ(property(3), nullptr) << "no property of a user element of a subroutine";
    // Elements of user element types: points of their nodes, class 15.
    EXPECT_EQ(element(20), std::vector<int>({1, 2}));
    EXPECT_EQ(topology(20), std::vector<int>({0, 2, 0, 0}));
    EXPECT_EQ(elemAssoc(20, VIS_ASSOC_CLASS), 15);
    // A two-node and a four-node user element get different values, 216 and 218, for association
    // 8.
    EXPECT_EQ(elemAssoc(20, 8), 216);
    EXPECT_EQ(element(21), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(elemAssoc(21, 8), 218);
    close();
    // A *User Element with no TYPE is refused with a value error naming the parameter.
    expectRefused("*User Element, nodes=2, linear\n1, 2\n" + kBar, SYS_ERROR_VALUE,
                  "keyword= USERELEMENT, parameter= TYPE");
}

// The thickness file gives node 2 the value 0.5. Later *Nodal Thickness lines replace earlier
// values per node.
TEST_F(AbaqusDeckMaterials, NodalThicknessesOfShells)
{
    write("thick.txt", "2, 0.5\n");
    EXPECT_EQ(open(kPoints + "*NSET, NSET=N34\n3, 4\n*Nodal Thickness\n1, 0.1\n2, 0.2\nN34, 0.3\n99, 1.\n"
                             "*Nodal Thickness, generate\n1, 9.\n*Nodal Thickness, input=thick.txt\n"
                             "*Nodal Thickness\n1, 0.15\nNope, 2.\n3, 2.\n"),
              0);
    // Node 99 does not exist and is logged at its line.
    EXPECT_EQ(log(), "-8 36 NODALTHICKNESS\n");
    EXPECT_EQ(takeReports(), "-|0|filename:" + m_dir + "/deck.inp, line:42\n-|0|card image:Nope, 2.\n")
        << "a name of no set: the place, and the keyword ends";
    EXPECT_EQ(m_fil->hasthickness, 1);
    // At the shell's place in the element-node layout: the point, spring, dashpot and beam
    // elements' eight nodes before it.
    const std::vector<double> values = this->values<double>("THICKNESS.EL");
    ASSERT_EQ(values.size(), 12u);
    // Shell nodes 1 to 4 get 0.15 from the last keyword, 0.5 from the file, then 0.3 and 0.3 from
    // N34; node 1's generate value is replaced.
    EXPECT_EQ(std::vector<double>(values.begin() + 8, values.end()), std::vector<double>({0.15, 0.5, 0.3, 0.3}));
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 8), std::vector<double>(8, 0.0));
}

TEST_F(AbaqusDeckMaterials, BeamNormalsAreFirstDirections)
{
    // Element 77 does not exist and is logged; type=node is logged and not read.
    read(kPoints + "*Normal, type=element\n9, 1, 0., 0., 1.\n10, 1, 0., 0., 1.\n77, 1, 0., 0., 1.\n"
                   "*Normal, type=node\n1, 1, 0., 0., 1.\n");
    EXPECT_EQ(log(), "-8 33 NORMAL\n-7 34 NORMAL TYPE=NODE\n");
    void* found = nullptr;
    // The normal 0, 0, 1 given for beam 9, whose tangent is (1, 0, 0), is stored as n x t = (0, 1,
    // 0).
    vsy_HashTableLookup(m_fil->elemdat, 28, &found);
    ASSERT_NE(found, nullptr);
    double v[3] = {};
    int e = elemIndex(9);
    vis_ElemDatDatadv(static_cast<vis_ElemDat*>(found), e, 1, v);
    EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>({0, 1, 0})) << "n x t, unit";
    EXPECT_EQ(elemAssoc(9, VIS_ASSOC_CSYS), -4);
    EXPECT_EQ(elemAssoc(10, VIS_ASSOC_CSYS), -3) << "a shell has no beam normal";
}

// Every allocation of a read of orientations, sections, materials and the other properties
// may fail: the read ends with an error and the library frees all it made.
TEST_F(AbaqusDeckMaterials, ReadingPropertiesUnderAllocationFailures)
{
    // The deck mixes every property keyword of this suite, so each kind of property is read under
    // each allocation failure.
    const std::string path = write(
        "deck.inp",
        "*User Element, type=U1, nodes=2, linear\n1, 2, 3\n*Matrix, type=stiffness\n1., 2., 3.\n" + kPoints +
            "*NSET, NSET=N12\n1, 2\n*Element, type=U1\n11, 1, 2\n*Orientation, name=O\n0.,1.,0., -1.,0.,0.\n3, 30.\n"
            "*Orientation, name=N, definition=offset to nodes\n4, 2\n3, 90.\n*Transform, nset=N12, type=C\n"
            "0.,0.,0., 0.,0.,1.\n*Material, name=S\n*Elastic\n1., 0.3, 20.\n2., 0.3, 80.\n*Density\n7.8\n"
            "*Shell Section, elset=SH, composite, symmetric, orientation=N\n0.5, 3, S, 45.\n"
            "*Transverse Shear Stiffness\n1., 2.\n*Beam General Section, elset=BM, section=ARBITRARY\n"
            "2, 0., 0., 1., 0., 0.1\n1., 1., 0.2\n0., 1., 0.\n200., 80.\n*Section Points\n1., 2.\n"
            "*Mass, elset=PM\n2.5\n*Rotary Inertia, elset=RI, orientation=O\n1., 2., 3., 4., 5., 6.\n"
            "*Spring, elset=SP\n1, 2\n1000.\n*Nodal Thickness\nN12, 0.5\n*Normal\n9, 1, 0., 0., 1.\n");
    EXPECT_TRUE(readsUnderEachAllocationFailure(path));
    clearReports();
    // One read without failures counts its allocations, to show the failure runs covered more than
    // 300 of them.
    const std::size_t before = allocationCount();
    EXPECT_EQ(openPath(path), 0) << reportText();
    EXPECT_GT(allocationCount() - before, 300u) << "the runs above met that many allocations";
    // The seven elements are the six of kPoints plus user element 11.
    EXPECT_EQ(numElems(), 7);
    EXPECT_EQ(log(), "-5 1 USERELEMENT\n-5 3 MATRIX\n");
}

} // namespace

} // namespace abaqus_deck_material_test
