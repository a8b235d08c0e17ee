// The node keywords of a deck: node lines in rectangular, cylindrical and spherical
// coordinates and through the *SYSTEM frame, *NCOPY by shift and reflection, *NFILL with
// and without bias, *NGEN along lines, parabolas and circles, *NMAP and *NSET with its
// generations, element sets and set names; lines that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"

namespace abaqus_deck_node_test {

namespace {

using AbaqusDeckNodes = AbaqusDeckLibTest;

// A truss, so that every deck has an element.
const std::string kElement = "*ELEMENT, TYPE=T3D2\n900, 1, 2\n";

::testing::AssertionResult Near(const std::vector<double>& got, const std::vector<double>& expected)
{
    // A size mismatch means node() returned nothing, which it does for an id the deck never
    // defined; the check of node 13 relies on that.
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << "no such node";
    // Only the first three entries are compared, and the tolerance grows with the expected value:
    // for an expected 4, a difference up to 5e-6 passes.
    for (std::size_t k = 0; k < 3; ++k)
        if (std::fabs(got[k] - expected[k]) > 1e-6 * (1.0 + std::fabs(expected[k]))) // single precision
            return ::testing::AssertionFailure()
                   << "(" << got[0] << ", " << got[1] << ", " << got[2] << ") is not (" << expected[0] << ", "
                   << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(AbaqusDeckNodes, NodeLinesInTheirSystems)
{
    // Node 2 gives only x. SYSTEM=C reads a radius, an angle in degrees and z, SYSTEM=S reads a
    // radius and two angles, and the unknown SYSTEM=X drops its node line.
    read("*NODE, NSET=ALL\n1, 1., 2., 3.\n2, 4.\n*NODE, SYSTEM=C\n10, 2., 90., 5.\n"
         "*NODE, SYSTEM=S\n11, 2., 90., 0.\n12, 2., 0., 90.\n*NODE, SYSTEM=X\n13, 1., 1., 1.\n"
         "*SYSTEM\n1., 2., 3., 1., 3., 3.\n*NODE\n20, 1., 0., 0.\n21, 0., 1., 0.\n"
         "*NODE, SYSTEM=C\n22, 1., 90., 1.\n*SYSTEM\n*NODE\n23, 1., 0., 0.\n" +
         kElement);
    EXPECT_TRUE(Near(node(1), {1, 2, 3}));
    EXPECT_TRUE(Near(node(2), {4, 0, 0})) << "missing coordinates are 0";
    // Radius 2 at 90 degrees lands on the y axis, and z 5 is kept.
    EXPECT_TRUE(Near(node(10), {0, 2, 5}));
    EXPECT_TRUE(Near(node(11), {0, 2, 0}));
    // With the second angle at 90, the radius 2 points along z instead.
    EXPECT_TRUE(Near(node(12), {0, 0, 2}));
    EXPECT_TRUE(node(13).empty());
    // The log names the ninth line of the deck, where *NODE, SYSTEM=X stands.
    EXPECT_EQ(log(), "-7 9 NODE SYSTEM=X\n");
    // *SYSTEM: origin (1, 2, 3), x towards (1, 3, 3), y (without a second line) a quarter
    // turn further in the global x-y plane; node lines of any system go through it.
    EXPECT_TRUE(Near(node(20), {1, 3, 3}));
    // The frame's x axis is global y and its y axis is global -x, so local (0, 1, 0) is the origin
    // (1, 2, 3) plus (-1, 0, 0).
    EXPECT_TRUE(Near(node(21), {0, 2, 3}));
    // Cylindrical (1, 90, 1) is local (0, 1, 1), which the frame turns to (-1, 0, 1) and adds to
    // the origin.
    EXPECT_TRUE(Near(node(22), {0, 2, 4}));
    EXPECT_TRUE(Near(node(23), {1, 0, 0})) << "a *SYSTEM without lines switches the frame off";
    // Only the block that carries NSET=ALL feeds the set, so the later nodes stay out.
    EXPECT_EQ(nset("ALL"), (std::vector<int>{1, 2}));
    close();
    // The point for x coincides with the origin, so the frame has no direction and the open fails.
    EXPECT_EQ(open("*SYSTEM\n0., 0., 0., 0., 0., 0.\n" + kElement), SYS_ERROR_VALUE);
    EXPECT_EQ(reports().front().detail, "Improper value, keyword= SYSTEM");
    clearReports();
}

TEST_F(AbaqusDeckNodes, LinesThatCannotBeReadAreLoggedAndPassedOver)
{
    // The third to fifth deck lines hold two ids without a comma, a letter, and id 0. The empty
    // sixth line is passed over without a log entry, and node 4 is still read after it.
    read("*NODE\n1, 0., 0., 0.\n2 3, 1., 0.\nX, 1., 1.\n0, 5., 5.\n\n4, 2., 0., 0.\n*ELEMENT, TYPE=T3D2\n1, 1, 4\n");
    EXPECT_EQ(numNodes(), 2);
    EXPECT_TRUE(Near(node(4), {2, 0, 0}));
    EXPECT_EQ(log(), "-8 3 NODE\n-8 4 NODE\n-8 5 NODE\n");
}

TEST_F(AbaqusDeckNodes, NcopyShiftsTurnsAndReflects)
{
    // MULTIPLE=2 numbers the k-th copy by k times 100 and shifts it k times. The zero shift of the
    // 1000 block is followed by a rotation line of two axis points and an angle.
    read("*NODE\n1, 1., 0., 0.\n2, 2., 0., 2.\n*NSET, NSET=A\n1, 2\n" + kElement +
         "*NCOPY, OLD SET=A, CHANGE NUMBER=100, SHIFT, MULTIPLE=2, NEW SET=B\n1., 0., 0.\n"
         "*NCOPY, OLD SET=A, CHANGE NUMBER=1000, SHIFT\n0., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n"
         "*NCOPY, OLD SET=A, CHANGE NUMBER=2000, REFLECT=POINT\n0., 0., 1.\n"
         "*NCOPY, OLD SET=A, CHANGE NUMBER=3000, REFLECT=LINE\n0., 0., 0., 0., 0., 1.\n"
         "*NCOPY, OLD SET=A, CHANGE NUMBER=4000, REFLECT=MIRROR\n0., 0., 0., 1., 0., 0.\n0., 1., 0.\n"
         "*NCOPY, OLD SET=A, CHANGE NUMBER=5000, REFLECT=SIDEWAYS\n0., 0., 0.\n");
    EXPECT_TRUE(Near(node(101), {2, 0, 0}));
    EXPECT_TRUE(Near(node(102), {3, 0, 2}));
    // The second copy of node 1 is shifted twice: (1, 0, 0) plus 2 times (1, 0, 0).
    EXPECT_TRUE(Near(node(201), {3, 0, 0}));
    EXPECT_TRUE(Near(node(202), {4, 0, 2}));
    EXPECT_EQ(nset("B"), (std::vector<int>{101, 102, 201, 202}));
    EXPECT_TRUE(Near(node(1001), {0, 1, 0})) << "a quarter turn about the z axis";
    EXPECT_TRUE(Near(node(1002), {0, 2, 2}));
    // A point reflection maps p to 2c minus p: (0, 0, 2) minus (1, 0, 0).
    EXPECT_TRUE(Near(node(2001), {-1, 0, 2})) << "through the point (0, 0, 1)";
    EXPECT_TRUE(Near(node(2002), {-2, 0, 0}));
    EXPECT_TRUE(Near(node(3002), {-2, 0, 2})) << "through the z axis";
    // The three points span the x-y plane, so only z changes sign.
    EXPECT_TRUE(Near(node(4002), {2, 0, -2})) << "in the x-y plane";
    EXPECT_EQ(nodeIndex(5001), 0);
    // An unknown REFLECT value makes no copies and logs the keyword's line, the twentieth of the
    // deck.
    EXPECT_EQ(log(), "-7 20 NCOPY REFLECT=SIDEWAYS\n");
}

TEST_F(AbaqusDeckNodes, NfillSpacesNodesEvenlyOrByBias)
{
    // Both ends are one-node sets. The last *NFILL names a set NONE that the deck lacks; it is
    // reported but does not fail the open.
    EXPECT_EQ(open("*NODE\n1, 0., 0., 0.\n5, 4., 0., 0.\n*NSET, NSET=A\n1\n*NSET, NSET=B\n5\n"
         "*ELEMENT, TYPE=T3D2\n900, 1, 5\n"
         "*NFILL, NSET=F\nA, B, 4, 1\n"
         "*NFILL, BIAS=0.5\nA, B, 4, 10\n"
         "*NFILL, BIAS=0.5, TWO STEP\nA, B, 4, 100\n"
         "*NFILL\nA, NONE, 4, 1000\n"), 0);
    EXPECT_TRUE(Near(node(2), {1, 0, 0}));
    EXPECT_TRUE(Near(node(3), {2, 0, 0}));
    EXPECT_TRUE(Near(node(4), {3, 0, 0}));
    EXPECT_EQ(nset("F"), (std::vector<int>{1, 2, 3, 4, 5}));
    // Steps 1, 2, 4, 8 fifteenths of the distance; two-step: 1, 1, 2, 2 sixths.
    EXPECT_TRUE(Near(node(11), {4.0 / 15, 0, 0}));
    EXPECT_TRUE(Near(node(21), {12.0 / 15, 0, 0}));
    EXPECT_TRUE(Near(node(31), {28.0 / 15, 0, 0}));
    // The two-step partial sums of 1, 2 and 4 sixths, times 4, give 4/6, 8/6 and 16/6.
    EXPECT_TRUE(Near(node(101), {4.0 / 6, 0, 0}));
    EXPECT_TRUE(Near(node(201), {8.0 / 6, 0, 0}));
    EXPECT_TRUE(Near(node(301), {16.0 / 6, 0, 0}));
    // The failed fill leaves node 1001 undefined, and the report carries its card image from the
    // seventeenth deck line.
    EXPECT_EQ(nodeIndex(1001), 0);
    EXPECT_EQ(takeReports(),
              "-|0|filename:" + m_dir + "/deck.inp, line:17\n-|0|card image:A, NONE, 4, 1000\n");
}

TEST_F(AbaqusDeckNodes, NgenAlongLinesParabolasAndCircles)
{
    // LINE=C gives centre node 0, then a centre point and a second axis point along z. LINE=P
    // takes node 30 as a point on the parabola. Node 45 of LINE=S is never defined.
    EXPECT_EQ(open("*NODE\n1, 0., 0., 0.\n5, 4., 0., 0.\n10, 1., 0., 0.\n14, 1., 0., 0.\n20, 0., 0., 0.\n24, 4., 0., 0.\n"
         "30, 2., 1., 0.\n" + kElement +
         "*NGEN, NSET=G\n1, 5, 1\n"
         "*NGEN, LINE=C\n10, 14, 1, 0, 0., 0., 0., 0., 0., 1.\n"
         "*NGEN, LINE=P\n20, 24, 1, 30\n"
         "*NGEN, LINE=S\n5, 45, 20\n"
         "*NGEN, LINE=Q\n1, 3\n"), 0);
    EXPECT_TRUE(Near(node(2), {1, 0, 0}));
    EXPECT_TRUE(Near(node(4), {3, 0, 0}));
    EXPECT_EQ(nset("G"), (std::vector<int>{1, 2, 3, 4, 5}));
    // Start and end both sit at (1, 0, 0), so the three inner nodes fall at quarter turns about z.
    EXPECT_TRUE(Near(node(11), {0, 1, 0})) << "the same start and end angle: a full circle";
    EXPECT_TRUE(Near(node(12), {-1, 0, 0}));
    EXPECT_TRUE(Near(node(13), {0, -1, 0}));
    // The parabola through (0, 0, 0), (2, 1, 0) and (4, 0, 0) is y = x(4 - x)/4, which is 0.75 at
    // x = 1.
    EXPECT_TRUE(Near(node(21), {1, 0.75, 0}));
    EXPECT_TRUE(Near(node(22), {2, 1, 0}));
    EXPECT_TRUE(Near(node(23), {3, 0.75, 0}));
    // Node 25 lies halfway from node 5 at (4, 0, 0) toward node 45 at the origin.
    EXPECT_TRUE(Near(node(25), {2, 0, 0})) << "between node 5 and node 45, a node at the origin";
    EXPECT_EQ(log(), "-7 19 NGEN LINE=Q\n");
    EXPECT_EQ(takeReports(),
              "vdm_ABAFil_ReadInput|0|1 node(s) referenced but not defined, placed at the origin, first node= 45\n");
}

TEST_F(AbaqusDeckNodes, NmapMapsTheCoordinatesOfASet)
{
    // Each set holds one node, so each *NMAP moves only its own node. For set S, the third data
    // line holds the scale factors.
    read("*NODE, NSET=R\n1, 1., 2., 3.\n*NODE, NSET=C\n2, 2., 90., 5.\n*NODE, NSET=D\n3, 1.4142135623730951, 0., 1.\n"
         "*NODE, NSET=S\n4, 1., 1., 1.\n" +
         kElement +
         "*NMAP, NSET=R, TYPE=RECTANGULAR\n10., 0., 0.\n"
         "*NMAP, NSET=C, TYPE=CYLINDRICAL\n0., 0., 0., 0., 0., 1.\n1., 0., 0.\n"
         "*NMAP, NSET=D, TYPE=DIAMOND\n0., 0., 0., 1., 1., 0.\n0., 1., 0., 0., 0., 3.\n"
         "*NMAP, NSET=S, TYPE=RECTANGULAR\n0., 0., 0., 1., 0., 0.\n0., 1., 0.\n2., 0., 3.\n"
         "*NMAP, NSET=S, TYPE=HYPERBOLIC\n");
    // A single data line only shifts by its origin: (1, 2, 3) plus (10, 0, 0).
    EXPECT_TRUE(Near(node(1), {11, 2, 3}));
    EXPECT_TRUE(Near(node(2), {0, 2, 5}));
    // Node 3, at distance √2 along x, ends at (1, 1, 1), 45 degrees about z from where it started.
    EXPECT_TRUE(Near(node(3), {1, 1, 1}));
    EXPECT_TRUE(Near(node(4), {2, 1, 3})) << "scaled by 2, 1 (for 0) and 3";
    // The unknown map type moves nothing and is logged with its line, the twenty-third of the
    // deck.
    EXPECT_EQ(log(), "-7 23 NMAP TYPE=HYPERBOLIC\n");
}

TEST_F(AbaqusDeckNodes, NsetGenerationsElementSetsAndNames)
{
    // GENERATE reads first, last and step, and UNSORTED keeps order and duplicates. Set names
    // match regardless of case, so g finds G, while NOWHERE names no set.
    EXPECT_EQ(open("*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 2., 0., 0.\n5, 4., 0., 0.\n"
                   "*ELEMENT, TYPE=T3D2, ELSET=EL\n1, 3, 2\n2, 2, 1\n"
                   "*NSET, NSET=G, GENERATE\n1, 9, 2\n"
                   "*NSET, NSET=E, ELSET=EL\n"
                   "*NSET, NSET=U, UNSORTED\n5, 1, 5\n"
                   "*NSET, NSET=J\nU, 2,\ng\n"
                   "*NSET, NSET=K, ELSET=EL, UNSORTED\n5\n"
                   "*NSET, NSET=L\n1, NOWHERE, 2\n"),
              0);
    EXPECT_EQ(nset("G"), (std::vector<int>{1, 3, 5, 7, 9}));
    // GENERATE creates nodes 7 and 9 at the origin, and the final report counts these two with 7
    // first.
    EXPECT_TRUE(Near(node(7), {0, 0, 0})) << "a node the set names before any node line";
    EXPECT_EQ(nset("E"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(nset("U"), (std::vector<int>{5, 1, 5}));
    // J merges U, node 2 and G into one sorted list, without the duplicate 5.
    EXPECT_EQ(nset("J"), (std::vector<int>{1, 2, 3, 5, 7, 9}));
    EXPECT_EQ(nset("K"), (std::vector<int>{1, 2, 3, 5})) << "with ELSET the set is sorted all the same";
    // Node 2 after the unknown name is not added, and the twentieth deck line is reported.
    EXPECT_EQ(nset("L"), (std::vector<int>{1}));
    EXPECT_EQ(takeReports(),
              "-|0|filename:" + m_dir + "/deck.inp, line:20\n-|0|card image:1, NOWHERE, 2\n"
              "vdm_ABAFil_ReadInput|0|2 node(s) referenced but not defined, placed at the origin, first node= 7\n");
}

} // namespace

} // namespace abaqus_deck_node_test
