// Deck parameters through the calculator, the named objects that keywords find or create
// (coordinate systems, materials, curves), *AMPLITUDE, section property names and the
// material orientation of elements from their local nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace abaqus_deck_named_test {

namespace {

using AbaqusDeckNamed = AbaqusDeckLibTest;

// Two nodes and one bar in set E, the base of the named-object decks.
const std::string kBase = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n*ELEMENT, TYPE=T3D2, ELSET=E\n1, 1, 2\n";

// The points of a curve: abscissa and value pairs.
std::vector<double> Points(vis_TCurve* curve)
{
    // Points run from 1 to n, and each adds its abscissa then its value; a curve of no points
    // gives an empty vector.
    int n = 0;
    vis_TCurveNumPts(curve, &n);
    std::vector<double> out;
    for (int p = 1; p <= n; ++p) {
        double x = 0, y = 0;
        vis_TCurveIndepdv(curve, 1, &p, &x);
        vis_TCurveDepdv(curve, 1, &p, &y);
        out.push_back(x);
        out.push_back(y);
    }
    return out;
}

// Each parameter is evaluated from those defined above it: h = 2 * 3 = 6 with the comment after #
// dropped, and n = 4. x becomes 1 + 1 = 2. SIN as a name beside sin(0.) gives y = 1 + 0 + 1 = 2
// across the backslash line, and r = 2 * 2 = 4.
TEST_F(AbaqusDeckNamed, ParametersAreDefinedByExpressionsOverEarlierOnes)
{
    read("*Parameter, Unknown\nw = 2.0\nh = w * 3   # the height\n\nname = \"plate\"\nNS = 'TOP'\n"
         "n = 2 + 2\nx = 1\nx = x + 1\nSIN = 1\ny = SIN + sin(0.) + \\\n  1\nr = 2 * sqrt(4)\n"
         "*Node, nset=<NS>\n1, <h>, <w>, <y>\n<n>, 0., 0., 0.\n<x>, <r>, 0., 0.\n*Element, type=T3D2\n1, 1, 4\n");
    EXPECT_EQ(log(), "-6 1 PARAMETER UNKNOWN\n");
    EXPECT_EQ(node(1), (std::vector<double>{6.0, 2.0, 2.0}));
    EXPECT_EQ(node(4), (std::vector<double>{0, 0, 0})) << "n = 4";
    EXPECT_EQ(node(2), (std::vector<double>{4.0, 0, 0})) << "x redefined from its own value; 2 * sqrt(4)";
    // Set TOP keeps nodes in the order of their lines: 1, then <n> = 4, then <x> = 2.
    EXPECT_EQ(nset("TOP"), (std::vector<int>{1, 4, 2}));
}

TEST_F(AbaqusDeckNamed, ValuesThatCannotBeKnownEndTheRead)
{
    // Reports end with the deck path, the line and the card image.
    const std::string at = "-|0|filename:" + m_dir + "/deck.inp, line:";
    struct Case
    {
        std::string deck;
        std::string reports;
    };
    const std::vector<Case> cases = {
        // A reference to no parameter would read as 0: refused on a data line and on a keyword line.
        {kBase + "*NODE\n3, <W>, 0., 0.\n",
         "vdm_ABAFilOpen|1|Improper value, keyword= NODE\n" + at + "7\n-|0|card image:3, <W>, 0., 0.\n"},
        {"*Parameter\nw = 1\n" + kBase + "*NSET, NSET=<w>\n1\n",
         "vdm_ABAFilOpen|1|Improper value, keyword= NSET\n" + at + "8\n-|0|card image:*NSET, NSET=<w>\n"},
        // Expressions without a value, and lines that are no definition.
        {"*Parameter\nw = 1 / 0\n" + kBase, "vsy_CalcTerm|7|Illegal operation\nvdm_ABAFilOpen|1|Improper value, keyword= "
                                             "PARAMETER\n" + at + "2\n-|0|card image:w = 1 / 0\n"},
        {"*Parameter\nw 2\n" + kBase,
         "vdm_ABAFilOpen|1|Improper value, keyword= PARAMETER\n" + at + "2\n-|0|card image:w 2\n"},
        {"*Parameter\nw = 1..5\n" + kBase,
         "vdm_ABAFilOpen|1|Improper value, keyword= PARAMETER\n" + at + "2\n-|0|card image:w = 1..5\n"},
        // A text longer than a parameter holds is not cut.
        {"*Parameter\nw = '" + std::string(200, 'x') + "'\nv = w + w\n" + kBase,
         "vdm_ABAFilOpen|1|Improper value, keyword= PARAMETER\n" + at + "3\n-|0|card image:v = w + w\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.substr(0, 60));
        EXPECT_EQ(open(c.deck), SYS_ERROR_VALUE);
        EXPECT_EQ(takeReports(), c.reports);
        close();
    }
}

// Each *Amplitude becomes a curve under its name, read inline or from its input file, and the
// curves are numbered.
TEST_F(AbaqusDeckNamed, AmplitudesAreCurvesOfTheirName)
{
    write("amp.txt", "0., 0.\n1., 2.\n");
    // <T> gives 4, so the second line supplies the point (4, 0.5).
    read(kBase + "*Parameter\nT = 4.\n*Amplitude, name=Ramp\n0., 0., 1., 1.\n2., 1., <T>, 0.5\n"
                 "*Amplitude, name=Smooth, definition=SMOOTH STEP\n0., 0., 1., 1.\n"
                 "*Amplitude, name=Table, definition=TABULAR, input=amp.txt, time=STEP\n");
    // SMOOTH STEP is logged at its keyword line and leaves only (0, 1); the TIME parameter is
    // logged as unused.
    EXPECT_EQ(log(), "-7 11 AMPLITUDE DEFINITION=SMOOTHSTEP\n-6 13 AMPLITUDE TIME\n");
    const int ramp = vdm_ABAFil_Amplitude(m_fil, "RAMP");
    ASSERT_GT(ramp, 0);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->tcurves, ramp, &found);
    ASSERT_NE(found, nullptr);
    auto* curve = static_cast<vis_TCurve*>(found);
    EXPECT_EQ(Points(curve), (std::vector<double>{0, 0, 1, 1, 2, 1, 4, 0.5})) << "two points a line of four values";
    char name[81];
    vis_TCurveGetName(curve, name);
    EXPECT_STREQ(name, "RAMP");
    vsy_HashTableLookup(m_fil->tcurves, vdm_ABAFil_Amplitude(m_fil, "SMOOTH"), &found);
    EXPECT_EQ(Points(static_cast<vis_TCurve*>(found)), (std::vector<double>{0, 1})) << "the constant 1";
    vsy_HashTableLookup(m_fil->tcurves, vdm_ABAFil_Amplitude(m_fil, "TABLE"), &found);
    EXPECT_EQ(Points(static_cast<vis_TCurve*>(found)), (std::vector<double>{0, 0, 1, 2})) << "read from its file";
    std::vector<int> ids = values<int>("FUNC.ID.T");
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    // Another kind of curve of the same name is another curve; a name no amplitude has.
    int number = 0;
    // Asking for RAMP as a TABLE curve creates a new curve, number 4.
    ASSERT_NE(vdm_ABAFil_Curve(m_fil, "RAMP", "TABLE", &number), nullptr);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(vdm_ABAFil_Amplitude(m_fil, "NOPE"), 0);
    EXPECT_EQ(vsy_ObjectErrorB(m_fil), SYS_ERROR_VALUE);
    ASSERT_GE(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail, "Amplitude not found, keyword= AMPLITUDE, set= NOPE");
    clearReports();
    close();

    // A missing input file ends the open with a file error naming the file.
    EXPECT_EQ(open(kBase + "*Amplitude, name=A, input=missing.txt\n"), SYS_ERROR_FILE);
    ASSERT_GE(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail, "Improper file, filename= missing.txt");
    clearReports();
    close();
    // An *Amplitude with no data line before *Step is refused with an operation error.
    EXPECT_EQ(open(kBase + "*Amplitude, name=A\n*Step\n"), SYS_ERROR_OPERATION);
    ASSERT_GE(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail, "Data line missing, keyword= AMPLITUDE");
    clearReports();
}

// Named materials and coordinate systems are numbered by first request and return the same object
// on each later one, whatever the case of the name.
TEST_F(AbaqusDeckNamed, NamedObjectsAreFoundOrCreatedOnce)
{
    read(kBase);
    int a = 0, b = 0, c = 0;
    vis_MProp* steel = vdm_ABAFil_Material(m_fil, "STEEL", &a);
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(vdm_ABAFil_Material(m_fil, "Steel", &b), steel) << "names ignore case";
    EXPECT_EQ(vdm_ABAFil_Material(m_fil, "ALU", &c), vdm_ABAFil_Material(m_fil, "ALU", &c));
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 1, 2}));
    char name[81];
    vis_MPropGetName(steel, name);
    EXPECT_STREQ(name, "STEEL");
    ASSERT_NE(vdm_ABAFil_CoordSys(m_fil, "ORI", &a), nullptr);
    EXPECT_EQ(vdm_ABAFil_CoordSys(m_fil, "ORI", &b), vdm_ABAFil_CoordSys(m_fil, "ori", &c));
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 1, 1}));
    // Curves of tables: numbered after the named ones.
    vdm_ABAFil_Curve(m_fil, "AMP", "AMPLITUDE", &a);
    const double x[3] = {20, 0, 100}, y[6] = {2, 20, 1, 10, 3, 30};
    // The table curve takes 2 values at each of 3 abscissas, given unsorted. Sorted, the points
    // are 0 -> (1, 10), 20 -> (2, 20) and 100 -> (3, 30), so the curve at 10 is (1.5, 15).
    b = vdm_ABAFil_TableCurve(m_fil, 2, 3, x, y);
    EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({1, 2}));
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->tcurves, b, &found);
    ASSERT_NE(found, nullptr);
    double at10[2];
    const double ten = 10;
    vis_TCurveEvaldv(static_cast<vis_TCurve*>(found), 1, &ten, at10);
    EXPECT_EQ(std::vector<double>(at10, at10 + 2), (std::vector<double>{1.5, 15})) << "sorted by abscissa";
    // Section properties are named after their keyword and set.
    vis_EProp* section = vis_EPropBegin();
    // The property is named "keyword ELSET_set" and takes the given number as its id.
    vdm_ABAFil_SetPropName(section, "SOLIDSECTION", "PLATE", 7);
    vis_EPropGetName(section, name);
    EXPECT_STREQ(name, "SOLIDSECTION ELSET_PLATE");
    vis_EPropGetId(section, &a);
    EXPECT_EQ(a, 7);
    vdm_ABAFil_SetPropName(section, "SHELLSECTION", std::string(100, 'S').c_str(), 0);
    vis_EPropGetName(section, name);
    // A set name of 100 characters is cut so the name holds 19 + 61 = 80 characters, within the
    // 81-character buffer.
    EXPECT_EQ(std::string(name), "SHELLSECTION ELSET_" + std::string(61, 'S'));
    vis_EPropGetId(section, &a);
    EXPECT_EQ(a, 7) << "number 0 keeps the id";
    vis_EPropEnd(section);
}

