// Orientations and nodal transformations; the sections of shells, solids, membranes, beams,
// cohesive elements and gaps as element properties on the elements of their sets, with the
// orientations they name; *CENTROID.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/connect/vis_ElemDat.h"

namespace abaqus_deck_section_test {

namespace {

// Fixture over the deck-reading base test; each helper reads one thing back out of the model that
// the base fixture's read has just built, so a test can compare it with plain numbers.
class AbaqusDeckSections : public AbaqusDeckLibTest
{
protected:
    // The frame of a system: origin, then the three axes by rows.
    static std::vector<double> frame(vis_CoordSys* cs)
    {
        // Filled by one call: three origin values, then nine axis values.
        double origin[3], axes[9];
        vis_CoordSysGetOriginVectorsdv(cs, origin, axes);
        std::vector<double> v(origin, origin + 3);
        // The result always has 12 entries: origin at 0..2, first axis at 3..5, second at 6..8,
        // third at 9..11. The transform test reads the third axis as f[9..11].
        v.insert(v.end(), axes, axes + 9);
        return v;
    }
    // The vector of an element (by user id) in element data of a kind; empty when none.
    std::vector<double> elemData(int kind, int userid)
    {
        // The element data are kept per kind in a hash on m_fil; a kind with no table gives an
        // empty vector, and so does an element with no value in that table.
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->elemdat, kind, &found);
        if (!found)
            return {};
        // The table is addressed by element index, not by the user id the tests use.
        const int e = elemIndex(userid);
        int has = 0;
        vis_ElemDatHasData(static_cast<vis_ElemDat*>(found), e, 1, &has);
        if (!has)
            return {};
        // Always three values are read back, so this only suits kinds that hold one 3-vector per
        // element, such as kinds 28 and 29 here.
        std::vector<double> v(3);
        vis_ElemDatDatadv(static_cast<vis_ElemDat*>(found), e, 1, v.data());
        return v;
    }
    // 0 when the deck has no material of that (upper-case) name, so comparing with 0 also covers
    // an absent material.
    int materialNumber(const std::string& name)
    {
        int id = 0;
        if (vis_MProp* m = material(name))
            vis_MPropGetId(m, &id);
        return id;
    }
    // 0 when no system has that name; the tests guard with ASSERT_NE(…, 0) before using the
    // number.
    int systemNumber(const std::string& name)
    {
        int id = 0;
        if (vis_CoordSys* cs = system(name))
            vis_CoordSysGetId(cs, &id);
        return id;
    }
    // Asks for one node's association of the given type. The value starts at 0, and the transform
    // test expects 0 for a node outside every transformed set.
    int nodeAssoc(int userid, int type)
    {
        int index = nodeIndex(userid), value = 0;
        vis_ConnectNodeAssoc(connect(), type, 1, &index, &value);
        return value;
    }
};

// The size is asserted first, so the loop never reads past the shorter vector. Each component is
// checked against an absolute tolerance of 1e-12, and the failure message carries its index.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12) << what << " [" << k << "]";
}

// Divides by the Euclidean norm. A zero vector would give non-finite values; every call here
// passes a nonzero vector.
std::vector<double> Unit(std::vector<double> v)
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& x : v)
        x /= n;
    return v;
}

