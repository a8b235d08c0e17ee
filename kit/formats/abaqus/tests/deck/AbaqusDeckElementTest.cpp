// The element keywords of a deck: type names by prefix, element lines continued over lines,
// forward references, the associations an element carries, connectors to ground, Lagrange
// elements without their centre node, redefinitions; *ELCOPY, *ELGEN and *ELSET with their
// sets, and generations that no deck of the file's size could need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"

namespace abaqus_deck_element_test {

namespace {

using AbaqusDeckElements = AbaqusDeckLibTest;

// Node lines for the ids first..last at x = id.
std::string Nodes(int first, int last)
{
    // Builds one *NODE block in which each node's x equals its id written as a real, so Nodes(3,
    // 4) gives "3, 3." and "4, 4." after the keyword line; when first > last only the keyword line
    // remains.
    std::string out = "*NODE\n";
    for (int id = first; id <= last; ++id)
        out += std::to_string(id) + ", " + std::to_string(id) + ".\n";
    return out;
}

// Ids from first up to last in steps of step, so Range(1, 10, 3) is {1, 4, 7, 10}; step must be
// positive or the loop does not end.
std::vector<int> Range(int first, int last, int step = 1)
{
    std::vector<int> out;
    for (int v = first; v <= last; v += step)
        out.push_back(v);
    return out;
}

// Takes its argument by value and returns the sorted copy, so node lists can be compared whatever
// order the reader stores them in.
std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Each case pairs a type name with the table row its prefix lookup must land on; for example,
// C3D8R, C3D8I and C3D8H all resolve to the C3D8 row.
TEST_F(AbaqusDeckElements, TypesAreFoundByPrefixInTableOrder)
{
    const struct
    {
        const char* name;
        const char* row; // null: none
    } cases[] = {
        {"C3D8R", "C3D8"}, {"C3D8I", "C3D8"}, {"C3D8H", "C3D8"}, {"S4R5", "S4"},     {"S8R5", "S8R"},
        {"CPEG4", "CPEG4"}, {"CPE4", "CPE4"}, {"C3D15V", "C3D15V"}, {"C3D15", "C3D15"}, {"B31H", "B31"},
        {"CONN3D2", "CONN3D"}, {"QQQ", nullptr}, {"U1", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = vdm_ABAFil_ElemType(m_fil, c.name);
        // A null row means the lookup must return -1; the empty name is one of these.
        if (!c.row) {
            EXPECT_EQ(index, -1);
            continue;
        }
        // ASSERT ends this case before a negative index could reach vdm_ABAElemTypeGetRow.
        ASSERT_GE(index, 0);
        EXPECT_STREQ(vdm_ABAElemTypeGetRow(index)->name, c.row);
    }
    // Unknown types and types beginning with "Z" are logged and define nothing.
    read(Nodes(1, 2) + "*ELEMENT, TYPE=ZFOO\n1, 1, 2\n*ELEMENT, TYPE=QQQ\n2, 1, 2\n*ELEMENT, TYPE=T3D2\n3, 1, 2\n");
    EXPECT_EQ(log(), "-7 4 ELEMENT TYPE=ZFOO\n-7 6 ELEMENT TYPE=QQQ\n");
    // Only element 3, of type T3D2, is defined; the data lines under the two refused keywords are
    // dropped with them.
    EXPECT_EQ(numElems(), 1);
}

TEST_F(AbaqusDeckElements, ElementLinesContinueWhileTheyEndWithAComma)
{
    read(Nodes(1, 20) +
         "*ELEMENT, TYPE=C3D20\n"
         "1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n11, 12, 13, 14, 15,\n16, 17, 18, 19, 20\n"
         "2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n16, 17, 18, 19, 20\n"
         "*ELEMENT, TYPE=C3D8\n"
         "30, 1, 2, 3, 4,\n\n5, 6, 7, 8, 9, 10\n"
         "31,\n1, 2, 3, 4, 5, 6, 7, 8,\n40, 9, 10, 11, 12, 13, 14, 15, 16\n");
    // Element 1's first two lines end in commas, so all twenty nodes arrive.
    EXPECT_EQ(Sorted(element(1)), Range(1, 20));
    // Without the comma the element ends with its first line; the next line is an element.
    std::vector<int> second = element(2);
    // Element 2 stops after fifteen nodes; its five missing places hold zero.
    EXPECT_EQ(std::count(second.begin(), second.end(), 0), 5);
    second.erase(std::remove(second.begin(), second.end(), 0), second.end());
    EXPECT_EQ(Sorted(second), Range(1, 15));
    // The line "16, 17, 18, 19, 20" becomes element 16, a C3D20 with only four nodes, so sixteen
    // places are zero.
    EXPECT_EQ(Sorted(element(16)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 18, 19, 20}));
    // A blank continuation line adds nothing; items past the node count are not used; an
    // element that has all its nodes ends even when its line ends with a comma.
    EXPECT_EQ(element(30), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Element 31 has only its id on its first line, and its second line supplies all eight nodes
    // and ends it despite the trailing comma, so "40, ..." starts a new element.
    EXPECT_EQ(element(31), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(element(40), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16}));
    // Six elements: 1, 2, 16, 30, 31 and 40.
    EXPECT_EQ(numElems(), 6);
}

// Element nodes come in the deck's order and are kept in the kit's: through the node-order
// map of format 13 for the type's variant.
TEST_F(AbaqusDeckElements, NodesAreReorderedByTheMapsOfFormat13)
{
    read(Nodes(1, 27) + "*ELEMENT, TYPE=C3D27\n7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n11, 12, 13, 14, 15, 16, 17, 18, 19, "
                        "20,\n21, 22, 23, 24, 25, 26, 27\n");
    const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(vdm_ABAElemTypeFind("C3D27"));
    vdm_ConnMap* map = vdm_ConnMapBegin();
    vdm_ConnMapSetFormat(map, 13);
    std::vector<int> expected = Range(1, 27);
    // The expected list is the deck order 1..27 passed through the same format-13 map for the
    // C3D27 row's shape and variant, so the permutation is not written into the test.
    vdm_ConnMapReorder(map, 27, row->shape, row->variant, expected.data());
    vsy_FreeObject(map);
    EXPECT_NE(expected, Range(1, 27)) << "the 27-node hexahedron is numbered apart";
    EXPECT_EQ(topology(7), (std::vector<int>{7, 3, 3, 3}));
    EXPECT_EQ(element(7), expected);
}

TEST_F(AbaqusDeckElements, ElementsCarryTheirTypeInTheirAssociations)
{
    read(Nodes(1, 20) +
         "*ELEMENT, TYPE=S4R\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=C3D20R\n2, " + [] {
             // The lambda writes nodes 1 to 20 with a line break after the tenth; that line ends
             // in a comma, so the element continues.
             std::string s;
             for (int i = 1; i <= 20; ++i)
                 s += std::to_string(i) + (i < 20 ? (i == 10 ? ",\n" : ", ") : "\n");
             return s;
         }() + "*ELEMENT, TYPE=C3D8\n3, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT, TYPE=CPS4\n4, 1, 2, 3, 4\n");
    // S4R resolves to the S4 row, so that row's index is what element 1 carries as its type.
    const int s4 = vdm_ABAElemTypeFind("S4");
    const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(s4);
    EXPECT_EQ(elemAssoc(1, VDM_ABA_ASSOC_EXTTYPE), s4);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CLASS), 2);
    EXPECT_EQ(elemAssoc(1, VDM_ABA_ASSOC_FEASPEC), row->feaspec);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_USERID), 1);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CSYS), -3);
    EXPECT_EQ(elemAssoc(1, 13), -3) << "a surface element of no plane form carries its system";
    EXPECT_EQ(elemAssoc(1, 14), 1);
    // The eight-character name is held in two int associations; their first eight bytes are copied
    // into a zeroed nine-byte buffer, which keeps the terminating zero, and the name is padded
    // with blanks.
    char name[9] = {};
    const int halves[2] = {elemAssoc(1, VDM_ABA_ASSOC_EXTNAMEA), elemAssoc(1, VDM_ABA_ASSOC_EXTNAMEB)};
    std::memcpy(name, halves, 8);
    EXPECT_STREQ(name, "S4R     ");
    EXPECT_EQ(elemAssoc(2, 11), 2) << "reduced integration of C3D20R";
    EXPECT_EQ(elemAssoc(3, 11), 0);
    EXPECT_EQ(elemAssoc(3, 13), 0);
    EXPECT_EQ(element(3), Range(1, 8)) << "hexahedra keep the deck's node order";
    EXPECT_EQ(elemAssoc(4, VDM_ABA_ASSOC_FEATWOD), 2);
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    EXPECT_EQ(parameters[2], 2) << "a plane element makes the model two-dimensional";
    EXPECT_EQ(parameters[10], 2);
    // C3D20R is a 20-node quadratic element, so the file is flagged as holding quadratic elements.
    EXPECT_EQ(m_fil->hasquadratic, 1);
}