// The first edge of an S4 runs from its local node 1 to node 2; C3D8's from 1 to 2 as well.
TEST_F(AbaqusDeckNamed, MaterialOrientationFromLocalNodes)
{
    // Element 2 lists the same corners in the order 2, 1, 4, 3, so its first edge runs the
    // opposite way to element 1's.
    read("*NODE\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n"
         "*ELEMENT, TYPE=S4R, ELSET=SHELL\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=S4R, ELSET=BACK\n2, 2, 1, 4, 3\n");
    auto* shell = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "SHELL"));
    auto* back = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "BACK"));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(vdm_ABAFil_NodeOrient(m_fil, shell, 2, 3, 3, 0.0), -9) << "along the first edge: nothing stored";
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->elemdat, 29, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(m_fil->hasorient, 0);
    // Along the edge from node 1 to node 4 (not the first): stored as it is.
    EXPECT_EQ(vdm_ABAFil_NodeOrient(m_fil, shell, 4, 2, 3, 0.0), -4);
    vsy_HashTableLookup(m_fil->elemdat, 29, &found);
    ASSERT_NE(found, nullptr);
    auto* data = static_cast<vis_ElemDat*>(found);
    double v[3];
    vis_ElemDatDatadv(data, 1, 1, v);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{0, 3, 0}));
    EXPECT_EQ(m_fil->hasorient, 1);
    // Along the first edge turned by 30 degrees about z: the unit direction turned.
    EXPECT_EQ(vdm_ABAFil_NodeOrient(m_fil, shell, 2, 3, 3, 30.0), -4);
    vis_ElemDatDatadv(data, 1, 1, v);
    EXPECT_NEAR(v[0], std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(v[1], 0.5, 1e-15);
    EXPECT_EQ(v[2], 0.0);
    // About x by 90 degrees.
    EXPECT_EQ(vdm_ABAFil_NodeOrient(m_fil, back, 2, 3, 1, 90.0), -4);
    vis_ElemDatDatadv(data, 2, 1, v);
    EXPECT_NEAR(v[0], -1, 1e-15);
    EXPECT_NEAR(v[1], 0, 1e-15);
    EXPECT_NEAR(v[2], 0, 1e-15);
}

} // namespace

} // namespace abaqus_deck_named_test