// Right-handed cross product. Example: with x = (1, 1, 0)/√2 and b = (0, 1, 1), the result is (1,
// -1, 1)/√2.
std::vector<double> Cross(const std::vector<double>& a, const std::vector<double>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Two shells: element 1 in E1 (the set of its *ELEMENT line, property group 1), element 2 in
// E2 (an *ELSET); nodes 10 and 20 off the plate.
const std::string kPlate = "*NODE\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n10, 1., 1., 0.\n"
                           "20, 0., 1., 1.\n*ELEMENT, TYPE=S4R, ELSET=E1\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=S4R\n"
                           "2, 1, 2, 3, 4\n*ELSET, ELSET=E2\n2\n";

// Reads eight orientations in one deck, covering points, nodes, offset to nodes, a Z RECTANGULAR
// and a cylindrical system, an unknown node and an unknown definition. It checks each resulting
// frame, or its absence.
TEST_F(AbaqusDeckSections, OrientationsAreFramesOfPointsNodesOrElementNodes)
{
    read(kPlate + "*Orientation, name=O1\n1.,0.,0., 0.,1.,0.\n"
                  "*Orientation, name=O1R\n1.,0.,0., 0.,1.,0.\n3, 30.\n"
                  "*Orientation, name=O2, definition=nodes\n10, 20\n"
                  "*Orientation, name=O3, definition=offset to nodes\n2, 3\n1, 45.\n"
                  "*Orientation, name=OZ, system=Z RECTANGULAR\n1.,0.,0., 0.,1.,0.\n"
                  "*Orientation, name=OC, system=cylindrical\n1.,0.,0., 0.,1.,0., 5.,0.,0.\n"
                  "*Orientation, name=OX, definition=nodes, local directions=1\n10, 99\n"
                  "*Orientation, name=OQ, definition=bogus\n1.,0.,0., 0.,1.,0.\n");
    // Each parameter and line that is not used is logged once, by the scan that builds frames.
    EXPECT_EQ(log(), "-6 28 ORIENTATION LOCALDIRECTIONS\n-8 29 ORIENTATION\n-7 30 ORIENTATION DEFINITION=BOGUS\n");
    // cos 30° = √3/2 and sin 30° = 1/2. O1R's third line "3, 30." turns the first two axes about
    // axis 3, giving (c, s, 0) and (-s, c, 0).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // a = (1, 0, 0) and b = (0, 1, 0) already are the global axes, so the frame is the identity at
    // the origin.
    ExpectNear(frame(system("O1")), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "global axes");
    ExpectNear(frame(system("O1R")), {0, 0, 0, c, s, 0, -s, c, 0, 0, 0, 1}, "turned about 3 by 30 degrees");
    // Nodes 10 and 20 and the global origin.
    const std::vector<double> x = Unit({1, 1, 0});
    // Node 10 is (1, 1, 0) and node 20 is (0, 1, 1). x × (0, 1, 1) = (1, -1, 1)/√2, which
    // normalises to (1, -1, 1)/√3.
    const std::vector<double> z = Unit(Cross(x, {0, 1, 1}));
    // z and x are unit and perpendicular, so y = z × x = (-1, 1, 2)/√6 needs no normalising.
    const std::vector<double> y = Cross(z, x);
    ExpectNear(frame(system("O2")), {0, 0, 0, x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]}, "nodes");
    // The third axis towards a, b in the plane of the third and first.
    ExpectNear(frame(system("OZ")), {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, "z rectangular");
    // The cylindrical orientation's third point (5, 0, 0) becomes the origin. The expected axes
    // are (-1, 0, 0), (0, 1, 0) and (0, 0, -1).
    ExpectNear(frame(system("OC")), {5, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1}, "origin c");
    // The transform test expects the same type 2 for a TYPE=C transformation.
    EXPECT_EQ(system("OC")->type, 2);
    // A node the model does not have leaves the system without a frame of its own.
    ExpectNear(frame(system("OX")), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "unknown node");
    EXPECT_EQ(system("OQ"), nullptr) << "a definition of no kind names nothing";
    // Offset to nodes: the element nodes, axis and angle, and no frame.
    void* object = nullptr;
    // An offset-to-nodes system keeps its data as a property set attached to the system, not as a
    // frame.
    vis_CoordSysGetObject(system("O3"), VIS_OBJ_PROPSET, &object);
    auto* nodes = static_cast<vsy_PropSet*>(object);
    ASSERT_NE(nodes, nullptr);
    int n1 = 0, n2 = 0, idir = 0;
    double alpha = 0;
    vsy_PropSetGetValue(nodes, "n1", &n1);
    vsy_PropSetGetValue(nodes, "n2", &n2);
    vsy_PropSetGetValue(nodes, "idir", &idir);
    vsy_PropSetGetValue(nodes, "alpha", &alpha);
    // The values are compared as doubles, so one check covers the integer nodes and axis together
    // with the real angle. They come from the data lines "2, 3" and "1, 45.".
    EXPECT_EQ(std::vector<double>({1.0 * n1, 1.0 * n2, 1.0 * idir, alpha}), std::vector<double>({2, 3, 1, 45}));
    // These nodes are evaluated per element when a section uses the system, so the system's own
    // frame stays global.
    ExpectNear(frame(system("O3")), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "offset to nodes");
    // The systems are the model's: "CSYS" datasets with their frames.
    EXPECT_NE(datasetIndex("CSYS.ID.T"), -1);
}

// A missing NAME refuses the deck; points that span no plane are only logged.
TEST_F(AbaqusDeckSections, OrientationsWithoutNameOrWithSecondLineOnly)
{
    // The deck is refused with SYS_ERROR_VALUE and a report naming the missing parameter.
    expectRefused(kPlate + "*Orientation\n1.,0.,0., 0.,1.,0.\n", SYS_ERROR_VALUE,
                  "keyword= ORIENTATION, parameter= NAME");
    // Points that make no frame: the line is not used, the frame stays global.
    read(kPlate + "*Orientation, name=Flat\n1.,0.,0., 2.,0.,0.\n");
    // (2, 0, 0) is parallel to (1, 0, 0), so their cross product is zero and no frame can be
    // built.
    EXPECT_EQ(log(), "-8 15 ORIENTATION\n");
    ExpectNear(frame(system("FLAT")), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "no frame");
}

// Three transforms, where the third has an unknown TYPE. Then three decks that are refused for a
// missing NSET, an unknown set or a missing data line.
TEST_F(AbaqusDeckSections, TransformsGiveNodesTheirSystems)
{
    // N1 holds nodes 1 and 2, with a cylinder about the axis from (0, 0, 0) to (0, 0, 1). N2 holds
    // node 3 with a rectangular system. The TYPE=Q transform is logged and leaves node 3 with the
    // rectangular system.
    read(kPlate + "*NSET, NSET=N1\n1, 2\n*NSET, NSET=N2\n3\n*Transform, nset=N1, type=C\n0.,0.,0., 0.,0.,1.\n"
                  "*Transform, nset=N2\n1.,1.,0., -1.,1.,0.\n*Transform, nset=N2, type=Q\n1.,1.,0., -1.,1.,0.\n");
    EXPECT_EQ(log(), "-7 22 TRANSFORM TYPE=Q\n");
    const int cylinder = nodeAssoc(1, VIS_ASSOC_CSYS);
    EXPECT_EQ(nodeAssoc(2, VIS_ASSOC_CSYS), cylinder);
    // Node 4 is in no transformed set.
    EXPECT_EQ(nodeAssoc(4, VIS_ASSOC_CSYS), 0);
    const int rectangle = nodeAssoc(3, VIS_ASSOC_CSYS);
    ASSERT_NE(cylinder, 0);
    ASSERT_NE(rectangle, 0);
    // Two transformations give two distinct system numbers, even though both are unnamed.
    EXPECT_NE(cylinder, rectangle);
    void* found = nullptr;
    // The association value is the key of the system in m_fil->csys.
    vsy_HashTableLookup(m_fil->csys, cylinder, &found);
    ASSERT_NE(found, nullptr);
    auto* cs = static_cast<vis_CoordSys*>(found);
    EXPECT_EQ(cs->type, 2);
    const std::vector<double> f = frame(cs);
    // f[0..2] is the origin and f[9..11] the third axis, which is the cylinder's axis (0, 0, 1).
    ExpectNear({f[0], f[1], f[2], f[9], f[10], f[11]}, {0, 0, 0, 0, 0, 1}, "about the global z axis");
    // Prefilled with "?" so that an empty result shows the getter really wrote an empty name.
    char name[VIS_NAME_SIZE] = "?";
    vis_CoordSysGetName(cs, name);
    EXPECT_STREQ(name, "") << "a transformation's system has no name";
    vsy_HashTableLookup(m_fil->csys, rectangle, &found);
    // Rectangular axes: a = (1, 1, 0) and b = (-1, 1, 0) normalised. The third axis, x × y = (0,
    // 0, 2)/2 = (0, 0, 1), is global z.
    const std::vector<double> x = Unit({1, 1, 0}), y = Unit({-1, 1, 0});
    ExpectNear(frame(static_cast<vis_CoordSys*>(found)), {0, 0, 0, x[0], x[1], x[2], y[0], y[1], y[2], 0, 0, 1},
               "rectangular about the global origin");
    EXPECT_NE(datasetIndex("DOF.CID.N"), -1);
    // Each read starts from a closed model, so close comes before the refused decks.
    close();

    struct Case
    {
        std::string lines;
        int error;
        std::string report;
    } const cases[] = {
        {"*Transform\n0.,0.,0., 0.,0.,1.\n", SYS_ERROR_VALUE, "keyword= TRANSFORM, parameter= NSET"},
        {"*Transform, nset=Nope\n0.,0.,0., 0.,0.,1.\n", SYS_ERROR_VALUE, "Set not found, keyword= TRANSFORM, set= NOPE"},
        {"*NSET, NSET=N1\n1\n*Transform, nset=N1\n*Step\n", SYS_ERROR_OPERATION, "Data line missing, keyword= TRANSFORM"},
    };
    // Each case's deck text is traced so that a failure names its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        expectRefused(kPlate + c.lines, c.error, c.report);
    }
}