TEST_F(AbaqusDeckElements, ConnectorsToGroundAndLagrangeElementsWithoutCentre)
{
    // A node number 0 on a connector line stands for ground; element 9's third line gives only 26
    // nodes, leaving out the centre.
    read(Nodes(1, 27) + "*ELEMENT, TYPE=CONN3D2\n1, 0, 5\n2, 5, 0\n3, 5, 6\n*ELEMENT, TYPE=C3D27\n"
         "9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n11, 12, 13, 14, 15, 16, 17, 18, 19, 20,\n21, 22, 23, 24, 25, 26\n");
    EXPECT_EQ(topology(1), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(element(1), (std::vector<int>{5}));
    // The ground end is dropped whichever side of the line it stands on.
    EXPECT_EQ(element(2), (std::vector<int>{5}));
    EXPECT_EQ(topology(3)[0], 1);
    EXPECT_EQ(element(3), (std::vector<int>{5, 6}));
    EXPECT_EQ(topology(9), (std::vector<int>{7, 3, 0, 0})) << "stored as the 20-node hexahedron";
    // Only the first twenty deck nodes are kept, since the element is stored as a 20-node
    // hexahedron.
    EXPECT_EQ(Sorted(element(9)), Range(1, 20));
}

TEST_F(AbaqusDeckElements, AnElementDefinedTwiceKeepsItsPlaceAndTakesTheLastDefinition)
{
    // Element 5 is first a two-node T3D2, then is defined again as a three-node T3D3 after element
    // 6.
    read(Nodes(1, 3) + "*ELEMENT, TYPE=T3D2\n5, 1, 2\n6, 2, 3\n*ELEMENT, TYPE=T3D3\n5, 1, 3, 2\n");
    EXPECT_EQ(numElems(), 2);
    // The redefinition keeps the place element 5 got from its first definition, ahead of element
    // 6.
    EXPECT_EQ(elemIndex(5), 1);
    EXPECT_EQ(topology(5), (std::vector<int>{1, 3, 0, 0}));
    EXPECT_EQ(Sorted(element(5)), (std::vector<int>{1, 2, 3}));
}

TEST_F(AbaqusDeckElements, ElcopyCopiesASetWithShiftedIds)
{
    // Nodes 101 to 104 exist so that copies with nodes shifted by 100 have nodes to point at.
    read(Nodes(1, 4) + Nodes(101, 104) +
         "*ELEMENT, TYPE=CPS4, ELSET=A\n1, 1, 2, 3, 4\n"
         "*ELCOPY, ELEMENT SHIFT=1000, SHIFT NODES=100, OLD SET=A, NEW SET=B\n"
         "*ELCOPY, ELEMENT SHIFT=2000, SHIFT NODES=100, OLD SET=A, REVERSE\n");
    std::vector<int> shifted = element(1);
    for (int& v : shifted)
        v += 100;
    EXPECT_EQ(Sorted(shifted), (std::vector<int>{101, 102, 103, 104}));
    // The copy's id is 1001, and each of its nodes is element 1's node in the same place plus 100.
    EXPECT_EQ(element(1001), shifted);
    std::reverse(shifted.begin(), shifted.end());
    // REVERSE stores the copied nodes in reverse order.
    EXPECT_EQ(element(2001), shifted);
    EXPECT_EQ(elset("B"), (std::vector<int>{1001}));
    EXPECT_EQ(elemAssoc(1001, VDM_ABA_ASSOC_EXTTYPE), vdm_ABAElemTypeFind("CPS4"));
    close();
    // A set that does not exist: where, and the keyword is passed over; no set: an error.
    EXPECT_EQ(open(Nodes(1, 4) + "*ELEMENT, TYPE=CPS4\n1, 1, 2, 3, 4\n*ELCOPY, OLD SET=NONE, ELEMENT SHIFT=5\n"), 0);
    EXPECT_EQ(takeReports(), "-|0|filename:" + m_dir + "/deck.inp, line:8\n-|0|card image:*ELCOPY, OLD SET=NONE, "
                                                        "ELEMENT SHIFT=5\n");
    EXPECT_EQ(numElems(), 1);
    close();
    // Without OLD SET the open fails, and the report names the missing parameter.
    EXPECT_EQ(open(Nodes(1, 4) + "*ELEMENT, TYPE=CPS4\n1, 1, 2, 3, 4\n*ELCOPY, ELEMENT SHIFT=5\n"), SYS_ERROR_VALUE);
    EXPECT_EQ(reports().front().detail, "keyword= ELCOPY, parameter= OLD SET");
    clearReports();
}

TEST_F(AbaqusDeckElements, ElgenGeneratesRowsAndLayers)
{
    // "1, 4" generates a row of four elements from master 1, with ids and nodes stepping by one;
    // set G holds the master as well.
    read(Nodes(1, 5) + "*ELEMENT, TYPE=T3D2\n1, 1, 2\n*ELGEN, ELSET=G\n1, 4\n");
    EXPECT_EQ(element(2), (std::vector<int>{2, 3}));
    EXPECT_EQ(element(3), (std::vector<int>{3, 4}));
    EXPECT_EQ(element(4), (std::vector<int>{4, 5}));
    EXPECT_EQ(elset("G"), Range(1, 4));
    close();

    // Two per row, two rows, two layers: ids and nodes step by 1, 10 and 100.
    read(Nodes(1, 2) + Nodes(11, 12) + Nodes(101, 102) + Nodes(111, 112) + Nodes(3, 3) + Nodes(13, 13) +
         Nodes(103, 103) + Nodes(113, 113) + "*ELEMENT, TYPE=T3D2\n1, 1, 2\n*ELGEN\n1, 2, 1, 1, 2, 10, 10, 2, 100, 100\n"
         "77, 3\n");
    EXPECT_EQ(numElems(), 8);
    for (int id : {1, 2, 11, 12, 101, 102, 111, 112})
        EXPECT_EQ(element(id), (std::vector<int>{id, id + 1})) << id;
    EXPECT_EQ(log(), "-8 25 ELGEN\n") << "an unknown master element";
}

TEST_F(AbaqusDeckElements, ElsetListsGenerationsAndOtherSets)
{
    // Eight T3D2 elements that all share nodes 1 and 2, so only the sets differ.
    std::string elements = "*ELEMENT, TYPE=T3D2\n";
    for (int e = 1; e <= 8; ++e)
        elements += std::to_string(e) + ", 1, 2\n";
    read(Nodes(1, 2) + elements +
         "*ELSET, ELSET=GEN, GENERATE\n1, 10, 3\n"
         "*ELSET, ELSET=LIST\n5, 3, 5, 99\n"
         "*ELSET, ELSET=RAW, UNSORTED\n5, 3, 5\n"
         "*ELSET, ELSET=JOINED\n8, GEN,\nlist\n"
         "*ELSET, ELSET=JOINED\nJOINED\n"
         "*ELSET, ELSET=WIDE, GENERATE\n2, 2000000000, 2\n"
         "*ELSET, ELSET=HIDDEN, INTERNAL\n1\n");
    // The generation 1, 10, 3 keeps only ids that exist: 10 is not an element.
    EXPECT_EQ(elset("GEN"), (std::vector<int>{1, 4, 7}));
    // A plain list is sorted, and both the duplicate 5 and the unknown 99 are dropped.
    EXPECT_EQ(elset("LIST"), (std::vector<int>{3, 5}));
    EXPECT_EQ(elset("RAW"), (std::vector<int>{5, 3, 5}));
    // JOINED combines 8, GEN and "list", so set names match whatever their case; naming JOINED
    // inside a second JOINED block adds nothing new.
    EXPECT_EQ(elset("JOINED"), (std::vector<int>{1, 3, 4, 5, 7, 8}));
    // Only the even ids that exist are kept from a range up to two billion.
    EXPECT_EQ(elset("WIDE"), (std::vector<int>{2, 4, 6, 8})) << "a range far wider than the model";
    EXPECT_EQ(elset("hidden"), (std::vector<int>{-1})) << "internal sets leave with the reading";
    close();
    // With VDM_ABAFIL_OPT_INTERNALSETS the INTERNAL set is kept after the read.
    read(Nodes(1, 2) + elements + "*ELSET, ELSET=HIDDEN, INTERNAL\n1\n", VDM_ABAFIL_OPT_INTERNALSETS);
    EXPECT_EQ(elset("hidden"), (std::vector<int>{1}));
}

TEST_F(AbaqusDeckElements, GenerationsNoDeckCouldNeedAreRefused)
{
    struct Case
    {
        std::string lines;
        const char* keyword;
    };
    // Each case follows one T3D2 element and must fail with an "Improper value" report for its
    // keyword: generations of 10^15 elements or 10^8 nodes, steps of the wrong sign, and
    // increments near two billion.
    const std::vector<Case> cases = {
        {"*ELGEN\n1, 100000, 1, 1, 100000, 1, 1, 100000\n", "ELGEN"},
        {"*ELGEN\n1, 3, 1, 2000000000\n", "ELGEN"},
        {"*ELSET, ELSET=S, GENERATE\n1, 5, -1\n", "ELSET"},
        {"*NSET, NSET=S, GENERATE\n1, 100000000, 1\n", "NSET"},
        {"*NSET, NSET=S, GENERATE\n9, 1, -1\n", "NSET"},
        {"*NSET, NSET=S\n1, 2\n*NCOPY, OLD SET=S, NEW SET=T, CHANGE NUMBER=10, SHIFT, MULTIPLE=100000000\n"
         "1., 0., 0.\n",
         "NCOPY"},
        {"*NSET, NSET=S\n1, 2\n*NCOPY, OLD SET=S, CHANGE NUMBER=2000000000, SHIFT, MULTIPLE=2\n1., 0., 0.\n", "NCOPY"},
        {"*NGEN\n1, 2000000000, 1\n", "NGEN"},
        {"*NGEN\n2, 1, -1\n", "NGEN"},
        {"*NSET, NSET=A\n1\n*NSET, NSET=B\n2\n*NFILL\nA, B, 100000000, 1\n", "NFILL"},
        // Work that no single line asks for but many do together: a set doubled by naming
        // itself, elements generated again and again.
        {"*NSET, NSET=S\n1, 2\n*NSET, NSET=S, UNSORTED\nS, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S,\n"
         "S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S\n",
         "NSET"},
        {"*ELGEN\n" + [] {
             // Each of the 500 lines alone is small, but together they ask for about half a
             // million generated elements.
             std::string lines;
             for (int k = 0; k < 500; ++k)
                 lines += "1, 1000\n";
             return lines;
         }(),
         "ELGEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(open(Nodes(1, 2) + "*ELEMENT, TYPE=T3D2\n1, 1, 2\n" + c.lines), SYS_ERROR_VALUE);
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports().front().detail, std::string("Improper value, keyword= ") + c.keyword);
        // The model stays far smaller than the work asked for, so the refusal came before the
        // generation.
        EXPECT_LT(numNodes() + numElems(), 300000) << "refused before the model grew";
        clearReports();
        close();
    }
}

} // namespace

} // namespace abaqus_deck_element_test