TEST_F(AbaqusDeckSections, ShellSectionsOfOneMaterial)
{
    // Thickness 2.0 with 5 points. CONTROLS is logged and ignored. The material is defined after
    // the section and is still found.
    read(kPlate + "*Shell Section, elset=E2, material=Steel, controls=C1\n2.0, 5\n*Material, name=Steel\n");
    EXPECT_EQ(log(), "-6 14 SHELLSECTION CONTROLS\n");
    // Property 1 is the group of E1's *ELEMENT line: the section is property 2.
    EXPECT_EQ(propertyOf(1), 1);
    EXPECT_EQ(propertyOf(2), 2);
    vis_EProp* shell = property(2);
    ASSERT_NE(shell, nullptr);
    int eclass = 0;
    vis_EPropGetClass(shell, &eclass);
    // The test expects class 2 for a shell section.
    EXPECT_EQ(eclass, 2);
    EXPECT_EQ(name(shell), "SHELLSECTION ELSET_E2");
    // Value 0 holds the material's id, looked up by the upper-cased name.
    EXPECT_EQ(ints(shell, 0), std::vector<int>({materialNumber("STEEL")}));
    // The one thickness fills four entries of value 7.
    EXPECT_EQ(reals(shell, 7), std::vector<double>({2, 2, 2, 2}));
    EXPECT_EQ(ints(shell, 6), std::vector<int>({3})) << "Simpson";
    // 0 here, where the composite test expects 2 and a general section 1.
    EXPECT_EQ(ints(shell, 89), std::vector<int>({0}));
    EXPECT_EQ(reals(shell, 101), std::vector<double>({0}));
    // The shell becomes the current section held in m_fil->cursection.
    EXPECT_EQ(m_fil->cursection, shell);
    // The section names the kit part of its elements.
    std::vector<int> parts = values<int>("PARTID.E");
    // One part number per element: element 1 keeps its line's group 1, and element 2 takes the
    // section's 2.
    EXPECT_EQ(parts, std::vector<int>({1, 2}));
    close();

    // Offsets, integration rules, stack directions; a plain orientation.
    struct Case
    {
        std::string params;
        double offset;       // value 101 for the thickness 2
        int integration;     // value 6
        int system;          // element association 4 of element 2
        std::string log;
    } const cases[] = {
        {"offset=SPOS", 1.0, 3, -3, ""},
        {"offset=SNEG, section integration=GAUSS", -1.0, 1, -3, ""},
        {"offset=0.25, section integration=trapez", 0.5, 3, -3, "-7 14 SHELLSECTION SECTIONINTEGRATION=TRAPEZ\n"},
        {"stack direction=2", 0.0, 3, -22, ""},
        {"stack direction=orientation", 0.0, 3, -3, ""},
        {"stack direction=7", 0.0, 3, -3, "-7 14 SHELLSECTION STACKDIRECTION=7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        read(kPlate + "*Shell Section, elset=E2, material=Steel, " + c.params + "\n2.0\n");
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(reals(property(2), 101), std::vector<double>({c.offset}));
        EXPECT_EQ(ints(property(2), 6), std::vector<int>({c.integration}));
        EXPECT_EQ(elemAssoc(2, VIS_ASSOC_CSYS), c.system);
        close();
    }
    read(kPlate + "*Orientation, name=Ori\n0.,1.,0., -1.,0.,0.\n*Shell Section, elset=E2, material=Steel, "
                  "orientation=Ori\n2.0\n");
    // Ori is a named orientation, so it has a system number. The shell stores that number in value
    // 5 and in its elements' associations.
    const int ori = systemNumber("ORI");
    ASSERT_NE(ori, 0);
    EXPECT_EQ(ints(property(2), 5), std::vector<int>({ori}));
    EXPECT_EQ(elemAssoc(2, 13), ori);
    // Association 14 is set to 1 alongside the system number.
    EXPECT_EQ(elemAssoc(2, 14), 1);
    EXPECT_EQ(elemAssoc(2, VIS_ASSOC_CSYS), ori);
    EXPECT_EQ(elemAssoc(1, 13), -3) << "the shell's own system";
    // An oriented section sets hasorient, and the model then serves the EMT.CID.E dataset.
    EXPECT_EQ(m_fil->hasorient, 1);
    EXPECT_NE(datasetIndex("EMT.CID.E"), -1);
}

TEST_F(AbaqusDeckSections, ShellSectionsThatCannotBeMade)
{
    // An unknown set or offset: logged, nothing made.
    read(kPlate + "*Shell Section, elset=Nope, material=Steel\n2.0\n*Shell Section, elset=E2, material=A, "
                  "offset=middle\n2.0\n");
    // The first section's set is unknown; the second's offset word is unknown. Both are logged and
    // neither becomes a property.
    EXPECT_EQ(log(), "-7 14 SHELLSECTION ELSET=NOPE\n-7 16 SHELLSECTION OFFSET=MIDDLE\n");
    EXPECT_EQ(property(2), nullptr);
    close();
    struct Case
    {
        std::string lines;
        int error;
        std::string report;
    } const cases[] = {
        {"*Shell Section, material=Steel\n2.0\n", SYS_ERROR_VALUE, "keyword= SHELLSECTION, parameter= ELSET"},
        {"*Shell Section, elset=E2\n2.0\n", SYS_ERROR_VALUE, "keyword= SHELLSECTION, parameter= MATERIAL/COMPOSITE"},
        {"*Shell Section, elset=E2, material=Steel\n*Step\n", SYS_ERROR_OPERATION,
         "Data line missing, keyword= SHELLSECTION"},
        {"*Solid Section, elset=E2\n2.0\n", SYS_ERROR_VALUE, "keyword= SOLIDSECTION, parameter= MATERIAL"},
        {"*Membrane Section, material=Steel\n2.0\n", SYS_ERROR_VALUE, "keyword= MEMBRANESECTION, parameter= ELSET"},
        {"*Membrane Section, elset=E2\n2.0\n", SYS_ERROR_VALUE, "keyword= MEMBRANESECTION, parameter= MATERIAL"},
        {"*Shell General Section, elset=E2\n*Step\n", SYS_ERROR_OPERATION,
         "Data line missing, keyword= SHELLGENERALSECTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        expectRefused(kPlate + c.lines, c.error, c.report);
    }
}

TEST_F(AbaqusDeckSections, CompositeShellsMirrorTheirLayers)
{
    // Two layers: 0.5 thick with 3 points, Carbon, 45°; and 0.25 thick with 5 points, Glass, -45°.
    // SYMMETRIC mirrors them to the order first, second, second, first.
    read(kPlate + "*Shell Section, elset=E2, composite, symmetric, offset=SPOS\n0.5, 3, Carbon, 45.\n"
                  "0.25, 5, Glass, -45.\n*Material, name=Carbon\n*Material, name=Glass\n");
    vis_EProp* shell = property(2);
    ASSERT_NE(shell, nullptr);
    const int carbon = materialNumber("CARBON"), glass = materialNumber("GLASS");
    EXPECT_EQ(ints(shell, 89), std::vector<int>({2}));
    EXPECT_EQ(ints(shell, 96), std::vector<int>({4}));
    EXPECT_EQ(reals(shell, 97), std::vector<double>({0.5, 0.25, 0.25, 0.5}));
    EXPECT_EQ(ints(shell, 99), std::vector<int>({carbon, glass, glass, carbon}));
    EXPECT_EQ(reals(shell, 98), std::vector<double>({45, -45, -45, 45}));
    EXPECT_EQ(ints(shell, 100), std::vector<int>({3, 5, 5, 3}));
    // The four layers total 0.5 + 0.25 + 0.25 + 0.5 = 1.5 thick. SPOS gives half of that, 0.75.
    EXPECT_EQ(reals(shell, 101), std::vector<double>({0.75})) << "half the total thickness";
    EXPECT_EQ(flag(shell, 0), 0) << "no material of its own";
    close();
    // A general section's layers: no integration points, not mirrored.
    read(kPlate + "*Shell General Section, elset=E2, composite, symmetric\n0.5, 3, Carbon, 45.\n");
    EXPECT_EQ(log(), "-6 14 SHELLGENERALSECTION SYMMETRIC\n");
    EXPECT_EQ(ints(property(2), 96), std::vector<int>({1}));
    EXPECT_EQ(reals(property(2), 97), std::vector<double>({0.5}));
    // A general section's layer keeps no value 100.
    EXPECT_EQ(flag(property(2), 100), 0);
}

TEST_F(AbaqusDeckSections, GeneralShellStiffnessAndItsTemperatureTable)
{
    // D11 .. D66 as 1 .. 21: K = (D11 + D22) / 6 + D33 / 3 = (1 + 3) / 6 + 6 / 3.
    const std::string stiffness = "1., 2., 3., 4., 5., 6., 7., 8.\n9., 10., 11., 12., 13., 14., 15., 16.\n"
                                  "17., 18., 19., 20., 21.\n";
    // d holds 1 to 21, the values of the three stiffness lines in order. Three lines of 8, 8 and 5
    // carry the 21 numbers.
    std::vector<double> d(21);
    for (int k = 0; k < 21; ++k)
        d[static_cast<std::size_t>(k)] = k + 1;
    // In the comment's terms D11 = 1, D22 = 3 and D33 = 6, giving k = 4/6 + 2 ≈ 2.667.
    const double k = 4.0 / 6.0 + 2.0;
    // The USER section makes no property, so property 2 comes from the second section.
    read(kPlate + "*Shell General Section, elset=E2, user\n" + stiffness + "*Shell General Section, elset=E2\n" +
         stiffness);
    EXPECT_EQ(log(), "-6 14 SHELLGENERALSECTION USER\n") << "a subroutine's stiffness makes no property";
    vis_EProp* shell = property(2);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(ints(shell, 89), std::vector<int>({1}));
    EXPECT_EQ(reals(shell, 90), d);
    // The transverse-shear vector has k in its first and third places and 0 between.
    ExpectNear(reals(shell, 92), {k, 0, k}, "transverse shear");
    EXPECT_EQ(flag(shell, 91), 0) << "no fourth line";
    close();

    // A fourth line of six values fills value 91.
    read(kPlate + "*Shell General Section, elset=E2\n" + stiffness + "0.1, 0.2, 0.3, 0.4, 0.5, 0.6\n");
    EXPECT_EQ(reals(property(2), 91), std::vector<double>({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    close();

    // Factors f (stiffness) and g (shear, thermal) at temperatures: tables of 21, 3 and 8.
    read(kPlate + "*Shell General Section, elset=E2\n" + stiffness + "1., 2., 3., 4., 5., 6.\n1., 1., 20.\n"
                  "0.5, 2., 100.\n");
    shell = property(2);
    const int stiff = curveOf(shell, 90), shear = curveOf(shell, 92), thermal = curveOf(shell, 91);
    ASSERT_NE(stiff, 0);
    ASSERT_NE(shear, 0);
    ASSERT_NE(thermal, 0);
    // The stiffness curve holds d at 20 and 0.5 × d at 100, one block of 21 per temperature.
    std::vector<double> y = d;
    for (double v : d)
        y.push_back(0.5 * v);
    EXPECT_EQ(points(curve(stiff)).first, std::vector<double>({20, 100}));
    EXPECT_EQ(points(curve(stiff)).second, y);
    // The shear values scale by g: k, 0, k at g = 1 and 2k, 0, 2k at g = 2.
    ExpectNear(points(curve(shear)).second, {k, 0, k, 2 * k, 0, 2 * k}, "shear table");
    // The six thermal values are scaled by g and padded with two zeros to eight per temperature:
    // 1..6 at g = 1 and 2..12 at g = 2.
    EXPECT_EQ(points(curve(thermal)).second,
              std::vector<double>({1, 2, 3, 4, 5, 6, 0, 0, 2, 4, 6, 8, 10, 12, 0, 0}));
    EXPECT_NE(datasetIndex("FUNC.T"), -1);
    close();

    // One table line: the constant values.
    read(kPlate + "*Shell General Section, elset=E2\n" + stiffness + "1., 2., 3., 4., 5., 6.\n0.5, 2., 100.\n");
    EXPECT_EQ(reals(property(2), 90), d);
    EXPECT_EQ(reals(property(2), 91), std::vector<double>({1, 2, 3, 4, 5, 6}));
}

TEST_F(AbaqusDeckSections, SolidAndMembraneSectionsTakeTheirElementsClass)
{
    // The element lines name no ELSET, and the sections are numbered from 1 in deck order. The
    // first Brick section has an empty data line. Plane's line ends with a comma. The section on
    // the empty set None is followed directly by a keyword. The last section is a composite on
    // Brick.
    read("*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0., 0., 1.\n6, 1., 0., 1.\n"
         "7, 1., 1., 1.\n8, 0., 1., 1.\n*ELEMENT, TYPE=C3D8\n1, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT, TYPE=T3D2\n"
         "2, 1, 7\n*ELEMENT, TYPE=M3D4\n3, 5, 6, 7, 8\n*ELEMENT, TYPE=CPS4R\n4, 1, 2, 3, 4\n"
         "*ELSET, ELSET=BRICK\n1\n*ELSET, ELSET=TRUSS\n2\n*ELSET, ELSET=SKIN\n3\n*ELSET, ELSET=PLANE\n4\n"
         "*ELSET, ELSET=NONE\n*Solid Section, elset=Brick, material=Steel, orientation=Ori\n\n"
         "*Solid Section, elset=Truss, material=Steel\n0.01\n*Solid Section, elset=Plane, material=Steel\n0.1,\n"
         "*Membrane Section, elset=Skin, material=Rubber\n0.002\n*Solid Section, elset=None, material=Steel\n"
         "*Solid Section, elset=Brick, composite\n1., 2, Steel, 30.\n2., 4, Rubber, Layer1\n");
    struct Expected
    {
        int number, eclass, value; // the value that holds the first field
        double first;
    } const expected[] = {{1, 1, 7, 0}, {2, 5, 14, 0.01}, {3, 1, 7, 0.1}, {4, 3, 7, 0.002}, {5, 1, 0, 0}};
    const int steel = materialNumber("STEEL");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.number);
        vis_EProp* p = property(e.number);
        ASSERT_NE(p, nullptr);
        int eclass = 0;
        vis_EPropGetClass(p, &eclass);
        EXPECT_EQ(eclass, e.eclass);
        // Only the membrane uses Rubber; every other single-material section here uses Steel.
        EXPECT_EQ(ints(p, 0), std::vector<int>({e.number == 4 ? materialNumber("RUBBER") : steel}));
        if (e.first != 0.0)
            EXPECT_EQ(reals(p, e.value), std::vector<double>(e.value == 7 ? 4 : 2, e.first));
        else
            EXPECT_EQ(flag(p, 7), 0) << "a first field of 0 is no thickness";
    }
    EXPECT_EQ(name(property(2)), "SOLIDSECTION ELSET_TRUSS");
    EXPECT_EQ(name(property(4)), "MEMBRANESECTION ELSET_SKIN");
    // The orientation: value 5 and the elements' associations.
    const int ori = systemNumber("ORI");
    EXPECT_EQ(ints(property(1), 5), std::vector<int>({ori}));
    EXPECT_EQ(elemAssoc(1, 13), ori);
    // A composite solid: a name in place of the angle names the layer's orientation.
    vis_EProp* layered = property(6);
    ASSERT_NE(layered, nullptr);
    // Layers "1., 2, Steel, 30." and "2., 4, Rubber, Layer1" give two thicknesses, point counts
    // and materials.
    EXPECT_EQ(ints(layered, 96), std::vector<int>({2}));
    EXPECT_EQ(reals(layered, 97), std::vector<double>({1, 2}));
    EXPECT_EQ(ints(layered, 100), std::vector<int>({2, 4}));
    EXPECT_EQ(ints(layered, 99), std::vector<int>({steel, materialNumber("RUBBER")}));
    // Layer1 stands where the angle goes, so its angle is 0 and a system LAYER1 exists.
    EXPECT_EQ(reals(layered, 98), std::vector<double>({30, 0}));
    EXPECT_NE(system("LAYER1"), nullptr);
    EXPECT_EQ(propertyOf(1), 6) << "the last section of an element is its property";
    // Solid and membrane sections do not become the current section.
    EXPECT_EQ(m_fil->cursection, nullptr);
}

TEST_F(AbaqusDeckSections, ElementNodeOrientationsAreEvaluatedPerElement)
{
    // Along the first edge and not turned: nothing stored (-9); from local node 1 to node 4,
    // turned by 90 degrees about z: the unit direction turned (-4).
    read(kPlate + "*Orientation, name=Along, definition=offset to nodes\n2, 3\n"
                  "*Orientation, name=Turned, definition=offset to nodes\n4, 2\n3, 90.\n"
                  "*Shell Section, elset=E1, material=Steel, orientation=Along\n1.\n"
                  "*Shell Section, elset=E2, material=Steel, orientation=Turned\n1.\n");
    // E1 is group 1, so the Along section is property 2 and the Turned section property 3.
    EXPECT_EQ(ints(property(2), 5), std::vector<int>({-9}));
    EXPECT_EQ(elemAssoc(1, 13), -9);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CSYS), -9);
    EXPECT_EQ(ints(property(3), 5), std::vector<int>({-4}));
    EXPECT_EQ(elemAssoc(2, 13), -4);
    // For element 2 the direction runs from node 1 (0, 0, 0) to node 4 (0, 3, 0), which is unit
    // (0, 1, 0). A 90° turn about axis 3 gives (-1, 0, 0), stored as element data of kind 29.
    ExpectNear(elemData(29, 2), {-1, 0, 0}, "(0, 1, 0) turned by 90 degrees about z");
    EXPECT_TRUE(elemData(29, 1).empty());
    // Served as the material orientations of the elements.
    const std::vector<float> served = values<float>("EMT.VEC.E");
    ASSERT_EQ(served.size(), 6u);
    EXPECT_NEAR(served[3], -1.0f, 1e-7);
}

// b31h.inp's beams in a few lines: a rectangle of 10 by 25, the first direction given.
const std::string kBeams = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 2., 0., 0.\n*ELEMENT, TYPE=B31\n1, 1, 2\n"
                           "2, 2, 3\n*ELSET, ELSET=B\n1, 2\n";

TEST_F(AbaqusDeckSections, BeamSectionsOfProfiles)
{
    // RECT is 10 by 25 with first direction (6.1E-17, 1, 0). The material's *Elastic already gives
    // a ratio of 0.3, so POISSON=0.25 does not replace it.
    read(kBeams + "*Material, name=Steel\n*Elastic\n210000., 0.3\n*Beam Section, elset=B, material=Steel, "
                  "section=RECT, poisson=0.25\n10., 25.\n6.1E-17, 1, 0\n");
    vis_EProp* beam = property(1);
    ASSERT_NE(beam, nullptr);
    int eclass = 0;
    vis_EPropGetClass(beam, &eclass);
    // The test expects class 4 for a beam section.
    EXPECT_EQ(eclass, 4);
    EXPECT_EQ(name(beam), "BEAMSECTION ELSET_B");
    EXPECT_EQ(ints(beam, 81), std::vector<int>({8}));
    // Forty reals: the dimensions at 0 and 1, repeated at 20 and 21, so both ends of the element
    // get the same profile.
    std::vector<double> d(40, 0.0);
    d[0] = d[20] = 10;
    d[1] = d[21] = 25;
    EXPECT_EQ(reals(beam, 82), d);
    EXPECT_EQ(ints(beam, 0), std::vector<int>({materialNumber("STEEL")}));
    EXPECT_EQ(reals(material("STEEL"), 2), std::vector<double>({0.3})) << "the material's own ratio stays";
    for (int e : {1, 2}) {
        EXPECT_EQ(propertyOf(e), 1);
        // Both elements of B share the one property and association -4. Each stores the given
        // direction as element data of kind 28.
        EXPECT_EQ(elemAssoc(e, VIS_ASSOC_CSYS), -4);
        EXPECT_EQ(elemData(28, e), std::vector<double>({6.1e-17, 1, 0}));
    }
    EXPECT_EQ(m_fil->hassection, 1);
    EXPECT_EQ(m_fil->cursection, beam);
    const std::vector<float> directions = values<float>("ERS.VEC.E");
    // The directions are served as floats per element.
    EXPECT_EQ(directions, std::vector<float>({6.1e-17f, 1, 0, 6.1e-17f, 1, 0}));
    close();

    // Every profile: its code and where the items of its line go; a direction without its
    // third item points down; a material without a ratio takes the section's.
    struct Profile
    {
        const char* section;
        const char* line;
        int code;
        std::vector<double> d; // the first dimensions
    } const profiles[] = {
        {"BOX", "1,2,3,4,5,6", 2, {1, 2, 6, 4, 5, 3}},
        {"CIRC", "1", 5, {1}},
        {"HEX", "1,2", 10, {1, 1}},
        {"I", "1,2,3,4,5,6,7", 4, {3, 4, 2, 5, 6, 7}},
        {"L", "1,2,3,4", 3, {1, 2, 3, 4}},
        {"PIPE", "1,2", 6, {1, 2}},
        {"TRAPEZOID", "1,2,3", 9, {1, 3, 2}},
        {"ISECTION", "1,2,3,4,5,6,7", 4, {3, 4, 2, 5, 6, 7}},
    };
    for (const Profile& p : profiles) {
        SCOPED_TRACE(p.section);
        read(kBeams + "*Beam Section, elset=B, material=Alu, section=" + p.section + ", poisson=0.33\n" + p.line +
             "\n1., 0.\n");
        std::vector<double> expected(40, 0.0);
        // The profile's dimensions go at 0 and also at 20 onward; every other entry stays 0.
        for (std::size_t k = 0; k < p.d.size(); ++k)
            expected[k] = expected[20 + k] = p.d[k];
        EXPECT_EQ(ints(property(1), 81), std::vector<int>({p.code}));
        EXPECT_EQ(reals(property(1), 82), expected);
        // The direction line "1., 0." lacks a third item and gains -1.
        EXPECT_EQ(elemData(28, 1), std::vector<double>({1, 0, -1}));
        // Alu is not defined in the deck, yet it has a ratio of 0.33 after the read.
        EXPECT_EQ(reals(material("ALU"), 2), std::vector<double>({0.33}));
        close();
    }
    // Without POISSON a material keeps no ratio.
    read(kBeams + "*Beam Section, elset=B, material=Alu, section=CIRC\n1.\n0., 0., -1.\n");
    EXPECT_EQ(flag(material("ALU"), 2), 0);
}

TEST_F(AbaqusDeckSections, BeamSectionsThatAreNotBuilt)
{
    // RECT without its direction line, the THICK PIPE section, the unknown set, ARBITRARY with a
    // segment count of 500 but only one line, and a GENERAL section with a single line: each is
    // logged and none makes a property.
    read(kBeams + "*Beam Section, elset=B, material=Steel, section=RECT\n10., 25.\n"
                  "*Beam Section, elset=B, material=Steel, section=THICK PIPE\n1., 2.\n0., 0., -1.\n"
                  "*Beam Section, elset=Nope, material=Steel, section=RECT\n1., 2.\n0., 0., -1.\n"
                  "*Beam Section, elset=B, material=Steel, section=ARBITRARY\n500, 0., 0., 1., 0., 0.1\n"
                  "*Beam General Section, elset=B, section=GENERAL\n1., 2., 3., 4., 5.\n");
    EXPECT_EQ(log(), "-8 11 BEAMSECTION\n-7 12 BEAMSECTION SECTION=THICKPIPE\n-7 15 BEAMSECTION ELSET=NOPE\n"
                     "-8 19 BEAMSECTION\n-8 21 BEAMGENERALSECTION\n");
    EXPECT_EQ(property(1), nullptr);
    close();
    for (const auto& [params, missing] : std::vector<std::pair<std::string, std::string>>{
             {"*Beam Section, section=RECT, material=Steel", "ELSET"},
             {"*Beam Section, elset=B, material=Steel", "SECTION"},
             {"*Beam Section, elset=B, section=RECT", "MATERIAL"},
             {"*Beam General Section, section=GENERAL", "ELSET"}}) {
        SCOPED_TRACE(params);
        // The report's keyword depends on which of the two section keywords the case uses.
        const std::string keyword = params.find("General") != std::string::npos ? "BEAMGENERALSECTION" : "BEAMSECTION";
        expectRefused(kBeams + params + "\n1., 2.\n0., 0., -1.\n", SYS_ERROR_VALUE,
                      "keyword= " + keyword + ", parameter= " + missing);
    }
}

TEST_F(AbaqusDeckSections, ArbitraryAndGeneralBeamSections)
{
    // Three segments through four points, then the direction.
    read(kBeams + "*Beam Section, elset=B, material=Steel, section=ARBITRARY\n3, 0., 0., 1., 0., 0.1\n"
                  "1., 1., 0.2\n0., 1., 0.3\n0., 0., -1.\n");
    vis_EProp* beam = property(1);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(ints(beam, 81), std::vector<int>({23}));
    EXPECT_EQ(ints(beam, 118), std::vector<int>({3}));
    // The thicknesses 0.1, 0.2 and 0.3, then the points (0, 0), (1, 0), (1, 1) and (0, 1), are
    // each stored once per element end.
    EXPECT_EQ(reals(beam, 119), std::vector<double>({0.1, 0.2, 0.3, 0.1, 0.2, 0.3}));
    EXPECT_EQ(reals(beam, 120), std::vector<double>({0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}));
    close();

    // A general section: A, I11, I12, I22, J, (unused), warping; its material of E, G and the
    // expansion coefficient, with the section's density, of no name.
    read(kBeams + "*Beam General Section, elset=B, section=GENERAL, density=7.8\n1., 2., 3., 4., 5., 9., 6.\n"
                  "0., 1., 0.\n200., 80., 1.2E-5\n");
    beam = property(1);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(ints(beam, 81), std::vector<int>({0}));
    EXPECT_EQ(reals(beam, 14), std::vector<double>({1, 1}));
    EXPECT_EQ(reals(beam, 15), std::vector<double>({2, 2}));
    // The order differs from the deck's: value 16 gets I22 = 4 and value 17 gets I12 = 3.
    EXPECT_EQ(reals(beam, 16), std::vector<double>({4, 4})) << "I22";
    EXPECT_EQ(reals(beam, 17), std::vector<double>({3, 3})) << "I12";
    EXPECT_EQ(reals(beam, 18), std::vector<double>({5, 5}));
    EXPECT_EQ(reals(beam, 25), std::vector<double>({6, 6}));
    EXPECT_EQ(reals(beam, 19), std::vector<double>({1, 1}));
    EXPECT_EQ(reals(beam, 20), std::vector<double>({1, 1}));
    // The section gets a material of its own, found by the number in value 0.
    const int number = ints(beam, 0).at(0);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->mprops, number, &found);
    ASSERT_NE(found, nullptr);
    auto* own = static_cast<vis_MProp*>(found);
    EXPECT_EQ(reals(own, 1), std::vector<double>({200}));
    // The ratio follows from E and G as E/(2G) − 1 = 200/160 − 1 = 0.25.
    EXPECT_EQ(reals(own, 2), std::vector<double>({200.0 / 160.0 - 1.0}));
    EXPECT_EQ(reals(own, 4), std::vector<double>({1.2e-5}));
    EXPECT_EQ(reals(own, 0), std::vector<double>({7.8}));
    char text[VIS_NAME_SIZE] = "?";
    vis_MPropGetName(own, text);
    EXPECT_STREQ(text, "");
    close();

    // Tapered: distinct ends of a general section; the second line of a profile at both.
    read(kBeams + "*Beam General Section, elset=B, taper\n1., 2., 3., 4., 5.\n10., 20., 30., 40., 50.\n"
                  "0., 1., 0.\n*Beam General Section, elset=B, section=RECT, taper\n1., 2.\n3., 4.\n0., 1., 0.\n");
    EXPECT_EQ(reals(property(1), 14), std::vector<double>({1, 10}));
    EXPECT_EQ(reals(property(1), 18), std::vector<double>({5, 50}));
    EXPECT_EQ(flag(property(1), 25), 0) << "no warping";
    std::vector<double> d(40, 0.0);
    d[0] = d[20] = 3;
    d[1] = d[21] = 4;
    EXPECT_EQ(reals(property(2), 82), d);
}

TEST_F(AbaqusDeckSections, CentroidsAndShearCentersOfTheCurrentSection)
{
    // The first *Centroid comes before any section and changes no property. Section 1 is followed
    // by a centroid and then a shear centre; section 2 by a shear centre and then a centroid. The
    // shear centre (0.1, 0.2) moved by the centroid (0.5, -0.2) gives (0.6, 0.0) in both orders.
    read(kBeams + "*Centroid\n1., 1.\n*Beam Section, elset=B, material=Steel, section=CIRC\n1.\n0., 0., -1.\n"
                  "*Centroid, unused\n0.5, -0.2\n*Shear Center\n0.1, 0.2\n*Beam Section, elset=B, material=Steel, "
                  "section=CIRC\n1.\n0., 0., -1.\n*Shear Center\n0.1, 0.2\n*Centroid\n0.5, -0.2\n");
    // Only the UNUSED parameter is logged, so the centroid given before any section is dropped
    // without an entry.
    EXPECT_EQ(log(), "-6 15 CENTROID UNUSED\n");
    // Centroid first: the shear centre is given relative to it.
    EXPECT_EQ(reals(property(1), 23), std::vector<double>({0.5, 0.5}));
    EXPECT_EQ(reals(property(1), 24), std::vector<double>({-0.2, -0.2}));
    ExpectNear(reals(property(1), 21), {0.6, 0.6}, "x");
    ExpectNear(reals(property(1), 22), {0.0, 0.0}, "y");
    // Shear centre first: the centroid moves it.
    ExpectNear(reals(property(2), 21), {0.6, 0.6}, "x");
    ExpectNear(reals(property(2), 22), {0.0, 0.0}, "y");
    close();
    // A *Centroid with no data line before the next keyword refuses the deck.
    expectRefused(kBeams + "*Beam Section, elset=B, material=Steel, section=CIRC\n1.\n0., 0., -1.\n*Centroid\n*Step\n",
                  SYS_ERROR_OPERATION, "Data line missing, keyword= CENTROID");
}

TEST_F(AbaqusDeckSections, CohesiveSectionsAndGaps)
{
    // Both element lines name an ELSET, giving groups 1 and 2; the COH3D8 element is in C and the
    // GAPUNI element in G.
    const std::string mesh = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0., 0., 1.\n"
                             "6, 1., 0., 1.\n7, 1., 1., 1.\n8, 0., 1., 1.\n*ELEMENT, TYPE=COH3D8, ELSET=C\n"
                             "1, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT, TYPE=GAPUNI, ELSET=G\n2, 1, 5\n";
    // The cohesive section makes no property. Its stack direction 3 sets association -23, matching
    // the -22 that a shell's stack direction 2 gives. The gap on C is ignored, and the gap on G
    // becomes property 3.
    read(mesh + "*Cohesive Section, elset=C, stack direction=3, material=Glue, response=traction separation\n"
                "*Gap, elset=C\n1.\n*Gap, elset=G, unused\n0.05, 1., 0., 0.\n");
    EXPECT_EQ(log(), "-6 17 GAP UNUSED\n");
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CSYS), -23);
    EXPECT_EQ(propertyOf(1), 1) << "no property of a cohesive section; a gap section of solids is ignored";
    vis_EProp* gap = property(3);
    ASSERT_NE(gap, nullptr);
    int eclass = 0;
    vis_EPropGetClass(gap, &eclass);
    EXPECT_EQ(eclass, 7);
    // Value 34 holds the first item of the gap's line, 0.05.
    EXPECT_EQ(reals(gap, 34), std::vector<double>({0.05}));
    EXPECT_EQ(propertyOf(2), 3);
    EXPECT_EQ(m_fil->cursection, gap);
    close();
    // A cohesive section with an orientation sets associations 13, 14 and the system association,
    // as an oriented shell does.
    read(mesh + "*Orientation, name=Ori\n0.,1.,0., -1.,0.,0.\n*Cohesive Section, elset=C, orientation=Ori\n");
    EXPECT_EQ(elemAssoc(1, 13), systemNumber("ORI"));
    EXPECT_EQ(elemAssoc(1, 14), 1);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CSYS), systemNumber("ORI"));
    EXPECT_EQ(m_fil->hasorient, 1);
    close();
    // An unknown set refuses a *Gap, but is only logged for a *Cohesive Section.
    expectRefused(mesh + "*Gap, elset=Nope\n1.\n", SYS_ERROR_VALUE, "Set not found, keyword= GAP, set= NOPE");
    read(mesh + "*Cohesive Section, elset=Nope\n");
    EXPECT_EQ(log(), "-7 14 COHESIVESECTION ELSET=NOPE\n");
}

// An element outside every section keeps the group of its *ELEMENT line: its property
// number is no section's.
TEST_F(AbaqusDeckSections, SectionsAreNumberedAfterTheGroupsOfElementLines)
{
    // Each element line names an ELSET, giving groups 1 (RIGID) and 2 (SHELLS); the one section is
    // then property 3.
    read("*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n*ELEMENT, TYPE=R3D4, ELSET=RIGID\n"
         "1, 1, 2, 3, 4\n*ELEMENT, TYPE=S4R, ELSET=SHELLS\n2, 1, 2, 3, 4\n*Shell Section, elset=Shells, material=M\n"
         "1.\n");
    EXPECT_EQ(propertyOf(1), 1);
    EXPECT_EQ(property(1), nullptr) << "the rigid elements' group holds no section";
    EXPECT_EQ(propertyOf(2), 3);
    ASSERT_NE(property(3), nullptr);
    EXPECT_EQ(name(property(3)), "SHELLSECTION ELSET_SHELLS");
    // Three kit parts: the rigid set, the shell set (no element left in it), the section.
    EXPECT_EQ(values<int>("PARTID.E"), std::vector<int>({1, 3}));
}

} // namespace

} // namespace abaqus_deck_section_test
